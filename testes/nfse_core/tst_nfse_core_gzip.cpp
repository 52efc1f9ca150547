/*
 * Checks NfseCore::gunzip and NfseCore::inflar against real gzip output, members assembled byte by
 * byte, and output around a 64 MiB ceiling. membro wraps a DEFLATE body in a header and trailer,
 * while deflateDeZeros and crcDeZeros supply a large body and its matching checksum. The _data
 * functions put inputs and expected results into rows, and the test of the same name runs once per
 * row. A refused input must leave the caller's string as it was, so several outputs start with
 * marker text.
 */
#include "Apoio.h"
#include "NfseCore.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <sys/resource.h>
#include <zlib.h>

Q_DECLARE_METATYPE(std::string)

namespace {

// Writes the lowest byte first, as the gzip trailer requires: 0x01020304 becomes 04 03 02 01.
std::string le32(quint32 v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = char((v >> (8 * i)) & 0xFF);
    return s;
}

quint32 crc(const std::string& s)
{
    return quint32(crc32(0, reinterpret_cast<const Bytef*>(s.data()), uInt(s.size())));
}

// Um membro gzip montado à mão: cabeçalho com FLG, campos opcionais, DEFLATE e trailer.
std::string membro(unsigned char flg, const std::string& opcionais, const std::string& deflate,
    quint32 crcTrailer, quint32 isize)
{
    std::string s("\x1F\x8B\x08", 3);
    s += char(flg);
    // The literal starts with a zero byte, so without the explicit length 6 it would become an
    // empty string. With the four bytes above it completes the fixed 10-byte header.
    s += std::string("\0\0\0\0\0\xFF", 6);
    // Checksum and size come from the caller and are not calculated here, so a row can pass wrong
    // ones on purpose.
    return s + opcionais + deflate + le32(crcTrailer) + le32(isize);
}

// Bloco guardado final com "abc".
const std::string abc("\x01\x03\x00\xFC\xFF"
                      "abc",
    8);

// DEFLATE cru de `total` zeros, gerado aos pedaços (a entrada nunca fica toda na memória).
std::string deflateDeZeros(qint64 total)
{
    z_stream z{};
    // Negative window bits ask zlib for raw DEFLATE without its own header or checksum, since
    // membro adds the gzip framing.
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    std::string zeros(1 << 20, '\0');
    std::string saida;
    char buf[1 << 16];
    qint64 falta = total;
    int fluxo = Z_NO_FLUSH;
    do {
        const qint64 n = qMin<qint64>(falta, zeros.size());
        falta -= n;
        // For 64 MiB plus 1 byte, 64 full pieces go in with Z_NO_FLUSH and the last byte closes
        // the stream; a total of 0 finishes on the first pass.
        fluxo = falta == 0 ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = reinterpret_cast<Bytef*>(zeros.data());
        z.avail_in = uInt(n);
        do {
            z.next_out = reinterpret_cast<Bytef*>(buf);
            z.avail_out = sizeof buf;
            deflate(&z, fluxo);
            saida.append(buf, sizeof buf - z.avail_out);
        } while (z.avail_out == 0);
    } while (fluxo != Z_FINISH);
    deflateEnd(&z);
    return saida;
}

// Carries the running CRC over one reused 1 MiB block, which gives the CRC of the whole run
// without allocating it.
quint32 crcDeZeros(qint64 total)
{
    std::string zeros(1 << 20, '\0');
    uLong c = crc32(0, nullptr, 0);
    for (qint64 falta = total; falta > 0;) {
        const qint64 n = qMin<qint64>(falta, zeros.size());
        c = crc32(c, reinterpret_cast<const Bytef*>(zeros.data()), uInt(n));
        falta -= n;
    }
    return quint32(c);
}

// Peak of the whole process, a mark that does not go down when memory is freed; on Linux the unit
// is KiB.
long memoriaMaximaKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace

class TesteGzip : public QObject
{
    Q_OBJECT

private slots:
    void idaEVoltaComGzip_data()
    {
        QTest::addColumn<QByteArray>("dados");
        QTest::addColumn<int>("nivel");
        QByteArray texto;
        while (texto.size() < 70 * 1024)
            texto += "<gCobranca><tpCobranca>01</tpCobranca><vCobranca>450.00</vCobranca></"
                     "gCobranca>";
        texto.resize(70 * 1024);
        QByteArray aleatorio(100 * 1024, '\0');
        // The fixed seed gives the same bytes on each run, so a failure can be repeated.
        QRandomGenerator gerador(26);
        for (char& c : aleatorio)
            c = char(gerador.bounded(256));
        QTest::newRow("vazio") << QByteArray() << 6;
        QTest::newRow("1 byte") << QByteArray("x") << 6;
        QTest::newRow("70 KiB nível 1") << texto << 1;
        QTest::newRow("70 KiB nível 9") << texto << 9;
        QTest::newRow("incompressível") << aleatorio << 6;
    }

    void idaEVoltaComGzip()
    {
        QFETCH(QByteArray, dados);
        QFETCH(int, nivel);
        if (!Apoio::exigirFerramenta(QStringLiteral("gzip")))
            return;
        Apoio::PastaTeste pasta;
        const QString arquivo = pasta.raiz() + QStringLiteral("/nota.xml");
        QFile f(arquivo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(dados);
        f.close();
        QProcess p;
        // -N grava o nome do arquivo no cabeçalho (FNAME).
        p.start(QStringLiteral("gzip"),
            {QStringLiteral("-c"), QStringLiteral("-N"), QStringLiteral("-%1").arg(nivel),
                arquivo});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        const QByteArray gz = p.readAllStandardOutput();
        // The old content must vanish: the comparison below fails if gunzip appends to it.
        std::string saida = "lixo";
        std::string erro;
        QVERIFY2(NfseCore::gunzip(gz.toStdString(), saida, &erro), erro.c_str());
        QCOMPARE(QByteArray::fromStdString(saida), dados);
    }

    void entradasMontadas_data()
    {
        QTest::addColumn<std::string>("dados");
        QTest::addColumn<QString>("erro");
        QTest::addColumn<std::string>("esperado");

        const QString naoGzip = QStringLiteral("Não é um arquivo GZip.");
        const QString incompleto = QStringLiteral("GZip incompleto.");
        const QString estragado = QStringLiteral("Conteúdo compactado estragado.");
        const QString naoConfere = QStringLiteral("Conteúdo compactado não confere (CRC).");
        const quint32 c = crc("abc");

        const std::string certo = membro(0, "", abc, c, 3);
        QTest::newRow("certo") << certo << QString() << std::string("abc");
        // A 10-byte header and an 8-byte trailer need 18 bytes, so 17 is one short of the smallest
        // member.
        QTest::newRow("curto") << certo.substr(0, 17) << naoGzip << std::string();
        std::string magica = certo;
        magica[1] = char(0x8C);
        QTest::newRow("mágica errada") << magica << naoGzip << std::string();
        std::string metodo = certo;
        metodo[2] = 7;
        QTest::newRow("método não deflate") << metodo << naoGzip << std::string();
        QTest::newRow("FNAME e FCOMMENT") << membro(0x18, std::string("nota.xml\0comentário\0", 21),
            abc, c, 3) << QString() << std::string("abc");
        // The checksum and size used here contain no zero byte, so a search for the end of the
        // name runs off the data instead of stopping inside the trailer.
        QTest::newRow("FNAME sem zero") << membro(0x08, "nota.xml-sem-fim", "", 0x11111111,
            0x01010101) << incompleto << std::string();
        QTest::newRow("FEXTRA") << membro(0x04,
            std::string("\x04\x00"
                        "ABCD",
                6),
            abc, c, 3) << QString()
                                << std::string("abc");
        // Declares 255 extra bytes, far more than the member holds.
        QTest::newRow("FEXTRA além do fim")
            << membro(0x04, std::string("\xFF\x00", 2), abc, c, 3) << incompleto << std::string();
        QTest::newRow("FHCRC qualquer") << membro(0x02, std::string("\xDE\xAD", 2), abc, c, 3)
                                        << QString() << std::string("abc");
        QTest::newRow("FTEXT e bits reservados")
            << membro(0xE1, "", abc, c, 3) << QString() << std::string("abc");
        QTest::newRow("guardado LEN 0") << membro(0, "", std::string("\x01\x00\x00\xFF\xFF", 5), 0,
            0) << QString() << std::string();
        QTest::newRow("NLEN errado") << membro(0, "",
            std::string("\x01\x03\x00\xFC\xFE"
                        "abc",
                8),
            c, 3) << estragado << std::string();
        // The first byte is 0 instead of 1, so the block is not marked final and the decoder has
        // to look for another one.
        QTest::newRow("guardado não final no fim") << membro(0, "",
            std::string("\x00\x03\x00\xFC\xFF"
                        "abc",
                8),
            c, 3) << estragado << std::string();
        QTest::newRow("tipo de bloco 3") << membro(0, "", std::string("\x07\x00\x00\x00\x00", 5), 0,
            0) << estragado << std::string();
        QTest::newRow("CRC errado") << membro(0, "", abc, c ^ 1, 3) << naoConfere << std::string();
        QTest::newRow("ISIZE errado") << membro(0, "", abc, c, 4) << naoConfere << std::string();
        // Passes only if the trailer is taken from the last 8 bytes of the data, not from where
        // the DEFLATE stream ends.
        QTest::newRow("bytes depois do bloco final")
            << membro(0, "", abc + "sobra", c, 3) << QString() << std::string("abc");
        QTest::newRow("truncado") << membro(0, "", abc.substr(0, 6), c, 3) << estragado
                                  << std::string();
        // The header and comment take 18 bytes and the cut is at 20, which leaves 2 bytes where
        // the trailer needs 8.
        QTest::newRow("sem espaço para o trailer")
            << membro(0x10, std::string(7, 'x') + std::string(1, '\0'), "", c, 3).substr(0, 20)
            << incompleto << std::string();
    }

    void entradasMontadas()
    {
        QFETCH(std::string, dados);
        QFETCH(QString, erro);
        QFETCH(std::string, esperado);
        std::string saida = "antes";
        std::string falha;
        const bool certo = NfseCore::gunzip(dados, saida, &falha);
        // On success the expected error is empty, so this also checks that gunzip reports nothing
        // when it accepts.
        QCOMPARE(QString::fromStdString(falha), erro);
        QCOMPARE(certo, erro.isEmpty());
        QCOMPARE(QByteArray::fromStdString(saida),
            QByteArray::fromStdString(certo ? esperado : std::string("antes")));
        // Sem onde pôr o erro, o resultado é o mesmo.
        std::string outra;
        QCOMPARE(NfseCore::gunzip(dados, outra, nullptr), certo);
    }

    // Unlike gunzip, inflar appends to what the string already holds. A length of 0 has no block
    // to read and must fail.
    void inflarCru()
    {
        std::string saida = "já tinha ";
        QVERIFY(NfseCore::inflar(
            reinterpret_cast<const unsigned char*>(abc.data()), abc.size(), saida));
        QCOMPARE(QString::fromStdString(saida), QStringLiteral("já tinha abc"));
        QVERIFY(!NfseCore::inflar(reinterpret_cast<const unsigned char*>(abc.data()), 0, saida));
    }

    void limiteDaSaida_data()
    {
        QTest::addColumn<qint64>("tamanho");
        QTest::addColumn<bool>("aceito");
        QTest::newRow("64 MiB exatos") << qint64(64) * 1024 * 1024 << true;
        QTest::newRow("64 MiB e 1 byte") << qint64(64) * 1024 * 1024 + 1 << false;
        QTest::newRow("bomba de 256 MiB") << qint64(256) * 1024 * 1024 << false;
    }

    void limiteDaSaida()
    {
        QFETCH(qint64, tamanho);
        QFETCH(bool, aceito);
        const std::string gz = membro(
            0, "", deflateDeZeros(tamanho), crcDeZeros(tamanho), quint32(tamanho & 0xFFFFFFFF));
        // Measured after gz is built, so the memory spent generating it is already in the
        // baseline. Fully expanding the 256 MiB row would go past the 160 MiB of growth allowed
        // below.
        const long antes = memoriaMaximaKb();
        std::string saida = "antes";
        std::string erro;
        QCOMPARE(NfseCore::gunzip(gz, saida, &erro), aceito);
        if (aceito) {
            QCOMPARE(qint64(saida.size()), tamanho);
        } else {
            QCOMPARE(
                QString::fromStdString(erro), QStringLiteral("Conteúdo compactado estragado."));
            QCOMPARE(QString::fromStdString(saida), QStringLiteral("antes"));
        }
        // A saída nunca passa do limite: a memória cresce no máximo uns 64 MiB.
        QVERIFY2(memoriaMaximaKb() - antes < 160 * 1024,
            qPrintable(QStringLiteral("%1 KiB a mais").arg(memoriaMaximaKb() - antes)));
    }
};

QTEST_GUILESS_MAIN(TesteGzip)
#include "tst_nfse_core_gzip.moc"
