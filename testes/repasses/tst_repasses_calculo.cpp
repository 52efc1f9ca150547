/*
 * Checks how a month's receipts, fees, brokerage and discounts become one line per contract and
 * owner, and how marking or undoing a transfer writes to the database. Each test starts from the
 * people and property seeded by init, adds owners, a contract, paid entries and discounts, then
 * asks Repasses for the result and compares it in whole cents. Marking takes a line that was
 * calculated beforehand, and undoing takes the idRepasse found by calculating the month again. The
 * tests share just the database held in m_banco and, in one case, a fixed clock; cleanup resets
 * both.
 */
#include "Apoio.h"
#include "ApoioRepasses.h"
#include "OkExigido.h"
#include "RelogioDeTeste.h"
#include "Repasses.h"
#include "Texto.h"

#include <QTest>

using namespace ApoioRepasses;

namespace {

// Gives back a pointer into the caller's list, so the list must outlive it; a temporary passed
// here would leave it dangling. It stops at the first match, which matters for idPessoa 0, a value
// that does not identify one owner. No match gives nullptr, so callers check the result before
// reading from it.
const Repasses::Linha* linhaDe(const QList<Repasses::Linha>& linhas, qint64 contrato, qint64 pessoa)
{
    for (const Repasses::Linha& l : linhas)
        if (l.idContrato == contrato && l.idPessoa == pessoa)
            return &l;
    return nullptr;
}

} // namespace

// O cálculo dos repasses do mês, a marcação de repassado e a conta a pagar dele.
class TstRepassesCalculo : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;

private slots:
    // Qt Test runs this before each test function and again before each data row, so ids such as
    // contract 5 can be reused without clashing. Owners, contracts and entries are left to the
    // tests, because the shares and rates are what varies.
    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        QVERIFY(pessoa(10, "Ana Souza"));
        QVERIFY(pessoa(11, "Bruno Lima"));
        QVERIFY(pessoa(20, "Carla Inquilina"));
        QVERIFY(imovel(1, "Casa 1"));
    }

    void cleanup()
    {
        // Runs after a failed check too, so a clock fixed by one test does not carry over to the
        // next.
        RelogioDeTeste::soltar();
        m_banco.reset();
    }

    // Entries take decimal text such as "800.00", but the discount is already in cents: 5000 is
    // 50.00. The rent enters the fee base and the IPTU does not, which is why the two are entered
    // separately.
    void sessentaQuarentaComTaxaEDesconto()
    {
        QVERIFY(dono(1, 10, "60"));
        QVERIFY(dono(1, 11, "40"));
        QVERIFY(contrato(5, 1, "10", "0", 20));
        QVERIFY(lancamento(5, "aluguel", "2025-03", "800.00", "2025-03-10"));
        QVERIFY(lancamento(5, "iptu", "2025-03", "100.00", "2025-03-11", "IPTU 3/10"));
        QVERIFY(Repasses::incluirDesconto("2025-03", 5, "conserto", "Chuveiro", 5000));

        const QList<Repasses::Linha> linhas = Repasses::calcularMes("2025-03", OkExigido());
        QCOMPARE(linhas.size(), 2);
        // Ordem pelo nome do proprietário.
        QCOMPARE(linhas[0].proprietario, QStringLiteral("Ana Souza"));
        QCOMPARE(linhas[1].proprietario, QStringLiteral("Bruno Lima"));
        const Repasses::Linha& a = linhas[0];
        QCOMPARE(a.percentual, 60.0);
        // Ana holds 60%: 900.00 received gives 540.00, and the 800.00 of rent gives a base of
        // 480.00. The 10% fee is 48.00 and her part of the 50.00 discount is 30.00, so 540.00 -
        // 48.00 - 30.00 = 462.00.
        QCOMPARE(a.recebido, qint64(54000));
        QCOMPARE(a.baseTaxa, qint64(48000));
        QCOMPARE(a.taxaValor, qint64(4800));
        QCOMPARE(a.descontos, qint64(3000));
        QCOMPARE(a.valor, qint64(46200));
        // Nothing has been transferred yet, so the value shown and the freshly calculated one are
        // the same; they may part once a transfer is recorded.
        QCOMPARE(a.valorCalculado, qint64(46200));
        QCOMPARE(a.inquilino, QStringLiteral("Carla Inquilina"));
        QCOMPARE(a.imovel, QStringLiteral("Casa 1"));
        QCOMPARE(a.entradas.size(), 2);
        QCOMPARE(a.entradas[0].valor, qint64(48000));
        QVERIFY(a.entradas[0].naBase);
        QVERIFY(!a.entradas[1].naBase);
        // An entry's text is its description followed by its competência as month/year.
        QCOMPARE(a.entradas[1].texto, QStringLiteral("IPTU 3/10 · 03/2025"));
        QCOMPARE(a.itensDesconto.size(), 1);
        QCOMPARE(a.itensDesconto[0].second, qint64(3000));
        const Repasses::Linha& b = linhas[1];
        // Bruno's 40% follows the same steps: 360.00 - 32.00 - 20.00 = 308.00. The two lines add
        // up to 770.00, which is 900.00 less the 80.00 fee and the 50.00 discount.
        QCOMPARE(b.recebido, qint64(36000));
        QCOMPARE(b.baseTaxa, qint64(32000));
        QCOMPARE(b.taxaValor, qint64(3200));
        QCOMPARE(b.descontos, qint64(2000));
        QCOMPARE(b.valor, qint64(30800));
    }

    // Os nomes como o banco os ordena (os bytes do texto): o inquilino é o
    // primeiro não vazio dos locatários; os donos de fora do cadastro de
    // pessoas ficam fora do mês.
    void nomesDoInquilinoEDosDonos_data()
    {
        // In the rows with a non-empty answer the expected name is the second one listed, so
        // taking the first tenant inserted, or the lowest id, would fail.
        QTest::addColumn<QStringList>("locatarios");
        QTest::addColumn<QString>("inquilino");
        QTest::newRow("alfabética") << QStringList{"Zé Prado", "Ana Reis"} << "Ana Reis";
        QTest::newRow("vazio não conta") << QStringList{"", "Ugo"} << "Ugo";
        QTest::newRow("maiúscula antes") << QStringList{"ana", "Ana"} << "Ana";
        // In UTF-8 the accented Á starts with byte C3, above the 5A of Z, so Zuza comes first. A
        // locale-aware comparison would put Ávila first.
        QTest::newRow("acento depois") << QStringList{"Ávila", "Zuza"} << "Zuza";
        // U+FF21 vem antes de U+1F600, embora em UTF-16 o par substituto seja menor.
        QTest::newRow("fora do plano básico") << QStringList{QString::fromUtf8("\xF0\x9F\x98\x80"),
            QString(QChar(0xFF21))} << QString(QChar(0xFF21));
        QTest::newRow("todos vazios") << QStringList{"", ""} << "";
    }
    void nomesDoInquilinoEDosDonos()
    {
        QFETCH(QStringList, locatarios);
        QFETCH(QString, inquilino);
        // The contract is created without a tenant so that the loop below can insert the names in
        // exactly the order of the data row.
        QVERIFY(contrato(5, 1, "10"));
        for (int i = 0; i < locatarios.size(); ++i) {
            QVERIFY(pessoa(30 + i, locatarios[i]));
            QVERIFY(Apoio::sql("INSERT INTO contrato_pessoas (id_contrato, id_pessoa, papel) "
                               "VALUES (5, ?, 'locatario')",
                {30 + i}));
        }
        // Um fiador não é inquilino.
        QVERIFY(pessoa(40, "Aaron Fiador"));
        // Aaron sorts ahead of the expected names and would also fill the row where the names are
        // all empty, so ignoring papel would show up in each row.
        QVERIFY(Apoio::sql("INSERT INTO contrato_pessoas (id_contrato, id_pessoa, papel) VALUES "
                           "(5, 40, 'fiador')"));
        // Bruno goes in before Ana so that the order checked below has to come from sorting and
        // not from insertion.
        QVERIFY(dono(1, 11, "50"));
        QVERIFY(dono(1, 10, "50"));
        QVERIFY(dono(1, 99, "50")); // sem cadastro em pessoas: a parte dele fica à parte
        QVERIFY(lancamento(5, "aluguel", "2025-03", "800.00", "2025-03-10"));

        const QList<Repasses::Linha> linhas = Repasses::calcularMes("2025-03", OkExigido());
        QCOMPARE(linhas.size(), 3);
        // Owner 99 has no row in pessoas but still gets a line, labelled by semCadastro(99) and
        // placed ahead of the two named owners.
        QCOMPARE(linhas[0].proprietario, Repasses::semCadastro(99));
        QCOMPARE(linhas[1].proprietario, QStringLiteral("Ana Souza"));
        QCOMPARE(linhas[2].proprietario, QStringLiteral("Bruno Lima"));
        for (const Repasses::Linha& l : linhas)
            QCOMPARE(l.inquilino, inquilino);
        // The month, the lines of one contract and the contract summary are separate entry points,
        // and they must all choose the same tenant.
        const QList<Repasses::Linha> doContrato
            = Repasses::linhasDoContrato("2025-03", 5, OkExigido());
        QCOMPARE(doContrato.size(), 3);
        QCOMPARE(doContrato[0].inquilino, inquilino);
        QCOMPARE(Repasses::calcularContrato(5, "2025-03", OkExigido()).inquilino, inquilino);
    }

    void intermediacaoNoPrimeiroAluguel_data()
    {
        // O dia em que o primeiro aluguel (março) foi pago: a janela inteira de março.
        QTest::addColumn<QString>("pagoEm");
        // Both ends of the month count: a payment on the 1st or on the 31st must give the same
        // figures as one in the middle.
        QTest::newRow("no meio do mês") << "2025-03-05";
        QTest::newRow("no primeiro dia") << "2025-03-01";
        QTest::newRow("no último dia") << "2025-03-31";
    }

    // In the month of the first rent the contract's brokerage takes the place of the percentage
    // fee; later months go back to the percentage. Two rents are entered so that both sides of the
    // change are checked.
    void intermediacaoNoPrimeiroAluguel()
    {
        QFETCH(QString, pagoEm);
        QVERIFY(dono(1, 10, "100"));
        QVERIFY(contrato(5, 1, "10", "450.00"));
        QVERIFY(lancamento(5, "aluguel", "2025-03", "900.00", pagoEm));
        QVERIFY(lancamento(5, "aluguel", "2025-04", "900.00", "2025-04-05"));

        const QList<Repasses::Linha> marco = Repasses::calcularMes("2025-03", OkExigido());
        QCOMPARE(marco.size(), 1);
        QCOMPARE(marco[0].recebido, qint64(90000));
        // The first rent stays out of the fee base, so no 10% is charged on top of the brokerage:
        // 900.00 - 450.00 = 450.00.
        QCOMPARE(marco[0].baseTaxa, qint64(0));
        QCOMPARE(marco[0].taxaValor, qint64(0));
        QCOMPARE(marco[0].intermediacao, qint64(45000));
        QCOMPARE(marco[0].valor, qint64(45000));

        const QList<Repasses::Linha> abril = Repasses::calcularMes("2025-04", OkExigido());
        QCOMPARE(abril.size(), 1);
        // April has no brokerage, so the whole rent is in the base: 10% of 900.00 is 90.00,
        // leaving 810.00.
        QCOMPARE(abril[0].baseTaxa, qint64(90000));
        QCOMPARE(abril[0].taxaValor, qint64(9000));
        QCOMPARE(abril[0].intermediacao, qint64(0));
        QCOMPARE(abril[0].valor, qint64(81000));
    }

    // Both payments have competência 2025-03, so they are parts of the same first rent although
    // they fall in different calendar months. The brokerage must be charged once, and neither part
    // may carry the percentage fee.
    void primeiroAluguelPagoEmDuasVezes()
    {
        QVERIFY(dono(1, 10, "100"));
        QVERIFY(contrato(5, 1, "10", "450.00"));
        QVERIFY(lancamento(5, "aluguel", "2025-03", "400.00", "2025-03-28"));
        QVERIFY(lancamento(5, "aluguel", "2025-03", "500.00", "2025-04-02"));

        const QList<Repasses::Linha> marco = Repasses::calcularMes("2025-03", OkExigido());
        QCOMPARE(marco.size(), 1);
        // The full 450.00 is charged with the first part, even though just 400.00 had been
        // received by then; it is not split in proportion to the payments.
        QCOMPARE(marco[0].intermediacao, qint64(45000));
        QCOMPARE(marco[0].taxaValor, qint64(0));
        const QList<Repasses::Linha> abril = Repasses::calcularMes("2025-04", OkExigido());
        QCOMPARE(abril.size(), 1);
        QCOMPARE(abril[0].intermediacao, qint64(0));
        QCOMPARE(abril[0].baseTaxa, qint64(0)); // a segunda parte também fica fora da base
        // April passes on the 500.00 whole: the brokerage was already charged in March and the fee
        // base is zero.
        QCOMPARE(abril[0].valor, qint64(50000));
    }

    // A brokerage of 0.004 is 0.4 of a cent and rounds to zero. It must then count as no brokerage
    // at all, so the first rent pays the normal fee: 10% of 900.00 is 90.00. Testing the raw value
    // for being above zero would lose that fee.
    void intermediacaoPequenaNaoConta()
    {
        QVERIFY(dono(1, 10, "100"));
        QVERIFY(contrato(5, 1, "10", "0.004"));
        QVERIFY(lancamento(5, "aluguel", "2025-03", "900.00", "2025-03-05"));
        const QList<Repasses::Linha> l = Repasses::calcularMes("2025-03", OkExigido());
        QCOMPARE(l.size(), 1);
        QCOMPARE(l[0].intermediacao, qint64(0));
        QCOMPARE(l[0].taxaValor, qint64(9000));
    }

    void janelaDoMes_data()
    {
        QTest::addColumn<QString>("pagoEm");
        QTest::addColumn<QString>("competencia");
        QTest::addColumn<bool>("entra");
        QTest::newRow("28 fev em fevereiro") << "2025-02-28"
                                             << "2025-02" << true;
        QTest::newRow("1 mar fora de fevereiro") << "2025-03-01"
                                                 << "2025-02" << false;
        QTest::newRow("1 mar em março") << "2025-03-01"
                                        << "2025-03" << true;
        QTest::newRow("último dia de março") << "2025-03-31"
                                             << "2025-03" << true;
        QTest::newRow("29 fev bissexto") << "2024-02-29"
                                         << "2024-02" << true;
        // The payment date and the month share the text 2024-13, so a plain prefix comparison
        // would accept this entry. A month that does not exist must give an empty list instead.
        QTest::newRow("mês inválido") << "2024-13-01"
                                      << "2024-13" << false;
    }

    void janelaDoMes()
    {
        QFETCH(QString, pagoEm);
        QFETCH(QString, competencia);
        QFETCH(bool, entra);
        QVERIFY(dono(1, 10, "100"));
        QVERIFY(contrato(5, 1, "10"));
        // A competência do lançamento não importa: vale a data do pagamento.
        QVERIFY(lancamento(5, "aluguel", "2025-01", "100.00", pagoEm));
        QCOMPARE(Repasses::calcularMes(competencia, OkExigido()).size(), entra ? 1 : 0);
    }

    void soLancamentosPagosERepassaveis()
    {
        QVERIFY(dono(1, 10, "100"));
        // With a 0% fee and no discount, the amount received is the only figure in play.
        QVERIFY(contrato(5, 1, "0"));
        QVERIFY(lancamento(5, "aluguel", "2025-03", "100.00", "2025-03-05"));
        // The trailing 0 marks the fine as not passed on to the owner. It was paid in the same
        // month, so that mark alone keeps its 7.00 out of the 100.00 checked below.
        QVERIFY(
            lancamento(5, "multa", "2025-03", "7.00", "2025-03-05", "", 0)); // fica no escritório
        QVERIFY(lancamento(5, "aluguel", "2025-04", "100.00", "")); // aberto
        const QList<Repasses::Linha> l = Repasses::calcularMes("2025-03", OkExigido());
        QCOMPARE(l.size(), 1);
        QCOMPARE(l[0].recebido, qint64(10000));
        QCOMPARE(l[0].entradas.size(), 1);
        // Sem descrição: o nome do item e a competência.
        QVERIFY(l[0].entradas[0].texto.endsWith(QStringLiteral(" · 03/2025")));
    }

    // A contract with a discount and no receipts must still appear in the month, or the amount
    // owed by the owners would vanish from view. The value is then negative.
    void soDesconto()
    {
        QVERIFY(dono(1, 10, "50"));
        QVERIFY(dono(1, 11, "50"));
        QVERIFY(contrato(5, 1, "10"));
        QVERIFY(Repasses::incluirDesconto("2025-03", 5, "iptu", "IPTU 03/2025", 12001));
        const QList<Repasses::Linha> l = Repasses::calcularMes("2025-03", OkExigido());
        QCOMPARE(l.size(), 2);
        for (const Repasses::Linha& x : l) {
            QCOMPARE(x.recebido, qint64(0));
            QVERIFY(x.entradas.isEmpty());
            // Half of 120.01 is 60.005, and each owner's part is rounded separately to 60.01. The
            // two parts add up to 120.02, so the sum of rounded shares can differ from the
            // original by a cent.
            QCOMPARE(x.descontos, qint64(6001)); // 60,005 para longe do zero
            QCOMPARE(x.valor, qint64(-6001));
        }
    }

    void semProprietario()
    {
        QVERIFY(contrato(5, 1, "10"));
        QVERIFY(lancamento(5, "aluguel", "2025-03", "100.00", "2025-03-05"));
        const QList<Repasses::Linha> l = Repasses::calcularMes("2025-03", OkExigido());
        QCOMPARE(l.size(), 1);
        QCOMPARE(l[0].idPessoa, qint64(0));
        QCOMPARE(l[0].proprietario, Repasses::semProprietario);
        QCOMPARE(l[0].percentual, 100.0);
        QString erro;
        // Person 0 cannot be paid, so marking is refused with a reason the user can act on, and
        // the count below confirms that nothing was written.
        QVERIFY(!Repasses::marcarRepassado("2025-03", l[0], QDate(2025, 4, 1), "pix", "", &erro));
        QCOMPARE(erro,
            QStringLiteral("O imóvel não tem proprietário cadastrado (Imóveis → Proprietários)."));
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM repasses").toInt(), 0);
    }

    // Metade do imóvel é de quem saiu do cadastro de pessoas: a parte dele fica
    // no mês, numa linha que não se repassa, e a soma do mês é o recebido.
    void donoForaDoCadastroFicaNoMes()
    {
        QVERIFY(dono(1, 10, "50"));
        QVERIFY(dono(1, 99, "50"));
        QVERIFY(contrato(5, 1, "10"));
        QVERIFY(lancamento(5, "aluguel", "2025-03", "1000.00", "2025-03-05"));
        const QList<Repasses::Linha> l = Repasses::calcularMes("2025-03", OkExigido());
        QCOMPARE(l.size(), 2);
        qint64 recebido = 0;
        for (const Repasses::Linha& x : l)
            recebido += x.recebido;
        // If the line of the missing owner were dropped, this sum would be 500.00 instead of
        // 1000.00.
        QCOMPARE(recebido, qint64(100000));
        // The line is looked up with person 0, not 99: the old id survives in the label alone.
        // That zero is also what a line without any owner carries.
        const Repasses::Linha* fora = linhaDe(l, 5, 0);
        QVERIFY(fora);
        QCOMPARE(fora->proprietario, Repasses::semCadastro(99));
        QCOMPARE(fora->percentual, 50.0);
        QCOMPARE(fora->recebido, qint64(50000));
        QCOMPARE(Repasses::linhasDoContrato("2025-03", 5, OkExigido()).size(), 2);
        QString erro;
        // The 500.00 stays visible in the month but cannot be marked as transferred, just as for a
        // property with no owner.
        QVERIFY(!Repasses::marcarRepassado("2025-03", *fora, QDate(2025, 4, 1), "pix", "", &erro));
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM repasses").toInt(), 0);
    }

    void metadeDeCemEUmCentavo()
    {
        QVERIFY(dono(1, 10, "50"));
        QVERIFY(dono(1, 11, "50"));
        QVERIFY(contrato(5, 1, "0"));
        QVERIFY(lancamento(5, "aluguel", "2025-03", "100.01", "2025-03-05"));
        const QList<Repasses::Linha> l = Repasses::calcularMes("2025-03", OkExigido());
        QCOMPARE(l.size(), 2);
        // Half of 100.01 is 50.005, rounded up to 50.01 for each owner. No owner absorbs the
        // leftover cent, so the lines total 100.02.
        QCOMPARE(l[0].recebido, qint64(5001));
        QCOMPARE(l[1].recebido, qint64(5001));
    }

    // A sole owner registered with a share of 0 is treated as holding 100%; taken literally, the
    // zero would make the whole rent disappear from the transfer.
    void parteZeroContaComoCem()
    {
        QVERIFY(dono(1, 10, "0"));
        QVERIFY(contrato(5, 1, "10"));
        QVERIFY(lancamento(5, "aluguel", "2025-03", "100.00", "2025-03-05"));
        const QList<Repasses::Linha> l = Repasses::calcularMes("2025-03", OkExigido());
        QCOMPARE(l.size(), 1);
        QCOMPARE(l[0].percentual, 100.0);
        QCOMPARE(l[0].recebido, qint64(10000));
    }

    // Marking a transfer freezes its figures. Later changes to discounts or entries move
    // valorCalculado but not valor, so the record keeps matching what was really paid.
    void repasseFeitoGuardaOsValores()
    {
        QVERIFY(dono(1, 10, "100"));
        QVERIFY(contrato(5, 1, "10"));
        QVERIFY(lancamento(5, "aluguel", "2025-03", "1000.00", "2025-03-05"));
        QVERIFY(Repasses::incluirDesconto("2025-03", 5, "outro", "Tarifa", 1000));
        QList<Repasses::Linha> l = Repasses::calcularMes("2025-03", OkExigido());
        QCOMPARE(l.size(), 1);
        // 1000.00 less the 100.00 fee and the 10.00 discount is 890.00, the amount that marking
        // will store.
        QCOMPARE(l[0].valor, qint64(89000));
        QString erro;
        QVERIFY2(Repasses::marcarRepassado(
                     "2025-03", l[0], QDate(2025, 4, 2), "pix", "  comprovante 9  ", &erro),
            qPrintable(erro));

        const qint64 idDesconto = Repasses::descontos("2025-03", 5, OkExigido()).first().id;
        // The discount is removed after the transfer so that the stored and the calculated figures
        // have a reason to differ.
        QVERIFY(Repasses::excluirDesconto(idDesconto));
        l = Repasses::calcularMes("2025-03", OkExigido());
        QCOMPARE(l.size(), 1);
        QVERIFY(l[0].idRepasse > 0);
        // The stored 890.00 and its 10.00 discount remain, while the new calculation gives 1000.00
        // - 100.00 = 900.00. The discount items are read live, so that list is empty although the
        // stored total is not.
        QCOMPARE(l[0].valor, qint64(89000));
        QCOMPARE(l[0].descontos, qint64(1000));
        QCOMPARE(l[0].valorCalculado, qint64(90000));
        QVERIFY(l[0].itensDesconto.isEmpty());
        QCOMPARE(l[0].repassadoEm, QStringLiteral("2025-04-02"));
        QCOMPARE(l[0].forma, QStringLiteral("pix"));
        // The note is trimmed of its outer spaces before it is saved.
        QCOMPARE(l[0].observacao, QStringLiteral("comprovante 9"));

        // Um contrato só com repasse gravado continua no mês.
        QVERIFY(Apoio::sql("DELETE FROM lancamentos"));
        l = Repasses::calcularMes("2025-03", OkExigido());
        QCOMPARE(l.size(), 1);
        QCOMPARE(l[0].valor, qint64(89000));
        QCOMPARE(l[0].valorCalculado, qint64(0));

        // With the entries and the discount gone, the stored transfer was all that kept the
        // contract in the month, so undoing it leaves the month empty.
        QVERIFY(Repasses::desfazer(l[0].idRepasse, &erro));
        QVERIFY(Repasses::calcularMes("2025-03", OkExigido()).isEmpty());
    }

    // Uma leitura do mês que falha não vira um mês com linhas a menos (sem o
    // desconto, sem o repasse feito, sem os donos, sem o inquilino).
    void leituraQueFalhaNaoDaMesCurto_data()
    {
        QTest::addColumn<QString>("tabela");
        for (const char* t :
            {"repasse_descontos", "repasses", "imovel_proprietarios", "contrato_pessoas"})
            QTest::newRow(t) << QString::fromLatin1(t);
    }
    void leituraQueFalhaNaoDaMesCurto()
    {
        QFETCH(QString, tabela);
        QVERIFY(dono(1, 10, "60"));
        QVERIFY(dono(1, 11, "40"));
        QVERIFY(contrato(5, 1, "10", "0", 20));
        QVERIFY(lancamento(5, "aluguel", "2025-03", "800.00", "2025-03-10"));
        QVERIFY(Repasses::incluirDesconto("2025-03", 5, "conserto", "Chuveiro", 5000));
        bool ok = false;
        QString erro;
        // The full read comes first to show that the setup yields two lines and sets ok, so the
        // empty list further down can be put down to the dropped table.
        QCOMPARE(Repasses::calcularMes("2025-03", &ok, &erro).size(), 2);
        QVERIFY(ok);

        QVERIFY(Apoio::sql(QStringLiteral("DROP TABLE ") + tabela));
        // An empty list is also what a month without movement returns, so callers have to look at
        // ok to tell a failure from a quiet month.
        QVERIFY(Repasses::calcularMes("2025-03", &ok, &erro).isEmpty());
        QVERIFY(!ok);
        QVERIFY2(erro.startsWith(QStringLiteral("Não foi possível ler os repasses do mês: ")),
            qPrintable(erro));
        QVERIFY2(erro.contains(tabela), qPrintable(erro));
        // Cleared so that the last check proves linhasDoContrato fills in a reason of its own.
        erro.clear();
        QVERIFY(Repasses::linhasDoContrato("2025-03", 5, &ok, &erro).isEmpty());
        QVERIFY(!ok);
        QVERIFY(!erro.isEmpty());
        // The summary is a single struct and cannot come back empty like a list; idContrato 0 is
        // its sign that nothing was read.
        QCOMPARE(Repasses::calcularContrato(5, "2025-03", &ok).idContrato, qint64(0));
        QVERIFY(!ok);
    }

    // Um item do escritório que entra na base da taxa: com o catálogo que não
    // se lê, a base das marcas padrão deixaria o item de fora e a taxa sairia
    // menor. Nenhuma conta dá valor; o motivo diz que foram os itens.
    void catalogoQueNaoSeLeNaoDaValor_data()
    {
        // The text picks the branch of the taxa lambda below, so the same scenario runs through
        // five entry points.
        QTest::addColumn<QString>("conta");
        QTest::newRow("mês") << "mes";
        QTest::newRow("linhas do contrato") << "contrato";
        QTest::newRow("contrato no mês") << "contratoMes";
        QTest::newRow("retido no ano") << "ano";
        QTest::newRow("retido e recebido no ano") << "anoERecebido";
    }
    void catalogoQueNaoSeLeNaoDaValor()
    {
        QFETCH(QString, conta);
        QVERIFY(itemNaBaseDaTaxa("vistoria", "Taxa de vistoria"));
        QVERIFY(dono(1, 10, "100"));
        QVERIFY(contrato(5, 1, "10", "0", 20));
        QVERIFY(lancamento(5, "aluguel", "2025-03", "800.00", "2025-03-10"));
        QVERIFY(lancamento(5, "vistoria", "2025-03", "200.00", "2025-03-11"));
        QString erro;

        // O que a conta dá: a taxa do mês (ou do ano) do contrato 5.
        auto taxa = [&](bool* ok, QString* motivo) -> qint64 {
            // Each branch reduces its result to the fee in cents, with -1 for an empty result, so
            // that a missing value cannot be mistaken for a fee of zero.
            if (conta == "mes" || conta == "contrato") {
                const QList<Repasses::Linha> l = conta == "mes"
                    ? Repasses::calcularMes("2025-03", ok, motivo)
                    : Repasses::linhasDoContrato("2025-03", 5, ok, motivo);
                return l.isEmpty() ? -1 : l.first().taxaValor;
            }
            if (conta == "contratoMes") {
                const Repasses::ContratoMes c
                    = Repasses::calcularContrato(5, "2025-03", ok, motivo);
                // The contract summary is read through its base, so the 10% rate of this contract
                // is applied here by hand: 100000 / 10 = 10000.
                return c.idContrato == 0 ? -1 : c.baseTaxa / 10;
            }
            Repasses::RecebidoNoAno recebido;
            const Repasses::Retido r = conta == "ano"
                ? Repasses::retidoNoAno(2025, ok, motivo)
                : Repasses::retidoERecebidoNoAno(2025, &recebido, ok, motivo);
            // The key is contract 5, owner 10 and month 3, for March.
            return r.isEmpty() ? -1 : r.value({5, 10, 3});
        };
        // Depois de um minuto, longe de qualquer cópia do catálogo já guardada.
        const QDateTime depois = QDateTime::currentDateTime().addSecs(60);
        // Fixing the clock makes the age of the cached catalogue depend on the test and not on how
        // fast it runs.
        RelogioDeTeste::fixar(depois);
        bool ok = false;
        // Rent and inspection are both in the base: 10% of 800.00 + 200.00 is 100.00. With the
        // inspection left out it would be 80.00.
        QCOMPARE(taxa(&ok, &erro), qint64(10000));
        QVERIFY2(ok, qPrintable(erro));

        // Taking the table away is not enough by itself, since the successful call above may have
        // left a fresh copy in memory; the clock must also move forward before the next call.
        QVERIFY(Apoio::sql("ALTER TABLE itens_cobranca RENAME TO itens_cobranca_fora"));
        // A cópia em memória já passou do prazo: não há de onde tirar as marcas.
        RelogioDeTeste::fixar(depois.addSecs(21));
        erro.clear();
        QCOMPARE(taxa(&ok, &erro), qint64(-1));
        QVERIFY(!ok);
        QVERIFY2(erro.contains(QStringLiteral("os itens de cobrança: ")), qPrintable(erro));
        QVERIFY2(erro.contains(QStringLiteral("itens_cobranca")), qPrintable(erro));
    }

    // Reading one contract must give the same figures as picking its lines out of the whole month.
    // Contract 6 is there to show that the other contract is filtered out: the month has three
    // lines and contract 5 has two.
    void linhasDoContratoIgualAoMes()
    {
        QVERIFY(dono(1, 10, "70"));
        QVERIFY(dono(1, 11, "30"));
        QVERIFY(imovel(2, "Casa 2"));
        QVERIFY(dono(2, 10, "100"));
        QVERIFY(contrato(5, 1, "8", "300.00", 20));
        QVERIFY(contrato(6, 2, "10"));
        QVERIFY(lancamento(5, "aluguel", "2025-03", "1000.00", "2025-03-05"));
        QVERIFY(lancamento(6, "aluguel", "2025-03", "700.00", "2025-03-06"));
        const QList<Repasses::Linha> mes = Repasses::calcularMes("2025-03", OkExigido());
        QCOMPARE(mes.size(), 3);
        const QList<Repasses::Linha> so5 = Repasses::linhasDoContrato("2025-03", 5, OkExigido());
        QCOMPARE(so5.size(), 2);
        for (const Repasses::Linha& l : so5) {
            const Repasses::Linha* m = linhaDe(mes, 5, l.idPessoa);
            QVERIFY(m);
            QCOMPARE(l.valor, m->valor);
            QCOMPARE(l.intermediacao, m->intermediacao);
            QCOMPARE(l.imovel, m->imovel);
            QCOMPARE(l.inquilino, m->inquilino);
        }
        // The summary covers the contract as a whole, before the 70/30 split: 1000.00 received and
        // the full 300.00 of brokerage. March is the first rent, so the fee base is zero.
        const Repasses::ContratoMes c = Repasses::calcularContrato(5, "2025-03", OkExigido());
        QCOMPARE(c.recebido, qint64(100000));
        QCOMPARE(c.intermediacao, qint64(30000));
        QCOMPARE(c.baseTaxa, qint64(0));
        QCOMPARE(c.imovel, QStringLiteral("Casa 1"));
    }

    void descontoGuardaTextoETipo()
    {
        QVERIFY(contrato(5, 1, "10"));
        const QString longo = QStringLiteral("  ") + QString(150, QLatin1Char('x'));
        QVERIFY(Repasses::incluirDesconto("2025-03", 5, "boleto", longo, 1));
        const QList<Repasses::Desconto> d = Repasses::descontos("2025-03", 5, OkExigido());
        QCOMPARE(d.size(), 1);
        // Trimming comes before the cut to 120 characters. Cutting first would keep the two
        // leading spaces and leave just 118 letters.
        QCOMPARE(d[0].descricao, QString(120, QLatin1Char('x')));
        // A type that is not in the list of discount types is saved as "outro" instead of being
        // refused.
        QCOMPARE(d[0].tipo, QStringLiteral("outro"));
        // Blanks the type directly in the table to show that reading also falls back to "outro",
        // for rows that were not written by incluirDesconto.
        QVERIFY(Apoio::sql("UPDATE repasse_descontos SET tipo = ''"));
        QCOMPARE(Repasses::descontos("2025-03", 5, OkExigido())[0].tipo, QStringLiteral("outro"));
        QVERIFY(Repasses::excluirDesconto(d[0].id));
        QVERIFY(Repasses::excluirDesconto(d[0].id)); // já não existe: tudo bem
        QVERIFY(Repasses::descontos("2025-03", 5, OkExigido()).isEmpty());
    }

    // Unknown codes are handled in two ways: a payment form comes back as it was given, while a
    // discount type comes back empty. Discount types are also case-sensitive, so "IPTU" is not the
    // "iptu" used elsewhere.
    void rotulosEAjudantes()
    {
        QCOMPARE(Repasses::rotuloForma("boleto"), QStringLiteral("boleto"));
        QCOMPARE(Repasses::rotuloForma("pix"), QStringLiteral("PIX"));
        QCOMPARE(Repasses::rotuloForma("PIX"), QStringLiteral("PIX"));
        QVERIFY(Repasses::rotuloTipoDesconto("boleto").isEmpty());
        QVERIFY(Repasses::rotuloTipoDesconto("IPTU").isEmpty());
        QCOMPARE(Repasses::fimDoMes("2024-02"), QStringLiteral("2024-02-29"));
        // An impossible month gives an empty text, not a date rolled over into the next year.
        QVERIFY(Repasses::fimDoMes("2024-13").isEmpty());
        QCOMPARE(Texto::dinheiro(123450), QStringLiteral("R$ 1.234,50"));
        QCOMPARE(Texto::dinheiro(-5), QStringLiteral("R$ -0,05"));
        // The parts are competência, contract and person, without padding. The same format is
        // stored in contas_pagar.chave_repasse and links a bill to its transfer, so changing it
        // would cut existing bills off from theirs.
        QCOMPARE(Repasses::chave("2025-03", 57, 112), QStringLiteral("2025-03|57|112"));
    }

    // A conta a pagar do repasse segue a marcação, numa transação só.
    void marcarEDesfazerComAConta_data()
    {
        QTest::addColumn<QString>("pagoAntes");
        QTest::addColumn<QString>("pagoDepois");
        QTest::addColumn<QString>("valorPagoDepois");
        QTest::newRow("aberta sai paga com o líquido") << ""
                                                       << "2025-04-02"
                                                       << "900";
        QTest::newRow("paga fica como estava") << "2025-04-01"
                                               << "2025-04-01"
                                               << "123";
    }

    // Marking settles an open bill with the transfer's date and net value, 1000.00 - 100.00 =
    // 900.00, but leaves a bill that was already paid with its own date and 123.00.
    void marcarEDesfazerComAConta()
    {
        QFETCH(QString, pagoAntes);
        QFETCH(QString, pagoDepois);
        QFETCH(QString, valorPagoDepois);
        QVERIFY(dono(1, 10, "100"));
        QVERIFY(contrato(5, 1, "10"));
        QVERIFY(lancamento(5, "aluguel", "2025-03", "1000.00", "2025-03-05"));
        QVERIFY(
            Apoio::sql("INSERT INTO contas_pagar (id, descricao, chave_repasse, valor, pago_em, "
                       "valor_pago, forma) VALUES (1, 'Repasse', '2025-03|5|10', '900.00', ?, "
                       "?, ?)",
                {pagoAntes, pagoAntes.isEmpty() ? "0" : "123.00",
                    pagoAntes.isEmpty() ? "" : "boleto"}));
        const QList<Repasses::Linha> l = Repasses::calcularMes("2025-03", OkExigido());
        QString erro;
        QVERIFY2(Repasses::marcarRepassado("2025-03", l[0], QDate(2025, 4, 2), "pix", "", &erro),
            qPrintable(erro));
        QCOMPARE(Apoio::texto("SELECT pago_em, valor_pago FROM contas_pagar"),
            pagoDepois + "|" + valorPagoDepois);

        // Uma segunda marcação é recusada e não mexe em nada.
        QVERIFY(
            !Repasses::marcarRepassado("2025-03", l[0], QDate(2025, 5, 9), "cheque", "", &erro));
        // The line in l was read before the first marking and does not know about it, so the
        // refusal has to come from what the database holds.
        QVERIFY(!erro.isEmpty());
        QCOMPARE(Apoio::texto("SELECT repassado_em, forma, valor FROM repasses"),
            QStringLiteral("2025-04-02|pix|900"));

        // The month is calculated again because the old line has no idRepasse to undo.
        const qint64 id = Repasses::calcularMes("2025-03", OkExigido())[0].idRepasse;
        QVERIFY2(Repasses::desfazer(id, &erro), qPrintable(erro));
        // Undoing reopens the bill in both rows, clearing date, amount and form, even where it had
        // been paid before the transfer was marked.
        QCOMPARE(Apoio::texto("SELECT pago_em, valor_pago, forma FROM contas_pagar"),
            QStringLiteral("|0|"));
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM repasses").toInt(), 0);
    }

    // The trigger makes the update of the bill fail, which shows that the bill and the transfer
    // are saved or dropped together, in both directions.
    void baixaQueFalhaNaoGravaORepasse()
    {
        QVERIFY(dono(1, 10, "100"));
        QVERIFY(contrato(5, 1, "10"));
        QVERIFY(lancamento(5, "aluguel", "2025-03", "1000.00", "2025-03-05"));
        QVERIFY(Apoio::sql("INSERT INTO contas_pagar (id, descricao, chave_repasse, valor) "
                           "VALUES (1, 'Repasse', '2025-03|5|10', '900.00')"));
        QVERIFY(Apoio::sql("CREATE TRIGGER trava BEFORE UPDATE ON contas_pagar "
                           "BEGIN SELECT RAISE(ABORT, 'conta travada'); END"));
        const QList<Repasses::Linha> l = Repasses::calcularMes("2025-03", OkExigido());
        QString erro;
        QVERIFY(!Repasses::marcarRepassado("2025-03", l[0], QDate(2025, 4, 2), "pix", "", &erro));
        // The database's own message has to reach the caller, so the user learns why the marking
        // failed.
        QVERIFY2(erro.contains("conta travada"), qPrintable(erro));
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM repasses").toInt(), 0);
        QCOMPARE(Apoio::texto("SELECT pago_em FROM contas_pagar"), QString());

        // Desfazer também não apaga o repasse quando a conta não reabre.
        QVERIFY(Apoio::sql("DROP TRIGGER trava"));
        // The same line can be used again because the failed attempt left no transfer behind.
        QVERIFY(Repasses::marcarRepassado("2025-03", l[0], QDate(2025, 4, 2), "pix", "", &erro));
        // The trigger returns only after the marking has succeeded; put back earlier, it would
        // block that step and leave nothing to undo.
        QVERIFY(Apoio::sql("CREATE TRIGGER trava BEFORE UPDATE ON contas_pagar "
                           "BEGIN SELECT RAISE(ABORT, 'conta travada'); END"));
        const qint64 id = Repasses::calcularMes("2025-03", OkExigido())[0].idRepasse;
        QVERIFY(!Repasses::desfazer(id, &erro));
        QVERIFY2(erro.contains("conta travada"), qPrintable(erro));
        // The transfer must survive the failed undo; otherwise the bill would stay paid for a
        // transfer that no longer exists.
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM repasses").toInt(), 1);
    }
};

// The .moc include has to stay after the class: it is declared in a .cpp file with Q_OBJECT, and
// its generated code needs the full definition.
QTEST_MAIN(TstRepassesCalculo)
#include "tst_repasses_calculo.moc"
