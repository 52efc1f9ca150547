/*
 * Presents the tickets already read by ChamadosLista as a flat, read-only table. definir swaps in
 * a whole new list, and the view then asks data for each cell, one role at a time: text, raw id,
 * tooltip, colour or alignment. No database query is made here; codes become labels through
 * Chamados as cells are asked for. A row number holds only until the next definir, so a ticket has
 * to be found again by its id.
 */
#include "ChamadosListaModelo.h"

#include "Chamados.h"
#include "DbLocal.h"
#include "Texto.h"

#include <QColor>

namespace {

// The values are column numbers and follow the order of titulos in headerData; Colunas must stay
// last, because columnCount returns it as the total.
enum Coluna { Numero, AbertoEm, Imovel, Problema, Prioridade, Situacao, Custo, Colunas };

// The date is added only while the ticket is scheduled and has a valid one, as in "Agendado para
// 05/03"; a date left over from an earlier state stays hidden.
QString textoSituacao(const ChamadosLista::Linha& l)
{
    QString t = Chamados::rotuloSituacao(l.situacao);
    if (l.situacao == QLatin1String("agendado") && l.agendado_para.isValid())
        t += QStringLiteral(" para ") + l.agendado_para.toString(QStringLiteral("dd/MM"));
    return t;
}

QString textoProblema(const ChamadosLista::Linha& l)
{
    // Line breaks and repeated spaces collapse so the text fits one table line; the tooltip in
    // data keeps the description as written.
    const QString descricao = l.descricao.simplified();
    const QString categoria = Chamados::rotuloCategoria(l.categoria);
    return descricao.isEmpty() ? categoria : categoria + QStringLiteral(": ") + descricao;
}

} // namespace

void ChamadosListaModelo::definir(QList<ChamadosLista::Linha> linhas)
{
    // The swap must happen between these two calls: the reset tells views to drop their indexes,
    // which could otherwise point past the end of a shorter list.
    beginResetModel();
    m_linhas = std::move(linhas);
    endResetModel();
}

int ChamadosListaModelo::linhaDo(qint64 id) const
{
    for (int i = 0; i < m_linhas.size(); ++i)
        if (m_linhas.at(i).id == id)
            return i;
    return -1;
}

int ChamadosListaModelo::rowCount(const QModelIndex& pai) const
{
    // A valid parent would be a cell, and cells have no children in a table.
    return pai.isValid() ? 0 : int(m_linhas.size());
}

int ChamadosListaModelo::columnCount(const QModelIndex& pai) const
{
    return pai.isValid() ? 0 : Colunas;
}

QVariant ChamadosListaModelo::headerData(int secao, Qt::Orientation orientacao, int papel) const
{
    static const QStringList titulos = {QStringLiteral("Nº"), QStringLiteral("Aberto em"),
        QStringLiteral("Imóvel"), QStringLiteral("Problema"), QStringLiteral("Prioridade"),
        QStringLiteral("Situação"), QStringLiteral("Custo")};
    if (orientacao == Qt::Horizontal && papel == Qt::DisplayRole)
        return titulos.value(secao);
    return {};
}

QVariant ChamadosListaModelo::data(const QModelIndex& indice, int papel) const
{
    if (!indice.isValid() || indice.row() >= m_linhas.size())
        return {};
    const ChamadosLista::Linha& l = m_linhas.at(indice.row());
    const bool concluido = l.situacao == QLatin1String("concluido");
    const int coluna = indice.column();
    if (papel == Qt::DisplayRole) {
        switch (coluna) {
        case Numero:
            return DbLocal::textoId(l.id);
        case AbertoEm:
            return l.aberto_em.toString(QStringLiteral("dd/MM/yyyy"));
        case Imovel:
            return l.imovel;
        case Problema:
            return textoProblema(l);
        case Prioridade:
            return l.prioridade == QLatin1String("urgente") ? QStringLiteral("⚠ Urgente")
                                                            : QStringLiteral("Normal");
        case Situacao:
            return textoSituacao(l);
        case Custo:
            // The cost appears only on concluded tickets, where zero is shown as an amount; in
            // other situations the cell stays empty.
            return concluido ? Texto::dinheiro(l.custo) : QString();
        }
    } else if (papel == Qt::UserRole && coluna == Numero) {
        // The plain number goes out here, so a reader of the table needn't parse the formatted
        // text of the same column.
        return l.id;
    } else if (papel == Qt::ToolTipRole) {
        if (coluna == Problema)
            return l.descricao;
        if (coluna == Custo && concluido)
            return QStringLiteral("Quem pagou: ") + Chamados::rotuloQuemPaga(l.quem_paga);
    } else if (papel == Qt::ForegroundRole) {
        if (coluna == Prioridade && l.prioridade == QLatin1String("urgente"))
            return QColor(0xd6, 0x45, 0x45);
        if (coluna == Situacao) {
            if (concluido)
                return QColor(0x2f, 0x9e, 0x44);
            if (l.situacao == QLatin1String("cancelado"))
                return QColor(0x88, 0x88, 0x88);
            // Open and scheduled tickets end here, and so does any situation code not tested
            // above.
            return QColor(0xb0, 0x89, 0x00);
        }
    } else if (papel == Qt::TextAlignmentRole && (coluna == Numero || coluna == Custo)) {
        return int(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}
