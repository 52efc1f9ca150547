/*
 * Builds the charges screen and keeps the table, the summary and the buttons in step with the
 * chosen mode, month and filters. Changes of mode, month or toggles go through carregar, which
 * reads the database, refills the model and ends in filtrar. filtrar picks the visible rows among
 * those already read, rewrites the summary and ends in atualizarBotoes; typing in the search
 * enters the chain there. It relies on what carregar left in the model, m_anteriores and
 * m_naoLido, so it makes sense only after a load. The actions on an entry start from the id of the
 * selected row.
 */
#include "CobrancasView.h"

#include "AndamentoDaBaixa.h"
#include "AvisoDeDados.h"
#include "BotaoSeta.h"
#include "Caixas.h"
#include "CobrancasListaModelo.h"
#include "Colunas.h"
#include "FaturaTela.h"
#include "Lancamentos.h"
#include "LancamentosServicos.h"
#include "Recebimento.h"
#include "Recibo.h"
#include "ReciboTela.h"
#include "Relogio.h"
#include "TeclaEnter.h"
#include "Telas.h"
#include "Temas.h"
#include "Texto.h"
#include "Usuarios.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

CobrancasView::CobrancasView(QWidget* parent)
    : TelaBase(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->addWidget(Telas::titulo(QStringLiteral("Cobranças"), this));
    auto* dica = new QLabel(
        QStringLiteral("O que está <b>em aberto</b> no mês (use as setas para trocar o mês, ou "
                       "<b>Todos em aberto</b>), com os dias de atraso e a <b>multa e os juros de "
                       "hoje</b> (as taxas do contrato). Quando a pessoa pagar, escolha a linha e "
                       "clique em <b>Receber</b>; o recibo sai em PDF."),
        this);
    dica->setTextFormat(Qt::RichText);
    dica->setWordWrap(true);
    layout->addWidget(dica);

    auto* linha = new QHBoxLayout;
    m_modo = new QComboBox(this);
    m_modo->setObjectName(QStringLiteral("modo"));
    // modoAberto compares this item data and not the visible text, so the label can change freely.
    // The open item has to stay first, because mostrarEmAtraso selects it by index 0.
    m_modo->addItem(QStringLiteral("Em aberto"), QStringLiteral("aberto"));
    m_modo->addItem(QStringLiteral("Recebidos"), QStringLiteral("pago"));
    m_modo->setToolTip(QStringLiteral("Em aberto: o que falta receber. Recebidos: o que entrou no "
                                      "mês (a data do pagamento)."));
    linha->addWidget(m_modo);
    linha->addSpacing(12);
    linha->addWidget(new QLabel(QStringLiteral("Mês:"), this));
    auto* anterior = new BotaoSeta(false, this);
    anterior->setObjectName(QStringLiteral("mesAnterior"));
    anterior->setFixedWidth(34);
    anterior->setToolTip(QStringLiteral("Mês anterior"));
    m_rotuloMes = new QLabel(this);
    m_rotuloMes->setObjectName(QStringLiteral("rotuloMes"));
    m_rotuloMes->setAlignment(Qt::AlignCenter);
    m_rotuloMes->setMinimumWidth(150);
    m_rotuloMes->setStyleSheet(QStringLiteral("font-weight: 600;"));
    auto* proximo = new BotaoSeta(true, this);
    proximo->setObjectName(QStringLiteral("proximoMes"));
    proximo->setFixedWidth(34);
    proximo->setToolTip(QStringLiteral("Próximo mês"));
    linha->addWidget(anterior);
    linha->addWidget(m_rotuloMes);
    linha->addWidget(proximo);
    linha->addSpacing(6);
    m_todos = new QPushButton(QStringLiteral("Todos em aberto"), this);
    m_todos->setObjectName(QStringLiteral("todos"));
    m_todos->setCheckable(true);
    m_todos->setToolTip(QStringLiteral("Mostra tudo o que está em aberto, de qualquer mês.\nAs "
                                       "setas voltam a mostrar um mês só."));
    linha->addWidget(m_todos);
    linha->addSpacing(12);
    m_soAtraso = new QCheckBox(QStringLiteral("Só os em atraso"), this);
    m_soAtraso->setObjectName(QStringLiteral("soAtraso"));
    linha->addWidget(m_soAtraso);
    m_busca = new QLineEdit(this);
    m_busca->setObjectName(QStringLiteral("busca"));
    m_busca->setPlaceholderText(QStringLiteral("Buscar por pessoa ou imóvel"));
    m_busca->setClearButtonEnabled(true);
    linha->addWidget(m_busca, 1);
    layout->addLayout(linha);

    m_modelo = new CobrancasListaModelo(this);
    m_tabela = Telas::tabela(m_modelo, this);
    layout->addWidget(m_tabela, 1);
    m_resumo = new QLabel(this);
    m_resumo->setObjectName(QStringLiteral("resumo"));
    m_resumo->setTextFormat(Qt::RichText);
    // O resumo cresce com os dados (valores, meses, o aviso do mês seguinte):
    // quebra a linha em vez de alargar a tela.
    m_resumo->setWordWrap(true);
    m_resumo->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(m_resumo, &QLabel::linkActivated, this, [this](const QString& link) {
        if (link == QLatin1String("todos")) {
            m_todos->setChecked(true);
        } else if (link == QLatin1String("seguinte") && m_mesSeguinte.isValid()) {
            // Turns the distance between two months into the step mudarMes expects: from November
            // 2024 to February 2025 it is 1 * 12 + 2 - 11 = 3.
            mudarMes(int((m_mesSeguinte.year() - m_mes.year()) * 12 + m_mesSeguinte.month()
                - m_mes.month()));
        }
    });
    layout->addWidget(m_resumo);
    m_andamentoPix = new QLabel(this);
    m_andamentoPix->setObjectName(QStringLiteral("andamentoPix"));
    layout->addWidget(m_andamentoPix);
    // The signal connected further down tells only of later changes, so a run already in progress
    // when the screen opens has to be shown from here.
    mostrarAndamentoPix(
        AndamentoDaBaixa::instancia()->feitos(), AndamentoDaBaixa::instancia()->total());

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    m_receber = Telas::botao(QStringLiteral("Receber..."),
        QStringLiteral("Dá a baixa: data, valor recebido e forma de pagamento"), this);
    m_recibo = Telas::botao(
        QStringLiteral("Recibo (PDF)"), QStringLiteral("Gera o recibo do pagamento em PDF"), this);
    m_fatura = Telas::botao(QStringLiteral("Fatura do mês (PDF)"),
        QStringLiteral("A fatura do mês do contrato (ou da cota) deste lançamento: tudo "
                       "discriminado (aluguel, IPTU, seguros, despesas...), o total, o vencimento "
                       "e o PIX com QR Code. Fica em Documentos."),
        this);
    m_documento = Telas::botao(QStringLiteral("Documento..."),
        QStringLiteral("Emite um documento deste pagamento a partir de um modelo (o recibo com a "
                       "sua logomarca, por exemplo)"),
        this);
    m_desfazer = Telas::botao(QStringLiteral("Desfazer o recebimento"),
        QStringLiteral("Volta o lançamento para \"em aberto\" (recebimento lançado errado)"), this);
    for (QPushButton* b : {m_receber, m_recibo, m_fatura, m_documento, m_desfazer})
        botoes->addWidget(b);
    botoes->addStretch();
    layout->addLayout(botoes);

    const QDate hoje = Relogio::hoje();
    // m_mes is kept on day 1 of the month. carregar uses it as the first day of the period and
    // derives the last day from it.
    m_mes = QDate(hoje.year(), hoje.month(), 1);

    connect(
        AvisoDeDados::instancia(), &AvisoDeDados::dadosRecebidos, this, &CobrancasView::carregar);
    connect(AndamentoDaBaixa::instancia(), &AndamentoDaBaixa::mudou, this,
        &CobrancasView::mostrarAndamentoPix);
    connect(m_modo, &QComboBox::currentIndexChanged, this, &CobrancasView::carregar);
    connect(anterior, &QPushButton::clicked, this, [this] { mudarMes(-1); });
    connect(proximo, &QPushButton::clicked, this, [this] { mudarMes(1); });
    connect(m_todos, &QPushButton::toggled, this, &CobrancasView::carregar);
    connect(m_soAtraso, &QCheckBox::toggled, this, &CobrancasView::carregar);
    // Cada tecla filtra as linhas já lidas, sem voltar ao banco.
    connect(m_busca, &QLineEdit::textChanged, this, &CobrancasView::filtrar);
    // This selection model belongs to the table's current model, and giving the table another
    // model would replace it and lose this connection. Reloading therefore changes the rows inside
    // m_modelo.
    connect(m_tabela->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &CobrancasView::atualizarBotoes);
    TeclaEnter::abrirComEnter(m_tabela);
    // In the received list a double click produces the receipt. In the open list it starts the
    // receiving, but only from level 2 up in "cobrancas"; below that it does nothing.
    connect(m_tabela, &QTableView::doubleClicked, this, [this] {
        if (!modoAberto())
            gerarRecibo();
        else if (Usuarios::nivel(QStringLiteral("cobrancas")) >= 2)
            receber();
    });
    connect(m_receber, &QPushButton::clicked, this, &CobrancasView::receber);
    connect(m_recibo, &QPushButton::clicked, this, &CobrancasView::gerarRecibo);
    connect(m_fatura, &QPushButton::clicked, this, &CobrancasView::gerarFatura);
    connect(m_documento, &QPushButton::clicked, this, &CobrancasView::emitirDocumento);
    connect(m_desfazer, &QPushButton::clicked, this, &CobrancasView::desfazerRecebimento);
    // The first load comes last because it uses every widget above as well as m_mes.
    carregar();
}

bool CobrancasView::modoAberto() const
{
    return m_modo->currentData().toString() == QLatin1String("aberto");
}

bool CobrancasView::porMes() const
{
    // The received list goes by month even if m_todos is still checked, since that button keeps
    // its state while hidden.
    return !modoAberto() || !m_todos->isChecked();
}

// Reads everything the current mode and month need and refills the model. A failed read still
// replaces the rows, with an empty list, so nothing from the previous month stays on screen under
// the new title.
void CobrancasView::carregar()
{
    const bool aberto = modoAberto();
    const bool mes = porMes();
    m_rotuloMes->setText(CobrancasLista::textoMes(m_mes));
    m_rotuloMes->setEnabled(mes);
    m_todos->setVisible(aberto);
    m_soAtraso->setVisible(aberto);
    // Taken once per load, so that the delays, the statuses and the earlier months all use the
    // same day, even when the load crosses midnight.
    m_hoje = Relogio::hoje();
    // Last day of the month whatever its length: 1 February 2024 plus a month is 1 March, and one
    // day less is 29 February.
    const QDate ultimo = m_mes.addMonths(1).addDays(-1);
    // Cleared on every load, otherwise the line of an earlier month would remain when switching to
    // the received or to all open.
    m_anteriores.clear();
    // With all months listed the earlier ones are already in the table, so the extra line is
    // needed only for a single month.
    if (aberto && mes) {
        CobrancasLista::Anteriores ant;
        QString erroAnteriores;
        // When this read fails, its place in the summary is taken by the error, and the list
        // itself still loads.
        m_anteriores = CobrancasLista::anteriores(m_mes, m_hoje, &ant, &erroAnteriores)
            ? CobrancasLista::linhaAnteriores(ant)
            : CobrancasLista::linhaNaoLida(erroAnteriores);
    }
    bool leu = false;
    QString erro;
    // Two invalid dates lift the limits of the period, which is how all the open entries are asked
    // for.
    m_modelo->trocar(CobrancasLista::carregar(!aberto, mes ? m_mes : QDate(),
                         mes ? ultimo : QDate(), m_hoje, &leu, &erro),
        aberto, m_hoje);
    m_naoLido = leu ? QString() : erro;
    m_tabela->setColumnHidden(4, !aberto);
    Colunas::restaurar(m_tabela);
    // Os maiores valores de cada coluna de dinheiro cabem sem corte.
    qint64 maiores[3] = {0, 0, 0};
    // The largest values come from all the rows read, not just the visible ones, so a column also
    // fits the rows that show up when the search is cleared.
    const QList<CobrancasLista::Linha>& linhas = m_modelo->linhas();
    for (int i = 0; i < linhas.size(); ++i) {
        maiores[0] = std::max(maiores[0], linhas.at(i).valor);
        maiores[1] = std::max(maiores[1], m_modelo->encargos(i));
        maiores[2] = std::max(maiores[2], linhas.at(i).atraso.total);
    }
    // maiores[0], [1] and [2] belong to columns 5, 6 and 7: value, charges and total. With no rows
    // they stay at 0.
    for (int i = 0; i < 3; ++i)
        Telas::caber(m_tabela, 5 + i, Texto::dinheiro(maiores[i]));
    Colunas::caberInteiras(m_tabela, {5, 6, 7, 8});
    Colunas::caberNaLargura(m_tabela, {0, 1, 2});
    filtrar();
}

void CobrancasView::filtrar()
{
    const bool aberto = modoAberto();
    // The checkbox keeps its state while hidden, so it must be ignored in the received list; no
    // row there has days of delay and all of them would vanish.
    const bool soAtraso = aberto && m_soAtraso->isChecked();
    const QString busca = m_busca->text().trimmed();
    const QList<CobrancasLista::Linha>& linhas = m_modelo->linhas();
    // One flag per row read, in the same order as the model's rows. They start as false, so a row
    // skipped by the loop stays hidden.
    QList<bool> mostrar(linhas.size(), false);
    int n = 0;
    qint64 soma = 0;
    int atrasados = 0;
    qint64 somaAtrasados = 0;
    for (int i = 0; i < linhas.size(); ++i) {
        const CobrancasLista::Linha& l = linhas.at(i);
        const int dias = m_modelo->dias(i);
        if (!CobrancasLista::casa(l, busca) || (soAtraso && dias < 1))
            continue;
        mostrar[i] = true;
        ++n;
        soma += l.atraso.total;
        // Late rows count in both sums. With totals of 1000 on time and 1050 late, soma is 2050
        // and somaAtrasados 1050; with only the late ones shown, both are 1050.
        if (dias >= 1) {
            ++atrasados;
            somaAtrasados += l.atraso.total;
        }
    }
    // Sem escolha depois do filtro, como antes.
    m_modelo->filtrar(mostrar);
    // An empty month tells resumoAbertos that the list covers all months.
    const QString mes = porMes() ? m_rotuloMes->text() : QString();
    // Mês vazio logo depois de gerar: os lançamentos dele vencem no mês seguinte.
    QString seguintes;
    // Asked only when the month itself is empty. With a search or the late filter active, zero
    // rows may just mean that nothing matched.
    if (aberto && porMes() && n == 0 && busca.isEmpty() && !soAtraso) {
        CobrancasLista::Seguintes seg;
        QString erroSeguintes;
        if (CobrancasLista::seguintes(m_mes.addMonths(1).addDays(-1), &seg, &erroSeguintes)) {
            seguintes = CobrancasLista::linhaSeguintes(seg);
            // Stored together with the text, so that the link jumps to the same month it names.
            m_mesSeguinte = seg.primeiroMes;
        } else {
            seguintes = CobrancasLista::linhaNaoLida(erroSeguintes);
        }
    }
    // A failed read takes over the whole summary, because the empty list would otherwise be
    // announced as nothing being open. The error is escaped since the label shows rich text.
    m_resumo->setText(!m_naoLido.isEmpty()
            ? m_naoLido.toHtmlEscaped()
            : Temas::legivelNoHtml(aberto
                    ? CobrancasLista::resumoAbertos(n, mes, soma, atrasados, somaAtrasados)
                        + m_anteriores + seguintes
                    : CobrancasLista::resumoRecebidos(n, m_rotuloMes->text(), soma)));
    // Filtering changes the selection, so the buttons have to be checked against it again.
    atualizarBotoes();
}

void CobrancasView::mostrarAndamentoPix(int feitos, int total)
{
    m_andamentoPix->setVisible(total > 0);
    if (total > 0)
        m_andamentoPix->setText(
            QStringLiteral("Baixando %1 de %2 pagamentos…").arg(feitos).arg(total));
}

void CobrancasView::mostrarEmAtraso()
{
    // Each of these three controls reloads the list when it changes. With their signals held back,
    // the explicit carregar below is the only read. The previous states are put back afterwards,
    // instead of plain false, so a block that was already in place survives.
    const bool a = m_modo->blockSignals(true);
    const bool b = m_todos->blockSignals(true);
    const bool c = m_soAtraso->blockSignals(true);
    m_modo->setCurrentIndex(0);
    m_todos->setChecked(true);
    m_soAtraso->setChecked(true);
    carregar();
    m_modo->blockSignals(a);
    m_todos->blockSignals(b);
    m_soAtraso->blockSignals(c);
}

qint64 CobrancasView::idSelecionado() const
{
    return Telas::idDaLinha(m_tabela);
}

// Moves by any number of months, backwards when negative, and returns to the single month view.
// The button is unchecked in silence because its signal would cause a second load.
void CobrancasView::mudarMes(int meses)
{
    m_mes = m_mes.addMonths(meses);
    const bool antes = m_todos->blockSignals(true);
    m_todos->setChecked(false);
    m_todos->blockSignals(antes);
    carregar();
}

// The mode decides which buttons exist and the selection decides whether they can be used. The
// invoice is available in both modes, so its visibility is not touched here.
void CobrancasView::atualizarBotoes()
{
    const bool aberto = modoAberto();
    m_receber->setVisible(aberto);
    m_recibo->setVisible(!aberto);
    m_documento->setVisible(!aberto);
    m_desfazer->setVisible(!aberto);
    const bool escolhido = idSelecionado() > 0;
    for (QPushButton* b : {m_receber, m_recibo, m_fatura, m_documento, m_desfazer})
        b->setEnabled(escolhido);
}

// An id of 0 means no row is chosen and nothing happens. The double click also comes here
// directly, without going through the button's enabled state.
void CobrancasView::gerarRecibo()
{
    if (const qint64 id = idSelecionado())
        ReciboTela::gerar(this, id);
}

void CobrancasView::gerarFatura()
{
    if (const qint64 id = idSelecionado())
        FaturaTela::gerar(this, id);
}

// The entry's label is read first because it goes along to the document. If that fails, the
// technical error goes to the log, the user gets a plain message and nothing is issued.
void CobrancasView::emitirDocumento()
{
    const qint64 id = idSelecionado();
    if (!id)
        return;
    bool leu = false;
    QString erro;
    const QString rotulo = Lancamentos::rotulo(id, &leu, &erro);
    if (!leu) {
        qWarning().noquote() << "[Cobranca] rótulo do lançamento" << id << "não lido:" << erro;
        Caixas::alertar(this, QStringLiteral("Documento"),
            QStringLiteral("Não foi possível ler o lançamento para o documento. Nada foi "
                           "emitido; tente de novo."));
        return;
    }
    // A false result is shown to the user as the feature not being available yet.
    if (!LancamentosServicos::emitir(this, QStringLiteral("lancamento"), id, rotulo))
        Caixas::informar(this, QStringLiteral("Documento"),
            QStringLiteral(
                "A emissão de documentos a partir de modelos ainda não está disponível."));
}
