/*
 * Reads a month's entries with payer and property, works out each one's state and the month's
 * sums, and cancels, deletes or records single entries. lerMes() chains the reading: doMes() gives
 * the rows, estados() one state per row and resumir() the sums from both, so these lists share the
 * same index. A state is never stored; it follows from the saved situation, the due date and the
 * day passed in. Each change to an existing entry requires situacao 'aberto' in its WHERE, which
 * leaves paid and cancelled ones untouched.
 */
#include "LancamentosLista.h"

#include "DbLocal.h"
#include "Dinheiro.h"
#include "Imoveis.h"
#include "ItensCobranca.h"
#include "Lancamentos.h"
#include "Recibo.h"
#include "Relogio.h"
#include "SegundoPlano.h"
#include "Sql.h"
#include "Texto.h"

#include <QDateTime>
#include <QHash>
#include <QPair>
#include <QSqlQuery>

namespace LancamentosLista {

// The saved situation is tested before the date, so an entry that was paid or cancelled never
// shows as overdue.
Estado estado(const QString& situacao, const QString& vencimento, const QDate& hoje)
{
    if (situacao == QLatin1String("pago"))
        return Estado::Pago;
    if (situacao == QLatin1String("cancelado"))
        return Estado::Cancelado;
    const QDate v = QDate::fromString(vencimento, QStringLiteral("yyyy-MM-dd"));
    // The due day itself is still on time: due 2025-03-10, the entry is open on the 10th and
    // overdue on the 11th.
    return v.isValid() && v >= hoje ? Estado::EmAberto : Estado::EmAtraso;
}

QString rotulo(Estado e)
{
    switch (e) {
    case Estado::Pago:
        return QStringLiteral("✅ pago");
    case Estado::Cancelado:
        return QStringLiteral("cancelado");
    case Estado::EmAberto:
        return QStringLiteral("em aberto");
    case Estado::EmAtraso:
        break;
    }
    return QStringLiteral("⚠ em atraso");
}

// textoResumo() repeats these colours as literals, so a change here must be made there too.
QString cor(Estado e)
{
    switch (e) {
    case Estado::Pago:
        return QStringLiteral("#2f9e44");
    case Estado::Cancelado:
        return {};
    case Estado::EmAberto:
        return QStringLiteral("#b08900");
    case Estado::EmAtraso:
        break;
    }
    return QStringLiteral("#d64545");
}

QList<Estado> estados(const QList<Linha>& linhas, const QDate& hoje)
{
    QList<Estado> r;
    r.reserve(linhas.size());
    // Muitos vencem no mesmo dia: a data de cada (situação, vencimento) sai uma vez.
    QHash<QPair<QString, QString>, Estado> lidos;
    for (const Linha& l : linhas) {
        const QPair<QString, QString> k(l.situacao, l.vencimento);
        auto e = lidos.find(k);
        if (e == lidos.end())
            e = lidos.insert(k, estado(l.situacao, l.vencimento, hoje));
        r << *e;
    }
    return r;
}

Resumo resumir(const QList<Linha>& linhas, const QDate& hoje)
{
    return resumir(linhas, estados(linhas, hoje));
}

// Needs one state per row in the same order, as estados() gives; a shorter list would be read past
// its end.
Resumo resumir(const QList<Linha>& linhas, const QList<Estado>& todos)
{
    Resumo r;
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        const Linha& l = linhas.at(i);
        const Estado e = todos.at(i);
        if (e == Estado::Cancelado)
            continue;
        ++r.quantidade;
        r.total += l.valor;
        // Paid entries add the charged value to total but the value actually paid to recebido, so
        // recebido plus aberto need not equal total: charged 1000 and paid 1020 gives total 1000,
        // recebido 1020.
        if (e == Estado::Pago) {
            r.recebido += l.valorPago;
        } else {
            r.aberto += l.valor;
            // Overdue is a part of aberto, not a sum beside it: open entries of 100 and 50, the
            // second overdue, give aberto 150 and atraso 50.
            if (e == Estado::EmAtraso)
                r.atraso += l.valor;
        }
    }
    return r;
}

QString textoResumo(const QString& competencia, const Resumo& r)
{
    const QString mes = Lancamentos::competenciaPorExtenso(competencia);
    // Cancelled entries are not counted, so a month that has only those also gets this text.
    if (r.quantidade <= 0)
        return QStringLiteral("Nada lançado em <b>%1</b> ainda. Clique em <b>Gerar o mês</b>.")
            .arg(mes.toHtmlEscaped());
    const QString atraso = r.atraso > 0
        ? QStringLiteral(" (<span style='color:%1'>%2 em atraso</span>)")
              .arg(QStringLiteral("#d64545"), Texto::dinheiro(r.atraso))
        : QString();
    // A single arg() call with all the texts replaces the markers in one pass, so a percent sign
    // inside a text is not taken for a marker.
    return QStringLiteral("<b>%1</b>: %2 lançamento(s), total <b>%3</b> · recebido <span "
                          "style='color:%4'>%5</span> · em aberto <span "
                          "style='color:%6'>%7</span>%8")
        .arg(mes.toHtmlEscaped(), QString::number(r.quantidade), Texto::dinheiro(r.total),
            QStringLiteral("#2f9e44"), Texto::dinheiro(r.recebido), QStringLiteral("#b08900"),
            Texto::dinheiro(r.aberto), atraso);
}

QHash<qint64, QString> descricoesDosImoveis(const QSet<qint64>& ids, bool* ok)
{
    *ok = true;
    if (ids.isEmpty())
        return {};
    // Uma consulta só para os imóveis das linhas, em vez de uma por linha.
    return Imoveis::descricoes(QList<qint64>(ids.cbegin(), ids.cend()), ok);
}

// Works in two queries: the entries with their payers first, then the descriptions of the
// properties they mention. The LEFT JOIN keeps an entry whose person does not exist, with an empty
// pagador.
QList<Linha> doMes(const QString& competencia, bool* ok, QString* erro)
{
    QList<Linha> r;
    QSqlQuery q(Sql::conexao());
    // The rows are walked once from first to last, so the driver need not keep earlier ones.
    q.setForwardOnly(true);
    const bool rodou = Sql::executar(q,
        QStringLiteral("SELECT l.id, p.nome, l.id_imovel, l.tipo, l.descricao, l.vencimento, "
                       "l.valor, l.situacao, l.valor_pago FROM lancamentos l LEFT JOIN pessoas p "
                       "ON p.id = l.id_pessoa WHERE l.competencia = ? ORDER BY ")
            + DbLocal::chaveOrdenacao(QStringLiteral("p.nome")) + QStringLiteral(", l.vencimento"),
        {competencia}, erro);
    if (ok)
        *ok = rodou;
    if (!rodou)
        return r;
    // A set, so a property with many entries is asked for once.
    QSet<qint64> imoveis;
    while (q.next()) {
        Linha l;
        l.id = q.value(0).toLongLong();
        l.pagador = q.value(1).toString();
        l.idImovel = q.value(2).toLongLong();
        l.tipo = q.value(3).toString();
        l.descricao = q.value(4).toString();
        l.vencimento = q.value(5).toString();
        l.valor = Dinheiro::deSql(q.value(6));
        l.situacao = q.value(7).toString();
        l.valorPago = Dinheiro::deSql(q.value(8));
        if (l.idImovel > 0)
            imoveis.insert(l.idImovel);
        r << l;
    }
    bool leuImoveis = false;
    const QHash<qint64, QString> textos = descricoesDosImoveis(imoveis, &leuImoveis);
    // Failing here discards the rows already read; otherwise the month would appear with blank
    // properties as if it had been read in full.
    if (!leuImoveis) {
        if (ok)
            *ok = false;
        if (erro)
            *erro = QStringLiteral("Não foi possível ler os imóveis dos lançamentos.");
        return {};
    }
    // An id that no longer has a property gets an empty text from value().
    for (Linha& l : r)
        if (l.idImovel > 0)
            l.imovel = textos.value(l.idImovel);
    return r;
}

Mes lerMes(const QString& competencia, const QDate& hoje)
{
    Mes m;
    // Um mês grande (170.000 linhas) leva segundos: a janela pinta enquanto isso.
    QString motivo;
    // The work fills m through a reference, so m and motivo must outlive it; the result is read
    // only after executar() returns.
    const bool rodou = SegundoPlano::executar(
        [&] {
            // If this read fails the rows come back empty, so the steps below yield empty lists
            // and zero sums, while m.ok and m.erro keep the failure.
            m.linhas = doMes(competencia, &m.ok, &m.erro);
            m.estados = estados(m.linhas, hoje);
            m.resumo = resumir(m.linhas, m.estados);
            // Os nomes dos itens se repetem de linha em linha: cada um sai uma vez.
            QHash<QString, QString> nomes;
            m.itens.reserve(m.linhas.size());
            for (const Linha& l : std::as_const(m.linhas)) {
                auto nome = nomes.find(l.tipo);
                if (nome == nomes.end())
                    nome = nomes.insert(l.tipo, ItensCobranca::nome(l.tipo));
                m.itens << *nome;
            }
        },
        {}, &motivo);
    // When the work did not run, a fresh Mes drops anything half filled and brings ok back to
    // false; the reason then comes from motivo.
    if (!rodou) {
        m = Mes();
        m.erro = motivo;
    }
    return m;
}

// Test and change are one statement, so an entry paid a moment earlier is not cancelled: no row
// matches and the count returned is 0.
int cancelar(qint64 id, QString* erro)
{
    int linhas = 0;
    if (!Sql::executar(QStringLiteral("UPDATE lancamentos SET situacao = 'cancelado' WHERE id = ? "
                                      "AND situacao = 'aberto'"),
            {id}, erro, &linhas))
        return -1;
    return linhas;
}

// Same guard as cancelar(), but the row itself goes away.
int excluir(qint64 id, QString* erro)
{
    int linhas = 0;
    if (!Sql::executar(
            QStringLiteral("DELETE FROM lancamentos WHERE id = ? AND situacao = 'aberto'"), {id},
            erro, &linhas))
        return -1;
    return linhas;
}

// Fills a only when the result is Lido; otherwise it stays as the caller left it. A null a is
// accepted and just tells whether the entry can be changed.
Leitura carregarAvulso(qint64 id, Avulso* a, QString* erro)
{
    bool ok = false;
    const QList<QSqlRecord> r
        = Sql::linhas(QStringLiteral("SELECT id_pessoa, id_imovel, tipo, descricao, valor, "
                                     "vencimento, situacao FROM lancamentos WHERE id = ?"),
            {id}, &ok, erro);
    if (!ok)
        return Leitura::NaoLido;
    if (r.isEmpty())
        return Leitura::NaoExiste;
    const QSqlRecord& l = r.first();
    if (l.value(6).toString() != QLatin1String("aberto"))
        return Leitura::NaoEstaAberto;
    if (a) {
        a->id = id;
        a->idPessoa = l.value(0).toLongLong();
        a->idImovel = l.value(1).toLongLong();
        a->tipo = l.value(2).toString();
        a->descricao = l.value(3).toString();
        a->valor = Dinheiro::deSql(l.value(4));
        // A stored text that is not a date becomes an invalid QDate.
        a->vencimento = QDate::fromString(l.value(5).toString(), QStringLiteral("yyyy-MM-dd"));
    }
    return Leitura::Lido;
}

QDate vencimentoPadrao(const QString& competencia)
{
    return Lancamentos::vencimentoCota(competencia, 10);
}

// Text made only of spaces counts as empty and gets the automatic description, such as an item
// named Extra giving "Extra 03/2025".
QString descricaoFinal(const QString& texto, const QString& nomeItem, const QString& competencia)
{
    const QString t = texto.trimmed();
    if (!t.isEmpty())
        return t;
    return nomeItem + QLatin1Char(' ') + Lancamentos::competenciaCurta(competencia);
}

bool gravarAvulso(const QString& competencia, Avulso& a, QString* erro)
{
    const QString venc
        = a.vencimento.isValid() ? a.vencimento.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    if (a.id <= 0) {
        const qint64 id = DbLocal::novoId(QStringLiteral("lancamentos"), erro);
        if (id < 1)
            return false;
        // The columns for contract, quota and recurring charge are not named here, so they take
        // the table's defaults.
        if (!Sql::executar(
                QStringLiteral(
                    "INSERT INTO lancamentos (id, competencia, id_pessoa, id_imovel, tipo, "
                    "descricao, valor, vencimento, situacao, criado_em) VALUES (?, ?, ?, "
                    "?, ?, ?, ?, ?, 'aberto', ?)"),
                {id, competencia, a.idPessoa, a.idImovel, a.tipo, a.descricao,
                    Dinheiro::textoDecimal(a.valor), venc,
                    Relogio::agora().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
                erro))
            return false;
        // Set only after the insert worked: after a failure the entry still has id 0, and a new
        // attempt inserts instead of updating.
        a.id = id;
        return true;
    }
    int linhas = 0;
    if (!Sql::executar(
            QStringLiteral("UPDATE lancamentos SET id_pessoa = ?, id_imovel = ?, tipo = ?, "
                           "descricao = ?, valor = ?, vencimento = ? WHERE id = ? AND "
                           "situacao = 'aberto'"),
            {a.idPessoa, a.idImovel, a.tipo, a.descricao, Dinheiro::textoDecimal(a.valor), venc,
                a.id},
            erro, &linhas))
        return false;
    // An UPDATE that matches no row is not an SQL error, so success of the statement alone does
    // not prove that anything was saved.
    if (linhas != 1) {
        // Pago, cancelado ou apagado enquanto o diálogo estava aberto.
        if (erro)
            *erro = QStringLiteral("o lançamento não está mais em aberto (foi recebido, cancelado "
                                   "ou apagado enquanto você mudava); nada foi gravado.");
        return false;
    }
    return true;
}

} // namespace LancamentosLista
