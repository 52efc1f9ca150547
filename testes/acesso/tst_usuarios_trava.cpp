/*
 * Checks OrvalisUsuarios::travar on small windows built in memory: buttons picked by a predicate
 * must end up hidden again after something shows them, while the rest keep obeying show and hide.
 * Each case builds its own window, so the cases share no state and can run in any order. Hiding
 * again is awaited through the event loop, and the number of children of the window tells whether
 * a lock was installed.
 */
#include "Apoio.h"
#include "OrvalisUsuarios.h"
#include "OrvalisUsuariosTela.h"

#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QtTest>

// A trava mantém escondidos os botões escolhidos, faça a tela o que fizer.
class TstUsuariosTrava : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void botaoTravadoVoltaAEsconder()
    {
        QWidget tela;
        auto* v = new QVBoxLayout(&tela);
        auto* abas = new QTabWidget(&tela);
        v->addWidget(abas);
        auto* pagina = new QWidget;
        auto* vp = new QVBoxLayout(pagina);
        auto* excluir = new QPushButton(QStringLiteral("Excluir"), pagina);
        auto* fechar = new QPushButton(QStringLiteral("Fechar"), pagina);
        vp->addWidget(excluir);
        vp->addWidget(fechar);
        abas->addTab(pagina, QStringLiteral("Dados"));
        tela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tela));

        // The button lies on a tab page, several levels below the widget handed over, so the lock
        // has to reach descendants and not just direct children.
        OrvalisUsuarios::travar(
            &tela, [](QAbstractButton* b) { return b->text() == QLatin1String("Excluir"); });
        QVERIFY(!excluir->isVisible());
        QVERIFY(fechar->isVisible());

        excluir->show();
        // QTRY_VERIFY runs the event loop while it retries, so a lock that hides the button a
        // moment later still passes.
        QTRY_VERIFY(!excluir->isVisible());
        excluir->setVisible(true);
        QTRY_VERIFY(!excluir->isVisible());

        // O botão não escolhido mostra e esconde normalmente.
        fechar->hide();
        // Draining the queue first lets a pending hide or show take effect; without it the check
        // could pass too early.
        QVERIFY(Apoio::esvaziarFila());
        QVERIFY(!fechar->isVisible());
        fechar->show();
        QVERIFY(Apoio::esvaziarFila());
        QVERIFY(fechar->isVisible());
    }

    void duasTravasNaMesmaTela()
    {
        QWidget tela;
        auto* v = new QVBoxLayout(&tela);
        auto* a = new QPushButton(QStringLiteral("Alterar"), &tela);
        auto* b = new QPushButton(QStringLiteral("Publicar"), &tela);
        v->addWidget(a);
        v->addWidget(b);
        tela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tela));
        const int antes = tela.children().size();
        OrvalisUsuarios::travar(&tela, [a](QAbstractButton* x) { return x == a; });
        OrvalisUsuarios::travar(&tela, [b](QAbstractButton* x) { return x == b; });
        // Each call adds one child to the window, so the second lock sits beside the first instead
        // of replacing it.
        QCOMPARE(tela.children().size(), antes + 2);
        a->show();
        b->show();
        QTRY_VERIFY(!a->isVisible() && !b->isVisible());
    }

    void nadaSemTelaOuSemFuncao()
    {
        OrvalisUsuarios::travar(nullptr, [](QAbstractButton*) { return true; });
        QWidget tela;
        auto* b = new QPushButton(QStringLiteral("Excluir"), &tela);
        tela.show();
        // Counted after show(), so that only the two calls below could change the number.
        const int antes = tela.children().size();
        OrvalisUsuarios::travar(&tela, {});
        OrvalisUsuarios::travar(&tela, [](QAbstractButton*) { return false; });
        QCOMPARE(tela.children().size(), antes);
        QVERIFY(b->isVisible());
    }
};

QTEST_MAIN(TstUsuariosTrava)
#include "tst_usuarios_trava.moc"
