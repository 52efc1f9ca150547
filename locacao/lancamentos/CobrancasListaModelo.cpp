/*
 * Serves the charge rows to the table in two modes, open and received, with the same nine columns.
 * trocar replaces the rows, the mode and the reference day together; the other methods consult the
 * mode to decide what a row's delay, charges, status and colour mean. Row arguments are positions
 * in the list as read, which is also how the view walks it when it filters and sums.
 */
#include "CobrancasListaModelo.h"

#include "Fmt.h"
#include "Recebimento.h"
#include "Recibo.h"
#include "Temas.h"
#include "Texto.h"

#include <QColor>
#include <QGuiApplication>

// The position of each title is the column number used by the switches below, by trocar and by the
// view, so moving a title means changing all of them.
CobrancasListaModelo::CobrancasListaModelo(QObject* pai)
    : ListaDeLancamentosModelo(
        {QStringLiteral("Quem paga"), QStringLiteral("Imóvel"), QStringLiteral("Descrição"),
            QStringLiteral("Vencimento"), QStringLiteral("Atraso"), QStringLiteral("Valor"),
            QStringLiteral("Multa + juros"), QStringLiteral("Total"), QStringLiteral("Situação")},
        {5, 6, 7}, pai)
    // As cores da situação no tom de sempre, legíveis no fundo do tema.
    , m_verde(Temas::legivel(QColor(QStringLiteral("#2f9e44")), QGuiApplication::palette()))
    , m_vermelho(Temas::legivel(QColor(QStringLiteral("#d64545")), QGuiApplication::palette()))
    , m_amarelo(Temas::legivel(QColor(QStringLiteral("#b08900")), QGuiApplication::palette()))
{
}

void CobrancasListaModelo::trocar(
    QList<CobrancasLista::Linha> linhas, bool aberto, const QDate& hoje)
{
    const QStringList titulos = aberto
        ? QStringList{QStringLiteral("Vencimento"), QStringLiteral("Multa + juros"),
            QStringLiteral("Total hoje")}
        : QStringList{QStringLiteral("Pago em"), QStringLiteral("Encargos pagos"),
            QStringLiteral("Recebido")};
    const int colunas[] = {3, 6, 7};
    for (int i = 0; i < 3; ++i)
        definirTitulo(colunas[i], titulos.at(i));
    // Rows, mode and day change inside one reset because dias, encargos and the status combine
    // them; the table must not ask for new rows under the old mode.
    beginResetModel();
    m_linhas = std::move(linhas);
    m_aberto = aberto;
    m_hoje = hoje;
    // Counts m_linhas, since the parameter has already been moved from.
    recomecar(int(m_linhas.size()));
    endResetModel();
}

int CobrancasListaModelo::dias(int lida) const
{
    return m_aberto ? m_linhas.at(lida).atraso.dias : 0;
}

// For open rows, today's fine plus interest. For received rows, whatever was paid above the value,
// never below zero: 1000 paid with 1035 gives 35, paid with 950 gives 0.
qint64 CobrancasListaModelo::encargos(int lida) const
{
    const CobrancasLista::Linha& l = m_linhas.at(lida);
    return m_aberto ? l.atraso.multa + l.atraso.juros : std::max<qint64>(l.valorPago - l.valor, 0);
}

// Gives raw values where the shown text would compare badly: amounts and days as numbers, and the
// date as yyyy-MM-dd, which follows date order. The other columns use their text.
QVariant CobrancasListaModelo::chave(int lida, int coluna) const
{
    const CobrancasLista::Linha& l = m_linhas.at(lida);
    switch (coluna) {
    case 3:
        return l.data;
    case 4:
        return qint64(dias(lida));
    case 5:
        return l.valor;
    case 6:
        return encargos(lida);
    case 7:
        return l.atraso.total;
    default:
        return texto(lida, coluna);
    }
}

QString CobrancasListaModelo::texto(int lida, int coluna) const
{
    const CobrancasLista::Linha& l = m_linhas.at(lida);
    switch (coluna) {
    case 0:
    case 1:
        return quemEOnde(lida, coluna);
    case 2:
        return l.descricao;
    case 3:
        return Fmt::dataBr(l.data);
    case 4: {
        const int d = dias(lida);
        return d > 0 ? Recebimento::textoDias(d) : QString();
    }
    case 5:
        return Texto::dinheiro(l.valor);
    case 6:
        return Texto::dinheiro(encargos(lida));
    case 7:
        return Texto::dinheiro(l.atraso.total);
    case 8:
        return m_aberto ? CobrancasLista::situacaoAberta(l, m_hoje)
                        : QStringLiteral("✅ ") + Cobranca::rotuloForma(l.forma);
    default:
        return {};
    }
}

// Only the text colour of the status column is answered here. The limit of one day is the same as
// in situacaoAberta, so colour and words agree.
QVariant CobrancasListaModelo::outroPapel(int lida, int coluna, int papel) const
{
    if (papel != Qt::ForegroundRole || coluna != 8)
        return {};
    if (!m_aberto)
        return m_verde;
    return dias(lida) >= 1 ? m_vermelho : m_amarelo;
}
