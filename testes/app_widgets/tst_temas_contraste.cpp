// O texto suave (dicas, legendas) e o texto de cada tema leem bem nos dois fundos.
#include "Temas.h"

#include <QtTest>

#include <utility>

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

    // A letra do botão lê no botão principal e na linha escolhida das listas, e o
    // tom de cada uma é o da tabela do tema, só mais escuro (ou mais claro).
    void letraDoBotaoEDaEscolha_data() { cadaTema_data(); }

    void letraDoBotaoEDaEscolha()
    {
        QFETCH(QString, tema);
        const QPalette p = Temas::paleta(tema);
        for (const auto& [fundo, letra] : {std::pair{QPalette::Button, QPalette::ButtonText},
                 std::pair{QPalette::Highlight, QPalette::HighlightedText}}) {
            const QColor f = p.color(QPalette::Active, fundo);
            const QColor l = p.color(QPalette::Active, letra);
            QVERIFY2(Temas::contraste(f, l) >= 4.5,
                qPrintable(QStringLiteral("%1 sobre %2 = %3:1")
                               .arg(l.name(), f.name())
                               .arg(Temas::contraste(f, l), 0, 'f', 2)));
        }
    }

    // Os tons mudados: o mesmo matiz, só mais escuro (o quanto lê, mede-se pintado).
    void mesmoMatiz_data()
    {
        QTest::addColumn<QString>("tema");
        QTest::addColumn<QString>("papel");
        QTest::addColumn<QString>("antes"); // a cor da tabela
        QTest::newRow("padrão, botão") << "verde_agua"
                                       << "botao_primario"
                                       << "#2F9C82";
        QTest::newRow("padrão, escolha") << "verde_agua"
                                         << "botao_secundario"
                                         << "#6FBFA8";
        QTest::newRow("grafite, botão") << "grafite"
                                        << "botao_primario"
                                        << "#3E8E90";
        QTest::newRow("grafite, escolha") << "grafite"
                                          << "botao_secundario"
                                          << "#4C7A7C";
        QTest::newRow("terminal, escolha") << "terminal"
                                           << "botao_secundario"
                                           << "#2E9E52";
        QTest::newRow("gibi, botão") << "gibi"
                                     << "botao_primario"
                                     << "#E85D00";
    }

    void mesmoMatiz()
    {
        QFETCH(QString, tema);
        QFETCH(QString, papel);
        QFETCH(QString, antes);
        const QColor a(antes);
        const QColor d(Temas::cor(tema, papel));
        QVERIFY2(qAbs(a.hsvHueF() - d.hsvHueF()) * 360 <= 3,
            qPrintable(QStringLiteral("%1 virou %2").arg(antes, d.name())));
        QVERIFY(d.valueF() <= a.valueF());
        // A mesma família: escurece, mas não vira outra cor (nem quase preto).
        QVERIFY2(d.valueF() >= 0.4 * a.valueF(),
            qPrintable(QStringLiteral("%1 virou %2").arg(antes, d.name())));
    }
};

QTEST_MAIN(TesteTemasContraste)
#include "tst_temas_contraste.moc"
