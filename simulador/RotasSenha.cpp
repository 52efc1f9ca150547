// Redefinição da senha por código no e-mail (/v1/consultorio/senha/...).
// Estado em Simulador::estado():
//   "senha/email"           e-mail do cadastro (padrão contato@imobiliaria.com.br)
//   "senha/codigo"          código pendente (6 dígitos), "senha/expira" (ms desde 1970)
//   "senha/tentativas"      tentativas erradas do código pendente
//   "senha/autorizacao"     autorização dada pela confirmação, "senha/autorizacao_expira"
// O código vai também para a caixa de e-mail do simulador.
// Os testes podem mexer nesses valores (ex.: vencer o código).
#include "Simulador.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

namespace {

// Ten minutes, 600000 ms, counted once for the code and again for the authorization. The e-mail
// and the expiry message have "10 minutos" written out, so they must change along with it.
constexpr qint64 kValidadeMs = 10 * 60 * 1000;
// The fifth wrong code ends the pending one. The 429 message has the 5 written in its text.
constexpr int kTentativas = 5;

using Resposta = Simulador::Resposta;

qint64 agoraMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// The prefix alone is 7 characters long, so "Bearer " with nothing after it does not pass.
bool autorizado(const Simulador::Pedido& p)
{
    const QByteArray a = p.cabecalho("Authorization");
    return a.startsWith("Bearer ") && a.size() > 7;
}

QString mascarar(const QString& email)
{
    const qsizetype arroba = email.indexOf(QLatin1Char('@'));
    // Covers both no "@" (-1) and "@" in first place (0), where there is no first letter to show.
    if (arroba <= 0)
        return QStringLiteral("***");
    return email.left(1) + QStringLiteral("***") + email.mid(arroba);
}

// A body that is not JSON, a missing field and a value that is not a string all give an empty
// string. A code sent as the number 123456 therefore does not match; it has to be text.
QString campo(const Simulador::Pedido& p, const QString& nome)
{
    return QJsonDocument::fromJson(p.corpo).object().value(nome).toString();
}

// The three keys describe one code and go together. The address and the authorization stay as they
// are.
void esquecerCodigo(QVariantMap& e)
{
    e.remove(QStringLiteral("senha/codigo"));
    e.remove(QStringLiteral("senha/expira"));
    e.remove(QStringLiteral("senha/tentativas"));
}

Resposta semToken()
{
    return Resposta::json({{"erro", "token_invalido"}}, 401);
}

const bool registrado = Simulador::registrarServico(QStringLiteral("senha"), [](Simulador& s) {
    Simulador* sim = &s;

    s.rota("POST", QStringLiteral("/v1/consultorio/senha/solicitar"),
        [sim](const Simulador::Pedido& p, const QStringList&) {
            if (!autorizado(p))
                return semToken();
            QVariantMap& e = sim->estado();
            // The draw goes from 0 to 999999 and is padded with zeros to six digits: 42 becomes
            // "000042".
            const QString codigo = QStringLiteral("%1").arg(
                QRandomGenerator::global()->bounded(1000000), 6, 10, QLatin1Char('0'));
            // A new request overwrites the pending code and starts its time and its count of
            // errors again.
            e.insert(QStringLiteral("senha/codigo"), codigo);
            e.insert(QStringLiteral("senha/expira"), agoraMs() + kValidadeMs);
            e.insert(QStringLiteral("senha/tentativas"), 0);
            // An authorization from an earlier confirmation ends here, so it cannot finish a
            // change that was started over.
            e.remove(QStringLiteral("senha/autorizacao"));
            e.remove(QStringLiteral("senha/autorizacao_expira"));
            const QString email = e.value(QStringLiteral("senha/email"),
                                       QStringLiteral("contato@imobiliaria.com.br"))
                                      .toString();
            sim->entregarEmail(email, QStringLiteral("Código para trocar a senha do Vindara"),
                QStringLiteral("O código para trocar a senha é:\n\n%1\n\nEle vale 10 minutos. "
                               "Se não foi você quem pediu, ignore este e-mail.")
                    .arg(codigo));
            return Resposta::json({{"email_mascarado", mascarar(email)}});
        });

    s.rota("POST", QStringLiteral("/v1/consultorio/senha/confirmar"),
        [sim](const Simulador::Pedido& p, const QStringList&) {
            if (!autorizado(p))
                return semToken();
            QVariantMap& e = sim->estado();
            const QString pendente = e.value(QStringLiteral("senha/codigo")).toString();
            // Also the answer after a code was used, expired or ran out of attempts, since those
            // paths remove it.
            if (pendente.isEmpty())
                return Resposta::json({{"erro", "sem_codigo"},
                                          {"mensagem",
                                              "Não há código pendente. Peça um código "
                                              "novo."}},
                    404);
            // Time is checked before the code, so a late guess gets 410 and does not count as an
            // error. A missing expiry reads as 0 and counts as expired.
            if (e.value(QStringLiteral("senha/expira")).toLongLong() <= agoraMs()) {
                esquecerCodigo(e);
                return Resposta::json({{"erro", "codigo_vencido"},
                                          {"mensagem",
                                              "O código venceu (vale 10 minutos). Peça "
                                              "um código novo."}},
                    410);
            }
            if (campo(p, QStringLiteral("codigo")) != pendente) {
                // The stored count holds earlier errors: the first miss gives 1 and leaves 4
                // attempts, the fifth gives 5 and drops the code.
                const int erradas = e.value(QStringLiteral("senha/tentativas")).toInt() + 1;
                if (erradas >= kTentativas) {
                    esquecerCodigo(e);
                    return Resposta::json({{"erro", "tentativas_esgotadas"},
                                              {"mensagem",
                                                  "Foram 5 tentativas erradas. Peça um "
                                                  "código novo."}},
                        429);
                }
                e.insert(QStringLiteral("senha/tentativas"), erradas);
                return Resposta::json(
                    {{"erro", "codigo_incorreto"},
                        {"mensagem",
                            QStringLiteral("Código incorreto. Restam %1 tentativas.")
                                .arg(kTentativas - erradas)}},
                    400);
            }
            // The code works once: it goes away as soon as it is accepted, and the authorization
            // takes its place.
            esquecerCodigo(e);
            const QString autorizacao
                = QString::number(QRandomGenerator::global()->generate64(), 16);
            e.insert(QStringLiteral("senha/autorizacao"), autorizacao);
            e.insert(QStringLiteral("senha/autorizacao_expira"), agoraMs() + kValidadeMs);
            return Resposta::json({{"autorizacao", autorizacao}});
        });

    s.rota("POST", QStringLiteral("/v1/consultorio/senha/concluir"),
        [sim](const Simulador::Pedido& p, const QStringList&) {
            if (!autorizado(p))
                return semToken();
            QVariantMap& e = sim->estado();
            const QString esperada = e.value(QStringLiteral("senha/autorizacao")).toString();
            // The isEmpty test matters: with no authorization stored, a request without the field
            // would compare two empty strings and match.
            const bool valida = !esperada.isEmpty()
                && campo(p, QStringLiteral("autorizacao")) == esperada
                && e.value(QStringLiteral("senha/autorizacao_expira")).toLongLong() > agoraMs();
            // Removed after the check has read them and before the answer, whether or not it
            // passed. A wrong try also spends the authorization, and the client has to ask for a
            // code again.
            e.remove(QStringLiteral("senha/autorizacao"));
            e.remove(QStringLiteral("senha/autorizacao_expira"));
            if (!valida)
                return Resposta::json({{"erro", "autorizacao_invalida"}}, 401);
            return Resposta::json({{"ok", true}});
        });
});

} // namespace
