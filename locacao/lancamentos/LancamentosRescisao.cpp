/*
 * Inserts, changes and cancels entries in the open situation with single SQL statements. The
 * condition on 'aberto' sits in the UPDATE itself, so checking and writing cannot be separated by
 * another change. The return value tells whether the statement ran; the optional output flags tell
 * whether a row was affected.
 */
#include "Lancamentos.h"

#include "DbLocal.h"
#include "Dinheiro.h"
#include "Sql.h"

namespace Lancamentos {

bool incluirAberto(const Candidato& c, const QString& criadoEm, QString* erro, qint64* idNovo)
{
    // The id is reserved before the INSERT, and a value below 1 means none was obtained. `idNovo`
    // is written only after the INSERT succeeds.
    const qint64 id = DbLocal::novoId(QStringLiteral("lancamentos"), erro);
    if (id < 1)
        return false;
    // 'aberto' is a literal, so 14 columns take 13 bound values and `criadoEm` follows the due
    // date directly. Keep both lists in step when adding a column.
    const bool ok = Sql::executar(
        QStringLiteral("INSERT INTO lancamentos (id, competencia, id_pessoa, id_imovel, "
                       "id_contrato, id_cota, tipo, descricao, valor, vencimento, situacao, "
                       "criado_em, id_encargo, repassar) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                       "'aberto', ?, ?, ?)"),
        {id, c.competencia, c.idPessoa, c.idImovel, c.idContrato, c.idCota, c.tipo, c.descricao,
            Dinheiro::paraSql(c.valor),
            c.vencimento.isValid() ? c.vencimento.toString(Qt::ISODate) : QString(), criadoEm,
            c.idEncargo, c.repassar ? 1 : 0},
        erro);
    if (ok && idNovo)
        *idNovo = id;
    return ok;
}

bool mudarAberto(qint64 id, qint64 valor, const QString& descricao, const QDate& vencimento,
    bool* mudou, QString* erro)
{
    int linhas = 0;
    const bool ok = Sql::executar(
        QStringLiteral("UPDATE lancamentos SET valor = ?, descricao = ?, vencimento = ? WHERE id "
                       "= ? AND situacao = 'aberto'"),
        {Dinheiro::paraSql(valor), descricao,
            vencimento.isValid() ? vencimento.toString(Qt::ISODate) : QString(), id},
        erro, &linhas);
    // True with `mudou` false means the statement ran but found no open entry with this id.
    if (mudou)
        *mudou = ok && linhas > 0;
    return ok;
}

bool cancelarAberto(qint64 id, bool* cancelou, QString* erro)
{
    int linhas = 0;
    const bool ok = Sql::executar(
        QStringLiteral(
            "UPDATE lancamentos SET situacao = 'cancelado' WHERE id = ? AND situacao = 'aberto'"),
        {id}, erro, &linhas);
    // Cancelling the same id twice succeeds both times, but the second call reports `cancelou`
    // false because the row is no longer open.
    if (cancelou)
        *cancelou = ok && linhas > 0;
    return ok;
}

} // namespace Lancamentos
