/*
 * Builds the widgets that the lançamento and cobrança screens share, so that lists, buttons and
 * dialogs look and behave alike. The table made by tabela() is meant to work with idDaLinha(),
 * which relies on the model keeping the record id in column 0.
 */
#include "TelasLancamentos.h"
#include "TelaBase.h"

#include "Colunas.h"
#include "TeclaEnter.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include <algorithm>

namespace TelasLancamentos {

QLabel* titulo(const QString& texto, QWidget* pai)
{
    return TelaBase::rotuloTitulo(texto, pai);
}

QPushButton* botaoAcao(const QString& texto, const QString& dica, QWidget* pai)
{
    auto* b = new QPushButton(texto, pai);
    b->setToolTip(dica);
    // A text 70 px wide needs 106 and gets the minimum of 120; one 100 px wide gets 136.
    b->setFixedWidth(std::max(120, QFontMetrics(b->font()).horizontalAdvance(texto) + 36));
    return b;
}

QTableView* tabela(QAbstractItemModel* modelo, QWidget* pai)
{
    auto* t = new QTableView(pai);
    t->setObjectName(QStringLiteral("tabela"));
    // The view doesn't take ownership of the model, which must be kept alive by the caller.
    t->setModel(modelo);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
    // Um nome muito comprido não empurra o resto da lista para fora da tela.
    Colunas::limitarAoMedir(t, 36);
    // Sem coluna de ordem até a pessoa clicar num título: vale a ordem da consulta.
    t->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Must come after the indicator is set to -1, because turning sorting on sorts at once by the
    // column the indicator shows.
    t->setSortingEnabled(true);
    return t;
}

void caber(QTableView* tabela, int coluna, const QString& texto)
{
    // Only ever widens: a text of 90 px asks for 106, so a column of 80 grows and one of 130
    // stays.
    const int largura = tabela->fontMetrics().horizontalAdvance(texto) + 16;
    if (tabela->columnWidth(coluna) < largura)
        tabela->setColumnWidth(coluna, largura);
}

qint64 idDaLinha(const QTableView* tabela)
{
    // Selecting a row selects its cells, so the first index may be in any column; the id is always
    // read from column 0.
    const QModelIndexList sel = tabela->selectionModel()->selectedIndexes();
    if (sel.isEmpty())
        return 0;
    return sel.first().siblingAtColumn(0).data(Qt::UserRole).toLongLong();
}

QDialogButtonBox* botoesDoDialogo(QDialog* dialogo, const QString& aceitar)
{
    auto* caixa = new QDialogButtonBox(dialogo);
    QPushButton* padrao = caixa->addButton(aceitar, QDialogButtonBox::AcceptRole);
    caixa->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    QObject::connect(caixa, &QDialogButtonBox::rejected, dialogo, &QDialog::reject);
    TeclaEnter::soAcaoPropria(dialogo, padrao);
    return caixa;
}

} // namespace TelasLancamentos
