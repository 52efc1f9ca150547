/*
 * Opens the local bank from real SQLite files in a temporary data folder and checks what the
 * opening migrates, copies, repairs or refuses. A typical test creates PastaTeste first, because
 * the paths given by DbLocal depend on it, then builds the file with BancoAntigo::montar, opens it
 * and looks at the connection, the files and db-backup. DbLocal::abrir does the opening in one go;
 * abrirSemGravar followed by concluirAbertura splits it, which lets a test step in between. The
 * SQL helpers use the default connection and so need it open, while FecharAoSair closes it at the
 * end of a scope. The tests share that connection, the process environment and the captured log
 * lines.
 */
#include "Apoio.h"
#include "Atividades.h"
#include "BancoAntigo.h"
#include "DbLocal.h"
#include "Descritor.h"
#include "PragmaNegado.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Borrowed pointer to a list on the stack of the running test; null means nothing is captured. The
// test must set it back to null before the list dies, or the next message would write to a
// destroyed object.
QStringList* linhasCapturadas = nullptr;
// The handler that was in place before capturar, kept so that messages still reach it.
QtMessageHandler tratadorAnterior = nullptr;

// Keeps the lines that announce a finished migration step, so the size of the list is the number
// of steps logged. Every message, kept or not, goes on to the previous handler, if there is one.
void capturar(QtMsgType tipo, const QMessageLogContext& ctx, const QString& msg)
{
    if (linhasCapturadas && msg.startsWith(QLatin1String("[DbLocal] banco atualizado")))
        linhasCapturadas->append(msg);
    if (tratadorAnterior)
        tratadorAnterior(tipo, ctx, msg);
}

// True when the path exists and no permission bit is set for the group or for others: 0600 and
// 0700 pass, 0640 fails because of ReadGroup. A missing file gives false, so a test cannot pass
// for lack of the file.
bool soDoUsuario(const QString& caminho)
{
    const QFileDevice::Permissions outros = QFileDevice::ReadGroup | QFileDevice::WriteGroup
        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
        | QFileDevice::ExeOther;
    return QFileInfo::exists(caminho) && (QFileInfo(caminho).permissions() & outros) == 0;
}

// A file that is missing, empty or cannot be opened gives the same empty array. It serves to
// compare contents before and after; whether the file exists has to be asked separately.
QByteArray lerArquivo(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Looks in the default connection. A query that fails also gives false, so a negative check means
// little unless the connection is open.
bool tabelaExiste(const QString& tabela)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
    q.addBindValue(tabela);
    return q.exec() && q.next();
}

bool colunaExiste(const QString& tabela, const QString& coluna)
{
    QSqlQuery q;
    q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(tabela));
    while (q.next()) {
        if (q.value(1).toString() == coluna)
            return true;
    }
    return false;
}

// Nome e texto de cada gatilho do banco aberto.
QMap<QString, QString> gatilhos()
{
    // QMap keeps the names sorted, so two results compare equal whatever order sqlite_master
    // returns the rows in.
    QMap<QString, QString> r;
    QSqlQuery q;
    q.exec(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'trigger'"));
    while (q.next())
        r.insert(q.value(0).toString(), q.value(1).toString());
    return r;
}

// Returns the first field of the first row as text. The marker <nada> stands for a failed query or
// no row at all, which keeps both apart from a value that is empty or NULL.
QString valorDe(const QString& sql)
{
    QSqlQuery q;
    return q.exec(sql) && q.next() ? q.value(0).toString() : QStringLiteral("<nada>");
}

// A marca anotada pela abertura, como se outro código tivesse instalado o
// esquema de agora: outra assinatura, o schema_version atual.
bool marcaDeOutroCodigo()
{
    // The mark is a list of words separated by spaces, with the signature first and the
    // schema_version last. With fewer than two words the two would fall on the same item, so the
    // function gives up.
    QStringList marca = valorDe(
        QStringLiteral("SELECT valor FROM sync_estado WHERE chave = 'instalacao_conferida'"))
                            .split(QLatin1Char(' '));
    if (marca.size() < 2)
        return false;
    marca.first() = QString(64, QLatin1Char('0'));
    // Read now, after the test has changed the schema, so the number already counts that change.
    // The UPDATE below touches a row and not the schema, so the number stays right after it.
    marca.last() = valorDe(QStringLiteral("PRAGMA schema_version"));
    QSqlQuery q;
    q.prepare(
        QStringLiteral("UPDATE sync_estado SET valor = ? WHERE chave = 'instalacao_conferida'"));
    q.addBindValue(marca.join(QLatin1Char(' ')));
    // An UPDATE that finds no row also succeeds; requiring exactly one row affected proves that
    // the mark was there to be replaced.
    return q.exec() && q.numRowsAffected() == 1;
}

} // namespace

// Qt Test runs the slots in the order of declaration, in one process. Each test must therefore
// leave the default connection closed and removed: the last one requires that none is left.
class TstBancoAbrir : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests. The return value is the handler being replaced, which capturar
    // needs in order to pass messages on.
    void initTestCase() { tratadorAnterior = qInstallMessageHandler(capturar); }

    void abrir_data()
    {
        QTest::addColumn<int>("versaoArquivo"); // -1: sem arquivo
        QTest::addColumn<bool>("falharPasso12");
        QTest::addColumn<bool>("apostrofo");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("versaoFinal");
        QTest::addColumn<QString>("erro");
        QTest::addColumn<int>("copiaDaVersao"); // -1: nenhuma cópia
        QTest::addColumn<int>("passosNoLog");

        // The rows are written relative to the current schema version, so they keep their meaning
        // when a step is added.
        const int v = DbLocal::versaoEsquema;
        QTest::newRow("sem arquivo") << -1 << false << false << true << v << QString() << -1 << 0;
        QTest::newRow("versão atual") << v << false << false << true << v << QString() << -1 << 0;
        QTest::newRow("versão anterior")
            << v - 1 << false << false << true << v << QString() << v - 1 << 1;
        QTest::newRow("duas versões antes")
            << v - 2 << false << false << true << v << QString() << v - 2 << 2;
        // A bank with version 0 has the form of version 1, so steps 2 to v run, which makes v - 1
        // log lines, and the copy is labelled v1 rather than v0.
        QTest::newRow("versão 0 vale 1")
            << 0 << false << false << true << v << QString() << 1 << v - 1;
        // The expected final version is v + 1: after the refusal the connection still answers, and
        // the number in the file has not been lowered.
        QTest::newRow("versão mais nova recusada")
            << v + 1 << false << false << false << v + 1
            << QStringLiteral(
                   "Este banco de dados é de uma versão mais nova do Vindara (banco v%1, "
                   "sistema v%2).\n\nAtualize o Vindara para abrir este banco.")
                   .arg(v + 1)
                   .arg(v)
            << -1 << 0;
        // Starting from 9, steps 10 and 11 are committed one by one and step 12 fails. The bank
        // therefore stops at 11 with two log lines, while the copy holds version 9, from before
        // the first step.
        QTest::newRow("versão 9, passo 12 falha")
            << 9 << true << false << false << 11
            << QStringLiteral("Falha ao atualizar o banco para a versão 12 (cobranças mensais do "
                              "contrato): falha de teste\n\nNada foi alterado. Uma cópia do banco "
                              "foi guardada em db-backup.")
            << 9 << 2;
        // An apostrophe ends a text literal in SQL, so a path put into a command without quoting
        // would break here. The bank starts at 5 to force a copy into that folder.
        QTest::newRow("apóstrofo na pasta") << 5 << false << true << true << DbLocal::versaoEsquema
                                            << QString() << 5 << DbLocal::versaoEsquema - 5;
    }

    void abrir()
    {
        QFETCH(int, versaoArquivo);
        QFETCH(bool, falharPasso12);
        QFETCH(bool, apostrofo);
        QFETCH(bool, ok);
        QFETCH(int, versaoFinal);
        QFETCH(QString, erro);
        QFETCH(int, copiaDaVersao);
        QFETCH(int, passosNoLog);

        Apoio::PastaTeste pasta;
        QVERIFY(pasta.valida());
        // Must come before the first use of caminhoBanco, so that the bank and its copy both land
        // under the folder with the apostrophe.
        if (apostrofo) {
            const QString base = pasta.raiz() + QStringLiteral("/share/d'Ávila");
            QVERIFY(QDir().mkpath(base));
            qputenv("XDG_DATA_HOME", QFile::encodeName(base));
            QVERIFY(DbLocal::pastaDados().contains(QStringLiteral("d'Ávila")));
        }
        const QString caminho = DbLocal::caminhoBanco();
        QString erroPreparo;
        if (versaoArquivo >= 0)
            QVERIFY2(
                BancoAntigo::montar(caminho, versaoArquivo, &erroPreparo), qPrintable(erroPreparo));
        // Empty when there was no file. The bytes are used further down to prove that a refused
        // bank was not touched.
        const QByteArray antes = lerArquivo(caminho);

        QList<DbLocal::PassoMigracao> passos = DbLocal::passosMigracao();
        if (falharPasso12) {
            for (DbLocal::PassoMigracao& p : passos) {
                if (p.versao == 12)
                    // Faz parte do trabalho e falha: nada dele pode ficar.
                    p.operacao = [](QSqlDatabase& db, QString* e) {
                        // The result is ignored because the step reports failure either way; what
                        // matters is that real changes were made and have to be undone.
                        DbLocal::migrarV12(db, e);
                        *e = QStringLiteral("falha de teste");
                        return false;
                    };
            }
        }

        QStringList linhas;
        linhasCapturadas = &linhas;
        QString texto;
        bool abriu = false;
        {
            // The inner block closes the connection before the files are examined below, and also
            // when a failed check leaves the function early.
            BancoAntigo::FecharAoSair fechar;
            abriu = DbLocal::abrir(&texto, passos);
            // Capture stops before the first check: a QCOMPARE that fails returns from the
            // function and destroys linhas.
            linhasCapturadas = nullptr;
            QCOMPARE(abriu, ok);
            QCOMPARE(texto, erro);
            QCOMPARE(DbLocal::versaoAtual(), versaoFinal);
            QCOMPARE(linhas.size(), passosNoLog);
            if (ok && versaoArquivo < 0) {
                // O arquivo nasce só do usuário, e o -wal e o -shm (nunca tocados
                // aqui) herdam isso do SQLite desde a criação.
                for (const char* s : {"", "-wal", "-shm"})
                    QVERIFY2(soDoUsuario(caminho + QLatin1String(s)), s);
            }
            if (ok) {
                QVERIFY(tabelaExiste(QStringLiteral("sync_arquivos_ok")));
                QVERIFY(tabelaExiste(QStringLiteral("sync_arquivos_espera")));
                QVERIFY(colunaExiste(QStringLiteral("repasse_descontos"), QStringLiteral("tipo")));
                QVERIFY(tabelaExiste(QStringLiteral("contas_pagar_puladas")));
                // Sections 0 to 7 are the first eight words, up to the dash after the number. A
                // bank at version 5 must begin with the line for version 6, while versions 0 and 1
                // both begin with 2. With no steps the list is empty, and so is the text.
                QCOMPARE(linhas.value(0).section(QLatin1Char(' '), 0, 7),
                    passosNoLog ? QStringLiteral("[DbLocal] banco atualizado para a versão %1 -")
                                      .arg(versaoArquivo <= 1 ? 2 : versaoArquivo + 1)
                                : QString());
            }
            // The column cota_padrao belongs to step 10, which was committed before the failure
            // and stays; id_encargo belongs to step 12 and must have gone with its transaction.
            if (falharPasso12) {
                QVERIFY(colunaExiste(
                    QStringLiteral("condominio_config"), QStringLiteral("cota_padrao")));
                QVERIFY(!colunaExiste(QStringLiteral("lancamentos"), QStringLiteral("id_encargo")));
            }
        }

        // Equal bytes rule out even a change of journal mode, since switching a bank to WAL
        // rewrites its header.
        if (versaoArquivo > DbLocal::versaoEsquema) {
            QCOMPARE(lerArquivo(caminho), antes);
            QVERIFY(!QFileInfo::exists(caminho + QStringLiteral("-wal")));
        }

        const QString pastaDb = QFileInfo(caminho).absolutePath();
        QVERIFY(soDoUsuario(pastaDb));
        if (versaoArquivo < 0)
            QVERIFY(soDoUsuario(caminho));

        const QDir backup(DbLocal::pastaBackup());
        const QStringList copias = backup.entryList({QStringLiteral("*.db")}, QDir::Files);
        if (copiaDaVersao < 0) {
            QVERIFY2(copias.isEmpty(), qPrintable(copias.join(QLatin1Char(' '))));
        } else {
            // One copy for the whole migration, however many steps ran, named after the version
            // found at the start.
            QCOMPARE(copias.size(), 1);
            // Sem sobras do temporário da cópia nem do seu diário.
            QCOMPARE(backup.entryList(QDir::Files), copias);
            QVERIFY2(copias.first().startsWith(
                         QStringLiteral("antes-da-atualizacao-v%1-").arg(copiaDaVersao)),
                qPrintable(copias.first()));
            QVERIFY(soDoUsuario(backup.path()));
            const QString copia = backup.filePath(copias.first());
            QVERIFY(soDoUsuario(copia));
            // A cópia é o banco de antes da migração.
            const QString nome = QStringLiteral("copia");
            {
                // A connection of its own, so the default one plays no part. The block destroys db
                // before removeDatabase, because Qt warns about a connection that is still in use
                // when removed.
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
                db.setDatabaseName(copia);
                QVERIFY(db.open());
                bool lida = false;
                // The separate flag tells a version that was read from one that could not be read,
                // which the number alone would not show.
                QCOMPARE(DbLocal::versao(db, &lida), copiaDaVersao);
                QVERIFY(lida);
                db.close();
            }
            QSqlDatabase::removeDatabase(nome);
        }
    }

    // Um COMMIT que não passa para a migração ali: o passo é desfeito inteiro
    // e o log não diz que o banco foi atualizado para aquela versão.
    void commitRecusadoParaAMigracao()
    {
        Apoio::PastaTeste pasta;
        QString erro;
        QVERIFY2(BancoAntigo::montar(DbLocal::caminhoBanco(), 9, &erro), qPrintable(erro));
        QList<DbLocal::PassoMigracao> passos = DbLocal::passosMigracao();
        for (DbLocal::PassoMigracao& p : passos) {
            if (p.versao != 12)
                continue;
            // Uma chave estrangeira adiada só é conferida no COMMIT. O PRAGMA
            // não vale dentro de transação: sai dela, liga e volta.
            p.operacao = [](QSqlDatabase& db, QString* e) {
                QSqlQuery q(db);
                // The first COMMIT ends the transaction opened by the migration, and BEGIN
                // IMMEDIATE leaves another open in its place for the caller to commit. There is no
                // parent row 42, yet the INSERT passes because the check is deferred; the
                // violation shows up when the caller commits.
                for (const char* sql : {"COMMIT", "PRAGMA foreign_keys = ON", "BEGIN IMMEDIATE",
                         "CREATE TABLE teste_pai (id INTEGER PRIMARY KEY)",
                         "CREATE TABLE teste_filho (id_pai INTEGER REFERENCES teste_pai(id) "
                         "DEFERRABLE INITIALLY DEFERRED)",
                         "INSERT INTO teste_filho (id_pai) VALUES (42)"}) {
                    if (!q.exec(QString::fromLatin1(sql))) {
                        *e = q.lastError().text();
                        return false;
                    }
                }
                // The real step runs as well and reports success, so the failure can come from
                // nowhere but the COMMIT, and there is real work to undo.
                return DbLocal::migrarV12(db, e);
            };
        }
        QStringList linhas;
        linhasCapturadas = &linhas;
        {
            BancoAntigo::FecharAoSair fechar;
            const bool abriu = DbLocal::abrir(&erro, passos);
            linhasCapturadas = nullptr;
            QVERIFY(!abriu);
            QVERIFY2(erro.startsWith(QStringLiteral("Falha ao atualizar o banco para a versão 12 "
                                                    "(cobranças mensais do contrato): ")),
                qPrintable(erro));
            QVERIFY2(
                erro.contains(QStringLiteral("FOREIGN KEY constraint failed")), qPrintable(erro));
            QVERIFY2(erro.endsWith(QStringLiteral("\n\nNada foi alterado. Uma cópia do banco "
                                                  "foi guardada em db-backup.")),
                qPrintable(erro));
            // Steps 10 and 11 were committed and logged, hence version 11 and two lines. Step 12
            // must leave neither a version number nor a log line, nor the tables created inside
            // it.
            QCOMPARE(DbLocal::versaoAtual(), 11);
            QCOMPARE(linhas.size(), 2);
            QVERIFY(!linhas.join(QLatin1Char('\n')).contains(QStringLiteral("versão 12")));
            QVERIFY(!tabelaExiste(QStringLiteral("teste_filho")));
            QVERIFY(!colunaExiste(QStringLiteral("lancamentos"), QStringLiteral("id_encargo")));
        }
        // Sem o defeito, o mesmo banco abre e termina a migração.
        {
            BancoAntigo::FecharAoSair fechar;
            // Opens with the normal steps on a new connection. It resumes from version 11, and
            // foreign_keys, being a setting of each connection, does not carry over.
            QVERIFY2(DbLocal::abrir(&erro), qPrintable(erro));
            QCOMPARE(DbLocal::versaoAtual(), DbLocal::versaoEsquema);
        }
    }

    // Uma segunda abertura de um banco migrado não copia nem migra de novo.
    // Aberto sem gravar (a partida, antes de a conferência responder), nem uma
    // gravação pedida chega ao arquivo; concluída a abertura, grava.
    void abertoSemGravarNaoMexeNoArquivo()
    {
        Apoio::PastaTeste pasta;
        QVERIFY(Apoio::bancoComPessoas(10));
        const QString banco = DbLocal::caminhoBanco();
        QFile f(banco);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The complete contents are kept, since the test compares the file byte by byte after the
        // refused writes.
        const QByteArray antes = f.readAll();
        f.close();
        QString erro;
        QVERIFY2(DbLocal::abrirSemGravar(&erro), qPrintable(erro));
        QVERIFY(DbLocal::aberturaEmDia());
        QSqlQuery q;
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM pessoas")) && q.next());
        QCOMPARE(q.value(0).toInt(), 10);
        // Ends the read before the write attempts, so an unfinished SELECT has no part in their
        // failure.
        q.finish();
        // Two kinds of write are tried, a row in a table and a field of the file header; both must
        // be refused by the connection itself.
        QVERIFY(!q.exec(QStringLiteral("INSERT INTO pessoas (id, nome) VALUES (99, 'Zé')")));
        QVERIFY(!q.exec(QStringLiteral("PRAGMA user_version = 1")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll() == antes);
        f.close();
        // QFileInfo gives size 0 for a missing file too, so this accepts either no -wal or an
        // empty one.
        QCOMPARE(QFileInfo(banco + QStringLiteral("-wal")).size(), 0);

        QVERIFY2(DbLocal::concluirAbertura(&erro), qPrintable(erro));
        // The same query object now succeeds, so concluirAbertura has to make the existing
        // connection writable, not swap it for another.
        QVERIFY2(q.exec(QStringLiteral("INSERT INTO pessoas (id, nome) VALUES (99, 'Zé')")),
            qPrintable(q.lastError().text()));
        QCOMPARE(DbLocal::versaoAtual(), DbLocal::versaoEsquema);
        QSqlDatabase::database().close();
        QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
    }

    // Uma versão que não se lê não é 0: a abertura para, com o motivo, sem
    // copiar nem rodar passo nenhum, e a versão gravada fica.
    void versaoQueNaoLeNaoMigra_data()
    {
        QTest::addColumn<int>("versaoArquivo");
        QTest::addColumn<int>("negarDepoisDoPasso"); // 0: desde o começo da abertura
        QTest::addColumn<QString>("diz");
        // The bank is already current and the version cannot be read from the start, so not a
        // single step is due.
        QTest::newRow("banco em dia")
            << DbLocal::versaoEsquema << 0 << "Não foi possível ler a versão do banco de dados: ";
        // The bank is two versions behind and reading is denied after the first step. If the
        // schema were 25, the file would be at 23, step 24 would finish and the error would name
        // 25.
        QTest::newRow("dentro do passo")
            << DbLocal::versaoEsquema - 2 << DbLocal::versaoEsquema - 1
            << QStringLiteral("Falha ao atualizar o banco para a versão %1")
                   .arg(DbLocal::versaoEsquema);
    }

    void versaoQueNaoLeNaoMigra()
    {
        QFETCH(int, versaoArquivo);
        QFETCH(int, negarDepoisDoPasso);
        QFETCH(QString, diz);
        Apoio::PastaTeste pasta;
        QString erro;
        QVERIFY2(
            BancoAntigo::montar(DbLocal::caminhoBanco(), versaoArquivo, &erro), qPrintable(erro));
        const QStringList copiasAntes = QDir(DbLocal::pastaBackup()).entryList(QDir::Files);
        BancoAntigo::FecharAoSair fechar;
        std::optional<PragmaNegado> negado;
        QList<int> rodaram;
        QList<DbLocal::PassoMigracao> passos = DbLocal::passosMigracao();
        for (DbLocal::PassoMigracao& p : passos) {
            const auto operacao = p.operacao;
            const int versao = p.versao;
            // The original operation and the version are captured by value, since p.operacao is
            // being replaced and both locals end with this turn of the loop. The remaining
            // captures are references to locals of the test, which outlive the opening.
            p.operacao = [&, operacao, versao](QSqlDatabase& db, QString* e) {
                rodaram << versao;
                if (!operacao(db, e))
                    return false;
                // Denied after the real work of the step has succeeded, so that step still counts
                // as done and the next one is the first to be affected.
                if (versao == negarDepoisDoPasso)
                    negado.emplace(db, "user_version");
                return true;
            };
        }
        // Opening without writing provides a live connection on which the denial can be placed
        // before the part that migrates.
        QVERIFY2(DbLocal::abrirSemGravar(&erro), qPrintable(erro));
        if (negarDepoisDoPasso == 0)
            negado.emplace(QSqlDatabase::database(), "user_version");
        QVERIFY(negado || negarDepoisDoPasso > 0);
        QVERIFY(!DbLocal::concluirAbertura(&erro, passos));
        QVERIFY2(erro.contains(diz), qPrintable(erro));
        QVERIFY2(erro.contains(QStringLiteral("Não foi possível ler a versão do banco de dados")),
            qPrintable(erro));
        QVERIFY(negado);
        negado.reset();
        // The bank keeps the last version completed: the one from the file in the first row, the
        // one of the finished step in the second. The step after it must not appear among those
        // that ran.
        const int esperada = negarDepoisDoPasso > 0 ? negarDepoisDoPasso : versaoArquivo;
        QCOMPARE(valorDe(QStringLiteral("PRAGMA user_version")).toInt(), esperada);
        QVERIFY(!rodaram.contains(esperada + 1));
        // Applies to the first row alone, because in the second a migration really begins and
        // makes its copy.
        if (negarDepoisDoPasso == 0)
            QCOMPARE(QDir(DbLocal::pastaBackup()).entryList(QDir::Files), copiasAntes);
    }

    // As colunas que os gatilhos da rede e do histórico copiam: sem lê-las, a
    // abertura para; os gatilhos feitos sem elas deixariam mudanças de fora.
    void colunasQueNaoLeemParamAAbertura_data()
    {
        QTest::addColumn<QByteArray>("tabela");
        QTest::addColumn<QString>("diz");
        // The three rows cover different readers of columns: the tables shared over the network,
        // the history, and sync_mudancas itself, where the changes are written.
        QTest::newRow("rede") << QByteArray("pessoas")
                              << "Não foi possível ler as colunas de pessoas para a rede";
        QTest::newRow("histórico") << QByteArray(
            "atividades") << "Não foi possível ler as colunas de atividades para o histórico";
        QTest::newRow("mudanças") << QByteArray("sync_mudancas")
                                  << "Não foi possível ler as colunas de sync_mudancas: ";
    }

    void colunasQueNaoLeemParamAAbertura()
    {
        QFETCH(QByteArray, tabela);
        QFETCH(QString, diz);
        Apoio::PastaTeste pasta;
        QString erro;
        QVERIFY2(BancoAntigo::montar(DbLocal::caminhoBanco(), DbLocal::versaoEsquema, &erro),
            qPrintable(erro));
        {
            BancoAntigo::FecharAoSair fechar;
            QVERIFY2(DbLocal::abrirSemGravar(&erro), qPrintable(erro));
            // Denies table_info for this one table, so the other tables are still read normally.
            // It goes between the two halves of the opening and ends before the connection is
            // closed.
            PragmaNegado negado(QSqlDatabase::database(), "table_info", tabela);
            QVERIFY(negado.ligado());
            QVERIFY(!DbLocal::concluirAbertura(&erro));
            QVERIFY2(erro.contains(diz), qPrintable(erro));
        }
        BancoAntigo::FecharAoSair fechar;
        // Without the denial the same file opens and gets its triggers, so the failed attempt did
        // not leave the bank half installed in a way that blocks the next one.
        QVERIFY2(DbLocal::abrir(&erro), qPrintable(erro));
        QVERIFY(gatilhos().contains(QStringLiteral("sync_pessoas_i")));
    }

    void reabrirNaoMigraDeNovo()
    {
        Apoio::PastaTeste pasta;
        QString erro;
        QVERIFY2(BancoAntigo::montar(DbLocal::caminhoBanco(), 3, &erro), qPrintable(erro));
        for (int vez = 0; vez < 2; ++vez) {
            BancoAntigo::FecharAoSair fechar;
            QVERIFY2(DbLocal::abrir(&erro), qPrintable(erro));
            QCOMPARE(DbLocal::versaoAtual(), DbLocal::versaoEsquema);
        }
        // The first pass goes from version 3 to the current one and makes a copy; the second finds
        // nothing to do, so a single file remains after two openings.
        QCOMPARE(QDir(DbLocal::pastaBackup()).entryList(QDir::Files).size(), 1);
    }

    void reabrirRefazOQueMudou_data()
    {
        QTest::addColumn<QStringList>("comandos"); // entre a primeira abertura e a segunda
        QTest::newRow("gatilho da captura apagado")
            << QStringList{QStringLiteral("DROP TRIGGER sync_pessoas_i")};
        // The trigger keeps its name but does nothing useful, so checking that the name exists
        // would not be enough to notice the change.
        QTest::newRow("gatilho do registro trocado")
            << QStringList{QStringLiteral("DROP TRIGGER atividade_pessoas_u"),
                   QStringLiteral("CREATE TRIGGER atividade_pessoas_u AFTER UPDATE ON pessoas "
                                  "BEGIN SELECT 1; END")};
        // The triggers list the columns they copy, so a new column makes the existing ones
        // incomplete although none was touched.
        QTest::newRow("coluna nova") << QStringList{
            QStringLiteral("ALTER TABLE pessoas ADD COLUMN apelido_teste TEXT DEFAULT ''")};
        QTest::newRow("tabela apagada") << QStringList{QStringLiteral("DROP TABLE vistoria_pares")};
        QTest::newRow("índice do registro sem caixa apagado")
            << QStringList{QStringLiteral("DROP INDEX atividades_login")};
        // These commands change rows and not the schema, so schema_version does not move and
        // cannot reveal what was lost.
        QTest::newRow("linhas da captura apagadas, sessão aberta")
            << QStringList{QStringLiteral("DELETE FROM sync_estado WHERE chave IN ('captura', "
                                          "'computador')"),
                   QStringLiteral("UPDATE atividade_sessao SET ativo = 1, login = 'ana' WHERE "
                                  "id = 1")};
        // The second item is not SQL but a word recognised by the test. It must come after the
        // DROP, so that the forged mark records the schema_version that results from it.
        QTest::newRow("esquema instalado por outro código") << QStringList{
            QStringLiteral("DROP TRIGGER sync_imoveis_u"), QStringLiteral("marca de outro código")};
    }

    // O que mudou no esquema depois de uma abertura (por fora, por outro
    // programa) volta na seguinte: o banco fica como uma instalação completa o
    // deixa, e as linhas que os gatilhos leem voltam mesmo sem mudança no esquema.
    void reabrirRefazOQueMudou()
    {
        QFETCH(QStringList, comandos);
        Apoio::PastaTeste pasta;
        QString erro;
        {
            BancoAntigo::FecharAoSair fechar;
            QVERIFY2(DbLocal::abrir(&erro), qPrintable(erro));
            for (const QString& c : comandos) {
                if (c == QStringLiteral("marca de outro código")) {
                    QVERIFY(marcaDeOutroCodigo());
                    continue;
                }
                QSqlQuery q;
                QVERIFY2(q.exec(c), qPrintable(c + QLatin1Char(' ') + q.lastError().text()));
            }
        }
        BancoAntigo::FecharAoSair fechar;
        QVERIFY2(DbLocal::abrir(&erro), qPrintable(erro));
        QVERIFY(tabelaExiste(QStringLiteral("vistoria_pares")));
        QCOMPARE(valorDe(QStringLiteral("SELECT valor FROM sync_estado WHERE chave = 'captura'")),
            QStringLiteral("0"));
        QCOMPARE(
            valorDe(QStringLiteral("SELECT valor FROM sync_estado WHERE chave = 'computador'")),
            QStringLiteral("0"));
        // The value 0/ means an inactive session with an empty login: the session of ana, left
        // open by one of the rows, must not survive a new opening.
        QCOMPARE(valorDe(QStringLiteral(
                     "SELECT ativo || '/' || login FROM atividade_sessao WHERE id = 1")),
            QStringLiteral("0/"));
        // The text of the index is examined and not just its existence, because without NOCASE an
        // index of the same name would treat Ana and ana as different.
        QVERIFY(valorDe(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = "
                                       "'atividades_login'"))
                    .contains(QLatin1String("NOCASE")));

        // Taken before the full installation below, which would otherwise repair what the opening
        // had missed and hide it from the comparison.
        const QMap<QString, QString> reaberto = gatilhos();
        QVERIFY(reaberto.value(QStringLiteral("sync_pessoas_i"))
                    .contains(QLatin1String("INSERT INTO sync_mudancas")));
        QSqlDatabase db = QSqlDatabase::database();
        // Runs the installation in full on the open bank. If the opening had skipped a trigger or
        // left an outdated one, the texts would now differ from the ones saved above.
        QVERIFY2(Atividades::migrar(db, &erro) && DbLocal::instalarCaptura(db, &erro)
                && Atividades::instalar(db, &erro),
            qPrintable(erro));
        QCOMPARE(reaberto, gatilhos());
    }

    // As sobras de cópias em claro ao lado do banco saem antes de ele ser usado:
    // o temporário que ninguém trava, com o seu diário, o diário sozinho e o
    // nome de criação vazio e velho. Ficam o travado, o link (e o que ele
    // aponta), a criação recente ou com conteúdo e o que não tem marca.
    void sobrasAoLadoDoBancoSaemNaAbertura()
    {
        Apoio::PastaTeste pasta;
        const QString db = pasta.dados() + QStringLiteral("/db");
        QVERIFY(QDir().mkpath(db));
        // Creates a file in the db folder with the given contents and a modification time moved
        // back by the given seconds; false if any of these steps fails.
        auto criar = [&](const QString& nome, const QByteArray& conteudo, int segundosAtras) {
            QFile f(db + QLatin1Char('/') + nome);
            return f.open(QIODevice::WriteOnly) && f.write(conteudo) == conteudo.size()
                && f.setFileTime(QDateTime::currentDateTime().addSecs(-segundosAtras),
                    QFileDevice::FileModificationTime);
        };
        const QByteArray claro("dados em claro");
        QVERIFY(criar("vindara.db.copiando-1a", claro, 0));
        QVERIFY(criar("vindara.db.copiando-1a-journal", claro, 0));
        // Capitals in the mark do not protect a file: this one must go too. The next, a journal
        // with no main file and another bank's name, also goes.
        QVERIFY(criar("vindara.db.COPIANDO-2b", claro, 0));
        QVERIFY(criar("outro.db.copiando-3c-journal", claro, 0));
        // The three files with this mark differ in one condition at a time. 4d is empty and 120
        // seconds old, so it goes; 5e is empty but recent, and 6f has contents, so both stay.
        QVERIFY(criar("vindara.db.abrindo-4d", {}, 120));
        QVERIFY(criar("vindara.db.abrindo-5e", {}, 0));
        QVERIFY(criar("vindara.db.abrindo-6f", claro, 120));
        QVERIFY(criar("vindara.db.copiando-7a", claro, 0));
        QVERIFY(criar("notas.txt", claro, 0));
        const QString alvo = pasta.raiz() + QStringLiteral("/alvo.db");
        {
            QFile f(alvo);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(claro) == claro.size());
        }
        // The link carries the mark of a leftover but points outside the folder. Neither the link
        // nor its target may be removed.
        QVERIFY(QFile::link(alvo, db + QStringLiteral("/vindara.db.copiando-8b")));
        // O 7a é de uma cópia ainda em curso (outro descritor, a trava dele).
        Descritor trava(::open(QFile::encodeName(db + QStringLiteral("/vindara.db.copiando-7a")),
            O_RDONLY | O_CLOEXEC));
        // A flock lock belongs to the open file and not to the process, so the opening meets it
        // even from within the same process. LOCK_NB makes a lock that cannot be had fail the test
        // at once instead of hanging it.
        QVERIFY(trava.fd() >= 0 && ::flock(trava.fd(), LOCK_EX | LOCK_NB) == 0);

        BancoAntigo::FecharAoSair fechar;
        QString erro;
        QVERIFY2(DbLocal::abrir(&erro), qPrintable(erro));
        // System and Hidden widen the listing to entries that the plain filter leaves out, so an
        // unexpected leftover cannot go unnoticed.
        QStringList ficaram = QDir(db).entryList(QDir::Files | QDir::System | QDir::Hidden);
        // The bank is open at this point, so its own -wal and -shm may be present; they are left
        // out of the comparison.
        ficaram.removeIf(
            [](const QString& n) { return n.startsWith(QLatin1String("vindara.db-")); });
        QCOMPARE(ficaram,
            QStringList({"notas.txt", "vindara.db", "vindara.db.abrindo-5e",
                "vindara.db.abrindo-6f", "vindara.db.copiando-7a", "vindara.db.copiando-8b"}));
        QCOMPARE(lerArquivo(alvo), claro);
    }

    // Um arquivo comum no lugar da pasta: nem o root grava nela.
    void pastaDeBackupQueNaoEPasta()
    {
        Apoio::PastaTeste pasta;
        QString erro;
        // Version 18 is behind the current one, so the opening has to migrate and therefore needs
        // the copy first.
        QVERIFY2(BancoAntigo::montar(DbLocal::caminhoBanco(), 18, &erro), qPrintable(erro));
        // Asking for the path does not create the folder, which leaves the name free for the
        // ordinary file made below.
        const QString backup = DbLocal::pastaBackup();
        {
            QFile arquivo(backup);
            QVERIFY(arquivo.open(QIODevice::WriteOnly));
            arquivo.write("não é pasta");
        }
        {
            BancoAntigo::FecharAoSair fechar;
            QVERIFY(!DbLocal::abrir(&erro));
            QVERIFY2(erro.startsWith(QStringLiteral(
                         "Não foi possível fazer a cópia de segurança antes de atualizar o banco: "
                         "a pasta \n")),
                qPrintable(erro));
            QVERIFY(erro.contains(QDir::toNativeSeparators(backup)));
            // Without a copy there is no migration: the bank is still at the version it had.
            QCOMPARE(DbLocal::versaoAtual(), 18);
        }
        // The obstacle must stay as it was, neither deleted nor replaced by a folder.
        QVERIFY(QFileInfo(backup).isFile());
    }

    // A cópia (VACUUM INTO) que não cabe: o limite de tamanho de arquivo do
    // processo faz o papel do disco cheio, também para o root.
    void copiaQueFalhaNaoMigra()
    {
        Apoio::PastaTeste pasta;
        QString erro;
        QVERIFY2(BancoAntigo::montar(DbLocal::caminhoBanco(), 18, &erro), qPrintable(erro));
        const QString nome = QStringLiteral("encher");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
            db.setDatabaseName(DbLocal::caminhoBanco());
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE enchimento (x BLOB)")));
            // Four million bytes of zeros take the bank well past the limit of 1,048,576 bytes set
            // below, so a complete copy cannot fit.
            QVERIFY(q.exec(QStringLiteral("INSERT INTO enchimento VALUES (zeroblob(4000000))")));
        }
        QSqlDatabase::removeDatabase(nome);
        QVERIFY(QFileInfo(DbLocal::caminhoBanco()).size() > 4000000);

        struct rlimit antes
        {
        };
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &antes), 0);
        struct rlimit limite = antes;
        // Lowers the soft limit and keeps the hard one, because a process without privileges can
        // raise the soft limit again only up to the hard one.
        limite.rlim_cur = 1024 * 1024;
        // By default this signal ends the process. Once ignored, a write past the limit returns an
        // error that the opening can report.
        auto* sinalAntes = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limite), 0);
        // The results are stored and checked after the limit is restored: a failed check here
        // would return at once and leave the limit in force for the following tests.
        bool abriu = true;
        int versao = -1;
        {
            BancoAntigo::FecharAoSair fechar;
            abriu = DbLocal::abrir(&erro);
            versao = DbLocal::versaoAtual();
        }
        ::setrlimit(RLIMIT_FSIZE, &antes);
        // The signal goes back to its former treatment after the limit is raised, so no write can
        // meet the low limit with the default action.
        std::signal(SIGXFSZ, sinalAntes);

        QVERIFY(!abriu);
        const QString inicio = QStringLiteral(
            "Não foi possível fazer a cópia de segurança antes de atualizar o banco: ");
        // The text must carry a reason after the fixed beginning, and that reason must not be the
        // folder, which is the case of the previous test.
        QVERIFY2(erro.startsWith(inicio) && erro.size() > inicio.size()
                && !erro.contains(QStringLiteral("a pasta \n")),
            qPrintable(erro));
        QCOMPARE(versao, 18);
    }

    void arquivoQueNaoEBanco()
    {
        Apoio::PastaTeste pasta;
        const QString caminho = DbLocal::caminhoBanco();
        QFile f(caminho);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // SQLite does not read the header when it opens a file, so contents that are not a bank
        // are noticed at the first access. The opening must then fail and leave the 4096 bytes as
        // they were.
        f.write(QByteArray(4096, 'x'));
        f.close();
        BancoAntigo::FecharAoSair fechar;
        QString erro;
        QVERIFY(!DbLocal::abrir(&erro));
        QVERIFY(!erro.isEmpty());
        QCOMPARE(lerArquivo(caminho), QByteArray(4096, 'x'));
    }

    void recusado_data()
    {
        QTest::addColumn<QString>("caso");
        // Just the beginning is compared, since the messages go on with details such as the path.
        QTest::addColumn<QString>("inicio"); // começo do texto da recusa
        QTest::newRow("0 bytes") << "zero"
                                 << "O arquivo do banco de dados está vazio (0 bytes):";
        // Three rows share the same refusal but differ in where the version is: only in the -wal,
        // in the main file, or in the -wal of a bank that DbLocal has already installed.
        QTest::newRow("versão mais nova com wal")
            << "mais nova"
            << "Este banco de dados é de uma versão mais nova do Vindara (banco v"
                + QString::number(DbLocal::versaoEsquema + 1);
        QTest::newRow("versão mais nova sem wal")
            << "mais nova sem wal"
            << "Este banco de dados é de uma versão mais nova do Vindara (banco v"
                + QString::number(DbLocal::versaoEsquema + 1);
        QTest::newRow("versão mais nova com wal, já aberto aqui antes")
            << "mais nova aberta"
            << "Este banco de dados é de uma versão mais nova do Vindara (banco v"
                + QString::number(DbLocal::versaoEsquema + 1);
        QTest::newRow("pasta de outro usuário")
            << "dono"
            << "A pasta de dados do Vindara pertence a outro usuário do computador:";
        QTest::newRow("link para a pasta de outro usuário")
            << "link"
            << "A pasta de dados do Vindara é um atalho (link) para uma pasta de outro usuário";
        QTest::newRow("arquivo no lugar da pasta db")
            << "arquivo"
            << "O Vindara não consegue gravar na pasta do banco de dados:";
    }

    // Cada recusa do início: nada é criado nem muda, nem o -wal.
    void recusado()
    {
        QFETCH(QString, caso);
        QFETCH(QString, inicio);
        Apoio::PastaTeste pasta;
        // The paths are put together by hand because DbLocal::caminhoBanco creates the db folder,
        // which some of the cases must set up differently.
        const QString db = pasta.dados() + "/db";
        const QString caminho = db + "/vindara.db";
        if (caso == "dono" || caso == "link") {
            // Trocar o dono de uma pasta pede o root.
            if (!Apoio::exigir(::geteuid() == 0, "root para trocar o dono de uma pasta"))
                return;
        }
        if (caso == "zero") {
            QVERIFY(QDir().mkpath(db));
            // Opening for writing and closing without writing leaves a file of 0 bytes.
            QFile f(caminho);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (caso == "mais nova sem wal") {
            QVERIFY(QDir().mkpath(db));
            QString e;
            QVERIFY2(BancoAntigo::montar(caminho, DbLocal::versaoEsquema + 1, &e), qPrintable(e));
            QVERIFY(!QFileInfo::exists(caminho + "-wal"));
        } else if (caso.startsWith("mais nova")) {
            QVERIFY(QDir().mkpath(db));
            QString e;
            if (caso == "mais nova") {
                // Built at the current version on purpose: the higher number is written later
                // through the WAL, so the main file alone looks acceptable.
                QVERIFY2(BancoAntigo::montar(caminho, DbLocal::versaoEsquema, &e), qPrintable(e));
            } else {
                BancoAntigo::FecharAoSair fechar;
                QVERIFY2(DbLocal::abrir(&e), qPrintable(e));
            }
            // Uma conexão que ficou aberta: a versão mais nova está só no -wal.
            QSqlDatabase origem = QSqlDatabase::addDatabase("QSQLITE", "origem");
            origem.setDatabaseName(caminho);
            QVERIFY(origem.open());
            QSqlQuery q(origem);
            QVERIFY(q.exec("PRAGMA journal_mode = WAL"));
            // Without automatic checkpoints the changes stay in the -wal and do not move to the
            // main file.
            QVERIFY(q.exec("PRAGMA wal_autocheckpoint = 0"));
            QVERIFY(q.exec("INSERT INTO pessoas (id, nome) VALUES (1, 'Ana')"));
            QVERIFY(
                q.exec(QStringLiteral("PRAGMA user_version = %1").arg(DbLocal::versaoEsquema + 1)));
            // Copied while the connection is open, because closing the last connection moves the
            // -wal into the main file and deletes it.
            for (const char* s : {"", "-wal", "-shm"})
                QVERIFY(QFile::copy(caminho + s, pasta.raiz() + "/copia" + s));
            q.finish();
            origem.close();
            origem = QSqlDatabase();
            QSqlDatabase::removeDatabase("origem");
            // Puts the three copies back in place of what the close left behind, so the bank looks
            // as it would after a program that ended without closing it.
            for (const char* s : {"", "-wal", "-shm"}) {
                QFile::remove(caminho + s);
                QVERIFY(QFile::copy(pasta.raiz() + "/copia" + s, caminho + s));
            }
            // Confirms the preparation: with an empty -wal the newer version would not be where
            // this case needs it.
            QVERIFY(QFileInfo(caminho + "-wal").size() > 0);
        } else if (caso == "dono") {
            QVERIFY(QDir().mkpath(db));
            // The ID 4242 merely has to differ from that of the running user, which is root here.
            QVERIFY(::chown(QFile::encodeName(db).constData(), 4242, 4242) == 0);
        } else if (caso == "link") {
            const QString alheia = pasta.raiz() + "/alheia";
            QVERIFY(QDir().mkpath(alheia));
            QVERIFY(::chown(QFile::encodeName(alheia).constData(), 4242, 4242) == 0);
            QVERIFY(QDir().mkpath(pasta.dados()));
            // The link itself sits in the user's own data folder; it is the folder it points to
            // that has another owner.
            QVERIFY(QFile::link(alheia, db));
        } else if (caso == "arquivo") {
            QVERIFY(QDir().mkpath(pasta.dados()));
            // With an ordinary file named db, the path of the bank has no folder to live in.
            QFile f(db);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("não é pasta");
        }
        // The -shm is left out of the comparison because SQLite may change it even when it just
        // reads a bank in WAL mode.
        QMap<QString, QByteArray> antes;
        for (const char* s : {"", "-wal"})
            antes[s] = lerArquivo(caminho + s);

        BancoAntigo::FecharAoSair fechar;
        QString erro;
        QVERIFY(!DbLocal::abrir(&erro));
        QVERIFY2(erro.startsWith(inicio), qPrintable(erro));
        for (const char* s : {"", "-wal"})
            QVERIFY2(lerArquivo(caminho + s) == antes[s], s);
        // The version can still be read after the refusal, and in the cases with a -wal the number
        // comes from there and not from the main file.
        if (caso.startsWith("mais nova"))
            QCOMPARE(DbLocal::versaoAtual(), DbLocal::versaoEsquema + 1);
        if (caso == "dono" || caso == "link" || caso == "zero")
            QVERIFY(!QFileInfo::exists(caminho + "-wal"));
        // A refusal comes before any copy, so not even the backup folder may appear.
        QVERIFY(!QFileInfo::exists(pasta.dados() + "/db-backup"));
    }

    void caminhos_data()
    {
        // The marker is replaced inside the test because the temporary folder does not exist yet
        // when the rows are built.
        QTest::addColumn<QString>("appimage"); // "<existe>": um arquivo que existe
        QTest::addColumn<bool>("dadosNoXdg");
        QTest::addColumn<bool>("programaEAppimage");

        QTest::newRow("sem APPIMAGE") << QString() << false << false;
        // The two decisions are separate: a value that is set, even for a missing file, sends the
        // data to the XDG folder, while the program path accepts it only if the file exists.
        QTest::newRow("APPIMAGE que não existe")
            << QStringLiteral("/nao-existe/Vindara.AppImage") << true << false;
        QTest::newRow("APPIMAGE que existe") << QStringLiteral("<existe>") << true << true;
    }

    void caminhos()
    {
        QFETCH(QString, appimage);
        QFETCH(bool, dadosNoXdg);
        QFETCH(bool, programaEAppimage);

        Apoio::PastaTeste pasta;
        if (appimage == QLatin1String("<existe>")) {
            appimage = pasta.raiz() + QStringLiteral("/Vindara.AppImage");
            QFile f(appimage);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // Set in every row, so a value inherited from the environment has no effect; in the first
        // row it is set but empty, which must count as no APPIMAGE.
        qputenv("APPIMAGE", QFile::encodeName(appimage));

        const QString exe = QCoreApplication::applicationDirPath();
        QCOMPARE(DbLocal::pastaDados(), dadosNoXdg ? pasta.dados() : exe);
        if (dadosNoXdg) {
            QVERIFY(QFileInfo(pasta.dados()).isDir());
            QCOMPARE(DbLocal::caminhoBanco(), pasta.dados() + QStringLiteral("/db/vindara.db"));
            // The folder must exist as soon as caminhoBanco returns. Other tests depend on this,
            // since BancoAntigo::montar opens the path without creating folders.
            QVERIFY(QFileInfo(pasta.dados() + QStringLiteral("/db")).isDir());
            QCOMPARE(DbLocal::pastaBackup(), pasta.dados() + QStringLiteral("/db-backup"));
        }
        QCOMPARE(DbLocal::caminhoDoPrograma(),
            programaEAppimage ? appimage : QCoreApplication::applicationFilePath());
    }

    void versaoAtualSemConexao()
    {
        // Requires that the earlier tests removed the default connection; with one left over, the
        // next check would read the version of some bank instead of the answer for no connection,
        // which is 0.
        QVERIFY(!QSqlDatabase::contains(QSqlDatabase::defaultConnection));
        QCOMPARE(DbLocal::versaoAtual(), 0);
    }
};

// Creates a QCoreApplication, which applicationDirPath and applicationFilePath need, without
// requiring a display.
QTEST_GUILESS_MAIN(TstBancoAbrir)
#include "tst_banco_abrir.moc"
