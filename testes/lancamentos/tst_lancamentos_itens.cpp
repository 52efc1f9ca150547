/*
 * Checks the catalogue of billing items: the 13 seeded rows, the rules for saving a name, the sort
 * order, the timed copy and how failed reads are reported. A test opens its own BancoTeste,
 * changes rows through ItensCobranca::salvar or plain SQL, and reads them back. listar and
 * porCodigo show a change at once, while nome, cache and ativos answer from a copy that expires
 * after 21 s. That copy outlives a test, so the tests share one fake clock that only moves
 * forward.
 */
#include "Apoio.h"
#include "ItensCobranca.h"
#include "OkExigido.h"
#include "RelogioDeTeste.h"

#include <QSqlQuery>
#include <QTest>

// O catálogo de itens de cobrança: a gravação, as consultas e a cópia de 21 s.
namespace {

// The lambda given to RelogioDeTeste::definir reads this variable on each call, so adding to it
// moves time for the tested code without waiting.
QDateTime relogio;

// Joins the items as code:name with commas. The comma after a name lets a search match it whole:
// "agua:Água," is not found in "agua:Água e esgoto,".
QString nomes(const QList<ItemCobranca>& itens)
{
    QStringList r;
    for (const ItemCobranca& i : itens)
        r << i.codigo + ":" + i.nome;
    return r.join(',');
}

} // namespace

class TstLancamentosItens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        relogio = QDateTime(QDate(2030, 1, 1), QTime(12, 0));
        RelogioDeTeste::definir([] { return relogio; });
    }
    // Cada teste começa com a cópia vencida, num banco novo.
    void init() { relogio = relogio.addSecs(3600); }
    void cleanupTestCase() { RelogioDeTeste::soltar(); }

    void padroes()
    {
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        // Os 13 itens do sistema: código, nome, fica com o dono, soma na nota, base da taxa.
        QStringList itens;
        // The flags print as 1 or 0 and the last digit is ativo, so "2 condominio:Condomínio 1001"
        // stays with the owner, is in neither the invoice sum nor the fee base, and is active.
        for (const ItemCobranca& i : ItensCobranca::listar(false, OkExigido()))
            itens << QStringLiteral("%1 %2 %3%4%5%6")
                         .arg(i.id)
                         .arg(i.codigo + ":" + i.nome)
                         .arg(i.ficaComProprietario)
                         .arg(i.somaNotaAluguel)
                         .arg(i.baseTaxa)
                         .arg(i.ativo);
        QCOMPARE(itens,
            QStringList({"1 aluguel:Aluguel 1111", "2 condominio:Condomínio 1001",
                "3 fundo_reserva:Fundo de reserva 1001", "4 iptu:IPTU 1001", "5 agua:Água 1001",
                "6 luz:Luz 1001", "7 gas:Gás 1001", "8 seguro:Seguro incêndio 0001",
                "9 fianca:Seguro locatício (fiança) 0001", "10 despesa:Despesa com o imóvel 1001",
                "11 servico:Serviço / assistência 0001", "12 multa:Multa / juros 1111",
                "13 extra:Outro 1001"}));
        QCOMPARE(ItensCobranca::nome("seguro"), QStringLiteral("Seguro incêndio"));
        QCOMPARE(ItensCobranca::nome("nao_existe"), QStringLiteral("nao_existe"));
        QCOMPARE(ItensCobranca::nome("Aluguel"), QStringLiteral("Aluguel"));
        QVERIFY(ItensCobranca::somaNotaAluguel("aluguel"));
        // Codes match by exact case: "Aluguel" is unknown here and gets the unknown code's answer,
        // false, while "aluguel" gives true.
        QVERIFY(!ItensCobranca::somaNotaAluguel("Aluguel"));
        QVERIFY(!ItensCobranca::somaNotaAluguel("condominio"));
        QVERIFY(ItensCobranca::baseTaxa("multa"));
        QVERIFY(!ItensCobranca::baseTaxa("iptu"));
        QVERIFY(!ItensCobranca::ficaComProprietario("servico"));
        QVERIFY(ItensCobranca::ficaComProprietario("nao_existe"));
        const ItemCobranca fianca = ItensCobranca::porCodigo("fianca", OkExigido());
        QCOMPARE(fianca.id, qint64(9));
        QCOMPARE(fianca.nome, QStringLiteral("Seguro locatício (fiança)"));
        QCOMPARE(ItensCobranca::porCodigo("nao_existe", OkExigido()), ItemCobranca{});
    }

    void codigoSemLinha()
    {
        // Com o catálogo vazio, os padrões dos códigos que não estão na lista.
        Apoio::BancoTeste banco;
        QVERIFY(banco.aberto());
        // This has to come before the first lookup: a copy loaded earlier would go on answering
        // with the 13 items, as the clock stands still here.
        QVERIFY(QSqlQuery().exec("DELETE FROM itens_cobranca"));
        QVERIFY(ItensCobranca::somaNotaAluguel("aluguel"));
        QVERIFY(ItensCobranca::baseTaxa("aluguel"));
        QVERIFY(ItensCobranca::baseTaxa("multa"));
        QVERIFY(!ItensCobranca::baseTaxa("extra"));
        // The fallback differs from the seeded row: seguro is 0 in padroes but true without a row,
        // like an unknown code.
        QVERIFY(ItensCobranca::ficaComProprietario("seguro"));
        QCOMPARE(ItensCobranca::nome("seguro"), QStringLiteral("seguro"));
    }

    void salvar_data()
    {
        // id 0 saves a new item, another id edits that seeded row. An empty erro means the save
        // must succeed; with an error the last two columns are not compared.
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<bool>("ativo");
        QTest::addColumn<QString>("erro");
        QTest::addColumn<QString>("nomeGravado");
        QTest::addColumn<bool>("ativoGravado");
        QTest::newRow("vazio") << qint64(0) << "   \t " << true << "Digite o nome do item."
                               << "" << false;
        QTest::newRow("caixa ASCII repetida")
            << qint64(0) << "SEGURO incêndio" << true << "Já existe um item com esse nome."
            << "" << false;
        // Only Á against á sets it apart from the seeded "Água"; accented letters are not folded,
        // so both may exist.
        QTest::newRow("caixa do acento é outro nome") << qint64(0) << "água" << true << ""
                                                      << "água" << true;
        // Ends are trimmed and each run of spaces or tabs becomes one space. A new item may also
        // start inactive.
        QTest::newRow("espaços arrumados") << qint64(0) << "  Taxa   de\tlixo " << false << ""
                                           << "Taxa de lixo" << false;
        // Saving an item under the name it already has is no repeat: the search must leave out its
        // own row.
        QTest::newRow("o próprio nome") << qint64(4) << "IPTU" << false << ""
                                        << "IPTU" << false;
        // A request to deactivate aluguel succeeds without an error, but the row stays active; the
        // new name is still kept.
        QTest::newRow("aluguel sempre ativo") << qint64(1) << "Aluguel mensal" << false << ""
                                              << "Aluguel mensal" << true;
        QTest::newRow("multa sempre ativa") << qint64(12) << "Multa / juros" << false << ""
                                            << "Multa / juros" << true;
    }
    void salvar()
    {
        QFETCH(qint64, id);
        QFETCH(QString, nome);
        QFETCH(bool, ativo);
        QFETCH(QString, erro);
        QFETCH(QString, nomeGravado);
        QFETCH(bool, ativoGravado);
        Apoio::BancoTeste banco;
        QVERIFY(banco.aberto());
        ItemCobranca item;
        // Starts from the stored row so that the code and the flags go back unchanged and only
        // nome and ativo vary.
        if (id > 0) {
            for (const ItemCobranca& i : ItensCobranca::listar(false, OkExigido()))
                if (i.id == id)
                    item = i;
        }
        item.nome = nome;
        item.ativo = ativo;
        const QList<ItemCobranca> antes = ItensCobranca::listar(false, OkExigido());
        QString motivo;
        const bool ok = ItensCobranca::salvar(item, &motivo);
        QCOMPARE(motivo, erro);
        QCOMPARE(ok, erro.isEmpty());
        if (!ok) {
            QCOMPARE(ItensCobranca::listar(false, OkExigido()), antes);
            return;
        }
        const ItemCobranca lido = ItensCobranca::porCodigo(item.codigo, OkExigido());
        // salvar must write what it stored back into item: the tidied name, the forced ativo and,
        // for a new item, the id and code.
        QCOMPARE(lido, item);
        QCOMPARE(lido.nome, nomeGravado);
        QCOMPARE(lido.ativo, ativoGravado);
        QSqlQuery q;
        q.prepare("SELECT ordem, alterado_em <> '' FROM itens_cobranca WHERE id = ?");
        q.addBindValue(item.id);
        QVERIFY(q.exec() && q.next());
        QVERIFY(q.value(1).toBool());
        // A new item gets its code from its id, such as item_14 for id 14, and ordem 100, behind
        // the seeded ones, whose ordem equals their id and survives an edit.
        if (id == 0) {
            QCOMPARE(item.codigo, QStringLiteral("item_%1").arg(item.id));
            QCOMPARE(q.value(0).toInt(), 100);
        } else {
            QCOMPARE(item.id, id);
            QCOMPARE(q.value(0).toInt(), int(id));
        }
    }

    void ordemDoCatalogo()
    {
        Apoio::BancoTeste banco;
        QVERIFY(banco.aberto());
        // All three get ordem 100, so the name decides. Sorted by bytes, Ônibus would come after
        // zelador, since Ô lies beyond z; the list expects it between armário and zelador.
        for (const char* n : {"zelador", "Ônibus", "armário"}) {
            ItemCobranca i;
            i.nome = QString::fromUtf8(n);
            QString erro;
            QVERIFY2(ItensCobranca::salvar(i, &erro), qPrintable(erro));
        }
        const QList<ItemCobranca> todos = ItensCobranca::listar(false, OkExigido());
        QCOMPARE(todos.size(), 16);
        QCOMPARE(todos.at(0).codigo, QStringLiteral("aluguel"));
        QCOMPARE(todos.at(12).codigo, QStringLiteral("extra"));
        QStringList fim;
        for (int i = 13; i < 16; ++i)
            fim << todos.at(i).nome;
        QCOMPARE(fim.join(','), QStringLiteral("armário,Ônibus,zelador"));
    }

    void copiaDe21Segundos()
    {
        Apoio::BancoTeste banco;
        QVERIFY(banco.aberto());
        // This first lookup loads the copy and starts its 21 s.
        QCOMPARE(ItensCobranca::nome("agua"), QStringLiteral("Água"));
        ItemCobranca agua = ItensCobranca::porCodigo("agua", OkExigido());
        agua.nome = "Água e esgoto";
        agua.ativo = false;
        QString erro;
        QVERIFY(ItensCobranca::salvar(agua, &erro));
        // O banco já tem o novo; a cópia ainda não.
        QVERIFY(nomes(ItensCobranca::listar(false, OkExigido())).contains("agua:Água e esgoto"));
        // At 20.999 s the old name still answers; the next millisecond makes 21.000 s and the copy
        // is read again. Saving neither renews nor drops it.
        relogio = relogio.addSecs(20).addMSecs(999);
        QCOMPARE(ItensCobranca::nome("agua"), QStringLiteral("Água"));
        QVERIFY(nomes(ItensCobranca::cache()).contains("agua:Água,"));
        relogio = relogio.addMSecs(1);
        QCOMPARE(ItensCobranca::nome("agua"), QStringLiteral("Água e esgoto"));
        // Desativado sai dos ativos e continua com o nome.
        bool tem = false;
        for (const auto& a : ItensCobranca::ativos())
            tem |= a.first == "agua";
        QVERIFY(!tem);
        QCOMPARE(ItensCobranca::ativos().size(), 12);
        QCOMPARE(ItensCobranca::ativos().first(), (QPair<QString, QString>("aluguel", "Aluguel")));
    }

    void emUso_data()
    {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("fora"); // a tabela que some antes da pergunta
        QTest::addColumn<bool>("usado");
        QTest::newRow("num lançamento") << "luz"
                                        << "" << true;
        QTest::newRow("num encargo") << "gas"
                                     << "" << true;
        QTest::newRow("sem uso") << "agua"
                                 << "" << false;
        QTest::newRow("outra caixa") << "Luz"
                                     << "" << false;
        // Sem ler, não vira "sem uso".
        QTest::newRow("lançamentos não lidos") << "gas"
                                               << "lancamentos" << false;
        // No entry uses agua, so a plain false would look right; ok must tell that the charges
        // were not read.
        QTest::newRow("encargos não lidos") << "agua"
                                            << "contrato_encargos" << false;
    }
    void emUso()
    {
        QFETCH(QString, codigo);
        QFETCH(QString, fora);
        QFETCH(bool, usado);
        Apoio::BancoTeste banco;
        QVERIFY(banco.aberto());
        QSqlQuery q;
        // luz exists only as an entry and gas only as a charge, so each true answer comes from one
        // table.
        QVERIFY(q.exec("INSERT INTO lancamentos (id, competencia, id_pessoa, tipo) "
                       "VALUES (1, '2025-01', 1, 'luz')"));
        QVERIFY(
            q.exec("INSERT INTO contrato_encargos (id, id_contrato, tipo) VALUES (1, 1, 'gas')"));
        if (!fora.isEmpty())
            QVERIFY(Apoio::sql(QStringLiteral("ALTER TABLE %1 RENAME TO fora").arg(fora)));
        // Starts as the opposite of what is expected, so emUso has to set it in both cases.
        bool ok = !fora.isEmpty();
        QString erro;
        QCOMPARE(ItensCobranca::emUso(codigo, &ok, &erro), usado);
        QCOMPARE(ok, fora.isEmpty());
        QCOMPARE(erro.isEmpty(), fora.isEmpty());
    }

    // O catálogo que não lê não vira "item que não existe".
    void itemQueNaoLe()
    {
        Apoio::BancoTeste banco;
        QVERIFY(banco.aberto());
        QSqlQuery q;
        QVERIFY(q.exec("ALTER TABLE itens_cobranca RENAME TO itens_fora"));
        bool ok = true;
        QString erro;
        QCOMPARE(ItensCobranca::porCodigo("agua", &ok, &erro), ItemCobranca{});
        QVERIFY(!ok);
        QVERIFY2(erro.contains("no such table"), qPrintable(erro));
        QVERIFY(q.exec("ALTER TABLE itens_fora RENAME TO itens_cobranca"));
        // The clock has not moved, yet the item is back: porCodigo keeps no failed result and sets
        // ok to true again.
        QCOMPARE(ItensCobranca::porCodigo("agua", &ok, &erro).nome, QStringLiteral("Água"));
        QVERIFY(ok);
    }
};

QTEST_GUILESS_MAIN(TstLancamentosItens)
#include "tst_lancamentos_itens.moc"
