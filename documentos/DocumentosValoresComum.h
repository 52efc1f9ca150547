#pragma once

#include "ModelosDocumento.h"

#include <QString>
#include <QVariant>

class QSqlQuery;

// Peças que os valores dos contextos partilham (só dentro de documentos/).
namespace DocumentosVindara::Pecas {

// A coluna `nome` da linha atual como texto (NULL dá vazio).
QString texto(const QSqlQuery& q, const char* coluna);
// O valor de uma coluna de dinheiro em centavos, metade para longe do zero.
qint64 centavos(const QVariant& coluna);
// 1.234,56, sem "R$".
QString dinheiro(const QVariant& coluna);
// 10,00: duas casas pelo locale brasileiro, sem "%".
QString percentual(const QVariant& coluna);

// Contrato e venda: as chaves das partes, do imóvel e do próprio registro;
// false se alguma leitura falhou.
bool contrato(ModelosDocumento::Valores& v, qint64 idContrato);
bool venda(ModelosDocumento::Valores& v, qint64 idVenda);

} // namespace DocumentosVindara::Pecas
