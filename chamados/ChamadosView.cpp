/*
 * Builds a screen that lists repair requests by situation and leads to the request's form, the
 * portal access dialog and the portal fetch. A new filter, data received from elsewhere, a closed
 * form and a finished fetch all lead to recarregar, which reads the rows again, puts the selection
 * back, refits the columns and refreshes the counter and the open button. The portal check runs
 * from a timer after construction, and the fetch answers through a callback that may find the
 * screen already gone.
 */
#include "ChamadosView.h"

#include "AcessoPortalDialog.h"
#include "AvisoDeDados.h"
#include "Caixas.h"
#include "ChamadoFicha.h"
#include "Chamados.h"
#include "ChamadosListaModelo.h"
#include "ChamadosPortal.h"
#include "Colunas.h"
#include "FichaDialog.h"
#include "PermissoesTela.h"
#include "PortaoDaRede.h"
#include "Telas.h"
#include "Usuarios.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

ChamadosView::ChamadosView(QWidget* parent)
    : TelaBase(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->addWidget(rotuloTitulo(QStringLiteral("Chamados"), this));
    auto* descricao = new QLabel(
        QStringLiteral("Os pedidos de conserto nos imóveis (vazamento, elétrica, telhado...): quem "
                       "pediu, o que é, quando o prestador vai e o que foi feito. Ao "
                       "<b>concluir</b>, o custo vai sozinho para quem paga: um <b>desconto no "
                       "repasse</b> do proprietário, ou uma <b>cobrança junto com o aluguel</b> "
                       "do inquilino."),
        this);
    descricao->setWordWrap(true);
    descricao->setTextFormat(Qt::RichText);
    layout->addWidget(descricao);

    auto* linhaFiltro = new QHBoxLayout;
    linhaFiltro->addWidget(new QLabel(QStringLiteral("Mostrar:"), this));
    m_filtro = new QComboBox(this);
    for (const auto& [texto, dado] : ChamadosLista::filtros())
        m_filtro->addItem(texto, dado);
    linhaFiltro->addWidget(m_filtro);
    linhaFiltro->addStretch();
    layout->addLayout(linhaFiltro);

    m_tabela = new QTableView(this);
    m_modelo = new ChamadosListaModelo(m_tabela);
    m_tabela->setModel(m_modelo);
    m_tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tabela->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tabela->verticalHeader()->hide();
    layout->addWidget(m_tabela, 1);

    // A lista que não se leu não passa por vazia: diz que não leu.
    m_falha = new QLabel(this);
    m_falha->setObjectName(QStringLiteral("falhaChamados"));
    // Plain text because recarregar appends the reader's error message here: a character such as <
    // is shown as written and not taken as markup.
    m_falha->setTextFormat(Qt::PlainText);
    m_falha->setWordWrap(true);
    m_falha->hide();
    layout->addWidget(m_falha);

    m_contadores = new QLabel(this);
    m_contadores->setObjectName(QStringLiteral("contadoresChamados"));
    m_contadores->setTextFormat(Qt::RichText);
    layout->addWidget(m_contadores);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    auto botao = [this, botoes](const QString& texto, const QString& dica) {
        auto* b = new QPushButton(texto, this);
        b->setToolTip(dica);
        Telas::ajustarLargura(b);
        botoes->addWidget(b);
        return b;
    };
    m_novo
        = botao(QStringLiteral("Novo chamado"), QStringLiteral("Registrar um pedido de conserto"));
    m_abrir = botao(QStringLiteral("Abrir..."),
        QStringLiteral("Abre a ficha do chamado escolhido (dois cliques também abrem)"));
    m_portal = botao(QStringLiteral("Portal..."),
        QStringLiteral("Dá ao inquilino (ou ao proprietário) o acesso ao portal: o inquilino abre "
                       "chamados pelo celular; o proprietário autoriza os consertos"));
    m_buscar = botao(QStringLiteral("Buscar do portal"),
        QStringLiteral("Traz os chamados abertos pelos inquilinos no portal e as respostas dos "
                       "proprietários"));
    botoes->addStretch();
    layout->addLayout(botoes);
    // Dar acesso ao portal muda dados: só com o direito de alterar os chamados.
    m_portal->setVisible(Usuarios::nivel(QStringLiteral("chamados")) >= 2);

    connect(
        AvisoDeDados::instancia(), &AvisoDeDados::dadosRecebidos, this, &ChamadosView::recarregar);
    // Connected only after the combo box was filled: the first addItem moves its index from -1 to
    // 0, and recarregar would then have run while m_tabela was still null.
    connect(m_filtro, &QComboBox::currentIndexChanged, this, &ChamadosView::recarregar);
    // setModel gives the view a new selection model, so this must come after it; swapping the
    // model later would leave the connection on the old one.
    connect(m_tabela->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &ChamadosView::atualizarBotoes);
    // The button and the double click share this check because 0 is the id that "Novo chamado"
    // passes: without it, an empty selection would open a form for a new request.
    auto abrirSelecionado = [this] {
        if (idSelecionado() > 0)
            abrirFicha(idSelecionado());
    };
    connect(m_tabela, &QTableView::doubleClicked, this, abrirSelecionado);
    connect(m_abrir, &QPushButton::clicked, this, abrirSelecionado);
    connect(m_novo, &QPushButton::clicked, this, [this] { abrirFicha(0); });
    connect(m_portal, &QPushButton::clicked, this, &ChamadosView::abrirPortal);
    connect(m_buscar, &QPushButton::clicked, this, [this] { buscarDoPortal(true); });
    // Runs once, from the event loop, so the portal check does not hold up the constructor. With
    // `this` as context, the call is dropped if the screen is destroyed within the 400 ms.
    QTimer::singleShot(400, this, &ChamadosView::verificarPortal);
    recarregar();
}

// A failed read of the accesses counts as having none: no fetch starts and the user is not told,
// since nobody asked for this check.
void ChamadosView::verificarPortal()
{
    // A busca calada só quando há algum acesso ao portal, e só no computador
    // que busca pela rede toda.
    bool ok = false;
    const bool temAcesso = Chamados::temAcessoAoPortal(&ok);
    if (ok && temAcesso && PortaoDaRede::ehResponsavelOuSozinho())
        buscarDoPortal(false);
    // Set in every outcome, also when no fetch was started: it says the check ran, not that a
    // fetch succeeded.
    setProperty("portalVerificado", true); // quem espera a verificação (testes) vê que passou
}

void ChamadosView::recarregar()
{
    // The id is kept, not the row number, because the new reading may move or drop the record. It
    // has to be taken before definir replaces the rows.
    const qint64 antes = idSelecionado();
    bool ok = false;
    QString erro;
    auto linhas = ChamadosLista::ler(m_filtro->currentData().toString(), &ok, &erro);
    if (!ok)
        qWarning().noquote() << "[Chamados] a lista não foi lida:" << erro;
    m_modelo->definir(std::move(linhas));
    m_falha->setText(QStringLiteral("Não foi possível ler os chamados: ") + erro);
    m_falha->setVisible(!ok);
    // A record that left the filter has no row in the new list, so it is not selected again.
    const int linha = antes > 0 ? m_modelo->linhaDo(antes) : -1;
    if (linha >= 0)
        m_tabela->selectRow(linha);
    Colunas::restaurar(m_tabela);
    // The numbers 3, 5, 6 and 2 are column positions in ChamadosListaModelo: changing the order of
    // its columns means changing them here too.
    m_tabela->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    // A situação e o custo inteiros a cada carga: a largura medida (ou lembrada)
    // quando só havia "Aberto" cortaria "Agendado para 30/12". Quem cede é o imóvel.
    Colunas::caberInteiras(m_tabela, {5, 6});
    Colunas::caberNaLargura(m_tabela, {2});
    bool contou = false;
    // The count ignores the filter and can fail on its own while the list was read, so it has its
    // own flag; a failed count is told as such and not shown as zero.
    const qint64 contagem = Chamados::contarAbertos(&contou);
    m_contadores->setText(contou ? ChamadosLista::textoContadores(contagem)
                                 : QStringLiteral("Não foi possível contar os chamados abertos."));
    // When rows are replaced by a model reset, Qt clears the selection without emitting
    // selectionChanged, so the button is brought up to date here by hand.
    atualizarBotoes();
}

void ChamadosView::atualizarBotoes()
{
    m_abrir->setEnabled(idSelecionado() > 0);
}

qint64 ChamadosView::idSelecionado() const
{
    // Both tests are needed: Qt can keep a current cell while nothing is selected, for example
    // after Ctrl+click on the selected row.
    const QModelIndex atual = m_tabela->currentIndex();
    if (!atual.isValid() || !m_tabela->selectionModel()->hasSelection())
        return 0;
    // The id is read from column 0 whichever cell is current; a missing value converts to 0, the
    // same answer as no selection.
    return m_modelo->index(atual.row(), 0).data(Qt::UserRole).toLongLong();
}

void ChamadosView::abrirFicha(qint64 id)
{
    auto* ficha = new ChamadoFicha(nullptr);
    FichaDialog dialogo(this, ficha, QSize(760, 760));
    PermissoesTela::aplicar(ficha, QStringLiteral("chamados"));
    // exec below blocks until the form closes, yet its event loop still delivers this signal, so
    // the list behind follows each change. The recarregar after exec covers what was not
    // signalled.
    connect(ficha, &ChamadoFicha::mudou, this, &ChamadosView::recarregar);
    ficha->carregar(id);
    dialogo.setWindowTitle(ficha->titulo());
    dialogo.exec();
    recarregar();
}

void ChamadosView::buscarDoPortal(bool comMensagem)
{
    // The answer may arrive after the screen was closed; the QPointer becomes null then and the
    // callback leaves without touching it.
    QPointer<ChamadosView> eu(this);
    Chamados::receberDoPortal([eu, comMensagem](bool ok, int novos, const QString& texto) {
        if (!eu)
            return;
        eu->recarregar();
        // The quiet fetch speaks only when something new came: with novos 0 even a failure shows
        // no box, while with novos 2 the text appears. A fetch asked for by the button shows its
        // result either way. The list is reloaded first, so it is current behind the modal box.
        if (novos <= 0 && !comMensagem)
            return;
        if (ok)
            Caixas::informar(eu, QStringLiteral("Portal"), texto);
        else
            Caixas::alertar(eu, QStringLiteral("Portal"), texto);
    });
}

void ChamadosView::abrirPortal()
{
    // The button's visibility was settled once in the constructor; the level is asked again here
    // because it may have changed since and the method can be called from outside.
    if (Usuarios::nivel(QStringLiteral("chamados")) < 2)
        return;
    AcessoPortalDialog::abrir(this, 0, 0, true);
    recarregar();
}
