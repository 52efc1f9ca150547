// Serviço de recebimentos por PIX do fornecedor (/v1/recebimentos/...), em memória.
// Todo pedido precisa do token de estado()["recebimentos/token"] (padrão
// "tk_recebimentos") no Authorization e de um X-Instalacao de 36 caracteres.
//   POST /cobrancas {valor_centavos, referencia{id_paciente, competencia},
//     idempotencia, conta_id, encargos}: a mesma idempotência devolve a mesma
//     cobrança (200); uma nova responde 201 {cobranca_id, status, link,
//     link_expira_em, paga}. Situações roteirizadas: cada cobrança nova tira o
//     primeiro item de "recebimentos/situacoes" ({status, paga, link_expira_em}).
//   GET /cobrancas/<id>; DELETE /cobrancas/<id>: {status: "CANCELADA"}, ou
//     "CONCLUIDA" quando já foi paga (o 409 cobranca_paga é roteirizado).
//   POST /simulado/pagar/<id> {}: paga a cobrança ATIVA, com multa e juros depois
//     do vencimento de encargos.vencimento_iso; POST /simulado/devolver/<id>
//     {valor_centavos}: devolve parte do pago e registra o pagamento de novo.
//   GET /pagamentos?desde=: os pagamentos registrados a partir do cursor (o
//     próprio cursor incluído), em páginas de até 500, com proximo_desde = o
//     registrado_em do último. Roteiros: "recebimentos/repetir" (ids que vêm
//     duas vezes na página), "recebimentos/cursor_preso" (proximo_desde = o
//     desde pedido), "recebimentos/sem_registrado" (ids sem registrado_em).
// GET /chave-publica {chave_publica}: a chave X25519 do par feito na partida
//   (de uma semente fixa)
//   (a privada em "recebimentos/chave_privada"); "recebimentos/chave_publica"
//   troca a resposta (texto vazio: sem a chave).
// POST /contas e PUT /contas/<id>: abre credenciais_seladas (senão
//   selo_invalido), guarda o texto aberto em "recebimentos/ultimo_selo" e o
//   corpo em "recebimentos/ultimo_corpo", abre o .pfx (certificado_ilegivel,
//   certificado_senha_incorreta) e responde {conta_id, codigo_enviado_para,
//   certificado{titular, vence_em}}, guardando um código de 6 dígitos, que
//   também vai para a caixa de e-mail (financeiro@exemplo.com.br).
// GET /contas?ambiente=: as contas de "recebimentos/contas_cadastradas" (lista de
//   objetos com conta_id, ambiente, status, ...) desse ambiente; DELETE
//   /contas/<id>: status "encerrando", 409 conta_ja_desativada se já estava
//   desativada ou encerrando, 404 conta_nao_encontrada.
// Certificado público (/v1/certificado-publico): POST {pem} guarda o PEM em
//   "certificado/ultimo_pem"; recusa um bloco de chave (formato_invalido) e o
//   certificado de uma AC (certificado_de_autoridade); 201 {certificado_id,
//   titular, documento, valido_ate, link, link_expira_em, dias_para_vencer,
//   alerta_vencimento}. POST /<id>/avisar-equipe {observacao}: 200
//   {ultimo_aviso_equipe_em, pode_avisar_equipe_em} (uma hora depois), guarda o
//   corpo em "certificado/ultimo_aviso"; id desconhecido: 404
//   certificado_nao_encontrado. muitos_avisos, link_vencido e smtp_recusou
//   são roteirizados.
// GET /bancos: a lista de "recebimentos/bancos" (padrão: três bancos de
//   exemplo: um nos dois ambientes, um só no teste e sem certificado, um
//   indisponível). POST /contas/<id>/confirmar {codigo}: {status:
//   "aguardando_equipe"} (o ambiente e o apelido vêm do POST /contas); código errado: 400
//   codigo_incorreto com tentativas_restantes, e depois de 3 erros 429 muitas_tentativas.
// O código certo põe a conta em GET /contas como "aguardando_equipe" e manda à
//   caixa o e-mail da equipe com o link GET /recebimentos/equipe/liberar/<id>;
//   a conta é liberada (status "ativa", e-mail "Conta de recebimento liberada")
//   por esse link ou sozinha depois de "recebimentos/espera_equipe_ms" (padrão
//   20000; negativo: só pelo link).
// A página de quem paga, /pagar-pix (sem token): cola-se o copia-e-cola (achado
//   pelo TXID ou pelo link da cobrança) ou escolhe-se a cobrança ATIVA, e ela é
//   paga como em POST /simulado/pagar.
// Ambiente dos pagamentos: "recebimentos/contas" (conta_id -> "sandbox");
// sem entrada, "producao". Os pagamentos ficam em "recebimentos/pagamentos", em
// ordem de registro; os testes podem pôr outros ali.
#include "Simulador.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sodium.h>

namespace {

using Pedido = Simulador::Pedido;
using Resposta = Simulador::Resposta;

// Charges live in one map from cobranca_id to charge, and chChaves holds a second map from
// idempotency key to that id. criar writes both, so a key found there leads straight to its
// charge.
const QString chCobrancas = QStringLiteral("recebimentos/cobrancas");
const QString chChaves = QStringLiteral("recebimentos/chaves");
const QString chPagamentos = QStringLiteral("recebimentos/pagamentos");
const QString chSequencia = QStringLiteral("recebimentos/sequencia");
// The last registration time handed out, in milliseconds since the epoch. registrarAgora needs it
// to keep its times strictly rising.
const QString chRelogio = QStringLiteral("recebimentos/relogio");
const QString chContasCadastradas = QStringLiteral("recebimentos/contas_cadastradas");
// What conta received for an account, by conta_id, before the code is confirmed. aguardarEquipe
// copies an entry from here to chContasCadastradas, the list that GET /contas reads.
const QString chContasPedidas = QStringLiteral("recebimentos/contas_pedidas");
// Counts rows, not distinct payments: a payment repeated through "recebimentos/repetir" takes up
// two of them.
constexpr int paginaMaxima = 500;

Resposta erro(int status, const QString& codigo)
{
    return Resposta::json({{QStringLiteral("erro"), codigo}}, status);
}

// The text has a fixed width, in UTC and with three millisecond digits, so comparing two of these
// strings as text also orders them in time. The sort and the cursor in pagamentos depend on that;
// a format that dropped zeros or kept a local offset would break them.
QString isoMs(const QDateTime& dt)
{
    return dt.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")) + QLatin1Char('Z');
}

// A hora de registro de um pagamento: a de agora, sempre depois da anterior.
QString registrarAgora(Simulador& s)
{
    // Two payments in the same millisecond, say 5000, get 5000 and 5001. If the system clock goes
    // back, the count goes on from the stored value instead. On the first call the entry is absent
    // and reads as 0, so the current time wins.
    const qint64 antes = s.estado().value(chRelogio).toLongLong();
    const qint64 agora = std::max(antes + 1, QDateTime::currentMSecsSinceEpoch());
    s.estado().insert(chRelogio, agora);
    return isoMs(QDateTime::fromMSecsSinceEpoch(agora, Qt::UTC));
}

// One counter serves charges, payments, accounts and certificates, so the number is not repeated
// between them and only the prefix tells the kind. It starts at 1001: a charge that takes 1001 and
// is then paid gives the payment P1002.
QString novoId(Simulador& s, const char* prefixo)
{
    const qint64 n = s.estado().value(chSequencia, 1000).toLongLong() + 1;
    s.estado().insert(chSequencia, n);
    return QLatin1String(prefixo) + QString::number(n);
}

// An unknown id gives an empty map, not an error. Callers test isEmpty() and answer
// cobranca_nao_encontrada.
QVariantMap cobranca(Simulador& s, const QString& id)
{
    return s.estado().value(chCobrancas).toMap().value(id).toMap();
}

// toMap() returns a copy, so changing a charge got from cobranca leaves the state as it was. It
// must come back through here, which writes the whole map again with the entry replaced.
void guardarCobranca(Simulador& s, const QString& id, const QVariantMap& c)
{
    QVariantMap todas = s.estado().value(chCobrancas).toMap();
    todas.insert(id, c);
    s.estado().insert(chCobrancas, todas);
}

// The part of a charge that the caller sees. The amount, the reference, the charges for delay and
// the pagamento_id stay in the stored map and are left out.
QVariantMap resposta(const QString& id, const QVariantMap& c)
{
    return {{QStringLiteral("cobranca_id"), id}, {QStringLiteral("status"), c.value("status")},
        {QStringLiteral("link"), c.value("link")},
        {QStringLiteral("link_expira_em"), c.value("link_expira_em")},
        {QStringLiteral("paga"), c.value("paga")}};
}

// The order matters: first the fields, then the idempotency key, and only then the scripted
// situation and the new id. A refused or repeated request therefore uses up neither a script item
// nor a number.
Resposta criar(Simulador& s, const Pedido& p)
{
    const QJsonObject corpo = QJsonDocument::fromJson(p.corpo).object();
    const QString chave = corpo.value(QStringLiteral("idempotencia")).toString();
    const qint64 valor = corpo.value(QStringLiteral("valor_centavos")).toInteger();
    const QJsonObject ref = corpo.value(QStringLiteral("referencia")).toObject();
    const QString conta = corpo.value(QStringLiteral("conta_id")).toString();
    // A body that is not a JSON object reads as empty and falls here too. toInteger() gives 0 for
    // a text or a fractional amount, so 10.5 is refused like zero. The competencia is not
    // required.
    if (chave.isEmpty() || valor <= 0 || conta.isEmpty()
        || ref.value(QStringLiteral("id_paciente")).toString().isEmpty())
        return erro(400, QStringLiteral("payload_invalido"));

    const QVariantMap chaves = s.estado().value(chChaves).toMap();
    if (chaves.contains(chave)) {
        const QString id = chaves.value(chave).toString();
        const QVariantMap c = cobranca(s, id);
        // The amount is what decides a conflict: key K with 5000 and then K with 6000 gives 409,
        // while K with 5000 again gets the stored charge.
        if (c.value("valor_centavos").toLongLong() != valor)
            return erro(409, QStringLiteral("idempotencia_conflito"));
        // The answer is built from the stored charge as it is now, so a repeat sent after the
        // payment shows CONCLUIDA and paga true, not the state of the first answer.
        return Resposta::json(resposta(id, c));
    }

    // With no script left, roteiro is empty and the defaults below apply: ATIVA, not paid, link
    // good for one day. A partial item works as well: {status: "CANCELADA"} changes the status and
    // leaves the other two at their defaults.
    QVariantList situacoes = s.estado().value(QStringLiteral("recebimentos/situacoes")).toList();
    const QVariantMap roteiro = situacoes.isEmpty() ? QVariantMap() : situacoes.takeFirst().toMap();
    s.estado().insert(QStringLiteral("recebimentos/situacoes"), situacoes);

    const QString id = novoId(s, "");
    QVariantMap c;
    c.insert(QStringLiteral("valor_centavos"), valor);
    c.insert(QStringLiteral("referencia"), ref.toVariantMap());
    c.insert(QStringLiteral("conta_id"), conta);
    c.insert(QStringLiteral("idempotencia"), chave);
    // Kept as received and not worked out yet: the delay is known only on the day of payment, when
    // encargosHoje reads it.
    c.insert(QStringLiteral("encargos"),
        corpo.value(QStringLiteral("encargos")).toObject().toVariantMap());
    c.insert(
        QStringLiteral("status"), roteiro.value(QStringLiteral("status"), QStringLiteral("ATIVA")));
    c.insert(QStringLiteral("paga"), roteiro.value(QStringLiteral("paga"), false));
    // The "/c/" before the id is what cobrancaDoCodigo looks for in a pasted code, so the two must
    // change together.
    c.insert(QStringLiteral("link"), QStringLiteral("https://pix.simulado.invalid/c/") + id);
    c.insert(QStringLiteral("link_expira_em"),
        roteiro.value(
            QStringLiteral("link_expira_em"), isoMs(QDateTime::currentDateTimeUtc().addDays(1))));
    guardarCobranca(s, id, c);
    // The key is tied to the id after the charge is stored, so a key in this map has a charge
    // behind it. A request refused above leaves its key free to be used again.
    QVariantMap novas = chaves;
    novas.insert(chave, id);
    s.estado().insert(chChaves, novas);
    return Resposta::json(resposta(id, c), 201);
}

// Multa uma vez e juros ao mês proporcionais aos dias, depois do vencimento.
QVariantMap encargosHoje(const QVariantMap& c, qint64 valor)
{
    // Missing entries read as an empty date or as 0, so a charge without encargos costs nothing
    // extra.
    const QVariantMap e = c.value(QStringLiteral("encargos")).toMap();
    const QDate venc
        = QDate::fromString(e.value(QStringLiteral("vencimento_iso")).toString(), Qt::ISODate);
    // daysTo is negative before the due date and 0 on the day itself, and both end as 0, so paying
    // on the due date is not late. The day is the local date, unlike the UTC times stored
    // elsewhere here.
    const qint64 dias = venc.isValid() ? std::max<qint64>(0, venc.daysTo(QDate::currentDate())) : 0;
    qint64 multa = 0, juros = 0;
    if (dias > 0) {
        // For 100000 cents, 2% and 1% a month, 15 days late: the multa is 100000 * 2 / 100 = 2000
        // and the juros are 100000 * 1 / 100 * 15 / 30 = 500. The percentage is a double, so the
        // sum is done in floating point and rounded once, to the nearest cent.
        multa = std::llround(valor * e.value(QStringLiteral("multa_percentual")).toDouble() / 100);
        juros = std::llround(
            valor * e.value(QStringLiteral("juros_mes_percentual")).toDouble() / 100 * dias / 30);
    }
    return {{QStringLiteral("multa_centavos"), multa}, {QStringLiteral("juros_centavos"), juros},
        {QStringLiteral("dias_atraso"), dias}};
}

// Shared by the test route and by the /pagar-pix page. pagarPelaPagina tells success from refusal
// by the status of this answer, so success must stay 200.
Resposta pagar(Simulador& s, const QString& id)
{
    QVariantMap c = cobranca(s, id);
    if (c.isEmpty())
        return erro(404, QStringLiteral("cobranca_nao_encontrada"));
    // This is what stops a second payment, since the end of this function sets CONCLUIDA. It also
    // refuses a cancelled charge and one created with another scripted status.
    if (c.value("status").toString() != QLatin1String("ATIVA"))
        return erro(409, QStringLiteral("simulado_recusou"));
    const qint64 valor = c.value("valor_centavos").toLongLong();
    const QVariantMap encargos = encargosHoje(c, valor);
    // Looked up now and copied into the payment, so a later change of the account's environment
    // does not touch payments already registered.
    const QString ambiente = s.estado()
                                 .value(QStringLiteral("recebimentos/contas"))
                                 .toMap()
                                 .value(c.value("conta_id").toString(), QStringLiteral("producao"))
                                 .toString();
    const QString pagamento = novoId(s, "P");
    QVariantMap p;
    p.insert(QStringLiteral("pagamento_id"), pagamento);
    p.insert(QStringLiteral("cobranca_id"), id);
    p.insert(QStringLiteral("referencia"), c.value("referencia"));
    // The amount registered includes the extras: 100000 with 2000 and 500 becomes 102500. The
    // charge itself keeps its 100000, and devolver takes the larger figure as the limit for
    // refunds.
    p.insert(QStringLiteral("valor_centavos"),
        valor + encargos.value("multa_centavos").toLongLong()
            + encargos.value("juros_centavos").toLongLong());
    p.insert(QStringLiteral("devolvido_centavos"), 0);
    p.insert(QStringLiteral("ambiente"), ambiente);
    // pago_em stays as written here, while registrado_em is renewed by devolver. A reader of the
    // list uses the first for when it was paid and the second as the cursor.
    p.insert(QStringLiteral("pago_em"), isoMs(QDateTime::currentDateTimeUtc()));
    p.insert(QStringLiteral("encargos"), encargos);
    p.insert(QStringLiteral("registrado_em"), registrarAgora(s));
    QVariantList todos = s.estado().value(chPagamentos).toList();
    todos << p;
    s.estado().insert(chPagamentos, todos);
    // Three marks with different readers: the status blocks another payment, paga keeps the DELETE
    // route from cancelling the charge, and pagamento_id lets devolver find the payment.
    c.insert(QStringLiteral("status"), QStringLiteral("CONCLUIDA"));
    c.insert(QStringLiteral("paga"), true);
    c.insert(QStringLiteral("pagamento_id"), pagamento);
    guardarCobranca(s, id, c);
    return Resposta::json({{QStringLiteral("pagamento_id"), pagamento}});
}

// A refund changes the payment already registered instead of adding another: it is taken out of
// the list, updated and put at the end with a new registrado_em, so a cursor that had already
// passed it meets it again.
Resposta devolver(Simulador& s, const QString& id, const Pedido& pedido)
{
    const QVariantMap c = cobranca(s, id);
    if (c.isEmpty())
        return erro(404, QStringLiteral("cobranca_nao_encontrada"));
    const QString pagamento = c.value("pagamento_id").toString();
    QVariantList todos = s.estado().value(chPagamentos).toList();
    const auto it = std::find_if(todos.begin(), todos.end(),
        [&](const QVariant& v) { return v.toMap().value("pagamento_id").toString() == pagamento; });
    // An unpaid charge has no pagamento_id, and that empty text could match a payment that a test
    // put in the list without an id. Hence the test on the id itself and not just on the search.
    if (pagamento.isEmpty() || it == todos.end())
        return erro(409, QStringLiteral("simulado_recusou"));
    // The copy is taken before erase, which makes the iterator invalid.
    QVariantMap p = it->toMap();
    todos.erase(it);
    const qint64 pedido_ = QJsonDocument::fromJson(pedido.corpo)
                               .object()
                               .value(QStringLiteral("valor_centavos"))
                               .toInteger();
    const qint64 pago = p.value("valor_centavos").toLongLong();
    // Refunds add up and stop at the amount paid. With 10000 paid and 6000 already returned,
    // asking for 5000 gives min(10000, 11000) = 10000. The answer carries this running total, not
    // the part returned by this request.
    const qint64 total = std::min(pago, p.value("devolvido_centavos").toLongLong() + pedido_);
    p.insert(QStringLiteral("devolvido_centavos"), total);
    p.insert(QStringLiteral("registrado_em"), registrarAgora(s));
    todos << p;
    s.estado().insert(chPagamentos, todos);
    return Resposta::json({{QStringLiteral("devolvido_centavos"), total}});
}

// Builds one page from the cursor on. It sorts a copy, so the order in the state does not change,
// and it applies the three scripted oddities while filling the page.
Resposta pagamentos(Simulador& s, const Pedido& p)
{
    const QString desde = p.consulta.queryItemValue(QStringLiteral("desde"), QUrl::FullyDecoded);
    if (desde.isEmpty())
        return erro(400, QStringLiteral("desde_obrigatorio"));
    const QStringList repetir
        = s.estado().value(QStringLiteral("recebimentos/repetir")).toStringList();
    const QStringList semRegistro
        = s.estado().value(QStringLiteral("recebimentos/sem_registrado")).toStringList();
    QVariantList todos = s.estado().value(chPagamentos).toList();
    // pagar and devolver already append in rising order; the sort is for payments put there by
    // tests. It is stable so that those with equal times keep the order in which they were added.
    std::stable_sort(todos.begin(), todos.end(), [](const QVariant& a, const QVariant& b) {
        return a.toMap().value("registrado_em").toString()
            < b.toMap().value("registrado_em").toString();
    });
    QVariantList pagina;
    QString ultimo;
    for (const QVariant& v : std::as_const(todos)) {
        QVariantMap m = v.toMap();
        const QString registrado = m.value("registrado_em").toString();
        // The comparison is on text, which works for times in the isoMs format. A payment stored
        // without registrado_em reads as empty, sorts before every cursor and is skipped here.
        if (registrado < desde)
            continue;
        // Stopping before ultimo is updated keeps the next cursor on the last payment that really
        // went into the page.
        if (pagina.size() >= paginaMaxima)
            break;
        // Taken before the field may be removed below, so a payment listed in
        // "recebimentos/sem_registrado" still moves the cursor forward.
        ultimo = registrado;
        const QString id = m.value("pagamento_id").toString();
        if (semRegistro.contains(id))
            m.remove(QStringLiteral("registrado_em"));
        pagina << m;
        // The copy also respects the page size: with 499 rows in, the payment becomes row 500 and
        // its repetition is dropped.
        if (repetir.contains(id) && pagina.size() < paginaMaxima)
            pagina << m;
    }
    const bool preso = s.estado().value(QStringLiteral("recebimentos/cursor_preso")).toBool();
    // With nothing to return the cursor goes back as it came, so the caller can ask again from the
    // same point. The stuck script gives that same answer with a full page.
    return Resposta::json({{QStringLiteral("pagamentos"), pagina},
        {QStringLiteral("proximo_desde"), preso || ultimo.isEmpty() ? desde : ultimo}});
}

// O .pfx aberto com a senha: titular (CN) e validade, ou o código do erro.
QString abrirPfx(const QByteArray& pfx, const QString& senha, QVariantMap* certificado)
{
    // d2i_PKCS12 moves the pointer it receives, so it gets a separate variable. Null from it means
    // that the bytes are not a PKCS#12 structure, which is told apart from a wrong password
    // further on.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(pfx.constData());
    PKCS12* p12 = d2i_PKCS12(nullptr, &p, long(pfx.size()));
    if (!p12)
        return QStringLiteral("certificado_ilegivel");
    EVP_PKEY* chave = nullptr;
    X509* cert = nullptr;
    const QByteArray s = senha.toUtf8();
    // A file that opens but holds no certificate leaves cert null, and it is answered with the
    // same code as a wrong password.
    const bool aberto = PKCS12_parse(p12, s.constData(), &chave, &cert, nullptr) == 1 && cert;
    PKCS12_free(p12);
    // The private key is not needed beyond proving that the file opens, so it is released at once.
    // The OpenSSL free functions accept null, which lets both outcomes share these calls.
    EVP_PKEY_free(chave);
    if (!aberto) {
        X509_free(cert);
        return QStringLiteral("certificado_senha_incorreta");
    }
    // Starts zeroed, so a certificate without a common name gives an empty titular. A longer name
    // is cut to fit, with the final zero kept.
    char nome[256] = {0};
    X509_NAME_get_text_by_NID(X509_get_subject_name(cert), NID_commonName, nome, sizeof nome);
    struct tm fim
    {
    };
    ASN1_TIME_to_tm(X509_get0_notAfter(cert), &fim);
    X509_free(cert);
    // struct tm counts years from 1900 and months from 0, so 130 and 0 mean January 2030.
    // ASN1_TIME_to_tm gives the time in GMT, hence Qt::UTC.
    const QDateTime vence(QDate(fim.tm_year + 1900, fim.tm_mon + 1, fim.tm_mday),
        QTime(fim.tm_hour, fim.tm_min, fim.tm_sec), Qt::UTC);
    certificado->insert(QStringLiteral("titular"), QString::fromUtf8(nome));
    certificado->insert(QStringLiteral("vence_em"), isoMs(vence));
    // No error code means success, and it is on this path that the certificado map gets filled.
    // conta tests the result with isEmpty().
    return QString();
}

Resposta certificadoPublico(Simulador& s, const Pedido& p)
{
    const QByteArray pem = QJsonDocument::fromJson(p.corpo)
                               .object()
                               .value(QStringLiteral("pem"))
                               .toString()
                               .toLatin1();
    // Stored before the checks, so a test can see what arrived even when the request is refused.
    s.estado().insert(QStringLiteral("certificado/ultimo_pem"), pem);
    // This comes before the parse because fromData picks out the certificates alone: a key block
    // next to one valid certificate would otherwise pass the count below.
    if (pem.contains("PRIVATE"))
        return erro(400, QStringLiteral("formato_invalido"));
    const QList<QSslCertificate> certs = QSslCertificate::fromData(pem, QSsl::Pem);
    // Zero means that nothing readable came; two or more means a chain or a bundle. Both are
    // refused with the same code.
    if (certs.size() != 1)
        return erro(400, QStringLiteral("formato_invalido"));
    // The CA test is done by OpenSSL, so the certificate goes from Qt through DER into an X509
    // object. X509_check_ca gives 0 for an ordinary certificate and a positive number for the
    // several ways of being an authority.
    const QByteArray der = certs.first().toDer();
    const unsigned char* d = reinterpret_cast<const unsigned char*>(der.constData());
    X509* x = d2i_X509(nullptr, &d, long(der.size()));
    const bool ac = x && X509_check_ca(x) > 0;
    X509_free(x);
    if (ac)
        return erro(422, QStringLiteral("certificado_de_autoridade"));
    const QString id = novoId(s, "cert-");
    // Marks the id as known. The avisar-equipe route looks for this same key and answers 404
    // without it.
    s.estado().insert(QStringLiteral("certificado/") + id, true);
    const QDateTime vence = certs.first().expiryDate();
    // Turns negative once the certificate has expired. The alert below is then still on, as it is
    // for 30 days left, while 31 leaves it off.
    const qint64 dias = QDateTime::currentDateTimeUtc().daysTo(vence);
    return Resposta::json(
        {{QStringLiteral("certificado_id"), id},
            {QStringLiteral("titular"),
                certs.first().subjectInfo(QSslCertificate::CommonName).join(' ')},
            {QStringLiteral("documento"), QStringLiteral("12.345.678/0001-90")},
            {QStringLiteral("valido_ate"), isoMs(vence)},
            {QStringLiteral("link"), QStringLiteral("https://certificado.simulado.invalid/") + id},
            {QStringLiteral("link_expira_em"), isoMs(QDateTime::currentDateTimeUtc().addDays(7))},
            {QStringLiteral("dias_para_vencer"), dias},
            {QStringLiteral("alerta_vencimento"), dias <= 30}},
        201);
}

QVariantList bancosPadrao()
{
    // The two flags are, in order, whether the certificate and whether the sandbox token are
    // required. Both are bool, so swapping them in a call would compile without a warning.
    auto ambiente = [](const char* nome, bool certificado, bool token) {
        return QVariantMap{{QStringLiteral("ambiente"), QLatin1String(nome)},
            {QStringLiteral("exige_certificado"), certificado},
            {QStringLiteral("exige_token_sandbox"), token}};
    };
    // The entries differ in shape as well as in values: banco-b carries neither portal nor
    // escopos. It is also the one for which pedeCertificado answers false, so with this list it is
    // the bank that can be registered without a .pfx.
    return {
        QVariantMap{{QStringLiteral("id"), QStringLiteral("banco-a")},
            {QStringLiteral("nome"), QStringLiteral("Banco A")},
            {QStringLiteral("disponivel"), true},
            {QStringLiteral("portal"), QStringLiteral("https://desenvolvedores.banco-a.invalid")},
            {QStringLiteral("escopos"), QStringList{"cob.read", "cob.write", "pix.read"}},
            {QStringLiteral("ambientes"),
                QVariantList{ambiente("producao", true, false), ambiente("sandbox", true, true)}}},
        QVariantMap{{QStringLiteral("id"), QStringLiteral("banco-b")},
            {QStringLiteral("nome"), QStringLiteral("Banco B")},
            {QStringLiteral("disponivel"), true},
            {QStringLiteral("ambientes"), QVariantList{ambiente("sandbox", false, false)}}},
        QVariantMap{{QStringLiteral("id"), QStringLiteral("banco-c")},
            {QStringLiteral("nome"), QStringLiteral("Banco C")},
            {QStringLiteral("disponivel"), false},
            {QStringLiteral("ambientes"),
                QVariantList{ambiente("producao", true, false), ambiente("sandbox", true, false)}}},
    };
}

// Se o banco pede o certificado em algum ambiente (banco desconhecido: pede).
bool pedeCertificado(Simulador& s, const QString& banco)
{
    // The answer is for the bank as a whole and not for the environment asked for: one environment
    // that requires it is enough. The search ends at the first entry with the id, and falling out
    // of the loop means an unknown bank.
    for (const QVariant& b : s.estado().value(QStringLiteral("recebimentos/bancos")).toList()) {
        if (b.toMap().value(QStringLiteral("id")).toString() != banco)
            continue;
        for (const QVariant& a : b.toMap().value(QStringLiteral("ambientes")).toList())
            if (a.toMap().value(QStringLiteral("exige_certificado")).toBool())
                return true;
        return false;
    }
    return true;
}

// A conta na lista do serviço (substitui a de mesmo id).
void guardarConta(Simulador& s, const QVariantMap& conta)
{
    // Taking out the old entry before adding the new one keeps a single entry per conta_id. The
    // updated account moves to the end of the list.
    QVariantList contas = s.estado().value(chContasCadastradas).toList();
    const QString id = conta.value(QStringLiteral("conta_id")).toString();
    contas.erase(std::remove_if(contas.begin(), contas.end(),
                     [&](const QVariant& v) {
                         return v.toMap().value(QStringLiteral("conta_id")).toString() == id;
                     }),
        contas.end());
    contas << conta;
    s.estado().insert(chContasCadastradas, contas);
}

// Gives an empty map for an unknown account. Its status then reads as empty text, so the callers
// that compare it with "ativa" or "aguardando_equipe" need no separate test.
QVariantMap contaCadastrada(Simulador& s, const QString& id)
{
    for (const QVariant& v : s.estado().value(chContasCadastradas).toList())
        if (v.toMap().value(QStringLiteral("conta_id")).toString() == id)
            return v.toMap();
    return {};
}

// A equipe libera a conta: ativa, e o e-mail de liberada vai para a caixa.
// Falso quando a conta não está esperando.
bool liberarConta(Simulador& s, const QString& id)
{
    // The state is read again at the moment of release, which makes a second call harmless. The
    // timer and the e-mail link can both get here: the later one finds "ativa" and returns false,
    // with no second e-mail. An account deleted during the wait is "encerrando" and stays so.
    QVariantMap conta = contaCadastrada(s, id);
    if (conta.value(QStringLiteral("status")).toString() != QLatin1String("aguardando_equipe"))
        return false;
    conta.insert(QStringLiteral("status"), QStringLiteral("ativa"));
    guardarConta(s, conta);
    s.entregarEmail(QStringLiteral("financeiro@exemplo.com.br"),
        QStringLiteral("Conta de recebimento liberada"),
        QStringLiteral("A equipe liberou a conta de recebimento %1 (%2).\n\nDaqui em diante, "
                       "cada PIX pago numa cobrança desta conta entra sozinho em Cobranças, no "
                       "Vindara.\n\nPara pagar uma cobrança de teste, como o inquilino: %3")
            .arg(id, conta.value(QStringLiteral("apelido")).toString(),
                s.url() + QStringLiteral("/pagar-pix")));
    return true;
}

// O código certo põe a conta na lista, à espera da equipe, que a libera
// sozinha depois de "recebimentos/espera_equipe_ms" (padrão: 20 s) ou pelo
// link do e-mail da equipe na caixa.
void aguardarEquipe(Simulador& s, const QString& id)
{
    // The data come from the request kept by conta; the id was the map's key there and has to be
    // put inside the entry, where the list functions look for it.
    QVariantMap conta = s.estado().value(chContasPedidas).toMap().value(id).toMap();
    conta.insert(QStringLiteral("conta_id"), id);
    // A troca do certificado de uma conta já liberada não volta para a análise.
    const bool jaLiberada = contaCadastrada(s, id).value(QStringLiteral("status")).toString()
        == QLatin1String("ativa");
    conta.insert(QStringLiteral("status"),
        jaLiberada ? QStringLiteral("ativa") : QStringLiteral("aguardando_equipe"));
    guardarConta(s, conta);
    // pagar looks up the environment of a payment in this map, by conta_id. Without this entry the
    // payments of a sandbox account would be registered as "producao".
    QVariantMap ambientes = s.estado().value(QStringLiteral("recebimentos/contas")).toMap();
    ambientes.insert(id, conta.value(QStringLiteral("ambiente")));
    s.estado().insert(QStringLiteral("recebimentos/contas"), ambientes);
    // The new data are already saved at this point; what is skipped is the team's e-mail and the
    // timer.
    if (jaLiberada)
        return;
    const QString liberar = s.url() + QStringLiteral("/recebimentos/equipe/liberar/") + id;
    s.entregarEmail(QStringLiteral("equipe@vindara.simulado"),
        QStringLiteral("Conta %1 para analisar").arg(id),
        QStringLiteral("A conta de recebimento %1 espera a análise da equipe. Ela é liberada "
                       "sozinha em alguns segundos; para liberar agora, abra:\n\n%2")
            .arg(id, liberar));
    // With no entry the wait is 20000 ms. Zero still goes through the timer and so releases on a
    // later turn of the event loop, after this call has returned; a negative value starts no
    // timer.
    const int espera
        = s.estado().value(QStringLiteral("recebimentos/espera_equipe_ms"), 20000).toInt();
    if (espera >= 0) {
        // The timer may fire long after this request. Passing &s as context ties it to the
        // simulator's life, and the QPointer reads as null if the object is gone. The id is
        // captured by value because the reference will not last.
        QPointer<Simulador> sim(&s);
        QTimer::singleShot(espera, &s, [sim, id] {
            if (sim)
                liberarConta(*sim, id);
        });
    }
}

// The stored code is what marks an account as waiting for confirmation: conta writes it, and it
// leaves the state on the right answer or on the third wrong one. After either, the same request
// gets nada_a_confirmar until conta stores another.
Resposta confirmarCodigo(Simulador& s, const Pedido& p, const QString& conta)
{
    const QString chave = QStringLiteral("recebimentos/codigo/") + conta;
    if (!s.estado().contains(chave))
        return erro(409, QStringLiteral("nada_a_confirmar"));
    const QString chaveErros = QStringLiteral("recebimentos/erros_codigo/") + conta;
    const QString codigo
        = QJsonDocument::fromJson(p.corpo).object().value(QStringLiteral("codigo")).toString();
    // Compared as text, so the leading zeros count: "42" does not match "000042". The code is
    // removed before the account moves on, so it works once.
    if (codigo == s.estado().value(chave).toString()) {
        s.estado().remove(chave);
        aguardarEquipe(s, conta);
        return Resposta::json({{QStringLiteral("status"), QStringLiteral("aguardando_equipe")}});
    }
    // Counting from zero, the first mistake answers with 2 attempts left and the second with 1.
    // The third removes the code and answers 429, so even the right code is refused after it.
    const int erros = s.estado().value(chaveErros).toInt() + 1;
    s.estado().insert(chaveErros, erros);
    if (erros >= 3) {
        s.estado().remove(chave);
        return erro(429, QStringLiteral("muitas_tentativas"));
    }
    return Resposta::json({{QStringLiteral("erro"), QStringLiteral("codigo_incorreto")},
                              {QStringLiteral("tentativas_restantes"), 3 - erros}},
        400);
}

// Serves POST, with an empty id, and PUT, with the account's id. The steps go from the seal to the
// credentials and then the certificate; the request is recorded and a code sent after all of them
// pass, so a refusal leaves the account as it was.
Resposta conta(Simulador& s, const Pedido& p, const QString& id)
{
    const QJsonObject corpo = QJsonDocument::fromJson(p.corpo).object();
    // The raw body is stored before any check, so a test can also inspect a request that was
    // refused.
    s.estado().insert(QStringLiteral("recebimentos/ultimo_corpo"), p.corpo);
    const QByteArray selado = QByteArray::fromBase64(
        corpo.value(QStringLiteral("credenciais_seladas")).toString().toLatin1());
    // The public key is kept in the state as base64, ready to be served, while the private one is
    // kept as raw bytes. That is why one is decoded here and the other is not.
    const QByteArray publica = QByteArray::fromBase64(
        s.estado().value(QStringLiteral("recebimentos/chave_servidor")).toByteArray());
    const QByteArray privada
        = s.estado().value(QStringLiteral("recebimentos/chave_privada")).toByteArray();
    // A sealed box is the message plus a fixed overhead of crypto_box_SEALBYTES, 48 bytes.
    // Anything shorter cannot be one, and would give a negative size for the buffer below; exactly
    // 48 is an empty message.
    if (selado.size() < qsizetype(crypto_box_SEALBYTES))
        return erro(400, QStringLiteral("selo_invalido"));
    QByteArray claro(selado.size() - qsizetype(crypto_box_SEALBYTES), '\0');
    // Opening needs the recipient's public key besides the private one. A box made for another
    // key, or changed on the way, fails the authentication and gives a non-zero result.
    if (crypto_box_seal_open(reinterpret_cast<unsigned char*>(claro.data()),
            reinterpret_cast<const unsigned char*>(selado.constData()),
            static_cast<unsigned long long>(selado.size()),
            reinterpret_cast<const unsigned char*>(publica.constData()),
            reinterpret_cast<const unsigned char*>(privada.constData()))
        != 0)
        return erro(400, QStringLiteral("selo_invalido"));
    s.estado().insert(QStringLiteral("recebimentos/ultimo_selo"), claro);
    const QJsonObject credenciais = QJsonDocument::fromJson(claro).object();
    QVariantMap certificado;
    const QByteArray pfx = QByteArray::fromBase64(
        credenciais.value(QStringLiteral("pfx_base64")).toString().toLatin1());
    // Credentials that are not valid JSON, or whose pfx_base64 is missing, also end up as an empty
    // pfx. They are refused here when the bank requires a certificate.
    if (pfx.isEmpty() && pedeCertificado(s, corpo.value(QStringLiteral("banco")).toString()))
        return erro(400, QStringLiteral("certificado_obrigatorio"));
    // A certificate that was sent is opened and checked even if the bank does not ask for one.
    if (!pfx.isEmpty()) {
        const QString falha
            = abrirPfx(pfx, credenciais.value(QStringLiteral("senha")).toString(), &certificado);
        if (!falha.isEmpty())
            return erro(422, falha);
    }
    // From here on this name means the account's id and hides the function's own name.
    const QString conta = id.isEmpty() ? novoId(s, "conta-") : id;
    QVariantMap pedidas = s.estado().value(chContasPedidas).toMap();
    // A troca (PUT) não manda o ambiente: fica o da conta.
    QVariantMap anterior = pedidas.value(conta).toMap();
    // The last request for this account comes first, then the registered list, which may hold
    // accounts put there by tests that never went through this function.
    if (anterior.isEmpty())
        anterior = contaCadastrada(s, conta);
    const QString ambiente = corpo.contains(QStringLiteral("ambiente"))
        ? corpo.value(QStringLiteral("ambiente")).toString()
        : anterior.value(QStringLiteral("ambiente"), QStringLiteral("producao")).toString();
    pedidas.insert(conta,
        QVariantMap{{QStringLiteral("ambiente"), ambiente},
            {QStringLiteral("apelido"), corpo.value(QStringLiteral("apelido")).toString()},
            {QStringLiteral("banco"), corpo.value(QStringLiteral("banco")).toString()},
            {QStringLiteral("chave_pix"), corpo.value(QStringLiteral("chave_pix")).toString()},
            {QStringLiteral("titular"), certificado.value(QStringLiteral("titular"))},
            {QStringLiteral("dias_para_vencer"), 365}});
    s.estado().insert(chContasPedidas, pedidas);
    // The draw goes from 0 to 999999 and is padded to six digits, so 42 becomes "000042". It is
    // kept as text to preserve those zeros for confirmarCodigo.
    const QString codigo
        = QStringLiteral("%1").arg(randombytes_uniform(1000000), 6, 10, QLatin1Char('0'));
    // The key includes the account, so two accounts can wait for their codes at once. A new
    // request for the same account replaces its code, and the earlier one stops working.
    s.estado().insert(QStringLiteral("recebimentos/codigo/") + conta, codigo);
    s.entregarEmail(QStringLiteral("financeiro@exemplo.com.br"),
        QStringLiteral("Código para ligar a conta de recebimento"),
        QStringLiteral("O código para confirmar a conta de recebimento %1 é:\n\n%2\n\nDigite-o "
                       "no Vindara. Ele vale 15 minutos.")
            .arg(conta, codigo));
    // Without a .pfx, certificado goes out as an empty object. The status tells a new account
    // (201) from a change to an existing one (200).
    return Resposta::json(
        {{QStringLiteral("conta_id"), conta},
            {QStringLiteral("codigo_enviado_para"), QStringLiteral("f***@exemplo.com.br")},
            {QStringLiteral("certificado"), certificado}},
        id.isEmpty() ? 201 : 200);
}

// --- A página de quem paga (/pagar-pix) ---

QString reais(qint64 centavos)
{
    // Integer arithmetic, with the cents padded to two digits: 123456 gives "R$ 1234,56" and 5
    // gives "R$ 0,05". Thousands get no separator.
    return QStringLiteral("R$ %1,%2")
        .arg(centavos / 100)
        .arg(centavos % 100, 2, 10, QLatin1Char('0'));
}

// O TXID de um copia-e-cola: como o programa o faz (a referência, "M", a
// competência, só letras e algarismos, até 25).
QString txidDaCobranca(const QVariantMap& c)
{
    // An id_paciente "ab-12" with competencia "2030-05" gives "ab12M203005". The ranges are
    // spelled out because QChar's own letter test would also let accented letters through. The cut
    // to 25 comes last, after the other characters are gone.
    const QVariantMap ref = c.value(QStringLiteral("referencia")).toMap();
    QString t;
    for (const QChar ch : ref.value(QStringLiteral("id_paciente")).toString() + QLatin1Char('M')
            + ref.value(QStringLiteral("competencia")).toString())
        if ((ch >= QLatin1Char('0') && ch <= QLatin1Char('9'))
            || (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z'))
            || (ch >= QLatin1Char('a') && ch <= QLatin1Char('z')))
            t += ch;
    return t.left(25);
}

// A cobrança em aberto do copia-e-cola colado (pelo TXID ou pelo link), ou vazio.
QString cobrancaDoCodigo(Simulador& s, const QString& colado)
{
    // A code copied from an e-mail may come broken over several lines. simplified() turns every
    // run of white space into one space, and those are then removed, so the search below sees one
    // unbroken text.
    const QString codigo = colado.simplified().remove(QLatin1Char(' '));
    static const QRegularExpression link(QStringLiteral("/c/([0-9]+)"));
    // Without a link in the text this is empty and matches no charge, which leaves the decision to
    // the TXID.
    const QString doLink = link.match(codigo).captured(1);
    const QVariantMap todas = s.estado().value(chCobrancas).toMap();
    for (auto it = todas.cbegin(); it != todas.cend(); ++it) {
        const QVariantMap c = it.value().toMap();
        if (c.value("status").toString() != QLatin1String("ATIVA"))
            continue;
        // O TXID vai no campo 05 do 62: "05", o tamanho em dois algarismos e ele.
        const QString txid = txidDaCobranca(c);
        // For "ab12M203005", with 11 characters, the text sought is "0511ab12M203005". Having the
        // length in it keeps a short TXID from matching the beginning of a longer one.
        const QString campo
            = QStringLiteral("05%1").arg(txid.size(), 2, 10, QLatin1Char('0')) + txid;
        // The map is walked in the text order of its ids and the first match wins. Two open
        // charges with the same reference have the same TXID, so a code pasted without the link
        // pays the first of them.
        if (it.key() == doLink || (!txid.isEmpty() && codigo.contains(campo)))
            return it.key();
    }
    return {};
}

// Used for the first visit and for the result of a payment, with the notice on top and the status
// to match. The list is read from the state on each call, so a charge just paid is no longer in
// it.
Resposta paginaDePagar(Simulador& s, const QString& aviso = QString(), int status = 200)
{
    QString corpo = QStringLiteral("<p>Como o inquilino no app do banco: cole o copia-e-cola do "
                                   "aviso, ou escolha a cobrança em aberto, e pague.</p>");
    if (!aviso.isEmpty())
        corpo += QStringLiteral("<p id=\"aviso\"><b>%1</b></p>").arg(aviso.toHtmlEscaped());
    corpo += QStringLiteral("<form method=\"post\" action=\"/pagar-pix\"><textarea "
                            "name=\"codigo\" rows=\"4\" cols=\"60\" placeholder=\"PIX copia e "
                            "cola\"></textarea><br><button>Pagar</button></form><h2>Cobranças "
                            "em aberto</h2>");
    int abertas = 0;
    const QVariantMap todas = s.estado().value(chCobrancas).toMap();
    for (auto it = todas.cbegin(); it != todas.cend(); ++it) {
        const QVariantMap c = it.value().toMap();
        if (c.value("status").toString() != QLatin1String("ATIVA"))
            continue;
        ++abertas;
        const QVariantMap ref = c.value(QStringLiteral("referencia")).toMap();
        // One form per charge, with its id in the hidden "cobranca" field that pagarPelaPagina
        // reads. The reference came from a request, hence the escaping. The four texts go in a
        // single arg() call, which replaces them in one pass: a "%3" inside a reference stays as
        // it is.
        corpo += QStringLiteral("<form method=\"post\" action=\"/pagar-pix\" "
                                "class=\"cobranca\"><input type=\"hidden\" name=\"cobranca\" "
                                "value=\"%1\">%2 · %3 · %4 <button>Pagar</button></form>")
                     .arg(it.key().toHtmlEscaped(),
                         ref.value(QStringLiteral("id_paciente")).toString().toHtmlEscaped(),
                         ref.value(QStringLiteral("competencia")).toString().toHtmlEscaped(),
                         reais(c.value("valor_centavos").toLongLong()));
    }
    if (abertas == 0)
        corpo += QStringLiteral("<p>Nenhuma cobrança em aberto.</p>");
    return Resposta::pagina(QStringLiteral("Pagar um PIX (simulador)"), corpo, status);
}

Resposta pagarPelaPagina(Simulador& s, const Pedido& p)
{
    // Forms send a space as "+", which QUrlQuery does not decode. The exchange has to come before
    // the parse: a real plus sign arrives as %2B and is still encoded at this point, so it
    // survives.
    const QUrlQuery q(QString::fromUtf8(QByteArray(p.corpo).replace('+', ' ')));
    // A charge picked from the list has priority; the pasted code is searched when that field is
    // empty.
    QString id = q.queryItemValue(QStringLiteral("cobranca"), QUrl::FullyDecoded);
    if (id.isEmpty())
        id = cobrancaDoCodigo(s, q.queryItemValue(QStringLiteral("codigo"), QUrl::FullyDecoded));
    if (id.isEmpty())
        return paginaDePagar(s,
            QStringLiteral("Nenhuma cobrança em aberto tem este código: confira se a conta tem "
                           "a baixa automática e se o PIX ainda vale."),
            404);
    // The page may be stale, for example open in two tabs with the charge already paid in the
    // other. The refusals from pagar, 404 and 409 alike, turn into one page with status 409.
    const Resposta r = pagar(s, id);
    if (r.status != 200)
        return paginaDePagar(
            s, QStringLiteral("O banco recusou: a cobrança não está mais em aberto."), 409);
    return paginaDePagar(s,
        QStringLiteral("Pago: %1 da cobrança %2. O Vindara vê o pagamento na próxima busca e ele "
                       "entra sozinho em Cobranças.")
            .arg(reais(cobranca(s, id).value(QStringLiteral("valor_centavos")).toLongLong()), id));
}

// The variable exists for its initialiser, which registers the service when the program loads. It
// stands after the key constants because those of one source file are initialised in order, so
// they are ready before this runs.
const bool registrado = Simulador::registrarServico(
    QStringLiteral("recebimentos"), [](Simulador& s) {
        s.estado().insert(QStringLiteral("recebimentos/token"), QStringLiteral("tk_recebimentos"));
        QByteArray publica(crypto_box_PUBLICKEYBYTES, '\0'),
            privada(crypto_box_SECRETKEYBYTES, '\0');
        // Par de chaves de uma semente fixa: a impressão da pública é sempre a
        // mesma, e scripts/executar --simulador a passa ao programa.
        const QByteArray semente = QCryptographicHash::hash(
            "vindara-simulador-recebimentos", QCryptographicHash::Sha256);
        // sodium_init gives 0 the first time and 1 when the library was already started, so both
        // count as success; a negative number is failure.
        if (sodium_init() >= 0)
            crypto_box_seed_keypair(reinterpret_cast<unsigned char*>(publica.data()),
                reinterpret_cast<unsigned char*>(privada.data()),
                reinterpret_cast<const unsigned char*>(semente.constData()));
        // Stored in base64 because the chave-publica route hands out this text as it is; conta
        // decodes it back before opening a seal.
        s.estado().insert(QStringLiteral("recebimentos/chave_servidor"), publica.toBase64());
        s.estado().insert(QStringLiteral("recebimentos/chave_privada"), privada);
        s.estado().insert(QStringLiteral("recebimentos/bancos"), bancosPadrao());
        // The handlers below run after this function has returned, so they capture this pointer by
        // value. The simulator has to live as long as its routes.
        Simulador* sim = &s;

        // Wraps a route so that the two header checks run before it. A new API route must be
        // registered through this wrapper, or it will answer without a token.
        auto autenticado = [sim](auto rota) {
            return [sim, rota](const Pedido& p, const QStringList& capturas) {
                // Read from the state on each request and not captured once, so a test can change
                // the token while the simulator is running.
                const QString token
                    = sim->estado().value(QStringLiteral("recebimentos/token")).toString();
                if (p.cabecalho("Authorization") != "Bearer " + token.toUtf8())
                    return erro(401, QStringLiteral("token_invalido"));
                // It is the length that is checked, not the format. As this comes after the token,
                // a request wrong in both gets 401.
                if (p.cabecalho("X-Instalacao").size() != 36)
                    return erro(400, QStringLiteral("instalacao_ausente"));
                return rota(p, capturas);
            };
        };

        s.rota("GET", QStringLiteral("/v1/recebimentos/bancos"),
            autenticado([sim](const Pedido&, const QStringList&) {
                return Resposta::json({{QStringLiteral("bancos"),
                    sim->estado().value(QStringLiteral("recebimentos/bancos"))}});
            }));
        s.rota("POST", QStringLiteral("/v1/recebimentos/contas/(.+)/confirmar"),
            autenticado([sim](const Pedido& p, const QStringList& c) {
                return confirmarCodigo(*sim, p, c.value(0));
            }));
        s.rota("POST", QStringLiteral("/v1/certificado-publico"),
            autenticado([sim](const Pedido& p, const QStringList&) {
                return certificadoPublico(*sim, p);
            }));
        s.rota("POST", QStringLiteral("/v1/certificado-publico/(.+)/avisar-equipe"),
            autenticado([sim](const Pedido& p, const QStringList& c) {
                if (!sim->estado().value(QStringLiteral("certificado/") + c.value(0)).toBool())
                    return erro(404, QStringLiteral("certificado_nao_encontrado"));
                sim->estado().insert(QStringLiteral("certificado/ultimo_aviso"), p.corpo);
                const QDateTime agora = QDateTime::currentDateTimeUtc();
                // The second time is informative: this handler does not compare it with the
                // previous notice, so another call within the hour also gets 200.
                return Resposta::json({{QStringLiteral("ultimo_aviso_equipe_em"), isoMs(agora)},
                    {QStringLiteral("pode_avisar_equipe_em"), isoMs(agora.addSecs(3600))}});
            }));
        s.rota("GET", QStringLiteral("/v1/recebimentos/chave-publica"),
            autenticado([sim](const Pedido&, const QStringList&) {
                // An invalid QVariant means that there is no entry, and the key made at start is
                // used. An entry with empty text is valid and gives the answer without a key, so
                // testing the text alone would mix up the two cases.
                const QVariant trocada
                    = sim->estado().value(QStringLiteral("recebimentos/chave_publica"));
                const QString chave = trocada.isValid()
                    ? trocada.toString()
                    : sim->estado().value(QStringLiteral("recebimentos/chave_servidor")).toString();
                if (chave.isEmpty())
                    return Resposta::json({});
                return Resposta::json({{QStringLiteral("chave_publica"), chave}});
            }));
        s.rota("GET", QStringLiteral("/v1/recebimentos/contas"),
            autenticado([sim](const Pedido& p, const QStringList&) {
                // The match is exact. A request without the parameter compares with empty text, so
                // accounts that have an environment are not listed.
                const QString ambiente = p.consulta.queryItemValue(QStringLiteral("ambiente"));
                QVariantList contas;
                for (const QVariant& v :
                    sim->estado().value(QStringLiteral("recebimentos/contas_cadastradas")).toList())
                    if (v.toMap().value(QStringLiteral("ambiente")).toString() == ambiente)
                        contas << v;
                return Resposta::json({{QStringLiteral("contas"), contas}});
            }));
        s.rota("DELETE", QStringLiteral("/v1/recebimentos/contas/(.+)"),
            autenticado([sim](const Pedido&, const QStringList& c) {
                QVariantList contas = sim->estado()
                                          .value(QStringLiteral("recebimentos/contas_cadastradas"))
                                          .toList();
                // The loop runs over a copy of the list, and v is a reference into it. The change
                // therefore reaches the state through the insert below, before the return. The
                // account stays in the list with its new status, so a second DELETE finds it and
                // gets 409.
                for (QVariant& v : contas) {
                    QVariantMap m = v.toMap();
                    if (m.value(QStringLiteral("conta_id")).toString() != c.value(0))
                        continue;
                    const QString status = m.value(QStringLiteral("status")).toString();
                    if (status == QLatin1String("desativada")
                        || status == QLatin1String("encerrando"))
                        return erro(409, QStringLiteral("conta_ja_desativada"));
                    m.insert(QStringLiteral("status"), QStringLiteral("encerrando"));
                    v = m;
                    sim->estado().insert(QStringLiteral("recebimentos/contas_cadastradas"), contas);
                    return Resposta::json(
                        {{QStringLiteral("status"), QStringLiteral("encerrando")}});
                }
                return erro(404, QStringLiteral("conta_nao_encontrada"));
            }));
        s.rota("POST", QStringLiteral("/v1/recebimentos/contas"),
            autenticado([sim](const Pedido& p, const QStringList&) { return conta(*sim, p, {}); }));
        s.rota("PUT", QStringLiteral("/v1/recebimentos/contas/(.+)"),
            autenticado([sim](const Pedido& p, const QStringList& c) {
                return conta(*sim, p, c.value(0));
            }));
        s.rota("POST", QStringLiteral("/v1/recebimentos/cobrancas"),
            autenticado([sim](const Pedido& p, const QStringList&) { return criar(*sim, p); }));
        s.rota("GET", QStringLiteral("/v1/recebimentos/cobrancas/([^/]+)"),
            autenticado([sim](const Pedido&, const QStringList& c) {
                const QVariantMap cob = cobranca(*sim, c.value(0));
                if (cob.isEmpty())
                    return erro(404, QStringLiteral("cobranca_nao_encontrada"));
                return Resposta::json(resposta(c.value(0), cob));
            }));
        s.rota("DELETE", QStringLiteral("/v1/recebimentos/cobrancas/([^/]+)"),
            autenticado([sim](const Pedido&, const QStringList& c) {
                QVariantMap cob = cobranca(*sim, c.value(0));
                if (cob.isEmpty())
                    return erro(404, QStringLiteral("cobranca_nao_encontrada"));
                // A paid charge keeps its status, so the answer after a payment is "CONCLUIDA" and
                // the caller learns that the money came in. Cancelling twice gives "CANCELADA"
                // both times.
                if (!cob.value("paga").toBool())
                    cob.insert(QStringLiteral("status"), QStringLiteral("CANCELADA"));
                guardarCobranca(*sim, c.value(0), cob);
                return Resposta::json({{QStringLiteral("status"), cob.value("status")}});
            }));
        s.rota("POST", QStringLiteral("/v1/recebimentos/simulado/pagar/([^/]+)"),
            autenticado(
                [sim](const Pedido&, const QStringList& c) { return pagar(*sim, c.value(0)); }));
        s.rota("POST", QStringLiteral("/v1/recebimentos/simulado/devolver/([^/]+)"),
            autenticado([sim](const Pedido& p, const QStringList& c) {
                return devolver(*sim, c.value(0), p);
            }));
        // Páginas de pessoas (sem token): quem paga e a equipe que libera a conta.
        s.rota("GET", QStringLiteral("/pagar-pix/?"),
            [sim](const Pedido&, const QStringList&) { return paginaDePagar(*sim); });
        // The optional final slash is accepted, as in the GET. The form sends its fields here and
        // gets the whole page back with the notice.
        s.rota("POST", QStringLiteral("/pagar-pix/?"),
            [sim](const Pedido& p, const QStringList&) { return pagarPelaPagina(*sim, p); });
        s.rota("GET", QStringLiteral("/recebimentos/equipe/liberar/([^/]+)"),
            [sim](const Pedido&, const QStringList& c) {
                // The link is a plain GET, so opening it from the e-mail is enough to release the
                // account. Opening it again, or after the timer has done the work, gives the 409
                // page.
                if (!liberarConta(*sim, c.value(0)))
                    return Resposta::pagina(QStringLiteral("Conta de recebimento"),
                        QStringLiteral("<p>Esta conta não está esperando a equipe.</p>"), 409);
                return Resposta::pagina(QStringLiteral("Conta de recebimento"),
                    QStringLiteral("<p>Conta %1 liberada. O e-mail de liberada está na caixa.</p>")
                        .arg(c.value(0).toHtmlEscaped()));
            });
        s.rota("GET", QStringLiteral("/v1/recebimentos/pagamentos"),
            autenticado(
                [sim](const Pedido& p, const QStringList&) { return pagamentos(*sim, p); }));
    });

} // namespace
