// A leitura do que o serviço do celular manda, sem banco nem rede: a página do
// registro e os campos de cada lançamento. O alvo de entradas estragadas
// (testes/vistorias) compila este arquivo só com o DoServico.
#include "VistoriaCampo.h"

#include "DoServico.h"

#include <QJsonArray>

#include <algorithm>

namespace VistoriaCampo {

namespace {

constexpr int maiorProvisorio = 60;

} // namespace

QString lerTexto(const QJsonObject& o, const QString& chave, int limite)
{
    const QJsonValue v = o.value(chave);
    return v.isString() ? v.toString().left(limite) : QString();
}

qint64 idNumerico(const QJsonValue& v)
{
    return DoServico::inteiro(v);
}

QString idProvisorio(const QJsonValue& v)
{
    if (!v.isString())
        return {};
    const QString t = v.toString();
    return t.size() <= maiorProvisorio ? t : QString();
}

QList<Entrada> lerLancamentos(const QJsonObject& json, int porPagina, bool* mais)
{
    QList<Entrada> entradas;
    const QJsonArray lista = json.value(QStringLiteral("lancamentos")).toArray();
    for (const QJsonValue& v : lista) {
        const QJsonObject l = v.toObject();
        // seq 0 marca o número de ordem que não vale: a entrada é recusada (e
        // anotada) sem levar a confirmação para um lugar qualquer.
        const qint64 seq = DoServico::inteiro(l.value(QStringLiteral("seq")));
        entradas << Entrada{seq, lerTexto(l, QStringLiteral("id"), 200),
            lerTexto(l, QStringLiteral("tipo"), 40), lerTexto(l, QStringLiteral("sha256"), 200)};
    }
    std::stable_sort(entradas.begin(), entradas.end(),
        [](const Entrada& a, const Entrada& b) { return a.seq < b.seq; });
    bool haMais = json.value(QStringLiteral("mais")).toBool();
    // Uma página maior que a pedida: o resto vem na próxima.
    if (entradas.size() > porPagina) {
        entradas.resize(porPagina);
        haMais = true;
    }
    if (mais)
        *mais = haMais;
    return entradas;
}

} // namespace VistoriaCampo
