#include "ModelosDocumento.h"

#include <array>

// Valores por extenso: as palavras dos modelos de documento e dos recibos.
namespace ModelosDocumento {

namespace {

const std::array<const char*, 20> unidades
    = {"", "um", "dois", "três", "quatro", "cinco", "seis", "sete", "oito", "nove", "dez", "onze",
        "doze", "treze", "catorze", "quinze", "dezesseis", "dezessete", "dezoito", "dezenove"};

const std::array<const char*, 10> dezenas = {"", "", "vinte", "trinta", "quarenta", "cinquenta",
    "sessenta", "setenta", "oitenta", "noventa"};

const std::array<const char*, 10> centenas = {"", "cento", "duzentos", "trezentos", "quatrocentos",
    "quinhentos", "seiscentos", "setecentos", "oitocentos", "novecentos"};

// Grupos de três dígitos, do maior para o menor. O de mil não leva "um" na
// frente; as unidades não levam nome.
struct Escala
{
    quint64 divisor;
    const char* singular;
    const char* plural;
};

const std::array<Escala, 6> escalas = {{
    {1000000000000000ULL, " quatrilhão", " quatrilhões"},
    {1000000000000ULL, " trilhão", " trilhões"},
    {1000000000ULL, " bilhão", " bilhões"},
    {1000000ULL, " milhão", " milhões"},
    {1000ULL, " mil", " mil"},
    {1ULL, "", ""},
}};

QString palavra(const char* p)
{
    return QString::fromUtf8(p);
}

} // namespace

QString palavrasAte999(int n, Grafia14 grafia)
{
    if (n < 1 || n > 999)
        return {};
    if (n == 100)
        return QStringLiteral("cem");
    QStringList partes;
    if (n >= 100)
        partes.append(palavra(centenas[n / 100]));
    const int r = n % 100;
    if (r >= 20) {
        QString dezena = palavra(dezenas[r / 10]);
        if (r % 10 != 0)
            dezena += QStringLiteral(" e ") + palavra(unidades[r % 10]);
        partes.append(dezena);
    } else if (r == 14 && grafia == Grafia14::Quatorze) {
        partes.append(QStringLiteral("quatorze"));
    } else if (r > 0) {
        partes.append(palavra(unidades[r]));
    }
    return partes.join(QStringLiteral(" e "));
}

QString centenaPorExtenso(int n)
{
    return palavrasAte999(n, Grafia14::Catorze);
}

QString valorPorExtenso(qint64 centavos)
{
    // Sem sinal: o valor negativo se escreve como o positivo, e o mínimo de
    // qint64 não transborda.
    const quint64 abs = centavos < 0 ? quint64(0) - quint64(centavos) : quint64(centavos);
    return palavrasDoValor(abs, Grafia14::Catorze);
}

QString palavrasDoValor(quint64 centavos, Grafia14 grafia)
{
    const quint64 reais = centavos / 100;
    const int cent = int(centavos % 100);

    QStringList partes;
    if (reais >= 1) {
        QStringList grupos;
        int ultimoValor = 0;
        quint64 resto = reais;
        for (const Escala& e : escalas) {
            const int v = int(resto / e.divisor);
            resto %= e.divisor;
            if (v == 0)
                continue;
            QString g;
            if (e.divisor == 1000 && v == 1)
                g = QStringLiteral("mil");
            else
                g = palavrasAte999(v, grafia) + palavra(v == 1 ? e.singular : e.plural);
            grupos.append(g);
            ultimoValor = v;
        }
        // O último grupo entra com " e " quando é menor que cem ou centena
        // redonda ("mil e quinhentos", "um milhão e duzentos mil").
        QString texto = grupos.first();
        for (int i = 1; i < grupos.size(); ++i) {
            const bool ultimo = i == grupos.size() - 1;
            const bool comE = ultimo && (ultimoValor < 100 || ultimoValor % 100 == 0);
            texto += (comE ? QStringLiteral(" e ") : QStringLiteral(" ")) + grupos.at(i);
        }
        if (reais >= 1000000 && reais % 1000000 == 0)
            texto += QStringLiteral(" de reais");
        else
            texto += reais == 1 ? QStringLiteral(" real") : QStringLiteral(" reais");
        partes.append(texto);
    }
    if (cent != 0)
        partes.append(palavrasAte999(cent, grafia)
            + (cent == 1 ? QStringLiteral(" centavo") : QStringLiteral(" centavos")));
    if (partes.isEmpty())
        return QStringLiteral("zero real");
    return partes.join(QStringLiteral(" e "));
}

} // namespace ModelosDocumento
