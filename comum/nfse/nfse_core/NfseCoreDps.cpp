/*
 * Checks the data of a service declaration and derives what depends on it: the identifier, the
 * total of a condominium's charges and the check digits of CPF and CNPJ. Each validar goes through
 * its structure and gathers the problems found, one per line, instead of stopping at the first; an
 * empty result means the data passed. The identifier and the total assume values that fit the
 * limits enforced there, so validation has to come before them. The small predicates at the top
 * hold those limits and serve both kinds of declaration.
 */
#include "NfseCore.h"
#include "NfseCoreInterno.h"

#include <cstdint>

namespace NfseCore {

namespace {

// The parts have fixed widths: 3 letters, 7 digits of municipality, 1 of document type, 14 of
// document, 5 of series and 15 of number, 45 characters in all. A CPF gets three zeros in front,
// series "1" becomes "00001" and number "42" becomes "000000000000042". zerosAEsquerda never cuts,
// so a longer value would stretch the identifier; the limits in serieValida and numeroValido
// prevent that.
std::string montarId(const std::string& cLocEmi, const std::string& tipoPrestador,
    const std::string& docPrestador, const std::string& serie, const std::string& nDPS)
{
    return "DPS" + zerosAEsquerda(soDigitos(cLocEmi), 7) + (tipoPrestador == "CPF" ? "1" : "2")
        + zerosAEsquerda(soDigitos(docPrestador), 14) + zerosAEsquerda(soDigitos(serie), 5)
        + zerosAEsquerda(soDigitos(nDPS), 15);
}

bool soAlgarismos(const std::string& texto)
{
    for (char c : texto)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool temLetra(const std::string& texto)
{
    for (char c : texto)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            return true;
    return false;
}

// Valor positivo: decimal válido, não todo de zeros e com até 15 dígitos
// inteiros (assim a soma das cobranças não estoura os 64 bits).
bool valorPositivo(const std::string& texto)
{
    if (!decimalValido(texto))
        return false;
    // Fifteen integer digits keep each value below 10^17 cents. Twenty charges, the maximum
    // validar accepts, stay below 2 x 10^18, while an unsigned 64-bit integer goes up to about 1.8
    // x 10^19. Leading zeros count towards the 15.
    if (texto.substr(0, texto.find('.')).size() > 15)
        return false;
    for (char c : texto)
        if (c >= '1' && c <= '9')
            return true;
    return false;
}

// Whatever is not "CPF" is checked as a CNPJ, the same choice montarId makes for its type digit.
bool documentoValido(const std::string& tipo, const std::string& documento)
{
    return tipo == "CPF" ? cpfValido(documento) : cnpjValido(documento);
}

// O Id da DPS só tem algarismos: um CNPJ com letras não cabe nele.
void conferirCnpjComLetras(
    std::string& linhas, const std::string& tipoPrestador, const std::string& docPrestador)
{
    if (tipoPrestador != "CPF" && temLetra(docPrestador))
        juntarLinha(
            linhas, "O CNPJ de quem emite tem letras, e o identificador da DPS só aceita números.");
}

// The 5 digits here and the 15 in numeroValido are the widths montarId reserves; change them
// together.
bool serieValida(const std::string& serie)
{
    return !serie.empty() && serie.size() <= 5 && soAlgarismos(serie);
}

// A leading zero is refused, which also rules out the number "0".
bool numeroValido(const std::string& nDPS)
{
    return !nDPS.empty() && nDPS.size() <= 15 && soAlgarismos(nDPS) && nDPS[0] != '0';
}

// Counts digits and ignores everything else, so "1.1001.11.00" passes as 9 digits. Use codigoExato
// where punctuation must be refused.
bool digitosExatos(const std::string& texto, std::size_t n)
{
    return soDigitos(texto).size() == n;
}

// Só algarismos, exatamente n bytes.
bool codigoExato(const std::string& texto, std::size_t n)
{
    return texto.size() == n && soDigitos(texto).size() == n;
}

// Only the lengths of the dates are checked, not the calendar: "2025-01-31T10:00:00-03:00" has 25
// characters and "2025-01-31" has 10.
void conferirFinais(std::string& linhas, const std::string& verAplic, const std::string& dhEmi,
    const std::string& dCompet)
{
    if (verAplic.empty() || verAplic.size() > 20)
        juntarLinha(linhas, "Versão do aplicativo inválida.");
    if (dhEmi.size() != 25 || dCompet.size() != 10)
        juntarLinha(linhas, "Data de emissão ou de competência inválida.");
}

} // namespace

std::string idDps(const Dps& dps)
{
    return montarId(dps.cLocEmi, dps.tipoPrestador, dps.docPrestador, dps.serie, dps.nDPS);
}

std::string idDps(const DpsCondominio& dps)
{
    return montarId(dps.cLocEmi, dps.tipoPrestador, dps.docPrestador, dps.serie, dps.nDPS);
}

// Adds in whole cents, so no floating-point rounding enters the total. Charges of "10.5" and
// "0.05" become 1050 and 5, and the sum 1055 comes back as "10.55". An empty list gives "0.00".
std::string totalCobrancas(const DpsCondominio& dps)
{
    // Sem sinal: sem comportamento indefinido mesmo num registro que não passou
    // pela validação (que limita cada valor a 15 dígitos inteiros).
    std::uint64_t total = 0;
    for (const CobrancaCota& c : dps.cobrancas) {
        const std::size_t ponto = c.vCobranca.find('.');
        std::uint64_t inteiro = 0;
        // Without a point, ponto is npos and the size of the text ends the loop.
        for (std::size_t i = 0; i < c.vCobranca.size() && i < ponto; ++i) {
            const char d = c.vCobranca[i];
            if (d < '0' || d > '9')
                break;
            inteiro = inteiro * 10 + std::uint64_t(d - '0');
        }
        std::uint64_t centavos = 0;
        if (ponto != std::string::npos) {
            std::string frac = c.vCobranca.substr(ponto + 1, 2);
            // Padding goes on the right because the digits are decimals: "5" after the point means
            // 50 cents, not 5.
            frac.resize(2, '0');
            for (char d : frac) {
                if (d < '0' || d > '9')
                    break;
                centavos = centavos * 10 + std::uint64_t(d - '0');
            }
        }
        total += inteiro * 100 + centavos;
    }
    std::string cents = std::to_string(total % 100);
    // The remainder needs its zero back: 1005 cents leave 5, which must be written "10.05" and not
    // "10.5".
    return std::to_string(total / 100) + "." + zerosAEsquerda(cents, 2);
}

// Punctuation is ignored. Numbers made of one repeated digit are refused separately, because they
// satisfy the check-digit arithmetic.
bool cpfValido(const std::string& texto)
{
    const std::string d = soDigitos(texto);
    if (d.size() != 11 || d.find_first_not_of(d[0]) == std::string::npos)
        return false;
    // Weights run from n+1 down to 2. For 123456789 the sum is 210, and 2100 % 11 is 10, which
    // becomes 0. With that 0 appended the sum is 255, and 2550 % 11 is 9, so 12345678909 is valid.
    auto digito = [&d](std::size_t n) {
        int s = 0;
        for (std::size_t i = 0; i < n; ++i)
            s += (d[i] - '0') * int(n + 1 - i);
        int r = (s * 10) % 11;
        return r == 10 ? 0 : r;
    };
    return digito(9) == d[9] - '0' && digito(10) == d[10] - '0';
}

// Accepts the CNPJ with letters as well as the numeric one. Lower case is raised to upper case and
// other characters are dropped; the first 12 positions may hold letters, but the two check digits
// must be numeric.
bool cnpjValido(const std::string& texto)
{
    std::string c;
    for (char x : texto) {
        if ((x >= '0' && x <= '9') || (x >= 'A' && x <= 'Z'))
            c += x;
        else if (x >= 'a' && x <= 'z')
            c += char(x - 'a' + 'A');
    }
    if (c.size() != 14 || c[12] < '0' || c[12] > '9' || c[13] < '0' || c[13] > '9')
        return false;
    if (c.find_first_not_of(c[0]) == std::string::npos)
        return false;
    auto digito = [](const std::string& v, const int* pesos, std::size_t n) {
        int s = 0;
        // Each character is worth its ASCII code minus 48, so digits keep their value and 'A'
        // counts as 17. For 112223330001 the weighted sum is 102, remainder 3, digit 8; with the 8
        // appended it is 120, remainder 10, digit 1, which gives the ending 81.
        for (std::size_t i = 0; i < n; ++i)
            s += (v[i] - 48) * pesos[i];
        const int r = s % 11;
        return r < 2 ? 0 : 11 - r;
    };
    static const int pesos1[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    static const int pesos2[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    const int d1 = digito(c, pesos1, 12);
    // The second digit is computed over the calculated first digit, not the one received; the
    // final comparison covers both.
    std::string com = c.substr(0, 12) + char('0' + d1);
    const int d2 = digito(com, pesos2, 13);
    return c[12] - '0' == d1 && c[13] - '0' == d2;
}

// Problems are appended in the order of the checks, and the resulting text can be shown as it is.
// gerarDps refuses to build the document unless it is empty.
std::string validar(const Dps& dps)
{
    std::string l;
    if (dps.tpAmb != "1" && dps.tpAmb != "2")
        juntarLinha(l, "Ambiente inválido.");
    if (!digitosExatos(dps.cLocEmi, 7))
        juntarLinha(l, "Informe o código IBGE do município (7 dígitos) na configuração da nota.");
    if (!documentoValido(dps.tipoPrestador, dps.docPrestador))
        juntarLinha(l, "O " + dps.tipoPrestador + " de quem emite (do certificado) é inválido.");
    conferirCnpjComLetras(l, dps.tipoPrestador, dps.docPrestador);
    if (dps.opSimpNac != "1" && dps.opSimpNac != "2" && dps.opSimpNac != "3")
        juntarLinha(l, "Informe a situação no Simples Nacional.");
    if (dps.opSimpNac == "3" && dps.regApTribSN.empty())
        juntarLinha(l, "ME/EPP do Simples Nacional: informe o regime de apuração.");
    // An empty percentage is accepted, since conteudoDps then writes "0.00".
    if (dps.opSimpNac == "3" && !dps.pTotTribSN.empty() && !decimalValido(dps.pTotTribSN))
        juntarLinha(l,
            "ME/EPP do Simples Nacional: informe o percentual aproximado dos tributos (ex.: "
            "6.00).");
    if (!serieValida(dps.serie))
        juntarLinha(l, "Série inválida.");
    if (!numeroValido(dps.nDPS))
        juntarLinha(l, "Número da DPS inválido.");
    if (!digitosExatos(dps.cTribNac, 6))
        juntarLinha(
            l, "O código de tributação nacional deve ter 6 dígitos (administração: 171201).");
    const bool nbsErrado = !dps.cNBS.empty() && !digitosExatos(dps.cNBS, 9);
    if (nbsErrado)
        juntarLinha(l, "O código NBS deve ter 9 dígitos (ou ficar em branco).");
    if (aparar(dps.xDescServ).empty())
        juntarLinha(l, "A descrição do serviço está vazia.");
    // The limit is in characters, not bytes: "ção" takes 5 bytes in UTF-8 but counts as 3.
    if (pontosDeCodigo(dps.xDescServ) > 2000)
        juntarLinha(l, "A descrição do serviço passou de 2000 caracteres.");
    if (!valorPositivo(dps.vServ))
        juntarLinha(l, "O valor do serviço deve ser maior que zero.");
    if (!dps.pAliq.empty() && !decimalValido(dps.pAliq))
        juntarLinha(l, "Alíquota do ISS inválida (ex.: 2.00).");
    if (!documentoValido(dps.tipoTomador, dps.docTomador))
        juntarLinha(l, "O " + dps.tipoTomador + " do tomador é inválido.");
    if (aparar(dps.xNome).empty())
        juntarLinha(l, "O nome do tomador está vazio.");
    if (nbsErrado)
        juntarLinha(l, "O código NBS tem 9 dígitos (ex.: 110011100 = 1.1001.11.00).");
    // The NBS code may stay blank only while the IBS/CBS group is off.
    if (dps.comIbsCbs && !digitosExatos(dps.cNBS, 9))
        juntarLinha(
            l, "IBS/CBS: informe o código NBS na configuração (administração: 1.1001.11.00).");
    if (dps.comIbsCbs && !dps.cIndOp.empty() && !codigoExato(dps.cIndOp, 6))
        juntarLinha(l, "IBS/CBS: o indicador da operação (cIndOp) tem 6 dígitos (ex.: 020301).");
    if (dps.comIbsCbs && !codigoExato(dps.CST, 3))
        juntarLinha(l, "IBS/CBS: o CST tem 3 dígitos (ex.: 200).");
    if (dps.comIbsCbs && !codigoExato(dps.cClassTrib, 6))
        juntarLinha(l, "IBS/CBS: a classificação (cClassTrib) tem 6 dígitos (ex.: 200046).");
    if (dps.comImovel
        && (!digitosExatos(dps.CEP, 8) || aparar(dps.xLgr).empty() || aparar(dps.nro).empty()))
        juntarLinha(l, "Falta o endereço do imóvel (CEP, rua e número) no cadastro do imóvel.");
    if (dps.tribISSQN != "1" && dps.tribISSQN != "2" && dps.tribISSQN != "3"
        && dps.tribISSQN != "4")
        juntarLinha(l, "Tributação do ISS inválida.");
    conferirFinais(l, dps.verAplic, dps.dhEmi, dps.dCompet);
    return l;
}

// Unlike the other overload, there is no service value to check, because the total comes from the
// charges. The payer, the property address and the tax classification are required in every case,
// as the document carries them without an option to leave them out.
std::string validar(const DpsCondominio& dps)
{
    std::string l;
    if (dps.tpAmb != "1" && dps.tpAmb != "2")
        juntarLinha(l, "Ambiente inválido.");
    if (!digitosExatos(dps.cLocEmi, 7))
        juntarLinha(l, "Informe o código IBGE do município (7 dígitos) na configuração da nota.");
    if (!documentoValido(dps.tipoPrestador, dps.docPrestador))
        juntarLinha(l, "O " + dps.tipoPrestador + " do condomínio (do certificado) é inválido.");
    conferirCnpjComLetras(l, dps.tipoPrestador, dps.docPrestador);
    if (!serieValida(dps.serie))
        juntarLinha(l, "Série inválida.");
    if (!numeroValido(dps.nDPS))
        juntarLinha(l, "Número da DPS inválido.");
    if (!digitosExatos(dps.cTribNac, 6))
        juntarLinha(l, "O código de tributação nacional deve ter 6 dígitos (condomínio: 990501).");
    if (!dps.cNBS.empty() && !digitosExatos(dps.cNBS, 9))
        juntarLinha(l, "O código NBS deve ter 9 dígitos (ou ficar em branco).");
    if (aparar(dps.xDescServ).empty())
        juntarLinha(l, "A descrição está vazia.");
    if (pontosDeCodigo(dps.xDescServ) > 2000)
        juntarLinha(l, "A descrição passou de 2000 caracteres.");
    if (!dps.docTomador.empty()) {
        if (!documentoValido(dps.tipoTomador, dps.docTomador))
            juntarLinha(l, "O " + dps.tipoTomador + " de quem paga a cota é inválido.");
        if (aparar(dps.xNome).empty())
            juntarLinha(l, "O nome de quem paga a cota está vazio.");
    } else {
        juntarLinha(l, "Falta o CPF/CNPJ de quem paga a cota (o tomador).");
    }
    if (!digitosExatos(dps.CEP, 8))
        juntarLinha(l, "Falta o CEP do imóvel (8 dígitos).");
    if (aparar(dps.xLgr).empty() || aparar(dps.nro).empty())
        juntarLinha(l, "Falta o endereço do imóvel (rua e número).");
    if (dps.dVencOrig.size() != 10)
        juntarLinha(l, "Falta a data de vencimento da cota.");
    // The upper limit also supports the overflow bound explained in valorPositivo.
    if (dps.cobrancas.empty() || dps.cobrancas.size() > 20)
        juntarLinha(l, "A nota precisa de 1 a 20 cobranças.");
    std::vector<std::string> vistos;
    for (const CobrancaCota& c : dps.cobrancas) {
        if (!codigoExato(c.tpCobranca, 2))
            juntarLinha(l, "Tipo de cobrança inválido.");
        // Type "99" may repeat, so it never enters the list of types already seen; what it needs
        // instead is a description.
        if (c.tpCobranca == "99") {
            if (aparar(c.xTpCobranca).empty())
                juntarLinha(l, "A cobrança \"99 - Outra\" precisa de descrição.");
        } else {
            for (const std::string& v : vistos)
                if (v == c.tpCobranca)
                    juntarLinha(l,
                        "O mesmo tipo de cobrança aparece duas vezes na nota (só o \"99 - "
                        "Outra\" pode repetir).");
            vistos.push_back(c.tpCobranca);
        }
        if (!valorPositivo(c.vCobranca))
            juntarLinha(l, "Cobrança com valor zerado ou inválido.");
    }
    if (!digitosExatos(dps.CST, 3) || !digitosExatos(dps.cClassTrib, 6))
        juntarLinha(l, "IBS/CBS: CST (3 dígitos) e cClassTrib (6 dígitos) inválidos.");
    conferirFinais(l, dps.verAplic, dps.dhEmi, dps.dCompet);
    return l;
}

} // namespace NfseCore
