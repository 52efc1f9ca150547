// A leitura do que o serviço do celular manda, sem banco nem rede: a página do
// registro e os campos de cada lançamento. O alvo de entradas estragadas
// (testes/vistorias) compila este arquivo sozinho.
#include "VistoriaCampo.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace VistoriaCampo {

namespace {

constexpr int maiorProvisorio = 60;
// O maior id de entrada: vira parte de um nome de arquivo.
constexpr int maiorNome = 60;

// Um número inteiro de 1 a 2^53 (o que um número do JSON guarda sem perda); 0 fora disso.
qint64 inteiroPositivo(const QJsonValue& v)
{
    if (!v.isDouble())
        return 0;
    const double d = v.toDouble();
    if (!(d >= 1 && d <= 9007199254740992.0) || std::floor(d) != d)
        return 0;
    return qint64(d);
}

} // namespace

bool nomeSimples(const QString& id)
{
    if (id.isEmpty() || id.size() > maiorNome || id == QLatin1String(".")
        || id == QLatin1String(".."))
        return false;
    for (const QChar c : id)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20
            || c.unicode() == 0x7f)
            return false;
    return true;
}

QString lerTexto(const QJsonObject& o, const QString& chave, int limite)
{
    const QJsonValue v = o.value(chave);
    return v.isString() ? v.toString().left(limite) : QString();
}

qint64 idNumerico(const QJsonValue& v)
{
    return inteiroPositivo(v);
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
        const qint64 seq = inteiroPositivo(l.value(QStringLiteral("seq")));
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
