#pragma once

#include "Lancamentos.h"
#include "Sql.h"

#include <QSqlRecord>
#include <QString>

// Leitura de linhas comum aos arquivos de Lancamentos (não sai da biblioteca).
namespace Lancamentos::Leitura {

// As colunas de contrato_encargos (apelido "e") na ordem que encargo() lê.
QString colunasEncargo();
// A cobrança a partir da coluna `primeira` da linha.
Encargo encargo(const QSqlRecord& r, int primeira);
Encargo encargo(const Sql::Colunas& r, int primeira);

} // namespace Lancamentos::Leitura
