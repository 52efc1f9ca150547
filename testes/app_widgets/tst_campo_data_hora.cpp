// O campo de data e hora pelo teclado: dígitos em ordem, separadores, Tab
// no meio e no fim, ano de dois dígitos, hora impossível.
#include "CampoDataHora.h"

#include "FocoComoAPessoa.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QtTest>

// Tab has two roles here: inside the field it closes a section and moves on, and from the end, or
// with nothing typed, it leaves for the next widget. The saiu column says which of the two a row
// expects.
class TesteCampoDataHora : public QObject
{
    Q_OBJECT

private slots:
    void digitos_data()
    {
        // "<" é Backspace, "/" a barra, ":" os dois-pontos, ">" o Tab.
        QTest::addColumn<QString>("teclas");
        QTest::addColumn<QDateTime>("esperada");
        QTest::addColumn<bool>("saiu");
        // This is also the value the field starts with in digitos(), so rows that expect it say
        // that the typing was refused or that nothing was typed.
        const QDateTime antes(QDate(2026, 3, 15), QTime(10, 0));
        // clang-format off
        QTest::newRow("doze dígitos") << "281220261430" << QDateTime(QDate(2026, 12, 28), QTime(14, 30)) << false;
        QTest::newRow("doze dígitos e Tab") << "281220261430>" << QDateTime(QDate(2026, 12, 28), QTime(14, 30)) << true;
        // Eight digits fill only the date; the time keeps its starting 10:00.
        QTest::newRow("só a data fica na hora") << "28122026" << QDateTime(QDate(2026, 12, 28), QTime(10, 0)) << false;
        // The first Tab after the year stays in the field, at the time; the second, with no hour
        // typed, leaves and keeps 10:00.
        QTest::newRow("data, Tab, Tab sai") << "28122026>>" << QDateTime(QDate(2026, 12, 28), QTime(10, 0)) << true;
        // Each Tab closes a short section: 9 becomes hour 09, 5 becomes minute 05, and the last
        // Tab leaves.
        QTest::newRow("data e hora com Tab") << "28122026>9>5>" << QDateTime(QDate(2026, 12, 28), QTime(9, 5)) << true;
        // A separator closes a section of one digit: 1/ is day 01, 2/ is month 02, the space goes
        // on to the hour and the colon to the minute.
        QTest::newRow("separadores") << "1/2/2027 8:05" << QDateTime(QDate(2027, 2, 1), QTime(8, 5)) << false;
        QTest::newRow("ano de dois dígitos já vale") << "150627" << QDateTime(QDate(2027, 6, 15), QTime(10, 0)) << false;
        // After the short year 27, Tab goes to the hour, so 1630 is read as 16:30 and not as more
        // digits of the year.
        QTest::newRow("ano de dois e Tab") << "150627>1630" << QDateTime(QDate(2027, 6, 15), QTime(16, 30)) << false;
        QTest::newRow("Tab no dia e no mês") << "5>6>2027" << QDateTime(QDate(2027, 6, 5), QTime(10, 0)) << false;
        // 143 is hour 14 and a first minute digit 3; Backspace removes that 3 and 30 is typed in
        // its place.
        QTest::newRow("Backspace corrige o minuto") << "28122026143<30" << QDateTime(QDate(2026, 12, 28), QTime(14, 30)) << false;
        QTest::newRow("31 de fevereiro não entra") << "31022026" << antes << false;
        // An impossible hour refuses everything typed: even the valid 28/12/2026 before it is
        // dropped and the field returns to 15/03/2026 10:00.
        QTest::newRow("25 horas não entram") << "281220262530" << antes << false;
        QTest::newRow("sem digitar, o Tab sai") << ">" << antes << true;
        // clang-format on
    }

    void digitos()
    {
        QFETCH(QString, teclas);
        QFETCH(QDateTime, esperada);
        QFETCH(bool, saiu);
        QWidget janela;
        auto* lay = new QHBoxLayout(&janela);
        auto* antes = new QLineEdit;
        auto* campo = new CampoDataHora(QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
        auto* depois = new QSpinBox;
        lay->addWidget(antes);
        lay->addWidget(campo);
        lay->addWidget(depois);
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
        // Um clique em qualquer parte: o primeiro dígito é do dia.
        QTest::mouseClick(
            campo, Qt::LeftButton, {}, QPoint(campo->width() / 2, campo->height() / 2));
        QTRY_VERIFY(campo->hasFocus());
        for (const QChar c : teclas) {
            // Backspace and Tab go to whichever widget has the focus, as on a real keyboard, while
            // digits and separators are sent straight to the field.
            if (c == u'<')
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
            else if (c == u'>')
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            else if (c == u'/')
                QTest::keyClick(campo, Qt::Key_Slash);
            else if (c == u':')
                QTest::keyClick(campo, Qt::Key_Colon);
            else if (c == u' ')
                QTest::keyClick(campo, Qt::Key_Space);
            else
                QTest::keyClicks(campo, QString(c));
        }
        QCOMPARE(campo->dateTime(), esperada);
        // The focus is compared in both directions: rows with saiu false also require that the
        // field did not pass it on by itself once full.
        QTRY_COMPARE(depois->hasFocus(), saiu);
        QCOMPARE(depois->value(), 0);
    }

    // Como a pessoa digita na agenda: um clique no texto (no começo ou depois da
    // data) ou o texto todo marcado, e a data e a hora de uma vez, com ou sem
    // separadores; e uma segunda digitada logo depois da primeira.
    void digitadaPorCima_data()
    {
        QTest::addColumn<QString>("onde"); // "começo", "fim", "tudo marcado", "Tab"
        QTest::addColumn<QStringList>("digitadas");
        QTest::addColumn<QDateTime>("esperada");
        const QDateTime d(QDate(2026, 12, 28), QTime(15, 45));
        // The same three ways of typing are repeated for each way of entering, twelve rows in all.
        for (const char* onde : {"começo", "fim", "tudo marcado", "Tab"}) {
            const QString o = QString::fromUtf8(onde);
            QTest::newRow(qPrintable(o + QStringLiteral(", só dígitos")))
                << o << QStringList{"281220261545"} << d;
            QTest::newRow(qPrintable(o + QStringLiteral(", com separadores")))
                << o << QStringList{"28/12/2026 15:45"} << d;
            // The two entries differ in every part, from day to minute, so anything left over from
            // the first would show in the result.
            QTest::newRow(qPrintable(o + QStringLiteral(", uma depois da outra")))
                << o << QStringList{"01/01/2027 08:00", "28/12/2026 15:45"} << d;
        }
    }

    void digitadaPorCima()
    {
        QFETCH(QString, onde);
        QFETCH(QStringList, digitadas);
        QFETCH(QDateTime, esperada);
        QWidget janela;
        auto* lay = new QHBoxLayout(&janela);
        auto* antes = new QLineEdit;
        // The start shares month and year with the expected 28/12/2026 15:45, while day, hour and
        // minute differ.
        auto* campo = new CampoDataHora(QDateTime(QDate(2026, 12, 29), QTime(10, 0)));
        lay->addWidget(antes);
        lay->addWidget(campo);
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
        focarComoAPessoa(campo, antes, onde);
        QTRY_VERIFY(campo->hasFocus());
        // Como no teclado: os dois-pontos vêm com o Shift apertado antes.
        for (const QString& d : digitadas)
            for (const QChar c : d) {
                if (c == u':') {
                    // Shift arrives as a key event of its own between the hour and the minute. It
                    // carries no text and must neither end the typing nor make the field start
                    // again from the day.
                    QTest::keyPress(campo, Qt::Key_Shift);
                    QTest::keyClick(campo, Qt::Key_Colon, Qt::ShiftModifier);
                    QTest::keyRelease(campo, Qt::Key_Shift, Qt::ShiftModifier);
                } else {
                    QTest::keyClicks(campo, QString(c));
                }
            }
        QCOMPARE(campo->dateTime(), esperada);
        // The format pads every part to two digits, so the text must read exactly 28/12/2026
        // 15:45.
        QCOMPARE(campo->text(), esperada.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    }

    void formatoECalendario()
    {
        CampoDataHora campo(QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
        QCOMPARE(campo.displayFormat(), QStringLiteral("dd/MM/yyyy HH:mm"));
        QVERIFY(campo.calendarPopup());
        campo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&campo));
        campo.setFocus();
        QTRY_VERIFY(campo.hasFocus());
        // With nothing typed, Up changes the day only: 15 becomes 16 and the time stays 10:00.
        QTest::keyClick(&campo, Qt::Key_Up);
        QCOMPARE(campo.dateTime(), QDateTime(QDate(2026, 3, 16), QTime(10, 0)));
    }
};

QTEST_MAIN(TesteCampoDataHora)
#include "tst_campo_data_hora.moc"
