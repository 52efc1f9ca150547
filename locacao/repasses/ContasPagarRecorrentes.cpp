/*
 * Keeps the recurring accounts and turns them into ordinary accounts of a month. gerarRecorrentes
 * loads the list through recorrentes, skips what does not apply or was already handled, and hands
 * each remaining one to salvar. The pair id_recorrente and competencia, looked up in contas_pagar
 * and contas_pagar_puladas, is what keeps a second run from repeating an account. Each account is
 * saved in its own transaction, so the ones already created stay when another fails.
 */
#include "ContasPagar.h"

#include "DbLocal.h"
#include "Dinheiro.h"
#include "PortaoDaRede.h"
#include "Relogio.h"
#include "Repasses.h"
#include "Sql.h"
#include "Transacao.h"

#include <QDebug>
#include <QSqlRecord>

namespace ContasPagar {

// Returns how many accounts were created, which can be above 0 even with ok false. Only the year
// and month of mes matter. ok must not be null; erro may be.
int gerarRecorrentes(const QDate& mes, bool* ok, QString* erro)
{
    *ok = true;
    // A computer that is not the responsible one returns 0 with ok true: having nothing to do here
    // is not a failure.
    if (!PortaoDaRede::ehResponsavelOuSozinho() || !mes.isValid())
        return 0;
    const QString competencia = mes.toString(QStringLiteral("yyyy-MM"));
    int feitas = 0;
    bool lidas = false;
    QString e;
    const QList<Recorrente> todas = recorrentes(&lidas, &e);
    if (!lidas) {
        qWarning().noquote() << "[ContasPagar] recorrentes não geradas:" << e;
        *ok = false;
        if (erro)
            *erro = e;
        return 0;
    }
    // Uma que falha não impede as outras, mas quem chama fica sabendo.
    auto falhou = [&](const QString& texto) {
        // Only the first failure writes its text, because *ok is already false for the next ones.
        if (*ok && erro)
            *erro = texto;
        *ok = false;
    };
    for (const Recorrente& r : todas) {
        // Text in the form yyyy-MM sorts in date order, so plain comparison works: "2024-09" comes
        // before "2024-10". Both limits are included, and an empty limit leaves that side open.
        if (!r.ativo || (!r.desde.isEmpty() && competencia < r.desde)
            || (!r.ate.isEmpty() && competencia > r.ate))
            continue;
        // Já feita, ou apagada pelo usuário neste mês: fica como está.
        bool conferida = false;
        // Adds the accounts made and the months skipped, so either one is enough to give more than
        // 0. The pair of values is bound twice, once for each count.
        const qint64 existe
            = Sql::contar(QStringLiteral("SELECT (SELECT COUNT(*) FROM contas_pagar "
                                         "WHERE id_recorrente = ? AND competencia = ?) "
                                         "+ (SELECT COUNT(*) FROM contas_pagar_puladas "
                                         "WHERE id_recorrente = ? AND competencia = ?)"),
                {r.id, competencia, r.id, competencia}, &conferida, &e);
        // If the check fails, creating the account could duplicate it, so this one is left for
        // another run.
        if (!conferida) {
            qWarning().noquote() << "[ContasPagar] recorrente" << r.id << "não conferida:" << e;
            falhou(e);
            continue;
        }
        if (existe > 0)
            continue;
        Conta c;
        c.descricao = r.descricao;
        c.id_pessoa = r.id_pessoa;
        c.categoria = r.categoria;
        c.valor = r.valor;
        c.id_imovel = r.id_imovel;
        // The day is limited to 1 to 28 so that the date is valid in every month: day 31 in
        // February 2024 gives 2024-02-28.
        c.vencimento = QDate(mes.year(), mes.month(), qBound(1, r.dia, 28));
        c.competencia = competencia;
        // This link, together with competencia, is what the count above finds on the next run.
        c.id_recorrente = r.id;
        if (salvar(c, &e) > 0) {
            ++feitas;
        } else {
            qWarning().noquote() << "[ContasPagar] recorrente" << r.id << "não gerada:" << e;
            falhou(e);
        }
    }
    return feitas;
}

// Lists the active ones first, then by description. An empty list can also come from a failed
// read, so ok is what tells the two apart.
QList<Recorrente> recorrentes(bool* ok, QString* erro)
{
    QList<Recorrente> lista;
    bool lidas = false;
    const QList<QSqlRecord> linhas = Sql::linhas(
        QStringLiteral("SELECT r.id, r.descricao, r.id_pessoa, r.categoria, r.valor, r.dia, "
                       "r.id_imovel, r.desde, r.ate, r.ativo, COALESCE(p.nome, '') "
                       "FROM contas_pagar_recorrentes r LEFT JOIN pessoas p "
                       "ON p.id = r.id_pessoa ORDER BY r.ativo DESC, r.descricao"),
        {}, &lidas, erro);
    if (ok)
        *ok = lidas;
    if (!lidas)
        return lista;
    for (const QSqlRecord& q : linhas) {
        Recorrente r;
        // Columns are read by position, so a change in the SELECT order must be repeated here.
        r.id = q.value(0).toLongLong();
        r.descricao = q.value(1).toString();
        r.id_pessoa = q.value(2).toLongLong();
        r.categoria = q.value(3).toString();
        r.valor = Dinheiro::deSql(q.value(4));
        r.dia = q.value(5).toInt();
        r.id_imovel = q.value(6).toLongLong();
        r.desde = q.value(7).toString();
        r.ate = q.value(8).toString();
        r.ativo = q.value(9).toInt() == 1;
        r.nomePessoa = r.id_pessoa > 0 ? q.value(10).toString() : QString();
        lista << r;
    }
    return lista;
}

// An id of 0 or less creates a row and a higher one updates it. Returns the id, or 0 on failure.
// Accounts already generated are not touched, so a new value reaches only the months created
// later.
qint64 salvarRecorrente(Recorrente r, QString* erro)
{
    // Texto vazio grava '' (o padrão da tabela), nunca NULL: quem lê e a rede
    // comparam com ''.
    using Repasses::semNulo;
    // The order follows the columns of both statements, from descricao to ativo; the INSERT adds
    // the id before and criado_em after, the UPDATE adds the id at the end.
    const QVariantList valores = {semNulo(r.descricao.trimmed().left(120)), r.id_pessoa,
        semNulo(r.categoria), Dinheiro::paraSql(r.valor), qBound(1, r.dia, 28), r.id_imovel,
        semNulo(r.desde), semNulo(r.ate), r.ativo ? 1 : 0};
    if (r.id <= 0) {
        QString e;
        const qint64 id = DbLocal::novoId(QStringLiteral("contas_pagar_recorrentes"), &e);
        if (id < 0) {
            if (erro)
                *erro = e;
            return 0;
        }
        if (!Sql::executar(
                QStringLiteral("INSERT INTO contas_pagar_recorrentes (id, descricao, "
                               "id_pessoa, categoria, valor, dia, id_imovel, desde, ate, "
                               "ativo, criado_em) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                QVariantList{id} + valores + QVariantList{Relogio::agoraTexto()}, erro))
            return 0;
        return id;
    }
    if (!Sql::executar(QStringLiteral("UPDATE contas_pagar_recorrentes SET descricao = ?, "
                                      "id_pessoa = ?, categoria = ?, valor = ?, dia = ?, "
                                      "id_imovel = ?, desde = ?, ate = ?, ativo = ? WHERE id = ?"),
            valores + QVariantList{r.id}, erro))
        return 0;
    return r.id;
}

// The && chain stops at the first failure, so the commit runs only when both deletions worked.
// Accounts already generated are not deleted here.
bool excluirRecorrente(qint64 id, QString* erro)
{
    Transacao t;
    QString e;
    // Os meses pulados só valem para ela; saem junto.
    const bool ok = t.aberta()
        && Sql::executar(
            QStringLiteral("DELETE FROM contas_pagar_puladas WHERE id_recorrente = ?"), {id}, &e)
        && Sql::executar(
            QStringLiteral("DELETE FROM contas_pagar_recorrentes WHERE id = ?"), {id}, &e)
        && t.confirmar();
    // A failed statement fills e; a failure to open or commit leaves it empty, and the text then
    // comes from the transaction.
    if (!ok && erro)
        *erro = e.isEmpty() ? t.erro() : e;
    return ok;
}

} // namespace ContasPagar
