#pragma once

#include <QString>

class QWidget;

namespace Condominio {

// O diálogo do balancete: o mês, o saldo em caixa inicial e o PDF guardado em
// Documentos.
void gerarBalancete(QWidget* pai, qint64 idGrupo, const QString& competencia);

} // namespace Condominio
