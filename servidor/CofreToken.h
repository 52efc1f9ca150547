#pragma once

#include <QString>
#include <functional>

namespace QKeychain {
class Job;
}

// Guarda o token da API do escritório no cofre de senhas do sistema (Secret
// Service via QtKeychain). O banco é só o caminho de chegada do token e o
// reserva quando o cofre falta ou recusa: o token passa do banco para o cofre,
// nunca o contrário, a não ser que o cofre o recuse.
namespace CofreToken {

using LerDoBanco = std::function<QString()>;
// `ok` false quando o banco não pôde ser lido: o token guardado lá não é
// trocado nem dado por ausente.
using LerDoBancoComOk = std::function<QString(bool* ok)>;
using GravarNoBanco = std::function<void(const QString& token)>;

// Resultado de uma leitura do cofre.
enum Leitura { Encontrado = 0, Ausente = 1, Falhou = 2 };

void configurar(const QString& nomeApp, const QString& pastaDados, LerDoBanco lerDoBanco,
    GravarNoBanco gravarNoBanco);
void configurar(const QString& nomeApp, const QString& pastaDados, LerDoBancoComOk lerDoBanco,
    GravarNoBanco gravarNoBanco);
QString token();
void invalidar();
void definirToken(const QString& token);
QString ondeEstaGuardado();
// De onde vêm o ID Sistema e o token da API, para as mensagens de quem não os tem.
QString ondeObterAcesso();

QString servico(const QString& nomeApp);
bool gravarNoCofre(const QString& servico, const QString& chave, const QString& texto);
bool gravarNoCofreDoApp(const QString& nomeApp, const QString& chave, const QString& texto);
int lerDoCofre(const QString& servico, const QString& chave, QString& texto);
int lerDoCofreDoApp(const QString& nomeApp, const QString& chave, QString* texto);
void apagarDoCofre(const QString& nomeApp, const QString& chave);

// Roda o job num laço local até ele terminar ou até `limiteMs`. Devolve true se
// terminou (quem chamou lê o resultado e apaga o job); false se desistiu, e
// então o job se apaga sozinho quando acabar: não use nem apague.
bool executarJob(QKeychain::Job* job, int limiteMs = 60000);

} // namespace CofreToken
