// A resposta dos testes às janelas modais: a que o código abre depois de um
// trabalho mais longo que o prazo ainda é respondida.
#include "Modais.h"

#include <QDialog>
#include <QTimer>
#include <QtTest>

class TstModais : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { Modais::cancelarTodos(); }

    // Com prazo 0, qualquer trabalho antes da janela passa dele, como numa
    // máquina ocupada passa dos 5 s de sempre.
    void respondeAJanelaQueAbreDepoisDoPrazo()
    {
        auto caixa = Modais::quandoAbrir(
            [](QWidget* w) { static_cast<QDialog*>(w)->accept(); }, nullptr, 0);
        QDialog janela;
        janela.setWindowTitle(QStringLiteral("Gerar o mês"));
        // Sem resposta a janela fecha sozinha, e o teste falha em vez de parar.
        QTimer::singleShot(10000, &janela, &QDialog::reject);
        QCOMPARE(janela.exec(), int(QDialog::Accepted));
        QVERIFY(caixa->vista);
        QCOMPARE(caixa->titulo, QStringLiteral("Gerar o mês"));
    }
};

QTEST_MAIN(TstModais)
#include "tst_modais.moc"
