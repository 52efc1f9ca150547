/*
 * Shows the lots of one subdivision as a filtered table beside a map, with the buttons that
 * import, mark and open them. carregarLoteamentos picks the subdivision, then loads its plan and
 * drawing, then calls atualizarLotes, the central refresh that rebuilds the table, map, summary
 * and buttons. Most signals lead back to that refresh, passing the selected lot so the selection
 * survives. The steps share m_atual, m_lotes, m_contornos and the flags that record failed reads;
 * m_atual has to be set before anything is loaded.
 */
#include "LoteamentosView.h"

#include "AvisoDeDados.h"
#include "Caixas.h"
#include "Colunas.h"
#include "LoteamentosAcoes.h"
#include "MapaLotesWidget.h"
#include "PermissoesTela.h"
#include "Relogio.h"
#include "Temas.h"
#include "Texto.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Filter value kept in the same item data as the situation codes; atualizarLotes tests for it
// apart, since it asks about the place on the map and not about the situation.
const QString semMarca = QStringLiteral("#sem_marca");

QLabel* rotuloRico()
{
    auto* l = new QLabel;
    l->setWordWrap(true);
    l->setTextFormat(Qt::RichText);
    return l;
}

// The item comes back without an owner; setItem then hands it to the table, which deletes it when
// the rows are removed.
QTableWidgetItem* celula(const QString& texto, bool numero = false)
{
    auto* i = new QTableWidgetItem(texto);
    if (numero)
        i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return i;
}

// A dica da situação: a pessoa ligada ao lote e a data da reserva.
QString dicaDaSituacao(
    const Loteamentos::Lote& l, const QString& situacao, const QHash<qint64, QString>& nomes)
{
    // Empty when the id is not in the hash, as when the names could not be read; the tip then
    // appears without the person.
    const QString nome = nomes.value(l.idInteressado);
    if (situacao == QLatin1String("aguardando") && l.idInteressado > 0)
        return QStringLiteral("Aguardando: ") + nome;
    // The buyer is named here only when the lot has no sale linked to it (idVenda below 1).
    if (situacao == QLatin1String("vendido") && l.idVenda < 1 && l.idInteressado > 0)
        return QStringLiteral("Comprador: ") + nome;
    // Without a valid date there is no tip at all; with one, the person is added only if the lot
    // has an interested party.
    if (situacao == QLatin1String("reservado") && l.reservadoAte.isValid())
        return QStringLiteral("Reservado até ")
            + l.reservadoAte.toString(QStringLiteral("dd/MM/yyyy"))
            + (l.idInteressado > 0 ? QStringLiteral(" para ") + nome : QString());
    return {};
}

} // namespace

// The order matters: montar creates the widgets, ligar connects them and carregarLoteamentos fills
// them. Asking for group 0 selects the first subdivision in the list.
LoteamentosView::LoteamentosView(QWidget* pai)
    : TelaBase(pai)
{
    setObjectName(QStringLiteral("LoteamentosView"));
    // Incoming data reloads the lots and keeps the selected one; the plan and the drawing are not
    // read again here.
    connect(AvisoDeDados::instancia(), &AvisoDeDados::dadosRecebidos, this,
        [this] { atualizarLotes(loteSelecionado()); });
    montar();
    ligar();
    carregarLoteamentos(0);
    PermissoesTela::aplicar(this, QStringLiteral("imoveis"));
}

void LoteamentosView::montar()
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(18, 14, 18, 14);
    m_titulo = rotuloTitulo(QStringLiteral("Loteamentos"), this);
    // The title receives the name and city from the database, so characters such as < must show as
    // typed and not act as markup.
    m_titulo->setTextFormat(Qt::PlainText);
    v->addWidget(m_titulo);
    auto* intro = rotuloRico();
    intro->setText(QStringLiteral(
        "A <b>planta</b> do loteamento com um marcador em cada lote, na cor da situação "
        "(disponível, reservado, aguardando resposta, em negociação, vendido), e os dados de cada "
        "lote. Cada lote é um imóvel \"terreno\" (aparece em <b>Imóveis</b>, embaixo do "
        "loteamento): a venda segue em <b>Vendas</b> e o anúncio em <b>Anúncios</b>."));
    v->addWidget(intro);

    auto* acoes = new QHBoxLayout;
    m_planta = new QPushButton(QStringLiteral("Planta..."));
    m_planta->setToolTip(
        QStringLiteral("Põe (ou troca) a planta do loteamento: uma imagem (JPG, PNG) ou o PDF"));
    m_desenho = new QPushButton(QStringLiteral("Desenho (DWG ou DXF)..."));
    m_desenho->setToolTip(QStringLiteral(
        "O desenho dos lotes, do DWG ou do DXF do topógrafo: cada lote pintado inteiro na planta"));
    m_limparDesenho = new QPushButton(QStringLiteral("Limpar o desenho..."));
    m_limparDesenho->setToolTip(QStringLiteral("Apaga o desenho importado (os contornos dos "
                                               "lotes e o fundo), para importar de novo do zero"));
    m_importar = new QPushButton(QStringLiteral("Importar lotes..."));
    m_importar->setToolTip(QStringLiteral("Cadastra os lotes de uma planilha (CSV): quadra; lote; "
                                          "área; declividade [; frente; fundos; valor]"));
    for (QPushButton* b : {m_planta, m_desenho, m_limparDesenho, m_importar})
        acoes->addWidget(b);
    acoes->addStretch();
    v->addLayout(acoes);

    auto* divisao = new QSplitter(Qt::Horizontal);
    divisao->addWidget(montarLista());
    divisao->addWidget(montarMapa());
    // Spare width is shared 2 to 5: of 700 extra pixels the list takes about 200 and the map 500,
    // within the minimum width that atualizarLotes gives the table.
    divisao->setStretchFactor(0, 2);
    divisao->setStretchFactor(1, 5);
    v->addWidget(divisao, 1);
}

QWidget* LoteamentosView::montarLista()
{
    auto* lado = new QWidget;
    auto* v = new QVBoxLayout(lado);
    v->setContentsMargins(0, 6, 6, 0);
    auto* filtros = new QHBoxLayout;
    m_filtroQuadra = new QComboBox;
    m_filtroQuadra->setObjectName(QStringLiteral("filtroQuadra"));
    // Empty data means "no filter". This item stays at index 0, and refazerFiltroDeQuadras only
    // replaces what comes after it.
    m_filtroQuadra->addItem(QStringLiteral("Todas as quadras"), QString());
    m_filtroSituacao = new QComboBox;
    m_filtroSituacao->setObjectName(QStringLiteral("filtroSituacao"));
    m_filtroSituacao->addItem(QStringLiteral("Todas as situações"), QString());
    for (const Loteamentos::Situacao& s : Loteamentos::situacoes())
        m_filtroSituacao->addItem(s.rotulo, s.codigo);
    m_filtroSituacao->addItem(QStringLiteral("Ainda sem marca na planta"), semMarca);
    filtros->addWidget(m_filtroQuadra);
    filtros->addWidget(m_filtroSituacao, 1);
    v->addLayout(filtros);

    m_tabela = new QTableWidget(0, 7);
    m_tabela->setObjectName(QStringLiteral("tabelaLotes"));
    m_tabela->setHorizontalHeaderLabels({QStringLiteral("Quadra"), QStringLiteral("Lote"),
        QStringLiteral("Área"), QStringLiteral("Decliv."), QStringLiteral("Valor"),
        QStringLiteral("Situação"), QStringLiteral("Planta")});
    m_tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
    // loteSelecionado takes the row of the first selected cell, so it relies on whole rows and a
    // single selection.
    m_tabela->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tabela->verticalHeader()->hide();
    m_tabela->horizontalHeader()->setStretchLastSection(true);
    v->addWidget(m_tabela, 1);

    m_resumo = rotuloRico();
    m_resumo->setObjectName(QStringLiteral("resumoLotes"));
    v->addWidget(m_resumo);

    auto* botoes = new QHBoxLayout;
    m_novoLote = new QPushButton(QStringLiteral("Novo lote"));
    m_abrirLote = new QPushButton(QStringLiteral("Abrir lote"));
    m_marcar = new QPushButton(QStringLiteral("Marcar na planta"));
    // The pressed state drives the marking mode: ligar connects toggled to definirModoMarcar, so a
    // second click ends it.
    m_marcar->setCheckable(true);
    m_marcar->setToolTip(QStringLiteral(
        "Escolha o lote na lista e clique na planta onde ele fica. Depois de marcar, a lista "
        "passa para o próximo lote sem marca. Clique de novo aqui (ou Esc) para parar."));
    for (QPushButton* b : {m_novoLote, m_abrirLote, m_marcar})
        botoes->addWidget(b);
    v->addLayout(botoes);
    return lado;
}

QWidget* LoteamentosView::montarMapa()
{
    auto* lado = new QWidget;
    // Kept as a member because montarBarraDaPlanta may add another row under the map later.
    m_colunaDoMapa = new QVBoxLayout(lado);
    m_colunaDoMapa->setContentsMargins(6, 6, 0, 0);
    m_aviso = new QLabel;
    m_aviso->setObjectName(QStringLiteral("avisoMarcar"));
    m_aviso->setWordWrap(true);
    m_aviso->setTextFormat(Qt::RichText);
    m_aviso->setStyleSheet(QStringLiteral("background: rgba(28, 126, 214, 0.15); border: 1px "
                                          "solid #1c7ed6; border-radius: 4px; padding: 4px 8px;"));
    // Takes no room until it is shown; aoSelecionarLote only writes its text.
    m_aviso->hide();
    m_colunaDoMapa->addWidget(m_aviso);
    m_mapa = new MapaLotesWidget;
    m_mapa->setObjectName(QStringLiteral("mapaLotes"));
    m_colunaDoMapa->addWidget(m_mapa, 1);

    m_legenda = new QHBoxLayout;
    for (const Loteamentos::Situacao& s : Loteamentos::situacoes()) {
        auto* l = new QLabel(QStringLiteral("<span style='color:%1; font-size:16px'>●</span> %2")
                                 .arg(s.cor.name(), s.rotulo));
        l->setTextFormat(Qt::RichText);
        m_legenda->addWidget(l);
    }
    m_legenda->addStretch();
    m_verDesenho = new QCheckBox(QStringLiteral("Desenho dos lotes"));
    // Set before ligar connects the box, so this first check does not trigger a refresh.
    m_verDesenho->setChecked(true);
    m_verDesenho->setToolTip(
        QStringLiteral("Marcado: os lotes pintados inteiros (do desenho do topógrafo). "
                       "Desmarcado: a imagem da planta, com os marcadores."));
    m_girar = new QPushButton(QStringLiteral("Girar a planta"));
    m_girar->setToolTip(QStringLiteral(
        "Gira a planta 90° no sentido do relógio (as marcas dos lotes giram junto)"));
    m_verInteira = new QPushButton(QStringLiteral("Ver a planta inteira"));
    m_verInteira->setToolTip(QStringLiteral(
        "Volta o zoom para a planta inteira (a rodinha do mouse aproxima; arrastar move)"));
    m_legenda->addWidget(m_verDesenho);
    m_legenda->addWidget(m_girar);
    m_legenda->addWidget(m_verInteira);
    m_colunaDoMapa->addLayout(m_legenda);
    return lado;
}

// Needs the widgets from montar, since connect reads the member pointers at once.
void LoteamentosView::ligar()
{
    connect(m_planta, &QPushButton::clicked, this, &LoteamentosView::escolherPlanta);
    connect(m_desenho, &QPushButton::clicked, this,
        [this] { aoImportarDesenho(LoteamentosAcoes::importarDesenho); });
    connect(m_limparDesenho, &QPushButton::clicked, this,
        [this] { aoImportarDesenho(LoteamentosAcoes::limparDesenho); });
    // After a successful import everything is read again for the same subdivision; the reload ends
    // with atualizarLotes(0), so no lot stays selected.
    connect(m_importar, &QPushButton::clicked, this, [this] {
        if (LoteamentosAcoes::importarPlanilha(this, m_atual))
            carregarLoteamentos(m_atual);
    });
    // A filter change reads the lots again and keeps the selection if that lot still passes the
    // filter.
    for (QComboBox* filtro : {m_filtroQuadra, m_filtroSituacao})
        connect(filtro, &QComboBox::currentIndexChanged, this,
            [this] { atualizarLotes(loteSelecionado()); });
    // atualizarLotes clears, refills and reselects the table; without this flag each of those
    // changes would run aoSelecionarLote on a half-filled table.
    connect(m_tabela, &QTableWidget::itemSelectionChanged, this, [this] {
        if (!m_recarregando)
            aoSelecionarLote();
    });
    connect(
        m_tabela, &QTableWidget::cellDoubleClicked, this, [this] { abrirLote(loteSelecionado()); });
    // Id 0 stands for a new lot, which is why the open button below checks for an id above 0: with
    // nothing selected it would otherwise start a new one.
    connect(m_novoLote, &QPushButton::clicked, this, [this] { abrirLote(0); });
    connect(m_abrirLote, &QPushButton::clicked, this, [this] {
        if (const qint64 id = loteSelecionado(); id > 0)
            abrirLote(id);
    });
    connect(m_marcar, &QPushButton::toggled, this, &LoteamentosView::definirModoMarcar);
    connect(m_verDesenho, &QCheckBox::toggled, this, [this](bool desenho) {
        // Marking stops before the view changes, because atualizarBotoes allows it only while the
        // map is not using the drawing.
        definirModoMarcar(false);
        m_mapa->setModoDesenho(desenho);
        atualizarLotes(loteSelecionado());
    });
    connect(m_girar, &QPushButton::clicked, this, &LoteamentosView::girarPlanta);
    connect(m_verInteira, &QPushButton::clicked, m_mapa, &MapaLotesWidget::ajustarVista);
    // A lot hidden by the filters has no row to select but is still opened, since the map receives
    // all the lots.
    connect(m_mapa, &MapaLotesWidget::loteClicado, this, [this](qint64 id) {
        for (int r = 0; r < m_tabela->rowCount(); ++r)
            if (m_tabela->item(r, 0)->data(Qt::UserRole).toLongLong() == id)
                m_tabela->selectRow(r);
        abrirLote(id);
    });
    connect(m_mapa, &MapaLotesWidget::pontoClicado, this, &LoteamentosView::marcarPonto);
}

// Shared by importing and clearing: both actions have the same signature and return true when
// there is something to reload. Only the drawing and the lots are refreshed; the plan stays as
// loaded.
void LoteamentosView::aoImportarDesenho(bool (*acao)(QWidget*, qint64))
{
    if (m_atual <= 0 || !acao(this, m_atual))
        return;
    const Loteamentos::Desenho d = Loteamentos::carregarDesenho(m_atual, &m_desenhoLido);
    // Only the ids of the lots with a contour are kept here; the full drawing goes to the map.
    m_contornos = QSet<qint64>(d.contornos.keyBegin(), d.contornos.keyEnd());
    m_mapa->setDesenho(d);
    atualizarLotes(loteSelecionado());
}

// Falls back to the first subdivision when the one asked for is not listed: with ids 4, 7 and 9,
// asking for 7 gives 7, while 0 or 12 gives 4. An empty list gives 0, which the loading steps
// treat as nothing chosen.
void LoteamentosView::carregarLoteamentos(qint64 idGrupo)
{
    m_loteamentos = Loteamentos::listar(&m_listaLida);
    qint64 atual = m_loteamentos.isEmpty() ? 0 : m_loteamentos.first().id;
    for (const Loteamentos::Loteamento& l : m_loteamentos)
        if (idGrupo > 0 && l.id == idGrupo)
            atual = idGrupo;
    definirAtual(atual);
    carregarDesenhoEPlanta();
    atualizarLotes(0);
}

void LoteamentosView::definirAtual(qint64 idGrupo)
{
    m_atual = idGrupo;
    QString texto = QStringLiteral("Loteamentos");
    // An id that is not in the list, 0 included, leaves the general title. With a city the title
    // reads "Name (City)", without one just the name.
    for (const Loteamentos::Loteamento& l : m_loteamentos)
        if (l.id == idGrupo)
            texto = l.cidade.isEmpty() ? l.nome : QStringLiteral("%1 (%2)").arg(l.nome, l.cidade);
    m_titulo->setText(texto);
}

void LoteamentosView::carregarDesenhoEPlanta()
{
    // Both flags start as true so that having no subdivision chosen does not count as a failed
    // read in the summary.
    m_plantaLida = true;
    const QImage planta = m_atual > 0 ? Loteamentos::planta(m_atual, &m_plantaLida) : QImage();
    m_desenhoLido = true;
    const Loteamentos::Desenho desenho = m_atual > 0
        ? Loteamentos::carregarDesenho(m_atual, &m_desenhoLido)
        : Loteamentos::Desenho();
    // Also false when the read failed; m_plantaLida is what tells a missing plan from an
    // unreadable one.
    m_temPlanta = !planta.isNull();
    m_contornos = QSet<qint64>(desenho.contornos.keyBegin(), desenho.contornos.keyEnd());
    m_mapa->setPlanta(planta);
    m_mapa->setDesenho(desenho);
}

void LoteamentosView::trocarLoteamento()
{
    // The marking mode belongs to the lots of the previous subdivision, so it ends before the new
    // ones are loaded.
    definirModoMarcar(false);
    carregarDesenhoEPlanta();
    atualizarLotes(0);
}

void LoteamentosView::fixarLoteamento(qint64 idGrupo)
{
    bool listado = false;
    for (const Loteamentos::Loteamento& l : m_loteamentos)
        listado = listado || l.id == idGrupo;
    // Um grupo que não é (mais) loteamento em uso: a janela fica vazia, em vez
    // de mostrar os lotes de outro loteamento com o nome deste.
    const qint64 novo = listado ? idGrupo : 0;
    // Compared before definirAtual, which overwrites m_atual. Fixing the same subdivision again
    // only rewrites the title and keeps the loaded lots.
    const bool mudou = novo != m_atual;
    definirAtual(novo);
    if (mudou)
        trocarLoteamento();
}

// The box alone is not enough: without contours the view falls back to the marks, even with the
// box checked.
bool LoteamentosView::mostraDesenho() const
{
    return m_verDesenho->isChecked() && !m_contornos.isEmpty();
}

// Having a place depends on the view: a lot with a contour and no mark counts as placed with the
// drawing on, and as unplaced with it off.
bool LoteamentosView::temLugar(const Loteamentos::Lote& l) const
{
    return mostraDesenho() ? m_contornos.contains(l.idImovel) : l.marcado();
}

// The lot id lives only in column 0 of the row, whichever cell was selected. Returns 0 when
// nothing is selected.
qint64 LoteamentosView::loteSelecionado() const
{
    const QList<QTableWidgetItem*> itens = m_tabela->selectedItems();
    if (itens.isEmpty())
        return 0;
    const QTableWidgetItem* primeiro = m_tabela->item(itens.first()->row(), 0);
    return primeiro ? primeiro->data(Qt::UserRole).toLongLong() : 0;
}

void LoteamentosView::refazerFiltroDeQuadras()
{
    // Removing and adding items changes the current index, which would call atualizarLotes, which
    // calls this method again; blocking the signals breaks that loop.
    const QSignalBlocker bloqueio(m_filtroQuadra);
    // Must be read before the items are removed, since the choice goes with them.
    const QString antes = m_filtroQuadra->currentData().toString();
    while (m_filtroQuadra->count() > 1)
        m_filtroQuadra->removeItem(1);
    QSet<QString> vistas;
    for (const Loteamentos::Lote& l : m_lotes) {
        // Each block is listed once, in the order its first lot appears; lots without a block add
        // nothing.
        if (l.quadra.isEmpty() || vistas.contains(l.quadra))
            continue;
        vistas.insert(l.quadra);
        m_filtroQuadra->addItem(QStringLiteral("Quadra ") + l.quadra, l.quadra);
    }
    // findData gives -1 when the block no longer exists in the new lots, and the filter then
    // returns to "all".
    const int i = antes.isEmpty() ? 0 : m_filtroQuadra->findData(antes);
    m_filtroQuadra->setCurrentIndex(i >= 0 ? i : 0);
}

// Reads the lots again and rebuilds all that depends on them. idImovel is the lot to leave
// selected; with 0, or a lot that the filters hide, nothing ends up selected.
void LoteamentosView::atualizarLotes(qint64 idImovel)
{
    bool ok = true;
    m_lotes = m_atual > 0 ? Loteamentos::lotes(m_atual, &ok) : QList<Loteamentos::Lote>();
    refazerFiltroDeQuadras();
    const QString quadra = m_filtroQuadra->currentData().toString();
    const QString filtro = m_filtroSituacao->currentData().toString();

    QList<qint64> comPessoa;
    for (const Loteamentos::Lote& l : m_lotes)
        if (l.idInteressado > 0)
            comPessoa << l.idInteressado;
    bool nomesLidos = false;
    const QHash<qint64, QString> nomes = Loteamentos::nomesInteressados(comPessoa, &nomesLidos);

    const QList<Loteamentos::Situacao>& situacoes = Loteamentos::situacoes();
    // Counts share the index of situacoes: position 2 here is the situation at position 2 there,
    // and resumo relies on it.
    QList<int> porSituacao(situacoes.size(), 0);
    double area = 0;
    qint64 vendido = 0;
    int semLugar = 0;
    const QDate hoje = Relogio::hoje();
    const QLocale local;
    const QString nada = QStringLiteral("—");

    m_recarregando = true;
    m_tabela->setUpdatesEnabled(false);
    m_tabela->clearSelection();
    m_tabela->setRowCount(0);
    // Makes room for all lots first and trims later: with 10 lots and 4 passing the filters, rows
    // 0 to 3 are filled and the rest are cut after the loop.
    m_tabela->setRowCount(static_cast<int>(m_lotes.size()));
    int linhas = 0;
    int selecionar = -1;
    for (const Loteamentos::Lote& l : m_lotes) {
        const QString codigo = Loteamentos::situacaoDoLote(l, hoje);
        // A code that is not in the list falls into the first situation, so the index is valid
        // whenever the list is not empty.
        int indice = 0;
        for (int i = 0; i < situacoes.size(); ++i)
            if (situacoes.at(i).codigo == codigo)
                indice = i;
        // Totals are added before the filters are applied, so the summary describes the whole
        // subdivision and not just the visible rows.
        ++porSituacao[indice];
        area += l.areaTerrenoM2;
        if (codigo == QLatin1String("vendido"))
            vendido += l.valor;
        const bool lugar = temLugar(l);
        if (!lugar)
            ++semLugar;
        // The block and the situation must both match. With the "no mark" filter a lot passes only
        // when it has no place; with "vendido" chosen, a "reservado" lot is skipped.
        if ((!quadra.isEmpty() && l.quadra != quadra)
            || (!filtro.isEmpty() && filtro != codigo && !(filtro == semMarca && !lugar)))
            continue;
        const Loteamentos::Situacao& s = situacoes.at(indice);
        const int r = linhas++;
        auto* primeira = celula(l.quadra);
        primeira->setData(Qt::UserRole, l.idImovel);
        m_tabela->setItem(r, 0, primeira);
        m_tabela->setItem(r, 1, celula(l.lote));
        m_tabela->setItem(r, 2, celula(Loteamentos::textoArea(l.areaTerrenoM2), true));
        // A negative slope means it is not known and shows a dash, while 0 is a real slope and is
        // shown. In the price column 0 also shows the dash.
        m_tabela->setItem(r, 3,
            celula(l.declividadePct >= 0
                    ? local.toString(l.declividadePct, 'f', 1) + QStringLiteral("%")
                    : nada,
                true));
        m_tabela->setItem(r, 4, celula(l.valor > 0 ? Texto::dinheiro(l.valor) : nada, true));
        auto* situacao = celula(QStringLiteral("● ") + s.rotulo);
        situacao->setForeground(Temas::legivel(s.cor));
        situacao->setToolTip(dicaDaSituacao(l, codigo, nomes));
        m_tabela->setItem(r, 5, situacao);
        m_tabela->setItem(r, 6, celula(lugar ? QStringLiteral("✓") : nada));
        if (idImovel > 0 && l.idImovel == idImovel)
            selecionar = r;
    }
    m_tabela->setRowCount(linhas);
    if (selecionar >= 0)
        m_tabela->selectRow(selecionar);
    m_tabela->setUpdatesEnabled(true);
    Colunas::restaurar(m_tabela);
    // A lista fica da largura das colunas (a planta cede o resto): sem rolar de lado.
    // Só numa tela estreita demais, até a metade dela, a tabela volta a rolar.
    const int colunas = m_tabela->horizontalHeader()->length() + 2 * m_tabela->frameWidth()
        + m_tabela->verticalScrollBar()->sizeHint().width();
    // With columns of 520, a frame of 1 and a scroll bar of 17 the list asks for 539 pixels: a
    // 1920 screen allows it (limit 960), a 1000 one holds it at 500.
    const QScreen* tela = screen();
    m_tabela->setMinimumWidth(
        std::min(colunas, tela ? tela->availableGeometry().width() / 2 : colunas));

    // The map receives all the lots, not just the filtered ones; the filters act on the table
    // alone.
    m_mapa->setLotes(m_lotes);
    m_mapa->setSelecionado(loteSelecionado());
    // Cada leitura que falhou é dita, acima do resumo do que foi lido.
    QStringList falhas;
    if (!m_listaLida)
        falhas << QStringLiteral("Não foi possível ler a lista dos loteamentos.");
    if (!m_plantaLida)
        falhas << QStringLiteral("Não foi possível ler a planta do loteamento.");
    if (!m_desenhoLido)
        falhas << QStringLiteral("Não foi possível ler o desenho dos lotes.");
    if (!nomesLidos)
        falhas << QStringLiteral("Não foi possível ler os nomes dos interessados.");
    if (!ok)
        falhas << QStringLiteral("Não foi possível ler os lotes do loteamento.");
    // With a failure the summary is added only if the lots themselves were read; otherwise its
    // zero totals would look like an empty subdivision.
    if (falhas.isEmpty())
        m_resumo->setText(resumo(porSituacao, area, vendido, semLugar));
    else
        m_resumo->setText(falhas.join(QStringLiteral("<br>"))
            + QStringLiteral(" Tente de novo (feche e abra a planta).")
            + (ok && m_atual > 0
                    ? QStringLiteral("<br>") + resumo(porSituacao, area, vendido, semLugar)
                    : QString()));
    // Lowered only now that the table is complete, so later clicks by the user count as selections
    // again.
    m_recarregando = false;
    // The selection signal was ignored during the refill, so the warning for the chosen lot is
    // rewritten by hand; aoSelecionarLote also updates the buttons.
    if (m_modoMarcar)
        aoSelecionarLote();
    else
        atualizarBotoes();
}

// Builds the text from the totals of atualizarLotes and reads no data itself. It is empty without
// a subdivision and suggests importing when there are no lots yet.
QString LoteamentosView::resumo(
    const QList<int>& porSituacao, double area, qint64 vendido, int semLugar) const
{
    if (m_atual <= 0)
        return {};
    if (m_lotes.isEmpty())
        return QStringLiteral(
            "Nenhum lote ainda: \"Importar lotes...\" (da planilha) ou \"Novo lote\".");
    QStringList partes;
    const QList<Loteamentos::Situacao>& situacoes = Loteamentos::situacoes();
    for (int i = 0; i < situacoes.size(); ++i)
        partes << QStringLiteral("<span style='color:%1'>●</span> %2 %3")
                      .arg(situacoes.at(i).cor.name())
                      .arg(porSituacao.at(i))
                      .arg(situacoes.at(i).rotulo.toLower());
    QString t = QStringLiteral("<b>%1 lotes</b> (%2): ")
                    .arg(m_lotes.size())
                    .arg(Loteamentos::textoArea(area))
        + partes.join(QStringLiteral(" · "));
    if (vendido > 0)
        t += QStringLiteral("<br>Vendido: <b>") + Texto::dinheiro(vendido) + QStringLiteral("</b>");
    // The advice follows the view: missing contours with the drawing on, missing marks with it
    // off. With neither plan nor contours nothing is said, as there is nowhere to mark yet.
    if (semLugar > 0) {
        if (mostraDesenho())
            t += QStringLiteral("<br>%1 lote(s) sem contorno no desenho (para eles, desmarque "
                                "\"Desenho dos lotes\" e use a marca na imagem).")
                     .arg(semLugar);
        else if (m_temPlanta || !m_contornos.isEmpty())
            t += QStringLiteral("<br>%1 lote(s) ainda sem marca na planta (\"Marcar na planta\").")
                     .arg(semLugar);
    }
    return t;
}

// Has to run after a change of selection, plan, drawing or lots, since the state of the buttons is
// worked out from all of them.
void LoteamentosView::atualizarBotoes()
{
    const bool escolhido = m_atual > 0;
    for (QPushButton* b : {m_planta, m_importar, m_novoLote, m_desenho})
        b->setEnabled(escolhido);
    m_abrirLote->setEnabled(loteSelecionado() > 0);
    // A mark is a point on the plan image, so it takes a loaded plan, a map that is not using the
    // drawing and at least one lot.
    m_marcar->setEnabled(escolhido && m_temPlanta && !m_mapa->usaDesenho() && !m_lotes.isEmpty());
    m_limparDesenho->setEnabled(escolhido && !m_contornos.isEmpty());
    // The choice between drawing and image makes sense only when both exist. Hiding the box does
    // not uncheck it, so mostraDesenho still reads its state.
    m_verDesenho->setVisible(!m_contornos.isEmpty() && m_temPlanta);
}

// Called when the user selects a row, and by atualizarLotes in marking mode. The map is told
// through a different method while marking.
void LoteamentosView::aoSelecionarLote()
{
    const qint64 id = loteSelecionado();
    if (m_modoMarcar)
        m_mapa->setSelecionado(id);
    else
        m_mapa->selecionarLote(id);
    if (m_modoMarcar) {
        for (const Loteamentos::Lote& l : m_lotes) {
            if (l.idImovel != id)
                continue;
            // The label renders rich text, so the lot's name is escaped to keep its characters
            // from being read as tags. With no lot selected the previous text stays.
            m_aviso->setText(QStringLiteral("📍 Clique na planta onde fica: <b>")
                + Loteamentos::rotuloLote(l).toHtmlEscaped() + QStringLiteral("</b>")
                + (l.marcado() ? QStringLiteral(" (já marcado: o clique muda o lugar)") : QString())
                + QStringLiteral(". Clique em \"Marcar na planta\" de novo para parar."));
            break;
        }
    }
    atualizarBotoes();
}

void LoteamentosView::keyPressEvent(QKeyEvent* evento)
{
    // Esc is consumed only while marking; at other times it goes on to TelaBase with whatever
    // meaning it has there.
    if (m_modoMarcar && evento->key() == Qt::Key_Escape) {
        definirModoMarcar(false);
        evento->accept();
        return;
    }
    TelaBase::keyPressEvent(evento);
}

// Moves the two buttons from the legend to a row of their own under it, with extra at the right
// end if one is given. Each call adds another row.
void LoteamentosView::montarBarraDaPlanta(QWidget* extra)
{
    auto* linha = new QHBoxLayout;
    for (QPushButton* b : {m_girar, m_verInteira}) {
        // Leaves only the layout: the button keeps its parent and connections, and can join the
        // new row.
        m_legenda->removeWidget(b);
        linha->addWidget(b);
    }
    linha->addStretch();
    if (extra)
        linha->addWidget(extra);
    m_colunaDoMapa->addLayout(linha);
}
