// Lista de pessoas: montagem, atualização, ordem e botões.
#include "PessoasListaView.h"

#include "AvisoDeDados.h"

#include "Colunas.h"
#include "OrdemLista.h"
#include "Pessoas.h"
#include "PessoasLista.h"
#include "PessoasListaModelo.h"
#include "PessoasListaTrabalho.h"
#include "TeclaEnter.h"
#include "Telas.h"
#include "Texto.h"

#include <QCheckBox>
#include <QCollator>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace {

const QString kPrefixoOrdem = QStringLiteral("pessoas");
// Must equal the number of titles in the model, and the cases in chaveDaColuna follow the same
// column numbers.
constexpr int kColunas = 6;
// These two roles mirror the ones answered by PessoasListaModelo::data, and must change together
// with it.
constexpr int kPapelId = Qt::UserRole;
constexpr int kPapelAtivo = Qt::UserRole + 1;
const QString kDicaExcluir = QStringLiteral("Apaga a pessoa (não tem nada ligado a ela).");

QPushButton* botao(const QString& texto, const QString& dica, QWidget* pai)
{
    auto* b = new QPushButton(texto, pai);
    // The buttons created without a tip get theirs from atualizarBotoes, because it depends on the
    // selected person.
    if (!dica.isEmpty())
        b->setToolTip(dica);
    return b;
}

// O texto pelo qual a coluna ordena.
QString chaveDaColuna(const PessoasListaView::Linha& l, int coluna)
{
    // Documents and phones are compared by their digits alone, so "123.456" and "123456" give the
    // same key and punctuation doesn't affect the order. A column without a case falls back to the
    // name.
    switch (coluna) {
    case 1:
        return Texto::soDigitos(l.cpfCnpj().toString());
    case 2:
        return Texto::soDigitos(l.celular().toString());
    case 3:
        return l.email().trimmed().toString();
    case 4:
        return l.cidadeUf();
    case 5:
        return l.vinculos.trimmed();
    default:
        return l.nome().trimmed().toString();
    }
}

// A posição em `todas` da pessoa `id` (-1: não está), por `porId`, as posições
// de `todas` na ordem do id.
int posicaoDe(const QList<PessoasListaView::Linha>& todas, const QList<int>& porId, qint64 id)
{
    // The binary search needs `porId` sorted by id. lower_bound stops at the first id not below
    // the one sought, so the match must still be confirmed: with ids 3, 7, 9, looking for 8 stops
    // at 9 and gives -1.
    const auto p = std::lower_bound(porId.cbegin(), porId.cend(), id,
        [&](int posicao, qint64 procurado) { return todas.at(posicao).id < procurado; });
    return p != porId.cend() && todas.at(*p).id == id ? *p : -1;
}

// As posições de `todas` na ordem do id.
QList<int> ordemDoId(const QList<PessoasListaView::Linha>& todas)
{
    QList<int> porId(todas.size());
    // Starts with the positions 0, 1, 2... and sorts them by the id each one points to, leaving
    // the rows where they are. Rows with ids 9, 3, 7 give {1, 2, 0}.
    std::iota(porId.begin(), porId.end(), 0);
    std::sort(
        porId.begin(), porId.end(), [&](int a, int b) { return todas.at(a).id < todas.at(b).id; });
    return porId;
}

} // namespace

// Packs the six texts into a single string and records where each part ends, instead of keeping
// six strings per row. For the name "Ana" and the document "123", the first two ends are 3 and 6.
// The last part needs no entry, as it ends where the whole string does. The order of `partes`
// defines the indexes used by parte().
PessoasListaView::Linha::Linha(
    const PessoasLista::Linha& l, QString resumo, QString motivoNaoExcluir)
    : id(l.id)
    , vinculos(std::move(resumo))
    , motivo(std::move(motivoNaoExcluir))
    , ativo(l.ativo)
{
    const std::array<const QString*, kPartes> partes
        = {&l.nome, &l.cpf_cnpj, &l.celular, &l.email, &l.cidade, &l.uf};
    qsizetype tamanho = 0;
    for (const QString* p : partes)
        tamanho += p->size();
    m_textos.reserve(tamanho);
    for (int i = 0; i < kPartes; ++i) {
        m_textos += *partes[i];
        if (i < kPartes - 1)
            m_fim[i] = static_cast<quint32>(m_textos.size());
    }
}

// Each part starts where the previous one ended, so an empty field gives an empty view. The view
// points into m_textos and is valid only while this row lives unchanged; whoever keeps the text
// must copy it with toString().
QStringView PessoasListaView::Linha::parte(int i) const
{
    const qsizetype inicio = i == 0 ? 0 : m_fim[i - 1];
    const qsizetype fim = i == kPartes - 1 ? m_textos.size() : m_fim[i];
    return QStringView(m_textos).mid(inicio, fim - inicio);
}

QString PessoasListaView::Linha::cidadeUf() const
{
    return PessoasLista::cidadeUf(parte(4), parte(5));
}

namespace {

// Na ordem da coluna (compararLinhas), com as chaves do colador calculadas uma
// vez; o colador é de quem ordena (um por thread).
void ordenar(
    QList<PessoasListaView::Linha>& linhas, int coluna, bool desc, const QCollator& colador)
{
    // Sorting moves these small records rather than the rows; `linha` remembers which row each one
    // stands for.
    struct Chave
    {
        qsizetype linha;
        bool vazia;
        QCollatorSortKey chave;
        QCollatorSortKey nome;
    };
    std::vector<Chave> chaves;
    chaves.reserve(static_cast<size_t>(linhas.size()));
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        const QString k = chaveDaColuna(linhas.at(i), coluna);
        const QString nome = linhas.at(i).nome().toString();
        QCollatorSortKey chaveNome = colador.sortKey(nome);
        // Pelo nome (o mais comum), a chave da coluna é a do nome quando ele não tem espaços nas
        // pontas.
        QCollatorSortKey chave = k == nome ? chaveNome : colador.sortKey(k);
        // Emptiness is noted apart from the collation key because OrdemLista::vemAntes takes it as
        // a separate criterion.
        chaves.push_back({i, k.isEmpty(), std::move(chave), std::move(chaveNome)});
    }
    // The column key decides first and the name breaks ties. Rows equal in both keep the order in
    // which they were read, thanks to the stable sort.
    std::stable_sort(chaves.begin(), chaves.end(), [desc](const Chave& a, const Chave& b) {
        return OrdemLista::vemAntes(a.vazia, b.vazia, desc, [&] {
            const int c = a.chave.compare(b.chave);
            return c != 0 ? c : a.nome.compare(b.nome);
        });
    });
    QList<PessoasListaView::Linha> ordenadas;
    ordenadas.reserve(linhas.size());
    // Each row index appears once in `chaves`, so no row is moved from twice.
    for (const Chave& c : chaves)
        ordenadas.append(std::move(linhas[c.linha]));
    linhas = std::move(ordenadas);
}

} // namespace

PessoasListaView::PessoasListaView(QWidget* parent)
    : TelaBase(parent)
    , m_trabalho(std::make_unique<PessoasListaTrabalho>())
{
    // Dados de outro computador aplicados: a lista se atualiza.
    connect(AvisoDeDados::instancia(), &AvisoDeDados::dadosRecebidos, this,
        &PessoasListaView::atualizar);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 14);
    auto* titulo = new QLabel(QStringLiteral("Pessoas"), this);
    titulo->setObjectName(QStringLiteral("tituloTela"));
    titulo->setTextFormat(Qt::PlainText);
    titulo->setAlignment(Qt::AlignCenter);
    titulo->setStyleSheet(QStringLiteral(
        "font-size: 18px; font-weight: bold; color: palette(window-text); margin-bottom: 14px;"));
    titulo->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(titulo);
    auto* explicacao = new QLabel(
        QStringLiteral("Um cadastro só para todo mundo: <b>proprietários, inquilinos, fiadores, "
                       "condôminos e síndicos</b>. A mesma pessoa pode ter um imóvel e alugar "
                       "outro. Os dados de contato servem para os avisos de cobrança "
                       "(WhatsApp e e-mail) e para os contratos. Dois cliques abrem a ficha."),
        this);
    explicacao->setTextFormat(Qt::RichText);
    explicacao->setWordWrap(true);
    layout->addWidget(explicacao);

    auto* filtros = new QHBoxLayout;
    filtros->addWidget(new QLabel(QStringLiteral("Mostrar:"), this));
    m_filtroPapel = new QComboBox(this);
    m_filtroPapel->setObjectName(QStringLiteral("filtroPapel"));
    m_filtroPapel->setToolTip(QStringLiteral(
        "Mostrar só um tipo de pessoa (inquilinos e fiadores: de contratos ativos)"));
    for (const auto& [rotulo, codigo] : Pessoas::opcoesFiltroPapel())
        m_filtroPapel->addItem(rotulo, codigo);
    filtros->addWidget(m_filtroPapel);
    m_busca = new QLineEdit(this);
    m_busca->setObjectName(QStringLiteral("buscaPessoas"));
    m_busca->setPlaceholderText(
        QStringLiteral("Buscar por nome, CPF/CNPJ, celular, e-mail ou cidade"));
    m_busca->setClearButtonEnabled(true);
    filtros->addWidget(m_busca, 1);
    m_mostrarInativas = new QCheckBox(QStringLiteral("Mostrar também as inativas"), this);
    filtros->addWidget(m_mostrarInativas);
    layout->addLayout(filtros);

    m_tabela = new QTableView(this);
    m_tabela->setObjectName(QStringLiteral("tabelaPessoas"));
    m_modelo = new PessoasListaModelo(this);
    // The model must be set before the connection to selectionModel() further down, since setModel
    // gives the table a new selection model.
    m_tabela->setModel(m_modelo);
    m_tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tabela->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tabela->verticalHeader()->hide();
    m_tabela->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Um e-mail ou endereço comprido termina em "…" (inteiro na dica).
    Colunas::limitarAoMedir(m_tabela, 40);
    // The saved column and direction must be in the members before the first load at the end of
    // the constructor, which sorts by them.
    OrdemLista::carregar(
        m_tabela->horizontalHeader(), kPrefixoOrdem, kColunas, &m_colunaOrdem, &m_decrescente);
    layout->addWidget(m_tabela, 1);
    m_contagem = new QLabel(this);
    m_contagem->setObjectName(QStringLiteral("contagemPessoas"));
    m_contagem->setStyleSheet(QStringLiteral("color: palette(mid);"));
    layout->addWidget(m_contagem);

    m_botaoNova
        = botao(QStringLiteral("Nova pessoa"), QStringLiteral("Cadastrar uma pessoa nova"), this);
    m_botaoExibir
        = botao(QStringLiteral("Exibir"), QStringLiteral("Abre a ficha para ver (travada)"), this);
    m_botaoAlterar = botao(
        QStringLiteral("Alterar"), QStringLiteral("Abre a ficha já liberada para mudar"), this);
    m_botaoDocumento = botao(QStringLiteral("Documento..."),
        QStringLiteral("Emite um documento para esta pessoa a partir de um modelo (declaração de "
                       "quitação, notificação de débito...)"),
        this);
    m_botaoInativar = botao(QStringLiteral("Inativar"), QString(), this);
    m_botaoExcluir = botao(QStringLiteral("Excluir"), QString(), this);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    for (QPushButton* b : {m_botaoNova, m_botaoExibir, m_botaoAlterar, m_botaoDocumento,
             m_botaoInativar, m_botaoExcluir}) {
        Telas::ajustarLargura(b);
        botoes->addWidget(b);
    }
    botoes->addStretch();
    layout->addLayout(botoes);

    connect(m_busca, &QLineEdit::textChanged, this, &PessoasListaView::buscar);
    connect(m_mostrarInativas, &QCheckBox::toggled, this, &PessoasListaView::atualizar);
    connect(m_filtroPapel, &QComboBox::currentIndexChanged, this, &PessoasListaView::atualizar);
    connect(m_tabela->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &PessoasListaView::atualizarBotoes);
    TeclaEnter::abrirComEnter(m_tabela);
    // Goes through the button rather than opening the form directly, so a double click does
    // nothing while Exibir is disabled.
    connect(m_tabela, &QTableView::doubleClicked, m_botaoExibir, &QPushButton::click);
    connect(m_tabela->horizontalHeader(), &QHeaderView::sectionClicked, this,
        &PessoasListaView::ordenarPorColuna);
    // Id 0 stands for a person not yet registered. The other buttons treat 0 from idSelecionado()
    // as no selection and do nothing.
    connect(m_botaoNova, &QPushButton::clicked, this, [this] { abrirFicha(0, true); });
    connect(m_botaoExibir, &QPushButton::clicked, this, [this] {
        if (const qint64 id = idSelecionado())
            abrirFicha(id, false);
    });
    connect(m_botaoAlterar, &QPushButton::clicked, this, [this] {
        if (const qint64 id = idSelecionado())
            abrirFicha(id, true);
    });
    connect(m_botaoDocumento, &QPushButton::clicked, this, &PessoasListaView::emitirDocumento);
    connect(m_botaoInativar, &QPushButton::clicked, this, &PessoasListaView::inativarSelecionado);
    connect(m_botaoExcluir, &QPushButton::clicked, this, &PessoasListaView::excluirSelecionado);

    // Comes last because the load reads the filters, fills the table and updates the buttons, all
    // of which must exist by then. It also runs an event loop while the thread works, so events
    // can reach this screen before the constructor returns.
    atualizar();
}

PessoasListaView::~PessoasListaView() = default;

// Reads the widgets afresh on each call, so a repeated round in pedir() picks up the latest text.
// The trim makes a search of only spaces count as no search.
PessoasLista::Filtro PessoasListaView::filtroAtual() const
{
    PessoasLista::Filtro filtro;
    filtro.busca = m_busca->text().trimmed();
    filtro.papel = m_filtroPapel->currentData().toString();
    filtro.inativas = m_mostrarInativas->isChecked();
    filtro.buscarCidade = true;
    return filtro;
}

void PessoasListaView::atualizar()
{
    pedir(true);
}

void PessoasListaView::buscar()
{
    // A search leans on the order and positions of the last full load; when that load failed or
    // used another sort order, a full one runs instead.
    pedir(!m_pronta);
}

// The single entry for both kinds of refresh. Waiting for the thread runs an event loop, so a key
// press or filter change can call this again from inside itself; such a call only leaves a note
// and returns, and the outer call goes round again. Typing "a" then "n" quickly cuts the search
// for "a", shows nothing for it, and the next round reads "an" from the field. Several requests
// made during one round become a single new round.
void PessoasListaView::pedir(bool inteira)
{
    if (m_ocupada) {
        m_pedido = true;
        // Once a full load has been asked for, later key presses must not downgrade it to a
        // search.
        m_pedidoInteira = m_pedidoInteira || inteira;
        // A busca de uma tecla que ficou para trás não precisa terminar; a
        // atualização inteira, sim (as teclas seguintes usam a ordem dela).
        if (m_buscando) {
            // The interrupt only stops a query that is running at that instant; the flag covers
            // the gaps, as the work checks it between queries.
            m_cortada = true;
            m_trabalho->interromper();
        }
        return;
    }
    m_ocupada = true;
    bool vezInteira = inteira;
    for (;;) {
        // Cleared before the round starts, so that anything set afterwards is known to have
        // arrived during it.
        m_pedido = false;
        m_pedidoInteira = false;
        const Vez v = vezInteira ? refazerInteira() : refazerBusca();
        // The screen was destroyed during the wait. No member may be touched from here on, not
        // even m_ocupada.
        if (v == Vez::Morta)
            return;
        // The search met a person the last load doesn't have, so its positions can't place
        // everyone; the full load runs in the same call.
        if (v == Vez::Inteira) {
            vezInteira = true;
            continue;
        }
        if (!m_pedido)
            break;
        vezInteira = m_pedidoInteira || !m_pronta;
    }
    m_ocupada = false;
}

// Reloads everyone the filter allows, ignoring the search text, then sorts them and indexes them
// by id. The search text, if there is one, is applied afterwards as a set of ids. The result stays
// in m_todas, m_porId and m_versao, which refazerBusca() uses to answer later key presses without
// reading the rows again.
PessoasListaView::Vez PessoasListaView::refazerInteira()
{
    // Taken before the swap, because the model reset loses the selection.
    const qint64 lembrado = idSelecionado();
    PessoasLista::Filtro filtro = filtroAtual();
    const QString busca = filtro.busca;
    // A ordem de todas as do filtro, para as teclas da busca que vierem.
    filtro.busca.clear();
    // The thread works with copies, since a click on a header during the wait can change the
    // members.
    const int coluna = m_colunaOrdem;
    const bool decrescente = m_decrescente;
    bool ok = false;
    bool leuVersao = false;
    qint64 versao = 0;
    QList<Linha> linhas;
    QList<int> porId;
    QString falhaMotivos, erro;
    QSet<qint64> achadas;
    // Becomes null if the screen is destroyed while executar() waits. The locals captured by
    // reference stay valid, because executar() returns only after the work has ended.
    const QPointer<PessoasListaView> viva(this);
    const bool rodou = m_trabalho->executar(
        [&] {
            // Antes de ler: o que outra conexão gravar depois muda a versão.
            versao = PessoasLista::versaoDosDados(&leuVersao);
            ok = PessoasLista::percorrer(filtro, [&](const PessoasLista::Linha& l) {
                linhas.append({l, {}, {}});
            });
            // Vínculos e motivos de exclusão de todo mundo em poucas consultas, nunca uma
            // por linha; muitas pessoas têm o mesmo resumo, que as linhas partilham.
            if (!linhas.isEmpty()) {
                bool vinculosLidos = true;
                const QHash<qint64, QString> vinculos = Pessoas::vinculosDeTodos(&vinculosLidos);
                const QHash<qint64, QString> motivos
                    = Pessoas::motivosParaNaoExcluir(&falhaMotivos);
                QSet<QString> distintos;
                const auto partilhado = [&](const QString& texto) {
                    if (texto.isEmpty())
                        return QString();
                    const auto t = distintos.constFind(texto);
                    // Returns the copy already held in the set, so rows with equal text share one
                    // string buffer through Qt's implicit sharing.
                    return t != distintos.cend() ? *t : *distintos.insert(texto);
                };
                for (Linha& l : linhas) {
                    // Vínculos que não leram: cada linha diz isso, não "sem vínculo".
                    l.vinculos = partilhado(
                        vinculosLidos ? vinculos.value(l.id) : Pessoas::vinculosNaoLidos());
                    l.motivo = partilhado(motivos.value(l.id));
                }
            }
            ordenar(linhas, coluna, decrescente, OrdemLista::novoColador());
            // Must follow the sort: the positions refer to the rows in their final order and would
            // point at other people if the rows moved afterwards.
            porId = ordemDoId(linhas);
            if (!busca.isEmpty()) {
                filtro.busca = busca;
                // Order is of no use here, as the ids only go into a set and the rows are already
                // sorted.
                filtro.naOrdem = false;
                bool buscou = false;
                const QList<qint64> daBusca = PessoasLista::idsDaBusca(filtro, &buscou);
                for (const qint64 id : daBusca)
                    achadas.insert(id);
                // A busca que não rodou não mostra uma lista menor como se fosse a achada.
                ok = ok && buscou;
            }
        },
        &erro);
    if (!viva)
        return Vez::Morta;
    // A failed read discards what was gathered, so a partial list is never shown as if complete.
    // The index by id goes with it, as its positions would have no rows to point to.
    if (!rodou || !ok) {
        ok = false;
        linhas.clear();
    }
    if (!ok)
        porId.clear();
    // When the work didn't run at all, the connection error takes this place, and
    // atualizarBotoes() then keeps Excluir disabled with that text as its tip.
    m_falhaMotivos = rodou ? falhaMotivos : erro;
    m_todas = std::make_shared<const QList<Linha>>(std::move(linhas));
    m_porId = std::move(porId);
    m_todasMedidas = false;
    // -1 means the version is unknown; refazerBusca() then skips the shortcut by ids and reads the
    // rows from the database.
    m_versao = ok && leuVersao ? versao : -1;
    // Com a ordem de outra coluna pedida no meio, ela vale para a próxima vez.
    m_pronta = ok && coluna == m_colunaOrdem && decrescente == m_decrescente;
    // A newer request is waiting, so nothing is drawn. The members are already updated, and the
    // next round can use them.
    if (m_pedido)
        return Vez::Feita;
    QList<int> posicoes;
    if (!busca.isEmpty())
        for (int i = 0; i < m_todas->size(); ++i)
            if (achadas.contains(m_todas->at(i).id))
                posicoes.append(i);
    mostrar(
        [&] {
            if (busca.isEmpty())
                m_modelo->trocar(m_todas);
            else
                m_modelo->mostrar(m_todas, std::move(posicoes));
        },
        lembrado, ok, true);
    return Vez::Feita;
}

// Answers a key press from the last full load. If the data version is the same before and after
// the search, only ids are fetched and turned into positions in m_todas. If it changed, the found
// rows are read again and placed in the old order. If one of them is unknown to that load, the
// result is Vez::Inteira and pedir() does a full load.
PessoasListaView::Vez PessoasListaView::refazerBusca()
{
    const qint64 lembrado = idSelecionado();
    PessoasLista::Filtro filtro = filtroAtual();
    filtro.naOrdem = false;
    // O que a thread lê da última atualização (cópias rasas: nada as muda
    // enquanto a busca roda).
    const qint64 versaoDaLista = m_versao;
    // Guarantees a list to dereference in the thread, even before any load has stored one.
    const std::shared_ptr<const QList<Linha>> todas
        = m_todas ? m_todas : std::make_shared<const QList<Linha>>();
    const QList<int> porId = m_porId;
    bool ok = false;
    bool mesmosDados = false;
    bool faltou = false;
    QList<int> posicoes;
    QList<Linha> linhas;
    QString erro;
    const QPointer<PessoasListaView> viva(this);
    // Both are set before the work starts: the first forgets the cut of an earlier search, the
    // second lets pedir() interrupt this one.
    m_cortada = false;
    m_buscando = true;
    const bool rodou = m_trabalho->executar(
        [&] {
            // Nada gravado desde a atualização (antes e depois da busca): as linhas
            // dela valem, e da busca só vêm os ids.
            bool antes = false, depois = false;
            mesmosDados = versaoDaLista >= 0
                && PessoasLista::versaoDosDados(&antes) == versaoDaLista && antes;
            // Leaves `ok` false, but that doesn't show as an error: a cut comes with m_pedido set,
            // and the check for it after the wait returns before anything is drawn.
            if (m_cortada)
                return;
            if (mesmosDados) {
                const QList<qint64> ids = PessoasLista::idsDaBusca(filtro, &ok);
                // Read again because another connection may have written during the search, and
                // the ids could then disagree with the rows held here.
                mesmosDados = PessoasLista::versaoDosDados(&depois) == versaoDaLista && depois;
                if (ok && mesmosDados) {
                    // Quem não está nas linhas da atualização está fora do filtro
                    // (inativa ou de outro papel). Os ids em ordem, andando junto com
                    // as linhas na ordem do id; depois na ordem delas, marcando cada posição.
                    QList<qint64> emOrdem = ids;
                    std::sort(emOrdem.begin(), emOrdem.end());
                    std::vector<bool> achada(static_cast<size_t>(todas->size()), false);
                    // Both sequences rise by id, so `p` never goes back and one pass is enough.
                    // With loaded ids 3, 7, 9 and found ids 7, 8, it stops at 7 and marks it, then
                    // moves to 9 and passes over 8.
                    auto p = porId.cbegin();
                    for (const qint64 id : std::as_const(emOrdem)) {
                        while (p != porId.cend() && todas->at(*p).id < id)
                            ++p;
                        if (p != porId.cend() && todas->at(*p).id == id)
                            achada[static_cast<size_t>(*p)] = true;
                    }
                    // The marks are read by position, which puts the result back in display order
                    // rather than id order.
                    for (qsizetype i = 0; i < todas->size(); ++i)
                        if (achada[static_cast<size_t>(i)])
                            posicoes.append(int(i));
                    return;
                }
                if (m_cortada)
                    return;
            }
            // Os dados mudaram: as linhas achadas vêm do banco, na ordem da
            // última atualização (a posição de cada uma, sem o colador).
            const QList<PessoasLista::Linha> achadas = PessoasLista::consultar(filtro, &ok);
            std::vector<std::pair<int, qsizetype>> ordem;
            ordem.reserve(static_cast<size_t>(achadas.size()));
            for (qsizetype i = 0; i < achadas.size(); ++i) {
                const int p = posicaoDe(*todas, porId, achadas.at(i).id);
                // Uma pessoa que a última atualização não viu.
                if (p < 0) {
                    faltou = true;
                    return;
                }
                ordem.emplace_back(p, i);
            }
            // Pairs compare by their first member, the position in the last load, so this restores
            // the displayed order.
            std::sort(ordem.begin(), ordem.end());
            linhas.reserve(achadas.size());
            for (const auto& [p, i] : ordem) {
                const Linha& vista = todas->at(p);
                // The person's own data is fresh, while the links summary and the reason against
                // deletion are those of the last full load.
                linhas.append({achadas.at(i), vista.vinculos, vista.motivo});
            }
        },
        &erro);
    if (!viva)
        return Vez::Morta;
    m_buscando = false;
    // Checked before `faltou` and before drawing: a newer request makes this result stale, and
    // pedir() chooses the kind of the next round.
    if (m_pedido)
        return Vez::Feita;
    if (faltou)
        return Vez::Inteira;
    ok = ok && rodou;
    mostrar(
        [&] {
            // The positions still fit m_todas, because m_ocupada keeps any other round from
            // replacing it during the search. After a failure the table is emptied.
            if (ok && mesmosDados)
                m_modelo->mostrar(m_todas, std::move(posicoes));
            else
                m_modelo->trocar(ok ? std::move(linhas) : QList<Linha>());
        },
        lembrado, ok, ok && mesmosDados);
    return Vez::Feita;
}

// Common end of both refreshes: swaps the rows through `trocar`, fits the columns, writes the
// count and restores the selection. `dasTodas` says that the rows shown belong to m_todas, which
// is what allows an earlier measurement to be reused.
void PessoasListaView::mostrar(
    const std::function<void()>& trocar, qint64 lembrado, bool leu, bool dasTodas)
{
    // Keeps the swap and the reselection from calling atualizarBotoes() midway; it is called once
    // at the end, when rows and selection agree.
    const QSignalBlocker bloqueio(m_tabela->selectionModel());
    trocar();
    Colunas::restaurar(m_tabela);
    m_tabela->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // O e-mail sai inteiro (até 60 caracteres): quem cede é o Nome, que estica no que sobra.
    // Como a coluna só alarga, medir de novo parte das linhas já medidas inteiras, na
    // largura de então, não muda nada: a tecla da busca não mede milhares de e-mails.
    const bool medidas = dasTodas && m_todasMedidas && m_tabela->columnWidth(3) == m_larguraMedida;
    if (!medidas) {
        const int antes = m_tabela->columnWidth(3);
        Colunas::caberInteiras(m_tabela, {3});
        // The limit is 60 characters or the width the column already had, whichever is larger.
        // With 200 before, a limit of 420 and a content of 500, the width becomes 420; had it been
        // 450 before, it would stay at 450.
        m_tabela->setColumnWidth(3,
            std::min(m_tabela->columnWidth(3),
                std::max(antes, Colunas::larguraDeCaracteres(m_tabela->fontMetrics(), 60))));
    }
    const int n = m_modelo->rowCount();
    // Only a display of every loaded row counts as a full measurement. The width is stored with
    // it, so that a column resized later is measured again.
    if (dasTodas && m_todas && n == m_todas->size()) {
        m_todasMedidas = true;
        m_larguraMedida = m_tabela->columnWidth(3);
    }
    m_contagem->setText(!leu ? QStringLiteral("Não foi possível ler as pessoas.")
                             : QStringLiteral("%1 %2").arg(n).arg(
                                 n == 1 ? QStringLiteral("pessoa") : QStringLiteral("pessoas")));
    // 0 means nothing was selected. A person who is no longer among the rows simply ends up
    // unselected.
    if (lembrado > 0)
        selecionarId(lembrado);
    atualizarBotoes();
}

// Applies to one pair the same rule as ordenar(): column key, then name. The two must change
// together. The keys are computed on every call, which ordenar() avoids by preparing them once.
bool PessoasListaView::compararLinhas(const Linha& a, const Linha& b) const
{
    const QString ka = chaveDaColuna(a, m_colunaOrdem);
    const QString kb = chaveDaColuna(b, m_colunaOrdem);
    return OrdemLista::vemAntes(ka.isEmpty(), kb.isEmpty(), m_decrescente, [&] {
        const QCollator& colador = OrdemLista::colador();
        const int c = colador.compare(ka, kb);
        return c != 0 ? c : colador.compare(a.nome(), b.nome());
    });
}

// Sets the buttons from the current selection. It must run after each change of rows as well,
// since the reason against deletion is looked up by the current row.
void PessoasListaView::atualizarBotoes()
{
    const qint64 id = idSelecionado();
    const bool selecionada = id > 0;
    m_botaoNova->setEnabled(true);
    m_botaoExibir->setEnabled(selecionada);
    m_botaoAlterar->setEnabled(selecionada);
    m_botaoDocumento->setEnabled(selecionada);
    m_botaoInativar->setEnabled(selecionada);
    if (selecionada && !ativoSelecionado()) {
        m_botaoInativar->setText(QStringLiteral("Reativar"));
        m_botaoInativar->setToolTip(QStringLiteral("Volta a mostrar a pessoa na lista"));
    } else {
        m_botaoInativar->setText(QStringLiteral("Inativar"));
        m_botaoInativar->setToolTip(
            QStringLiteral("Tira a pessoa da lista sem apagar nada (dá para reativar depois)"));
    }
    // This return also protects the lookup below, which needs a valid current row.
    if (!selecionada) {
        m_botaoExcluir->setEnabled(false);
        m_botaoExcluir->setToolTip(kDicaExcluir);
        return;
    }
    // Verificação que não rodou: não dá para excluir, e a dica diz por quê.
    const QString motivo = m_falhaMotivos.isEmpty()
        ? m_modelo->linha(m_tabela->currentIndex().row()).motivo
        : m_falhaMotivos;
    // An empty reason is what permits deletion; a failed check fills the text too, and so blocks
    // it.
    m_botaoExcluir->setEnabled(motivo.isEmpty());
    if (motivo.isEmpty())
        m_botaoExcluir->setToolTip(kDicaExcluir);
    else if (!m_falhaMotivos.isEmpty())
        m_botaoExcluir->setToolTip(motivo);
    else
        m_botaoExcluir->setToolTip(QStringLiteral("Não dá para excluir: ") + motivo
            + QStringLiteral(". Use \"Inativar\" (sai da lista e nada se perde)."));
}

void PessoasListaView::ordenarPorColuna(int coluna)
{
    // A change of order needs the full load, because the sort happens there and the searches only
    // reuse its result.
    if (OrdemLista::alternar(m_tabela->horizontalHeader(), kPrefixoOrdem, kColunas, coluna,
            &m_colunaOrdem, &m_decrescente))
        atualizar();
}

qint64 PessoasListaView::idSelecionado() const
{
    const QModelIndex atual = m_tabela->currentIndex();
    // The table can have a current cell with nothing selected, so both are required.
    if (!atual.isValid() || !m_tabela->selectionModel()->hasSelection())
        return 0;
    return m_modelo->index(atual.row(), 0).data(kPapelId).toLongLong();
}

// Looks only at the current row, not at whether it is selected; atualizarBotoes() checks the id
// first.
bool PessoasListaView::ativoSelecionado() const
{
    const QModelIndex atual = m_tabela->currentIndex();
    return atual.isValid() && m_modelo->index(atual.row(), 0).data(kPapelAtivo).toBool();
}

// Goes through the rows shown, not the whole load, so a person hidden by the search isn't found
// and the selection stays as it was.
void PessoasListaView::selecionarId(qint64 id)
{
    for (int r = 0; r < m_modelo->rowCount(); ++r) {
        if (m_modelo->linha(r).id == id) {
            m_tabela->selectRow(r);
            m_tabela->scrollTo(m_modelo->index(r, 0));
            return;
        }
    }
}
