#pragma once

#include <QList>
#include <QString>

// PROVISÓRIO (o que a ficha da pessoa usa da consulta de crédito): o histórico
// das consultas. A consulta ao birô substitui isto.
namespace Credito {

struct Consulta
{
    QString consultadoEm;
    QString fonte;
    bool restricao = false;
    QString usuario;
};

// As consultas da pessoa, da mais nova à mais velha; `ok` false se a leitura falhou.
QList<Consulta> consultasDaPessoa(qint64 idPessoa, bool* ok = nullptr);

// A aba "Crédito" da ficha da pessoa. No início do programa.
void registrarNosCadastros();

} // namespace Credito
