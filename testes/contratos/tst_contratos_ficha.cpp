/*
 * Drives ContratosView as a user would, through its named widgets and buttons, and compares both
 * the form and the tables afterwards. Extensions are registered once, and each test then gets a
 * new database, a small office whose ids are kept in esc, and a queue of answers for message
 * boxes. Dialogs are answered by handlers that must be registered before the action that opens
 * them. Failures are provoked in the database itself, by renaming tables or adding triggers, to
 * check that a refused save leaves the form and the rows as they were.
 */
#include "Modais.h"

#include "Anuncios.h"
#include "Apoio.h"
#include "ApoioContratos.h"
#include "CampoValor.h"
#include "ContratosCobrancasAba.h"
#include "ContratosContratoAba.h"
#include "ContratosExtensoes.h"
#include "ContratosGarantiaAba.h"
#include "ContratosView.h"
#include "DbLocal.h"
#include "DocumentosEmissao.h"
#include "FuncaoRecusada.h"
#include "ItensCobranca.h"
#include "Lancamentos.h"
#include "RelogioDeTeste.h"
#include "RescisaoDialog.h"
#include "Sql.h"
#include "Transacao.h"
#include "Usuarios.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

using namespace ApoioContratos;
using Apoio::Escritorio::Pequeno;

// A ficha do contrato pelos seus widgets: estados e botões, gravar e ler de
// volta, as conferências antes de salvar, o locatário principal, a falha ao
// gravar as cobranças, o diálogo da cobrança mensal, excluir e reabrir.
class TesteFicha : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the slots in the order declared here. Names ending in _data supply rows to the
    // slot before the suffix and are not tests themselves.
    void initTestCase();
    void init();
    void cleanup();
    void idaEVolta();
    void garantias_data();
    void garantias();
    void semReajusteESemCorretor();
    void conferencias_data();
    void conferencias();
    void falhaNasCobrancasMantemAFicha();
    void pessoasQueNaoLeem();
    void donosQueNaoLeem();
    void principalPelaFicha();
    void estados_data();
    void estados();
    void salvarAcendeEApaga();
    void aluguelVaiParaIntermediacao();
    void tiposOferecidosEMesProposto();
    void tipoDesativadoFica();
    void cancelarNoDialogoNaoMuda();
    void exclusaoPelaFicha_data();
    void exclusaoPelaFicha();
    void falhaNaExclusaoPelaFicha();
    void reabrirQueFalhaAvisa();
    void imovelJaAlugadoPergunta();
    void imovelSemLerALocacaoNaoEntra();
    void imovelSemLerOsOutrosContratosNaoEntra();
    void imovelQueNaoLeDiz_data();
    void imovelQueNaoLeDiz();
    void pessoaRepetidaEFiadorMudaGarantia();
    void anuncioPublicadoOferecePausar();
    void semDireitoDePublicarNaoOferecePausar();
    void semExtensoesRegistradas();
    void listaAoLado();
    void digitarInicioEPrazo_data();
    void digitarInicioEPrazo();
    void cobrancaSemNomeRepetido();
    void prazoLongoPergunta_data();
    void prazoLongoPergunta();
    void comissaoNoTextoDaCasa();

private:
    // Um contrato novo com o imóvel, os locatários e o aluguel, pronto para salvar.
    void preencherNovo(ContratosView& v, qint64 idImovel, const QList<qint64>& locatarios,
        double aluguel = 1500.0);
    qint64 salvarNovo(ContratosView& v);
    // Inclui pelo diálogo uma cobrança de `valor` reais.
    void incluirCobranca(ContratosView& v, double valor);

    std::unique_ptr<Apoio::BancoTeste> banco;
    // While it lives, this object is the program-wide responder to message boxes, and its
    // destructor removes it. There must therefore be one at a time.
    std::unique_ptr<ApoioContratos::Caixas> caixas;
    // Ids of the office rows, filled again by each init(). The tests use imoveis[3] for new
    // contracts, and contratos[0] to contratos[2] are the ones the office already has.
    Pequeno esc;
};

// O documento e o anúncio, como a partida registra.
void TesteFicha::initTestCase()
{
    // Also called by semExtensoesRegistradas() to put back what it clears, so it must work more
    // than once per run.
    DocumentosVindara::registrarNosContratos();
    Anuncios::registrarNosContratos();
}

// The office is built inside the database just opened. The responder comes last, so each test
// starts with no boxes recorded.
void TesteFicha::init()
{
    banco = std::make_unique<Apoio::BancoTeste>();
    QVERIFY2(banco->aberto(), qPrintable(banco->erro()));
    QString erro;
    QVERIFY2(Apoio::Escritorio::montarPequeno(&esc, &erro), qPrintable(erro));
    caixas = std::make_unique<ApoioContratos::Caixas>();
}

// Runs after a failed check too, when the test has returned early. Cancelling the waiting dialog
// handlers and releasing the clock keeps what that test left behind from reaching the next one.
void TesteFicha::cleanup()
{
    Modais::cancelarTodos();
    RelogioDeTeste::soltar();
    caixas.reset();
    Referencias::limparRegistros();
    banco.reset();
}

// Fills what a save needs at the least: property, tenants and rent. novoContrato() comes first
// because it starts an empty form. Passing 0 as the property or an empty list leaves that part
// blank, which conferencias() relies on.
void TesteFicha::preencherNovo(
    ContratosView& v, qint64 idImovel, const QList<qint64>& locatarios, double aluguel)
{
    v.novoContrato();
    ContratosContratoAba* aba = v.abaContrato();
    aba->mostrarImovel(idImovel);
    aba->preencherPessoas(aba->locatarios(), locatarios);
    aba->aluguel()->setValor(aluguel);
}

// Returns the id of the saved contract, or 0 when the save was refused; callers test for an id
// above 0.
qint64 TesteFicha::salvarNovo(ContratosView& v)
{
    if (!v.salvar())
        return 0;
    return v.idContrato();
}

// The handler is registered before editarEncargo(), which returns only after the dialog has been
// answered. The index -1 asks for a new charge, while 0 or more edits the one in that position.
void TesteFicha::incluirCobranca(ContratosView& v, double valor)
{
    Modais::quandoAbrir([valor](QWidget* w) {
        w->findChild<CampoValor*>("valorEncargo")->setValor(valor);
        botao(w, "OK")->click();
    });
    v.editarEncargo(-1);
}

void TesteFicha::idaEVolta()
{
    ContratosView v;
    preencherNovo(v, esc.imoveis[3], {esc.pessoas[2]});
    // One month from 31 January is cut to 28 February, and the term ends the day before, so the
    // expected end is 2025-02-27.
    v.findChild<QDateEdit*>("inicio")->setDate(QDate(2025, 1, 31));
    v.findChild<QSpinBox*>("prazo")->setValue(1);
    incluirCobranca(v, 90.5);
    // The spy starts after the form is filled, so the single signal expected below belongs to the
    // save.
    QSignalSpy mudou(&v, &ContratosView::mudou);
    const qint64 id = salvarNovo(v);
    QVERIFY2(id > 0, qPrintable(caixas->ultimo()));
    QCOMPARE(mudou.count(), 1);
    QVERIFY(!v.editando());
    QCOMPARE(texto("SELECT inicio, fim, prazo_meses, valor_aluguel, situacao FROM contratos "
                   "WHERE id = ?",
                 {id}),
        "2025-01-31|2025-02-27|1|1500|ativo");
    // The helper sets only the value, so the charge keeps the type the dialog proposes, stored as
    // "extra".
    QCOMPARE(texto("SELECT tipo, valor FROM contrato_encargos WHERE id_contrato = ?", {id}),
        "extra|90.5");
    QVERIFY(v.tituloDaFicha().startsWith(QStringLiteral("Contrato nº %1 — ").arg(id)));

    // A second view knows the contract only from the database, so equal form values prove that
    // everything was written and read back. Save must be visible but off, because loading is not a
    // change.
    ContratosView outra;
    outra.abrir(id, true);
    QVERIFY(outra.editando());
    QVERIFY(!outra.temMudancas());
    QCOMPARE(estado(&outra, "Salvar"), "v-");
    QCOMPARE(outra.valoresDaFicha(), v.valoresDaFicha());
}

// Shows which fields survive for each guarantee. None and guarantor keep nothing and store 0.00, a
// deposit keeps description and value, and insurance and bond keep the expiry date as well.
void TesteFicha::garantias_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("guardado"); // descrição|valor|vencimento
    QTest::newRow("sem garantia") << ""
                                  << "|0.00|";
    QTest::newRow("fiador") << "fiador"
                            << "|0.00|";
    QTest::newRow("caução") << "caucao"
                            << "três aluguéis|3600.00|";
    QTest::newRow("seguro") << "seguro"
                            << "três aluguéis|3600.00|2027-03-31";
    QTest::newRow("título") << "titulo"
                            << "três aluguéis|3600.00|2027-03-31";
}

void TesteFicha::garantias()
{
    QFETCH(QString, tipo);
    QFETCH(QString, guardado);
    ContratosView v;
    preencherNovo(v, esc.imoveis[3], {esc.pessoas[2]});
    // A guarantor guarantee without a guarantor would be refused on saving, so this case needs
    // one.
    if (tipo == "fiador")
        v.abaContrato()->preencherPessoas(v.abaContrato()->fiadores(), {esc.pessoas[3]});
    // Os campos escondidos de outro tipo não entram no que se grava.
    v.findChild<QPlainTextEdit*>("detalhesGarantia")->setPlainText("  três aluguéis ");
    // All three fields are filled whatever the type, so the expected text shows what saving drops.
    // The spaces around the description are dropped too.
    v.findChild<CampoValor*>("valorGarantia")->setValor(3600);
    v.findChild<QDateEdit*>("validadeGarantia")->setDate(QDate(2027, 3, 31));
    // The type is chosen last, so the values are already in the fields when it decides which of
    // them apply.
    v.abaGarantia()->definirTipoGarantia(tipo);
    const qint64 id = salvarNovo(v);
    QVERIFY2(id > 0, qPrintable(caixas->ultimo()));
    Contratos::Contrato c;
    QString erro;
    QVERIFY(Contratos::carregar(id, &c, &erro));
    QCOMPARE(c.valores["garantia_tipo"], tipo);
    QCOMPARE(QStringList({c.valores["garantia_descricao"], c.valores["garantia_valor"],
                             c.valores["garantia_vence"]})
                 .join('|'),
        guardado);
}

// Values that lost their meaning are stored as 0, even though their widgets still hold something.
void TesteFicha::semReajusteESemCorretor()
{
    ContratosView v;
    preencherNovo(v, esc.imoveis[3], {esc.pessoas[2]});
    auto* indice = v.findChild<QComboBox*>("indice");
    auto* mes = v.findChild<QComboBox*>("mesReajuste");
    // A month is picked before the index is switched off, so the stored 0 cannot come from an
    // untouched field.
    mes->setCurrentIndex(6);
    indice->setCurrentIndex(indice->findData("nenhum"));
    QVERIFY(mes->isHidden());
    // A 5% commission with no broker chosen must be stored as 0.
    v.findChild<QDoubleSpinBox*>("pctCorretor")->setValue(5);
    const qint64 id = salvarNovo(v);
    QVERIFY(id > 0);
    QCOMPARE(texto("SELECT indice_reajuste, mes_reajuste, id_corretor, corretor_pct FROM "
                   "contratos WHERE id = ?",
                 {id}),
        "nenhum|0|0|0");
}

// Each row is a form that must not be saved. Answers are button positions, 0 for the first and 1
// for the second, and quantas is how many boxes appear before the save stops.
void TesteFicha::conferencias_data()
{
    QTest::addColumn<bool>("comImovel");
    QTest::addColumn<int>("locatarios"); // 0, 1 (Carla) ou 2 (Ana e Bruno, os donos)
    QTest::addColumn<double>("aluguel");
    QTest::addColumn<QString>("garantia");
    QTest::addColumn<bool>("comFiador");
    QTest::addColumn<QList<int>>("respostas");
    QTest::addColumn<QString>("mensagem"); // o começo da última caixa
    QTest::addColumn<int>("quantas");

    QTest::newRow("sem imóvel") << false << 1 << 1500.0 << "" << false << QList<int>{}
                                << "Escolha o imóvel do contrato." << 1;
    // Tenant and rent are both absent but a single box appears, so the checks stop at the first
    // problem and tenants come before rent.
    QTest::newRow("sem locatário, nem aluguel")
        << true << 0 << 0.0 << "" << false << QList<int>{}
        << "Adicione pelo menos um locatário (quem aluga)." << 1;
    QTest::newRow("sem aluguel") << true << 1 << 0.0 << "" << false << QList<int>{}
                                 << "Preencha o valor do aluguel." << 1;
    QTest::newRow("fiador sem fiador") << true << 1 << 1500.0 << "fiador" << false << QList<int>{}
                                       << "A garantia é \"Fiador\": adicione o fiador." << 1;
    // This is a question and not a refusal; answering No is what stops the save.
    QTest::newRow("fiador com outra garantia, Não")
        << true << 1 << 1500.0 << "caucao" << true << QList<int>{1}
        << "Há fiador no contrato, mas a garantia escolhida não é \"Fiador\"." << 1;
    // Each owner who is also a tenant gets a separate question. Ana is accepted with 0 and Bruno
    // refused with 1, so there are two boxes and the last one names Bruno.
    QTest::newRow("dois donos como locatários, Não no segundo")
        << true << 2 << 1500.0 << "" << false << QList<int>{0, 1} << "Bruno Lima" << 2;
}

void TesteFicha::conferencias()
{
    QFETCH(bool, comImovel);
    QFETCH(int, locatarios);
    QFETCH(double, aluguel);
    QFETCH(QString, garantia);
    QFETCH(bool, comFiador);
    QFETCH(QList<int>, respostas);
    QFETCH(QString, mensagem);
    QFETCH(int, quantas);
    // Apto 101 é de Ana; Bruno passa a ser dono também.
    const qint64 imovel = esc.imoveis[0];
    QVERIFY(sql("INSERT INTO imovel_proprietarios (id_imovel, id_pessoa, percentual) VALUES (?, "
                "?, 50)",
        {imovel, esc.pessoas[1]}));
    // Maps the count to people: none, Carla who owns nothing here, or the two owners of this
    // property.
    const QList<qint64> ids = locatarios == 0 ? QList<qint64>{}
        : locatarios == 1                     ? QList<qint64>{esc.pessoas[2]}
                                              : QList<qint64>{esc.pessoas[0], esc.pessoas[1]};
    // Takes all rows of both tables as text, so a change to any existing contract would be noticed
    // as well as a new one.
    const QString antes = texto("SELECT * FROM contratos ORDER BY id");
    const QString pessoasAntes = texto("SELECT * FROM contrato_pessoas ORDER BY rowid");

    ContratosView v;
    preencherNovo(v, comImovel ? imovel : 0, ids, aluguel);
    if (comFiador)
        v.abaContrato()->preencherPessoas(v.abaContrato()->fiadores(), {esc.pessoas[3]});
    v.abaGarantia()->definirTipoGarantia(garantia);
    // Kept before saving, to check that a refusal leaves what was typed untouched.
    const Contratos::Valores naFicha = v.valoresDaFicha();
    caixas->fila = respostas;
    QSignalSpy mudou(&v, &ContratosView::mudou);
    QVERIFY(!v.salvar());
    // Counts the boxes from filling the form as well, so filling it must not ask anything.
    QCOMPARE(caixas->pedidos.size(), quantas);
    QVERIFY2(caixas->ultimo().startsWith(mensagem), qPrintable(caixas->ultimo()));
    QCOMPARE(mudou.count(), 0);
    QVERIFY(v.editando());
    QCOMPARE(v.valoresDaFicha(), naFicha);
    QCOMPARE(texto("SELECT * FROM contratos ORDER BY id"), antes);
    QCOMPARE(texto("SELECT * FROM contrato_pessoas ORDER BY rowid"), pessoasAntes);
}

// Sem os nomes lidos, as listas dizem isso e a pergunta sobre o dono que aluga
// não sai com o nome em branco: o contrato não é salvo e a ficha fica.
void TesteFicha::pessoasQueNaoLeem()
{
    const qint64 imovel = esc.imoveis[0]; // de Ana
    // Queries that name the old column now fail, although the people are still there.
    QVERIFY(sql("ALTER TABLE pessoas RENAME COLUMN tipo_pessoa TO tipo_fora"));
    const QString antes = texto("SELECT * FROM contratos ORDER BY id");
    ContratosView v;
    preencherNovo(v, imovel, {esc.pessoas[0], esc.pessoas[2]});
    const QListWidget* lista = v.abaContrato()->locatarios();
    // Both people stay in the list under a placeholder text, so an unread name does not remove
    // anyone from the contract.
    QCOMPARE(lista->count(), 2);
    for (int i = 0; i < lista->count(); ++i)
        QCOMPARE(lista->item(i)->text(), QStringLiteral("(não foi possível ler a pessoa)"));
    QVERIFY(!v.salvar());
    // One box is expected, the message that the contract was not saved. The owner question is not
    // asked without a name.
    QCOMPARE(caixas->pedidos.size(), 1);
    QVERIFY2(caixas->ultimo().startsWith("O contrato não foi salvo: não foi possível ler o "
                                         "locatário que é proprietário deste imóvel."),
        qPrintable(caixas->ultimo()));
    QVERIFY(v.editando());
    QCOMPARE(texto("SELECT * FROM contratos ORDER BY id"), antes);
}

// Sem os donos do imóvel lidos, a pergunta sobre o dono que aluga não é
// pulada: o contrato não é salvo e a ficha fica.
void TesteFicha::donosQueNaoLeem()
{
    const qint64 imovel = esc.imoveis[0]; // de Ana
    const QString antes = texto("SELECT * FROM contratos ORDER BY id");
    ContratosView v;
    preencherNovo(v, imovel, {esc.pessoas[0]});
    // Done after the form is filled, so the read that fails is the one made while saving.
    QVERIFY(sql("ALTER TABLE imovel_proprietarios RENAME TO imovel_proprietarios_fora"));
    QVERIFY(!v.salvar());
    QCOMPARE(caixas->pedidos.size(), 1);
    QVERIFY2(caixas->ultimo().startsWith("O contrato não foi salvo: não foi possível ler os "
                                         "proprietários do imóvel."),
        qPrintable(caixas->ultimo()));
    QVERIFY(v.editando());
    QCOMPARE(texto("SELECT * FROM contratos ORDER BY id"), antes);
}

void TesteFicha::falhaNasCobrancasMantemAFicha()
{
    qint64 esperado = 0;
    {
        // The id is taken inside a transaction that leaves its scope unconfirmed, so the number
        // stays free and the last save of this test must receive it.
        Transacao espiar;
        esperado = DbLocal::novoId("contratos");
    }
    // The trigger rejects the charges, which belong to the contract being created. The contract
    // and its people must then be undone with them.
    QVERIFY(sql("CREATE TRIGGER sem_encargos BEFORE INSERT ON contrato_encargos BEGIN SELECT "
                "RAISE(ABORT, 'cobrança recusada'); END"));
    const QString antes = texto("SELECT * FROM contratos ORDER BY id");
    const QString pessoasAntes = texto("SELECT * FROM contrato_pessoas ORDER BY rowid");
    ContratosView v;
    preencherNovo(v, esc.imoveis[3], {esc.pessoas[2], esc.pessoas[3]});
    incluirCobranca(v, 50);
    const Contratos::Valores naFicha = v.valoresDaFicha();
    QVERIFY(!v.salvar());
    QCOMPARE(caixas->pedidos.last().icone, QMessageBox::Critical);
    QVERIFY2(caixas->ultimo().startsWith("Não foi possível gravar as cobranças mensais do "
                                         "contrato:\n"),
        qPrintable(caixas->ultimo()));
    QVERIFY(v.editando());
    // The id must stay 0. If the form kept the id of the undone contract, the next attempt would
    // try to change a row that does not exist.
    QCOMPARE(v.idContrato(), 0);
    QCOMPARE(v.valoresDaFicha(), naFicha);
    QCOMPARE(texto("SELECT * FROM contratos ORDER BY id"), antes);
    QCOMPARE(texto("SELECT * FROM contrato_pessoas ORDER BY rowid"), pessoasAntes);

    // With the trigger gone, the same form is saved again without being filled in anew.
    QVERIFY(sql("DROP TRIGGER sem_encargos"));
    QVERIFY(v.salvar());
    QCOMPARE(v.idContrato(), esperado);
}

void TesteFicha::principalPelaFicha()
{
    // Carla goes first although Bruno comes earlier in the office's array, so falling back to that
    // order would be noticed.
    const qint64 carla = esc.pessoas[2], bruno = esc.pessoas[1];
    ContratosView v;
    // Apto 102 é de Ana: nenhum dos dois é dono.
    preencherNovo(v, esc.imoveis[1], {carla, bruno});
    // The start is set so that March 2025, used below, falls within the term.
    v.findChild<QDateEdit*>("inicio")->setDate(QDate(2025, 1, 1));
    const qint64 id = salvarNovo(v);
    QVERIFY(id > 0);

    ContratosView outra;
    outra.abrir(id, true);
    QCOMPARE(ContratosContratoAba::idsDaLista(outra.abaContrato()->locatarios()),
        (QList<qint64>{carla, bruno}));
    // A change unrelated to people forces a second save, after which the tenants must still be in
    // the same order. That order is read through rowid.
    outra.abaContrato()->aluguel()->setValor(1700);
    QVERIFY(outra.salvar());
    QCOMPARE(
        texto("SELECT id_pessoa FROM contrato_pessoas WHERE id_contrato = ? ORDER BY rowid", {id}),
        QStringLiteral("%1\n%2").arg(carla).arg(bruno));

    // The order has a consequence: the rent for the month is charged to the first tenant, with the
    // new 1700 reais as 170000 centavos.
    QList<Lancamentos::Candidato> candidatos;
    QString erro;
    QVERIFY2(Lancamentos::candidatosDoMes("2025-03", &candidatos, &erro), qPrintable(erro));
    const auto k = std::find_if(candidatos.begin(), candidatos.end(),
        [id](const auto& c) { return c.idContrato == id && c.tipo == "aluguel"; });
    QVERIFY(k != candidatos.end());
    QCOMPARE(k->idPessoa, carla);
    QCOMPARE(k->valor, 170000);
}

// The six codes follow the order of the buttons above, using the notation of estado(): v+ on, v-
// off, h hidden.
void TesteFicha::estados_data()
{
    QTest::addColumn<QString>("modo");
    // Alterar, Cancelar, Salvar, Documento..., Encerrar contrato / Reabrir, Excluir
    QTest::addColumn<QString>("botoes");
    QTest::newRow("vazia") << "vazia"
                           << "h h h v- h h";
    // A new form offers Save at once, while the actions that need a stored contract are visible
    // but off.
    QTest::newRow("nova") << "nova"
                          << "h v+ v+ v- v- v-";
    QTest::newRow("travada") << "travada"
                             << "v+ h v- v+ v+ v+";
    // Save is off because an opened contract has no changes yet; salvarAcendeEApaga() covers how
    // it turns on.
    QTest::newRow("em edição") << "edicao"
                               << "h v+ v- v- v- v-";
    // Alterar stays visible but off, and its tooltip explains that the contract must be reopened
    // first.
    QTest::newRow("encerrada") << "encerrada"
                               << "v- h v- v+ v+ v+";
    // Inside another screen the form loses the buttons to end and to delete the contract.
    QTest::newRow("embutida") << "embutida"
                              << "v+ h v- v+ h h";
}

void TesteFicha::estados()
{
    QFETCH(QString, modo);
    QFETCH(QString, botoes);
    const qint64 id = esc.contratos[0];
    // The contract is closed in the database before the view opens, so the form must work out its
    // state from the row.
    if (modo == "encerrada")
        QVERIFY(sql("UPDATE contratos SET situacao = 'encerrado', encerrado_em = '2025-05-31' "
                    "WHERE id = ?",
            {id}));
    ContratosView v;
    if (modo == "embutida")
        v.modoEmbutido();
    if (modo == "nova")
        v.novoContrato();
    else if (modo != "vazia")
        v.abrir(id, modo == "edicao");
    // The same button changes its text when the contract is closed, so it has to be looked up by
    // the text that applies.
    const QString encerrar = modo == "encerrada" ? "Reabrir" : "Encerrar contrato";
    QStringList visto;
    // The order of these names must match the order of the codes in the data rows.
    for (const char* b : {"Alterar", "Cancelar", "Salvar", "Documento..."})
        visto << estado(&v, QString::fromUtf8(b));
    visto << estado(&v, encerrar) << estado(&v, "Excluir");
    QCOMPARE(visto.join(' '), botoes);
    if (modo == "encerrada") {
        QCOMPARE(botao(&v, "Alterar")->toolTip(), "Contrato encerrado: reabra para mudar");
        QCOMPARE(v.findChild<QLabel*>("statusContrato")->text(), "Encerrado em 31/05/2025");
    }
    // Locked does not mean disabled everywhere: the combo is off, the notes are read-only and the
    // tenant list stays enabled.
    if (modo == "travada") {
        QVERIFY(!v.findChild<QComboBox*>("garantia")->isEnabled());
        QVERIFY(v.findChild<QPlainTextEdit*>("observacoes")->isReadOnly());
        QVERIFY(v.findChild<QListWidget*>("locatarios")->isEnabled());
        // O fim (31/12/2024) já passou.
        QVERIFY(v.findChild<QLabel*>("statusContrato")
                    ->text()
                    .startsWith("Ativo, com o prazo "
                                "vencido"));
    }
}

// Whether Save is lit depends on comparing values with the stored contract, not on whether
// something was typed. Going from 1500 to 1600 lights it and going back to 1500 turns it off.
void TesteFicha::salvarAcendeEApaga()
{
    ContratosView v;
    v.abrir(esc.contratos[0], true);
    QCOMPARE(estado(&v, "Salvar"), "v-");
    v.abaContrato()->aluguel()->setValor(1600);
    QCOMPARE(estado(&v, "Salvar"), "v+");
    v.abaContrato()->aluguel()->setValor(1500);
    QCOMPARE(estado(&v, "Salvar"), "v-");
    v.findChild<QPlainTextEdit*>("observacoes")->setPlainText("chave na portaria");
    QCOMPARE(estado(&v, "Salvar"), "v+");
    // The answer queue is empty here, so the responder picks the last button of the question.
    QVERIFY(!v.podeSair()); // a pergunta responde Cancelar: fica
    QVERIFY(v.editando());
    QCOMPARE(caixas->ultimo(), "A ficha tem mudanças que não foram salvas.");
    caixas->fila = {1}; // Descartar
    QVERIFY(v.podeSair());
    QVERIFY(!v.editando());
    // Discarding must leave the stored notes empty, as they were before the text was typed.
    QCOMPARE(texto("SELECT observacoes FROM contratos WHERE id = ?", {esc.contratos[0]}), "");
}

// The brokerage fee follows the rent until the user edits the fee; from then on a new rent must
// not overwrite it.
void TesteFicha::aluguelVaiParaIntermediacao()
{
    ContratosView v;
    preencherNovo(v, esc.imoveis[3], {esc.pessoas[2]});
    auto* intermediacao = v.findChild<CampoValor*>("intermediacao");
    QCOMPARE(intermediacao->centavos, 150000);
    // A real key press is used because the field has to see the change as typed by the user.
    QTest::keyClick(intermediacao, Qt::Key_Backspace);
    // The value is read back instead of assumed, so the test does not depend on what Backspace
    // leaves in the field.
    const qint64 depois = intermediacao->centavos;
    v.abaContrato()->aluguel()->setValor(2000);
    QCOMPARE(intermediacao->centavos, depois);
}

void TesteFicha::tiposOferecidosEMesProposto()
{
    ContratosView v;
    preencherNovo(v, esc.imoveis[3], {esc.pessoas[2]});
    // Three months ahead keeps the start month apart from the current one. A start on 15 October
    // must propose 1 October, and not the first day of this month.
    const QDate inicio = QDate::currentDate().addMonths(3);
    v.findChild<QDateEdit*>("inicio")->setDate(inicio);
    QStringList codigos;
    QDate proposto;
    Modais::quandoAbrir([&](QWidget* w) {
        auto* tipo = w->findChild<QComboBox*>("tipoEncargo");
        for (int i = 0; i < tipo->count(); ++i)
            codigos << tipo->itemData(i).toString();
        proposto = w->findChild<QDateEdit*>("inicioEncargo")->date();
        botao(w, "Cancelar")->click();
    });
    v.editarEncargo(-1);
    // Makes sure the dialog was really visited; on an empty list the checks for absent codes below
    // would pass without proving anything.
    QVERIFY(!codigos.isEmpty());
    // These types must not be offered in the dialog for monthly charges.
    for (const char* fora : {"aluguel", "fundo_reserva", "multa"})
        QVERIFY2(!codigos.contains(fora), fora);
    QVERIFY(codigos.contains("iptu"));
    QCOMPARE(proposto, QDate(inicio.year(), inicio.month(), 1));
}

// A charge whose type was switched off later must open with that type, and saving must keep the
// type and the row id. Otherwise editing the value would turn it into another charge.
void TesteFicha::tipoDesativadoFica()
{
    const qint64 id = esc.contratos[0];
    QVERIFY(sql("INSERT INTO contrato_encargos (id, id_contrato, tipo, descricao, valor, inicio, "
                "parcelas, repassar) VALUES (70, ?, 'gas', 'gás encanado', 45, '', 0, 0)",
        {id}));
    QVERIFY(sql("UPDATE itens_cobranca SET ativo = 0 WHERE codigo = 'gas'"));
    // The list of items is cached by time. Reading it with the clock one day ahead makes the entry
    // kept from before the UPDATE too old, so the disabled type is taken into account.
    RelogioDeTeste::definir([] { return QDateTime::currentDateTime().addDays(1); });
    ItensCobranca::cache();
    RelogioDeTeste::soltar();

    ContratosView v;
    v.abrir(id, true);
    QString escolhido, ficaCom;
    Modais::quandoAbrir([&](QWidget* w) {
        auto* tipo = w->findChild<QComboBox*>("tipoEncargo");
        escolhido = tipo->currentData().toString();
        ficaCom = w->findChild<QComboBox*>("ficaComEncargo")->currentText();
        w->findChild<CampoValor*>("valorEncargo")->setValor(50);
        botao(w, "OK")->click();
    });
    v.editarEncargo(0);
    // The values were captured inside the handler because the dialog's widgets are used only while
    // it is open.
    QCOMPARE(escolhido, "gas");
    QCOMPARE(ficaCom, "a imobiliária (não entra no repasse)");
    QCOMPARE(v.abaCobrancas()->encargos().size(), 1);
    QCOMPARE(v.abaCobrancas()->encargos()[0].tipo, "gas");
    // The edited charge keeps id 70, so the save updates the existing row, as the query below
    // shows with 70|gas|50.
    QCOMPARE(v.abaCobrancas()->encargos()[0].id, 70);
    QCOMPARE(estado(&v, "Salvar"), "v+");
    QVERIFY(v.salvar());
    QCOMPARE(texto("SELECT id, tipo, valor FROM contrato_encargos WHERE id_contrato = ?", {id}),
        "70|gas|50");
}

// Cancel must discard both the value and the type changed in the dialog.
void TesteFicha::cancelarNoDialogoNaoMuda()
{
    ContratosView v;
    v.abrir(esc.contratos[0], true);
    // This charge is itself unsaved, which is why temMudancas() is still true after the cancelled
    // edit.
    incluirCobranca(v, 30);
    const QList<Lancamentos::Encargo> antes = v.abaCobrancas()->encargos();
    const Contratos::Valores valores = v.valoresDaFicha();
    Modais::quandoAbrir([](QWidget* w) {
        w->findChild<CampoValor*>("valorEncargo")->setValor(99);
        w->findChild<QComboBox*>("tipoEncargo")->setCurrentIndex(0);
        botao(w, "Cancelar")->click();
    });
    v.editarEncargo(0);
    QCOMPARE(v.abaCobrancas()->encargos(), antes);
    QCOMPARE(v.valoresDaFicha(), valores);
    QVERIFY(v.temMudancas());

    // OK com valor zero avisa e o diálogo continua aberto.
    bool aberto = false;
    // OK with 0 must not close the dialog, so visibility is captured right after the click. The
    // handler then has to click Cancel, or editarEncargo() would not return.
    Modais::quandoAbrir([&](QWidget* w) {
        w->findChild<CampoValor*>("valorEncargo")->setCentavos(0);
        botao(w, "OK")->click();
        aberto = w->isVisible();
        botao(w, "Cancelar")->click();
    });
    v.editarEncargo(-1);
    QVERIFY(aberto);
    QCOMPARE(caixas->ultimo(), "Digite o valor por mês.");
    QCOMPARE(v.abaCobrancas()->encargos(), antes);
}

// Each row links something to the contract and gives the start of the first box. Only a contract
// with nothing linked is asked about and deleted.
void TesteFicha::exclusaoPelaFicha_data()
{
    QTest::addColumn<QString>("preparo");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<bool>("apagou");
    QTest::newRow("nada ligado") << ""
                                 << "Apagar o contrato nº" << true;
    // Even a cancelled entry blocks the deletion, because it is part of the contract's history.
    QTest::newRow("lançamento cancelado")
        << "UPDATE lancamentos SET situacao = 'cancelado' WHERE id_contrato = :id"
        << "Este contrato já tem aluguéis lançados, então não pode ser apagado: o histórico"
        << false;
    QTest::newRow("documento") << "INSERT INTO documentos_emitidos (contexto, id_registro, "
                                  "nome_arquivo) VALUES ('contrato', :id, 'c.pdf')"
                               << "Este contrato tem documentos emitidos" << false;
    QTest::newRow("vistoria") << "INSERT INTO vistorias (id_contrato) VALUES (:id)"
                              << "Este contrato tem vistorias" << false;
    // Without the table the count fails. That must block the deletion and not be taken as zero
    // documents.
    QTest::newRow("contagem que não roda") << "DROP TABLE documentos_emitidos"
                                           << "Não foi possível verificar se o contrato" << false;
}

void TesteFicha::exclusaoPelaFicha()
{
    QFETCH(QString, preparo);
    QFETCH(QString, mensagem);
    QFETCH(bool, apagou);
    // Um contrato sem lançamentos; nas linhas com lançamento, ganha um.
    ContratosView nova;
    preencherNovo(nova, esc.imoveis[3], {esc.pessoas[2]});
    const qint64 id = salvarNovo(nova);
    QVERIFY(id > 0);
    // The row's UPDATE needs an entry to act on, and a contract just created has none.
    if (preparo.contains("lancamentos"))
        QVERIFY(sql("INSERT INTO lancamentos (id, id_contrato, id_pessoa, competencia, tipo, "
                    "valor) VALUES (901, ?, ?, '2025-01', 'aluguel', 10)",
            {id, esc.pessoas[2]}));
    // The id is put into the text of the command and not bound. The copy is needed because
    // replace() changes the string and preparo is const in this use.
    if (!preparo.isEmpty())
        QVERIFY(sql(QString(preparo).replace(":id", QString::number(id))));
    // Drops boxes recorded while the contract was being created, so the first one below belongs to
    // the deletion.
    caixas->pedidos.clear();
    caixas->fila = {0}; // Sim, se perguntar
    ContratosView v;
    QSignalSpy mudou(&v, &ContratosView::mudou);
    v.excluirContrato(id);
    QVERIFY(!caixas->pedidos.isEmpty());
    QVERIFY2(caixas->pedidos.first().texto.startsWith(mensagem),
        qPrintable(caixas->pedidos.first().texto));
    QCOMPARE(mudou.count(), apagou ? 1 : 0);
    QCOMPARE(texto("SELECT COUNT(*) FROM contratos WHERE id = ?", {id}), apagou ? "0" : "1");
    QCOMPARE(texto("SELECT COUNT(*) FROM contrato_pessoas WHERE id_contrato = ?", {id}),
        apagou ? "0" : "1");
    // After a refusal the view keeps showing the contract; after a deletion it shows none.
    QCOMPARE(v.exibindo(), !apagou);
}

// The charge and the tenant depend on the contract, so a deletion that fails at the contract must
// leave all three in place.
void TesteFicha::falhaNaExclusaoPelaFicha()
{
    ContratosView nova;
    preencherNovo(nova, esc.imoveis[3], {esc.pessoas[2]});
    incluirCobranca(nova, 20);
    const qint64 id = salvarNovo(nova);
    QVERIFY(id > 0);
    QVERIFY(sql("CREATE TRIGGER trava BEFORE DELETE ON contratos BEGIN SELECT RAISE(ABORT, 'não "
                "apaga'); END"));
    caixas->pedidos.clear();
    caixas->fila = {0};
    ContratosView v;
    QSignalSpy mudou(&v, &ContratosView::mudou);
    v.excluirContrato(id);
    // Two boxes: the question, answered Yes, and then the error.
    QCOMPARE(caixas->pedidos.size(), 2);
    QVERIFY2(caixas->ultimo().startsWith("Não foi possível apagar o contrato:\n"),
        qPrintable(caixas->ultimo()));
    QCOMPARE(mudou.count(), 0);
    // One contract, one person and one charge remain, so nothing was deleted halfway.
    QCOMPARE(oQueFica(id), "1|1|1");
}

void TesteFicha::reabrirQueFalhaAvisa()
{
    const qint64 id = esc.contratos[0];
    QVERIFY(sql("UPDATE contratos SET situacao = 'encerrado', encerrado_em = '2025-05-31' WHERE "
                "id = ?",
        {id}));
    // Created after the UPDATE that closes the contract, since the trigger would have rejected
    // that one too.
    QVERIFY(sql("CREATE TRIGGER trava BEFORE UPDATE ON contratos BEGIN SELECT RAISE(ABORT, 'não "
                "muda'); END"));
    ContratosView v;
    QSignalSpy mudou(&v, &ContratosView::mudou);
    v.encerrarOuReabrirContrato(id);
    QVERIFY2(caixas->ultimo().startsWith("Não foi possível reabrir o contrato:\n"),
        qPrintable(caixas->ultimo()));
    QCOMPARE(mudou.count(), 0);
    // The form must still show the contract as closed, because the row did not change.
    QVERIFY(!v.ativo());

    // Encerrar um ativo passa pela rescisão; quem desiste não muda nada.
    ContratosView outra;
    QSignalSpy mudouOutra(&outra, &ContratosView::mudou);
    // The class filter makes the handler wait for a RescisaoDialog and not for any other window.
    // The returned record tells afterwards whether it appeared and with which title.
    auto rescisao = Modais::quandoAbrir([](QWidget* w) { botao(w, "Cancelar")->click(); }, nullptr,
        10000, &RescisaoDialog::staticMetaObject);
    outra.encerrarOuReabrirContrato(esc.contratos[1]);
    QVERIFY(rescisao->vista);
    QCOMPARE(rescisao->titulo, "Encerrar contrato: rescisão e acerto");
    QCOMPARE(mudouOutra.count(), 0);
    QCOMPARE(texto("SELECT situacao FROM contratos WHERE id = ?", {esc.contratos[1]}), "ativo");
    QVERIFY(outra.exibindo());

    // With the trigger removed the same view can reopen the contract, which also clears the
    // closing date: the text ends in an empty field.
    QVERIFY(sql("DROP TRIGGER trava"));
    v.encerrarOuReabrirContrato(id);
    QCOMPARE(mudou.count(), 1);
    QVERIFY(v.ativo());
    QCOMPARE(texto("SELECT situacao, encerrado_em FROM contratos WHERE id = ?", {id}), "ativo|");
    QCOMPARE(estado(&v, "Encerrar contrato"), "v+");
}

namespace {

// Na próxima janela de escolha, a linha do id e "Escolher".
void escolherNaProxima(qint64 id)
{
    // Looks the id up in column 0, where the row keeps it as user data, so the order of the list
    // does not matter. Registered for the next dialog only, it has to be called before each click
    // that opens one.
    Modais::quandoAbrir([id](QWidget* w) {
        auto* t = w->findChild<QTableWidget*>();
        for (int r = 0; t && r < t->rowCount(); ++r)
            if (t->item(r, 0)->data(Qt::UserRole).toLongLong() == id)
                t->selectRow(r);
        botao(w, "Escolher")->click();
    });
}

} // namespace

void TesteFicha::imovelJaAlugadoPergunta()
{
    // Apto 102 tem o contrato de Érica: escolhê-lo para outro contrato pergunta.
    ContratosView v;
    // The form begins with imoveis[3], so a refused choice can be told from an accepted one by the
    // property that remains.
    preencherNovo(v, esc.imoveis[3], {esc.pessoas[2]});
    escolherNaProxima(esc.imoveis[1]);
    botao(&v, "Escolher...")->click();
    // No answer was queued, so the question is answered with its last button and the property does
    // not change.
    QCOMPARE(caixas->pedidos.size(), 1);
    QVERIFY2(
        caixas->ultimo().contains("<b>alugado para érica nunes</b>"), qPrintable(caixas->ultimo()));
    QCOMPARE(v.abaContrato()->idImovel(), esc.imoveis[3]);

    caixas->fila = {0};
    escolherNaProxima(esc.imoveis[1]);
    botao(&v, "Escolher...")->click();
    QCOMPARE(v.abaContrato()->idImovel(), esc.imoveis[1]);

    // O próprio contrato do imóvel não conta como outro.
    ContratosView dele;
    // contratos[2] is the contract that already occupies imoveis[1], so choosing it again must ask
    // nothing.
    dele.abrir(esc.contratos[2], true);
    caixas->pedidos.clear();
    escolherNaProxima(esc.imoveis[1]);
    botao(&dele, "Escolher...")->click();
    QVERIFY(caixas->pedidos.isEmpty());
    QCOMPARE(dele.abaContrato()->idImovel(), esc.imoveis[1]);
}

// Sem saber se o imóvel já está alugado, a escolha avisa e não o põe no contrato.
void TesteFicha::imovelSemLerALocacaoNaoEntra()
{
    ContratosView v;
    preencherNovo(v, esc.imoveis[3], {esc.pessoas[2]});
    const qint64 alugado = esc.imoveis[1];
    // Recorded and checked after the dialog, because a failed QVERIFY inside the handler would
    // return only from the handler.
    bool renomeou = false;
    // O diálogo já leu a lista; o banco falha depois.
    Modais::quandoAbrir([alugado, &renomeou](QWidget* w) {
        auto* t = w->findChild<QTableWidget*>();
        for (int r = 0; t && r < t->rowCount(); ++r)
            if (t->item(r, 0)->data(Qt::UserRole).toLongLong() == alugado)
                t->selectRow(r);
        // The dialog has listed the properties by now, so the rename breaks the check made after
        // the choice and not the list.
        renomeou = sql("ALTER TABLE contrato_pessoas RENAME TO contrato_pessoas_fora");
        botao(w, "Escolher")->click();
    });
    botao(&v, "Escolher...")->click();
    QVERIFY(renomeou);
    QCOMPARE(caixas->pedidos.size(), 1);
    QCOMPARE(caixas->pedidos.first().icone, QMessageBox::Warning);
    QVERIFY2(
        caixas->ultimo().startsWith(
            "Não foi possível ver se o imóvel já está alugado; ele não foi posto no contrato."),
        qPrintable(caixas->ultimo()));
    // An unreadable lease is not treated as a free property: the earlier choice remains.
    QCOMPARE(v.abaContrato()->idImovel(), esc.imoveis[3]);
}

// Sem saber se há outro contrato ativo, a escolha avisa e não põe o imóvel no contrato.
void TesteFicha::imovelSemLerOsOutrosContratosNaoEntra()
{
    ContratosView v;
    preencherNovo(v, esc.imoveis[3], {esc.pessoas[2]});
    const qint64 alugado = esc.imoveis[1];
    // A locação do imóvel é lida; a contagem dos outros contratos não roda.
    auto semContar = std::make_shared<std::unique_ptr<Apoio::FuncaoRecusada>>();
    // The holder is shared with the handler so that the refusal of count() outlives it and still
    // applies while the choice is being processed.
    Modais::quandoAbrir([alugado, semContar](QWidget* w) {
        auto* t = w->findChild<QTableWidget*>();
        for (int r = 0; t && r < t->rowCount(); ++r)
            if (t->item(r, 0)->data(Qt::UserRole).toLongLong() == alugado)
                t->selectRow(r);
        *semContar = std::make_unique<Apoio::FuncaoRecusada>(QStringLiteral("count"));
        botao(w, "Escolher")->click();
    });
    botao(&v, "Escolher...")->click();
    // Confirms that the refusal was in force; otherwise the warning could have had another cause.
    QVERIFY(*semContar && (*semContar)->ativa());
    // Lifted here so that later queries can count again.
    semContar->reset();
    QCOMPARE(caixas->pedidos.size(), 1);
    QCOMPARE(caixas->pedidos.first().icone, QMessageBox::Warning);
    QCOMPARE(caixas->ultimo(),
        QStringLiteral("Não foi possível ver se o imóvel tem outro contrato ativo; ele não foi "
                       "posto no contrato. Tente de novo."));
    QCOMPARE(v.abaContrato()->idImovel(), esc.imoveis[3]);
}

// Each command breaks one read. The row names the label affected and the text it must show.
void TesteFicha::imovelQueNaoLeDiz_data()
{
    QTest::addColumn<QString>("comando");
    QTest::addColumn<QString>("rotulo");
    QTest::addColumn<QString>("diz");
    QTest::newRow("endereço") << "ALTER TABLE grupos RENAME COLUMN complemento TO fora"
                              << "imovelContrato"
                              << "(não foi possível ler o endereço do imóvel)";
    QTest::newRow("proprietários")
        << "ALTER TABLE imovel_proprietarios RENAME TO imovel_proprietarios_fora"
        << "locadorContrato"
        << "(não foi possível ler os proprietários do imóvel)";
}

// O imóvel do contrato diz o que não leu: nem endereço em branco, nem "não tem
// proprietário".
void TesteFicha::imovelQueNaoLeDiz()
{
    QFETCH(QString, comando);
    QFETCH(QString, rotulo);
    QFETCH(QString, diz);
    ContratosView v;
    // The empty form is created before the command runs, so the failure reaches only the display
    // of the property.
    v.novoContrato();
    QVERIFY(sql(comando));
    v.abaContrato()->mostrarImovel(esc.imoveis[0]);
    const QString texto = v.abaContrato()->findChild<QLabel*>(rotulo)->text();
    QVERIFY2(texto.contains(diz), qPrintable(texto));
    // A failed read must not be reported as a property without owners, which would be a statement
    // about the data.
    QVERIFY2(!texto.contains("não tem proprietário"), qPrintable(texto));
}

void TesteFicha::pessoaRepetidaEFiadorMudaGarantia()
{
    ContratosView v;
    preencherNovo(v, esc.imoveis[3], {esc.pessoas[2]});
    // This person is already the tenant, and one person may appear once in the contract whatever
    // the role.
    escolherNaProxima(esc.pessoas[2]);
    botao(&v, "Adicionar fiador")->click();
    QCOMPARE(caixas->ultimo(), "Esta pessoa já está no contrato.");
    QCOMPARE(v.abaContrato()->fiadores()->count(), 0);
    QCOMPARE(v.abaGarantia()->tipoGarantia(), "");

    // With no guarantee chosen, the first guarantor also sets the guarantee to "fiador".
    escolherNaProxima(esc.pessoas[3]);
    botao(&v, "Adicionar fiador")->click();
    QCOMPARE(ContratosContratoAba::idsDaLista(v.abaContrato()->fiadores()),
        QList<qint64>{esc.pessoas[3]});
    QCOMPARE(v.abaGarantia()->tipoGarantia(), "fiador");

    // Com caução escolhida, um fiador a mais não muda a garantia.
    v.abaGarantia()->definirTipoGarantia("caucao");
    // A guarantee chosen by the user is kept, even though the list of guarantors grows to two.
    escolherNaProxima(esc.pessoas[4]);
    botao(&v, "Adicionar fiador")->click();
    QCOMPARE(v.abaContrato()->fiadores()->count(), 2);
    QCOMPARE(v.abaGarantia()->tipoGarantia(), "caucao");
}

// Renting out an advertised property leads to an offer to pause the advertisement. The offer comes
// after the save, so its outcome does not affect the contract.
void TesteFicha::anuncioPublicadoOferecePausar()
{
    QVERIFY(sql("INSERT INTO anuncios (id_imovel, situacao, codigo) VALUES (?, 'publicado', "
                "'VD-0042')",
        {esc.imoveis[3]}));
    ContratosView v;
    preencherNovo(v, esc.imoveis[3], {esc.pessoas[2]});
    caixas->fila = {0}; // Sim, pausar
    QVERIFY(v.salvar());
    QCOMPARE(caixas->pedidos.size(), 1);
    QCOMPARE(caixas->pedidos[0].titulo, "Anúncio");
    QVERIFY(caixas->pedidos[0].texto.contains("(código VD-0042)"));
    // The default button is the first one, which accepts the pause.
    QCOMPARE(caixas->pedidos[0].padrao, 0);
    // O envio ainda não existe: a resposta chega depois e diz que não pausou.
    QTRY_COMPARE(caixas->pedidos.size(), 2);
    QVERIFY(caixas->ultimo().startsWith("Não consegui pausar o anúncio (faça pelo menu "
                                        "Anúncios):\n\n"));

    // Salvar de novo um contrato que já existe não pergunta.
    v.alterar();
    v.abaContrato()->aluguel()->setValor(1400);
    QVERIFY(v.salvar());
    QCOMPARE(caixas->pedidos.size(), 2);
}

// Pausar é publicar: quem não pode publicar anúncios nem é perguntado.
void TesteFicha::semDireitoDePublicarNaoOferecePausar()
{
    QVERIFY(sql("INSERT INTO anuncios (id_imovel, situacao, codigo) VALUES (?, 'publicado', "
                "'VD-0042')",
        {esc.imoveis[3]}));
    Usuarios::Usuario u;
    u.id = 77;
    u.login = QStringLiteral("bia");
    // Full level on the advertisements module is not enough; the separate publishing flag decides.
    u.permissoes = {{QStringLiteral("contratos"), 3}, {QStringLiteral("anuncios"), 3}};
    u.publicar_anuncios = false;
    Usuarios::definirAtual(u);
    ContratosView v;
    preencherNovo(v, esc.imoveis[3], {esc.pessoas[2]});
    // The result is kept so that the user is logged out before the first check. A failed check
    // returns at once, and cleanup() does not log anyone out.
    const bool salvou = v.salvar();
    Usuarios::sair();
    QVERIFY(salvou);
    QCOMPARE(caixas->pedidos.size(), 0);
}

// Sem nada registrado a ficha grava como sempre, sem o botão do documento e
// sem perguntar pelo anúncio.
void TesteFicha::semExtensoesRegistradas()
{
    QVERIFY(sql("INSERT INTO anuncios (id_imovel, situacao, codigo) VALUES (?, 'publicado', "
                "'VD-0042')",
        {esc.imoveis[3]}));
    // Cleared before the view is built, because the document button is created from what is
    // registered at that moment.
    ContratosExtensoes::limparRegistros();
    ContratosView v;
    QVERIFY(botao(&v, "Encerrar contrato"));
    for (QPushButton* b : v.findChildren<QPushButton*>())
        QVERIFY(b->text() != QLatin1String("Documento..."));
    preencherNovo(v, esc.imoveis[3], {esc.pessoas[2]});
    const bool salvou = v.salvar();
    // The registrations are restored before the checks, since a failed check would leave the
    // remaining tests without them.
    initTestCase();
    QVERIFY(salvou);
    QVERIFY(caixas->pedidos.isEmpty());
}

void TesteFicha::listaAoLado()
{
    ContratosView v;
    v.show();
    auto* lista = v.findChild<QTableWidget*>("listaContratosFicha");
    QCOMPARE(lista->rowCount(), 3);
    // Finds the row by the id in column 0 and gives -1 when the contract is not listed, so sorting
    // does not matter.
    const auto linhaDe = [lista](qint64 id) {
        for (int r = 0; r < lista->rowCount(); ++r)
            if (lista->item(r, 0)->data(Qt::UserRole).toLongLong() == id)
                return r;
        return -1;
    };
    // Selecting a row opens the contract for reading, without going into editing.
    lista->selectRow(linhaDe(esc.contratos[0]));
    QCOMPARE(v.idContrato(), esc.contratos[0]);
    QVERIFY(!v.editando());
    v.alterar();
    v.abaContrato()->aluguel()->setValor(1999);
    // Outra linha com mudanças: a pergunta responde Cancelar e a ficha fica.
    lista->selectRow(linhaDe(esc.contratos[1]));
    QCOMPARE(caixas->ultimo(), "A ficha tem mudanças que não foram salvas.");
    QCOMPARE(v.idContrato(), esc.contratos[0]);
    QVERIFY(v.editando());
    // After staying, the list keeps no selection, so the highlighted row does not contradict the
    // contract in the form.
    QVERIFY(lista->selectedItems().isEmpty());
    // Descartar: vai para a outra.
    caixas->fila = {1};
    lista->selectRow(linhaDe(esc.contratos[1]));
    QCOMPARE(v.idContrato(), esc.contratos[1]);
    // The discarded 1999 must not reach the table.
    QCOMPARE(texto("SELECT valor_aluguel FROM contratos WHERE id = ?", {esc.contratos[0]}), "1500");
    // A busca filtra pelo imóvel ou pelo locatário.
    QTest::keyClicks(v.findChild<QLineEdit*>("buscaContratosFicha"), "diego");
    // The lower-case search finds "Diego Alves", so case does not matter.
    QCOMPARE(lista->rowCount(), 1);
    QCOMPARE(lista->item(0, 1)->text(), "Diego Alves");
}

// The same date typed in several ways. "5|3|2027" has one-digit parts closed by Tab and gives 5
// March 2027, and a year typed as 27 becomes 2027.
void TesteFicha::digitarInicioEPrazo_data()
{
    QTest::addColumn<bool>("comClique");
    QTest::addColumn<QString>("teclas"); // "|" é um Tab
    QTest::addColumn<QDate>("inicio");
    // clang-format off
    QTest::newRow("clique e dígitos") << true << "01122026" << QDate(2026, 12, 1);
    QTest::newRow("Tab e dígitos") << false << "01122026" << QDate(2026, 12, 1);
    QTest::newRow("Tab entre as partes") << true << "01|12|2026" << QDate(2026, 12, 1);
    QTest::newRow("um dígito e Tab") << false << "5|3|2027" << QDate(2027, 3, 5);
    QTest::newRow("ano com dois dígitos") << true << "15|06|27" << QDate(2027, 6, 15);
    // clang-format on
}

void TesteFicha::digitarInicioEPrazo()
{
    QFETCH(bool, comClique);
    QFETCH(QString, teclas);
    QFETCH(QDate, inicio);
    // Em dezembro o contrato novo começa no ano seguinte: o ano digitado vale assim mesmo.
    RelogioDeTeste::fixar(QDateTime(QDate(2027, 12, 10), QTime(10, 0)));
    ContratosView v;
    preencherNovo(v, esc.imoveis[3], {esc.pessoas[2]});
    v.resize(1100, 700);
    v.show();
    // Focus and key events need a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    auto* data = v.findChild<QDateEdit*>("inicio");
    auto* prazo = v.findChild<QSpinBox*>("prazo");
    // Kept to check that no digit spills into the term field next to the date.
    const int prazoAntes = prazo->value();
    if (comClique) {
        // O clique cai no ano: os dígitos começam pelo dia assim mesmo.
        const QRect r = data->rect();
        QTest::mouseClick(data, Qt::LeftButton, {}, QPoint(r.width() / 2, r.height() / 2));
    } else {
        // Walks back to the nearest widget that accepts focus and presses Tab there, so the date
        // is entered the way a keyboard user enters it.
        QWidget* antes = data->previousInFocusChain();
        while (antes && antes->focusPolicy() == Qt::NoFocus)
            antes = antes->previousInFocusChain();
        QVERIFY(antes);
        antes->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(antes, Qt::Key_Tab);
    }
    QTRY_VERIFY(data->hasFocus());
    for (const QChar c : teclas) {
        // Keys go to whatever has the focus and not straight to the date. If the field passed the
        // focus on too early, the remaining digits would land elsewhere and the date would differ.
        QWidget* foco = QApplication::focusWidget();
        QVERIFY(foco);
        if (c == u'|')
            QTest::keyClick(foco, Qt::Key_Tab);
        else
            QTest::keyClicks(foco, QString(c));
    }
    QCOMPARE(data->date(), inicio);
    QVERIFY2(data->hasFocus(), "a data inteira foi digitada no campo da data");
    QCOMPARE(prazo->value(), prazoAntes);
    // Com a data completa, o Tab leva ao prazo.
    QTest::keyClick(data, Qt::Key_Tab);
    QTRY_VERIFY(prazo->hasFocus());
}

// A charge is labelled by type and description. When the description already carries the type's
// name it stands alone, and otherwise the name goes before it, as in "parcela 3".
void TesteFicha::cobrancaSemNomeRepetido()
{
    const qint64 id = esc.contratos[0];
    QVERIFY(sql("INSERT INTO contrato_encargos (id_contrato, tipo, descricao, valor) VALUES (?, "
                "'iptu', 'IPTU 2026/2027', 80), (?, 'iptu', 'parcela 3', 80)",
        {id, id}));
    ContratosView v;
    v.abrir(id, false);
    auto* tabela = v.findChild<QTableWidget*>("encargos");
    QVERIFY(tabela);
    QStringList nomes;
    for (int i = 0; i < tabela->rowCount(); ++i)
        nomes << tabela->item(i, 0)->text();
    // The type's name is taken from the item list, so renaming the item does not break the test.
    const QString iptu = ItensCobranca::nome(QStringLiteral("iptu"));
    QVERIFY2(nomes.contains(QStringLiteral("IPTU 2026/2027")), qPrintable(nomes.join('|')));
    QVERIFY2(nomes.contains(iptu + QStringLiteral(" — parcela 3")), qPrintable(nomes.join('|')));
}

// A term of 120 months passes without a question and 202 asks one. No leaves the contract unsaved
// and Yes saves it.
void TesteFicha::prazoLongoPergunta_data()
{
    QTest::addColumn<int>("prazo");
    QTest::addColumn<QList<int>>("respostas");
    QTest::addColumn<bool>("salva");
    QTest::addColumn<int>("perguntas");
    QTest::newRow("120 meses não pergunta") << 120 << QList<int>{} << true << 0;
    QTest::newRow("202 meses, Não") << 202 << QList<int>{1} << false << 1;
    QTest::newRow("202 meses, Sim") << 202 << QList<int>{0} << true << 1;
}

void TesteFicha::prazoLongoPergunta()
{
    QFETCH(int, prazo);
    QFETCH(QList<int>, respostas);
    QFETCH(bool, salva);
    QFETCH(int, perguntas);
    ContratosView v;
    preencherNovo(v, esc.imoveis[3], {esc.pessoas[2]});
    v.findChild<QSpinBox*>("prazo")->setValue(prazo);
    caixas->fila = respostas;
    QCOMPARE(v.salvar(), salva);
    int feitas = 0;
    // Counts just the boxes about the term, so another message would not be taken for this
    // question.
    for (const ::Caixas::Pedido& p : caixas->pedidos)
        if (p.texto.startsWith(QStringLiteral("O prazo é de %1 meses").arg(prazo)))
            ++feitas;
    QCOMPARE(feitas, perguntas);
    // Looks for the term itself, so the contracts of the office do not enter the count.
    QCOMPARE(
        texto("SELECT COUNT(*) FROM contratos WHERE prazo_meses = ?", {prazo}), salva ? "1" : "0");
}

// A comissão e o valor que acompanha o aluguel, em centavos e no texto da
// casa, qualquer que seja o local da máquina.
void TesteFicha::comissaoNoTextoDaCasa()
{
    // A QLocale built without arguments copies the current default, which is put back below.
    const QLocale antes;
    // The C locale writes decimals with a point, so the comma expected below must come from the
    // code and not from the default locale.
    QLocale::setDefault(QLocale::c());
    ContratosGarantiaAba aba;
    Contratos::Contrato c;
    c.valores.insert(QStringLiteral("intermediacao_valor"), QStringLiteral("1500.00"));
    c.valores.insert(QStringLiteral("id_corretor"), QString::number(esc.pessoas[0]));
    // 30% of 1500.00 is 450.00, the amount expected in the label.
    c.valores.insert(QStringLiteral("corretor_pct"), QStringLiteral("30"));
    aba.preencher(c);
    auto* comissao = aba.findChild<QLabel*>("comissao");
    // Copied before novo() empties the form.
    const QString lido = comissao->text();
    aba.novo();
    // This is 2 to the power 53 plus 1, the first whole number a double cannot hold. Going through
    // a double would turn the final 3 into a 2.
    aba.acompanharAluguel(9007199254740993);
    const qint64 acompanhou = aba.findChild<CampoValor*>("intermediacao")->centavos;
    // Restored before the comparisons, because a failed one returns and would leave the C locale
    // for the tests that follow.
    QLocale::setDefault(antes);
    QCOMPARE(lido, QStringLiteral("= R$ 450,00 de comissão (Repasses → Comissões do mês)"));
    QCOMPARE(acompanhou, qint64(9007199254740993));
}

// Generates a main() that creates the QApplication these widgets need and runs the slots above.
QTEST_MAIN(TesteFicha)
#include "tst_contratos_ficha.moc"
