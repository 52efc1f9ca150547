/*
 * Checks the two halves of the permission lock on a screen: the caption of a button decides which
 * kind of action it is, and the rights of the logged-in user decide which kinds stay visible. The
 * first pair of functions covers the classification alone, the second applies the lock to a small
 * screen with one button of each kind. Each row of the second test logs in before applying the
 * lock, and cleanup logs out so the next row does not inherit that user.
 */
#include "ApoioShell.h"
#include "PermissoesTela.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

class TestePermissoes : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { Usuarios::sair(); }

    void tipoDoBotao_data()
    {
        QTest::addColumn<QString>("legenda");
        // The kind travels as int, so the enum need not be known to Qt's meta-type system.
        QTest::addColumn<int>("tipo");
        using P = PermissoesTela::TipoAcao;
        QTest::newRow("exata") << "Excluir" << int(P::Excluir);
        QTest::newRow("três pontos") << "Excluir..." << int(P::Excluir);
        QTest::newRow("espaços em volta") << "  Excluir  " << int(P::Excluir);
        QTest::newRow("espaço e três pontos") << "Excluir ..." << int(P::Excluir);
        // Spaces around the caption and one ending of exactly three dots are ignored, but nothing
        // looser: lower case, a single ellipsis character and four dots all give Nenhuma.
        QTest::newRow("minúscula") << "excluir" << int(P::Nenhuma);
        QTest::newRow("reticências num caractere") << "Excluir…" << int(P::Nenhuma);
        QTest::newRow("quatro pontos") << "Excluir...." << int(P::Nenhuma);
        // The whole caption counts, not its first word: these three all begin with "Tirar" and
        // fall into three different kinds.
        QTest::newRow("tirar a foto") << "Tirar a foto" << int(P::Excluir);
        QTest::newRow("tirar") << "Tirar" << int(P::Alterar);
        QTest::newRow("tirar do ar") << "Tirar do ar" << int(P::Publicar);
        QTest::newRow("vitrine") << "Vitrine" << int(P::Publicar);
        QTest::newRow("novo imóvel...") << "Novo imóvel..." << int(P::Alterar);
        QTest::newRow("seta") << "▲" << int(P::Alterar);
        QTest::newRow("mais item") << " + Item " << int(P::Alterar);
        QTest::newRow("barras") << "Novo prédio / condomínio / loteamento" << int(P::Alterar);
        QTest::newRow("parênteses")
            << "Importar o desenho dos lotes (DWG ou DXF)" << int(P::Alterar);
        QTest::newRow("fechar") << "Fechar" << int(P::Nenhuma);
        QTest::newRow("vazia") << "" << int(P::Nenhuma);
        QTest::newRow("só pontos") << "..." << int(P::Nenhuma);
    }

    void tipoDoBotao()
    {
        QFETCH(QString, legenda);
        QFETCH(int, tipo);
        QCOMPARE(int(PermissoesTela::tipoDoBotao(legenda)), tipo);
    }

    void aplicar_data()
    {
        QTest::addColumn<bool>("administrador");
        QTest::addColumn<int>("nivel");
        QTest::addColumn<bool>("publica");
        QTest::addColumn<QStringList>("visiveis");
        const QStringList todos = {"Salvar", "Excluir", "Publicar", "Fechar"};
        // An administrator sees everything even at level 0 and without the publish flag.
        QTest::newRow("administrador") << true << 0 << false << todos;
        QTest::newRow("nível 3 que publica") << false << 3 << true << todos;
        QTest::newRow("nível 3 sem publicar")
            << false << 3 << false << QStringList{"Salvar", "Excluir", "Fechar"};
        QTest::newRow("nível 2") << false << 2 << true
                                 << QStringList{"Salvar", "Publicar", "Fechar"};
        // Publicar follows the publish right and not the level in imoveis, so it remains at level
        // 1 and even at level 0, while Salvar needs level 2 and Excluir level 3.
        QTest::newRow("só ver") << false << 1 << true << QStringList{"Publicar", "Fechar"};
        QTest::newRow("sem acesso") << false << 0 << true << QStringList{"Publicar", "Fechar"};
        QTest::newRow("só ver sem publicar") << false << 1 << false << QStringList{"Fechar"};
    }

    void aplicar()
    {
        QFETCH(bool, administrador);
        QFETCH(int, nivel);
        QFETCH(bool, publica);
        QFETCH(QStringList, visiveis);
        // anuncios stays at 2 in every row, so the publish flag alone decides about Publicar. The
        // helper takes that flag before the administrator one, the reverse of the column order.
        ApoioShell::entrarComo({{"imoveis", nivel}, {"anuncios", 2}}, publica, administrador);

        QWidget tela;
        // The layout is itself a direct child object of the screen. With the four buttons it makes
        // the five children counted at the end, so a sixth would mean something had been attached
        // to a screen with nothing to hide.
        auto* layout = new QVBoxLayout(&tela);
        QList<QPushButton*> botoes;
        for (const char* legenda : {"Salvar", "Excluir", "Publicar", "Fechar"}) {
            botoes << new QPushButton(QString::fromUtf8(legenda), &tela);
            layout->addWidget(botoes.last());
        }
        PermissoesTela::aplicar(&tela, QStringLiteral("imoveis"));
        tela.show();
        QCoreApplication::processEvents();
        QStringList vistos;
        // Collected in creation order, so the lists in the rows must name the buttons in that same
        // order.
        for (QPushButton* b : botoes) {
            if (b->isVisible())
                vistos << b->text();
        }
        QCOMPARE(vistos, visiveis);
        // Sem nada a esconder, a trava nem é posta na tela.
        if (visiveis.size() == 4)
            QVERIFY(tela.findChildren<QObject*>(QString(), Qt::FindDirectChildrenOnly).size() == 5);
    }
};

QTEST_MAIN(TestePermissoes)
#include "tst_shell_permissoes.moc"
