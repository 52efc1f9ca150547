#include "Sql.h"

#include <QHash>
#include <QPointer>
#include <QSqlDriver>
#include <QSqlError>
#include <QStringList>

namespace Sql {

namespace {

void falha(const QSqlQuery& q, QString* erro)
{
    if (erro)
        *erro = textoDoErro(q);
}

} // namespace

// Um cache por texto de SQL para a conexão padrão; outro banco aberto (outro
// driver) descarta os guardados.
QSqlQuery* preparada(const QString& sql, bool renovar, QString* erro)
{
    static QPointer<QSqlDriver> driver;
    static QHash<QString, QSqlQuery> comandos;
    QSqlDatabase db = QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
    if (!db.isOpen()) {
        if (erro)
            *erro = QStringLiteral("o banco não está aberto");
        return nullptr;
    }
    if (driver.isNull() || driver != db.driver()) {
        comandos.clear();
        driver = db.driver();
    }
    if (renovar)
        comandos.remove(sql);
    auto it = comandos.find(sql);
    if (it == comandos.end()) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.prepare(sql)) {
            falha(q, erro);
            return nullptr;
        }
        it = comandos.insert(sql, std::move(q));
    }
    return &it.value();
}

bool executarPreparado(const QString& sql, const QVariantList& valores, QString* erro, int* linhas)
{
    QSqlQuery* q = preparada(sql, false, erro);
    if (!q)
        return false;
    for (const QVariant& v : valores)
        q->addBindValue(v);
    const bool ok = q->exec();
    if (!ok)
        falha(*q, erro);
    else if (linhas)
        *linhas = q->numRowsAffected();
    q->finish();
    return ok;
}

QVariant valorPreparado(const QString& sql, const QVariantList& valores, bool* ok, QString* erro)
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
    if (ok)
        *ok = rodou;
    return v;
}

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
    if (!ok)
        falha(*q, erro);
    q->finish();
    return ok;
}

QString textoDoErro(const QSqlQuery& q)
{
    const QString texto = q.lastError().text().trimmed();
    return texto.isEmpty() ? QStringLiteral("erro desconhecido do banco") : texto;
}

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
    return executar(QSqlDatabase::database(), sql, valores, erro, linhas);
}

QVariant valor(
    QSqlDatabase db, const QString& sql, const QVariantList& valores, bool* ok, QString* erro)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const bool rodou = executar(q, sql, valores, erro);
    if (ok)
        *ok = rodou;
    if (!rodou || !q.next())
        return {};
    return q.value(0);
}

QVariant valor(const QString& sql, const QVariantList& valores, bool* ok, QString* erro)
{
    return valor(QSqlDatabase::database(), sql, valores, ok, erro);
}

qint64 contar(
    QSqlDatabase db, const QString& sql, const QVariantList& valores, bool* ok, QString* erro)
{
    bool rodou = false;
    const QVariant v = valor(db, sql, valores, &rodou, erro);
    if (ok)
        *ok = rodou;
    return rodou ? v.toLongLong() : -1;
}

qint64 contar(const QString& sql, const QVariantList& valores, bool* ok, QString* erro)
{
    return contar(QSqlDatabase::database(), sql, valores, ok, erro);
}

QList<QSqlRecord> linhas(
    QSqlDatabase db, const QString& sql, const QVariantList& valores, bool* ok, QString* erro)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const bool rodou = executar(q, sql, valores, erro);
    if (ok)
        *ok = rodou;
    QList<QSqlRecord> r;
    while (rodou && q.next())
        r.append(q.record());
    // Um erro no meio da leitura não pode passar por lista completa.
    if (rodou && q.lastError().type() != QSqlError::NoError) {
        falha(q, erro);
        if (ok)
            *ok = false;
        return {};
    }
    return r;
}

QList<QSqlRecord> linhas(const QString& sql, const QVariantList& valores, bool* ok, QString* erro)
{
    return linhas(QSqlDatabase::database(), sql, valores, ok, erro);
}

QString idsJson(const QList<qint64>& ids)
{
    QStringList lista;
    lista.reserve(ids.size());
    for (qint64 id : ids)
        lista << QString::number(id);
    return QLatin1Char('[') + lista.join(QLatin1Char(',')) + QLatin1Char(']');
}

} // namespace Sql
