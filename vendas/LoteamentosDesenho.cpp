// O desenho dos lotes: o documento "vindara-loteamento" com os contornos e o
// fundo, guardado em lote_contorno e loteamento_desenho.
#include "Loteamentos.h"

#include "Relogio.h"
#include "Sql.h"
#include "Transacao.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace Loteamentos {

namespace {

// Marker that a document must carry in its "formato" field for gravarDesenho to accept it.
const QString formato = QStringLiteral("vindara-loteamento");

// Empty or malformed text gives an empty array and no error, so a damaged record reads as having
// no points.
QJsonArray arrayDoTexto(const QString& texto)
{
    return QJsonDocument::fromJson(texto.toUtf8()).array();
}

QByteArray compacto(const QJsonArray& a)
{
    return QJsonDocument(a).toJson(QJsonDocument::Compact);
}

// The inverse of lerPontos: each point becomes [x, y], the form in which contours are stored.
QJsonArray pontosEmJson(const QPolygonF& p)
{
    QJsonArray a;
    for (const QPointF& ponto : p)
        a.append(QJsonArray{ponto.x(), ponto.y()});
    return a;
}

// O número do lote vem como texto ou como número (7 é o texto "7").
QString textoDe(const QJsonValue& v)
{
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 16);
    return v.toString();
}

} // namespace

// Skips any entry with fewer than two values and ignores values beyond the second, so
// [[0,0],[5],[10,0,3]] gives two points, (0,0) and (10,0). The result may therefore be shorter
// than the input, and callers check the minimum themselves: 3 for a contour, 2 for a background
// line.
QPolygonF lerPontos(const QJsonArray& pontos)
{
    QPolygonF r;
    for (const QJsonValue& v : pontos) {
        const QJsonArray xy = v.toArray();
        if (xy.size() >= 2)
            r << QPointF(xy.at(0).toDouble(), xy.at(1).toDouble());
    }
    return r;
}

// ok stays false until the last step, so every early return reports failure together with an empty
// drawing, never half of one.
Desenho carregarDesenho(qint64 idGrupo, bool* ok)
{
    Desenho d;
    *ok = false;
    QSqlQuery q;
    q.setForwardOnly(true);
    if (!Sql::executar(q,
            QStringLiteral("SELECT c.id_imovel, c.pontos FROM lote_contorno c JOIN imoveis i ON "
                           "i.id = c.id_imovel WHERE i.id_grupo = ? AND i.ativo = 1 AND "
                           "c.pontos <> ''"),
            {idGrupo}))
        return {};
    while (q.next()) {
        const QPolygonF p = lerPontos(arrayDoTexto(q.value(1).toString()));
        if (p.size() >= 3)
            d.contornos.insert(q.value(0).toLongLong(), p);
    }
    // next() returns false both at the end of the rows and on an error; without this check an
    // interrupted read would pass for a smaller drawing.
    if (q.lastError().isValid())
        return {};
    bool lido = false;
    const QString fundo = Sql::valor(QStringLiteral("SELECT fundo FROM loteamento_desenho WHERE "
                                                    "id_grupo = ?"),
        {idGrupo}, &lido)
                              .toString();
    if (!lido)
        return {};
    // The background is an array of lines, each an array of points; lines left with fewer than 2
    // points are dropped.
    for (const QJsonValue& v : arrayDoTexto(fundo)) {
        const QPolygonF linha = lerPontos(v.toArray());
        if (linha.size() >= 2)
            d.fundo << linha;
    }
    *ok = true;
    return d;
}

// Matches each lot of the document to a registered one by block and number, then writes contours,
// measures and background in one transaction. The two lists serve the caller's message:
// naoCadastrados has lots of the file with no match, semContorno has registered lots that got no
// contour from this file. Contours stored earlier for lots the file does not bring are not removed
// here.
bool gravarDesenho(qint64 idGrupo, const QByteArray& json, int* comContorno,
    QStringList* naoCadastrados, QStringList* semContorno, QString* erro)
{
    *comContorno = 0;
    naoCadastrados->clear();
    semContorno->clear();
    QJsonParseError analise;
    const QJsonObject doc = QJsonDocument::fromJson(json, &analise).object();
    if (analise.error != QJsonParseError::NoError
        || doc.value(QStringLiteral("formato")).toString() != formato) {
        *erro = QStringLiteral("Este arquivo não é um desenho de loteamento do Vindara (o arquivo "
                               "de contornos gerado do DWG/DXF).");
        return false;
    }
    bool lido = false;
    const QList<Lote> cadastrados = lotes(idGrupo, &lido);
    if (!lido) {
        *erro = QStringLiteral("Não foi possível ler os lotes do loteamento.");
        return false;
    }
    // The separator keeps the pairs apart: block "1" with lot "23" and block "12" with lot "3"
    // would both be "123" without it.
    QHash<QString, qint64> porChave;
    for (const Lote& l : cadastrados)
        porChave.insert(l.quadra + QLatin1Char('|') + l.lote, l.idImovel);

    // From here on, every return before confirmar() abandons the whole import, including contours
    // already written in the loop.
    Transacao t;
    if (!t.aberta()) {
        *erro = QStringLiteral("Não foi possível gravar o desenho: ") + t.erro();
        return false;
    }
    QSet<qint64> desenhados;
    const QJsonArray lotesDoDoc = doc.value(QStringLiteral("lotes")).toArray();
    for (const QJsonValue& v : lotesDoDoc) {
        const QJsonObject o = v.toObject();
        const QString quadra = normalizarQuadra(o.value(QStringLiteral("quadra")).toString());
        const QString numero = normalizarLote(textoDe(o.value(QStringLiteral("lote"))));
        // A key that is not in the hash yields 0, which no stored lot uses as its id.
        const qint64 id = porChave.value(quadra + QLatin1Char('|') + numero);
        if (id <= 0) {
            *naoCadastrados << quadra + numero;
            continue;
        }
        const QPolygonF pontos = lerPontos(o.value(QStringLiteral("pontos")).toArray());
        // The lot exists but its shape is unusable. As it does not enter desenhados, it is
        // reported in semContorno and not in naoCadastrados.
        if (pontos.size() < 3)
            continue;
        QString erroBanco;
        // Importing again replaces the lot's contour instead of adding a second row.
        if (!Sql::executarPreparado(
                QStringLiteral("INSERT INTO lote_contorno (id_imovel, pontos) VALUES "
                               "(?, ?) ON CONFLICT(id_imovel) DO UPDATE SET pontos = "
                               "excluded.pontos"),
                {id, QString::fromUtf8(compacto(pontosEmJson(pontos)))}, &erroBanco)) {
            *erro = QStringLiteral("Não foi possível gravar o contorno: ") + erroBanco;
            return false;
        }
        // A field missing from the document reads as 0, and 0 means "not given": the stored value
        // stays. A lot with frente 12 and no fundos changes frente_m to 12 and leaves fundos_m
        // alone. Latitude and longitude are written only as a pair, when neither is 0.
        const double lat = o.value(QStringLiteral("lat")).toDouble();
        const double lon = o.value(QStringLiteral("lon")).toDouble();
        const double frente = o.value(QStringLiteral("frente")).toDouble();
        const double fundos = o.value(QStringLiteral("fundos")).toDouble();
        // As medidas vão com o contorno: a falha de uma desfaz o desenho todo.
        const bool medidas
            = (lat == 0 || lon == 0
                  || Sql::executarPreparado(QStringLiteral("UPDATE imoveis SET latitude = ?, "
                                                           "longitude = ? WHERE id = ?"),
                      {lat, lon, id}, &erroBanco))
            && (frente <= 0
                || Sql::executarPreparado(
                    QStringLiteral("UPDATE imoveis SET frente_m = ? WHERE id = ?"), {frente, id},
                    &erroBanco))
            && (fundos <= 0
                || Sql::executarPreparado(
                    QStringLiteral("UPDATE lote_dados SET fundos_m = ? WHERE id_imovel = ?"),
                    {fundos, id}, &erroBanco));
        if (!medidas) {
            *erro = QStringLiteral("Não foi possível gravar as medidas do lote: ") + erroBanco;
            return false;
        }
        desenhados.insert(id);
        ++*comContorno;
    }
    // Uses the same keys without the separator, so "A|12" is shown as "A12", the same form as in
    // naoCadastrados.
    for (auto it = porChave.cbegin(); it != porChave.cend(); ++it)
        if (!desenhados.contains(it.value()))
            *semContorno << QString(it.key()).remove(QLatin1Char('|'));
    // A QHash has no defined order; sorting gives the user a stable list. It comes before the
    // check below so that both lists are complete even when nothing matched.
    std::sort(semContorno->begin(), semContorno->end());
    if (*comContorno == 0) {
        // Nada combinou: desfaz, e o fundo de antes continua valendo.
        *erro = QStringLiteral("Nenhum lote do arquivo combina com os lotes cadastrados (pela "
                               "quadra e o número).");
        return false;
    }
    // A document without "fundo" gives an empty array, which replaces the earlier background with
    // "[]".
    const QJsonValue fundo = doc.value(QStringLiteral("fundo"));
    QString erroBanco;
    if (!Sql::executar(QStringLiteral("INSERT INTO loteamento_desenho (id_grupo, fundo, origem, "
                                      "alterado_em) VALUES (?, ?, ?, ?) ON CONFLICT(id_grupo) DO "
                                      "UPDATE SET fundo = excluded.fundo, origem = "
                                      "excluded.origem, alterado_em = excluded.alterado_em"),
            {idGrupo, QString::fromUtf8(compacto(fundo.toArray())),
                doc.value(QStringLiteral("origem")).toString(), Relogio::agoraTexto()},
            &erroBanco)) {
        *erro = QStringLiteral("Não foi possível gravar o desenho: ") + erroBanco;
        return false;
    }
    if (!t.confirmar()) {
        *erro = QStringLiteral("Não foi possível gravar o desenho: ") + t.erro();
        return false;
    }
    return true;
}

// Removes the contours one by one and then the background, all in one transaction. apagados
// receives the count only after the commit, so it stays 0 on any failure.
bool apagarDesenho(qint64 idGrupo, int* apagados, QString* erro)
{
    *apagados = 0;
    Transacao t;
    if (!t.aberta()) {
        *erro = QStringLiteral("Não foi possível apagar o desenho: ") + t.erro();
        return false;
    }
    QSqlQuery q;
    QString erroBanco;
    // Unlike carregarDesenho, this does not filter by active property, so contours of inactive
    // lots go too.
    if (!Sql::executar(q,
            QStringLiteral("SELECT c.id_imovel FROM lote_contorno c JOIN imoveis i ON i.id = "
                           "c.id_imovel WHERE i.id_grupo = ?"),
            {idGrupo}, &erroBanco)) {
        // Sem a lista, apagar só o fundo deixaria contornos órfãos do desenho.
        *erro = QStringLiteral("Não foi possível apagar o contorno: ") + erroBanco;
        return false;
    }
    // The ids are gathered before the first DELETE, so the table is not changed while the query is
    // still walking through it.
    QList<qint64> ids;
    while (q.next())
        ids << q.value(0).toLongLong();
    int n = 0;
    for (const qint64 id : ids) {
        if (!Sql::executar(QStringLiteral("DELETE FROM lote_contorno WHERE id_imovel = ?"), {id},
                &erroBanco)) {
            *erro = QStringLiteral("Não foi possível apagar o contorno: ") + erroBanco;
            return false;
        }
        ++n;
    }
    if (!Sql::executar(QStringLiteral("DELETE FROM loteamento_desenho WHERE id_grupo = ?"),
            {idGrupo}, &erroBanco)) {
        *erro = QStringLiteral("Não foi possível apagar o desenho: ") + erroBanco;
        return false;
    }
    if (!t.confirmar()) {
        *erro = QStringLiteral("Não foi possível apagar o desenho: ") + t.erro();
        return false;
    }
    *apagados = n;
    return true;
}

} // namespace Loteamentos
