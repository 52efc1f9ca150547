#include "DbBackup.h"

#include "DbLocal.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace DbBackup {

bool executar(QString* erro)
{
    return executar(QDateTime::currentDateTime(), erro);
}

bool executar(const QDateTime& agora, QString* erro)
{
    auto falhar = [erro](const QString& motivo) {
        qWarning().noquote() << "[DbBackup] executar falhou:" << motivo;
        if (erro)
            *erro = QStringLiteral("Falha ao gerar backup: %1").arg(motivo);
        return false;
    };

    QSqlDatabase db = QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
    if (!db.isOpen()) {
        if (erro)
            *erro = QStringLiteral("Banco de dados não está aberto.");
        return false;
    }

    const QString pasta = DbLocal::pastaDados() + QStringLiteral("/db-backup");
    DbLocal::criarPastaPrivada(pasta);
    const QString dia = agora.toString(QStringLiteral("dd"));
    const QString nome
        = QStringLiteral("db-%1-%2h%3.db")
              .arg(dia, agora.toString(QStringLiteral("HH")), agora.toString(QStringLiteral("mm")));
    const QString destino = pasta + QLatin1Char('/') + nome;

    // A cópia nova nasce com outro nome: se falhar no meio, a do dia continua lá.
    const QString temporario = destino + QStringLiteral(".tmp");
    QFile::remove(temporario);
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("VACUUM INTO ?"));
        q.addBindValue(temporario);
        if (!q.exec()) {
            const QString motivo = q.lastError().text();
            QFile::remove(temporario);
            return falhar(motivo);
        }
    }
    DbLocal::tornarArquivoPrivado(temporario);

    // rename() troca o arquivo de uma vez, mesmo que já exista um com o nome.
    if (std::rename(
            QFile::encodeName(temporario).constData(), QFile::encodeName(destino).constData())
        != 0) {
        const QString motivo = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(temporario);
        return falhar(motivo);
    }

    // Só agora, com a nova no lugar, saem as outras do mesmo dia do mês.
    const QStringList antigas = QDir(pasta).entryList(
        {QStringLiteral("db-%1-*.db").arg(dia)}, QDir::Files | QDir::Hidden);
    for (const QString& antiga : antigas)
        if (antiga != nome)
            QFile::remove(pasta + QLatin1Char('/') + antiga);
    return true;
}

} // namespace DbBackup
