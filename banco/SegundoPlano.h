#pragma once

#include <QString>
#include <atomic>
#include <functional>

// Trabalho longo no banco fora da thread da janela: uma thread com a sua
// própria conexão ao arquivo da conexão padrão, com as mesmas opções, enquanto
// a janela segue pintando e atende o "Cancelar".
namespace SegundoPlano {

// O andamento que o trabalho anota e a janela lê; `parar` é o "Cancelar".
struct Andamento
{
    std::atomic<qint64> feitos{0};
    std::atomic<qint64> total{0};
    std::atomic_bool parar{false};
};

// Um passo do trabalho: anota o andamento e diz se segue (sem "Cancelar").
bool andar(Andamento& andamento, qint64 feitos, qint64 total);

// Roda `trabalho` numa thread nova com a sua conexão (lá, Sql::conexao() é
// ela) e espera o fim no laço de eventos de quem chama, chamando `aCada` a
// cada 50 ms (para mostrar o andamento). Enquanto ele roda, o que a conexão
// padrão gravar espera a vez dele em vez de falhar. false, com o motivo em
// `erro`, quando a conexão não abriu (e o trabalho não rodou).
bool executar(
    const std::function<void()>& trabalho, const std::function<void()>& aCada, QString* erro);

// O mesmo com o andamento: o trabalho anota nele (andar()) e `mostrar`, na
// thread de quem chama, recebe feitos e total a cada 50 ms e no fim; false
// pede para parar.
using Mostrar = std::function<bool(qint64 feitos, qint64 total)>;
bool executar(const std::function<void(Andamento& andamento)>& trabalho, const Mostrar& mostrar,
    QString* erro);

// Abre, na thread de quem chama, uma conexão ao `arquivo` com as opções da
// conexão padrão, roda `trabalho` com ela como Sql::conexao() e a fecha. Com
// `soLer`, a conexão só lê e não mexe no diário. false, com o motivo em `erro`,
// quando não abriu (e o trabalho não rodou).
bool nestaThread(
    const QString& arquivo, bool soLer, const std::function<void()>& trabalho, QString* erro);

// Quantas vezes uma gravação da conexão padrão esperou um trabalho (testes).
int esperasDaJanela();
// Chamada na thread do trabalho a cada andar(), já com o andamento anotado
// (testes: segurar ou cair num passo).
void definirAoAndar(std::function<void(const Andamento& andamento)> aviso);
// Chamada na thread do trabalho logo depois dele, antes de a thread sair
// (testes: segurar o fim enquanto a janela é observada).
void definirAoTerminar(std::function<void()> aviso);

} // namespace SegundoPlano
