#pragma once

#include "Vendas.h"

#include <QList>
#include <QString>

// A lista da tela de vendas, de uma vez: as vendas do filtro com o imóvel e o
// nome do comprador, sem uma consulta por linha.
namespace VendasLista {

struct Linha
{
    Vendas::Venda venda;
    QString imovel; // a descrição do imóvel
    QString comprador; // só o nome; vazio sem comprador
};

// "andamento" (nem concluída nem desistência), "todas" ou o código de uma etapa.
// As em andamento primeiro, depois a proposta mais nova e o maior id.
QList<Linha> carregar(const QString& filtro, bool* ok, QString* erro = nullptr);

} // namespace VendasLista
