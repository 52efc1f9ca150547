/*
 * Shows the year's owners or tenants in a table and issues the PDF of the selected one. Changing
 * the year or the mode runs carregar, which recalculates `lista` and rebuilds the rows from it.
 * Each row keeps its position in `lista`, and emitirInforme uses that to find the person, so list
 * and table must be replaced together.
 */
#include "InformeIrView.h"
#include "Colunas.h"
#include "DimobDialog.h"
#include "InformeIrTela.h"
#include "ModelosDocumento.h"
#include "TeclaEnter.h"
#include "TelaBase.h"
#include "Telas.h"
#include "Texto.h"

#include <QBrush>
#include <QColor>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// As larguras de cada coluna enquanto o programa roda, uma lista por visão.
QList<int>& largurasLembradas(bool proprietarios)
{
    // The modes have six and four columns under different titles, so one list of widths could not
    // serve both.
    static QList<int> deProprietarios, deInquilinos;
    return proprietarios ? deProprietarios : deInquilinos;
}

void larguraDoTexto(QPushButton* b)
{
    Telas::ajustarLargura(b);
}

} // namespace

InformeIrView::InformeIrView(QWidget* parent, const QDate& hoje)
    : TelaBase(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 14);

    auto* titulo = TelaBase::rotuloTitulo(QStringLiteral("Informe para o Imposto de Renda"), this);
    layout->addWidget(titulo);

    auto* introducao = new QLabel(
        QStringLiteral("Os aluguéis do ano, para a declaração: o <b>informe de rendimentos</b> de "
                       "cada proprietário (aluguel recebido, taxa de administração e líquido, mês "
                       "a mês) e o <b>comprovante de aluguéis pagos</b> de cada inquilino. Escolha "
                       "o ano e a pessoa e clique em <b>Informe (PDF)</b>."),
        this);
    introducao->setTextFormat(Qt::RichText);
    introducao->setWordWrap(true);
    layout->addWidget(introducao);

    auto* filtros = new QHBoxLayout;
    filtros->addWidget(new QLabel(QStringLiteral("Ano:"), this));
    spinAno = new QSpinBox(this);
    spinAno->setObjectName(QStringLiteral("spinAno"));
    spinAno->setRange(2000, 2100);
    // Up to June the year to declare is taken to be the previous one: 10 March 2025 opens on 2024,
    // and 1 August 2025 opens on 2025.
    spinAno->setValue(hoje.month() <= 6 ? hoje.year() - 1 : hoje.year());
    spinAno->setToolTip(QStringLiteral("O ano-calendário (o da declaração do ano seguinte)"));
    filtros->addWidget(spinAno);
    filtros->addSpacing(12);
    comboModo = new QComboBox(this);
    comboModo->setObjectName(QStringLiteral("comboModo"));
    comboModo->addItem(
        QStringLiteral("Proprietários (rendimentos)"), QStringLiteral("proprietario"));
    comboModo->addItem(QStringLiteral("Inquilinos (aluguéis pagos)"), QStringLiteral("inquilino"));
    filtros->addWidget(comboModo);
    filtros->addStretch();
    layout->addLayout(filtros);

    tabela = new QTableWidget(this);
    tabela->setObjectName(QStringLiteral("tabela"));
    tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabela->setSelectionMode(QAbstractItemView::SingleSelection);
    tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabela->verticalHeader()->hide();
    tabela->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(tabela, 1);

    labelResumo = new QLabel(this);
    labelResumo->setObjectName(QStringLiteral("labelResumo"));
    labelResumo->setTextFormat(Qt::RichText);
    layout->addWidget(labelResumo);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botaoInforme = new QPushButton(QStringLiteral("Informe (PDF)..."), this);
    botaoInforme->setToolTip(QStringLiteral("Gera o PDF da pessoa escolhida (fica em Documentos)"));
    larguraDoTexto(botaoInforme);
    botoes->addWidget(botaoInforme);
    auto* botaoDimob = new QPushButton(QStringLiteral("DIMOB (arquivo)..."), this);
    botaoDimob->setToolTip(
        QStringLiteral("O arquivo da DIMOB do ano, para importar no programa da Receita\n(só para "
                       "imobiliárias e administradoras pessoa jurídica)"));
    larguraDoTexto(botaoDimob);
    botoes->addWidget(botaoDimob);
    botoes->addStretch();
    layout->addLayout(botoes);

    // Connected only after the year and the mode have their starting values; earlier, setValue and
    // addItem would already trigger carregar on a half-built screen. The single call at the end
    // does the first load.
    connect(botaoDimob, &QPushButton::clicked, this,
        [this] { Dimob::abrirDialogo(this, spinAno->value()); });
    connect(spinAno, &QSpinBox::valueChanged, this, &InformeIrView::carregar);
    connect(comboModo, &QComboBox::currentIndexChanged, this, &InformeIrView::carregar);
    // The button follows the selection, so it can be clicked only with a person chosen.
    connect(tabela, &QTableWidget::itemSelectionChanged, this,
        [this] { botaoInforme->setEnabled(!tabela->selectedItems().isEmpty()); });
    connect(botaoInforme, &QPushButton::clicked, this, &InformeIrView::emitirInforme);
    TeclaEnter::abrirComEnter(tabela);
    connect(tabela, &QTableWidget::cellDoubleClicked, this, &InformeIrView::emitirInforme);

    carregar();
}

// Reads the data stored with the item, not its label, so the label can be reworded freely. The
// text must match the one given to addItem.
bool InformeIrView::modoProprietario() const
{
    return comboModo->currentData().toString() == QStringLiteral("proprietario");
}

QTableWidgetItem* InformeIrView::celulaValor(qint64 centavos)
{
    auto* item = new QTableWidgetItem(Texto::dinheiro(centavos));
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// Recalculates and redraws everything, with no partial update. On failure `lista` comes back
// empty, so the table is left with headers only and the reason goes to the summary label.
void InformeIrView::carregar()
{
    const int ano = spinAno->value();
    const bool proprietarios = modoProprietario();
    QString erro;
    lista = InformeIr::calcularAno(ano, proprietarios, &erro);

    // Removes the old rows, and the selection with them, before the number of columns changes
    // between modes.
    tabela->setRowCount(0);
    const QStringList titulos = proprietarios
        ? QStringList{QStringLiteral("Proprietário"), QStringLiteral("CPF/CNPJ"),
            QStringLiteral("Imóveis"), QStringLiteral("Aluguéis recebidos"),
            QStringLiteral("Taxas de administração e intermediação"), QStringLiteral("Líquido")}
        : QStringList{QStringLiteral("Inquilino"), QStringLiteral("CPF/CNPJ"),
            QStringLiteral("Imóveis"), QStringLiteral("Aluguéis pagos")};
    tabela->setColumnCount(int(titulos.size()));
    tabela->setHorizontalHeaderLabels(titulos);

    qint64 soma = 0;
    for (int i = 0; i < lista.size(); ++i) {
        const InformeIr::Pessoa& p = lista.at(i);
        tabela->insertRow(i);
        auto* nome = new QTableWidgetItem(p.nome);
        // The position in `lista`, read back by emitirInforme.
        nome->setData(Qt::UserRole, i);
        tabela->setItem(i, 0, nome);
        auto* documento = new QTableWidgetItem(p.cpfCnpj);
        // Marks the missing document in the table only; the report can still be issued, and its
        // text then leaves the document out.
        if (p.cpfCnpj.isEmpty()) {
            documento->setText(QStringLiteral("⚠ falta o CPF/CNPJ"));
            documento->setForeground(QBrush(QColor(QStringLiteral("#b08900"))));
        }
        tabela->setItem(i, 1, documento);
        QStringList imoveis;
        for (const InformeIr::Contrato& c : p.contratos)
            imoveis << c.imovel;
        auto* quantos = new QTableWidgetItem(QString::number(p.contratos.size()));
        quantos->setTextAlignment(Qt::AlignCenter);
        quantos->setToolTip(imoveis.join(QLatin1Char('\n')));
        tabela->setItem(i, 2, quantos);
        tabela->setItem(i, 3, celulaValor(p.totalAluguel));
        // Columns 4 and 5 exist only in the owner mode, which has six titles.
        if (proprietarios) {
            tabela->setItem(i, 4, celulaValor(p.totalTaxa));
            tabela->setItem(i, 5, celulaValor(p.totalAluguel - p.totalTaxa));
        }
        soma += p.totalAluguel;
    }

    Colunas::restaurar(tabela);
    QList<int>& larguras = largurasLembradas(proprietarios);
    // The last column is left out because it stretches to fill the table. The others never shrink
    // while the program runs: widths of 120, 150 and then 110 in successive loads leave 150.
    for (int c = 0; c + 1 < tabela->columnCount(); ++c) {
        // The list grows on first use; the 0 loses to the table's own width in the max below.
        if (larguras.size() <= c)
            larguras.append(0);
        const int largura = std::max(tabela->columnWidth(c), larguras.at(c));
        tabela->setColumnWidth(c, largura);
        larguras[c] = largura;
    }

    // The error is tested first because a failed read also gives an empty list and would otherwise
    // be shown as a year without rent.
    if (!erro.isEmpty())
        labelResumo->setText(
            QStringLiteral("Não foi possível ler os recebimentos do ano: ") + erro.toHtmlEscaped());
    else if (lista.isEmpty())
        labelResumo->setText(QStringLiteral("Nenhum aluguel recebido em %1.").arg(ano));
    else
        labelResumo->setText(
            QStringLiteral("%1 · aluguéis de %2: <b>R$ %3</b>")
                .arg(lista.size() == 1 ? QStringLiteral("1 pessoa")
                                       : QStringLiteral("%1 pessoas").arg(lista.size()),
                    QString::number(ano), Texto::reais(soma)));
    // The new rows start unselected, so the button waits for a choice.
    botaoInforme->setEnabled(false);
}

// Serves both the button and the double click, and does nothing without a selection.
void InformeIrView::emitirInforme()
{
    const QList<QTableWidgetItem*> escolhidos = tabela->selectedItems();
    if (escolhidos.isEmpty())
        return;
    // The index is kept only in column 0, whichever cell of the row comes first in the selection.
    const QTableWidgetItem* nome = tabela->item(escolhidos.first()->row(), 0);
    bool ok = false;
    const int i = nome ? nome->data(Qt::UserRole).toInt(&ok) : -1;
    // The bounds check covers an item without a valid index. Year and mode can be read from the
    // controls because changing either one reloads `lista`, so they match the person passed on.
    if (ok && i >= 0 && i < lista.size())
        InformeIrTela::gerarPdf(this, lista.at(i), spinAno->value(), modoProprietario());
}
