/*
 * Shows the invoice settings of one issuer key and opens the dialogs to change them or test the
 * certificate. The owner supplies the wording in Textos and calls mostrar with a key; the buttons
 * then act on that key through a hidden NfseView. Key 0 stands for no issuer, and with it the
 * buttons do nothing.
 */
#include "NfsePainel.h"

#include "Caixas.h"
#include "Nfse.h"
#include "NfseView.h"
#include "Temas.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

NfsePainel::NfsePainel(const Textos& textos, QWidget* parent)
    : QWidget(parent)
    , m_textos(textos)
{
    auto* layout = new QVBoxLayout(this);
    m_resumo = new QLabel(this);
    // The object name comes from the caller, so panels for different issuers can be told apart by
    // name.
    m_resumo->setObjectName(textos.nomeDoResumo);
    m_resumo->setTextFormat(Qt::RichText);
    m_resumo->setWordWrap(true);
    layout->addWidget(m_resumo);
    m_botaoConfigurar = new QPushButton(QStringLiteral("Configurar a nota..."), this);
    m_botaoConfigurar->setToolTip(textos.dicaConfigurar);
    m_botaoTestar = new QPushButton(QStringLiteral("Testar o certificado"), this);
    m_botaoTestar->setToolTip(
        QStringLiteral("Abre o certificado (pede a senha) e confere a conexão com a Sefin"));
    auto* linha = new QHBoxLayout;
    linha->addWidget(m_botaoConfigurar);
    linha->addWidget(m_botaoTestar);
    linha->addStretch();
    layout->addLayout(linha);
    layout->addStretch();
    connect(m_botaoConfigurar, &QPushButton::clicked, this, &NfsePainel::configurar);
    connect(m_botaoTestar, &QPushButton::clicked, this, &NfsePainel::testarCertificado);
}

// Builds markup for a rich text label, so each stored value is escaped before it is joined. The
// next number follows the environment: "1" takes proximoProducao, any other value proximoTeste.
QString NfsePainel::resumo(const Nfse::Config& c, bool comInscricao)
{
    QString texto
        = QStringLiteral("<b>Ambiente:</b> ") + Nfse::nomeAmbiente(c.ambiente).toHtmlEscaped();
    texto += QStringLiteral("<br><b>Certificado:</b> ");
    if (c.certificadoArquivo.isEmpty())
        texto += Temas::legivelNoHtml(
            QStringLiteral("<span style='color:#d64545'>ainda não escolhido</span>"));
    else
        texto += QFileInfo(c.certificadoArquivo).fileName().toHtmlEscaped()
            + QStringLiteral(" (a senha é pedida na hora; nunca é guardada)");
    // O código do município vem do banco como os outros campos: escapado também.
    texto += QStringLiteral("<br><b>Município (IBGE):</b> ")
        + (c.codMunicipio.isEmpty() ? QStringLiteral("—") : c.codMunicipio.toHtmlEscaped());
    if (comInscricao)
        texto += QStringLiteral("<br><b>Inscrição municipal:</b> ")
            + (c.inscricaoMunicipal.isEmpty() ? QStringLiteral("—")
                                              : c.inscricaoMunicipal.toHtmlEscaped());
    // Os dois de uma vez: um "%1" dentro da série não vira o número.
    texto += QStringLiteral("<br><b>Série:</b> %1 · <b>próximo número:</b> %2")
                 .arg(c.serie.toHtmlEscaped(),
                     QString::number(
                         c.ambiente == QLatin1String("1") ? c.proximoProducao : c.proximoTeste));
    return texto;
}

// The key is stored before the read, so the buttons stay usable after a failed read. The texts in
// m_textos are joined unescaped and must already be valid rich text.
void NfsePainel::mostrar(qint64 chave)
{
    m_chave = chave;
    if (chave == 0) {
        m_resumo->setText(m_textos.semChave);
        return;
    }
    bool leu = false;
    const Nfse::Config config = Nfse::carregarConfig(chave, &leu);
    m_resumo->setText(leu ? m_textos.antes + resumo(config) + m_textos.depois
                          : QStringLiteral("Não foi possível ler a configuração da nota fiscal."));
}

// Clearing the key cuts the buttons off from the issuer shown before, until mostrar receives
// another one. Unlike the fixed texts, this message is escaped.
void NfsePainel::naoLido(const QString& texto)
{
    m_chave = 0;
    m_resumo->setText(texto.toHtmlEscaped());
}

void NfsePainel::habilitar(bool habilitado)
{
    m_botaoConfigurar->setEnabled(habilitado);
    m_botaoTestar->setEnabled(habilitado);
}

// Creates the screen once and selects the key on every call, since mostrar may have changed it.
// Returns nullptr for key 0 without a message, and with one when the key can't be selected.
NfseView* NfsePainel::telaDaChave()
{
    if (m_chave == 0)
        return nullptr;
    if (!m_nfse) {
        m_nfse = new NfseView(this);
        m_nfse->hide();
    }
    if (!m_nfse->selecionarChave(m_chave)) {
        Caixas::informar(
            this, QStringLiteral("Nota fiscal"), m_textos.foraDaLista, Caixas::Formato::Simples);
        return nullptr;
    }
    return m_nfse;
}

void NfsePainel::configurar()
{
    if (NfseView* tela = telaDaChave()) {
        tela->configurar();
        // The summary is reloaded before the signal, so listeners find the panel up to date. The
        // signal goes out whenever the dialog returns, even if nothing was changed.
        mostrar(m_chave);
        emit configurou();
    }
}

void NfsePainel::testarCertificado()
{
    if (NfseView* tela = telaDaChave())
        tela->testarCertificado();
}
