// Anúncios e vitrine do fornecedor (/v1/anuncios...) e o site que os mostra
// (/site/..., sem token). Pede o token (Bearer) e o X-Instalacao em cada
// pedido da API e guarda os últimos vistos; confere as fotos (JPEG sem APP1,
// limites de bytes, id = começo do SHA-256 do grande) e o anúncio (vitrine
// existente, fotos recebidas, no máximo 6 em destaque, dados que servem).
//
// Estado em Simulador::estado():
//   "anuncios.config"          a vitrine como chegou, mais slug e url
//   "anuncios.logotipo"        bytes do logotipo (ausente: sem logotipo)
//   "anuncios.lista"           id_local -> {codigo, url, situacao, situacao_servidor,
//                              no_portal, motivo_fora_do_portal, retirado_motivo, dados}
//   "anuncios.fotos"           "<id_local>/<foto>/<grande|miniatura>" -> bytes
//   "anuncios.corretores"      id_pessoa -> sha256 da foto
//   "anuncios.cliente_liberado" bool (padrão true)
//   "anuncios.modelos"         {versao, modelos} do catálogo
//   "anuncios.dominios_em_uso" domínios de outras imobiliárias
//   "anuncios.corromper"       id de foto cujo arquivo grande o site serve estragado
//   "anuncios.token", "anuncios.instalacao"  os últimos vistos
//   "anuncios.atrasos"         "<MÉTODO> <caminho>" -> ms de demora da resposta de verdade
// Falhas (0, 401, 403, 404, 500, 422, demora) pelos roteiros do simulador.
#include "Simulador.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <optional>

namespace {

using Resposta = Simulador::Resposta;
using Pedido = Simulador::Pedido;

// Serves the advertiser API and the public site from the same maps in Simulador::estado(), so what
// a PUT stores is what the next GET or site page shows. Requests under /v1/anuncios pass
// semCredencial before reaching their handler, while the /site pages go straight in. The order of
// calls matters: config comes first because anuncio builds its url from it, and both sizes of a
// photo must have arrived before an anuncio may list it. Handlers take a copy with mapa, change it
// and insert it back under the same key.
const QString kConfig = QStringLiteral("anuncios.config");
const QString kLista = QStringLiteral("anuncios.lista");
const QString kFotos = QStringLiteral("anuncios.fotos");
const QString kCorretores = QStringLiteral("anuncios.corretores");
const QString kLogo = QStringLiteral("anuncios.logotipo");

// The refusal body is a single "erro" field with a short code, so a client can tell apart refusals
// that share a status, such as the different 409 and 422 cases below.
Resposta recusa(int status, const QString& erro)
{
    return Resposta::json({{QStringLiteral("erro"), erro}}, status);
}

// Success without a body: the content type is empty too. The default 204 serves removals and
// simple uploads, and foto passes 201.
Resposta vazia(int status = 204)
{
    Resposta r = Resposta::texto(QByteArray(), status, QByteArray());
    return r;
}

// Token e instalação; vazio quando o pedido pode seguir.
std::optional<Resposta> semCredencial(Simulador& s, const Pedido& p)
{
    // The scheme is matched with its capital letter and one space. "Bearer " has 7 characters, so
    // mid(7) is the token, and a header with nothing but spaces after it counts as having no
    // token.
    const QByteArray a = p.cabecalho("Authorization");
    if (!a.startsWith("Bearer ") || a.mid(7).trimmed().isEmpty())
        return recusa(401, QStringLiteral("token_invalido"));
    // Checked after the token, so a request that lacks both headers gets 401, not 400.
    if (p.cabecalho("X-Instalacao").isEmpty())
        return recusa(400, QStringLiteral("instalacao_ausente"));
    // Recorded once both headers have passed, so a refused request leaves the last accepted pair
    // in place. The token is not compared with an expected value here: it is kept so that its
    // content can be read from the state.
    s.estado().insert(QStringLiteral("anuncios.token"), QString::fromUtf8(a.mid(7)));
    s.estado().insert(
        QStringLiteral("anuncios.instalacao"), QString::fromUtf8(p.cabecalho("X-Instalacao")));
    return std::nullopt;
}

// Returns a copy: changing it does nothing to the state until it is inserted back. A key that was
// never set gives an empty map, which is why callers need no separate test for the first use.
QVariantMap mapa(Simulador& s, const QString& chave)
{
    return s.estado().value(chave).toMap();
}

// Walks the JPEG segments by their lengths instead of searching for the bytes FF E1, which could
// also turn up inside the data of another segment. Expects the caller to have checked the two
// opening bytes, as foto does.
bool jpegComApp1(const QByteArray& b)
{
    // Skips the start-of-image marker, FF D8, which carries no length.
    qsizetype pos = 2;
    // A segment header takes 4 bytes, two of marker and two of length. The size test guards the
    // reads at pos + 2 and pos + 3 below.
    while (pos + 4 <= b.size() && quint8(b.at(pos)) == 0xFF) {
        const quint8 marca = quint8(b.at(pos + 1));
        // Start of scan: compressed image data follows, so the walk ends here and the file counts
        // as having no APP1.
        if (marca == 0xDA)
            return false;
        if (marca == 0xE1)
            return true;
        // The length is big-endian and counts its own two bytes but not the marker, hence the
        // extra 2. With FF E0 00 10 at pos 2, the length is 16 and the next marker is at 2 + 2 +
        // 16 = 20.
        pos += 2 + ((qsizetype(quint8(b.at(pos + 2))) << 8) | quint8(b.at(pos + 3)));
    }
    // Reached when the bytes run out or a marker is not where it should be before the scan starts.
    // Such a file is treated as having metadata, so a truncated JPEG is refused as well.
    return true;
}

// Decomposing first splits an accented letter into its base letter and a combining mark, and the
// mark is then dropped by the filter: "São João" gives "sao-joao". Other symbols vanish without
// leaving a hyphen of their own.
QString slugDe(const QString& nome)
{
    QString s;
    for (const QChar c : nome.normalized(QString::NormalizationForm_D).toLower()) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            s.append(c);
        else if (c.isSpace() || c == u'-')
            s.append(u'-');
    }
    // Runs of hyphens shrink to one. "Sol & Lua" is "sol--lua" at this point, because both spaces
    // became hyphens and the "&" was dropped, and it ends as "sol-lua".
    s.replace(QRegularExpression(QStringLiteral("-+")), QStringLiteral("-"));
    while (s.startsWith(u'-'))
        s.remove(0, 1);
    while (s.endsWith(u'-'))
        s.chop(1);
    // A name with no usable letter or digit would leave an empty slug, and the site route needs at
    // least one character there.
    return s.isEmpty() ? QStringLiteral("vitrine") : s;
}

// Money travels as text with a point and exactly two decimals. "1500.00" passes, while "1500",
// "1500.5", "1.500,00" and the JSON number 1500 do not. A missing field is not a string, so it
// fails too.
bool decimal(const QJsonValue& v)
{
    static const QRegularExpression forma(QStringLiteral("^\\d+\\.\\d{2}$"));
    return v.isString() && forma.match(v.toString()).hasMatch();
}

// As fotos que o site tem de um anúncio: id -> {grande, miniatura}.
QMap<QString, QPair<bool, bool>> fotosDe(Simulador& s, const QString& idLocal)
{
    // Starts empty, so a photo of which neither size has arrived is simply absent. Callers that
    // use value() on the result read that as a pair of false values.
    QMap<QString, QPair<bool, bool>> r;
    const QVariantMap fotos = mapa(s, kFotos);
    for (auto it = fotos.cbegin(); it != fotos.cend(); ++it) {
        // The key has three parts, as in "12/<foto>/grande". Comparing the whole first part keeps
        // the photos of 12 apart from those of 1 or 123.
        const QStringList partes = it.key().split(u'/');
        if (partes.size() != 3 || partes[0] != idLocal)
            continue;
        // Indexing creates the pair as {false, false} on first sight of the photo. The second
        // size, met later in the loop, then sets its own half of the same pair.
        auto& par = r[partes[1]];
        (partes[2] == QLatin1String("grande") ? par.first : par.second) = true;
    }
    return r;
}

// Photos may be sent before their anuncio exists. Collecting the ids from the photo keys lets
// estado report those early uploads too, and the set removes the repeats caused by several photos
// of one id.
QSet<QString> idsComFotos(Simulador& s)
{
    QSet<QString> r;
    for (const QString& k : mapa(s, kFotos).keys())
        r.insert(k.section(u'/', 0, 0));
    return r;
}

// Gives the client what it needs to compare its own data with the server: the listings, the sizes
// present of each photo and the hash of each agent's photo.
Resposta estado(Simulador& s)
{
    const QVariantMap lista = mapa(s, kLista);
    // Union of the ids that have photos with the ids that have a listing. An id with photos alone
    // comes out with empty texts and no_portal false.
    QSet<QString> ids = idsComFotos(s);
    for (const QString& k : lista.keys())
        ids.insert(k);
    QList<QString> ordenados(ids.cbegin(), ids.cend());
    // A QSet has no stable order, so sorting makes the reply repeatable. The ids are compared as
    // text: "10" comes before "9".
    std::sort(ordenados.begin(), ordenados.end());
    QJsonArray anuncios;
    for (const QString& id : ordenados) {
        const QVariantMap a = lista.value(id).toMap();
        QJsonObject o;
        o.insert(QStringLiteral("id_local"), id.toLongLong());
        for (const char* k :
            {"codigo", "url", "situacao_servidor", "motivo_fora_do_portal", "retirado_motivo"})
            o.insert(QLatin1String(k), a.value(QLatin1String(k)).toString());
        o.insert(QStringLiteral("no_portal"), a.value(QStringLiteral("no_portal")).toBool());
        QJsonArray fotos;
        const auto f = fotosDe(s, id);
        for (auto it = f.cbegin(); it != f.cend(); ++it)
            fotos.append(QJsonObject{{QStringLiteral("id"), it.key()},
                {QStringLiteral("grande"), it.value().first},
                {QStringLiteral("miniatura"), it.value().second}});
        o.insert(QStringLiteral("fotos"), fotos);
        anuncios.append(o);
    }
    QJsonArray corretores;
    const QVariantMap c = mapa(s, kCorretores);
    for (auto it = c.cbegin(); it != c.cend(); ++it)
        corretores.append(QJsonObject{{QStringLiteral("id_pessoa"), it.key().toLongLong()},
            {QStringLiteral("sha256"), it.value().toString()}});
    // When nobody has set the key, the default given here makes the client count as released, and
    // anuncio uses the same default.
    QJsonObject r{{QStringLiteral("anuncios"), anuncios},
        {QStringLiteral("corretores_com_foto"), corretores},
        {QStringLiteral("cliente_liberado"),
            s.estado().value(QStringLiteral("anuncios.cliente_liberado"), true).toBool()}};
    Resposta resp;
    resp.corpo = QJsonDocument(r).toJson(QJsonDocument::Compact);
    return resp;
}

Resposta config(Simulador& s, const Pedido& p)
{
    const QJsonObject o = QJsonDocument::fromJson(p.corpo).object();
    const QString nome = o.value(QStringLiteral("nome_exibicao")).toString().trimmed();
    // Both fields are required. The number is judged by its length alone: 11 characters are
    // refused and 12 are accepted.
    if (nome.isEmpty() || o.value(QStringLiteral("whatsapp")).toString().size() < 12)
        return recusa(422, QStringLiteral("dados_invalidos"));
    const QString dominio = o.value(QStringLiteral("dominio")).toString();
    // Tested before anything is written, so a refused domain leaves the earlier configuration
    // untouched. An empty domain means none is wanted and skips the test.
    if (!dominio.isEmpty()
        && s.estado()
               .value(QStringLiteral("anuncios.dominios_em_uso"))
               .toStringList()
               .contains(dominio))
        return recusa(409, QStringLiteral("dominio_em_uso"));
    // The new configuration replaces the old one whole: a field the request leaves out is gone
    // afterwards. Only the slug is carried over from the earlier one.
    QVariantMap c = o.toVariantMap();
    const QVariantMap antes = mapa(s, kConfig);
    // The slug is fixed by the first configuration accepted. Changing nome_exibicao later changes
    // the title of the page but not its address, so links already handed out keep working.
    const QString slug = antes.value(QStringLiteral("slug"), slugDe(nome)).toString();
    // Inserted after the copy of the request, so a slug or url sent by the client is overwritten.
    c.insert(QStringLiteral("slug"), slug);
    c.insert(QStringLiteral("url"), s.url() + QStringLiteral("/site/") + slug);
    s.estado().insert(kConfig, c);
    QVariantMap r{{QStringLiteral("slug"), slug}, {QStringLiteral("url"), c.value("url")}};
    // The domain is echoed only when the request had the field. An empty one is echoed with an
    // empty dominio_url, which tells removal apart from not mentioning it.
    if (o.contains(QStringLiteral("dominio"))) {
        r.insert(QStringLiteral("dominio"), dominio);
        r.insert(QStringLiteral("dominio_url"),
            dominio.isEmpty() ? QString() : QStringLiteral("https://") + dominio);
    }
    return Resposta::json(r);
}

Resposta foto(Simulador& s, const Pedido& p, const QString& idLocal, const QString& id)
{
    // The size comes in the query string and becomes the last part of the storage key, so any
    // other word is refused before it can create an entry fotosDe would misread.
    const QString tamanho = p.consulta.queryItemValue(QStringLiteral("tamanho"));
    if (tamanho != QLatin1String("grande") && tamanho != QLatin1String("miniatura"))
        return recusa(422, QStringLiteral("dados_invalidos"));
    const QByteArray& b = p.corpo;
    // FF D8 opens a JPEG. The minimum of 4 bytes comes first so that at(0) and at(1) are within
    // range.
    if (b.size() < 4 || quint8(b.at(0)) != 0xFF || quint8(b.at(1)) != 0xD8)
        return recusa(422, QStringLiteral("nao_e_jpeg"));
    if (jpegComApp1(b))
        return recusa(422, QStringLiteral("foto_com_metadados"));
    // The limits are 600 KiB (600 × 1024 = 614400) for the large file and 80 KiB (81920) for the
    // miniature. A file of exactly the limit passes.
    if (b.size() > (tamanho == QLatin1String("grande") ? 614400 : 81920))
        return recusa(413, QStringLiteral("foto_grande"));
    // The id is the first 16 hexadecimal digits of the hash, in lower case, so it ties the name to
    // the content. The miniature has other bytes and cannot match that hash, so it is stored under
    // the id it was sent with.
    if (tamanho == QLatin1String("grande")
        && QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex().left(16)
            != id.toLatin1())
        return recusa(422, QStringLiteral("foto_id_diferente"));
    QVariantMap fotos = mapa(s, kFotos);
    // Sending the same photo and size again replaces the stored bytes, so a client may repeat an
    // upload.
    fotos.insert(idLocal + u'/' + id + u'/' + tamanho, b);
    s.estado().insert(kFotos, fotos);
    return vazia(201);
}

Resposta anuncio(Simulador& s, const Pedido& p, const QString& idLocal)
{
    const QVariantMap cfg = mapa(s, kConfig);
    // Without a configuration there is no url to build the listing's address from.
    if (cfg.isEmpty())
        return recusa(409, QStringLiteral("sem_config"));
    const QJsonObject o = QJsonDocument::fromJson(p.corpo).object();
    const QString situacao = o.value(QStringLiteral("situacao")).toString();
    // Both values must be present and well formed, whichever kind of deal is meant. The IBGE code
    // is checked for its 7 characters and not against a list of cities.
    if (o.value(QStringLiteral("titulo")).toString().trimmed().isEmpty()
        || (situacao != QLatin1String("publicado") && situacao != QLatin1String("pausado"))
        || o.value(QStringLiteral("cidade")).toString().isEmpty()
        || o.value(QStringLiteral("uf")).toString().isEmpty()
        || o.value(QStringLiteral("codigo_ibge")).toString().size() != 7
        || !decimal(o.value(QStringLiteral("valor_aluguel")))
        || !decimal(o.value(QStringLiteral("valor_venda"))))
        return recusa(422, QStringLiteral("dados_invalidos"));
    // Both sizes of each listed photo must be stored already. An unknown id gives a pair of false
    // values and is refused in the same way as a photo with one size missing. A listing without
    // photos passes.
    const auto temos = fotosDe(s, idLocal);
    for (const QJsonValue& v : o.value(QStringLiteral("fotos")).toArray()) {
        const auto par = temos.value(v.toObject().value(QStringLiteral("id")).toString());
        if (!par.first || !par.second)
            return recusa(409, QStringLiteral("foto_desconhecida"));
    }
    QVariantMap lista = mapa(s, kLista);
    if (o.value(QStringLiteral("destaque")).toBool()) {
        // Starts at 1 for the listing being sent, and its stored version is skipped below so that
        // it is not counted twice. With 5 others highlighted the total is 6 and passes, with 6
        // others it is 7 and is refused.
        int destaques = 1;
        for (auto it = lista.cbegin(); it != lista.cend(); ++it)
            if (it.key() != idLocal
                && it.value()
                       .toMap()
                       .value(QStringLiteral("dados"))
                       .toMap()
                       .value("destaque")
                       .toBool())
                ++destaques;
        if (destaques > 6)
            return recusa(409, QStringLiteral("destaques_demais"));
    }
    // Starts from the stored entry, so fields this method does not set, such as retirado_motivo,
    // survive an update.
    QVariantMap a = lista.value(idLocal).toMap();
    // A code is handed out on the first acceptance and kept on later updates. The checks above
    // come first, so a refused request uses up no number. The first listing gets V1001 and the
    // next new one V1002.
    if (a.value(QStringLiteral("codigo")).toString().isEmpty()) {
        const int n = s.estado().value(QStringLiteral("anuncios.proximo_codigo"), 1001).toInt();
        s.estado().insert(QStringLiteral("anuncios.proximo_codigo"), n + 1);
        a.insert(QStringLiteral("codigo"), QStringLiteral("V%1").arg(n));
    }
    const QString codigo = a.value(QStringLiteral("codigo")).toString();
    a.insert(QStringLiteral("url"), cfg.value(QStringLiteral("url")).toString() + u'#' + codigo);
    a.insert(QStringLiteral("situacao"), situacao);
    a.insert(QStringLiteral("situacao_servidor"), situacao);
    // Worked out at this moment and stored. A later change to aparecer_no_portal or to
    // anuncios.cliente_liberado shows up here when the listing is sent again.
    a.insert(QStringLiteral("no_portal"),
        situacao == QLatin1String("publicado")
            && cfg.value(QStringLiteral("aparecer_no_portal")).toBool()
            && s.estado().value(QStringLiteral("anuncios.cliente_liberado"), true).toBool());
    a.insert(QStringLiteral("dados"), o.toVariantMap());
    lista.insert(idLocal, a);
    s.estado().insert(kLista, lista);
    return Resposta::json(
        {{QStringLiteral("codigo"), codigo}, {QStringLiteral("url"), a.value("url")}});
}

// Erases the listing together with its photos. Sending the same id again therefore starts over:
// the photos must be uploaded anew and the listing receives a new code.
Resposta retirar(Simulador& s, const QString& idLocal)
{
    QVariantMap lista = mapa(s, kLista);
    if (!lista.contains(idLocal))
        return recusa(404, QStringLiteral("nao_encontrado"));
    lista.remove(idLocal);
    s.estado().insert(kLista, lista);
    QVariantMap fotos = mapa(s, kFotos);
    // keys() returns a separate list, so removing from the map inside the loop does not disturb
    // the iteration. The slash in the prefix keeps the removal of 1 from taking the photos of 12.
    for (const QString& k : fotos.keys())
        if (k.startsWith(idLocal + u'/'))
            fotos.remove(k);
    s.estado().insert(kFotos, fotos);
    return vazia();
}

QString html(const QString& texto)
{
    return texto.toHtmlEscaped();
}

Resposta paginaDaVitrine(Simulador& s, const QString& slug)
{
    const QVariantMap cfg = mapa(s, kConfig);
    // A single vitrine exists at a time. Before any configuration the stored slug is empty and
    // cannot equal the requested one, so this also covers that case.
    if (cfg.value(QStringLiteral("slug")).toString() != slug)
        return Resposta::texto("<html><body>Vitrine desconhecida</body></html>", 404, "text/html");
    QString corpo = QStringLiteral("<html><head><meta charset='utf-8'><title>%1</title></head>"
                                   "<body><h1>%1</h1>")
                        .arg(html(cfg.value(QStringLiteral("nome_exibicao")).toString()));
    const QVariantMap lista = mapa(s, kLista);
    for (auto it = lista.cbegin(); it != lista.cend(); ++it) {
        const QVariantMap a = it.value().toMap();
        // A paused listing stays in the state and in the API reply but not on the page. The test
        // reads situacao_servidor, so changing that field in the state is enough to hide a
        // listing.
        if (a.value(QStringLiteral("situacao_servidor")).toString() != QLatin1String("publicado"))
            continue;
        const QVariantMap d = a.value(QStringLiteral("dados")).toMap();
        const QString codigo = a.value(QStringLiteral("codigo")).toString();
        // The texts go in through one arg call, which replaces the markers in a single pass: a
        // title that contains "%3" is shown as it is. The code serves as the element id, which is
        // where the "#V1001" at the end of a listing's url points.
        corpo += QStringLiteral("<div class='anuncio' id='%1'><h2>%2</h2><p>%3 - %4/%5</p>")
                     .arg(html(codigo), html(d.value(QStringLiteral("titulo")).toString()),
                         html(d.value(QStringLiteral("bairro")).toString()),
                         html(d.value(QStringLiteral("cidade")).toString()),
                         html(d.value(QStringLiteral("uf")).toString()));
        // The path is relative to the vitrine's url, which has no final slash: from /site/sol-lua,
        // "f/V1001/..." leads to /site/f/V1001/..., the photo route registered below.
        for (const QVariant& f : d.value(QStringLiteral("fotos")).toList())
            corpo += QStringLiteral("<img src='f/%1/%2-m.jpg'>")
                         .arg(html(codigo), html(f.toMap().value(QStringLiteral("id")).toString()));
        corpo += QStringLiteral("</div>");
    }
    corpo += QStringLiteral("</body></html>");
    return Resposta::texto(corpo.toUtf8(), 200, "text/html; charset=utf-8");
}

// The site address carries the public code, while photos are stored by id_local, so the listing is
// searched by code to find the key. Whether it is published or paused makes no difference here.
Resposta arquivoDaFoto(Simulador& s, const QString& codigo, const QString& id, bool grande)
{
    const QVariantMap lista = mapa(s, kLista);
    for (auto it = lista.cbegin(); it != lista.cend(); ++it) {
        if (it.value().toMap().value(QStringLiteral("codigo")).toString() != codigo)
            continue;
        QByteArray b = mapa(s, kFotos)
                           .value(it.key() + u'/' + id + u'/'
                               + (grande ? QStringLiteral("grande") : QStringLiteral("miniatura")))
                           .toByteArray();
        if (b.isEmpty())
            break;
        // Flips bits of the middle byte of the local copy. The size stays the same but the SHA-256
        // no longer matches the id, so a client that checks the hash notices. The stored photo is
        // unchanged.
        if (grande && s.estado().value(QStringLiteral("anuncios.corromper")).toString() == id)
            b[b.size() / 2] = char(b.at(b.size() / 2) ^ 0x5a);
        return Resposta::texto(b, 200, "image/jpeg");
    }
    return Resposta::texto("não há", 404);
}

// Registration happens while this constant is initialised, so no other code has to call into this
// file by name. The routes keep a pointer to the Simulador and must not outlive it.
const bool registrado = Simulador::registrarServico(QStringLiteral("anuncios"), [](Simulador& s) {
    Simulador* sim = &s;
    // Com o token conferido antes de cada rota da API.
    const auto api = [sim](const QByteArray& metodo, const QString& padrao,
                         std::function<Resposta(const Pedido&, const QStringList&)> rota) {
        sim->rota(metodo, padrao, [sim, rota](const Pedido& p, const QStringList& c) {
            // A refusal returns here, before the handler runs and before the delay is looked up,
            // so it changes nothing in the stored listings.
            if (const auto r = semCredencial(*sim, p))
                return *r;
            // The handler runs first and the delay is attached to its finished reply, so the state
            // has already changed while the client waits. Without an entry for this method and
            // path, the reply keeps the delay it had.
            Resposta r = rota(p, c);
            // A resposta de verdade, só que demorada (para os testes pegarem a conversa no meio).
            r.atrasoMs = sim->estado()
                             .value(QStringLiteral("anuncios.atrasos"))
                             .toMap()
                             .value(QString::fromLatin1(p.metodo) + u' ' + p.caminho, r.atrasoMs)
                             .toInt();
            return r;
        });
    };

    api("GET", QStringLiteral("/v1/anuncios"),
        [sim](const Pedido&, const QStringList&) { return estado(*sim); });
    api("PUT", QStringLiteral("/v1/anuncios/(\\d+)"),
        [sim](const Pedido& p, const QStringList& c) { return anuncio(*sim, p, c.value(0)); });
    api("DELETE", QStringLiteral("/v1/anuncios/(\\d+)"),
        [sim](const Pedido&, const QStringList& c) { return retirar(*sim, c.value(0)); });
    api("PUT", QStringLiteral("/v1/anuncios/(\\d+)/fotos/([^/]+)"),
        [sim](const Pedido& p, const QStringList& c) {
            return foto(*sim, p, c.value(0), c.value(1));
        });
    api("PUT", QStringLiteral("/v1/anuncios/corretores/(\\d+)/foto"),
        [sim](const Pedido& p, const QStringList& c) {
            // Only the hash is kept, enough for estado to let the client see whether its photo is
            // the current one.
            QVariantMap m = mapa(*sim, kCorretores);
            m.insert(c.value(0),
                QString::fromLatin1(
                    QCryptographicHash::hash(p.corpo, QCryptographicHash::Sha256).toHex()));
            sim->estado().insert(kCorretores, m);
            return vazia();
        });
    api("DELETE", QStringLiteral("/v1/anuncios/corretores/(\\d+)/foto"),
        [sim](const Pedido&, const QStringList& c) {
            QVariantMap m = mapa(*sim, kCorretores);
            // Removing an agent without a photo also answers 204, so the call can be repeated. The
            // logotipo removal below differs and answers 404.
            m.remove(c.value(0));
            sim->estado().insert(kCorretores, m);
            return vazia();
        });
    api("PUT", QStringLiteral("/v1/anuncios/config"),
        [sim](const Pedido& p, const QStringList&) { return config(*sim, p); });
    api("PUT", QStringLiteral("/v1/anuncios/config/logotipo"),
        [sim](const Pedido& p, const QStringList&) {
            // The limit is 200 KiB, 200 × 1024 = 204800, and exactly that size passes.
            if (p.corpo.size() > 204800)
                return recusa(413, QStringLiteral("logotipo_grande"));
            // Decided by the opening bytes, PNG or JPEG, whatever content type the request
            // declares.
            if (!p.corpo.startsWith("\x89PNG") && !p.corpo.startsWith("\xff\xd8"))
                return recusa(422, QStringLiteral("nao_e_imagem"));
            sim->estado().insert(kLogo, p.corpo);
            return vazia();
        });
    api("DELETE", QStringLiteral("/v1/anuncios/config/logotipo"),
        [sim](const Pedido&, const QStringList&) {
            if (!sim->estado().contains(kLogo))
                return recusa(404, QStringLiteral("sem_logotipo"));
            sim->estado().remove(kLogo);
            return vazia();
        });
    api("GET", QStringLiteral("/v1/anuncios/modelos"), [sim](const Pedido&, const QStringList&) {
        const QVariant m = sim->estado().value(QStringLiteral("anuncios.modelos"));
        // A catalogue placed in the state replaces the built-in one entirely, including its
        // versao.
        if (m.isValid())
            return Resposta::json(m.toMap());
        // Uns poucos modelos inteiros, com a página de exemplo no site do simulador.
        const auto modelo = [sim](const char* codigo, const char* nome, const char* descricao,
                                const char* arranjo, const char* topo, const char* cartao,
                                QStringList cores, bool escuro) {
            // The colours are taken by position: principal, destaque, fundo, texto. value() gives
            // an empty text for a missing one instead of failing.
            return QVariantMap{{QStringLiteral("codigo"), QString::fromUtf8(codigo)},
                {QStringLiteral("nome"), QString::fromUtf8(nome)},
                {QStringLiteral("descricao"), QString::fromUtf8(descricao)},
                {QStringLiteral("layout"), QString::fromUtf8(arranjo)},
                {QStringLiteral("topo"), QString::fromUtf8(topo)},
                {QStringLiteral("cartao"), QString::fromUtf8(cartao)},
                {QStringLiteral("fonte"), QStringLiteral("sans")},
                {QStringLiteral("principal"), cores.value(0)},
                {QStringLiteral("destaque"), cores.value(1)},
                {QStringLiteral("fundo"), cores.value(2)},
                {QStringLiteral("texto"), cores.value(3)}, {QStringLiteral("escuro"), escuro},
                {QStringLiteral("exemplo_url"),
                    sim->url() + QStringLiteral("/site/_modelo/") + QString::fromUtf8(codigo)}};
        };
        // The codes end up in exemplo_url, so they must stay within the lower-case letters, digits
        // and underscores that the /site/_modelo route accepts.
        const QVariantList modelos = {
            modelo("classico", "Clássico", "Azul-marinho e dourado, cartões em grade", "grade",
                "faixa", "arredondado", {"#1f3a5f", "#c9a227", "#ffffff", "#1d1d1f"}, false),
            modelo("terracota", "Terracota", "Tons de barro, lista com foto grande", "lista",
                "faixa", "reto", {"#b5562e", "#e8a87c", "#fffaf6", "#2b1d16"}, false),
            modelo("noite", "Noite", "Fundo escuro com azul-claro, fotos grandes", "mosaico",
                "capa", "reto", {"#4fc3f7", "#4fc3f7", "#121417", "#e6e6e6"}, true),
        };
        return Resposta::json({{QStringLiteral("versao"), QStringLiteral("1")},
            {QStringLiteral("modelos"), modelos}});
    });

    // Registered directly on the simulator and not through api, so a browser can open it without a
    // token.
    s.rota("GET", QStringLiteral("/site/([^/]+)/?"),
        [sim](const Pedido&, const QStringList& c) { return paginaDaVitrine(*sim, c.value(0)); });
    s.rota("GET", QStringLiteral("/site/_modelo/([a-z0-9_]+)"),
        [](const Pedido&, const QStringList& c) {
            return Resposta::texto("<!doctype html><title>Modelo " + c.value(0).toUtf8()
                    + "</title><p>Imóveis de exemplo no modelo " + c.value(0).toUtf8() + ".</p>",
                200, "text/html; charset=utf-8");
        });
    // The id pattern is the same 16 lower-case digits that foto demands of a large file. The
    // letter g picks the large file and m the miniature.
    s.rota("GET", QStringLiteral("/site/f/([^/]+)/([0-9a-f]{16})-(g|m)\\.jpg"),
        [sim](const Pedido&, const QStringList& c) {
            return arquivoDaFoto(*sim, c.value(0), c.value(1), c.value(2) == QLatin1String("g"));
        });
});

} // namespace
