/*
 * Builds the form in which one condominium expense is typed, and converts between that form and a
 * Condominio::Despesa. The constructor creates the widgets with defaults for a new expense; to
 * correct an existing one, the caller runs preencher() before showing the dialog. The save button
 * goes through accept() to validarDespesa(), which alone decides whether the dialog closes.
 * Nothing is stored here: after closing, the caller asks despesa() for a copy of its base record
 * with the typed fields laid over it.
 */
#include "DespesaDialog.h"

#include "Caixas.h"
#include "CampoData.h"
#include "CampoValor.h"
#include "Cobranca.h"
#include "Condominio.h"
#include "Relogio.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// Both date fields come from here, so they start at today by Relogio. preencher() relies on that
// start value when a stored date can't be parsed.
QDateEdit* campoData()
{
    auto* d = new CampoData(Relogio::hoje());
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    return d;
}

} // namespace

// The heading is shown as rich text, so the caller must escape names that it puts into it. The
// fields are owned by the dialog through its layouts, which is why they are created without a
// parent.
DespesaDialog::DespesaDialog(QWidget* pai, bool nova, const QString& cabecalho)
    : QDialog(pai)
{
    setObjectName(QStringLiteral("despesaDialog"));
    setWindowTitle(nova ? QStringLiteral("Nova despesa") : QStringLiteral("Alterar a despesa"));
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    auto* topo = new QLabel(cabecalho);
    topo->setTextFormat(Qt::RichText);
    layout->addWidget(topo);

    auto* form = new QFormLayout;
    m_categoria = new QComboBox;
    m_categoria->setObjectName(QStringLiteral("categoria"));
    // Editable, so the category may be text outside the list; the rest of the class therefore
    // works with the current text and not with the index.
    m_categoria->setEditable(true);
    m_categoria->addItems(Condominio::categoriasDespesa());
    m_categoria->setToolTip(QStringLiteral("Escolha da lista ou digite outra"));
    form->addRow(QStringLiteral("Categoria:"), m_categoria);
    m_descricao = new QLineEdit;
    m_descricao->setObjectName(QStringLiteral("descricao"));
    m_descricao->setPlaceholderText(QStringLiteral("ex.: conta de água de outubro"));
    form->addRow(QStringLiteral("Descrição:"), m_descricao);
    m_fornecedor = new QLineEdit;
    m_fornecedor->setObjectName(QStringLiteral("fornecedor"));
    m_fornecedor->setPlaceholderText(
        QStringLiteral("ex.: companhia de água, companhia de energia, a empresa de limpeza"));
    form->addRow(QStringLiteral("Fornecedor:"), m_fornecedor);
    m_valor = new CampoValor;
    m_valor->setObjectName(QStringLiteral("valor"));
    form->addRow(QStringLiteral("Valor:"), m_valor);
    m_vencimento = campoData();
    m_vencimento->setObjectName(QStringLiteral("vencimento"));
    form->addRow(QStringLiteral("Vencimento:"), m_vencimento);
    m_rateavel = new QCheckBox(
        QStringLiteral("entra no rateio das cotas (condomínio cobrado por rateio)"));
    m_rateavel->setObjectName(QStringLiteral("rateavel"));
    // A new expense enters the apportionment unless the user unticks it.
    m_rateavel->setChecked(true);
    m_rateavel->setToolTip(
        QStringLiteral("Desmarque, por exemplo, numa despesa paga com o fundo de reserva"));
    form->addRow(m_rateavel);
    m_paga = new QCheckBox(QStringLiteral("já está paga"));
    m_paga->setObjectName(QStringLiteral("jaPaga"));
    form->addRow(m_paga);
    m_pagoEm = campoData();
    m_pagoEm->setObjectName(QStringLiteral("pagoEm"));
    m_forma = new QComboBox;
    m_forma->setObjectName(QStringLiteral("forma"));
    // The label is what the user sees and the code goes in the item data; preencher() searches by
    // that code and despesa() returns it.
    for (const auto& [codigo, rotulo] : Cobranca::formasPagamento())
        m_forma->addItem(rotulo, codigo);
    auto* pagamento = new QHBoxLayout;
    pagamento->addWidget(m_pagoEm);
    pagamento->addWidget(m_forma);
    pagamento->addStretch();
    form->addRow(QStringLiteral("Paga em:"), pagamento);
    m_observacoes = new QPlainTextEdit;
    m_observacoes->setObjectName(QStringLiteral("observacoes"));
    m_observacoes->setMaximumHeight(60);
    form->addRow(QStringLiteral("Observações:"), m_observacoes);
    layout->addLayout(form);

    // Payment date and form can be edited only while the expense is ticked as paid.
    auto seguirPaga = [this](bool paga) {
        m_pagoEm->setEnabled(paga);
        m_forma->setEnabled(paga);
    };
    // toggled fires only on a change and the box starts unticked, so the initial disabled state
    // has to be set by hand.
    seguirPaga(false);
    connect(m_paga, &QCheckBox::toggled, this, seguirPaga);

    auto* botoes = new QDialogButtonBox;
    botoes->addButton(QStringLiteral("Salvar"), QDialogButtonBox::AcceptRole);
    botoes->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    // Leads to the override below, so the button alone doesn't close the dialog.
    connect(botoes, &QDialogButtonBox::accepted, this, &DespesaDialog::accept);
    connect(botoes, &QDialogButtonBox::rejected, this, &DespesaDialog::reject);
    layout->addWidget(botoes);
}

// Loads a stored expense into the fields. Dates are expected as ISO text, such as 2025-03-10; one
// that doesn't parse leaves the field with the date it already had.
void DespesaDialog::preencher(const Condominio::Despesa& d)
{
    m_categoria->setCurrentText(d.categoria);
    m_descricao->setText(d.descricao);
    m_fornecedor->setText(d.fornecedor);
    m_valor->setCentavos(d.valor);
    const QDate vence = QDate::fromString(d.vencimento, Qt::ISODate);
    if (vence.isValid())
        m_vencimento->setDate(vence);
    m_rateavel->setChecked(d.rateavel);
    const QDate paga = QDate::fromString(d.pagoEm, Qt::ISODate);
    // The paid state is derived from the payment date alone. Ticking the box also fires toggled,
    // which enables the date and form fields.
    m_paga->setChecked(paga.isValid());
    if (paga.isValid())
        m_pagoEm->setDate(paga);
    const int forma = m_forma->findData(d.formaPagamento);
    // findData gives -1 for an empty or unknown code; the first form is then selected so that the
    // list is never left without a choice.
    m_forma->setCurrentIndex(forma >= 0 ? forma : 0);
    m_observacoes->setPlainText(d.observacoes);
}

// Starts from a copy of base, so whatever the form doesn't show, such as the id, passes through
// unchanged. It reads the widgets and therefore has to be called while the dialog still exists.
Condominio::Despesa DespesaDialog::despesa(const Condominio::Despesa& base) const
{
    Condominio::Despesa d = base;
    d.categoria = m_categoria->currentText().trimmed();
    d.descricao = m_descricao->text().trimmed();
    d.fornecedor = m_fornecedor->text().trimmed();
    d.valor = m_valor->centavos;
    d.vencimento = m_vencimento->date().toString(Qt::ISODate);
    d.rateavel = m_rateavel->isChecked();
    if (m_paga->isChecked()) {
        d.pagoEm = m_pagoEm->date().toString(Qt::ISODate);
        d.formaPagamento = m_forma->currentData().toString();
    } else {
        // An unpaid expense must not keep an old payment: the disabled fields still hold a date
        // and a form, so both are cleared here instead of being read.
        d.pagoEm.clear();
        d.formaPagamento.clear();
    }
    d.observacoes = m_observacoes->toPlainText().trimmed();
    return d;
}

void DespesaDialog::validarDespesa()
{
    const QString titulo = QStringLiteral("Despesa");
    // Trimmed just as in despesa(), so a category made only of spaces is refused instead of being
    // saved empty.
    if (m_categoria->currentText().trimmed().isEmpty()) {
        Caixas::alertar(this, titulo, QStringLiteral("Escolha a categoria."));
        return;
    }
    if (m_valor->centavos < 1) {
        Caixas::alertar(this, titulo, QStringLiteral("Preencha o valor."));
        m_valor->setFocus();
        return;
    }
    // Calls the base class by name; a plain accept() would come back to this method without end.
    QDialog::accept();
}

// Overridden so that each acceptance of the dialog, whether from the button or from Enter, is
// validated first.
void DespesaDialog::accept()
{
    validarDespesa();
}
