/*
 * Checks the yearly rent statement from the calculated figures to the stored and opened PDF. Some
 * cases take an InformeIr::Pessoa, read through pessoa() or built by hand, and look at the HTML
 * that InformeIr::informeHtml returns for it. Others call InformeIrTela::gerarPdf and look at the
 * traces it leaves: rows in documentos_emitidos, paths in m_ambiente->abertos and message boxes in
 * m_ambiente->caixas(). The environment is built anew before each test function and each data row,
 * so a case may drop a table or empty the registration without upsetting the next one.
 */
#include "Apoio.h"
#include "EscritorioInforme.h"
#include "InformeIr.h"
#include "InformeIrTela.h"
#include "LerPdf.h"
#include "ModelosDocumento.h"
#include "Texto.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// O informe de uma pessoa: o HTML contra os arquivos desta pasta, o texto do
// PDF pelo pdftotext, o nome do arquivo e a linha em documentos_emitidos.
class TstInformePdf : public QObject
{
    Q_OBJECT

    std::unique_ptr<EscritorioInforme::Ambiente> m_ambiente;

    // Line feeds are stripped, so the reference file may be wrapped for reading while the
    // generated HTML is compared as one long line. A file that does not open yields a text with
    // its name, which then shows up in the failed comparison.
    static QString referencia(const QString& nome)
    {
        QFile f(QStringLiteral(INFORME_DADOS "/") + nome);
        if (!f.open(QIODevice::ReadOnly))
            return QStringLiteral("(não abriu %1)").arg(nome);
        return QString::fromUtf8(f.readAll()).remove(QLatin1Char('\n'));
    }
    // Runs the whole calculation for the year and picks one person by id. An id that is absent
    // gives a default Pessoa instead of an error, so a caller that needs the person should check
    // p.id, as html() does.
    static InformeIr::Pessoa pessoa(int ano, bool proprietarios, qint64 id)
    {
        for (const InformeIr::Pessoa& p : InformeIr::calcularAno(ano, proprietarios))
            if (p.id == id)
                return p;
        return {};
    }
    // O texto do PDF pelo pdftotext; vazio se não rodou.
    static QString textoDoPdf(const QString& caminho)
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {caminho, QStringLiteral("-")});
        // A tool that does not start, takes over 30 seconds or exits with an error ends in the
        // same empty text.
        if (!p.waitForFinished(30000) || p.exitCode() != 0)
            return {};
        // simplified() turns each run of whitespace, line breaks and no-break spaces included,
        // into one plain space. That is why the expected pieces can spell a table row as "Março R$
        // 500,00 R$ 50,00 R$ 450,00".
        return QString::fromUtf8(p.readAllStandardOutput()).simplified();
    }
    int documentos()
    {
        return Apoio::valor("SELECT COUNT(*) FROM documentos_emitidos WHERE contexto = "
                            "'informe_ir'")
            .toInt();
    }

private slots:
    void init()
    {
        m_ambiente = std::make_unique<EscritorioInforme::Ambiente>();
        QString erro;
        QVERIFY2(m_ambiente->comecar(&erro), qPrintable(erro));
    }
    void cleanup() { m_ambiente.reset(); }

    void html_data()
    {
        QTest::addColumn<bool>("proprietario");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("arquivo");
        QTest::newRow("proprietária com dois contratos")
            << true << qint64(1) << "informe_ana_2024.html";
        QTest::newRow("inquilina com um contrato")
            << false << qint64(3) << "comprovante_carla_2024.html";
    }
    void html()
    {
        QFETCH(bool, proprietario);
        QFETCH(qint64, id);
        QFETCH(QString, arquivo);
        const InformeIr::Pessoa p = pessoa(2024, proprietario, id);
        // Stops here when the person was not found; otherwise the comparison below would show a
        // confusing difference against an empty statement.
        QCOMPARE(p.id, id);
        // The issue date is fixed, since a stored page cannot follow the day on which the test
        // runs.
        QCOMPARE(
            InformeIr::informeHtml(p, 2024, proprietario, QDate(2025, 2, 15)), referencia(arquivo));
    }

    void htmlLogotipoESemCadastro()
    {
        QVERIFY(Apoio::sql("UPDATE meu_cadastro SET logotipo = 'data:image/png;base64,iVBO'"));
        const InformeIr::Pessoa carla = pessoa(2024, false, 3);
        QVERIFY(InformeIr::informeHtml(carla, 2024, false)
                    .contains(QStringLiteral("<table width='100%'><tr><td width='90'><img "
                                             "src='data:image/png;base64,iVBO' height='60'></td>"
                                             "<td><h2>")));
        // carla stays the same object from here on; only the registration row goes away. The
        // changed output shows that informeHtml reads meu_cadastro on each call and still produces
        // a statement, without logo and source, when the table is empty.
        QVERIFY(Apoio::sql("DELETE FROM meu_cadastro"));
        const QString semCadastro = InformeIr::informeHtml(carla, 2024, false);
        QVERIFY(!semCadastro.contains(QStringLiteral("Fonte:")));
        QVERIFY(semCadastro.contains(QStringLiteral("<tr><td><h2>")));
        QVERIFY(semCadastro.contains(
            QStringLiteral("Locatário(a): <b>Carla Dias</b> · CPF/CNPJ 123.456.789-09</td>")));
    }

    void htmlPartesEDocumentos_data()
    {
        QTest::addColumn<double>("percentual");
        QTest::addColumn<QString>("documentos");
        QTest::addColumn<QString>("linha");
        QTest::newRow("99,99 %") << 99.99 << "1; 2"
                                 << "Locatário(a): A · CPF/CNPJ: 1; 2 · a sua parte no imóvel: "
                                    "99,99%</p>";
        // The share is written at 99.99 but dropped at 99.995, so a share that is a rounding step
        // away from 100 counts as the whole property.
        QTest::newRow("99,995 % é o imóvel todo") << 99.995 << ""
                                                  << "Locatário(a): A</p>";
        // A list holding only the separator has no document in it, so the CPF/CNPJ label must
        // vanish as well.
        QTest::newRow("documentos vazios") << 100.0 << "; "
                                           << "Locatário(a): A</p>";
        QTest::newRow("escapado") << 100.0 << "<b>&"
                                  << "Locatário(a): A · CPF/CNPJ: &lt;b&gt;&amp;</p>";
    }
    void htmlPartesEDocumentos()
    {
        QFETCH(double, percentual);
        QFETCH(QString, documentos);
        QFETCH(QString, linha);
        InformeIr::Pessoa p;
        p.id = 9;
        p.nome = QStringLiteral("<i>Zé & Cia</i>");
        InformeIr::Contrato& c = p.contrato(1);
        c.imovel = QStringLiteral("Sala <1>");
        c.contraparte = QStringLiteral("A");
        c.documentos = documentos;
        c.percentual = percentual;
        // Month 13 has no name, so its row must come out with an empty first cell rather than
        // fail. Amounts are in centavos: the rent of 100 is printed as R$ 1,00, with a no-break
        // space after the symbol.
        c.somarMes(13, 100, 10);
        const QString h = InformeIr::informeHtml(p, 2024, true);
        QVERIFY2(h.contains(linha), qPrintable(h));
        QVERIFY(h.contains(QStringLiteral("<b>&lt;i&gt;Zé &amp; Cia&lt;/i&gt;</b>")));
        QVERIFY(h.contains(QStringLiteral("<h3>Sala &lt;1&gt;</h3>")));
        QVERIFY(h.contains(QStringLiteral("<tr><td></td><td class='v'>R$\u00a01,00</td>")));
        // This person has a single contract, and the page then carries no grand total.
        QVERIFY(!h.contains(QStringLiteral("Total do ano")));
    }

    void nomeDoArquivo_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<bool>("proprietario");
        QTest::addColumn<QString>("arquivo");
        QTest::newRow("proprietária") << "Ana" << true << "Informe de aluguéis 2024 - Ana.pdf";
        QTest::newRow("inquilina") << "Ana" << false << "Aluguéis pagos 2024 - Ana.pdf";
        // The slash is removed, the leading space is trimmed and the double space becomes one. The
        // %1 must survive literally, which would fail if the name were put in the template before
        // another arg() call.
        QTest::newRow("barras e espaços")
            << " Ana/Bia  %1" << true << "Informe de aluguéis 2024 - AnaBia %1.pdf";
    }
    void nomeDoArquivo()
    {
        QFETCH(QString, nome);
        QFETCH(bool, proprietario);
        QFETCH(QString, arquivo);
        InformeIr::Pessoa p;
        p.nome = nome;
        QCOMPARE(InformeIr::nomeDoArquivo(p, 2024, proprietario), arquivo);
    }

    void dinheiro()
    {
        // The argument is in centavos: 5 gives 0,05 with both decimals filled, and a negative
        // amount carries its sign after the currency symbol.
        QCOMPARE(Texto::dinheiro(123456), QStringLiteral("R$ 1.234,56"));
        QCOMPARE(Texto::dinheiro(5), QStringLiteral("R$ 0,05"));
        QCOMPARE(Texto::dinheiro(-100), QStringLiteral("R$ -1,00"));
    }

    // Aluguéis de R$ 1.600,00 a R$ 4.100,00 e totais do ano acima de R$ 30.000,00:
    // cada valor volta do PDF inteiro numa linha, na ordem da tabela.
    void valorNuncaQuebraNoPdf_data()
    {
        QTest::addColumn<bool>("proprietario");
        QTest::newRow("proprietário") << true;
        QTest::newRow("inquilino") << false;
    }
    void valorNuncaQuebraNoPdf()
    {
        EXIGIR_FERRAMENTA(QStringLiteral("pdftotext"));
        QFETCH(bool, proprietario);
        InformeIr::Pessoa p;
        p.id = 1;
        p.nome = QStringLiteral("Ana Souza");
        p.cpfCnpj = QStringLiteral("529.982.247-25");
        QStringList esperados;
        // Records each amount in the order in which the table prints it, so the calls below must
        // follow the layout of the page: months, contract totals, then the totals of the year.
        auto valor = [&](qint64 centavos) { esperados << Texto::dinheiro(centavos); };
        for (qint64 id : {1, 2}) {
            InformeIr::Contrato& c = p.contrato(id);
            c.imovel = QStringLiteral("Casa %1").arg(id);
            c.contraparte = QStringLiteral("Bruno Lima");
            for (int mes = 1; mes <= 12; ++mes) {
                // Contract 1 climbs from 160000 in January through 182727 in February to 410000 in
                // December; multiplying before dividing keeps the steps even. Contract 2 stays at
                // 263456.
                const qint64 aluguel = id == 1 ? 160000 + (mes - 1) * 250000 / 11 : 263456;
                // An owner pays a tenth of the rent, plus one full rent in January. For contract 1
                // that is 16000 + 160000 = 176000 against a rent of 160000, so the net amount of
                // January is -16000 and a negative value is tested too.
                const qint64 taxa = proprietario ? aluguel / 10 + (mes == 1 ? aluguel : 0) : 0;
                c.somarMes(mes, aluguel, taxa, proprietario && mes == 1 ? aluguel : 0);
                valor(aluguel);
                if (proprietario) {
                    valor(taxa);
                    valor(aluguel - taxa);
                    // The brokerage has a line of its own below January, hence one more amount
                    // after the net one.
                    if (mes == 1)
                        valor(aluguel);
                }
            }
            valor(c.totalAluguel());
            // Guards the test data itself: the totals are 3419995 and 3161472 centavos, wide
            // enough to try the column. Smaller rents would let the test pass without proving
            // anything.
            QVERIFY(c.totalAluguel() > 3000000);
            if (proprietario) {
                valor(c.totalTaxa());
                valor(c.totalAluguel() - c.totalTaxa());
            }
            // somarMes works on the contract alone, so the totals of the person are added up by
            // hand here.
            p.totalAluguel += c.totalAluguel();
            p.totalTaxa += c.totalTaxa();
        }
        valor(p.totalAluguel);
        if (proprietario) {
            valor(p.totalTaxa);
            valor(p.totalAluguel - p.totalTaxa);
        }
        const QByteArray pdf = ModelosDocumento::htmlParaPdf(
            InformeIr::informeHtml(p, 2024, proprietario, QDate(2025, 2, 15)));
        QVERIFY(!pdf.isEmpty());
        QTemporaryDir pasta;
        QString erro;
        // The -layout option keeps the cells of a table row on one text line, which valoresEmLinha
        // relies on to return the amounts in reading order.
        const QString texto = LerPdf::poppler(pasta.path(), QStringLiteral("pdftotext"),
            {QStringLiteral("-layout")}, pdf, {QStringLiteral("-")}, &erro);
        QVERIFY2(!texto.isEmpty(), qPrintable(erro));
        QCOMPARE(LerPdf::valoresEmLinha(texto), esperados);
    }

    void pdfGuardadoEAberto()
    {
        EXIGIR_FERRAMENTA(QStringLiteral("pdftotext"));
        const InformeIr::Pessoa ana = pessoa(2024, true, 1);
        InformeIrTela::gerarPdf(nullptr, ana, 2024, true);
        QCOMPARE(m_ambiente->caixas().size(), 0);
        QCOMPARE(m_ambiente->abertos.size(), 1);
        QVERIFY(m_ambiente->abertos.first().endsWith(
            QStringLiteral("/Informe de aluguéis 2024 - Ana Souza.pdf")));
        // The fourth field is the result of comparing tamanho with the real length of the content,
        // so 1 means they agree. The last one is the length of a timestamp written like 2025-02-15
        // 10:30:00, which is 19 characters.
        QCOMPARE(Apoio::texto("SELECT contexto, id_registro, nome_arquivo, tamanho = "
                              "length(conteudo), length(criado_em) FROM documentos_emitidos"),
            QStringLiteral("informe_ir|1|Informe de aluguéis 2024 - Ana Souza.pdf|1|19"));
        QFile aberto(m_ambiente->abertos.first());
        QVERIFY(aberto.open(QIODevice::ReadOnly));
        // The opened file and the stored content must be the same bytes, not two separate
        // renderings.
        QCOMPARE(aberto.readAll(),
            Apoio::valor("SELECT conteudo FROM documentos_emitidos").toByteArray());

        const QString texto = textoDoPdf(m_ambiente->abertos.first());
        for (const char* pedaco : {"Informe de rendimentos de aluguéis · ano-calendário 2024",
                 "Beneficiário(a): Ana Souza · CPF/CNPJ 529.982.247-25",
                 "Fonte: Imobiliária Aurora & Filhos", "Apto 101 - Edifício Aurora",
                 "a sua parte no imóvel: 50,00%", "Março R$ 500,00 R$ 50,00 R$ 450,00",
                 "Maio R$ 1.530,00 R$ 122,40 R$ 1.407,60", "Total do ano",
                 "Taxas de administração e intermediação", "R$ 232,40 R$ 2.397,62"})
            QVERIFY2(texto.contains(QString::fromUtf8(pedaco)), qPrintable(texto));

        InformeIrTela::gerarPdf(nullptr, ana, 2024, true);
        QCOMPARE(documentos(), 2); // cada emissão guarda outra
    }

    void naoAbriu()
    {
        // Makes the environment report that the file could not be opened. The row must be stored
        // all the same, and the warning must say where the PDF can still be found.
        m_ambiente->abreBem = false;
        InformeIrTela::gerarPdf(nullptr, pessoa(2024, false, 3), 2024, false);
        QCOMPARE(documentos(), 1);
        QCOMPARE(m_ambiente->caixas().size(), 1);
        QCOMPARE(m_ambiente->caixas().first().titulo, QStringLiteral("Informe para o IR"));
        QCOMPARE(m_ambiente->caixas().first().icone, QMessageBox::Warning);
        QVERIFY(m_ambiente->caixas().first().texto.startsWith(
            QStringLiteral("O PDF foi guardado em Documentos, mas não abriu:\n")));
    }

    // Sem a linha em Documentos, a caixa diz isso, e o PDF abre assim mesmo.
    void naoGuardou_data()
    {
        QTest::addColumn<bool>("abre");
        QTest::addColumn<QStringList>("caixas");
        QTest::newRow("abre") << true
                              << QStringList{"Não foi possível guardar o PDF em Documentos: "};
        // The order matters: the storage failure is reported first, then the failure to open.
        QTest::newRow("nem abre") << false
                                  << QStringList{"Não foi possível guardar o PDF em Documentos: ",
                                         "O PDF não abriu:\n"};
    }
    void naoGuardou()
    {
        QFETCH(bool, abre);
        QFETCH(QStringList, caixas);
        m_ambiente->abreBem = abre;
        const InformeIr::Pessoa carla = pessoa(2024, false, 3);
        QVERIFY(Apoio::sql("DROP TABLE documentos_emitidos"));
        InformeIrTela::gerarPdf(nullptr, carla, 2024, false);
        // An attempt to open is recorded even when abreBem is false, so both data rows expect one
        // entry.
        QCOMPARE(m_ambiente->abertos.size(), 1);
        QCOMPARE(m_ambiente->caixas().size(), caixas.size());
        for (qsizetype i = 0; i < caixas.size(); ++i)
            QVERIFY2(m_ambiente->caixas().at(i).texto.startsWith(caixas.at(i)),
                qPrintable(m_ambiente->caixas().at(i).texto));
        // The box must carry the database error, recognised here by the name of the dropped table.
        QVERIFY(m_ambiente->caixas().first().texto.contains(QStringLiteral("documentos_emitidos")));
        for (const Caixas::Pedido& c : m_ambiente->caixas())
            QVERIFY(!c.texto.contains(QStringLiteral("foi guardado")));
    }

    // O informe é um documento do próprio programa: um nome enorme não o impede,
    // e o arquivo sai com o nome cortado no tamanho que o sistema aceita.
    void nomeEnormeSaiCortado()
    {
        InformeIr::Pessoa enorme;
        enorme.id = 1;
        enorme.nome = QString(5000, QLatin1Char('a'));
        InformeIrTela::gerarPdf(nullptr, enorme, 2024, true);
        // The message may be evaluated even when the check passes, so the conditional keeps
        // first() away from an empty list.
        QVERIFY2(m_ambiente->caixas().isEmpty(),
            qPrintable(
                m_ambiente->caixas().isEmpty() ? QString() : m_ambiente->caixas().first().texto));
        QCOMPARE(documentos(), 1);
        QCOMPARE(m_ambiente->abertos.size(), 1);
        // The limit is measured in UTF-8 bytes, not characters: the é of "aluguéis" alone takes
        // two.
        QVERIFY(QFileInfo(m_ambiente->abertos.first()).fileName().toUtf8().size() <= 255);
    }
};

// Builds the application object and runs the private slots. The .moc include that follows is
// needed because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TstInformePdf)
#include "tst_informe_pdf.moc"
