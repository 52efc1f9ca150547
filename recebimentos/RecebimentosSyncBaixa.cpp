// A baixa dos lançamentos em aberto de uma cobrança paga.
#include "Dinheiro.h"
#include "Recebimento.h"
#include "RecebimentosLocal.h"
#include "RecebimentosSync.h"
#include "Sql.h"
#include "Transacao.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace RecebimentosSync {

namespace {

// Fallback text for a baixa that failed without a message from the database or the transaction.
const QString falhaGravar = QStringLiteral("falha ao gravar a baixa");

// O restante do lançamento que o dinheiro não alcançou e o lançamento com o
// valor pago, pela mesma divisão do recebimento na tela.
bool dividir(const QSqlRecord& r, qint64 pago, qint64 resta)
{
    // Both amounts are in centavos and together make up the full value of the entry. Any outcome
    // other than Recebido counts as failure, and the caller then abandons the whole baixa.
    return Recebimento::separarRestante(r.value(QStringLiteral("id")).toLongLong(), pago, resta)
        == Recebimento::Resultado::Recebido;
}

} // namespace

// Returns the ids it settled, joined by commas, or an empty string. Empty alone is ambiguous:
// naoEncontrado tells "nothing open for this reference and month" from a real failure, and erro is
// filled only for the latter. tratarNaTransacao relies on that difference to choose between
// sem_aberto and a rollback.
QString darBaixa(const QString& referencia, const QString& competencia, qint64 centavos,
    const QString& pagoEm, const QString& forma, bool* naoEncontrado, QString* erro,
    qint64 encargosCentavos)
{
    bool semNada = false;
    QString motivo;
    QString resultado;
    // The lambda lets every early return still reach the code below that fills naoEncontrado and
    // erro.
    [&] {
        QString coluna;
        if (referencia.startsWith(QLatin1String("U-")))
            coluna = QStringLiteral("id_cota");
        else if (referencia.startsWith(QLatin1String("C-")))
            coluna = QStringLiteral("id_contrato");
        // "U-12" selects id_cota = 12 and "C-7" selects id_contrato = 7. Another prefix, "C-x" or
        // "C-0" matches no entry, so it is reported as nothing found and not as an error.
        bool ok = false;
        const qint64 numero = referencia.mid(2).toLongLong(&ok);
        if (coluna.isEmpty() || !ok || numero <= 0) {
            semNada = true;
            return;
        }

        // Sozinha, a baixa é a sua transação; dentro da de quem chama, uma parte dela.
        Transacao parte(Transacao::Aninhada);
        if (!parte.aberta()) {
            motivo = parte.erro();
            return;
        }
        // "+situacao": pelo índice do contrato (ou da cota) e do mês, poucas
        // linhas; pelo da situação o SQLite lia todos os em aberto do escritório.
        QSqlQuery* q = Sql::preparada(
            QStringLiteral("SELECT id, valor, competencia, id_pessoa, id_imovel, id_contrato, "
                           "id_cota, tipo, descricao, vencimento FROM lancamentos WHERE %1 = ? "
                           "AND competencia = ? AND +situacao = 'aberto' ORDER BY vencimento, id")
                .arg(coluna),
            false, &motivo);
        if (!q)
            return;
        q->addBindValue(numero);
        q->addBindValue(competencia);
        if (!q->exec()) {
            motivo = Sql::textoDoErro(*q);
            q->finish();
            return;
        }
        // The rows are copied and the query finished before the loop starts, because the loop
        // updates the same table.
        QList<QSqlRecord> abertos;
        while (q->next())
            abertos << q->record();
        q->finish();

        QStringList pagos;
        qint64 falta = centavos;
        qint64 alvo = 0, aplicadoNoAlvo = 0;
        QString tipoDoAlvo;
        for (const QSqlRecord& r : abertos) {
            if (falta <= 0)
                break;
            const qint64 id = r.value(QStringLiteral("id")).toLongLong();
            const QString tipo = r.value(QStringLiteral("tipo")).toString();
            qint64 valor = Dinheiro::deSql(r.value(QStringLiteral("valor")));
            // Oldest due date first, until the money ends. With 100000 paid against entries of
            // 60000 and 70000, the first is settled whole, leaving 40000; the second is split into
            // 40000 paid and 30000 still open.
            if (valor > falta) {
                if (!dividir(r, falta, valor - falta)) {
                    motivo = falhaGravar;
                    return;
                }
                valor = falta;
            }
            // The update must hit exactly one row. If the entry is no longer 'aberto', zero rows
            // change and the baixa stops before confirmar.
            int mudou = 0;
            if (!Sql::executarPreparado(
                    QStringLiteral("UPDATE lancamentos SET situacao = 'pago', pago_em = ?, "
                                   "valor_pago = ?, forma_pagamento = ? WHERE id = ? AND "
                                   "situacao = 'aberto'"),
                    {pagoEm, Dinheiro::paraSql(valor), forma, id}, nullptr, &mudou)
                || mudou != 1) {
                motivo = falhaGravar;
                return;
            }
            falta -= valor;
            pagos << QString::number(id);
            // The surcharge goes to one entry: the first one settled, unless a later one is the
            // first 'aluguel'.
            if (alvo == 0
                || (tipoDoAlvo != QLatin1String("aluguel") && tipo == QLatin1String("aluguel"))) {
                alvo = id;
                aplicadoNoAlvo = valor;
                tipoDoAlvo = tipo;
            }
        }
        // Money left after the entries counts as fine and interest only up to encargosCentavos.
        // Paying 103300 for an entry of 100000 with 3300 of charges leaves 3300, so its valor_pago
        // becomes 103300.
        const qint64 extra = qMin(falta, encargosCentavos);
        if (extra > 0 && alvo > 0
            && !Sql::executarPreparado(
                QStringLiteral("UPDATE lancamentos SET valor_pago = ? WHERE id = ?"),
                {Dinheiro::paraSql(aplicadoNoAlvo + extra), alvo})) {
            motivo = falhaGravar;
            return;
        }
        // Also reached when centavos is zero or less, since the loop then settles nothing.
        if (pagos.isEmpty()) {
            semNada = true;
            return;
        }
        if (!parte.confirmar()) {
            motivo = parte.erro();
            return;
        }
        resultado = pagos.join(QLatin1Char(','));
    }();
    if (naoEncontrado)
        *naoEncontrado = semNada;
    if (erro && resultado.isEmpty() && !semNada)
        *erro = motivo.isEmpty() ? falhaGravar : motivo;
    return resultado;
}

} // namespace RecebimentosSync
