/*
 * Runs the settings screen: a list of sections on the left, one scrollable page per section and a
 * shared bar with Alterar, Cancelar and Salvar. carregar() fills the form and locks it,
 * iniciarEdicao() takes a snapshot and unlocks it, and salvar() or cancelar() end by loading
 * again. Each change signal from a box leads to atualizarEstadoFicha(), which compares the form
 * with the snapshot to decide whether Salvar is enabled. Theme and menu changes are also passed on
 * at once as previews, so cancelling has to announce the stored ones again. Some pages, such as
 * the credit check, save on their own and stay outside this cycle.
 */
#include "MeuCadastroView.h"
#include "TelaBase.h"

#include "AvisosConfigBox.h"
#include "Caixas.h"
#include "ConsultaCreditoConfig.h"
#include "ContasRecebimentoWidget.h"
#include "EnderecoWidget.h"
#include "ItensCobrancaPainel.h"
#include "MeuCadastro.h"
#include "MeuCadastroDadosBox.h"
#include "MeuCadastroPaginas.h"
#include "ModelosDocumento.h"
#include "RedeAba.h"
#include "SyncRede.h"
#include "Versao.h"

#include <QDebug>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const QString kTitulo = QStringLiteral("Imobiliária");
// Used to add the page and to jump to it in podeSair(), so it must be changed together with the
// order of secoes().
constexpr int kSecaoCredito = 5; // em secoes()

// Adding the content to the group's layout makes the group its parent, whatever parent it was
// built with.
QGroupBox* grupoCom(const QString& titulo, QWidget* conteudo, QWidget* pai)
{
    auto* grupo = new QGroupBox(titulo, pai);
    auto* layout = new QVBoxLayout(grupo);
    layout->addWidget(conteudo);
    return grupo;
}

// This text is also a lookup key: secaoUsuarios() hands it out and selecionarSecao() compares it
// with the name recorded when the page was added.
QString nomeUsuarios()
{
    return SyncRede::redeDisponivel() ? QStringLiteral("Usuários e rede")
                                      : QStringLiteral("Usuários");
}

} // namespace

// Builds the pages first, then connects the signals and loads the data last, because carregar()
// touches nearly all the boxes created here.
MeuCadastroView::MeuCadastroView(QWidget* parent)
    : TelaBase(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 14);
    auto* titulo = TelaBase::rotuloTitulo(QStringLiteral("Configurações"), this);
    layout->addWidget(titulo);
    auto* versao
        = new QLabel(QStringLiteral("Vindara versão <b>%1</b>").arg(Versao::texto()), this);
    versao->setAlignment(Qt::AlignCenter);
    versao->setStyleSheet(QStringLiteral("color: palette(mid);"));
    versao->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(versao);

    auto* meio = new QHBoxLayout;
    lista = new QListWidget(this);
    lista->setObjectName(QStringLiteral("listaSecoes"));
    lista->setFixedWidth(210);
    lista->setIconSize(QSize(20, 20));
    lista->setSpacing(2);
    lista->setStyleSheet(QStringLiteral(
        "QListWidget { border: none; background: transparent; font-size: 14px; }"
        "QListWidget::item { padding: 8px 6px; border-radius: 6px; }"
        "QListWidget::item:selected { background: rgba(128, 128, 128, 0.32); color: palette(text); "
        "font-weight: 600; }"));
    paginas = new QStackedWidget(this);
    meio->addWidget(lista);
    meio->addWidget(paginas, 1);
    layout->addLayout(meio, 1);

    // One bar serves all the sections; mostrarSecao() hides it on the pages that have nothing to
    // save through it.
    barra = new QWidget(this);
    auto* linhaBarra = new QHBoxLayout(barra);
    linhaBarra->setContentsMargins(0, 8, 0, 0);
    linhaBarra->setSpacing(20);
    botaoAlterar = new QPushButton(QStringLiteral("Alterar"), barra);
    botaoAlterar->setToolTip(QStringLiteral("Libera a ficha para mudar os dados"));
    botaoCancelar = new QPushButton(QStringLiteral("Cancelar"), barra);
    botaoCancelar->setToolTip(QStringLiteral("Desfaz o que foi mudado e trava a ficha de novo"));
    botaoSalvar = new QPushButton(QStringLiteral("Salvar"), barra);
    botaoSalvar->setToolTip(
        QStringLiteral("Grava as mudanças (só acende quando algo ficou diferente)"));
    linhaBarra->addStretch();
    for (QPushButton* b : {botaoAlterar, botaoCancelar, botaoSalvar}) {
        b->setFixedWidth(150);
        linhaBarra->addWidget(b);
    }
    linhaBarra->addStretch();
    layout->addWidget(barra);

    // As páginas, na ordem das seções.
    const QList<Secao> todas = secoes();
    dados = new MeuCadastroDadosBox(this);
    endereco = new EnderecoWidget(true, this);
    // Each inner list is one row of widgets, so this page has two rows with one group each. The
    // last argument says whether the button bar appears.
    adicionarSecao(
        todas.at(0), {{dados}, {grupoCom(QStringLiteral("Endereço"), endereco, this)}}, true);

    avisos = new AvisosConfigBox(this);
    auto* contas = new ContasRecebimentoWidget(0, this);
    auto* grupoContas = grupoCom(
        QStringLiteral("Contas de recebimento (cada conta tem o próprio Salvar)"), contas, this);
    grupoContas->setMinimumHeight(260);
    adicionarSecao(todas.at(1), {{avisos}, {grupoContas}}, true);

    nfse = new MeuCadastroNfse(this);
    adicionarSecao(todas.at(2), {{nfse}}, false);

    QList<QList<QWidget*>> linhasUsuarios;
    const auto& ganchos = MeuCadastroPaginas::ganchos();
    // Without the hook an empty widget takes its place, so the section still exists and the
    // positions after it don't shift.
    QWidget* usuarios = ganchos.abaUsuarios ? ganchos.abaUsuarios(this) : new QWidget(this);
    usuarios->setObjectName(QStringLiteral("abaUsuarios"));
    linhasUsuarios.append({grupoCom(QStringLiteral("Usuários"), usuarios, this)});
    // The network group is added under the same condition that puts "e rede" in the section's
    // name.
    if (SyncRede::redeDisponivel())
        linhasUsuarios.append(
            {grupoCom(QStringLiteral("Rede (vários computadores)"), new RedeAba(this), this)});
    adicionarSecao(todas.at(3), linhasUsuarios, false);

    adicionarSecao(todas.at(4),
        {{grupoCom(QStringLiteral("Os itens que se cobram (como um cadastro de produtos)"),
            new ItensCobrancaPainel(this), this)}},
        false);
    credito = new ConsultaCreditoConfig(this);
    adicionarSecao(todas.at(kSecaoCredito),
        {{grupoCom(QStringLiteral("SPC Brasil (pela CDL da sua cidade)"), credito, this)}}, false);

    acesso = new MeuCadastroAcesso(this);
    adicionarSecao(todas.at(6), {{acesso}, {new MeuCadastroBackup(this)}}, true);
    aparencia = new MeuCadastroAparencia(this);
    adicionarSecao(todas.at(7), {{aparencia}}, true);
    adicionarSecao(todas.at(8), {{MeuCadastroPaginas::grupoSobre(this)}}, false);

    // Connected before row 0 is selected, so that this first selection already goes through
    // mostrarSecao() and sets the bar.
    connect(lista, &QListWidget::currentRowChanged, this, &MeuCadastroView::mostrarSecao);
    lista->setCurrentRow(0);
    connect(dados, &MeuCadastroDadosBox::mudou, this, &MeuCadastroView::atualizarEstadoFicha);
    connect(endereco, &EnderecoWidget::mudou, this, &MeuCadastroView::atualizarEstadoFicha);
    connect(avisos, &AvisosConfigBox::mudou, this, &MeuCadastroView::atualizarEstadoFicha);
    connect(acesso, &MeuCadastroAcesso::mudou, this, &MeuCadastroView::atualizarEstadoFicha);
    // The preview is passed on first, then the buttons are recalculated, since the theme is one of
    // the values compared with the snapshot.
    connect(aparencia, &MeuCadastroAparencia::temaEscolhido, this, [this](const QString& tema) {
        emit temaEscolhido(tema);
        atualizarEstadoFicha();
    });
    connect(aparencia, &MeuCadastroAparencia::posicaoMenuEscolhida, this,
        [this](const QString& posicao) {
            emit posicaoMenuEscolhida(posicao);
            atualizarEstadoFicha();
        });
    connect(botaoAlterar, &QPushButton::clicked, this, &MeuCadastroView::iniciarEdicao);
    connect(botaoCancelar, &QPushButton::clicked, this, &MeuCadastroView::cancelar);
    connect(botaoSalvar, &QPushButton::clicked, this, &MeuCadastroView::salvar);
    carregar();
}

QString MeuCadastroView::secaoUsuarios()
{
    return nomeUsuarios();
}

// The position in this list is the section's number everywhere: the constructor picks entries by
// index and adds the pages in the same order. Inserting or moving an entry means adjusting those
// indexes and kSecaoCredito.
QList<MeuCadastroView::Secao> MeuCadastroView::secoes()
{
    return {
        {QStringLiteral("🏢"), QStringLiteral("Imobiliária")},
        {QStringLiteral("💳"), QStringLiteral("Cobrança e avisos")},
        {QStringLiteral("🧾"), QStringLiteral("Nota fiscal")},
        {QStringLiteral("👥"), nomeUsuarios()},
        {QStringLiteral("🧺"), QStringLiteral("Itens de cobrança")},
        {QStringLiteral("🔎"), QStringLiteral("Consulta de crédito")},
        {QStringLiteral("🔒"), QStringLiteral("Segurança")},
        {QStringLiteral("🎨"), QStringLiteral("Aparência")},
        {QStringLiteral("ℹ️"), QStringLiteral("Sobre")},
    };
}

// Appends one entry to each of four parallel sequences: the pages, the visible list, the names and
// the bar flags. They are matched by position only, so a section must be added to all of them or
// to none.
void MeuCadastroView::adicionarSecao(
    const Secao& secao, const QList<QList<QWidget*>>& linhas, bool mostraBotoes)
{
    // Created without a parent because the scroll area takes ownership of it in setWidget().
    auto* pagina = new QWidget;
    auto* layout = new QVBoxLayout(pagina);
    layout->setContentsMargins(16, 4, 16, 16);
    layout->setSpacing(14);
    auto* nome = new QLabel(secao.nome, pagina);
    nome->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600;"));
    layout->addWidget(nome);
    for (const QList<QWidget*>& linha : linhas) {
        auto* fileira = new QHBoxLayout;
        fileira->setSpacing(14);
        // Equal stretch gives the widgets of a row the same share of the width, and the top
        // alignment keeps a short group from being stretched to the height of its neighbour.
        for (QWidget* w : linha)
            fileira->addWidget(w, 1, Qt::AlignTop);
        layout->addLayout(fileira);
    }
    layout->addStretch();
    auto* rolagem = new QScrollArea(paginas);
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setWidget(pagina);
    paginas->addWidget(rolagem);
    // Passing the list to the constructor already inserts the item. The icon goes only into the
    // visible text; the name is recorded without it, so selecionarSecao() is called with the plain
    // name.
    new QListWidgetItem(secao.icone + QStringLiteral("  ") + secao.nome, lista);
    nomesDasSecoes << secao.nome;
    secaoMostraBotoes << mostraBotoes;
}

void MeuCadastroView::mostrarSecao(int linha)
{
    // The list reports -1 when it has no current row; the page on display then stays.
    if (linha < 0)
        return;
    paginas->setCurrentIndex(linha);
    // A row with no recorded flag shows the bar, and the size test also keeps at() within its
    // bounds.
    barra->setVisible(linha >= secaoMostraBotoes.size() || secaoMostraBotoes.at(linha));
}

// The comparison is exact, and an unknown name leaves the selection as it was. Changing the row
// makes mostrarSecao() switch the page.
void MeuCadastroView::selecionarSecao(const QString& nome)
{
    const int i = nomesDasSecoes.indexOf(nome);
    if (i >= 0)
        lista->setCurrentRow(i);
}

QString MeuCadastroView::secaoAtual() const
{
    const int i = lista->currentRow();
    return i >= 0 && i < nomesDasSecoes.size() ? nomesDasSecoes.at(i) : QString();
}

// Hides only the list; sections can still be changed through selecionarSecao().
void MeuCadastroView::esconderListaSecoes(bool esconder)
{
    lista->setVisible(!esconder);
}

// Fills the form from what is stored and returns it to the locked state, dropping whatever was
// typed. It serves the opening, the cancelling and the end of a successful save. The state flags
// are set before the last two calls because atualizarEstadoFicha() reads them.
void MeuCadastroView::carregar()
{
    bool existe = false;
    QString erro;
    const QMap<QString, QString> linha = MeuCadastro::carregar(&existe, &erro);
    // A failed read goes only to the log, and the fields are then filled from an empty map.
    if (!erro.isEmpty())
        qWarning().noquote() << "[MeuCadastro] cadastro não lido:" << erro;
    bool leuLogo = false;
    const QString logo = ModelosDocumento::logotipo(&leuLogo);
    dados->preencher(linha, logo, leuLogo);
    QMap<QString, QString> enderecoLido;
    // With no row the map stays empty, so the address widget gets no keys at all instead of seven
    // empty values.
    if (existe) {
        for (const char* chave : {"cep", "endereco", "nr", "complemento", "bairro", "cidade", "uf"})
            enderecoLido.insert(
                QString::fromLatin1(chave), linha.value(QString::fromLatin1(chave)));
    }
    {
        // Filling the address must not count as an edit by the user, so its mudou() is held back.
        const QSignalBlocker b(endereco);
        endereco->definirValores(enderecoLido);
    }
    avisos->carregar();
    aparencia->carregar();
    const auto& minutos = MeuCadastroPaginas::ganchos().minutosBloqueio;
    // 10 is used only when there is no hook; a hook that returns 0 makes the field show "não
    // lido".
    acesso->definirMinutos(minutos ? minutos() : 10);
    editando = false;
    cadastroNovo = !existe;
    setSomenteLeitura(true);
    atualizarEstadoFicha();
}

// Gathers the whole form in one map: plain keys are columns of meu_cadastro, while those starting
// with "#" belong to other owners. Both the snapshot and the save use it, so its clean-up also
// defines what counts as a change: a space added at the end of the street, or "sp" typed over
// "SP", makes no difference.
QMap<QString, QString> MeuCadastroView::valoresDoFormulario() const
{
    QMap<QString, QString> v;
    const QMap<QString, QString> doEndereco = endereco->valores();
    for (const char* chave : {"cep", "endereco", "nr", "complemento", "bairro", "cidade"})
        v.insert(
            QString::fromLatin1(chave), doEndereco.value(QString::fromLatin1(chave)).trimmed());
    v.insert(QStringLiteral("uf"), doEndereco.value(QStringLiteral("uf")).trimmed().toUpper());
    const QMap<QString, QString> deDados = dados->valores();
    for (auto it = deDados.cbegin(); it != deDados.cend(); ++it)
        v.insert(it.key(), it.value());
    v.insert(QStringLiteral("#bloqueio_minutos"), QString::number(acesso->minutos()));
    v.insert(QStringLiteral("#tema"), aparencia->tema());
    v.insert(QStringLiteral("#menu"), aparencia->menu());
    const QMap<QString, QString> deAvisos = avisos->valores();
    for (auto it = deAvisos.cbegin(); it != deAvisos.cend(); ++it)
        v.insert(it.key(), it.value());
    return v;
}

// Validates, hands the "#" values to their owners, writes the row and loads again. It returns
// false when a field is wrong or the row isn't written, and the form then stays in editing with
// what was typed. A logo that could not be stored only gives a warning, and the result is still
// true.
bool MeuCadastroView::salvar()
{
    QString erro;
    // The address is checked only when the main data is right, so there is one message at a time
    // and the focus goes to the field it speaks of.
    QWidget* campo = dados->conferir(&erro);
    if (!campo)
        campo = endereco->validar(&erro);
    if (campo) {
        Caixas::alertar(this, kTitulo, erro);
        campo->setFocus();
        return false;
    }

    QMap<QString, QString> valores = valoresDoFormulario();
    // As pseudochaves vão aos seus donos antes da linha.
    const int minutos = valores.take(QStringLiteral("#bloqueio_minutos")).toInt();
    // Minutos não lidos não vão por cima dos guardados.
    if (const auto& definir = MeuCadastroPaginas::ganchos().definirMinutosBloqueio;
        definir && minutos > 0)
        definir(minutos);
    // take() removes each key as it reads it, leaving the table's columns in the map.
    emit temaSalvo(valores.take(QStringLiteral("#tema")));
    emit posicaoMenuSalva(valores.take(QStringLiteral("#menu")));
    const QString logo = valores.take(QStringLiteral("#logo"));
    QMap<QString, QString> deAvisos;
    for (const char* chave :
        {"#avisos_ativo", "#avisos_lembrete", "#avisos_cobranca", "#pix_validade"})
        deAvisos.insert(QString::fromLatin1(chave), valores.take(QString::fromLatin1(chave)));
    avisos->aplicar(deAvisos);

    // gravar() looks up just the names in colunas(), so an extra key in the map would not reach
    // the SQL.
    if (!MeuCadastro::gravar(valores, &erro)) {
        Caixas::avisar(this, QMessageBox::Critical, kTitulo,
            QStringLiteral("Não foi possível gravar:\n") + erro);
        return false;
    }
    // Só o logotipo que a pessoa trocou é gravado: um que não foi lido ao abrir
    // não apaga o guardado.
    if (dados->logotipoMudou() && !ModelosDocumento::gravarLogotipo(logo))
        Caixas::alertar(this, kTitulo,
            QStringLiteral("Os dados foram gravados, mas o logotipo não. Tente de novo."));
    // Reading back shows what was really stored and ends the editing, since carregar() clears
    // editando and locks the fields.
    carregar();
    return true;
}

void MeuCadastroView::iniciarEdicao()
{
    editando = true;
    // Taken while the fields are still locked. As it comes from the same function used in the
    // comparison, editing starts with no difference and Salvar starts disabled.
    valoresIniciais = valoresDoFormulario();
    setSomenteLeitura(false);
    atualizarEstadoFicha();
    dados->campoNome()->setFocus();
}

void MeuCadastroView::cancelar()
{
    // The previewed values have to be read before carregar(), which puts the stored ones back
    // without a signal. If the stored menu is "esquerda" and the preview is "cima", menu() gives
    // "esquerda" after loading; the two differ, so posicaoMenuEscolhida("esquerda") goes out and
    // undoes the preview.
    const QString tema = aparencia->tema();
    const QString menu = aparencia->menu();
    carregar();
    if (aparencia->tema() != tema)
        emit temaEscolhido(aparencia->tema());
    if (aparencia->menu() != menu)
        emit posicaoMenuEscolhida(aparencia->menu());
}

// Outside editing the answer is false without comparing, because the snapshot left from an earlier
// edit no longer means anything.
bool MeuCadastroView::temMudancas() const
{
    return editando && valoresDoFormulario() != valoresIniciais;
}

// Derives the state of the buttons and the hint from the flags and the current fields, so it can
// be called at any time, as often as needed.
void MeuCadastroView::atualizarEstadoFicha()
{
    botaoAlterar->setVisible(!editando);
    // The hint shows only before editing starts on a new registration; the second argument asks
    // for its space to be kept during editing as well.
    dados->mostrarDicaCadastroNovo(cadastroNovo && !editando, cadastroNovo);
    botaoCancelar->setVisible(editando);
    // Salvar needs three things: editing, a difference from the snapshot and a name that isn't
    // blank. Typing only spaces in the name keeps it disabled.
    botaoSalvar->setEnabled(
        editando && temMudancas() && !dados->campoNome()->text().trimmed().isEmpty());
    avisos->atualizarSituacao();
}

// Reaches only the boxes saved through the shared bar; the other pages are not locked by Alterar
// and Cancelar.
void MeuCadastroView::setSomenteLeitura(bool somenteLeitura)
{
    dados->setSomenteLeitura(somenteLeitura);
    endereco->setSomenteLeitura(somenteLeitura);
    acesso->setSomenteLeitura(somenteLeitura);
    aparencia->setSomenteLeitura(somenteLeitura);
    avisos->setSomenteLeitura(somenteLeitura);
}

// Asks about up to two separate sets of changes, first the form and then the credit page. Refusing
// at the first question stops there. Discarding goes through cancelar(), so a theme or menu
// preview is undone as well.
bool MeuCadastroView::podeSair()
{
    if (!Caixas::podeSairDaFicha(
            this, kTitulo, temMudancas(), [this] { return salvar(); }, [this] { cancelar(); }))
        return false;
    if (!credito->temMudancas())
        return true;
    // A página da consulta de crédito grava à parte: mostra a página antes de perguntar.
    lista->setCurrentRow(kSecaoCredito);
    // The changes were already confirmed above, hence the fixed true. Saving and discarding act on
    // the credit page alone.
    return Caixas::podeSairDaFicha(
        this, QStringLiteral("Consulta de crédito"), true, [this] { return credito->salvar(); },
        [this] { credito->carregar(); });
}
