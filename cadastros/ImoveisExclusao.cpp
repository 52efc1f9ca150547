#include "Imoveis.h"
#include "ImoveisSql.h"

#include <QSqlError>
#include <QSqlQuery>

namespace Imoveis {

namespace {

Checagem checagem(const char* sql, const char* motivo)
{
    return {QString::fromUtf8(sql), QString::fromUtf8(motivo)};
}

// Apaga o registro e o que depende dele, numa transação, na ordem dada.
// As checagens rodam aqui dentro: nada muda entre elas e o DELETE.
bool apagar(qint64 id, const QList<Checagem>& checagens, const QStringList& comandos, QString* erro)
{
    if (id <= 0)
        return false;
    Transacao t;
    if (!t.aberta()) {
        if (erro)
            *erro = t.erro();
        return false;
    }
    const QString motivo = primeiroImpedimento(id, checagens);
    if (!motivo.isEmpty()) {
        if (erro)
            *erro = motivo;
        return false;
    }
    for (const QString& sql : comandos)
        if (!ImoveisSql::executar(sql, {id}, erro))
            return false;
    if (!t.confirmar()) {
        if (erro)
            *erro = t.erro();
        return false;
    }
    return true;
}

} // namespace

QString primeiroImpedimento(qint64 id, const QList<Checagem>& checagens)
{
    for (const Checagem& c : checagens) {
        QSqlQuery q;
        bool ok = q.prepare(c.first);
        if (ok) {
            for (int i = 0; i < c.first.count(QLatin1Char('?')); ++i)
                q.addBindValue(id);
            ok = q.exec() && q.next();
        }
        if (!ok) {
            qWarning() << "[Imoveis] checagem de exclusão falhou:" << c.second
                       << q.lastError().text();
            return QStringLiteral("não foi possível verificar se ") + c.second;
        }
        if (q.value(0).toLongLong() > 0)
            return c.second;
    }
    return {};
}

const QList<Checagem>& checagensDoImovel()
{
    static const QList<Checagem> c = {
        checagem(
            "SELECT COUNT(*) FROM contratos WHERE id_imovel = ?", "já teve contrato de locação"),
        checagem("SELECT COUNT(*) FROM cotas WHERE id_imovel = ?", "tem cota de condomínio"),
        checagem("SELECT COUNT(*) FROM lancamentos WHERE id_imovel = ?", "tem lançamentos"),
        checagem("SELECT COUNT(*) FROM vendas WHERE id_imovel = ?", "tem venda (Vendas)"),
        checagem("SELECT COUNT(*) FROM anuncios WHERE id_imovel = ?", "tem anúncio (Anúncios)"),
        checagem("SELECT COUNT(*) FROM chamados WHERE id_imovel = ?", "tem chamado de conserto"),
        checagem("SELECT COUNT(*) FROM contas_pagar WHERE id_imovel = ?", "tem conta a pagar"),
        checagem("SELECT COUNT(*) FROM contas_pagar_recorrentes WHERE id_imovel = ?",
            "tem conta a pagar recorrente"),
        checagem("SELECT COUNT(*) FROM crm_atividades WHERE id_imovel = ?",
            "está no histórico de um interessado (visita)"),
        checagem("SELECT COUNT(*) FROM crm_interessados WHERE id_imovel_interesse = ?",
            "é o imóvel de interesse de alguém (Interessados)"),
        checagem("SELECT COUNT(*) FROM lote_dados WHERE id_imovel = ? AND id_interessado > 0",
            "é um lote aguardando a resposta de um interessado"),
        checagem("SELECT COUNT(*) FROM documentos_emitidos WHERE contexto = 'imovel' "
                 "AND id_registro = ?",
            "tem documentos emitidos"),
    };
    return c;
}

const QList<Checagem>& checagensDoGrupo()
{
    static const QList<Checagem> c = {
        checagem("SELECT COUNT(*) FROM imoveis WHERE id_grupo = ?",
            "tem imóveis (ou lotes) dentro dele"),
        checagem("SELECT COUNT(*) FROM nfse_notas WHERE id_grupo = ?", "tem notas fiscais"),
        checagem("SELECT COUNT(*) FROM condominio_despesas WHERE id_grupo = ?",
            "tem despesas do condomínio"),
        checagem("SELECT COUNT(*) FROM contas_recebimento WHERE id_grupo = ?",
            "tem contas de recebimento (PIX)"),
        checagem("SELECT COUNT(*) FROM documentos_emitidos WHERE contexto IN ('grupo', "
                 "'condominio') AND id_registro = ?",
            "tem documentos emitidos"),
    };
    return c;
}

QString motivoParaNaoExcluir(qint64 idImovel)
{
    return primeiroImpedimento(idImovel, checagensDoImovel());
}

QString motivoParaNaoExcluirGrupo(qint64 idGrupo)
{
    return primeiroImpedimento(idGrupo, checagensDoGrupo());
}

bool excluirImovel(qint64 id, QString* erro)
{
    // O contorno do lote no desenho vai junto: nada fica apontando para ele.
    static const QStringList comandos = {
        QStringLiteral("DELETE FROM imoveis WHERE id = ?"),
        QStringLiteral("DELETE FROM imovel_proprietarios WHERE id_imovel = ?"),
        QStringLiteral("DELETE FROM lote_dados WHERE id_imovel = ?"),
        QStringLiteral("DELETE FROM lote_contorno WHERE id_imovel = ?"),
    };
    return apagar(id, checagensDoImovel(), comandos, erro);
}

bool excluirGrupo(qint64 id, QString* erro)
{
    // O desenho do loteamento vai junto com a planta.
    static const QStringList comandos = {
        QStringLiteral("DELETE FROM grupos WHERE id = ?"),
        QStringLiteral("DELETE FROM condominio_config WHERE id_grupo = ?"),
        QStringLiteral("DELETE FROM loteamento_planta WHERE id_grupo = ?"),
        QStringLiteral("DELETE FROM loteamento_desenho WHERE id_grupo = ?"),
    };
    return apagar(id, checagensDoGrupo(), comandos, erro);
}

bool definirAtivo(bool grupo, qint64 id, bool ativo, QString* erro)
{
    const QString sql = grupo ? QStringLiteral("UPDATE grupos SET ativo = ? WHERE id = ?")
                              : QStringLiteral("UPDATE imoveis SET ativo = ? WHERE id = ?");
    QSqlQuery q;
    if (!ImoveisSql::executar(q, sql, {ativo ? 1 : 0, id}, erro))
        return false;
    if (q.numRowsAffected() < 1) {
        if (erro)
            *erro = QStringLiteral("o registro não está mais no banco");
        return false;
    }
    return true;
}

} // namespace Imoveis
