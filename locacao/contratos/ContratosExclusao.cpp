/*
 * Deletes a contract, but only when no other record stands in the way. excluir() runs the checks,
 * the deletes and the registered cascades inside one transaction, and confirms it only after each
 * of them has succeeded. impedimento() runs the same checks alone, without deleting.
 */
#include "Contratos.h"

#include "Sql.h"
#include "Transacao.h"

namespace Contratos {

QList<Referencias::Verificacao> verificacoes()
{
    // Each query takes the contract id as its single parameter and counts rows. The reasons start
    // with a verb because excluir() puts them after "o contrato".
    QList<Referencias::Verificacao> v = {
        {QStringLiteral("SELECT COUNT(*) FROM lancamentos WHERE id_contrato = ?"),
            QStringLiteral("já tem aluguéis lançados")},
        {QStringLiteral("SELECT COUNT(*) FROM documentos_emitidos WHERE contexto = 'contrato' "
                        "AND id_registro = ?"),
            QStringLiteral("tem documentos emitidos")},
        {QStringLiteral("SELECT COUNT(*) FROM vistorias WHERE id_contrato = ?"),
            QStringLiteral("tem vistorias")},
    };
    return v + Referencias::verificacoesExtras(QStringLiteral("contrato"));
}

Referencias::Resultado impedimento(qint64 id)
{
    return Referencias::primeiroImpedimento(id, verificacoes());
}

bool excluir(qint64 id, QString* erro)
{
    Transacao t;
    if (!t.aberta()) {
        if (erro)
            *erro = t.erro();
        return false;
    }
    // Conferido de novo aqui dentro: nada muda entre a contagem e o DELETE.
    const Referencias::Resultado r = impedimento(id);
    // `falhou` separates a check that could not run from a real reference, so the message does not
    // claim a link that was never confirmed.
    if (r.impede()) {
        if (erro)
            *erro = r.falhou ? QStringLiteral("não foi possível verificar se o contrato %1 (%2)")
                                   .arg(r.motivo, r.erroBanco)
                             : QStringLiteral("o contrato %1").arg(r.motivo);
        return false;
    }
    // As cobranças mensais vão junto: sem o contrato, não seriam de ninguém.
    static const QStringList comandos = {
        QStringLiteral("DELETE FROM contrato_encargos WHERE id_contrato = ?"),
        QStringLiteral("DELETE FROM contrato_pessoas WHERE id_contrato = ?"),
        QStringLiteral("DELETE FROM contratos WHERE id = ?"),
    };
    // Rows that point to the contract go first and the contract last, so no statement leaves
    // orphans behind.
    for (const QString& c : comandos)
        if (!Sql::executar(c, {id}, erro))
            return false;
    // The cascades run when the contract row is already deleted, so they must work from the id
    // alone.
    for (const Referencias::Cascata& c : Referencias::cascatas(QStringLiteral("contrato")))
        if (!c(id, erro))
            return false;
    if (!t.confirmar()) {
        if (erro)
            *erro = t.erro();
        return false;
    }
    return true;
}

} // namespace Contratos
