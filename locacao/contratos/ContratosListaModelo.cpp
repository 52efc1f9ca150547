#include "ContratosListaModelo.h"

#include "DbLocal.h"
#include "Fmt.h"
#include "Temas.h"
#include "Texto.h"

#include <QColor>

#include <algorithm>

namespace {

const QStringList kTitulos = {QStringLiteral("Nº"), QStringLiteral("Imóvel"),
    QStringLiteral("Locatário(s)"), QStringLiteral("Aluguel"), QStringLiteral("Vence"),
    QStringLiteral("Vigência"), QStringLiteral("Situação")};

const QColor kCinza(QStringLiteral("#888888"));
const QColor kVerde(QStringLiteral("#2f9e44"));
const QColor kLaranja(QStringLiteral("#e67700"));

} // namespace

void ContratosListaModelo::trocar(QList<Contratos::Linha> linhas, const QDate& hoje)
{
    beginResetModel();
    m_linhas = std::move(linhas);
    m_hoje = hoje;
    ordenar();
    endResetModel();
}

int ContratosListaModelo::rowCount(const QModelIndex& pai) const
{
    return pai.isValid() ? 0 : static_cast<int>(m_linhas.size());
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
        return Fmt::dataBr(l.inicio) + QStringLiteral(" a ") + Fmt::dataBr(l.fim);
    case 6:
        return Contratos::situacao(l.ativo, l.fim, m_hoje);
    default:
        return {};
    }
}

QVariant ContratosListaModelo::data(const QModelIndex& indice, int papel) const
{
    if (!indice.isValid() || indice.row() >= m_linhas.size())
        return {};
    const Contratos::Linha& l = m_linhas.at(indice.row());
    const int c = indice.column();
    switch (papel) {
    case Qt::DisplayRole:
        return texto(l, c);
    case Qt::TextAlignmentRole:
        return c == 0 || c == 3 ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    case Qt::ForegroundRole: {
        if (!l.ativo)
            return QVariant(Temas::legivel(kCinza));
        if (c != 6)
            return {};
        const QString situacao = texto(l, 6);
        if (situacao == QLatin1String("ativo"))
            return QVariant(Temas::legivel(kVerde));
        if (situacao == QLatin1String("prazo vencido"))
            return QVariant(Temas::legivel(kLaranja));
        return {};
    }
    case Qt::UserRole:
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
    m_coluna = coluna;
    m_ordem = ordem;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList antes = persistentIndexList();
    QList<qint64> ids;
    for (const QModelIndex& i : antes)
        ids << m_linhas.at(i.row()).id;
    ordenar();
    QModelIndexList depois;
    for (qsizetype k = 0; k < antes.size(); ++k) {
        const auto achado = std::find_if(m_linhas.cbegin(), m_linhas.cend(),
            [&](const Contratos::Linha& l) { return l.id == ids.at(k); });
        depois << index(int(achado - m_linhas.cbegin()), antes.at(k).column());
    }
    changePersistentIndexList(antes, depois);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Como a tabela de itens fazia: Nº e Aluguel pelo número, o resto pelo texto,
// estável, e o decrescente é o crescente de trás para a frente nos empates.
void ContratosListaModelo::ordenar()
{
    if (m_coluna < 0 || m_coluna >= kTitulos.size())
        return;
    const int c = m_coluna;
    const bool desc = m_ordem == Qt::DescendingOrder;
    const bool numero = c == 0 || c == 3;
    if (numero) {
        std::stable_sort(m_linhas.begin(), m_linhas.end(),
            [c, desc](const Contratos::Linha& a, const Contratos::Linha& b) {
                const qint64 x = c == 0 ? a.id : a.aluguel;
                const qint64 y = c == 0 ? b.id : b.aluguel;
                return desc ? y < x : x < y;
            });
        return;
    }
    QList<std::pair<QString, Contratos::Linha>> pares;
    pares.reserve(m_linhas.size());
    for (const Contratos::Linha& l : m_linhas)
        pares.append({texto(l, c), l});
    std::stable_sort(pares.begin(), pares.end(), [desc](const auto& a, const auto& b) {
        return desc ? b.first < a.first : a.first < b.first;
    });
    for (qsizetype i = 0; i < pares.size(); ++i)
        m_linhas[i] = pares.at(i).second;
}
