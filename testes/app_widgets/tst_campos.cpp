/*
 * Checks three widgets by sending them keys, pastes and clicks, and reading back what they show,
 * store and signal. The money field keeps a whole number of centavos and rebuilds its text from
 * it, so most tests compare both after each step. Typed digits enter from the right as on a cash
 * register, while pasted text is read as a written amount; the expected numbers differ for that
 * reason. Signal spies are connected just before the step they measure, so what the preparation
 * emits is not counted. The PIX field is checked for contents, layout and change signal, and the
 * arrow button by the pixels it paints.
 */
#include "BotaoSeta.h"
#include "CampoPix.h"
#include "CampoValor.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLocale>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

// Campo de dinheiro, campo da chave PIX e botão de seta, usados com o teclado.
class TstCampos : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs these slots in the order declared. A slot whose name ends in _data is not a
    // test itself: it fills the rows for the slot with the same name before the suffix.
    void valorNovo();
    void digitarComoCaixa();
    void apagarVolta();
    void letraNaoMuda();
    void decimoSegundoDigito();
    void colarTextoSujo();
    void digitoDeOutraEscrita();
    void digitoForaDoPlanoBasico();
    void cliqueNoMeioDigitaNoFim_data();
    void cliqueNoMeioDigitaNoFim();
    void tabMarcaERecomeca();
    void setasNaoEntramNoTexto();
    void colarLeOValor_data();
    void colarLeOValor();
    void colarPeloMenu();
    void setValor_data();
    void setValor();
    void setValorEmiteSoNaMudanca();
    void setCentavosNaoEmite();
    void pixNovo();
    void pixMudou();
    void setaDesenho_data();
    void setaDesenho();
};

void TstCampos::valorNovo()
{
    CampoValor c;
    QCOMPARE(c.text(), QString("R$ 0,00"));
    QCOMPARE(c.valor(), 0.0);
    QCOMPARE(c.centavos, qint64(0));
    QCOMPARE(c.alignment(), Qt::AlignRight | Qt::AlignVCenter);
    QCOMPARE(c.minimumWidth(), 130);
    QCOMPARE(c.maximumWidth(), 180);
    // With neither validator nor input mask, it is not Qt's own filtering that keeps letters out
    // of the text in the later tests.
    QVERIFY(!c.validator());
    QVERIFY(c.inputMask().isEmpty());
}

// Each digit multiplies the stored centavos by ten and adds itself: 1 gives 0,01, then 2 gives
// 0,12 and 3 gives 1,23.
void TstCampos::digitarComoCaixa()
{
    CampoValor c;
    QSignalSpy mudou(&c, &CampoValor::valueChanged);
    QSignalSpy editou(&c, &QLineEdit::textEdited);
    QTest::keyClick(&c, Qt::Key_1);
    QCOMPARE(c.text(), QString("R$ 0,01"));
    // Quem acompanha a digitação (e não o valor posto pelo programa) ouve textEdited.
    QCOMPARE(editou.count(), 1);
    QCOMPARE(editou.at(0).at(0).toString(), QString("R$ 0,01"));
    QTest::keyClick(&c, Qt::Key_2);
    QCOMPARE(c.text(), QString("R$ 0,12"));
    QTest::keyClick(&c, Qt::Key_3);
    QCOMPARE(c.text(), QString("R$ 1,23"));
    QTest::keyClicks(&c, "4567");
    QCOMPARE(c.text(), QString("R$ 12.345,67"));
    QCOMPARE(c.centavos, qint64(1234567));
    QCOMPARE(c.cursorPosition(), int(c.text().size()));
    // Seven digits were typed, so there must be seven signals: one per key, each carrying the
    // value in reais.
    QCOMPARE(mudou.count(), 7);
    QCOMPARE(mudou.last().at(0).toDouble(), 12345.67);
    QCOMPARE(mudou.at(0).at(0).toDouble(), 0.01);
}

void TstCampos::apagarVolta()
{
    CampoValor c;
    QTest::keyClicks(&c, "123");
    // Connected after 123 is typed, so the count of one below belongs to the Backspace alone.
    QSignalSpy mudou(&c, &CampoValor::valueChanged);
    QTest::keyClick(&c, Qt::Key_Backspace);
    QCOMPARE(c.text(), QString("R$ 0,12"));
    QCOMPARE(c.centavos, qint64(12));
    QCOMPARE(mudou.count(), 1);
    QTest::keyClick(&c, Qt::Key_Backspace);
    // From 12 centavos these two presses go through 1 to 0. The press after them finds zero
    // already and must leave it, with no empty text and no negative value.
    QTest::keyClick(&c, Qt::Key_Backspace);
    QCOMPARE(c.text(), QString("R$ 0,00"));
    QTest::keyClick(&c, Qt::Key_Backspace);
    QCOMPARE(c.text(), QString("R$ 0,00"));
    QCOMPARE(c.valor(), 0.0);
}

void TstCampos::letraNaoMuda()
{
    CampoValor c;
    QTest::keyClicks(&c, "150");
    QSignalSpy mudou(&c, &CampoValor::valueChanged);
    // A refused key must be wholly silent: same text, same centavos and no valueChanged.
    QTest::keyClick(&c, Qt::Key_A);
    QCOMPARE(c.text(), QString("R$ 1,50"));
    QCOMPARE(c.centavos, qint64(150));
    QCOMPARE(mudou.count(), 0);
}

void TstCampos::decimoSegundoDigito()
{
    CampoValor c;
    // Eleven digits, up to R$ 999.999.999,99, is the limit. The twelfth is ignored: it neither
    // pushes out the first digit nor clears the field. Eleven digits no longer fit in 32 bits,
    // hence qint64.
    QTest::keyClicks(&c, "12345678901");
    QCOMPARE(c.text(), QString("R$ 123.456.789,01"));
    QTest::keyClick(&c, Qt::Key_9);
    QCOMPARE(c.text(), QString("R$ 123.456.789,01"));
    QCOMPARE(c.centavos, qint64(12345678901));

    CampoValor maior;
    // Twelve nines are sent and the last is dropped, leaving exactly the largest value.
    QTest::keyClicks(&maior, "999999999999");
    QCOMPARE(maior.text(), QString("R$ 999.999.999,99"));
    QCOMPARE(maior.centavos, qint64(99999999999));
}

void TstCampos::colarTextoSujo()
{
    CampoValor c;
    // The stray x is skipped and the digits around it join: 1.234,5x6 is read as 1.234,56, that is
    // 123456 centavos.
    QApplication::clipboard()->setText("R$ 1.234,5x6");
    QSignalSpy mudou(&c, &CampoValor::valueChanged);
    QTest::keyClick(&c, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&c, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(c.centavos, qint64(123456));
    QCOMPARE(c.text(), QString("R$ 1.234,56"));
    // Replacing the marked text must emit once, with the final value, without passing through zero
    // on the way.
    QCOMPARE(mudou.count(), 1);
    QCOMPARE(mudou.at(0).at(0).toDouble(), 1234.56);
    QCOMPARE(c.cursorPosition(), int(c.text().size()));
}

void TstCampos::digitoDeOutraEscrita()
{
    // Dígitos arábico-índicos também são dígitos decimais.
    CampoValor c;
    // These digits have no Qt::Key of their own, so the event carries Key_unknown and the
    // character only as text: the field has to read the text, not the key code.
    for (const char16_t d : {u'\u0661', u'\u0662'})
        QTest::sendKeyEvent(QTest::Click, &c, Qt::Key_unknown, QString(QChar(d)), Qt::NoModifier);
    QCOMPARE(c.centavos, qint64(12));
    // The value 12 is written back with ordinary digits, and the plain 3 typed next simply
    // continues it.
    QCOMPARE(c.text(), QString("R$ 0,12"));
    QTest::keyClick(&c, Qt::Key_3);
    QCOMPARE(c.text(), QString("R$ 1,23"));
}

void TstCampos::digitoForaDoPlanoBasico()
{
    // Os dígitos matemáticos (U+1D7CF...) são dígitos decimais em dois QChar cada.
    CampoValor c;
    // \U takes exactly eight hex digits, so the last escape ends at D7D1 and the 3 after it is an
    // ordinary digit. The text reads R$ 12,33, mixing both kinds. Code that looked at one QChar at
    // a time would see only surrogate halves and miss the first three digits.
    QApplication::clipboard()->setText(QString::fromUtf8("R$ \U0001D7CF\U0001D7D0,\U0001D7D13"));
    QSignalSpy mudou(&c, &CampoValor::valueChanged);
    QTest::keyClick(&c, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&c, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(c.centavos, qint64(1233));
    QCOMPARE(c.text(), QString("R$ 12,33"));
    QCOMPARE(mudou.count(), 1);
}

void TstCampos::cliqueNoMeioDigitaNoFim_data()
{
    // Positions count characters of "R$ 0,00": 4 lies between the 0 and the comma, 6 between the
    // two digits of the centavos.
    QTest::addColumn<int>("posicao");
    QTest::newRow("no começo") << 0;
    QTest::newRow("no R$") << 1;
    QTest::newRow("antes da vírgula") << 4;
    QTest::newRow("no meio dos centavos") << 6;
}

void TstCampos::cliqueNoMeioDigitaNoFim()
{
    QFETCH(int, posicao);
    QWidget janela;
    auto* lay = new QHBoxLayout(&janela);
    auto* antes = new QLineEdit;
    auto* c = new CampoValor;
    lay->addWidget(antes);
    lay->addWidget(c);
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    // The focus starts in the other field, so that the click is what brings it to the money field.
    antes->setFocus();
    // O clique cai no meio de "R$ 0,00"; o cursor volta para o fim.
    const QPoint noMeio(c->width() * (posicao + 1) / 9, c->height() / 2);
    // The point is a fraction of the width, from 1/9 for position 0 to 7/9 for position 6: it
    // spreads the clicks over the field without aiming at an exact character.
    QTest::mouseClick(c, Qt::LeftButton, Qt::NoModifier, noMeio);
    QTRY_VERIFY(c->hasFocus());
    QCOMPARE(c->cursorPosition(), int(c->text().size()));
    QTest::keyClicks(c, "450");
    QCOMPARE(c->text(), QString("R$ 4,50"));
    QCOMPARE(c->centavos, qint64(450));
    // Backspace e Delete tiram o último dígito, onde quer que esteja o cursor.
    c->setCursorPosition(posicao);
    QTest::keyClick(c, Qt::Key_Delete);
    QCOMPARE(c->text(), QString("R$ 0,45"));
    c->setCursorPosition(posicao);
    QTest::keyClick(c, Qt::Key_Backspace);
    QCOMPARE(c->text(), QString("R$ 0,04"));
    c->setCursorPosition(posicao);
    QTest::keyClicks(c, "5");
    QCOMPARE(c->text(), QString("R$ 0,45"));
}

void TstCampos::tabMarcaERecomeca()
{
    QWidget janela;
    auto* lay = new QHBoxLayout(&janela);
    auto* antes = new QLineEdit;
    auto* c = new CampoValor;
    lay->addWidget(antes);
    lay->addWidget(c);
    // A value of several digits is loaded first, so that replacing it can be told apart from
    // adding to it: 450 must give 4,50 and not 123456450 centavos.
    c->setCentavos(123456);
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    antes->setFocus();
    QTRY_VERIFY(antes->hasFocus());
    QTest::keyClick(antes, Qt::Key_Tab);
    QTRY_VERIFY(c->hasFocus());
    // Chegar com Tab marca o valor: digitar troca o valor inteiro.
    QTest::keyClicks(c, "450");
    QCOMPARE(c->text(), QString("R$ 4,50"));
    // With everything marked, Backspace clears the value to zero instead of removing only the last
    // digit, which would leave 45.
    QTest::keyClick(c, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(c, Qt::Key_Backspace);
    QCOMPARE(c->centavos, qint64(0));
}

void TstCampos::setasNaoEntramNoTexto()
{
    CampoValor c;
    QTest::keyClicks(&c, "12");
    // Left twice and Home would all move the cursor in a plain QLineEdit; here it must stay after
    // the last digit, so the 3 is added at the end and 12 becomes 123.
    for (const Qt::Key k : {Qt::Key_Left, Qt::Key_Left, Qt::Key_Home})
        QTest::keyClick(&c, k);
    QCOMPARE(c.cursorPosition(), int(c.text().size()));
    QTest::keyClicks(&c, "3");
    QCOMPARE(c.text(), QString("R$ 1,23"));
}

void TstCampos::colarLeOValor_data()
{
    QTest::addColumn<QString>("colado");
    QTest::addColumn<qint64>("centavos");
    // clang-format off
    QTest::newRow("vírgula") << "450,00" << qint64(45000);
    QTest::newRow("milhar") << "1.234,56" << qint64(123456);
    QTest::newRow("com R$") << "R$ 2.500,00" << qint64(250000);
    // Pasting 450 means 450 reais, 45000 centavos, while typing the same keys gives R$ 4,50.
    QTest::newRow("inteiro") << "450" << qint64(45000);
    // A single decimal counts as tens of centavos: 12,5 is 12,50.
    QTest::newRow("um decimal") << "12,5" << qint64(1250);
    // A dot followed by two digits is a decimal point; in the next row, where three digits follow
    // it, it separates thousands.
    QTest::newRow("ponto decimal") << "99.90" << qint64(9990);
    QTest::newRow("milhar sem centavos") << "1.234" << qint64(123400);
    // The field holds R$ 7,00 before each paste, so 700 here means that the paste was refused and
    // the old value kept.
    QTest::newRow("não é valor") << "abc" << qint64(700);
    // This would be 100000000000 centavos, one above the largest value. Unlike typing, which drops
    // the extra digit, a paste that is too large is refused whole.
    QTest::newRow("grande demais") << "1.000.000.000,00" << qint64(700);
    // clang-format on
}

void TstCampos::colarLeOValor()
{
    QFETCH(QString, colado);
    QFETCH(qint64, centavos);
    CampoValor c;
    QTest::keyClicks(&c, "700");
    QApplication::clipboard()->setText(colado);
    // Sem marcar nada e com o cursor no meio: colar troca o valor.
    c.setCursorPosition(2);
    QTest::keyClick(&c, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(c.centavos, centavos);
    // The expected text is built from the centavos with Brazilian separators, so 123456 must show
    // as R$ 1.234,56; for refused pastes the same formula gives R$ 7,00.
    QCOMPARE(c.text(),
        QStringLiteral("R$ ")
            + QLocale(QLocale::Portuguese, QLocale::Brazil).toString(centavos / 100.0, 'f', 2));
}

void TstCampos::colarPeloMenu()
{
    CampoValor c;
    c.show();
    QVERIFY(QTest::qWaitForWindowExposed(&c));
    QApplication::clipboard()->setText("1.234,56");
    QContextMenuEvent pedido(
        QContextMenuEvent::Mouse, c.rect().center(), c.mapToGlobal(c.rect().center()));
    // The event is sent directly because this test is about the Paste entry of the menu, which
    // must read amounts the same way as the keyboard shortcut.
    QCoreApplication::sendEvent(&c, &pedido);
    QMenu* menu = nullptr;
    // The assignment inside the condition is repeated at each try, so the menu is looked up again
    // until it exists and is visible.
    QTRY_VERIFY((menu = c.findChild<QMenu*>()) && menu->isVisible());
    QAction* colar = nullptr;
    const QString atalho = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    // The entry is found by the shortcut that Qt writes after a tab in its text, not by its label,
    // which changes with the language.
    for (QAction* a : menu->actions())
        if (a->text().endsWith(QLatin1Char('\t') + atalho))
            colar = a;
    // Stops the test here if no entry matched, since colar would still be null in the next line.
    QVERIFY(colar);
    colar->trigger();
    QCOMPARE(c.centavos, qint64(123456));
    menu->close();
}

void TstCampos::setValor_data()
{
    QTest::addColumn<double>("valor");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<qint64>("centavos");

    // clang-format off
    QTest::newRow("meio centavo 12.345") << 12.345 << "R$ 12,35" << qint64(1235);
    QTest::newRow("meio centavo 0.005") << 0.005 << "R$ 0,01" << qint64(1);
    // In binary 1.005 is slightly below its written value, and times 100 gives 100.49999999999999.
    // Plain rounding would yield 100; the row demands 101, as a person would round it.
    QTest::newRow("meio centavo 1.005") << 1.005 << "R$ 1,01" << qint64(101);
    QTest::newRow("abaixo do meio") << 0.004 << "R$ 0,00" << qint64(0);
    // Negative amounts do not exist in this field: they become zero, with no sign in the text.
    QTest::newRow("negativo") << -3.0 << "R$ 0,00" << qint64(0);
    QTest::newRow("zero") << 0.0 << "R$ 0,00" << qint64(0);
    QTest::newRow("milhar") << 1234.56 << "R$ 1.234,56" << qint64(123456);
    QTest::newRow("máximo") << 999999999.99 << "R$ 999.999.999,99" << qint64(99999999999);
    // 0.1 + 0.2 is 0.30000000000000004 as a double; the surplus must vanish in the rounding to 30
    // centavos.
    QTest::newRow("soma binária") << 0.1 + 0.2 << "R$ 0,30" << qint64(30);
    // clang-format on
}

void TstCampos::setValor()
{
    QFETCH(double, valor);
    QFETCH(QString, texto);
    QFETCH(qint64, centavos);
    CampoValor c;
    c.setValor(valor);
    QCOMPARE(c.text(), texto);
    QCOMPARE(c.centavos, centavos);
    // The value read back comes from the rounded centavos, so after setValor(12.345) it is 12.35
    // and not the number passed in.
    QCOMPARE(c.valor(), centavos / 100.0);
    QCOMPARE(c.cursorPosition(), int(texto.size()));
}

void TstCampos::setValorEmiteSoNaMudanca()
{
    CampoValor c;
    QSignalSpy mudou(&c, &CampoValor::valueChanged);
    QSignalSpy editou(&c, &QLineEdit::textEdited);
    QSignalSpy texto(&c, &QLineEdit::textChanged);
    c.setValor(12.345);
    QCOMPARE(mudou.count(), 1);
    QCOMPARE(mudou.at(0).at(0).toDouble(), 12.35);
    // Both calls round to the 1235 centavos already stored. The comparison is between centavos,
    // not between the doubles received, so neither emits.
    c.setValor(12.345);
    c.setValor(12.35);
    QCOMPARE(mudou.count(), 1);
    // -1 becomes 0, which differs from 1235 and emits once; the explicit 0 that follows changes
    // nothing and stays silent.
    c.setValor(-1);
    QCOMPARE(mudou.count(), 2);
    QCOMPARE(mudou.at(1).at(0).toDouble(), 0.0);
    c.setValor(0);
    QCOMPARE(mudou.count(), 2);
    QCOMPARE(editou.count(), 0);
    // Although the text did change, textChanged stays silent too: whoever wants values set by the
    // program must listen to valueChanged.
    QCOMPARE(texto.count(), 0);
}

void TstCampos::setCentavosNaoEmite()
{
    CampoValor c;
    QSignalSpy mudou(&c, &CampoValor::valueChanged);
    // Unlike setValor, this sets the value without telling anyone, even when it changes; it suits
    // loading a stored amount. Negatives become zero here as well.
    c.setCentavos(150);
    QCOMPARE(c.text(), QString("R$ 1,50"));
    QCOMPARE(c.valor(), 1.5);
    c.setCentavos(-20);
    QCOMPARE(c.centavos, qint64(0));
    QCOMPARE(c.text(), QString("R$ 0,00"));
    QCOMPARE(mudou.count(), 0);
}

void TstCampos::pixNovo()
{
    QWidget pai;
    auto* p = new CampoPix(&pai);
    QCOMPARE(p->parent(), &pai);
    QCOMPARE(p->tipo->count(), 5);
    const QStringList rotulos{"CPF", "CNPJ", "Celular", "E-mail", "Chave aleatória"};
    const QStringList codigos{"cpf", "cnpj", "celular", "email", "aleatoria"};
    // Labels are what the person sees and item data is the code kept with each one, so the two
    // lists have to stay in the same order.
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(p->tipo->itemText(i), rotulos.at(i));
        QCOMPARE(p->tipo->itemData(i).toString(), codigos.at(i));
    }
    QCOMPARE(p->tipo->currentIndex(), 0);
    QVERIFY(p->chave->text().isEmpty());
    QCOMPARE(p->chave->placeholderText(), QString("deixe em branco para cobrar sem PIX"));
    QCOMPARE(p->chave->toolTip(),
        QString("A chave PIX da conta que recebe. Vai no botão \"Pagar "
                "com PIX\" dos avisos de cobrança."));
    auto* caixa = qobject_cast<QHBoxLayout*>(p->layout());
    QVERIFY(caixa);
    QCOMPARE(caixa->contentsMargins(), QMargins(0, 0, 0, 0));
    QCOMPARE(caixa->itemAt(0)->widget(), p->tipo);
    QCOMPARE(caixa->itemAt(1)->widget(), p->chave);
    // With stretch 0 for the type and 1 for the key, extra width goes to the key.
    QCOMPARE(caixa->stretch(0), 0);
    QCOMPARE(caixa->stretch(1), 1);
}

void TstCampos::pixMudou()
{
    CampoPix p;
    QSignalSpy mudou(&p, &CampoPix::mudou);
    p.tipo->setCurrentIndex(3);
    QCOMPARE(mudou.count(), 1);
    // Choosing the index that is already current changes nothing, so mudou must not fire again.
    p.tipo->setCurrentIndex(3);
    QCOMPARE(mudou.count(), 1);
    QTest::keyClick(p.chave, Qt::Key_A);
    QCOMPARE(mudou.count(), 2);
    // Text set by the program counts as a change too, and the whole text gives one signal, not one
    // per letter.
    p.chave->setText("ana@imob.br");
    QCOMPARE(mudou.count(), 3);

    // Como uma ficha mostra uma chave gravada e a lê de volta.
    const int i = p.tipo->findData("aleatoria");
    // findData returns -1 for an unknown code; the fallback to 0 then shows CPF instead of leaving
    // the box with nothing selected.
    p.tipo->setCurrentIndex(i < 0 ? 0 : i);
    QCOMPARE(p.tipo->currentData().toString(), QString("aleatoria"));
}

void TstCampos::setaDesenho_data()
{
    QTest::addColumn<bool>("direita");
    QTest::addColumn<bool>("habilitado");

    // clang-format off
    QTest::newRow("direita") << true << true;
    QTest::newRow("esquerda") << false << true;
    QTest::newRow("direita desabilitado") << true << false;
    QTest::newRow("esquerda desabilitado") << false << false;
    // clang-format on
}

void TstCampos::setaDesenho()
{
    QFETCH(bool, direita);
    QFETCH(bool, habilitado);
    QWidget pai;
    auto* b = new BotaoSeta(direita, &pai);
    QCOMPARE(b->parent(), &pai);
    QVERIFY(b->text().isEmpty());
    QCOMPARE(b->minimumWidth(), 36);
    QCOMPARE(b->maximumWidth(), 36);
    QCOMPARE(b->direita, direita);

    QPalette pal = b->palette();
    // Each colour group gets its own colour, so the painted pixel tells which one the button used:
    // red for Active, green for Inactive, blue for Disabled.
    pal.setColor(QPalette::Active, QPalette::ButtonText, QColor(200, 0, 0));
    pal.setColor(QPalette::Inactive, QPalette::ButtonText, QColor(0, 200, 0));
    pal.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0, 0, 200));
    b->setPalette(pal);
    b->setEnabled(habilitado);
    b->resize(36, 30);
    // grab() paints the button into an image without showing it, and the size set above fixes
    // where the arrow's pixels fall.
    const QImage img = b->grab().toImage();
    // Green is never accepted: an enabled button must paint with the Active colour although its
    // window was not shown.
    const QColor cor = habilitado ? QColor(200, 0, 0) : QColor(0, 0, 200);

    // Centro (18, 15): sempre dentro da seta.
    QCOMPARE(img.pixelColor(17, 14), cor);
    // Perto da base da seta é cheio; perto da ponta, vazio.
    const int base = direita ? 14 : 21;
    // The row y = 12 is three pixels above the centre line. Near the base, x = 14 for the right
    // arrow, the shape is still tall enough to cover it; near the tip, x = 21, it has narrowed and
    // does not. The left arrow swaps the two columns.
    const int ponta = direita ? 21 : 14;
    QCOMPARE(img.pixelColor(base, 12), cor);
    QVERIFY(img.pixelColor(ponta, 12) != cor);

    QSignalSpy clicou(b, &QPushButton::clicked);
    b->click();
    // click() on a disabled button does nothing, so no signal is expected there.
    QCOMPARE(clicou.count(), habilitado ? 1 : 0);
}

QTEST_MAIN(TstCampos)
#include "tst_campos.moc"
