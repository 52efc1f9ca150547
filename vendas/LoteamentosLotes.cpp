// Os loteamentos e os lotes: leitura, situação, ordem, gravação e exclusão.
#include "Loteamentos.h"
#include "LoteamentosGravador.h"

#include "DbLocal.h"
#include "Dinheiro.h"
#include "Imoveis.h"
#include "Relogio.h"
#include "Sql.h"
#include "Transacao.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <algorithm>

namespace Loteamentos {

namespace {

// A venda atual de cada imóvel: a mais nova que não é desistência, uma
// concluída antes de todas. Uma passada pelas vendas, para a lista inteira.
const QString consultaDosLotes = QStringLiteral(
    "WITH atual AS (SELECT id_imovel, id, etapa, id_comprador, ROW_NUMBER() OVER (PARTITION BY "
    "id_imovel ORDER BY CASE WHEN etapa = 'concluida' THEN 0 ELSE 1 END, id DESC) AS n FROM "
    "vendas WHERE etapa <> 'desistencia' AND id_imovel IN (SELECT id FROM imoveis i WHERE %1)) "
    "SELECT i.id, i.id_grupo, i.identificacao, i.area_terreno_m2, i.frente_m, "
    "i.caracteristicas, d.quadra, d.lote, d.declividade_pct, d.fundos_m, d.valor, d.situacao, "
    "d.reservado_ate, d.id_interessado, d.observacoes, d.mapa_x, d.mapa_y, "
    "d.id_imovel IS NOT NULL, v.id, v.etapa, v.id_comprador FROM imoveis i "
    "LEFT JOIN lote_dados d ON d.id_imovel = i.id "
    "LEFT JOIN atual v ON v.id_imovel = i.id AND v.n = 1 WHERE %1");

double realOu(const QVariant& v, double seNulo)
{
    return v.isNull() ? seNulo : v.toDouble();
}

// Um texto que é um inteiro de 32 bits na base 10.
bool inteiro(const QString& texto, int* n)
{
    bool ok = false;
    *n = texto.toInt(&ok, 10);
    // toInt accepts spaces around the number, so " 7" would pass; the extra tests refuse it. The
    // empty test also protects at(0) and back(). A number beyond 32 bits, such as "3000000000",
    // fails in toInt and is treated as text.
    return ok && !texto.isEmpty() && !texto.at(0).isSpace() && !texto.back().isSpace();
}

// Na mesma quadra: os números primeiro, pelo valor (e o texto entre "7" e "07"),
// depois o resto pelo texto.
bool loteAntes(const QString& a, const QString& b)
{
    int na = 0;
    int nb = 0;
    const bool ia = inteiro(a, &na);
    const bool ib = inteiro(b, &nb);
    // "9" comes before "10" by value, though as text it would come after, and "12A" goes after
    // every whole number. The final text comparison puts "07" before "7", so two lots tie only
    // when their texts are identical.
    if (ia != ib)
        return ia;
    if (ia && na != nb)
        return na < nb;
    return a < b;
}

} // namespace

// An id of 0 or less is a plain "no" rather than an error: `ok` is true and no query runs. Here
// `ok` cannot be null, unlike in listar and lotes.
bool ehLoteamento(qint64 idGrupo, bool* ok)
{
    *ok = true;
    if (idGrupo <= 0)
        return false;
    return Sql::valor(QStringLiteral("SELECT tipo FROM grupos WHERE id = ?"), {idGrupo}, ok)
               .toString()
        == QLatin1String("loteamento");
}

QList<Loteamento> listar(bool* ok)
{
    QList<Loteamento> r;
    bool lido = false;
    // The LEFT JOIN keeps loteamentos that have no row in loteamento_planta yet, and COALESCE
    // turns their NULLs into empty text, so the plant flag comes out as 0. The total counts only
    // active properties.
    const QList<QSqlRecord> linhas = Sql::linhas(
        QStringLiteral("SELECT g.id, g.nome, g.cidade, g.uf, g.observacoes, "
                       "(SELECT COUNT(*) FROM imoveis i WHERE i.id_grupo = g.id AND i.ativo = 1), "
                       "COALESCE(p.imagem_b64, '') <> '', COALESCE(p.matricula, '') FROM grupos g "
                       "LEFT JOIN loteamento_planta p ON p.id_grupo = g.id "
                       "WHERE g.tipo = 'loteamento' AND g.ativo = 1 ORDER BY ")
            + DbLocal::chaveOrdenacao(QStringLiteral("g.nome")),
        {}, &lido);
    if (ok)
        *ok = lido;
    for (const QSqlRecord& l : linhas) {
        Loteamento t;
        t.id = l.value(0).toLongLong();
        t.nome = l.value(1).toString();
        t.cidade = l.value(2).toString();
        t.uf = l.value(3).toString();
        t.totalLotes = l.value(5).toInt();
        t.temPlanta = l.value(6).toInt() != 0;
        t.matricula = l.value(7).toString();
        r << t;
    }
    return r;
}

// Searches the result of listar, so an inactive group or one of another type is not found. An
// empty Loteamento comes back both when it is not found and when the query failed; `ok` tells
// which.
Loteamento carregar(qint64 idGrupo, bool* ok)
{
    for (const Loteamento& l : listar(ok))
        if (l.id == idGrupo)
            return l;
    return {};
}

// Reads columns by position, in the order of the SELECT in consultaDosLotes. Adding or moving a
// column there requires changing the numbers here.
Lote loteDaConsulta(const QSqlQuery& q)
{
    Lote l;
    l.idImovel = q.value(0).toLongLong();
    l.idGrupo = q.value(1).toLongLong();
    l.areaTerrenoM2 = q.value(3).toDouble();
    l.frenteM = q.value(4).toDouble();
    l.caracteristicas = q.value(5).toString();
    // Column 17 tells whether the property has a row in lote_dados. Without one, the property is
    // still listed as a lot: its identification serves as the lot name and the other lot fields
    // keep their defaults.
    if (q.value(17).toInt() != 0) {
        l.quadra = q.value(6).toString();
        l.lote = q.value(7).toString();
        l.declividadePct = realOu(q.value(8), -1);
        l.fundosM = q.value(9).toDouble();
        l.valor = Dinheiro::deSql(q.value(10));
        const QString s = q.value(11).toString();
        l.situacao = s.isEmpty() ? QStringLiteral("disponivel") : s;
        // A NULL or badly formed date becomes an invalid QDate, which situacaoDoLote treats as a
        // reservation with no end.
        l.reservadoAte = QDate::fromString(q.value(12).toString(), QStringLiteral("yyyy-MM-dd"));
        l.idInteressado = q.value(13).toLongLong();
        l.observacoes = q.value(14).toString();
        l.mapaX = realOu(q.value(15), -1);
        l.mapaY = realOu(q.value(16), -1);
    } else {
        l.lote = q.value(2).toString();
    }
    // With no current sale the join gives NULL, which becomes 0 here; situacaoDoLote and
    // lotesSemVinculo rely on 0 meaning no sale.
    l.idVenda = q.value(18).toLongLong();
    l.etapaVenda = q.value(19).toString();
    l.idComprador = q.value(20).toLongLong();
    return l;
}

QList<Lote> lotes(qint64 idGrupo, bool* ok)
{
    QList<Lote> r;
    QSqlQuery q;
    q.setForwardOnly(true);
    // The filter replaces %1 in two places, inside the sales subquery and in the final WHERE, so
    // its single "?" appears twice and the id is bound twice.
    const bool lido = Sql::executar(q,
        consultaDosLotes.arg(QStringLiteral("i.id_grupo = ? AND i.ativo = 1")), {idGrupo, idGrupo});
    if (ok)
        *ok = lido;
    if (!lido)
        return r;
    while (q.next())
        r << loteDaConsulta(q);
    // Sorted here because the order mixes length, numeric value and text, which compararLotes
    // decides.
    std::stable_sort(r.begin(), r.end(), compararLotes);
    return r;
}

// Unlike lotes, it does not require the property to be active. An empty Lote means either not
// found or a failed read, told apart by `ok`.
Lote carregarLote(qint64 idImovel, bool* ok)
{
    QSqlQuery q;
    const bool lido
        = Sql::executar(q, consultaDosLotes.arg(QStringLiteral("i.id = ?")), {idImovel, idImovel});
    if (ok)
        *ok = lido;
    if (!lido || !q.next())
        return {};
    return loteDaConsulta(q);
}

// Filters in two stages: first by what the lot itself shows, then by asking Imoveis once for the
// reasons against deleting all the remaining candidates. A lot whose reservation has expired
// counts as available, but stays out if it still has an interested person.
QList<qint64> lotesSemVinculo(qint64 idGrupo, bool* ok)
{
    QList<qint64> candidatos;
    bool lido = false;
    const QDate hoje = Relogio::hoje();
    for (const Lote& l : lotes(idGrupo, &lido)) {
        const QString s = situacaoDoLote(l, hoje);
        const bool livre = s == QLatin1String("disponivel") || s == QLatin1String("indisponivel");
        if (livre && l.idVenda == 0 && l.idInteressado == 0)
            candidatos << l.idImovel;
    }
    QList<qint64> r;
    if (lido && !candidatos.isEmpty()) {
        const QHash<qint64, QString> motivos = Imoveis::motivosParaNaoExcluir(candidatos, &lido);
        for (const qint64 id : candidatos)
            if (lido && !motivos.contains(id))
                r << id;
    }
    if (ok)
        *ok = lido;
    // Sem saber o que está ligado, nada pode ser apagado.
    return lido ? r : QList<qint64>();
}

// The first entry must remain "disponivel", since situacao falls back on it for an unknown code.
// The list is static, so the returned reference stays valid.
const QList<Situacao>& situacoes()
{
    static const QList<Situacao> s = {
        {QStringLiteral("disponivel"), QStringLiteral("Disponível"), QColor(0x2f9e44)},
        {QStringLiteral("reservado"), QStringLiteral("Reservado"), QColor(0xb08900)},
        {QStringLiteral("aguardando"), QStringLiteral("Aguardando resposta"), QColor(0xe8590c)},
        {QStringLiteral("negociacao"), QStringLiteral("Em negociação"), QColor(0x1c7ed6)},
        {QStringLiteral("vendido"), QStringLiteral("Vendido"), QColor(0xd64545)},
        {QStringLiteral("indisponivel"), QStringLiteral("Indisponível"), QColor(0x868e96)},
    };
    return s;
}

Situacao situacao(const QString& codigo)
{
    for (const Situacao& s : situacoes())
        if (s.codigo == codigo)
            return s;
    return situacoes().first();
}

QList<Situacao> situacoesManuais()
{
    QList<Situacao> r;
    // "negociacao" is left out because situacaoDoLote derives it from a sale in progress.
    for (const Situacao& s : situacoes())
        if (s.codigo != QLatin1String("negociacao"))
            r << s;
    return r;
}

// A current sale overrides whatever situation is recorded. An expired reservation becomes
// available just by reading it, with nothing written to the database: reserved until the 10th, the
// lot is still reserved on the 10th and available on the 11th.
QString situacaoDoLote(const Lote& lote, const QDate& hoje)
{
    if (lote.idVenda > 0)
        return lote.etapaVenda == QLatin1String("concluida") ? QStringLiteral("vendido")
                                                             : QStringLiteral("negociacao");
    if (lote.situacao == QLatin1String("reservado") && lote.reservadoAte.isValid()
        && lote.reservadoAte < hoje)
        return QStringLiteral("disponivel");
    return lote.situacao;
}

QString rotuloLote(const Lote& lote)
{
    if (lote.quadra.isEmpty())
        return lote.lote;
    // Passing both texts in one arg call replaces them together, so a "%2" typed in the quadra
    // name is not taken as a placeholder.
    return QStringLiteral("Quadra %1 - Lote %2").arg(lote.quadra, lote.lote);
}

// Shorter quadra names come first, which puts "2" before "10" and "Z" before "AA" without parsing
// numbers. Lots with no quadra come before the others.
bool compararLotes(const Lote& a, const Lote& b)
{
    if (a.quadra.size() != b.quadra.size())
        return a.quadra.size() < b.quadra.size();
    if (a.quadra != b.quadra)
        return a.quadra < b.quadra;
    return loteAntes(a.lote, b.lote);
}

QString normalizarQuadra(QString texto)
{
    static const QRegularExpression quadra(QStringLiteral("^QUADRA\\s*"));
    static const QRegularExpression qd(QStringLiteral("^QD\\.?\\s*"));
    // Upper case has to come first because the patterns are in capitals. " qd. 5" becomes "QD. 5"
    // and then "5"; "Quadra b" becomes "B".
    texto = texto.trimmed().toUpper();
    texto.remove(quadra);
    texto.remove(qd);
    return texto.trimmed();
}

QString normalizarLote(QString texto)
{
    static const QRegularExpression lote(QStringLiteral("^LOTE\\s*"));
    texto = texto.trimmed().toUpper();
    texto.remove(lote);
    texto = texto.trimmed();
    int n = 0;
    // Rewriting the number drops leading zeros, so "Lote 07" and "7" both give "7". "lote 7a" is
    // not a number and stays as "7A".
    if (inteiro(texto, &n))
        return QString::number(n);
    return texto;
}

QString nomeInteressado(qint64 id, bool* ok)
{
    *ok = true;
    if (id <= 0)
        return {};
    return Sql::valor(QStringLiteral("SELECT nome FROM crm_interessados WHERE id = ?"), {id}, ok)
        .toString();
}

QList<QPair<qint64, QString>> listaInteressados(bool* ok)
{
    QList<QPair<qint64, QString>> r;
    bool lido = false;
    // `encerrado` is 0 or 1, so ordering by it first leaves the closed contacts at the end of the
    // list, and the same column decides the suffix.
    const QList<QSqlRecord> linhas = Sql::linhas(
        QStringLiteral("SELECT id, nome, etapa IN ('fechado', 'perdido') AS encerrado FROM "
                       "crm_interessados ORDER BY encerrado, ")
            + DbLocal::chaveOrdenacao(QStringLiteral("nome")),
        {}, &lido);
    if (ok)
        *ok = lido;
    for (const QSqlRecord& l : linhas) {
        QString nome = l.value(1).toString();
        if (l.value(2).toInt() != 0)
            nome += QStringLiteral(" (encerrado)");
        r.append({l.value(0).toLongLong(), nome});
    }
    return r;
}

qint64 criar(const QString& nome, const QString& cidade, const QString& uf,
    const QString& matricula, QString* erro)
{
    if (nome.trimmed().isEmpty()) {
        *erro = QStringLiteral("Dê um nome ao loteamento.");
        return 0;
    }
    const QString falha = QStringLiteral("Não foi possível gravar o loteamento: ");
    Transacao t;
    if (!t.aberta()) {
        *erro = falha + t.erro();
        return 0;
    }
    QString erroBanco;
    // The conditions run in order and stop at the first failure, so the group row exists before
    // its matrícula is written and erroBanco keeps the message of the step that failed. Both
    // writes happen before confirmar; 0 is returned for any failure.
    const qint64 id = DbLocal::novoId(QStringLiteral("grupos"), &erroBanco);
    if (id <= 0
        || !Sql::executar(QStringLiteral("INSERT INTO grupos (id, tipo, nome, cidade, uf, ativo) "
                                         "VALUES (?, 'loteamento', ?, ?, ?, 1)"),
            {id, nome.simplified(), cidade.simplified(), uf.trimmed().toUpper()}, &erroBanco)
        || !gravarMatricula(id, matricula.trimmed(), &erroBanco)) {
        *erro = falha + erroBanco;
        return 0;
    }
    if (!t.confirmar()) {
        *erro = falha + t.erro();
        return 0;
    }
    return id;
}

// Inserts the row if the group has none, otherwise changes only the matrícula. The other columns
// of an existing row, alterado_em among them, are left as they were.
bool gravarMatricula(qint64 idGrupo, const QString& matricula, QString* erro)
{
    return Sql::executar(QStringLiteral("INSERT INTO loteamento_planta (id_grupo, matricula, "
                                        "alterado_em) VALUES (?, ?, ?) ON CONFLICT(id_grupo) DO "
                                        "UPDATE SET matricula = excluded.matricula"),
        {idGrupo, matricula, Relogio::agoraTexto()}, erro);
}

// Prepares the commands for a single lot; the 0 asks for a fresh id if the lot is new. It opens no
// transaction itself, which is what gravarLote adds.
bool salvarLote(Lote& lote, QString* erro)
{
    GravadorDeLotes g;
    return g.salvar(lote, 0, erro);
}

bool gravarLote(Lote& lote, QString* erro)
{
    // Saving gives a new lot its id before the transaction is confirmed. If anything fails the old
    // id is put back, otherwise the object would look like a lot already recorded and the next
    // attempt would try to update it.
    const qint64 antes = lote.idImovel;
    Transacao t;
    bool feito = t.aberta();
    if (!feito)
        *erro = QStringLiteral("Não foi possível gravar o lote: ") + t.erro();
    feito = feito && salvarLote(lote, erro);
    if (feito && !t.confirmar()) {
        *erro = QStringLiteral("Não foi possível gravar o lote: ") + t.erro();
        feito = false;
    }
    if (!feito)
        lote.idImovel = antes;
    return feito;
}

// One transaction for the whole list: the first error leaves without confirming. The links of each
// lot are not examined here, so the list must come already filtered, as limparDesenho does with
// lotesSemVinculo. An empty list is a success.
bool excluirLote(const QList<qint64>& idsImoveis, int* apagados, QString* erro)
{
    *apagados = 0;
    if (idsImoveis.isEmpty())
        return true;
    const QString falha = QStringLiteral("Não foi possível apagar o lote: ");
    Transacao t;
    if (!t.aberta()) {
        *erro = falha + t.erro();
        return false;
    }
    static const QStringList comandos = {
        QStringLiteral("DELETE FROM imoveis WHERE id = ?"),
        QStringLiteral("DELETE FROM imovel_proprietarios WHERE id_imovel = ?"),
        QStringLiteral("DELETE FROM lote_dados WHERE id_imovel = ?"),
        QStringLiteral("DELETE FROM lote_contorno WHERE id_imovel = ?"),
    };
    int n = 0;
    for (const qint64 id : idsImoveis) {
        for (const QString& sql : comandos) {
            QString erroBanco;
            if (!Sql::executar(sql, {id}, &erroBanco)) {
                *erro = falha + erroBanco;
                return false;
            }
        }
        // Counts the ids processed, not the rows removed, and reaches `apagados` only after the
        // confirmation.
        ++n;
    }
    if (!t.confirmar()) {
        *erro = falha + t.erro();
        return false;
    }
    *apagados = n;
    return true;
}

} // namespace Loteamentos
