#pragma once

#include <QString>

class QWidget;

// O conversor de DWG em DXF que a importação do desenho chama.
namespace Loteamentos {

// O programa: o de VINDARA_DWG2DXF, se é um executável, senão o "dwg2dxf" da
// pasta do Vindara; vazio quando nenhum serve. O caminho do sistema não conta.
QString conversorDeDwg();

struct Conversao
{
    bool ok = false;
    QString erro; // o motivo, para a pessoa (vazio: sem detalhe)
};

// Converte `dwg` em `dxf` com o conversor, esperando num laço de eventos com
// o "Cancelar" e o limite de tempo.
Conversao converterDwg(
    QWidget* pai, const QString& conversor, const QString& dwg, const QString& dxf);

// O limite da conversão em milissegundos (5 minutos); os testes o encurtam.
int limiteDaConversao();
void definirLimiteDaConversao(int ms);

} // namespace Loteamentos
