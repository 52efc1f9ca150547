/*
 * Shows the receiving accounts of one group in a table and lets the user add, edit, enable, mark
 * as default or link them. recarregar is the centre: it starts the server query, rebuilds the rows
 * from the database and refreshes the buttons. The server answer arrives later and fills
 * m_noServidor, m_erroConsulta and m_consultou, from which situacao builds the last column. The
 * button handlers act on the id kept in the selected row, then reload and emit mudou.
 */
#include "ContasRecebimentoWidget.h"

#include "BaixaAutomaticaDialog.h"
#include "Caixas.h"
#include "Colunas.h"
#include "ContaRecebimentoDialog.h"
#include "ContasRecebimento.h"
#include "OrvalisRecebimentos.h"
#include "RecebimentosJson.h"
#include "RecebimentosLocal.h"
#include "TeclaEnter.h"
#include "Telas.h"
#include "Temas.h"

#include <QBrush>
#include <QColor>
#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Shared by the constructor and atualizarBotoes, which puts it back after showing the hint about
// the account type.
const QString dicaBaixa = QStringLiteral(
    "Ligar esta conta no banco (PIX com baixa automática), ver a situação ou desligar");

} // namespace

// A baixa automática ligada diz o que o serviço diz da conta, com o mesmo texto
// da janela da baixa automática.
QString ContasRecebimentoWidget::situacao(const ContasRecebimento::Conta& c) const
{
    // The tests run from local facts to server facts, and the first that applies ends the text. An
    // inactive account stops here, even when it is linked to the server.
    if (!c.ativo)
        return QStringLiteral("desativada");
    QString s = c.padrao ? QStringLiteral("⭐ padrão") : QStringLiteral("ativa");
    if (c.tipo != QLatin1String("automatica"))
        return s;
    if (c.contaServidor.isEmpty())
        return s + QStringLiteral(" · baixa automática ainda não ligada");
    s += QStringLiteral(" · baixa automática (nº %1): ").arg(c.contaServidor);
    // Until an answer arrives the map says nothing about the account, so this test has to come
    // before the lookup; otherwise a pending query would read as an account the server did not
    // find.
    if (!m_consultou)
        return s + QStringLiteral("consultando o servidor...");
    if (!m_erroConsulta.isEmpty())
        return s + QStringLiteral("não consegui consultar a situação agora");
    // m_noServidor is keyed by the server's account id, the same text stored in contaServidor.
    const auto achada = m_noServidor.constFind(c.contaServidor);
    if (achada == m_noServidor.cend())
        return s + QStringLiteral("o servidor não a encontrou neste ambiente");
    return s + BaixaAutomaticaDialog::textoDaSituacao(achada.value());
}

namespace {

// Gets the key column by cutting the front off resumo: "Sede (PIX simples) · " goes and the key
// type and key stay. The separator is three characters long, hence i + 3.
QString chave(const ContasRecebimento::Conta& c)
{
    if (c.tipo == QLatin1String("caixa") || c.pixChave.isEmpty())
        return QStringLiteral("-");
    const QString r = ContasRecebimento::resumo(c);
    const qsizetype i = r.indexOf(QStringLiteral(" · "));
    return i < 0 ? r : r.mid(i + 3);
}

} // namespace

// Builds the table and buttons, connects them and loads the data last, since recarregar uses the
// table, the label and the buttons.
ContasRecebimentoWidget::ContasRecebimentoWidget(qint64 idGrupo, QWidget* parent)
    : QWidget(parent)
    , m_idGrupo(idGrupo)
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    auto* topo = new QLabel(idGrupo > 0
            ? QStringLiteral("As contas onde o <b>condomínio</b> recebe as cotas. A conta "
                             "<b>padrão</b> é a que vai nas cobranças (o PIX do aviso de "
                             "cobrança).")
            : QStringLiteral("As contas onde você recebe os <b>aluguéis</b>. A conta <b>padrão</b> "
                             "é a que vai nas cobranças (o PIX do aviso de cobrança). As cotas de "
                             "condomínio usam as contas do próprio condomínio (em Imóveis)."));
    topo->setWordWrap(true);
    v->addWidget(topo);

    m_tabela = new QTableWidget(0, 4, this);
    m_tabela->setObjectName(QStringLiteral("contas"));
    m_tabela->setHorizontalHeaderLabels({QStringLiteral("Conta"), QStringLiteral("Tipo"),
        QStringLiteral("Chave PIX"), QStringLiteral("Situação")});
    m_tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tabela->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tabela->verticalHeader()->hide();
    m_tabela->horizontalHeader()->setStretchLastSection(true);
    m_tabela->setMinimumHeight(140);
    v->addWidget(m_tabela, 1);

    m_padrao = new QLabel(this);
    m_padrao->setObjectName(QStringLiteral("padrao"));
    m_padrao->setWordWrap(true);
    v->addWidget(m_padrao);

    auto* linha = new QHBoxLayout;
    m_nova = new QPushButton(QStringLiteral("Nova conta..."));
    m_alterar = new QPushButton(QStringLiteral("Alterar..."));
    m_tornarPadrao = new QPushButton(QStringLiteral("Tornar padrão"));
    m_tornarPadrao->setToolTip(QStringLiteral("A conta padrão é a que vai nas cobranças"));
    m_ativar = new QPushButton(QStringLiteral("Desativar"));
    m_baixa = new QPushButton(QStringLiteral("Baixa automática..."));
    m_baixa->setToolTip(dicaBaixa);
    for (QPushButton* b : {m_nova, m_alterar, m_tornarPadrao, m_ativar, m_baixa})
        linha->addWidget(b);
    linha->addStretch();
    v->addLayout(linha);

    // Id 0 asks editarConta for a blank form. The table is reloaded and mudou emitted only if an
    // account was saved.
    connect(m_nova, &QPushButton::clicked, this, [this] {
        if (editarConta(m_idGrupo, 0)) {
            recarregar();
            emit mudou();
        }
    });
    connect(m_alterar, &QPushButton::clicked, this, &ContasRecebimentoWidget::alterar);
    TeclaEnter::abrirComEnter(m_tabela);
    // Goes through the button instead of calling alterar(), so a double click does nothing while
    // the button is disabled.
    connect(m_tabela, &QTableWidget::cellDoubleClicked, this, [this] {
        if (m_alterar->isEnabled())
            m_alterar->click();
    });
    connect(m_tornarPadrao, &QPushButton::clicked, this, &ContasRecebimentoWidget::tornarPadrao);
    connect(m_ativar, &QPushButton::clicked, this, &ContasRecebimentoWidget::ativar);
    connect(m_baixa, &QPushButton::clicked, this, &ContasRecebimentoWidget::abrirBaixaAutomatica);
    connect(m_tabela, &QTableWidget::itemSelectionChanged, this,
        &ContasRecebimentoWidget::atualizarBotoes);
    recarregar();
}

// Asks the server about the linked accounts without blocking the window. It returns early, leaving
// the earlier state as it was, when the accounts can't be read or none is both automatic and
// linked, so a group without a link makes no request.
void ContasRecebimentoWidget::consultarServidor()
{
    bool lidas = false;
    const QList<ContasRecebimento::Conta> contas
        = ContasRecebimento::contasDoGrupo(m_idGrupo, false, &lidas);
    bool ligada = false;
    // One linked account is enough, because listarContas fetches the whole list for the
    // environment in a single request.
    for (const ContasRecebimento::Conta& c : contas)
        ligada = ligada || (c.tipo == QLatin1String("automatica") && !c.contaServidor.isEmpty());
    // Sem as contas não há o que consultar; a tabela diz que não as leu.
    if (!lidas || !ligada)
        return;
    bool ambienteLido = false;
    QString erroAmbiente;
    const QString ambiente = RecebimentosLocal::ambiente(&ambienteLido, &erroAmbiente);
    if (!ambienteLido) {
        qWarning().noquote() << "[Recebimentos] o ambiente da baixa automática não foi lido:"
                             << erroAmbiente;
        // Handled like a finished query that failed: m_consultou turns true so that the rows show
        // the failure instead of waiting for an answer to a request that was not made.
        m_erroConsulta = erroAmbiente;
        m_consultou = true;
        mostrarSituacoes();
        return;
    }
    // Created on the first query that needs it and then reused; the widget owns it as its parent.
    if (!m_rede)
        m_rede = new QNetworkAccessManager(this);
    // Makes situacao show the waiting text until the callback sets it back to true.
    m_consultou = false;
    // The answer can arrive after the widget is gone; the QPointer is then null and the callback
    // leaves without touching it.
    QPointer<ContasRecebimentoWidget> eu(this);
    OrvalisRecebimentos::listarContas(
        m_rede, ambiente, [eu](const OrvalisRecebimentos::Resultado& r) {
            if (!eu)
                return;
            // The map is emptied first, so accounts from an earlier answer do not linger when the
            // new one lacks them or reports an error.
            eu->m_noServidor.clear();
            eu->m_erroConsulta = r.ok ? QString() : r.mensagem;
            // A missing "contas" value yields an empty array, and the loop then adds nothing.
            for (const QJsonValue& v : r.json.value(QStringLiteral("contas")).toArray())
                eu->m_noServidor.insert(
                    RecebimentosJson::texto(v.toObject().value(QStringLiteral("conta_id"))),
                    v.toObject());
            eu->m_consultou = true;
            // Updates the texts in place. Calling recarregar here would start another query, whose
            // answer would reload again without end, and would also drop the user's selection.
            eu->mostrarSituacoes();
        });
}

// Rewrites the last column for the rows already on screen. Each account is read again by the id
// stored in its first cell, so the text follows the database and not the values from when the row
// was built. Rows lacking either cell are skipped.
void ContasRecebimentoWidget::mostrarSituacoes()
{
    for (int r = 0; r < m_tabela->rowCount(); ++r)
        if (QTableWidgetItem* item = m_tabela->item(r, 0); item && m_tabela->item(r, 3)) {
            bool lida = false;
            const ContasRecebimento::Conta c
                = ContasRecebimento::conta(item->data(Qt::UserRole).toLongLong(), &lida);
            m_tabela->item(r, 3)->setText(
                lida ? situacao(c) : QStringLiteral("Não foi possível ler a conta."));
        }
}

// Rebuilds the whole table, after which no row is selected.
void ContasRecebimentoWidget::recarregar()
{
    // Comes before the rows are built: it resets m_consultou when it sends a request, so the new
    // rows show the waiting text and not the result of the previous query.
    consultarServidor();
    bool lidas = false;
    const QList<ContasRecebimento::Conta> contas
        = ContasRecebimento::contasDoGrupo(m_idGrupo, false, &lidas);
    if (!lidas) {
        Telas::naoLida(m_tabela, QStringLiteral("Não foi possível ler as contas de recebimento."));
        m_padrao->setText(QStringLiteral("Não foi possível ler a conta das cobranças."));
        // With no current row, idSelecionado returns 0 and the buttons that need an account go
        // off.
        m_tabela->setCurrentCell(-1, -1);
        atualizarBotoes();
        return;
    }
    // clearContents removes cells but not spans, so these are cleared separately before the new
    // rows go in.
    m_tabela->clearSpans();
    m_tabela->clearContents();
    m_tabela->setRowCount(0);
    for (const ContasRecebimento::Conta& c : contas) {
        const int r = m_tabela->rowCount();
        m_tabela->insertRow(r);
        // An account without a name shows its type instead, so the first cell is not blank.
        auto* conta
            = new QTableWidgetItem(c.nome.isEmpty() ? ContasRecebimento::nomeTipo(c.tipo) : c.nome);
        // The row's link to the database: idSelecionado and mostrarSituacoes read the id back from
        // here.
        conta->setData(Qt::UserRole, c.id);
        m_tabela->setItem(r, 0, conta);
        m_tabela->setItem(r, 1, new QTableWidgetItem(ContasRecebimento::nomeTipo(c.tipo)));
        m_tabela->setItem(r, 2, new QTableWidgetItem(chave(c)));
        auto* sit = new QTableWidgetItem(situacao(c));
        if (!c.ativo)
            sit->setForeground(QBrush(Temas::tom(Temas::Tom::Cinza)));
        m_tabela->setItem(r, 3, sit);
    }
    Colunas::restaurar(m_tabela);
    bool lida = false;
    // Uses the same choice as pixCopiaECola, so the label names the account the charges really
    // take, even when none carries the mark. With no active account, resumo says that charges go
    // without PIX.
    const ContasRecebimento::Conta padrao = ContasRecebimento::contaPadrao(m_idGrupo, &lida);
    m_padrao->setText(lida ? QStringLiteral("Nas cobranças: <b>")
                + ContasRecebimento::resumo(padrao).toHtmlEscaped() + QStringLiteral("</b>")
                           : QStringLiteral("Não foi possível ler a conta das cobranças."));
    // Clears the selection that a rebuilt table may hold. The buttons are then refreshed directly,
    // because itemSelectionChanged does not fire if nothing was selected before.
    m_tabela->setCurrentCell(-1, -1);
    atualizarBotoes();
}

// Returns 0 when there is no current row or its first cell is missing; callers take 0 as nothing
// to act on.
qint64 ContasRecebimentoWidget::idSelecionado() const
{
    const int r = m_tabela->currentRow();
    if (r < 0 || !m_tabela->item(r, 0))
        return 0;
    return m_tabela->item(r, 0)->data(Qt::UserRole).toLongLong();
}

// Reads the selected account from the database again, so the buttons follow its stored state.
// Without a selection nothing is read and the empty account, with id 0, disables everything but
// the new-account button.
void ContasRecebimentoWidget::atualizarBotoes()
{
    const qint64 id = idSelecionado();
    bool lida = true;
    const ContasRecebimento::Conta c
        = id > 0 ? ContasRecebimento::conta(id, &lida) : ContasRecebimento::Conta();
    // Sem a conta lida, nada se faz com ela.
    const bool existe = lida && c.id > 0;
    const bool automatica = c.tipo == QLatin1String("automatica");
    m_alterar->setEnabled(existe);
    // An inactive account can't take the mark, since contaPadrao looks only at active ones, and
    // the current default has nothing to gain from it.
    m_tornarPadrao->setEnabled(existe && c.ativo && !c.padrao);
    m_ativar->setEnabled(existe);
    // The same button goes both ways, as alternarAtivo flips the stored state; the label tells
    // which way the next click goes.
    m_ativar->setText(
        existe && !c.ativo ? QStringLiteral("Reativar") : QStringLiteral("Desativar"));
    // Needs an active account of the automatic type. For another type the tooltip explains where
    // to change it.
    m_baixa->setEnabled(existe && c.ativo && automatica);
    m_baixa->setToolTip(existe && !automatica
            ? QStringLiteral(
                "Só nas contas do tipo \"PIX com baixa automática\" (Alterar... → Tipo)")
            : dicaBaixa);
}

// Opens the form and saves what it returns; an idConta of 0 means a new account. True means the
// account was written, while cancelling, a failed read and a failed write all give false, the last
// two after a message.
bool ContasRecebimentoWidget::editarConta(qint64 idGrupo, qint64 idConta)
{
    ContasRecebimento::Conta c;
    bool lida = true;
    if (idConta > 0)
        c = ContasRecebimento::conta(idConta, &lida);
    // Uma ficha vazia no lugar da conta não lida gravaria por cima dela.
    if (!lida) {
        Caixas::avisar(this, QMessageBox::Critical, QStringLiteral("Conta de recebimento"),
            QStringLiteral("Não foi possível ler a conta de recebimento."));
        return false;
    }
    // A blank account comes with group 0, so the group must be set before the form copies it;
    // otherwise a condominium's new account would be stored under the office.
    c.idGrupo = idGrupo;
    ContaRecebimentoDialog ficha(idGrupo, c, this);
    if (ficha.exec() != QDialog::Accepted)
        return false;
    QString erro;
    // The new id is not needed, as the callers reload the whole table, so null is passed for it.
    if (!ContasRecebimento::gravarConta(ficha.conta(), nullptr, &erro)) {
        Caixas::avisar(this, QMessageBox::Critical, QStringLiteral("Conta de recebimento"),
            QStringLiteral("Não foi possível gravar:\n") + erro);
        return false;
    }
    return true;
}

void ContasRecebimentoWidget::alterar()
{
    const qint64 id = idSelecionado();
    // Cancelling or failing leaves the table and its selection as they were, and mudou is not
    // emitted.
    if (id > 0 && editarConta(m_idGrupo, id)) {
        recarregar();
        emit mudou();
    }
}

// Reloads and emits mudou even when the write fails, so the table goes back to what is stored
// after the message is closed.
void ContasRecebimentoWidget::tornarPadrao()
{
    const qint64 id = idSelecionado();
    if (id <= 0)
        return;
    QString erro;
    if (!ContasRecebimento::tornarPadrao(m_idGrupo, id, &erro))
        Caixas::avisar(this, QMessageBox::Critical, QStringLiteral("Conta de recebimento"),
            QStringLiteral("Não foi possível mudar a conta de recebimento:\n") + erro);
    recarregar();
    emit mudou();
}

// Serves both Desativar and Reativar. The reload matters for other rows too: disabling the default
// can move the mark to another account of the group.
void ContasRecebimentoWidget::ativar()
{
    const qint64 id = idSelecionado();
    if (id <= 0)
        return;
    QString erro;
    if (!ContasRecebimento::alternarAtivo(m_idGrupo, id, &erro))
        Caixas::avisar(this, QMessageBox::Critical, QStringLiteral("Conta de recebimento"),
            QStringLiteral("Não foi possível mudar a conta de recebimento:\n") + erro);
    recarregar();
    emit mudou();
}

// The window works on the account by its id and its result is ignored: the link may have changed
// however it was closed, so the table is reloaded, which also queries the server again if an
// account is linked.
void ContasRecebimentoWidget::abrirBaixaAutomatica()
{
    const qint64 id = idSelecionado();
    if (id <= 0)
        return;
    BaixaAutomaticaDialog dialogo(id, this);
    dialogo.exec();
    recarregar();
    emit mudou();
}
