/*
 * Shows whether one receiving account is linked to the service that registers payments by itself,
 * and lets the user link it, type a pending code or unlink it. The link is the server account id
 * kept in the local record; an empty id means not linked. consultar() clears the cached answer,
 * reads the id and the environment, asks the server for its accounts and hands over to
 * mostrarSituacao(), which turns the cache into label text and button states. ligar() and
 * desligar() may change the stored id and then call consultar() again, so the screen is rebuilt
 * from the record and the server.
 */
#include "BaixaAutomaticaDialog.h"

#include "CadastroContaDialog.h"
#include "Caixas.h"
#include "CertificadoPublicoDialog.h"
#include "ContasRecebimento.h"
#include "OrvalisRecebimentos.h"
#include "RecebimentosJson.h"
#include "RecebimentosLocal.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

const QString tituloDesligar = QStringLiteral("Desligar a baixa automática");
// Used by mostrarSituacao() in the label and by ligar() and desligar() in their alerts, so a
// failed read of the local record is worded the same in the three places.
const QString naoLida = QStringLiteral("Não foi possível ler a conta de recebimento.");

} // namespace

// The order of the body matters. The environment box gets its index before its signal is
// connected, so opening the dialog neither asks about production nor writes the environment back.
// consultar() comes last because it leads to code that touches the label and the buttons.
BaixaAutomaticaDialog::BaixaAutomaticaDialog(qint64 idConta, QWidget* parent)
    : QDialog(parent)
    , m_idConta(idConta)
    , m_rede(new QNetworkAccessManager(this))
{
    bool lida = false;
    const ContasRecebimento::Conta c = ContasRecebimento::conta(idConta, &lida);
    // The title falls back to a plain "conta" both when the record could not be read and when it
    // has no name.
    setWindowTitle(QStringLiteral("Baixa automática: ")
        + (!lida || c.nome.isEmpty() ? QStringLiteral("conta") : c.nome));
    auto* v = new QVBoxLayout(this);
    // Keeps the window from being made smaller than its layout needs, which changes as the status
    // text and the visible buttons change.
    v->setSizeConstraint(QLayout::SetMinimumSize);
    auto* explicacao = new QLabel(QStringLiteral(
        "Com a baixa automática, a cobrança do aviso é criada <b>no banco</b> (o PIX com o botão "
        "\"Pagar com PIX\") e, quando a pessoa paga, o pagamento <b>entra sozinho</b> em "
        "Cobranças, sem precisar clicar em Receber.<br><br><b>Antes, no banco da conta</b>: "
        "libere a <b>API PIX</b> e crie o aplicativo só com os escopos cob.read, cob.write, "
        "pix.read, webhook.read e webhook.write (nunca pix.write). O banco pede o "
        "<b>certificado público</b> do titular: use o botão \"Extrair o certificado público\" "
        "abaixo.<br><br>Depois, <b>Ligar no banco</b>: o client_id do aplicativo, a chave PIX e "
        "o certificado A1 (.pfx) do titular (num condomínio, o e-CNPJ do condomínio). Cada conta "
        "nova passa pela <b>análise da equipe</b> do Vindara."));
    explicacao->setWordWrap(true);
    // A word-wrapped label can shrink to a narrow, very tall column; the minimum width keeps this
    // long text readable.
    explicacao->setMinimumWidth(620);
    v->addWidget(explicacao);

    auto* linhaAmbiente = new QHBoxLayout;
    linhaAmbiente->addWidget(new QLabel(QStringLiteral("Ambiente:")));
    m_ambiente = new QComboBox;
    m_ambiente->setObjectName(QStringLiteral("ambiente"));
    // O teste vem primeiro e é o padrão, como na NFS-e.
    m_ambiente->addItem(QStringLiteral("Teste (sandbox do banco)"), QStringLiteral("sandbox"));
    // The item data, not the visible label, is what gets compared and stored. The positions count
    // too: the index chosen below takes 0 for sandbox and 1 for production.
    m_ambiente->addItem(
        QStringLiteral("Produção (dinheiro de verdade)"), QStringLiteral("producao"));
    bool ambienteLido = false;
    QString erroAmbiente;
    // Three outcomes follow: an unread environment selects nothing (-1), "sandbox" selects 0, and
    // any other text that was read selects 1, so an unexpected value is displayed as production.
    const QString ambiente = RecebimentosLocal::ambiente(&ambienteLido, &erroAmbiente);
    // Sem o ambiente lido, nenhum dos dois aparece como o escolhido, nem se troca.
    m_ambiente->setCurrentIndex(
        !ambienteLido ? -1 : (ambiente == QLatin1String("sandbox") ? 0 : 1));
    m_ambiente->setEnabled(ambienteLido);
    // Só aparece quando nenhum dos dois está escolhido: sem o ambiente lido.
    m_ambiente->setPlaceholderText(QStringLiteral("não lido"));
    m_ambiente->setToolTip(QStringLiteral("O teste só é liberado no cadastro de teste da Orvalis"));
    linhaAmbiente->addWidget(m_ambiente);
    linhaAmbiente->addStretch();
    v->addLayout(linhaAmbiente);

    m_situacao = new QLabel;
    m_situacao->setObjectName(QStringLiteral("situacao"));
    m_situacao->setWordWrap(true);
    m_situacao->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->addWidget(m_situacao);

    auto* botoes = new QHBoxLayout;
    m_ligar = new QPushButton(QStringLiteral("Ligar no banco..."));
    m_codigo = new QPushButton(QStringLiteral("Digitar o código"));
    m_desligar = new QPushButton(QStringLiteral("Desligar"));
    auto* extrair = new QPushButton(QStringLiteral("Extrair o certificado público..."));
    extrair->setToolTip(
        QStringLiteral("O portal do banco pede só a parte pública do certificado do "
                       "titular. A senha e a chave privada não saem deste "
                       "computador."));
    auto* fechar = new QPushButton(QStringLiteral("Fechar"));
    for (QPushButton* b : {m_ligar, m_codigo, m_desligar, extrair})
        botoes->addWidget(b);
    botoes->addStretch();
    botoes->addWidget(fechar);
    v->addLayout(botoes);

    // Picking production asks first, unless the stored environment already comes back as
    // production; picking sandbox does not ask. The choice is stored before consultar() runs,
    // because consultar() reads the environment from storage and not from this box.
    connect(m_ambiente, &QComboBox::currentIndexChanged, this, [this] {
        const QString escolhido = m_ambiente->currentData().toString();
        // Sem o ambiente de agora lido, a pergunta vem do mesmo jeito.
        bool lido = false;
        QString erro;
        if (escolhido == QLatin1String("producao")
            && RecebimentosLocal::ambiente(&lido, &erro) != QLatin1String("producao")
            && !Caixas::confirmar(this, QStringLiteral("Ambiente"),
                QStringLiteral("Passar para Produção? As cobranças PIX passam a ser de dinheiro de "
                               "verdade, pagas no banco de quem recebe o aviso."))) {
            // Setting the index back would fire this same handler again. With the signal blocked
            // until the end of the scope, a refusal stores nothing and starts no query.
            const QSignalBlocker bloqueio(m_ambiente);
            m_ambiente->setCurrentIndex(m_ambiente->findData(QStringLiteral("sandbox")));
            return;
        }
        RecebimentosLocal::definirAmbiente(escolhido);
        consultar();
    });
    // Both buttons lead to ligar(); the flag says whether to go through the whole registration or
    // only its code step.
    connect(m_ligar, &QPushButton::clicked, this, [this] { ligar(false); });
    connect(m_codigo, &QPushButton::clicked, this, [this] { ligar(true); });
    connect(m_desligar, &QPushButton::clicked, this, &BaixaAutomaticaDialog::desligar);
    connect(
        extrair, &QPushButton::clicked, this, [this] { CertificadoPublicoDialog::exportar(this); });
    connect(fechar, &QPushButton::clicked, this, &QDialog::accept);
    consultar();
}

// Returns plain text, not HTML: the server's error text goes in as received, so the caller has to
// escape the result, as mostrarSituacao() does. A status outside this table is returned as it
// came, so it shows up by its raw name instead of as a blank.
QString BaixaAutomaticaDialog::textoDaSituacao(const QJsonObject& s)
{
    const QString status = s.value(QStringLiteral("status")).toString();
    if (status == QLatin1String("ativa")) {
        // The default of 999 means that a missing day count gives no warning. With 30 days the
        // warning appears, with 31 it does not.
        const qint64 dias = s.value(QStringLiteral("dias_para_vencer")).toInteger(999);
        return QStringLiteral("✔ ativa: os PIX desta conta dão baixa sozinhos")
            + (dias <= 30 ? QStringLiteral(" (⚠ o certificado vence em %1 dias)").arg(dias)
                          : QString());
    }
    if (status == QLatin1String("aguardando_equipe"))
        return QStringLiteral("⏳ em análise pela equipe do Vindara (você recebe um e-mail quando "
                              "for liberada)");
    if (status == QLatin1String("pendente_confirmacao"))
        return QStringLiteral("✉ falta digitar o código que chegou por e-mail");
    if (status == QLatin1String("com_erro")) {
        const QString erro = s.value(QStringLiteral("ultimo_erro")).toString();
        return QStringLiteral("❌ com erro")
            + (erro.isEmpty() ? QString() : QStringLiteral(": ") + erro);
    }
    if (status == QLatin1String("encerrando"))
        return QStringLiteral("encerrando (as cobranças antigas ainda são acompanhadas)");
    if (status == QLatin1String("desativada"))
        return QStringLiteral("desativada");
    if (status == QLatin1String("sem_credencial"))
        return QStringLiteral("sem certificado");
    return status;
}

// Both cached fields are cleared first because mostrarSituacao() reads them together: an error
// text means the query failed, while both empty means the server answered without listing this
// account. The request is asynchronous, so this method returns while the label still says that it
// is querying.
void BaixaAutomaticaDialog::consultar()
{
    m_contaServidor = QJsonObject();
    m_erroConsulta.clear();
    bool lida = false;
    const QString contaServidor = ContasRecebimento::conta(m_idConta, &lida).contaServidor;
    // Without a server id there is nothing to ask. mostrarSituacao() reads the record again and
    // tells a failed read from an account that is not linked.
    if (!lida || contaServidor.isEmpty()) {
        mostrarSituacao();
        return;
    }
    bool ambienteLido = false;
    QString erroAmbiente;
    const QString ambiente = RecebimentosLocal::ambiente(&ambienteLido, &erroAmbiente);
    if (!ambienteLido) {
        // Written straight to the label: with both cached fields empty, mostrarSituacao() would
        // claim that the server did not find the account.
        m_situacao->setText(
            QStringLiteral("Não foi possível ler o ambiente (teste ou produção): ") + erroAmbiente);
        return;
    }
    m_situacao->setText(QStringLiteral("Consultando o servidor..."));
    // Turns null when the dialog is destroyed, which lets the callback stop before touching its
    // members. The id is captured by value, so the answer is matched against the id that was
    // current when the request left.
    QPointer<BaixaAutomaticaDialog> eu(this);
    OrvalisRecebimentos::listarContas(
        m_rede, ambiente, [eu, contaServidor](const OrvalisRecebimentos::Resultado& r) {
            if (!eu)
                return;
            if (r.ok) {
                // Ids are compared as text, since the local record keeps its id as a string. If no
                // entry matches, m_contaServidor stays empty, and that is how "not found in this
                // environment" is recognised later.
                for (const QJsonValue& v : r.json.value(QStringLiteral("contas")).toArray())
                    if (RecebimentosJson::texto(v.toObject().value(QStringLiteral("conta_id")))
                        == contaServidor)
                        eu->m_contaServidor = v.toObject();
            } else {
                eu->m_erroConsulta = r.mensagem;
            }
            eu->mostrarSituacao();
        });
}

// Rebuilds the label and the buttons from the local id and the two cached fields, without any
// request. The order of the cases matters: a failed query also leaves m_contaServidor empty, so
// the error has to be tested before the empty object, or a network failure would be shown as a
// missing account.
void BaixaAutomaticaDialog::mostrarSituacao()
{
    bool lida = false;
    const QString id = ContasRecebimento::conta(m_idConta, &lida).contaServidor;
    if (!lida) {
        // Sem a conta lida não se diz "ainda não ligada" nem se liga ou desliga.
        m_situacao->setText(naoLida);
        m_ligar->setEnabled(false);
        m_codigo->setVisible(false);
        m_desligar->setVisible(false);
        adjustSize();
        return;
    }
    // An earlier pass that could not read the record may have left the button disabled.
    m_ligar->setEnabled(true);
    const QString idEscapado = id.toHtmlEscaped();
    QString texto;
    // A certificate swap has its own status, nested inside the account. An account can be "ativa"
    // while pendente.status is "pendente_confirmacao": the label then shows the active text plus
    // the extra line below, and the code button appears. Without the nested object this is simply
    // false.
    const QJsonObject pendente = m_contaServidor.value(QStringLiteral("pendente")).toObject();
    const bool pendenteCodigo = pendente.value(QStringLiteral("status")).toString()
        == QLatin1String("pendente_confirmacao");
    if (id.isEmpty()) {
        texto = QStringLiteral("<b>Ainda não ligada.</b> Até ligar, esta conta funciona como PIX "
                               "simples (a chave dela vai no aviso, e a baixa é feita à mão em "
                               "Cobranças).");
    } else if (!m_erroConsulta.isEmpty()) {
        texto = QStringLiteral("Ligada (conta nº %1 no servidor). Não consegui consultar a "
                               "situação agora: %2")
                    .arg(idEscapado, m_erroConsulta.toHtmlEscaped());
    } else if (m_contaServidor.isEmpty()) {
        texto = QStringLiteral("Ligada (conta nº %1), mas o servidor não a encontrou neste "
                               "ambiente. Confira o ambiente acima, ou ligue de novo.")
                    .arg(idEscapado);
    } else {
        // The tags make the label treat this as rich text, so the values put between them are
        // escaped first; otherwise a "<" in a holder's name would be read as markup.
        texto = QStringLiteral("<b>") + textoDaSituacao(m_contaServidor).toHtmlEscaped()
            + QStringLiteral("</b> — conta nº ") + idEscapado;
        const QString titular = m_contaServidor.value(QStringLiteral("titular")).toString();
        const QString documento = m_contaServidor.value(QStringLiteral("documento")).toString();
        if (!titular.isEmpty())
            texto += QStringLiteral("<br>Titular: ") + titular.toHtmlEscaped()
                + (documento.isEmpty() ? QString()
                                       : QStringLiteral(" (") + documento.toHtmlEscaped() + ')');
        if (pendenteCodigo)
            texto += QStringLiteral(
                "<br>Troca de certificado em andamento: falta o código do e-mail.");
    }
    m_situacao->setText(texto);
    m_ligar->setText(id.isEmpty() ? QStringLiteral("Ligar no banco...")
                                  : QStringLiteral("Trocar certificado..."));
    // The code may be awaited by the account itself or by a certificate swap. After a failed query
    // both are absent and the button hides, while Desligar depends only on the stored id and stays
    // on screen.
    m_codigo->setVisible(!id.isEmpty()
        && (m_contaServidor.value(QStringLiteral("status")).toString()
                == QLatin1String("pendente_confirmacao")
            || pendenteCodigo));
    m_desligar->setVisible(!id.isEmpty());
    // The text and the set of visible buttons have just changed, so the window is fitted to them
    // again.
    adjustSize();
}

// Opens the registration dialog and stores the server id it ends with. The account and the
// environment are read again here, so the dialog starts from their current values and not from
// those seen when this window opened.
void BaixaAutomaticaDialog::ligar(bool soCodigo)
{
    bool lida = false;
    const ContasRecebimento::Conta c = ContasRecebimento::conta(m_idConta, &lida);
    // The same flag receives the outcome of both reads, so the single test below covers a failure
    // of either one.
    const QString apelido = lida ? ContasRecebimento::apelido(m_idConta, &lida) : QString();
    if (!lida) {
        Caixas::alertar(this, QStringLiteral("Baixa automática"), naoLida);
        return;
    }
    // The key is needed only when data will be sent. In the code step the data has already gone,
    // so an empty key does not stop the user from confirming.
    if (!soCodigo && c.pixChave.isEmpty()) {
        Caixas::informar(this, QStringLiteral("Baixa automática"),
            QStringLiteral("Preencha antes a chave PIX desta conta (Alterar...): a cobrança no "
                           "banco usa a mesma chave.\n\nDe preferência, uma chave aleatória "
                           "criada só para o Vindara."));
        return;
    }
    QString erroAmbiente;
    const QString ambiente = RecebimentosLocal::ambiente(&lida, &erroAmbiente);
    if (!lida) {
        Caixas::alertar(this, QStringLiteral("Baixa automática"),
            QStringLiteral("Não foi possível ler o ambiente (teste ou produção):\n")
                + erroAmbiente);
        return;
    }
    CadastroContaDialog cadastro(
        m_rede, ambiente, c.contaServidor, false, apelido, c.pixChave, c.pixTipo, soCodigo, this);
    cadastro.exec();
    // The result of exec() is not consulted, because the upload may have succeeded even if the
    // user closed the window before typing the code. With nothing stored and "42" returned, "42"
    // is saved; with "42" already stored, nothing is written.
    const QString novo = cadastro.contaServidor();
    if (!novo.isEmpty() && novo != c.contaServidor)
        ContasRecebimento::gravarContaServidor(m_idConta, novo);
    // Needed even when the id is the same: a confirmed code or a certificate swap changes the
    // server's status without changing the id.
    consultar();
}

// Asks the service to remove the account and clears the local id only after the service agrees, so
// a failed request leaves the link as it was. The local account itself is kept and goes back to
// simple PIX.
void BaixaAutomaticaDialog::desligar()
{
    bool lida = false;
    const ContasRecebimento::Conta c = ContasRecebimento::conta(m_idConta, &lida);
    if (!lida) {
        Caixas::alertar(this, tituloDesligar, naoLida);
        return;
    }
    if (c.contaServidor.isEmpty())
        return;
    if (!Caixas::confirmar(this, tituloDesligar,
            QStringLiteral("Desligar a baixa automática da conta \"%1\"?\n\nAs cobranças em aberto "
                           "continuam sendo acompanhadas até vencerem. A conta continua na lista, "
                           "com o PIX simples (a chave dela).")
                .arg(c.nome)))
        return;
    // Holds off a second removal while this one is running; the callback enables the button again
    // on success and on failure.
    m_desligar->setEnabled(false);
    QPointer<BaixaAutomaticaDialog> eu(this);
    // The callback works on these copies and not on the dialog's members, so it can finish the
    // local part after the window has been destroyed.
    const qint64 idConta = m_idConta;
    const QString servidor = c.contaServidor;
    // O gerenciador do processo, não o da janela: fechar a janela não perde a
    // resposta de um desligamento que o serviço já fez.
    static QNetworkAccessManager* rede = new QNetworkAccessManager(QCoreApplication::instance());
    // The callback has two separate jobs: bringing the local record up to date, done with or
    // without the window, and refreshing the screen, done only while eu is still set.
    OrvalisRecebimentos::removerConta(
        rede, servidor, [eu, idConta, servidor](const OrvalisRecebimentos::Resultado& r) {
            if (eu)
                eu->m_desligar->setEnabled(true);
            // An account that the service already had as deactivated counts as success. Treated as
            // a failure, it would keep its local id and could not be unlinked from here.
            if (!r.ok && r.erro != QLatin1String("conta_ja_desativada")) {
                if (eu)
                    Caixas::alertar(eu, tituloDesligar, r.mensagem);
                return;
            }
            // Só limpa se a conta ainda aponta para a que foi desligada.
            bool relida = false;
            // Example: the removal of "42" is under way and the account is linked again as "57".
            // The record now says "57", which differs from "42", so the new link is left alone.
            const ContasRecebimento::Conta agora = ContasRecebimento::conta(idConta, &relida);
            if (!relida)
                qWarning().noquote() << "[Recebimentos] conta" << idConta
                                     << "desligada no serviço, mas não relida para limpar";
            else if (agora.contaServidor == servidor)
                ContasRecebimento::gravarContaServidor(idConta, QString());
            // With the id cleared, this goes straight to the "not linked" text without a request.
            if (eu)
                eu->consultar();
        });
}
