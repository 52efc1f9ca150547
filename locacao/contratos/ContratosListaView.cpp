/*
 * Shows the searchable contract list and starts the actions on it. Reading the database goes
 * through carregar and typing goes through filtrar; both hand their model change to mostrar, which
 * keeps the selected contract, the column layout, the count and the buttons in step. Actions find
 * their contract through idSelecionado, where 0 means none. Forms open in a modal dialog, while
 * closing, reopening and deleting borrow a hidden ContratosView, and the list is read again
 * afterwards.
 */
#include "ContratosListaView.h"

#include "AvisoDeDados.h"
#include "Caixas.h"
#include "Colunas.h"
#include "ContratosExtensoes.h"
#include "ContratosListaModelo.h"
#include "ContratosTela.h"
#include "ContratosView.h"
#include "DbLocal.h"
#include "FichaDialog.h"
#include "PermissoesTela.h"
#include "ReajustesDialog.h"
#include "Relogio.h"
#include "TeclaEnter.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QVBoxLayout>

ContratosListaView::ContratosListaView(QWidget* parent)
    : TelaBase(parent)
{
    connect(AvisoDeDados::instancia(), &AvisoDeDados::dadosRecebidos, this,
        &ContratosListaView::carregar);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(18, 14, 18, 14);
    ContratosTela::titulo(this, v, QStringLiteral(" Dois cliques abrem a ficha."));

    auto* filtros = new QHBoxLayout;
    m_busca = new QLineEdit(this);
    m_busca->setObjectName(QStringLiteral("buscaContratos"));
    m_busca->setPlaceholderText(
        QStringLiteral("Buscar por imóvel, inquilino ou número do contrato"));
    m_busca->setClearButtonEnabled(true);
    m_encerrados = new QCheckBox(QStringLiteral("Mostrar também os encerrados"), this);
    filtros->addWidget(m_busca, 1);
    filtros->addWidget(m_encerrados);
    v->addLayout(filtros);

    m_tabela = new QTableView(this);
    m_tabela->setObjectName(QStringLiteral("tabelaContratos"));
    m_modelo = new ContratosListaModelo(this);
    m_tabela->setModel(m_modelo);
    m_tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tabela->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tabela->verticalHeader()->hide();
    // Set before sorting is enabled, because enabling it sorts at once by the indicated column.
    // The list therefore starts ordered by property.
    m_tabela->horizontalHeader()->setSortIndicator(1, Qt::AscendingOrder);
    m_tabela->setSortingEnabled(true);
    v->addWidget(m_tabela, 1);
    m_contagem = new QLabel(this);
    m_contagem->setObjectName(QStringLiteral("contagemContratos"));
    m_contagem->setStyleSheet(QStringLiteral("color: palette(mid);"));
    v->addWidget(m_contagem);

    const auto botao = [this](const QString& texto, const QString& dica) {
        auto* b = new QPushButton(texto, this);
        b->setToolTip(dica);
        return b;
    };
    m_novo = botao(QStringLiteral("Novo contrato"),
        QStringLiteral("Cadastrar um contrato de locação (antes, cadastre o imóvel e as pessoas)"));
    m_exibir = botao(QStringLiteral("Exibir"), QStringLiteral("Abre a ficha para ver (travada)"));
    m_alterar = botao(QStringLiteral("Alterar"), QString());
    m_encerrar = botao(QStringLiteral("Encerrar contrato"), QString());
    m_excluir = botao(QStringLiteral("Excluir"), QString());
    m_reajustes = botao(QStringLiteral("Reajustes..."),
        QStringLiteral("Os contratos que fazem aniversário no mês: o índice, o novo aluguel e "
                       "aplicar"));
    // As ações dos subsistemas de cima (o documento, a vistoria), entre as de cá.
    QList<QPushButton*> todos = {m_novo, m_exibir, m_alterar, m_excluir};
    // The actions are read once, here, so one registered after this view is built gets no button
    // in it.
    for (const ContratosExtensoes::Acao& acao : ContratosExtensoes::acoes()) {
        QPushButton* b = botao(acao.texto, acao.dica);
        // Copied so that the click handler does not depend on the loop's reference.
        const auto executar = acao.executar;
        connect(b, &QPushButton::clicked, this, [this, executar] {
            const qint64 id = idSelecionado();
            if (id <= 0 || !executar)
                return;
            executar(this, id);
            // The action may have changed what is tied to the contract, and with it whether
            // deletion is allowed.
            atualizarBotoes();
        });
        m_acoes << b;
        todos << b;
    }
    todos << m_encerrar << m_reajustes;
    // All buttons share the width of the longest text plus 36 pixels, with a minimum of 120: a
    // longest text of 150 gives 186.
    int largura = 120;
    for (QPushButton* b : todos)
        largura = std::max(largura, QFontMetrics(b->font()).horizontalAdvance(b->text()) + 36);
    // Lays the buttons out in centred rows of four. With no extension actions there are six, so a
    // row of four and a row of two; std::min stops the last row at the end of the list.
    for (qsizetype i = 0; i < todos.size(); i += 4) {
        auto* h = new QHBoxLayout;
        h->addStretch(1);
        for (qsizetype j = i; j < std::min(i + 4, todos.size()); ++j) {
            todos[j]->setFixedWidth(largura);
            h->addWidget(todos[j]);
        }
        h->addStretch(1);
        v->addLayout(h);
    }

    connect(m_busca, &QLineEdit::textChanged, this, &ContratosListaView::filtrar);
    // Needs a new read, since closed contracts are not in memory while the box is unchecked; the
    // search only filters what was already read.
    connect(m_encerrados, &QCheckBox::toggled, this, &ContratosListaView::carregar);
    // The selection model belongs to the model set above, so this connection has to come after
    // setModel.
    connect(m_tabela->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &ContratosListaView::atualizarBotoes);
    TeclaEnter::abrirComEnter(m_tabela);
    // Goes through the button, so a double click does nothing while Exibir is disabled.
    connect(m_tabela, &QTableView::doubleClicked, m_exibir, &QPushButton::click);
    connect(m_novo, &QPushButton::clicked, this, [this] { abrirContrato(0, true); });
    connect(m_exibir, &QPushButton::clicked, this, [this] {
        if (const qint64 id = idSelecionado())
            abrirContrato(id, false);
    });
    connect(m_alterar, &QPushButton::clicked, this, [this] {
        if (const qint64 id = idSelecionado())
            abrirContrato(id, true);
    });
    connect(m_reajustes, &QPushButton::clicked, this, [this] {
        ReajustesDialog dialogo(this);
        dialogo.exec();
        // Reads again however the dialog was closed, since rents may have been changed in it.
        carregar();
    });
    connect(m_encerrar, &QPushButton::clicked, this, &ContratosListaView::encerrarOuReabrir);
    connect(m_excluir, &QPushButton::clicked, this, &ContratosListaView::excluirSelecionado);
    carregar();
}

void ContratosListaView::carregar()
{
    bool ok = false;
    QString erro;
    // On failure this comes back empty, so after the alert the table is emptied and does not keep
    // showing old rows.
    QList<Contratos::Linha> linhas = Contratos::linhas(m_encerrados->isChecked(), &ok, &erro);
    if (!ok)
        Caixas::alertar(this, QStringLiteral("Contratos"),
            QStringLiteral("Não foi possível ler a lista de contratos:\n") + erro);
    // The lambda captures by reference and moves the rows out, which works because mostrar calls
    // it once, before returning.
    mostrar(
        [&] { m_modelo->trocar(std::move(linhas), m_busca->text().trimmed(), Relogio::hoje()); });
}

void ContratosListaView::filtrar()
{
    mostrar([this] { m_modelo->filtrar(m_busca->text().trimmed(), Relogio::hoje()); });
}

// Wraps any change of the model's rows. A reset drops the selection and renumbers rows, so the
// contract is remembered by id and selected again afterwards; if it is no longer listed, nothing
// stays selected.
void ContratosListaView::mostrar(const std::function<void()>& trocar)
{
    const qint64 escolhido = idSelecionado();
    {
        // Holds back selectionChanged during the swap, so atualizarBotoes does not run, with its
        // deletion check, on an intermediate state. The model's own signals still reach the table.
        const QSignalBlocker b(m_tabela->selectionModel());
        trocar();
    }
    const int r = m_modelo->rowCount();
    Colunas::restaurar(m_tabela);
    // Comes after the columns are restored so that the property column ends up stretching.
    m_tabela->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_contagem->setText(QStringLiteral("%1 %2").arg(r).arg(
        r == 1 ? QStringLiteral("contrato") : QStringLiteral("contratos")));
    if (escolhido > 0)
        selecionarId(escolhido);
    // Called directly because the signals were blocked and, with no row to select again, nothing
    // else would refresh the buttons.
    atualizarBotoes();
}

// Runs on each selection change and asks Contratos::impedimento each time, so the cost of that
// check is felt when moving through the list.
void ContratosListaView::atualizarBotoes()
{
    const qint64 id = idSelecionado();
    const bool ativo = ativoSelecionado();
    for (QPushButton* b : m_acoes + QList<QPushButton*>{m_exibir, m_encerrar})
        b->setEnabled(id > 0);
    // A closed contract can be viewed but not altered; the tooltip says to reopen it first.
    m_alterar->setEnabled(id > 0 && ativo);
    m_alterar->setToolTip(id > 0 && !ativo ? QStringLiteral("Contrato encerrado: reabra para mudar")
                                           : QStringLiteral("Abre a ficha já liberada para mudar"));
    const bool reabrir = id > 0 && !ativo;
    m_encerrar->setText(reabrir ? QStringLiteral("Reabrir") : QStringLiteral("Encerrar contrato"));
    m_encerrar->setToolTip(reabrir ? QStringLiteral("Volta o contrato para ativo")
                                   : QStringLiteral("O inquilino saiu: marca o fim do contrato (o "
                                                    "imóvel volta a ficar disponível)"));
    // Uma contagem que não roda também impede: a exclusão recusaria de todo jeito.
    const Referencias::Resultado r = id > 0 ? Contratos::impedimento(id) : Referencias::Resultado{};
    m_excluir->setEnabled(id > 0 && !r.impede());
    // Three cases: nothing prevents deletion, the check itself failed, or something is tied to the
    // contract. r.falhou is looked at only once impede() is true.
    m_excluir->setToolTip(!r.impede()
            ? QStringLiteral("Apaga o contrato (não tem nada ligado a ele).")
            : r.falhou ? QStringLiteral("Não dá para excluir: não foi possível verificar se o "
                                        "contrato %1.")
                             .arg(r.motivo)
                       : QStringLiteral("Não dá para excluir: %1. Use \"Encerrar contrato\" (nada "
                                        "se perde).")
                             .arg(r.motivo));
}

// An idContrato of 0 or less opens a blank form. liberado matters only for an existing contract
// and says whether its form opens ready for editing.
void ContratosListaView::abrirContrato(qint64 idContrato, bool liberado)
{
    auto* ficha = new ContratosView(nullptr);
    ficha->modoEmbutido();
    FichaDialog dialogo(this, ficha, QSize(860, 780));
    PermissoesTela::aplicar(ficha, QStringLiteral("contratos"));
    // The signal only raises a flag. The list is read again once, after the dialog closes, however
    // many times the form reports a change.
    bool mudou = false;
    connect(ficha, &ContratosView::mudou, this, [&mudou] { mudou = true; });
    if (idContrato <= 0)
        ficha->novoContrato();
    else
        ficha->abrir(idContrato, liberado);
    dialogo.setWindowTitle(
        ficha->tituloDaFicha().isEmpty() ? QStringLiteral("Contrato") : ficha->tituloDaFicha());
    dialogo.ajustarAoConteudo(true);
    for (QScrollArea* area : dialogo.findChildren<QScrollArea*>())
        if (area->widget())
            area->widget()->installEventFilter(&dialogo);
    // Optional hook, called before exec() because exec() does not return until the dialog is
    // closed.
    if (aoAbrirFicha)
        aoAbrirFicha(ficha);
    dialogo.exec();
    if (mudou) {
        carregar();
        // Asks the form for the id instead of using idContrato, which is still 0 for a contract
        // just created.
        if (ficha->idContrato() > 0)
            selecionarId(ficha->idContrato());
    }
}

// The current index can outlive the selection, so both are checked; otherwise the buttons would
// act on a row that is not highlighted.
qint64 ContratosListaView::idSelecionado() const
{
    const QModelIndex atual = m_tabela->currentIndex();
    if (!atual.isValid() || !m_tabela->selectionModel()->hasSelection())
        return 0;
    return m_modelo->index(atual.row(), 0).data(Qt::UserRole).toLongLong();
}

// Looks at the current row without checking the selection, so its answer counts only together with
// an id above zero, as atualizarBotoes uses it.
bool ContratosListaView::ativoSelecionado() const
{
    const QModelIndex atual = m_tabela->currentIndex();
    return atual.isValid() && m_modelo->index(atual.row(), 0).data(Qt::UserRole + 1).toBool();
}

// Does nothing when the contract is not among the visible rows. selectRow also makes the row
// current, which idSelecionado relies on.
void ContratosListaView::selecionarId(qint64 id)
{
    const int r = m_modelo->linhaDoId(id);
    if (r < 0)
        return;
    m_tabela->selectRow(r);
    m_tabela->scrollTo(m_modelo->index(r, 0));
}

void ContratosListaView::encerrarOuReabrir()
{
    const qint64 id = idSelecionado();
    if (id <= 0)
        return;
    {
        // The inner block destroys the hidden form before the list is read again.
        ContratosView oculta(this);
        oculta.hide();
        oculta.encerrarOuReabrirContrato(id);
    }
    // Unless closed contracts are being shown, one just closed drops out of the list here, and
    // selecionarId then finds no row.
    carregar();
    selecionarId(id);
}

void ContratosListaView::excluirSelecionado()
{
    const qint64 id = idSelecionado();
    if (id <= 0)
        return;
    {
        ContratosView oculta(this);
        oculta.hide();
        oculta.excluirContrato(id);
    }
    // If the contract was not deleted after all, mostrar finds its id again and keeps it selected.
    carregar();
}
