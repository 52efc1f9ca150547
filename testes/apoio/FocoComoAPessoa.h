#pragma once

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QString>
#include <QtTest>

// O foco num campo de data como a pessoa o põe: "Tab" a partir de `antes`, ou
// um clique no texto ("começo" ou "fim"), que cai no QLineEdit de dentro, onde
// o mouse cai; "tudo marcado" clica no fim e marca tudo com Ctrl+A.
inline void focarComoAPessoa(QAbstractSpinBox* campo, QWidget* antes, const QString& onde)
{
    if (onde == QLatin1String("Tab")) {
        antes->setFocus();
        QTest::keyClick(antes, Qt::Key_Tab);
        return;
    }
    auto* texto = campo->findChild<QLineEdit*>();
    const int x = onde == QLatin1String("começo") ? 3 : texto->width() - 3;
    QTest::mouseClick(texto, Qt::LeftButton, {}, QPoint(x, texto->height() / 2));
    if (onde == QLatin1String("tudo marcado"))
        QTest::keyClick(campo, Qt::Key_A, Qt::ControlModifier);
}
