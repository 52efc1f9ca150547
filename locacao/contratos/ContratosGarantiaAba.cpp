/*
 * Edits the guarantee, late-payment charges, administration fee, intermediation fee and broker of
 * a contract. novo() or preencher() loads the fields, and juntarValores() turns them back into the
 * contract's text values. The guarantee type decides which fields are visible and which values are
 * kept on saving. The intermediation fee can follow the rent through acompanharAluguel() until the
 * user types in it or a stored contract is loaded. User edits end in the mudou() signal.
 */
#include "ContratosGarantiaAba.h"

#include "CampoData.h"
#include "CampoValor.h"
#include "Contratos.h"
#include "ContratosTela.h"
#include "Dinheiro.h"
#include "Pessoas.h"
#include "PessoasEscolhaDialog.h"
#include "Texto.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Stands for "no expiry". It is also the minimum of the date field, which makes Qt show the
// special text instead of the date; the two must stay equal.
const QDate kSemValidade(2000, 1, 1);

// Values are percentages, not fractions: 10 means 10 %. The spin box clamps to the range, so a
// stored fine of 25 would show as 20 in a field whose maximum is 20.
QDoubleSpinBox* percentual(QWidget* pai, double maximo, const QString& sufixo)
{
    auto* s = new QDoubleSpinBox(pai);
    s->setRange(0, maximo);
    s->setDecimals(2);
    s->setSuffix(sufixo);
    return s;
}

QString duasCasas(const QDoubleSpinBox* s)
{
    return Dinheiro::decimalDuasCasas(s->value());
}

} // namespace

// Creates the widgets first and connects them afterwards, so building the form does not emit
// mudou(). The contract values arrive later, through novo() or preencher().
ContratosGarantiaAba::ContratosGarantiaAba(QWidget* parent)
    : QWidget(parent)
{
    QFormLayout* form = ContratosTela::formularioDaAba(this);

    m_tipo = new QComboBox(this);
    m_tipo->setObjectName(QStringLiteral("garantia"));
    // The code travels as item data, so tipoGarantia() and the saved value do not depend on the
    // label shown.
    for (const auto& [codigo, rotulo] : Contratos::garantias())
        m_tipo->addItem(rotulo, codigo);
    m_tipo->setToolTip(
        QStringLiteral("A lei do inquilinato permite UMA modalidade de garantia por contrato"));
    form->addRow(QStringLiteral("Garantia:"), m_tipo);

    m_detalhes = new QPlainTextEdit(this);
    m_detalhes->setObjectName(QStringLiteral("detalhesGarantia"));
    m_detalhes->setMaximumHeight(55);
    m_detalhes->setPlaceholderText(
        QStringLiteral("ex.: caução de 3 aluguéis (R$ 3.600,00) depositada em 01/12/2026; "
                       "apólice nº ... da seguradora ..."));
    m_rotuloDetalhes = new QLabel(QStringLiteral("Detalhes:"), this);
    form->addRow(m_rotuloDetalhes, m_detalhes);

    m_valor = new CampoValor(this);
    m_valor->setObjectName(QStringLiteral("valorGarantia"));
    m_rotuloValor = new QLabel(QStringLiteral("Valor da garantia:"), this);
    form->addRow(m_rotuloValor, m_valor);

    m_validade = new CampoData(this);
    m_validade->setObjectName(QStringLiteral("validadeGarantia"));
    m_validade->setCalendarPopup(true);
    m_validade->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    m_validade->setMinimumDate(kSemValidade);
    m_validade->setSpecialValueText(QStringLiteral("sem validade"));
    m_validade->setMaximumWidth(160);
    m_validade->setToolTip(QStringLiteral(
        "Até quando vale a apólice ou o título: o Início avisa 45 dias antes de vencer"));
    m_rotuloValidade = new QLabel(QStringLiteral("Válida até:"), this);
    form->addRow(m_rotuloValidade, m_validade);

    m_multa = percentual(this, 20, QStringLiteral(" % de multa"));
    m_juros = percentual(this, 10, QStringLiteral(" % de juros ao mês"));
    auto* atraso = new QHBoxLayout;
    atraso->addWidget(m_multa);
    atraso->addWidget(m_juros);
    atraso->addStretch(1);
    form->addRow(QStringLiteral("Atraso:"), atraso);

    m_taxaAdm = percentual(this, 50, QStringLiteral(" % do aluguel recebido"));
    m_taxaAdm->setToolTip(QStringLiteral("A taxa de administração que fica com você no repasse ao "
                                         "proprietário (menu Repasses).\n0 = o imóvel é seu, ou "
                                         "não há repasse."));
    auto* adm = new QHBoxLayout;
    adm->addWidget(m_taxaAdm);
    adm->addStretch(1);
    form->addRow(QStringLiteral("Taxa de administração:"), adm);

    m_intermediacao = new CampoValor(this);
    m_intermediacao->setObjectName(QStringLiteral("intermediacao"));
    m_intermediacao->setToolTip(QStringLiteral(
        "Fica com você: descontada do proprietário no repasse do mês em que o 1º aluguel for pago "
        "(nesse aluguel não se cobra a taxa de administração). Contrato novo: um aluguel. R$ 0,00 "
        "= não cobra."));
    auto* cinza = new QLabel(QStringLiteral("descontada do proprietário no 1º repasse"), this);
    cinza->setStyleSheet(QStringLiteral("color: palette(mid);"));
    auto* inter = new QHBoxLayout;
    inter->addWidget(m_intermediacao);
    inter->addWidget(cinza);
    inter->addStretch(1);
    form->addRow(QStringLiteral("Taxa de intermediação:"), inter);

    m_corretor = new QLabel(QStringLiteral("(nenhum)"), this);
    m_corretor->setObjectName(QStringLiteral("corretor"));
    m_corretor->setWordWrap(true);
    m_pctCorretor = percentual(this, 100, QStringLiteral(" % da intermediação"));
    m_pctCorretor->setObjectName(QStringLiteral("pctCorretor"));
    m_comissao = new QLabel(this);
    m_comissao->setObjectName(QStringLiteral("comissao"));
    m_comissao->setStyleSheet(QStringLiteral("color: palette(mid);"));
    m_escolherCorretor = new QPushButton(QStringLiteral("Escolher corretor..."), this);
    m_escolherCorretor->setToolTip(
        QStringLiteral("O corretor que captou o imóvel ou o inquilino (do cadastro de Pessoas)"));
    m_semCorretor = new QPushButton(QStringLiteral("Sem corretor"), this);
    auto* corretor = new QVBoxLayout;
    auto* linha1 = new QHBoxLayout;
    linha1->addWidget(m_corretor, 1);
    linha1->addWidget(m_pctCorretor);
    auto* linha2 = new QHBoxLayout;
    linha2->addWidget(m_comissao, 1);
    linha2->addWidget(m_escolherCorretor);
    linha2->addWidget(m_semCorretor);
    corretor->addLayout(linha1);
    corretor->addLayout(linha2);
    form->addRow(QStringLiteral("Corretor (captação):"), corretor);

    // The visible fields are brought up to date before mudou() goes out, so listeners see the tab
    // already matching the new type.
    connect(m_tipo, &QComboBox::currentIndexChanged, this, [this] {
        atualizarGarantia();
        emit mudou();
    });
    connect(m_detalhes, &QPlainTextEdit::textChanged, this, &ContratosGarantiaAba::mudou);
    connect(m_valor, &CampoValor::valueChanged, this, &ContratosGarantiaAba::mudou);
    connect(m_validade, &QDateEdit::dateChanged, this, &ContratosGarantiaAba::mudou);
    for (QDoubleSpinBox* s : {m_multa, m_juros, m_taxaAdm})
        connect(s, &QDoubleSpinBox::valueChanged, this, &ContratosGarantiaAba::mudou);
    connect(m_pctCorretor, &QDoubleSpinBox::valueChanged, this, [this] {
        atualizarCorretor();
        emit mudou();
    });
    // The commission is worked out from this fee, so its label has to be refreshed together with
    // it.
    connect(m_intermediacao, &CampoValor::valueChanged, this, [this] {
        atualizarCorretor();
        emit mudou();
    });
    // Qt emits textEdited only for typing, not for text set by code. That lets acompanharAluguel()
    // write here without ending the following, while the first keystroke ends it.
    connect(m_intermediacao, &QLineEdit::textEdited, this, [this] { m_acompanha = false; });
    connect(
        m_escolherCorretor, &QPushButton::clicked, this, &ContratosGarantiaAba::escolherCorretor);
    connect(m_semCorretor, &QPushButton::clicked, this, [this] {
        // The id is cleared before the percentage because setValue() can fire valueChanged, and
        // that handler must already find no broker. The explicit calls below cover a percentage
        // that was already 0, where no signal comes.
        m_idCorretor = 0;
        m_pctCorretor->setValue(0);
        atualizarCorretor();
        emit mudou();
    });
    // No type change has been signalled since the connection, so the visibility for the initial
    // type is set here.
    atualizarGarantia();
}

// Resets the tab for a new contract, with a 10 % fine, 1 % interest a month and a 10 %
// administration fee. The intermediation fee starts at zero and follows the rent from then on.
void ContratosGarantiaAba::novo()
{
    m_acompanha = true;
    m_intermediacao->setCentavos(0);
    m_idCorretor = 0;
    m_pctCorretor->setValue(0);
    definirTipoGarantia(QString());
    m_detalhes->clear();
    m_valor->setCentavos(0);
    m_validade->setDate(kSemValidade);
    m_multa->setValue(10);
    m_taxaAdm->setValue(10);
    m_juros->setValue(1);
    // Called directly because currentIndexChanged stays silent when the selected type was already
    // the right one.
    atualizarGarantia();
    atualizarCorretor();
}

// Loads a stored contract. The setters fire the same signals as user edits, so mudou() can be
// emitted while filling; a caller that tracks unsaved changes has to allow for that.
void ContratosGarantiaAba::preencher(const Contratos::Contrato& c)
{
    const Contratos::Valores& v = c.valores;
    definirTipoGarantia(v.value(QStringLiteral("garantia_tipo")));
    m_detalhes->setPlainText(v.value(QStringLiteral("garantia_descricao")));
    m_valor->setCentavos(Dinheiro::deSql(v.value(QStringLiteral("garantia_valor"))));
    const QDate vence = QDate::fromString(v.value(QStringLiteral("garantia_vence")), Qt::ISODate);
    // A missing or unreadable date becomes the "no expiry" value instead of leaving the previous
    // contract's date in the field.
    m_validade->setDate(vence.isValid() ? vence : kSemValidade);
    atualizarGarantia();
    m_multa->setValue(v.value(QStringLiteral("multa_atraso_pct")).toDouble());
    m_taxaAdm->setValue(v.value(QStringLiteral("taxa_adm_pct")).toDouble());
    // The stored fee was settled for this contract, so later changes to the rent must not
    // overwrite it.
    m_acompanha = false;
    m_intermediacao->setCentavos(Dinheiro::deSql(v.value(QStringLiteral("intermediacao_valor"))));
    // An empty or non-numeric value converts to 0, which means no broker throughout this class.
    m_idCorretor = v.value(QStringLiteral("id_corretor")).toLongLong();
    m_pctCorretor->setValue(v.value(QStringLiteral("corretor_pct")).toDouble());
    // Needs the fee, the broker id and the percentage in place, since the label combines all
    // three.
    atualizarCorretor();
    m_juros->setValue(v.value(QStringLiteral("juros_mes_pct")).toDouble());
}

// Writes the tab's values under their column names. Fields that do not apply to the chosen type
// are written as empty or zero, so changing the type does not leave old guarantee data in the
// contract.
void ContratosGarantiaAba::juntarValores(Contratos::Valores* v) const
{
    const QString tipo = tipoGarantia();
    const bool comValor = Contratos::garantiaComValor(tipo);
    // The comparison is strict: 01/01/2000 itself means no expiry and is saved as empty text,
    // while 02/01/2000 would be saved as a date.
    const bool comValidade
        = Contratos::garantiaComValidade(tipo) && m_validade->date() > kSemValidade;
    v->insert(QStringLiteral("garantia_tipo"), tipo);
    v->insert(QStringLiteral("garantia_descricao"),
        comValor ? m_detalhes->toPlainText().trimmed() : QString());
    // The field holds cents and the stored value is decimal text, so R$ 3.600,00 is 360000 here
    // before conversion.
    v->insert(
        QStringLiteral("garantia_valor"), Dinheiro::textoDecimal(comValor ? m_valor->centavos : 0));
    v->insert(QStringLiteral("garantia_vence"),
        comValidade ? m_validade->date().toString(Qt::ISODate) : QString());
    v->insert(QStringLiteral("multa_atraso_pct"), duasCasas(m_multa));
    v->insert(QStringLiteral("juros_mes_pct"), duasCasas(m_juros));
    v->insert(QStringLiteral("taxa_adm_pct"), duasCasas(m_taxaAdm));
    v->insert(
        QStringLiteral("intermediacao_valor"), Dinheiro::textoDecimal(m_intermediacao->centavos));
    v->insert(QStringLiteral("id_corretor"), QString::number(m_idCorretor));
    // A percentage left in the field without a broker is saved as "0.00", so no commission share
    // stays without an owner.
    v->insert(QStringLiteral("corretor_pct"),
        m_idCorretor > 0 ? duasCasas(m_pctCorretor) : QStringLiteral("0.00"));
}

void ContratosGarantiaAba::travar(bool travada)
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_tipo, m_multa, m_juros, m_taxaAdm, m_valor,
             m_validade, m_intermediacao, m_escolherCorretor, m_semCorretor, m_pctCorretor})
        w->setEnabled(!travada);
    // Read-only rather than disabled, so long details can still be scrolled, selected and copied
    // while the form is locked.
    m_detalhes->setReadOnly(travada);
}

// Shows only the fields that suit the chosen type. Hidden fields keep their contents, so switching
// the type and back before saving brings them back; juntarValores() is what drops them.
void ContratosGarantiaAba::atualizarGarantia()
{
    const QString tipo = tipoGarantia();
    const bool comValor = Contratos::garantiaComValor(tipo);
    for (QWidget* w :
        std::initializer_list<QWidget*>{m_rotuloDetalhes, m_detalhes, m_rotuloValor, m_valor})
        w->setVisible(comValor);
    // Types other than "caucao" and "seguro" get the last label, which is seen only if the type
    // carries a value.
    m_rotuloValor->setText(tipo == QLatin1String("caucao") ? QStringLiteral("Valor da caução:")
            : tipo == QLatin1String("seguro")              ? QStringLiteral("Cobertura:")
                                                           : QStringLiteral("Valor do título:"));
    m_rotuloValidade->setVisible(Contratos::garantiaComValidade(tipo));
    m_validade->setVisible(Contratos::garantiaComValidade(tipo));
}

void ContratosGarantiaAba::escolherCorretor()
{
    const qint64 id = Pessoas::escolher(
        this, QStringLiteral("Escolher o corretor"), 0, QStringLiteral("corretor"));
    // Without a valid id the current broker stays and mudou() is not emitted.
    if (id <= 0)
        return;
    m_idCorretor = id;
    atualizarCorretor();
    emit mudou();
}

// Refreshes the broker's name and the commission label from the current id, fee and percentage. It
// changes no value and emits nothing itself, so callers decide whether to announce a change.
void ContratosGarantiaAba::atualizarCorretor()
{
    if (m_idCorretor <= 0) {
        m_corretor->setText(QStringLiteral("(nenhum)"));
        m_comissao->clear();
        return;
    }
    m_corretor->setText(Pessoas::descricaoNaTela(m_idCorretor));
    const qint64 comissao
        = Contratos::comissaoDoCorretor(m_intermediacao->centavos, m_pctCorretor->value());
    // A commission of zero, as with a percentage still at 0, leaves the label blank.
    m_comissao->setText(comissao > 0
            ? QStringLiteral("= %1 de comissão (Repasses → Comissões do mês)")
                  .arg(Texto::dinheiro(comissao))
            : QString());
}

QString ContratosGarantiaAba::tipoGarantia() const
{
    return m_tipo->currentData().toString();
}

void ContratosGarantiaAba::definirTipoGarantia(const QString& codigo)
{
    ContratosTela::escolherCodigo(m_tipo, codigo);
}

// Copies the rent into the intermediation fee while following is on: with the field at 0, a rent
// of 120000 cents sets it to R$ 1.200,00. An equal amount returns early, so repeated notices do
// not mark the form as changed. A negative rent compares as 0, and so does nothing when the field
// is already at zero.
void ContratosGarantiaAba::acompanharAluguel(qint64 centavos)
{
    // O campo muda em centavos e avisa como se tivesse sido digitado.
    if (!m_acompanha || m_intermediacao->centavos == qMax<qint64>(centavos, 0))
        return;
    m_intermediacao->setCentavos(centavos);
    atualizarCorretor();
    emit mudou();
}
