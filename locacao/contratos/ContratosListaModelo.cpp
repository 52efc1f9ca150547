/*
 * Feeds the contracts table from rows held in memory. Searching and sorting never touch the rows
 * themselves: they rebuild or reorder m_vistas, a list of positions in m_todas, and every visible
 * row is reached through it. trocar and filtrar reset the model, rebuild the positions and reapply
 * the last chosen order, while sort only reorders and carries the persistent indexes along. The
 * date in m_hoje is shared by all rows when their situation is worked out.
 */
#include "ContratosListaModelo.h"

#include "DbLocal.h"
#include "Fmt.h"
#include "Temas.h"
#include "Texto.h"

#include <QColor>

#include <algorithm>
#include <limits>

namespace {

// The position of each title is the column number used in texto, data and ordenar, and the size is
// the column count. Moving or adding a title means changing those switches too.
const QStringList kTitulos = {QStringLiteral("Nº"), QStringLiteral("Imóvel"),
    QStringLiteral("Locatário(s)"), QStringLiteral("Aluguel"), QStringLiteral("Vence"),
    QStringLiteral("Vigência"), QStringLiteral("Situação")};

const QColor kCinza(QStringLiteral("#888888"));
const QColor kVerde(QStringLiteral("#2f9e44"));
const QColor kLaranja(QStringLiteral("#e67700"));

} // namespace

void ContratosListaModelo::trocar(
    QList<Contratos::Linha> todas, const QString& busca, const QDate& hoje)
{
    beginResetModel();
    // From here until escolherVistas runs, m_vistas still holds positions of the old rows; the
    // surrounding reset keeps the view from reading in between.
    m_todas = std::move(todas);
    // Must be set before escolherVistas, because sorting by situation uses this date.
    m_hoje = hoje;
    escolherVistas(busca);
    endResetModel();
}

void ContratosListaModelo::filtrar(const QString& busca, const QDate& hoje)
{
    beginResetModel();
    m_hoje = hoje;
    escolherVistas(busca);
    endResetModel();
}

// Collects matches in the order they were read, then sorts. Until a column is chosen, ordenar does
// nothing and that reading order is what shows.
void ContratosListaModelo::escolherVistas(const QString& busca)
{
    m_vistas.clear();
    for (int i = 0; i < m_todas.size(); ++i)
        if (Contratos::casa(m_todas.at(i), busca))
            m_vistas.append(i);
    m_vistas.squeeze();
    ordenar();
}

// Searches only the visible rows, so a contract hidden by the search also gives -1.
int ContratosListaModelo::linhaDoId(qint64 id) const
{
    for (int r = 0; r < m_vistas.size(); ++r)
        if (linha(r).id == id)
            return r;
    return -1;
}

int ContratosListaModelo::rowCount(const QModelIndex& pai) const
{
    // A valid parent is a cell, and cells in a table have no children.
    return pai.isValid() ? 0 : static_cast<int>(m_vistas.size());
}

int ContratosListaModelo::columnCount(const QModelIndex& pai) const
{
    return pai.isValid() ? 0 : static_cast<int>(kTitulos.size());
}

QString ContratosListaModelo::texto(const Contratos::Linha& l, int coluna) const
{
    switch (coluna) {
    case 0:
        return DbLocal::textoId(l.id);
    case 1:
        return l.imovel;
    case 2:
        return l.locatarios;
    case 3:
        return Texto::dinheiro(l.aluguel);
    case 4:
        return QStringLiteral("dia %1").arg(l.diaVencimento);
    case 5:
        return Fmt::dataBr(l.inicio.toString(Qt::ISODate)) + QStringLiteral(" a ")
            + Fmt::dataBr(l.fim.toString(Qt::ISODate));
    case 6:
        return Contratos::situacao(l.ativo, l.fim, m_hoje);
    default:
        return {};
    }
}

QVariant ContratosListaModelo::data(const QModelIndex& indice, int papel) const
{
    if (!indice.isValid() || indice.row() >= m_vistas.size())
        return {};
    const Contratos::Linha& l = linha(indice.row());
    const int c = indice.column();
    switch (papel) {
    case Qt::DisplayRole:
        return texto(l, c);
    case Qt::TextAlignmentRole:
        return c == 0 || c == 3 ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    case Qt::ForegroundRole: {
        // Tested before the column, so a closed contract is grey right across its row; the other
        // colours apply only to column 6.
        if (!l.ativo)
            return QVariant(Temas::legivel(kCinza));
        if (c != 6)
            return {};
        // The colour is chosen by comparing the displayed text, so a change of wording in
        // Contratos::situacao must be repeated here.
        const QString situacao = texto(l, 6);
        if (situacao == QLatin1String("ativo"))
            return QVariant(Temas::legivel(kVerde));
        if (situacao == QLatin1String("prazo vencido"))
            return QVariant(Temas::legivel(kLaranja));
        return {};
    }
    case Qt::UserRole:
        // Id and active flag are answered only in column 0; callers must go to that column first,
        // as ContratosListaView does.
        return c == 0 ? QVariant(l.id) : QVariant();
    case Qt::UserRole + 1:
        return c == 0 ? QVariant(l.ativo) : QVariant();
    default:
        return {};
    }
}

QVariant ContratosListaModelo::headerData(int secao, Qt::Orientation orientacao, int papel) const
{
    if (orientacao == Qt::Horizontal && papel == Qt::DisplayRole && secao >= 0
        && secao < kTitulos.size())
        return kTitulos.at(secao);
    return QAbstractTableModel::headerData(secao, orientacao, papel);
}

void ContratosListaModelo::sort(int coluna, Qt::SortOrder ordem)
{
    // Kept so that a later trocar or filtrar shows its rows in the same order.
    m_coluna = coluna;
    m_ordem = ordem;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes, such as those behind the selection, point to row numbers. Their contract
    // ids are noted before sorting and looked up after: if id 40 moves from row 2 to row 0, its
    // index moves too. Sorting removes no row, so each lookup finds one.
    const QModelIndexList antes = persistentIndexList();
    QList<qint64> ids;
    for (const QModelIndex& i : antes)
        ids << linha(i.row()).id;
    ordenar();
    QModelIndexList depois;
    for (qsizetype k = 0; k < antes.size(); ++k)
        depois << index(linhaDoId(ids.at(k)), antes.at(k).column());
    changePersistentIndexList(antes, depois);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Estável, e o decrescente é o crescente de trás para a frente nos empates:
// Nº, Aluguel e Vence pelo número, Vigência pelo início e depois pelo fim
// (a data sem valor antes das outras), o resto pelo texto.
void ContratosListaModelo::ordenar()
{
    if (m_coluna < 0 || m_coluna >= kTitulos.size())
        return;
    const int c = m_coluna;
    const bool desc = m_ordem == Qt::DescendingOrder;
    // Descending swaps the operands instead of reversing the result, so equal keys keep the order
    // they had. With rents A 900, B 900, C 1200 in that order, ascending gives A, B, C and
    // descending gives C, A, B.
    const auto estavel = [this, desc](auto chave) {
        std::stable_sort(m_vistas.begin(), m_vistas.end(), [&](int a, int b) {
            const auto& x = chave(m_todas.at(a));
            const auto& y = chave(m_todas.at(b));
            return desc ? y < x : x < y;
        });
    };
    switch (c) {
    case 0:
        estavel([](const Contratos::Linha& l) { return l.id; });
        return;
    case 3:
        estavel([](const Contratos::Linha& l) { return l.aluguel; });
        return;
    case 4:
        estavel([](const Contratos::Linha& l) { return l.diaVencimento; });
        return;
    case 5:
        estavel([](const Contratos::Linha& l) {
            // The smallest integer stands for a missing date, putting it before any real one. The
            // pair compares the start first and the end only when starts are equal.
            constexpr qint64 semData = std::numeric_limits<qint64>::min();
            return std::pair(l.inicio.isValid() ? l.inicio.toJulianDay() : semData,
                l.fim.isValid() ? l.fim.toJulianDay() : semData);
        });
        return;
    case 1:
        // The explicit reference return avoids copying the text at each comparison.
        estavel([](const Contratos::Linha& l) -> const QString& { return l.imovel; });
        return;
    case 2:
        estavel([](const Contratos::Linha& l) -> const QString& { return l.locatarios; });
        return;
    default:
        break;
    }
    // A situação sai de uma regra: calculada uma vez por linha mostrada.
    QList<std::pair<QString, int>> pares;
    pares.reserve(m_vistas.size());
    for (int i : std::as_const(m_vistas))
        pares.append({texto(m_todas.at(i), c), i});
    // Compares only the text, leaving the position out, so that ties stay stable here as well.
    std::stable_sort(pares.begin(), pares.end(), [desc](const auto& a, const auto& b) {
        return desc ? b.first < a.first : a.first < b.first;
    });
    for (qsizetype i = 0; i < pares.size(); ++i)
        m_vistas[i] = pares.at(i).second;
}
