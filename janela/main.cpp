/*
 * Prepares the application, opens the database and signs the user in, then shows the main window
 * and runs the event loop.
 */
#include "MainWindow.h"
#include "Partida.h"
#include "PartidaTela.h"

#include <QApplication>
#include <QTranslator>

#include <memory>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(resources);
    QTranslator tradutor;
    PartidaTela::prepararAplicacao(app, tradutor);
    PartidaTela::responderCaixasNosTestes(app);
    Partida::registrarExtensoes();

    // Declared after `app` so that it is destroyed first; widgets must not outlive QApplication.
    std::unique_ptr<MainWindow> janela;
    const auto montar = [&janela] {
        janela = std::make_unique<MainWindow>(nullptr, MainWindow::Tarefas::Depois);
    };
    const int saida = PartidaTela::abrirBancoEEntrar({montar, [&janela] { janela.reset(); }});
    // Zero or more ends the program with that code; a negative value means carry on.
    if (saida >= 0)
        return saida;

    if (!janela)
        montar();
    janela->iniciarTarefas();
    PartidaTela::sairAoMostrarNosTestes(*janela);
    janela->abrirNaTela();
    return app.exec();
}
