/*
 * Tests the service simulator through real HTTP requests. Each network test starts its own
 * simulator, sets routes, scripted answers or state on it, sends requests with one shared network
 * manager, and then compares the reply with what the simulator recorded. A blocking helper turns
 * the asynchronous reply into a plain result; the mailbox test also builds one request by hand
 * because it needs an extra header. The date formatting tests call a static function and need no
 * simulator.
 */
#include "Apoio.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QtTest>

// O simulador é a base de todos os testes de serviço: grava os pedidos e
// devolve respostas roteirizadas por um socket de verdade.
class TstSimulador : public QObject
{
    Q_OBJECT

    struct Resultado
    {
        int status = 0;
        QByteArray corpo;
        // Qt also reports HTTP answers such as 404 or 500 as errors here, so telling a lost
        // connection from a refused request takes the status as well.
        QNetworkReply::NetworkError erro = QNetworkReply::NoError;
        qint64 ms = 0;
    };

    // Sends one request and blocks until it ends, by running a local event loop. The loop also
    // ends on failure, because finished is emitted for errors and timeouts too.
    Resultado pedir(const QString& url, const QByteArray& metodo, const QByteArray& corpo = {},
        int limiteMs = 5000)
    {
        QNetworkRequest req{QUrl(url)};
        req.setRawHeader("X-Teste", "valor 1");
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        // Qt aborts the transfer when no data moves for this long, and the reply then ends with
        // OperationCanceledError. It also keeps a silent server from hanging the loop below.
        req.setTransferTimeout(limiteMs);
        QElapsedTimer t;
        t.start();
        QNetworkReply* r = m_rede.sendCustomRequest(req, metodo, corpo);
        QEventLoop laco;
        // Connecting after sending is fine, since the reply finishes through the event loop, which
        // runs again in exec().
        connect(r, &QNetworkReply::finished, &laco, &QEventLoop::quit);
        laco.exec();
        Resultado res;
        // Without an HTTP answer the attribute is an invalid QVariant, and toInt() makes it 0.
        res.status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        res.corpo = r->readAll();
        res.erro = r->error();
        res.ms = t.elapsed();
        // The reply is handed to the event loop for deletion, so everything the caller needs has
        // been copied into the result by now.
        r->deleteLater();
        return res;
    }

    QNetworkAccessManager m_rede;

private Q_SLOTS:
    void gravaPedidoEUsaRota()
    {
        auto sim = Apoio::iniciarSimulador();
        QVERIFY(sim);
        sim->rota("POST", QStringLiteral("/v1/eco/(\\d+)"),
            [](const Simulador::Pedido& p, const QStringList& cap) {
                // The capture list starts at the first group, not at the whole match: for
                // /v1/eco/42, item 0 is "42".
                return Simulador::Resposta::json(
                    {{"id", cap.value(0)}, {"tamanho", p.corpo.size()}}, 201);
            });
        // The query must not get in the way of the route, and is recorded apart from the path. The
        // body {"a":1} has 7 bytes, the size the route sends back.
        const Resultado r = pedir(sim->url() + "/v1/eco/42?x=1", "POST", "{\"a\":1}");
        QCOMPARE(r.status, 201);
        const QJsonObject o = QJsonDocument::fromJson(r.corpo).object();
        QCOMPARE(o.value("id").toString(), QStringLiteral("42"));
        QCOMPARE(o.value("tamanho").toInt(), 7);

        const auto pedidos = sim->pedidos();
        QCOMPARE(pedidos.size(), 1);
        QCOMPARE(pedidos[0].metodo, QByteArray("POST"));
        QCOMPARE(pedidos[0].caminho, QStringLiteral("/v1/eco/42"));
        QCOMPARE(pedidos[0].consulta.queryItemValue("x"), QStringLiteral("1"));
        // The header was sent as X-Teste; the lookup in lower case must still find it.
        QCOMPARE(pedidos[0].cabecalho("x-teste"), QByteArray("valor 1"));
        QCOMPARE(pedidos[0].corpo, QByteArray("{\"a\":1}"));
    }

    void roteiroVenceRotaEAcaba()
    {
        auto sim = Apoio::iniciarSimulador();
        QVERIFY(sim);
        sim->rota("GET", QStringLiteral("/v1/x"), [](const Simulador::Pedido&, const QStringList&) {
            return Simulador::Resposta::texto("normal");
        });
        // The script wins although the route was registered first, and it is good for one request:
        // the first GET gets 500, the second reaches the route and gets 200.
        sim->roteirizar(QStringLiteral("/v1/"), Simulador::Resposta::texto("falhou", 500), 1);
        QCOMPARE(pedir(sim->url() + "/v1/x", "GET").status, 500);
        const Resultado r = pedir(sim->url() + "/v1/x", "GET");
        QCOMPARE(r.status, 200);
        QCOMPARE(r.corpo, QByteArray("normal"));
        // With the script used up and no route for this path, the simulator answers 404 by itself.
        QCOMPARE(pedir(sim->url() + "/v1/desconhecida", "GET").status, 404);
    }

    void falhasRoteirizadas()
    {
        auto sim = Apoio::iniciarSimulador();
        QVERIFY(sim);

        Simulador::Resposta lenta = Simulador::Resposta::texto("tarde");
        // The delay of 1500 ms is well beyond the client's 300 ms limit, so the client gives up
        // first.
        lenta.atrasoMs = 1500;
        sim->roteirizar(QStringLiteral("/lenta"), lenta);
        Resultado r = pedir(sim->url() + "/lenta", "GET", {}, 300);
        QCOMPARE(r.erro, QNetworkReply::OperationCanceledError);

        Simulador::Resposta derruba;
        derruba.falha = Simulador::Falha::DerrubarConexao;
        // O cliente de rede do Qt repete uma vez um pedido cuja conexão caiu.
        sim->roteirizar(QStringLiteral("/cai"), derruba, -1);
        // The count of -1 must cover the client's repeat too; an ordinary answer to the repeat
        // would bring a status other than 0.
        r = pedir(sim->url() + "/cai", "GET");
        QCOMPARE(r.status, 0);
        QVERIFY(r.erro != QNetworkReply::NoError);

        Simulador::Resposta quebrada;
        quebrada.falha = Simulador::Falha::RespostaQuebrada;
        sim->roteirizar(QStringLiteral("/quebrada"), quebrada);
        r = pedir(sim->url() + "/quebrada", "GET");
        QVERIFY(r.erro != QNetworkReply::NoError);
        // The client may repeat a broken request, so the test asks for at least one record and not
        // for an exact number.
        QVERIFY(sim->pedidosEm(QStringLiteral("/quebrada")).size() >= 1);
    }

    // O que os serviços "mandam" fica na página /caixa-de-email, o mais novo
    // primeiro, escapado, com os links clicáveis.
    void caixaDeEmail()
    {
        auto sim = Apoio::iniciarSimulador();
        QVERIFY(sim);
        Resultado r = pedir(sim->url() + "/caixa-de-email", "GET");
        QCOMPARE(r.status, 200);
        QVERIFY(r.corpo.contains("Nenhum e-mail por enquanto."));

        // Has to be set before the request: the message with the code is expected at this address.
        sim->estado().insert("senha/email", "ana@imob.com.br");
        // Built by hand because the shared helper has no way to add the Authorization header.
        QNetworkRequest req{QUrl(sim->url() + "/v1/consultorio/senha/solicitar")};
        req.setRawHeader("Authorization", "Bearer tk");
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply* resp = m_rede.post(req, QByteArray("{}"));
        QVERIFY(Apoio::esperar([resp] { return resp->isFinished(); }));
        resp->deleteLater();
        // The code is read back from the simulator's state, so the test depends on its length of 6
        // and not on a fixed value.
        const QString codigo = sim->estado().value("senha/codigo").toString();
        QCOMPARE(codigo.size(), 6);
        sim->entregarEmail("<x>@y", "Link & mais", "Veja http://127.0.0.1/a?b=1&c=2 agora");

        const QList<Simulador::Email> caixa = sim->caixaDeEmail();
        QCOMPARE(caixa.size(), 2);
        // The list keeps the order of delivery, oldest first, while the page below shows the
        // newest first.
        QCOMPARE(caixa.first().para, QStringLiteral("ana@imob.com.br"));
        QVERIFY(caixa.first().texto.contains(codigo));
        r = pedir(sim->url() + "/caixa-de-email", "GET");
        QCOMPARE(r.status, 200);
        const QString html = QString::fromUtf8(r.corpo);
        QVERIFY(html.indexOf("Link &amp; mais") < html.indexOf("Código para trocar a senha"));
        QVERIFY(html.contains(codigo));
        QVERIFY(html.contains("&lt;x&gt;@y"));
        // The link ends at the space before "agora", and its & is escaped both in the address and
        // in the visible text.
        QVERIFY(html.contains(
            "<a href=\"http://127.0.0.1/a?b=1&amp;c=2\">http://127.0.0.1/a?b=1&amp;c=2</a> agora"));
    }

    void dataHoraLegivel_data()
    {
        QTest::addColumn<QString>("iso");
        QTest::addColumn<QString>("legivel");
        QTest::newRow("só a data") << "2026-12-27"
                                   << "27/12/2026";
        // Without a zone mark the time is taken as local and shown unshifted.
        QTest::newRow("com hora local") << "2026-12-28T09:00:00"
                                        << "28/12/2026 09:00";
        // Text that can't be read as a date comes back unchanged, and so does an empty one.
        QTest::newRow("não é data") << "amanhã"
                                    << "amanhã";
        QTest::newRow("vazio") << ""
                               << "";
    }
    void dataHoraLegivel()
    {
        QFETCH(QString, iso);
        QFETCH(QString, legivel);
        QCOMPARE(Simulador::dataHoraLegivel(iso), legivel);
        // Em UTC, na hora local da máquina.
        const QDateTime utc(QDate(2026, 12, 28), QTime(9, 0), Qt::UTC);
        // The expected text is computed with the machine's own zone, so the test passes anywhere:
        // at UTC-3, 09:00Z reads 28/12/2026 06:00.
        QCOMPARE(Simulador::dataHoraLegivel(QStringLiteral("2026-12-28T09:00:00Z")),
            utc.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    }
};

// Networking needs an event loop but no window, so this runs without a display.
QTEST_GUILESS_MAIN(TstSimulador)
#include "tst_simulador.moc"
