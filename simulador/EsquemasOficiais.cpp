/*
 * Copies the 1.01 schemas to a working folder, rewriting one pattern in a single file and passing
 * the rest through byte by byte. The rewritten file must match a fixed digest before it is
 * written. A failure returns an empty path, but files copied before it stay in the folder.
 */
#include "EsquemasOficiais.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

namespace EsquemasOficiais {

namespace {

QByteArray lerArquivo(const QString& caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

bool gravarArquivo(const QString& caminho, const QByteArray& bytes)
{
    QFile f(caminho);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

QString copia101Corrigida(const QString& referencias, const QString& pasta, QString* erro)
{
    const QString copia = pasta + QStringLiteral("/esquemas-1.01");
    QDir().mkpath(copia);
    const QDir origem(referencias + QStringLiteral("/1.01"));
    const QStringList arquivos = origem.entryList({QStringLiteral("*.xsd")}, QDir::Files);
    if (arquivos.isEmpty()) {
        *erro = QStringLiteral("sem esquemas em ") + origem.path();
        return QString();
    }
    // Schema patterns already match the whole value, so the anchors add nothing. Read literally,
    // they would refuse "00001" for lacking "^" and "$"; the corrected pattern accepts it.
    const QByteArray padrao = "value=\"^0{0,4}\\d{1,5}$\"";
    for (const QString& a : arquivos) {
        QByteArray b = lerArquivo(origem.filePath(a));
        if (a == QLatin1String("tiposSimples_v1.01.xsd")) {
            // A missing pattern stops the copy, since replace() would otherwise change nothing
            // silently.
            if (!b.contains(padrao)) {
                *erro = QStringLiteral("o padrão de TSSerieDPS mudou em ") + a;
                return QString();
            }
            // The digest below covers the whole file, so changing this replacement or the source
            // file requires a new digest.
            b.replace(padrao, "value=\"0{0,4}\\d{1,5}\"");
            // O resumo que resources/nfse/README.md dá para a cópia corrigida.
            if (QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex()
                != "0d07f9c607af4df1449d21ccedd8eb1ef30df04f21f9f50f4e2f18a805a762fa") {
                *erro = QStringLiteral("a cópia corrigida de ") + a
                    + QStringLiteral(" não tem o resumo esperado");
                return QString();
            }
        }
        if (!gravarArquivo(copia + QLatin1Char('/') + a, b)) {
            *erro = QStringLiteral("não gravou ") + a;
            return QString();
        }
    }
    return copia;
}

} // namespace EsquemasOficiais
