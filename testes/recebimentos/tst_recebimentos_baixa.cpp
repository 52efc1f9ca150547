/*
 * Checks how one received payment is spread over the open entries of a contract or quota, calling
 * RecebimentosSync::darBaixa directly, with no simulator or network. Each case seeds entries,
 * takes the whole ledger as text with livro(), settles, and compares the ledger again, so an
 * unexpected change in another row also fails. The same approach proves that a write failing
 * halfway leaves the ledger as it was. Two smaller tests compare the PIX remainder with the one
 * made by Recebimento::receber and check how cents are written as reais.
 */
#include "Apoio.h"
#include "ApoioRecebimentos.h"
#include "Recebimento.h"
#include "RecebimentosSync.h"
#include "Texto.h"

#include <QtTest>
#include <limits>

using namespace ApoioRecebimentos;

namespace {

// Cada lançamento como "id valor situação pago forma descrição vencimento", em centavos.
QString livro()
{
    // ROUND comes before CAST because CAST alone would cut the fraction: 10.125 gives 1012.5 and
    // then 1013, not 1012. The text also carries the payment date and, at the end, the contract
    // and quota ids, so "12|0" means contract 12 and no quota. ORDER BY id keeps the text
    // comparable between calls.
    return Apoio::texto(QStringLiteral(
        "SELECT id, CAST(ROUND(valor * 100) AS INTEGER), situacao, CAST(ROUND(valor_pago * 100) "
        "AS INTEGER), forma_pagamento, pago_em, descricao, vencimento, id_contrato, id_cota FROM "
        "lancamentos ORDER BY id"));
}

} // namespace

// The only state shared by the tests is the database in m_banco, replaced for each data row, so
// entry ids such as 7 and 9 can be reused freely.
class TesteBaixa : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;

private slots:
    // Qt Test calls this before each data row, not just once per function, so each row starts with
    // the office and no entries.
    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        QVERIFY(montarEscritorio());
    }
    // Without this reset, the assignment in init() would build the next database while the
    // previous one was still open, since make_unique runs before the old pointer is released.
    void cleanup() { m_banco.reset(); }

    // A fifth word in an item of "abertos" marks an entry of quota 5 instead of contract 12, and
    // an amount with a dot is in reais rather than cents. "ids" is what darBaixa returns: the
    // settled entries in the order in which they were paid.
    void casos_data()
    {
        QTest::addColumn<QStringList>("abertos"); // "id tipo centavos vencimento"
        QTest::addColumn<QString>("referencia");
        QTest::addColumn<qint64>("centavos");
        QTest::addColumn<qint64>("encargos");
        QTest::addColumn<QString>("ids");
        QTest::addColumn<bool>("naoEncontrado");
        QTest::addColumn<QString>("depois"); // "" = nada muda
        const QStringList aluguelETaxa = {"7 aluguel 100000 2026-03-10", "9 taxa 30000 2026-03-10"};
        // Builds a settled row exactly as livro() prints it. The method, the day, contract 12 and
        // quota 0 are fixed, so a quota row has to be written out in full.
        auto pago = [](int id, int valor, int valorPago, const char* descricao, const char* venc) {
            return QStringLiteral("%1|%2|pago|%3|pix_auto|2026-03-12|%4|%5|12|0")
                .arg(id)
                .arg(valor)
                .arg(valorPago)
                .arg(descricao, venc);
        };
        // Both entries are due on the same day, so the lower id comes first in the result.
        QTest::newRow("tudo pago")
            << aluguelETaxa << "C-12" << qint64(130000) << qint64(0) << "7,9" << false
            << pago(7, 100000, 100000, "Aluguel", "2026-03-10") + "\n"
                + pago(9, 30000, 30000, "Taxa", "2026-03-10");
        // After the rent, 120000 - 100000 = 20000 is left for a fee of 30000. Entry 9 shrinks to
        // 20000 and is paid, and the missing 10000 becomes the new open entry 10 with the same due
        // date. The new id is not part of the returned list.
        QTest::newRow("dinheiro não chega: restante")
            << aluguelETaxa << "C-12" << qint64(120000) << qint64(0) << "7,9" << false
            << pago(7, 100000, 100000, "Aluguel", "2026-03-10") + "\n"
                + pago(9, 20000, 20000, "Taxa", "2026-03-10")
                + "\n10|10000|aberto|0|||Taxa (restante)|2026-03-10|12|0";
        // The 2000 of charges is part of the 132000 received. It raises only the paid amount,
        // 102000, while the value of the rent stays 100000.
        QTest::newRow("multa e juros no aluguel")
            << aluguelETaxa << "C-12" << qint64(132000) << qint64(2000) << "7,9" << false
            << pago(7, 100000, 102000, "Aluguel", "2026-03-10") + "\n"
                + pago(9, 30000, 30000, "Taxa", "2026-03-10");
        // 135000 is 3000 more than the 132000 owed with charges, and that excess appears in no
        // row.
        QTest::newRow("a mais não entra")
            << aluguelETaxa << "C-12" << qint64(135000) << qint64(2000) << "7,9" << false
            << pago(7, 100000, 102000, "Aluguel", "2026-03-10") + "\n"
                + pago(9, 30000, 30000, "Taxa", "2026-03-10");
        // The fee is due first and is paid first, as "9,7" shows, yet the charges still go to the
        // rent: 100000 + 1000.
        QTest::newRow("taxa antes do aluguel: encargos no aluguel")
            << QStringList{"7 aluguel 100000 2026-03-10", "9 taxa 30000 2026-03-05"} << "C-12"
            << qint64(131000) << qint64(1000) << "9,7" << false
            << pago(7, 100000, 101000, "Aluguel", "2026-03-10") + "\n"
                + pago(9, 30000, 30000, "Taxa", "2026-03-05");
        // With no rent among the entries, the charges go to the one due first, which is 9 and not
        // the lower id: 30000 + 1000.
        QTest::newRow("sem aluguel: encargos no primeiro")
            << QStringList{"7 taxa 10000 2026-03-10", "9 taxa 30000 2026-03-05"} << "C-12"
            << qint64(41000) << qint64(1000) << "9,7" << false
            << pago(7, 10000, 10000, "Taxa", "2026-03-10") + "\n"
                + pago(9, 30000, 31000, "Taxa", "2026-03-05");
        QTest::newRow("exato: sem restante")
            << QStringList{"7 aluguel 100000 2026-03-10"} << "C-12" << qint64(100000) << qint64(0)
            << "7" << false << pago(7, 100000, 100000, "Aluguel", "2026-03-10");
        // The debt has half a cent. Rounded up it is 1013, so a payment of 1013 covers it and no
        // remainder is created.
        QTest::newRow("10,125 vale 1013 centavos")
            << QStringList{"7 aluguel 10.125 2026-03-10"} << "C-12" << qint64(1013) << qint64(0)
            << "7" << false << pago(7, 1013, 1013, "Aluguel", "2026-03-10");
        // The reference prefix U selects by quota, and the row ends in "0|5" because this entry
        // has no contract.
        QTest::newRow("cota") << QStringList{"7 condominio 45000 2026-03-10 U"} << "U-5"
                              << qint64(45000) << qint64(0) << "7" << false
                              << "7|45000|pago|45000|pix_auto|2026-03-12|Taxa|2026-03-10|0|5";
        // Zero id, text in place of the id, unknown prefix, missing id and negative id: each one
        // has to be reported as not found and leave both entries open.
        for (const char* ref : {"U-0", "U-x", "K-5", "C-", "C--12"})
            QTest::newRow(ref) << aluguelETaxa << ref << qint64(130000) << qint64(0) << "" << true
                               << "";
        // The rent belongs to 2026-04 while the payment is for 2026-03, so contract 12 alone is
        // not enough for a match.
        QTest::newRow("nada em aberto no mês")
            << QStringList{"7 aluguel 100000 2026-04-10"} << "C-12" << qint64(100000) << qint64(0)
            << "" << true << "";
        QTest::newRow("valor zero")
            << aluguelETaxa << "C-12" << qint64(0) << qint64(0) << "" << true << "";
    }
    // Seeds the entries of the row, settles once and compares the returned ids, both output
    // arguments and the whole ledger.
    void casos()
    {
        QFETCH(QStringList, abertos);
        QFETCH(QString, referencia);
        QFETCH(qint64, centavos);
        QFETCH(qint64, encargos);
        QFETCH(QString, ids);
        QFETCH(bool, naoEncontrado);
        QFETCH(QString, depois);
        for (const QString& a : abertos) {
            const QStringList p = a.split(' ');
            const QString competencia = p.at(3).left(7);
            const bool cota = p.size() > 4;
            // lancamento() takes whole cents and cannot express 10.125, so this value is inserted
            // directly as a double.
            if (p.at(2).contains('.')) {
                QVERIFY(Apoio::sql(QStringLiteral("INSERT INTO lancamentos (id, competencia, "
                                                  "id_pessoa, id_contrato, tipo, descricao, "
                                                  "valor, vencimento) VALUES (?, ?, 1, 12, ?, "
                                                  "'Aluguel', ?, ?)"),
                    {p.at(0).toLongLong(), "2026-03", p.at(1), p.at(2).toDouble(), p.at(3)}));
                continue;
            }
            // The month follows the due date only for April; a due date in any other month is
            // stored under 2026-03, the month being settled.
            QVERIFY(
                lancamento(p.at(0).toLongLong(), competencia == "2026-04" ? competencia : "2026-03",
                    p.at(1), p.at(2).toLongLong(), p.at(3), cota ? 0 : 12, cota ? 5 : 0));
        }
        const QString antes = livro();
        // Starts as the opposite of what is expected, so the comparison passes only if darBaixa
        // really writes it. The error text starts with a marker for the opposite reason: not
        // finding an entry is not an error, and the text must stay as it was.
        bool nada = !naoEncontrado;
        QString erro = QStringLiteral("intocado");
        const QString r = RecebimentosSync::darBaixa(
            referencia, "2026-03", centavos, "2026-03-12", "pix_auto", &nada, &erro, encargos);
        QCOMPARE(r, ids);
        QCOMPARE(nada, naoEncontrado);
        QCOMPARE(erro, QStringLiteral("intocado"));
        // An empty expectation means the ledger must equal the copy taken after seeding.
        QString esperado = depois.isEmpty() ? antes : depois;
        // O restante ganha a hora em que foi criado; o resto é conferido inteiro.
        QCOMPARE(livro(), esperado);
        if (esperado.contains("(restante)"))
            QVERIFY(!Apoio::valor("SELECT criado_em FROM lancamentos WHERE id = 10")
                         .toString()
                         .isEmpty());
    }

    // Uma falha em qualquer gravação desfaz a baixa inteira.
    void falhaEmCadaGravacao_data()
    {
        // Each trigger stops a different write of the settlement: creating the remainder, reducing
        // the divided entry, marking the second entry as paid, and adding charges to an entry
        // already paid.
        QTest::addColumn<QString>("gatilho");
        QTest::newRow("restante") << "BEFORE INSERT ON lancamentos";
        QTest::newRow("valor do dividido")
            << "BEFORE UPDATE OF valor ON lancamentos WHEN OLD.situacao = 'aberto'";
        QTest::newRow("pagar o segundo")
            << "BEFORE UPDATE OF situacao ON lancamentos WHEN OLD.id = 9";
        QTest::newRow("multa e juros")
            << "BEFORE UPDATE OF valor_pago ON lancamentos WHEN OLD.situacao = 'pago'";
    }
    void falhaEmCadaGravacao()
    {
        QFETCH(QString, gatilho);
        QVERIFY(lancamento(7, "2026-03", "aluguel", 100000, "2026-03-10"));
        QVERIFY(lancamento(9, "2026-03", "taxa", 30000, "2026-03-10"));
        // Created after the two entries, because the variant that fires on INSERT would otherwise
        // refuse the seeds themselves. RAISE(ABORT) makes the chosen statement fail as a real
        // database error would.
        QVERIFY(Apoio::sql(QStringLiteral("CREATE TEMP TRIGGER quebra %1 BEGIN SELECT RAISE(ABORT, "
                                          "'falhou'); END")
                               .arg(gatilho)));
        const QString antes = livro();
        bool nada = true;
        QString erro;
        // 120000 com 2000 de encargos: divide a taxa... e não sobra para os
        // encargos; 132000 paga tudo e põe os encargos.
        const qint64 valor = gatilho.contains("valor_pago") ? 132000 : 120000;
        QCOMPARE(RecebimentosSync::darBaixa(
                     "C-12", "2026-03", valor, "2026-03-12", "pix_auto", &nada, &erro, 2000),
            QString());
        // A failure must not look like "nothing found": the flag starts true and has to come back
        // false, together with an error text and no ids.
        QVERIFY(!nada);
        QCOMPARE(erro, QStringLiteral("falha ao gravar a baixa"));
        QCOMPARE(livro(), antes);
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM lancamentos").toInt(), 2);
    }

    // O restante do PIX guarda quem fica com o dinheiro, como o da tela: as duas
    // divisões gravam as mesmas colunas.
    void restanteGuardaRepassar_data()
    {
        QTest::addColumn<int>("repassar");
        QTest::newRow("da imobiliária") << 0;
        QTest::newRow("do dono") << 1;
    }
    void restanteGuardaRepassar()
    {
        // Two equal fees take two paths: entry 7, on contract 12, is settled as a PIX, and entry
        // 8, on contract 13, through Recebimento::receber. Each receives 6000 of 10000, so each
        // leaves 4000 open.
        QFETCH(int, repassar);
        QVERIFY(lancamento(7, "2026-03", "taxa", 10000, "2026-03-10", 12));
        QVERIFY(lancamento(8, "2026-03", "taxa", 10000, "2026-03-10", 13));
        QVERIFY(Apoio::sql("UPDATE lancamentos SET repassar = ?", {repassar}));
        bool nada = true;
        QString erro;
        QCOMPARE(RecebimentosSync::darBaixa(
                     "C-12", "2026-03", 6000, "2026-03-12", "pix_auto", &nada, &erro, 0),
            QStringLiteral("7"));
        Recebimento::Baixa baixa;
        QCOMPARE(Recebimento::receber(8, QDate(2026, 3, 12), 6000, "dinheiro", &baixa, &erro),
            Recebimento::Resultado::Recebido);
        // The contract picks the path, and leaving out 7 and 8 keeps just the new remainder. The
        // contract is not selected because it is bound to differ, and the creation time is reduced
        // to "is filled in", which prints as 1.
        const QString colunas = QStringLiteral(
            "SELECT competencia, id_pessoa, id_imovel, id_cota, tipo, descricao, "
            "CAST(ROUND(valor * 100) AS INTEGER), vencimento, situacao, repassar, "
            "criado_em <> '' FROM lancamentos WHERE id_contrato = ? AND id NOT IN (7, 8)");
        const QString pix = Apoio::texto(colunas, {12});
        QCOMPARE(pix,
            QStringLiteral("2026-03|1|4|0|taxa|Taxa (restante)|4000|2026-03-10|aberto|%1|1")
                .arg(repassar));
        // Compared with the PIX text rather than a second literal, so a column that differs
        // between the two paths fails here.
        QCOMPARE(Apoio::texto(colunas, {13}), pix);
    }

    void emReais_data()
    {
        QTest::addColumn<qint64>("centavos");
        QTest::addColumn<QString>("texto");
        QTest::newRow("milhar") << qint64(123456) << "1.234,56";
        QTest::newRow("centavos") << qint64(5) << "0,05";
        QTest::newRow("milhão") << qint64(102000000) << "1.020.000,00";
        QTest::newRow("negativo") << qint64(-150) << "-1,50";
        // This value has no positive counterpart in 64 bits, so a conversion that merely negates
        // the number before formatting would overflow.
        QTest::newRow("o menor de 64 bits")
            << std::numeric_limits<qint64>::min() << "-92.233.720.368.547.758,08";
    }
    void emReais()
    {
        QFETCH(qint64, centavos);
        QFETCH(QString, texto);
        QCOMPARE(Texto::reais(centavos), texto);
    }
};

// No widget is created here, so the test runs with a QCoreApplication and needs no display.
QTEST_GUILESS_MAIN(TesteBaixa)
#include "tst_recebimentos_baixa.moc"
