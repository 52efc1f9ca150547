/*
 * Turns a competence, a month written as yyyy-MM, into dates, labels and due dates. Most of the
 * month arithmetic starts at inicioDoMes(), which appends the first day and parses the result, so
 * a malformed competence surfaces as an invalid QDate that the callers test. Due dates combine
 * that first day with a payment form, which comes from the caller, the contract or the stored
 * setting for condominium shares. Functions with an `ok` parameter report read failures through
 * it, and it must be checked before the result is used.
 */
#include "Lancamentos.h"

#include "CfgApp.h"
#include "Sql.h"

#include <QDebug>
#include <QLocale>
#include <QSqlRecord>
#include <QStringList>

namespace Lancamentos {

namespace {

QDate inicioDoMes(const QString& competencia)
{
    return dataDoBanco(primeiroDia(competencia));
}

} // namespace

QDate dataDoBanco(const QString& texto)
{
    // O leitor de formatos custa microssegundos por data, e a geração do mês lê
    // dezenas de milhares. Outra forma qualquer vai a ele, que decide.
    int partes[3] = {0, 0, 0};
    bool deSempre = texto.size() == 10;
    // Reads yyyy-MM-dd by position: indexes 4 and 7 must be hyphens and the rest ASCII digits.
    // "2024-03-15" fills `partes` with 2024, 3 and 15. The first mismatch ends the loop and leaves
    // the text to QDate::fromString(). Well-formed but impossible dates, such as 2024-02-30, still
    // give an invalid QDate.
    for (int i = 0; deSempre && i < 10; ++i) {
        const char16_t c = texto.at(i).unicode();
        if (i == 4 || i == 7) {
            deSempre = c == u'-';
        } else if (c >= u'0' && c <= u'9') {
            int& parte = partes[i < 4 ? 0 : (i < 7 ? 1 : 2)];
            parte = parte * 10 + (c - u'0');
        } else {
            deSempre = false;
        }
    }
    return deSempre ? QDate(partes[0], partes[1], partes[2])
                    : QDate::fromString(texto, QStringLiteral("yyyy-MM-dd"));
}

QString primeiroDia(const QString& competencia)
{
    return competencia + QStringLiteral("-01");
}

QString competenciaCurta(const QString& competencia)
{
    const QDate d = inicioDoMes(competencia);
    return d.isValid() ? d.toString(QStringLiteral("MM/yyyy")) : competencia;
}

// Builds "name - MM-yyyy", for example "Maria - 03-2024", leaving out whichever part is blank. The
// LEFT JOIN keeps entries that have no person. `ok` is dereferenced, so it cannot be null; an id
// with no row gets a generic label, while a failed read gives an empty string.
QString rotulo(qint64 idLancamento, bool* ok, QString* erro)
{
    const QList<QSqlRecord> r = Sql::linhas(
        QStringLiteral("SELECT COALESCE(p.nome, ''), l.competencia FROM lancamentos l "
                       "LEFT JOIN pessoas p ON p.id = l.id_pessoa WHERE l.id = ?"),
        {idLancamento}, ok, erro);
    if (!*ok)
        return {};
    if (r.isEmpty())
        return QStringLiteral("Lançamento %1").arg(idLancamento);
    QStringList partes;
    const QString nome = r.first().value(0).toString().trimmed();
    const QString mes = competenciaCurta(r.first().value(1).toString())
                            .replace(QLatin1Char('/'), QLatin1Char('-'))
                            .trimmed();
    for (const QString& p : {nome, mes})
        if (!p.isEmpty())
            partes << p;
    return partes.join(QStringLiteral(" - "));
}

QString competenciaPorExtenso(const QString& competencia)
{
    // The quotes keep "de" literal in the date format; the month name comes from the application's
    // default locale. Text that is not a month is returned unchanged.
    const QDate d = inicioDoMes(competencia);
    return d.isValid() ? QLocale().toString(d, QStringLiteral("MMMM 'de' yyyy")) : competencia;
}

int mesesEntre(const QString& de, const QString& ate)
{
    const QDate a = inicioDoMes(de);
    const QDate b = inicioDoMes(ate);
    if (!a.isValid() || !b.isValid())
        return -1;
    // Counting months from year zero handles the year change: from 2023-11 to 2024-02 is 24290 -
    // 24287 = 3.
    return (b.year() * 12 + b.month()) - (a.year() * 12 + a.month());
}

QDate vencimento(const QString& competencia, int dia, const QString& forma)
{
    return vencimento(inicioDoMes(competencia), dia, forma);
}

// Any form other than "antecipado", an empty one included, falls due in the following month. The
// day is clamped to the target month: competence 2024-01 with day 31 gives 2024-01-31 when
// "antecipado" and 2024-02-29 otherwise. Day 0 becomes 1.
QDate vencimento(const QDate& primeiroDoMes, int dia, const QString& forma)
{
    QDate mes = primeiroDoMes;
    if (!mes.isValid())
        return {};
    if (forma != QLatin1String("antecipado"))
        mes = mes.addMonths(1);
    return QDate(mes.year(), mes.month(), std::clamp(dia, 1, mes.daysInMonth()));
}

QDate vencimentoCota(const QString& competencia, int dia)
{
    bool ok = false;
    QString erro;
    // Without the setting the month cannot be chosen, so a failed read is logged and gives an
    // invalid date instead of a guessed one.
    const bool seguinte = cotaVenceNoMesSeguinte(&ok, &erro);
    if (!ok) {
        qWarning().noquote() << "[Lancamentos] não foi lido quando vencem as cotas:" << erro;
        return {};
    }
    return vencimento(
        competencia, dia, seguinte ? QStringLiteral("vencido") : QStringLiteral("antecipado"));
}

bool cotaVenceNoMesSeguinte(bool* ok, QString* erro)
{
    // Values other than "seguinte" count as the competence's own month, which is how the "proprio"
    // written by definirCotaVenceNoMesSeguinte() reads back.
    return CfgApp::ler(QStringLiteral("vencimento_mes"), QStringLiteral("seguinte"), ok, erro)
        == QLatin1String("seguinte");
}

bool definirCotaVenceNoMesSeguinte(bool seguinte, QString* erro)
{
    return CfgApp::gravar(QStringLiteral("vencimento_mes"),
        seguinte ? QStringLiteral("seguinte") : QStringLiteral("proprio"), erro);
}

QString formaAluguel(qint64 idContrato, bool* ok)
{
    QString erro;
    const QString forma = Sql::valor(
        QStringLiteral("SELECT forma_aluguel FROM contratos WHERE id = ?"), {idContrato}, ok, &erro)
                              .toString();
    if (!*ok) {
        qWarning().noquote() << "[Lancamentos] forma do aluguel do contrato" << idContrato
                             << "não lida:" << erro;
        return {};
    }
    // Normalised to two forms: whatever is not "antecipado" becomes "vencido". The empty string is
    // kept for a failed read, and vencimento() would treat it as "vencido", so callers need to
    // look at `ok` first.
    return forma == QLatin1String("antecipado") ? forma : QStringLiteral("vencido");
}

} // namespace Lancamentos
