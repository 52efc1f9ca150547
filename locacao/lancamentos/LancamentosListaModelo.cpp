#include "LancamentosListaModelo.h"

#include "Colunas.h"
#include "Fmt.h"
#include "ItensCobranca.h"
#include "Recibo.h"
#include "Temas.h"
#include "Texto.h"

#include <QColor>
#include <QGuiApplication>
#include <QSet>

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
    const QList<LancamentosLista::Estado>& estados, const QColor& desabilitado)
{
    beginResetModel();
    m_linhas = std::move(linhas);
    m_extras.clear();
    m_extras.reserve(m_linhas.size());
    m_cores.clear();
    for (Estado e : {Estado::Pago, Estado::Cancelado, Estado::EmAberto, Estado::EmAtraso}) {
        const QString texto = LancamentosLista::cor(e);
        // A cor da situação no mesmo tom, mas legível no fundo do tema.
        m_cores.insert(int(e),
            QBrush(texto.isEmpty() ? desabilitado
                                   : Temas::legivel(QColor(texto), QGuiApplication::palette())));
    }
    // Os nomes dos itens se repetem de linha em linha: cada um sai uma vez.
    QHash<QString, QString> nomes;
    for (qsizetype i = 0; i < m_linhas.size(); ++i) {
        const QString& tipo = m_linhas.at(i).tipo;
        auto nome = nomes.find(tipo);
        if (nome == nomes.end())
            nome = nomes.insert(tipo, ItensCobranca::nome(tipo));
        m_extras.append({estados.at(i), *nome});
    }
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
        QSet<qint64> valores;
        for (const LancamentosLista::Linha& l : m_linhas)
            valores.insert(l.valor);
        for (qint64 v : std::as_const(valores))
            textos << Texto::dinheiro(v);
    } else {
        QSet<int> estados;
        for (const Extra& e : m_extras)
            estados.insert(int(e.estado));
        for (int e : std::as_const(estados))
            textos << LancamentosLista::rotulo(Estado(e));
    }
    return textos;
}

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
        return m_extras.at(lida).tipo;
    case 3:
        return l.descricao;
    case 4:
        return Fmt::dataBr(l.vencimento);
    case 5:
        return Texto::dinheiro(l.valor);
    case 6:
        return LancamentosLista::rotulo(m_extras.at(lida).estado);
    default:
        return {};
    }
}

// A situação guardada no UserRole da coluna 6; a cor do estado.
QVariant LancamentosListaModelo::outroPapel(int lida, int coluna, int papel) const
{
    if (coluna != 6)
        return {};
    if (papel == Qt::UserRole)
        return m_linhas.at(lida).situacao;
    if (papel == Qt::ForegroundRole)
        return m_cores.value(int(m_extras.at(lida).estado));
    return {};
}
