/*
 * Edits one receiving account in a form and hands the result back; nothing here writes to the
 * database. The constructor fills the fields from the account it is given and keeps that account
 * in m_carregada. aoTrocarTipo fits the key field and the explanation to the chosen type, and
 * accept closes the form once the PIX key passes Pix::normalizarChave. The caller runs the dialog
 * and, after it is accepted, reads conta(), which lays the fields over m_carregada.
 */
#include "ContaRecebimentoDialog.h"

#include "Caixas.h"
#include "CampoPix.h"
#include "Pix.h"
#include "Temas.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ContaRecebimentoDialog::ContaRecebimentoDialog(
    qint64 idGrupo, const ContasRecebimento::Conta& c, QWidget* parent)
    : QDialog(parent)
    , m_carregada(c)
{
    setWindowTitle(c.id > 0 ? QStringLiteral("Alterar a conta de recebimento")
                            : QStringLiteral("Nova conta de recebimento"));
    auto* v = new QVBoxLayout(this);
    v->setSizeConstraint(QLayout::SetMinimumSize);
    auto* intro = new QLabel(idGrupo > 0
            ? QStringLiteral("Uma conta onde o <b>condomínio</b> recebe as cotas (a conta do "
                             "condomínio, não a de quem administra).")
            : QStringLiteral("Uma conta onde você recebe os <b>aluguéis</b>."));
    intro->setWordWrap(true);
    intro->setMinimumWidth(480);
    v->addWidget(intro);

    auto* form = new QFormLayout;
    m_nome = new QLineEdit(c.nome);
    m_nome->setObjectName(QStringLiteral("nome"));
    m_nome->setPlaceholderText(QStringLiteral("ex.: Caixa, banco, cooperativa de crédito"));
    form->addRow(QStringLiteral("Nome da conta:"), m_nome);
    m_tipo = new QComboBox;
    m_tipo->setObjectName(QStringLiteral("tipo"));
    // Each item carries its code as data, so tipo() and findData work on codes and do not depend
    // on the labels.
    for (const char* codigo : {"pix", "automatica", "caixa"})
        m_tipo->addItem(ContasRecebimento::nomeTipo(QLatin1String(codigo)), QLatin1String(codigo));
    // findData gives -1 for a code that is not in the list, and qMax turns that into 0, the "pix"
    // item. A new account, whose type is empty, lands there too.
    m_tipo->setCurrentIndex(
        qMax(0, m_tipo->findData(c.tipo.isEmpty() ? QStringLiteral("pix") : c.tipo)));
    form->addRow(QStringLiteral("Tipo:"), m_tipo);
    m_banco = new QLineEdit(c.banco);
    m_banco->setObjectName(QStringLiteral("banco"));
    m_banco->setPlaceholderText(QStringLiteral("opcional (só para mostrar)"));
    form->addRow(QStringLiteral("Banco:"), m_banco);
    m_pix = new CampoPix;
    m_pix->setObjectName(QStringLiteral("pix"));
    m_pix->tipo->setCurrentIndex(qMax(0, m_pix->tipo->findData(c.pixTipo)));
    m_pix->chave->setText(c.pixChave);
    form->addRow(QStringLiteral("Chave PIX:"), m_pix);
    m_recebedor = new QLineEdit(c.recebedor);
    m_recebedor->setObjectName(QStringLiteral("recebedor"));
    m_recebedor->setPlaceholderText(QStringLiteral("vazio = o nome do cadastro"));
    m_recebedor->setToolTip(
        QStringLiteral("O nome que aparece para quem paga o PIX (o titular da conta)"));
    form->addRow(QStringLiteral("Nome no PIX:"), m_recebedor);
    m_cidade = new QLineEdit(c.cidade);
    m_cidade->setObjectName(QStringLiteral("cidade"));
    m_cidade->setPlaceholderText(QStringLiteral("vazio = a cidade do cadastro"));
    form->addRow(QStringLiteral("Cidade no PIX:"), m_cidade);
    v->addLayout(form);

    m_explicacao = new QLabel;
    m_explicacao->setObjectName(QStringLiteral("explicacao"));
    m_explicacao->setWordWrap(true);
    v->addWidget(m_explicacao);

    auto* botoes = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    botoes->button(QDialogButtonBox::Save)->setText(QStringLiteral("Salvar"));
    botoes->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    v->addWidget(botoes);
    connect(botoes, &QDialogButtonBox::accepted, this, &ContaRecebimentoDialog::accept);
    connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected after the initial index is set and after m_explicacao exists, because aoTrocarTipo
    // writes to that label. The direct call that follows fills in the first explanation, which no
    // signal asks for.
    connect(m_tipo, &QComboBox::currentIndexChanged, this, &ContaRecebimentoDialog::aoTrocarTipo);
    aoTrocarTipo();
}

QString ContaRecebimentoDialog::tipo() const
{
    return m_tipo->currentData().toString();
}

// Fits the form to the selected type. For "caixa" the key field is disabled but not cleared, so
// going back to a PIX type brings the typed key back.
void ContaRecebimentoDialog::aoTrocarTipo()
{
    const QString t = tipo();
    m_pix->setEnabled(t != QLatin1String("caixa"));
    if (t == QLatin1String("caixa")) {
        m_explicacao->setText(
            QStringLiteral("Recebe em mãos ou por depósito: as cobranças vão <b>sem PIX</b>."));
    } else if (t == QLatin1String("pix")) {
        m_explicacao->setText(QStringLiteral(
            "O PIX vai nas cobranças com a chave acima (o \"copia e cola\" e o botão \"Pagar com "
            "PIX\"). A baixa é feita à mão, em Cobranças."));
    } else if (m_carregada.tipo == QLatin1String("automatica")
        && !m_carregada.contaServidor.isEmpty()) {
        // Reached when the account was loaded as automatic and already has a server id; choosing
        // the automatic type for another account ends in the last branch. The id is escaped
        // because the label shows HTML.
        m_explicacao->setText(QStringLiteral("✔ Ligada no banco (conta nº %1 no servidor): a "
                                             "cobrança é criada no banco e o pagamento dá baixa "
                                             "sozinho.")
                                  .arg(m_carregada.contaServidor.toHtmlEscaped()));
    } else {
        m_explicacao->setText(Temas::legivelNoHtml(QStringLiteral(
            "<span style='color:#b08900'>Depois de salvar, escolha a conta na lista e clique em "
            "<b>Baixa automática...</b> para ligar no banco. Até lá, ela funciona como <b>PIX "
            "simples</b>, com a chave acima.</span>")));
    }
}

// Runs on Save. Returning without QDialog::accept keeps the form open with the fields as typed and
// the focus on the key.
void ContaRecebimentoDialog::accept()
{
    // No key is checked for this type, since conta() blanks both PIX key fields for it.
    if (tipo() == QLatin1String("caixa")) {
        QDialog::accept();
        return;
    }
    const QString chave = m_pix->chave->text().trimmed();
    if (chave.isEmpty()) {
        Caixas::alertar(this, QStringLiteral("Conta de recebimento"),
            QStringLiteral("Informe a chave PIX da conta."));
        m_pix->chave->setFocus();
        return;
    }
    QString motivo;
    // An empty result means the key was refused for the chosen type, and motivo supplies the text
    // of the alert.
    const QString normalizada = Pix::normalizarChave(
        Pix::tipoDoCodigo(m_pix->tipo->currentData().toString()), chave, &motivo);
    if (normalizada.isEmpty()) {
        Caixas::alertar(
            this, QStringLiteral("Conta de recebimento"), QStringLiteral("Chave PIX: ") + motivo);
        m_pix->chave->setFocus();
        return;
    }
    // Must be stored before closing: conta() returns this normalized form, not the text in the
    // field.
    m_chaveNormalizada = normalizada;
    QDialog::accept();
}

// Starting from m_carregada carries id, idGrupo, contaServidor, padrao and ativo through
// unchanged, as the form does not edit them. Call it after an accepted close, because until then
// m_chaveNormalizada is empty.
ContasRecebimento::Conta ContaRecebimentoDialog::conta() const
{
    ContasRecebimento::Conta c = m_carregada;
    c.nome = m_nome->text();
    c.tipo = tipo();
    c.banco = m_banco->text();
    c.recebedor = m_recebedor->text();
    c.cidade = m_cidade->text();
    const bool caixa = c.tipo == QLatin1String("caixa");
    c.pixTipo = caixa ? QString() : m_pix->tipo->currentData().toString();
    c.pixChave = caixa ? QString() : m_chaveNormalizada;
    return c;
}
