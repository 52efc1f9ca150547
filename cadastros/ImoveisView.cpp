/*
 * Shows one property or one group at a time in a form beside a tree, and moves that form between
 * empty, locked and editing. The load methods read through Imoveis, hand the result to ImovelFicha
 * or GrupoFicha and leave the form locked; comecarEdicao takes a snapshot of the values and
 * unlocks it; salvar writes and loads again. Buttons, title and tree selection are derived from
 * m_tipoRegistro, m_id and m_editando, so these must be set before anything is refreshed. A type
 * with m_id at 0 means a new record that is not saved yet.
 */
#include "ImoveisView.h"

#include "Caixas.h"
#include "GrupoFicha.h"
#include "ImovelFicha.h"
#include "Pessoas.h"
#include "PessoasEscolhaDialog.h"
#include "RotuloCortado.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {

const QString estiloTitulo = QStringLiteral(
    "font-size: 18px; font-weight: bold; color: palette(window-text); margin-bottom: 14px;");

// The scroll area takes ownership of conteudo. Being resizable, it lets the form follow the size
// of the panel instead of keeping its own.
QScrollArea* rolagem(QWidget* conteudo)
{
    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(conteudo);
    return area;
}

} // namespace

// The order matters: modoEmbutido needs the widgets that montarTela creates, and it runs before
// atualizarLista so that an embedded view returns there without reading the list. mostrarVazio
// then gives the title and the buttons their first state.
ImoveisView::ImoveisView(QWidget* parent, Modo modo)
    : TelaBase(parent)
{
    escolherPessoa = [](QWidget* pai, const QString& titulo) {
        return Pessoas::escolher(pai, titulo, 0, QString());
    };

    montarTela();
    if (modo == Modo::Embutida)
        modoEmbutido();
    atualizarLista();
    mostrarVazio();
}

void ImoveisView::montarTela()
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(18, 14, 18, 14);

    m_tituloTela = new QLabel(QStringLiteral("Imóveis"));
    m_tituloTela->setObjectName(QStringLiteral("tituloTela"));
    m_tituloTela->setTextFormat(Qt::PlainText);
    m_tituloTela->setAlignment(Qt::AlignCenter);
    m_tituloTela->setStyleSheet(estiloTitulo);
    m_tituloTela->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_layout->addWidget(m_tituloTela);

    m_subtituloTela = new QLabel(QStringLiteral(
        "Cada <b>imóvel</b> que você aluga ou administra: sala, casa, apartamento, barracão, loja, "
        "terreno... Imóveis de um mesmo prédio podem ficar juntos num <b>prédio</b> (só para "
        "agrupar) ou num <b>condomínio</b> (com CNPJ, síndico e cotas). Uma casa ou um barracão "
        "sozinho é um imóvel avulso."));
    m_subtituloTela->setWordWrap(true);
    m_subtituloTela->setTextFormat(Qt::RichText);
    m_layout->addWidget(m_subtituloTela);

    auto* divisor = new QSplitter(Qt::Horizontal);
    // Besides the tree, this creates m_novoImovel and m_novoGrupo, so it has to run before the
    // connects at the end of this method.
    m_painelLista = montarPainelLista();
    divisor->addWidget(m_painelLista);

    auto* painelFicha = new QWidget;
    auto* ficha = new QVBoxLayout(painelFicha);
    ficha->setContentsMargins(8, 8, 0, 0);
    m_tituloFicha = new RotuloCortado;
    m_tituloFicha->setObjectName(QStringLiteral("tituloFicha"));
    m_tituloFicha->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 600;"));
    m_subtituloFicha = new QLabel;
    m_subtituloFicha->setObjectName(QStringLiteral("subtituloFicha"));
    m_subtituloFicha->setWordWrap(true);
    m_subtituloFicha->setStyleSheet(QStringLiteral("color: palette(mid);"));
    ficha->addWidget(m_tituloFicha);
    ficha->addWidget(m_subtituloFicha);

    m_paginas = new QStackedWidget;
    // The blank page gets index 0 and the two forms added below get 1 and 2, the same values as
    // Nada, Imovel and Grupo. mostrarLido uses the type directly as the page index, so the order
    // of these addWidget calls must follow the enum.
    m_paginas->addWidget(new QWidget);
    m_fichaImovel = new ImovelFicha;
    m_fichaGrupo = new GrupoFicha;
    // As fichas pedem a pessoa pela costura da tela (os testes a trocam).
    auto escolher = [this](QWidget* pai, const QString& t) { return escolherPessoa(pai, t); };
    // The lambda looks up escolherPessoa only when it is called, so a function assigned after
    // construction is the one used.
    m_fichaImovel->escolherPessoa = escolher;
    m_fichaGrupo->escolherPessoa = escolher;
    m_paginas->addWidget(rolagem(m_fichaImovel));
    m_paginas->addWidget(rolagem(m_fichaGrupo));
    ficha->addWidget(m_paginas, 1);

    m_barra = new QHBoxLayout;
    m_alterar = new QPushButton(QStringLiteral("Alterar"));
    m_alterar->setToolTip(QStringLiteral("Libera a ficha para mudar os dados"));
    m_cancelar = new QPushButton(QStringLiteral("Cancelar"));
    m_cancelar->setToolTip(QStringLiteral("Desfaz o que foi mudado e trava a ficha de novo"));
    m_salvar = new QPushButton(QStringLiteral("Salvar"));
    m_salvar->setToolTip(
        QStringLiteral("Grava as mudanças (só acende quando algo ficou diferente)"));
    m_inativar = new QPushButton(QStringLiteral("Inativar"));
    m_excluir = new QPushButton(QStringLiteral("Excluir"));
    m_barra->addWidget(m_alterar);
    m_barra->addWidget(m_cancelar);
    m_barra->addWidget(m_salvar);
    m_barra->addStretch();
    m_barra->addWidget(m_inativar);
    m_barra->addWidget(m_excluir);
    ficha->addLayout(m_barra);
    divisor->addWidget(painelFicha);
    divisor->setStretchFactor(0, 3);
    divisor->setStretchFactor(1, 4);
    m_layout->addWidget(divisor, 1);

    connect(m_alterar, &QPushButton::clicked, this, &ImoveisView::comecarEdicao);
    connect(m_cancelar, &QPushButton::clicked, this, &ImoveisView::cancelarEdicao);
    connect(m_salvar, &QPushButton::clicked, this, &ImoveisView::salvar);
    connect(m_inativar, &QPushButton::clicked, this, &ImoveisView::mudarAtivo);
    connect(m_excluir, &QPushButton::clicked, this, &ImoveisView::excluir);
    connect(m_novoImovel, &QPushButton::clicked, this, &ImoveisView::novoImovelPeloBotao);
    connect(m_novoGrupo, &QPushButton::clicked, this, &ImoveisView::novoGrupo);
    connect(m_arvore, &QTreeWidget::itemSelectionChanged, this, &ImoveisView::escolhidoNaLista);
    connect(m_fichaImovel, &ImovelFicha::alterado, this, &ImoveisView::atualizarBotoes);
    connect(m_fichaGrupo, &GrupoFicha::alterado, this, &ImoveisView::atualizarBotoes);
    connect(m_fichaGrupo, &GrupoFicha::pediuNovoImovel, this, &ImoveisView::novoImovel);
    // Signal to signal: the notice from the group form is passed on as mudou, and the form shown
    // is not reloaded.
    connect(m_fichaGrupo, &GrupoFicha::registroMudou, this, &ImoveisView::mudou);
    connect(m_fichaGrupo, &GrupoFicha::gravouNaHora, this, &ImoveisView::aposAcaoNoGrupo);
}

// Answers gravouNaHora from the group form. A locked form is simply read again. During an edit
// carregarGrupo would end the editing and replace what was typed, so only the panels, the counts
// and the title are refreshed.
void ImoveisView::aposAcaoNoGrupo()
{
    if (m_tipoRegistro != Grupo || m_id <= 0)
        return;
    emit mudou();
    if (!m_editando) {
        carregarGrupo(m_id);
        return;
    }
    m_fichaGrupo->atualizarPaineis();
    m_fichaGrupo->recontar();
    definirTitulo(m_fichaGrupo->titulo(), m_fichaGrupo->subtitulo());
}

QMap<QString, QString> ImoveisView::valoresDaFicha() const
{
    if (m_tipoRegistro == Imovel)
        return m_fichaImovel->valores();
    if (m_tipoRegistro == Grupo)
        return m_fichaGrupo->valores();
    return {};
}

// Compares the form with the snapshot taken when editing began, so putting a field back to its old
// value counts as no change. A locked form has no changes by definition.
bool ImoveisView::temMudancas() const
{
    return m_editando && valoresDaFicha() != m_instantaneo;
}

// The group form also receives m_id and m_editando, so both must already be up to date when this
// is called.
void ImoveisView::definirSomenteLeitura(bool somenteLeitura)
{
    if (m_tipoRegistro == Imovel) {
        m_fichaImovel->definirSomenteLeitura(somenteLeitura);
    } else if (m_tipoRegistro == Grupo) {
        m_fichaGrupo->definirSomenteLeitura(somenteLeitura, m_id, m_editando);
    }
}

// The state moves to the new record only after a successful read. On failure the type, the id and
// the editing flag stay as they were, and false tells the caller not to fill the form.
bool ImoveisView::passarPara(
    bool leu, int tipo, qint64 id, const QString& oQue, const QString& erro)
{
    if (!leu) {
        Caixas::alertar(this, QStringLiteral("Imóveis"),
            QStringLiteral("Não foi possível abrir %1:\n").arg(oQue) + erro);
        return false;
    }
    m_tipoRegistro = tipo;
    m_id = id;
    m_editando = false;
    return true;
}

// Last step of both loads. m_ativo is set before atualizarBotoes, which chooses between "Inativar"
// and "Reativar" from it.
void ImoveisView::mostrarLido(bool ativo, const QString& titulo, const QString& subtitulo)
{
    m_ativo = ativo;
    m_paginas->setCurrentIndex(m_tipoRegistro);
    definirTitulo(titulo, subtitulo);
    definirSomenteLeitura(true);
    atualizarBotoes();
}

void ImoveisView::carregarImovel(qint64 id)
{
    Imoveis::FichaImovel ficha;
    QString erro;
    // erro goes in by reference, so passarPara sees the text written by the read whatever the
    // order in which the arguments are evaluated.
    if (!passarPara(Imoveis::carregarImovel(id, &ficha, &erro), Imovel, id,
            QStringLiteral("o imóvel"), erro))
        return;
    m_fichaImovel->mostrar(id, ficha);
    mostrarLido(m_fichaImovel->ativo(), m_fichaImovel->titulo(), m_fichaImovel->subtitulo());
}

void ImoveisView::carregarGrupo(qint64 id)
{
    Imoveis::FichaGrupo ficha;
    QString erro;
    if (!passarPara(Imoveis::carregarGrupo(id, &ficha, &erro), Grupo, id,
            QStringLiteral("o prédio / condomínio / loteamento"), erro))
        return;
    m_fichaGrupo->mostrar(id, ficha);
    mostrarLido(m_fichaGrupo->ativo(), m_fichaGrupo->titulo(), m_fichaGrupo->subtitulo());
}

// Starts an unsaved property with idGrupo as its initial group. If an edit is open and podeSair
// refuses, nothing changes.
void ImoveisView::novoImovel(qint64 idGrupo)
{
    if (m_editando && !podeSair())
        return;
    // Comes after podeSair, which can save or cancel and so change m_id. Only a saved record is
    // remembered: coming from group 7 this keeps Grupo and 7, and "Cancelar" in an embedded view
    // goes back there; coming from an empty form it keeps Nada and 0.
    m_tipoAnterior = m_id > 0 ? m_tipoRegistro : Nada;
    m_idAnterior = m_id > 0 ? m_id : 0;
    m_tipoRegistro = Imovel;
    m_id = 0;
    m_editando = false;
    m_fichaImovel->limpar(idGrupo);
    m_ativo = true;
    m_paginas->setCurrentIndex(1);
    definirTitulo(m_fichaImovel->titulo(), m_fichaImovel->subtitulo());
    comecarNovo(m_fichaImovel->primeiroCampo());
}

// Same steps as novoImovel, with the group form and page 2. limpar has to run before comecarNovo
// takes the snapshot, so that the initial values do not count as changes.
void ImoveisView::novoGrupo()
{
    if (m_editando && !podeSair())
        return;
    m_tipoAnterior = m_id > 0 ? m_tipoRegistro : Nada;
    m_idAnterior = m_id > 0 ? m_id : 0;
    m_tipoRegistro = Grupo;
    m_id = 0;
    m_editando = false;
    m_fichaGrupo->limpar();
    m_ativo = true;
    m_paginas->setCurrentIndex(2);
    definirTitulo(m_fichaGrupo->titulo(), m_fichaGrupo->subtitulo());
    comecarNovo(m_fichaGrupo->primeiroCampo());
}

QWidget* ImoveisView::montarPainelLista()
{
    auto* painel = new QWidget;
    auto* v = new QVBoxLayout(painel);
    v->setContentsMargins(0, 8, 8, 0);
    m_busca = new QLineEdit;
    m_busca->setObjectName(QStringLiteral("buscaArvore"));
    m_busca->setPlaceholderText(QStringLiteral("Buscar por nome, endereço ou matrícula"));
    m_busca->setClearButtonEnabled(true);
    m_mostrarInativos = new QCheckBox(QStringLiteral("Mostrar também os inativos"));
    m_arvore = new QTreeWidget;
    m_arvore->setObjectName(QStringLiteral("arvoreImoveis"));
    m_arvore->setColumnCount(2);
    m_arvore->setHeaderLabels({QStringLiteral("Imóvel"), QStringLiteral("Situação")});
    m_arvore->setSelectionMode(QAbstractItemView::SingleSelection);
    m_arvore->header()->setStretchLastSection(true);
    v->addWidget(m_busca);
    v->addWidget(m_mostrarInativos);
    v->addWidget(m_arvore, 1);

    auto* botoes = new QHBoxLayout;
    m_novoImovel = new QPushButton(QStringLiteral("Novo imóvel"));
    m_novoImovel->setToolTip(QStringLiteral(
        "Cadastrar um imóvel. Com um prédio/condomínio escolhido na lista, ele já entra nele."));
    m_novoGrupo = new QPushButton(QStringLiteral("Novo prédio / condomínio / loteamento"));
    m_novoGrupo->setToolTip(QStringLiteral(
        "Cadastrar um prédio (para agrupar as salas/apartamentos) ou um condomínio"));
    botoes->addWidget(m_novoImovel);
    botoes->addWidget(m_novoGrupo);
    v->addLayout(botoes);

    // Each change of the text rebuilds the whole tree, and that reads the list through Imoveis
    // again.
    connect(m_busca, &QLineEdit::textChanged, this, &ImoveisView::atualizarLista);
    connect(m_mostrarInativos, &QCheckBox::toggled, this, &ImoveisView::atualizarLista);
    return painel;
}

// One way only: nothing sets m_embutido back to false. From here on atualizarLista returns at
// once, barraDeBotoes hands out the button row, and cancelarEdicao can emit terminou.
void ImoveisView::modoEmbutido()
{
    m_painelLista->hide();
    m_tituloTela->hide();
    m_subtituloTela->hide();
    m_inativar->hide();
    m_excluir->hide();
    m_layout->setContentsMargins(6, 6, 6, 6);
    m_embutido = true;
    // A árvore escondida não guarda a lista inteira.
    m_arvore->clear();
}

// The caller receives the layout that is in use, not a copy. It is null in the full view.
QBoxLayout* ImoveisView::barraDeBotoes()
{
    return m_embutido ? m_barra : nullptr;
}

// Loading ends with the form locked, so editing can only be turned on afterwards. In a view that
// shows nothing yet, a failed read leaves m_id at 0 and comecarEdicao returns without doing
// anything.
void ImoveisView::abrirImovel(qint64 id, bool editar)
{
    carregarImovel(id);
    if (editar)
        comecarEdicao();
}

void ImoveisView::abrirGrupo(qint64 id, bool editar)
{
    carregarGrupo(id);
    if (editar)
        comecarEdicao();
}

// A failed read leaves the earlier record in place, so the type and the id are checked before
// going on. With property 3 shown and a failed read of property 8, m_id is still 3 and nothing is
// deleted.
void ImoveisView::excluirRegistro(bool grupo, qint64 id)
{
    if (grupo)
        carregarGrupo(id);
    else
        carregarImovel(id);
    if (m_tipoRegistro == (grupo ? Grupo : Imovel) && m_id == id)
        excluir();
}

// Same check as in excluirRegistro. The direction of the change comes from m_ativo, which the load
// has just refreshed.
void ImoveisView::mudarAtivoRegistro(bool grupo, qint64 id)
{
    if (grupo)
        carregarGrupo(id);
    else
        carregarImovel(id);
    if (m_tipoRegistro == (grupo ? Grupo : Imovel) && m_id == id)
        mudarAtivo();
}

void ImoveisView::mostrarAba(int indice)
{
    m_fichaGrupo->mostrarAba(indice);
}

QString ImoveisView::titulo() const
{
    return m_tituloFicha->textoInteiro();
}

void ImoveisView::definirTitulo(const QString& titulo, const QString& subtitulo)
{
    m_tituloFicha->definirTexto(titulo);
    m_subtituloFicha->setText(subtitulo);
    emit tituloMudou(titulo);
}

// Returns true only when the form reports that it saved the record. On false the editing state is
// left untouched, so the typed values stay on screen. With no type shown, ok stays false and
// nothing is written.
bool ImoveisView::salvar()
{
    qint64 idSalvo = 0;
    const int tipo = m_tipoRegistro;
    bool ok = false;
    if (tipo == Imovel)
        ok = m_fichaImovel->salvar(m_id, &idSalvo);
    else if (tipo == Grupo)
        ok = m_fichaGrupo->salvar(m_id, &idSalvo);
    if (!ok)
        return false;
    // Must come before atualizarLista, which ends by selecting the row of m_tipoRegistro and m_id.
    // For a new record m_id goes from 0 to the saved id here, so its new row can be found.
    m_editando = false;
    m_id = idSalvo;
    atualizarLista();
    if (tipo == Imovel)
        carregarImovel(idSalvo);
    else
        carregarGrupo(idSalvo);
    emit mudou();
    return true;
}

// Only a saved record can be unlocked here; a new one goes through comecarNovo. m_editando is set
// first because both definirSomenteLeitura and atualizarBotoes read it.
void ImoveisView::comecarEdicao()
{
    if (m_tipoRegistro == Nada || m_id == 0)
        return;
    m_editando = true;
    m_instantaneo = valoresDaFicha();
    definirSomenteLeitura(false);
    atualizarBotoes();
}

void ImoveisView::comecarNovo(QWidget* foco)
{
    // Nada da árvore fica escolhido: o registro novo ainda não está nela.
    const bool antes = m_arvore->blockSignals(true);
    // With signals on, clearSelection would reach escolhidoNaLista while the old item is still
    // current, and that record would be loaded over the blank form.
    m_arvore->clearSelection();
    m_arvore->setCurrentItem(nullptr);
    m_arvore->blockSignals(antes);
    m_editando = true;
    m_instantaneo = valoresDaFicha();
    definirSomenteLeitura(false);
    atualizarBotoes();
    foco->setFocus();
}

// Typed values are undone by reading the record again. A new record has nothing to read, so an
// embedded view returns to the record shown before, or emits terminou if there was none, while the
// full view goes empty.
void ImoveisView::cancelarEdicao()
{
    m_editando = false;
    if (m_id > 0 && m_tipoRegistro == Imovel)
        carregarImovel(m_id);
    else if (m_id > 0 && m_tipoRegistro == Grupo)
        carregarGrupo(m_id);
    else if (m_embutido && m_idAnterior > 0 && m_tipoAnterior == Grupo)
        carregarGrupo(m_idAnterior); // a unidade nova saiu do prédio: volta a ele
    else if (m_embutido && m_idAnterior > 0 && m_tipoAnterior == Imovel)
        carregarImovel(m_idAnterior);
    else if (m_embutido)
        emit terminou(); // a janela foi aberta só para o registro novo
    else
        mostrarVazio();
}

// Hands over both ways out of an edit: salvar, whose false means the record was not written, and
// cancelarEdicao. Either one can change the record shown, so callers must not rely on earlier
// state afterwards.
bool ImoveisView::podeSair()
{
    return Caixas::podeSairDaFicha(
        this, QStringLiteral("Imóveis"), temMudancas(), [this] { return salvar(); },
        [this] { cancelarEdicao(); });
}

// A group offers itself and a property offers its own group, so several units of one building can
// be added in a row. With nothing shown, 0 is passed.
void ImoveisView::novoImovelPeloBotao()
{
    qint64 idGrupo = 0;
    if (m_tipoRegistro == Grupo)
        idGrupo = m_id;
    else if (m_tipoRegistro == Imovel)
        idGrupo = m_fichaImovel->grupoEscolhido();
    novoImovel(idGrupo);
}

void ImoveisView::escolhidoNaLista()
{
    QTreeWidgetItem* item = m_arvore->currentItem();
    if (!item)
        return;
    // Type and id are copied before podeSair because saving there rebuilds the tree and deletes
    // this item. Type 0 is the heading of the ungrouped properties, which opens no form.
    const int tipo = item->data(0, Qt::UserRole + 1).toInt();
    const qint64 id = item->data(0, Qt::UserRole).toLongLong();
    if (tipo == 0)
        return;
    const int qual = tipo == 1 ? Imovel : Grupo;
    if (qual == m_tipoRegistro && id == m_id && !m_editando)
        return;
    if (m_editando && !podeSair()) {
        // Leaving was refused, so the highlight goes back to the record that is still being
        // edited.
        selecionarNaLista(m_tipoRegistro, m_id);
        return;
    }
    if (qual == Imovel)
        carregarImovel(id);
    else
        carregarGrupo(id);
}

// Moves the highlight without loading anything, since signals are blocked. If the search or the
// inactive filter hides the row, the selection stays as it was.
void ImoveisView::selecionarNaLista(int tipo, qint64 id)
{
    if (tipo == 0 || id == 0)
        return;
    const int procurado = tipo == 1 ? 1 : 2;
    const bool antes = m_arvore->blockSignals(true);
    for (QTreeWidgetItemIterator it(m_arvore); *it; ++it) {
        if ((*it)->data(0, Qt::UserRole + 1).toInt() == procurado
            && (*it)->data(0, Qt::UserRole).toLongLong() == id) {
            m_arvore->setCurrentItem(*it);
            break;
        }
    }
    // Restores the earlier state instead of forcing signals on: atualizarLista calls this with
    // signals already blocked and needs them to stay so.
    m_arvore->blockSignals(antes);
}

void ImoveisView::atualizarBotoes()
{
    const bool salvo = m_tipoRegistro != Nada && m_id > 0;
    m_alterar->setVisible(!m_editando);
    m_alterar->setEnabled(salvo);
    m_cancelar->setVisible(m_editando);
    // A new record can be saved at once, while a saved one needs a difference: id 0 enables the
    // button, id 12 with no change does not.
    m_salvar->setEnabled(m_editando && (m_id == 0 || temMudancas()));
    if (m_ativo) {
        m_inativar->setText(QStringLiteral("Inativar"));
        m_inativar->setToolTip(
            QStringLiteral("Tira da lista sem apagar nada (dá para reativar depois)"));
    } else {
        m_inativar->setText(QStringLiteral("Reativar"));
        m_inativar->setToolTip(QStringLiteral("Volta a mostrar na lista"));
    }
    m_inativar->setEnabled(salvo && !m_editando);
    m_excluir->setToolTip(m_tipoRegistro == Grupo
            ? QStringLiteral("Apaga o prédio/condomínio. Só é possível sem imóveis dentro dele.")
            : QStringLiteral("Apaga o imóvel. Só é possível sem contratos, cotas ou lançamentos."));
    m_excluir->setEnabled(salvo && !m_editando);
    m_novoImovel->setEnabled(!m_editando);
    m_novoGrupo->setEnabled(!m_editando);
    m_fichaImovel->atualizarDireitos();
}

// Type and id are cleared before atualizarBotoes, which then disables the actions that need a
// saved record.
void ImoveisView::mostrarVazio()
{
    m_editando = false;
    m_tipoRegistro = Nada;
    m_id = 0;
    m_paginas->setCurrentIndex(0);
    definirTitulo(QStringLiteral("Escolha um imóvel ou um prédio/condomínio na lista."),
        QStringLiteral("Ou cadastre um novo pelos botões embaixo da lista."));
    atualizarBotoes();
}

void ImoveisView::excluir()
{
    if (m_tipoRegistro == Nada || m_id <= 0)
        return;
    const bool grupo = m_tipoRegistro == Grupo;
    // The reason is asked for before the confirmation, so nobody confirms a deletion that would be
    // refused. An empty text means there is no obstacle.
    const QString motivo
        = grupo ? Imoveis::motivoParaNaoExcluirGrupo(m_id) : Imoveis::motivoParaNaoExcluir(m_id);
    if (!motivo.isEmpty()) {
        Caixas::informar(this, QStringLiteral("Excluir"),
            (grupo ? QStringLiteral("Este prédio / condomínio / loteamento")
                   : QStringLiteral("Este imóvel"))
                + QStringLiteral(" não pode ser apagado: ") + motivo
                + QStringLiteral(". O histórico ficaria sem ele.\n\nUse \"Inativar\": sai da lista "
                                 "e nada se perde."));
        return;
    }
    // The question is rich text, so the title is escaped; a name containing "<" would otherwise be
    // read as markup.
    if (!Caixas::confirmar(this, QStringLiteral("Excluir"),
            QStringLiteral("Apagar <b>%1</b>?<br><br>Isso não tem volta.")
                .arg(titulo().toHtmlEscaped()),
            false, Caixas::Formato::Rico))
        return;
    QString erro;
    const bool ok
        = grupo ? Imoveis::excluirGrupo(m_id, &erro) : Imoveis::excluirImovel(m_id, &erro);
    if (!ok) {
        Caixas::alertar(
            this, QStringLiteral("Excluir"), QStringLiteral("Não foi possível apagar:\n") + erro);
        atualizarLista();
        return;
    }
    emit mudou();
    // Emptying the form first sets m_id to 0, so the rebuilt list does not look for the deleted
    // row.
    mostrarVazio();
    atualizarLista();
}

// Works as a toggle on m_ativo. Only inactivation asks for confirmation; reactivation goes
// straight to the write.
void ImoveisView::mudarAtivo()
{
    if (m_tipoRegistro == Nada || m_id <= 0)
        return;
    const bool grupo = m_tipoRegistro != Imovel;
    const bool inativar = m_ativo;
    if (inativar) {
        QString pergunta = QStringLiteral(
            "Inativar <b>%1</b>?<br><br>Sai da lista, mas nada é apagado. Dá para reativar "
            "depois (marque \"Mostrar também os inativos\").")
                               .arg(titulo().toHtmlEscaped());
        bool leu = true;
        // Groups skip the rental lookup. For a property, leu chooses between saying that it is
        // rented and saying that this could not be checked.
        if (!grupo && Imoveis::situacaoLocacao(m_id, &leu) != Imoveis::disponivel)
            pergunta += leu
                ? QStringLiteral("<br><br>Atenção: o imóvel ainda está <b>alugado</b> (contrato "
                                 "ativo).")
                : QStringLiteral("<br><br>Atenção: não foi possível ver se o imóvel "
                                 "ainda está <b>alugado</b>.");
        if (!Caixas::confirmar(
                this, QStringLiteral("Inativar"), pergunta, false, Caixas::Formato::Rico))
            return;
    }
    const qint64 id = m_id;
    QString erro;
    if (!Imoveis::definirAtivo(grupo, id, !inativar, &erro)) {
        Caixas::alertar(this, inativar ? QStringLiteral("Inativar") : QStringLiteral("Reativar"),
            QStringLiteral("Não foi possível gravar:\n") + erro);
        return;
    }
    emit mudou();
    // The record stays open only if its row will still be listed: after a reactivation, or with
    // inactive ones shown. Otherwise the form is emptied before the list is rebuilt.
    if (!inativar || m_mostrarInativos->isChecked()) {
        atualizarLista();
        if (grupo)
            carregarGrupo(id);
        else
            carregarImovel(id);
    } else {
        mostrarVazio();
        atualizarLista();
    }
}
