#include "VistoriaCelularDialog.h"

#include "Anuncios.h"
#include "Caixas.h"
#include "Crm.h"
#include "Pix.h"
#include "Usuarios.h"
#include "VistoriaCampo.h"
#include "VistoriaDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace VistoriaCelular {

QString dataHoraDoServidor(const QString& texto)
{
    QDateTime d = QDateTime::fromString(texto, Qt::ISODateWithMs);
    if (!d.isValid())
        d = QDateTime::fromString(texto, Qt::ISODate);
    if (!d.isValid())
        return {};
    return d.toLocalTime().toString(QStringLiteral("dd/MM/yyyy 'às' HH'h'mm"));
}

} // namespace VistoriaCelular

namespace {

QPushButton* botao(QWidget* pai, QBoxLayout* layout, const QString& texto)
{
    auto* b = new QPushButton(texto, pai);
    b->setAutoDefault(false);
    layout->addWidget(b);
    return b;
}

bool podeEscrever()
{
    return Usuarios::nivel(QStringLiteral("contratos")) > 1;
}

} // namespace

VistoriaCelularDialog::VistoriaCelularDialog(VistoriaDialog* dialogo, qint64 idVistoria)
    : QDialog(dialogo)
    , m_dialogo(dialogo)
    , m_id(idVistoria)
{
    setWindowTitle(QStringLiteral("Vistoria pelo celular"));
    auto* layout = new QVBoxLayout(this);
    m_criacao = new QWidget(this);
    auto* criacao = new QHBoxLayout(m_criacao);
    criacao->addWidget(new QLabel(QStringLiteral("O link vale por"), m_criacao));
    m_dias = new QSpinBox(m_criacao);
    m_dias->setRange(1, 60);
    m_dias->setValue(7);
    m_dias->setSuffix(QStringLiteral(" dias"));
    criacao->addWidget(m_dias);
    m_criar = botao(m_criacao, criacao, QStringLiteral("Criar o link do celular"));
    layout->addWidget(m_criacao);

    m_aberto = new QWidget(this);
    auto* aberto = new QVBoxLayout(m_aberto);
    m_qr = new QLabel(m_aberto);
    m_qr->setObjectName(QStringLiteral("qr"));
    m_validade = new QLabel(m_aberto);
    m_validade->setObjectName(QStringLiteral("validade"));
    m_validade->setWordWrap(true);
    aberto->addWidget(m_qr);
    aberto->addWidget(m_validade);
    auto* botoes = new QHBoxLayout;
    m_whatsapp = botao(m_aberto, botoes, QStringLiteral("Mandar pelo meu WhatsApp"));
    m_copiar = botao(m_aberto, botoes, QStringLiteral("Copiar o link"));
    m_mandar = botao(m_aberto, botoes, QStringLiteral("Mandar as mudanças"));
    m_buscar = botao(m_aberto, botoes, QStringLiteral("Buscar agora"));
    m_encerrar = botao(m_aberto, botoes, QStringLiteral("Encerrar o celular"));
    aberto->addLayout(botoes);
    layout->addWidget(m_aberto);

    const bool escreve = podeEscrever();
    for (QPushButton* b : {m_criar, m_mandar, m_buscar, m_encerrar})
        b->setEnabled(escreve);
    connect(m_criar, &QPushButton::clicked, this, &VistoriaCelularDialog::criarLink);
    connect(
        m_whatsapp, &QPushButton::clicked, this, &VistoriaCelularDialog::compartilharNoWhatsApp);
    connect(m_copiar, &QPushButton::clicked, this, &VistoriaCelularDialog::copiarLink);
    connect(m_mandar, &QPushButton::clicked, this, &VistoriaCelularDialog::mandarMudancas);
    connect(m_buscar, &QPushButton::clicked, this, &VistoriaCelularDialog::buscarAgora);
    connect(m_encerrar, &QPushButton::clicked, this, &VistoriaCelularDialog::encerrarCelular);

    // Aberto de novo: o celular recebe a versão de agora dos cômodos.
    if (escreve && VistoriaCampo::carregarSessao(m_id).existe)
        VistoriaCampo::atualizarPacote(m_id, [](bool, const QString&) {});
    atualizarJanelaCelular();
}

void VistoriaCelularDialog::atualizarJanelaCelular()
{
    const VistoriaCampo::Sessao s = VistoriaCampo::carregarSessao(m_id);
    m_criacao->setVisible(!s.existe);
    m_aberto->setVisible(s.existe);
    if (!s.existe)
        return;
    m_qr->setPixmap(QPixmap::fromImage(Pix::imagemQr(VistoriaCampo::link(s), 6)));
    const QString vale = QStringLiteral("Vale até <b>%1</b>.");
    m_validade->setText(vale.arg(VistoriaCelular::dataHoraDoServidor(s.expiraEm)));
    QPointer<VistoriaCelularDialog> eu(this);
    const qint64 id = m_id;
    VistoriaCampo::situacao(
        m_id, [eu, id, vale](bool ok, const QString& abertoEm, int pendentes, const QString& erro) {
            if (!eu)
                return;
            QString t = vale.arg(VistoriaCelular::dataHoraDoServidor(
                            VistoriaCampo::carregarSessao(id).expiraEm))
                + QStringLiteral("<br>");
            if (!ok)
                t += QStringLiteral("<span style='color:#b08900'>") + erro.toHtmlEscaped()
                    + QStringLiteral("</span>");
            else if (abertoEm.isEmpty())
                t += QStringLiteral("O celular ainda não abriu o link.");
            else
                t += QStringLiteral("✅ O celular abriu em ")
                    + VistoriaCelular::dataHoraDoServidor(abertoEm)
                    + (pendentes > 0 ? QStringLiteral(". %1 envio(s) esperando para chegar aqui.")
                                           .arg(pendentes)
                                     : QStringLiteral("."));
            eu->m_validade->setText(t);
        });
}

void VistoriaCelularDialog::criarLink()
{
    if (!podeEscrever())
        return;
    m_criar->setEnabled(false);
    QPointer<VistoriaCelularDialog> eu(this);
    VistoriaCampo::criar(m_id, m_dias->value(), [eu](bool ok, const QString& erro) {
        if (!eu)
            return;
        eu->m_criar->setEnabled(true);
        if (!ok) {
            Caixas::alertar(eu, QStringLiteral("Celular"), erro);
            return;
        }
        eu->atualizarJanelaCelular();
        if (eu->m_dialogo)
            eu->m_dialogo->atualizarCelular();
    });
}

void VistoriaCelularDialog::copiarLink()
{
    const VistoriaCampo::Sessao s = VistoriaCampo::carregarSessao(m_id);
    if (!s.existe)
        return;
    QApplication::clipboard()->setText(VistoriaCampo::link(s));
    m_copiar->setText(QStringLiteral("✅ Copiado"));
    QTimer::singleShot(
        2000, m_copiar, [b = m_copiar] { b->setText(QStringLiteral("Copiar o link")); });
}

// Sem número: quem escolhe o vistoriador é a pessoa, no WhatsApp.
void VistoriaCelularDialog::compartilharNoWhatsApp()
{
    const VistoriaCampo::Sessao s = VistoriaCampo::carregarSessao(m_id);
    if (!s.existe)
        return;
    const QString mensagem
        = QStringLiteral("Vistoria do imóvel: abra no celular ") + VistoriaCampo::link(s);
    if (!Anuncios::abrirEndereco(Crm::linkWhatsApp(QString(), mensagem)))
        Caixas::alertar(this, QStringLiteral("Celular"),
            QStringLiteral("Não foi possível abrir o WhatsApp no navegador."));
}

void VistoriaCelularDialog::mandarMudancas()
{
    if (!podeEscrever())
        return;
    if (m_dialogo)
        m_dialogo->salvar();
    QPointer<VistoriaCelularDialog> eu(this);
    VistoriaCampo::atualizarPacote(m_id, [eu](bool ok, const QString& erro) {
        if (!eu)
            return;
        if (ok)
            Caixas::informar(eu, QStringLiteral("Celular"),
                QStringLiteral("✅ Mandado. O celular vê a versão nova na próxima vez que abrir (ou "
                               "recarregar) a página."));
        else
            Caixas::alertar(eu, QStringLiteral("Celular"), erro);
        eu->atualizarJanelaCelular();
    });
}

void VistoriaCelularDialog::buscarAgora()
{
    if (!podeEscrever())
        return;
    if (m_dialogo)
        m_dialogo->receberDoCelular(true);
    QPointer<VistoriaCelularDialog> eu(this);
    QTimer::singleShot(1500, this, [eu] {
        if (eu)
            eu->atualizarJanelaCelular();
    });
}

void VistoriaCelularDialog::encerrarCelular()
{
    if (!podeEscrever()
        || !Caixas::confirmar(this, QStringLiteral("Celular"),
            QStringLiteral("Encerrar o link do celular? Antes, busco o que o celular já mandou.")))
        return;
    if (m_dialogo)
        m_dialogo->salvar();
    QPointer<VistoriaCelularDialog> eu(this);
    QPointer<VistoriaDialog> dialogo = m_dialogo;
    const qint64 id = m_id;
    VistoriaCampo::receber(
        id, [eu, dialogo, id](bool okReceber, const VistoriaCampo::Recebido& r, const QString&) {
            VistoriaCampo::encerrar(id, [eu, dialogo, okReceber, r](bool ok, const QString& erro) {
                if (dialogo)
                    dialogo->atualizarCelular();
                if (!eu)
                    return;
                const QString antes
                    = okReceber ? VistoriaCampo::resumo(r) + QStringLiteral("\n\n") : QString();
                Caixas::informar(eu, QStringLiteral("Celular"),
                    antes + (ok ? QStringLiteral("✅ O link do celular foi encerrado.") : erro));
                eu->atualizarJanelaCelular();
            });
        });
}
