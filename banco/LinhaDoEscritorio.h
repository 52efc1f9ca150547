#pragma once

#include <QString>

// A linha do escritório em meu_cadastro: a primeira pelo id. Toda leitura e
// toda gravação dela montam o SQL por aqui, para que todas falem da mesma linha
// (só nomes de coluna do próprio programa entram; os valores vão ligados).
namespace LinhaDoEscritorio {

// "SELECT <colunas> FROM meu_cadastro ORDER BY id LIMIT 1".
QString sqlLer(const QString& colunas);
// "UPDATE meu_cadastro SET <atribuicoes> WHERE id = (o id da primeira linha)".
QString sqlGravar(const QString& atribuicoes);

} // namespace LinhaDoEscritorio
