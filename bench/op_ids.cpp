#include "Atividades.h"
#include "Bench.h"
#include "DbLocal.h"
#include "EscritorioSintetico.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

// 100.000 pessoas numa transação: DbLocal::novoId + INSERT com a captura da rede
// e o registro de atividades ligados, contra o mesmo INSERT com o rowid do SQLite
// numa cópia da tabela (mesmos índices) sem gatilhos.
namespace {

constexpr int linhas = 100000;

bool executar(const QString& sql, QString* erro = nullptr)
{
    QSqlQuery q;
    if (q.exec(sql))
        return true;
    if (erro)
        *erro = q.lastError().text() + " - " + sql;
    return false;
}

bool preparar(const Bench::Parametros&, QString* erro)
{
    if (!DbLocal::abrir(erro))
        return false;
    // A base: a mesma tabela, com os mesmos índices, sem gatilhos.
    QSqlQuery q;
    if (!q.exec(
            "SELECT type, sql FROM sqlite_master WHERE tbl_name = 'pessoas' AND type IN ('table', "
            "'index') AND sql IS NOT NULL ORDER BY type DESC")) {
        *erro = q.lastError().text();
        return false;
    }
    QStringList copias;
    while (q.next()) {
        QString copia = q.value(1).toString();
        if (q.value(0).toString() == QLatin1String("table"))
            copia.replace(
                QLatin1String("CREATE TABLE pessoas"), QLatin1String("CREATE TABLE bench_pessoas"));
        else
            copia.replace(QLatin1String(" ON pessoas"), QLatin1String(" ON bench_pessoas"))
                .replace(QLatin1String("INDEX pessoas_"), QLatin1String("INDEX bench_pessoas_"));
        copias << copia;
    }
    q.finish();
    if (copias.size() < 2) {
        *erro = "tabela pessoas ausente";
        return false;
    }
    for (const QString& c : std::as_const(copias))
        if (!executar(c, erro))
            return false;
    if (!DbLocal::ligarCaptura(true, erro))
        return false;
    Atividades::entrou(QStringLiteral("bench"), QStringLiteral("bench"));
    return true;
}

void inserir(bool comNovoId)
{
    QSqlDatabase db = QSqlDatabase::database();
    db.transaction();
    QSqlQuery q(db);
    if (comNovoId)
        q.prepare("INSERT INTO pessoas (id, nome, cpf_cnpj, cidade, email) VALUES (?, ?, ?, ?, ?)");
    else
        q.prepare("INSERT INTO bench_pessoas (nome, cpf_cnpj, cidade, email) VALUES (?, ?, ?, ?)");
    const QString tabela = QStringLiteral("pessoas");
    for (int i = 0; i < linhas; ++i) {
        if (comNovoId)
            q.addBindValue(DbLocal::novoId(tabela));
        q.addBindValue(QStringLiteral("Pessoa %1").arg(i));
        q.addBindValue(QStringLiteral("%1").arg(i, 11, 10, QLatin1Char('0')));
        q.addBindValue(QStringLiteral("Campinas"));
        q.addBindValue(QStringLiteral("p%1@exemplo.com.br").arg(i));
        if (!q.exec())
            qFatal("%s", qPrintable(q.lastError().text()));
    }
    db.commit();
}

// Fora do tempo: esvazia as tabelas sem registrar nem capturar a limpeza.
void limparTabelas()
{
    DbLocal::ligarCaptura(false);
    Atividades::pausar(true);
    executar("DELETE FROM pessoas");
    executar("DELETE FROM bench_pessoas");
    executar("DELETE FROM sync_mudancas");
    executar("DELETE FROM atividades WHERE acao = 'incluiu'");
    Atividades::pausar(false);
    DbLocal::ligarCaptura(true);
}

const bool registrado = Bench::registrar({
    QStringLiteral("ids: novoId + INSERT de 100.000 pessoas (captura e atividades ligadas)"),
    preparar,
    [] { inserir(true); },
    [] { inserir(false); },
    limparTabelas,
    EscritorioSintetico::fecharPadrao,
    QStringLiteral("até 3x a base"),
});

} // namespace
