/*
 * Tests the storage of document templates, the configuration hooks and the preparation of the
 * office logo, by calling ModelosDocumento and reading the result back, partly with plain SQL.
 * Tests that need tables declare a Banco first; the queries name no connection, so they use the
 * default one. A Config must be passed to configurar() before the call that depends on it. Images
 * are painted by figura() and, where a path is needed, written by salvar() to a directory shared
 * by the whole class.
 */
#include "BaseModelos.h"
#include "OkExigido.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QtTest>

// Configuração do motor, o armazém de modelos e o logotipo do escritório.
class TstModelosArmazem : public QObject
{
    Q_OBJECT

    static QStringList nomes(const QList<ModelosDocumento::Modelo>& lista)
    {
        // Joining the parts as "nome/contexto" in list order lets one comparison check names,
        // contexts and sorting together.
        QStringList r;
        for (const auto& m : lista)
            r << m.nome + QLatin1Char('/') + m.contexto;
        return r;
    }

    // Figura de w×h com fundo `fundo` e um retângulo preto em `desenho`.
    static QImage figura(
        int w, int h, QColor fundo, QRect desenho, QImage::Format formato = QImage::Format_ARGB32)
    {
        // The fill must come first, because a new QImage holds undefined pixels. An empty
        // `desenho` paints nothing and leaves a plain image. `formato` decides whether there is an
        // alpha channel: ARGB32 has one, RGB32 does not.
        QImage img(w, h, formato);
        img.fill(fundo);
        QPainter p(&img);
        p.fillRect(desenho, Qt::black);
        return img;
    }

    QString salvar(const QImage& img, const QString& nome)
    {
        // QImage picks the file format from the extension in `nome`. An empty result means the
        // image was not written.
        const QString caminho = m_dir.filePath(nome);
        if (!img.save(caminho))
            return {};
        return caminho;
    }

    // Removed together with the test object. Tests share it, so a repeated file name would
    // overwrite the earlier image.
    QTemporaryDir m_dir;

private slots:
    void semConfiguracaoUsaOsPadroes()
    {
        ApoioModelos::Banco banco;
        QVERIFY(banco.aberto());
        QCOMPARE(
            ModelosDocumento::rotuloContexto(QStringLiteral("pessoa")), QStringLiteral("pessoa"));
        QVERIFY(ModelosDocumento::camposDoContexto(QStringLiteral("pessoa")).isEmpty());
        QVERIFY(!ModelosDocumento::podeEditarModelos());
        // With no gerarId the id is null but still typed as qint64. A null id leaves the numbering
        // to the database, which is why the two inserts below get 1 and 2.
        const QVariant id = ModelosDocumento::novoId(QStringLiteral("documento_modelos"));
        QVERIFY(id.isNull());
        QCOMPARE(id.metaType(), QMetaType::fromType<qint64>());

        // Sem gerarId o AUTOINCREMENT dá o id.
        ModelosDocumento::criarModelo(
            QStringLiteral("A"), QStringLiteral("pessoa"), QStringLiteral("<p>a</p>"));
        ModelosDocumento::criarModelo(QStringLiteral("B"), QStringLiteral("pessoa"), QString());
        const auto lista = ModelosDocumento::listar(QString(), OkExigido());
        QCOMPARE(lista.size(), 2);
        QCOMPARE(lista.at(0).id, 1);
        QCOMPARE(lista.at(1).id, 2);
        QCOMPARE(lista.at(0).html, QStringLiteral("<p>a</p>"));
    }

    void gerarIdDaConfiguracao()
    {
        ApoioModelos::Banco banco;
        ModelosDocumento::Config c;
        QString tabelaPedida;
        // Captures a local by reference to record which table the number was asked for.
        c.gerarId = [&](const QString& tabela) {
            tabelaPedida = tabela;
            return qint64(30000007);
        };
        c.rotulo = [](const QString& k) { return k == "pessoa" ? QStringLiteral("Pessoa") : k; };
        ModelosDocumento::configurar(c);
        ModelosDocumento::criarModelo(QStringLiteral("Recibo"), QStringLiteral("pessoa"), "x");
        QCOMPARE(tabelaPedida, QStringLiteral("documento_modelos"));
        // contar() is used here to read a single value, the id itself, and not a count.
        QCOMPARE(ApoioModelos::contar("SELECT id FROM documento_modelos"), 30000007);
        QCOMPARE(ModelosDocumento::rotuloContexto("pessoa"), QStringLiteral("Pessoa"));
        QCOMPARE(ModelosDocumento::rotuloContexto("outro"), QStringLiteral("outro"));
        QSqlQuery q(QStringLiteral("SELECT criado_em, atualizado_em FROM documento_modelos"));
        QVERIFY(q.next());
        // A new row has the same text in both time columns, and fromString() is valid only when
        // that text matches the format in full.
        QCOMPARE(q.value(0).toString(), q.value(1).toString());
        QVERIFY(QDateTime::fromString(q.value(0).toString(), "yyyy-MM-dd HH:mm:ss").isValid());
    }

    void criarModeloQueFalhaSoRegistra()
    {
        ApoioModelos::Banco banco;
        // This QSqlQuery constructor runs the statement at once, so the insert below has no table
        // to go to.
        QSqlQuery(QStringLiteral("DROP TABLE documento_modelos"));
        // Must be registered before the call. criarModelo() returns nothing, so the log message is
        // the only sign of failure, and Qt Test fails the test if it does not appear.
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression("erro ao criar o modelo padrão.*\"Recibo\""));
        ModelosDocumento::criarModelo(QStringLiteral("Recibo"), QStringLiteral("pessoa"), "x");
        // Starts as true so that the last check proves listar() itself reported the failure; an
        // empty list alone could also mean an empty table.
        bool ok = true;
        QVERIFY(ModelosDocumento::listar(QString(), &ok).isEmpty());
        QVERIFY(!ok);
    }

    void garantirTabelaChamaOInstaladorSoComTabelaVazia()
    {
        ApoioModelos::Banco banco;
        QSqlQuery(QStringLiteral("DROP TABLE documento_modelos"));
        int chamadas = 0;
        ModelosDocumento::Config c;
        // This installer inserts nothing, so the table is still empty at the second
        // garantirTabela() and the count goes from 1 to 2. One row of whatever name and context
        // then keeps it at 2.
        c.modelosPadrao = [&] { ++chamadas; };
        ModelosDocumento::configurar(c);
        ModelosDocumento::garantirTabela();
        QCOMPARE(chamadas, 1);
        QCOMPARE(ApoioModelos::contar("SELECT COUNT(*) FROM documento_modelos"), 0);
        ModelosDocumento::garantirTabela();
        QCOMPARE(chamadas, 2);
        ModelosDocumento::criarModelo(QStringLiteral("Qualquer"), QStringLiteral("venda"), "");
        ModelosDocumento::garantirTabela();
        QCOMPARE(chamadas, 2);
    }

    void listarPorContextoEmOrdemDeNome()
    {
        ApoioModelos::Banco banco;
        // Inserted out of order and with a repeated name and context: the list must sort by name
        // and keep both "Recibo" rows.
        ModelosDocumento::criarModelo("Recibo", "pessoa", "");
        ModelosDocumento::criarModelo("Aviso", "contrato", "");
        ModelosDocumento::criarModelo("Declaração", "pessoa", "");
        ModelosDocumento::criarModelo("Recibo", "pessoa", "");
        QCOMPARE(nomes(ModelosDocumento::listar(QString(), OkExigido())),
            QStringList({"Aviso/contrato", "Declaração/pessoa", "Recibo/pessoa", "Recibo/pessoa"}));
        QCOMPARE(nomes(ModelosDocumento::listar("pessoa", OkExigido())),
            QStringList({"Declaração/pessoa", "Recibo/pessoa", "Recibo/pessoa"}));
        QVERIFY(ModelosDocumento::listar("venda", OkExigido()).isEmpty());
        // Um contexto vindo de fora vai como parâmetro, nunca no texto do SQL.
        QVERIFY(ModelosDocumento::listar("x' OR '1'='1", OkExigido()).isEmpty());
    }

    void logotipoGravaNaPrimeiraLinha()
    {
        ApoioModelos::Banco banco;
        QCOMPARE(ModelosDocumento::logotipo(OkExigido()), QString());
        // With no row in meu_cadastro there is nowhere to store the logo, so saving must return
        // false instead of passing unnoticed.
        QVERIFY(!ModelosDocumento::gravarLogotipo(QStringLiteral("data:image/png;base64,AAAA")));
        QVERIFY(ModelosDocumento::imagemDoLogotipo(OkExigido()).isNull());

        // Two rows are created so that the count of 1 below shows that only one of them received
        // the logo.
        ApoioModelos::criarCadastro();
        ApoioModelos::criarCadastro();
        const QImage img = figura(40, 20, Qt::white, QRect(5, 5, 10, 10));
        const QString uri = ModelosDocumento::imagemParaDataUri(img);
        QVERIFY(uri.startsWith(QStringLiteral("data:image/png;base64,")));
        QVERIFY(ModelosDocumento::gravarLogotipo(uri));
        QCOMPARE(ModelosDocumento::logotipo(OkExigido()), uri);
        QCOMPARE(ApoioModelos::contar("SELECT COUNT(*) FROM meu_cadastro WHERE logotipo <> ''"), 1);
        QCOMPARE(ModelosDocumento::imagemDoLogotipo(OkExigido()).size(), QSize(40, 20));

        // An empty text is a valid value and clears the logo; it returns true, unlike the case
        // with no row.
        QVERIFY(ModelosDocumento::gravarLogotipo(QString()));
        QVERIFY(ModelosDocumento::imagemDoLogotipo(OkExigido()).isNull());
    }

    void logotipoQueNaoDecodifica_data()
    {
        QTest::addColumn<QString>("texto");
        // Each row breaks one thing: the separating comma, the "data:" scheme, the base64
        // alphabet, or the lower case of the scheme.
        QTest::newRow("sem vírgula") << "data:image/pngbase64AAAA";
        QTest::newRow("não é data") << "http://exemplo/logo.png,AAAA";
        QTest::newRow("base64 quebrado") << "data:image/png;base64,@@!!##";
        QTest::newRow("maiúsculas") << "DATA:image/png;base64,AAAA";
    }
    void logotipoQueNaoDecodifica()
    {
        QFETCH(QString, texto);
        ApoioModelos::Banco banco;
        // The text is put straight into the row, without gravarLogotipo(), so the reader meets it
        // exactly as written.
        ApoioModelos::criarCadastro(texto);
        QVERIFY(ModelosDocumento::imagemDoLogotipo(OkExigido()).isNull());
    }

    void dataUriJpegSemAlfa()
    {
        QVERIFY(ModelosDocumento::imagemParaDataUri(QImage()).isEmpty());
        // RGB32 has no alpha channel, so JPEG is chosen; the ARGB32 figure in the logo test above
        // came out as PNG.
        const QImage img = figura(30, 30, Qt::white, QRect(0, 0, 5, 5), QImage::Format_RGB32);
        const QString uri = ModelosDocumento::imagemParaDataUri(img);
        QVERIFY(uri.startsWith(QStringLiteral("data:image/jpeg;base64,")));
        QVERIFY(!uri.contains(QLatin1Char('\n')));
        // Only the size is compared, because JPEG does not keep exact pixel values.
        QCOMPARE(ModelosDocumento::imagemDeDataUri(uri).size(), QSize(30, 30));
    }

    void prepararLogotipo_data()
    {
        QTest::addColumn<QImage>("imagem");
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<QSize>("tamanho");
        QTest::addColumn<bool>("alfa");
        // Trimming keeps the drawing plus a margin of 2 on each side: 40x30 becomes 44x34.
        QTest::newRow("png com borda transparente")
            << figura(200, 100, Qt::transparent, QRect(50, 20, 40, 30)) << "a.png" << QSize(44, 34)
            << true;
        // The rectangle starts and ends on multiples of 16, in line with JPEG's blocks, so
        // compression does not smear black into the white border. 48x32 plus 2 on each side gives
        // 52x36.
        QTest::newRow("jpeg com borda branca")
            << figura(200, 100, Qt::white, QRect(48, 16, 48, 32), QImage::Format_RGB32) << "b.jpg"
            << QSize(52, 36) << false;
        // With nothing but background there is no drawing to trim to, so the image must keep its
        // full size instead of ending up empty.
        QTest::newRow("todo branco")
            << figura(120, 60, Qt::white, QRect()) << "c.png" << QSize(120, 60) << true;
        QTest::newRow("todo transparente")
            << figura(120, 60, Qt::transparent, QRect()) << "d.png" << QSize(120, 60) << true;
        // Together with the next two rows this pins the limits, 800 wide and 400 high, with
        // proportions kept: 1000x1000 is held by the height and becomes 400x400.
        QTest::newRow("1000x1000 até a borda")
            << figura(1000, 1000, Qt::white, QRect(0, 0, 1000, 1000), QImage::Format_RGB32)
            << "e.png" << QSize(400, 400) << false;
        // Held by the width: 200 * 800 / 3000 is 53.3, which gives 53.
        QTest::newRow("3000x200") << figura(
            3000, 200, Qt::white, QRect(0, 0, 3000, 200), QImage::Format_RGB32)
                                  << "f.png" << QSize(800, 53) << false;
        QTest::newRow("700x400 não muda")
            << figura(700, 400, Qt::white, QRect(0, 0, 700, 400), QImage::Format_RGB32) << "g.png"
            << QSize(700, 400) << false;
        // Margem de 1% do lado menor quando ele tem 300 ou mais.
        QTest::newRow("margem de 1%")
            << figura(600, 400, Qt::white, QRect(100, 100, 200, 100), QImage::Format_RGB32)
            << "h.png" << QSize(208, 108) << false;
    }
    void prepararLogotipo()
    {
        QFETCH(QImage, imagem);
        QFETCH(QString, arquivo);
        QFETCH(QSize, tamanho);
        QFETCH(bool, alfa);
        const QString caminho = salvar(imagem, arquivo);
        QVERIFY(!caminho.isEmpty());
        QString erro;
        // Reads from a file, so the format written by salvar() takes part in the result, including
        // whether alpha survives.
        const QImage r = ModelosDocumento::prepararLogotipo(caminho, &erro);
        QVERIFY2(!r.isNull(), qPrintable(erro));
        QCOMPARE(r.size(), tamanho);
        QCOMPARE(r.hasAlphaChannel(), alfa);
        const QString uri = ModelosDocumento::imagemParaDataUri(r);
        QVERIFY(uri.startsWith(
            alfa ? QStringLiteral("data:image/png;") : QStringLiteral("data:image/jpeg;")));
    }

    void prepararLogotipoDeitado()
    {
        // JPEG com orientação 6 (girar 90°): sai em pé.
        const QImage img = figura(80, 40, Qt::white, QRect(0, 0, 80, 40), QImage::Format_RGB32);
        QImageWriter w(m_dir.filePath(QStringLiteral("deitada.jpg")));
        // Stores the rotation as JPEG metadata and leaves the pixels at 80x40, so the result is
        // 40x80 only if the reader applies it. The figure is black to the edges, so trimming takes
        // nothing away.
        w.setTransformation(QImageIOHandler::TransformationRotate90);
        QVERIFY(w.write(img));
        const QImage r = ModelosDocumento::prepararLogotipo(w.fileName());
        QCOMPARE(r.size(), QSize(40, 80));
    }

    void prepararLogotipoIlegivel()
    {
        QFile f(m_dir.filePath(QStringLiteral("nao-e-imagem.png")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("isto não é uma imagem");
        // Closing flushes the text to disk before it is read. The .png name cannot make up for
        // content that is not an image.
        f.close();
        QString erro;
        QVERIFY(ModelosDocumento::prepararLogotipo(f.fileName(), &erro).isNull());
        QVERIFY(erro.startsWith(QStringLiteral("Não foi possível abrir esta imagem:\n")));
        // The error pointer may be left out; a file that does not exist also gives a null image.
        QVERIFY(ModelosDocumento::prepararLogotipo(m_dir.filePath("nada.png")).isNull());
    }

    void filtroImagens()
    {
        const QString f = ModelosDocumento::filtroImagens();
        QVERIFY(f.startsWith(QStringLiteral("Imagens (*.")));
        QVERIFY(f.endsWith(QLatin1Char(')')));
        QVERIFY(f.contains(QStringLiteral("*.png")));
        QVERIFY(f.contains(QStringLiteral("*.jpg")));
        // Formats left out of the filter on purpose of this check: a wider list of readable
        // formats must not bring them into the file dialog.
        QVERIFY(!f.contains(QStringLiteral("*.svg")));
        QVERIFY(!f.contains(QStringLiteral("*.ppm")));
    }
};

// Runs without a GUI application, which is enough for QImage and for painting plain rectangles. A
// test here that used widgets would need QTEST_MAIN.
QTEST_GUILESS_MAIN(TstModelosArmazem)
#include "tst_modelos_armazem.moc"
