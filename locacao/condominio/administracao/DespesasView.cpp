/*
 * Shows the expenses of one condominium in one month and lets the user add, change, pay, delete
 * and report on them. The state is the chosen condominium plus m_mesMostrado; carregar() rebuilds
 * table, summary and buttons from those two. A change of either, or data arriving from the
 * network, leads back to carregar(), and so does each write, through depoisDeGravar(). The table
 * cells also carry data: the expense id sits in the category cell and the paid flag in the status
 * cell, and the actions read them from there. Actions check the user's level themselves before
 * writing.
 */
#include "DespesasView.h"

#include "AvisoDeDados.h"
#include "BalanceteDialog.h"
#include "BotaoSeta.h"
#include "Caixas.h"
#include "CampoData.h"
#include "Cobranca.h"
#include "Colunas.h"
#include "Condominio.h"
#include "CondominioBalancete.h"
#include "CondominioDespesas.h"
#include "CondominioTela.h"
#include "DespesaDialog.h"
#include "Fmt.h"
#include "Lancamentos.h"
#include "Relogio.h"
#include "TeclaEnter.h"
#include "Telas.h"
#include "Temas.h"
#include "Texto.h"
#include "Usuarios.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The order must match the header labels given to the table in the constructor, since these values
// are used directly as column indexes.
enum Coluna { Categoria, Descricao, Fornecedor, Vencimento, Valor, Rateio, Situacao };

// Key under which the user's level is looked up: here 2 is needed to add, change or pay, and 3 to
// delete.
const QString codigoTela = QStringLiteral("despesas");

QString mesPorExtenso(const QDate& d)
{
    return Lancamentos::competenciaPorExtenso(d.toString(QStringLiteral("yyyy-MM")));
}

// Read-only cell, since changes go through the dialogs. The table takes ownership once setItem()
// receives it.
QTableWidgetItem* item(const QString& texto)
{
    auto* i = new QTableWidgetItem(texto);
    i->setFlags(i->flags() & ~Qt::ItemIsEditable);
    return i;
}

// O que se leu da linha antes de uma pergunta: depois dela a tabela pode ter
// sido refeita (dados da rede), então só o id e os textos valem.
struct Escolhida
{
    // Stays 0 when nothing was selected; callers test it before going on.
    qint64 id = 0;
    bool paga = false;
    QString categoria, descricao, valor;
};

// Copies the current row into plain values. The id comes from idSelecionado(), which also requires
// a real selection; without one the result is empty with id 0. A missing cell gives empty text or
// "not paid".
Escolhida escolhida(const QTableWidget* t, qint64 id)
{
    Escolhida e;
    const int linha = t->currentRow();
    if (id < 1 || linha < 0)
        return e;
    e.id = id;
    e.paga = t->item(linha, Situacao) && t->item(linha, Situacao)->data(Qt::UserRole).toBool();
    auto texto = [&](int c) { return t->item(linha, c) ? t->item(linha, c)->text() : QString(); };
    e.categoria = texto(Categoria);
    e.descricao = texto(Descricao);
    e.valor = texto(Valor);
    return e;
}

} // namespace

// Widgets are created first, signals connected next, and carregar() runs last because it writes to
// the month label, table, summary and buttons, which must all exist by then.
DespesasView::DespesasView(QWidget* parent)
    : TelaBase(parent)
{
    QVBoxLayout* layout = Telas::montar(this, QStringLiteral("Despesas do condomínio"),
        QStringLiteral(
            "O que o condomínio <b>gasta</b> em cada mês: água, energia, limpeza, manutenção, "
            "elevador, seguro... Servem para a <b>prestação de contas</b> e, no condomínio cobrado "
            "por <b>rateio</b>, as despesas do mês viram as cotas do mês seguinte (ficha do "
            "condomínio em Imóveis → Cobrança das cotas)."));

    auto* topo = new QHBoxLayout;
    m_condominio = CondominioTela::listaDeCondominios(topo, 280, &m_rotuloCondominio);
    topo->addSpacing(16);
    topo->addWidget(new QLabel(QStringLiteral("Mês:")));
    auto* antes = new BotaoSeta(false, this);
    antes->setObjectName(QStringLiteral("mesAnterior"));
    antes->setToolTip(QStringLiteral("Mês anterior"));
    antes->setFixedWidth(34);
    topo->addWidget(antes);
    m_mes = new QLabel;
    m_mes->setObjectName(QStringLiteral("mes"));
    m_mes->setAlignment(Qt::AlignCenter);
    m_mes->setMinimumWidth(150);
    m_mes->setStyleSheet(QStringLiteral("font-weight: 600;"));
    topo->addWidget(m_mes);
    auto* depois = new BotaoSeta(true, this);
    depois->setObjectName(QStringLiteral("proximoMes"));
    depois->setToolTip(QStringLiteral("Próximo mês"));
    depois->setFixedWidth(34);
    topo->addWidget(depois);
    topo->addStretch();
    layout->addLayout(topo);

    const QDate hoje = Relogio::hoje();
    // Kept on the first day of the month, so moving by months never has to shorten a day such as
    // the 31st.
    m_mesMostrado = QDate(hoje.year(), hoje.month(), 1);

    m_tabela = CondominioTela::tabela(QStringLiteral("despesas"),
        {QStringLiteral("Categoria"), QStringLiteral("Descrição"), QStringLiteral("Fornecedor"),
            QStringLiteral("Vencimento"), QStringLiteral("Valor"), QStringLiteral("Rateio"),
            QStringLiteral("Situação")});
    m_tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_tabela, 1);
    m_resumo = CondominioTela::resumo(layout);

    m_nova = Telas::botao(
        QStringLiteral("Nova despesa"), QStringLiteral("Lançar uma despesa deste mês"));
    m_alterar = Telas::botao(QStringLiteral("Alterar"));
    m_pagar = Telas::botao(QStringLiteral("Pagar"));
    m_excluir = Telas::botao(
        QStringLiteral("Excluir"), QStringLiteral("Apaga a despesa (lançada por engano)"));
    m_balancete = Telas::botao(QStringLiteral("Balancete..."),
        QStringLiteral(
            "O balancete do mês em PDF, para os condôminos (fica guardado em Documentos)"));
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    for (QPushButton* b : {m_nova, m_alterar, m_pagar, m_excluir, m_balancete})
        botoes->addWidget(b);
    botoes->addStretch();
    layout->addLayout(botoes);

    connect(
        AvisoDeDados::instancia(), &AvisoDeDados::dadosRecebidos, this, &DespesasView::carregar);
    connect(m_condominio, &QComboBox::currentIndexChanged, this, &DespesasView::carregar);
    connect(antes, &QPushButton::clicked, this, [this] { mudarMes(-1); });
    connect(depois, &QPushButton::clicked, this, [this] { mudarMes(1); });
    connect(m_tabela, &QTableWidget::itemSelectionChanged, this, &DespesasView::atualizarBotoes);
    TeclaEnter::abrirComEnter(m_tabela);
    // A double click acts only with level 2 and a selected row. The id test matters because
    // editarDespesa() takes 0 to mean a new expense.
    connect(m_tabela, &QTableWidget::cellDoubleClicked, this, [this] {
        if (Usuarios::nivel(codigoTela) >= 2 && idSelecionado() > 0)
            editarDespesa(idSelecionado());
    });
    connect(m_nova, &QPushButton::clicked, this, [this] { editarDespesa(0); });
    // Same guard as the double click: without it, a lost selection would open an empty "new
    // expense" dialog.
    connect(m_alterar, &QPushButton::clicked, this, [this] {
        if (idSelecionado() > 0)
            editarDespesa(idSelecionado());
    });
    connect(m_pagar, &QPushButton::clicked, this, &DespesasView::pagar);
    connect(m_excluir, &QPushButton::clicked, this, &DespesasView::excluir);
    connect(m_balancete, &QPushButton::clicked, this, &DespesasView::gerarBalancete);
    carregar();
}

// Changing the index fires currentIndexChanged, which reloads the screen. An id that isn't in the
// list, or is already selected, changes nothing.
void DespesasView::selecionarCondominio(qint64 id)
{
    const int i = m_condominio->findData(id);
    if (i >= 0 && i != m_condominio->currentIndex())
        m_condominio->setCurrentIndex(i);
}

// Only hides the list and its label; the list still holds the chosen condominium, and idGrupo()
// goes on reading it.
void DespesasView::esconderCondominio()
{
    m_condominio->hide();
    m_rotuloCondominio->hide();
}

// An empty list has no current data, which converts to 0; callers treat 0 as "no condominium".
qint64 DespesasView::idGrupo() const
{
    return m_condominio->currentData().toLongLong();
}

// The month as year and month, for example 2025-03, the form in which expenses are queried and new
// ones are stamped.
QString DespesasView::competencia() const
{
    return m_mesMostrado.toString(QStringLiteral("yyyy-MM"));
}

// Id of the selected expense, or 0. The current row alone isn't enough: Qt can keep a current cell
// after the selection is cleared, and then a button would act on a row that doesn't look selected.
qint64 DespesasView::idSelecionado() const
{
    const int linha = m_tabela->currentRow();
    if (linha < 0 || m_tabela->selectedItems().isEmpty())
        return 0;
    const QTableWidgetItem* i = m_tabela->item(linha, Categoria);
    return i ? i->data(Qt::UserRole).toLongLong() : 0;
}

// Moves n months and reloads. Years roll over by themselves: from 2025-01-01, -1 gives 2024-12-01.
void DespesasView::mudarMes(int n)
{
    m_mesMostrado = m_mesMostrado.addMonths(n);
    carregar();
}

// Rebuilds the whole screen from the condominium and month. The early exits also refresh the
// buttons, so none stays enabled for a row that is gone. The rebuild drops the selection, which is
// why the actions copy what they need before asking anything.
void DespesasView::carregar()
{
    m_mes->setText(mesPorExtenso(m_mesMostrado));
    // Emptied before the exits below, so a failed read can't leave rows of another month or
    // condominium under the new heading.
    m_tabela->setRowCount(0);
    const qint64 grupo = idGrupo();
    m_nova->setEnabled(grupo > 0);
    if (grupo <= 0) {
        m_resumo->setText(CondominioTela::semCondominio(m_condominio,
            QStringLiteral("Nenhum condomínio cadastrado. Em <b>Imóveis</b>, crie um \"Novo "
                           "prédio / condomínio / loteamento\" do tipo condomínio.")));
        atualizarBotoes();
        return;
    }
    bool ok = false;
    QString erro;
    const QList<Condominio::Despesa> lista
        = Condominio::despesasDoMes(grupo, competencia(), &ok, &erro);
    // A failed read is reported as such, so that it isn't mistaken for a month without expenses.
    // The error text is escaped because the summary is HTML.
    if (!ok) {
        m_resumo->setText(Temas::legivelNoHtml(
            QStringLiteral("<span style='color:#d64545'>Não foi possível ler as "
                           "despesas: %1</span>"))
                              .arg(erro.toHtmlEscaped()));
        atualizarBotoes();
        return;
    }
    // ISO text sorts in date order, so the due date can be compared as a string: "2025-03-09" <
    // "2025-03-10".
    const QString hoje = Relogio::hoje().toString(Qt::ISODate);
    // Sums in centavos. With 500,00 paid and 300,00 open, total is 80000 and pago 50000, which
    // leaves 30000 to pay, shown in amber; with nothing left it turns green.
    qint64 total = 0, pago = 0, rateavel = 0;
    for (const Condominio::Despesa& d : lista) {
        const int r = m_tabela->rowCount();
        m_tabela->insertRow(r);
        auto* categoria = item(d.categoria);
        // idSelecionado() reads the id back from this cell; without it the row couldn't be
        // changed, paid or deleted.
        categoria->setData(Qt::UserRole, d.id);
        m_tabela->setItem(r, Categoria, categoria);
        m_tabela->setItem(r, Descricao, item(d.descricao));
        m_tabela->setItem(r, Fornecedor, item(d.fornecedor));
        const QDate vence = QDate::fromString(d.vencimento, Qt::ISODate);
        m_tabela->setItem(r, Vencimento,
            item(vence.isValid() ? vence.toString(QStringLiteral("dd/MM/yyyy")) : QString()));
        auto* valor = item(Texto::dinheiro(d.valor));
        valor->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_tabela->setItem(r, Valor, valor);
        m_tabela->setItem(
            r, Rateio, item(d.rateavel ? QStringLiteral("sim") : QStringLiteral("não")));
        QTableWidgetItem* situacao = nullptr;
        if (d.paga()) {
            situacao
                = item(QStringLiteral("✅ paga em %1 (%2)")
                           .arg(Fmt::dataBr(d.pagoEm), Cobranca::rotuloForma(d.formaPagamento)));
            situacao->setForeground(Temas::tom(Temas::Tom::Verde));
        } else if (vence.isValid() && d.vencimento < hoje) {
            situacao = item(QStringLiteral("⚠ vencida, a pagar"));
            situacao->setForeground(Temas::tom(Temas::Tom::Vermelho));
        } else {
            situacao = item(QStringLiteral("a pagar"));
            situacao->setForeground(Temas::tom(Temas::Tom::Ambar));
        }
        // The flag is stored apart from the text, so atualizarBotoes() and escolhida() don't
        // depend on the wording shown.
        situacao->setData(Qt::UserRole, d.paga());
        m_tabela->setItem(r, Situacao, situacao);
        total += d.valor;
        if (d.paga())
            pago += d.valor;
        // Counts paid and unpaid alike: what matters for the apportionment is the tick on the
        // expense, not its payment.
        if (d.rateavel)
            rateavel += d.valor;
    }
    Colunas::restaurar(m_tabela);
    m_tabela->horizontalHeader()->setSectionResizeMode(Descricao, QHeaderView::Stretch);

    const QString mes = mesPorExtenso(m_mesMostrado);
    QString resumo;
    if (lista.isEmpty()) {
        resumo = QStringLiteral("Nenhuma despesa lançada em %1.").arg(mes);
    } else {
        const QString quantas = lista.size() == 1 ? QStringLiteral("1 despesa")
                                                  : QStringLiteral("%1 despesas").arg(lista.size());
        resumo = QStringLiteral("%1 em %2: <b>%3</b> · pago %4 · <span style='color:%5'>a pagar "
                                "%6</span>")
                     .arg(quantas, mes, Texto::dinheiro(total), Texto::dinheiro(pago),
                         total - pago > 0 ? Temas::tomNome(Temas::Tom::Ambar)
                                          : Temas::tomNome(Temas::Tom::Verde),
                         Texto::dinheiro(total - pago));
    }
    // Read on each load, even for a month without expenses, because the summary also explains what
    // the month's expenses lead to.
    bool leuConfig = false;
    const Condominio::Config c = Condominio::config(grupo, &leuConfig);
    const QString seguinte = mesPorExtenso(m_mesMostrado.addMonths(1));
    // Starts true so that the warning further down appears only when the query was really made and
    // failed; with a fixed fee it isn't made at all.
    bool leuCotas = true;
    // Has to come before the mode test: otherwise a failed read could be presented as a fixed fee.
    if (!leuConfig) {
        resumo += QStringLiteral("<br>Não foi possível ler como este condomínio cobra as cotas.");
    } else if (c.modo != QLatin1String("rateio")) {
        resumo += QStringLiteral("<br>Cota fixa: as despesas servem para a prestação de contas (o "
                                 "rateio se escolhe em Cotas de condomínio → Como cobrar).");
    } else {
        resumo += QStringLiteral("<br>Rateio: <b>%1</b> (as que entram no rateio) viram as cotas "
                                 "de <b>%2</b>.")
                      .arg(Texto::dinheiro(rateavel), seguinte);
        if (cotasJaLancadas(&leuCotas))
            resumo += Temas::legivelNoHtml(
                QStringLiteral(" <span style='color:#b08900'>As cotas de %1 já foram "
                               "lançadas: mudar estas despesas não muda as cotas (cancele e "
                               "gere de novo em Lançamentos do mês, se precisar).</span>"))
                          .arg(seguinte);
    }
    if (!leuCotas)
        resumo += QStringLiteral(" Não foi possível ler se as cotas de %1 já foram lançadas.")
                      .arg(seguinte);
    m_resumo->setText(resumo);
    atualizarBotoes();
}

// Asks about the month after the one shown, since a month's expenses become the next month's fees:
// with 2025-12 on screen it checks 2026-01. Through ok the caller can tell "not posted" from
// "couldn't read".
bool DespesasView::cotasJaLancadas(bool* ok) const
{
    return Condominio::cotasJaLancadas(
        idGrupo(), m_mesMostrado.addMonths(1).toString(QStringLiteral("yyyy-MM")), ok);
}

// Enables the row actions and makes one button serve both directions of payment. It runs on
// selection changes and at the end of carregar().
void DespesasView::atualizarBotoes()
{
    const qint64 id = idSelecionado();
    for (QPushButton* b : {m_alterar, m_pagar, m_excluir})
        b->setEnabled(id > 0);
    const int linha = m_tabela->currentRow();
    // The id test comes first because linha may be -1 without a selection; a positive id
    // guarantees a valid row.
    const bool paga = id > 0 && m_tabela->item(linha, Situacao)
        && m_tabela->item(linha, Situacao)->data(Qt::UserRole).toBool();
    if (paga) {
        m_pagar->setText(QStringLiteral("Desfazer o pagamento"));
        m_pagar->setToolTip(
            QStringLiteral("Volta a despesa para \"a pagar\" (pagamento lançado errado)"));
    } else {
        m_pagar->setText(QStringLiteral("Pagar"));
        m_pagar->setToolTip(id > 0
                ? QStringLiteral("Marca a despesa como paga: a data e a forma de pagamento")
                : QString());
    }
    // The two captions differ in length, so the width is adjusted after each change of text.
    Telas::ajustarLargura(m_pagar);
}

// Common end of each write. It reloads after a failure too, so the table shows what is stored and
// not what the user tried to save.
void DespesasView::depoisDeGravar(bool gravou, const QString& erro)
{
    if (!gravou)
        Caixas::avisar(this, QMessageBox::Critical, QStringLiteral("Despesa"),
            QStringLiteral("Não foi possível gravar:\n") + erro);
    carregar();
}

// Creates an expense when id is 0, otherwise changes the one with that id. An existing expense is
// read again by id instead of being taken from the table, which shows only some of its fields and
// may be out of date.
void DespesasView::editarDespesa(qint64 id)
{
    const qint64 grupo = idGrupo();
    if (grupo <= 0 || Usuarios::nivel(codigoTela) < 2)
        return;
    Condominio::Despesa base;
    if (id > 0) {
        bool achou = false;
        bool leu = false;
        base = Condominio::despesa(id, &achou, &leu);
        // A failed read and a missing record are kept apart: the first asks the user to try again,
        // the second ends quietly. Either way no blank form is opened over an existing id.
        if (!leu) {
            Caixas::informar(this, QStringLiteral("Despesa"),
                QStringLiteral("Não foi possível ler a despesa. Tente de novo."));
            return;
        }
        if (!achou)
            return;
    } else {
        base.idGrupo = grupo;
        // Condominium and month are fixed before the dialog opens, so a reload behind it can't
        // move the new expense elsewhere.
        base.competencia = competencia();
    }
    const QString cabecalho
        = QStringLiteral("Despesa de <b>%1</b> · %2")
              .arg(m_condominio->currentText().toHtmlEscaped(), mesPorExtenso(m_mesMostrado));
    // The dialog is a child of this screen and exec() runs an event loop in which the screen may
    // be destroyed, taking the dialog with it. The QPointer then becomes null, and the return
    // below avoids touching either of them.
    QPointer<DespesaDialog> dialogo = new DespesaDialog(this, id == 0, cabecalho);
    if (id > 0)
        dialogo->preencher(base);
    const int resposta = dialogo->exec();
    if (!dialogo)
        return;
    // Read before the delete, since the values live in the widgets. On cancel the copy is simply
    // dropped.
    Condominio::Despesa d = dialogo->despesa(base);
    delete dialogo;
    if (resposta != QDialog::Accepted)
        return;
    QString erro;
    // erro is passed by reference, so depoisDeGravar() sees the text written by the save,
    // whichever argument is evaluated first.
    depoisDeGravar(Condominio::gravarDespesa(&d, &erro), erro);
}

// Pays the selected expense or, if it is already paid, undoes the payment after a confirmation.
// The choice uses the same flag that sets the button's caption.
void DespesasView::pagar()
{
    if (Usuarios::nivel(codigoTela) < 2)
        return;
    // Taken before any dialog opens; from here on only this copy is used, even if the table is
    // rebuilt meanwhile.
    const Escolhida e = escolhida(m_tabela, idSelecionado());
    if (e.id < 1)
        return;
    QString erro;
    if (e.paga) {
        if (!Caixas::confirmar(this, QStringLiteral("Desfazer o pagamento"),
                QStringLiteral("Voltar esta despesa para \"a pagar\"?")))
            return;
        depoisDeGravar(Condominio::desfazerPagamento(e.id, &erro), erro);
        return;
    }
    QDialog dialogo(this);
    dialogo.setObjectName(QStringLiteral("pagarDespesa"));
    dialogo.setWindowTitle(QStringLiteral("Pagar a despesa"));
    auto* layout = new QVBoxLayout(&dialogo);
    layout->addWidget(
        new QLabel(QStringLiteral("%1 — %2: %3").arg(e.categoria, e.descricao, e.valor)));
    auto* form = new QFormLayout;
    auto* quando = new CampoData(Relogio::hoje());
    quando->setObjectName(QStringLiteral("pagoEm"));
    quando->setCalendarPopup(true);
    quando->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    form->addRow(QStringLiteral("Paga em:"), quando);
    auto* forma = new QComboBox;
    forma->setObjectName(QStringLiteral("forma"));
    for (const auto& [codigo, rotulo] : Cobranca::formasPagamento())
        forma->addItem(rotulo, codigo);
    form->addRow(QStringLiteral("Forma:"), forma);
    layout->addLayout(form);
    auto* botoes = new QDialogButtonBox;
    botoes->addButton(QStringLiteral("Pagar"), QDialogButtonBox::AcceptRole);
    botoes->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    connect(botoes, &QDialogButtonBox::accepted, &dialogo, &QDialog::accept);
    connect(botoes, &QDialogButtonBox::rejected, &dialogo, &QDialog::reject);
    layout->addWidget(botoes);
    if (dialogo.exec() != QDialog::Accepted)
        return;
    // Sends the date as ISO text and the code of the payment form, not its label, the same formats
    // that DespesaDialog returns.
    depoisDeGravar(Condominio::pagarDespesa(e.id, quando->date().toString(Qt::ISODate),
                       forma->currentData().toString(), &erro),
        erro);
}

// Needs level 3, one above the other changes, because a deletion can't be undone. The question
// quotes the copied row, and the deletion uses the id from that same copy, so both refer to the
// same expense.
void DespesasView::excluir()
{
    if (Usuarios::nivel(codigoTela) < 3)
        return;
    const Escolhida e = escolhida(m_tabela, idSelecionado());
    if (e.id < 1)
        return;
    if (!Caixas::confirmar(this, QStringLiteral("Excluir a despesa"),
            QStringLiteral("Apagar a despesa \"%1 — %2\" (%3)?\n\nIsso não tem volta.")
                .arg(e.categoria, e.descricao, e.valor)))
        return;
    QString erro;
    depoisDeGravar(Condominio::excluirDespesa(e.id, &erro), erro);
}

// Passes on the condominium and month on screen; without a condominium it does nothing. No row
// needs to be selected, as the report covers the whole month.
void DespesasView::gerarBalancete()
{
    const qint64 grupo = idGrupo();
    if (grupo > 0)
        Condominio::gerarBalancete(this, grupo, competencia());
}
