/*
 * Runs the backup engine as a child process, stops it at a chosen moment, and checks what it left
 * in the data folder and in the simulated server. Each test prepares a database here, closes its
 * connection, starts the child and waits for a request, a progress line or its death. It then
 * reopens the database as the next start would. A row in the table marca tells which database
 * ended up in place: the live one, the restored one or an earlier prepared one. Database,
 * simulator and child are shared members, rebuilt for each test.
 */
#include "Apoio.h"
#include "ApoioBackup.h"
#include "BackupCripto.h"
#include "BackupNuvem.h"
#include "CofreToken.h"
#include "DbLocal.h"
#include "OkExigido.h"
#include "Sql.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// Quedas do processo (kill -9) no meio do envio, do download e do preparo da
// restauração: o próximo início abre o banco intacto ou o restaurado inteiro.
namespace {

const QString motor = QStringLiteral(MOTOR_BACKUP);

// Reads a value as text, so the tests compare numbers as strings too, such as "1" for an active
// flag.
QString valor(const QString& sql)
{
    return Apoio::valor(sql).toString();
}

void fecharBanco()
{
    {
        // The handle lives in its own block because Qt requires every copy of a connection to be
        // gone before removeDatabase. Passing false avoids opening the connection just to close
        // it, and isValid covers a call made when it was already removed.
        QSqlDatabase db = QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
}

} // namespace

class TstBackupQueda : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;
    // Its address goes into the environment, so the test process and the children talk to the same
    // server.
    std::unique_ptr<Simulador> m_sim;
    std::unique_ptr<QNetworkAccessManager> m_rede;
    std::unique_ptr<QProcess> m_filho;
    // Standard output of the latest child only, gathered piece by piece as it arrives.
    QString m_saida;

    QString pastaDb() const { return QFileInfo(DbLocal::caminhoBanco()).absolutePath(); }

    // Starts the engine with the given arguments. A non-empty pararEm names the point where the
    // child must die by itself; without it the test decides when to kill.
    void iniciarFilho(const QStringList& argumentos, const QByteArray& pararEm = QByteArray())
    {
        // Without this, a "resultado 0" line from an earlier child could satisfy the check on the
        // next one.
        m_saida.clear();
        m_filho = std::make_unique<QProcess>();
        // The environment is copied at this moment, so variables set with qputenv reach the child
        // only if they were set before this call.
        QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
        amb.insert("VINDARA_TESTE", "1");
        if (!pararEm.isEmpty())
            amb.insert("VINDARA_TESTE_PARAR_EM", QString::fromLatin1(pararEm));
        m_filho->setProcessEnvironment(amb);
        // Errors go straight to the test's own error stream and never mix with the lines searched
        // in m_saida.
        m_filho->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Connected before start so that no output is missed. Pieces are appended because a line
        // may arrive split in two.
        connect(m_filho.get(), &QProcess::readyReadStandardOutput, this,
            [this] { m_saida += QString::fromUtf8(m_filho->readAllStandardOutput()); });
        m_filho->start(motor, argumentos);
        QVERIFY2(m_filho->waitForStarted(20000), qPrintable(motor));
    }

    // False means the limit ran out with the child still running.
    bool esperarFimDoFilho(int limiteMs = 60000)
    {
        return Apoio::esperar(
            [this] { return m_filho->state() == QProcess::NotRunning; }, limiteMs);
    }

    void derrubarFilho()
    {
        m_filho->kill();
        QVERIFY(esperarFimDoFilho());
        // A child that had already ended by itself would report NormalExit, so this also proves
        // that the kill caught it at work.
        QCOMPARE(m_filho->exitStatus(), QProcess::CrashExit);
    }

    // Liga o backup aqui, com uma marca no banco, e fecha a conexão para o filho.
    void prepararEscritorio()
    {
        QVERIFY(Sql::executar("CREATE TABLE marca (texto TEXT)"));
        QVERIFY(Sql::executar("INSERT INTO marca VALUES ('vivo')"));
        bool fim = false, ok = false;
        // Activation answers later through the callback, which writes to local variables by
        // reference, so the wait below must come before this method returns.
        BackupNuvem::ativar(m_rede.get(), QStringLiteral("senha do teste"),
            [&](bool o, const QString&, const QByteArray&) {
                ok = o;
                fim = true;
            });
        QVERIFY(Apoio::esperar([&] { return fim; }, 30000));
        // The connection is still open here, and callers use it for more SQL. They must go through
        // fecharBanco before starting a child.
        QVERIFY(ok);
    }

    // Um filho "enviar" parado no POST do arquivo, que o simulador não responde.
    void filhoPresoNoEnvio()
    {
        Simulador::Resposta segura;
        segura.falha = Simulador::Falha::SemResposta;
        // Only the first POST may hang: the tests that use this later expect another send to
        // complete normally.
        m_sim->roteirizar("/v1/backup/versoes", segura);
        fecharBanco();

        iniciarFilho({"enviar"});
        // Once the simulator has recorded the request, the child is known to be waiting for the
        // reply, which makes the moment of the kill repeatable.
        QVERIFY(Apoio::esperar(
            [this] { return !m_sim->pedidosEm("/v1/backup/versoes").isEmpty(); }, 60000));
    }

    // O próximo início: a troca pendente e a abertura.
    void proximoInicio(bool* trocou, QString* texto)
    {
        // The swap has to come before the opening and with no connection held, because it replaces
        // the database file itself.
        fecharBanco();
        *trocou = DbLocal::aplicarRestauracaoPendente(texto);
        QString erro;
        QVERIFY2(DbLocal::abrir(&erro), qPrintable(erro));
    }

    // Um arquivo cifrado do banco com a marca 'restaurado', e o vivo volta a 'vivo'.
    QString arquivoRestauravel(QByteArray* chave)
    {
        *chave = QByteArray::fromBase64(
            BackupNuvem::campo("backup_chave_dados", OkExigido()).toLatin1());
        // Failures are reported with an empty path, since QVERIFY returns no value and cannot be
        // used in a function that returns a QString.
        if (!Sql::executar("UPDATE marca SET texto = 'restaurado'"))
            return QString();
        const QString copia = pastaDb() + "/copia-teste.db";
        // VACUUM INTO writes a complete, consistent copy while the connection stays open. The mark
        // is put back only afterwards, so the copy keeps 'restaurado' and the live database
        // returns to 'vivo'.
        if (!Sql::executar("VACUUM INTO ?", {copia}))
            return QString();
        if (!Sql::executar("UPDATE marca SET texto = 'vivo'"))
            return QString();
        const QString bin = pastaDb() + "/.backup-baixado.bin";
        BackupCripto::cifrarArquivo(copia, bin, *chave, nullptr);
        // The plain copy goes away so that only the encrypted file is left for the child to work
        // from.
        QFile::remove(copia);
        return bin;
    }

private slots:
    void init()
    {
        m_sim = Apoio::iniciarSimulador();
        QVERIFY(m_sim);
        // Must be set before any child starts, because iniciarFilho passes this process's
        // environment on.
        qputenv("VINDARA_API", m_sim->url().toUtf8());
        m_rede = std::make_unique<QNetworkAccessManager>();
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY(m_banco->aberto());
        ApoioBackup::configurarCofre(m_banco->pasta().dados());
        QVERIFY(ApoioBackup::criarCadastro());
        CofreToken::invalidar();
        // Checked here so that an engine that was not built fails at once with a clear cause.
        QVERIFY(QFileInfo(motor).isExecutable());
    }

    void cleanup()
    {
        // Qt Test also calls this after a failed test, when the child may still be stuck on a
        // request without an answer.
        if (m_filho && m_filho->state() != QProcess::NotRunning) {
            m_filho->kill();
            m_filho->waitForFinished(20000);
        }
        m_filho.reset();
        CofreToken::definirToken(QString());
        m_rede.reset();
        m_banco.reset();
        // The simulator goes last, after the child and the network manager that talk to it.
        m_sim.reset();
    }

    void quedaNoMeioDoEnvio()
    {
        prepararEscritorio();
        // A known value that only a completed send may replace: it must survive the kill and be
        // gone after the successful send at the end.
        QVERIFY(
            Sql::executar("UPDATE meu_cadastro SET backup_ultimo_hash = 'anterior' WHERE id = 1"));
        filhoPresoNoEnvio();
        derrubarFilho();

        QVERIFY(m_sim->estado()
                    .value("backup/" + ApoioBackup::idSistema + "/versoes")
                    .toList()
                    .isEmpty());
        // QDir::Hidden is needed because names that begin with a dot are otherwise left out, and
        // the list would be empty for the wrong reason.
        QCOMPARE(
            QDir(pastaDb()).entryList({".backup*"}, QDir::Files | QDir::Hidden), QStringList());
        // Starts as true so that the check for false proves the call really wrote its answer.
        bool trocou = true;
        QString texto;
        proximoInicio(&trocou, &texto);
        QVERIFY(!trocou);
        QCOMPARE(valor("SELECT backup_ultimo_hash FROM meu_cadastro WHERE id = 1"),
            QStringLiteral("anterior"));
        QCOMPARE(valor("SELECT texto FROM marca"), QStringLiteral("vivo"));
        fecharBanco();

        // O envio seguinte sai normalmente.
        iniciarFilho({"enviar"});
        QVERIFY(esperarFimDoFilho());
        QVERIFY2(m_saida.contains("resultado 0 Backup enviado"), qPrintable(m_saida));
        QCOMPARE(
            m_sim->estado().value("backup/" + ApoioBackup::idSistema + "/versoes").toList().size(),
            1);
        QString erro;
        QVERIFY(DbLocal::abrir(&erro));
        QVERIFY(valor("SELECT backup_ultimo_hash FROM meu_cadastro WHERE id = 1")
            != QStringLiteral("anterior"));
    }

    // Dois processos na mesma pasta de dados: o segundo não mexe no envio do
    // primeiro, e a trava some com o processo que a tinha.
    void doisEnviosNaMesmaPasta()
    {
        prepararEscritorio();
        filhoPresoNoEnvio();

        QProcess segundo;
        // Same environment as the first child, so both reach the same simulator.
        segundo.setProcessEnvironment(m_filho->processEnvironment());
        segundo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        segundo.start(motor, {"enviar"});
        QVERIFY(segundo.waitForFinished(60000));
        const QString saida = QString::fromUtf8(segundo.readAllStandardOutput());
        QVERIFY2(saida.contains("resultado 1 Outro backup na nuvem desta pasta de dados já está "
                                "em andamento."),
            qPrintable(saida));
        // Still one request: the second process gave up before contacting the server.
        QCOMPARE(m_sim->pedidosEm("/v1/backup/versoes").size(), 1);

        derrubarFilho();
        iniciarFilho({"enviar"});
        QVERIFY(esperarFimDoFilho());
        QVERIFY2(m_saida.contains("resultado 0 Backup enviado"), qPrintable(m_saida));
        const QVariantList versoes
            = m_sim->estado().value("backup/" + ApoioBackup::idSistema + "/versoes").toList();
        // The interrupted send never became a version, so only the last child's send counts.
        QCOMPARE(versoes.size(), 1);
        const auto posts = m_sim->pedidosEm("/v1/backup/versoes");
        QString erro;
        QVERIFY(DbLocal::abrir(&erro));
        const QByteArray chave = QByteArray::fromBase64(
            BackupNuvem::campo("backup_chave_dados", OkExigido()).toLatin1());
        // The last request is the one that completed. Decrypting its body with the key stored in
        // the database shows that the version sent can really be restored.
        const QByteArray banco = ApoioBackup::decifrarReferencia(posts.last().corpo, chave);
        QVERIFY(banco.startsWith("SQLite format 3"));
        QCOMPARE(
            QDir(pastaDb()).entryList({".backup*"}, QDir::Files | QDir::Hidden), QStringList());
    }

    // Derrubado com a cópia em claro feita: ela é só do usuário e a próxima
    // abertura do banco a apaga.
    void quedaComACopiaFeita()
    {
        prepararEscritorio();
        fecharBanco();
        // The child dies by itself at this named point, so the test waits for the end instead of
        // killing it.
        iniciarFilho({"enviar"}, "copia_do_envio_feita");
        QVERIFY(esperarFimDoFilho());
        QCOMPARE(m_filho->exitStatus(), QProcess::CrashExit);
        const QFileInfoList copias
            = QDir(pastaDb()).entryInfoList({".backup-copia*"}, QDir::Files | QDir::Hidden);
        QCOMPARE(copias.size(), 1);
        // Keeps only the read bits of group and others, which must both be off: 0600 passes, while
        // 0640 would leave ReadGroup and fail.
        QCOMPARE(
            copias[0].permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        QString erro;
        // Opens directly, without proximoInicio, to show that the opening alone does the cleaning.
        QVERIFY2(DbLocal::abrir(&erro), qPrintable(erro));
        // QDir::System widens the search to entries that are not regular files, such as sockets
        // and broken links.
        QCOMPARE(QDir(pastaDb()).entryList({".backup*"}, QDir::Files | QDir::Hidden | QDir::System),
            QStringList());
    }

    void quedaNoMeioDoDownload_data()
    {
        QTest::addColumn<bool>("emUmPasso");
        QTest::newRow("baixar para um arquivo") << false;
        QTest::newRow("baixar e preparar num passo") << true;
    }

    // No passo único o banco já vai sendo decifrado na pasta: sem nome até o
    // fim, ele some com o processo.
    void quedaNoMeioDoDownload()
    {
        QFETCH(bool, emUmPasso);
        prepararEscritorio();
        bool fim = false;
        BackupNuvem::enviar(
            m_rede.get(), true, [&](BackupNuvem::ResultadoEnvio, const QString&) { fim = true; });
        QVERIFY(Apoio::esperar([&] { return fim; }, 30000));
        // Set after the upload, so only the download is affected: it must deliver enough to show
        // progress and then keep the child running until the kill.
        m_sim->estado().insert("backup/baixar_falha", "metade_segurar");
        const QString destino = pastaDb() + "/.backup-baixado.bin";
        // Read while the connection is open, and passed to the child still in base64.
        const QString chave = BackupNuvem::campo("backup_chave_dados", OkExigido());
        fecharBanco();

        iniciarFilho(emUmPasso ? QStringList{"restaurar", "v1", chave}
                               : QStringList{"baixar", "v1", destino});
        // Waits for progress above zero: "progresso 0" does not match, "progresso 12" does. Some
        // data has then certainly arrived before the kill.
        static const QRegularExpression parte("progresso [1-9]");
        QVERIFY2(Apoio::esperar([this] { return parte.match(m_saida).hasMatch(); }, 60000),
            qPrintable(m_saida));
        derrubarFilho();

        QVERIFY(!QFile::exists(destino));
        // Nem um pedaço do download fica na pasta.
        QCOMPARE(
            QDir(pastaDb()).entryList({".backup*"}, QDir::Files | QDir::Hidden), QStringList());
        QVERIFY(!QFile::exists(DbLocal::caminhoBanco() + ".restaurar"));
        // The wider pattern also catches temporary names built around the final one.
        QCOMPARE(
            QDir(pastaDb()).entryList({"*.restaurar*"}, QDir::Files | QDir::Hidden), QStringList());
        bool trocou = true;
        QString texto;
        proximoInicio(&trocou, &texto);
        QVERIFY(!trocou);
        QCOMPARE(texto, QString());
        QCOMPARE(valor("SELECT texto FROM marca"), QStringLiteral("vivo"));
    }

    void quedaNoPreparo_data()
    {
        QTest::addColumn<QByteArray>("ponto");
        QTest::addColumn<bool>("haviaAnterior");
        // The mark expected after the next start. Before the rename, whatever was there still
        // counts: the live database, or the earlier preparation if there was one. After it, the
        // new restoration wins in both cases.
        QTest::addColumn<QString>("marcaDepois");
        QTest::newRow("antes de renomear") << QByteArray("antes_de_renomear") << false << "vivo";
        QTest::newRow("antes de renomear, com um .restaurar anterior")
            << QByteArray("antes_de_renomear") << true << "anterior";
        QTest::newRow("depois de renomear")
            << QByteArray("depois_de_renomear") << false << "restaurado";
        QTest::newRow("depois de renomear, com um .restaurar anterior")
            << QByteArray("depois_de_renomear") << true << "restaurado";
    }

    void quedaNoPreparo()
    {
        QFETCH(QByteArray, ponto);
        QFETCH(bool, haviaAnterior);
        QFETCH(QString, marcaDepois);
        prepararEscritorio();
        QByteArray chave;
        const QString bin = arquivoRestauravel(&chave);
        const QString restaurar = DbLocal::caminhoBanco() + ".restaurar";
        if (haviaAnterior) {
            // Um preparo anterior, completo, com outra marca.
            QVERIFY(Sql::executar("UPDATE marca SET texto = 'anterior'"));
            const QString copia = pastaDb() + "/anterior.db";
            QVERIFY(Sql::executar("VACUUM INTO ?", {copia}));
            QVERIFY(Sql::executar("UPDATE marca SET texto = 'vivo'"));
            // Renaming the copy to the pending name is enough for the next start to treat it as a
            // finished preparation.
            QVERIFY(QFile::rename(copia, restaurar));
        }
        // Taken before the child runs, to compare byte by byte afterwards.
        const QByteArray anterior = ApoioBackup::ler(restaurar);
        fecharBanco();

        iniciarFilho({"preparar", bin, QString::fromLatin1(chave.toBase64()), "1"}, ponto);
        QVERIFY(esperarFimDoFilho());
        QCOMPARE(m_filho->exitStatus(), QProcess::CrashExit);
        // Until the rename, the child may not touch the pending file, so an earlier preparation
        // stays usable.
        if (ponto == "antes_de_renomear")
            QCOMPARE(ApoioBackup::ler(restaurar), anterior);

        bool trocou = false;
        QString texto;
        proximoInicio(&trocou, &texto);
        // Only the row that expects 'vivo' has nothing to swap; the other three find a pending
        // file.
        QCOMPARE(trocou, marcaDepois != QStringLiteral("vivo"));
        QCOMPARE(valor("SELECT texto FROM marca"), marcaDepois);
        if (marcaDepois == QStringLiteral("restaurado")) {
            // The restored database must come up with cloud backup on and no hash of a last send.
            QCOMPARE(valor("SELECT backup_nuvem_ativo FROM meu_cadastro WHERE id = 1"),
                QStringLiteral("1"));
            QCOMPARE(valor("SELECT backup_ultimo_hash FROM meu_cadastro WHERE id = 1"), QString());
            // SQLite answers "ok" only when it finds no damage, so this covers the whole file and
            // not just the row read above.
            QCOMPARE(valor("PRAGMA quick_check"), QStringLiteral("ok"));
        }
    }

    void reinicioPassaUmSoReiniciando()
    {
        QTemporaryDir tmp;
        const QString programa = tmp.filePath("vindara");
        const QString argumentos = tmp.filePath("argumentos");
        QVERIFY(ApoioBackup::escrever(programa,
            QString("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.parcial' && mv '%1.parcial' '%1'\n")
                .arg(argumentos)
                .toUtf8()));
        QVERIFY(QFile::setPermissions(
            programa, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        fecharBanco();
        const QByteArray appimage = qgetenv("APPIMAGE");
        // The child must restart the program named by this variable. The old value can return
        // right after the start, because the child already has its own copy of the environment.
        qputenv("APPIMAGE", QFile::encodeName(programa));
        iniciarFilho({"reiniciar", "--reiniciando", "--outro", "--reiniciando"});
        qputenv("APPIMAGE", appimage);
        QVERIFY(esperarFimDoFilho());
        QCOMPARE(m_filho->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_filho->exitCode(), 0);
        QVERIFY2(m_saida.contains("saiu 0"), qPrintable(m_saida));
        // The restarted program runs on its own and may finish after the child that launched it.
        QVERIFY(Apoio::esperar([&] { return QFile::exists(argumentos); }, 20000));
        const QStringList recebidos
            = QString::fromUtf8(ApoioBackup::ler(argumentos)).split('\n', Qt::SkipEmptyParts);
        // Two "--reiniciando" went in and one comes out, at the end, while the other arguments
        // keep their order. Repeated restarts therefore do not pile up copies of the flag.
        QCOMPARE(recebidos, (QStringList{"reiniciar", "--outro", "--reiniciando"}));
    }
};

// Supplies main and runs the private slots as tests. The moc file is included below because the
// Q_OBJECT class is declared in this source and not in a header.
QTEST_MAIN(TstBackupQueda)
#include "tst_backup_queda.moc"
