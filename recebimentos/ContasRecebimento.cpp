/*
 * Reads receiving accounts from the local database and works out which one a charge uses. Queries
 * on contas_recebimento share sqlConta and turn rows into Conta through lerConta. A charge
 * reference leads to a group, the group to its default account through contaPadrao, and that
 * account to the PIX text built by pixCopiaECola. Throughout, ok tells a failed read apart from a
 * read that found nothing, so callers must test it before trusting an empty result.
 */
#include "ContasRecebimento.h"

#include "LinhaDoEscritorio.h"
#include "Pix.h"
#include "Sql.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace ContasRecebimento {

namespace {

// Selects all columns because lerConta looks them up by name; each user appends its own condition.
const QString sqlConta = QStringLiteral("SELECT * FROM contas_recebimento WHERE ");

// Runs the query and returns its first row. No row still leaves *ok true with an empty account (id
// 0); *ok is false just when the query fails. ok must not be null.
Conta primeira(const QString& sql, const QVariantList& valores, bool* ok)
{
    *ok = false;
    QSqlQuery q;
    if (!Sql::executar(q, sql, valores)) {
        qWarning() << "[Recebimentos] conta de recebimento:" << Sql::textoDoErro(q);
        return Conta();
    }
    *ok = true;
    return q.next() ? lerConta(q) : Conta();
}

} // namespace

// Skips the two-character prefix without checking it: "U-57" gives 57, while "C-" or "U-5a" gives
// 0.
qint64 numeroDaReferencia(const QString& referencia)
{
    bool ok = false;
    const qint64 n = referencia.mid(2).toLongLong(&ok);
    return ok ? n : 0;
}

// The query must already stand on a row. padrao and ativo count as true only when the column is
// exactly 1, so a NULL reads as false.
Conta lerConta(const QSqlQuery& q)
{
    const QSqlRecord r = q.record();
    auto texto = [&r](const char* coluna) { return r.value(QLatin1String(coluna)).toString(); };
    Conta c;
    c.id = r.value(QStringLiteral("id")).toLongLong();
    c.idGrupo = r.value(QStringLiteral("id_grupo")).toLongLong();
    c.nome = texto("nome");
    c.tipo = texto("tipo");
    c.banco = texto("banco");
    c.pixTipo = texto("pix_tipo");
    c.pixChave = texto("pix_chave");
    c.recebedor = texto("recebedor");
    c.cidade = texto("cidade");
    c.contaServidor = texto("conta_servidor");
    c.padrao = r.value(QStringLiteral("padrao")).toInt() == 1;
    c.ativo = r.value(QStringLiteral("ativo")).toInt() == 1;
    return c;
}

// An unknown or empty code falls through to simple PIX.
QString nomeTipo(const QString& tipo)
{
    if (tipo == QLatin1String("caixa"))
        return QStringLiteral("Caixa (sem PIX)");
    if (tipo == QLatin1String("automatica"))
        return QStringLiteral("PIX com baixa automática");
    return QStringLiteral("PIX simples");
}

Conta conta(qint64 id, bool* ok)
{
    return primeira(sqlConta + QStringLiteral("id = ?"), {id}, ok);
}

Conta contaPadrao(qint64 idGrupo, bool* ok)
{
    // padrao DESC puts the marked account first and id breaks ties: with 4 and 7 active and 7
    // marked, 7 is returned; with neither marked, 4 is.
    return primeira(
        sqlConta + QStringLiteral("id_grupo = ? AND ativo = 1 ORDER BY padrao DESC, id LIMIT 1"),
        {idGrupo}, ok);
}

QList<Conta> contasDoGrupo(qint64 idGrupo, bool somenteAtivas, bool* ok)
{
    *ok = false;
    QList<Conta> lista;
    QSqlQuery q;
    const QString sql = sqlConta + QStringLiteral("id_grupo = ?")
        + (somenteAtivas ? QStringLiteral(" AND ativo = 1") : QString())
        + QStringLiteral(" ORDER BY padrao DESC, id");
    if (!Sql::executar(q, sql, {idGrupo})) {
        qWarning() << "[Recebimentos] contas do grupo" << idGrupo << ":" << Sql::textoDoErro(q);
        return lista;
    }
    while (q.next())
        lista << lerConta(q);
    *ok = true;
    return lista;
}

Conta contaDaReferencia(const QString& referencia, bool* ok)
{
    // References without the "U-" prefix belong to the office, which is group 0.
    if (!referencia.startsWith(QLatin1String("U-")))
        return contaPadrao(0, ok);
    QString erro;
    const qint64 grupo = Sql::valor(QStringLiteral("SELECT i.id_grupo FROM cotas c JOIN imoveis i "
                                                   "ON i.id = c.id_imovel WHERE c.id = ?"),
        {numeroDaReferencia(referencia)}, ok, &erro)
                             .toLongLong();
    if (!*ok) {
        qWarning().noquote() << "[Recebimentos] grupo da cobrança" << referencia << ":" << erro;
        return Conta();
    }
    // A unit outside any group gets an empty account. Calling contaPadrao(0) here would send its
    // payment to the office account.
    return grupo > 0 ? contaPadrao(grupo, ok) : Conta();
}

QString pixCopiaECola(
    const QString& referencia, const QString& competencia, qint64 centavos, bool* ok)
{
    *ok = true;
    // Nothing to charge is a valid outcome, so ok stays true.
    if (centavos <= 0)
        return QString();
    *ok = false;
    QSqlQuery q;
    qint64 grupo = 0;
    const bool cota = referencia.startsWith(QLatin1String("U-"));
    // Both queries return id, name and city in the same positions; the office one selects a
    // literal 0 as its group, so the reads below serve both.
    const bool lido = cota
        ? Sql::executar(q,
            QStringLiteral("SELECT g.id, g.nome, g.cidade FROM cotas c JOIN imoveis i ON i.id "
                           "= c.id_imovel JOIN grupos g ON g.id = i.id_grupo WHERE c.id = ?"),
            {numeroDaReferencia(referencia)})
        : Sql::executar(q, LinhaDoEscritorio::sqlLer(QStringLiteral("0, nome, cidade")));
    if (!lido) {
        qWarning().noquote() << "[Recebimentos] PIX da cobrança" << referencia << ":"
                             << Sql::textoDoErro(q);
        return QString();
    }
    // Lido e sem linha: a cota sem condomínio (ou o escritório sem cadastro) vai sem PIX.
    *ok = true;
    if (!q.next())
        return QString();
    if (cota)
        grupo = q.value(0).toLongLong();
    const QString nome = q.value(1).toString();
    const QString cidade = q.value(2).toString();
    // A group with no active account gives an empty Conta, whose blank key ends in the no-PIX
    // return below.
    const Conta c = contaPadrao(grupo, ok);
    if (!*ok)
        return QString();
    if (c.tipo == QLatin1String("caixa") || c.pixChave.isEmpty())
        return QString();
    // The account's own recipient and city win; a blank one falls back to the name or city of the
    // group or office.
    return Pix::brCode(c.pixChave, c.recebedor.isEmpty() ? nome : c.recebedor,
        c.cidade.isEmpty() ? cidade : c.cidade, centavos, Pix::txid(referencia, competencia));
}

// A missing account reads as an empty Conta with ok true, so it ends up with the plain "Aluguéis".
// Names are cut to 40 characters; the "Aluguéis - " prefix takes 11 of them, which leaves 29 for
// the account name.
QString apelido(qint64 idConta, bool* ok)
{
    const ContasRecebimento::Conta c = conta(idConta, ok);
    if (!*ok)
        return QString();
    if (c.idGrupo > 0) {
        QString erro;
        const QString nome = Sql::valor(
            QStringLiteral("SELECT nome FROM grupos WHERE id = ?"), {c.idGrupo}, ok, &erro)
                                 .toString()
                                 .trimmed();
        if (!*ok) {
            qWarning().noquote() << "[Recebimentos] nome do condomínio" << c.idGrupo << ":" << erro;
            return QString();
        }
        if (!nome.isEmpty())
            return nome.left(40);
    }
    if (!c.nome.isEmpty())
        return (QStringLiteral("Aluguéis - ") + c.nome).left(40);
    return QStringLiteral("Aluguéis");
}

// An account named "Sede" of type "pix" gives "Sede (PIX simples)", followed by " · ", the key
// type and the key when there is one. The account table cuts the text at that separator, so
// changing it here means changing it there.
QString resumo(const Conta& c)
{
    if (c.id < 1)
        return QStringLiteral("nenhuma conta: as cobranças vão sem PIX");
    QString texto = c.nome.isEmpty()
        ? nomeTipo(c.tipo)
        : c.nome + QStringLiteral(" (") + nomeTipo(c.tipo) + QLatin1Char(')');
    if (c.tipo != QLatin1String("caixa") && !c.pixChave.isEmpty())
        texto += QStringLiteral(" · ") + Pix::rotuloTipo(Pix::tipoDoCodigo(c.pixTipo))
            + QLatin1Char(' ') + Pix::chaveParaMostrar(Pix::tipoDoCodigo(c.pixTipo), c.pixChave);
    return texto;
}

} // namespace ContasRecebimento
