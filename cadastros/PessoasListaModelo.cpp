/*
 * Feeds the people table from a shared, read-only list of rows, shown either whole or through a
 * list of positions into it. Each swap happens between a model reset's begin and end calls, so the
 * view drops its indexes, selection included, and asks again. The row count, the cells and the row
 * lookup all follow the same whole-or-positions flag, which keeps them in step with each other.
 */
#include "PessoasListaModelo.h"
#include "Temas.h"

#include <QColor>

namespace {

// The column count comes from this list, so its order must match the column cases in data().
const QStringList kTitulos
    = {QStringLiteral("Nome"), QStringLiteral("CPF / CNPJ"), QStringLiteral("Celular"),
        QStringLiteral("E-mail"), QStringLiteral("Cidade"), QStringLiteral("Vínculos")};

} // namespace

void PessoasListaModelo::trocar(QList<PessoasListaView::Linha> linhas)
{
    trocar(std::make_shared<const QList<PessoasListaView::Linha>>(std::move(linhas)));
}

void PessoasListaModelo::trocar(Linhas todas)
{
    beginResetModel();
    m_linhas = std::move(todas);
    m_todas = true;
    m_posicoes.clear();
    endResetModel();
}

void PessoasListaModelo::mostrar(Linhas todas, QList<int> posicoes)
{
    beginResetModel();
    m_linhas = std::move(todas);
    m_todas = false;
    m_posicoes = std::move(posicoes);
    endResetModel();
}

// The caller must pass a row below rowCount(), since neither the list pointer nor the range is
// checked here. With positions {4, 9}, row 1 gives the row stored at 9.
const PessoasListaView::Linha& PessoasListaModelo::linha(int r) const
{
    return m_linhas->at(m_todas ? r : m_posicoes.at(r));
}

int PessoasListaModelo::rowCount(const QModelIndex& pai) const
{
    if (pai.isValid() || !m_linhas)
        return 0;
    return static_cast<int>(m_todas ? m_linhas->size() : m_posicoes.size());
}

int PessoasListaModelo::columnCount(const QModelIndex& pai) const
{
    return pai.isValid() ? 0 : static_cast<int>(kTitulos.size());
}

QVariant PessoasListaModelo::data(const QModelIndex& indice, int papel) const
{
    if (!indice.isValid() || indice.row() >= rowCount())
        return {};
    const PessoasListaView::Linha& l = linha(indice.row());
    switch (papel) {
    case Qt::DisplayRole:
        switch (indice.column()) {
        case 0:
            return l.ativo ? l.nome().toString()
                           : l.nome().toString() + QStringLiteral(" (inativa)");
        case 1:
            return l.cpfCnpj().toString();
        case 2:
            return l.celular().toString();
        case 3:
            return l.email().toString();
        case 4:
            return l.cidadeUf();
        case 5:
            return l.vinculos;
        default:
            return {};
        }
    case Qt::ForegroundRole:
        return l.ativo ? QVariant() : QVariant(Temas::tom(Temas::Tom::Cinza));
    // Only column 0 answers the id and active roles, so callers must ask there whatever cell is
    // current.
    case Qt::UserRole:
        return indice.column() == 0 ? QVariant(l.id) : QVariant();
    case Qt::UserRole + 1:
        return indice.column() == 0 ? QVariant(l.ativo) : QVariant();
    default:
        return {};
    }
}

QVariant PessoasListaModelo::headerData(int secao, Qt::Orientation orientacao, int papel) const
{
    if (orientacao == Qt::Horizontal && papel == Qt::DisplayRole && secao >= 0
        && secao < kTitulos.size())
        return kTitulos.at(secao);
    return QAbstractTableModel::headerData(secao, orientacao, papel);
}
