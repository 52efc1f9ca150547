#include "AndamentoDaBaixa.h"
#include "Apoio.h"
#include "ApoioBusca.h"
#include "ApoioRecebimentos.h"
#include "CfgApp.h"
#include "CobrancasView.h"
#include "RecebimentosSync.h"

#include <QLabel>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

using namespace ApoioRecebimentos;

// A tela de Cobranças enquanto uma página de 500 PIX é baixada: a linha do
// andamento aparece e some, e um clique no meio da baixa é atendido na hora.
class TesteAndamento : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    void cleanup() { RecebimentosSync::definirFatia(-1); }

    void telaAtendeDuranteABaixa()
    {
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        Servico servico;
        QVERIFY(montarEscritorio());
        QVERIFY(ApoioBusca::pagamentosDeContratos(*servico.sim, 500));
        // Uma fatia por pagamento: a página leva 500 voltas do laço de eventos
        // em qualquer máquina.
        RecebimentosSync::definirFatia(0);

        CobrancasView v(nullptr);
        v.show();
        auto* andamento = v.findChild<QLabel*>(QStringLiteral("andamentoPix"));
        auto* rotuloMes = v.findChild<QLabel*>(QStringLiteral("rotuloMes"));
        auto* proximo = v.findChild<QPushButton*>(QStringLiteral("proximoMes"));
        QVERIFY(andamento && rotuloMes && proximo);
        QVERIFY(andamento->isHidden());
        const QString mesAntes = rotuloMes->text();

        // Com a página começada, um relógio de 0 ms clica no próximo mês: ele
        // tem que disparar antes de a página acabar.
        bool disparou = false, noMeio = false;
        QString linha, mesNoClique;
        bool pedido = false;
        connect(AndamentoDaBaixa::instancia(), &AndamentoDaBaixa::mudou, &v, [&](int, int total) {
            if (pedido || total != 500)
                return;
            pedido = true;
            QTimer::singleShot(0, &v, [&] {
                QTest::mouseClick(proximo, Qt::LeftButton);
                disparou = true;
                noMeio = RecebimentosSync::sincronizando()
                    && AndamentoDaBaixa::instancia()->feitos() < 500;
                linha = andamento->isVisible() ? andamento->text() : QString();
                mesNoClique = rotuloMes->text();
            });
        });

        QNetworkAccessManager rede;
        RecebimentosSync::sincronizar(&rede);
        QVERIFY(RecebimentosSync::sincronizando());
        QTRY_VERIFY_WITH_TIMEOUT(disparou, 60000);
        QVERIFY(noMeio);
        QVERIFY2(QRegularExpression(QStringLiteral("^Baixando \\d{1,3} de 500 pagamentos…$"))
                     .match(linha)
                     .hasMatch(),
            qPrintable(linha));
        QVERIFY(mesNoClique != mesAntes);

        QTRY_VERIFY_WITH_TIMEOUT(!RecebimentosSync::sincronizando(), 60000);
        QVERIFY(andamento->isHidden());
        QCOMPARE(AndamentoDaBaixa::instancia()->total(), 0);
        QCOMPARE(
            Apoio::valor("SELECT COUNT(*) FROM lancamentos WHERE situacao = 'pago'").toInt(), 500);
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM recebimento_pagamentos").toInt(), 500);
        QCOMPARE(Apoio::cfg("recebimentos_desde"), ApoioBusca::registro(500));
    }
};

QTEST_MAIN(TesteAndamento)
#include "tst_recebimentos_andamento.moc"
