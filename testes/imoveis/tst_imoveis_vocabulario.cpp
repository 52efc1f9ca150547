// Vocabulários do imóvel, a leitura da posição no mapa, o código de uma
// característica nova e a máscara do CNPJ: funções puras, sem banco.
#include "Imoveis.h"

#include <QtTest>
#include <cmath>

// Table-driven checks of the pure helpers in Imoveis. Qt Test pairs each slot with the slot of the
// same name ending in _data: the _data slot declares columns and fills rows, then the plain slot
// runs once per row and fetches its values by column name, so the names must match in both. One
// slot has no table, because it calls the code generator repeatedly on one growing set. No state
// is shared between slots, so they can run in any order.
class TesteVocabulario : public QObject
{
    Q_OBJECT

private slots:
    void coordenadas_data();
    void coordenadas();
    void tipos_data();
    void tipos();
    void codigoDaCaracteristica_data();
    void codigoDaCaracteristica();
    void codigoComTodosOsSufixosTomados();
    void cnpjMascarado_data();
    void cnpjMascarado();
};

void TesteVocabulario::coordenadas_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("le");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");

    QTest::newRow("vírgula") << "-27.5969, -48.5495" << true << -27.5969 << -48.5495;
    QTest::newRow("ponto e vírgula") << "-27.5969;-48.5495" << true << -27.5969 << -48.5495;
    // Space around either number is ignored; the next row shows the same for tabs and line breaks.
    QTest::newRow("espaços") << "   -27.5969   ;   -48.5495  " << true << -27.5969 << -48.5495;
    QTest::newRow("tab e quebra") << "\t-27.5969 ,\n -48.5495\t" << true << -27.5969 << -48.5495;
    // The empty piece before the first comma is dropped rather than counted, so two numbers remain
    // and the text is read.
    QTest::newRow("vírgula no começo") << ",-27.5969, -48.5495" << true << -27.5969 << -48.5495;
    // Both ranges include their ends: exactly 90 and 180 are read, while 90.0001 and -180.5 below
    // are refused.
    QTest::newRow("limites máximos") << "90, 180" << true << 90.0 << 180.0;
    QTest::newRow("limites mínimos") << "-90, -180" << true << -90.0 << -180.0;
    QTest::newRow("latitude demais") << "90.0001, 10" << false << 0.0 << 0.0;
    QTest::newRow("longitude demais") << "10, -180.5" << false << 0.0 << 0.0;
    // A comma separates and is not a decimal mark, so this text breaks into -23, 5, -46 and 6.
    // Four numbers are refused instead of taking the first two as a position. In the next row the
    // semicolon does not turn the commas into decimals either.
    QTest::newRow("vírgula decimal") << "-23,5, -46,6" << false << 0.0 << 0.0;
    QTest::newRow("vírgula decimal e ponto e vírgula") << "-23,5; -46,6" << false << 0.0 << 0.0;
    QTest::newRow("três números") << "1, 2, 3" << false << 0.0 << 0.0;
    QTest::newRow("um número") << "-27.5969" << false << 0.0 << 0.0;
    QTest::newRow("vazio") << "" << false << 0.0 << 0.0;
    QTest::newRow("só separadores") << " , ; " << false << 0.0 << 0.0;
    QTest::newRow("nan") << "nan, 10" << false << 0.0 << 0.0;
    QTest::newRow("NaN na longitude") << "10, NaN" << false << 0.0 << 0.0;
    QTest::newRow("infinito") << "inf, 10" << false << 0.0 << 0.0;
    QTest::newRow("menos infinito") << "10, -inf" << false << 0.0 << 0.0;
    // Split at its commas this gives 1, 000.5 and 10, three numbers, so it fails as "1, 2, 3"
    // does.
    QTest::newRow("separador de milhar") << "1,000.5, 10" << false << 0.0 << 0.0;
    QTest::newRow("texto") << "norte, sul" << false << 0.0 << 0.0;
}

void TesteVocabulario::coordenadas()
{
    QFETCH(QString, texto);
    QFETCH(bool, le);
    QFETCH(double, lat);
    QFETCH(double, lon);
    double a = 111, b = 222; // sentinelas: só mudam quando lê
    QCOMPARE(Imoveis::lerCoordenadas(texto, a, b), le);
    if (le) {
        QCOMPARE(a, lat);
        QCOMPARE(b, lon);
    } else {
        // A refused text must leave both outputs as the caller had them. 111 and 222 lie outside
        // the latitude and longitude ranges, so no accepted reading could produce them by chance.
        QCOMPARE(a, 111.0);
        QCOMPARE(b, 222.0);
    }
}

void TesteVocabulario::tipos_data()
{
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("base");
    QTest::addColumn<bool>("comercial");

    QTest::newRow("sala") << "sala"
                          << "Sala comercial"
                          << "sala" << true;
    QTest::newRow("cobertura") << "cobertura"
                               << "Apartamento cobertura"
                               << "apartamento" << false;
    QTest::newRow("chacara") << "chacara"
                             << "Chácara / sítio"
                             << "casa" << false;
    // A whole building falls back on "sala", not on a residential base. In this table the
    // commercial rows are the two whose base is "sala".
    QTest::newRow("predio") << "predio"
                            << "Prédio inteiro"
                            << "sala" << true;
    QTest::newRow("rural") << "rural"
                           << "Fazenda / área rural"
                           << "terreno" << false;
    QTest::newRow("terreno") << "terreno"
                             << "Terreno / lote"
                             << "terreno" << false;
    QTest::newRow("vaga") << "vaga"
                          << "Vaga de garagem"
                          << "vaga" << false;
    // Codes are matched with case: "Sala" is not "sala", so it gets neither the name "Sala
    // comercial" nor the commercial flag.
    QTest::newRow("maiúscula não é código") << "Sala"
                                            << "Sala"
                                            << "Sala" << false;
    // An unknown code comes back unchanged as both name and base and is not commercial, so a
    // caller still has something to show.
    QTest::newRow("desconhecido") << "iglu"
                                  << "iglu"
                                  << "iglu" << false;
    QTest::newRow("vazio") << ""
                           << ""
                           << "" << false;
}

void TesteVocabulario::tipos()
{
    QFETCH(QString, codigo);
    QFETCH(QString, nome);
    QFETCH(QString, base);
    QFETCH(bool, comercial);
    QCOMPARE(Imoveis::nomeDoTipo(codigo), nome);
    QCOMPARE(Imoveis::tipoBase(codigo), base);
    QCOMPARE(Imoveis::tipoComercial(codigo), comercial);
}

void TesteVocabulario::codigoDaCaracteristica_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QStringList>("usados");
    QTest::addColumn<QString>("codigo");

    QTest::newRow("acento e espaço") << "Área gourmet" << QStringList() << "area_gourmet";
    QTest::newRow("hífen") << "Wi-Fi" << QStringList() << "wi_fi";
    // Only letters a to z survive. The space and the 2 act as separators, and a separator left at
    // the end is trimmed, giving "vaga".
    QTest::newRow("dígito no fim") << "Vaga 2" << QStringList() << "vaga";
    // When the base is taken the suffixes start at "_b"; the next row, with "vaga_b" taken too,
    // moves on to "_c".
    QTest::newRow("já tomado") << "Vaga 2" << QStringList{"vaga"} << "vaga_b";
    QTest::newRow("dois tomados") << "Vaga" << QStringList{"vaga", "vaga_b"} << "vaga_c";
    // No letter remains, so the prefix "carac_" stands alone as the code. A single letter gets the
    // same prefix, whereas the three letters of "cao" below do without it.
    QTest::newRow("só dígitos") << "123" << QStringList() << "carac_";
    QTest::newRow("uma letra") << "X" << QStringList() << "carac_x";
    QTest::newRow("pontuação no começo") << "  --Ção!! " << QStringList() << "cao";
    QTest::newRow("cedilha e til") << "Portão eletrônico" << QStringList() << "portao_eletronico";
    // The count includes underscores: 3 + 1 + 14 + 1 + 2 + 1 + 4 = 26, so the cut falls right
    // after "nome".
    QTest::newRow("longo corta em 26") << "Uma característica de nome bem comprido" << QStringList()
                                       << "uma_caracteristica_de_nome";
    // Unlike "ã" or "ç", "ø" has no Unicode decomposition into a base letter and a mark, so it
    // does not become "o" but a separator.
    QTest::newRow("letra fora de a-z") << "Smørrebrød" << QStringList() << "sm_rrebr_d";
}

void TesteVocabulario::codigoDaCaracteristica()
{
    QFETCH(QString, nome);
    QFETCH(QStringList, usados);
    QFETCH(QString, codigo);
    QSet<QString> conjunto(usados.begin(), usados.end());
    QCOMPARE(Imoveis::codigoDaCaracteristica(nome, conjunto), codigo);
    // The function also records the new code in the set it receives, so successive calls with the
    // same set cannot hand out the same code twice.
    QVERIFY(conjunto.contains(codigo));
}

void TesteVocabulario::codigoComTodosOsSufixosTomados()
{
    // Base de 26 letras com "_b" a "_z" tomados: ainda sai um código livre, até 30.
    const QString nome = QStringLiteral("abcdefghijklmnopqrstuvwxyzabc");
    const QString base = nome.left(26);
    // The base plus its 25 suffixed forms make 26 taken codes, each suffixed one 28 characters
    // long. That leaves two more characters for whatever comes after "_z".
    QSet<QString> usados{base};
    for (char s = 'b'; s <= 'z'; ++s)
        usados.insert(base + QLatin1Char('_') + QLatin1Char(s));
    QSet<QString> vistos;
    for (int i = 0; i < 15; ++i) {
        const QString c = Imoveis::codigoDaCaracteristica(nome, usados);
        QVERIFY2(c.size() <= 30, qPrintable(c));
        QVERIFY(!vistos.contains(c));
        vistos.insert(c);
    }
    // The list of seen codes only catches repeats among the 15 new ones. The size catches a clash
    // with the first 26 as well, since inserting a code already in the set would not make it grow.
    QCOMPARE(usados.size(), 26 + 15);
}

void TesteVocabulario::cnpjMascarado_data()
{
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("mostrado");
    // Letters are accepted and turned to upper case, and a separator appears only once a character
    // follows it, so the mask works on partly typed text.
    QTest::newRow("começo com letra") << "12a"
                                      << "12.A";
    QTest::newRow("completo") << "11222333000181"
                              << "11.222.333/0001-81";
    // Of the 18 characters typed only the first 14 are kept, and the final 1234 is dropped.
    QTest::newRow("16 caracteres") << "AB345678CDEF901234"
                                   << "AB.345.678/CDEF-90";
    // Masking strips the existing punctuation first, so applying it again to its own result
    // changes nothing.
    QTest::newRow("já mascarado") << "11.222.333/0001-81"
                                  << "11.222.333/0001-81";
    QTest::newRow("espaço e hífen fora do lugar") << "11 -2"
                                                  << "11.2";
}

void TesteVocabulario::cnpjMascarado()
{
    QFETCH(QString, digitado);
    QFETCH(QString, mostrado);
    QCOMPARE(Imoveis::cnpjMascarado(digitado), mostrado);
}

QTEST_GUILESS_MAIN(TesteVocabulario)
#include "tst_imoveis_vocabulario.moc"
