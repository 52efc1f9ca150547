/*
 * Starts the Qt application, shows one main window and returns the event loop's exit code.
 */
#include "MainWindow.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vindara"));
    QApplication::setStyle(QStringLiteral("Fusion"));
    MainWindow janela;
    janela.show();
    return app.exec();
}
