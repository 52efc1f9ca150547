/*
 * Times a bulk insert of people through the application's own path against hand-written SQL doing
 * the same work. preparar opens the database, copies the tables, builds the capture statement kept
 * in sqlDaCapturaNaBase and turns capture on, so it has to run before either insert. Both inserts
 * take their texts from the same helpers, which keeps the written data alike apart from how ids
 * arise. limparTabelas then empties both sets of tables and puts capture and activities back on
 * for another round.
 */
#include "Atividades.h"
#include "Bench.h"
#include "DbLocal.h"
#include "EscritorioSintetico.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

// 100.000 pessoas numa transação: DbLocal::novoId + INSERT com a captura da rede
// e o registro de atividades ligados, contra o mesmo trabalho escrito à mão:
// para cada pessoa a linha, a mudança capturada (o JSON da linha inteira) e a
// atividade, em cópias das três tabelas (mesmos índices) sem gatilhos, com o
// rowid do SQLite.
namespace {

// Bounds both insert loops; the registered title spells out the same amount as text, so the two
// change together.
constexpr int linhas = 100000;
const QStringList tabelasCopiadas{
    QStringLiteral("pessoas"), QStringLiteral("sync_mudancas"), QStringLiteral("atividades")};

// Empty until montarCapturaNaBase fills it; inserirNaBase prepares whatever text it holds.
QString sqlDaCapturaNaBase;

// With a null erro the return value alone tells of a failure; otherwise erro gets the driver's
// message followed by the statement.
bool executar(const QString& sql, QString* erro = nullptr)
{
    QSqlQuery q;
    if (q.exec(sql))
        return true;
    if (erro)
        *erro = q.lastError().text() + " - " + sql;
    return false;
}

// A tabela e os seus índices como bench_<tabela>, sem gatilhos.
bool copiarTabela(const QString& tabela, QString* erro)
{
    QSqlQuery q;
    // Descending type puts 'table' before 'index', since an index can't be created before its
    // table. Rows with null sql are the indexes SQLite makes by itself for UNIQUE or PRIMARY KEY;
    // the copied CREATE TABLE brings those back.
    q.prepare("SELECT type, sql FROM sqlite_master WHERE tbl_name = ? AND type IN ('table', "
              "'index') AND sql IS NOT NULL ORDER BY type DESC");
    q.addBindValue(tabela);
    if (!q.exec()) {
        *erro = q.lastError().text();
        return false;
    }
    QStringList copias;
    while (q.next()) {
        // The renaming is plain text replacement: an index "CREATE INDEX pessoas_x ON pessoas(x)"
        // becomes "CREATE INDEX bench_pessoas_x ON bench_pessoas(x)". Index names are unique in a
        // SQLite schema, so this relies on each name starting with the table name and an
        // underscore; any other name would stay the same and clash with the existing index.
        QString copia = q.value(1).toString();
        if (q.value(0).toString() == QLatin1String("table"))
            copia.replace(QStringLiteral("CREATE TABLE ") + tabela,
                QStringLiteral("CREATE TABLE bench_") + tabela);
        else
            copia.replace(QStringLiteral(" ON ") + tabela, QStringLiteral(" ON bench_") + tabela)
                .replace(QStringLiteral("INDEX ") + tabela + QLatin1Char('_'),
                    QStringLiteral("INDEX bench_") + tabela + QLatin1Char('_'));
        copias << copia;
    }
    // The read of sqlite_master is closed before the CREATE statements below change that same
    // schema.
    q.finish();
    // A missing table is no SQL error, just a result without rows, so it needs its own message.
    if (copias.isEmpty()) {
        *erro = QStringLiteral("tabela %1 ausente").arg(tabela);
        return false;
    }
    for (const QString& c : std::as_const(copias))
        if (!executar(c, erro))
            return false;
    return true;
}

// O JSON da linha inteira como a captura grava: as colunas dadas vêm dos
// parâmetros (id, nome, cpf_cnpj, cidade, email), as outras nulas.
bool montarCapturaNaBase(QString* erro)
{
    QSqlQuery q;
    if (!q.exec("PRAGMA table_info(pessoas)")) {
        *erro = q.lastError().text();
        return false;
    }
    // The position here is the placeholder number: id becomes :c0 and email :c4. inserirNaBase
    // binds by those names, so a change of order has to be made in both places.
    const QStringList dadas{"id", "nome", "cpf_cnpj", "cidade", "email"};
    QStringList itens;
    while (q.next()) {
        // Each column yields a key and value pair for json_object: nome gives "'nome', :c1", and a
        // column outside dadas gives its name followed by NULL.
        const QString c = q.value(1).toString();
        const int i = dadas.indexOf(c);
        itens << QStringLiteral("'%1', %2")
                     .arg(c, i < 0 ? QStringLiteral("NULL") : QStringLiteral(":c%1").arg(i));
    }
    sqlDaCapturaNaBase = QStringLiteral(
        "INSERT INTO bench_sync_mudancas (tabela, chave, operacao, colunas, mudaram, criada_em, "
        "base_seq) VALUES ('pessoas', json_object('id', :c0), 'i', json_object(%1), '*', "
        "datetime('now', 'localtime'), 0)")
                             .arg(itens.join(QStringLiteral(", ")));
    return true;
}

bool preparar(const Bench::Parametros&, QString* erro)
{
    if (!DbLocal::abrir(erro))
        return false;
    for (const QString& t : tabelasCopiadas)
        if (!copiarTabela(t, erro))
            return false;
    // Capture is turned on last, once the copies and the statement text are ready.
    if (!montarCapturaNaBase(erro) || !DbLocal::ligarCaptura(true, erro))
        return false;
    Atividades::entrou(QStringLiteral("bench"), QStringLiteral("bench"));
    return true;
}

QString nomeDe(int i)
{
    return QStringLiteral("Pessoa %1").arg(i);
}

// Pads with zeros to 11 digits, so 42 gives 00000000042 and each i has its own document.
QString documentoDe(int i)
{
    return QStringLiteral("%1").arg(i, 11, 10, QLatin1Char('0'));
}

QString emailDe(int i)
{
    return QStringLiteral("p%1@exemplo.com.br").arg(i);
}

// qFatal ends the program, so the insert loops never go on after a failed row. The "%s" keeps a
// percent sign in the message from being read as a format.
void falhou(const QSqlQuery& q)
{
    qFatal("%s", qPrintable(q.lastError().text()));
}

void inserirComNovoId()
{
    QSqlDatabase db = QSqlDatabase::database();
    // One transaction covers the whole loop; without it SQLite would commit after each row and
    // that cost would swamp the rest.
    db.transaction();
    QSqlQuery q(db);
    q.prepare("INSERT INTO pessoas (id, nome, cpf_cnpj, cidade, email) VALUES (?, ?, ?, ?, ?)");
    const QString tabela = QStringLiteral("pessoas");
    for (int i = 0; i < linhas; ++i) {
        // Values bind by position, in the order of the column list, and the positions start over
        // after each exec.
        q.addBindValue(DbLocal::novoId(tabela));
        q.addBindValue(nomeDe(i));
        q.addBindValue(documentoDe(i));
        q.addBindValue(QStringLiteral("Campinas"));
        q.addBindValue(emailDe(i));
        if (!q.exec())
            falhou(q);
    }
    db.commit();
}

void inserirNaBase()
{
    QSqlDatabase db = QSqlDatabase::database();
    db.transaction();
    QSqlQuery pessoa(db), mudanca(db), atividade(db);
    // The id is left out so that SQLite assigns the rowid, read back below through lastInsertId.
    pessoa.prepare("INSERT INTO bench_pessoas (nome, cpf_cnpj, cidade, email) VALUES (?, ?, ?, ?)");
    mudanca.prepare(sqlDaCapturaNaBase);
    atividade.prepare("INSERT INTO bench_atividades (id, em, login, computador, acao, tabela, "
                      "registro, rotulo, colunas, dados) VALUES (lower(hex(randomblob(16))), "
                      "datetime('now', 'localtime'), 'bench', 'bench', 'incluiu', 'pessoas', ?, "
                      "?, '', '')");
    for (int i = 0; i < linhas; ++i) {
        const QString nome = nomeDe(i);
        const QString documento = documentoDe(i);
        const QString email = emailDe(i);
        pessoa.addBindValue(nome);
        pessoa.addBindValue(documento);
        pessoa.addBindValue(QStringLiteral("Campinas"));
        pessoa.addBindValue(email);
        if (!pessoa.exec())
            falhou(pessoa);
        // SQLite keeps the last rowid per connection, not per statement, so it must be read before
        // mudanca inserts into another table.
        const QVariant id = pessoa.lastInsertId();
        // :c0 occurs twice in the statement, as the key and inside the row's JSON; binding by name
        // fills both.
        mudanca.bindValue(QStringLiteral(":c0"), id);
        mudanca.bindValue(QStringLiteral(":c1"), nome);
        mudanca.bindValue(QStringLiteral(":c2"), documento);
        mudanca.bindValue(QStringLiteral(":c3"), QStringLiteral("Campinas"));
        mudanca.bindValue(QStringLiteral(":c4"), email);
        if (!mudanca.exec())
            falhou(mudanca);
        atividade.addBindValue(id);
        atividade.addBindValue(nome);
        if (!atividade.exec())
            falhou(atividade);
    }
    db.commit();
}

// Fora do tempo: esvazia as tabelas sem registrar nem capturar a limpeza.
void limparTabelas()
{
    DbLocal::ligarCaptura(false);
    Atividades::pausar(true);
    executar("DELETE FROM pessoas");
    for (const QString& t : tabelasCopiadas)
        executar(QStringLiteral("DELETE FROM bench_") + t);
    executar("DELETE FROM sync_mudancas");
    // Only inclusions go; activities with another acao stay in the table.
    executar("DELETE FROM atividades WHERE acao = 'incluiu'");
    // inserirComNovoId counts on activities and capture both being on, so they are restored once
    // the deletes are done.
    Atividades::pausar(false);
    DbLocal::ligarCaptura(true);
}

const bool registrado = Bench::registrar({
    QStringLiteral("ids: novoId + INSERT de 100.000 pessoas (captura e atividades ligadas)"),
    preparar,
    inserirComNovoId,
    inserirNaBase,
    limparTabelas,
    EscritorioSintetico::fecharPadrao,
    QStringLiteral("até 3x a base (as mesmas linhas escritas à mão)"),
});

} // namespace
