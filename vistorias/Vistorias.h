#pragma once

#include <QList>
#include <QString>
#include <functional>

// PROVISÓRIO: as vistorias chegam com o seu subsistema; por ora os reparos da
// vistoria de saída vêm de quem os definir (os testes), e sem isso não há
// nenhum.
namespace Vistorias {

// Um reparo apontado na vistoria de saída, com o seu valor.
struct Reparo
{
    QString descricao;
    qint64 valor = 0; // centavos
};

// Os reparos da última vistoria de saída do contrato, na ordem dela.
QList<Reparo> reparosDaSaida(qint64 idContrato);

// Testes: quem responde reparosDaSaida (vazio: nenhum reparo).
void definirReparosDaSaida(std::function<QList<Reparo>(qint64 idContrato)> fonte);

// O que as vistorias põem nos contratos: o botão "Vistoria..." da lista e os
// reparos da saída na rescisão (VistoriasNosContratos.cpp).
void registrarNosContratos();

} // namespace Vistorias
