/*
 * Checks the lot rules of Loteamentos at two levels. The effective situation, the normalising and
 * the ordering are tried on lots built in memory, while saving, listing and deleting run against a
 * test database opened inside the test that needs it. Rows inserted by plain SQL set up sales,
 * reservations and other ties, and results are read back both through Loteamentos and by direct
 * SELECT, so the stored form is checked as well as the loaded one. A database test stops at once
 * when its database did not open.
 */
#include "Apoio.h"
#include "Loteamentos.h"
#include "OkExigido.h"
#include "Vendas.h"

#include <QRandomGenerator>
#include <QTest>
#include <algorithm>

// Os lotes: situação que vale, ordem, textos de quadra e lote, gravação e o
// que pode ser apagado.
class TstLoteamentosLotes : public QObject
{
    Q_OBJECT

    static Loteamentos::Lote lote(const QString& quadra, const QString& numero)
    {
        // Only the quadra and the number are set, exactly as given and not normalised. A test that
        // saves the lot must still fill in idGrupo.
        Loteamentos::Lote l;
        l.quadra = quadra;
        l.lote = numero;
        return l;
    }

    static QStringList nomes(const QList<Loteamentos::Lote>& ls)
    {
        // Gives each lot as quadra/lote, for example "A/9", so that a whole order can be compared
        // as one list and a failed triple can be printed.
        QStringList r;
        for (const Loteamentos::Lote& l : ls)
            r << l.quadra + QLatin1Char('/') + l.lote;
        return r;
    }

private slots:
    // Qt Test runs this once, before the first test function, so the registration is already done
    // when the tests open their databases.
    void initTestCase() { Vendas::registrarExtensoes(); }

    void situacaoQueVale_data()
    {
        QTest::addColumn<QString>("gravada");
        QTest::addColumn<int>("diasDaReserva"); // a partir de hoje; 99 = sem data
        QTest::addColumn<QString>("etapaVenda");
        QTest::addColumn<QString>("vale");
        // The last day of a reservation still counts: 0 days gives 10 May 2026, the same day that
        // is passed as today.
        QTest::newRow("reservado até hoje") << "reservado" << 0 << ""
                                            << "reservado";
        // One day earlier, 9 May, the reservation no longer holds and the lot is free again,
        // although the record still says reservado.
        QTest::newRow("reserva vencida ontem") << "reservado" << -1 << ""
                                               << "disponivel";
        // Without a date there is nothing to expire, so the reservation stays.
        QTest::newRow("reservado sem data") << "reservado" << 99 << ""
                                            << "reservado";
        // A sale outranks what is recorded: an open stage such as sinal gives negociacao even over
        // indisponivel.
        QTest::newRow("venda aberta") << "indisponivel" << 99 << "sinal"
                                      << "negociacao";
        // A concluded sale gives vendido even when the record was left as disponivel.
        QTest::newRow("venda concluída") << "disponivel" << 99 << "concluida"
                                         << "vendido";
        QTest::newRow("guardada") << "aguardando" << 99 << ""
                                  << "aguardando";
    }

    void situacaoQueVale()
    {
        QFETCH(QString, gravada);
        QFETCH(int, diasDaReserva);
        QFETCH(QString, etapaVenda);
        Loteamentos::Lote l;
        l.situacao = gravada;
        // 99 is a marker and not a distance; with it reservadoAte stays as the struct leaves it,
        // which is the case of a reservation without a date.
        if (diasDaReserva != 99)
            l.reservadoAte = QDate(2026, 5, 10).addDays(diasDaReserva);
        // The sale id and its stage go in together, as they do for a lot that has a sale. The 3
        // only has to be different from zero.
        if (!etapaVenda.isEmpty()) {
            l.idVenda = 3;
            l.etapaVenda = etapaVenda;
        }
        // The day is passed in instead of being read from the clock, so the expiry rows give the
        // same result whenever the test runs.
        QTEST(Loteamentos::situacaoDoLote(l, QDate(2026, 5, 10)), "vale");
    }

    void situacoesDaTabela()
    {
        // Codes are matched with their exact case: "Vendido" is not found and falls back to
        // disponivel, while "vendido" below finds its own entry.
        QCOMPARE(
            Loteamentos::situacao(QStringLiteral("Vendido")).codigo, QStringLiteral("disponivel"));
        QCOMPARE(Loteamentos::situacao(QStringLiteral("vendido")).cor, QColor(0xd64545));
        QStringList manuais;
        for (const Loteamentos::Situacao& s : Loteamentos::situacoesManuais())
            manuais << s.codigo;
        // The order of the list is compared too. negociacao is absent because it comes from an
        // open sale and is not chosen by hand.
        QCOMPARE(manuais,
            QStringList({"disponivel", "reservado", "aguardando", "vendido", "indisponivel"}));
    }

    void normalizar_data()
    {
        QTest::addColumn<QString>("quadra");
        QTest::addColumn<QString>("quadraNormal");
        QTest::addColumn<QString>("lote");
        QTest::addColumn<QString>("loteNormal");
        // The prefix is dropped with or without a dot or a space, letters go to upper case, and a
        // numeric lot loses its leading zeros: "lote 007" becomes "7".
        QTest::newRow("qd.b / lote 007") << "qd.b"
                                         << "B"
                                         << "lote 007"
                                         << "7";
        // A quadra keeps its leading zero ("03") where a lot would lose it, so quadras 03 and 3
        // remain different names. The blanks around " 12a " go away and the letter is raised.
        QTest::newRow("Qd. 03 / 12a") << "Qd. 03"
                                      << "03"
                                      << " 12a "
                                      << "12A";
        QTest::newRow("quadra b / Lote 07") << "quadra b"
                                            << "B"
                                            << "Lote 07"
                                            << "7";
        QTest::newRow("QUADRA 1 / LOTE12") << "QUADRA 1"
                                           << "1"
                                           << "LOTE12"
                                           << "12";
        // Eleven nines do not fit in a 32-bit integer. The text has to come back whole, not cut,
        // wrapped or turned into 0.
        QTest::newRow("grande demais") << "A"
                                       << "A"
                                       << "99999999999"
                                       << "99999999999";
    }

    void normalizar()
    {
        QFETCH(QString, quadra);
        QFETCH(QString, lote);
        QTEST(Loteamentos::normalizarQuadra(quadra), "quadraNormal");
        QTEST(Loteamentos::normalizarLote(lote), "loteNormal");
    }

    void ordemDosExemplos()
    {
        // In the expected order the one-character quadras 2 and A come before the two-character 10
        // and B1. Inside quadra A the whole numbers come first by value, 9 then 10, and 9A follows
        // them, although as plain text "10" would precede "9".
        QList<Loteamentos::Lote> ls = {lote("10", "1"), lote("2", "1"), lote("B1", "1"),
            lote("A", "10"), lote("A", "9A"), lote("A", "9")};
        std::stable_sort(ls.begin(), ls.end(), Loteamentos::compararLotes);
        QCOMPARE(nomes(ls), QStringList({"2/1", "A/9", "A/10", "A/9A", "10/1", "B1/1"}));
        // O ciclo da mistura antiga ("2" < "10" < "1A" < "2") não existe aqui.
        const auto antes = [](const QString& a, const QString& b) {
            // Both lots share quadra A, so the lot number alone decides.
            return Loteamentos::compararLotes(lote("A", a), lote("A", b));
        };
        QVERIFY(antes("2", "10"));
        QVERIFY(antes("10", "1A"));
        // Whole numbers precede mixed ones, so 2 < 10 < 1A. If 1A also came before 2, the three
        // would form a circle and no sorted order would exist.
        QVERIFY(!antes("1A", "2"));
    }

    // Irreflexiva e transitiva (também a equivalência) em quadras e lotes
    // sorteados, e 10.000 lotes ordenados sem quebrar o std::sort.
    void ordemEstrita()
    {
        // The pieces aim at the awkward comparisons: 07 against 7, upper against lower case, a
        // minus sign, an accent, an empty text, and 2147483648, one more than a 32-bit signed
        // integer holds.
        const QStringList pecas = {"1", "2", "9", "10", "07", "7", "1A", "9A", "A", "B", "a", "-3",
            "2147483648", "Á", "", "12B"};
        // The fixed seed makes the same build draw the same lots on every run, so a failure can be
        // repeated.
        QRandomGenerator gerador(56);
        const auto sorteado = [&] {
            return lote(pecas.at(gerador.bounded(int(pecas.size()))),
                pecas.at(gerador.bounded(int(pecas.size()))));
        };
        const auto menor = Loteamentos::compararLotes;
        for (int i = 0; i < 20000; ++i) {
            const Loteamentos::Lote a = sorteado();
            const Loteamentos::Lote b = sorteado();
            const Loteamentos::Lote c = sorteado();
            QVERIFY(!menor(a, a));
            // Two lots may not each come before the other; both may answer false, which means they
            // tie.
            QVERIFY(!(menor(a, b) && menor(b, a)));
            if (menor(a, b) && menor(b, c))
                QVERIFY2(menor(a, c), qPrintable(nomes({a, b, c}).join(' ')));
            // Neither before the other means equivalent. Ties must carry over as well: if a ties
            // with b and b with c, then a ties with c, otherwise the comparison is not the strict
            // weak order that std::sort demands.
            const bool ab = !menor(a, b) && !menor(b, a);
            const bool bc = !menor(b, c) && !menor(c, b);
            if (ab && bc)
                QVERIFY(!menor(a, c) && !menor(c, a));
        }
        // 16 pieces for the quadra and 16 for the lot give 256 combinations, so 10,000 lots hold
        // many repeats and the sort meets long runs of equal elements.
        QList<Loteamentos::Lote> muitos;
        for (int i = 0; i < 10000; ++i)
            muitos << sorteado();
        // With an inconsistent comparison std::sort has undefined behaviour and may run past the
        // ends of the list, which is why the rules are checked first.
        std::sort(muitos.begin(), muitos.end(), menor);
        QVERIFY(std::is_sorted(muitos.begin(), muitos.end(), menor));
    }

    void gravarLimpaOQueNaoCabeNaSituacao()
    {
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QString erro;
        // criar returns the new id, or 0 with the reason in erro. The name loses its outer blanks
        // and has inner runs cut to one, and the state is trimmed and raised to "SC".
        const qint64 g = Loteamentos::criar(QStringLiteral("  Jardim   das Flores "),
            QStringLiteral("Lages"), QStringLiteral(" sc"), QStringLiteral(" 123 "), &erro);
        QVERIFY2(g > 0, qPrintable(erro));
        const Loteamentos::Loteamento t = Loteamentos::carregar(g, OkExigido());
        QCOMPARE(t.nome, QStringLiteral("Jardim das Flores"));
        QCOMPARE(t.uf, QStringLiteral("SC"));
        QCOMPARE(t.matricula, QStringLiteral("123"));
        QCOMPARE(Loteamentos::criar(QStringLiteral("  "), {}, {}, {}, &erro), qint64(0));
        QCOMPARE(erro, QStringLiteral("Dê um nome ao loteamento."));

        // A quadra made only of blanks counts as empty, so the lot is refused before it gets a
        // record.
        Loteamentos::Lote l = lote(QStringLiteral("  "), QStringLiteral("1"));
        l.idGrupo = g;
        QVERIFY(!Loteamentos::gravarLote(l, &erro));
        QCOMPARE(erro, QStringLiteral("Preencha a quadra e o número do lote."));

        l = lote(QStringLiteral("qd a"), QStringLiteral("lote 03"));
        l.idGrupo = g;
        // The value is held in cents: 4500050 is R$ 45.000,50, and the column below shows it as
        // 45000.5.
        l.valor = 4500050;
        l.situacao = QStringLiteral("disponivel");
        // An available lot has no interessado and no reservation date, so both are given here on
        // purpose and must be missing from the record: 0 and NULL.
        l.idInteressado = 12;
        l.reservadoAte = QDate(2026, 9, 1);
        l.mapaX = 0.25;
        // A negative coordinate means no mark and is stored as NULL, while 0.25 goes in as it is.
        l.mapaY = -1;
        QVERIFY2(Loteamentos::gravarLote(l, &erro), qPrintable(erro));
        // gravarLote writes the normalised names back into the object it was given, along with the
        // id of the new property.
        QCOMPARE(l.quadra, QStringLiteral("A"));
        QCOMPARE(l.lote, QStringLiteral("3"));
        QCOMPARE(
            Apoio::texto("SELECT i.identificacao, i.tipo, i.cidade, d.id_interessado, "
                         "d.reservado_ate IS NULL, d.mapa_x, d.mapa_y IS NULL, d.valor "
                         "FROM imoveis i JOIN lote_dados d ON d.id_imovel = i.id WHERE i.id = ?",
                {l.idImovel}),
            QStringLiteral("Quadra A - Lote 3|terreno|Lages|0|1|0.25|1|45000.5"));

        // Salvar de novo nunca mexe na marca; a reserva fica só com "reservado".
        QString e2;
        // The mark is moved behind the back of l, which still has the old coordinates. The 0.9 set
        // next must be ignored, because saving an existing lot leaves the mark to marcarNaPlanta.
        QVERIFY(Loteamentos::marcarNaPlanta(l.idImovel, 0.5, 0.6, &e2));
        l.mapaX = 0.9;
        // l still carries interessado 12 and the September date: the first save kept them out of
        // the record, not out of the object. With reservado they are now stored.
        l.situacao = QStringLiteral("reservado");
        QVERIFY(Loteamentos::gravarLote(l, &erro));
        const Loteamentos::Lote lido = Loteamentos::carregarLote(l.idImovel, OkExigido());
        QCOMPARE(lido.mapaX, 0.5);
        QCOMPARE(lido.mapaY, 0.6);
        QCOMPARE(lido.reservadoAte, QDate(2026, 9, 1));
        QCOMPARE(lido.idInteressado, qint64(12));
        QCOMPARE(lido.valor, qint64(4500050));
    }

    void gravarQueFalhaDevolveOId()
    {
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QString erro;
        const qint64 g = Loteamentos::criar(QStringLiteral("Vale"), {}, {}, {}, &erro);
        // The trigger makes the insert into lote_dados fail, so the save breaks between its two
        // tables.
        QVERIFY(Apoio::sql("CREATE TRIGGER sem_lote BEFORE INSERT ON lote_dados "
                           "BEGIN SELECT RAISE(ABORT, 'lote travado'); END"));
        Loteamentos::Lote l = lote(QStringLiteral("A"), QStringLiteral("1"));
        l.idGrupo = g;
        QVERIFY(!Loteamentos::gravarLote(l, &erro));
        QVERIFY2(
            erro.startsWith(QStringLiteral("Não foi possível gravar o lote: ")), qPrintable(erro));
        QVERIFY(erro.contains(QStringLiteral("lote travado")));
        // The id goes back to 0, since the property row was undone. Had it stayed set, the object
        // would point at a row that does not exist.
        QCOMPARE(l.idImovel, qint64(0));
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM imoveis WHERE id_grupo = ?", {g}).toInt(), 0);
    }

    void lotesComVendaEOQuePodeApagar()
    {
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QString erro;
        const qint64 g = Loteamentos::criar(QStringLiteral("Vale"), {}, {}, {}, &erro);
        QMap<QString, qint64> ids;
        for (const char* n : {"1", "2", "3", "4", "5", "6"}) {
            Loteamentos::Lote l = lote(QStringLiteral("A"), n);
            l.idGrupo = g;
            QVERIFY2(Loteamentos::gravarLote(l, &erro), qPrintable(erro));
            ids.insert(QString::fromLatin1(n), l.idImovel);
        }
        // Um imóvel do grupo sem dados de lote.
        QVERIFY(Apoio::sql("INSERT INTO imoveis (id, id_grupo, identificacao, tipo, ativo) "
                           "VALUES (900, ?, 'Casa do caseiro', 'casa', 1)",
            {g}));
        // 1: concluída e outra aberta mais nova; 2: só desistência; 3: aberta.
        QVERIFY(Apoio::sql("INSERT INTO vendas (id, id_imovel, etapa, id_comprador) VALUES (10, ?, "
                           "'concluida', 5), "
                           "(11, ?, 'proposta', 6), (12, ?, 'desistencia', 7), (13, ?, 'sinal', 8)",
            {ids["1"], ids["1"], ids["2"], ids["3"]}));
        // A date this far in the past has expired whatever today is, which matters because
        // situacaoDoLote is called below without a day.
        QVERIFY(Apoio::sql("UPDATE lote_dados SET situacao = 'reservado', reservado_ate = "
                           "'2000-01-01' WHERE id_imovel = ?",
            {ids["4"]}));
        // Lot 5 has no sale and no lançamento, yet it is absent from the lotesSemVinculo result
        // below: waiting with an interessado is enough to hold it.
        QVERIFY(Apoio::sql("UPDATE lote_dados SET situacao = 'aguardando', id_interessado = 3 "
                           "WHERE id_imovel = ?",
            {ids["5"]}));
        QVERIFY(Apoio::sql("INSERT INTO lancamentos (id, id_imovel, competencia, id_pessoa) VALUES "
                           "(1, ?, '2026-01', 1)",
            {ids["6"]}));

        bool ok = false;
        const QList<Loteamentos::Lote> ls = Loteamentos::lotes(g, &ok);
        QVERIFY(ok);
        // Six lots plus the house: a property of the group is listed even without a row in
        // lote_dados, and its identificacao then serves as the lot name.
        QCOMPARE(ls.size(), 7);
        QCOMPARE(ls.first().lote, QStringLiteral("Casa do caseiro")); // quadra vazia primeiro
        // -1 stands for an unknown slope, which keeps it apart from flat ground at 0.
        QCOMPARE(ls.first().declividadePct, -1.0);
        QCOMPARE(Loteamentos::rotuloLote(ls.first()), QStringLiteral("Casa do caseiro"));
        QStringList vale;
        for (const Loteamentos::Lote& l : ls)
            vale << Loteamentos::situacaoDoLote(l);
        // After the house come lots 1 to 6. Lot 2 is free because a desistencia does not count as
        // a sale, lot 4 because its reservation expired, and lot 6 because a lançamento does not
        // change the situation.
        QCOMPARE(vale,
            QStringList({"disponivel", "vendido", "disponivel", "negociacao", "disponivel",
                "aguardando", "disponivel"}));
        // The concluded sale 10 wins over the newer open sale 11, and the buyer comes from that
        // same sale.
        QCOMPARE(ls.at(1).idVenda, qint64(10));
        QCOMPARE(ls.at(1).idComprador, qint64(5));
        QCOMPARE(ls.at(2).idVenda, qint64(0));

        // A desistência também prende o lote (ficou o registro da venda); 6 tem lançamento.
        QCOMPARE(Loteamentos::lotesSemVinculo(g, &ok), QList<qint64>({900, ids["4"]}));
        QVERIFY(ok);

        // Starting from -1 shows that the count is really written. An empty list is a success that
        // deletes nothing.
        int apagados = -1;
        QVERIFY(Loteamentos::excluirLote({}, &apagados, &erro));
        QCOMPARE(apagados, 0);
        QVERIFY(Loteamentos::excluirLote({ids["4"]}, &apagados, &erro));
        QCOMPARE(apagados, 1);
        // The row in lote_dados must go as well, not just the property.
        QCOMPARE(
            Apoio::valor("SELECT COUNT(*) FROM lote_dados WHERE id_imovel = ?", {ids["4"]}).toInt(),
            0);
    }

    void listarSoOsLoteamentosEmUso()
    {
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        // Group 3 is of another type and group 4 is inactive, so neither may show up.
        QVERIFY(
            Apoio::sql("INSERT INTO grupos (id, tipo, nome, ativo) VALUES (1, 'loteamento', "
                       "'Zona Sul', 1), (2, 'loteamento', 'águas claras', 1), (3, 'condominio', "
                       "'Edifício', 1), (4, 'loteamento', 'Antigo', 0)"));
        QVERIFY(Apoio::sql("INSERT INTO imoveis (id, id_grupo, ativo) VALUES (10, 2, 1), "
                           "(11, 2, 1), (12, 2, 0)"));
        bool ok = false;
        QStringList nomes;
        for (const Loteamentos::Loteamento& l : Loteamentos::listar(&ok))
            nomes << QStringLiteral("%1:%2").arg(l.nome).arg(l.totalLotes);
        QVERIFY(ok);
        // Case and accent do not push "águas claras" behind "Zona Sul". It counts 2 lots because
        // the third is inactive, and a loteamento with no lots is still listed with 0.
        QCOMPARE(nomes, QStringList({"águas claras:2", "Zona Sul:0"}));
        // Loading follows the same filter as listing: an inactive group or one of another type
        // comes back with id 0.
        QCOMPARE(Loteamentos::carregar(4, OkExigido()).id, qint64(0));
        QCOMPARE(Loteamentos::carregar(3, OkExigido()).id, qint64(0));
        QVERIFY(!Loteamentos::carregar(1, OkExigido()).temPlanta);
        // A lot that does not exist is not a read error: ok is true and the lot comes back with
        // its defaults, id 0 and mapaX -1.
        const Loteamentos::Lote nenhum = Loteamentos::carregarLote(999, &ok);
        QVERIFY(ok);
        QCOMPARE(nenhum.idImovel, qint64(0));
        QCOMPARE(nenhum.situacao, QStringLiteral("disponivel"));
        QCOMPARE(nenhum.mapaX, -1.0);
    }

    void interessados()
    {
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QVERIFY(Apoio::sql("INSERT INTO crm_interessados (id, nome, etapa) VALUES "
                           "(1, 'Zé', 'fechado'), (2, 'ana', 'novo'), (3, 'Álvaro', 'perdido'), "
                           "(4, 'Bia', 'visita')"));
        QStringList r;
        for (const auto& p : Loteamentos::listaInteressados(OkExigido()))
            r << p.second;
        // People still in progress come first, then the closed ones with a suffix, whether won
        // (fechado) or lost (perdido). Each part is alphabetical without regard to case or accent:
        // ana before Bia, Álvaro before Zé.
        QCOMPARE(r, QStringList({"ana", "Bia", "Álvaro (encerrado)", "Zé (encerrado)"}));
        bool lido = false;
        QCOMPARE(Loteamentos::nomeInteressado(4, &lido), QStringLiteral("Bia"));
        QVERIFY(lido);
        QCOMPARE(Loteamentos::nomeInteressado(0, &lido), QString());
    }
};

// Runs the tests without a GUI application, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is declared in a .cpp.
QTEST_GUILESS_MAIN(TstLoteamentosLotes)
#include "tst_loteamentos_lotes.moc"
