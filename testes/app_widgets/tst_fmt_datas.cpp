/*
 * Checks the text conversions of Fmt for dates, ages, durations, clock times, weekday names and
 * money. Most tests come in pairs: Qt Test calls the _data slot first to build a table, then runs
 * the matching slot once per row. Conversions that fail are mostly expected to give a null
 * QString. Since QCOMPARE treats null and empty strings as equal, several slots compare isNull()
 * as well. Where a function reports through an output argument, the test presets it to a wrong
 * value, so a function that leaves it untouched fails.
 */
#include "Fmt.h"

#include <QTest>

#include <functional>
#include <limits>

// Datas, durações, horas, dias da semana e textos de dinheiro.
class TstFmtDatas : public QObject
{
    Q_OBJECT

private slots:
    void datas_data();
    void datas();
    void idade_data();
    void idade();
    void idadeHoje();
    void duracoes_data();
    void duracoes();
    void textoHora_data();
    void textoHora();
    void validarDiaMes_data();
    void validarDiaMes();
    void diasDaSemana();
    void listas();
    void lerDinheiro_data();
    void lerDinheiro();
    void textoDinheiro_data();
    void textoDinheiro();
    void centavosDeReais_data();
    void centavosDeReais();
};

// The column funcao holds a name that datas() looks up in its own table, so a new name has to be
// added there too. QString() as the expected value means the input is refused.
void TstFmtDatas::datas_data()
{
    QTest::addColumn<QString>("funcao");
    QTest::addColumn<QString>("entrada");
    QTest::addColumn<QString>("esperado");

    // clang-format off
    QTest::newRow("br bissexto") << "dataBr" << "2024-02-29" << "29/02/2024";
    QTest::newRow("br 30 fev") << "dataBr" << "2024-02-30" << QString();
    QTest::newRow("br vazio") << "dataBr" << "" << QString();
    QTest::newRow("br já em br") << "dataBr" << "30/01/2024" << QString();
    QTest::newRow("br com espaço") << "dataBr" << " 2024-01-30" << QString();
    QTest::newRow("iso") << "dataIso" << "05/03/2026" << "2026-03-05";
    QTest::newRow("iso 29 fev não bissexto") << "dataIso" << "29/02/2023" << QString();
    QTest::newRow("iso de iso") << "dataIso" << "2026-03-05" << QString();
    QTest::newRow("iso vazio") << "dataIso" << "" << QString();
    // The input of diaMes is month first: "12/31" is 31 December and comes out as "31/12". That is
    // why "13/01" is refused as month 13.
    QTest::newRow("diaMes") << "diaMes" << "12/31" << "31/12";
    QTest::newRow("diaMes mês 13") << "diaMes" << "13/01" << QString();
    // 29 February is refused by diaMes, while validarDiaMes further down accepts "29/02". The two
    // cannot be swapped for one another.
    QTest::newRow("diaMes 29 fev em 1900") << "diaMes" << "02/29" << QString();
    // clang-format on
}

void TstFmtDatas::datas()
{
    QFETCH(QString, funcao);
    QFETCH(QString, entrada);
    QFETCH(QString, esperado);
    // An unknown name makes value() return an empty std::function, and calling that throws
    // std::bad_function_call instead of failing a comparison.
    const QHash<QString, std::function<QString(const QString&)>> f{
        {"dataBr", &Fmt::dataBr}, {"dataIso", &Fmt::dataIso}, {"diaMes", &Fmt::diaMes}};
    const QString r = f.value(funcao)(entrada);
    QCOMPARE(r, esperado);
    // Tells null from empty, which the comparison above lets through as equal.
    QCOMPARE(r.isNull(), esperado.isNull());
}

// The reference day is a column of the table, so the expected ages do not depend on when the test
// runs.
void TstFmtDatas::idade_data()
{
    QTest::addColumn<QString>("nascimento");
    QTest::addColumn<QDate>("hoje");
    QTest::addColumn<QString>("esperado");

    // clang-format off
    QTest::newRow("exemplo") << "2000-03-15" << QDate(2026, 1, 10) << "25a, 9m e 26d";
    QTest::newRow("mesmo dia") << "2026-01-10" << QDate(2026, 1, 10) << "0a, 0m e 0d";
    QTest::newRow("aniversário hoje") << "1990-07-04" << QDate(2026, 7, 4) << "36a, 0m e 0d";
    // One day short of 36 years: 35 years and 11 months reach 2026-06-04, and 29 days remain until
    // 3 July.
    QTest::newRow("véspera do aniversário") << "1990-07-04" << QDate(2026, 7, 3) << "35a, 11m e 29d";
    // 31/01 + 1 mês = 29/02 (último dia), depois passo a passo.
    QTest::newRow("fim de mês") << "2024-01-31" << QDate(2024, 3, 30) << "0a, 2m e 1d";
    // 2025 has no 29 February, so a year after the birth falls on 28 February and already counts
    // as complete.
    QTest::newRow("29 fev") << "2024-02-29" << QDate(2025, 2, 28) << "1a, 0m e 0d";
    QTest::newRow("depois de hoje") << "2026-01-11" << QDate(2026, 1, 10) << QString();
    QTest::newRow("inválida") << "2026-02-30" << QDate(2026, 3, 10) << QString();
    QTest::newRow("vazia") << "" << QDate(2026, 3, 10) << QString();
    // clang-format on
}

void TstFmtDatas::idade()
{
    QFETCH(QString, nascimento);
    QFETCH(QDate, hoje);
    QFETCH(QString, esperado);
    QCOMPARE(Fmt::idade(nascimento, hoje), esperado);
}

// Covers the one-argument form, which measures against the current date: born today gives zeros,
// born tomorrow gives no text.
void TstFmtDatas::idadeHoje()
{
    const QDate hoje = QDate::currentDate();
    QCOMPARE(Fmt::idade(hoje.toString("yyyy-MM-dd")), QString("0a, 0m e 0d"));
    QCOMPARE(Fmt::idade(hoje.addDays(1).toString("yyyy-MM-dd")), QString());
}

// The Fmt calls run while the table is being built, and each row carries a finished result. A
// breakpoint inside Fmt is therefore hit here, before duracoes() compares anything.
void TstFmtDatas::duracoes_data()
{
    QTest::addColumn<QString>("calculo");
    QTest::addColumn<QString>("esperado");

    // clang-format off
    QTest::newRow("90 min") << Fmt::textoDeMinutos(90) << "01h30";
    // Durations do not wrap at 24 hours: 1500 / 60 gives 25 hours.
    QTest::newRow("sem volta") << Fmt::textoDeMinutos(1500) << "25h00";
    QTest::newRow("zero") << Fmt::textoDeMinutos(0) << "00h00";
    QTest::newRow("três dígitos") << Fmt::textoDeMinutos(6000) << "100h00";
    // validarMinutos returns either the error message or the formatted duration in the same
    // string. Both limits, 15 and 600, are accepted.
    QTest::newRow("validar 14") << Fmt::validarMinutos(14) << "Minutos inválidos (deve ser entre 15 e 600)";
    QTest::newRow("validar 601") << Fmt::validarMinutos(601) << "Minutos inválidos (deve ser entre 15 e 600)";
    QTest::newRow("validar 15") << Fmt::validarMinutos(15) << "00h15";
    QTest::newRow("validar 600") << Fmt::validarMinutos(600) << "10h00";
    QTest::newRow("horas 605") << Fmt::horasDosMinutos(605) << "10";
    QTest::newRow("horas 59") << Fmt::horasDosMinutos(59) << "00";
    // Negative totals give "00" for the hours as well as for the minutes, with no sign and no
    // wrapping.
    QTest::newRow("horas negativo") << Fmt::horasDosMinutos(-61) << "00";
    QTest::newRow("minutos 605") << Fmt::minutosDosMinutos(605) << "05";
    QTest::newRow("minutos negativo") << Fmt::minutosDosMinutos(-5) << "00";
    // Clock times do wrap at midnight: 23:30 is minute 1410, plus 45 is 1455, minus 1440 leaves
    // 15, that is 00:15.
    QTest::newRow("soma hora volta") << Fmt::somarMinutosHora("23:30", 45) << "00:15";
    QTest::newRow("soma hora") << Fmt::somarMinutosHora("08:10", 125) << "10:15";
    // Wraps backwards too: 10 - 20 = -10, plus 1440 is 1430, that is 23:50.
    QTest::newRow("soma hora negativa") << Fmt::somarMinutosHora("00:10", -20) << "23:50";
    QTest::newRow("soma hora um dia") << Fmt::somarMinutosHora("08:10", 1440) << "08:10";
    // A time that cannot be read is handed back unchanged, not turned into null.
    QTest::newRow("soma hora inválida") << Fmt::somarMinutosHora("25:00", 10) << "25:00";
    QTest::newRow("soma hora texto") << Fmt::somarMinutosHora("8h", 10) << "8h";
    QTest::newRow("soma durações") << Fmt::somarDuracoes("1h30", "00:45") << "02h15";
    // Unreadable text counts as zero minutes, so 90 + 0 stays 01h30. An empty operand is treated
    // differently and makes the whole result null.
    QTest::newRow("soma com ilegível") << Fmt::somarDuracoes("1h30", "xx") << "01h30";
    QTest::newRow("soma com vazio") << Fmt::somarDuracoes("1h30", "") << QString();
    QTest::newRow("subtrai") << Fmt::subtrairDuracoes("2h15", "0h45") << "01h30";
    // A negative difference gives null, whereas equal durations give a real "00h00".
    QTest::newRow("subtrai negativo") << Fmt::subtrairDuracoes("1h00", "1h30") << QString();
    QTest::newRow("subtrai igual") << Fmt::subtrairDuracoes("1h00", "01:00") << "00h00";
    QTest::newRow("subtrai vazio") << Fmt::subtrairDuracoes("", "0h10") << QString();
    QTest::newRow("texto 1h30") << QString::number(Fmt::minutosDoTexto("1h30")) << "90";
    QTest::newRow("texto 01:30") << QString::number(Fmt::minutosDoTexto("01:30")) << "90";
    // A bare number is not taken as minutes: a lowercase h or a colon must separate two numbers.
    // Unreadable text gives 0, so the return value alone does not tell it from a duration of zero.
    QTest::newRow("texto 90") << QString::number(Fmt::minutosDoTexto("90")) << "0";
    QTest::newRow("texto 1h") << QString::number(Fmt::minutosDoTexto("1h")) << "0";
    QTest::newRow("texto 1:xx") << QString::number(Fmt::minutosDoTexto("1:xx")) << "0";
    QTest::newRow("texto 1:2:3") << QString::number(Fmt::minutosDoTexto("1:2:3")) << "0";
    QTest::newRow("texto H maiúsculo") << QString::number(Fmt::minutosDoTexto("1H30")) << "0";
    QTest::newRow("texto vazio") << QString::number(Fmt::minutosDoTexto("")) << "0";
    // The hours fit in an int, but multiplying them by 60 does not; the result is 0 and not an
    // overflowed number.
    QTest::newRow("texto horas demais") << QString::number(Fmt::minutosDoTexto("2147483647h00")) << "0";
    QTest::newRow("texto negativo demais") << QString::number(Fmt::minutosDoTexto("-2147483647h00")) << "0";
    // 35791394 * 60 + 7 = 2147483647, the largest 32-bit int. One more minute, as in the next row,
    // has to give null.
    QTest::newRow("texto no limite do int") << QString::number(Fmt::minutosDoTexto("35791394h07")) << "2147483647";
    QTest::newRow("soma que não cabe") << Fmt::somarDuracoes("35791394h07", "0h01") << QString();
    QTest::newRow("soma no limite") << Fmt::somarDuracoes("35791394h00", "0h07") << "35791394h07";
    // Subtracting a negative duration adds 60 minutes to the largest int, so the overflow check is
    // needed in subtraction as well.
    QTest::newRow("subtrai que não cabe") << Fmt::subtrairDuracoes("35791394h07", "-1h00") << QString();
    // clang-format on
}

void TstFmtDatas::duracoes()
{
    QFETCH(QString, calculo);
    QFETCH(QString, esperado);
    QCOMPARE(calculo, esperado);
    QCOMPARE(calculo.isNull(), esperado.isNull());
}

void TstFmtDatas::textoHora_data()
{
    QTest::addColumn<QVariant>("valor");
    QTest::addColumn<QString>("esperado");

    // clang-format off
    QTest::newRow("inválido") << QVariant() << "00:00";
    // Numbers are read as hours and minutes written together: 930 is 9 hours and 30 minutes, not
    // 930 minutes.
    QTest::newRow("int") << QVariant(930) << "09:30";
    QTest::newRow("int zero") << QVariant(0) << "00:00";
    QTest::newRow("int 2359") << QVariant(2359) << "23:59";
    QTest::newRow("double") << QVariant(1745.0) << "17:45";
    QTest::newRow("longlong do banco") << QVariant(qlonglong(930)) << "09:30";
    QTest::newRow("texto 0930") << QVariant("0930") << "09:30";
    // Text keeps the hour digits as written, without a leading zero, unlike the numeric form of
    // the same time.
    QTest::newRow("texto 9h30") << QVariant("9h30") << "9:30";
    QTest::newRow("texto 09:30 com espaço") << QVariant(" 09:30 ") << "09:30";
    // As text, "930" has neither a separator nor four digits and falls back to 00:00, although the
    // number 930 gives 09:30.
    QTest::newRow("texto 930") << QVariant("930") << "00:00";
    QTest::newRow("texto sem número") << QVariant("doze e meia") << "00:00";
    QTest::newRow("texto horas vira dois pontos") << QVariant("12 horas e 30") << "12:30";
    QTest::newRow("texto 12x30") << QVariant("12x30") << "12:30";
    QTest::newRow("texto vazio") << QVariant("") << "00:00";
    // A surrogate without its pair is not valid UTF-16. The stray character must not keep the time
    // before it from being read.
    QTest::newRow("texto com surrogate sem par") << QVariant(QString("12x30") + QChar(0xD800)) << "12:30";
    QTest::newRow("texto 9h30 com letras e surrogate") << QVariant(QString("9h30 abc") + QChar(0xDC00)) << "9:30";
    // Converting NaN, infinity or a huge double to an integer is undefined behaviour in C++, so
    // these values have to end in the 00:00 fallback.
    QTest::newRow("double NaN") << QVariant(std::numeric_limits<double>::quiet_NaN()) << "00:00";
    QTest::newRow("double infinito") << QVariant(std::numeric_limits<double>::infinity()) << "00:00";
    QTest::newRow("double -infinito") << QVariant(-std::numeric_limits<double>::infinity()) << "00:00";
    QTest::newRow("double enorme") << QVariant(1e300) << "00:00";
    QTest::newRow("float NaN") << QVariant(std::numeric_limits<float>::quiet_NaN()) << "00:00";
    // clang-format on
}

void TstFmtDatas::textoHora()
{
    QFETCH(QVariant, valor);
    QFETCH(QString, esperado);
    QCOMPARE(Fmt::textoHora(valor), esperado);
}

void TstFmtDatas::validarDiaMes_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("valido");
    QTest::addColumn<QString>("mensagem");

    // clang-format off
    QTest::newRow("29/02") << "29/02" << true << "Data válida: 29/02";
    QTest::newRow("31/12") << "31/12" << true << "Data válida: 31/12";
    QTest::newRow("31/04") << "31/04" << false << "Data inválida. Verifique o dia ou mês";
    QTest::newRow("00/01") << "00/01" << false << "Data inválida. Verifique o dia ou mês";
    // The shape is judged apart from the date: a one-digit day gives the format message, while
    // 31/04 has the right shape and gets the invalid date message.
    QTest::newRow("3/12") << "3/12" << false << "Formato inválido. Use DD/MM (ex.: 31/12)";
    QTest::newRow("31-12") << "31-12" << false << "Formato inválido. Use DD/MM (ex.: 31/12)";
    QTest::newRow("vazio") << "" << false << "Formato inválido. Use DD/MM (ex.: 31/12)";
    // clang-format on
}

void TstFmtDatas::validarDiaMes()
{
    QFETCH(QString, texto);
    QFETCH(bool, valido);
    QFETCH(QString, mensagem);
    // The preset text shows that the message is written for valid dates too, not just on errors.
    QString m = "antes";
    QCOMPARE(Fmt::validarDiaMes(texto, &m), valido);
    QCOMPARE(m, mensagem);
    // The message pointer is optional, and leaving it out must not change the verdict.
    QCOMPARE(Fmt::validarDiaMes(texto), valido);
}

void TstFmtDatas::diasDaSemana()
{
    const QStringList& dias = Fmt::diasDaSemana();
    // Position 0 is an empty entry, so that Sunday is 1 and Saturday is 7.
    QCOMPARE(dias.size(), 8);
    QVERIFY(dias.at(0).isEmpty());
    QCOMPARE(dias.at(1), QString("Domingo"));
    // Compares addresses, not contents: each call must return a reference to the same list.
    QCOMPARE(&dias, &Fmt::diasDaSemana());
    QCOMPARE(Fmt::nomeDoDia(0), QString());
    QCOMPARE(Fmt::nomeDoDia(3), QString("Terça"));
    QCOMPARE(Fmt::nomeDoDia(7), QString("Sábado"));
    QCOMPARE(Fmt::nomeDoDia(8), QString());
    QCOMPARE(Fmt::nomeDoDia(-1), QString());
    QCOMPARE(Fmt::indiceDoDia("Sábado"), 7);
    QCOMPARE(Fmt::indiceDoDia("Segunda"), 2);
    // The lookup is case-sensitive, and an unknown name falls back to 1, the index of Sunday.
    // Empty text gives 0, the empty entry.
    QCOMPARE(Fmt::indiceDoDia("sábado"), 1);
    QCOMPARE(Fmt::indiceDoDia("Feriado"), 1);
    QCOMPARE(Fmt::indiceDoDia(""), 0);
}

void TstFmtDatas::listas()
{
    const QStringList horarios = Fmt::listaHorarios();
    // 24 hours * 4 quarters = 96 times, plus the "--h--" entry in front.
    QCOMPARE(horarios.size(), 97);
    QCOMPARE(horarios.at(0), QString("--h--"));
    QCOMPARE(horarios.at(1), QString("00h00"));
    QCOMPARE(horarios.at(2), QString("00h15"));
    QCOMPARE(horarios.last(), QString("23h45"));

    const QStringList horas = Fmt::listaHoras();
    QCOMPARE(horas.size(), 20);
    QCOMPARE(horas.first(), QString("00h15"));
    // This list starts at 00h15, so index 18 is the 19th quarter: 19 * 15 = 285 minutes, that is
    // 04h45.
    QCOMPARE(horas.at(18), QString("04h45"));
    QCOMPARE(horas.last(), QString("05h00"));
}

// Input uses points for thousands and a comma for decimals; output has a decimal point, two places
// and no grouping. textoDinheiro goes the other way.
void TstFmtDatas::lerDinheiro_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("esperado");
    QTest::addColumn<bool>("ok");

    // clang-format off
    QTest::newRow("milhar com espaços") << "  1.234,56 " << "1234.56" << true;
    QTest::newRow("uma casa") << "1.234,5" << "1234.50" << true;
    QTest::newRow("sem milhar") << "1234,5" << "1234.50" << true;
    QTest::newRow("inteiro") << "10" << "10.00" << true;
    QTest::newRow("milhões") << "1.234.567,89" << "1234567.89" << true;
    QTest::newRow("negativo") << "-1.234,56" << "-1234.56" << true;
    // Half a cent rounds away from zero. The nearest double to 1.005 or 2.675 lies slightly below
    // it, so multiplying by 100 and rounding would lose the cent.
    QTest::newRow("meio centavo sobe") << "1,005" << "1.01" << true;
    QTest::newRow("meio centavo binário") << "2,675" << "2.68" << true;
    QTest::newRow("meio centavo negativo") << "-0,125" << "-0.13" << true;
    QTest::newRow("abaixo do meio") << "0,004" << "0.00" << true;
    // What rounds to zero loses its minus sign, so "-0.00" does not appear.
    QTest::newRow("negativo vira zero") << "-0,004" << "0.00" << true;
    QTest::newRow("vai um") << "9,995" << "10.00" << true;
    QTest::newRow("letras") << "abc" << QString() << false;
    QTest::newRow("com R$") << "R$ 10,00" << QString() << false;
    QTest::newRow("vazio") << "" << QString() << false;
    // clang-format on
}

void TstFmtDatas::lerDinheiro()
{
    QFETCH(QString, texto);
    QFETCH(QString, esperado);
    QFETCH(bool, ok);
    // Starts as the opposite of what is expected, so the last comparison passes only if
    // lerDinheiro really writes the flag.
    bool lido = !ok;
    const QString r = Fmt::lerDinheiro(texto, &lido);
    QCOMPARE(r, esperado);
    QCOMPARE(r.isNull(), esperado.isNull());
    QCOMPARE(lido, ok);
}

void TstFmtDatas::textoDinheiro_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("esperado");
    QTest::addColumn<bool>("ok");

    // clang-format off
    QTest::newRow("exemplo") << "1234.5" << "1.234,50" << true;
    QTest::newRow("zero") << "0" << "0,00" << true;
    QTest::newRow("centavos") << "0.05" << "0,05" << true;
    QTest::newRow("milhões") << "1234567.89" << "1.234.567,89" << true;
    // Rounding and grouping together: the half cent moves away from zero, from ,895 to ,90, and
    // the sign stays in front.
    QTest::newRow("negativo") << "-1234567.895" << "-1.234.567,90" << true;
    QTest::newRow("meio centavo") << "1.005" << "1,01" << true;
    QTest::newRow("meio centavo binário") << "2.675" << "2,68" << true;
    QTest::newRow("negativo vira zero") << "-0.001" << "0,00" << true;
    QTest::newRow("bilhão") << "999999999.99" << "999.999.999,99" << true;
    QTest::newRow("letras") << "abc" << QString() << false;
    QTest::newRow("vazio") << "" << QString() << false;
    QTest::newRow("infinito") << "inf" << QString() << false;
    // clang-format on
}

void TstFmtDatas::textoDinheiro()
{
    QFETCH(QString, texto);
    QFETCH(QString, esperado);
    QFETCH(bool, ok);
    bool lido = !ok;
    const QString r = Fmt::textoDinheiro(texto, &lido);
    QCOMPARE(r, esperado);
    QCOMPARE(r.isNull(), esperado.isNull());
    QCOMPARE(lido, ok);
}

void TstFmtDatas::centavosDeReais_data()
{
    QTest::addColumn<double>("reais");
    QTest::addColumn<qint64>("centavos");

    // clang-format off
    QTest::newRow("12.345") << 12.345 << qint64(1235);
    QTest::newRow("0.005") << 0.005 << qint64(1);
    QTest::newRow("0.004") << 0.004 << qint64(0);
    QTest::newRow("1.005") << 1.005 << qint64(101);
    // The sum is 0.30000000000000004 as a double, and the tiny excess must not add a cent.
    QTest::newRow("0.1 + 0.2") << (0.1 + 0.2) << qint64(30);
    QTest::newRow("negativo") << -2.675 << qint64(-268);
    // 99999999999 cents do not fit in 32 bits, which is why the result is qint64.
    QTest::newRow("grande") << 999999999.99 << qint64(99999999999);
    QTest::newRow("zero") << 0.0 << qint64(0);
    // clang-format on
}

void TstFmtDatas::centavosDeReais()
{
    QFETCH(double, reais);
    QFETCH(qint64, centavos);
    QCOMPARE(Fmt::centavosDeReais(reais), centavos);
}

// Runs with a QCoreApplication and needs no display, so a test that creates widgets cannot be
// added here.
QTEST_GUILESS_MAIN(TstFmtDatas)
#include "tst_fmt_datas.moc"
