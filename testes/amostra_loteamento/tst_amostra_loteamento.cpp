/*
 * Runs the sample generator as a separate process in a temporary folder and reads its three files
 * back: the DWG by its first line, the CSV by its line count and the DXF through the parser and
 * the lot recognition. VINDARA_AMOSTRA has to name the built program.
 */
#include "DesenhoLotes.h"
#include "Dxf.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// A amostra do simulador sai inteira e o desenho dela é reconhecido.
class TstAmostraLoteamento : public QObject
{
    Q_OBJECT

private slots:
    void amostraLegivel()
    {
        QTemporaryDir pasta;
        QVERIFY(pasta.isValid());
        QCOMPARE(QProcess::execute(QStringLiteral(VINDARA_AMOSTRA), {pasta.path()}), 0);
        QFile dwg(pasta.filePath("loteamento-amostra.dwg"));
        QVERIFY(dwg.open(QIODevice::ReadOnly));
        QVERIFY(dwg.readLine().startsWith("VINDARA DWG DE TESTE"));
        QFile csv(pasta.filePath("loteamento-amostra.csv"));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        // One header plus 2 blocks of 10 lots, each line closed by a newline: 1 + 20 = 21.
        QCOMPARE(csv.readAll().count('\n'), 21);

        Dxf::Desenho d;
        QString erro;
        QVERIFY2(Dxf::ler(pasta.filePath("loteamento-amostra.dxf"), &d, &erro), qPrintable(erro));
        QCOMPARE(DesenhoLotes::sugerirCamadaLotes(d), QStringLiteral("LOTES"));
        QCOMPARE(DesenhoLotes::sugerirCamadaNumeros(d, "LOTES"), QStringLiteral("NUMEROS"));
        QCOMPARE(DesenhoLotes::camadaDosEixos(d), QStringLiteral("EIXO"));
        // Lot numbers repeat in both blocks, so the area tells them apart: 12 × 30 = 360 in A, 12
        // × 32 = 384 in B. The ids run from 1 to 20.
        QList<DesenhoLotes::LoteCadastrado> lotes;
        for (int q = 0; q < 2; ++q)
            for (int i = 1; i <= 10; ++i)
                lotes.append({q * 10 + i, QString(QChar(u'A' + q)), QString::number(i),
                    q == 0 ? 360.0 : 384.0});
        const DesenhoLotes::Reconhecimento r
            = DesenhoLotes::reconhecerLotes(d, "LOTES", "NUMEROS", lotes);
        int achados = 0;
        for (const DesenhoLotes::LoteNoDesenho& l : r.lotes)
            achados += l.contorno >= 0;
        // A negative contorno counts as a lot without an outline.
        QCOMPARE(achados, 20);
    }
};

QTEST_GUILESS_MAIN(TstAmostraLoteamento)
#include "tst_amostra_loteamento.moc"
