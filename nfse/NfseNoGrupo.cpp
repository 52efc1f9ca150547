// A aba "Nota fiscal" da ficha do grupo: o resumo do emissor do condomínio e
// os botões "Configurar a nota..." e "Testar o certificado".
#include "NfseNoGrupo.h"

#include "Caixas.h"
#include "ImoveisExtensoes.h"
#include "NfseConfig.h"
#include "NfseView.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Nfse {

namespace {

// Tab panel that keeps the last state received in atualizar and draws the summary from it. Both
// buttons reach the invoice screen through tela(), which may give nullptr after telling the user
// why, or silently when the group has no id yet.
class NotaDoGrupoPainel : public ImoveisExtensoes::PainelDoGrupo
{
    Q_OBJECT

public:
    explicit NotaDoGrupoPainel(QWidget* pai)
        : PainelDoGrupo(pai)
    {
        auto* v = new QVBoxLayout(this);
        // Created without a parent; adding it to the layout already installed on the panel makes
        // the panel its owner. The buttons below get theirs when their row joins that layout.
        m_resumo = new QLabel;
        m_resumo->setWordWrap(true);
        m_resumo->setTextFormat(Qt::RichText);
        m_resumo->setObjectName(QStringLiteral("resumoNota"));
        v->addWidget(m_resumo);
        auto* linha = new QHBoxLayout;
        m_configurar = new QPushButton(QStringLiteral("Configurar a nota..."));
        m_configurar->setToolTip(QStringLiteral(
            "Certificado do condomínio, ambiente (teste ou produção), município, série e número"));
        m_testar = new QPushButton(QStringLiteral("Testar o certificado"));
        m_testar->setToolTip(
            QStringLiteral("Abre o certificado (pede a senha) e confere a conexão com a Sefin"));
        linha->addWidget(m_configurar);
        linha->addWidget(m_testar);
        linha->addStretch();
        v->addLayout(linha);
        v->addStretch();
        connect(m_configurar, &QPushButton::clicked, this, [this] {
            if (NfseView* nfse = tela()) {
                configurar(nfse);
                // Draws the summary again because the dialog may have changed the settings it
                // shows.
                mostrarResumo();
            }
        });
        connect(m_testar, &QPushButton::clicked, this, [this] {
            if (NfseView* nfse = tela())
                testarCertificado(nfse);
        });
    }

    void atualizar(const ImoveisExtensoes::EstadoDoGrupo& e) override
    {
        m_estado = e;
        // The buttons need both a locked form and a stored group, since the settings are read and
        // selected by the group id.
        const bool salvo = e.travado && e.idGrupo > 0;
        m_configurar->setEnabled(salvo);
        m_testar->setEnabled(salvo);
        mostrarResumo();
    }

private:
    void mostrarResumo()
    {
        // For another type of group the label keeps its previous text; nothing is read from the
        // settings.
        if (m_estado.tipo != QLatin1String("condominio"))
            return;
        if (m_estado.idGrupo <= 0) {
            m_resumo->setText(
                QStringLiteral("Salve o condomínio primeiro; depois, configure a nota aqui."));
            return;
        }
        // Read afresh on each call, so the summary follows what is stored and not a copy held by
        // the panel. The label renders rich text, so any value added to it must be escaped.
        const Config n = carregarConfig(m_estado.idGrupo);
        QString t = QStringLiteral("<b>Ambiente:</b> ") + nomeAmbiente(n.ambiente).toHtmlEscaped();
        t += QStringLiteral("<br><b>Certificado:</b> ");
        // Shows only the file name, not the folder of the certificate.
        if (n.certificado_arquivo.isEmpty())
            t += QStringLiteral("<span style='color:#d64545'>ainda não escolhido</span>");
        else
            t += QFileInfo(n.certificado_arquivo).fileName().toHtmlEscaped()
                + QStringLiteral(" (a senha é pedida na hora; nunca é guardada)");
        // O código do município vem de fora como os outros campos: escapado também.
        t += QStringLiteral("<br><b>Município (IBGE):</b> ")
            + (n.cod_municipio.isEmpty() ? QStringLiteral("—") : n.cod_municipio.toHtmlEscaped());
        // Série e número num .arg só: uma série "%1" não vira o número.
        t += QStringLiteral("<br><b>Série:</b> %1 · <b>próximo número:</b> %2")
                 .arg(n.serie.toHtmlEscaped(),
                     QString::number(
                         n.ambiente == QLatin1String("1") ? n.proximo_producao : n.proximo_teste));
        t += QStringLiteral("<br><br>As notas do mês são emitidas no menu <b>Nota fiscal</b>.");
        m_resumo->setText(t);
    }

    // The screen is created on first use, kept hidden as a child of the panel and reused
    // afterwards, so opening the tab alone doesn't build it. Callers must test for nullptr.
    NfseView* tela()
    {
        if (m_estado.idGrupo <= 0)
            return nullptr;
        if (!m_nfse) {
            m_nfse = new NfseView(this);
            m_nfse->hide();
        }
        // Selected again on every call, because the panel may have received another group since
        // the screen was created.
        if (!selecionarChave(m_nfse, m_estado.idGrupo)) {
            Caixas::informar(this, QStringLiteral("Nota fiscal"),
                QStringLiteral(
                    "Este condomínio não está na lista da nota fiscal (está inativo?)."));
            return nullptr;
        }
        return m_nfse;
    }

    ImoveisExtensoes::EstadoDoGrupo m_estado;
    QLabel* m_resumo = nullptr;
    QPushButton* m_configurar = nullptr;
    QPushButton* m_testar = nullptr;
    NfseView* m_nfse = nullptr;
};

} // namespace

// Registers a factory, not a panel: the lambda builds an instance for the parent it is given, and
// Qt's parent ownership destroys it. The tab is tied to groups of type "condominio", the same type
// that mostrarResumo tests.
void registrarNoGrupo()
{
    ImoveisExtensoes::registrarPainelDoGrupo(
        {QStringLiteral("Nota fiscal"), {QStringLiteral("condominio")}, 30,
            [](QWidget* pai) { return new NotaDoGrupoPainel(pai); }});
}

} // namespace Nfse

#include "NfseNoGrupo.moc"
