/*
 * Checks how inspection photos are stored and removed, and how two pictures are scored for
 * similarity. The similarity tests write synthetic 72 × 54 grey images as PNG into a temporary
 * source folder and compare them by path, so the expected scores can be reasoned out from the
 * pixels. The storage tests add photos to inspection 1, mostly in room 10, then check the rows and
 * the files on disk together. Database and source folder are new for each test, so ids and order
 * numbers start from a known state.
 */
#include "ApoioVistorias.h"
#include "OkExigido.h"
#include "Vistorias.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using Apoio::sql;
using Apoio::valor;

namespace {

// Uma digital pronta: 72 × 54 em cinza, sem perda (PNG).
QImage ruido(quint32 semente)
{
    // 72 × 54 is already the size of the fingerprint, so pixels and fingerprint values correspond
    // one to one. The seeded generator repeats the same noise on every run.
    QImage im(72, 54, QImage::Format_Grayscale8);
    QRandomGenerator g(semente);
    for (int y = 0; y < 54; ++y)
        for (int x = 0; x < 72; ++x)
            im.scanLine(y)[x] = uchar(g.bounded(256));
    return im;
}

} // namespace

// A entrada das fotos em par e a semelhança de duas fotos.
class TstVistoriasFotos : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;
    // Holds the source pictures, apart from the inspection's own photo files, and is deleted with
    // its contents when reset.
    std::unique_ptr<QTemporaryDir> m_origem;

    // Returns the path, or an empty string if saving failed. PNG is lossless, which the tests
    // expecting a score of exactly 1 or 0 depend on.
    QString gravar(const QImage& im, const char* nome)
    {
        const QString c = m_origem->filePath(QString::fromLatin1(nome));
        return im.save(c, "png") ? c : QString();
    }

private slots:
    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        m_origem = std::make_unique<QTemporaryDir>();
        QVERIFY(m_origem->isValid());
    }
    void cleanup()
    {
        m_origem.reset();
        m_banco.reset();
    }

    void digital()
    {
        const QList<float> d = Vistorias::digital(gravar(ApoioVistorias::imagem(1), "a.png"));
        // 3888 is 72 × 54, one value per pixel of the reduced picture. A path that can't be read
        // gives an empty list.
        QCOMPARE(d.size(), 3888);
        QVERIFY(Vistorias::digital(m_origem->filePath("nada.png")).isEmpty());
    }

    void semelhanca()
    {
        const QImage a = ruido(7);
        const QString pa = gravar(a, "a.png");
        // A made-up rectangle, so that it is visible whether the call wrote to regiao.
        QRectF regiao(9, 9, 9, 9);
        QVERIFY(qAbs(Vistorias::semelhanca(pa, pa, &regiao) - 1.0) < 1e-9);
        // Between equal pictures no block differs more than another, and the first one is
        // reported. Its size, 1/8 by 1/6 of the picture, shows a grid of 8 columns by 6 rows.
        QCOMPARE(regiao, QRectF(0, 0, 0.125, 1.0 / 6));

        // Duas colunas para a direita: o deslocamento dx = 2 as casa.
        QImage b(72, 54, QImage::Format_Grayscale8);
        // Each pixel takes the value two columns to its left; qMax repeats column 0 at the edge,
        // where x - 2 would be negative.
        for (int y = 0; y < 54; ++y)
            for (int x = 0; x < 72; ++x)
                b.scanLine(y)[x] = a.constScanLine(y)[qMax(0, x - 2)];
        QVERIFY(qAbs(Vistorias::semelhanca(pa, gravar(b, "b.png")) - 1.0) < 1e-9);

        QImage lisa(72, 54, QImage::Format_Grayscale8);
        // A flat picture has no variation, so a correlation with it would divide by zero. The
        // expected answer is a plain 0.0.
        lisa.fill(128);
        QCOMPARE(Vistorias::semelhanca(pa, gravar(lisa, "lisa.png")), 0.0);
        // Um degradê e o seu negativo: todo deslocamento dá r negativo.
        QImage degrade(72, 54, QImage::Format_Grayscale8);
        // The largest value is 2 × 71 + 53 = 195, so it fits in a byte and the gradient doesn't
        // wrap around.
        for (int y = 0; y < 54; ++y)
            for (int x = 0; x < 72; ++x)
                degrade.scanLine(y)[x] = uchar(2 * x + y);
        QImage negativa = degrade;
        negativa.invertPixels();
        QCOMPARE(Vistorias::semelhanca(gravar(degrade, "degrade.png"), gravar(negativa, "neg.png")),
            0.0);

        // Put back to the made-up value: an unreadable picture on either side must return -1 and
        // leave the caller's rectangle untouched.
        regiao = QRectF(9, 9, 9, 9);
        QCOMPARE(Vistorias::semelhanca(pa, m_origem->filePath("nada.png"), &regiao), -1.0);
        QCOMPARE(Vistorias::semelhanca(m_origem->filePath("nada.png"), pa, &regiao), -1.0);
        QCOMPARE(regiao, QRectF(9, 9, 9, 9));

        // Uma mancha escura sobre o último bloco da janela.
        QImage manchada = a;
        // The stain is one 8 × 8 block. Eight by six such blocks cover 64 × 48 pixels, leaving 4
        // at the left and 3 at the top, so the last block starts at 4 + 7 × 8 = 60 and 3 + 5 × 8 =
        // 43. It is reported as 7/8 and 5/6.
        for (int y = 43; y < 51; ++y)
            for (int x = 60; x < 68; ++x)
                manchada.scanLine(y)[x] = 0;
        const double s = Vistorias::semelhanca(pa, gravar(manchada, "mancha.png"), &regiao);
        QVERIFY(s > 0.5 && s < 1);
        QCOMPARE(regiao.x(), 0.875);
        QCOMPARE(regiao.y(), 5.0 / 6);
    }

    void adicionarFoto()
    {
        const QString pequena = gravar(ApoioVistorias::imagem(2, 200, 150), "p.png");
        QString erro;
        const QString id = Vistorias::adicionarFoto(1, 10, pequena, &erro);
        QVERIFY2(Vistorias::idFotoValido(id), qPrintable(erro));
        QVERIFY(QFile::exists(Vistorias::caminhoFoto(1, id, true)));
        QVERIFY(QFile::exists(Vistorias::caminhoFoto(1, id, false)));
        QCOMPARE(QImage(Vistorias::caminhoFoto(1, id, true)).size(), QSize(200, 150));
        QCOMPARE(Apoio::texto("SELECT id_comodo, ordem, id_foto_base FROM vistoria_fotos"),
            QStringLiteral("10|1|"));

        // De novo na mesma vistoria, em outro cômodo: recusada; em outra vistoria, o mesmo id.
        QVERIFY(Vistorias::adicionarFoto(1, 11, pequena, &erro).isEmpty());
        QCOMPARE(erro, QStringLiteral("Esta foto já está na vistoria."));
        // The same picture has the same id in another inspection, so a photo is identified by
        // inspection and id together, as the queries below do.
        QCOMPARE(Vistorias::adicionarFoto(2, 10, pequena, &erro), id);

        const QString outra
            = Vistorias::adicionarFoto(1, 10, gravar(ApoioVistorias::imagem(3), "o.png"), &erro);
        QVERIFY2(!outra.isEmpty(), qPrintable(erro));
        QCOMPARE(Vistorias::fotosDoComodo(1, 10, OkExigido()), (QStringList{id, outra}));
        QVERIFY(Vistorias::excluirFoto(1, outra));
        QVERIFY(!QFile::exists(Vistorias::caminhoFoto(1, outra, true)));
        const QString terceira
            = Vistorias::adicionarFoto(1, 10, gravar(ApoioVistorias::imagem(4), "t.png"), &erro);
        // The second photo had order 2 and was deleted, so the third gets 2 again: the number
        // follows the photos that remain, not a running count.
        QCOMPARE(
            valor("SELECT ordem FROM vistoria_fotos WHERE id_vistoria = 1 AND id = ?", {terceira})
                .toInt(),
            2);
        QVERIFY(Vistorias::definirFotoBase(1, terceira, id));
        QCOMPARE(valor("SELECT id_foto_base FROM vistoria_fotos WHERE id_vistoria = 1 AND id = ?",
                     {terceira})
                     .toString(),
            id);
    }

    void imagemIlegivel()
    {
        QFile f(m_origem->filePath("falsa.jpg"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Plain text under a .jpg name: the content decides, not the extension. The refusal must
        // also leave no row behind.
        f.write("isto não é uma imagem");
        f.close();
        QString erro;
        QVERIFY(Vistorias::adicionarFoto(1, 10, f.fileName(), &erro).isEmpty());
        QVERIFY2(
            erro.startsWith(QStringLiteral("Não consegui abrir a imagem (")), qPrintable(erro));
        QCOMPARE(valor("SELECT COUNT(*) FROM vistoria_fotos").toInt(), 0);
    }

    // Sem ler as fotos do cômodo, nada sai: nem as linhas, nem os arquivos, e o
    // motivo é dito. A leitura das fotos falha sem que o DELETE falhe (a coluna
    // da ordem some).
    void excluirComodoSemLer_data()
    {
        QTest::addColumn<QString>("estrago");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("fotos") << "ALTER TABLE vistoria_fotos RENAME COLUMN criado_em TO fora"
                               << "Não foi possível ler as fotos do cômodo; nada foi tirado.";
        QTest::newRow("cômodo") << "ALTER TABLE vistoria_comodos RENAME TO vistoria_comodos_fora"
                                << "Não foi possível ler o cômodo; nada foi tirado: ";
    }
    void excluirComodoSemLer()
    {
        QFETCH(QString, estrago);
        QFETCH(QString, motivo);
        QVERIFY(sql("INSERT INTO vistoria_comodos (id, id_vistoria, ordem, nome) VALUES (10, 1, 1, "
                    "'Sala')"));
        QVERIFY(Vistorias::adicionarItem(10, QStringLiteral("Piso")) > 0);
        const QString id
            = Vistorias::adicionarFoto(1, 10, gravar(ApoioVistorias::imagem(5), "s.png"));
        QVERIFY(!id.isEmpty());
        // Applied after the room, item and photo are in place, so that the failure happens inside
        // excluirComodo() and not during the setup.
        QVERIFY(sql(estrago));
        QString erro;
        QVERIFY(!Vistorias::excluirComodo(10, &erro));
        QVERIFY2(erro.startsWith(motivo), qPrintable(erro));
        QVERIFY(QFile::exists(Vistorias::caminhoFoto(1, id, false)));
        QVERIFY(QFile::exists(Vistorias::caminhoFoto(1, id, true)));
        QCOMPARE(valor("SELECT COUNT(*) FROM vistoria_fotos").toInt(), 1);
    }

    // O cômodo sai com os itens, as linhas das fotos e os arquivos.
    void excluirComodo()
    {
        QVERIFY(sql("INSERT INTO vistoria_comodos (id, id_vistoria, ordem, nome) VALUES (10, 1, 1, "
                    "'Sala')"));
        QVERIFY(Vistorias::adicionarItem(10, QStringLiteral("Piso")) > 0);
        const QString id
            = Vistorias::adicionarFoto(1, 10, gravar(ApoioVistorias::imagem(5), "s.png"));
        QVERIFY(!id.isEmpty());
        QString erro;
        QVERIFY2(Vistorias::excluirComodo(10, &erro), qPrintable(erro));
        // Counts can't be negative, so a sum of 0 proves that all three tables are empty.
        QCOMPARE(valor("SELECT (SELECT COUNT(*) FROM vistoria_fotos) + (SELECT COUNT(*) FROM "
                       "vistoria_itens) + (SELECT COUNT(*) FROM vistoria_comodos)")
                     .toInt(),
            0);
        QVERIFY(!QFile::exists(Vistorias::caminhoFoto(1, id, false)));
    }
};

QTEST_MAIN(TstVistoriasFotos)
#include "tst_vistorias_fotos.moc"
