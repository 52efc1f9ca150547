/*
 * Checks that concluding a chamado saves its state, its history note and the charge or discount as
 * one unit, and that reopening takes them back while that is still allowed. Tests build people,
 * properties and contracts with the ApoioChamados helpers, call previaConclusao, concluir or
 * reabrir, and then read the tables directly. Amounts go in as centavos and are compared as
 * decimal text. The fixed clock and the registered login live outside the test object, so init
 * sets them and cleanup must release them.
 */
#include "ApoioChamados.h"

#include "Dinheiro.h"
#include "OkExigido.h"
#include "RelogioDeTeste.h"

#include <QLocale>
#include <QTest>

using namespace ApoioChamados;

// A conclusão com o custo lançado para quem paga, ao centavo e tudo de uma
// vez, e a reabertura que desfaz só enquanto o dinheiro não andou.
class TstChamadosConclusao : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;

    // Reads the whole outcome of a chamado as one text with the columns separated by "|". The
    // generated ids are reduced to 0 or 1, so expected texts need not know them. A null
    // competencia_desconto appears as "-", which keeps it distinct from an empty one at the end of
    // the text.
    static QString conclusao(qint64 id)
    {
        return Apoio::texto(QStringLiteral("SELECT situacao, concluido_em, printf('%.2f', custo), "
                                           "quem_paga, id_lancamento > 0, id_desconto > 0, "
                                           "COALESCE(competencia_desconto, '-') FROM chamados "
                                           "WHERE id = ?"),
            {id});
    }

private slots:
    // The expected texts use Brazilian forms such as "R$ 1.234,56" and "fevereiro de 2025";
    // setting the default locale keeps the machine's own from deciding them.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        // The expected months and default dates come from this instant: a conclusion without a
        // date is stored as 2025-02-10, and charges and discounts fall in 2025-02.
        RelogioDeTeste::fixar(QDateTime(QDate(2025, 2, 10), QTime(12, 0)));
        // The callback writes through ok without testing it, so whoever calls it must pass a valid
        // pointer. The name it returns is the one expected in the history notes.
        Chamados::registrarLogin([](bool* ok) {
            *ok = true;
            return QStringLiteral("chefe");
        });
        // Ids 10 and 11 are the owner and the tenant that the tests below refer to by number.
        QVERIFY(pessoa(10, QStringLiteral("Ana Dona")));
        QVERIFY(pessoa(11, QStringLiteral("Carla Inquilina")));
        QVERIFY(imovel(1, QStringLiteral("Casa 1"), 10));
        QVERIFY(imovel(2, QStringLiteral("Casa 2"), 10)); // sem contrato
    }
    void cleanup()
    {
        RelogioDeTeste::soltar();
        // An empty callback takes the place of the one set in init, so the login of this test does
        // not carry over to the next.
        Chamados::registrarLogin({});
        m_banco.reset();
    }

    void descricaoDoConserto()
    {
        Chamados::Chamado c;
        c.id = 12;
        c.categoria = QStringLiteral("eletrica");
        // Without a description, the text falls back to the readable name of the category.
        QCOMPARE(
            Chamados::descricaoConserto(c), QStringLiteral("Conserto (chamado nº 12): Elétrica"));
        // Line breaks and repeated spaces become one space and the ends are trimmed, so the
        // description fits on one line of a charge.
        c.descricao = QStringLiteral("  cano\n\n  furado  ");
        QCOMPARE(Chamados::descricaoConserto(c),
            QStringLiteral("Conserto (chamado nº 12): cano furado"));
        // A long description is cut to 67 letters plus three dots, 70 characters in all, not
        // counting the prefix with the number.
        c.descricao = QString(100, QLatin1Char('a'));
        QCOMPARE(Chamados::descricaoConserto(c),
            QStringLiteral("Conserto (chamado nº 12): ") + QString(67, QLatin1Char('a'))
                + QStringLiteral("..."));
    }

    // O número de um chamado feito noutro computador da rede sai como se imprime.
    void numeroComoSeImprime()
    {
        Chamados::Chamado c;
        // 20000012 is 2 × 10,000,000 + 12, which matches the printed "2-12". A small id such as
        // the 12 of the previous test is printed as it is.
        c.id = 20000012;
        c.categoria = QStringLiteral("eletrica");
        QCOMPARE(
            Chamados::descricaoConserto(c), QStringLiteral("Conserto (chamado nº 2-12): Elétrica"));
    }

    void semCustoOuDaImobiliariaSoRegistra()
    {
        // Property 2 has no contract, so this also shows that neither a zero cost nor the
        // imobiliaria as payer needs one.
        const qint64 id = chamado(2);
        Chamados::Chamado c = Chamados::carregar(id, OkExigido(), nullptr);
        QString erro;
        // The payer is the tenant and there is no contract, yet nothing is refused: with zero cost
        // there is nobody to charge. The same call with a cost is refused in
        // semContratoAtivoRecusa.
        QCOMPARE(Chamados::previaConclusao(c, 0, QStringLiteral("inquilino"), &erro),
            QStringLiteral("Sem custo: o chamado só fica como concluído."));
        QCOMPARE(Chamados::previaConclusao(c, 15000, QStringLiteral("imobiliaria"), &erro),
            QStringLiteral("Custo de R$ 150,00 por conta da imobiliária: só fica registrado."));
        QVERIFY2(
            Chamados::concluir(id, QDate(2025, 2, 3), 15000, QStringLiteral("imobiliaria"), &erro),
            qPrintable(erro));
        // The cost and the payer are recorded on the chamado, while both links stay at 0 because
        // no charge or discount is created.
        QCOMPARE(conclusao(id), QStringLiteral("concluido|2025-02-03|150.00|imobiliaria|0|0|-"));
        QCOMPARE(Apoio::valor(QStringLiteral("SELECT COUNT(*) FROM lancamentos")).toInt(), 0);
        QCOMPARE(Apoio::valor(QStringLiteral("SELECT COUNT(*) FROM repasse_descontos")).toInt(), 0);
        // The note is read from the end of the history, since concluir adds its own after whatever
        // was there.
        QCOMPARE(Chamados::andamento(id, OkExigido(), nullptr).last().texto,
            QStringLiteral("Concluído. Custo R$ 150,00; quem paga: a imobiliária."));
        QCOMPARE(
            Chamados::andamento(id, OkExigido(), nullptr).last().login, QStringLiteral("chefe"));

        // Meio centavo (0,004) é custo zero: nada é cobrado.
        const qint64 outro = chamado(2);
        QVERIFY(Chamados::concluir(
            outro, {}, Dinheiro::deReais(0.004), QStringLiteral("inquilino"), &erro));
        // The empty date became the day of the fixed clock. The chosen payer is stored even though
        // the cost is zero.
        QCOMPARE(conclusao(outro),
            QStringLiteral("concluido|") + QDate(2025, 2, 10).toString(Qt::ISODate)
                + QStringLiteral("|0.00|inquilino|0|0|-"));
    }

    // Each row pairs a payer with the exact refusal expected for a property without a contract.
    // Owner and tenant get different texts because a discount needs a repasse and a charge needs a
    // tenant.
    void semContratoAtivoRecusa_data()
    {
        QTest::addColumn<QString>("quemPaga");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("proprietário")
            << "proprietario"
            << "O imóvel não tem contrato ativo: não há repasse de onde descontar. Escolha \"a "
               "imobiliária\" e combine o pagamento com o proprietário por fora.";
        QTest::newRow("inquilino")
            << "inquilino"
            << "O imóvel não tem contrato ativo: não há inquilino para cobrar.";
        // An unknown payer gets a message of its own instead of being treated as one of the known
        // ones.
        QTest::newRow("pagador que não existe") << "dividido"
                                                << "Quem paga não é conhecido: \"dividido\".";
    }
    void semContratoAtivoRecusa()
    {
        QFETCH(QString, quemPaga);
        QFETCH(QString, motivo);
        const qint64 id = chamado(2);
        QString erro;
        // The preview applies the same refusals as concluir: it returns an empty text and puts the
        // reason in erro, so the reason is known before anything is written.
        QCOMPARE(Chamados::previaConclusao(
                     Chamados::carregar(id, OkExigido(), nullptr), 5000, quemPaga, &erro),
            QString());
        QCOMPARE(erro, motivo);
        // Cleared so that the next comparison proves that concluir filled in the reason itself.
        erro.clear();
        QVERIFY(!Chamados::concluir(id, {}, 5000, quemPaga, &erro));
        QCOMPARE(erro, motivo);
        // A refusal leaves no trace: the chamado stays open and its history gets no note.
        QCOMPARE(Chamados::carregar(id, OkExigido(), nullptr).situacao, QStringLiteral("aberto"));
        QVERIFY(Chamados::andamento(id, OkExigido(), nullptr).isEmpty());
    }

    void contratoSemLocatarioRecusaCobranca()
    {
        // The 0 makes the helper create the contract without a locatario row, so an active
        // contract exists but there is nobody in it to charge.
        QVERIFY(contrato(5, 1, 0));
        const qint64 id = chamado(1, 5);
        QString erro;
        QVERIFY(!Chamados::concluir(id, {}, 5000, QStringLiteral("inquilino"), &erro));
        QCOMPARE(erro, QStringLiteral("O contrato do imóvel não tem locatário."));
    }

    // Both rows use due day 31 and the month of February 2025. In advance, the day is cut to the
    // 28th, the last of that month; in arrears, the due date moves to the following month, which
    // does have a 31st.
    void cobrancaDoInquilinoNoVencimento_data()
    {
        QTest::addColumn<QString>("forma");
        QTest::addColumn<QString>("vencimento");
        QTest::newRow("antecipado") << "antecipado"
                                    << "2025-02-28";
        QTest::newRow("vencido") << "vencido"
                                 << "2025-03-31";
    }
    void cobrancaDoInquilinoNoVencimento()
    {
        QFETCH(QString, forma);
        QFETCH(QString, vencimento);
        QVERIFY(contrato(5, 1, 11, QStringLiteral("2024-01-01"), 31, forma));
        const qint64 id = chamado(1, 5, QStringLiteral("Troca do sifão"));
        QString erro;
        // The preview receives no conclusion date, so the February in its text comes from the
        // clock and not from the 30 January passed to concluir below.
        QCOMPARE(Chamados::previaConclusao(Chamados::carregar(id, OkExigido(), nullptr), 123456,
                     QStringLiteral("inquilino"), &erro),
            QStringLiteral("Uma cobrança de R$ 1.234,56 para o inquilino, em fevereiro de 2025, "
                           "junto com o aluguel (mesmo vencimento, aviso e PIX). O dinheiro fica "
                           "com a imobiliária (não vai no repasse)."));
        QVERIFY2(
            Chamados::concluir(id, QDate(2025, 1, 30), 123456, QStringLiteral("inquilino"), &erro),
            qPrintable(erro));
        // concluido_em keeps the date that was given, in January, although the charge belongs to
        // February.
        QCOMPARE(conclusao(id), QStringLiteral("concluido|2025-01-30|1234.56|inquilino|1|0|-"));
        const qint64 lanc = Chamados::carregar(id, OkExigido(), nullptr).id_lancamento;
        // The charge goes to tenant 11 on contract 5 and is tied to no cota or encargo. The final
        // 0 is repassar, which agrees with the preview: the money is not passed on to the owner.
        QCOMPARE(Apoio::texto(QStringLiteral("SELECT competencia, id_pessoa, id_imovel, "
                                             "id_contrato, id_cota, tipo, descricao, "
                                             "printf('%.2f', valor), vencimento, situacao, "
                                             "id_encargo, repassar FROM lancamentos WHERE id = ?"),
                     {lanc}),
            QStringLiteral("2025-02|11|1|5|0|extra|Conserto (chamado nº %1): Troca do "
                           "sifão|1234.56|%2|aberto|0|0")
                .arg(id)
                .arg(vencimento));
    }

    void descontoNoRepasseDoContratoAtivo()
    {
        // O contrato do chamado acabou; o desconto vai para o ativo do imóvel.
        QVERIFY(contrato(4, 1, 11, QStringLiteral("2023-01-01"), 10, QStringLiteral("vencido"),
            QStringLiteral("encerrado")));
        // The second contract of the same property is the active one, and it must receive the
        // discount even though the chamado points to contract 4.
        QVERIFY(contrato(5, 1, 11, QStringLiteral("2024-06-01")));
        const qint64 id = chamado(1, 4, QStringLiteral("Telhado"));
        QString erro;
        QCOMPARE(Chamados::previaConclusao(Chamados::carregar(id, OkExigido(), nullptr), 9999,
                     QStringLiteral("proprietario"), &erro),
            QStringLiteral("Um desconto de R$ 99,99 no repasse de fevereiro de 2025 do "
                           "proprietário (\"Conserto (chamado nº %1): Telhado\").")
                .arg(id));
        QVERIFY2(Chamados::concluir(id, {}, 9999, QStringLiteral("proprietario"), &erro),
            qPrintable(erro));
        // Only the end of the text is compared, which leaves out the state and the date. The 0 and
        // 1 show that there is a discount and no charge.
        QVERIFY(conclusao(id).endsWith(QStringLiteral("|99.99|proprietario|0|1|2025-02")));
        // id_contrato must be 5 and not the 4 recorded on the chamado, because the discount has to
        // land on a contract that still has repasses.
        QCOMPARE(Apoio::texto(QStringLiteral("SELECT competencia, id_contrato, descricao, "
                                             "printf('%.2f', valor), tipo FROM repasse_descontos "
                                             "WHERE id = ?"),
                     {Chamados::carregar(id, OkExigido(), nullptr).id_desconto}),
            QStringLiteral("2025-02|5|Conserto (chamado nº %1): Telhado|99.99|conserto").arg(id));
    }

    // Depois da mudança: o chamado do inquilino que saiu não vira cobrança para
    // quem mora lá agora; a imobiliária escolhe outro pagador.
    void inquilinoDeContratoQueTerminouNaoPaga()
    {
        QVERIFY(pessoa(12, QStringLiteral("Beto Novo")));
        QVERIFY(contrato(5, 1, 11, QStringLiteral("2023-01-01"), 10, QStringLiteral("vencido"),
            QStringLiteral("encerrado")));
        // The property does have an active contract, with another tenant. Falling back to it, as
        // the discount for the owner does, would charge Beto for a repair requested under Carla's
        // contract.
        QVERIFY(contrato(7, 1, 12, QStringLiteral("2024-06-01")));
        const qint64 id = chamado(1, 5, QStringLiteral("Torneira"));
        const QString motivo = QStringLiteral(
            "O contrato deste chamado não está mais ativo: o inquilino dele não é cobrado por "
            "aqui, e quem mora lá agora não pediu o conserto. Escolha quem paga: o proprietário "
            "ou a imobiliária.");
        QString erro;
        // The preview must refuse as well; otherwise it would announce a charge that concluir then
        // rejects.
        QCOMPARE(Chamados::previaConclusao(Chamados::carregar(id, OkExigido(), nullptr), 50000,
                     QStringLiteral("inquilino"), &erro),
            QString());
        QCOMPARE(erro, motivo);
        erro.clear();
        QVERIFY(!Chamados::concluir(id, {}, 50000, QStringLiteral("inquilino"), &erro));
        QCOMPARE(erro, motivo);
        QCOMPARE(Apoio::valor(QStringLiteral("SELECT COUNT(*) FROM lancamentos")).toInt(), 0);
        QCOMPARE(Chamados::carregar(id, OkExigido(), nullptr).situacao, QStringLiteral("aberto"));
        // The refusal left the chamado open, so the same one can still be concluded with another
        // payer.
        QVERIFY2(Chamados::concluir(id, {}, 50000, QStringLiteral("imobiliaria"), &erro),
            qPrintable(erro));
    }

    // Um chamado que aponta para o contrato de outro imóvel: a cobrança vai
    // para o contrato do imóvel do chamado, ou é recusada quando ele não tem.
    void contratoDeOutroImovelNaoRecebe_data()
    {
        // The only thing that varies is whether property 1 has an active contract of its own; the
        // chamado points to the contract of property 2 in both rows.
        QTest::addColumn<bool>("imovelComContrato");
        QTest::newRow("o imóvel tem o seu") << true;
        QTest::newRow("o imóvel não tem") << false;
    }
    void contratoDeOutroImovelNaoRecebe()
    {
        QFETCH(bool, imovelComContrato);
        QVERIFY(pessoa(12, QStringLiteral("Beto Vizinho")));
        // Contract 6 belongs to property 2 and to person 12, neither of which has anything to do
        // with the chamado created below for property 1.
        QVERIFY(contrato(6, 2, 12));
        if (imovelComContrato)
            QVERIFY(contrato(5, 1, 11));
        const qint64 id = chamado(1, 6, QStringLiteral("Portão"));
        QString erro;
        const bool ok = Chamados::concluir(id, {}, 50000, QStringLiteral("inquilino"), &erro);
        QCOMPARE(ok, imovelComContrato);
        // Checked before the two cases separate, because in neither may anything be charged to the
        // neighbour or to the neighbour's contract.
        QCOMPARE(Apoio::valor(QStringLiteral("SELECT COUNT(*) FROM lancamentos WHERE "
                                             "id_contrato = 6 OR id_pessoa = 12"))
                     .toInt(),
            0);
        if (!imovelComContrato) {
            QCOMPARE(erro,
                QStringLiteral("O imóvel não tem contrato ativo: não há inquilino para "
                               "cobrar."));
            QCOMPARE(Apoio::valor(QStringLiteral("SELECT COUNT(*) FROM lancamentos")).toInt(), 0);
            // The rest applies to the row where the property has its own contract and the charge
            // exists.
            return;
        }
        // A contract from another property is ignored and the active one of property 1 is used:
        // contract 5, tenant 11, R$ 500,00. This differs from a contract of the same property that
        // has ended, where charging the tenant is refused.
        QCOMPARE(Apoio::texto(QStringLiteral("SELECT id_contrato, id_pessoa, printf('%.2f', valor) "
                                             "FROM lancamentos")),
            QStringLiteral("5|11|500.00"));
    }

    void concluirDuasVezesLancaUmaSo()
    {
        QVERIFY(contrato(5, 1, 11));
        const qint64 id = chamado(1, 5);
        QString erro;
        QVERIFY(Chamados::concluir(id, {}, 5000, QStringLiteral("proprietario"), &erro));
        // The state of the chamado is what stops the second call: it is already concluded, so no
        // second discount is created and the count below stays at 1.
        QVERIFY(!Chamados::concluir(id, {}, 5000, QStringLiteral("proprietario"), &erro));
        QCOMPARE(erro,
            QStringLiteral("Só um chamado aberto ou agendado pode ser concluído (este está "
                           "\"Concluído\")."));
        QCOMPARE(Apoio::valor(QStringLiteral("SELECT COUNT(*) FROM repasse_descontos")).toInt(), 1);
        // A cancelled chamado is refused too, since only an open or scheduled one can be
        // concluded.
        const qint64 cancelado = chamado(1, 5, QStringLiteral("x"), QStringLiteral("cancelado"));
        QVERIFY(!Chamados::concluir(cancelado, {}, 5000, QStringLiteral("inquilino"), &erro));
        // An id that does not exist gets its own message, not the one about the state.
        QVERIFY(!Chamados::concluir(999999, {}, 5000, QStringLiteral("inquilino"), &erro));
        QCOMPARE(erro, QStringLiteral("Chamado não encontrado."));
    }

    // Uma leitura que falha na conclusão não vira "sem contrato", "sem locatário"
    // nem o vencimento de outra forma de aluguel: nada é lançado e o motivo volta.
    void leituraQueFalhaNaoConclui_data()
    {
        // quebra is a command that renames a column, so a later query that uses the column fails
        // while the table and its rows remain.
        QTest::addColumn<QString>("quebra");
        QTest::addColumn<qint64>("contratoDoChamado");
        QTest::addColumn<QString>("motivo");
        // With contract 0 on the chamado, concluir has to look up the active contract of the
        // property, and that is the read that breaks. The other two rows name contract 5 and break
        // a later step.
        QTest::newRow("contrato ativo do imóvel")
            << "ALTER TABLE contratos RENAME COLUMN inicio TO fora" << qint64(0)
            << "Não consegui ler o contrato do chamado.";
        QTest::newRow("locatário do contrato")
            << "ALTER TABLE contrato_pessoas RENAME COLUMN papel TO fora" << qint64(5)
            << "Não consegui ler o locatário do contrato.";
        QTest::newRow("forma do aluguel")
            << "ALTER TABLE contratos RENAME COLUMN forma_aluguel TO fora" << qint64(5)
            << "Não consegui ler a forma do aluguel do contrato.";
    }
    void leituraQueFalhaNaoConclui()
    {
        QFETCH(QString, quebra);
        QFETCH(qint64, contratoDoChamado);
        QFETCH(QString, motivo);
        // The contract and the chamado are created before the column is renamed, because the
        // helpers insert into those same columns.
        QVERIFY(contrato(5, 1, 11));
        const qint64 id = chamado(1, contratoDoChamado);
        QVERIFY(Apoio::sql(quebra));
        QString erro;
        QVERIFY(!Chamados::concluir(id, {}, 5000, QStringLiteral("inquilino"), &erro));
        QCOMPARE(erro, motivo);
        // This is the state of a chamado that was never concluded: no date, zero cost, the default
        // payer and no links.
        QCOMPARE(conclusao(id), QStringLiteral("aberto||0.00|proprietario|0|0|"));
        QCOMPARE(Apoio::valor(QStringLiteral("SELECT COUNT(*) FROM lancamentos")).toInt(), 0);
    }

    void falhaNoMeioNaoDeixaNada()
    {
        QVERIFY(contrato(5, 1, 11));
        const qint64 id = chamado(1, 5);
        // The trigger refuses the history note. RAISE(ABORT) undoes just the statement that fired
        // it, so anything concluir had already written disappears only if concluir undoes its own
        // transaction.
        QVERIFY(Apoio::sql(QStringLiteral("CREATE TRIGGER recusa BEFORE INSERT ON "
                                          "chamado_andamento BEGIN SELECT RAISE(ABORT, 'anotação "
                                          "recusada'); END")));
        QString erro;
        QVERIFY(!Chamados::concluir(id, {}, 5000, QStringLiteral("inquilino"), &erro));
        // The text raised by the trigger must reach the caller, so the real cause is not lost.
        QVERIFY2(erro.contains(QStringLiteral("anotação recusada")), qPrintable(erro));
        QCOMPARE(conclusao(id), QStringLiteral("aberto||0.00|proprietario|0|0|"));
        QCOMPARE(Apoio::valor(QStringLiteral("SELECT COUNT(*) FROM lancamentos")).toInt(), 0);
    }

    void reabrirDesfazOQueFoiLancado()
    {
        QVERIFY(contrato(5, 1, 11));
        // One chamado for each result of a conclusion: a charge, a discount and nothing. Each one
        // is undone differently when reopened.
        const qint64 cobrado = chamado(1, 5);
        const qint64 descontado = chamado(1, 5);
        const qint64 semCusto = chamado(1, 5);
        QString erro;
        QVERIFY(Chamados::concluir(cobrado, {}, 5000, QStringLiteral("inquilino"), &erro));
        QVERIFY(Chamados::concluir(descontado, {}, 7000, QStringLiteral("proprietario"), &erro));
        QVERIFY(Chamados::concluir(semCusto, {}, 0, QStringLiteral("proprietario"), &erro));
        // The id is kept now because reopening clears the link on the chamado, and the charge
        // could not be found through it afterwards.
        const qint64 lanc = Chamados::carregar(cobrado, OkExigido(), nullptr).id_lancamento;

        QVERIFY2(Chamados::reabrir(cobrado, &erro), qPrintable(erro));
        QVERIFY2(Chamados::reabrir(descontado, &erro), qPrintable(erro));
        QVERIFY2(Chamados::reabrir(semCusto, &erro), qPrintable(erro));
        // Reopening clears the date and the links but keeps the cost and the payer, so they are
        // still there for the next conclusion.
        QCOMPARE(conclusao(cobrado), QStringLiteral("aberto||50.00|inquilino|0|0|"));
        // The charge is not deleted: its row stays with the state "cancelado". The discount, in
        // contrast, is removed from its table, as the count below shows.
        QCOMPARE(
            Apoio::valor(QStringLiteral("SELECT situacao FROM lancamentos WHERE id = ?"), {lanc})
                .toString(),
            QStringLiteral("cancelado"));
        QCOMPARE(Apoio::valor(QStringLiteral("SELECT COUNT(*) FROM repasse_descontos")).toInt(), 0);
        QCOMPARE(Chamados::andamento(cobrado, OkExigido(), nullptr).last().texto,
            QStringLiteral(
                "Reaberto (a cobrança ou o desconto gerado na conclusão foi desfeito)."));
        // With nothing charged or discounted, the note does not claim that something was undone.
        QCOMPARE(Chamados::andamento(semCusto, OkExigido(), nullptr).last().texto,
            QStringLiteral("Reaberto."));
        // The chamado is already open again, so a second reopening is refused.
        QVERIFY(!Chamados::reabrir(semCusto, &erro));
    }

    void reabrirDepoisDoDinheiroAndarRecusa()
    {
        QVERIFY(contrato(5, 1, 11));
        const qint64 cobrado = chamado(1, 5);
        const qint64 descontado = chamado(1, 5);
        QString erro;
        QVERIFY(Chamados::concluir(cobrado, {}, 5000, QStringLiteral("inquilino"), &erro));
        QVERIFY(Chamados::concluir(descontado, {}, 7000, QStringLiteral("proprietario"), &erro));
        // Recebido e repassado depois da conclusão (por exemplo em outro computador).
        QVERIFY(Apoio::sql(QStringLiteral("UPDATE lancamentos SET situacao = 'pago'")));
        // Nothing here refers to the discount directly. A repasse for the same contract 5 and the
        // same month 2025-02 is enough for it to count as already used.
        QVERIFY(Apoio::sql(QStringLiteral("INSERT INTO repasses (id, competencia, id_contrato, "
                                          "id_pessoa) VALUES (1, '2025-02', 5, 10)")));
        QVERIFY(!Chamados::reabrir(cobrado, &erro));
        QCOMPARE(erro,
            QStringLiteral("A cobrança deste conserto já foi paga pelo inquilino: desfaça o "
                           "recebimento antes (Cobranças)."));
        QVERIFY(!Chamados::reabrir(descontado, &erro));
        QCOMPARE(erro,
            QStringLiteral("O desconto deste conserto já entrou num repasse feito: desfaça o "
                           "repasse antes (Repasses)."));
        // The refusals change nothing: the chamado stays concluded and the discount stays in its
        // table.
        QCOMPARE(Chamados::carregar(cobrado, OkExigido(), nullptr).situacao,
            QStringLiteral("concluido"));
        QCOMPARE(Apoio::valor(QStringLiteral("SELECT COUNT(*) FROM repasse_descontos")).toInt(), 1);
    }

    void reabrirQueFalhaNaoDesfazNada()
    {
        QVERIFY(contrato(5, 1, 11));
        const qint64 id = chamado(1, 5);
        QString erro;
        QVERIFY(Chamados::concluir(id, {}, 7000, QStringLiteral("proprietario"), &erro));
        // Created after the conclusion, which writes a note of its own and would otherwise be the
        // call that fails.
        QVERIFY(Apoio::sql(QStringLiteral("CREATE TRIGGER recusa BEFORE INSERT ON "
                                          "chamado_andamento BEGIN SELECT RAISE(ABORT, 'não'); "
                                          "END")));
        QVERIFY(!Chamados::reabrir(id, &erro));
        // Here the caller gets a general message, unlike a failed conclusion, where the text of
        // the trigger comes through.
        QCOMPARE(erro, QStringLiteral("Não foi possível reabrir o chamado."));
        QCOMPARE(
            Chamados::carregar(id, OkExigido(), nullptr).situacao, QStringLiteral("concluido"));
        // The discount is still there, so a reopening that fails at the note cannot leave a
        // concluded chamado without its discount.
        QCOMPARE(Apoio::valor(QStringLiteral("SELECT COUNT(*) FROM repasse_descontos")).toInt(), 1);
    }
};

// No display is needed for these tests. The .moc include has to follow the class because Q_OBJECT
// is used inside a .cpp.
QTEST_GUILESS_MAIN(TstChamadosConclusao)
#include "tst_chamados_conclusao.moc"
