/*
 * Shows one month of cash movements as a table with a running balance, and a summary of the totals
 * below it. The month arrows, the forecast checkbox and the constructor all end in the same load,
 * which reads the month again and refills the table, so nothing is kept between loads but the
 * chosen month and the checkbox. A failed read leaves the table empty and puts the error in the
 * summary.
 */
#include "FluxoCaixaView.h"

#include "BotaoSeta.h"
#include "Colunas.h"
#include "Lancamentos.h"
#include "Relogio.h"
#include "Repasses.h"
#include "Telas.h"
#include "Texto.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Telas;

FluxoCaixaView::FluxoCaixaView(QWidget* parent)
    : TelaBase(parent)
    , m_mes(QDate(Relogio::hoje().year(), Relogio::hoje().month(), 1))
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(18, 14, 18, 14);
    v->addWidget(titulo(QStringLiteral("Fluxo de caixa"), this));
    v->addWidget(introducao(
        QStringLiteral("O dinheiro da imobiliária no mês, dia a dia: as <b>entradas</b> (o que os "
                       "inquilinos pagaram) e as <b>saídas</b> (as contas pagas: repasses, "
                       "fornecedores, escritório), com o saldo. Marque <b>previsto</b> para ver "
                       "também o que falta receber e pagar no mês. Os condomínios ficam de fora (o "
                       "dinheiro é deles: veja o balancete de cada um)."),
        this));
    auto* linha = new QHBoxLayout;
    m_previsto = new QCheckBox(QStringLiteral("Mostrar o previsto (a receber e a pagar)"), this);
    // Checked before the signal is connected below: a load at this point would use the table and
    // summary before they exist.
    m_previsto->setChecked(true);
    const LinhaDoMes setas = linhaDoMes(linha, this, false);
    m_rotuloMes = setas.rotulo;
    linha->addSpacing(16);
    linha->addWidget(m_previsto);
    linha->addStretch();
    v->addLayout(linha);
    m_tabela = new QTableWidget(0, 5, this);
    m_tabela->setHorizontalHeaderLabels({QStringLiteral("Data"), QStringLiteral("Descrição"),
        QStringLiteral("Entrada"), QStringLiteral("Saída"), QStringLiteral("Saldo")});
    m_tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tabela->verticalHeader()->hide();
    v->addWidget(m_tabela, 1);
    m_resumo = new QLabel(this);
    m_resumo->setObjectName(QStringLiteral("resumo"));
    m_resumo->setTextFormat(Qt::RichText);
    m_resumo->setWordWrap(true);
    v->addWidget(m_resumo);
    connect(setas.antes, &QPushButton::clicked, this, [this] { mudarMes(-1); });
    connect(setas.depois, &QPushButton::clicked, this, [this] { mudarMes(1); });
    connect(m_previsto, &QCheckBox::toggled, this, &FluxoCaixaView::carregar);
    carregar();
}

void FluxoCaixaView::mudarMes(int meses)
{
    // The month is held as its first day, so stepping never meets a day the next month lacks.
    m_mes = m_mes.addMonths(meses);
    carregar();
}

void FluxoCaixaView::carregar()
{
    m_rotuloMes->setText(
        Lancamentos::competenciaPorExtenso(m_mes.toString(QStringLiteral("yyyy-MM"))));
    const bool comPrevisto = m_previsto->isChecked();
    bool ok = false;
    QString erro;
    const QList<Movimento> lista = FluxoCaixa::movimentos(m_mes, comPrevisto, &ok, &erro);
    // Cleared before the result is looked at, so a failed read can't leave another month's rows
    // under the new month label.
    m_tabela->setRowCount(0);
    if (!ok) {
        // The label shows rich text, so the message is escaped to keep a character such as < from
        // being taken as markup.
        m_resumo->setText(
            QStringLiteral("<span style='color:#d64545'>%1</span>").arg(erro.toHtmlEscaped()));
        return;
    }
    m_tabela->setRowCount(lista.size());
    qint64 saldo = 0, entrou = 0, saiu = 0, aReceber = 0, aPagar = 0;
    for (int i = 0; i < lista.size(); ++i) {
        const Movimento& m = lista[i];
        // The balance starts from zero each month and counts forecast rows too, while the totals
        // keep them apart. Receiving 100000, paying 30000 and expecting 50000 gives balances of
        // 100000, 70000 and 120000; the summary shows 70000 for the month and 120000 as forecast.
        saldo += m.entrada - m.saida;
        (m.previsto ? aReceber : entrou) += m.entrada;
        (m.previsto ? aPagar : saiu) += m.saida;
        const QList<QTableWidgetItem*> celulas
            = {celula(m.data.toString(QStringLiteral("dd/MM/yyyy"))), celula(m.descricao),
                celula(m.entrada > 0 ? Texto::dinheiro(m.entrada) : QString(), true),
                celula(m.saida > 0 ? Texto::dinheiro(m.saida) : QString(), true),
                celula(Texto::dinheiro(saldo), true)};
        for (int c = 0; c < celulas.size(); ++c) {
            if (m.previsto)
                celulas[c]->setForeground(QColor(QStringLiteral("#b08900")));
            // The table takes ownership of the item and deletes it when the rows are cleared on
            // the next load.
            m_tabela->setItem(i, c, celulas[c]);
        }
    }
    Colunas::restaurar(m_tabela);
    // Comes after the restore so that the description column ends up stretched whatever that call
    // set.
    m_tabela->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    QString resumo
        = QStringLiteral("Entrou: <b>%1</b> · Saiu: <b>%2</b> · Saldo do mês: <b>%3</b>")
              .arg(Texto::dinheiro(entrou), Texto::dinheiro(saiu), Texto::dinheiro(entrou - saiu));
    if (comPrevisto)
        resumo += QStringLiteral("<br><span style='color:#b08900'>Previsto: a receber %1 · a "
                                 "pagar %2 · saldo previsto %3</span>")
                      .arg(Texto::dinheiro(aReceber), Texto::dinheiro(aPagar),
                          Texto::dinheiro(entrou - saiu + aReceber - aPagar));
    m_resumo->setText(resumo);
}
