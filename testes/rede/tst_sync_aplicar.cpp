/*
 * Applies batches of row changes made on another computer to a local SQLite database through
 * SyncLotes::aplicar and checks what is left behind. Local edits made with capture on count as
 * pending; a test can mark them as sent under a sequence number and then apply an incoming batch
 * under a higher one, so the outcome depends on that order. The checks read the tables, the stored
 * sequence and the queue of notices, which is emptied by reading it. The cases go from rollback
 * and field conflicts to clashing unique values, links to deleted records, unreadable schemas and
 * batches big enough to be applied in slices.
 */
#include "Apoio.h"
#include "Atividades.h"
#include "DbLocal.h"
#include "OkExigido.h"
#include "PragmaNegado.h"
#include "SyncLotes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QUuid>
#include <QtTest>

// A aplicação de um lote de outro computador (B, "Balcão") neste (A, número 1)
// e as regras de conflito, com os textos exatos.
class TstSyncAplicar : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;
    // The sender as the notices print it, quotes included. It fills the %1 of the notices in the
    // data tables, so it has to agree with the "nome" that lote() writes into the envelope.
    const QString B = QStringLiteral("computador \"Balcão\"");

    // Wraps the changes in the envelope that SyncLotes::aplicar parses. The default sender, 2,
    // differs from the number 1 that init() gives this computer, so the batch counts as foreign;
    // passing 1 makes it this computer's own. A new lote_id comes with each call, so applying the
    // same changes twice does not repeat a batch id.
    static QByteArray lote(const QJsonArray& mudancas, qint64 computador = 2)
    {
        return QJsonDocument(
            QJsonObject{{"formato", 1}, {"computador", computador}, {"nome", "Balcão"},
                {"lote_id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                {"mudancas", mudancas}})
            .toJson(QJsonDocument::Compact);
    }
    // Builds one change: table, operation ("i" insert, "u" update, "d" delete), key, columns and
    // base. The base is the last sequence the sender had seen when it made the change: with b =
    // 100, a local edit sent as 110 was unknown to it.
    static QJsonObject mud(const QString& t, const QString& o, const QJsonObject& k,
        const QJsonObject& c = {}, qint64 b = 0)
    {
        // The base is written even when it is 0. A test that needs a change with no base at all
        // has to remove "b" from the result, because a missing base follows another rule than a
        // low one.
        QJsonObject m{{"t", t}, {"o", o}, {"k", k}, {"b", b}};
        // A delete is identified by its key alone, so it carries no columns, even if the caller
        // passed some.
        if (o != QLatin1String("d"))
            m.insert("c", c);
        return m;
    }
    // Key of a table identified by a single id column. Tables with a composite key spell the
    // object out in the test.
    static QJsonObject id(qint64 n) { return QJsonObject{{"id", n}}; }
    // O lote com `m` para com `erro` (o começo): nada muda aqui, o número do
    // lote não anda e não sai aviso.
    static void loteRecusado(
        const QJsonObject& m, const QString& erro, const QString& confere, const QString& antes)
    {
        // The checks in this helper return from the helper alone, not from the test that called
        // it. A caller with more steps to run has to look at QTest::currentTestFailed()
        // afterwards.
        QString texto;
        QVERIFY(!aplicar({m}, 120, &texto));
        // Just the beginning is compared, because the rest of the message can carry the database's
        // own error text.
        QVERIFY2(texto.startsWith(erro), qPrintable(texto));
        QCOMPARE(Apoio::texto(confere), antes);
        // init() stored 100 and the batch came as 120, so 100 here shows that the refused batch
        // was not counted as received.
        QCOMPARE(SyncLotes::ultimaSeq(), 100);
        QVERIFY(SyncLotes::tomarAvisos().isEmpty());
    }

    // Wraps the changes with lote() and applies them under the given sequence. A caller that
    // expects a failure passes `erro` and gets the text; otherwise the reason is printed, so that
    // a failed QVERIFY on the result can be understood from the log.
    static bool aplicar(const QJsonArray& mudancas, qint64 seq, QString* erro = nullptr)
    {
        QString e;
        const bool ok = SyncLotes::aplicar(lote(mudancas), seq, &e);
        if (erro)
            *erro = e;
        else if (!ok)
            qWarning() << e;
        return ok;
    }
    // Runs one statement as if the user had made the change here: with capture on it is recorded
    // in sync_mudancas and waits to be sent. A statement run through Apoio::sql with capture off
    // leaves no such record, and the conflict rules then treat the row as already known to the
    // other computers.
    static void capturar(const QString& sql, const QVariantList& v = {})
    {
        DbLocal::ligarCaptura(true);
        QVERIFY(Apoio::sql(sql, v));
        DbLocal::ligarCaptura(false);
    }
    // As mudanças que esperam lote vão num lote confirmado com o seq dado.
    static void enviarComSeq(qint64 seq)
    {
        // An empty loteId means there was nothing pending, so a test that forgot to capture its
        // change stops here. Once confirmed, the change is no longer pending and has a sequence
        // that can be compared with the base of an incoming change.
        const SyncLotes::Lote l = SyncLotes::fecharLote(SyncLotes::limiteLote);
        QVERIFY(!l.loteId.isEmpty());
        SyncLotes::confirmarEnvio(l.loteId, seq);
    }
    // Name of a person by id. The tests read an empty string as "no such person", as after the
    // rollback of an insert.
    static QString nome(qint64 n)
    {
        return Apoio::valor("SELECT nome FROM pessoas WHERE id = ?", {n}).toString();
    }

private slots:
    // Qt Test calls this before each test function and again before each data row, so no row sees
    // what another one wrote.
    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        // Number 1 is how this computer recognises its own batches. With any other number the
        // default sender would be mistaken for this computer, or loteProprioSoMoveASeq would see
        // its own batch as foreign.
        Apoio::sql("UPDATE sync_estado SET valor = '1' WHERE chave = 'computador'");
        // Baseline for the sequence checks: the batches here are applied under numbers above 100,
        // so 100 afterwards means refused and the batch's own number means accepted.
        SyncLotes::gravarUltimaSeq(100);
        // The two people that the tests edit, delete or match by document. Both start without a
        // CPF/CNPJ, so they cannot set off a duplicate notice until a test gives them one.
        Apoio::sql("INSERT INTO pessoas (id, nome, cpf_cnpj) VALUES (10000001, 'Ana', ''), "
                   "(10000002, 'Bruno', '')");
        // Empties the notice queue, so that a test compares its own notices and none left from
        // before.
        SyncLotes::tomarAvisos();
    }
    // Closes the database before the next init(). Without this, the assignment in init() would
    // build the new database while the old one still existed, because make_unique runs before the
    // old pointer is released.
    void cleanup() { m_banco.reset(); }

    // The bad change is placed last on purpose: the insert of Carla and the delete of Ana come
    // before it, so finding Carla absent and Ana present shows that the whole batch was undone,
    // not just the change that failed.
    void falhaNaUltimaMudancaNaoDeixaNada()
    {
        // An open session and capture turned on give the test something to lose: both states are
        // read again after the failure and must still be on.
        Atividades::entrou("ana", "A");
        DbLocal::ligarCaptura(true);
        // Counted after the login, so that whatever the login itself records belongs to the
        // baseline.
        const QString atividadesAntes = Apoio::texto("SELECT COUNT(*) FROM atividades");
        QString erro;
        QVERIFY(!aplicar({mud("pessoas", "i", id(20000001), {{"id", 20000001}, {"nome", "Carla"}}),
                             mud("pessoas", "d", id(10000001)),
                             mud("pessoas", "u", {{"sem_coluna", 1}}, {{"nome", "x"}})},
            120, &erro));
        // A key naming a column the table does not have stops the batch. An unknown column among
        // the values is merely skipped, as tabelaLocalEColunaNovaPuladas shows, since dropping
        // part of a key could select other rows.
        QCOMPARE(erro, QStringLiteral("chave desconhecida em pessoas"));
        QCOMPARE(nome(20000001), QString());
        QCOMPARE(nome(10000001), QStringLiteral("Ana"));
        QVERIFY(DbLocal::capturaLigada(OkExigido(), nullptr));
        QCOMPARE(Apoio::valor("SELECT ativo FROM atividade_sessao WHERE id = 1").toInt(), 1);
        QCOMPARE(SyncLotes::ultimaSeq(), 100);
        QVERIFY(SyncLotes::tomarAvisos().isEmpty());
        QCOMPARE(Apoio::texto("SELECT COUNT(*) FROM atividades"), atividadesAntes);
        // With capture on, neither the changes of the batch nor their undoing may show up as local
        // edits waiting to be sent.
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM sync_mudancas").toInt(), 0);
    }

    // Changes that arrive are not edits made here: captured, they would be sent out again, and
    // logged as activity they would be credited to the user in session. The session is open and
    // capture is on, so the unchanged counts show that applying suspends both.
    void aplicadoSemCapturaNemAtividade()
    {
        Atividades::entrou("ana", "A");
        DbLocal::ligarCaptura(true);
        const QString atividadesAntes = Apoio::texto("SELECT COUNT(*) FROM atividades");
        QVERIFY(aplicar({mud("pessoas", "i", id(20000001), {{"id", 20000001}, {"nome", "Carla"}}),
                            mud("pessoas", "u", id(10000002), {{"nome", "Bruno Souza"}})},
            120));
        QCOMPARE(nome(20000001), QStringLiteral("Carla"));
        QCOMPARE(nome(10000002), QStringLiteral("Bruno Souza"));
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM sync_mudancas").toInt(), 0);
        QCOMPARE(Apoio::texto("SELECT COUNT(*) FROM atividades"), atividadesAntes);
        // Capture has to be back on after a batch that worked too; if it stayed off, the user's
        // later edits would not be recorded for sending.
        QVERIFY(DbLocal::capturaLigada(OkExigido(), nullptr));
        QCOMPARE(SyncLotes::ultimaSeq(), 120);
    }

    // Three ways of not being format 1: another number, the right number as text, and bytes that
    // are not JSON. The text "1" is refused because the type counts as well as the value.
    void formatoDesconhecido_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("formato 2") << QByteArray(R"({"formato":2,"computador":2,"mudancas":[]})");
        QTest::newRow("formato texto") << QByteArray(R"({"formato":"1","computador":2})");
        QTest::newRow("não é JSON") << QByteArray("lixo");
    }
    void formatoDesconhecido()
    {
        QFETCH(QByteArray, json);
        QString erro;
        // Calls SyncLotes::aplicar directly, because the lote() helper would wrap the content in a
        // valid envelope.
        QVERIFY(!SyncLotes::aplicar(json, 130, &erro));
        QCOMPARE(erro, QStringLiteral("lote em formato desconhecido (atualize o Vindara)"));
        // The sequence stays at 100 rather than 130, so an unreadable batch is not taken as
        // received.
        QCOMPARE(SyncLotes::ultimaSeq(), 100);
    }

    void loteProprioSoMoveASeq()
    {
        // The sender is 1, this computer itself. The change inside has a key that would stop a
        // foreign batch with an error, so success shows that the content was not applied while the
        // sequence still moved to 125.
        QVERIFY(SyncLotes::aplicar(
            lote({mud("pessoas", "u", {{"sem_coluna", 1}}, {{"nome", "x"}})}, 1), 125, nullptr));
        QCOMPARE(SyncLotes::ultimaSeq(), 125);
    }

    void loteVazioLimpaAFalha()
    {
        // A failure is on record for 120 and then batch 120 goes through, empty. The record must
        // go: falha() returns 0 and the falha_seq row is deleted, not kept with a zero.
        SyncLotes::registrarFalha(120, "antes");
        QVERIFY(aplicar({}, 120));
        QCOMPARE(SyncLotes::ultimaSeq(), 120);
        QCOMPARE(SyncLotes::falha(), 0);
        QCOMPARE(
            Apoio::valor("SELECT COUNT(*) FROM sync_estado WHERE chave = 'falha_seq'").toInt(), 0);
    }

    void tabelaLocalEColunaNovaPuladas()
    {
        // Four changes that are skipped whole or in part without stopping the batch: a table that
        // is not synchronised, an insert and an update with a column unknown here, and an update
        // with an empty key. The known columns of the second and third are still written.
        QVERIFY(aplicar({mud("cfg_app", "i", {{"chave", "x"}}, {{"chave", "x"}, {"valor", "y"}}),
                            mud("pessoas", "i", id(20000003),
                                {{"id", 20000003}, {"nome", "Dora"}, {"coluna_nova", "z"}}),
                            mud("pessoas", "u", id(10000002), {{"nome", "B2"}, {"outra_nova", 1}}),
                            mud("pessoas", "u", QJsonObject(), {{"nome", "sem chave"}})},
            120));
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM cfg_app WHERE chave = 'x'").toInt(), 0);
        // Dora and B2 also prove that the update with the empty key touched nothing: run without a
        // condition, it would have renamed everybody to "sem chave".
        QCOMPARE(nome(20000003), QStringLiteral("Dora"));
        QCOMPARE(nome(10000002), QStringLiteral("B2"));
    }

    void colunaDaChaveNaoEscrita()
    {
        // The row is found by the key in "k" (10000001), and the id 77 among the values is
        // ignored. Writing it would renumber the person and break the rows that point to them.
        QVERIFY(
            aplicar({mud("pessoas", "u", id(10000001), {{"id", 77}, {"nome", "Ana Lima"}})}, 120));
        QCOMPARE(nome(10000001), QStringLiteral("Ana Lima"));
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM pessoas WHERE id = 77").toInt(), 0);
    }

    // O mesmo registro criado aqui e lá, em tabelas cuja chave não está em
    // ordem alfabética (e com texto que o JSON escapa): o daqui, ainda
    // pendente, fica; o que chega é descartado.
    void inclusaoPendenteDeChaveComposta_data()
    {
        // `aqui` is the statement run here with capture on and `la` the full row that arrives with
        // the same key. `consulta` reads the one value in which they differ and `esperado` is the
        // local value, which the notice must later quote.
        QTest::addColumn<QString>("aqui");
        QTest::addColumn<QString>("tabela");
        QTest::addColumn<QJsonObject>("chave");
        QTest::addColumn<QJsonObject>("la");
        QTest::addColumn<QString>("consulta");
        QTest::addColumn<QString>("esperado");
        // QJsonObject keeps its names in alphabetical order, so this key is written with
        // foto_entrada before id_vistoria whatever the order in the braces. The pending insert is
        // found just when both sides end up with the same form of the key.
        QTest::newRow("vistoria_pares")
            << "INSERT INTO vistoria_pares (id_vistoria, foto_entrada, resultado) VALUES "
               "(10000002, '00000000000000e1', 'pior')"
            << "vistoria_pares"
            << QJsonObject{{"id_vistoria", 10000002}, {"foto_entrada", "00000000000000e1"}}
            << QJsonObject{{"id_vistoria", 10000002}, {"foto_entrada", "00000000000000e1"},
                   {"resultado", "igual"}}
            << "SELECT resultado FROM vistoria_pares"
            << "pior";
        // Here the alphabetical order puts "id" before "id_imovel". The local cover flag is 1 and
        // the incoming one 0, so the value read tells which row stayed.
        QTest::newRow("anuncio_fotos")
            << "INSERT INTO anuncio_fotos (id_imovel, id, capa) VALUES (10000001, "
               "'00000000000000a1', 1)"
            << "anuncio_fotos" << QJsonObject{{"id_imovel", 10000001}, {"id", "00000000000000a1"}}
            << QJsonObject{{"id_imovel", 10000001}, {"id", "00000000000000a1"}, {"capa", 0}}
            << "SELECT capa FROM anuncio_fotos"
            << "1";
        QTest::newRow("vistoria_fotos")
            << "INSERT INTO vistoria_fotos (id_vistoria, id, ordem) VALUES (10000002, "
               "'00000000000000d1', 4)"
            << "vistoria_fotos"
            << QJsonObject{{"id_vistoria", 10000002}, {"id", "00000000000000d1"}}
            << QJsonObject{{"id_vistoria", 10000002}, {"id", "00000000000000d1"}, {"ordem", 8}}
            << "SELECT ordem FROM vistoria_fotos"
            << "4";
        // Text with accents, quotes, a slash and a backslash, which JSON writers may escape in
        // different ways. It has to equal the literal inside the INSERT below, or the keys would
        // differ and there would be no conflict to test.
        const QString referencia = QStringLiteral("ação \"7\" /\\ 1");
        QTest::newRow("avisos_controle, texto escapado")
            << "INSERT INTO avisos_controle (tipo, referencia, competencia, ultimo_em) VALUES "
               "('cobranca', 'ação \"7\" /\\ 1', '2026-05', '2026-05-04 09:00:00')"
            << "avisos_controle"
            << QJsonObject{{"tipo", "cobranca"}, {"referencia", referencia},
                   {"competencia", "2026-05"}}
            << QJsonObject{{"tipo", "cobranca"}, {"referencia", referencia},
                   {"competencia", "2026-05"}, {"ultimo_em", "2026-05-05 10:00:00"}}
            << "SELECT ultimo_em FROM avisos_controle"
            << "2026-05-04 09:00:00";
    }
    void inclusaoPendenteDeChaveComposta()
    {
        QFETCH(QString, aqui);
        QFETCH(QString, tabela);
        QFETCH(QJsonObject, chave);
        QFETCH(QJsonObject, la);
        QFETCH(QString, consulta);
        QFETCH(QString, esperado);
        // Captured and not yet sent, so the local row is pending when the batch arrives.
        capturar(aqui);
        // Same key, inserted on both sides, with the local one pending: the incoming row is
        // dropped. No notice follows at this point, unlike the pending update of a field in
        // pendenteAquiFica.
        QVERIFY(aplicar({mud(tabela, "i", chave, la, 100)}, 120));
        QCOMPARE(Apoio::texto(consulta), esperado);
        QVERIFY(SyncLotes::tomarAvisos().isEmpty());
        // Enviado com o 110 (antes do que chega): o de lá vale e o conflito é dito.
        enviarComSeq(110);
        // The same change again, under 121. The local insert now has sequence 110, above the base
        // 100, so the sender had not seen it; being no longer pending, it gives way to the
        // incoming row.
        QVERIFY(aplicar({mud(tabela, "i", chave, la, 100)}, 121));
        QVERIFY(Apoio::texto(consulta) != esperado);
        const QStringList avisos = SyncLotes::tomarAvisos();
        QCOMPARE(avisos.size(), 1);
        // The replaced value must be quoted, because after the batch the notice is where the user
        // can still find it.
        QVERIFY2(avisos.first().contains(QStringLiteral("o seu \"%1\" foi trocado").arg(esperado)),
            qPrintable(avisos.first()));
    }

    // A local edit not yet sent wins over the incoming one: it will be sent later and so is the
    // last word. The notice quotes both values, since the other computer's edit is being thrown
    // away.
    void pendenteAquiFica()
    {
        capturar("UPDATE pessoas SET nome = 'Ana Aqui' WHERE id = 10000001");
        QVERIFY(aplicar({mud("pessoas", "u", id(10000001), {{"nome", "Ana Lá"}}, 100)}, 120));
        QCOMPARE(nome(10000001), QStringLiteral("Ana Aqui"));
        QCOMPARE(SyncLotes::tomarAvisos(),
            QStringList{QStringLiteral("Pessoa \"Ana Aqui\" — nome: ficou o seu \"Ana Aqui\"; o "
                                       "\"Ana Lá\" posto no computador \"Balcão\" foi descartado "
                                       "(as duas alterações foram feitas sem uma ver a outra).")});
        // O mesmo valor dos dois lados: nada a dizer.
        QVERIFY(aplicar({mud("pessoas", "u", id(10000001), {{"nome", "Ana Aqui"}}, 100)}, 121));
        // The incoming "Ana Aqui" equals the pending local value, so nothing was lost, even though
        // the two edits were made without seeing each other.
        QVERIFY(SyncLotes::tomarAvisos().isEmpty());
    }

    // The local edit is sent as 110 and the incoming change comes as 120 with different bases. A
    // base below 110 means that the sender had not seen the local value, so the user is told; 110
    // or more means that it replaced the value knowingly. Without a base, the age of the local
    // change decides, and here it has just been made.
    void ultrapassado_data()
    {
        QTest::addColumn<bool>("comBase");
        QTest::addColumn<qint64>("base");
        QTest::addColumn<bool>("avisa");
        QTest::newRow("b 100: não viu o 110") << true << qint64(100) << true;
        QTest::newRow("b 110: tinha visto o próprio lote") << true << qint64(110) << false;
        QTest::newRow("b 115: já tinha visto") << true << qint64(115) << false;
        QTest::newRow("sem b, mudança recente") << false << qint64(0) << true;
    }
    // The incoming value wins in the four rows, because the local edit is no longer pending. What
    // the base decides is whether a notice is given.
    void ultrapassado()
    {
        QFETCH(bool, comBase);
        QFETCH(qint64, base);
        QFETCH(bool, avisa);
        capturar("UPDATE pessoas SET nome = 'Ana A' WHERE id = 10000001");
        enviarComSeq(110);
        QJsonObject m = mud("pessoas", "u", id(10000001), {{"nome", "Ana B"}}, base);
        // Base 0 and no base are different cases, so "b" is taken out of the object instead of
        // being left as 0.
        if (!comBase)
            m.remove("b");
        QVERIFY(aplicar({m}, 120));
        QCOMPARE(nome(10000001), QStringLiteral("Ana B"));
        const QStringList avisos = SyncLotes::tomarAvisos();
        if (avisa)
            QCOMPARE(avisos,
                QStringList{QStringLiteral("Pessoa \"Ana A\" — nome: o seu \"Ana A\" foi trocado "
                                           "por \"Ana B\" (alterado também no computador "
                                           "\"Balcão\", que sincronizou depois).")});
        else
            QVERIFY(avisos.isEmpty());
    }

    // The two outcomes of a field conflict, pending and already sent, both build a notice that
    // quotes values. For the password column each quoted value must be replaced by "(sigiloso)".
    void senhaNaoApareceNoAviso_data()
    {
        QTest::addColumn<bool>("enviadoAntes");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("pendente aqui fica")
            << false
            << QStringLiteral("senha: ficou o seu \"(sigiloso)\"; o \"(sigiloso)\" posto no");
        QTest::newRow("enviado, o de lá vale")
            << true << QStringLiteral("senha: o seu \"(sigiloso)\" foi trocado por \"(sigiloso)\"");
    }
    void senhaNaoApareceNoAviso()
    {
        QFETCH(bool, enviadoAntes);
        QFETCH(QString, esperado);
        // Inserted with capture off, so the user is already known and the one pending change is
        // the new hash made below.
        QVERIFY(
            Apoio::sql("INSERT INTO usuarios (id, login, nome, senha_hash) VALUES "
                       "(10000005, 'ana', 'Ana', '$argon2id$v=19$m=65536,t=2,p=1$ZGVmYXVsdA')"));
        // The stored, local and incoming hashes are three different texts. With equal ones there
        // would be no conflict and no notice to examine.
        capturar("UPDATE usuarios SET senha_hash = '$argon2id$v=19$m=65536,t=2,p=1$QUFBQUFB' "
                 "WHERE id = 10000005");
        if (enviadoAntes)
            enviarComSeq(110);
        QVERIFY(aplicar({mud("usuarios", "u", id(10000005),
                            {{"senha_hash", "$argon2id$v=19$m=65536,t=2,p=1$QkJCQkJC"}}, 100)},
            120));
        const QStringList avisos = SyncLotes::tomarAvisos();
        QCOMPARE(avisos.size(), 1);
        QVERIFY2(avisos.first().contains(esperado), qPrintable(avisos.first()));
        // The check above finds the expected masked piece; this one makes sure that no hash shows
        // up anywhere else in the notice.
        QVERIFY2(!avisos.first().contains(QStringLiteral("argon2")), qPrintable(avisos.first()));
    }

    // Counterpart of the "sem b, mudança recente" row: the change has no base, but the local edit
    // is old, so it is taken as seen and replaced without a notice.
    void ultrapassadoSemBaseAntigo()
    {
        capturar("UPDATE pessoas SET nome = 'Ana A' WHERE id = 10000001");
        enviarComSeq(110);
        // Moves the captured change far into the past. It comes after enviarComSeq() so that just
        // the age differs from the recent case.
        Apoio::sql("UPDATE sync_mudancas SET criada_em = '2020-01-01 00:00:00'");
        QJsonObject m = mud("pessoas", "u", id(10000001), {{"nome", "Ana B"}});
        m.remove("b");
        QVERIFY(aplicar({m}, 120));
        QVERIFY(SyncLotes::tomarAvisos().isEmpty());
    }

    // Three deletes with three situations: Ana has a pending edit, Bruno has none, and 10000099
    // does not exist. Deleting wins in the first and is the one that gives a notice, since work
    // was lost; the missing row is not an error.
    void apagarVenceAlterar()
    {
        capturar("UPDATE pessoas SET nome = 'Ana Nova' WHERE id = 10000001");
        QVERIFY(aplicar({mud("pessoas", "d", id(10000001)), mud("pessoas", "d", id(10000002)),
                            mud("pessoas", "d", id(10000099))},
            120));
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM pessoas").toInt(), 0);
        QCOMPARE(SyncLotes::tomarAvisos(),
            QStringList{QStringLiteral("Pessoa \"Ana Nova\": foi apagado no computador \"Balcão\"; "
                                       "as alterações feitas aqui nele se perderam (apagar vale "
                                       "mais que alterar).")});
    }

    // An update for a row that is not here neither creates it nor stops the batch. Inserting it
    // would bring a deleted person back with little more than a name.
    void alteracaoDeApagadoAquiSePerde()
    {
        QVERIFY(aplicar({mud("pessoas", "u", id(10000050), {{"nome", "Zé"}})}, 120));
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM pessoas WHERE id = 10000050").toInt(), 0);
        QVERIFY(SyncLotes::tomarAvisos().isEmpty());
    }

    // The same rule as for composite keys, with a plain id: the pending local insert stays and the
    // incoming one with that id is dropped.
    void inclusaoDaquiPendenteNaoESobrescrita()
    {
        capturar("INSERT INTO pessoas (id, nome) VALUES (10000005, 'Minha')");
        QVERIFY(aplicar(
            {mud("pessoas", "i", id(10000005), {{"id", 10000005}, {"nome", "Dele"}})}, 120));
        QCOMPARE(nome(10000005), QStringLiteral("Minha"));
    }

    // Two different users with the same unique login. The local one is still pending, so the batch
    // that arrives was synchronised first and keeps "ana", while the local user gets "ana (2)".
    // Both records stay.
    void loginPendenteAquiGanhaOutroValor()
    {
        capturar("INSERT INTO usuarios (id, login, nome) VALUES (10000001, 'ana', 'Ana A')");
        QVERIFY(aplicar({mud("usuarios", "i", id(20000001),
                            {{"id", 20000001}, {"login", "ana"}, {"nome", "Ana B"}})},
            120));
        QCOMPARE(Apoio::texto("SELECT id, login FROM usuarios ORDER BY id"),
            QStringLiteral("10000001|ana (2)\n20000001|ana"));
        QCOMPARE(SyncLotes::tomarAvisos(),
            QStringList{QStringLiteral("Usuário \"Ana A\" — login: \"ana\" também foi usado no "
                                       "computador \"Balcão\", que sincronizou antes. Aqui passou "
                                       "a \"ana (2)\" (vale para todos os computadores); troque, "
                                       "se precisar.")});
        // A troca viaja: está capturada como alteração do login.
        QCOMPARE(Apoio::texto("SELECT operacao, mudaram FROM sync_mudancas WHERE tabela = "
                              "'usuarios' ORDER BY id DESC LIMIT 1"),
            QStringLiteral("u|login"));
        // The rename had to be captured although capture was off when the batch began. Afterwards
        // it must be off again, as it was found.
        QVERIFY(!DbLocal::capturaLigada(OkExigido(), nullptr));
    }

    // The reverse of the pending case: the local logins were not captured, so they count as known
    // to the other computers and the newcomer gives way. "ana (2)" is also taken, so the search
    // goes on to "ana (3)".
    void loginConhecidoVaiParaOQueChega()
    {
        Apoio::sql("INSERT INTO usuarios (id, login, nome) VALUES (10000001, 'ana', 'Ana A'), "
                   "(10000002, 'ana (2)', 'Outra')");
        QVERIFY(aplicar({mud("usuarios", "i", id(20000001),
                            {{"id", 20000001}, {"login", "ana"}, {"nome", "Ana B"}})},
            120));
        QCOMPARE(Apoio::texto("SELECT login FROM usuarios WHERE id = 20000001"),
            QStringLiteral("ana (3)"));
        QCOMPARE(SyncLotes::tomarAvisos(),
            QStringList{QStringLiteral("Usuário — login: o computador \"Balcão\" também usou "
                                       "\"ana\"; o de lá ficou \"ana (3)\".")});
    }

    // An update, not an insert, that would repeat a login. "ana" is not pending here, so it stays,
    // Bia keeps "bia" and the batch still succeeds; the notice warns that the two computers differ
    // on that login for now.
    void alteracaoDeLoginQueChoca()
    {
        Apoio::sql("INSERT INTO usuarios (id, login, nome) VALUES (10000001, 'ana', 'Ana A'), "
                   "(20000001, 'bia', 'Bia')");
        QVERIFY(aplicar({mud("usuarios", "u", id(20000001), {{"login", "ana"}})}, 120));
        QCOMPARE(
            Apoio::texto("SELECT login FROM usuarios ORDER BY id"), QStringLiteral("ana\nbia"));
        QCOMPARE(SyncLotes::tomarAvisos(),
            QStringList{QStringLiteral("Usuário \"Bia\" — login: o computador \"Balcão\" também "
                                       "usou um valor que já é usado aqui; lá ele vai ganhar \" "
                                       "(2)\".")});
        // Com o login daqui ainda pendente, o daqui cede e a alteração entra.
        capturar("UPDATE usuarios SET login = 'carla' WHERE id = 10000001");
        // "carla" is pending on user 10000001, so the local side yields: it becomes "carla (2)"
        // first, which frees the value for user 20000001. In the opposite order the update would
        // hit the unique index.
        QVERIFY(aplicar({mud("usuarios", "u", id(20000001), {{"login", "carla"}})}, 121));
        QCOMPARE(Apoio::texto("SELECT login FROM usuarios ORDER BY id"),
            QStringLiteral("carla (2)\ncarla"));
        QCOMPARE(SyncLotes::tomarAvisos(),
            QStringList{QStringLiteral("Usuário \"Ana A\" — login: \"carla\" também foi usado no "
                                       "computador \"Balcão\", que sincronizou antes. Aqui passou "
                                       "a \"carla (2)\" (vale para todos os computadores); troque, "
                                       "se precisar.")});
    }

    // A repeated code means the same item created twice, so one record is dropped instead of
    // renamed as with logins. XIPTU is pending here and the incoming row takes its place; XAGUA is
    // not pending, so the local row stays and the incoming one is dropped.
    void codigoDuplicado()
    {
        capturar("INSERT INTO itens_cobranca (id, codigo, nome) VALUES (10000001, 'XIPTU', 'Meu')");
        Apoio::sql(
            "INSERT INTO itens_cobranca (id, codigo, nome) VALUES (10000002, 'XAGUA', 'Água')");
        QVERIFY(aplicar({mud("itens_cobranca", "i", id(20000001),
                             {{"id", 20000001}, {"codigo", "XIPTU"}, {"nome", "Dele"}}),
                            mud("itens_cobranca", "i", id(20000002),
                                {{"id", 20000002}, {"codigo", "XAGUA"}, {"nome", "Água B"}})},
            120));
        // The filter leaves out rows with low ids, so that just the items of this test are
        // compared.
        QCOMPARE(
            Apoio::texto("SELECT id, codigo, nome FROM itens_cobranca WHERE id > 1000 ORDER BY id"),
            QStringLiteral("10000002|XAGUA|Água\n20000001|XIPTU|Dele"));
        QCOMPARE(SyncLotes::tomarAvisos(),
            (QStringList{QStringLiteral("Item de cobrança \"Meu\": foi criado também no computador "
                                        "\"Balcão\", que sincronizou antes. Ficou o de lá e o "
                                        "daqui foi descartado: confira se faltou alguma "
                                        "informação."),
                QStringLiteral("Item de cobrança \"Água\": o computador \"Balcão\" criou o mesmo "
                               "registro sem ver o daqui. Ficou o daqui e o de lá foi "
                               "descartado.")}));
    }

    // Documents are compared by their digits: "123.456.789-01" becomes 12345678901 and matches
    // Ana's. A repeated document gives a notice and does not stop the insert, since two records
    // may be meant. The short "123.4" raises no notice.
    void cpfDuplicado()
    {
        Apoio::sql("UPDATE pessoas SET cpf_cnpj = '12345678901' WHERE id = 10000001");
        QVERIFY(
            aplicar({mud("pessoas", "i", id(20000001),
                         {{"id", 20000001}, {"nome", "Ana Souza"}, {"cpf_cnpj", "123.456.789-01"}}),
                        mud("pessoas", "i", id(20000002),
                            {{"id", 20000002}, {"nome", "Curto"}, {"cpf_cnpj", "123.4"}})},
                120));
        QCOMPARE(SyncLotes::tomarAvisos(),
            QStringList{QStringLiteral("Possível cadastro duplicado: \"Ana Souza\" (veio do "
                                       "computador \"Balcão\") e \"Ana\" têm o mesmo CPF/CNPJ "
                                       "12345678901. Se for a mesma pessoa, confira em Pessoas.")});
    }

    // Um lote grande (mais de um bloco de documentos): o repetido com uma pessoa
    // daqui, com pontuação diferente, e dois que chegaram juntos com o mesmo
    // documento, cada um avisado uma vez, na ordem do lote.
    void cpfDuplicadoEmLoteGrande()
    {
        // The punctuation is on the stored side this time, while the batch brings the bare digits,
        // so the stored documents have to be reduced to digits as well.
        Apoio::sql("UPDATE pessoas SET cpf_cnpj = '12.345.678/0001-95' WHERE id = 10000001");
        Apoio::sql("UPDATE pessoas SET cpf_cnpj = '00000001199' WHERE id = 10000002");
        QJsonArray mudancas;
        // Most documents are the index padded to 11 digits, so they do not repeat. Index 7 takes
        // Ana's number, index 900 takes 000.000.003-00, whose digits are those of index 300
        // (00000000300), and index 1199 falls on Bruno's 00000001199.
        for (int i = 0; i < 1200; ++i) {
            const qint64 n = 20000001 + i;
            const QString cpf = i == 7 ? QStringLiteral("12345678000195")
                : i == 900             ? QStringLiteral("000.000.003-00")
                                       : QStringLiteral("%1").arg(i, 11, 10, QLatin1Char('0'));
            mudancas.append(mud("pessoas", "i", id(n),
                {{"id", n}, {"nome", QStringLiteral("Pessoa %1").arg(i)}, {"cpf_cnpj", cpf}}));
        }
        QVERIFY(aplicar(mudancas, 120));
        const QString fim = QStringLiteral(". Se for a mesma pessoa, confira em Pessoas.");
        // Four notices in batch order: 7, 300, 900 and 1199. The pair that arrived together gives
        // one for each person, naming the other, so person 300 is matched with somebody who comes
        // later in the same batch.
        QCOMPARE(SyncLotes::tomarAvisos(),
            (QStringList{QStringLiteral("Possível cadastro duplicado: \"Pessoa 7\" (veio do "
                                        "computador \"Balcão\") e \"Ana\" têm o mesmo CPF/CNPJ "
                                        "12345678000195")
                    + fim,
                QStringLiteral("Possível cadastro duplicado: \"Pessoa 300\" (veio do computador "
                               "\"Balcão\") e \"Pessoa 900\" têm o mesmo CPF/CNPJ 00000000300")
                    + fim,
                QStringLiteral("Possível cadastro duplicado: \"Pessoa 900\" (veio do computador "
                               "\"Balcão\") e \"Pessoa 300\" têm o mesmo CPF/CNPJ 00000000300")
                    + fim,
                QStringLiteral("Possível cadastro duplicado: \"Pessoa 1199\" (veio do computador "
                               "\"Balcão\") e \"Bruno\" têm o mesmo CPF/CNPJ 00000001199")
                    + fim}));
    }

    void ligacoes()
    {
        // Deleting a property goes ahead even with records tied to it here; the user is told how
        // many there are and of which kinds.
        Apoio::sql("INSERT INTO imoveis (id, identificacao) VALUES (5, 'Rua A'), (6, 'Rua B')");
        // Entries 1 and 2 and the quota below add up to the 3 records announced for property 5.
        // Entry 3 is the one tied to property 6.
        Apoio::sql("INSERT INTO lancamentos (id, competencia, id_pessoa, id_imovel) VALUES "
                   "(1, '2026-01', 10000001, 5), (2, '2026-02', 10000001, 5), (3, '2026-03', "
                   "10000001, 6)");
        Apoio::sql("INSERT INTO cotas (id, id_imovel, id_responsavel) VALUES (1, 5, 10000001)");
        // Property 6 is deleted before property 5, and the notices follow that order. The contract
        // counts twice: as the 1 record tied to property 6, and in its own notice, because its
        // property is gone.
        QVERIFY(aplicar(
            {mud("lancamentos", "d", id(3)), mud("imoveis", "d", id(6)), mud("imoveis", "d", id(5)),
                mud("contratos", "i", id(20000001), {{"id", 20000001}, {"id_imovel", 6}})},
            120));
        // A conferência vem depois da última mudança: o lançamento 3, apagado no
        // mesmo lote, não conta; o contrato que chegou conta para o imóvel 6.
        QCOMPARE(SyncLotes::tomarAvisos(),
            (QStringList{
                QStringLiteral("Imóvel \"Rua B\" foi apagado no computador \"Balcão\", mas "
                               "aqui há 1 registro(s) ligados a ele (contratos). Confira esses "
                               "registros."),
                QStringLiteral("Imóvel \"Rua A\" foi apagado no computador \"Balcão\", mas "
                               "aqui há 3 registro(s) ligados a ele (lançamentos, cotas de "
                               "condomínio). Confira "
                               "esses registros."),
                QStringLiteral("Contrato que veio do computador \"Balcão\" está ligado a um "
                               "imóvel que foi apagado aqui. Confira.")}));
    }

    // Apagados e incluídos cruzados nos subsistemas novos: o conflito é dito
    // com o título do registro, como nos contratos.
    void ligacoesNovas_data()
    {
        // The statements are split at each semicolon, so none may appear inside a text value in
        // this column.
        QTest::addColumn<QString>("aqui"); // comandos separados por ";"
        QTest::addColumn<QString>("mudanca"); // a mudança que chega, em JSON
        QTest::addColumn<QString>("aviso"); // %1: o computador que mandou
        const QString foto(16, QLatin1Char('a'));
        // Nothing is inserted here, so interested party 7 simply does not exist. A missing parent
        // is what the notice reports as deleted, and the title quoted is the description of the
        // activity.
        QTest::newRow("atividade de um interessado apagado aqui")
            << ""
            << R"({"t":"crm_atividades","o":"i","k":{"id":20000001},"b":0,"c":{"id":20000001,)"
               R"("id_interessado":7,"descricao":"Ligar amanhã"}})"
            << "Atividade do interessado \"Ligar amanhã\" que veio do %1 está ligada a um "
               "interessado que foi apagado aqui. Confira.";
        // The parent is deleted by the batch while its activity stays here, so the count is 1 and
        // the title comes from the name the record had before it was deleted.
        QTest::newRow("interessado apagado lá, com atividades aqui")
            << "INSERT INTO crm_interessados (id, nome) VALUES (7, 'João');INSERT INTO "
               "crm_atividades (id, id_interessado, descricao) VALUES (1, 7, 'Visita')"
            << R"({"t":"crm_interessados","o":"d","k":{"id":7},"b":0})"
            << "Interessado \"João\" foi apagado no %1, mas aqui há 1 registro(s) ligados a ele "
               "(atividades). Confira esses registros.";
        QTest::newRow("andamento de um chamado apagado aqui")
            << ""
            << R"({"t":"chamado_andamento","o":"i","k":{"id":20000001},"b":0,"c":{"id":20000001,)"
               R"("id_chamado":9,"texto":"Técnico a caminho"}})"
            << "Andamento do chamado \"Técnico a caminho\" que veio do %1 está ligado a um "
               "chamado que foi apagado aqui. Confira.";
        // The same check one level down: the items hang from the room, not from the inspection,
        // and inspection 3 itself does not need to exist for the notice.
        QTest::newRow("cômodo apagado lá, com itens aqui")
            << "INSERT INTO vistoria_comodos (id, id_vistoria, nome) VALUES (4, 3, 'Sala');INSERT "
               "INTO vistoria_itens (id, id_comodo, nome) VALUES (1, 4, 'Piso')"
            << R"({"t":"vistoria_comodos","o":"d","k":{"id":4},"b":0})"
            << "Cômodo da vistoria \"Sala\" foi apagado no %1, mas aqui há 1 registro(s) ligados "
               "a ele (itens do cômodo). Confira esses registros.";
        // The photo has a composite key, so the pair is tied to it by both the inspection and the
        // photo id. There is no title to quote, and the wording agrees in gender ("apagada",
        // "ela").
        QTest::newRow("foto apagada lá, com o par aqui")
            << QStringLiteral("INSERT INTO vistoria_fotos (id_vistoria, id) VALUES (3, '%1');"
                              "INSERT INTO vistoria_pares (id_vistoria, foto_entrada) VALUES (3, "
                              "'%1')")
                   .arg(foto)
            << QStringLiteral(R"({"t":"vistoria_fotos","o":"d","k":{"id_vistoria":3,"id":"%1"},)"
                              R"("b":0})")
                   .arg(foto)
            << "Foto da vistoria foi apagada no %1, mas aqui há 1 registro(s) ligados a ela "
               "(pares de fotos). Confira esses registros.";
        // The entry photo is missing, which gives the single expected notice. The empty foto_saida
        // means that no exit photo was chosen, so it raises none of its own.
        QTest::newRow("par de uma foto apagada aqui")
            << ""
            << QStringLiteral(R"({"t":"vistoria_pares","o":"i","k":{"id_vistoria":3,)"
                              R"("foto_entrada":"%1"},"b":0,"c":{"id_vistoria":3,)"
                              R"("foto_entrada":"%1","foto_saida":""}})")
                   .arg(foto)
            << "Par de fotos da vistoria que veio do %1 está ligado a uma foto da vistoria que "
               "foi apagada aqui. Confira.";
        QTest::newRow("andamento de uma venda apagada aqui")
            << ""
            << R"({"t":"venda_andamento","o":"i","k":{"id":20000001},"b":0,"c":{"id":20000001,)"
               R"("id_venda":5,"texto":"Escritura marcada"}})"
            << "Andamento da venda \"Escritura marcada\" que veio do %1 está ligado a uma "
               "venda que foi apagada aqui. Confira.";
        // The sale is named after its property, "Casa 8", so the imoveis row is needed for the
        // title even though the batch does not touch it.
        QTest::newRow("venda apagada lá, com andamentos aqui")
            << "INSERT INTO imoveis (id, identificacao) VALUES (8, 'Casa 8');INSERT INTO vendas "
               "(id, id_imovel) VALUES (5, 8);INSERT INTO venda_andamento (id, id_venda, texto) "
               "VALUES (1, 5, 'Proposta')"
            << R"({"t":"vendas","o":"d","k":{"id":5},"b":0})"
            << "Venda de \"Casa 8\" foi apagada no %1, mas aqui há 1 registro(s) ligados a ela "
               "(andamentos da venda). Confira esses registros.";
    }
    void ligacoesNovas()
    {
        QFETCH(QString, aqui);
        QFETCH(QString, mudanca);
        QFETCH(QString, aviso);
        // SkipEmptyParts makes an empty `aqui` run no statement at all, instead of sending an
        // empty one to the database.
        for (const QString& c : aqui.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            QVERIFY2(Apoio::sql(c), qPrintable(c));
        // The change comes from raw JSON in the data row. Malformed text would turn into an empty
        // object here, and the missing notice would then fail the comparison below.
        QVERIFY(aplicar({QJsonDocument::fromJson(mudanca.toUtf8()).object()}, 120));
        QCOMPARE(SyncLotes::tomarAvisos(), QStringList{aviso.arg(B)});
    }

    // A conferência das ligações que não roda (a coluna que ela lê saiu do
    // lugar): o aviso diz que não deu para conferir, nunca que não há nada.
    void ligacoesNaoConferidas_data()
    {
        // `estrago` renames the column that the link check reads. In `aviso`, "..." marks the
        // place of SQLite's own message, which is not compared word for word.
        QTest::addColumn<QString>("aqui");
        QTest::addColumn<QString>("estrago");
        QTest::addColumn<QString>("mudanca"); // a mudança que chega, em JSON
        // %1: o computador que mandou; ... o texto do SQLite, depois do motivo.
        QTest::addColumn<QString>("aviso");
        QTest::newRow("interessado apagado lá, atividades não contadas")
            << "INSERT INTO crm_interessados (id, nome) VALUES (7, 'João');INSERT INTO "
               "crm_atividades (id, id_interessado, descricao) VALUES (1, 7, 'Visita')"
            << "ALTER TABLE crm_atividades RENAME COLUMN id_interessado TO id_interessado_fora"
            << R"({"t":"crm_interessados","o":"d","k":{"id":7},"b":0})"
            << "Interessado \"João\" foi apagado no %1, mas não foi possível conferir se aqui há "
               "registros ligados a ele (atividades): falta uma coluna no banco de dados (...). "
               "Confira esses registros.";
        // Here it is the parent's table that cannot be read. The activity itself is still
        // inserted, and the notice asks the user to check instead of claiming that the parent was
        // deleted.
        QTest::newRow("atividade que chegou, interessado não conferido")
            << "INSERT INTO crm_interessados (id, nome) VALUES (7, 'João')"
            << "ALTER TABLE crm_interessados RENAME COLUMN id TO id_fora"
            << R"({"t":"crm_atividades","o":"i","k":{"id":20000001},"b":0,"c":{"id":20000001,)"
               R"("id_interessado":7,"descricao":"Ligar amanhã"}})"
            << "Atividade do interessado \"Ligar amanhã\" que veio do %1 está ligada a um "
               "interessado, mas não foi possível conferir se ele ainda existe aqui: falta uma "
               "coluna no banco de dados (...). Confira.";
    }
    void ligacoesNaoConferidas()
    {
        QFETCH(QString, aqui);
        QFETCH(QString, estrago);
        QFETCH(QString, mudanca);
        QFETCH(QString, aviso);
        for (const QString& c : aqui.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            QVERIFY2(Apoio::sql(c), qPrintable(c));
        // O programa já conhece as tabelas (do primeiro lote) quando a leitura falha.
        for (const char* t : {"crm_interessados", "crm_atividades"})
            QVERIFY(!SyncLotes::colunasDaTabela(t, OkExigido(), nullptr).colunas.isEmpty());
        // Done after the column lists were read above, so the program still works with the old
        // names and the failure comes from the link query itself. Done earlier, the new names
        // would simply have been learned.
        QVERIFY2(Apoio::sql(estrago), qPrintable(estrago));
        // The batch succeeds: the link check only warns, so its failure must not hold back changes
        // that can be applied.
        QVERIFY(aplicar({QJsonDocument::fromJson(mudanca.toUtf8()).object()}, 120));
        const QStringList avisos = SyncLotes::tomarAvisos();
        QCOMPARE(avisos.size(), 1);
        // The sender is filled in first and the text is then cut at "...", which gives the fixed
        // beginning and end. The part between them just has to contain SQLite's "no such column".
        const QStringList partes = aviso.arg(B).split(QStringLiteral("..."));
        QVERIFY2(avisos.first().startsWith(partes.first()) && avisos.first().endsWith(partes.last())
                && avisos.first().contains(QStringLiteral("no such column")),
            qPrintable(avisos.first()));
    }

    // Uma leitura que decide quem fica e não roda para o lote: nada muda aqui,
    // o número do lote não anda e ele vem de novo na próxima passada.
    void leituraQueDecideNaoRoda_data()
    {
        QTest::addColumn<QString>("daqui"); // feito aqui, ainda por mandar
        QTest::addColumn<QString>("estrago");
        QTest::addColumn<QString>("mudanca"); // a que chega, em JSON
        QTest::addColumn<QString>("confere"); // o que fica como estava
        QTest::addColumn<QString>("antes");
        QTest::addColumn<QString>("erro"); // o começo do erro do lote
        // With the table of captured changes out of reach, the program cannot tell whether a local
        // edit is pending. Taking that as "nothing pending" would let the incoming change
        // overwrite it, so an error is required.
        const QString semMudancas = "ALTER TABLE sync_mudancas RENAME TO sync_mudancas_fora";
        const QString naoLi = "Não consegui ler as alterações feitas aqui em ";
        QTest::newRow("alteração de um campo alterado aqui")
            << "UPDATE pessoas SET nome = 'Bruno daqui' WHERE id = 10000002" << semMudancas
            << R"({"t":"pessoas","o":"u","k":{"id":10000002},"b":0,"c":{"nome":"Bruno de lá"}})"
            << "SELECT nome FROM pessoas WHERE id = 10000002"
            << "Bruno daqui" << naoLi + "Pessoa";
        QTest::newRow("apagamento de um registro alterado aqui")
            << "UPDATE pessoas SET nome = 'Ana daqui' WHERE id = 10000001" << semMudancas
            << R"({"t":"pessoas","o":"d","k":{"id":10000001},"b":0})"
            << "SELECT nome FROM pessoas WHERE id = 10000001"
            << "Ana daqui" << naoLi + "Pessoa";
        // The clash is on the unique code rather than on the id. Whether the local or the incoming
        // item stays depends on the local one being pending, which is what cannot be read.
        QTest::newRow("inclusão com o código de uma criada aqui")
            << "INSERT INTO itens_cobranca (id, codigo, nome) VALUES (10000001, 'XIPTU', 'Meu')"
            << semMudancas
            << R"({"t":"itens_cobranca","o":"i","k":{"id":20000001},"b":0,"c":{"id":20000001,)"
               R"("codigo":"XIPTU","nome":"Dele"}})"
            << "SELECT id, nome FROM itens_cobranca WHERE codigo = 'XIPTU'"
            << "10000001|Meu" << naoLi + "Item de cobrança";
        // The pending changes can be read here; it is the person's own row that cannot. The check
        // query has to use the new name id_fora, because it runs after the rename.
        QTest::newRow("alteração de um registro que não se lê")
            << ""
            << "ALTER TABLE pessoas RENAME COLUMN id TO id_fora"
            << R"({"t":"pessoas","o":"u","k":{"id":10000002},"b":0,"c":{"nome":"Bruno de lá"}})"
            << "SELECT nome FROM pessoas WHERE id_fora = 10000002"
            << "Bruno"
            << "Não consegui ler se Pessoa {\"id\":10000002} já está aqui: falta uma "
               "coluna no banco de dados";
    }
    void leituraQueDecideNaoRoda()
    {
        QFETCH(QString, daqui);
        QFETCH(QString, estrago);
        QFETCH(QString, mudanca);
        QFETCH(QString, confere);
        QFETCH(QString, antes);
        QFETCH(QString, erro);
        // Captured before the damage is done, since capture itself writes to sync_mudancas.
        if (!daqui.isEmpty())
            capturar(daqui);
        // O programa já conhece as tabelas (do primeiro lote) quando a leitura falha.
        const QJsonObject m = QJsonDocument::fromJson(mudanca.toUtf8()).object();
        // Loads the column list of the table before the rename, so that the failure comes from the
        // deciding read and not from learning the schema.
        QVERIFY(!SyncLotes::colunasDaTabela(m.value("t").toString(), OkExigido(), nullptr)
                     .colunas.isEmpty());
        QVERIFY2(Apoio::sql(estrago), qPrintable(estrago));
        loteRecusado(m, erro, confere, antes);
    }

    // O esquema que não se lê não fica guardado como "sem colunas" ou "sem
    // índice único": o lote para com o motivo e, quando volta a ler, entra.
    void esquemaQueNaoSeLe_data()
    {
        QTest::addColumn<QString>("daqui");
        QTest::addColumn<QByteArray>("pragma");
        QTest::addColumn<QByteArray>("tabela");
        QTest::addColumn<QString>("mudanca"); // a que chega, em JSON
        QTest::addColumn<QString>("confere");
        QTest::addColumn<QString>("antes");
        QTest::addColumn<QString>("erro"); // o começo do erro do lote
        QTest::addColumn<QString>("depois"); // quando o esquema volta a ser lido
        QTest::addColumn<int>("avisos");
        QTest::newRow("colunas")
            << "" << QByteArray("table_info") << QByteArray("pessoas")
            << R"({"t":"pessoas","o":"u","k":{"id":10000002},"b":0,"c":{"nome":"Bruno de lá"}})"
            << "SELECT nome FROM pessoas WHERE id = 10000002"
            << "Bruno"
            << "Não foi possível ler as colunas da tabela pessoas: "
            << "Bruno de lá" << 0;
        // The local item is inserted with capture off, so once the indexes can be read it stays
        // and the incoming one is dropped: the content is the same before and after, and the
        // notice tells the two apart. Without the index the clash on the code would go
        // unrecognised.
        QTest::newRow("índices únicos")
            << "INSERT INTO itens_cobranca (id, codigo, nome) VALUES (10000001, 'XIPTU', 'Meu')"
            << QByteArray("index_list") << QByteArray("itens_cobranca")
            << R"({"t":"itens_cobranca","o":"i","k":{"id":20000001},"b":0,"c":{"id":20000001,)"
               R"("codigo":"XIPTU","nome":"Dele"}})"
            << "SELECT group_concat(id || '=' || nome) FROM itens_cobranca WHERE id > 10000000"
            << "10000001=Meu"
            << "Não foi possível ler os índices únicos da tabela itens_cobranca: "
            << "10000001=Meu" << 1; // o de lá é descartado, com o aviso
    }
    void esquemaQueNaoSeLe()
    {
        QFETCH(QString, daqui);
        QFETCH(QByteArray, pragma);
        QFETCH(QByteArray, tabela);
        QFETCH(QString, mudanca);
        QFETCH(QString, confere);
        QFETCH(QString, antes);
        QFETCH(QString, erro);
        QFETCH(QString, depois);
        QFETCH(int, avisos);
        if (!daqui.isEmpty())
            QVERIFY2(Apoio::sql(daqui), qPrintable(daqui));
        SyncLotes::esquecerEsquema();
        const QJsonObject m = QJsonDocument::fromJson(mudanca.toUtf8()).object();
        {
            // The refusal is meant to last as long as this object, so the inner block ends it
            // before the batch is tried again.
            PragmaNegado negado(QSqlDatabase::database(), pragma, tabela);
            QVERIFY(negado.ligado());
            loteRecusado(m, erro, confere, antes);
            // A failed check inside loteRecusado() returns from that helper alone, so the test has
            // to stop here by itself.
            if (QTest::currentTestFailed())
                return;
        }
        // Na passada seguinte o esquema é lido de novo e o lote entra.
        QVERIFY(aplicar({m}, 120));
        // The same number, 120, that was refused above is now accepted, which shows that neither
        // the failed read nor the refusal was remembered.
        QCOMPARE(SyncLotes::ultimaSeq(), 120);
        QCOMPARE(Apoio::texto(confere), depois);
        QCOMPARE(SyncLotes::tomarAvisos().size(), avisos);
    }

    // Duas cotas da mesma unidade, criadas em dois computadores antes de
    // sincronizar: fica a de menor id, com os lançamentos das duas, e o que
    // ainda chegar com a outra vai para ela.
    void cotaDaMesmaUnidadeJuntada_data()
    {
        // The incoming quota is 20000001 in both rows. Against the local 10000005 the local one
        // has the lower id and stays; against 30000001 the incoming one does. Choosing by id lets
        // each computer reach the same answer whatever the order of arrival.
        QTest::addColumn<qint64>("aqui");
        QTest::addColumn<qint64>("fica");
        QTest::newRow("a daqui é a primeira") << qint64(10000005) << qint64(10000005);
        QTest::newRow("a que chega é a primeira") << qint64(30000001) << qint64(20000001);
    }
    void cotaDaMesmaUnidadeJuntada()
    {
        QFETCH(qint64, aqui);
        QFETCH(qint64, fica);
        Apoio::sql("INSERT INTO imoveis (id, identificacao) VALUES (7, 'Apto 7')");
        Apoio::sql("INSERT INTO cotas (id, id_imovel, id_responsavel) VALUES (?, 7, 0)", {aqui});
        // A local entry tied to the local quota. When that quota is the one that goes, this entry
        // must be moved to the one that stays.
        Apoio::sql("INSERT INTO lancamentos (id, competencia, id_pessoa, id_imovel, id_cota, tipo) "
                   "VALUES (10000009, '2026-03', 10000001, 7, ?, 'condominio')",
            {aqui});
        // The second change refers to the quota brought by the first, so an entry arriving in the
        // same batch has to follow the merge as well.
        QVERIFY(aplicar(
            {mud("cotas", "i", id(20000001),
                 {{"id", 20000001}, {"id_imovel", 7}, {"id_responsavel", 10000002}}),
                mud("lancamentos", "i", id(20000002),
                    {{"id", 20000002}, {"competencia", "2026-03"}, {"id_pessoa", 10000002},
                        {"id_imovel", 7}, {"id_cota", 20000001}, {"tipo", "fundo_reserva"}})},
            120));
        QCOMPARE(Apoio::texto("SELECT id FROM cotas WHERE id_imovel = 7"), QString::number(fica));
        // arg() replaces both %1, so the local and the incoming entry are expected to point to the
        // same surviving quota.
        QCOMPARE(Apoio::texto("SELECT id, id_cota FROM lancamentos ORDER BY id"),
            QStringLiteral("10000009|%1\n20000002|%1").arg(fica));
        QCOMPARE(SyncLotes::tomarAvisos(),
            QStringList{QStringLiteral(
                "Cota de \"Apto 7\": o computador \"Balcão\" também criou a cota desta "
                "unidade. Ficou uma só (a primeira), com os lançamentos das duas; confira em "
                "Cotas de condomínio quem paga e o valor, e se o mês não saiu duas vezes.")});
        // Mais tarde, um lançamento que ainda leva a cota juntada.
        const qint64 juntada = fica == aqui ? 20000001 : aqui;
        // The quota that disappeared is 20000001 when the local one stayed, and the local one
        // otherwise. Both an insert and an update that still carry it must be redirected, or the
        // entries would point to a quota that no longer exists.
        QVERIFY(aplicar({mud("lancamentos", "i", id(20000003),
                             {{"id", 20000003}, {"competencia", "2026-04"}, {"id_pessoa", 10000002},
                                 {"id_imovel", 7}, {"id_cota", juntada}, {"tipo", "condominio"}}),
                            mud("lancamentos", "u", id(20000002), {{"id_cota", juntada}}, 120)},
            121));
        QCOMPARE(Apoio::texto("SELECT COUNT(*) FROM lancamentos WHERE id_cota <> ?", {fica}),
            QStringLiteral("0"));
        QCOMPARE(Apoio::texto("SELECT COUNT(*) FROM cotas"), QStringLiteral("1"));
    }

    // Um lote grande vai em fatias: entre elas a janela roda, lê o que já
    // entrou e não grava nada (recusado); no fim está tudo, numa transação só.
    // A procura de CPF/CNPJ repetido passa por todas as partes da tabela.
    void loteGrandeDeixaAJanelaRodar()
    {
        constexpr int n = 12000;
        // This id is above those in the batch, so the row comes last in id order and is found just
        // when the duplicate search gets to the end of the table. Its digits, 99900011122, match
        // the last incoming person, i = 11999.
        Apoio::sql("INSERT INTO pessoas (id, nome, cpf_cnpj) VALUES (90000000, 'Última', "
                   "'999.000.111-22')");
        QJsonArray m;
        for (int i = 0; i < n; ++i)
            m.append(mud("pessoas", "i", id(30000000 + i),
                {{"id", 30000000 + i}, {"nome", QStringLiteral("P%1").arg(i)},
                    {"cpf_cnpj",
                        i == n - 1 ? QStringLiteral("99900011122")
                                   : QStringLiteral("%1").arg(i, 11, 10, QLatin1Char('0'))}}));
        int vezes = 0, noMeio = 0, gravouNoMeio = 0;
        QString erro;
        // The callback stands in for the window's event loop. It runs while the batch is still
        // open and reads the database, so it can count rows that are not committed yet.
        const bool ok = SyncLotes::aplicar(lote(m), 120, &erro, false, [&] {
            ++vezes;
            const int ja
                = Apoio::valor("SELECT COUNT(*) FROM pessoas WHERE id >= 30000000 AND id < "
                               "90000000")
                      .toInt();
            if (ja == 0 || ja == n)
                return; // antes de abrir ou depois de confirmar o lote
            // The count is neither 0 nor 12000, so this call fell in the middle of the batch. Here
            // a write must be refused, since it would become part of the batch's transaction and
            // be undone with it if the batch failed.
            ++noMeio;
            QSqlQuery q;
            if (q.exec("INSERT INTO cfg_app (chave, valor) VALUES ('no_meio', '1')"))
                ++gravouNoMeio;
        });
        QVERIFY2(ok, qPrintable(erro));
        QVERIFY(vezes > 0);
        // Without at least one call halfway through, the check that nothing was written would pass
        // without having tested anything.
        QVERIFY(noMeio > 0);
        QCOMPARE(gravouNoMeio, 0);
        // Confirms in the table itself what the result of exec() said.
        QCOMPARE(Apoio::texto("SELECT COUNT(*) FROM cfg_app WHERE chave = 'no_meio'"),
            QStringLiteral("0"));
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM pessoas WHERE id >= 30000000 AND id < 90000000")
                     .toInt(),
            n);
        QCOMPARE(SyncLotes::ultimaSeq(), 120);
        QCOMPARE(SyncLotes::tomarAvisos(),
            QStringList{QStringLiteral("Possível cadastro duplicado: \"P%1\" (veio do computador "
                                       "\"Balcão\") e \"Última\" têm o mesmo CPF/CNPJ "
                                       "99900011122. Se for a mesma pessoa, confira em Pessoas.")
                            .arg(n - 1)});
        // Depois do lote a conexão grava de novo.
        QVERIFY(Apoio::sql("INSERT INTO cfg_app (chave, valor) VALUES ('depois', '1')"));
    }

    // Em fatias, um lote que falha na última mudança continua sem deixar nada.
    void loteGrandeEmFatiasQueFalhaNaoDeixaNada()
    {
        QJsonArray m;
        for (int i = 0; i < 12000; ++i)
            m.append(mud("pessoas", "i", id(30000000 + i), {{"id", 30000000 + i}, {"nome", "P"}}));
        // The invalid key comes after 12000 good inserts, so there are many applied rows to undo
        // when it stops the batch.
        m.append(mud("pessoas", "u", {{"sem_coluna", 1}}, {{"nome", "x"}}));
        int vezes = 0;
        QString erro;
        QVERIFY(!SyncLotes::aplicar(lote(m), 120, &erro, false, [&] { ++vezes; }));
        QCOMPARE(erro, QStringLiteral("chave desconhecida em pessoas"));
        // Shows that the batch gave control back along the way, so the missing rows below were
        // undone despite the pauses and not for lack of any.
        QVERIFY(vezes > 0);
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM pessoas WHERE id >= 30000000").toInt(), 0);
        QCOMPARE(SyncLotes::ultimaSeq(), 100);
        QVERIFY(SyncLotes::tomarAvisos().isEmpty());
    }

    // Runs 500 inserts and then 500 updates that differ in their values alone, so prepared
    // statements can be reused. Each update names the person after its index; row 30000499 holding
    // "499" shows that the last execution had its own values.
    void statementsRepetidosNumLoteGrande()
    {
        QJsonArray m;
        for (int i = 0; i < 500; ++i)
            m.append(mud("pessoas", "i", id(30000000 + i), {{"id", 30000000 + i}, {"nome", "P"}}));
        for (int i = 0; i < 500; ++i)
            m.append(mud("pessoas", "u", id(30000000 + i), {{"nome", QString::number(i)}}));
        QVERIFY(aplicar(m, 140));
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM pessoas WHERE id >= 30000000").toInt(), 500);
        QCOMPARE(nome(30000499), QStringLiteral("499"));
    }
};

// Creates a main() without a graphical application; the window in the slice tests is just a
// callback. The .moc include that follows is needed because the Q_OBJECT class is declared in a
// .cpp file.
QTEST_GUILESS_MAIN(TstSyncAplicar)
#include "tst_sync_aplicar.moc"
