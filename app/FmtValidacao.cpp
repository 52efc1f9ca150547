/*
 * Decides whether an e-mail, date, CRP, CPF, CNPJ or UF is acceptable, and cleans and punctuates
 * CNPJ texts. CPF and CNPJ first lose their punctuation, so masked and bare forms get the same
 * answer, and then their last two digits are compared with the computed ones. emailValido and
 * crpValido accept empty text while the other validators refuse it, so a caller with an optional
 * field has to test for empty first.
 */
#include "Fmt.h"
#include "Texto.h"

#include <QRegularExpression>
#include <QSet>

namespace Fmt {

namespace {

// Dígito verificador da CNPJ: cada caractere vale o código menos 48.
int digitoCnpj(const QString& base, const int* pesos)
{
    // pesos needs at least as many entries as base has characters. A digit counts as itself and a
    // letter as its code less 48, so 'A' is worth 17.
    int soma = 0;
    for (qsizetype i = 0; i < base.size(); ++i)
        soma += (base.at(i).unicode() - 48) * pesos[i];
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

bool todosIguais(const QString& t)
{
    // The text must not be empty, since at(0) is read; both callers check the length or the format
    // first.
    return t.count(t.at(0)) == t.size();
}

} // namespace

bool emailValido(const QString& texto)
{
    if (texto.isEmpty())
        return true;
    static const QRegularExpression re(
        QStringLiteral("^[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}$"));
    const QRegularExpressionMatch m = re.match(texto);
    // O "$" aceitaria uma quebra de linha no fim; o texto inteiro tem de casar.
    return m.hasMatch() && m.capturedLength() == texto.size();
}

bool dataValida(const QString& texto)
{
    return QDate::fromString(texto, QStringLiteral("dd/MM/yyyy")).isValid();
}

bool crpValido(const QString& texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return true;
    static const QRegularExpression re(QStringLiteral("^(\\d{2})/(\\d{4,7})$"));
    const QRegularExpressionMatch m = re.match(t);
    if (!m.hasMatch())
        return false;
    const int regiao = m.captured(1).toInt();
    // "25/1234" has the right form but stops here, because the region must be from 1 to 24.
    return regiao >= 1 && regiao <= 24;
}

bool cpfValido(const QString& texto)
{
    const QString d = Texto::soDigitos(texto);
    // Repeated digits have to be refused apart, since 111.111.111-11 satisfies both sums.
    if (d.size() != 11 || todosIguais(d))
        return false;
    // Weights fall from quantos + 1 to 2. For 123456789 the sum is 210, 2100 % 11 is 10, and so
    // the digit is 0. The second call also includes the first check digit.
    auto digito = [&d](int quantos) {
        int soma = 0;
        for (int i = 0; i < quantos; ++i)
            soma += d.at(i).digitValue() * (quantos + 1 - i);
        const int r = soma * 10 % 11;
        return r == 10 ? 0 : r;
    };
    return digito(9) == d.at(9).digitValue() && digito(10) == d.at(10).digitValue();
}

QString soLetrasENumeros(const QString& texto)
{
    // Laço: com um surrogate sem par uma expressão regular não casaria e nada sairia.
    const QString maiusculas = texto.toUpper();
    QString r;
    r.reserve(maiusculas.size());
    for (const QChar c : maiusculas) {
        // Accented letters are dropped, not turned into plain ones.
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
            r += c;
    }
    return r;
}

QString cnpjMascarado(const QString& texto)
{
    const QString limpo = soLetrasENumeros(texto).left(14);
    QString r;
    for (int i = 0; i < limpo.size(); ++i) {
        // A separator goes in only when another character follows, so partial input works too:
        // "123" becomes "12.3".
        if (i == 2 || i == 5)
            r += QLatin1Char('.');
        else if (i == 8)
            r += QLatin1Char('/');
        else if (i == 12)
            r += QLatin1Char('-');
        r += limpo.at(i);
    }
    return r;
}

bool cnpjValido(const QString& texto)
{
    static const QRegularExpression formato(QStringLiteral("^[0-9A-Z]{12}[0-9]{2}$"));
    static const int pesos1[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    static const int pesos2[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    const QString c = soLetrasENumeros(texto);
    // The format is tested first, which guarantees 14 characters and two final digits for the
    // steps below.
    if (!formato.match(c).hasMatch() || todosIguais(c))
        return false;
    return digitoCnpj(c.left(12), pesos1) == c.at(12).digitValue()
        && digitoCnpj(c.left(13), pesos2) == c.at(13).digitValue();
}

bool ufValida(const QString& texto)
{
    static const QSet<QString> ufs{QStringLiteral("AC"), QStringLiteral("AL"), QStringLiteral("AP"),
        QStringLiteral("AM"), QStringLiteral("BA"), QStringLiteral("CE"), QStringLiteral("DF"),
        QStringLiteral("ES"), QStringLiteral("GO"), QStringLiteral("MA"), QStringLiteral("MT"),
        QStringLiteral("MS"), QStringLiteral("MG"), QStringLiteral("PA"), QStringLiteral("PB"),
        QStringLiteral("PR"), QStringLiteral("PE"), QStringLiteral("PI"), QStringLiteral("RJ"),
        QStringLiteral("RN"), QStringLiteral("RS"), QStringLiteral("RO"), QStringLiteral("RR"),
        QStringLiteral("SC"), QStringLiteral("SP"), QStringLiteral("SE"), QStringLiteral("TO")};
    QString uf;
    for (const QChar c : texto.toUpper()) {
        // Only the first two letters count and other characters are skipped, so "s.p." is read as
        // SP.
        if (uf.size() == 2)
            break;
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            uf += c;
    }
    return uf.size() == 2 && ufs.contains(uf);
}

} // namespace Fmt
