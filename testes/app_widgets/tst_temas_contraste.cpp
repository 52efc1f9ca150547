// O texto suave (dicas, legendas) e o texto de cada tema leem bem nos dois fundos.
#include "Temas.h"

#include <QtTest>

class TesteTemasContraste : public QObject
{
    Q_OBJECT

private slots:
    void contrasteConhecido()
    {
        QCOMPARE(qRound(Temas::contraste(Qt::black, Qt::white) * 10), 210);
        QCOMPARE(Temas::contraste(QColor("#777777"), QColor("#777777")), 1.0);
        // O cinza de antes sobre o verde-água: abaixo de 4,5.
        QVERIFY(Temas::contraste(QColor("#808080"), QColor("#D3ECE4")) < 4.5);
    }

    void cadaTema_data()
    {
        QTest::addColumn<QString>("tema");
        for (const QString& id : Temas::ids())
            QTest::newRow(qPrintable(id)) << id;
    }

    void cadaTema()
    {
        QFETCH(QString, tema);
        const QColor fundo(Temas::cor(tema, QStringLiteral("fundo_principal")));
        const QColor fundoWidget(Temas::cor(tema, QStringLiteral("fundo_widget")));
        const QColor texto(Temas::cor(tema, QStringLiteral("texto")));
        const QPalette p = Temas::paleta(tema);
        for (const QColor& c :
            {p.color(QPalette::Mid), p.color(QPalette::PlaceholderText), texto}) {
            QVERIFY2(Temas::contraste(c, fundo) >= 4.5,
                qPrintable(QStringLiteral("%1 sobre %2").arg(c.name(), fundo.name())));
            QVERIFY2(Temas::contraste(c, fundoWidget) >= 4.5,
                qPrintable(QStringLiteral("%1 sobre %2").arg(c.name(), fundoWidget.name())));
        }
    }
};

QTEST_MAIN(TesteTemasContraste)
#include "tst_temas_contraste.moc"
