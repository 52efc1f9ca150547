// Os interessados que os formulários do site juntam (/v1/interessados) e as
// páginas do site que os geram: o formulário de contato (/site/<slug>/contato)
// e a conversa do WhatsApp (/site/whatsapp/<número>?text=). Antes de alguma
// vitrine ser publicada, o formulário atende em qualquer /site/<slug>/contato e
// põe o contato na fila do único escritório cadastrado.
//
// Uma fila por escritório em Simulador::estado()["interessados.filas"]: chave
// -> lista de interessados (QVariantMap com "seq" e os campos que o site manda),
// a chave sendo o escritório do token (consultorios) ou, se o token não é de
// nenhum, o próprio token. Os testes enchem a fila com adicionarNaFila()
// (o mesmo que o formulário faz) ou direto no estado. GET devolve o que vem
// depois de `depois`, no máximo `limite` (100); POST .../confirmar tira da fila
// tudo até `ate_seq`. Falhas (0, 404, 500 com erro, `mais` que não anda,
// demora) por roteirizar o prefixo "/v1/interessados".
#include "RotasInteressados.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <optional>

namespace {

using Resposta = Simulador::Resposta;
using Pedido = Simulador::Pedido;

const QString kFilas = QStringLiteral("interessados.filas");
const QString kSeqs = QStringLiteral("interessados.seqs");
const QString kTermo
    = QStringLiteral("Autorizo a imobiliária a entrar em contato comigo sobre imóveis (LGPD).");

QString chaveDoToken(Simulador& s, const QString& token)
{
    const QVariantMap escritorios = s.estado().value(QStringLiteral("consultorios")).toMap();
    for (auto it = escritorios.cbegin(); it != escritorios.cend(); ++it)
        if (it.value().toMap().value(QStringLiteral("token")).toString() == token)
            return it.key();
    return token;
}

std::optional<QString> filaDoPedido(Simulador& s, const Pedido& p)
{
    const QByteArray a = p.cabecalho("Authorization");
    if (!a.startsWith("Bearer ") || a.mid(7).trimmed().isEmpty())
        return std::nullopt;
    const QString token = QString::fromUtf8(a.mid(7).trimmed());
    s.estado().insert(QStringLiteral("interessados.token"), token);
    return chaveDoToken(s, token);
}

Resposta recusa(int status, const QString& erro)
{
    return Resposta::json({{QStringLiteral("erro"), erro}}, status);
}

QString escapar(const QString& t)
{
    return t.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

Resposta pagina(const QString& titulo, const QString& corpo, int status = 200)
{
    const QString html = QStringLiteral("<!doctype html><html lang=\"pt-BR\"><head><meta "
                                        "charset=\"utf-8\"><title>%1</title></head><body>"
                                        "<h1>%1</h1>%2</body></html>")
                             .arg(titulo.toHtmlEscaped(), corpo);
    return Resposta::texto(html.toUtf8(), status, "text/html; charset=utf-8");
}

} // namespace

// Põe um interessado no fim da fila, com o número seguinte; devolve o número.
qint64 adicionarInteressadoNaFila(Simulador& s, const QString& fila, QVariantMap interessado)
{
    QVariantMap seqs = s.estado().value(kSeqs).toMap();
    const qint64 seq = seqs.value(fila).toLongLong() + 1;
    seqs.insert(fila, seq);
    s.estado().insert(kSeqs, seqs);
    interessado.insert(QStringLiteral("seq"), seq);
    if (!interessado.contains(QStringLiteral("id")))
        interessado.insert(QStringLiteral("id"), QStringLiteral("site-%1").arg(seq));
    QVariantMap filas = s.estado().value(kFilas).toMap();
    QVariantList lista = filas.value(fila).toList();
    lista << interessado;
    filas.insert(fila, lista);
    s.estado().insert(kFilas, filas);
    return seq;
}

namespace {

Resposta listar(Simulador& s, const Pedido& p)
{
    const auto fila = filaDoPedido(s, p);
    if (!fila)
        return recusa(401, QStringLiteral("token_invalido"));
    const qint64 depois = p.consulta.queryItemValue(QStringLiteral("depois")).toLongLong();
    int limite = p.consulta.queryItemValue(QStringLiteral("limite")).toInt();
    if (limite <= 0 || limite > 100)
        limite = 100;
    const QVariantList lista = s.estado().value(kFilas).toMap().value(*fila).toList();
    QVariantList pagina;
    qint64 ultima = s.estado().value(kSeqs).toMap().value(*fila).toLongLong();
    bool mais = false;
    for (const QVariant& v : lista) {
        const qint64 seq = v.toMap().value(QStringLiteral("seq")).toLongLong();
        if (seq <= depois)
            continue;
        if (pagina.size() >= limite) {
            mais = true;
            break;
        }
        pagina << v;
    }
    if (mais)
        ultima = pagina.last().toMap().value(QStringLiteral("seq")).toLongLong();
    return Resposta::json({{QStringLiteral("interessados"), pagina},
        {QStringLiteral("ultima_seq"), ultima}, {QStringLiteral("mais"), mais}});
}

Resposta confirmar(Simulador& s, const Pedido& p)
{
    const auto fila = filaDoPedido(s, p);
    if (!fila)
        return recusa(401, QStringLiteral("token_invalido"));
    const QJsonObject corpo = QJsonDocument::fromJson(p.corpo).object();
    if (!corpo.value(QStringLiteral("ate_seq")).isDouble())
        return recusa(400, QStringLiteral("ate_seq_ausente"));
    const qint64 ate = qint64(corpo.value(QStringLiteral("ate_seq")).toDouble());
    QVariantMap filas = s.estado().value(kFilas).toMap();
    QVariantList ficam;
    for (const QVariant& v : filas.value(*fila).toList()) {
        if (v.toMap().value(QStringLiteral("seq")).toLongLong() > ate)
            ficam << v;
    }
    filas.insert(*fila, ficam);
    s.estado().insert(kFilas, filas);
    return Resposta::json({{QStringLiteral("ok"), true}});
}

QString formularioHtml(const QString& slug)
{
    return QStringLiteral(
        "<form method=\"post\" action=\"/site/%1/contato\">"
        "<p><label>Nome <input name=\"nome\" required></label></p>"
        "<p><label>Celular <input name=\"celular\"></label></p>"
        "<p><label>E-mail <input name=\"email\"></label></p>"
        "<p><label>Prefere <select name=\"contato_preferido\"><option value=\"whatsapp\">"
        "WhatsApp</option><option value=\"email\">E-mail</option><option "
        "value=\"telefone\">Telefone</option></select></label></p>"
        "<p><label>Código do anúncio <input name=\"codigo_anuncio\"></label></p>"
        "<p><label>Mensagem <textarea name=\"mensagem\"></textarea></label></p>"
        "<p><label><input type=\"checkbox\" name=\"consentimento\" value=\"1\"> %2</label></p>"
        "<p><button type=\"submit\">Enviar</button></p></form>")
        .arg(slug.toHtmlEscaped(), kTermo.toHtmlEscaped());
}

// A vitrine existe: a publicada com esse slug ou, antes de alguma vitrine ser
// publicada, qualquer slug (o escritório de teste atende).
bool vitrineExiste(Simulador& s, const QString& slug)
{
    const QVariantMap cfg = s.estado().value(QStringLiteral("anuncios.config")).toMap();
    return cfg.isEmpty() || cfg.value(QStringLiteral("slug")).toString() == slug;
}

// O token de quem recebe o contato: o que publicou a vitrine; sem ela, o último
// que buscou interessados, o único escritório cadastrado ou o escritório de
// teste do simulador sozinho.
QString tokenDaVitrine(Simulador& s)
{
    for (const char* chave : {"anuncios.token", "interessados.token"}) {
        const QString token = s.estado().value(QString::fromLatin1(chave)).toString();
        if (!token.isEmpty())
            return token;
    }
    const QVariantMap escritorios = s.estado().value(QStringLiteral("consultorios")).toMap();
    if (escritorios.size() == 1)
        return escritorios.first().toMap().value(QStringLiteral("token")).toString();
    return s.estado().value(QStringLiteral("recebimentos/token")).toString();
}

Resposta receberContato(Simulador& s, const Pedido& p, const QString& slug)
{
    if (!vitrineExiste(s, slug))
        return pagina(QStringLiteral("Vitrine não encontrada"), QString(), 404);
    const QString token = tokenDaVitrine(s);
    // Campos do formulário (x-www-form-urlencoded) ou um JSON.
    QVariantMap campos;
    if (p.cabecalho("Content-Type").startsWith("application/json")) {
        campos = QJsonDocument::fromJson(p.corpo).object().toVariantMap();
    } else {
        const QUrlQuery q(QString::fromUtf8(QByteArray(p.corpo).replace('+', ' ')));
        for (const auto& [k, v] : q.queryItems(QUrl::FullyDecoded))
            campos.insert(k, v);
    }
    const QString nome = campos.value(QStringLiteral("nome")).toString().trimmed();
    if (nome.isEmpty() || token.isEmpty())
        return pagina(QStringLiteral("Faltou o nome"),
            QStringLiteral("<p>Preencha o nome.</p>") + formularioHtml(slug), 422);
    QVariantMap lead;
    for (const char* c : {"nome", "celular", "email", "contato_preferido", "mensagem",
             "codigo_anuncio", "id_imovel", "tipo"}) {
        const QString k = QString::fromLatin1(c);
        if (campos.contains(k))
            lead.insert(k, campos.value(k));
    }
    if (!lead.contains(QStringLiteral("tipo")))
        lead.insert(QStringLiteral("tipo"),
            campos.value(QStringLiteral("codigo_anuncio")).toString().isEmpty()
                ? QStringLiteral("procura")
                : QStringLiteral("interesse"));
    const QString consentiu = campos.value(QStringLiteral("consentimento")).toString();
    if (consentiu == QLatin1String("1") || consentiu == QLatin1String("on")) {
        lead.insert(QStringLiteral("consentimento_em"),
            QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
        lead.insert(QStringLiteral("consentimento_texto"), kTermo);
    }
    const qint64 seq = adicionarInteressadoNaFila(s, chaveDoToken(s, token), lead);
    return pagina(QStringLiteral("Recebemos o seu contato"),
        QStringLiteral("<p>Obrigado, %1! A imobiliária vai falar com você.</p><p>Protocolo %2.</p>")
            .arg(nome.toHtmlEscaped())
            .arg(seq));
}

Resposta conversa(const QString& numero, const QString& texto)
{
    return pagina(QStringLiteral("Conversa do WhatsApp"),
        QStringLiteral("<p>Para: <b id=\"numero\">%1</b></p><div id=\"texto\">%2</div>")
            .arg(numero.toHtmlEscaped(), escapar(texto)));
}

const bool registrado = Simulador::registrarServico(
    QStringLiteral("interessados"), [](Simulador& s) {
        Simulador* sim = &s;
        s.rota("GET", QStringLiteral("/v1/interessados/?"),
            [sim](const Pedido& p, const QStringList&) { return listar(*sim, p); });
        s.rota("POST", QStringLiteral("/v1/interessados/confirmar"),
            [sim](const Pedido& p, const QStringList&) { return confirmar(*sim, p); });
        s.rota("GET", QStringLiteral("/site/([^/]+)/contato"),
            [sim](const Pedido&, const QStringList& c) {
                if (!vitrineExiste(*sim, c.value(0)))
                    return pagina(QStringLiteral("Vitrine não encontrada"), QString(), 404);
                return pagina(QStringLiteral("Fale com a imobiliária"), formularioHtml(c.value(0)));
            });
        s.rota("POST", QStringLiteral("/site/([^/]+)/contato"),
            [sim](const Pedido& p, const QStringList& c) {
                return receberContato(*sim, p, c.value(0));
            });
        s.rota("GET", QStringLiteral("/site/whatsapp/(\\d+)"),
            [](const Pedido& p, const QStringList& c) {
                return conversa(c.value(0),
                    p.consulta.queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded));
            });
        s.rota("GET", QStringLiteral("/site/whatsapp/enviar"),
            [](const Pedido& p, const QStringList&) {
                return conversa(
                    p.consulta.queryItemValue(QStringLiteral("phone"), QUrl::FullyDecoded),
                    p.consulta.queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded));
            });
    });

} // namespace
