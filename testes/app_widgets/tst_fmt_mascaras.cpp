/*
 * Exercises the input masks, the red marks and the modal warnings of Fmt on real QLineEdit
 * widgets. Masks are applied directly to a text or through textEdited with simulated keys. The
 * warning tests move the focus between two fields; since a message box blocks the code that opened
 * it, a RespostaAviso has to exist before the focus leaves, and its timer closes the box from
 * inside. The marks are checked by comparing the field's whole style sheet with a fixed text.
 */
#include "Apoio.h"
#include "Fmt.h"
#include "FmtTela.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace {

// Compared character by character with the style sheet Fmt sets, so a change of colour or spacing
// there has to be repeated here.
const QString kVermelho = QStringLiteral("QLineEdit { border: 1px solid #E24B4A; }");

using Mascara = std::function<void(QLineEdit*)>;

// Turns a name from the table into a callable with one common signature. The limit reaches
// dinheiro, milhar and digitos; the other masks ignore it.
Mascara mascara(const QString& nome, int maximo)
{
    if (nome == "telefone")
        return &Fmt::mascaraTelefone;
    if (nome == "cpf")
        return &Fmt::mascaraCpf;
    if (nome == "cep")
        return &Fmt::mascaraCep;
    if (nome == "crp")
        return &Fmt::mascaraCrp;
    if (nome == "data")
        return &Fmt::mascaraData;
    if (nome == "diaMes")
        return &Fmt::mascaraDiaMes;
    if (nome == "dinheiro")
        return [maximo](QLineEdit* c) { Fmt::mascaraDinheiro(c, maximo); };
    if (nome == "milhar")
        return [maximo](QLineEdit* c) { Fmt::mascaraMilhar(c, maximo); };
    if (nome == "digitos")
        return [maximo](QLineEdit* c) { Fmt::mascaraDigitos(c, maximo); };
    // An unknown name gives an empty function, and calling it throws std::bad_function_call.
    return {};
}

// Enquanto existe, responde ao primeiro aviso modal que aparecer e guarda o
// título e o texto dele.
struct RespostaAviso
{
    QString titulo, texto;
    bool apareceu = false;
    QTimer relogio;

    // Polls every 10 ms. The message box runs its own event loop, in which timers still fire, so
    // the answer arrives while the code that opened the box is blocked.
    RespostaAviso()
    {
        relogio.setInterval(10);
        // The lambda keeps a pointer to this object. The timer is a member and is destroyed along
        // with it, which ends the connection.
        QObject::connect(&relogio, &QTimer::timeout, [this] { responder(); });
        relogio.start();
    }

    void responder()
    {
        // The cast gives null when there is no modal window or when it is not a QMessageBox; the
        // timer then simply tries again.
        auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!caixa)
            return;
        // Stops before clicking, so one object answers one box. A further warning needs a new
        // RespostaAviso.
        relogio.stop();
        apareceu = true;
        // Title and text are copied before the click, since the box may be gone once it closes.
        titulo = caixa->windowTitle();
        texto = caixa->text();
        // Relies on the box having an Ok button.
        caixa->button(QMessageBox::Ok)->click();
    }
};

// Depois do aviso o foco tem de estar de novo no campo. A plataforma de testes
// não devolve a ativação à janela quando a caixa fecha; o gerenciador de
// janelas faz isso de verdade.
bool focoVoltou(QWidget* janela, QWidget* campo)
{
    // The window remembers its focus widget even while inactive, so this can be checked before
    // activation. hasFocus() below becomes true only once the window is active. Either wait gives
    // false on timeout.
    if (!QTest::qWaitFor([janela, campo] { return janela->focusWidget() == campo; }))
        return false;
    QApplication::setActiveWindow(janela);
    return QTest::qWaitFor([campo] { return campo->hasFocus(); });
}

// Janela com o campo observado e um outro para onde o foco vai.
struct DoisCampos
{
    // Must stay the first member: members are built in declaration order, and both fields receive
    // it as their parent. As their parent it also deletes them.
    QWidget janela;
    QLineEdit* campo;
    QLineEdit* outro;

    // conectar is one of the Fmt functions that attach a warning; it is applied to campo alone, so
    // outro can take the focus without side effects.
    explicit DoisCampos(void (*conectar)(QLineEdit*))
        : campo(new QLineEdit(&janela))
        , outro(new QLineEdit(&janela))
    {
        auto* caixa = new QVBoxLayout(&janela);
        caixa->addWidget(campo);
        caixa->addWidget(outro);
        conectar(campo);
    }

    // Call it before checking any focus, because hasFocus() stays false while the window is
    // inactive. False means the activation timed out.
    bool ativar()
    {
        janela.show();
        QApplication::setActiveWindow(&janela);
        return QTest::qWaitForWindowActive(&janela);
    }
};

} // namespace

// Máscaras de digitação, marcas vermelhas e avisos ao sair do campo.
class TstFmtMascaras : public QObject
{
    Q_OBJECT

private slots:
    void mascaras_data();
    void mascaras();
    void mascaraSemSinaisECursorNoFim();
    void mascaraRespeitaBloqueioAnterior();
    void digitandoNoMeio();
    void apagandoABarraDaData();
    void dataDigitadaPorCima_data();
    void dataDigitadaPorCima();
    void marcas_data();
    void marcas();
    void avisoCnpjAoSair();
    void avisoDataSoBarras();
    void avisoCpfAoEntrar();
    void menuOuOutraJanelaNaoAvisam();
};

// entrada is set as a whole, not typed. A maximo of 0 marks the masks that take no limit.
void TstFmtMascaras::mascaras_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<int>("maximo");
    QTest::addColumn<QString>("entrada");
    QTest::addColumn<QString>("saida");

    // clang-format off
    QTest::newRow("telefone 14 dígitos") << "telefone" << 0 << "49 99999 0000 123" << "(49) 99999-0000";
    QTest::newRow("telefone 10 dígitos") << "telefone" << 0 << "49 3322 1100" << "(49) 3322-1100";
    // With 10 digits the hyphen follows the fourth digit of the number; the eleventh digit pushes
    // it to after the fifth.
    QTest::newRow("telefone 11 move o hífen") << "telefone" << 0 << "(49) 9999-90000" << "(49) 99999-0000";
    QTest::newRow("telefone 3 dígitos") << "telefone" << 0 << "493" << "(49) 3";
    QTest::newRow("telefone 6 dígitos") << "telefone" << 0 << "493322" << "(49) 3322";
    QTest::newRow("telefone 7 dígitos") << "telefone" << 0 << "4933221" << "(49) 3322-1";
    QTest::newRow("telefone 2 dígitos") << "telefone" << 0 << "49" << "49";
    QTest::newRow("telefone vazio") << "telefone" << 0 << "abc" << "";
    QTest::newRow("cpf completo") << "cpf" << 0 << "12345678909" << "123.456.789-09";
    QTest::newRow("cpf 4 dígitos") << "cpf" << 0 << "1234" << "123.4";
    QTest::newRow("cpf 3 dígitos") << "cpf" << 0 << "123" << "123";
    QTest::newRow("cpf demais") << "cpf" << 0 << "123.456.789-0912" << "123.456.789-09";
    QTest::newRow("cep") << "cep" << 0 << "88000000" << "88.000-000";
    QTest::newRow("cep parcial") << "cep" << 0 << "880" << "88.0";
    QTest::newRow("crp") << "crp" << 0 << "061234567" << "06/1234567";
    QTest::newRow("crp demais") << "crp" << 0 << "0612345678" << "06/1234567";
    QTest::newRow("data 1") << "data" << 0 << "1" << "1";
    // The slash appears as soon as the pair is complete. The CPF mask instead waits for the next
    // digit, so "123" stays as it is.
    QTest::newRow("data 12") << "data" << 0 << "12" << "12/";
    QTest::newRow("data 123") << "data" << 0 << "123" << "12/3";
    QTest::newRow("data 1203") << "data" << 0 << "1203" << "12/03/";
    QTest::newRow("data completa") << "data" << 0 << "12032025" << "12/03/2025";
    QTest::newRow("data nono dígito") << "data" << 0 << "12/03/20251" << "12/03/2025";
    QTest::newRow("diaMes 3") << "diaMes" << 0 << "3" << "3";
    QTest::newRow("diaMes 31") << "diaMes" << 0 << "31" << "31/";
    QTest::newRow("diaMes completo") << "diaMes" << 0 << "3112" << "31/12";
    QTest::newRow("diaMes demais") << "diaMes" << 0 << "31/125" << "31/12";
    QTest::newRow("dinheiro zeros") << "dinheiro" << 11 << "000" << "0,00";
    QTest::newRow("dinheiro vazio") << "dinheiro" << 11 << "" << "0,00";
    // Digits fill in from the cents: 1 is one cent, 123 is 1,23.
    QTest::newRow("dinheiro 1") << "dinheiro" << 11 << "1" << "0,01";
    QTest::newRow("dinheiro 12") << "dinheiro" << 11 << "12" << "0,12";
    QTest::newRow("dinheiro 123") << "dinheiro" << 11 << "123" << "1,23";
    QTest::newRow("dinheiro 12345") << "dinheiro" << 11 << "12345" << "123,45";
    QTest::newRow("dinheiro 123456") << "dinheiro" << 11 << "123456" << "1.234,56";
    QTest::newRow("dinheiro 123456789") << "dinheiro" << 11 << "123456789" << "1.234.567,89";
    QTest::newRow("dinheiro 11 dígitos") << "dinheiro" << 11 << "99999999999" << "999.999.999,99";
    // The twelve digits 123456789012 are cut to 11 from the left, and 12345678901 cents give
    // 123.456.789,01.
    QTest::newRow("dinheiro corta no máximo") << "dinheiro" << 11 << "1.234.567.890,12" << "123.456.789,01";
    QTest::newRow("dinheiro zeros na frente") << "dinheiro" << 11 << "0,012" << "0,12";
    // Twelve digits are within this limit but come out without cents or grouping.
    QTest::newRow("dinheiro 12 dígitos") << "dinheiro" << 12 << "123456789012" << "123456789012";
    QTest::newRow("milhar 1234567") << "milhar" << 12 << "1234567" << "1.234.567";
    // Unlike the money mask, this one keeps leading zeros.
    QTest::newRow("milhar 0123") << "milhar" << 12 << "0123" << "0.123";
    QTest::newRow("milhar 123") << "milhar" << 12 << "123" << "123";
    QTest::newRow("milhar 12 dígitos") << "milhar" << 12 << "123456789012" << "123.456.789.012";
    // Grouping covers up to 12 digits; with 13 the text stays plain even though the limit allows
    // them.
    QTest::newRow("milhar 13 dígitos") << "milhar" << 13 << "1234567890123" << "1234567890123";
    QTest::newRow("milhar corta") << "milhar" << 4 << "1.234.567" << "1.234";
    // The cut comes before the zeros are dropped: the first three digits are 000, which leaves a
    // single 0. With a limit of 5, the next row keeps 45.
    QTest::newRow("digitos 00045 máx 3") << "digitos" << 3 << "00045" << "0";
    QTest::newRow("digitos 0045 máx 5") << "digitos" << 5 << "a0045" << "45";
    QTest::newRow("digitos vazio") << "digitos" << 5 << "" << "";
    // clang-format on
}

void TstFmtMascaras::mascaras()
{
    QFETCH(QString, nome);
    QFETCH(int, maximo);
    QFETCH(QString, entrada);
    QFETCH(QString, saida);
    QLineEdit campo;
    campo.setText(entrada);
    mascara(nome, maximo)(&campo);
    QCOMPARE(campo.text(), saida);
    QCOMPARE(campo.cursorPosition(), int(saida.size()));
}

void TstFmtMascaras::mascaraSemSinaisECursorNoFim()
{
    QLineEdit campo;
    campo.setText("88000000");
    campo.setCursorPosition(2);
    // Created after setText, so it counts just the signals the mask itself causes.
    QSignalSpy mudou(&campo, &QLineEdit::textChanged);
    Fmt::mascaraCep(&campo);
    QCOMPARE(mudou.count(), 0);
    QCOMPARE(campo.text(), QString("88.000-000"));
    // The cursor was at 2 and ends at 10, the length of the masked text.
    QCOMPARE(campo.cursorPosition(), 10);
    QVERIFY(!campo.signalsBlocked());
}

// The mask has to put back the previous blocking state; simply unblocking at the end would switch
// on signals the caller had turned off.
void TstFmtMascaras::mascaraRespeitaBloqueioAnterior()
{
    QLineEdit campo;
    campo.blockSignals(true);
    campo.setText("1234");
    Fmt::mascaraCpf(&campo);
    QVERIFY(campo.signalsBlocked());
    QCOMPARE(campo.text(), QString("123.4"));
}

void TstFmtMascaras::digitandoNoMeio()
{
    QLineEdit campo;
    // textEdited fires for user edits and not for setText, so the mask can rewrite the field
    // without calling itself again.
    QObject::connect(&campo, &QLineEdit::textEdited, &campo, [&campo] { Fmt::mascaraCpf(&campo); });
    QTest::keyClicks(&campo, "1234567890");
    QCOMPARE(campo.text(), QString("123.456.789-0"));
    campo.setCursorPosition(1);
    QTest::keyClick(&campo, Qt::Key_9);
    // A 9 after the first digit turns 1234567890 into 19234567890, and the groups are formed again
    // from the start.
    QCOMPARE(campo.text(), QString("192.345.678-90"));
    // 14 is the end of the text: the cursor does not stay where the digit was typed.
    QCOMPARE(campo.cursorPosition(), 14);
}

void TstFmtMascaras::apagandoABarraDaData()
{
    QLineEdit campo;
    QObject::connect(
        &campo, &QLineEdit::textEdited, &campo, [&campo] { Fmt::mascaraData(&campo); });
    QTest::keyClicks(&campo, "12");
    QCOMPARE(campo.text(), QString("12/"));
    QTest::keyClick(&campo, Qt::Key_Backspace);
    // Backspace removes the slash, but the remaining "12" is a complete pair and the mask puts the
    // slash straight back.
    QCOMPARE(campo.text(), QString("12/"));
    QTest::keyClicks(&campo, "032025");
    QCOMPARE(campo.text(), QString("12/03/2025"));
}

void TstFmtMascaras::dataDigitadaPorCima_data()
{
    QTest::addColumn<QString>("onde"); // onde o cursor está: "começo", "meio", "fim", "tudo"
    QTest::addColumn<QStringList>("digitadas");
    QTest::addColumn<QString>("esperada");
    for (const char* onde : {"começo", "fim", "tudo"}) {
        const QString o = QString::fromUtf8(onde);
        QTest::newRow(qPrintable(o + ", só dígitos"))
            << o << QStringList{"05031975"} << "05/03/1975";
        QTest::newRow(qPrintable(o + ", com barras"))
            << o << QStringList{"05/03/1975"} << "05/03/1975";
        // The second date is typed without moving the cursor, so a complete date must be replaced
        // even with the cursor at its end.
        QTest::newRow(qPrintable(o + ", uma depois da outra"))
            << o << QStringList{"01/01/2020", "05031975"} << "05/03/1975";
    }
    // Position 6 is just after "28/12/", so the four digits replace the year and leave day and
    // month alone.
    QTest::newRow("meio, o ano") << "meio" << QStringList{"1975"} << "28/12/1975";
}

// Sobre uma data inteira (como a que a ficha carrega), o que se digita
// substitui o que está lá, em vez de empurrar os dígitos.
void TstFmtMascaras::dataDigitadaPorCima()
{
    QFETCH(QString, onde);
    QFETCH(QStringList, digitadas);
    QFETCH(QString, esperada);
    QLineEdit campo;
    Fmt::ligarMascaraData(&campo);
    // Set by code, as when a record is loaded; the typing below then starts over a complete date.
    campo.setText(QStringLiteral("28/12/1980"));
    campo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&campo));
    if (onde == QLatin1String("começo"))
        campo.setCursorPosition(0);
    else if (onde == QLatin1String("meio"))
        campo.setCursorPosition(6);
    else if (onde == QLatin1String("tudo"))
        campo.selectAll();
    else
        campo.setCursorPosition(int(campo.text().size()));
    for (const QString& d : digitadas)
        QTest::keyClicks(&campo, d);
    QCOMPARE(campo.text(), esperada);
}

void TstFmtMascaras::marcas_data()
{
    QTest::addColumn<QString>("marca");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("vermelho");

    // clang-format off
    QTest::newRow("cpf vazio") << "cpf" << "" << false;
    // The check digits are right: the first sum is 210, with remainder 1 by 11, giving 0; the
    // second is 255, with remainder 2, giving 9.
    QTest::newRow("cpf válido") << "cpf" << "123.456.789-09" << false;
    QTest::newRow("cpf inválido") << "cpf" << "123.456.789-00" << true;
    QTest::newRow("cpf incompleto") << "cpf" << "123.4" << true;
    // An underscore means the mask is still being filled in, so there is no mark. The incomplete
    // text without underscores in the row above is marked.
    QTest::newRow("cpf com sublinhado") << "cpf" << "123.456.___-__" << false;
    // A short CNPJ is tolerated while it is being typed, unlike a short CPF; one character too
    // many is marked.
    QTest::newRow("cnpj curto") << "cnpj" << "12.ABC.345/01DE-3" << false;
    QTest::newRow("cnpj válido") << "cnpj" << "12.abc.345/01de-35" << false;
    QTest::newRow("cnpj inválido") << "cnpj" << "12.ABC.345/01DE-34" << true;
    QTest::newRow("cnpj longo") << "cnpj" << "12.ABC.345/01DE-351" << true;
    QTest::newRow("crp vazio") << "crp" << "" << false;
    QTest::newRow("crp sem barra") << "crp" << "0612345" << false;
    QTest::newRow("crp 06") << "crp" << "06/12345" << false;
    QTest::newRow("crp 25") << "crp" << "25/12345" << true;
    QTest::newRow("crp letras") << "crp" << "ab/12345" << true;
    // An empty date is marked, whereas an empty CPF or CRP is not.
    QTest::newRow("data vazia") << "data" << "" << true;
    QTest::newRow("data válida") << "data" << "29/02/2024" << false;
    QTest::newRow("data inválida") << "data" << "29/02/2023" << true;
    QTest::newRow("data com sublinhado") << "data" << "12/__/____" << false;
    // clang-format on
}

void TstFmtMascaras::marcas()
{
    QFETCH(QString, marca);
    QFETCH(QString, texto);
    QFETCH(bool, vermelho);
    const QHash<QString, std::function<void(QLineEdit*)>> f{{"cpf", &Fmt::marcarCpfInvalido},
        {"cnpj", &Fmt::marcarCnpjInvalido}, {"crp", &Fmt::marcarCrpInvalido},
        {"data", &Fmt::marcarDataInvalida}};
    QLineEdit campo;
    // Começa com a marca oposta, para ver a troca nos dois sentidos.
    campo.setStyleSheet(vermelho ? QString("QLineEdit { color: blue; }") : kVermelho);
    campo.setText(texto);
    f.value(marca)(&campo);
    // Removing the mark leaves an empty style sheet; a style the field had before is not restored.
    QCOMPARE(campo.styleSheet(), vermelho ? kVermelho : QString());
}

void TstFmtMascaras::avisoCnpjAoSair()
{
    DoisCampos t(&Fmt::conectarAvisoCnpjInvalido);
    QVERIFY(t.ativar());
    QLineEdit* cnpj = t.campo;
    QLineEdit* outro = t.outro;

    cnpj->setFocus();
    QTRY_VERIFY(cnpj->hasFocus());
    cnpj->setText("12.ABC.345/01DE-3");
    cnpj->setStyleSheet(kVermelho);

    // Has to exist before the focus moves, because the box opens during that change and nothing
    // else would close it.
    RespostaAviso aviso;
    outro->setFocus();
    QTRY_VERIFY(aviso.apareceu);
    QCOMPARE(aviso.titulo, QString("CNPJ Inválido !"));
    QCOMPARE(aviso.texto, QString("CNPJ Inválido !"));
    QVERIFY(focoVoltou(&t.janela, cnpj));
    // The whole text is selected, so typing replaces the wrong number.
    QCOMPARE(cnpj->selectedText(), QString("12.ABC.345/01DE-3"));
    // A marca não é tocada quando o aviso aparece.
    QCOMPARE(cnpj->styleSheet(), kVermelho);

    // Vazio: sai sem aviso e limpa a marca.
    cnpj->clear();
    // A fresh helper, as the first one has already stopped. It keeps watching through the valid
    // case below as well.
    RespostaAviso nenhum;
    outro->setFocus();
    QTRY_VERIFY(outro->hasFocus());
    QVERIFY(Apoio::esvaziarFila());
    QVERIFY(!nenhum.apareceu);
    QCOMPARE(cnpj->styleSheet(), QString());

    // Válido: sai sem aviso e limpa a marca.
    cnpj->setFocus();
    QTRY_VERIFY(cnpj->hasFocus());
    cnpj->setText("12.ABC.345/01DE-35");
    cnpj->setStyleSheet(kVermelho);
    outro->setFocus();
    QTRY_VERIFY(outro->hasFocus());
    QVERIFY(Apoio::esvaziarFila());
    QVERIFY(!nenhum.apareceu);
    QCOMPARE(cnpj->styleSheet(), QString());
    QVERIFY(!QApplication::activeModalWidget());
}

void TstFmtMascaras::avisoDataSoBarras()
{
    DoisCampos t(&Fmt::conectarAvisoDataInvalida);
    QVERIFY(t.ativar());
    QLineEdit* data = t.campo;
    QLineEdit* outro = t.outro;

    data->setFocus();
    QTRY_VERIFY(data->hasFocus());
    // Two slashes without digits count as an empty date: no warning, and the mark is cleared.
    data->setText("//");
    data->setStyleSheet(kVermelho);
    // It finds no box on the first exit and goes on polling, so the same object answers the
    // warning for 31/02/2024.
    RespostaAviso aviso;
    outro->setFocus();
    QTRY_VERIFY(outro->hasFocus());
    QVERIFY(Apoio::esvaziarFila());
    QVERIFY(!aviso.apareceu);
    QCOMPARE(data->styleSheet(), QString());

    // Data impossível: avisa com o texto da data.
    data->setFocus();
    QTRY_VERIFY(data->hasFocus());
    data->setText("31/02/2024");
    outro->setFocus();
    QTRY_VERIFY(aviso.apareceu);
    QCOMPARE(aviso.texto, QString("Data Inválida !"));
    QVERIFY(focoVoltou(&t.janela, data));
}

void TstFmtMascaras::avisoCpfAoEntrar()
{
    DoisCampos t(&Fmt::conectarAvisoCpfInvalido);
    QVERIFY(t.ativar());
    QLineEdit* cpf = t.campo;
    QLineEdit* outro = t.outro;
    outro->setFocus();
    QTRY_VERIFY(outro->hasFocus());

    // Ao entrar com o texto ainda incompleto da máscara, a marca sai.
    cpf->setText("123.456.___-__");
    cpf->setStyleSheet(kVermelho);
    cpf->setFocus();
    QTRY_VERIFY(cpf->hasFocus());
    // The mark goes away on entering, before any key is pressed, because the underscores show an
    // unfinished text.
    QCOMPARE(cpf->styleSheet(), QString());

    // Ao entrar com um CPF inválido completo, a marca fica.
    cpf->clear();
    // The field was emptied first, so leaving it raises no warning; no helper exists yet to close
    // one.
    outro->setFocus();
    QTRY_VERIFY(outro->hasFocus());
    cpf->setText("123.456.789-00");
    cpf->setStyleSheet(kVermelho);
    cpf->setFocus();
    QTRY_VERIFY(cpf->hasFocus());
    QCOMPARE(cpf->styleSheet(), kVermelho);

    // E ao sair com ele, avisa.
    RespostaAviso aviso;
    outro->setFocus();
    QTRY_VERIFY(aviso.apareceu);
    QCOMPARE(aviso.titulo, QString("CPF Inválido !"));
    QVERIFY(focoVoltou(&t.janela, cpf));
}

void TstFmtMascaras::menuOuOutraJanelaNaoAvisam()
{
    QLineEdit cnpj;
    Fmt::conectarAvisoCnpjInvalido(&cnpj);
    cnpj.setText("12.ABC.345/01DE-34");
    RespostaAviso aviso;
    // Opening a context menu or switching windows also sends FocusOut, but the user has not
    // finished with the field. The reason in the event is what tells these cases apart.
    for (const Qt::FocusReason motivo : {Qt::PopupFocusReason, Qt::ActiveWindowFocusReason}) {
        QFocusEvent saida(QEvent::FocusOut, motivo);
        QApplication::sendEvent(&cnpj, &saida);
    }
    QVERIFY(Apoio::esvaziarFila());
    QVERIFY(!aviso.apareceu);

    // Saída de verdade (Tab) avisa.
    QFocusEvent tab(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&cnpj, &tab);
    // There is no wait here: sendEvent returns after the handler, so the warning must open and be
    // answered within that call.
    QVERIFY(aviso.apareceu);
}

// Needs a full QApplication, since the tests create widgets and move the focus.
QTEST_MAIN(TstFmtMascaras)
#include "tst_fmt_mascaras.moc"
