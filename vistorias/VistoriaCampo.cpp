// A sessão da vistoria pelo celular: criar, trocar o pacote, consultar e
// encerrar no serviço, a chave no cofre do sistema e a limpeza local.
#include "VistoriaCampo.h"

#include "ApiHttp.h"
#include "CofreToken.h"
#include "DbLocal.h"
#include "LeituraHttp.h"
#include "Relogio.h"
#include "Sql.h"
#include "Transacao.h"
#include "Vistorias.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QUrl>

#include <sodium.h>

namespace VistoriaCampo {

namespace {

// Two minutes, in milliseconds; applies to the requests made through pedir.
constexpr int limiteMs = 120000;
const QString semLink = QStringLiteral("Esta vistoria não está aberta no celular.");
const QString nomeApp = QStringLiteral("Vindara");

// As chaves já lidas do cofre, por código de sessão: o cofre é lido uma vez.
QHash<QString, QByteArray>& chavesLidas()
{
    // Lives until the program ends and has no lock, so the functions that use it have to run on
    // one thread.
    static QHash<QString, QByteArray> c;
    return c;
}

// Finds the key in one of two places: a filled column wins, and an empty one sends the search to
// the memory and then to the vault. An empty result means the key couldn't be obtained now, not
// that the session is gone.
QByteArray lerChave(const QString& codigo, qint64 idVistoria, const QString& naColuna)
{
    if (!naColuna.isEmpty()) {
        // Guardada no banco quando o cofre não respondeu: passa para o cofre
        // assim que ele aceitar, e some da coluna.
        const QByteArray chave = QByteArray::fromBase64(naColuna.toLatin1());
        auto& lidas = chavesLidas();
        // The move to the vault is tried once per code while the program runs, because the key
        // enters the map before the attempt. If the vault refuses, the column stays filled and the
        // next start tries again.
        if (!lidas.contains(codigo)) {
            lidas.insert(codigo, chave);
            if (chave.size() == 32
                && CofreToken::gravarNoCofreDoApp(
                    nomeApp, nomeNoCofre(idVistoria), QString::fromLatin1(naColuna.toLatin1()))) {
                QString erro;
                // The column is emptied only after the vault accepted the key, so there is always
                // a stored copy. The codigo in the condition keeps the update off a row that now
                // belongs to another session.
                if (!Sql::executar(QStringLiteral("UPDATE vistoria_campo SET chave = '' WHERE "
                                                  "id_vistoria = ? AND codigo = ?"),
                        {idVistoria, codigo}, &erro))
                    qWarning() << "[VistoriaCampo] a chave passou para o cofre mas ficou no banco:"
                               << erro;
            }
        }
        return chave;
    }
    auto& lidas = chavesLidas();
    const auto it = lidas.constFind(codigo);
    if (it != lidas.cend())
        return it.value();
    // Um cofre que não respondeu não é perguntado de novo a cada consulta da
    // janela: só depois de um minuto.
    static QHash<QString, QDeadlineTimer> semResposta;
    // During the wait the answer is an empty key, without touching the vault.
    if (semResposta.contains(codigo) && !semResposta.value(codigo).hasExpired())
        return {};
    QString lida;
    if (CofreToken::lerDoCofreDoApp(nomeApp, nomeNoCofre(idVistoria), &lida)
        != CofreToken::Encontrado) {
        semResposta.insert(codigo, QDeadlineTimer(60000));
        return {};
    }
    semResposta.remove(codigo);
    const QByteArray chave = QByteArray::fromBase64(lida.toLatin1());
    // Only a key of 32 bytes is remembered; with another size the vault is read again on the next
    // call.
    if (chave.size() == 32)
        lidas.insert(codigo, chave);
    return chave;
}

void pedir(const QByteArray& verbo, const QString& caminho, const QByteArray& corpo,
    const ApiHttp::Cabecalhos& cabecalhos, const ApiHttp::CallbackBinario& cb)
{
    // Adds the shared network manager and the time limit to the short requests, which carry no
    // package.
    ApiHttp::requisitarBinario(rede(), verbo, caminho, corpo, cabecalhos, cb, limiteMs);
}

bool textoNaoVazio(const QJsonValue& v)
{
    return v.isString() && !v.toString().isEmpty();
}

} // namespace

QNetworkAccessManager* rede()
{
    // Created on the first call and owned by the application object, which deletes it. The
    // QCoreApplication therefore has to exist before anything here uses the network.
    static QNetworkAccessManager* r = new QNetworkAccessManager(QCoreApplication::instance());
    return r;
}

QString nomeNoCofre(qint64 idVistoria)
{
    // A pasta de dados entra no nome: duas instalações no mesmo computador
    // não dividem a entrada.
    const QFileInfo info(DbLocal::pastaDados());
    // canonicalFilePath resolves symbolic links, so two paths to the same folder give the same
    // name. It comes back empty when the folder doesn't exist, and then the cleaned absolute path
    // is used.
    QString pasta = info.canonicalFilePath();
    if (pasta.isEmpty())
        pasta = QDir::cleanPath(info.absoluteFilePath());
    const QByteArray h = QCryptographicHash::hash(pasta.toUtf8(), QCryptographicHash::Sha256);
    // Sixteen hex digits of the hash, then the inspection id. Saving, reading and erasing all
    // rebuild this name, so a change in the format or in the data folder leads to another entry.
    return QStringLiteral("vistoria_campo@%1/%2")
        .arg(QString::fromLatin1(h.toHex().left(16)))
        .arg(idVistoria);
}

QString enderecoDaPagina()
{
    QString base = qEnvironmentVariable("VINDARA_CELULAR_URL");
    if (base.isEmpty())
        base = QStringLiteral("https://campo.vindara.invalid");
    // Without the final slashes, the "/v/" added in criar doesn't end up doubled.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

QString caminhoDaSessao(const QString& codigo, const QString& resto)
{
    // The code is escaped to stay within one segment of the path: "a/b" becomes "a%2Fb". resto
    // goes in as it is, so it has to bring its own slash.
    return QStringLiteral("/v1/vistorias/campo/")
        + QString::fromLatin1(QUrl::toPercentEncoding(codigo)) + resto;
}

// Two results must be told apart: *ok false means the database wasn't read, while *ok true with
// existe false means there is no session. ok can't be null. Loading also goes through lerChave, so
// it may consult the vault or move the key there.
Sessao carregarSessao(qint64 idVistoria, bool* ok)
{
    QString erro;
    const auto l
        = Sql::linhas(QStringLiteral("SELECT codigo, chave, link_base, expira_em, ultima_seq "
                                     "FROM vistoria_campo WHERE id_vistoria = ?"),
            {idVistoria}, ok, &erro);
    Sessao s;
    if (!*ok)
        qWarning().noquote() << "[VistoriaCampo] o link do celular da vistoria" << idVistoria
                             << "não foi lido:" << erro;
    if (!*ok || l.isEmpty())
        return s;
    s.existe = true;
    s.idVistoria = idVistoria;
    s.codigo = l.first().value(0).toString();
    s.linkBase = l.first().value(2).toString();
    s.expiraEm = l.first().value(3).toString();
    s.ultimaSeq = l.first().value(4).toLongLong();
    // The session exists even if the key comes back empty, as when the vault doesn't answer;
    // existe says nothing about the key.
    s.chave = lerChave(s.codigo, idVistoria, l.first().value(1).toString());
    return s;
}

QString sessaoNaoLida()
{
    return QStringLiteral("Não foi possível ler o link do celular desta vistoria. Tente de novo.");
}

QString base64Url(const QByteArray& bytes)
{
    // This alphabet has no '+', '/' or '=', so the text fits in a link without escaping: the bytes
    // FB FF give "-_8" instead of "+/8=".
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString link(const Sessao& s)
{
    // The key goes after the '#', the part of an address that browsers don't send to the server.
    return s.linkBase + QLatin1Char('#') + base64Url(s.chave);
}

// The order decides the text. Status 0 is a request with no answer, 404 comes before the error
// codes in the body, and the general sentence is left for last.
QString mensagemErro(int status, const QJsonObject& resposta, const QString& erroRede)
{
    const QString erro = resposta.value(QStringLiteral("erro")).toString();
    if (status == 0)
        return LeituraHttp::textoDaFalha(status, erroRede, QStringLiteral("o servidor do Vindara"));
    if (status == 404)
        return QStringLiteral(
            "Este link do celular não existe mais no servidor (venceu ou foi encerrado).");
    if (erro == QLatin1String("sessoes_demais"))
        return QStringLiteral("Já há 20 vistorias abertas pelo celular. Encerre alguma "
                              "(\"Encerrar o celular\") e tente de novo.");
    if (status == 413 || erro == QLatin1String("grande_demais"))
        return QStringLiteral(
            "A vistoria ficou grande demais para mandar ao celular (mais de 5 MB).");
    if (erro == QLatin1String("sha256_diferente"))
        return QStringLiteral(
            "O pacote chegou diferente ao servidor (falha na rede). Tente de novo.");
    const QJsonValue m = resposta.value(QStringLiteral("mensagem"));
    const QString mensagem = m.isString()
        ? m.toString()
        : resposta.value(QStringLiteral("detalhes")).toVariant().toString();
    // Takes the first one available: the server's message, its error code, then the network error.
    // A 500 with only the code "x" ends as "O servidor respondeu 500 (x).".
    QString resto;
    if (!mensagem.isEmpty())
        resto = QStringLiteral(": ") + mensagem;
    else if (!erro.isEmpty())
        resto = QStringLiteral(" (") + erro + QLatin1Char(')');
    else if (!erroRede.isEmpty())
        resto = QStringLiteral(": ") + erroRede;
    // The status is put in first, so a "%1" inside the server's text isn't taken for a
    // placeholder.
    return QStringLiteral("O servidor respondeu %1%2.").arg(status).arg(resto);
}

void limpar(const QString& codigo, qint64 idVistoria)
{
    // As linhas da sessão saem juntas: uma limpeza pela metade deixaria ids e
    // fotos de uma sessão que não existe mais.
    QString e;
    Transacao t(Transacao::Imediata);
    // ok chains the steps: after the first failure no other DELETE runs and confirmar isn't
    // called.
    bool ok = t.aberta();
    for (const char* tabela : {"vistoria_campo_ids", "vistoria_campo_fotos",
             "vistoria_campo_aplicadas", "vistoria_campo_recusadas"})
        ok = ok
            && Sql::executar(
                QStringLiteral("DELETE FROM %1 WHERE codigo = ?").arg(QLatin1String(tabela)),
                {codigo}, &e);
    // The helper tables are cleaned by session code, and this one by inspection, its key in the
    // other queries.
    ok = ok
        && Sql::executar(
            QStringLiteral("DELETE FROM vistoria_campo WHERE id_vistoria = ?"), {idVistoria}, &e)
        && t.confirmar();
    if (!ok)
        qWarning() << "[VistoriaCampo] a limpeza do link do celular falhou:"
                   << (e.isEmpty() ? t.erro() : e);
    auto& lidas = chavesLidas();
    // Tests first because the [] below would create an empty entry for a code that isn't there.
    if (lidas.contains(codigo)) {
        QByteArray& c = lidas[codigo];
        sodium_memzero(c.data(), size_t(c.size()));
        lidas.remove(codigo);
    }
    CofreToken::apagarDoCofre(nomeApp, nomeNoCofre(idVistoria));
    // Only the campo-*.jpg files are removed, hidden ones included; the other photos of the
    // inspection stay in the folder.
    const QDir pasta(Vistorias::pastaFotos(idVistoria));
    for (const QString& f :
        pasta.entryList({QStringLiteral("campo-*.jpg")}, QDir::Files | QDir::Hidden))
        QFile::remove(pasta.filePath(f));
}

// Creates the session on the server first and records it here only after the server answers with a
// code. The early refusals call resposta before this function returns, so the caller has to be
// ready for the answer by then.
void criar(qint64 idVistoria, int dias, const Resposta& resposta)
{
    if (!disponivel())
        return resposta(false,
            QStringLiteral("Esta cópia do Vindara foi compilada sem o OpenSSL: a vistoria pelo "
                           "celular não funciona nela."));
    bool leu = false;
    const bool existe = carregarSessao(idVistoria, &leu).existe;
    // Sem saber se já há link, criar outro deixaria o primeiro solto no serviço.
    if (!leu)
        return resposta(false, sessaoNaoLida());
    // Asking again for an inspection that already has a link succeeds without sending anything.
    if (existe)
        return resposta(true, {});
    const QByteArray chave = gerarChave();
    if (chave.isEmpty())
        return resposta(false, QStringLiteral("Não consegui gerar a chave da vistoria."));
    enviarPacote("POST", QStringLiteral("/v1/vistorias/campo"), chave, idVistoria, dias,
        [idVistoria, chave, resposta](
            int status, const QJsonObject& json, const QString& erroRede) {
            // A status of -1 brings a message ready to show in erroRede, so it skips mensagemErro.
            if (status == -1)
                return resposta(false, erroRede);
            if (status != 200 && status != 201)
                return resposta(false, mensagemErro(status, json, erroRede));
            const QString codigo = json.value(QStringLiteral("codigo")).toString();
            if (codigo.isEmpty())
                return resposta(
                    false, QStringLiteral("O servidor não devolveu o código da vistoria."));
            const QJsonValue lb = json.value(QStringLiteral("link_base"));
            // The address sent by the server wins; if it is missing, empty or not a string, it is
            // built from the local base and the escaped code.
            const QString linkBase = textoNaoVazio(lb) ? lb.toString()
                                                       : enderecoDaPagina() + QStringLiteral("/v/")
                    + QString::fromLatin1(QUrl::toPercentEncoding(codigo));
            // A chave vai para o cofre; a coluna só a guarda quando o cofre não aceita.
            const QString b64 = QString::fromLatin1(chave.toBase64());
            // The vault comes before the row because its answer decides what the chave column
            // receives: empty when it accepted, the key in base64 when it didn't. lerChave relies
            // on that difference.
            const bool noCofre
                = CofreToken::gravarNoCofreDoApp(nomeApp, nomeNoCofre(idVistoria), b64);
            if (!noCofre)
                qWarning() << "[VistoriaCampo] o cofre do sistema não aceitou a chave do link; "
                              "ela fica no banco deste computador";
            QString e;
            if (!Sql::executar(
                    QStringLiteral("INSERT OR REPLACE INTO vistoria_campo (id_vistoria, codigo, "
                                   "chave, link_base, expira_em, criado_em, ultima_seq) VALUES "
                                   "(?, ?, ?, ?, ?, ?, 0)"),
                    {idVistoria, codigo, noCofre ? QString() : b64, linkBase,
                        json.value(QStringLiteral("expira_em")).toVariant().toString(),
                        Relogio::agoraTexto()},
                    &e)) {
                // Without the row nothing would lead back to this vault entry, so it is undone.
                if (noCofre)
                    CofreToken::apagarDoCofre(nomeApp, nomeNoCofre(idVistoria));
                return resposta(
                    false, QStringLiteral("Não consegui gravar a vistoria do celular: ") + e);
            }
            // With the key already in memory, the next carregarSessao doesn't need to ask the
            // vault.
            chavesLidas().insert(codigo, chave);
            resposta(true, {});
        });
}

void atualizarPacote(qint64 idVistoria, const Resposta& resposta)
{
    bool leu = false;
    const Sessao s = carregarSessao(idVistoria, &leu);
    if (!leu)
        return resposta(false, sessaoNaoLida());
    if (!s.existe)
        return resposta(false, semLink);
    // The session is captured by value: the answer comes after this function has returned, and
    // limpar still needs the code and the id.
    enviarPacote("PUT", caminhoDaSessao(s.codigo, QStringLiteral("/pacote")), s.chave, idVistoria,
        0, [s, resposta](int status, const QJsonObject& json, const QString& erroRede) {
            if (status == 200 || status == 204)
                return resposta(true, {});
            // The server no longer has the session, so the local copy goes too. The caller still
            // gets a failure, since the package wasn't delivered, and after this criar can open a
            // new link.
            if (status == 404) {
                limpar(s.codigo, s.idVistoria);
                return resposta(false, mensagemErro(404, json, erroRede));
            }
            if (status == -1)
                return resposta(false, erroRede);
            resposta(false, mensagemErro(status, json, erroRede));
        });
}

void situacao(qint64 idVistoria, const RespostaSituacao& resposta)
{
    bool leu = false;
    const Sessao s = carregarSessao(idVistoria, &leu);
    if (!leu)
        return resposta(false, {}, 0, sessaoNaoLida());
    if (!s.existe)
        return resposta(false, {}, 0, semLink);
    pedir("GET", caminhoDaSessao(s.codigo), {}, {},
        [s, resposta](int status, const QByteArray&, const QJsonObject& json, const QString& erro) {
            if (status == 404) {
                limpar(s.codigo, s.idVistoria);
                return resposta(false, {}, 0, mensagemErro(status, json, erro));
            }
            if (status != 200)
                return resposta(false, {}, 0, mensagemErro(status, json, erro));
            // The expiry date is refreshed at each successful consultation. Failing to write it
            // only leaves a warning, because the answer to the window doesn't depend on it.
            QString erroExpira;
            if (!Sql::executar(QStringLiteral("UPDATE vistoria_campo SET expira_em = ? WHERE "
                                              "id_vistoria = ? AND codigo = ?"),
                    {json.value(QStringLiteral("expira_em")).toVariant().toString(), s.idVistoria,
                        s.codigo},
                    &erroExpira))
                qWarning() << "[VistoriaCampo] a validade do link não foi anotada:" << erroExpira;
            resposta(true, json.value(QStringLiteral("aberto_em")).toVariant().toString(),
                json.value(QStringLiteral("pendentes")).toInt(), {});
        });
}

void encerrar(qint64 idVistoria, const Resposta& resposta)
{
    // Sem a linha lida não se sabe se há link: nunca "encerrado".
    bool leu = false;
    const Sessao s = carregarSessao(idVistoria, &leu);
    if (!leu)
        return resposta(false, sessaoNaoLida());
    // Ending what isn't open counts as done, so the call can be repeated.
    if (!s.existe)
        return resposta(true, {});
    pedir("DELETE", caminhoDaSessao(s.codigo), {}, {},
        [s, resposta](int status, const QByteArray&, const QJsonObject& json, const QString& erro) {
            // A 404 is accepted because the session is already gone from the server, which is the
            // wanted result. On other failures, including no network, the local data stays, so
            // that the code is still there to try again.
            if (status != 200 && status != 204 && status != 404)
                return resposta(false, mensagemErro(status, json, erro));
            limpar(s.codigo, s.idVistoria);
            resposta(true, {});
        });
}

} // namespace VistoriaCampo
