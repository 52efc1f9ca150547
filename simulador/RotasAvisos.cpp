// Avisos do fornecedor (/v1/avisos/email e /v1/avisos/whatsapp): o serviço que
// compõe e manda o e-mail e a mensagem do WhatsApp a partir de `tipo` e
// `dados`. Cada pedido fica gravado (Simulador::pedidos). Pede o token
// (Bearer), confere o envelope, guarda as mensagens entregues e responde uma
// chave_envio já vista como repetição, sem entregar de novo. As falhas de
// rede e de status vêm dos roteiros do simulador.
//
// Estado em Simulador::estado():
//   "avisos.entregues"  lista de {canal, chave, tipo, destino, dados, aviso_id}
//   "avisos.chaves"     chave_envio -> aviso_id
//   "avisos.proximo_id" número do próximo aviso
//   "avisos/emails"     o corpo de cada e-mail entregue
// Cada aviso entregue (e-mail ou WhatsApp) vai também para a caixa de e-mail.
// A nota fiscal ("tipo" "nota_fiscal") tem as chaves de `dados` com os seus
// cortes e o anexo (um PDF em base64) conferidos.
//   Chaves de comportamento (bool, salvo dito): "avisos.whatsapp_nao_configurado",
//   "avisos.whatsapp_indisponivel", "avisos.pix_invalido" (texto: o motivo),
//   "avisos.pix_ignorado" (texto: o motivo), "avisos.sem_acesso_portal".
#include "Simulador.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using Resposta = Simulador::Resposta;

// Prefix for the state keys under "avisos." that are read and written below. The raw e-mail list
// sits under "avisos/emails", with a slash, so that key is spelled out where it is used.
const QString kPrefixo = QStringLiteral("avisos.");

// Builds the refusal body from a copy of `extra`. "ok" and "erro" go in last, so an entry of the
// same name in `extra` cannot replace them.
Resposta recusa(int status, const QString& erro, const QVariantMap& extra = {})
{
    QVariantMap m = extra;
    m.insert(QStringLiteral("ok"), false);
    m.insert(QStringLiteral("erro"), erro);
    return Resposta::json(m, status);
}

// O que falta ou sobra na nota fiscal; vazio quando está tudo certo.
QString conferirNota(const QJsonObject& o)
{
    // Closed list of top-level keys: one key outside it refuses the whole request. `simular` is
    // not listed, so a nota_fiscal body carrying it stops here with "chave a mais: simular".
    static const QStringList chaves = {QStringLiteral("tipo"), QStringLiteral("destino"),
        QStringLiteral("dados"), QStringLiteral("anexo"), QStringLiteral("chave_envio")};
    for (const QString& k : o.keys()) {
        if (!chaves.contains(k))
            return QStringLiteral("chave a mais: ") + k;
    }
    if (!o.value(QStringLiteral("destino")).toString().contains(QLatin1Char('@')))
        return QStringLiteral("destino sem e-mail");
    const QJsonObject d = o.value(QStringLiteral("dados")).toObject();
    // Each of these must be present and be a JSON string; an empty string passes. `emitente` is
    // not in the list, so it may be absent and only its length is checked further down.
    for (const char* k :
        {"nome", "unidade", "tipo_nota", "competencia", "numero_nfse", "chave_acesso"}) {
        if (!d.value(QLatin1String(k)).isString())
            return QStringLiteral("dados sem ") + QLatin1String(k);
    }
    // Amounts travel as JSON numbers and the test mark as a JSON boolean; "1500" or "true" in
    // quotes is refused.
    if (!d.value(QStringLiteral("valor_centavos")).isDouble()
        || !d.value(QStringLiteral("nota_teste")).isBool())
        return QStringLiteral("dados com valor_centavos ou nota_teste fora do tipo");
    // The limits are inclusive: a `nome` of 120 characters passes and one of 121 is refused.
    // size() counts UTF-16 units, so an emoji usually takes two. A missing `emitente` reads as an
    // empty string of size 0.
    if (d.value(QStringLiteral("nome")).toString().size() > 120
        || d.value(QStringLiteral("unidade")).toString().size() > 80
        || d.value(QStringLiteral("emitente")).toString().size() > 120)
        return QStringLiteral("texto maior que o limite");
    // A missing or wrongly typed `anexo` becomes an empty object, so its fields read as empty and
    // the request falls into "anexo sem o PDF" instead of needing a check of its own.
    const QJsonObject a = o.value(QStringLiteral("anexo")).toObject();
    const QByteArray pdf
        = QByteArray::fromBase64(a.value(QStringLiteral("conteudo_base64")).toString().toLatin1());
    // The content is judged after decoding, by its first four bytes, and the rest of the PDF is
    // not parsed. The declared type must match exactly and the file name cannot be empty.
    if (a.value(QStringLiteral("tipo")).toString() != QLatin1String("application/pdf")
        || !pdf.startsWith("%PDF") || a.value(QStringLiteral("nome")).toString().isEmpty())
        return QStringLiteral("anexo sem o PDF");
    return QString();
}

// Looks at the presence of the key, not its value: `pix_copia_cola` with an empty string still
// counts as a request with Pix.
bool temPix(const QJsonObject& dados)
{
    return dados.contains(QStringLiteral("pix_copia_cola"))
        || dados.contains(QStringLiteral("recebimento_cobranca_id"));
}

// O que falta no envelope (vazio: está certo).
QString conferirEnvelope(const QJsonObject& corpo)
{
    // The order of the checks decides which code comes back when several things are missing: an
    // empty body gives "sem_tipo", not "sem_dados". An empty `dados` object passes, since only its
    // type is tested.
    if (corpo.value(QStringLiteral("tipo")).toString().isEmpty())
        return QStringLiteral("sem_tipo");
    if (corpo.value(QStringLiteral("destino")).toString().isEmpty())
        return QStringLiteral("sem_destino");
    if (!corpo.value(QStringLiteral("dados")).isObject())
        return QStringLiteral("sem_dados");
    const QJsonObject dados = corpo.value(QStringLiteral("dados")).toObject();
    // The three keys are exclusive ways to charge, counted by presence. `portal` plus
    // `pix_copia_cola` gives 2 and is refused, even when `portal` is false; with none or one the
    // envelope passes.
    int chaves = 0;
    for (const char* c : {"recebimento_cobranca_id", "portal", "pix_copia_cola"})
        if (dados.contains(QLatin1String(c)))
            ++chaves;
    if (chaves > 1)
        return QStringLiteral("cobranca_ambigua");
    return {};
}

// Os dados do aviso, um por linha, como o serviço os poria na mensagem.
QString textoDoAviso(const QJsonObject& dados)
{
    QStringList linhas;
    for (auto it = dados.constBegin(); it != dados.constEnd(); ++it) {
        const QJsonValue v = it.value();
        // toInteger keeps whole numbers as plain digits: 1250000 stays "1250000", where
        // QString::number on a double would print "1.25e+06". A list, object or null is wrapped in
        // an array because QJsonDocument takes only an array or an object at the top, so null
        // appears as "[null]".
        const QString valor = v.isString() ? v.toString()
            : v.isDouble()                 ? QString::number(v.toInteger())
            : v.isBool()
            ? (v.toBool() ? QStringLiteral("sim") : QStringLiteral("não"))
            : QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact));
        linhas << it.key() + QStringLiteral(": ") + valor;
    }
    return linhas.join(QLatin1Char('\n'));
}

// Runs in stages: header checks, envelope, switches set by the tests, the Pix part of the answer,
// then a dry run, a repetition or a delivery. Nothing is written to the state before the last
// stage, so a refused request uses up neither an aviso_id nor its chave_envio and can be sent
// again with the same key.
Resposta responder(Simulador& s, const Simulador::Pedido& p, const QString& canal)
{
    // Some text must follow "Bearer ". The trimmed comparison catches a header with only blanks
    // after the word, which would pass the prefix test.
    if (!p.cabecalho("Authorization").startsWith("Bearer ")
        || p.cabecalho("Authorization").trimmed() == "Bearer")
        return recusa(401, QStringLiteral("token_invalido"));
    if (!p.cabecalho("Content-Type").startsWith("application/json"))
        return recusa(415, QStringLiteral("tipo_invalido"));
    // Invalid JSON yields an empty object, which conferirEnvelope then turns into a 400
    // "sem_tipo".
    const QJsonObject corpo = QJsonDocument::fromJson(p.corpo).object();
    const QString falta = conferirEnvelope(corpo);
    if (!falta.isEmpty())
        return recusa(400, falta, {{QStringLiteral("tentar_de_novo"), QStringLiteral("nao")}});
    if (corpo.value(QStringLiteral("tipo")).toString() == QLatin1String("nota_fiscal")) {
        const QString problema = conferirNota(corpo);
        if (!problema.isEmpty())
            return recusa(
                400, QStringLiteral("dados_invalidos"), {{QStringLiteral("mensagem"), problema}});
    }
    // A reference, so each insert on `e` changes the simulator's state at once. The maps and lists
    // taken out of it below are copies and must be inserted back.
    QVariantMap& e = s.estado();
    const QJsonObject dados = corpo.value(QStringLiteral("dados")).toObject();
    const bool whats = canal == QLatin1String("whatsapp");
    if (whats && e.value(kPrefixo + QStringLiteral("whatsapp_nao_configurado")).toBool())
        return recusa(400, QStringLiteral("whatsapp_nao_configurado"));
    if (whats && e.value(kPrefixo + QStringLiteral("whatsapp_indisponivel")).toBool())
        return recusa(503, QStringLiteral("whatsapp_indisponivel"));
    // Here the value of `portal` matters: only a JSON true triggers the 409, while
    // conferirEnvelope counted the key whatever it held.
    if (dados.value(QStringLiteral("portal")).toBool()
        && e.value(kPrefixo + QStringLiteral("sem_acesso_portal")).toBool())
        return recusa(409, QStringLiteral("sem_acesso_portal"));
    const QString pixInvalido = e.value(kPrefixo + QStringLiteral("pix_invalido")).toString();
    // Applies only to a Pix code sent in the request. A notice with `recebimento_cobranca_id` goes
    // through even with this switch on.
    if (!pixInvalido.isEmpty() && dados.contains(QStringLiteral("pix_copia_cola")))
        return recusa(400, QStringLiteral("pix_invalido"),
            {{QStringLiteral("motivo"), pixInvalido},
                {QStringLiteral("tentar_de_novo"), QStringLiteral("nao")}});

    QVariantMap r{{QStringLiteral("ok"), true}};
    // With a reason set, the notice still succeeds but the answer carries the reason in place of
    // the `pix` object. With no Pix key in `dados`, neither of the two appears.
    const QString ignorado = e.value(kPrefixo + QStringLiteral("pix_ignorado")).toString();
    const bool comPix = temPix(dados) && ignorado.isEmpty();
    if (!ignorado.isEmpty() && temPix(dados))
        r.insert(QStringLiteral("pix_ignorado"), ignorado);
    if (comPix)
        r.insert(QStringLiteral("pix"),
            QVariantMap{{QStringLiteral("link"), QStringLiteral("https://pix.exemplo/p/1")},
                {QStringLiteral("expira_em"), QStringLiteral("2030-01-31T23:59:00Z")}});

    // Dry run: it returns before the chave_envio lookup, so it takes no number, records no key and
    // delivers nothing. The refusals above still apply to it.
    if (corpo.value(QStringLiteral("simular")).toBool()) {
        if (whats) {
            // The order of the values is the order of the template's parameters, so swapping two
            // of them changes what a test sees. The amount goes as text in cents: 150000 becomes
            // "150000".
            QVariantList valores{dados.value(QStringLiteral("nome")).toString(),
                dados.value(QStringLiteral("imovel")).toString(),
                dados.value(QStringLiteral("vencimento_iso")).toString(),
                QString::number(dados.value(QStringLiteral("valor_centavos")).toInteger())};
            r.insert(QStringLiteral("parametros"),
                QVariantMap{{QStringLiteral("template"),
                                corpo.value(QStringLiteral("tipo")).toString() + QStringLiteral("_")
                                    + dados.value(QStringLiteral("assunto")).toString()},
                    {QStringLiteral("valores"), valores}});
        } else {
            r.insert(QStringLiteral("assunto"),
                QStringLiteral("Aviso de %1")
                    .arg(dados.value(QStringLiteral("competencia")).toString()));
        }
        return Resposta::json(r);
    }

    const QString chave = corpo.value(QStringLiteral("chave_envio")).toString();
    QVariantMap chaves = e.value(kPrefixo + QStringLiteral("chaves")).toMap();
    // An empty key is never treated as a repetition. The lookup ignores the channel, so a key
    // first used for e-mail also counts as seen on WhatsApp. Only aviso_id comes from the first
    // delivery; the Pix part of `r` was built from the current request.
    if (!chave.isEmpty() && chaves.contains(chave)) {
        r.insert(QStringLiteral("aviso_id"), chaves.value(chave));
        r.insert(QStringLiteral("repetido"), true);
        return Resposta::json(r);
    }
    // Starts at 1 when the state has no counter. The next number is stored straight away, so the
    // first notice gets 1 and leaves 2 behind.
    const qint64 id = e.value(kPrefixo + QStringLiteral("proximo_id"), 1).toLongLong();
    e.insert(kPrefixo + QStringLiteral("proximo_id"), id + 1);
    if (!chave.isEmpty()) {
        chaves.insert(chave, id);
        e.insert(kPrefixo + QStringLiteral("chaves"), chaves);
    }
    QVariantList entregues = e.value(kPrefixo + QStringLiteral("entregues")).toList();
    entregues << QVariantMap{{QStringLiteral("canal"), canal}, {QStringLiteral("chave"), chave},
        {QStringLiteral("tipo"), corpo.value(QStringLiteral("tipo")).toString()},
        {QStringLiteral("destino"), corpo.value(QStringLiteral("destino")).toString()},
        {QStringLiteral("dados"), dados.toVariantMap()}, {QStringLiteral("aviso_id"), id}};
    e.insert(kPrefixo + QStringLiteral("entregues"), entregues);
    // The "WhatsApp " prefix on the recipient is what tells the two channels apart in the shared
    // mailbox.
    s.entregarEmail((whats ? QStringLiteral("WhatsApp ") : QString())
            + corpo.value(QStringLiteral("destino")).toString(),
        QStringLiteral("Aviso \"%1\"").arg(corpo.value(QStringLiteral("tipo")).toString()),
        textoDoAviso(dados));
    if (!whats) {
        QVariantList emails = e.value(QStringLiteral("avisos/emails")).toList();
        // Keeps the body exactly as received, so a test can check the bytes sent and not a version
        // rebuilt from parsed JSON.
        emails << p.corpo;
        e.insert(QStringLiteral("avisos/emails"), emails);
    }
    r.insert(QStringLiteral("aviso_id"), id);
    if (whats)
        r.insert(QStringLiteral("mensagem_id"), QStringLiteral("wamid.%1").arg(id));
    return Resposta::json(r);
}

// The constant exists for its initialiser: registering happens while the program's globals are set
// up, with no explicit call. The handler keeps a reference to `s`, so the simulator must outlive
// its routes.
const bool registrado = Simulador::registrarServico(QStringLiteral("avisos"), [](Simulador& s) {
    // The captured group is the channel itself, "email" or "whatsapp", and responder compares it
    // with that exact text.
    s.rota("POST", QStringLiteral("/v1/avisos/(email|whatsapp)"),
        [&s](const Simulador::Pedido& p, const QStringList& capturas) {
            return responder(s, p, capturas.value(0));
        });
});

} // namespace
