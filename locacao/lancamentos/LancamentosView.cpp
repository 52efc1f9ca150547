/*
 * Shows one month of entries and runs the actions on the selected one. Changing the month or year,
 * receiving data or finishing an action leads to carregar(), which reads the month and hands it to
 * mostrar() to fill the model, summary and column widths. Both let the event loop run along the
 * way, so the user can change month or close the screen in the middle: m_lendo and m_lerDeNovo
 * turn overlapping requests into another pass, and a QPointer detects that the view is gone.
 */
#include "LancamentosView.h"

#include "AvisoDeDados.h"
#include "BotaoSeta.h"
#include "Caixas.h"
#include "Colunas.h"
#include "LancamentosLista.h"
#include "LancamentosListaModelo.h"
#include "Recibo.h"
#include "Relogio.h"
#include "TeclaEnter.h"
#include "Telas.h"
#include "Temas.h"
#include "Texto.h"
#include "Usuarios.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

LancamentosView::LancamentosView(QWidget* parent)
    : TelaBase(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->addWidget(Telas::titulo(QStringLiteral("Lançamentos do mês"), this));
    auto* dica = new QLabel(
        QStringLiteral(
            "O que cada pessoa vai pagar em cada mês: <b>aluguel</b>, <b>condomínio</b>, "
            "IPTU, água, luz e extras. Escolha o mês e clique em <b>Gerar o mês</b>: o "
            "sistema monta os aluguéis dos contratos ativos e as cotas de condomínio que "
            "ainda faltam, e mostra para você conferir antes de lançar."),
        this);
    dica->setTextFormat(Qt::RichText);
    dica->setWordWrap(true);
    layout->addWidget(dica);

    auto* linhaMes = new QHBoxLayout;
    linhaMes->addWidget(new QLabel(QStringLiteral("Mês (competência):"), this));
    auto* anterior = new BotaoSeta(false, this);
    anterior->setToolTip(QStringLiteral("Mês anterior"));
    anterior->setObjectName(QStringLiteral("mesAnterior"));
    m_mes = new QComboBox(this);
    m_mes->setObjectName(QStringLiteral("mes"));
    for (int m = 1; m <= 12; ++m)
        m_mes->addItem(Texto::nomeDoMes(m), m);
    m_ano = new QSpinBox(this);
    m_ano->setObjectName(QStringLiteral("ano"));
    m_ano->setRange(2020, 2100);
    auto* proximo = new BotaoSeta(true, this);
    proximo->setToolTip(QStringLiteral("Próximo mês"));
    proximo->setObjectName(QStringLiteral("proximoMes"));
    linhaMes->addWidget(anterior);
    linhaMes->addWidget(m_mes);
    linhaMes->addWidget(m_ano);
    linhaMes->addWidget(proximo);
    linhaMes->addStretch();
    layout->addLayout(linhaMes);
    const QDate hoje = Relogio::hoje();
    // The fields receive today's month before their signals are connected, so opening the screen
    // causes a single load, the one at the end of the constructor. Index 0 is January, hence the
    // -1.
    m_mes->setCurrentIndex(hoje.month() - 1);
    m_ano->setValue(hoje.year());

    m_modelo = new LancamentosListaModelo(this);
    m_tabela = Telas::tabela(m_modelo, this);
    layout->addWidget(m_tabela, 1);

    m_resumo = new QLabel(this);
    m_resumo->setObjectName(QStringLiteral("resumo"));
    m_resumo->setTextFormat(Qt::RichText);
    // Os totais do mês crescem com o escritório: quebram a linha em vez de alargar a tela.
    m_resumo->setWordWrap(true);
    layout->addWidget(m_resumo);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    m_gerar = Telas::botao(QStringLiteral("Gerar o mês..."),
        QStringLiteral("Monta os aluguéis e as cotas de condomínio que faltam neste mês, para "
                       "conferir e lançar"),
        this);
    m_novo = Telas::botao(QStringLiteral("Novo lançamento..."),
        QStringLiteral("Um lançamento avulso: IPTU, água, luz, conserto, multa..."), this);
    m_alterar = Telas::botao(QStringLiteral("Alterar..."),
        QStringLiteral("Muda valor, vencimento ou descrição de um lançamento em aberto"), this);
    m_cancelar = Telas::botao(QStringLiteral("Cancelar lançamento"),
        QStringLiteral("Marca como cancelado (não será cobrado). Fica no histórico."), this);
    m_excluir = Telas::botao(QStringLiteral("Excluir"),
        QStringLiteral("Apaga um lançamento em aberto lançado por engano"), this);
    for (QPushButton* b : {m_gerar, m_novo, m_alterar, m_cancelar, m_excluir})
        botoes->addWidget(b);
    botoes->addStretch();
    layout->addLayout(botoes);

    connect(
        AvisoDeDados::instancia(), &AvisoDeDados::dadosRecebidos, this, &LancamentosView::carregar);
    connect(anterior, &QPushButton::clicked, this, [this] { mudarMes(-1); });
    connect(proximo, &QPushButton::clicked, this, [this] { mudarMes(1); });
    connect(m_mes, &QComboBox::currentIndexChanged, this, &LancamentosView::carregar);
    connect(m_ano, &QSpinBox::valueChanged, this, &LancamentosView::carregar);
    // The selection model belongs to the model set on the table, so this connection has to come
    // after Telas::tabela(). Setting another model later would leave it tied to the old selection.
    connect(m_tabela->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &LancamentosView::atualizarBotoes);
    TeclaEnter::abrirComEnter(m_tabela);
    connect(m_tabela, &QTableView::doubleClicked, this, [this] {
        // O mesmo nível do botão "Alterar...".
        if (Usuarios::nivel(QStringLiteral("lancamentos")) >= 2)
            alterarLancamento();
    });
    connect(m_gerar, &QPushButton::clicked, this, &LancamentosView::gerarMes);
    connect(m_novo, &QPushButton::clicked, this, &LancamentosView::novoLancamento);
    connect(m_alterar, &QPushButton::clicked, this, &LancamentosView::alterarLancamento);
    connect(m_cancelar, &QPushButton::clicked, this, &LancamentosView::cancelarLancamento);
    connect(m_excluir, &QPushButton::clicked, this, &LancamentosView::excluirLancamento);
    carregar();
}

// Gives the yyyy-MM form used by the queries; the month is padded to two digits, so March 2024 is
// "2024-03" and not "2024-3".
QString LancamentosView::competenciaAtual() const
{
    return QStringLiteral("%1-%2")
        .arg(m_ano->value())
        .arg(m_mes->currentData().toInt(), 2, 10, QLatin1Char('0'));
}

// Only one read runs at a time. A nested call just sets m_lerDeNovo and returns, and the outer
// loop then reads the month shown by the fields at that point. Three clicks on the next-month
// arrow during one read therefore cost one extra read, not three.
void LancamentosView::carregar()
{
    // Um carregar() que chega no meio (uma troca de mês) lê de novo ao fim deste.
    if (m_lendo) {
        m_lerDeNovo = true;
        return;
    }
    // Taken before the read because afterwards `this` may already be destroyed; from then on no
    // member may be touched until `viva` has been tested.
    const QPointer<LancamentosView> viva(this);
    m_lendo = true;
    do {
        m_lerDeNovo = false;
        const QString competencia = competenciaAtual();
        LancamentosLista::Mes lido = LancamentosLista::lerMes(competencia, Relogio::hoje());
        // A tela pode ter sido fechada enquanto a janela rodava.
        if (!viva)
            return;
        // A result that became outdated during the read is not shown. When mostrar() returns false
        // the function leaves at once, without resetting m_lendo, since that member may no longer
        // exist.
        if (!m_lerDeNovo && !mostrar(competencia, std::move(lido)))
            return;
    } while (m_lerDeNovo);
    m_lendo = false;
}

// Fills the screen in steps, with the event loop running between them. Returns false when a step
// is interrupted, which tells carregar() not to touch the view again. The rows and the summary go
// in before the first pause, so the slow column measuring happens with the new month already
// visible.
bool LancamentosView::mostrar(const QString& competencia, LancamentosLista::Mes lido)
{
    const QPointer<LancamentosView> viva(this);
    // As primeiras medidas das colunas, com a letra ainda por carregar, levam
    // dezenas de ms cada (e as de uma tabela sem larguras guardadas, mais de
    // 100 ms juntas): a janela roda entre uma e outra.
    const auto deixarRodar = [&] {
        // Socket notifiers stay out, but clicks and keys are processed, so a month change or a
        // close can happen right here. That is why each pause ends by testing `viva`.
        QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
        return !viva.isNull();
    };
    // The three lists are moved out of `lido`; `resumo`, `ok` and `erro` stay intact for the
    // summary below.
    m_modelo->trocar(std::move(lido.linhas), std::move(lido.estados), std::move(lido.itens),
        palette().color(QPalette::Disabled, QPalette::Text));
    // The label shows rich text, so the error message is escaped to keep characters such as < from
    // being taken as markup.
    m_resumo->setText(!lido.ok
            ? QStringLiteral("Não foi possível ler os lançamentos do mês: %1")
                  .arg(lido.erro.toHtmlEscaped())
            : Temas::legivelNoHtml(
                LancamentosLista::textoResumo(competencia, lido.resumo), m_resumo->palette()));
    // Called directly because a model reset clears the selection without emitting
    // selectionChanged, and the buttons would otherwise keep the state of the former row.
    atualizarBotoes();
    if (!deixarRodar())
        return false;
    if (!Colunas::restaurar(m_tabela, {}, deixarRodar) || !deixarRodar())
        return false;
    // Only the largest amount is formatted and measured, instead of the text of each row. Starting
    // from 0 gives a valid text for an empty month too.
    qint64 maior = 0;
    for (const LancamentosLista::Linha& l : m_modelo->linhas())
        maior = std::max(maior, l.valor);
    Telas::caber(m_tabela, 5, Texto::dinheiro(maior));
    if (!deixarRodar())
        return false;
    // Valor e situação inteiros; com a letra maior, quem cede são os nomes.
    Colunas::caberInteiras(m_tabela, {5, 6});
    Colunas::caberNaLargura(m_tabela, {0, 1});
    return true;
}

qint64 LancamentosView::idSelecionado() const
{
    return Telas::idDaLinha(m_tabela);
}

void LancamentosView::atualizarBotoes()
{
    // The decision uses the stored situation that the model exposes under UserRole in column 6,
    // not the displayed label. With nothing selected the three buttons are disabled; "Gerar o
    // mês..." and "Novo lançamento..." do not depend on the selection.
    const QModelIndexList sel = m_tabela->selectionModel()->selectedIndexes();
    const bool aberto = !sel.isEmpty()
        && sel.first().siblingAtColumn(6).data(Qt::UserRole).toString() == QLatin1String("aberto");
    for (QPushButton* b : {m_alterar, m_cancelar, m_excluir})
        b->setEnabled(aberto);
}

// Moves by whole months from day 1, so the year turns over by itself: December 2024 plus 1 is
// January 2025. Signals are blocked while both fields change; otherwise the month field would
// trigger a load of January 2024 before the year was updated. The earlier blocking states are then
// restored and a single carregar() follows.
void LancamentosView::mudarMes(int meses)
{
    const QDate novo = QDate(m_ano->value(), m_mes->currentData().toInt(), 1).addMonths(meses);
    const bool a = m_mes->blockSignals(true);
    const bool b = m_ano->blockSignals(true);
    m_mes->setCurrentIndex(novo.month() - 1);
    m_ano->setValue(novo.year());
    m_mes->blockSignals(a);
    m_ano->blockSignals(b);
    carregar();
}

void LancamentosView::novoLancamento()
{
    // Id 0 asks the editor for a new entry; the list is read again only if it returns true.
    if (editarLancamento(0))
        carregar();
}

void LancamentosView::alterarLancamento()
{
    const qint64 id = idSelecionado();
    if (id > 0 && editarLancamento(id))
        carregar();
}

void LancamentosView::cancelarLancamento()
{
    // The id is taken before the question appears, so the action applies to the entry selected at
    // that time even if the table is reloaded while the box is open.
    const qint64 id = idSelecionado();
    if (id == 0)
        return;
    if (!Caixas::confirmar(this, QStringLiteral("Cancelar lançamento"),
            QStringLiteral("Cancelar este lançamento?\n\nEle não será cobrado, mas fica no "
                           "histórico como \"cancelado\".")))
        return;
    // The list is reloaded whatever the outcome, so the table shows what is stored and not what
    // was requested.
    LancamentosLista::cancelar(id);
    carregar();
}

void LancamentosView::excluirLancamento()
{
    // Same sequence as cancelarLancamento(): fix the id, ask, act, reload. Here the row is to be
    // erased, whereas cancelling keeps it in the history.
    const qint64 id = idSelecionado();
    if (id == 0)
        return;
    if (!Caixas::confirmar(this, QStringLiteral("Excluir lançamento"),
            QStringLiteral("Apagar este lançamento?\n\nUse só para um lançamento feito por engano. "
                           "Isso não tem volta.\n(Um aluguel apagado volta a aparecer no \"Gerar o "
                           "mês\".)")))
        return;
    LancamentosLista::excluir(id);
    carregar();
}
