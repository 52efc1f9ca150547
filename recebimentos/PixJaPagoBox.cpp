/*
 * Shows the warning that a PIX charge was already paid; its one function has the signature that
 * RecebimentosLocal::registrarNosLancamentos takes as its already-paid callback.
 */
#include "PixJaPagoBox.h"

#include "Caixas.h"

#include <QMessageBox>

namespace PixJaPagoBox {

void avisar(const QString& cobrancaId)
{
    Caixas::avisar(nullptr, QMessageBox::Warning, QStringLiteral("Atenção: PIX já pago"),
        QStringLiteral("A cobrança por PIX nº %1 já tinha sido PAGA.\n\nA baixa automática "
                       "vai registrar esse pagamento também. Confira em Cobranças para não "
                       "ficar pagamento em dobro.")
            .arg(cobrancaId));
}

} // namespace PixJaPagoBox
