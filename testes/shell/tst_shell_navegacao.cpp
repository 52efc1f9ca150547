/*
 * Drives a real MainWindow through its side menu and irPara, then checks which screen is shown,
 * which menu buttons are visible or checked, and what reached the configuration. Around each test,
 * and each data row, init opens a new test database with nobody logged in and cleanup undoes both.
 * Tests about permissions log in before they build the window, because they read the menu as the
 * constructor left it. Screens made by a test go in through mostrarTela, which swaps the widget
 * but keeps the current screen name. Some effects arrive only through the event loop, so those
 * checks process events or poll first.
 */
#include "Apoio.h"
#include "ApoioShell.h"
#include "CfgApp.h"
#include "ContratosListaView.h"
#include "InicioView.h"
#include "MainWindow.h"
#include "MenuLateralPainel.h"
#include "MeuCadastroView.h"
#include "Modais.h"
#include "PessoasListaView.h"

#include <QAbstractButton>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSqlError>
#include <QSqlQuery>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Tela com mudanças por salvar: só deixa sair quando `deixar`.
class TelaTeimosa : public TelaBase
{
public:
    // Counts the question as well as answering it, so a test can prove the window asked exactly
    // once per navigation and not merely that the screen stayed.
    bool podeSair() override
    {
        ++perguntas;
        return deixar;
    }
    bool deixar = false;
    int perguntas = 0;
};

} // namespace

class TesteNavegacao : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        Usuarios::sair();
        banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(banco->aberto(), qPrintable(banco->erro()));
    }

    void cleanup()
    {
        // The login lives outside the database object, so dropping the database alone would leave
        // the user logged in for the next test. It is undone first, while the database still
        // exists.
        Usuarios::sair();
        banco.reset();
    }

    void telaQueRecusaFicaInclusiveNoProprioItem()
    {
        MainWindow w;
        w.show();
        w.irPara(QStringLiteral("Pessoas"));
        QVERIFY(qobject_cast<PessoasListaView*>(w.telaMostrada()));
        auto* teimosa = new TelaTeimosa;
        // After this the window still considers itself in Pessoas, as nomeDaTela confirms below,
        // so the Pessoas button counts as the item of the refusing screen itself.
        w.mostrarTela(teimosa);

        // O item da própria tela também pergunta: refazer a tela perderia a ficha.
        w.menuLateral()->botao(QStringLiteral("Pessoas"))->click();
        QCOMPARE(w.telaMostrada(), teimosa);
        QCOMPARE(teimosa->perguntas, 1);
        QVERIFY(w.menuLateral()->botao(QStringLiteral("Pessoas"))->isChecked());

        w.menuLateral()->botao(QStringLiteral("Contratos"))->click();
        QCOMPARE(w.telaMostrada(), teimosa);
        QCOMPARE(teimosa->perguntas, 2);
        QCOMPARE(w.nomeDaTela(), QStringLiteral("Pessoas"));
        // A click can toggle a checkable button before the screen has answered, so a refusal must
        // leave the marks as they were: Pessoas checked and Contratos unchecked.
        QVERIFY(w.menuLateral()->botao(QStringLiteral("Pessoas"))->isChecked());
        QVERIFY(!w.menuLateral()->botao(QStringLiteral("Contratos"))->isChecked());

        // Once the screen agrees to leave, the test no longer touches teimosa, since the window
        // may dispose of a screen it has replaced.
        teimosa->deixar = true;
        w.menuLateral()->botao(QStringLiteral("Contratos"))->click();
        QVERIFY(qobject_cast<ContratosListaView*>(w.telaMostrada()));
        QCOMPARE(w.nomeDaTela(), QStringLiteral("Contratos"));
    }

    void mesmaTelaQueDeixaSairEFeitaDeNovo()
    {
        MainWindow w;
        w.irPara(QStringLiteral("Pessoas"));
        // QPointer becomes null if the old screen is deleted. The comparison below therefore holds
        // whether that screen is already gone or still waiting for deletion, and a new screen
        // reusing the freed address cannot pass for the old one.
        QPointer<TelaBase> antes = w.telaMostrada();
        w.irPara(QStringLiteral("Pessoas"));
        QVERIFY(w.telaMostrada() != antes.data());
        QVERIFY(qobject_cast<PessoasListaView*>(w.telaMostrada()));
    }

    // Each row gives a screen name, the user's level per module and whether irPara must let the
    // user in. Level 0 counts as no access and level 1 is enough to enter. Condomínio opens
    // through either of two modules: with cotas at 0 and despesas at 1 it enters, with cotas at 0
    // alone it does not. A name that is in no menu is not blocked.
    void semAcesso_data()
    {
        QTest::addColumn<QString>("tela");
        QTest::addColumn<QVariantMap>("permissoes");
        QTest::addColumn<bool>("entra");
        QTest::newRow("financeiro sem nível")
            << "Financeiro" << QVariantMap{{"pessoas", 3}} << false;
        QTest::newRow("financeiro só ver")
            << "Financeiro" << QVariantMap{{"contas_pagar", 1}} << true;
        QTest::newRow("condomínio por despesas")
            << "Condomínio" << QVariantMap{{"cotas", 0}, {"despesas", 1}} << true;
        QTest::newRow("condomínio sem nada") << "Condomínio" << QVariantMap{{"cotas", 0}} << false;
        QTest::newRow("início sempre") << "Início" << QVariantMap{} << true;
        QTest::newRow("sem nome no menu") << "Qualquer coisa" << QVariantMap{} << true;
    }

    void semAcesso()
    {
        QFETCH(QString, tela);
        QFETCH(QVariantMap, permissoes);
        QFETCH(bool, entra);
        // The rows carry QVariant values while the login helper takes plain int levels, so each
        // entry is converted: contas_pagar with the variant 1 becomes the int 1.
        QMap<QString, int> mapa;
        for (auto it = permissoes.cbegin(); it != permissoes.cend(); ++it)
            mapa.insert(it.key(), it.value().toInt());
        ApoioShell::entrarComo(mapa);

        MainWindow w;
        w.show();
        // A button must exist exactly when entry is allowed, except for the name that belongs to
        // no menu. For "Qualquer coisa" entra is true but the second condition is false, so botao
        // must return null even though the screen opens afterwards.
        QCOMPARE(w.menuLateral()->botao(tela) != nullptr,
            entra && tela != QStringLiteral("Qualquer coisa"));
        QPointer<TelaBase> antes = w.telaMostrada();
        // Has to be in place before irPara, because the refusal box is recorded in vistas while
        // that call runs and the list is checked as soon as it returns.
        Modais::FechaCaixas caixas;
        w.irPara(tela);
        if (entra) {
            QVERIFY(caixas.vistas.isEmpty());
            QCOMPARE(w.nomeDaTela(), tela);
        } else {
            QCOMPARE(caixas.vistas.size(), 1);
            QCOMPARE(caixas.vistas.first().titulo, tela);
            QCOMPARE(caixas.vistas.first().texto,
                QStringLiteral("O seu usuário não tem acesso a esta parte do Vindara. Fale "
                               "com o administrador."));
            // A refusal leaves the window as it was: the same screen object, still under the name
            // Início, where it started.
            QCOMPARE(w.telaMostrada(), antes.data());
            QCOMPARE(w.nomeDaTela(), QStringLiteral("Início"));
        }
    }

    void semConfiguracoesSairVemLogoDepois()
    {
        ApoioShell::entrarComo({{"pessoas", 2}});
        MainWindow w;
        QVERIFY(!w.menuLateral()->botao(QStringLiteral("Configurações")));
        QVERIFY(w.menuLateral()->botoesDasSecoesConfig().isEmpty());
        auto* layout = w.menuLateral()->area()->widget()->layout();
        // A layout item that is a stretch or spacer returns null from widget(). A non-null answer
        // for the item just before Sair therefore shows that nothing elastic pushes the button
        // away from the rest of the menu.
        const int sair = layout->indexOf(w.menuLateral()->botao(QStringLiteral("Sair")));
        QVERIFY(layout->itemAt(sair - 1)->widget()); // nenhum espaço esticável antes
    }

    void direitosDosBotoesPelaTelaMostrada()
    {
        // Level 2 in imoveis allows changing but not deleting. The publish flag is on, yet with
        // anuncios at level 1 it is not enough, so Publicar has to disappear along with Excluir.
        ApoioShell::entrarComo({{"imoveis", 2}, {"anuncios", 1}}, true);
        MainWindow w;
        w.show();
        w.irPara(QStringLiteral("Imóveis"));
        // A bare TelaBase with four known captions replaces the real Imóveis screen. The rights of
        // the current screen name apply to it, so the result depends on the captions and not on
        // how the real screen is laid out.
        auto* tela = new TelaBase;
        auto* layout = new QVBoxLayout(tela);
        QHash<QString, QPushButton*> botoes;
        for (const char* legenda : {"Salvar", "Excluir...", "Publicar", "Fechar"}) {
            auto* b = new QPushButton(QString::fromUtf8(legenda), tela);
            layout->addWidget(b);
            botoes.insert(b->text(), b);
        }
        w.mostrarTela(tela);
        QCoreApplication::processEvents();
        QVERIFY(botoes.value("Salvar")->isVisible());
        QVERIFY(!botoes.value("Excluir...")->isVisible());
        QVERIFY(!botoes.value("Publicar")->isVisible()); // anúncios só ver: não publica
        QVERIFY(botoes.value("Fechar")->isVisible());

        // A tela mostra de novo: a trava esconde outra vez.
        botoes.value("Excluir...")->show();
        // Hiding may happen only after show() has returned, so the test polls for up to two
        // seconds instead of checking at once.
        QVERIFY(Apoio::esperar([&] { return !botoes.value("Excluir...")->isVisible(); }, 2000));

        // O início nunca recebe direitos.
        w.irPara(QStringLiteral("Início"));
        // The same user could not see an Excluir button under Imóveis; here it must stay visible.
        // It needs no layout, since a child created before its parent is shown appears together
        // with it.
        auto* inicio = new TelaBase;
        auto* excluir = new QPushButton(QStringLiteral("Excluir"), inicio);
        w.mostrarTela(inicio);
        QCoreApplication::processEvents();
        QVERIFY(excluir->isVisible());
    }

    // A folded section keeps the button of the current screen in sight, so the user still sees
    // where they are. That exception ends on leaving the screen: after going to Início, Pessoas
    // disappears like the rest of Cadastros.
    void secaoFechadaGuardaATelaMostrada()
    {
        MainWindow w;
        w.show();
        w.irPara(QStringLiteral("Pessoas"));
        w.menuLateral()->cabecalhoDe(QStringLiteral("Cadastros"))->click();
        QVERIFY(w.menuLateral()->botao(QStringLiteral("Pessoas"))->isVisible());
        QVERIFY(!w.menuLateral()->botao(QStringLiteral("Imóveis"))->isVisible());
        QVERIFY(!w.menuLateral()->botao(QStringLiteral("Contratos"))->isVisible());
        QCOMPARE(w.menuLateral()->cabecalhoDe(QStringLiteral("Cadastros"))->text(),
            QStringLiteral("▸ Cadastros"));
        QCOMPARE(Apoio::cfg(QStringLiteral("menu_secoes_fechadas")), QStringLiteral("Cadastros"));

        w.irPara(QStringLiteral("Início"));
        QVERIFY(!w.menuLateral()->botao(QStringLiteral("Pessoas"))->isVisible());
        QVERIFY(w.menuLateral()->botao(QStringLiteral("Início"))->isVisible());

        // Sobrevive a reiniciar.
        MainWindow outra;
        // No header is clicked in this second window, so its folded Cadastros comes from what the
        // first one saved in menu_secoes_fechadas. Lançamentos do mês sits in another section and
        // stays visible.
        outra.show();
        QVERIFY(!outra.menuLateral()->botao(QStringLiteral("Imóveis"))->isVisible());
        QVERIFY(outra.menuLateral()->botao(QStringLiteral("Lançamentos do mês"))->isVisible());
    }

    // The Condomínio button exists from the start and is merely hidden, unlike a screen without
    // permission, whose button is null. Visibility is worked out again when atualizarCondominio is
    // called, here after an active group of type condominio has been inserted.
    void condominioSoComCondominioAtivo()
    {
        MainWindow w;
        w.show();
        QVERIFY(!w.menuLateral()->botao(QStringLiteral("Condomínio"))->isVisible());
        QSqlQuery q;
        QVERIFY2(q.exec(QStringLiteral("INSERT INTO grupos (id, nome, tipo, ativo) VALUES "
                                       "(1, 'Ed. Sol', 'condominio', 1)")),
            qPrintable(q.lastError().text()));
        w.menuLateral()->atualizarCondominio();
        QVERIFY(w.menuLateral()->botao(QStringLiteral("Condomínio"))->isVisible());
    }

    // Um condomínio que não se pôde procurar não tira a seção do menu.
    void condominioNaoLidoFicaNoMenu()
    {
        MainWindow w;
        w.show();
        QVERIFY(!w.menuLateral()->botao(QStringLiteral("Condomínio"))->isVisible());
        // Renaming the table makes the lookup fail instead of returning no rows. An empty result
        // hides the button, a failed one shows it, and renaming the table back followed by another
        // refresh hides it again.
        QVERIFY(Apoio::sql(QStringLiteral("ALTER TABLE grupos RENAME TO grupos_fora")));
        w.menuLateral()->atualizarCondominio();
        QVERIFY(w.menuLateral()->botao(QStringLiteral("Condomínio"))->isVisible());
        QVERIFY(Apoio::sql(QStringLiteral("ALTER TABLE grupos_fora RENAME TO grupos")));
        w.menuLateral()->atualizarCondominio();
        QVERIFY(!w.menuLateral()->botao(QStringLiteral("Condomínio"))->isVisible());
    }

    // One button does three things depending on state: from another screen it opens the settings,
    // when they are already open it folds the sections, and after a detour it returns to the last
    // section used.
    void configuracoesNoMenuDoLado()
    {
        MainWindow w;
        w.show();
        QAbstractButton* config = w.menuLateral()->botao(QStringLiteral("Configurações"));
        config->click();
        auto* tela = qobject_cast<MeuCadastroView*>(w.telaMostrada());
        QVERIFY(tela);
        QCOMPARE(tela->secaoAtual(), QStringLiteral("Imobiliária"));
        QCOMPARE(config->text(), QStringLiteral("Configurações  ▾"));
        // The list is taken once and its buttons are used after later clicks, which works because
        // neither changing section nor folding rebuilds the menu.
        const auto secoes = w.menuLateral()->botoesDasSecoesConfig();
        QCOMPARE(secoes.size(), MeuCadastroView::secoes().size());
        QVERIFY(secoes.first()->isVisible() && secoes.first()->isChecked());

        secoes.at(7)->click(); // "Aparência"
        QCOMPARE(w.telaMostrada(), tela);
        QCOMPARE(tela->secaoAtual(), QStringLiteral("Aparência"));

        config->click(); // dobra as seções, a tela fica
        QCOMPARE(w.telaMostrada(), tela);
        QVERIFY(!secoes.first()->isVisible());
        QCOMPARE(config->text(), QStringLiteral("Configurações  ▸"));

        w.irPara(QStringLiteral("Pessoas"));
        config->click(); // volta na última seção
        // Fetched again because going to Pessoas replaced the settings screen, so the earlier
        // pointer no longer stands for the one on show.
        tela = qobject_cast<MeuCadastroView*>(w.telaMostrada());
        QVERIFY(tela);
        QCOMPARE(tela->secaoAtual(), QStringLiteral("Aparência"));
    }

    // Choosing a position previews it, saving it also writes the configuration. Either way the
    // menu is rebuilt later, from the event loop, so the test follows the old area through a
    // QPointer until it is gone and the new one is visible.
    void posicaoDoMenu()
    {
        MainWindow w;
        w.show();
        QCOMPARE(MenuLateralPainel::posicaoGravada(), QStringLiteral("direita"));
        w.irPara(QStringLiteral("Configurações"));
        auto* tela = qobject_cast<MeuCadastroView*>(w.telaMostrada());
        QVERIFY(tela);
        QPointer<QScrollArea> antes = w.menuLateral()->area();

        emit tela->posicaoMenuEscolhida(QStringLiteral("cima"));
        QCOMPARE(w.menuLateral()->area(), antes.data()); // refeito só na volta do laço
        // O menu velho sai com deleteLater e o novo só aparece num tique seguinte:
        // espera as duas coisas, sem comparar com o endereço de um objeto apagado.
        QTRY_VERIFY_WITH_TIMEOUT(
            antes.isNull() && w.menuLateral()->area() && w.menuLateral()->area()->isVisible(),
            5000);
        // The top menu shows a shorter caption and moves the full name and description to the
        // tooltip, while botao still finds the button by its full name.
        QCOMPARE(w.menuLateral()->botao(QStringLiteral("Lançamentos do mês"))->text(),
            QStringLiteral("Lançamentos"));
        QCOMPARE(w.menuLateral()->botao(QStringLiteral("Lançamentos do mês"))->toolTip(),
            QStringLiteral("<b>Lançamentos do mês</b><br>Gerar o mês: aluguéis, condomínio, "
                           "IPTU, água, luz e extras"));
        QVERIFY(w.menuLateral()->botoesDasSecoesConfig().isEmpty());
        QCOMPARE(Apoio::cfg(QStringLiteral("menu_posicao")), QString()); // sem salvar

        QPointer<QScrollArea> emCima = w.menuLateral()->area();
        w.menuLateral()->definirPosicao(QStringLiteral("cima"));
        QCOMPARE(w.menuLateral()->area(), emCima.data()); // a mesma posição não refaz

        emit tela->posicaoMenuSalva(QStringLiteral("esquerda"));
        // The configuration is written while the signal is being handled, so it can be read at
        // once even though the rebuilt menu has yet to appear.
        QCOMPARE(Apoio::cfg(QStringLiteral("menu_posicao")), QStringLiteral("esquerda"));
        QTRY_VERIFY_WITH_TIMEOUT(
            emCima.isNull() && w.menuLateral()->area() && w.menuLateral()->area()->isVisible(),
            5000);
        QCOMPARE(w.menuLateral()->botoesDasSecoesConfig().size(), MeuCadastroView::secoes().size());
        // O menu novo aparece e se arruma na volta do laço: espera por isso.
        QTRY_VERIFY(w.menuLateral()->botoesDasSecoesConfig().first()->isVisible());
        // The screen's corner is mapped to window coordinates because its own x() is relative to
        // its parent. A smaller x for the menu means it stands to the left.
        QTRY_VERIFY(w.menuLateral()->area()->x() < w.telaMostrada()->mapTo(&w, QPoint(0, 0)).x());
    }

    // The start screen asks for a name that is not a menu item, and the window has to translate it
    // into the real screen, Cobranças.
    void linkDeCobrancasEmAtraso()
    {
        MainWindow w;
        auto* inicio = qobject_cast<InicioView*>(w.telaMostrada());
        QVERIFY(inicio);
        emit inicio->irPara(QStringLiteral("Cobranças em atraso"));
        QCOMPARE(w.nomeDaTela(), QStringLiteral("Cobranças"));
    }

private:
    std::unique_ptr<Apoio::BancoTeste> banco;
};

QTEST_MAIN(TesteNavegacao)
#include "tst_shell_navegacao.moc"
