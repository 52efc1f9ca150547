#pragma once

#include <QObject>

// A roda do mouse sobre uma caixa de valor sem foco rola a página em vez de
// mudar o valor; e a roda não dá mais o foco a essas caixas.
class RodaDoMouse : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* objeto, QEvent* evento) override;
};
