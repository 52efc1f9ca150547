// O contraste do que é pintado de verdade, no tema padrão e no escuro: caixas de
// marcar apagadas, a dica cinza, o âmbar e o verde de aviso e de situação sobre os
// fundos do tema (na janela e num grupo), numa célula de tabela e num rótulo; e,
// num diálogo e na página de uma aba, os apagados e cada tom de situação; o
// botão principal, a linha escolhida de uma lista, os rótulos das caixas
// tingidas; e as telas de comum/: a senha esquecida, o bloqueio, a consulta de
// crédito e o seu relatório. Com a paleta e a folha de estilo do tema, como a
// janela aplica.
#include "BloqueioInatividadeTela.h"
#include "ConsultaCreditoTelas.h"
#include "Contraste.h"
#include "Modais.h"
#include "OrvalisAcesso.h"
#include "SenhaDesktopDialog.h"
#include "Temas.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QtTest>

// Each case applies a theme to the whole application, shows real widgets and has
// Contraste::pintado() read the text and background colours as painted, so the style sheet, the
// palette and translucent fills all count. Setting the theme comes before creating the widgets,
// and showing them comes before measuring.
class TesteContrastePintado : public QObject
{
    Q_OBJECT

    static void conferir(QWidget* w, const QString& oque, const QRect& parte = {})
    {
        // An empty parte leaves the choice of area to Contraste::pintado(); callers pass a
        // rectangle when something else in the widget, such as an indicator or a border, would mix
        // into the colours.
        const Contraste::Medida m = Contraste::pintado(w, parte);
        // 4.5 is the minimum WCAG AA asks for normal-size text. A failure returns from this helper
        // only, so the calls that follow it in pintado() still run and report their own results.
        QVERIFY2(m.razao >= 4.5,
            qPrintable(QStringLiteral("%1: %2 sobre %3 = %4:1")
                           .arg(oque, m.texto.name(), m.fundo.name())
                           .arg(m.razao, 0, 'f', 2)));
    }

    static QPushButton* botao(QWidget* janela, const QString& texto)
    {
        // Compares the whole text and skips hidden buttons, so the window must already be shown.
        // Gives null when nothing matches.
        for (QPushButton* b : janela->findChildren<QPushButton*>())
            if (b->text() == texto && b->isVisible())
                return b;
        return nullptr;
    }

    // As linhas (tema, oque) de cada coisa no tema padrão e no escuro.
    static void nosDoisTemas(const QStringList& coisas)
    {
        // Columns must be declared before the first newRow(). Each entry yields two rows, one per
        // theme, and the theme goes into the row name so that a failure says which one it was.
        QTest::addColumn<QString>("tema");
        QTest::addColumn<QString>("oque");
        for (const QString& tema : {Temas::padrao(), QStringLiteral("grafite")})
            for (const QString& oque : coisas)
                QTest::newRow(qPrintable(tema + QLatin1Char(' ') + oque)) << tema << oque;
    }

    // A resposta do birô com restrição, uma base fora do ar e quadros de cada tipo.
    static QByteArray respostaDoBiro()
    {
        // A section of the reply reduced to its total count, the only field that varies between
        // them here.
        const auto quadro = [](int quantidade) {
            return QJsonObject{{QStringLiteral("resumo"),
                QJsonObject{{QStringLiteral("quantidadeTotal"), quantidade}}}};
        };
        // One reply covers the report cases of telasDeComum(): the restriction flag is on, CCF is
        // listed as out of service, and the sections carry counts of 2, 1 and 0. Each of those
        // cases then looks for its own phrase in the report built from it.
        return QJsonDocument(
            QJsonObject{
                {QStringLiteral("protocolo"),
                    QJsonObject{{QStringLiteral("protocoloFormatado"), QStringLiteral("P-1")}}},
                {QStringLiteral("consumidor"),
                    QJsonObject{{QStringLiteral("consumidorPessoaFisica"),
                        QJsonObject{{QStringLiteral("nome"), QStringLiteral("ANA SOUZA")},
                            {QStringLiteral("situacaoCpf"), QStringLiteral("REGULAR")}}}}},
                {QStringLiteral("restricao"), true},
                {QStringLiteral("baseInoperante"), QJsonArray{QStringLiteral("CCF")}},
                {QStringLiteral("spc"), quadro(2)},
                {QStringLiteral("consultaRealizada"), quadro(1)},
                {QStringLiteral("protesto"), quadro(0)}, {QStringLiteral("ccf"), quadro(0)}})
            .toJson();
    }

private slots:
    // Runs after each data row, whether it passed or not. The palette and the style sheet belong
    // to the application, so they would otherwise carry over into the next row.
    void cleanup()
    {
        Modais::cancelarTodos();
        QApplication::setPalette(QApplication::style()->standardPalette());
        qApp->setStyleSheet(QString());
    }

    void pintado_data()
    {
        // Two themes by three fixed colours give six rows. The colours are the ones a screen would
        // write by hand, before being adapted to the theme.
        QTest::addColumn<QString>("tema");
        QTest::addColumn<QString>("cor"); // a cor fixa de quem pinta
        for (const QString& tema : {Temas::padrao(), QStringLiteral("grafite")})
            for (const char* cor : {"#b08900", "#2f9e44", "#d64545"})
                QTest::newRow(qPrintable(tema + QLatin1Char(' ') + QLatin1String(cor)))
                    << tema << QString::fromLatin1(cor);
    }

    void pintado()
    {
        QFETCH(QString, tema);
        QFETCH(QString, cor);
        // Must come before the widgets are created: janela.palette() is read further down to adapt
        // the fixed colours, and it has to be the theme's palette already.
        QApplication::setPalette(Temas::paleta(tema));
        qApp->setStyleSheet(Temas::folha(tema));
        QWidget janela;
        auto* v = new QVBoxLayout(&janela);
        auto* grupo = new QGroupBox(QStringLiteral("Grupo"));
        auto* dentro = new QVBoxLayout(grupo);
        auto* apagada = new QCheckBox(QStringLiteral("Opção que não se pode mudar agora"));
        apagada->setEnabled(false);
        auto* dica = new QLabel(QStringLiteral("Uma dica cinza de ajuda"));
        // palette(mid) is resolved when painting, so the same sheet gives a different grey in each
        // theme.
        dica->setStyleSheet(QStringLiteral("color: palette(mid);"));
        // The colour inside the HTML is adapted to the window's palette before the label receives
        // it; a label paints an inline colour as it is written, whatever the theme.
        auto* aviso = new QLabel(Temas::legivelNoHtml(
            QStringLiteral("<span style='color:%1'>Ambiente: <b>TESTE</b></span>").arg(cor),
            janela.palette()));
        // Adapted with the window's palette but painted inside the group, which may have a
        // background of its own; measuring it there checks that the adapted colour still reads.
        auto* noGrupo = new QLabel(Temas::legivelNoHtml(
            QStringLiteral("<span style='color:%1'>As frações ideais somam 99%</span>").arg(cor),
            janela.palette()));
        dentro->addWidget(noGrupo);
        auto* tabela = new QTableWidget(1, 1);
        auto* celula = new QTableWidgetItem(QStringLiteral("Em aberto"));
        celula->setForeground(Temas::legivel(QColor(cor), janela.palette()));
        tabela->setItem(0, 0, celula);
        // Without grid and headers, the viewport holds little more than the cell's text and its
        // background.
        tabela->setShowGrid(false);
        tabela->horizontalHeader()->hide();
        tabela->verticalHeader()->hide();
        // The casts give the list a single element type. Adding each widget to the layout also
        // makes it a child of janela, which destroys it at the end.
        for (QWidget* w : {static_cast<QWidget*>(apagada), static_cast<QWidget*>(dica),
                 static_cast<QWidget*>(aviso), static_cast<QWidget*>(grupo),
                 static_cast<QWidget*>(tabela)})
            v->addWidget(w);
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
        // A selected or current cell is painted with highlight or focus colours, which would hide
        // the foreground under test.
        tabela->clearSelection();
        tabela->setCurrentItem(nullptr);
        // The option describes the checkbox as it is now, disabled state included, so the style
        // can tell where the label goes. Measuring only that rectangle keeps the indicator's
        // colours out.
        QStyleOptionButton opcao;
        opcao.initFrom(apagada);
        opcao.text = apagada->text();
        const QRect texto
            = apagada->style()->subElementRect(QStyle::SE_CheckBoxContents, &opcao, apagada);
        conferir(apagada, QStringLiteral("caixa apagada"), texto);
        conferir(dica, QStringLiteral("dica"));
        conferir(aviso, QStringLiteral("aviso"));
        conferir(noGrupo, QStringLiteral("aviso no grupo"));
        // The viewport is what paints the cells; the table around it would add its frame.
        conferir(tabela->viewport(), QStringLiteral("célula"));
    }

    void noDialogo_data()
    {
        QTest::addColumn<QString>("tema");
        QTest::addColumn<QString>("onde"); // "corpo", "grupo" ou "aba"
        QTest::addColumn<QString>("oque");
        // Fourteen things, in three places and two themes, make 84 rows. The names also steer
        // noDialogo(): it picks the widget by comparing them or by their first word, so renaming
        // one here means changing it there.
        const QStringList coisas
            = {QStringLiteral("caixa apagada"), QStringLiteral("opção apagada"),
                QStringLiteral("botão apagado"), QStringLiteral("botão padrão apagado"),
                QStringLiteral("dica"), QStringLiteral("rótulo apagado"), QStringLiteral("verde"),
                QStringLiteral("âmbar"), QStringLiteral("vermelho"), QStringLiteral("cinza"),
                QStringLiteral("azul"), QStringLiteral("laranja"), QStringLiteral("célula âmbar"),
                QStringLiteral("célula cinza")};
        for (const QString& tema : {Temas::padrao(), QStringLiteral("grafite")})
            for (const char* onde : {"corpo", "grupo", "aba"})
                for (const QString& oque : coisas)
                    QTest::newRow(qPrintable(QStringLiteral("%1 %2 %3").arg(tema, onde, oque)))
                        << tema << QString::fromLatin1(onde) << oque;
    }

    // Cada coisa sozinha no seu lugar: o fundo mais frequente é o de onde ela está.
    void noDialogo()
    {
        QFETCH(QString, tema);
        QFETCH(QString, onde);
        QFETCH(QString, oque);
        QApplication::setPalette(Temas::paleta(tema));
        qApp->setStyleSheet(Temas::folha(tema));
        // Read only by the last branch, the one reached by the six plain tone names; its keys must
        // match the names listed in noDialogo_data().
        const QHash<QString, Temas::Tom> tons = {{QStringLiteral("verde"), Temas::Tom::Verde},
            {QStringLiteral("âmbar"), Temas::Tom::Ambar},
            {QStringLiteral("vermelho"), Temas::Tom::Vermelho},
            {QStringLiteral("cinza"), Temas::Tom::Cinza},
            {QStringLiteral("azul"), Temas::Tom::Azul},
            {QStringLiteral("laranja"), Temas::Tom::Laranja}};

        QDialog dialogo;
        auto* v = new QVBoxLayout(&dialogo);
        // The layout that receives the widget under test. It stays the dialog's own for "corpo"
        // and becomes that of the group or of the tab page otherwise.
        QVBoxLayout* dentro = v;
        if (onde == QLatin1String("grupo")) {
            auto* grupo = new QGroupBox(QStringLiteral("Grupo"));
            dentro = new QVBoxLayout(grupo);
            v->addWidget(grupo);
        } else if (onde == QLatin1String("aba")) {
            auto* abas = new QTabWidget;
            auto* pagina = new QWidget;
            dentro = new QVBoxLayout(pagina);
            abas->addTab(pagina, QStringLiteral("Dados"));
            v->addWidget(abas);
        }
        // The widget to measure, chosen below; parte stays empty for labels and cells and is
        // filled in after showing for boxes and buttons.
        QWidget* medido = nullptr;
        QRect parte;
        if (oque == QLatin1String("caixa apagada") || oque == QStringLiteral("opção apagada")) {
            // Both kinds share QAbstractButton, which is enough to disable them here; the exact
            // type is recovered after showing, when the style is asked for the text area.
            QAbstractButton* b = oque == QLatin1String("caixa apagada")
                ? static_cast<QAbstractButton*>(new QCheckBox(QStringLiteral("Enviar por e-mail")))
                : new QRadioButton(QStringLiteral("Produção"));
            b->setEnabled(false);
            medido = b;
        } else if (oque.startsWith(QStringLiteral("botão"))) {
            auto* b = new QPushButton(QStringLiteral("Salvar"));
            // Enabled state and default state are separate in the style sheet, so a disabled
            // default button is tried as well as an ordinary disabled one.
            b->setDefault(oque == QStringLiteral("botão padrão apagado"));
            b->setEnabled(false);
            medido = b;
        } else if (oque == QLatin1String("dica")) {
            auto* l = new QLabel(QStringLiteral("Uma dica cinza de ajuda"));
            l->setStyleSheet(QStringLiteral("color: palette(mid);"));
            medido = l;
        } else if (oque == QStringLiteral("rótulo apagado")) {
            auto* l = new QLabel(QStringLiteral("Conta:"));
            l->setEnabled(false);
            medido = l;
        } else if (oque.startsWith(QStringLiteral("célula"))) {
            auto* tabela = new QTableWidget(1, 1);
            auto* celula = new QTableWidgetItem(QStringLiteral("Em aberto"));
            // Unlike pintado(), which adapts a fixed colour to a palette, this asks for a named
            // tone directly.
            celula->setForeground(Temas::tom(
                oque.endsWith(QLatin1String("cinza")) ? Temas::Tom::Cinza : Temas::Tom::Ambar));
            tabela->setItem(0, 0, celula);
            tabela->setShowGrid(false);
            tabela->horizontalHeader()->hide();
            tabela->verticalHeader()->hide();
            // The table goes into the layout here because what gets measured is its viewport, not
            // the table itself.
            dentro->addWidget(tabela);
            medido = tabela->viewport();
        } else {
            // Como as telas escrevem: o tom no HTML e numa folha de estilo.
            auto* l = new QLabel(QStringLiteral("<span style='color:%1'>Ambiente: <b>TESTE</b> "
                                                "— R$ 2.500,00 em aberto</span>")
                                     .arg(Temas::tomNome(tons.value(oque))));
            medido = l;
        }
        // The viewport already has the table as its parent and must stay there; adding it to the
        // layout would pull it out. The other widgets have no parent yet and enter the layout
        // here.
        if (!medido->parentWidget())
            dentro->addWidget(medido);
        dialogo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialogo));
        // Only now does the widget have its final size, so the text rectangle is computed after
        // showing. Checkboxes and radio buttons need different sub-elements, although both leave
        // out the indicator.
        if (auto* b = qobject_cast<QCheckBox*>(medido)) {
            QStyleOptionButton opcao;
            opcao.initFrom(b);
            opcao.text = b->text();
            parte = b->style()->subElementRect(QStyle::SE_CheckBoxContents, &opcao, b);
        } else if (auto* r = qobject_cast<QRadioButton*>(medido)) {
            QStyleOptionButton opcao;
            opcao.initFrom(r);
            opcao.text = r->text();
            parte = r->style()->subElementRect(QStyle::SE_RadioButtonContents, &opcao, r);
        } else if (qobject_cast<QPushButton*>(medido)) {
            // O miolo do botão, sem a borda: o fundo é o do botão.
            parte = medido->rect().adjusted(3, 3, -3, -3);
        }
        conferir(medido, oque, parte);
    }

    void destaques_data()
    {
        const QStringList coisas = {QStringLiteral("botão principal"),
            QStringLiteral("botão padrão"), QStringLiteral("linha escolhida na lista"),
            QStringLiteral("linha escolhida na tabela"), QStringLiteral("caixa verde"),
            QStringLiteral("caixa âmbar"), QStringLiteral("caixa vermelha"),
            QStringLiteral("caixa azul"), QStringLiteral("aviso âmbar na caixa âmbar"),
            QStringLiteral("aviso verde na caixa verde")};
        // Ten things in two themes make 20 rows. In the "caixa" names, the word after the space is
        // also the key to the tint used by destaques().
        nosDoisTemas(coisas);
    }

    // O que o tema pinta com a sua cor de destaque, e a letra das caixas tingidas
    // medida sobre a tinta, não sobre a janela.
    void destaques()
    {
        QFETCH(QString, tema);
        QFETCH(QString, oque);
        QApplication::setPalette(Temas::paleta(tema));
        qApp->setStyleSheet(Temas::folha(tema));
        QDialog dialogo;
        auto* v = new QVBoxLayout(&dialogo);
        QWidget* medido = nullptr;
        QRect parte;
        // Set for the list and the table alone. Their selected row has no rectangle until the
        // window is laid out, so medido stays null until after show().
        QAbstractItemView* lista = nullptr;
        if (oque.startsWith(QStringLiteral("botão"))) {
            auto* b = new QPushButton(QStringLiteral("Salvar"));
            b->setDefault(oque == QStringLiteral("botão padrão"));
            medido = b;
        } else if (oque == QLatin1String("linha escolhida na lista")) {
            auto* l = new QListWidget;
            l->addItems({QStringLiteral("Casa 7"), QStringLiteral("Apartamento 12"),
                QStringLiteral("Sala 3")});
            lista = l;
        } else if (oque == QLatin1String("linha escolhida na tabela")) {
            auto* t = new QTableWidget(3, 1);
            for (int i = 0; i < 3; ++i)
                t->setItem(i, 0, new QTableWidgetItem(QStringLiteral("R$ 2.500,00 em aberto")));
            t->horizontalHeader()->hide();
            t->verticalHeader()->hide();
            t->setShowGrid(false);
            // Selecting whole rows makes the table paint its selection the way a list does, even
            // with a single column.
            t->setSelectionBehavior(QAbstractItemView::SelectRows);
            lista = t;
        } else {
            // As tintas das telas: o verde do cadeado, o âmbar do aviso, o vermelho da
            // chave que só aparece uma vez e o azul da planta.
            const QHash<QString, QString> tintas
                = {{QStringLiteral("verde"), QStringLiteral("rgba(47, 158, 68, 0.15)")},
                    {QStringLiteral("âmbar"), QStringLiteral("rgba(230, 170, 0, 0.18)")},
                    {QStringLiteral("vermelha"), QStringLiteral("rgba(214, 69, 69, 0.10)")},
                    {QStringLiteral("azul"), QStringLiteral("rgba(28, 126, 214, 0.15)")}};
            auto* l = new QLabel;
            l->setWordWrap(true);
            // section(' ', 1) drops the first word: "caixa verde" leaves "verde", which picks the
            // tint.
            if (oque.startsWith(QLatin1String("caixa"))) {
                l->setText(
                    QStringLiteral("A senha é usada só nesta consulta e apagada em seguida."));
                l->setStyleSheet(QStringLiteral("QLabel { background: %1; border: 1px solid "
                                                "palette(mid); border-radius: 8px; padding: 8px; }")
                                     .arg(tintas.value(oque.section(QLatin1Char(' '), 1))));
            } else {
                // Como a tela de início escreve o aviso de versão de teste.
                const bool ambar = oque.contains(QStringLiteral("âmbar"));
                // Here the background is in the HTML next to the letter's colour, and both go
                // through legivelNoHtml(); in the "caixa" cases the background comes from a style
                // sheet and the letter keeps the theme's colour.
                l->setText(Temas::legivelNoHtml(
                    QStringLiteral(
                        "<div style='background: %1; color: %2; padding: 10px'><b>Versão "
                        "de teste.</b> Ainda não use para cobranças de verdade.</div>")
                        .arg(
                            tintas.value(ambar ? QStringLiteral("âmbar") : QStringLiteral("verde")),
                            ambar ? QStringLiteral("#b08900") : QStringLiteral("#2f9e44"))));
            }
            medido = l;
        }
        // For the list and the table, medido is still null here, so the view itself goes into the
        // layout.
        v->addWidget(lista ? lista : medido);
        dialogo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialogo));
        if (lista) {
            // Focus comes first because a selected row can be painted in other colours while its
            // view is inactive.
            lista->setFocus();
            // Row 1 of 3, so the selection has unselected neighbours above and below. The
            // rectangle is taken only after the selection is confirmed.
            lista->setCurrentIndex(lista->model()->index(1, 0));
            QTRY_VERIFY(lista->selectionModel()->isSelected(lista->model()->index(1, 0)));
            medido = lista->viewport();
            parte = lista->visualRect(lista->model()->index(1, 0));
        } else if (qobject_cast<QPushButton*>(medido)) {
            parte = medido->rect();
        }
        // A faixa do meio, onde está a letra: num degradê (o botão, a linha
        // escolhida) o fundo dela é o que conta, e a borda fica de fora.
        parte = QRect(parte.left() + 4, parte.center().y() - 3, parte.width() - 8, 7);
        // For a button of 80 by 24 pixels, the band runs from x 4 to 75 and from y 8 to 14: seven
        // pixel rows around the middle, where the text sits.
        conferir(medido, oque, parte);
    }

    void telasDeComum_data()
    {
        // The first three names choose a dialog. From "CONSULTA DE TESTE" on they are literal
        // phrases searched for in the credit report, so they must match its wording exactly.
        const QStringList coisas = {QStringLiteral("erro da senha esquecida"),
            QStringLiteral("erro do bloqueio"), QStringLiteral("custo da consulta"),
            QStringLiteral("CONSULTA DE TESTE"), QStringLiteral("COM RESTRIÇÕES"),
            QStringLiteral("bases fora do ar"), QStringLiteral("Registros no SPC"),
            QStringLiteral("Consultas feitas"), QStringLiteral("Nada consta"),
            QStringLiteral("Não consultadas"), QStringLiteral("Informação do SPC")};
        nosDoisTemas(coisas);
    }

    // As telas de comum/ pintam os seus avisos nos tons que leem no tema.
    void telasDeComum()
    {
        QFETCH(QString, tema);
        QFETCH(QString, oque);
        QApplication::setPalette(Temas::paleta(tema));
        qApp->setStyleSheet(Temas::folha(tema));
        // Filled in by whichever branch runs, sometimes from inside a modal dialog's callback that
        // captures them by reference, and judged once at the end.
        Contraste::Medida m;
        QString onde;
        if (oque == QLatin1String("erro da senha esquecida")) {
            // Sem servidor configurado o pedido do código falha e o erro aparece.
            OrvalisAcesso::SenhaDesktopDialog d;
            d.show();
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            // Checked for null before clicking: a changed button text fails here with a clear
            // message instead of a crash.
            QPushButton* enviar = botao(&d, QStringLiteral("Enviar o código"));
            QVERIFY(enviar);
            QTest::mouseClick(enviar, Qt::LeftButton);
            auto* erro = d.findChild<QLabel*>(QStringLiteral("erro"));
            // The failure may arrive after the click has returned, so visibility is polled; the
            // text and the measurement are taken only once the label is on screen.
            QTRY_VERIFY(erro->isVisible());
            onde = erro->text();
            m = Contraste::pintado(erro);
        } else if (oque == QLatin1String("erro do bloqueio")) {
            OrvalisAcesso::Configuracao c;
            c.nomePrograma = QStringLiteral("Vindara");
            c.loginAtual = [](bool* ok) {
                *ok = true;
                return QStringLiteral("ana");
            };
            // The message is written whatever the password is; the return value is what decides.
            // Only "certa" unlocks, which gives the callback below a sure way to close the dialog.
            c.conferirLoginESenha = [](const QString&, const QString& senha, QString* erro) {
                *erro = QStringLiteral("Login ou senha incorretos.");
                return senha == QLatin1String("certa");
            };
            c.bloqueioLigado = [] { return false; };
            // The configuration must be in place before the lock is used, since the dialog asks
            // these functions for the login and for the password check.
            OrvalisAcesso::configurar(c);
            QWidget janela;
            janela.resize(640, 480);
            janela.show();
            QVERIFY(QTest::qWaitForWindowExposed(&janela));
            auto* bloqueio = OrvalisAcesso::BloqueioInatividade::instancia();
            bloqueio->instalar(&janela);
            bool visto = false;
            // Registered before bloquearAgora(), because that call has to show the dialog and see
            // it closed before it returns; the checks after it rely on that.
            Modais::quando([] { return Modais::janela(QStringLiteral("dialogoBloqueio")); },
                [&](QWidget* d) {
                    auto* senha = d->findChild<QLineEdit*>(QStringLiteral("senha"));
                    auto* mensagem = d->findChild<QLabel*>(QStringLiteral("mensagem"));
                    // The wrong password comes first, to make the message appear. It is measured
                    // while still visible, and only then does the right password close the dialog.
                    senha->setText(QStringLiteral("errada"));
                    botao(d, QStringLiteral("Desbloquear"))->click();
                    onde = mensagem->text();
                    visto = mensagem->isVisible();
                    m = Contraste::pintado(mensagem);
                    senha->setText(QStringLiteral("certa"));
                    botao(d, QStringLiteral("Desbloquear"))->click();
                });
            bloqueio->bloquearAgora();
            // Proves that the callback ran and that the message was on screen; without it, a
            // dialog that never opened would go unnoticed up to the contrast check.
            QVERIFY(visto);
            QVERIFY(!bloqueio->bloqueado());
        } else if (oque == QLatin1String("custo da consulta")) {
            ConsultaCredito::Config config;
            config.operador = QStringLiteral("100200");
            config.produto_pf = QStringLiteral("325");
            // The environment is set to "producao" for this case, which expects the notice that
            // the query is charged.
            config.ambiente = QStringLiteral("producao");
            Modais::quando([] { return Modais::janela(QStringLiteral("consultaCredito")); },
                [&](QWidget* d) {
                    auto* conferirLabel = d->findChild<QLabel*>(QStringLiteral("conferir"));
                    onde = conferirLabel->text();
                    // A última linha do resumo é a do custo, só ela no tom de aviso.
                    m = Contraste::pintado(conferirLabel, Contraste::ultimaLinha(conferirLabel));
                    // Rejecting closes the dialog without confirming the query and lets
                    // consultar() return.
                    static_cast<QDialog*>(d)->reject();
                });
            ConsultaCreditoTelas::consultar(nullptr, config,
                {QStringLiteral("Ana Souza"), QStringLiteral("52998224725"), QStringLiteral("F")},
                {}, {});
            // Confirms that the summary really carried the cost notice. If the dialog never
            // opened, onde is still empty and the case stops here.
            QVERIFY(onde.contains(QStringLiteral("Esta consulta é cobrada")));
        } else {
            ConsultaCredito::Consulta c;
            c.tipo = QStringLiteral("F");
            c.documento = QStringLiteral("52998224725");
            // Set to "treinamento", unlike the cost case; the reply is handed over ready-made
            // below, so this branch only displays a result.
            c.ambiente = QStringLiteral("treinamento");
            bool achou = false;
            Modais::quando([] { return Modais::janela(QStringLiteral("resultadoCredito")); },
                [&](QWidget* d) {
                    auto* visor = d->findChild<QTextBrowser*>(QStringLiteral("relatorio"));
                    // Finds where the phrase of this row is painted, so the contrast measured is
                    // that of the phrase and not of the whole report.
                    const QRect trecho = Contraste::trechoNoVisor(visor, oque);
                    achou = trecho.isValid();
                    onde = visor->toPlainText();
                    if (achou)
                        m = Contraste::pintado(visor->viewport(), trecho);
                    // Clicked even when the phrase was not found; otherwise the dialog would stay
                    // open and mostrarResultado() would not get back to the check below.
                    botao(d, QStringLiteral("Fechar"))->click();
                });
            ConsultaCreditoTelas::mostrarResultado(
                nullptr, c, respostaDoBiro(), QStringLiteral("Ana Souza"));
            // On failure, prints the report's full text, which shows what was written in place of
            // the expected phrase.
            QVERIFY2(achou, qPrintable(onde));
        }
        // The same limit as conferir(), repeated here to add the first 80 characters of the text
        // in question to the message, since the row name alone may not say what was on screen.
        QVERIFY2(m.razao >= 4.5,
            qPrintable(QStringLiteral("%1 (%2): %3 sobre %4 = %5:1")
                           .arg(oque, onde.left(80), m.texto.name(), m.fundo.name())
                           .arg(m.razao, 0, 'f', 2)));
    }
};

// Supplies main() with a QApplication, which palettes, style sheets and real windows need. The
// .moc include follows because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TesteContrastePintado)
#include "tst_contraste_pintado.moc"
