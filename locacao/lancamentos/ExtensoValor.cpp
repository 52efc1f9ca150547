#include "Extenso.h"

#include "ModelosDocumento.h"

// As palavras são as do motor de documentos; o recibo escreve "quatorze" e
// não escreve valor negativo.
namespace Extenso {

QString valor(qint64 centavos)
{
    if (centavos < 1)
        return QStringLiteral("zero real");
    return ModelosDocumento::palavrasDoValor(
        quint64(centavos), ModelosDocumento::Grafia14::Quatorze);
}

QString ate999(int n)
{
    return ModelosDocumento::palavrasAte999(n, ModelosDocumento::Grafia14::Quatorze);
}

} // namespace Extenso
