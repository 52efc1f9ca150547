/*
 * Loads one contract into a Contrato and writes one back, with its people and monthly charges. The
 * list from colunas() drives both directions: reading turns each column into the text the form
 * uses, and saving builds the SQL from the same names. gravar keeps the contract row, the people
 * and the charges inside one Transacao, so its steps must all succeed before confirmar() is
 * reached. The remaining functions are single queries that check ownership, count other active
 * contracts on a property, or reopen a closed contract.
 */
#include "Contratos.h"

#include "DbLocal.h"
#include "Dinheiro.h"
#include "Sql.h"
#include "Transacao.h"

#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

namespace Contratos {

namespace {

const QSet<QString>& colunasDeDinheiro()
{
    static const QSet<QString> c = {QStringLiteral("valor_aluguel"),
        QStringLiteral("garantia_valor"), QStringLiteral("intermediacao_valor")};
    return c;
}

const QSet<QString>& colunasDePercentual()
{
    static const QSet<QString> c
        = {QStringLiteral("multa_atraso_pct"), QStringLiteral("juros_mes_pct"),
            QStringLiteral("taxa_adm_pct"), QStringLiteral("corretor_pct")};
    return c;
}

// O texto da coluna no formato da ficha (duas casas, ponto, sem milhar).
QString textoDaColuna(const QString& coluna, const QVariant& v)
{
    if (colunasDeDinheiro().contains(coluna))
        return Dinheiro::textoDecimal(Dinheiro::deSql(v));
    if (colunasDePercentual().contains(coluna))
        return Dinheiro::decimalDuasCasas(v.toDouble());
    return v.isNull() ? QString() : v.toString();
}

// Turns "3, 8,,12" into 3, 8, 12: empty parts are skipped and spaces trimmed. An empty text gives
// an empty list, which gravarPessoas takes as nobody in that role.
QList<qint64> idsDoTexto(const QString& texto)
{
    QList<qint64> ids;
    for (const QString& parte : texto.split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids << parte.trimmed().toLongLong();
    return ids;
}

} // namespace

// A false return has two shapes. With *achou false, the contract row was absent or could not be
// read; with *achou true, the row exists but its people or charges failed to load. An absent row
// is not a query error, so this function writes no message for it.
bool carregar(qint64 id, Contrato* contrato, QString* erro, bool* achou)
{
    if (achou)
        *achou = false;
    bool ok = false;
    const QList<QSqlRecord> r
        = Sql::linhas(QStringLiteral("SELECT * FROM contratos WHERE id = ?"), {id}, &ok, erro);
    if (!ok || r.isEmpty())
        return false;
    if (achou)
        *achou = true;
    // Everything is gathered in a local copy and assigned to *contrato only at the end, so a
    // failure halfway leaves the caller's object untouched.
    Contrato c;
    for (const QString& coluna : colunas())
        c.valores.insert(coluna, textoDaColuna(coluna, r.first().value(coluna)));
    c.ativo = r.first().value(QStringLiteral("situacao")).toString() == QLatin1String("ativo");
    c.encerradoEm = r.first().value(QStringLiteral("encerrado_em")).toString();
    c.ultimoReajuste = r.first().value(QStringLiteral("ultimo_reajuste")).toString();

    // Na ordem gravada: o primeiro locatário é quem paga o aluguel.
    const QList<QSqlRecord> pessoas = Sql::linhas(
        QStringLiteral("SELECT cp.id_pessoa, cp.papel FROM contrato_pessoas cp JOIN pessoas p "
                       "ON p.id = cp.id_pessoa WHERE cp.id_contrato = ? ORDER BY cp.rowid"),
        {id}, &ok, erro);
    if (!ok)
        return false;
    for (const QSqlRecord& p : pessoas) {
        const qint64 idPessoa = p.value(0).toLongLong();
        // Any role other than "fiador" lands among the tenants.
        if (p.value(1).toString() == QLatin1String("fiador"))
            c.fiadores << idPessoa;
        else
            c.locatarios << idPessoa;
    }
    c.encargos = Lancamentos::encargosDoContrato(id, &ok, erro);
    if (!ok)
        return false;
    *contrato = c;
    return true;
}

// Replaces the whole set of people instead of comparing old with new. A failure after the DELETE
// would leave the contract without some of them, so call it inside an open transaction, as gravar
// does.
bool gravarPessoas(qint64 idContrato, const QList<qint64>& locatarios,
    const QList<qint64>& fiadores, QString* erro)
{
    if (!Sql::executar(QStringLiteral("DELETE FROM contrato_pessoas WHERE id_contrato = ?"),
            {idContrato}, erro))
        return false;
    QSqlQuery q;
    q.prepare(QStringLiteral(
        "INSERT INTO contrato_pessoas (id_contrato, id_pessoa, papel) VALUES (?, ?, ?)"));
    // One prepared query serves every insert. Values are bound by position, so the three calls
    // must follow the column order of the INSERT, and exec() starts the count again for the next
    // person.
    const auto inserir = [&](const QList<qint64>& ids, const QString& papel) {
        for (qint64 idPessoa : ids) {
            q.addBindValue(idContrato);
            q.addBindValue(idPessoa);
            q.addBindValue(papel);
            if (!q.exec()) {
                if (erro)
                    *erro = Sql::textoDoErro(q);
                return false;
            }
        }
        return true;
    };
    // Tenants go in first and in list order, because carregar reads them back by rowid and the
    // first tenant has a meaning there.
    return inserir(locatarios, QStringLiteral("locatario"))
        && inserir(fiadores, QStringLiteral("fiador"));
}

// An id above zero updates that contract; zero or less creates a new one with a fresh id and
// situation 'ativo'.
bool gravar(qint64 id, const Valores& valores, const QList<Lancamentos::Encargo>& encargos,
    qint64* idGravado, QString* erro)
{
    QString motivo;
    const auto falhar = [&](const QString& mensagem) {
        if (erro)
            *erro = mensagem;
        return false;
    };
    Transacao t;
    if (!t.aberta())
        return falhar(QStringLiteral("Não foi possível gravar:\n") + t.erro());

    // The three lists grow in the same loop so that value n belongs to placeholder n. With columns
    // a and b, the UPDATE gets "a = ?, b = ?" and the values a, b, id, while the INSERT gets "?,
    // ?" after its own first "?" and the values id, a, b.
    QVariantList ligados;
    QStringList marcas, atribuicoes;
    for (const QString& coluna : colunas()) {
        ligados << valores.value(coluna);
        marcas << QStringLiteral("?");
        atribuicoes << coluna + QStringLiteral(" = ?");
    }
    qint64 idSalvo = id;
    bool gravou = false;
    if (id > 0) {
        int linhas = 0;
        gravou = Sql::executar(
            QStringLiteral("UPDATE contratos SET %1 WHERE id = ?").arg(atribuicoes.join(", ")),
            ligados + QVariantList{id}, &motivo, &linhas);
        // An UPDATE that matches no row succeeds in SQL, so the row count is what reveals that the
        // contract is gone.
        if (gravou && linhas < 1) {
            gravou = false;
            motivo = QStringLiteral("o contrato não está mais no banco");
        }
    } else {
        idSalvo = DbLocal::novoId(QStringLiteral("contratos"), &motivo);
        // The INSERT runs only if an id was obtained; otherwise motivo keeps what novoId reported.
        gravou = idSalvo > 0
            && Sql::executar(QStringLiteral("INSERT INTO contratos (id, %1, situacao) VALUES (?, "
                                            "%2, 'ativo')")
                                 .arg(colunas().join(", "), marcas.join(", ")),
                QVariantList{idSalvo} + ligados, &motivo);
    }
    if (!gravou)
        return falhar(QStringLiteral("Não foi possível gravar:\n") + motivo);
    if (!gravarPessoas(idSalvo, idsDoTexto(valores.value(QStringLiteral("#locatarios"))),
            idsDoTexto(valores.value(QStringLiteral("#fiadores"))), &motivo))
        return falhar(QStringLiteral("Não foi possível gravar as pessoas do contrato."));
    // Cleared so that the message below carries only text from the charges step. confirmar() runs
    // only after the charges are saved, and *idGravado is filled only after it succeeds.
    motivo.clear();
    if (!Lancamentos::salvarEncargos(idSalvo, encargos, &motivo) || !t.confirmar())
        return falhar(
            QStringLiteral("Não foi possível gravar as cobranças mensais do contrato:\n") + motivo);
    if (idGravado)
        *idGravado = idSalvo;
    return true;
}

// ok must point to a real bool, since it is read here. A false result means "not an owner" only
// when *ok is true.
bool ehProprietario(qint64 idImovel, qint64 idPessoa, bool* ok, QString* erro)
{
    const QVariant v = Sql::valor(
        QStringLiteral("SELECT 1 FROM imovel_proprietarios WHERE id_imovel = ? AND id_pessoa = ?"),
        {idImovel, idPessoa}, ok, erro);
    return *ok && !v.isNull();
}

// Leaves idContrato itself out, so a contract being edited does not count as its own rival.
// Returns -1 when the count fails, so test for that before treating the result as a number.
qint64 outrosAtivos(qint64 idImovel, qint64 idContrato)
{
    bool ok = false;
    const qint64 n = Sql::contar(QStringLiteral("SELECT COUNT(*) FROM contratos WHERE id_imovel "
                                                "= ? AND situacao = 'ativo' AND id <> ?"),
        {idImovel, idContrato}, &ok);
    return ok ? n : -1;
}

// Clears the closing date together with the situation so the two columns stay consistent.
bool reabrir(qint64 id, QString* erro)
{
    int linhas = 0;
    if (!Sql::executar(
            QStringLiteral(
                "UPDATE contratos SET situacao = 'ativo', encerrado_em = '' WHERE id = ?"),
            {id}, erro, &linhas))
        return false;
    if (linhas < 1) {
        if (erro)
            *erro = QStringLiteral("o contrato não está mais no banco");
        return false;
    }
    return true;
}

} // namespace Contratos
