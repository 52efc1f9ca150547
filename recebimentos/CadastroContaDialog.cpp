/*
 * Collects the bank data of one receiving account, uploads it and then asks for the six-digit code
 * that confirms it, in two groups inside one scrolling dialog. The bank list from the server is
 * stored in the combo box items; aoTrocarBanco() turns the current item into visible rows, and
 * conferirCampos() decides whether the data can be sent. enviar() keeps the account id the server
 * returns, which confirmar() and the caller both need, and then opens the code step. In code-only
 * mode the first step is hidden and the id must come from the caller. While an upload is running,
 * a request to close is only noted, and the upload's callback carries it out.
 */
#include "CadastroContaDialog.h"

#include "ArquivoEscolhido.h"
#include "Caixas.h"
#include "Fmt.h"
#include "OrvalisRecebimentos.h"
#include "Pix.h"
#include "RecebimentosJson.h"
#include "Temas.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// What the server says about each bank travels with its combo box item under these roles, so there
// is no second list to keep in step with the item positions.
enum Papel {
    PapelId = Qt::UserRole,
    PapelCertificado,
    PapelToken,
    PapelPortal,
    PapelEscopos,
};

// Largest certificate file that enviar() lets the reader accept, in bytes (64 KiB).
constexpr qint64 maiorPfx = 65536;

const QString estiloSelo = QStringLiteral(
    "QLabel { background: rgba(47, 158, 68, 0.12); border: 1px solid rgba(47, 158, 68, 0.45); "
    "border-radius: 8px; padding: 8px 10px; }");

} // namespace

// montarTela() has to run first, since it creates the key fields filled below. Its signals are
// already connected by then, so filling in a key also refreshes the hint about missing fields.
CadastroContaDialog::CadastroContaDialog(QNetworkAccessManager* rede, const QString& ambiente,
    const QString& contaServidor, bool daEmpresa, const QString& apelido, const QString& chavePix,
    const QString& tipoChave, bool soCodigo, QWidget* parent)
    : QDialog(parent)
    , m_rede(rede)
    , m_ambiente(ambiente)
    , m_contaServidor(contaServidor)
    , m_daEmpresa(daEmpresa)
    , m_apelido(apelido)
{
    montarTela(soCodigo);
    // findData() gives -1 for an unknown type, and selecting -1 would leave the box empty; the
    // test keeps the first listed type instead.
    if (!tipoChave.isEmpty() && m_tipoChave->findData(tipoChave) >= 0)
        m_tipoChave->setCurrentIndex(m_tipoChave->findData(tipoChave));
    // The display form depends on the key type, so the type is selected before the key is written.
    // enviar() normalizes the text again before sending it.
    m_chave->setText(
        Pix::chaveParaMostrar(Pix::tipoDoCodigo(m_tipoChave->currentData().toString()), chavePix));
}

// Hides the whole form row, label included; hiding only the field would leave its label behind.
// The argument must be the very widget that was given to addRow().
void CadastroContaDialog::mostrarLinha(QWidget* campo, bool visivel)
{
    m_form1->setRowVisible(campo, visivel);
}

// Makes the window tall enough for its whole content, or as tall as the screen allows, leaving the
// rest to the scroll area. It has to run again after anything that shows or hides rows or groups.
void CadastroContaDialog::ajustarTamanho()
{
    const int largura = qMax(m_corpo->sizeHint().width(), minimumWidth());
    // Wrapped labels need more height when they are narrower, so the height is asked for at the
    // width that will really be used.
    const int conteudo = m_corpo->hasHeightForWidth() ? m_corpo->heightForWidth(largura)
                                                      : m_corpo->sizeHint().height();
    const QMargins margens = layout()->contentsMargins();
    // What the window needs outside the scroll area: the margins, the gap between the two items
    // and the row with the close button.
    const int resto = margens.top() + margens.bottom() + layout()->spacing()
        + m_linhaFechar->sizeHint().height();
    // A moldura da janela (título) conta na tela; antes de aparecer, uma estimativa.
    const int moldura
        = isVisible() ? frameGeometry().height() - geometry().height() : 2 * fontMetrics().height();
    const QScreen* tela = screen();
    // Example: 768 available, a frame of 30 and 60 for the rest leave 678. Content of 900 scrolls
    // in 678 and the window gets 738; content of 500 fits and the window gets 560. The 768 is also
    // the fallback when no screen is known.
    const int livre = (tela ? tela->availableGeometry().height() : 768) - moldura - resto;
    const bool rola = conteudo > livre;
    // The horizontal bar is switched off, so the width taken by the vertical bar is added here;
    // otherwise it would come out of the content's width.
    const int barra = rola ? m_rolagem->verticalScrollBar()->sizeHint().width() : 0;
    m_rolagem->setMinimumSize(largura + barra, qMin(conteudo, livre));
    resize(largura + barra + margens.left() + margens.right(), qMin(conteudo, livre) + resto);
    // Crescer (a etapa do código depois do Enviar) não leva a janela para fora da tela.
    if (isVisible() && tela) {
        // QRect::bottom() is the last row inside the area, hence the +1. With an area from 0 to
        // 767, a window 500 high at 400 moves up to 268. If the window is taller than the area,
        // the outer max() wins and the top edge stays visible.
        const QRect area = tela->availableGeometry();
        const QRect janela = frameGeometry();
        const int y
            = std::max(area.top(), std::min(janela.top(), area.bottom() + 1 - janela.height()));
        const int x
            = std::max(area.left(), std::min(janela.left(), area.right() + 1 - janela.width()));
        // frameGeometry() and move() both count the window frame, so the corner can be used as it
        // is. The window stays put when it already fits.
        if (x != janela.left() || y != janela.top())
            move(x, y);
    }
}

// Creates the widgets of both steps in either mode, because the shared methods touch them even
// when they are hidden; soCodigo only decides what is shown and whether the banks are fetched. The
// connections and the first aoTrocarBanco() come after the widgets they use.
void CadastroContaDialog::montarTela(bool soCodigo)
{
    const bool teste = m_ambiente == QLatin1String("sandbox");
    setWindowTitle(QStringLiteral("Baixa automática: %1%2")
                       .arg(m_apelido, teste ? QStringLiteral(" — TESTE") : QString()));
    setMinimumWidth(560);
    auto* fora = new QVBoxLayout(this);
    m_corpo = new QWidget;
    auto* v = new QVBoxLayout(m_corpo);
    v->setContentsMargins(0, 0, 0, 0);
    m_rolagem = new QScrollArea;
    m_rolagem->setObjectName(QStringLiteral("rolagem"));
    m_rolagem->setFrameShape(QFrame::NoFrame);
    // The body follows the width of the visible area, which is what makes its labels wrap instead
    // of running off to the side.
    m_rolagem->setWidgetResizable(true);
    m_rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rolagem->setWidget(m_corpo);
    fora->addWidget(m_rolagem, 1);
    if (!soCodigo) {
        auto* intro = new QLabel(QStringLiteral(
            "Com a conta cadastrada aqui, os inquilinos e condôminos pagam por PIX e o pagamento é "
            "<b>baixado sozinho</b> em Cobranças.<br><br><b>Tenha em mãos:</b><br>• o "
            "<b>client_id</b> do aplicativo criado no portal de desenvolvedores do banco;<br>• "
            "uma <b>chave PIX só para o Vindara</b> (de preferência uma chave aleatória "
            "nova);<br>• o <b>certificado digital A1</b> do titular da conta (arquivo .pfx; num "
            "condomínio, o e-CNPJ do condomínio) e a <b>senha</b> dele;<br>• acesso ao <b>seu "
            "e-mail</b> (o do cadastro do Vindara), para o código de confirmação."));
        intro->setWordWrap(true);
        intro->setMinimumWidth(560);
        v->addWidget(intro);
    }

    montarDadosDaConta(teste);
    v->addWidget(m_grupo1);

    montarCodigo();
    v->addWidget(m_grupo2);

    m_situacao = new QLabel;
    m_situacao->setObjectName(QStringLiteral("situacao"));
    m_situacao->setWordWrap(true);
    m_situacao->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->addWidget(m_situacao);
    v->addStretch();
    m_fechar = new QPushButton(QStringLiteral("Fechar"));
    m_linhaFechar = new QHBoxLayout;
    m_linhaFechar->addStretch();
    m_linhaFechar->addWidget(m_fechar);
    // This row is outside the scroll area, so the close button stays in view when the content has
    // to scroll.
    fora->addLayout(m_linhaFechar);

    connect(m_escolher, &QPushButton::clicked, this, &CadastroContaDialog::escolherCertificado);
    connect(
        m_tipoChave, &QComboBox::currentIndexChanged, this, &CadastroContaDialog::conferirCampos);
    // The certificate path is read-only for the user, but setText() still emits textChanged, so
    // picking a file repeats the check as typing does.
    for (QLineEdit* e : {m_chave, m_clientId, m_arquivo, m_senha, m_token})
        connect(e, &QLineEdit::textChanged, this, &CadastroContaDialog::conferirCampos);
    connect(m_banco, &QComboBox::currentIndexChanged, this, &CadastroContaDialog::aoTrocarBanco);
    // The validator lets only digits in, so the length is all that is left to test.
    connect(m_codigo, &QLineEdit::textChanged, this,
        [this](const QString& t) { m_confirmar->setEnabled(t.size() == 6); });
    connect(m_enviar, &QPushButton::clicked, this, &CadastroContaDialog::enviar);
    connect(m_confirmar, &QPushButton::clicked, this, &CadastroContaDialog::confirmar);
    connect(m_fechar, &QPushButton::clicked, this, &CadastroContaDialog::reject);
    // Puts rows, tooltip and hint in their starting state and sizes the window before the bank
    // list has arrived.
    aoTrocarBanco();
    // Nothing will be sent in this mode, so the bank list is not requested. The code will be
    // confirmed for the account id received by the constructor.
    if (soCodigo) {
        m_grupo1->hide();
        mostrarEtapaCodigo(QStringLiteral("Digite o código de 6 números enviado por e-mail (vale "
                                          "15 minutos a partir do envio)."));
    } else {
        carregarBancos();
    }
}

// The optional rows are created once and later hidden or shown, not removed, so what the user has
// typed survives a change of bank.
void CadastroContaDialog::montarDadosDaConta(bool teste)
{
    m_grupo1 = new QGroupBox(QStringLiteral("1. Dados da conta no banco"));
    m_form1 = new QFormLayout(m_grupo1);
    m_banco = new QComboBox;
    m_banco->setObjectName(QStringLiteral("banco"));
    // conferirCampos() recognises the waiting state by the word "Buscando" at the start of this
    // text, so the two have to change together.
    m_banco->addItem(QStringLiteral("Buscando os bancos no servidor..."));
    m_banco->setEnabled(false);
    m_banco->setToolTip(teste
            ? QStringLiteral("Ambiente de teste: nenhum dinheiro de verdade.")
            : QStringLiteral(
                "Os bancos que aparecem apagados ainda não estão disponíveis (em breve)."));
    m_form1->addRow(QStringLiteral("Banco:"), m_banco);
    m_portal = new QLabel;
    m_portal->setObjectName(QStringLiteral("portal"));
    m_portal->setWordWrap(true);
    m_portal->setOpenExternalLinks(true);
    m_form1->addRow(QString(), m_portal);
    m_tipoChave = new QComboBox;
    m_tipoChave->setObjectName(QStringLiteral("tipoChave"));
    // The data of each item is the type's code, which the other methods turn back into a type with
    // Pix::tipoDoCodigo(); the label is only for reading.
    for (Pix::TipoChave t : Pix::tiposNaLista())
        m_tipoChave->addItem(Pix::rotuloTipo(t), Pix::codigoTipo(t));
    m_form1->addRow(QStringLiteral("Tipo da chave PIX:"), m_tipoChave);
    m_chave = new QLineEdit;
    m_chave->setObjectName(QStringLiteral("chave"));
    m_chave->setMaxLength(77);
    m_chave->setToolTip(QStringLiteral("Uma chave PIX SÓ para o Vindara (de preferência uma chave "
                                       "aleatória nova), sem webhook de outro sistema."));
    m_form1->addRow(QStringLiteral("Chave PIX:"), m_chave);
    m_clientId = new QLineEdit;
    m_clientId->setObjectName(QStringLiteral("clientId"));
    m_form1->addRow(QStringLiteral("client_id:"), m_clientId);
    // The path and its button share this container, and the container is the form row's widget.
    // That is why aoTrocarBanco() hides the parent of m_arquivo and not m_arquivo itself.
    auto* linhaArquivo = new QWidget;
    auto* hl = new QHBoxLayout(linhaArquivo);
    hl->setContentsMargins(0, 0, 0, 0);
    m_arquivo = new QLineEdit;
    m_arquivo->setObjectName(QStringLiteral("arquivo"));
    m_arquivo->setReadOnly(true);
    m_arquivo->setPlaceholderText(QStringLiteral("arquivo .pfx do certificado digital A1"));
    m_escolher = new QPushButton(QStringLiteral("Escolher..."));
    hl->addWidget(m_arquivo, 1);
    hl->addWidget(m_escolher);
    m_form1->addRow(QStringLiteral("Certificado:"), linhaArquivo);
    m_senha = new QLineEdit;
    m_senha->setObjectName(QStringLiteral("senha"));
    m_senha->setEchoMode(QLineEdit::Password);
    m_form1->addRow(QStringLiteral("Senha do certificado:"), m_senha);
    m_token = new QLineEdit;
    m_token->setObjectName(QStringLiteral("token"));
    m_token->setEchoMode(QLineEdit::Password);
    m_token->setToolTip(QStringLiteral(
        "O token fixo do ambiente de teste (sandbox), que o portal do banco mostra."));
    m_form1->addRow(QStringLiteral("Token do teste (sandbox):"), m_token);
    auto* selo = new QLabel(QStringLiteral(
        "🔒 O certificado e a senha são <b>selados neste computador</b> com a chave do servidor do "
        "Vindara, e só lá podem ser abertos. <b>Não ficam guardados aqui.</b>"));
    selo->setWordWrap(true);
    selo->setStyleSheet(estiloSelo);
    m_form1->addRow(selo);
    m_falta = new QLabel;
    m_falta->setObjectName(QStringLiteral("falta"));
    m_falta->setWordWrap(true);
    m_falta->setStyleSheet(Temas::legivelNoHtml(QStringLiteral("color: #b08900;")));
    m_form1->addRow(m_falta);
    m_enviar = new QPushButton(QStringLiteral("Enviar"));
    m_enviar->setEnabled(false);
    m_form1->addRow(QString(), m_enviar);
}

// The group starts hidden and appears through mostrarEtapaCodigo(), either right away in code-only
// mode or after an accepted upload.
void CadastroContaDialog::montarCodigo()
{
    m_grupo2 = new QGroupBox(QStringLiteral("2. Código de confirmação"));
    auto* form2 = new QFormLayout(m_grupo2);
    m_textoCodigo = new QLabel;
    m_textoCodigo->setObjectName(QStringLiteral("textoCodigo"));
    m_textoCodigo->setWordWrap(true);
    form2->addRow(m_textoCodigo);
    m_codigo = new QLineEdit;
    m_codigo->setObjectName(QStringLiteral("codigo"));
    m_codigo->setMaxLength(6);
    // Accepts from 0 to 6 digits, so that partial typing and clearing are possible; the full
    // length is demanded by the button and again by confirmar().
    m_codigo->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,6}")), m_codigo));
    m_codigo->setPlaceholderText(QStringLiteral("6 números"));
    form2->addRow(QStringLiteral("Código:"), m_codigo);
    m_confirmar = new QPushButton(QStringLiteral("Confirmar"));
    m_confirmar->setEnabled(false);
    form2->addRow(QString(), m_confirmar);
    auto* spam
        = new QLabel(QStringLiteral("Não chegou? Confira a caixa de spam (lixo eletrônico)."));
    spam->setStyleSheet(QStringLiteral("color: palette(mid); font-size: small;"));
    spam->setWordWrap(true);
    form2->addRow(spam);
    m_grupo2->hide();
}

// Swaps the waiting text for the server's banks. Those that cannot be used in this environment
// stay in the list but disabled, and the first usable one is selected.
void CadastroContaDialog::carregarBancos()
{
    QPointer<CadastroContaDialog> eu(this);
    OrvalisRecebimentos::listarBancos(m_rede, [eu](const OrvalisRecebimentos::Resultado& r) {
        if (!eu)
            return;
        QComboBox* box = eu->m_banco;
        // Clearing and filling the box would otherwise announce a current bank whose roles are not
        // set yet. The price is that the form has to be refreshed by hand at the end of each path.
        const QSignalBlocker bloqueio(box);
        box->clear();
        if (!r.ok) {
            box->addItem(QStringLiteral("(não foi possível buscar os bancos)"));
            box->setEnabled(false);
            eu->m_situacao->setText(QStringLiteral("❌ ") + r.mensagem
                + QStringLiteral("\n\nFeche esta janela e abra de novo para tentar outra vez."));
            eu->conferirCampos();
            return;
        }
        int primeiro = -1;
        for (const QJsonValue& v : r.json.value(QStringLiteral("bancos")).toArray()) {
            const QJsonObject b = v.toObject();
            QJsonObject entrada;
            // Looks for this dialog's environment among those the bank offers. If it is not there,
            // entrada stays empty and the bank counts as unusable even when "disponivel" is true.
            for (const QJsonValue& a : b.value(QStringLiteral("ambientes")).toArray())
                if (a.toObject().value(QStringLiteral("ambiente")).toString() == eu->m_ambiente) {
                    entrada = a.toObject();
                    break;
                }
            const bool usavel
                = b.value(QStringLiteral("disponivel")).toBool(false) && !entrada.isEmpty();
            QStringList escopos;
            for (const QJsonValue& e : b.value(QStringLiteral("escopos")).toArray())
                escopos << e.toString();
            box->addItem(b.value(QStringLiteral("nome")).toString()
                + (usavel ? QString() : QStringLiteral(" (em breve)")));
            // addItem() appends, so the bank just added is the last one and its roles go there.
            const int i = box->count() - 1;
            box->setItemData(i, RecebimentosJson::texto(b.value(QStringLiteral("id"))), PapelId);
            box->setItemData(i, entrada.value(QStringLiteral("exige_certificado")).toBool(false),
                PapelCertificado);
            box->setItemData(
                i, entrada.value(QStringLiteral("exige_token_sandbox")).toBool(false), PapelToken);
            box->setItemData(i, b.value(QStringLiteral("portal")).toString(), PapelPortal);
            box->setItemData(i, escopos, PapelEscopos);
            // A combo box uses a standard item model by default; disabling the item there keeps
            // the bank readable but not selectable. The cast covers the case of another kind of
            // model.
            if (!usavel) {
                if (auto* m = qobject_cast<QStandardItemModel*>(box->model()))
                    m->item(i)->setEnabled(false);
            } else if (primeiro < 0) {
                // Keeps only the first hit: with one bank still to come followed by two usable
                // ones, primeiro ends as 1.
                primeiro = i;
            }
        }
        eu->m_temBanco = primeiro >= 0;
        if (box->count() == 0)
            box->addItem(QStringLiteral("(nenhum banco)"));
        box->setEnabled(eu->m_temBanco);
        // Without a usable bank, primeiro is -1 and item 0 is shown in a disabled box. m_temBanco
        // is then false, which keeps that item's roles from being used.
        box->setCurrentIndex(qMax(0, primeiro));
        eu->aoTrocarBanco();
    });
}

// Without a usable bank the answer is yes, so the certificate and password rows are on screen
// while the list is loading. The token below defaults the other way.
bool CadastroContaDialog::exigeCertificado() const
{
    return !m_temBanco || m_banco->currentData(PapelCertificado).toBool();
}

// The test of m_temBanco matters because a disabled bank can be the current item, and what it
// requires must not count.
bool CadastroContaDialog::exigeTokenSandbox() const
{
    return m_temBanco && m_banco->currentData(PapelToken).toBool();
}

// Applies the current bank's requirements to the form. The check comes after the rows, and the
// sizing comes last because both the rows and the hint change the height.
void CadastroContaDialog::aoTrocarBanco()
{
    mostrarLinha(m_arquivo->parentWidget(), exigeCertificado());
    mostrarLinha(m_senha, exigeCertificado());
    mostrarLinha(m_token, exigeTokenSandbox());
    const QString portal = m_temBanco ? m_banco->currentData(PapelPortal).toString() : QString();
    // The placeholder appears twice, and one arg() call fills both. The address is escaped because
    // it lands in rich text, once inside a quoted attribute.
    m_portal->setText(portal.isEmpty()
            ? QString()
            : QStringLiteral("O aplicativo da API PIX é criado em <a href=\"%1\">%1</a>.")
                  .arg(portal.toHtmlEscaped()));
    mostrarLinha(m_portal, !portal.isEmpty());
    QStringList escopos
        = m_temBanco ? m_banco->currentData(PapelEscopos).toStringList() : QStringList();
    // With no usable bank, or one that lists no scopes, the tooltip falls back to this list. It is
    // help text only and is not sent.
    if (escopos.isEmpty())
        escopos
            = {QStringLiteral("cob.read"), QStringLiteral("cob.write"), QStringLiteral("pix.read"),
                QStringLiteral("webhook.read"), QStringLiteral("webhook.write")};
    m_clientId->setToolTip(QStringLiteral("O client_id do aplicativo criado no portal de "
                                          "desenvolvedores do banco, só com os escopos ")
        + escopos.join(QStringLiteral(", ")) + QLatin1Char('.'));
    conferirCampos();
    ajustarTamanho();
}

// Works out what is still missing and is the one place that enables the send button. It runs on
// every edit, so it opens no message box; enviar() repeats the checks with alerts. With only the
// key and the client_id empty, the hint reads "Falta: a chave PIX, o client_id."
void CadastroContaDialog::conferirCampos()
{
    QStringList falta;
    if (!m_temBanco)
        falta << (m_banco->currentText().startsWith(QLatin1String("Buscando"))
                ? QStringLiteral("a lista de bancos (buscando no servidor)")
                : QStringLiteral("um banco liberado para este ambiente (ainda não há)"));
    QString motivo;
    // An empty key and an invalid one get different words, and only one of them is listed. The
    // reason for the refusal is not shown here; enviar() displays it.
    if (m_chave->text().trimmed().isEmpty())
        falta << QStringLiteral("a chave PIX");
    else if (Pix::normalizarChave(
                 Pix::tipoDoCodigo(m_tipoChave->currentData().toString()), m_chave->text(), &motivo)
                 .isEmpty())
        falta << QStringLiteral("uma chave PIX válida para o tipo escolhido");
    if (m_clientId->text().trimmed().isEmpty())
        falta << QStringLiteral("o client_id");
    // Asked only when the bank requires it, since an empty field in a hidden row would block
    // sending with nothing for the user to fill in.
    if (exigeCertificado() && m_arquivo->text().isEmpty())
        falta << QStringLiteral("o certificado (.pfx)");
    if (exigeCertificado() && m_senha->text().isEmpty())
        falta << QStringLiteral("a senha do certificado");
    if (exigeTokenSandbox() && m_token->text().trimmed().isEmpty())
        falta << QStringLiteral("o token do teste (sandbox)");
    // m_enviando keeps the button off during an upload, even if an edit completes the fields
    // meanwhile.
    m_enviar->setEnabled(falta.isEmpty() && !m_enviando);
    m_falta->setText(falta.isEmpty()
            ? QString()
            : QStringLiteral("Falta: ") + falta.join(QStringLiteral(", ")) + QLatin1Char('.'));
    // After acceptance the password field is empty because enviar() cleared it, and without this
    // test the hint would ask for it again.
    m_falta->setVisible(!falta.isEmpty() && !m_dadosAceitos);
}

// Cancelling returns an empty path and keeps the earlier choice. Only the path is stored; enviar()
// opens the file, so its content is that of the moment of sending.
void CadastroContaDialog::escolherCertificado()
{
    const QString caminho
        = QFileDialog::getOpenFileName(this, QStringLiteral("Certificado digital (.pfx)"),
            QString(), QStringLiteral("Certificado (*.pfx *.p12);;Todos os arquivos (*)"));
    if (!caminho.isEmpty())
        m_arquivo->setText(caminho);
}

// Checks the fields, reads the certificate, asks for confirmation, takes the secrets out of the
// fields and starts the upload. Each early return happens before anything is cleared or marked as
// sending, so the form stays as the user left it.
void CadastroContaDialog::enviar()
{
    QString motivo;
    // The normalized key is what gets sent, not the typed text. An empty result means refusal,
    // with the reason in motivo.
    const QString chave = Pix::normalizarChave(
        Pix::tipoDoCodigo(m_tipoChave->currentData().toString()), m_chave->text(), &motivo);
    if (chave.isEmpty()) {
        Caixas::alertar(this, QStringLiteral("Chave PIX"), motivo);
        m_chave->setFocus();
        return;
    }
    const QString clientId = m_clientId->text().trimmed();
    if (clientId.isEmpty()) {
        Caixas::alertar(this, QStringLiteral("client_id"),
            QStringLiteral("Preencha o client_id do aplicativo no portal do banco."));
        m_clientId->setFocus();
        return;
    }
    if (!m_temBanco) {
        Caixas::alertar(this, QStringLiteral("Banco"),
            QStringLiteral("Nenhum banco liberado para este ambiente."));
        return;
    }
    // Read once, so that the checks, the summary and the clearing below all follow the same
    // answer.
    const bool certificado = exigeCertificado();
    const bool token = exigeTokenSandbox();
    if (certificado && m_senha->text().isEmpty()) {
        Caixas::alertar(
            this, QStringLiteral("Certificado"), QStringLiteral("Digite a senha do certificado."));
        m_senha->setFocus();
        return;
    }
    if (token && m_token->text().trimmed().isEmpty()) {
        Caixas::alertar(this, QStringLiteral("Token"),
            QStringLiteral("Digite o token do ambiente de teste do banco."));
        m_token->setFocus();
        return;
    }
    // Stays empty when the bank asks for no certificate, and is passed on that way.
    QByteArray pfx;
    if (certificado) {
        if (m_arquivo->text().isEmpty()) {
            Caixas::alertar(this, QStringLiteral("Certificado"),
                QStringLiteral("Escolha o arquivo .pfx do certificado."));
            return;
        }
        ArquivoEscolhido::Lido lido = ArquivoEscolhido::ler(
            m_arquivo->text(), maiorPfx, QStringLiteral("um certificado .pfx"));
        if (!lido.ok()) {
            // Only the size failure shows the reader's own message; the others ask the user to
            // choose the file again.
            Caixas::alertar(this, QStringLiteral("Certificado"),
                lido.falha == ArquivoEscolhido::Falha::GrandeDemais
                    ? lido.erro
                    : QStringLiteral("Escolha o arquivo .pfx do certificado."));
            return;
        }
        pfx = std::move(lido.bytes);
    }
    // Filling all the markers in one arg() call matters: a "%1" inside a client_id or bank name is
    // then not taken for a marker. The token is mentioned below without its value, and the
    // password is left out.
    QString resumo = QStringLiteral("Conferir antes de enviar:\n\nBanco: %1\nChave PIX (%2): "
                                    "%3\nclient_id: %4")
                         .arg(m_banco->currentText(), m_tipoChave->currentText(),
                             Pix::chaveParaMostrar(
                                 Pix::tipoDoCodigo(m_tipoChave->currentData().toString()), chave),
                             clientId);
    if (certificado)
        resumo += QStringLiteral("\nCertificado: ") + QFileInfo(m_arquivo->text()).fileName();
    if (token)
        resumo += QStringLiteral("\nToken do teste: (preenchido)");
    resumo += QStringLiteral("\n\nEstá tudo certo?");
    if (!Caixas::confirmar(this, QStringLiteral("Enviar a conta"), resumo, true))
        return;
    // The secrets leave the visible fields before the request starts, so after a failed upload
    // they have to be typed again. Refusing the confirmation above does not reach this point and
    // keeps them.
    QString senha, tokenSandbox;
    if (certificado) {
        senha = m_senha->text();
        m_senha->clear();
    }
    if (token) {
        tokenSandbox = m_token->text().trimmed();
        m_token->clear();
    }
    // Set before the request because reject() and closeEvent() rely on it to hold the window open;
    // the callback resets it.
    m_enviando = true;
    m_enviar->setEnabled(false);
    m_enviar->setText(QStringLiteral("Enviando..."));
    m_situacao->setText(
        QStringLiteral("Conferindo a chave do servidor e enviando o certificado selado..."));
    QPointer<CadastroContaDialog> eu(this);
    OrvalisRecebimentos::enviarConta(m_rede, m_contaServidor, m_ambiente, m_daEmpresa, m_apelido,
        m_banco->currentData(PapelId).toString(), clientId, chave, pfx, senha, tokenSandbox,
        [eu](const OrvalisRecebimentos::Resultado& r) {
            if (!eu)
                return;
            eu->m_enviando = false;
            eu->m_enviar->setText(QStringLiteral("Enviar"));
            if (r.ok) {
                // From here on the id belongs to the account on the server: confirmar() sends the
                // code for it, and the caller can store it even if the code is never typed.
                eu->m_contaServidor
                    = RecebimentosJson::texto(r.json.value(QStringLiteral("conta_id")));
                eu->m_dadosAceitos = true;
            }
            // Quem pediu para fechar durante o envio fecha agora, já com o id.
            if (eu->m_fecharAoResponder) {
                eu->QDialog::reject();
                return;
            }
            // Has to come after m_enviando is reset, or the button would stay off. After a failure
            // with a certificate bank, the hint asks for the password that was cleared.
            eu->conferirCampos();
            if (!r.ok) {
                eu->m_situacao->setText(QStringLiteral("❌ ") + r.mensagem);
                return;
            }
            const QJsonObject c = r.json.value(QStringLiteral("certificado")).toObject();
            const QDateTime vence = QDateTime::fromString(
                c.value(QStringLiteral("vence_em")).toString(), Qt::ISODateWithMs);
            // Sem o CNPJ do titular na resposta, nada de "()" vazio.
            const QString documento
                = Fmt::soLetrasENumeros(c.value(QStringLiteral("documento")).toString());
            // Three cases: an empty document adds nothing, 14 characters are formatted as a CNPJ,
            // and any other length is shown unformatted, so "12345678901" gives " (12345678901)".
            const QString deQuem = documento.isEmpty() ? QString()
                : documento.size() == 14
                ? QStringLiteral(" (CNPJ %1)").arg(Fmt::cnpjMascarado(documento))
                : QStringLiteral(" (%1)").arg(documento.toHtmlEscaped());
            // The expiry is converted to local time before formatting, so the day shown is the one
            // on the user's calendar.
            QString texto
                = QStringLiteral("✅ Certificado aceito: <b>%1</b>%2, válido até %3.")
                      .arg(c.value(QStringLiteral("titular")).toString().toHtmlEscaped(), deQuem,
                          vence.toLocalTime().toString(QStringLiteral("dd/MM/yyyy")));
            // Whether to warn is the server's decision; the day count only fills in the text.
            if (c.value(QStringLiteral("alerta_vencimento")).toBool())
                texto
                    += QStringLiteral("<br>⚠ Atenção: o certificado vence em %1 dias. Renove logo.")
                           .arg(c.value(QStringLiteral("dias_para_vencer")).toInteger(0));
            if (c.value(QStringLiteral("formato")).toString() == QLatin1String("regravado"))
                texto += QStringLiteral("<br>(O certificado estava num formato antigo e foi "
                                        "convertido no servidor, com a mesma senha.)");
            eu->m_situacao->setText(texto);
            // The accepted data stays readable, but the whole group is disabled, so it cannot be
            // edited or sent a second time from this window.
            eu->m_grupo1->setEnabled(false);
            // Sem emoji no título do grupo: o estilo mede o título numa fonte e o
            // desenha noutra, e o fim ("enviados") saía cortado.
            eu->m_grupo1->setTitle(QStringLiteral("1. Dados da conta no banco — enviados ✓"));
            eu->mostrarEtapaCodigo(QStringLiteral(
                "Enviamos um código de 6 números para <b>%1</b>. Ele vale 15 minutos.")
                                       .arg(r.json.value(QStringLiteral("codigo_enviado_para"))
                                                .toString()
                                                .toHtmlEscaped()));
            eu->ajustarTamanho();
        });
}

// The group is shown before the sizing so that its height is counted. Clearing the field also
// turns the confirm button off again if a code was there.
void CadastroContaDialog::mostrarEtapaCodigo(const QString& texto)
{
    m_textoCodigo->setText(texto);
    m_grupo2->show();
    ajustarTamanho();
    m_codigo->clear();
    m_codigo->setFocus();
}

// Sends the code for the account id given to the constructor or stored by enviar(). A refusal
// leaves the window open with the code still in the field, so it can be corrected and tried again.
void CadastroContaDialog::confirmar()
{
    const QString codigo = m_codigo->text();
    if (codigo.size() != 6) {
        Caixas::alertar(this, QStringLiteral("Código"), QStringLiteral("O código tem 6 números."));
        return;
    }
    m_confirmar->setEnabled(false);
    m_confirmar->setText(QStringLiteral("Confirmando..."));
    QPointer<CadastroContaDialog> eu(this);
    OrvalisRecebimentos::confirmarConta(
        m_rede, m_contaServidor, codigo, [eu](const OrvalisRecebimentos::Resultado& r) {
            if (!eu)
                return;
            eu->m_confirmar->setEnabled(true);
            eu->m_confirmar->setText(QStringLiteral("Confirmar"));
            if (!r.ok) {
                eu->m_situacao->setText(QStringLiteral("❌ ") + r.mensagem);
                return;
            }
            // Only this status needs an explanation, because the account cannot be used yet. The
            // dialog is accepted whatever status came back.
            if (r.json.value(QStringLiteral("status")).toString()
                == QLatin1String("aguardando_equipe"))
                Caixas::informar(eu, QStringLiteral("Conta enviada"),
                    QStringLiteral("Tudo certo com o certificado e com o banco.\n\nAgora a conta "
                                   "passa pela análise da equipe do Vindara (que confere se você "
                                   "pode receber por esta conta). Você recebe um e-mail quando ela "
                                   "for liberada."));
            eu->accept();
        });
}

// The close button and the Esc key come here directly, and the title bar comes through
// closeEvent(). During an upload it only leaves a mark that enviar()'s callback reads after
// storing the new id; closing at once would return the old id to the caller.
void CadastroContaDialog::reject()
{
    // Com o envio em andamento, fecha quando a resposta chegar (o cliente tem
    // prazo): quem abriu precisa do id da conta que o serviço criar.
    if (m_enviando) {
        m_fecharAoResponder = true;
        m_fechar->setEnabled(false);
        m_situacao->setText(QStringLiteral("Esperando a resposta do envio para fechar..."));
        return;
    }
    QDialog::reject();
}

// Ignoring the event keeps the window open while the upload runs, and reject() notes the wish to
// close. Otherwise the base class closes as usual.
void CadastroContaDialog::closeEvent(QCloseEvent* e)
{
    if (m_enviando) {
        e->ignore();
        reject();
        return;
    }
    QDialog::closeEvent(e);
}
