/*
 * Checks the list of brokers' commissions that Repasses::comissoesCorretores builds for one month
 * from two sources: contracts with a broker, and sales whose commission was received. Each test
 * starts on a new database that init() fills with the same people, properties and shares, adds its
 * own contracts, receipts or sales, and reads the list back. Amounts go in as decimal text and
 * come out as whole cents. The source of the sales is registered outside the database, so a test
 * that swaps it has to put it back for the tests that follow.
 */
#include "Apoio.h"
#include "ApoioRepasses.h"
#include "ComissoesDeVenda.h"
#include "ImovelNaoLido.h"
#include "OkExigido.h"
#include "Repasses.h"
#include "Vendas.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

using namespace ApoioRepasses;

// As comissões dos corretores: a parte da intermediação dos contratos novos do
// mês e a da comissão das vendas recebida no mês.
class TstRepassesComissoes : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;

private slots:
    // Without this registration the sales stay out of the list, as semAsVendasRegistradas() shows.
    void initTestCase() { Vendas::registrarExtensoes(); }

    // When a check fails here, Qt Test skips the test function, so no test runs on half-filled
    // data.
    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        QVERIFY(pessoa(10, "Ana Souza"));
        QVERIFY(pessoa(11, "Bruno Lima"));
        QVERIFY(pessoa(30, "Zeca Corretor"));
        // The lower-case initial matters: in a plain byte order "Zeca" would come before "alice",
        // and vendas() expects the opposite.
        QVERIFY(pessoa(31, "alice corretora"));
        QVERIFY(imovel(1, "Casa 1"));
        QVERIFY(imovel(2, "Casa 2"));
        QVERIFY(dono(1, 10, "50"));
        QVERIFY(dono(1, 11, "50"));
        QVERIFY(dono(2, 10, "100"));
    }

    void cleanup() { m_banco.reset(); }

    void intermediacaoDeDoisProprietarios()
    {
        // The base is 450.00 and the broker's part 40%: 45000 cents x 0.40 = 18000 cents. The
        // house has two owners with 50% each, yet one line must come out, with the full 450.00 as
        // its base.
        QVERIFY(contrato(5, 1, "10", "450.00", 0, 30, "40"));
        QVERIFY(contrato(6, 2, "10", "300.00")); // sem corretor: sem linha
        QVERIFY(lancamento(5, "aluguel", "2025-03", "900.00", "2025-03-05"));
        QVERIFY(lancamento(6, "aluguel", "2025-03", "900.00", "2025-03-05"));
        QList<Repasses::Comissao> c = Repasses::comissoesCorretores("2025-03", OkExigido());
        QCOMPARE(c.size(), 1);
        QCOMPARE(c[0].idCorretor, qint64(30));
        QCOMPARE(c[0].corretor, QStringLiteral("Zeca Corretor"));
        QCOMPARE(c[0].descricao, QStringLiteral("Casa 1"));
        QCOMPARE(c[0].base, qint64(45000));
        QCOMPARE(c[0].pct, 40.0);
        QCOMPARE(c[0].valor, qint64(18000));
        QVERIFY(!c[0].repasseFeito);

        // Feito só quando os dois proprietários repassaram.
        const QList<Repasses::Linha> linhas = Repasses::linhasDoContrato("2025-03", 5, OkExigido());
        QCOMPARE(linhas.size(), 2);
        QVERIFY(Repasses::marcarRepassado("2025-03", linhas[0], QDate(2025, 4, 1), "pix", ""));
        QVERIFY(!Repasses::comissoesCorretores("2025-03", OkExigido())[0].repasseFeito);
        QVERIFY(Repasses::marcarRepassado("2025-03", linhas[1], QDate(2025, 4, 1), "pix", ""));
        QVERIFY(Repasses::comissoesCorretores("2025-03", OkExigido())[0].repasseFeito);
        // The commission belongs to 2025-03 and must not come back in the list of the next month.
        QVERIFY(Repasses::comissoesCorretores("2025-04", OkExigido()).isEmpty());
    }

    void vendas()
    {
        // Sale 1 gives 300000.00 x 6% = 18000.00, and 25% of that is 4500.00. Sale 5 gives
        // 200000.00 x 5% = 10000.00, and 10% of that is 1000.00. The other three must drop out: 2
        // was given up, although its commission has a March date, 3 was received in April and 4
        // has no receipt date.
        QVERIFY(Apoio::sql(
            "INSERT INTO vendas (id, id_imovel, valor, comissao_pct, id_corretor, corretor_pct, "
            "comissao_recebida_em, etapa) VALUES "
            "(1, 2, '300000.00', '6', 30, '25', '2025-03-20', 'concluida'), "
            "(2, 2, '100000.00', '6', 31, '50', '2025-03-02', 'desistencia'), "
            "(3, 2, '100000.00', '6', 31, '50', '2025-04-02', 'concluida'), "
            "(4, 2, '100000.00', '6', 31, '50', '', 'concluida'), "
            "(5, 1, '200000.00', '5', 31, '10', '2025-03-09', 'escritura')"));
        const QList<Repasses::Comissao> c = Repasses::comissoesCorretores("2025-03", OkExigido());
        QCOMPARE(c.size(), 2);
        // Pelo nome do corretor, sem diferença de maiúsculas.
        QCOMPARE(c[0].corretor, QStringLiteral("alice corretora"));
        QCOMPARE(c[0].base, qint64(1000000));
        QCOMPARE(c[0].valor, qint64(100000));
        QCOMPARE(c[1].descricao, QStringLiteral("Venda: Casa 2"));
        QCOMPARE(c[1].base, qint64(1800000));
        QCOMPARE(c[1].pct, 25.0);
        QCOMPARE(c[1].valor, qint64(450000));
        // No transfer to an owner was marked in this test: the line of a sale counts as done
        // without one.
        QVERIFY(c[1].repasseFeito);
    }

    // Sem as vendas registradas, os contratos seguem e as vendas não aparecem.
    void semAsVendasRegistradas()
    {
        QVERIFY(contrato(5, 1, "10", "450.00", 0, 30, "40"));
        QVERIFY(lancamento(5, "aluguel", "2025-03", "900.00", "2025-03-05"));
        QVERIFY(Apoio::sql(
            "INSERT INTO vendas (id, id_imovel, valor, comissao_pct, id_corretor, corretor_pct, "
            "comissao_recebida_em, etapa) VALUES "
            "(1, 2, '300000.00', '6', 30, '25', '2025-03-20', 'concluida')"));
        // The empty value takes the source of the sales away, while the sale itself stays in the
        // database.
        ComissoesDeVenda::registrar({});
        const QList<Repasses::Comissao> c = Repasses::comissoesCorretores("2025-03", OkExigido());
        // Registered again before the first check, because a QCOMPARE that fails returns at once
        // and would leave the later tests without sales.
        Vendas::registrarExtensoes();
        QCOMPARE(c.size(), 1);
        QCOMPARE(c[0].descricao, QStringLiteral("Casa 1"));
        QCOMPARE(c[0].valor, qint64(18000));
        QCOMPARE(Repasses::comissoesCorretores("2025-03", OkExigido()).size(), 2);
    }

    // O imóvel da venda que não se lê não vira "Venda: " na lista: nada sai.
    void vendaComOImovelQueNaoSeLe()
    {
        // The guard also runs when a failed check returns early.
        const auto volta = qScopeGuard([] { Vendas::registrarExtensoes(); });
        // A venda é lida com o mês; o imóvel dela, depois.
        bool sumir = false;
        // Stands in for a row of the sales table, with the figures of sale 1 in vendas(): 25% of
        // 1800000 cents is 450000.
        ComissoesDeVenda::Recebida venda;
        venda.idVenda = 1;
        venda.idImovel = 2;
        venda.valor = 1800000;
        venda.idCorretor = 30;
        venda.corretorPct = 25;
        venda.doCorretor = 450000;
        // The registered reader keeps following sumir: the first call, with false, proves that the
        // line is normally listed, and the second, with true, makes the property unreadable.
        ComissoesDeVenda::registrar(ImovelNaoLido::vendaQueTiraOsGrupos(sumir, venda));
        const QList<Repasses::Comissao> lida
            = Repasses::comissoesCorretores("2025-03", OkExigido());
        QCOMPARE(lida.size(), 1);
        QCOMPARE(lida[0].descricao, QStringLiteral("Venda: Casa 2"));

        sumir = true;
        // Has to come before the call that logs; the test also fails if this warning never
        // appears.
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QStringLiteral("^\\[Repasses\\] comissões: o imóvel da venda")));
        bool ok = true;
        QString erro;
        // An empty list is also what a month without commissions returns, so ok and erro are what
        // tell the failure apart.
        QVERIFY(Repasses::comissoesCorretores("2025-03", &ok, &erro).isEmpty());
        QVERIFY(!ok);
        QVERIFY2(erro.startsWith(QStringLiteral("Não foi possível ler o imóvel da venda: ")),
            qPrintable(erro));
        QVERIFY2(erro.contains(QStringLiteral("grupos")), qPrintable(erro));
    }
};

// The class with Q_OBJECT is declared in a .cpp, so the moc output has to be included after it.
QTEST_MAIN(TstRepassesComissoes)
#include "tst_repasses_comissoes.moc"
