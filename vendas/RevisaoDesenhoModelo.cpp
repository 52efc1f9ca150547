/*
 * Presents the lots and the drawing contours matched to them as a Qt table, where the contour cell
 * can be edited. A table row goes through m_ordem to a lot index, and that index reads both the
 * recognised lot and its chosen contour; a negative choice means no contour. The choices live in
 * the source behind m_fonte: an edit is handed to it first and then announced to the views. The
 * table has no rows until montar runs, and montar must run again when the lots or contours are
 * replaced.
 */
#include "RevisaoDesenhoModelo.h"

namespace {

const QString traco = QStringLiteral("—");

} // namespace

RevisaoDesenhoModelo::RevisaoDesenhoModelo(const Fonte& fonte, QObject* pai)
    : QAbstractTableModel(pai)
    , m_fonte(fonte)
{
}

RevisaoDesenhoModelo::~RevisaoDesenhoModelo() = default;

void RevisaoDesenhoModelo::montar()
{
    beginResetModel();
    // The candidates were built from the earlier contours, so dropping them makes opcoes build
    // them again on its next call.
    m_candidatos.reset();
    m_ordem = DesenhoLotes::ordemDaTabela(*m_fonte.reconhecimento, *m_fonte.escolha);
    // Indexed by table row, not by lot, so the marks cannot outlive a new order; each rebuild
    // clears them.
    m_trocada = QList<bool>(m_ordem.size(), false);
    endResetModel();
}

int RevisaoDesenhoModelo::rowCount(const QModelIndex& pai) const
{
    return pai.isValid() ? 0 : int(m_ordem.size());
}

int RevisaoDesenhoModelo::columnCount(const QModelIndex& pai) const
{
    return pai.isValid() ? 0 : kColunas;
}

QString RevisaoDesenhoModelo::textoNenhum(const DesenhoLotes::LoteNoDesenho& l) const
{
    return m_fonte.comContornoAnterior->contains(l.idImovel)
        ? QStringLiteral("(nenhum: fica o de antes)")
        : QStringLiteral("(nenhum)");
}

// Needs a valid contour index: callers must deal with -1 first, as data does with textoNenhum.
QString RevisaoDesenhoModelo::textoContorno(int contorno) const
{
    const DesenhoLotes::Contorno& ct = m_fonte.reconhecimento->contornos[contorno];
    return (ct.numero.isEmpty() ? QStringLiteral("sem número") : QStringLiteral("nº ") + ct.numero)
        + QStringLiteral(" · ") + DesenhoLotes::textoArea(ct.area);
}

// A change made in this table since the last montar wins over everything else, even when it left
// the lot without a contour. Next comes a missing contour, then a hand choice recorded in the
// source, and last the label of the automatic match.
QString RevisaoDesenhoModelo::textoComo(int linha) const
{
    const int r = m_ordem[linha];
    const int c = m_fonte.escolha->at(r);
    if (m_trocada[linha])
        return c >= 0 ? QStringLiteral("escolhido à mão")
                      : QStringLiteral("sem contorno (escolhido à mão)");
    const DesenhoLotes::LoteNoDesenho& l = m_fonte.reconhecimento->lotes[r];
    if (c < 0)
        return m_fonte.comContornoAnterior->contains(l.idImovel)
            ? QStringLiteral("⚠ não achado no desenho: fica o contorno da importação anterior")
            : QStringLiteral("⚠ não achado no desenho");
    return m_fonte.aMao->at(r) ? QStringLiteral("escolhido à mão")
                               : DesenhoLotes::rotuloComo(l.como);
}

// Always writes *atual, so the pointer must not be null. It stays 0, the "(nenhum)" entry, when
// the lot has no contour or the current one is not among the candidates.
QList<QPair<QString, int>> RevisaoDesenhoModelo::opcoes(int linha, int* atual) const
{
    QList<QPair<QString, int>> r;
    *atual = 0;
    if (linha < 0 || linha >= m_ordem.size())
        return r;
    if (!m_candidatos)
        m_candidatos
            = std::make_unique<DesenhoLotes::Candidatos>(m_fonte.reconhecimento->contornos);
    const DesenhoLotes::LoteNoDesenho& l = m_fonte.reconhecimento->lotes[m_ordem[linha]];
    const int c = m_fonte.escolha->at(m_ordem[linha]);
    r.append({textoNenhum(l), -1});
    for (const int k : m_candidatos->doLote(l, c)) {
        // The size before the append is the position k will take: with candidates 7 and 4 and 4
        // chosen, the list already holds "(nenhum)" and 7, so *atual becomes 2.
        if (k == c)
            *atual = int(r.size());
        r.append({textoContorno(k), k});
    }
    return r;
}

QVariant RevisaoDesenhoModelo::data(const QModelIndex& indice, int papel) const
{
    if (!indice.isValid() || indice.row() >= m_ordem.size())
        return {};
    const int linha = indice.row();
    const int r = m_ordem[linha];
    // m_ordem keeps the indices of the last montar; if the source lists have shrunk since, the
    // cell comes out empty instead of reading past the end.
    if (r >= m_fonte.reconhecimento->lotes.size() || r >= m_fonte.escolha->size())
        return {};
    const DesenhoLotes::LoteNoDesenho& l = m_fonte.reconhecimento->lotes[r];
    const int c = m_fonte.escolha->at(r);
    const int coluna = indice.column();
    switch (papel) {
    case Qt::DisplayRole:
        switch (coluna) {
        case Quadra:
            return l.quadra;
        case Lote:
            return l.lote;
        case AreaCadastro:
            return l.area > 0 ? DesenhoLotes::textoArea(l.area) : traco;
        case ContornoDesenho:
            return c >= 0 ? textoContorno(c) : textoNenhum(l);
        case AreaDesenho:
            return c >= 0 ? DesenhoLotes::textoArea(m_fonte.reconhecimento->contornos[c].area)
                          : QString();
        case Frente:
        case Fundos: {
            if (c < 0)
                return QString();
            const DesenhoLotes::FrenteFundos ff = m_fonte.frenteFundos(c);
            // A dash means the contour exists but could not be measured, and the tooltip gives the
            // reason; an empty cell means there is no contour.
            if (!ff.ok)
                return traco;
            return DesenhoLotes::textoComprimento(coluna == Frente ? ff.frente : ff.fundos);
        }
        case Como:
            return textoComo(linha);
        }
        return {};
    case Qt::ToolTipRole:
        if ((coluna == Frente || coluna == Fundos) && c >= 0) {
            const DesenhoLotes::FrenteFundos ff = m_fonte.frenteFundos(c);
            if (!ff.ok)
                return QStringLiteral("Preencha na ficha do lote: ") + ff.motivo;
        }
        return {};
    case Qt::TextAlignmentRole:
        if (coluna == AreaCadastro || coluna == AreaDesenho || coluna == Frente || coluna == Fundos)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return {};
    case PapelLinha:
        // Gives the lot index in the source, not the table row, and only in this column.
        return coluna == Quadra ? QVariant(r) : QVariant();
    case PapelContorno:
    case Qt::EditRole:
        return coluna == ContornoDesenho ? QVariant(c) : QVariant();
    default:
        return {};
    }
}

QVariant RevisaoDesenhoModelo::headerData(int secao, Qt::Orientation o, int papel) const
{
    if (o != Qt::Horizontal || papel != Qt::DisplayRole)
        return QAbstractTableModel::headerData(secao, o, papel);
    // The titles must follow the order of the column constants, since the section number picks the
    // title.
    static const QStringList titulos{QStringLiteral("Quadra"), QStringLiteral("Lote"),
        QStringLiteral("Área no cadastro"), QStringLiteral("Contorno no desenho"),
        QStringLiteral("Área no desenho"), QStringLiteral("Frente"), QStringLiteral("Fundos"),
        QStringLiteral("Como")};
    return titulos.value(secao);
}

Qt::ItemFlags RevisaoDesenhoModelo::flags(const QModelIndex& indice) const
{
    if (!indice.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    return indice.column() == ContornoDesenho ? f | Qt::ItemIsEditable : f;
}

bool RevisaoDesenhoModelo::setData(const QModelIndex& indice, const QVariant& valor, int papel)
{
    if (!indice.isValid() || indice.column() != ContornoDesenho || indice.row() >= m_ordem.size()
        || (papel != Qt::EditRole && papel != PapelContorno))
        return false;
    bool ok = false;
    const int c = valor.toInt(&ok);
    // -1 is accepted and clears the contour; with 5 contours the valid values run from -1 to 4.
    if (!ok || c < -1 || c >= m_fonte.reconhecimento->contornos.size())
        return false;
    const int linha = indice.row();
    // A mesma escolha de novo não é uma troca, como numa lista na célula.
    if (c == m_fonte.escolha->at(m_ordem[linha]))
        return true;
    m_trocada[linha] = true;
    m_fonte.escolher(m_ordem[linha], c);
    // Emitted after the choice is handed over, because views read the cells again on this signal.
    // The range takes in the area, the measurements and the origin text, which all depend on the
    // contour.
    emit dataChanged(index(linha, ContornoDesenho), index(linha, Como));
    return true;
}
