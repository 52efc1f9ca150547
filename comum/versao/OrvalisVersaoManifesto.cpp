/*
 * Reads the update manifest and decides whether one version is newer than another. lerManifesto
 * parses the JSON body, checks that it is for the expected program and for Linux, and accepts its
 * version only through versaoValida. That check and maisNova both rely on numeros, which turns
 * version text into a list of 64-bit numbers, so an unparsable version is rejected in one and
 * counts as not newer in the other.
 */
#include "OrvalisVersaoManifesto.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

namespace OrvalisVersao {

namespace {

constexpr qsizetype kMaiorVersao = 64;

} // namespace

bool enderecoAceito(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    const QString h = url.host();
    return url.scheme() == QLatin1String("http")
        && (h == QLatin1String("127.0.0.1") || h == QLatin1String("::1")
            || h == QLatin1String("localhost"));
}

// The pattern checks only the shape; the call to numeros also rejects a part that overflows 64
// bits. "99999999999999999999" fits the pattern and the length limit, yet numeros returns an empty
// list for it.
bool versaoValida(const QString& versao)
{
    static const QRegularExpression forma(QStringLiteral("^[0-9]+(?:\\.[0-9]+)*$"));
    return versao.size() <= kMaiorVersao && forma.match(versao).hasMatch()
        && !numeros(versao).isEmpty();
}

Manifesto lerManifesto(const QByteArray& corpo, const QString& programa)
{
    Manifesto r;
    QJsonParseError erro;
    const QJsonDocument doc = QJsonDocument::fromJson(corpo, &erro);
    if (erro.error != QJsonParseError::NoError || !doc.isObject()) {
        r.motivo = QStringLiteral("o manifesto não é um objeto JSON");
        return r;
    }
    const QJsonObject m = doc.object();
    // A missing or non-string field reads as an empty string, so it fails the comparison just as a
    // wrong value does.
    if (m.value(QStringLiteral("programa")).toString() != programa
        || m.value(QStringLiteral("sistema")).toString() != QLatin1String("linux")) {
        r.motivo = QStringLiteral("o manifesto é de outro programa ou sistema");
        return r;
    }
    const QString versao = m.value(QStringLiteral("versao")).toString().trimmed();
    if (!versaoValida(versao)) {
        r.motivo = QStringLiteral("a versão do manifesto não é só números e pontos");
        return r;
    }
    r.ok = true;
    r.versao = versao;
    r.notas = m.value(QStringLiteral("notas")).toString();
    return r;
}

QList<qint64> numeros(const QString& versao)
{
    static const QRegularExpression inicio(QStringLiteral("^\\s*(\\d+(?:\\.\\d+)*)"));
    const QRegularExpressionMatch m = inicio.match(versao);
    QList<qint64> r;
    if (!m.hasMatch())
        return r;
    for (const QString& parte : m.captured(1).split(QLatin1Char('.'))) {
        bool ok = false;
        const qint64 n = parte.toLongLong(&ok);
        if (!ok) // número grande demais para 64 bits: não é uma versão
            return {};
        r << n;
    }
    return r;
}

// Compares as numbers, not as text: 1.10 against 1.9 differs at the second position, and 10 > 9
// makes it newer. If either text yields no numbers the answer is false, so no update is announced.
bool maisNova(const QString& versao, const QString& atual)
{
    const QList<qint64> a = numeros(versao);
    const QList<qint64> b = numeros(atual);
    if (a.isEmpty() || b.isEmpty())
        return false;
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (a[i] != b[i])
            return a[i] > b[i];
    }
    return a.size() > b.size();
}

} // namespace OrvalisVersao
