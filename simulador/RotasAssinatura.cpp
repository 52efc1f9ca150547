// Serviço de assinatura eletrônica (/assinatura/v2/graphql, GraphQL sobre HTTP,
// e os PDFs assinados em /assinatura/arquivos/<id>.pdf).
// Estado em Simulador::estado():
//   "assinatura/chave": a chave aceita (padrão "chave-de-teste"); outra dá 401;
//   "assinatura/docs/<id>": cada documento criado, QVariantMap com "name",
//     "sandbox" (bool), "message", "filename", "signers" (lista de mapas com
//     "name", "email", "phone" e "estado": "", "assinado" ou "recusado") e,
//     se um teste puser, "arquivo" (o endereço de files.signed no lugar do de sempre);
//   "assinatura/pdf": os bytes do PDF assinado que o GET devolve.
// Cada signatário recebe na caixa de e-mail do simulador o convite com o link
// /assinatura/assinar/<public_id>, uma página com Assinar e Recusar; o teste
// também pode marcar quem assinou ou recusou mudando "estado" do signatário.
// Falhas (500, TOKEN nas mensagens, demora, conexão derrubada) por roteirizar.
#include "Simulador.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrlQuery>

namespace {

using Resposta = Simulador::Resposta;

// Plays an electronic signature service whose documents live in Simulador::estado() from creation
// to signing. A multipart POST goes to criar, which stores the document and sends the invitations.
// Each invitation link opens paginaDoConvite, and its form posts to responderConvite, which writes
// the answer into the signer's "estado". consultar derives the signatures and the address of the
// signed PDF from that same field, so a test may set it directly instead of going through the
// page. GraphQL failures come back as a list of messages, with HTTP status 200 unless a caller
// chooses another.
Resposta erros(const QStringList& mensagens, int status = 200, const QJsonValue& dados = {})
{
    QJsonArray lista;
    for (const QString& m : mensagens)
        lista.append(QJsonObject{{QStringLiteral("message"), m}});
    QJsonObject o{{QStringLiteral("errors"), lista}};
    // A default QJsonValue is null, not undefined, so callers that pass no dados still answer with
    // "data": null. An explicitly undefined value would leave the key out.
    if (!dados.isUndefined())
        o.insert(QStringLiteral("data"), dados);
    Resposta r;
    r.status = status;
    r.corpo = QJsonDocument(o).toJson(QJsonDocument::Compact);
    return r;
}

// One part of a multipart body. The headers stay as raw text because criar only looks for
// fragments in them, and the body is kept byte for byte because it may be a PDF.
struct Parte
{
    QByteArray cabecalhos;
    QByteArray corpo;
};

// As partes de um corpo multipart/form-data, na ordem.
QList<Parte> partes(const QByteArray& tipo, const QByteArray& corpo)
{
    QList<Parte> r;
    // Without a boundary the body cannot be divided. The empty list then fails the count in criar
    // and becomes an error message.
    const qsizetype i = tipo.indexOf("boundary=");
    if (i < 0)
        return r;
    // "boundary=" has 9 characters. Without quotes, the rest of the header is taken as the
    // boundary, so it has to be the last parameter. With quotes, the text between them is taken.
    QByteArray limite = tipo.mid(i + 9);
    if (limite.startsWith('"'))
        limite = limite.mid(1, limite.indexOf('"', 1) - 1);
    // In the body each boundary is preceded by two hyphens, and the final one is also followed by
    // two, which is what ends the loop.
    const QByteArray marca = "--" + limite;
    qsizetype pos = corpo.indexOf(marca);
    while (pos >= 0) {
        pos += marca.size();
        if (corpo.mid(pos, 2) == "--")
            break;
        pos += 2; // \r\n
        // The line break before the next marker belongs to the delimiter and not to the content.
        // Searching for both together keeps stray bytes off the end of the PDF. A last part with
        // no closing marker is dropped.
        const qsizetype fim = corpo.indexOf("\r\n" + marca, pos);
        if (fim < 0)
            break;
        const QByteArray bloco = corpo.mid(pos, fim - pos);
        // A blank line separates headers from content. When there is none, left(-1) returns the
        // whole block as headers and the content stays empty.
        const qsizetype sep = bloco.indexOf("\r\n\r\n");
        r.append({bloco.left(sep), sep < 0 ? QByteArray() : bloco.mid(sep + 4)});
        // Skips just the line break, so pos lands on the next marker, as the top of the loop
        // expects.
        pos = fim + 2;
    }
    return r;
}

Resposta criar(Simulador* sim, const Simulador::Pedido& p)
{
    const QList<Parte> ps = partes(p.cabecalho("Content-Type"), p.corpo);
    // The three parts must come in this order: operations, map, file. The count is tested first,
    // so the at() calls stay within range. The map part has to be present but its content is not
    // read.
    if (ps.size() != 3 || !ps.at(0).cabecalhos.contains("name=\"operations\"")
        || !ps.at(1).cabecalhos.contains("name=\"map\"")
        || !ps.at(2).cabecalhos.contains("name=\"file\"")
        || !ps.at(2).cabecalhos.contains("application/pdf"))
        return erros({QStringLiteral("Partes do pedido faltando ou fora de ordem.")});
    // The declared type was tested above, and this tests the content itself, so another file
    // labelled as a PDF is refused.
    if (!ps.at(2).corpo.startsWith("%PDF"))
        return erros({QStringLiteral("O arquivo não é um PDF.")});
    const QJsonObject op = QJsonDocument::fromJson(ps.at(0).corpo).object();
    const QString query = op.value(QStringLiteral("query")).toString();
    if (!query.contains(QLatin1String("createDocument(")))
        return erros({QStringLiteral("Operação desconhecida.")});
    const QJsonObject vars = op.value(QStringLiteral("variables")).toObject();
    const QJsonObject doc = vars.value(QStringLiteral("document")).toObject();
    // The number is taken after the checks, so refused requests leave no gaps: the first accepted
    // document is doc-1 and the next doc-2.
    const int n = sim->estado().value(QStringLiteral("assinatura/proximo"), 1).toInt();
    sim->estado().insert(QStringLiteral("assinatura/proximo"), n + 1);
    const QString id = QStringLiteral("doc-%1").arg(n);
    QVariantList signers;
    QJsonArray assinaturas;
    const QString nomeDoc = doc.value(QStringLiteral("name")).toString();
    for (const QJsonValue& v : vars.value(QStringLiteral("signers")).toArray()) {
        const QJsonObject s = v.toObject();
        // The size is read before the signer is appended, so the numbering starts at 1: the second
        // signer of doc-1 gets "doc-1-2". The invitation routes split that text back into document
        // and position, so its format must match their pattern.
        const QString publico = QStringLiteral("%1-%2").arg(id).arg(signers.size() + 1);
        // An empty "estado" means no answer yet. These four keys are present for every signer, so
        // an empty map returned by signatario can only mean that the signer was not found.
        signers << QVariantMap{{QStringLiteral("name"), s.value(QStringLiteral("name")).toString()},
            {QStringLiteral("email"), s.value(QStringLiteral("email")).toString()},
            {QStringLiteral("phone"), s.value(QStringLiteral("phone")).toString()},
            {QStringLiteral("estado"), QString()}};
        assinaturas.append(QJsonObject{{QStringLiteral("public_id"), publico},
            {QStringLiteral("name"), s.value(QStringLiteral("name")).toString()},
            {QStringLiteral("email"), s.value(QStringLiteral("email")).toString()}});
        // O convite de cada um, com o link da página onde assina ou recusa.
        const QString email = s.value(QStringLiteral("email")).toString();
        // A signer without an e-mail is invited by phone. The message still goes to the
        // simulator's mailbox, addressed to "WhatsApp " and the number, so that a test finds both
        // kinds in one place.
        sim->entregarEmail(email.isEmpty()
                ? QStringLiteral("WhatsApp ") + s.value(QStringLiteral("phone")).toString()
                : email,
            QStringLiteral("Assinar: ") + nomeDoc,
            QStringLiteral("Você foi convidado(a) a assinar o documento \"%1\".\n\nPara ler e "
                           "assinar (ou recusar): %2/assinatura/assinar/%3")
                .arg(nomeDoc, sim->url(), publico));
    }
    const QByteArray cab = ps.at(2).cabecalhos;
    // The opening text, up to and including its quote, has 10 characters, so the name starts at f
    // + 10 and runs to the next quote. With f = 0 and filename="a.pdf", the closing quote is at 15
    // and the length is 15 - 0 - 10 = 5.
    const qsizetype f = cab.indexOf("filename=\"");
    // The sandbox flag is read from the query text, not from the variables, and must appear
    // exactly as "sandbox: true, ": other spacing is stored as false. The message is kept as a
    // variant so that null or absence is not turned into an empty text.
    sim->estado().insert(QStringLiteral("assinatura/docs/") + id,
        QVariantMap{{QStringLiteral("name"), doc.value(QStringLiteral("name")).toString()},
            {QStringLiteral("message"), doc.value(QStringLiteral("message")).toVariant()},
            {QStringLiteral("sandbox"), query.contains(QLatin1String("sandbox: true, "))},
            {QStringLiteral("filename"),
                f < 0 ? QString()
                      : QString::fromUtf8(cab.mid(f + 10, cab.indexOf('"', f + 10) - f - 10))},
            {QStringLiteral("signers"), signers}});
    Resposta r;
    r.corpo = QJsonDocument(QJsonObject{{QStringLiteral("data"),
                                QJsonObject{{QStringLiteral("createDocument"),
                                    QJsonObject{{QStringLiteral("id"), id},
                                        {QStringLiteral("name"), doc.value(QStringLiteral("name"))},
                                        {QStringLiteral("signatures"), assinaturas}}}}}})
                  .toJson(QJsonDocument::Compact);
    return r;
}

Resposta consultar(Simulador* sim, const QString& id)
{
    const QVariant guardado = sim->estado().value(QStringLiteral("assinatura/docs/") + id);
    // An unknown document is reported the GraphQL way: status 200, a message and "document" null
    // under "data". A client has to read the body to notice.
    if (!guardado.isValid())
        return erros({QStringLiteral("Documento não encontrado.")}, 200,
            QJsonObject{{QStringLiteral("document"), QJsonValue::Null}});
    const QVariantMap doc = guardado.toMap();
    QJsonArray assinaturas;
    bool todos = true;
    // A fixed moment, the same for each answer, so replies are repeatable. What carries meaning is
    // whether signed or rejected holds an object or null.
    const QJsonObject quando{{QStringLiteral("created_at"), QStringLiteral("2026-12-19 10:00:00")}};
    for (const QVariant& v : doc.value(QStringLiteral("signers")).toList()) {
        const QVariantMap s = v.toMap();
        const QString estado = s.value(QStringLiteral("estado")).toString();
        // One pending or refused signer is enough to make this false for good. With states
        // "assinado" and "", the second signer turns it false and files.signed stays empty.
        todos = todos && estado == QLatin1String("assinado");
        assinaturas.append(
            QJsonObject{{QStringLiteral("name"), s.value(QStringLiteral("name")).toString()},
                {QStringLiteral("email"), s.value(QStringLiteral("email")).toString()},
                {QStringLiteral("signed"),
                    estado == QLatin1String("assinado") ? QJsonValue(quando) : QJsonValue::Null},
                {QStringLiteral("rejected"),
                    estado == QLatin1String("recusado") ? QJsonValue(quando) : QJsonValue::Null}});
    }
    QString arquivo;
    // The flag starts true, so a document with no signers would pass as complete without the
    // second test. The "arquivo" key wins by being present, even with an empty text, which lets a
    // test simulate a completed document without a file.
    if (todos && !assinaturas.isEmpty())
        arquivo = doc.contains(QStringLiteral("arquivo"))
            ? doc.value(QStringLiteral("arquivo")).toString()
            : sim->url() + QStringLiteral("/assinatura/arquivos/") + id + QStringLiteral(".pdf");
    Resposta r;
    r.corpo = QJsonDocument(
        QJsonObject{{QStringLiteral("data"),
            QJsonObject{{QStringLiteral("document"),
                QJsonObject{{QStringLiteral("id"), id},
                    {QStringLiteral("files"), QJsonObject{{QStringLiteral("signed"), arquivo}}},
                    {QStringLiteral("signatures"), assinaturas}}}}}})
                  .toJson(QJsonDocument::Compact);
    return r;
}

// O signatário `n` (a partir de 1) do documento; vazio se não há.
QVariantMap signatario(Simulador& s, const QString& doc, int n)
{
    const QVariantList lista = s.estado()
                                   .value(QStringLiteral("assinatura/docs/") + doc)
                                   .toMap()
                                   .value(QStringLiteral("signers"))
                                   .toList();
    // Returns a copy, good for showing a signer but not for changing one. An unknown document has
    // an empty list, so any n is out of range and gives the same empty map.
    return n >= 1 && n <= lista.size() ? lista.at(n - 1).toMap() : QVariantMap();
}

// Shows one signer's view of the document. The aviso parameter carries a message from
// responderConvite and is empty on a plain visit. Names and messages are escaped because they come
// from the request that created the document.
Resposta paginaDoConvite(Simulador& s, const QString& doc, int n, const QString& aviso)
{
    const QVariantMap d = s.estado().value(QStringLiteral("assinatura/docs/") + doc).toMap();
    const QVariantMap quem = signatario(s, doc, n);
    if (quem.isEmpty())
        return Resposta::pagina(QStringLiteral("Convite não encontrado"),
            QStringLiteral("<p>Este link de assinatura não existe (ou o documento foi apagado)."
                           "</p>"),
            404);
    const QString nome = quem.value(QStringLiteral("name")).toString();
    const QString estado = quem.value(QStringLiteral("estado")).toString();
    QString corpo = QStringLiteral("<p>Documento: <b id=\"documento\">%1</b></p>")
                        .arg(d.value(QStringLiteral("name")).toString().toHtmlEscaped());
    // Quem assina, pelo nome e pelo contato por onde o convite chegou (o convite
    // por e-mail vai sem nome: então, pelo e-mail), para a pessoa conferir que o
    // link é o dela.
    const QString email = quem.value(QStringLiteral("email")).toString();
    const QString contato = email.isEmpty()
        ? QStringLiteral("WhatsApp ") + quem.value(QStringLiteral("phone")).toString()
        : email;
    corpo += nome.isEmpty() ? QStringLiteral("<p>Quem assina: <b id=\"signatario\">%1</b></p>")
                                  .arg(contato.toHtmlEscaped())
                            : QStringLiteral("<p>Quem assina: <b id=\"signatario\">%1</b> (%2)</p>")
                                  .arg(nome.toHtmlEscaped(), contato.toHtmlEscaped());
    if (!aviso.isEmpty())
        corpo += QStringLiteral("<p id=\"aviso\"><b>%1</b></p>").arg(aviso.toHtmlEscaped());
    // The form appears only while there is no answer. It has no action address, so the browser
    // posts it back to the same link, where the POST route handles it.
    if (estado == QLatin1String("assinado"))
        corpo += QStringLiteral("<p id=\"situacao\">✅ Você assinou este documento.</p>");
    else if (estado == QLatin1String("recusado"))
        corpo += QStringLiteral("<p id=\"situacao\">❌ Você recusou este documento.</p>");
    else
        corpo += QStringLiteral(
            "<p id=\"situacao\">Aguardando a sua assinatura.</p><form method=\"post\">"
            "<button name=\"acao\" value=\"assinar\">Assinar</button> <button name=\"acao\" "
            "value=\"recusar\">Recusar</button></form>");
    return Resposta::pagina(QStringLiteral("Assinatura eletrônica (simulada)"), corpo);
}

// Records an answer and shows the page again. The checks go from the signer's existence, to an
// earlier answer, to the choice itself, so a repeated submission is told that it was already
// answered, whatever it chose.
Resposta responderConvite(Simulador& s, const QString& doc, int n, const QString& acao)
{
    const QString chave = QStringLiteral("assinatura/docs/") + doc;
    QVariantMap d = s.estado().value(chave).toMap();
    QVariantList lista = d.value(QStringLiteral("signers")).toList();
    // The page looks the signer up again, does not find it and answers 404, so the refusal is
    // written in one place.
    if (n < 1 || n > lista.size())
        return paginaDoConvite(s, doc, n, QString());
    QVariantMap quem = lista.at(n - 1).toMap();
    // The first answer is final: sending the form twice, or refusing after signing, leaves the
    // state as it was.
    if (!quem.value(QStringLiteral("estado")).toString().isEmpty())
        return paginaDoConvite(s, doc, n, QStringLiteral("Este convite já foi respondido."));
    if (acao != QLatin1String("assinar") && acao != QLatin1String("recusar"))
        return paginaDoConvite(s, doc, n, QStringLiteral("Escolha Assinar ou Recusar."));
    quem.insert(QStringLiteral("estado"),
        acao == QLatin1String("assinar") ? QStringLiteral("assinado") : QStringLiteral("recusado"));
    // The maps and lists are copies nested in one another, so the change has to be put back level
    // by level: signer into list, list into document, document into state. Missing one of these
    // steps would lose the answer.
    lista[n - 1] = quem;
    d.insert(QStringLiteral("signers"), lista);
    s.estado().insert(chave, d);
    // Called after the state was written, so the page already shows the new situation without the
    // form.
    return paginaDoConvite(s, doc, n, QString());
}

// The key and the PDF are placed in the state when the service is set up and read again on each
// request, so a test can replace either one afterwards.
const bool registrado = Simulador::registrarServico(QStringLiteral("assinatura"), [](Simulador& s) {
    s.estado().insert(QStringLiteral("assinatura/chave"), QStringLiteral("chave-de-teste"));
    s.estado().insert(QStringLiteral("assinatura/pdf"),
        QByteArray("%PDF-1.4\n% assinado pelo simulador\n%%EOF\n"));
    Simulador* sim = &s;
    s.rota("POST", QStringLiteral("/assinatura/v2/graphql"),
        [sim](const Simulador::Pedido& p, const QStringList&) {
            const QByteArray esperado = QByteArray("Bearer ")
                + sim->estado().value(QStringLiteral("assinatura/chave")).toString().toUtf8();
            // The whole header is compared, so the key must match exactly. It comes before any
            // look at the body, and a wrong key creates no document.
            if (p.cabecalho("Authorization") != esperado)
                return erros({QStringLiteral("Unauthenticated.")}, 401);
            // The content type decides the operation: creation carries a file and comes as
            // multipart, while queries come as plain JSON.
            if (p.cabecalho("Content-Type").startsWith("multipart/form-data"))
                return criar(sim, p);
            const QString query = QJsonDocument::fromJson(p.corpo)
                                      .object()
                                      .value(QStringLiteral("query"))
                                      .toString();
            // Queries are recognised by their exact text, with no GraphQL parsing. A client that
            // changes the spacing or the order of the fields falls through to the 400 below.
            if (query == QLatin1String("query { me { name email } }"))
                return Resposta::json({{QStringLiteral("data"),
                    QVariantMap{{QStringLiteral("me"),
                        QVariantMap{{QStringLiteral("name"), QStringLiteral("Sol & Lua")},
                            {QStringLiteral("email"), QStringLiteral("contato@sol.com.br")}}}}}});
            static const QRegularExpression documento(
                QStringLiteral("^query \\{ document\\(id: \"([^\"]*)\"\\) \\{ id files \\{ "
                               "signed \\} signatures \\{ name email signed \\{ created_at "
                               "\\} rejected \\{ created_at \\} \\} \\} \\}$"));
            // The capture is the id between the quotes, such as doc-1, and may be empty, in which
            // case consultar reports that the document was not found.
            if (const auto m = documento.match(query); m.hasMatch())
                return consultar(sim, m.captured(1));
            return erros({QStringLiteral("Consulta desconhecida.")}, 400);
        });
    s.rota("GET", QStringLiteral("/assinatura/arquivos/([^/]+)\\.pdf"),
        [sim](const Simulador::Pedido&, const QStringList& c) {
            // The document has to exist, but its signatures are not consulted, and the same bytes
            // serve any document. The link takes no Authorization header.
            if (!sim->estado().contains(QStringLiteral("assinatura/docs/") + c.value(0)))
                return Resposta::texto("não encontrado", 404);
            return Resposta::texto(
                sim->estado().value(QStringLiteral("assinatura/pdf")).toByteArray(), 200,
                "application/pdf");
        });
    // A página do convite: quem assina lê o nome do documento e assina ou recusa.
    s.rota("GET", QStringLiteral("/assinatura/assinar/(doc-\\d+)-(\\d+)"),
        [sim](const Simulador::Pedido&, const QStringList& c) {
            // The pattern splits "doc-1-2" into "doc-1" and 2. A number too large for an int
            // converts to 0, which is out of range and leads to the 404 page.
            return paginaDoConvite(*sim, c.value(0), c.value(1).toInt(), QString());
        });
    s.rota("POST", QStringLiteral("/assinatura/assinar/(doc-\\d+)-(\\d+)"),
        [sim](const Simulador::Pedido& p, const QStringList& c) {
            // A form body has the same shape as a query string, as in "acao=assinar", so QUrlQuery
            // can read it. A missing field gives an empty text, and the page then asks for a
            // choice.
            const QString acao
                = QUrlQuery(QString::fromUtf8(p.corpo)).queryItemValue(QStringLiteral("acao"));
            return responderConvite(*sim, c.value(0), c.value(1).toInt(), acao);
        });
    // Uma página no lugar do PDF, para os testes apontarem files.signed.
    s.rota("GET", QStringLiteral("/assinatura/pagina"),
        [](const Simulador::Pedido&, const QStringList&) {
            return Resposta::texto(
                "<html><body>Entre na sua conta</body></html>", 200, "text/html");
        });
});

} // namespace
