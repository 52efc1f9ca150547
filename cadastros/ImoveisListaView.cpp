/*
 * Builds the property list screen and handles what the user does on it: search, sorting, opening
 * and closing groups, and the actions on the chosen row. The model keeps the data and the visible
 * rows; the view keeps the widgets, the sort choice and two sets of group ids. New data goes
 * through atualizar, which reads and then rebuilds, while a new search text or a toggled group
 * goes through filtrar, which rebuilds from what was already read. Both end in montarTabela, which
 * finds the chosen record again by id, since row numbers change between rebuilds.
 */
#include "ImoveisListaView.h"

#include "AvisoDeDados.h"

#include "Caixas.h"
#include "Colunas.h"
#include "FichaDialog.h"
#include "ImoveisExtensoes.h"
#include "ImoveisListaModelo.h"
#include "ImoveisView.h"
#include "OrdemLista.h"
#include "PermissoesTela.h"
#include "TeclaEnter.h"
#include "Telas.h"

#include <QCheckBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Two sets are saved instead of one, so that a group in neither can be told apart from one the
// user closed; grupoAberto then applies the default.
const QString chaveAbertos = QStringLiteral("imoveis/grupos_abertos");
const QString chaveFechados = QStringLiteral("imoveis/grupos_fechados");
const QString prefixoOrdem = QStringLiteral("imoveis");
constexpr int colunasLista = ImoveisListaModelo::colunas;
constexpr int kLimiteColuna = 40;

// Skipping empty parts matters: a key never written, or an empty set saved as an empty text, gives
// an empty set and not one holding id 0. "12,7" gives {12, 7}.
QSet<qint64> lerIds(const QString& chave)
{
    QSet<qint64> r;
    const QStringList partes
        = QSettings().value(chave).toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& p : partes)
        r.insert(p.trimmed().toLongLong());
    return r;
}

// Inverse of lerIds. QSet has no fixed order, so the same ids may be written in a different order
// each time, which makes no difference when they are read back into a set.
QString juntarIds(const QSet<qint64>& ids)
{
    QStringList partes;
    for (qint64 id : ids)
        partes << QString::number(id);
    return partes.join(QLatin1Char(','));
}

} // namespace

ImoveisListaView::ImoveisListaView(QWidget* parent)
    : TelaBase(parent)
{
    // Dados de outro computador aplicados: a lista se atualiza.
    connect(AvisoDeDados::instancia(), &AvisoDeDados::dadosRecebidos, this,
        &ImoveisListaView::atualizar);
    // montar comes first because atualizar uses the model, the search box and the table that it
    // creates.
    montar();
    atualizar();
}

void ImoveisListaView::montar()
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(18, 14, 18, 14);
    auto* titulo = new QLabel(QStringLiteral("Imóveis"));
    titulo->setObjectName(QStringLiteral("tituloTela"));
    titulo->setTextFormat(Qt::PlainText);
    titulo->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    titulo->setStyleSheet(QStringLiteral(
        "font-size: 18px; font-weight: bold; color: palette(window-text); margin-bottom: 14px;"));
    titulo->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    v->addWidget(titulo);
    auto* explica = new QLabel(QStringLiteral(
        "Cada <b>imóvel</b> que você aluga ou administra (sala, casa, apartamento, barracão, loja, "
        "terreno...). Imóveis de um mesmo prédio ficam juntos num <b>prédio</b> (só para agrupar) "
        "ou num <b>condomínio</b> (com CNPJ, síndico e cotas). Dois cliques abrem a ficha."));
    explica->setWordWrap(true);
    explica->setTextFormat(Qt::RichText);
    v->addWidget(explica);

    auto* linhaBusca = new QHBoxLayout;
    m_busca = new QLineEdit;
    m_busca->setObjectName(QStringLiteral("buscaImoveis"));
    m_busca->setPlaceholderText(
        QStringLiteral("Buscar por nome, endereço, matrícula ou proprietário"));
    m_busca->setClearButtonEnabled(true);
    auto* abrirTodos = new QPushButton(QStringLiteral("▾ Abrir todos"));
    abrirTodos->setToolTip(
        QStringLiteral("Mostra os imóveis de todos os prédios, condomínios e loteamentos"));
    auto* fecharTodos = new QPushButton(QStringLiteral("▸ Fechar todos"));
    fecharTodos->setToolTip(
        QStringLiteral("Mostra só a linha de cada prédio, condomínio e loteamento"));
    m_inativos = new QCheckBox(QStringLiteral("Mostrar também os inativos"));
    linhaBusca->addWidget(m_busca, 1);
    linhaBusca->addWidget(abrirTodos);
    linhaBusca->addWidget(fecharTodos);
    linhaBusca->addWidget(m_inativos);
    v->addLayout(linhaBusca);

    // Loaded before the first atualizar, so the first rows already appear with the groups as the
    // user left them.
    m_abertos = lerIds(chaveAbertos);
    m_fechados = lerIds(chaveFechados);

    m_tabela = new QTableView;
    m_tabela->setObjectName(QStringLiteral("tabelaImoveis"));
    // setModel does not take ownership of the model, so the view is its parent and destroys it.
    m_modelo = new ImoveisListaModelo(this);
    m_tabela->setModel(m_modelo);
    m_tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tabela->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tabela->verticalHeader()->hide();
    m_tabela->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    // Um dono ou nome comprido não empurra "Situação" para fora da tela.
    Colunas::limitarAoMedir(m_tabela, kLimiteColuna);
    OrdemLista::carregar(
        m_tabela->horizontalHeader(), prefixoOrdem, colunasLista, &m_colunaOrdem, &m_decrescente);
    connect(m_tabela->horizontalHeader(), &QHeaderView::sectionClicked, this,
        &ImoveisListaView::ordenarPorColuna);
    // carregar has just filled the column and direction through the pointers. The model has no
    // rows yet; it keeps the order for the rows built later.
    m_modelo->sort(m_colunaOrdem, m_decrescente ? Qt::DescendingOrder : Qt::AscendingOrder);
    v->addWidget(m_tabela, 1);
    m_contagem = new QLabel;
    m_contagem->setObjectName(QStringLiteral("contagemImoveis"));
    m_contagem->setStyleSheet(QStringLiteral("color: palette(mid);"));
    v->addWidget(m_contagem);

    m_novoImovel = Telas::botao(QStringLiteral("Novo imóvel"));
    m_novoGrupo = Telas::botao(QStringLiteral("Novo prédio / condomínio / loteamento"),
        QStringLiteral("Cadastrar um prédio (para agrupar as salas/apartamentos), um condomínio ou "
                       "um loteamento (os lotes à venda, com a planta)"));
    m_exibir
        = Telas::botao(QStringLiteral("Exibir"), QStringLiteral("Abre a ficha para ver (travada)"));
    m_alterar = Telas::botao(
        QStringLiteral("Alterar"), QStringLiteral("Abre a ficha já liberada para mudar"));
    m_inativar = Telas::botao(QStringLiteral("Inativar"));
    m_excluir = Telas::botao(QStringLiteral("Excluir"));
    auto* linhaBotoes = new QHBoxLayout;
    linhaBotoes->addStretch();
    for (QPushButton* b : {m_novoImovel, m_novoGrupo, m_exibir, m_alterar, m_inativar, m_excluir})
        linhaBotoes->addWidget(b);
    linhaBotoes->addStretch();
    v->addLayout(linhaBotoes);

    // A keystroke only rebuilds the rows from what was read, with no new query, while the inactive
    // checkbox reads everything again.
    connect(m_busca, &QLineEdit::textChanged, this, &ImoveisListaView::filtrar);
    connect(m_inativos, &QCheckBox::toggled, this, &ImoveisListaView::atualizar);
    // setModel is what creates this selection model, so the connection has to come after it, and
    // would have to be made again if the table ever got another model.
    connect(m_tabela->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &ImoveisListaView::atualizarBotoes);
    connect(m_tabela, &QTableView::clicked, this, &ImoveisListaView::cliqueNaCelula);
    TeclaEnter::abrirComEnter(m_tabela);
    connect(m_tabela, &QTableView::doubleClicked, this, &ImoveisListaView::duploClique);
    // idGrupo is the group the selected row appears in, so the new property starts inside it; with
    // a loose property or nothing selected it is 0.
    connect(m_novoImovel, &QPushButton::clicked, this,
        [this] { abrirFicha(false, 0, true, selecionado().idGrupo); });
    connect(m_novoGrupo, &QPushButton::clicked, this, [this] { abrirFicha(true, 0, true, 0); });
    connect(m_exibir, &QPushButton::clicked, this, [this] {
        const Selecao s = selecionado();
        if (s.id > 0)
            abrirFicha(s.ehGrupo, s.id, false, 0);
    });
    connect(m_alterar, &QPushButton::clicked, this, [this] {
        const Selecao s = selecionado();
        if (s.id > 0)
            abrirFicha(s.ehGrupo, s.id, true, 0);
    });
    connect(m_inativar, &QPushButton::clicked, this, &ImoveisListaView::inativarSelecionado);
    connect(m_excluir, &QPushButton::clicked, this, &ImoveisListaView::excluirSelecionado);
    connect(abrirTodos, &QPushButton::clicked, this, [this] { abrirOuFecharTodos(true); });
    connect(fecharTodos, &QPushButton::clicked, this, [this] { abrirOuFecharTodos(false); });
}

// Toggles a group only when the click falls on the arrow of a group row. The new state is the
// opposite of grupoAberto, not of what is drawn: during a search every group is drawn open, so a
// click then changes only what will show once the search is cleared.
void ImoveisListaView::cliqueNaCelula(const QModelIndex& indice)
{
    if (indice.column() != 0 || !indice.data(ImoveisListaModelo::PapelGrupo).toBool()
        || !cliqueNaSetinha(m_tabela, indice.row()))
        return;
    const qint64 id = indice.data(ImoveisListaModelo::PapelId).toLongLong();
    definirGrupoAberto(id, !grupoAberto(id, indice.data(ImoveisListaModelo::PapelLote).toBool()));
}

// Clicking the arrow twice quickly must not open the form as well. The zone is tested on any row,
// so the left edge of column 0 does nothing on a property row either.
void ImoveisListaView::duploClique(const QModelIndex& indice)
{
    if (indice.column() == 0 && cliqueNaSetinha(m_tabela, indice.row()))
        return;
    // click() does nothing on a disabled button, so the form opens only when atualizarBotoes has
    // enabled it.
    m_exibir->click();
}

// The clicked signal brings the index but not the position, so this reads the cursor now and must
// be called while the click is being handled. Only x counts: in a cell starting at 0, x from 0 to
// 26 is the arrow. visualRect follows horizontal scrolling, so the zone moves with the column.
bool ImoveisListaView::cliqueNaSetinha(QTableView* tabela, int linha)
{
    const QPoint p = tabela->viewport()->mapFromGlobal(QCursor::pos());
    const QRect celula = tabela->visualRect(tabela->model()->index(linha, 0));
    return p.x() >= celula.left() && p.x() <= celula.left() + 26;
}

// With no current row the default Selecao comes back; callers test id > 0 to know whether
// something is chosen.
ImoveisListaView::Selecao ImoveisListaView::selecionado() const
{
    Selecao s;
    const QModelIndex atual = m_tabela->currentIndex();
    if (!atual.isValid())
        return s;
    // The roles are in column 0 alone, so the answer is the same whichever cell of the row is
    // current.
    const QModelIndex i = atual.siblingAtColumn(0);
    s.ehGrupo = i.data(ImoveisListaModelo::PapelGrupo).toBool();
    s.id = i.data(ImoveisListaModelo::PapelId).toLongLong();
    s.idGrupo = i.data(ImoveisListaModelo::PapelIdGrupo).toLongLong();
    s.ativo = i.data(ImoveisListaModelo::PapelAtivo).toBool();
    return s;
}

// A record left out by the filter, or inside a closed group, has no row: linhaDe gives -1 and the
// table stays as it is.
void ImoveisListaView::selecionar(bool ehGrupo, qint64 id)
{
    const int r = m_modelo->linhaDe(ehGrupo, id);
    if (r < 0)
        return;
    m_tabela->selectRow(r);
    m_tabela->scrollTo(m_modelo->index(r, 0));
}

// Runs on each selection change and again at the end of montarTabela, because a rebuild that
// leaves nothing chosen may send no signal.
void ImoveisListaView::atualizarBotoes()
{
    const Selecao s = selecionado();
    const bool tem = s.id > 0;
    m_exibir->setEnabled(tem);
    m_alterar->setEnabled(tem);
    m_inativar->setEnabled(tem);
    if (tem && !s.ativo) {
        m_inativar->setText(QStringLiteral("Reativar"));
        m_inativar->setToolTip(QStringLiteral("Volta a mostrar na lista"));
    } else {
        m_inativar->setText(QStringLiteral("Inativar"));
        m_inativar->setToolTip(
            QStringLiteral("Tira da lista sem apagar nada (dá para reativar depois)"));
    }
    // An empty reason means the record can be deleted; otherwise the same text disables the button
    // and explains why in its tooltip. With nothing selected the question is not asked.
    const QString motivo = !tem ? QString()
        : s.ehGrupo             ? Imoveis::motivoParaNaoExcluirGrupo(s.id)
                                : Imoveis::motivoParaNaoExcluir(s.id);
    m_excluir->setEnabled(tem && motivo.isEmpty());
    if (!motivo.isEmpty())
        m_excluir->setToolTip(QStringLiteral("Não dá para excluir: ") + motivo
            + QStringLiteral(". Use \"Inativar\" (sai da lista e nada se perde)."));
    else
        m_excluir->setToolTip(tem && s.ehGrupo
                ? QStringLiteral(
                    "Apaga o prédio / condomínio / loteamento (não tem nada ligado a ele).")
                : QStringLiteral("Apaga o imóvel (não tem nada ligado a ele)."));
    m_novoImovel->setToolTip(s.idGrupo > 0
            ? QStringLiteral("Cadastrar um imóvel neste prédio/condomínio")
            : QStringLiteral("Cadastrar um imóvel (avulso, ou escolha o prédio na ficha)"));
}

// The user's choice beats the default, which is open for buildings and condominiums and closed for
// loteamentos. Loteamento 8 in neither set is closed; after definirGrupoAberto(8, true) it is in
// m_abertos and open. An id found in both sets would count as open.
bool ImoveisListaView::grupoAberto(qint64 id, bool loteamento) const
{
    if (m_abertos.contains(id))
        return true;
    if (m_fechados.contains(id))
        return false;
    return !loteamento;
}

// Both sets are written together because a toggle moves an id from one to the other.
void ImoveisListaView::salvarGruposAbertos() const
{
    QSettings ajustes;
    ajustes.setValue(chaveAbertos, juntarIds(m_abertos));
    ajustes.setValue(chaveFechados, juntarIds(m_fechados));
}

void ImoveisListaView::definirGrupoAberto(qint64 id, bool abrir)
{
    if (abrir) {
        m_abertos.insert(id);
        m_fechados.remove(id);
    } else {
        m_fechados.insert(id);
        m_abertos.remove(id);
    }
    salvarGruposAbertos();
    // Noted before the rebuild changes the row numbers. If the chosen property was inside the
    // group just closed, selecionar finds no row for it.
    const Selecao s = selecionado();
    filtrar();
    selecionar(s.ehGrupo, s.id);
}

void ImoveisListaView::abrirOuFecharTodos(bool abrir)
{
    // Held by value because the model returns a reference to its own list, which the rebuild below
    // fills again.
    const QList<QPair<qint64, bool>> grupos = m_modelo->gruposMontados();
    for (const auto& g : grupos) {
        if (abrir) {
            m_abertos.insert(g.first);
            m_fechados.remove(g.first);
        } else {
            m_fechados.insert(g.first);
            m_abertos.remove(g.first);
        }
    }
    // The sets are already right at this point. Repeating the change for the first group alters
    // nothing in them, but saves and rebuilds once for all: 30 groups cost one rebuild, not 30.
    // With no groups there is nothing to save.
    if (!grupos.isEmpty())
        definirGrupoAberto(grupos.first().first, abrir);
}

// alternar updates the column and direction through the pointers; when it returns false the rows
// stay as they are. Sorting needs no reading or filtering, so the model only reorders what it
// shows, and the current row is scrolled back into view.
void ImoveisListaView::ordenarPorColuna(int coluna)
{
    if (OrdemLista::alternar(m_tabela->horizontalHeader(), prefixoOrdem, colunasLista, coluna,
            &m_colunaOrdem, &m_decrescente)) {
        m_modelo->sort(m_colunaOrdem, m_decrescente ? Qt::DescendingOrder : Qt::AscendingOrder);
        if (m_tabela->currentIndex().isValid())
            m_tabela->scrollTo(m_tabela->currentIndex());
    }
}

// An id of 0 or less asks for a new record, and idGrupo is then the group a new property starts
// in. For an existing record, editar decides whether the form opens unlocked.
void ImoveisListaView::abrirFicha(bool ehGrupo, qint64 id, bool editar, qint64 idGrupo)
{
    // O lote (e o que mais for registrado) abre na ficha de quem cuida dele.
    bool mudouFora = false;
    // True means the request was already handled there, even when nothing was changed; only
    // mudouFora says whether the list needs a new reading.
    if (!ehGrupo && ImoveisExtensoes::abrirDeOutroJeito(this, id, idGrupo, editar, &mudouFora)) {
        if (mudouFora)
            atualizar();
        return;
    }
    auto* ficha = new ImoveisView(nullptr, ImoveisView::Modo::Embutida);
    FichaDialog dialogo(this, ficha, QSize(900, 720));
    PermissoesTela::aplicar(ficha, QStringLiteral("imoveis"));
    if (aoCriarFicha)
        aoCriarFicha(ficha);
    bool mudou = false;
    // mudou is a local captured by reference. That works because exec returns only when the dialog
    // closes, and it makes several saves in one visit cost a single refresh.
    connect(ficha, &ImoveisView::mudou, this, [&mudou] { mudou = true; });
    if (id <= 0) {
        if (ehGrupo)
            ficha->novoGrupo();
        else
            ficha->novoImovel(idGrupo);
    } else if (ehGrupo) {
        ficha->abrirGrupo(id, editar);
    } else {
        ficha->abrirImovel(id, editar);
    }
    // Asked for only after the record is opened, so the form can answer for what it now holds.
    const QString titulo = ficha->titulo();
    dialogo.setWindowTitle(titulo.isEmpty() ? QStringLiteral("Imóvel") : titulo);
    dialogo.ajustarAoConteudo(true);
    // Installed on the widget inside each scroll area, so the dialog sees its events before the
    // widget does; an area with no content returns null and is skipped.
    for (QScrollArea* area : dialogo.findChildren<QScrollArea*>())
        if (area->widget())
            area->widget()->installEventFilter(&dialogo);
    dialogo.exec();
    if (mudou)
        atualizar();
}

// Runs acao on a form that is never shown. The form is deleted as soon as acao returns, so acao
// must finish its work before returning and keep no pointer to it. The refresh happens even when
// acao changed nothing; with no selection, nothing runs at all.
void ImoveisListaView::comFichaEscondida(
    const std::function<void(ImoveisView*, const Selecao&)>& acao)
{
    const Selecao s = selecionado();
    if (s.id <= 0)
        return;
    // Uma ficha escondida faz o trabalho: as perguntas e regras ficam num lugar só.
    auto* ficha = new ImoveisView(this, ImoveisView::Modo::Embutida);
    ficha->hide();
    if (aoCriarFicha)
        aoCriarFicha(ficha);
    acao(ficha, s);
    delete ficha;
    atualizar();
}

// With inactive records hidden, the row just inactivated leaves the list and selecionar does
// nothing; with them shown, it stays and is chosen again.
void ImoveisListaView::inativarSelecionado()
{
    const Selecao antes = selecionado();
    comFichaEscondida(
        [](ImoveisView* ficha, const Selecao& s) { ficha->mudarAtivoRegistro(s.ehGrupo, s.id); });
    if (antes.id > 0)
        selecionar(antes.ehGrupo, antes.id);
}

// Nothing is selected again here: montarTabela already looks for the same id, and finds it if the
// record was not deleted.
void ImoveisListaView::excluirSelecionado()
{
    comFichaEscondida(
        [](ImoveisView* ficha, const Selecao& s) { ficha->excluirRegistro(s.ehGrupo, s.id); });
}

void ImoveisListaView::atualizar()
{
    QString erro;
    const bool leu = m_modelo->ler(&erro);
    // Also runs after a failed reading, so the table is already empty when the message appears and
    // no old rows stay behind.
    montarTabela();
    if (!leu)
        Caixas::alertar(this, QStringLiteral("Imóveis"),
            QStringLiteral("Não foi possível ler a lista de imóveis:\n") + erro);
}

void ImoveisListaView::filtrar()
{
    // A failed reading leaves lido() false, so the next key typed in the search tries to read
    // again.
    if (!m_modelo->lido()) {
        atualizar();
        return;
    }
    montarTabela();
}

void ImoveisListaView::montarTabela()
{
    const Selecao antes = selecionado();
    {
        // Replacing the rows may move the selection several times, and each move would make
        // atualizarBotoes ask for a deletion reason. The blocker ends with this block, so the
        // selection made further down is announced as usual.
        const QSignalBlocker b(m_tabela->selectionModel());
        ImoveisListaModelo::Filtro f;
        f.busca = m_busca->text().trimmed();
        f.inativos = m_inativos->isChecked();
        // The model asks back for each group's state, so the two sets stay in one place, here.
        f.aberto = [this](qint64 id, bool loteamento) { return grupoAberto(id, loteamento); };
        m_modelo->montar(f);
    }
    Colunas::restaurar(m_tabela);
    // Set again after restaurar, so column 3 ends up taking the free width whatever mode it had
    // been left in.
    m_tabela->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    const int imoveis = m_modelo->imoveisMostrados();
    const int grupos = m_modelo->gruposMostrados();
    // Only exactly 1 takes the singular: 1 and 0 give "1 imóvel · 0 prédios/condomínios".
    m_contagem->setText(
        QStringLiteral("%1 %2 · %3 %4")
            .arg(imoveis)
            .arg(imoveis == 1 ? QStringLiteral("imóvel") : QStringLiteral("imóveis"))
            .arg(grupos)
            .arg(grupos == 1 ? QStringLiteral("prédio/condomínio")
                             : QStringLiteral("prédios/condomínios")));
    if (antes.id > 0)
        selecionar(antes.ehGrupo, antes.id);
    atualizarBotoes();
    // Sent on every rebuild, so also after a search keystroke or a toggled group, not only when
    // the data changed.
    emit listaMudou();
}
