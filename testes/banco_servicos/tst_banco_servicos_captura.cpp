/*
 * Checks that SQLite triggers record inserts, updates and deletes on synchronized tables in
 * sync_mudancas, and only while the capture flag kept in sync_estado is on. Most tests follow one
 * path: open a BancoTeste, turn capture on with DbLocal::ligarCaptura, run plain SQL, then read
 * the journal back through mudancas() and compare it by position. Others look at the trigger names
 * in sqlite_master, before and after DbLocal::instalarCaptura runs again on a changed schema. The
 * last test needs no database and checks the JSON expression that DbLocal::jsonDaLinha builds. The
 * helpers query the default connection, so they come after the database is open.
 */
#include "Apoio.h"
#include "DbLocal.h"
#include "MudancasPendentes.h"
#include "OkExigido.h"
#include "ServicosTeste.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace {

using ServicosTeste::sql;

// One row of sync_mudancas. The order of the fields matters: mudancas() fills them by position, in
// the order of its SELECT. baseSeq starts at -1, a value that the tests never expect from the
// table, where 0 is a real result.
struct Mudanca
{
    QString tabela, chave, operacao, colunas, mudaram, loteId;
    qint64 baseSeq = -1;
};

// Reads the whole journal again at each call, oldest first, so m[0] is the first change captured
// and a later call returns the earlier rows plus the new ones. A query that fails gives an empty
// list, just like an empty journal.
QList<Mudanca> mudancas()
{
    QList<Mudanca> lista;
    QSqlQuery q(
        QStringLiteral("SELECT tabela, chave, operacao, colunas, mudaram, lote_id, base_seq "
                       "FROM sync_mudancas ORDER BY id"));
    while (q.next())
        lista.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
            q.value(3).toString(), q.value(4).toString(), q.value(5).toString(),
            q.value(6).toLongLong()});
    return lista;
}

QStringList colunasDe(const QString& tabela)
{
    QStringList nomes;
    QSqlQuery q(QStringLiteral("PRAGMA table_info(%1)").arg(tabela));
    while (q.next())
        nomes << q.value(1).toString();
    return nomes;
}

// Keys of the JSON object, sorted so that they can be compared with a sorted list of columns
// whatever the order in the text. Text that is not a JSON object gives an empty list.
QStringList chavesJson(const QString& json)
{
    QStringList k = QJsonDocument::fromJson(json.toUtf8()).object().keys();
    k.sort();
    return k;
}

// Gatilhos de captura (sync_...) da tabela, em ordem de nome.
QStringList gatilhos(const QString& tabela)
{
    QStringList nomes;
    QSqlQuery q;
    // GLOB takes the underscore literally; in LIKE it would match any character, so 'sync_%' could
    // also bring in names without it.
    q.prepare(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ? "
                       "AND name GLOB 'sync_*' ORDER BY name"));
    q.addBindValue(tabela);
    q.exec();
    while (q.next())
        nomes << q.value(0).toString();
    return nomes;
}

// Has no filter by table or prefix, so comparing two calls shows any trigger added, lost or
// renamed anywhere in the database, including ones that are not for capture.
QStringList todosOsGatilhos()
{
    QStringList nomes;
    QSqlQuery q(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' ORDER BY name"));
    while (q.next())
        nomes << q.value(0).toString();
    return nomes;
}

} // namespace

// Qt Test runs the private slots in the order declared; a slot ending in _data is not a test but
// supplies the rows for the one with the same name. Each test that touches the database creates
// its own BancoTeste, so journal counts start from zero and no test relies on another.
class TesteCaptura : public QObject
{
    Q_OBJECT

private slots:
    void insercaoAlteracaoExclusao();
    void capturaDesligadaNaoGrava();
    void insercaoSemId_data();
    void insercaoSemId();
    void tabelaSoDeChave();
    void blobNaoSai();
    void meuCadastroSoEscritorio();
    void reinstalarDeixaUmDeCada();
    void gatilhoMudadoEhRefeito();
    void baseSeqEmTabelaAntiga();
    void tabelaAusenteEhPulada();
    void todasAsTabelasTemGatilhos();
    void jsonDaLinha_data();
    void jsonDaLinha();
};

// Follows one person, id 5, through insert, update and delete. The journal grows 1, 2, 3, 4, with
// one step in between that must add nothing, so the indexes used below depend on the order of the
// commands.
void TesteCaptura::insercaoAlteracaoExclusao()
{
    Apoio::BancoTeste banco;
    QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
    DbLocal::ligarCaptura(true);
    QVERIFY(DbLocal::capturaLigada(OkExigido(), nullptr));

    QVERIFY(sql("INSERT INTO pessoas (id, nome, email) VALUES (5, 'Ana', 'a@x.br')"));
    QList<Mudanca> m = mudancas();
    QCOMPARE(m.size(), 1);
    QCOMPARE(m[0].tabela, QStringLiteral("pessoas"));
    QCOMPARE(m[0].chave, QStringLiteral("{\"id\":5}"));
    QCOMPARE(m[0].operacao, QStringLiteral("i"));
    // The INSERT names three columns, but the captured row must carry the full set of the table,
    // including those filled by default.
    QStringList esperadas = colunasDe(QStringLiteral("pessoas"));
    esperadas.sort();
    QCOMPARE(chavesJson(m[0].colunas), esperadas);
    QCOMPARE(QJsonDocument::fromJson(m[0].colunas.toUtf8()).object().value("nome").toString(),
        QStringLiteral("Ana"));
    // An insert is marked with '*' instead of a list of changed columns.
    QCOMPARE(m[0].mudaram, QStringLiteral("*"));
    QCOMPARE(m[0].loteId, QString());
    // No 'ultima_seq' has been stored yet, so the base is 0. Once 17 is stored below, the next
    // change carries 17: each row keeps the value in force when it was captured.
    QCOMPARE(m[0].baseSeq, 0);
    QCOMPARE(Apoio::mudancasPendentes(), 1);

    // SET em outra ordem: mudaram segue a ordem das colunas da tabela.
    QVERIFY(sql("INSERT INTO sync_estado (chave, valor) VALUES ('ultima_seq', '17')"));
    QVERIFY(sql("UPDATE pessoas SET email = 'b@x.br', nome = 'Bia' WHERE id = 5"));
    m = mudancas();
    QCOMPARE(m.size(), 2);
    QCOMPARE(m[1].operacao, QStringLiteral("u"));
    QCOMPARE(m[1].mudaram, QStringLiteral("nome,email"));
    QCOMPARE(m[1].chave, QStringLiteral("{\"id\":5}"));
    QCOMPARE(m[1].baseSeq, 17);

    // Os mesmos valores (inclusive NULL por NULL) não geram linha.
    QVERIFY(
        sql("UPDATE pessoas SET email = 'b@x.br', nome = 'Bia', observacoes = NULL WHERE id = 5"));
    QCOMPARE(mudancas().size(), 3); // '' -> NULL é mudança
    // observacoes became NULL in the previous update, so this is the true NULL over NULL case. The
    // count stays at 3, which needs a comparison that treats two NULLs as equal; in SQL, <>
    // between them gives NULL.
    QVERIFY(sql("UPDATE pessoas SET observacoes = NULL, nome = 'Bia' WHERE id = 5"));
    QCOMPARE(mudancas().size(), 3);

    QVERIFY(sql("DELETE FROM pessoas WHERE id = 5"));
    m = mudancas();
    QCOMPARE(m.size(), 4);
    QCOMPARE(m[3].operacao, QStringLiteral("d"));
    QCOMPARE(m[3].chave, QStringLiteral("{\"id\":5}"));
    // A delete carries the key and nothing else. QString() compares equal to an empty string, so
    // NULL and '' both pass.
    QCOMPARE(m[3].colunas, QString());
    QCOMPARE(m[3].mudaram, QString());
    QCOMPARE(Apoio::mudancasPendentes(), 4);
}

// With capture off, the same three kinds of command leave no trace. The second half shows that
// what counts is the state when each command runs, not when the transaction commits.
void TesteCaptura::capturaDesligadaNaoGrava()
{
    Apoio::BancoTeste banco;
    QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
    QVERIFY(!DbLocal::capturaLigada(OkExigido(), nullptr)); // começa desligada
    QVERIFY(sql("INSERT INTO pessoas (id, nome) VALUES (1, 'Ana')"));
    QVERIFY(sql("UPDATE pessoas SET nome = 'Bia' WHERE id = 1"));
    QVERIFY(sql("DELETE FROM pessoas WHERE id = 1"));
    // Desligada dentro de uma transação também vale (como faz a rede ao aplicar lotes).
    QVERIFY(DbLocal::ligarCaptura(true));
    QVERIFY(QSqlDatabase::database().transaction());
    QVERIFY(DbLocal::ligarCaptura(false));
    // Runs with capture off, although it is turned on again before the commit. If the state were
    // read at commit time, this row would show up in the journal.
    QVERIFY(sql("INSERT INTO pessoas (id, nome) VALUES (2, 'Caio')"));
    QVERIFY(DbLocal::ligarCaptura(true));
    QVERIFY(QSqlDatabase::database().commit());
    QCOMPARE(mudancas().size(), 0);
    QCOMPARE(Apoio::mudancasPendentes(), 0);

    // Sem a linha do estado, ligar não finge que ligou.
    QVERIFY(sql("DELETE FROM sync_estado WHERE chave = 'captura'"));
    QString erro;
    QVERIFY(!DbLocal::ligarCaptura(true, &erro));
    QVERIFY(!erro.isEmpty());
    // A missing state row must read as off, in agreement with the failed attempt to turn capture
    // on.
    QVERIFY(!DbLocal::capturaLigada(OkExigido(), nullptr));
}

// Covers an id left out, an explicit NULL and a negative number, in tables whose key is id. The
// second column is the table name expected in the error message.
void TesteCaptura::insercaoSemId_data()
{
    QTest::addColumn<QString>("comando");
    QTest::addColumn<QString>("tabela");
    QTest::newRow("usuarios sem id") << "INSERT INTO usuarios (login) VALUES ('ana')"
                                     << "usuarios";
    QTest::newRow("usuarios id nulo") << "INSERT INTO usuarios (id, login) VALUES (NULL, 'ana')"
                                      << "usuarios";
    QTest::newRow("pessoas id negativo") << "INSERT INTO pessoas (id, nome) VALUES (-1, 'Ana')"
                                         << "pessoas";
    QTest::newRow("itens_cobranca sem id")
        << "INSERT INTO itens_cobranca (codigo, nome) VALUES ('zz', 'Zz')"
        << "itens_cobranca";
}

// With capture on, an insert without a usable id must fail and leave nothing in the journal. With
// capture off, the very same command must pass, so the refusal comes from capture and not from the
// table itself.
void TesteCaptura::insercaoSemId()
{
    QFETCH(QString, comando);
    QFETCH(QString, tabela);
    Apoio::BancoTeste banco;
    QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
    DbLocal::ligarCaptura(true);
    QString erro;
    QVERIFY(!sql(comando, &erro));
    // Looks for the text inside the error because the driver may put its own words around it. For
    // the first row it is "inclusão em usuarios sem DbLocal::novoId".
    QVERIFY2(erro.contains(
                 QStringLiteral("Vindara em rede: inclusão em %1 sem DbLocal::novoId").arg(tabela)),
        qPrintable(erro));
    QCOMPARE(mudancas().size(), 0);

    DbLocal::ligarCaptura(false);
    QVERIFY2(sql(comando, &erro), qPrintable(erro));
}

// The three columns used here form the whole key, so the table has no update trigger, and none for
// a missing id since no column of the key is called id.
void TesteCaptura::tabelaSoDeChave()
{
    Apoio::BancoTeste banco;
    QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
    QCOMPARE(gatilhos("contrato_pessoas"),
        QStringList({"sync_contrato_pessoas_d", "sync_contrato_pessoas_i"}));
    DbLocal::ligarCaptura(true);
    QVERIFY(sql(
        "INSERT INTO contrato_pessoas (id_contrato, id_pessoa, papel) VALUES (3, 4, 'fiador')"));
    // Runs with capture on and still leaves no row: three commands, two changes. The delete that
    // follows carries 'locatario', the value at that moment, and not the 'fiador' that was
    // inserted.
    QVERIFY(sql("UPDATE contrato_pessoas SET papel = 'locatario'"));
    QVERIFY(sql("DELETE FROM contrato_pessoas"));
    const QList<Mudanca> m = mudancas();
    QCOMPARE(m.size(), 2);
    QCOMPARE(m[0].operacao, QStringLiteral("i"));
    // Compares parsed objects, so the order of the keys in the text does not matter.
    QCOMPARE(QJsonDocument::fromJson(m[0].chave.toUtf8()).object(),
        QJsonObject({{"id_contrato", 3}, {"id_pessoa", 4}, {"papel", "fiador"}}));
    QCOMPARE(m[1].operacao, QStringLiteral("d"));
    QCOMPARE(QJsonDocument::fromJson(m[1].chave.toUtf8()).object().value("papel").toString(),
        QStringLiteral("locatario"));
}

// The content of a BLOB column stays out of the journal in two ways: the insert omits the column
// from its JSON, and an update that touches nothing else is not recorded.
void TesteCaptura::blobNaoSai()
{
    Apoio::BancoTeste banco;
    QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
    DbLocal::ligarCaptura(true);
    QSqlQuery q;
    q.prepare("INSERT INTO documentos_emitidos (id, contexto, nome_arquivo, tamanho, conteudo) "
              "VALUES (9, 'contrato', 'c.pdf', 3, ?)");
    q.addBindValue(QByteArray("PDF"));
    QVERIFY(q.exec());
    // Changes only the BLOB, which is why the journal below still has the single row of the
    // insert.
    QVERIFY(sql("UPDATE documentos_emitidos SET conteudo = x'00' WHERE id = 9"));
    const QList<Mudanca> m = mudancas();
    QCOMPARE(m.size(), 1);
    QStringList esperadas = colunasDe("documentos_emitidos");
    esperadas.removeAll("conteudo");
    esperadas.sort();
    QCOMPARE(chavesJson(m[0].colunas), esperadas);
    QVERIFY(!m[0].colunas.contains("PDF"));
}

// In meu_cadastro only the columns of DbLocal::colunasEscritorio() are captured. Changing others
// records nothing, and when an office column changes the others still stay out of the JSON, so the
// token never reaches the journal.
void TesteCaptura::meuCadastroSoEscritorio()
{
    Apoio::BancoTeste banco;
    QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
    QCOMPARE(gatilhos("meu_cadastro"),
        QStringList({"sync_meu_cadastro_d", "sync_meu_cadastro_i", "sync_meu_cadastro_u"}));
    // Inserted before capture is turned on, so that the counts below cover the updates alone.
    QVERIFY(sql("INSERT INTO meu_cadastro (id, nome, token_api) VALUES (1, 'Imob', 'segredo')"));
    DbLocal::ligarCaptura(true);
    QVERIFY(sql("UPDATE meu_cadastro SET token_api = 'outro', backup_nuvem_ativo = 1, "
                "backup_ultimo_hash = 'h', id_sistema = 'X1' WHERE id = 1"));
    QCOMPARE(mudancas().size(), 0);
    QVERIFY(sql("UPDATE meu_cadastro SET nome = 'Imob Nova' WHERE id = 1"));
    const QList<Mudanca> m = mudancas();
    QCOMPARE(m.size(), 1);
    QCOMPARE(m[0].mudaram, QStringLiteral("nome"));
    QStringList esperadas = DbLocal::colunasEscritorio();
    // The key goes along with the office columns: 17 columns plus id make 18 keys.
    esperadas << "id";
    esperadas.sort();
    QCOMPARE(chavesJson(m[0].colunas), esperadas);
    QVERIFY(!m[0].colunas.contains("segredo"));
    QVERIFY(!m[0].colunas.contains("outro"));
    // Sem gatilho de id: a linha do escritório pode entrar sem id.
    QVERIFY(sql("INSERT INTO meu_cadastro (nome) VALUES ('Outra')"));
}

// Installing again, even twice in a row, must neither duplicate triggers nor reset the state
// already stored.
void TesteCaptura::reinstalarDeixaUmDeCada()
{
    Apoio::BancoTeste banco;
    QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
    DbLocal::ligarCaptura(true);
    // Sets a recognizable value, so that a reinstall that rewrote sync_estado would show up in the
    // check of computador at the end.
    QVERIFY(sql("UPDATE sync_estado SET valor = '4' WHERE chave = 'computador'"));
    const QStringList antes = todosOsGatilhos();
    QSqlDatabase db = QSqlDatabase::database();
    QString erro;
    QVERIFY2(DbLocal::instalarCaptura(db, &erro), qPrintable(erro));
    QVERIFY2(DbLocal::instalarCaptura(db, &erro), qPrintable(erro));
    QCOMPARE(todosOsGatilhos(), antes);
    QCOMPARE(gatilhos("pessoas"),
        QStringList({"sync_pessoas_d", "sync_pessoas_i", "sync_pessoas_semid", "sync_pessoas_u"}));
    QVERIFY(DbLocal::capturaLigada(OkExigido(), nullptr));
    QCOMPARE(DbLocal::computador(OkExigido(), nullptr), 4);
}

// A cada início só os gatilhos cujo texto mudou são refeitos: um gatilho
// alterado por fora ou uma coluna nova precisam voltar ao texto certo.
void TesteCaptura::gatilhoMudadoEhRefeito()
{
    Apoio::BancoTeste banco;
    QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
    // The replacement keeps the name but records nothing, so finding a trigger called
    // sync_pessoas_i is not enough; its text has to be compared.
    QVERIFY(sql("DROP TRIGGER sync_pessoas_i"));
    QVERIFY(sql("CREATE TRIGGER sync_pessoas_i AFTER INSERT ON pessoas BEGIN SELECT 1; END"));
    // The column arrives after the triggers were created. Their text names the columns one by one,
    // so without being rebuilt they would leave it out of the JSON.
    QVERIFY(sql("ALTER TABLE pessoas ADD COLUMN apelido_teste TEXT DEFAULT ''"));
    QSqlDatabase db = QSqlDatabase::database();
    QString erro;
    QVERIFY2(DbLocal::instalarCaptura(db, &erro), qPrintable(erro));
    DbLocal::ligarCaptura(true);
    QVERIFY(sql("INSERT INTO pessoas (id, nome, apelido_teste) VALUES (77, 'Ana', 'Aninha')"));
    const QList<Mudanca> m = mudancas();
    QCOMPARE(m.size(), 1);
    QCOMPARE(m[0].operacao, QStringLiteral("i"));
    QVERIFY(chavesJson(m[0].colunas).contains(QStringLiteral("apelido_teste")));
    QCOMPARE(gatilhos("pessoas"),
        QStringList({"sync_pessoas_d", "sync_pessoas_i", "sync_pessoas_semid", "sync_pessoas_u"}));
}

// Recreates the journal without base_seq, with one row already in it, and checks that the install
// adds the column once and keeps the row.
void TesteCaptura::baseSeqEmTabelaAntiga()
{
    Apoio::BancoTeste banco;
    QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
    QVERIFY(sql("DROP TABLE sync_mudancas"));
    QVERIFY(sql(
        "CREATE TABLE sync_mudancas (id INTEGER PRIMARY KEY AUTOINCREMENT, tabela VARCHAR(40) "
        "NOT NULL, chave TEXT NOT NULL, operacao CHAR(1) NOT NULL, colunas TEXT DEFAULT '', "
        "mudaram TEXT DEFAULT '', criada_em DATETIME DEFAULT '', lote_id VARCHAR(36) DEFAULT '')"));
    QVERIFY(sql("INSERT INTO sync_mudancas (tabela, chave, operacao) VALUES ('pessoas', "
                "'{\"id\":1}', 'd')"));
    QSqlDatabase db = QSqlDatabase::database();
    QString erro;
    QVERIFY2(DbLocal::instalarCaptura(db, &erro), qPrintable(erro));
    QCOMPARE(colunasDe("sync_mudancas").count("base_seq"), 1);
    // The second call finds the column in place. SQLite refuses to add a column name that already
    // exists, so the install has to look before altering the table.
    QVERIFY2(DbLocal::instalarCaptura(db, &erro), qPrintable(erro));
    QCOMPARE(colunasDe("sync_mudancas").count("base_seq"), 1);
    const QList<Mudanca> m = mudancas();
    QCOMPARE(m.size(), 1);
    // A row from before the column reads as 0, the same base as a change captured with no
    // 'ultima_seq'. Without the column the query in mudancas() would fail, and the size check
    // above would see 0 rows.
    QCOMPARE(m[0].baseSeq, 0);
}

void TesteCaptura::tabelaAusenteEhPulada()
{
    Apoio::BancoTeste banco;
    QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
    // SQLite drops the triggers of a table together with it, so the empty list below also shows
    // that the install did not try to recreate them.
    QVERIFY(sql("DROP TABLE lote_contorno"));
    QSqlDatabase db = QSqlDatabase::database();
    QString erro;
    QVERIFY2(DbLocal::instalarCaptura(db, &erro), qPrintable(erro));
    QCOMPARE(gatilhos("lote_contorno"), QStringList());
    QCOMPARE(gatilhos("lote_dados").size(), 3);
}

// Cada tabela sincronizada tem inserção e exclusão; alteração quando tem coluna
// fora da chave; o de id quando a chave é `id` (menos meu_cadastro). As que não
// saem do computador não têm nenhum.
void TesteCaptura::todasAsTabelasTemGatilhos()
{
    Apoio::BancoTeste banco;
    QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
    // Fixed totals: adding or removing a synchronized table or an office column means changing
    // these numbers too, so it cannot happen unnoticed.
    QCOMPARE(DbLocal::tabelasSincronizadas().size(), 57);
    QCOMPARE(DbLocal::colunasEscritorio().size(), 17);
    for (const QString& t : DbLocal::tabelasSincronizadas()) {
        bool foraDaChave = false, chaveId = false;
        QSqlQuery q(QStringLiteral("PRAGMA table_info(%1)").arg(t));
        int colunas = 0;
        while (q.next()) {
            ++colunas;
            // Field 5 of table_info is the position in the primary key: 0 outside it, then 1, 2
            // and so on in a composite key. Testing for 1 would miss the later columns.
            const bool chave = q.value(5).toInt() > 0;
            // BLOB columns do not count, because they are not captured; a table with nothing else
            // outside the key would have no update trigger.
            if (!chave && !q.value(2).toString().toUpper().contains("BLOB"))
                foraDaChave = true;
            if (chave && q.value(1).toString() == "id")
                chaveId = true;
        }
        // A misspelled or missing table gives no rows in table_info and no error, so it is caught
        // here by name.
        QVERIFY2(colunas > 0, qPrintable(t));
        QStringList esperado{
            QStringLiteral("sync_%1_d").arg(t), QStringLiteral("sync_%1_i").arg(t)};
        if (chaveId && t != "meu_cadastro")
            esperado << QStringLiteral("sync_%1_semid").arg(t);
        if (foraDaChave)
            esperado << QStringLiteral("sync_%1_u").arg(t);
        // gatilhos() returns names in order, so the expected ones are sorted as well: d, i, semid,
        // u.
        esperado.sort();
        QCOMPARE(gatilhos(t), esperado);
    }
    // These tables belong to the computer itself, so a trigger on any of them would be an error.
    for (const char* local : {"cfg_app", "cfg_acesso", "avisos_enviando", "vistoria_campo",
             "vistoria_campo_ids", "vistoria_campo_fotos", "atividade_sessao"})
        QCOMPARE(gatilhos(QString::fromLatin1(local)), QStringList());
}

void TesteCaptura::jsonDaLinha_data()
{
    QTest::addColumn<QList<DbLocal::Coluna>>("colunas");
    QTest::addColumn<QString>("prefixo");
    QTest::addColumn<bool>("soChave");
    QTest::addColumn<QString>("esperado");
    // In each column the first flag marks the key and the second a BLOB. Here id is the key and
    // conteudo the BLOB, so the full row has id and nome, and the key alone has just id.
    const QList<DbLocal::Coluna> doc{
        {"id", true, false}, {"nome", false, false}, {"conteudo", false, true}};
    QTest::newRow("linha inteira sem blob")
        << doc << "NEW" << false << "json_object('id', NEW.id, 'nome', NEW.nome)";
    QTest::newRow("só a chave") << doc << "OLD" << true << "json_object('id', OLD.id)";
    // With no key column, the row is identified by SQLite's rowid.
    const QList<DbLocal::Coluna> semChave{{"a", false, false}, {"b", false, false}};
    QTest::newRow("sem chave usa rowid")
        << semChave << "OLD" << true << "json_object('rowid', OLD.rowid)";
    const QList<DbLocal::Coluna> composta{
        {"x", true, false}, {"y", true, false}, {"z", false, false}};
    QTest::newRow("chave composta")
        << composta << "NEW" << true << "json_object('x', NEW.x, 'y', NEW.y)";
}

// Compares the exact text, including spaces and the order of the columns, which follows the list
// received.
void TesteCaptura::jsonDaLinha()
{
    QFETCH(QList<DbLocal::Coluna>, colunas);
    QFETCH(QString, prefixo);
    QFETCH(bool, soChave);
    QFETCH(QString, esperado);
    QCOMPARE(DbLocal::jsonDaLinha(colunas, prefixo, soChave), esperado);
}

// Runs without a graphical interface. The .moc is included below because the class with Q_OBJECT
// is declared in a .cpp.
QTEST_GUILESS_MAIN(TesteCaptura)
#include "tst_banco_servicos_captura.moc"
