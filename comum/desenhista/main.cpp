// O ajudante que lê e desenha um modelo de documento num processo à parte, com
// o tempo e a memória que o programa lhe dá:
//   vindara-desenhista conferir|pdf <nome do programa>  (o modelo na entrada)
// Sai com 0 (o PDF na saída, no modo pdf), 3 (recusado, a mensagem na saída)
// ou 1 (falha).
#include "ModelosDocumento.h"

#include <QGuiApplication>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    return ModelosDocumento::atenderAjudante(app.arguments());
}
