/*
 * Brings an existing database up to date in numbered steps. passosMigracao hands out the table of
 * steps, each pairing a number and a description with a function that takes the connection,
 * returns false on failure and passes the reason through erro. Column steps go through
 * adicionarColunas, which looks at the table before altering it; index and data steps send their
 * SQL through executar in list order. Some steps use columns that earlier ones add, so the numeric
 * order matters. Nothing written here begins a transaction, so a step that stops midway is undone
 * only if the caller has one open.
 */
#include "DbLocal.h"
#include "Sql.h"

#include <QSqlRecord>

// Passos de migração 2 a 21 e 23 a 25 (o 22, dos modelos de documento, em MigracoesModelos.cpp). As
// tabelas que faltam já foram criadas na forma final antes destes passos (o 20 e o 25 criam a sua
// também, para valer sozinhos); eles só acrescentam colunas, criam índices e arrumam dados antigos.
// Cada passo de coluna pode rodar de novo sem efeito.
namespace {

// Both texts go unchanged into ALTER TABLE. SQLite accepts an added column only with a constant
// default, and a NOT NULL one needs a default that is not null, so a definition must respect that.
struct ColunaNova
{
    const char* nome;
    const char* definicao;
};

// Stops at the first column that fails. Columns added before it may already be in the table, and a
// new run passes over them because each one is checked separately.
bool adicionarColunas(
    QSqlDatabase& db, const char* tabela, std::initializer_list<ColunaNova> colunas, QString* erro)
{
    for (const ColunaNova& c : colunas) {
        if (!DbLocal::adicionarColunaSeFaltar(db, QString::fromLatin1(tabela),
                QString::fromLatin1(c.nome), QString::fromLatin1(c.definicao), erro))
            return false;
    }
    return true;
}

// Roda os comandos em ordem; para no primeiro que falhar. Os valores de cada
// comando vão ligados, na ordem dos `?`.
struct Comando
{
    QString sql;
    // The empty default lets a command without parameters, such as CREATE INDEX, be written as its
    // SQL alone.
    QVariantList valores = {};
};

bool executar(QSqlDatabase& db, std::initializer_list<Comando> comandos, QString* erro)
{
    for (const Comando& c : comandos) {
        if (!Sql::executar(db, c.sql, c.valores, erro))
            return false;
    }
    return true;
}

} // namespace

namespace DbLocal {

// SQLite has no IF NOT EXISTS for ADD COLUMN, so the current columns are listed first and a name
// already there counts as success. Table, column and definition are joined into the SQL because
// identifiers cannot be bound; pass only names written in the program.
bool adicionarColunaSeFaltar(QSqlDatabase& db, const QString& tabela, const QString& coluna,
    const QString& definicao, QString* erro)
{
    bool ok = false;
    QString motivo;
    const QList<QSqlRecord> colunas = Sql::linhas(
        db, QStringLiteral("PRAGMA table_info(") + tabela + QLatin1Char(')'), {}, &ok, &motivo);
    if (!ok) {
        if (erro)
            *erro = QStringLiteral("Não foi possível ler as colunas de %1: %2").arg(tabela, motivo);
        return false;
    }
    // This comparison is case-sensitive while SQLite's column names are not. Spell the name as the
    // table has it, or an existing column looks missing and the ALTER fails as a duplicate.
    for (const QSqlRecord& c : colunas)
        if (c.value(QStringLiteral("name")).toString() == coluna)
            return true;
    return Sql::executar(db,
        QStringLiteral("ALTER TABLE ") + tabela + QStringLiteral(" ADD COLUMN ") + coluna
            + QLatin1Char(' ') + definicao,
        {}, erro);
}

bool migrarV2(QSqlDatabase& db, QString* erro)
{
    // Rows already in the table read the declared default as soon as the column exists. SQLite
    // does not enforce the length in VARCHAR(10), so these sizes describe the data without
    // limiting it.
    return adicionarColunas(db, "nfse_notas",
        {{"email_situacao", "VARCHAR(10) DEFAULT ''"}, {"email_mensagem", "TEXT DEFAULT ''"},
            {"email_enviado_em", "DATETIME DEFAULT ''"},
            {"email_aviso_id", "VARCHAR(20) DEFAULT ''"}, {"email_prazo", "DATETIME DEFAULT ''"},
            {"email_chave", "VARCHAR(36) DEFAULT ''"}},
        erro);
}

// Both tables get the same pair of columns. Step 5 copies pix_tipo and pix_chave from each of
// them, so this step has to come first.
bool migrarV3(QSqlDatabase& db, QString* erro)
{
    for (const char* tabela : {"meu_cadastro", "grupos"}) {
        if (!adicionarColunas(db, tabela,
                {{"pix_tipo", "VARCHAR(10) DEFAULT ''"}, {"pix_chave", "VARCHAR(80) DEFAULT ''"}},
                erro))
            return false;
    }
    return true;
}

// An existing row starts with backup_nuvem_ativo at 0, so the migration itself does not switch it
// on.
bool migrarV4(QSqlDatabase& db, QString* erro)
{
    return adicionarColunas(db, "meu_cadastro",
        {{"backup_nuvem_ativo", "INTEGER DEFAULT 0"}, {"backup_chave_dados", "TEXT DEFAULT ''"},
            {"backup_chaveiro_versao", "INTEGER DEFAULT 0"},
            {"backup_ultimo_hash", "VARCHAR DEFAULT ''"},
            {"backup_ultimo_envio", "VARCHAR DEFAULT ''"}},
        erro);
}

// Primeiras contas de recebimento a partir das chaves PIX guardadas: a do
// escritório (primeira linha de meu_cadastro) e uma por condomínio com chave.
// Os ids vêm da própria tabela.
bool migrarV5(QSqlDatabase& db, QString* erro)
{
    // The office account gets id_grupo 0 and the others the id of their group. COALESCE treats a
    // NULL key like an empty one, and neither yields an account: an office with a key and three
    // condominiums, two of them with keys, give three rows. If the first office row has no key, a
    // later row is not used instead. These are plain INSERTs without the existence check of the
    // column steps, so the step is meant for a single run.
    return executar(db,
        {{QStringLiteral("INSERT INTO contas_recebimento "
                         "(id_grupo, nome, tipo, pix_tipo, pix_chave, padrao, ativo) "
                         "SELECT 0, ?, ?, pix_tipo, pix_chave, 1, 1 FROM meu_cadastro "
                         "WHERE id = (SELECT MIN(id) FROM meu_cadastro) "
                         "AND COALESCE(pix_chave, '') <> ''"),
             {QStringLiteral("PIX"), QStringLiteral("pix")}},
            {QStringLiteral("INSERT INTO contas_recebimento "
                            "(id_grupo, nome, tipo, pix_tipo, pix_chave, padrao, ativo) "
                            "SELECT id, ?, ?, pix_tipo, pix_chave, 1, 1 FROM grupos "
                            "WHERE tipo = ? AND COALESCE(pix_chave, '') <> '' ORDER BY id"),
                {QStringLiteral("PIX do condomínio"), QStringLiteral("pix"),
                    QStringLiteral("condominio")}}},
        erro);
}

// Defaults apply to existing rows too: each configuration already stored reads 2 for multa_pct and
// 1 for juros_mes_pct from here on.
bool migrarV6(QSqlDatabase& db, QString* erro)
{
    return adicionarColunas(db, "condominio_config",
        {{"multa_pct", "DECIMAL(5,2) DEFAULT 2"}, {"juros_mes_pct", "DECIMAL(5,2) DEFAULT 1"}},
        erro);
}

// Contracts stored before this step read 10 until someone writes another value, so changing this
// default changes what upgraded databases show for them.
bool migrarV7(QSqlDatabase& db, QString* erro)
{
    return adicionarColunas(db, "contratos", {{"taxa_adm_pct", "DECIMAL(5,2) DEFAULT 10"}}, erro);
}

// Old properties read 0 in all five columns, the same value as a property where 0 was entered.
bool migrarV8(QSqlDatabase& db, QString* erro)
{
    return adicionarColunas(db, "imoveis",
        {{"quartos", "INTEGER DEFAULT 0"}, {"suites", "INTEGER DEFAULT 0"},
            {"banheiros", "INTEGER DEFAULT 0"}, {"vagas", "INTEGER DEFAULT 0"},
            {"mobiliado", "INTEGER DEFAULT 0"}},
        erro);
}

bool migrarV9(QSqlDatabase& db, QString* erro)
{
    return adicionarColunas(db, "contratos",
        {{"garantia_valor", "DECIMAL(12,2) DEFAULT 0"}, {"garantia_vence", "DATE DEFAULT ''"}},
        erro);
}

bool migrarV10(QSqlDatabase& db, QString* erro)
{
    return adicionarColunas(
        db, "condominio_config", {{"cota_padrao", "DECIMAL(12,2) DEFAULT 0"}}, erro);
}

bool migrarV11(QSqlDatabase& db, QString* erro)
{
    // IF NOT EXISTS makes a repeat harmless, but it checks only the name: changing the columns of
    // an index here does nothing where that name already exists. In the two-column indexes the
    // order matters. With (situacao, vencimento), a query fixing situacao can walk a range of
    // vencimento inside it. The index on email_situacao needs the column from step 2.
    return executar(db,
        {{QStringLiteral("CREATE INDEX IF NOT EXISTS lanc_contrato ON lancamentos(id_contrato, "
                         "competencia)")},
            {QStringLiteral("CREATE INDEX IF NOT EXISTS lanc_cota ON lancamentos(id_cota, "
                            "competencia)")},
            {QStringLiteral("CREATE INDEX IF NOT EXISTS lanc_imovel ON lancamentos(id_imovel)")},
            {QStringLiteral("CREATE INDEX IF NOT EXISTS lanc_vencimento ON lancamentos(situacao, "
                            "vencimento)")},
            {QStringLiteral(
                "CREATE INDEX IF NOT EXISTS lanc_pago ON lancamentos(situacao, pago_em)")},
            {QStringLiteral(
                "CREATE INDEX IF NOT EXISTS contratos_situacao ON contratos(situacao)")},
            {QStringLiteral("CREATE INDEX IF NOT EXISTS contrato_pessoas_pessoa ON "
                            "contrato_pessoas(id_pessoa)")},
            {QStringLiteral("CREATE INDEX IF NOT EXISTS imovel_proprietarios_pessoa ON "
                            "imovel_proprietarios(id_pessoa)")},
            {QStringLiteral(
                "CREATE INDEX IF NOT EXISTS cotas_responsavel ON cotas(id_responsavel)")},
            {QStringLiteral("CREATE INDEX IF NOT EXISTS nfse_notas_email ON "
                            "nfse_notas(email_situacao)")},
            {QStringLiteral("CREATE INDEX IF NOT EXISTS atividades_acao ON atividades(acao, em)")}},
        erro);
}

bool migrarV12(QSqlDatabase& db, QString* erro)
{
    // The column must exist before the index that names it, and && keeps that order: if adding
    // fails, the CREATE INDEX is not tried and erro keeps the first reason. Old entries get
    // id_encargo 0 and repassar 1.
    return adicionarColunas(db, "lancamentos",
               {{"id_encargo", "INTEGER DEFAULT 0"}, {"repassar", "INTEGER DEFAULT 1"}}, erro)
        && executar(db,
            {{QStringLiteral("CREATE INDEX IF NOT EXISTS lanc_encargo ON "
                             "lancamentos(id_encargo, competencia)")}},
            erro);
}

bool migrarV13(QSqlDatabase& db, QString* erro)
{
    // The change to repasses is attempted only after all three contract columns are in place. A
    // failure between the two is picked up by running the step again, since columns already
    // present are skipped.
    return adicionarColunas(db, "contratos",
               {{"intermediacao_valor", "DECIMAL(12,2) DEFAULT 0"},
                   {"id_corretor", "INTEGER DEFAULT 0"},
                   {"corretor_pct", "DECIMAL(5,2) DEFAULT 0"}},
               erro)
        && adicionarColunas(db, "repasses", {{"intermediacao", "DECIMAL(12,2) DEFAULT 0"}}, erro);
}

bool migrarV14(QSqlDatabase& db, QString* erro)
{
    // Latitude and longitude default to 0 rather than NULL, so code reading them has to take 0 and
    // 0 as what a property has before any position is stored.
    return adicionarColunas(db, "imoveis",
        {{"salas", "INTEGER DEFAULT 0"}, {"area_total_m2", "DECIMAL(12,2) DEFAULT 0"},
            {"area_terreno_m2", "DECIMAL(12,2) DEFAULT 0"}, {"frente_m", "DECIMAL(10,2) DEFAULT 0"},
            {"situacao_obra", "VARCHAR(10) DEFAULT ''"}, {"obra_pct", "INTEGER DEFAULT 0"},
            {"entrega", "CHAR(7) DEFAULT ''"}, {"aceita", "VARCHAR DEFAULT ''"},
            {"caracteristicas", "TEXT DEFAULT ''"}, {"latitude", "DECIMAL(10,7) DEFAULT 0"},
            {"longitude", "DECIMAL(10,7) DEFAULT 0"}, {"id_captador", "INTEGER DEFAULT 0"},
            {"exclusividade_ate", "DATE DEFAULT ''"},
            {"comissao_venda_pct", "DECIMAL(5,2) DEFAULT 0"}},
        erro);
}

bool migrarV15(QSqlDatabase& db, QString* erro)
{
    return adicionarColunas(db, "vistoria_fotos", {{"id_foto_base", "CHAR(16) DEFAULT ''"}}, erro)
        && adicionarColunas(db, "vistorias", {{"id_doc_comparativo", "INTEGER DEFAULT 0"}}, erro)
        && adicionarColunas(
            db, "vistoria_campo_fotos", {{"foto_entrada", "CHAR(16) DEFAULT ''"}}, erro);
}

bool migrarV16(QSqlDatabase& db, QString* erro)
{
    // Ads that existed before the step become 'aluguel' with valor_venda 0, so they need no
    // separate UPDATE.
    return adicionarColunas(db, "anuncios",
        {{"negocio", "VARCHAR(14) DEFAULT 'aluguel'"}, {"valor_venda", "DECIMAL(14,2) DEFAULT 0"},
            {"pacote_venda", "VARCHAR(120) DEFAULT ''"}, {"id_corretor", "INTEGER DEFAULT 0"},
            {"corretor_creci", "VARCHAR(20) DEFAULT ''"}, {"destaque", "INTEGER DEFAULT 0"}},
        erro);
}

bool migrarV17(QSqlDatabase& db, QString* erro)
{
    return adicionarColunas(db, "grupos", {{"complemento", "VARCHAR DEFAULT ''"}}, erro);
}

// Todo contrato que já existe passa a ter o aluguel pago depois do mês.
bool migrarV18(QSqlDatabase& db, QString* erro)
{
    return adicionarColunas(
        db, "contratos", {{"forma_aluguel", "VARCHAR(12) DEFAULT 'vencido'"}}, erro);
}

// Tipo dos descontos do repasse; os antigos são classificados pela descrição
// e pelo que aponta para eles (chamados e contas a pagar são consertos).
bool migrarV19(QSqlDatabase& db, QString* erro)
{
    // These two words are both bound values and stored data. The column default below spells
    // 'outro' again, and the two must match, since later commands pick the rows still unclassified
    // by that word.
    const QString conserto = QStringLiteral("conserto");
    const QString outro = QStringLiteral("outro");
    // The order decides ties. The description is tried first: "IPTU e condomínio" becomes iptu,
    // and the condominium command skips it because its type is no longer outro. LIKE ignores case
    // for ASCII letters, so "IPTU" matches %iptu%. The command based on chamados has no type
    // condition and overrides any earlier result, while the one based on contas_pagar touches only
    // rows still at outro. So "IPTU" linked from chamados ends as conserto, but linked only from
    // contas_pagar it stays iptu.
    return adicionarColunas(
               db, "repasse_descontos", {{"tipo", "VARCHAR(12) DEFAULT 'outro'"}}, erro)
        && executar(db,
            {{QStringLiteral("UPDATE repasse_descontos SET tipo = ? WHERE descricao LIKE ?"),
                 {QStringLiteral("iptu"), QStringLiteral("%iptu%")}},
                {QStringLiteral("UPDATE repasse_descontos SET tipo = ? "
                                "WHERE tipo = ? AND descricao LIKE ?"),
                    {QStringLiteral("condominio"), outro, QStringLiteral("%condom%")}},
                {QStringLiteral("UPDATE repasse_descontos SET tipo = ? WHERE tipo = ? "
                                "AND (descricao LIKE ? OR descricao LIKE ? OR descricao LIKE ?)"),
                    {conserto, outro, QStringLiteral("%consert%"), QStringLiteral("%reparo%"),
                        QStringLiteral("%manuten%")}},
                {QStringLiteral("UPDATE repasse_descontos SET tipo = ? WHERE id IN "
                                "(SELECT id_desconto FROM chamados WHERE id_desconto > 0)"),
                    {conserto}},
                {QStringLiteral("UPDATE repasse_descontos SET tipo = ? WHERE tipo = ? AND id IN "
                                "(SELECT id_desconto FROM contas_pagar WHERE id_desconto > 0)"),
                    {conserto, outro}}},
            erro);
}

// Os meses em que a conta de uma recorrente foi apagada e não deve voltar.
bool migrarV20(QSqlDatabase& db, QString* erro)
{
    // O índice cobre a lista de documentos: ela não passa pelas páginas dos PDFs.
    return criarTabelaSeFaltar(db, QStringLiteral("contas_pagar_puladas"), erro)
        && executar(db,
            {{QStringLiteral("CREATE INDEX IF NOT EXISTS documentos_emitidos_lista ON "
                             "documentos_emitidos(id, contexto, id_registro, nome_arquivo, "
                             "tamanho, criado_em)")}},
            erro);
}

// O índice da ordem dos nomes das pessoas.
bool migrarV21(QSqlDatabase& db, QString* erro)
{
    // The outer braces are the command list and the inner ones a single Comando without bound
    // values.
    return executar(db, {{sqlIndiceChaveNome()}}, erro);
}

// As contagens e somas da tela de início e a procura do aluguel já lançado de
// cada contrato lidas só dos índices, sem ir a cada linha.
bool migrarV23(QSqlDatabase& db, QString* erro)
{
    // Three of these extend a step 11 index with more columns: lanc_vencimento_valor is (situacao,
    // vencimento) plus valor. A sum of valor for one situacao over a range of dates then finds
    // everything in the index. Adding another column to such a query sends SQLite back to the
    // table rows.
    return executar(db,
        {{QStringLiteral("CREATE INDEX IF NOT EXISTS lanc_vencimento_valor ON "
                         "lancamentos(situacao, vencimento, valor)")},
            {QStringLiteral("CREATE INDEX IF NOT EXISTS lanc_competencia_valor ON "
                            "lancamentos(competencia, situacao, valor)")},
            {QStringLiteral("CREATE INDEX IF NOT EXISTS lanc_pago_valor ON "
                            "lancamentos(situacao, pago_em, valor_pago)")},
            {QStringLiteral("CREATE INDEX IF NOT EXISTS lanc_contrato_tipo ON "
                            "lancamentos(id_contrato, competencia, tipo, situacao)")}},
        erro);
}

// As falhas dos avisos, a última tentativa de cada item e os lançamentos em
// aberto na ordem dos grupos da lista do dia (só as linhas em aberto, com o que
// a lista lê): sem eles a primeira busca dos avisos em cada banco os criava.
bool migrarV24(QSqlDatabase& db, QString* erro)
{
    // In avisos_log_item the four identifying columns come first and data_hora last, so the newest
    // attempt for an item sits at the end of its range. The last index is partial: SQLite can use
    // it only when the query's own condition implies situacao = 'aberto', and an entry leaves it
    // when its situacao changes.
    return executar(db,
        {{QStringLiteral(
             "CREATE INDEX IF NOT EXISTS avisos_log_falhas ON avisos_log(sucesso, data_hora)")},
            {QStringLiteral("CREATE INDEX IF NOT EXISTS avisos_log_item ON avisos_log("
                            "referencia, competencia, id_pessoa, canal, data_hora)")},
            {QStringLiteral("CREATE INDEX IF NOT EXISTS lanc_aberto_grupo ON lancamentos("
                            "situacao, id_pessoa, id_contrato, id_cota, competencia, vencimento, "
                            "valor, id_imovel) WHERE situacao = 'aberto'")}},
        erro);
}

// Os algarismos do CPF/CNPJ e do celular de cada pessoa para a busca. A tabela
// costuma ter vindo com as que faltavam; criada aqui, o passo vale sozinho.
bool migrarV25(QSqlDatabase& db, QString* erro)
{
    if (!criarTabelaSeFaltar(db, QStringLiteral("pessoas_busca"), erro))
        return false;
    // The fill is appended after the triggers, so it runs last, once the table and triggers are in
    // place.
    QList<QString> comandos = sqlGatilhosBuscaPessoas();
    comandos << sqlPreencherBuscaPessoas();
    QString falha;
    for (const QString& sql : comandos) {
        // On failure executarSql gives the database's reason followed by up to 300 characters of
        // the command, which shows which one of the list stopped.
        if (!executarSql(db, sql, &falha)) {
            if (erro)
                *erro = falha;
            return false;
        }
    }
    return true;
}

const QList<PassoMigracao>& passosMigracao()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The number is written out in each entry and does not come from its position; keep the
    // entries ascending, because step 5 reads columns from step 3 and step 11 indexes one from
    // step 2. Give a new step the next number, at the end.
    static const QList<PassoMigracao> passos = {
        {2, QStringLiteral("situação do e-mail da nota fiscal"), migrarV2},
        {3, QStringLiteral("chave PIX de quem recebe"), migrarV3},
        {4, QStringLiteral("backup na nuvem"), migrarV4},
        {5, QStringLiteral("contas de recebimento"), migrarV5},
        {6, QStringLiteral("multa e juros do condomínio"), migrarV6},
        {7, QStringLiteral("taxa de administração do contrato"), migrarV7},
        {8, QStringLiteral("características do imóvel"), migrarV8},
        {9, QStringLiteral("valor e validade da garantia"), migrarV9},
        {10, QStringLiteral("cota padrão do condomínio"), migrarV10},
        {11, QStringLiteral("índices das consultas"), migrarV11},
        {12, QStringLiteral("cobranças mensais do contrato"), migrarV12},
        {13, QStringLiteral("taxa de intermediação do contrato"), migrarV13},
        {14, QStringLiteral("imóvel para venda"), migrarV14},
        {15, QStringLiteral("comparação da vistoria de saída"), migrarV15},
        {16, QStringLiteral("anúncio à venda"), migrarV16},
        {17, QStringLiteral("complemento do prédio/condomínio"), migrarV17},
        {18, QStringLiteral("forma do aluguel do contrato (vencido ou antecipado)"), migrarV18},
        {19, QStringLiteral("tipo do desconto do repasse"), migrarV19},
        {20, QStringLiteral("meses pulados das contas recorrentes e lista de documentos"),
            migrarV20},
        {21, QStringLiteral("ordem dos nomes das pessoas"), migrarV21},
        {22, QStringLiteral("testemunhas nos modelos prontos de locação"), migrarV22},
        {23, QStringLiteral("índices das contas da tela de início"), migrarV23},
        {24, QStringLiteral("índices da busca dos avisos"), migrarV24},
        {25, QStringLiteral("busca das pessoas pelos algarismos"), migrarV25},
    };
    return passos;
}

} // namespace DbLocal
