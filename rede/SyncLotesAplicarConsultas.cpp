/*
 * Runs the statements of a batch being applied and gives the window its turn in between. The state
 * sits in two function-local statics: while a CacheDoLote lives, rodar keeps prepared queries by
 * their text, and while a VezDaJanela lives, ceder calls its callback once a slice has passed.
 * Without them, rodar prepares into the caller's own query and ceder does nothing.
 */
#include "SyncLotesAplicarInterno.h"

#include "LinhaCapturada.h"
#include "Sql.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>

// As consultas de um lote que se aplica: guardadas pelo texto enquanto ele dura.
namespace SyncLotes {

namespace {

// Consultas preparadas guardadas pelo texto enquanto um lote é aplicado: um lote
// de milhares de linhas da mesma tabela prepara cada forma de comando uma vez.
struct Cache
{
    QHash<QString, QSqlQuery> consultas;
    bool ligado = false;
};

Cache& cache()
{
    static Cache c;
    return c;
}

constexpr qint64 kFatiaMs = 25;

struct Vez
{
    DeixarRodar deixarRodar;
    QElapsedTimer relogio;
};

Vez& vez()
{
    static Vez v;
    return v;
}

} // namespace

VezDaJanela::VezDaJanela(const DeixarRodar& deixarRodar)
{
    vez().deixarRodar = deixarRodar;
    vez().relogio.start();
}

VezDaJanela::~VezDaJanela()
{
    vez().deixarRodar = {};
}

void VezDaJanela::ceder()
{
    Vez& v = vez();
    if (!v.deixarRodar || v.relogio.elapsed() < kFatiaMs)
        return;
    {
        const Sql::SoLeitura soLeitura;
        v.deixarRodar();
    }
    // Restarted after the callback, so the time it took is not charged to the next slice.
    v.relogio.start();
}

CacheDoLote::CacheDoLote()
{
    cache().consultas.clear();
    cache().ligado = true;
}

CacheDoLote::~CacheDoLote()
{
    esvaziar();
}

void CacheDoLote::esvaziar()
{
    for (QSqlQuery& q : cache().consultas)
        q.finish();
    cache().consultas.clear();
    cache().ligado = false;
}

// The result is never null, even after a failed prepare, so callers can chain finish(). A stored
// query is shared by its text: read it and finish it before running the same text again.
QSqlQuery* rodar(
    const QString& sql, const QVariantList& valores, QSqlQuery& local, bool* ok, QString* erro)
{
    QSqlQuery* q = &local;
    if (cache().ligado) {
        auto it = cache().consultas.find(sql);
        if (it == cache().consultas.end()) {
            QSqlQuery nova(QSqlDatabase::database());
            if (!nova.prepare(sql)) {
                *ok = false;
                if (erro)
                    *erro = Sql::textoDoErro(nova);
                return q;
            }
            it = cache().consultas.insert(sql, nova);
        }
        q = &it.value();
    } else {
        local = QSqlQuery(QSqlDatabase::database());
        if (!local.prepare(sql)) {
            *ok = false;
            if (erro)
                *erro = Sql::textoDoErro(local);
            return q;
        }
    }
    for (int i = 0; i < valores.size(); ++i)
        q->bindValue(i, valores.at(i));
    *ok = q->exec();
    if (!*ok && erro)
        *erro = Sql::textoDoErro(*q);
    return q;
}

bool existeLinha(const QString& sql, const QVariantList& valores, bool* ok, QString* erro)
{
    QSqlQuery local;
    QSqlQuery* q = rodar(sql, valores, local, ok, erro);
    const bool achou = *ok && q->next();
    // next() is false both when there are no rows and when reading fails; lastError tells them
    // apart.
    if (*ok && !achou && q->lastError().isValid()) {
        *ok = false;
        *erro = Sql::textoDoErro(*q);
    }
    q->finish();
    return achou;
}

QString textoPlano(const QVariant& v)
{
    return v.toString();
}

// q must be on a row whose first columns are chaves, in that order. Keys a and b give "a = ? AND b
// = ?", with valores in the same order.
ChaveLocal chaveDaLinha(const QStringList& chaves, const QSqlQuery& q)
{
    ChaveLocal c;
    QStringList partes;
    for (int i = 0; i < chaves.size(); ++i) {
        const QVariant v = q.value(i);
        c.objeto.insert(chaves.at(i), QJsonValue::fromVariant(v));
        partes << chaves.at(i) + QStringLiteral(" = ?");
        c.valores << v;
    }
    c.texto = LinhaCapturada::textoDaChave(chaves, c.objeto);
    c.condicao = partes.join(QLatin1String(" AND "));
    return c;
}

} // namespace SyncLotes
