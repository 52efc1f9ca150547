#include "NfseCore.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace NfseCore {

namespace {

// Nada que o serviço devolva chega perto; acima disso é bomba.
constexpr std::size_t limiteSaida = 67108864;

// O DEFLATE não passa de ~1032 bytes por byte de entrada: a dica de tamanho
// vinda do arquivo nunca reserva mais do que a entrada pode dar.
constexpr std::size_t razaoMaxima = 1032;

std::uint32_t le32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16)
        | (std::uint32_t(p[3]) << 24);
}

// Descompacta o DEFLATE cru acrescentando em `saida`, que nunca passa do
// limite. `dica` é o tamanho esperado do resultado (0 quando não se sabe).
bool inflarLimitado(
    const unsigned char* entrada, std::size_t tamanho, std::string& saida, std::size_t dica)
{
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return false;
    const std::size_t inicio = saida.size();
    if (inicio > limiteSaida) {
        inflateEnd(&z);
        return false;
    }
    // Um byte além do limite: se o zlib o escrever, a saída passou do limite.
    const std::size_t teto = limiteSaida + 1;
    std::size_t usado = inicio;
    std::size_t alvo = std::min(teto, inicio + std::max<std::size_t>(dica + 1, 64 * 1024));
    alvo = std::min(alvo, inicio + std::max<std::size_t>(tamanho, 1) * razaoMaxima + 64);
    alvo = std::min(alvo, teto);
    saida.resize(alvo);

    const unsigned char* resto = entrada;
    std::size_t faltaEntrada = tamanho;
    bool certo = false;
    for (;;) {
        if (z.avail_in == 0 && faltaEntrada > 0) {
            const std::size_t n = std::min<std::size_t>(faltaEntrada, UINT32_MAX);
            z.next_in = const_cast<unsigned char*>(resto);
            z.avail_in = static_cast<uInt>(n);
            resto += n;
            faltaEntrada -= n;
        }
        if (usado == saida.size()) {
            if (saida.size() >= teto)
                break; // passou do limite
            saida.resize(std::min(teto, saida.size() * 2));
        }
        const std::size_t livre = std::min<std::size_t>(saida.size() - usado, UINT32_MAX);
        z.next_out = reinterpret_cast<unsigned char*>(saida.data() + usado);
        z.avail_out = static_cast<uInt>(livre);
        const int r = inflate(&z, Z_NO_FLUSH);
        usado += livre - z.avail_out;
        if (r == Z_STREAM_END) {
            certo = usado <= limiteSaida;
            break;
        }
        if (r != Z_OK && r != Z_BUF_ERROR)
            break; // dado estragado, memória
        if (r == Z_BUF_ERROR && z.avail_in == 0 && faltaEntrada == 0)
            break; // a entrada acabou antes do bloco final
    }
    inflateEnd(&z);
    saida.resize(std::min(usado, limiteSaida));
    if (!certo)
        return false;
    return true;
}

} // namespace

bool inflar(const unsigned char* entrada, std::size_t tamanho, std::string& saida)
{
    return inflarLimitado(entrada, tamanho, saida, 0);
}

bool gunzip(const std::string& dados, std::string& saida, std::string* erro)
{
    auto falhar = [erro](const char* texto) {
        if (erro)
            *erro = texto;
        return false;
    };
    const auto* b = reinterpret_cast<const unsigned char*>(dados.data());
    const std::size_t n = dados.size();
    if (n < 18 || b[0] != 0x1F || b[1] != 0x8B || b[2] != 0x08)
        return falhar("Não é um arquivo GZip.");

    const unsigned char flg = b[3];
    std::size_t pos = 10;
    if (flg & 0x04) {
        const std::size_t xlen = std::size_t(b[10]) | (std::size_t(b[11]) << 8);
        pos += 2 + xlen;
    }
    auto pularTexto = [&]() {
        if (pos >= n) {
            pos = n;
            return;
        }
        const void* zero = std::memchr(b + pos, 0, n - pos);
        pos = zero ? std::size_t(static_cast<const unsigned char*>(zero) - b) + 1 : n;
    };
    if (flg & 0x08)
        pularTexto();
    if (flg & 0x10)
        pularTexto();
    if (flg & 0x02)
        pos += 2;
    if (pos > n || n - pos < 8)
        return falhar("GZip incompleto.");

    const std::size_t fimDados = n - 8;
    const std::uint32_t crcEsperado = le32(b + fimDados);
    const std::uint32_t tamanhoEsperado = le32(b + fimDados + 4);
    std::string texto;
    if (!inflarLimitado(b + pos, fimDados - pos, texto, tamanhoEsperado))
        return falhar("Conteúdo compactado estragado.");

    uLong crc = crc32(0L, Z_NULL, 0);
    const auto* p = reinterpret_cast<const Bytef*>(texto.data());
    for (std::size_t resto = texto.size(); resto > 0;) {
        const uInt parte = static_cast<uInt>(std::min<std::size_t>(resto, 1u << 30));
        crc = crc32(crc, p, parte);
        p += parte;
        resto -= parte;
    }
    if (std::uint32_t(crc) != crcEsperado || std::uint32_t(texto.size()) != tamanhoEsperado)
        return falhar("Conteúdo compactado não confere (CRC).");
    saida = std::move(texto);
    return true;
}

} // namespace NfseCore
