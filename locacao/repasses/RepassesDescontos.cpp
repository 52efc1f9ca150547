/*
 * Reads, inserts and deletes the monthly discounts of a contract straight in repasse_descontos.
 * Values pass through Dinheiro on the way in and out, and a discount type that cannot be used
 * becomes "outro" both when written and when read.
 */
#include "Relogio.h"
#include "Repasses.h"
#include "RepassesLeitura.h"

#include "DbLocal.h"
#include "Dinheiro.h"
#include "Sql.h"

#include <QSqlRecord>

namespace Repasses {

QList<Desconto> descontos(const QString& competencia, qint64 idContrato, bool* ok, QString* erro)
{
    QList<Desconto> lista;
    bool leu = false;
    QString falha;
    const QList<QSqlRecord> linhas
        = Sql::linhas(QStringLiteral("SELECT id, descricao, valor, tipo FROM repasse_descontos "
                                     "WHERE competencia = ? AND id_contrato = ? ORDER BY id"),
            {competencia, idContrato}, &leu, &falha);
    // ok is written on success and on failure, because an empty list alone cannot tell a month
    // without discounts from a failed read.
    if (ok)
        *ok = leu;
    if (!leu) {
        if (erro)
            *erro = QStringLiteral("Não foi possível ler os descontos do mês: ") + falha;
        return {};
    }
    for (const QSqlRecord& r : linhas) {
        Desconto d;
        d.id = r.value(0).toLongLong();
        d.descricao = r.value(1).toString();
        d.valor = Dinheiro::deSql(r.value(2));
        const QString tipo = r.value(3).toString();
        // Rows stored without a type are shown as "outro", the same fallback incluirDesconto uses.
        d.tipo = tipo.isEmpty() ? QStringLiteral("outro") : tipo;
        lista << d;
    }
    return lista;
}

bool incluirDesconto(const QString& competencia, qint64 idContrato, const QString& tipo,
    const QString& descricao, qint64 valor, QString* erro, qint64* idNovo)
{
    QString e;
    const qint64 id = DbLocal::novoId(QStringLiteral("repasse_descontos"), &e);
    if (id < 0) {
        if (erro)
            *erro = e;
        return false;
    }
    // The description is trimmed before the cut, so outer spaces do not use up the 120 characters.
    // A type without a label is stored as "outro".
    const bool ok = Sql::executar(
        QStringLiteral("INSERT INTO repasse_descontos (id, competencia, id_contrato, descricao, "
                       "valor, criado_em, tipo) VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {id, competencia, idContrato, semNulo(descricao.trimmed().left(120)),
            Dinheiro::paraSql(valor), Relogio::agoraTexto(),
            rotuloTipoDesconto(tipo).isEmpty() ? QStringLiteral("outro") : tipo},
        erro);
    // idNovo is written only after the insert succeeds; on failure it keeps the caller's value.
    if (ok && idNovo)
        *idNovo = id;
    return ok;
}

bool excluirDesconto(qint64 id, QString* erro)
{
    return Sql::executar(QStringLiteral("DELETE FROM repasse_descontos WHERE id = ?"), {id}, erro);
}

} // namespace Repasses
