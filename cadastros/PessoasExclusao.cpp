// Regra de exclusão, exclusão numa transação e inativação de pessoas.
#include "Pessoas.h"

#include "Referencias.h"
#include "Sql.h"
#include "Transacao.h"

#include <QDebug>

namespace Pessoas {

namespace {

// One key serves both lookups in Referencias: the extra checks that can block a deletion and the
// cascades that run during it.
const QString kAlvo = QStringLiteral("pessoa");

// Uma linha da lista: a contagem por pessoa, as pessoas referidas de uma vez
// (mesmas linhas) e o motivo.
struct Linha
{
    // Takes the person's id in its single "?", whereas conjunto has no parameter and lists the ids
    // of everyone referred to.
    QString contagem;
    QString conjunto;
    QString motivo;
};

// To block deletion because of another table, add an entry here. Its two queries must select the
// same rows: motivoParaNaoExcluir and motivosParaNaoExcluir both start from this list, and a
// difference between the queries could make the answer for one person disagree with the answer for
// the whole list.
const QList<Linha>& linhas()
{
    static const QList<Linha> lista = {
        {QStringLiteral("SELECT COUNT(*) FROM imovel_proprietarios WHERE id_pessoa = ?"),
            QStringLiteral("SELECT DISTINCT id_pessoa FROM imovel_proprietarios"),
            QStringLiteral("é proprietário(a) de imóvel")},
        {QStringLiteral("SELECT COUNT(*) FROM contrato_pessoas WHERE id_pessoa = ?"),
            QStringLiteral("SELECT DISTINCT id_pessoa FROM contrato_pessoas"),
            QStringLiteral("já esteve num contrato de locação")},
        {QStringLiteral("SELECT COUNT(*) FROM cotas WHERE id_responsavel = ?"),
            QStringLiteral("SELECT DISTINCT id_responsavel FROM cotas"),
            QStringLiteral("é responsável por cota de condomínio")},
        {QStringLiteral("SELECT COUNT(*) FROM lancamentos WHERE id_pessoa = ?"),
            QStringLiteral("SELECT DISTINCT id_pessoa FROM lancamentos"),
            QStringLiteral("tem lançamentos")},
        {QStringLiteral("SELECT COUNT(*) FROM grupos WHERE id_sindico = ?"),
            QStringLiteral("SELECT DISTINCT id_sindico FROM grupos"),
            QStringLiteral("é síndico(a) de condomínio")},
        {QStringLiteral("SELECT COUNT(*) FROM contratos WHERE id_corretor = ?"),
            QStringLiteral("SELECT DISTINCT id_corretor FROM contratos"),
            QStringLiteral("é corretor(a) de um contrato")},
        {QStringLiteral("SELECT COUNT(*) FROM imoveis WHERE id_captador = ?"),
            QStringLiteral("SELECT DISTINCT id_captador FROM imoveis"),
            QStringLiteral("é captador(a) de um imóvel")},
        {QStringLiteral("SELECT COUNT(*) FROM contas_pagar WHERE id_pessoa = ?"),
            QStringLiteral("SELECT DISTINCT id_pessoa FROM contas_pagar"),
            QStringLiteral("tem conta a pagar")},
        {QStringLiteral("SELECT COUNT(*) FROM contas_pagar_recorrentes WHERE id_pessoa = ?"),
            QStringLiteral("SELECT DISTINCT id_pessoa FROM contas_pagar_recorrentes"),
            QStringLiteral("tem conta a pagar recorrente")},
        {QStringLiteral("SELECT COUNT(*) FROM repasses WHERE id_pessoa = ?"),
            QStringLiteral("SELECT DISTINCT id_pessoa FROM repasses"),
            QStringLiteral("tem repasses")},
        {QStringLiteral("SELECT COUNT(*) FROM nfse_notas WHERE id_pessoa = ?"),
            QStringLiteral("SELECT DISTINCT id_pessoa FROM nfse_notas"),
            QStringLiteral("tem nota fiscal")},
        {QStringLiteral("SELECT COUNT(*) FROM documentos_emitidos WHERE contexto = 'pessoa' AND "
                        "id_registro = ?"),
            QStringLiteral(
                "SELECT DISTINCT id_registro FROM documentos_emitidos WHERE contexto = 'pessoa'"),
            QStringLiteral("tem documentos emitidos")},
        {QStringLiteral("SELECT COUNT(*) FROM avisos_log WHERE id_pessoa = ?"),
            QStringLiteral("SELECT DISTINCT id_pessoa FROM avisos_log"),
            QStringLiteral("já recebeu avisos (o histórico ficaria sem dono)")},
    };
    return lista;
}

// As do cadastro e, depois, as que os outros módulos registraram para "pessoa"
// (as vendas, os anúncios e interessados, os chamados e o portal, o crédito).
QList<Referencias::Verificacao> verificacoes()
{
    QList<Referencias::Verificacao> lista;
    // The order changes here: Linha holds count, set, reason, while Verificacao is filled
    // positionally with count, reason, set.
    for (const Linha& l : linhas())
        lista.append({l.contagem, l.motivo, l.conjunto});
    return lista + Referencias::verificacoesExtras(kAlvo);
}

} // namespace

// An empty text means nothing prevents the deletion. A failed check also comes back as text, the
// prefix plus the database error, and that text is what makes excluir stop; falhou only tells the
// two cases apart and may be null.
QString motivoParaNaoExcluir(qint64 idPessoa, bool* falhou)
{
    const Referencias::Resultado r = Referencias::primeiroImpedimento(idPessoa, verificacoes());
    if (falhou)
        *falhou = r.falhou;
    return r.falhou ? prefixoFalhaVerificacao + r.erroBanco : r.motivo;
}

// Answers for many people at once, from the same checks as the single version. An id absent from
// the hash has no impediment, but only if the read worked: on failure the hash is empty too, so
// the caller has to look at falha before trusting it.
QHash<qint64, QString> motivosParaNaoExcluir(QString* falha)
{
    // Cleared first, so a text left from an earlier call is not taken for a failure of this one.
    if (falha)
        falha->clear();
    bool ok = false;
    QString erro;
    const QHash<qint64, QString> motivos = Referencias::motivosPorId(verificacoes(), &ok, &erro);
    if (!ok) {
        if (falha)
            *falha = prefixoFalhaVerificacao + erro;
        return {};
    }
    return motivos;
}

// The order is check, delete the person and the register's own tables, run the other modules'
// cascades, commit. Every return before the commit leaves the transaction unconfirmed, so the
// person is either removed with all these rows or kept whole.
bool excluir(qint64 idPessoa, QString* erro)
{
    // Imediata: a escrita fica reservada desde já, e o que a regra viu aqui
    // dentro não muda até o DELETE (outro computador pode ter ligado a pessoa
    // a um contrato depois da pergunta da tela).
    Transacao t(QSqlDatabase::database(), Transacao::Imediata);
    if (!t.aberta()) {
        if (erro)
            *erro = QStringLiteral("Não foi possível começar a exclusão: ") + t.erro();
        return false;
    }
    bool falhou = false;
    const QString motivo = motivoParaNaoExcluir(idPessoa, &falhou);
    if (!motivo.isEmpty()) {
        // A real impediment gets an introduction, as in "a pessoa não pode ser apagada: tem
        // repasses". A failed check already carries its own prefix and goes out unchanged.
        if (erro)
            *erro = falhou ? motivo : QStringLiteral("a pessoa não pode ser apagada: ") + motivo;
        return false;
    }
    // Each command takes the person's id as its only value, because the loop below binds just
    // that. A new table owned by the register needs its DELETE here.
    static const QStringList comandos = {
        QStringLiteral("DELETE FROM pessoas WHERE id = ?"),
        QStringLiteral("DELETE FROM pessoas_pagamento WHERE id_pessoa = ?"),
        QStringLiteral("DELETE FROM pessoa_papeis WHERE id_pessoa = ?"),
        QStringLiteral("DELETE FROM pessoa_foto WHERE id_pessoa = ?"),
    };
    for (const QString& sql : comandos) {
        // Kept apart from erro, which may be null, so the log line still has the reason.
        QString falha;
        if (!Sql::executar(sql, {idPessoa}, &falha)) {
            if (erro)
                *erro = falha;
            qWarning() << "[Pessoas] exclusão desfeita:" << sql << falha;
            return false; // o destrutor desfaz o que já rodou
        }
    }
    // O que os outros módulos guardam da pessoa sai na mesma transação.
    for (const Referencias::Cascata& cascata : Referencias::cascatas(kAlvo)) {
        // The first cascade that returns false ends the deletion, and what the earlier ones
        // deleted through this transaction is undone with it.
        QString falha;
        if (!cascata(idPessoa, &falha)) {
            if (erro)
                *erro = falha;
            qWarning() << "[Pessoas] exclusão desfeita:" << falha;
            return false;
        }
    }
    // Nothing is permanent until this succeeds, so a failed commit is reported as a failed
    // deletion.
    if (!t.confirmar()) {
        if (erro)
            *erro = t.erro();
        return false;
    }
    return true;
}

// Deactivating keeps the row and everything that refers to it, so it needs none of the checks that
// excluir makes.
bool definirAtivo(qint64 idPessoa, bool ativo, QString* erro)
{
    int linhas = 0;
    if (!Sql::executar(QStringLiteral("UPDATE pessoas SET ativo = ? WHERE id = ?"),
            {ativo ? 1 : 0, idPessoa}, erro, &linhas))
        return false;
    // SQLite counts the rows matched by the WHERE even when the value stays the same, so setting
    // the current state again succeeds. Zero means that the id no longer exists.
    if (linhas < 1) {
        if (erro)
            *erro = QStringLiteral("a pessoa não está mais no cadastro.");
        return false;
    }
    return true;
}

} // namespace Pessoas
