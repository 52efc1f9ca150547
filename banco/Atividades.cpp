/*
 * Keeps an activity history in the database and brings deleted rows back. instalar creates
 * triggers on the tables of rotulosTabelas, and these write to atividades only while row 1 of
 * atividade_sessao is active, taking login and computer from it. entrou, saiu and pausar change
 * that row, which is the state shared by the triggers and this code, so instalar must have created
 * it before entrou can have an effect. consultar turns the recorded rows into readable text, and
 * restaurar rebuilds a deleted row from the JSON its delete trigger stored.
 */
#include "Atividades.h"

#include "DbLocal.h"
#include "LinhaCapturada.h"
#include "Relogio.h"
#include "Sql.h"
#include "Transacao.h"

#include <QDateTime>
#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

// O registro é feito por gatilhos que leem a sessão de atividade_sessao, então
// o SQL das telas é registrado sem que elas saibam.
namespace {

// The false argument stops Qt from opening the connection as a side effect of asking for it.
QSqlDatabase conexaoPadrao()
{
    return QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
}

// Used as the WHEN of each trigger. If row 1 is missing the subquery gives NULL, the comparison is
// NULL as well, and SQLite treats that as false, so nothing is recorded.
const QString condicaoAtiva
    = QStringLiteral("(SELECT ativo FROM atividade_sessao WHERE id = 1) = 1");
// Two subqueries separated by a comma: spliced into a VALUES list they fill two columns, login and
// then computador, in that order.
const QString autor = QStringLiteral("(SELECT login FROM atividade_sessao WHERE id = 1), "
                                     "(SELECT computador FROM atividade_sessao WHERE id = 1)");
// The order matters in rotuloAtual, which tries the names from first to last. instalarGatilhos
// uses the list only as a set and takes the first match in the table's own column order.
const QStringList colunasDeRotulo{QStringLiteral("nome"), QStringLiteral("descricao"),
    QStringLiteral("nome_arquivo"), QStringLiteral("login"), QStringLiteral("identificacao")};

// Runs a statement without parameters and marks the error text with its origin, so that a failure
// during startup can be told from those of other modules.
bool executar(QSqlDatabase& db, const QString& sql, QString* erro)
{
    QString texto;
    if (Sql::executar(db, sql, {}, &texto))
        return true;
    if (erro)
        *erro = QStringLiteral("atividades: ") + texto;
    return false;
}

// One column as the table declares it. blob follows the declared type and not the stored values,
// and it keeps the column out of the JSON and out of the change test.
struct ColunaTabela
{
    QString nome;
    bool blob = false;
};

// Vazia quando a tabela não existe; `ok` false (com o motivo) quando não foram lidas.
QList<ColunaTabela> colunasDa(QSqlDatabase& db, const QString& tabela, bool* ok, QString* erro)
{
    QList<ColunaTabela> colunas;
    QString motivo;
    const QList<QSqlRecord> linhas
        = Sql::linhas(db, QStringLiteral("PRAGMA table_info(%1)").arg(tabela), {}, ok, &motivo);
    // ok is dereferenced without a test, so callers must pass a valid pointer; erro may be null.
    if (!*ok) {
        if (erro)
            *erro = QStringLiteral("Não foi possível ler as colunas de %1 para o histórico: %2")
                        .arg(tabela, motivo);
        return colunas;
    }
    // The type is raised to capitals before the test, so a column declared as "blob" is recognised
    // like "BLOB".
    for (const QSqlRecord& r : linhas)
        colunas.append({r.value(QStringLiteral("name")).toString(),
            r.value(QStringLiteral("type")).toString().toUpper().contains(QLatin1String("BLOB"))});
    return colunas;
}

// O índice por login serve à consulta do histórico, que compara o login sem
// diferença de maiúsculas: o índice precisa da mesma collation para ser usado.
bool indiceLoginSemCaixa(QSqlDatabase& db, QString* erro)
{
    // sqlite_master keeps the text of the CREATE INDEX, which shows whether the existing index
    // already has the collation. If it does, nothing is written.
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = "
                             "'atividades_login'"));
    if (q.exec() && q.next()
        && q.value(0).toString().contains(QLatin1String("NOCASE"), Qt::CaseInsensitive))
        return true;
    // The SELECT may still be standing on its row, and SQLite refuses to drop an index while a
    // statement on the same connection is reading. Finishing it first releases it.
    q.finish();
    return executar(db, QStringLiteral("DROP INDEX IF EXISTS atividades_login"), erro)
        && executar(db,
            QStringLiteral(
                "CREATE INDEX atividades_login ON atividades (login COLLATE NOCASE, em)"),
            erro);
}

// Builds the insert, update and delete triggers of one table from its present columns, so that a
// new column enters the history the next time this runs. It collects two lists: pares, the name
// and value pairs for the JSON of a deleted row, and termos, the tests that tell which columns an
// update changed.
bool instalarGatilhos(
    QSqlDatabase& db, QHash<QString, QString>& instalados, const QString& tabela, QString* erro)
{
    bool lidas = false;
    const QList<ColunaTabela> colunas = colunasDa(db, tabela, &lidas, erro);
    if (!lidas)
        return false;
    QString colunaRotulo;
    QStringList pares, termos;
    bool temId = false;
    for (const ColunaTabela& c : colunas) {
        if (c.nome == QLatin1String("id"))
            temId = true;
        // Only the first match counts: a table whose columns come in the order id, nome, login is
        // labelled by nome.
        if (colunaRotulo.isEmpty() && colunasDeRotulo.contains(c.nome))
            colunaRotulo = c.nome;
        // SQLite's json_object raises an error on a BLOB value, which would make the user's own
        // DELETE fail inside the trigger.
        if (c.blob)
            continue;
        // Ignored columns still go into the JSON, because a restored row needs them back; they are
        // left out only of the change test that follows.
        pares << QStringLiteral("'%1', OLD.%1").arg(c.nome);
        // IS NOT compares NULL like an ordinary value, so a change from NULL to text is noticed,
        // which <> would miss. Each changed column yields its name and a comma.
        if (c.nome != QLatin1String("id") && !Atividades::colunaIgnorada(tabela, c.nome))
            termos << QStringLiteral("CASE WHEN OLD.%1 IS NOT NEW.%1 THEN '%1,' ELSE '' END")
                          .arg(c.nome);
    }
    // The triggers store NEW.id or OLD.id, so a table without an id gets none. A table that does
    // not exist has no columns and leaves here too, as a success.
    if (!temId)
        return true;

    // Supplies the first four of the ten values (id, em, login and computador) and ends with a
    // comma. Each trigger below adds the other six, from acao to dados, and must keep to the order
    // of the column list.
    const QString prefixo
        = QStringLiteral("INSERT INTO atividades (id, em, login, computador, acao, tabela, "
                         "registro, rotulo, colunas, dados) VALUES (lower(hex(randomblob(16))), "
                         "datetime('now', 'localtime'), ")
        + autor + QStringLiteral(", ");

    // Tables outside tabelasRegistradas record the deletion with empty dados, which is what keeps
    // them out of the recycle bin.
    QString dados = QStringLiteral("''");
    if (Atividades::tabelasRegistradas().contains(tabela)) {
        // The owners are in another table, so they are collected under a key that is no column of
        // imoveis. restaurar skips it when building the row and reads it separately.
        if (tabela == QLatin1String("imoveis"))
            pares << QStringLiteral(
                "'_proprietarios', (SELECT json_group_array(json_object('id_pessoa', "
                "id_pessoa, 'percentual', percentual)) FROM imovel_proprietarios WHERE "
                "id_imovel = OLD.id)");
        dados = QStringLiteral("json_object(") + pares.join(QLatin1String(", ")) + QLatin1Char(')');
    }

    // COALESCE keeps a NULL label from reaching the history as NULL; an empty one makes descrever
    // look for the label later.
    const QString rotuloNovo = colunaRotulo.isEmpty()
        ? QStringLiteral("''")
        : QStringLiteral("COALESCE(NEW.%1, '')").arg(colunaRotulo);
    const QString rotuloVelho = colunaRotulo.isEmpty()
        ? QStringLiteral("''")
        : QStringLiteral("COALESCE(OLD.%1, '')").arg(colunaRotulo);

    QHash<QString, QString> comandos;
    comandos[QStringLiteral("i")]
        = QStringLiteral("CREATE TRIGGER atividade_%1_i AFTER INSERT ON %1 WHEN %2 BEGIN "
                         "%3'incluiu', '%1', NEW.id, %4, '', ''); END")
              .arg(tabela, condicaoAtiva, prefixo, rotuloNovo);
    comandos[QStringLiteral("d")]
        = QStringLiteral("CREATE TRIGGER atividade_%1_d AFTER DELETE ON %1 WHEN %2 BEGIN "
                         "%3'excluiu', '%1', OLD.id, %4, '', %5); END")
              .arg(tabela, condicaoAtiva, prefixo, rotuloVelho, dados);
    // With no column left to compare there is no update trigger to build, since its condition
    // would be an empty expression.
    if (!termos.isEmpty()) {
        // If nome and cep changed, the terms join to "nome,cep," and rtrim leaves "nome,cep". If
        // only ignored columns changed, the result is empty and the trigger's condition stops the
        // record.
        const QString mudaram = QStringLiteral("rtrim(") + termos.join(QLatin1String(" || "))
            + QStringLiteral(", ',')");
        // The changed-column expression appears twice, in the WHEN and as the value of colunas, so
        // what is tested is also what is stored. The arguments are replaced in a single pass, so
        // their own text is not searched for markers.
        comandos[QStringLiteral("u")]
            = QStringLiteral(
                "CREATE TRIGGER atividade_%1_u AFTER UPDATE ON %1 WHEN %2 AND %3 <> '' "
                "BEGIN %4'alterou', '%1', NEW.id, %5, %3, ''); END")
                  .arg(tabela, condicaoAtiva, mudaram, prefixo, rotuloNovo);
    }
    // All three suffixes are visited even when no update command was built; in that case
    // garantirGatilho receives an empty command for "u". The first failure stops the table.
    for (const char* sufixo : {"i", "u", "d"}) {
        QString e;
        if (!DbLocal::garantirGatilho(db, instalados,
                QStringLiteral("atividade_%1_%2").arg(tabela, QLatin1String(sufixo)),
                comandos.value(QLatin1String(sufixo)), &e)) {
            // executarSql junta o começo do SQL depois de uma quebra de linha.
            if (erro)
                *erro = QStringLiteral("atividades: ") + e.section(QLatin1Char('\n'), 0, 0);
            return false;
        }
    }
    return true;
}

// Empty when the table has no label, which makes descrever show the raw table name instead.
QString rotuloTabela(const QString& tabela)
{
    for (const auto& par : Atividades::rotulosTabelas())
        if (par.first == tabela)
            return par.second;
    return QString();
}

// O rótulo atual da linha, quando a atividade não guardou um.
QString rotuloAtual(QSqlDatabase& db, const QString& tabela, qint64 registro)
{
    // Not every table has each of these columns. A query on a missing one fails and the loop moves
    // on to the next name; the first query that finds the row decides, even if its value is blank.
    for (const QString& coluna : colunasDeRotulo) {
        QSqlQuery q(db);
        if (Sql::executar(
                q, QStringLiteral("SELECT %1 FROM %2 WHERE id = ?").arg(coluna, tabela), {registro})
            && q.next())
            return q.value(0).toString().trimmed();
    }
    return QString();
}

// Builds the sentence shown to the user. A recorded inclusion of a property labelled "Casa 2"
// reads: incluiu Imóvel "Casa 2". A change adds the column names in brackets, translated by
// rotuloColuna.
QString descrever(QSqlDatabase& db, const Atividades::Atividade& a, const QString& rotuloGravado)
{
    if (a.acao == QLatin1String("entrou"))
        return QStringLiteral("entrou no Vindara");
    if (a.acao == QLatin1String("saiu"))
        return QStringLiteral("saiu do Vindara");
    const QString rotuloDaTabela = rotuloTabela(a.tabela);
    if (rotuloDaTabela.isEmpty())
        return a.acao + QLatin1Char(' ') + a.tabela;

    // The recorded label is preferred because it is the name at that moment, and for a deleted row
    // there may be nothing left to read.
    QString rotulo = rotuloGravado.trimmed();
    if (rotulo.isEmpty())
        rotulo = rotuloAtual(db, a.tabela, a.registro);
    QString texto = a.acao + QLatin1Char(' ') + rotuloDaTabela;
    if (!rotulo.isEmpty())
        texto += QStringLiteral(" \"%1\"").arg(rotulo);
    else
        texto += QStringLiteral(" nº %1").arg(DbLocal::textoId(a.registro));
    if (!a.colunas.isEmpty()) {
        QStringList rotulos;
        for (const QString& c : a.colunas.split(QLatin1Char(',')))
            rotulos << Atividades::rotuloColuna(c);
        texto += QStringLiteral(" (") + rotulos.join(QLatin1String(", ")) + QLatin1Char(')');
    }
    return texto;
}

// Os donos guardados na exclusão do imóvel: um array ou o texto JSON de um.
QJsonArray proprietariosGuardados(const QJsonValue& v)
{
    // On a value that is already an array, toString gives an empty text, the parse yields nothing,
    // and the second reading takes the array itself.
    QJsonArray lista = QJsonDocument::fromJson(v.toString().toUtf8()).array();
    if (lista.isEmpty())
        lista = v.toArray();
    return lista;
}

// O registro de atividades não para o trabalho de ninguém; o que não entrou nele
// fica dito no log.
void avisarFalha(const QSqlQuery& q, const char* oque)
{
    qWarning().noquote() << "[Atividades]" << oque << "-" << Sql::textoDoErro(q);
}

} // namespace

namespace Atividades {

// Brings an existing atividades table up to what this code reads and writes. Without the table it
// does nothing and reports success. The dados column is looked for first because SQLite has no IF
// NOT EXISTS for ADD COLUMN, and repeating it would fail.
bool migrar(QSqlDatabase& db, QString* erro)
{
    bool lidas = false;
    const QList<ColunaTabela> colunas = colunasDa(db, QStringLiteral("atividades"), &lidas, erro);
    if (!lidas)
        return false;
    if (colunas.isEmpty())
        return true;
    bool temDados = false;
    for (const ColunaTabela& c : colunas)
        if (c.nome == QLatin1String("dados"))
            temDados = true;
    if (!temDados
        && !executar(
            db, QStringLiteral("ALTER TABLE atividades ADD COLUMN dados TEXT DEFAULT ''"), erro))
        return false;
    return indiceLoginSemCaixa(db, erro);
}

// Makes sure row 1 exists and leaves it inactive without a login. Since pausar and registrar both
// require a login, neither does anything until entrou runs.
bool encerrarSessaoAnterior(QSqlDatabase& db, QString* erro)
{
    return executar(
               db, QStringLiteral("INSERT OR IGNORE INTO atividade_sessao (id) VALUES (1)"), erro)
        // Só quando a sessão anterior ficou aberta: sem mudança, o início não escreve.
        && executar(db,
            QStringLiteral("UPDATE atividade_sessao SET ativo = 0, login = '' WHERE id = 1 AND "
                           "(ativo <> 0 OR login <> '')"),
            erro);
}

// The session table and its row come before the triggers, which read them each time they fire. The
// installed triggers are read once and the same map serves all the tables; any failure ends the
// installation with false.
bool instalar(QSqlDatabase& db, QString* erro)
{
    if (!executar(db,
            QStringLiteral(
                "CREATE TABLE IF NOT EXISTS atividade_sessao (id INTEGER PRIMARY KEY, login "
                "VARCHAR DEFAULT '', computador VARCHAR DEFAULT '', ativo INTEGER DEFAULT 0)"),
            erro)
        || !encerrarSessaoAnterior(db, erro))
        return false;
    bool lidos = false;
    QHash<QString, QString> instalados = DbLocal::gatilhosInstalados(db, &lidos, erro);
    if (!lidos)
        return false;
    for (const auto& par : rotulosTabelas())
        if (!instalarGatilhos(db, instalados, par.first, erro))
            return false;
    return true;
}

// The session row is written first because registrar copies login and computer from it; in the
// opposite order the entry would carry the previous state or not be recorded at all.
void entrou(const QString& login, const QString& computador)
{
    QSqlQuery q(conexaoPadrao());
    q.prepare(QStringLiteral(
        "UPDATE atividade_sessao SET login = ?, computador = ?, ativo = 1 WHERE id = 1"));
    q.addBindValue(login);
    q.addBindValue(computador);
    if (!q.exec())
        avisarFalha(q, "a sessão não foi marcada");
    registrar(QStringLiteral("entrou"));
}

void saiu()
{
    registrar(QStringLiteral("saiu"));
    QSqlQuery q(conexaoPadrao());
    if (!q.exec(QStringLiteral("UPDATE atividade_sessao SET ativo = 0 WHERE id = 1")))
        avisarFalha(q, "a saída não foi marcada");
}

// Silences the triggers or lets them write again without forgetting who is logged in. The test on
// login keeps the end of a pause from activating a session nobody opened.
void pausar(bool pausa)
{
    QSqlQuery q(conexaoPadrao());
    q.prepare(QStringLiteral("UPDATE atividade_sessao SET ativo = ? WHERE id = 1 AND login <> ''"));
    q.addBindValue(pausa ? 0 : 1);
    if (!q.exec())
        avisarFalha(q, "a pausa não foi marcada");
}

// Records an action that belongs to no table row. INSERT from SELECT takes the author from the
// session row, so without a login it selects nothing, inserts nothing and still succeeds.
void registrar(const QString& acao)
{
    QSqlQuery q(conexaoPadrao());
    q.prepare(
        QStringLiteral("INSERT INTO atividades (id, em, login, computador, acao) SELECT "
                       "lower(hex(randomblob(16))), ?, login, computador, ? FROM atividade_sessao "
                       "WHERE id = 1 AND login <> ''"));
    // Same text format as the datetime of the triggers, so that ordering by em as text puts both
    // kinds of entry in time order.
    q.addBindValue(Relogio::agora().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    q.addBindValue(acao);
    if (!q.exec())
        avisarFalha(q, "a atividade não foi registrada");
}

// False stands for a missing row and for a failed query alike. The table name cannot be a bound
// parameter and goes into the SQL as it is, so callers here first check it against
// tabelasRegistradas.
bool existe(const QString& tabela, qint64 id)
{
    QSqlQuery q(conexaoPadrao());
    return Sql::executar(q, QStringLiteral("SELECT 1 FROM %1 WHERE id = ?").arg(tabela), {id})
        && q.next();
}

// Tells which columns do not count as a change made by the user. For meu_cadastro the rule is
// reversed: only the columns listed by colunasEscritorio count. Elsewhere the name decides, so
// criado_em is ignored and nome is not. It is used when the triggers are built and again when the
// history is read.
bool colunaIgnorada(const QString& tabela, const QString& coluna)
{
    if (tabela == QLatin1String("meu_cadastro"))
        return !DbLocal::colunasEscritorio().contains(coluna);
    return coluna.endsWith(QLatin1String("_em")) || coluna.endsWith(QLatin1String("_json"))
        || coluna.startsWith(QLatin1String("token")) || coluna.startsWith(QLatin1String("backup_"))
        || coluna.startsWith(QLatin1String("ultimo_"))
        || coluna.startsWith(QLatin1String("ultima_")) || coluna == QLatin1String("id_sistema");
}

// Tables whose deletion stores the whole row and which restaurar accepts. A name needs to be in
// rotulosTabelas as well, since that list decides where triggers are installed.
const QStringList& tabelasRegistradas()
{
    static const QStringList lista{
        QStringLiteral("pessoas"),
        QStringLiteral("imoveis"),
        QStringLiteral("grupos"),
        QStringLiteral("lancamentos"),
        QStringLiteral("cotas"),
        QStringLiteral("condominio_despesas"),
        QStringLiteral("documento_modelos"),
        QStringLiteral("contas_recebimento"),
        QStringLiteral("usuarios"),
    };
    return lista;
}

// Serves two purposes: instalar puts triggers on each table listed here, and rotuloTabela finds
// the name to show. Adding a pair therefore also starts the recording of that table.
const QList<QPair<QString, QString>>& rotulosTabelas()
{
    static const QList<QPair<QString, QString>> lista{
        {QStringLiteral("pessoas"), QStringLiteral("Pessoa")},
        {QStringLiteral("imoveis"), QStringLiteral("Imóvel")},
        {QStringLiteral("grupos"), QStringLiteral("Prédio/condomínio")},
        {QStringLiteral("contratos"), QStringLiteral("Contrato")},
        {QStringLiteral("contrato_encargos"), QStringLiteral("Cobrança mensal do contrato")},
        {QStringLiteral("chamados"), QStringLiteral("Chamado")},
        {QStringLiteral("vendas"), QStringLiteral("Venda")},
        {QStringLiteral("lancamentos"), QStringLiteral("Lançamento")},
        {QStringLiteral("cotas"), QStringLiteral("Cota")},
        {QStringLiteral("condominio_despesas"), QStringLiteral("Despesa do condomínio")},
        {QStringLiteral("anuncios"), QStringLiteral("Anúncio")},
        {QStringLiteral("vistorias"), QStringLiteral("Vistoria")},
        {QStringLiteral("documentos_emitidos"), QStringLiteral("Documento")},
        {QStringLiteral("repasses"), QStringLiteral("Repasse")},
        {QStringLiteral("contas_recebimento"), QStringLiteral("Conta de recebimento")},
        {QStringLiteral("usuarios"), QStringLiteral("Usuário")},
        {QStringLiteral("meu_cadastro"), QStringLiteral("Cadastro da imobiliária")},
        {QStringLiteral("documento_modelos"), QStringLiteral("Modelo de documento")},
    };
    return lista;
}

// Shared reader behind lixeira and doUsuario. filtro is SQL text placed directly in the WHERE,
// with its values passed as ? in parametros in the same order. ok must not be null. limite caps
// the rows read, and some of them may be dropped afterwards, so the list can be shorter.
QList<Atividade> consultar(const QString& filtro, const QVariantList& parametros, int limite,
    bool somenteRestauraveis, bool* ok, QString* erro)
{
    QList<Atividade> lista;
    *ok = false;
    QSqlDatabase db = conexaoPadrao();
    QSqlQuery q(db);
    q.prepare(
        QStringLiteral("SELECT em, login, computador, acao, tabela, registro, colunas, rotulo, id, "
                       "dados <> '' FROM atividades WHERE ")
        + filtro + QStringLiteral(" ORDER BY em DESC, rowid DESC LIMIT ?"));
    // The placeholders are positional: those of the filter come first in the statement, and the
    // one of LIMIT comes last.
    for (const QVariant& p : parametros)
        q.addBindValue(p);
    q.addBindValue(limite);
    if (!q.exec()) {
        if (erro)
            *erro = Sql::textoDoErro(q);
        return lista;
    }

    while (q.next()) {
        Atividade a;
        a.em = q.value(0).toString();
        a.login = q.value(1).toString();
        a.computador = q.value(2).toString();
        a.acao = q.value(3).toString();
        a.tabela = q.value(4).toString();
        a.registro = q.value(5).toLongLong();
        a.colunas = q.value(6).toString();
        const QString rotulo = q.value(7).toString();
        a.id = q.value(8).toString();
        // The checks run from cheap to costly: existe makes a query for each row and is reached
        // only for deletions with data in a known table. A row that is already back can no longer
        // be restored.
        a.podeRestaurar = a.acao == QLatin1String("excluiu") && q.value(9).toBool()
            && tabelasRegistradas().contains(a.tabela) && !existe(a.tabela, a.registro);
        if (somenteRestauraveis && !a.podeRestaurar)
            continue;
        // Filters again by the present rule, since an entry may hold columns recorded under
        // another one. "nome,criado_em" becomes "nome", and an entry left with no column is not
        // shown.
        if (a.acao == QLatin1String("alterou") && !a.colunas.isEmpty()) {
            QStringList mantidas;
            for (const QString& c : a.colunas.split(QLatin1Char(','), Qt::SkipEmptyParts))
                if (!colunaIgnorada(a.tabela, c))
                    mantidas << c;
            if (mantidas.isEmpty())
                continue;
            a.colunas = mantidas.join(QLatin1Char(','));
        }
        a.descricao = descrever(db, a, rotulo);
        lista.append(a);
    }
    // Um erro no meio das linhas não passa por uma lista mais curta.
    if (q.lastError().isValid()) {
        if (erro)
            *erro = Sql::textoDoErro(q);
        return {};
    }
    *ok = true;
    return lista;
}

// The filter leaves out deletions without stored data, and the true argument then drops those that
// can no longer be restored.
QList<Atividade> lixeira(int limite, bool* ok, QString* erro)
{
    return consultar(
        QStringLiteral("acao = 'excluiu' AND dados <> ''"), {}, limite, true, ok, erro);
}

QList<Atividade> doUsuario(const QString& login, int limite, bool* ok, QString* erro)
{
    return consultar(QStringLiteral("login = ? COLLATE NOCASE"), {login}, limite, false, ok, erro);
}

// Puts a deleted row back under its old id, within one transaction, and adds a "restaurou" entry
// afterwards. The result comes as a bool plus a text for the user, written only if mensagem is not
// null.
bool restaurar(const QString& id, QString* mensagem)
{
    // Sets the message and passes the result through, so that each exit can do both in a single
    // return.
    auto responder = [mensagem](const QString& texto, bool ok) {
        if (mensagem)
            *mensagem = texto;
        return ok;
    };
    QSqlDatabase db = conexaoPadrao();

    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "SELECT tabela, registro, dados, rotulo FROM atividades WHERE id = ? AND acao = "
        "'excluiu'"));
    q.addBindValue(id);
    if (!q.exec() || !q.next())
        return responder(QStringLiteral("Não achei esse registro na lixeira."), false);
    const QString tabela = q.value(0).toString();
    const qint64 registro = q.value(1).toLongLong();
    const QJsonObject dados = LinhaCapturada::objeto(q.value(2).toString());
    const QString rotulo = q.value(3).toString();
    // Ends the read before the same connection opens its transaction and writes.
    q.finish();

    // This must come before existe and the INSERT, as both put the table name, which was read from
    // the history, straight into SQL.
    if (!tabelasRegistradas().contains(tabela) || dados.isEmpty())
        return responder(
            QStringLiteral("Este tipo de registro ainda não pode ser restaurado."), false);
    if (existe(tabela, registro))
        return responder(QStringLiteral("Esse registro já está de volta."), false);

    bool lidas = false;
    QString motivo;
    const QList<ColunaTabela> daTabela = colunasDa(db, tabela, &lidas, &motivo);
    if (!lidas)
        return responder(QStringLiteral("Não consegui restaurar: ") + motivo, false);
    QStringList colunas, marcas;
    QVariantList valores;
    // Goes through the columns the table has today, not the keys of the JSON. A column removed
    // since the deletion is skipped, one added since then takes its default, and the extra key
    // with the owners drops out here.
    for (const ColunaTabela& c : daTabela) {
        if (!dados.contains(c.nome))
            continue;
        colunas << c.nome;
        marcas << QStringLiteral("?");
        valores << LinhaCapturada::valor(dados.value(c.nome));
    }

    Transacao transacao(db);
    if (!transacao.aberta())
        return responder(QStringLiteral("Não consegui restaurar: ") + db.lastError().text(), false);
    // Keeps the insert trigger from recording "incluiu" for a row that is only coming back. It
    // comes after the transaction has opened, so a rollback also undoes the pause.
    pausar(true);

    QSqlQuery ins(db);
    ins.prepare(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(tabela, colunas.join(QLatin1String(", ")), marcas.join(QLatin1String(", "))));
    for (const QVariant& v : std::as_const(valores))
        ins.addBindValue(v);
    if (!ins.exec()) {
        // The text is copied before the rollback, which works on the same connection.
        const QString texto = ins.lastError().text();
        transacao.desfazer();
        // Called after the rollback on purpose: a change made before it would be undone together
        // with the rest.
        pausar(false);
        // SQLite names the broken constraint in its message, and a duplicate is the one case the
        // user can understand, so it gets its own explanation.
        if (texto.contains(QLatin1String("UNIQUE"), Qt::CaseInsensitive))
            return responder(
                QStringLiteral("Já existe outro registro igual (o mesmo login, o mesmo "
                               "lançamento...): não dá para restaurar este."),
                false);
        return responder(QStringLiteral("Não consegui restaurar: ") + texto, false);
    }

    if (tabela == QLatin1String("imoveis")) {
        QSqlQuery dono(db);
        dono.prepare(
            QStringLiteral("INSERT OR IGNORE INTO imovel_proprietarios (id_imovel, id_pessoa, "
                           "percentual) VALUES (?, ?, ?)"));
        for (const QJsonValue& v :
            proprietariosGuardados(dados.value(QStringLiteral("_proprietarios")))) {
            const QJsonObject o = v.toObject();
            const QJsonValue pct = o.value(QStringLiteral("percentual"));
            dono.addBindValue(registro);
            dono.addBindValue(o.value(QStringLiteral("id_pessoa")).toInteger());
            // An owner stored without a numeric share gets 100 percent.
            dono.addBindValue(pct.isDouble() ? pct.toDouble() : 100.0);
            // Um imóvel de volta sem os donos seria outro imóvel: desfaz tudo.
            if (!dono.exec()) {
                const QString texto = Sql::textoDoErro(dono);
                transacao.desfazer();
                pausar(false);
                return responder(
                    QStringLiteral("Não consegui restaurar os proprietários do imóvel; nada foi "
                                   "restaurado: ")
                        + texto,
                    false);
            }
        }
    }

    if (!transacao.confirmar()) {
        const QString texto = db.lastError().text();
        // A COMMIT that failed can leave the transaction open, so it is rolled back before pausar
        // writes again.
        transacao.desfazer();
        pausar(false);
        return responder(QStringLiteral("Não consegui restaurar: ") + texto, false);
    }
    // The pause was committed along with the row, so it has to be lifted here; otherwise the
    // triggers would stay silent for the rest of the session.
    pausar(false);

    // Completa a linha "restaurou" que acabou de entrar (sem sessão, nenhuma entra,
    // e a de uma restauração anterior já tem a tabela preenchida).
    registrar(QStringLiteral("restaurou"));
    QSqlQuery completa(db);
    completa.prepare(QStringLiteral(
        "UPDATE atividades SET tabela = ?, registro = ?, rotulo = ? WHERE rowid = "
        "(SELECT MAX(rowid) FROM atividades WHERE acao = 'restaurou') AND tabela = ''"));
    completa.addBindValue(tabela);
    completa.addBindValue(registro);
    completa.addBindValue(rotulo);
    // The row is already back at this point, so a failure here goes only to the log and the
    // restoration still counts as done.
    if (!completa.exec())
        avisarFalha(completa, "a linha da restauração ficou sem o registro");

    if (!rotulo.isEmpty())
        return responder(QStringLiteral("\"%1\" está de volta.").arg(rotulo), true);
    return responder(QStringLiteral("Restaurado."), true);
}

// Only names that would read badly need an entry in the table. For the others underscores become
// spaces, so data_inicio is shown as "data inicio".
QString rotuloColuna(const QString& coluna)
{
    static const QHash<QString, QString> rotulos{
        {QStringLiteral("email"), QStringLiteral("e-mail")},
        {QStringLiteral("cpf_cnpj"), QStringLiteral("CPF/CNPJ")},
        {QStringLiteral("uf"), QStringLiteral("UF")},
        {QStringLiteral("cep"), QStringLiteral("CEP")},
        {QStringLiteral("nr"), QStringLiteral("número")},
        {QStringLiteral("rg_ie"), QStringLiteral("RG")},
        {QStringLiteral("valor_aluguel"), QStringLiteral("valor do aluguel")},
        {QStringLiteral("obs"), QStringLiteral("observações")},
        {QStringLiteral("senha_hash"), QStringLiteral("senha")},
        {QStringLiteral("pix_chave"), QStringLiteral("chave PIX")},
        {QStringLiteral("pix_tipo"), QStringLiteral("tipo da chave PIX")},
    };
    const auto it = rotulos.constFind(coluna);
    if (it != rotulos.constEnd())
        return it.value();
    return QString(coluna).replace(QLatin1Char('_'), QLatin1Char(' '));
}

} // namespace Atividades
