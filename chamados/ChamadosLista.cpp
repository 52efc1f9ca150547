/*
 * Turns a filter code into the rows of the tickets list, and a packed count into its counter text.
 * The code picks a fixed WHERE condition, the result is read row by row, and the property
 * descriptions are then fetched together and matched by id in memory. A failure at either stage
 * discards what was read, so a caller gets the whole list or none of it.
 */
#include "ChamadosLista.h"

#include "Dinheiro.h"
#include "Imoveis.h"
#include "Sql.h"
#include "Temas.h"

#include <QSqlError>
#include <QSqlQuery>

namespace ChamadosLista {

const QList<QPair<QString, QString>>& filtros()
{
    // The second text of each pair has to be one that sql() recognises; a code added only here
    // would list nothing.
    static const QList<QPair<QString, QString>> lista = {
        {QStringLiteral("Abertos e agendados"), QStringLiteral("abertos")},
        {QStringLiteral("Concluídos"), QStringLiteral("concluido")},
        {QStringLiteral("Cancelados"), QStringLiteral("cancelado")},
        {QStringLiteral("Todos"), QStringLiteral("todos")},
    };
    return lista;
}

QString sql(const QString& filtro)
{
    // Só códigos fixos da lista entram no texto; outro filtro não lista nada.
    QString condicao = QStringLiteral("0 = 1");
    // This code stands for two situations, so it can't be compared with the column directly.
    if (filtro == QLatin1String("abertos"))
        condicao = QStringLiteral("situacao IN ('aberto', 'agendado')");
    else if (filtro == QLatin1String("todos"))
        condicao = QStringLiteral("1 = 1");
    else if (filtro == QLatin1String("concluido") || filtro == QLatin1String("cancelado"))
        condicao = QStringLiteral("situacao = '") + filtro + QLatin1Char('\'');
    // ler reads these columns by position, from 0 for id to 9 for quem_paga, so both must change
    // together. The IN and = tests in the ORDER BY yield 1 or 0, and DESC puts the 1 first: open
    // or scheduled tickets, then urgent ones, then the newest, with id settling equal dates.
    return QStringLiteral("SELECT id, aberto_em, id_imovel, categoria, descricao, prioridade, "
                          "situacao, agendado_para, custo, quem_paga FROM chamados WHERE ")
        + condicao
        + QStringLiteral(" ORDER BY situacao IN ('aberto', 'agendado') DESC, prioridade = "
                         "'urgente' DESC, aberto_em DESC, id DESC");
}

QList<Linha> ler(const QString& filtro, bool* ok, QString* erro)
{
    // Uma consulta só, lida para a frente sem montar um registro por linha: a
    // lista pode ter dezenas de milhares de chamados.
    QSqlQuery q;
    // Qt takes this setting into account only if it is made before the query runs.
    q.setForwardOnly(true);
    bool rodou = Sql::executar(q, sql(filtro), {}, erro);
    QList<Linha> lista;
    QList<qint64> imoveis;
    const QString formato = QStringLiteral("yyyy-MM-dd");
    while (rodou && q.next()) {
        Linha l;
        l.id = q.value(0).toLongLong();
        l.aberto_em = QDate::fromString(q.value(1).toString(), formato);
        l.id_imovel = q.value(2).toLongLong();
        l.categoria = q.value(3).toString();
        l.descricao = q.value(4).toString();
        l.prioridade = q.value(5).toString();
        l.situacao = q.value(6).toString();
        l.agendado_para = QDate::fromString(q.value(7).toString(), formato);
        l.custo = Dinheiro::deSql(q.value(8));
        l.quem_paga = q.value(9).toString();
        imoveis.append(l.id_imovel);
        lista.append(std::move(l));
    }
    // next() returns false both at the end and on a read error; lastError is what tells a complete
    // list from one cut short.
    if (rodou && q.lastError().type() != QSqlError::NoError) {
        rodou = false;
        if (erro)
            *erro = Sql::textoDoErro(q);
    }
    // The second query writes its outcome into rodou as well, so the checks below cover both
    // reads.
    const QHash<qint64, QString> descricoes
        = rodou ? Imoveis::descricoes(imoveis, &rodou) : QHash<qint64, QString>();
    if (ok)
        *ok = rodou;
    if (!rodou)
        return {};
    for (Linha& l : lista)
        l.imovel = descricoes.value(l.id_imovel);
    return lista;
}

QString textoContadores(qint64 contagem)
{
    // The low 32 bits carry the open tickets and the high 32 the urgent ones: 12884901893 is 3 *
    // 2^32 + 5, shown as 5 open and 3 urgent.
    const qint64 abertos = contagem & 0xffffffffLL;
    const qint64 urgentes = contagem >> 32;
    if (abertos <= 0)
        return QStringLiteral("Nenhum chamado aberto. ✅");
    const QString urgente = urgentes <= 0
        ? QString()
        : Temas::legivelNoHtml(QStringLiteral(", <span style='color:#d64545'>%1 urgente%2</span>"))
              .arg(urgentes)
              .arg(urgentes == 1 ? QString() : QStringLiteral("s"));
    return QStringLiteral("<b>%1</b> %2 aberto%3%4.")
        .arg(abertos)
        .arg(abertos == 1 ? QStringLiteral("chamado") : QStringLiteral("chamados"))
        .arg(abertos == 1 ? QString() : QStringLiteral("s"))
        .arg(urgente);
}

} // namespace ChamadosLista
