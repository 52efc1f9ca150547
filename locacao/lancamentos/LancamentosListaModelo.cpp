/*
 * Feeds the month table from three parallel lists: the row records, their states and their item
 * names, all read with the same index `lida`. trocar() replaces the three together inside one
 * model reset and prepares one brush per state. After that, texts, keys and colours are worked out
 * cell by cell on request, so the lists must have the same length and order or a row would show
 * another row's state or item.
 */
#include "LancamentosListaModelo.h"

#include "Colunas.h"
#include "Fmt.h"
#include "Recibo.h"
#include "Temas.h"
#include "Texto.h"

#include <QColor>
#include <QGuiApplication>
#include <QSet>
#include <QThreadPool>

using LancamentosLista::Estado;

LancamentosListaModelo::LancamentosListaModelo(QObject* pai)
    : ListaDeLancamentosModelo(
        {QStringLiteral("Quem paga"), QStringLiteral("Imóvel"), QStringLiteral("Tipo"),
            QStringLiteral("Descrição"), QStringLiteral("Vencimento"), QStringLiteral("Valor"),
            QStringLiteral("Situação")},
        {5}, pai)
{
}

void LancamentosListaModelo::trocar(QList<LancamentosLista::Linha> linhas,
    QList<LancamentosLista::Estado> estados, QStringList itens, const QColor& desabilitado)
{
    beginResetModel();
    // Soltar as centenas de milhares de linhas de um mês grande pararia a
    // janela: a lista que sai vai para uma thread do pool.
    auto* saem = new QList<LancamentosLista::Linha>(std::move(m_linhas));
    // The lambda owns `saem` and frees it in the pool. The pointer is captured by value, so the
    // task does not depend on this model still existing.
    QThreadPool::globalInstance()->start([saem] { delete saem; });
    m_linhas = std::move(linhas);
    m_estados = std::move(estados);
    m_itens = std::move(itens);
    // Rebuilt on each swap, so the brushes follow the palette in force at that moment. A state for
    // which cor() gives no text takes `desabilitado` as it came, without the legibility
    // adjustment.
    m_cores.clear();
    for (Estado e : {Estado::Pago, Estado::Cancelado, Estado::EmAberto, Estado::EmAtraso}) {
        const QString texto = LancamentosLista::cor(e);
        // A cor da situação no mesmo tom, mas legível no fundo do tema.
        m_cores.insert(int(e),
            QBrush(texto.isEmpty() ? desabilitado
                                   : Temas::legivel(QColor(texto), QGuiApplication::palette())));
    }
    // The base gets the new row count once the lists are in place and before endResetModel(),
    // because that call makes the attached views ask for data again.
    recomecar(int(m_linhas.size()));
    endResetModel();
}

QVariant LancamentosListaModelo::headerData(int secao, Qt::Orientation orientacao, int papel) const
{
    if (orientacao != Qt::Horizontal || papel != Colunas::papelTextosDistintos
        || (secao != 5 && secao != 6))
        return ListaDeLancamentosModelo::headerData(secao, orientacao, papel);
    QStringList textos;
    if (secao == 5) {
        // Collecting the raw values first means one formatting per distinct value: 300 rows with 4
        // different amounts call Texto::dinheiro() 4 times. QSet keeps no order, so the texts come
        // out unsorted.
        QSet<qint64> valores;
        for (const LancamentosLista::Linha& l : m_linhas)
            valores.insert(l.valor);
        for (qint64 v : std::as_const(valores))
            textos << Texto::dinheiro(v);
    } else {
        QSet<int> estados;
        for (Estado e : m_estados)
            estados.insert(int(e));
        for (int e : std::as_const(estados))
            textos << LancamentosLista::rotulo(Estado(e));
    }
    return textos;
}

// Due date and amount are returned as typed values, since their texts compare wrongly: as
// dd/MM/yyyy text, 02/05/2024 would come after 01/06/2024. The other columns use the displayed
// text itself.
QVariant LancamentosListaModelo::chave(int lida, int coluna) const
{
    const LancamentosLista::Linha& l = m_linhas.at(lida);
    switch (coluna) {
    case 4:
        return l.vencimento;
    case 5:
        return l.valor;
    default:
        return texto(lida, coluna);
    }
}

QString LancamentosListaModelo::texto(int lida, int coluna) const
{
    const LancamentosLista::Linha& l = m_linhas.at(lida);
    switch (coluna) {
    case 0:
    case 1:
        return quemEOnde(lida, coluna);
    case 2:
        return m_itens.at(lida);
    case 3:
        return l.descricao;
    case 4:
        return Fmt::dataBr(l.vencimento);
    case 5:
        return Texto::dinheiro(l.valor);
    case 6:
        return LancamentosLista::rotulo(m_estados.at(lida));
    default:
        return {};
    }
}

// A situação guardada no UserRole da coluna 6; a cor do estado.
QVariant LancamentosListaModelo::outroPapel(int lida, int coluna, int papel) const
{
    // UserRole gives the stored situation, while the colour follows the computed state;
    // LancamentosView::atualizarBotoes() relies on the former.
    if (coluna != 6)
        return {};
    if (papel == Qt::UserRole)
        return m_linhas.at(lida).situacao;
    if (papel == Qt::ForegroundRole)
        return m_cores.value(int(m_estados.at(lida)));
    return {};
}
