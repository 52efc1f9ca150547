/*
 * Exercises the making of PDFs from HTML, the decoding of embedded images and the private
 * temporary folder from which finished PDFs are opened. Before each test the system's temporary
 * path is pointed at a fresh directory and an opener is installed that only records the path it
 * gets, so no viewer starts. A test then calls ModelosDocumento and judges the result from
 * outside, through the PDF readers in LerPdf or straight from the file system. The recorded paths
 * and the opener's answer are shared between the installed callback and the tests, so both are
 * reset each time. Cleanup puts back the environment and the empty configuration.
 */
#include "Apoio.h"
#include "LerPdf.h"
#include "ModelosDocumento.h"

#include <QTextDocument>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

// HTML para PDF, as imagens embutidas e a pasta temporária dos PDFs abertos.
class TstModelosPdf : public QObject
{
    Q_OBJECT

    LerPdf::Pdf ler(const QByteArray& bytes) { return LerPdf::ler(m_tmp.path(), bytes); }
    // Gives one id for each drawing of an image, so two drawings of one stored image come back as
    // two equal ids. An empty erro after the call means the reading worked.
    QStringList objetosDeImagem(const QByteArray& pdf, QString* erro)
    {
        return LerPdf::objetosDeImagem(m_tmp.path(), pdf, erro);
    }

    // Makes a solid-colour picture as a data URI. Tests pick different sizes so that the size
    // alone tells which picture was loaded.
    static QString uriDe(int w, int h, QColor cor)
    {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(cor);
        return ModelosDocumento::imagemParaDataUri(img);
    }

    // Installs the application name and the fake opener. The callback reads m_abrirDa when it is
    // called, not when it is installed, so a test may flip the flag after init. It also holds
    // this, which is why cleanup replaces the configuration.
    void configurar(const QString& nome)
    {
        ModelosDocumento::Config c;
        c.nomeAplicacao = nome;
        c.abrirArquivo = [this](const QString& caminho) {
            m_abertos << caminho;
            return m_abrirDa;
        };
        ModelosDocumento::configurar(c);
    }

    // Lives as long as the test object, so what one test leaves here is still there for the next:
    // new tests need file names of their own. The directory in m_sistemaTmp is the one that is
    // renewed for each test.
    QTemporaryDir m_tmp;
    QStringList m_abertos;
    bool m_abrirDa = true;
    QByteArray m_tmpdirAntes;
    std::unique_ptr<QTemporaryDir> m_sistemaTmp;

private slots:
    // The directory is created while TMPDIR still has its former value, and only then does TMPDIR
    // point to it. Were the old value not restored in cleanup, the next directory would be created
    // inside one already removed.
    void init()
    {
        m_abertos.clear();
        m_abrirDa = true;
        // Uma pasta de temporários do sistema só para o teste.
        m_sistemaTmp = std::make_unique<QTemporaryDir>();
        m_tmpdirAntes = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(m_sistemaTmp->path()));
        configurar(QStringLiteral("Vindara"));
    }
    void cleanup()
    {
        // qgetenv gives an empty array both for an unset variable and for an empty one, so both
        // cases end here as unset.
        if (m_tmpdirAntes.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_tmpdirAntes);
        // Deletes the directory with the private folder and whatever the test wrote in it, which
        // is what lets the next test count entries from zero.
        m_sistemaTmp.reset();
        ModelosDocumento::configurar({});
    }

    void pdfA4ComTextoETitulo()
    {
        const QByteArray pdf = ModelosDocumento::htmlParaPdf(
            QStringLiteral("<h1>Recibo de aluguel</h1><p>Recebemos de João Ávila a quantia de "
                           "R$ 1.234,56 (mil duzentos e trinta e quatro reais).</p>"
                           "<table border=1><tr><td>Aluguel</td><td>1.234,56</td></tr></table>"));
        QVERIFY(pdf.startsWith("%PDF-"));
        const LerPdf::Pdf r = ler(pdf);
        QCOMPARE(r.paginas, 1);
        // A4 is 210 x 297 mm; at 72 points per 25.4 mm that is 595.28 x 841.89 points. One point
        // of slack absorbs rounding.
        QVERIFY2(qAbs(r.tamanho.width() - 595.3) < 1 && qAbs(r.tamanho.height() - 841.9) < 1,
            qPrintable(QStringLiteral("%1x%2").arg(r.tamanho.width()).arg(r.tamanho.height())));
        // The title is built from the configured name, while the creator field holds the name
        // alone.
        QCOMPARE(r.titulo, QStringLiteral("Documento - Vindara"));
        QCOMPARE(r.criador, QStringLiteral("Vindara"));
        QVERIFY2(r.texto.contains(QStringLiteral("Recebemos de João Ávila")), qPrintable(r.texto));
        QVERIFY(r.texto.contains(QStringLiteral("1.234,56")));
    }

    void semNomeDeAplicacao()
    {
        // Replaces the name set by init. The title then keeps its fixed part with nothing after
        // the dash; trimmed() makes the check indifferent to a trailing space.
        configurar(QString());
        const LerPdf::Pdf r = ler(ModelosDocumento::htmlParaPdf(QStringLiteral("<p>x</p>")));
        QCOMPARE(r.paginas, 1);
        QCOMPARE(r.titulo.trimmed(), QStringLiteral("Documento -"));
        QCOMPARE(r.criador, QString());
    }

    void margensDe20mmEPaginas()
    {
        const QString paragrafo = QStringLiteral("<p>Cláusula com texto corrido para encher a "
                                                 "página do contrato de locação.</p>");
        // 120 paragraphs are enough to force page breaks. The page count is checked first because
        // it doesn't depend on the external tool.
        const QByteArray pdf = ModelosDocumento::htmlParaPdf(paragrafo.repeated(120));
        QVERIFY(ler(pdf).paginas >= 3);
        EXIGIR_FERRAMENTA(QStringLiteral("pdftotext"));
        // Presente, ela tem de funcionar: uma falha dela é falha do teste.
        QString erro;
        // Asks only for page 1 (-f 1 -l 1), with word boxes (-bbox) written to standard output
        // (-). The first box in the output is then the first word of the text, whose corner shows
        // where the margins end.
        const QString caixas = LerPdf::poppler(m_tmp.path(), QStringLiteral("pdftotext"),
            {QStringLiteral("-bbox"), QStringLiteral("-f"), "1", QStringLiteral("-l"), "1"}, pdf,
            {QStringLiteral("-")}, &erro);
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        // Wants xMin directly followed by yMin, which word elements have. The page element before
        // them carries width and height instead, so it can't be taken for the first word.
        static const QRegularExpression palavra(
            QStringLiteral("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\""));
        const auto m = palavra.match(caixas);
        QVERIFY(m.hasMatch());
        // 20 mm = 56,7 pt; o documento ainda tem a sua margem de poucos pontos.
        const double x = m.captured(1).toDouble();
        const double y = m.captured(2).toDouble();
        // The lower bound of 55 fails if the margin shrinks below 20 mm; the upper one fails if
        // margins are added twice. The vertical range goes 3 points further, to 66.
        QVERIFY2(x > 55 && x < 63, qPrintable(QString::number(x)));
        QVERIFY2(y > 55 && y < 66, qPrintable(QString::number(y)));
    }

    void mesmaImagemDuasVezesDecodificaUmaVez()
    {
        const QString uri = uriDe(40, 20, Qt::red);
        // Both %1 take the same URI, once with a forced size and once at its natural size, so a
        // difference in drawn size must not lead to a second stored copy.
        const QByteArray pdf = ModelosDocumento::htmlParaPdf(
            QStringLiteral("<p><img src=\"%1\" width=\"80\" height=\"40\"> e de novo "
                           "<img src=\"%1\"></p>")
                .arg(uri));
        EXIGIR_FERRAMENTA(QStringLiteral("pdfimages"));
        QString erro;
        const QStringList ids = objetosDeImagem(pdf, &erro);
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        // Desenhada duas vezes, uma imagem só no arquivo.
        QCOMPARE(ids.size(), 2);
        // Equal ids mean that both drawings point to the same object in the PDF. Two decodings of
        // the URI would show up here as two different ids.
        QCOMPARE(ids.at(0), ids.at(1));
    }

    // Each row gives an image source and whether the page must stay blank. The broken rows fail at
    // different stages: characters outside the base64 alphabet, well-formed base64 that holds no
    // image, and no content at all. The last row is a good black picture, which proves that the
    // pixel count can see an image; without it the zeros would prove nothing.
    void base64QuebradoFicaEmBrancoSemAviso_data()
    {
        QTest::addColumn<QString>("src");
        QTest::addColumn<bool>("branco");
        QTest::newRow("quebrado") << "data:image/png;base64,@@!!não é base64##" << true;
        QTest::newRow("não é figura") << "data:image/jpeg;base64,AAAA" << true;
        QTest::newRow("vazio") << "data:image/png;base64," << true;
        QTest::newRow("boa (controle)") << uriDe(20, 20, Qt::black) << false;
    }
    void base64QuebradoFicaEmBrancoSemAviso()
    {
        QFETCH(QString, src);
        QFETCH(bool, branco);
        // Has to be set before the conversion: from here on a warning of whatever text fails the
        // test, so a bad image must be dropped quietly.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        const QByteArray pdf = ModelosDocumento::htmlParaPdf(
            QStringLiteral("<p><img src=\"%1\" width=\"120\" height=\"120\"></p>").arg(src));
        QCOMPARE(ler(pdf).paginas, 1);
        const int escuros = LerPdf::pixelsEscuros(m_tmp.path(), pdf);
        // A negative number is not a count, so it is refused here before the two comparisons
        // below.
        QVERIFY(escuros >= 0);
        if (branco)
            QCOMPARE(escuros, 0);
        else
            QVERIFY(escuros > 100);
    }

    void carregarImagensEmbutidas()
    {
        // A null document must be accepted and simply do nothing; reaching the next line is the
        // whole check.
        ModelosDocumento::carregarImagensEmbutidas(nullptr);
        const QString vermelha = uriDe(30, 10, Qt::red);
        const QString azul = uriDe(7, 7, Qt::blue);
        QTextDocument doc;
        doc.setHtml(QStringLiteral("<p><img src=\"%1\"><img src=\"%2\"><img src=\"%1\">"
                                   "<img src=\"http://exemplo.invalid/x.png\"></p>")
                        .arg(vermelha, azul));
        // Já registrada com outra figura: não é decodificada de novo.
        QImage verde(3, 3, QImage::Format_RGB32);
        verde.fill(Qt::green);
        // The blue URI stands for a 7x7 picture, but a 3x3 one is registered under it beforehand.
        // If the loader decoded it again the size read at the end would be 7x7, so 3x3 shows that
        // the existing resource was kept.
        doc.addResource(QTextDocument::ImageResource, QUrl(azul), verde);
        ModelosDocumento::carregarImagensEmbutidas(&doc);
        // Resources are keyed by the URL exactly as it stands in the src attribute, so the full
        // data URI is the name to look up.
        const QVariant v = doc.resource(QTextDocument::ImageResource, QUrl(vermelha));
        QVERIFY(v.isValid());
        QCOMPARE(v.value<QImage>().size(), QSize(30, 10));
        QCOMPARE(doc.resource(QTextDocument::ImageResource, QUrl(azul)).value<QImage>().size(),
            QSize(3, 3));
    }

    // Follows one PDF from the call to the disk: name cleaned, private folder created, bytes
    // written, opener called with the final path. The slash and the colon are dropped from the
    // name, so "Recibo 1/2026: Ana.pdf" becomes "Recibo 12026 Ana.pdf" and can't point into a
    // subfolder.
    void salvarEAbrirGravaNaPastaParticular()
    {
        const QByteArray pdf = ModelosDocumento::htmlParaPdf(QStringLiteral("<p>um</p>"));
        QString erro;
        QVERIFY2(
            ModelosDocumento::salvarEAbrir(QStringLiteral("Recibo 1/2026: Ana.pdf"), pdf, &erro),
            qPrintable(erro));
        const QString pasta = ModelosDocumento::pastaTemporaria();
        // The folder name joins the application name and the effective user id, which keeps the
        // folders of two users of one machine apart.
        QCOMPARE(pasta, m_sistemaTmp->filePath(QStringLiteral("Vindara-%1").arg(::geteuid())));
        const QString esperado = QDir(pasta).filePath(QStringLiteral("Recibo 12026 Ana.pdf"));
        QCOMPARE(m_abertos, QStringList{esperado});
        QFile f(esperado);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), pdf);
        struct stat st
        {
        };
        // lstat describes the entry itself and doesn't follow a link, so the mode read is that of
        // the folder. The 0777 mask removes the file type bits; 0700 leaves access to the owner
        // alone.
        QCOMPARE(::lstat(QFile::encodeName(pasta).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);
        // A single entry also shows that no intermediate file of the write was left next to the
        // PDF.
        QCOMPARE(QDir(pasta).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 1);

        // Mesmo nome: fica só o segundo.
        const QByteArray outro = ModelosDocumento::htmlParaPdf(QStringLiteral("<p>dois</p>"));
        // This name is already the cleaned form of the first one, so both calls lead to the same
        // path.
        QVERIFY(ModelosDocumento::salvarEAbrir(QStringLiteral("Recibo 12026 Ana.pdf"), outro));
        // The file must be opened again by path: the old handle could still show the first content
        // if the file was replaced and not rewritten in place.
        f.close();
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), outro);
        QCOMPARE(QDir(pasta).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 1);
    }

    void salvarEAbrirSemNomeDeAplicacao()
    {
        // With no name, the folder falls back to the prefix "documentos". value(0) yields an empty
        // string if nothing was opened, so the comparison fails instead of the list access
        // aborting.
        configurar(QString());
        QVERIFY(ModelosDocumento::salvarEAbrir(QStringLiteral("x.pdf"), QByteArray("%PDF-1.4")));
        QCOMPARE(QFileInfo(m_abertos.value(0)).dir().dirName(),
            QStringLiteral("documentos-%1").arg(::geteuid()));
    }

    // Inputs that must be turned down. " /:* " has only characters that cleaning removes or trims,
    // so nothing is left to name a file; ".." would survive cleaning but names the parent folder.
    void salvarEAbrirRecusa_data()
    {
        QTest::addColumn<QByteArray>("pdf");
        QTest::addColumn<QString>("nome");
        QTest::newRow("pdf vazio") << QByteArray() << "a.pdf";
        QTest::newRow("nome vazio") << QByteArray("%PDF") << " /:* ";
        QTest::newRow("ponto ponto") << QByteArray("%PDF") << "..";
    }
    // A refusal has to be complete: false is returned, a reason is given, the opener isn't called
    // and nothing is left in the folder.
    void salvarEAbrirRecusa()
    {
        QFETCH(QByteArray, pdf);
        QFETCH(QString, nome);
        QString erro;
        QVERIFY(!ModelosDocumento::salvarEAbrir(nome, pdf, &erro));
        QVERIFY(!erro.isEmpty());
        QVERIFY(m_abertos.isEmpty());
        const QString pasta = ModelosDocumento::pastaTemporaria();
        QVERIFY(QDir(pasta).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }

    void quandoODesktopNaoAbreDevolveFalso()
    {
        // The opener still gets called and records the path, but reports failure. Writing comes
        // before opening, so the file exists by then and is kept for the user to open by hand.
        m_abrirDa = false;
        // A marker text that must be replaced: if the failure left erro alone, the startsWith
        // check would see "intacto" and fail.
        QString erro = QStringLiteral("intacto");
        QString caminho;
        QVERIFY(!ModelosDocumento::salvarEAbrir(
            QStringLiteral("a.pdf"), QByteArray("%PDF"), &erro, &caminho));
        QCOMPARE(m_abertos.size(), 1);
        // O motivo e o lugar do arquivo, que ficou gravado.
        QCOMPARE(caminho, m_abertos.at(0));
        QVERIFY(QFile::exists(caminho));
        QVERIFY2(
            erro.startsWith(QStringLiteral("Nenhum programa deste computador abriu o arquivo")),
            qPrintable(erro));
        QVERIFY(erro.endsWith(QDir::toNativeSeparators(caminho)));
    }

    void linkSimbolicoComoArquivoNaoEhSeguido()
    {
        // Asking for the folder also creates it, which this test needs in order to place a link
        // inside it before saving.
        const QString pasta = ModelosDocumento::pastaTemporaria();
        QVERIFY(!pasta.isEmpty());
        const QString alvo = m_tmp.filePath(QStringLiteral("alvo.txt"));
        {
            QFile f(alvo);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("original");
        }
        // QFile::link takes the target first and the link's name second. The link sits exactly
        // where the PDF would be written.
        QVERIFY(QFile::link(alvo, QDir(pasta).filePath(QStringLiteral("Recibo.pdf"))));
        QString erro;
        QVERIFY(!ModelosDocumento::salvarEAbrir(
            QStringLiteral("Recibo.pdf"), QByteArray("%PDF-x"), &erro));
        QVERIFY2(erro.contains(QStringLiteral("link simbólico")), qPrintable(erro));
        QVERIFY(m_abertos.isEmpty());
        // The target is read back because a refusal that came after opening the link for writing
        // could already have emptied it.
        QFile f(alvo);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("original"));

        // Um link para arquivo que ainda não existe também não cria nada.
        const QString inexistente = m_tmp.filePath(QStringLiteral("criado-pelo-link.pdf"));
        // An existence check that follows links reports a dangling link as absent, and a plain
        // write would then create its target. The target must therefore still be missing after the
        // call.
        QVERIFY(QFile::link(inexistente, QDir(pasta).filePath(QStringLiteral("Outro.pdf"))));
        QVERIFY(!ModelosDocumento::salvarEAbrir(QStringLiteral("Outro.pdf"), QByteArray("%PDF")));
        QVERIFY(!QFile::exists(inexistente));
    }

    void pastaQueEhLinkSimbolicoEhRecusada()
    {
        const QString desvio = m_tmp.filePath(QStringLiteral("desvio"));
        QVERIFY(QDir().mkpath(desvio));
        // The path is put together by hand here, as pastaTemporaria() would create a real folder
        // in the place the link has to take.
        const QString pasta = m_sistemaTmp->filePath(QStringLiteral("Vindara-%1").arg(::geteuid()));
        QVERIFY(QFile::link(desvio, pasta));
        QString erro;
        QVERIFY(
            !ModelosDocumento::salvarEAbrir(QStringLiteral("a.pdf"), QByteArray("%PDF"), &erro));
        QVERIFY2(erro.contains(QStringLiteral("link simbólico")), qPrintable(erro));
        QVERIFY(QDir(desvio).isEmpty());
        // An empty string is how pastaTemporaria() reports that it has no usable folder; callers
        // have to test for it before building a path.
        QVERIFY(ModelosDocumento::pastaTemporaria().isEmpty());
        QVERIFY(m_abertos.isEmpty());
    }

    void pastaAbertaDemaisEhFechada()
    {
        const QString pasta = m_sistemaTmp->filePath(QStringLiteral("Vindara-%1").arg(::geteuid()));
        QVERIFY(QDir().mkpath(pasta));
        // The mode is set explicitly because the one mkpath gives depends on the umask. A folder
        // of the same user that is too open is tightened to 0700 and used, not refused.
        QVERIFY(::chmod(QFile::encodeName(pasta).constData(), 0777) == 0);
        QVERIFY(ModelosDocumento::salvarEAbrir(QStringLiteral("a.pdf"), QByteArray("%PDF")));
        struct stat st
        {
        };
        QCOMPARE(::lstat(QFile::encodeName(pasta).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);
    }

    void pastaDeOutroUsuarioEhRecusada()
    {
        // Changing a folder's owner takes root, so for other users the test is skipped, not
        // passed.
        if (::geteuid() != 0)
            QSKIP("opcional: só o administrador consegue dar a pasta a outro usuário, e a "
                  "recusa da pasta de outro dono só se monta assim");
        const QString pasta = m_sistemaTmp->filePath(QStringLiteral("Vindara-%1").arg(::geteuid()));
        QVERIFY(QDir().mkpath(pasta));
        QVERIFY(::chown(QFile::encodeName(pasta).constData(), 65534, 65534) == 0);
        QString erro;
        QVERIFY(
            !ModelosDocumento::salvarEAbrir(QStringLiteral("a.pdf"), QByteArray("%PDF"), &erro));
        QVERIFY2(erro.contains(QStringLiteral("outro usuário")), qPrintable(erro));
        // The refusal must come before any write: as root, file permissions wouldn't have stopped
        // one.
        QVERIFY(QDir(pasta).isEmpty());
    }
};

// Laying out HTML needs fonts and images, hence the main with a GUI application when Qt GUI is
// linked. The .moc include is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TstModelosPdf)
#include "tst_modelos_pdf.moc"
