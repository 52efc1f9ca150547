/*
 * Checks how DbLocal hands out record ids. Tests that touch the database open an
 * Apoio::BancoTeste, seed pessoas, sync_ids, sqlite_sequence or the 'computador' value in
 * sync_estado, then ask for ids and compare both the answer and the next id noted in sync_ids. Ids
 * come in blocks of 10000000 per computer, so computer 3 owns 30000000 to 39999999, while computer
 * 0 starts at 1. A refused request returns -1 with a message and must leave the noted value as it
 * was. The functions ending in _data supply rows that QTest feeds to the slot of the same name
 * through QFETCH.
 */
#include "Apoio.h"
#include "DbLocal.h"
#include "OkExigido.h"
#include "ServicosTeste.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace {

using ServicosTeste::sql;

// Reads the noted next id straight from sync_ids, so the tests can see what DbLocal wrote and not
// just what it returned. A missing row and a failed query both give -99, which can't be mistaken
// for the -1 of a refused id.
qint64 proximo(const QString& tabela)
{
    QSqlQuery q;
    q.prepare("SELECT proximo FROM sync_ids WHERE tabela = ?");
    q.addBindValue(tabela);
    if (!q.exec() || !q.next())
        return -99;
    return q.value(0).toLongLong();
}

} // namespace

class TesteIds : public QObject
{
    Q_OBJECT

private slots:
    void novoId_data();
    void novoId();
    void computadorAbsurdo_data();
    void computadorAbsurdo();
    void chamadasSeguidasNaoRepetem();
    void variosDeUmaVez();
    void conexaoReaberta();
    void leituraQueFalhaNaoDaId_data();
    void leituraQueFalhaNaoDaId();
    void blocoEsgotado_data();
    void blocoEsgotado();
    void esgotadoRecusadoComCaptura();
    void textoId_data();
    void textoId();
    void executarSqlErro();
};

// Estado inicial da tabela pessoas e de sync_ids/sqlite_sequence -> próximo id.
void TesteIds::novoId_data()
{
    // Column types must match the QFETCH types exactly, which is why the numbers in the rows are
    // wrapped in qint64().
    QTest::addColumn<QString>("computador");
    QTest::addColumn<QStringList>("preparo");
    QTest::addColumn<qint64>("esperado");
    QTest::addColumn<qint64>("proximoDepois");

    QTest::newRow("sozinho, vazia") << "0" << QStringList() << qint64(1) << qint64(2);
    // The first id of a block is computer number times block size: 3 * 10000000 = 30000000.
    // Computer 0 is the exception and starts at 1, as the row above expects.
    QTest::newRow("computador 3, vazia")
        << "3" << QStringList() << qint64(30000000) << qint64(30000001);
    // 5 and 40000007 lie outside 30000000 to 39999999, so the highest id that counts is 30000041
    // and the next one is 30000042.
    QTest::newRow("computador 3 com linhas até 3-41")
        << "3"
        << QStringList{"INSERT INTO pessoas (id, nome) VALUES (30000041, 'a'), (5, 'b'), "
                       "(40000007, 'c')"}
        << qint64(30000042) << qint64(30000043);
    // Only id 1 survives the DELETE, yet 4 is expected: ids 2 and 3 were already given and must
    // not come back for other people.
    QTest::newRow("proximo acima das linhas apagadas")
        << "0"
        << QStringList{"INSERT INTO pessoas (id, nome) VALUES (1, 'a'), (2, 'b'), (3, 'c')",
               "INSERT INTO sync_ids (tabela, proximo) VALUES ('pessoas', 4)",
               "DELETE FROM pessoas WHERE id > 1"}
        << qint64(4) << qint64(5);
    // 500 belongs to the block of computer 0. Continuing from it on computer 3 would give ids
    // outside its own block, so the block starts fresh.
    QTest::newRow("proximo velho do bloco sozinho no computador 3")
        << "3" << QStringList{"INSERT INTO sync_ids (tabela, proximo) VALUES ('pessoas', 500)"}
        << qint64(30000000) << qint64(30000001);
    QTest::newRow("proximo de outro bloco ignorado")
        << "0" << QStringList{"INSERT INTO sync_ids (tabela, proximo) VALUES ('pessoas', 30000009)"}
        << qint64(1) << qint64(2);
    // With the table empty, only sqlite_sequence still remembers 57, and the next id has to follow
    // it.
    QTest::newRow("sqlite_sequence 57, linhas apagadas")
        << "0"
        << QStringList{"INSERT INTO pessoas (id, nome) VALUES (57, 'a')", "DELETE FROM pessoas"}
        << qint64(58) << qint64(59);
    // 9999999 is the last id of block 0 and may still be given. The noted 10000000 is one past the
    // end, which the next call has to read as a full block.
    QTest::newRow("sqlite_sequence perto do fim do bloco")
        << "0"
        << QStringList{"INSERT INTO pessoas (id, nome) VALUES (9999998, 'a')",
               "DELETE FROM pessoas"}
        << qint64(9999999) << qint64(10000000);
    // Um id de outro bloco (banco que saiu da rede) não arrasta os ids daqui para fora.
    QTest::newRow("sqlite_sequence de outro bloco")
        << "0" << QStringList{"INSERT INTO pessoas (id, nome) VALUES (12, 'a'), (30000041, 'b')"}
        << qint64(13) << qint64(14);
    // 30000100 is inside the block of computer 3 and still doesn't count: sqlite_sequence is
    // expected to matter for computer 0 alone.
    QTest::newRow("sqlite_sequence não conta na rede")
        << "3"
        << QStringList{"INSERT INTO pessoas (id, nome) VALUES (30000100, 'a')",
               "DELETE FROM pessoas"}
        << qint64(30000000) << qint64(30000001);
    // An empty computer value, like the non-numeric "3x" below, is handled as computer 0: highest
    // row 7, so the next id is 8.
    QTest::newRow("computador vazio")
        << "" << QStringList{"INSERT INTO pessoas (id, nome) VALUES (7, 'a')"} << qint64(8)
        << qint64(9);
    QTest::newRow("computador não numérico")
        << "3x" << QStringList{"INSERT INTO pessoas (id, nome) VALUES (7, 'a')"} << qint64(8)
        << qint64(9);
}

void TesteIds::novoId()
{
    QFETCH(QString, computador);
    QFETCH(QStringList, preparo);
    QFETCH(qint64, esperado);
    QFETCH(qint64, proximoDepois);
    Apoio::BancoTeste banco;
    QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
    QString erro;
    // The seeding statements run in list order, since some rows insert people and then delete
    // them.
    for (const QString& c : preparo)
        QVERIFY2(sql(c, &erro), qPrintable(erro));
    // An UPDATE that matches no row also succeeds, so this counts on the 'computador' row already
    // being there.
    QSqlQuery q;
    q.prepare("UPDATE sync_estado SET valor = ? WHERE chave = 'computador'");
    q.addBindValue(computador);
    QVERIFY(q.exec());

    erro.clear();
    QCOMPARE(DbLocal::novoId("pessoas", &erro), esperado);
    QCOMPARE(erro, QString());
    QCOMPARE(proximo("pessoas"), proximoDepois);
}

// No row is inserted between the calls, so the ids can move on only because each call notes what
// it gave.
void TesteIds::chamadasSeguidasNaoRepetem()
{
    Apoio::BancoTeste banco;
    QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
    QCOMPARE(DbLocal::novoId("imoveis"), 1);
    QCOMPARE(DbLocal::novoId("imoveis"), 2);
    QCOMPARE(DbLocal::novoId("pessoas"), 1); // cada tabela tem o seu
    QCOMPARE(DbLocal::novoId("imoveis"), 3);
}

// Uma faixa de ids numa chamada: o próximo id vem depois dela, e a faixa que
// passaria do fim do bloco é recusada inteira.
void TesteIds::variosDeUmaVez()
{
    Apoio::BancoTeste banco;
    QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
    QVERIFY(sql("INSERT INTO pessoas (id, nome) VALUES (41, 'a')"));
    // A range call returns its first id. After row 41, five ids are 42 to 46, so 47 is noted and
    // is what the next single call gets.
    QCOMPARE(DbLocal::novosIds("pessoas", 5), 42);
    QCOMPARE(proximo("pessoas"), 47);
    QCOMPARE(DbLocal::novoId("pessoas"), 47);
    QString erro;
    // A count of zero is refused with a message; it doesn't return the next id.
    QCOMPARE(DbLocal::novosIds("pessoas", 0, &erro), -1);
    QVERIFY(!erro.isEmpty());

    // The new row is above the noted 48 and therefore wins. Nine ids from 9999991 end exactly at
    // 9999999.
    QVERIFY(sql("INSERT INTO pessoas (id, nome) VALUES (9999990, 'b')"));
    QCOMPARE(DbLocal::novosIds("pessoas", 9), 9999991); // até o último do bloco
    // Without this the noted next id would be 10000000 and the block already full. With it gone,
    // counting restarts after row 9999990, and ten ids would end at 10000000, one too many, so it
    // is the length of the range that gets refused.
    QVERIFY(sql("DELETE FROM sync_ids"));
    // The expected warning has to be announced before the call that logs it, and QTest fails the
    // test if it doesn't arrive.
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression("Acabaram os números de registro de pessoas"));
    QCOMPARE(DbLocal::novosIds("pessoas", 10, &erro), -1);
    QCOMPARE(proximo("pessoas"), -99); // nada anotado
}

// A conexão padrão fechada e aberta de novo (o mesmo driver) continua dando ids certos.
void TesteIds::conexaoReaberta()
{
    Apoio::BancoTeste banco;
    QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
    QVERIFY(sql("INSERT INTO pessoas (id, nome) VALUES (41, 'a')"));
    QCOMPARE(DbLocal::novoId("pessoas"), 42);
    // This handle shares the default connection, so closing it closes the one DbLocal reads from.
    QSqlDatabase db = QSqlDatabase::database();
    db.close();
    QString erro;
    QCOMPARE(DbLocal::novoId("pessoas", &erro), -1); // fechado: nada lido, nenhum id
    QVERIFY2(erro.startsWith("Não foi possível ler os números de registro de pessoas"),
        qPrintable(erro));
    QVERIFY(db.open());
    // 42 was given but no such row was inserted, so 43 shows that the noted value outlived the
    // reopening and that the refused call used up nothing.
    QCOMPARE(DbLocal::novoId("pessoas"), 43);
    QCOMPARE(DbLocal::computador(OkExigido(), nullptr), 0);
}

// Sem ler o que já foi dado (ou sem anotar o que sai) o id seria o de uma linha
// que existe ou de uma faixa já dada: nenhum id sai, e o motivo diz por quê.
void TesteIds::leituraQueFalhaNaoDaId_data()
{
    QTest::addColumn<QString>("computador");
    QTest::addColumn<QStringList>("estrago");
    QTest::addColumn<QString>("diz");
    // The prefix stops at the parenthesis because the text after it is the reason for the failure,
    // which this test doesn't pin down.
    const QString ler = "Não foi possível ler os números de registro de pessoas (";
    QTest::newRow("números anotados")
        << "0" << QStringList{"ALTER TABLE sync_ids RENAME TO sync_ids_fora"} << ler;
    QTest::newRow("número do computador")
        << "3" << QStringList{"ALTER TABLE sync_estado RENAME TO sync_estado_fora"} << ler;
    // Reading still works here and only the write fails. Both INSERT and UPDATE are blocked, so
    // the row doesn't depend on how the value gets written.
    QTest::newRow("anotar o próximo")
        << "0"
        << QStringList{"CREATE TRIGGER sem_anotar_i BEFORE INSERT ON sync_ids BEGIN "
                       "SELECT RAISE(ABORT, 'disco cheio'); END",
               "CREATE TRIGGER sem_anotar_u BEFORE UPDATE ON sync_ids BEGIN "
               "SELECT RAISE(ABORT, 'disco cheio'); END"}
        << "Não foi possível anotar os números de registro de pessoas (";
}

void TesteIds::leituraQueFalhaNaoDaId()
{
    QFETCH(QString, computador);
    QFETCH(QStringList, estrago);
    QFETCH(QString, diz);
    Apoio::BancoTeste banco;
    QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
    QVERIFY(
        Apoio::sql("UPDATE sync_estado SET valor = ? WHERE chave = 'computador'", {computador}));
    // For computer 3 the base is 30000000: the row gets 30000041 and the first range covers
    // 30000042 to 30000046.
    const qint64 base = computador.toLongLong() * DbLocal::tamanhoBlocoIds;
    QVERIFY(Apoio::sql("INSERT INTO pessoas (id, nome) VALUES (?, 'a')", {base + 41}));
    // Uma faixa dada e ainda não gravada: só sync_ids sabe dela.
    QCOMPARE(DbLocal::novosIds("pessoas", 5), base + 42);
    for (const QString& c : estrago)
        QVERIFY(sql(c));
    // If an unreadable sync_ids were treated as empty, this call would give base + 42 a second
    // time. It has to return -1 instead.
    QString erro;
    QCOMPARE(DbLocal::novosIds("pessoas", 5, &erro), -1);
    QVERIFY2(erro.startsWith(diz), qPrintable(erro));
    QVERIFY2(erro.endsWith("O registro não foi gravado."), qPrintable(erro));
}

void TesteIds::blocoEsgotado_data()
{
    QTest::addColumn<QString>("computador");
    QTest::addColumn<QString>("preparo");
    QTest::addColumn<QString>("faixa");
    // The three ways a block can be full are the highest row, sqlite_sequence and the noted next
    // id. For computer 3 the range in the message is written in the computer-number form that
    // textoId produces.
    QTest::newRow("sozinho, última linha ocupada")
        << "0"
        << "INSERT INTO pessoas (id, nome) VALUES (9999999, 'a')"
        << "de 1 a 9999999";
    // The UPDATE needs an existing sqlite_sequence row, which blocoEsgotado creates by inserting
    // id 3 before running this.
    QTest::newRow("sozinho, sqlite_sequence no fim")
        << "0"
        << "UPDATE sqlite_sequence SET seq = 9999999 WHERE name = 'pessoas'"
        << "de 1 a 9999999";
    QTest::newRow("sozinho, proximo no fim")
        << "0"
        << "INSERT INTO sync_ids (tabela, proximo) VALUES ('pessoas', 10000000)"
        << "de 1 a 9999999";
    QTest::newRow("computador 3, última linha ocupada")
        << "3"
        << "INSERT INTO pessoas (id, nome) VALUES (39999999, 'a')"
        << "de 3-0 a 3-9999999";
    QTest::newRow("computador 3, proximo no fim")
        << "3"
        << "INSERT INTO sync_ids (tabela, proximo) VALUES ('pessoas', 40000000)"
        << "de 3-0 a 3-9999999";
}

// Um número de computador que levaria os ids além de 64 bits (ou negativo) é recusado.
void TesteIds::computadorAbsurdo_data()
{
    QTest::addColumn<QString>("computador");
    // The start of this block, 9223372036850000000, still fits in 64 bits, but its last id,
    // 9223372036859999999, is above the maximum of 9223372036854775807. The whole block has to
    // fit, so the number is refused.
    QTest::newRow("além do último bloco") << "922337203685";
    QTest::newRow("o maior de 64 bits") << "9223372036854775807";
    QTest::newRow("negativo") << "-3";
}

void TesteIds::computadorAbsurdo()
{
    QFETCH(QString, computador);
    Apoio::BancoTeste banco;
    QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
    QSqlQuery q;
    q.prepare("UPDATE sync_estado SET valor = ? WHERE chave = 'computador'");
    q.addBindValue(computador);
    QVERIFY(q.exec());
    QString erro;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("número deste computador"));
    QCOMPARE(DbLocal::novoId("pessoas", &erro), -1);
    QVERIFY2(erro.contains("O registro não foi gravado"), qPrintable(erro));
    // -99 means that no sync_ids row exists: a refused computer number leaves nothing noted.
    QCOMPARE(proximo("pessoas"), qint64(-99));
    // O último bloco que cabe ainda dá ids.
    q.addBindValue(QStringLiteral("922337203684"));
    // exec() restarts the positions of addBindValue, so the prepared UPDATE runs again with the
    // new number.
    QVERIFY(q.exec());
    QCOMPARE(DbLocal::novoId("pessoas", &erro), qint64(922337203684) * DbLocal::tamanhoBlocoIds);
}

// Nunca um id do bloco de outro computador: com o bloco cheio, erro claro.
void TesteIds::blocoEsgotado()
{
    QFETCH(QString, computador);
    QFETCH(QString, preparo);
    QFETCH(QString, faixa);
    Apoio::BancoTeste banco;
    QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
    QString erro;
    QVERIFY(
        sql("INSERT INTO pessoas (id, nome) VALUES (3, 'x')")); // cria a linha de sqlite_sequence
    QVERIFY2(sql(preparo, &erro), qPrintable(erro));
    QSqlQuery q;
    q.prepare("UPDATE sync_estado SET valor = ? WHERE chave = 'computador'");
    q.addBindValue(computador);
    QVERIFY(q.exec());
    // Some rows have no noted value, giving -99, and others have one past the block end. Either
    // way the refused call must leave it unchanged.
    const qint64 antes = proximo("pessoas");

    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression("Acabaram os números de registro de pessoas"));
    QCOMPARE(DbLocal::novoId("pessoas", &erro), -1);
    QVERIFY2(erro.contains(
                 "Acabaram os números de registro de pessoas neste computador (" + faixa + ")"),
        qPrintable(erro));
    QCOMPARE(proximo("pessoas"), antes);
}

// Covers a caller that ignores the -1 and inserts with it anyway. With capture on, the database
// itself refuses the row, and the error text names DbLocal::novoId.
void TesteIds::esgotadoRecusadoComCaptura()
{
    Apoio::BancoTeste banco;
    QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
    QVERIFY(sql("INSERT INTO pessoas (id, nome) VALUES (9999999, 'a')"));
    DbLocal::ligarCaptura(true);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Acabaram os números"));
    const qint64 id = DbLocal::novoId("pessoas");
    QSqlQuery q;
    q.prepare("INSERT INTO pessoas (id, nome) VALUES (?, 'b')");
    q.addBindValue(id);
    QVERIFY(!q.exec());
    QVERIFY(q.lastError().text().contains("sem DbLocal::novoId"));
    // The refused INSERT must not leave the connection unusable, and the count below shows that
    // only the seeded row remains.
    QVERIFY(sql("SELECT 1"));
    QSqlQuery n("SELECT COUNT(*) FROM pessoas");
    QVERIFY(n.next());
    QCOMPARE(n.value(0).toInt(), 1);
}

// Ids below 10000000 are shown plain. Above that the text is quotient, dash and remainder:
// 129999999 gives 12 and 9999999, so "12-9999999".
void TesteIds::textoId_data()
{
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QString>("texto");
    QTest::newRow("42") << qint64(42) << "42";
    QTest::newRow("último do bloco sozinho") << qint64(9999999) << "9999999";
    QTest::newRow("primeiro do computador 1") << qint64(10000000) << "1-0";
    QTest::newRow("3-0") << qint64(30000000) << "3-0";
    QTest::newRow("3-42") << qint64(30000042) << "3-42";
    QTest::newRow("12-9999999") << qint64(129999999) << "12-9999999";
    QTest::newRow("zero") << qint64(0) << "0";
}

void TesteIds::textoId()
{
    QFETCH(qint64, id);
    QFETCH(QString, texto);
    QCOMPARE(DbLocal::textoId(id), texto);
}

void TesteIds::executarSqlErro()
{
    Apoio::BancoTeste banco;
    QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
    QSqlDatabase db = QSqlDatabase::database();
    QString erro;
    // This statement has 442 characters, so the check below shows that the error quotes just the
    // first 300.
    const QString longo = "SELECT * FROM tabela_que_nao_existe WHERE " + QString(400, 'x');
    QVERIFY(!DbLocal::executarSql(db, longo, &erro));
    QVERIFY2(erro.contains("no such table: tabela_que_nao_existe"), qPrintable(erro));
    QVERIFY(erro.endsWith("\n" + longo.left(300)));
    erro.clear();
    QVERIFY(DbLocal::executarSql(db, "SELECT 1", &erro));
    QCOMPARE(erro, QString());
    // An unknown key reads as an empty string, while 'captura' is present from the start with "0".
    QCOMPARE(DbLocal::estadoSync("chave_que_nao_existe", OkExigido(), nullptr), QString());
    QCOMPARE(DbLocal::estadoSync("captura", OkExigido(), nullptr), QStringLiteral("0"));
}

QTEST_GUILESS_MAIN(TesteIds)
#include "tst_banco_servicos_ids.moc"
