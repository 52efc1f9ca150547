/*
 * Small builders for the widgets and table cells that financial screens repeat, so that they share
 * the same look. Widgets are created with the given parent, which owns them, while a cell has no
 * owner until the caller places it in a table. The month row comes back as pointers for the caller
 * to connect and fill in.
 */
#include "TelasFinanceiras.h"
#include "TelaBase.h"

#include "BotaoSeta.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidgetItem>

namespace TelasFinanceiras {

QLabel* titulo(const QString& texto, QWidget* pai)
{
    return TelaBase::rotuloTitulo(texto, pai);
}

QLabel* introducao(const QString& html, QWidget* pai)
{
    auto* l = new QLabel(html, pai);
    l->setTextFormat(Qt::RichText);
    l->setWordWrap(true);
    return l;
}

LinhaDoMes linhaDoMes(QHBoxLayout* linha, QWidget* pai, bool comDicas)
{
    LinhaDoMes m;
    m.antes = new BotaoSeta(false, pai);
    m.antes->setFixedWidth(34);
    m.rotulo = new QLabel(pai);
    m.rotulo->setAlignment(Qt::AlignCenter);
    m.rotulo->setMinimumWidth(150);
    m.rotulo->setStyleSheet(QStringLiteral("font-weight: 600;"));
    m.depois = new BotaoSeta(true, pai);
    m.depois->setFixedWidth(34);
    if (comDicas) {
        m.antes->setToolTip(QStringLiteral("Mês anterior"));
        m.depois->setToolTip(QStringLiteral("Próximo mês"));
    }
    linha->addWidget(m.antes);
    linha->addWidget(m.rotulo);
    linha->addWidget(m.depois);
    return m;
}

QPushButton* botao(const QString& texto, const QString& dica, QWidget* pai)
{
    auto* b = new QPushButton(texto, pai);
    if (!dica.isEmpty())
        b->setToolTip(dica);
    // The width follows the text in the button's font: 100 px of text gives 136, while 60 px would
    // give 96 and is raised to 120.
    b->setFixedWidth(qMax(120, b->fontMetrics().horizontalAdvance(texto) + 36));
    return b;
}

QTableWidgetItem* celula(const QString& texto, bool direita)
{
    auto* i = new QTableWidgetItem(texto);
    // Removes only the editable flag, so the cell can still be selected.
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
