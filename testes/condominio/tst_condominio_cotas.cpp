/*
 * Drives the screen of condominium cotas through its widgets on a small sample of three units, and
 * checks both what the cells show and what lands in the cotas table. A typical editing test builds
 * CotasView, opens a cell by emitting cellClicked, works in the editor or list that appears, and
 * waits for the row read back by cota. The sample has no cotas rows, so those found at the end
 * come from the test's own setup or from the screen. Message boxes are answered through
 * m_respostas, and dialogs through handlers given to Modais.
 */
#include "Apoio.h"
#include "ApoioCondominio.h"
#include "AvisoDeDados.h"
#include "Caixas.h"
#include "CampoValor.h"
#include "CfgApp.h"
#include "Condominio.h"
#include "CotasView.h"
#include "Modais.h"
#include "Usuarios.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <memory>

// A tela das cotas de condomínio, pelos seus widgets.
namespace {

enum Coluna { Unidade, Fracao, QuemPaga, Cota, Situacao };

// Condomínio 1 "Ipê" com as unidades 10 "A1" (fração 50, dona Ana), 11 "A2"
// (30, dono Bruno) e 12 "A3" (20, dona Carla); Diego e Érica sem imóvel.
bool montar()
{
    return Apoio::sql("INSERT INTO pessoas (id, nome) VALUES (1, 'Ana'), (2, 'Bruno'), "
                      "(3, 'Carla'), (4, 'Diego'), (5, 'Érica')")
        && Apoio::sql("INSERT INTO grupos (id, tipo, nome, dia_vencimento, cnpj) VALUES "
                      "(1, 'condominio', 'Ipê', 12, '')")
        && Apoio::sql("INSERT INTO imoveis (id, id_grupo, identificacao, fracao_ideal) VALUES "
                      "(10, 1, 'A1', 50), (11, 1, 'A2', 30), (12, 1, 'A3', 20)")
        && Apoio::sql("INSERT INTO imovel_proprietarios (id_imovel, id_pessoa) VALUES "
                      "(10, 1), (11, 2), (12, 3)");
}

// Abre a lista de quem paga da linha (um clique na célula) e a devolve.
QComboBox* abrirLista(QTableWidget* t, int r)
{
    // The signal is emitted directly, so no mouse position is needed. The list may show up later,
    // hence the wait; if it does not come in time the result is null.
    emit t->cellClicked(r, QuemPaga);
    QComboBox* c = nullptr;
    Apoio::esperar([&] { return (c = t->findChild<QComboBox*>("pagador")) != nullptr; });
    return c;
}

// Finds the row by the id kept in the unit's cell and not by position, which shifts when a unit is
// added (see recargaDentroDaEscolha). Gives -1 for a unit that is not in the table.
int linhaDo(QTableWidget* t, qint64 idImovel)
{
    for (int r = 0; r < t->rowCount(); ++r)
        if (t->item(r, Unidade)->data(CotasView::PapelImovel).toLongLong() == idImovel)
            return r;
    return -1;
}

// Gives "ativo|valor_fixo|calculo|id_responsavel", as in "1|410.5|fixo|0". Amounts come back as
// numbers, so 120.00 reads 120 and 410.50 reads 410.5.
QString cota(qint64 idImovel)
{
    return Apoio::texto("SELECT ativo, valor_fixo, calculo, id_responsavel FROM cotas WHERE "
                        "id_imovel = ?",
        {idImovel});
}

// Starts from a fresh Config, so the fields not set here are saved with their defaults; carga
// relies on this for the fine of 2% and the interest of 1%.
void padrao(qint64 centavos, const QString& modo = QStringLiteral("fixa"))
{
    Condominio::Config c;
    c.cotaPadrao = centavos;
    c.modo = modo;
    QVERIFY(Condominio::salvarConfig(1, c));
}

Usuarios::Usuario usuario(int nivel)
{
    return ApoioCondominio::usuario({{QStringLiteral("cotas"), nivel}});
}

} // namespace

class TstCondominioCotas : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        QVERIFY(montar());
        m_respostas = std::make_unique<ApoioCondominio::Caixas>();
    }
    void cleanup()
    {
        m_respostas.reset();
        Modais::cancelarTodos();
        // nivel1SoVe sets a user of level 1; without this the tests after it would run as that
        // user and have their changes refused.
        Usuarios::sair();
        m_banco.reset();
    }

    void carga()
    {
        padrao(35000);
        // Puts the three states side by side: A1 has no row and takes the standard 350,00, A2 has
        // its own 410,00, and A3 is inactive. The summary therefore counts two units and 350,00 +
        // 410,00 = 760,00.
        QVERIFY(
            Apoio::sql("INSERT INTO cotas (id_imovel, id_responsavel, valor_fixo, ativo) VALUES "
                       "(11, 0, '410.00', 1), (12, 0, 0, 0)"));
        CotasView v;
        auto* t = v.findChild<QTableWidget*>("unidades");
        QCOMPARE(t->rowCount(), 3);
        QCOMPARE(t->item(0, Unidade)->text(), QStringLiteral("A1 - Ipê"));
        QCOMPARE(t->item(0, Fracao)->text(), QStringLiteral("50,0000 %"));
        QCOMPARE(t->item(0, Cota)->text(), QStringLiteral("R$ 350,00 (padrão)"));
        QCOMPARE(t->item(1, Cota)->text(), QStringLiteral("R$ 410,00"));
        QCOMPARE(t->item(2, Cota)->text(), QStringLiteral("R$ 0,00 (não paga)"));
        QCOMPARE(t->item(0, Situacao)->text(), QStringLiteral("✅ cobrada no Gerar o mês"));
        QCOMPARE(t->item(2, Situacao)->text(), QStringLiteral("não paga"));
        QCOMPARE(v.findChild<QLabel*>("info")->text(),
            QStringLiteral("Vencimento das cotas: dia 12 · Sem CNPJ cadastrado (precisa para a "
                           "nota fiscal)."));
        QCOMPARE(v.findChild<QLabel*>("resumo")->text(),
            QStringLiteral("3 unidades; 2 cobradas, somando <b>R$ 760,00</b> por mês."));
        QVERIFY(v.findChild<QLabel*>("comoCobrar")
                    ->text()
                    .endsWith(QStringLiteral(" Em atraso: multa de 2% e juros de 1% ao mês.")));
    }

    // O valor digitado na "Cota do mês", pela célula, e a linha de cotas que fica.
    void gravarCota_data()
    {
        QTest::addColumn<QString>("modo");
        QTest::addColumn<qint64>("cotaPadrao");
        QTest::addColumn<QString>("linha"); // "ativo|valor_fixo" antes; vazio = sem linha
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<QString>("depois");
        // Typing 0 for a unit without a row creates an inactive one, since a missing row means
        // paying the standard cota.
        QTest::newRow("sem linha, 0: não paga") << "fixa" << qint64(35000) << ""
                                                << "0"
                                                << "0|0|fixo|0";
        // Just ativo changes: 120 and 'fracao' stay, so the amount is still there if the unit pays
        // again.
        QTest::newRow("0 guarda o valor próprio") << "fixa" << qint64(35000) << "1|120.00"
                                                  << "0"
                                                  << "0|120|fracao|0";
        // An amount equal to the standard is stored as 0 and not as 350, so the unit no longer has
        // a value of its own.
        QTest::newRow("a cota padrão volta à padrão") << "fixa" << qint64(35000) << "1|120.00"
                                                      << "35000"
                                                      << "1|0|fixo|0";
        // The digits are centavos: 41050 is 410,50. The inactive unit becomes active again, and
        // calculo changes to fixo because the value was typed by hand.
        QTest::newRow("outro valor é o próprio") << "fixa" << qint64(35000) << "0|120.00"
                                                 << "41050"
                                                 << "1|410.5|fixo|0";
        // In rateio the amount typed is not kept: the 5 just puts the unit back among those that
        // pay, with its 120 and 'fracao' untouched.
        QTest::newRow("rateio: só volta a pagar") << "rateio" << qint64(0) << "0|120.00"
                                                  << "5"
                                                  << "1|120|fracao|0";
        QTest::newRow("rateio: 0 tira do rateio") << "rateio" << qint64(0) << ""
                                                  << "0"
                                                  << "0|0|fixo|0";
    }
    void gravarCota()
    {
        QFETCH(QString, modo);
        QFETCH(qint64, cotaPadrao);
        QFETCH(QString, linha);
        QFETCH(QString, digitado);
        QFETCH(QString, depois);
        padrao(cotaPadrao, modo);
        if (!linha.isEmpty()) {
            const QStringList p = linha.split(QLatin1Char('|'));
            // The row starts with 'fracao' so that the result shows whether the save rewrote
            // calculo.
            QVERIFY(Apoio::sql("INSERT INTO cotas (id_imovel, id_responsavel, calculo, ativo, "
                               "valor_fixo) VALUES (11, 0, 'fracao', ?, ?)",
                {p.at(0).toInt(), p.at(1)}));
        }
        CotasView v;
        v.show();
        auto* t = v.findChild<QTableWidget*>("unidades");
        const int r = linhaDo(t, 11);
        QVERIFY(r >= 0);
        // Emitting cellClicked does not select anything, so the row is chosen here for the check
        // after the reload.
        t->selectRow(r);
        emit t->cellClicked(r, Cota);
        CampoValor* editor = nullptr;
        QTRY_VERIFY((editor = t->findChild<CampoValor*>("editorCota")) != nullptr);
        // In the first case the editor opens on 35000 and typing 0 leaves 0, so the digits typed
        // replace the value instead of being added after it.
        QTest::keyClicks(editor, digitado);
        QTest::keyClick(editor, Qt::Key_Return);
        // The write and the rebuilt table may come after the key press, so this check and the next
        // repeat until they match or time out.
        QTRY_COMPARE(cota(11), depois);
        // A tela foi refeita e a linha continua escolhida.
        QTRY_COMPARE(v.linhaSelecionada(), r);
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM cotas").toInt(), 1);
    }

    void sairDoEditorSemDigitarNaoGrava()
    {
        padrao(35000);
        CotasView v;
        v.show();
        auto* t = v.findChild<QTableWidget*>("unidades");
        emit t->cellClicked(0, Cota);
        CampoValor* editor = nullptr;
        QTRY_VERIFY((editor = t->findChild<CampoValor*>("editorCota")) != nullptr);
        // The editor opens with the standard as its value. Saving it untouched would create a row
        // where there was none, so Return without typing must leave cotas empty.
        QCOMPARE(editor->centavos, qint64(35000));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(t->findChild<CampoValor*>("editorCota") == nullptr);
        QCoreApplication::processEvents();
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM cotas").toInt(), 0);
    }

    // Dono e inquilino ao mesmo tempo aparece uma vez só.
    void listaDeQuemPaga()
    {
        QVERIFY(
            Apoio::sql("INSERT INTO contratos (id, id_imovel, situacao) VALUES (1, 10, 'ativo'), "
                       "(2, 10, 'encerrado')"));
        // For unit 10, Bruno and Ana are tenants in the active contract and Ana is also the owner,
        // Diego is a guarantor, and Érica was a tenant in the ended contract. The list must hold
        // Ana once, as owner, and leave out Diego and Érica.
        QVERIFY(Apoio::sql("INSERT INTO contrato_pessoas (id_contrato, id_pessoa, papel) VALUES "
                           "(1, 2, 'locatario'), (1, 1, 'locatario'), (1, 4, 'fiador'), "
                           "(2, 5, 'locatario')"));
        QVERIFY(Apoio::sql("INSERT INTO cotas (id_imovel, id_responsavel) VALUES (12, 4)"));
        CotasView v;
        v.show();
        auto* t = v.findChild<QTableWidget*>("unidades");
        // Turns a row's list into "text=data" strings, where 0 is automatic, -1 is another person
        // and the rest are person ids. A mismatch with the cell adds an entry, so one comparison
        // covers both; a list that did not open gives an empty result.
        auto itens = [&](int r) {
            QStringList l;
            QComboBox* c = abrirLista(t, r);
            for (int i = 0; c && i < c->count(); ++i)
                l << c->itemText(i) + QLatin1Char('=') + c->itemData(i).toString();
            // A célula mostra o que a lista tem escolhido.
            if (c && c->currentText() != t->item(r, QuemPaga)->text())
                l << QStringLiteral("célula: ") + t->item(r, QuemPaga)->text();
            if (c) {
                // Deleting the editor is deferred, so those events are sent by hand. Otherwise the
                // next abrirLista could find the old list, as it searches by the same object name.
                emit t->itemDelegateForColumn(QuemPaga)->closeEditor(c);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            return l;
        };
        QCOMPARE(itens(linhaDo(t, 10)),
            (QStringList{"Automático: Bruno (inquilino)=0", "Ana (dono)=1", "Bruno (inquilino)=2",
                "Outra pessoa...=-1"}));
        QCOMPARE(itens(linhaDo(t, 11)),
            (QStringList{"Automático: Bruno (dono)=0", "Bruno (dono)=2", "Outra pessoa...=-1"}));
        // Quem foi escolhido à mão e não é dono nem inquilino entra pelo nome.
        QCOMPARE(itens(linhaDo(t, 12)),
            (QStringList{
                "Automático: Carla (dono)=0", "Carla (dono)=3", "Diego=4", "Outra pessoa...=-1"}));
        QCOMPARE(t->item(linhaDo(t, 12), QuemPaga)->text(), QStringLiteral("Diego"));
    }

    void escolherQuemPaga()
    {
        CotasView v;
        v.show();
        auto* t = v.findChild<QTableWidget*>("unidades");
        QComboBox* c = abrirLista(t, linhaDo(t, 11));
        QVERIFY(c);
        c->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, the signal of a choice made by the user, so it
        // is emitted here. Index 1 is "Bruno (dono)", whose data, 2, ends up in id_responsavel.
        emit c->activated(1);
        QTRY_COMPARE(cota(11), QStringLiteral("1|0|fixo|2"));
        QTRY_COMPARE(t->item(linhaDo(t, 11), QuemPaga)->text(), QStringLiteral("Bruno (dono)"));
    }

    // A rede recarrega a tela enquanto a escolha de pessoa está aberta: a
    // pessoa vai para a unidade escolhida antes, sem quebrar nada.
    void recargaDentroDaEscolha()
    {
        CotasView v;
        v.show();
        auto* t = v.findChild<QTableWidget*>("unidades");
        const int r = linhaDo(t, 11);
        QComboBox* c = abrirLista(t, r);
        QVERIFY(c);
        const int outra = c->count() - 1;
        int linhaDepois = -1;
        bool escolheu = false;
        Modais::quandoAbrir([&](QWidget* d) {
            // Uma unidade nova que vem primeiro: as linhas mudam de lugar.
            Apoio::sql("INSERT INTO imoveis (id, id_grupo, identificacao, fracao_ideal) VALUES "
                       "(9, 1, 'A0', 0)");
            Apoio::sql("INSERT INTO imovel_proprietarios (id_imovel, id_pessoa) VALUES (9, 1)");
            // Reloads the screen while the choice is still waiting for the dialog. A0 sorts first,
            // so A1 and A2 move from rows 0 and 1 to rows 1 and 2.
            emit AvisoDeDados::instancia()->dadosRecebidos();
            linhaDepois = linhaDo(t, 11);
            auto* tabela = d->findChild<QTableWidget*>("tabelaEscolha");
            for (int i = 0; tabela && i < tabela->rowCount(); ++i)
                if (tabela->item(i, 0)->text() == QStringLiteral("Érica"))
                    tabela->selectRow(i);
            QPushButton* escolher = Modais::botao(d, QStringLiteral("Escolher"));
            escolheu = escolher && escolher->isEnabled();
            // If the choice is not possible the dialog is cancelled, because leaving it open would
            // keep the emit below from returning.
            if (escolheu)
                escolher->click();
            else
                Modais::botao(d, QStringLiteral("Cancelar"))->click();
        });
        c->setCurrentIndex(outra);
        // The dialog runs inside this emit, so escolheu and linhaDepois are filled in when it
        // returns. The reload may have destroyed the list c, which is not used after this.
        emit c->activated(outra);
        QVERIFY(escolheu);
        QCOMPARE(linhaDepois, r + 1);
        // Érica (5) must be on unit 11. Had the row number been kept, she would have gone to A1,
        // which now sits where A2 was.
        QTRY_COMPARE(cota(11), QStringLiteral("1|0|fixo|5"));
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM cotas").toInt(), 1);
        QTRY_COMPARE(t->rowCount(), 4);
    }

    void ratear_data()
    {
        QTest::addColumn<QString>("total");
        QTest::addColumn<bool>("igual");
        QTest::addColumn<bool>("a3NaoPaga");
        QTest::addColumn<QString>("valores"); // A1|A2|A3
        QTest::addColumn<QString>("calculo");
        // Shares are rounded down and the centavos left over go to A1: 499,99 + 299,99 + 199,99 =
        // 999,97, and the missing 2 centavos make its share 500,01.
        QTest::newRow("999,99 por 50/30/20") << "99999" << false << false << "500.01|299.99|199.99"
                                             << "fracao";
        QTest::newRow("100,00 igual para três") << "10000" << true << false << "33.34|33.33|33.33"
                                                << "igual";
        // A3 is out, so the fractions are taken over 50 + 30 = 80: 100,00 x 50/80 = 62,50 and
        // 100,00 x 30/80 = 37,50. Its stored 77 does not change.
        QTest::newRow("não paga fica fora") << "10000" << false << true << "62.5|37.5|77"
                                            << "fracao";
    }
    void ratear()
    {
        QFETCH(QString, total);
        QFETCH(bool, igual);
        QFETCH(bool, a3NaoPaga);
        QFETCH(QString, valores);
        QFETCH(QString, calculo);
        if (a3NaoPaga)
            QVERIFY(Apoio::sql("INSERT INTO cotas (id_imovel, id_responsavel, valor_fixo, ativo) "
                               "VALUES (12, 0, '77.00', 0)"));
        CotasView v;
        v.findChild<CampoValor*>("totalDoMes")->setCentavos(total.toLongLong());
        v.findChild<QRadioButton*>(igual ? "igualParaTodas" : "porFracao")->setChecked(true);
        // Confirms with button 0 just when the first button is the one that saves; another box
        // would get -1. value(0) gives an empty text if there are no buttons.
        m_respostas->resposta = [](const Caixas::Pedido& p) {
            return p.botoes.value(0) == QLatin1String("Gravar as cotas") ? 0 : -1;
        };
        ApoioCondominio::botao(&v, QStringLiteral("Calcular as cotas..."))->click();
        QCOMPARE(m_respostas->vistas.size(), 1);
        QVERIFY2(m_respostas->vistas.first().startsWith(QStringLiteral("Rateio: Dividir R$ ")),
            qPrintable(m_respostas->vistas.first()));
        QCOMPARE(
            Apoio::texto("SELECT group_concat(valor_fixo, '|') FROM (SELECT c.valor_fixo FROM "
                         "cotas c JOIN imoveis i ON i.id = c.id_imovel ORDER BY i.identificacao)"),
            valores);
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM cotas WHERE calculo = ?", {calculo}).toInt(),
            a3NaoPaga ? 2 : 3);
        // The total is kept in reais with two decimals: 99999 centavos become "999.99".
        QCOMPARE(Apoio::cfg(QStringLiteral("cond_total_1")),
            QString::number(total.toLongLong() / 100.0, 'f', 2));
        QCOMPARE(v.findChild<CampoValor*>("totalDoMes")->centavos, total.toLongLong());
    }

    // Uma unidade que não grava desfaz todas e diz por quê.
    void ratearFalhaVoltaTudo()
    {
        // cotas starts empty, so this UPDATE trigger is reached because the save creates the row
        // and then updates it. Changing the save to a single INSERT would leave the failure
        // untested.
        QVERIFY(Apoio::sql("CREATE TRIGGER recusar BEFORE UPDATE ON cotas WHEN NEW.id_imovel = 12 "
                           "BEGIN SELECT RAISE(ABORT, 'unidade travada'); END"));
        CotasView v;
        v.findChild<CampoValor*>("totalDoMes")->setCentavos(10000);
        ApoioCondominio::botao(&v, QStringLiteral("Calcular as cotas..."))->click();
        // The first box is the confirmation, answered with the first button because resposta is
        // empty; the second carries the error.
        QCOMPARE(m_respostas->vistas.size(), 2);
        QVERIFY2(m_respostas->vistas.last().contains(QStringLiteral("unidade travada")),
            qPrintable(m_respostas->vistas.last()));
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM cotas").toInt(), 0);
        QCOMPARE(Apoio::cfg(QStringLiteral("cond_total_1"), QStringLiteral("nada")),
            QStringLiteral("nada"));
    }

    void semTotalNemFracoes()
    {
        CotasView v;
        v.ratearTotal();
        QCOMPARE(m_respostas->vistas,
            QStringList{QStringLiteral("Rateio: Digite o total do mês a dividir.")});
        QVERIFY(Apoio::sql("UPDATE imoveis SET fracao_ideal = 0"));
        v.carregar();
        v.findChild<CampoValor*>("totalDoMes")->setCentavos(100);
        v.ratearTotal();
        QVERIFY(m_respostas->vistas.last().startsWith(
            QStringLiteral("Rateio: As unidades não têm fração ideal")));
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM cotas").toInt(), 0);
    }

    // O último total que não se lê fica vazio e dito no campo (R$ 0,00 seria um
    // total lido); calcular não divide nada e o guardado fica.
    void totalQueNaoLe()
    {
        QVERIFY(CfgApp::gravar(QStringLiteral("cond_total_1"), QStringLiteral("999.99")));
        QVERIFY(Apoio::esconderConfiguracao());
        // Has to be set before the view is built, which is when the total is read. Qt Test also
        // fails the test if this warning does not come.
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(
                QStringLiteral("^\\[Condominio\\] o último total dividido não foi lido: ")));
        CotasView v;
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        auto* total = v.findChild<CampoValor*>("totalDoMes");
        QCOMPARE(total->text(), QString());
        QCOMPARE(total->placeholderText(), QStringLiteral("o último total não foi lido"));
        ApoioCondominio::botao(&v, QStringLiteral("Calcular as cotas..."))->click();
        QCOMPARE(m_respostas->vistas,
            QStringList{QStringLiteral("Rateio: Digite o total do mês a dividir.")});
        QVERIFY(Apoio::devolverConfiguracao());
        QCOMPARE(Apoio::cfg(QStringLiteral("cond_total_1")), QStringLiteral("999.99"));
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM cotas").toInt(), 0);
    }

    void nivel1SoVe()
    {
        Usuarios::definirAtual(usuario(1));
        CotasView v;
        auto* t = v.findChild<QTableWidget*>("unidades");
        QVERIFY(!(t->item(0, QuemPaga)->flags() & Qt::ItemIsEditable));
        emit t->cellClicked(0, QuemPaga);
        QVERIFY(t->findChild<QComboBox*>("pagador") == nullptr);
        QCOMPARE(t->item(0, QuemPaga)->text(), QStringLiteral("Automático: Ana"));
        QVERIFY(!(t->item(0, Cota)->flags() & Qt::ItemIsEditable));
        emit t->cellClicked(0, Cota);
        QVERIFY(t->findChild<CampoValor*>("editorCota") == nullptr);
        v.findChild<CampoValor*>("totalDoMes")->setCentavos(10000);
        // Called directly, past the widgets: the methods have to refuse by themselves, and the two
        // equal messages are one from each.
        v.ratearTotal();
        v.gravarCota(10, 500);
        QCOMPARE(m_respostas->vistas,
            (QStringList{QStringLiteral("Cotas de condomínio: O seu usuário pode só ver as cotas."),
                QStringLiteral("Cotas de condomínio: O seu usuário pode só ver as cotas.")}));
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM cotas").toInt(), 0);
    }

    // "Alterar como cobrar..." abre a ficha do condomínio na aba da cobrança; ao
    // fechar, a tela lê de novo o que a ficha gravou.
    void alterarComoCobrar()
    {
        // The form opened below has to contain the charging tab, so the registration comes first.
        Condominio::registrarNosCadastros();
        CotasView v;
        QString aba;
        QString titulo;
        Modais::quandoAbrir([&](QWidget* d) {
            titulo = d->windowTitle();
            if (auto* abas = d->findChild<QTabWidget*>("abasGrupo"))
                aba = abas->tabText(abas->currentIndex());
            // Saves straight to the configuration in place of typing in the form. The view was
            // built before this value existed, so 123,45 can reach the cell just by a new read
            // after the form closes.
            padrao(12345);
            d->close();
        });
        ApoioCondominio::botao(&v, QStringLiteral("Alterar como cobrar..."))->click();
        QCOMPARE(aba, QStringLiteral("Cobrança das cotas"));
        QVERIFY2(titulo.contains(QStringLiteral("Ipê")), qPrintable(titulo));
        QCOMPARE(v.findChild<QTableWidget*>("unidades")->item(0, Cota)->text(),
            QStringLiteral("R$ 123,45 (padrão)"));
    }

    void semUnidades()
    {
        QVERIFY(Apoio::sql("DELETE FROM imoveis"));
        CotasView v;
        QCOMPARE(v.findChild<QLabel*>("resumo")->text(),
            QStringLiteral("Este condomínio ainda não tem unidades. Em <b>Imóveis</b>, cadastre "
                           "as unidades dentro dele."));
        QVERIFY(!ApoioCondominio::botao(&v, QStringLiteral("Calcular as cotas..."))->isEnabled());
    }

private:
    std::unique_ptr<Apoio::BancoTeste> m_banco;
    std::unique_ptr<ApoioCondominio::Caixas> m_respostas;
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The expected texts, such as "R$ 350,00" and "50,0000 %", use Brazilian separators, so the
    // locale is fixed before a view is built.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    TstCondominioCotas t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_condominio_cotas.moc"
