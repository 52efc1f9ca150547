#include "MainWindow.h"
#include "Partida.h"

#include <QApplication>
#include <QTranslator>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(resources);
    QTranslator tradutor;
    Partida::prepararAplicacao(app, tradutor);
    Partida::responderCaixasNosTestes(app);
    Partida::registrarExtensoes();

    const int saida = Partida::abrirBancoEEntrar();
    if (saida >= 0)
        return saida;

    MainWindow janela;
    janela.abrirNaTela();
    Partida::sairAoMostrarNosTestes(app);
    return app.exec();
}
