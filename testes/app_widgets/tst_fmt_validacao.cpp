/*
 * Runs the Fmt validators over a table of texts, each with the answer it must give.
 * conferir_data() fills the table, and Qt Test then calls conferir() once per row, which picks the
 * validator by the name in the row. A new case is one more row, while a new validator also needs
 * an entry in the map inside conferir(). The function that keeps only letters and digits has its
 * own test, since it returns text and not a yes or no.
 */
#include "Fmt.h"

#include <QTest>

#include <functional>

// Conferência de e-mail, datas, CRP, CPF, CNPJ (numérica e alfanumérica) e UF.
class TstFmtValidacao : public QObject
{
    Q_OBJECT

private slots:
    void conferir_data();
    void conferir();
    void soLetrasENumeros();
};

void TstFmtValidacao::conferir_data()
{
    QTest::addColumn<QString>("funcao");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("valido");

    // clang-format off
    QTest::newRow("cpf com pontuação") << "cpf" << "123.456.789-09" << true;
    QTest::newRow("cpf só dígitos") << "cpf" << "12345678909" << true;
    QTest::newRow("cpf com lixo em volta") << "cpf" << " cpf: 123 456 789/09 !" << true;
    // Here the first check digit is not zero: the weighted sum is 295, the remainder by 11 is 9,
    // and 11 - 9 gives 2. For 123456789 the sum is 210 and the remainder 1, and remainders below 2
    // give 0.
    QTest::newRow("cpf outro válido") << "cpf" << "529.982.247-25" << true;
    QTest::newRow("cpf dígito errado") << "cpf" << "123.456.789-08" << false;
    QTest::newRow("cpf primeiro dígito errado") << "cpf" << "123.456.789-19" << false;
    // Repeated digits satisfy the arithmetic (for all 1s the sums are 54 and 65, both with
    // remainder 10, so both check digits are 1), so they need a refusal of their own.
    QTest::newRow("cpf todos iguais") << "cpf" << "111.111.111-11" << false;
    QTest::newRow("cpf zeros") << "cpf" << "000.000.000-00" << false;
    QTest::newRow("cpf 10 dígitos") << "cpf" << "1234567890" << false;
    // The first 11 digits form a valid CPF, so cutting the text to length instead of counting it
    // would accept this row.
    QTest::newRow("cpf 12 dígitos") << "cpf" << "123456789091" << false;
    QTest::newRow("cpf vazio") << "cpf" << "" << false;
    // Um dígito de outra escrita é o mesmo dígito (o ٩ é 9), como em todo "só dígitos".
    QTest::newRow("cpf dígito árabe") << "cpf" << "1234567890\u0669" << true;
    QTest::newRow("cpf dígito árabe errado") << "cpf" << "1234567890\u0668" << false;

    QTest::newRow("cnpj numérico") << "cnpj" << "11.222.333/0001-81" << true;
    QTest::newRow("cnpj numérico sem pontos") << "cnpj" << "11222333000181" << true;
    QTest::newRow("cnpj numérico errado") << "cnpj" << "11.222.333/0001-82" << false;
    // Each letter counts as its ASCII code minus 48, so A is 17. The first sum is 459, remainder
    // 8, digit 3; the second is 424, remainder 6, digit 5.
    QTest::newRow("cnpj alfanumérico") << "cnpj" << "12.ABC.345/01DE-35" << true;
    QTest::newRow("cnpj alfanumérico minúsculo") << "cnpj" << "12abc34501de35" << true;
    QTest::newRow("cnpj alfanumérico errado") << "cnpj" << "12.ABC.345/01DE-36" << false;
    QTest::newRow("cnpj letra trocada") << "cnpj" << "12.ABD.345/01DE-35" << false;
    QTest::newRow("cnpj zeros") << "cnpj" << "00.000.000/0000-00" << false;
    // The two check digits stay numeric even when the rest has letters.
    QTest::newRow("cnpj termina em letras") << "cnpj" << "12.ABC.345/01DE-3A" << false;
    QTest::newRow("cnpj 13 caracteres") << "cnpj" << "12.ABC.345/01DE-3" << false;
    QTest::newRow("cnpj 15 caracteres") << "cnpj" << "12.ABC.345/01DE-351" << false;
    QTest::newRow("cnpj vazio") << "cnpj" << "" << false;

    QTest::newRow("uf sp") << "uf" << "sp" << true;
    QTest::newRow("uf S.P.") << "uf" << "S.P." << true;
    // Letters after a valid pair do not spoil it. "São Paulo" below fails because neither SÃ nor
    // SO is a state.
    QTest::newRow("uf SPX") << "uf" << "SPX" << true;
    QTest::newRow("uf DF") << "uf" << "DF" << true;
    QTest::newRow("uf TO com espaço") << "uf" << " to " << true;
    QTest::newRow("uf São Paulo") << "uf" << "São Paulo" << false;
    QTest::newRow("uf S") << "uf" << "S" << false;
    QTest::newRow("uf XX") << "uf" << "XX" << false;
    QTest::newRow("uf vazio") << "uf" << "" << false;
    QTest::newRow("uf com surrogate sem par") << "uf" << QString("S") + QChar(0xD800) + "C" << true;
    QTest::newRow("cnpj com surrogate sem par") << "cnpj" << QString("11.222.333/0001-81") + QChar(0xDC00) << true;

    QTest::newRow("email vazio") << "email" << "" << true;
    QTest::newRow("email curto") << "email" << "a@b.cd" << true;
    QTest::newRow("email comum") << "email" << "joao.silva+aluguel@imob-x.com.br" << true;
    QTest::newRow("email final de uma letra") << "email" << "a@b.c" << false;
    QTest::newRow("email espaço na frente") << "email" << " a@b.cd" << false;
    // In a regular expression "$" also matches before a final line break, so a pattern closed that
    // way would let this through.
    QTest::newRow("email quebra de linha no fim") << "email" << "a@b.cd\n" << false;
    QTest::newRow("email sem arroba") << "email" << "ab.cd" << false;
    QTest::newRow("email acento") << "email" << "joão@b.cd" << false;

    QTest::newRow("crp vazio") << "crp" << "" << true;
    QTest::newRow("crp espaços") << "crp" << "   " << true;
    QTest::newRow("crp 06/12345") << "crp" << "06/12345" << true;
    QTest::newRow("crp com espaço") << "crp" << " 24/1234567 " << true;
    // The region before the slash goes from 01 to 24, with two digits.
    QTest::newRow("crp 00") << "crp" << "00/12345" << false;
    QTest::newRow("crp 25") << "crp" << "25/12345" << false;
    QTest::newRow("crp um dígito") << "crp" << "6/12345" << false;
    QTest::newRow("crp curto") << "crp" << "06/123" << false;
    QTest::newRow("crp longo") << "crp" << "06/12345678" << false;

    QTest::newRow("data bissexto") << "data" << "29/02/2024" << true;
    QTest::newRow("data não bissexto") << "data" << "29/02/2023" << false;
    // Unlike the e-mail and the CRP, an empty date is not valid.
    QTest::newRow("data vazia") << "data" << "" << false;
    QTest::newRow("data iso") << "data" << "2024-02-29" << false;
    QTest::newRow("data com máscara") << "data" << "12/0_/____" << false;
    // clang-format on
}

void TstFmtValidacao::conferir()
{
    QFETCH(QString, funcao);
    QFETCH(QString, texto);
    QFETCH(bool, valido);
    const QHash<QString, std::function<bool(const QString&)>> f{{"cpf", &Fmt::cpfValido},
        {"cnpj", &Fmt::cnpjValido}, {"uf", &Fmt::ufValida}, {"email", &Fmt::emailValido},
        {"crp", &Fmt::crpValido}, {"data", &Fmt::dataValida}};
    // value() on a missing key returns an empty std::function, and calling it would throw. This
    // turns a mistyped name in the table into a plain failure.
    QVERIFY(f.contains(funcao));
    QCOMPARE(f.value(funcao)(texto), valido);
}

void TstFmtValidacao::soLetrasENumeros()
{
    QCOMPARE(Fmt::soLetrasENumeros("12.abc.345/01de-35"), QString("12ABC34501DE35"));
    // Accented letters are dropped, not turned into C and A.
    QCOMPARE(Fmt::soLetrasENumeros("Ação 1"), QString("AO1"));
    QCOMPARE(Fmt::soLetrasENumeros("-./ "), QString());
}

QTEST_GUILESS_MAIN(TstFmtValidacao)
#include "tst_fmt_validacao.moc"
