/*
 * Checks the late fee and interest due on a given day, the parameters sent with a PIX charge, the
 * stored PIX validity and the payment method labels. The database tests for fees and PIX
 * parameters fill a fresh database through montar, whose rows are chosen so that each one triggers
 * a single rule. The same percentages reach the result by two paths, the amount due and the PIX
 * parameters, and only the second limits them. The day is passed in as an argument, so results do
 * not depend on the clock.
 */
#include "Apoio.h"
#include "CfgApp.h"
#include "Cobranca.h"
#include "CobrancasLista.h"
#include "OkExigido.h"

#include <QJsonDocument>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

// Multa e juros do dia, os parâmetros da cobrança por PIX e a validade.
namespace {

using Apoio::sql;

// Contrato 1: 10 % e 1 % ao mês; 2: 25 % e 3 %; 3: 12 % de juros; 4: negativos.
// Cota 7 no condomínio 50 (sem configuração), cota 8 no 51 (5 % e 2 %).
bool montar()
{
    // The chain stops at the first insert that fails and returns false, so callers must check it.
    // Contract 2 has three April entries, and the earliest is already paid, to test which due date
    // is picked. Entries 103 and 110 have no due date. Changing a value here alters figures
    // expected in several tests below.
    return sql("INSERT INTO contratos (id, id_imovel, multa_atraso_pct, juros_mes_pct) VALUES "
               "(1, 1, 10, 1), (2, 1, 25, 3), (3, 1, 2, 12), (4, 1, -2, -1)")
        && sql("INSERT INTO grupos (id, tipo, nome) VALUES (50, 'condominio', 'A'), "
               "(51, 'condominio', 'B')")
        && sql("INSERT INTO imoveis (id, id_grupo) VALUES (60, 50), (61, 51)")
        && sql("INSERT INTO cotas (id, id_imovel, id_responsavel) VALUES (7, 60, 0), (8, 61, 0)")
        && sql("INSERT INTO condominio_config (id_grupo, multa_pct, juros_mes_pct) VALUES "
               "(51, 5, 2)")
        // id, valor, vencimento, contrato, cota, competência, situação
        && sql("INSERT INTO lancamentos (id, competencia, id_pessoa, valor, vencimento, "
               "id_contrato, id_cota, situacao) VALUES "
               "(100, '2025-03', 1, '1000.00', '2025-03-10', 1, 0, 'aberto'), "
               "(101, '2025-03', 1, '333.33', '2025-03-10', 0, 7, 'aberto'), "
               "(102, '2025-03', 1, '500.00', '2025-03-10', 0, 0, 'aberto'), "
               "(103, '2025-03', 1, '200.00', '', 1, 0, 'aberto'), "
               "(104, '2025-04', 1, '10.00', '2025-04-10', 2, 0, 'aberto'), "
               "(105, '2025-04', 1, '10.00', '2025-04-05', 2, 0, 'aberto'), "
               "(106, '2025-04', 1, '10.00', '2025-04-01', 2, 0, 'pago'), "
               "(107, '2025-04', 1, '10.00', '2025-04-20', 3, 0, 'aberto'), "
               "(108, '2025-04', 1, '10.00', '2025-04-20', 4, 0, 'aberto'), "
               "(109, '2025-04', 1, '10.00', '2025-04-21', 0, 8, 'aberto'), "
               "(110, '2025-04', 1, '10.00', '', 1, 0, 'aberto')");
}

} // namespace

class TstLancamentosCobranca : public QObject
{
    Q_OBJECT

private slots:
    void atraso_data()
    {
        QTest::addColumn<qint64>("lancamento");
        QTest::addColumn<QDate>("dia");
        QTest::addColumn<int>("dias");
        QTest::addColumn<qint64>("multa");
        QTest::addColumn<qint64>("juros");
        QTest::addColumn<qint64>("total");
        // 10% of 100000 cents is 10000. Interest is 1% a month counted by days over 30: 1000 x 15
        // / 30 = 500.
        QTest::newRow("15 dias") << qint64(100) << QDate(2025, 3, 25) << 15 << qint64(10000)
                                 << qint64(500) << qint64(110500);
        // The fee is charged once, however long the delay; only the interest grows, to 1000 x 45 /
        // 30 = 1500.
        QTest::newRow("45 dias") << qint64(100) << QDate(2025, 4, 24) << 45 << qint64(10000)
                                 << qint64(1500) << qint64(111500);
        // The due day itself is not late; the fee starts on the day after.
        QTest::newRow("no vencimento")
            << qint64(100) << QDate(2025, 3, 10) << 0 << qint64(0) << qint64(0) << qint64(100000);
        QTest::newRow("antes") << qint64(100) << QDate(2025, 3, 1) << 0 << qint64(0) << qint64(0)
                               << qint64(100000);
        // Without a configuration the unit gets 2% and 1%. On 33333 cents the fee is 666.66,
        // rounded to 667, and one day of interest is 11.11, rounded to 11; the total is 33333 +
        // 667 + 11 = 34011.
        QTest::newRow("cota sem configuração, 1 dia")
            << qint64(101) << QDate(2025, 3, 11) << 1 << qint64(667) << qint64(11) << qint64(34011);
        // With neither contract nor unit there is no percentage to apply: the 10 days are counted,
        // but nothing is added.
        QTest::newRow("lançado à mão")
            << qint64(102) << QDate(2025, 3, 20) << 10 << qint64(0) << qint64(0) << qint64(50000);
        // Belongs to contract 1, which does have percentages, but with no due date there is no
        // delay to count.
        QTest::newRow("sem vencimento")
            << qint64(103) << QDate(2025, 3, 20) << 0 << qint64(0) << qint64(0) << qint64(20000);
        // An unknown id gives zeros in all fields, including the total.
        QTest::newRow("id que não existe")
            << qint64(999) << QDate(2025, 3, 20) << 0 << qint64(0) << qint64(0) << qint64(0);
    }
    void atraso()
    {
        QFETCH(qint64, lancamento);
        QFETCH(QDate, dia);
        QFETCH(int, dias);
        QFETCH(qint64, multa);
        QFETCH(qint64, juros);
        QFETCH(qint64, total);
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QVERIFY(montar());
        const Cobranca::Atraso a = Cobranca::atraso(lancamento, dia, OkExigido());
        QCOMPARE(a.dias, dias);
        QCOMPARE(a.multa, multa);
        QCOMPARE(a.juros, juros);
        QCOMPARE(a.total, total);
    }

    // A lista da tela "Cobranças" no dia do vencimento, na véspera e no dia seguinte
    // (lançamento 100: R$ 1.000,00 em 10/03/2025, 10 % e 1 % ao mês).
    void atrasoNaLista_data()
    {
        QTest::addColumn<QDate>("hoje");
        QTest::addColumn<int>("dias");
        QTest::addColumn<qint64>("multa");
        QTest::addColumn<qint64>("juros");
        QTest::addColumn<QString>("situacao");
        QTest::newRow("véspera") << QDate(2025, 3, 9) << 0 << qint64(0) << qint64(0)
                                 << "vence em 1 dia";
        QTest::newRow("no vencimento")
            << QDate(2025, 3, 10) << 0 << qint64(0) << qint64(0) << "vence hoje";
        // The full fee applies from the first day, while interest is 1000 / 30 = 33.33 cents, cut
        // to 33.
        QTest::newRow("dia seguinte")
            << QDate(2025, 3, 11) << 1 << qint64(10000) << qint64(33) << "⚠ em atraso";
    }
    void atrasoNaLista()
    {
        QFETCH(QDate, hoje);
        QFETCH(int, dias);
        QFETCH(qint64, multa);
        QFETCH(qint64, juros);
        QFETCH(QString, situacao);
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QVERIFY(montar());
        bool ok = false;
        QString erro;
        const QList<CobrancasLista::Linha> linhas
            = CobrancasLista::carregar(false, QDate(), QDate(), hoje, &ok, &erro);
        QVERIFY2(ok, qPrintable(erro));
        // The list also holds the other open entries, so the one under test is found by id, and
        // its presence is checked before it is used.
        auto l = std::find_if(linhas.begin(), linhas.end(),
            [](const CobrancasLista::Linha& x) { return x.id == 100; });
        QVERIFY(l != linhas.end());
        QCOMPARE(l->atraso.dias, dias);
        QCOMPARE(l->atraso.multa, multa);
        QCOMPARE(l->atraso.juros, juros);
        QCOMPARE(l->atraso.total, 100000 + multa + juros);
        QCOMPARE(CobrancasLista::situacaoAberta(*l, hoje), situacao);
    }

    // Percentuais que não se leem não viram uma conta sem multa e juros, nem uma
    // cobrança por PIX com eles zerados.
    void atrasoQueNaoSeLe()
    {
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QVERIFY(montar());
        // Renaming the column breaks only the reading of percentages; the entry itself can still
        // be read. The error text must name the column.
        QVERIFY(Apoio::sql("ALTER TABLE contratos RENAME COLUMN juros_mes_pct TO juros_fora"));
        bool ok = true;
        QString erro;
        const Cobranca::Atraso a = Cobranca::atraso(100, QDate(2025, 3, 25), &ok, &erro);
        QVERIFY(!ok);
        QVERIFY2(erro.contains("juros_mes_pct"), qPrintable(erro));
        // A failed read returns an empty result, not a total without fee and interest that could
        // be taken for the real amount.
        QCOMPARE(a, Cobranca::Atraso());
        // Antes do vencimento não há percentual a ler.
        QCOMPARE(Cobranca::atraso(100, QDate(2025, 3, 1), &ok).total, qint64(100000));
        // The column is still missing, yet this call succeeds because an entry that is not late
        // needs no percentages. It also shows that ok goes back to true.
        QVERIFY(ok);
        // Set to true again so that the check below proves the call cleared it.
        ok = true;
        erro.clear();
        QVERIFY(Cobranca::parametrosPix("C-2", "2025-04", &ok, &erro).isEmpty());
        QVERIFY(!ok);
        QVERIFY2(erro.contains("juros_mes_pct"), qPrintable(erro));
    }

    // Uma leitura que falha dá zero; a cota que não se acha fica com o padrão.
    void percentuais_data()
    {
        QTest::addColumn<qint64>("contrato");
        QTest::addColumn<qint64>("cota");
        QTest::addColumn<QString>("quebra");
        QTest::addColumn<double>("multa");
        QTest::addColumn<double>("juros");
        // 25% comes back untouched here; the limit of 20 is applied only in the PIX parameters.
        QTest::newRow("contrato") << qint64(2) << qint64(0) << "" << 25.0 << 3.0;
        QTest::newRow("contrato que não se lê")
            << qint64(2) << qint64(0) << "DROP TABLE contratos" << 0.0 << 0.0;
        QTest::newRow("cota configurada") << qint64(0) << qint64(8) << "" << 5.0 << 2.0;
        QTest::newRow("cota sem configuração") << qint64(0) << qint64(7) << "" << 2.0 << 1.0;
        // Unit 99 does not exist and gets the default of 2% and 1%, whereas the rows below, where
        // a table cannot be read, get zeros.
        QTest::newRow("cota que não se acha") << qint64(0) << qint64(99) << "" << 2.0 << 1.0;
        QTest::newRow("grupo que não se lê")
            << qint64(0) << qint64(8) << "DROP TABLE imoveis" << 0.0 << 0.0;
        QTest::newRow("configuração que não se lê")
            << qint64(0) << qint64(8) << "DROP TABLE condominio_config" << 0.0 << 0.0;
        QTest::newRow("nenhum dos dois") << qint64(0) << qint64(0) << "" << 0.0 << 0.0;
    }
    void percentuais()
    {
        QFETCH(qint64, contrato);
        QFETCH(qint64, cota);
        QFETCH(QString, quebra);
        QFETCH(double, multa);
        QFETCH(double, juros);
        Apoio::BancoTeste banco;
        QVERIFY(banco.aberto());
        QVERIFY(montar());
        // The table is dropped after montar, since the inserts need it.
        if (!quebra.isEmpty())
            QVERIFY(sql(quebra));
        // Started at -1, which no row expects, so an output left unwritten would show up.
        double m = -1, j = -1;
        Cobranca::percentuais(contrato, cota, &m, &j);
        QCOMPARE(m, multa);
        QCOMPARE(j, juros);
    }

    void parametrosPix_data()
    {
        QTest::addColumn<QString>("referencia");
        QTest::addColumn<QString>("competencia");
        QTest::addColumn<QString>("json"); // vazio: objeto vazio
        // Of the April entries of contract 2, the one of the 1st is paid, so the 5th wins over the
        // 10th. The fee of 25% is lowered to 20, the 3% interest stays, and the validity is 365
        // because no setting is stored.
        QTest::newRow("menor vencimento em aberto")
            << "C-2"
            << "2025-04"
            << R"({"carencia_dias":0,"juros_mes_percentual":3,"multa_percentual":20,)"
               R"("validade_apos_vencimento_dias":365,"vencimento_iso":"2025-04-05"})";
        // The contract has 12% a month, lowered to 10; its 2% fee is within the limit and passes
        // unchanged.
        QTest::newRow("juros acima de 10")
            << "C-3"
            << "2025-04"
            << R"({"carencia_dias":0,"juros_mes_percentual":10,"multa_percentual":2,)"
               R"("validade_apos_vencimento_dias":365,"vencimento_iso":"2025-04-20"})";
        // Contract 4 has -2 and -1, and both are raised to 0.
        QTest::newRow("negativos") << "C-4"
                                   << "2025-04"
                                   << R"({"carencia_dias":0,"juros_mes_percentual":0,)"
                                      R"("multa_percentual":0,"validade_apos_vencimento_dias":)"
                                      R"(365,"vencimento_iso":"2025-04-20"})";
        // The U- prefix leads to unit 8, whose group 51 supplies the 5% and 2%.
        QTest::newRow("cota do condomínio")
            << "U-8"
            << "2025-04"
            << R"({"carencia_dias":0,"juros_mes_percentual":2,"multa_percentual":5,)"
               R"("validade_apos_vencimento_dias":365,"vencimento_iso":"2025-04-21"})";
        QTest::newRow("sem prefixo") << "X-2"
                                     << "2025-04"
                                     << "";
        // The prefix is case-sensitive: the same reference with a capital U gives a full result
        // above.
        QTest::newRow("prefixo minúsculo") << "u-8"
                                           << "2025-04"
                                           << "";
        // The number after the prefix must be a positive id; zero, like letters, gives an empty
        // object.
        QTest::newRow("C-0") << "C-0"
                             << "2025-04"
                             << "";
        QTest::newRow("C- com letras") << "C-abc"
                                       << "2025-04"
                                       << "";
        // The only April entry of contract 1 has no due date, and its March entry must not be used
        // instead.
        QTest::newRow("sem em aberto com vencimento") << "C-1"
                                                      << "2025-04"
                                                      << "";
        QTest::newRow("mês sem lançamento") << "C-2"
                                            << "2025-09"
                                            << "";
    }
    void parametrosPix()
    {
        QFETCH(QString, referencia);
        QFETCH(QString, competencia);
        QFETCH(QString, json);
        Apoio::BancoTeste banco;
        QVERIFY(banco.aberto());
        QVERIFY(montar());
        bool ok = false;
        const QJsonObject o = Cobranca::parametrosPix(referencia, competencia, &ok, nullptr);
        // Must be true for the malformed references too: an empty object with ok set means there
        // is nothing to charge, not that a read failed.
        QVERIFY(ok);
        // The exact text can be compared because QJsonObject keeps its keys in alphabetical order;
        // the expected strings must follow that order.
        if (json.isEmpty())
            QVERIFY(o.isEmpty());
        else
            QCOMPARE(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)), json);
    }

    void validadePix_data()
    {
        QTest::addColumn<QString>("guardado"); // "-": sem linha
        QTest::addColumn<int>("lido");
        QTest::newRow("sem linha") << "-" << 365;
        QTest::newRow("30") << "30" << 30;
        // Above the limit the value is lowered to 365, and below zero it is raised to 0. Text that
        // is not a number falls back to the default, which is also 365.
        QTest::newRow("400") << "400" << 365;
        QTest::newRow("-5") << "-5" << 0;
        QTest::newRow("abc") << "abc" << 365;
        // Too large for an int, so it counts as unreadable and gives 365, not the 0 a negative
        // number would otherwise get.
        QTest::newRow("fora de 32 bits") << "-99999999999" << 365;
    }
    void validadePix()
    {
        QFETCH(QString, guardado);
        QFETCH(int, lido);
        Apoio::BancoTeste banco;
        QVERIFY(banco.aberto());
        // A lone "-" means that nothing is stored, so the function has to supply its own default.
        if (guardado != "-")
            CfgApp::gravar("pix_validade_dias", guardado);
        bool ok = false;
        QCOMPARE(Cobranca::validadePixDias(&ok, nullptr), lido);
        QVERIFY(ok);
    }

    void definirValidade()
    {
        Apoio::BancoTeste banco;
        QVERIFY(banco.aberto());
        // The raw setting is read back to show that the limits apply on writing as well: 500 is
        // stored as 365 and -1 as 0. The reading function alone could not prove this, as it limits
        // values too.
        Cobranca::definirValidadePixDias(500);
        QCOMPARE(Apoio::cfg("pix_validade_dias"), QStringLiteral("365"));
        Cobranca::definirValidadePixDias(-1);
        QCOMPARE(Apoio::cfg("pix_validade_dias"), QStringLiteral("0"));
        Cobranca::definirValidadePixDias(12);
        bool ok = false;
        QCOMPARE(Cobranca::validadePixDias(&ok, nullptr), 12);
        QVERIFY(ok);
    }

    void formas()
    {
        // The codes are joined into one string, so their order is checked as well as their
        // presence.
        QStringList codigos;
        for (const auto& f : Cobranca::formasPagamento())
            codigos << f.first;
        QCOMPARE(
            codigos.join(','), QStringLiteral("pix,dinheiro,transferencia,boleto,cheque,cartao"));
        QCOMPARE(Cobranca::rotuloForma("cartao"), QStringLiteral("Cartão"));
        QCOMPARE(
            Cobranca::rotuloForma("transferencia"), QStringLiteral("Transferência / depósito"));
        // pix_auto and pix_teste have labels but are not in the list above, so they can be
        // displayed without being offered as a choice.
        QCOMPARE(Cobranca::rotuloForma("pix_auto"), QStringLiteral("PIX (baixa automática)"));
        QCOMPARE(Cobranca::rotuloForma("pix_teste"), QStringLiteral("PIX de TESTE"));
        QCOMPARE(Cobranca::rotuloForma("PIX"), QStringLiteral("PIX"));
        // A code that is not known comes back as it is, so an old or odd value still shows
        // something.
        QCOMPARE(Cobranca::rotuloForma("escambo"), QStringLiteral("escambo"));
        QCOMPARE(Cobranca::rotuloForma(""), QString());
    }
};

QTEST_GUILESS_MAIN(TstLancamentosCobranca)
#include "tst_lancamentos_cobranca.moc"
