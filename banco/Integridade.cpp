#include "DbBackup.h"
#include "DbLocal.h"
#include "Sql.h"

#include "CopiaSegura.h"
#include "Descritor.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <sqlite3.h>
#include <unistd.h>

// A conferência do banco ao abrir: o quick_check do SQLite no arquivo inteiro
// (só para se o programa for embora) e a troca pela cópia boa.
namespace {

// Chamada pelo SQLite a cada punhado de instruções: pediram para parar, para.
int pediramParar(void* parar)
{
    return static_cast<const std::atomic_bool*>(parar)->load() ? 1 : 0;
}

} // namespace

namespace DbLocal {

void InterrupcaoDaConferencia::interromper()
{
    const std::lock_guard<std::mutex> trava(m_trava);
    if (m_alca)
        sqlite3_interrupt(m_alca);
}

void InterrupcaoDaConferencia::usar(sqlite3* alca)
{
    const std::lock_guard<std::mutex> trava(m_trava);
    m_alca = alca;
}

Integridade conferirIntegridade(const QString& arquivo, const std::atomic_bool* parar,
    QString* motivo, InterrupcaoDaConferencia* interrupcao)
{
    if (motivo)
        motivo->clear();
    if (!QFileInfo::exists(arquivo))
        return Integridade::Bom; // banco novo: nada a conferir
    const QString nome = QStringLiteral("integridade_")
        + QString::number(QRandomGenerator::system()->generate64(), 16);
    Integridade r = Integridade::NaoConferido;
    QString texto;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        db.setDatabaseName(arquivo);
        sqlite3* alca = nullptr;
        if (!db.open()) {
            texto = db.lastError().text();
        } else if (!(alca = Sql::alca(db))) {
            texto = QStringLiteral("o driver do SQLite não dá a conexão");
        } else {
            if (parar)
                sqlite3_progress_handler(
                    alca, 1000, pediramParar, const_cast<std::atomic_bool*>(parar));
            if (interrupcao)
                interrupcao->usar(alca);
            QSqlQuery q(db);
            q.setForwardOnly(true);
            if (!q.exec(QStringLiteral("PRAGMA quick_check(20)"))) {
                texto = q.lastError().text();
                const int codigo = sqlite3_errcode(alca);
                // Interrompida: não se sabe; cabeçalho ou páginas ruins: danificado.
                if (codigo == SQLITE_CORRUPT || codigo == SQLITE_NOTADB)
                    r = Integridade::Danificado;
            } else {
                QStringList achados;
                while (q.next())
                    achados << q.value(0).toString();
                if (q.lastError().isValid()) {
                    texto = q.lastError().text();
                    if (sqlite3_errcode(alca) == SQLITE_CORRUPT)
                        r = Integridade::Danificado;
                } else if (achados == QStringList{QStringLiteral("ok")}) {
                    r = Integridade::Bom;
                } else {
                    r = Integridade::Danificado;
                    texto = achados.mid(0, 3).join(QStringLiteral("; "));
                }
            }
            if (interrupcao)
                interrupcao->usar(nullptr);
            if (parar)
                sqlite3_progress_handler(alca, 0, nullptr, nullptr);
            // Cortado no meio, o que o quick_check deixou de ver não é dano, e o
            // "ok" de um passo cortado não vale.
            if (parar && *parar && r != Integridade::NaoConferido) {
                r = Integridade::NaoConferido;
                texto = QStringLiteral("interrupted");
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(nome);
    // Parada porque o programa saiu: nada a avisar.
    if (parar && *parar && r == Integridade::NaoConferido)
        qInfo().noquote() << "[DbLocal] conferência do banco parada:" << texto;
    else if (r != Integridade::Bom)
        qWarning().noquote() << "[DbLocal] conferência do banco:"
                             << (r == Integridade::Danificado ? "danificado" : "não conferido")
                             << texto;
    if (motivo)
        *motivo = texto;
    return r;
}

QString copiaBoaMaisNova()
{
    return DbBackup::copiaBoaMaisNova(pastaBackup());
}

bool prepararCopiaParaTroca(const QString& copia, QString* erro)
{
    const QString pendente = caminhoBanco() + QStringLiteral(".restaurar");
    // Inteira ou nada: a troca só vê o .restaurar depois de copiado. O
    // temporário é o das cópias, travado enquanto se escreve: se o processo
    // cai no meio, a limpeza do próximo início leva a cópia em claro.
    QString temporario;
    int fd = -1;
    if (!CopiaSegura::criarTemporario(pendente, &temporario, &fd, erro))
        return false;
    const Descritor trava(fd);
    QFile de(copia);
    QFile para;
    bool ok = de.open(QIODevice::ReadOnly)
        && para.open(trava.fd(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle);
    while (ok && !de.atEnd()) {
        const QByteArray bloco = de.read(1 << 20);
        ok = !bloco.isEmpty() && para.write(bloco) == bloco.size();
    }
    ok = ok && para.flush();
    if (ok)
        ok = ::fsync(trava.fd()) == 0;
    const QString falha = !de.errorString().isEmpty() && de.error() != QFile::NoError
        ? de.errorString()
        : para.errorString();
    para.close();
    if (!ok || QFileInfo::exists(pendente) || !QFile::rename(temporario, pendente)) {
        QFile::remove(temporario);
        if (erro)
            *erro = QFileInfo::exists(pendente)
                ? QStringLiteral("já há uma restauração pendente")
                : QStringLiteral("a cópia não pôde ser preparada: ") + falha;
        return false;
    }
    return true;
}

} // namespace DbLocal
