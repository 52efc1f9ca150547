/*
 * Checks the texts MainWindow shows around its content: the system ID with its copy button, the
 * messages about received PIX and network changes, and the size label during a resize. The ID
 * tests change the database behind an open window and call atualizarIdSistema to have it read
 * again. The message tests call static functions and need no window. The tests share the banco
 * member, renewed around each one.
 */
#include "Apoio.h"
#include "MainWindow.h"

#include <QClipboard>
#include <QLabel>
#include <QSqlQuery>
#include <QToolButton>
#include <QtTest>

class TesteBarra : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // A fresh database for each test and each data row, which lets two tests insert
        // meu_cadastro with id 1 without a clash. Windows are local to the tests, so they are gone
        // before cleanup releases it.
        banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(banco->aberto(), qPrintable(banco->erro()));
    }
    void cleanup() { banco.reset(); }

    void idSistemaECopia()
    {
        MainWindow w;
        w.show();
        auto* rotulo = w.findChild<QLabel*>(QStringLiteral("rotuloIdSistema"));
        auto* copiar = w.findChild<QToolButton*>(QStringLiteral("botaoCopiarId"));
        // With no meu_cadastro row there is nothing to copy, so the button stays hidden. The
        // window was shown first because isVisible is false for any child of a hidden window.
        QCOMPARE(rotulo->text(), QStringLiteral("ID Sistema: (cadastro pendente)"));
        QVERIFY(!copiar->isVisible());

        QSqlQuery q;
        // The spaces around the stored ID are deliberate: label and clipboard must both give
        // "VND-123" without them.
        QVERIFY(q.exec(QStringLiteral(
            "INSERT INTO meu_cadastro (id, nome, id_sistema) VALUES (1, 'Imob', '  VND-123  ')")));
        w.atualizarIdSistema();
        QCOMPARE(rotulo->text(), QStringLiteral("ID Sistema: VND-123"));
        QVERIFY(copiar->isVisible());
        copiar->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("VND-123"));
    }

    // Um ID que não se leu não vira "cadastro pendente".
    void idSistemaNaoLido()
    {
        QVERIFY(Apoio::sql(QStringLiteral(
            "INSERT INTO meu_cadastro (id, nome, id_sistema) VALUES (1, 'Imob', 'VND-123')")));
        MainWindow w;
        w.show();
        auto* rotulo = w.findChild<QLabel*>(QStringLiteral("rotuloIdSistema"));
        auto* copiar = w.findChild<QToolButton*>(QStringLiteral("botaoCopiarId"));
        QCOMPARE(rotulo->text(), QStringLiteral("ID Sistema: VND-123"));
        // Dropping the column makes the query itself fail, unlike an empty result. Since the ID
        // was on display before, this also proves that the old text and the copy button do not
        // linger.
        QVERIFY(Apoio::tirarColuna(QStringLiteral("meu_cadastro"), QStringLiteral("id_sistema")));
        w.atualizarIdSistema();
        QCOMPARE(rotulo->text(), QStringLiteral("ID Sistema: (não foi possível ler)"));
        QVERIFY(!copiar->isVisible());
    }

    void textoDosPix_data()
    {
        QTest::addColumn<int>("quantidade");
        QTest::addColumn<bool>("teste");
        QTest::addColumn<QString>("texto");
        QTest::newRow("um")
            << 1 << false
            << "✅ 1 PIX recebido com baixa automática:\n\nAna R$ 10,00 %2\n\nJá está "
               "em Cobranças → Recebidos.";
        // The number comes from quantidade, not from the detail list: this row says 3 while a
        // single detail line is passed.
        QTest::newRow("três com teste") << 3 << true
                                        << "✅ 3 PIX recebidos com baixa automática (TESTE):\n\nAna "
                                           "R$ 10,00 %2\n\nJá está em Cobranças → Recebidos.";
    }

    void textoDosPix()
    {
        QFETCH(int, quantidade);
        QFETCH(bool, teste);
        QFETCH(QString, texto);
        // Um "%2" dentro do detalhe não é trocado: o texto se monta numa passada só.
        QCOMPARE(
            MainWindow::textoPixRecebidos(quantidade, teste, {QStringLiteral("Ana R$ 10,00 %2")}),
            texto);
    }

    void textosDaRede()
    {
        QStringList doze, vinte;
        for (int i = 1; i <= 12; ++i)
            doze << QStringLiteral("valor %1").arg(i);
        for (int i = 1; i <= 20; ++i)
            vinte << QStringLiteral("evento %1").arg(i);
        const QString a = MainWindow::textoAlteracoesSubstituidas(doze);
        // Replaced values are cut at ten lines and the rest is counted: 12 - 10 gives "e mais 2".
        QCOMPARE(a.count(QStringLiteral("• ")), 10);
        QVERIFY(a.contains(
            QStringLiteral("• valor 10\n... e mais 2.\n\nSe o certo era o outro valor")));
        const QString e = MainWindow::textoEventosDaRede(vinte);
        // Network events are cut at fifteen, and the five left out of twenty are not mentioned.
        QCOMPARE(e.count(QStringLiteral("• ")), 15);
        QVERIFY(!e.contains(QStringLiteral("e mais")));
        QVERIFY(e.startsWith(QStringLiteral("Na administração da rede:\n\n• evento 1\n")));
    }

    void tamanhoAoRedimensionar()
    {
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Showing the window already resizes it, and that must not create the label; it appears
        // with the later change of size.
        QVERIFY(!w.findChild<QLabel*>(QStringLiteral("rotuloTamanho")));
        w.resize(1000, 700);
        auto* rotulo = w.findChild<QLabel*>(QStringLiteral("rotuloTamanho"));
        QVERIFY(Apoio::esperar(
            [&] {
                // Searched again on each poll because the label may not exist yet right after the
                // resize, when the first lookup can give null.
                rotulo = w.findChild<QLabel*>(QStringLiteral("rotuloTamanho"));
                return rotulo && rotulo->isVisible();
            },
            2000));
        // Compared with the window's real size, since layout or window manager may not grant
        // exactly 1000 by 700.
        QCOMPARE(rotulo->text(), QStringLiteral("%1 × %2").arg(w.width()).arg(w.height()));
        // Centred with integer division: a 1000 wide window and an 81 wide label give x = 459.
        QCOMPARE(rotulo->x(), (w.width() - rotulo->width()) / 2);
        // The label must also go away by itself, with no further resize.
        QVERIFY(Apoio::esperar([&] { return !rotulo->isVisible(); }, 3000));
    }

private:
    std::unique_ptr<Apoio::BancoTeste> banco;
};

QTEST_MAIN(TesteBarra)
#include "tst_shell_barra.moc"
