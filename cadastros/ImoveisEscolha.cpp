// O que o diálogo de escolha de um imóvel mostra, lido de uma vez.
#include "Imoveis.h"

namespace Imoveis {

DadosDaEscolha lerEscolha()
{
    // Duas consultas por conjunto, não três por imóvel.
    DadosDaEscolha d;
    bool ok = false;
    d.imoveis = resumos(true, true, &ok, &d.erro);
    if (ok)
        d.alugados = locacoes(&ok, &d.erro);
    if (!ok) {
        d.imoveis.clear();
        d.alugados.clear();
        if (d.erro.isEmpty())
            d.erro = QStringLiteral("a consulta falhou");
    }
    return d;
}

} // namespace Imoveis
