/*
 * Works out who should sign a document, estimates the cost and sends the PDF to the signing
 * service. The suggested signers come from the record behind the document, and the caller may
 * change that list before handing it to enviarDocumento. Sending is asynchronous: the request goes
 * out as a multipart GraphQL call, and the local row in assinaturas is inserted only once the
 * service returns an id. Database reads report failure apart from an empty result, so that a
 * partial list of signers is not taken for a full one.
 */
#include "Assinatura.h"
#include "LeituraHttp.h"

#include "DbLocal.h"
#include "DocumentosEmissao.h"
#include "LinhaDoEscritorio.h"
#include "Relogio.h"
#include "Sql.h"

#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSqlQuery>

namespace Assinatura {

namespace {

const QString semPdf = QStringLiteral(
    "O PDF deste documento não está guardado aqui (talvez ainda venha pela rede).");

// Acrescenta a pessoa com o papel, se ainda não está; false se não leu.
bool incluir(QList<Signatario>& lista, qint64 idPessoa, const QString& papel)
{
    // An absent person (a null column reads as 0) is not a read failure, so the caller carries on.
    if (idPessoa <= 0)
        return true;
    // The first role wins: an owner already listed as "Locador" who is also a guarantor stays
    // "Locador" and gets one invitation.
    for (const Signatario& s : lista)
        if (s.idPessoa == idPessoa)
            return true;
    bool leu = false;
    // The entry is appended even when the read failed; signatariosSugeridos then drops the whole
    // list.
    lista.append(signatarioDaPessoa(idPessoa, papel, &leu));
    return leu;
}

// The query must take a single parameter and return the person's id in its first column. Rows are
// added in query order, and the first person who cannot be read stops the loop.
bool incluirDonos(QList<Signatario>& lista, const QString& sql, qint64 id, const QString& papel)
{
    QSqlQuery q;
    if (!Sql::executar(q, sql, {id}))
        return false;
    while (q.next())
        if (!incluir(lista, q.value(0).toLongLong(), papel))
            return false;
    return true;
}

// O convite de quem assina, no formato do serviço, e o registro local dele.
QJsonObject paraOServico(const Signatario& s)
{
    // The name travels only with the WhatsApp invitation; the e-mail one carries just the address
    // and the action.
    if (s.whatsapp)
        return {{QStringLiteral("name"), s.nome},
            {QStringLiteral("phone"), telefoneWhatsApp(s.celular)},
            {QStringLiteral("delivery_method"), QStringLiteral("DELIVERY_METHOD_WHATSAPP")},
            {QStringLiteral("action"), QStringLiteral("SIGN")}};
    return {{QStringLiteral("email"), s.email}, {QStringLiteral("action"), QStringLiteral("SIGN")}};
}

QJsonObject registroLocal(const Signatario& s)
{
    // The contact is stored in the form it was sent, so a phone is kept as telefoneWhatsApp
    // formats it, not as it was typed.
    return {{QStringLiteral("papel"), s.papel}, {QStringLiteral("nome"), s.nome},
        {QStringLiteral("por"), s.whatsapp ? QStringLiteral("whatsapp") : QStringLiteral("email")},
        {QStringLiteral("contato"), s.whatsapp ? telefoneWhatsApp(s.celular) : s.email}};
}

QHttpPart parte(const QByteArray& disposicao, const QByteArray& corpo)
{
    QHttpPart p;
    p.setRawHeader("Content-Disposition", disposicao);
    p.setBody(corpo);
    return p;
}

} // namespace

// Sets ok to false only when the query fails. An id with no row gives ok true and a signer with
// empty name and contacts, left for the user to fill in.
Signatario signatarioDaPessoa(qint64 idPessoa, const QString& papel, bool* ok)
{
    *ok = false;
    Signatario s;
    s.idPessoa = idPessoa;
    s.papel = papel;
    QSqlQuery q;
    if (!Sql::executar(
            q, QStringLiteral("SELECT nome, email, celular FROM pessoas WHERE id = ?"), {idPessoa}))
        return s;
    if (q.next()) {
        s.nome = q.value(0).toString();
        s.email = q.value(1).toString().trimmed();
        s.celular = q.value(2).toString().trimmed();
    }
    // E-mail is preferred. With an e-mail and a cell phone the invitation goes by e-mail; with
    // only a cell phone it goes by WhatsApp; with neither it stays on e-mail, with an empty
    // address.
    s.whatsapp = s.email.isEmpty() && !s.celular.isEmpty();
    s.marcado = true;
    *ok = true;
    return s;
}

// Builds the list in the order it is shown: the parties of the record, then the office. Any read
// failure returns an empty list with ok false. A context not handled below yields just the office,
// with ok true.
QList<Signatario> signatariosSugeridos(const QString& contexto, qint64 idRegistro, bool* ok)
{
    *ok = false;
    QList<Signatario> lista;
    if (contexto == QLatin1String("contrato")) {
        if (!incluirDonos(lista,
                QStringLiteral("SELECT ip.id_pessoa FROM imovel_proprietarios ip JOIN contratos c "
                               "ON c.id_imovel = ip.id_imovel WHERE c.id = ? ORDER BY "
                               "ip.percentual DESC"),
                idRegistro, QStringLiteral("Locador")))
            return {};
        QSqlQuery q;
        if (!Sql::executar(q,
                QStringLiteral("SELECT id_pessoa, papel FROM contrato_pessoas WHERE id_contrato = "
                               "? ORDER BY papel DESC, rowid"),
                {idRegistro}))
            return {};
        // Every role other than "fiador" is labelled as tenant.
        while (q.next())
            if (!incluir(lista, q.value(0).toLongLong(),
                    q.value(1).toString() == QLatin1String("fiador") ? QStringLiteral("Fiador")
                                                                     : QStringLiteral("Locatário")))
                return {};
    } else if (contexto == QLatin1String("venda")) {
        QSqlQuery q;
        if (!Sql::executar(q,
                QStringLiteral("SELECT id_imovel, id_comprador FROM vendas WHERE id = ?"),
                {idRegistro}))
            return {};
        // Sellers go in before the buyer, and && stops at the first failure. A sale that no longer
        // exists is not an error: it adds no parties.
        if (q.next()
            && !(incluirDonos(lista,
                     QStringLiteral("SELECT id_pessoa FROM imovel_proprietarios WHERE id_imovel = "
                                    "? ORDER BY percentual DESC"),
                     q.value(0).toLongLong(), QStringLiteral("Vendedor"))
                && incluir(lista, q.value(1).toLongLong(), QStringLiteral("Comprador"))))
            return {};
    } else if (contexto == QLatin1String("pessoa")) {
        // Here, and for "repasse" below, the record id is itself the person's id.
        if (!incluir(lista, idRegistro, QStringLiteral("Destinatário")))
            return {};
    } else if (contexto == QLatin1String("repasse")) {
        if (!incluir(lista, idRegistro, QStringLiteral("Proprietário")))
            return {};
    }
    // The office data is not in pessoas, so it is added directly and skips the duplicate test in
    // incluir.
    QSqlQuery eu;
    if (!Sql::executar(eu, LinhaDoEscritorio::sqlLer(QStringLiteral("nome, email, celular"))))
        return {};
    if (eu.next()) {
        Signatario s;
        s.papel = QStringLiteral("Imobiliária");
        s.nome = eu.value(0).toString();
        s.email = eu.value(1).toString().trimmed();
        s.celular = eu.value(2).toString().trimmed();
        s.whatsapp = s.email.isEmpty() && !s.celular.isEmpty();
        lista.append(s);
    }
    *ok = true;
    return lista;
}

double custoEstimado(const QList<Signatario>& signatarios)
{
    // One fee per document plus one per marked signer, in reais. Two by e-mail and one by WhatsApp
    // give 0.06 + 0.026 + 0.12 = 0.206; unmarked signers cost nothing.
    double custo = 0.06;
    for (const Signatario& s : signatarios)
        if (s.marcado)
            custo += s.whatsapp ? 0.12 : 0.013;
    return custo;
}

QString nomeSemPdf(const QString& nomeArquivo)
{
    // Drops the last four characters only when they are the extension in any case: "Contrato.PDF"
    // becomes "Contrato", while "Contrato.doc" stays whole.
    return nomeArquivo.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) ? nomeArquivo.chopped(4)
                                                                            : nomeArquivo;
}

// Reports through pronto, which can run before this function returns when the PDF is not here, and
// otherwise runs when the reply finishes. Callers must set up their own state before calling.
void enviarDocumento(Cliente* cliente, qint64 idDocumento, const QList<Signatario>& signatarios,
    const QString& mensagem, const Resultado& pronto)
{
    const DocumentosVindara::DocumentoEmitido doc = DocumentosVindara::carregar(idDocumento);
    if (doc.id <= 0 || !doc.conteudoPresente()) {
        pronto(false, semPdf);
        return;
    }
    // Read once, so the request, the local row and the final message agree even if the setting
    // changes while the reply is pending.
    const bool teste = modoTeste();
    QJsonArray doServico, locais;
    for (const Signatario& s : signatarios) {
        if (!s.marcado)
            continue;
        // Both lists are filled in the same pass, so the local record names the same people, in
        // the same order, as the request.
        doServico.append(paraOServico(s));
        locais.append(registroLocal(s));
    }
    QJsonObject documento{{QStringLiteral("name"), nomeSemPdf(doc.nomeArquivo).left(200)},
        {QStringLiteral("reminder"), QStringLiteral("WEEKLY")},
        {QStringLiteral("refusable"), true}};
    if (const QString m = mensagem.trimmed(); !m.isEmpty())
        documento.insert(QStringLiteral("message"), m.left(500));
    // In test mode the call starts "createDocument(sandbox: true, document: ..."; otherwise %1
    // becomes empty and the argument disappears.
    const QString mutacao
        = QStringLiteral("mutation CriarDocumento($document: DocumentInput!, $signers: "
                         "[SignerInput!]!, $file: Upload!) { createDocument(%1document: $document, "
                         "signers: $signers, file: $file) { id name signatures { public_id name "
                         "email } } }")
              .arg(teste ? QStringLiteral("sandbox: true, ") : QString());
    // The file goes as null here because its bytes travel in a separate part; the "map" part tells
    // the server to put part "file" into variables.file.
    const QJsonObject variaveis{{QStringLiteral("document"), documento},
        {QStringLiteral("signers"), doServico}, {QStringLiteral("file"), QJsonValue::Null}};

    auto* corpo = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    // The GraphQL multipart convention expects this order: operations, map, then the file.
    corpo->append(parte("form-data; name=\"operations\"", corpoGraphQL(mutacao, variaveis)));
    corpo->append(parte("form-data; name=\"map\"", "{\"file\": [\"variables.file\"]}"));
    // A double quote in the name would end the filename value early, so it becomes a single quote.
    QHttpPart arquivo = parte("form-data; name=\"file\"; filename=\""
            + QString(doc.nomeArquivo).replace(QLatin1Char('"'), QLatin1Char('\'')).toUtf8() + "\"",
        doc.conteudo);
    arquivo.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/pdf"));
    corpo->append(arquivo);

    QNetworkReply* resposta = cliente->rede()->post(requisicao(token()), corpo);
    // The body must live as long as the request reads from it; as a child of the reply it is
    // deleted together with it.
    corpo->setParent(resposta);
    limitarJson(resposta);
    const int total = int(doServico.size());
    const QByteArray signatariosJson = QJsonDocument(locais).toJson(QJsonDocument::Compact);
    const QString nome = nomeSemPdf(doc.nomeArquivo);
    // With cliente as the context, the handler does not run if the client is destroyed first. It
    // captures copies because the locals here are gone by then.
    QObject::connect(resposta, &QNetworkReply::finished, cliente,
        [resposta, pronto, idDocumento, total, signatariosJson, nome, teste] {
            resposta->deleteLater();
            const QJsonObject corpoResposta
                = QJsonDocument::fromJson(LeituraHttp::corpo(resposta)).object();
            // A missing level gives an empty object, so a network failure, invalid JSON and a
            // GraphQL error without data all end in an empty id.
            const QString id = corpoResposta.value(QStringLiteral("data"))
                                   .toObject()
                                   .value(QStringLiteral("createDocument"))
                                   .toObject()
                                   .value(QStringLiteral("id"))
                                   .toString();
            if (id.isEmpty()) {
                pronto(false, mensagemDeErro(resposta, corpoResposta));
                return;
            }
            QString erro;
            // An id of zero or less skips the insert, and erro then holds the reason from novoId.
            const qint64 idLinha = DbLocal::novoId(QStringLiteral("assinaturas"), &erro);
            if (idLinha <= 0
                || !Sql::executar(
                    QStringLiteral("INSERT INTO assinaturas (id, id_documento, autentique_id, "
                                   "nome, signatarios, total, assinados, situacao, teste, "
                                   "enviado_em) VALUES (?, ?, ?, ?, ?, ?, 0, 'aguardando', ?, ?)"),
                    {idLinha, idDocumento, id, nome, QString::fromUtf8(signatariosJson), total,
                        teste ? 1 : 0, Relogio::agoraTexto()},
                    &erro)) {
                // The service already has the document at this point, so the message says so
                // instead of reporting a failed sending.
                pronto(false,
                    QStringLiteral("O documento foi para a Autentique, mas não deu para anotar "
                                   "aqui: ")
                        + erro);
                return;
            }
            pronto(true,
                QStringLiteral("✅ Enviado para assinar (%1 %2).%3")
                    .arg(total)
                    .arg(total == 1 ? QStringLiteral("pessoa") : QStringLiteral("pessoas"))
                    .arg(teste ? QStringLiteral(" MODO DE TESTE: não vale e é apagado em poucos "
                                                "dias.")
                               : QString()));
        });
}

} // namespace Assinatura
