/*
 * Builds SQLite trigger text from each table's real columns and installs it, so the database
 * itself logs row changes whichever code makes them. instalarCaptura creates the tables, seeds the
 * switches, then walks the fixed table list: columns are read, turned into json_object expressions
 * and handed to garantirGatilho as CREATE TRIGGER commands. The triggers read captura and
 * ultima_seq from sync_estado when they fire, so capture can be switched on or off without
 * reinstalling them. With the captura row absent, the comparison yields NULL and nothing is
 * recorded.
 */
#include "DbLocal.h"
#include "Sql.h"

#include <QSqlRecord>
#include <QVariant>

// Captura de mudanças para a rede do escritório: as tabelas sync_* e os gatilhos
// que registram em sync_mudancas cada linha incluída, alterada ou excluída.
namespace {

// Captura ligada (o gatilho lê o interruptor a cada linha).
const QString condicaoCaptura
    = QStringLiteral("(SELECT valor FROM sync_estado WHERE chave = 'captura') = '1'");
// Sequência do último lote recebido no momento da mudança.
const QString baseSeq = QStringLiteral(
    "COALESCE((SELECT CAST(valor AS INTEGER) FROM sync_estado WHERE chave = 'ultima_seq'), 0)");

// As colunas que a captura enxerga; de meu_cadastro, só a chave e as do escritório.
// Vazia quando a tabela não existe; false (com o motivo) quando não foram lidas:
// gatilhos feitos sem elas deixariam colunas fora da rede.
bool colunasCapturadas(
    QSqlDatabase& db, const QString& tabela, QList<DbLocal::Coluna>* colunas, QString* erro)
{
    bool ok = false;
    QString motivo;
    const QList<QSqlRecord> linhas
        = Sql::linhas(db, QStringLiteral("PRAGMA table_info(%1)").arg(tabela), {}, &ok, &motivo);
    if (!ok) {
        if (erro)
            *erro = QStringLiteral("Não foi possível ler as colunas de %1 para a rede do "
                                   "escritório: %2")
                        .arg(tabela, motivo);
        return false;
    }
    // For meu_cadastro, a column outside colunasEscritorio is dropped here, so it neither fires
    // the update trigger nor appears in the recorded JSON.
    const bool soEscritorio = tabela == QLatin1String("meu_cadastro");
    for (const QSqlRecord& r : linhas) {
        DbLocal::Coluna c;
        c.nome = r.value(QStringLiteral("name")).toString();
        c.blob
            = r.value(QStringLiteral("type")).toString().toUpper().contains(QLatin1String("BLOB"));
        // table_info numbers primary key columns from 1 and gives 0 to the others, so each part of
        // a composite key counts as key.
        c.chave = r.value(QStringLiteral("pk")).toInt() > 0;
        if (soEscritorio && !c.chave && !DbLocal::colunasEscritorio().contains(c.nome))
            continue;
        colunas->append(c);
    }
    return true;
}

// Assembles up to four triggers for one table, with the suffixes i, u, d and semid. It returns
// false as soon as the columns cannot be read or one trigger cannot be ensured, leaving the cause
// in erro.
bool instalarGatilhos(
    QSqlDatabase& db, QHash<QString, QString>& instalados, const QString& tabela, QString* erro)
{
    QList<DbLocal::Coluna> colunas;
    if (!colunasCapturadas(db, tabela, &colunas, erro))
        return false;
    if (colunas.isEmpty())
        return true; // tabela ausente neste banco

    bool chaveId = false;
    for (const DbLocal::Coluna& c : colunas)
        if (c.chave && c.nome == QLatin1String("id"))
            chaveId = true;

    // Both lists grow together: condicoes decides whether an update is worth recording, mudaram
    // names what changed.
    QStringList condicoes, mudaram;
    for (const DbLocal::Coluna& c : colunas) {
        // An update that touches only key or BLOB columns therefore records nothing.
        if (c.chave || c.blob)
            continue;
        // IS NOT treats NULL as an ordinary value: going from NULL to 'x' counts as a change,
        // while <> would give NULL and miss it.
        condicoes << QStringLiteral("OLD.%1 IS NOT NEW.%1").arg(c.nome);
        mudaram
            << QStringLiteral("CASE WHEN OLD.%1 IS NOT NEW.%1 THEN '%1,' ELSE '' END").arg(c.nome);
    }

    QHash<QString, QString> comandos;
    // An insert stores '*' in mudaram instead of a list of names. The multi-argument arg() fills
    // all the places in one pass, so a percent sign inside an inserted piece is not expanded
    // again.
    comandos[QStringLiteral("i")]
        = QStringLiteral(
            "CREATE TRIGGER sync_%1_i AFTER INSERT ON %1 WHEN %2 BEGIN INSERT INTO "
            "sync_mudancas (tabela, chave, operacao, colunas, mudaram, criada_em, base_seq) "
            "VALUES ('%1', %3, 'i', %4, '*', datetime('now', 'localtime'), %5); END")
              .arg(tabela, condicaoCaptura,
                  DbLocal::jsonDaLinha(colunas, QStringLiteral("NEW"), true),
                  DbLocal::jsonDaLinha(colunas, QStringLiteral("NEW"), false), baseSeq);
    // Without this guard, a table made only of key and BLOB columns would get an empty "AND ()",
    // which is a syntax error. colunas carries the whole row except BLOBs, and mudaram tells which
    // part is new: if nome and uf change, the pieces join as 'nome,uf,' and rtrim leaves
    // 'nome,uf'.
    if (!condicoes.isEmpty())
        comandos[QStringLiteral("u")]
            = QStringLiteral(
                "CREATE TRIGGER sync_%1_u AFTER UPDATE ON %1 WHEN %2 AND (%3) BEGIN INSERT INTO "
                "sync_mudancas (tabela, chave, operacao, colunas, mudaram, criada_em, base_seq) "
                "VALUES ('%1', %4, 'u', %5, rtrim(%6, ','), datetime('now', 'localtime'), %7); END")
                  .arg(tabela, condicaoCaptura, condicoes.join(QLatin1String(" OR ")),
                      DbLocal::jsonDaLinha(colunas, QStringLiteral("NEW"), true),
                      DbLocal::jsonDaLinha(colunas, QStringLiteral("NEW"), false),
                      mudaram.join(QLatin1String(" || ")), baseSeq);
    // A deleted row exists only as OLD, and its key is enough to identify it; colunas and mudaram
    // keep their empty defaults.
    comandos[QStringLiteral("d")]
        = QStringLiteral("CREATE TRIGGER sync_%1_d AFTER DELETE ON %1 WHEN %2 BEGIN INSERT INTO "
                         "sync_mudancas (tabela, chave, operacao, criada_em, base_seq) VALUES "
                         "('%1', %3, 'd', datetime('now', 'localtime'), %4); END")
              .arg(tabela, condicaoCaptura,
                  DbLocal::jsonDaLinha(colunas, QStringLiteral("OLD"), true), baseSeq);
    // Refuses an insert without an explicit id while capture is on. SQLite can show an unset
    // integer key as -1 in a BEFORE trigger, hence the test for negatives besides NULL.
    // meu_cadastro is exempt.
    if (chaveId && tabela != QLatin1String("meu_cadastro"))
        comandos[QStringLiteral("semid")] = QStringLiteral(
            "CREATE TRIGGER sync_%1_semid BEFORE INSERT ON %1 WHEN %2 AND (NEW.id IS NULL "
            "OR NEW.id < 0) BEGIN SELECT RAISE(ABORT, 'Vindara em rede: inclusão em %1 sem "
            "DbLocal::novoId'); END")
                                                .arg(tabela, condicaoCaptura);

    // A suffix with no command, such as semid on a table without an id key, still goes through
    // garantirGatilho, with an empty string.
    for (const char* sufixo : {"i", "u", "d", "semid"})
        if (!DbLocal::garantirGatilho(db, instalados,
                QStringLiteral("sync_%1_%2").arg(tabela, QLatin1String(sufixo)),
                comandos.value(QLatin1String(sufixo)), erro))
            return false;
    return true;
}

} // namespace

namespace DbLocal {

// Adding a name here is what makes instalarCaptura give that table triggers; a name absent from
// the database is skipped. The sync_ tables must stay out: a trigger on sync_mudancas would write
// to the very table it watches.
const QStringList& tabelasSincronizadas()
{
    static const QStringList lista{
        QStringLiteral("pessoas"),
        QStringLiteral("grupos"),
        QStringLiteral("imoveis"),
        QStringLiteral("imovel_proprietarios"),
        QStringLiteral("contratos"),
        QStringLiteral("contrato_pessoas"),
        QStringLiteral("contrato_reajustes"),
        QStringLiteral("contrato_encargos"),
        QStringLiteral("chamados"),
        QStringLiteral("chamado_andamento"),
        QStringLiteral("assinaturas"),
        QStringLiteral("vendas"),
        QStringLiteral("venda_andamento"),
        QStringLiteral("cotas"),
        QStringLiteral("lancamentos"),
        QStringLiteral("condominio_config"),
        QStringLiteral("condominio_despesas"),
        QStringLiteral("contas_recebimento"),
        QStringLiteral("recebimento_cobrancas"),
        QStringLiteral("recebimento_pagamentos"),
        QStringLiteral("repasses"),
        QStringLiteral("repasse_descontos"),
        QStringLiteral("nfse_config"),
        QStringLiteral("nfse_prestador"),
        QStringLiteral("nfse_notas"),
        QStringLiteral("avisos_log"),
        QStringLiteral("avisos_controle"),
        QStringLiteral("documento_modelos"),
        QStringLiteral("documentos_emitidos"),
        QStringLiteral("anuncios"),
        QStringLiteral("anuncio_fotos"),
        QStringLiteral("vistorias"),
        QStringLiteral("vistoria_comodos"),
        QStringLiteral("vistoria_itens"),
        QStringLiteral("vistoria_fotos"),
        QStringLiteral("vistoria_pares"),
        QStringLiteral("pessoas_pagamento"),
        QStringLiteral("contas_pagar"),
        QStringLiteral("contas_pagar_recorrentes"),
        QStringLiteral("contas_pagar_puladas"),
        QStringLiteral("crm_interessados"),
        QStringLiteral("crm_atividades"),
        QStringLiteral("portal_acessos"),
        QStringLiteral("chamados_portal"),
        QStringLiteral("imovel_caracteristicas"),
        QStringLiteral("meu_cadastro"),
        QStringLiteral("usuarios"),
        QStringLiteral("atividades"),
        QStringLiteral("pessoa_papeis"),
        QStringLiteral("pessoa_foto"),
        QStringLiteral("lote_dados"),
        QStringLiteral("loteamento_planta"),
        QStringLiteral("lote_contorno"),
        QStringLiteral("loteamento_desenho"),
        QStringLiteral("credito_config"),
        QStringLiteral("credito_consultas"),
        QStringLiteral("itens_cobranca"),
    };
    return lista;
}

// Names are compared exactly, including case, with those SQLite reports for meu_cadastro. Key
// columns need no entry, since they are kept anyway.
const QStringList& colunasEscritorio()
{
    static const QStringList lista{
        QStringLiteral("tipo_pessoa"),
        QStringLiteral("nome"),
        QStringLiteral("cpf_cnpj"),
        QStringLiteral("creci"),
        QStringLiteral("endereco"),
        QStringLiteral("nr"),
        QStringLiteral("complemento"),
        QStringLiteral("bairro"),
        QStringLiteral("cep"),
        QStringLiteral("cidade"),
        QStringLiteral("uf"),
        QStringLiteral("telefone"),
        QStringLiteral("celular"),
        QStringLiteral("email"),
        QStringLiteral("logotipo"),
        QStringLiteral("pix_tipo"),
        QStringLiteral("pix_chave"),
    };
    return lista;
}

// Returns SQL text, not JSON: the trigger evaluates it for each row. With id as key plus nome,
// prefix NEW gives json_object('id', NEW.id, 'nome', NEW.nome), or json_object('id', NEW.id) when
// soChave is true.
QString jsonDaLinha(const QList<Coluna>& colunas, const QString& prefixo, bool soChave)
{
    QStringList itens;
    for (const Coluna& c : colunas) {
        // json_object raises an error on a BLOB value, which would make the user's own write fail
        // inside the trigger.
        if (c.blob || (soChave && !c.chave))
            continue;
        itens << QStringLiteral("'%1', %2.%1").arg(c.nome, prefixo);
    }
    // A table with no usable key column is identified by its rowid, so chave is never an empty
    // object.
    if (soChave && itens.isEmpty())
        itens << QStringLiteral("'rowid', %1.rowid").arg(prefixo);
    return QStringLiteral("json_object(") + itens.join(QLatin1String(", ")) + QLatin1Char(')');
}

// OR IGNORE keeps values already stored, so running this at a later opening does not switch
// capture off. A new database starts with '0', and its triggers stay silent until captura becomes
// '1'.
bool semearEstadoDaCaptura(QSqlDatabase& db, QString* erro)
{
    return executarSql(db,
        QStringLiteral("INSERT OR IGNORE INTO sync_estado (chave, valor) VALUES ('captura', '0'), "
                       "('computador', '0')"),
        erro);
}

// Can run again on an installed database: each step creates only what is absent or leaves existing
// rows alone. It stops at the first failure and opens no transaction itself, so undoing earlier
// steps is up to the caller.
bool instalarCaptura(QSqlDatabase& db, QString* erro)
{
    const QStringList tabelas{
        QStringLiteral("CREATE TABLE IF NOT EXISTS sync_ids (tabela VARCHAR(40) PRIMARY KEY, "
                       "proximo INTEGER NOT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS sync_estado (chave VARCHAR(40) PRIMARY KEY, "
                       "valor TEXT DEFAULT '')"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS sync_mudancas (id INTEGER PRIMARY KEY "
                       "AUTOINCREMENT, tabela VARCHAR(40) NOT NULL, chave TEXT NOT NULL, operacao "
                       "CHAR(1) NOT NULL, colunas TEXT DEFAULT '', mudaram TEXT DEFAULT '', "
                       "criada_em DATETIME DEFAULT '', lote_id VARCHAR(36) DEFAULT '', base_seq "
                       "INTEGER DEFAULT 0)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS sync_mudancas_lote ON sync_mudancas(lote_id)"),
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS sync_mudancas_chave ON sync_mudancas(tabela, chave)"),
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS sync_lotes_enviados (lote_id VARCHAR(36) PRIMARY "
            "KEY, seq INTEGER DEFAULT 0, criado_em DATETIME DEFAULT '')"),
    };
    for (const QString& sql : tabelas)
        if (!executarSql(db, sql, erro))
            return false;
    if (!semearEstadoDaCaptura(db, erro))
        return false;

    // Bancos de antes da base_seq.
    if (!adicionarColunaSeFaltar(db, QStringLiteral("sync_mudancas"), QStringLiteral("base_seq"),
            QStringLiteral("INTEGER DEFAULT 0"), erro))
        return false;

    // Installed triggers are read once and shared by the whole loop. A separate flag is needed
    // because an empty hash is also the valid answer for a database with no triggers yet.
    bool lidos = false;
    QHash<QString, QString> instalados = gatilhosInstalados(db, &lidos, erro);
    if (!lidos)
        return false;
    for (const QString& tabela : tabelasSincronizadas())
        if (!instalarGatilhos(db, instalados, tabela, erro))
            return false;
    return true;
}

} // namespace DbLocal
