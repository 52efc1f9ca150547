// A baixa dos lançamentos em aberto de uma cobrança paga.
#include "DbLocal.h"
#include "Dinheiro.h"
#include "RecebimentosLocal.h"
#include "RecebimentosSync.h"
#include "Sql.h"
#include "Transacao.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace RecebimentosSync {

namespace {

const QString falhaGravar = QStringLiteral("falha ao gravar a baixa");

// O restante do lançamento que o dinheiro não alcançou e o lançamento com o
// valor pago.
bool dividir(const QSqlRecord& r, qint64 pago, qint64 resta)
{
    const qint64 id = DbLocal::novoId(QStringLiteral("lancamentos"));
    if (id <= 0)
        return false;
    auto inteiro = [&r](const char* coluna) { return r.value(QLatin1String(coluna)).toLongLong(); };
    if (!Sql::executar(QStringLiteral("INSERT INTO lancamentos (id, competencia, id_pessoa, "
                                      "id_imovel, id_contrato, id_cota, tipo, descricao, valor, "
                                      "vencimento, situacao, criado_em) VALUES (?, ?, ?, ?, ?, ?, "
                                      "?, ?, ?, ?, 'aberto', ?)"),
            {id, r.value(QStringLiteral("competencia")).toString(), inteiro("id_pessoa"),
                inteiro("id_imovel"), inteiro("id_contrato"), inteiro("id_cota"),
                r.value(QStringLiteral("tipo")).toString(),
                r.value(QStringLiteral("descricao")).toString() + QStringLiteral(" (restante)"),
                Dinheiro::paraSql(resta), r.value(QStringLiteral("vencimento")).toString(),
                RecebimentosLocal::agora()}))
        return false;
    return Sql::executar(QStringLiteral("UPDATE lancamentos SET valor = ? WHERE id = ?"),
        {Dinheiro::paraSql(pago), inteiro("id")});
}

} // namespace

QString darBaixa(const QString& referencia, const QString& competencia, qint64 centavos,
    const QString& pagoEm, const QString& forma, bool* naoEncontrado, QString* erro,
    qint64 encargosCentavos)
{
    bool semNada = false;
    QString motivo;
    QString resultado;
    [&] {
        QString coluna;
        if (referencia.startsWith(QLatin1String("U-")))
            coluna = QStringLiteral("id_cota");
        else if (referencia.startsWith(QLatin1String("C-")))
            coluna = QStringLiteral("id_contrato");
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
        QSqlQuery q;
        if (!Sql::executar(q,
                QStringLiteral("SELECT id, valor, competencia, id_pessoa, id_imovel, id_contrato, "
                               "id_cota, tipo, descricao, vencimento FROM lancamentos WHERE %1 = "
                               "? AND competencia = ? AND situacao = 'aberto' ORDER BY "
                               "vencimento, id")
                    .arg(coluna),
                {numero, competencia}, &motivo))
            return;
        QList<QSqlRecord> abertos;
        while (q.next())
            abertos << q.record();
        q.finish();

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
            if (valor > falta) {
                if (!dividir(r, falta, valor - falta)) {
                    motivo = falhaGravar;
                    return;
                }
                valor = falta;
            }
            int mudou = 0;
            if (!Sql::executar(QSqlDatabase::database(),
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
            if (alvo == 0
                || (tipoDoAlvo != QLatin1String("aluguel") && tipo == QLatin1String("aluguel"))) {
                alvo = id;
                aplicadoNoAlvo = valor;
                tipoDoAlvo = tipo;
            }
        }
        const qint64 extra = qMin(falta, encargosCentavos);
        if (extra > 0 && alvo > 0
            && !Sql::executar(QStringLiteral("UPDATE lancamentos SET valor_pago = ? WHERE id = ?"),
                {Dinheiro::paraSql(aplicadoNoAlvo + extra), alvo})) {
            motivo = falhaGravar;
            return;
        }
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
