#pragma once

#include "Apoio.h"
#include "ApoioRecebimentos.h"
#include "RecebimentosSync.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QVariantList>

// Apoio dos testes da busca dos pagamentos: muitos lançamentos e pagamentos de
// uma vez, e uma busca inteira esperada até o fim.
namespace ApoioBusca {

inline const QDateTime inicio = QDateTime(QDate(2026, 3, 1), QTime(0, 0), Qt::UTC);

inline QString registro(int i)
{
    return ApoioRecebimentos::isoMs(inicio.addMSecs(i));
}

// n contratos (1001...) com um aluguel aberto de `centavos` em 2026-03 cada, e
// o pagamento de cada um no simulador, registrados um milissegundo após o outro.
inline bool pagamentosDeContratos(Simulador& sim, int n, qint64 centavos = 50000)
{
    QSqlDatabase db = QSqlDatabase::database();
    if (!db.transaction())
        return false;
    QVariantList pagamentos
        = sim.estado().value(QStringLiteral("recebimentos/pagamentos")).toList();
    for (int i = 0; i < n; ++i) {
        const qint64 contrato = 1001 + i;
        if (!Apoio::sql(QStringLiteral("INSERT INTO lancamentos (id, competencia, id_pessoa, "
                                       "id_contrato, tipo, descricao, valor, vencimento) VALUES "
                                       "(?, '2026-03', 1, ?, 'aluguel', 'Aluguel', ?, "
                                       "'2026-03-10')"),
                {5000 + i, contrato, QString::number(centavos / 100.0, 'f', 2)})) {
            db.rollback();
            return false;
        }
        pagamentos << ApoioRecebimentos::pagamento(QStringLiteral("P%1").arg(i + 1),
            QStringLiteral("C-%1").arg(contrato), QStringLiteral("2026-03"), centavos,
            registro(i + 1));
    }
    sim.estado().insert(QStringLiteral("recebimentos/pagamentos"), pagamentos);
    return db.commit();
}

// Os lançamentos, um por linha: id, valor e pago em centavos, situação, forma, descrição.
inline QString livro()
{
    return Apoio::texto(QStringLiteral(
        "SELECT id, CAST(ROUND(valor * 100) AS INTEGER), situacao, CAST(ROUND(valor_pago * 100) "
        "AS INTEGER), forma_pagamento, descricao FROM lancamentos ORDER BY id"));
}

// Roda uma busca até o fim (ou o limite). Devolve se terminou.
inline bool passar(QNetworkAccessManager* rede)
{
    RecebimentosSync::sincronizar(rede);
    return Apoio::esperar([] { return !RecebimentosSync::sincronizando(); }, 60000);
}

} // namespace ApoioBusca
