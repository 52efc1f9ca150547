/*
 * Makes the daily copy of the database open on the default connection and, when SQLite reports
 * that database as damaged, looks for the newest sound copy so the error text can point to it.
 * CopiaSegura writes and checks the copies; the code here picks names, words the errors and
 * deletes the day's older copies, only after the new one is in place.
 */
#include "DbBackup.h"

#include "CopiaSegura.h"
#include "DbLocal.h"
#include "Relogio.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>

namespace DbBackup {

QString copiaBoaMaisNova(const QString& pasta)
{
    // QDir::Time sorts by modification time, newest first, so the first copy that passes is the
    // answer. The names could not give this order, as their day repeats each month.
    const QFileInfoList copias = QDir(pasta).entryInfoList(
        {QStringLiteral("db-*.db"), QStringLiteral("antes-da-atualizacao-*.db")}, QDir::Files,
        QDir::Time);
    for (const QFileInfo& c : copias) {
        if (CopiaSegura::conferir(c.absoluteFilePath(), nullptr, nullptr))
            return c.absoluteFilePath();
    }
    return {};
}

bool executar(QString* erro)
{
    return executar(Relogio::agora(), erro);
}

bool executar(const QDateTime& agora, QString* erro)
{
    auto falhar = [erro](const QString& motivo) {
        qWarning().noquote() << "[DbBackup] executar falhou:" << motivo;
        if (erro)
            *erro = QStringLiteral("Falha ao gerar backup: %1").arg(motivo);
        return false;
    };

    // The false keeps Qt from opening a closed connection just for the copy.
    QSqlDatabase db = QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
    if (!db.isOpen()) {
        if (erro)
            *erro = QStringLiteral("Banco de dados não está aberto.");
        return false;
    }

    const QString pasta = DbLocal::pastaDados() + QStringLiteral("/db-backup");
    DbLocal::criarPastaPrivada(pasta);
    CopiaSegura::limparTemporarios(pasta);
    // Only the day of the month goes into the name, so copies rotate: 5 March at 18:30 gives
    // db-05-18h30.db, and the loop at the end removes February's db-05-09h12.db.
    const QString dia = agora.toString(QStringLiteral("dd"));
    const QString nome
        = QStringLiteral("db-%1-%2h%3.db")
              .arg(dia, agora.toString(QStringLiteral("HH")), agora.toString(QStringLiteral("mm")));
    const QString destino = pasta + QLatin1Char('/') + nome;

    // Se a cópia nova falhar no meio, a do dia continua lá.
    QString motivo;
    if (!CopiaSegura::gravar(db, destino, &motivo)) {
        // Matches SQLite's own English text, "database disk image is malformed"; other failures,
        // such as a full disk, get the short message.
        if (!motivo.contains(QLatin1String("malformed")))
            return falhar(motivo);
        // O banco em uso está danificado: quem fecha o programa precisa saber
        // disso e de onde está a última cópia boa.
        const QString boa = copiaBoaMaisNova(pasta);
        qWarning().noquote() << "[DbBackup] o banco está danificado:" << motivo;
        if (erro)
            *erro = QStringLiteral("O banco de dados está danificado (%1) e a cópia de hoje não "
                                   "foi feita.\n\n")
                        .arg(motivo)
                + (boa.isEmpty() ? QStringLiteral("Nenhuma cópia boa foi encontrada em:\n")
                            + QDir::toNativeSeparators(pasta)
                                 : QStringLiteral("A cópia boa mais recente é:\n")
                            + QDir::toNativeSeparators(boa));
        return false;
    }

    // Só agora, com a nova no lugar, saem as outras do mesmo dia do mês.
    const QStringList antigas = QDir(pasta).entryList(
        {QStringLiteral("db-%1-*.db").arg(dia)}, QDir::Files | QDir::Hidden);
    // A second run within the same minute reuses the name, so the copy just written must be
    // skipped here.
    for (const QString& antiga : antigas)
        if (antiga != nome)
            QFile::remove(pasta + QLatin1Char('/') + antiga);
    return true;
}

} // namespace DbBackup
