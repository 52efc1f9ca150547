#include "DbLocal.h"

#include "Atividades.h"
#include "Sql.h"
#include "Transacao.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>

namespace {

constexpr QFileDevice::Permissions permissoesPasta = QFileDevice::ReadOwner
    | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser
    | QFileDevice::WriteUser | QFileDevice::ExeUser;
constexpr QFileDevice::Permissions permissoesArquivo = QFileDevice::ReadOwner
    | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;

QString pastaDoExecutavel()
{
    return QCoreApplication::applicationDirPath();
}

void darOpcoes(QSqlDatabase& db)
{
    QSqlQuery q(db);
    for (const QString& sql : DbLocal::opcoesDaConexao())
        q.exec(sql);
}

void executarIgnorando(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    q.exec(sql);
}

// Cópia de segurança antes de migrar, em db-backup, só para o usuário.
bool copiaAntesDeMigrar(QSqlDatabase& db, int v, QString* erro)
{
    const QString pasta = DbLocal::pastaBackup();
    DbLocal::criarPastaPrivada(pasta);
    const QFileInfo info(pasta);
    if (!info.isDir() || !info.isWritable()) {
        if (erro)
            *erro
                = QStringLiteral("Não foi possível fazer a cópia de segurança antes de atualizar o "
                                 "banco: a pasta \n")
                + QDir::toNativeSeparators(pasta)
                + QStringLiteral("\nnão existe ou não é gravável para este usuário (se ela foi "
                                 "criada por um programa aberto com sudo, o dono é o root).");
        return false;
    }
    const QString copia = QDir::cleanPath(pasta
        + QStringLiteral("/antes-da-atualizacao-v%1-%2.db")
              .arg(v)
              .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"))));
    QSqlQuery q(db);
    q.prepare(QStringLiteral("VACUUM INTO ?"));
    q.addBindValue(copia);
    if (!q.exec()) {
        if (erro)
            *erro = QStringLiteral(
                        "Não foi possível fazer a cópia de segurança antes de atualizar o banco: ")
                + q.lastError().text();
        return false;
    }
    DbLocal::tornarArquivoPrivado(copia);
    return true;
}

// Um passo por transação; para no primeiro que falhar, também quando o COMMIT
// não passa (aí a transação é desfeita e nada do passo fica).
bool migrar(QSqlDatabase& db, int v, const QList<DbLocal::PassoMigracao>& passos, QString* erro)
{
    for (const DbLocal::PassoMigracao& p : passos) {
        if (p.versao <= v)
            continue;
        QString erroPasso;
        bool ok = false;
        {
            Transacao transacao(db, Transacao::Imediata);
            ok = transacao.aberta();
            if (!ok)
                erroPasso = transacao.erro();
            else
                ok = p.operacao(db, &erroPasso) && DbLocal::definirVersao(db, p.versao);
            if (ok && !transacao.confirmar()) {
                ok = false;
                erroPasso = transacao.erro();
            }
        }
        if (!ok) {
            if (erro)
                *erro = QStringLiteral("Falha ao atualizar o banco para a versão %1 (%2): %3\n\n"
                                       "Nada foi alterado. Uma cópia do banco foi guardada em "
                                       "db-backup.")
                            .arg(p.versao)
                            .arg(p.descricao, erroPasso);
            return false;
        }
        qInfo().noquote() << "[DbLocal] banco atualizado para a versão" << p.versao << "-"
                          << p.descricao;
        v = p.versao;
    }
    return true;
}

// Estado dos arquivos sincronizados pela rede: os já conferidos e os que aguardam.
bool criarTabelasDosArquivos(QSqlDatabase& db, QString* erro)
{
    return Sql::executar(db,
               QStringLiteral("CREATE TABLE IF NOT EXISTS sync_arquivos_ok (chave CHAR(64) "
                              "PRIMARY KEY, em DATETIME DEFAULT '')"),
               {}, erro)
        && Sql::executar(db,
            QStringLiteral("CREATE TABLE IF NOT EXISTS sync_arquivos_espera (chave CHAR(64) "
                           "PRIMARY KEY, ate DATETIME DEFAULT '')"),
            {}, erro);
}

// As instalações de cada início, juntas numa transação: são só DDL e o fim da
// sessão anterior, e numa transação só o disco é sincronizado uma vez.
bool instalarACadaInicio(QSqlDatabase& db, QString* erro)
{
    Transacao transacao(db);
    if (!transacao.aberta()) {
        if (erro)
            *erro = transacao.erro();
        return false;
    }
    const bool ok = Atividades::migrar(db, erro) && DbLocal::instalarCaptura(db, erro)
        && criarTabelasDosArquivos(db, erro) && Atividades::instalar(db, erro);
    if (!ok)
        return false;
    if (!transacao.confirmar()) {
        if (erro)
            *erro = QStringLiteral("Não foi possível concluir a abertura do banco: ")
                + transacao.erro();
        return false;
    }
    return true;
}

} // namespace

namespace DbLocal {

QString pastaDados()
{
    if (qEnvironmentVariable("APPIMAGE").isEmpty())
        return pastaDoExecutavel();
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return pastaDoExecutavel();
    const QString pasta = base + QStringLiteral("/Vindara");
    QDir().mkpath(pasta);
    return pasta;
}

QString caminhoBanco()
{
    const QString pasta = pastaDados() + QStringLiteral("/db");
    criarPastaPrivada(pasta);
    return pasta + QStringLiteral("/vindara.db");
}

QString pastaBackup()
{
    return QDir::cleanPath(
        QFileInfo(caminhoBanco()).absolutePath() + QStringLiteral("/../db-backup"));
}

QString caminhoDoPrograma()
{
    const QString appimage = qEnvironmentVariable("APPIMAGE");
    if (!appimage.isEmpty() && QFileInfo(appimage).isFile())
        return appimage;
    return QCoreApplication::applicationFilePath();
}

const QStringList& opcoesDaConexao()
{
    static const QStringList lista = {
        QStringLiteral("PRAGMA journal_mode = WAL"),
        QStringLiteral("PRAGMA cache_size = -20000"),
        QStringLiteral("PRAGMA synchronous = NORMAL"),
        QStringLiteral("PRAGMA foreign_keys = OFF"),
        QStringLiteral("PRAGMA busy_timeout = 5000"),
        QStringLiteral("PRAGMA temp_store = MEMORY"),
        QStringLiteral("PRAGMA secure_delete = ON"),
    };
    return lista;
}

bool criarPastaPrivada(const QString& pasta)
{
    if (!QDir().mkpath(pasta))
        return false;
    return QFile::setPermissions(pasta, permissoesPasta);
}

bool tornarArquivoPrivado(const QString& arquivo)
{
    return QFile::setPermissions(arquivo, permissoesArquivo);
}

int versao(QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
        return 0;
    return q.value(0).toInt();
}

bool definirVersao(QSqlDatabase& db, int n)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("PRAGMA user_version = %1").arg(n));
}

int versaoAtual()
{
    QSqlDatabase db = QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
    if (!db.isValid() || !db.isOpen())
        return 0;
    return versao(db);
}

bool abrir(QString* erro)
{
    return abrir(erro, passosMigracao());
}

bool abrir(QString* erro, const QList<PassoMigracao>& passos)
{
    const QString caminho = caminhoBanco();
    const bool existia = QFileInfo::exists(caminho);

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(caminho);
    if (!db.open()) {
        if (erro)
            *erro = db.lastError().text();
        return false;
    }
    if (!existia)
        tornarArquivoPrivado(caminho);

    const QString textoMaisNovo
        = QStringLiteral("Este banco de dados é de uma versão mais nova do Vindara (banco v%1, "
                         "sistema v%2).\n\nAtualize o Vindara para abrir este banco.");

    // Um banco de um programa mais novo é recusado antes de qualquer escrita:
    // nem o modo WAL nem as tabelas da versão 19 entram nele.
    if (existia) {
        executarIgnorando(db, QStringLiteral("PRAGMA busy_timeout = 5000"));
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next()) {
            if (erro)
                *erro = q.lastError().text();
            return false;
        }
        const int lida = q.value(0).toInt();
        if (lida > versaoEsquema) {
            if (erro)
                *erro = textoMaisNovo.arg(lida).arg(versaoEsquema);
            return false;
        }
    }

    darOpcoes(db);
    if (!criarTabelas(db, erro))
        return false;

    int v = versao(db);
    if (!existia) {
        if (!definirVersao(db, versaoEsquema))
            return false;
    } else {
        if (v == 0) {
            definirVersao(db, 1);
            v = 1;
        }
        if (v > versaoEsquema) {
            if (erro)
                *erro = textoMaisNovo.arg(v).arg(versaoEsquema);
            return false;
        }
        if (v < versaoEsquema) {
            if (!copiaAntesDeMigrar(db, v, erro))
                return false;
            if (!migrar(db, v, passos, erro))
                return false;
        }
    }
    return instalarACadaInicio(db, erro);
}

} // namespace DbLocal
