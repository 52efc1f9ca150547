#include "Bench.h"
#include "DbLocal.h"
#include "EscritorioSintetico.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlQuery>

// Medidas do banco local: a abertura de cada início num banco grande já na
// versão atual e a ordenação de nomes sem acento.
namespace {

using EscritorioSintetico::abrirEMontar;
using EscritorioSintetico::fecharPadrao;

void abrirComoNoInicio()
{
    QString erro;
    if (!DbLocal::abrir(&erro))
        qWarning() << "[Bench] abrir falhou:" << erro;
}

// A base: só abrir a conexão e dar as mesmas opções.
void abrirCru()
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(DbLocal::caminhoBanco());
    db.open();
    QSqlQuery q(db);
    for (const QString& sql : DbLocal::opcoesDaConexao())
        q.exec(sql);
}

void lerTudo(const QString& sql)
{
    QSqlQuery q;
    q.setForwardOnly(true);
    if (!q.exec(sql))
        qWarning() << "[Bench] consulta falhou:" << sql;
    qint64 soma = 0;
    while (q.next())
        soma += q.value(0).toLongLong() + q.value(1).toString().size();
    Q_UNUSED(soma);
}

const bool abrir = Bench::registrar({
    QStringLiteral("banco: abrir o banco atual no início"),
    [](const Bench::Parametros& p, QString* erro) {
        const bool ok = abrirEMontar(p, erro);
        fecharPadrao();
        return ok;
    },
    abrirComoNoInicio,
    abrirCru,
    fecharPadrao,
    fecharPadrao,
    QStringLiteral("até 1,5× a base (abrir e dar as opções) e o trabalho de cada início "
                   "(tempo - base) abaixo de 150 ms"),
});

const bool ordenar = Bench::registrar({
    QStringLiteral("banco: ordenar as pessoas por chaveOrdenacao"),
    abrirEMontar,
    [] {
        lerTudo(QStringLiteral("SELECT id, nome FROM pessoas ORDER BY ")
            + DbLocal::chaveOrdenacao(QStringLiteral("nome")));
    },
    // As mesmas linhas sem ordem: a razão é o custo de ordenar pela chave (um
    // ORDER BY nome COLLATE NOCASE lê pelo índice e não ordena nada).
    [] { lerTudo(QStringLiteral("SELECT id, nome FROM pessoas")); },
    {},
    fecharPadrao,
    QStringLiteral("base: as mesmas linhas lidas sem ordem (o custo da chave e da ordenação)"),
});

} // namespace
