/*
 * Keeps a contract's monthly charges and its notes on screen while the form is open. m_encargos
 * holds the charges and preencherEncargos redraws the table from it, so a table row number is also
 * the index into that list. The buttons for adding and changing, like the double-click, only emit
 * pedirEncargo; editarEncargo is a separate call because it needs the contract's start date, which
 * this tab does not hold. juntarValores hands charges and notes back as text in the map the caller
 * passes.
 */
#include "ContratosCobrancasAba.h"

#include "ContratosEncargoDialog.h"
#include "ContratosTela.h"
#include "ItensCobranca.h"
#include "Relogio.h"
#include "TeclaEnter.h"
#include "Texto.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

ContratosCobrancasAba::ContratosCobrancasAba(QWidget* parent)
    : QWidget(parent)
{
    QFormLayout* form = ContratosTela::formularioDaAba(this);

    m_tabela = new QTableWidget(0, 5, this);
    m_tabela->setObjectName(QStringLiteral("encargos"));
    m_tabela->setHorizontalHeaderLabels({QStringLiteral("Cobrança"), QStringLiteral("Valor"),
        QStringLiteral("Quando"), QStringLiteral("Fica com"), QString()});
    m_tabela->setColumnHidden(4, true);
    m_tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tabela->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tabela->verticalHeader()->hide();
    m_tabela->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_tabela->setMinimumHeight(140);
    m_tabela->setToolTip(QStringLiteral("IPTU, seguro incêndio, assistência...: o Gerar o mês "
                                        "lança cada uma junto com o aluguel, com o mesmo "
                                        "vencimento"));
    m_incluir = new QPushButton(QStringLiteral("Incluir cobrança..."), this);
    m_mudar = new QPushButton(QStringLiteral("Mudar cobrança..."), this);
    m_retirar = new QPushButton(QStringLiteral("Retirar"), this);
    m_retirar->setToolTip(
        QStringLiteral("Retira a cobrança escolhida (o que já foi lançado não muda)"));
    auto* bloco = new QVBoxLayout;
    bloco->addWidget(m_tabela);
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(m_incluir);
    botoes->addWidget(m_mudar);
    botoes->addWidget(m_retirar);
    botoes->addStretch(1);
    bloco->addLayout(botoes);
    form->addRow(QStringLiteral("Cobranças mensais\nalém do aluguel:"), bloco);

    m_observacoes = new QPlainTextEdit(this);
    m_observacoes->setObjectName(QStringLiteral("observacoes"));
    m_observacoes->setMinimumHeight(90);
    form->addRow(QStringLiteral("Observações:"), m_observacoes);

    // -1 lies outside the list, which editarEncargo reads as a new charge. The change button sends
    // the current row, and that is also -1 when the table has none, so atualizarBotoes has to keep
    // it off until a row is chosen.
    connect(m_incluir, &QPushButton::clicked, this, [this] { emit pedirEncargo(-1); });
    connect(m_mudar, &QPushButton::clicked, this,
        [this] { emit pedirEncargo(m_tabela->currentRow()); });
    TeclaEnter::abrirComEnter(m_tabela);
    // A double-click goes out even while the buttons are off, so being disabled there does not
    // stop a request from reaching the receiver.
    connect(m_tabela, &QTableWidget::cellDoubleClicked, this,
        [this](int linha) { emit pedirEncargo(linha); });
    connect(m_retirar, &QPushButton::clicked, this, &ContratosCobrancasAba::retirarEncargo);
    // Choosing another row emits mudou too, so the signal alone does not prove that the data
    // differ.
    connect(m_tabela, &QTableWidget::itemSelectionChanged, this, &ContratosCobrancasAba::mudou);
    connect(m_observacoes, &QPlainTextEdit::textChanged, this, &ContratosCobrancasAba::mudou);
}

void ContratosCobrancasAba::novo()
{
    // textChanged is not blocked, so mudou can go out while the tab is being filled, here and in
    // preencher.
    m_observacoes->clear();
    m_encargos.clear();
    preencherEncargos();
}

void ContratosCobrancasAba::preencher(const Contratos::Contrato& c)
{
    m_observacoes->setPlainText(c.valores.value(QStringLiteral("observacoes")));
    m_encargos = c.encargos;
    preencherEncargos();
}

void ContratosCobrancasAba::juntarValores(Contratos::Valores* v) const
{
    v->insert(QStringLiteral("observacoes"), m_observacoes->toPlainText().trimmed());
    v->insert(QStringLiteral("#encargos"), Contratos::textoDosEncargos(m_encargos));
}

// The change and remove buttons are left to atualizarBotoes because they also depend on the
// selection. The notes become read-only instead of disabled, so a long text can still be scrolled
// and copied.
void ContratosCobrancasAba::travar(bool travada)
{
    m_incluir->setEnabled(!travada);
    m_observacoes->setReadOnly(travada);
}

void ContratosCobrancasAba::atualizarBotoes(bool editando)
{
    // A row can be current without being selected, so both are asked.
    const bool escolhida = m_tabela->currentRow() >= 0 && !m_tabela->selectedItems().isEmpty();
    m_mudar->setEnabled(editando && escolhida);
    m_retirar->setEnabled(editando && escolhida);
}

void ContratosCobrancasAba::preencherEncargos()
{
    // Clearing the table loses the current row, so its number is kept and selected again at the
    // end if it still exists. With three charges, removing row 1 leaves the former row 2 chosen;
    // removing row 2 leaves nothing chosen.
    const int atual = m_tabela->currentRow();
    // The blocker lasts until the method ends and so covers selectRow too: a redraw does not emit
    // mudou through the table, and callers that changed a charge emit it themselves.
    const QSignalBlocker b(m_tabela);
    m_tabela->setRowCount(0);
    for (const Lancamentos::Encargo& e : m_encargos) {
        const int r = m_tabela->rowCount();
        m_tabela->insertRow(r);
        QString nome = ItensCobranca::nome(e.tipo);
        // An item named "Seguro" with the description "garagem" shows as "Seguro — garagem"; a
        // blank description leaves the item's name alone.
        const QString descricao = e.descricao.trimmed();
        // "IPTU 2026/2027" já diz o item: sem "IPTU — IPTU 2026/2027".
        if (descricao.startsWith(nome, Qt::CaseInsensitive))
            nome = descricao;
        else if (!descricao.isEmpty())
            nome += QStringLiteral(" — ") + descricao;
        const QString quando = (e.inicio.isEmpty() ? QStringLiteral("desde o início")
                                                   : QStringLiteral("a partir de ")
                                           + Lancamentos::competenciaCurta(e.inicio))
            + QStringLiteral(", ") + Lancamentos::descricaoParcelas(e);
        auto* valor = new QTableWidgetItem(Texto::dinheiro(e.valor));
        valor->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_tabela->setItem(r, 0, new QTableWidgetItem(nome));
        m_tabela->setItem(r, 1, valor);
        m_tabela->setItem(r, 2, new QTableWidgetItem(quando));
        m_tabela->setItem(r, 3,
            new QTableWidgetItem(
                e.repassar ? QStringLiteral("o proprietário") : QStringLiteral("a imobiliária")));
    }
    for (int c = 1; c <= 3; ++c)
        m_tabela->resizeColumnToContents(c);
    if (atual >= 0 && atual < m_tabela->rowCount())
        m_tabela->selectRow(atual);
}

void ContratosCobrancasAba::editarEncargo(int indice, const QDate& inicioContrato)
{
    const bool nova = indice < 0 || indice >= m_encargos.size();
    Lancamentos::Encargo e;
    // For a contract that began in March, opened in May of the same year, the proposal is May.
    if (nova)
        e.inicio = Contratos::mesDoNovoEncargo(inicioContrato, Relogio::hoje());
    else
        e = m_encargos.at(indice);
    ContratosEncargoDialog dialogo(this, e, nova);
    if (dialogo.exec() != QDialog::Accepted)
        return;
    if (nova) {
        m_encargos << dialogo.encargo();
        // The new charge went to the end: with two charges already there, -1 becomes 2, the row
        // that selectRow needs after the redraw.
        indice = int(m_encargos.size()) - 1;
    } else {
        m_encargos[indice] = dialogo.encargo();
    }
    preencherEncargos();
    m_tabela->selectRow(indice);
    emit mudou();
}

void ContratosCobrancasAba::retirarEncargo()
{
    const int r = m_tabela->currentRow();
    if (r < 0 || r >= m_encargos.size())
        return;
    m_encargos.removeAt(r);
    preencherEncargos();
    emit mudou();
}
