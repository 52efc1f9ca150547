/*
 * Creates the tables that a SQLite database lacks, each with its indexes, triggers and starting
 * rows, from one fixed list of SQL texts. criarTabelas compares the list with sqlite_master and,
 * when a table is absent, walks the whole list inside a transaction of its own.
 * criarTabelaSeFaltar does this for a single table, inside a transaction the caller already has.
 * Both go through criarSeFaltar, which leaves an existing table alone, so the commands that
 * complete a table run only right after its CREATE. This depends on a failure rolling back the
 * CREATE as well. The list is the only shared state and does not change once built.
 */
#include "DbLocal.h"
#include "Transacao.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

// O esquema da versão 21 como dados: a lista de criação, na ordem em que as
// tabelas são criadas. Cada entrada tem a tabela, o seu CREATE TABLE e os
// comandos que vêm logo depois (índices e, em itens_cobranca, as linhas iniciais).
// Tabela que já existe fica como está: colunas e índices novos vêm das migrações.
namespace {

// One table of the schema as plain data. It has no constructor, so that each entry of the list can
// be written in braces as name, CREATE and following commands. The order of the fields is the
// order of those braces: a new field belongs at the end, with a default, or the texts of the
// existing entries would land in the wrong place.
struct EntradaEsquema
{
    // Has to match the name in `criar` letter for letter. sqlite_master keeps the name as the
    // CREATE wrote it and both lookups here compare with case. With "Pessoas" here and "pessoas"
    // in the SQL, temTodas would miss the table on every start, and criarTabelas would take the
    // write lock and repeat the commands of `depois` each time.
    QString tabela;
    // Runs only while the table is absent, so a column added to this text reaches new databases
    // alone; one that already has the table needs a migration step for the same column. SQLite
    // does not enforce the length in VARCHAR(18) or CHAR(2), and DECIMAL(12,2) gives the column
    // NUMERIC affinity without rounding anything. Whoever writes a value must bring it with the
    // right size and decimals.
    QString criar;
    // Run in this order after the CREATE; the empty default lets entries such as grupos stop at
    // two fields. Some unique indexes cover only part of the rows through their WHERE: in
    // contas_pagar_rec, two rows with id_recorrente 7 and the same competencia collide, while any
    // number with id_recorrente 0 may share a competencia. Dropping that WHERE would make the
    // second ordinary account of a competencia fail.
    QStringList depois = {};
};

// Builds the INSERT of one starting row of itens_cobranca from values already written as SQL. The
// argument enters the text as it is, without binding or escaping, so it must be a literal of the
// source, with its own quotes and seven values in the order of the named columns. "8, 'seguro',
// 'Seguro incêndio', 0, 0, 0, 8" gives id 8, codigo seguro, the three flags at 0 and ordem 8.
QString semente(const char* valores)
{
    // ativo and alterado_em are left out and take the defaults of the table, 1 and ''. OR IGNORE
    // passes over a row whose id or codigo is already taken, instead of failing the whole
    // creation. fromUtf8 is needed because names such as 'Condomínio' and 'Água' go beyond ASCII:
    // read as Latin-1, each accented letter would be stored as two wrong characters.
    return QStringLiteral("INSERT OR IGNORE INTO itens_cobranca (id, codigo, nome, "
                          "fica_com_proprietario, soma_nota_aluguel, base_taxa, ordem) VALUES (")
        + QString::fromUtf8(valores) + QLatin1Char(')');
}

// Built on the first call and then handed out by reference, so the DbLocal functions that supply
// the SQL of pessoas and pessoas_busca run at that moment and not while the program loads. Order
// counts: pessoas comes before pessoas_busca, whose triggers and filling command work on the
// people. No table declares a FOREIGN KEY, so SQLite does not check that an id_... column points
// to an existing row; many of them default to 0. An entry for a new table must come after the
// tables its commands use.
const QList<EntradaEsquema>& listaDeCriacao()
{
    // clang-format off
    static const QList<EntradaEsquema> lista = {
    {"meu_cadastro",
     R"(CREATE TABLE IF NOT EXISTS meu_cadastro (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        tipo_pessoa CHAR(2) DEFAULT 'PF',
        nome VARCHAR DEFAULT '',
        cpf_cnpj VARCHAR(18) DEFAULT '',
        creci VARCHAR(20) DEFAULT '',
        endereco VARCHAR DEFAULT '',
        nr VARCHAR(10) DEFAULT '',
        complemento VARCHAR DEFAULT '',
        bairro VARCHAR DEFAULT '',
        cep CHAR(10) DEFAULT '',
        cidade VARCHAR DEFAULT '',
        uf CHAR(2) DEFAULT '',
        telefone VARCHAR(20) DEFAULT '',
        celular VARCHAR(20) DEFAULT '',
        email VARCHAR DEFAULT '',
        inicio_uso DATE DEFAULT '',
        id_sistema CHAR(12) DEFAULT '',
        token_api VARCHAR DEFAULT '',
        logotipo TEXT DEFAULT '',
        pix_tipo VARCHAR(10) DEFAULT '',
        pix_chave VARCHAR(80) DEFAULT '',
        backup_nuvem_ativo INTEGER DEFAULT 0,
        backup_chave_dados TEXT DEFAULT '',
        backup_chaveiro_versao INTEGER DEFAULT 0,
        backup_ultimo_hash VARCHAR DEFAULT '',
        backup_ultimo_envio VARCHAR DEFAULT ''
    ))"},
    {"pessoas",
     R"(CREATE TABLE IF NOT EXISTS pessoas (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        tipo_pessoa CHAR(2) DEFAULT 'PF',
        nome VARCHAR NOT NULL DEFAULT '',
        cpf_cnpj VARCHAR(18) DEFAULT '',
        rg_ie VARCHAR(30) DEFAULT '',
        nascimento DATE DEFAULT '',
        estado_civil VARCHAR(20) DEFAULT '',
        profissao VARCHAR DEFAULT '',
        nacionalidade VARCHAR(30) DEFAULT 'brasileira',
        endereco VARCHAR DEFAULT '',
        nr VARCHAR(10) DEFAULT '',
        complemento VARCHAR DEFAULT '',
        bairro VARCHAR DEFAULT '',
        cep CHAR(10) DEFAULT '',
        cidade VARCHAR DEFAULT '',
        uf CHAR(2) DEFAULT '',
        telefone VARCHAR(20) DEFAULT '',
        celular VARCHAR(25) DEFAULT '',
        email VARCHAR DEFAULT '',
        avisar_email INTEGER DEFAULT 1,
        avisar_whats INTEGER DEFAULT 1,
        observacoes TEXT DEFAULT '',
        ativo INTEGER DEFAULT 1,
        criado_em DATETIME DEFAULT ''
    ))",
     {
         "CREATE INDEX IF NOT EXISTS pessoas_nome ON pessoas(nome)",
         "CREATE INDEX IF NOT EXISTS pessoas_cpf_cnpj ON pessoas(cpf_cnpj)",
         DbLocal::sqlIndiceChaveNome(),
     }},
    {"pessoas_busca",
     R"(CREATE TABLE IF NOT EXISTS pessoas_busca (
        id_pessoa INTEGER PRIMARY KEY,
        nome VARCHAR,
        cpf_cnpj VARCHAR,
        email VARCHAR,
        cidade VARCHAR,
        cpf_digitos TEXT,
        celular_digitos TEXT
    ))",
     DbLocal::sqlGatilhosBuscaPessoas() + QStringList{DbLocal::sqlPreencherBuscaPessoas()}},
    {"grupos",
     R"(CREATE TABLE IF NOT EXISTS grupos (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        tipo VARCHAR(12) NOT NULL DEFAULT 'predio',
        nome VARCHAR NOT NULL DEFAULT '',
        cnpj VARCHAR(18) DEFAULT '',
        endereco VARCHAR DEFAULT '',
        nr VARCHAR(10) DEFAULT '',
        complemento VARCHAR DEFAULT '',
        bairro VARCHAR DEFAULT '',
        cep CHAR(10) DEFAULT '',
        cidade VARCHAR DEFAULT '',
        uf CHAR(2) DEFAULT '',
        id_sindico INTEGER DEFAULT 0,
        dia_vencimento INTEGER DEFAULT 10,
        observacoes TEXT DEFAULT '',
        ativo INTEGER DEFAULT 1,
        pix_tipo VARCHAR(10) DEFAULT '',
        pix_chave VARCHAR(80) DEFAULT ''
    ))"},
    {"imoveis",
     R"(CREATE TABLE IF NOT EXISTS imoveis (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        id_grupo INTEGER DEFAULT 0,
        tipo VARCHAR(20) NOT NULL DEFAULT 'sala',
        identificacao VARCHAR NOT NULL DEFAULT '',
        endereco VARCHAR DEFAULT '',
        nr VARCHAR(10) DEFAULT '',
        complemento VARCHAR DEFAULT '',
        bairro VARCHAR DEFAULT '',
        cep CHAR(10) DEFAULT '',
        cidade VARCHAR DEFAULT '',
        uf CHAR(2) DEFAULT '',
        area_m2 DECIMAL(12,2) DEFAULT 0,
        quartos INTEGER DEFAULT 0,
        suites INTEGER DEFAULT 0,
        banheiros INTEGER DEFAULT 0,
        vagas INTEGER DEFAULT 0,
        mobiliado INTEGER DEFAULT 0,
        salas INTEGER DEFAULT 0,
        area_total_m2 DECIMAL(12,2) DEFAULT 0,
        area_terreno_m2 DECIMAL(12,2) DEFAULT 0,
        frente_m DECIMAL(10,2) DEFAULT 0,
        situacao_obra VARCHAR(10) DEFAULT '',
        obra_pct INTEGER DEFAULT 0,
        entrega CHAR(7) DEFAULT '',
        aceita VARCHAR DEFAULT '',
        caracteristicas TEXT DEFAULT '',
        latitude DECIMAL(10,7) DEFAULT 0,
        longitude DECIMAL(10,7) DEFAULT 0,
        id_captador INTEGER DEFAULT 0,
        exclusividade_ate DATE DEFAULT '',
        comissao_venda_pct DECIMAL(5,2) DEFAULT 0,
        matricula VARCHAR(40) DEFAULT '',
        inscricao_iptu VARCHAR(40) DEFAULT '',
        fracao_ideal DECIMAL(12,6) DEFAULT 0,
        observacoes TEXT DEFAULT '',
        ativo INTEGER DEFAULT 1
    ))",
     {
         "CREATE INDEX IF NOT EXISTS imoveis_grupo ON imoveis(id_grupo)",
     }},
    {"imovel_proprietarios",
     R"(CREATE TABLE IF NOT EXISTS imovel_proprietarios (
        id_imovel INTEGER NOT NULL,
        id_pessoa INTEGER NOT NULL,
        percentual DECIMAL(6,2) DEFAULT 100,
        PRIMARY KEY (id_imovel, id_pessoa)
    ))",
     {
         "CREATE INDEX IF NOT EXISTS imovel_proprietarios_pessoa ON imovel_proprietarios(id_pessoa)",
     }},
    {"contratos",
     R"(CREATE TABLE IF NOT EXISTS contratos (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        id_imovel INTEGER NOT NULL,
        finalidade VARCHAR(12) DEFAULT 'residencial',
        inicio DATE DEFAULT '',
        fim DATE DEFAULT '',
        prazo_meses INTEGER DEFAULT 12,
        valor_aluguel DECIMAL(12,2) DEFAULT 0,
        dia_vencimento INTEGER DEFAULT 10,
        indice_reajuste VARCHAR(10) DEFAULT 'IGP-M',
        mes_reajuste INTEGER DEFAULT 0,
        ultimo_reajuste DATE DEFAULT '',
        garantia_tipo VARCHAR(20) DEFAULT '',
        garantia_descricao TEXT DEFAULT '',
        garantia_valor DECIMAL(12,2) DEFAULT 0,
        garantia_vence DATE DEFAULT '',
        multa_atraso_pct DECIMAL(6,2) DEFAULT 10,
        juros_mes_pct DECIMAL(6,2) DEFAULT 1,
        taxa_adm_pct DECIMAL(5,2) DEFAULT 10,
        forma_aluguel VARCHAR(12) DEFAULT 'vencido',
        intermediacao_valor DECIMAL(12,2) DEFAULT 0,
        id_corretor INTEGER DEFAULT 0,
        corretor_pct DECIMAL(5,2) DEFAULT 0,
        situacao VARCHAR(12) DEFAULT 'ativo',
        encerrado_em DATE DEFAULT '',
        observacoes TEXT DEFAULT ''
    ))",
     {
         "CREATE INDEX IF NOT EXISTS contratos_imovel ON contratos(id_imovel)",
         "CREATE INDEX IF NOT EXISTS contratos_situacao ON contratos(situacao)",
     }},
    {"contrato_pessoas",
     R"(CREATE TABLE IF NOT EXISTS contrato_pessoas (
        id_contrato INTEGER NOT NULL,
        id_pessoa INTEGER NOT NULL,
        papel VARCHAR(12) NOT NULL DEFAULT 'locatario',
        PRIMARY KEY (id_contrato, id_pessoa, papel)
    ))",
     {
         "CREATE INDEX IF NOT EXISTS contrato_pessoas_pessoa ON contrato_pessoas(id_pessoa)",
     }},
    {"assinaturas",
     R"(CREATE TABLE IF NOT EXISTS assinaturas (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        id_documento INTEGER NOT NULL,
        autentique_id VARCHAR(80) DEFAULT '',
        nome VARCHAR DEFAULT '',
        signatarios TEXT DEFAULT '',
        total INTEGER DEFAULT 0,
        assinados INTEGER DEFAULT 0,
        situacao VARCHAR(12) DEFAULT 'aguardando',
        teste INTEGER DEFAULT 0,
        enviado_em DATETIME DEFAULT '',
        conferido_em DATETIME DEFAULT '',
        assinado_em DATETIME DEFAULT '',
        id_documento_assinado INTEGER DEFAULT 0,
        mensagem TEXT DEFAULT ''
    ))",
     {
         "CREATE INDEX IF NOT EXISTS assinaturas_documento ON assinaturas(id_documento)",
         "CREATE INDEX IF NOT EXISTS assinaturas_situacao ON assinaturas(situacao)",
     }},
    {"vendas",
     R"(CREATE TABLE IF NOT EXISTS vendas (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        id_imovel INTEGER NOT NULL,
        id_comprador INTEGER DEFAULT 0,
        valor DECIMAL(14,2) DEFAULT 0,
        forma_pagamento VARCHAR(20) DEFAULT 'avista',
        sinal_valor DECIMAL(14,2) DEFAULT 0,
        etapa VARCHAR(12) DEFAULT 'proposta',
        proposta_em DATE DEFAULT '',
        aceita_em DATE DEFAULT '',
        sinal_em DATE DEFAULT '',
        contrato_em DATE DEFAULT '',
        escritura_em DATE DEFAULT '',
        concluida_em DATE DEFAULT '',
        desistencia_em DATE DEFAULT '',
        comissao_pct DECIMAL(5,2) DEFAULT 6,
        comissao_paga_por VARCHAR(10) DEFAULT 'vendedor',
        id_corretor INTEGER DEFAULT 0,
        corretor_pct DECIMAL(5,2) DEFAULT 0,
        comissao_recebida_em DATE DEFAULT '',
        observacoes TEXT DEFAULT '',
        criado_em DATETIME DEFAULT ''
    ))",
     {
         "CREATE INDEX IF NOT EXISTS vendas_etapa ON vendas(etapa)",
         "CREATE INDEX IF NOT EXISTS vendas_comissao ON vendas(comissao_recebida_em)",
     }},
    {"venda_andamento",
     R"(CREATE TABLE IF NOT EXISTS venda_andamento (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        id_venda INTEGER NOT NULL,
        em DATETIME DEFAULT '',
        login VARCHAR DEFAULT '',
        texto TEXT DEFAULT ''
    ))",
     {
         "CREATE INDEX IF NOT EXISTS venda_andamento_venda ON venda_andamento(id_venda)",
     }},
    {"chamados",
     R"(CREATE TABLE IF NOT EXISTS chamados (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        id_imovel INTEGER NOT NULL,
        id_contrato INTEGER DEFAULT 0,
        id_solicitante INTEGER DEFAULT 0,
        aberto_em DATE DEFAULT '',
        categoria VARCHAR(20) DEFAULT 'outros',
        prioridade VARCHAR(10) DEFAULT 'normal',
        descricao TEXT DEFAULT '',
        situacao VARCHAR(12) DEFAULT 'aberto',
        agendado_para DATE DEFAULT '',
        prestador VARCHAR DEFAULT '',
        concluido_em DATE DEFAULT '',
        custo DECIMAL(12,2) DEFAULT 0,
        quem_paga VARCHAR(12) DEFAULT 'proprietario',
        id_lancamento INTEGER DEFAULT 0,
        id_desconto INTEGER DEFAULT 0,
        competencia_desconto CHAR(7) DEFAULT '',
        criado_em DATETIME DEFAULT ''
    ))",
     {
         "CREATE INDEX IF NOT EXISTS chamados_situacao ON chamados(situacao)",
         "CREATE INDEX IF NOT EXISTS chamados_imovel ON chamados(id_imovel)",
     }},
    {"chamado_andamento",
     R"(CREATE TABLE IF NOT EXISTS chamado_andamento (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        id_chamado INTEGER NOT NULL,
        em DATETIME DEFAULT '',
        login VARCHAR DEFAULT '',
        texto TEXT DEFAULT ''
    ))",
     {
         "CREATE INDEX IF NOT EXISTS chamado_andamento_chamado ON chamado_andamento(id_chamado)",
     }},
    {"contrato_encargos",
     R"(CREATE TABLE IF NOT EXISTS contrato_encargos (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        id_contrato INTEGER NOT NULL,
        tipo VARCHAR(12) NOT NULL DEFAULT 'extra',
        descricao VARCHAR DEFAULT '',
        valor DECIMAL(12,2) DEFAULT 0,
        inicio CHAR(7) DEFAULT '',
        parcelas INTEGER DEFAULT 0,
        repassar INTEGER DEFAULT 1
    ))",
     {
         "CREATE INDEX IF NOT EXISTS contrato_encargos_contrato ON contrato_encargos(id_contrato)",
     }},
    {"cotas",
     R"(CREATE TABLE IF NOT EXISTS cotas (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        id_imovel INTEGER NOT NULL,
        id_responsavel INTEGER NOT NULL,
        calculo VARCHAR(10) DEFAULT 'fixo',
        valor_fixo DECIMAL(12,2) DEFAULT 0,
        ativo INTEGER DEFAULT 1
    ))",
     {
         "CREATE INDEX IF NOT EXISTS cotas_imovel ON cotas(id_imovel)",
         "CREATE INDEX IF NOT EXISTS cotas_responsavel ON cotas(id_responsavel)",
     }},
    {"lancamentos",
     R"(CREATE TABLE IF NOT EXISTS lancamentos (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        competencia CHAR(7) NOT NULL,
        id_pessoa INTEGER NOT NULL,
        id_imovel INTEGER DEFAULT 0,
        id_contrato INTEGER DEFAULT 0,
        id_cota INTEGER DEFAULT 0,
        tipo VARCHAR(12) NOT NULL DEFAULT 'aluguel',
        descricao VARCHAR DEFAULT '',
        valor DECIMAL(12,2) DEFAULT 0,
        vencimento DATE DEFAULT '',
        situacao VARCHAR(10) DEFAULT 'aberto',
        pago_em DATE DEFAULT '',
        valor_pago DECIMAL(12,2) DEFAULT 0,
        forma_pagamento VARCHAR(20) DEFAULT '',
        criado_em DATETIME DEFAULT '',
        id_encargo INTEGER DEFAULT 0,
        repassar INTEGER DEFAULT 1
    ))",
     {
         "CREATE INDEX IF NOT EXISTS lanc_competencia ON lancamentos(competencia)",
         "CREATE INDEX IF NOT EXISTS lanc_encargo ON lancamentos(id_encargo, competencia)",
         "CREATE INDEX IF NOT EXISTS lanc_pessoa ON lancamentos(id_pessoa, situacao)",
         "CREATE INDEX IF NOT EXISTS lanc_contrato ON lancamentos(id_contrato, competencia)",
         "CREATE INDEX IF NOT EXISTS lanc_cota ON lancamentos(id_cota, competencia)",
         "CREATE INDEX IF NOT EXISTS lanc_imovel ON lancamentos(id_imovel)",
         "CREATE INDEX IF NOT EXISTS lanc_vencimento ON lancamentos(situacao, vencimento)",
         "CREATE INDEX IF NOT EXISTS lanc_pago ON lancamentos(situacao, pago_em)",
         "CREATE INDEX IF NOT EXISTS lanc_vencimento_valor ON lancamentos(situacao, vencimento, "
         "valor)",
         "CREATE INDEX IF NOT EXISTS lanc_competencia_valor ON lancamentos(competencia, situacao, "
         "valor)",
         "CREATE INDEX IF NOT EXISTS lanc_pago_valor ON lancamentos(situacao, pago_em, valor_pago)",
         "CREATE INDEX IF NOT EXISTS lanc_contrato_tipo ON lancamentos(id_contrato, competencia, "
         "tipo, situacao)",
         "CREATE INDEX IF NOT EXISTS lanc_aberto_grupo ON lancamentos(situacao, id_pessoa, "
         "id_contrato, id_cota, competencia, vencimento, valor, id_imovel) WHERE situacao = "
         "'aberto'",
     }},
    {"nfse_config",
     R"(CREATE TABLE IF NOT EXISTS nfse_config (
        id_grupo INTEGER PRIMARY KEY,
        ambiente CHAR(1) DEFAULT '2',
        certificado_arquivo TEXT DEFAULT '',
        cod_municipio CHAR(7) DEFAULT '',
        serie VARCHAR(5) DEFAULT '1',
        proximo_teste INTEGER DEFAULT 1,
        proximo_producao INTEGER DEFAULT 1,
        descricao_modelo TEXT DEFAULT '',
        ctrib_nac CHAR(6) DEFAULT '990501',
        cst CHAR(3) DEFAULT '410',
        c_class_trib CHAR(6) DEFAULT '410012'
    ))"},
    {"nfse_prestador",
     R"(CREATE TABLE IF NOT EXISTS nfse_prestador (
        id_grupo INTEGER PRIMARY KEY,
        inscricao_municipal VARCHAR(20) DEFAULT '',
        op_simp_nac CHAR(1) DEFAULT '1',
        reg_ap_trib_sn CHAR(1) DEFAULT '1',
        reg_esp_trib CHAR(1) DEFAULT '0',
        aliquota_iss VARCHAR(8) DEFAULT '',
        p_tot_trib_sn VARCHAR(8) DEFAULT ''
    ))"},
    {"nfse_notas",
     R"(CREATE TABLE IF NOT EXISTS nfse_notas (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        id_grupo INTEGER NOT NULL,
        id_cota INTEGER NOT NULL,
        id_pessoa INTEGER DEFAULT 0,
        competencia CHAR(7) NOT NULL,
        ambiente CHAR(1) NOT NULL,
        valor DECIMAL(12,2) DEFAULT 0,
        serie VARCHAR(5) DEFAULT '',
        n_dps VARCHAR(15) DEFAULT '',
        id_dps VARCHAR(45) DEFAULT '',
        situacao VARCHAR(12) DEFAULT 'pendente',
        mensagens TEXT DEFAULT '',
        descricao TEXT DEFAULT '',
        lancamentos TEXT DEFAULT '',
        chave_acesso VARCHAR(50) DEFAULT '',
        dps_xml TEXT DEFAULT '',
        nfse_xml_gz_b64 TEXT DEFAULT '',
        criado_em DATETIME DEFAULT '',
        emitida_em DATETIME DEFAULT '',
        cancelada_em DATETIME DEFAULT '',
        cancelamento_motivo TEXT DEFAULT '',
        cancelamento_xml_gz_b64 TEXT DEFAULT '',
        email_situacao VARCHAR(10) DEFAULT '',
        email_mensagem TEXT DEFAULT '',
        email_enviado_em DATETIME DEFAULT '',
        email_aviso_id VARCHAR(20) DEFAULT '',
        email_prazo DATETIME DEFAULT '',
        email_chave VARCHAR(36) DEFAULT ''
    ))",
     {
         "CREATE INDEX IF NOT EXISTS nfse_notas_comp ON nfse_notas(id_grupo, competencia, ambiente)",
         "CREATE INDEX IF NOT EXISTS nfse_notas_cota ON nfse_notas(id_cota)",
         "CREATE INDEX IF NOT EXISTS nfse_notas_email ON nfse_notas(email_situacao)",
     }},
    {"avisos_log",
     R"(CREATE TABLE IF NOT EXISTS avisos_log (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        data_hora DATETIME NOT NULL,
        tipo VARCHAR(10) NOT NULL,
        canal VARCHAR(10) NOT NULL,
        referencia VARCHAR(20) NOT NULL,
        competencia CHAR(7) NOT NULL,
        id_pessoa INTEGER DEFAULT 0,
        destino VARCHAR DEFAULT '',
        valor DECIMAL(12,2) DEFAULT 0,
        sucesso INTEGER DEFAULT 0,
        detalhe TEXT DEFAULT '',
        aviso_id VARCHAR(20) DEFAULT ''
    ))",
     {
         "CREATE INDEX IF NOT EXISTS avisos_log_data ON avisos_log(data_hora)",
         "CREATE INDEX IF NOT EXISTS avisos_log_falhas ON avisos_log(sucesso, data_hora)",
         "CREATE INDEX IF NOT EXISTS avisos_log_item ON avisos_log(referencia, competencia, "
         "id_pessoa, canal, data_hora)",
     }},
    {"avisos_controle",
     R"(CREATE TABLE IF NOT EXISTS avisos_controle (
        tipo VARCHAR(10) NOT NULL,
        referencia VARCHAR(20) NOT NULL,
        competencia CHAR(7) NOT NULL,
        ultimo_em DATETIME NOT NULL,
        PRIMARY KEY (tipo, referencia, competencia)
    ))"},
    {"repasses",
     R"(CREATE TABLE IF NOT EXISTS repasses (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        competencia CHAR(7) NOT NULL,
        id_contrato INTEGER NOT NULL,
        id_pessoa INTEGER NOT NULL,
        percentual DECIMAL(6,2) DEFAULT 100,
        recebido DECIMAL(12,2) DEFAULT 0,
        base_taxa DECIMAL(12,2) DEFAULT 0,
        taxa_pct DECIMAL(5,2) DEFAULT 0,
        taxa_valor DECIMAL(12,2) DEFAULT 0,
        descontos DECIMAL(12,2) DEFAULT 0,
        intermediacao DECIMAL(12,2) DEFAULT 0,
        valor DECIMAL(12,2) DEFAULT 0,
        repassado_em DATE DEFAULT '',
        forma VARCHAR(20) DEFAULT '',
        observacao TEXT DEFAULT '',
        criado_em DATETIME DEFAULT ''
    ))",
     {
         "CREATE UNIQUE INDEX IF NOT EXISTS repasses_item ON repasses(competencia, id_contrato, id_pessoa)",
     }},
    {"repasse_descontos",
     R"(CREATE TABLE IF NOT EXISTS repasse_descontos (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        competencia CHAR(7) NOT NULL,
        id_contrato INTEGER NOT NULL,
        descricao VARCHAR(120) NOT NULL,
        valor DECIMAL(12,2) DEFAULT 0,
        criado_em DATETIME DEFAULT '',
        tipo VARCHAR(12) DEFAULT 'outro'
    ))",
     {
         "CREATE INDEX IF NOT EXISTS repasse_descontos_mes ON repasse_descontos(competencia, id_contrato)",
     }},
    {"anuncios",
     R"(CREATE TABLE IF NOT EXISTS anuncios (
        id_imovel INTEGER PRIMARY KEY,
        situacao VARCHAR(10) DEFAULT 'rascunho',
        titulo VARCHAR(120) DEFAULT '',
        descricao TEXT DEFAULT '',
        tipo VARCHAR(20) DEFAULT '',
        finalidade VARCHAR(12) DEFAULT 'residencial',
        valor_aluguel DECIMAL(12,2) DEFAULT 0,
        valor_condominio DECIMAL(12,2) DEFAULT 0,
        valor_iptu DECIMAL(12,2) DEFAULT 0,
        aceita_animais INTEGER DEFAULT 0,
        mostrar_endereco INTEGER DEFAULT 0,
        negocio VARCHAR(14) DEFAULT 'aluguel',
        valor_venda DECIMAL(14,2) DEFAULT 0,
        pacote_venda VARCHAR(120) DEFAULT '',
        id_corretor INTEGER DEFAULT 0,
        corretor_creci VARCHAR(20) DEFAULT '',
        destaque INTEGER DEFAULT 0,
        codigo_ibge CHAR(7) DEFAULT '',
        codigo VARCHAR(12) DEFAULT '',
        url VARCHAR DEFAULT '',
        situacao_servidor VARCHAR(20) DEFAULT '',
        no_portal INTEGER DEFAULT 0,
        motivo_fora_do_portal VARCHAR(40) DEFAULT '',
        alterado_em DATETIME DEFAULT '',
        enviado_em DATETIME DEFAULT ''
    ))"},
    {"vistorias",
     R"(CREATE TABLE IF NOT EXISTS vistorias (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        id_contrato INTEGER NOT NULL,
        tipo VARCHAR(14) NOT NULL DEFAULT 'entrada',
        data DATE DEFAULT '',
        vistoriador VARCHAR(120) DEFAULT '',
        acompanhante VARCHAR(120) DEFAULT '',
        leitura_agua VARCHAR(20) DEFAULT '',
        leitura_luz VARCHAR(20) DEFAULT '',
        leitura_gas VARCHAR(20) DEFAULT '',
        chaves TEXT DEFAULT '',
        observacoes TEXT DEFAULT '',
        id_base INTEGER DEFAULT 0,
        concluida INTEGER DEFAULT 0,
        id_doc_comparativo INTEGER DEFAULT 0,
        criado_em DATETIME DEFAULT ''
    ))",
     {
         "CREATE INDEX IF NOT EXISTS vistorias_contrato ON vistorias(id_contrato)",
     }},
    {"vistoria_comodos",
     R"(CREATE TABLE IF NOT EXISTS vistoria_comodos (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        id_vistoria INTEGER NOT NULL,
        ordem INTEGER DEFAULT 0,
        nome VARCHAR(60) NOT NULL DEFAULT ''
    ))",
     {
         "CREATE INDEX IF NOT EXISTS vistoria_comodos_v ON vistoria_comodos(id_vistoria)",
     }},
    {"vistoria_itens",
     R"(CREATE TABLE IF NOT EXISTS vistoria_itens (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        id_comodo INTEGER NOT NULL,
        ordem INTEGER DEFAULT 0,
        nome VARCHAR(80) NOT NULL DEFAULT '',
        estado VARCHAR(10) DEFAULT '',
        observacao TEXT DEFAULT '',
        valor_reparo DECIMAL(12,2) DEFAULT 0
    ))",
     {
         "CREATE INDEX IF NOT EXISTS vistoria_itens_c ON vistoria_itens(id_comodo)",
     }},
    {"contas_pagar",
     R"(CREATE TABLE IF NOT EXISTS contas_pagar (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        descricao VARCHAR(120) NOT NULL DEFAULT '',
        id_pessoa INTEGER DEFAULT 0,
        categoria VARCHAR(12) DEFAULT 'fornecedor',
        vencimento DATE DEFAULT '',
        valor DECIMAL(12,2) DEFAULT 0,
        id_imovel INTEGER DEFAULT 0,
        id_contrato INTEGER DEFAULT 0,
        competencia CHAR(7) DEFAULT '',
        descontar_repasse INTEGER DEFAULT 0,
        id_desconto INTEGER DEFAULT 0,
        chave_repasse VARCHAR(40) DEFAULT '',
        id_recorrente INTEGER DEFAULT 0,
        pago_em DATE DEFAULT '',
        valor_pago DECIMAL(12,2) DEFAULT 0,
        forma VARCHAR(20) DEFAULT '',
        id_doc_comprovante INTEGER DEFAULT 0,
        observacoes TEXT DEFAULT '',
        criado_em DATETIME DEFAULT ''
    ))",
     {
         "CREATE INDEX IF NOT EXISTS contas_pagar_venc ON contas_pagar(pago_em, vencimento)",
         "CREATE UNIQUE INDEX IF NOT EXISTS contas_pagar_rec ON contas_pagar(id_recorrente, competencia) WHERE id_recorrente > 0",
         "CREATE UNIQUE INDEX IF NOT EXISTS contas_pagar_repasse ON contas_pagar(chave_repasse) WHERE chave_repasse <> ''",
     }},
    {"contas_pagar_recorrentes",
     R"(CREATE TABLE IF NOT EXISTS contas_pagar_recorrentes (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        descricao VARCHAR(120) NOT NULL DEFAULT '',
        id_pessoa INTEGER DEFAULT 0,
        categoria VARCHAR(12) DEFAULT 'escritorio',
        valor DECIMAL(12,2) DEFAULT 0,
        dia INTEGER DEFAULT 10,
        id_imovel INTEGER DEFAULT 0,
        desde CHAR(7) DEFAULT '',
        ate CHAR(7) DEFAULT '',
        ativo INTEGER DEFAULT 1,
        criado_em DATETIME DEFAULT ''
    ))"},
    {"contas_pagar_puladas",
     R"(CREATE TABLE IF NOT EXISTS contas_pagar_puladas (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        id_recorrente INTEGER NOT NULL DEFAULT 0,
        competencia CHAR(7) NOT NULL DEFAULT ''
    ))",
     {
         "CREATE UNIQUE INDEX IF NOT EXISTS contas_pagar_puladas_mes ON contas_pagar_puladas(id_recorrente, competencia)",
     }},
    {"imovel_caracteristicas",
     R"(CREATE TABLE IF NOT EXISTS imovel_caracteristicas (
        codigo VARCHAR(30) PRIMARY KEY,
        nome VARCHAR(40) NOT NULL DEFAULT '',
        ordem INTEGER DEFAULT 0,
        ativo INTEGER DEFAULT 1
    ))"},
    {"portal_acessos",
     R"(CREATE TABLE IF NOT EXISTS portal_acessos (
        id_acesso VARCHAR(40) PRIMARY KEY,
        papel VARCHAR(10) NOT NULL DEFAULT 'inquilino',
        id_pessoa INTEGER DEFAULT 0,
        id_contrato INTEGER DEFAULT 0,
        link TEXT DEFAULT '',
        expira_em TEXT DEFAULT '',
        criado_em DATETIME DEFAULT '',
        revogado INTEGER DEFAULT 0
    ))"},
    {"chamados_portal",
     R"(CREATE TABLE IF NOT EXISTS chamados_portal (
        id_chamado INTEGER PRIMARY KEY,
        id_portal VARCHAR(40) DEFAULT '',
        fotos TEXT DEFAULT '',
        id_autorizacao VARCHAR(40) DEFAULT '',
        autorizacao VARCHAR(14) DEFAULT '',
        autorizacao_comentario TEXT DEFAULT '',
        autorizacao_em DATETIME DEFAULT '',
        ultima_situacao VARCHAR(20) DEFAULT ''
    ))",
     {
         "CREATE INDEX IF NOT EXISTS chamados_portal_id ON chamados_portal(id_portal)",
     }},
    {"crm_interessados",
     R"(CREATE TABLE IF NOT EXISTS crm_interessados (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        nome VARCHAR(120) NOT NULL DEFAULT '',
        celular VARCHAR(25) DEFAULT '',
        email VARCHAR DEFAULT '',
        contato_preferido VARCHAR(10) DEFAULT 'whatsapp',
        origem VARCHAR(12) DEFAULT 'balcao',
        negocio VARCHAR(14) DEFAULT 'aluguel',
        etapa VARCHAR(10) DEFAULT 'novo',
        id_corretor INTEGER DEFAULT 0,
        id_pessoa INTEGER DEFAULT 0,
        id_imovel_interesse INTEGER DEFAULT 0,
        tipos VARCHAR DEFAULT '',
        cidade VARCHAR DEFAULT '',
        uf CHAR(2) DEFAULT '',
        bairros VARCHAR DEFAULT '',
        valor_min DECIMAL(14,2) DEFAULT 0,
        valor_max DECIMAL(14,2) DEFAULT 0,
        quartos INTEGER DEFAULT 0,
        vagas INTEGER DEFAULT 0,
        observacoes TEXT DEFAULT '',
        motivo_perda VARCHAR(120) DEFAULT '',
        consentimento_em DATETIME DEFAULT '',
        consentimento_texto TEXT DEFAULT '',
        id_servidor VARCHAR(40) DEFAULT '',
        criado_em DATETIME DEFAULT '',
        atualizado_em DATETIME DEFAULT ''
    ))",
     {
         "CREATE INDEX IF NOT EXISTS crm_interessados_etapa ON crm_interessados(etapa)",
     }},
    {"crm_atividades",
     R"(CREATE TABLE IF NOT EXISTS crm_atividades (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        id_interessado INTEGER NOT NULL,
        em DATETIME DEFAULT '',
        tipo VARCHAR(10) DEFAULT 'nota',
        descricao TEXT DEFAULT '',
        id_imovel INTEGER DEFAULT 0,
        agendado_para DATETIME DEFAULT '',
        feito INTEGER DEFAULT 1,
        login VARCHAR DEFAULT ''
    ))",
     {
         "CREATE INDEX IF NOT EXISTS crm_atividades_int ON crm_atividades(id_interessado)",
         "CREATE INDEX IF NOT EXISTS crm_atividades_agenda ON crm_atividades(feito, agendado_para)",
     }},
    {"pessoas_pagamento",
     R"(CREATE TABLE IF NOT EXISTS pessoas_pagamento (
        id_pessoa INTEGER PRIMARY KEY,
        fornecedor INTEGER DEFAULT 0,
        servico VARCHAR(40) DEFAULT '',
        pix_tipo VARCHAR(10) DEFAULT '',
        pix_chave VARCHAR(80) DEFAULT '',
        banco VARCHAR(60) DEFAULT '',
        agencia VARCHAR(10) DEFAULT '',
        conta VARCHAR(20) DEFAULT '',
        titular VARCHAR(120) DEFAULT '',
        titular_doc VARCHAR(18) DEFAULT ''
    ))"},
    {"pessoa_papeis",
     R"(CREATE TABLE IF NOT EXISTS pessoa_papeis (
        id_pessoa INTEGER NOT NULL,
        papel VARCHAR(16) NOT NULL,
        registro VARCHAR(30) DEFAULT '',
        PRIMARY KEY (id_pessoa, papel)
    ))"},
    {"lote_dados",
     R"(CREATE TABLE IF NOT EXISTS lote_dados (
        id_imovel INTEGER PRIMARY KEY,
        quadra VARCHAR(10) DEFAULT '',
        lote VARCHAR(10) DEFAULT '',
        declividade_pct DECIMAL(6,2),
        fundos_m DECIMAL(10,2) DEFAULT 0,
        valor DECIMAL(14,2) DEFAULT 0,
        situacao VARCHAR(12) DEFAULT 'disponivel',
        reservado_ate DATE DEFAULT '',
        id_interessado INTEGER DEFAULT 0,
        observacoes TEXT DEFAULT '',
        mapa_x REAL,
        mapa_y REAL
    ))"},
    {"lote_contorno",
     R"(CREATE TABLE IF NOT EXISTS lote_contorno (
        id_imovel INTEGER PRIMARY KEY,
        pontos TEXT DEFAULT ''
    ))"},
    {"loteamento_desenho",
     R"(CREATE TABLE IF NOT EXISTS loteamento_desenho (
        id_grupo INTEGER PRIMARY KEY,
        fundo TEXT DEFAULT '',
        origem TEXT DEFAULT '',
        alterado_em DATETIME DEFAULT ''
    ))"},
    {"loteamento_planta",
     R"(CREATE TABLE IF NOT EXISTS loteamento_planta (
        id_grupo INTEGER PRIMARY KEY,
        matricula VARCHAR(40) DEFAULT '',
        imagem_b64 TEXT DEFAULT '',
        largura INTEGER DEFAULT 0,
        altura INTEGER DEFAULT 0,
        alterado_em DATETIME DEFAULT ''
    ))"},
    {"itens_cobranca",
     R"(CREATE TABLE IF NOT EXISTS itens_cobranca (
        id INTEGER PRIMARY KEY,
        codigo VARCHAR(30) NOT NULL UNIQUE,
        nome VARCHAR(60) NOT NULL DEFAULT '',
        fica_com_proprietario INTEGER DEFAULT 1,
        soma_nota_aluguel INTEGER DEFAULT 0,
        base_taxa INTEGER DEFAULT 0,
        ativo INTEGER DEFAULT 1,
        ordem INTEGER DEFAULT 100,
        alterado_em DATETIME DEFAULT ''
    ))",
     {
         semente("1, 'aluguel', 'Aluguel', 1, 1, 1, 1"),
         semente("2, 'condominio', 'Condomínio', 1, 0, 0, 2"),
         semente("3, 'fundo_reserva', 'Fundo de reserva', 1, 0, 0, 3"),
         semente("4, 'iptu', 'IPTU', 1, 0, 0, 4"),
         semente("5, 'agua', 'Água', 1, 0, 0, 5"),
         semente("6, 'luz', 'Luz', 1, 0, 0, 6"),
         semente("7, 'gas', 'Gás', 1, 0, 0, 7"),
         semente("8, 'seguro', 'Seguro incêndio', 0, 0, 0, 8"),
         semente("9, 'fianca', 'Seguro locatício (fiança)', 0, 0, 0, 9"),
         semente("10, 'despesa', 'Despesa com o imóvel', 1, 0, 0, 10"),
         semente("11, 'servico', 'Serviço / assistência', 0, 0, 0, 11"),
         semente("12, 'multa', 'Multa / juros', 1, 1, 1, 12"),
         semente("13, 'extra', 'Outro', 1, 0, 0, 13"),
     }},
    {"credito_config",
     R"(CREATE TABLE IF NOT EXISTS credito_config (
        id INTEGER PRIMARY KEY,
        operador VARCHAR(30) DEFAULT '',
        produto_pf VARCHAR(10) DEFAULT '',
        produto_pj VARCHAR(10) DEFAULT '',
        ambiente VARCHAR(12) DEFAULT 'treinamento',
        alterado_em DATETIME DEFAULT ''
    ))"},
    {"credito_consultas",
     R"(CREATE TABLE IF NOT EXISTS credito_consultas (
        id INTEGER PRIMARY KEY,
        id_pessoa INTEGER NOT NULL,
        fonte VARCHAR(10) DEFAULT 'spc',
        documento VARCHAR(18) DEFAULT '',
        tipo CHAR(1) DEFAULT 'F',
        produto VARCHAR(10) DEFAULT '',
        ambiente VARCHAR(12) DEFAULT '',
        protocolo VARCHAR(30) DEFAULT '',
        restricao INTEGER DEFAULT 0,
        autorizacao_data DATE DEFAULT '',
        autorizacao_forma VARCHAR(20) DEFAULT '',
        usuario VARCHAR DEFAULT '',
        consultado_em DATETIME DEFAULT '',
        resposta_gz_b64 TEXT DEFAULT ''
    ))",
     {
         "CREATE INDEX IF NOT EXISTS credito_consultas_pessoa ON credito_consultas(id_pessoa)",
     }},
    {"pessoa_foto",
     R"(CREATE TABLE IF NOT EXISTS pessoa_foto (
        id_pessoa INTEGER PRIMARY KEY,
        foto_b64 TEXT DEFAULT '',
        mostrar_no_site INTEGER DEFAULT 0,
        alterado_em DATETIME DEFAULT ''
    ))"},
    {"vistoria_campo",
     R"(CREATE TABLE IF NOT EXISTS vistoria_campo (
        id_vistoria INTEGER PRIMARY KEY,
        codigo VARCHAR(40) NOT NULL DEFAULT '',
        chave TEXT NOT NULL DEFAULT '',
        link_base TEXT DEFAULT '',
        expira_em TEXT DEFAULT '',
        criado_em DATETIME DEFAULT '',
        ultima_seq INTEGER DEFAULT 0
    ))"},
    {"vistoria_campo_ids",
     R"(CREATE TABLE IF NOT EXISTS vistoria_campo_ids (
        codigo VARCHAR(40) NOT NULL,
        provisorio VARCHAR(60) NOT NULL,
        id_real INTEGER NOT NULL,
        PRIMARY KEY (codigo, provisorio)
    ))"},
    {"vistoria_campo_fotos",
     R"(CREATE TABLE IF NOT EXISTS vistoria_campo_fotos (
        codigo VARCHAR(40) NOT NULL,
        arquivo VARCHAR(60) NOT NULL,
        id_comodo INTEGER DEFAULT 0,
        tem_arquivo INTEGER DEFAULT 0,
        foto_entrada CHAR(16) DEFAULT '',
        PRIMARY KEY (codigo, arquivo)
    ))"},
    {"vistoria_campo_aplicadas",
     R"(CREATE TABLE IF NOT EXISTS vistoria_campo_aplicadas (
        codigo VARCHAR(40) NOT NULL,
        id_entrada VARCHAR(60) NOT NULL,
        seq INTEGER DEFAULT 0,
        aplicada_em DATETIME DEFAULT '',
        PRIMARY KEY (codigo, id_entrada)
    ))"},
    {"vistoria_campo_recusadas",
     R"(CREATE TABLE IF NOT EXISTS vistoria_campo_recusadas (
        codigo VARCHAR(40) NOT NULL,
        seq INTEGER NOT NULL DEFAULT 0,
        id_entrada VARCHAR(80) NOT NULL DEFAULT '',
        motivo TEXT DEFAULT '',
        recusada_em DATETIME DEFAULT '',
        PRIMARY KEY (codigo, seq, id_entrada)
    ))"},
    {"vistoria_fotos",
     R"(CREATE TABLE IF NOT EXISTS vistoria_fotos (
        id_vistoria INTEGER NOT NULL,
        id CHAR(16) NOT NULL,
        id_comodo INTEGER DEFAULT 0,
        ordem INTEGER DEFAULT 0,
        criado_em DATETIME DEFAULT '',
        id_foto_base CHAR(16) DEFAULT '',
        PRIMARY KEY (id_vistoria, id)
    ))"},
    {"vistoria_pares",
     R"(CREATE TABLE IF NOT EXISTS vistoria_pares (
        id_vistoria INTEGER NOT NULL,
        foto_entrada CHAR(16) NOT NULL,
        foto_saida CHAR(16) DEFAULT '',
        resultado VARCHAR(8) DEFAULT '',
        observacao TEXT DEFAULT '',
        valor_reparo DECIMAL(12,2) DEFAULT 0,
        semelhanca REAL DEFAULT -1,
        PRIMARY KEY (id_vistoria, foto_entrada)
    ))"},
    {"anuncio_fotos",
     R"(CREATE TABLE IF NOT EXISTS anuncio_fotos (
        id_imovel INTEGER NOT NULL,
        id CHAR(16) NOT NULL,
        ordem INTEGER DEFAULT 0,
        capa INTEGER DEFAULT 0,
        criado_em DATETIME DEFAULT '',
        PRIMARY KEY (id_imovel, id)
    ))"},
    {"avisos_enviando",
     R"(CREATE TABLE IF NOT EXISTS avisos_enviando (
        chave VARCHAR(36) PRIMARY KEY,
        tipo VARCHAR(10) NOT NULL,
        canal VARCHAR(10) NOT NULL,
        referencia VARCHAR(20) NOT NULL,
        competencia CHAR(7) NOT NULL,
        criado_em DATETIME NOT NULL
    ))",
     {
         "CREATE UNIQUE INDEX IF NOT EXISTS avisos_enviando_item ON avisos_enviando(tipo, canal, referencia, competencia)",
     }},
    {"cfg_acesso",
     R"(CREATE TABLE IF NOT EXISTS cfg_acesso (
        id INTEGER PRIMARY KEY,
        login VARCHAR DEFAULT '',
        senha_hash VARCHAR DEFAULT ''
    ))"},
    {"atividades",
     R"(CREATE TABLE IF NOT EXISTS atividades (
        id CHAR(32) PRIMARY KEY,
        em DATETIME DEFAULT '',
        login VARCHAR DEFAULT '',
        computador VARCHAR DEFAULT '',
        acao VARCHAR(10) DEFAULT '',
        tabela VARCHAR(40) DEFAULT '',
        registro INTEGER DEFAULT 0,
        rotulo VARCHAR DEFAULT '',
        colunas TEXT DEFAULT '',
        dados TEXT DEFAULT ''
    ))",
     {
         "CREATE INDEX IF NOT EXISTS atividades_login ON atividades(login, em)",
         "CREATE INDEX IF NOT EXISTS atividades_acao ON atividades(acao, em)",
     }},
    {"usuarios",
     R"(CREATE TABLE IF NOT EXISTS usuarios (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        login VARCHAR NOT NULL UNIQUE COLLATE NOCASE,
        nome VARCHAR DEFAULT '',
        senha_hash VARCHAR DEFAULT '',
        administrador INTEGER DEFAULT 0,
        ativo INTEGER DEFAULT 1,
        publicar_anuncios INTEGER DEFAULT 0,
        permissoes TEXT DEFAULT '{}',
        criado_em DATETIME DEFAULT ''
    ))"},
    {"contas_recebimento",
     R"(CREATE TABLE IF NOT EXISTS contas_recebimento (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        id_grupo INTEGER NOT NULL DEFAULT 0,
        nome VARCHAR DEFAULT '',
        tipo VARCHAR(12) NOT NULL DEFAULT 'pix',
        banco VARCHAR DEFAULT '',
        pix_tipo VARCHAR(10) DEFAULT '',
        pix_chave VARCHAR(80) DEFAULT '',
        recebedor VARCHAR DEFAULT '',
        cidade VARCHAR DEFAULT '',
        conta_servidor VARCHAR(20) DEFAULT '',
        padrao INTEGER DEFAULT 0,
        ativo INTEGER DEFAULT 1
    ))",
     {
         "CREATE INDEX IF NOT EXISTS contas_recebimento_grupo ON contas_recebimento(id_grupo)",
     }},
    {"contrato_reajustes",
     R"(CREATE TABLE IF NOT EXISTS contrato_reajustes (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        id_contrato INTEGER NOT NULL,
        data DATE NOT NULL,
        indice VARCHAR(10) DEFAULT '',
        percentual DECIMAL(8,4) DEFAULT 0,
        periodo VARCHAR(40) DEFAULT '',
        valor_anterior DECIMAL(12,2) DEFAULT 0,
        valor_novo DECIMAL(12,2) DEFAULT 0,
        criado_em DATETIME DEFAULT ''
    ))",
     {
         "CREATE INDEX IF NOT EXISTS reajustes_contrato ON contrato_reajustes(id_contrato)",
     }},
    {"condominio_config",
     R"(CREATE TABLE IF NOT EXISTS condominio_config (
        id_grupo INTEGER PRIMARY KEY,
        modo VARCHAR(10) NOT NULL DEFAULT 'fixa',
        divisao VARCHAR(10) NOT NULL DEFAULT 'fracao',
        fundo_reserva_pct DECIMAL(5,2) DEFAULT 0,
        multa_pct DECIMAL(5,2) DEFAULT 2,
        juros_mes_pct DECIMAL(5,2) DEFAULT 1,
        cota_padrao DECIMAL(12,2) DEFAULT 0
    ))"},
    {"condominio_despesas",
     R"(CREATE TABLE IF NOT EXISTS condominio_despesas (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        id_grupo INTEGER NOT NULL,
        competencia CHAR(7) NOT NULL,
        categoria VARCHAR(40) DEFAULT '',
        descricao VARCHAR DEFAULT '',
        fornecedor VARCHAR DEFAULT '',
        valor DECIMAL(12,2) DEFAULT 0,
        vencimento DATE DEFAULT '',
        pago_em DATE DEFAULT '',
        forma_pagamento VARCHAR(20) DEFAULT '',
        rateavel INTEGER DEFAULT 1,
        observacoes TEXT DEFAULT '',
        criado_em DATETIME DEFAULT ''
    ))",
     {
         "CREATE INDEX IF NOT EXISTS cond_desp_mes ON condominio_despesas(id_grupo, competencia)",
     }},
    {"recebimento_cobrancas",
     R"(CREATE TABLE IF NOT EXISTS recebimento_cobrancas (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        referencia VARCHAR(40) NOT NULL,
        competencia VARCHAR(7) DEFAULT '',
        valor_centavos INTEGER NOT NULL,
        conta_id VARCHAR(20) DEFAULT '',
        ambiente VARCHAR(10) DEFAULT '',
        idempotencia VARCHAR(64) NOT NULL UNIQUE,
        cobranca_id VARCHAR(20) DEFAULT '',
        status VARCHAR(40) DEFAULT '',
        link VARCHAR(255) DEFAULT '',
        link_expira_em VARCHAR(30) DEFAULT '',
        criado_em DATETIME DEFAULT '',
        atualizado_em DATETIME DEFAULT ''
    ))",
     {
         "CREATE INDEX IF NOT EXISTS receb_cob_ref ON recebimento_cobrancas(referencia, competencia)",
         "CREATE INDEX IF NOT EXISTS receb_cob_numero ON recebimento_cobrancas(cobranca_id)",
         "CREATE INDEX IF NOT EXISTS receb_cob_status ON recebimento_cobrancas(status)",
     }},
    {"recebimento_pagamentos",
     R"(CREATE TABLE IF NOT EXISTS recebimento_pagamentos (
        pagamento_id VARCHAR(20) PRIMARY KEY,
        cobranca_id VARCHAR(20) DEFAULT '',
        referencia VARCHAR(40) DEFAULT '',
        competencia VARCHAR(7) DEFAULT '',
        valor_centavos INTEGER DEFAULT 0,
        devolvido_centavos INTEGER DEFAULT 0,
        ambiente VARCHAR(10) DEFAULT '',
        pago_em VARCHAR(30) DEFAULT '',
        situacao VARCHAR(30) DEFAULT '',
        lancamentos VARCHAR DEFAULT '',
        registrado_local_em DATETIME DEFAULT ''
    ))",
     {
         "CREATE INDEX IF NOT EXISTS receb_pag_situacao ON recebimento_pagamentos(situacao, pago_em)",
     }},
    {"documento_modelos",
     R"(CREATE TABLE IF NOT EXISTS documento_modelos (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        nome VARCHAR NOT NULL,
        contexto VARCHAR(12) NOT NULL DEFAULT '',
        html TEXT NOT NULL DEFAULT '',
        criado_em DATETIME DEFAULT '',
        atualizado_em DATETIME DEFAULT ''
    ))"},
    {"documentos_emitidos",
     R"(CREATE TABLE IF NOT EXISTS documentos_emitidos (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        contexto VARCHAR(12) NOT NULL,
        id_registro INTEGER NOT NULL DEFAULT 0,
        nome_arquivo VARCHAR NOT NULL,
        tamanho INTEGER DEFAULT 0,
        conteudo BLOB,
        criado_em DATETIME DEFAULT ''
    ))",
     {
         "CREATE INDEX IF NOT EXISTS documentos_emitidos_registro ON documentos_emitidos(contexto, id_registro)",
         // Cobre a lista, que assim não passa pelas páginas dos PDFs.
         "CREATE INDEX IF NOT EXISTS documentos_emitidos_lista ON documentos_emitidos(id, contexto, "
         "id_registro, nome_arquivo, tamanho, criado_em)",
     }},
    {"cfg_app",
     R"(CREATE TABLE IF NOT EXISTS cfg_app (
        chave VARCHAR(40) PRIMARY KEY,
        valor TEXT DEFAULT ''
    ))"},
    };
    // clang-format on
    return lista;
}

// Looks up one table by its exact name. false means either that it is absent or that the lookup
// failed, and criarSeFaltar does not tell the two apart: it goes on to the CREATE, and if the
// database cannot be used that command fails and supplies the error text. A failed read is
// therefore not mistaken for an existing table.
bool tabelaExiste(QSqlDatabase& db, const QString& tabela)
{
    QSqlQuery q(db);
    // The type filter matters because sqlite_master also lists indexes, triggers and views.
    // Without it, a view or an index carrying the name searched for would pass as the table, and
    // the CREATE would be skipped.
    q.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name = ?"));
    // The name can be bound here because it is a value compared with a column. SQLite accepts no
    // parameter in place of a table name in a CREATE, which is why the list carries whole
    // commands.
    q.addBindValue(tabela);
    // exec() tells only that the query ran; the answer is whether there is a first row. In an
    // empty database exec() succeeds and next() gives false, and with the table present next()
    // stops on its row and gives true.
    return q.exec() && q.next();
}

// Todas as tabelas da lista já estão no banco (numa leitura só); false também
// quando a leitura falha, e aí quem chama confere uma a uma.
bool temTodas(QSqlDatabase& db)
{
    QSqlQuery q(db);
    // The names are read once from first to last, so Qt need not keep the rows already passed in
    // order to go back to them.
    q.setForwardOnly(true);
    // Answering false on error costs only the longer path of criarTabelas, with its transaction
    // and a check of each table. Answering true would skip the creation and let the opening go on
    // without knowing whether the tables exist.
    if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")))
        return false;
    // A set, so that each lookup in the loop below does not go through all the names again. It
    // also receives tables outside the list, such as sqlite_sequence, which SQLite creates by
    // itself for AUTOINCREMENT. They change nothing, because the test goes from the list to the
    // set and not the other way round.
    QSet<QString> existentes;
    // next() also gives false if the reading breaks off halfway. The names not yet read are then
    // missing from the set, and if one of them is in the list the answer is false, which leads to
    // the check table by table.
    while (q.next())
        existentes.insert(q.value(0).toString());
    // The first absence decides. An empty database already fails at meu_cadastro, the first entry;
    // one that lacks only cfg_app goes through the rest of the list before giving false.
    for (const EntradaEsquema& e : listaDeCriacao())
        if (!existentes.contains(e.tabela))
            return false;
    // Tells only that the names are there. Columns, indexes and starting rows are not looked at,
    // so a table in an older shape also counts as present and waits for the migrations.
    return true;
}

// Creates one entry whole or reports the failure, but neither opens nor undoes a transaction. On
// failure the table and part of its commands may already be done, so the caller must be inside a
// transaction and roll it back. Otherwise the next attempt would find the table, return true at
// once, and the remaining indexes or rows would never be made. `erro` is written without a null
// test: both callers pass the address of a string of their own.
bool criarSeFaltar(QSqlDatabase& db, const EntradaEsquema& e, QString* erro)
{
    // Leaves before the commands of `depois` too, not just before the CREATE. An older lancamentos
    // may not have id_encargo yet, and the index lanc_encargo would fail on it. In itens_cobranca,
    // repeating the inserts would bring back starting rows that had been deleted in the meantime.
    if (tabelaExiste(db, e.tabela))
        return true;
    {
        // The block ends the life of this query, and its statement is released before the
        // following commands change the schema again.
        QSqlQuery q(db);
        // The IF NOT EXISTS in the text covers the case in which tabelaExiste gave false only
        // because its read failed: a table that does exist stays with its rows. The message uses
        // arg() with both texts at once, which fills %1 and %2 in a single pass, so that a percent
        // sign followed by a digit inside the SQLite text is not taken for another place to fill.
        if (!q.exec(e.criar)) {
            *erro
                = QStringLiteral("Erro ao criar tabela %1: %2").arg(e.tabela, q.lastError().text());
            // Stops before `depois`. Without the table its indexes would fail as well, and their
            // message would take the place of the one that explains the cause.
            return false;
        }
    }
    // In most entries these are indexes, and since the table has just been created and is empty, a
    // UNIQUE one cannot run into repeated rows. In pessoas_busca the triggers come first and the
    // filling command last: when the table is added to a database that already has people, that
    // command is what brings them in. In a new database there are no people yet and it has nothing
    // to copy.
    for (const QString& sql : e.depois) {
        // A new query for each command, so that lastError() speaks of this command and carries
        // nothing over from the one before.
        QSqlQuery q(db);
        // The word "índice" in the message covers whatever follows the CREATE, including the
        // triggers of pessoas_busca and the inserts of itens_cobranca. The text of SQLite in %2 is
        // what shows the real cause.
        if (!q.exec(sql)) {
            *erro = QStringLiteral("Erro ao criar índice em %1: %2")
                        .arg(e.tabela, q.lastError().text());
            // The new table is still in the open transaction at this point. SQLite undoes CREATE
            // TABLE and CREATE INDEX like any other change, so the rollback of the caller removes
            // both the table and the commands that had worked.
            return false;
        }
    }
    // Reached only with the CREATE and all its commands done. `erro` keeps whatever it had, so
    // success is read from the return value and not from an empty text.
    return true;
}

} // namespace

namespace DbLocal {

// Finds the entry by name and creates it through criarSeFaltar, without a transaction of its own,
// since a migration step already runs in one and SQLite does not accept a BEGIN inside another. On
// false the caller must roll back. The table is born in the current shape of the list: a step that
// creates it this way may already receive a column that a later step adds, and that step has to
// accept finding it, because a plain ALTER TABLE ADD COLUMN fails on a repeated column.
bool criarTabelaSeFaltar(QSqlDatabase& db, const QString& tabela, QString* erro)
{
    // criarSeFaltar needs a valid place for the reason, while `erro` may be null here, so the text
    // goes through this local string first.
    QString texto;
    // Only the entry asked for is created, not those it depends on. Asking for "grupos" passes
    // over meu_cadastro, pessoas and pessoas_busca without touching them; asking for
    // "pessoas_busca" in a database without pessoas would fail in its commands, because this loop
    // does not create pessoas first.
    for (const EntradaEsquema& e : listaDeCriacao()) {
        if (e.tabela != tabela)
            continue;
        // true both when the table was created now and when it was already there. Calling it twice
        // for the same table is therefore no error, and the second call changes nothing.
        if (criarSeFaltar(db, e, &texto))
            return true;
        // A caller that passes null learns only that it failed. The text already names the table
        // and says whether the CREATE or a later command stopped.
        if (erro)
            *erro = texto;
        // Ends the search even though the creation failed. Going on would reach the message after
        // the loop, and the reason given by SQLite would be replaced by the claim that the table
        // is not in the schema.
        return false;
    }
    // Reached only when no entry has this name, for example a name typed with another case, or a
    // table created elsewhere and kept out of the list. Nothing was run on the database.
    if (erro)
        *erro = QStringLiteral("A tabela %1 não é do esquema.").arg(tabela);
    // An unknown name is a failure and not something to pass over: with true, the caller would go
    // on to use a table that may not exist.
    return false;
}

// Creates all the missing tables or none: one transaction covers the whole list, and a failure in
// any entry also undoes the ones made before it. Unlike criarTabelaSeFaltar, it opens that
// transaction itself, so it is not meant for use inside a migration step. `erro` may be null and
// is written only on failure.
bool criarTabelas(QSqlDatabase& db, QString* erro)
{
    // Num banco que já tem todas, uma leitura basta e o início não pede a trava
    // de escrita; faltando uma, cada uma é conferida de novo dentro da transação.
    if (temTodas(db))
        return true;
    // Imediata: outro processo abrindo o mesmo banco espera aqui, em vez de
    // falhar ao passar da leitura à escrita.
    Transacao transacao(db, Transacao::Imediata);
    // The one way out for failures once the transaction is open: it undoes, passes on the reason
    // and gives false, so that the callers below can return its result directly. It captures by
    // reference and is used only while this function runs.
    auto falhar = [&](const QString& texto) {
        // The rollback comes before anything else because a half-made entry must not stay. If
        // contratos were kept after contratos_situacao failed, the next start would find the table
        // by name, take it as complete, and the index would never be created.
        transacao.desfazer();
        // The rollback above must happen even when nobody wants the text, so the null test guards
        // only this assignment.
        if (erro)
            *erro = texto;
        return false;
    };

    // Receives the reason from criarSeFaltar, which writes through the pointer without testing it;
    // `erro` cannot be passed straight on because it may be null.
    QString motivo;
    // Checks each table again although temTodas has just looked, because another process may have
    // created them between that read and the lock. If two programs open the same empty database,
    // both get false from temTodas; the second waits for the first to commit, then finds each
    // table in place and creates nothing.
    for (const EntradaEsquema& e : listaDeCriacao()) {
        // The first failure ends the loop. By then `motivo` already holds the message of SQLite,
        // copied from the query that failed, so the rollback inside falhar cannot change it.
        if (!criarSeFaltar(db, e, &motivo))
            return falhar(motivo);
    }
    // Other connections see the new tables only after this commit. The result has to be tested
    // even though each CREATE succeeded, since a full disk or a file error may appear only when
    // the changes are written for good.
    if (!transacao.confirmar()) {
        // The text is built before falhar is called, because falhar starts with the rollback: read
        // after it, transacao.erro() might no longer speak of the commit.
        const QString texto
            = QStringLiteral("Erro ao confirmar criação das tabelas: %1").arg(transacao.erro());
        // Goes through falhar and not a plain return false because a COMMIT that fails can leave
        // the SQLite transaction open, and the rollback is what releases the lock and discards the
        // tables that were created.
        return falhar(texto);
    }
    // From here each table of the list exists, with the commands of the new ones done and
    // committed.
    return true;
}

} // namespace DbLocal
