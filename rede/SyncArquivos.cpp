#include "SyncArquivos.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace SyncArquivos {

// Estado dos arquivos sincronizados: os já conferidos e os que aguardam.
bool criarTabelas(QString* erro)
{
    QSqlDatabase db = QSqlDatabase::database();
    for (const char* sql :
        {"CREATE TABLE IF NOT EXISTS sync_arquivos_ok (chave CHAR(64) PRIMARY KEY, "
         "em DATETIME DEFAULT '')",
            "CREATE TABLE IF NOT EXISTS sync_arquivos_espera (chave CHAR(64) PRIMARY KEY, "
            "ate DATETIME DEFAULT '')"}) {
        QSqlQuery q(db);
        if (!q.exec(QString::fromLatin1(sql))) {
            if (erro)
                *erro = q.lastError().text();
            return false;
        }
    }
    return true;
}

} // namespace SyncArquivos
