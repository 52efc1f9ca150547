/*
 * Decides whether an imóvel or a group can be deleted and carries out the deletion. Each reason
 * against it is a Verificacao, a count query with its wording, and the ones listed here are joined
 * with those registered by other modules for the same target. The screens ask for the reason
 * beforehand, for one id or for many, and the deletion checks again inside its own transaction.
 * Deactivating goes by a separate path, without these checks.
 */
#include "Imoveis.h"
#include "Referencias.h"
#include "Sql.h"
#include "Transacao.h"

namespace Imoveis {

namespace {

// These names are the keys under which other modules register their extra checks and cascades, so
// changing one here disconnects them.
const QString alvoImovel = QStringLiteral("imovel");
const QString alvoGrupo = QStringLiteral("grupo");

// The optional conjunto lists every blocked id in one query, so many ids can be checked together;
// without it the check has to run id by id.
Referencias::Verificacao verificacao(
    const char* sql, const char* motivo, const char* conjunto = nullptr)
{
    return {QString::fromUtf8(sql), QString::fromUtf8(motivo),
        conjunto ? QString::fromUtf8(conjunto) : QString()};
}

// As do cadastro e, depois, as que os subsistemas de cima registraram.
QList<Referencias::Verificacao> todas(
    const QList<Referencias::Verificacao>& proprias, const QString& alvo)
{
    return proprias + Referencias::verificacoesExtras(alvo);
}

// A check that failed also yields text, such as "não foi possível verificar se tem lançamentos".
// Since callers treat any text as an impediment, doubt blocks the deletion.
QString textoDoMotivo(const Referencias::Resultado& r)
{
    if (r.falhou)
        return QStringLiteral("não foi possível verificar se ") + r.motivo;
    return r.motivo;
}

// Apaga o registro e o que depende dele, numa transação, na ordem dada; depois
// as cascatas dos donos das outras tabelas. As verificações rodam aqui dentro:
// nada muda entre elas e o DELETE.
bool apagar(qint64 id, const QList<Referencias::Verificacao>& verificacoes,
    const QStringList& comandos, const QString& alvo, QString* erro)
{
    if (id <= 0)
        return false;
    Transacao t;
    if (!t.aberta()) {
        if (erro)
            *erro = t.erro();
        return false;
    }
    // An empty text is the only answer that lets the deletion go on.
    const QString motivo = textoDoMotivo(Referencias::primeiroImpedimento(id, verificacoes));
    if (!motivo.isEmpty()) {
        if (erro)
            *erro = motivo;
        return false;
    }
    // Each command takes the id as its single parameter. Any failure returns before confirmar(),
    // so the deletion is not committed halfway.
    for (const QString& sql : comandos)
        if (!Sql::executar(sql, {id}, erro))
            return false;
    // Runs after the commands above, so a cascade can no longer find the main row and has to work
    // from the id alone.
    for (const Referencias::Cascata& c : Referencias::cascatas(alvo))
        if (!c(id, erro))
            return false;
    if (!t.confirmar()) {
        if (erro)
            *erro = t.erro();
        return false;
    }
    return true;
}

} // namespace

// The order matters, since the first check that matches supplies the reason shown. In each entry
// the count and the conjunto must keep the same condition, as with id_interessado > 0, or the list
// and the single check would disagree.
const QList<Referencias::Verificacao>& verificacoesDoImovel()
{
    static const QList<Referencias::Verificacao> c = {
        verificacao("SELECT COUNT(*) FROM contratos WHERE id_imovel = ?",
            "já teve contrato de locação", "SELECT id_imovel FROM contratos"),
        verificacao("SELECT COUNT(*) FROM cotas WHERE id_imovel = ?", "tem cota de condomínio",
            "SELECT id_imovel FROM cotas"),
        verificacao("SELECT COUNT(*) FROM lancamentos WHERE id_imovel = ?", "tem lançamentos",
            "SELECT DISTINCT id_imovel FROM lancamentos"),
        verificacao("SELECT COUNT(*) FROM contas_pagar WHERE id_imovel = ?", "tem conta a pagar",
            "SELECT DISTINCT id_imovel FROM contas_pagar"),
        verificacao("SELECT COUNT(*) FROM contas_pagar_recorrentes WHERE id_imovel = ?",
            "tem conta a pagar recorrente", "SELECT id_imovel FROM contas_pagar_recorrentes"),
        verificacao("SELECT COUNT(*) FROM lote_dados WHERE id_imovel = ? AND id_interessado > 0",
            "é um lote aguardando a resposta de um interessado",
            "SELECT id_imovel FROM lote_dados WHERE id_interessado > 0"),
        verificacao("SELECT COUNT(*) FROM documentos_emitidos WHERE contexto = 'imovel' "
                    "AND id_registro = ?",
            "tem documentos emitidos",
            "SELECT id_registro FROM documentos_emitidos WHERE contexto = 'imovel'"),
    };
    return c;
}

// None of these has a conjunto, so they serve only for checking one group at a time.
const QList<Referencias::Verificacao>& verificacoesDoGrupo()
{
    static const QList<Referencias::Verificacao> c = {
        verificacao("SELECT COUNT(*) FROM imoveis WHERE id_grupo = ?",
            "tem imóveis (ou lotes) dentro dele"),
        verificacao("SELECT COUNT(*) FROM nfse_notas WHERE id_grupo = ?", "tem notas fiscais"),
        verificacao("SELECT COUNT(*) FROM condominio_despesas WHERE id_grupo = ?",
            "tem despesas do condomínio"),
        verificacao("SELECT COUNT(*) FROM contas_recebimento WHERE id_grupo = ?",
            "tem contas de recebimento (PIX)"),
        verificacao("SELECT COUNT(*) FROM documentos_emitidos WHERE contexto IN ('grupo', "
                    "'condominio') AND id_registro = ?",
            "tem documentos emitidos"),
    };
    return c;
}

// Empty text means nothing prevents the deletion at this moment; the answer can change before the
// user confirms, which is why apagar asks again.
QString motivoParaNaoExcluir(qint64 idImovel)
{
    return textoDoMotivo(
        Referencias::primeiroImpedimento(idImovel, todas(verificacoesDoImovel(), alvoImovel)));
}

QString motivoParaNaoExcluirGrupo(qint64 idGrupo)
{
    return textoDoMotivo(
        Referencias::primeiroImpedimento(idGrupo, todas(verificacoesDoGrupo(), alvoGrupo)));
}

// The result holds only the blocked ids, so an absent id can be deleted, but only if *ok is true.
// On failure it is empty.
QHash<qint64, QString> motivosParaNaoExcluir(const QList<qint64>& ids, bool* ok)
{
    const QList<Referencias::Verificacao> vs = todas(verificacoesDoImovel(), alvoImovel);
    bool lido = false;
    QHash<qint64, QString> todos = Referencias::motivosPorId(vs, &lido);
    *ok = lido;
    QHash<qint64, QString> r;
    if (!lido)
        return r;
    // The bulk query cannot cover checks without a conjunto. All the ones in verificacoesDoImovel
    // have it, so only registered extras can end up here.
    QList<Referencias::Verificacao> semConjunto;
    for (const Referencias::Verificacao& v : vs)
        if (v.conjunto.isEmpty())
            semConjunto << v;
    for (const qint64 id : ids) {
        QString motivo = todos.value(id);
        // The query per id runs only when the bulk reading found no reason and such checks exist,
        // because one reason is enough.
        if (motivo.isEmpty() && !semConjunto.isEmpty()) {
            const Referencias::Resultado res = Referencias::primeiroImpedimento(id, semConjunto);
            // One failed check discards the whole answer, because a partial one would present
            // unchecked ids as free to delete.
            if (res.falhou) {
                *ok = false;
                return {};
            }
            motivo = res.motivo;
        }
        if (!motivo.isEmpty())
            r.insert(id, motivo);
    }
    return r;
}

bool excluirImovel(qint64 id, QString* erro)
{
    // O que é dos lotes (dados e contorno) vai pelas cascatas do dono.
    static const QStringList comandos = {
        QStringLiteral("DELETE FROM imoveis WHERE id = ?"),
        QStringLiteral("DELETE FROM imovel_proprietarios WHERE id_imovel = ?"),
    };
    return apagar(id, todas(verificacoesDoImovel(), alvoImovel), comandos, alvoImovel, erro);
}

bool excluirGrupo(qint64 id, QString* erro)
{
    // A cobrança do condomínio, a planta e o desenho vão pelas cascatas dos donos.
    static const QStringList comandos = {QStringLiteral("DELETE FROM grupos WHERE id = ?")};
    return apagar(id, todas(verificacoesDoGrupo(), alvoGrupo), comandos, alvoGrupo, erro);
}

// The flag grupo chooses the table and the id is looked up there, so the same number means
// different records in each case.
bool definirAtivo(bool grupo, qint64 id, bool ativo, QString* erro)
{
    const QString sql = grupo ? QStringLiteral("UPDATE grupos SET ativo = ? WHERE id = ?")
                              : QStringLiteral("UPDATE imoveis SET ativo = ? WHERE id = ?");
    int linhas = 0;
    if (!Sql::executar(sql, {ativo ? 1 : 0, id}, erro, &linhas))
        return false;
    // Updating an id that does not exist is no error in SQL; only the count of affected rows shows
    // that the record is gone.
    if (linhas < 1) {
        if (erro)
            *erro = QStringLiteral("o registro não está mais no banco");
        return false;
    }
    return true;
}

} // namespace Imoveis
