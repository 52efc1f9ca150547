/*
 * Holds a month's charge candidates for a table view, with one mark per row and a running count
 * and sum of the marked ones. New data enters through trocar(), which rebuilds list, marks, count
 * and sum together; setData() then adjusts them as single rows are ticked. marcados() walks the
 * marks to hand back the chosen candidates. Marks are found by row number, so they are valid only
 * for the list they were built with.
 */
#include "LancamentosCandidatosModelo.h"

#include "Colunas.h"
#include "Texto.h"

#include <QSet>
#include <QThreadPool>

#include <utility>

namespace {

// The order here is the column order on screen. NumeroDeColunas stays last so that its value, 5,
// is the column count.
enum Coluna { QuemPaga, Imovel, Descricao, Vencimento, Valor, NumeroDeColunas };

} // namespace

LancamentosCandidatosModelo::LancamentosCandidatosModelo(QObject* pai)
    : QAbstractTableModel(pai)
{
}

LancamentosCandidatosModelo::~LancamentosCandidatosModelo()
{
    soltar();
}

// Empties m_lidos but leaves marks, count and sum alone, so the caller must rebuild them at once,
// as trocar() does, or be the destructor.
void LancamentosCandidatosModelo::soltar()
{
    // Soltar as centenas de milhares de candidatos de um mês grande pararia a
    // janela: a lista que sai vai para uma thread do pool.
    if (m_lidos.candidatos.isEmpty())
        return;
    // The old content moves into a heap object and the task captures just its pointer. m_lidos is
    // left empty, ready for the next list.
    auto* saem = new Lancamentos::CandidatosLidos(std::exchange(m_lidos, {}));
    QThreadPool::globalInstance()->start([saem] { delete saem; });
}

// The swap happens between beginResetModel() and endResetModel() so that no view asks for a row
// while list and marks differ in size. The signal goes out last, when listeners can already read
// the new count and sum.
void LancamentosCandidatosModelo::trocar(Lancamentos::CandidatosLidos lidos)
{
    beginResetModel();
    soltar();
    m_lidos = std::move(lidos);
    m_marcado.assign(size_t(m_lidos.candidatos.size()), 1);
    m_quantos = int(m_lidos.candidatos.size());
    m_total = 0;
    for (const Lancamentos::Candidato& c : std::as_const(m_lidos.candidatos))
        m_total += c.valor;
    // The cached texts belong to the old list; headerData() builds them again when next asked.
    m_valores.clear();
    m_valoresFeitos = false;
    endResetModel();
    emit marcacaoMudou();
}

void LancamentosCandidatosModelo::limpar()
{
    trocar({});
}

int LancamentosCandidatosModelo::rowCount(const QModelIndex& pai) const
{
    return pai.isValid() ? 0 : int(m_lidos.candidatos.size());
}

int LancamentosCandidatosModelo::columnCount(const QModelIndex& pai) const
{
    return pai.isValid() ? 0 : NumeroDeColunas;
}

QVariant LancamentosCandidatosModelo::data(const QModelIndex& indice, int papel) const
{
    // The row bound protects m_marcado as well, since it has the same size as the list.
    if (!indice.isValid() || indice.row() >= m_lidos.candidatos.size())
        return {};
    const Lancamentos::Candidato& c = m_lidos.candidatos.at(indice.row());
    const int coluna = indice.column();
    switch (papel) {
    case Qt::DisplayRole:
        switch (coluna) {
        case QuemPaga:
            return m_lidos.pessoas.value(c.idPessoa);
        case Imovel:
            return m_lidos.imoveis.value(c.idImovel);
        case Descricao:
            return c.descricao;
        case Vencimento:
            return c.vencimento.toString(QStringLiteral("dd/MM/yyyy"));
        case Valor:
            return Texto::dinheiro(c.valor);
        default:
            return {};
        }
    case Qt::CheckStateRole:
        // Only the first column has a check box; an empty QVariant in the others keeps the view
        // from drawing one.
        if (coluna == QuemPaga)
            return m_marcado[size_t(indice.row())] ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::ToolTipRole:
        if (coluna == Descricao && !c.nota.isEmpty())
            return c.nota;
        return {};
    case Qt::TextAlignmentRole:
        if (coluna == Valor)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return {};
    default:
        return {};
    }
}

bool LancamentosCandidatosModelo::setData(
    const QModelIndex& indice, const QVariant& valor, int papel)
{
    if (papel != Qt::CheckStateRole || !indice.isValid() || indice.column() != QuemPaga
        || indice.row() >= m_lidos.candidatos.size())
        return false;
    // A partially checked state counts as unmarked.
    const bool marcar = valor.value<Qt::CheckState>() == Qt::Checked;
    char& marca = m_marcado[size_t(indice.row())];
    // Setting the same state again succeeds quietly; going on would count the row twice in
    // m_quantos and m_total.
    if (bool(marca) == marcar)
        return true;
    marca = marcar ? 1 : 0;
    const qint64 v = m_lidos.candidatos.at(indice.row()).valor;
    m_quantos += marcar ? 1 : -1;
    m_total += marcar ? v : -v;
    emit dataChanged(indice, indice, {Qt::CheckStateRole});
    emit marcacaoMudou();
    return true;
}

Qt::ItemFlags LancamentosCandidatosModelo::flags(const QModelIndex& indice) const
{
    if (!indice.isValid())
        return Qt::NoItemFlags;
    if (indice.column() == QuemPaga)
        return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
    return Qt::ItemIsEnabled;
}

QVariant LancamentosCandidatosModelo::headerData(
    int secao, Qt::Orientation orientacao, int papel) const
{
    if (orientacao != Qt::Horizontal)
        return QAbstractTableModel::headerData(secao, orientacao, papel);
    // Duplicates are removed on the number, before formatting: values 1000, 1000 and 2500 give two
    // texts. They come in hash order, so whoever shows them must sort them. Other columns get an
    // empty answer for this role.
    if (papel == Colunas::papelTextosDistintos && secao == Valor) {
        if (!m_valoresFeitos) {
            QSet<qint64> valores;
            for (const Lancamentos::Candidato& c : std::as_const(m_lidos.candidatos))
                valores.insert(c.valor);
            for (qint64 v : std::as_const(valores))
                m_valores << Texto::dinheiro(v);
            m_valoresFeitos = true;
        }
        return m_valores;
    }
    if (papel != Qt::DisplayRole)
        return {};
    switch (secao) {
    case QuemPaga:
        return QStringLiteral("Quem paga");
    case Imovel:
        return QStringLiteral("Imóvel");
    case Descricao:
        return QStringLiteral("Descrição");
    case Vencimento:
        return QStringLiteral("Vencimento");
    case Valor:
        return QStringLiteral("Valor");
    default:
        return {};
    }
}

QList<Lancamentos::Candidato> LancamentosCandidatosModelo::marcados() const
{
    QList<Lancamentos::Candidato> r;
    // m_quantos equals the number of set marks, so one allocation is enough.
    r.reserve(m_quantos);
    for (qsizetype i = 0; i < m_lidos.candidatos.size(); ++i)
        if (m_marcado[size_t(i)])
            r << m_lidos.candidatos.at(i);
    return r;
}
