// O menu sozinho, sem a janela: diz o que foi escolhido e fica do lado pedido.
#include "Apoio.h"
#include "MenuLateralPainel.h"
#include "Temas.h"
#include "Usuarios.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QScrollArea>
#include <QSignalSpy>
#include <QtTest>

// The menu is built here on a plain widget with a box layout, which is all it needs to place
// itself. Each test creates its own menu after that widget and layout, so it is destroyed before
// them.
class TesteMenu : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        Usuarios::sair();
        banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(banco->aberto(), qPrintable(banco->erro()));
    }

    void cleanup() { banco.reset(); }

    // Cada item vira um só sinal, e o menu não abre tela nenhuma por conta própria.
    void escolhaViraSinal_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("sinal");
        QTest::addColumn<QString>("valor");
        QTest::newRow("tela") << QStringLiteral("Pessoas") << QStringLiteral("tela")
                              << QStringLiteral("Pessoas");
        QTest::newRow("início") << QStringLiteral("Início") << QStringLiteral("tela")
                                << QStringLiteral("Início");
        // Settings does not announce a screen: clicking it must report the first subject of that
        // group, "Imobiliária", through the section signal.
        QTest::newRow("configurações: o primeiro assunto") << QStringLiteral(
            "Configurações") << QStringLiteral("secao") << QStringLiteral("Imobiliária");
        // This signal is only counted, so the value column stays empty.
        QTest::newRow("sair") << QStringLiteral("Sair") << QStringLiteral("sair") << QString();
    }

    void escolhaViraSinal()
    {
        QFETCH(QString, item);
        QFETCH(QString, sinal);
        QFETCH(QString, valor);
        QWidget janela;
        auto* fileira = new QHBoxLayout(&janela);
        MenuLateralPainel menu(Temas::padrao(), fileira, &janela);
        menu.montar();
        janela.show();
        // The spies are attached after the menu is built and just before the click, so they count
        // only what comes from then on.
        QSignalSpy telas(&menu, &MenuLateralPainel::telaEscolhida);
        QSignalSpy secoes(&menu, &MenuLateralPainel::secaoConfigEscolhida);
        QSignalSpy sair(&menu, &MenuLateralPainel::sairEscolhido);

        QAbstractButton* botao = menu.botao(item);
        QVERIFY(botao);
        QTest::mouseClick(botao, Qt::LeftButton);

        // All three counts are checked in every row, so an extra or repeated signal fails too. For
        // "Pessoas" they must be 1, 0 and 0.
        QCOMPARE(telas.size(), sinal == QLatin1String("tela") ? 1 : 0);
        QCOMPARE(secoes.size(), sinal == QLatin1String("secao") ? 1 : 0);
        QCOMPARE(sair.size(), sinal == QLatin1String("sair") ? 1 : 0);
        if (!telas.isEmpty())
            QCOMPARE(telas.first().first().toString(), valor);
        if (!secoes.isEmpty())
            QCOMPARE(secoes.first().first().toString(), valor);
        QCOMPARE(fileira->count(), 1); // só o menu: a tela é a janela quem põe
    }

    // A área do menu fica do lado pedido da área das telas.
    void ficaDoLadoPedido_data()
    {
        QTest::addColumn<QString>("posicao");
        QTest::newRow("direita") << QStringLiteral("direita");
        QTest::newRow("esquerda") << QStringLiteral("esquerda");
        QTest::newRow("cima") << QStringLiteral("cima");
        QTest::newRow("baixo") << QStringLiteral("baixo");
    }

    void ficaDoLadoPedido()
    {
        QFETCH(QString, posicao);
        QWidget janela;
        janela.resize(1200, 760);
        // The layout starts left to right, yet for "cima" and "baixo" the menu must end up above
        // or below the screens in this same layout.
        auto* fileira = new QBoxLayout(QBoxLayout::LeftToRight, &janela);
        auto* telas = new QWidget(&janela);
        // The stretch factor lets the screens' area take the space the menu leaves over.
        fileira->addWidget(telas, 1);
        MenuLateralPainel menu(Temas::padrao(), fileira, &janela);
        // montar() is not called in this test: after setting the position, the menu must already
        // have an area and its buttons.
        menu.definirPosicao(posicao);
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
        QScrollArea* area = menu.area();
        QVERIFY(area);
        QTRY_VERIFY(area->isVisible());
        // The geometry settles only as events are processed, hence the retrying checks.
        // QRect::right() is the last pixel inside, so screens covering 0 to 899 have right() 899
        // and a menu beside them starts at 900 or later.
        if (posicao == QLatin1String("direita"))
            QTRY_VERIFY(area->geometry().left() >= telas->geometry().right());
        else if (posicao == QLatin1String("esquerda"))
            QTRY_VERIFY(area->geometry().right() <= telas->geometry().left());
        else if (posicao == QLatin1String("cima"))
            QTRY_VERIFY(area->geometry().bottom() <= telas->geometry().top());
        else
            QTRY_VERIFY(area->geometry().top() >= telas->geometry().bottom());
        // Na fileira de cima ou de baixo, os nomes curtos; na coluna, os inteiros.
        const bool fileiraDeBotoes
            = posicao == QLatin1String("cima") || posicao == QLatin1String("baixo");
        // The button is looked up by its full name in all four positions, even where it displays
        // the short one; only the text changes.
        QCOMPARE(menu.botao(QStringLiteral("Lançamentos do mês"))->text(),
            fileiraDeBotoes ? QStringLiteral("Lançamentos") : QStringLiteral("Lançamentos do mês"));
        // The buttons for the settings subjects exist only in the column layouts, so the list must
        // be empty for "cima" and "baixo" and filled for "direita" and "esquerda".
        QCOMPARE(menu.botoesDasSecoesConfig().isEmpty(), fileiraDeBotoes);
    }

private:
    // Created anew in init() and released in cleanup(), so each data row starts with its own
    // database.
    std::unique_ptr<Apoio::BancoTeste> banco;
};

QTEST_MAIN(TesteMenu)
#include "tst_shell_menu.moc"
