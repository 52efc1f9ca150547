/*
 * Moves the window from one screen to another. A menu choice reaches irPara(), which asks the open
 * screen whether it may be left, checks access, marks the name, builds the screen and hands it to
 * mostrarTela(). There the old screen is discarded and the user's rights are applied to the new
 * one. mostrarInicio() is a shorter path, also used by the constructor. nomeTelaAtual ties the
 * steps together: it must be set before mostrarTela(), which looks up the rights by it.
 */
#include "MainWindow.h"

#include "AnunciosView.h"
#include "Caixas.h"
#include "CfgApp.h"
#include "ChamadosView.h"
#include "CobrancasView.h"
#include "CondominioView.h"
#include "ContratosListaView.h"
#include "CrmView.h"
#include "DocumentosView.h"
#include "FinanceiroView.h"
#include "ImoveisListaView.h"
#include "InformeIrView.h"
#include "InicioView.h"
#include "LancamentosView.h"
#include "MenuLateralPainel.h"
#include "MeuCadastroView.h"
#include "NfseView.h"
#include "PermissoesTela.h"
#include "PessoasListaView.h"
#include "RepassesView.h"
#include "Usuarios.h"
#include "VendasView.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A tela de cada nome do menu; nulo para os nomes sem tela.
TelaBase* criarTela(const QString& nome, QWidget* pai)
{
    using Fabrica = TelaBase* (*)(QWidget*);
    static const QHash<QString, Fabrica> fabricas = {
        {QStringLiteral("Pessoas"),
            [](QWidget* p) -> TelaBase* { return new PessoasListaView(p); }},
        {QStringLiteral("Imóveis"),
            [](QWidget* p) -> TelaBase* { return new ImoveisListaView(p); }},
        {QStringLiteral("Contratos"),
            [](QWidget* p) -> TelaBase* { return new ContratosListaView(p); }},
        {QStringLiteral("Lançamentos do mês"),
            [](QWidget* p) -> TelaBase* { return new LancamentosView(p); }},
        {QStringLiteral("Cobranças"), [](QWidget* p) -> TelaBase* { return new CobrancasView(p); }},
        {QStringLiteral("Repasses"), [](QWidget* p) -> TelaBase* { return new RepassesView(p); }},
        {QStringLiteral("Financeiro"),
            [](QWidget* p) -> TelaBase* { return new FinanceiroView(p); }},
        {QStringLiteral("Interessados"), [](QWidget* p) -> TelaBase* { return new CrmView(p); }},
        {QStringLiteral("Vendas"), [](QWidget* p) -> TelaBase* { return new VendasView(p); }},
        {QStringLiteral("Chamados"), [](QWidget* p) -> TelaBase* { return new ChamadosView(p); }},
        {QStringLiteral("Anúncios"), [](QWidget* p) -> TelaBase* { return new AnunciosView(p); }},
        {QStringLiteral("Condomínio"),
            [](QWidget* p) -> TelaBase* { return new CondominioView(p); }},
        {QStringLiteral("Nota fiscal"), [](QWidget* p) -> TelaBase* { return new NfseView(p); }},
        {QStringLiteral("Documentos"),
            [](QWidget* p) -> TelaBase* { return new DocumentosView(p); }},
        {QStringLiteral("Informe para o IR"),
            [](QWidget* p) -> TelaBase* { return new InformeIrView(p); }},
        {QStringLiteral("Configurações"),
            [](QWidget* p) -> TelaBase* { return new MeuCadastroView(p); }},
    };
    // value() gives a null pointer for a name that is not in the table, and irPara() then shows
    // the page under construction. The match is exact, accents included.
    const Fabrica f = fabricas.value(nome);
    return f ? f(pai) : nullptr;
}

const QString configuracoes = QStringLiteral("Configurações");

} // namespace

void MainWindow::ligarMenu()
{
    connect(menu, &MenuLateralPainel::telaEscolhida, this,
        [this](const QString& nome) { irPara(nome); });
    connect(menu, &MenuLateralPainel::secaoConfigEscolhida, this,
        [this](const QString& secao) { irParaSecaoConfiguracoes(secao); });
    connect(menu, &MenuLateralPainel::sairEscolhido, this, [this] { close(); });
}

void MainWindow::marcar(const QString& nome)
{
    nomeTelaAtual = nome;
    menu->marcar(nome);
}

void MainWindow::irParaSecaoConfiguracoes(const QString& secao)
{
    // With the settings already open, the same screen only changes section. Nothing is rebuilt, so
    // irPara() and its question about leaving are not needed; marking the same name again keeps
    // the menu in line with the screen.
    if (nomeTelaAtual == configuracoes) {
        if (auto* cadastro = qobject_cast<MeuCadastroView*>(telaAtual.data()))
            cadastro->selecionarSecao(secao);
        marcar(nomeTelaAtual);
        return;
    }
    irPara(configuracoes);
    menu->atualizarConfiguracoes();
}

bool MainWindow::telaAtualPodeSair()
{
    // With no TelaBase on show, as on a page under construction, there is nothing to ask and
    // leaving is allowed.
    return !telaAtual || telaAtual->podeSair();
}

void MainWindow::irPara(const QString& nome)
{
    // Também ao escolher de novo a tela que já está aberta: refazê-la perderia
    // o que o usuário ainda não salvou.
    if (!telaAtualPodeSair()) {
        // nomeTelaAtual still names the open screen here, so this puts the menu's mark back on it
        // after a refused choice. The access refusal below does the same.
        marcar(nomeTelaAtual);
        return;
    }
    if (!MenuLateralPainel::temAcesso(nome)) {
        Caixas::informar(this, nome,
            QStringLiteral("O seu usuário não tem acesso a esta parte do "
                           "Vindara. Fale com o administrador."));
        marcar(nomeTelaAtual);
        return;
    }
    marcar(nome);
    menu->atualizarCondominio();
    if (nome == QStringLiteral("Início")) {
        mostrarInicio();
        return;
    }

    QWidget* nova = criarTela(nome, areaConteudo);
    if (auto* imoveis = qobject_cast<ImoveisListaView*>(nova))
        connect(
            imoveis, &ImoveisListaView::listaMudou, menu, &MenuLateralPainel::atualizarCondominio);
    if (auto* cadastro = qobject_cast<MeuCadastroView*>(nova))
        ligarConfiguracoes(cadastro);
    if (!nova)
        nova = paginaEmConstrucao(nome);
    mostrarTela(nova);
}

void MainWindow::ligarConfiguracoes(MeuCadastroView* cadastro)
{
    // mostrarTela() removes the settings screen with deleteLater(), so the ID is read again once
    // that screen is really gone, not at the moment of leaving it.
    connect(cadastro, &QObject::destroyed, this, [this] { atualizarIdSistema(); });
    // temaEscolhido only applies the theme, while temaSalvo also stores it. If storing fails, the
    // theme stays applied in this window and the error goes to the log.
    connect(cadastro, &MeuCadastroView::temaEscolhido, this,
        [this](const QString& tema) { aplicarTema(tema); });
    connect(cadastro, &MeuCadastroView::temaSalvo, this, [this](const QString& tema) {
        aplicarTema(tema);
        if (QString erro; !CfgApp::gravarTema(tema, &erro))
            qWarning().noquote() << "[MainWindow] tema não gravado:" << erro;
    });
    // O menu é refeito fora do sinal da tela: seus botões podem estar no meio de um evento.
    connect(cadastro, &MeuCadastroView::posicaoMenuEscolhida, this, [this](const QString& posicao) {
        QTimer::singleShot(0, this, [this, posicao] { menu->definirPosicao(posicao); });
    });
    connect(cadastro, &MeuCadastroView::posicaoMenuSalva, this, [this](const QString& posicao) {
        QString erro;
        if (!CfgApp::gravar(QStringLiteral("menu_posicao"), posicao, &erro))
            qWarning().noquote() << "[MainWindow] posição do menu não gravada:" << erro;
        QTimer::singleShot(0, this, [this, posicao] { menu->definirPosicao(posicao); });
    });
    menu->acompanharConfiguracoes(cadastro);
}

QWidget* MainWindow::paginaEmConstrucao(const QString& nome)
{
    auto* pagina = new QWidget(areaConteudo);
    auto* layout = new QVBoxLayout(pagina);
    layout->setContentsMargins(24, 18, 24, 18);
    auto* titulo = new QLabel(pagina);
    titulo->setObjectName(QStringLiteral("tituloTela"));
    titulo->setTextFormat(Qt::PlainText);
    titulo->setText(nome);
    titulo->setAlignment(Qt::AlignCenter);
    titulo->setStyleSheet(QStringLiteral(
        "font-size: 18px; font-weight: bold; color: palette(window-text); margin-bottom: 14px;"));
    titulo->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(titulo);
    // The button's tooltip serves as the description of the page. A name with no button gives
    // null, and then only the construction notice is shown.
    const QAbstractButton* botao = menu->botao(nome);
    auto* texto = new QLabel(pagina);
    texto->setTextFormat(Qt::RichText);
    texto->setWordWrap(true);
    texto->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    texto->setText((botao ? botao->toolTip() : QString())
        + QStringLiteral("<br><br><i>Esta tela está sendo construída.</i>"));
    layout->addWidget(texto);
    layout->addStretch();
    return pagina;
}

void MainWindow::mostrarTela(QWidget* tela)
{
    // The old page is hidden at once but deleted later, because the call may come from a signal of
    // that very screen, such as InicioView::irPara, and deleting it on the spot would destroy it
    // in the middle of its own signal. takeAt() hands over the layout item, which has to be
    // deleted here; that does not delete its widget.
    while (QLayoutItem* item = layoutConteudo->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    telaAtual = qobject_cast<TelaBase*>(tela);
    menu->mostrouTela(telaAtual);
    if (!tela)
        return;
    // A tela rola dentro da área: uma tabela larga nunca alarga a janela.
    auto* rolagem = new QScrollArea(areaConteudo);
    rolagem->setObjectName(QStringLiteral("rolagemTela"));
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setStyleSheet(QStringLiteral("QScrollArea#rolagemTela { background: transparent; }"));
    rolagem->viewport()->setAutoFillBackground(false);
    // The scroll area becomes the owner of the screen, so discarding the area on the next change
    // discards the screen too.
    rolagem->setWidget(tela);
    layoutConteudo->addWidget(rolagem);

    // A name without a code gets no restriction here. Otherwise the level becomes two flags: level
    // 1 gives false and false, level 2 gives true and false, level 3 gives true and true.
    const QString codigo = Usuarios::telaDoMenu(nomeTelaAtual);
    if (!codigo.isEmpty()) {
        const int nivel = Usuarios::nivel(codigo);
        PermissoesTela::aplicarDireitos(
            tela, nivel > 1, nivel > 2, Usuarios::podePublicarAnuncios());
    }
}

void MainWindow::mostrarInicio()
{
    marcar(QStringLiteral("Início"));
    auto* inicio = new InicioView(areaConteudo);
    connect(inicio, &InicioView::irPara, this, [this](const QString& tela) {
        // This name has no screen of its own: it opens Cobranças and then calls mostrarEmAtraso()
        // on it. If irPara() refuses, the open screen stays, the cast gives null and nothing more
        // happens.
        if (tela != QStringLiteral("Cobranças em atraso")) {
            irPara(tela);
            return;
        }
        irPara(QStringLiteral("Cobranças"));
        if (auto* cobrancas = qobject_cast<CobrancasView*>(telaAtual.data()))
            cobrancas->mostrarEmAtraso();
    });
    mostrarTela(inicio);
}
