/*
 * Exercises the lot JSON, its sealed envelope and the tables that keep track of lots, against a
 * new local database for each test. The tests write rows straight into sync_mudancas,
 * sync_lotes_enviados and sync_estado, call the static functions of SyncLotes and LinhaCapturada,
 * and read the tables back. A change waits while its lote_id is empty and joins a lot when
 * fecharLote fills it in; that lot stays unconfirmed while its seq is 0. Some tests rename a
 * column or add a trigger so that SQL fails midway, then check what was left behind. The envelope
 * tests also call libsodium directly, so the bytes are checked apart from the code that wrote
 * them.
 */
#include "Apoio.h"
#include "DbLocal.h"
#include "LinhaCapturada.h"
#include "OkExigido.h"
#include "SyncLotes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>
#include <sodium.h>

// O JSON dos lotes, o envelope cifrado e os livros dos lotes.
// Sela `claro` como um lote (mágica, nonce, secretbox), sem passar pelo qCompress.
static QByteArray selar(const QByteArray& claro, const QByteArray& k)
{
    // The envelope is 4 bytes of magic, a 24-byte nonce, a 16-byte tag and the ciphertext, which
    // is as long as the plaintext. The overhead is therefore 44 bytes: 14 bytes of content give 58
    // in total.
    QByteArray cru(4 + 24 + 16 + claro.size(), '\0');
    memcpy(cru.data(), "VDS1", 4);
    randombytes_buf(cru.data() + 4, 24);
    // crypto_secretbox_easy writes the tag first and the ciphertext right after it, starting at
    // offset 28 (4 + 24). The nonce has to be in place at offset 4 before this call, because it is
    // read from the same buffer.
    crypto_secretbox_easy(reinterpret_cast<unsigned char*>(cru.data() + 28),
        reinterpret_cast<const unsigned char*>(claro.constData()), quint64(claro.size()),
        reinterpret_cast<const unsigned char*>(cru.constData() + 4),
        reinterpret_cast<const unsigned char*>(k.constData()));
    return cru;
}

class TstSyncLotes : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;

    // Secretbox takes a 32-byte key, so repeating one character is enough to get distinct,
    // repeatable keys: 'k' seals and 'o' plays another office.
    static QByteArray chave(char c) { return QByteArray(32, c); }

    // Uma mudança esperando lote, com o tamanho estimado dado (colunas + chave + 40).
    static qint64 mudanca(int tamanho, const QString& lote = QString())
    {
        // The key text has 8 characters, so the filler makes up the rest of the estimate: for a
        // size of 100 it is 100 - 40 - 8 = 52 characters. Calls need a size of at least 48, or the
        // filler length goes negative.
        const QString k = QStringLiteral("{\"id\":1}");
        // A missing lot is written as an empty string because Qt binds a null QString as SQL NULL,
        // and a waiting change is marked by an empty lote_id.
        Apoio::sql(QStringLiteral("INSERT INTO sync_mudancas (tabela, chave, operacao, colunas, "
                                  "mudaram, lote_id) VALUES ('pessoas', ?, 'u', ?, 'nome', ?)"),
            {k, QString(tamanho - 40 - int(k.size()), QLatin1Char('x')),
                lote.isNull() ? QStringLiteral("") : lote});
        // The row just inserted has the highest id, since these tests insert one change after the
        // other on a single database.
        return Apoio::valor(QStringLiteral("SELECT max(id) FROM sync_mudancas")).toLongLong();
    }

private slots:
    void init()
    {
        // Replacing the database before each test, and before each data row, keeps lots and
        // positions from leaking between cases. If it does not open, QVERIFY2 reports the reason
        // and the test function is skipped.
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        // The lot JSON carries this computer's number; montarJson below expects exactly this 3.
        Apoio::sql(QStringLiteral("UPDATE sync_estado SET valor = '3' WHERE chave = 'computador'"));
    }
    void cleanup() { m_banco.reset(); }

    void valorDoJson_data()
    {
        // The expected QVariant fixes the type as well as the value, because the type decides what
        // is bound to SQLite later: whole numbers become qint64 and fractions stay double.
        QTest::addColumn<QJsonValue>("entrada");
        QTest::addColumn<QVariant>("esperado");
        QTest::newRow("3.0") << QJsonValue(3.0) << QVariant(qint64(3));
        QTest::newRow("2.5") << QJsonValue(2.5) << QVariant(2.5);
        QTest::newRow("-7") << QJsonValue(-7) << QVariant(qint64(-7));
        // 2^53 - 1 is the last whole number whose neighbours a double can still tell apart, so it
        // becomes an integer. At 2^53 the double could equally stand for 2^53 + 1, and the value
        // stays a double.
        QTest::newRow("2^53-1") << QJsonValue(9007199254740991.0)
                                << QVariant(qint64(9007199254740991));
        QTest::newRow("2^53") << QJsonValue(9007199254740992.0) << QVariant(9007199254740992.0);
        QTest::newRow("true") << QJsonValue(true) << QVariant(qint64(1));
        QTest::newRow("false") << QJsonValue(false) << QVariant(qint64(0));
        QTest::newRow("texto") << QJsonValue(QStringLiteral("Ana"))
                               << QVariant(QStringLiteral("Ana"));
        // Lists and objects have no column value and turn into an empty string. It is built from
        // QLatin1String("") to be empty but not null, which the final check in valorDoJson depends
        // on.
        QTest::newRow("lista") << QJsonValue(QJsonArray{1}) << QVariant(QString(QLatin1String("")));
        QTest::newRow("objeto") << QJsonValue(QJsonObject{{"a", 1}})
                                << QVariant(QString(QLatin1String("")));
    }
    void valorDoJson()
    {
        QFETCH(QJsonValue, entrada);
        QFETCH(QVariant, esperado);
        const QVariant v = LinhaCapturada::valor(entrada);
        // The type is compared first because QVariant's equality converts between numeric types:
        // qint64 3 and double 3.0 would compare equal and hide a wrong conversion.
        QCOMPARE(v.metaType(), esperado.metaType());
        QCOMPARE(v, esperado);
        QVERIFY(!v.isNull());
    }

    void valorDoJsonNulo()
    {
        // JSON null and an absent field (Undefined) give the same result: a null variant that
        // still has the QString type, so it can be bound as NULL.
        for (const QJsonValue& v : {QJsonValue(), QJsonValue(QJsonValue::Undefined)}) {
            const QVariant r = LinhaCapturada::valor(v);
            QVERIFY(r.isNull());
            QCOMPARE(r.metaType(), QMetaType::fromType<QString>());
        }
    }

    void cifrarEDecifrar()
    {
        const QByteArray json = R"({"formato":1,"mudancas":[]})";
        // Sealing the same JSON twice with the same key has to give different bytes, yet both must
        // open to the same text.
        const QByteArray a = SyncLotes::cifrar(json, chave('k'));
        const QByteArray b = SyncLotes::cifrar(json, chave('k'));
        QVERIFY(a.startsWith("VDS1"));
        QVERIFY(a != b); // nonce novo
        QCOMPARE(SyncLotes::decifrar(a, chave('k')), json);
        QCOMPARE(SyncLotes::decifrar(b, chave('k')), json);
        // The size check pins the format: the envelope adds exactly 44 bytes to what qCompress
        // gives at level 6. Changing the level or the layout in SyncLotes breaks this line.
        const QByteArray comprimido = qCompress(json, 6);
        QCOMPARE(a.size(), 44 + comprimido.size());

        // Aberto aqui com a secretbox, fora do código que cifrou.
        QVERIFY(sodium_init() >= 0);
        // The buffer holds the opened content, so the 44 bytes of overhead come off. The call
        // itself is given everything from offset 28 on, tag included, which is 16 bytes more than
        // the buffer.
        QByteArray aberto(a.size() - 44, '\0');
        QCOMPARE(
            crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(aberto.data()),
                reinterpret_cast<const unsigned char*>(a.constData() + 28), quint64(a.size() - 28),
                reinterpret_cast<const unsigned char*>(a.constData() + 4),
                reinterpret_cast<const unsigned char*>(chave('k').constData())),
            0);
        QCOMPARE(qUncompress(aberto), json);
        // A key that is not 32 bytes long yields an empty result instead of an envelope, so
        // callers have to treat empty as failure.
        QVERIFY(SyncLotes::cifrar(json, QByteArray()).isEmpty());
        QVERIFY(SyncLotes::cifrar(json, QByteArray(31, 'k')).isEmpty());
    }

    void decifrarRecusa_data()
    {
        using F = SyncLotes::FalhaAoAbrir;
        QTest::addColumn<QByteArray>("dados");
        QTest::addColumn<QByteArray>("chaveUsada");
        QTest::addColumn<int>("falha");
        // The refusals start from one good envelope, and each copy changes a single thing. That
        // way the expected reason can be tied to that change alone.
        const QByteArray bom = SyncLotes::cifrar(R"({"formato":1})", chave('k'));
        QByteArray magica = bom;
        magica[0] = 'X';
        QByteArray virado = bom;
        // One flipped bit is enough to fail the tag check. The middle of the envelope lies past
        // the 28 bytes of magic and nonce, so this row touches the sealed part, while the next one
        // touches the nonce at index 5.
        virado[bom.size() / 2] = char(virado[bom.size() / 2] ^ 0x01);
        QByteArray nonce = bom;
        nonce[5] = char(nonce[5] ^ 0x80);
        // 44 bytes are the overhead with no content after it, so even with the right magic this
        // counts as cut short. A wrong magic and empty input share that reason.
        QTest::newRow("44 bytes") << QByteArray("VDS1") + QByteArray(40, 'a') << chave('k')
                                  << int(F::Cortado);
        QTest::newRow("outra mágica") << magica << chave('k') << int(F::Cortado);
        QTest::newRow("um byte trocado") << virado << chave('k') << int(F::Mac);
        QTest::newRow("nonce trocado") << nonce << chave('k') << int(F::Mac);
        // With one byte missing the envelope is still longer than 44 bytes and has its magic, so
        // the loss shows up only when the tag is checked.
        QTest::newRow("cortado") << bom.left(bom.size() - 1) << chave('k') << int(F::Mac);
        QTest::newRow("chave de 31 bytes") << bom << QByteArray(31, 'k') << int(F::Chave);
        QTest::newRow("chave de outro escritório") << bom << chave('o') << int(F::Mac);
        QTest::newRow("vazio") << QByteArray() << chave('k') << int(F::Cortado);
        // Selado direito, mas o de dentro não é um qCompress.
        QTest::newRow("fluxo estragado") << selar(QByteArray("\0\0\0\x0a"
                                                             "0123456789",
                                                      14),
            chave('k')) << chave('k') << int(F::Descompactar);
        // Um lote pequeno que incharia além do teto: pelo tamanho declarado ou,
        // com o tamanho mentido, no meio da descompactação.
        const QByteArray bomba = qCompress(QByteArray(80 << 20, '\0'), 9);
        QTest::newRow("incharia a 80 MB")
            << selar(bomba, chave('k')) << chave('k') << int(F::GrandeDemais);
        QByteArray mentida = bomba;
        // qCompress puts the original size in front as four big-endian bytes. Setting them to 0,
        // 0, 0, 10 makes the content claim 10 bytes, so the limit has to hold during decompression
        // as well as on the announced size.
        mentida[0] = mentida[1] = mentida[2] = 0;
        mentida[3] = 10;
        QTest::newRow("diz 10 bytes e incharia a 80 MB")
            << selar(mentida, chave('k')) << chave('k') << int(F::GrandeDemais);
    }
    void decifrarRecusa()
    {
        QFETCH(QByteArray, dados);
        QFETCH(QByteArray, chaveUsada);
        QFETCH(int, falha);
        // Keeps the inputs below 1 MiB, so a GrandeDemais result can come only from the
        // decompressed size.
        QVERIFY(dados.size() < (1 << 20));
        // Starting from Nenhuma shows that decifrar sets the reason itself when it returns empty.
        SyncLotes::FalhaAoAbrir motivo = SyncLotes::FalhaAoAbrir::Nenhuma;
        QVERIFY(SyncLotes::decifrar(dados, chaveUsada, &motivo).isEmpty());
        QCOMPARE(int(motivo), falha);
    }

    void montarJson()
    {
        // Four changes cover the shapes of a lot: an update that lists its changed columns, an
        // insert marked '*', a delete without columns, and a key that is not JSON.
        Apoio::sql(QStringLiteral("INSERT INTO sync_mudancas (tabela, chave, operacao, colunas, "
                                  "mudaram, base_seq, lote_id) VALUES ('pessoas', '{\"id\":7}', "
                                  "'u', '{\"nome\":\"Ana\",\"email\":\"a@x\",\"cep\":\"1\"}', "
                                  "'nome,email', 12, 'L'), ('pessoas', '{\"id\":8}', 'i', "
                                  "'{\"id\":8,\"nome\":\"Bia\"}', '*', 0, 'L'), ('pessoas', "
                                  "'{\"id\":9}', 'd', '', '', 3, 'L'), ('pessoas', 'nao json', "
                                  "'u', '{}', '', 0, 'L')"));
        int n = 0;
        const QJsonObject lote = QJsonDocument::fromJson(SyncLotes::montarJson("L", &n)).object();
        // The change with the unreadable key is counted and sent too; its key becomes an empty
        // object, as the last check of this block shows.
        QCOMPARE(n, 4);
        QCOMPARE(lote.value("formato").toInt(), 1);
        QCOMPARE(lote.value("computador").toInteger(), 3);
        QVERIFY(!lote.contains("nome"));
        QCOMPARE(lote.value("lote_id").toString(), QStringLiteral("L"));
        const QJsonArray m = lote.value("mudancas").toArray();
        // Only the columns named in mudaram travel: nome and email are sent, cep is left out even
        // though it is in colunas. The extra parentheses keep the preprocessor from splitting the
        // macro arguments at the commas inside the braces.
        QCOMPARE(m.at(0).toObject().value("c").toObject(),
            (QJsonObject{{"nome", "Ana"}, {"email", "a@x"}}));
        QCOMPARE(m.at(0).toObject().value("b").toInteger(), 12);
        QCOMPARE(
            m.at(1).toObject().value("c").toObject(), (QJsonObject{{"id", 8}, {"nome", "Bia"}}));
        QVERIFY(!m.at(2).toObject().contains("c"));
        QCOMPARE(m.at(2).toObject().value("k").toObject(), (QJsonObject{{"id", 9}}));
        QCOMPARE(m.at(3).toObject().value("k").toObject(), QJsonObject());

        // The name goes into the lot only once sync_estado has one; before this insert the field
        // was absent rather than empty.
        Apoio::sql(
            QStringLiteral("INSERT INTO sync_estado (chave, valor) VALUES ('nome', 'Balcão')"));
        const QJsonObject comNome
            = QJsonDocument::fromJson(SyncLotes::montarJson("L", &n)).object();
        QCOMPARE(comNome.value("nome").toString(), QStringLiteral("Balcão"));
    }

    void fecharLoteSemNada()
    {
        // With nothing waiting, no id is handed out and no row enters sync_lotes_enviados, so an
        // idle computer leaves no empty lots behind.
        QVERIFY(SyncLotes::fecharLote(SyncLotes::limiteLote).loteId.isEmpty());
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM sync_lotes_enviados").toInt(), 0);
    }

    void fecharLoteLimiteExato()
    {
        mudanca(100);
        mudanca(100);
        mudanca(100);
        // Three changes estimated at 100 each add up to exactly 300, and all three fit: the limit
        // is inclusive. The id has 36 characters, the length of a UUID written without braces.
        const SyncLotes::Lote l = SyncLotes::fecharLote(300);
        QCOMPARE(l.loteId.size(), 36);
        QCOMPARE(l.quantidade, 3);
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM sync_mudancas WHERE lote_id = ?", {l.loteId})
                     .toInt(),
            3);
        // A lot that was just closed has seq 0, which marks it as not yet confirmed by the server.
        QCOMPARE(Apoio::valor("SELECT seq FROM sync_lotes_enviados WHERE lote_id = ?", {l.loteId})
                     .toInt(),
            0);
    }

    void fecharLotePrimeiroGrande()
    {
        const qint64 grande = mudanca(5000);
        const qint64 depois = mudanca(100);
        // The first change goes in even though 5000 is over the limit of 1000, since otherwise it
        // would block the queue for good. The second one, at 100, stays out and waits for the next
        // lot.
        const SyncLotes::Lote l = SyncLotes::fecharLote(1000);
        QCOMPARE(l.quantidade, 1);
        QCOMPARE(
            Apoio::valor("SELECT lote_id FROM sync_mudancas WHERE id = ?", {grande}).toString(),
            l.loteId);
        QCOMPARE(
            Apoio::valor("SELECT lote_id FROM sync_mudancas WHERE id = ?", {depois}).toString(),
            QString());
        // Sem confirmação, o mesmo lote volta, e nada novo é fechado.
        const SyncLotes::Lote deNovo = SyncLotes::fecharLote(1000);
        QCOMPARE(deNovo.loteId, l.loteId);
        QCOMPARE(deNovo.json, l.json);
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM sync_lotes_enviados").toInt(), 1);
        // Confirming with seq 40 releases the queue: the next call closes a new lot with the
        // change that had been left waiting.
        SyncLotes::confirmarEnvio(l.loteId, 40);
        const SyncLotes::Lote proximo = SyncLotes::fecharLote(1000);
        QVERIFY(proximo.loteId != l.loteId);
        QCOMPARE(proximo.quantidade, 1);
    }

    // Uma leitura que falha (aqui, uma coluna que a consulta do lote pede e não
    // acha) não vira um lote vazio com id: nada sai e nada fica marcado.
    void loteQueNaoSeLeNaoSai_data()
    {
        QTest::addColumn<bool>("semConfirmacao");
        QTest::newRow("lote novo") << false;
        QTest::newRow("lote sem confirmação") << true;
    }
    void loteQueNaoSeLeNaoSai()
    {
        QFETCH(bool, semConfirmacao);
        if (semConfirmacao) {
            Apoio::sql("INSERT INTO sync_lotes_enviados (lote_id, seq, criado_em) VALUES ('P', 0, "
                       "'2026-01-01 10:00:00')");
            mudanca(100, "P");
        }
        const qint64 solta = mudanca(100);
        // Renaming base_seq makes the lot query fail while the table and its rows stay intact, so
        // the same rows can be read again after renaming it back.
        QVERIFY(Apoio::sql("ALTER TABLE sync_mudancas RENAME COLUMN base_seq TO base_fora"));

        const SyncLotes::Lote l = SyncLotes::fecharLote(SyncLotes::limiteLote);
        QVERIFY(l.loteId.isEmpty());
        QVERIFY(l.json.isEmpty());
        QCOMPARE(l.quantidade, 0);
        QVERIFY2(l.erro.contains("base_seq"), qPrintable(l.erro));
        QCOMPARE(
            Apoio::texto("SELECT lote_id FROM sync_mudancas WHERE id = ?", {solta}), QString());
        // The failed attempt adds no row: the count remains at the one lot inserted beforehand, or
        // at zero.
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM sync_lotes_enviados").toInt(),
            semConfirmacao ? 1 : 0);
        // With an unconfirmed lot, the failed read has to appear as an error, so it cannot be
        // mistaken for "there is no such lot". In the other case this line checks nothing.
        QVERIFY(!SyncLotes::loteSemConfirmacao().erro.isEmpty() || !semConfirmacao);
        QVERIFY(SyncLotes::montarJson("P", nullptr).isEmpty());

        // Com a leitura de volta, as mesmas mudanças saem.
        QVERIFY(Apoio::sql("ALTER TABLE sync_mudancas RENAME COLUMN base_fora TO base_seq"));
        // Lot P comes back first and carries only its own change, so the quantity is 1 and the
        // loose change goes on waiting. Without P, the loose change itself forms the new lot.
        const SyncLotes::Lote depois = SyncLotes::fecharLote(SyncLotes::limiteLote);
        QVERIFY(depois.erro.isEmpty());
        QCOMPARE(depois.quantidade, 1);
        if (semConfirmacao)
            QCOMPARE(depois.loteId, QStringLiteral("P"));
        else
            QCOMPARE(Apoio::texto("SELECT lote_id FROM sync_mudancas WHERE id = ?", {solta}),
                depois.loteId);
    }

    void limparConfirmados_data()
    {
        QTest::addColumn<int>("dias");
        QTest::addColumn<qint64>("ultima");
        QTest::addColumn<bool>("ficaLote");
        QTest::addColumn<QString>("colunas");
        // Lot A has seq 50, and its fate depends on age and position. At 29 days and received, the
        // lot stays but its colunas are emptied; at 31 days it goes; at 31 days with the position
        // still at 49, it stays complete.
        QTest::newRow("29 dias, recebido") << 29 << qint64(50) << true << QString();
        QTest::newRow("31 dias, recebido") << 31 << qint64(50) << false << QString();
        QTest::newRow("31 dias, ainda não recebido")
            << 31 << qint64(49) << true << QStringLiteral("xx");
    }
    void limparConfirmados()
    {
        QFETCH(int, dias);
        QFETCH(qint64, ultima);
        QFETCH(bool, ficaLote);
        QFETCH(QString, colunas);
        // One instant serves for the inserted dates and for the cleanup, so the 29 and 31 days do
        // not shift while the test runs.
        const QDateTime agora = QDateTime::currentDateTime();
        Apoio::sql("INSERT INTO sync_lotes_enviados (lote_id, seq, criado_em) VALUES ('A', 50, ?), "
                   "('B', 0, ?)",
            {agora.addDays(-dias).toString("yyyy-MM-dd HH:mm:ss"),
                agora.addDays(-90).toString("yyyy-MM-dd HH:mm:ss")});
        Apoio::sql("INSERT INTO sync_mudancas (tabela, chave, operacao, colunas, lote_id) VALUES "
                   "('pessoas', '{\"id\":1}', 'u', 'xx', 'A'), ('pessoas', '{\"id\":2}', 'u', "
                   "'yy', 'B')");
        SyncLotes::gravarUltimaSeq(ultima);
        SyncLotes::limparConfirmados(agora);
        QCOMPARE(
            Apoio::valor("SELECT COUNT(*) FROM sync_lotes_enviados WHERE lote_id = 'A'").toInt(),
            ficaLote ? 1 : 0);
        QCOMPARE(Apoio::texto("SELECT colunas FROM sync_mudancas WHERE lote_id = 'A'"),
            ficaLote ? colunas : QString());
        if (ficaLote)
            QCOMPARE(
                Apoio::valor("SELECT COUNT(*) FROM sync_mudancas WHERE lote_id = 'A'").toInt(), 1);
        // O lote sem confirmação não é tocado, por mais velho que seja.
        QCOMPARE(Apoio::texto("SELECT colunas FROM sync_mudancas WHERE lote_id = 'B'"),
            QStringLiteral("yy"));
    }

    // A limpeza que falha no meio não deixa registros de mudança sem o seu lote.
    void limpezaQueFalhaNaoMudaNada()
    {
        const QDateTime agora = QDateTime::currentDateTime();
        QVERIFY(Apoio::sql("INSERT INTO sync_lotes_enviados (lote_id, seq, criado_em) VALUES "
                           "('A', 50, ?)",
            {agora.addDays(-31).toString("yyyy-MM-dd HH:mm:ss")}));
        QVERIFY(Apoio::sql("INSERT INTO sync_mudancas (tabela, chave, operacao, colunas, lote_id) "
                           "VALUES ('pessoas', '{\"id\":1}', 'u', 'xx', 'A')"));
        // The trigger aborts the deletion of the lot, one part of the cleanup. The colunas still
        // being 'xx' afterwards shows that the changes were not emptied or removed without their
        // lot.
        QVERIFY(Apoio::sql("CREATE TRIGGER recusar BEFORE DELETE ON sync_lotes_enviados BEGIN "
                           "SELECT RAISE(ABORT, 'disco cheio'); END"));
        SyncLotes::gravarUltimaSeq(50);
        // QtTest fails the test if this warning does not appear, so the failed cleanup also has to
        // be logged.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("limpar os lotes confirmados"));
        SyncLotes::limparConfirmados(agora);
        QCOMPARE(Apoio::texto("SELECT colunas FROM sync_mudancas WHERE lote_id = 'A'"),
            QStringLiteral("xx"));
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM sync_lotes_enviados").toInt(), 1);
        QVERIFY(Apoio::sql("DROP TRIGGER recusar"));
    }

    void falhaEPular()
    {
        SyncLotes::gravarUltimaSeq(50);
        // Two failures of the same lot add up to 2, and the text kept is the latest one, cut from
        // 400 to 300 characters. A failure of another lot starts again at 1.
        SyncLotes::registrarFalha(57, "um");
        SyncLotes::registrarFalha(57, QString(400, 'e'));
        int vezes = 0;
        QString erro;
        QCOMPARE(SyncLotes::falha(&vezes, &erro), 57);
        QCOMPARE(vezes, 2);
        QCOMPARE(erro.size(), 300);
        SyncLotes::registrarFalha(58, "dois");
        QCOMPARE(SyncLotes::falha(&vezes, &erro), 58);
        QCOMPARE(vezes, 1);
        QCOMPARE(erro, QStringLiteral("dois"));
        // A position that has reached the failed lot hides the failure, and going back to 50
        // brings it into view again: falha() compares the stored number with the position.
        SyncLotes::gravarUltimaSeq(58);
        QCOMPARE(SyncLotes::falha(), 0);
        SyncLotes::gravarUltimaSeq(50);

        // Skipping accepts neither 0 nor a lot the position has already reached. Skipping the
        // failed lot 58 moves the position to it and clears the falha_ entries.
        QVERIFY(!SyncLotes::pularLote(0));
        QVERIFY(!SyncLotes::pularLote(50));
        QCOMPARE(SyncLotes::ultimaSeq(), 50);
        SyncLotes::limparFalha(57); // abaixo da falha: fica
        QCOMPARE(SyncLotes::falha(), 58);
        QVERIFY(SyncLotes::pularLote(58));
        QCOMPARE(SyncLotes::ultimaSeq(), 58);
        QCOMPARE(
            Apoio::valor("SELECT COUNT(*) FROM sync_estado WHERE chave LIKE 'falha_%'").toInt(), 0);
    }

    void textos_data()
    {
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<QString>("esperado");
        // Forty characters fit untouched; the forty-first is replaced by a single ellipsis
        // character, so the result has 41. Blank text becomes "(vazio)", and runs of spaces or
        // tabs shrink to one space.
        QTest::newRow("41") << QString(41, 'a') << QString(40, 'a') + QChar(0x2026);
        QTest::newRow("40") << QString(40, 'a') << QString(40, 'a');
        QTest::newRow("brancos") << QStringLiteral("   ") << QStringLiteral("(vazio)");
        QTest::newRow("espaços internos")
            << QStringLiteral(" Ana   \t Maria ") << QStringLiteral("Ana Maria");
    }
    void textos()
    {
        QFETCH(QString, entrada);
        QFETCH(QString, esperado);
        QCOMPARE(SyncLotes::textoDoValor(entrada), esperado);
    }

    void rotulos()
    {
        // Without a label of its own, a column is shown with its underscores turned into spaces.
        // Tables without a label share one generic word instead.
        QCOMPARE(SyncLotes::nomeDaColuna("valor_condominio"), QStringLiteral("valor condominio"));
        QCOMPARE(SyncLotes::nomeDaColuna("cpf_cnpj"), QStringLiteral("CPF/CNPJ"));
        // O mesmo rótulo do histórico de atividades.
        QCOMPARE(SyncLotes::nomeDaColuna("rg_ie"), QStringLiteral("RG"));
        QCOMPARE(SyncLotes::nomeDaColuna("pix_chave"), QStringLiteral("chave PIX"));
        QCOMPARE(SyncLotes::nomeDaTabela("vistoria_fotos"), QStringLiteral("Foto da vistoria"));
        QCOMPARE(SyncLotes::nomeDaTabela("lote_dados"), QStringLiteral("Lote"));
        // Uma tabela sem rótulo não aparece com o nome de dentro do banco.
        QCOMPARE(SyncLotes::nomeDaTabela("tabela_nova"), QStringLiteral("Registro"));
        QCOMPARE(SyncLotes::nomeDaTabela("grupos"), QStringLiteral("Prédio/condomínio"));
        QCOMPARE(SyncLotes::indicesUnicos("itens_cobranca", OkExigido(), nullptr),
            (QList<QStringList>{{"codigo"}}));
        QCOMPARE(SyncLotes::indicesUnicos("usuarios", OkExigido(), nullptr),
            (QList<QStringList>{{"login"}}));
        // An unknown table gives an empty column list, so callers can detect it without running
        // SQL on that table.
        QVERIFY(SyncLotes::colunasDaTabela("nao_existe", OkExigido(), nullptr).colunas.isEmpty());
        QCOMPARE(
            SyncLotes::colunasDaTabela("pessoas", OkExigido(), nullptr).chaves, QStringList{"id"});
    }
};

// Runs the tests on a QCoreApplication, without a GUI. The .moc include below is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TstSyncLotes)
#include "tst_sync_lotes.moc"
