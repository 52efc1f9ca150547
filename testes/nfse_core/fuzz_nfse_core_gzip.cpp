// Uma rodada curta de entradas estragadas contra o leitor de gzip, compilada com
// os sanitizadores de endereço e de comportamento indefinido.
#include "Estragos.h"
#include "NfseCore.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

std::string gzipDe(const std::string& texto, int nivel)
{
    z_stream z{};
    deflateInit2(&z, nivel, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string saida(deflateBound(&z, texto.size()) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(texto.data()));
    z.avail_in = static_cast<uInt>(texto.size());
    z.next_out = reinterpret_cast<Bytef*>(saida.data());
    z.avail_out = static_cast<uInt>(saida.size());
    deflate(&z, Z_FINISH);
    saida.resize(z.total_out);
    deflateEnd(&z);
    return saida;
}

} // namespace

int main(int argc, char** argv)
{
    const long rodadas = argc > 1 ? std::atol(argv[1]) : 20000;
    std::mt19937 gerador(26);
    std::string texto;
    for (int i = 0; i < 300; ++i)
        texto += "<gCobranca><tpCobranca>0" + std::to_string(i % 10) + "</tpCobranca></gCobranca>";
    const std::string sementes[] = {gzipDe(texto, 1), gzipDe(texto, 9), gzipDe("", 6),
        gzipDe("abc", 0), gzipDe(std::string(5000, 'a'), 9)};
    long aceitos = 0;
    for (long r = 0; r < rodadas; ++r) {
        std::string d = sementes[r % 5];
        Apoio::estragar(d, gerador);
        std::string saida = "intocada";
        std::string erro;
        const bool certo = NfseCore::gunzip(d, saida, &erro);
        if (!certo && (saida != "intocada" || erro.empty())) {
            std::fprintf(stderr, "rodada %ld: falha sem erro ou com a saída mexida\n", r);
            return 1;
        }
        aceitos += certo;
        std::string cru;
        if (d.size() > 10)
            NfseCore::inflar(
                reinterpret_cast<const unsigned char*>(d.data()) + 10, d.size() - 10, cru);
    }
    std::printf("%ld rodadas, %ld aceitas\n", rodadas, aceitos);
    return 0;
}
