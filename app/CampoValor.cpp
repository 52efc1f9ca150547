#include "CampoValor.h"

#include "Fmt.h"
#include "Texto.h"

namespace {

constexpr int kMaxDigitos = 11;

} // namespace

CampoValor::CampoValor(QWidget* parent)
    : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setMinimumWidth(130);
    setMaximumWidth(180);
    setValor(0);
    connect(this, &QLineEdit::textEdited, this, &CampoValor::aoEditar);
}

void CampoValor::setCentavos(qint64 c)
{
    // Nunca negativo: o campo só sabe mostrar e digitar valores positivos.
    centavos = qMax<qint64>(c, 0);
    const QString texto = Texto::dinheiro(centavos);
    const bool antes = blockSignals(true);
    setText(texto);
    setCursorPosition(int(texto.size()));
    blockSignals(antes);
}

void CampoValor::setValor(double v)
{
    const qint64 antigo = centavos;
    setCentavos(v > 0 ? Fmt::centavosDeReais(v) : 0);
    if (centavos != antigo)
        emit valueChanged(valor());
}

double CampoValor::valor() const
{
    return centavos / 100.0;
}

void CampoValor::aoEditar()
{
    qint64 c = 0;
    int n = 0;
    // Por ponto de código: dígitos fora do plano básico vêm em dois QChar.
    for (const char32_t u : text().toUcs4()) {
        const bool digito = (u >= U'0' && u <= U'9')
            || (u > 127 && QChar::category(u) == QChar::Number_DecimalDigit);
        if (!digito)
            continue;
        if (++n > kMaxDigitos)
            break;
        c = c * 10 + QChar::digitValue(u);
    }
    setCentavos(c);
    emit valueChanged(valor());
}
