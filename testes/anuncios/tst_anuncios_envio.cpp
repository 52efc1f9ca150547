/*
 * Publishes property 5 through Anuncios::enviar against a local simulator and judges the result by
 * the answer given to the callback, the requests the simulator recorded and what stayed in the
 * database. The simulator lives for the whole class, while init() builds a new database, ad, pair
 * of photos and network manager for each run and clears what the simulator kept about ads. A test
 * then alters rows or simulator state and calls publicar(), or comecar() when it has to act while
 * the publication is still under way.
 */
#include "Anuncios.h"
#include "Apoio.h"
#include "ApoioAnuncios.h"
#include "OkExigido.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>

using namespace ApoioAnuncios;

namespace {

struct Desfecho
{
    // Counts the answers instead of flagging one, so a repeated answer shows up as 2.
    int vezes = 0;
    bool ok = false;
    QString mensagem;
};

// A body that is not a JSON object gives an empty object; its keys then read as empty strings or
// 0, so a comparison with an empty value doesn't prove that the key was sent.
QJsonObject corpo(const Simulador::Pedido& p)
{
    return QJsonDocument::fromJson(p.corpo).object();
}

} // namespace

// A publicação de ponta a ponta no simulador do fornecedor: o que falta, as
// fotos que sobem, a foto do corretor, o corpo do anúncio, as falhas e a rede
// que some no meio, sempre com uma resposta só.
class TstAnunciosEnvio : public QObject
{
    Q_OBJECT

    std::unique_ptr<Simulador> m_sim;
    // Has to exist before apontar(), which hands its folder to the token store, and is replaced
    // for every run so rows don't leak between tests.
    std::unique_ptr<Apoio::BancoTeste> m_banco;
    // Holds the source images that init() draws and passes to importarFoto.
    std::unique_ptr<QTemporaryDir> m_origem;
    // Held by pointer so that a test can destroy it halfway through a publication, which is how
    // redeQueSomeNoMeio makes the network vanish.
    std::unique_ptr<QNetworkAccessManager> m_rede;
    // Names returned by importarFoto, empty when the import fails. They reappear as the last part
    // of the upload paths, which is what subidas() relies on.
    QString m_fotoA, m_fotoB;

    // Starts the publication and returns without waiting, so the caller can look at the state
    // before the answer or cut the network.
    std::shared_ptr<Desfecho> comecar(const QString& situacao = QStringLiteral("publicado"))
    {
        // The callback owns a share of the result, so an answer that comes after the test function
        // has returned still writes to live memory.
        auto d = std::make_shared<Desfecho>();
        Anuncios::enviar(m_rede.get(), 5, situacao, [d](bool ok, const QString& m) {
            ++d->vezes;
            d->ok = ok;
            d->mensagem = m;
        });
        return d;
    }
    // Waits up to 30 seconds for the first answer and returns a copy, which later answers don't
    // change. On a timeout the copy keeps vezes 0, ok false and an empty message. A test that
    // watches for a second answer has to keep the pointer from comecar() instead.
    Desfecho publicar(const QString& situacao = QStringLiteral("publicado"))
    {
        const auto d = comecar(situacao);
        Apoio::esperar([d] { return d->vezes > 0; }, 30000);
        return *d;
    }
    // Shortens each upload to the photo name plus its size: a path ending in /fotos/abc with
    // tamanho=grande becomes "abc g", and any other size becomes "abc m". The order of the
    // requests is kept, because the tests compare whole lists.
    QStringList subidas() const
    {
        QStringList r;
        for (const auto& p : m_sim->pedidosEm(QStringLiteral("/v1/anuncios/5/fotos/")))
            r.append(p.caminho.section(QLatin1Char('/'), -1)
                + (p.consulta.queryItemValue(QStringLiteral("tamanho")) == QLatin1String("grande")
                        ? QStringLiteral(" g")
                        : QStringLiteral(" m")));
        return r;
    }
    QList<Simulador::Pedido> pedidosDoCorretor() const
    {
        return m_sim->pedidosEm(QStringLiteral("/v1/anuncios/corretores/"));
    }
    // The search by path also brings the photo uploads under the same address, so method and exact
    // path are checked again. The last match wins, which matters when a test publishes twice. With
    // no match the result is a blank request with an empty caminho.
    Simulador::Pedido ultimoAnuncio() const
    {
        Simulador::Pedido r;
        for (const auto& p : m_sim->pedidosEm(QStringLiteral("/v1/anuncios/5")))
            if (p.metodo == "PUT" && p.caminho == QLatin1String("/v1/anuncios/5"))
                r = p;
        return r;
    }
    // Creates person 12 as a broker with a photo and links the ad to them. It has to run after
    // init() has saved the ad, since it updates that row. noSite decides whether the photo may be
    // shown on the site.
    void corretor(bool noSite)
    {
        QImage im(900, 600, QImage::Format_RGB32);
        im.fill(Qt::gray);
        QByteArray png;
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        im.save(&b, "png");
        QVERIFY(Apoio::sql("INSERT INTO pessoas (id, nome, celular) VALUES (12, 'Bia Corretora', "
                           "'(48) 98888-7777')"));
        QVERIFY(Apoio::sql("INSERT INTO pessoa_papeis (id_pessoa, papel, registro) VALUES (12, "
                           "'corretor', '1234-F')"));
        QVERIFY(Apoio::sql("INSERT INTO pessoa_foto (id_pessoa, foto_b64, mostrar_no_site) "
                           "VALUES (12, ?, ?)",
            {QString::fromLatin1(png.toBase64()), noSite ? 1 : 0}));
        // No WHERE is needed: the ad saved by init() is the only row at this point.
        QVERIFY(Apoio::sql("UPDATE anuncios SET id_corretor = 12, corretor_creci = '1234-F'"));
    }

private slots:
    void initTestCase()
    {
        m_sim = Apoio::iniciarSimulador();
        QVERIFY(m_sim);
    }

    // The order matters: the database opens first, apontar() then uses its folder and sets the
    // simulator addresses, and the property and shop window data are in place before the ad is
    // loaded, saved and given photos. The outcome is an ad that can be published as it stands, so
    // each test only has to spoil or add one thing.
    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        apontar(*m_banco, *m_sim);
        m_rede = std::make_unique<QNetworkAccessManager>();
        m_origem = std::make_unique<QTemporaryDir>();

        QVERIFY(imovel(5, QStringLiteral("apartamento"), QStringLiteral("Centro"),
            QStringLiteral("Florianópolis"), QStringLiteral("88010-001")));
        QVERIFY(vitrinePronta());
        Anuncios::Anuncio a = Anuncios::carregar(5);
        a.valor_aluguel = 150000;
        QVERIFY(Anuncios::salvar(a));
        QString erro;
        m_fotoA = Anuncios::importarFoto(
            5, arquivoDeImagem(m_origem->path(), "a.png", 800, 600, Qt::red), &erro);
        QVERIFY2(!m_fotoA.isEmpty(), qPrintable(erro));
        m_fotoB = Anuncios::importarFoto(
            5, arquivoDeImagem(m_origem->path(), "b.png", 800, 600, Qt::green), &erro);
        QVERIFY2(!m_fotoB.isEmpty(), qPrintable(erro));
    }

    // The network manager goes first, so whatever is still in flight ends while the database is
    // open.
    void cleanup()
    {
        m_rede.reset();
        m_origem.reset();
        m_banco.reset();
    }

    void faltaTudoENadaVai()
    {
        // An empty city makes imovel() store an empty state as well, which is why the message
        // below asks for both.
        QVERIFY(imovel(6, QStringLiteral("casa"), QString(), QString()));
        // A title made only of blanks has to count as missing, just like the blank company name
        // below.
        QVERIFY(Apoio::sql("INSERT INTO anuncios (id_imovel, titulo) VALUES (6, '  ')"));
        QVERIFY(CfgApp::gravar(QStringLiteral("anuncio_nome"), QStringLiteral(" ")));
        // This number lacks the area code in parentheses that vitrinePronta() includes, and the
        // message treats it as missing.
        QVERIFY(CfgApp::gravar(QStringLiteral("anuncio_whatsapp"), QStringLiteral("99999-0000")));
        // Calls enviar directly because comecar() is tied to property 5.
        auto d = std::make_shared<Desfecho>();
        Anuncios::enviar(
            m_rede.get(), 6, QStringLiteral("publicado"), [d](bool ok, const QString& m) {
                ++d->vezes;
                d->ok = ok;
                d->mensagem = m;
            });
        QTRY_COMPARE(d->vezes, 1);
        QVERIFY(!d->ok);
        QCOMPARE(d->mensagem,
            QStringLiteral("Falta o título, o valor do aluguel, pelo menos uma foto, a cidade e a "
                           "UF no cadastro do imóvel, o nome da imobiliária (Vitrine), o WhatsApp "
                           "de contato (Vitrine)."));
        // What is missing is found before any request, so the simulator sees nothing.
        QVERIFY(m_sim->pedidos().isEmpty());
    }

    void arquivoDeFotoFaltando()
    {
        // The photo stays listed in the ad and only one of its files disappears; that alone has to
        // stop the publication before the first request.
        QVERIFY(QFile::remove(Anuncios::caminhoFoto(5, m_fotoB, false)));
        const Desfecho d = publicar();
        QVERIFY(!d.ok);
        QCOMPARE(d.mensagem,
            QStringLiteral("Falta os arquivos de algumas fotos (use \"Baixar as fotos do site\" ou "
                           "ponha as fotos de novo)."));
        QVERIFY(m_sim->pedidos().isEmpty());
    }

    void publicaEPausa()
    {
        Desfecho d = publicar();
        QCOMPARE(d.vezes, 1);
        QVERIFY2(d.ok, qPrintable(d.mensagem));
        QCOMPARE(d.mensagem, QStringLiteral("Anúncio publicado."));
        // Both sizes of the first photo go up before the second photo starts, the large one ahead
        // of the small one.
        QCOMPARE(subidas(),
            QStringList({m_fotoA + " g", m_fotoA + " m", m_fotoB + " g", m_fotoB + " m"}));
        const Anuncios::Anuncio a = Anuncios::carregar(5);
        QCOMPARE(a.situacao, QStringLiteral("publicado"));
        QCOMPARE(a.codigo, QStringLiteral("V1001"));
        // This code wasn't in the ad that init() saved; it comes from the lookup by CEP during the
        // publication and is stored for the next one.
        QCOMPARE(a.codigo_ibge, QStringLiteral("4205407"));
        QCOMPARE(a.situacao_servidor, QStringLiteral("publicado"));
        QVERIFY(!a.enviado_em.isEmpty());
        QCOMPARE(Apoio::cfg(QStringLiteral("anuncio_slug")), QStringLiteral("imobiliaria-sol"));
        QCOMPARE(m_sim->estado().value("anuncios.token").toString(), QStringLiteral("tk-anuncios"));
        QCOMPARE(m_sim->estado().value("anuncios.instalacao").toString().size(), 36);

        // Publicar de novo: nada de foto, só vitrine, estado, anúncio e conferência.
        m_sim->limparPedidos();
        d = publicar(QStringLiteral("pausado"));
        QCOMPARE(d.mensagem, QStringLiteral("Anúncio pausado: saiu das vitrines."));
        QStringList pedidos;
        for (const auto& p : m_sim->pedidos())
            pedidos.append(QString::fromLatin1(p.metodo) + QLatin1Char(' ') + p.caminho);
        // The first GET shows which photos the site already holds, so none go up again; the second
        // reads the state back after the PUT. No CEP request appears either, because the first
        // publication stored the municipality code.
        QCOMPARE(pedidos,
            QStringList({"PUT /v1/anuncios/config", "GET /v1/anuncios", "PUT /v1/anuncios/5",
                "GET /v1/anuncios"}));
        QCOMPARE(Anuncios::carregar(5).situacao, QStringLiteral("pausado"));
    }

    // O site tem só o grande de A: sobem o pequeno de A e os dois de B.
    void sobeSoOQueOSiteNaoTem()
    {
        QVariantMap fotos;
        // The simulator keys a stored photo by property, name and size. One byte is enough as
        // content, so the decision to skip an upload rests on the photo being listed and not on
        // its bytes.
        fotos.insert(QStringLiteral("5/") + m_fotoA + QStringLiteral("/grande"), QByteArray("x"));
        m_sim->estado().insert(QStringLiteral("anuncios.fotos"), fotos);
        const Desfecho d = publicar();
        QVERIFY2(d.ok, qPrintable(d.mensagem));
        QCOMPARE(subidas(), QStringList({m_fotoA + " m", m_fotoB + " g", m_fotoB + " m"}));
    }

    void fotoDoCorretor_data()
    {
        QTest::addColumn<bool>("temCorretor");
        QTest::addColumn<bool>("noSite"); // a foto pode ir ao site
        QTest::addColumn<QString>("siteTem"); // "": não; "igual": a mesma, em maiúsculas
        QTest::addColumn<QString>("pedido"); // "" nenhum, "PUT", "DELETE"
        QTest::newRow("nova vai") << true << true << ""
                                  << "PUT";
        QTest::newRow("a mesma, noutra caixa") << true << true << "igual"
                                               << "";
        QTest::newRow("outra no site") << true << true << "outra"
                                       << "PUT";
        QTest::newRow("desmarcada sai do site") << true << false << "outra"
                                                << "DELETE";
        QTest::newRow("desmarcada, site sem") << true << false << ""
                                              << "";
        // The site still has a photo for broker 12, but the ad names no broker, so nothing is sent
        // or deleted.
        QTest::newRow("sem corretor") << false << false << "outra"
                                      << "";
    }
    // Sets up the broker and the digest the site claims to have, publishes, and then expects at
    // most one request about the broker: PUT when the digests differ, DELETE when the photo may no
    // longer be shown, and none when both sides already agree.
    void fotoDoCorretor()
    {
        QFETCH(bool, temCorretor);
        QFETCH(bool, noSite);
        QFETCH(QString, siteTem);
        QFETCH(QString, pedido);
        if (temCorretor)
            corretor(noSite);
        if (!siteTem.isEmpty()) {
            // "igual" is the SHA-256 of the very bytes fotoDoCorretor returns, written in
            // uppercase hex, so the comparison has to ignore case or the same photo would go up
            // again. "00ff" can't match, as a SHA-256 digest has 64 hex digits.
            const QString digest = siteTem == QLatin1String("igual")
                ? QString::fromLatin1(QCryptographicHash::hash(
                    Anuncios::fotoDoCorretor(12, OkExigido()), QCryptographicHash::Sha256)
                                          .toHex()
                                          .toUpper())
                : QStringLiteral("00ff");
            m_sim->estado().insert(
                QStringLiteral("anuncios.corretores"), QVariantMap{{QStringLiteral("12"), digest}});
        }
        const Desfecho d = publicar();
        QVERIFY2(d.ok, qPrintable(d.mensagem));
        const auto pedidos = pedidosDoCorretor();
        QCOMPARE(pedidos.size(), pedido.isEmpty() ? 0 : 1);
        if (!pedido.isEmpty()) {
            QCOMPARE(QString::fromLatin1(pedidos.first().metodo), pedido);
            QCOMPARE(pedidos.first().caminho, QStringLiteral("/v1/anuncios/corretores/12/foto"));
        }
        if (pedido == QLatin1String("PUT")) {
            // The upper limit is 200 × 1024 = 204800 bytes.
            QVERIFY(pedidos.first().corpo.size() <= 204800);
            // The source is 900 × 600; brought down to a width of 800, its height becomes 600 ×
            // 800 / 900 = 533.3, cut to 533.
            QCOMPARE(QImage::fromData(pedidos.first().corpo).size(), QSize(800, 533));
        }
        const QJsonObject o = corpo(ultimoAnuncio());
        // "(48) 98888-7777" loses its punctuation and gains the country code 55, giving
        // 5548988887777. Without a broker the field reads as empty.
        QCOMPARE(o.value("corretor_whatsapp").toString(),
            temCorretor ? QStringLiteral("5548988887777") : QString());
        QCOMPARE(o.value("corretor_creci").toString(),
            temCorretor ? QStringLiteral("1234-F") : QString());
    }

    // A foto do corretor que não se lê para a publicação: nem sai do site, nem o
    // anúncio vai sem ela.
    void fotoDoCorretorNaoLida_data()
    {
        QTest::addColumn<bool>("siteTem");
        QTest::newRow("o site tem uma") << true;
        QTest::newRow("o site não tem") << false;
    }
    void fotoDoCorretorNaoLida()
    {
        QFETCH(bool, siteTem);
        corretor(true);
        if (siteTem)
            m_sim->estado().insert(QStringLiteral("anuncios.corretores"),
                QVariantMap{{QStringLiteral("12"), QStringLiteral("00ff")}});
        // Dropping the column makes the read fail instead of finding no photo. The two must not be
        // confused: a failure taken for "no photo" would send a DELETE when the site has one. It
        // comes after corretor(), whose INSERT needs the column.
        QVERIFY(
            Apoio::tirarColuna(QStringLiteral("pessoa_foto"), QStringLiteral("mostrar_no_site")));
        const Desfecho d = publicar();
        QCOMPARE(d.vezes, 1);
        QVERIFY(!d.ok);
        QVERIFY2(d.mensagem.startsWith(QStringLiteral(
                     "Não foi possível ler a foto do corretor; o anúncio não foi enviado.")),
            qPrintable(d.mensagem));
        QVERIFY(pedidosDoCorretor().isEmpty());
        // This search covers the photos of the ad as well as the ad itself, so no upload happened
        // either.
        QVERIFY(m_sim->pedidosEm(QStringLiteral("/v1/anuncios/5")).isEmpty());
    }

    void corpoDoAnuncio()
    {
        // Turns the ad into a sale with the rent at 0 and a price with one decimal, to show that
        // amounts travel as text with two decimals: 0 becomes "0.00" and 450000.5 becomes
        // "450000.50".
        QVERIFY(Apoio::sql("UPDATE anuncios SET negocio = 'venda', valor_aluguel = 0, "
                           "valor_venda = '450000.5', pacote_venda = 'com móveis', "
                           "mostrar_endereco = 1"));
        // These values sit outside what the body may carry: a latitude with seven decimals, a
        // progress above 100 and a list with an empty item in the middle.
        QVERIFY(Apoio::sql("UPDATE imoveis SET latitude = -27.1234567, longitude = -48.5, "
                           "complemento = 'ap 3', situacao_obra = 'em_obra', obra_pct = 140, "
                           "aceita = 'financiamento,,fgts'"));
        Desfecho d = publicar();
        QVERIFY2(d.ok, qPrintable(d.mensagem));
        QJsonObject o = corpo(ultimoAnuncio());
        QCOMPARE(o.value("valor_aluguel").toString(), QStringLiteral("0.00"));
        QCOMPARE(o.value("valor_venda").toString(), QStringLiteral("450000.50"));
        QCOMPARE(o.value("pacote_venda").toString(), QStringLiteral("com móveis"));
        // Rounded to six decimals: -27.1234567 becomes -27.123457.
        QCOMPARE(o.value("latitude").toDouble(), -27.123457);
        // Street, number and complement are joined into one line; the ad has mostrar_endereco
        // switched on above.
        QCOMPARE(o.value("endereco").toString(), QStringLiteral("Rua A, 10 - ap 3"));
        // The stored 140 is capped at 100.
        QCOMPARE(o.value("obra_pct").toInt(), 100);
        QCOMPARE(o.value("aceita").toArray(), QJsonArray({"financiamento", "fgts"}));
        QCOMPARE(o.value("codigo_ibge").toString(), QStringLiteral("4205407"));
        QCOMPARE(o.value("quartos").toInt(), 2);
        QCOMPARE(o.value("area_m2").toString(), QStringLiteral("55.50"));
        const QJsonArray fotos = o.value("fotos").toArray();
        QCOMPARE(fotos.size(), 2);
        QCOMPARE(fotos.at(0).toObject().value("ordem").toInt(), 1);
        // The first photo in order is the cover.
        QVERIFY(fotos.at(0).toObject().value("capa").toBool());

        // Both coordinates at 0 stand for no location, so the keys have to be left out instead of
        // placing the property at 0, 0.
        QVERIFY(Apoio::sql("UPDATE imoveis SET latitude = 0, longitude = 0"));
        // Only the kind of deal and the rent change here; the row still holds the sale price and
        // package. The body must blank them out, so that data from an earlier sale doesn't reach a
        // rental ad.
        QVERIFY(Apoio::sql("UPDATE anuncios SET negocio = 'aluguel', valor_aluguel = 1200"));
        d = publicar();
        QVERIFY2(d.ok, qPrintable(d.mensagem));
        o = corpo(ultimoAnuncio());
        QVERIFY(!o.contains("latitude"));
        QVERIFY(!o.contains("longitude"));
        QCOMPARE(o.value("valor_venda").toString(), QStringLiteral("0.00"));
        QCOMPARE(o.value("pacote_venda").toString(), QString());
    }

    void leituraQueFalhaNaoPublica_data()
    {
        QTest::addColumn<QString>("comando");
        QTest::addColumn<QString>("motivo");
        const QString imovel = QStringLiteral("Não foi possível ler o cadastro do imóvel; o "
                                              "anúncio não foi enviado.");
        const QString inteiro = QStringLiteral("Não foi possível ler o anúncio inteiro; o anúncio "
                                               "não foi enviado.");
        // Each row renames a column or table used by a different read, so that read fails with an
        // SQL error while the others still work. The expected text depends on whether the property
        // record or the ad itself couldn't be read.
        QTest::newRow("o endereço do imóvel")
            << "ALTER TABLE imoveis RENAME COLUMN bairro TO bairro_fora" << imovel;
        QTest::newRow("as medidas do imóvel")
            << "ALTER TABLE imoveis RENAME COLUMN frente_m TO frente_fora" << imovel;
        QTest::newRow("as características")
            << "ALTER TABLE imovel_caracteristicas RENAME TO caracteristicas_fora" << imovel;
        QTest::newRow("os quartos do anúncio")
            << "ALTER TABLE imoveis RENAME COLUMN quartos TO quartos_fora" << inteiro;
        QTest::newRow("as fotos do anúncio")
            << "ALTER TABLE anuncio_fotos RENAME TO anuncio_fotos_fora" << inteiro;
        QTest::newRow("a linha do anúncio")
            << "ALTER TABLE anuncios RENAME COLUMN destaque TO destaque_fora" << inteiro;
    }
    // O anúncio não vai ao site (nem é gravado) com o imóvel em branco, sem as
    // características ou com os padrões no lugar do que não leu: a publicação
    // para e diz.
    void leituraQueFalhaNaoPublica()
    {
        // Runs the command after init() has saved everything, so the data is intact and only
        // reading it fails.
        QFETCH(QString, comando);
        QFETCH(QString, motivo);
        // With the municipality code already stored, the lookup by CEP plays no part in the
        // result.
        QVERIFY(Apoio::sql("UPDATE anuncios SET codigo_ibge = '4205407'"));
        QVERIFY(Apoio::sql(comando));
        const Desfecho d = publicar();
        QVERIFY(!d.ok);
        QVERIFY2(d.mensagem.startsWith(motivo), qPrintable(d.mensagem));
        // The blank request from ultimoAnuncio() means that no PUT of the ad went out.
        QCOMPARE(ultimoAnuncio().caminho, QString());
    }

    void falhaNaSubidaGuardaALinha()
    {
        // Scripted refusal for the upload; the code in "erro" has to reappear in the message shown
        // to the user.
        Simulador::Resposta r = Simulador::Resposta::json({{"erro", "foto_grande"}}, 413);
        m_sim->roteirizar(QStringLiteral("/v1/anuncios/5/fotos/"), r);
        const Desfecho d = publicar();
        QVERIFY(!d.ok);
        QCOMPARE(d.mensagem,
            QStringLiteral("O servidor recusou uma foto (foto_grande). Tire a foto do anúncio e "
                           "ponha de novo."));
        // The first refusal ends the publication: the other three files of the two photos are not
        // tried.
        QCOMPARE(subidas().size(), 1);
        // The lookup had already run, which is why its code can be found in the row below although
        // the publication failed.
        QVERIFY(m_sim->pedidosEm(QStringLiteral("/cep/")).size() == 1);
        const Anuncios::Anuncio a = Anuncios::carregar(5);
        QCOMPARE(a.situacao, QStringLiteral("rascunho"));
        QCOMPARE(a.codigo, QString());
        QCOMPARE(a.codigo_ibge, QStringLiteral("4205407")); // o que a busca achou fica
    }

    void ibgeGuardadoNaoBusca()
    {
        // Differs from the 4205407 that the simulator gives for this CEP, so the body shows which
        // of the two was used.
        QVERIFY(Apoio::sql("UPDATE anuncios SET codigo_ibge = '4217204'"));
        const Desfecho d = publicar();
        QVERIFY2(d.ok, qPrintable(d.mensagem));
        QVERIFY(m_sim->pedidosEm(QStringLiteral("/cep/")).isEmpty());
        QCOMPARE(corpo(ultimoAnuncio()).value("codigo_ibge").toString(), QStringLiteral("4217204"));
    }

    void cepCurtoNaoBuscaENaoPublica()
    {
        // Seven digits instead of eight: the lookup is skipped, and without a municipality the
        // publication stops before photos and ad.
        QVERIFY(Apoio::sql("UPDATE imoveis SET cep = '8801000'"));
        const Desfecho d = publicar();
        QVERIFY(!d.ok);
        QCOMPARE(d.mensagem,
            QStringLiteral("Não achei o município do imóvel pelo CEP. Confira o CEP no cadastro do "
                           "imóvel (Imóveis) e tente de novo."));
        QVERIFY(m_sim->pedidosEm(QStringLiteral("/cep/")).isEmpty());
        QVERIFY(m_sim->pedidosEm(QStringLiteral("/v1/anuncios/5")).isEmpty());
    }

    // O site aceitou, mas o computador não anotou: não é sucesso.
    void anotacaoQueFalhaNaoEhSucesso()
    {
        // The trigger fires only for an UPDATE that sets situacao, so writes to other columns
        // still work and the failure falls on noting down the new state. ABORT undoes that
        // statement, and the ad stays a draft here while the site already has it.
        QVERIFY(Apoio::sql("CREATE TRIGGER trava BEFORE UPDATE OF situacao ON anuncios BEGIN "
                           "SELECT RAISE(ABORT, 'disco cheio'); END"));
        const Desfecho d = publicar();
        QVERIFY(!d.ok);
        QVERIFY2(d.mensagem.startsWith(QStringLiteral("O site já tem o anúncio, mas este "
                                                      "computador não conseguiu anotar isso. "
                                                      "Publique de novo.")),
            qPrintable(d.mensagem));
        QCOMPARE(Anuncios::carregar(5).situacao, QStringLiteral("rascunho"));
    }

    void semTokenNaoVai()
    {
        // Replaces the token set by apontar() with an empty one; the next init() puts it back.
        CofreToken::configurar(
            QStringLiteral("Vindara"), m_banco->pasta().raiz(), [] { return QString(); },
            [](const QString&) {});
        // A recusa é na hora, mas a resposta só vem depois que enviar() voltou.
        const auto d = comecar();
        QCOMPARE(d->vezes, 0);
        QTRY_COMPARE(d->vezes, 1);
        QVERIFY(!d->ok);
        QCOMPARE(d->mensagem, QStringLiteral("O servidor não aceitou (token_ausente)."));
    }

    // A rede some em cada passo: uma resposta só, e nada depois dela.
    void redeQueSomeNoMeio_data()
    {
        QTest::addColumn<QString>("pedido"); // o que demora
        QTest::addColumn<int>("vez"); // em que vez dele a rede some
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("vitrine") << "PUT /v1/anuncios/config" << 1 << false << "Cancelado.";
        QTest::newRow("CEP") << "GET /cep/ws/88010001/json/" << 1 << false << "Cancelado.";
        QTest::newRow("estado") << "GET /v1/anuncios" << 1 << false << "Cancelado.";
        // A path that ends in a slash is matched as a prefix, because photo names change from run
        // to run. The cut comes at the second upload, with one already answered.
        QTest::newRow("foto") << "PUT /v1/anuncios/5/fotos/" << 2 << false << "Cancelado.";
        QTest::newRow("corretor") << "PUT /v1/anuncios/corretores/12/foto" << 1 << false
                                  << "Cancelado.";
        QTest::newRow("anúncio") << "PUT /v1/anuncios/5" << 1 << false << "Cancelado.";
        // The same request as in the "estado" row, but its second occurrence, after the site has
        // accepted the ad. Losing the network there no longer undoes the result, so ok is true and
        // the message empty.
        QTest::newRow("conferência") << "GET /v1/anuncios" << 2 << true << "";
    }
    void redeQueSomeNoMeio()
    {
        QFETCH(QString, pedido);
        QFETCH(int, vez);
        // Without a broker photo to send, the "corretor" row would wait for a request that never
        // comes.
        corretor(true);
        QVariantMap atrasos;
        // Tested before the slash check below, because the CEP path ends in a slash too and would
        // otherwise delay the photos instead.
        if (pedido.startsWith(QLatin1String("GET /cep/"))) {
            Simulador::Resposta r = Simulador::Resposta::json({{"ibge", "4205407"}});
            r.atrasoMs = 5000;
            m_sim->roteirizar(QStringLiteral("/cep/"), r);
        } else if (pedido.endsWith(QLatin1Char('/'))) {
            Simulador::Resposta r = Simulador::Resposta::texto(QByteArray(), 201, QByteArray());
            r.atrasoMs = 5000;
            // Four replies cover two photos in two sizes.
            m_sim->roteirizar(QStringLiteral("/v1/anuncios/5/fotos/"), r, 4);
        } else {
            // The other steps keep the usual replies of the simulator and are only held back,
            // keyed by method and path.
            atrasos.insert(pedido, 5000);
        }
        m_sim->estado().insert(QStringLiteral("anuncios.atrasos"), atrasos);
        const QString metodo = pedido.section(QLatin1Char(' '), 0, 0);
        const QString caminho = pedido.section(QLatin1Char(' '), 1);
        // Counts how often the chosen request has reached the simulator, so the network is cut
        // while that request awaits its delayed reply and not before it was sent.
        const auto vistos = [&] {
            int n = 0;
            for (const auto& p : m_sim->pedidos())
                if (QString::fromLatin1(p.metodo) == metodo
                    && (caminho.endsWith(QLatin1Char('/')) ? p.caminho.startsWith(caminho)
                                                           : p.caminho == caminho))
                    ++n;
            return n;
        };
        const auto d = comecar();
        // In the "conferência" row the first GET is held for 5 seconds as well, so the limit has
        // to leave room for both.
        QVERIFY(Apoio::esperar([&] { return vistos() >= vez; }, 20000));
        QCOMPARE(d->vezes, 0);
        // Destroying the manager ends its pending replies; the publication still has to give its
        // one answer.
        m_rede.reset();
        QTRY_COMPARE(d->vezes, 1);
        QTEST(d->ok, "ok");
        QTEST(d->mensagem, "mensagem");

        // Outra publicação inteira depois: a primeira não responde de novo.
        m_sim->estado().remove(QStringLiteral("anuncios.atrasos"));
        m_sim->limparRoteiro();
        // The old manager is gone, so the next publication needs a new one.
        m_rede = std::make_unique<QNetworkAccessManager>();
        const Desfecho outra = publicar();
        QVERIFY2(outra.ok, qPrintable(outra.mensagem));
        // The first callback still writes to d, so an answer arriving late, during the second
        // publication, would raise this to 2.
        QCOMPARE(d->vezes, 1);
    }
};

QTEST_MAIN(TstAnunciosEnvio)
#include "tst_anuncios_envio.moc"
