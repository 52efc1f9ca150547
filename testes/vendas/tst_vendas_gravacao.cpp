/*
 * Exercises the sale model in two ways: pure arithmetic and stage rules fed by data rows, and
 * database round trips that write through Vendas and read back through Vendas or raw SQL. Each
 * database test opens its own BancoTeste before calling Vendas and saves a sale first when it
 * needs an id. Raw SQL also sets up states the model would not produce by itself, such as a
 * trigger that refuses notes. Money is in whole centavos and percentages are doubles.
 */
#include "Apoio.h"
#include "OkExigido.h"
#include "Vendas.h"

#include <QTest>

// Gravar uma venda, a comissão ao centavo, as etapas com a sua anotação e o
// andamento.
class TstVendasGravacao : public QObject
{
    Q_OBJECT

    static Vendas::Venda nova(qint64 valor = 30000000)
    {
        // The default 30000000 is R$ 300.000,00. No buyer or broker is set, so tests that need one
        // fill it in themselves.
        Vendas::Venda v;
        v.idImovel = 7;
        v.valor = valor;
        return v;
    }

private slots:
    // Each row gives the inputs and both expected amounts; Qt Test runs comissaoAoCentavo once per
    // row.
    void comissaoAoCentavo_data()
    {
        QTest::addColumn<qint64>("valor");
        QTest::addColumn<double>("pct");
        QTest::addColumn<qint64>("corretor");
        QTest::addColumn<double>("corretorPct");
        QTest::addColumn<qint64>("comissao");
        QTest::addColumn<qint64>("doCorretor");
        // R$ 333.333,33 a 6 % = 1.999.999,98 centavos: R$ 20.000,00.
        QTest::newRow("333.333,33 a 6%")
            << qint64(33333333) << 6.0 << qint64(9) << 30.0 << qint64(2000000) << qint64(600000);
        // Meio centavo para longe do zero: 0,25 a 2 % = 0,5 centavo.
        QTest::newRow("meio centavo")
            << qint64(25) << 2.0 << qint64(9) << 50.0 << qint64(1) << qint64(1);
        // 24 centavos at 2 % is 0.48, which rounds down to 0, and the broker's half of nothing is
        // 0 too. With the row above, this pins the rounding limit from both sides.
        QTest::newRow("abaixo do meio")
            << qint64(24) << 2.0 << qint64(9) << 50.0 << qint64(0) << qint64(0);
        // 5,55 % guardado em double (5,5499999...) conta como 5,55.
        QTest::newRow("percentual quebrado")
            << qint64(10000000) << 5.55 << qint64(9) << 12.5 << qint64(555000) << qint64(69375);
        // A broker id of 0 means no broker: the 40 % is ignored and the share is 0, while the full
        // commission of 600000 stays.
        QTest::newRow("sem corretor")
            << qint64(10000000) << 6.0 << qint64(0) << 40.0 << qint64(600000) << qint64(0);
    }

    // The broker's share is taken from the commission already rounded. In the "meio centavo" row,
    // 0.5 becomes 1 and half of 1 rounds to 1 again; half of the unrounded 0.5 would be 0.25 and
    // give 0.
    void comissaoAoCentavo()
    {
        QFETCH(qint64, valor);
        QFETCH(double, pct);
        QFETCH(qint64, corretor);
        QFETCH(double, corretorPct);
        Vendas::Venda v;
        v.valor = valor;
        v.comissaoPct = pct;
        v.idCorretor = corretor;
        v.corretorPct = corretorPct;
        QTEST(v.comissao(), "comissao");
        QTEST(v.comissaoDoCorretor(), "doCorretor");
        // The static calculation must agree with the member, so a caller holding only a value and
        // a percentage gets the same centavos.
        QCOMPARE(Vendas::comissaoDe(valor, pct), v.comissao());
    }

    void salvarNovaEDepoisMudar()
    {
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        Vendas::Venda v = nova();
        v.corretorPct = 35; // sem corretor não vale
        v.observacoes = QStringLiteral("  à vista  ");
        QString erro;
        QVERIFY2(Vendas::salvar(v, &erro), qPrintable(erro));
        // salvar writes back into the object it receives: the new id has to be there, since later
        // queries and changes use it.
        QVERIFY(v.id > 0);
        QCOMPARE(v.etapa, QStringLiteral("proposta"));
        QCOMPARE(v.propostaEm, QDate::currentDate());
        // Reads the raw row, not the object, to show what was stored: the 35 % became 0 for lack
        // of a broker, and the note lost its outer spaces.
        QCOMPARE(Apoio::texto("SELECT id_comprador, id_corretor, corretor_pct, observacoes, "
                              "etapa, proposta_em = date('now', 'localtime'), criado_em <> '' "
                              "FROM vendas WHERE id = ?",
                     {v.id}),
            QStringLiteral("0|0|0|à vista|proposta|1|1"));

        // Uma proposta com data já dada fica com ela.
        Vendas::Venda antiga = nova();
        antiga.propostaEm = QDate(2026, 2, 3);
        QVERIFY(Vendas::salvar(antiga, &erro));
        QCOMPARE(Vendas::carregar(antiga.id, OkExigido()).propostaEm, QDate(2026, 2, 3));

        // Mudar nunca toca a etapa, as datas nem a comissão recebida.
        QVERIFY(Apoio::sql("UPDATE vendas SET etapa = 'sinal', sinal_em = '2026-03-01', "
                           "comissao_recebida_em = '2026-03-02' WHERE id = ?",
            {v.id}));
        // The copy still holds what v had before the UPDATE, plus a false stage and closing date.
        // Saving must take the value and the broker from it and leave the rest of the row as the
        // SQL set it.
        Vendas::Venda mudada = v;
        mudada.etapa = QStringLiteral("concluida");
        mudada.concluidaEm = QDate(2026, 4, 1);
        mudada.comissaoRecebidaEm = QDate();
        mudada.valor = 31000050;
        mudada.idCorretor = 9;
        mudada.corretorPct = 25;
        QVERIFY2(Vendas::salvar(mudada, &erro), qPrintable(erro));
        const Vendas::Venda lida = Vendas::carregar(v.id, OkExigido());
        QCOMPARE(lida.valor, qint64(31000050));
        // Here the percentage survives, unlike the 35 above, because the sale now has broker 9.
        QCOMPARE(lida.corretorPct, 25.0);
        QCOMPARE(lida.etapa, QStringLiteral("sinal"));
        QCOMPARE(lida.sinalEm, QDate(2026, 3, 1));
        QVERIFY(!lida.concluidaEm.isValid());
        QCOMPARE(lida.comissaoRecebidaEm, QDate(2026, 3, 2));

        // Mudar uma venda que não existe mais é falha, não sucesso.
        Vendas::Venda sumida = v;
        sumida.id = 999;
        QVERIFY(!Vendas::salvar(sumida, &erro));
        QVERIFY(!erro.isEmpty());
    }

    void etapasEAndamento()
    {
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        Vendas::Venda v = nova();
        QString erro;
        QVERIFY(Vendas::salvar(v, &erro));

        // An unknown stage is refused before a note is written, hence the count of 0 below.
        QVERIFY(!Vendas::avancarEtapa(v.id, QStringLiteral("assinada"), {}, &erro));
        QCOMPARE(erro, QStringLiteral("Etapa desconhecida."));
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM venda_andamento").toInt(), 0);

        QVERIFY2(Vendas::avancarEtapa(v.id, QStringLiteral("aceita"), QDate(2026, 5, 6), &erro),
            qPrintable(erro));
        // Pular etapas o modelo aceita (quem segura a ordem é a ficha).
        QVERIFY(Vendas::avancarEtapa(v.id, QStringLiteral("concluida"), {}, &erro));
        // An empty date means today for the stage being entered, while the date given for "aceita"
        // is kept.
        const Vendas::Venda lida = Vendas::carregar(v.id, OkExigido());
        QCOMPARE(lida.etapa, QStringLiteral("concluida"));
        QCOMPARE(lida.aceitaEm, QDate(2026, 5, 6));
        QCOMPARE(lida.concluidaEm, QDate::currentDate());

        QVERIFY(Vendas::marcarComissaoRecebida(v.id, QDate(2026, 6, 7), &erro));
        QCOMPARE(Vendas::carregar(v.id, OkExigido()).comissaoRecebidaEm, QDate(2026, 6, 7));
        // An invalid date undoes the receipt. The column must go back to NULL, which the raw query
        // checks because an empty text would also read as an invalid date.
        QVERIFY(Vendas::marcarComissaoRecebida(v.id, QDate(), &erro));
        QVERIFY(!Vendas::carregar(v.id, OkExigido()).comissaoRecebidaEm.isValid());
        QVERIFY(Apoio::valor("SELECT comissao_recebida_em IS NULL FROM vendas WHERE id = ?", {v.id})
                    .toBool());

        // Trimming comes before the cut to 1000 characters: cutting first would leave 998 x's once
        // the two spaces went.
        QVERIFY(Vendas::anotar(v.id, QStringLiteral("  ") + QString(1500, QLatin1Char('x'))));
        const QList<Vendas::Anotacao> notas = Vendas::andamento(v.id, OkExigido());
        QStringList textos;
        for (const Vendas::Anotacao& a : notas)
            textos << a.texto.left(40);
        // Notes come oldest first, one per successful change plus the manual one. The refused
        // stage left none. The automatic texts are shorter than 40 characters, so left(40)
        // shortens only the long note.
        QCOMPARE(textos,
            QStringList({QStringLiteral("Etapa: Proposta aceita em 06/05/2026."),
                QStringLiteral("Etapa: Concluída em %1.")
                    .arg(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))),
                QStringLiteral("Comissão recebida em 07/06/2026."),
                QStringLiteral("Recebimento da comissão desfeito."),
                QString(40, QLatin1Char('x'))}));
        QCOMPARE(notas.last().texto.size(), 1000);

        // Mudar a etapa de uma venda que não existe não anota nada.
        QVERIFY(!Vendas::avancarEtapa(4242, QStringLiteral("aceita"), {}, &erro));
        QCOMPARE(
            Apoio::valor("SELECT COUNT(*) FROM venda_andamento WHERE id_venda = 4242").toInt(), 0);
    }

    void anotacaoQueFalhaSeguraAEtapa()
    {
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        Vendas::Venda v = nova();
        QString erro;
        QVERIFY(Vendas::salvar(v, &erro));
        // The trigger makes every insert into venda_andamento fail, while updates to vendas still
        // work. A stage or receipt change must therefore be undone along with its note, or the
        // sale would change with no record of it.
        QVERIFY(Apoio::sql("CREATE TRIGGER sem_notas BEFORE INSERT ON venda_andamento "
                           "BEGIN SELECT RAISE(ABORT, 'andamento travado'); END"));
        QVERIFY(!Vendas::avancarEtapa(v.id, QStringLiteral("aceita"), {}, &erro));
        QVERIFY(!erro.isEmpty());
        QVERIFY(!Vendas::marcarComissaoRecebida(v.id, QDate(2026, 1, 2), &erro));
        const Vendas::Venda lida = Vendas::carregar(v.id, OkExigido());
        QCOMPARE(lida.etapa, QStringLiteral("proposta"));
        QVERIFY(!lida.aceitaEm.isValid());
        QVERIFY(!lida.comissaoRecebidaEm.isValid());
        QVERIFY(!Vendas::anotar(v.id, QStringLiteral("x"), &erro));
        QCOMPARE(erro, QStringLiteral("Não foi possível anotar."));
    }

    void proximaEtapa_data()
    {
        QTest::addColumn<QString>("etapa");
        QTest::addColumn<QString>("proxima");
        QTest::newRow("proposta") << "proposta"
                                  << "aceita";
        QTest::newRow("contrato") << "contrato"
                                  << "escritura";
        QTest::newRow("escritura") << "escritura"
                                   << "concluida";
        QTest::newRow("concluida") << "concluida"
                                   << "";
        QTest::newRow("desistencia") << "desistencia"
                                     << "";
        QTest::newRow("vazia") << ""
                               << "";
        // The match is case-sensitive: "Proposta" is not "proposta" and has no next stage. Final
        // stages and empty text also give an empty result.
        QTest::newRow("desconhecida") << "Proposta"
                                      << "";
    }

    void proximaEtapa()
    {
        QFETCH(QString, etapa);
        QTEST(Vendas::proximaEtapa(etapa), "proxima");
    }

    void quemPagaAComissao()
    {
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QVERIFY(Apoio::sql("INSERT INTO imovel_proprietarios (id_imovel, id_pessoa, percentual) "
                           "VALUES (7, 30, 50), (7, 31, 50), (8, 40, 100)"));
        // This sale is never saved: the payer comes from the object's fields plus the owners
        // table.
        Vendas::Venda v = nova();
        v.idComprador = 44;
        v.comissaoPagaPor = QStringLiteral("comprador");
        QCOMPARE(v.idPagadorComissao(OkExigido()), qint64(44));
        v.comissaoPagaPor = QStringLiteral("vendedor");
        // Both owners hold 50 %, so either id is accepted and the test does not depend on how a
        // tie is settled.
        QVERIFY(QList<qint64>({30, 31}).contains(v.idPagadorComissao(OkExigido())));
        v.idImovel = 8;
        QCOMPARE(v.idPagadorComissao(OkExigido()), qint64(40));
        v.idImovel = 9; // sem dono
        bool ok = false;
        // With no owner the answer is 0 and ok is true, so a caller can tell "nobody found" from a
        // failed read.
        QCOMPARE(v.idPagadorComissao(&ok), qint64(0));
        QVERIFY(ok);
    }
};

// Provides main without a GUI application. The .moc include below is needed because the Q_OBJECT
// class is defined in a .cpp.
QTEST_GUILESS_MAIN(TstVendasGravacao)
#include "tst_vendas_gravacao.moc"
