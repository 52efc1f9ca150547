/*
 * Saves lots in two steps: the property row in imoveis, by insert or update, and then the lot's
 * own row in lote_dados. The statements, and the city and state of the last loteamento, stay in
 * the object between calls, so saving many lots with one object prepares each statement once. No
 * transaction is opened here: if the second step fails, the first is undone only by a transaction
 * of the caller.
 */
#include "LoteamentosGravador.h"

#include "DbLocal.h"
#include "Dinheiro.h"
#include "Sql.h"

#include <QVariant>

namespace Loteamentos {

namespace {

const QString falha = QStringLiteral("Não foi possível gravar o lote: ");

// Binds by position, so the values must follow the order of the question marks in the SQL.
bool rodar(QSqlQuery& q, const QVariantList& valores, QString* erro)
{
    for (int i = 0; i < valores.size(); ++i)
        q.bindValue(i, valores.at(i));
    if (q.exec())
        return true;
    *erro = falha + Sql::textoDoErro(q);
    return false;
}

} // namespace

// A query that already has text is taken as ready and sql is ignored, so each query object must
// always be used with the same statement.
bool GravadorDeLotes::preparar(QSqlQuery& q, const char* sql, QString* erro)
{
    if (q.isValid() || !q.lastQuery().isEmpty())
        return true;
    if (q.prepare(QString::fromUtf8(sql)))
        return true;
    *erro = falha + Sql::textoDoErro(q);
    // The failed text would make the next call believe the query is ready; a blank query lets it
    // try again. The error is copied first because it is lost with the old object.
    q = QSqlQuery();
    return false;
}

// Changes the caller's lote: block and number are normalized, and a new lot receives its id.
// idNovo lets the caller supply an id already obtained; with 0 one is requested here.
bool GravadorDeLotes::salvar(Lote& lote, qint64 idNovo, QString* erro)
{
    if (lote.quadra.trimmed().isEmpty() || lote.lote.trimmed().isEmpty()) {
        *erro = QStringLiteral("Preencha a quadra e o número do lote.");
        return false;
    }
    lote.quadra = normalizarQuadra(lote.quadra);
    lote.lote = normalizarLote(lote.lote);
    if (lote.idImovel <= 0) {
        // A cidade e a UF do loteamento, lidas uma vez por loteamento.
        if (lote.idGrupo != m_idGrupo) {
            if (!preparar(m_grupo,
                    "SELECT cidade, uf FROM grupos WHERE id = ? AND tipo = 'loteamento'", erro)
                || !rodar(m_grupo, {lote.idGrupo}, erro))
                return false;
            // A group that is not found gives blank city and state, not an error.
            const bool achou = m_grupo.next();
            m_cidade = achou ? m_grupo.value(0).toString() : QString();
            m_uf = achou ? m_grupo.value(1).toString() : QString();
            m_grupo.finish();
            // Set only after a successful read, so a failure is not remembered as a valid city and
            // state.
            m_idGrupo = lote.idGrupo;
        }
        QString erroId;
        const qint64 id = idNovo > 0 ? idNovo : DbLocal::novoId(QStringLiteral("imoveis"), &erroId);
        if (id <= 0) {
            *erro = falha + erroId;
            return false;
        }
        if (!preparar(m_inserir,
                "INSERT INTO imoveis (id, id_grupo, tipo, identificacao, cidade, uf, area_m2, "
                "area_terreno_m2, frente_m, caracteristicas, ativo) VALUES (?, ?, 'terreno', ?, "
                "?, ?, ?, ?, ?, ?, 1)",
                erro)
            || !rodar(m_inserir,
                {id, lote.idGrupo, rotuloLote(lote), m_cidade, m_uf, lote.areaTerrenoM2,
                    lote.areaTerrenoM2, lote.frenteM, lote.caracteristicas.trimmed()},
                erro))
            return false;
        lote.idImovel = id;
    } else {
        if (!preparar(m_mudar,
                "UPDATE imoveis SET identificacao = ?, area_m2 = ?, area_terreno_m2 = ?, "
                "frente_m = ?, caracteristicas = ? WHERE id = ?",
                erro)
            || !rodar(m_mudar,
                {rotuloLote(lote), lote.areaTerrenoM2, lote.areaTerrenoM2, lote.frenteM,
                    lote.caracteristicas.trimmed(), lote.idImovel},
                erro))
            return false;
        // No row changed means the property is gone; stopping here avoids writing lot data for it.
        if (m_mudar.numRowsAffected() == 0) {
            *erro = falha
                + QStringLiteral("o imóvel nº %1 não existe mais.")
                      .arg(DbLocal::textoId(lote.idImovel));
            return false;
        }
    }
    // Negative slope and marks mean "not given" and are stored as NULL, while 0 is a real value
    // and is kept.
    const QVariant nulo(QMetaType::fromType<double>());
    const bool reservado = lote.situacao == QLatin1String("reservado");
    // The situation decides what is kept: going from "reservado" to "vendido" keeps the interested
    // person but clears the reservation date, and "disponivel" clears both.
    const bool comInteressado = reservado || lote.situacao == QLatin1String("aguardando")
        || lote.situacao == QLatin1String("vendido");
    const QVariant reserva = reservado && lote.reservadoAte.isValid()
        ? QVariant(lote.reservadoAte.toString(QStringLiteral("yyyy-MM-dd")))
        : QVariant(QMetaType::fromType<QString>());
    // Na mudança a marca na planta fica: ela só muda pela planta.
    return preparar(m_dados,
               "INSERT INTO lote_dados (id_imovel, quadra, lote, declividade_pct, fundos_m, valor, "
               "situacao, reservado_ate, id_interessado, observacoes, mapa_x, mapa_y) VALUES (?, "
               "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(id_imovel) DO UPDATE SET quadra = "
               "excluded.quadra, lote = excluded.lote, declividade_pct = "
               "excluded.declividade_pct, fundos_m = excluded.fundos_m, valor = excluded.valor, "
               "situacao = excluded.situacao, reservado_ate = excluded.reservado_ate, "
               "id_interessado = excluded.id_interessado, observacoes = excluded.observacoes",
               erro)
        && rodar(m_dados,
            {lote.idImovel, lote.quadra, lote.lote,
                lote.declividadePct < 0 ? nulo : QVariant(lote.declividadePct), lote.fundosM,
                Dinheiro::paraSql(lote.valor), lote.situacao, reserva,
                comInteressado ? lote.idInteressado : 0, lote.observacoes.trimmed(),
                lote.mapaX < 0 ? nulo : QVariant(lote.mapaX),
                lote.mapaY < 0 ? nulo : QVariant(lote.mapaY)},
            erro);
}

} // namespace Loteamentos
