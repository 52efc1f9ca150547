#pragma once

#include <QObject>

// Nas tabelas e listas, a célula cujo texto não cabe mostra o texto inteiro
// na dica (seguido da dica própria da célula, se houver).
class TextoCortado : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* objeto, QEvent* evento) override;
};
