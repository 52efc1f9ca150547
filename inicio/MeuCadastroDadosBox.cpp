/*
 * Edits the identification data and logo of the office in a group box, without touching the
 * database itself. preencher loads a record, setSomenteLeitura locks or unlocks the fields,
 * conferir returns the first field with a problem and valores hands back the edited record. The
 * type selector governs the name label and the label, mask and check of the document. The logo
 * lives as a data URI in m_logotipo, from which mostrarLogotipo derives the preview and the state
 * of the Tirar button. Edits are announced through mudou, which preencher keeps silent while it
 * loads.
 */
#include "MeuCadastroDadosBox.h"

#include "Caixas.h"
#include "Fmt.h"
#include "FmtTela.h"
#include "LeitorImagem.h"
#include "ModelosDocumento.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// O CNPJ enquanto se digita (os 12 primeiros podem ser letras).
QString mascaraCnpj(const QString& texto)
{
    return Fmt::cnpjMascarado(texto);
}

} // namespace

// Widgets come first, connections next and mostrarLogotipo last, since it needs m_previa and
// m_tirar to exist. Widgets and layouts end up parented to the box, which destroys them.
MeuCadastroDadosBox::MeuCadastroDadosBox(QWidget* parent)
    : QGroupBox(QStringLiteral("Dados"), parent)
{
    auto* form = new QFormLayout(this);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    auto* explicacao = new QLabel(
        QStringLiteral("Os dados de quem <b>aluga os imóveis</b> (o locador) ou da "
                       "<b>imobiliária</b> que os administra. Saem nos recibos e nos avisos aos "
                       "inquilinos e condôminos."),
        this);
    explicacao->setWordWrap(true);
    form->addRow(explicacao);
    // A dica vai numa caixa própria: escondida, pode guardar o lugar.
    m_caixaDica = new QWidget(this);
    auto* linhaDica = new QVBoxLayout(m_caixaDica);
    linhaDica->setContentsMargins(0, 0, 0, 0);
    m_dica = new QLabel(
        QStringLiteral("<b>Clique em Alterar para preencher os dados da imobiliária.</b>"),
        m_caixaDica);
    m_dica->setObjectName(QStringLiteral("dicaCadastroNovo"));
    m_dica->setWordWrap(true);
    // With this policy a hidden label still takes up its height as long as m_caixaDica is visible.
    // Hiding the box itself gives the space back, so the two visibilities do different jobs.
    QSizePolicy politica = m_dica->sizePolicy();
    politica.setRetainSizeWhenHidden(true);
    m_dica->setSizePolicy(politica);
    linhaDica->addWidget(m_dica);
    m_caixaDica->hide();
    form->addRow(m_caixaDica);

    m_tipo = new QComboBox(this);
    m_tipo->setObjectName(QStringLiteral("tipo"));
    // The position matters as well as the data: preencher selects index 0 for "PF" and 1 for "PJ".
    // The first item added becomes current, which agrees with the initial labels "Nome:" and
    // "CPF:".
    m_tipo->addItem(QStringLiteral("Pessoa física"), QStringLiteral("PF"));
    m_tipo->addItem(QStringLiteral("Pessoa jurídica (empresa, administradora, condomínio)"),
        QStringLiteral("PJ"));
    form->addRow(QStringLiteral("Tipo:"), m_tipo);
    m_rotuloNome = new QLabel(QStringLiteral("Nome:"), this);
    m_nome = new QLineEdit(this);
    m_nome->setObjectName(QStringLiteral("nome"));
    form->addRow(m_rotuloNome, m_nome);
    m_rotuloDocumento = new QLabel(QStringLiteral("CPF:"), this);
    m_documento = new QLineEdit(this);
    m_documento->setObjectName(QStringLiteral("cpfCnpj"));
    m_documento->setMaximumWidth(200);
    form->addRow(m_rotuloDocumento, m_documento);
    m_creci = new QLineEdit(this);
    m_creci->setObjectName(QStringLiteral("creci"));
    m_creci->setMaximumWidth(160);
    m_creci->setPlaceholderText(QStringLiteral("se tiver"));
    m_creci->setToolTip(
        QStringLiteral("Registro no CRECI (corretor ou imobiliária). Não é obrigatório."));
    form->addRow(QStringLiteral("CRECI:"), m_creci);
    m_telefone = new QLineEdit(this);
    m_telefone->setObjectName(QStringLiteral("telefone"));
    m_telefone->setMaximumWidth(170);
    form->addRow(QStringLiteral("Telefone:"), m_telefone);
    m_celular = new QLineEdit(this);
    m_celular->setObjectName(QStringLiteral("celular"));
    m_celular->setMaximumWidth(170);
    m_celular->setToolTip(
        QStringLiteral("Vai na assinatura dos avisos por WhatsApp (\"WhatsApp (49) ...\")"));
    form->addRow(QStringLiteral("Celular (WhatsApp):"), m_celular);
    m_email = new QLineEdit(this);
    m_email->setObjectName(QStringLiteral("email"));
    m_email->setToolTip(
        QStringLiteral("Os inquilinos respondem os avisos por e-mail para este endereço"));
    form->addRow(QStringLiteral("E-mail:"), m_email);

    auto* linhaLogo = new QHBoxLayout;
    m_previa = new QLabel(this);
    m_previa->setObjectName(QStringLiteral("previaLogotipo"));
    m_previa->setFixedSize(160, 60);
    m_previa->setAlignment(Qt::AlignCenter);
    m_previa->setStyleSheet(QStringLiteral("border: 1px dashed palette(mid);"));
    m_escolher = new QPushButton(QStringLiteral("Escolher..."), this);
    m_escolher->setToolTip(QStringLiteral(
        "Uma imagem (PNG ou JPG) com a sua logomarca, para o cabeçalho dos documentos"));
    m_icone = new QPushButton(QStringLiteral("Usar o ícone do Vindara"), this);
    m_icone->setToolTip(
        QStringLiteral("Põe o ícone do Vindara (a mão com a chave) como logotipo dos documentos"));
    m_tirar = new QPushButton(QStringLiteral("Tirar"), this);
    linhaLogo->addWidget(m_previa);
    linhaLogo->addWidget(m_escolher);
    linhaLogo->addWidget(m_icone);
    linhaLogo->addWidget(m_tirar);
    linhaLogo->addStretch();
    form->addRow(QStringLiteral("Logotipo:"), linhaLogo);

    // Connected after the items are in, so the jump from no selection to the first item does not
    // count as a change. The labels and mask are updated before mudou, so listeners to this
    // emission find the form already consistent.
    connect(m_tipo, &QComboBox::currentIndexChanged, this, [this] {
        atualizarTipo();
        emit mudou();
    });
    // As máscaras só nas edições da pessoa, não no texto posto pelo programa.
    connect(m_documento, &QLineEdit::textEdited, this, [this] {
        if (!ehEmpresa()) {
            Fmt::mascaraCpf(m_documento);
            return;
        }
        // The text is replaced just when the mask changes it, because setText sends the cursor to
        // the end and would disturb an edit in the middle. setText does not raise textEdited, so
        // this handler does not call itself.
        const QString mascarado = mascaraCnpj(m_documento->text());
        if (mascarado != m_documento->text())
            m_documento->setText(mascarado);
    });
    connect(m_telefone, &QLineEdit::textEdited, this, [this] { Fmt::mascaraTelefone(m_telefone); });
    connect(m_celular, &QLineEdit::textEdited, this, [this] { Fmt::mascaraTelefone(m_celular); });
    // textChanged also fires for text set by the program, including what the masks rewrite. That
    // is why preencher has to block mudou.
    for (QLineEdit* campo : {m_nome, m_documento, m_creci, m_telefone, m_celular, m_email})
        connect(campo, &QLineEdit::textChanged, this, &MeuCadastroDadosBox::mudou);
    connect(m_escolher, &QPushButton::clicked, this, &MeuCadastroDadosBox::escolherLogotipo);
    // The built-in icon takes the same path as a chosen file, so it gets the same preparation and
    // error handling.
    connect(m_icone, &QPushButton::clicked, this,
        [this] { usarImagem(QStringLiteral(":/resources/images/logo_vindara.png")); });
    connect(m_tirar, &QPushButton::clicked, this, [this] {
        // Without a stored logo there is nothing to remove, and mudou must not report a change.
        if (!m_logotipo.isEmpty())
            definirLogotipo(QString());
    });
    mostrarLogotipo();
}

// Decides by the code stored in the item, so the visible wording can change without affecting the
// rule.
bool MeuCadastroDadosBox::ehEmpresa() const
{
    return m_tipo->currentData().toString() == QLatin1String("PJ");
}

// The logo arrives apart from `linha`, with `logotipoLido` telling a failed read from a missing
// logo.
void MeuCadastroDadosBox::preencher(
    const QMap<QString, QString>& linha, const QString& logotipo, bool logotipoLido)
{
    // Blocks the signals of this box, not those of its fields: their textChanged still arrives,
    // but mudou is not passed on, so loading a record does not look like an edit.
    const QSignalBlocker bloqueio(this);
    {
        // The selector needs its own blocker. Its handler would otherwise run atualizarTipo at
        // once and apply the new type's mask to the document of the previous record.
        const QSignalBlocker b(m_tipo);
        // Anything other than "PJ", including a missing key, selects the natural person.
        m_tipo->setCurrentIndex(
            linha.value(QStringLiteral("tipo_pessoa")) == QLatin1String("PJ") ? 1 : 0);
    }
    m_nome->setText(linha.value(QStringLiteral("nome")));
    m_documento->setText(linha.value(QStringLiteral("cpf_cnpj")));
    // Called by hand because the selector was silenced, and after the document is in place so that
    // the mask falls on the new text. It is also needed when the index did not change.
    atualizarTipo();
    m_creci->setText(linha.value(QStringLiteral("creci")));
    m_telefone->setText(linha.value(QStringLiteral("telefone")));
    m_celular->setText(linha.value(QStringLiteral("celular")));
    m_email->setText(linha.value(QStringLiteral("email")));
    m_logotipo = logotipo;
    // Keeps the logo as it was loaded. definirLogotipo changes m_logotipo and leaves this one
    // alone, so the two differ after a new choice.
    m_logotipoPreenchido = logotipo;
    m_logotipoLido = logotipoLido;
    mostrarLogotipo();
}

// The name also has its inner runs of blanks reduced to one space; the other text fields lose just
// the blanks at the ends. The document and phones keep their masks. "#logo" carries the whole data
// URI, or an empty string when there is no logo.
QMap<QString, QString> MeuCadastroDadosBox::valores() const
{
    return {
        {QStringLiteral("tipo_pessoa"), m_tipo->currentData().toString()},
        {QStringLiteral("nome"), m_nome->text().simplified()},
        {QStringLiteral("cpf_cnpj"), m_documento->text().trimmed()},
        {QStringLiteral("creci"), m_creci->text().trimmed()},
        {QStringLiteral("telefone"), m_telefone->text().trimmed()},
        {QStringLiteral("celular"), m_celular->text().trimmed()},
        {QStringLiteral("email"), m_email->text().trimmed()},
        {QStringLiteral("#logo"), m_logotipo},
    };
}

// Returns the field to correct, or nullptr when the form passes. `erro` must point to a string, as
// it is written without a test on failure; on success it is left untouched. The checks stop at the
// first problem, in the order name, document, e-mail, mobile. Only the name is mandatory.
QLineEdit* MeuCadastroDadosBox::conferir(QString* erro) const
{
    const bool empresa = ehEmpresa();
    if (m_nome->text().trimmed().isEmpty()) {
        *erro = empresa ? QStringLiteral("Preencha a razão social.")
                        : QStringLiteral("Preencha o nome.");
        return m_nome;
    }
    const QString documento = m_documento->text().trimmed();
    if (!documento.isEmpty()) {
        // The selected type picks the check, so a valid CPF is still refused while the type is
        // "PJ".
        if (empresa && !Fmt::cnpjValido(m_documento->text())) {
            *erro = QStringLiteral("O CNPJ não confere. Confira os números.");
            return m_documento;
        }
        if (!empresa && !Fmt::cpfValido(m_documento->text())) {
            *erro = QStringLiteral("O CPF não confere. Confira os números.");
            return m_documento;
        }
    }
    const QString email = m_email->text().trimmed();
    if (!email.isEmpty() && !Fmt::emailValido(email)) {
        *erro = QStringLiteral("O e-mail não parece certo (ex.: contato@imobiliaria.com.br).");
        return m_email;
    }
    // Counts digits so that the mask does not matter: "(49) 99999-0000" gives 2 + 9 = 11 and
    // passes, while "(49) 3333-0000" gives 10 and is refused. No digits at all counts as not
    // filled in.
    QString digitos;
    for (const QChar c : m_celular->text()) {
        if (c.isDigit())
            digitos += c;
    }
    if (!digitos.isEmpty() && digitos.size() != 11) {
        *erro = QStringLiteral("O celular precisa do DDD e dos 9 dígitos (ex.: (49) 99999-0000).");
        return m_celular;
    }
    return nullptr;
}

// Works on the text already in the field, so switching the type reformats the document at once.
// The rewrite may raise textChanged, and with it mudou, unless the caller has blocked it.
void MeuCadastroDadosBox::atualizarTipo()
{
    const bool empresa = ehEmpresa();
    m_rotuloNome->setText(empresa ? QStringLiteral("Razão social:") : QStringLiteral("Nome:"));
    m_rotuloDocumento->setText(empresa ? QStringLiteral("CNPJ:") : QStringLiteral("CPF:"));
    if (empresa)
        m_documento->setText(mascaraCnpj(m_documento->text()));
    else
        Fmt::mascaraCpf(m_documento);
}

// The text fields become read-only instead of disabled, so their content can still be selected and
// copied; QComboBox has no such mode and is disabled. The Tirar button is left to mostrarLogotipo
// because it also depends on there being an image, so m_somenteLeitura has to be set before that
// call.
void MeuCadastroDadosBox::setSomenteLeitura(bool somenteLeitura)
{
    m_somenteLeitura = somenteLeitura;
    for (QLineEdit* campo : {m_nome, m_documento, m_creci, m_telefone, m_celular, m_email})
        campo->setReadOnly(somenteLeitura);
    m_tipo->setEnabled(!somenteLeitura);
    m_escolher->setEnabled(!somenteLeitura);
    m_icone->setEnabled(!somenteLeitura);
    mostrarLogotipo();
}

// With `mostrar`, box and text are visible. With just `guardarEspaco`, the box stays and the
// hidden label holds its height. With neither, the row's content disappears and the fields move
// up.
void MeuCadastroDadosBox::mostrarDicaCadastroNovo(bool mostrar, bool guardarEspaco)
{
    // Escondida no Alterar de um cadastro novo, a dica guarda o lugar para os
    // campos não subirem debaixo do cursor.
    m_caixaDica->setVisible(mostrar || guardarEspaco);
    m_dica->setVisible(mostrar);
}

void MeuCadastroDadosBox::mostrarLogotipo()
{
    // In "data:image/png;base64,..." the marker is found at 15, and skipping its 7 characters puts
    // the data at 22. An empty logo gives -1 and therefore a null image.
    const int pos = m_logotipo.indexOf(QStringLiteral("base64,"));
    const QImage imagem = pos > 0
        ? LeitorImagem::lerBytes(QByteArray::fromBase64(m_logotipo.mid(pos + 7).toLatin1()),
            LeitorImagem::kFotoGuardada, false)
              .imagem
        : QImage();
    if (imagem.isNull()) {
        m_previa->setPixmap(QPixmap());
        m_previa->setText(m_logotipoLido ? QStringLiteral("(sem logotipo)")
                                         : QStringLiteral("Não foi possível ler o logotipo."));
    } else {
        // The text goes first: QLabel shows either text or a pixmap, and calling setText
        // afterwards would discard the image.
        m_previa->setText(QString());
        // The 160 x 60 preview leaves 154 x 54 for the image, a margin of 3 pixels per side. A 400
        // x 200 logo is limited by the height and becomes 108 x 54.
        m_previa->setPixmap(QPixmap::fromImage(imagem).scaled(
            m_previa->size() - QSize(6, 6), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    m_tirar->setEnabled(!m_somenteLeitura && !imagem.isNull());
}

void MeuCadastroDadosBox::escolherLogotipo()
{
    const QString caminho = QFileDialog::getOpenFileName(
        this, QStringLiteral("Escolher o logotipo"), QString(), ModelosDocumento::filtroImagens());
    // A cancelled dialog returns an empty path, and the current logo stays.
    if (!caminho.isEmpty())
        usarImagem(caminho);
}

// On failure it shows the reason and returns before definirLogotipo, so the previous logo is kept
// and mudou is not emitted.
void MeuCadastroDadosBox::usarImagem(const QString& caminho)
{
    QString erro;
    const QImage imagem = ModelosDocumento::prepararLogotipo(caminho, &erro);
    if (imagem.isNull()) {
        Caixas::alertar(this, QStringLiteral("Logotipo"), erro);
        return;
    }
    definirLogotipo(ModelosDocumento::imagemParaDataUri(imagem));
}

// Choosing, using the icon and removing all end here; an empty string removes the logo. preencher
// sets the fields directly instead, as loading is not a change.
void MeuCadastroDadosBox::definirLogotipo(const QString& logotipo)
{
    m_logotipo = logotipo;
    // After an explicit choice the content is known even if the earlier read had failed, so an
    // empty preview now says "(sem logotipo)".
    m_logotipoLido = true;
    mostrarLogotipo();
    emit mudou();
}
