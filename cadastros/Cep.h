#pragma once

#include <QJsonObject>
#include <QString>
#include <functional>

class QNetworkAccessManager;

// Busca de endereço pelo CEP no serviço de CEP (GET <base>/ws/<8 dígitos>/json/).
// A base vem de VINDARA_CEP_URL (padrão: o serviço público).
namespace Cep {

// Limite de espera de uma busca (15 s); passado ele, a busca conta como
// serviço fora do ar. definirLimite troca o limite (testes).
int limiteMs();
void definirLimite(int ms);

QString urlBase();
enum class Situacao {
    Achou,
    // O serviço respondeu que não conhece o CEP ({"erro": true}), ou o CEP não
    // tem 8 dígitos (nem se pergunta).
    NaoAchou,
    // Não deu para perguntar: sem conexão, tempo esgotado, erro do servidor,
    // resposta que não é um endereço.
    SemServico,
};

struct Resposta
{
    Situacao situacao = Situacao::SemServico;
    QJsonObject endereco; // só com Achou
};

// `retorno` roda uma vez só, na thread da interface.
void buscar(
    QNetworkAccessManager* rede, const QString& cep, std::function<void(const Resposta&)> retorno);

} // namespace Cep
