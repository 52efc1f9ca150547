/*
 * Feeds the month's payout lines to a Qt table view, turning stored values into text, tooltips,
 * alignment and colour on request. The lines arrive together through trocar; afterwards data picks
 * a line by row and passes it to the helpers by column number. The status column comes from
 * situacao, which weighs owner, recorded payout and amount in a fixed order. For the money and
 * status columns, headerData can also hand out the distinct texts, worked out without formatting
 * each line. Column numbers 0 to 7 are shared by all these functions and must change together.
 */
#include "RepassesModelo.h"

#include "Colunas.h"
#include "Telas.h"
#include "Texto.h"

#include <QBrush>
#include <QColor>
#include <QDate>
#include <QSet>
#include <QStringList>

using Texto::percentual;

namespace {

const QString verde = QStringLiteral("#2f9e44");
const QString ambar = QStringLiteral("#b08900");
const QString vermelho = QStringLiteral("#d64545");

// "dd/MM" de uma data "yyyy-MM-dd" (vazio se não é data). A data na forma
// que o sistema grava sai dos próprios algarismos: a tabela pede o texto de
// milhares de linhas a cada recarga.
QString diaEMes(const QString& data)
{
    // Reads n digits starting at position de, or gives -1 at the first character that is not 0 to
    // 9, so signs and spaces are refused.
    auto algarismos = [&data](int de, int n) {
        int v = 0;
        for (int i = de; i < de + n; ++i) {
            const char16_t c = data.at(i).unicode();
            if (c < u'0' || c > u'9')
                return -1;
            v = v * 10 + (c - u'0');
        }
        return v;
    };
    // The length test comes first because at() needs an index within the text. "2024-05-09" yields
    // 2024, 5 and 9, passes isValid and returns "09/05".
    if (data.size() == 10 && data.at(4) == QLatin1Char('-') && data.at(7) == QLatin1Char('-')) {
        const int a = algarismos(0, 4), m = algarismos(5, 2), d = algarismos(8, 2);
        if (a >= 0 && m >= 0 && d >= 0 && QDate::isValid(a, m, d))
            return data.mid(8, 2) + QLatin1Char('/') + data.mid(5, 2);
    }
    // Anything else goes through Qt's parser; an invalid date turns into empty text.
    return QDate::fromString(data, QStringLiteral("yyyy-MM-dd")).toString(QStringLiteral("dd/MM"));
}

QString texto(const Repasses::Linha& l, int coluna)
{
    switch (coluna) {
    case 0:
        return l.proprietario;
    case 1:
        return l.imovel;
    case 2:
        return l.inquilino;
    case 3:
        return Texto::dinheiro(l.recebido);
    case 4:
        return Texto::dinheiro(l.taxaValor);
    case 5:
        // Two deductions share this column; the tooltip in dica lists them separately.
        return Texto::dinheiro(l.descontos + l.intermediacao);
    case 6:
        return Texto::dinheiro(l.valor);
    default:
        return RepassesModelo::situacao(l).texto;
    }
}

QString dica(const Repasses::Linha& l, int coluna)
{
    switch (coluna) {
    case 0:
        // From 99.995 up, the share rounds to 100% at two decimals and needs no tip: 99.99 shows
        // one, 99.996 does not.
        return l.percentual < 99.995
            ? QStringLiteral("A parte dele(a) no imóvel: %1%").arg(percentual(l.percentual))
            : QString();
    case 4:
        return QStringLiteral("%1% sobre %2 (aluguel, multa e juros)")
            .arg(percentual(l.taxaPct), Texto::dinheiro(l.baseTaxa));
    case 5: {
        QStringList dicas;
        if (l.intermediacao > 0)
            dicas << QStringLiteral("Taxa de intermediação (1º aluguel do contrato): ")
                    + Texto::dinheiro(l.intermediacao);
        for (const auto& d : l.itensDesconto)
            dicas << d.first + QStringLiteral(": ") + Texto::dinheiro(d.second);
        return dicas.join(QLatin1Char('\n'));
    }
    case 7:
        return RepassesModelo::situacao(l).dica;
    default:
        return {};
    }
}

// O que a situação de uma linha olha: o estado e, no repasse feito, a data,
// a forma e a diferença.
struct ChaveSituacao
{
    int estado = 0;
    QString repassadoEm, forma;
    qint64 diferenca = 0;
    friend bool operator==(const ChaveSituacao&, const ChaveSituacao&) = default;
};
// QSet needs this next to operator==. It mixes the same four fields that equality compares, so
// equal keys hash alike.
size_t qHash(const ChaveSituacao& k, size_t semente = 0)
{
    return qHashMulti(semente, k.estado, k.repassadoEm, k.forma, k.diferenca);
}

} // namespace

// The order of the tests matters: a missing owner wins over everything, and a recorded payout wins
// over the amount, so a paid line never reads as pending.
RepassesModelo::Situacao RepassesModelo::situacao(const Repasses::Linha& l)
{
    if (l.idPessoa < 1)
        return {QStringLiteral("Sem proprietário no imóvel"), vermelho, {}};
    if (l.idRepasse > 0) {
        QString feito = QStringLiteral("✅ Repassado em ") + diaEMes(l.repassadoEm);
        if (!l.forma.isEmpty())
            feito += QStringLiteral(" (") + Repasses::rotuloForma(l.forma) + QLatin1Char(')');
        // Positive when today's calculation exceeds what was paid: 95000 now against 90000
        // recorded gives 5000. A negative result means more was paid than is due now, and it also
        // raises the warning.
        const qint64 diferenca = l.valorCalculado - l.valor;
        if (diferenca == 0)
            return {feito, verde, {}};
        return {feito + QStringLiteral(" · ⚠ diferença de ") + Texto::dinheiro(diferenca), ambar,
            QStringLiteral("Depois do repasse o valor mudou (entrou mais dinheiro, ou um "
                           "recebimento foi desfeito).\nHoje o líquido seria ")
                + Texto::dinheiro(l.valorCalculado)
                + QStringLiteral(". Desfaça e repasse de novo, ou acerte no mês seguinte.")};
    }
    // The empty colour makes data return no brush, leaving the view's default.
    if (l.valor <= 0)
        return {QStringLiteral("Nada a repassar"), {}, {}};
    return {QStringLiteral("A repassar"), ambar, {}};
}

// Repeats the conditions that lead situacao to its last return; a change in one has to reach the
// other.
bool RepassesModelo::aRepassar(const Repasses::Linha& l)
{
    return l.idPessoa >= 1 && l.idRepasse <= 0 && l.valor > 0;
}

void RepassesModelo::trocar(QList<Repasses::Linha> linhas)
{
    // The reset makes views drop their old indexes, so a row number kept from before this call may
    // point to another line.
    beginResetModel();
    m_linhas = std::move(linhas);
    endResetModel();
}

int RepassesModelo::rowCount(const QModelIndex& pai) const
{
    // A table has no children, so a valid parent gets zero rows; columnCount follows the same
    // rule.
    return pai.isValid() ? 0 : int(m_linhas.size());
}

int RepassesModelo::columnCount(const QModelIndex& pai) const
{
    return pai.isValid() ? 0 : 8;
}

QVariant RepassesModelo::data(const QModelIndex& indice, int papel) const
{
    if (!indice.isValid() || indice.row() >= m_linhas.size())
        return {};
    const Repasses::Linha& l = m_linhas.at(indice.row());
    const int c = indice.column();
    switch (papel) {
    case Qt::DisplayRole:
        return texto(l, c);
    case Qt::ToolTipRole:
        return dica(l, c);
    case Qt::TextAlignmentRole:
        return c >= 3 && c <= 6 ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    case Qt::ForegroundRole:
        if (c == 7) {
            const QString cor = situacao(l).cor;
            if (!cor.isEmpty())
                return QBrush(QColor(cor));
        }
        return {};
    default:
        return {};
    }
}

// Os textos distintos de uma coluna de valores ou da situação, tirados dos
// valores distintos (poucos) em vez de montar o texto de cada linha.
QStringList RepassesModelo::textosDistintos(int coluna) const
{
    QStringList textos;
    // Column 5 must use the same sum as texto, or the distinct texts would not match the cells.
    if (coluna >= 3 && coluna <= 6) {
        QSet<qint64> valores;
        for (const Repasses::Linha& l : m_linhas)
            valores.insert(coluna == 3 ? l.recebido
                    : coluna == 4      ? l.taxaValor
                    : coluna == 5      ? l.descontos + l.intermediacao
                                       : l.valor);
        for (qint64 v : std::as_const(valores))
            textos << Texto::dinheiro(v);
    } else if (coluna == 7) {
        // A situação muda só com estes campos da linha.
        QSet<ChaveSituacao> vistas;
        for (const Repasses::Linha& l : m_linhas) {
            // The states follow the order of the tests in situacao: 0 no owner, 1 paid, 2 nothing
            // due, 3 pending. A new branch there needs its own state here.
            const int estado = l.idPessoa < 1 ? 0 : l.idRepasse > 0 ? 1 : l.valor <= 0 ? 2 : 3;
            // Only paid lines vary within their state. Three hundred lines paid on one day, in one
            // form and without difference share one key and build one text; all pending lines
            // likewise share one.
            const ChaveSituacao chave = estado == 1
                ? ChaveSituacao{estado, l.repassadoEm, l.forma, l.valorCalculado - l.valor}
                : ChaveSituacao{estado, {}, {}, 0};
            if (!vistas.contains(chave)) {
                vistas.insert(chave);
                textos << situacao(l).texto;
            }
        }
    }
    return textos;
}

QVariant RepassesModelo::headerData(int secao, Qt::Orientation orientacao, int papel) const
{
    // Sections 0 to 2 are left to the base class for this role.
    if (orientacao == Qt::Horizontal && papel == Colunas::papelTextosDistintos && secao >= 3
        && secao <= 7)
        return textosDistintos(secao);
    static const QStringList titulos = {QStringLiteral("Proprietário"), QStringLiteral("Imóvel"),
        QStringLiteral("Inquilino"), QStringLiteral("Recebido"), QStringLiteral("Taxa adm."),
        QStringLiteral("Descontos"), QStringLiteral("A repassar"), QStringLiteral("Situação")};
    // value() gives an empty text for a section outside the list, where at() would assert.
    if (orientacao == Qt::Horizontal && papel == Qt::DisplayRole)
        return titulos.value(secao);
    return QAbstractTableModel::headerData(secao, orientacao, papel);
}
