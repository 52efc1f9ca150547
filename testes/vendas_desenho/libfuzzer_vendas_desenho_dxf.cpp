// Entrada do libFuzzer para o leitor de DXF (só compilada com o clang).
#include "DesenhoLotes.h"
#include "Dxf.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    Dxf::Desenho desenho;
    QString erro;
    const QByteArray bytes(reinterpret_cast<const char*>(dados), qsizetype(tamanho));
    if (Dxf::lerBytes(bytes, &desenho, &erro))
        DesenhoLotes::reconhecerLotes(desenho, QStringLiteral("LOTES"), QStringLiteral("NUM"),
            {{1, QStringLiteral("A"), QStringLiteral("1"), 300}});
    return 0;
}
