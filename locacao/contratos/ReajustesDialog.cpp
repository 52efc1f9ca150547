/*
 * Shows the contracts due in one month, takes a percentage per index and applies the adjustment to
 * the ticked rows. Table rows and `m_candidatos` share the same positions, so a row number is
 * enough to find its contract. Changing the month reloads both through `carregar`, and edits to a
 * box or a tick go to `recalcular`, which rewrites the derived columns, the note and the apply
 * button. Because `recalcular` replaces the whole note, search errors and apply results are
 * written after it has run. `m_origem` holds the period behind each percentage that came from the
 * Banco Central and loses the entry once that box is edited.
 */
#include "ReajustesDialog.h"

#include "BotaoSeta.h"
#include "Caixas.h"
#include "Colunas.h"
#include "Relogio.h"
#include "Telas.h"
#include "Temas.h"
#include "Texto.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace {

// Each code gets its own box and is the key in `m_caixas`, so it must be spelled as the contracts
// store it; otherwise `percentualDe` finds no box and returns 0.
const QStringList kIndices = {QStringLiteral("IGP-M"), QStringLiteral("IPCA"),
    QStringLiteral("INPC"), QStringLiteral("IVAR")};
// Each code here needs a number in `serieSgs`. IVAR has none, so searching for it would only add
// an error to the note.
const QStringList kDoBancoCentral
    = {QStringLiteral("IGP-M"), QStringLiteral("IPCA"), QStringLiteral("INPC")};

// Enabled is the only flag, so the cell can be neither selected nor edited. The item has no owner
// until the caller hands it to the table with `setItem`.
QTableWidgetItem* celula(const QString& texto, bool direita = false)
{
    auto* item = new QTableWidgetItem(texto);
    item->setFlags(Qt::ItemIsEnabled);
    if (direita)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// The lines carry property descriptions and error texts into a rich-text label, so each one is
// escaped before the joining `<br>` is added; escaping afterwards would turn the breaks into
// visible text.
QString linhasEscapadas(const QStringList& linhas)
{
    QStringList escapadas;
    for (const QString& l : linhas)
        escapadas << l.toHtmlEscaped();
    return escapadas.join(QStringLiteral("<br>"));
}

} // namespace

ReajustesDialog::ReajustesDialog(QWidget* parent)
    : QDialog(parent)
    , m_rede(new QNetworkAccessManager(this))
{
    setWindowTitle(QStringLiteral("Reajustes do mês"));
    resize(980, 560);
    const QDate hoje = Relogio::hoje();
    // The month is kept as its first day, because the search callback compares months by plain
    // date equality.
    m_mes = QDate(hoje.year(), hoje.month(), 1);

    auto* v = new QVBoxLayout(this);
    auto* explicacao = new QLabel(
        QStringLiteral("Os contratos que fazem <b>aniversário</b> no mês (12 meses ou mais, sem "
                       "reajuste nos últimos 10 meses). Informe o percentual de cada índice (ou "
                       "<b>Buscar no Banco Central</b>: o acumulado dos 12 meses publicados até o "
                       "mês anterior), confira o novo aluguel e clique em <b>Aplicar</b>. O novo "
                       "valor vale a partir do próximo <b>Gerar o mês</b>."),
        this);
    explicacao->setTextFormat(Qt::RichText);
    explicacao->setWordWrap(true);
    v->addWidget(explicacao);

    auto* linhaMes = new QHBoxLayout;
    linhaMes->addWidget(new QLabel(QStringLiteral("Mês do reajuste:"), this));
    auto* anterior = new BotaoSeta(false, this);
    anterior->setObjectName(QStringLiteral("mesAnterior"));
    anterior->setFixedWidth(34);
    m_rotuloMes = new QLabel(this);
    m_rotuloMes->setObjectName(QStringLiteral("rotuloMes"));
    m_rotuloMes->setAlignment(Qt::AlignCenter);
    m_rotuloMes->setMinimumWidth(150);
    m_rotuloMes->setStyleSheet(QStringLiteral("font-weight: 600;"));
    auto* proximo = new BotaoSeta(true, this);
    proximo->setObjectName(QStringLiteral("mesSeguinte"));
    proximo->setFixedWidth(34);
    linhaMes->addWidget(anterior);
    linhaMes->addWidget(m_rotuloMes);
    linhaMes->addWidget(proximo);
    linhaMes->addStretch();
    v->addLayout(linhaMes);

    auto* linhaIndices = new QHBoxLayout;
    for (const QString& indice : kIndices) {
        linhaIndices->addWidget(new QLabel(indice + QLatin1Char(':'), this));
        auto* caixa = new QDoubleSpinBox(this);
        caixa->setObjectName(QStringLiteral("percentual ") + indice);
        // Zero lies inside this range, so an untouched box stays at 0, which the note reports as a
        // missing percentage. Four decimals match the precision that `compor` returns and
        // `novoAluguel` works with.
        caixa->setRange(-50, 100);
        caixa->setDecimals(4);
        caixa->setSuffix(QStringLiteral(" %"));
        caixa->setToolTip(
            QStringLiteral("A variação acumulada do %1 nos últimos 12 meses").arg(indice));
        caixa->setValue(0);
        m_caixas.insert(indice, caixa);
        linhaIndices->addWidget(caixa);
        linhaIndices->addSpacing(8);
        // Connected only after the box has its initial value: `recalcular` uses the table, note
        // and button, which are created further down. An edited number no longer comes from the
        // Banco Central, so its period is dropped before the note is rebuilt.
        connect(caixa, &QDoubleSpinBox::valueChanged, this, [this, indice] {
            m_origem.remove(indice);
            recalcular();
        });
    }
    linhaIndices->addStretch();
    m_buscar = new QPushButton(QStringLiteral("Buscar no Banco Central"), this);
    m_buscar->setToolTip(QStringLiteral(
        "Busca o IGP-M, o IPCA e o INPC na API pública do Banco Central (o IVAR não está lá)"));
    linhaIndices->addWidget(m_buscar);
    v->addLayout(linhaIndices);

    m_tabela = new QTableWidget(0, 7, this);
    m_tabela->setObjectName(QStringLiteral("tabelaReajustes"));
    m_tabela->setHorizontalHeaderLabels({QString(), QStringLiteral("Imóvel"),
        QStringLiteral("Locatário(s)"), QStringLiteral("Índice"), QStringLiteral("Aluguel atual"),
        QStringLiteral("Reajuste"), QStringLiteral("Novo aluguel")});
    m_tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tabela->setSelectionMode(QAbstractItemView::NoSelection);
    m_tabela->verticalHeader()->hide();
    m_tabela->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    v->addWidget(m_tabela, 1);

    m_nota = new QLabel(this);
    m_nota->setObjectName(QStringLiteral("nota"));
    m_nota->setTextFormat(Qt::RichText);
    m_nota->setWordWrap(true);
    v->addWidget(m_nota);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    m_aplicar = new QPushButton(QStringLiteral("Aplicar os marcados"), this);
    m_aplicar->setObjectName(QStringLiteral("aplicar"));
    auto* fechar = new QPushButton(QStringLiteral("Fechar"), this);
    botoes->addWidget(m_aplicar);
    botoes->addWidget(fechar);
    v->addLayout(botoes);

    connect(anterior, &QPushButton::clicked, this, [this] { irParaMes(m_mes.addMonths(-1)); });
    connect(proximo, &QPushButton::clicked, this, [this] { irParaMes(m_mes.addMonths(1)); });
    connect(m_buscar, &QPushButton::clicked, this, &ReajustesDialog::buscarNoBancoCentral);
    connect(m_aplicar, &QPushButton::clicked, this, &ReajustesDialog::aplicar);
    connect(fechar, &QPushButton::clicked, this, &QDialog::accept);
    // Comes last because loading fills the table and then updates the note and the apply button,
    // all of which must exist by now.
    carregar();
}

// Percentages stay in their boxes when the month changes; only their recorded periods go. They are
// cleared before `carregar`, whose call to `recalcular` would otherwise print them under the new
// month.
void ReajustesDialog::irParaMes(const QDate& mes)
{
    if (!mes.isValid())
        return;
    m_mes = QDate(mes.year(), mes.month(), 1);
    m_origem.clear();
    carregar();
}

void ReajustesDialog::carregar()
{
    m_rotuloMes->setText(Reajustes::mesPorExtenso(m_mes));
    m_candidatos = Reajustes::contratosDoMes(m_mes, &m_lido);
    if (!m_lido) {
        // Sem a lista não há o que reajustar: nada se aplica.
        Telas::naoLida(m_tabela, QStringLiteral("Não foi possível ler os contratos do mês."));
        recalcular();
        return;
    }
    // Spans are cleared and the rows dropped to zero first, so that no merged cell, tick box or
    // item of the previous content survives into the new list.
    m_tabela->clearSpans();
    m_tabela->setRowCount(0);
    m_tabela->setRowCount(int(m_candidatos.size()));
    for (int i = 0; i < m_candidatos.size(); ++i) {
        const Reajustes::Candidato& c = m_candidatos.at(i);
        auto* marca = new QCheckBox(m_tabela);
        // Ticked before the signal is connected. Otherwise `toggled` would run `recalcular` on a
        // half-built table, where columns 5 and 6 still have no items to write to.
        marca->setChecked(true);
        connect(marca, &QCheckBox::toggled, this, &ReajustesDialog::recalcular);
        m_tabela->setCellWidget(i, 0, marca);
        m_tabela->setItem(i, 1, celula(c.imovel));
        m_tabela->setItem(i, 2, celula(c.locatarios));
        m_tabela->setItem(i, 3, celula(c.indice));
        m_tabela->setItem(i, 4, celula(Texto::dinheiro(c.aluguel), true));
        m_tabela->setItem(i, 5, celula(QString(), true));
        m_tabela->setItem(i, 6, celula(QString(), true));
    }
    Colunas::restaurar(m_tabela);
    // Set again after the column restore, so that the property column still takes up the spare
    // width.
    m_tabela->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    recalcular();
}

double ReajustesDialog::percentualDe(const QString& indice) const
{
    const QDoubleSpinBox* caixa = m_caixas.value(indice);
    return caixa ? caixa->value() : 0.0;
}

// Returns row numbers in ascending order, which are also valid positions in `m_candidatos`. Rows
// without a tick box in column 0 are passed over.
QList<int> ReajustesDialog::marcadas() const
{
    QList<int> linhas;
    for (int i = 0; i < m_tabela->rowCount(); ++i)
        if (const auto* marca = qobject_cast<QCheckBox*>(m_tabela->cellWidget(i, 0));
            marca && marca->isChecked())
            linhas << i;
    return linhas;
}

void ReajustesDialog::recalcular()
{
    bool falta = false;
    const QList<int> linhas = marcadas();
    // The second bound matters after a failed read: the candidate list is then empty, so the loop
    // never touches items of a table that was not filled with contracts.
    for (int i = 0; i < m_tabela->rowCount() && i < m_candidatos.size(); ++i) {
        const Reajustes::Candidato& c = m_candidatos.at(i);
        const double pct = percentualDe(c.indice);
        m_tabela->item(i, 5)->setText(
            Texto::percentual(pct, Texto::Percentual::QuatroCasas) + QStringLiteral(" %"));
        QTableWidgetItem* novo = m_tabela->item(i, 6);
        novo->setText(Texto::dinheiro(Reajustes::novoAluguel(c.aluguel, pct)));
        QFont fonte = novo->font();
        fonte.setWeight(QFont::Bold);
        novo->setFont(fonte);
        // Half of the fourth decimal place, so a percentage displayed as 0.0000 counts as missing.
        // Only ticked rows raise the warning, and a contract whose index has no box raises it too,
        // since its percentage is 0.
        if (linhas.contains(i) && std::abs(pct) < 0.00005)
            falta = true;
    }

    QString nota;
    if (!m_lido)
        nota = QStringLiteral("Não foi possível ler os contratos de %1; nada foi reajustado.")
                   .arg(Reajustes::mesPorExtenso(m_mes));
    else if (m_tabela->rowCount() == 0)
        nota = QStringLiteral("Nenhum contrato faz aniversário em %1 (ou já foi reajustado).")
                   .arg(Reajustes::mesPorExtenso(m_mes));
    else if (falta)
        nota = Temas::legivelNoHtml(
            QStringLiteral("<span style='color:#b08900'>Falta o percentual de algum índice "
                           "marcado (está em 0).</span>"));
    // Appended to whichever message was chosen above, so a missing percentage and the fetched
    // periods can appear together. The map keeps the indexes in alphabetical order, for example
    // "INPC: 05/2023 a 04/2024 · IPCA: 05/2023 a 04/2024".
    if (!m_origem.isEmpty()) {
        QStringList partes;
        for (auto it = m_origem.cbegin(); it != m_origem.cend(); ++it)
            partes << it.key() + QStringLiteral(": ") + it.value();
        if (!nota.isEmpty())
            nota += QStringLiteral("<br>");
        nota += QStringLiteral("Do Banco Central (acumulado de ")
            + partes.join(QStringLiteral(" · ")) + QStringLiteral(").");
    }
    m_nota->setText(nota);

    // Blocks applying both after a failed read and when nothing is ticked; each tick change comes
    // back through here.
    m_aplicar->setEnabled(m_lido && !linhas.isEmpty());
    m_aplicar->setText(linhas.size() == 1
            ? QStringLiteral("Aplicar o marcado")
            : QStringLiteral("Aplicar os %1 marcados").arg(linhas.size()));
}

// Starts one request per index and returns without waiting. The callbacks share a counter, and the
// one that brings it to zero turns the button back on and writes the final note.
void ReajustesDialog::buscarNoBancoCentral()
{
    m_buscar->setEnabled(false);
    m_nota->setText(QStringLiteral("⏳ Buscando no Banco Central..."));
    struct Busca
    {
        int pendentes = 0;
        QStringList erros;
    };
    // Shared ownership keeps the counter and the errors alive until the last callback is gone,
    // well after this method has returned.
    auto busca = std::make_shared<Busca>();
    // A busca é do mês de agora: se o mês mudar antes da resposta, ela cai
    // (não é o acumulado do mês que a tela passou a mostrar).
    const QDate mesDaBusca = m_mes;
    for (const QString& indice : kDoBancoCentral) {
        ++busca->pendentes;
        // The callback may outlive the dialog, so it holds a guarded pointer that becomes null on
        // destruction and is tested before each use.
        QPointer<ReajustesDialog> guarda(this);
        Reajustes::buscarSerie(m_rede, indice, mesDaBusca,
            [guarda, busca, indice, mesDaBusca](
                bool ok, double percentual, const QString& periodo, const QString& erro) {
                // Compares with the month shown now. Leaving the month and coming back before the
                // reply arrives still makes it valid.
                const bool vale = guarda && guarda->m_mes == mesDaBusca;
                if (vale) {
                    if (ok) {
                        QDoubleSpinBox* caixa = guarda->m_caixas.value(indice);
                        // With signals on, `setValue` would trigger the handler that removes the
                        // period from `m_origem` and would recalculate once per index. The single
                        // `recalcular` at the end covers all the boxes.
                        const QSignalBlocker bloqueio(caixa);
                        caixa->setValue(percentual);
                        guarda->m_origem.insert(indice, periodo);
                    } else {
                        busca->erros << indice + QStringLiteral(": ") + erro;
                    }
                } else if (guarda) {
                    qInfo() << "[Reajustes] resposta do" << indice << "de"
                            << mesDaBusca.toString(QStringLiteral("MM/yyyy"))
                            << "descartada: o mês mudou";
                }
                // Discarded and failed replies count down too; without that the button would stay
                // disabled after a month change.
                if (--busca->pendentes > 0 || !guarda)
                    return;
                guarda->m_buscar->setEnabled(true);
                // Replaces the "Buscando" text with the regular note, so the errors have to be
                // appended after this call.
                guarda->recalcular();
                if (!busca->erros.isEmpty())
                    guarda->m_nota->setText(guarda->m_nota->text()
                        + Temas::legivelNoHtml(QStringLiteral("<br><span style='color:#d64545'>"))
                        + linhasEscapadas(busca->erros) + QStringLiteral("</span>"));
            });
    }
}

void ReajustesDialog::aplicar()
{
    const QList<int> linhas = marcadas();
    if (linhas.isEmpty())
        return;
    QStringList resumo;
    for (int i : linhas) {
        const Reajustes::Candidato& c = m_candidatos.at(i);
        const double pct = percentualDe(c.indice);
        // The five texts go into one `arg` call, which replaces all markers in a single pass; a
        // "%1" inside a property description is therefore left as it is. The amounts come from the
        // loaded list, while `Reajustes::aplicar` starts again from the stored rent.
        resumo << QStringLiteral("%1: %2 → %3 (%4 %5%)")
                      .arg(c.imovel, Texto::dinheiro(c.aluguel),
                          Texto::dinheiro(Reajustes::novoAluguel(c.aluguel, pct)), c.indice,
                          Texto::percentual(pct, Texto::Percentual::QuatroCasas));
    }
    const QString quais = linhas.size() == 1
        ? QStringLiteral("este contrato")
        : QStringLiteral("estes %1 contratos").arg(linhas.size());
    if (!Caixas::confirmar(this, QStringLiteral("Aplicar os reajustes"),
            QStringLiteral("Reajustar %1?\n\n%2\n\nO novo aluguel vale a partir do próximo "
                           "\"Gerar o mês\" (o que já foi lançado não muda).")
                .arg(quais, resumo.join(QLatin1Char('\n')))))
        return;

    // Os ids e códigos antes de gravar: a tabela é refeita depois.
    const QDate hoje = Relogio::hoje();
    int certos = 0;
    QStringList falhas;
    for (int i : linhas) {
        const Reajustes::Candidato c = m_candidatos.at(i);
        QString erro;
        // Each contract has its own transaction, so a refusal leaves the others adjusted and is
        // only added to the failures. The period is empty when the percentage was typed.
        if (Reajustes::aplicar(c.idContrato, c.indice, percentualDe(c.indice),
                m_origem.value(c.indice), hoje, &erro))
            ++certos;
        else
            falhas << c.imovel + QStringLiteral(": ") + erro;
    }
    // Reloads before the result is written, since `recalcular` would overwrite the note. Contracts
    // whose new adjustment date falls within 10 months of the month shown leave the list.
    carregar();
    QString nota = certos == 1 ? QStringLiteral("✅ 1 contrato reajustado.")
                               : QStringLiteral("✅ %1 contratos reajustados.").arg(certos);
    nota += QStringLiteral(" Para avisar o inquilino: Contratos → Documento... → \"Comunicado de "
                           "reajuste do aluguel\".");
    if (!falhas.isEmpty())
        nota += Temas::legivelNoHtml(QStringLiteral("<br><span style='color:#d64545'>"))
            + linhasEscapadas(falhas) + QStringLiteral("</span>");
    m_nota->setText(nota);
}
