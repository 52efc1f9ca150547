// O catálogo dos modelos da vitrine, a prévia de cada um e a escolha.
#include "ApoioTelasAnuncios.h"
#include "CfgApp.h"
#include "Modais.h"
#include "ModeloVitrineDialog.h"
#include "ModelosVitrine.h"
#include "Respostas.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using ApoioTelasAnuncios::Navegador;

namespace {

// Keeps the order of the list, so comparisons against the result check order as well as content.
QStringList codigos(const QList<ModelosVitrine::Modelo>& modelos)
{
    QStringList r;
    for (const auto& m : modelos)
        r << m.codigo;
    return r;
}

// The colours are far apart so that a sampled pixel tells which field painted it: red for
// principal, blue for destaque, mid grey for fundo. Fields not set here keep their defaults.
ModelosVitrine::Modelo modelo(const QString& layout, const QString& topo)
{
    ModelosVitrine::Modelo m;
    m.codigo = QStringLiteral("teste");
    m.layout = layout;
    m.topo = topo;
    m.cartao = QStringLiteral("arredondado");
    m.principal = QStringLiteral("#ff0000");
    m.destaque = QStringLiteral("#0000ff");
    m.fundo = QStringLiteral("#808080");
    m.texto = QStringLiteral("#000000");
    return m;
}

// Allows a difference of 2 per channel, because blending semi-transparent paint rounds its
// results. Alpha is not compared.
bool perto(QRgb a, QColor b)
{
    return qAbs(qRed(a) - b.red()) <= 2 && qAbs(qGreen(a) - b.green()) <= 2
        && qAbs(qBlue(a) - b.blue()) <= 2;
}

using Modais::botao;

} // namespace

// Follows the catalogue from its JSON to the screen: parsing, the saved copy with its version, the
// embedded resource, the drawn preview and the dialog where a model is picked. Tests that need a
// particular catalogue save it through guardar; the preview tests build a model by hand and look
// at pixels. The database is renewed for each test function and data row.
class TstAnunciosModelos : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;

    // Saves the text before the version, so a new version is never in place with the old text.
    // ModelosVitrine::lista goes by the version, so a test that wants its new text read must pass
    // a version different from the last one.
    void guardar(const QString& versao, const QByteArray& json)
    {
        QVERIFY(CfgApp::gravar(QStringLiteral("anuncio_modelos_json"), QString::fromUtf8(json)));
        QVERIFY(CfgApp::gravar(QStringLiteral("anuncio_modelos_versao"), versao));
    }

private slots:
    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
    }
    void cleanup() { m_banco.reset(); }

    void lerJson_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("esperados");
        // The middle element has no codigo and must be skipped without losing the one after it.
        // The last has only a codigo, which is enough to be accepted.
        const QByteArray elementos
            = R"([{"codigo":"a","nome":"A","escuro":true},{"nome":"sem código"},{"codigo":"b"}])";
        QTest::newRow("array") << elementos << QStringList{"a", "b"};
        QTest::newRow("objeto") << QByteArray(R"({"versao":"3","modelos":)" + elementos + "}")
                                << QStringList{"a", "b"};
        // Cut-off JSON yields an empty list, and so does an object that lacks the "modelos" key.
        QTest::newRow("ilegível") << QByteArray("[{\"codigo\":") << QStringList{};
        QTest::newRow("objeto sem modelos") << QByteArray(R"({"codigo":"a"})") << QStringList{};
        QTest::newRow("elemento que não é objeto")
            << QByteArray(R"([1, "x", {"codigo":"c"}])") << QStringList{"c"};
    }
    void lerJson()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, esperados);
        const QList<ModelosVitrine::Modelo> lidos = ModelosVitrine::lerJson(json);
        QCOMPARE(codigos(lidos), esperados);
        // Only the first two rows start with "a". The condition also keeps first() and last() away
        // from an empty list. The model "b" shows the defaults for absent fields: not dark and no
        // example address.
        if (esperados.startsWith(QStringLiteral("a"))) {
            QVERIFY(lidos.first().escuro);
            QCOMPARE(lidos.first().nome, QStringLiteral("A"));
            QVERIFY(!lidos.last().escuro);
            QVERIFY(lidos.last().exemplo_url.isEmpty());
        }
    }

    // A cópia guardada vale; versão igual não lê de novo; ilegível cai no recurso.
    void listaPelaVersao()
    {
        guardar(QStringLiteral("v1"), R"({"modelos":[{"codigo":"um"},{"codigo":"dois"}]})");
        QCOMPARE(codigos(ModelosVitrine::lista()), (QStringList{"um", "dois"}));
        // O texto muda sem a versão mudar: a lista é a de antes.
        QVERIFY(CfgApp::gravar(QStringLiteral("anuncio_modelos_json"), R"([{"codigo":"tres"}])"));
        QCOMPARE(codigos(ModelosVitrine::lista()), (QStringList{"um", "dois"}));
        // Same text as the write just above, but under a new version: this time it is picked up,
        // which shows that the version alone triggers the reading.
        guardar(QStringLiteral("v2"), R"([{"codigo":"tres"}])");
        QCOMPARE(codigos(ModelosVitrine::lista()), QStringList{"tres"});
        // Unreadable text under a new version does not leave the "v2" list in place; the 100
        // models of the resource take over.
        guardar(QStringLiteral("v3"), "isto não é JSON");
        const QList<ModelosVitrine::Modelo> recurso = ModelosVitrine::lista();
        QCOMPARE(recurso.size(), 100);
        QCOMPARE(recurso.first().codigo, QStringLiteral("classico"));
    }

    // Pins the contents of the embedded catalogue. Adding, removing or rearranging a model means
    // updating the totals here, and perhaps the positions checked too.
    void recursoEmbutido()
    {
        QFile f(QStringLiteral(":/resources/modelos_vitrine.json"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        const QJsonArray array = QJsonDocument::fromJson(bytes).array();
        QCOMPARE(array.size(), 100);
        const QList<ModelosVitrine::Modelo> modelos = ModelosVitrine::lerJson(bytes);
        // Equal to the raw array size, so the parser dropped no element.
        QCOMPARE(modelos.size(), 100);
        QMap<QString, int> layouts, topos, cartoes, fontes;
        int escuros = 0;
        QMap<QString, ModelosVitrine::Modelo> porCodigo;
        for (const QJsonValue& v : array) {
            const QJsonObject o = v.toObject();
            // The 12 keys are the fields joined for the comparison further down. The example
            // address is not among them, so for these models it has to be built from the site
            // address.
            QCOMPARE(o.keys().size(), 12);
            QVERIFY(!o.contains(QStringLiteral("exemplo_url")));
        }
        for (const auto& m : modelos) {
            ++layouts[m.layout];
            ++topos[m.topo];
            ++cartoes[m.cartao];
            ++fontes[m.fonte];
            escuros += m.escuro ? 1 : 0;
            porCodigo.insert(m.codigo, m);
        }
        // Inserting a repeated code would overwrite the earlier entry, so a size of 100 proves
        // that the codes are unique.
        QCOMPARE(porCodigo.size(), 100);
        // Each of the four tallies adds up to 100, here 23 + 20 + 20 + 19 + 18. A misspelt value
        // would appear as an extra key and fail the comparison.
        QCOMPARE(layouts,
            (QMap<QString, int>{{"grade", 23}, {"lista", 20}, {"destaque", 20}, {"mosaico", 19},
                {"compacto", 18}}));
        QCOMPARE(topos, (QMap<QString, int>{{"faixa", 37}, {"claro", 33}, {"capa", 30}}));
        QCOMPARE(cartoes, (QMap<QString, int>{{"arredondado", 36}, {"reto", 35}, {"sombra", 29}}));
        QCOMPARE(fontes, (QMap<QString, int>{{"sans", 36}, {"serifa", 34}, {"arredondada", 30}}));
        QCOMPARE(escuros, 13);
        // Positions matter because the dialog shows the models in catalogue order.
        QCOMPARE(modelos.at(1).codigo, QStringLiteral("campo"));
        QCOMPARE(modelos.last().codigo, QStringLiteral("selva_lista"));

        // Five models written out in full, with fields separated by "|" in the order used to build
        // lida; the last field is escuro as 0 or 1.
        const QStringList linhas = {
            "classico|Clássico|Azul-marinho e dourado, cartões em grade|grade|faixa|arredondado|"
            "serifa|#1f3a5f|#c9a227|#ffffff|#1d1d1f|0",
            "terracota|Terracota|Tons de barro, lista com foto grande|lista|faixa|reto|serifa|"
            "#b5562e|#e8a87c|#fffaf6|#2b1d16|0",
            "grafite|Grafite|Cinza-escuro e laranja, destaque no topo|destaque|capa|sombra|sans|"
            "#2b2b2b|#ff7a00|#f4f4f4|#1c1c1c|0",
            "minimo|Mínimo|Preto no branco, lista enxuta para muitos imóveis|compacto|claro|reto|"
            "sans|#111111|#888888|#ffffff|#111111|0",
            "noite|Noite|Fundo escuro com azul-claro, fotos grandes|mosaico|capa|reto|sans|#4fc3f7|"
            "#4fc3f7|#121417|#e6e6e6|1",
        };
        for (const QString& linha : linhas) {
            // A code that is not in the map gives a default model, whose empty fields then fail
            // the comparison.
            const auto& m = porCodigo.value(linha.section(u'|', 0, 0));
            const QString lida = QStringList{m.codigo, m.nome, m.descricao, m.layout, m.topo,
                m.cartao, m.fonte, m.principal, m.destaque, m.fundo, m.texto, m.escuro ? "1" : "0"}
                                     .join(u'|');
            QCOMPARE(lida, linha);
        }
        // Um código com sufixo tem a paleta do modelo sem ele, noutro arranjo.
        for (const auto& m : modelos) {
            for (const char* s : {"_grade", "_lista", "_destaque", "_mosaico", "_compacto"}) {
                const QString sufixo = QString::fromLatin1(s);
                if (!m.codigo.endsWith(sufixo))
                    continue;
                // For example, "selva_lista" loses "_lista" and is compared with "selva". If that
                // base model did not exist, value() would give an empty codigo, which the next
                // check reports.
                const auto& b = porCodigo.value(m.codigo.chopped(sufixo.size()));
                QVERIFY2(!b.codigo.isEmpty(), qPrintable(m.codigo));
                // The suffix without its underscore must be the layout name itself.
                QCOMPARE(m.layout, sufixo.mid(1));
                QCOMPARE((QStringList{m.principal, m.destaque, m.fundo, m.texto}),
                    (QStringList{b.principal, b.destaque, b.fundo, b.texto}));
                QCOMPARE(m.escuro, b.escuro);
            }
        }
    }

    // A grade sob a faixa, 240 × 170: cartões de 70,67 × 62 em x = 8, 84,67 e
    // 161,33 e y = 32 e 100.
    void previaDaGrade()
    {
        // Across: 8 + 3 × 70.67 + 2 × 6 + 8 = 240. Down: the first row ends at 32 + 62 = 94, the
        // second runs from 100 to 162, and 8 remain below.
        const QImage im
            = ModelosVitrine::desenharPrevia(modelo("grade", "faixa"), QSize(240, 170)).toImage();
        QCOMPARE(im.size(), QSize(240, 170));
        const QColor fundo(128, 128, 128), vermelho(255, 0, 0);
        // Red and green: 128 × 0.45 = 57.6, so 58. Blue: 255 × 0.55 + 57.6 = 197.85, so 198.
        const QColor foto(58, 58, 198); // azul × 0,55 + fundo × 0,45
        // Each channel: 255 × 0.6 + 128 × 0.4 = 204.2, so 204.
        const QColor cartao(204, 204, 204); // branco × 0,6 + fundo × 0,4
        QVERIFY(perto(im.pixel(150, 20), vermelho)); // a faixa
        QVERIFY(perto(im.pixel(15, 13), Qt::white)); // o círculo na faixa
        for (const double x : {8.0, 84.67, 161.33})
            for (const double y : {32.0, 100.0}) {
                const QString onde = QStringLiteral("x %1 y %2").arg(x).arg(y);
                // The four samples of each card are near the left and right edges of the photo, in
                // the strip below the photo, and 2 pixels outside the card. They stay clear of the
                // rounded corners, where edge smoothing would mix colours.
                QVERIFY2(perto(im.pixel(int(x + 1.5), int(y + 15)), foto), qPrintable(onde));
                QVERIFY2(perto(im.pixel(int(x + 69), int(y + 30)), foto), qPrintable(onde));
                QVERIFY2(perto(im.pixel(int(x + 35), int(y + 55)), cartao), qPrintable(onde));
                QVERIFY2(perto(im.pixel(int(x - 2), int(y + 15)), fundo), qPrintable(onde));
            }
        QVERIFY(perto(im.pixel(40, 97), fundo)); // entre as duas fileiras
        QVERIFY(perto(im.pixel(40, 165), fundo)); // a margem de baixo
    }

    // A layout or topo the program does not know is drawn as "compacto" or "claro", so a catalogue
    // with newer values still gives a preview.
    void arranjoDesconhecidoEhCompacto()
    {
        const QSize t(240, 170);
        const QImage compacto
            = ModelosVitrine::desenharPrevia(modelo("compacto", "claro"), t).toImage();
        QCOMPARE(
            ModelosVitrine::desenharPrevia(modelo("carrossel", "claro"), t).toImage(), compacto);
        QCOMPARE(
            ModelosVitrine::desenharPrevia(modelo("compacto", "outro"), t).toImage(), compacto);
        // Without this difference, the two equalities above would also hold if the drawing ignored
        // the layout.
        QVERIFY(ModelosVitrine::desenharPrevia(modelo("grade", "claro"), t).toImage() != compacto);
    }

    // Um modelo do serviço sem as cores sai nas do modelo de fábrica, não em preto.
    void semCores()
    {
        ModelosVitrine::Modelo m;
        m.codigo = QStringLiteral("moderno");
        m.layout = QStringLiteral("grade");
        m.topo = QStringLiteral("faixa");
        const QImage im = ModelosVitrine::desenharPrevia(m, QSize(240, 170)).toImage();
        // The same spots as in the grid test: the bottom margin shows fundo and the strip shows
        // principal. The expected #ffffff and #1f3a5f are those of "classico".
        QVERIFY(perto(im.pixel(40, 165), Qt::white));
        QVERIFY(perto(im.pixel(150, 20), QColor(0x1f, 0x3a, 0x5f)));
    }

    // A code missing from the catalogue selects nothing instead of falling back to the first
    // model, so both buttons stay disabled until a row is chosen. No catalogue is saved here,
    // hence the 100 models of the resource.
    void escolhaSemModeloAtual()
    {
        ModeloVitrineDialog d(nullptr, QStringLiteral("nao_existe"));
        QVERIFY(!botao(&d, QStringLiteral("Usar este modelo"))->isEnabled());
        QVERIFY(!botao(&d, QStringLiteral("Ver exemplo no site"))->isEnabled());
        QVERIFY(d.codigoAtual().isEmpty());
        auto* lista = d.findChild<QListWidget*>(QStringLiteral("modelos"));
        QCOMPARE(lista->count(), 100);
        QCOMPARE(lista->item(2)->text(),
            QStringLiteral("Terracota\nTons de barro, lista com foto grande"));
        QCOMPARE(lista->item(2)->toolTip(), QStringLiteral("Tons de barro, lista com foto grande"));
        // Rows count from 0 in catalogue order, so row 3 is the fourth model.
        lista->setCurrentRow(3);
        QVERIFY(botao(&d, QStringLiteral("Usar este modelo"))->isEnabled());
        QCOMPARE(d.codigoAtual(), QStringLiteral("grafite"));
    }

    // An empty "exemplo" stands for a model without its own address, for which the page is built
    // from the site address and the code. An empty "abre" means that nothing may open.
    void exemploNoSite_data()
    {
        QTest::addColumn<QString>("exemplo");
        QTest::addColumn<QString>("abre");
        QTest::newRow("do recurso")
            << QString() << "http://127.0.0.1:9/site/imoveis/_modelo/oceano";
        QTest::newRow("do serviço") << "https://vitrine.example/modelo/oceano"
                                    << "https://vitrine.example/modelo/oceano";
        QTest::newRow("que não é página") << "file:///etc/passwd" << QString();
    }
    void exemploNoSite()
    {
        QFETCH(QString, exemplo);
        QFETCH(QString, abre);
        qputenv("VINDARA_SITE_URL", "http://127.0.0.1:9/site");
        if (!exemplo.isEmpty()) {
            QJsonObject o{{"codigo", "oceano"}, {"nome", "Oceano"}, {"exemplo_url", exemplo}};
            // The address is part of the version, so each row has a different one and its
            // catalogue is read instead of a list kept from an earlier row.
            guardar(QStringLiteral("ex-") + exemplo, QJsonDocument(QJsonArray{o}).toJson());
        } else {
            // Empty text is not a readable catalogue, so the list comes from the resource, where
            // "oceano" has no example address.
            guardar(QStringLiteral("recurso"), QByteArray());
        }
        // Both objects exist before the click, since the checks read from them which pages were
        // opened and which messages were shown.
        Navegador navegador;
        Respostas respostas;
        ModeloVitrineDialog d(nullptr, QStringLiteral("oceano"));
        QCOMPARE(d.codigoAtual(), QStringLiteral("oceano"));
        botao(&d, QStringLiteral("Ver exemplo no site"))->click();
        // A refused address must do two things: open nothing and show exactly one message naming
        // the accepted schemes. An accepted one opens once, without any message.
        if (abre.isEmpty()) {
            QVERIFY(navegador.abertos.isEmpty());
            QCOMPARE(respostas.pedidos.size(), 1);
            QVERIFY(respostas.pedidos.first().texto.contains(QStringLiteral("http ou https")));
        } else {
            QCOMPARE(navegador.abertos, QList<QUrl>{QUrl(abre)});
            QVERIFY(respostas.pedidos.isEmpty());
        }
        qunsetenv("VINDARA_SITE_URL");
    }
};

QTEST_MAIN(TstAnunciosModelos)
#include "tst_anuncios_modelos.moc"
