/*
 * Exercises how a picture becomes an ad photo: the JPEG encoder, the check for leftover metadata,
 * and the import that stores a large and a small file plus a row in anuncio_fotos. Each test
 * function and each data row starts with a new database, a new source folder and property 7, all
 * set up in init and dropped in cleanup. Tests write a source picture, import it, then read the
 * stored files or the table back. Refused imports are recognised by an empty id together with the
 * exact message left in the error string.
 */
#include "Anuncios.h"
#include "ApoioAnuncios.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

using namespace ApoioAnuncios;

namespace {

// Bytes that cannot be decoded give a null image, so check isNull before trusting a pixel.
QImage decodificar(const QByteArray& jpeg)
{
    return QImage::fromData(jpeg, "jpg");
}

// A file that cannot be opened and an empty file both come back as an empty array.
QByteArray lerArquivo(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Um JPEG de celular "deitado": a imagem guardada de lado e a marca de
// orientação 6 (girar 90° no sentido do relógio) num APP1 logo depois do SOI.
QByteArray jpegDeitado()
{
    QImage im(400, 300, QImage::Format_RGB32);
    im.fill(Qt::blue);
    // Columns 0 to 199 are red and the rest stay blue. Turned 90° clockwise, the left half becomes
    // the top, so an upright result is 300 × 400 with red above blue.
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 200; ++x)
            im.setPixel(x, y, qRgb(255, 0, 0));
    QByteArray jpeg;
    QBuffer b(&jpeg);
    b.open(QIODevice::WriteOnly);
    im.save(&b, "jpg", 95);
    // The lengths are given explicitly because the data holds zero bytes; without them QByteArray
    // would stop at the first one.
    const QByteArray tiff = QByteArray("MM\x00\x2a\x00\x00\x00\x08", 8)
        + QByteArray("\x00\x01"
                     "\x01\x12"
                     "\x00\x03"
                     "\x00\x00\x00\x01"
                     "\x00\x06\x00\x00",
            14)
        + QByteArray("\x00\x00\x00\x00", 4);
    const QByteArray exif = QByteArray("Exif\x00\x00", 6) + tiff;
    // A JPEG segment length counts its own two bytes but not the marker. Here 8 + 14 + 4 = 26
    // bytes of tiff, plus 6 of prefix, make 32, so tam is 34.
    const int tam = int(exif.size()) + 2;
    QByteArray app1("\xff\xe1", 2);
    // The length is stored high byte first: 34 gives 0x00 and then 0x22.
    app1.append(char(tam >> 8));
    app1.append(char(tam & 0xff));
    app1 += exif;
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

} // namespace

// As fotos em par: o codificador, os metadados e a entrada no anúncio.
class TstAnunciosFotos : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;
    // Source pictures go here. A new folder per data row lets rows reuse the same file name.
    std::unique_ptr<QTemporaryDir> m_origem;

private slots:
    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        m_origem = std::make_unique<QTemporaryDir>();
        QVERIFY(m_origem->isValid());
        QVERIFY(imovel(7));
    }
    void cleanup()
    {
        m_origem.reset();
        m_banco.reset();
    }

    // The check answers true whenever it cannot walk the segments up to the start of the image, so
    // truncated data and other formats count as having metadata. Only a complete walk without APP1
    // gives false.
    void temMetadados_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("tem");
        QTest::newRow("APP1 primeiro")
            << QByteArray("\xff\xd8\xff\xe1\x00\x08xxxxxx\xff\xda", 14) << true;
        // Length 4 covers itself and "xx", so the next marker is expected at offset 8, where the
        // image starts.
        QTest::newRow("APP0 e início da imagem")
            << QByteArray("\xff\xd8\xff\xe0\x00\x04xx\xff\xda\x00\x02", 12) << false;
        // The data ends in the middle of the length field.
        QTest::newRow("cinco bytes") << QByteArray("\xff\xd8\xff\xe0\x00", 5) << true;
        QTest::newRow("não é JPEG") << QByteArray("\x89PNG\r\n\x1a\n", 8) << true;
        QTest::newRow("sem início da imagem")
            << QByteArray("\xff\xd8\xff\xe0\x00\x04xx", 8) << true;
        // APP1 sits at offset 8, behind another segment, so looking at the first segment alone
        // would miss it.
        QTest::newRow("APP1 depois do APP0")
            << QByteArray("\xff\xd8\xff\xe0\x00\x04xx\xff\xe1\x00\x02\xff\xda", 14) << true;
    }
    void temMetadados()
    {
        QFETCH(QByteArray, bytes);
        QTEST(Anuncios::temMetadados(bytes), "tem");
    }

    // The second argument caps the longer side and the third the size in bytes. A 1000 × 800
    // picture is not enlarged to 1600; for 480 it shrinks to 480 × 384, since 800 × 480 / 1000 =
    // 384.
    void paresNoTamanhoCerto()
    {
        QImage im(1000, 800, QImage::Format_RGB32);
        im.fill(Qt::darkGreen);
        const QByteArray grande = Anuncios::gerarJpeg(im, 1600, 614400);
        const QByteArray pequena = Anuncios::gerarJpeg(im, 480, 81920);
        QCOMPARE(decodificar(grande).size(), QSize(1000, 800));
        QCOMPARE(decodificar(pequena).size(), QSize(480, 384));
        QVERIFY(!Anuncios::temMetadados(grande));
        QVERIFY(pequena.size() <= 81920);
    }

    // JPEG has no alpha, and these transparent pixels carry black underneath, so merely dropping
    // the alpha would give a black picture. The limit of 250 leaves room for compression loss.
    void transparenteViraBranco()
    {
        QImage im(400, 400, QImage::Format_ARGB32);
        im.fill(Qt::transparent);
        const QImage jpeg = decodificar(Anuncios::gerarJpeg(im, 480, 81920));
        QVERIFY(!jpeg.isNull());
        QVERIFY(qRed(jpeg.pixel(200, 200)) > 250 && qBlue(jpeg.pixel(200, 200)) > 250);
    }

    void fotoDeitadaFicaEmPe()
    {
        const QString caminho = m_origem->filePath(QStringLiteral("deitada.jpg"));
        QFile f(caminho);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(jpegDeitado());
        f.close();
        QString erro;
        int lado = 0;
        const QString id = Anuncios::importarFoto(7, caminho, &erro, &lado);
        QVERIFY2(!id.isEmpty(), qPrintable(erro));
        QCOMPARE(lado, 400);
        for (const bool grande : {true, false}) {
            const QByteArray bytes = lerArquivo(Anuncios::caminhoFoto(7, id, grande));
            // With no metadata left, no viewer can turn the photo, so the rotation has to be in
            // the pixels themselves.
            QVERIFY(!Anuncios::temMetadados(bytes));
            const QImage em = decodificar(bytes);
            // The ratio works for both sizes: upright 300 × 400 gives 1200 on each side, while an
            // unturned 400 × 300 would give 1600 against 900.
            QCOMPARE(em.width() * 4, em.height() * 3); // de pé
            const QRgb cima = em.pixel(em.width() / 2, em.height() / 8);
            const QRgb baixo = em.pixel(em.width() / 2, em.height() * 7 / 8);
            QVERIFY(qRed(cima) > 200 && qBlue(cima) < 60);
            QVERIFY(qBlue(baixo) > 200 && qRed(baixo) < 60);
        }
    }

    // Noise hardly compresses, so the import gives up on the size limit. The count shows that a
    // failed import leaves no row behind.
    void ruidoNaoCabe()
    {
        const QString caminho = arquivoDeRuido(m_origem->path(), 1600);
        QString erro;
        QVERIFY(Anuncios::importarFoto(7, caminho, &erro).isEmpty());
        QCOMPARE(erro, QStringLiteral("Não consegui preparar a foto."));
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM anuncio_fotos").toInt(), 0);
    }

    void ladoMenor_data()
    {
        QTest::addColumn<int>("largura");
        QTest::addColumn<int>("altura");
        QTest::addColumn<bool>("aceita");
        QTest::newRow("300 x 300") << 300 << 300 << true;
        // One side below 300 is enough for refusal, however long the other is.
        QTest::newRow("299 x 4000") << 299 << 4000 << false;
    }
    void ladoMenor()
    {
        QFETCH(int, largura);
        QFETCH(int, altura);
        QFETCH(bool, aceita);
        const QString caminho
            = arquivoDeImagem(m_origem->path(), QStringLiteral("f.png"), largura, altura);
        QString erro;
        const QString id = Anuncios::importarFoto(7, caminho, &erro);
        QCOMPARE(!id.isEmpty(), aceita);
        if (!aceita)
            QCOMPARE(erro,
                QStringLiteral(
                    "A foto é pequena demais (menos de 300 pixels). Use uma foto maior."));
    }

    void arquivoQueNaoEImagem()
    {
        const QString caminho = m_origem->filePath(QStringLiteral("texto.jpg"));
        QFile f(caminho);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("isto não é uma foto");
        f.close();
        QString erro;
        QVERIFY(Anuncios::importarFoto(7, caminho, &erro).isEmpty());
        QVERIFY2(
            erro.startsWith(QStringLiteral("Não consegui abrir a imagem (")), qPrintable(erro));
    }

    // Com 20 fotos nem se abre o arquivo (que aqui nem existe).
    void limiteAntesDeAbrir()
    {
        // Rows go straight into the table, with no files, using ids of 16 zero-padded hex digits
        // (10 becomes 000000000000000a) and ordem from 1 to 20.
        for (int i = 0; i < 20; ++i)
            QVERIFY(Apoio::sql("INSERT INTO anuncio_fotos (id_imovel, id, ordem) VALUES (7, ?, ?)",
                {QStringLiteral("%1").arg(i, 16, 16, QLatin1Char('0')), i + 1}));
        QString erro;
        QVERIFY(Anuncios::importarFoto(7, m_origem->filePath("nao-existe.jpg"), &erro).isEmpty());
        QCOMPARE(erro, QStringLiteral("O anúncio já tem 20 fotos (o máximo)."));
    }

    void primeiraECapaERepetidaRecusada()
    {
        const QString a = arquivoDeImagem(m_origem->path(), "a.png", 800, 600, Qt::red);
        const QString b = arquivoDeImagem(m_origem->path(), "b.png", 800, 600, Qt::green);
        QString erro;
        const QString idA = Anuncios::importarFoto(7, a, &erro);
        QVERIFY2(!idA.isEmpty(), qPrintable(erro));
        QCOMPARE(idA.size(), 16);
        // The id is derived from the bytes of the stored large file, not from the source file,
        // which is why a repeated picture can be detected.
        QCOMPARE(idA, Anuncios::idDaFoto(lerArquivo(Anuncios::caminhoFoto(7, idA, true))));
        const QString idB = Anuncios::importarFoto(7, b, &erro);
        QVERIFY2(!idB.isEmpty(), qPrintable(erro));
        // The first photo gets ordem 1 and becomes the cover; the second gets ordem 2 and does
        // not.
        QCOMPARE(Apoio::texto("SELECT id, ordem, capa FROM anuncio_fotos ORDER BY ordem"),
            idA + QStringLiteral("|1|1\n") + idB + QStringLiteral("|2|0"));

        // Keeps the stored bytes, to show that the refused repeat leaves the existing file
        // untouched.
        const QByteArray antes = lerArquivo(Anuncios::caminhoFoto(7, idA, true));
        QVERIFY(Anuncios::importarFoto(7, a, &erro).isEmpty());
        QCOMPARE(erro, QStringLiteral("Esta foto já está no anúncio."));
        QCOMPARE(lerArquivo(Anuncios::caminhoFoto(7, idA, true)), antes);

        // O mesmo arquivo em outro anúncio: o mesmo id.
        QVERIFY(imovel(8));
        QCOMPARE(Anuncios::importarFoto(8, a, &erro), idA);
    }
};

QTEST_MAIN(TstAnunciosFotos)
#include "tst_anuncios_fotos.moc"
