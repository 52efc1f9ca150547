/*
 * Runs the deletion checks against the database, for one id or for a whole set at once, and keeps
 * in memory the extra checks and cascades registered per target. Both lists keep the order of
 * registration, and that order matters for checks, since the first reason found wins.
 */
#include "Referencias.h"

#include "Sql.h"

#include <QDebug>
#include <QSqlQuery>
#include <QVariantList>

namespace Referencias {

namespace {

// The same id for each placeholder: two marks and id 7 give [7, 7]. A '?' inside a quoted SQL text
// would be counted too.
QVariantList oIdEmCadaMarca(const QString& sql, qint64 id)
{
    QVariantList valores;
    for (qsizetype i = 0, n = sql.count(QLatin1Char('?')); i < n; ++i)
        valores << id;
    return valores;
}

struct Registros
{
    QHash<QString, QList<Verificacao>> verificacoes;
    QHash<QString, QList<QPair<QString, Cascata>>> cascatas;
};

Registros& registros()
{
    static Registros r;
    return r;
}

} // namespace

// Stops at the first check that finds a reference or fails, so later ones do not run. Each motivo
// must have text, since impede() goes by it alone.
Resultado primeiroImpedimento(qint64 id, const QList<Verificacao>& verificacoes)
{
    for (const Verificacao& v : verificacoes) {
        bool ok = false;
        QString erro;
        const qint64 n = Sql::contar(v.contagem, oIdEmCadaMarca(v.contagem, id), &ok, &erro);
        if (!ok) {
            qWarning() << "[Referencias] verificação de exclusão falhou:" << v.motivo << erro;
            return {v.motivo, true, erro};
        }
        if (n > 0)
            return {v.motivo, false, {}};
    }
    return {};
}

QHash<qint64, QString> motivosPorId(const QList<Verificacao>& verificacoes, bool* ok, QString* erro)
{
    if (ok)
        *ok = true;
    QHash<qint64, QString> motivos;
    for (const Verificacao& v : verificacoes) {
        if (v.conjunto.isEmpty())
            continue;
        QSqlQuery q(Sql::conexao());
        q.setForwardOnly(true);
        if (!Sql::executar(q, v.conjunto, {}, erro)) {
            if (ok)
                *ok = false;
            // The reasons gathered so far are dropped, so a partial map is not taken for the full
            // one.
            return {};
        }
        while (q.next()) {
            const QVariant id = q.value(0);
            if (!id.isNull() && !motivos.contains(id.toLongLong()))
                motivos.insert(id.toLongLong(), v.motivo); // o primeiro motivo fica
        }
    }
    return motivos;
}

// The count SQL is the identity within a target; a replaced check keeps its place in the order.
void registrarVerificacao(const QString& alvo, const Verificacao& v)
{
    QList<Verificacao>& lista = registros().verificacoes[alvo];
    for (Verificacao& existente : lista) {
        if (existente.contagem == v.contagem) {
            existente = v;
            return;
        }
    }
    lista.append(v);
}

void registrarCascata(const QString& alvo, const QString& nome, const Cascata& c)
{
    auto& lista = registros().cascatas[alvo];
    for (auto& existente : lista) {
        if (existente.first == nome) {
            existente.second = c;
            return;
        }
    }
    lista.append({nome, c});
}

QList<Verificacao> verificacoesExtras(const QString& alvo)
{
    // value() gives an empty list for an unknown target without creating an entry, unlike the []
    // used when registering.
    return registros().verificacoes.value(alvo);
}

QList<Cascata> cascatas(const QString& alvo)
{
    QList<Cascata> r;
    for (const auto& par : registros().cascatas.value(alvo))
        r.append(par.second);
    return r;
}

void limparRegistros()
{
    registros() = {};
}

} // namespace Referencias
