/*
 * Gives a tenant or an owner a personal link to the portal, lists the accesses that person holds
 * and revokes them. The choice lives in m_idPessoa and m_idContrato; whatever changes them must
 * then call mostrarPessoa, which redraws the name and reads the accesses again. Granting and
 * revoking work on that choice through Chamados and get their answers in callbacks. Those
 * callbacks hold a QPointer, because the dialog may be gone when an answer comes.
 */
#include "AcessoPortalDialog.h"

#include "Caixas.h"
#include "Chamados.h"
#include "ChamadosPortal.h"
#include "Imoveis.h"
#include "ImoveisEscolhaDialog.h"
#include "Pessoas.h"
#include "PessoasEscolhaDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

// With an idPessoa above zero the dialog opens with that person and role already chosen; otherwise
// the user starts from the "Escolher..." button.
AcessoPortalDialog::AcessoPortalDialog(
    QWidget* parent, qint64 idPessoa, qint64 idContrato, bool inquilino)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("acessoPortal"));
    setWindowTitle(QStringLiteral("Acesso ao portal"));
    auto* layout = new QVBoxLayout(this);
    // Keeps the dialog from being smaller than its contents need, which matters because the list
    // of accesses grows after the window is built.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    auto* explica = new QLabel(
        QStringLiteral("O <b>inquilino</b> recebe um link pessoal para abrir chamados de conserto "
                       "pelo celular, com fotos, e acompanhar o andamento. O <b>proprietário</b> "
                       "recebe um link para autorizar (ou não) os consertos que você pedir. O link "
                       "vai por e-mail (ou WhatsApp) e vale 12 meses; dar o acesso de novo troca o "
                       "link."),
        this);
    explica->setWordWrap(true);
    explica->setTextFormat(Qt::RichText);
    explica->setMinimumWidth(460);
    layout->addWidget(explica);
    // The two radio buttons share the same parent, so Qt makes them exclusive: checking one
    // unchecks the other.
    m_inquilino
        = new QRadioButton(QStringLiteral("Inquilino de um imóvel (escolha o imóvel)"), this);
    m_proprietario = new QRadioButton(QStringLiteral("Proprietário (escolha a pessoa)"), this);
    m_inquilino->setChecked(true);
    layout->addWidget(m_inquilino);
    layout->addWidget(m_proprietario);
    auto* linhaPessoa = new QHBoxLayout;
    m_pessoa = new QLabel(QStringLiteral("(ninguém escolhido)"), this);
    m_pessoa->setObjectName(QStringLiteral("pessoaPortal"));
    auto* escolher = new QPushButton(QStringLiteral("Escolher..."), this);
    linhaPessoa->addWidget(m_pessoa, 1);
    linhaPessoa->addWidget(escolher);
    layout->addLayout(linhaPessoa);
    m_enviar = new QComboBox(this);
    // The second value is what darAcesso sends to Chamados::criarAcesso; the visible text can be
    // reworded without affecting the request.
    m_enviar->addItem(QStringLiteral("Mandar o link por e-mail"), QStringLiteral("email"));
    m_enviar->addItem(QStringLiteral("Mandar o link pelo WhatsApp"), QStringLiteral("whatsapp"));
    m_enviar->addItem(
        QStringLiteral("Não mandar: vou copiar e mandar eu mesmo"), QStringLiteral("nenhum"));
    layout->addWidget(m_enviar);
    auto* linhaLink = new QHBoxLayout;
    m_link = new QLineEdit(this);
    m_link->setReadOnly(true);
    m_link->setPlaceholderText(QStringLiteral("o link aparece aqui"));
    m_copiar = new QPushButton(QStringLiteral("Copiar o link"), this);
    m_copiar->setEnabled(false);
    linhaLink->addWidget(m_link, 1);
    linhaLink->addWidget(m_copiar);
    layout->addLayout(linhaLink);
    m_acessos = new QLabel(this);
    m_acessos->setObjectName(QStringLiteral("acessosPortal"));
    m_acessos->setWordWrap(true);
    m_acessos->setTextFormat(Qt::RichText);
    layout->addWidget(m_acessos);
    auto* linhaBotoes = new QHBoxLayout;
    m_revogar = new QPushButton(QStringLiteral("Revogar o acesso desta pessoa"), this);
    m_revogar->setEnabled(false);
    m_dar = new QPushButton(QStringLiteral("Dar o acesso"), this);
    auto* fechar = new QPushButton(QStringLiteral("Fechar"), this);
    linhaBotoes->addWidget(m_revogar);
    linhaBotoes->addStretch();
    linhaBotoes->addWidget(m_dar);
    linhaBotoes->addWidget(fechar);
    layout->addLayout(linhaBotoes);

    if (idPessoa > 0) {
        m_idPessoa = idPessoa;
        // The contract only has meaning for a tenant, so an owner is kept with 0 even if the
        // caller passed one.
        m_idContrato = inquilino ? idContrato : 0;
        // trocarPapel zeroes the choice, so a toggled signal reaching it here would undo the two
        // assignments above. Signals are held while the button is set, and the connections are
        // made only afterwards.
        const QSignalBlocker b1(m_inquilino), b2(m_proprietario);
        (inquilino ? m_inquilino : m_proprietario)->setChecked(true);
        mostrarPessoa();
    }
    // One connection is enough: as the buttons are exclusive, m_inquilino toggles on every change
    // of role, in either direction.
    connect(m_inquilino, &QRadioButton::toggled, this, &AcessoPortalDialog::trocarPapel);
    connect(escolher, &QPushButton::clicked, this, &AcessoPortalDialog::escolher);
    connect(m_copiar, &QPushButton::clicked, this,
        [this] { QApplication::clipboard()->setText(m_link->text()); });
    connect(m_dar, &QPushButton::clicked, this, &AcessoPortalDialog::darAcesso);
    connect(m_revogar, &QPushButton::clicked, this, &AcessoPortalDialog::revogar);
    connect(fechar, &QPushButton::clicked, this, &QDialog::reject);
}

// A person chosen under one role does not carry over to the other. Clearing the choice also
// empties the list and disables the revoke button, through mostrarPessoa.
void AcessoPortalDialog::trocarPapel()
{
    m_idPessoa = 0;
    m_idContrato = 0;
    mostrarPessoa();
}

// A tenant is reached in steps, from the property to its active contract and from there to the
// person, while an owner is picked directly. In the tenant path the members change only after both
// reads succeed, so any early return keeps the previous choice whole.
void AcessoPortalDialog::escolher()
{
    if (m_inquilino->isChecked()) {
        const qint64 imovel = Imoveis::escolher(this, QStringLiteral("O imóvel do inquilino"));
        if (imovel <= 0)
            return;
        bool lido = false;
        const qint64 contrato = Chamados::contratoAtivo(imovel, &lido);
        if (!lido) {
            Caixas::alertar(this, QStringLiteral("Portal"),
                QStringLiteral("Não foi possível ler o contrato ativo do imóvel; ninguém foi "
                               "escolhido."));
            return;
        }
        if (contrato <= 0) {
            Caixas::informar(this, QStringLiteral("Portal"),
                QStringLiteral("Este imóvel não tem contrato ativo."));
            return;
        }
        const qint64 inquilino = Chamados::inquilinoDoContrato(contrato, &lido);
        if (!lido) {
            Caixas::alertar(this, QStringLiteral("Portal"),
                QStringLiteral("Não foi possível ler o inquilino do contrato; ninguém foi "
                               "escolhido."));
            return;
        }
        // Contract and person are replaced together, so the request never pairs a tenant with the
        // contract of an earlier choice.
        m_idContrato = contrato;
        m_idPessoa = inquilino;
    } else {
        m_idPessoa = Pessoas::escolher(this, QStringLiteral("O proprietário"));
        m_idContrato = 0;
    }
    mostrarPessoa();
}

void AcessoPortalDialog::mostrarPessoa()
{
    m_pessoa->setText(Pessoas::descricaoNaTela(m_idPessoa, QStringLiteral("(ninguém escolhido)")));
    atualizarAcessos();
}

// With nobody chosen no query is made: lidos stays true, the list is empty, the text goes blank
// and the revoke button is disabled. A failed read also disables it, but says so.
void AcessoPortalDialog::atualizarAcessos()
{
    QStringList linhas;
    bool lidos = true;
    QList<Chamados::AcessoPortal> acessos;
    if (m_idPessoa > 0)
        acessos = Chamados::acessosDaPessoa(m_idPessoa, &lidos, nullptr);
    if (!lidos) {
        m_acessos->setText(QStringLiteral("Não foi possível ler os acessos desta pessoa."));
        m_revogar->setEnabled(false);
        return;
    }
    for (const Chamados::AcessoPortal& a : acessos) {
        if (a.revogado)
            continue;
        // The expiry is converted to local time before the day is taken: 01:00 UTC on the 1st,
        // seen at UTC-3, is shown as the last day of the previous month.
        linhas << QStringLiteral("%1 ativo (vale até %2)")
                      .arg(a.papel == QLatin1String("locador")
                              ? QStringLiteral("Acesso de proprietário")
                              : QStringLiteral("Acesso de inquilino"),
                          QDateTime::fromString(a.expira_em, Qt::ISODateWithMs)
                              .toLocalTime()
                              .toString(QStringLiteral("dd/MM/yyyy")));
    }
    m_acessos->setText(linhas.join(QStringLiteral("<br>")));
    // Follows the lines shown, not the accesses read, so a person with only revoked accesses has
    // nothing left to revoke.
    m_revogar->setEnabled(!linhas.isEmpty());
}

void AcessoPortalDialog::darAcesso()
{
    if (m_idPessoa <= 0) {
        Caixas::informar(
            this, QStringLiteral("Portal"), QStringLiteral("Escolha quem vai ter o acesso."));
        return;
    }
    // Stays disabled until the answer comes, so a second click cannot send another request
    // meanwhile. The callback enables it again before looking at ok, so a failure allows a new
    // try.
    m_dar->setEnabled(false);
    QPointer<AcessoPortalDialog> eu(this);
    Chamados::criarAcesso(
        m_inquilino->isChecked() ? QStringLiteral("inquilino") : QStringLiteral("locador"),
        m_idPessoa, m_idContrato, m_enviar->currentData().toString(),
        [eu](bool ok, const QString& mensagem, const QString& link) {
            if (!eu)
                return;
            eu->m_dar->setEnabled(true);
            if (!ok) {
                Caixas::alertar(eu, QStringLiteral("Portal"), mensagem);
                return;
            }
            eu->m_link->setText(link);
            // A success may come without a link, and then there is nothing to copy.
            eu->m_copiar->setEnabled(!link.isEmpty());
            // Done before the closing message, so the list behind it already shows the new access
            // and the callback no longer needs the dialog once the message closes.
            eu->atualizarAcessos();
            Caixas::informar(eu, QStringLiteral("Portal"), mensagem);
        });
}

// Reads the accesses again instead of trusting the screen, then sends one request for each that is
// not yet revoked. If that read fails, nothing is sent. Each answer arrives on its own, so some
// may succeed and others fail.
void AcessoPortalDialog::revogar()
{
    if (!Caixas::confirmar(this, QStringLiteral("Revogar"),
            QStringLiteral("Revogar o acesso? O link deixa de abrir na hora.")))
        return;
    QPointer<AcessoPortalDialog> eu(this);
    bool lidos = false;
    QString erro;
    const QList<Chamados::AcessoPortal> acessos
        = Chamados::acessosDaPessoa(m_idPessoa, &lidos, &erro);
    if (!lidos) {
        Caixas::alertar(this, QStringLiteral("Portal"),
            QStringLiteral("Não foi possível ler os acessos desta pessoa; nada foi revogado.\n")
                + erro);
        return;
    }
    for (const Chamados::AcessoPortal& a : acessos) {
        if (a.revogado)
            continue;
        Chamados::revogarAcesso(a.id_acesso, [eu](bool ok, const QString& mensagem) {
            if (!eu)
                return;
            if (!ok)
                Caixas::alertar(eu, QStringLiteral("Portal"), mensagem);
            // The pointer is tested again because the dialog may be destroyed while the alert is
            // open. The list is refreshed after a failure too, so it shows what is really still
            // active.
            if (eu)
                eu->atualizarAcessos();
        });
    }
}

// exec() blocks until the dialog closes, and d is destroyed on return; an answer still pending
// then finds its QPointer null and does nothing.
void AcessoPortalDialog::abrir(QWidget* parent, qint64 idPessoa, qint64 idContrato, bool inquilino)
{
    AcessoPortalDialog d(parent, idPessoa, idContrato, inquilino);
    d.exec();
}
