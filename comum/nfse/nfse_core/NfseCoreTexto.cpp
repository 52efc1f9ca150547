/*
 * Holds the text helpers the rest of the core builds on: trimming, XML escaping, digit extraction,
 * padding and decimal checking. They keep no state and return new strings, except juntarLinha,
 * which appends to the text it receives. Validation and XML writing both rely on aparar, so a
 * field judged blank is also written as blank.
 */
#include "NfseCore.h"
#include "NfseCoreInterno.h"

#include <cctype>

namespace NfseCore {

// Text made only of spaces gives an empty string: the first loop reaches the end and the second
// has nothing left to do.
std::string aparar(const std::string& texto)
{
    // isspace com char negativo (bytes de UTF-8) é comportamento indefinido.
    auto branco = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    std::size_t inicio = 0;
    std::size_t fim = texto.size();
    while (inicio < fim && branco(texto[inicio]))
        ++inicio;
    while (fim > inicio && branco(texto[fim - 1]))
        --fim;
    return texto.substr(inicio, fim - inicio);
}

// The escapes are those canonical XML uses for text, carriage return included, because the result
// is signed as it stands. Quotes stay as they are, so this is not suitable for attribute values.
// An empty text still gives an opening and a closing tag, never the short form, and the element
// name is not escaped.
std::string escaparXml(const std::string& nome, const std::string& texto)
{
    const std::string limpo = aparar(texto);
    std::string escapado;
    escapado.reserve(limpo.size() + 16);
    for (char c : limpo) {
        switch (c) {
        case '&':
            escapado += "&amp;";
            break;
        case '<':
            escapado += "&lt;";
            break;
        case '>':
            escapado += "&gt;";
            break;
        case '\r':
            escapado += "&#xD;";
            break;
        default:
            escapado += c;
        }
    }
    std::string elemento;
    elemento.reserve(escapado.size() + 2 * nome.size() + 5);
    elemento += '<';
    elemento += nome;
    elemento += '>';
    elemento += escapado;
    elemento += "</";
    elemento += nome;
    elemento += '>';
    return elemento;
}

std::string escaparXmlOpcional(const std::string& nome, const std::string& texto)
{
    if (aparar(texto).empty())
        return std::string();
    return escaparXml(nome, texto);
}

std::string soDigitos(const std::string& texto)
{
    std::string digitos;
    digitos.reserve(texto.size());
    for (char c : texto)
        if (c >= '0' && c <= '9')
            digitos += c;
    return digitos;
}

// Text already at or beyond the width comes back whole, never cut.
std::string zerosAEsquerda(const std::string& texto, std::size_t largura)
{
    if (texto.size() >= largura)
        return texto;
    return std::string(largura - texto.size(), '0') + texto;
}

// Accepts "10", "10.5" and "10.50"; refuses ".5", "10.", "1,50", "1.234", signs and surrounding
// spaces.
bool decimalValido(const std::string& texto)
{
    auto soAscii = [](const std::string& s) {
        for (char c : s)
            if (c < '0' || c > '9')
                return false;
        return true;
    };
    const std::size_t ponto = texto.find('.');
    const std::string inteiro = texto.substr(0, ponto);
    if (inteiro.empty() || !soAscii(inteiro))
        return false;
    if (ponto == std::string::npos)
        return true;
    const std::string decimais = texto.substr(ponto + 1);
    return !decimais.empty() && decimais.size() <= 2 && soAscii(decimais);
}

// The break goes before a new line, never after the last, so a text with no problems stays empty.
void juntarLinha(std::string& texto, const std::string& linha)
{
    if (!texto.empty())
        texto += '\n';
    texto += linha;
}

std::size_t pontosDeCodigo(const std::string& texto)
{
    std::size_t n = 0;
    for (char c : texto)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    return n;
}

bool disponivel()
{
    return true;
}

} // namespace NfseCore
