#include "TelasFinanceiras.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidgetItem>

namespace TelasFinanceiras {

QLabel* titulo(const QString& texto, QWidget* pai)
{
    auto* l = new QLabel(texto, pai);
    l->setObjectName(QStringLiteral("tituloTela"));
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold; color: "
                                    "palette(window-text); margin-bottom: 14px;"));
    l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return l;
}

QPushButton* botao(const QString& texto, const QString& dica, QWidget* pai)
{
    auto* b = new QPushButton(texto, pai);
    if (!dica.isEmpty())
        b->setToolTip(dica);
    b->setFixedWidth(qMax(120, b->fontMetrics().horizontalAdvance(texto) + 36));
    return b;
}

QTableWidgetItem* celula(const QString& texto, bool direita)
{
    auto* i = new QTableWidgetItem(texto);
    i->setFlags(i->flags() & ~Qt::ItemIsEditable);
    if (direita)
        i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return i;
}

QString percentual(double v)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(v, 'f', 2);
}

} // namespace TelasFinanceiras
