/*
 * Builds the window's navigation menu from a fixed table of entries, as a scrolling column or a
 * scrolling row, and keeps its checked, folded and hidden items up to date. montar discards the
 * previous menu and creates the buttons anew, filling the lists and hashes that styling and
 * visibility then work from. Clicks leave as signals, and the screen on view comes back in through
 * marcar and mostrouTela. Emoji icons sit in a cache shared by the whole process, which a drawing
 * started in advance on another thread can fill before the menu asks for them.
 */
#include "MenuLateralPainel.h"

#include "CfgApp.h"
#include "JanelaDados.h"
#include "MeuCadastroView.h"
#include "Temas.h"
#include "Usuarios.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>

#include <future>
#include <tuple>

namespace {

// Uma entrada do menu: item (nome, emoji, dica) ou cabeçalho de seção (só o título).
struct Entrada
{
    // True for a heading: the items after it belong to that section until the next heading.
    bool secao;
    // Both the visible label and the key: access checks, the button hashes and telaEscolhida work
    // with this text, so renaming an entry means changing the comparisons that spell it out too.
    const char* nome;
    const char* emoji;
    const char* dica;
};

// The order here is the order on screen. Configurações and Sair stay at the end, because the
// stretch goes in just before Configurações and pushes what follows to the far edge.
constexpr Entrada entradas[] = {
    {false, "Início", "🏠",
        "O resumo do mês: o que vence, o que está em atraso, contratos a reajustar"},
    {true, "Cadastros", "", ""},
    {false, "Imóveis", "🏢", "Salas, casas, apartamentos, barracões... e os prédios e condomínios"},
    {false, "Pessoas", "👥", "Proprietários, inquilinos, fiadores, condôminos e síndicos"},
    {false, "Contratos", "📝", "Contratos de locação: valor, vencimento, reajuste, garantia"},
    {true, "Dia a dia", "", ""},
    {false, "Lançamentos do mês", "📅",
        "Gerar o mês: aluguéis, condomínio, IPTU, água, luz e extras"},
    {false, "Cobranças", "💳", "O que está em aberto e em atraso, PIX, avisos e baixas"},
    {false, "Repasses", "🤝",
        "O que repassar a cada proprietário: o recebido, menos a taxa de administração e os "
        "descontos; o extrato em PDF"},
    {false, "Financeiro", "💰",
        "Contas a pagar (repasses, fornecedores, escritório, com a chave PIX de quem recebe) e o "
        "fluxo de caixa do mês"},
    {false, "Interessados", "🎯",
        "Quem procura imóvel para alugar ou comprar: o funil, as visitas e os imóveis que "
        "combinam"},
    {false, "Vendas", "🏷️",
        "As vendas em que você faz a intermediação: etapas, documentos e a comissão"},
    {false, "Chamados", "🔧",
        "Os pedidos de conserto nos imóveis: o andamento e, ao concluir, o custo no repasse ou na "
        "cobrança"},
    {false, "Anúncios", "📣",
        "Os imóveis vagos com fotos no site: a sua vitrine e o portal por cidade do Vindara"},
    {false, "Condomínio", "🏢",
        "As cotas (quem paga e quanto) e as despesas do mês de cada condomínio"},
    {false, "Nota fiscal", "🧾",
        "NFS-e das cobranças do condomínio (obrigatória desde 1º/12/2026)"},
    {true, "Documentos", "", ""},
    {false, "Documentos", "📄", "Contratos, recibos, termos e declarações a partir dos modelos"},
    {false, "Informe para o IR", "📑",
        "Os aluguéis do ano para o Imposto de Renda: o informe de rendimentos dos proprietários e "
        "o "
        "comprovante dos inquilinos"},
    {false, "Configurações", "⚙️", "Imobiliária, tema, modelos de documentos, sobre"},
    {false, "Sair", "🚪", ""},
};

// Has to match the table entry letter for letter, accents included: the item is recognised by
// comparing text.
const QString configuracoes = QStringLiteral("Configurações");

// A name with no short form comes back unchanged: "Nota fiscal" becomes "NFS-e", while "Vendas"
// stays "Vendas". Used for the row's labels alone; the key is still the full name.
QString nomeCurto(const QString& nome)
{
    static const QHash<QString, QString> curtos = {
        {QStringLiteral("Lançamentos do mês"), QStringLiteral("Lançamentos")},
        {QStringLiteral("Informe para o IR"), QStringLiteral("Informe IR")},
        {QStringLiteral("Nota fiscal"), QStringLiteral("NFS-e")},
    };
    return curtos.value(nome, nome);
}

// Numa tela baixa (768), o menu inteiro cabe sem rolar: itens mais juntos.
bool menuCompacto(const QWidget* w)
{
    // The available height leaves out the system's bars: a 768 screen is compact, and a 1080 one
    // with a 40 pixel taskbar, 1040, is not. A widget with no screen counts as not compact.
    const QScreen* tela = w->screen();
    return tela && tela->availableGeometry().height() < 900;
}

// Os ícones desenhados ao fundo, com a fonte com que foram desenhados.
struct Desenho
{
    QFont fonte;
    // Emoji, size and picture. QImage rather than QPixmap, because these are made off the GUI
    // thread; the conversion happens later in guardarDesenhoAoFundo.
    QList<std::tuple<QString, int, QImage>> imagens;
};

// The single slot for a drawing in progress. A valid future means one was started and its result
// not yet collected; get() empties the slot again.
std::future<Desenho>& desenhoAoFundo()
{
    static std::future<Desenho> desenho;
    return desenho;
}

// Keyed by emoji and size, so the 🏢 of Imóveis and of Condomínio share one icon, while 20 and 24
// pixels are separate entries. It has no lock: the drawing thread must not touch it.
QHash<QPair<QString, int>, QIcon>& iconesFeitos()
{
    static QHash<QPair<QString, int>, QIcon> feitos;
    return feitos;
}

// Espera o desenho ao fundo e guarda os ícones, se a fonte do programa ainda é
// a daquele desenho.
void guardarDesenhoAoFundo()
{
    std::future<Desenho>& desenho = desenhoAoFundo();
    if (!desenho.valid())
        return;
    // Blocks until the thread is done and leaves the future invalid, so later calls return at the
    // check above without waiting.
    const Desenho d = desenho.get();
    // A theme applied since the drawing began may have changed the application font. The pictures
    // are then dropped, and iconeEmoji draws them again on demand.
    if (d.fonte != QFont())
        return;
    for (const auto& [emoji, tamanho, imagem] : d.imagens)
        iconesFeitos().insert(qMakePair(emoji, tamanho), QIcon(QPixmap::fromImage(imagem)));
}

// Fallback for when no subject of Configurações has been chosen yet; empty if there are no
// sections at all.
QString primeiraSecaoConfig()
{
    const auto secoes = MeuCadastroView::secoes();
    return secoes.isEmpty() ? QString() : secoes.first().nome;
}

} // namespace

// Creates no widgets yet: those come with montar. The object belongs to the window, which
// therefore also ends the life of the two groups.
MenuLateralPainel::MenuLateralPainel(const QString& temaInicial, QBoxLayout* fileira, QWidget* pai)
    : QObject(pai)
    , janela(pai)
    , layoutDaJanela(fileira)
    , tema(temaInicial)
{
    // The groups survive every rebuild of the menu, which is why limpar has to take the old
    // buttons out of them by hand.
    grupoTelas = new QButtonGroup(this);
    grupoTelas->setExclusive(true);
    grupoSecoesConfig = new QButtonGroup(this);
    grupoSecoesConfig->setExclusive(true);
}

QString MenuLateralPainel::posicaoGravada()
{
    const QString p = CfgApp::posicaoDoMenu();
    static const QStringList validas = {QStringLiteral("esquerda"), QStringLiteral("direita"),
        QStringLiteral("cima"), QStringLiteral("baixo")};
    // Covers a missing value as well as an unknown one, so the rest of the code can rely on one of
    // four positions here.
    return validas.contains(p) ? p : QStringLiteral("direita");
}

bool MenuLateralPainel::temAcesso(const QString& nome)
{
    // This one item leads to two separately controlled areas, so a level above zero in either of
    // them is enough to show it.
    if (nome == QStringLiteral("Condomínio"))
        return Usuarios::nivel(QStringLiteral("cotas")) > 0
            || Usuarios::nivel(QStringLiteral("despesas")) > 0;
    return Usuarios::nivel(Usuarios::telaDoMenu(nome)) > 0;
}

// The order matters: limpar empties the containers filled below and reloads the folded sections,
// colocar creates the area whose width aplicarEstilo adjusts, and the marking comes last because
// it needs the finished buttons.
void MenuLateralPainel::montar()
{
    // The saved position is read just for the first build; after that definirPosicao decides.
    if (posicao.isEmpty())
        posicao = posicaoGravada();
    const bool horizontal = posicao == QLatin1String("cima") || posicao == QLatin1String("baixo");
    limpar();

    auto* conteudo = new QWidget;
    QBoxLayout* layout = horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(conteudo))
                                    : static_cast<QBoxLayout*>(new QVBoxLayout(conteudo));
    const int m = horizontal ? 4 : 10;
    layout->setContentsMargins(8, m, 8, m);
    layout->setSpacing(2);
    layout->addWidget(cabecalhoDoMenu(conteudo, horizontal));

    QString secaoAtual;
    for (const Entrada& e : entradas) {
        const QString nome = QString::fromUtf8(e.nome);
        if (e.secao) {
            secaoAtual = nome;
            montarCabecalhoDeSecao(layout, conteudo, nome, horizontal);
            continue;
        }
        if (!temAcesso(nome))
            continue;
        QAbstractButton* botao = criarItem(
            conteudo, nome, QString::fromUtf8(e.emoji), QString::fromUtf8(e.dica), horizontal);
        if (nome == configuracoes)
            layout->addStretch();
        ligarItem(botao, nome, horizontal);
        botoesMenu.append(botao);
        botaoDaTela.insert(nome, botao);
        // These two get no section, and atualizarVisibilidade takes a button without one as not
        // foldable, so they stay in view whatever is folded.
        if (nome != configuracoes && nome != QLatin1String("Sair"))
            secaoDoBotao.insert(botao, secaoAtual);
        layout->addWidget(botao);
        if (nome == configuracoes && !horizontal)
            montarSecoesConfig(layout, conteudo);
    }
    colocar(conteudo, horizontal);

    aplicarEstilo();
    atualizarCondominio();

    // The menu can be rebuilt while a Configurações screen is on view, for instance when its
    // position changes. The column takes over that screen's list of subjects, at the subject it
    // was on; the row has no place for them and gives the list back.
    if (MeuCadastroView* cadastro = cadastroMostrado.data()) {
        secaoConfiguracoes = cadastro->secaoAtual();
        cadastro->esconderListaSecoes(!horizontal);
        if (!horizontal)
            configuracoesAbertas = true;
    }
    // The new buttons start unchecked, so the mark kept from the previous menu is put back.
    if (!marcada.isEmpty())
        marcar(marcada);
}

void MenuLateralPainel::limpar()
{
    if (areaMenu) {
        // Hidden at once so that old and new menus are not seen together, but deleted later: the
        // rebuild may have been started by a click on one of these very buttons, which must
        // outlive its own signal.
        layoutDaJanela->removeWidget(areaMenu);
        areaMenu->hide();
        areaMenu->deleteLater();
        areaMenu = nullptr;
    }
    // buttons() returns a copy of the list, so removing while looping is fine. The old buttons are
    // still alive at this point, and left in the group they would go on sharing its exclusive
    // check with the new ones.
    for (QAbstractButton* b : grupoTelas->buttons())
        grupoTelas->removeButton(b);
    for (QAbstractButton* b : grupoSecoesConfig->buttons())
        grupoSecoesConfig->removeButton(b);
    botoesSecoesConfig.clear();
    botoesMenu.clear();
    botaoDaTela.clear();
    secaoDoBotao.clear();
    cabecalhoDaSecao.clear();
    secoesFechadas.clear();

    // Stored as titles joined by a bar, such as "Cadastros|Documentos", so a title must not
    // contain that character. Skipping empty parts turns an empty value into an empty set instead
    // of a set holding one empty title.
    bool lidas = false;
    QString erro;
    const QStringList fechadas
        = CfgApp::ler(QStringLiteral("menu_secoes_fechadas"), QString(), &lidas, &erro)
              .split(QLatin1Char('|'), Qt::SkipEmptyParts);
    if (!lidas)
        qWarning().noquote() << "[MainWindow] as seções fechadas do menu não foram lidas:" << erro;
    secoesFechadas = QSet<QString>(fechadas.begin(), fechadas.end());
}

QLabel* MenuLateralPainel::cabecalhoDoMenu(QWidget* conteudo, bool horizontal)
{
    auto* cabecalho = new QLabel(conteudo);
    cabecalho->setTextFormat(Qt::RichText);
    if (horizontal) {
        cabecalho->setText(
            QStringLiteral("<b style='font-size:15px'>Vindara</b><br><span style='font-size:9px; "
                           "color:gray'>por Orvalis</span>"));
        cabecalho->setContentsMargins(4, 4, 10, 4);
    } else {
        cabecalho->setText(
            QStringLiteral("<b style='font-size:17px'>Vindara</b><br><span style='font-size:10px; "
                           "color:gray'>por Orvalis</span>"));
        cabecalho->setContentsMargins(10, 4, 0, 8);
    }
    return cabecalho;
}

void MenuLateralPainel::montarCabecalhoDeSecao(
    QBoxLayout* layout, QWidget* conteudo, const QString& nome, bool horizontal)
{
    auto* linha = new QFrame(conteudo);
    linha->setStyleSheet(QStringLiteral(
        "QFrame { background: rgba(128,128,128,0.35); border: none; margin: 0 8px; }"));
    QAbstractButton* botaoSecao;
    if (horizontal) {
        linha->setFrameShape(QFrame::VLine);
        linha->setFixedWidth(1);
        layout->addSpacing(4);
        layout->addWidget(linha);
        auto* b = new QToolButton(conteudo);
        b->setAutoRaise(true);
        b->setStyleSheet(
            QStringLiteral("QToolButton { color: palette(mid); border: none; padding: 2px 4px; }"));
        botaoSecao = b;
    } else {
        layout->addSpacing(menuCompacto(janela) ? 3 : 10);
        linha->setFrameShape(QFrame::HLine);
        linha->setFixedHeight(1);
        layout->addWidget(linha);
        auto* b = new QPushButton(conteudo);
        b->setFlat(true);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setStyleSheet(
            QStringLiteral("QPushButton { color: palette(mid); border: none; background: "
                           "transparent; text-align: left; padding: %1 0 "
                           "%2 10px; }QPushButton:hover { color: palette(text); }")
                .arg(menuCompacto(janela) ? QStringLiteral("2px") : QStringLiteral("6px"),
                    menuCompacto(janela) ? QStringLiteral("0") : QStringLiteral("2px")));
        botaoSecao = b;
    }
    layout->addWidget(botaoSecao);
    botaoSecao->setCursor(Qt::PointingHandCursor);
    // The button has no text yet: atualizarVisibilidade writes the title together with the arrow,
    // and finds the button through this hash.
    cabecalhoDaSecao.insert(nome, botaoSecao);
    connect(botaoSecao, &QAbstractButton::clicked, this, [this, nome] { alternarSecao(nome); });
}

QAbstractButton* MenuLateralPainel::criarItem(QWidget* conteudo, const QString& nome,
    const QString& emoji, const QString& dica, bool horizontal)
{
    QAbstractButton* botao;
    if (horizontal) {
        auto* b = new QToolButton(conteudo);
        b->setAutoRaise(true);
        b->setText(nomeCurto(nome));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setIconSize(QSize(24, 24));
        b->setMinimumWidth(66);
        // Na fileira, rolar em vez de encolher: o nome curto fica inteiro.
        b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
        // The sizes used for icons, 24 in the row, 20 in the column and 16 for the subjects, are
        // the same ones IconesAoFundo asks for. Change one without the other and the advance
        // drawing goes unused.
        b->setIcon(iconeEmoji(emoji, 24));
        // In the row the label may be a short form, so the tooltip opens with the full name. It is
        // rich text, hence the escaping.
        if (!dica.isEmpty())
            b->setToolTip(QStringLiteral("<b>") + nome.toHtmlEscaped() + QStringLiteral("</b><br>")
                + dica.toHtmlEscaped());
        botao = b;
    } else {
        auto* b = new QPushButton(nome, conteudo);
        b->setIconSize(QSize(20, 20));
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setFlat(true);
        b->setIcon(iconeEmoji(emoji, 20));
        if (!dica.isEmpty())
            b->setToolTip(dica);
        botao = b;
    }
    botao->setCursor(Qt::PointingHandCursor);
    return botao;
}

void MenuLateralPainel::ligarItem(QAbstractButton* botao, const QString& nome, bool horizontal)
{
    // Not checkable and outside the group, so clicking Sair leaves the mark on the current
    // screen's item.
    if (nome == QLatin1String("Sair")) {
        connect(botao, &QAbstractButton::clicked, this, [this] { emit sairEscolhido(); });
    } else if (nome == configuracoes && !horizontal) {
        botao->setCheckable(true);
        grupoTelas->addButton(botao);
        connect(botao, &QAbstractButton::clicked, this, [this] {
            // A click folds the subjects just when they are open and Configurações is the marked
            // screen. With Cobranças marked and the subjects still open, the same click goes to
            // Configurações instead, at the last subject used.
            if (configuracoesAbertas && marcada == configuracoes) {
                configuracoesAbertas = false;
                // Marking the same item again refreshes the arrow, the subject buttons and the
                // sections that were folded to make room.
                marcar(marcada);
                return;
            }
            configuracoesAbertas = true;
            escolherSecaoConfig(
                secaoConfiguracoes.isEmpty() ? primeiraSecaoConfig() : secaoConfiguracoes);
        });
    } else {
        // Also the path of Configurações in the row, where it acts as an ordinary item with no
        // subjects beneath it.
        botao->setCheckable(true);
        grupoTelas->addButton(botao);
        connect(botao, &QAbstractButton::clicked, this, [this, nome] { emit telaEscolhida(nome); });
    }
}

void MenuLateralPainel::montarSecoesConfig(QBoxLayout* layout, QWidget* conteudo)
{
    for (const auto& [emojiSecao, nomeSecao] : MeuCadastroView::secoes()) {
        auto* s = new QPushButton(nomeSecao, conteudo);
        s->setFlat(true);
        s->setCheckable(true);
        s->setIcon(iconeEmoji(emojiSecao, 16));
        s->setIconSize(QSize(16, 16));
        s->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        s->setCursor(Qt::PointingHandCursor);
        // A group apart from the screens' one, so that a subject and the Configurações item can
        // both be checked.
        grupoSecoesConfig->addButton(s);
        botoesSecoesConfig.append(s);
        s->setVisible(configuracoesAbertas);
        layout->addWidget(s);
        connect(
            s, &QPushButton::clicked, this, [this, nomeSecao] { escolherSecaoConfig(nomeSecao); });
    }
}

void MenuLateralPainel::colocar(QWidget* conteudo, bool horizontal)
{
    areaMenu = new QScrollArea(janela);
    areaMenu->setObjectName(QStringLiteral("areaMenu"));
    areaMenu->setWidget(conteudo);
    areaMenu->setWidgetResizable(true);
    areaMenu->setFrameShape(QFrame::NoFrame);
    if (horizontal) {
        areaMenu->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        areaMenu->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // Keeps room for the scroll bar even while it is not needed, so that its appearance does
        // not cover the buttons: contents of 60 and a bar of 16 give 60 + 16 + 2 = 78.
        areaMenu->setFixedHeight(conteudo->sizeHint().height()
            + janela->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2);
    } else {
        // A starting width; aplicarEstilo widens it when a name needs more. The scroll policy on
        // the next line is also how that method recognises the column.
        areaMenu->setFixedWidth(210);
        areaMenu->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }

    // A área do menu e a das telas ficam numa mesma fileira da janela: a direção
    // dela diz de que lado o menu fica.
    if (posicao == QLatin1String("esquerda"))
        layoutDaJanela->setDirection(QBoxLayout::RightToLeft);
    else if (posicao == QLatin1String("cima"))
        layoutDaJanela->setDirection(QBoxLayout::BottomToTop);
    else if (posicao == QLatin1String("baixo"))
        layoutDaJanela->setDirection(QBoxLayout::TopToBottom);
    else
        layoutDaJanela->setDirection(QBoxLayout::LeftToRight);
    // The menu goes in after the screens, and the directions above count on that: second place is
    // the right edge in LeftToRight, the left in RightToLeft and the top in BottomToTop.
    layoutDaJanela->addWidget(areaMenu);
}

void MenuLateralPainel::definirPosicao(const QString& nova)
{
    // Before the first build posicao is empty, so a call with a real position goes through and
    // builds the menu.
    if (nova == posicao)
        return;
    posicao = nova;
    montar();
}

void MenuLateralPainel::marcar(const QString& nome)
{
    // Stored first because both updates below read it, and kept even when the menu has no button
    // of that name. The direct call to atualizarVisibilidade serves the row, where
    // atualizarConfiguracoes returns early.
    marcada = nome;
    if (QAbstractButton* b = botaoDaTela.value(nome))
        b->setChecked(true);
    atualizarVisibilidade();
    atualizarConfiguracoes();
}

void MenuLateralPainel::atualizarCondominio()
{
    bool ok = false;
    const bool ha = JanelaDados::haCondominioAtivo(&ok);
    // Sem a leitura, a seção fica à mão: a tela do condomínio diz o que não leu,
    // em vez de a seção sumir como se não houvesse nenhum.
    temCondominio = !ok || ha;
    if (!ok)
        qWarning() << "[MainWindow] não foi possível ver se há condomínio ativo";
    atualizarVisibilidade();
}

void MenuLateralPainel::aplicarTema(const QString& novo)
{
    // Before the first build there are no buttons to style, and the name is simply kept for
    // montar.
    tema = novo;
    aplicarEstilo();
}

void MenuLateralPainel::mostrouTela(TelaBase* tela)
{
    // The cast gives null for other kinds of screen, so this pointer also tells montar whether a
    // Configurações screen is on view. As a QPointer it clears itself if that screen is destroyed.
    cadastroMostrado = qobject_cast<MeuCadastroView*>(tela);
}

void MenuLateralPainel::acompanharConfiguracoes(MeuCadastroView* cadastro)
{
    // No subject buttons, as in the row, means the screen keeps its own list.
    if (botoesSecoesConfig.isEmpty())
        return;
    cadastro->esconderListaSecoes(true);
    configuracoesAbertas = true;
    if (!secaoConfiguracoes.isEmpty())
        cadastro->selecionarSecao(secaoConfiguracoes);
    atualizarConfiguracoes();
}

bool MenuLateralPainel::dobrandoParaConfig() const
{
    return configuracoesAbertas && !botoesSecoesConfig.isEmpty() && menuCompacto(janela);
}

void MenuLateralPainel::atualizarVisibilidade()
{
    // Sections opened alongside Configurações last until the subjects close; the next time,
    // everything starts folded again.
    if (!configuracoesAbertas)
        secoesAbertasComConfig.clear();
    auto fechada = [this](const QString& secao) {
        return secoesFechadas.contains(secao)
            || (dobrandoParaConfig() && !secoesAbertasComConfig.contains(secao));
    };
    // Three rules in order: a button without a section depends on permission alone, a forbidden
    // one is hidden even if marked, and the rest follow their section unless marked. With
    // Cadastros folded and Pessoas marked, Pessoas shows while Imóveis and Contratos do not.
    for (auto it = botaoDaTela.cbegin(); it != botaoDaTela.cend(); ++it) {
        const bool permitido = it.key() == QStringLiteral("Condomínio") ? temCondominio : true;
        QAbstractButton* botao = it.value();
        const auto secao = secaoDoBotao.constFind(botao);
        if (secao == secaoDoBotao.cend())
            botao->setVisible(permitido);
        else if (!permitido)
            botao->setVisible(false);
        else
            botao->setVisible(!fechada(*secao) || it.key() == marcada);
    }
    for (auto it = cabecalhoDaSecao.cbegin(); it != cabecalhoDaSecao.cend(); ++it) {
        const bool dobrada = fechada(it.key());
        it.value()->setText((dobrada ? QStringLiteral("▸ ") : QStringLiteral("▾ ")) + it.key());
        it.value()->setToolTip(dobrada
                ? QStringLiteral("Clique para abrir esta parte do menu")
                : QStringLiteral(
                    "Clique para fechar esta parte do menu (os itens dela ficam escondidos)"));
    }
}

void MenuLateralPainel::alternarSecao(const QString& secao)
{
    // Dobrada só enquanto as Configurações estão abertas: abrir e fechar não fica gravado.
    if (dobrandoParaConfig() && !secoesFechadas.contains(secao)) {
        // Uma parte aberta por vez junto com as Configurações: numa tela baixa,
        // duas delas empurram o Sobre e o Sair para fora da vista.
        if (!secoesAbertasComConfig.remove(secao)) {
            // remove() was false, so the section was folded: it replaces the one that was open.
            // With Cadastros open, clicking Documentos folds Cadastros; clicking Documentos again
            // leaves both folded.
            secoesAbertasComConfig.clear();
            secoesAbertasComConfig.insert(secao);
        }
        atualizarVisibilidade();
        return;
    }
    // remove() tells whether the section was in the set, which makes these two lines a toggle. A
    // failed write is logged and the change still holds on screen.
    if (!secoesFechadas.remove(secao))
        secoesFechadas.insert(secao);
    QString erro;
    if (!CfgApp::gravar(QStringLiteral("menu_secoes_fechadas"),
            QStringList(secoesFechadas.cbegin(), secoesFechadas.cend()).join(QLatin1Char('|')),
            &erro))
        qWarning().noquote() << "[MainWindow] seções fechadas do menu não gravadas:" << erro;
    atualizarVisibilidade();
}

void MenuLateralPainel::atualizarConfiguracoes()
{
    if (botoesSecoesConfig.isEmpty())
        return;
    if (QAbstractButton* b = botaoDaTela.value(configuracoes)) {
        b->setText(QStringLiteral("Configurações  ")
            + (configuracoesAbertas ? QStringLiteral("▾") : QStringLiteral("▸")));
        b->setToolTip(configuracoesAbertas
                ? QStringLiteral("Clique para esconder os assuntos das Configurações")
                : QStringLiteral("Clique para mostrar os assuntos das Configurações "
                                 "(Imobiliária, Cobrança, Nota fiscal, Usuários, "
                                 "Segurança, Aparência...)"));
    }
    const QString marcar
        = secaoConfiguracoes.isEmpty() ? primeiraSecaoConfig() : secaoConfiguracoes;
    // An exclusive group does not let its checked button be unchecked, and here no subject may
    // stay checked when another screen is marked. The rule is therefore lifted during the loop and
    // restored after it.
    grupoSecoesConfig->setExclusive(false);
    atualizarVisibilidade();
    for (QAbstractButton* b : botoesSecoesConfig) {
        b->setVisible(configuracoesAbertas);
        b->setChecked(marcada == configuracoes && b->text() == marcar);
    }
    grupoSecoesConfig->setExclusive(true);
}

void MenuLateralPainel::escolherSecaoConfig(const QString& secao)
{
    // Stored before the signal goes out, because a Configurações screen opened in response picks
    // its subject from here in acompanharConfiguracoes.
    secaoConfiguracoes = secao;
    emit secaoConfigEscolhida(secao);
}

void MenuLateralPainel::aplicarEstilo()
{
    const QString cor = QColor(Temas::cor(tema, QStringLiteral("texto"))).name();
    for (QAbstractButton* b : botoesMenu) {
        const bool ferramenta = qobject_cast<QToolButton*>(b) != nullptr;
        // Com a folha de estilo o botão da fileira não mede o texto: sem isto o
        // nome curto sai cortado ("Co…as"). Refeito aqui porque o tema troca a fonte.
        if (ferramenta)
            b->setMinimumWidth(std::max(66, b->fontMetrics().horizontalAdvance(b->text()) + 16));
        b->setStyleSheet(
            QStringLiteral(
                "%2 { border: none; text-align: left; padding: %3; border-radius: 8px;  color: "
                "%1; background: transparent; }%2:hover { background-color: rgba(128, 128, 128, "
                "0.2); }%2:checked { background-color: rgba(128, 128, 128, 0.32); font-weight: "
                "600; }")
                .arg(cor,
                    ferramenta ? QStringLiteral("QToolButton") : QStringLiteral("QPushButton"),
                    ferramenta                 ? QStringLiteral("4px 6px")
                        : menuCompacto(janela) ? QStringLiteral("4px 10px")
                                               : QStringLiteral("8px 10px")));
    }
    // Na coluna, o item marcado (em negrito) cabe inteiro: a largura vem do maior nome.
    if (areaMenu && areaMenu->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff) {
        // Width is the text in semi-bold plus the icon plus 52. A name of 170 with a 20 icon gives
        // 242 and widens the column; one of 120 gives 192, and the minimum of 210 applies.
        int maior = 0;
        for (QAbstractButton* b : botoesMenu) {
            QFont negrito = b->font();
            negrito.setWeight(QFont::DemiBold);
            maior = std::max(
                maior, QFontMetrics(negrito).horizontalAdvance(b->text()) + b->iconSize().width());
        }
        // 20 do recuo do botão, 8 entre o ícone e o nome, 16 das margens, 8 de folga.
        maior += 20 + 8 + 16 + 8;
        // Os assuntos das Configurações (13 px, recuo de 30 e 10): "Consulta de crédito"
        // inteiro.
        for (QAbstractButton* b : botoesSecoesConfig) {
            // The size and weight repeat those in the style sheet below, so the measure matches
            // the text as drawn when checked. A change in one has to be made in the other.
            QFont negrito = b->font();
            negrito.setPixelSize(13);
            negrito.setWeight(QFont::DemiBold);
            maior = std::max(maior,
                QFontMetrics(negrito).horizontalAdvance(b->text()) + b->iconSize().width() + 30 + 10
                    + 8 + 16 + 8);
        }
        areaMenu->setFixedWidth(std::max(210, maior));
    }
    // Numa tela baixa os assuntos ficam mais juntos: com uma parte do menu aberta
    // junto, o Sobre e o Sair ainda cabem.
    const QString vertical = menuCompacto(janela) ? QStringLiteral("3px") : QStringLiteral("5px");
    for (QAbstractButton* b : botoesSecoesConfig) {
        b->setStyleSheet(QStringLiteral(
            "QPushButton { border: none; text-align: left; padding: %2 10px %2 30px; "
            "border-radius: 8px;  color: %1; background: transparent; font-size: 13px; "
            "}QPushButton:hover { background-color: rgba(128, 128, 128, 0.2); "
            "}QPushButton:checked { background-color: rgba(128, 128, 128, 0.32); "
            "font-weight: 600; }")
                             .arg(cor, vertical));
    }
}

QIcon MenuLateralPainel::iconeEmoji(const QString& emoji, int tamanho)
{
    // Desenhar um emoji colorido custa quase um milissegundo; o menu refeito reaproveita.
    guardarDesenhoAoFundo();
    // Reached after any pending drawing has been collected, so an icon being made on the other
    // thread is waited for rather than drawn twice.
    QHash<QPair<QString, int>, QIcon>& feitos = iconesFeitos();
    const auto chave = qMakePair(emoji, tamanho);
    if (const auto it = feitos.constFind(chave); it != feitos.constEnd())
        return *it;
    return *feitos.insert(chave, QIcon(QPixmap::fromImage(desenharEmoji(emoji, tamanho, QFont()))));
}

// Works on a QImage, which may be painted outside the GUI thread, and takes the font from the
// caller so that the application font is not read there.
QImage MenuLateralPainel::desenharEmoji(const QString& emoji, int tamanho, QFont fonte)
{
    QImage imagem(tamanho, tamanho, QImage::Format_ARGB32_Premultiplied);
    imagem.fill(Qt::transparent);
    QPainter p(&imagem);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The glyph is kept smaller than the square: a 20 pixel icon uses a 12.4 point font.
    fonte.setPointSizeF(tamanho * 0.62);
    p.setFont(fonte);
    p.drawText(imagem.rect(), Qt::AlignCenter, emoji);
    p.end();
    return imagem;
}

MenuLateralPainel::IconesAoFundo::IconesAoFundo()
{
    // Another drawing holds the slot. parar stays null, and by that the destructor knows this
    // object started nothing.
    if (desenhoAoFundo().valid())
        return;
    // Os do menu na posição gravada: os itens e, na coluna, os assuntos das Configurações.
    const QString posicao = posicaoGravada();
    const bool horizontal = posicao == QLatin1String("cima") || posicao == QLatin1String("baixo");
    QList<QPair<QString, int>> pedidos;
    for (const Entrada& e : entradas)
        if (!e.secao)
            pedidos.append({QString::fromUtf8(e.emoji), horizontal ? 24 : 20});
    if (!horizontal)
        for (const auto& secao : MeuCadastroView::secoes())
            pedidos.append({secao.icone, 16});
    // Icons already in the cache are not drawn again. The cache is consulted here, before the
    // thread starts, because it has no lock.
    pedidos.removeIf([](const QPair<QString, int>& p) { return iconesFeitos().contains(p); });
    if (pedidos.isEmpty())
        return;
    // Shared with the task, which holds its own copy of the pointer.
    parar = std::make_shared<std::atomic_bool>(false);
    // The task gets copies of all it uses, including the application font as it is now. The async
    // policy forces a real thread; a deferred task would draw nothing until someone asked for the
    // result.
    desenhoAoFundo() = std::async(std::launch::async, [pedidos, parar = parar, fonte = QFont()] {
        Desenho d{fonte, {}};
        for (const auto& [emoji, tamanho] : pedidos) {
            // Checked between icons, so a stop request waits for at most the one being drawn.
            if (*parar)
                break;
            d.imagens.append({emoji, tamanho, desenharEmoji(emoji, tamanho, fonte)});
        }
        return d;
    });
}

MenuLateralPainel::IconesAoFundo::~IconesAoFundo()
{
    std::future<Desenho>& desenho = desenhoAoFundo();
    // Nothing to stop if this object started no drawing, or if guardar or iconeEmoji has already
    // collected it.
    if (!parar || !desenho.valid())
        return;
    *parar = true;
    // Waits for the thread to finish and throws the pictures away. It also frees the slot, so that
    // a later IconesAoFundo can start.
    desenho.get();
}

void MenuLateralPainel::IconesAoFundo::guardar()
{
    // Has to run on the GUI thread, since it turns the images into pixmaps. It may wait for the
    // drawing to end, and leaves nothing for the destructor to interrupt.
    guardarDesenhoAoFundo();
}
