// Os ícones do menu desenhados ao fundo, enquanto o login espera: os mesmos que
// a janela desenharia. Num processo só deles, porque os ícones feitos ficam
// guardados até o fim do programa.
#include "Apoio.h"
#include "MenuLateralPainel.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QtTest>

namespace {

QImage imagemDe(const QIcon& icone, int tamanho)
{
    return icone.pixmap(QSize(tamanho, tamanho))
        .toImage()
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

class TesteIconesDoMenu : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(banco->aberto(), qPrintable(banco->erro()));
    }

    void cleanup() { banco.reset(); }

    // Interrompido antes do fim, não deixa nada pela metade nem trava o seguinte.
    void interrompidoNaoAtrapalhaOSeguinte()
    {
        {
            MenuLateralPainel::IconesAoFundo interrompido;
        }
        MenuLateralPainel::IconesAoFundo icones;
        icones.guardar();
        const QString emoji = QStringLiteral("🏠");
        QCOMPARE(imagemDe(MenuLateralPainel::iconeEmoji(emoji, 20), 20),
            MenuLateralPainel::desenharEmoji(emoji, 20, QFont()));
    }

    void desenhoAoFundoIgualAoDaJanela_data()
    {
        QTest::addColumn<QString>("emoji");
        QTest::addColumn<int>("tamanho");
        QTest::newRow("item") << QStringLiteral("📅") << 20;
        QTest::newRow("sair") << QStringLiteral("🚪") << 20;
        QTest::newRow("de texto") << QStringLiteral("⚙️") << 20;
        QTest::newRow("assunto das configurações") << QStringLiteral("🔒") << 16;
    }

    void desenhoAoFundoIgualAoDaJanela()
    {
        QFETCH(QString, emoji);
        QFETCH(int, tamanho);
        {
            MenuLateralPainel::IconesAoFundo icones;
            icones.guardar();
        }
        const QImage daJanela = MenuLateralPainel::desenharEmoji(emoji, tamanho, QFont());
        QCOMPARE(imagemDe(MenuLateralPainel::iconeEmoji(emoji, tamanho), tamanho), daJanela);
        // Um emoji de verdade, não um quadrado vazio.
        QVERIFY(daJanela != QImage(daJanela.size(), daJanela.format()));
    }

private:
    std::unique_ptr<Apoio::BancoTeste> banco;
};

QTEST_MAIN(TesteIconesDoMenu)
#include "tst_shell_icones.moc"
