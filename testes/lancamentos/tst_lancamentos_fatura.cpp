/*
 * Tests the monthly invoice from stored entries to the finished document. Fatura::montar is
 * checked first on its own, for totals, due date, reference, PIX request and exact HTML;
 * FaturaTela::gerar is then run as the screen does it, up to the message box, the opened PDF and
 * the row in documentos_emitidos. The tests fill their database through the local helpers montar
 * and lancar. A fake PIX provider, registered once for the class, records each request in pedidos,
 * which is emptied before every test.
 */
#include "Apoio.h"
#include "ArquivosAbertos.h"
#include "Fatura.h"
#include "FaturaTela.h"
#include "LancamentosServicos.h"
#include "Modais.h"
#include "ModelosDocumento.h"
#include "Programa.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTest>

// A fatura do mês: as contas, o HTML, o PIX e a linha em documentos_emitidos.
namespace {

using Apoio::sql;
using Apoio::texto;

// One call received by the fake PIX provider, kept so a test can check how many requests were made
// and for what amount in centavos.
struct PedidoPix
{
    QString referencia;
    QString competencia;
    qint64 centavos = 0;
};

// Contrato 7 (imóvel 10 de Ana, pago por Carla <&>); cota 30 (imóvel 12),
// paga por Davi; escritório sem nome.
bool montar()
{
    // The && chain stops at the first insert that fails, so the caller's QVERIFY catches it. The
    // name in meu_cadastro is left empty to exercise the invoice's fallback wording. No contract
    // row is inserted here; 7 only enters as the id given to lancar.
    return sql("INSERT INTO pessoas (id, nome, cpf_cnpj, tipo_pessoa) VALUES "
               "(3, 'Carla <&>', '123.456.789-00', 'PF'), (4, 'Davi', '', 'PF')")
        && sql("INSERT INTO imoveis (id, id_grupo, identificacao, endereco, nr) VALUES "
               "(10, 0, 'Apto 1', 'Rua A', '5'), (12, 0, 'Casa 1', 'Rua C', '1')")
        && sql("INSERT INTO cotas (id, id_imovel, id_responsavel) VALUES (30, 12, 0)")
        && sql("INSERT INTO meu_cadastro (id, nome, cpf_cnpj, tipo_pessoa, creci, telefone, "
               "email) VALUES (1, '', '99.888.777/0001-66', 'PJ', 'J-123', '(41) 3333-0000', "
               "'a@b.c')");
}

// Inserts one entry, with the competência fixed at 2025-03 so that all entries of a test fall in
// the same invoice month. A contrato or cota of 0 means the entry has none. Amounts are decimal
// text in reais, whereas the invoice totals are in centavos.
bool lancar(qint64 id, qint64 contrato, qint64 cota, qint64 pessoa, qint64 imovel,
    const QString& tipo, const QString& descricao, const QString& valor, const QString& pago,
    const QString& situacao, const QString& vencimento, const QString& pagoEm = QString())
{
    // The bound values follow the column list and not the parameter order: pessoa and imovel come
    // before contrato and cota, and vencimento before situacao. A change to the columns must be
    // made in both places.
    return sql("INSERT INTO lancamentos (id, competencia, id_pessoa, id_imovel, id_contrato, "
               "id_cota, tipo, descricao, valor, valor_pago, vencimento, situacao, pago_em) VALUES "
               "(?, '2025-03', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {id, pessoa, imovel, contrato, cota, tipo, descricao, valor, pago, vencimento, situacao,
            pagoEm});
}

} // namespace

class TstLancamentosFatura : public QObject
{
    Q_OBJECT

    QList<PedidoPix> pedidos;

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        // The registration outlives a single test, so a test that removes the provider has to put
        // it back.
        LancamentosServicos::registrarPixCopiaECola(
            [this](const QString& r, const QString& c, qint64 centavos, bool* ok) {
                *ok = true;
                // The returned text deliberately holds <, > and &, so the tests can see whether
                // the invoice escapes it. Contract 7 with 12000 centavos gives PIX<C-7>&12000.
                pedidos << PedidoPix{r, c, centavos};
                return QStringLiteral("PIX<%1>&%2").arg(r).arg(centavos);
            });
    }
    // Qt Test calls this before each test, so the counts in pedidos refer to that test alone.
    void init() { pedidos.clear(); }
    // Runs after each test, also a failed one, so an expected message box that never came is not
    // left waiting for the next test.
    void cleanup() { Modais::cancelarTodos(); }

    // One paid, one open and one cancelled entry of the same contract and month, which together
    // show what counts towards each figure.
    void contrato()
    {
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        QVERIFY(lancar(100, 7, 0, 3, 10, QStringLiteral("aluguel"), QStringLiteral("Aluguel"),
            QStringLiteral("1500.00"), QStringLiteral("1500.00"), QStringLiteral("pago"),
            QStringLiteral("2025-04-10"), QStringLiteral("2025-04-08")));
        QVERIFY(
            lancar(101, 7, 0, 3, 10, QStringLiteral("iptu"), QString(), QStringLiteral("120.00"),
                QStringLiteral("0"), QStringLiteral("aberto"), QStringLiteral("2025-04-15")));
        QVERIFY(lancar(102, 7, 0, 3, 10, QStringLiteral("extra"), QStringLiteral("Cancelado"),
            QStringLiteral("999.00"), QStringLiteral("0"), QStringLiteral("cancelado"),
            QStringLiteral("2025-04-01")));
        Fatura::Pronta p;
        // The id is that of the IPTU entry, yet the invoice covers every entry of the contract's
        // month that is not cancelled.
        QCOMPARE(Fatura::montar(101, &p), Fatura::Montagem::Pronta);
        // 1500.00 plus 120.00 gives 162000 centavos; the cancelled 999.00 stays out. Only the open
        // 120.00 remains to be paid.
        QCOMPARE(p.total, qint64(162000));
        QCOMPARE(p.aPagar, qint64(12000));
        // The earliest due date wins, 10 April over 15 April. The cancelled entry's 1 April is
        // earlier still but is ignored.
        QCOMPARE(p.vencimento, QDate(2025, 4, 10)); // o do pago também conta
        QCOMPARE(p.referencia, QStringLiteral("C-7"));
        QCOMPARE(p.contexto, QStringLiteral("contrato"));
        QCOMPARE(p.idRegistro, qint64(7));
        // A single request for the whole invoice, for the amount still owed and not for the total.
        QCOMPARE(pedidos.size(), 1);
        QCOMPARE(pedidos.first().referencia, QStringLiteral("C-7"));
        QCOMPARE(pedidos.first().competencia, QStringLiteral("2025-03"));
        QCOMPARE(pedidos.first().centavos, qint64(12000));
        QVERIFY(p.html.contains(QStringLiteral(
            "<tr><td>Aluguel</td><td>Aluguel</td><td "
            "align='right' style='white-space:nowrap'>R$\u00a01.500,00</td><td>pago em "
            "08/04/2025</td></tr>")));
        // Sem descrição, o nome do item nas duas células.
        QVERIFY(p.html.contains(QStringLiteral(
            "<tr><td>IPTU</td><td>IPTU</td><td "
            "align='right' style='white-space:nowrap'>R$\u00a0120,00</td><td></td></tr>")));
        // The word is the cancelled entry's description, so its absence shows that the whole line
        // was left out.
        QVERIFY(!p.html.contains(QStringLiteral("Cancelado")));
        QVERIFY(p.html.contains(QStringLiteral("Total do mês: R$\u00a01.620,00<br><span "
                                               "class='total'>A pagar: R$\u00a0120,00</span>")));
        // The name was stored as Carla <&>. Without escaping, the HTML would take part of it for a
        // tag.
        QVERIFY(p.html.contains(QStringLiteral("<b>Para:</b> Carla &lt;&amp;&gt; (CPF "
                                               "123.456.789-00)")));
        QVERIFY(p.html.contains(QStringLiteral("<br><b>Contrato de locação nº</b> 7<br>")));
        QVERIFY(p.html.contains(QStringLiteral("<b>Vencimento:</b> 10/04/2025</p>")));
        // The provider's text must be escaped too, and the amount appears as plain 12000, with no
        // thousands separator.
        QVERIFY(
            p.html.contains(QStringLiteral("monospace; font-size: 8pt;'>PIX&lt;C-7&gt;&amp;12000"
                                           "</span>")));
        QVERIFY(p.html.contains(QStringLiteral("<td><img src='data:image/png;base64,")));
        QVERIFY(p.html.contains(QStringLiteral("CNPJ 99.888.777/0001-66 · CRECI J-123<br>(41) "
                                               "3333-0000 · a@b.c")));
        // With no name in meu_cadastro the closing sentence falls back to "a administradora"; the
        // cota test fills the name in and sees it used.
        QVERIFY(p.html.contains(QStringLiteral("fale com a administradora.</p>")));
        QVERIFY(p.nomeArquivo.startsWith(QStringLiteral("Fatura 2025-03 - Apto 1")));
    }

    // The tenant paid 1530.00 on a 1500.00 entry. The extra 30.00 must not make the amount owed
    // negative, and with nothing owed no PIX is requested. The entry has no due date, which is
    // printed as a dash.
    void tudoPago()
    {
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        QVERIFY(lancar(100, 7, 0, 3, 10, QStringLiteral("aluguel"), QStringLiteral("Aluguel"),
            QStringLiteral("1500.00"), QStringLiteral("1530.00"), QStringLiteral("pago"), QString(),
            QStringLiteral("2025-04-08")));
        Fatura::Pronta p;
        QCOMPARE(Fatura::montar(100, &p), Fatura::Montagem::Pronta);
        QCOMPARE(p.aPagar, qint64(0));
        QVERIFY(pedidos.isEmpty());
        QVERIFY(p.html.contains(QStringLiteral("A pagar: R$\u00a00,00")));
        QVERIFY(p.html.contains(QStringLiteral("<p><b>✔ Este mês está pago.</b></p>")));
        QVERIFY(!p.html.contains(QStringLiteral("Pague com PIX")));
        QVERIFY(p.html.contains(QStringLiteral("<b>Vencimento:</b> —</p>")));
    }

    // An entry with a cota and no contract is filed under the person (4) instead of the contract,
    // takes the reference U-30 and shows no contract number.
    void cota()
    {
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        QVERIFY(sql("UPDATE meu_cadastro SET nome = 'Boa & Cia'"));
        QVERIFY(lancar(200, 0, 30, 4, 12, QStringLiteral("condominio"), QStringLiteral("Cota"),
            QStringLiteral("300.00"), QStringLiteral("100.00"), QStringLiteral("aberto"),
            QStringLiteral("2025-04-05")));
        Fatura::Pronta p;
        QCOMPARE(Fatura::montar(200, &p), Fatura::Montagem::Pronta);
        QCOMPARE(p.contexto, QStringLiteral("pessoa"));
        QCOMPARE(p.idRegistro, qint64(4));
        QCOMPARE(p.referencia, QStringLiteral("U-30"));
        // 300.00 less the 100.00 already paid leaves 200.00, although the entry is still "aberto".
        QCOMPARE(p.aPagar, qint64(20000)); // o valor menos o já pago
        QVERIFY(!p.html.contains(QStringLiteral("Contrato de locação")));
        QVERIFY(p.html.contains(QStringLiteral("fale com Boa &amp; Cia.</p>")));
    }

    void semPix()
    {
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        // An empty function takes the provider away. The invoice must still be ready, merely
        // without the PIX block.
        LancamentosServicos::registrarPixCopiaECola({});
        QVERIFY(lancar(100, 7, 0, 3, 10, QStringLiteral("aluguel"), QStringLiteral("Aluguel"),
            QStringLiteral("1500.00"), QStringLiteral("0"), QStringLiteral("aberto"),
            QStringLiteral("2025-04-10")));
        Fatura::Pronta p;
        QCOMPARE(Fatura::montar(100, &p), Fatura::Montagem::Pronta);
        QVERIFY(!p.html.contains(QStringLiteral("Pague com PIX")));
        // A missing PIX block must not be taken for a settled month: the rent is still open here.
        QVERIFY(!p.html.contains(QStringLiteral("Este mês está pago")));
        // Registers the fake provider again, because the tests that follow share it and
        // guardaEAbre looks for "Pague com PIX" in the PDF.
        initTestCase();
    }

    // Two cases where there is nothing to invoice: an entry tied to neither contract nor cota, and
    // a contract month whose only entry is cancelled.
    void mensagens_data()
    {
        QTest::addColumn<qint64>("contrato");
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<QString>("texto");
        QTest::newRow("avulso") << qint64(0) << "aberto"
                                << "A fatura é do mês de um contrato ou de uma cota de condomínio. "
                                   "Para um lançamento avulso, use o recibo.";
        QTest::newRow("só cancelados") << qint64(7) << "cancelado"
                                       << "Não há lançamentos deste contrato no mês.";
    }
    void mensagens()
    {
        QFETCH(qint64, contrato);
        QFETCH(QString, situacao);
        QFETCH(QString, texto);
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        QVERIFY(lancar(100, contrato, 0, 3, 10, QStringLiteral("aluguel"), QStringLiteral("A"),
            QStringLiteral("1.00"), QStringLiteral("0"), situacao, QStringLiteral("2025-04-10")));
        QWidget pai;
        // Prepared before gerar, since a modal box holds the call until someone answers it.
        auto caixa = Modais::clicar(QMessageBox::Ok);
        FaturaTela::gerar(&pai, 100);
        QVERIFY(caixa->vista);
        QCOMPARE(caixa->titulo, QStringLiteral("Fatura"));
        QCOMPARE(caixa->texto, texto);
        // When the invoice is refused, no row may be left among the issued documents.
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM documentos_emitidos").toInt(), 0);
    }

    // O endereço do imóvel que não lê não sai em branco na fatura: ela não sai.
    void enderecoQueNaoLe()
    {
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        QVERIFY(lancar(100, 7, 0, 3, 10, QStringLiteral("aluguel"), QStringLiteral("Aluguel"),
            QStringLiteral("1500.00"), QStringLiteral("0"), QStringLiteral("aberto"),
            QStringLiteral("2025-04-10")));
        // Breaks the address lookup only. Imóvel 10 has id_grupo 0, but the read still names
        // grupos.complemento and fails without that column.
        QVERIFY(sql("ALTER TABLE grupos RENAME COLUMN complemento TO complemento_fora"));
        Fatura::Pronta p;
        QString erro;
        QCOMPARE(Fatura::montar(100, &p, &erro), Fatura::Montagem::NaoLida);
        QVERIFY2(erro.startsWith(QStringLiteral("Não foi possível ler o endereço do imóvel: ")),
            qPrintable(erro));
        // The output stays empty on failure, so a caller has no half-built invoice to show.
        QVERIFY(p.html.isEmpty());
    }

    void guardaEAbre()
    {
        // The stored PDF is read back with this external program, so the requirement is stated
        // before any other work.
        EXIGIR_FERRAMENTA(QStringLiteral("pdftotext"));
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        QVERIFY(lancar(100, 7, 0, 3, 10, QStringLiteral("aluguel"), QStringLiteral("Aluguel"),
            QStringLiteral("1500.00"), QStringLiteral("0"), QStringLiteral("aberto"),
            QStringLiteral("2025-04-10")));
        ArquivosAbertos abertos;
        QWidget pai;
        Modais::FechaCaixas fecha;
        FaturaTela::gerar(&pai, 100);
        // The second call is deliberate: issuing the same invoice again opens another file and
        // stores another row, without replacing the first.
        FaturaTela::gerar(&pai, 100);
        QVERIFY(fecha.vistas.isEmpty());
        QCOMPARE(abertos.caminhos.size(), 2);
        QVERIFY(abertos.caminhos.first().endsWith(QStringLiteral(".pdf")));
        // Each row must have the contract as its context, a recorded size equal to the bytes
        // stored, content that starts like a PDF, and the expected file name. SQLite returns
        // comparisons as 1, hence the 1s in the expected text.
        QCOMPARE(texto("SELECT contexto, id_registro, tamanho = length(conteudo), substr(conteudo, "
                       "1, 5), nome_arquivo LIKE 'Fatura 2025-03 - %' FROM documentos_emitidos"),
            QStringLiteral("contrato|7|1|%PDF-|1\ncontrato|7|1|%PDF-|1"));
        // O texto do PDF guardado.
        const QString arquivo = QDir(banco.pasta().raiz()).filePath(QStringLiteral("f.pdf"));
        QFile f(arquivo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(Apoio::valor("SELECT conteudo FROM documentos_emitidos LIMIT 1").toByteArray());
        // Closing writes out what is still buffered; pdftotext opens the file by its path and
        // could otherwise find it incomplete.
        f.close();
        int codigo = 0;
        // "-" sends the text to standard output. simplified() turns line breaks and non-breaking
        // spaces into single spaces, so the check below can look for "R$ 1.500,00" with an
        // ordinary space.
        const QString lido = QString::fromUtf8(Apoio::rodarPrograma(QStringLiteral("pdftotext"),
                                                   {arquivo, QStringLiteral("-")}, &codigo))
                                 .simplified();
        QCOMPARE(codigo, 0);
        QVERIFY2(lido.contains(QStringLiteral("Fatura de março de 2025")), qPrintable(lido));
        // In the PDF the name reads as it was stored: the escapes belong to the HTML and must not
        // show on the page.
        QVERIFY(lido.contains(QStringLiteral("Carla <&>")));
        QVERIFY(lido.contains(QStringLiteral("Total do mês: R$ 1.500,00")));
        QVERIFY(lido.contains(QStringLiteral("Pague com PIX")));
    }

    // A linha que não foi gravada não é dita "guardada em Documentos".
    void naoGuardada()
    {
        Apoio::BancoTeste banco;
        QVERIFY(montar());
        QVERIFY(lancar(100, 7, 0, 3, 10, QStringLiteral("aluguel"), QStringLiteral("Aluguel"),
            QStringLiteral("1500.00"), QStringLiteral("0"), QStringLiteral("aberto"),
            QStringLiteral("2025-04-10")));
        // Only the insert into documentos_emitidos is refused. The PDF can still be created and
        // opened, so the user has to be told which half failed and why.
        QVERIFY(sql("CREATE TRIGGER recusa BEFORE INSERT ON documentos_emitidos BEGIN SELECT "
                    "RAISE(ABORT, 'sem espaço'); END"));
        ArquivosAbertos abertos;
        QWidget pai;
        auto caixa = Modais::clicar(QMessageBox::Ok);
        FaturaTela::gerar(&pai, 100);
        QVERIFY(caixa->vista);
        QVERIFY2(caixa->texto.startsWith(
                     QStringLiteral("A fatura abriu, mas não foi guardada em Documentos:")),
            qPrintable(caixa->texto));
        // The database's own reason must reach the message box, not just the general sentence.
        QVERIFY(caixa->texto.contains(QStringLiteral("sem espaço")));
    }
};

// Uses QTEST_MAIN and not the guiless variant because the tests create a QWidget and answer
// message boxes, which need a QApplication.
QTEST_MAIN(TstLancamentosFatura)
#include "tst_lancamentos_fatura.moc"
