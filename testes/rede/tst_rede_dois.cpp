/*
 * Runs two or three child processes as separate computers against one simulator and checks that
 * their SQLite files and photo folders end up the same. A test sends text commands to a child,
 * mostly SQL statements and requests for a sync pass, and then opens that child's database and
 * photo files directly. The order of the passes is part of each scenario, since the computer that
 * syncs second is the one that meets the conflict. The crash tests stop a child at a named point,
 * kill it, look at what reached the disk and start it again on the same folder. A check that fails
 * inside a helper returns from that helper and not from the test calling it.
 */
#include "Apoio.h"
#include "ApoioBackup.h"
#include "ApoioRede.h"
#include "DbLocal.h"
#include "SyncRede.h"

#include <QDirIterator>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <memory>

// Dois computadores de verdade, cada um num processo com a sua pasta de dados,
// pelo serviço do simulador: edições cruzadas, passadas e quedas com kill -9.
// No fim os dois bancos têm as mesmas linhas em todas as tabelas sincronizadas.
class Computador
{
public:
    // Prepares the folders and does not start a process; ligar() does that. The two subfolders
    // exist before the child starts because its XDG variables point at them.
    explicit Computador(const QString& url)
    {
        QDir(m_pasta.path()).mkpath("share");
        QDir(m_pasta.path()).mkpath("config");
        m_url = url;
    }

    // Can be called again after derrubar(): the QProcess is new but m_pasta is the same, so the
    // restarted child finds the database its predecessor left. The crash tests depend on this.
    // Returns false if the process does not start within 20 seconds.
    bool ligar()
    {
        m_processo = std::make_unique<QProcess>();
        QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
        amb.insert("APPIMAGE", "/nao-existe/Vindara-teste.AppImage");
        // Data and configuration both go inside this object's temporary folder, so two computers
        // on one machine do not share a database or touch the files of whoever runs the tests.
        amb.insert("XDG_DATA_HOME", m_pasta.path() + "/share");
        amb.insert("XDG_CONFIG_HOME", m_pasta.path() + "/config");
        amb.insert("VINDARA_API", m_url);
        amb.insert("VINDARA_TESTE", "1");
        // The environment starts as a copy of the test's own, so a value set by whoever launched
        // the tests would reach the child unless it is removed here.
        amb.remove("VINDARA_TESTE_REDE");
        m_processo->setProcessEnvironment(amb);
        // The child's error output goes straight to the test's error output. Standard output stays
        // separate, which matters because pedir() takes the next line found there as the reply.
        m_processo->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_processo->start(QStringLiteral(MOTOR_REDE), QStringList());
        return m_processo->waitForStarted(20000);
    }

    // Manda um comando e espera a linha da resposta.
    QString pedir(const QString& comando, int limiteMs = 30000)
    {
        // The newline ends the command, so a command must not contain one itself. Binary content
        // is therefore sent as hexadecimal.
        m_processo->write(comando.toUtf8() + '\n');
        QByteArray linha;
        // Each command expects exactly one reply line. A reply arriving after the time limit would
        // stay in the buffer and be read as the answer to the next command.
        Apoio::esperar(
            [&] {
                if (m_processo->canReadLine()) {
                    linha = m_processo->readLine();
                    return true;
                }
                // Also stops waiting when the child has ended, so a crash or a "sair" does not use
                // up the whole limit. A complete line is looked for first, so a reply written just
                // before exit is still returned.
                return m_processo->state() == QProcess::NotRunning;
            },
            limiteMs);
        // The result is empty after a timeout and after an exit without a reply. Callers compare
        // it with an expected text, so both cases show up as a failed check.
        return QString::fromUtf8(linha).trimmed();
    }

    // SIGKILL cannot be caught, so the child gets no chance to commit, roll back or close
    // anything. Call it while the process is running, because processId() is 0 otherwise and
    // kill() with 0 signals the caller's own process group.
    void derrubar()
    {
        ::kill(pid_t(m_processo->processId()), SIGKILL);
        // The child must be gone before the test opens its database or starts a successor on the
        // same folder.
        m_processo->waitForFinished(20000);
    }

    // Does nothing if the process was never started or has already ended, so cleanup() can call it
    // after a test that stopped halfway through a crash scenario.
    void fechar()
    {
        if (m_processo && m_processo->state() != QProcess::NotRunning) {
            pedir("sair");
            m_processo->waitForFinished(20000);
        }
    }

    // These paths must match what the child derives from XDG_DATA_HOME, because the test reads and
    // writes the same files without going through the child.
    QString dados() const { return m_pasta.path() + "/share/Vindara"; }
    QString banco() const { return dados() + "/db/vindara.db"; }
    QString pasta() const { return m_pasta.path(); }

private:
    // Declared before m_processo so that it is destroyed after it: the process goes first, then
    // the folder it was using.
    QTemporaryDir m_pasta;
    QString m_url;
    std::unique_ptr<QProcess> m_processo;
};

// QtTest calls init() and cleanup() around each test function and around each row of a data-driven
// one, so a case starts with empty folders, a new simulator and two newly registered computers.
class TstRedeDois : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco; // só para a lista das tabelas
    std::unique_ptr<Simulador> m_sim;
    // Both hold the simulator's address, so cleanup() destroys them before it. The extra computer
    // C in some tests is a local variable that cleanup() does not know about.
    std::unique_ptr<Computador> A, B;
    const QString m_chave = QString::fromLatin1(QByteArray(32, 'k').toBase64());

    // As linhas de todas as tabelas sincronizadas de um banco, em texto.
    static QStringList linhas(const QString& arquivo)
    {
        // Each row becomes one text such as "pessoas: 10000001|Ana|...", with the table name in
        // front so that a difference says where it is. NULL and empty text look the same in this
        // form.
        QStringList r;
        {
            // The inner block makes the connection and its queries go out of scope before
            // removeDatabase(), which Qt requires; otherwise it warns that the connection is still
            // in use.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "conferir");
            db.setDatabaseName(arquivo);
            if (!db.open())
                return {"não abriu"};
            for (const QString& t : DbLocal::tabelasSincronizadas()) {
                QString colunas = "*";
                // For this table the comparison covers the id and the columns listed by
                // colunasEscritorio(). The other columns may differ between computers without
                // making a test fail.
                if (t == QLatin1String("meu_cadastro"))
                    colunas = "id, " + DbLocal::colunasEscritorio().join(", ");
                QSqlQuery q(db);
                if (!q.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY 1").arg(colunas, t))) {
                    // A table that cannot be read adds a row of its own, so a table missing from
                    // just one of the two databases appears as a difference instead of being
                    // skipped.
                    r << t + ": não existe";
                    continue;
                }
                while (q.next()) {
                    QStringList v;
                    for (int i = 0; i < q.record().count(); ++i)
                        v << q.value(i).toString();
                    r << t + ": " + v.join('|');
                }
            }
        }
        QSqlDatabase::removeDatabase("conferir");
        return r;
    }

    // Returns the first column of the first row as text. The result is empty when the file does
    // not open, the query fails, there is no row or the value is NULL, so a COUNT(*) of "0" still
    // proves that the query ran.
    static QString valor(const QString& arquivo, const QString& sql)
    {
        QString r;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "valor");
            db.setDatabaseName(arquivo);
            if (db.open()) {
                QSqlQuery q(db);
                if (q.exec(sql) && q.next())
                    r = q.value(0).toString();
            }
        }
        QSqlDatabase::removeDatabase("valor");
        return r;
    }

    // Asks for one pass and requires success. The text is matched by its beginning because
    // conflict notices may follow it; a test that needs those notices calls pedir() itself, since
    // this helper drops the reply.
    static void passar(Computador& c)
    {
        const QString r = c.pedir("passada");
        QVERIFY2(r.startsWith("passada 1 Sincronizado."), qPrintable(r));
    }

    // Os arquivos das fotos de um computador (caminho relativo -> conteúdo).
    static QMap<QString, QByteArray> arquivos(const Computador& c)
    {
        QMap<QString, QByteArray> r;
        for (const char* sub : {"/db/anuncios", "/db/vistorias"}) {
            // Hidden files are included, so a leftover whose name starts with a dot would also
            // count as a difference between two computers.
            QDirIterator it(
                c.dados() + sub, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString f = it.next();
                QFile arquivo(f);
                // Removing the data folder and its slash leaves keys such as
                // db/anuncios/10000001/00000000000000a1-g.jpg, which are comparable between
                // computers with different temporary folders. A file that cannot be opened gets
                // "?" as its content.
                r.insert(f.mid(c.dados().size() + 1),
                    arquivo.open(QIODevice::ReadOnly) ? arquivo.readAll() : QByteArray("?"));
            }
        }
        return r;
    }

    // The bytes change on every run, so tests compare against the variable they kept or against
    // the other computer, not against a constant.
    static QByteArray aleatorio(int n)
    {
        QByteArray b(n, '\0');
        for (int i = 0; i < n; ++i)
            b[i] = char(QRandomGenerator::global()->bounded(256));
        return b;
    }

    // Creates the parent folders first, since the child may not have made them yet. True means the
    // file opened and write() accepted the full length.
    static bool escrever(const Computador& c, const QString& relativo, const QByteArray& dados)
    {
        const QString alvo = c.dados() + "/" + relativo;
        QDir().mkpath(QFileInfo(alvo).absolutePath());
        QFile f(alvo);
        return f.open(QIODevice::WriteOnly) && f.write(dados) == dados.size();
    }

    // A linha dos pedidos anunciados em `c`, esperada até vir algum ("anuncios"
    // sozinho se nenhum veio).
    static QString esperarAnuncios(Computador& c)
    {
        // Each attempt sends a new command, because the announcement appears some time after the
        // pass that looks for requests. When the time runs out, the last reply is returned and the
        // caller must check for the bare "anuncios".
        QString anuncios;
        Apoio::esperar(
            [&] {
                anuncios = c.pedir("anuncios");
                return anuncios != QLatin1String("anuncios");
            },
            20000);
        return anuncios;
    }

    // Passadas até uma terminar bem (uma já pode estar andando).
    static bool passarAteDarCerto(Computador& c)
    {
        // A reply other than success just leads to another attempt, so the reason for a failed
        // pass is lost and the caller sees only the final false.
        return Apoio::esperar(
            [&] { return c.pedir("passada").startsWith("passada 1 Sincronizado."); }, 30000);
    }

    // Em A: o imóvel, as linhas das fotos dos caminhos ("db/<pasta>/<pai>/<id>")
    // com os seus dois JPEG e um documento emitido com o PDF.
    void fotosEPdfEmA(const QStringList& fotos, const QByteArray& pdf)
    {
        // A failed check here leaves only this helper, so callers look at
        // QTest::currentTestFailed() right after the call and return before working with half-made
        // data.
        QCOMPARE(A->pedir("sql INSERT INTO imoveis (id, identificacao) VALUES (10000001, 'Casa')"),
            QStringLiteral("ok"));
        for (const QString& c : fotos) {
            // For db/anuncios/10000001/00000000000000a1 the pieces are "db", "anuncios",
            // "10000001" and "00000000000000a1". The second chooses the table and the name of the
            // parent column, the third is the parent id and the fourth the photo id.
            const QStringList p = c.split('/');
            const bool anuncio = p[1] == QLatin1String("anuncios");
            QCOMPARE(A->pedir(QStringLiteral("sql INSERT INTO %1 (%2, id) VALUES (%3, '%4')")
                                  .arg(anuncio ? "anuncio_fotos" : "vistoria_fotos",
                                      anuncio ? "id_imovel" : "id_vistoria", p[2], p[3])),
                QStringLiteral("ok"));
            // The three fixed bytes are how a JPEG begins; the rest is random, so these files
            // serve for comparing bytes and not for showing an image. The sizes are 40003 bytes
            // for the first file and 3003 for the second.
            QVERIFY(escrever(*A, c + "-g.jpg", "\xff\xd8\xff" + aleatorio(40000)));
            QVERIFY(escrever(*A, c + "-m.jpg", "\xff\xd8\xff" + aleatorio(3000)));
        }
        // The PDF travels as an SQL blob literal in hexadecimal, which keeps the newline in its
        // header from cutting the command in two. A PDF of 20009 bytes becomes 40018 digits.
        QCOMPARE(A->pedir(QStringLiteral("sql INSERT INTO documentos_emitidos (id, contexto, "
                                         "id_registro, nome_arquivo, tamanho, conteudo) VALUES "
                                         "(10000001, 'contrato', 10000001, 'c.pdf', %1, X'%2')")
                              .arg(pdf.size())
                              .arg(QString::fromLatin1(pdf.toHex()))),
            QStringLiteral("ok"));
    }

    // The sizes are compared first so that the loop cannot run past the end of the shorter list.
    // Comparing row by row makes the failure message show the first row that differs.
    void iguais()
    {
        const QStringList a = linhas(A->banco());
        const QStringList b = linhas(B->banco());
        QCOMPARE(a.size(), b.size());
        for (int i = 0; i < a.size(); ++i)
            QCOMPARE(a[i], b[i]);
    }

private slots:
    // The simulator comes before the computers because they need its address. Each computer must
    // be opened before it registers, and A registers first to become number 1, leaving 2 for B;
    // later checks depend on those numbers and on the names "Sala" and "Balcao".
    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY(m_banco->aberto());
        m_sim = Apoio::iniciarSimulador();
        QVERIFY(m_sim);
        A = std::make_unique<Computador>(m_sim->url());
        B = std::make_unique<Computador>(m_sim->url());
        QVERIFY(A->ligar());
        QVERIFY(B->ligar());
        QCOMPARE(A->pedir("abrir " + m_chave), QStringLiteral("ok"));
        QCOMPARE(B->pedir("abrir " + m_chave), QStringLiteral("ok"));
        QCOMPARE(A->pedir("registrar Sala"), QStringLiteral("ok 1"));
        QCOMPARE(B->pedir("registrar Balcao"), QStringLiteral("ok 2"));
    }

    // Runs after failed tests too. The children are asked to leave and are destroyed while the
    // simulator still exists, so a request in progress does not lose its server first.
    void cleanup()
    {
        A->fechar();
        B->fechar();
        A.reset();
        B.reset();
        m_sim.reset();
        m_banco.reset();
    }

    // Four kinds of conflict meet in a single pass of A: the same column edited twice, the same
    // login, the same item code, and a deletion against an edit. The first passes put the same
    // person and property on both sides.
    void edicoesCruzadasTerminamIguais()
    {
        QCOMPARE(A->pedir("sql INSERT INTO pessoas (id, nome, email) VALUES (10000001, 'Ana', "
                          "'a@x')"),
            QStringLiteral("ok"));
        QCOMPARE(
            A->pedir("sql INSERT INTO imoveis (id, identificacao) VALUES (10000001, 'Sala 1')"),
            QStringLiteral("ok"));
        passar(*A);
        passar(*B);
        // Os dois mexem no nome sem ver um ao outro; B sincroniza antes.
        QCOMPARE(A->pedir("sql UPDATE pessoas SET nome = 'Ana de A' WHERE id = 10000001"),
            QStringLiteral("ok"));
        // B also changes the email, which A leaves alone. This lets the end of the test show that
        // columns are merged one by one instead of a whole row replacing the other.
        QCOMPARE(B->pedir("sql UPDATE pessoas SET nome = 'Ana de B', email = 'b@x' WHERE id = "
                          "10000001"),
            QStringLiteral("ok"));
        // Os dois criam o mesmo login e o mesmo código de item.
        QCOMPARE(A->pedir("sql INSERT INTO usuarios (id, login, nome) VALUES (10000001, 'caio', "
                          "'Caio A')"),
            QStringLiteral("ok"));
        // Ids made on B start at 20000001 and those on A at 10000001, so these two rows clash by
        // login and not by id.
        QCOMPARE(B->pedir("sql INSERT INTO usuarios (id, login, nome) VALUES (20000001, 'caio', "
                          "'Caio B')"),
            QStringLiteral("ok"));
        QCOMPARE(A->pedir("sql INSERT INTO itens_cobranca (id, codigo, nome) VALUES (10000001, "
                          "'TAXA', 'Taxa A')"),
            QStringLiteral("ok"));
        QCOMPARE(B->pedir("sql INSERT INTO itens_cobranca (id, codigo, nome) VALUES (20000001, "
                          "'TAXA', 'Taxa B')"),
            QStringLiteral("ok"));
        // B apaga o imóvel que A altera.
        QCOMPARE(A->pedir("sql UPDATE imoveis SET identificacao = 'Sala 1A' WHERE id = 10000001"),
            QStringLiteral("ok"));
        QCOMPARE(B->pedir("sql DELETE FROM imoveis WHERE id = 10000001"), QStringLiteral("ok"));
        passar(*B);
        // Uses pedir() instead of passar() because the notices are in the reply. B has already
        // sent its changes, so this is the pass in which A finds them against its own.
        const QString r = A->pedir("passada");
        QVERIFY2(r.startsWith("passada 1 Sincronizado."), qPrintable(r));
        QVERIFY2(r.contains("ficou o seu \"Ana de A\""), qPrintable(r));
        QVERIFY2(r.contains("Aqui passou a \"caio (2)\""), qPrintable(r));
        QVERIFY2(r.contains("Item de cobrança \"Taxa A\": foi criado também"), qPrintable(r));
        QVERIFY2(r.contains("foi apagado no computador \"Balcao\""), qPrintable(r));
        // B receives what A decided, and A passes once more to collect whatever B sent in return,
        // before the databases are compared.
        passar(*B);
        passar(*A);
        iguais();
        // The name is from A, which synced last, and the email is from B, the only one to change
        // it.
        QCOMPARE(valor(B->banco(), "SELECT nome || '|' || email FROM pessoas"),
            QStringLiteral("Ana de A|b@x"));
        // Sorted by id, the user of A (10000001) comes first. Its login is the one that got the
        // suffix, because B's "caio" was already on the server when A synced.
        QCOMPARE(valor(B->banco(),
                     "SELECT group_concat(login, ',') FROM (SELECT login FROM "
                     "usuarios ORDER BY id)"),
            QStringLiteral("caio (2),caio"));
        // The deletion wins even though A synced its edit later, so the rule for two edits does
        // not apply here.
        QCOMPARE(valor(A->banco(), "SELECT COUNT(*) FROM imoveis"), QStringLiteral("0"));
        QCOMPARE(valor(A->banco(), "SELECT nome FROM itens_cobranca WHERE codigo = 'TAXA'"),
            QStringLiteral("Taxa B"));
    }

    // Tabelas de chave de várias colunas, fora da ordem alfabética: o mesmo
    // registro criado nos dois computadores (a foto pelo conteúdo, o par da
    // vistoria de saída, o controle do aviso) e um registro já sincronizado
    // alterado nos dois. Vale o de quem sincronizou depois (A), nos dois, e o
    // conflito é dito dos dois lados.
    void chavesCompostasTerminamIguais_data()
    {
        // The column names and types must match the QFETCH lines of the test. The four creation
        // and change statements run with no pass between them, so neither computer knows what the
        // other did.
        QTest::addColumn<QString>("existente"); // criado em A e sincronizado antes
        QTest::addColumn<QString>("criadoEmA");
        QTest::addColumn<QString>("criadoEmB"); // a mesma chave
        QTest::addColumn<QString>("alteradoEmA");
        QTest::addColumn<QString>("alteradoEmB");
        // The query joins both rows into one text, in key order, so a single call to valor() can
        // check them together.
        QTest::addColumn<QString>("linhas"); // as duas linhas, para comparar
        QTest::addColumn<QString>("esperado");
        QTest::addColumn<QStringList>("fotos"); // arquivos iguais nos dois
        QTest::addColumn<QStringList>("avisosEmA");
        QTest::addColumn<QStringList>("avisosEmB");
        // For e1 both sides change the result to "pior", so just the repair value is in dispute: 5
        // from A against 300 from B. For e2 both columns differ, "pior" and 450 against "igual"
        // and 0. A syncs second, which gives e1:pior:5 and e2:pior:450.
        QTest::newRow("vistoria_pares")
            << "INSERT INTO vistoria_pares (id_vistoria, foto_entrada, resultado, valor_reparo) "
               "VALUES (10000002, '00000000000000e1', 'igual', 0)"
            << "INSERT INTO vistoria_pares (id_vistoria, foto_entrada, resultado, valor_reparo) "
               "VALUES (10000002, '00000000000000e2', 'pior', 450)"
            << "INSERT INTO vistoria_pares (id_vistoria, foto_entrada, resultado, valor_reparo) "
               "VALUES (10000002, '00000000000000e2', 'igual', 0)"
            << "UPDATE vistoria_pares SET resultado = 'pior', valor_reparo = 5 WHERE "
               "foto_entrada = '00000000000000e1'"
            << "UPDATE vistoria_pares SET resultado = 'pior', valor_reparo = 300 WHERE "
               "foto_entrada = '00000000000000e1'"
            << "SELECT group_concat(foto_entrada || ':' || resultado || ':' || valor_reparo, ' ') "
               "FROM (SELECT * FROM vistoria_pares ORDER BY foto_entrada)"
            << "00000000000000e1:pior:5 00000000000000e2:pior:450" << QStringList()
            << QStringList{"valor reparo: ficou o seu \"5\"; o \"300\""}
            << QStringList{"resultado: o seu \"igual\" foi trocado por \"pior\"",
                   "valor reparo: o seu \"0\" foi trocado por \"450\"",
                   "valor reparo: o seu \"300\" foi trocado por \"5\""};
        // Photo a1 goes to order 3 in A and 7 in B, and a2 is created with order 2 in A and 5 in
        // B. The cover column is not in dispute and must come through as it was: 1 for a1 and 0
        // for a2.
        QTest::newRow("anuncio_fotos")
            << "INSERT INTO anuncio_fotos (id_imovel, id, ordem, capa) VALUES (10000001, "
               "'00000000000000a1', 1, 1)"
            << "INSERT INTO anuncio_fotos (id_imovel, id, ordem, capa) VALUES (10000001, "
               "'00000000000000a2', 2, 0)"
            << "INSERT INTO anuncio_fotos (id_imovel, id, ordem, capa) VALUES (10000001, "
               "'00000000000000a2', 5, 0)"
            << "UPDATE anuncio_fotos SET ordem = 3 WHERE id = '00000000000000a1'"
            << "UPDATE anuncio_fotos SET ordem = 7 WHERE id = '00000000000000a1'"
            << "SELECT group_concat(id || ':' || ordem || ':' || capa, ' ') FROM (SELECT * FROM "
               "anuncio_fotos ORDER BY id)"
            << "00000000000000a1:3:1 00000000000000a2:2:0"
            << QStringList{"db/anuncios/10000001/00000000000000a1",
                   "db/anuncios/10000001/00000000000000a2"}
            << QStringList{"ordem: ficou o seu \"3\"; o \"7\""}
            << QStringList{"ordem: o seu \"5\" foi trocado por \"2\"",
                   "ordem: o seu \"7\" foi trocado por \"3\""};
        // Photo d2 has the same order on both sides but a different room, 10000001 in A and
        // 10000003 in B, so B must be told about the room.
        QTest::newRow("vistoria_fotos")
            << "INSERT INTO vistoria_fotos (id_vistoria, id, id_comodo, ordem) VALUES (10000002, "
               "'00000000000000d1', 10000001, 1)"
            << "INSERT INTO vistoria_fotos (id_vistoria, id, id_comodo, ordem) VALUES (10000002, "
               "'00000000000000d2', 10000001, 2)"
            << "INSERT INTO vistoria_fotos (id_vistoria, id, id_comodo, ordem) VALUES (10000002, "
               "'00000000000000d2', 10000003, 2)"
            << "UPDATE vistoria_fotos SET ordem = 4 WHERE id = '00000000000000d1'"
            << "UPDATE vistoria_fotos SET ordem = 8 WHERE id = '00000000000000d1'"
            << "SELECT group_concat(id || ':' || id_comodo || ':' || ordem, ' ') FROM (SELECT * "
               "FROM vistoria_fotos ORDER BY id)"
            << "00000000000000d1:10000001:4 00000000000000d2:10000001:2"
            << QStringList{"db/vistorias/10000002/00000000000000d1",
                   "db/vistorias/10000002/00000000000000d2"}
            << QStringList{"ordem: ficou o seu \"4\"; o \"8\""}
            << QStringList{"id comodo: o seu \"10000003\" foi trocado por \"10000001\"",
                   "ordem: o seu \"8\" foi trocado por \"4\""};
        // The rows match by type, reference and period. For reference 77, A writes May 4 and B
        // writes May 5, and the expected value is May 4: what decides is who synced last, not
        // which date is later.
        QTest::newRow("avisos_controle")
            << "INSERT INTO avisos_controle (tipo, referencia, competencia, ultimo_em) VALUES "
               "('cobranca', '77', '2026-05', '2026-05-01 08:00:00')"
            << "INSERT INTO avisos_controle (tipo, referencia, competencia, ultimo_em) VALUES "
               "('cobranca', '78', '2026-05', '2026-05-02 08:00:00')"
            << "INSERT INTO avisos_controle (tipo, referencia, competencia, ultimo_em) VALUES "
               "('cobranca', '78', '2026-05', '2026-05-03 08:00:00')"
            << "UPDATE avisos_controle SET ultimo_em = '2026-05-04 09:00:00' WHERE referencia = "
               "'77'"
            << "UPDATE avisos_controle SET ultimo_em = '2026-05-05 10:00:00' WHERE referencia = "
               "'77'"
            << "SELECT group_concat(referencia || ':' || ultimo_em, ' ') FROM (SELECT * FROM "
               "avisos_controle ORDER BY referencia)"
            << "77:2026-05-04 09:00:00 78:2026-05-02 08:00:00" << QStringList()
            << QStringList{"ultimo em: ficou o seu \"2026-05-04 09:00:00\""}
            << QStringList{"ultimo em: o seu \"2026-05-03 08:00:00\" foi trocado por "
                           "\"2026-05-02 08:00:00\"",
                   "ultimo em: o seu \"2026-05-05 10:00:00\" foi trocado por \"2026-05-04 "
                   "09:00:00\""};
    }
    void chavesCompostasTerminamIguais()
    {
        QFETCH(QString, existente);
        QFETCH(QString, criadoEmA);
        QFETCH(QString, criadoEmB);
        QFETCH(QString, alteradoEmA);
        QFETCH(QString, alteradoEmB);
        // This local text hides the static function linhas() for the rest of the test, so the full
        // comparison goes through iguais().
        QFETCH(QString, linhas);
        QFETCH(QString, esperado);
        QFETCH(QStringList, fotos);
        QFETCH(QStringList, avisosEmA);
        QFETCH(QStringList, avisosEmB);
        // A mesma foto tem o mesmo id e os mesmos bytes nos dois computadores.
        for (const QString& f : fotos)
            for (const QByteArray& sufixo : {QByteArray("-g.jpg"), QByteArray("-m.jpg")}) {
                // The content is built from the file's own path and suffix, so it is identical on
                // both computers and different for each file. A file stored under the wrong name
                // would be noticed.
                const QByteArray jpeg = "\xff\xd8\xff" + f.toUtf8() + sufixo;
                QVERIFY(escrever(*A, f + sufixo, jpeg));
                QVERIFY(escrever(*B, f + sufixo, jpeg));
            }
        QCOMPARE(A->pedir("sql " + existente), QStringLiteral("ok"));
        // Both need the existing row before they diverge; without these passes the UPDATE in B
        // would find no row to change.
        passar(*A);
        passar(*B);
        QCOMPARE(A->pedir("sql " + criadoEmA), QStringLiteral("ok"));
        QCOMPARE(B->pedir("sql " + criadoEmB), QStringLiteral("ok"));
        QCOMPARE(A->pedir("sql " + alteradoEmA), QStringLiteral("ok"));
        QCOMPARE(B->pedir("sql " + alteradoEmB), QStringLiteral("ok"));
        // B has to go first. Swapping this pass with the next would make B's values win and
        // contradict the expected texts.
        passar(*B);
        const QString emA = A->pedir("passada");
        QVERIFY2(emA.startsWith("passada 1 Sincronizado."), qPrintable(emA));
        for (const QString& aviso : avisosEmA)
            QVERIFY2(emA.contains(aviso), qPrintable(emA));
        // On its first pass B could not know about A's changes. The notices that its values were
        // replaced therefore come in this second one.
        const QString emB = B->pedir("passada");
        QVERIFY2(emB.startsWith("passada 1 Sincronizado."), qPrintable(emB));
        for (const QString& aviso : avisosEmB)
            QVERIFY2(emB.contains(aviso), qPrintable(emB));
        passar(*A);
        passar(*B);
        QCOMPARE(valor(A->banco(), linhas), esperado);
        QCOMPARE(valor(B->banco(), linhas), esperado);
        iguais();
    }

    // As fotos e o PDF emitido em A chegam a B byte a byte; a foto apagada em A
    // some de B com os seus dois arquivos.
    void arquivosChegamIguais()
    {
        const QByteArray pdf = "%PDF-1.4\n" + aleatorio(20000);
        fotosEPdfEmA(
            {"db/anuncios/10000001/00000000000000a1", "db/anuncios/10000001/00000000000000a2",
                "db/vistorias/10000002/00000000000000b1"},
            pdf);
        if (QTest::currentTestFailed())
            return;
        passar(*A);
        passar(*B);
        // Three photos with two files each make 6. Checking the number first keeps two empty
        // folders from passing as equal.
        QCOMPARE(arquivos(*B).size(), 6);
        QCOMPARE(arquivos(*B), arquivos(*A));
        // SQLite's hex() writes capital letters, hence the toUpper().
        QCOMPARE(valor(B->banco(), "SELECT hex(conteudo) FROM documentos_emitidos"),
            QString::fromLatin1(pdf.toHex().toUpper()));
        iguais();

        // A tela de anúncios de A apaga a linha e os arquivos; o lote leva a linha.
        QCOMPARE(A->pedir("sql DELETE FROM anuncio_fotos WHERE id = '00000000000000a1'"),
            QStringLiteral("ok"));
        // The SQL command removes just the row, so the test deletes A's two files itself. B's
        // copies are left alone, and their disappearance must come from the passes.
        QVERIFY(QFile::remove(A->dados() + "/db/anuncios/10000001/00000000000000a1-g.jpg"));
        QVERIFY(QFile::remove(A->dados() + "/db/anuncios/10000001/00000000000000a1-m.jpg"));
        passar(*A);
        passar(*B);
        passar(*A);
        // Removing one photo takes away two of the six files.
        QCOMPARE(arquivos(*B).size(), 4);
        QCOMPARE(arquivos(*B), arquivos(*A));
        iguais();
    }

    // C entra de verdade, pelo pedido aprovado em A, e recebe as fotos e o PDF
    // emitido em A byte a byte; os dois terminam iguais nas tabelas e nos arquivos.
    void quemEntraRecebeOsArquivos()
    {
        const QByteArray pdf = "%PDF-1.4\n" + aleatorio(30000);
        fotosEPdfEmA(
            {"db/anuncios/10000001/00000000000000c1", "db/vistorias/10000002/00000000000000d1"},
            pdf);
        if (QTest::currentTestFailed())
            return;

        // This computer is local to the test. If a check returns early, its destructor ends the
        // process and removes the folder.
        Computador C(m_sim->url());
        QVERIFY(C.ligar());
        QCOMPARE(C.pedir("abrir"), QStringLiteral("ok"));
        QVERIFY(C.pedir("pedir ABC123DEF456 Notebook").startsWith("pedido 1 "));
        passar(*A); // arquivos, lote, foto do dia e a conferência dos pedidos
        const QString anuncios = esperarAnuncios(*A);
        QVERIFY(anuncios != QLatin1String("anuncios"));
        // The 9 characters skipped are "anuncios" and the space after it. What remains has three
        // fields separated by bars: the request id, the computer's name and its public key in
        // base64.
        const QStringList partes = anuncios.mid(9).split('|');
        QCOMPARE(partes.size(), 3);
        // The approval takes both the id and the public key, the first and third fields of the
        // announcement.
        QVERIFY(A->pedir("aprovar " + partes[0] + ' ' + partes[2]).startsWith("aprovar 1 "));
        QVERIFY(C.pedir("consultar").startsWith("consulta 1 "));
        QVERIFY(passarAteDarCerto(C));
        QCOMPARE(arquivos(C).size(), 4);
        QCOMPARE(arquivos(C), arquivos(*A));
        QCOMPARE(valor(C.banco(), "SELECT hex(conteudo) FROM documentos_emitidos"),
            QString::fromLatin1(pdf.toHex().toUpper()));
        // A passes once more so that both have seen the same batches before the tables are
        // compared. B takes no part in this scenario.
        passar(*A);
        QCOMPARE(linhas(C.banco()), linhas(A->banco()));
        C.fechar();
    }

    // The changes received in one pass must be applied together or not at all. B is killed while
    // applying three new people, and its database must then hold none of them.
    void quedaNoMeioDaAplicacao()
    {
        // With both level from the start, the pass that will be interrupted in B has the three
        // inserts below to apply.
        passar(*A);
        passar(*B);
        for (int i = 1; i <= 3; ++i)
            QCOMPARE(A->pedir(QStringLiteral("sql INSERT INTO pessoas (id, nome) VALUES (%1, "
                                             "'P%2')")
                                  .arg(10000000 + i)
                                  .arg(i)),
                QStringLiteral("ok"));
        passar(*A);
        // The stop point is set before the pass that will reach it. The reply "parado" then tells
        // the test that the child is standing there, so the kill does not depend on timing.
        QCOMPARE(B->pedir("parar mudanca 2"), QStringLiteral("ok"));
        QCOMPARE(B->pedir("passada"), QStringLiteral("parado"));
        B->derrubar();
        // A new connection sees committed data only, so 0 means that the changes applied before
        // the stop were still in an open transaction.
        QCOMPARE(valor(B->banco(), "SELECT COUNT(*) FROM pessoas"), QStringLiteral("0"));
        QVERIFY(B->ligar());
        QCOMPARE(B->pedir("abrir " + m_chave), QStringLiteral("ok"));
        passar(*B);
        passar(*A);
        iguais();
        QCOMPARE(valor(B->banco(), "SELECT COUNT(*) FROM pessoas"), QStringLiteral("3"));
    }

    // The server has already stored the batch but A dies before recording that. The next pass must
    // finish the record without the batch being stored twice.
    void quedaDepoisDoEnvioAntesDaConfirmacao()
    {
        passar(*A);
        QCOMPARE(A->pedir("sql INSERT INTO pessoas (id, nome) VALUES (10000001, 'Ana')"),
            QStringLiteral("ok"));
        QCOMPARE(A->pedir("parar lote_aceito"), QStringLiteral("ok"));
        QCOMPARE(A->pedir("passada"), QStringLiteral("parado"));
        A->derrubar();
        // Shows that the kill came after the server accepted the batch; with 0 here the test would
        // be covering another situation.
        QCOMPARE(m_sim->estado().value("rede/lotes").toList().size(), 1);
        QVERIFY(A->ligar());
        QCOMPARE(A->pedir("abrir " + m_chave), QStringLiteral("ok"));
        passar(*A);
        passar(*B);
        passar(*A);
        QCOMPARE(m_sim->estado().value("rede/lotes").toList().size(), 1); // guardado uma vez
        // The restarted A must also have learned the number the server gave to the batch, which is
        // 1 because it is the only one.
        QCOMPARE(valor(A->banco(), "SELECT seq FROM sync_lotes_enviados"), QStringLiteral("1"));
        iguais();
    }

    // A snapshot interrupted between tables must leave the database as it was. B has a person of
    // its own so that a partial replacement would be visible.
    void quedaNoMeioDaFoto()
    {
        QCOMPARE(A->pedir("sql INSERT INTO pessoas (id, nome) VALUES (10000001, 'Ana')"),
            QStringLiteral("ok"));
        passar(*A); // A é o responsável: a foto do dia sai aqui
        QCOMPARE(m_sim->estado().value(ApoioRede::chaveEstado("fotos")).toList().size(), 1);
        QCOMPARE(B->pedir("sql INSERT INTO pessoas (id, nome) VALUES (20000001, 'Bia')"),
            QStringLiteral("ok"));
        QCOMPARE(B->pedir("sql INSERT INTO sync_estado (chave, valor) VALUES ('foto_pendente', "
                          "'1')"),
            QStringLiteral("ok"));
        // Stopping at the third table leaves the snapshot partly loaded at the moment of the kill.
        QCOMPARE(B->pedir("parar foto_tabela 3"), QStringLiteral("ok"));
        QCOMPARE(B->pedir("passada"), QStringLiteral("parado"));
        B->derrubar();
        // Nada da foto ficou: a mudança de B continua e a foto volta a ser pedida.
        QCOMPARE(
            valor(B->banco(), "SELECT group_concat(nome) FROM pessoas"), QStringLiteral("Bia"));
        // The mark must survive the kill, because it is what makes the restarted B ask for the
        // snapshot again.
        QCOMPARE(valor(B->banco(), "SELECT valor FROM sync_estado WHERE chave = 'foto_pendente'"),
            QStringLiteral("1"));
        QVERIFY(B->ligar());
        QCOMPARE(B->pedir("abrir " + m_chave), QStringLiteral("ok"));
        // This time the snapshot is loaded to the end and replaces B's content, so the list goes
        // from "Bia" to just "Ana".
        passar(*B);
        QCOMPARE(
            valor(B->banco(), "SELECT group_concat(nome) FROM pessoas"), QStringLiteral("Ana"));
        iguais();
    }

    // C, um computador novo, entra pelo pedido aprovado em A (administrador); B,
    // com um usuário comum, não vê o pedido. Depois C pede de novo e volta com
    // o mesmo número, sem perder o que tem.
    void entrarPeloPedido()
    {
        QCOMPARE(A->pedir("sql INSERT INTO pessoas (id, nome) VALUES (10000001, 'Ana')"),
            QStringLiteral("ok"));
        Computador C(m_sim->url());
        QVERIFY(C.ligar());
        // No key is given here, unlike A and B in init(): C is not yet part of the network.
        QCOMPARE(C.pedir("abrir"), QStringLiteral("ok"));
        const QString pedido = C.pedir("pedir abc123def456 Notebook da Vera");
        QVERIFY2(pedido.startsWith("pedido 1 "), qPrintable(pedido));
        // Skips "pedido 1 ", which has 9 characters, and keeps the verification code that C shows.
        const QString codigo = pedido.mid(9);

        QCOMPARE(B->pedir("usuario caixa"), QStringLiteral("ok"));
        passar(*B);
        passar(*A); // a foto do dia sai do responsável, e ele confere os pedidos
        const QString anuncios = esperarAnuncios(*A);
        QVERIFY(anuncios != QLatin1String("anuncios"));
        const QStringList partes = anuncios.mid(9).split('|');
        QCOMPARE(partes.size(), 3);
        QCOMPARE(partes[1], QStringLiteral("Notebook da Vera"));
        // The code is calculated again from the id and key that A received. A different key would
        // give a different code, which is what lets people compare the two screens.
        const QByteArray chave = QByteArray::fromBase64(partes[2].toLatin1());
        // O mesmo código nas duas telas.
        QCOMPARE(SyncRede::codigoVerificacao(chave, partes[0]), codigo);
        // The bare word means that no request was announced to B, whose user was changed above.
        QCOMPARE(B->pedir("anuncios"), QStringLiteral("anuncios"));
        passar(*A);
        // Another pass in A must not drop, change or repeat a request that is still waiting.
        QCOMPARE(A->pedir("anuncios"), anuncios);

        // The number after "consulta" tells the outcome: 0 while the request waits for approval, 1
        // once it is approved and 4 when there is no open request.
        QCOMPARE(C.pedir("consultar"), QStringLiteral("consulta 0"));
        QCOMPARE(A->pedir("aprovar " + partes[0] + ' ' + partes[2]),
            QStringLiteral("aprovar 1 Pronto: o computador entrou na rede (computador 3)."));
        // The line breaks of the message arrive as a backslash and an n, which keeps the reply on
        // the single line that pedir() reads.
        QCOMPARE(C.pedir("consultar"),
            QStringLiteral("consulta 1 Pronto! Este é o computador 3 da rede e já está com os "
                           "dados da imobiliária.\\n\\n(Aprovado por \"Sala\".)"));
        QCOMPARE(valor(C.banco(), "SELECT nome FROM pessoas"), QStringLiteral("Ana"));
        QCOMPARE(valor(C.banco(), "SELECT valor FROM sync_estado WHERE chave = 'computador'"),
            QStringLiteral("3"));
        QCOMPARE(valor(C.banco(), "SELECT valor FROM sync_estado WHERE chave = 'foto_pendente'"),
            QStringLiteral("0"));
        QCOMPARE(
            valor(C.banco(), "SELECT backup_nuvem_ativo FROM meu_cadastro"), QStringLiteral("0"));
        QCOMPARE(C.pedir("token"), "token " + ApoioBackup::tokenEscritorio);
        // The approved request is closed by the previous query, so asking again finds nothing.
        QCOMPARE(C.pedir("consultar"), QStringLiteral("consulta 4 Não há pedido aberto."));

        // De novo: o mesmo número, e o que só C tem continua.
        QCOMPARE(C.pedir("sql INSERT INTO pessoas (id, nome) VALUES (30000001, 'Caio')"),
            QStringLiteral("ok"));
        // The code was typed in small letters the first time and in capitals now; both forms are
        // accepted.
        QVERIFY(C.pedir("pedir ABC123DEF456 Notebook da Vera").startsWith("pedido 1 "));
        QString id, publica;
        const QVariantMap pedidos
            = m_sim->estado().value(ApoioRede::chaveEstado("pedidos")).toMap();
        // The state may still hold the first request, so the one waiting is chosen by its status.
        // Its id and key come from the simulator, without waiting for A to announce it.
        for (const QVariant& v : pedidos)
            if (v.toMap().value("estado") == QLatin1String("aguardando")) {
                id = v.toMap().value("pedido_id").toString();
                publica = v.toMap().value("chave_publica").toString();
            }
        QCOMPARE(A->pedir("aprovar " + id + ' ' + publica),
            QStringLiteral("aprovar 1 Pronto: o computador entrou na rede (computador 3)."));
        // The text differs from the first entry because C already has number 3: its data stays as
        // it was instead of being replaced by the snapshot.
        QCOMPARE(C.pedir("consultar"),
            QStringLiteral("consulta 1 Pronto: este computador (nº 3) voltou a conversar com a "
                           "rede. Os dados daqui ficaram como estavam.\\n\\n(Aprovado por "
                           "\"Sala\".)"));
        QCOMPARE(valor(C.banco(),
                     "SELECT group_concat(nome) FROM (SELECT nome FROM pessoas ORDER "
                     "BY id)"),
            QStringLiteral("Ana,Caio"));
        // A volta já pôs uma passada a andar em C.
        QVERIFY(passarAteDarCerto(C));
        // A needs this pass to receive "Caio", which existed only in C, before the two databases
        // can be equal.
        passar(*A);
        const QStringList a = linhas(A->banco());
        const QStringList c = linhas(C.banco());
        QCOMPARE(c, a);
        C.fechar();
    }
};

// No window is created in this process, so it runs without a graphical display.
QTEST_GUILESS_MAIN(TstRedeDois)
#include "tst_rede_dois.moc"
