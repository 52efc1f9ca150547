/*
 * A flat table model that sorts and filters without moving the rows that were read. m_ordem holds
 * the read indexes in sorted order, m_mostra says by read index which ones are shown, and
 * m_mostradas joins both into the list of visible rows. data() goes from a visible row to its read
 * index through lida() and asks texto() and id() for the content. A change in order or filter must
 * be followed by refazerMostradas(), or the views see the old list.
 */
#include "TelasModelo.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace Telas {

namespace {

// A chave de uma linha, lida uma vez por ordenação.
struct Chave
{
    bool numero = false;
    double valor = 0;
    QString texto;
};

Chave chaveDe(const QVariant& v)
{
    Chave c;
    const int tipo = v.typeId();
    // Other types, dates included, compare by their text; an invalid value becomes empty text.
    c.numero = tipo == QMetaType::Double || tipo == QMetaType::Int || tipo == QMetaType::LongLong;
    if (c.numero)
        c.valor = v.toDouble();
    else
        c.texto = v.toString();
    return c;
}

// Pela primeira: número contra número, senão texto contra texto.
bool menor(const Chave& a, const Chave& b)
{
    if (a.numero)
        return a.valor < b.valor;
    return a.texto < b.texto;
}

} // namespace

ModeloOrdenavel::ModeloOrdenavel(
    const QStringList& titulos, const QList<int>& dinheiro, QObject* pai)
    : QAbstractTableModel(pai)
    , m_titulos(titulos)
    , m_dinheiro(dinheiro)
{
}

int ModeloOrdenavel::rowCount(const QModelIndex& pai) const
{
    // A valid parent has no children: this is a table, not a tree.
    return pai.isValid() ? 0 : int(m_mostradas.size());
}

int ModeloOrdenavel::columnCount(const QModelIndex& pai) const
{
    return pai.isValid() ? 0 : int(m_titulos.size());
}

QVariant ModeloOrdenavel::data(const QModelIndex& indice, int papel) const
{
    if (!indice.isValid() || indice.column() >= m_titulos.size())
        return {};
    const int l = lida(indice.row());
    const int c = indice.column();
    if (l < 0)
        return {};
    switch (papel) {
    case Qt::DisplayRole:
        return texto(l, c);
    case Qt::ToolTipRole:
        // O nome inteiro na dica: a coluna pode terminar em "…".
        return c == 0 ? QVariant(texto(l, 0)) : QVariant();
    case Qt::TextAlignmentRole:
        return m_dinheiro.contains(c) ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                                      : QVariant();
    case Qt::UserRole:
        if (c == 0)
            return id(l);
        break;
    default:
        break;
    }
    return outroPapel(l, c, papel);
}

// Hook for derived models: data() comes here for roles it does not handle and for UserRole outside
// column 0. The row received is already the read index.
QVariant ModeloOrdenavel::outroPapel(int, int, int) const
{
    return {};
}

QVariant ModeloOrdenavel::headerData(int secao, Qt::Orientation orientacao, int papel) const
{
    if (orientacao == Qt::Horizontal && papel == Qt::DisplayRole && secao >= 0
        && secao < m_titulos.size())
        return m_titulos.at(secao);
    return QAbstractTableModel::headerData(secao, orientacao, papel);
}

// The sort key is the shown text unless a derived model overrides this. As text "10" comes before
// "9", so a column of amounts should return a number.
QVariant ModeloOrdenavel::chave(int lida, int coluna) const
{
    return texto(lida, coluna);
}

int ModeloOrdenavel::lida(int linha) const
{
    return linha >= 0 && linha < m_mostradas.size() ? m_mostradas.at(linha) : -1;
}

void ModeloOrdenavel::definirTitulo(int coluna, const QString& titulo)
{
    if (coluna < 0 || coluna >= m_titulos.size() || m_titulos.at(coluna) == titulo)
        return;
    m_titulos[coluna] = titulo;
    emit headerDataChanged(Qt::Horizontal, coluna, coluna);
}

// Starts over with quantidade rows, all shown, in reading order or by the column last sorted. It
// emits no model signals, so with views attached it belongs between beginResetModel() and
// endResetModel().
void ModeloOrdenavel::recomecar(int quantidade)
{
    m_ordem.resize(quantidade);
    std::iota(m_ordem.begin(), m_ordem.end(), 0);
    m_mostra = QList<bool>(quantidade, true);
    ordenar();
    refazerMostradas();
}

void ModeloOrdenavel::sort(int coluna, Qt::SortOrder ordem)
{
    // Kept even for column -1: ordenar() then does nothing, and the next recomecar() gives the
    // reading order back.
    m_coluna = coluna;
    m_sentido = ordem;
    // Sem coluna (ou fora da lista), a ordem atual fica.
    if (coluna < 0 || coluna >= m_titulos.size())
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Taken after the signal above, because views may create persistent indexes while answering
    // it.
    const QModelIndexList antes = persistentIndexList();
    QList<int> lidas;
    lidas.reserve(antes.size());
    for (const QModelIndex& i : antes)
        lidas << lida(i.row());
    ordenar();
    refazerMostradas();
    // A escolha segue a sua linha, como numa tabela de itens.
    std::vector<int> posicao(size_t(m_ordem.size()), -1);
    // The inverse of m_mostradas: with {2, 0} shown out of three, read row 2 is at 0, read row 0
    // at 1, and read row 1 stays -1.
    for (int r = 0; r < m_mostradas.size(); ++r)
        posicao[size_t(m_mostradas.at(r))] = r;
    QModelIndexList depois;
    depois.reserve(antes.size());
    for (qsizetype i = 0; i < antes.size(); ++i) {
        const int r = lidas.at(i) < 0 ? -1 : posicao[size_t(lidas.at(i))];
        depois << (r < 0 ? QModelIndex() : index(r, antes.at(i).column()));
    }
    changePersistentIndexList(antes, depois);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Sorts from the present order, not the reading order: sorting by name and then by city leaves the
// names in order within each city.
void ModeloOrdenavel::ordenar()
{
    if (m_coluna < 0 || m_coluna >= m_titulos.size() || m_ordem.size() < 2)
        return;
    // Indexed by read row, like the values in m_ordem, so the keys stay put while the sort moves
    // the indexes.
    std::vector<Chave> chaves(size_t(m_ordem.size()));
    for (int i = 0; i < m_ordem.size(); ++i)
        chaves[size_t(i)] = chaveDe(chave(i, m_coluna));
    // Estável: os empates ficam na ordem em que estavam.
    if (m_sentido == Qt::AscendingOrder)
        std::stable_sort(m_ordem.begin(), m_ordem.end(),
            [&chaves](int a, int b) { return menor(chaves[size_t(a)], chaves[size_t(b)]); });
    else
        std::stable_sort(m_ordem.begin(), m_ordem.end(),
            [&chaves](int a, int b) { return menor(chaves[size_t(b)], chaves[size_t(a)]); });
}

void ModeloOrdenavel::filtrar(const QList<bool>& mostrar)
{
    // A full reset, so views drop their selection here, unlike in sort().
    beginResetModel();
    m_mostra = mostrar;
    // The list goes by read row, not by visible row. Missing entries count as shown: with five
    // rows and three entries, rows 3 and 4 appear; extra entries are cut.
    m_mostra.resize(m_ordem.size(), true);
    refazerMostradas();
    endResetModel();
}

// Hidden rows stay in m_ordem, so showing them again puts them back in their sorted place.
void ModeloOrdenavel::refazerMostradas()
{
    m_mostradas.clear();
    m_mostradas.reserve(m_ordem.size());
    for (int l : m_ordem)
        if (m_mostra.at(l))
            m_mostradas << l;
}

} // namespace Telas
