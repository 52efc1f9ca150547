// A costura das caixas de aviso e pergunta: respondida no teste sem abrir nada,
// ou uma caixa de verdade com os botões certos.
#include "Caixas.h"
#include "Modais.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// O que se viu da caixa de verdade que abriu; ela fecha pelo primeiro botão.
struct Vista
{
    bool viu = false;
    Qt::TextFormat formatoTexto = Qt::AutoText;
    Qt::TextFormat formatoInformativo = Qt::AutoText;
    // The box's own text as it gives it back, to compare with the text that was sent.
    QString lido;
};

// Looks for the box every 5 ms. The timer also fires inside the event loop of a modal box, so it
// has to be started before the call that opens the box, which may not return until the click. It
// writes to `v` by reference, so `v` must live as long as the timer can fire; callers hand the
// timer to deleteLater when done.
QTimer* vigiar(QObject* dono, Vista& v)
{
    auto* vigia = new QTimer(dono);
    vigia->setInterval(5);
    QObject::connect(vigia, &QTimer::timeout, dono, [&v, vigia] {
        QMessageBox* caixa = nullptr;
        // Goes through all top-level windows instead of asking for the active modal one, so that a
        // box that does not block is found too.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("caixa") && w->isVisible())
                caixa = qobject_cast<QMessageBox*>(w);
        if (!caixa)
            return;
        // Stopped before anything else, so that a later tick cannot overwrite what was seen or
        // click a second time.
        vigia->stop();
        v.viu = true;
        v.formatoTexto = caixa->textFormat();
        v.lido = caixa->text();
        // This is the object name Qt gives the label of the informative text, which exists only
        // when there is such text. Without it the format of the main text is used, so callers can
        // compare both fields in either case.
        const auto informativos
            = caixa->findChildren<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
        v.formatoInformativo
            = informativos.isEmpty() ? v.formatoTexto : informativos.first()->textFormat();
        // The click comes last because it closes the box, and everything to be read from it must
        // already be in `v`.
        caixa->buttons().first()->click();
    });
    vigia->start();
    return vigia;
}

} // namespace

class TesteCaixas : public QObject
{
    Q_OBJECT

private slots:
    // The responder is shared by the whole program and may hold references to a test's local
    // variables. Removing it here, which Qt Test does even after a failed check, keeps it from
    // being called in the next test.
    void cleanup() { Caixas::definirRespondedor({}); }
    void respondedorRespondeSemAbrir();
    void caixaDeVerdade_data();
    void caixaDeVerdade();
    void saidaComBotoesDoQt_data();
    void saidaComBotoesDoQt();
    void caixaDeMarcar_data();
    void caixaDeMarcar();
    void textoDeForaComoTexto_data();
    void textoDeForaComoTexto();
    void semFormatoETexto_data();
    void semFormatoETexto();
};

void TesteCaixas::respondedorRespondeSemAbrir()
{
    QList<Caixas::Pedido> pedidos;
    // One answer for each of the four calls, in order: 0 is Sim, 1 is Descartar, 2 is Cancelar,
    // and -1 goes to the warning, whose result is not looked at. A fifth request would find the
    // list empty.
    QList<int> respostas = {0, 1, 2, -1};
    Caixas::definirRespondedor([&](const Caixas::Pedido& p) {
        pedidos << p;
        return respostas.takeFirst();
    });
    QVERIFY(Caixas::confirmar(nullptr, QStringLiteral("T"), QStringLiteral("Apagar?")));
    QCOMPARE(Caixas::perguntarSaida(nullptr, QStringLiteral("Pessoas"), QStringLiteral("Salvar?")),
        Caixas::Saida::Descartar);
    QCOMPARE(Caixas::perguntarSaida(nullptr, QStringLiteral("Pessoas"), QStringLiteral("Salvar?")),
        Caixas::Saida::Cancelar);
    Caixas::alertar(nullptr, QStringLiteral("Aviso"), QStringLiteral("Cuidado"));

    // Four requests for four calls: each one asked exactly once.
    QCOMPARE(pedidos.size(), 4);
    QCOMPARE(pedidos.at(0).icone, QMessageBox::Question);
    QCOMPARE(pedidos.at(0).botoes, QStringList({QStringLiteral("Sim"), QStringLiteral("Não")}));
    QCOMPARE(pedidos.at(0).padrao, 1); // o Enter não apaga
    QCOMPARE(pedidos.at(1).botoes,
        QStringList(
            {QStringLiteral("Salvar"), QStringLiteral("Descartar"), QStringLiteral("Cancelar")}));
    QCOMPARE(pedidos.at(3).icone, QMessageBox::Warning);
    QCOMPARE(pedidos.at(3).texto, QStringLiteral("Cuidado"));
}

void TesteCaixas::caixaDeVerdade_data()
{
    QTest::addColumn<int>("tecla");
    QTest::addColumn<bool>("padraoSim");
    QTest::addColumn<bool>("esperado");
    QTest::newRow("Enter fica no Não") << int(Qt::Key_Return) << false << false;
    QTest::newRow("Enter no Sim quando pedido") << int(Qt::Key_Return) << true << true;
    // The default is Sim in this row on purpose: a false result can then come only from Esc, not
    // from the default button.
    QTest::newRow("Esc é Não") << int(Qt::Key_Escape) << true << false;
}

void TesteCaixas::caixaDeVerdade()
{
    QFETCH(int, tecla);
    QFETCH(bool, padraoSim);
    QFETCH(bool, esperado);
    QString titulo;
    bool viu = false;
    // Responde assim que a caixa aparece, pelo teclado, como a pessoa.
    auto* vigia = new QTimer(this);
    vigia->setInterval(5);
    connect(vigia, &QTimer::timeout, this, [&, vigia] {
        // Other modal windows are passed over by object name, and the timer keeps looking until
        // the right one is active.
        auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!caixa || caixa->objectName() != QLatin1String("caixa"))
            return;
        vigia->stop();
        viu = true;
        titulo = caixa->windowTitle();
        QTest::keyClick(caixa, static_cast<Qt::Key>(tecla));
    });
    vigia->start();
    // Blocks until the box is answered; the key press above arrives from inside its event loop.
    const bool r = Caixas::confirmar(
        nullptr, QStringLiteral("Excluir"), QStringLiteral("Excluir mesmo?"), padraoSim);
    vigia->deleteLater();
    // Without this check, a false result from a box that was never seen would pass the rows that
    // expect Não.
    QVERIFY(viu);
    QCOMPARE(titulo, QStringLiteral("Excluir"));
    QCOMPARE(r, esperado);
}

void TesteCaixas::saidaComBotoesDoQt_data()
{
    // Each row uses either the button or the key; the 0 in the key column is not read when a
    // button is given.
    QTest::addColumn<int>("botao"); // QMessageBox::NoButton: pela tecla
    QTest::addColumn<int>("tecla");
    QTest::addColumn<int>("esperado");
    QTest::newRow("Save") << int(QMessageBox::Save) << 0 << int(Caixas::Saida::Salvar);
    QTest::newRow("Discard") << int(QMessageBox::Discard) << 0 << int(Caixas::Saida::Descartar);
    QTest::newRow("Cancel") << int(QMessageBox::Cancel) << 0 << int(Caixas::Saida::Cancelar);
    QTest::newRow("Enter salva") << int(QMessageBox::NoButton) << int(Qt::Key_Return)
                                 << int(Caixas::Saida::Salvar);
    QTest::newRow("Esc cancela") << int(QMessageBox::NoButton) << int(Qt::Key_Escape)
                                 << int(Caixas::Saida::Cancelar);
}

// Os botões padrão do Qt, como nas fichas que os testes respondem por eles.
void TesteCaixas::saidaComBotoesDoQt()
{
    QFETCH(int, botao);
    QFETCH(int, tecla);
    QFETCH(int, esperado);
    // Set up before the question, since perguntarSaida does not return until it is answered. The
    // lambda uses this function's variables by reference, which is sound because they outlive that
    // call.
    std::shared_ptr<Modais::Caixa> vista = Modais::quandoAbrir([&](QWidget* w) {
        auto* caixa = static_cast<QMessageBox*>(w);
        if (botao != QMessageBox::NoButton)
            caixa->button(static_cast<QMessageBox::StandardButton>(botao))->click();
        else
            QTest::keyClick(caixa, static_cast<Qt::Key>(tecla));
    });
    // The final true asks for Qt's standard buttons; the lookup by StandardButton above depends on
    // them.
    const Caixas::Saida r = Caixas::perguntarSaida(
        nullptr, QStringLiteral("Usuário"), QStringLiteral("Salvar antes de sair?"), true);
    QVERIFY(vista->vista);
    QCOMPARE(vista->titulo, QStringLiteral("Usuário"));
    QCOMPARE(vista->texto, QStringLiteral("Salvar antes de sair?"));
    QCOMPARE(int(r), esperado);
}

void TesteCaixas::textoDeForaComoTexto_data()
{
    QTest::addColumn<bool>("naHora"); // abrirAviso (não segura) ou mostrar (modal)
    QTest::newRow("mostrar") << false;
    QTest::newRow("abrirAviso") << true;
}

// Um texto com marcação que veio de fora aparece como veio, letra por letra, no
// texto e no informativo; o mesmo texto em Rico seria lido como HTML.
void TesteCaixas::textoDeForaComoTexto()
{
    QFETCH(bool, naHora);
    // Read as HTML, these unclosed tags would nest 3000 tables; as plain text they are just a long
    // string.
    QString marcacao = QStringLiteral("9");
    for (int i = 0; i < 3000; ++i)
        marcacao += QStringLiteral("<table><tr><td>");
    const QString texto = QStringLiteral("Versão <b>") + marcacao;
    Vista v;
    QTimer* vigia = vigiar(this, v);
    if (naHora) {
        Caixas::abrirAviso(nullptr, QMessageBox::Warning, QStringLiteral("Aviso"), texto, false,
            Caixas::Formato::Simples);
        // abrirAviso returns with the box still open, so the event loop has to run here until the
        // timer has seen it. The other branch needs no wait, as mostrar returns only after the
        // click.
        QTRY_VERIFY(v.viu);
    } else {
        Caixas::Pedido p;
        p.titulo = QStringLiteral("Aviso");
        p.texto = texto;
        p.informativo = marcacao;
        p.botoes = {QStringLiteral("OK")};
        p.formato = Caixas::Formato::Simples;
        Caixas::mostrar(nullptr, p);
    }
    vigia->deleteLater();
    QVERIFY(v.viu);
    // text() returns the string that was set whatever the format, so the format checks are what
    // show that the markup is not interpreted.
    QCOMPARE(v.formatoTexto, Qt::PlainText);
    QCOMPARE(v.formatoInformativo, Qt::PlainText);
    QCOMPARE(v.lido, texto);
}

void TesteCaixas::semFormatoETexto_data()
{
    QTest::addColumn<QString>("caminho");
    QTest::addColumn<int>("formato"); // o Qt::TextFormat esperado no texto da caixa
    // Each name serves both as the row's name and as the value that picks the call in
    // semFormatoETexto.
    for (const char* c :
        {"avisar", "informar", "alertar", "confirmar", "alertarArquivo", "abrirAviso", "mostrar"})
        QTest::newRow(c) << QString::fromLatin1(c) << int(Qt::PlainText);
    // This row shows that the check can tell the formats apart: it takes the same path as
    // "mostrar" but asks for Rico.
    QTest::newRow("mostrar, rico de propósito") << QStringLiteral("rico") << int(Qt::RichText);
}

// Quem não diz o formato (quase todos) mostra o texto como texto: um recado de
// um serviço com marcação não vira HTML em nenhum dos caminhos das caixas.
void TesteCaixas::semFormatoETexto()
{
    QFETCH(QString, caminho);
    QFETCH(int, formato);
    // Holds tags and an entity: shown as text, `&amp;` stays five characters, while HTML would
    // turn it into a single &.
    const QString texto = QStringLiteral("O serviço respondeu: <img src=x><b>pago</b><br>&amp;");
    const QString titulo = QStringLiteral("Serviço");
    Vista v;
    QTimer* vigia = vigiar(this, v);
    if (caminho == QLatin1String("avisar"))
        Caixas::avisar(nullptr, QMessageBox::Critical, titulo, texto);
    else if (caminho == QLatin1String("informar"))
        Caixas::informar(nullptr, titulo, texto);
    else if (caminho == QLatin1String("alertar"))
        Caixas::alertar(nullptr, titulo, texto);
    else if (caminho == QLatin1String("confirmar"))
        Caixas::confirmar(nullptr, titulo, texto);
    else if (caminho == QLatin1String("alertarArquivo"))
        Caixas::alertarArquivo(nullptr, titulo, texto, QStringLiteral("/tmp/x.pdf"));
    else if (caminho == QLatin1String("abrirAviso"))
        Caixas::abrirAviso(nullptr, QMessageBox::Warning, titulo, texto, false);
    else {
        Caixas::Pedido p;
        p.titulo = titulo;
        p.texto = texto;
        p.informativo = texto;
        p.botoes = {QStringLiteral("OK")};
        // Only this row sets the format; in the plain "mostrar" row the field keeps its default,
        // which is what is being tested.
        if (caminho == QLatin1String("rico"))
            p.formato = Caixas::Formato::Rico;
        Caixas::mostrar(nullptr, p);
    }
    // Only abrirAviso needs the wait; the other calls come back after the box has been clicked,
    // with `v` filled in.
    QTRY_VERIFY(v.viu);
    vigia->deleteLater();
    QCOMPARE(int(v.formatoTexto), formato);
    QCOMPARE(int(v.formatoInformativo), formato);
    QCOMPARE(v.lido, texto);
}

// Provides a main with a QApplication, which the real boxes need. The methods defined below it are
// still run as tests, since their slots are declared in the class above.
QTEST_MAIN(TesteCaixas)
#include "tst_caixas.moc"

void TesteCaixas::caixaDeMarcar_data()
{
    QTest::addColumn<bool>("marcar");
    QTest::addColumn<bool>("respondedor");
    QTest::newRow("caixa de verdade, marcada") << true << false;
    QTest::newRow("caixa de verdade, deixada") << false << false;
    // With a responder no box opens, so the first column has no effect in this row.
    QTest::newRow("respondedor que não mexe") << false << true;
}

// A caixa de marcar vem desmarcada, com o texto dado, e o estado dela volta
// para quem perguntou; o texto menor vai embaixo.
void TesteCaixas::caixaDeMarcar()
{
    QFETCH(bool, marcar);
    QFETCH(bool, respondedor);
    bool marcada = true; // a caixa começa desmarcada, seja qual for o valor de antes
    // Sim is paired with QMessageBox::Yes at index 0, so the click on Yes further down must make
    // mostrar return 0.
    Caixas::Pedido p{QMessageBox::Question, QStringLiteral("Limpar"), QStringLiteral("Apagar?"),
        {QStringLiteral("Sim"), QStringLiteral("Não")}, {QMessageBox::Yes, QMessageBox::No}, 1, 1};
    p.marcar = QStringLiteral("Apagar também os lotes");
    p.marcada = &marcada;
    p.informativo = QStringLiteral("Ficam os vendidos.");
    if (respondedor) {
        Caixas::definirRespondedor([](const Caixas::Pedido&) { return 0; });
        QCOMPARE(Caixas::mostrar(nullptr, p), 0);
        // The responder never touches the mark, so going from true to false shows that mostrar
        // itself resets it even when no box opens.
        QVERIFY(!marcada);
        return;
    }
    QString texto, informativo;
    bool desmarcada = false;
    // The type filter makes it wait for a QMessageBox, so the cast below cannot give null. The two
    // arguments before it repeat the defaults just to reach that parameter.
    Modais::quandoAbrir(
        [&](QWidget* w) {
            auto* m = qobject_cast<QMessageBox*>(w);
            QCheckBox* c = m->checkBox();
            // If the check box were missing, the text would stay empty and `desmarcada` false, so
            // the checks at the end would fail instead of the test crashing here.
            texto = c ? c->text() : QString();
            desmarcada = c && !c->isChecked();
            informativo = m->informativeText();
            if (c)
                c->setChecked(marcar);
            // The state must be set before this click, because the click ends the box and mostrar
            // then reports the mark.
            m->button(QMessageBox::Yes)->click();
        },
        nullptr, 5000, &QMessageBox::staticMetaObject);
    QCOMPARE(Caixas::mostrar(nullptr, p), 0);
    QCOMPARE(texto, p.marcar);
    QVERIFY(desmarcada);
    QCOMPARE(informativo, p.informativo);
    // In the row left unticked the variable goes from true to false; in the ticked row it ends
    // true, and `desmarcada` proves that this came from the tick and not from the starting value.
    QCOMPARE(marcada, marcar);
}
