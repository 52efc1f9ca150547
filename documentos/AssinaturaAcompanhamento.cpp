/*
 * Asks the signing service about the sends still waiting and stores the signed PDF when everyone
 * has signed. conferirPendentes reads the list into a shared Cadeia, and consultarDocumento takes
 * one send at a time; its reply goes to atualizarSituacao, then to baixar and baixarAssinado if
 * there is a PDF to fetch. Each branch ends by going back to consultarDocumento, which calls
 * `pronto` once the list is empty. A send stays "aguardando" until its copy is saved, so an
 * interrupted download is taken up again by a later check.
 */
#include "Assinatura.h"
#include "LeituraHttp.h"

#include "DbLocal.h"
#include "PortaoDaRede.h"
#include "Relogio.h"
#include "Sql.h"
#include "Transacao.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QUrl>

// A conferência das assinaturas: um envio que aguarda por vez, até o fim da
// lista, e a cópia assinada guardada junto do documento que foi enviado.
namespace Assinatura {

namespace {

// The fields of one waiting row, copied into the callbacks so that no query stays open while the
// network answers.
struct Envio
{
    qint64 id = 0;
    qint64 idDocumento = 0;
    QString autentiqueId;
    QString nome;
    int total = 0;
};

// Os envios que faltam perguntar (lidos de uma vez no começo), as cópias
// guardadas e as mensagens.
struct Cadeia
{
    // The callbacks of the request in progress hold the Cadeia through a shared pointer, so it
    // lives exactly as long as there is a step to come.
    QList<Envio> envios;
    int copias = 0;
    QStringList mensagens;
    Conferido pronto;
};
using CadeiaPtr = std::shared_ptr<Cadeia>;

void consultarDocumento(Cliente* cliente, const CadeiaPtr& cadeia);

// Leaves situacao alone, so the send is still "aguardando" and gets asked again. If the note
// itself cannot be written, that only goes to the log and the chain goes on.
void anotarFalha(const Envio& e, const QString& mensagem)
{
    QString erro;
    if (!Sql::executarPreparado(
            QStringLiteral("UPDATE assinaturas SET conferido_em = ?, mensagem = ? WHERE id = ?"),
            {Relogio::agoraTexto(), mensagem, e.id}, &erro))
        qWarning().noquote() << "[Assinatura] a falha do envio" << e.id
                             << "não foi anotada:" << erro;
}

// A chave só vai para o próprio serviço (mesmo esquema, servidor e porta).
bool doServico(const QUrl& url)
{
    // The default ports are filled in before comparing, so an https address without a port equals
    // the same one with 443.
    const QUrl base(urlBase());
    return url.scheme() == base.scheme() && url.host() == base.host()
        && url.port(url.scheme() == QLatin1String("https") ? 443 : 80)
        == base.port(base.scheme() == QLatin1String("https") ? 443 : 80);
}

// Last step for one send: saves the copy and marks the send as signed together, or neither. Both
// the failure and the success path continue the chain.
void baixarAssinado(
    Cliente* cliente, const Envio& e, QNetworkReply* resposta, const CadeiaPtr& cadeia)
{
    const QByteArray pdf
        = LeituraHttp::status(resposta) == 200 ? LeituraHttp::corpo(resposta) : QByteArray();
    // Rejects the empty array left by a status other than 200 as well as an error page sent with
    // status 200. The row is not touched here, so the send remains waiting.
    if (!pdf.startsWith("%PDF")) {
        // LeituraHttp's text is used when the transfer failed or was cut by a limit; a complete
        // reply with other content gets its own wording.
        const QString erro = resposta->error() != QNetworkReply::NoError
                || LeituraHttp::corte(resposta) != LeituraHttp::Corte::Nenhum
            ? LeituraHttp::erro(resposta)
            : QStringLiteral("a resposta não é um PDF");
        cadeia->mensagens << e.nome + QStringLiteral(": assinado, mas o PDF assinado não veio (")
                + erro + QStringLiteral("). Tento de novo na próxima conferência.");
        consultarDocumento(cliente, cadeia);
        return;
    }
    Transacao t;
    QSqlQuery q;
    // Kept when the original document is not found: the copy is then saved with an empty context
    // and record 0. The literal makes the string empty but not null, because Qt's SQLite driver
    // binds a null QString as NULL.
    QString contexto = QStringLiteral("");
    qint64 idRegistro = 0;
    if (Sql::executar(q,
            QStringLiteral("SELECT contexto, id_registro FROM documentos_emitidos WHERE id = ?"),
            {e.idDocumento})
        && q.next()) {
        contexto = q.value(0).toString();
        idRegistro = q.value(1).toLongLong();
    }
    const qint64 idCopia = DbLocal::novoId(QStringLiteral("documentos_emitidos"));
    int mudou = 0;
    // The order carries the logic: the insert comes first because the update needs its id, and the
    // update only hits a row still "aguardando". If another check finished first, `mudou` is 0,
    // confirmar is not reached and the inserted copy is not committed.
    const bool ok = t.aberta() && idCopia > 0
        && Sql::executar(
            QStringLiteral("INSERT INTO documentos_emitidos (id, contexto, id_registro, "
                           "nome_arquivo, tamanho, conteudo, criado_em) VALUES (?, ?, ?, ?, ?, ?, "
                           "?)"),
            {idCopia, contexto, idRegistro, e.nome + QStringLiteral(" (assinado).pdf"),
                qint64(pdf.size()), pdf, Relogio::agoraTexto()})
        && Sql::executar(QStringLiteral("UPDATE assinaturas SET situacao = 'assinado', "
                                        "id_documento_assinado = ?, assinado_em = ? WHERE id = ? "
                                        "AND situacao = 'aguardando'"),
            {idCopia, Relogio::agoraTexto(), e.id}, nullptr, &mudou)
        && mudou == 1 && t.confirmar();
    // Outra conferência guardou antes (ou o banco falhou): esta cópia não fica.
    if (ok) {
        ++cadeia->copias;
        cadeia->mensagens << QStringLiteral("✅ ") + e.nome
                + QStringLiteral(": assinado por todos. O PDF assinado está em Documentos.");
    }
    consultarDocumento(cliente, cadeia);
}

// An https address may be on any server, but is fetched without the key unless it belongs to the
// service. Plain http is accepted only when it matches the configured service base.
void baixar(Cliente* cliente, const Envio& e, const QString& endereco, const CadeiaPtr& cadeia)
{
    const QUrl url(endereco);
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && !doServico(url))) {
        cadeia->mensagens << e.nome
                + QStringLiteral(": assinado, mas o PDF assinado não veio (endereço recusado). "
                                 "Tento de novo na próxima conferência.");
        consultarDocumento(cliente, cadeia);
        return;
    }
    QNetworkRequest r(url);
    // Twice the normal limit without any data arriving: 120 s with the default 60 s. limitarPdf
    // adds the ceiling for size and total time.
    r.setTransferTimeout(limiteMs() * 2);
    const bool comChave = doServico(url);
    if (comChave) {
        r.setRawHeader("Authorization", QByteArray("Bearer ") + token().toUtf8());
        // Com a chave, só redirecionamentos para o próprio serviço.
        r.setAttribute(
            QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    } else {
        r.setAttribute(
            QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    }
    QNetworkReply* resposta = cliente->rede()->get(r);
    limitarPdf(resposta);
    // Under the user-verified policy Qt waits for redirectAllowed before following a redirect, so
    // this handler must exist or the download would stall. An abort still emits finished, and
    // baixarAssinado then reports the failure and continues.
    if (comChave)
        QObject::connect(
            resposta, &QNetworkReply::redirected, cliente, [resposta](const QUrl& para) {
                if (doServico(para))
                    emit resposta->redirectAllowed();
                else
                    resposta->abort();
            });
    QObject::connect(resposta, &QNetworkReply::finished, cliente, [cliente, e, resposta, cadeia] {
        resposta->deleteLater();
        baixarAssinado(cliente, e, resposta, cadeia);
    });
}

void atualizarSituacao(
    Cliente* cliente, const Envio& e, QNetworkReply* resposta, const CadeiaPtr& cadeia)
{
    const QJsonObject corpo = QJsonDocument::fromJson(LeituraHttp::corpo(resposta)).object();
    const QJsonObject documento = corpo.value(QStringLiteral("data"))
                                      .toObject()
                                      .value(QStringLiteral("document"))
                                      .toObject();
    // Invalid JSON, a network failure and a GraphQL error all end up here, since each leaves no
    // document object.
    if (documento.isEmpty()) {
        const QString m = e.nome + QStringLiteral(": ") + mensagemDeErro(resposta, corpo);
        cadeia->mensagens << m;
        anotarFalha(e, m);
        consultarDocumento(cliente, cadeia);
        return;
    }
    int assinados = 0, recusados = 0;
    for (const QJsonValue& v : documento.value(QStringLiteral("signatures")).toArray()) {
        const QJsonObject s = v.toObject();
        // Only an object counts: a signer who has not acted comes without one, and a null adds
        // nothing.
        assinados += s.value(QStringLiteral("signed")).isObject() ? 1 : 0;
        recusados += s.value(QStringLiteral("rejected")).isObject() ? 1 : 0;
    }
    // One refusal outweighs any number of signatures. With total 3, 2 signed gives "aguardando"
    // and 3 gives "assinado". A total of 0 never counts as signed, which the `>= 1` test ensures.
    const QString nova = recusados > 0         ? QStringLiteral("recusado")
        : e.total >= 1 && assinados >= e.total ? QStringLiteral("assinado")
                                               : QStringLiteral("aguardando");
    // A situação só muda para "recusado" aqui ("assinado" vem junto com a cópia
    // guardada); sem mudança, o índice da situação nem é tocado. Os comandos
    // ficam preparados: uma conferência anota centenas de envios seguidos.
    QString erroAnotado;
    // qMin keeps the stored count within the total, so 4 signatures on a total of 3 are saved as 3
    // and textoSituacao cannot show a negative number missing. Both forms also clear the message
    // left by an earlier failure.
    const bool anotado = nova == QLatin1String("recusado")
        ? Sql::executarPreparado(
            QStringLiteral("UPDATE assinaturas SET assinados = ?, conferido_em = ?, "
                           "mensagem = '', situacao = 'recusado' WHERE id = ?"),
            {qMin(e.total, assinados), Relogio::agoraTexto(), e.id}, &erroAnotado)
        : Sql::executarPreparado(
            QStringLiteral("UPDATE assinaturas SET assinados = ?, conferido_em = ?, "
                           "mensagem = '' WHERE id = ?"),
            {qMin(e.total, assinados), Relogio::agoraTexto(), e.id}, &erroAnotado);
    if (!anotado)
        qWarning().noquote() << "[Assinatura] a conferência do envio" << e.id
                             << "não foi anotada:" << erroAnotado;
    if (nova == QLatin1String("recusado"))
        cadeia->mensagens << QStringLiteral("❌ ") + e.nome
                + QStringLiteral(": alguém recusou a assinatura.");
    const QString arquivo = documento.value(QStringLiteral("files"))
                                .toObject()
                                .value(QStringLiteral("signed"))
                                .toString();
    // Signed by all but with no file address yet: the row is still "aguardando", so a later check
    // asks again.
    if (nova != QLatin1String("assinado") || arquivo.isEmpty()) {
        consultarDocumento(cliente, cadeia);
        return;
    }
    baixar(cliente, e, arquivo, cadeia);
}

// Head of the loop and its only exit: `pronto` is called here when the list runs out, unless it is
// empty, as in the automatic check.
void consultarDocumento(Cliente* cliente, const CadeiaPtr& cadeia)
{
    if (cadeia->envios.isEmpty()) {
        if (cadeia->pronto)
            cadeia->pronto(cadeia->copias, cadeia->mensagens.join(QLatin1Char('\n')));
        return;
    }
    // Removed before asking, so a send that fails is not repeated within the same chain.
    const Envio e = cadeia->envios.takeFirst();
    QNetworkRequest r = requisicao(token());
    r.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // The id goes inside a quoted GraphQL string, and filtrarId drops the quotes and backslashes
    // that could end or alter it.
    const QString consulta = QStringLiteral("query { document(id: \"") + filtrarId(e.autentiqueId)
        + QStringLiteral("\") { id files { signed } signatures { name email signed { created_at } "
                         "rejected { created_at } } } }");
    QNetworkReply* resposta = cliente->rede()->post(r, corpoGraphQL(consulta));
    limitarJson(resposta);
    // `cliente` is the context object: if it is destroyed, the callback is dropped and the chain
    // ends without calling `pronto`.
    QObject::connect(resposta, &QNetworkReply::finished, cliente, [cliente, e, resposta, cadeia] {
        resposta->deleteLater();
        atualizarSituacao(cliente, e, resposta, cadeia);
    });
}

} // namespace

void conferirPendentes(Cliente* cliente, const Conferido& pronto, qint64 idDocumento)
{
    QString sql = QStringLiteral("SELECT id, id_documento, autentique_id, nome, total FROM "
                                 "assinaturas WHERE situacao = 'aguardando'");
    QVariantList valores;
    if (idDocumento != 0) {
        sql += QStringLiteral(" AND id_documento = ?");
        valores << idDocumento;
    }
    sql += QStringLiteral(" ORDER BY id");
    auto cadeia = std::make_shared<Cadeia>();
    cadeia->pronto = pronto;
    QSqlQuery q;
    QString erro;
    // The whole list is read before the first request, so updates made along the way do not
    // disturb the reading.
    const bool lido = Sql::executar(q, sql, valores, &erro);
    if (lido)
        while (q.next())
            cadeia->envios.append({q.value(0).toLongLong(), q.value(1).toLongLong(),
                q.value(2).toString(), q.value(3).toString(), q.value(4).toInt()});
    // Sem a lista lida, nada de "nenhum aguardando": a conferência para e diz.
    if (!lido || q.lastError().isValid()) {
        if (erro.isEmpty())
            erro = Sql::textoDoErro(q);
        qWarning().noquote() << "[Assinatura] os envios aguardando não foram lidos:" << erro;
        if (pronto)
            pronto(0,
                QStringLiteral("Não foi possível ler os documentos aguardando assinatura: ")
                    + erro);
        return;
    }
    if (cadeia->envios.isEmpty()) {
        if (pronto)
            pronto(0, QStringLiteral("Nenhum documento aguardando assinatura."));
        return;
    }
    // Tested after the empty list, so someone with nothing waiting is not asked to configure a
    // key.
    if (!configurado()) {
        if (pronto)
            pronto(0,
                QStringLiteral("Configure a chave da Autentique antes (Documentos → Assinatura "
                               "digital)."));
        return;
    }
    consultarDocumento(cliente, cadeia);
}

// Passes no callback, so the messages of the chain are shown to nobody; failed queries remain
// noted in their rows by anotarFalha.
void conferirSozinho(Cliente* cliente)
{
    if (!configurado() || !PortaoDaRede::ehResponsavelOuSozinho() || !haAguardando())
        return;
    conferirPendentes(cliente, {}, 0);
}

void iniciarAcompanhamento(QObject* pai)
{
    // Client and timer are children of `pai`, and both timers use it as context, so everything
    // stops with it. Each call starts another pair.
    auto* cliente = new Cliente(pai);
    auto* relogio = new QTimer(pai);
    relogio->setInterval(30 * 60 * 1000);
    QObject::connect(relogio, &QTimer::timeout, pai, [cliente] { conferirSozinho(cliente); });
    relogio->start();
    QTimer::singleShot(90 * 1000, pai, [cliente] { conferirSozinho(cliente); });
}

} // namespace Assinatura
