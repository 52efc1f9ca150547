/*
 * Builds the screen title as plain text, so markup in a name shows literally, with a fixed height
 * that leaves spare space to the content.
 */
#include "TelaBase.h"

#include <QLabel>

QLabel* TelaBase::rotuloTitulo(const QString& texto, QWidget* pai)
{
    auto* l = new QLabel(texto, pai);
    l->setObjectName(QStringLiteral("tituloTela"));
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignCenter);
    l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    l->setStyleSheet(QStringLiteral(
        "font-size: 18px; font-weight: bold; color: palette(window-text); margin-bottom: 14px;"));
    return l;
}
