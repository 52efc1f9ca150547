/*
 * Gives tests a disposable environment: environment variables and QSettings are pointed at a
 * temporary folder, a database is opened there, and small SQL helpers prepare and check its
 * contents. The SQL helpers need a default connection that is already open, normally from a live
 * BancoTeste; bancoComPessoas opens and removes its own. Waiting goes through esperar, which pumps
 * the event loop and which esvaziarFila builds on. The tool checks all end in exigir, which
 * records the failure or skip and leaves returning to the caller.
 */
#include "Apoio.h"
#include "CfgApp.h"
#include "PaginasDoBanco.h"

#include "Sql.h"

#include <QCoreApplication>
#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "DbBackup.h"
#include "DbLocal.h"

namespace Apoio {

PastaTeste::PastaTeste()
{
    // Whether each variable existed is kept apart from its value, because qgetenv gives an empty
    // array both for an unset variable and for an empty one.
    m_tinhaAppimage = qEnvironmentVariableIsSet("APPIMAGE");
    m_tinhaXdgData = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    m_tinhaXdgConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    m_appimage = qgetenv("APPIMAGE");
    m_xdgData = qgetenv("XDG_DATA_HOME");
    m_xdgConfig = qgetenv("XDG_CONFIG_HOME");

    QDir(m_dir.path()).mkpath(QStringLiteral("share"));
    QDir(m_dir.path()).mkpath(QStringLiteral("config"));
    // APPIMAGE só precisa ser não vazio para a pasta de dados ir para o XDG.
    qputenv("APPIMAGE", QByteArray("/nao-existe/Vindara-teste.AppImage"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.path() + QStringLiteral("/share")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path() + QStringLiteral("/config")));
    // setPath affects only QSettings objects created afterwards, so this object must exist before
    // the code under test builds its own.
    for (auto formato : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(formato, QSettings::UserScope, m_dir.path() + QStringLiteral("/config"));
}

PastaTeste::~PastaTeste()
{
    // A variable that was absent is removed again instead of being left defined but empty, which
    // qEnvironmentVariableIsSet would tell apart.
    auto volta = [](const char* nome, bool tinha, const QByteArray& valor) {
        if (tinha)
            qputenv(nome, valor);
        else
            qunsetenv(nome);
    };
    volta("APPIMAGE", m_tinhaAppimage, m_appimage);
    volta("XDG_DATA_HOME", m_tinhaXdgData, m_xdgData);
    volta("XDG_CONFIG_HOME", m_tinhaXdgConfig, m_xdgConfig);
}

QString PastaTeste::dados() const
{
    return m_dir.path() + QStringLiteral("/share/Vindara");
}

BancoTeste::BancoTeste()
{
    // m_pasta is built before this body runs, so the environment already points at the temporary
    // folder when the database is opened.
    m_aberto = DbLocal::abrir(&m_erro);
}

BancoTeste::~BancoTeste()
{
    {
        // Passing false fetches the connection without trying to open it. The inner block destroys
        // this handle before removeDatabase, which requires that none remain in use. m_pasta is
        // destroyed after this body, so the database is closed before its folder is deleted.
        QSqlDatabase db = QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
}

std::unique_ptr<Simulador> iniciarSimulador()
{
    auto s = std::make_unique<Simulador>();
    if (s->iniciar(0) == 0)
        return nullptr;
    return s;
}

bool sql(const QString& comando, const QVariantList& valores)
{
    QString erro;
    if (Sql::executar(comando, valores, &erro))
        return true;
    qWarning() << comando << erro;
    return false;
}

bool tirarColuna(const QString& tabela, const QString& coluna)
{
    // With no triggers group_concat yields NULL, which becomes empty text and no loop pass; "a|b"
    // gives two drops. If the query fails, the "erro: ..." text is taken as a trigger name, so the
    // DROP fails and the result is still false.
    const QString gatilhos = texto(
        QStringLiteral("SELECT group_concat(name, '|') FROM sqlite_master WHERE type = 'trigger' "
                       "AND tbl_name = ?"),
        {tabela});
    for (const QString& g : gatilhos.split(QLatin1Char('|'), Qt::SkipEmptyParts))
        if (!sql(QStringLiteral("DROP TRIGGER \"%1\"").arg(g)))
            return false;
    return sql(QStringLiteral("ALTER TABLE \"%1\" DROP COLUMN \"%2\"").arg(tabela, coluna));
}

QVariant valor(const QString& comando, const QVariantList& valores)
{
    bool ok = false;
    QString erro;
    const QVariant v = Sql::valor(comando, valores, &ok, &erro);
    if (ok)
        return v;
    // Um valor que não se confunde com nenhum esperado: o teste falha mostrando o motivo.
    qWarning() << comando << erro;
    return QStringLiteral("erro: ") + erro;
}

QString cfg(const QString& chave, const QString& padrao)
{
    bool ok = false;
    QString erro;
    const QString v = CfgApp::ler(chave, padrao, &ok, &erro);
    if (ok)
        return v;
    qWarning() << chave << erro;
    return QStringLiteral("erro: ") + erro;
}

bool esconderConfiguracao()
{
    return sql(QStringLiteral("ALTER TABLE cfg_app RENAME TO cfg_app_fora"));
}

bool devolverConfiguracao()
{
    // The rename keeps the rows, so the settings come back as they were; it fails if a new cfg_app
    // has been created in the meantime.
    return sql(QStringLiteral("ALTER TABLE cfg_app_fora RENAME TO cfg_app"));
}

bool bancoComPessoas(int pessoas, bool copia, int depois)
{
    bool ok = false;
    {
        QString erro;
        if (DbLocal::abrir(&erro)) {
            // Inserts ids de to ate inclusive: inserir(1, 3) creates 1, 2 and 3. The first row of
            // the recursion comes out even when ate is smaller than de, so the range must not be
            // empty. The 40 random bytes add 80 hex characters to each name, giving the rows bulk.
            auto inserir = [](int de, int ate) {
                QSqlQuery q;
                return q.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT %1 UNION ALL SELECT "
                                             "i + 1 FROM n WHERE i < %2) INSERT INTO pessoas (id, "
                                             "nome) SELECT i, 'Pessoa ' || i || ' ' || "
                                             "hex(randomblob(40)) FROM n")
                                  .arg(de)
                                  .arg(ate));
            };
            ok = inserir(1, pessoas);
            if (ok && copia)
                ok = DbBackup::executar(QDateTime(QDate(2026, 3, 9), QTime(18, 0)), &erro);
            // Ids continue after the first batch: with 100 people and 20 later, 101 to 120 exist
            // in the database but not in the copy. The test for zero avoids the empty range.
            if (ok && depois > 0)
                ok = inserir(pessoas + 1, pessoas + depois);
            if (!ok)
                qWarning() << "[Teste] escritório:" << erro;
        }
        QSqlDatabase::database().close();
    }
    QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
    return ok;
}

int pessoasNoArquivo(const QString& arquivo)
{
    // Stays -1 when opening, querying or reading fails, so an empty table (0) is distinct from an
    // unreadable file. The separate connection name leaves the default connection alone.
    int n = -1;
    {
        QSqlDatabase db
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("ver"));
        db.setDatabaseName(arquivo);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT COUNT(*) FROM pessoas")) && q.next())
                n = q.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("ver"));
    return n;
}

bool danificarBanco(const QString& arquivo, int paginas, QString* erro)
{
    // As do meio, longe do esquema e do fim.
    return estragarPaginas(arquivo, 0, -paginas, erro);
}

QString texto(const QString& comando, const QVariantList& valores)
{
    bool ok = false;
    QString erro;
    const QList<QSqlRecord> r = Sql::linhas(comando, valores, &ok, &erro);
    if (!ok)
        return QStringLiteral("erro: ") + erro;
    // Rows (1, 'a') and (2, NULL) become "1|a" and "2|" on separate lines. NULL and empty text
    // look the same, and no rows gives an empty string.
    QStringList linhas;
    for (const QSqlRecord& l : r) {
        QStringList campos;
        for (int i = 0; i < l.count(); ++i)
            campos << l.value(i).toString();
        linhas << campos.join(QLatin1Char('|'));
    }
    return linhas.join(QLatin1Char('\n'));
}

void redeDeTeste(const QByteArray& papel)
{
    // Both variables outlive this call; a test that must not pass the role on has to unset
    // VINDARA_TESTE_REDE, as NuvemDeTeste does.
    qputenv("VINDARA_TESTE", "1");
    qputenv("VINDARA_TESTE_REDE", papel);
}

bool esperar(const std::function<bool()>& pronto, int limiteMs)
{
    QDeadlineTimer prazo(limiteMs);
    while (!pronto()) {
        // One last check after the deadline catches a condition met during the final pass.
        if (prazo.hasExpired())
            return pronto();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents returns at once when nothing is pending, so this pause keeps the loop from
        // spinning.
        QThread::msleep(1);
    }
    return true;
}

bool esvaziarFila(int voltas)
{
    for (int i = 0; i < voltas; ++i) {
        // The flag is shared because the timer callback can outlive this pass if esperar times
        // out.
        auto rodou = std::make_shared<bool>(false);
        QTimer::singleShot(0, [rodou] { *rodou = true; });
        if (!esperar([rodou] { return *rodou; }))
            return false;
    }
    return true;
}

bool partesExigidas()
{
    // Only presence counts: CI set to "false" or to nothing still makes the tools mandatory.
    return qEnvironmentVariableIsSet("CI")
        || qEnvironmentVariableIsSet("VINDARA_EXIGIR_FERRAMENTAS");
}

bool temFerramenta(const QString& programa)
{
    return !QStandardPaths::findExecutable(programa).isEmpty();
}

QString segredoNoCofre(const QString& servico, const QString& chave)
{
    QProcess p;
    p.start(QStringLiteral("secret-tool"),
        {QStringLiteral("lookup"), QStringLiteral("user"), chave, QStringLiteral("server"),
            servico});
    // A program that does not start, a timeout and a nonzero exit code all give the same empty
    // result.
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

bool exigir(bool presente, const QString& falta, const char* arquivo, int linha)
{
    if (presente)
        return true;
    if (partesExigidas()) {
        const QByteArray texto
            = (falta + QStringLiteral(" (exigido em scripts/testar e na integração contínua)"))
                  .toUtf8();
        // qFail and qSkip only record the outcome at the given file and line; they do not leave
        // the test function, hence the false return.
        QTest::qFail(texto.constData(), arquivo, linha);
    } else {
        QTest::qSkip(falta.toUtf8().constData(), arquivo, linha);
    }
    return false;
}

bool exigirFerramenta(const QString& programa, const char* arquivo, int linha)
{
    // The caller's position is passed on explicitly; the defaults of exigir would report this line
    // instead of the test's.
    return exigir(temFerramenta(programa),
        QStringLiteral("falta o programa %1 no PATH (scripts/instalar-dependencias o instala)")
            .arg(programa),
        arquivo, linha);
}

} // namespace Apoio
