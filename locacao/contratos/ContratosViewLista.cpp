// A lista de contratos ao lado da ficha.
#include "ContratosView.h"
#include "Relogio.h"
#include "Texto.h"

#include "Caixas.h"
#include "Colunas.h"
#include "Fmt.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

QWidget* ContratosView::montarLista()
{
    auto* painel = new QWidget(this);
    auto* v = new QVBoxLayout(painel);
    v->setContentsMargins(0, 8, 8, 0);
    m_busca = new QLineEdit(painel);
    m_busca->setObjectName(QStringLiteral("buscaContratosFicha"));
    m_busca->setPlaceholderText(QStringLiteral("Buscar por imóvel ou inquilino"));
    m_busca->setClearButtonEnabled(true);
    v->addWidget(m_busca);
    m_encerrados = new QCheckBox(QStringLiteral("Mostrar também os encerrados"), painel);
    v->addWidget(m_encerrados);
    // The six columns are filled by number in carregarLista, so the order of the headers and those
    // indexes must change together.
    m_lista = new QTableWidget(0, 6, painel);
    m_lista->setObjectName(QStringLiteral("listaContratosFicha"));
    m_lista->setHorizontalHeaderLabels(
        {QStringLiteral("Imóvel"), QStringLiteral("Locatário"), QStringLiteral("Aluguel"),
            QStringLiteral("Vence"), QStringLiteral("Vigência"), QStringLiteral("Situação")});
    m_lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lista->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lista->verticalHeader()->hide();
    m_lista->horizontalHeader()->setStretchLastSection(true);
    m_lista->setSortingEnabled(true);
    v->addWidget(m_lista, 1);
    m_novo = new QPushButton(QStringLiteral("Novo contrato"), painel);
    v->addWidget(m_novo);

    // Both filters read the contracts again and pass the open id, so its row is selected again if
    // it still matches.
    connect(m_busca, &QLineEdit::textChanged, this, [this] { carregarLista(m_idContrato); });
    connect(m_encerrados, &QCheckBox::toggled, this, [this] { carregarLista(m_idContrato); });
    connect(m_lista, &QTableWidget::itemSelectionChanged, this, &ContratosView::aoEscolherNaLista);
    connect(m_novo, &QPushButton::clicked, this, &ContratosView::novoContrato);
    return painel;
}

void ContratosView::carregarLista(qint64 idSelecionar)
{
    // A lista escondida (ficha embutida ou ainda não mostrada) não precisa ser lida.
    m_listaPendente = m_embutido || !isVisible();
    // The flag stays true here, and showEvent does the reading when the sheet becomes visible.
    if (m_listaPendente)
        return;
    const QString busca = m_busca->text().trimmed();
    bool ok = false;
    QString erro;
    const QList<Contratos::Linha> linhas = Contratos::linhas(m_encerrados->isChecked(), &ok, &erro);
    if (!ok)
        Caixas::alertar(this, QStringLiteral("Contratos"),
            QStringLiteral("Não foi possível ler a lista de contratos:\n") + erro);
    // Emptying the table and selecting a row would otherwise run aoEscolherNaLista and reload the
    // sheet, perhaps over unsaved edits.
    const QSignalBlocker b(m_lista);
    // With sorting on, setting a cell in the sorted column could move the row, and the next
    // setItem for r would land on another contract.
    m_lista->setSortingEnabled(false);
    m_lista->setRowCount(0);
    const QDate hoje = Relogio::hoje();
    for (const Contratos::Linha& l : linhas) {
        if (!Contratos::casa(l, busca, false))
            continue;
        const int r = m_lista->rowCount();
        m_lista->insertRow(r);
        auto* imovel = new QTableWidgetItem(l.imovel);
        // The id travels with the first cell, so it stays right after the user sorts by any
        // column.
        imovel->setData(Qt::UserRole, l.id);
        auto* aluguel = new QTableWidgetItem(Texto::dinheiro(l.aluguel));
        aluguel->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_lista->setItem(r, 0, imovel);
        m_lista->setItem(r, 1, new QTableWidgetItem(l.locatarios));
        m_lista->setItem(r, 2, aluguel);
        m_lista->setItem(r, 3, new QTableWidgetItem(QStringLiteral("dia %1").arg(l.diaVencimento)));
        m_lista->setItem(r, 4,
            new QTableWidgetItem(Fmt::dataBr(l.inicio.toString(Qt::ISODate)) + QStringLiteral(" a ")
                + Fmt::dataBr(l.fim.toString(Qt::ISODate))));
        m_lista->setItem(r, 5, new QTableWidgetItem(Contratos::situacao(l.ativo, l.fim, hoje)));
    }
    m_lista->setSortingEnabled(true);
    Colunas::restaurar(m_lista);
    // The row is looked up by id after sorting is back on, since its position may have changed. If
    // the filter hides the contract, nothing is selected and the sheet stays as it is.
    if (idSelecionar > 0)
        for (int r = 0; r < m_lista->rowCount(); ++r)
            if (m_lista->item(r, 0)->data(Qt::UserRole).toLongLong() == idSelecionar) {
                m_lista->selectRow(r);
                break;
            }
}

void ContratosView::aoEscolherNaLista()
{
    const QList<QTableWidgetItem*> itens = m_lista->selectedItems();
    if (itens.isEmpty())
        return;
    // The id is copied out now because podeSair may save, which rebuilds the table and deletes the
    // items held in itens.
    const qint64 id = m_lista->item(itens.first()->row(), 0)->data(Qt::UserRole).toLongLong();
    // Picking the contract already open does nothing while it is just being viewed. During editing
    // it offers to leave, and the reload then shows the stored data, locked.
    if (id == m_idContrato) {
        if (m_editando && podeSair())
            carregarContrato(id);
        return;
    }
    if (!m_editando || podeSair()) {
        carregarContrato(id);
        return;
    }
    // The user chose to keep editing, so the clicked row must not look like the open contract.
    // Signals are blocked to avoid coming back into this method.
    const QSignalBlocker b(m_lista);
    m_lista->clearSelection();
}
