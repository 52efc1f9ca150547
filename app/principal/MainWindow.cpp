/*
 * Builds the main window: the title carries the version text, and one centred label fills the
 * central area.
 */
#include "MainWindow.h"

#include "Versao.h"

#include <QLabel>

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Vindara %1").arg(Versao::texto()));
    auto* pagina = new QLabel(QStringLiteral("Esta tela está sendo construída."), this);
    pagina->setAlignment(Qt::AlignCenter);
    setCentralWidget(pagina);
    resize(1100, 720);
}
