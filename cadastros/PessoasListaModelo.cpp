#include "PessoasListaModelo.h"
#include "Temas.h"

#include <QColor>

namespace {

const QStringList kTitulos
    = {QStringLiteral("Nome"), QStringLiteral("CPF / CNPJ"), QStringLiteral("Celular"),
        QStringLiteral("E-mail"), QStringLiteral("Cidade"), QStringLiteral("Vínculos")};

} // namespace

void PessoasListaModelo::trocar(QList<PessoasListaView::Linha> linhas)
{
    beginResetModel();
    m_linhas = std::move(linhas);
    endResetModel();
}

int PessoasListaModelo::rowCount(const QModelIndex& pai) const
{
    return pai.isValid() ? 0 : static_cast<int>(m_linhas.size());
}

int PessoasListaModelo::columnCount(const QModelIndex& pai) const
{
    return pai.isValid() ? 0 : static_cast<int>(kTitulos.size());
}

QVariant PessoasListaModelo::data(const QModelIndex& indice, int papel) const
{
    if (!indice.isValid() || indice.row() >= m_linhas.size())
        return {};
    const PessoasListaView::Linha& l = m_linhas.at(indice.row());
    switch (papel) {
    case Qt::DisplayRole:
        switch (indice.column()) {
        case 0:
            return l.ativo ? l.nome : l.nome + QStringLiteral(" (inativa)");
        case 1:
            return l.cpf_cnpj;
        case 2:
            return l.celular;
        case 3:
            return l.email;
        case 4:
            return l.cidade;
        case 5:
            return l.vinculos;
        default:
            return {};
        }
    case Qt::ForegroundRole:
        return l.ativo ? QVariant() : QVariant(Temas::tom(Temas::Tom::Cinza));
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
