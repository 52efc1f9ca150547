// O que o painel das contas grava: a conta, a marca de padrão e a situação.
#include "ContasRecebimento.h"

#include "DbLocal.h"
#include "Sql.h"
#include "Transacao.h"

namespace ContasRecebimento {

namespace {

// O grupo sem padrão ativa dá a marca à ativa de menor id.
bool garantirPadrao(qint64 idGrupo, QString* erro)
{
    // One statement does both the test and the choice, and it changes no row when an active
    // default exists or no account is active. With 3 inactive, 5 and 8 active and none marked, 5
    // gets the mark. The group is bound twice, once for each subquery.
    return Sql::executar(QStringLiteral("UPDATE contas_recebimento SET padrao = 1 WHERE id = "
                                        "(SELECT id FROM contas_recebimento WHERE id_grupo = ? AND "
                                        "ativo = 1 ORDER BY id LIMIT 1) AND NOT EXISTS (SELECT 1 "
                                        "FROM contas_recebimento WHERE id_grupo = ? AND padrao = 1 "
                                        "AND ativo = 1)"),
        {idGrupo, idGrupo}, erro);
}

QString aparado(const QString& s)
{
    // A null QString would be bound as SQL NULL, so it is swapped for an empty, non-null string.
    return s.trimmed().isNull() ? QStringLiteral("") : s.trimmed();
}

} // namespace

// Writes the account and repairs the default mark in one transaction, so a saved account is not
// committed without the repair. Each failure returns before confirmar() succeeds.
bool gravarConta(const Conta& c, qint64* id, QString* erro)
{
    const bool caixa = c.tipo == QLatin1String("caixa");
    const QString pixTipo = caixa ? QStringLiteral("") : aparado(c.pixTipo);
    const QString pixChave = caixa ? QStringLiteral("") : aparado(c.pixChave);
    Transacao t;
    if (!t.aberta()) {
        if (erro)
            *erro = t.erro();
        return false;
    }
    qint64 novo = c.id;
    bool ok = false;
    // A new account goes in with padrao 0 and ativo 1. If the group had no active default,
    // garantirPadrao then marks its lowest active id, so the first account of a group becomes the
    // default at once.
    if (c.id < 1) {
        novo = DbLocal::novoId(QStringLiteral("contas_recebimento"), erro);
        ok = novo > 0
            && Sql::executar(
                QStringLiteral("INSERT INTO contas_recebimento (id, nome, tipo, banco, "
                               "pix_tipo, pix_chave, recebedor, cidade, id_grupo, "
                               "padrao, ativo) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, "
                               "1)"),
                {novo, aparado(c.nome), c.tipo, aparado(c.banco), pixTipo, pixChave,
                    aparado(c.recebedor), aparado(c.cidade), c.idGrupo},
                erro);
    } else {
        // id_grupo is not updated: for an existing account c.idGrupo only tells garantirPadrao
        // which group to check, so it must be the group the row is already in.
        ok = Sql::executar(QStringLiteral("UPDATE contas_recebimento SET nome = ?, tipo = ?, banco "
                                          "= ?, pix_tipo = ?, pix_chave = ?, recebedor = ?, cidade "
                                          "= ? WHERE id = ?"),
            {aparado(c.nome), c.tipo, aparado(c.banco), pixTipo, pixChave, aparado(c.recebedor),
                aparado(c.cidade), c.id},
            erro);
    }
    if (!ok || !garantirPadrao(c.idGrupo, erro))
        return false;
    if (!t.confirmar()) {
        if (erro)
            *erro = t.erro();
        return false;
    }
    // Filled after the commit, so a caller never receives the id of an account that was not saved.
    // A null id is accepted.
    if (id)
        *id = novo;
    return true;
}

bool tornarPadrao(qint64 idGrupo, qint64 id, QString* erro)
{
    // A single UPDATE over the group sets the new mark and clears the old one, so there is no
    // moment with two defaults.
    return Sql::executar(QStringLiteral("UPDATE contas_recebimento SET padrao = CASE WHEN id = ? "
                                        "THEN 1 ELSE 0 END WHERE id_grupo = ?"),
        {id, idGrupo}, erro);
}

// The new state is the opposite of the one stored now, not of what a screen shows, hence the read
// first.
bool alternarAtivo(qint64 idGrupo, qint64 id, QString* erro)
{
    bool lida = false;
    const Conta c = conta(id, &lida);
    if (!lida) {
        if (erro)
            *erro = QStringLiteral("Não foi possível ler a conta de recebimento.");
        return false;
    }
    if (c.id < 1) {
        if (erro)
            *erro = QStringLiteral("A conta de recebimento não foi encontrada.");
        return false;
    }
    const int novo = c.ativo ? 0 : 1;
    Transacao t;
    if (!t.aberta()) {
        if (erro)
            *erro = t.erro();
        return false;
    }
    // novo is bound twice: for the column and for the CASE. Going to 0 drops the mark, so
    // garantirPadrao can hand it to another active account; going to 1 leaves padrao as it is.
    if (!Sql::executar(QStringLiteral("UPDATE contas_recebimento SET ativo = ?, padrao = CASE "
                                      "WHEN ? = 0 THEN 0 ELSE padrao END WHERE id = ?"),
            {novo, novo, id}, erro)
        || !garantirPadrao(idGrupo, erro))
        return false;
    if (!t.confirmar()) {
        if (erro)
            *erro = t.erro();
        return false;
    }
    return true;
}

bool gravarContaServidor(qint64 id, const QString& contaServidor)
{
    // An empty string, not NULL, is stored for an account without a link.
    return Sql::executar(
        QStringLiteral("UPDATE contas_recebimento SET conta_servidor = ? WHERE id = ?"),
        {contaServidor.isNull() ? QStringLiteral("") : contaServidor, id});
}

} // namespace ContasRecebimento
