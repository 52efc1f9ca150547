/*
 * Builds the form for one monthly charge and produces an edited copy of it. The constructor fills
 * the fields from the given charge, accept() keeps the dialog open until the amount is positive,
 * and encargo() lays the field contents over the stored copy. Nothing is written to the database
 * here.
 */
#include "ContratosEncargoDialog.h"

#include "Caixas.h"
#include "CampoValor.h"
#include "Contratos.h"
#include "ItensCobranca.h"
#include "Relogio.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

// `nova` changes only the window title; the initial values come from `encargo` in both cases, so
// the caller must prepare the defaults of a new charge.
ContratosEncargoDialog::ContratosEncargoDialog(
    QWidget* parent, const Lancamentos::Encargo& encargo, bool nova)
    : QDialog(parent)
    , m_encargo(encargo)
{
    setObjectName(QStringLiteral("encargoDialog"));
    setWindowTitle(
        nova ? QStringLiteral("Incluir cobrança mensal") : QStringLiteral("Mudar cobrança mensal"));
    auto* form = new QFormLayout(this);
    auto* ajuda = new QLabel(QStringLiteral("Cobrada todo mês junto com o aluguel (mesmo "
                                            "vencimento, mesmo aviso e PIX), inteira, a partir do "
                                            "mês escolhido."),
        this);
    ajuda->setWordWrap(true);
    form->addRow(ajuda);

    m_tipo = new QComboBox(this);
    m_tipo->setObjectName(QStringLiteral("tipoEncargo"));
    // Um tipo que não se oferece mais fica na lista, marcado, e não é trocado.
    for (const Contratos::TipoDeEncargo& t : Contratos::tiposDeEncargo(encargo.tipo))
        m_tipo->addItem(t.nome, t.codigo);
    // findData() returns -1 when no item carries the code, as with a charge that has no type yet;
    // the first item is then selected.
    const int i = m_tipo->findData(encargo.tipo);
    m_tipo->setCurrentIndex(i < 0 ? 0 : i);
    form->addRow(QStringLiteral("Tipo:"), m_tipo);

    m_descricao = new QLineEdit(encargo.descricao, this);
    m_descricao->setObjectName(QStringLiteral("descricaoEncargo"));
    m_descricao->setPlaceholderText(
        QStringLiteral("ex.: IPTU 2027, seguro incêndio, assistência 24h"));
    form->addRow(QStringLiteral("Descrição:"), m_descricao);

    m_valor = new CampoValor(this);
    m_valor->setObjectName(QStringLiteral("valorEncargo"));
    m_valor->setCentavos(encargo.valor);
    form->addRow(QStringLiteral("Valor por mês:"), m_valor);

    m_inicio = new QDateEdit(this);
    m_inicio->setObjectName(QStringLiteral("inicioEncargo"));
    m_inicio->setDisplayFormat(QStringLiteral("MM/yyyy"));
    m_inicio->setCalendarPopup(true);
    // A charge keeps its month as "yyyy-MM", so a day is appended to get a full ISO date:
    // "2027-03" becomes 2027-03-01. An empty or malformed month gives an invalid date, and the
    // first day of the current month is used.
    const QDate mes = QDate::fromString(encargo.inicio + QStringLiteral("-01"), Qt::ISODate);
    const QDate hoje = Relogio::hoje();
    m_inicio->setDate(mes.isValid() ? mes : QDate(hoje.year(), hoje.month(), 1));
    m_inicio->setToolTip(QStringLiteral("A competência (mês) da primeira cobrança"));
    form->addRow(QStringLiteral("A partir de:"), m_inicio);

    m_parcelas = new QSpinBox(this);
    m_parcelas->setObjectName(QStringLiteral("parcelasEncargo"));
    m_parcelas->setRange(0, 360);
    m_parcelas->setSuffix(QStringLiteral(" parcelas"));
    // Qt shows this text in place of the number when the value equals the minimum, so the range
    // has to start at 0 for it to mean "no limit".
    m_parcelas->setSpecialValueText(QStringLiteral("todas (enquanto durar o contrato)"));
    m_parcelas->setValue(encargo.parcelas);
    m_parcelas->setToolTip(
        QStringLiteral("0 = todo mês, enquanto durar o contrato. Ex.: IPTU em 10 parcelas."));
    form->addRow(QStringLiteral("Parcelas:"), m_parcelas);

    m_ficaCom = new QComboBox(this);
    m_ficaCom->setObjectName(QStringLiteral("ficaComEncargo"));
    // The order matters: index 0 carries true and index 1 false, and both the initial selection
    // and the type-change handler select by index.
    m_ficaCom->addItem(QStringLiteral("o proprietário (entra no repasse)"), true);
    m_ficaCom->addItem(QStringLiteral("a imobiliária (não entra no repasse)"), false);
    m_ficaCom->setCurrentIndex(encargo.repassar ? 0 : 1);
    m_ficaCom->setToolTip(QStringLiteral(
        "Ex.: o IPTU vai para o proprietário; o seguro incêndio e a assistência ficam com a "
        "imobiliária, que paga a seguradora ou presta o serviço"));
    form->addRow(QStringLiteral("O dinheiro fica com:"), m_ficaCom);

    auto* botoes = new QDialogButtonBox(this);
    botoes->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    botoes->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    // OK goes through the accept() below and its amount check, while Cancel closes without
    // checking anything.
    connect(botoes, &QDialogButtonBox::accepted, this, &ContratosEncargoDialog::accept);
    connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(botoes);

    // Só uma troca de tipo propõe o padrão do item.
    connect(m_tipo, &QComboBox::currentIndexChanged, this, [this] {
        // Connected after the fields are filled, so an existing charge opens with its own stored
        // choice. A later type change replaces whatever was selected here, even by hand.
        m_ficaCom->setCurrentIndex(
            ItensCobranca::ficaComProprietario(m_tipo->currentData().toString()) ? 0 : 1);
    });
}

void ContratosEncargoDialog::accept()
{
    // The amount is in cents; zero and negative values both keep the dialog open and send the
    // focus back to the field.
    if (m_valor->centavos <= 0) {
        Caixas::informar(
            this, QStringLiteral("Cobrança mensal"), QStringLiteral("Digite o valor por mês."));
        m_valor->setFocus();
        return;
    }
    QDialog::accept();
}

Lancamentos::Encargo ContratosEncargoDialog::encargo() const
{
    // Starting from the original copy preserves the members of the charge that the form does not
    // edit.
    Lancamentos::Encargo e = m_encargo;
    e.tipo = m_tipo->currentData().toString();
    // Trims the ends and collapses inner spaces: "  IPTU   2027 " becomes "IPTU 2027".
    e.descricao = m_descricao->text().simplified();
    e.valor = m_valor->centavos;
    // The day is dropped, giving the same "yyyy-MM" form that the constructor reads.
    e.inicio = m_inicio->date().toString(QStringLiteral("yyyy-MM"));
    e.parcelas = m_parcelas->value();
    e.repassar = m_ficaCom->currentData().toBool();
    return e;
}
