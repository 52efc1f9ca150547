#pragma once

#include <QString>

// Como o condomínio cobra as cotas: uma linha de condominio_config por grupo.
namespace Condominio {

struct Config
{
    QString modo = QStringLiteral("fixa"); // "fixa" ou "rateio"
    QString divisao = QStringLiteral("fracao"); // "fracao" ou "igual"
    double fundoReservaPct = 0;
    double multaPct = 2;
    double jurosMesPct = 1;
    double cotaPadrao = 0; // reais
};

// A configuração do grupo; sem linha (ou se a leitura falhar), os padrões.
Config config(int idGrupo);
// Grava (substitui) a configuração do grupo. false se o comando falhou.
bool salvarConfig(int idGrupo, const Config& c);

} // namespace Condominio
