/*
 * Turns the result of the database check into what the user can be offered, and swaps a damaged
 * file for a local copy. Both functions only report back; the boxes and the reopening belong to
 * the caller.
 */
#include "Partida.h"

#include "DbLocal.h"

#include <QDateTime>
#include <QDebug>
#include <QFileInfo>
#include <QSqlDatabase>

namespace Partida {

BancoAoAbrir avaliarConferencia(DbLocal::Integridade r, const QString& motivo)
{
    BancoAoAbrir b;
    b.motivo = motivo;
    // Any result other than Danificado lets the database open; the reason still goes back to the
    // caller.
    if (r != DbLocal::Integridade::Danificado)
        return b;
    qWarning().noquote() << "[Partida] banco danificado:" << b.motivo;
    b.danificado = true;
    b.copia = DbLocal::copiaBoaMaisNova();
    if (!b.copia.isEmpty()) {
        b.quando
            = QFileInfo(b.copia).lastModified().toString(QStringLiteral("dd/MM/yyyy 'às' HH:mm"));
        b.antesDaRede = DbLocal::copiaDeAntesDaRede(b.copia, DbLocal::caminhoBanco());
    }
    return b;
}

bool usarCopia(const QString& copia, QString* guardado, QString* erro)
{
    QString e;
    // A troca só roda sem conexão deste processo no arquivo.
    if (QSqlDatabase::contains(QSqlDatabase::defaultConnection)) {
        // `false` fetches the connection without opening it. The temporary handle is gone by the
        // end of this line, as removeDatabase needs no handle still in use.
        QSqlDatabase::database(QSqlDatabase::defaultConnection, false).close();
        QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
    }
    if (!DbLocal::prepararCopiaParaTroca(copia, &e)) {
        qWarning().noquote() << "[Partida] cópia para a troca:" << e;
        *erro = QStringLiteral("Não foi possível usar a cópia (%1). Nada foi alterado.").arg(e);
        return false;
    }
    // Carries the error on failure and the notice on success. From "A\n\nB\n\nC" `guardado` keeps
    // "B\n\nC"; without a blank line it ends up empty.
    QString texto;
    if (!DbLocal::aplicarRestauracaoPendente(&texto)) {
        qWarning().noquote() << "[Partida] troca pela cópia:" << texto;
        *erro = texto;
        return false;
    }
    // Sem o "Backup restaurado" da recuperação: aqui foi a cópia local.
    *guardado = texto.section(QStringLiteral("\n\n"), 1);
    return true;
}

} // namespace Partida
