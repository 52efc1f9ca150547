/*
 * Runs SQL on the connection bound to the calling thread, either through QSqlQuery or straight on
 * the sqlite3 handle. A thread-local name picks that connection, and ConexaoDaThread sets it
 * together with a private cache of prepared queries. The "preparado" functions take a query from
 * the cache, bind, run and finish it so it can serve again; the plain ones prepare a fresh query
 * at each call; varrer steps a raw statement and shows each row through Colunas. Database errors
 * pass through textoDoErroTecnico on their way to `erro`. Objects that change the thread or
 * connection state undo it on destruction, so they must die before the connection closes.
 */
#include "Sql.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QSqlDriver>
#include <QSqlError>
#include <QStringList>

#include <cstring>
#include <sqlite3.h>

namespace Sql {

namespace {

// A conexão da thread de trabalho (vazio: a padrão) e os comandos guardados dela.
thread_local QString conexaoDaThread;
// Null means preparada uses the default connection's cache. It is a pointer so the queries can be
// destroyed while their connection still exists, not at thread exit.
thread_local QHash<QString, QSqlQuery>* comandosDaThread = nullptr;

// The first fragment found in the text, in any letter case, gives the Portuguese meaning: "UNIQUE
// constraint failed: t.c" becomes "já existe um registro com estes dados (UNIQUE constraint
// failed: t.c)". "not authorized" is what SQLite answers when the authorizer set by SoLeitura
// denies a command, hence its place among the busy cases.
QString textoDoErroTecnico(const QString& tecnico)
{
    const QString texto = tecnico.trimmed();
    if (texto.isEmpty())
        return QStringLiteral("erro desconhecido do banco");
    // O texto do SQLite e do Qt vem em inglês: primeiro o que ele quer dizer,
    // depois ele mesmo, para quem for investigar.
    static const QList<QPair<const char*, const char*>> casos
        = {{"database is locked", "o banco de dados está ocupado com outra gravação"},
            {"database table is locked", "o banco de dados está ocupado com outra gravação"},
            {"not authorized", "o banco de dados está ocupado com outra gravação"},
            {"database or disk is full", "o disco está cheio"},
            {"disk I/O error", "o disco não deixou ler ou gravar"},
            {"readonly database", "o banco de dados está aberto só para leitura"},
            {"database disk image is malformed", "o arquivo do banco de dados está danificado"},
            {"UNIQUE constraint failed", "já existe um registro com estes dados"},
            {"FOREIGN KEY constraint failed", "o registro está ligado a outro"},
            {"NOT NULL constraint failed", "falta um dado obrigatório"},
            {"no such table", "falta uma tabela no banco de dados"},
            {"no such column", "falta uma coluna no banco de dados"}};
    // Kept when no fragment matches; the technical text still follows it in parentheses.
    QString sentido = QStringLiteral("o banco de dados recusou a operação");
    for (const auto& [ingles, portugues] : casos)
        if (texto.contains(QLatin1String(ingles), Qt::CaseInsensitive)) {
            sentido = QString::fromUtf8(portugues);
            break;
        }
    return sentido + QStringLiteral(" (") + texto + QLatin1Char(')');
}

// Call it before finish(), which clears the error held by an active query.
void falha(const QSqlQuery& q, QString* erro)
{
    if (erro)
        *erro = textoDoErro(q);
}

} // namespace

namespace {

// Como QSqlDatabase::database: `abrir` abre a conexão que estiver fechada.
QSqlDatabase daThread(bool abrir)
{
    return QSqlDatabase::database(conexaoDaThread.isEmpty()
            ? QString::fromLatin1(QSqlDatabase::defaultConnection)
            : conexaoDaThread,
        abrir);
}

} // namespace

// Opens the connection if it is closed, whereas preparada and varrer ask with false and report a
// closed database as an error.
QSqlDatabase conexao()
{
    return daThread(true);
}

// The connection is remembered by name, so it must stay registered while this object lives. The
// cache starts empty because a prepared query belongs to the connection that prepared it.
ConexaoDaThread::ConexaoDaThread(const QSqlDatabase& db)
    : m_anterior(conexaoDaThread)
{
    conexaoDaThread = db.connectionName();
    delete comandosDaThread;
    comandosDaThread = new QHash<QString, QSqlQuery>;
}

// Frees the queries while their connection is still open. nestaThread relies on this: its object
// leaves scope before db.close() and removeDatabase().
ConexaoDaThread::~ConexaoDaThread()
{
    delete comandosDaThread;
    comandosDaThread = nullptr;
    conexaoDaThread = m_anterior;
}

// Um cache por texto de SQL para a conexão padrão; outro banco aberto (outro
// driver) descarta os guardados. Numa thread de trabalho, o da conexão dela.
QSqlQuery* preparada(const QString& sql, bool renovar, QString* erro)
{
    // Both statics serve the default connection; a thread with a live ConexaoDaThread uses its own
    // map and leaves them alone.
    static QPointer<QSqlDriver> driver;
    static QHash<QString, QSqlQuery> daPadrao;
    QSqlDatabase db = daThread(false);
    if (!db.isOpen()) {
        if (erro)
            *erro = QStringLiteral("o banco não está aberto");
        return nullptr;
    }
    QHash<QString, QSqlQuery>& comandos = comandosDaThread ? *comandosDaThread : daPadrao;
    // QPointer turns null when the driver is destroyed, so a new driver that happens to get the
    // same address is not taken for the old one.
    if (!comandosDaThread && (driver.isNull() || driver != db.driver())) {
        comandos.clear();
        driver = db.driver();
    }
    // Removing the entry makes the find below miss, which leads to a new prepare.
    if (renovar)
        comandos.remove(sql);
    auto it = comandos.find(sql);
    if (it == comandos.end()) {
        QSqlQuery q(db);
        // Set before the query runs: rows are read once, in order, so the driver need not keep
        // those already passed.
        q.setForwardOnly(true);
        if (!q.prepare(sql)) {
            // A query that did not prepare is not stored, so the next call tries again.
            falha(q, erro);
            return nullptr;
        }
        it = comandos.insert(sql, std::move(q));
    }
    // Points into the hash: it holds until the cache is changed by an insertion, a removal or a
    // clear, so use it at once and do not keep it.
    return &it.value();
}

bool executarPreparado(const QString& sql, const QVariantList& valores, QString* erro, int* linhas)
{
    QSqlQuery* q = preparada(sql, false, erro);
    if (!q)
        return false;
    // exec() puts the bind position back to the start, so a reused query gets its values in the
    // same slots instead of piling them up.
    for (const QVariant& v : valores)
        q->addBindValue(v);
    const bool ok = q->exec();
    if (!ok)
        falha(*q, erro);
    else if (linhas)
        *linhas = q->numRowsAffected();
    // Resets the statement and releases its locks but leaves it prepared. It comes after
    // numRowsAffected(), which gives -1 on an inactive query.
    q->finish();
    return ok;
}

Ok::Ok(bool* ok)
    : m_ok(ok)
{
    if (!ok)
        qFatal("[Sql] leitura sem ok: quem pede a leitura tem de ler se ela rodou");
}

// A null result can mean no row, a NULL column or a failure; `ok` separates the failure, including
// the case where preparada returned nothing.
QVariant valorPreparado(const QString& sql, const QVariantList& valores, Ok ok, QString* erro)
{
    QSqlQuery* q = preparada(sql, false, erro);
    bool rodou = q != nullptr;
    QVariant v;
    if (q) {
        for (const QVariant& x : valores)
            q->addBindValue(x);
        rodou = q->exec();
        if (!rodou)
            falha(*q, erro);
        else if (q->next())
            v = q->value(0);
        q->finish();
    }
    ok = rodou;
    return v;
}

// `linha` runs while the stored query is still active. Running the same SQL through the cache from
// inside it would restart this very query.
bool percorrerPreparado(const QString& sql, const QVariantList& valores,
    const std::function<void(const QSqlQuery&)>& linha, QString* erro)
{
    QSqlQuery* q = preparada(sql, false, erro);
    if (!q)
        return false;
    for (const QVariant& x : valores)
        q->addBindValue(x);
    if (!q->exec()) {
        falha(*q, erro);
        return false;
    }
    while (q->next())
        linha(*q);
    // Um passo que falha no meio não pode passar por fim da leitura.
    const bool ok = !q->lastError().isValid();
    // Rows handed over before the failure stay handed over; the caller learns from false that the
    // reading is incomplete.
    if (!ok)
        falha(*q, erro);
    q->finish();
    return ok;
}

// Follows the storage type of this row's value, not the declared column type, so one column may
// give different types from row to row. TEXT falls to the default.
QVariant Colunas::valor(int i) const
{
    switch (sqlite3_column_type(m_comando, i)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(m_comando, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_comando, i));
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(m_comando, i)),
            sqlite3_column_bytes(m_comando, i));
    default:
        return texto(i);
    }
}

// Non-integers go through QVariant to match its conversion: a REAL 2.7 gives 3, where
// sqlite3_column_int64 would cut it to 2.
qint64 Colunas::inteiro(int i) const
{
    if (sqlite3_column_type(m_comando, i) == SQLITE_INTEGER)
        return sqlite3_column_int64(m_comando, i);
    return valor(i).toLongLong();
}

double Colunas::real(int i) const
{
    const int tipo = sqlite3_column_type(m_comando, i);
    if (tipo == SQLITE_FLOAT || tipo == SQLITE_INTEGER)
        return sqlite3_column_double(m_comando, i);
    return valor(i).toDouble();
}

// This and valor() call each other without looping: valor() sends TEXT here, where it is read
// directly, and the numbers and blobs sent back are handled there.
QString Colunas::texto(int i) const
{
    const int tipo = sqlite3_column_type(m_comando, i);
    if (tipo == SQLITE_NULL)
        return {};
    if (tipo != SQLITE_TEXT)
        return valor(i).toString();
    // Como o driver do Qt: o texto em UTF-16 pelo próprio SQLite.
    const void* t = sqlite3_column_text16(m_comando, i);
    // The size comes in bytes and QString wants UTF-16 units: "ação" takes 8 bytes, so 4. It is
    // asked after text16, which may convert the value.
    return QString(static_cast<const QChar*>(t), sqlite3_column_bytes16(m_comando, i) / 2);
}

QString Colunas::texto(int i, const QString& anterior) const
{
    // A null `anterior` has size 0 and would match an empty TEXT, returning null where an empty
    // string is due.
    if (sqlite3_column_type(m_comando, i) != SQLITE_TEXT || anterior.isNull())
        return texto(i);
    const void* t = sqlite3_column_text16(m_comando, i);
    const qsizetype n = sqlite3_column_bytes16(m_comando, i) / 2;
    // Equal sizes first, so memcmp stays inside both buffers. Returning `anterior` shares its data
    // instead of allocating.
    if (n == anterior.size()
        && std::memcmp(t, anterior.constData(), size_t(n) * sizeof(QChar)) == 0)
        return anterior;
    return QString(static_cast<const QChar*>(t), n);
}

bool Colunas::nulo(int i) const
{
    return sqlite3_column_type(m_comando, i) == SQLITE_NULL;
}

bool Colunas::bytes(int i, QByteArrayView* bytes) const
{
    const int tipo = sqlite3_column_type(m_comando, i);
    const void* dados = nullptr;
    if (tipo == SQLITE_TEXT)
        dados = sqlite3_column_text(m_comando, i);
    else if (tipo == SQLITE_BLOB)
        dados = sqlite3_column_blob(m_comando, i);
    else {
        *bytes = {};
        return false;
    }
    // O tamanho depois do ponteiro, como pede o SQLite.
    *bytes = QByteArrayView(static_cast<const char*>(dados), sqlite3_column_bytes(m_comando, i));
    // An empty BLOB also gets here, with a null pointer and size 0: the return value, not the
    // pointer, says whether the type fits.
    return true;
}

sqlite3* alca(const QSqlDatabase& db)
{
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    // The QVariant stores the pointer itself, so constData() is the address of a sqlite3*. The
    // type name checked above is what makes this cast valid.
    return *static_cast<sqlite3* const*>(v.constData());
}

namespace {

// SQLite calls this while preparing, once per action. A SELECT needs SELECT plus READ for its
// columns, and FUNCTION for calls such as count(). Actions outside the list, such as INSERT or
// TRANSACTION, are denied and the prepare fails.
int soLer(void*, int acao, const char*, const char*, const char*, const char*)
{
    switch (acao) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_FUNCTION:
    case SQLITE_PRAGMA:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    default:
        return SQLITE_DENY;
    }
}

} // namespace

// Trocar o autorizador expira os comandos já preparados: eles se preparam de novo
// (e passam por ele) na vez seguinte, inclusive os guardados por executarPreparado.
SoLeitura::SoLeitura(const QSqlDatabase& db)
    : m_alca(alca(db))
{
    if (m_alca)
        sqlite3_set_authorizer(m_alca, soLer, nullptr);
}

// Uses the raw handle kept by the constructor, so the connection must still be open here.
SoLeitura::~SoLeitura()
{
    if (m_alca)
        sqlite3_set_authorizer(m_alca, nullptr, nullptr);
}

namespace {

// Liga como o driver do Qt liga: inteiros, reais, textos e blobs; o resto
// pelo texto do QVariant.
int ligar(sqlite3_stmt* comando, int i, const QVariant& v)
{
    if (v.isNull())
        return sqlite3_bind_null(comando, i);
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
        return sqlite3_bind_int64(comando, i, v.toLongLong());
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        // Keeps the same 64 bits: 18446744073709551615 is stored as -1.
        return sqlite3_bind_int64(comando, i, qint64(v.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(comando, i, v.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        // SQLITE_TRANSIENT makes SQLite copy the bytes during the call; `b` is gone when this
        // block ends, before the statement runs. The text below needs the same.
        return sqlite3_bind_blob(comando, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    default: {
        const QString t = v.toString();
        return sqlite3_bind_text16(
            comando, i, t.utf16(), int(t.size() * sizeof(QChar)), SQLITE_TRANSIENT);
    }
    }
}

} // namespace

bool varrer(const QString& sql, const QVariantList& valores,
    const std::function<void(const Colunas&)>& linha, QString* erro)
{
    // Returns false so that each failure can leave in one statement.
    auto recusar = [erro](const QString& texto) {
        if (erro)
            *erro
                = texto.trimmed().isEmpty() ? QStringLiteral("erro desconhecido do banco") : texto;
        return false;
    };
    QSqlDatabase db = daThread(false);
    sqlite3* banco = db.isOpen() ? alca(db) : nullptr;
    if (!banco)
        return recusar(QStringLiteral("o banco não está aberto"));
    sqlite3_stmt* comando = nullptr;
    const QByteArray texto = sql.toUtf8();
    if (sqlite3_prepare_v2(banco, texto.constData(), int(texto.size()), &comando, nullptr)
        != SQLITE_OK)
        return recusar(textoDoErroTecnico(QString::fromUtf8(sqlite3_errmsg(banco))));
    // SQLite reads an unbound parameter as NULL, so a missing value would otherwise change the
    // result without an error.
    if (sqlite3_bind_parameter_count(comando) != valores.size()) {
        sqlite3_finalize(comando);
        return recusar(QStringLiteral("a consulta pede %1 valores e recebeu %2")
                           .arg(sqlite3_bind_parameter_count(comando))
                           .arg(valores.size()));
    }
    for (int i = 0; i < valores.size(); ++i)
        if (ligar(comando, i + 1, valores.at(i)) != SQLITE_OK) {
            // Copied before finalize, since the message belongs to the latest call on the
            // connection.
            const QString e = textoDoErroTecnico(QString::fromUtf8(sqlite3_errmsg(banco)));
            sqlite3_finalize(comando);
            return recusar(e);
        }
    // Holds the statement, not a row: the same object shows whatever row the last step reached, so
    // `linha` must copy what it wants to keep.
    const Colunas colunas(comando);
    int passo = SQLITE_ROW;
    while ((passo = sqlite3_step(comando)) == SQLITE_ROW)
        linha(colunas);
    // Um passo que falha no meio não pode passar por fim da leitura.
    const QString e = passo == SQLITE_DONE
        ? QString()
        : textoDoErroTecnico(QString::fromUtf8(sqlite3_errmsg(banco)));
    sqlite3_finalize(comando);
    return passo == SQLITE_DONE || recusar(e);
}

QString textoDoErro(const QSqlQuery& q)
{
    return textoDoErroTecnico(q.lastError().text());
}

QString textoDoErro(const QString& tecnico)
{
    return textoDoErroTecnico(tecnico);
}

// The query stays active in the caller's hands, which is how valor and linhas read their rows from
// it.
bool executar(QSqlQuery& q, const QString& sql, const QVariantList& valores, QString* erro)
{
    if (!q.prepare(sql)) {
        falha(q, erro);
        return false;
    }
    for (const QVariant& v : valores)
        q.addBindValue(v);
    if (!q.exec()) {
        falha(q, erro);
        return false;
    }
    return true;
}

bool executar(
    QSqlDatabase db, const QString& sql, const QVariantList& valores, QString* erro, int* linhas)
{
    QSqlQuery q(db);
    if (!executar(q, sql, valores, erro))
        return false;
    if (linhas)
        *linhas = q.numRowsAffected();
    return true;
}

bool executar(const QString& sql, const QVariantList& valores, QString* erro, int* linhas)
{
    return executar(conexao(), sql, valores, erro, linhas);
}

QVariant valor(
    QSqlDatabase db, const QString& sql, const QVariantList& valores, Ok ok, QString* erro)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const bool rodou = executar(q, sql, valores, erro);
    // Set before next(), so a query that ran and found no row still reports true.
    ok = rodou;
    if (!rodou || !q.next())
        return {};
    return q.value(0);
}

QVariant valor(const QString& sql, const QVariantList& valores, Ok ok, QString* erro)
{
    return valor(conexao(), sql, valores, ok, erro);
}

qint64 contar(
    QSqlDatabase db, const QString& sql, const QVariantList& valores, Ok ok, QString* erro)
{
    bool rodou = false;
    // `&rodou` converts to an Ok. The local flag lets the return tell a failure (-1) from a null
    // value, which toLongLong() turns into 0.
    const QVariant v = valor(db, sql, valores, &rodou, erro);
    ok = rodou;
    return rodou ? v.toLongLong() : -1;
}

qint64 contar(const QString& sql, const QVariantList& valores, Ok ok, QString* erro)
{
    return contar(conexao(), sql, valores, ok, erro);
}

QList<QSqlRecord> linhas(
    QSqlDatabase db, const QString& sql, const QVariantList& valores, Ok ok, QString* erro)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const bool rodou = executar(q, sql, valores, erro);
    ok = rodou;
    QList<QSqlRecord> r;
    while (rodou && q.next())
        r.append(q.record());
    // Um erro no meio da leitura não pode passar por lista completa.
    if (rodou && q.lastError().type() != QSqlError::NoError) {
        falha(q, erro);
        // Takes back the true set after exec. If reading stops at row 300 of 500, the caller gets
        // an empty list and false, not the 300.
        ok = false;
        return {};
    }
    return r;
}

QList<QSqlRecord> linhas(const QString& sql, const QVariantList& valores, Ok ok, QString* erro)
{
    return linhas(conexao(), sql, valores, ok, erro);
}

// An empty list gives "[]", which json_each expands to no rows, so the IN matches nothing. The SQL
// text stays the same for any number of ids.
QString idsJson(const QList<qint64>& ids)
{
    QStringList lista;
    lista.reserve(ids.size());
    for (qint64 id : ids)
        lista << QString::number(id);
    return QLatin1Char('[') + lista.join(QLatin1Char(',')) + QLatin1Char(']');
}

} // namespace Sql
