#include "Simulador.h"

#include <QCoreApplication>
#include <QTextStream>

// vindara-simulador [--porta N]: os serviços de fora, em 127.0.0.1, para
// experimentar o programa numa máquina só (scripts/executar --simulador).
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    quint16 porta = 8765;
    const QStringList args = app.arguments();
    const int i = args.indexOf(QStringLiteral("--porta"));
    if (i >= 0 && i + 1 < args.size())
        porta = quint16(args.at(i + 1).toUInt());

    Simulador sim;
    if (sim.iniciar(porta) == 0)
        return 1;
    QTextStream(stdout) << "Simulador ouvindo em " << sim.url() << Qt::endl;
    return app.exec();
}
