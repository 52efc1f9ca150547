/*
 * Runs the contract termination dialog against a database set up again for each test, checking
 * both what the dialog shows and what ends up in the tables. The fixture gives contract 200 two
 * tenants, a deposit and an exit inspection with repairs; a test then changes rows by SQL, before
 * the dialog opens or behind its back. Answers to message boxes are queued in caixas->fila, and
 * caixas->pedidos keeps the boxes that were shown. Queue and watchers have to be ready before the
 * click or call that opens a modal window, because control comes back only after it closes.
 * Amounts are in reais in the tables and in cents in the dialog.
 */
#include "Apoio.h"
#include "ApoioContratos.h"
#include "CampoValor.h"
#include "ContratosExtensoes.h"
#include "ContratosView.h"
#include "Dinheiro.h"
#include "Escritorio.h"
#include "Imoveis.h"
#include "Modais.h"
#include "ModelosDocumento.h"
#include "OkExigido.h"
#include "RescisaoDialog.h"
#include "Texto.h"
#include "Vistorias.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

using namespace ApoioContratos;

// O diálogo da rescisão pelos seus widgets: o que abre, o que recalcula, as
// três saídas, e o acerto que mudou enquanto ele estava aberto.
class TesteRescisaoDialogo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Set before any widget exists: changing the default does not touch QLocale objects
        // already built.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        // Done once for the whole run, not per test, so a test that clears the registration has to
        // put it back itself.
        Vistorias::registrarNosContratos();
    }
    void init();
    void cleanup();
    void abreComReparosECaucao();
    void semAsVistoriasSoACaucao();
    void outraGarantiaSemCaucao();
    void datasEValoresDigitados();
    void semPrazoSemMulta();
    void linhaSemDescricaoNaoGrava();
    void encerraComAcertoEGuardaOTermo();
    void termoNaoGuardadoAvisa();
    void aluguelPagoNoMeioTempoRecalcula();
    void soEncerrar();
    void cancelarNaoMudaNada();
    void leituraQueFalhaNaoAbre_data();
    void leituraQueFalhaNaoAbre();
    void calculoQueNaoSeRefazNaoGrava();
    void encerrarPelaFicha();

private:
    // These lookups depend on the objectName strings set in the dialog; findChild returns null
    // when the name no longer matches.
    QTableWidget* outros(RescisaoDialog& d) { return d.findChild<QTableWidget*>("outros"); }
    QString resumo(RescisaoDialog& d) { return d.findChild<QLabel*>("resumo")->text(); }
    QDateEdit* data(RescisaoDialog& d, const char* nome) { return d.findChild<QDateEdit*>(nome); }
    CampoValor* campo(RescisaoDialog& d, const char* nome)
    {
        return d.findChild<CampoValor*>(nome);
    }
    // Seleciona tudo e digita, como a pessoa.
    static void digitar(CampoValor* c, const QString& digitos)
    {
        // With everything selected, the first key replaces the old value instead of adding to it.
        // The field takes bare digits as cents: typing 160000 gives centavos == 160000, that is R$
        // 1.600,00.
        c->selectAll();
        QTest::keyClicks(c, digitos);
    }
    // Fingerprint of the contract's charges, used to prove that nothing was added, cancelled or
    // repriced. The fixed order and the two decimals keep the text stable, as in
    // "700|aluguel|1500.00|pago"; a contract without charges gives an empty text.
    QString lancamentos()
    {
        return texto("SELECT id, tipo, printf('%.2f', valor), situacao FROM lancamentos WHERE "
                     "id_contrato = 200 ORDER BY id");
    }

    std::unique_ptr<Apoio::BancoTeste> banco;
    std::unique_ptr<ApoioContratos::Caixas> caixas;
    Apoio::Escritorio::Pequeno esc;
    // Paths the application asked to open, filled by the callback installed in init instead of
    // starting a viewer.
    QStringList abertos;
    // Read once per test, so that the fixture and the expected dates start from the same day.
    QDate hoje;
};

// Qt Test calls this before each test function and again before each data row, so a table renamed
// or a trigger created by one case must not reach the next; the fixed ids below also need a
// database without them.
void TesteRescisaoDialogo::init()
{
    banco = std::make_unique<Apoio::BancoTeste>();
    QVERIFY2(banco->aberto(), qPrintable(banco->erro()));
    QString erro;
    QVERIFY2(Apoio::Escritorio::montarPequeno(&esc, &erro), qPrintable(erro));
    caixas = std::make_unique<ApoioContratos::Caixas>();
    // The contract starts six months before today and runs for 30, so about 24 months remain and
    // leaving today is early. That is what gives the tests a penalty to check.
    hoje = QDate::currentDate();
    // Contrato 200 no Casa 2: seis meses de 30, caução de 3.000,00, Carla e Diego com CPF.
    QVERIFY(sql("INSERT INTO contratos (id, id_imovel, inicio, prazo_meses, valor_aluguel, "
                "garantia_tipo, garantia_valor) VALUES (200, ?, ?, 30, 1500, 'caucao', 3000)",
        {esc.imoveis[3], hoje.addMonths(-6).toString(Qt::ISODate)}));
    QVERIFY(sql("INSERT INTO contrato_pessoas (id_contrato, id_pessoa, papel) VALUES (200, ?, "
                "'locatario'), (200, ?, 'locatario')",
        {esc.pessoas[2], esc.pessoas[3]}));
    QVERIFY(sql("UPDATE pessoas SET cpf_cnpj = '529.982.247-25' WHERE id = ?", {esc.pessoas[2]}));
    QVERIFY(sql("UPDATE pessoas SET cpf_cnpj = '111.444.777-35' WHERE id = ?", {esc.pessoas[3]}));
    // A vistoria de saída do contrato 200, sobre a entrada 301, com dois reparos.
    QVERIFY(sql("INSERT INTO vistorias (id, id_contrato, tipo, data) VALUES (301, 200, 'entrada', "
                "'2024-01-10'), (302, 200, 'saida', '2024-07-10')"));
    // The exit inspection is linked to its entry inspection in a separate step, once both rows
    // exist.
    QVERIFY(sql("UPDATE vistorias SET id_base = 301 WHERE id = 302"));
    QVERIFY(sql("INSERT INTO vistoria_comodos (id, id_vistoria, ordem, nome) VALUES (311, 302, 1, "
                "'Sala'), (312, 302, 2, 'Banheiro')"));
    // Piso has a repair value of 0 on purpose: it must not become a debit, so three items give
    // only two repair lines (800 and 120.5).
    QVERIFY(sql("INSERT INTO vistoria_itens (id, id_comodo, ordem, nome, estado, valor_reparo) "
                "VALUES (321, 311, 1, 'Pintura', 'ruim', 800), (322, 311, 2, 'Piso', 'bom', 0), "
                "(323, 312, 1, 'Torneira', 'ruim', 120.5)"));
    abertos.clear();
    ModelosDocumento::Config c;
    // Returning true tells the caller that the file was opened, so the flow goes on as it would
    // with a real viewer.
    c.abrirArquivo = [this](const QString& caminho) {
        abertos << caminho;
        return true;
    };
    ModelosDocumento::configurar(c);
}

void TesteRescisaoDialogo::cleanup()
{
    Modais::cancelarTodos();
    ModelosDocumento::configurar({});
    caixas.reset();
    banco.reset();
}

void TesteRescisaoDialogo::abreComReparosECaucao()
{
    RescisaoDialog d(nullptr, 200);
    QCOMPARE(d.windowTitle(), QStringLiteral("Encerrar contrato: rescisão e acerto"));
    QTableWidget* t = outros(d);
    // Two repairs with a value plus the deposit; the item worth 0 is left out.
    QCOMPARE(t->rowCount(), 3);
    const QStringList descricoes
        = {"Reparo: Sala - Pintura", "Reparo: Banheiro - Torneira", "Devolução da caução"};
    const QStringList tipos = {"Débito", "Débito", "Crédito"};
    // Reais from the tables turned into cents: 800 becomes 80000, 120.5 becomes 12050 and the
    // deposit of 3000 becomes 300000.
    const QList<qint64> valores = {80000, 12050, 300000};
    for (int r = 0; r < 3; ++r) {
        QCOMPARE(t->item(r, 0)->text(), descricoes[r]);
        QCOMPARE(qobject_cast<QComboBox*>(t->cellWidget(r, 1))->currentText(), tipos[r]);
        QCOMPARE(qobject_cast<CampoValor*>(t->cellWidget(r, 2))->centavos, valores[r]);
    }
    // Só o primeiro locatário, sem o CPF.
    const QString intro = d.findChild<QLabel*>("introducao")->text();
    QVERIFY2(
        intro.startsWith(QStringLiteral("Encerrar o contrato de <b>%1</b> com <b>Carla Dias</b>.")
                             .arg(Imoveis::descricao(esc.imoveis[3], OkExigido()).toHtmlEscaped())),
        qPrintable(intro));
    QCOMPARE(data(d, "saida")->date(), hoje);
    QCOMPARE(data(d, "vencimento")->date(), hoje.addDays(5));
    QCOMPARE(d.acerto().outros.size(), 3);
    // The deposit is the only credit among the three lines, so the total equals it; the repairs
    // count as debits.
    QVERIFY(resumo(d).contains("Créditos: <b>R$ 3.000,00</b>"));
}

// Sem as vistorias registradas, a rescisão abre só com a caução.
void TesteRescisaoDialogo::semAsVistoriasSoACaucao()
{
    ContratosExtensoes::limparRegistros();
    RescisaoDialog d(nullptr, 200);
    // Registered again right after the dialog is built and before the first check: a failing check
    // leaves the function, and the following tests would then run without the inspections. The
    // dialog has already loaded its lines by now, so this does not change them.
    Vistorias::registrarNosContratos();
    QTableWidget* t = outros(d);
    QCOMPARE(t->rowCount(), 1);
    QCOMPARE(t->item(0, 0)->text(), QStringLiteral("Devolução da caução"));
    QCOMPARE(d.acerto().outros.size(), 1);
}

void TesteRescisaoDialogo::outraGarantiaSemCaucao()
{
    // The guarantee still has its value of 3000; only the type changes. This shows that the refund
    // line depends on the type being 'caucao', not on there being an amount.
    QVERIFY(sql("UPDATE contratos SET garantia_tipo = 'fianca' WHERE id = 200"));
    // Removes the other source of lines, so the table must come out empty.
    QVERIFY(sql("UPDATE vistoria_itens SET valor_reparo = 0"));
    RescisaoDialog d(nullptr, 200);
    QCOMPARE(outros(d)->rowCount(), 0);
    QVERIFY(resumo(d).contains("Créditos: <b>R$ 0,00</b>"));
}

void TesteRescisaoDialogo::datasEValoresDigitados()
{
    RescisaoDialog d(nullptr, 200);
    data(d, "vencimento")->setDate(hoje.addDays(9));
    // A due date picked by hand reaches the acerto directly, without waiting for a save.
    QCOMPARE(d.acerto().vencimento, hoje.addDays(9));
    // A saída empurra o vencimento para saída + 5.
    const QDate saida = QDate(hoje.year(), hoje.month(), 1);
    data(d, "saida")->setDate(saida);
    QCOMPARE(data(d, "vencimento")->date(), saida.addDays(5));
    // The day of departure counts as used: leaving on the 1st gives one day, not zero.
    QCOMPARE(d.acerto().diasUsados, 1);

    CampoValor* proporcional = campo(d, "proporcional");
    // R$ 1.600,00 is more than a whole month's rent of R$ 1.500,00, so it cannot be confused with
    // a calculated share of one day.
    digitar(proporcional, "160000");
    QCOMPARE(d.acerto().proporcional, 160000);
    // Mexer na tabela e no vencimento não desfaz o digitado.
    QTest::mouseClick(Modais::botao(&d, "Acrescentar"), Qt::LeftButton);
    // The three initial lines plus the blank one, which goes to the end.
    QCOMPARE(outros(d)->rowCount(), 4);
    data(d, "vencimento")->setDate(saida.addDays(7));
    QCOMPARE(proporcional->centavos, 160000);
    // A multa do contrato recalcula e troca o digitado.
    d.findChild<QDoubleSpinBox*>("multaAlugueis")->setValue(2.5);
    // The calculated share is back: rent in cents, one day used, and the real length of the month
    // rather than a fixed 30. Changing the number of rents in the penalty recalculates the whole
    // acerto, so the typed share is lost too.
    QCOMPARE(proporcional->centavos, Dinheiro::proporcional(150000, 1, saida.daysInMonth()));
    QVERIFY(d.acerto().multa > 0);

    // Remover sem linha atual só refaz o resumo; com ela, tira a linha.
    outros(d)->setCurrentCell(-1, -1);
    QTest::mouseClick(Modais::botao(&d, "Remover"), Qt::LeftButton);
    QCOMPARE(outros(d)->rowCount(), 4);
    // Row 0 is the Pintura repair. Once it is gone Torneira moves up to first place, and the
    // acerto must follow the table's new order.
    outros(d)->setCurrentCell(0, 0);
    QTest::mouseClick(Modais::botao(&d, "Remover"), Qt::LeftButton);
    QCOMPARE(outros(d)->rowCount(), 3);
    QCOMPARE(d.acerto().outros.first().descricao, QStringLiteral("Reparo: Banheiro - Torneira"));

    // Dispensar a multa zera e trava a caixa e o valor.
    d.findChild<QCheckBox*>()->setChecked(true);
    QCOMPARE(d.acerto().multa, 0);
    QVERIFY(!campo(d, "multa")->isEnabled());
    QVERIFY(!d.findChild<QDoubleSpinBox*>("multaAlugueis")->isEnabled());
}

void TesteRescisaoDialogo::semPrazoSemMulta()
{
    // Both the term and the end date are cleared, so there is nothing left from which to work out
    // the remaining time.
    QVERIFY(sql("UPDATE contratos SET prazo_meses = 0, fim = '' WHERE id = 200"));
    RescisaoDialog d(nullptr, 200);
    QCOMPARE(d.findChild<QLabel*>("textoMulta")->text(),
        QStringLiteral("O contrato não tem prazo definido: sem multa por prazo."));
    // With no penalty to waive, the waiver box is disabled along with the amount.
    QVERIFY(!d.findChild<QCheckBox*>()->isEnabled());
    QVERIFY(!campo(d, "multa")->isEnabled());
    QCOMPARE(d.acerto().multa, 0);
}

void TesteRescisaoDialogo::linhaSemDescricaoNaoGrava()
{
    RescisaoDialog d(nullptr, 200);
    QTest::mouseClick(Modais::botao(&d, "Acrescentar"), Qt::LeftButton);
    // Rows 0 to 2 came from the fixture, so the added line is row 3; column 2 holds its amount.
    auto* valor = qobject_cast<CampoValor*>(outros(d)->cellWidget(3, 2));
    digitar(valor, "5000");
    QTest::mouseClick(Modais::botao(&d, "Encerrar com o acerto"), Qt::LeftButton);
    // A single box, the warning: the missing description is caught before the confirmation is
    // asked and before anything is written.
    QCOMPARE(caixas->pedidos.size(), 1);
    QCOMPARE(caixas->ultimo(), QStringLiteral("Escreva a descrição de cada débito ou crédito."));
    QCOMPARE(texto("SELECT situacao FROM contratos WHERE id = 200"), QStringLiteral("ativo"));
    QVERIFY(!d.encerrou());
}

void TesteRescisaoDialogo::encerraComAcertoEGuardaOTermo()
{
    const QString mes = hoje.toString("yyyy-MM");
    const QString seguinte = hoje.addMonths(1).toString("yyyy-MM");
    // One rent for the month of departure (700) and one for the month after (701). Only the second
    // falls after the departure, which is why the confirmation announces one cancelled charge.
    QVERIFY(sql("INSERT INTO lancamentos (id, competencia, id_pessoa, id_imovel, id_contrato, "
                "tipo, descricao, valor, situacao) VALUES (700, ?, ?, ?, 200, 'aluguel', "
                "'Aluguel', 1500, 'aberto'), (701, ?, ?, ?, 200, 'aluguel', 'Aluguel', 1500, "
                "'aberto')",
        {mes, esc.pessoas[2], esc.imoveis[3], seguinte, esc.pessoas[2], esc.imoveis[3]}));
    RescisaoDialog d(nullptr, 200);
    // Answer 0 confirms; soEncerrar uses 1 to refuse.
    caixas->fila = {0};
    QTest::mouseClick(Modais::botao(&d, "Encerrar com o acerto"), Qt::LeftButton);
    QCOMPARE(caixas->pedidos.size(), 1);
    const Caixas::Pedido& p = caixas->pedidos.first();
    QCOMPARE(p.titulo, QStringLiteral("Encerrar com o acerto"));
    QCOMPARE(p.padrao, 0);
    // The expected text is built from the figures the dialog still holds after closing, because
    // the share of the rent and the penalty vary with the day the test runs.
    const Rescisao::Acerto& a = d.acerto();
    QStringList linhas = {"• o contrato é encerrado em " + Rescisao::textoData(hoje) + ";"};
    // The rent line is announced only when there is an amount to charge for the month.
    if (a.proporcional > 0)
        linhas << "• o aluguel do mês da saída fica em " + Texto::dinheiro(a.proporcional) + ";";
    // The table has three lines but only two are debits. The deposit is a credit, so it shows up
    // in the sentence about credits and is not posted as a charge.
    linhas << "• é lançada a multa rescisória de " + Texto::dinheiro(a.multa) + ";"
           << "• são lançados 2 outro(s) débito(s);"
           << "• são cancelada(s) 1 cobrança(s) de depois da saída;"
           << "• os créditos (R$ 3.000,00) não viram cobrança: acerte na hora (devolva ou "
              "desconte do saldo);"
           << "• o termo de rescisão (PDF) fica em Documentos.";
    // The sign picks the sentence, and the amount is always printed without a minus: a saldo of
    // -50000 reads as R$ 500,00 to give back. Zero also falls in the refund sentence.
    const qint64 saldo = a.saldo();
    QCOMPARE(p.texto,
        "Confirma?\n\n" + linhas.join('\n') + "\n\n"
            + (saldo > 0 ? "Saldo a pagar pelo inquilino: " + Texto::dinheiro(saldo)
                         : "Saldo a devolver ao inquilino: " + Texto::dinheiro(-saldo)));

    QVERIFY(d.encerrou());
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(texto("SELECT situacao, encerrado_em FROM contratos WHERE id = 200"),
        "encerrado|" + hoje.toString(Qt::ISODate));
    QCOMPARE(texto("SELECT situacao FROM lancamentos WHERE id = 701"), QStringLiteral("cancelado"));
    // SQLite returns 1 for a true comparison, so the expected text reads as context, record id and
    // three checks that passed: the stored size matches the content, the leading bytes match and
    // the file name ends with the tenant's name.
    QCOMPARE(
        texto("SELECT contexto, id_registro, tamanho = length(conteudo), hex(substr(conteudo, 1, "
              "5)) = '255044462D', nome_arquivo LIKE 'Rescisao contrato %Carla Dias.pdf' FROM "
              "documentos_emitidos"),
        QStringLiteral("contrato|200|1|1|1"));
    QCOMPARE(abertos.size(), 1);
    QVERIFY(abertos.first().endsWith("Carla Dias.pdf"));
}

void TesteRescisaoDialogo::termoNaoGuardadoAvisa()
{
    // Makes only the storing of the document fail, while the contract and its charges can still be
    // written.
    QVERIFY(sql("CREATE TRIGGER recusa_documento BEFORE INSERT ON documentos_emitidos BEGIN SELECT "
                "RAISE(ABORT, 'sem espaço'); END"));
    RescisaoDialog d(nullptr, 200);
    caixas->fila = {0};
    QTest::mouseClick(Modais::botao(&d, "Encerrar com o acerto"), Qt::LeftButton);
    // The confirmation first, then the warning about the document.
    QCOMPARE(caixas->pedidos.size(), 2);
    QCOMPARE(caixas->pedidos[1].titulo, QStringLiteral("Rescisão"));
    QVERIFY2(caixas->pedidos[1].texto.startsWith(
                 "O acerto foi gravado e o contrato encerrado, mas o termo não foi guardado em "
                 "Documentos:\n"),
        qPrintable(caixas->pedidos[1].texto));
    QVERIFY(caixas->pedidos[1].texto.contains("sem espaço"));
    // O termo ainda abre, para a pessoa guardar por fora.
    QCOMPARE(abertos.size(), 1);
    QVERIFY(d.encerrou());
    // The acerto stays saved although the document was refused: storing the term is a later step
    // and its failure does not undo the termination.
    QCOMPARE(texto("SELECT situacao FROM contratos WHERE id = 200"), QStringLiteral("encerrado"));
    QCOMPARE(texto("SELECT COUNT(*) FROM documentos_emitidos"), QStringLiteral("0"));
}

void TesteRescisaoDialogo::aluguelPagoNoMeioTempoRecalcula()
{
    const QString mes = hoje.toString("yyyy-MM");
    QVERIFY(sql("INSERT INTO lancamentos (id, competencia, id_pessoa, id_imovel, id_contrato, "
                "tipo, descricao, valor, situacao) VALUES (700, ?, ?, ?, 200, 'aluguel', "
                "'Aluguel', 1500, 'aberto')",
        {mes, esc.pessoas[2], esc.imoveis[3]}));
    RescisaoDialog d(nullptr, 200);
    // Proves that the dialog read the rent as open, so the payment below really makes its figures
    // out of date.
    QVERIFY(d.findChild<QLabel*>("textoAluguel")->text().contains("já está lançado"));
    // O PIX liquida o aluguel do mês com o diálogo aberto.
    QVERIFY(sql("UPDATE lancamentos SET situacao = 'pago', valor_pago = 1500 WHERE id = 700"));
    caixas->fila = {0};
    QTest::mouseClick(Modais::botao(&d, "Encerrar com o acerto"), Qt::LeftButton);
    // The confirmation was accepted and the refusal came afterwards: the rent is checked again
    // when saving, not only when the dialog opens.
    QCOMPARE(caixas->pedidos.size(), 2);
    QCOMPARE(caixas->pedidos[1].texto,
        "Não foi possível gravar o acerto (nada foi mudado):\no aluguel de "
            + hoje.toString("MM/yyyy")
            + " foi pago enquanto o acerto estava aberto; o acerto foi calculado de novo.");
    QVERIFY(!d.encerrou());
    // After the refusal the dialog already shows the recalculated acerto, so the person can look
    // at the new figures and try again.
    QVERIFY(d.findChild<QLabel*>("textoAluguel")->text().contains("já foi pago (R$ 1.500,00)"));
    QVERIFY(d.acerto().aluguelPago);
    QCOMPARE(texto("SELECT situacao FROM contratos WHERE id = 200"), QStringLiteral("ativo"));
    // Only the paid rent is there: no penalty or repair was posted before the save was refused.
    QCOMPARE(lancamentos(), QStringLiteral("700|aluguel|1500.00|pago"));
    QCOMPARE(texto("SELECT COUNT(*) FROM documentos_emitidos"), QStringLiteral("0"));
}

void TesteRescisaoDialogo::soEncerrar()
{
    QVERIFY(sql("INSERT INTO lancamentos (id, competencia, id_pessoa, id_imovel, id_contrato, "
                "tipo, descricao, valor, situacao) VALUES (701, ?, ?, ?, 200, 'aluguel', "
                "'Aluguel', 1500, 'aberto')",
        {hoje.addMonths(1).toString("yyyy-MM"), esc.pessoas[2], esc.imoveis[3]}));
    RescisaoDialog d(nullptr, 200);
    // A date other than today shows that the closing uses the date in the field and not the
    // current day.
    const QDate saida = hoje.addDays(-3);
    data(d, "saida")->setDate(saida);
    // The first attempt is refused at the confirmation, and the dialog must remain usable for the
    // second.
    caixas->fila = {1};
    QTest::mouseClick(Modais::botao(&d, "Só encerrar"), Qt::LeftButton);
    QCOMPARE(caixas->pedidos.last().texto,
        "Encerrar o contrato em " + Rescisao::textoData(saida)
            + " sem lançar nenhum acerto?\n\nAs cobranças já lançadas ficam como estão.");
    QCOMPARE(texto("SELECT situacao FROM contratos WHERE id = 200"), QStringLiteral("ativo"));
    QVERIFY(!d.encerrou());
    caixas->fila = {0};
    QTest::mouseClick(Modais::botao(&d, "Só encerrar"), Qt::LeftButton);
    QVERIFY(d.encerrou());
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(texto("SELECT situacao, encerrado_em FROM contratos WHERE id = 200"),
        "encerrado|" + saida.toString(Qt::ISODate));
    // The rent of the following month stays open here, whereas closing with the acerto cancels it.
    QCOMPARE(lancamentos(), QStringLiteral("701|aluguel|1500.00|aberto"));

    // Já encerrado (outro computador): não troca a data e avisa.
    RescisaoDialog outro(nullptr, 200);
    caixas->fila = {0};
    QTest::mouseClick(Modais::botao(&outro, "Só encerrar"), Qt::LeftButton);
    QVERIFY(!outro.encerrou());
    QVERIFY(caixas->ultimo().startsWith("Não foi possível encerrar:\n"));
    // The saved date is three days before today, so replacing it with today's date would show up
    // in this check.
    QCOMPARE(
        texto("SELECT encerrado_em FROM contratos WHERE id = 200"), saida.toString(Qt::ISODate));
}

void TesteRescisaoDialogo::cancelarNaoMudaNada()
{
    // Prepared beforehand because Rescisao::dialogo returns only when the dialog is closed; the
    // callback clicks from inside that wait.
    auto vista = Modais::quandoAbrir(
        [](QWidget* w) { QTest::mouseClick(Modais::botao(w, "Cancelar"), Qt::LeftButton); },
        nullptr, 10000, &RescisaoDialog::staticMetaObject);
    QVERIFY(!Rescisao::dialogo(nullptr, 200));
    // Without this check, a dialog that never opened would also return false and the test would
    // pass for the wrong reason.
    QVERIFY(vista->vista);
    QCOMPARE(texto("SELECT situacao FROM contratos WHERE id = 200"), QStringLiteral("ativo"));
    QCOMPARE(lancamentos(), QString());
}

void TesteRescisaoDialogo::leituraQueFalhaNaoAbre_data()
{
    // Each row names the table to take away and the start of the expected warning; the rest of the
    // message carries the database error and is not compared.
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QString>("aviso");
    QTest::newRow("reparos da saída") << "vistoria_itens"
                                      << "Não consegui ler os itens da vistoria de entrada: ";
    QTest::newRow("cobranças do contrato") << "lancamentos"
                                           << "Não foi possível calcular o acerto: ";
}

// Os reparos da saída ou as cobranças que não se leem: a rescisão não abre com
// um acerto sem eles (nem sem o aluguel do mês).
void TesteRescisaoDialogo::leituraQueFalhaNaoAbre()
{
    QFETCH(QString, tabela);
    QFETCH(QString, aviso);
    // Renaming the table makes the reads fail with a real error, which is different from a table
    // that is there but empty.
    QVERIFY(sql(QStringLiteral("ALTER TABLE %1 RENAME TO %1_fora").arg(tabela)));
    // The dialog is not expected, but if it did open this would cancel it instead of leaving the
    // test waiting, and vista would reveal it below.
    auto vista = Modais::quandoAbrir(
        [](QWidget* w) { QTest::mouseClick(Modais::botao(w, "Cancelar"), Qt::LeftButton); },
        nullptr, 10000, &RescisaoDialog::staticMetaObject);
    QVERIFY(!Rescisao::dialogo(nullptr, 200));
    QVERIFY(!vista->vista);
    QCOMPARE(caixas->pedidos.size(), 1);
    QVERIFY2(caixas->ultimo().startsWith(aviso), qPrintable(caixas->ultimo()));
    QCOMPARE(texto("SELECT situacao FROM contratos WHERE id = 200"), QStringLiteral("ativo"));
    // In the row that renames lancamentos, the charges have to be counted under the new name, or
    // this query would fail as well.
    const QString cobrancas = tabela == QLatin1String("lancamentos")
        ? QStringLiteral("lancamentos_fora")
        : QStringLiteral("lancamentos");
    QCOMPARE(
        texto(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE id_contrato = 200").arg(cobrancas)),
        QStringLiteral("0"));
}

// Com o diálogo aberto, a outra data que não se calcula: o resumo diz isso, sem
// saldo, e "Encerrar com o acerto" fica desligado.
void TesteRescisaoDialogo::calculoQueNaoSeRefazNaoGrava()
{
    RescisaoDialog d(nullptr, 200);
    // Starting point: the first calculation worked, so the failure below can only come from the
    // recalculation.
    QVERIFY(d.falha().isEmpty());
    QVERIFY(Modais::botao(&d, "Encerrar com o acerto")->isEnabled());
    QVERIFY(sql("ALTER TABLE lancamentos RENAME TO lancamentos_fora"));
    // Changing the date is what triggers the new calculation, and by now its table can no longer
    // be found.
    data(d, "saida")->setDate(hoje.addDays(-1));
    QVERIFY2(resumo(d).startsWith("Não foi possível calcular o acerto: "), qPrintable(resumo(d)));
    QVERIFY(!resumo(d).contains("Saldo"));
    QVERIFY(!Modais::botao(&d, "Encerrar com o acerto")->isEnabled());
    // The failure appears in the summary only, with no message box interrupting the person while
    // they edit the date.
    QCOMPARE(caixas->pedidos.size(), 0);
    QCOMPARE(texto("SELECT situacao FROM contratos WHERE id = 200"), QStringLiteral("ativo"));
}

void TesteRescisaoDialogo::encerrarPelaFicha()
{
    // A ficha abre a rescisão de verdade; "Só encerrar" confirmado encerra e avisa.
    ContratosView v;
    QSignalSpy mudou(&v, &ContratosView::mudou);
    // This answer is for the confirmation that "Só encerrar" brings up, a second modal window
    // opened from within the callback's click.
    caixas->fila = {0};
    auto vista = Modais::quandoAbrir(
        [](QWidget* w) { QTest::mouseClick(Modais::botao(w, "Só encerrar"), Qt::LeftButton); },
        nullptr, 10000, &RescisaoDialog::staticMetaObject);
    v.encerrarOuReabrirContrato(200);
    QVERIFY(vista->vista);
    // Exactly one signal, so whoever listens to the view refreshes once per termination.
    QCOMPARE(mudou.count(), 1);
    QCOMPARE(texto("SELECT situacao, encerrado_em FROM contratos WHERE id = 200"),
        "encerrado|" + hoje.toString(Qt::ISODate));
}

// QTEST_MAIN creates the QApplication that the widgets need. Since the Q_OBJECT class is defined
// in a .cpp, the .moc include has to come after it.
QTEST_MAIN(TesteRescisaoDialogo)
#include "tst_rescisao_dialogo.moc"
