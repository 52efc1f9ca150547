// O andamento de um trabalho acaba com o trabalho: depois do aviso de pronto,
// nada volta a cobri-lo, tenha o andamento aparecido ou não.
#include "Caixas.h"
#include "Modais.h"
#include "Telas.h"

#include <QProgressDialog>
#include <QWidget>
#include <QtTest>

class TesteAndamento : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { Modais::cancelarTodos(); }

    void avisoDePronto_data()
    {
        QTest::addColumn<int>("partes"); // 0: trabalho pequeno, o andamento nem aparece
        QTest::newRow("pequeno, sem andamento") << 0;
        QTest::newRow("grande, com andamento") << 20;
    }

    // Como as telas fazem: o andamento feito, o trabalho, o andamento escondido
    // (mas vivo até o fim da função) e o aviso de pronto.
    void avisoDePronto()
    {
        QFETCH(int, partes);
        QWidget janela;
        janela.resize(400, 300);
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
        bool sozinha = false, vista = false;
        QString outra;
        Modais::quando([] { return static_cast<QWidget*>(Modais::caixaAberta()); },
            [&](QWidget* caixa) {
                vista = true;
                // Mais que a duração mínima (4 s) do QProgressDialog.
                sozinha = Modais::ficaPorCima(caixa, 5000, &outra);
                caixa->close();
            });
        {
            const auto andamento = Telas::andamento(
                &janela, QStringLiteral("Lançar"), QStringLiteral("Lançando..."));
            if (partes > 0)
                andamento->show();
            for (int i = 0; i < partes; ++i)
                QVERIFY(Telas::deixarRodar(andamento.get(), i + 1, partes));
            andamento->hide();
            Caixas::informar(&janela, QStringLiteral("Lançar"), QStringLiteral("✅ Pronto."));
        }
        QVERIFY(vista);
        QVERIFY2(sozinha, qPrintable(QStringLiteral("por cima do aviso: ") + outra));
    }
};

QTEST_MAIN(TesteAndamento)
#include "tst_andamento.moc"
