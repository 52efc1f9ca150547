/*
 * Works out what a late entry costs on a given day and the parameters a PIX charge carries. The
 * percentages come from the contract or from the condominium of the cota, and the arithmetic sits
 * apart in atrasoDe, which reads nothing and so also serves callers that already hold the values.
 * A failed read is kept distinct from having nothing to charge: the first gives a false flag with
 * a text, the second an empty result with the flag true. Callers must therefore test the flag
 * before using a zero or an empty object.
 */
#include "Cobranca.h"

#include "CfgApp.h"
#include "Condominio.h"
#include "Dinheiro.h"
#include "Sql.h"

#include <QDebug>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Cobranca {

// lido is dereferenced without a test, so it must not be null. It is also what tells a 0 from a
// failed read apart from a stored 0.
int validadePixDias(bool* lido, QString* erro)
{
    const QString texto
        = CfgApp::ler(QStringLiteral("pix_validade_dias"), QStringLiteral("365"), lido, erro);
    if (!*lido)
        return 0;
    bool ok = false;
    const qint64 v = texto.toLongLong(&ok);
    // Text that is not a number, or is above 365, falls back to 365, while a negative one becomes
    // 0: "abc" and "400" give 365, "-5" gives 0, "30" gives 30. The int limits are checked before
    // the cast below.
    if (!ok || v > 365 || v > std::numeric_limits<int>::max()
        || v < std::numeric_limits<int>::min())
        return 365;
    return v < 0 ? 0 : int(v);
}

void definirValidadePixDias(int dias)
{
    CfgApp::gravar(QStringLiteral("pix_validade_dias"), QString::number(std::clamp(dias, 0, 365)));
}

// The contract wins when both ids are positive, and with neither the result is true with zeros.
// Both outputs are written even on failure, as zeros, and either pointer may be null.
bool percentuais(qint64 idContrato, qint64 idCota, double* multa, double* juros, QString* erro)
{
    double m = 0;
    double j = 0;
    bool ok = true;
    QString e;
    if (idContrato > 0) {
        const QList<QSqlRecord> r = Sql::linhas(
            QStringLiteral("SELECT multa_atraso_pct, juros_mes_pct FROM contratos WHERE id = ?"),
            {idContrato}, &ok, &e);
        if (ok && !r.isEmpty()) {
            m = r.first().value(0).toDouble();
            j = r.first().value(1).toDouble();
        }
    } else if (idCota > 0) {
        // Uma leitura que falha dá zero; só a cota sem grupo fica com o padrão.
        const qint64 grupo
            = Sql::valor(QStringLiteral("SELECT i.id_grupo FROM cotas c JOIN "
                                        "imoveis i ON i.id = c.id_imovel WHERE c.id = ?"),
                {idCota}, &ok, &e)
                  .toLongLong();
        if (ok) {
            // Reuses ok, so a failed configuration read ends in the same error path as a failed
            // query. This call hands back no message, hence the fixed text below.
            const Condominio::Config c = Condominio::config(grupo, &ok);
            if (ok) {
                m = c.multaPct;
                j = c.jurosMesPct;
            } else {
                e = QStringLiteral("a configuração do condomínio");
            }
        }
    }
    if (!ok && erro)
        *erro = QStringLiteral("Não foi possível ler a multa e os juros: ") + e;
    if (multa)
        *multa = m;
    if (juros)
        *juros = j;
    return ok;
}

// An entry that does not exist gives an empty Atraso with ok true, since the read itself worked.
// The percentages are read only when the due date has passed; otherwise they stay zero and
// atrasoDe returns before using them.
Atraso atraso(qint64 idLancamento, const QDate& data, bool* ok, QString* erro)
{
    Atraso a;
    bool leu = false;
    QString e;
    const QList<QSqlRecord> r = Sql::linhas(QStringLiteral("SELECT valor, vencimento, id_contrato, "
                                                           "id_cota FROM lancamentos WHERE id = ?"),
        {idLancamento}, &leu, &e);
    if (ok)
        *ok = leu;
    if (!leu) {
        if (erro)
            *erro = QStringLiteral("Não foi possível ler o lançamento: ") + e;
        return a;
    }
    if (r.isEmpty())
        return a;
    const QDate venc
        = QDate::fromString(r.first().value(1).toString(), QStringLiteral("yyyy-MM-dd"));
    double multa = 0;
    double juros = 0;
    // Sem os percentuais, a conta sairia sem multa e juros: não sai.
    if (venc.isValid() && venc < data
        && !percentuais(r.first().value(2).toLongLong(), r.first().value(3).toLongLong(), &multa,
            &juros, erro)) {
        if (ok)
            *ok = false;
        return a;
    }
    return atrasoDe(Dinheiro::deSql(r.first().value(0)), venc, multa, juros, data);
}

Atraso atrasoDe(
    qint64 valor, const QDate& vencimento, double multaPct, double jurosPct, const QDate& data)
{
    Atraso a;
    a.total = valor;
    // The due day itself is not late: due on the 10th, the count is 0 on the 10th and 1 on the
    // 11th. Without delay the total is just the value.
    if (!vencimento.isValid() || vencimento >= data)
        return a;
    a.dias = int(vencimento.daysTo(data));
    // Em centavos: multa = valor × % ÷ 100; juros = valor × % ÷ 100 ÷ 30 × dias.
    a.multa = Dinheiro::percentual(valor, multaPct);
    // The divisor is 100 for the percentage, times 100 for its hundredths, times 30 days. For
    // 100000 centavos at 1% a month and 15 days: 100000 × (100 × 15) ÷ 300000 = 500. With a 2%
    // fine of 2000, the total is 102500.
    a.juros = Dinheiro::proporcional(valor, Dinheiro::centesimos(jurosPct) * a.dias, 300000);
    a.total = a.multa + valor + a.juros;
    return a;
}

QJsonObject parametrosPix(
    const QString& referencia, const QString& competencia, bool* ok, QString* erro)
{
    *ok = true;
    const bool cota = referencia.startsWith(QLatin1String("U-"));
    if (!cota && !referencia.startsWith(QLatin1String("C-")))
        return {};
    bool numero = false;
    // "C-12" gives 12; "C-", "C-abc" and "C-0" give an empty object with ok still true, as there
    // is nothing to charge.
    const qint64 id = referencia.mid(2).toLongLong(&numero, 10);
    if (!numero || id <= 0)
        return {};
    // A column name cannot be a bound parameter, so it is picked from two fixed literals and no
    // part of the reference enters the SQL text.
    const QString coluna = cota ? QStringLiteral("id_cota") : QStringLiteral("id_contrato");
    QString e;
    // Several open entries of the month share one charge, dated by the earliest. Blank dates are
    // excluded because an empty text sorts first and would win the MIN. With no entry left, the
    // result is empty and the date check below ends the function.
    const QString menor
        = Sql::valor(QStringLiteral("SELECT MIN(vencimento) FROM lancamentos WHERE %1 = ? AND "
                                    "competencia = ? AND situacao = 'aberto' AND vencimento <> ''")
                         .arg(coluna),
            {id, competencia}, ok, &e)
              .toString();
    if (!*ok) {
        if (erro)
            *erro = QStringLiteral("Não foi possível ler o vencimento da cobrança: ") + e;
        return {};
    }
    const QDate venc = QDate::fromString(menor, QStringLiteral("yyyy-MM-dd"));
    if (!venc.isValid())
        return {};
    double multa = 0;
    double juros = 0;
    // Sem os percentuais lidos, a cobrança não sai com multa e juros zerados.
    if (!percentuais(cota ? 0 : id, cota ? id : 0, &multa, &juros, erro)) {
        *ok = false;
        return {};
    }
    bool validadeLida = false;
    QString eValidade;
    const int validade = validadePixDias(&validadeLida, &eValidade);
    if (!validadeLida) {
        *ok = false;
        if (erro)
            *erro = QStringLiteral("Não foi possível ler a validade do PIX: ") + eValidade;
        return {};
    }
    // The rates are limited only in what is sent, so a 25% fine goes out as 20.
    return QJsonObject{
        {QStringLiteral("vencimento_iso"), venc.toString(Qt::ISODate)},
        {QStringLiteral("multa_percentual"), std::clamp(multa, 0.0, 20.0)},
        {QStringLiteral("juros_mes_percentual"), std::clamp(juros, 0.0, 10.0)},
        {QStringLiteral("carencia_dias"), 0},
        {QStringLiteral("validade_apos_vencimento_dias"), validade},
    };
}

const QList<QPair<QString, QString>>& formasPagamento()
{
    // Built once on the first call and kept for the whole run, so the returned reference stays
    // valid.
    static const QList<QPair<QString, QString>> formas = {
        {QStringLiteral("pix"), QStringLiteral("PIX")},
        {QStringLiteral("dinheiro"), QStringLiteral("Dinheiro")},
        {QStringLiteral("transferencia"), QStringLiteral("Transferência / depósito")},
        {QStringLiteral("boleto"), QStringLiteral("Boleto")},
        {QStringLiteral("cheque"), QStringLiteral("Cheque")},
        {QStringLiteral("cartao"), QStringLiteral("Cartão")},
    };
    return formas;
}

QString rotuloForma(const QString& codigo)
{
    for (const auto& f : formasPagamento())
        if (f.first == codigo)
            return f.second;
    // These two codes have a label but stay out of formasPagamento(), so they can be shown without
    // being offered as a choice.
    if (codigo == QLatin1String("pix_auto"))
        return QStringLiteral("PIX (baixa automática)");
    if (codigo == QLatin1String("pix_teste"))
        return QStringLiteral("PIX de TESTE");
    return codigo;
}

} // namespace Cobranca
