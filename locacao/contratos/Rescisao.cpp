/*
 * Tells the user that ending a contract is not available yet and returns false, closing nothing.
 */
#include "Rescisao.h"

#include "Caixas.h"

namespace Rescisao {

bool dialogo(QWidget* pai, qint64 idContrato)
{
    Q_UNUSED(idContrato)
    Caixas::informar(pai, QStringLiteral("Encerrar contrato"),
        QStringLiteral("A rescisão do contrato ainda não está disponível nesta versão."));
    return false;
}

} // namespace Rescisao
