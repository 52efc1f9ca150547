// A saída diante da entrada: os pontos fotografados, as contagens, o resumo e
// os reparos que vão para a rescisão.
#include "Dinheiro.h"
#include "Sql.h"
#include "Texto.h"
#include "Vistorias.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

namespace Vistorias {

namespace {

// The saved verdict of one point, kept in memory under its entry photo id while the points are
// built. A similarity of -1 means none was computed, and a NULL column reads back as the same -1.
struct Guardado
{
    QString saida, resultado, observacao;
    qint64 reparo = 0;
    double semelhanca = -1;
};

// An exit photo and the entry photo it was linked to; an empty `base` leaves it free to fill any
// point of its room that has no other match.
struct FotoSaida
{
    QString id, base;
};

} // namespace

// One row per (exit inspection, entry photo): saving the same point again replaces its photo,
// verdict, note, repair and similarity together, so `par` must arrive complete and not just with
// the changed field. The number and the room are not stored; paresDe works them out again at each
// read.
bool gravarPar(qint64 idSaida, const Par& par)
{
    return Sql::executar(
        QStringLiteral("INSERT INTO vistoria_pares (id_vistoria, foto_entrada, foto_saida, "
                       "resultado, observacao, valor_reparo, semelhanca) VALUES (?, ?, ?, ?, ?, ?, "
                       "?) ON CONFLICT(id_vistoria, foto_entrada) DO UPDATE SET foto_saida = "
                       "excluded.foto_saida, resultado = excluded.resultado, observacao = "
                       "excluded.observacao, valor_reparo = excluded.valor_reparo, semelhanca = "
                       "excluded.semelhanca"),
        {idSaida, par.foto_entrada, par.foto_saida, par.resultado, par.observacao.trimmed(),
            Dinheiro::paraSql(par.valor_reparo), par.semelhanca});
}

namespace {

// Os pontos de uma saída já lida; cada leitura é uma consulta guardada que
// entrega as linhas sem copiar registros (a janela refaz isto a cada ponto).
// Uma leitura que falha devolve false, nunca menos pontos.
bool paresDe(const Vistoria& v, QList<Par>* r, QString* erro)
{
    // Four reads come first (saved verdicts, exit rooms, exit photos, base photos) and the
    // matching then runs in memory. An inspection without a base has no points, which is a success
    // and not a failure.
    r->clear();
    if (v.id_base <= 0)
        return true;
    QHash<QString, Guardado> guardados;
    if (!percorrer(
            QStringLiteral("SELECT foto_entrada, foto_saida, resultado, observacao, valor_reparo, "
                           "semelhanca FROM vistoria_pares WHERE id_vistoria = ?"),
            v.id, QStringLiteral("os pontos já comparados"),
            [&guardados](const QSqlQuery& q) {
                guardados.insert(q.value(0).toString(),
                    Guardado{q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                        Dinheiro::deSql(q.value(4)),
                        q.value(5).isNull() ? -1.0 : q.value(5).toDouble()});
            },
            erro))
        return false;

    QHash<QString, qint64> salaPorNome;
    if (!percorrer(
            QStringLiteral("SELECT id, nome FROM vistoria_comodos WHERE id_vistoria = ? "
                           "ORDER BY ordem, id"),
            v.id, QStringLiteral("os cômodos da saída"),
            [&salaPorNome](const QSqlQuery& q) {
                // Rooms of the two inspections share no id, so the name joins them and must be
                // identical in both. When a name repeats in the exit, the first room in display
                // order takes it.
                const QString nome = q.value(1).toString();
                if (!salaPorNome.contains(nome))
                    salaPorNome.insert(nome, q.value(0).toLongLong());
            },
            erro))
        return false;

    // Photos by room serve the automatic matching; the set of all the ids serves to check that a
    // saved choice still exists, whatever room it is in.
    QHash<qint64, QList<FotoSaida>> porComodo;
    QSet<QString> todasSaida;
    if (!percorrer(
            QStringLiteral("SELECT id, id_comodo, id_foto_base FROM vistoria_fotos WHERE "
                           "id_vistoria = ? ORDER BY ordem, criado_em"),
            v.id, QStringLiteral("as fotos da saída"),
            [&porComodo, &todasSaida](const QSqlQuery& q) {
                porComodo[q.value(1).toLongLong()]
                    << FotoSaida{q.value(0).toString(), q.value(2).toString()};
                todasSaida.insert(q.value(0).toString());
            },
            erro))
        return false;

    // As fotos da base pelos cômodos dela, na ordem dos cômodos e das fotos.
    QList<QPair<QString, QStringList>> fotosBase;
    qint64 anterior = 0;
    if (!percorrer(
            QStringLiteral("SELECT c.id, c.nome, f.id FROM vistoria_comodos c JOIN vistoria_fotos "
                           "f ON f.id_comodo = c.id AND f.id_vistoria = c.id_vistoria WHERE "
                           "c.id_vistoria = ? ORDER BY c.ordem, c.id, f.ordem, f.criado_em"),
            v.id_base, QStringLiteral("as fotos da vistoria de entrada"),
            [&fotosBase, &anterior](const QSqlQuery& q) {
                // The rows come sorted by room, so a change of id opens a new group. Comparing ids
                // and not names keeps two rooms with the same name apart.
                if (fotosBase.isEmpty() || q.value(0).toLongLong() != anterior) {
                    anterior = q.value(0).toLongLong();
                    fotosBase.append({q.value(1).toString(), {}});
                }
                fotosBase.last().second << q.value(2).toString();
            },
            erro))
        return false;

    // The numbering runs on across rooms: with 3 photos in the first room and 2 in the second, the
    // second holds points 4 and 5. The number follows the current order of the base photos, so the
    // stable key of a point is `foto_entrada`.
    int numero = 0;
    for (const auto& [nomeComodo, base] : fotosBase) {
        // With no exit room of that name there are no candidates, but the points are still listed,
        // so that they count as lacking a photo.
        const qint64 idSala = salaPorNome.value(nomeComodo, 0);
        const QList<FotoSaida> candidatas = idSala ? porComodo.value(idSala) : QList<FotoSaida>();
        QSet<QString> usadas;
        QHash<QString, QString> escolha;
        for (const QString& b : base) {
            const auto g = guardados.constFind(b);
            // The saved choice wins over any automatic match, but only while its photo is still in
            // the exit inspection; a deleted photo sends the point back to the automatic matching
            // below.
            if (g != guardados.constEnd() && !g->saida.isEmpty() && todasSaida.contains(g->saida)) {
                escolha.insert(b, g->saida);
                usadas.insert(g->saida);
                continue;
            }
            // Next comes the first unused photo linked to this entry photo. `usadas` keeps it from
            // being handed out again as a loose one.
            for (const FotoSaida& f : candidatas)
                if (f.base == b && !usadas.contains(f.id)) {
                    escolha.insert(b, f.id);
                    usadas.insert(f.id);
                    break;
                }
        }
        // As soltas: nem usadas nem ligadas a ponto algum.
        QStringList soltas;
        for (const FotoSaida& f : candidatas)
            if (!usadas.contains(f.id) && f.base.isEmpty())
                soltas << f.id;
        // The loose photos fill the remaining points in order, and only after the pass above has
        // settled the saved and linked ones. Entry photos a, b, c with exit photos x (linked to
        // b), y and z (loose): b takes x, then a takes y and c takes z. Had a been saved with z, c
        // would get y.
        for (const QString& b : base)
            if (!escolha.contains(b) && !soltas.isEmpty())
                escolha.insert(b, soltas.takeFirst());
        for (const QString& b : base) {
            Par p;
            p.numero = ++numero;
            p.comodo = nomeComodo;
            p.id_comodo_saida = idSala;
            p.foto_entrada = b;
            p.foto_saida = escolha.value(b);
            const auto g = guardados.constFind(b);
            if (g != guardados.constEnd()) {
                p.resultado = g->resultado;
                p.observacao = g->observacao;
                p.valor_reparo = g->reparo;
                // The similarity belongs to a pair of photos, so it is dropped to -1 when the
                // photo now shown is not the one it was computed for. The verdict, the note and
                // the repair belong to the point and stay.
                if (g->saida == p.foto_saida)
                    p.semelhanca = g->semelhanca;
            }
            *r << p;
        }
    }
    return true;
}

} // namespace

// `ok` must not be null. An inspection that failed to load stops before paresDe, so the first
// error text is kept.
QList<Par> pares(qint64 idSaida, bool* ok, QString* erro)
{
    QList<Par> r;
    const Vistoria v = carregar(idSaida, ok, erro);
    *ok = *ok && paresDe(v, &r, erro);
    return *ok ? r : QList<Par>();
}

// The inspection is loaded once and serves both the points and the items. Counting starts only
// after both reads succeed, so a failure returns all zeros and never a partial count.
Comparacao comparar(qint64 idSaida, bool* ok, QString* erro)
{
    Comparacao c;
    const Vistoria v = carregar(idSaida, ok, erro);
    QList<Par> ps;
    if (*ok)
        *ok = paresDe(v, &ps, erro);
    if (!*ok)
        return c;
    const QList<Diferenca> ds = diferencas(v, ok, erro);
    if (!*ok)
        return c;
    for (const Par& p : std::as_const(ps)) {
        // Each point falls in exactly one of four groups, so they add up to `pontos`. The missing
        // photo is tested first: a verdict saved for a point that now has no exit photo counts
        // neither as equal nor as changed.
        ++c.pontos;
        if (p.foto_saida.isEmpty())
            ++c.semFotoSaida;
        else if (p.resultado == QLatin1String("igual"))
            ++c.iguais;
        else if (p.resultado == QLatin1String("mudou"))
            ++c.mudaram;
        else
            ++c.semAvaliar;
        c.totalReparos += p.valor_reparo;
    }
    // The list also brings items that are there only for their repair, so the test for a worse
    // item is made again here; otherwise a costed item in unchanged condition would count as
    // worse.
    for (const Diferenca& d : std::as_const(ds)) {
        if (d.valorReparo > 0)
            c.totalReparos += d.valorReparo;
        const int gb = notaEstado(d.estadoBase);
        const int g = notaEstado(d.estado);
        if (gb > 0 && (d.estado == QLatin1String("nao_tem") || (g > 0 && g < gb)))
            ++c.itensPiores;
    }
    return c;
}

// The differences open the text, then come the repairs and last what is still to be done. With 2
// changed points, 1 worse item and 3 points to judge, it warns of the first two joined by " e "
// and ends with "Falta: 3 ponto(s) sem avaliar."
QString resumoComparacao(const Comparacao& c)
{
    if (c.pontos == 0 && c.itensPiores == 0)
        return QStringLiteral(
            "A vistoria de entrada não tem fotos para comparar; nenhum item piorou.");
    QStringList faltas;
    if (c.semFotoSaida > 0)
        faltas << QStringLiteral("%1 ponto(s) sem a foto da saída").arg(c.semFotoSaida);
    if (c.semAvaliar > 0)
        faltas << QStringLiteral("%1 ponto(s) sem avaliar").arg(c.semAvaliar);
    QStringList difs;
    if (c.mudaram > 0)
        difs << QStringLiteral("%1 ponto(s) com diferença nas fotos").arg(c.mudaram);
    if (c.itensPiores > 0)
        difs << QStringLiteral("%1 item(ns) pior(es) que na entrada").arg(c.itensPiores);
    QString t;
    // The "same condition" sentence needs both lists empty: with points still pending and no
    // difference found, the text makes no statement and starts at the next part.
    if (!difs.isEmpty())
        t = QStringLiteral("⚠️ ") + difs.join(QStringLiteral(" e ")) + QLatin1Char('.');
    else if (faltas.isEmpty())
        t = QStringLiteral("✅ Entregue no mesmo estado da entrada.");
    // The space goes in only when there is text before it, since the opening sentence may be
    // missing.
    const auto juntar = [&t](const QString& parte) {
        if (!t.isEmpty())
            t += QLatin1Char(' ');
        t += parte;
    };
    if (c.totalReparos > 0)
        juntar(QStringLiteral("Reparos: ") + Texto::dinheiro(c.totalReparos) + QLatin1Char('.'));
    if (!faltas.isEmpty())
        juntar(QStringLiteral("Falta: ") + faltas.join(QStringLiteral(", ")) + QLatin1Char('.'));
    return t;
}

QList<Reparo> reparosDaSaida(qint64 idContrato, bool* ok, QString* erro)
{
    QList<Reparo> r;
    QString e;
    // The latest by date, with the highest id deciding between inspections of the same day.
    const qint64 id
        = Sql::valor(QStringLiteral("SELECT id FROM vistorias WHERE id_contrato = ? AND "
                                    "tipo = 'saida' ORDER BY data DESC, id DESC LIMIT 1"),
            {idContrato}, ok, &e)
              .toLongLong();
    if (!*ok) {
        if (erro)
            *erro = QStringLiteral("Não consegui ler a vistoria de saída: %1").arg(e);
        return r;
    }
    // A contract without an exit inspection has no repairs: an empty list with `ok` still true,
    // which the caller must tell apart from a failed read.
    if (id <= 0)
        return r;
    // Na ordem de comparar: os pontos, depois os itens.
    const QList<Par> ps = pares(id, ok, erro);
    const QList<Diferenca> ds = *ok ? diferencas(id, ok, erro) : QList<Diferenca>();
    if (!*ok)
        return r;
    // Both reads are done by now, so the list is never returned half filled. The items go in first
    // and the points after them, and only those with a positive amount.
    for (const Diferenca& d : ds)
        if (d.valorReparo > 0)
            r << Reparo{QStringLiteral("Reparo: %1 - %2").arg(d.comodo, d.item), d.valorReparo};
    // The point number lets the reader find the photo: "Reparo: Cozinha (foto 4) - azulejo
    // trincado". Without a note the text ends at the parenthesis.
    for (const Par& p : ps)
        if (p.valor_reparo > 0)
            r << Reparo{
                QStringLiteral("Reparo: %1 (foto %2)%3")
                    .arg(p.comodo)
                    .arg(p.numero)
                    .arg(p.observacao.isEmpty() ? QString() : QStringLiteral(" - ") + p.observacao),
                p.valor_reparo};
    return r;
}

} // namespace Vistorias
