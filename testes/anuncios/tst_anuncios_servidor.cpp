/*
 * Runs the calls that talk to the listings site against a local simulator. The simulator starts
 * once and serves all the tests, while each test row gets its own database and network manager. A
 * typical test seeds rows or settings, puts state or a scripted reply in the simulator, and runs
 * an asynchronous call through a helper that waits for its callback. It then checks the result,
 * the tables, the files on disk and the requests that the simulator logged. The tests of messages,
 * domains and payload only check values and send nothing.
 */
#include "Anuncios.h"
#include "Apoio.h"
#include "ApoioAnuncios.h"
#include "ImagensHostis.h"
#include "LeituraHttp.h"
#include "ModelosDocumento.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace ApoioAnuncios;

namespace {

// What a callback delivered. chegou is apart from ok, so a call that never answered can be told
// from one that answered with a failure. liberado is filled only by conferir.
struct Volta
{
    bool chegou = false;
    bool ok = false;
    bool liberado = false;
    QString mensagem;
};

// A file that can't be opened reads as an empty array, just like an empty file.
QByteArray lerArquivo(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// A vitrine, o estado dos anúncios no site, a retirada, os modelos, as fotos
// que voltam do site e as mensagens de erro, contra o simulador.
class TstAnunciosServidor : public QObject
{
    Q_OBJECT

    std::unique_ptr<Simulador> m_sim;
    std::unique_ptr<Apoio::BancoTeste> m_banco;
    std::unique_ptr<QNetworkAccessManager> m_rede;

    // O anúncio do imóvel 5 publicado no site com uma foto de cada cor.
    void publicarComFotos(const QList<QColor>& cores, QStringList* ids)
    {
        // The source images vanish with this folder when the function returns. The callers go on
        // to use the photos by caminhoFoto, so they rely on the copies that importarFoto made.
        QTemporaryDir origem;
        QVERIFY(vitrinePronta());
        QVERIFY(Apoio::sql("UPDATE imoveis SET cep = '88010001'"));
        Anuncios::Anuncio a = Anuncios::carregar(5);
        // Rent in cents, so 1000.00. It is saved before the photos are imported and before the
        // send, which gets only the property's id and so has to find the listing in the database.
        a.valor_aluguel = 100000;
        QVERIFY(Anuncios::salvar(a));
        // The file is named after its colour: red gives "#ff0000", and without the first character
        // that is ff0000.png. Different colours therefore never overwrite each other.
        for (const QColor& cor : cores)
            ids->append(Anuncios::importarFoto(
                5, arquivoDeImagem(origem.path(), cor.name().mid(1) + ".png", 640, 480, cor)));
        // A failed import leaves an empty id in the list, so one check covers all the photos.
        QVERIFY(!ids->contains(QString()));
        const Volta pub = esperar([this](Anuncios::Resposta r) {
            Anuncios::enviar(m_rede.get(), 5, QStringLiteral("publicado"), std::move(r));
        });
        QVERIFY2(pub.ok, qPrintable(pub.mensagem));
    }

    // Turns a call with a callback into one that returns its result, waiting up to 30 seconds. The
    // result lives in a shared pointer that the callback also holds, so an answer that comes after
    // the wait has ended still writes to valid memory. When time runs out, chegou and ok are false
    // and the message is empty.
    template <typename F> Volta esperar(F chamar)
    {
        auto v = std::make_shared<Volta>();
        chamar([v](bool ok, const QString& m) {
            v->chegou = true;
            v->ok = ok;
            v->mensagem = m;
        });
        Apoio::esperar([v] { return v->chegou; }, 30000);
        return *v;
    }
    // The same wait as in esperar, written out because this callback has a third value, liberado.
    Volta conferir()
    {
        auto v = std::make_shared<Volta>();
        Anuncios::conferir(m_rede.get(), [v](bool ok, bool liberado, const QString& m) {
            v->chegou = true;
            v->ok = ok;
            v->liberado = liberado;
            v->mensagem = m;
        });
        Apoio::esperar([v] { return v->chegou; }, 30000);
        return *v;
    }

private slots:
    // Runs once, before the first init. If the simulator does not start, none of the tests run.
    void initTestCase()
    {
        m_sim = Apoio::iniciarSimulador();
        QVERIFY(m_sim);
    }
    // The order matters: apontar needs the open database and the running simulator, and the
    // property needs the database. Property 5 is the one that the tests below work on.
    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        apontar(*m_banco, *m_sim);
        m_rede = std::make_unique<QNetworkAccessManager>();
        QVERIFY(imovel(5));
    }
    void cleanup()
    {
        // The network manager goes first and takes its pending replies with it, while the database
        // is still there.
        m_rede.reset();
        m_banco.reset();
    }

    void mensagemErro_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("rede");
        QTest::addColumn<QString>("mensagem");
        const QString semConexao = QStringLiteral(
            "Sem conexão com o servidor do Vindara. Confira a internet e tente de novo.");
        // Status 0 stands for no HTTP answer at all. Only then does the message speak of the
        // connection, with the network's reason in brackets if there is one.
        QTest::newRow("sem resposta") << 0 << ""
                                      << "" << semConexao;
        QTest::newRow("sem resposta, com o motivo")
            << 0 << ""
            << "Connection refused"
            << "Sem conexão com o servidor do Vindara (Connection refused). Confira a internet e "
               "tente de novo.";
        QTest::newRow("foto recusada") << 422 << "nao_e_jpeg"
                                       << ""
                                       << "O servidor recusou uma foto (nao_e_jpeg). Tire a foto "
                                          "do anúncio e ponha de novo.";
        // A known code beats the status: by status alone, 404 would give the message that the site
        // does not take listings yet, as in the row with an unknown code below.
        QTest::newRow("código antes do status")
            << 404 << "sem_config"
            << ""
            << "O site ainda não tem a vitrine da imobiliária. Confira os dados em Vitrine... e "
               "publique de novo.";
        QTest::newRow("destaques") << 409 << "destaques_demais"
                                   << ""
                                   << "A vitrine já tem 6 anúncios em destaque (o máximo). Tire "
                                      "o destaque de algum e publique de novo.";
        QTest::newRow("404") << 404 << "outra_coisa"
                             << ""
                             << "O servidor ainda não aceita anúncios (a parte do site está "
                                "sendo feita). Tente mais tarde.";
        // For 401 and 403 the brackets hold the code if there is one, and the status only when
        // there is none.
        QTest::newRow("403 sem código") << 403 << ""
                                        << ""
                                        << "O servidor não aceitou (403).";
        QTest::newRow("401 com código") << 401 << "token_invalido"
                                        << ""
                                        << "O servidor não aceitou (token_invalido).";
        QTest::newRow("500 sem código") << 500 << ""
                                        << ""
                                        << "Não deu certo (500).";
        // With any other status an unknown code is added to the number and does not replace it, so
        // both can be reported.
        QTest::newRow("422 desconhecido") << 422 << "xyz"
                                          << ""
                                          << "Não deu certo (422, xyz).";
    }
    void mensagemErro()
    {
        QFETCH(int, status);
        QFETCH(QString, codigo);
        QFETCH(QString, rede);
        QTEST(Anuncios::mensagemErro(status, codigo, rede), "mensagem");
    }

    // Three cases at once: 5 is known on both sides, 6 only here and 99 only on the site. Just 5
    // may change.
    void conferirCopiaOEstado()
    {
        QVERIFY(Apoio::sql("INSERT INTO anuncios (id_imovel, situacao, codigo) VALUES (5, "
                           "'publicado', 'V1')"));
        QVERIFY(imovel(6));
        QVERIFY(Apoio::sql("INSERT INTO anuncios (id_imovel, situacao, codigo, "
                           "situacao_servidor) VALUES (6, 'publicado', 'V2', 'publicado')"));
        // The list is keyed by the property's id as text. Number 5 carries two reasons on purpose,
        // to show which of them is kept.
        m_sim->estado().insert(QStringLiteral("anuncios.lista"),
            QVariantMap{{"5",
                            QVariantMap{{"codigo", "V1"}, {"url", "http://x/V1"},
                                {"situacao_servidor", "retirado_equipe"},
                                {"retirado_motivo", "fotos_de_outro_imovel"},
                                {"motivo_fora_do_portal", "nao_vale"}, {"no_portal", true}}},
                {"99", QVariantMap{{"codigo", "V9"}, {"situacao_servidor", "publicado"}}}});
        // A successful check and a released client are separate answers: ok must be true here
        // while liberado is false.
        m_sim->estado().insert(QStringLiteral("anuncios.cliente_liberado"), false);
        const Volta v = conferir();
        QVERIFY2(v.ok, qPrintable(v.mensagem));
        QVERIFY(!v.liberado);
        // For 5 the reason for the withdrawal wins over the reason for being off the portal, and
        // the local situacao stays as it was, since the site's state has its own column. For 6
        // nothing changes, although the site's list does not have it.
        QCOMPARE(Apoio::texto("SELECT id_imovel, url, situacao_servidor, no_portal, "
                              "motivo_fora_do_portal, situacao FROM anuncios ORDER BY id_imovel"),
            QStringLiteral("5|http://x/V1|retirado_equipe|1|fotos_de_outro_imovel|publicado\n"
                           "6||publicado|0||publicado"));
        // Still two rows: an id known only to the site must not create a listing here.
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM anuncios").toInt(), 2);
    }

    void conferirQueNaoGravaNaoEhSucesso()
    {
        QVERIFY(Apoio::sql("INSERT INTO anuncios (id_imovel, codigo) VALUES (5, 'V1')"));
        m_sim->estado().insert(QStringLiteral("anuncios.lista"),
            QVariantMap{{"5", QVariantMap{{"codigo", "V1"}, {"situacao_servidor", "publicado"}}}});
        // The site answers well, but the trigger blocks the local update. Reporting success would
        // leave the old state on screen as if it had just been checked.
        QVERIFY(Apoio::sql("CREATE TRIGGER trava BEFORE UPDATE ON anuncios BEGIN "
                           "SELECT RAISE(ABORT, 'disco cheio'); END"));
        const Volta v = conferir();
        QVERIFY(!v.ok);
        QVERIFY2(v.mensagem.contains(QStringLiteral("disco cheio")), qPrintable(v.mensagem));
    }

    void conferirSemResposta()
    {
        // The scripted answer is an empty object with status 500. There is no code in it, so the
        // message shows only the number.
        m_sim->roteirizar(QStringLiteral("/v1/anuncios"), Simulador::Resposta::json({}, 500));
        const Volta v = conferir();
        QVERIFY(!v.ok);
        QCOMPARE(v.mensagem, QStringLiteral("Não deu certo (500)."));
    }

    void tirarDoArSemAnuncioNoSite()
    {
        // Nothing in this test sends the listing to the site; only the local row says that it was
        // published. Taking it down must still succeed, or the row could never become a draft
        // again.
        QVERIFY(Apoio::sql("INSERT INTO anuncios (id_imovel, situacao, codigo, url, titulo, "
                           "enviado_em, no_portal) VALUES (5, 'publicado', 'V1', 'u', 'Fica', "
                           "'2026-01-01 10:00:00', 1)"));
        const Volta v = esperar(
            [this](Anuncios::Resposta r) { Anuncios::tirarDoAr(m_rede.get(), 5, std::move(r)); });
        QVERIFY(v.ok);
        QCOMPARE(v.mensagem,
            QStringLiteral(
                "Anúncio tirado do ar. Os dados e as fotos continuam aqui, para publicar "
                "de novo quando quiser."));
        // What tied the row to the site is cleared (code, address, date sent, portal mark), while
        // the title stays for a later publication.
        QCOMPARE(Apoio::texto("SELECT situacao, codigo, url, enviado_em, no_portal, titulo FROM "
                              "anuncios"),
            QStringLiteral("rascunho||||0|Fica"));
    }

    // A refusal must leave the local row alone. If it became a draft, the listing could still be
    // live while the program showed it as taken down.
    void tirarDoArRecusado()
    {
        QVERIFY(Apoio::sql("INSERT INTO anuncios (id_imovel, situacao) VALUES (5, 'publicado')"));
        m_sim->roteirizar(QStringLiteral("/v1/anuncios/5"), Simulador::Resposta::json({}, 403));
        const Volta v = esperar(
            [this](Anuncios::Resposta r) { Anuncios::tirarDoAr(m_rede.get(), 5, std::move(r)); });
        QVERIFY(!v.ok);
        QCOMPARE(
            Apoio::valor("SELECT situacao FROM anuncios").toString(), QStringLiteral("publicado"));
    }

    void modelos()
    {
        const auto atualizar = [this] {
            return esperar([this](Anuncios::Resposta r) {
                Anuncios::atualizarModelos(m_rede.get(), std::move(r));
            });
        };
        Volta v = atualizar();
        QVERIFY2(v.ok, qPrintable(v.mensagem));
        QCOMPARE(Apoio::cfg(QStringLiteral("anuncio_modelos_versao")), QStringLiteral("1"));
        QVERIFY(Apoio::cfg(QStringLiteral("anuncio_modelos_json")).contains("classico"));

        // A mesma versão: nada se grava.
        QVERIFY(CfgApp::gravar(QStringLiteral("anuncio_modelos_json"), QStringLiteral("[]")));
        // The "[]" was put there as a marker. Had this call written the models again, the marker
        // would be gone.
        v = atualizar();
        QVERIFY(v.ok);
        QCOMPARE(Apoio::cfg(QStringLiteral("anuncio_modelos_json")), QStringLiteral("[]"));

        // A newer version with an empty list is an error, not an update. The stored version stays
        // at 1, so 2 will still count as new on the next call.
        m_sim->estado().insert(QStringLiteral("anuncios.modelos"),
            QVariantMap{{"versao", "2"}, {"modelos", QVariantList()}});
        v = atualizar();
        QVERIFY(!v.ok);
        QCOMPARE(v.mensagem, QStringLiteral("O servidor não mandou nenhum modelo."));
        QCOMPARE(Apoio::cfg(QStringLiteral("anuncio_modelos_versao")), QStringLiteral("1"));
    }

    // Três fotos: uma sem os dois arquivos, outra sem o pequeno; o grande que
    // chega estragado não é gravado.
    void baixarFotos_data()
    {
        // Six files exist after publishing and three are removed, so the message counts to 3. In
        // the second row one of those three arrives damaged.
        QTest::addColumn<bool>("estragar");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("os três") << false << true << "3 arquivo(s) de foto baixado(s).";
        QTest::newRow("grande estragado")
            << true << false << "1 de 3 arquivos não vieram (a foto não está publicada?).";
    }
    void baixarFotos()
    {
        QFETCH(bool, estragar);
        QStringList ids;
        publicarComFotos({QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)}, &ids);
        // A failed check inside the helper only leaves the helper, so the test has to stop itself
        // before it uses ids that may not be there.
        if (QTest::currentTestFailed())
            return;

        // The bytes are kept before the files are removed, to prove later that what came back is
        // identical.
        const QByteArray grande1 = lerArquivo(Anuncios::caminhoFoto(5, ids[1], true));
        const QByteArray pequena1 = lerArquivo(Anuncios::caminhoFoto(5, ids[1], false));
        const QByteArray pequena2 = lerArquivo(Anuncios::caminhoFoto(5, ids[2], false));
        QVERIFY(QFile::remove(Anuncios::caminhoFoto(5, ids[1], true)));
        QVERIFY(QFile::remove(Anuncios::caminhoFoto(5, ids[1], false)));
        QVERIFY(QFile::remove(Anuncios::caminhoFoto(5, ids[2], false)));
        if (estragar)
            m_sim->estado().insert(QStringLiteral("anuncios.corromper"), ids[1]);
        // Publishing also talked to the simulator. Its log is emptied so that the requests below
        // are only those of the download.
        m_sim->limparPedidos();

        const Volta v = esperar(
            [this](Anuncios::Resposta r) { Anuncios::baixarFotos(m_rede.get(), 5, std::move(r)); });
        QTEST(v.ok, "ok");
        QTEST(v.mensagem, "mensagem");
        QStringList pedidos;
        // The last part of the path is the file name, the photo's id followed by -g.jpg or -m.jpg.
        for (const auto& p : m_sim->pedidosEm(QStringLiteral("/site/f/")))
            pedidos.append(p.caminho.section(QLatin1Char('/'), -1));
        // The exact list proves two things: files already on disk are not asked for again, and the
        // order is photo by photo with the large file first.
        QCOMPARE(pedidos, QStringList({ids[1] + "-g.jpg", ids[1] + "-m.jpg", ids[2] + "-m.jpg"}));
        // A damaged file must not be written. It would count as present, and the next download
        // would skip it.
        QCOMPARE(QFile::exists(Anuncios::caminhoFoto(5, ids[1], true)), !estragar);
        if (!estragar)
            QCOMPARE(lerArquivo(Anuncios::caminhoFoto(5, ids[1], true)), grande1);
        // These two come after the damaged one in the order of requests, so one bad file must not
        // stop the rest.
        QCOMPARE(lerArquivo(Anuncios::caminhoFoto(5, ids[1], false)), pequena1);
        QCOMPARE(lerArquivo(Anuncios::caminhoFoto(5, ids[2], false)), pequena2);

        // A vitrine do site mostra o anúncio publicado.
        auto* r = m_rede->get(QNetworkRequest(QUrl(Apoio::cfg("anuncio_url_vitrine"))));
        // The request runs on the event loop, so this macro keeps the loop turning until the reply
        // is complete or its time limit ends.
        QTRY_VERIFY(r->isFinished());
        QVERIFY(r->readAll().contains(ids[0].toLatin1()));
        r->deleteLater();
    }

    // O site que serve, no lugar da foto pequena, uma que diz ter 16000 x 16000
    // pixels, um corpo sem fim, um tamanho enorme ou um gotejamento: nada vai
    // para o disco e a falta é dita, em segundos.
    void baixarFotosHostis_data()
    {
        // Carried as an int, which Qt Test can store in a column without registering the enum, and
        // turned back into the enum before use.
        QTest::addColumn<int>("falha");
        QTest::addColumn<int>("tetoMs"); // 0: o prazo das fotos
        QTest::newRow("bomba de pixels") << int(Simulador::Falha::Nenhuma) << 0;
        QTest::newRow("corpo sem fim") << int(Simulador::Falha::CorpoSemFim) << 0;
        QTest::newRow("tamanho enorme") << int(Simulador::Falha::TamanhoEnorme) << 0;
        // A trickle keeps data coming, so this row leans on the limit for the whole transfer.
        // Lowering it to 800 ms keeps the test short.
        QTest::newRow("gotejamento") << int(Simulador::Falha::Gotejamento) << 800;
    }
    void baixarFotosHostis()
    {
        QFETCH(int, falha);
        QFETCH(int, tetoMs);
        QStringList ids;
        publicarComFotos({QColor(Qt::red)}, &ids);
        if (QTest::currentTestFailed())
            return;
        const QString pequena = Anuncios::caminhoFoto(5, ids[0], false);
        QVERIFY(QFile::remove(pequena));

        // The limit is not tied to an object, so it would stay in force for later tests. The guard
        // puts 0 back even when a failed check returns early.
        LeituraHttp::definirTetoDoPrazo(tetoMs);
        const auto voltar = qScopeGuard([] { LeituraHttp::definirTetoDoPrazo(0); });
        // A header that claims 16000 x 16000 stands for 256 million pixels, about 1 GB at four
        // bytes each once decoded. The size has to be judged before decoding. The other rows send
        // this same body but change how it is delivered.
        Simulador::Resposta r = Simulador::Resposta::texto(
            ImagensHostis::jpegQueDizTer(16000, 16000), 200, "image/jpeg");
        r.falha = Simulador::Falha(falha);
        m_sim->roteirizar(QStringLiteral("/site/f/"), r, 1);
        m_sim->limparPedidos();
        QElapsedTimer relogio;
        relogio.start();
        const Volta v = esperar([this](Anuncios::Resposta volta) {
            Anuncios::baixarFotos(m_rede.get(), 5, std::move(volta));
        });
        QVERIFY(!v.ok);
        QCOMPARE(
            v.mensagem, QStringLiteral("1 de 1 arquivos não vieram (a foto não está publicada?)."));
        // One request only: a failed photo is not asked for again within the same call.
        QCOMPARE(m_sim->pedidosEm(QStringLiteral("/site/f/")).size(), 1);
        QVERIFY(!QFile::exists(pequena));
        // 20 seconds is below the 30 that esperar allows, so the answer must have come from the
        // call itself and not from the wait giving up.
        QVERIFY2(relogio.elapsed() < 20000, qPrintable(QString::number(relogio.elapsed())));
    }

    void baixarSemCodigoOuSemFalta()
    {
        // With no photo rows nothing is missing, so the call succeeds even though the listing has
        // no code.
        Volta v = esperar(
            [this](Anuncios::Resposta r) { Anuncios::baixarFotos(m_rede.get(), 5, std::move(r)); });
        QVERIFY(v.ok);
        QCOMPARE(v.mensagem, QStringLiteral("Todas as fotos já estão neste computador."));
        // Now a photo is listed but has no file, so something is missing and the code is needed.
        // The two results show that missing files are looked at before the code.
        QVERIFY(Apoio::sql("INSERT INTO anuncio_fotos (id_imovel, id) VALUES (5, "
                           "'0123456789abcdef')"));
        v = esperar(
            [this](Anuncios::Resposta r) { Anuncios::baixarFotos(m_rede.get(), 5, std::move(r)); });
        QVERIFY(!v.ok);
        QCOMPARE(v.mensagem,
            QStringLiteral(
                "Este anúncio não está no site (sem código): não há fotos para baixar."));
    }

    void validarDominio_data()
    {
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<QString>("normal");
        QTest::addColumn<bool>("valido");
        QTest::newRow("limpeza") << "  HTTPS://www.Casa-Sol.com.br/imoveis/1..  "
                                 << "casa-sol.com.br" << true;
        QTest::newRow("pontos no fim") << "sol.com.br..."
                                       << "sol.com.br" << true;
        // Empty is valid, because having a domain of one's own is optional.
        QTest::newRow("vazio") << "   "
                               << "" << true;
        // A refused entry still comes back in its cleaned form; only the flag tells that it can't
        // be used.
        QTest::newRow("sem ponto") << "localhost"
                                   << "localhost" << false;
        QTest::newRow("curto") << "a.b"
                               << "a.b" << false;
        QTest::newRow("final com número") << "casa.c0m"
                                          << "casa.c0m" << false;
        // DNS allows 63 characters between two dots, and this part has 64.
        QTest::newRow("rótulo longo")
            << QString(64, 'a') + ".com" << QString(64, 'a') + ".com" << false;
        QTest::newRow("do fornecedor") << "http://WWW.Vitrine.Vindara.Test"
                                       << "vitrine.vindara.test" << false;
        QTest::newRow("subdomínio do fornecedor") << "sol.vindara.test/x"
                                                  << "sol.vindara.test" << false;
        // This ends with the same letters as vindara.test but has no dot before them, so it is
        // another domain. A plain test of the ending would refuse it.
        QTest::newRow("parecido mas não é") << "avindara.test"
                                            << "avindara.test" << true;
    }
    void validarDominio()
    {
        // The supplier's domains come from this setting, a list split by commas. The refusals
        // under vindara.test are judged against it.
        QVERIFY(CfgApp::gravar(QStringLiteral("anuncio_dominios_fornecedor"),
            QStringLiteral("vindara.test, outro.test")));
        QFETCH(QString, entrada);
        // Starts as false, so the rows that expect true also prove that the function sets the
        // flag.
        bool valido = false;
        QTEST(Anuncios::validarDominio(entrada, &valido), "normal");
        QTEST(valido, "valido");
    }

    void payloadVitrine_data()
    {
        QTest::addColumn<QString>("whatsapp");
        QTest::addColumn<QString>("enviado");
        // Only digits are sent: the 11 of the number get 55 in front, which makes 13.
        QTest::newRow("com pontuação") << "(48) 99999-0000"
                                       << "5548999990000";
        // The country code is already there, so it must not be added twice.
        QTest::newRow("com o país") << "+55 48 99999-0000"
                                    << "5548999990000";
        QTest::newRow("vazio") << ""
                               << "55";
    }
    void payloadVitrine()
    {
        Anuncios::Vitrine v;
        QFETCH(QString, whatsapp);
        v.whatsapp = whatsapp;
        const QJsonObject o = Anuncios::payloadVitrine(v);
        QTEST(o.value("whatsapp").toString(), "enviado");
        QCOMPARE(o.value("slug_sugerido").toString(), QString());
        // These two come from the defaults of a new Vitrine: shown on the portal, with forms off.
        QVERIFY(o.value("aparecer_no_portal").toBool());
        QVERIFY(!o.value("formularios").toBool());
    }

    void chavesDaVitrine()
    {
        QVERIFY(Apoio::sql("INSERT INTO meu_cadastro (nome, creci, celular, email) VALUES "
                           "('Sol Imóveis', 'J-1', '48 3333-0000', 'a@sol.com')"));
        bool ok = false;
        Anuncios::Vitrine v = Anuncios::carregarVitrine(&ok, nullptr);
        QVERIFY(ok);
        // No showcase settings have been written by this test, so the name comes from the firm's
        // own record and the rest from defaults.
        QCOMPARE(v.nome, QStringLiteral("Sol Imóveis"));
        QVERIFY(v.portal);
        QVERIFY(!v.formularios);
        QCOMPARE(v.modelo, QStringLiteral("classico"));
        // The portal is on while the key is absent, but the word "true" reads as off. Whoever
        // writes this key by hand must use the form that salvarVitrine writes.
        QVERIFY(CfgApp::gravar(QStringLiteral("anuncio_portal"), QStringLiteral("true")));
        QVERIFY(!Anuncios::carregarVitrine(&ok, nullptr).portal);
        QVERIFY(ok);

        // v was loaded before that key was written, so its portal is still on. Saving it must
        // replace the word with a value that reads back as on.
        v.nome = QStringLiteral("  Sol  ");
        v.dominio = QStringLiteral("WWW.Sol.com.br/");
        QVERIFY(Anuncios::salvarVitrine(v));
        v = Anuncios::carregarVitrine(&ok, nullptr);
        QVERIFY(ok);
        QCOMPARE(v.nome, QStringLiteral("Sol"));
        // The domain is cleaned on saving, the same way as in validarDominio.
        QCOMPARE(v.dominio, QStringLiteral("sol.com.br"));
        QVERIFY(v.portal);
    }

    void enviarVitrineELogotipo()
    {
        QVERIFY(vitrinePronta());
        const auto enviar = [this] {
            return esperar([this](Anuncios::Resposta r) {
                Anuncios::enviarVitrine(m_rede.get(), std::move(r));
            });
        };
        // Sem logotipo e nada enviado antes: um DELETE (404 vale) e a marca "-".
        Volta v = enviar();
        QVERIFY2(v.ok, qPrintable(v.mensagem));
        QCOMPARE(v.mensagem, QStringLiteral("A vitrine foi atualizada no site."));
        QCOMPARE(Apoio::cfg(QStringLiteral("anuncio_logo_enviado")), QStringLiteral("-"));
        // Without a logo the site is still told once, in case it holds an old one. The mark "-"
        // then records that this was done.
        QCOMPARE(m_sim->pedidosEm(QStringLiteral("/v1/anuncios/config/logotipo")).size(), 1);
        QCOMPARE(Apoio::cfg(QStringLiteral("anuncio_dominio")), QString());

        // Logotipo pequeno com transparência: vai como JPEG (o PNG pede 200 pixels).
        QImage logo(150, 100, QImage::Format_ARGB32);
        logo.fill(Qt::transparent);
        QVERIFY(Apoio::sql("INSERT INTO meu_cadastro (nome) VALUES ('Sol')"));
        QVERIFY(ModelosDocumento::gravarLogotipo(ModelosDocumento::imagemParaDataUri(logo)));
        m_sim->limparPedidos();
        v = enviar();
        QVERIFY2(v.ok, qPrintable(v.mensagem));
        auto logos = m_sim->pedidosEm(QStringLiteral("/v1/anuncios/config/logotipo"));
        QCOMPARE(logos.size(), 1);
        QCOMPARE(logos.first().cabecalho("Content-Type"), QByteArray("image/jpeg"));
        // The mark is now a text of 64 characters in place of "-". The next send has to find it
        // unchanged to skip the logo.
        QCOMPARE(Apoio::cfg(QStringLiteral("anuncio_logo_enviado")).size(), 64);

        // Sem mudança: só a vitrine vai.
        m_sim->limparPedidos();
        v = enviar();
        QVERIFY(v.ok);
        // All requests are counted here, not just those for the logo, so a single one means that
        // the logo was left out.
        QCOMPARE(m_sim->pedidos().size(), 1);

        // Recusado pelo site: a vitrine vale, o logotipo fica para a próxima.
        QImage maior(400, 300, QImage::Format_ARGB32);
        // Half transparent and above 200 pixels on both sides, so this one can go as PNG and keep
        // its transparency, unlike the small one before.
        maior.fill(QColor(0, 0, 255, 128));
        QVERIFY(ModelosDocumento::gravarLogotipo(ModelosDocumento::imagemParaDataUri(maior)));
        // Kept before the send, to compare after the refusal.
        const QString marca = Apoio::cfg(QStringLiteral("anuncio_logo_enviado"));
        m_sim->roteirizar(QStringLiteral("/v1/anuncios/config/logotipo"),
            Simulador::Resposta::json({{"erro", "logotipo_grande"}}, 413));
        v = enviar();
        // The showcase itself was accepted, so the call counts as a success and the logo's failure
        // is only told in the message.
        QVERIFY(v.ok);
        QCOMPARE(v.mensagem,
            QStringLiteral("A vitrine foi atualizada no site, mas o logotipo não foi: O logotipo "
                           "ficou grande demais para o site."));
        // The old mark must stay. If the new one were stored now, the next send would take the
        // logo as delivered and never try again.
        QCOMPARE(Apoio::cfg(QStringLiteral("anuncio_logo_enviado")), marca);
        v = enviar();
        QVERIFY(v.ok);
        logos = m_sim->pedidosEm(QStringLiteral("/v1/anuncios/config/logotipo"));
        // The last request is the new attempt, made without any change to the logo, and it goes as
        // PNG.
        QCOMPARE(logos.last().cabecalho("Content-Type"), QByteArray("image/png"));
    }

    void vitrineComDominio()
    {
        QVERIFY(vitrinePronta());
        QVERIFY(CfgApp::gravar(QStringLiteral("anuncio_dominio"), QStringLiteral("sol.com.br")));
        // The mark says that the missing logo was already dealt with, which keeps the logo out of
        // this test.
        QVERIFY(CfgApp::gravar(QStringLiteral("anuncio_logo_enviado"), QStringLiteral("-")));
        Volta v = esperar(
            [this](Anuncios::Resposta r) { Anuncios::enviarVitrine(m_rede.get(), std::move(r)); });
        QVERIFY2(v.ok, qPrintable(v.mensagem));
        // The address with its scheme is stored after a successful send; the test itself wrote
        // only the bare domain.
        QCOMPARE(Apoio::cfg(QStringLiteral("anuncio_dominio_url")),
            QStringLiteral("https://sol.com.br"));

        // From here on the site reports the domain as taken by someone else, and the same send
        // that just worked must fail.
        m_sim->estado().insert(
            QStringLiteral("anuncios.dominios_em_uso"), QStringList{QStringLiteral("sol.com.br")});
        v = esperar(
            [this](Anuncios::Resposta r) { Anuncios::enviarVitrine(m_rede.get(), std::move(r)); });
        QVERIFY(!v.ok);
        // Comparing with mensagemErro checks that status 409 and this code reach it, without
        // repeating the wording here.
        QCOMPARE(v.mensagem, Anuncios::mensagemErro(409, QStringLiteral("dominio_em_uso"), {}));
    }
};

// The macro creates the application object before the slots run; the network manager and the waits
// need its event loop.
QTEST_MAIN(TstAnunciosServidor)
#include "tst_anuncios_servidor.moc"
