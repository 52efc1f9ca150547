/*
 * Turns a backup password or a recovery key into a proof for the service, trades that proof for a
 * token, and fetches the keychain from which a backup's data key is opened. The steps are chained
 * through callbacks, and each lambda captures by value what the next request needs. Failure
 * reaches the caller as an empty byte array or a false flag, together with a text for the user.
 * Obtaining the token builds on the proof, while the data key has its own path, which may use a
 * copy stored on this computer. Both entry points needed by the network gate are registered at the
 * end.
 */
#include "ApiHttp.h"
#include "BackupCripto.h"
#include "BackupNuvem.h"
#include "BackupNuvemInterno.h"
#include "LeituraHttp.h"
#include "PortaoDaRede.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QUrl>

// Recuperação do acesso num computador novo: o comprovante do segredo, o
// pedido do token novo e a chave de dados de uma versão pelo seu chaveiro.
namespace BackupNuvem {

namespace {

// Applying it twice changes nothing, so recuperar and comprovante can both call it: " ab12 "
// becomes "AB12", and "AB12" stays as it is.
QString normalizado(const QString& id)
{
    return id.trimmed().toUpper();
}

// Encoding keeps a typed character from altering the query: "A&B" goes out as "A%26B" instead of
// starting a second parameter. The encoded result is plain ASCII, so the Latin-1 conversion loses
// nothing.
QString caminhoParametros(const QString& id)
{
    return QStringLiteral("/v1/backup/recuperacao/parametros?id_sistema=")
        + QString::fromLatin1(QUrl::toPercentEncoding(id));
}

} // namespace

void comprovante(QNetworkAccessManager* rede, const QString& idSistema, bool porSenha,
    const QString& segredo,
    std::function<void(const QByteArray& comprovante, const QString& erro)> aoTerminar)
{
    using namespace BackupCripto;
    const QString id = normalizado(idSistema);
    QByteArray recuperacao;
    // A recovery key is decoded before any request, so a mistyped one fails without using the
    // network. In that case aoTerminar runs before this function returns.
    if (!porSenha) {
        recuperacao = lerChaveRecuperacao(segredo);
        if (recuperacao.size() != 32) {
            if (aoTerminar)
                aoTerminar(QByteArray(),
                    QStringLiteral("A chave de recuperação está incompleta ou tem caracteres "
                                   "inválidos. Confira com a folha de recuperação."));
            return;
        }
    }
    // Calls aoTerminar without testing it, so it may only be used after the null check at the top
    // of the reply handler.
    auto entregar = [aoTerminar](const QByteArray& prova) {
        if (prova.isEmpty())
            aoTerminar(QByteArray(), QStringLiteral("Não foi possível preparar a recuperação."));
        else
            aoTerminar(prova, QString());
    };
    // Goes out with an empty token, identified by the ID alone. The recovery key path also waits
    // for this reply: its proof takes nothing from it, but a status other than 200 still ends the
    // attempt.
    requisitar(rede, "GET", caminhoParametros(id), QString(), nullptr,
        [rede, porSenha, segredo, recuperacao, aoTerminar, entregar](
            int status, const QJsonObject& resposta, const QString& erroDeRede) {
            if (!aoTerminar)
                return;
            if (status != 200) {
                aoTerminar(QByteArray(), mensagemDeErroRecuperacao(status, resposta, erroDeRede));
                return;
            }
            if (!porSenha) {
                entregar(subchave(recuperacao, subchaveComprovante, rotuloRecuperacao));
                return;
            }
            bool ok = false;
            const Parametros p
                = parametrosDeJson(resposta.value(QStringLiteral("parametros")).toObject(), &ok);
            if (!ok) {
                entregar(QByteArray());
                return;
            }
            // The master key is derived in the background, so the proof arrives later, through
            // this callback. The password path uses its own label constant, distinct from the one
            // for the recovery key.
            Interno::chaveDaSenhaAoFundo(rede, segredo, p, [entregar](const QByteArray& mestra) {
                entregar(subchave(mestra, subchaveComprovante, rotuloSenha));
            });
        });
}

void recuperar(QNetworkAccessManager* rede, const QString& idSistema, bool porSenha,
    const QString& segredo,
    std::function<void(bool ok, const QString& erro, const QString& token, const QString& nome)>
        aoTerminar)
{
    const QString id = normalizado(idSistema);
    comprovante(rede, id, porSenha, segredo,
        [rede, id, porSenha, aoTerminar](const QByteArray& prova, const QString& erro) {
            if (prova.isEmpty()) {
                if (aoTerminar)
                    aoTerminar(false, erro, QString(), QString());
                return;
            }
            // The secret itself is not in the body, only the proof, in base64 because JSON text
            // cannot carry raw bytes. The type must match the path that produced the proof.
            const QJsonObject corpo{
                {QStringLiteral("id_sistema"), id},
                {QStringLiteral("tipo"),
                    porSenha ? QStringLiteral("senha") : QStringLiteral("chave")},
                {QStringLiteral("comprovante"), QString::fromLatin1(prova.toBase64())},
            };
            requisitar(rede, "POST", QStringLiteral("/v1/backup/recuperacao"), QString(), &corpo,
                [aoTerminar](int status, const QJsonObject& resposta, const QString& erroDeRede) {
                    if (!aoTerminar)
                        return;
                    if (status == 200)
                        aoTerminar(true, QString(),
                            resposta.value(QStringLiteral("token")).toString(),
                            resposta.value(QStringLiteral("consultorio"))
                                .toObject()
                                .value(QStringLiteral("nome"))
                                .toString());
                    else
                        aoTerminar(false, mensagemDeErroRecuperacao(status, resposta, erroDeRede),
                            QString(), QString());
                });
        });
}

// Tries the stored key first, then the service's keychain, and asks for the password parameters
// separately only if the keychain lacks them. An empty token means this computer's own, and a
// version of zero or less requests the keychain without naming a version.
void chaveDaVersao(QNetworkAccessManager* rede, const QString& token, const QString& idSistema,
    int versao, bool porSenha, const QString& segredo, AoObterChave aoTerminar, bool semAtalho)
{
    // O ID daqui só é preciso se o chaveiro vier sem os parâmetros da senha;
    // sem ele lido, a falha fica para esse momento.
    QString id = normalizado(idSistema), erroDoId;
    const bool idLido = !id.isEmpty() || lerDoCadastro("id_sistema", &id, &erroDoId);
    // O atalho pela chave guardada: o que não foi lido leva ao chaveiro do serviço.
    if (!semAtalho && token.isEmpty() && versao > 0) {
        // The stored key serves only the version it was saved with: with "3" stored, a request for
        // 3 can use it and a request for 4 goes to the service. Text that is not a number reads as
        // 0, which cannot match because the version here is positive.
        QString versaoGuardada, chaveGuardada, erro;
        if (lerDoCadastro("backup_chaveiro_versao", &versaoGuardada, &erro)
            && versaoGuardada.toLongLong() == versao
            && lerDoCadastro("backup_chave_dados", &chaveGuardada, &erro)) {
            const QByteArray guardada = QByteArray::fromBase64(chaveGuardada.toLatin1());
            // Base64 decoding skips invalid characters instead of failing, so the length is what
            // rejects a damaged value; the request then continues to the service.
            if (guardada.size() == 32) {
                if (aoTerminar)
                    aoTerminar(guardada, QString());
                return;
            }
        }
    }
    QString caminho = QStringLiteral("/v1/backup/chaveiro");
    if (versao > 0)
        caminho += QStringLiteral("?versao=%1").arg(versao);
    const QString comToken = token.isEmpty() ? ApiHttp::tokenApi() : token;
    requisitar(rede, "GET", caminho, comToken, nullptr,
        [rede, id, idLido, erroDoId, porSenha, segredo, aoTerminar](
            int status, const QJsonObject& resposta, const QString& erroDeRede) {
            if (status != 200) {
                if (aoTerminar)
                    aoTerminar(QByteArray(), mensagemDeErro(status, resposta, erroDeRede));
                return;
            }
            QJsonObject chaveiro = resposta.value(QStringLiteral("chaveiro")).toObject();
            // Only a password needs the derivation parameters, so a recovery key opens the
            // keychain straight away.
            if (!porSenha || chaveiro.contains(QStringLiteral("parametros"))) {
                abrirChaveiro(rede, chaveiro, porSenha, segredo, aoTerminar);
                return;
            }
            if (!idLido) {
                if (aoTerminar)
                    aoTerminar(QByteArray(),
                        QStringLiteral("Não foi possível ler o ID do sistema neste computador; "
                                       "a chave do backup não foi pedida: ")
                            + erroDoId);
                return;
            }
            // The lambda is mutable because it completes its own captured copy of the keychain
            // with the parameters before opening it.
            requisitar(rede, "GET", caminhoParametros(id), QString(), nullptr,
                [rede, chaveiro, segredo, aoTerminar](
                    int st, const QJsonObject& resp, const QString& erroRede) mutable {
                    if (st != 200) {
                        if (aoTerminar)
                            aoTerminar(QByteArray(), mensagemDeErroRecuperacao(st, resp, erroRede));
                        return;
                    }
                    chaveiro.insert(
                        QStringLiteral("parametros"), resp.value(QStringLiteral("parametros")));
                    abrirChaveiro(rede, chaveiro, true, segredo, aoTerminar);
                });
        });
}

QString mensagemDeErroRecuperacao(
    int status, const QJsonObject& resposta, const QString& erroDeRede)
{
    const QString erro = resposta.value(QStringLiteral("erro")).toString();
    // Status 0 is handled first, as a network failure, before any error code from the service is
    // considered.
    if (status == 0)
        return LeituraHttp::textoDaFalha(
            status, erroDeRede, QStringLiteral("o servidor do Vindara"));
    if (erro == QLatin1String("recuperacao_recusada"))
        return QStringLiteral(
            "Não foi possível recuperar: confira o ID Sistema e a senha de backup (ou a chave de "
            "recuperação). Lembre que só é possível recuperar um cadastro que já tinha o backup "
            "na nuvem ativado.");
    if (erro == QLatin1String("muitas_tentativas")) {
        const QString texto = resposta.value(QStringLiteral("proximo_em")).toString();
        // The time is tried with milliseconds and then without. It is shown in local time: 15:30
        // UTC on a computer at UTC-3 reads "12h30". A missing or unreadable value falls through to
        // the message without a time.
        QDateTime quando = QDateTime::fromString(texto, Qt::ISODateWithMs);
        if (!quando.isValid())
            quando = QDateTime::fromString(texto, Qt::ISODate);
        if (quando.isValid())
            return QStringLiteral("Muitas tentativas. Tente de novo depois das %1.")
                .arg(quando.toLocalTime().toString(QStringLiteral("HH'h'mm")));
        return QStringLiteral("Muitas tentativas. Tente de novo mais tarde.");
    }
    if (erro == QLatin1String("payload_invalido"))
        return QStringLiteral("O ID Sistema deve ter 12 letras ou números.");
    return mensagemDeErro(status, resposta, erroDeRede);
}

void registrarNaRede()
{
    // Quem entra na rede busca sempre o chaveiro do serviço, nunca a cópia daqui.
    PortaoDaRede::definirRecuperacao({&comprovante,
        [](QNetworkAccessManager* rede, const QString& token, const QString& idSistema, int versao,
            bool porSenha, const QString& segredo, PortaoDaRede::FimChave fim) {
            // The wrapper exists to fix the last argument, semAtalho, at true, since the
            // registered signature has no place for it.
            chaveDaVersao(rede, token, idSistema, versao, porSenha, segredo, fim, true);
        }});
}

} // namespace BackupNuvem
