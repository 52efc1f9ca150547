/*
 * Checks the helpers of the note client: service addresses and requests, HTTP error messages,
 * formatting of numbers, dates and text, reading of JSON answers, gzip and CRC. A slot whose
 * partner ends in _data runs once per row of the table that the partner builds, and fetches the
 * columns by name. The texts and hosts set through configurar and configurarServidores are shared
 * state that later calls read, so init empties them before each run.
 */
#include "Apoio.h"
#include "OrvalisNfse.h"
#include "Relogio.h"
#include "Texto.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace OrvalisNfse;

class TesteApoio : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so what one row
    // configures can't reach the next.
    void init()
    {
        // ambientes sets this variable and leaves it set. It wins over both hosts, so without the
        // removal the next row would get the local address in its first comparison.
        qunsetenv("VINDARA_NFSE_URL");
        configurar(Textos());
        configurarServidores(Servidores());
    }

    void ambientes_data()
    {
        QTest::addColumn<QString>("ambiente");
        QTest::addColumn<bool>("producao");
        // Of these rows, just the exact text 1 selects production. An empty text, a leading space
        // or 01 ends up on the restricted host.
        QTest::newRow("1") << "1" << true;
        QTest::newRow("2") << "2" << false;
        QTest::newRow("vazio") << "" << false;
        QTest::newRow("espaço antes") << " 1" << false;
        QTest::newRow("01") << "01" << false;
    }

    void ambientes()
    {
        QFETCH(QString, ambiente);
        QFETCH(bool, producao);
        Servidores s;
        s.hostProducao = QStringLiteral("prod.exemplo");
        s.hostRestrita = QStringLiteral("restrita.exemplo");
        configurarServidores(s);
        QCOMPARE(urlBase(ambiente),
            producao ? QStringLiteral("https://prod.exemplo/SefinNacional")
                     : QStringLiteral("https://restrita.exemplo/SefinNacional"));
        QCOMPARE(nomeAmbiente(ambiente),
            producao ? QStringLiteral("Produção") : QStringLiteral("Teste (produção restrita)"));

        // A variável vale por cima dos dois hosts.
        qputenv("VINDARA_NFSE_URL", "https://127.0.0.1:9/nfse-nacional/");
        // The variable has a path of its own and ends in a slash: the path stays, and a single
        // slash comes before SefinNacional.
        QCOMPARE(
            urlBase(ambiente), QStringLiteral("https://127.0.0.1:9/nfse-nacional/SefinNacional"));
    }

    void requisicao()
    {
        NfseCore::Certificado c;
        const QNetworkRequest r = montarRequisicao(QStringLiteral("https://h.exemplo/a b"), c);
        QCOMPARE(r.url().toString(QUrl::FullyEncoded), QStringLiteral("https://h.exemplo/a%20b"));
        QCOMPARE(r.rawHeader("Accept"), QByteArray("application/json"));
        QCOMPARE(r.transferTimeout(), 90000);
        QCOMPARE(r.attribute(QNetworkRequest::Http2AllowedAttribute).toBool(), false);
    }

    void mensagens_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("esperado");
        // The end of this text, from "de quem emite" on, must equal the deQuemEmite set in
        // mensagens, because the message is put together from it. %1 takes the status code.
        const QString cert = QStringLiteral("A Sefin não aceitou o certificado (código %1). Use o "
                                            "certificado A1 ICP-Brasil válido de quem emite a nota "
                                            "(o condomínio ou a imobiliária).");
        QTest::newRow("sem resposta") << 0
                                      << "Sem conexão com a Sefin Nacional (Connection refused). "
                                         "Confira a internet e tente de novo.";
        for (int s : {401, 403, 495, 496})
            QTest::newRow(qPrintable(QString::number(s))) << s << cert.arg(s);
        QTest::newRow("500") << 500
                             << "A Sefin Nacional está com problema agora (código 500). Tente de "
                                "novo daqui a pouco.";
        QTest::newRow("422") << 422 << "A Sefin Nacional recusou o pedido (código 422).";
    }

    void mensagens()
    {
        QFETCH(int, status);
        QFETCH(QString, esperado);
        Textos t;
        t.deQuemEmite = QStringLiteral("de quem emite a nota (o condomínio ou a imobiliária).");
        configurar(t);
        QCOMPARE(mensagemErroHttp(status, QStringLiteral("Connection refused")), esperado);
        // This overload gets no reply object, so it has no network error text to show. With a real
        // status both overloads agree; with 0 the parentheses disappear.
        if (status != 0)
            QCOMPARE(mensagemErroHttp(nullptr, status), esperado);
        else
            QCOMPARE(mensagemErroHttp(nullptr, 0),
                QStringLiteral("Sem conexão com a Sefin Nacional. Confira a internet e tente de "
                               "novo."));
    }

    void valores_data()
    {
        QTest::addColumn<double>("valor");
        QTest::addColumn<QString>("texto");
        // 0.125 is exact in binary, so this is a true tie. It goes away from zero, on the negative
        // side too.
        QTest::newRow("0,125") << 0.125 << "0.13";
        QTest::newRow("-0,125") << -0.125 << "-0.13";
        // The nearest double to 1.005 is slightly below it, so two places give 1.00.
        // Danfse::dinheiro rounds the same number up to 1,01.
        QTest::newRow("1,005 fica abaixo") << 1.005 << "1.00";
        QTest::newRow("10") << 10.0 << "10.00";
        QTest::newRow("1234,5 sem milhar") << 1234.5 << "1234.50";
        QTest::newRow("zero") << 0.0 << "0.00";
    }

    void valores()
    {
        QFETCH(double, valor);
        QFETCH(QString, texto);
        QCOMPARE(formatarValor(valor), texto);
    }

    // A month before the current one gives its last day, as 2024-02 gives the 29th. The current
    // month, a later one or text that isn't a month gives the day passed in.
    void competencia_data()
    {
        QTest::addColumn<QString>("competencia");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("mês passado bissexto") << "2024-02"
                                              << "2024-02-29";
        QTest::newRow("ano passado") << "2025-12"
                                     << "2025-12-31";
        QTest::newRow("mês corrente") << "2026-03"
                                      << "2026-03-17";
        QTest::newRow("mês futuro") << "2026-05"
                                    << "2026-03-17";
        QTest::newRow("mês 13") << "2025-13"
                                << "2026-03-17";
        QTest::newRow("ilegível") << "março"
                                  << "2026-03-17";
    }

    void competencia()
    {
        QFETCH(QString, competencia);
        QFETCH(QString, esperado);
        QCOMPARE(dataCompetencia(competencia, QDate(2026, 3, 17)), esperado);
    }

    void horaComFuso()
    {
        // 30 s depois da meia-noite: menos 60 s cai no dia anterior.
        const QDateTime brasilia(
            QDate(2026, 3, 1), QTime(0, 0, 30), QTimeZone(QByteArrayLiteral("America/Sao_Paulo")));
        QCOMPARE(dataHoraComFuso(brasilia), QStringLiteral("2026-02-28T23:59:30-03:00"));
        // 5 * 3600 + 1800 is 19800 s, or +05:30: this offset checks that its minutes are written
        // too.
        const QDateTime india(
            QDate(2026, 3, 1), QTime(0, 0, 30), Qt::OffsetFromUTC, 5 * 3600 + 1800);
        QCOMPARE(dataHoraComFuso(india), QStringLiteral("2026-02-28T23:59:30+05:30"));
        QVERIFY(QRegularExpression(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d$"))
                    .match(dataHoraComFuso())
                    .hasMatch());
        QCOMPARE(Relogio::agoraTexto().size(), 19);
    }

    void filtros()
    {
        QCOMPARE(Texto::soDigitos(QStringLiteral("12.345.678/0001-95")),
            QStringLiteral("12345678000195"));
        // Dígitos arábico-índicos viram 0-9 antes de chegar ao núcleo, que só conhece 0-9.
        const QString arabe = QStringLiteral("1\u0663-2");
        QCOMPARE(Texto::soDigitos(arabe), QStringLiteral("132"));
        QCOMPARE(QString::fromStdString(NfseCore::soDigitos(Texto::soDigitos(arabe).toStdString())),
            QStringLiteral("132"));
        QCOMPARE(soLetrasEDigitos(QStringLiteral("12.abc.345/01de-35 ç")),
            QStringLiteral("12ABC34501DE35Ç"));
    }

    void limpar_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("linhas");
        QTest::addColumn<int>("maximo");
        QTest::addColumn<QString>("esperado");
        const QString duas
            = QStringLiteral("  Taxa \u2013 março\u2026  \r\n\r\n\u2022 Contrato  12 ");
        // Each CRLF pair becomes one line feed, so the blank line stays. With linhas false, in the
        // next row, the same run collapses to a single space.
        QTest::newRow("com linhas") << duas << true << 2000 << "Taxa - março...\n\n- Contrato 12";
        QTest::newRow("numa linha") << duas << false << 2000 << "Taxa - março... - Contrato 12";
        QTest::newRow("aspas e espaço duro")
            << QStringLiteral("\u201CA\u201D\u00A0\u2018b\u2019 \u2014 c") << false << 100
            << "\"A\" 'b' - c";
        QTest::newRow("euro vira ?") << QStringLiteral("10 \u20AC") << false << 100 << "10 ?";
        // QString holds this character as a surrogate pair, and each half is replaced on its own.
        QTest::newRow("fora do BMP: dois ?")
            << QStringLiteral("a \U0001F600") << false << 100 << "a ??";
        // The cut at 4 leaves abc and a space, so the end must be trimmed after the cut, not just
        // before it.
        QTest::newRow("corte com espaço no fim") << "abc def" << false << 4 << "abc";
        QTest::newRow("CR sozinho") << "a\rb" << true << 10 << "a\nb";
    }

    void limpar()
    {
        QFETCH(QString, texto);
        QFETCH(bool, linhas);
        QFETCH(int, maximo);
        QFETCH(QString, esperado);
        QCOMPARE(limparTexto(texto, linhas, maximo), esperado);
    }

    void erros_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("chave");
        QTest::addColumn<QString>("esperado");
        // Key names match with either case in the first letter, the code may be a number, and
        // mensagem stands in for descricao. Each object gives one line, with the complement in
        // parentheses.
        QTest::newRow("lista de objetos")
            << QByteArray(R"({"erros":[{"codigo":"E0001","descricao":"X","complemento":"Y"},)"
                          R"({"Codigo":7,"mensagem":"Z"}]})")
            << "erros"
            << "E0001 - X (Y)\n7 - Z";
        // Asked for erros, the function also takes the singular key, and one object in place of a
        // list.
        QTest::newRow("singular, um objeto")
            << QByteArray(R"({"erro":{"codigo":"E2","descricao":"falhou"}})") << "erros"
            << "E2 - falhou";
        QTest::newRow("textos") << QByteArray(R"({"erros":["um","dois"]})") << "erros"
                                << "um\ndois";
        QTest::newRow("alerta singular")
            << QByteArray(R"({"Alerta":[{"descricao":"só descrição"}]})") << "alertas"
            << "só descrição";
        // An empty object still takes up its line. A code without a description keeps its dash and
        // loses the space after it.
        QTest::newRow("objeto vazio mantém a linha")
            << QByteArray(R"({"erros":[{},{"codigo":"E3"}]})") << "erros"
            << "\nE3 -";
        QTest::newRow("nada") << QByteArray(R"({"outro":1})") << "erros"
                              << "";
        QTest::newRow("não é objeto") << QByteArray("[1,2]") << "erros"
                                      << "";
    }

    void erros()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, chave);
        QFETCH(QString, esperado);
        QCOMPARE(errosDaResposta(QJsonDocument::fromJson(json).object(), chave), esperado);
    }

    void campos_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("C maiúsculo") << QByteArray(R"({"ChaveAcesso":"123"})") << "123";
        QTest::newRow("exato") << QByteArray(R"({"chaveAcesso":"9"})") << "9";
        QTest::newRow("ausente") << QByteArray(R"({"chave":"9"})") << "";
    }

    void campos()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, esperado);
        const QJsonValue v
            = campo(QJsonDocument::fromJson(json).object(), QStringLiteral("chaveAcesso"));
        QCOMPARE(v.toString(), esperado);
        // isNull() is false for an undefined value, so a missing field must come back as a JSON
        // null.
        QCOMPARE(v.isNull(), esperado.isEmpty());
    }

    void consultaPublica()
    {
        Servidores s;
        s.hostConsulta = QStringLiteral("consulta.exemplo");
        configurarServidores(s);
        const QString chave
            = QStringLiteral("3509502 2 11222333000181 000000000000012 2603 123456789");
        QCOMPARE(linkConsultaPublica(chave),
            QStringLiteral("https://consulta.exemplo/ConsultaPublica/?tpc=1&chave=")
                + Texto::soDigitos(chave));
        // Without the spaces, 7 + 1 + 14 + 15 + 4 + 9 digits make 50.
        QCOMPARE(Texto::soDigitos(chave).size(), 50);
        QCOMPARE(linkConsultaPublica(QString()),
            QStringLiteral("https://consulta.exemplo/ConsultaPublica/?tpc=1&chave="));
    }

    void gzipAbc()
    {
        // The whole output is compared, header included, so it must not carry anything that
        // changes between runs, such as a timestamp.
        QCOMPARE(gzip("abc").toHex(), QByteArray("1f8b08000000000000ff4b4c4a0600c241243503000000"));
        // Empty input gives no bytes at all, not a gzip with nothing inside.
        QVERIFY(gzip(QByteArray()).isEmpty());
        // The digits 1 to 9 are the usual check input for CRC-32, and this is its known result.
        QCOMPARE(crc32("123456789"), 0xCBF43926u);
        QCOMPARE(crc32(QByteArray()), 0u);
    }

    void gzipLidoDeVolta()
    {
        // About 1 MB (1,008,895 bytes), far past the 32 KB window of deflate, with letters outside
        // ASCII at the very end.
        QByteArray grande;
        for (int i = 0; i < 20000; ++i)
            grande += "<gCobranca><vCobranca>" + QByteArray::number(i) + "</vCobranca></gCobranca>";
        grande += QStringLiteral("ção").toUtf8();
        const QByteArray gz = gzip(grande);
        std::string volta;
        QVERIFY(NfseCore::gunzip(gz.toStdString(), volta, nullptr));
        QCOMPARE(QByteArray::fromStdString(volta), grande);

        // The project's own reader has passed by now. An outside program also catches a mistake
        // made alike in the writer and the reader.
        EXIGIR_FERRAMENTA(QStringLiteral("gzip"));
        QTemporaryDir pasta;
        QFile f(pasta.filePath(QStringLiteral("x.gz")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(gz);
        // QFile buffers its writes, so the file must be closed before the other program opens it.
        f.close();
        QProcess p;
        p.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), f.fileName()});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(p.readAllStandardOutput(), grande);
    }
};

// Nothing here needs a GUI, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TesteApoio)
#include "tst_nfse_cliente_apoio.moc"
