// Modelos hostis (chegam de outro computador do escritório): cada um é
// desenhado num processo à parte, com memória e tempo limitados, no PDF, no
// editor e na prévia. Recusado ou desenhado; nunca uma queda, uma trava ou um
// arquivo local dentro do documento.
#include "Apoio.h"
#include "LerPdf.h"
#include "ModelosDocumento.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer reserves a huge range of address space for its shadow memory, so a child held
// by RLIMIT_AS would die at start-up. GCC announces it with a macro and Clang through
// __has_feature, whose call sits in a nested #if because a preprocessor without it could not parse
// the line.
#define SEM_LIMITE_DE_MEMORIA 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SEM_LIMITE_DE_MEMORIA 1
#endif
#endif

namespace {

// O arquivo local que nenhum documento pode carregar: um tamanho que nada
// mais tem (37 x 23).
constexpr int kLargura = 37;
constexpr int kAltura = 23;
// 1536 MiB, or 1,610,612,736 bytes. The cast comes first so that the product is computed as
// rlim_t; as int it would overflow from 2048 up.
constexpr rlim_t kMemoria = rlim_t(1536) * 1024 * 1024;
#ifndef SEM_LIMITE_DE_MEMORIA
// O limite de CPU do filho (120 s; antes, um modelo hostil passava de 15
// minutos) é o que segura o desenho que não acaba: ele mede o trabalho, e o
// relógio de parede de uma máquina carregada não. Espera-se o filho sair.
constexpr int kEsperaMs = -1;
#else
// Sem limites no filho: o desenho tem 20 s no ajudante, e o resto é folga.
constexpr int kEsperaMs = 90000;
#endif

QImage figura()
{
    QImage img(kLargura, kAltura, QImage::Format_RGB32);
    img.fill(QColor(200, 30, 60));
    return img;
}

// Encodes in memory. The buffer writes straight into bytes, which is declared first so that it
// outlives the buffer.
QByteArray png(const QImage& img)
{
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return bytes;
}

// The CRC-32 that PNG uses, computed bit by bit with the reflected polynomial, without a table.
quint32 crc32(const QByteArray& dados)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char ch : dados) {
        // Without the cast a negative char would be sign-extended and would flip the upper 24 bits
        // too.
        crc ^= quint8(ch);
        // When the low bit is 1, 0u - 1u is all ones and the polynomial is applied; when it is 0
        // the mask is zero and only the shift remains.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Um PNG pequeno em bytes que diz ter lado x lado pixels (o cabeçalho trocado).
QByteArray pngQueDizTer(int lado)
{
    QByteArray p = png(QImage(1, 1, QImage::Format_RGB32));
    // Assinatura (8), tamanho (4), "IHDR" (4), largura e altura (4 + 4).
    for (int i = 0; i < 4; ++i) {
        // PNG numbers are big-endian: 60000 is 0x0000EA60, so the bytes written are 00 00 EA 60.
        // The width starts at offset 16 and the height at 20.
        p[16 + i] = char((lado >> (24 - 8 * i)) & 0xFF);
        p[20 + i] = char((lado >> (24 - 8 * i)) & 0xFF);
    }
    // The checksum covers the type and the 13 data bytes, 17 bytes from offset 12, and is stored
    // right after them at 29. Left stale, it could get the file rejected for a bad checksum before
    // its size mattered.
    const quint32 crc = crc32(p.mid(12, 17));
    for (int i = 0; i < 4; ++i)
        p[29 + i] = char((crc >> (24 - 8 * i)) & 0xFF);
    return p;
}

QString dataUri(const QByteArray& bytes, const char* tipo = "png")
{
    return QStringLiteral("data:image/%1;base64,").arg(QLatin1String(tipo))
        + QString::fromLatin1(bytes.toBase64());
}

QString repetir(const QString& s, int n)
{
    return s.repeated(n);
}

// The defaults describe a child that did not start or did not finish. The other fields mean
// something only when terminou is true.
struct Resultado
{
    bool terminou = false;
    bool normal = false;
    int codigo = -1;
    QString saida;
};

// Runs the helper on one model in one mode and waits for it to end. A crash or an exceeded limit
// hits the child, and comes back here as a Resultado instead of bringing the test down.
Resultado desenharNoFilho(
    const QString& pasta, const QString& modo, const QString& modelo, const QString& saida)
{
    QProcess p;
    // The copy rel.png lives in this folder, so a relative address in the model would find a real
    // file if it were followed.
    p.setWorkingDirectory(pasta);
    // Error output joins the normal output, so saida holds both for the search for the refusal
    // message and for the failure text.
    p.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
    amb.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(amb);
#ifndef SEM_LIMITE_DE_MEMORIA
    // Runs in the child between fork and exec, so the limits apply to the helper and not to the
    // test process.
    p.setChildProcessModifier([] {
        const rlimit memoria{kMemoria, kMemoria};
        ::setrlimit(RLIMIT_AS, &memoria);
        // Seconds of processor time, not of waiting. Past them the kernel ends the child with a
        // signal, which shows up below as an exit that is not normal.
        const rlimit cpu{120, 120};
        ::setrlimit(RLIMIT_CPU, &cpu);
    });
#endif
    p.start(QStringLiteral(DESENHAR_MODELO), {modo, modelo, saida});
    Resultado r;
    if (!p.waitForStarted(kEsperaMs))
        return r;
    r.terminou = p.waitForFinished(kEsperaMs);
    if (!r.terminou) {
        // The second wait collects the killed process before the QProcess is destroyed.
        p.kill();
        p.waitForFinished(10000);
        return r;
    }
    // A child ended by a signal gives CrashExit, and then its exit code tells nothing.
    r.normal = p.exitStatus() == QProcess::NormalExit;
    r.codigo = p.exitCode();
    r.saida = QString::fromUtf8(p.readAll());
    return r;
}

// "LxA" de cada imagem que o PDF desenha (pdfimages -list).
QStringList imagensDoPdf(const QString& pasta, const QByteArray& pdf, QString* erro)
{
    const QString lista = LerPdf::poppler(
        pasta, QStringLiteral("pdfimages"), {QStringLiteral("-list")}, pdf, {}, erro);
    QStringList r;
    const QStringList linhas = lista.split(QLatin1Char('\n'));
    // The list opens with two heading lines, the column titles and a rule; mid(2) gives an empty
    // list when there is nothing after them.
    for (const QString& l : linhas.mid(2)) {
        // simplified() turns the padding into single blanks, so the columns are page, number,
        // type, width and height: indexes 3 and 4 are the size. The empty last line has too few
        // columns and is dropped.
        const QStringList c = l.simplified().split(QLatin1Char(' '));
        if (c.size() > 4)
            r << c.at(3) + QLatin1Char('x') + c.at(4);
    }
    return r;
}

} // namespace

class TstModelosHostis : public QObject
{
    Q_OBJECT

    QTemporaryDir m_pasta;
    // Set by initTestCase, which Qt Test runs before desenhar_data reads it to build the rows.
    QString m_local;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_pasta.isValid());
        m_local = QDir(m_pasta.path()).filePath(QStringLiteral("local.png"));
        QVERIFY(figura().save(m_local, "PNG"));
        QVERIFY(QFile::copy(m_local, QDir(m_pasta.path()).filePath(QStringLiteral("rel.png"))));
        // Without the helper no row could run, and a failure here stops the whole test at once.
        QVERIFY(QFile::exists(QStringLiteral(DESENHAR_MODELO)));
    }

    void desenhar_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<bool>("recusado");
        // A figura de 37 x 23 aparece (só quando embutida)?
        QTest::addColumn<bool>("comFigura");

        const QString local = m_local;
        const QString embutida = dataUri(png(figura()));
        // The SVG has the same 37 x 23 size as the figure it points to, so its row accepts neither
        // of them in the output at that size.
        const QString svg = dataUri(QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' "
                                                   "xmlns:xlink='http://www.w3.org/1999/xlink' "
                                                   "width='37' height='23'><image width='37' "
                                                   "height='23' xlink:href='%1'/></svg>")
                                        .arg(local)
                                        .toUtf8(),
            "svg+xml");

        QTest::newRow("texto comum") << "<p>Contrato de <b>locação</b></p>" << false << false;
        // The control for the rows that expect no figure: it shows that an embedded one really is
        // found by its size.
        QTest::newRow("imagem embutida")
            << "<p><img src=\"" + embutida + "\"></p>" << false << true;
        // Reading this device never reaches an end, so a renderer that opened it would run into
        // the memory or the CPU limit.
        QTest::newRow("imagem /dev/zero") << "<p><img src=\"/dev/zero\"></p>" << false << false;
        QTest::newRow("imagem file:///dev/zero")
            << "<p><img src=\"file:///dev/zero\"></p>" << false << false;
        QTest::newRow("folha de estilo /dev/zero")
            << "<html><head><link rel=\"stylesheet\" href=\"/dev/zero\"></head><body>x</body>"
               "</html>"
            << false << false;
        QTest::newRow("@import /dev/zero")
            << "<html><head><style>@import url(/dev/zero);</style></head><body>x</body></html>"
            << false << false;
        QTest::newRow("fundo /dev/zero")
            << "<body style=\"background-image: url(/dev/zero)\" background=\"/dev/zero\">"
               "<table background=\"/dev/zero\"><tr><td>x</td></tr></table></body>"
            << false << false;
        QTest::newRow("imagem local") << "<p><img src=\"" + local + "\"></p>" << false << false;
        QTest::newRow("imagem local file://")
            << "<p><img src=\"file://" + local + "\"></p>" << false << false;
        QTest::newRow("imagem local relativa") << "<p><img src=\"rel.png\"></p>" << false << false;
        QTest::newRow("imagem por endereço")
            << "<p><img src=\"http://127.0.0.1:9/x.png\"></p>" << false << false;
        QTest::newRow("svg embutido que aponta para o local")
            << "<p><img src=\"" + svg + "\"></p>" << false << false;
        // At four bytes a pixel this would need 14.4 billion bytes, far above the child's limit.
        // The model must still be drawn, not refused.
        QTest::newRow("png que diz ter 60000 x 60000")
            << "<p><img src=\"" + dataUri(pngQueDizTer(60000)) + "\"></p>" << false << false;
        // The list gives the pixels of the stored image, not its size on the page, so 37x23 is
        // still expected.
        QTest::newRow("embutida desenhada enorme")
            << "<p><img src=\"" + embutida + "\" width=\"100000\" height=\"100000\"></p>" << false
            << true;
        QTest::newRow("10 tabelas aninhadas")
            << repetir(QStringLiteral("<table><tr><td>a</td><td>"), 10) + "x"
                + repetir(QStringLiteral("</td></tr></table>"), 10)
            << false << false;
        // With the row above, this fixes the limit: ten tables inside one another pass and the
        // eleventh is refused. The next two rows do the same for depth, at 100 and 101.
        QTest::newRow("11 tabelas aninhadas")
            << repetir(QStringLiteral("<table><tr><td>a</td><td>"), 11) + "x"
                + repetir(QStringLiteral("</td></tr></table>"), 11)
            << true << false;
        QTest::newRow("100 div aninhados")
            << repetir(QStringLiteral("<div>"), 100) + "x" + repetir(QStringLiteral("</div>"), 100)
            << false << false;
        QTest::newRow("101 div aninhados")
            << repetir(QStringLiteral("<div>"), 101) + "x" + repetir(QStringLiteral("</div>"), 101)
            << true << false;
        QTest::newRow("3000 tabelas aninhadas") << repetir(QStringLiteral("<table><tr><td>"), 3000)
                + "x" + repetir(QStringLiteral("</td></tr></table>"), 3000)
                                                << true << false;
        QTest::newRow("3000 tabelas sem fechar")
            << repetir(QStringLiteral("<table><tr><td>"), 3000) + "x" << true << false;
        // These end tags match nothing that is open, so they must not lower the depth.
        QTest::newRow("tabelas com fechamentos trocados")
            << repetir(QStringLiteral("<table></b><tr><td></span>"), 3000) << true << false;
        QTest::newRow("200 mil div") << repetir(QStringLiteral("<div>"), 200000) << true << false;
        QTest::newRow("100 mil b e font")
            << repetir(QStringLiteral("<b><font color=red>"), 50000) << true << false;
        QTest::newRow("50 mil listas")
            << repetir(QStringLiteral("<ul><li>"), 50000) << true << false;
        // Cells of one row are siblings, so the depth stays small however many there are; the row
        // asks for a drawing that ends within the CPU limit.
        QTest::newRow("50 mil células soltas")
            << "<table><tr>" + repetir(QStringLiteral("<td>"), 50000) << false << false;
        QTest::newRow("50 mil parágrafos sem fechar")
            << repetir(QStringLiteral("<p>x"), 50000) << false << false;
        // O Qt lê "< table>" como tabela e deixa de lado um </b> de antes da tabela aberta.
        QTest::newRow("3000 tabelas com branco depois do <")
            << repetir(QStringLiteral("< table>< tr>< td>"), 3000) << true << false;
        QTest::newRow("11 tabelas com branco depois do <")
            << repetir(QStringLiteral("< table>< tr>< td>a< td>"), 11) + "x"
                + repetir(QStringLiteral("</ td></ tr></ table>"), 11)
            << true << false;
        QTest::newRow("3000 tabelas com </b> de fora")
            << repetir(QStringLiteral("<p><b><p><table><tr><td></b>"), 3000) << true << false;
        // Each repetition adds four levels (p, table, tr, td): 18 make a depth of 72, below 100,
        // so it is the 18 tables that cause the refusal.
        QTest::newRow("18 tabelas com </b> de fora")
            << repetir(QStringLiteral("<p><b><p><table><tr><td></b>"), 18) << true << false;
        QTest::newRow("5 tabelas com </b> de fora")
            << repetir(QStringLiteral("<p><b><p><table><tr><td></b>"), 5) << false << false;
        // Um parágrafo fecha o <b> aberto: o </b> seguinte não fecha nada, e o
        // div (ou a lista) fica dentro do anterior.
        QTest::newRow("16 mil p b p div /b")
            << repetir(QStringLiteral("<p><b><p><div></b>"), 16000) << true << false;
        QTest::newRow("200 mil p b p div /b")
            << repetir(QStringLiteral("<p><b><p><div></b>"), 200000) << true << false;
        QTest::newRow("16 mil p b p ul li /b")
            << repetir(QStringLiteral("<p><b><p><ul><li></b>"), 16000) << true << false;
        // Three levels for each repetition, p, ul and li, give 99, just inside the limit of 100.
        QTest::newRow("33 p b p ul li /b")
            << repetir(QStringLiteral("<p><b><p><ul><li></b>"), 33) << false << false;
        // Each element closes before the next one opens, so the depth never grows and the refusal
        // comes from the count alone.
        QTest::newRow("250 mil elementos soltos")
            << repetir(QStringLiteral("<b>x</b>"), 125000) << true << false;
        QTest::newRow("tabelas escondidas num comentário")
            << "<!--" + repetir(QStringLiteral("<table>"), 3000) + "-->x" << false << false;
        // A quote in the middle of an unquoted value does not open a string. The first mark ends
        // at its own >, and the tables after it are real.
        QTest::newRow("tabelas escondidas atrás de aspas")
            << "<b title=a'b>" + repetir(QStringLiteral("<table>"), 3000) + "'" << true << false;
        // The text alone has the maximum length, and the two paragraph marks put the model 7
        // characters over it.
        QTest::newRow("longo demais")
            << "<p>" + QString(ModelosDocumento::kMaximoCaracteresModelo, QLatin1Char('x')) + "</p>"
            << true << false;
    }

    // Writes the model once and draws it in the three modes. The helper must exit with 3 for a
    // refusal and 0 for a drawing; then the sizes of the images in the output are searched for the
    // local figure.
    void desenhar()
    {
        QFETCH(QString, html);
        QFETCH(bool, recusado);
        QFETCH(bool, comFigura);
        if (!Apoio::exigirFerramenta(QStringLiteral("pdfimages")))
            return;
        const QString pasta = m_pasta.path();
        const QString modelo = QDir(pasta).filePath(QStringLiteral("modelo.html"));
        {
            // The block closes the file, and so flushes it, before the child reads it.
            QFile f(modelo);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QVERIFY(f.write(html.toUtf8()) > 0);
        }
        const QString figuraLocal = QStringLiteral("%1x%2").arg(kLargura).arg(kAltura);
        for (const QString& modo :
            {QStringLiteral("pdf"), QStringLiteral("editor"), QStringLiteral("previa")}) {
            const QString saida = QDir(pasta).filePath(QStringLiteral("saida-") + modo);
            // The output names repeat from row to row. A file left by an earlier row would break
            // the check that a refusal writes nothing, or pass for a new drawing.
            QFile::remove(saida);
            QFile::remove(saida + QStringLiteral(".pdf"));
            const Resultado r = desenharNoFilho(pasta, modo, modelo, saida);
            const QByteArray onde = modo.toUtf8() + ": " + r.saida.right(2000).toUtf8();
            // The order matters: the exit status counts only if the child finished, and the code
            // only if it exited normally.
            QVERIFY2(r.terminou, onde.constData());
            QVERIFY2(r.normal, onde.constData());
            QVERIFY2(r.codigo == (recusado ? 3 : 0), onde.constData());
            if (modo == QLatin1String("pdf")) {
                QFile f(saida);
                // A refused PDF must leave no file and must say why in the output; there is
                // nothing more to inspect in this mode.
                if (recusado) {
                    QVERIFY2(!f.exists(), onde.constData());
                    QVERIFY2(r.saida.contains(QLatin1String("O modelo")), onde.constData());
                    continue;
                }
                QVERIFY(f.open(QIODevice::ReadOnly));
                const QByteArray pdf = f.readAll();
                QVERIFY(pdf.startsWith("%PDF"));
                QString erro;
                const QStringList imagens = imagensDoPdf(pasta, pdf, &erro);
                QVERIFY2(erro.isEmpty(), qPrintable(erro));
                QCOMPARE(imagens.contains(figuraLocal), comFigura);
            } else {
                // In the other two modes the output is text with one size per line. It must exist
                // even after a refusal, and then must not list the figure.
                QFile f(saida);
                QVERIFY2(f.open(QIODevice::ReadOnly), onde.constData());
                const QStringList imagens
                    = QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                QCOMPARE(imagens.contains(figuraLocal), comFigura && !recusado);
            }
        }
    }
};

// The drawing happens in the child, so this process needs no graphical application.
QTEST_GUILESS_MAIN(TstModelosHostis)
#include "tst_modelos_hostis.moc"
