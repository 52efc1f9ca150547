/*
 * Runs NFS-e XML through xmllint and handles the whole-file reads and writes around it. validar
 * depends on gravarArquivo to put the XML on disk first, because xmllint is given a path.
 */
#include "EsquemasNfse.h"

#include "EsquemasOficiais.h"

#include <QFile>
#include <QProcess>

namespace Apoio::EsquemasNfse {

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
    // A short write counts as failure, so a truncated file is not taken for a complete one.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QString copia101Corrigida(const QString& referencias, const QString& pasta, QString* erro)
{
    return EsquemasOficiais::copia101Corrigida(referencias, pasta, erro);
}

bool validar(const QByteArray& xml, const QString& esquema, const QString& pasta, QString* saida)
{
    const QString arquivo = pasta + QStringLiteral("/esquema.xml");
    if (!gravarArquivo(arquivo, xml)) {
        *saida = QStringLiteral("não gravou ") + arquivo;
        return false;
    }
    QProcess p;
    // Merged so that schema errors, which xmllint writes to stderr, reach saida through readAll.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("xmllint"),
        {QStringLiteral("--nonet"), QStringLiteral("--noout"), QStringLiteral("--schema"), esquema,
            arquivo});
    // Also covers a program that could not be started.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) {
        *saida = p.errorString();
        return false;
    }
    *saida = QString::fromLocal8Bit(p.readAll());
    return p.exitCode() == 0;
}

} // namespace Apoio::EsquemasNfse
