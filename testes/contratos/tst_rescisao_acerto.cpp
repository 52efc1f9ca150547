/*
 * Exercises the settlement of a terminated rental against a fresh test database:
 * Rescisao::calcular reads the contract and its charges into an Acerto, the test may edit it, and
 * Rescisao::aplicar writes it in one transaction. contrato and lancamento build the rows, acerto
 * runs the calculation, and lancamentos dumps the charges for comparison. Amounts are reais in the
 * tables and whole cents in the Acerto, so 1500.0 becomes 150000. Several tests change the
 * database between calculating and applying, to pin down which changes make aplicar refuse and
 * which it tolerates.
 */
#include "Apoio.h"
#include "Escritorio.h"
#include "OkExigido.h"
#include "Rescisao.h"
#include "Texto.h"

#include <QtTest>

using Apoio::sql;
using Apoio::texto;

// O acerto da rescisão: o cálculo, os totais e a gravação numa transação que
// só vale sobre o que o cálculo viu.
class TesteRescisaoAcerto : public QObject
{
    Q_OBJECT

private slots:
    // Set once for the whole run: whatever formats through the default locale then uses Brazilian
    // separators, as in the R$ 1.234,50 expected in textos.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    void init();
    // Drops the database before init opens the next one. make_unique builds the new object before
    // the assignment destroys an old one, so without this two would briefly coexist.
    void cleanup() { banco.reset(); }
    void calcular_data();
    void calcular();
    void calcularSemContratoOuSaidaInvalida();
    void cobrancasEmAbertoEDepois();
    void totais_data();
    void totais();
    void aplicarGravaOAcerto();
    void aplicarLancaOAluguelQueFaltava();
    void aplicarCancelaAluguelZerado();
    void commitQueFalhaNaoMudaNada();
    void posteriorPagoNoMeioTempoFicaPago();
    void aluguelPagoNoMeioTempoFicaPagoENadaSeGrava();
    void aluguelLancadoNoMeioTempo();
    void encerradoEmOutroLugar();
    void semLocatarioSoEncerra();
    void encerrarSemAcerto_data();
    void encerrarSemAcerto();
    void garantia_data();
    void garantia();
    void leituraQueFalha_data();
    void leituraQueFalha();
    void textos();

private:
    // Contrato 200 no Casa 2, com Carla; aluguel em reais.
    void contrato(double aluguel, const QString& inicio, const QString& fim, int prazo);
    // Returns the id of the new row, or 0 when the insert fails. valor and valorPago are in reais,
    // and an empty vencimento stands for no due date.
    qint64 lancamento(const QString& competencia, const QString& tipo, double valor,
        const QString& situacao = "aberto", const QString& descricao = "x",
        const QString& vencimento = "", double valorPago = 0);
    Rescisao::Acerto acerto(const QDate& saida, double multaAlugueis = 3, bool dispensar = false);
    QString lancamentos();

    std::unique_ptr<Apoio::BancoTeste> banco;
    // Ids of the rows created by montarPequeno, meaningful just for the database opened in the
    // same init.
    Apoio::Escritorio::Pequeno esc;
    // Ids are given by hand and start again at 500 for each test, so ORDER BY id follows the order
    // of insertion.
    qint64 proximoLancamento = 500;
};

void TesteRescisaoAcerto::init()
{
    banco = std::make_unique<Apoio::BancoTeste>();
    QVERIFY2(banco->aberto(), qPrintable(banco->erro()));
    QString erro;
    QVERIFY2(Apoio::Escritorio::montarPequeno(&esc, &erro), qPrintable(erro));
    proximoLancamento = 500;
}

// inicio and fim are ISO dates; an empty fim and a prazo of 0 stand for not informed. The status
// is left to the table's default, which the tests read back as "ativo". The id is fixed, so a test
// can call this once.
void TesteRescisaoAcerto::contrato(
    double aluguel, const QString& inicio, const QString& fim, int prazo)
{
    QVERIFY(sql("INSERT INTO contratos (id, id_imovel, inicio, fim, prazo_meses, valor_aluguel) "
                "VALUES (200, ?, ?, ?, ?, ?)",
        {esc.imoveis[3], inicio, fim, prazo, aluguel}));
    QVERIFY(sql("INSERT INTO contrato_pessoas (id_contrato, id_pessoa, papel) VALUES (200, ?, "
                "'locatario')",
        {esc.pessoas[2]}));
}

qint64 TesteRescisaoAcerto::lancamento(const QString& competencia, const QString& tipo,
    double valor, const QString& situacao, const QString& descricao, const QString& vencimento,
    double valorPago)
{
    const qint64 id = proximoLancamento++;
    if (!sql("INSERT INTO lancamentos (id, competencia, id_pessoa, id_imovel, id_contrato, tipo, "
             "descricao, valor, vencimento, situacao, valor_pago) VALUES (?, ?, ?, ?, 200, ?, ?, "
             "?, ?, ?, ?)",
            {id, competencia, esc.pessoas[2], esc.imoveis[3], tipo, descricao, valor, vencimento,
                situacao, valorPago}))
        return 0;
    return id;
}

// The due date is set by the caller and calcular leaves it alone: an exit on 20/03 gives 25/03. A
// failed calculation is just logged and the Acerto is returned as it stands, so it is up to the
// test's comparisons to fail.
Rescisao::Acerto TesteRescisaoAcerto::acerto(
    const QDate& saida, double multaAlugueis, bool dispensar)
{
    Rescisao::Acerto a;
    a.idContrato = 200;
    a.saida = saida;
    a.vencimento = saida.addDays(5);
    a.multaAlugueis = multaAlugueis;
    a.dispensarMulta = dispensar;
    QString erro;
    if (!Rescisao::calcular(a, &erro))
        qWarning() << "[Teste] o acerto não se calculou:" << erro;
    return a;
}

// "id|competência|tipo|descrição|valor|vencimento|situação" por linha, em ordem de id.
QString TesteRescisaoAcerto::lancamentos()
{
    // The person's id comes third, between competence and type, and the expected strings follow
    // that order. printf fixes two decimals, so that 1500 reads as 1500.00.
    return texto("SELECT id, competencia, id_pessoa, tipo, descricao, printf('%.2f', valor), "
                 "vencimento, situacao FROM lancamentos WHERE id_contrato = 200 ORDER BY id");
}

// The expected figures follow two formulas, rounded to the cent at the end. The proportional is
// rent × days used / days in the month: 150000 × 20 / 31 = 96774.2, so 96774. The multa is rent ×
// number of rents × days left / days of the term: 450000 × 538 / 914 = 264879.6, so 264880.
void TesteRescisaoAcerto::calcular_data()
{
    QTest::addColumn<QString>("inicio");
    QTest::addColumn<QString>("fim");
    QTest::addColumn<int>("prazo");
    QTest::addColumn<QDate>("saida");
    QTest::addColumn<double>("multaAlugueis");
    QTest::addColumn<bool>("dispensar");
    QTest::addColumn<int>("diasUsados");
    QTest::addColumn<int>("diasDoMes");
    // Row values for this column are wrapped in qint64(...) because Qt Test requires the type to
    // match the column's; a bare literal would be an int.
    QTest::addColumn<qint64>("proporcional");
    QTest::addColumn<QDate>("fimPrazo");
    QTest::addColumn<int>("diasPrazo");
    QTest::addColumn<int>("diasFaltam");
    QTest::addColumn<qint64>("multa");

    // 10/03/2024 plus 30 months is 10/09/2026, and the term ends the day before. Both ends count,
    // which gives 914 days. The exit day is not among the days left, so 20/03/2025 leaves 538.
    const QDate fimExemplo(2026, 9, 9);
    // Aluguel de 1.500,00 em todas as linhas.
    QTest::newRow("o exemplo: saída em 20/03/2025")
        << "2024-03-10"
        << "" << 30 << QDate(2025, 3, 20) << 3.0 << false << 20 << 31 << qint64(96774) << fimExemplo
        << 914 << 538 << qint64(264880);
    // 31 of 31 days gives the full rent. The multa still shrinks with the days left: 450000 × 527
    // / 914 = 259463.9, so 259464.
    QTest::newRow("saída no dia 31: o mês inteiro")
        << "2024-03-10"
        << "" << 30 << QDate(2025, 3, 31) << 3.0 << false << 31 << 31 << qint64(150000)
        << fimExemplo << 914 << 527 << qint64(259464);
    // The exit day counts as used: 150000 × 1 / 31 = 4838.7, so 4839.
    QTest::newRow("saída no dia 1: um dia")
        << "2024-03-10"
        << "" << 30 << QDate(2025, 3, 1) << 3.0 << false << 1 << 31 << qint64(4839) << fimExemplo
        << 914 << 557 << qint64(274234);
    // The number of rents may be fractional: 375000 × 538 / 914 = 220732.6, so 220733.
    QTest::newRow("multa de 2,5 aluguéis")
        << "2024-03-10"
        << "" << 30 << QDate(2025, 3, 20) << 2.5 << false << 20 << 31 << qint64(96774) << fimExemplo
        << 914 << 538 << qint64(220733);
    // Waiving zeroes the multa alone; the term and the days left are still worked out.
    QTest::newRow("multa dispensada") << "2024-03-10"
                                      << "" << 30 << QDate(2025, 3, 20) << 3.0 << true << 20 << 31
                                      << qint64(96774) << fimExemplo << 914 << 538 << qint64(0);
    // The contract starts inside the exit month, so the days run from 12 to 20, both counted: 9.
    // With a prazo of 0, the stored end alone defines the term.
    QTest::newRow("começou dentro do mês")
        << "2025-03-12"
        << "2025-03-20" << 0 << QDate(2025, 3, 20) << 3.0 << false << 9 << 31 << qint64(43548)
        << QDate(2025, 3, 20) << 9 << 0 << qint64(0);
    // The days used stop at 0 instead of going negative, so there is no proportional rent.
    QTest::newRow("começaria depois da saída")
        << "2025-03-25"
        << "" << 12 << QDate(2025, 3, 20) << 3.0 << false << 0 << 31 << qint64(0)
        << QDate(2026, 3, 24) << 365 << 369 << qint64(454932);
    QTest::newRow("saída no último dia do prazo")
        << "2024-03-21"
        << "2025-03-20" << 12 << QDate(2025, 3, 20) << 3.0 << false << 20 << 31 << qint64(96774)
        << QDate(2025, 3, 20) << 365 << 0 << qint64(0);
    // The days left also stop at 0 once the term has passed; a negative count would turn the multa
    // into a negative amount.
    QTest::newRow("saída depois do prazo")
        << "2023-01-01"
        << "" << 12 << QDate(2025, 3, 20) << 3.0 << false << 20 << 31 << qint64(96774)
        << QDate(2023, 12, 31) << 365 << 0 << qint64(0);
    // With neither an end nor a prazo there is no term: fimPrazo is an invalid date and both
    // counts are 0. The multa must come out as 0 without dividing by those zero days.
    QTest::newRow("sem prazo") << "2024-03-10"
                               << "" << 0 << QDate(2025, 3, 20) << 3.0 << false << 20 << 31
                               << qint64(96774) << QDate() << 0 << 0 << qint64(0);
    // One month after 31/01 falls on 29/02/2024, the last day of a leap February, and the term
    // ends the day before. It has 29 days, 18 of them after the exit: 450000 × 18 / 29 = 279310.3.
    QTest::newRow("31/01/2024 por 1 mês vai até 28/02/2024")
        << "2024-01-31"
        << "" << 1 << QDate(2024, 2, 10) << 3.0 << false << 10 << 29 << qint64(51724)
        << QDate(2024, 2, 28) << 29 << 18 << qint64(279310);
    // The prazo would end the term on 09/09/2026, but the stored end wins: 396 days, 20 of them
    // left, and 450000 × 20 / 396 = 22727.3.
    QTest::newRow("fim gravado vale mais que o prazo")
        << "2024-03-10"
        << "2025-04-09" << 30 << QDate(2025, 3, 20) << 3.0 << false << 20 << 31 << qint64(96774)
        << QDate(2025, 4, 9) << 396 << 20 << qint64(22727);
}

void TesteRescisaoAcerto::calcular()
{
    QFETCH(QString, inicio);
    QFETCH(QString, fim);
    QFETCH(int, prazo);
    QFETCH(QDate, saida);
    QFETCH(double, multaAlugueis);
    QFETCH(bool, dispensar);
    contrato(1500.0, inicio, fim, prazo);
    const Rescisao::Acerto a = acerto(saida, multaAlugueis, dispensar);
    QCOMPARE(a.aluguel, 150000);
    QTEST(a.diasUsados, "diasUsados");
    QTEST(a.diasDoMes, "diasDoMes");
    QTEST(a.proporcional, "proporcional");
    QTEST(a.fimPrazo, "fimPrazo");
    QTEST(a.diasPrazo, "diasPrazo");
    QTEST(a.diasFaltam, "diasFaltam");
    QTEST(a.multa, "multa");
    // No charge was inserted, and 0 is how calcular reports that the exit month has no rent yet.
    // aplicar then creates one, as aplicarLancaOAluguelQueFaltava shows.
    QCOMPARE(a.idAluguelMes, 0);
    QVERIFY(!a.aluguelPago);
    QCOMPARE(a.vencimento, saida.addDays(5));
}

// The 123 and the line in outros are markers: a refused calculation must leave them in place. The
// contract is created halfway through, so the first call fails for want of it and the second
// because of the exit date.
void TesteRescisaoAcerto::calcularSemContratoOuSaidaInvalida()
{
    Rescisao::Acerto a;
    a.idContrato = 999;
    a.saida = QDate(2025, 3, 20);
    a.proporcional = 123;
    a.outros << Rescisao::Linha{"Pintura", 5000, false};
    const Rescisao::Acerto antes = a;
    QString erro;
    QVERIFY(!Rescisao::calcular(a, &erro));
    QCOMPARE(erro, QStringLiteral("o contrato não está mais no banco."));
    QCOMPARE(a.proporcional, antes.proporcional);
    QCOMPARE(a.diasDoMes, 0);
    contrato(1500.0, "2024-03-10", "", 30);
    a.idContrato = 200;
    a.saida = QDate();
    QVERIFY(!Rescisao::calcular(a, &erro));
    QCOMPARE(erro, QStringLiteral("data de saída inválida"));
    QCOMPARE(a.aluguel, 0);
    QCOMPARE(a.outros, antes.outros);
}

// The exit month divides the charges: open ones up to March are listed in emAberto, and open ones
// from April on in aCancelar. The water bill, already paid, appears in neither.
void TesteRescisaoAcerto::cobrancasEmAbertoEDepois()
{
    contrato(1500.0, "2024-03-10", "", 30);
    const qint64 fev
        = lancamento("2025-02", "aluguel", 1500, "aberto", "Aluguel 02/2025", "2025-03-10");
    lancamento("2025-02", "agua", 80, "pago");
    // Inserted before the valid March rent and so with a smaller id: taking the first rent found
    // for the month would pick the wrong row.
    const qint64 cancelado = lancamento("2025-03", "aluguel", 1500, "cancelado");
    const qint64 doMes = lancamento("2025-03", "aluguel", 1500, "aberto", "Aluguel 03/2025");
    const qint64 cond = lancamento("2025-03", "condominio", 350.5, "aberto", "");
    const qint64 abril = lancamento("2025-04", "aluguel", 1500, "aberto", "Aluguel 04/2025");
    const qint64 iptu = lancamento("2025-05", "iptu", 90, "aberto", "IPTU parcela 5");
    Q_UNUSED(cancelado)
    const Rescisao::Acerto a = acerto(QDate(2025, 3, 20));
    // O aluguel do mês: o não cancelado, nem em aberto nem a cancelar.
    QCOMPARE(a.idAluguelMes, doMes);
    QVERIFY(!a.aluguelPago);
    QCOMPARE(a.emAberto.size(), 2);
    QCOMPARE(
        a.emAberto[0], (Rescisao::Linha{"Aluguel 02/2025 · vencimento 10/03/2025", 150000, false}));
    // An empty description falls back to the type and the competence, and without a due date the
    // "vencimento" part is left out.
    QCOMPARE(a.emAberto[1].descricao, QStringLiteral("Condomínio 03/2025"));
    QCOMPARE(a.emAberto[1].valor, 35050);
    QCOMPARE(a.totalEmAberto, 185050);
    QCOMPARE(a.aCancelar, (QList<qint64>{abril, iptu}));
    QCOMPARE(a.descricaoCancelados, QStringLiteral("Aluguel 04/2025, IPTU parcela 5"));
    Q_UNUSED(fev)
    Q_UNUSED(cond)
}

// With the rent already paid, the part not used becomes a credit: 150000 − 96774 = 53226. A typed
// proportional above the amount paid gives no credit, and the difference is not charged either.
void TesteRescisaoAcerto::totais_data()
{
    QTest::addColumn<bool>("pago");
    QTest::addColumn<qint64>("proporcionalDigitado"); // -1: o calculado
    QTest::addColumn<QList<Rescisao::Linha>>("outros");
    QTest::addColumn<qint64>("debitos");
    QTest::addColumn<qint64>("creditos");

    const QList<Rescisao::Linha> nenhum;
    // Multa do exemplo (2.648,80) em todas as linhas.
    QTest::newRow("pago 1.500 contra 967,74: crédito de 532,26")
        << true << qint64(-1) << nenhum << qint64(264880) << qint64(53226);
    QTest::newRow("pago, proporcional digitado 1.600: nem débito nem crédito")
        << true << qint64(160000) << nenhum << qint64(264880) << qint64(0);
    QTest::newRow("em aberto: o proporcional é débito")
        << false << qint64(-1) << nenhum << qint64(264880 + 96774) << qint64(0);
    // The last field of each line picks its side: 80000 joins the debits and 450000 the credits.
    // Neither total absorbs the other; offsetting them is left to saldo.
    QTest::newRow("outros débitos e créditos")
        << false << qint64(-1)
        << QList<Rescisao::Linha>{{"Pintura", 80000, false}, {"Devolução da caução", 450000, true},
               {"Benfeitoria", 0, true}}
        << qint64(264880 + 96774 + 80000) << qint64(450000);
}

void TesteRescisaoAcerto::totais()
{
    QFETCH(bool, pago);
    QFETCH(qint64, proporcionalDigitado);
    QFETCH(QList<Rescisao::Linha>, outros);
    contrato(1500.0, "2024-03-10", "", 30);
    lancamento(
        "2025-03", "aluguel", 1500, pago ? "pago" : "aberto", "Aluguel", "", pago ? 1500 : 0);
    Rescisao::Acerto a = acerto(QDate(2025, 3, 20));
    QCOMPARE(a.aluguelPago, pago);
    QCOMPARE(a.valorPago, pago ? 150000 : 0);
    // The totals are worked out when asked for, so changing proporcional after calcular is enough
    // to change them.
    if (proporcionalDigitado >= 0)
        a.proporcional = proporcionalDigitado;
    a.outros = outros;
    QTEST(a.totalDebitos(), "debitos");
    QTEST(a.totalCreditos(), "creditos");
    QCOMPARE(a.saldo(), a.totalDebitos() - a.totalCreditos());
}

// Each existing charge has its own fate. February, before the exit month, stays untouched; March
// is rewritten with the proportional value, a new description and a new due date; April is
// cancelled but keeps its value and due date.
void TesteRescisaoAcerto::aplicarGravaOAcerto()
{
    contrato(1500.0, "2024-03-10", "", 30);
    const qint64 fev
        = lancamento("2025-02", "aluguel", 1500, "aberto", "Aluguel 02/2025", "2025-03-10");
    const qint64 doMes
        = lancamento("2025-03", "aluguel", 1500, "aberto", "Aluguel 03/2025", "2025-04-10");
    const qint64 abril
        = lancamento("2025-04", "aluguel", 1500, "aberto", "Aluguel 04/2025", "2025-05-10");
    Rescisao::Acerto a = acerto(QDate(2025, 3, 20));
    // Differs from the 25/03 set by the helper, so the rows below show that the March rent and the
    // new charges take the due date from the Acerto.
    a.vencimento = QDate(2025, 3, 28);
    a.outros = {
        {"Pintura", 80000, false}, {"Sem valor", 0, false}, {"Devolução da caução", 450000, true}};
    QString erro;
    // Starts as the opposite of what is expected, so the check below proves that aplicar wrote to
    // it.
    bool desatualizado = true;
    QVERIFY2(Rescisao::aplicar(a, &erro, &desatualizado), qPrintable(erro));
    QVERIFY(!desatualizado);
    QCOMPARE(texto("SELECT situacao, encerrado_em FROM contratos WHERE id = 200"),
        QStringLiteral("encerrado|2025-03-20"));
    const QString carla = QString::number(esc.pessoas[2]);
    const QStringList esperado = {
        QString::number(fev) + "|2025-02|" + carla
            + "|aluguel|Aluguel 02/2025|1500.00|2025-03-10|aberto",
        QString::number(doMes) + "|2025-03|" + carla
            + "|aluguel|Aluguel 03/2025 (proporcional: 20 dias, rescisão)|967.74|2025-03-28|aberto",
        QString::number(abril) + "|2025-04|" + carla
            + "|aluguel|Aluguel 04/2025|1500.00|2025-05-10|cancelado",
    };
    QStringList linhas = lancamentos().split('\n');
    QCOMPARE(linhas.mid(0, 3), esperado);
    // A multa e o débito, novos; o crédito e a linha sem valor não lançam nada.
    QCOMPARE(linhas.size(), 5);
    QVERIFY2(linhas[3].endsWith("|2025-03|" + carla
                 + "|multa|Multa rescisória (devolução antes do prazo)|2648.80|2025-03-28|aberto"),
        qPrintable(linhas[3]));
    QVERIFY2(linhas[4].endsWith("|2025-03|" + carla + "|extra|Pintura|800.00|2025-03-28|aberto"),
        qPrintable(linhas[4]));
    // One distinct criado_em means that the multa and the extra charge were given the same
    // creation time.
    QCOMPARE(
        texto("SELECT COUNT(DISTINCT criado_em), MIN(id_imovel), MIN(id_cota) FROM lancamentos "
              "WHERE id_contrato = 200 AND tipo IN ('multa', 'extra')"),
        QStringLiteral("1|%1|0").arg(esc.imoveis[3]));
}

// With no March rent to rewrite, aplicar inserts one that is already proportional, with the
// description a rewritten one would get. The waived multa leaves no row, so the query returns this
// line alone.
void TesteRescisaoAcerto::aplicarLancaOAluguelQueFaltava()
{
    contrato(1500.0, "2024-03-10", "", 30);
    Rescisao::Acerto a = acerto(QDate(2025, 3, 20), 3, true);
    QString erro;
    QVERIFY2(Rescisao::aplicar(a, &erro), qPrintable(erro));
    QCOMPARE(texto("SELECT competencia, tipo, descricao, printf('%.2f', valor), vencimento, "
                   "situacao FROM lancamentos WHERE id_contrato = 200"),
        QStringLiteral("2025-03|aluguel|Aluguel 03/2025 (proporcional: 20 dias, "
                       "rescisão)|967.74|2025-03-25|aberto"));
}

// A proportional of 0 cancels the month's rent instead of leaving an open charge of 0.00. The
// cancelled row keeps its original 1500.00.
void TesteRescisaoAcerto::aplicarCancelaAluguelZerado()
{
    contrato(1500.0, "2024-03-10", "", 30);
    const qint64 doMes = lancamento("2025-03", "aluguel", 1500);
    Rescisao::Acerto a = acerto(QDate(2025, 3, 20), 3, true);
    a.proporcional = 0;
    QString erro;
    QVERIFY2(Rescisao::aplicar(a, &erro), qPrintable(erro));
    QCOMPARE(
        texto(
            "SELECT id, situacao, printf('%.2f', valor) FROM lancamentos WHERE id_contrato = 200"),
        QStringLiteral("%1|cancelado|1500.00").arg(doMes));
}

// Closing the contract fires the trigger, which stores a reference to contract -1. Since the key
// is deferred, the statements succeed and the COMMIT fails, the point where an unchecked result
// would pass for success. SQLite keeps the transaction open after such a failure, so it has to be
// rolled back explicitly.
void TesteRescisaoAcerto::commitQueFalhaNaoMudaNada()
{
    contrato(1500.0, "2024-03-10", "", 30);
    lancamento("2025-03", "aluguel", 1500);
    lancamento("2025-04", "aluguel", 1500);
    // Uma chave estrangeira adiada que só o COMMIT confere.
    QVERIFY(sql("PRAGMA foreign_keys = ON"));
    QVERIFY(sql("CREATE TABLE trava_teste (x INTEGER REFERENCES contratos(id) DEFERRABLE "
                "INITIALLY DEFERRED)"));
    QVERIFY(sql("CREATE TRIGGER trava_encerrar AFTER UPDATE OF situacao ON contratos BEGIN "
                "INSERT INTO trava_teste VALUES (-1); END"));
    const QString antes = lancamentos();
    Rescisao::Acerto a = acerto(QDate(2025, 3, 20));
    a.outros = {{"Pintura", 80000, false}};
    QString erro;
    bool desatualizado = true;
    QVERIFY(!Rescisao::aplicar(a, &erro, &desatualizado));
    // The flag is for data that changed since the calculation; a database error leaves it false.
    QVERIFY(!desatualizado);
    QVERIFY2(erro.contains("FOREIGN KEY"), qPrintable(erro));
    QVERIFY(sql("PRAGMA foreign_keys = OFF"));
    QCOMPARE(texto("SELECT situacao, encerrado_em FROM contratos WHERE id = 200"),
        QStringLiteral("ativo|"));
    QCOMPARE(lancamentos(), antes);
    // An empty table shows that the trigger's own insert was undone along with the rest.
    QCOMPARE(texto("SELECT COUNT(*) FROM trava_teste"), QStringLiteral("0"));
}

// aCancelar holds candidates: aplicar skips one that is no longer open and carries on with the
// others. A payment of the exit month's rent is treated differently, since the amounts of the
// settlement depend on it.
void TesteRescisaoAcerto::posteriorPagoNoMeioTempoFicaPago()
{
    contrato(1500.0, "2024-03-10", "", 30);
    const qint64 abril = lancamento("2025-04", "aluguel", 1500);
    const qint64 maio = lancamento("2025-05", "aluguel", 1500);
    const Rescisao::Acerto a = acerto(QDate(2025, 3, 20));
    QCOMPARE(a.aCancelar, (QList<qint64>{abril, maio}));
    QVERIFY(
        sql("UPDATE lancamentos SET situacao = 'pago', valor_pago = 1500 WHERE id = ?", {abril}));
    QString erro;
    QVERIFY2(Rescisao::aplicar(a, &erro), qPrintable(erro));
    QCOMPARE(
        texto("SELECT situacao FROM lancamentos WHERE id IN (?, ?) ORDER BY id", {abril, maio}),
        QStringLiteral("pago\ncancelado"));
}

// Going ahead would overwrite a paid rent with 967.74. aplicar refuses instead, sets desatualizado
// and leaves the charges and the contract as they were, so that the caller can calculate again and
// retry.
void TesteRescisaoAcerto::aluguelPagoNoMeioTempoFicaPagoENadaSeGrava()
{
    contrato(1500.0, "2024-03-10", "", 30);
    const qint64 doMes = lancamento("2025-03", "aluguel", 1500, "aberto", "Aluguel 03/2025");
    lancamento("2025-04", "aluguel", 1500);
    const Rescisao::Acerto a = acerto(QDate(2025, 3, 20));
    QCOMPARE(a.idAluguelMes, doMes);
    // O PIX liquida o aluguel enquanto o diálogo está aberto.
    QVERIFY(sql("UPDATE lancamentos SET situacao = 'pago', valor_pago = 1500, pago_em = "
                "'2025-03-19' WHERE id = ?",
        {doMes}));
    // Taken after the payment, so the comparison further down shows just what aplicar itself did.
    const QString antes = lancamentos();
    QString erro;
    bool desatualizado = false;
    QVERIFY(!Rescisao::aplicar(a, &erro, &desatualizado));
    QVERIFY(desatualizado);
    QCOMPARE(erro,
        QStringLiteral("o aluguel de 03/2025 foi pago enquanto o acerto estava aberto; "
                       "o acerto foi calculado de novo."));
    QCOMPARE(lancamentos(), antes);
    QCOMPARE(
        texto("SELECT situacao, printf('%.2f', valor), descricao FROM lancamentos WHERE id = ?",
            {doMes}),
        QStringLiteral("pago|1500.00|Aluguel 03/2025"));
    QCOMPARE(texto("SELECT situacao FROM contratos WHERE id = 200"), QStringLiteral("ativo"));

    // Calculado de novo, grava: o pago fica, e os dias não usados são crédito.
    const Rescisao::Acerto novo = acerto(QDate(2025, 3, 20));
    QVERIFY(novo.aluguelPago);
    QCOMPARE(novo.totalCreditos(), 53226);
    QVERIFY2(Rescisao::aplicar(novo, &erro), qPrintable(erro));
    QCOMPARE(texto("SELECT situacao, printf('%.2f', valor) FROM lancamentos WHERE id = ?", {doMes}),
        QStringLiteral("pago|1500.00"));
    // A paid rent counts as the month's rent, so no proportional one is added beside it.
    QCOMPARE(texto("SELECT COUNT(*) FROM lancamentos WHERE id_contrato = 200 AND tipo = 'aluguel' "
                   "AND competencia = '2025-03'"),
        QStringLiteral("1"));
}

// The calculation found no March rent and would have one inserted; going ahead after the month was
// generated would leave two rents for March. This is why aplicar compares the current rows with
// idAluguelMes even when it is 0.
void TesteRescisaoAcerto::aluguelLancadoNoMeioTempo()
{
    contrato(1500.0, "2024-03-10", "", 30);
    const Rescisao::Acerto a = acerto(QDate(2025, 3, 20));
    QCOMPARE(a.idAluguelMes, 0);
    // "Gerar o mês" lança o aluguel de março enquanto o acerto está aberto.
    lancamento("2025-03", "aluguel", 1500, "aberto", "Aluguel 03/2025");
    const QString antes = lancamentos();
    QString erro;
    bool desatualizado = false;
    QVERIFY(!Rescisao::aplicar(a, &erro, &desatualizado));
    QVERIFY(desatualizado);
    QVERIFY2(erro.contains("foi lançado"), qPrintable(erro));
    QCOMPARE(lancamentos(), antes);
    QCOMPARE(texto("SELECT situacao FROM contratos WHERE id = 200"), QStringLiteral("ativo"));
}

// The first closing wins: the date stays 18/03 instead of becoming 20/03, and neither the
// proportional rent nor the multa is written.
void TesteRescisaoAcerto::encerradoEmOutroLugar()
{
    contrato(1500.0, "2024-03-10", "", 30);
    const Rescisao::Acerto a = acerto(QDate(2025, 3, 20));
    QVERIFY(sql("UPDATE contratos SET situacao = 'encerrado', encerrado_em = '2025-03-18' WHERE id "
                "= 200"));
    QString erro;
    bool desatualizado = false;
    QVERIFY(!Rescisao::aplicar(a, &erro, &desatualizado));
    QVERIFY(desatualizado);
    QVERIFY2(erro.contains("não está mais ativo"), qPrintable(erro));
    QCOMPARE(lancamentos(), QString());
    QCOMPARE(
        texto("SELECT encerrado_em FROM contratos WHERE id = 200"), QStringLiteral("2025-03-18"));
}

// New charges need a person to bill, so without a tenant the multa and the extra line are dropped
// and aplicar still succeeds. What already exists is settled as usual: March becomes 967.74 and
// April is cancelled.
void TesteRescisaoAcerto::semLocatarioSoEncerra()
{
    contrato(1500.0, "2024-03-10", "", 30);
    const qint64 doMes = lancamento("2025-03", "aluguel", 1500);
    const qint64 abril = lancamento("2025-04", "aluguel", 1500);
    QVERIFY(sql("DELETE FROM contrato_pessoas WHERE id_contrato = 200"));
    Rescisao::Acerto a = acerto(QDate(2025, 3, 20));
    a.outros = {{"Pintura", 80000, false}};
    QVERIFY(a.multa > 0);
    QString erro;
    QVERIFY2(Rescisao::aplicar(a, &erro), qPrintable(erro));
    QCOMPARE(texto("SELECT situacao FROM contratos WHERE id = 200"), QStringLiteral("encerrado"));
    QCOMPARE(
        texto("SELECT id, printf('%.2f', valor), situacao FROM lancamentos WHERE id_contrato = "
              "200 ORDER BY id"),
        QStringLiteral("%1|967.74|aberto\n%2|1500.00|cancelado").arg(doMes).arg(abril));
}

// Só encerrar: o contrato ativo fecha na data da saída, sem lançar nada; o
// que já não está ativo guarda a sua data e diz por quê.
void TesteRescisaoAcerto::encerrarSemAcerto_data()
{
    QTest::addColumn<QString>("situacao");
    QTest::addColumn<qint64>("idContrato");
    QTest::addColumn<bool>("encerra");
    QTest::addColumn<QString>("depois");
    QTest::newRow("ativo") << "ativo" << qint64(200) << true << "encerrado|2025-03-20";
    QTest::newRow("já encerrado") << "encerrado" << qint64(200) << false << "encerrado|2025-03-18";
    // situacao describes contract 200 here, which must come through a call for id 999 unchanged.
    QTest::newRow("não existe") << "ativo" << qint64(999) << false << "ativo|";
}

void TesteRescisaoAcerto::encerrarSemAcerto()
{
    QFETCH(QString, situacao);
    QFETCH(qint64, idContrato);
    QFETCH(bool, encerra);
    QFETCH(QString, depois);
    contrato(1500.0, "2024-03-10", "", 30);
    // Unlike aplicar, encerrar does not cancel later charges: this April rent must still be open
    // in every row, including the one that closes the contract.
    const qint64 aberto = lancamento("2025-04", "aluguel", 1500);
    // QString("") is empty but not null, so it is stored as an empty text and not as SQL NULL.
    QVERIFY(sql("UPDATE contratos SET situacao = ?, encerrado_em = ? WHERE id = 200",
        {situacao, situacao == "ativo" ? QString("") : QString("2025-03-18")}));
    QString erro;
    QCOMPARE(Rescisao::encerrar(idContrato, QDate(2025, 3, 20), &erro), encerra);
    // A contract that does not exist gets the same message as one already closed.
    QCOMPARE(erro,
        encerra ? QString()
                : QStringLiteral("o contrato não está mais ativo (foi encerrado em outro lugar)."));
    QCOMPARE(texto("SELECT situacao, encerrado_em FROM contratos WHERE id = 200"), depois);
    QCOMPARE(texto("SELECT id, situacao FROM lancamentos WHERE id_contrato = 200"),
        QStringLiteral("%1|aberto").arg(aberto));
}

// The amount is stored in reais and read back in cents: 4500.5 becomes 450050.
void TesteRescisaoAcerto::garantia_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QVariant>("valor");
    QTest::addColumn<qint64>("idContrato");
    QTest::addColumn<QString>("lido");
    QTest::addColumn<qint64>("centavos");
    QTest::newRow("caução") << "caucao" << QVariant(4500.5) << qint64(200) << "caucao"
                            << qint64(450050);
    QTest::newRow("fiador") << "fiador" << QVariant(0) << qint64(200) << "fiador" << qint64(0);
    // A contract not found gives an empty type and 0. A failed read gives an empty type too, as
    // leituraQueFalha shows, so a caller has to check ok to learn of a failure.
    QTest::newRow("não existe") << "caucao" << QVariant(100) << qint64(999) << "" << qint64(0);
}

void TesteRescisaoAcerto::garantia()
{
    QFETCH(QString, tipo);
    QFETCH(QVariant, valor);
    QFETCH(qint64, idContrato);
    QFETCH(QString, lido);
    QFETCH(qint64, centavos);
    contrato(1500.0, "2024-03-10", "", 30);
    QVERIFY(sql("UPDATE contratos SET garantia_tipo = ?, garantia_valor = ? WHERE id = 200",
        {tipo, valor}));
    const Rescisao::Garantia g = Rescisao::garantia(idContrato, OkExigido());
    QCOMPARE(g.tipo, lido);
    QCOMPARE(g.valor, centavos);
}

void TesteRescisaoAcerto::leituraQueFalha_data()
{
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<bool>("soCalculo"); // a garantia e o imóvel só leem o contrato
    QTest::newRow("o contrato") << "contratos" << false;
    QTest::newRow("as cobranças") << "lancamentos" << true;
}

// Uma leitura que falha não dá um acerto sem o aluguel do mês nem as cobranças
// em aberto, nem a garantia vazia ou o imóvel 0.
void TesteRescisaoAcerto::leituraQueFalha()
{
    QFETCH(QString, tabela);
    QFETCH(bool, soCalculo);
    contrato(1500.0, "2024-03-10", "", 30);
    QVERIFY(sql("UPDATE contratos SET garantia_tipo = 'caucao', garantia_valor = 3000 WHERE id = "
                "200"));
    // Renaming the table makes the queries on it fail with an SQLite message that names it, which
    // the check on erro relies on. The database belongs to this test alone, so nothing has to be
    // renamed back.
    QVERIFY(sql(QStringLiteral("ALTER TABLE %1 RENAME TO %1_fora").arg(tabela)));
    Rescisao::Acerto a;
    a.idContrato = 200;
    a.saida = QDate(2025, 3, 20);
    QString erro;
    QVERIFY(!Rescisao::calcular(a, &erro));
    QVERIFY2(erro.contains(tabela), qPrintable(erro));
    if (soCalculo)
        return;
    // Starts as true so that a false can come from the call alone; it is set again before the next
    // one for the same reason.
    bool ok = true;
    QCOMPARE(Rescisao::garantia(200, &ok).tipo, QString());
    QVERIFY(!ok);
    ok = true;
    // 0 is also the answer for a contract that is not found, as textos shows, so the id by itself
    // does not reveal a failed read.
    QCOMPARE(Rescisao::imovelDoContrato(200, &ok), 0);
    QVERIFY(!ok);
}

// An invalid date becomes an empty text instead of a placeholder, and 0 cents is still written out
// in full.
void TesteRescisaoAcerto::textos()
{
    QCOMPARE(Rescisao::textoData(QDate(2025, 3, 5)), QStringLiteral("05/03/2025"));
    QCOMPARE(Rescisao::textoData(QDate()), QString());
    QCOMPARE(Texto::dinheiro(123450), QStringLiteral("R$ 1.234,50"));
    QCOMPARE(Texto::dinheiro(0), QStringLiteral("R$ 0,00"));
    QCOMPARE(Rescisao::imovelDoContrato(esc.contratos[0], OkExigido()), esc.imoveis[0]);
    QCOMPARE(Rescisao::imovelDoContrato(999, OkExigido()), 0);
    // One tenant gets a document number and the other is left as created, so the list below covers
    // both forms: the name with the number in parentheses and the bare name.
    QVERIFY(sql("UPDATE pessoas SET cpf_cnpj = '123.456.789-09' WHERE id = ?", {esc.pessoas[2]}));
    // The guarantor is there to show that locatarios filters by role. The tenant added here comes
    // after the one the contract already had, so the expected order is not alphabetical.
    QVERIFY(sql("INSERT INTO contrato_pessoas (id_contrato, id_pessoa, papel) VALUES (?, ?, "
                "'locatario'), (?, ?, 'fiador')",
        {esc.contratos[0], esc.pessoas[0], esc.contratos[0], esc.pessoas[1]}));
    QCOMPARE(Rescisao::locatarios(esc.contratos[0], OkExigido()),
        (QStringList{"Carla Dias (123.456.789-09)", "Ana Souza"}));
}

QTEST_MAIN(TesteRescisaoAcerto)
#include "tst_rescisao_acerto.moc"
