#include "TelasLancamentos.h"

#include "Colunas.h"
#include "TeclaEnter.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>

namespace TelasLancamentos {

ItemOrdenavel::ItemOrdenavel(const QString& texto, const QVariant& chave)
    : QTableWidgetItem(texto)
{
    setData(kChave, chave);
}

bool ItemOrdenavel::operator<(const QTableWidgetItem& outro) const
{
    const QVariant a = data(kChave);
    const QVariant b = outro.data(kChave);
    const int tipo = a.typeId();
    if (tipo == QMetaType::Double || tipo == QMetaType::Int || tipo == QMetaType::LongLong)
        return a.toDouble() < b.toDouble();
    return a.toString() < b.toString();
}

QLabel* titulo(const QString& texto, QWidget* pai)
{
    auto* l = new QLabel(texto, pai);
    l->setObjectName(QStringLiteral("tituloTela"));
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignCenter);
    l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    l->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold; color: "
                                    "palette(window-text); margin-bottom: 14px;"));
    return l;
}

QPushButton* botaoAcao(const QString& texto, const QString& dica, QWidget* pai)
{
    auto* b = new QPushButton(texto, pai);
    b->setToolTip(dica);
    b->setFixedWidth(std::max(120, QFontMetrics(b->font()).horizontalAdvance(texto) + 36));
    return b;
}

QTableWidget* tabela(const QStringList& titulos, QWidget* pai)
{
    auto* t = new QTableWidget(0, int(titulos.size()), pai);
    t->setObjectName(QStringLiteral("tabela"));
    t->setHorizontalHeaderLabels(titulos);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
    // Um nome muito comprido não empurra o resto da lista para fora da tela.
    Colunas::limitarAoMedir(t, 36);
    // Sem coluna de ordem até a pessoa clicar num título: vale a ordem da consulta.
    t->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    t->setSortingEnabled(true);
    return t;
}

void caber(QTableWidget* tabela, int coluna, const QString& texto)
{
    const int largura = tabela->fontMetrics().horizontalAdvance(texto) + 16;
    if (tabela->columnWidth(coluna) < largura)
        tabela->setColumnWidth(coluna, largura);
}

qint64 idDaLinha(const QTableWidget* tabela)
{
    const QList<QTableWidgetItem*> sel = tabela->selectedItems();
    if (sel.isEmpty())
        return 0;
    const QTableWidgetItem* primeira = tabela->item(sel.first()->row(), 0);
    return primeira ? primeira->data(Qt::UserRole).toLongLong() : 0;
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
