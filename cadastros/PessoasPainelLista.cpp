/*
 * Builds the filter controls and a four-column table, and turns what the user does there into
 * signals. A change in a filter only emits filtroMudou; rows change when the owner calls
 * preencher(), which reads the controls, runs the query and stores each person's id in the first
 * cell. selecaoMudou() takes the id back from that cell and emits escolheu. Refilling and clearing
 * block the table's signals, so only a selection made outside those two methods reaches the owner.
 */
#include "PessoasPainelLista.h"

#include "Colunas.h"
#include "Pessoas.h"
#include "PessoasCamposTela.h"
#include "PessoasLista.h"
#include "Telas.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

PessoasPainelLista::PessoasPainelLista(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 8, 0);

    m_filtroPapel = new QComboBox(this);
    m_filtroPapel->setObjectName(QStringLiteral("filtroPapel"));
    // The code travels as item data, and preencher() reads it back with currentData(), so the
    // label can change without touching the query.
    for (const auto& [rotulo, codigo] : Pessoas::opcoesFiltroPapel())
        m_filtroPapel->addItem(rotulo, codigo);
    m_filtroPapel->setToolTip(QStringLiteral(
        "Mostrar só um tipo de pessoa (inquilinos e fiadores: de contratos ativos)"));
    m_busca = PessoasCampos::campo("buscaPessoas", this);
    m_busca->setPlaceholderText(QStringLiteral("Buscar por nome, CPF/CNPJ, celular ou e-mail"));
    m_busca->setClearButtonEnabled(true);
    layout->addLayout(PessoasCampos::linha(
        {{new QLabel(QStringLiteral("Mostrar:"), this), 0}, {m_filtroPapel, 0}, {m_busca, 1}}));

    m_mostrarInativas = new QCheckBox(QStringLiteral("Mostrar também as inativas"), this);
    layout->addWidget(m_mostrarInativas);

    m_tabela = new QTableWidget(0, 4, this);
    m_tabela->setObjectName(QStringLiteral("tabelaPessoas"));
    m_tabela->setHorizontalHeaderLabels({QStringLiteral("Nome"), QStringLiteral("CPF / CNPJ"),
        QStringLiteral("Celular"), QStringLiteral("Vínculos")});
    m_tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tabela->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tabela->verticalHeader()->hide();
    m_tabela->horizontalHeader()->setStretchLastSection(true);
    m_tabela->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder); // começa pelo nome
    // Turning sorting on sorts at once by the header's indicator, which is why the indicator is
    // set first.
    m_tabela->setSortingEnabled(true);
    layout->addWidget(m_tabela, 1);

    m_botaoNova = PessoasCampos::botao(
        QStringLiteral("Nova pessoa"), QStringLiteral("Cadastrar uma pessoa nova"), this);
    layout->addWidget(m_botaoNova);

    // Connected last: adding the first item to the empty combo box already changes its index, and
    // would emit filtroMudou during construction.
    connect(m_busca, &QLineEdit::textChanged, this, &PessoasPainelLista::filtroMudou);
    connect(m_mostrarInativas, &QCheckBox::toggled, this, &PessoasPainelLista::filtroMudou);
    connect(m_filtroPapel, &QComboBox::currentIndexChanged, this, &PessoasPainelLista::filtroMudou);
    connect(m_tabela, &QTableWidget::itemSelectionChanged, this, &PessoasPainelLista::selecaoMudou);
    connect(m_botaoNova, &QPushButton::clicked, this, &PessoasPainelLista::novaPessoa);
}

bool PessoasPainelLista::mostrandoInativas() const
{
    return m_mostrarInativas->isChecked();
}

void PessoasPainelLista::limparSelecao()
{
    const QSignalBlocker b(m_tabela);
    m_tabela->clearSelection();
}

// Everything is rebuilt from the database. An id that the filter leaves out, or zero, ends with no
// row selected.
void PessoasPainelLista::preencher(qint64 idSelecionar)
{
    PessoasLista::Filtro filtro;
    filtro.busca = m_busca->text().trimmed();
    filtro.papel = m_filtroPapel->currentData().toString();
    filtro.inativas = m_mostrarInativas->isChecked();
    bool leu = false;
    const QList<PessoasLista::Linha> linhas = PessoasLista::consultar(filtro, &leu);
    // A failed read is shown as a message, so it is not mistaken for a search that found nobody.
    // Sorting stays off until the next fill that succeeds.
    if (!leu) {
        const QSignalBlocker bloqueio(m_tabela);
        m_tabela->setSortingEnabled(false);
        Telas::naoLida(m_tabela, QStringLiteral("Não foi possível ler as pessoas."));
        return;
    }
    m_tabela->clearSpans();
    bool vinculosLidos = true;
    // One call brings the links of everybody, instead of one query per row, and it is skipped when
    // there are no rows.
    const QHash<qint64, QString> vinculos
        = linhas.isEmpty() ? QHash<qint64, QString>() : Pessoas::vinculosDeTodos(&vinculosLidos);
    // If the links could not be read, each row says so; an empty cell would look like a person
    // without links.
    const QString semVinculos = vinculosLidos ? QString() : Pessoas::vinculosNaoLidos();
    const QColor cinza = palette().color(QPalette::Disabled, QPalette::Text);

    const QSignalBlocker bloqueio(m_tabela);
    // With sorting on, setting the name could move the row at once, and the remaining cells of
    // that person would land on another row.
    m_tabela->setSortingEnabled(false);
    m_tabela->setRowCount(0);
    m_tabela->setRowCount(static_cast<int>(linhas.size()));
    int selecionar = -1;
    for (int i = 0; i < linhas.size(); ++i) {
        const PessoasLista::Linha& l = linhas.at(i);
        auto* nome = new QTableWidgetItem(l.ativo ? l.nome : l.nome + QStringLiteral(" (inativa)"));
        // The id goes with the item when the table is sorted, so a person is identified by this
        // value and not by the row number.
        nome->setData(Qt::UserRole, l.id);
        if (!l.ativo)
            nome->setForeground(cinza);
        m_tabela->setItem(i, 0, nome);
        m_tabela->setItem(i, 1, new QTableWidgetItem(l.cpf_cnpj));
        m_tabela->setItem(i, 2, new QTableWidgetItem(l.celular));
        m_tabela->setItem(
            i, 3, new QTableWidgetItem(vinculosLidos ? vinculos.value(l.id) : semVinculos));
    }
    m_tabela->setSortingEnabled(true);
    Colunas::restaurar(m_tabela);
    // The search comes after sorting, when rows have their final places: a person inserted at row
    // 0 may now be at row 5. Signals are still blocked, so selecting here does not emit escolheu.
    if (idSelecionar > 0) {
        for (int r = 0; r < m_tabela->rowCount(); ++r) {
            const QTableWidgetItem* item = m_tabela->item(r, 0);
            if (item && item->data(Qt::UserRole).toLongLong() == idSelecionar) {
                selecionar = r;
                break;
            }
        }
    }
    if (selecionar >= 0)
        m_tabela->selectRow(selecionar);
    else
        m_tabela->clearSelection();
}

// Whichever cell comes first in the selection, the id is read from column 0 of its row. An empty
// selection emits nothing, and the owner keeps its current person.
void PessoasPainelLista::selecaoMudou()
{
    const QList<QTableWidgetItem*> itens = m_tabela->selectedItems();
    if (itens.isEmpty())
        return;
    const QTableWidgetItem* primeiro = m_tabela->item(itens.first()->row(), 0);
    if (primeiro)
        emit escolheu(primeiro->data(Qt::UserRole).toLongLong());
}
