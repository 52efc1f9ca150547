#pragma once

#include <QString>

#include <functional>
#include <memory>

// A thread da lista de pessoas, com a sua conexão ao arquivo da conexão padrão,
// aberta no primeiro pedido e mantida enquanto a lista vive: cada tecla da busca
// acha o cache da conexão quente, sem abrir outra. Só lê.
class PessoasListaTrabalho
{
public:
    PessoasListaTrabalho();
    // Corta o que estiver rodando e espera a thread sair.
    ~PessoasListaTrabalho();
    PessoasListaTrabalho(const PessoasListaTrabalho&) = delete;
    PessoasListaTrabalho& operator=(const PessoasListaTrabalho&) = delete;

    // Roda `trabalho` na thread (lá, Sql::conexao() é a conexão dela) e espera
    // o fim no laço de eventos de quem chama. false, com o motivo em `erro`,
    // quando a conexão não abriu (e o trabalho não rodou). Quem é destruído
    // durante a espera não a encurta: o trabalho termina antes de voltar.
    bool executar(const std::function<void()>& trabalho, QString* erro);
    // Corta a consulta que roda agora (de qualquer thread): ela volta com erro.
    // Sem consulta rodando, não faz nada com as que vierem depois.
    void interromper();

    struct Dados;

private:
    std::shared_ptr<Dados> d;
};
