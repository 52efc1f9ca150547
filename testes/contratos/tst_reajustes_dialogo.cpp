/*
 * Drives the monthly rent adjustment dialog as a user would, with clicks, typing and ticks, then
 * checks the table, the note and the rows written to the database. Before each test, init builds a
 * new database whose five active contracts have their anniversary in the current month, and starts
 * a simulator that answers in place of the Central Bank. Tests set up the simulated replies and
 * the queued message box answers before the click that needs them. Searches are asynchronous, so
 * those tests wait for the search button to come back before they read any percentage.
 */
#include "Apoio.h"
#include "ApoioContratos.h"
#include "Escritorio.h"
#include "Imoveis.h"
#include "Modais.h"
#include "OkExigido.h"
#include "ReajustesDialog.h"
#include "Simulador.h"
#include "Temas.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using namespace ApoioContratos;

// O diálogo "Reajustes do mês" pelos seus widgets, com o Banco Central no
// simulador: a lista do mês, as notas, a busca e a aplicação.
class TesteReajustesDialogo : public QObject
{
    Q_OBJECT

private slots:
    // The expected texts use the Brazilian decimal comma and thousands dot, as in R$ 1.045,68.
    // Fixing the default locale before any widget exists keeps the spin boxes from following the
    // locale of the machine that runs the tests.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    void init();
    void cleanup();
    void listaDoMesEMarcas();
    void mesSemCandidatos();
    void leituraQueFalha_data();
    void leituraQueFalha();
    void buscaPreencheEEdicaoTiraDaOrigem();
    void respostaDepoisDeMudarOMesCai();
    void buscaAcimaDe100Fica100();
    void tresFalhasEscapadas();
    void naoNaConfirmacaoNaoGrava();
    void aplicaCincoComUmaFalha();

private:
    // The widgets are found by object name, so these names are a contract with the dialog.
    // findChild returns null for an unknown name, and the tests use the result without checking
    // it; a rename in the dialog has to be repeated here.
    QTableWidget* tabela(ReajustesDialog& d)
    {
        return d.findChild<QTableWidget*>("tabelaReajustes");
    }
    QLabel* nota(ReajustesDialog& d) { return d.findChild<QLabel*>("nota"); }
    QPushButton* aplicar(ReajustesDialog& d) { return d.findChild<QPushButton*>("aplicar"); }
    // This button is found by its caption instead of an object name, so changing the visible text
    // affects the search tests too.
    QPushButton* buscar(ReajustesDialog& d) { return Modais::botao(&d, "Buscar no Banco Central"); }
    QCheckBox* marca(ReajustesDialog& d, int linha)
    {
        // Expects the checkbox itself to be the cell widget of column 0. If it were wrapped in
        // another widget for layout, the cast would give null.
        return qobject_cast<QCheckBox*>(tabela(d)->cellWidget(linha, 0));
    }
    // O corpo do serviço: 12 meses até o anterior a `mes`, todos com `valor`.
    static QByteArray corpo(const QDate& mes, const QString& valor);
    // As tabelas das três séries para o mês atual.
    void series(const QString& igpm, const QString& ipca, const QString& inpc);

    std::unique_ptr<Apoio::BancoTeste> banco;
    std::unique_ptr<Simulador> sim;
    std::unique_ptr<ApoioContratos::Caixas> caixas;
    Apoio::Escritorio::Pequeno esc;
    QDate mes; // o mês de hoje, dia 1
    QList<qint64> ids; // 300..304: IGP-M, IPCA, INPC, IVAR, IGP-M
};

void TesteReajustesDialogo::init()
{
    banco = std::make_unique<Apoio::BancoTeste>();
    QVERIFY2(banco->aberto(), qPrintable(banco->erro()));
    QString erro;
    QVERIFY2(Apoio::Escritorio::montarPequeno(&esc, &erro), qPrintable(erro));
    sim = Apoio::iniciarSimulador();
    QVERIFY(sim && sim->porta() > 0);
    // The address has to be in the environment before a test starts a search. It is built here
    // because the simulator's port is known only once it is running.
    qputenv("VINDARA_BCB_URL", (sim->url() + QStringLiteral("/bcb")).toUtf8());
    caixas = std::make_unique<ApoioContratos::Caixas>();

    const QDate hoje = QDate::currentDate();
    // Day 1 exists in every month, so the addMonths calls in these tests never get clipped to a
    // shorter month. It is also the form in which the dialog reports its month.
    mes = QDate(hoje.year(), hoje.month(), 1);
    // The seeded contracts are closed first, so the list holds just the five inserted below. Those
    // leave situacao out and count as active through the column's default.
    QVERIFY(sql("UPDATE contratos SET situacao = 'encerrado'"));
    const QStringList indices = {"IGP-M", "IPCA", "INPC", "IVAR", "IGP-M"};
    ids.clear();
    for (int i = 0; i < indices.size(); ++i) {
        const qint64 id = 300 + i;
        // Starting exactly two years before the current month puts the anniversary in it. The rent
        // grows by 1 per contract, so row 1 shows R$ 1.001,00 and a wrong row is noticed at once.
        // With i % 4, contracts 300 and 304 share the same property, which the confirmation test
        // relies on.
        QVERIFY(sql("INSERT INTO contratos (id, id_imovel, inicio, indice_reajuste, valor_aluguel) "
                    "VALUES (?, ?, ?, ?, ?)",
            {id, esc.imoveis[i % 4], mes.addYears(-2).toString(Qt::ISODate), indices[i],
                1000.0 + i}));
        // The remainder cycles through three people: contracts 300 and 303 get pessoas[2], 301 and
        // 304 get pessoas[3], and 302 gets pessoas[4].
        QVERIFY(sql("INSERT INTO contrato_pessoas (id_contrato, id_pessoa) VALUES (?, ?)",
            {id, esc.pessoas[2 + i % 3]}));
        ids << id;
    }
}

void TesteReajustesDialogo::cleanup()
{
    // Modal windows left open by a failed test are cancelled first, while the simulator and the
    // database still exist. The database goes last because the other objects were created after
    // it.
    Modais::cancelarTodos();
    caixas.reset();
    sim.reset();
    // Without this, the address of a simulator that has already stopped would stay in the process
    // for whatever runs next.
    qunsetenv("VINDARA_BCB_URL");
    banco.reset();
}

QByteArray TesteReajustesDialogo::corpo(const QDate& mes, const QString& valor)
{
    QStringList itens;
    // The window is half open: it starts 12 months before mes and stops before mes itself. For May
    // 2024 that gives 05/2023 to 04/2024. This parameter hides the member of the same name, which
    // a static function could not read anyway.
    for (QDate m = mes.addMonths(-12); m < mes; m = m.addMonths(1))
        itens << QStringLiteral("{\"data\":\"%1\",\"valor\":\"%2\"}")
                     .arg(m.toString("dd/MM/yyyy"), valor);
    return ("[" + itens.join(',') + "]").toUtf8();
}

void TesteReajustesDialogo::series(const QString& igpm, const QString& ipca, const QString& inpc)
{
    const QList<QPair<int, QString>> tabelas = {{189, igpm}, {433, ipca}, {188, inpc}};
    for (const auto& [serie, valor] : tabelas) {
        QVariantMap meses;
        // Fills 24 months, twice what one accumulation needs, and leaves the current month out.
        // The keys use yyyy-MM, while the reply body built by corpo uses dd/MM/yyyy.
        for (QDate m = mes.addMonths(-24); m < mes; m = m.addMonths(1))
            meses.insert(m.toString("yyyy-MM"), valor);
        sim->estado().insert(QStringLiteral("bcb/%1").arg(serie), meses);
    }
}

void TesteReajustesDialogo::listaDoMesEMarcas()
{
    ReajustesDialog d(nullptr);
    QCOMPARE(d.windowTitle(), QStringLiteral("Reajustes do mês"));
    QCOMPARE(d.mes(), mes);
    QCOMPARE(d.findChild<QLabel*>("rotuloMes")->text(), Reajustes::mesPorExtenso(mes));
    QTableWidget* t = tabela(d);
    QCOMPARE(t->rowCount(), 5);
    QCOMPARE(t->item(0, 1)->text(), Imoveis::descricao(esc.imoveis[0], OkExigido()));
    QCOMPARE(t->item(0, 2)->text(), QStringLiteral("Carla Dias"));
    QCOMPARE(t->item(1, 3)->text(), QStringLiteral("IPCA"));
    QCOMPARE(t->item(1, 4)->text(), QStringLiteral("R$ 1.001,00"));
    QCOMPARE(t->item(0, 5)->text(), QStringLiteral("0,0000 %"));
    QCOMPARE(aplicar(d)->text(), QStringLiteral("Aplicar os 5 marcados"));
    // Tudo em 0: falta o percentual.
    QVERIFY(nota(d)->text().contains("Falta o percentual de algum índice marcado (está em 0)."));

    d.caixa("IGP-M")->setValue(4.5679);
    d.caixa("IPCA")->setValue(3.0);
    d.caixa("INPC")->setValue(2.0);
    QCOMPARE(t->item(0, 5)->text(), QStringLiteral("4,5679 %"));
    // 1000.00 × 1.045679 = 1045.679, rounded to the cent.
    QCOMPARE(t->item(0, 6)->text(), QStringLiteral("R$ 1.045,68"));
    QVERIFY(t->item(0, 6)->font().bold());
    // Só o IVAR em 0: ao desmarcar a sua linha, a falta some.
    QVERIFY(nota(d)->text().contains("Falta o percentual"));
    // Row 3 is contract 303, the one with IVAR. Its percentage is still 0, but the note looks at
    // ticked rows only, so unticking it clears the warning without a value being typed.
    marca(d, 3)->setChecked(false);
    QCOMPARE(nota(d)->text(), QString());
    QCOMPARE(aplicar(d)->text(), QStringLiteral("Aplicar os 4 marcados"));
    // Leaves row 4 as the single ticked one, which is where the button changes to its singular
    // caption. With none ticked it goes back to the plural with 0 and is disabled.
    for (int i : {0, 1, 2})
        marca(d, i)->setChecked(false);
    QCOMPARE(aplicar(d)->text(), QStringLiteral("Aplicar o marcado"));
    QVERIFY(aplicar(d)->isEnabled());
    marca(d, 4)->setChecked(false);
    QCOMPARE(aplicar(d)->text(), QStringLiteral("Aplicar os 0 marcados"));
    QVERIFY(!aplicar(d)->isEnabled());
}

void TesteReajustesDialogo::mesSemCandidatos()
{
    ReajustesDialog d(nullptr);
    d.caixa("IPCA")->setValue(2.5);
    // The contracts started in the current calendar month, so one month earlier none of them has
    // its anniversary. The typed 2.5 is set before the click to show that changing the month
    // doesn't reset the boxes.
    QTest::mouseClick(d.findChild<QPushButton*>("mesAnterior"), Qt::LeftButton);
    const QDate antes = mes.addMonths(-1);
    QCOMPARE(d.mes(), antes);
    QCOMPARE(tabela(d)->rowCount(), 0);
    QCOMPARE(nota(d)->text(),
        QStringLiteral("Nenhum contrato faz aniversário em %1 (ou já foi "
                       "reajustado).")
            .arg(Reajustes::mesPorExtenso(antes)));
    QCOMPARE(aplicar(d)->text(), QStringLiteral("Aplicar os 0 marcados"));
    QVERIFY(!aplicar(d)->isEnabled());
    // O percentual digitado fica.
    QCOMPARE(d.caixa("IPCA")->value(), 2.5);
}

void TesteReajustesDialogo::leituraQueFalha_data()
{
    QTest::addColumn<QString>("lida");
    QTest::newRow("contratos") << "contratos";
    QTest::newRow("locatários") << "contrato_pessoas";
}

void TesteReajustesDialogo::leituraQueFalha()
{
    QFETCH(QString, lida);
    // The single arg fills both places of %1, giving for example contratos_fora. The rename makes
    // the dialog's query fail, and needs no undoing because the next test gets a new database.
    QVERIFY(sql(QStringLiteral("ALTER TABLE %1 RENAME TO %1_fora").arg(lida)));
    ReajustesDialog d(nullptr);
    QTableWidget* t = tabela(d);
    // A failed read shows as one row carrying the message, unlike a month without candidates,
    // which has 0 rows. The user can therefore tell an error from an empty month.
    QCOMPARE(t->rowCount(), 1);
    QCOMPARE(t->item(0, 0)->text(), QStringLiteral("Não foi possível ler os contratos do mês."));
    // Um percentual digitado não traz a falta de volta como "nenhum contrato".
    d.caixa("IPCA")->setValue(2.5);
    QCOMPARE(nota(d)->text(),
        QStringLiteral("Não foi possível ler os contratos de %1; nada foi reajustado.")
            .arg(Reajustes::mesPorExtenso(mes)));
    QVERIFY(!aplicar(d)->isEnabled());
}

void TesteReajustesDialogo::buscaPreencheEEdicaoTiraDaOrigem()
{
    series("1.00", "0.50", "0.25");
    ReajustesDialog d(nullptr);
    QTest::mouseClick(buscar(d), Qt::LeftButton);
    // The button is disabled within the click itself, which blocks a second search while the first
    // is running. Its return is the sign that the search has ended, and the other tests wait on it
    // too.
    QVERIFY(!buscar(d)->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(buscar(d)->isEnabled(), 15000);
    // Three requests for four indices: IVAR has no series at the Central Bank, so its box stays at
    // 0.
    QCOMPARE(sim->pedidosEm("/bcb").size(), 3);
    // Twelve months at 1.00 compound to 1.01^12 = 1.126825, hence 12.6825 and not 12. Likewise
    // 1.005^12 gives 6.1678 for the IPCA.
    QCOMPARE(d.caixa("IGP-M")->value(), 12.6825);
    QCOMPARE(QString::number(d.caixa("IPCA")->value(), 'f', 4), QStringLiteral("6.1678"));
    QCOMPARE(d.caixa("IVAR")->value(), 0.0);
    const QString periodo
        = mes.addMonths(-12).toString("MM/yyyy") + " a " + mes.addMonths(-1).toString("MM/yyyy");
    QCOMPARE(d.origem().keys(), (QStringList{"IGP-M", "INPC", "IPCA"}));
    QCOMPARE(d.origem().value("IPCA"), periodo);
    QVERIFY2(nota(d)->text().endsWith(QStringLiteral("Do Banco Central (acumulado de IGP-M: %1 · "
                                                     "INPC: %1 · IPCA: %1).")
                                          .arg(periodo)),
        qPrintable(nota(d)->text()));
    // 1000.00 × 1.126825 = 1126.825, and the half cent goes up.
    QCOMPARE(tabela(d)->item(0, 6)->text(), QStringLiteral("R$ 1.126,83"));

    // Digitar no IPCA tira o IPCA da nota; os outros ficam.
    QLineEdit* campo = d.caixa("IPCA")->findChild<QLineEdit*>();
    // Selecting everything first makes the typed 5 replace the fetched 6.1678 instead of being
    // inserted into it.
    campo->selectAll();
    QTest::keyClicks(campo, "5");
    QCOMPARE(d.caixa("IPCA")->value(), 5.0);
    QCOMPARE(d.origem().keys(), (QStringList{"IGP-M", "INPC"}));
    QVERIFY(!nota(d)->text().contains("IPCA:"));
    QVERIFY(nota(d)->text().contains("IGP-M: " + periodo));

    // Mudar o mês guarda os percentuais e tira a nota do Banco Central.
    QTest::mouseClick(d.findChild<QPushButton*>("mesSeguinte"), Qt::LeftButton);
    QVERIFY(d.origem().isEmpty());
    QCOMPARE(d.caixa("IGP-M")->value(), 12.6825);
    QVERIFY(!nota(d)->text().contains("Banco Central"));
}

void TesteReajustesDialogo::respostaDepoisDeMudarOMesCai()
{
    Simulador::Resposta lenta
        = Simulador::Resposta::texto(corpo(mes, "1.00"), 200, "application/json");
    // The delay keeps the three replies on their way while the next click changes the month, which
    // is the situation under test.
    lenta.atrasoMs = 400;
    sim->roteirizar(QStringLiteral("/bcb"), lenta, 3);
    ReajustesDialog d(nullptr);
    QTest::mouseClick(buscar(d), Qt::LeftButton);
    QTest::mouseClick(d.findChild<QPushButton*>("mesSeguinte"), Qt::LeftButton);
    QCOMPARE(d.mes(), mes.addMonths(1));
    QTRY_VERIFY_WITH_TIMEOUT(buscar(d)->isEnabled(), 15000);
    QCOMPARE(sim->pedidosEm("/bcb").size(), 3);
    // As respostas eram do mês de antes: nada entra nas caixas nem na origem.
    for (const char* indice : {"IGP-M", "IPCA", "INPC"})
        QCOMPARE(d.caixa(indice)->value(), 0.0);
    QVERIFY(d.origem().isEmpty());
    QVERIFY2(!nota(d)->text().contains("Banco Central"), qPrintable(nota(d)->text()));

    // Voltar ao mês e aplicar grava sem período: o que chegou tarde não vale.
    QTest::mouseClick(d.findChild<QPushButton*>("mesAnterior"), Qt::LeftButton);
    // The answer is queued before the click because the confirmation is asked inside it. Position
    // 0 is the button that confirms.
    caixas->fila = {0};
    QTest::mouseClick(aplicar(d), Qt::LeftButton);
    // Five rows were written, the largest period is empty, so none of them has one, and the
    // largest percentage is 0. Applying at 0 is accepted; what matters here is that no late value
    // or period slipped in.
    QCOMPARE(texto("SELECT COUNT(*), MAX(periodo), MAX(percentual) FROM contrato_reajustes"),
        QStringLiteral("5||0"));
}

void TesteReajustesDialogo::buscaAcimaDe100Fica100()
{
    // 1.0725^12 is about 2.316, an accumulated 131.6%, which is above the limit of the box.
    series("7.25", "0.10", "0.10");
    ReajustesDialog d(nullptr);
    QTest::mouseClick(buscar(d), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(buscar(d)->isEnabled(), 15000);
    QCOMPARE(d.caixa("IGP-M")->value(), 100.0);
    QCOMPARE(tabela(d)->item(0, 5)->text(), QStringLiteral("100,0000 %"));
    QCOMPARE(tabela(d)->item(0, 6)->text(), QStringLiteral("R$ 2.000,00"));
    // Row 4 also uses IGP-M, so it is unticked as well to leave contract 300 alone.
    for (int i : {1, 2, 3, 4})
        marca(d, i)->setChecked(false);
    caixas->fila = {0};
    QTest::mouseClick(aplicar(d), Qt::LeftButton);
    // The limited value still counts as coming from the search: the 100% is saved with a period,
    // which the last column checks as 1.
    QCOMPARE(texto("SELECT id_contrato, printf('%.4f', percentual), printf('%.2f', valor_novo), "
                   "periodo <> '' FROM contrato_reajustes"),
        QStringLiteral("300|100.0000|2000.00|1"));
}

void TesteReajustesDialogo::tresFalhasEscapadas()
{
    // The replies are used up in order: the first request gets status 500, the other two get valid
    // JSON that is not the expected list. That produces two different kinds of message in one
    // note.
    sim->roteirizar(QStringLiteral("/bcb"), Simulador::Resposta::texto("<erro>", 500), 1);
    sim->roteirizar(QStringLiteral("/bcb"), Simulador::Resposta::texto("{}", 200), 2);
    ReajustesDialog d(nullptr);
    d.caixa("IPCA")->setValue(1.5);
    QTest::mouseClick(buscar(d), Qt::LeftButton);
    QCOMPARE(nota(d)->text(), QStringLiteral("⏳ Buscando no Banco Central..."));
    QTRY_VERIFY_WITH_TIMEOUT(buscar(d)->isEnabled(), 15000);
    const QString t = nota(d)->text();
    // The expected text goes through the same legivelNoHtml as the note, so the check doesn't
    // depend on how that function adapts the colour.
    QVERIFY2(t.contains(Temas::legivelNoHtml("<br><span style='color:#d64545'>")), qPrintable(t));
    QCOMPARE(t.count("<br>"), 3);
    QCOMPARE(t.count("O Banco Central ainda não tem 12 meses do"), 2);
    QCOMPARE(t.count("Sem conexão com o Banco Central ("), 1);
    // O corpo da resposta de erro não entra na nota.
    QVERIFY(!t.contains("<erro>"));
    QCOMPARE(d.caixa("IPCA")->value(), 1.5);
    QVERIFY(d.origem().isEmpty());
}

void TesteReajustesDialogo::naoNaConfirmacaoNaoGrava()
{
    ReajustesDialog d(nullptr);
    d.caixa("IGP-M")->setValue(4.5679);
    for (int i : {1, 2, 3})
        marca(d, i)->setChecked(false);
    // Position 1 is the refusal, and it is also the default button checked below, so pressing
    // Enter by reflex doesn't write anything.
    caixas->fila = {1};
    QTest::mouseClick(aplicar(d), Qt::LeftButton);
    QCOMPARE(caixas->pedidos.size(), 1);
    const Caixas::Pedido& p = caixas->pedidos.first();
    QCOMPARE(p.titulo, QStringLiteral("Aplicar os reajustes"));
    QCOMPARE(p.padrao, 1);
    const QString imovel = Imoveis::descricao(esc.imoveis[0], OkExigido());
    // Both lines share %1 because contracts 300 and 304 are in the same property. The second rent
    // is 1004.00 × 1.045679 = 1049.86.
    QCOMPARE(p.texto,
        QStringLiteral("Reajustar estes 2 contratos?\n\n%1: R$ 1.000,00 → R$ 1.045,68 (IGP-M "
                       "4,5679%)\n%1: R$ 1.004,00 → R$ 1.049,86 (IGP-M 4,5679%)\n\nO novo "
                       "aluguel vale a partir do próximo \"Gerar o mês\" (o que já foi lançado "
                       "não muda).")
            .arg(imovel));
    QCOMPARE(texto("SELECT COUNT(*) FROM contrato_reajustes"), QStringLiteral("0"));
    QCOMPARE(tabela(d)->rowCount(), 5);
}

void TesteReajustesDialogo::aplicaCincoComUmaFalha()
{
    // Only the insert for contract 302 is refused, in the middle of the five, to show that one
    // failure neither stops the later contracts nor undoes the earlier ones. The angle brackets in
    // the message test the escaping in the note.
    QVERIFY(sql("CREATE TRIGGER falha_302 BEFORE INSERT ON contrato_reajustes WHEN "
                "NEW.id_contrato = 302 BEGIN SELECT RAISE(ABORT, 'disco <cheio>'); END"));
    ReajustesDialog d(nullptr);
    d.caixa("IGP-M")->setValue(4.5679);
    d.caixa("IPCA")->setValue(3.0);
    d.caixa("INPC")->setValue(2.0);
    d.caixa("IVAR")->setValue(1.0);
    caixas->fila = {0};
    QTest::mouseClick(aplicar(d), Qt::LeftButton);
    QVERIFY(caixas->pedidos.first().texto.startsWith("Reajustar estes 5 contratos?"));
    const QString t = nota(d)->text();
    QVERIFY2(t.startsWith(Temas::legivelNoHtml(
                 QStringLiteral("✅ 4 contratos reajustados. Para avisar o inquilino: "
                                "Contratos → Documento... → \"Comunicado de reajuste do "
                                "aluguel\".<br><span style='color:#d64545'>"))),
        qPrintable(t));
    QVERIFY2(t.contains(Imoveis::descricao(esc.imoveis[2], OkExigido()).toHtmlEscaped() + ": "),
        qPrintable(t));
    QVERIFY(t.contains("disco &lt;cheio&gt;"));
    QVERIFY(t.endsWith("</span>"));
    // Os quatro saem do mês; o que falhou fica, com o aluguel de antes.
    QCOMPARE(tabela(d)->rowCount(), 1);
    QCOMPARE(d.candidatos().first().idContrato, 302);
    // Contract 302 keeps 1002.00 and an empty last adjustment date, so it can be tried again; at
    // 2% it would have become 1022.04. The others follow their own index, such as 1003.00 × 1.01 =
    // 1013.03 for the IVAR.
    QCOMPARE(texto("SELECT id, printf('%.2f', valor_aluguel), ultimo_reajuste <> '' FROM "
                   "contratos WHERE id >= 300 ORDER BY id"),
        QStringLiteral(
            "300|1045.68|1\n301|1031.03|1\n302|1002.00|0\n303|1013.03|1\n304|1049.86|1"));
}

// The class with Q_OBJECT is defined in this .cpp, so the code generated by moc has to be included
// here, after the class.
QTEST_MAIN(TesteReajustesDialogo)
#include "tst_reajustes_dialogo.moc"
