/*
 * Settles open entries in the lancamentos table, splitting off what was not paid, and builds the
 * texts shown while receiving. receber() opens the transaction and calls baixar(), which rereads
 * the entry, calls separarRestante() when the payment is short, and marks the entry paid. Each
 * UPDATE repeats the expected situacao and reports its changed rows, so an entry altered meanwhile
 * is noticed rather than overwritten. baixar() and separarRestante() may stop after a write has
 * been made, so their caller must roll back on any result but Recebido.
 */
#include "Recebimento.h"

#include "DbLocal.h"
#include "Dinheiro.h"
#include "Recibo.h"
#include "Sql.h"
#include "Texto.h"
#include "Transacao.h"

#include <QDebug>
#include <QSqlRecord>

namespace Recebimento {

namespace {

// preencher() reads these columns by position, so a column added or moved here must be changed
// there too. The filter on situacao makes a paid entry and a nonexistent one look alike: no row.
const QString kLer = QStringLiteral(
    "SELECT id_pessoa, id_imovel, descricao, valor, vencimento, competencia, id_contrato, id_cota, "
    "tipo FROM lancamentos WHERE id = ? AND situacao = 'aberto'");

void preencher(const QSqlRecord& r, qint64 id, Aberto* a)
{
    // The id comes from the caller because the query does not select it. A NULL property, contract
    // or quota turns into 0, which the rest of the code takes as none.
    a->id = id;
    a->idPessoa = r.value(0).toLongLong();
    a->idImovel = r.value(1).toLongLong();
    a->descricao = r.value(2).toString();
    a->valor = Dinheiro::deSql(r.value(3));
    a->vencimento = r.value(4).toString();
    a->competencia = r.value(5).toString();
    a->idContrato = r.value(6).toLongLong();
    a->idCota = r.value(7).toLongLong();
    a->tipo = r.value(8).toString();
}

} // namespace

Resultado separarRestante(
    qint64 id, qint64 pago, qint64 restante, qint64* idRestante, QString* erro)
{
    const qint64 novo = DbLocal::novoId(QStringLiteral("lancamentos"), erro);
    if (novo < 1)
        return Resultado::Falhou;
    int linhas = 0;
    // The copy is made by INSERT ... SELECT, so the keys, due date and repassar come straight from
    // the stored row, and an entry no longer open inserts nothing. COALESCE is needed because in
    // SQL NULL || text gives NULL, which would lose the suffix.
    if (!Sql::executarPreparado(
            QStringLiteral(
                "INSERT INTO lancamentos (id, competencia, id_pessoa, id_imovel, "
                "id_contrato, id_cota, tipo, descricao, valor, vencimento, situacao, "
                "criado_em, repassar) SELECT ?, competencia, id_pessoa, id_imovel, "
                "id_contrato, id_cota, tipo, COALESCE(descricao, '') || ' (restante)', ?, "
                "vencimento, 'aberto', datetime('now','localtime'), repassar FROM "
                "lancamentos WHERE id = ? AND situacao = 'aberto'"),
            {novo, Dinheiro::textoDecimal(restante), id}, erro, &linhas))
        return Resultado::Falhou;
    if (linhas != 1)
        return Resultado::NaoEstaAberto;
    // Lowers the original to the paid part. If this fails after the insert, the remainder would
    // exist beside an entry still at full value, hence the rollback expected from the caller.
    if (!Sql::executarPreparado(QStringLiteral("UPDATE lancamentos SET valor = ? WHERE id = ? AND "
                                               "situacao = 'aberto'"),
            {Dinheiro::textoDecimal(pago), id}, erro, &linhas))
        return Resultado::Falhou;
    if (linhas != 1)
        return Resultado::NaoEstaAberto;
    if (idRestante)
        *idRestante = novo;
    return Resultado::Recebido;
}

bool lerAberto(qint64 id, Aberto* a, bool* lido, QString* erro)
{
    // `lido` is dereferenced, so it must not be null; `a` may be null when only the open state
    // matters.
    const QList<QSqlRecord> r = Sql::linhas(kLer, {id}, lido, erro);
    if (!*lido || r.isEmpty())
        return false;
    if (a)
        preencher(r.first(), id, a);
    return true;
}

Resultado baixar(qint64 id, const QDate& pagoEm, qint64 recebido, const QString& forma,
    Baixa* baixa, QString* erro)
{
    bool ok = false;
    const QList<QSqlRecord> r = Sql::linhas(kLer, {id}, &ok, erro);
    if (!ok)
        return Resultado::Falhou;
    if (r.isEmpty())
        return Resultado::NaoEstaAberto;
    Aberto a;
    preencher(r.first(), id, &a);
    Baixa b;
    // Keeps the value from before the split. For an entry of 100000 centavos with 60000 received,
    // valor is 100000 and restante 40000, while the stored entry drops to 60000 and is then marked
    // paid with 60000.
    b.valor = a.valor;
    // Mais de 0,004 abaixo do valor: em centavos, um centavo ou mais.
    if (a.valor - recebido >= 1) {
        b.restante = a.valor - recebido;
        const Resultado dividido = separarRestante(id, recebido, b.restante, &b.idRestante, erro);
        if (dividido != Resultado::Recebido)
            return dividido;
    }
    int linhas = 0;
    if (!Sql::executar(QStringLiteral("UPDATE lancamentos SET situacao = 'pago', pago_em = ?, "
                                      "valor_pago = ?, forma_pagamento = ? WHERE id = ? AND "
                                      "situacao = 'aberto'"),
            {pagoEm.toString(QStringLiteral("yyyy-MM-dd")), Dinheiro::textoDecimal(recebido), forma,
                id},
            erro, &linhas))
        return Resultado::Falhou;
    if (linhas != 1)
        return Resultado::NaoEstaAberto;
    if (baixa)
        *baixa = b;
    return Resultado::Recebido;
}

Resultado receber(qint64 id, const QDate& pagoEm, qint64 recebido, const QString& forma,
    Baixa* baixa, QString* erro)
{
    Transacao t(Transacao::Imediata);
    if (!t.aberta()) {
        if (erro)
            *erro = t.erro();
        return Resultado::Falhou;
    }
    const Resultado r = baixar(id, pagoEm, recebido, forma, baixa, erro);
    if (r != Resultado::Recebido)
        return r; // o destrutor desfaz
    // baixar() has already filled `baixa` by now, so its contents count only when the result is
    // Recebido, not when the commit fails.
    if (!t.confirmar()) {
        if (erro)
            *erro = t.erro();
        return Resultado::Falhou;
    }
    return r;
}

QString referenciaQuitada(const Aberto& a, bool* ok)
{
    *ok = true;
    // A quota takes precedence over a contract when both are set: quota 12 gives "U-12", and
    // contract 7 without a quota gives "C-7". An entry with neither returns empty with `ok` still
    // true. A split remainder carries the same keys and month and is open, so a partial payment
    // keeps the result empty.
    const bool cota = a.idCota >= 1;
    const qint64 id = cota ? a.idCota : a.idContrato;
    if (id <= 0)
        return {};
    QString erro;
    // Only the column name, one of two literals, is put into the SQL text; the values are bound.
    const qint64 n
        = Sql::contar(QStringLiteral("SELECT COUNT(*) FROM lancamentos WHERE %1 = ? AND "
                                     "competencia = ? AND situacao = 'aberto'")
                          .arg(cota ? QStringLiteral("id_cota") : QStringLiteral("id_contrato")),
            {id, a.competencia}, ok, &erro);
    if (!*ok) {
        qWarning().noquote() << "[Lancamentos] o que falta no mês de" << id << "não lido:" << erro;
        return {};
    }
    if (n != 0)
        return {};
    return QStringLiteral("%1-%2").arg(cota ? QStringLiteral("U") : QStringLiteral("C")).arg(id);
}

int desfazer(qint64 id, QString* erro)
{
    int linhas = 0;
    // The value is not restored: a payment that was split returns to open with its reduced value,
    // and its " (restante)" entry stays separate.
    if (!Sql::executar(QStringLiteral("UPDATE lancamentos SET situacao = 'aberto', pago_em = '', "
                                      "valor_pago = 0, forma_pagamento = '' WHERE id = ? AND "
                                      "situacao = 'pago'"),
            {id}, erro, &linhas))
        return -1;
    return linhas;
}

QString textoDias(int dias)
{
    return dias == 1 ? QStringLiteral("1 dia") : QStringLiteral("%1 dias").arg(dias);
}

QString textoDevido(const Cobranca::Atraso& a)
{
    if (a.dias <= 0)
        return QStringLiteral("<b>%1</b> (em dia)").arg(Texto::dinheiro(a.total));
    return QStringLiteral("<b>%1</b> (%2 de atraso: multa %3 + juros %4)")
        .arg(Texto::dinheiro(a.total), textoDias(a.dias), Texto::dinheiro(a.multa),
            Texto::dinheiro(a.juros));
}

QString aviso(qint64 valor, qint64 totalNaData, qint64 recebido)
{
    // The order matters, as falling short of the original value also falls short of the total.
    // With valor 100000 and totalNaData 103000, receiving 90000 warns that 10000 stays open;
    // receiving 101000 only mentions 2000 less in late charges, for which baixar() creates no new
    // entry.
    if (valor - recebido >= 1)
        return QStringLiteral("<span style='color:%1'>Recebendo menos que o valor original: o que "
                              "falta (%2) continua em aberto como um lançamento novo.</span>")
            .arg(QStringLiteral("#b08900"), Texto::dinheiro(valor - recebido));
    if (totalNaData - recebido >= 1)
        return QStringLiteral("<span style='color:%1'>Recebendo sem parte da multa/juros (%2 a "
                              "menos). Tudo bem se foi combinado.</span>")
            .arg(QStringLiteral("#b08900"), Texto::dinheiro(totalNaData - recebido));
    return {};
}

} // namespace Recebimento
