/*
 * Tests the program's start, largely from outside: a test prepares a data folder and a database,
 * runs the built executable as a child process, and then judges its exit code, its error output
 * and the database it left behind. Environment variables steer the child's login and make it end
 * by itself. The database is inspected through a separate connection once the child has finished.
 * The remaining tests call Partida directly for translations, file type names and the invoice
 * texts.
 */
#include "Apoio.h"
#include "ApoioShell.h"
#include "DbLocal.h"
#include "Partida.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLibraryInfo>
#include <QMap>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTranslator>
#include <QtTest>

namespace {

// The code -1 stands for a child that did not start or did not finish in time and -2 for one that
// crashed; any other value is the program's own exit code. The error text doubles as the failure
// message of the tests.
struct Saida
{
    int codigo = -1;
    QString erros;
};

// Roda o programa de verdade com a pasta de dados do teste.
Saida rodarPrograma(const QMap<QString, QString>& extras)
{
    QProcess p;
    // The child starts from a copy of this process's environment. The extras are inserted last, so
    // on a repeated key they win over the two fixed values.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VINDARA_TESTE"), QStringLiteral("1"));
    for (auto it = extras.cbegin(); it != extras.cend(); ++it)
        env.insert(it.key(), it.value());
    p.setProcessEnvironment(env);
    // The path is relative to the folder of the test executable, so it depends on the layout of
    // the build tree.
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../../app/vindara"), {});
    Saida s;
    // After a minute the child is killed, and the second wait lets it really end before its output
    // is read and the QProcess is destroyed.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        s.erros = QStringLiteral("não terminou: ") + QString::fromUtf8(p.readAllStandardError());
        return s;
    }
    // exitCode() means something only after a normal exit, so a crash gets its own value and
    // cannot be mistaken for a 0 or 1.
    s.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    s.erros = QString::fromUtf8(p.readAllStandardError());
    return s;
}

// Consulta de um número num banco à parte (o processo filho já terminou).
int numero(const QString& sql)
{
    // Stays -1 when the database does not open, the query fails or no row comes back. A COUNT
    // never yields that, so a failed read cannot pass for zero.
    int n = -1;
    {
        // The inner block destroys the query and the connection object before removeDatabase,
        // which would otherwise warn that the connection is still in use. The separate connection
        // name leaves the default connection alone.
        QSqlDatabase db
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("olhar"));
        db.setDatabaseName(DbLocal::caminhoBanco());
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                n = q.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("olhar"));
    return n;
}

// Zera 2 MiB do meio do arquivo (fechado): o cabeçalho e o esquema ficam, o
// banco abre e só a conferência do arquivo inteiro acha o dano.
bool zerarOMeio(const QString& arquivo)
{
    QFile f(arquivo);
    // With at least 6 MiB the middle lies at 3 MiB or later, so the 2 MiB of zeros end before the
    // end of the file and never make it grow.
    if (!f.open(QIODevice::ReadWrite) || f.size() < 6 * (1 << 20))
        return false;
    // The start is rounded down to a multiple of 4096. For a file of 6,300,000 bytes, half is
    // 3,150,000 and writing begins at 3,149,824. A short write also counts as failure.
    return f.seek((f.size() / 2) & ~qint64(4095)) && f.write(QByteArray(2 << 20, '\0')) == 2 << 20;
}

} // namespace

class TestePartida : public QObject
{
    Q_OBJECT

private slots:
    void bancoQueNaoAbreSaiComUm()
    {
        Apoio::PastaTeste pasta;
        {
            // Um banco de uma versão mais nova do programa é recusado.
            QSqlDatabase db
                = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("novo"));
            db.setDatabaseName(DbLocal::caminhoBanco());
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE qualquer (a INTEGER)")));
            // One above the schema version the program knows is the smallest value that must be
            // refused. SQLite keeps user_version in the file itself, so the child sees it on
            // opening.
            QVERIFY(
                q.exec(QStringLiteral("PRAGMA user_version = %1").arg(DbLocal::versaoEsquema + 1)));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("novo"));

        const Saida s = rodarPrograma({});
        QVERIFY2(s.codigo == 1, qPrintable(s.erros));
        QVERIFY2(s.erros.contains(QStringLiteral(
                     "[Partida] caixa: Vindara | Não foi possível abrir o banco de dados:\n\n")),
            qPrintable(s.erros));
        QVERIFY2(s.erros.contains(QStringLiteral("versão mais nova")), qPrintable(s.erros));
        // The refused database must keep its version: the program may not stamp its own number on
        // a file it could not understand.
        QCOMPARE(numero(QStringLiteral("PRAGMA user_version")), DbLocal::versaoEsquema + 1);
    }

    // Giving up at the login is a normal way out: exit code 0, no message box, no activity
    // recorded and no session left active.
    void loginCanceladoSaiComZeroSemRegistro()
    {
        Apoio::PastaTeste pasta;
        QVERIFY(ApoioShell::prepararBancoComLogin());
        const Saida s
            = rodarPrograma({{QStringLiteral("VINDARA_TESTE_LOGIN"), QStringLiteral("cancelar")}});
        QVERIFY2(s.codigo == 0, qPrintable(s.erros));
        QVERIFY2(!s.erros.contains(QStringLiteral("[Partida] caixa:")), qPrintable(s.erros));
        QCOMPARE(numero(QStringLiteral("SELECT COUNT(*) FROM atividades")), 0);
        QCOMPARE(
            numero(QStringLiteral("SELECT COUNT(*) FROM atividade_sessao WHERE ativo = 1")), 0);
    }

    // Um banco danificado no meio não recebe nada antes de a conferência
    // responder: com o login cancelado, sai sem caixa; com o login seguindo,
    // a caixa vem antes de qualquer escrita (e "Sair" o deixa como estava).
    void bancoZeradoNoMeioFicaComoEstava_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("caixa");
        QTest::newRow("login cancelado") << "cancelar" << false;
        QTest::newRow("login seguindo") << "ana:segredo-1" << true;
    }

    void bancoZeradoNoMeioFicaComoEstava()
    {
        QFETCH(QString, login);
        QFETCH(bool, caixa);
        Apoio::PastaTeste pasta;
        QVERIFY(ApoioShell::prepararBancoComLogin());
        // zerarOMeio refuses files under 6 MiB, so the database is first filled with many people.
        QVERIFY(Apoio::bancoComPessoas(60000));
        const QString banco = DbLocal::caminhoBanco();
        QVERIFY(zerarOMeio(banco));
        // The state is taken after the damage and before the run, so the comparison at the end
        // covers only what the program itself changed.
        const QByteArray antes = ApoioShell::estadoDoBanco(banco);
        const qint64 tamanho = QFileInfo(banco).size();

        const Saida s = rodarPrograma({{QStringLiteral("VINDARA_TESTE_LOGIN"), login}});
        QVERIFY2(s.codigo == 0, qPrintable(s.erros));
        // Comparing with caixa lets one check serve both rows: the damage box must appear when the
        // login goes on and must not when it is cancelled. The next check, on the bare prefix,
        // also rules out any other box in the cancelled case.
        QVERIFY2(
            s.erros.contains(QStringLiteral("[Partida] caixa: Banco de dados danificado")) == caixa,
            qPrintable(s.erros));
        QVERIFY2(
            s.erros.contains(QStringLiteral("[Partida] caixa:")) == caixa, qPrintable(s.erros));
        QCOMPARE(QFileInfo(banco).size(), tamanho);
        QCOMPARE(ApoioShell::estadoDoBanco(banco), antes);
    }

    void entradaRegistradaAoAbrirAJanela()
    {
        Apoio::PastaTeste pasta;
        QVERIFY(ApoioShell::prepararBancoComLogin());
        // O login ainda sem senha: o programa pede para criar o acesso, e o teste o cria.
        const Saida s
            = rodarPrograma({{QStringLiteral("VINDARA_TESTE_SAIR_AO_MOSTRAR"), QStringLiteral("1")},
                {QStringLiteral("VINDARA_TESTE_LOGIN"), QStringLiteral("ana:segredo-1")}});
        QVERIFY2(s.codigo == 0, qPrintable(s.erros));
        QCOMPARE(
            numero(QStringLiteral("SELECT COUNT(*) FROM atividades WHERE acao = 'entrou'")), 1);
        // The total is checked as well as the 'entrou' rows, so creating the access during this
        // login must not add an activity of its own.
        QCOMPARE(numero(QStringLiteral("SELECT COUNT(*) FROM atividades")), 1);
        QCOMPARE(numero(QStringLiteral(
                     "SELECT COUNT(*) FROM atividades WHERE acao = 'entrou' AND login = 'ana' AND "
                     "computador = 'ana'")),
            1);
    }

    void traducaoDaPastaDoProgramaVemPrimeiro()
    {
        const QString doQt = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        // One folder stays empty and the other gets a copy of Qt's file. The three cases then show
        // the search order: a folder without the file is passed over, the first folder that has it
        // wins, and if none has it the result is false.
        QTemporaryDir vazia, propria;
        QVERIFY(QFile::copy(doQt + QStringLiteral("/qtbase_pt_BR.qm"),
            propria.path() + QStringLiteral("/qtbase_pt_BR.qm")));

        QTranslator t1;
        QVERIFY(Partida::carregarTraducao(t1, {vazia.path(), doQt}));
        QVERIFY2(t1.filePath().startsWith(doQt), qPrintable(t1.filePath()));
        // O diálogo de salvar do Qt sai em português.
        QCOMPARE(t1.translate("QFileDialog", "Save As"), QStringLiteral("Salvar como"));
        // The ampersand is part of the lookup key, so the source text must be given exactly as Qt
        // writes it. The translation places the shortcut on a different letter.
        QCOMPARE(t1.translate("QFileDialog", "File &name:"), QStringLiteral("&Nome do arquivo:"));

        QTranslator t2;
        QVERIFY(Partida::carregarTraducao(t2, {propria.path(), doQt}));
        QCOMPARE(t2.filePath(), propria.path() + QStringLiteral("/qtbase_pt_BR.qm"));

        QTranslator t3;
        QVERIFY(!Partida::carregarTraducao(t3, {vazia.path()}));
        QCOMPARE(Partida::pastasDeTraducao().first(),
            QCoreApplication::applicationDirPath() + QStringLiteral("/translations"));
    }

    // A lista de arquivos do diálogo diz o tipo em português: "Pasta", e o do PDF
    // como o banco de tipos do sistema o chama no idioma do programa.
    void tipoNaListaDeArquivos()
    {
        // A default-constructed QLocale copies the current default, which is kept here so it can
        // be put back after the change.
        const QLocale antes;
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QTranslator doQt;
        QVERIFY(
            Partida::carregarTraducao(doQt, {QLibraryInfo::path(QLibraryInfo::TranslationsPath)}));
        QCoreApplication::installTranslator(&doQt);
        QTranslator* faltam = Partida::textosQueFaltamNoQt(this);
        // Qt asks the most recently installed translator first. The extra texts therefore come
        // before Qt's own file, and what they do not contain, such as "Save As", still falls
        // through to it.
        QCoreApplication::installTranslator(faltam);
        QTemporaryDir pasta;
        QVERIFY(QDir(pasta.path()).mkdir(QStringLiteral("Recibos")));
        QFile pdf(pasta.path() + QStringLiteral("/recibo.pdf"));
        QVERIFY(pdf.open(QIODevice::WriteOnly));
        pdf.close();
        QFileSystemModel modelo;
        QSignalSpy carregou(&modelo, &QFileSystemModel::directoryLoaded);
        const QModelIndex raiz = modelo.setRootPath(pasta.path());
        // QFileSystemModel reads the folder in the background, so the count starts at zero and the
        // test waits for both entries.
        QTRY_COMPARE(modelo.rowCount(raiz), 2);
        // Maps the name in column 0 to the type in column 2, so the checks do not depend on the
        // order of the rows.
        QMap<QString, QString> tipos;
        for (int r = 0; r < 2; ++r)
            tipos.insert(modelo.index(r, 0, raiz).data().toString(),
                modelo.index(r, 2, raiz).data().toString());
        // O resto continua vindo da tradução do Qt.
        const QString salvar = QCoreApplication::translate("QFileDialog", "Save As");
        // A failing QCOMPARE returns from the test at once. The translators come out before the
        // comparisons, with the translated texts already read, so they do not stay installed for
        // later tests.
        QCoreApplication::removeTranslator(faltam);
        QCoreApplication::removeTranslator(&doQt);
        QCOMPARE(tipos.value(QStringLiteral("Recibos")), QStringLiteral("Pasta"));
        QLocale::setDefault(antes);
        QCOMPARE(tipos.value(QStringLiteral("recibo.pdf")), QStringLiteral("Documento PDF"));
        QCOMPARE(salvar, QStringLiteral("Salvar como"));
    }

    void textosDaNota_data()
    {
        QTest::addColumn<QString>("versao");
        QTest::addColumn<QString>("aplicativo");
        QTest::newRow("atual") << "0.0.24"
                               << "Vindara 0.0.24";
        // The result is limited to 20 characters and "Vindara " takes 8, leaving 12 for the
        // version: "1.2.3-beta-muito-longa" becomes "1.2.3-beta-m". In the last row the twelfth
        // character is a space, which is dropped, so that text ends with 19 characters.
        QTest::newRow("longa") << "1.2.3-beta-muito-longa"
                               << "Vindara 1.2.3-beta-m";
        QTest::newRow("corte num espaço") << "12345678901 xyz"
                                          << "Vindara 12345678901";
    }

    void textosDaNota()
    {
        QFETCH(QString, versao);
        QFETCH(QString, aplicativo);
        const OrvalisNfse::Textos t = Partida::textosNfse(versao);
        QCOMPARE(t.programa, QStringLiteral("Vindara"));
        QCOMPARE(t.ondeConfigurar, QStringLiteral("na configuração da nota"));
        QCOMPARE(t.dicaArquivo, QString());
        QCOMPARE(
            t.deQuemEmite, QStringLiteral("de quem emite a nota (o condomínio ou a imobiliária)."));
        QCOMPARE(t.versaoAplicativo, aplicativo);
        QVERIFY(t.versaoAplicativo.size() <= 20);
    }
};

QTEST_MAIN(TestePartida)
#include "tst_shell_partida.moc"
