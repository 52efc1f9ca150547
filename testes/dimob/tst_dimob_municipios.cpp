/*
 * Looks up municipality codes by CEP and, where the CEP finds nothing, by UF and city name.
 * Methods ending in _data fill the rows, and QtTest runs the method of the same name once per row.
 * What the tests share is the table chosen through Dimob::usarTabelaMunicipios: some leave the
 * built-in one in place, the others point it at a file before their first lookup, and cleanup
 * undoes that choice. Two tests read the loaded list itself, to check its size, its order and that
 * its ranges do not clash.
 */
#include "Dimob.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

// A tabela de municípios: a que vai embutida no programa e uma pequena desta
// pasta com faixas que se cobrem, CEPs tortos e a busca pelo nome.
class TstDimobMunicipios : public QObject
{
    Q_OBJECT

    static QString teste() { return QStringLiteral(DIMOB_DADOS "/municipios_teste.txt"); }

private slots:
    // QtTest calls this after each data row as well as after each plain test. The embutida tests
    // do not select a table themselves, so without this reset they would read whichever file the
    // previous test had chosen.
    void cleanup() { Dimob::usarTabelaMunicipios(QString()); }

    void embutida_data()
    {
        // The order of the columns must follow the order of the << values, and their names must
        // match the QFETCH calls in embutida().
        QTest::addColumn<QString>("cep");
        QTest::addColumn<QString>("cidade");
        QTest::addColumn<QString>("uf");
        QTest::addColumn<QString>("codigo");
        QTest::newRow("Florianópolis") << "88010-000"
                                       << ""
                                       << ""
                                       << "8105";
        QTest::newRow("São Paulo, centro") << "01001-000"
                                           << ""
                                           << ""
                                           << "7107";
        // A municipality may own several separate ranges, so two distant CEPs lead to the same
        // code.
        QTest::newRow("São Paulo, outra faixa") << "08490-000"
                                                << ""
                                                << ""
                                                << "7107";
        QTest::newRow("Brasília") << "70040-010"
                                  << ""
                                  << ""
                                  << "9701";
        QTest::newRow("Brasília, outra faixa") << "73010-000"
                                               << ""
                                               << ""
                                               << "9701";
        // 72870-100 lies between 70040-010 and 73010-000, which both give 9701. Joining a
        // municipality's ranges into one span from lowest to highest would break this row.
        QTest::newRow("Valparaíso de Goiás, entre as faixas de Brasília") << "72870-100"
                                                                          << ""
                                                                          << ""
                                                                          << "1066";
        QTest::newRow("Rio de Janeiro") << "20040-020"
                                        << ""
                                        << ""
                                        << "6001";
        QTest::newRow("Belo Horizonte") << "30130-010"
                                        << ""
                                        << ""
                                        << "4123";
        QTest::newRow("Porto Alegre") << "90010-150"
                                      << ""
                                      << ""
                                      << "8801";
        QTest::newRow("Curitiba") << "80010-000"
                                  << ""
                                  << ""
                                  << "7535";
        QTest::newRow("Salvador") << "40020-000"
                                  << ""
                                  << ""
                                  << "3849";
        // The lower-case UF shows that the name search ignores case in the UF too.
        QTest::newRow("exterior pelo nome") << ""
                                            << "Exterior"
                                            << "ex"
                                            << "9707";
        // Seven digits are not taken as a CEP, nor completed with a zero; the search goes on to
        // the name.
        QTest::newRow("CEP de 7 algarismos, pelo nome") << "8801000"
                                                        << "FLORIANOPOLIS"
                                                        << "sc"
                                                        << "8105";
        // Rows without a range hold 0 to 0, so a CEP of zeros would fall inside them if the search
        // did not leave them out.
        QTest::newRow("CEP de zeros não é o exterior") << "00000-000"
                                                       << ""
                                                       << ""
                                                       << "";
        QTest::newRow("CEP de zeros, pelo nome") << "00000-000"
                                                 << "Boa Esperança do Norte"
                                                 << "MT"
                                                 << "1182";
        QTest::newRow("sem faixa, só pelo nome") << ""
                                                 << "Boa Esperança do Norte"
                                                 << "MT"
                                                 << "1182";
        // A place that is not in the table gives an empty code, not the nearest match.
        QTest::newRow("não achado") << ""
                                    << "Atlântida"
                                    << "SC"
                                    << "";
    }
    void embutida()
    {
        QFETCH(QString, cep);
        QFETCH(QString, cidade);
        QFETCH(QString, uf);
        QFETCH(QString, codigo);
        QCOMPARE(Dimob::codigoMunicipio(cep, cidade, uf), codigo);
    }

    // 5.572 códigos; duas linhas de códigos diferentes nunca se cobrem, então a
    // ordem do arquivo não muda o que o CEP acha.
    void embutidaSemSobreposicao()
    {
        // faixas below keeps pointers into this list, so the table must not be switched or
        // reloaded before the sweep ends.
        const QList<Dimob::Municipio>& t = Dimob::municipios();
        // 5606 rows for 5572 codes means 34 rows are further ranges of a code already listed. A
        // change to the embedded table has to update both numbers.
        QCOMPARE(t.size(), 5606);
        QSet<QString> codigos;
        for (const Dimob::Municipio& m : t)
            codigos.insert(m.codigo);
        QCOMPARE(codigos.size(), 5572);

        // Rows without a range stay out: all of them sit at 0 to 0 and would count as overlapping
        // one another.
        QList<const Dimob::Municipio*> faixas;
        for (const Dimob::Municipio& m : t)
            if (m.cepFinal > 0)
                faixas << &m;
        // The sweep below depends on this order: with starts ascending, one remembered range is
        // enough to find a clash.
        std::sort(faixas.begin(), faixas.end(),
            [](auto a, auto b) { return a->cepInicial < b->cepInicial; });
        // Em ordem de início, a faixa que vai mais longe até ali tem de ser do
        // mesmo código de cada faixa que começa dentro dela.
        const Dimob::Municipio* maisLonga = faixas.value(0);
        // The first turn compares the first range with itself and passes because the codes are
        // equal. With an empty list value(0) gives null, but then the loop does not run.
        for (const Dimob::Municipio* agora : faixas) {
            // Both ends belong to the range, hence <=. Take 100-500 of A, 200-300 of A and 400-600
            // of B: the third is checked against 100-500 and fails, while a check against its
            // neighbour 200-300 would miss the clash.
            if (agora->cepInicial <= maisLonga->cepFinal && agora->codigo != maisLonga->codigo)
                QFAIL(qPrintable(
                    QStringLiteral("%1 e %2 se cobrem").arg(maisLonga->nome, agora->nome)));
            // A shorter range inside the current one must not replace it, or the reach of the
            // longer one would be forgotten.
            if (agora->cepFinal > maisLonga->cepFinal)
                maisLonga = agora;
        }
    }

    void pequena_data()
    {
        QTest::addColumn<QString>("cep");
        QTest::addColumn<QString>("cidade");
        QTest::addColumn<QString>("uf");
        QTest::addColumn<QString>("codigo");
        QTest::newRow("na faixa") << "88015-100"
                                  << ""
                                  << ""
                                  << "8105";
        // This row and the next test the two ends of one range, 88100000 to 88139999: both belong
        // to it. They also show that the hyphen is optional.
        QTest::newRow("no limite de baixo") << "88100000"
                                            << ""
                                            << ""
                                            << "8179";
        QTest::newRow("no limite de cima") << "88139999"
                                           << ""
                                           << ""
                                           << "8179";
        // One past the upper end of the previous range, with no name to fall back on.
        QTest::newRow("entre faixas, sem nome") << "88140-000"
                                                << ""
                                                << ""
                                                << "";
        // Where ranges overlap, the row that comes first in the file wins. Here the inner range is
        // listed first, so it answers for its part and the outer one for the rest.
        QTest::newRow("a de dentro vem antes e vence") << "20050-000"
                                                       << ""
                                                       << ""
                                                       << "6002";
        QTest::newRow("fora da de dentro") << "21000-000"
                                           << ""
                                           << ""
                                           << "6001";
        // The opposite order: the outer range comes first and hides the inner one. The rule is
        // file order, not the narrowest range.
        QTest::newRow("a de fora vem antes e vence") << "05550-000"
                                                     << ""
                                                     << ""
                                                     << "7107";
        QTest::newRow("segunda faixa do mesmo município") << "08100-000"
                                                          << ""
                                                          << ""
                                                          << "7107";
        // As linhas sem faixa (o CEP torto conta 0, o exterior) só pelo nome.
        QTest::newRow("CEP de zeros não acha linha sem faixa") << "00000-000"
                                                               << ""
                                                               << ""
                                                               << "";
        QTest::newRow("CEP de zeros, o exterior pelo nome") << "00000-000"
                                                            << "Exterior"
                                                            << "EX"
                                                            << "9707";
        // The name matches without its accent and in lower case; the next row does the reverse,
        // with accents and capitals.
        QTest::newRow("7 algarismos: UF e nome sem acento") << "8801000"
                                                            << "florianopolis"
                                                            << "sc"
                                                            << "8105";
        QTest::newRow("7 algarismos, nome com acento") << "0130500"
                                                       << "SÃO PAULO"
                                                       << "SP"
                                                       << "7107";
        // A complete CEP that no range covers does not end the search; the name still gets its
        // turn.
        QTest::newRow("8 algarismos fora das faixas: pelo nome") << "99999-999"
                                                                 << "São José"
                                                                 << "SC"
                                                                 << "8179";
        // The same name is found under SC in the row above, so the UF has to match as well.
        QTest::newRow("nome de outra UF") << ""
                                          << "São José"
                                          << "SP"
                                          << "";
        // These are the Arabic-Indic digits of 88015-100. They must count by their digit value and
        // give the same code as the first row.
        QTest::newRow("CEP com algarismos de outra escrita") << QString::fromUtf8("٨٨٠١٥-١٠٠") << ""
                                                             << ""
                                                             << "8105";
    }
    void pequena()
    {
        QFETCH(QString, cep);
        QFETCH(QString, cidade);
        QFETCH(QString, uf);
        QFETCH(QString, codigo);
        // Selected again on each row, because cleanup has gone back to the built-in table after
        // the previous one.
        Dimob::usarTabelaMunicipios(teste());
        QCOMPARE(Dimob::codigoMunicipio(cep, cidade, uf), codigo);
    }

    void pequenaLinhas()
    {
        Dimob::usarTabelaMunicipios(teste());
        const QList<Dimob::Municipio>& t = Dimob::municipios();
        // Comentário, linha vazia e a linha curta ficam de fora.
        QCOMPARE(t.size(), 9);
        // The checks by index hold because the list keeps the order of the file. The qint64 casts
        // are there because QCOMPARE wants both sides of the same type.
        QCOMPARE(t.first().uf, QStringLiteral("RJ"));
        QCOMPARE(t.first().cepInicial, qint64(20000000));
        QCOMPARE(t.at(2).nome, QStringLiteral("Florianópolis"));
        // A row without a usable range stays in the list with both ends at 0, so its name can
        // still be found.
        QCOMPARE(t.at(7).cepInicial, qint64(0));
        QCOMPARE(t.at(7).cepFinal, qint64(0));
    }

    // Sem o arquivo a tabela fica vazia e a próxima chamada tenta de novo.
    void tentaDeNovo()
    {
        // The folder starts empty, so the path chosen below names a file that does not exist yet.
        QTemporaryDir pasta;
        const QString caminho = pasta.filePath(QStringLiteral("municipios.txt"));
        Dimob::usarTabelaMunicipios(caminho);
        QVERIFY(Dimob::municipios().isEmpty());
        // With no table loaded the name finds nothing either.
        QCOMPARE(Dimob::codigoMunicipio("88015-100", "Florianópolis", "SC"), QString());
        QVERIFY(QFile::copy(teste(), caminho));
        // usarTabelaMunicipios is not called again after the copy: the lookup itself has to notice
        // that the table is still empty and read the file. Remembering the failed load would break
        // this.
        QCOMPARE(Dimob::codigoMunicipio("88015-100", "", ""), QStringLiteral("8105"));
        QCOMPARE(Dimob::municipios().size(), 9);
    }
};

// The guiless main creates a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TstDimobMunicipios)
#include "tst_dimob_municipios.moc"
