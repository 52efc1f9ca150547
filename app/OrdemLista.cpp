/*
 * Keeps the sort order of a list, shows it on the table header and remembers it in QSettings under
 * the caller's prefix. carregar fills the caller's column and direction, and alternar later
 * updates those same variables on each click. The collators give the text comparison for the
 * sorting itself.
 */
#include "OrdemLista.h"

#include <QCollator>
#include <QHeaderView>
#include <QLocale>
#include <QSettings>

#include <algorithm>

namespace OrdemLista {

namespace {

QString chaveColuna(const QString& prefixo)
{
    return prefixo + QStringLiteral("/ordem_coluna");
}

QString chaveDecrescente(const QString& prefixo)
{
    return prefixo + QStringLiteral("/ordem_decrescente");
}

void mostrar(QHeaderView* cabecalho, int coluna, bool decrescente)
{
    cabecalho->setSortIndicator(coluna, decrescente ? Qt::DescendingOrder : Qt::AscendingOrder);
}

} // namespace

void carregar(
    QHeaderView* cabecalho, const QString& prefixo, int colunas, int* coluna, bool* decrescente)
{
    // A remembered column that no longer exists is brought into range: 9 in a list of 5 columns
    // becomes 4, and with no columns it is 0.
    const QSettings ajustes;
    *coluna
        = std::clamp(ajustes.value(chaveColuna(prefixo), 0).toInt(), 0, std::max(colunas - 1, 0));
    *decrescente = ajustes.value(chaveDecrescente(prefixo), false).toBool();
    cabecalho->setSectionsClickable(true);
    cabecalho->setSortIndicatorShown(true);
    mostrar(cabecalho, *coluna, *decrescente);
}

bool alternar(QHeaderView* cabecalho, const QString& prefixo, int colunas, int clicada, int* coluna,
    bool* decrescente)
{
    if (clicada < 0 || clicada >= colunas)
        return false;
    if (clicada == *coluna && !*decrescente) {
        *decrescente = true;
    } else {
        *coluna = clicada;
        *decrescente = false;
    }
    mostrar(cabecalho, *coluna, *decrescente);
    QSettings ajustes;
    ajustes.setValue(chaveColuna(prefixo), *coluna);
    ajustes.setValue(chaveDecrescente(prefixo), *decrescente);
    return true;
}

QCollator novoColador()
{
    QCollator x(QLocale(QLocale::Portuguese, QLocale::Brazil));
    x.setCaseSensitivity(Qt::CaseInsensitive);
    // Numeric mode puts "Sala 2" before "Sala 10".
    x.setNumericMode(true);
    return x;
}

const QCollator& colador()
{
    // Built on the first call and then shared by the callers.
    static const QCollator c = novoColador();
    return c;
}

} // namespace OrdemLista
