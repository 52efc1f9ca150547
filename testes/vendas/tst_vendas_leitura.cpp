/*
 * Exercises the reading side of sales: raw SQL rows go into a test database, then the loaders and
 * text helpers are called and their results compared. Writing the rows by hand lets malformed text
 * reach the reader, which the fallbacks are checked against. The label test needs no database and
 * takes its cases from a data table.
 */
#include "Apoio.h"
#include "OkExigido.h"
#include "Vendas.h"

#include <QTest>

// A leitura de uma venda, quem paga a comissão, a descrição e os rótulos.
class TstVendasLeitura : public QObject
{
    Q_OBJECT

private slots:
    void carregarLeDinheiroDatasEQuemPaga()
    {
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QVERIFY(Apoio::sql(
            "INSERT INTO imoveis (id, identificacao, tipo) VALUES (7, 'Casa 7', 'casa')"));
        QVERIFY(Apoio::sql("INSERT INTO imovel_proprietarios (id_imovel, id_pessoa, percentual) "
                           "VALUES (7, 30, 40), (7, 31, 60)"));
        // Money is stored as decimal text and read as whole centavos: '350000.10' gives 35000010
        // and '0.29' gives 29, where truncating a binary 0.29 * 100 would give 28.
        QVERIFY(Apoio::sql(
            "INSERT INTO vendas (id, id_imovel, id_comprador, valor, sinal_valor, etapa, "
            "comissao_pct, comissao_paga_por, id_corretor, corretor_pct, "
            "comissao_recebida_em, sinal_em) VALUES (5, 7, 44, '350000.10', '0.29', "
            "'sinal', '5.50', 'qualquer', 9, '30.00', '2026-03-04', 'lixo')"));

        bool ok = false;
        const Vendas::Venda v = Vendas::carregar(5, &ok);
        QVERIFY(ok);
        QCOMPARE(v.id, qint64(5));
        QCOMPARE(v.valor, qint64(35000010));
        QCOMPARE(v.sinalValor, qint64(29));
        QCOMPARE(v.comissaoPct, 5.5);
        QCOMPARE(v.corretorPct, 30.0);
        QCOMPARE(v.comissaoRecebidaEm, QDate(2026, 3, 4));
        QVERIFY(v.dataDaEtapa("sinal").isNull()); // data ilegível fica nula
        QVERIFY(v.dataDaEtapa("nao_existe").isNull());
        // Só "comprador" faz o comprador pagar; o resto é o vendedor.
        QCOMPARE(v.comissaoPagaPor, QStringLiteral("vendedor"));
        // With the seller paying, owners 30 and 31 hold 40 and 60 percent, so the payer is 31.
        QCOMPARE(v.idPagadorComissao(OkExigido()), qint64(31)); // a maior parte do imóvel

        Vendas::Venda doComprador = v;
        doComprador.comissaoPagaPor = QStringLiteral("comprador");
        QCOMPARE(doComprador.idPagadorComissao(OkExigido()), qint64(44));

        // No sale 99 exists. A true ok with id 0 means "not found", which callers can tell apart
        // from a failed read.
        const Vendas::Venda nenhuma = Vendas::carregar(99, &ok);
        QVERIFY(ok);
        QCOMPARE(nenhuma.id, qint64(0));
        QCOMPARE(nenhuma.valor, qint64(0));
        QCOMPARE(nenhuma.idPagadorComissao(OkExigido()), qint64(0));
    }

    void descricaoComEsemImovel()
    {
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QVERIFY(Apoio::sql(
            "INSERT INTO imoveis (id, identificacao, tipo) VALUES (7, 'Casa 7', 'casa')"));
        // Sale 6 points to property 999, which has no row, so its description stops after the
        // number. Sale 8 has no row itself and gets the same short form.
        QVERIFY(Apoio::sql("INSERT INTO vendas (id, id_imovel) VALUES (5, 7), (6, 999)"));
        QVERIFY(Vendas::descricao(5).startsWith("Venda nº 5 - "));
        QVERIFY(Vendas::descricao(5).contains("Casa 7"));
        QCOMPARE(Vendas::descricao(6), QStringLiteral("Venda nº 6"));
        QCOMPARE(Vendas::descricao(8), QStringLiteral("Venda nº 8"));
        // Uma venda feita no computador 2 da rede: o número como se imprime.
        QVERIFY(Apoio::sql("INSERT INTO vendas (id, id_imovel) VALUES (20000009, 7)"));
        // The printed number splits the id: 20000009 is 2 × 10000000 + 9, hence 2-9.
        QVERIFY(Vendas::descricao(20000009).startsWith("Venda nº 2-9 - "));
    }

    void rotulos_data()
    {
        QTest::addColumn<bool>("etapa");
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("rotulo");
        QTest::newRow("etapa") << true << "escritura"
                               << "Escritura / registro";
        QTest::newRow("desistência") << true << "desistencia"
                                     << "Desistência";
        QTest::newRow("etapa desconhecida") << true << "Proposta"
                                            << "Proposta";
        QTest::newRow("forma") << false << "permuta"
                               << "Permuta (com ou sem torna)";
        QTest::newRow("forma desconhecida") << false << "boleto"
                                            << "boleto";
    }
    void rotulos()
    {
        QFETCH(bool, etapa);
        QFETCH(QString, codigo);
        QFETCH(QString, rotulo);
        // Unknown codes come back unchanged, as the "desconhecida" rows expect, so an unexpected
        // stored value still shows as text.
        QCOMPARE(
            etapa ? Vendas::rotuloEtapa(codigo) : Vendas::rotuloFormaPagamento(codigo), rotulo);
    }
};

QTEST_GUILESS_MAIN(TstVendasLeitura)
#include "tst_vendas_leitura.moc"
