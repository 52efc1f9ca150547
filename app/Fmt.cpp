/*
 * Converts dates, clock times and durations between stored values and the Portuguese text shown on
 * screen, and supplies the fixed lists of weekdays and times. Durations pass through whole
 * minutes: text is parsed to minutes, computed in 64 bits and formatted again. Bad input raises no
 * error; it yields a neutral result that depends on the function, such as empty text, zero or the
 * input itself, so callers must know which one applies.
 */
#include "Fmt.h"

#include "Dinheiro.h"
#include "Relogio.h"
#include "Texto.h"

#include <QLocale>
#include <QTime>

#include <cmath>
#include <limits>

namespace Fmt {

namespace {

const QString kIso = QStringLiteral("yyyy-MM-dd");
const QString kBr = QStringLiteral("dd/MM/yyyy");

QString converterData(const QString& texto, const QString& de, const QString& para)
{
    const QDate d = QDate::fromString(texto, de);
    return d.isValid() ? d.toString(para) : QString();
}

QString doisDigitos(qint64 v)
{
    // Two is a minimum width, not a limit: 5 gives 05 and 125 stays 125.
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

const QLocale& localeBr()
{
    static const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    return br;
}

} // namespace

// ---- Datas ----

QString dataBr(const QString& iso)
{
    return converterData(iso, kIso, kBr);
}

QString dataIso(const QString& br)
{
    return converterData(br, kBr, kIso);
}

QString diaMes(const QString& mesDia)
{
    // With no year in the format, QDate assumes 1900, which is not a leap year, so 02/29 comes
    // back empty.
    return converterData(mesDia, QStringLiteral("MM/dd"), QStringLiteral("dd/MM"));
}

QString idade(const QString& nascimento)
{
    return idade(nascimento, Relogio::hoje());
}

QString idade(const QString& nascimento, const QDate& hoje)
{
    if (nascimento.isEmpty())
        return QString();
    const QDate nasc = QDate::fromString(nascimento, kIso);
    if (!nasc.isValid() || nasc > hoje)
        return QString();

    int anos = hoje.year() - nasc.year();
    // Takes a year off when this year's birthday is still ahead. Born 2000-05-20 and seen on
    // 2024-03-10: 24 becomes 23. addYears moves 29 February to the 28th in common years, so the
    // birthday counts from that day.
    if (nasc.addYears(anos) > hoje)
        --anos;
    QDate inicio = nasc.addYears(anos);
    int meses = 0;
    // Counts whole months from the last birthday, and the rest is days. In the same example,
    // 2023-05-20 advances 9 months to 2024-02-20, leaving 19 days: 23a, 9m e 19d.
    while (inicio.addMonths(1) <= hoje) {
        ++meses;
        inicio = inicio.addMonths(1);
    }
    const qint64 dias = inicio.daysTo(hoje);
    return QStringLiteral("%1a, %2m e %3d").arg(anos).arg(meses).arg(dias);
}

// ---- Durações e horas ----

QString textoDeMinutos(int minutos)
{
    return QStringLiteral("%1h%2").arg(doisDigitos(minutos / 60), doisDigitos(minutos % 60));
}

QString validarMinutos(int minutos)
{
    // Both limits are accepted. The error message comes back through the same return value as the
    // duration, so the caller has to tell them apart by the text.
    if (minutos < 15 || minutos > 600)
        return QStringLiteral("Minutos inválidos (deve ser entre 15 e 600)");
    return textoDeMinutos(minutos);
}

QString horasDosMinutos(int minutos)
{
    return minutos < 0 ? QStringLiteral("00") : doisDigitos(minutos / 60);
}

QString minutosDosMinutos(int minutos)
{
    return minutos < 0 ? QStringLiteral("00") : doisDigitos(minutos % 60);
}

QString somarMinutosHora(const QString& hora, int minutos)
{
    const QTime t = QTime::fromString(hora, QStringLiteral("HH:mm"));
    if (!t.isValid())
        return hora;
    // The product is taken in 64 bits and reduced to less than a day, so it fits the int that
    // addSecs takes. 23:30 plus 45 gives 00:15, and 00:30 minus 60 gives 23:30.
    return t.addSecs(qint64(minutos) * 60 % 86400).toString(QStringLiteral("HH:mm"));
}

int minutosDoTexto(const QString& duracao)
{
    if (duracao.isEmpty())
        return 0;
    QString t = duracao;
    t.replace(QLatin1Char('h'), QLatin1Char(':'));
    const QStringList partes = t.split(QLatin1Char(':'), Qt::KeepEmptyParts);
    // Exactly two parts are required: 1h30 splits into 1 and 30, giving 90. In 1h the second part
    // is empty and fails the conversion below, giving 0. Minutes above 59 are accepted, so 1h75 is
    // 135.
    if (partes.size() != 2)
        return 0;
    bool okH = false, okM = false;
    const int h = partes.at(0).toInt(&okH);
    const int m = partes.at(1).toInt(&okM);
    if (!okH || !okM)
        return 0;
    // Em 64 bits: o que não cabe num int não se lê, como o texto ilegível.
    const qint64 total = qint64(h) * 60 + m;
    if (total > std::numeric_limits<int>::max() || total < std::numeric_limits<int>::min())
        return 0;
    return int(total);
}

namespace {

// O texto da duração, ou vazio quando o resultado não cabe num int.
QString textoDeMinutosLongo(qint64 minutos)
{
    if (minutos > std::numeric_limits<int>::max() || minutos < std::numeric_limits<int>::min())
        return QString();
    return textoDeMinutos(int(minutos));
}

} // namespace

QString somarDuracoes(const QString& a, const QString& b)
{
    // An empty operand empties the result, while unreadable text counts as zero minutes: abc plus
    // 01h30 gives 01h30.
    if (a.isEmpty() || b.isEmpty())
        return QString();
    return textoDeMinutosLongo(qint64(minutosDoTexto(a)) + minutosDoTexto(b));
}

QString subtrairDuracoes(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return QString();
    const qint64 diferenca = qint64(minutosDoTexto(a)) - minutosDoTexto(b);
    // A negative difference has no text; equal durations still give 00h00.
    if (diferenca < 0)
        return QString();
    return textoDeMinutosLongo(diferenca);
}

QString textoHora(const QVariant& valor)
{
    const QString zero = QStringLiteral("00:00");
    if (!valor.isValid() || valor.isNull())
        return zero;

    // Números (também os inteiros de 64 bits que o SQLite devolve) vêm como
    // horas e minutos juntos: 930 é 09:30.
    qint64 v = 0;
    bool numero = true;
    switch (valor.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        v = valor.toLongLong();
        break;
    case QMetaType::Double:
    case QMetaType::Float: {
        // NaN, infinito e o que não cabe em 64 bits não são hora.
        const double d = valor.toDouble();
        if (!std::isfinite(d) || std::fabs(d) >= 9.0e18)
            return zero;
        v = qRound64(d);
        break;
    }
    default:
        numero = false;
    }
    // The last two digits are the minutes, so 5 becomes 00:05.
    if (numero)
        return QStringLiteral("%1:%2").arg(doisDigitos(v / 100), doisDigitos(v % 100));

    // Laço e não expressão regular: com um surrogate sem par ela não casaria
    // e o texto passaria sem filtro.
    QString t;
    // Keeps digits and separators only, turning h into a colon. 9h30 leaves as 9:30, without
    // padding, and 0930 as 09:30. The text 930 has three digits and no separator, so it falls to
    // 00:00, unlike the number 930.
    for (const QChar c : valor.toString().trimmed()) {
        if (c == QLatin1Char('h') || c == QLatin1Char(':'))
            t += QLatin1Char(':');
        else if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            t += c;
    }
    const bool temDoisPontos = t.contains(QLatin1Char(':'));
    if (t.size() == 4 && !temDoisPontos)
        return t.left(2) + QLatin1Char(':') + t.right(2);
    if (!t.isEmpty() && temDoisPontos)
        return t;
    return zero;
}

bool validarDiaMes(const QString& texto, QString* mensagem)
{
    auto responder = [mensagem](const QString& m, bool r) {
        if (mensagem)
            *mensagem = m;
        return r;
    };
    // Both parts need two digits: 1/2 is refused here as a format error, while 31/02 passes and
    // fails as a date below.
    if (texto.size() != 5 || texto.at(2) != QLatin1Char('/'))
        return responder(QStringLiteral("Formato inválido. Use DD/MM (ex.: 31/12)"), false);
    // 2024 é bissexto: 29/02 vale.
    if (QDate::fromString(texto + QStringLiteral("/2024"), kBr).isValid())
        return responder(QStringLiteral("Data válida: %1").arg(texto), true);
    return responder(QStringLiteral("Data inválida. Verifique o dia ou mês"), false);
}

const QStringList& diasDaSemana()
{
    // The empty entry at 0 makes Domingo 1 and Sábado 7; nomeDoDia and indiceDoDia depend on these
    // positions.
    static const QStringList dias{QString(), QStringLiteral("Domingo"), QStringLiteral("Segunda"),
        QStringLiteral("Terça"), QStringLiteral("Quarta"), QStringLiteral("Quinta"),
        QStringLiteral("Sexta"), QStringLiteral("Sábado")};
    return dias;
}

QString nomeDoDia(int indice)
{
    const QStringList& dias = diasDaSemana();
    if (indice < 0 || indice >= dias.size())
        return QString();
    return dias.at(indice);
}

int indiceDoDia(const QString& nome)
{
    const qsizetype i = diasDaSemana().indexOf(nome);
    // An unknown name falls back to 1, Domingo, but empty text is found at 0.
    return i < 0 ? 1 : int(i);
}

QStringList listaHorarios()
{
    QStringList r{QStringLiteral("--h--")};
    // Quarter hours from 00h00 to 23h45, 96 entries after the placeholder, so a time's index is
    // its minutes / 15 + 1.
    for (int m = 0; m < 24 * 60; m += 15)
        r << textoDeMinutos(m);
    return r;
}

QStringList listaHoras()
{
    QStringList r;
    // Runs from 00h15 to 04h45; the closing 05h00 is added separately because the limit is
    // exclusive.
    for (int m = 15; m < 5 * 60; m += 15)
        r << textoDeMinutos(m);
    r << QStringLiteral("05h00");
    return r;
}

} // namespace Fmt
