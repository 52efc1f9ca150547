/*
 * Drives the settings screen through its own buttons and fields over a new test database, then
 * checks what is shown, which message boxes opened and what was stored. Each test creates an
 * ApoioInicio::Sessao before the MeuCadastroView: the session opens the database, installs the
 * page hooks and records every box in `caixas`, and being declared first it outlives the view.
 * Boxes are answered by `s.resposta`, which gives 0 unless a test replaces it. Stored rows,
 * environment variables and the current user have to be in place before the view that should
 * reflect them is built.
 */
#include "ApoioInicio.h"
#include "CfgApp.h"
#include "ConsultaCreditoConfig.h"
#include "Credito.h"
#include "Modais.h"
#include "OkExigido.h"
#include "RedeAba.h"
#include "Temas.h"
#include "Usuarios.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>

using ApoioInicio::botao;
using ApoioInicio::campo;

// A tela "Configurações": as seções, a barra Alterar/Cancelar/Salvar, a prévia
// do tema, a pergunta ao sair, os botões do backup e o resumo da nota.
class TstConfiguracoesTela : public QObject
{
    Q_OBJECT

    static QStringList nomes()
    {
        // Icon and name are joined with no space, so an expected entry reads "🏢Imobiliária". The
        // order of secoes() is kept, so comparing the lists also checks the order of the sections.
        QStringList r;
        for (const MeuCadastroView::Secao& s : MeuCadastroView::secoes())
            r << s.icone + s.nome;
        return r;
    }

private slots:
    // QtTest runs this after each test, also when a check made it return early. The environment
    // and the logged user belong to the process, not to the Sessao, so without this they would
    // leak into the next test.
    void cleanup()
    {
        qunsetenv("VINDARA_REDE_TESTE");
        Usuarios::sair();
    }

    // The section list is asked for twice, before and after the variable is set, and a new view is
    // built each time because its pages depend on the same condition.
    void secoesComESemRede()
    {
        ApoioInicio::Sessao s;
        QVERIFY(s.pronta());
        const QStringList semRede = {"🏢Imobiliária", "💳Cobrança e avisos", "🧾Nota fiscal",
            "👥Usuários", "🧺Itens de cobrança", "🔎Consulta de crédito", "🔒Segurança",
            "🎨Aparência", "ℹ️Sobre"};
        QCOMPARE(nomes(), semRede);
        {
            // The block destroys the first view before the environment changes, so the second half
            // looks at one view built with the network on.
            MeuCadastroView tela(nullptr);
            tela.selecionarSecao(QStringLiteral("Usuários"));
            QCOMPARE(tela.secaoAtual(), QStringLiteral("Usuários"));
            // The property `deTeste` is set by the hook installed in Sessao, so finding it proves
            // that the users page shown came from that hook.
            QVERIFY(tela.findChild<QWidget*>(QStringLiteral("abaUsuarios"))
                        ->property("deTeste")
                        .toBool());
            QVERIFY(!tela.findChild<RedeAba*>());
        }
        qputenv("VINDARA_REDE_TESTE", "1");
        QStringList comRede = semRede;
        // Index 3 is the users section. With the network on just its name changes; the other eight
        // entries and the order must stay the same.
        comRede[3] = QStringLiteral("👥Usuários e rede");
        QCOMPARE(nomes(), comRede);
        MeuCadastroView tela(nullptr);
        tela.selecionarSecao(QStringLiteral("Usuários e rede"));
        QCOMPARE(tela.secaoAtual(), QStringLiteral("Usuários e rede"));
        QVERIFY(tela.findChild<RedeAba*>());
    }

    // Cada "Configurações → seção (→ botão)" dos textos do programa leva a uma
    // seção que existe, e o botão que o texto manda clicar está nela.
    void textosApontamCaminhosQueExistem()
    {
        ApoioInicio::Sessao s;
        QVERIFY(s.pronta());
        // Set before the view is created, so that the network variant of the users section is
        // among the pages whose buttons are collected.
        qputenv("VINDARA_REDE_TESTE", "1");
        MeuCadastroView tela(nullptr);
        QStringList nomesSecoes;
        QHash<QString, QStringList> botoes;
        auto* paginas = tela.findChild<QStackedWidget*>();
        QVERIFY(paginas);
        for (const MeuCadastroView::Secao& secao : MeuCadastroView::secoes()) {
            nomesSecoes << secao.nome;
            // Selecting the section makes its page the current widget of the stack, so the buttons
            // gathered next belong to that page alone. Hidden buttons are found too, as
            // findChildren() ignores visibility.
            tela.selecionarSecao(secao.nome);
            for (QAbstractButton* b : paginas->currentWidget()->findChildren<QAbstractButton*>())
                botoes[secao.nome] << b->text().remove(QStringLiteral("...")).trimmed();
        }
        // Fora da rede a seção se chama só "Usuários".
        nomesSecoes << QStringLiteral("Usuários");
        botoes[QStringLiteral("Usuários")] = botoes.value(QStringLiteral("Usuários e rede"));
        // Longest names first, because the search below stops at the first name that the text
        // starts with. Otherwise "Usuários e rede" would be taken as "Usuários", leaving " e rede"
        // in the remainder.
        std::sort(nomesSecoes.begin(), nomesSecoes.end(),
            [](const QString& a, const QString& b) { return a.size() > b.size(); });

        // Captures what follows the first arrow up to a parenthesis, full stop, semicolon, colon,
        // double quote or line end. "Configurações → Segurança → Alterar." gives "Segurança →
        // Alterar". The files are read as plain text, so paths written in code comments are
        // checked as well.
        static const QRegularExpression caminho(
            QStringLiteral("Configurações\\s*(?:→|>|->)\\s*([^().;:\"\\n]+)"));
        // O botão depois da seção: "→ Botão" ou "clique em Botão" (ou entre aspas).
        auto botaoDoTexto = [](const QString& depois) {
            // The last arrow wins, so in a longer path the final step is the button. With no arrow
            // and no "clique em " the result is empty, meaning that the text names just the
            // section.
            qsizetype i = depois.lastIndexOf(QStringLiteral("→"));
            QString b = i >= 0 ? depois.mid(i + 1) : QString();
            i = depois.indexOf(QLatin1String("clique em "));
            if (i >= 0)
                b = depois.mid(i + 10);
            // The 10 added above is the length of "clique em ". A quoted name ends at its closing
            // quote: "'Salvar' e espere" gives "Salvar".
            b = b.trimmed();
            if (b.startsWith(QLatin1Char('\'')))
                b = b.mid(1).section(QLatin1Char('\''), 0, 0);
            return b.trimmed();
        };
        int vistos = 0;
        QStringList errados;
        for (const char* pasta : {"avisos", "banco", "comum", "servidor", "app", "cadastros",
                 "locacao", "documentos", "nfse", "recebimentos", "backup", "rede", "anuncios",
                 "vistorias", "chamados", "vendas", "credito", "inicio", "janela"}) {
            // A folder that does not exist yields no files and no error, so a wrong path would go
            // unnoticed here; the minimum on `vistos` at the end covers that.
            QDirIterator it(QStringLiteral(FONTES "/") + pasta, {"*.cpp", "*.h"}, QDir::Files,
                QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile f(it.next());
                QVERIFY(f.open(QIODevice::ReadOnly));
                // Os pedaços de um literal partido em linhas voltam a ser um só.
                QString texto = QString::fromUtf8(f.readAll());
                texto.replace(QRegularExpression(QStringLiteral("\"\\s*\\n\\s*\"")), QString());
                // An escaped quote becomes a single quote, because a double quote would end the
                // capture of `caminho` right before the button name. botaoDoTexto() relies on this
                // and looks for the single quote.
                texto.replace(QStringLiteral("\\\""), QStringLiteral("'"));
                for (auto m = caminho.globalMatch(texto); m.hasNext();) {
                    const QString resto = m.next().captured(1).trimmed();
                    if (resto.endsWith(QLatin1String(", no site deles")))
                        continue; // o menu do site do serviço, não o daqui
                    if (resto.startsWith(QLatin1Char('%')))
                        continue; // o nome vem de MeuCadastroView::secaoUsuarios()
                    // Counted after the two exclusions above, so `vistos` holds just the paths
                    // that were really compared.
                    ++vistos;
                    QString secao;
                    for (const QString& n : nomesSecoes)
                        if (resto.startsWith(n)) {
                            secao = n;
                            break;
                        }
                    if (secao.isEmpty()) {
                        // Errors are collected and the loop goes on, so one run reports every
                        // wrong path with its file instead of stopping at the first.
                        errados << f.fileName() + QStringLiteral(": ") + resto;
                        continue;
                    }
                    const QString depois = resto.mid(secao.size());
                    const QString b = botaoDoTexto(depois);
                    if (!b.isEmpty() && !botoes.value(secao).contains(b))
                        errados << f.fileName() + QStringLiteral(": ") + resto;
                }
            }
        }
        // With no path found the list of errors would be empty and the test would pass without
        // checking anything; hence the minimum of ten.
        QVERIFY(vistos >= 10);
        QVERIFY2(errados.isEmpty(), qPrintable(errados.join(QLatin1Char('\n'))));
    }

    // Goes through all the sections and notes where the Salvar of the form is visible. isVisible()
    // is false for the children of a window that is not shown, so the view has to be shown first.
    void barraSoNasPaginasDoCadastro()
    {
        ApoioInicio::Sessao s;
        QVERIFY(s.pronta());
        MeuCadastroView tela(nullptr);
        QVERIFY(ApoioInicio::mostrar(&tela));
        QStringList comBarra;
        for (const MeuCadastroView::Secao& secao : MeuCadastroView::secoes()) {
            tela.selecionarSecao(secao.nome);
            QCOMPARE(tela.secaoAtual(), secao.nome);
            // botao() skips the buttons of the credit page, so that page's own Salvar is not
            // mistaken for the one of the bar.
            if (botao(&tela, "Salvar")->isVisible())
                comBarra << secao.nome;
        }
        QCOMPARE(
            comBarra, QStringList({"Imobiliária", "Cobrança e avisos", "Segurança", "Aparência"}));
        // Nome que não é seção (ou com outra caixa) não muda nada.
        tela.selecionarSecao(QStringLiteral("Aparência"));
        tela.selecionarSecao(QStringLiteral("aparência"));
        QCOMPARE(tela.secaoAtual(), QStringLiteral("Aparência"));
        tela.selecionarSecao(QStringLiteral("Imobiliária"));
        tela.selecionarSecao(QStringLiteral("Nada"));
        QCOMPARE(tela.secaoAtual(), QStringLiteral("Imobiliária"));
        tela.esconderListaSecoes(true);
        QVERIFY(!tela.findChild<QListWidget*>(QStringLiteral("listaSecoes"))->isVisible());
    }

    void salvarAcendeComMudancaEApagaQuandoDesfeita()
    {
        ApoioInicio::Sessao s;
        QVERIFY(s.pronta());
        // The row has to exist before the view is built, since the form is loaded from it. It is
        // also why the hint for a new registration is expected to be hidden.
        QVERIFY(Apoio::sql("INSERT INTO meu_cadastro (nome) VALUES ('Ana')"));
        MeuCadastroView tela(nullptr);
        QVERIFY(ApoioInicio::mostrar(&tela));
        QPushButton* salvar = botao(&tela, "Salvar");
        QVERIFY(botao(&tela, "Alterar")->isVisible());
        QVERIFY(!botao(&tela, "Cancelar")->isVisible());
        QVERIFY(!salvar->isEnabled());
        QVERIFY(!campo<QLabel>(&tela, "dicaCadastroNovo")->isVisible());

        botao(&tela, "Alterar")->click();
        QVERIFY(!botao(&tela, "Alterar")->isVisibleTo(&tela));
        QVERIFY(botao(&tela, "Cancelar")->isVisible());
        QVERIFY(!salvar->isEnabled());
        QLineEdit* nome = campo(&tela, "nome");
        // End puts the cursor after "Ana", so the field goes "Ana", "Anax" and back to "Ana".
        // Salvar must go out again at the last step, which shows that the values are compared with
        // the loaded ones and that having typed is not enough.
        QTest::keyClick(nome, Qt::Key_End);
        QTest::keyClicks(nome, QStringLiteral("x"));
        QVERIFY(salvar->isEnabled());
        QTest::keyClick(nome, Qt::Key_Backspace);
        QVERIFY(!salvar->isEnabled());
        // Os minutos contam como mudança; nome em branco apaga o Salvar.
        campo<QSpinBox>(&tela, "minutosBloqueio")->setValue(1);
        // The session starts with 10 minutes, so 1 is a change, and it is also the value that
        // needs the suffix in the singular.
        QCOMPARE(
            campo<QSpinBox>(&tela, "minutosBloqueio")->suffix(), QStringLiteral(" minuto sem uso"));
        QVERIFY(salvar->isEnabled());
        // The minutes are still changed here, so a blank name must outweigh a pending change.
        nome->clear();
        QVERIFY(!salvar->isEnabled());
    }

    void cancelarVoltaOTemaGravado()
    {
        ApoioInicio::Sessao s;
        QVERIFY(s.pronta());
        // Stored before the view exists, so that index 2 is what the combo loads and what Cancelar
        // has to bring back.
        QVERIFY(CfgApp::gravarTema(Temas::ids().at(2)));
        QVERIFY(Apoio::sql("INSERT INTO meu_cadastro (nome) VALUES ('Ana')"));
        MeuCadastroView tela(nullptr);
        QSignalSpy previa(&tela, &MeuCadastroView::temaEscolhido);
        QSignalSpy salvo(&tela, &MeuCadastroView::temaSalvo);
        auto* tema = campo<QComboBox>(&tela, "tema");
        QCOMPARE(tema->currentData().toString(), Temas::ids().at(2));
        QVERIFY(!tema->isEnabled());
        QCOMPARE(previa.count(), 0); // carregar não mostra prévia

        botao(&tela, "Alterar")->click();
        // The combo is expected to follow the order of Temas::ids(), so index 5 must preview the
        // sixth id. It differs from the loaded index 2, otherwise no change would be signalled.
        tema->setCurrentIndex(5);
        QCOMPARE(previa.count(), 1);
        QCOMPARE(previa.last().first().toString(), Temas::ids().at(5));
        QVERIFY(botao(&tela, "Salvar")->isEnabled());
        botao(&tela, "Cancelar")->click();
        // Cancelar gives a second preview, now of the stored theme, because the first one had
        // already been announced to whoever listens. temaSalvo stays at zero, as nothing was
        // stored.
        QCOMPARE(previa.count(), 2);
        QCOMPARE(previa.last().first().toString(), Temas::ids().at(2));
        QCOMPARE(salvo.count(), 0);
        QVERIFY(!tela.estaEditando());
    }

    void podeSairComAsTresRespostas_data()
    {
        QTest::addColumn<int>("resposta"); // 0 Salvar, 1 Descartar, 2 Cancelar
        QTest::addColumn<bool>("sai");
        QTest::addColumn<QString>("gravado");
        QTest::addColumn<bool>("editando");
        // `sai` is what podeSair() returns. Salvar and Descartar both let the user leave and end
        // the editing; they differ in the name left in the database. Cancelar keeps the screen,
        // the edit and the old row.
        QTest::newRow("salvar") << 0 << true << "Nova" << false;
        QTest::newRow("descartar") << 1 << true << "Ana" << false;
        QTest::newRow("cancelar") << 2 << false << "Ana" << true;
    }
    void podeSairComAsTresRespostas()
    {
        QFETCH(int, resposta);
        QFETCH(bool, sai);
        QFETCH(QString, gravado);
        QFETCH(bool, editando);
        ApoioInicio::Sessao s;
        QVERIFY(s.pronta());
        QVERIFY(Apoio::sql("INSERT INTO meu_cadastro (nome) VALUES ('Ana')"));
        MeuCadastroView tela(nullptr);
        botao(&tela, "Alterar")->click();
        QVERIFY(tela.podeSair()); // editando sem mudança: não pergunta
        QVERIFY(s.caixas.isEmpty());

        campo(&tela, "nome")->setText(QStringLiteral("Nova"));
        s.resposta = [resposta](const Caixas::Pedido&) { return resposta; };
        QCOMPARE(tela.podeSair(), sai);
        // Comparing the whole list also proves that a single question was asked. Each entry is the
        // title, ": " and the text, as Sessao records it.
        QCOMPARE(s.caixas, QStringList{"Imobiliária: A ficha tem mudanças que não foram salvas."});
        QCOMPARE(Apoio::valor("SELECT nome FROM meu_cadastro").toString(), gravado);
        QCOMPARE(tela.estaEditando(), editando);
        // Just Descartar puts the loaded name back in the field; after Salvar and after Cancelar
        // the typed one remains.
        QCOMPARE(campo(&tela, "nome")->text(),
            resposta == 1 ? QStringLiteral("Ana") : QStringLiteral("Nova"));
    }

    // A página da consulta de crédito tem o próprio Salvar: sair com ela alterada também pergunta.
    void podeSairComACreditoAlterada_data()
    {
        QTest::addColumn<int>("resposta"); // 0 Salvar, 1 Descartar, 2 Cancelar
        QTest::addColumn<bool>("sai");
        QTest::addColumn<QString>("gravado");
        QTest::addColumn<QString>("naTela");
        QTest::newRow("salvar") << 0 << true << "OP7"
                                << "OP7";
        QTest::newRow("descartar") << 1 << true << ""
                                   << "";
        QTest::newRow("cancelar") << 2 << false << ""
                                  << "OP7";
    }
    void podeSairComACreditoAlterada()
    {
        QFETCH(int, resposta);
        QFETCH(bool, sai);
        QFETCH(QString, gravado);
        QFETCH(QString, naTela);
        ApoioInicio::Sessao s;
        QVERIFY(s.pronta());
        MeuCadastroView tela(nullptr);
        auto* credito = tela.findChild<ConsultaCreditoConfig*>();
        QVERIFY(credito);
        QPushButton* alterar = nullptr;
        // The search is done by hand because botao() leaves out the buttons of the credit page,
        // and this Alterar is one of them.
        for (QPushButton* b : credito->findChildren<QPushButton*>())
            if (b->text() == QLatin1String("Alterar"))
                alterar = b;
        QVERIFY(alterar);
        alterar->click();
        QVERIFY(tela.podeSair()); // em edição sem mudança: não pergunta
        QVERIFY(s.caixas.isEmpty());

        campo(credito, "operador")->setText(QStringLiteral("OP7"));
        campo(credito, "produtoPf")->setText(QStringLiteral("325"));
        campo(credito, "produtoPj")->setText(QStringLiteral("325"));
        s.resposta = [resposta](const Caixas::Pedido&) { return resposta; };
        QCOMPARE(tela.podeSair(), sai);
        QCOMPARE(s.caixas,
            QStringList{"Consulta de crédito: A ficha tem mudanças que não foram salvas."});
        QCOMPARE(tela.secaoAtual(), QStringLiteral("Consulta de crédito"));
        // Read back from the database and not from the screen. No configuration was stored
        // beforehand, so after Descartar and Cancelar the operator is still empty.
        QCOMPARE(Credito::carregarConfigCredito(OkExigido(), nullptr).operador, gravado);
        QCOMPARE(campo(credito, "operador")->text(), naTela);
        // Saving and discarding both leave the page with no pending change; cancelling leaves it
        // changed, so a later attempt to leave has to ask again.
        QCOMPARE(credito->temMudancas(), !sai);
    }

    // The default answer 0 chooses Salvar, but the e-mail "x@" is refused. Two boxes are expected,
    // the question and then the error, and podeSair() must return false with the form still in
    // edit, so that the typed data is not lost.
    void salvarNaPerguntaComErroFica()
    {
        ApoioInicio::Sessao s;
        QVERIFY(s.pronta());
        MeuCadastroView tela(nullptr);
        botao(&tela, "Alterar")->click();
        campo(&tela, "nome")->setText(QStringLiteral("Ana"));
        campo(&tela, "email")->setText(QStringLiteral("x@"));
        QVERIFY(!tela.podeSair());
        QCOMPARE(s.caixas.size(), 2);
        QVERIFY(s.caixas.last().contains(QStringLiteral("e-mail não parece certo")));
        QVERIFY(tela.estaEditando());
    }

    void backupSoParaOAdministrador()
    {
        // Visível no seu grupo: a página pode não ser a mostrada.
        auto visivel = [](MeuCadastroView& tela, const char* texto) {
            // The button has to exist even when it is hidden: botao() returns nullptr for a text
            // it does not find, and the next line uses the pointer.
            QPushButton* b = botao(&tela, texto);
            return b->isVisibleTo(b->parentWidget());
        };
        ApoioInicio::Sessao s;
        QVERIFY(s.pronta());
        {
            MeuCadastroView tela(nullptr); // ninguém logado conta como administrador
            QVERIFY(visivel(tela, "Backup na nuvem..."));
            QVERIFY(visivel(tela, "Já possuo um ID..."));
        }
        Usuarios::Usuario u;
        u.id = 7;
        u.login = QStringLiteral("recepcao");
        u.administrador = false;
        // Defined before the second view is built, as the first one was made with nobody logged
        // in. cleanup() logs this user out.
        Usuarios::definirAtual(u);
        MeuCadastroView tela(nullptr);
        QVERIFY(!visivel(tela, "Backup na nuvem..."));
        QVERIFY(!visivel(tela, "Já possuo um ID..."));
    }

    void backupNumComputadorQueNaoEOResponsavel()
    {
        ApoioInicio::Sessao s;
        QVERIFY(s.pronta());
        // A rede de teste só vale com VINDARA_TESTE.
        qputenv("VINDARA_TESTE", "1");
        qputenv("VINDARA_TESTE_REDE", "outro");
        MeuCadastroView tela(nullptr);
        botao(&tela, "Backup na nuvem...")->click();
        // Both variables are removed before the first check, because a failed check leaves the
        // function at once and cleanup() does not clear these two.
        qunsetenv("VINDARA_TESTE_REDE");
        qunsetenv("VINDARA_TESTE");
        QCOMPARE(s.caixas.size(), 1);
        QVERIFY(s.caixas.first().startsWith(
            QStringLiteral("Backup na nuvem: Em rede, o backup na nuvem é "
                           "feito pelo computador RESPONSÁVEL")));
    }

    void resumoDaNotaSemConfiguracao()
    {
        ApoioInicio::Sessao s;
        QVERIFY(s.pronta());
        MeuCadastroView tela(nullptr);
        // The expected text passes through the same Temas::legivelNoHtml as the text on screen, so
        // the comparison does not depend on how that function treats the colours.
        QCOMPARE(campo<QLabel>(&tela, "resumoNfse")->text(),
            Temas::legivelNoHtml(QStringLiteral(
                "<b>Ambiente:</b> Teste (produção restrita)<br><b>Certificado:</b> "
                "<span style='color:#d64545'>ainda não escolhido</span><br><b>Município "
                "(IBGE):</b> —<br><b>Inscrição municipal:</b> —<br><b>Série:</b> 1 · "
                "<b>próximo número:</b> 1")));
    }

    void logotipoQueNaoEImagem()
    {
        ApoioInicio::Sessao s;
        QVERIFY(s.pronta());
        // The name ends in .png but the content is plain text, so the refusal has to come from
        // trying to load the image and not from the extension. The file is closed before use so
        // that its content is on disk.
        const QString arquivo = s.banco->pasta().raiz() + QStringLiteral("/nao_e_imagem.png");
        QFile f(arquivo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("texto");
        f.close();
        MeuCadastroView tela(nullptr);
        botao(&tela, "Alterar")->click();
        // Arranged before the click, since click() runs the whole handler and returns after the
        // file dialog has been dealt with.
        Modais::escolherArquivo(arquivo, &tela);
        botao(&tela, "Escolher...")->click();
        QCOMPARE(s.caixas.size(), 1);
        QVERIFY(s.caixas.first().startsWith(
            QStringLiteral("Logotipo: Não foi possível abrir esta imagem:\n")));
        QCOMPARE(campo<QLabel>(&tela, "previaLogotipo")->text(), QStringLiteral("(sem logotipo)"));
        // A refused image must not count as a change, so Salvar stays off even though the form is
        // being edited.
        QVERIFY(!botao(&tela, "Salvar")->isEnabled());
    }

    // A página da consulta de crédito mostra a configuração de verdade, ligada
    // ao banco, com os botões dela; a barra da ficha não aparece.
    void paginaDaConsultaDeCredito()
    {
        ApoioInicio::Sessao s;
        QVERIFY(s.pronta());
        QVERIFY(Apoio::sql("INSERT INTO credito_config (id, operador, produto_pf, produto_pj, "
                           "ambiente) VALUES (1, '100200', '325', '326', 'producao')"));
        Usuarios::Usuario u;
        u.permissoes = {{QStringLiteral("configuracoes"), 2}};
        // The user has just level 2 in "configuracoes", and that must be enough for the Alterar of
        // this page to be enabled.
        Usuarios::definirAtual(u);
        MeuCadastroView tela(nullptr);
        tela.selecionarSecao(QStringLiteral("Consulta de crédito"));
        auto* credito = tela.findChild<ConsultaCreditoConfig*>();
        QVERIFY(credito);
        for (const QLabel* rotulo : tela.findChildren<QLabel*>())
            QVERIFY2(!rotulo->text().contains(QStringLiteral("sendo construída")),
                qPrintable(rotulo->text()));
        QCOMPARE(campo(credito, "operador")->text(), QStringLiteral("100200"));
        QCOMPARE(campo<QComboBox>(credito, "ambiente")->currentData().toString(),
            QStringLiteral("producao"));
        // Modais::botao is used for the button of the credit page, while the local botao() on the
        // next line finds the one of the form, which must be hidden in this section.
        QVERIFY(Modais::botao(credito, QStringLiteral("Alterar"))->isEnabled());
        QVERIFY(!botao(&tela, "Alterar")->isVisibleTo(&tela));
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the moc output has to be included after it;
// without that include the test does not link.
QTEST_MAIN(TstConfiguracoesTela)
#include "tst_configuracoes_tela.moc"
