/*
 * Holds the rules that decide which contracts are due in a month and how much the new rent is.
 * Selection runs in two stages: one query over the active contracts is filtered row by row, then
 * names and descriptions are fetched for the survivors only. Failure of any of these reads
 * discards the whole list, so a caller never gets a partly filled one.
 */
#include "Reajustes.h"

#include "Contratos.h"
#include "Dinheiro.h"
#include "Imoveis.h"
#include "Sql.h"
#include "Texto.h"

#include <QHash>
#include <QLocale>
#include <QSqlQuery>
#include <QStringList>

#include <cmath>

namespace Reajustes {

int serieSgs(const QString& indice)
{
    if (indice == QLatin1String("IGP-M"))
        return 189;
    if (indice == QLatin1String("IPCA"))
        return 433;
    if (indice == QLatin1String("INPC"))
        return 188;
    return 0;
}

bool temSerie(const QString& indice)
{
    return serieSgs(indice) > 0;
}

qint64 novoAluguel(qint64 aluguel, double percentual)
{
    // O percentual tem 4 casas: em décimos de milésimo a conta é inteira.
    const qint64 decimos = std::llround(percentual * 10000.0);
    // For 150000 cents and 3.6925 %, `decimos` is 36925 and 150000 × 1036925 ÷ 1000000 =
    // 155538.75, giving 155539 cents.
    return Dinheiro::proporcional(aluguel, 1000000 + decimos, 1000000);
}

QList<Candidato> contratosDoMes(const QDate& mes, bool* ok)
{
    *ok = false;
    // An invalid month is reported as a successful read with no contracts, not as a failure.
    if (!mes.isValid()) {
        *ok = true;
        return {};
    }
    const QDate primeiro(mes.year(), mes.month(), 1);
    const QDate ultimo = primeiro.addMonths(1).addDays(-1);
    QSqlQuery q;
    q.setForwardOnly(true);
    if (!Sql::executar(q,
            QStringLiteral("SELECT id, id_imovel, inicio, mes_reajuste, ultimo_reajuste, "
                           "indice_reajuste, valor_aluguel FROM contratos WHERE situacao = "
                           "'ativo' ORDER BY id"))) {
        qWarning() << "[Reajustes] contratos do mês:" << Sql::textoDoErro(q);
        return {};
    }
    QList<Candidato> lista;
    QList<qint64> imoveis;
    while (q.next()) {
        const QString indice = q.value(5).toString();
        if (indice.isEmpty() || indice == QLatin1String("nenhum"))
            continue;
        const QDate inicio = QDate::fromString(q.value(2).toString(), Qt::ISODate);
        const int mesReajuste = q.value(3).toInt();
        // A positive `mes_reajuste` takes precedence over the month in which the contract started.
        const int aniversario
            = mesReajuste > 0 ? mesReajuste : (inicio.isValid() ? inicio.month() : 0);
        // A start on 2023-05-20 first qualifies in May 2024, as 2024-05-20 is not after the 31st.
        // With `mes_reajuste` 3, March 2024 is too early and the first is March 2025.
        if (!inicio.isValid() || aniversario != primeiro.month())
            continue;
        // O primeiro reajuste pede um ano inteiro de locação dentro do mês.
        if (inicio.addMonths(12) > ultimo)
            continue;
        const QDate anterior = QDate::fromString(q.value(4).toString(), Qt::ISODate);
        // An adjustment on 2024-05-10 reaches 2025-03-10 and so blocks March 2025 but not April.
        // One made late, on 2024-06-30, still leaves May 2025 open.
        if (anterior.isValid() && anterior.addMonths(10) >= primeiro)
            continue;
        Candidato c;
        c.idContrato = q.value(0).toLongLong();
        c.indice = indice;
        c.aluguel = Dinheiro::deSql(q.value(6));
        // Grows in step with `lista`; the final loop pairs the two by position.
        imoveis << q.value(1).toLongLong();
        lista << c;
    }
    if (lista.isEmpty()) {
        *ok = true;
        return lista;
    }

    // Os locatários e as descrições dos imóveis dos candidatos, uma consulta cada.
    QList<qint64> contratos;
    for (const Candidato& c : lista)
        contratos << c.idContrato;
    bool lido = false;
    QString erro;
    const QHash<qint64, QString> nomes = Contratos::locatariosDe(contratos, &lido, &erro);
    if (!lido) {
        qWarning() << "[Reajustes] locatários dos contratos do mês:" << erro;
        return {};
    }
    const QHash<qint64, QString> descricoes = Imoveis::descricoes(imoveis, &lido);
    if (!lido) {
        qWarning() << "[Reajustes] imóveis dos contratos do mês";
        return {};
    }
    for (qsizetype i = 0; i < lista.size(); ++i) {
        lista[i].locatarios = nomes.value(lista[i].idContrato);
        lista[i].imovel = descricoes.value(imoveis.at(i));
    }
    *ok = true;
    return lista;
}

QString mesPorExtenso(const QDate& mes)
{
    return Texto::mesPorExtenso(mes);
}

} // namespace Reajustes
