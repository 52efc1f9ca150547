/*
 * Keeps the state of the cloud backup in the office's registration row, creates and opens the key
 * ring that wraps the backup's data key, and sends the JSON requests of the backup service.
 * Activation reads the stored key and version, derives the master key from the password in the
 * background, builds the key ring, sends it and only then writes key, version and mark to the
 * local row. The state shared between calls lives in that row, so the readers report failure
 * through `ok`, apart from an empty value. Results come through callbacks, some before the call
 * returns and some later.
 */
#include "BackupNuvem.h"

#include "ApiHttp.h"
#include "BackupCripto.h"
#include "BackupNuvemInterno.h"
#include "DbLocal.h"
#include "LeituraHttp.h"
#include "LinhaDoEscritorio.h"
#include "PortaoDaRede.h"
#include "Sql.h"

#include <QDebug>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <csignal>
#include <unistd.h>

// Estado do backup em meu_cadastro, o chaveiro, a ligação e os textos de erro.
namespace BackupNuvem {

namespace Interno {

QNetworkRequest pedido(const QString& caminho, const QString& token)
{
    QNetworkRequest req(QUrl(ApiHttp::urlBase() + caminho, QUrl::TolerantMode));
    // With an empty token the request goes out without Authorization, while the installation id is
    // added in both cases.
    if (!token.isEmpty())
        req.setRawHeader("Authorization", QByteArrayLiteral("Bearer ") + token.toUtf8());
    ApiHttp::colocarIdInstalacao(req);
    return req;
}

int statusDe(QNetworkReply* r)
{
    return LeituraHttp::status(r);
}

// Kills the process when the test variable is set and the second variable holds exactly this name.
// SIGKILL can't be caught, so no destructor or exit handler runs and the disk stays as it was at
// that point.
void pontoDeParada(const char* nome)
{
    if (!qEnvironmentVariableIsSet("VINDARA_TESTE"))
        return;
    if (qEnvironmentVariable("VINDARA_TESTE_PARAR_EM") == QLatin1String(nome))
        ::raise(SIGKILL);
}

QString pastaDoBanco()
{
    return QFileInfo(DbLocal::caminhoBanco()).absolutePath();
}

} // namespace Interno

namespace {

const QString txtNaoAbreSenha = QStringLiteral("A senha de backup não abre este backup.");
const QString txtNaoAbreChave = QStringLiteral("A chave de recuperação não abre este backup.");

// Zero and negatives become JSON null. In the activation body a stored version "7" goes as 7,
// while an empty column turns into 0 in toLongLong and goes as null.
QJsonValue numeroOuNulo(qint64 v)
{
    return v > 0 ? QJsonValue(v) : QJsonValue(QJsonValue::Null);
}

} // namespace

bool executar(const QString& sql, const QVariantList& valores, QString* erro, int* linhas)
{
    return Sql::executar(sql, valores, erro, linhas);
}

QString campo(const char* coluna, bool* ok, QString* erro)
{
    // Só nomes de coluna do próprio programa chegam aqui.
    QString motivo;
    // `ok` must point to a bool, as it is read right below; `erro` may be null. The column name
    // goes into the SQL text and not into a bound value, so it must never come from user input.
    const QVariant v
        = Sql::valor(LinhaDoEscritorio::sqlLer(QLatin1String(coluna)), {}, ok, &motivo);
    if (!*ok) {
        qWarning().noquote() << "[Backup] ler" << coluna << "do cadastro:" << motivo;
        if (erro)
            *erro = motivo;
        return QString();
    }
    // A NULL column and an empty one look the same to the caller, both with `ok` true.
    return v.isNull() ? QString() : v.toString();
}

bool lerDoCadastro(const char* coluna, QString* valor, QString* erro)
{
    // After a failed read `*valor` is left empty, not with its previous content, so the caller
    // must look at the return value before using it.
    bool ok = false;
    *valor = campo(coluna, &ok, erro).trimmed();
    return ok;
}

QString ultimoEnvio(bool* ok, QString* erro)
{
    return campo("backup_ultimo_envio", ok, erro);
}

// False has two meanings: with `ok` true the backup is off, with `ok` false the state is unknown.
// The first read is checked before the second because both write to the same `ok`, and a later
// success would hide the earlier failure.
bool ativo(bool* ok, QString* erro)
{
    const QString marca = campo("backup_nuvem_ativo", ok, erro);
    if (!*ok)
        return false;
    const QString chave = campo("backup_chave_dados", ok, erro);
    return *ok && marca.toInt() == 1 && !chave.isEmpty() && !ApiHttp::tokenApi().isEmpty();
}

bool enviaDaqui(bool* ok, QString* erro)
{
    *ok = true;
    // False with `ok` still true means that sending is another computer's job, not that something
    // failed.
    if (!PortaoDaRede::ehResponsavelOuSozinho())
        return false;
    // Outside a network the answer is true without touching the database, so it says who sends and
    // not whether the backup is on; `ativo` answers that.
    if (!PortaoDaRede::emRede())
        return true;
    // O responsável que tem a chave da rede envia com a marca ligada; sem ler
    // as duas, nada é gravado e o envio não segue.
    const QString marca = campo("backup_nuvem_ativo", ok, erro);
    const QString chave = *ok ? campo("backup_chave_dados", ok, erro) : QString();
    if (!*ok)
        return false;
    // Only the pair "key present, mark not 1" causes a write. Without a key the mark stays as it
    // is, and a failed write is only logged: the answer is still true.
    if (marca.toInt() != 1 && !chave.isEmpty()) {
        QString motivo;
        if (!executar(LinhaDoEscritorio::sqlGravar(QStringLiteral("backup_nuvem_ativo = 1")), {},
                &motivo))
            qWarning().noquote() << "[Backup] ligar a marca do backup no responsável:" << motivo;
    }
    return true;
}

namespace {

using AoAtivar
    = std::function<void(bool ok, const QString& erro, const QByteArray& chaveRecuperacao)>;

// O resto da ativação, com a chave mestra da senha já derivada.
void ativarComAMestra(QNetworkAccessManager* rede, const QByteArray& mestra,
    const BackupCripto::Parametros& parametros, const QString& chaveGuardada,
    const QString& versaoGuardada, const AoAtivar& responder)
{
    if (mestra.isEmpty()) {
        responder(false,
            QStringLiteral("Não foi possível preparar a criptografia (memória insuficiente?)."),
            QByteArray());
        return;
    }
    using namespace BackupCripto;
    // Two independent secrets, the password's master key and 32 random bytes, each give a wrapping
    // subkey and a proof subkey. The same data key is wrapped once with each, so either secret
    // alone can open the key ring. The wrapping subkeys are not put in the request body; the
    // proofs are.
    const QByteArray embrulhoSenha = subchave(mestra, subchaveEmbrulho, rotuloSenha);
    const QByteArray provaSenha = subchave(mestra, subchaveComprovante, rotuloSenha);
    const QByteArray recuperacao = aleatorio(32);
    const QByteArray embrulhoChave = subchave(recuperacao, subchaveEmbrulho, rotuloRecuperacao);
    const QByteArray provaChave = subchave(recuperacao, subchaveComprovante, rotuloRecuperacao);
    // Numa rede a chave é a da rede inteira: trocá-la deixaria este computador
    // sem conseguir ler os lotes e fotos dos outros. Fora dela, sempre nova.
    QByteArray dados
        = PortaoDaRede::emRede() ? QByteArray::fromBase64(chaveGuardada.toLatin1()) : QByteArray();
    // Covers the empty value used outside a network as well as a stored text that doesn't decode
    // to exactly 32 bytes: in these cases a new random key is made.
    if (dados.size() != 32)
        dados = aleatorio(32);

    // These must be the parameters the master key was derived with: `abrirChaveiro` reads them
    // back from the key ring to derive the same key from the password.
    const QJsonObject pars = parametrosParaJson(parametros);
    const QJsonObject chaveiro{
        {QStringLiteral("formato"), QStringLiteral("vindara-chaveiro-1")},
        {QStringLiteral("parametros"), pars},
        {QStringLiteral("por_senha"), embrulhar(dados, embrulhoSenha)},
        {QStringLiteral("por_chave"), embrulhar(dados, embrulhoChave)},
    };
    const QJsonObject objRecuperacao{
        {QStringLiteral("parametros"), pars},
        {QStringLiteral("comprovante_senha"), QString::fromLatin1(provaSenha.toBase64())},
        {QStringLiteral("comprovante_chave"), QString::fromLatin1(provaChave.toBase64())},
    };
    const QJsonObject corpo{
        {QStringLiteral("versao_anterior"), numeroOuNulo(versaoGuardada.toLongLong())},
        {QStringLiteral("chaveiro"), chaveiro},
        {QStringLiteral("recuperacao"), objRecuperacao},
    };
    // The service comes first because the version to be stored is the one it returns. Until the
    // reply arrives the local row keeps the old key and version.
    enviarChaveiro(
        rede, corpo, false, [responder, dados, recuperacao](int versao, const QString& erro) {
            if (!erro.isEmpty()) {
                responder(false, erro, QByteArray());
                return;
            }
            QString erroBanco;
            int linhas = 0;
            // An UPDATE that matches no row still succeeds, so the row count is checked too: with
            // `gravou` true and 0 rows the registration doesn't exist and the activation is
            // reported as failed.
            const bool gravou
                = executar(LinhaDoEscritorio::sqlGravar(QStringLiteral(
                               "backup_nuvem_ativo = 1, backup_chave_dados = ?, "
                               "backup_chaveiro_versao = ?, backup_ultimo_hash = ''")),
                    {QString::fromLatin1(dados.toBase64()), versao}, &erroBanco, &linhas);
            // Sem a chave guardada a folha de recuperação não valeria nada.
            if (!gravou || linhas != 1) {
                responder(false,
                    QStringLiteral("Não foi possível guardar a configuração do backup neste "
                                   "computador: ")
                        + (gravou ? QStringLiteral("o cadastro da imobiliária não existe.")
                                  : erroBanco),
                    QByteArray());
                return;
            }
            responder(true, QString(), recuperacao);
        });
}

} // namespace

void ativar(QNetworkAccessManager* rede, const QString& senha,
    std::function<void(bool ok, const QString& erro, const QByteArray& chaveRecuperacao)>
        aoTerminar)
{
    // The callback may be empty; this wrapper lets the later steps answer without testing it each
    // time.
    auto responder = [aoTerminar](bool ok, const QString& erro, const QByteArray& chave) {
        if (aoTerminar)
            aoTerminar(ok, erro, chave);
    };
    // A chave e a versão guardadas entram no chaveiro novo: sem elas lidas, nada
    // vai ao serviço (um chaveiro com outra chave deixaria os backups sem abrir).
    QString chaveGuardada, versaoGuardada, erroLido;
    if (!lerDoCadastro("backup_chave_dados", &chaveGuardada, &erroLido)
        || !lerDoCadastro("backup_chaveiro_versao", &versaoGuardada, &erroLido)) {
        responder(false,
            QStringLiteral("Não foi possível ler a configuração do backup neste computador; "
                           "nada foi ativado: ")
                + erroLido,
            QByteArray());
        return;
    }
    // Captured by value together with the values read above, since the continuation runs after
    // this function has returned.
    const BackupCripto::Parametros parametros = BackupCripto::novosParametros();
    // O Argon2id leva segundos: a janela segue enquanto ele roda.
    Interno::chaveDaSenhaAoFundo(rede, senha, parametros,
        [rede, parametros, chaveGuardada, versaoGuardada, responder](const QByteArray& mestra) {
            ativarComAMestra(rede, mestra, parametros, chaveGuardada, versaoGuardada, responder);
        });
}

// Success is an empty `erro`, which is what `ativarComAMestra` tests, so each failure has to
// arrive with some text. `corpo` is taken by value because the retry changes its own copy.
void enviarChaveiro(QNetworkAccessManager* rede, QJsonObject corpo, bool repetido,
    std::function<void(int versao, const QString& erro)> aoTerminar)
{
    ApiHttp::requisitar(rede, "PUT", QStringLiteral("/v1/backup/chaveiro"), &corpo,
        [rede, corpo, repetido, aoTerminar](
            int status, const QJsonObject& resposta, const QString& erroDeRede) mutable {
            if (status == 201) {
                if (aoTerminar)
                    aoTerminar(resposta.value(QStringLiteral("versao")).toInt(), QString());
                return;
            }
            // The version conflict is retried once, with the version the service reports. If the
            // body said 3 and the reply says 5, the same key ring goes again with 5; a second
            // conflict finds `repetido` true and becomes an error text, which prevents an endless
            // loop.
            if (status == 409 && !repetido
                && resposta.value(QStringLiteral("erro")).toString()
                    == QLatin1String("chaveiro_desatualizado")) {
                corpo.insert(QStringLiteral("versao_anterior"),
                    resposta.value(QStringLiteral("versao_atual")).toInteger());
                enviarChaveiro(rede, corpo, true, aoTerminar);
                return;
            }
            if (aoTerminar)
                aoTerminar(0, mensagemDeErro(status, resposta, erroDeRede));
        });
}

namespace {

QByteArray abrirPorChave(const QJsonObject& chaveiro, const QString& segredo)
{
    using namespace BackupCripto;
    const QByteArray recuperacao = lerChaveRecuperacao(segredo);
    // A recovery key that doesn't decode to 32 bytes gives an empty key, which `entregarChave`
    // turns into the same text as a key that doesn't open the backup.
    if (recuperacao.size() != 32)
        return QByteArray();
    const QByteArray embrulho = subchave(recuperacao, subchaveEmbrulho, rotuloRecuperacao);
    return desembrulhar(chaveiro.value(QStringLiteral("por_chave")).toObject(), embrulho);
}

// An empty key stands for failure on both paths, and `porSenha` only picks the text. The caller
// gets either a key or an error, not both.
void entregarChave(const QByteArray& chave, bool porSenha, const AoObterChave& aoTerminar)
{
    if (!aoTerminar)
        return;
    if (chave.isEmpty())
        aoTerminar(QByteArray(), porSenha ? txtNaoAbreSenha : txtNaoAbreChave);
    else
        aoTerminar(chave, QString());
}

} // namespace

void abrirChaveiro(QObject* contexto, const QJsonObject& chaveiro, bool porSenha,
    const QString& segredo, AoObterChave aoTerminar)
{
    using namespace BackupCripto;
    // This path answers before the function returns, while the password path normally answers
    // later, so callers can't count on code placed after the call running first.
    if (!porSenha) {
        entregarChave(abrirPorChave(chaveiro, segredo), false, aoTerminar);
        return;
    }
    bool ok = false;
    const Parametros p
        = parametrosDeJson(chaveiro.value(QStringLiteral("parametros")).toObject(), &ok);
    // Without readable parameters there is nothing to derive from: the password text is delivered
    // at once and no background work starts.
    if (!ok) {
        entregarChave(QByteArray(), true, aoTerminar);
        return;
    }
    Interno::chaveDaSenhaAoFundo(
        contexto, segredo, p, [chaveiro, aoTerminar](const QByteArray& mestra) {
            const QByteArray embrulho = subchave(mestra, subchaveEmbrulho, rotuloSenha);
            entregarChave(
                desembrulhar(chaveiro.value(QStringLiteral("por_senha")).toObject(), embrulho),
                true, aoTerminar);
        });
}

// The order of the tests decides the text. Status 0 and 401 win over any code in the body, and the
// named codes come before the general 429: a 429 with "limite_diario_envios" gives the daily limit
// text, not the one about too many attempts. Unlisted cases end in the status number, such as
// "código 500".
QString mensagemDeErro(int status, const QJsonObject& resposta, const QString& erroDeRede)
{
    const QString erro = resposta.value(QStringLiteral("erro")).toString();
    auto eh = [&erro](const char* codigo) { return erro == QLatin1String(codigo); };
    if (status == 0)
        return LeituraHttp::textoDaFalha(
            status, erroDeRede, QStringLiteral("o servidor do Vindara"));
    if (status == 401)
        return QStringLiteral(
            "Este computador não está mais conectado a este cadastro (o ID pode ter sido "
            "recuperado em outro computador). Verifique em Configurações → Imobiliária.");
    if (eh("consultorio_inativo"))
        return QStringLiteral("Este cadastro está inativo no servidor.");
    if (eh("limite_diario_envios"))
        return QStringLiteral(
            "O limite de backups por dia foi atingido. O próximo envio fica para amanhã.");
    if (eh("arquivo_grande_demais") || eh("limite_tecnico_excedido"))
        return QStringLiteral(
            "O backup ficou maior que o limite permitido. Fale com o suporte do Vindara.");
    if (eh("tamanho_divergente") || eh("sha256_divergente"))
        return QStringLiteral(
            "O envio chegou incompleto (a conexão pode ter caído). Tente de novo.");
    if (eh("servidor_sem_espaco"))
        return QStringLiteral("O servidor está temporariamente sem espaço. Tente mais tarde.");
    if (eh("chaveiro_desatualizado"))
        return QStringLiteral(
            "A configuração do backup foi alterada em outro computador. Tente de novo.");
    if (eh("backup_nao_configurado"))
        return QStringLiteral("O backup na nuvem está temporariamente indisponível no servidor.");
    if (status == 429 || eh("muitas_requisicoes"))
        return QStringLiteral("Muitas tentativas em pouco tempo. Tente mais tarde.");
    return QStringLiteral("Erro no servidor (código %1).").arg(status);
}

void requisitar(QNetworkAccessManager* rede, const QByteArray& verbo, const QString& caminho,
    const QString& token, const QJsonObject* corpo, AoResponder aoTerminar)
{
    // Status 0 marks a request that got no HTTP response, the value `mensagemDeErro` tests first.
    // Here the callback runs before the function returns.
    if (!rede) {
        if (aoTerminar)
            aoTerminar(0, QJsonObject(), QStringLiteral("sem gerenciador de rede"));
        return;
    }
    QNetworkRequest req = Interno::pedido(caminho, token);
    req.setTransferTimeout(Interno::limitePedidoMs);
    QByteArray dados;
    // A null `corpo` means no body and no Content-Type. GET leaves the body out even when one is
    // given, and verbs other than GET and POST go through sendCustomRequest.
    if (corpo) {
        req.setRawHeader("Content-Type", "application/json");
        dados = QJsonDocument(*corpo).toJson(QJsonDocument::Compact);
    }
    QNetworkReply* r = nullptr;
    if (verbo == "GET")
        r = rede->get(req);
    else if (verbo == "POST")
        r = rede->post(req, dados);
    else
        r = rede->sendCustomRequest(req, verbo, dados);
    LeituraHttp::limitar(r, Interno::limitesJson);
    // The reply is the context of its own connection and, in Qt, a child of the manager.
    // Destroying `rede` early therefore destroys the reply and its connection.
    QObject::connect(r, &QNetworkReply::finished, r, [r, aoTerminar] {
        // The deletion waits for the event loop, so `r` can still be read in the lines below.
        r->deleteLater();
        const int status = Interno::statusDe(r);
        // A body that isn't a JSON object gives an empty object, and the caller still receives the
        // real status.
        const QJsonObject obj
            = status ? QJsonDocument::fromJson(LeituraHttp::corpo(r)).object() : QJsonObject();
        if (aoTerminar)
            aoTerminar(status, obj, LeituraHttp::erro(r));
    });
}

} // namespace BackupNuvem
