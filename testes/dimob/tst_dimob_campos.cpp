/*
 * Checks the field formatters behind the DIMOB file, which turn numbers, text, documents and cents
 * into fixed-width strings, together with digit extraction, document validation and the property
 * address line. Each check is a pair: a `_data` slot fills a table, and the slot with the same
 * base name runs once per row. QtTest joins the pair by name, and QFETCH joins a variable to its
 * column by name and type, so renames must be made on both sides. No state passes from one row to
 * another, and the rows can run in any order.
 */
#include "Dimob.h"
#include "Texto.h"

#include <QSqlField>
#include <QSqlRecord>
#include <QtTest>
#include <limits>

// Os tipos de campo do arquivo da DIMOB: cada um numa tabela de entradas reais.
class TstDimobCampos : public QObject
{
    Q_OBJECT

private slots:
    // Rows for a right-aligned field: short input is padded with zeros on the left, and input of
    // the exact width passes unchanged.
    void numero_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("largura");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("completa à esquerda") << "42" << 7 << "0000042";
        QTest::newRow("vazio dá zeros") << "" << 4 << "0000";
        QTest::newRow("exato") << "2024" << 4 << "2024";
        // Twelve characters into ten: the first two, "12", are dropped and the last ten stay, so
        // overflow loses the most significant digits without any signal.
        QTest::newRow("corta à esquerda") << "123456789012" << 10 << "3456789012";
        // Letters must survive, so the function may not filter its input down to digits.
        QTest::newRow("CNPJ alfanumérico") << "12ABC34501DE35" << 14 << "12ABC34501DE35";
    }
    void numero()
    {
        QFETCH(QString, texto);
        QFETCH(int, largura);
        QFETCH(QString, esperado);
        QCOMPARE(Dimob::numero(texto, largura), esperado);
    }

    // Rows for a left-aligned field: accents are reduced to the base letter, runs of blanks become
    // one, the ends are trimmed, and the result is padded or cut on the right.
    void texto_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("largura");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("acentos e cedilha") << "São João Ação" << 16 << "Sao Joao Acao   ";
        QTest::newRow("ordinais") << "Rua 7, nº 12, 2ª casa" << 22 << "Rua 7, no 12, 2a casa ";
        // The two symbols turn into blanks, which merge with the blanks around them into one.
        // "Casa Jardim" has 11 characters, so three blanks complete the 14.
        QTest::newRow("sem letra de base vira branco")
            << "Casa ☂ € Jardim" << 14 << "Casa Jardim   ";
        QTest::newRow("brancos juntados") << "  Ana \t  Maria\n " << 10 << "Ana Maria ";
        QTest::newRow("corta") << "Imobiliária Exemplo" << 6 << "Imobil";
        QTest::newRow("caixa mantida") << "ÉRICA de Sá" << 11 << "ERICA de Sa";
        QTest::newRow("vazio") << "" << 3 << "   ";
        // The emoji takes two UTF-16 units in a QString; both must vanish into the single blank
        // between the words, leaving 11 characters and one of padding.
        QTest::newRow("emoji") << "Loja 😀 Centro" << 12 << "Loja Centro ";
    }
    void texto()
    {
        QFETCH(QString, texto);
        QFETCH(int, largura);
        QFETCH(QString, esperado);
        QCOMPARE(Dimob::texto(texto, largura), esperado);
        // The width is checked apart from the text, so a row whose expected literal was typed with
        // the wrong number of blanks fails too.
        QCOMPARE(Dimob::texto(texto, largura).size(), largura);
    }

    // Punctuation goes, letters become upper case, and the result has 14 characters whatever the
    // input: an 11-digit CPF gets three blanks on the right, not zeros on the left.
    void documento_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("CPF com pontos") << "123.456.789-09"
                                        << "12345678909   ";
        QTest::newRow("CNPJ") << "11.222.333/0001-81"
                              << "11222333000181";
        QTest::newRow("CNPJ alfanumérico minúsculo") << "12.abc.345/01de-35"
                                                     << "12ABC34501DE35";
        QTest::newRow("vazio") << ""
                               << "              ";
        QTest::newRow("curto") << "123-4"
                               << "1234          ";
        // Sixteen digits keep the first 14, the opposite side from the cut in `numero`.
        QTest::newRow("longo") << "1234567890123456"
                               << "12345678901234";
    }
    void documento()
    {
        QFETCH(QString, texto);
        QFETCH(QString, esperado);
        QCOMPARE(Dimob::documento(texto), esperado);
    }

    // Cents go into 14 digits. A negative amount becomes zeros and still counts as success, while
    // an amount that needs more than 14 digits gives an empty string and failure.
    void valor_data()
    {
        QTest::addColumn<qint64>("centavos");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("um e vinte e cinco") << qint64(125) << "00000000000125";
        QTest::newRow("zero") << qint64(0) << "00000000000000";
        QTest::newRow("negativo vira zeros") << qint64(-500) << "00000000000000";
        QTest::newRow("grande") << qint64(123456789012) << "00123456789012";
        QTest::newRow("o maior que cabe") << qint64(99999999999999) << "99999999999999";
        // Cortado, sairia 00000000000000: recusado.
        QTest::newRow("quinze algarismos") << qint64(100000000000000) << "";
        QTest::newRow("o maior de 64 bits") << std::numeric_limits<qint64>::max() << "";
    }
    void valor()
    {
        QFETCH(qint64, centavos);
        QFETCH(QString, esperado);
        bool ok = false;
        QCOMPARE(Dimob::valor(centavos, &ok), esperado);
        // Success and a non-empty string must agree, which is how a caller tells a real zero (14
        // zeros, ok true) from a refused amount (empty, ok false).
        QCOMPARE(ok, !esperado.isEmpty());
    }

    // A parte do proprietário e a comissão, metade para longe do zero.
    void parte_data()
    {
        // The column type is qint64, and QtTest stops on a row whose value has another type, hence
        // the explicit qint64 around the literals.
        QTest::addColumn<qint64>("centavos");
        QTest::addColumn<double>("percentual");
        QTest::addColumn<qint64>("esperado");
        QTest::newRow("inteiro") << qint64(125) << 100.0 << qint64(125);
        QTest::newRow("8 % de 1,25") << qint64(125) << 8.0 << qint64(10);
        // Half of 100001 is 50000.5, which goes up to 50001.
        QTest::newRow("meio centavo sobe") << qint64(100001) << 50.0 << qint64(50001);
        // 8 % of 50001 is 4000.08, below the half, so it stays at 4000.
        QTest::newRow("abaixo do meio desce") << qint64(50001) << 8.0 << qint64(4000);
        QTest::newRow("percentual com casas") << qint64(100000) << 33.33 << qint64(33330);
        // Half of -101 is -50.5; rounding away from zero gives -51, where rounding upwards would
        // give -50.
        QTest::newRow("meio centavo negativo") << qint64(-101) << 50.0 << qint64(-51);
        QTest::newRow("zero") << qint64(0) << 10.0 << qint64(0);
    }
    void parte()
    {
        QFETCH(qint64, centavos);
        QFETCH(double, percentual);
        QFETCH(qint64, esperado);
        QCOMPARE(Dimob::parte(centavos, percentual), esperado);
    }

    // Decimal digits of other scripts are converted to 0-9 and everything else in these rows is
    // dropped, so a number pasted in another script gives the same result as one typed in ASCII.
    void digitos_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("CEP") << "88010-000"
                             << "88010000";
        QTest::newRow("árabe-índicos") << QString::fromUtf8("٨٨٠١٠-٠٠٠") << "88010000";
        QTest::newRow("largos") << QString::fromUtf8("１２３") << "123";
        QTest::newRow("devanágari e letras") << QString::fromUtf8("a१b२c") << "12";
        // These digits lie beyond U+FFFF and take two QChars apiece, so a loop that looks at one
        // QChar at a time would miss them.
        QTest::newRow("fora do plano básico") << QString::fromUtf8("𝟗𝟎") << "90";
        QTest::newRow("sem algarismos") << "abc"
                                        << "";
        // The superscript two has a digit value in Unicode but is not a decimal digit, so only the
        // 3 remains.
        QTest::newRow("expoente não é decimal") << QString::fromUtf8("²3") << "3";
    }
    void digitos()
    {
        QFETCH(QString, texto);
        QFETCH(QString, esperado);
        QCOMPARE(Texto::soDigitos(texto), esperado);
    }

    void documentoValido_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("valido");
        QTest::newRow("CPF com pontos") << "123.456.789-09" << true;
        QTest::newRow("CPF com dígito errado") << "123.456.789-08" << false;
        // Repeated digits satisfy the check-digit arithmetic, so this row passes only if they are
        // refused by a rule of their own.
        QTest::newRow("CPF repetido") << "111.111.111-11" << false;
        QTest::newRow("CNPJ") << "11.222.333/0001-81" << true;
        QTest::newRow("CNPJ alfanumérico") << "12.ABC.345/01DE-35" << true;
        QTest::newRow("CNPJ alfanumérico minúsculo") << "12abc34501de35" << true;
        QTest::newRow("CNPJ errado") << "11.222.333/0001-82" << false;
        QTest::newRow("vazio") << "" << false;
        QTest::newRow("outro tamanho") << "1234567890" << false;
    }
    void documentoValido()
    {
        QFETCH(QString, texto);
        QFETCH(bool, valido);
        QCOMPARE(Dimob::documentoValido(texto), valido);
    }

    void enderecoDoImovel_data()
    {
        // The order of the four strings must match `nomes` in the test below, since they are
        // paired by index, and a row needs all four.
        QTest::addColumn<QStringList>("partes"); // endereco, nr, complemento, bairro
        QTest::addColumn<QString>("esperado");
        QTest::newRow("tudo") << QStringList{" Rua A ", "10", "Apto 2", "Centro"}
                              << "Rua A, 10 - Apto 2 - Centro";
        // A number made of blanks counts as empty, so its ", " separator disappears with it.
        QTest::newRow("sem número") << QStringList{"Rua A", " ", "", "Centro"} << "Rua A - Centro";
        // An empty street keeps its place, which is why the result begins with " - ", whereas the
        // empty number adds nothing.
        QTest::newRow("sem rua fica a parte vazia")
            << QStringList{"", "", "Casa 3", "Centro"} << " - Casa 3 - Centro";
        QTest::newRow("só a rua") << QStringList{"Rua A", "", "", ""} << "Rua A";
    }
    void enderecoDoImovel()
    {
        QFETCH(QStringList, partes);
        QFETCH(QString, esperado);
        // The record is built by hand with the column names the function looks up, so no database
        // or query is needed.
        QSqlRecord linha;
        const QStringList nomes{"endereco", "nr", "complemento", "bairro"};
        for (int i = 0; i < nomes.size(); ++i) {
            QSqlField campo(nomes.at(i), QMetaType(QMetaType::QString));
            campo.setValue(partes.at(i));
            linha.append(campo);
        }
        QCOMPARE(Dimob::enderecoDoImovel(linha), esperado);
    }
};

// A main without a GUI application is enough here, because the tested functions handle only
// strings, numbers and records.
QTEST_GUILESS_MAIN(TstDimobCampos)
#include "tst_dimob_campos.moc"
