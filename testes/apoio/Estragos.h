#pragma once

#include <random>

namespace Apoio {

// As mudanças ao acaso das rodadas de entradas estragadas: um bit trocado, um byte
// qualquer, um corte ou um byte a mais. Serve para std::string e QByteArray.
template <typename Bytes> void estragar(Bytes& d, std::mt19937& gerador)
{
    const int mudancas = 1 + int(gerador() % 8);
    for (int m = 0; m < mudancas && d.size() > 0; ++m) {
        const auto pos = gerador() % d.size();
        switch (gerador() % 4) {
        case 0:
            d[pos] = char(d[pos] ^ (1 << (gerador() % 8)));
            break;
        case 1:
            d[pos] = char(gerador());
            break;
        case 2:
            d.resize(pos);
            break;
        default:
            d.insert(pos, 1, char(gerador()));
        }
    }
}

} // namespace Apoio
