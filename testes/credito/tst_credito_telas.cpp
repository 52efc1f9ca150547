/*
 * Drives the credit query screens through their own widgets: the settings form, the list of
 * released products, the query dialog, the result viewer with its PDF, and the tab in a person's
 * record. A test prepares a store in memory or a test database, registers with Modais what to do
 * once a given window appears, and then clicks the button or makes the call that opens it. The
 * handlers run while that window is open and copy what they see into the test's locals, which are
 * compared afterwards. Message boxes go to a responder set in Caixas. That responder, the waiting
 * handlers and the current user are shared between tests, so a test sets up what it needs before
 * acting.
 */
#include "AbaCredito.h"
#include "Apoio.h"
#include "ApoioCredito.h"
#include "ArquivosAbertos.h"
#include "Caixas.h"
#include "CfgApp.h"
#include "ConsultaCreditoConfig.h"
#include "ConsultaCreditoTelas.h"
#include "Credito.h"
#include "LerPdf.h"
#include "Modais.h"
#include "Temas.h"
#include "Usuarios.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTextBrowser>
#include <QtTest>

using Apoio::sql;
using ApoioCredito::Bureau;

namespace {

// As caixas de Caixas, respondidas com o primeiro botão e guardadas.
struct CaixasVistas
{
    // The requests in order of arrival. Tests check the count as well as the texts, so an extra
    // box also makes them fail.
    QList<Caixas::Pedido> vistas;
    // The responder captures this object's address, so an instance has to stay where it was built
    // and must not be copied or moved while it is installed.
    CaixasVistas()
    {
        Caixas::definirRespondedor([this](const Caixas::Pedido& p) {
            vistas << p;
            // Zero is an index into the request's buttons. For the question about going to
            // production it means yes, so a save goes ahead while this object is alive.
            return 0;
        });
    }
    // Leaves no responder at all instead of restoring an earlier one. Two instances must therefore
    // not overlap, which is why some tests close the first one inside its own block.
    ~CaixasVistas() { Caixas::definirRespondedor({}); }
    // Gives one "title: text" entry per box, joined by line breaks, and an empty string when there
    // was no box. Comparing with an empty string thus proves that nothing was said to the user.
    QString textos() const
    {
        QStringList t;
        for (const auto& p : vistas)
            t << p.titulo + QStringLiteral(": ") + p.texto;
        return t.join(QLatin1Char('\n'));
    }
};

// Um armazém na memória.
struct ArmazemTeste
{
    // What the screen reads, and what a successful save replaces. Tests also change it directly to
    // simulate a different stored state.
    ConsultaCredito::Config guardada;
    // The answer to whether the user may change the settings.
    bool pode = true;
    // Makes a save fail with an error text, leaving both the stored settings and the counter as
    // they were.
    bool falhar = false;
    // Makes a read fail while the stored settings stay intact, so a failed read can be told apart
    // from empty settings.
    bool naoLer = false;
    // Counts successful saves alone. A refused save returns before reaching the increment.
    int salvos = 0;

    // Fills the store's callbacks by position: read, save, may change, and a last one left empty.
    // They hold this object's address, so it must be declared before the screen and outlive it. In
    // return, a flag changed later takes effect at the next call, with no need to rebuild the
    // screen.
    ConsultaCreditoTelas::Armazem armazem()
    {
        return {[this](bool* ok, QString* erro) {
                    *ok = !naoLer;
                    if (naoLer)
                        *erro = QStringLiteral("no such table: credito_config");
                    // A failed read still returns a value, an empty one. The caller has to look at
                    // ok, because the result alone looks like settings nobody has filled in.
                    return naoLer ? ConsultaCredito::Config() : guardada;
                },
            [this](const ConsultaCredito::Config& c, QString* erro) {
                if (falhar) {
                    *erro = QStringLiteral("disco cheio");
                    return false;
                }
                ++salvos;
                guardada = c;
                return true;
            },
            [this] { return pode; }, {}};
    }
};

// Searches all descendants by type and object name, and findChild gives null when nothing matches.
// Callers use the pointer directly, so the names here must follow the ones the screens give their
// widgets.
template <typename T> T* filho(QWidget* w, const char* nome)
{
    return w->findChild<T*>(QString::fromLatin1(nome));
}

// Finds a button by its visible caption. The text is decoded as UTF-8 because captions carry
// accents, as in "Consultar crédito (SPC)...". Changing a caption on a screen means changing it
// here too.
QPushButton* botao(QWidget* w, const char* texto)
{
    return Modais::botao(w, QString::fromUtf8(texto));
}

// The fields go by position: operator 100200, CPF product 325, CNPJ product 326, environment. The
// two products differ so that a test can tell which one was picked.
ConsultaCredito::Config configProducao()
{
    return {QStringLiteral("100200"), QStringLiteral("325"), QStringLiteral("326"),
        QStringLiteral("producao")};
}

// Makes this the current user, with the given level for each area. In these tests level 0 hides
// the credit tab, 1 lets the user look and 2 lets them act. An empty name is allowed and makes the
// history show the login.
void usuario(const QMap<QString, int>& niveis, const QString& nome = QStringLiteral("Bia"))
{
    Usuarios::Usuario u;
    u.id = 7;
    u.login = QStringLiteral("bia");
    u.nome = nome;
    u.permissoes = niveis;
    Usuarios::definirAtual(u);
}

// Responde a próxima QInputDialog com `texto`.
void responderSenha(const QString& texto)
{
    // Has to be called before the click that asks for the password. The text is captured by value
    // because the handler runs after this function has returned.
    Modais::quandoAbrir(
        [texto](QWidget* w) {
            // The cast gives null for a window of another class, which is then left untouched.
            auto* d = qobject_cast<QInputDialog*>(w);
            if (!d)
                return;
            d->setTextValue(texto);
            d->accept();
        },
        nullptr, 10000, &QInputDialog::staticMetaObject);
}

// Null while no dialog with that name is open. This lets it serve both as the condition
// Modais::quando waits for and as proof that a dialog did not open.
QDialog* dialogo(const char* nome)
{
    return qobject_cast<QDialog*>(Modais::janela(QString::fromLatin1(nome)));
}

} // namespace

// Qt Test runs the private slots in the order declared here. A slot ending in _data supplies the
// rows for the slot of the same name, which then runs once for each row.
class TesteCreditoTelas : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void configuracaoEdita();
    void configuracaoSalva_data();
    void configuracaoSalva();
    void producaoPerguntaAntes();
    void configuracaoSemDireito();
    void produtosEscolhidos();
    void produtosComErro();
    void configuracaoLigadaAoBanco();
    void configuracaoQueNaoSeLe();

    void consultaHabilitaEConfere();
    void senhaErradaNaoGrava();
    void consultaGravada();
    void fecharEsperaAResposta();
    void gravacaoQueFalha();

    void visorEPdf();
    void pdfEmLugarSemEscrita();
    void respostaIlegivel();

    void abaPorNivel();
    void abaSemConfiguracaoOuDocumento();
    void abaQueNaoLe_data();
    void abaQueNaoLe();
    void semOEnderecoDoServico_data();
    void semOEnderecoDoServico();
    void abaPedeSoOProdutoDoTipo_data();
    void abaPedeSoOProdutoDoTipo();
    void abaConsultaEAbre();
};

// Runs once before the tests. If the requirement is not met here, by failure or by skip, Qt Test
// does not go on to run the others.
void TesteCreditoTelas::initTestCase()
{
    EXIGIR_FERRAMENTA(QStringLiteral("openssl"));
}

// Runs after each test and each data row, even when a check made the test return early. Handlers
// and responders often hold references to locals of the test that has just ended, so they must be
// gone before the next one opens a window.
void TesteCreditoTelas::cleanup()
{
    Modais::cancelarTodos();
    Caixas::definirRespondedor({});
}

// Takes the form through its states: locked, editing, cancelled, reloaded and editing again. The
// rule being checked is that Salvar is on only while editing and only if the form differs from
// what is stored.
void TesteCreditoTelas::configuracaoEdita()
{
    ArmazemTeste a;
    a.guardada = configProducao();
    // A value that matches neither entry of the combo. The form falls back to training, so it
    // already differs from the store before anything is typed.
    a.guardada.ambiente = QStringLiteral("outro");
    ConsultaCreditoTelas::Configuracao w(a.armazem(), QStringLiteral("<b>intro</b>"), nullptr);
    auto* operador = filho<QLineEdit>(&w, "operador");
    auto* pf = filho<QLineEdit>(&w, "produtoPf");
    auto* ambiente = filho<QComboBox>(&w, "ambiente");
    QVERIFY(operador->isReadOnly() && !operador->isEnabled());
    // O que não é a produção escolhida é o treinamento.
    QCOMPARE(ambiente->currentData().toString(), QStringLiteral("treinamento"));
    QVERIFY(!botao(&w, "Salvar")->isEnabled());
    QVERIFY(!botao(&w, "Ver os produtos liberados...")->isEnabled());
    QVERIFY(!botao(&w, "Alterar")->isHidden() && botao(&w, "Cancelar")->isHidden());

    botao(&w, "Alterar")->click();
    // O ambiente guardado não era nenhum dos dois: já há o que salvar.
    QVERIFY(botao(&w, "Salvar")->isEnabled());
    QVERIFY(botao(&w, "Alterar")->isHidden() && !botao(&w, "Cancelar")->isHidden());
    QVERIFY(botao(&w, "Ver os produtos liberados...")->isEnabled());
    // The list is requested on behalf of an operator, so with that field empty the button goes off
    // even in editing mode.
    operador->clear();
    QVERIFY(!botao(&w, "Ver os produtos liberados...")->isEnabled());

    // Validadores: 7 dígitos e símbolos não entram; 30 letras e dígitos, sim.
    pf->clear();
    // Vazio, o campo parece vazio: nenhum exemplo cinza que se leia como valor.
    QCOMPARE(pf->placeholderText(), QString());
    QCOMPARE(filho<QLineEdit>(&w, "produtoPj")->placeholderText(), QString());
    // Real key presses go through the validator, while setText would put the text in without it.
    // Of the seven digits typed the seventh is refused, leaving 123456.
    QTest::keyClicks(pf, QStringLiteral("1234567"));
    QCOMPARE(pf->text(), QStringLiteral("123456"));
    // The field was emptied above, so the result comes from these keys alone: the hyphen is
    // dropped and ab1 remains.
    QTest::keyClicks(operador, QStringLiteral("ab-1"));
    QCOMPARE(operador->text(), QStringLiteral("ab1"));
    operador->clear();
    // Twenty letters and twelve digits make 32 keys. The limit is 30, so the last two do not
    // enter.
    QTest::keyClicks(operador, QStringLiteral("A").repeated(20) + QStringLiteral("1").repeated(12));
    QCOMPARE(operador->text().size(), 30);

    // Cancelling discards what was typed, brings back the stored 100200 and 325 and locks the form
    // again.
    botao(&w, "Cancelar")->click();
    QCOMPARE(operador->text(), QStringLiteral("100200"));
    QCOMPARE(pf->text(), QStringLiteral("325"));
    QVERIFY(operador->isReadOnly());

    // Mudar e voltar desliga o Salvar.
    a.guardada.ambiente = QStringLiteral("producao");
    // The store was changed behind the screen's back, so the form must read it again. With
    // production stored, it now opens for editing with nothing to save.
    w.carregar();
    botao(&w, "Alterar")->click();
    QVERIFY(!botao(&w, "Salvar")->isEnabled());
    pf->setText(QStringLiteral("32"));
    QVERIFY(botao(&w, "Salvar")->isEnabled());
    // The space gets in because setText skips the validator. The comparison ignores it: "325 "
    // counts as the stored 325, so there is no change to save.
    pf->setText(QStringLiteral("325 "));
    QVERIFY(!botao(&w, "Salvar")->isEnabled());
    ambiente->setCurrentIndex(ambiente->findData(QStringLiteral("treinamento")));
    QVERIFY(botao(&w, "Salvar")->isEnabled());
}

// Each row gives what is typed, whether the store refuses, how many saves are expected and the
// full text of the boxes shown, in order. An empty text means that no box may appear.
void TesteCreditoTelas::configuracaoSalva_data()
{
    QTest::addColumn<QString>("ambiente");
    QTest::addColumn<QString>("pf");
    QTest::addColumn<QString>("pj");
    QTest::addColumn<bool>("falhar");
    QTest::addColumn<int>("salvos");
    QTest::addColumn<QString>("caixa");
    // The missing products are noticed before the question about production, so the message is the
    // only box and nothing is saved.
    QTest::newRow("produção sem produto")
        << "producao"
        << ""
        << "" << false << 0
        << "Consulta de crédito: Para usar a produção, preencha o código do operador e o "
           "produto de cada tipo que você vai consultar (CPF, CNPJ ou os dois).";
    // Training demands no field at all and asks nothing.
    QTest::newRow("treinamento vazio") << "treinamento"
                                       << ""
                                       << "" << false << 1 << "";
    const QString pergunta = QStringLiteral(
        "Produção: No ambiente de PRODUÇÃO as consultas são de verdade e cobradas pela "
        "CDL.\n\nPassar para produção?");
    // One product is enough for production; the other type simply stays without one.
    QTest::newRow("produção só com o CPF") << "producao"
                                           << "325"
                                           << "" << false << 1 << pergunta;
    QTest::newRow("produção completa") << "producao"
                                       << "325"
                                       << "326" << false << 1 << pergunta;
    // The user says yes and then the store refuses. Both boxes appear, the question first and the
    // error after it, and the save counter stays at zero.
    QTest::newRow("o banco recusa")
        << "producao"
        << "325"
        << "326" << true << 0
        << pergunta + "\nConsulta de crédito: Não foi possível salvar:\ndisco cheio";
}

void TesteCreditoTelas::configuracaoSalva()
{
    QFETCH(QString, ambiente);
    QFETCH(QString, pf);
    QFETCH(QString, pj);
    QFETCH(bool, falhar);
    QFETCH(int, salvos);
    QFETCH(QString, caixa);
    ArmazemTeste a;
    a.falhar = falhar;
    // Guardado o outro ambiente: há sempre o que salvar.
    a.guardada.ambiente = ambiente == QLatin1String("producao") ? QStringLiteral("treinamento")
                                                                : QStringLiteral("producao");
    // Installed before the click on Salvar, so that the question about production gets its first
    // button, yes, without a window appearing.
    CaixasVistas caixas;
    ConsultaCreditoTelas::Configuracao w(a.armazem(), QString(), nullptr);
    botao(&w, "Alterar")->click();
    auto* combo = filho<QComboBox>(&w, "ambiente");
    combo->setCurrentIndex(combo->findData(ambiente));
    // In training the operator is left empty on purpose. In production it is typed with spaces
    // around it, and the checks below expect it stored without them, as 100200.
    if (ambiente == QLatin1String("producao")) {
        filho<QLineEdit>(&w, "operador")->setText(QStringLiteral(" 100200 "));
        filho<QLineEdit>(&w, "produtoPf")->setText(pf);
    }
    filho<QLineEdit>(&w, "produtoPj")->setText(pj);
    QVERIFY(botao(&w, "Salvar")->isEnabled());
    botao(&w, "Salvar")->click();
    QCOMPARE(a.salvos, salvos);
    QCOMPARE(caixas.textos(), caixa);
    const bool salvou = salvos > 0;
    // The form locks again only after a successful save. When it is refused, by the screen or by
    // the store, it stays open with what was typed.
    QCOMPARE(filho<QLineEdit>(&w, "operador")->isReadOnly(), salvou);
    if (salvou && ambiente == QLatin1String("producao")) {
        QCOMPARE(a.guardada.operador, QStringLiteral("100200"));
        QCOMPARE(a.guardada.produto_pj, pj);
    }
    if (salvou)
        QCOMPARE(a.guardada.ambiente, ambiente);
}

// Um escritório novo começa no treinamento; a primeira passagem para a produção
// pergunta antes (Não, o padrão, não salva), e a produção já salva não pergunta mais.
void TesteCreditoTelas::producaoPerguntaAntes()
{
    ArmazemTeste a;
    QCOMPARE(a.guardada.ambiente, QStringLiteral("treinamento"));
    ConsultaCreditoTelas::Configuracao w(a.armazem(), QString(), nullptr);
    auto* combo = filho<QComboBox>(&w, "ambiente");
    QCOMPARE(combo->currentData().toString(), QStringLiteral("treinamento"));
    botao(&w, "Alterar")->click();
    filho<QLineEdit>(&w, "operador")->setText(QStringLiteral("100200"));
    filho<QLineEdit>(&w, "produtoPf")->setText(QStringLiteral("325"));
    filho<QLineEdit>(&w, "produtoPj")->setText(QStringLiteral("326"));
    combo->setCurrentIndex(combo->findData(QStringLiteral("producao")));
    QList<Caixas::Pedido> perguntas;
    // The responder reads this variable by reference, so changing it between two clicks changes
    // the answer without installing another responder.
    int resposta = 1;
    Caixas::definirRespondedor([&](const Caixas::Pedido& p) {
        perguntas << p;
        // Only a box whose default is the second button gets the chosen answer; the others get
        // their first button.
        return p.padrao == 1 ? resposta : 0;
    });
    botao(&w, "Salvar")->click();
    QCOMPARE(perguntas.size(), 1);
    QCOMPARE(perguntas[0].titulo, QStringLiteral("Produção"));
    // Looks up the default button in the request's own list, so a change in the order of the
    // buttons would be noticed here.
    QCOMPARE(perguntas[0].botoes.value(perguntas[0].padrao), QStringLiteral("Não"));
    QCOMPARE(a.salvos, 0);
    // After a no the form is still being edited, and the second click below saves the same values
    // without typing them again.
    QVERIFY(!filho<QLineEdit>(&w, "operador")->isReadOnly());
    resposta = 0;
    botao(&w, "Salvar")->click();
    QCOMPARE(a.salvos, 1);
    QCOMPARE(a.guardada.ambiente, QStringLiteral("producao"));
    // Production is now the stored environment, so changing 326 to 327 saves directly: two saves
    // in total and still the two questions from before.
    botao(&w, "Alterar")->click();
    filho<QLineEdit>(&w, "produtoPj")->setText(QStringLiteral("327"));
    botao(&w, "Salvar")->click();
    QCOMPARE(perguntas.size(), 2); // a do Não e a do Sim; nenhuma nova
    QCOMPARE(a.salvos, 2);
}

// Checks a user who may look but not change: the product list opens, yet neither button that would
// copy a product into the form can be used.
void TesteCreditoTelas::configuracaoSemDireito()
{
    Bureau b;
    QVERIFY2(b.pronto(), qPrintable(b.erro));
    ArmazemTeste a;
    a.guardada = configProducao();
    a.pode = false;
    ConsultaCreditoTelas::Configuracao w(a.armazem(), QString(), nullptr);
    w.show();
    QVERIFY(!botao(&w, "Alterar")->isEnabled());
    // Sem poder alterar, a lista se vê (o botão só anda em edição: liga à mão).
    w.setSomenteLeitura(false);
    QVERIFY(botao(&w, "Ver os produtos liberados...")->isEnabled());
    responderSenha(ApoioCredito::senhaProducao);
    // The second flag starts as true, the opposite of what is expected, so the check below cannot
    // pass if the handler never ran.
    bool viu = false, usarLigado = true;
    Modais::quando([] { return dialogo("produtosLiberados"); },
        [&](QWidget* d) {
            auto* t = d->findChild<QTableWidget*>();
            // A row is selected first because the buttons are also off without a selection. With
            // one selected, only the missing right explains their being off.
            t->selectRow(1);
            viu = t->rowCount() == 2;
            usarLigado
                = botao(d, "Usar para CPF")->isEnabled() || botao(d, "Usar para CNPJ")->isEnabled();
            static_cast<QDialog*>(d)->reject();
        });
    botao(&w, "Ver os produtos liberados...")->click();
    // The list depends on the bureau's answer, so the test keeps processing events until the
    // handler has run or the time limit passes.
    QTRY_VERIFY_WITH_TIMEOUT(viu, 20000);
    QVERIFY(!usarLigado);
    // Once the query is over, the button must carry its usual caption again.
    QCOMPARE(botao(&w, "Ver os produtos liberados...")->text(),
        QStringLiteral("Ver os produtos liberados..."));
    QCOMPARE(a.salvos, 0);
}

// Follows a choice from the product list to the form. Both product fields start empty, so the
// values found afterwards can only have come from the dialog.
void TesteCreditoTelas::produtosEscolhidos()
{
    Bureau b;
    QVERIFY(b.pronto());
    ArmazemTeste a;
    a.guardada = configProducao();
    a.guardada.produto_pf.clear();
    a.guardada.produto_pj.clear();
    ConsultaCreditoTelas::Configuracao w(a.armazem(), QString(), nullptr);
    w.show();
    botao(&w, "Alterar")->click();
    responderSenha(ApoioCredito::senhaProducao);
    bool fechou = false;
    Modais::quando([] { return dialogo("produtosLiberados"); },
        [&](QWidget* d) {
            auto* t = d->findChild<QTableWidget*>();
            // Without a selected row there is nothing to copy. A check that fails inside a lambda
            // leaves only the lambda, so fechou stays false and the wait below fails too.
            QVERIFY(!botao(d, "Usar para CPF")->isEnabled());
            t->selectRow(0);
            botao(d, "Usar para CPF")->click();
            // The second row goes to the other field: row 0 gives 325 for CPF and row 1 gives 326
            // for CNPJ.
            t->selectRow(1);
            botao(d, "Usar para CNPJ")->click();
            botao(d, "Fechar")->click();
            fechou = true;
        });
    botao(&w, "Ver os produtos liberados...")->click();
    QTRY_VERIFY_WITH_TIMEOUT(fechou, 20000);
    QCOMPARE(filho<QLineEdit>(&w, "produtoPf")->text(), QStringLiteral("325"));
    QCOMPARE(filho<QLineEdit>(&w, "produtoPj")->text(), QStringLiteral("326"));
    QCOMPARE(a.salvos, 0); // só ao Salvar
    QVERIFY(botao(&w, "Salvar")->isEnabled());
    // A senha foi ao birô e não ficou em nenhum campo da tela.
    for (QLineEdit* c : w.findChildren<QLineEdit*>())
        QVERIFY(!c->text().contains(ApoioCredito::senhaProducao));
}

void TesteCreditoTelas::produtosComErro()
{
    Bureau b;
    QVERIFY(b.pronto());
    ArmazemTeste a;
    // An operator with no products is a valid starting point, since the list exists to find them.
    a.guardada = {QStringLiteral("900100"), {}, {}, QStringLiteral("treinamento")};
    CaixasVistas caixas;
    ConsultaCreditoTelas::Configuracao w(a.armazem(), QString(), nullptr);
    botao(&w, "Alterar")->click();
    responderSenha(ApoioCredito::senhaTreinamento);
    botao(&w, "Ver os produtos liberados...")->click();
    // The box appears after the answer arrives, so the test waits for it instead of checking right
    // after the click.
    QTRY_COMPARE_WITH_TIMEOUT(caixas.vistas.size(), 1, 20000);
    QCOMPARE(caixas.vistas.first().titulo, QStringLiteral("Produtos liberados"));
    QCOMPARE(caixas.vistas.first().texto,
        QStringLiteral("O SPC respondeu: Servico disponivel apenas em producao (código 500).\n\n"
                       "Tentativa com o operador 900100, no ambiente Treinamento (o operador de "
                       "produção não funciona aqui)."));
    // A failed request must leave the button ready for another attempt.
    QVERIFY(botao(&w, "Ver os produtos liberados...")->isEnabled());

    // Senha vazia ou cancelada: não pergunta nada ao birô.
    b.sim.limparPedidos();
    responderSenha(QString());
    botao(&w, "Ver os produtos liberados...")->click();
    // Waits for the password dialog to be gone. Only then does an empty request list mean that
    // nothing was sent.
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY(b.sim.pedidos().isEmpty());
}

// The same form, now on the real store: the right comes from the current user and the save goes to
// the credito_config table.
void TesteCreditoTelas::configuracaoLigadaAoBanco()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    // Level 1 may read the settings but not change them. The block destroys this screen before the
    // user is replaced.
    usuario({{"configuracoes", 1}});
    {
        ConsultaCreditoConfig w(nullptr);
        QVERIFY(!botao(&w, "Alterar")->isEnabled());
    }
    usuario({{"configuracoes", 2}});
    ConsultaCreditoConfig w(nullptr);
    QVERIFY(botao(&w, "Alterar")->isEnabled());
    botao(&w, "Alterar")->click();
    auto* combo = filho<QComboBox>(&w, "ambiente");
    combo->setCurrentIndex(combo->findData(QStringLiteral("treinamento")));
    filho<QLineEdit>(&w, "operador")->setText(QStringLiteral("900100"));
    botao(&w, "Salvar")->click();
    // Apoio::texto joins the columns of the row with a bar, so one comparison covers both fields.
    QCOMPARE(Apoio::texto(QStringLiteral("SELECT operador, ambiente FROM credito_config")),
        QStringLiteral("900100|treinamento"));
    QVERIFY(filho<QLineEdit>(&w, "operador")->isReadOnly());
}

// A configuração que não se lê não aparece vazia para ser alterada: salvar
// gravaria por cima dela.
void TesteCreditoTelas::configuracaoQueNaoSeLe()
{
    ArmazemTeste a;
    // There are good settings in the store while reading fails. This is the case in which an empty
    // form open for editing could overwrite them.
    a.guardada = configProducao();
    a.naoLer = true;
    ConsultaCreditoTelas::Configuracao w(a.armazem(), QStringLiteral("<b>intro</b>"), nullptr);
    auto* aviso = filho<QLabel>(&w, "configuracaoNaoLida");
    // The screen is never shown in this test, so isVisible would be false in any case. isVisibleTo
    // tells whether the label would appear along with its parent.
    QVERIFY(aviso->isVisibleTo(&w));
    QVERIFY2(aviso->text().startsWith(QStringLiteral("Não foi possível ler a configuração da "
                                                     "consulta de crédito; ela não pode ser "
                                                     "alterada agora.")),
        qPrintable(aviso->text()));
    QVERIFY(!botao(&w, "Alterar")->isEnabled());
    a.naoLer = false;
    // Reading again is all it takes to recover: the warning goes away, the form fills in and
    // Alterar comes back.
    w.carregar();
    QVERIFY(!aviso->isVisibleTo(&w));
    QVERIFY(botao(&w, "Alterar")->isEnabled());
    QCOMPARE(filho<QLineEdit>(&w, "operador")->text(), QStringLiteral("100200"));

    // A do banco, do mesmo jeito.
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    usuario({{"configuracoes", 2}});
    // Renaming the table makes the real read fail while its rows survive under the other name.
    QVERIFY(sql(QStringLiteral("ALTER TABLE credito_config RENAME TO credito_config_fora")));
    ConsultaCreditoConfig doBanco(nullptr);
    QVERIFY(filho<QLabel>(&doBanco, "configuracaoNaoLida")->isVisibleTo(&doBanco));
    QVERIFY(!botao(&doBanco, "Alterar")->isEnabled());
}

// Opens the dialog and cancels it, checking on the way what turns Consultar on, the date limit and
// the summary shown before a charged query.
void TesteCreditoTelas::consultaHabilitaEConfere()
{
    // The angle brackets in the name check that it is escaped: the label is HTML, so it has to
    // carry &lt;Sol&gt;. Type J leads to the CNPJ caption and to product 326.
    const ConsultaCreditoTelas::Alvo alvo{
        QStringLiteral("Padaria <Sol>"), QStringLiteral("11222333000181"), QStringLiteral("J")};
    QString conferir;
    // Each flag starts with the opposite of the expected value, so a handler that never ran makes
    // the checks fail.
    bool inicial = true, pronto = false, desmarcado = true, dataMaxima = false;
    Modais::quando([] { return dialogo("consultaCredito"); },
        [&](QWidget* d) {
            auto* consultar = botao(d, "Consultar");
            auto* marca = d->findChild<QCheckBox*>();
            inicial = consultar->isEnabled();
            conferir = filho<QLabel>(d, "conferir")->text();
            filho<QLineEdit>(d, "senha")->setText(QStringLiteral("x"));
            // Password and ticked box are needed together. Unticking the box further down turns
            // the button off again although the password is still there.
            marca->setChecked(true);
            pronto = consultar->isEnabled();
            marca->setChecked(false);
            desmarcado = consultar->isEnabled();
            auto* data = filho<QDateEdit>(d, "autorizouEm");
            // An authorization cannot be dated in the future. Asking for three days ahead leaves
            // the field at its maximum, today.
            data->setDate(QDate::currentDate().addDays(3));
            dataMaxima = data->date() == QDate::currentDate();
            botao(d, "Cancelar")->click();
        });
    int gravados = 0;
    // The recording callback would return 1, so a result of 0 together with a zero counter shows
    // that cancelling never reaches it.
    const qint64 id = ConsultaCreditoTelas::consultar(nullptr, configProducao(), alvo, {},
        [&](const ConsultaCredito::Consulta&, const QByteArray&, QString*) {
            ++gravados;
            return qint64(1);
        });
    QCOMPARE(id, qint64(0));
    QCOMPARE(gravados, 0);
    QVERIFY(!inicial);
    QVERIFY(pronto);
    QVERIFY(!desmarcado);
    QVERIFY(dataMaxima);
    // The whole text is compared. The colour is taken from Temas when the test runs, so the check
    // does not depend on a fixed colour code.
    QCOMPARE(conferir,
        QStringLiteral("<b>Conferir antes de consultar</b><br><br><b>Pessoa:</b> Padaria "
                       "&lt;Sol&gt;<br><b>CNPJ:</b> 11.222.333/0001-81<br><b>Produto do SPC:</b> "
                       "326<br><b>Operador:</b> 100200<br><b>Ambiente:</b> Produção (consultas de "
                       "verdade, cobradas pela CDL)<br><br><span style='color:%1'><b>Esta "
                       "consulta é cobrada pela CDL.</b></span>")
            .arg(Temas::tomNome(Temas::Tom::Ambar)));
}

// A refused password records nothing and keeps the dialog open for another attempt, with the
// password field emptied.
void TesteCreditoTelas::senhaErradaNaoGrava()
{
    Bureau b;
    QVERIFY(b.pronto());
    const ConsultaCreditoTelas::Alvo alvo{
        QString(), QStringLiteral("52998224725"), QStringLiteral("F")};
    // The password starts with a filler, so finding it empty later proves that the handler read
    // the field.
    QString status, senhaDepois = QStringLiteral("?"), conferir;
    bool ligadoDepois = true;
    Modais::quando([] { return dialogo("consultaCredito"); },
        [&](QWidget* d) {
            conferir = filho<QLabel>(d, "conferir")->text();
            d->findChild<QCheckBox*>()->setChecked(true);
            filho<QLineEdit>(d, "senha")->setText(QStringLiteral("errada"));
            botao(d, "Consultar")->click();
            // Read right after the click, before waiting for the answer: the field is emptied as
            // soon as the request is made.
            senhaDepois = filho<QLineEdit>(d, "senha")->text();
            Apoio::esperar(
                [d] { return filho<QLabel>(d, "status")->text().contains(QStringLiteral("❌")); });
            status = filho<QLabel>(d, "status")->text();
            // The box is still ticked, so what keeps the button off is the empty password.
            ligadoDepois = botao(d, "Consultar")->isEnabled();
            static_cast<QDialog*>(d)->reject();
        });
    int gravados = 0;
    // Starts from the production settings and changes only environment and operator. The summary
    // must then end by saying that the query costs nothing.
    ConsultaCredito::Config c = configProducao();
    c.ambiente = QStringLiteral("treinamento");
    c.operador = QStringLiteral("900100");
    const qint64 id = ConsultaCreditoTelas::consultar(
        nullptr, c, alvo, {}, [&](const ConsultaCredito::Consulta&, const QByteArray&, QString*) {
            ++gravados;
            return qint64(1);
        });
    QCOMPARE(id, qint64(0));
    QCOMPARE(gravados, 0);
    QVERIFY(senhaDepois.isEmpty());
    QVERIFY(!ligadoDepois);
    QVERIFY2(status.startsWith(QStringLiteral("<span style='color:%1'>❌ O código do operador "
                                              "ou a senha de WebService não conferem.")
                                   .arg(Temas::tomNome(Temas::Tom::Vermelho))),
        qPrintable(status));
    // Only the beginning and the end of the status are compared, which leaves room for whatever
    // stands between them.
    QVERIFY(
        status.endsWith(QStringLiteral("</span><br>Tentativa com o operador 900100, no ambiente "
                                       "Treinamento.<br>Digite a senha de novo para tentar "
                                       "outra vez.")));
    QVERIFY(conferir.startsWith(QStringLiteral(
        "<b>Conferir antes de consultar</b><br><br><b>CPF:</b> 529.982.247-25<br>")));
    QVERIFY(conferir.endsWith(QStringLiteral("Teste: sem custo, com dados de mentira.")));
}

// The complete path of a good query: what was filled in the dialog, what the bureau answered and
// what the caller already knew meet in the record handed to the callback.
void TesteCreditoTelas::consultaGravada()
{
    Bureau b;
    QVERIFY(b.pronto());
    // A name made only of spaces counts as no name, here and in the base record, so the one
    // recorded comes from the answer: MARIA DEVEDORA.
    const ConsultaCreditoTelas::Alvo alvo{
        QStringLiteral("  "), QStringLiteral("52998224725"), QStringLiteral("F")};
    // Carries what the dialog does not ask for, the person's id and the user. Both must reach the
    // recorded query unchanged.
    ConsultaCredito::Consulta base;
    base.id_pessoa = 12;
    base.nome = QStringLiteral("  ");
    base.usuario = QStringLiteral("Bia");
    Modais::quando([] { return dialogo("consultaCredito"); },
        [&](QWidget* d) {
            d->findChild<QCheckBox*>()->setChecked(true);
            auto* forma = filho<QComboBox>(d, "forma");
            // The choice is made by the stored code and not by the caption, because the code is
            // what gets recorded.
            forma->setCurrentIndex(forma->findData(QStringLiteral("whatsapp")));
            filho<QDateEdit>(d, "autorizouEm")->setDate(QDate(2025, 3, 1));
            filho<QLineEdit>(d, "senha")->setText(ApoioCredito::senhaProducao);
            // The handler ends without closing anything. The dialog closes by itself once the
            // callback returns an id, and consultar passes that id, 77, back to the caller.
            botao(d, "Consultar")->click();
        });
    ConsultaCredito::Consulta gravada;
    QByteArray corpo;
    const qint64 id = ConsultaCreditoTelas::consultar(nullptr, configProducao(), alvo, base,
        [&](const ConsultaCredito::Consulta& c, const QByteArray& r, QString*) {
            gravada = c;
            corpo = r;
            return qint64(77);
        });
    QCOMPARE(id, qint64(77));
    QCOMPARE(gravada.id_pessoa, qint64(12));
    QCOMPARE(gravada.nome, QStringLiteral("MARIA DEVEDORA"));
    QCOMPARE(gravada.documento, QStringLiteral("52998224725"));
    QCOMPARE(gravada.tipo, QStringLiteral("F"));
    QCOMPARE(gravada.produto, QStringLiteral("325"));
    QCOMPARE(gravada.ambiente, QStringLiteral("producao"));
    QCOMPARE(gravada.protocolo, QStringLiteral("123.456.789-0"));
    QVERIFY(gravada.restricao);
    QCOMPARE(gravada.autorizacao_data, QStringLiteral("2025-03-01"));
    QCOMPARE(gravada.autorizacao_forma, QStringLiteral("whatsapp"));
    QCOMPARE(gravada.usuario, QStringLiteral("Bia"));
    // The time comes from the bureau's answer, 5 March 2025 at 14:07, and not from the computer's
    // clock, which is used when the answer has no date.
    QCOMPARE(gravada.consultado_em,
        QDateTime(QDate(2025, 3, 5), QTime(14, 7)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    // The bytes given for storage must be readable again as a good answer, since the viewer later
    // works from them.
    QVERIFY(ConsultaCredito::lerResultado(200, corpo).ok);
}

void TesteCreditoTelas::fecharEsperaAResposta()
{
    Bureau b;
    QVERIFY(b.pronto());
    // Uma resposta que demora e não traz data: vale a hora do computador.
    Simulador::Resposta lenta = Simulador::Resposta::texto(
        "{\"protocolo\":{\"protocoloFormatado\":\"L-1\"},\"consumidor\":{},\"restricao\":false}",
        200, "application/json");
    // The delay keeps the request pending while the handler tries to close the dialog. Without it
    // the answer could arrive first and the test would prove nothing.
    lenta.atrasoMs = 1500;
    b.sim.roteirizar(QStringLiteral("/credito/"), lenta);
    const ConsultaCreditoTelas::Alvo alvo{
        QStringLiteral("Ana"), QStringLiteral("52998224725"), QStringLiteral("F")};
    bool aindaAberto = false;
    QString status;
    Modais::quando([] { return dialogo("consultaCredito"); },
        [&](QWidget* d) {
            d->findChild<QCheckBox*>()->setChecked(true);
            filho<QLineEdit>(d, "senha")->setText(ApoioCredito::senhaProducao);
            botao(d, "Consultar")->click();
            // Tries three ways out, the button, the Esc key and the window's own close. While the
            // answer is pending none of them may close the dialog, as a query already sent would
            // otherwise go unrecorded.
            botao(d, "Cancelar")->click();
            QTest::keyClick(d, Qt::Key_Escape);
            d->close();
            aindaAberto = d->isVisible();
            status = filho<QLabel>(d, "status")->text();
        });
    // The recorded time has whole seconds: a query made at 10:00:05.900 is written as 10:00:05,
    // which is before the moment it began. The margin of a second here and another below absorb
    // that.
    const QDateTime antes = QDateTime::currentDateTime().addSecs(-1);
    ConsultaCredito::Consulta gravada;
    const qint64 id = ConsultaCreditoTelas::consultar(nullptr, configProducao(), alvo, {},
        [&](const ConsultaCredito::Consulta& c, const QByteArray&, QString*) {
            gravada = c;
            return qint64(5);
        });
    QVERIFY(aindaAberto);
    QVERIFY(status.startsWith(QStringLiteral("Aguardando a resposta do SPC")));
    // The answer is still recorded although the user had asked to close: the callback runs and its
    // id comes back.
    QCOMPARE(id, qint64(5));
    QCOMPARE(gravada.protocolo, QStringLiteral("L-1"));
    const QDateTime quando
        = QDateTime::fromString(gravada.consultado_em, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QVERIFY(quando >= antes.addSecs(-1) && quando <= QDateTime::currentDateTime());

    // Uma falha que chega depois do pedido de fechar também fecha, sem gravar.
    Simulador::Resposta falha = Simulador::Resposta::texto("<html>502</html>", 502, "text/html");
    falha.atrasoMs = 800;
    b.sim.roteirizar(QStringLiteral("/credito/"), falha);
    Modais::quando([] { return dialogo("consultaCredito"); },
        [&](QWidget* d) {
            d->findChild<QCheckBox*>()->setChecked(true);
            filho<QLineEdit>(d, "senha")->setText(ApoioCredito::senhaProducao);
            botao(d, "Consultar")->click();
            // The request to close is remembered. When the failure arrives the dialog closes by
            // itself, whereas without that request it would stay open for another attempt, as
            // after a wrong password.
            botao(d, "Cancelar")->click();
        });
    int gravados = 0;
    QCOMPARE(ConsultaCreditoTelas::consultar(nullptr, configProducao(), alvo, {},
                 [&](const ConsultaCredito::Consulta&, const QByteArray&, QString*) {
                     ++gravados;
                     return qint64(6);
                 }),
        qint64(0));
    QCOMPARE(gravados, 0);
}

// The query succeeds but recording it fails. The user must be told so, with the protocol number,
// and the dialog must not disappear as if all had gone well.
void TesteCreditoTelas::gravacaoQueFalha()
{
    Bureau b;
    QVERIFY(b.pronto());
    const ConsultaCreditoTelas::Alvo alvo{
        QStringLiteral("Ana"), QStringLiteral("11144477735"), QStringLiteral("F")};
    CaixasVistas caixas;
    bool abertoDepois = false;
    Modais::quando([] { return dialogo("consultaCredito"); },
        [&](QWidget* d) {
            d->findChild<QCheckBox*>()->setChecked(true);
            filho<QLineEdit>(d, "senha")->setText(ApoioCredito::senhaProducao);
            botao(d, "Consultar")->click();
            // The box is the sign that recording was attempted. Only after it does the state of
            // the dialog mean anything.
            Apoio::esperar([&caixas] { return !caixas.vistas.isEmpty(); }, 20000);
            abertoDepois = d->isVisible();
            static_cast<QDialog*>(d)->reject();
        });
    const qint64 id = ConsultaCreditoTelas::consultar(nullptr, configProducao(), alvo, {},
        [](const ConsultaCredito::Consulta&, const QByteArray&, QString* erro) {
            *erro = QStringLiteral("banco travado");
            return qint64(0);
        });
    QCOMPARE(id, qint64(0));
    QVERIFY(abertoDepois);
    QCOMPARE(caixas.vistas.size(), 1);
    QCOMPARE(caixas.vistas.first().icone, QMessageBox::Critical);
    // The protocol is the user's way to find a query that is missing from the history. Here it
    // ends in the last six digits of the CPF 11144477735, that is 477735.
    QCOMPARE(caixas.vistas.first().texto,
        QStringLiteral("A consulta foi feita (protocolo SIM-477735), mas não foi possível gravar "
                       "no histórico:\nbanco travado"));
}

// Shows a stored answer, saves it as a PDF from the viewer and reads the file back to compare its
// text with what was on screen.
void TesteCreditoTelas::visorEPdf()
{
    EXIGIR_FERRAMENTA(QStringLiteral("pdftotext"));
    Bureau b;
    QVERIFY(b.pronto());
    QTemporaryDir pasta;
    ArquivosAbertos abertos;
    // A resposta do birô simulado para o CPF com restrições.
    const QByteArray corpo = QJsonDocument(b.sim.estado()
                                               .value(QStringLiteral("credito/documentos"))
                                               .toJsonObject()
                                               .value(QStringLiteral("52998224725"))
                                               .toObject())
                                 .toJson();
    // No name is set in the record, so the one in the title and in the PDF comes from the last
    // argument of mostrarResultado.
    ConsultaCredito::Consulta c;
    c.id = 3;
    c.tipo = QStringLiteral("F");
    c.documento = QStringLiteral("52998224725");
    c.ambiente = QStringLiteral("producao");
    c.usuario = QStringLiteral("Bia");
    const QString destino = pasta.filePath(QStringLiteral("consulta.pdf"));
    QString titulo, texto;
    bool pdfLigado = false;
    Modais::quando([] { return dialogo("resultadoCredito"); },
        [&](QWidget* d) {
            titulo = d->windowTitle();
            texto = d->findChild<QTextBrowser*>()->toPlainText();
            pdfLigado = botao(d, "Salvar PDF...")->isEnabled();
            // The answer to the file dialog has to be ready before the click that opens it.
            Modais::escolherArquivo(destino);
            botao(d, "Salvar PDF...")->click();
            // A saved PDF is opened right away, so the path showing up in this list means that
            // writing has finished and the viewer can be closed.
            Apoio::esperar([&abertos] { return !abertos.caminhos.isEmpty(); });
            botao(d, "Fechar")->click();
        });
    ConsultaCreditoTelas::mostrarResultado(nullptr, c, corpo, QStringLiteral("Maria / Filha"));
    QCOMPARE(titulo, QStringLiteral("Consulta de crédito — Maria / Filha"));
    QVERIFY(texto.contains(QStringLiteral("COM RESTRIÇÕES")));
    QVERIFY(pdfLigado);
    QCOMPARE(abertos.caminhos, QStringList{destino});
    QFile f(destino);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    QVERIFY(pdf.startsWith("%PDF"));
    QString erro;
    // The dash makes pdftotext write to standard output instead of to a file.
    const QString lido = LerPdf::poppler(
        pasta.path(), QStringLiteral("pdftotext"), {}, pdf, {QStringLiteral("-")}, &erro);
    QVERIFY2(!lido.isEmpty(), qPrintable(erro));
    // These pieces come from different parts of the report, including one source that was down.
    // The text that failed is used as the message, which tells which piece is missing.
    for (const char* t : {"Consulta de crédito — SPC Brasil", "Maria / Filha", "COM RESTRIÇÕES",
             "MARIA DEVEDORA", "Protestos em cartório: 1", "Não consultadas (base fora do ar)",
             "Cheques sem fundo (CCF do Banco Central)"})
        QVERIFY2(lido.contains(QString::fromUtf8(t)), t);
    // A CCF estava fora do ar: o quadro dela não diz "nada consta".
    QVERIFY2(!lido.contains(QStringLiteral("Nada consta")), qPrintable(lido));
    // Title and creator belong to the document's properties and not to the page text, so they need
    // a separate reading.
    const LerPdf::Pdf info = LerPdf::ler(pasta.path(), pdf);
    QCOMPARE(info.titulo, QStringLiteral("Consulta de crédito"));
    QCOMPARE(info.criador, QStringLiteral("Vindara"));
}

void TesteCreditoTelas::pdfEmLugarSemEscrita()
{
    QTemporaryDir pasta;
    ArquivosAbertos abertos;
    CaixasVistas caixas;
    // The parent folders do not exist, so the file cannot be created there. The error must name
    // this path, and nothing may be opened.
    const QString destino = pasta.filePath(QStringLiteral("nao/existe/consulta.pdf"));
    Modais::escolherArquivo(destino);
    QWidget pai;
    const QString gravado
        = ConsultaCreditoTelas::salvarPdf(&pai, QStringLiteral("<p>x</p>"), QStringLiteral("A:B"));
    QVERIFY(gravado.isEmpty());
    QVERIFY(abertos.caminhos.isEmpty());
    QCOMPARE(caixas.vistas.size(), 1);
    QCOMPARE(caixas.vistas.first().icone, QMessageBox::Critical);
    QVERIFY(caixas.vistas.first().texto.startsWith(
        QStringLiteral("Não foi possível gravar o PDF em ") + destino));
    QVERIFY(!QFile::exists(destino));

    // Um PDF que não pode ser escrito no lugar (ali há uma pasta): falha dita, nada trocado.
    const QString pastaNoLugar = pasta.filePath(QStringLiteral("ocupado.pdf"));
    QVERIFY(QDir().mkpath(pastaNoLugar));
    QString erro;
    QVERIFY(!ConsultaCreditoTelas::gravarPdf(pastaNoLugar, QStringLiteral("<p>x</p>"), &erro));
    QVERIFY(!erro.isEmpty());
    QVERIFY(QFileInfo(pastaNoLugar).isDir());
    // The same call with a free path succeeds, which shows that the failure above came from the
    // place and not from the content.
    QVERIFY(ConsultaCreditoTelas::gravarPdf(
        pasta.filePath(QStringLiteral("bom.pdf")), QStringLiteral("<p>x</p>"), &erro));

    // O nome sugerido sai sem barra nem dois-pontos.
    QString sugerido;
    Modais::quandoAbrir(
        [&sugerido](QWidget* w) {
            auto* d = qobject_cast<QFileDialog*>(w);
            // This is the object name of the name field inside Qt's own file dialog. A native
            // system dialog has no such child.
            if (auto* campo = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                sugerido = campo->text();
            d->reject();
        },
        nullptr, 5000, &QFileDialog::staticMetaObject);
    // The handler rejects the dialog, so no file is chosen and the returned path is empty.
    QVERIFY(ConsultaCreditoTelas::salvarPdf(
        &pai, QStringLiteral("<p>x</p>"), QStringLiteral("Ana/Bia: \"C\""))
                .isEmpty());
    // The characters are removed and not replaced, quotes included, while the space stays:
    // Ana/Bia: "C" becomes AnaBia C. The date uses hyphens, since slashes cannot be part of a file
    // name.
    QCOMPARE(sugerido,
        QStringLiteral("Consulta SPC - AnaBia C - %1.pdf")
            .arg(QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy"))));
}

void TesteCreditoTelas::respostaIlegivel()
{
    QString texto;
    bool pdfLigado = true;
    Modais::quando([] { return dialogo("resultadoCredito"); },
        [&](QWidget* d) {
            texto = d->findChild<QTextBrowser*>()->toHtml();
            pdfLigado = botao(d, "Salvar PDF...")->isEnabled();
            botao(d, "Fechar")->click();
        });
    // An empty answer still opens the viewer, which explains the problem and leaves the PDF button
    // off, as there is nothing to save.
    ConsultaCreditoTelas::mostrarResultado(nullptr, {}, QByteArray(), QStringLiteral("Ana"));
    QVERIFY(texto.contains(QStringLiteral("Não foi possível ler a resposta guardada.")));
    QVERIFY(!pdfLigado);
}

// Uses one tab while the user's level goes from 0 to 1 to 2, then checks the history rows and the
// two ways a single query can fail to open.
void TesteCreditoTelas::abaPorNivel()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(sql(QStringLiteral("INSERT INTO pessoas (id, nome, cpf_cnpj) VALUES (1, 'Ana', "
                               "'529.982.247-25')")));
    // Two rows that differ in each visible aspect: with and without restrictions, production and
    // training, with a date and with an empty one.
    QVERIFY(sql(QStringLiteral(
        "INSERT INTO credito_consultas (id, id_pessoa, restricao, protocolo, usuario, ambiente, "
        "consultado_em) VALUES (1, 1, 1, 'P1', 'Bia', 'producao', '2025-03-05 14:07:00'), (2, 1, "
        "0, 'P2', 'Ciro', 'treinamento', '')")));
    usuario({{"credito", 0}});
    AbaCredito aba(nullptr);
    // With level 0 the person is refused and not kept either, so the tab still holds person 0.
    QVERIFY(!aba.mostrarPessoa(1));
    QCOMPARE(aba.pessoa(), qint64(0));

    usuario({{"credito", 1}});
    QVERIFY(aba.mostrarPessoa(1));
    auto* t = filho<QTableWidget>(&aba, "historicoCredito");
    QCOMPARE(aba.consultasMostradas(), 2);
    // The stored 2025-03-05 14:07:00 appears as 05/03/2025 14h07. The row with an empty date shows
    // an empty cell, not an invented date.
    QCOMPARE(t->item(0, 0)->text(), QStringLiteral("05/03/2025 14h07"));
    QCOMPARE(t->item(0, 1)->text(), QStringLiteral("Com restrições"));
    QCOMPARE(t->item(0, 1)->foreground().color(), Temas::tom(Temas::Tom::Vermelho));
    QCOMPARE(t->item(0, 4)->text(), QStringLiteral("Produção"));
    QCOMPARE(t->item(1, 0)->text(), QString());
    QCOMPARE(t->item(1, 1)->text(), QStringLiteral("Sem restrições"));
    QCOMPARE(t->item(1, 4)->text(), QStringLiteral("Teste"));
    // Level 1 may see past queries but not make new ones. The result button is off here for
    // another reason, as no row is selected yet.
    QVERIFY(!botao(&aba, "Consultar crédito (SPC)...")->isEnabled());
    QVERIFY(!botao(&aba, "Ver o resultado...")->isEnabled());
    t->selectRow(1);
    QVERIFY(botao(&aba, "Ver o resultado...")->isEnabled());
    // A linha escolhida abre o visor com o nome de agora do cadastro.
    QVERIFY(sql(QStringLiteral("UPDATE pessoas SET nome = 'Ana Maria' WHERE id = 1")));
    QString titulo;
    Modais::quando([] { return dialogo("resultadoCredito"); },
        [&titulo](QWidget* d) {
            titulo = d->windowTitle();
            botao(d, "Fechar")->click();
        });
    botao(&aba, "Ver o resultado...")->click();
    QCOMPARE(titulo, QStringLiteral("Consulta de crédito — Ana Maria"));

    usuario({{"credito", 2}});
    // The level changed under an open tab, so it has to be loaded again before the query button
    // follows.
    aba.recarregar();
    QVERIFY(botao(&aba, "Consultar crédito (SPC)...")->isEnabled());
    // Person 0 means that none is chosen: the history empties and no query can be started.
    aba.setPessoa(0);
    QVERIFY(!botao(&aba, "Consultar crédito (SPC)...")->isEnabled());
    QCOMPARE(aba.consultasMostradas(), 0);

    // Uma consulta que sumiu do banco.
    {
        CaixasVistas caixas;
        mostrarConsulta(&aba, 999);
        QCOMPARE(caixas.textos(),
            QStringLiteral("Consulta de crédito: Esta consulta não foi encontrada."));
    }
    // E uma que não se lê não é uma que sumiu.
    QVERIFY(sql(QStringLiteral("ALTER TABLE credito_consultas RENAME TO fora")));
    CaixasVistas caixas;
    mostrarConsulta(&aba, 999);
    QVERIFY2(caixas.textos().startsWith(
                 QStringLiteral("Consulta de crédito: Não foi possível ler esta consulta.")),
        qPrintable(caixas.textos()));
}

void TesteCreditoTelas::abaSemConfiguracaoOuDocumento()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    // Twelve digits fit neither a CPF, which has 11, nor a CNPJ, which has 14, so the document
    // counts as incomplete.
    QVERIFY(sql(QStringLiteral(
        "INSERT INTO pessoas (id, nome, cpf_cnpj) VALUES (1, 'Ana', '123456789012')")));
    usuario({{"credito", 2}});
    AbaCredito aba(nullptr);
    aba.setPessoa(1);
    const QString info = filho<QLabel>(&aba, "infoCredito")->text();
    QVERIFY(info.contains(QStringLiteral(
        "Falta configurar o código do operador: Configurações → Consulta de crédito (SPC).")));
    QVERIFY(
        info.contains(QStringLiteral("Esta pessoa ainda não tem CPF/CNPJ completo no cadastro.")));
    // The button stays on even with something missing, and the click is what explains the problem.
    QVERIFY(botao(&aba, "Consultar crédito (SPC)...")->isEnabled());
    {
        CaixasVistas caixas;
        botao(&aba, "Consultar crédito (SPC)...")->click();
        // Settings and document are both missing, yet there is one box only: the settings are
        // checked first.
        QCOMPARE(caixas.textos(),
            QStringLiteral("Consulta de crédito: Falta configurar a consulta: em Configurações → "
                           "Consulta de crédito (SPC), preencha o código do operador."));
    }
    QVERIFY(Credito::salvarConfigCredito({QStringLiteral("900100"), QStringLiteral("325"),
        QStringLiteral("325"), QStringLiteral("treinamento")}));
    aba.recarregar();
    const QString treino = filho<QLabel>(&aba, "infoCredito")->text();
    QVERIFY(!treino.contains(QStringLiteral("Falta configurar")));
    QVERIFY(treino.contains(QStringLiteral("Ambiente de <b>teste</b> (treinamento do SPC).")));
    CaixasVistas caixas;
    botao(&aba, "Consultar crédito (SPC)...")->click();
    // With the settings complete the next obstacle appears. The query dialog must not have opened,
    // as checked below.
    QCOMPARE(caixas.textos(),
        QStringLiteral("Consulta de crédito: Esta pessoa não tem CPF ou CNPJ completo no cadastro. "
                       "Preencha na aba Dados e salve antes de consultar."));
    QVERIFY(!dialogo("consultaCredito"));
}

// O que a aba não lê não vira "falta configurar" nem "sem CPF": ela diz o que
// não leu e a consulta não sai.
void TesteCreditoTelas::abaQueNaoLe_data()
{
    // The statement that makes one of the reads fail, and the words with which the tab must name
    // what it could not read.
    QTest::addColumn<QString>("quebra");
    QTest::addColumn<QString>("oQue");
    QTest::newRow("configuração") << "ALTER TABLE credito_config RENAME TO fora"
                                  << "a configuração da consulta de crédito";
    // Only a column is renamed. The person is still there, so the tab has no grounds to say that
    // the CPF is missing.
    QTest::newRow("pessoa") << "ALTER TABLE pessoas RENAME COLUMN tipo_pessoa TO fora"
                            << "o CPF/CNPJ desta pessoa";
}
void TesteCreditoTelas::abaQueNaoLe()
{
    QFETCH(QString, quebra);
    QFETCH(QString, oQue);
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(sql(QStringLiteral(
        "INSERT INTO pessoas (id, nome, cpf_cnpj) VALUES (1, 'Ana', '529.982.247-25')")));
    QVERIFY(Credito::salvarConfigCredito({QStringLiteral("900100"), QStringLiteral("325"),
        QStringLiteral("325"), QStringLiteral("treinamento")}));
    // Runs after the person and the settings were stored, since those writes need the tables
    // intact. Both are complete, so any message about something missing would be false.
    QVERIFY(sql(quebra));
    usuario({{"credito", 2}});
    AbaCredito aba(nullptr);
    aba.setPessoa(1);
    const QString info = filho<QLabel>(&aba, "infoCredito")->text();
    QVERIFY2(info.contains(QStringLiteral("Não foi possível ler %1.").arg(oQue)), qPrintable(info));
    QVERIFY(!info.contains(QStringLiteral("Falta configurar")));
    QVERIFY(!info.contains(QStringLiteral("CPF/CNPJ completo")));
    CaixasVistas caixas;
    botao(&aba, "Consultar crédito (SPC)...")->click();
    QVERIFY2(caixas.textos().startsWith(
                 QStringLiteral("Consulta de crédito: Não foi possível ler %1; nada foi "
                                "consultado.")
                     .arg(oQue)),
        qPrintable(caixas.textos()));
    QVERIFY(!dialogo("consultaCredito"));
}

// Os endereços do serviço que não se leem: nem a consulta (cobrada) nem a
// pergunta dos produtos, com a senha, saem para os de fábrica, e os guardados
// ficam.
void TesteCreditoTelas::semOEnderecoDoServico_data()
{
    // Chooses the screen under test, the tab in the record or the settings form, and then the
    // beginning of the box expected from it.
    QTest::addColumn<bool>("naFicha");
    QTest::addColumn<QString>("dito");
    QTest::newRow("consulta na ficha")
        << true << "Consulta de crédito: Não foi possível ler o endereço do serviço de crédito:\n";
    QTest::newRow("produtos na configuração")
        << false
        << "Produtos liberados: Não foi possível ler o endereço do serviço de crédito; nada foi "
           "perguntado ao SPC.\n";
}
void TesteCreditoTelas::semOEnderecoDoServico()
{
    QFETCH(bool, naFicha);
    QFETCH(QString, dito);
    Bureau b;
    QVERIFY(b.pronto());
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(sql(QStringLiteral(
        "INSERT INTO pessoas (id, nome, cpf_cnpj) VALUES (1, 'Ana', '529.982.247-25')")));
    QVERIFY(Credito::salvarConfigCredito(configProducao()));
    const QString guardado = QStringLiteral("https://spc.cdl-da-cidade.example");
    // Stored before the configuration is hidden. The last check reads it back to show that the
    // failed attempt did not overwrite it.
    QVERIFY(CfgApp::gravar(QStringLiteral("credito_url_producao"), guardado));
    usuario({{"credito", 2}, {"configuracoes", 2}});
    QVERIFY(Apoio::esconderConfiguracao());
    // Owns whichever screen the row asks for, so it is destroyed even when a check returns early.
    std::unique_ptr<QWidget> tela;
    if (naFicha) {
        auto* aba = new AbaCredito(nullptr);
        tela.reset(aba);
        aba->setPessoa(1);
    } else {
        tela = std::make_unique<ConsultaCreditoConfig>(nullptr);
    }
    tela->show();
    QVERIFY(QTest::qWaitForWindowExposed(tela.get()));
    // In the settings form the product list is available only while editing.
    if (!naFicha)
        botao(tela.get(), "Alterar")->click();
    // Two separate watchers: this one records the message boxes and the next one closes any other
    // window. The expected result is one box here and no window there.
    CaixasVistas caixas;
    Modais::FechaCaixas fecha; // a senha ou a consulta, se abrissem
    // Must come before the click. It also demands the warning, because Qt Test fails a test whose
    // expected message never arrives.
    QTest::ignoreMessage(QtWarningMsg,
        QRegularExpression(
            QStringLiteral("^\\[Credito\\] .*os endereços do serviço não foram lidos: ")));
    botao(tela.get(), naFicha ? "Consultar crédito (SPC)..." : "Ver os produtos liberados...")
        ->click();
    QVERIFY2(caixas.textos().startsWith(dito), qPrintable(caixas.textos()));
    QCOMPARE(caixas.vistas.size(), 1);
    // Lets pending events run first, so that a window or request merely waiting in the queue would
    // show up in the next two checks.
    QVERIFY(Apoio::esvaziarFila());
    QCOMPARE(fecha.vistas.size(), 0);
    QVERIFY(b.sim.pedidos().isEmpty());
    // The configuration has to be readable again before the stored address can be compared.
    QVERIFY(Apoio::devolverConfiguracao());
    QCOMPARE(Apoio::cfg(QStringLiteral("credito_url_producao")), guardado);
}

// Cada tipo de consulta pede só o seu produto: o operador de treinamento que só
// tem o de CPF consulta um CPF, e o CNPJ diz o que falta.
void TesteCreditoTelas::abaPedeSoOProdutoDoTipo_data()
{
    QTest::addColumn<QString>("documento");
    QTest::addColumn<QString>("pf");
    QTest::addColumn<QString>("pj");
    // Empty when the query must be allowed, otherwise the words that name the missing product. The
    // rows cross both document types with both products.
    QTest::addColumn<QString>("falta");
    QTest::newRow("CPF só com o produto de CPF") << "529.982.247-25"
                                                 << "325"
                                                 << ""
                                                 << "";
    QTest::newRow("CNPJ só com o produto de CNPJ") << "11.222.333/0001-81"
                                                   << ""
                                                   << "326"
                                                   << "";
    QTest::newRow("CNPJ só com o produto de CPF") << "11.222.333/0001-81"
                                                  << "325"
                                                  << ""
                                                  << "o produto para CNPJ";
    QTest::newRow("CPF só com o produto de CNPJ") << "529.982.247-25"
                                                  << ""
                                                  << "326"
                                                  << "o produto para CPF";
}

void TesteCreditoTelas::abaPedeSoOProdutoDoTipo()
{
    QFETCH(QString, documento);
    QFETCH(QString, pf);
    QFETCH(QString, pj);
    QFETCH(QString, falta);
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(sql(QStringLiteral("INSERT INTO pessoas (id, nome, cpf_cnpj) VALUES (1, 'Ana', ?)"),
        {documento}));
    QVERIFY(Credito::salvarConfigCredito(
        {QStringLiteral("900100"), pf, pj, QStringLiteral("treinamento")}));
    usuario({{"credito", 2}});
    AbaCredito aba(nullptr);
    aba.setPessoa(1);
    const QString info = filho<QLabel>(&aba, "infoCredito")->text();
    // The text in the tab and the outcome of the click must agree: it mentions something missing
    // exactly when the row expects it.
    QCOMPARE(info.contains(QStringLiteral("Falta configurar")), !falta.isEmpty());
    // Shared with the handler by value, because in the rows where the query is refused no dialog
    // opens and the handler is still waiting after the click.
    auto abriu = std::make_shared<bool>(false);
    Modais::quandoAbrir(
        [abriu](QWidget* d) {
            *abriu = d->objectName() == QLatin1String("consultaCredito");
            // Closes whatever window came up, by its Cancelar button if it has one, so that the
            // click below can return even if the wrong window opened.
            if (QPushButton* cancelar = botao(d, "Cancelar"))
                cancelar->click();
            else
                d->close();
        },
        nullptr, 3000);
    CaixasVistas caixas;
    botao(&aba, "Consultar crédito (SPC)...")->click();
    // Drops the handler if it never ran, before the checks below can end the test.
    Modais::cancelarTodos();
    if (falta.isEmpty()) {
        QVERIFY(*abriu);
        QCOMPARE(caixas.textos(), QString());
    } else {
        QVERIFY(info.contains(QStringLiteral("Falta configurar ") + falta));
        QVERIFY(!*abriu);
        QCOMPARE(caixas.textos(),
            QStringLiteral("Consulta de crédito: Falta configurar a consulta: em Configurações → "
                           "Consulta de crédito (SPC), preencha %1.")
                .arg(falta));
    }
}

// Goes from the tab to the database and back: the query is made with the bureau, recorded, listed
// in the history and opened in the viewer, all within one click.
void TesteCreditoTelas::abaConsultaEAbre()
{
    Bureau b;
    QVERIFY(b.pronto());
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(sql(QStringLiteral("INSERT INTO pessoas (id, nome, cpf_cnpj, tipo_pessoa) VALUES (4, "
                               "'Padaria Sol', '11.222.333/0001-81', 'PJ')")));
    // An older query already in the history, which shows that the new one is added to it and
    // placed on top, in row 0.
    QVERIFY(
        sql(QStringLiteral("INSERT INTO credito_consultas (id, id_pessoa, consultado_em) VALUES "
                           "(1, 4, '2025-01-01 08:00:00')")));
    QVERIFY(Credito::salvarConfigCredito({QStringLiteral("900100"), QStringLiteral("325"),
        QStringLiteral("325"), QStringLiteral("treinamento")}));
    // The empty name makes the history fall back to the login, bia.
    usuario({{"credito", 2}}, QString());
    AbaCredito aba(nullptr);
    aba.setPessoa(4);
    QCOMPARE(aba.consultasMostradas(), 1);

    QString visorTitulo, visorTexto;
    Modais::quando([] { return dialogo("consultaCredito"); },
        [&](QWidget* d) {
            d->findChild<QCheckBox*>()->setChecked(true);
            filho<QLineEdit>(d, "senha")->setText(ApoioCredito::senhaTreinamento);
            // The viewer opens by itself once the query is recorded, still inside the click on the
            // tab's button. Its handler must therefore be registered before Consultar is pressed.
            Modais::quando([] { return dialogo("resultadoCredito"); },
                [&](QWidget* v) {
                    visorTitulo = v->windowTitle();
                    visorTexto = v->findChild<QTextBrowser*>()->toPlainText();
                    botao(v, "Fechar")->click();
                });
            botao(d, "Consultar")->click();
        });
    botao(&aba, "Consultar crédito (SPC)...")->click();
    QCOMPARE(aba.consultasMostradas(), 2);
    auto* t = filho<QTableWidget>(&aba, "historicoCredito");
    QCOMPARE(t->item(0, 4)->text(), QStringLiteral("Teste"));
    QCOMPARE(t->item(0, 3)->text(), QStringLiteral("bia")); // sem nome, o login
    QCOMPARE(t->item(0, 2)->text(), QStringLiteral("123456-7"));
    QCOMPARE(visorTitulo, QStringLiteral("Consulta de crédito — Padaria Sol"));
    QVERIFY(visorTexto.contains(QStringLiteral("CONSULTA DE TESTE")));
    QVERIFY(visorTexto.contains(QStringLiteral("PADARIA DO TESTE")));
    // Leaves out the older row and compares the new one: the document as digits only, type J,
    // product 325 from the CNPJ field. The final 1 is the result of the comparison and says that
    // the stored answer is not empty.
    QCOMPARE(Apoio::texto(QStringLiteral(
                 "SELECT documento, tipo, produto, ambiente, fonte, resposta_gz_b64 <> '' FROM "
                 "credito_consultas WHERE id <> 1")),
        QStringLiteral("11222333000181|J|325|treinamento|spc|1"));
}

// Supplies main with the application object that widgets need. The moc file is included after it
// because the class with Q_OBJECT is declared in this source and not in a header.
QTEST_MAIN(TesteCreditoTelas)
#include "tst_credito_telas.moc"
