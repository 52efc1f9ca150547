/*
 * Builds the monthly screen of payments passed on to property owners and runs its actions. The
 * chosen month lives in m_mes; competencia() turns it into the text key that the Repasses calls
 * take, and carregar() fetches that month's rows, hands them to the model and refreshes totals,
 * column widths and buttons. Actions find their row through linhaSelecionada(), whose index serves
 * both the table and linhas(). Changing the month or undoing a payment ends in another carregar(),
 * so the screen follows what Repasses returns. Sending the statement works through callbacks that
 * check whether the screen still exists.
 */
#include "RepassesView.h"

#include "BotaoSeta.h"
#include "Caixas.h"
#include "Colunas.h"
#include "Lancamentos.h"
#include "Relogio.h"
#include "RepassesModelo.h"
#include "RepassesTela.h"
#include "TeclaEnter.h"
#include "Telas.h"
#include "Texto.h"
#include "Usuarios.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace Telas;

RepassesView::RepassesView(QWidget* parent)
    : TelaBase(parent)
    , m_mes(mesPadrao(Relogio::hoje()))
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(18, 14, 18, 14);
    v->addWidget(titulo(QStringLiteral("Repasses aos proprietários"), this));
    v->addWidget(introducao(
        QStringLiteral("O que entrou dos inquilinos no mês (pela <b>data do pagamento</b>), menos "
                       "a <b>taxa de administração</b> (a % do contrato, sobre o aluguel com a "
                       "multa e os juros) e os <b>descontos</b> (conserto, IPTU pago por você...). "
                       "Confira, repasse ao proprietário e clique em <b>Repassar</b> para marcar; "
                       "o <b>Extrato</b> sai em PDF para mandar a ele."),
        this));

    auto* linhaMes = new QHBoxLayout;
    linhaMes->addWidget(new QLabel(QStringLiteral("Recebido em:"), this));
    // The two arrows are needed only for the connections below, but the label is kept in a member
    // because carregar() rewrites it for each month.
    const LinhaDoMes setas = linhaDoMes(linhaMes, this, true);
    m_rotuloMes = setas.rotulo;
    linhaMes->addStretch();
    v->addLayout(linhaMes);

    m_modelo = new RepassesModelo(this);
    m_tabela = new QTableView(this);
    m_tabela->setModel(m_modelo);
    m_tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tabela->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tabela->verticalHeader()->hide();
    m_tabela->horizontalHeader()->setStretchLastSection(true);
    v->addWidget(m_tabela, 1);

    m_totais = new QLabel(this);
    m_totais->setTextFormat(Qt::RichText);
    v->addWidget(m_totais);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    m_descontos = botao(QStringLiteral("Descontos..."),
        QStringLiteral(
            "O que sai do repasse deste contrato no mês (conserto, IPTU pago por você...)"),
        this);
    m_repassar = botao(QStringLiteral("Repassar..."),
        QStringLiteral("Confere os valores e marca como repassado (data e forma)"), this);
    m_desfazer = botao(QStringLiteral("Desfazer"),
        QStringLiteral("Volta para \"a repassar\" (ex.: marcado por engano)"), this);
    m_extrato = botao(QStringLiteral("Extrato (PDF)..."),
        QStringLiteral("O extrato do mês deste proprietário, com todos os imóveis dele (fica em "
                       "Documentos)"),
        this);
    m_avisar = botao(QStringLiteral("Avisar o proprietário"),
        QStringLiteral("Depois de repassado: o extrato do mês (PDF) por e-mail e o aviso do "
                       "repasse pelo WhatsApp (pelos canais que o proprietário tem na ficha)"),
        this);
    m_comissoes = botao(QStringLiteral("Comissões do mês..."),
        QStringLiteral("Quanto cada corretor tem a receber da intermediação dos contratos novos "
                       "do mês"),
        this);
    for (QPushButton* b : {m_descontos, m_repassar, m_desfazer, m_extrato, m_avisar, m_comissoes})
        botoes->addWidget(b);
    botoes->addStretch();
    v->addLayout(botoes);

    connect(setas.antes, &QPushButton::clicked, this, [this] { mudarMes(-1); });
    connect(setas.depois, &QPushButton::clicked, this, [this] { mudarMes(1); });
    // Connected after setModel(), since setting a model gives the view a new selection model and a
    // connection to the earlier one would miss the row changes.
    connect(m_tabela->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &RepassesView::atualizarBotoes);
    TeclaEnter::abrirComEnter(m_tabela);
    // Double-clicking is a shortcut to the payment dialog. Rows already paid are ignored, and so
    // is a user whose level for "repasses" is under 2; repassarLinha() repeats the first check but
    // not the level.
    connect(m_tabela, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        const int indice = i.isValid() ? i.row() : -1;
        if (indice < 0 || indice >= linhas().size() || linhas()[indice].idRepasse > 0)
            return;
        if (Usuarios::nivel(QStringLiteral("repasses")) < 2)
            return;
        repassarLinha(indice);
    });
    connect(m_descontos, &QPushButton::clicked, this, &RepassesView::editarDescontos);
    connect(m_repassar, &QPushButton::clicked, this, &RepassesView::repassar);
    connect(m_desfazer, &QPushButton::clicked, this, &RepassesView::desfazer);
    connect(m_extrato, &QPushButton::clicked, this, &RepassesView::gerarExtrato);
    connect(m_comissoes, &QPushButton::clicked, this, &RepassesView::mostrarComissoes);
    // The index is tested before the row is read, because linhaSelecionada() gives -1 with nothing
    // selected. The statement belongs to the person and the month, so only idPessoa is passed on.
    connect(m_avisar, &QPushButton::clicked, this, [this] {
        const int i = linhaSelecionada();
        if (i >= 0 && linhas()[i].idPessoa > 0)
            mandarExtrato(linhas()[i].idPessoa);
    });
    // Must stay last: it writes to the month label, the model, the table and the totals, and
    // through atualizarBotoes() to five of the buttons, so they all have to exist by now.
    carregar();
}

// Returns the first day of the month. 15 March gives 1 February, 16 March gives 1 March, and 10
// January goes back to 1 December of the previous year.
QDate RepassesView::mesPadrao(const QDate& hoje)
{
    const QDate primeiro(hoje.year(), hoje.month(), 1);
    return hoje.day() <= 15 ? primeiro.addMonths(-1) : primeiro;
}

// Year first and two-digit month, so March 2025 becomes "2025-03". Dialogs and callbacks take a
// copy of this text and stay on the month they started with.
QString RepassesView::competencia() const
{
    return m_mes.toString(QStringLiteral("yyyy-MM"));
}

void RepassesView::mudarMes(int meses)
{
    // m_mes starts on day 1, which keeps month steps exact. From the 31st, QDate would shorten the
    // day to fit a shorter month and not restore it on the way back.
    m_mes = m_mes.addMonths(meses);
    carregar();
}

const QList<Repasses::Linha>& RepassesView::linhas() const
{
    return m_modelo->linhas();
}

// Returns -1 when no row is selected or when the table row has no matching entry in linhas(), so
// callers can index the list after testing for a negative value.
int RepassesView::linhaSelecionada() const
{
    const QModelIndexList sel = m_tabela->selectionModel()->selectedRows();
    if (sel.isEmpty())
        return -1;
    const int indice = sel.first().row();
    return indice >= 0 && indice < linhas().size() ? indice : -1;
}

// Recalculates the month and redraws everything that depends on it. The selected contract and
// owner are noted before the rows are swapped, because a row number may point to another payment
// in the new list.
void RepassesView::carregar()
{
    qint64 contratoAntes = -1, pessoaAntes = -1;
    const int antes = linhaSelecionada();
    if (antes >= 0) {
        contratoAntes = linhas()[antes].idContrato;
        pessoaAntes = linhas()[antes].idPessoa;
    }
    const QString comp = competencia();
    m_rotuloMes->setText(Lancamentos::competenciaPorExtenso(comp));
    bool ok = false;
    QString erro;
    m_modelo->trocar(Repasses::calcularMes(comp, &ok, &erro));
    // A seleção volta na mesma linha (contrato e proprietário).
    for (int i = 0; i < linhas().size(); ++i)
        if (linhas()[i].idContrato == contratoAntes && linhas()[i].idPessoa == pessoaAntes) {
            m_tabela->selectRow(i);
            break;
        }
    // The fee total covers every row, paid or not. The paid total takes rows that have an
    // idRepasse, while the pending total and its count follow the model's own aRepassar() test.
    qint64 taxas = 0, repassado = 0, aRepassar = 0;
    int quantos = 0;
    for (const Repasses::Linha& l : linhas()) {
        taxas += l.taxaValor;
        if (l.idRepasse > 0)
            repassado += l.valor;
        if (RepassesModelo::aRepassar(l)) {
            aRepassar += l.valor;
            ++quantos;
        }
    }

    // Uma recarga nunca estreita uma coluna.
    QList<int> larguras;
    for (int c = 0; c < m_modelo->columnCount(); ++c)
        larguras << m_tabela->columnWidth(c);
    Colunas::restaurar(m_tabela);
    // The wider of the old and the restored width wins: a column at 180 px that restaurar() sets
    // to 140 goes back to 180. The last column is left out because it stretches to fill the table.
    for (int c = 0; c + 1 < m_modelo->columnCount(); ++c)
        m_tabela->setColumnWidth(c, qMax(m_tabela->columnWidth(c), larguras[c]));
    // Valores e situação inteiros, numa linha só.
    QList<int> inteiras;
    for (int c = 3; c < m_modelo->columnCount(); ++c)
        inteiras << c;
    Colunas::caberInteiras(m_tabela, inteiras);
    Colunas::caberNaLargura(m_tabela, {0, 1, 2});

    // A failed calculation is tested before an empty list, so an error is not shown as a month
    // without receipts. The message is escaped because the label renders rich text.
    if (!ok)
        m_totais->setText(
            QStringLiteral("<span style='color:#d64545'>%1</span>").arg(erro.toHtmlEscaped()));
    else if (linhas().isEmpty())
        m_totais->setText(QStringLiteral("Nada recebido dos inquilinos em ")
            + Lancamentos::competenciaPorExtenso(comp) + QLatin1Char('.'));
    else
        m_totais->setText(
            QStringLiteral("<b>A repassar:</b> %1 (%2) &nbsp;·&nbsp; <b>Já repassado:</b> %3 "
                           "&nbsp;·&nbsp; <b>Taxas de administração do mês:</b> %4")
                .arg(Texto::dinheiro(aRepassar),
                    quantos == 1 ? QStringLiteral("1 repasse")
                                 : QStringLiteral("%1 repasses").arg(quantos),
                    Texto::dinheiro(repassado), Texto::dinheiro(taxas)));
    // Called directly because the buttons depend on row data as well as on the selection: a
    // payment just marked changes idRepasse even if the same row stays selected.
    atualizarBotoes();
}

// Both flags start from sel, so linhas()[i] is not read with index -1. A selected row with an
// owner, a positive value and no idRepasse enables Repassar; once paid, Desfazer and Avisar take
// its place. Descontos needs only a selected row.
void RepassesView::atualizarBotoes()
{
    const int i = linhaSelecionada();
    const bool sel = i >= 0;
    const bool dono = sel && linhas()[i].idPessoa >= 1;
    const bool feito = sel && linhas()[i].idRepasse > 0;
    m_descontos->setEnabled(sel);
    m_repassar->setEnabled(dono && !feito && linhas()[i].valor > 0);
    m_desfazer->setEnabled(feito);
    m_extrato->setEnabled(dono);
    m_avisar->setEnabled(dono && feito);
}

void RepassesView::repassar()
{
    repassarLinha(linhaSelecionada());
}

void RepassesView::desfazer()
{
    const int i = linhaSelecionada();
    if (i < 0 || linhas()[i].idRepasse <= 0)
        return;
    // A copy, so the texts and the idRepasse stay those of the row the user was asked about,
    // whatever happens to the list while the question is open.
    const Repasses::Linha l = linhas()[i];
    const QString titulo = QStringLiteral("Desfazer");
    if (!Caixas::confirmar(this, titulo,
            QStringLiteral("Voltar o repasse de %1 (%2, %3) para \"a repassar\"?\n\nUse quando foi "
                           "marcado por engano. O valor volta a ser calculado com o que foi "
                           "recebido.")
                .arg(l.proprietario, l.imovel, Texto::dinheiro(l.valor))))
        return;
    QString erro;
    if (!Repasses::desfazer(l.idRepasse, &erro))
        Caixas::avisar(this, QMessageBox::Critical, titulo,
            QStringLiteral("Não foi possível desfazer:\n") + erro);
    // Runs after a failure too, so the table shows the state as Repasses now reports it.
    carregar();
}

void RepassesView::gerarExtrato()
{
    const int i = linhaSelecionada();
    if (i >= 0 && linhas()[i].idPessoa > 0)
        RepassesTela::abrirExtrato(this, linhas()[i].idPessoa, competencia());
}

// Chains two sends: the e-mail first, then WhatsApp from inside its callback, even when the e-mail
// failed. Both results are joined in one message at the end.
void RepassesView::mandarExtrato(qint64 idPessoa)
{
    const QString comp = competencia();
    // The callbacks hold a QPointer, which turns null when the screen is destroyed. If that
    // happens before the e-mail callback runs, the WhatsApp step is not started.
    QPointer<RepassesView> tela(this);
    Repasses::enviarExtratoPorEmail(
        idPessoa, comp,
        [tela, idPessoa, comp](bool ok, const QString& mensagemEmail) {
            if (!tela)
                return;
            Repasses::avisarPorWhatsApp(idPessoa, comp,
                [tela, ok, mensagemEmail](bool enviado, bool pulado, const QString& mensagem) {
                    if (!tela)
                        return;
                    const QString texto = mensagemEmail + QStringLiteral("\n\n") + mensagem;
                    const QString titulo = QStringLiteral("Avisar o proprietário");
                    // A skipped WhatsApp counts as success. E-mail sent and WhatsApp skipped gives
                    // the plain notice; e-mail failed and WhatsApp sent gives the alert.
                    if (ok && (enviado || pulado))
                        Caixas::informar(tela, titulo, texto);
                    else
                        Caixas::alertar(tela, titulo, texto);
                });
        },
        [tela](const QString& aviso) { RepassesTela::avisarDoExtrato(tela, aviso); });
}
