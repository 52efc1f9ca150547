/*
 * Checks the path of a PIX charge from the typed key to the QR image: the key is normalised by
 * type, brCode() joins the fields and closes them with a CRC, and imagemQr() draws the result. The
 * small builders (text cleaning, txid, field, CRC) are tested alone and again through the full
 * code, so a failure in both points to the builder. Refusals come back as an empty string or a
 * null image, and the key normaliser can also give a message for the user. The last test hands the
 * image to zbarimg, to compare with a reader that shares no code with the generator.
 */
#include "Apoio.h"
#include "Pix.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

// Chaves PIX, código copia-e-cola e QR.
class TstPix : public QObject
{
    Q_OBJECT

private slots:
    void tipos();
    void normalizarChave_data();
    void normalizarChave();
    void emailNoLimite();
    void mensagemIntactaNoSucesso();
    void brCodeCompleto();
    void brCodeSemValorEPadroes();
    void brCodeUmCentavo();
    void brCodeValorNoLimite();
    void brCodeChaveForaDaForma_data();
    void brCodeChaveForaDaForma();
    void brCodeCrcNoFim();
    void crc();
    void textoEmv_data();
    void textoEmv();
    void txid_data();
    void txid();
    void campoEmv();
    void qrTamanho();
    void qrGrandeDemais();
    void qrLidoPorOutroLeitor();
};

// Pins the numbers 0 to 4 to their labels and codes, in this order, because other tests here pass
// the type as a plain int. The three lookups must agree in both directions.
void TstPix::tipos()
{
    const QStringList rotulos{"CPF", "CNPJ", "Celular", "E-mail", "Chave aleatória"};
    const QStringList codigos{"cpf", "cnpj", "celular", "email", "aleatoria"};
    for (int t = 0; t <= 4; ++t) {
        QCOMPARE(Pix::rotuloTipo(Pix::TipoChave(t)), rotulos.at(t));
        QCOMPARE(Pix::codigoTipo(Pix::TipoChave(t)), codigos.at(t));
        QCOMPARE(int(Pix::tipoDoCodigo(codigos.at(t))), t);
    }
    QCOMPARE(Pix::tipoDoCodigo("email"), Pix::TipoChave::Email);
    // The code is compared exactly, with no change of case and no trimming, and whatever is not
    // recognised falls back to CPF.
    QCOMPARE(Pix::tipoDoCodigo("EMAIL"), Pix::TipoChave::Cpf);
    QCOMPARE(Pix::tipoDoCodigo("cpf"), Pix::TipoChave::Cpf);
    QCOMPARE(Pix::tipoDoCodigo(""), Pix::TipoChave::Cpf);
    QCOMPARE(Pix::tipoDoCodigo(" cnpj"), Pix::TipoChave::Cpf);
    QCOMPARE(Pix::codigoTipo(7), QString("cpf"));
    QCOMPARE(Pix::codigoTipo(-1), QString("cpf"));
    // Out of range, the label is empty while the code above falls back to "cpf".
    QCOMPARE(Pix::rotuloTipo(7), QString());
    QCOMPARE(Pix::rotuloTipo(Pix::TipoChave(7)), QString());
}

void TstPix::normalizarChave_data()
{
    // An int and not the enum, so that rows can hold types that do not exist, such as 5 and -1.
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QString>("esperado");
    QTest::addColumn<QString>("mensagem");

    const QString cpfErro = "CPF inválido. Confira os 11 números.";
    const QString cnpjErro = "CNPJ inválido. Confira os 14 caracteres.";
    const QString celErro = "Celular inválido. Use DDD + número com o 9 (ex.: (49) 99999-0000).";
    const QString emailErro = "E-mail inválido.";
    const QString aleErro = "Chave aleatória inválida. Ela tem 36 caracteres, no formato "
                            "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx (copie do app do banco).";

    // clang-format off
    QTest::newRow("cpf com espaços") << 0 << "  123.456.789-09 " << "12345678909" << QString();
    QTest::newRow("cpf repetido") << 0 << "111.111.111-11" << QString() << cpfErro;
    QTest::newRow("cpf dígito errado") << 0 << "123.456.789-00" << QString() << cpfErro;
    QTest::newRow("cpf curto") << 0 << "1234567890" << QString() << cpfErro;
    QTest::newRow("cnpj alfanumérico") << 1 << "12.abc.345/01de-35" << "12ABC34501DE35" << QString();
    QTest::newRow("cnpj numérico") << 1 << "11.222.333/0001-81" << "11222333000181" << QString();
    QTest::newRow("cnpj errado") << 1 << "11.222.333/0001-80" << QString() << cnpjErro;
    QTest::newRow("cnpj curto") << 1 << "12.ABC.345/01DE-3" << QString() << cnpjErro;
    QTest::newRow("celular") << 2 << "(49) 99999-0000" << "+5549999990000" << QString();
    // 55 + 49 + 9 digits makes 13, so the country code is recognised and not added twice.
    QTest::newRow("celular com país") << 2 << "+55 49 99999-0000" << "+5549999990000" << QString();
    QTest::newRow("celular fixo") << 2 << "(49) 3322-1100" << QString() << celErro;
    QTest::newRow("celular sem 9") << 2 << "(49) 89999-0000" << QString() << celErro;
    // It has the 13 digits of a number with country code but starts with 44, so length alone does
    // not decide.
    QTest::newRow("celular 13 sem 55") << 2 << "4449999990000" << QString() << celErro;
    QTest::newRow("email maiúsculo") << 3 << " Joao.Silva@Imob.COM.br " << "joao.silva@imob.com.br" << QString();
    QTest::newRow("email inválido") << 3 << "joao@imob" << QString() << emailErro;
    QTest::newRow("email 78") << 3 << QString(70, 'a') + "@imob.br" << QString() << emailErro;
    QTest::newRow("aleatória maiúscula") << 4 << "123E4567-E89B-12D3-A456-426614174000" << "123e4567-e89b-12d3-a456-426614174000" << QString();
    QTest::newRow("aleatória sem hífens") << 4 << "123e4567e89b12d3a456426614174000" << QString() << aleErro;
    QTest::newRow("aleatória letra fora de hex") << 4 << "123g4567-e89b-12d3-a456-426614174000" << QString() << aleErro;
    QTest::newRow("tipo desconhecido") << 5 << "12345678909" << QString() << "Tipo de chave desconhecido.";
    QTest::newRow("tipo negativo") << -1 << "12345678909" << QString() << "Tipo de chave desconhecido.";
    // Eleven code units starting with 499, the same count as a real area code and number, so
    // counting the raw text instead of its digits would be fooled.
    QTest::newRow("celular com letras e surrogate sem par") << 2 << QString("499abcdefg") + QChar(0xD800) << QString() << celErro;
    QTest::newRow("cnpj com surrogate sem par") << 1 << QString("11.222.333/0001-81") + QChar(0xDC00) << "11222333000181" << QString();
    // In an e-mail the stray half is part of the key and refuses it, while in the CNPJ above it is
    // dropped with the punctuation.
    QTest::newRow("email com surrogate sem par") << 3 << QString("ana@imob.com.br") + QChar(0xD800) << QString() << emailErro;
    // 35 good characters plus the stray half make 36, so the length is right and the refusal must
    // come from the character.
    QTest::newRow("aleatória com surrogate sem par") << 4 << QString("123e4567-e89b-12d3-a456-42661417400") + QChar(0xD800) << QString() << aleErro;
    // clang-format on
}

void TstPix::normalizarChave()
{
    QFETCH(int, tipo);
    QFETCH(QString, chave);
    QFETCH(QString, esperado);
    QFETCH(QString, mensagem);
    QString m;
    const QString r = Pix::normalizarChave(Pix::TipoChave(tipo), chave, &m);
    QCOMPARE(r, esperado);
    QCOMPARE(m, mensagem);
    QString m2;
    // The overload that takes an int must give the same key and the same message as the one that
    // takes the enum.
    QCOMPARE(Pix::normalizarChave(tipo, chave, &m2), esperado);
    QCOMPARE(m2, mensagem);
}

void TstPix::emailNoLimite()
{
    // 77 caracteres é o máximo que cabe; um a mais é recusado com o motivo.
    const QString e77 = QString(69, 'a') + "@imob.br";
    // The limit comes from field 26, whose length has two digits: 99, less 18 for
    // "0014br.gov.bcb.pix", less 4 for the header of the key, leaves 77.
    QCOMPARE(e77.size(), 77);
    QString m;
    QCOMPARE(Pix::normalizarChave(Pix::TipoChave::Email, e77.toUpper(), &m), e77);
    QVERIFY(m.isEmpty());
    const QString e78 = QString(70, 'a') + "@imob.br";
    QCOMPARE(Pix::normalizarChave(Pix::TipoChave::Email, e78, &m), QString());
    QCOMPARE(m, QString("E-mail inválido."));
    // Só espaços: vazio sem motivo (quem chama nem pergunta por chave vazia).
    QString m3 = "x";
    QCOMPARE(Pix::normalizarChave(Pix::TipoChave::Email, "   ", &m3), QString());
    QCOMPARE(m3, QString("x"));
}

// On success the message is left as it was, so a caller must judge by the returned key and not by
// whether the message is empty.
void TstPix::mensagemIntactaNoSucesso()
{
    QString m = "anterior";
    QCOMPARE(Pix::normalizarChave(Pix::TipoChave::Cpf, "12345678909", &m), QString("12345678909"));
    QCOMPARE(m, QString("anterior"));
}

// Field 26 shows how the lengths nest: 18 characters of identifier plus 4 + 11 of the key give 33.
// The name is cut at 25 characters and the city at 15, after the accents are removed, and the
// amount in cents becomes 1234.56.
void TstPix::brCodeCompleto()
{
    // Montado à mão campo a campo; CRC conferido com uma implementação à parte.
    const QString esperado = "000201"
                             "2633"
                             "0014br.gov.bcb.pix"
                             "011112345678909"
                             "52040000"
                             "5303986"
                             "54071234.56"
                             "5802BR"
                             "5925Jose da Silva Conceicao L"
                             "6015Sao Jose dos Pi"
                             "6215"
                             "0511C123M202603"
                             "6304FECD";
    QCOMPARE(Pix::brCode("12345678909", "José da Silva Conceição Ltda ME", "São José dos Pinhais",
                 123456, "C-123M2026-03"),
        esperado);
}

// Without an amount, field 54 is left out altogether. A name or city with nothing left after
// cleaning becomes RECEBEDOR or BRASIL, and an empty txid becomes ***.
void TstPix::brCodeSemValorEPadroes()
{
    const QString esperado = "000201"
                             "26330014br.gov.bcb.pix011112345678909"
                             "52040000"
                             "5303986"
                             "5802BR"
                             "5909RECEBEDOR"
                             "6006BRASIL"
                             "62070503***"
                             "630456A7";
    QCOMPARE(Pix::brCode("12345678909", "*** !!! ---", "", 0, ""), esperado);
    // A negative amount is treated as no amount: field 53 is followed directly by field 58.
    QVERIFY(Pix::brCode("12345678909", "A", "B", -500, "X").contains("53039865802BR"));
    QVERIFY(Pix::brCode("12345678909", "A", "B", 0, "X").contains("53039865802BR"));
}

void TstPix::brCodeUmCentavo()
{
    const QString c = Pix::brCode("12345678909", "Ana", "Lages", 1, "T1");
    // 54, then length 04, then 0.01: below one real the zero before the point must stay, and the
    // decimals are always two.
    QVERIFY(c.contains("530398654040.015802BR"));
    QVERIFY(Pix::brCode("12345678909", "Ana", "Lages", 150000, "T1").contains("54071500.00"));
    QVERIFY(Pix::brCode("12345678909", "Ana", "Lages", 5, "T1").contains("54040.05"));
}

void TstPix::brCodeValorNoLimite()
{
    // 9999999999.99 ocupa os 13 caracteres do campo; um centavo a mais não cabe.
    const QString c = Pix::brCode("12345678909", "Ana", "Lages", Pix::kMaiorValorEmCentavos, "T1");
    QVERIFY(c.contains("54139999999999.995802BR"));
    QCOMPARE(Pix::brCode("12345678909", "Ana", "Lages", Pix::kMaiorValorEmCentavos + 1, "T1"),
        QString());
    // The same amount as the line above, written out, so that changing the constant does not move
    // the limit unnoticed.
    QCOMPARE(Pix::brCode("12345678909", "Ana", "Lages", 1'000'000'000'000, "T1"), QString());
    QCOMPARE(Pix::brCode("12345678909", "Ana", "Lages", std::numeric_limits<qint64>::max(), "T1"),
        QString());
}

// brCode() checks the shape of the key itself and does not rely on normalizarChave() having run
// first.
void TstPix::brCodeChaveForaDaForma_data()
{
    QTest::addColumn<QString>("chave");
    QTest::newRow("surrogate sem par") << QString("+5549999990000") + QChar(0xD800);
    QTest::newRow("acento") << QStringLiteral("joão@imob.com.br");
    QTest::newRow("espaço") << QStringLiteral("ana @imob.com.br");
    // With 78 characters field 26 would need a length of 100, which does not fit in two digits.
    QTest::newRow("78 caracteres") << QString(70, 'a') + "@imob.br";
}

void TstPix::brCodeChaveForaDaForma()
{
    QFETCH(QString, chave);
    QCOMPARE(Pix::brCode(chave, "Ana", "Lages", 100, "T1"), QString());
    // A de 77, no limite, ainda cabe: o campo 26 fica com 99.
    const QString limite = QString(69, 'a') + "@imob.br";
    QVERIFY(Pix::brCode(limite, "Ana", "Lages", 100, "T1").contains("2699"));
}

void TstPix::brCodeCrcNoFim()
{
    const QString c = Pix::brCode("+5549999990000", "Imobiliária Vale", "Chapecó", 98765, "U-7");
    QVERIFY(c.contains("0114+5549999990000"));
    QVERIFY(c.contains("5916Imobiliaria Vale6007Chapeco"));
    const QString fim = c.right(8);
    QVERIFY(fim.startsWith("6304"));
    QVERIFY(QRegularExpression("^[0-9A-F]{4}$").match(fim.mid(4)).hasMatch());
    // The CRC covers everything before its own value, including its header 6304, so only the last
    // 4 characters are removed. The zero fill keeps a small CRC at 4 digits.
    QCOMPARE(fim.mid(4),
        QString("%1").arg(Pix::crc16(c.chopped(4).toUtf8()), 4, 16, QChar('0')).toUpper());

    // Qualquer caractere trocado antes do CRC muda o CRC.
    const QString outro
        = Pix::brCode("+5549999990000", "Imobiliária Vale", "Chapecó", 98766, "U-7");
    // A 16-bit CRC detects any change confined to 16 neighbouring bits, so one swapped character
    // is certain to change it and this does not depend on luck.
    QVERIFY(outro.right(4) != fim.right(4));
    const QString outraCidade
        = Pix::brCode("+5549999990000", "Imobiliária Vale", "Chapecx", 98765, "U-7");
    QVERIFY(outraCidade.right(4) != fim.right(4));
}

void TstPix::crc()
{
    // The standard check value of CRC-16/CCITT-FALSE for this text. The empty text gives back the
    // starting value, 0xFFFF.
    QCOMPARE(Pix::crc16("123456789"), quint16(0x29B1));
    QCOMPARE(Pix::crc16(""), quint16(0xFFFF));
}

void TstPix::textoEmv_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("esperado");

    // clang-format off
    QTest::newRow("acentos e hífen") << "São José - SC" << 25 << "Sao Jose SC";
    QTest::newRow("corte") << "Conceição do Araguaia" << 15 << "Conceicao do Ar";
    // The 13th character is the space after "do", so the trim has to come after the cut as well,
    // and the result has 12.
    QTest::newRow("corte em espaço") << "Conceição do Araguaia" << 13 << "Conceicao do";
    QTest::newRow("25 inteiros") << "ABCDEFGHIJKLMNOPQRSTUVWXY" << 25 << "ABCDEFGHIJKLMNOPQRSTUVWXY";
    QTest::newRow("26 cortado") << "ABCDEFGHIJKLMNOPQRSTUVWXYZ" << 25 << "ABCDEFGHIJKLMNOPQRSTUVWXY";
    QTest::newRow("espaço no corte") << "ABCDEFGHIJKLMNOPQRSTUVWX YZ" << 25 << "ABCDEFGHIJKLMNOPQRSTUVWX";
    QTest::newRow("espaços juntos") << "  Ana   &   Filhos  " << 25 << "Ana Filhos";
    QTest::newRow("só símbolos") << "*** !!! ---" << 25 << "";
    QTest::newRow("cedilha e til maiúsculos") << "AÇÃO Ñ" << 25 << "ACAO N";
    QTest::newRow("caixa mantida") << "Lages Sc" << 15 << "Lages Sc";
    QTest::newRow("surrogate sem par") << QString("Jos") + QChar(0xD800) + QString("é") << 25 << "Jose";
    QTest::newRow("par de surrogates fora do ASCII") << QString("A") + QChar(0xD83D) + QChar(0xDE00) + "B" << 25 << "AB";
    QTest::newRow("acento já decomposto") << QString("Joa") + QChar(0x0303) + "o" << 25 << "Joao";
    // U+1E09 opens into ç plus an acute, and ç again into c plus a cedilla, so one round of
    // decomposition is not enough. U+212B likewise passes through Å before reaching A.
    QTest::newRow("decomposição em dois passos") << QString(QChar(0x1E09)) + QChar(0x212B) << 25 << "cA";
    // In canonical order the dot below comes before all the acutes, which is heavy work for a
    // normaliser on a run this long. The b must also survive, so the limit of 25 counts letters
    // after the marks are gone.
    QTest::newRow("80 mil marcas de acento") << "a" + QString(80000, QChar(0x0301)) + QChar(0x0323) + "b" << 25 << "ab";
    // clang-format on
}

void TstPix::textoEmv()
{
    QFETCH(QString, texto);
    QFETCH(int, n);
    QFETCH(QString, esperado);
    QCOMPARE(Pix::textoEmv(texto, n), esperado);
}

void TstPix::txid_data()
{
    QTest::addColumn<QString>("referencia");
    QTest::addColumn<QString>("competencia");
    QTest::addColumn<QString>("esperado");

    // clang-format off
    QTest::newRow("contrato") << "C-123" << "2026-03" << "C123M202603";
    QTest::newRow("cota") << "U-45" << "2026-12" << "U45M202612";
    // Here Ç disappears, unlike in textoEmv(), where it becomes C.
    QTest::newRow("acentos saem") << "Ç-1" << "2026-01" << "1M202601";
    // The cut falls on the joined text: the reference takes 21 characters and M202 fills the other
    // 4.
    QTest::newRow("corte em 25") << "C-12345678901234567890" << "2026-03" << "C12345678901234567890M202";
    QTest::newRow("surrogate sem par") << QString("C-1") + QChar(0xDC00) << "2026-03" << "C1M202603";
    // clang-format on
}

void TstPix::txid()
{
    QFETCH(QString, referencia);
    QFETCH(QString, competencia);
    QFETCH(QString, esperado);
    QCOMPARE(Pix::txid(referencia, competencia), esperado);
    // O brCode limpa do mesmo jeito o que recebe.
    QVERIFY(Pix::brCode("12345678909", "A", "B", 1, referencia + "M" + competencia)
                .contains(Pix::campoEmv("05", esperado)));
}

void TstPix::campoEmv()
{
    // A field is its id, the length in two digits and the value, so an empty value still yields
    // 0500.
    QCOMPARE(Pix::campoEmv("00", "01"), QString("000201"));
    QCOMPARE(Pix::campoEmv("59", "RECEBEDOR"), QString("5909RECEBEDOR"));
    QCOMPARE(Pix::campoEmv("05", ""), QString("0500"));
    QCOMPARE(Pix::campoEmv("26", QString(25, 'x')), "2625" + QString(25, 'x'));
    // The slash is removed before the length is taken: C1232026 has 8 characters.
    QVERIFY(Pix::brCode("12345678909", "A", "B", 1, "C-123/2026").contains("0508C1232026"));
}

void TstPix::qrTamanho()
{
    // Texto curto: versão 1, 21 módulos, mais 4 de margem de cada lado.
    const QImage img = Pix::imagemQr("PIX 123", 4);
    QVERIFY(!img.isNull());
    // 21 + 2 x 4 = 29 modules, at 4 pixels each, gives 116.
    QCOMPARE(img.size(), QSize(116, 116));
    QCOMPARE(img.format(), QImage::Format_RGB32);
    // Margem branca e o canto do localizador preto.
    QCOMPARE(img.pixelColor(0, 0), QColor(Qt::white));
    // The margin covers pixels 0 to 15, and the first module of the finder goes from 16 to 19, so
    // these three points catch a shift of one pixel.
    QCOMPARE(img.pixelColor(15, 15), QColor(Qt::white));
    QCOMPARE(img.pixelColor(16, 16), QColor(Qt::black));
    QCOMPARE(img.pixelColor(19, 19), QColor(Qt::black));

    QCOMPARE(Pix::imagemQr("PIX 123", 1).size(), QSize(29, 29));
    // A scale of zero gives a null image, not an empty drawing.
    QVERIFY(Pix::imagemQr("PIX 123", 0).isNull());
}

void TstPix::qrGrandeDemais()
{
    // Lower case forces byte mode, where the largest QR code holds 2953 bytes, so 3000 cannot fit
    // at any version.
    QVERIFY(Pix::imagemQr(QString(3000, 'a'), 4).isNull());
}

void TstPix::qrLidoPorOutroLeitor()
{
    // Must come before the search, because findExecutable() returns an empty path when the tool is
    // not there.
    EXIGIR_FERRAMENTA(QStringLiteral("zbarimg"));
    const QString leitor = QStandardPaths::findExecutable("zbarimg");

    const QString codigo = Pix::brCode("joao.silva@imob.com.br", "Imobiliária São Jorge",
        "Florianópolis", 250075, Pix::txid("C-88", "2026-05"));
    const QImage img = Pix::imagemQr(codigo, 4);
    QVERIFY(!img.isNull());
    // The folder is deleted when this object goes out of scope, so it has to live until zbarimg
    // has read the image.
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString arquivo = pasta.filePath("qr.png");
    QVERIFY(img.save(arquivo, "PNG"));

    QProcess zbar;
    // With --raw the output is only the decoded text, without the symbol type in front. The line
    // break at the end is what trimmed() removes below.
    zbar.start(leitor, {"--raw", "-q", arquivo});
    QVERIFY(zbar.waitForFinished(30000));
    QCOMPARE(zbar.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), codigo);
}

// QImage can be drawn and saved without a graphical application, so the tests need no display.
QTEST_GUILESS_MAIN(TstPix)
#include "tst_pix.moc"
