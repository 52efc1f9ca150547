/*
 * Builds the portal tab of a person's record: a rich-text label with the accesses still in force
 * and a button that opens the access dialog. mostrarPessoa keeps the id that fichaTravada and
 * darAcesso rely on, so the button can only be enabled after a saved person was shown. The right
 * to change people is read again at each of these steps instead of being stored. After the dialog
 * the tab emits pedirAtualizacao and leaves its own label as it was.
 */
#include "ChamadosAbaPortal.h"

#include "AcessoPortalDialog.h"
#include "Caixas.h"
#include "ChamadosPortal.h"
#include "Usuarios.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ChamadosAbaPortal::ChamadosAbaPortal(QWidget* parent)
    : PessoasExtensoes::Aba(parent)
{
    auto* layout = new QVBoxLayout(this);
    m_rotulo = new QLabel(this);
    m_rotulo->setObjectName(QStringLiteral("rotuloPortal"));
    m_rotulo->setTextFormat(Qt::RichText);
    m_rotulo->setWordWrap(true);
    layout->addWidget(m_rotulo);
    m_botao = new QPushButton(QStringLiteral("Dar acesso ao portal..."), this);
    m_botao->setToolTip(QStringLiteral(
        "Manda (ou troca) o link pessoal do portal, por e-mail ou WhatsApp; também revoga"));
    auto* linha = new QHBoxLayout;
    linha->addWidget(m_botao);
    linha->addStretch();
    layout->addLayout(linha);
    layout->addStretch();
    connect(m_botao, &QPushButton::clicked, this, &ChamadosAbaPortal::darAcesso);
    aplicarDireito();
}

void ChamadosAbaPortal::aplicarDireito()
{
    // Dar o acesso ao portal muda dados da pessoa: só com o direito de alterar.
    m_botao->setVisible(Usuarios::nivel(QStringLiteral("pessoas")) >= 2);
}

bool ChamadosAbaPortal::mostrarPessoa(qint64 idPessoa)
{
    m_idPessoa = idPessoa;
    aplicarDireito();
    if (idPessoa <= 0) {
        m_rotulo->setText(
            QStringLiteral("Salve a pessoa primeiro; depois, dê o acesso ao portal aqui."));
        m_botao->setEnabled(false);
        return true;
    }
    QStringList linhas;
    bool lidos = false;
    const QList<Chamados::AcessoPortal> acessos
        = Chamados::acessosDaPessoa(idPessoa, &lidos, nullptr);
    for (const Chamados::AcessoPortal& a : acessos) {
        // Revoked accesses are left out, so a person with nothing but revoked ones gets the same
        // text as a person who never had any.
        if (a.revogado)
            continue;
        const QString quem = a.papel == QLatin1String("locador")
            ? QStringLiteral("Acesso de proprietário (autoriza os consertos)")
            : QStringLiteral("Acesso de inquilino (abre chamados)");
        // The expiry is turned into local time before the hour is dropped: 01:00 UTC shows as the
        // day before on a machine at UTC-3.
        const QString ate = QDateTime::fromString(a.expira_em, Qt::ISODateWithMs)
                                .toLocalTime()
                                .toString(QStringLiteral("dd/MM/yyyy"));
        linhas << QStringLiteral("✅ %1, vale até %2").arg(quem, ate);
    }
    // The failed read is tested before the empty list; otherwise a database error would be shown
    // as a person without access.
    m_rotulo->setText(
        QStringLiteral("No <b>portal</b> (pelo celular), o inquilino abre chamados de conserto com "
                       "fotos e acompanha; o proprietário autoriza (ou não) os consertos. O link é "
                       "pessoal e vale 12 meses.<br><br>")
        + (!lidos ? QStringLiteral("Não foi possível ler os acessos desta pessoa "
                                   "ao portal.")
                : linhas.isEmpty() ? QStringLiteral("Esta pessoa ainda não tem acesso ao portal.")
                                   : linhas.join(QStringLiteral("<br>"))));
    // For a saved person the button's enabled state is not touched here; fichaTravada decides it.
    return true;
}

void ChamadosAbaPortal::fichaTravada(bool travada)
{
    aplicarDireito();
    // The button works while travada is true and the person already has an id; with travada false
    // it is greyed out, though still visible to those with the right.
    m_botao->setEnabled(travada && m_idPessoa > 0);
}

void ChamadosAbaPortal::darAcesso()
{
    // O botão já some sem o direito de alterar; a conferência fica aqui também.
    if (m_idPessoa <= 0 || Usuarios::nivel(QStringLiteral("pessoas")) < 2)
        return;
    bool lido = false;
    const qint64 contrato = Chamados::contratoAtivoComoInquilina(m_idPessoa, &lido);
    // Sem saber se é inquilina, o acesso sairia como de proprietário.
    if (!lido) {
        Caixas::alertar(this, QStringLiteral("Portal"),
            QStringLiteral("Não foi possível ver se esta pessoa é inquilina de um contrato "
                           "ativo; o acesso não foi aberto. Tente de novo."));
        return;
    }
    // With no active contract as tenant, contrato is 0 and the last argument false.
    AcessoPortalDialog::abrir(this, m_idPessoa, contrato, contrato > 0);
    emit pedirAtualizacao();
}
