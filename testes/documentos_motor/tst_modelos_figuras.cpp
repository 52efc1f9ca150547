#include "Apoio.h"
#include "ImagensHostis.h"
#include "LerPdf.h"
#include "ModelosDocumento.h"

#include <QSet>
#include <QtTest>

// O PDF dos documentos que o programa monta com as próprias figuras: as figuras
// vão como recursos, uma vez cada, e as páginas contam o progresso.
class TstModelosFiguras : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;

    static QByteArray jpeg(QColor cor, int w = 8, int h = 6)
    {
        return ImagensHostis::jpegDe(cor, w, h);
    }

private slots:
    void init() { ModelosDocumento::configurar({}); }

    // Trezentas figuras pequenas (o texto do modelo não passaria por elas
    // embutidas): cada uma vira um objeto de imagem, e o progresso chega ao fim.
    void muitasFigurasComoRecursos()
    {
        ModelosDocumento::Figuras figuras;
        QString html = QStringLiteral("<h2>Fotos</h2><table><tr>");
        for (int i = 0; i < 300; ++i) {
            const QString nome = QStringLiteral("foto-%1").arg(i);
            figuras.insert(nome, jpeg(QColor::fromHsv(i % 360, 200, 40 + i % 200)));
            if (i > 0 && i % 4 == 0)
                html += QStringLiteral("</tr><tr>");
            html += QStringLiteral("<td><img src='%1' width='150'></td>").arg(nome);
        }
        html += QStringLiteral("</tr></table>");
        QList<QPair<int, int>> passos;
        QString erro;
        const QByteArray pdf = ModelosDocumento::documentoParaPdf(html, figuras, &erro,
            [&passos](int feitas, int total) { passos << qMakePair(feitas, total); });
        QVERIFY2(pdf.startsWith("%PDF-"), qPrintable(erro));
        const LerPdf::Pdf lido = LerPdf::ler(m_tmp.path(), pdf);
        QVERIFY(lido.paginas > 1);
        QCOMPARE(passos.size(), lido.paginas);
        for (int i = 0; i < passos.size(); ++i)
            QCOMPARE(passos[i], qMakePair(i + 1, lido.paginas));

        EXIGIR_FERRAMENTA(QStringLiteral("pdfimages"));
        const QStringList ids = LerPdf::objetosDeImagem(m_tmp.path(), pdf, &erro);
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        QCOMPARE(ids.size(), 300);
        QCOMPARE(QSet<QString>(ids.cbegin(), ids.cend()).size(), 300);
    }

    // A figura quebrada e o endereço que não é figura do documento ficam em
    // branco; o resto sai.
    void figuraQuebradaOuDeForaFicaEmBranco_data()
    {
        QTest::addColumn<QString>("src");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("quebrada") << "foto-1" << QByteArray("não é figura");
        QTest::newRow("arquivo local") << "/etc/hostname" << QByteArray();
        QTest::newRow("endereço") << "http://127.0.0.1:1/x.png" << QByteArray();
        QTest::newRow("boa (controle)") << "foto-1" << jpeg(Qt::black, 40, 40);
    }
    void figuraQuebradaOuDeForaFicaEmBranco()
    {
        QFETCH(QString, src);
        QFETCH(QByteArray, bytes);
        ModelosDocumento::Figuras figuras;
        if (!bytes.isEmpty())
            figuras.insert(src, bytes);
        QString erro;
        const QByteArray pdf = ModelosDocumento::documentoParaPdf(
            QStringLiteral("<p><img src='%1' width='120' height='120'></p>").arg(src), figuras,
            &erro);
        QVERIFY2(pdf.startsWith("%PDF-"), qPrintable(erro));
        const LerPdf::Pdf lido = LerPdf::ler(m_tmp.path(), pdf);
        QCOMPARE(lido.paginas, 1);
        const int escuros = LerPdf::pixelsEscuros(m_tmp.path(), pdf);
        if (QTest::currentDataTag() == QByteArray("boa (controle)"))
            QVERIFY2(escuros > 100, qPrintable(QString::number(escuros)));
        else
            QCOMPARE(escuros, 0);
    }
};

QTEST_MAIN(TstModelosFiguras)
#include "tst_modelos_figuras.moc"
