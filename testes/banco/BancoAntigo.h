#pragma once

#include "DbLocal.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <functional>

// Bancos com a forma de versões antigas para os testes de abertura e migração:
// as tabelas da versão 21 sem as tabelas, as colunas e os índices que os passos
// acima da versão pedida acrescentam.
namespace BancoAntigo {

struct Acrescimo
{
    int versao;
    const char* tabela;
    const char* coluna;
};

// Colunas que cada passo acrescenta.
inline const QList<Acrescimo>& colunasMigradas()
{
    static const QList<Acrescimo> lista = {
        {2, "nfse_notas", "email_situacao"},
        {2, "nfse_notas", "email_mensagem"},
        {2, "nfse_notas", "email_enviado_em"},
        {2, "nfse_notas", "email_aviso_id"},
        {2, "nfse_notas", "email_prazo"},
        {2, "nfse_notas", "email_chave"},
        {3, "meu_cadastro", "pix_tipo"},
        {3, "meu_cadastro", "pix_chave"},
        {3, "grupos", "pix_tipo"},
        {3, "grupos", "pix_chave"},
        {4, "meu_cadastro", "backup_nuvem_ativo"},
        {4, "meu_cadastro", "backup_chave_dados"},
        {4, "meu_cadastro", "backup_chaveiro_versao"},
        {4, "meu_cadastro", "backup_ultimo_hash"},
        {4, "meu_cadastro", "backup_ultimo_envio"},
        {6, "condominio_config", "multa_pct"},
        {6, "condominio_config", "juros_mes_pct"},
        {7, "contratos", "taxa_adm_pct"},
        {8, "imoveis", "quartos"},
        {8, "imoveis", "suites"},
        {8, "imoveis", "banheiros"},
        {8, "imoveis", "vagas"},
        {8, "imoveis", "mobiliado"},
        {9, "contratos", "garantia_valor"},
        {9, "contratos", "garantia_vence"},
        {10, "condominio_config", "cota_padrao"},
        {12, "lancamentos", "id_encargo"},
        {12, "lancamentos", "repassar"},
        {13, "contratos", "intermediacao_valor"},
        {13, "contratos", "id_corretor"},
        {13, "contratos", "corretor_pct"},
        {13, "repasses", "intermediacao"},
        {14, "imoveis", "salas"},
        {14, "imoveis", "area_total_m2"},
        {14, "imoveis", "area_terreno_m2"},
        {14, "imoveis", "frente_m"},
        {14, "imoveis", "situacao_obra"},
        {14, "imoveis", "obra_pct"},
        {14, "imoveis", "entrega"},
        {14, "imoveis", "aceita"},
        {14, "imoveis", "caracteristicas"},
        {14, "imoveis", "latitude"},
        {14, "imoveis", "longitude"},
        {14, "imoveis", "id_captador"},
        {14, "imoveis", "exclusividade_ate"},
        {14, "imoveis", "comissao_venda_pct"},
        {15, "vistoria_fotos", "id_foto_base"},
        {15, "vistorias", "id_doc_comparativo"},
        {15, "vistoria_campo_fotos", "foto_entrada"},
        {16, "anuncios", "negocio"},
        {16, "anuncios", "valor_venda"},
        {16, "anuncios", "pacote_venda"},
        {16, "anuncios", "id_corretor"},
        {16, "anuncios", "corretor_creci"},
        {16, "anuncios", "destaque"},
        {17, "grupos", "complemento"},
        {18, "contratos", "forma_aluguel"},
        {19, "repasse_descontos", "tipo"},
    };
    return lista;
}

// Tabelas que os passos criam (coluna vazia).
inline const QList<Acrescimo>& tabelasMigradas()
{
    static const QList<Acrescimo> lista = {
        {20, "contas_pagar_puladas", ""},
        {25, "pessoas_busca", ""},
    };
    return lista;
}

// Índices que os passos criam (coluna = nome do índice).
inline const QList<Acrescimo>& indicesMigrados()
{
    static const QList<Acrescimo> lista = {
        {11, "lancamentos", "lanc_contrato"},
        {11, "lancamentos", "lanc_cota"},
        {11, "lancamentos", "lanc_imovel"},
        {11, "lancamentos", "lanc_vencimento"},
        {11, "lancamentos", "lanc_pago"},
        {11, "contratos", "contratos_situacao"},
        {11, "contrato_pessoas", "contrato_pessoas_pessoa"},
        {11, "imovel_proprietarios", "imovel_proprietarios_pessoa"},
        {11, "cotas", "cotas_responsavel"},
        {11, "nfse_notas", "nfse_notas_email"},
        {11, "atividades", "atividades_acao"},
        {12, "lancamentos", "lanc_encargo"},
        {21, "pessoas", "pessoas_chave_nome"},
        {23, "lancamentos", "lanc_vencimento_valor"},
        {23, "lancamentos", "lanc_competencia_valor"},
        {23, "lancamentos", "lanc_pago_valor"},
        {23, "lancamentos", "lanc_contrato_tipo"},
    };
    return lista;
}

// Executa um comando; em falha põe o texto em `erro` (ou no log, sem `erro`).
inline bool executar(QSqlDatabase& db, const QString& sql, QString* erro = nullptr)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    const QString texto = sql + QStringLiteral(": ") + q.lastError().text();
    if (erro)
        *erro = texto;
    else
        qWarning().noquote() << texto;
    return false;
}

// Os gatilhos de outras tabelas que gravam em `tabela`, tirados com ela: um
// banco antigo não os tinha.
inline bool semGatilhosQueGravam(QSqlDatabase& db, const QString& tabela, QString* erro)
{
    QSqlQuery q(db);
    QStringList nomes;
    q.prepare(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND sql LIKE ?"));
    q.addBindValue(QStringLiteral("% ") + tabela + QStringLiteral(" %"));
    if (!q.exec())
        return executar(db, QStringLiteral("SELECT erro"), erro);
    while (q.next())
        nomes << q.value(0).toString();
    for (const QString& n : std::as_const(nomes))
        if (!executar(db, QStringLiteral("DROP TRIGGER ") + n, erro))
            return false;
    return true;
}

inline void fecharConexaoPadrao()
{
    {
        QSqlDatabase db = QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
}

// Fecha e remove a conexão padrão ao sair do escopo.
struct FecharAoSair
{
    ~FecharAoSair() { fecharConexaoPadrao(); }
};

// Cria em `caminho` um banco com a forma da `versao` (0 = antes das versões,
// com a forma da 1) e user_version = `versao`. `dados` roda antes de fechar,
// na mesma conexão, para pôr linhas ou tirar tabelas.
inline bool montar(const QString& caminho, int versao, QString* erro,
    const std::function<bool(QSqlDatabase&)>& dados = {})
{
    const QString nome = QStringLiteral("banco_antigo");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
        db.setDatabaseName(caminho);
        ok = db.open() && DbLocal::criarTabelas(db, erro);
        for (const Acrescimo& t : tabelasMigradas()) {
            if (ok && t.versao > versao)
                ok = executar(
                         db, QStringLiteral("DROP TABLE %1").arg(QLatin1String(t.tabela)), erro)
                    && semGatilhosQueGravam(db, QLatin1String(t.tabela), erro);
        }
        for (const Acrescimo& i : indicesMigrados()) {
            if (ok && i.versao > versao)
                ok = executar(
                    db, QStringLiteral("DROP INDEX %1").arg(QLatin1String(i.coluna)), erro);
        }
        for (const Acrescimo& c : colunasMigradas()) {
            if (ok && c.versao > versao)
                ok = executar(db,
                    QStringLiteral("ALTER TABLE %1 DROP COLUMN %2")
                        .arg(QLatin1String(c.tabela), QLatin1String(c.coluna)),
                    erro);
        }
        if (ok && dados)
            ok = dados(db);
        if (ok)
            ok = DbLocal::definirVersao(db, versao);
        db.close();
    }
    QSqlDatabase::removeDatabase(nome);
    return ok;
}

} // namespace BancoAntigo
