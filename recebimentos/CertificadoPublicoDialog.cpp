/*
 * Opens a PKCS#12 file on this computer, keeps its certificate as PEM, posts that PEM to the
 * server and shows the link that comes back, with an optional notice to the team afterwards. The
 * steps run in order, lerCertificado(), extrair(), avisarEquipe(), and each unlocks the next
 * through shared state: m_publico holds the PEM that may be sent, m_idCertificado the server's id
 * for it. Choosing another file or reading again empties both and locks the later buttons. Replies
 * arrive in callbacks that may outlive the dialog. Failures carry a code in "erro", which
 * textoDoErro() turns into a sentence for the user.
 */
#include "CertificadoPublicoDialog.h"

#include "ApiHttp.h"
#include "ArquivoEscolhido.h"
#include "Caixas.h"
#include "CofreToken.h"
#include "LeituraHttp.h"
#include "OrvalisRecebimentos.h"
#include "Relogio.h"
#include "Temas.h"

#include <QBuffer>
#include <QClipboard>
#include <QFileDialog>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString titulo = QStringLiteral("Certificado");
// extrair() posts to this path as it stands; avisarEquipe() appends the certificate id and
// "/avisar-equipe" to it.
const QString caminhoBase = QStringLiteral("/v1/certificado-publico");

} // namespace

// Runs the dialog modally from the stack and returns nothing, since its results are the link and
// the notice. Closing it destroys the PEM, the id and the network manager, even with a request in
// flight, which is why the callbacks hold a QPointer.
void CertificadoPublicoDialog::exportar(QWidget* parent)
{
    CertificadoPublicoDialog d(parent);
    d.exec();
}

// Builds the whole window once. The later steps exist from the start but hidden or disabled, so
// the other methods just show, hide and enable widgets and never create them.
CertificadoPublicoDialog::CertificadoPublicoDialog(QWidget* parent)
    : QDialog(parent)
    , m_rede(new QNetworkAccessManager(this))
{
    setWindowTitle(QStringLiteral("Certificado público"));
    auto* v = new QVBoxLayout(this);
    // Ties the dialog's minimum size to the layout's, so the rows that appear after an extraction
    // push the window larger instead of being squeezed.
    v->setSizeConstraint(QLayout::SetMinimumSize);
    auto* explicacao = new QLabel(QStringLiteral(
        "A API PIX do seu banco precisa só da <b>parte pública</b> do seu certificado "
        "digital.<br><br>Aqui, o sistema abre o certificado <b>neste computador</b>, mostra os "
        "dados para você conferir e guarda <b>só a parte pública</b> no servidor do Vindara por 7 "
        "dias, com um link para quem for configurar a API: você, um técnico seu, ou a equipe do "
        "Vindara."));
    explicacao->setWordWrap(true);
    explicacao->setMinimumWidth(720);
    v->addWidget(explicacao);

    auto* form = new QFormLayout;
    auto* linhaArquivo = new QHBoxLayout;
    m_arquivo = new QLineEdit;
    m_arquivo->setObjectName(QStringLiteral("arquivo"));
    m_arquivo->setPlaceholderText(QStringLiteral("arquivo .pfx do certificado digital A1"));
    auto* escolher = new QPushButton(QStringLiteral("Escolher..."));
    linhaArquivo->addWidget(m_arquivo, 1);
    linhaArquivo->addWidget(escolher);
    form->addRow(QStringLiteral("Certificado:"), linhaArquivo);
    m_senha = new QLineEdit;
    m_senha->setObjectName(QStringLiteral("senha"));
    m_senha->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Senha do certificado:"), m_senha);
    v->addLayout(form);

    auto* privacidade = new QLabel(QStringLiteral(
        "🔒 <b>O certificado completo (.pfx) e a senha NÃO são gravados nem enviados a "
        "ninguém.</b> A senha é usada só para abrir o arquivo, aqui neste computador, e é "
        "apagada logo em seguida. Para o servidor vai <b>só a parte pública</b>, que não dá "
        "acesso à sua conta."));
    privacidade->setWordWrap(true);
    privacidade->setStyleSheet(QStringLiteral(
        "QLabel { background: rgba(47, 158, 68, 0.12); border: 1px solid rgba(47, 158, 68, "
        "0.45); border-radius: 8px; padding: 8px 10px; }"));
    v->addWidget(privacidade);
    m_detalhes = new QLabel;
    m_detalhes->setObjectName(QStringLiteral("detalhes"));
    m_detalhes->setWordWrap(true);
    v->addWidget(m_detalhes);

    m_linhaLink = new QWidget;
    auto* hl = new QHBoxLayout(m_linhaLink);
    hl->setContentsMargins(0, 0, 0, 0);
    m_link = new QLineEdit;
    m_link->setObjectName(QStringLiteral("link"));
    m_link->setReadOnly(true);
    m_copiar = new QPushButton(QStringLiteral("Copiar"));
    hl->addWidget(m_link, 1);
    hl->addWidget(m_copiar);
    // The link row, the note area and the team notice stay hidden until the server has accepted a
    // certificate; reiniciarExtracao() hides them again.
    m_linhaLink->hide();
    v->addWidget(m_linhaLink);

    m_areaRecado = new QWidget;
    auto* vr = new QVBoxLayout(m_areaRecado);
    vr->setContentsMargins(0, 6, 0, 0);
    vr->addWidget(new QLabel(
        QStringLiteral("Recado para a equipe (opcional, até %1 caracteres):").arg(limiteRecado)));
    m_recado = new QPlainTextEdit;
    m_recado->setObjectName(QStringLiteral("recado"));
    m_recado->setPlaceholderText(
        QStringLiteral("Ex.: quem vai configurar é o técnico João, (49) 99999-0000."));
    m_recado->setFixedHeight(70);
    vr->addWidget(m_recado);
    m_contador = new QLabel(QStringLiteral("0/%1").arg(limiteRecado));
    m_contador->setObjectName(QStringLiteral("contador"));
    m_contador->setAlignment(Qt::AlignRight);
    m_contador->setStyleSheet(QStringLiteral("color: palette(mid); font-size: small;"));
    vr->addWidget(m_contador);
    m_areaRecado->hide();
    v->addWidget(m_areaRecado);

    m_avisoEquipe = new QLabel;
    m_avisoEquipe->setObjectName(QStringLiteral("avisoEquipe"));
    m_avisoEquipe->setWordWrap(true);
    m_avisoEquipe->hide();
    v->addWidget(m_avisoEquipe);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    m_ler = new QPushButton(QStringLiteral("Ler o certificado"));
    m_extrair = new QPushButton(QStringLiteral("Extrair"));
    m_extrair->setToolTip(QStringLiteral("Guarda só a parte pública no servidor por 7 dias e gera "
                                         "o link para quem for configurar."));
    m_enviar = new QPushButton(QStringLiteral("Enviar para a equipe"));
    m_enviar->setToolTip(QStringLiteral(
        "Manda um e-mail para a equipe do Vindara, com o certificado público e o seu recado."));
    auto* fechar = new QPushButton(QStringLiteral("Fechar"));
    for (QPushButton* b : {m_ler, m_extrair, m_enviar, fechar})
        botoes->addWidget(b);
    // Fechar is left out on purpose: it must work at any stage, while the other three wait for a
    // file and a password, a PEM, and a certificate id.
    for (QPushButton* b : {m_ler, m_extrair, m_enviar})
        b->setEnabled(false);
    v->addLayout(botoes);

    // Covers typing as well as the file picker, because setText() also emits textChanged. Whatever
    // was read from the previous path is dropped in both cases.
    connect(m_arquivo, &QLineEdit::textChanged, this, &CertificadoPublicoDialog::aoTrocarArquivo);
    connect(m_senha, &QLineEdit::textChanged, this, &CertificadoPublicoDialog::atualizarLer);
    connect(escolher, &QPushButton::clicked, this, [this] {
        const QString caminho
            = QFileDialog::getOpenFileName(this, QStringLiteral("Certificado digital (.pfx)"),
                QString(), QStringLiteral("Certificado (*.pfx *.p12);;Todos os arquivos (*)"));
        // A cancelled picker returns an empty string; writing that to the field would erase the
        // current path and, through textChanged, the certificate already read.
        if (!caminho.isEmpty())
            m_arquivo->setText(caminho);
    });
    connect(m_ler, &QPushButton::clicked, this, &CertificadoPublicoDialog::lerCertificado);
    connect(m_extrair, &QPushButton::clicked, this, &CertificadoPublicoDialog::extrair);
    connect(m_enviar, &QPushButton::clicked, this, &CertificadoPublicoDialog::avisarEquipe);
    connect(fechar, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_copiar, &QPushButton::clicked, this, [this] {
        QGuiApplication::clipboard()->setText(m_link->text());
        m_copiar->setText(QStringLiteral("Copiado!"));
        // The button is passed as the timer's context object, so if the dialog closes within the
        // two seconds the lambda is not run on a destroyed button.
        QTimer::singleShot(
            2000, m_copiar, [b = m_copiar] { b->setText(QStringLiteral("Copiar")); });
    });
    // QPlainTextEdit has no maximum length of its own, so this merely warns: the counter turns red
    // past limiteRecado, and exactly at the limit it keeps the muted colour. The refusal is in
    // avisarEquipe(). size() counts UTF-16 units, so one emoji outside the basic plane adds 2.
    connect(m_recado, &QPlainTextEdit::textChanged, this, [this] {
        const int n = int(m_recado->toPlainText().size());
        m_contador->setText(QStringLiteral("%1/%2").arg(n).arg(limiteRecado));
        m_contador->setStyleSheet(n > limiteRecado
                ? Temas::legivelNoHtml(QStringLiteral("color: #d64545; font-size: small;"))
                : QStringLiteral("color: palette(mid); font-size: small;"));
    });
}

void CertificadoPublicoDialog::atualizarLer()
{
    // The path is trimmed but the password is not, as blanks can be part of a password.
    // lerCertificado() empties the password field, which brings control back here and disables the
    // button until the password is typed again.
    m_ler->setEnabled(!m_arquivo->text().trimmed().isEmpty() && !m_senha->text().isEmpty());
}

// Forgets the server's side of the work, the id and what was shown for it, but keeps m_publico.
// With a PEM still in memory Extrair becomes available again, so an expired link can be replaced
// without asking for the password a second time. The note's text is hidden, not erased.
void CertificadoPublicoDialog::reiniciarExtracao()
{
    m_idCertificado.clear();
    m_linhaLink->hide();
    m_areaRecado->hide();
    m_avisoEquipe->hide();
    m_enviar->setEnabled(false);
    m_extrair->setEnabled(!m_publico.isEmpty());
}

void CertificadoPublicoDialog::aoTrocarArquivo()
{
    // Must come before reiniciarExtracao(), which enables Extrair whenever m_publico still has
    // content; in the other order the old certificate would count as ready to send.
    m_publico.clear();
    m_detalhes->clear();
    reiniciarExtracao();
    m_extrair->setEnabled(false);
    atualizarLer();
}

// Turns the chosen file and password into m_publico. The old PEM is dropped first and the new one
// is stored only after the last check, so each early return below leaves Extrair disabled.
void CertificadoPublicoDialog::lerCertificado()
{
    m_publico.clear();
    reiniciarExtracao();
    m_extrair->setEnabled(false);
    // Um certificado A1 (.pfx) tem poucos KB, com a cadeia inteira.
    constexpr qint64 maiorPfx = 64 * 1024;
    ArquivoEscolhido::Lido lido = ArquivoEscolhido::ler(
        m_arquivo->text().trimmed(), maiorPfx, QStringLiteral("um certificado .pfx"));
    if (!lido.ok()) {
        // Only the size failure shows the reader's own message; the other failures share one
        // general sentence. The password field is left as typed here, so the user can correct the
        // path and try again.
        Caixas::alertar(this, titulo,
            lido.falha == ArquivoEscolhido::Falha::GrandeDemais
                ? lido.erro
                : QStringLiteral("Não foi possível abrir o arquivo escolhido."));
        return;
    }
    // Moved rather than copied: QByteArray shares its data between copies, and a fill on a shared
    // copy would detach and overwrite the new block instead of the original. QBuffer works
    // directly on pfx, so pfx has to be declared before it and outlive it.
    QByteArray pfx = std::move(lido.bytes);
    QBuffer arquivo(&pfx);
    arquivo.open(QIODevice::ReadOnly);
    QByteArray senha = m_senha->text().toUtf8();
    QSslKey chave;
    QSslCertificate certificado;
    QList<QSslCertificate> outros;
    // Without a TLS backend the && stops before the import, importou stays false and the user gets
    // the same message as for a wrong password. importPkcs12() needs somewhere to put the private
    // key and the chain even though just the certificate is used further on.
    const bool importou = QSslSocket::supportsSsl()
        && QSslCertificate::importPkcs12(&arquivo, &chave, &certificado, &outros, senha);
    // This cleanup runs before the result is tested, so success and failure both pass through it.
    // fill() overwrites the bytes, which clear() alone would not do before releasing them. The
    // buffer is closed before its backing array is overwritten.
    chave.clear();
    outros.clear();
    senha.fill('\0');
    senha.clear();
    m_senha->clear();
    arquivo.close();
    pfx.fill('\0');
    if (!importou || certificado.isNull()) {
        Caixas::alertar(this, titulo,
            QStringLiteral(
                "Não foi possível abrir o certificado.\n\nConfira a senha. Se ela estiver "
                "certa, o arquivo pode estar num formato que este computador não "
                "consegue ler; nesse caso, fale com a equipe do Vindara."));
        return;
    }
    // A certificate name may hold several CommonName entries, so Qt returns a list; they are
    // joined with a space.
    const QString titular = certificado.subjectInfo(QSslCertificate::CommonName).join(' ');
    const QString emissor = certificado.issuerInfo(QSslCertificate::CommonName).join(' ');
    const QDateTime vence = certificado.expiryDate().toLocalTime();
    // An invalid expiry date is not treated as expired. The comparison is between instants, so
    // converting to local time affects just the day shown on screen.
    const bool vencido = vence.isValid() && vence < Relogio::agora();
    // The four values go in a single arg() call, which substitutes them in one pass: a "%1" inside
    // a holder's name stays as text. The names come from the file and are escaped because the
    // label renders HTML.
    m_detalhes->setText(
        QStringLiteral("<b>Titular:</b> %1<br><b>Emitido por:</b> %2<br><b>Válido até:</b> %3%4")
            .arg(titular.toHtmlEscaped(), emissor.toHtmlEscaped(),
                vence.toString(QStringLiteral("dd/MM/yyyy")),
                vencido ? Temas::legivelNoHtml(
                    QStringLiteral("<br><span style='color:#d64545;'><b>Este certificado "
                                   "está VENCIDO.</b> Renove-o antes de continuar.</span>"))
                        : QStringLiteral("<br><br>Confira os dados e clique em <b>Extrair</b>.")));
    // An expired certificate still shows its details, with the warning, but leaves before
    // m_publico is set, so it cannot be extracted.
    if (vencido)
        return;
    const QByteArray pem = certificado.toPem();
    // Last gate before m_publico, the one field extrair() sends: the text has to begin as a
    // certificate and must not contain the word PRIVATE, as a PEM private key header would.
    if (!pem.startsWith("-----BEGIN CERTIFICATE-----") || pem.contains("PRIVATE")) {
        Caixas::alertar(this, titulo,
            QStringLiteral("Não foi possível preparar a parte pública do certificado."));
        return;
    }
    m_publico = pem;
    m_extrair->setEnabled(true);
    m_extrair->setFocus();
    adjustSize();
}

// Sends the PEM and fills in the second half of the window from the reply. After a success Extrair
// stays disabled, so the same certificate is not posted twice; reiniciarExtracao() or a new
// reading enables it again.
void CertificadoPublicoDialog::extrair()
{
    if (m_publico.isEmpty())
        return;
    // Disabled before the request leaves, so a second click cannot start a parallel one.
    m_extrair->setEnabled(false);
    m_extrair->setText(QStringLiteral("Extraindo..."));
    // PEM is plain ASCII, so the Latin-1 conversion loses nothing.
    const QJsonObject corpo{{QStringLiteral("pem"), QString::fromLatin1(m_publico)}};
    QPointer<CertificadoPublicoDialog> eu(this);
    ApiHttp::requisitar(m_rede, "POST", caminhoBase, &corpo,
        [eu](int status, const QJsonObject& r, const QString& erroRede) {
            // Has to stay the first test in the callback: the dialog may have been closed and
            // destroyed while the server was answering.
            if (!eu)
                return;
            eu->m_extrair->setText(QStringLiteral("Extrair"));
            if (status != 200 && status != 201) {
                // The button is restored before the message box opens, and nothing touches the
                // dialog after it.
                eu->m_extrair->setEnabled(true);
                Caixas::alertar(eu, titulo, textoDoErro(status, r, erroRede));
                return;
            }
            // The key to the next step: avisarEquipe() builds its address from this id and does
            // nothing while it is empty.
            eu->m_idCertificado = r.value(QStringLiteral("certificado_id")).toString();
            // Replaces the details read locally with those the server reports. The arguments are
            // applied to each piece before it is appended, so a percent sign in a name is not
            // mistaken for a placeholder by the later pieces.
            QString texto = Temas::legivelNoHtml(
                QStringLiteral("<b style='color:#2f9e44;'>✅ Certificado extraído.</b> Copie o "
                               "link abaixo e passe para quem for configurar a API PIX do "
                               "banco, ou clique em <b>Enviar para a equipe</b>.<br><br><b>"
                               "Titular:</b> %1<br><b>Documento:</b> %2<br><b>Válido até:</b> %3"))
                                .arg(r.value(QStringLiteral("titular")).toString().toHtmlEscaped(),
                                    r.value(QStringLiteral("documento")).toString().toHtmlEscaped(),
                                    dataCurta(r.value(QStringLiteral("valido_ate"))));
            if (r.value(QStringLiteral("alerta_vencimento")).toBool())
                texto += Temas::legivelNoHtml(
                    QStringLiteral("<br><span style='color:#b08900;'><b>Atenção:</b> este "
                                   "certificado vence em %1 dias. Lembre-se de "
                                   "renová-lo.</span>"))
                             .arg(r.value(QStringLiteral("dias_para_vencer")).toInteger(0));
            texto += QStringLiteral("<br><br>O link vale até %1:")
                         .arg(dataCurta(r.value(QStringLiteral("link_expira_em"))));
            eu->m_detalhes->setText(texto);
            eu->m_link->setText(r.value(QStringLiteral("link")).toString());
            eu->m_linhaLink->show();
            eu->m_areaRecado->show();
            // This reply may already carry a last notice or a waiting time for the certificate, so
            // Enviar is enabled or held back from it and not unconditionally.
            eu->mostrarAvisoEquipe(r, QString());
            eu->adjustSize();
        });
}

// Asks the server to notify the team about the certificate identified by m_idCertificado. The note
// is optional: one made only of blanks is trimmed to nothing and "observacao" is left out of the
// body.
void CertificadoPublicoDialog::avisarEquipe()
{
    if (m_idCertificado.isEmpty())
        return;
    const QString recado = m_recado->toPlainText().trimmed();
    if (recado.size() > limiteRecado) {
        Caixas::alertar(this, QStringLiteral("Recado"),
            QStringLiteral("O recado pode ter até %1 caracteres.").arg(limiteRecado));
        return;
    }
    m_enviar->setEnabled(false);
    m_enviar->setText(QStringLiteral("Enviando..."));
    QJsonObject corpo;
    if (!recado.isEmpty())
        corpo.insert(QStringLiteral("observacao"), recado);
    QPointer<CertificadoPublicoDialog> eu(this);
    ApiHttp::requisitar(m_rede, "POST",
        caminhoBase + QLatin1Char('/') + OrvalisRecebimentos::trecho(m_idCertificado)
            + QStringLiteral("/avisar-equipe"),
        &corpo, [eu](int status, const QJsonObject& r, const QString& erroRede) {
            if (!eu)
                return;
            eu->m_enviar->setText(QStringLiteral("Enviar para a equipe"));
            if (status == 200) {
                // The button's state is left to mostrarAvisoEquipe(), which reads from the reply
                // when another notice will be accepted. The note is erased only on this path, so a
                // failed send keeps what the user wrote.
                eu->mostrarAvisoEquipe(r,
                    Temas::legivelNoHtml(QStringLiteral(
                        "<b style='color:#2f9e44;'>✅ Enviado para a equipe do Vindara.</b>")));
                eu->m_recado->clear();
                eu->adjustSize();
                return;
            }
            const QString erro = r.value(QStringLiteral("erro")).toString();
            // If the id no longer serves on the server, the user goes back to Extrair, with the
            // PEM still at hand. With too many notices, the reply's date decides when to allow
            // another. Any other failure frees the button for a new attempt.
            if (erro == QLatin1String("certificado_nao_encontrado")
                || erro == QLatin1String("link_vencido"))
                eu->reiniciarExtracao();
            else if (erro == QLatin1String("muitos_avisos"))
                eu->mostrarAvisoEquipe(r, QString());
            else
                eu->m_enviar->setEnabled(true);
            Caixas::alertar(
                eu, QStringLiteral("Enviar para a equipe"), textoDoErro(status, r, erroRede));
        });
}

// Composes the notice from base plus the dates in the reply, and is also where Enviar gets
// enabled. With a base and a valid last send, the result is base, a line break and "Último
// envio..."; with neither, nor a future waiting date, the text is empty and the label is hidden.
void CertificadoPublicoDialog::mostrarAvisoEquipe(const QJsonObject& r, const QString& base)
{
    QString texto = base;
    const QDateTime ultimo = lerDataHora(r.value(QStringLiteral("ultimo_aviso_equipe_em")));
    if (ultimo.isValid())
        texto += (texto.isEmpty() ? QString() : QStringLiteral("<br>"))
            + QStringLiteral("Último envio para a equipe: %1.").arg(dataHoraCurta(ultimo));
    const QDateTime pode = lerDataHora(r.value(QStringLiteral("pode_avisar_equipe_em")));
    // A missing or past date means no waiting, so the button is enabled.
    const bool esperar = pode.isValid() && pode > Relogio::agora();
    if (esperar)
        texto += Temas::legivelNoHtml(
            QStringLiteral("<br><span style='color:#b08900;'>Você poderá enviar novamente em "
                           "%1.</span>"))
                     .arg(dataHoraCurta(pode));
    m_enviar->setEnabled(!esperar);
    m_avisoEquipe->setText(texto);
    m_avisoEquipe->setVisible(!texto.isEmpty());
}

// A missing or non-text value becomes an empty string and then an invalid QDateTime, which callers
// detect with isValid(). A time with an offset is converted: 17:05 in UTC is read as 14:05 on a
// computer set to UTC-3.
QDateTime CertificadoPublicoDialog::lerDataHora(const QJsonValue& v)
{
    return QDateTime::fromString(v.toString(), Qt::ISODateWithMs).toLocalTime();
}

QString CertificadoPublicoDialog::dataHoraCurta(const QDateTime& dt)
{
    if (!dt.isValid())
        return QStringLiteral("-");
    // The quoted h is literal, since a bare one would be read as the hour: 14:05 on 5 March gives
    // "05/03 às 14h05". The " às " is joined outside the format, where an unquoted s would turn
    // into seconds.
    return dt.toString(QStringLiteral("dd/MM")) + QStringLiteral(" às ")
        + dt.toString(QStringLiteral("HH'h'mm"));
}

QString CertificadoPublicoDialog::dataCurta(const QJsonValue& v)
{
    const QDateTime dt = lerDataHora(v);
    return dt.isValid() ? dt.toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("-");
}

// Picks the sentence for a failed reply, and the order matters: no response first, then the
// server's codes, then the HTTP status. A 429 that carries "muitos_avisos" thus gets the text with
// the time to wait, not the general one about too many attempts.
QString CertificadoPublicoDialog::textoDoErro(
    int status, const QJsonObject& r, const QString& erroRede)
{
    // Status 0 is handled as a request with no HTTP answer, so the text comes from the network
    // error and not from the JSON.
    if (status == 0)
        return LeituraHttp::textoDaFalha(status, erroRede, QStringLiteral("o servidor do Vindara"));
    const QString erro = r.value(QStringLiteral("erro")).toString();
    auto e = [&erro](const char* c) { return erro == QLatin1String(c); };
    if (e("certificado_vencido"))
        return QStringLiteral("Este certificado está vencido. Renove-o antes de continuar (o banco "
                              "não aceita certificado vencido).");
    if (e("certificado_ainda_nao_valido"))
        return QStringLiteral("Este certificado ainda não começou a valer. Confira a data do seu "
                              "computador ou aguarde.");
    if (e("certificado_de_autoridade"))
        return QStringLiteral("Este arquivo é de uma autoridade certificadora, não o seu "
                              "certificado. Escolha o .pfx da sua empresa (e-CNPJ) ou o seu "
                              "(e-CPF).");
    if (e("certificado_sem_documento") || e("certificado_documento_divergente"))
        return QStringLiteral("O certificado não traz um CNPJ ou CPF válido do padrão ICP-Brasil. "
                              "Ele precisa ser um e-CNPJ ou e-CPF do tipo A1.");
    if (e("certificado_ilegivel") || e("formato_invalido"))
        return QStringLiteral("O servidor não conseguiu ler o certificado. Tente de novo; se "
                              "continuar, fale com a equipe.");
    if (e("certificado_grande"))
        return QStringLiteral("O certificado é maior do que o esperado. Fale com a equipe do "
                              "Vindara.");
    if (e("muitos_certificados"))
        return QStringLiteral("Muitos certificados diferentes extraídos hoje. Tente de novo "
                              "amanhã.");
    if (e("payload_invalido"))
        return QStringLiteral("O recado pode ter até %1 caracteres.").arg(limiteRecado);
    if (e("certificado_nao_encontrado"))
        return QStringLiteral("Certificado não encontrado. Extraia o certificado de novo.");
    if (e("link_vencido"))
        return QStringLiteral("O prazo de 7 dias terminou. Extraia o certificado de novo.");
    // Without a valid date in the reply, dataHoraCurta() puts "-" in place of the time.
    if (e("muitos_avisos"))
        return QStringLiteral("O certificado já foi enviado para a equipe muitas vezes hoje. Você "
                              "poderá enviar novamente em %1.")
            .arg(dataHoraCurta(lerDataHora(r.value(QStringLiteral("pode_avisar_equipe_em")))));
    const QString mensagem = r.value(QStringLiteral("mensagem")).toString();
    // Here the server's own message is shown as it came. If it is empty, the code falls through to
    // the status tests, and a 502, for example, ends as "Erro no servidor (código 502).".
    if (e("smtp_recusou") && !mensagem.isEmpty())
        return mensagem;
    if (e("certificado_nao_configurado"))
        return QStringLiteral("Não foi possível enviar para a equipe agora. Tente mais tarde.");
    if (status == 429 || e("muitas_requisicoes"))
        return QStringLiteral("Muitas tentativas em pouco tempo. Aguarde alguns minutos.");
    if (e("consultorio_inativo"))
        return QStringLiteral("Este cadastro está inativo no servidor.");
    if (status == 401)
        return QStringLiteral("Sem acesso ao serviço do Vindara: o token da API não está neste "
                              "computador ou foi recusado. ")
            + CofreToken::ondeObterAcesso();
    // Catches any code or status not recognised above, so the user always gets a number to report.
    return QStringLiteral("Erro no servidor (código %1).").arg(status);
}
