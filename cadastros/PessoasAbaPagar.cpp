/*
 * Builds the form with a person's payment details and moves its contents to and from a
 * Pessoas::Valores map, under keys that start with "#". preencher copies the map into the widgets,
 * and juntarValores writes them back with the outer spaces removed. campos() gives the line edits
 * in one fixed order, which preencher pairs with the column list by position and which limpar and
 * travar reuse. Edits emit mudou, and so do the changes made by preencher and limpar, because
 * neither blocks signals.
 */
#include "PessoasAbaPagar.h"

#include "PessoasCamposTela.h"
#include "Pix.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using PessoasCampos::campo;
using PessoasCampos::linha;

PessoasAbaPagar::PessoasAbaPagar(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    const QString explicacao = QStringLiteral(
        "Para pagar esta pessoa: o repasse ao proprietário e as contas a pagar a fornecedores "
        "mostram a chave PIX (com o botão Copiar) ou o banco. O Vindara NÃO paga sozinho: quem "
        "paga "
        "é a imobiliária, no banco dela.");
    auto* nota = new QLabel(explicacao, this);
    nota->setWordWrap(true);
    nota->setStyleSheet(QStringLiteral("color: palette(mid);"));
    layout->addWidget(nota);
    // The same text is the tooltip of the whole tab, so Qt also shows it over child widgets that
    // have no tooltip of their own.
    setToolTip(explicacao);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_servico = new QComboBox(this);
    m_servico->setObjectName(QStringLiteral("servico"));
    m_servico->setEditable(true);
    m_servico->addItems({QString(), QStringLiteral("Encanador"), QStringLiteral("Eletricista"),
        QStringLiteral("Pedreiro"), QStringLiteral("Pintor"), QStringLiteral("Chaveiro"),
        QStringLiteral("Marceneiro"), QStringLiteral("Vidraceiro"), QStringLiteral("Jardineiro"),
        QStringLiteral("Limpeza"), QStringLiteral("Dedetização"),
        QStringLiteral("Material de construção"), QStringLiteral("Contador"),
        QStringLiteral("Advogado"), QStringLiteral("Administradora de condomínio"),
        QStringLiteral("Seguradora"), QStringLiteral("Concessionária (água, luz, gás)"),
        QStringLiteral("Outro")});
    form->addRow(QStringLiteral("Serviço:"), m_servico);

    m_tipoPix = new QComboBox(this);
    m_tipoPix->setObjectName(QStringLiteral("tipoPix"));
    // This entry must stay first: preencher and limpar use index 0 to mean "no key type", and its
    // empty data is what juntarValores then stores.
    m_tipoPix->addItem(QStringLiteral("—"), QString());
    for (Pix::TipoChave t : Pix::tiposNaLista())
        m_tipoPix->addItem(Pix::rotuloTipo(t), Pix::codigoTipo(t));
    m_chavePix = campo("campoChavePix", this);
    m_chavePix->setMaxLength(80);
    // The number beside each widget is its stretch factor: with 0 and 1, the key field takes the
    // spare width and the type list keeps its own size.
    form->addRow(QStringLiteral("Chave PIX:"), linha({{m_tipoPix, 0}, {m_chavePix, 1}}));

    m_banco = campo("campoBanco", this);
    m_banco->setPlaceholderText(QStringLiteral("ex.: Banco do Brasil, 001"));
    m_agencia = campo("campoAgencia", this);
    m_agencia->setMaximumWidth(90);
    m_conta = campo("campoConta", this);
    m_conta->setMaximumWidth(140);
    form->addRow(QStringLiteral("Banco:"),
        linha({{m_banco, 1}, {new QLabel(QStringLiteral("Agência:"), this), 0}, {m_agencia, 0},
            {new QLabel(QStringLiteral("Conta:"), this), 0}, {m_conta, 0}}));

    m_titular = campo("campoTitular", this);
    m_titular->setPlaceholderText(
        QStringLiteral("se a conta for de outra pessoa (vazio = a própria)"));
    m_docTitular = campo("campoDocTitular", this);
    m_docTitular->setPlaceholderText(QStringLiteral("CPF/CNPJ do titular"));
    m_docTitular->setMaximumWidth(170);
    form->addRow(QStringLiteral("Titular:"), linha({{m_titular, 1}, {m_docTitular, 0}}));
    layout->addLayout(form);
    layout->addStretch();

    for (QLineEdit* c : campos())
        connect(c, &QLineEdit::textChanged, this, &PessoasAbaPagar::mudou);
    connect(m_servico, &QComboBox::currentTextChanged, this, &PessoasAbaPagar::mudou);
    connect(m_tipoPix, &QComboBox::currentIndexChanged, this, &PessoasAbaPagar::mudou);
}

// Na ordem das colunas de pessoas_pagamento depois do tipo da chave.
QList<QLineEdit*> PessoasAbaPagar::campos() const
{
    // preencher reads column 3 + i for field i, so m_chavePix (0) takes column 3 and m_docTitular
    // (5) takes column 8. A field added or moved here needs the same change in
    // Pessoas::colunasDePagamento().
    return {m_chavePix, m_banco, m_agencia, m_conta, m_titular, m_docTitular};
}

void PessoasAbaPagar::preencher(const Pessoas::Valores& v)
{
    // The combo is editable, so a service that is not in the list still appears as typed.
    m_servico->setCurrentText(v.value(QStringLiteral("#servico")));
    QString tipo = v.value(QStringLiteral("#pix_tipo"));
    // Gravada antes de a lista separar CPF e CNPJ.
    if (tipo == QLatin1String("cpf_cnpj"))
        tipo = Pix::codigoTipo(Pix::tipoDoDocumento(v.value(QStringLiteral("#pix_chave"))));
    // findData gives -1 for a type that is not in the list; the max turns that into index 0, the
    // "—" entry.
    m_tipoPix->setCurrentIndex(std::max(0, m_tipoPix->findData(tipo)));
    const QList<QLineEdit*> lista = campos();
    const QStringList& colunas = Pessoas::colunasDePagamento();
    for (int i = 0; i < lista.size(); ++i)
        lista.at(i)->setText(v.value(QLatin1Char('#') + colunas.at(3 + i)));
}

// Only inserts its own eight keys and leaves the rest of the map alone, so other tabs can fill the
// same map. The pointer must not be null.
void PessoasAbaPagar::juntarValores(Pessoas::Valores* valores) const
{
    Pessoas::Valores& v = *valores;
    v.insert(QStringLiteral("#servico"), m_servico->currentText().trimmed());
    v.insert(QStringLiteral("#pix_tipo"), m_tipoPix->currentData().toString());
    v.insert(QStringLiteral("#pix_chave"), m_chavePix->text().trimmed());
    v.insert(QStringLiteral("#banco"), m_banco->text().trimmed());
    v.insert(QStringLiteral("#agencia"), m_agencia->text().trimmed());
    v.insert(QStringLiteral("#conta"), m_conta->text().trimmed());
    // simplified() also joins inner runs of spaces: "Ana   Souza" becomes "Ana Souza". The other
    // fields only lose the spaces at the ends.
    v.insert(QStringLiteral("#titular"), m_titular->text().simplified());
    v.insert(QStringLiteral("#titular_doc"), m_docTitular->text().trimmed());
}

void PessoasAbaPagar::limpar()
{
    m_servico->setCurrentText(QString());
    m_tipoPix->setCurrentIndex(0);
    for (QLineEdit* c : campos())
        c->clear();
}

void PessoasAbaPagar::travar(bool travada)
{
    // A combo box has no read-only mode, so it is disabled; the line edits become read-only and
    // their text can still be selected and copied.
    m_servico->setEnabled(!travada);
    m_tipoPix->setEnabled(!travada);
    for (QLineEdit* c : campos())
        c->setReadOnly(travada);
}

// Just these two keys lead to a widget; any other key gives null, which the caller has to test
// before using the result.
QWidget* PessoasAbaPagar::campoDaChave(const QString& chave) const
{
    if (chave == QLatin1String("#pix_chave"))
        return m_chavePix;
    if (chave == QLatin1String("#titular_doc"))
        return m_docTitular;
    return nullptr;
}
