/*
 * Supplies the fixed codes for property types, sale conditions and construction stages with their
 * Portuguese labels, and reads typed map coordinates. The forms work with the codes, while the
 * labels are for display. Nothing is kept between calls except the lookup table in tipoBase; the
 * lists are built anew each time. Codes are repeated as plain text in several places, so renaming
 * one means changing the comparisons too.
 */
#include "Imoveis.h"

#include <QLocale>
#include <cmath>

namespace Imoveis {

namespace {

// The labels carry accents, so both strings are decoded as UTF-8; Latin-1 would garble "Prédio".
Par par(const char* codigo, const char* rotulo)
{
    return {QString::fromUtf8(codigo), QString::fromUtf8(rotulo)};
}

} // namespace

QList<Par> tipos()
{
    return {
        par("sala", "Sala comercial"),
        par("apartamento", "Apartamento"),
        par("cobertura", "Apartamento cobertura"),
        par("kitnet", "Kitnet / quitinete"),
        par("casa", "Casa"),
        par("casa_condominio", "Casa em condomínio"),
        par("sobrado", "Sobrado"),
        par("geminado", "Casa geminada"),
        par("barracao", "Barracão / galpão"),
        par("loja", "Loja"),
        par("predio", "Prédio inteiro"),
        par("terreno", "Terreno / lote"),
        par("chacara", "Chácara / sítio"),
        par("rural", "Fazenda / área rural"),
        par("vaga", "Vaga de garagem"),
        par("outro", "Outro"),
    };
}

// An unknown code comes back unchanged, so the screen shows the raw code and not a blank.
QString nomeDoTipo(const QString& codigo)
{
    for (const Par& t : tipos())
        if (t.first == codigo)
            return t.second;
    return codigo;
}

// Reduces a variant to its broader type in a single step: "kitnet" gives "apartamento", while
// "loja", not being in the table, gives itself.
QString tipoBase(const QString& codigo)
{
    static const QHash<QString, QString> bases = {
        {QStringLiteral("cobertura"), QStringLiteral("apartamento")},
        {QStringLiteral("kitnet"), QStringLiteral("apartamento")},
        {QStringLiteral("casa_condominio"), QStringLiteral("casa")},
        {QStringLiteral("sobrado"), QStringLiteral("casa")},
        {QStringLiteral("geminado"), QStringLiteral("casa")},
        {QStringLiteral("chacara"), QStringLiteral("casa")},
        {QStringLiteral("predio"), QStringLiteral("sala")},
        {QStringLiteral("rural"), QStringLiteral("terreno")},
    };
    return bases.value(codigo, codigo);
}

// Compares the code itself, without going through tipoBase, so a new commercial type must be added
// here as well.
bool tipoComercial(const QString& codigo)
{
    return codigo == QLatin1String("sala") || codigo == QLatin1String("loja")
        || codigo == QLatin1String("barracao") || codigo == QLatin1String("predio");
}

// The order matters: the property forms pair their checkboxes with these entries by position.
QList<Par> condicoesAceitas()
{
    return {
        par("financiamento", "Financiamento"),
        par("fgts", "FGTS"),
        par("permuta", "Permuta"),
        par("carta_credito", "Carta de crédito"),
    };
}

// The empty code stands for "not stated". "em_obra" is the one the forms test for before keeping
// progress and delivery.
QList<Par> situacoesObra()
{
    return {
        par("", "—"),
        par("pronto", "Pronto"),
        par("novo", "Novo (nunca habitado)"),
        par("em_obra", "Em construção"),
    };
}

// Writes the two outputs only when the whole text is valid, so on failure the caller keeps its own
// starting values.
bool lerCoordenadas(const QString& texto, double& latitude, double& longitude)
{
    QString t = texto.simplified();
    t.replace(QLatin1Char(';'), QLatin1Char(','));
    // Exactly two parts must remain. "-27.2; -52.0" passes once the semicolon becomes a comma, but
    // "-27,2, -52,0" splits into four and is refused, so decimals need a dot.
    const QStringList partes = t.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (partes.size() != 2)
        return false;
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool okLat = false, okLon = false;
    const double lat = c.toDouble(partes[0].trimmed(), &okLat);
    const double lon = c.toDouble(partes[1].trimmed(), &okLon);
    // NaN e infinito passariam pela conversão; só números de verdade valem.
    if (!okLat || !okLon || !std::isfinite(lat) || !std::isfinite(lon))
        return false;
    // The limits themselves are valid: latitude 90 and longitude -180 pass, 90.1 does not.
    if (lat < -90 || lat > 90 || lon < -180 || lon > 180)
        return false;
    latitude = lat;
    longitude = lon;
    return true;
}

} // namespace Imoveis
