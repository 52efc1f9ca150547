/*
 * Feeds made-up HTTP statuses, bodies and network error texts to the readers of the national
 * invoice service's replies and compares the resulting state, message and flags with exact
 * expected values. Small helpers build the JSON bodies, wrapping a gzip and base64 copy of a tiny
 * XML around one shared 50-digit key. Qt Test runs each data function before the slot of the same
 * name, which fetches one row at a time and makes a single reader call, except that the duplicate
 * check first builds its input with the emission reader. The programme name must be configured
 * before the first row, because some expected messages contain it.
 */
#include "OrvalisNfse.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace OrvalisNfse;

namespace {

// Fifty digits is the length the readers accept. The rows that need a well-formed key of some
// other note use fifty ones instead, so the two differ only in value.
const QString k = QString(50, QLatin1Char('7'));

// Uma nota mínima com a chave no Id, como a Sefin guarda (base64 do gzip).
QByteArray notaB64(const QString& chave, const QByteArray& sobra = QByteArray())
{
    // The extra bytes go after the closing root tag, inside the compressed data. That way the gzip
    // stays intact and the key can still be read, and only the XML parse fails.
    const QByteArray xml = "<NFSe xmlns=\"http://www.sped.fazenda.gov.br/nfse\"><infNFSe Id=\"NFS"
        + chave.toLatin1() + "\"><nNFSe>12</nNFSe></infNFSe></NFSe>" + sobra;
    // Expected values call this helper again instead of keeping the first result, so gzip() has to
    // give identical bytes for identical input.
    return gzip(xml).toBase64();
}

// The key is written twice, inside the Id and in chNFSe, so an event built for another key
// disagrees with the wanted one in both places.
QByteArray eventoB64(const QString& chave)
{
    return gzip("<evento><infEvento Id=\"PRE" + chave.toLatin1() + "101101001\"><chNFSe>"
        + chave.toLatin1() + "</chNFSe></infEvento></evento>")
        .toBase64();
}

QByteArray comEvento(const QByteArray& evento)
{
    // Plain concatenation is enough here, since base64 text holds no quote or backslash that JSON
    // would need escaped.
    return "{\"eventoXmlGZipB64\":\"" + evento + "\"}";
}

QByteArray comChave(const QString& chave, const QByteArray& nota = QByteArray())
{
    QByteArray json = "{\"chaveAcesso\":\"" + chave.toLatin1() + "\"";
    // An empty note leaves the field out altogether instead of sending an empty string, so those
    // rows cover a reply that has a key and no file.
    if (!nota.isEmpty())
        json += ",\"nfseXmlGZipB64\":\"" + nota + "\"";
    return json + "}";
}

} // namespace

// Os leitores das respostas do serviço nacional, sem rede: status, corpo e erro
// da rede em, registro para quem chamou fora.
class TesteRespostas : public QObject
{
    Q_OBJECT

    const QString pendenteFim
        = QStringLiteral("\nTente de novo: o Vindara confere antes se a nota já foi gerada.");

private slots:
    // Qt Test calls this once before the other test functions. The retry sentence and the
    // used-number message both carry the name set here.
    void initTestCase()
    {
        Textos t;
        t.programa = QStringLiteral("Vindara");
        configurar(t);
    }

    void emissao_data()
    {
        // Values in each row must follow the order and types of these columns. A bare string
        // literal is stored as QString, which is why literal bodies are wrapped in QByteArray.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("corpo");
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("chave");
        QTest::addColumn<QString>("xml");
        QTest::addColumn<bool>("conflito");

        // The key alone decides that the note was issued. A bad file only adds this sentence, with
        // the reason in place of %1, and leaves the returned XML empty.
        const QString naoGuardado
            = QStringLiteral("\nO arquivo da nota que veio com a resposta não foi guardado (%1); "
                             "ele pode ser baixado de novo da Sefin.");
        const QString semChave = QStringLiteral("A Sefin respondeu sem uma chave de acesso válida "
                                                "(50 algarismos): não dá para saber se a nota foi "
                                                "gerada.");
        QTest::newRow("201 com chave e nota")
            << 201 << comChave(k, notaB64(k)) << "emitida"
            << "Emitida." << k << QString::fromLatin1(notaB64(k)) << false;
        // The field name is in lower case here and the key must still be found. Alerts are added
        // to the message without changing the state.
        QTest::newRow("200 com alerta")
            << 200
            << "{\"chaveacesso\":\"" + k.toLatin1()
                + "\",\"alertas\":[{\"codigo\":\"A1\",\"descricao\":\"X\"}]}"
            << "emitida"
            << "Emitida.\nAlertas da Sefin:\nA1 - X" << k << "" << false;
        QTest::newRow("201 com a nota de outra chave")
            << 201 << comChave(k, notaB64(QString(50, QLatin1Char('1')))) << "emitida"
            << "Emitida." + naoGuardado.arg("O arquivo da nota não é o da chave " + k + ".") << k
            << "" << false;
        // Twenty base64 characters decode to 15 bytes, fewer than the 18 that gzip's fixed header
        // and trailer take, so the data is refused as not being gzip at all.
        QTest::newRow("201 com a nota cortada")
            << 201 << comChave(k, notaB64(k).left(20)) << "emitida"
            << "Emitida."
                + naoGuardado.arg("Não foi possível abrir a nota guardada: Não é um arquivo GZip.")
            << k << "" << false;
        // The unfinished tag after the root makes the XML parser report a premature end, although
        // the note before it is whole and has the right key.
        QTest::newRow("201 com XML incompleto")
            << 201 << comChave(k, notaB64(k, "<sobra")) << "emitida"
            << "Emitida."
                + naoGuardado.arg("O arquivo guardado da nota não vale: o XML está incompleto ou "
                                  "danificado (Premature end of document.).")
            << k << "" << false;
        // A malformed key on a success status leaves the outcome unknown, so the state is pending
        // and not rejected. The bad key is not handed back.
        QTest::newRow("201 com chave \"abc\"")
            << 201 << comChave("abc") << "pendente" << semChave + pendenteFim << ""
            << "" << false;
        // One digit too many must not be cut down to a valid-looking 50.
        QTest::newRow("201 com chave de 51 algarismos")
            << 201 << comChave(k + "7") << "pendente" << semChave + pendenteFim << ""
            << "" << false;
        // The message must stay the fixed sentence and not echo the oversized key.
        QTest::newRow("201 com chave enorme") << 201 << comChave(QString(200000, QLatin1Char('9')))
                                              << "pendente" << semChave + pendenteFim << ""
                                              << "" << false;
        // With no key at all the reply counts as unexpected and is rejected, unlike a key that is
        // present but malformed.
        QTest::newRow("200 sem chave, corpo vazio")
            << 200 << QByteArray() << "rejeitada"
            << "A Sefin Nacional respondeu de um jeito inesperado (código 200)."
            << ""
            << "" << false;
        QTest::newRow("400 com lista")
            << 400
            << QByteArray(
                   R"({"erros":[{"codigo":"E0312","descricao":"CNPJ inválido"},{"codigo":"E1235","descricao":"Falha no schema"}]})")
            << "rejeitada"
            << "E0312 - CNPJ inválido\nE1235 - Falha no schema"
            << ""
            << "" << false;
        // A single object under "erro", with its text in "mensagem", must read the same as an
        // entry of the "erros" list.
        QTest::newRow("400 com erro no singular")
            << 400 << QByteArray(R"({"erro":{"codigo":"E1","mensagem":"m"}})") << "rejeitada"
            << "E1 - m"
            << ""
            << "" << false;
        QTest::newRow("422") << 422 << QByteArray(R"({"erros":[{"codigo":"E5","descricao":"d"}]})")
                             << "rejeitada"
                             << "E5 - d"
                             << ""
                             << "" << false;
        // This is the only row that expects the conflict flag, and its result has the shape that
        // the duplicate reader takes as input.
        QTest::newRow("409 marca o conflito")
            << 409 << QByteArray(R"({"erros":[{"codigo":"E0014","descricao":"DPS já existe"}]})")
            << "rejeitada"
            << "E0014 - DPS já existe"
            << ""
            << "" << true;
        QTest::newRow("429") << 429 << QByteArray() << "pendente"
                             << "A Sefin Nacional pediu para esperar: recebeu pedidos demais "
                                "(código 429). Tente de novo "
                                "daqui a pouco."
                + pendenteFim << ""
                             << "" << false;
        // A server error whose text mentions E999 stays pending even though it has a proper error
        // list; the errors are quoted after "Resposta:".
        QTest::newRow("502 com E999")
            << 502 << QByteArray(R"({"erros":[{"codigo":"X","descricao":"Erro E999 interno"}]})")
            << "pendente"
            << "A Sefin Nacional está com problema agora (código 502). Tente de novo daqui a "
               "pouco.\nResposta: X - Erro E999 interno"
                + pendenteFim
            << ""
            << "" << false;
        // Here E999 is the code and there is no description. The line ends at the dash, with no
        // trailing space before the retry sentence.
        QTest::newRow("500 com E999")
            << 500 << QByteArray(R"({"erros":[{"codigo":"E999"}]})") << "pendente"
            << "A Sefin Nacional está com problema agora (código 500). Tente de novo daqui a "
               "pouco.\nResposta: E999 -"
                + pendenteFim
            << ""
            << "" << false;
        // A server error status with a readable error list and no E999 is taken as a real refusal,
        // so no retry is suggested.
        QTest::newRow("503 com outro código")
            << 503 << QByteArray(R"({"erros":[{"codigo":"E0001","descricao":"Série"}]})")
            << "rejeitada"
            << "E0001 - Série"
            << ""
            << "" << false;
        // The body is not JSON, so it is quoted as text, with line breaks and runs of spaces
        // reduced to single spaces.
        QTest::newRow("503 com página HTML")
            << 503 << QByteArray("<html>\n<body>  Em manutenção </body></html>") << "pendente"
            << "A Sefin Nacional está com problema agora (código 503). Tente de novo daqui a "
               "pouco.\nResposta: <html> <body> Em manutenção "
               "</body></html>"
                + pendenteFim
            << ""
            << "" << false;
        // Status 0 means that no HTTP reply came. This is the case where the network error text
        // shows up in the message.
        QTest::newRow("sem resposta") << 0 << QByteArray() << "pendente"
                                      << "Sem conexão com a Sefin Nacional (Operation canceled). "
                                         "Confira a internet e tente de novo."
                + pendenteFim << ""
                                      << "" << false;
        QTest::newRow("403 corpo vazio")
            << 403 << QByteArray() << "rejeitada"
            << "A Sefin não aceitou o certificado (código 403). Use o certificado A1 ICP-Brasil "
               "válido de quem emite a nota."
            << ""
            << "" << false;
    }

    void emissao()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, corpo);
        QFETCH(QString, situacao);
        QFETCH(QString, mensagem);
        QFETCH(QString, chave);
        QFETCH(QString, xml);
        QFETCH(bool, conflito);
        // The same network error is passed for every row, so rows with a real status also check
        // that it does not leak into their message.
        const Resposta r = lerRespostaEmissao(status, corpo, QStringLiteral("Operation canceled"));
        QCOMPARE(r.situacao, situacao);
        QCOMPARE(r.mensagem, mensagem);
        QCOMPARE(r.chaveAcesso, chave);
        QCOMPARE(r.nfseXmlGZipB64, xml);
        QCOMPARE(r.conflito, conflito);
        // This reader must leave the flag off even for the 409 row; it is lerRespostaDuplicada
        // that may set it.
        QVERIFY(!r.numeroJaUsado);
    }

    // Uma lista de erros enorme vira só as primeiras, cada uma cortada.
    void listaDeErrosEnorme()
    {
        QJsonArray itens;
        for (int i = 0; i < 5000; ++i)
            itens.append(QJsonObject{{"codigo", "E" + QString::number(i)},
                {"descricao", QString(2000, QLatin1Char('d'))}});
        const QByteArray lista = QJsonDocument(QJsonObject{{"erros", itens}}).toJson();
        const Resposta r = lerRespostaEmissao(400, lista, QString());
        const QStringList linhas = r.mensagem.split('\n');
        // Twenty errors are kept and one closing line counts the rest: 5000 - 20 = 4980.
        QCOMPARE(linhas.size(), 21);
        // Each line is cut at 500 characters: "E0 - " takes 5, which leaves 495 of the 2000
        // letters.
        QCOMPARE(linhas.first(), "E0 - " + QString(495, QLatin1Char('d')));
        QCOMPARE(linhas.last(), QStringLiteral("(e mais 4980)"));
    }

    void paginaLonga()
    {
        // Só os primeiros 600 bytes de uma página entram na mensagem.
        const QByteArray pagina = "<html>" + QByteArray(2000, 'x') + "</html>";
        const Resposta r = lerRespostaEmissao(500, pagina, QString());
        // "<html>" is 6 bytes, so 594 letters fill the 600. The newline in the expected text is
        // what proves the cut, since a longer run of letters would not match it.
        QVERIFY(r.mensagem.contains(
            QStringLiteral("Resposta: <html>") + QString(594, QLatin1Char('x')) + "\n"));
    }

    void duplicada_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("corpo");
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<bool>("numeroJaUsado");
        // The refusal from the first reply is kept as the first line and the note about the number
        // is added below it.
        const QString usado = QStringLiteral("E0014 - DPS já existe\nO número da DPS já tinha sido "
                                             "usado; na próxima tentativa o Vindara usa outro.");
        QTest::newRow("já estava emitida") << 200 << comChave(k) << "emitida"
                                           << "Emitida (já estava na Sefin)." << false;
        // An invalid key gives the same result as no key, a 404 or no reply: only a valid key
        // turns the conflict into an issued note.
        QTest::newRow("200 com chave inválida")
            << 200 << comChave("K") << "rejeitada" << usado << true;
        QTest::newRow("404: número usado") << 404 << QByteArray() << "rejeitada" << usado << true;
        QTest::newRow("200 sem chave") << 200 << QByteArray("{}") << "rejeitada" << usado << true;
        QTest::newRow("sem resposta") << 0 << QByteArray() << "rejeitada" << usado << true;
    }

    void duplicada()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, corpo);
        QFETCH(QString, situacao);
        QFETCH(QString, mensagem);
        QFETCH(bool, numeroJaUsado);
        // The input comes from the real emission reader, so this also checks that the two readers
        // fit together.
        const Resposta doPost = lerRespostaEmissao(
            409, R"({"erros":[{"codigo":"E0014","descricao":"DPS já existe"}]})", QString());
        QVERIFY(doPost.conflito);
        const Resposta r = lerRespostaDuplicada(doPost, status, corpo);
        QCOMPARE(r.situacao, situacao);
        QCOMPARE(r.mensagem, mensagem);
        QCOMPARE(r.numeroJaUsado, numeroJaUsado);
        QCOMPARE(r.chaveAcesso, situacao == QLatin1String("emitida") ? k : QString());
        QVERIFY(r.nfseXmlGZipB64.isEmpty());
        // The input had the flag on, so the reader must clear it once the conflict is settled,
        // whichever way it went.
        QVERIFY(!r.conflito);
    }

    void consulta_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("corpo");
        // Tells the caller whether to send the DPS, and is true only in the 404 row.
        QTest::addColumn<bool>("enviar");
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("confirmada") << 200 << comChave(k) << false << "emitida"
                                    << "Emitida (confirmada depois).";
        QTest::newRow("chave inválida")
            << 200 << comChave("abc") << false << "pendente"
            << "A Sefin respondeu sem uma chave de acesso válida (50 algarismos): não dá para "
               "saber se a nota foi gerada.\nTente de novo daqui a pouco.";
        // A 404 leaves state and message empty, so the flag is the whole answer.
        QTest::newRow("404 manda") << 404 << QByteArray() << true << ""
                                   << "";
        // A success status without a key stays pending here, while the emission reader rejects it.
        QTest::newRow("200 sem chave") << 200 << QByteArray("{}") << false << "pendente"
                                       << "A Sefin Nacional respondeu de um jeito inesperado "
                                          "(código 200).\nTente de novo daqui a pouco.";
        QTest::newRow("sem resposta") << 0 << QByteArray() << false << "pendente"
                                      << "Sem conexão com a Sefin Nacional (Operation canceled). "
                                         "Confira a internet e tente de "
                                         "novo.\nTente de novo daqui a pouco.";
    }

    void consulta()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, corpo);
        QFETCH(bool, enviar);
        QFETCH(QString, situacao);
        QFETCH(QString, mensagem);
        // Starts as the opposite of the expected value, so the test fails if the reader leaves the
        // flag untouched.
        bool manda = !enviar;
        const Resposta r
            = lerRespostaConsulta(status, corpo, QStringLiteral("Operation canceled"), &manda);
        QCOMPARE(manda, enviar);
        QCOMPARE(r.situacao, situacao);
        QCOMPARE(r.mensagem, mensagem);
    }

    void cancelamento_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("corpo");
        QTest::addColumn<bool>("versao100");
        QTest::addColumn<bool>("repetir");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("mensagem");
        // Shared by three rows that differ only in status or layout version: it asks for a repeat
        // with 400 when versao100 is false, and is a refusal with 400 when it is true or with 422.
        const QByteArray schema
            = R"({"erros":[{"codigo":"E0002","descricao":"Falha no Schema XML"}]})";
        const QString recusou = QStringLiteral("A Sefin recusou o cancelamento:\n");
        QTest::newRow("201 aceito") << 201 << comEvento(eventoB64(k)) << false << false << true
                                    << "A Sefin aceitou o cancelamento. A nota está cancelada.";
        // A 201 alone does not count as cancelled. The reply must bring back an event that opens
        // and belongs to this note, otherwise the reason replaces %1.
        const QString semEvento
            = QStringLiteral("A Sefin respondeu ao cancelamento sem o evento que o registra (%1). "
                             "A nota não foi marcada como cancelada: confira-a na consulta "
                             "pública e tente de novo.");
        QTest::newRow("201 sem o evento") << 201 << QByteArray("{}") << false << false << false
                                          << semEvento.arg("o arquivo não veio");
        QTest::newRow("201 com o evento de outra nota")
            << 201 << comEvento(eventoB64(QString(50, QLatin1Char('1')))) << false << false << false
            << semEvento.arg("o arquivo não é o desta nota");
        // Twenty-four base64 characters decode to 18 bytes, just enough for gzip's fixed header
        // and trailer, so the failure is reported as damaged content.
        QTest::newRow("201 com o evento cortado")
            << 201 << comEvento(eventoB64(k).left(24)) << false << false << false
            << semEvento.arg("Conteúdo compactado estragado.");
        // When a repeat is asked for, the message stays empty, because there is no final result to
        // show yet.
        QTest::newRow("400 schema no 1.01 repete") << 400 << schema << false << true << false << "";
        // Entries of the error list may be plain strings instead of objects, and their text is
        // searched as well.
        QTest::newRow("400 esquema repete") << 400 << QByteArray(R"({"erros":["Erro de esquema"]})")
                                            << false << true << false << "";
        QTest::newRow("400 RNG repete")
            << 400 << QByteArray(R"({"erros":["RNG6110"]})") << false << true << false << "";
        QTest::newRow("400 E1235 repete")
            << 400 << QByteArray(R"({"erro":{"codigo":"E1235","descricao":"x"}})") << false << true
            << false << "";
        // The code is matched with its exact case, so the lower-case form is an ordinary refusal
        // and not a reason to repeat.
        QTest::newRow("400 e1235 minúsculo recusa")
            << 400 << QByteArray(R"({"erros":[{"codigo":"e1235","descricao":"x"}]})") << false
            << false << false << recusou + "e1235 - x";
        QTest::newRow("400 schema no 1.00 recusa")
            << 400 << schema << true << false << false << recusou + "E0002 - Falha no Schema XML";
        QTest::newRow("422 schema recusa")
            << 422 << schema << false << false << false << recusou + "E0002 - Falha no Schema XML";
        // An error list outweighs the success status.
        QTest::newRow("200 com erros recusa")
            << 200 << QByteArray(R"({"erros":[{"codigo":"E7","descricao":"já cancelada"}]})")
            << false << false << false << recusou + "E7 - já cancelada";
        // With no errors in the body, the text for the status takes their place under the refusal
        // heading.
        QTest::newRow("403 vazio") << 403 << QByteArray() << false << false << false
                                   << recusou
                + "A Sefin não aceitou o certificado (código 403). Use o certificado A1 "
                  "ICP-Brasil válido de quem emite a nota.";
        // A server error is not a refusal, so the heading is left out and the message ends with
        // advice to try again.
        QTest::newRow("500 HTML")
            << 500 << QByteArray("<html> <b>Erro</b>\n</html>") << false << false << false
            << "A Sefin Nacional está com problema agora (código 500). Tente de novo daqui a "
               "pouco.\nResposta: <html> <b>Erro</b> </html>\nTente "
               "de novo daqui a pouco.";
        QTest::newRow("sem resposta") << 0 << QByteArray() << false << false << false
                                      << "Sem conexão com a Sefin Nacional (Operation canceled). "
                                         "Confira a internet e tente de "
                                         "novo.\nTente de novo daqui a pouco.";
    }

    void cancelamento()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, corpo);
        QFETCH(bool, versao100);
        QFETCH(bool, repetir);
        QFETCH(bool, ok);
        QFETCH(QString, mensagem);
        // Inverted on purpose, as in the query test, so a flag that is never written makes the
        // comparison fail.
        bool repete = !repetir;
        const RespostaCancelamento r = lerRespostaCancelamento(
            status, corpo, QStringLiteral("Operation canceled"), versao100, &repete, k);
        QCOMPARE(repete, repetir);
        QCOMPARE(r.ok, ok);
        QCOMPARE(r.mensagem, mensagem);
        // On success the event comes back as the same base64 text that arrived; in all other cases
        // it must be empty.
        QCOMPARE(r.eventoXmlGZipB64, ok ? QString::fromLatin1(eventoB64(k)) : QString());
    }

    void motivos_data()
    {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("1") << "1"
                           << "Erro na emissão: t";
        QTest::newRow("2") << "2"
                           << "Serviço não prestado: t";
        QTest::newRow("9") << "9"
                           << "Outros: t";
        QTest::newRow("vazio") << ""
                               << "Outros: t";
        // The code is compared as text and not as a number, so "01" is not "1" and falls under the
        // same label as an empty code.
        QTest::newRow("01") << "01"
                            << "Outros: t";
    }

    void motivos()
    {
        QFETCH(QString, codigo);
        QFETCH(QString, esperado);
        // The free text follows the label after a colon and is kept whatever the code is.
        QCOMPARE(descreverMotivo(codigo, QStringLiteral("t")), esperado);
    }
};

// Runs without a GUI application, so no display is needed. The .moc include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TesteRespostas)
#include "tst_nfse_cliente_respostas.moc"
