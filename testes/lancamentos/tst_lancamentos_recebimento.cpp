/*
 * Checks receiving an open entry, undoing the receipt and the texts shown with it. The database
 * tests fill a new BancoTeste with montar's four rows, call Recebimento and compare the stored
 * rows as text joined by '|'. Amounts go in as integer cents and are stored as decimals, so 60000
 * is 600.00. The failure cases, be it a payment by someone else, a failed BEGIN, a refused write
 * or a used-up id block, must leave the entry as they found it, with no extra row.
 */
#include "Apoio.h"
#include "LancamentosLista.h"
#include "Recebimento.h"

#include <QSqlDatabase>
#include <QTest>

// Receber um lançamento (com a divisão do que falta), a referência da conta
// quitada e desfazer: a lógica, sem a tela.
namespace {

using Apoio::sql;
using Apoio::texto;

// Contrato 7 (multa 2 %, juros 1 %): 100 aluguel de 1.000,00 da imobiliária
// (repassar 0), 101 IPTU de 120,00 do mesmo mês; cota 9: 102 de 300,00;
// 103 avulso de 50,00.
bool montar()
{
    // The contract goes in first and && stops at the first failure. criado_em is left out, which
    // receber relies on to tell these rows from a new one.
    return sql("INSERT INTO contratos (id, id_imovel, multa_atraso_pct, juros_mes_pct) VALUES "
               "(7, 40, 2, 1)")
        && sql(
            "INSERT INTO lancamentos (id, competencia, id_pessoa, id_imovel, id_contrato, "
            "id_cota, tipo, descricao, valor, vencimento, situacao, repassar, id_encargo) VALUES "
            "(100, '2025-03', 5, 40, 7, 0, 'aluguel', 'Aluguel 03/2025', '1000.00', "
            "'2025-04-10', 'aberto', 0, 0), "
            "(101, '2025-03', 5, 40, 7, 0, 'iptu', 'IPTU', '120.00', '2025-04-10', 'aberto', 1, "
            "3), "
            "(102, '2025-03', 6, 41, 0, 9, 'condominio', 'Cota', '300.00', '2025-04-05', "
            "'aberto', 1, 0), "
            "(103, '2025-03', 6, 0, 0, 0, 'extra', 'Conserto', '50.00', '2025-04-05', 'aberto', "
            "1, 0)");
}

QString linha(qint64 id)
{
    // printf gives two decimals whatever way the amount is stored, so an open entry reads
    // "aberto|1000.00|0.00||", with no date and no method.
    return texto("SELECT situacao, printf('%.2f', valor), printf('%.2f', valor_pago), pago_em, "
                 "forma_pagamento FROM lancamentos "
                 "WHERE id = ?",
        {id});
}

} // namespace

class TstLancamentosRecebimento : public QObject
{
    Q_OBJECT

private slots:
    void receber_data()
    {
        QTest::addColumn<qint64>("recebido");
        QTest::addColumn<QString>("depois");
        QTest::addColumn<QString>("restante");
        QTest::newRow("em dia, o valor")
            << qint64(100000) << "pago|1000.00|1000.00|2025-04-10|pix" << QString();
        // More than the value makes no new row: valor stays 1000.00 and the extra 21.00 shows only
        // in valor_pago.
        QTest::newRow("atrasado, o total do dia (multa e juros)")
            << qint64(102100) << "pago|1000.00|1021.00|2025-04-10|pix" << QString();
        // The original shrinks to what was paid and a new open row takes the rest: 1000.00 -
        // 600.00 = 400.00, so the two still add up to the first value.
        QTest::newRow("600 de 1000") << qint64(60000) << "pago|600.00|600.00|2025-04-10|pix"
                                     << "2025-03|5|40|7|0|aluguel|Aluguel 03/2025 "
                                        "(restante)|400.00|2025-04-10|aberto|0|0||0.00";
        // No tolerance: 100000 - 99999 leaves 1 cent, and it gets a row of its own.
        QTest::newRow("um centavo a menos ainda divide")
            << qint64(99999) << "pago|999.99|999.99|2025-04-10|pix"
            << "2025-03|5|40|7|0|aluguel|Aluguel 03/2025 "
               "(restante)|0.01|2025-04-10|aberto|0|0||0.00";
    }
    void receber()
    {
        QFETCH(qint64, recebido);
        QFETCH(QString, depois);
        QFETCH(QString, restante);
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QVERIFY(montar());
        Recebimento::Baixa b;
        QString erro;
        QCOMPARE(Recebimento::receber(
                     100, QDate(2025, 4, 10), recebido, QStringLiteral("pix"), &b, &erro),
            Recebimento::Resultado::Recebido);
        QCOMPARE(linha(100), depois);
        // The value as it was before the split, even when the row now holds 600.00.
        QCOMPARE(b.valor, qint64(100000));
        QCOMPARE(b.idRestante > 0, !restante.isEmpty());
        // O restante leva as mesmas chaves, o vencimento e o repassar do original.
        QCOMPARE(
            texto(
                "SELECT competencia, id_pessoa, id_imovel, id_contrato, id_cota, tipo, "
                "descricao, printf('%.2f', valor), vencimento, situacao, repassar, id_encargo, "
                "pago_em, "
                "printf('%.2f', valor_pago) FROM lancamentos WHERE id NOT IN (100, 101, 102, 103)"),
            restante);
        // The four rows of montar have an empty criado_em; a fifth here would be a rest stored
        // without its creation time.
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM lancamentos WHERE criado_em = ''").toInt(), 4);
    }

    // Outro (o PIX, outro computador) pagou entre a leitura e a gravação.
    void pagoPorOutroNoMeio_data()
    {
        QTest::addColumn<qint64>("recebido");
        QTest::newRow("inteiro") << qint64(100000);
        QTest::newRow("parcial") << qint64(60000);
    }
    void pagoPorOutroNoMeio()
    {
        QFETCH(qint64, recebido);
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        Recebimento::Aberto a;
        bool lido = false;
        // The earlier read. receber gets only the id, so it has to check the state again when it
        // writes.
        QVERIFY(Recebimento::lerAberto(100, &a, &lido));
        QVERIFY(sql("UPDATE lancamentos SET situacao = 'pago', pago_em = '2025-04-09', valor_pago "
                    "= '1000.00', forma_pagamento = 'pix_auto' WHERE id = 100"));
        QCOMPARE(
            Recebimento::receber(100, QDate(2025, 4, 10), recebido, QStringLiteral("dinheiro")),
            Recebimento::Resultado::NaoEstaAberto);
        // The other payment stays whole: its date and pix_auto are not replaced by 2025-04-10 and
        // dinheiro.
        QCOMPARE(linha(100), QStringLiteral("pago|1000.00|1000.00|2025-04-09|pix_auto"));
        // In the partial case a fifth row would be a rest split off from an entry already paid.
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM lancamentos").toInt(), 4);
        QVERIFY(!Recebimento::lerAberto(100, &a, &lido));
        QVERIFY(lido); // lido, só não está mais em aberto
    }

    void comecoQueFalha()
    {
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        // Uma transação já aberta na conexão faz o BEGIN falhar.
        QVERIFY(QSqlDatabase::database().transaction());
        QString erro;
        QCOMPARE(Recebimento::receber(
                     100, QDate(2025, 4, 10), 60000, QStringLiteral("pix"), nullptr, &erro),
            Recebimento::Resultado::Falhou);
        QVERIFY(!erro.isEmpty());
        // SQLite does not nest transactions. The rollback works only if receber left the outer one
        // open after its own BEGIN failed.
        QVERIFY(QSqlDatabase::database().rollback());
        QCOMPARE(linha(100), QStringLiteral("aberto|1000.00|0.00||"));
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM lancamentos").toInt(), 4);
    }

    void gravacaoQueFalhaDesfazTudo()
    {
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        // ABORT undoes the failing statement alone and leaves the transaction open, so a rest
        // already inserted goes away only if receber rolls back.
        QVERIFY(sql("CREATE TRIGGER recusa BEFORE UPDATE OF situacao ON lancamentos BEGIN SELECT "
                    "RAISE(ABORT, 'recusado'); END"));
        QString erro;
        QCOMPARE(Recebimento::receber(
                     100, QDate(2025, 4, 10), 60000, QStringLiteral("pix"), nullptr, &erro),
            Recebimento::Resultado::Falhou);
        QVERIFY2(erro.contains(QStringLiteral("recusado")), qPrintable(erro));
        QCOMPARE(linha(100), QStringLiteral("aberto|1000.00|0.00||"));
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM lancamentos").toInt(), 4);
    }

    // O bloco de ids deste computador acabou: o restante e o lançamento avulso
    // são recusados com o motivo, sem gravar nada (e nunca com o id -1).
    void semIdNoBloco()
    {
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        // Five rows in all are enough: an entry holding 9999999 uses up the block, however many
        // ids below it are free.
        QVERIFY(sql("INSERT INTO lancamentos (id, competencia, id_pessoa, situacao) VALUES "
                    "(9999999, '2025-01', 5, 'cancelado')"));
        QString erro;
        QCOMPARE(Recebimento::receber(
                     100, QDate(2025, 4, 10), 60000, QStringLiteral("pix"), nullptr, &erro),
            Recebimento::Resultado::Falhou);
        QVERIFY(!erro.isEmpty());
        QCOMPARE(linha(100), QStringLiteral("aberto|1000.00|0.00||"));

        LancamentosLista::Avulso a;
        a.idPessoa = 6;
        a.descricao = QStringLiteral("Conserto");
        a.valor = 5000;
        // Cleared so that the text of the first refusal cannot pass for one from gravarAvulso.
        erro.clear();
        QVERIFY(!LancamentosLista::gravarAvulso(QStringLiteral("2025-03"), a, &erro));
        QVERIFY(!erro.isEmpty());
        QCOMPARE(a.id, qint64(0));
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM lancamentos").toInt(), 5);
    }

    void referenciaQuitada()
    {
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        // Keeps a failed count apart from an empty reference, which means there is nothing to
        // cancel.
        auto quitada = [](const Recebimento::Aberto& a) {
            bool ok = false;
            const QString r = Recebimento::referenciaQuitada(a, &ok);
            return ok ? r : QStringLiteral("(não lida)");
        };
        Recebimento::Aberto aluguel, iptu, cota, avulso;
        bool lido = false;
        // All four are read before any receipt because lerAberto returns false for a paid entry.
        // The copies supply the keys, while referenciaQuitada looks at the rows as they are now.
        QVERIFY(Recebimento::lerAberto(100, &aluguel, &lido)
            && Recebimento::lerAberto(101, &iptu, &lido)
            && Recebimento::lerAberto(102, &cota, &lido)
            && Recebimento::lerAberto(103, &avulso, &lido));
        QCOMPARE(Recebimento::receber(100, QDate(2025, 4, 10), 100000, QStringLiteral("pix")),
            Recebimento::Resultado::Recebido);
        // Ainda há o IPTU do mês: nada a cancelar.
        QCOMPARE(quitada(aluguel), QString());
        QCOMPARE(Recebimento::receber(101, QDate(2025, 4, 10), 12000, QStringLiteral("pix")),
            Recebimento::Resultado::Recebido);
        // Both entries of contract 7 for 2025-03 are now paid, so its reference is C- and the
        // contract id.
        QCOMPARE(quitada(iptu), QStringLiteral("C-7"));
        // Um recebimento parcial deixa o restante em aberto no mesmo mês.
        QCOMPARE(Recebimento::receber(102, QDate(2025, 4, 5), 10000, QStringLiteral("pix")),
            Recebimento::Resultado::Recebido);
        QCOMPARE(quitada(cota), QString());
        // Cancels the 200.00 left; the filter on situacao spares the paid 102. A cancelled entry
        // no longer holds the month open, which gives U- and the cota id.
        QVERIFY(sql("UPDATE lancamentos SET situacao = 'cancelado' WHERE id_cota = 9 AND situacao "
                    "= 'aberto'"));
        QCOMPARE(quitada(cota), QStringLiteral("U-9"));
        // 103 belongs to no contract and no cota, so it has no reference.
        QCOMPARE(quitada(avulso), QString());
        // Uma contagem que falha não é um mês com algo em aberto.
        QVERIFY(sql("ALTER TABLE lancamentos RENAME TO lancamentos_fora"));
        QCOMPARE(quitada(iptu), QStringLiteral("(não lida)"));
    }

    void desfazer()
    {
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        QCOMPARE(Recebimento::receber(100, QDate(2025, 4, 10), 60000, QStringLiteral("pix")),
            Recebimento::Resultado::Recebido);
        // Returns how many entries were reopened. The split is not merged back: 600.00 and 400.00
        // stay as two open rows.
        QCOMPARE(Recebimento::desfazer(100), 1);
        QCOMPARE(
            texto("SELECT printf('%.2f', valor), situacao, pago_em, printf('%.2f', valor_pago), "
                  "forma_pagamento FROM "
                  "lancamentos WHERE id_contrato = 7 AND tipo = 'aluguel' ORDER BY valor DESC"),
            QStringLiteral("600.00|aberto||0.00|\n400.00|aberto||0.00|"));
        // Já em aberto (outro computador desfez antes): nada muda.
        QCOMPARE(Recebimento::desfazer(100), 0);
        QCOMPARE(Recebimento::desfazer(103), 0);
    }

    void textos_data()
    {
        QTest::addColumn<qint64>("valor");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("recebido");
        QTest::addColumn<QString>("aviso");
        QTest::newRow("o total") << qint64(100000) << qint64(103000) << qint64(103000) << QString();
        // The value is covered, so nothing stays open; the notice gives 1030.00 - 1000.00 = 30.00.
        QTest::newRow("sem a multa")
            << qint64(100000) << qint64(103000) << qint64(100000)
            << "<span style='color:#b08900'>Recebendo sem parte da multa/juros (R$ 30,00 a menos). "
               "Tudo bem se foi combinado.</span>";
        // Below the value the notice gives 1000.00 - 600.00 = 400.00, the same rest that receber
        // stores as a new row.
        QTest::newRow("menos que o valor")
            << qint64(100000) << qint64(100000) << qint64(60000)
            << "<span style='color:#b08900'>Recebendo menos que o valor original: o que falta (R$ "
               "400,00) continua em aberto como um lançamento novo.</span>";
        QTest::newRow("mais que o total")
            << qint64(100000) << qint64(100000) << qint64(100100) << QString();
    }
    void textos()
    {
        QFETCH(qint64, valor);
        QFETCH(qint64, total);
        QFETCH(qint64, recebido);
        QFETCH(QString, aviso);
        QCOMPARE(Recebimento::aviso(valor, total, recebido), aviso);
    }

    void devido()
    {
        // The fields are days late, fine, interest and total, the amounts in cents. With 0 days
        // the text leaves out the breakdown.
        QCOMPARE(Recebimento::textoDevido({0, 0, 0, 100000}),
            QStringLiteral("<b>R$ 1.000,00</b> (em dia)"));
        QCOMPARE(Recebimento::textoDevido({1, 2000, 33, 102033}),
            QStringLiteral("<b>R$ 1.020,33</b> (1 dia de atraso: multa R$ 20,00 + juros R$ 0,33)"));
        QCOMPARE(Recebimento::textoDias(10), QStringLiteral("10 dias"));
    }
};

QTEST_GUILESS_MAIN(TstLancamentosRecebimento)
#include "tst_lancamentos_recebimento.moc"
