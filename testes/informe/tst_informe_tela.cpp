/*
 * Drives InformeIrView as a user would, through its year box, mode box, table and buttons, and
 * reads the results back from the same widgets. Each case calls abrir() first, since the helpers
 * look up children of m_tela, and then changes the year or the mode and expects table, summary and
 * button state to follow at once. What gets issued is checked outside the view, in
 * m_ambiente->abertos and in documentos_emitidos. The fixed date given to abrir() makes 2024 the
 * starting year whatever the day of the run.
 */
#include "Apoio.h"
#include "DimobDialog.h"
#include "EscritorioInforme.h"
#include "InformeIrView.h"
#include "Modais.h"
#include "Temas.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

#include <memory>

// A tela "Informe para o Imposto de Renda" pelos seus widgets.
class TstInformeTela : public QObject
{
    Q_OBJECT

    std::unique_ptr<EscritorioInforme::Ambiente> m_ambiente;
    // Declared after m_ambiente so that it is destroyed before it, the same order that cleanup()
    // follows.
    std::unique_ptr<InformeIrView> m_tela;

    // Replaces any earlier view; the new one is built before the old one is destroyed. Returns
    // null when the window is not exposed in time, so callers wrap it in QVERIFY before touching a
    // widget.
    InformeIrView* abrir(const QDate& hoje = QDate(2025, 3, 10))
    {
        m_tela = std::make_unique<InformeIrView>(nullptr, hoje);
        m_tela->resize(1000, 600);
        m_tela->show();
        return QTest::qWaitForWindowExposed(m_tela.get()) ? m_tela.get() : nullptr;
    }
    // The helpers find widgets by object name. Renaming one in the view makes findChild return
    // null, and the test then crashes instead of failing with a message.
    QTableWidget* tabela() { return m_tela->findChild<QTableWidget*>("tabela"); }
    QSpinBox* ano() { return m_tela->findChild<QSpinBox*>("spinAno"); }
    QComboBox* modo() { return m_tela->findChild<QComboBox*>("comboModo"); }
    QString resumo() { return m_tela->findChild<QLabel*>("labelResumo")->text(); }
    QPushButton* informe() { return Modais::botao(m_tela.get(), "Informe (PDF)..."); }
    QStringList titulos()
    {
        QStringList r;
        for (int c = 0; c < tabela()->columnCount(); ++c)
            r << tabela()->horizontalHeaderItem(c)->text();
        return r;
    }
    // Needs an item in each cell of the row, because item() returns null for a cell that was never
    // filled.
    QStringList linha(int i)
    {
        QStringList r;
        for (int c = 0; c < tabela()->columnCount(); ++c)
            r << tabela()->item(i, c)->text();
        return r;
    }
    // Sends a real click instead of calling selectRow(). visualRect() gives viewport coordinates,
    // so the event has to go to the viewport and not to the table.
    void escolherLinha(int i)
    {
        const QRect r = tabela()->visualRect(tabela()->model()->index(i, 0));
        QTest::mouseClick(tabela()->viewport(), Qt::LeftButton, {}, r.center());
    }

private slots:
    void init()
    {
        m_ambiente = std::make_unique<EscritorioInforme::Ambiente>();
        QString erro;
        QVERIFY2(m_ambiente->comecar(&erro), qPrintable(erro));
    }
    void cleanup()
    {
        // Open dialogs go first, then the view, then the environment they both work on.
        Modais::cancelarTodos();
        m_tela.reset();
        m_ambiente.reset();
    }

    void anoInicial_data()
    {
        QTest::addColumn<QDate>("hoje");
        QTest::addColumn<int>("ano");
        QTest::newRow("10 de março") << QDate(2025, 3, 10) << 2024;
        // The two dates around the turn: up to 30 June the screen starts at the previous year, and
        // from 1 July at the current one.
        QTest::newRow("30 de junho") << QDate(2025, 6, 30) << 2024;
        QTest::newRow("1º de julho") << QDate(2025, 7, 1) << 2025;
        QTest::newRow("1º de janeiro") << QDate(2025, 1, 1) << 2024;
    }
    void anoInicial()
    {
        QFETCH(QDate, hoje);
        QFETCH(int, ano);
        QVERIFY(abrir(hoje));
        // The fetched variable hides the method of the same name, hence this->.
        QCOMPARE(this->ano()->value(), ano);
    }

    void proprietarios()
    {
        QVERIFY(abrir());
        QCOMPARE(m_tela->findChild<QLabel*>("tituloTela")->text(),
            QStringLiteral("Informe para o Imposto de Renda"));
        QVERIFY(m_tela->modoProprietario());
        QCOMPARE(titulos(),
            (QStringList{"Proprietário", "CPF/CNPJ", "Imóveis", "Aluguéis recebidos",
                "Taxas de administração e intermediação", "Líquido"}));
        QCOMPARE(tabela()->rowCount(), 2);
        // Net is rent minus fees: 2.630,02 - 232,40 = 2.397,62. The rents of both owners, 2.630,02
        // + 3.600,02, make the 6.230,04 of the summary.
        QCOMPARE(linha(0),
            (QStringList{
                "Ana Souza", "529.982.247-25", "2", "R$ 2.630,02", "R$ 232,40", "R$ 2.397,62"}));
        QCOMPARE(linha(1),
            (QStringList{"Bruno Lima", "⚠ falta o CPF/CNPJ", "3", "R$ 3.600,02", "R$ 360,00",
                "R$ 3.240,02"}));
        QCOMPARE(tabela()->item(1, 1)->foreground().color(), Temas::tom(Temas::Tom::Ambar));
        // Casa 1 com dois contratos no ano conta duas vezes.
        QCOMPARE(tabela()->item(1, 2)->toolTip(),
            QStringLiteral("Apto 101 - Edifício Aurora\nCasa 1 - Residencial Ipê\nCasa 1 - "
                           "Residencial Ipê"));
        QCOMPARE(tabela()->item(0, 3)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
        QCOMPARE(resumo(), QStringLiteral("2 pessoas · aluguéis de 2024: <b>R$ 6.230,04</b>"));
        QVERIFY(!informe()->isEnabled());
    }

    void inquilinos()
    {
        QVERIFY(abrir());
        modo()->setCurrentIndex(1);
        QVERIFY(!m_tela->modoProprietario());
        QCOMPARE(titulos(), (QStringList{"Inquilino", "CPF/CNPJ", "Imóveis", "Aluguéis pagos"}));
        QCOMPARE(tabela()->rowCount(), 3);
        QCOMPARE(linha(0), (QStringList{"Carla Dias", "123.456.789-09", "1", "R$ 2.100,01"}));
        QCOMPARE(linha(2), (QStringList{"Érica Nunes", "390.533.447-05", "2", "R$ 1.400,01"}));
        // Two centavos less than the 6.230,04 of the owners for the same year, so the totals of
        // the two modes must not be assumed equal.
        QCOMPARE(resumo(), QStringLiteral("3 pessoas · aluguéis de 2024: <b>R$ 6.230,02</b>"));
        // Changing the year keeps the tenant mode and reloads at once; a single person also
        // switches the summary to the singular.
        ano()->setValue(2025);
        QCOMPARE(resumo(), QStringLiteral("1 pessoa · aluguéis de 2025: <b>R$ 1.000,00</b>"));
    }

    void anoSemPagamento()
    {
        QVERIFY(abrir());
        escolherLinha(0);
        QVERIFY(informe()->isEnabled());
        // The chosen row disappears with the new year, so the button that depended on it must be
        // disabled again.
        ano()->setValue(2022);
        QCOMPARE(tabela()->rowCount(), 0);
        QCOMPARE(resumo(), QStringLiteral("Nenhum aluguel recebido em 2022."));
        QVERIFY(!informe()->isEnabled());
        modo()->setCurrentIndex(1);
        QCOMPARE(resumo(), QStringLiteral("Nenhum aluguel recebido em 2022."));
    }

    // A falha da leitura aparece no lugar de "nenhum aluguel".
    void leituraQueFalha()
    {
        // The table is dropped before the view opens because the first reading happens on opening.
        QVERIFY(Apoio::sql("DROP TABLE contratos"));
        QVERIFY(abrir());
        QCOMPARE(tabela()->rowCount(), 0);
        QVERIFY2(
            resumo().startsWith(QStringLiteral("Não foi possível ler os recebimentos do ano: ")),
            qPrintable(resumo()));
        QVERIFY(!resumo().contains(QStringLiteral("Nenhum aluguel")));
    }

    void emitir()
    {
        QVERIFY(abrir());
        QTest::mouseClick(informe(), Qt::LeftButton); // sem escolha: nada
        QVERIFY(m_ambiente->abertos.isEmpty());
        escolherLinha(1);
        QVERIFY(informe()->isEnabled());
        QTest::mouseClick(informe(), Qt::LeftButton);
        QCOMPARE(m_ambiente->abertos.size(), 1);
        QVERIFY(m_ambiente->abertos.first().endsWith(
            QStringLiteral("Informe de aluguéis 2024 - Bruno Lima.pdf")));
        modo()->setCurrentIndex(1);
        // Any cell of the row should do, so this aims at column 3. The single click selects
        // without issuing, and the double click issues: the count below rises by one, not two.
        const QRect r = tabela()->visualRect(tabela()->model()->index(2, 3));
        QTest::mouseClick(tabela()->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(tabela()->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(m_ambiente->abertos.size(), 2);
        QVERIFY(m_ambiente->abertos.last().endsWith(
            QStringLiteral("Aluguéis pagos 2024 - Érica Nunes.pdf")));
        // One line per stored statement, in order of issue, with the id of the person: 2 for
        // Bruno, then 5 for Érica.
        QCOMPARE(Apoio::texto("SELECT id_registro FROM documentos_emitidos ORDER BY id"),
            QStringLiteral("2\n5"));
        QVERIFY(m_ambiente->caixas().isEmpty());
    }

    void dimobComOAnoDaTela()
    {
        QVERIFY(abrir());
        ano()->setValue(2023);
        int anoDoDialogo = 0;
        // The watcher is set before the click so that it is ready when the dialog appears. It
        // reads the year and presses Fechar; if the year box is not found, the variable stays 0
        // and the last comparison fails.
        auto visto = Modais::quandoAbrir(
            [&anoDoDialogo](QWidget* w) {
                if (auto* s = w->findChild<QSpinBox*>(QStringLiteral("ano")))
                    anoDoDialogo = s->value();
                if (auto* fechar = Modais::botao(w, QStringLiteral("Fechar")))
                    fechar->click();
            },
            m_tela.get(), 5000, &DimobDialog::staticMetaObject);
        QTest::mouseClick(Modais::botao(m_tela.get(), "DIMOB (arquivo)..."), Qt::LeftButton);
        QVERIFY(visto->vista);
        QCOMPARE(visto->titulo, QStringLiteral("DIMOB"));
        QCOMPARE(anoDoDialogo, 2023);
    }

    // As colunas de uma visão nunca ficam mais estreitas do que já foram.
    void largurasLembradas()
    {
        QVERIFY(abrir());
        tabela()->setColumnWidth(0, 400);
        // The view starts at 2024, so setting 2023 is a real change that refills the table;
        // setting the same value again would emit no signal.
        ano()->setValue(2023);
        QVERIFY(tabela()->columnWidth(0) >= 400);
        QVERIFY(abrir());
        QVERIFY(tabela()->columnWidth(0) >= 400);
        // Narrowing by hand does not lower the remembered width: the next refill brings the column
        // back to 400 or more.
        tabela()->setColumnWidth(0, 30);
        ano()->setValue(2023);
        QVERIFY(tabela()->columnWidth(0) >= 400);
    }

    void botoes()
    {
        QVERIFY(abrir());
        for (const char* texto : {"Informe (PDF)...", "DIMOB (arquivo)..."}) {
            QPushButton* b = Modais::botao(m_tela.get(), texto);
            // The width is the text plus 36 pixels, but at least 120: a text of 100 pixels gives
            // 136, one of 60 gives 120. It is measured with the font of the button itself, so the
            // check holds on machines with other fonts.
            QCOMPARE(b->width(), std::max(120, b->fontMetrics().horizontalAdvance(b->text()) + 36));
        }
    }
};

// The cases show real widgets, so they need the full application object that this macro creates.
QTEST_MAIN(TstInformeTela)
#include "tst_informe_tela.moc"
