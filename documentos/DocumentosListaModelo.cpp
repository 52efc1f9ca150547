/*
 * Feeds the table of issued documents. `carregar` reads the documents and the signature states,
 * joins them in memory by document id and keeps ready-made texts and colours in `m_linhas`; the
 * model's other methods only look things up there, so painting the table never goes to the
 * database. The contents change only through another call to `carregar`.
 */
#include "DocumentosListaModelo.h"

#include "Assinatura.h"
#include "DocumentosEmissao.h"
#include "ModelosDocumento.h"
#include "Temas.h"

#include <QDate>
#include <QHash>
#include <QTime>

namespace {

// "2025-03-05 14:07:00" -> "05/03/2025 14h07"; vazio quando não é data e hora.
// Lido à mão: o QDateTime::fromString com formato custa caro em milhares de linhas.
QString emitidoEm(const QString& criadoEm)
{
    // The length is tested first, so every later access by position, up to index 18, stays within
    // the text.
    if (criadoEm.size() != 19 || criadoEm.at(4) != QLatin1Char('-')
        || criadoEm.at(7) != QLatin1Char('-') || criadoEm.at(10) != QLatin1Char(' ')
        || criadoEm.at(13) != QLatin1Char(':') || criadoEm.at(16) != QLatin1Char(':'))
        return {};
    // Reads `n` digits from position `de`. A character that isn't a digit only clears `ok`; the
    // number returned is then meaningless, which is why `ok` is checked before the result is used.
    auto numero = [&criadoEm](int de, int n, bool* ok) {
        int v = 0;
        for (int i = de; i < de + n; ++i) {
            const QChar c = criadoEm.at(i);
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                *ok = false;
            // Builds the number digit by digit: "07" gives 0 and then 0 * 10 + 7 = 7.
            v = v * 10 + (c.unicode() - '0');
        }
        return v;
    };
    bool ok = true;
    // The same `ok` serves all six reads and is only ever cleared, so the order in which the
    // arguments are evaluated doesn't matter.
    const QDate d(numero(0, 4, &ok), numero(5, 2, &ok), numero(8, 2, &ok));
    const QTime t(numero(11, 2, &ok), numero(14, 2, &ok), numero(17, 2, &ok));
    // Catches texts with the right shape but no real date or time, such as "2025-02-30 10:00:00"
    // or an hour of 25.
    if (!ok || !d.isValid() || !t.isValid())
        return {};
    // Cut from the original text rather than from the numbers, which keeps the leading zeros. The
    // seconds are checked but not shown.
    return criadoEm.mid(8, 2) + QLatin1Char('/') + criadoEm.mid(5, 2) + QLatin1Char('/')
        + criadoEm.left(4) + QLatin1Char(' ') + criadoEm.mid(11, 2) + QLatin1Char('h')
        + criadoEm.mid(14, 2);
}

// A state not listed here gives an invalid colour, and `data` then leaves the text in the view's
// default colour.
QColor corDaSituacao(const QString& situacao)
{
    if (situacao == QLatin1String("assinado"))
        return Temas::tom(Temas::Tom::Verde);
    if (situacao == QLatin1String("recusado") || situacao == QLatin1String("erro"))
        return Temas::tom(Temas::Tom::Vermelho);
    if (situacao == QLatin1String("aguardando"))
        return Temas::tom(Temas::Tom::Ambar);
    return {};
}

} // namespace

QString DocumentosListaModelo::carregar(const QString& contexto)
{
    // Uma falha na lista deixa a tabela vazia; nos estados, a coluna vazia; e
    // cada uma é dita.
    bool leuDocumentos = false;
    bool leuSituacoes = false;
    const QList<DocumentosVindara::DocumentoEmitido> docs
        = DocumentosVindara::listar(contexto, &leuDocumentos);
    const QHash<qint64, Assinatura::Situacao> situacoes
        = Assinatura::situacoesDosDocumentos(&leuSituacoes);
    // The label of each context is looked up once per load and reused, since many rows share few
    // contexts.
    QHash<QString, QString> rotulos;
    // Both reads are finished by now, so views are told of the reset only around the change in
    // memory. Every path goes on to endResetModel; the failure messages are returned after it.
    beginResetModel();
    m_linhas.clear();
    m_linhas.reserve(docs.size());
    for (const auto& d : docs) {
        Linha l;
        l.id = d.id;
        l.emitidoEm = emitidoEm(d.criadoEm);
        l.nome = d.nomeArquivo;
        auto rotulo = rotulos.find(d.contexto);
        if (rotulo == rotulos.end())
            rotulo = rotulos.insert(d.contexto, ModelosDocumento::rotuloContexto(d.contexto));
        l.de = *rotulo;
        // A document without a signature record keeps an empty text and no colour.
        if (const auto s = situacoes.constFind(d.id); s != situacoes.cend()) {
            l.assinatura = Assinatura::textoSituacao(*s);
            l.cor = corDaSituacao(s->situacao);
        }
        m_linhas.append(l);
    }
    endResetModel();
    // The documents come first: if both reads failed, only this message is returned.
    if (!leuDocumentos)
        return QStringLiteral("Não foi possível ler os documentos emitidos.");
    if (!leuSituacoes)
        return QStringLiteral("Não foi possível ler a situação das assinaturas.");
    return {};
}

// Gives 0 for a row outside the list, such as the -1 of an empty selection, so callers can test
// the id.
qint64 DocumentosListaModelo::idDaLinha(int linha) const
{
    return linha >= 0 && linha < m_linhas.size() ? m_linhas.at(linha).id : 0;
}

int DocumentosListaModelo::rowCount(const QModelIndex& pai) const
{
    // A table has no child rows, so any valid parent gets zero.
    return pai.isValid() ? 0 : int(m_linhas.size());
}

int DocumentosListaModelo::columnCount(const QModelIndex& pai) const
{
    return pai.isValid() ? 0 : 4;
}

QVariant DocumentosListaModelo::data(const QModelIndex& indice, int papel) const
{
    if (!indice.isValid() || indice.row() >= m_linhas.size())
        return {};
    const Linha& l = m_linhas.at(indice.row());
    if (papel == Qt::UserRole)
        return l.id;
    // Only the signature column is coloured. Without a valid colour the role falls to the next
    // test and returns nothing.
    if (papel == Qt::ForegroundRole && indice.column() == 3 && l.cor.isValid())
        return l.cor;
    // The tooltip repeats the cell's text, so a name cut by a narrow column can still be read in
    // full.
    if (papel != Qt::DisplayRole && papel != Qt::ToolTipRole)
        return {};
    switch (indice.column()) {
    case 0:
        return l.emitidoEm;
    case 1:
        return l.nome;
    case 2:
        return l.de;
    default:
        return l.assinatura;
    }
}

QVariant DocumentosListaModelo::headerData(int secao, Qt::Orientation orientacao, int papel) const
{
    static const QStringList titulos = {QStringLiteral("Emitido em"), QStringLiteral("Documento"),
        QStringLiteral("De"), QStringLiteral("Assinatura")};
    // `value` gives an empty text for a section outside the four titles, where direct indexing
    // would go out of range.
    if (orientacao == Qt::Horizontal && papel == Qt::DisplayRole)
        return titulos.value(secao);
    return QAbstractTableModel::headerData(secao, orientacao, papel);
}
