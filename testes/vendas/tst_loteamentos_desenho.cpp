/*
 * Checks how the JSON document of lot contours is validated, matched to registered lots, stored,
 * read back and deleted. Each test opens its own database first and only then calls preparar(),
 * which registers four lots and remembers their ids. Most tests wrap their lots with documento()
 * and send them through gravar(), which gathers the results of the call in one value. The last
 * test writes table rows directly, so that the reader also meets contents that the normal path
 * would not store.
 */
#include "Apoio.h"
#include "Loteamentos.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// O documento dos contornos: o que ele aceita, como casa os lotes, o que
// grava e o que fica quando nada combina.
class TstLoteamentosDesenho : public QObject
{
    Q_OBJECT

    qint64 m_grupo = 0;
    // The key joins block and number without a separator: "A7" is block A lot 7, and "13" is block
    // 1 lot 3.
    QMap<QString, qint64> m_ids;

    // Needs an open database. The map is cleared first because ids from an earlier test's database
    // mean nothing in the new one.
    bool preparar()
    {
        QString erro;
        m_grupo = Loteamentos::criar(QStringLiteral("Vale"), {}, {}, {}, &erro);
        m_ids.clear();
        for (const auto& [quadra, numero] :
            QList<QPair<QString, QString>>{{"A", "1"}, {"A", "2"}, {"A", "7"}, {"1", "3"}}) {
            Loteamentos::Lote l;
            l.idGrupo = m_grupo;
            l.quadra = quadra;
            l.lote = numero;
            if (!Loteamentos::gravarLote(l, &erro))
                return false;
            // Read only after gravarLote(), which fills in the id on the object it receives.
            m_ids.insert(quadra + numero, l.idImovel);
        }
        return m_grupo > 0;
    }

    // Four corners without repeating the first one, since a contour does not have to be closed in
    // the document.
    static QJsonArray quadrado()
    {
        return QJsonArray{
            QJsonArray{0, 0}, QJsonArray{10, 0}, QJsonArray{10, 10}, QJsonArray{0, 10}};
    }

    // A valid envelope around the given lots, with a background of one two-point line unless
    // another is passed. The "extra" key is there to show that unknown keys do not cause a
    // refusal.
    static QByteArray documento(const QJsonArray& lotes,
        const QJsonValue& fundo = QJsonArray{QJsonArray{QJsonArray{0, 0}, QJsonArray{5, 5}}})
    {
        QJsonObject o{{"formato", "vindara-loteamento"}, {"versao", 2},
            {"origem", "teste.dxf (camada LOTES)"}, {"lotes", lotes}, {"fundo", fundo},
            {"extra", true}};
        return QJsonDocument(o).toJson(QJsonDocument::Compact);
    }

    struct Gravacao
    {
        bool ok = false;
        // Starts at -1 so that a count of 0 can be told apart from a count that was not written.
        int comContorno = -1;
        QStringList naoCadastrados, semContorno;
        QString erro;
    };

    Gravacao gravar(const QByteArray& json)
    {
        Gravacao g;
        g.ok = Loteamentos::gravarDesenho(
            m_grupo, json, &g.comContorno, &g.naoCadastrados, &g.semContorno, &g.erro);
        return g;
    }

private slots:
    void recusaOQueNaoEDesenho_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("não é JSON") << QByteArray("{formato: ");
        // The format name is compared with its exact case, so a capital letter is enough for a
        // refusal.
        QTest::newRow("maiúsculas") << QByteArray(R"({"formato":"Vindara-Loteamento","lotes":[]})");
        QTest::newRow("sem formato") << QByteArray(R"({"lotes":[]})");
    }

    void recusaOQueNaoEDesenho()
    {
        QFETCH(QByteArray, json);
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QVERIFY(preparar());
        const Gravacao g = gravar(json);
        QVERIFY(!g.ok);
        QCOMPARE(g.erro,
            QStringLiteral("Este arquivo não é um desenho de loteamento do Vindara (o "
                           "arquivo de contornos gerado do DWG/DXF)."));
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM loteamento_desenho").toInt(), 0);
    }

    void casaPelaQuadraEONumero()
    {
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QVERIFY(preparar());
        // "Qd. A" with 7 and "A" with "007" both reach lot A7, and "quadra a" with "Lote 1"
        // reaches A1. Block "01" stays different from block "1", although leading zeros in the lot
        // number are dropped. In the broken list [1,2,3] counts as (1,2), while [4] and "x" are
        // skipped, which leaves three points.
        const QJsonArray lotes = {
            QJsonObject{{"quadra", "Qd. A"}, {"lote", 7}, {"pontos", quadrado()}, {"lat", -27.8},
                {"lon", -50.3}, {"frente", 12.5}, {"fundos", 30}},
            QJsonObject{{"quadra", "quadra a"}, {"lote", "Lote 1"}, {"pontos", quadrado()},
                {"lat", 0}, {"lon", -49.5}, {"frente", -3}},
            QJsonObject{{"quadra", "01"}, {"lote", "3"}, {"pontos", quadrado()}}, // 01 não é 1
            QJsonObject{{"quadra", "A"}, {"lote", "007"},
                {"pontos",
                    QJsonArray{QJsonArray{1, 2, 3}, QJsonArray{4}, "x", QJsonArray{5, 6},
                        QJsonArray{7, 8}}}},
            QJsonObject{{"quadra", "A"}, {"lote", "2"},
                {"pontos", QJsonArray{QJsonArray{0, 0}, QJsonArray{1, 1}}}},
        };
        const Gravacao g = gravar(documento(lotes));
        QVERIFY2(g.ok, qPrintable(g.erro));
        QCOMPARE(g.comContorno, 3); // o 7 duas vezes conta duas
        // Block "01" and lot "3" joined, written as the document gave them.
        QCOMPARE(g.naoCadastrados, QStringList({"013"}));
        // Lot 13 is left over because the document spoke of block "01", and A2 because two points
        // do not make a contour.
        QCOMPARE(g.semContorno, QStringList({"13", "A2"}));

        bool lido = false;
        const Loteamentos::Desenho d = Loteamentos::carregarDesenho(m_grupo, &lido);
        QVERIFY(lido);
        // Three entries were accepted but two of them were for A7, so only A7 and A1 are stored.
        QCOMPARE(d.contornos.size(), 2);
        // O segundo contorno do lote 7 ficou no lugar do primeiro.
        QCOMPARE(d.contornos.value(m_ids["A7"]), QPolygonF({{1, 2}, {5, 6}, {7, 8}}));
        QCOMPARE(d.fundo.size(), 1);
        // These measures came with the first entry for lot 7; the second entry had none and must
        // not erase them.
        QCOMPARE(Apoio::texto("SELECT latitude, longitude, frente_m FROM imoveis WHERE id = ?",
                     {m_ids["A7"]}),
            QStringLiteral("-27.8|-50.3|12.5"));
        QCOMPARE(Apoio::texto("SELECT fundos_m FROM lote_dados WHERE id_imovel = ?", {m_ids["A7"]}),
            QStringLiteral("30"));
        // lat 0 não grava a posição; frente -3 não grava a frente.
        QCOMPARE(Apoio::texto("SELECT latitude, longitude, frente_m FROM imoveis WHERE id = ?",
                     {m_ids["A1"]}),
            QStringLiteral("0|0|0"));
        QCOMPARE(
            Apoio::texto("SELECT origem FROM loteamento_desenho WHERE id_grupo = ?", {m_grupo}),
            QStringLiteral("teste.dxf (camada LOTES)"));
    }

    void nadaCombinandoGuardaOFundoDeAntes()
    {
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QVERIFY(preparar());
        QVERIFY(
            gravar(documento({QJsonObject{{"quadra", "A"}, {"lote", "1"}, {"pontos", quadrado()}}}))
                .ok);
        // Kept as text so that any rewriting of the background after a failed save shows up.
        const QString fundoAntes = Apoio::texto("SELECT fundo FROM loteamento_desenho");

        // The empty background would replace the stored one if the save wrote it before finding
        // that no lot matched.
        const Gravacao vazio = gravar(documento(QJsonArray{}, QJsonArray{}));
        QVERIFY(!vazio.ok);
        QCOMPARE(vazio.erro,
            QStringLiteral("Nenhum lote do arquivo combina com os lotes "
                           "cadastrados (pela quadra e o número)."));
        // Lists the lots that this document left without a contour, so A1 appears although its
        // earlier contour is still stored.
        QCOMPARE(vazio.semContorno, QStringList({"13", "A1", "A2", "A7"}));
        QCOMPARE(Apoio::texto("SELECT fundo FROM loteamento_desenho"), fundoAntes);

        const Gravacao soFora = gravar(
            documento({QJsonObject{{"quadra", "Z"}, {"lote", "9"}, {"pontos", quadrado()}}}));
        QVERIFY(!soFora.ok);
        QCOMPARE(soFora.naoCadastrados, QStringList({"Z9"}));
        QCOMPARE(Apoio::texto("SELECT fundo FROM loteamento_desenho"), fundoAntes);
        bool lido = false;
        // The contour of A1 from the first save has survived both refused documents.
        QCOMPARE(Loteamentos::carregarDesenho(m_grupo, &lido).contornos.size(), 1);
        QVERIFY(lido);
    }

    void falhaDeMedidaDesfazTudo()
    {
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QVERIFY(preparar());
        // Makes any update of the front measure fail inside the database, in the middle of the
        // save.
        QVERIFY(Apoio::sql("CREATE TRIGGER sem_frente BEFORE UPDATE OF frente_m ON imoveis "
                           "BEGIN SELECT RAISE(ABORT, 'frente travada'); END"));
        // A2 carries no measure and could be saved alone. The failure comes from A1, and the whole
        // document must be undone with it.
        const Gravacao g = gravar(documento({QJsonObject{{"quadra", "A"}, {"lote", "2"},
                                                 {"pontos", quadrado()}},
            QJsonObject{{"quadra", "A"}, {"lote", "1"}, {"pontos", quadrado()}, {"frente", 10}}}));
        QVERIFY(!g.ok);
        QVERIFY2(g.erro.contains(QStringLiteral("frente travada")), qPrintable(g.erro));
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM lote_contorno").toInt(), 0);
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM loteamento_desenho").toInt(), 0);
    }

    void lerEApagar()
    {
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QVERIFY(preparar());
        // A1 has three points, A2 only two and A7 is not JSON, so the reader can keep just A1.
        QVERIFY(Apoio::sql(
            "INSERT INTO lote_contorno (id_imovel, pontos) VALUES (?, '[[0,0],[1,0],[1,1]]'), "
            "(?, '[[0,0],[1,1]]'), (?, 'lixo')",
            {m_ids["A1"], m_ids["A2"], m_ids["A7"]}));
        // The first line has a single point and is dropped, which leaves one background line.
        QVERIFY(Apoio::sql("INSERT INTO loteamento_desenho (id_grupo, fundo) VALUES (?, "
                           "'[[[0,0]],[[1,1],[2,2]]]')",
            {m_grupo}));
        // Lot 13 gets a valid contour but is inactive, so it must not show up in the drawing.
        QVERIFY(Apoio::sql("UPDATE imoveis SET ativo = 0 WHERE id = ?", {m_ids["13"]}));
        QVERIFY(Apoio::sql(
            "INSERT INTO lote_contorno (id_imovel, pontos) VALUES (?, '[[0,0],[1,0],[1,1]]')",
            {m_ids["13"]}));
        bool lido = false;
        const Loteamentos::Desenho d = Loteamentos::carregarDesenho(m_grupo, &lido);
        QVERIFY(lido);
        QCOMPARE(d.contornos.keys(), QList<qint64>({m_ids["A1"]}));
        QCOMPARE(d.fundo.size(), 1);

        int apagados = -1;
        QString erro;
        QVERIFY2(Loteamentos::apagarDesenho(m_grupo, &apagados, &erro), qPrintable(erro));
        // Deleting counts stored rows, not readable contours: the three inserted first plus the
        // one of lot 13.
        QCOMPARE(apagados, 4); // o do imóvel inativo também
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM lote_contorno").toInt(), 0);
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM loteamento_desenho").toInt(), 0);
    }
};

// No widgets are created here, so a program without a GUI is enough; a test that needs one has to
// change this macro.
QTEST_GUILESS_MAIN(TstLoteamentosDesenho)
#include "tst_loteamentos_desenho.moc"
