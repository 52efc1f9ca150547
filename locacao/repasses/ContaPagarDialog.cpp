/*
 * Edits one conta a pagar in a dialog and hands back the result without saving it. The constructor
 * builds the fields from the given conta, locks those owned by a repasse, shows the current state
 * and only then connects the signals. The chosen person and property live in m_idPessoa and
 * m_idImovel, since their labels show only text. On acceptance the discount's contract is read
 * again and kept for conta(), which the caller should use after the dialog is accepted.
 */
#include "ContaPagarDialog.h"

#include "Caixas.h"
#include "CampoData.h"
#include "CampoValor.h"
#include "ContasPagarTela.h"
#include "ContasPagarView.h"
#include "Imoveis.h"
#include "ImoveisEscolhaDialog.h"
#include "Pessoas.h"
#include "PessoasEscolhaDialog.h"
#include "Relogio.h"
#include "Repasses.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString titulo = QStringLiteral("Contas a pagar");

} // namespace

ContaPagarDialog::ContaPagarDialog(QWidget* pai, const ContasPagar::Conta& conta)
    : QDialog(pai)
    , m_conta(conta)
    , m_doRepasse(!conta.chave_repasse.isEmpty())
    , m_idPessoa(conta.id_pessoa)
    , m_idImovel(conta.id_imovel)
{
    setObjectName(QStringLiteral("fichaConta"));
    setWindowTitle(
        conta.id < 1 ? QStringLiteral("Nova conta a pagar") : QStringLiteral("Alterar a conta"));
    auto* v = new QVBoxLayout(this);
    v->setSizeConstraint(QLayout::SetMinimumSize);
    auto* form = new QFormLayout;
    v->addLayout(form);
    montarFavorecido(form);
    montarCampos(form);
    montarImovel(form);
    montarDesconto(form);
    // Has to follow the four montar calls, because it disables widgets they create. The discount
    // box isn't locked here: mostrarImovel() does that.
    if (m_doRepasse)
        travarDoRepasse(v);
    auto* caixa = ContasPagarTela::botoesDoDialogo(this, QStringLiteral("Salvar"), false);
    v->addWidget(caixa);
    mostrarFavorecido();
    mostrarImovel();
    ligar(caixa);
}

void ContaPagarDialog::montarFavorecido(QFormLayout* form)
{
    m_favorecido = new QLabel(this);
    m_escolherFavorecido = new QPushButton(QStringLiteral("Escolher..."), this);
    auto* linhaFav = new QHBoxLayout;
    linhaFav->addWidget(m_favorecido, 1);
    linhaFav->addWidget(m_escolherFavorecido);
    form->addRow(QStringLiteral("Favorecido:"), linhaFav);
    m_dados = new QLabel(this);
    m_dados->setStyleSheet(QStringLiteral("color: palette(mid);"));
    m_dados->setWordWrap(true);
    // The text comes from registered data, so anything in it that looks like markup is shown as
    // typed.
    m_dados->setTextFormat(Qt::PlainText);
    form->addRow(QString(), m_dados);
}

void ContaPagarDialog::montarCampos(QFormLayout* form)
{
    m_descricao = new QLineEdit(m_conta.descricao, this);
    m_descricao->setObjectName(QStringLiteral("descricao"));
    m_descricao->setMaxLength(120);
    m_descricao->setPlaceholderText(
        QStringLiteral("ex.: Conserto do chuveiro - Apto 201; Aluguel do escritório"));
    form->addRow(QStringLiteral("Descrição:"), m_descricao);
    m_categoria = new QComboBox(this);
    // The repasse category is offered only to an account that came from a repasse, so it can't be
    // picked by hand for another one.
    for (const ContasPagar::Par& p : ContasPagar::categorias())
        if (m_doRepasse || p.first != QLatin1String("repasse"))
            m_categoria->addItem(p.second, p.first);
    // findData() gives -1 for a code not in the list, and qMax turns that into 0, the first item.
    // Saving then writes that first category.
    m_categoria->setCurrentIndex(qMax(0, m_categoria->findData(m_conta.categoria)));
    form->addRow(QStringLiteral("Categoria:"), m_categoria);
    m_valor = new CampoValor(this);
    m_valor->setCentavos(m_conta.valor);
    form->addRow(QStringLiteral("Valor:"), m_valor);
    // An account without a due date opens with today's, and conta() will return that date.
    m_vencimento
        = new CampoData(m_conta.vencimento.isValid() ? m_conta.vencimento : Relogio::hoje(), this);
    m_vencimento->setCalendarPopup(true);
    m_vencimento->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    form->addRow(QStringLiteral("Vencimento:"), m_vencimento);
}

void ContaPagarDialog::montarImovel(QFormLayout* form)
{
    m_imovel = new QLabel(this);
    m_escolherImovel = new QPushButton(QStringLiteral("Escolher..."), this);
    m_nenhum = new QPushButton(QStringLiteral("Nenhum"), this);
    auto* linhaImovel = new QHBoxLayout;
    linhaImovel->addWidget(m_imovel, 1);
    linhaImovel->addWidget(m_escolherImovel);
    linhaImovel->addWidget(m_nenhum);
    form->addRow(QStringLiteral("Imóvel:"), linhaImovel);
}

void ContaPagarDialog::montarDesconto(QFormLayout* form)
{
    m_descontar = new QCheckBox(
        QStringLiteral(
            "Descontar do repasse do proprietário (a imobiliária pagou pelo proprietário)"),
        this);
    m_descontar->setChecked(m_conta.descontar_repasse);
    form->addRow(QString(), m_descontar);
    m_tipo = new QComboBox(this);
    for (const Repasses::Par& p : Repasses::tiposDesconto())
        m_tipo->addItem(p.second, p.first);
    m_tipo->setCurrentIndex(qMax(0, m_tipo->findData(m_conta.tipoDesconto)));
    m_tipo->setToolTip(QStringLiteral("O IPTU e o condomínio pagos pelo proprietário reduzem o "
                                      "carnê-leão dele; conserto e reforma não."));
    form->addRow(QStringLiteral("Tipo do desconto:"), m_tipo);
    m_obs = new QPlainTextEdit(m_conta.observacoes, this);
    m_obs->setMaximumHeight(60);
    form->addRow(QStringLiteral("Observações:"), m_obs);
}

void ContaPagarDialog::travarDoRepasse(QVBoxLayout* v)
{
    auto* nota = new QLabel(QStringLiteral("Conta de um repasse (tela Repasses): o favorecido, "
                                           "o imóvel e o valor vêm de lá."),
        this);
    nota->setWordWrap(true);
    v->addWidget(nota);
    // The casts give the list a single element type; a braced list of different pointer types
    // wouldn't compile in this loop.
    for (QWidget* w : {static_cast<QWidget*>(m_escolherFavorecido),
             static_cast<QWidget*>(m_escolherImovel), static_cast<QWidget*>(m_nenhum),
             static_cast<QWidget*>(m_valor), static_cast<QWidget*>(m_categoria)})
        w->setEnabled(false);
}

void ContaPagarDialog::ligar(QDialogButtonBox* caixa)
{
    connect(m_descontar, &QCheckBox::toggled, this, &ContaPagarDialog::mostrarTipo);
    connect(m_escolherFavorecido, &QPushButton::clicked, this, [this] {
        const qint64 escolhido = Pessoas::escolher(
            this, QStringLiteral("Escolher o favorecido (o fornecedor, o proprietário...)"));
        // Zero or less means nothing was chosen, and the previous favorecido stays.
        if (escolhido > 0) {
            m_idPessoa = escolhido;
            mostrarFavorecido();
        }
    });
    connect(m_escolherImovel, &QPushButton::clicked, this, [this] {
        const qint64 escolhido = Imoveis::escolher(
            this, QStringLiteral("O imóvel desta conta (um conserto, um IPTU...)"));
        if (escolhido > 0)
            m_idImovel = escolhido;
        mostrarImovel();
    });
    connect(m_nenhum, &QPushButton::clicked, this, [this] {
        m_idImovel = 0;
        mostrarImovel();
    });
    connect(caixa, &QDialogButtonBox::accepted, this, &ContaPagarDialog::aceitarSePreenchido);
}

void ContaPagarDialog::mostrarFavorecido()
{
    m_favorecido->setText(Pessoas::descricaoNaTela(m_idPessoa, QStringLiteral("(nenhum)")));
    if (m_idPessoa <= 0) {
        m_dados->clear();
        return;
    }
    // lido separates two empty answers: data that couldn't be read, and a person with nothing
    // registered for payment.
    bool lido = false;
    const QString texto = ContasPagar::dadosParaPagar(m_idPessoa, nullptr, &lido, nullptr);
    m_dados->setText(!lido ? QStringLiteral("Não foi possível ler os dados para pagar.")
            : texto.isEmpty()
            ? QStringLiteral("Sem dados para pagar (Pessoas → \"Fornecedor e dados para pagar\").")
            : texto);
}

// The type matters only while the discount is ticked and may be changed. Enabling or disabling the
// box emits no toggled signal, so mostrarImovel() calls this itself.
void ContaPagarDialog::mostrarTipo()
{
    m_tipo->setEnabled(m_descontar->isEnabled() && m_descontar->isChecked());
}

// ok must not be null. It starts true because the paths without a query can't fail. For a conta
// with property 7 and contract 3, property 7 gives 3; switching to 8 asks for the active contract
// of 8, and going back to 7 gives 3 again.
qint64 ContaPagarDialog::contratoDoDesconto(bool* ok) const
{
    *ok = true;
    if (m_idImovel == m_conta.id_imovel && m_conta.id_contrato > 0)
        return m_conta.id_contrato;
    return m_idImovel > 0 ? ContasPagar::contratoAtivo(m_idImovel, ok) : 0;
}

// Decides whether the discount can be used. With no property, or with no contract for an account
// outside a repasse, the box is unticked and disabled; a failed read lands here too, with its own
// tooltip. Choosing a suitable property later enables the box but doesn't tick it again.
void ContaPagarDialog::mostrarImovel()
{
    m_imovel->setText(
        m_idImovel > 0 ? Imoveis::descricaoNaTela(m_idImovel) : QStringLiteral("(nenhum)"));
    bool lido = true;
    const qint64 contrato = m_idImovel > 0 && !m_doRepasse ? contratoDoDesconto(&lido) : 0;
    if (m_idImovel <= 0 || (!m_doRepasse && contrato <= 0)) {
        m_descontar->setEnabled(false);
        m_descontar->setChecked(false);
        m_descontar->setToolTip(lido ? QStringLiteral("Só para um imóvel com contrato ativo.")
                                     : QStringLiteral("Não foi possível ler o contrato ativo do "
                                                      "imóvel."));
    } else {
        const bool pode = ContasPagarView::podeMexerNosRepasses();
        // Without the right to change Repasses, or in an account from a repasse, the box is locked
        // but keeps its tick, so conta() still sees the existing discount.
        m_descontar->setEnabled(!m_doRepasse && pode);
        m_descontar->setToolTip(!pode
                ? QStringLiteral("Descontar no repasse pede o direito de alterar em Repasses.")
                : QStringLiteral("Entra nos descontos do repasse do mês do "
                                 "vencimento (tela Repasses), dividido entre os "
                                 "proprietários."));
    }
    mostrarTipo();
}

// Checks description and value first and queries the contract last, so the dialog stays open with
// the typed data on any refusal.
void ContaPagarDialog::aceitarSePreenchido()
{
    if (m_descricao->text().trimmed().isEmpty()) {
        Caixas::informar(this, titulo, QStringLiteral("Escreva a descrição da conta."));
        m_descricao->setFocus();
        return;
    }
    if (m_valor->centavos <= 0) {
        Caixas::informar(this, titulo, QStringLiteral("Preencha o valor da conta."));
        m_valor->setFocus();
        return;
    }
    // Cleared on each attempt, so a contract found in an earlier one can't reach conta().
    m_contratoConferido = 0;
    if (!m_doRepasse && m_descontar->isChecked()) {
        bool lido = false;
        // Read again because the contract may have changed since the box was ticked. A successful
        // read that finds none still accepts, and conta() then drops the discount.
        m_contratoConferido = contratoDoDesconto(&lido);
        // Sem o contrato lido, a conta seria gravada sem o desconto no repasse.
        if (!lido) {
            Caixas::alertar(this, titulo,
                QStringLiteral("Não foi possível ler o contrato ativo do imóvel; a conta não foi "
                               "gravada. Tente de novo."));
            return;
        }
    }
    accept();
}

// Starts from the original, so what the form doesn't show, such as the id, the repasse key and the
// payment, is carried over unchanged.
ContasPagar::Conta ContaPagarDialog::conta() const
{
    ContasPagar::Conta c = m_conta;
    c.descricao = m_descricao->text().trimmed();
    c.id_pessoa = m_idPessoa;
    c.categoria = m_categoria->currentData().toString();
    c.valor = m_valor->centavos;
    c.vencimento = m_vencimento->date();
    c.id_imovel = m_idImovel;
    c.descontar_repasse = m_descontar->isChecked();
    c.tipoDesconto = m_tipo->currentData().toString();
    c.observacoes = m_obs->toPlainText();
    // An account from a repasse keeps its contract and competência as they came.
    if (!m_doRepasse) {
        if (c.descontar_repasse) {
            c.id_contrato = m_contratoConferido;
            // A tick without a contract doesn't survive: with m_contratoConferido at 0 the
            // discount comes back false.
            c.descontar_repasse = c.id_contrato > 0;
            // An account from a recorrente keeps its own month even if the due date moves to
            // another; the others take the month of the due date.
            if (c.id_recorrente <= 0)
                c.competencia = c.vencimento.toString(QStringLiteral("yyyy-MM"));
        } else {
            // Unticking also forgets the contract, so an account reopened in this state would look
            // for the property's active one.
            c.id_contrato = 0;
        }
    }
    return c;
}
