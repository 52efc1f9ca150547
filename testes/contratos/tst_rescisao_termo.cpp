/*
 * Builds a termination statement from a hand-filled Acerto and a small test database, then checks
 * it twice: as text pulled back out of the PDF and as exact pieces of the HTML. Before each test,
 * init() opens a new database and adds contract 200 with its people, and cleanup() drops it, so a
 * test may delete rows or alter tables freely. The amounts come from exemplo(), while names,
 * documents and city come from the database, so the two must be changed together with the expected
 * strings.
 */
#include "Apoio.h"
#include "Escritorio.h"
#include "Imoveis.h"
#include "ModelosDocumento.h"
#include "OkExigido.h"
#include "Rescisao.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using Apoio::sql;

// O termo de rescisão: o texto do PDF de um acerto de exemplo contra o texto
// de conferência em dados/, e as partes que só entram em certos casos.
class TesteRescisaoTermo : public QObject
{
    Q_OBJECT

private slots:
    // The expected strings use Brazilian formats such as 2.207,33 and "20 de março"; fixing the
    // default locale keeps them independent of the machine's settings.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    void init();
    void cleanup() { banco.reset(); }
    void pdfConfereComAReferencia();
    void escapaOQueVemDoBanco();
    void soCreditosSemDataNemLinhasOpcionais();
    void semDebitosSoOTotal();
    void enderecoQueNaoLe();

private:
    // O acerto de exemplo: saída 20/03/2025, vencimento 25/03/2025, multa de
    // 2,5 aluguéis, uma cobrança em aberto, um débito, a caução e linhas zeradas.
    Rescisao::Acerto exemplo() const;
    // O texto numa linha só, com os espaços juntados.
    static QString normalizar(const QString& texto);

    std::unique_ptr<Apoio::BancoTeste> banco;
    Apoio::Escritorio::Pequeno esc;
};

void TesteRescisaoTermo::init()
{
    // The database must be open before anything below: montarPequeno() and sql() take no
    // connection argument. montarPequeno() also has to run before the inserts, which use the ids
    // it leaves in esc.
    banco = std::make_unique<Apoio::BancoTeste>();
    QVERIFY2(banco->aberto(), qPrintable(banco->erro()));
    QString erro;
    QVERIFY2(Apoio::Escritorio::montarPequeno(&esc, &erro), qPrintable(erro));
    // Contrato 200 no Apto 101 (de Ana; Bruno com a parte menor), com Carla e Diego.
    QVERIFY(sql("INSERT INTO contratos (id, id_imovel, inicio, valor_aluguel) VALUES (200, ?, "
                "'2024-03-10', 1500)",
        {esc.imoveis[0]}));
    QVERIFY(sql("INSERT INTO contrato_pessoas (id_contrato, id_pessoa, papel) VALUES (200, ?, "
                "'locatario'), (200, ?, 'locatario'), (200, ?, 'fiador')",
        {esc.pessoas[2], esc.pessoas[3], esc.pessoas[4]}));
    // The existing ownership drops to 70 so that the 30 inserted next brings the property to 100.
    QVERIFY(sql(
        "UPDATE imovel_proprietarios SET percentual = 70 WHERE id_imovel = ?", {esc.imoveis[0]}));
    QVERIFY(
        sql("INSERT INTO imovel_proprietarios (id_imovel, id_pessoa, percentual) VALUES (?, ?, 30)",
            {esc.imoveis[0], esc.pessoas[1]}));
    QVERIFY(sql("UPDATE pessoas SET cpf_cnpj = '111.444.777-35' WHERE id = ?", {esc.pessoas[0]}));
    QVERIFY(sql("UPDATE pessoas SET cpf_cnpj = '529.982.247-25' WHERE id = ?", {esc.pessoas[2]}));
    // One person covers two cases: the name needs HTML escaping, and the empty document must leave
    // no "()" after the name.
    QVERIFY(sql("UPDATE pessoas SET nome = 'Diego <Alves> & Filhos', cpf_cnpj = '' WHERE id = ?",
        {esc.pessoas[3]}));
    QVERIFY(sql("DELETE FROM meu_cadastro"));
    QVERIFY(sql("INSERT INTO meu_cadastro (id, nome, cpf_cnpj, cidade) VALUES (1, 'Imobiliária Sol "
                "& Mar', '12.345.678/0001-95', 'Florianópolis')"));
}

Rescisao::Acerto TesteRescisaoTermo::exemplo() const
{
    // Amounts are in centavos and agree with each other. Proportional rent: 150000 × 20 / 31 =
    // 96774. Fine: 2.5 × 150000 × 538 / 914 = 220733. The 914 days run from 10/03/2024 to
    // 09/09/2026 counting both ends, and the 538 are those after the exit on 20/03/2025.
    Rescisao::Acerto a;
    a.idContrato = 200;
    a.saida = QDate(2025, 3, 20);
    a.vencimento = QDate(2025, 3, 25);
    a.aluguel = 150000;
    a.diasUsados = 20;
    a.diasDoMes = 31;
    a.proporcional = 96774;
    a.fimPrazo = QDate(2026, 9, 9);
    a.diasPrazo = 914;
    a.diasFaltam = 538;
    a.multaAlugueis = 2.5;
    a.multa = 220733;
    a.emAberto = {{"Aluguel 02/2025 · vencimento 10/03/2025", 150000, false}};
    a.totalEmAberto = 150000;
    // The last value of an item picks its side: false is a debit of the tenant, true a credit. The
    // two zero items are there to prove that such lines are dropped.
    a.outros = {{"Pintura <sala> & quarto", 80000, false}, {"Limpeza", 0, false},
        {"Devolução da caução", 300000, true}, {"Benfeitoria", 0, true}};
    return a;
}

QString TesteRescisaoTermo::normalizar(const QString& texto)
{
    // As quebras do parágrafo justificado dependem da fonte: conta a sequência.
    return texto.simplified();
}

void TesteRescisaoTermo::pdfConfereComAReferencia()
{
    EXIGIR_FERRAMENTA(QStringLiteral("pdftotext"));
    QString erro;
    const QByteArray pdf = ModelosDocumento::htmlParaPdf(Rescisao::termoHtml(exemplo()), &erro);
    QVERIFY2(pdf.startsWith("%PDF-"), qPrintable(erro));
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath("termo.pdf");
    QFile f(arquivo);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(pdf);
    // Closing writes out what is still buffered; pdftotext opens the file by its path right after.
    f.close();
    QProcess p;
    // The final "-" sends the text to standard output, where it is read below.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), arquivo, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    const QString lido = normalizar(QString::fromUtf8(p.readAllStandardOutput()));

    QFile ref(QStringLiteral(VINDARA_DADOS_TESTE "/termo_rescisao.txt"));
    QVERIFY2(ref.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(ref.fileName()));
    // The property's description depends on the test database, so the reference file holds a
    // marker that is filled in here, before the spaces are joined.
    const QString esperado
        = normalizar(QString::fromUtf8(ref.readAll())
                         .replace("@IMOVEL", Imoveis::descricao(esc.imoveis[0], OkExigido())));
    // QCOMPARE shortens long strings in its message, so the whole text is printed first.
    if (lido != esperado)
        qWarning().noquote() << "lido do PDF:\n" << lido;
    QCOMPARE(lido, esperado);
}

void TesteRescisaoTermo::escapaOQueVemDoBanco()
{
    const QString h = Rescisao::termoHtml(exemplo());
    QVERIFY(h.contains("Diego &lt;Alves&gt; &amp; Filhos"));
    QVERIFY(h.contains("Pintura &lt;sala&gt; &amp; quarto"));
    QVERIFY(
        h.contains("<b>Administradora:</b> Imobiliária Sol &amp; Mar (12.345.678/0001-95)<br>"));
    QVERIFY(h.contains("<b>Locador(a):</b> Ana Souza (111.444.777-35); Bruno Lima<br>"));
    QVERIFY(h.contains("<b>Locatário(a):</b> Carla Dias (529.982.247-25); Diego &lt;Alves&gt; "
                       "&amp; Filhos<br>"));
    QVERIFY(!h.contains("<Alves>"));
    QVERIFY(h.contains(": 2,5 aluguéis, proporcional a 538 de 914 dias que faltavam (prazo até "
                       "09/09/2026)</td><td class='v'>R$\u00a02.207,33</td>"));
    // Linhas de zero ficam fora; o saldo a pagar leva a data.
    QVERIFY(!h.contains("Limpeza"));
    QVERIFY(!h.contains("Benfeitoria"));
    // Debits 96774 + 220733 + 150000 + 80000 = 547507, less the 300000 deposit, leave 247507 to
    // pay.
    QVERIFY(
        h.contains("<h3>Saldo</h3><p><b>A pagar pelo(a) locatário(a): R$\u00a02.475,07</b>, até "
                   "25/03/2025.</p>"));
    QVERIFY(h.contains("<p align='right'>Florianópolis, 20 de março de 2025.</p>"));
    QVERIFY(h.contains("Contrato de locação nº 200, iniciado em 10/03/2024</span>"));
    QVERIFY(!h.contains("<img"));
    QCOMPARE(h.count("______________________________<br>"), 4);

    // Com 3 aluguéis, o número sai sem casas.
    Rescisao::Acerto tres = exemplo();
    tres.multaAlugueis = 3;
    QVERIFY(Rescisao::termoHtml(tres).contains(": 3 aluguéis, proporcional"));
}

void TesteRescisaoTermo::soCreditosSemDataNemLinhasOpcionais()
{
    QVERIFY(sql("DELETE FROM imovel_proprietarios"));
    // With no name the administrator's line disappears, and with no city the closing line starts
    // at the date.
    QVERIFY(sql("UPDATE meu_cadastro SET nome = '', cidade = ''"));
    Rescisao::Acerto a = exemplo();
    a.aluguelPago = true;
    a.valorPago = 150000;
    a.multa = 0;
    a.emAberto.clear();
    a.totalEmAberto = 0;
    a.outros = {{"Devolução da caução", 300000, true}, {"Quase nada", 0, true}};
    const QString h = Rescisao::termoHtml(a);
    QVERIFY(!h.contains("Locador(a):</b>"));
    QVERIFY(!h.contains("Administradora:</b>"));
    QVERIFY(h.contains("<b>Locatário(a):</b> Carla Dias"));
    // With no debit left the table still appears, holding just its heading and a zero total.
    QVERIFY(
        h.contains("<h3>Débitos do(a) locatário(a)</h3><table width='100%'><tr><th>Descrição</th>"
                   "<th class='v'>Valor</th></tr><tr class='total'><td>Total dos "
                   "débitos</td><td class='v'>R$\u00a00,00</td></tr></table>"));
    // The whole month was paid but 20 of 31 days were used: 150000 − 96774 = 53226 comes back for
    // 11 days. With the 300000 deposit the credits reach 353226.
    QVERIFY(h.contains("<tr><td>Aluguel de 03/2025 já pago: 11 dias não usados</td><td "
                       "class='v'>R$\u00a0532,26</td></tr>"));
    QVERIFY(!h.contains("Quase nada"));
    QVERIFY(h.contains("<tr class='total'><td>Total dos créditos</td><td class='v'>R$\u00a0"
                       "3.532,26</td></tr></table>"));
    QVERIFY(h.contains("<p><b>A devolver ao(à) locatário(a): R$\u00a03.532,26</b>.</p>"));
    // The due date goes with an amount to be paid, not with one to be returned.
    QVERIFY(!h.contains(", até"));
    QVERIFY(h.contains("<p align='right'>20 de março de 2025.</p>"));
}

void TesteRescisaoTermo::semDebitosSoOTotal()
{
    Rescisao::Acerto a = exemplo();
    a.aluguelPago = true;
    // Paid exactly the proportional rent, so the difference is zero and the credits section must
    // vanish, unlike the debits table.
    a.valorPago = 96774;
    a.multa = 0;
    a.emAberto.clear();
    a.totalEmAberto = 0;
    a.outros.clear();
    const QString h = Rescisao::termoHtml(a);
    QVERIFY(!h.contains("Créditos do(a) locatário(a)"));
    QVERIFY(h.contains("<p><b>Sem saldo: as contas estão acertadas.</b></p>"));
}

// O endereço do imóvel que não lê não some do termo: o termo não sai.
void TesteRescisaoTermo::enderecoQueNaoLe()
{
    // Renaming a column makes the address query fail while the rest of the data stays readable.
    // The caller must get an empty string plus the reason, not a statement lacking the address.
    QVERIFY(sql("ALTER TABLE grupos RENAME COLUMN complemento TO complemento_fora"));
    QString erro;
    QVERIFY(Rescisao::termoHtml(exemplo(), &erro).isEmpty());
    QVERIFY2(erro.startsWith(QStringLiteral("Não foi possível ler o endereço do imóvel: ")),
        qPrintable(erro));
}

// Unlike the credit tests, this one lays out text for a PDF, and Qt's fonts need a GUI application
// object.
QTEST_MAIN(TesteRescisaoTermo)
#include "tst_rescisao_termo.moc"
