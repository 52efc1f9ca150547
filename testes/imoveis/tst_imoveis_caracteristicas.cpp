// A lista de características do escritório: padrões, gravação numa transação,
// códigos novos conferidos com a tabela e a falha no meio que não deixa rastro.
#include "Apoio.h"
#include "Imoveis.h"
#include "OkExigido.h"

#include <QSqlQuery>
#include <QtTest>

namespace {

using Apoio::sql;

// A stored row as the tests compare it. The defaulted operator== covers all four fields, so
// comparing two lists of Linha notices a changed name, position or active flag as well as a row
// too many or too few.
struct Linha
{
    QString codigo, nome;
    int ordem = 0, ativo = 0;
    bool operator==(const Linha&) const = default;
};

// Reads the table with plain SQL, without Imoveis, so that what was stored is judged apart from
// the reader under test. Sorting by codigo lines up two snapshots row by row even when a save has
// changed ordem. A query that fails gives an empty list.
QList<Linha> tabela()
{
    QList<Linha> r;
    QSqlQuery q(QStringLiteral(
        "SELECT codigo, nome, ordem, ativo FROM imovel_caracteristicas ORDER BY codigo"));
    while (q.next())
        r.append(
            {q.value(0).toString(), q.value(1).toString(), q.value(2).toInt(), q.value(3).toInt()});
    return r;
}

} // namespace

class TesteCaracteristicas : public QObject
{
    Q_OBJECT

private slots:
    void semeiaOsPadroes();
    void todasEscondidasVoltamAosPadroes();
    void salvaNomeOrdemEEscondidas();
    void codigoNovoConfereComATabela();
    void doisNovosComOMesmoCodigo();
    void falhaNaTerceiraDesfazTudo();
    void leituraQueFalha_data();
    void leituraQueFalha();
};

void TesteCaracteristicas::semeiaOsPadroes()
{
    Apoio::BancoTeste banco;
    QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
    // No seeding call comes before this read: on a new database the load itself must already give
    // the 24 defaults.
    const QList<Imoveis::Caracteristica> lista = Imoveis::carregarCaracteristicas(OkExigido());
    QCOMPARE(lista.size(), 24);
    QCOMPARE(lista.first().codigo, QStringLiteral("sacada"));
    QCOMPARE(lista.last().nome, QStringLiteral("Energia elétrica"));
    QSqlQuery q(
        QStringLiteral("SELECT MIN(ordem), MAX(ordem), SUM(ativo) FROM imovel_caracteristicas"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 1);
    QCOMPARE(q.value(1).toInt(), 24);
    // The positions run from 1 to 24, and a sum of ativo equal to the row count means that no
    // default starts hidden.
    QCOMPARE(q.value(2).toInt(), 24);
    // Semear de novo não duplica nem muda nada.
    Imoveis::semearCaracteristicas();
    QCOMPARE(tabela().size(), 24);
}

void TesteCaracteristicas::todasEscondidasVoltamAosPadroes()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Imoveis::semearCaracteristicas();
    // With every row hidden, the active-only read has to give the default list instead of an empty
    // one, while the read with true still gives the 24 stored rows.
    QVERIFY(sql(QStringLiteral("UPDATE imovel_caracteristicas SET ativo = 0")));
    QCOMPARE(Imoveis::caracteristicas(false, OkExigido()), Imoveis::caracteristicasPadrao());
    QCOMPARE(Imoveis::caracteristicas(true, OkExigido()).size(), 24);
}

void TesteCaracteristicas::salvaNomeOrdemEEscondidas()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QList<Imoveis::Caracteristica> lista = Imoveis::carregarCaracteristicas(OkExigido());
    // The move takes the entry at index 9 to the front and pushes sacada from index 0 to 1, which
    // is why the next two edits use 0 and 1.
    lista.move(9, 0); // piscina primeiro
    lista[0].nome = QStringLiteral("  PISCINA   aquecida ");
    lista[1].ativo = false; // sacada escondida
    // An empty codigo marks an entry as new; the save makes its code from the name.
    lista.append(
        {QString(), QStringLiteral("Um nome que passa de quarenta letras, bem comprido"), true});
    QString erro;
    QVERIFY2(Imoveis::salvarCaracteristicas(lista, &erro), qPrintable(erro));

    const QList<Imoveis::Caracteristica> lida = Imoveis::carregarCaracteristicas(OkExigido());
    QCOMPARE(lida.size(), 25);
    QCOMPARE(lida[0].codigo, QStringLiteral("piscina"));
    // Outer spaces go and the inner run of three becomes one, while the capitals stay. The codigo
    // is still piscina: renaming an entry does not give it a new code.
    QCOMPARE(lida[0].nome, QStringLiteral("PISCINA aquecida"));
    QCOMPARE(lida[1].codigo, QStringLiteral("sacada"));
    QVERIFY(!lida[1].ativo);
    // The name typed has 50 characters and is cut to 40. The code made from it stops earlier, at
    // 26: lower case, with underscores for the spaces.
    QCOMPARE(lida.last().nome.size(), 40);
    QCOMPARE(lida.last().codigo, QStringLiteral("um_nome_que_passa_de_quare"));
    QVERIFY(!Imoveis::caracteristicas(false, OkExigido())
                 .contains({QStringLiteral("sacada"), QStringLiteral("Sacada / varanda")}));
}

void TesteCaracteristicas::codigoNovoConfereComATabela()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QList<Imoveis::Caracteristica> lista = Imoveis::carregarCaracteristicas(OkExigido());
    // Outro computador criou "deck" depois que este diálogo leu a lista.
    QVERIFY(sql(QStringLiteral("INSERT INTO imovel_caracteristicas (codigo, nome, ordem, "
                               "ativo) VALUES ('deck', 'Deck', 30, 1)")));
    // "Deck!" also reduces to deck, which is not in the list read above but is now in the table.
    // The save therefore has to look for taken codes in the table too, and moves on to deck_b.
    lista.append({QString(), QStringLiteral("Deck!"), true});
    QString erro;
    QVERIFY2(Imoveis::salvarCaracteristicas(lista, &erro), qPrintable(erro));
    QSqlQuery q(QStringLiteral("SELECT codigo, nome FROM imovel_caracteristicas WHERE codigo LIKE "
                               "'deck%' ORDER BY codigo"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("deck"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("Deck")); // a dos outros ficou como estava
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("deck_b"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("Deck!"));
}

void TesteCaracteristicas::doisNovosComOMesmoCodigo()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QList<Imoveis::Caracteristica> lista = Imoveis::carregarCaracteristicas(OkExigido());
    // Both names reduce to sauna, and neither code is in the table before the save. The first
    // entry takes sauna and the second sauna_b, so codes must also differ among the new entries of
    // one save.
    lista.append({QString(), QStringLiteral("Sauna 1"), true});
    lista.append({QString(), QStringLiteral("Sauna 2"), false});
    QVERIFY(Imoveis::salvarCaracteristicas(lista, nullptr));
    QSqlQuery q(QStringLiteral("SELECT codigo, ordem, ativo FROM imovel_caracteristicas WHERE nome "
                               "LIKE 'Sauna%' ORDER BY ordem"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("sauna"));
    // The entry comes right after the 24 defaults, and ordem follows the place in the list.
    QCOMPARE(q.value(1).toInt(), 25);
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("sauna_b"));
    QCOMPARE(q.value(2).toInt(), 0);
}

void TesteCaracteristicas::falhaNaTerceiraDesfazTudo()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Imoveis::semearCaracteristicas();
    // Taken after seeding and before the trigger exists, so it holds the state that the failed
    // save must leave behind.
    const QList<Linha> antes = tabela();
    // A terceira gravação (ordem 3) falha no banco.
    QVERIFY(sql(
        QStringLiteral("CREATE TEMP TRIGGER falha_terceira BEFORE UPDATE ON imovel_caracteristicas "
                       "WHEN NEW.ordem = 3 BEGIN SELECT RAISE(ABORT, 'disco cheio'); END")));
    QList<Imoveis::Caracteristica> lista = Imoveis::carregarCaracteristicas(OkExigido());
    // Reversing 24 entries gives each one another position, and the names change too. The two
    // updates before the failing one thus alter real data, and the comparison with the snapshot
    // can tell a rollback from a save that did nothing.
    std::reverse(lista.begin(), lista.end());
    for (auto& c : lista)
        c.nome += QStringLiteral(" x");
    lista.append({QString(), QStringLiteral("Nova"), true});
    QString erro;
    QVERIFY(!Imoveis::salvarCaracteristicas(lista, &erro));
    QVERIFY2(erro.contains(QStringLiteral("disco cheio")), qPrintable(erro));
    QCOMPARE(tabela(), antes);
    // A conexão continua boa: sem a falha, a mesma lista grava.
    QVERIFY(sql(QStringLiteral("DROP TRIGGER falha_terceira")));
    QVERIFY2(Imoveis::salvarCaracteristicas(lista, &erro), qPrintable(erro));
    // The 24 defaults plus "Nova", which only this second save stores.
    QCOMPARE(tabela().size(), 25);
}

void TesteCaracteristicas::leituraQueFalha_data()
{
    // Picks the reader to call: 0 reads the active entries, 1 reads all of them and 2 uses
    // carregarCaracteristicas.
    QTest::addColumn<int>("leitura");
    QTest::newRow("ativas") << 0;
    QTest::newRow("todas") << 1;
    QTest::newRow("lista do diálogo") << 2;
}

// A leitura que falha não vira a lista padrão: diz que falhou e não dá nenhuma.
void TesteCaracteristicas::leituraQueFalha()
{
    QFETCH(int, leitura);
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Imoveis::semearCaracteristicas();
    // With the table renamed, a query that names it fails, although the rows seeded above still
    // exist.
    QVERIFY(sql(QStringLiteral("ALTER TABLE imovel_caracteristicas RENAME TO fora")));
    // Starts at true so that a reader that fails without reporting it cannot pass.
    bool ok = true;
    qsizetype lidas = -1;
    if (leitura == 2)
        lidas = Imoveis::carregarCaracteristicas(&ok).size();
    else
        lidas = Imoveis::caracteristicas(leitura == 1, &ok).size();
    QVERIFY(!ok);
    QCOMPARE(lidas, 0);
}

QTEST_GUILESS_MAIN(TesteCaracteristicas)
#include "tst_imoveis_caracteristicas.moc"
