// O campo de data pelo teclado: dígitos em ordem, Backspace, data impossível.
#include "CampoData.h"

#include "FocoComoAPessoa.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QtTest>

// Rows give the keys to type, and the slots send them to a CampoData built for that row. The first
// test starts from 15/03/2026, so any part that the keys leave out is expected to keep its value
// from that date.
class TesteCampoData : public QObject
{
    Q_OBJECT

private slots:
    void digitos_data()
    {
        QTest::addColumn<QString>("teclas"); // "<" é Backspace, "/" a barra
        QTest::addColumn<QDate>("esperada");
        QTest::addColumn<bool>("cliqueFora"); // depois dos dígitos, um clique no campo de antes
        // clang-format off
        QTest::newRow("oito dígitos") << "01122026" << QDate(2026, 12, 1) << false;
        QTest::newRow("com barras") << "1/12/2026" << QDate(2026, 12, 1) << false;
        // After 01 for the day, the keys 11 make the month 11; Backspace takes off the last 1 and
        // the next 2 makes it 12, so 2026 still lands in the year.
        QTest::newRow("Backspace corrige o mês") << "0111<22026" << QDate(2026, 12, 1) << false;
        // An impossible date must leave the starting 15/03/2026 whole, without moving to the
        // nearest valid day.
        QTest::newRow("31 de fevereiro não entra") << "31022026" << QDate(2026, 3, 15) << false;
        QTest::newRow("só o dia") << "09" << QDate(2026, 3, 9) << false;
        QTest::newRow("ano com dois dígitos") << "150627" << QDate(2027, 6, 15) << false;
        QTest::newRow("ano com dois dígitos e clique fora") << "150627" << QDate(2027, 6, 15) << true;
        // 25 becomes 2025 although that is before the starting year 2026: two digits stay in the
        // 2000s and are not pushed forward.
        QTest::newRow("ano de dois dígitos antes do de agora") << "150625" << QDate(2025, 6, 15) << false;
        QTest::newRow("dia de um dígito e clique fora") << "5" << QDate(2026, 3, 5) << true;
        // 20 could be the start of 2026, but losing focus there settles it as the year 2020.
        QTest::newRow("ano pela metade e clique fora") << "150620" << QDate(2020, 6, 15) << true;
        // Three digits, 202, make no year: on leaving, the field goes back to 2026 but keeps the
        // typed day 15 and month 06.
        QTest::newRow("três dígitos de ano e clique fora") << "1506202" << QDate(2026, 6, 15) << true;
        // clang-format on
    }

    void digitos()
    {
        QFETCH(QString, teclas);
        QFETCH(QDate, esperada);
        QFETCH(bool, cliqueFora);
        QWidget janela;
        auto* lay = new QHBoxLayout(&janela);
        auto* antes = new QLineEdit;
        auto* data = new CampoData(QDate(2026, 3, 15));
        auto* numero = new QSpinBox;
        // The layout gives the three widgets to janela, which destroys them when the test returns.
        // Their order also sets what lies on each side of the date field.
        lay->addWidget(antes);
        lay->addWidget(data);
        lay->addWidget(numero);
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
        antes->setFocus();
        // Entering by Tab, with no click, means no section is chosen by the mouse: the first digit
        // has to be the day's.
        QTest::keyClick(antes, Qt::Key_Tab);
        QTRY_VERIFY(data->hasFocus());
        for (const QChar c : teclas) {
            if (c == u'<')
                QTest::keyClick(data, Qt::Key_Backspace);
            else if (c == u'/')
                QTest::keyClick(data, Qt::Key_Slash);
            else
                QTest::keyClicks(data, QString(c));
        }
        if (cliqueFora) {
            QTest::mouseClick(antes, Qt::LeftButton);
            // Waiting for the focus to arrive ensures that the date field has already lost it,
            // which is when a half-typed year is settled, before the date is compared.
            QTRY_VERIFY(antes->hasFocus());
        }
        QCOMPARE(data->date(), esperada);
        // The spin box after the date must still hold 0, so no typed digit ended up in it.
        QCOMPARE(numero->value(), 0);
    }

    // Como a pessoa digita: um clique no texto (no começo ou depois da data) ou o
    // texto todo marcado, e a data inteira de uma vez, com ou sem barras; e uma
    // segunda data digitada logo depois da primeira.
    void digitadaPorCima_data()
    {
        QTest::addColumn<QString>("onde"); // "começo", "fim", "tudo marcado", "Tab"
        QTest::addColumn<QStringList>("digitadas");
        QTest::addColumn<QDate>("esperada");
        const QDate d(1975, 3, 5);
        // Four ways of entering times three ways of typing give twelve rows, each named after
        // both, such as "fim, com barras".
        for (const char* onde : {"começo", "fim", "tudo marcado", "Tab"}) {
            const QString o = QString::fromUtf8(onde);
            QTest::newRow(qPrintable(o + QStringLiteral(", só dígitos")))
                << o << QStringList{"05031975"} << d;
            QTest::newRow(qPrintable(o + QStringLiteral(", com barras")))
                << o << QStringList{"05/03/1975"} << d;
            // Nothing marks the end of the first date: after 01/01/2020 the next 0 must start the
            // day again, giving 05/03/1975.
            QTest::newRow(qPrintable(o + QStringLiteral(", uma depois da outra")))
                << o << QStringList{"01/01/2020", "05031975"} << d;
        }
    }

    void digitadaPorCima()
    {
        QFETCH(QString, onde);
        QFETCH(QStringList, digitadas);
        QFETCH(QDate, esperada);
        QWidget janela;
        auto* lay = new QHBoxLayout(&janela);
        auto* antes = new QLineEdit;
        // The starting date differs from the expected one in day, month and year, so a part that
        // typing failed to replace shows up in the comparison.
        auto* data = new CampoData(QDate(1980, 12, 28));
        lay->addWidget(antes);
        lay->addWidget(data);
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
        focarComoAPessoa(data, antes, onde);
        QTRY_VERIFY(data->hasFocus());
        for (const QString& d : digitadas)
            QTest::keyClicks(data, d);
        QCOMPARE(data->date(), esperada);
        // The text is checked besides the date, since the field could hold the right value and
        // still show a half-typed one.
        QCOMPARE(data->text(), esperada.toString(QStringLiteral("dd/MM/yyyy")));
    }

    void setasSeguemValendo()
    {
        CampoData data(QDate(2026, 3, 15));
        data.show();
        QVERIFY(QTest::qWaitForWindowExposed(&data));
        data.setFocus();
        QTRY_VERIFY(data.hasFocus());
        // Without any typing, Up acts on the day section and takes 15 to 16, as in a plain date
        // editor.
        QTest::keyClick(&data, Qt::Key_Up);
        QCOMPARE(data.date(), QDate(2026, 3, 16));
        QCOMPARE(data.displayFormat(), QStringLiteral("dd/MM/yyyy"));
        QVERIFY(data.calendarPopup());
    }
};

QTEST_MAIN(TesteCampoData)
#include "tst_campo_data.moc"
