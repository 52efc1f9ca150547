#include "MainWindow.h"
#include "Partida.h"
#include "PartidaTela.h"

#include <QApplication>
#include <QTranslator>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(resources);
    QTranslator tradutor;
    PartidaTela::prepararAplicacao(app, tradutor);
    PartidaTela::responderCaixasNosTestes(app);
    Partida::registrarExtensoes();

    const int saida = PartidaTela::abrirBancoEEntrar();
    if (saida >= 0)
        return saida;

    MainWindow janela;
    janela.abrirNaTela();
    PartidaTela::sairAoMostrarNosTestes(app);
    return app.exec();
}
