/*
 * Builds a pseudo-random office in a fresh test database for each fixed seed and checks the rows
 * that launching and receiving leave behind. While montar fills the tables, it notes in Escritorio
 * what the test must find later, so the expected result does not come from the code under test.
 * The test slot then launches the month, checks the counts and the sum, photographs the repassar
 * values, receives less than is due and compares the leftovers with that photograph. One generator
 * feeds both the set-up and the amounts received, so adding or moving a draw changes what follows
 * for the same seed.
 */
#include "Apoio.h"
#include "Lancamentos.h"
#include "Recebimento.h"
#include "RecebimentosSync.h"
#include "Sql.h"

#include <QHash>
#include <QRandomGenerator>
#include <QSqlRecord>
#include <QtTest>

// Escritórios sorteados: o mês gerado e lançado, parte recebida pelo PIX e
// parte na tela, com valores que não chegam. Sobre o que ficou gravado, três
// regras conferidas por fora: cada lançamento é de um contrato ou de uma cota,
// nunca dos dois; cada restante fica com o repassar do lançamento de onde saiu;
// cada unidade é cobrada uma vez (pela linha de cotas de menor id), e o rateio
// soma as despesas do mês anterior.
namespace {

// The expenses in montar are dated 2026-02 and the receipts 2026-03-12 to fit this month; move all
// three together, or the rateio has nothing to share out.
const QString mes = QStringLiteral("2026-03");

// The expected outcome, written row by row while the tables are filled. Nothing here is read back
// from the database.
struct Escritorio
{
    QList<qint64> contratos;
    // Holds the properties of groups 2 and 3, the two condominiums; those of group 1 get contracts
    // but no cotas.
    QList<qint64> unidades;
    // Unidade -> se deve ser cobrada (a linha de menor id ativa, ou nenhuma linha).
    QHash<qint64, bool> cobrada;
    QHash<qint64, qint64> grupoDaUnidade;
    qint64 grupoRateio = 0;
    // In cents, so the final comparison is exact.
    qint64 totalRateio = 0;
};

bool sql(const QString& comando, const QVariantList& valores = {})
{
    return Apoio::sql(comando, valores);
}

// Turns cents into the decimal text stored in the database. 12305 gives "123", a dot and "05", so
// 123.05; without the padding to two digits it would read 123.5. It expects zero or more, because
// a negative remainder would put a sign after the dot.
QString reais(qint64 centavos)
{
    return QString::number(centavos / 100) + QLatin1Char('.')
        + QStringLiteral("%1").arg(centavos % 100, 2, 10, QLatin1Char('0'));
}

// Returns false if one of the inserts failed. With "ok &=" the right side still runs after a
// failure, so the draws keep the same order and the first failure is not forgotten.
bool montar(QRandomGenerator& sorte, Escritorio* e)
{
    bool ok = true;
    // People 1 to 3 are drawn as owners and 4 to 8 as tenants, so nobody is both in the same
    // office.
    for (int p = 1; p <= 8; ++p)
        ok &= sql(
            "INSERT INTO pessoas (id, nome) VALUES (?, ?)", {p, QStringLiteral("P%1").arg(p)});
    // 1 prédio comum, 2 condomínio de cota fixa, 3 condomínio por rateio.
    ok &= sql("INSERT INTO grupos (id, tipo, nome, ativo, dia_vencimento) VALUES "
              "(1, 'predio', 'Comum', 1, 10), (2, 'condominio', 'Fixo', 1, 5), "
              "(3, 'condominio', 'Rateio', 1, 8)");
    // From 10000 to 99999 cents, that is, 100.00 to 999.99. The reserve fund on the next line is
    // 0, 5, 10 or 15 per cent.
    const qint64 padrao = 10000 + sorte.bounded(90000);
    const int fundo = int(sorte.bounded(4)) * 5;
    // Group 3 keeps a reserve fund of 0, because the test expects its charges to add up to the
    // expenses and nothing more.
    ok &= sql("INSERT INTO condominio_config (id_grupo, modo, divisao, fundo_reserva_pct, "
              "cota_padrao) VALUES (2, 'fixa', 'fracao', ?, ?), (3, 'rateio', ?, 0, 0)",
        {fundo, reais(padrao), sorte.bounded(2) ? "igual" : "fracao"});
    e->grupoRateio = 3;
    const int despesas = 1 + int(sorte.bounded(3));
    for (int d = 0; d < despesas; ++d) {
        const qint64 v = 1 + sorte.bounded(200000);
        e->totalRateio += v;
        ok &= sql("INSERT INTO condominio_despesas (id_grupo, competencia, valor, rateavel) "
                  "VALUES (3, '2026-02', ?, 1)",
            {reais(v)});
    }

    // The counters run on from one group to the next, so ids do not repeat within a table. Cota
    // ids also grow inside a unit, which makes the first row inserted the one with the lowest id.
    qint64 imovel = 100, cota = 500, contrato = 10, encargo = 50;
    for (int grupo = 1; grupo <= 3; ++grupo) {
        const int n = 2 + int(sorte.bounded(5));
        for (int i = 0; i < n; ++i, ++imovel) {
            // Fractions go from 0.01 to 0.50 and are not made to add up to 1 within the group.
            ok &= sql("INSERT INTO imoveis (id, id_grupo, ativo, fracao_ideal) VALUES (?, ?, 1, ?)",
                {imovel, grupo, (1 + sorte.bounded(50)) / 100.0});
            ok &= sql("INSERT INTO imovel_proprietarios (id_imovel, id_pessoa) VALUES (?, ?)",
                {imovel, 1 + sorte.bounded(3)});
            if (grupo > 1) {
                e->unidades << imovel;
                e->grupoDaUnidade.insert(imovel, grupo);
                // 0, 1 ou 2 linhas de cotas; a primeira pode não pagar.
                const int linhas = int(sorte.bounded(3));
                // Stays true when no row is drawn, so a unit without cotas is expected to be
                // charged. A second row does not change the answer.
                bool primeiraAtiva = true;
                for (int l = 0; l < linhas; ++l, ++cota) {
                    // The first row is inactive about once in four and the second is always
                    // active. This produces the pair where an active row must not be charged
                    // because the one before it does not pay.
                    const bool ativa = l > 0 || sorte.bounded(4) != 0;
                    if (l == 0)
                        primeiraAtiva = ativa;
                    ok &= sql(
                        "INSERT INTO cotas (id, id_imovel, id_responsavel, valor_fixo, ativo) "
                        "VALUES (?, ?, 0, ?, ?)",
                        {cota, imovel, reais(sorte.bounded(2) * (5000 + sorte.bounded(50000))),
                            ativa ? 1 : 0});
                }
                e->cobrada.insert(imovel, primeiraAtiva);
            }
            // About one property in three stays without a contract. The loop header still advances
            // imovel, so the next one gets a new id.
            if (sorte.bounded(3) == 0)
                continue;
            ok &= sql("INSERT INTO contratos (id, id_imovel, inicio, valor_aluguel, "
                      "dia_vencimento, forma_aluguel, situacao) VALUES (?, ?, '2025-01-01', ?, "
                      "10, 'vencido', 'ativo')",
                {contrato, imovel, reais(50000 + sorte.bounded(300000))});
            ok &= sql("INSERT INTO contrato_pessoas (id_contrato, id_pessoa, papel) VALUES "
                      "(?, ?, 'locatario')",
                {contrato, 4 + sorte.bounded(5)});
            static const QStringList tipos = {QStringLiteral("condominio"),
                QStringLiteral("fundo_reserva"), QStringLiteral("iptu"), QStringLiteral("seguro")};
            const int encargos = int(sorte.bounded(4));
            // The description carries the encargo id, such as E50. Types can repeat inside a
            // contract, so this text is what keeps two charges apart in the keys of
            // repassarPorLancamento.
            for (int k = 0; k < encargos; ++k, ++encargo)
                ok &= sql("INSERT INTO contrato_encargos (id, id_contrato, tipo, descricao, valor, "
                          "inicio, parcelas, repassar) VALUES (?, ?, ?, ?, ?, '2026-01', 0, ?)",
                    {encargo, contrato, tipos.at(int(sorte.bounded(tipos.size()))),
                        QStringLiteral("E%1").arg(encargo), reais(100 + sorte.bounded(40000)),
                        sorte.bounded(2)});
            e->contratos << contrato++;
        }
    }
    return ok;
}

// Cada lançamento em aberto com o que tem de achar no restante: chave -> repassar.
QHash<QString, int> repassarPorLancamento(bool* ok)
{
    // Reads the whole table, whatever the situation of the row, so it has to run before the first
    // receipt creates leftovers. Two rows with the same key would leave the repassar of the last
    // one read.
    const QList<QSqlRecord> linhas = Sql::linhas(
        QStringLiteral("SELECT id_contrato, id_cota, tipo, descricao, repassar FROM lancamentos"),
        {}, ok);
    QHash<QString, int> r;
    for (const QSqlRecord& l : linhas)
        r.insert(QStringLiteral("%1|%2|%3|%4")
                     .arg(l.value(0).toString(), l.value(1).toString(), l.value(2).toString(),
                         l.value(3).toString()),
            l.value(4).toInt());
    return r;
}

} // namespace

class TstRecebimentosSorteio : public QObject
{
    Q_OBJECT

private slots:
    void escritorios_data()
    {
        QTest::addColumn<quint32>("semente");
        // Fixed seeds, each used as the row name, so a failure can be repeated by running that row
        // alone.
        for (quint32 s : {3u, 17u, 29u, 101u, 977u, 4242u, 65537u, 900001u})
            QTest::newRow(qPrintable(QString::number(s))) << s;
    }
    void escritorios()
    {
        QFETCH(quint32, semente);
        QRandomGenerator sorte(semente);
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        Escritorio e;
        QVERIFY(montar(sorte, &e));

        QList<Lancamentos::Candidato> lista;
        QString erro;
        QVERIFY2(Lancamentos::candidatosDoMes(mes, &lista, &erro), qPrintable(erro));
        QVERIFY2(Lancamentos::lancar(lista, &erro) == lista.size(), qPrintable(erro));

        // Um contrato ou uma cota, nunca os dois.
        QCOMPARE(Apoio::texto("SELECT id, id_contrato, id_cota FROM lancamentos WHERE "
                              "id_contrato > 0 AND id_cota > 0"),
            QString());
        // Cada unidade cobrada uma vez (ou nenhuma, quando a primeira linha não paga).
        for (qint64 unidade : e.unidades) {
            // The join goes through cotas to the unit, so a charge counts whichever row it hangs
            // on. For a unit that began without cotas the count must still be 1, which means a
            // cotas row has to exist by then.
            const int vezes = Apoio::valor("SELECT COUNT(*) FROM lancamentos l JOIN cotas c ON "
                                           "c.id = l.id_cota WHERE c.id_imovel = ? AND l.tipo = "
                                           "'condominio'",
                {unidade})
                                  .toInt();
            QVERIFY2(vezes == (e.cobrada.value(unidade) ? 1 : 0),
                qPrintable(
                    QStringLiteral("unidade %1 cobrada %2 vez(es)").arg(unidade).arg(vezes)));
        }
        // If the first row of every unit in group 3 is inactive, nobody shares the expenses and
        // the expected sum is 0 instead of totalRateio.
        const bool algumaNoRateio = std::any_of(e.unidades.cbegin(), e.unidades.cend(),
            [&e](qint64 u) { return e.grupoDaUnidade.value(u) == 3 && e.cobrada.value(u); });
        // Each value is rounded to cents before the sum, so floating-point dust cannot hide or
        // invent a cent lost in the division. COALESCE covers the case with no rows.
        const qint64 rateado
            = Apoio::valor("SELECT COALESCE(SUM(CAST(ROUND(l.valor * 100) AS INTEGER)), 0) FROM "
                           "lancamentos l JOIN cotas c ON c.id = l.id_cota JOIN imoveis i ON "
                           "i.id = c.id_imovel WHERE i.id_grupo = 3 AND l.tipo = 'condominio'")
                  .toLongLong();
        QCOMPARE(rateado, algumaNoRateio ? e.totalRateio : qint64(0));

        // Recebimentos que não chegam ao valor: PIX de contratos e cotas, e na tela.
        bool ok = false;
        const QHash<QString, int> antes = repassarPorLancamento(&ok);
        QVERIFY(ok);
        for (qint64 contrato : e.contratos) {
            const qint64 total
                = Apoio::valor("SELECT SUM(CAST(ROUND(valor * 100) AS INTEGER)) FROM lancamentos "
                               "WHERE id_contrato = ? AND situacao = 'aberto'",
                    {contrato})
                      .toLongLong();
            // With a total of 500, the draw below gives 1 to 499 cents: more than nothing and less
            // than the debt. A total under 2 cannot be split this way.
            if (total < 2)
                continue;
            bool nada = false;
            QVERIFY(!RecebimentosSync::darBaixa(QStringLiteral("C-%1").arg(contrato), mes,
                1 + sorte.bounded(total - 1), "2026-03-12", "pix_auto", &nada, &erro, 0)
                         .isEmpty());
        }
        // The list is complete before the loop starts, so leftovers created by the receipts inside
        // it are not received in turn.
        const QList<QSqlRecord> abertos = Sql::linhas(
            QStringLiteral("SELECT id, CAST(ROUND(valor * 100) AS INTEGER) FROM lancamentos WHERE "
                           "situacao = 'aberto' AND id_cota > 0 ORDER BY id"),
            {}, &ok);
        QVERIFY(ok);
        for (const QSqlRecord& r : abertos) {
            const qint64 valor = r.value(1).toLongLong();
            if (valor < 2)
                continue;
            QCOMPARE(Recebimento::receber(r.value(0).toLongLong(), QDate(2026, 3, 12),
                         1 + sorte.bounded(valor - 1), "dinheiro", nullptr, &erro),
                Recebimento::Resultado::Recebido);
        }
        const QList<QSqlRecord> restantes = Sql::linhas(
            QStringLiteral("SELECT id_contrato, id_cota, tipo, descricao, repassar FROM "
                           "lancamentos WHERE descricao LIKE '% (restante)'"),
            {}, &ok);
        QVERIFY(ok);
        // Without this, an empty list would let the loop below pass with nothing compared.
        QVERIFY(!restantes.isEmpty());
        for (const QSqlRecord& l : restantes) {
            QString origem = l.value(3).toString();
            // sizeof counts the closing null, hence the minus 1: 11 characters go, and "E57
            // (restante)" becomes "E57", the description in the photograph.
            origem.chop(int(sizeof(" (restante)") - 1));
            const QString chave = QStringLiteral("%1|%2|%3|%4")
                                      .arg(l.value(0).toString(), l.value(1).toString(),
                                          l.value(2).toString(), origem);
            // The key is checked first because value() gives 0 for a missing one, which would pass
            // for a repassar of 0.
            QVERIFY2(antes.contains(chave), qPrintable(chave));
            QVERIFY2(antes.value(chave) == l.value(4).toInt(), qPrintable(chave));
        }
    }
};

QTEST_GUILESS_MAIN(TstRecebimentosSorteio)
#include "tst_recebimentos_sorteio.moc"
