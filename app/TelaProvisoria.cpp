/*
 * Builds placeholder pages: a title over a notice for a whole screen, and the notice alone for a
 * part of one.
 */
#include "TelaProvisoria.h"

#include <QLabel>
#include <QVBoxLayout>

TelaProvisoria::TelaProvisoria(const QString& titulo, QWidget* parent)
    : TelaBase(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    auto* rotulo = new QLabel(titulo, this);
    // Telas::hospedar() finds the title by this name among the direct children and hides it inside
    // a tab.
    rotulo->setObjectName(QStringLiteral("tituloTela"));
    rotulo->setAlignment(Qt::AlignCenter);
    rotulo->setStyleSheet(QStringLiteral(
        "font-size: 18px; font-weight: bold; color: palette(window-text); margin-bottom: 14px;"));
    layout->addWidget(rotulo);
    auto* aviso = new QLabel(QStringLiteral("<i>Esta tela está sendo construída.</i>"), this);
    aviso->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    layout->addWidget(aviso);
    // Takes the spare height, so title and notice stay at the top.
    layout->addStretch();
}

ParteProvisoria::ParteProvisoria(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("<i>Esta parte está sendo construída.</i>"), this));
}
