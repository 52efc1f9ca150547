/*
 * Drives real synchronisation passes against a local simulator and checks which files go out,
 * which come in and what is left on disk and in the database. Each test starts with a fresh
 * simulator and a fresh data folder, seeds rows and files with capture off, runs a pass, then
 * reads the simulator's request log and opens the stored bodies. The other computer is played by
 * raw requests, which the log helpers leave out. Time comes from a clock the test moves by hand,
 * so waits are simulated. Deletions are tried without the network, by handing a batch straight to
 * the code that applies it.
 */
#include "Apoio.h"
#include "ApoioBackup.h"
#include "ApoioRede.h"
#include "CofreToken.h"
#include "DbLocal.h"
#include "RedeNoPortao.h"
#include "RelogioDeTeste.h"
#include "SyncArquivos.h"
#include "SyncLotes.h"
#include "SyncRede.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QUuid>
#include <QtTest>

// Os arquivos da rede: as fotos de anúncios e vistorias e os PDFs dos
// documentos emitidos indo e vindo pelo serviço do simulador. Este processo é
// o computador 1; o outro (2) manda e guarda arquivos pelo cliente cru.
class TstSyncArquivos : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;
    std::unique_ptr<Simulador> m_sim;
    // The same key goes to the login in init() and to every body the tests encrypt or open, so a
    // body that opens with it proves that both sides used the shared data key.
    const QByteArray m_chave = QByteArray(32, 'k');
    // The only time the test clock returns. It stands still until a test adds seconds to it, which
    // makes the retry wait exact.
    QDateTime m_agora;

    SyncRede* rede() { return SyncRede::instancia(); }

    static QString pasta() { return DbLocal::pastaDados(); }

    // Pads to 16 lowercase hexadecimal digits: 0xabc gives 0000000000000abc and 77 gives
    // 000000000000004d. Photo ids that are shorter or not hexadecimal are refused, as
    // caminhosRecusados shows.
    static QString idFoto(int n) { return QStringLiteral("%1").arg(n, 16, 16, QLatin1Char('0')); }

    // Builds the path relative to the data folder, with forward slashes, because this exact text
    // is also what gets hashed into the key. Parent 7 and photo 1 with "-g.jpg" give
    // db/anuncios/7/0000000000000001-g.jpg.
    static QString caminho(const char* pastaFotos, qint64 pai, const QString& id, const char* fim)
    {
        return QStringLiteral("db/%1/%2/%3%4")
            .arg(QLatin1String(pastaFotos))
            .arg(pai)
            .arg(id, QLatin1String(fim));
    }

    // A chave como o serviço a recebe, calculada aqui.
    static QString chave(const QString& texto)
    {
        // Repeats the formula instead of calling SyncArquivos, so a change in the production
        // prefix, encoding or digest makes the tests fail instead of moving along with it.
        return QString::fromLatin1(QCryptographicHash::hash(
            ("vindara-arquivo:" + texto).toUtf8(), QCryptographicHash::Sha256)
                                       .toHex());
    }

    // Random content makes every file different, so a body stored under the wrong key cannot pass
    // for the right one. It also does not shrink if compressed, which the size limit in recusas
    // relies on.
    static QByteArray aleatorio(int n)
    {
        QByteArray b(n, '\0');
        for (int i = 0; i < n; ++i)
            b[i] = char(QRandomGenerator::global()->bounded(256));
        return b;
    }

    // Creates the missing parent folders first, since a photo's folder does not exist until its
    // first file is written.
    static bool escrever(const QString& relativo, const QByteArray& dados)
    {
        const QString alvo = pasta() + QLatin1Char('/') + relativo;
        QDir().mkpath(QFileInfo(alvo).absolutePath());
        return ApoioBackup::escrever(alvo, dados);
    }

    static QByteArray ler(const QString& relativo)
    {
        return ApoioBackup::ler(pasta() + QLatin1Char('/') + relativo);
    }

    static bool existe(const QString& relativo)
    {
        return QFileInfo::exists(pasta() + QLatin1Char('/') + relativo);
    }

    // Linha de foto gravada sem captura, como se tivesse chegado num lote.
    static bool linhaDeFoto(const char* tabela, const QVariant& pai, const QVariant& id)
    {
        // Capture stays off when this returns. A test that wants a batch to be sent must turn it
        // on again after its last photo or document and before the change it wants captured.
        DbLocal::ligarCaptura(false);
        const QString coluna = QLatin1String(tabela) == QLatin1String("anuncio_fotos")
            ? QStringLiteral("id_imovel")
            : QStringLiteral("id_vistoria");
        // The parent and id are bound as they come, without checks, so that caminhosRecusados can
        // store a negative parent or a text such as "../12".
        return Apoio::sql(QStringLiteral("INSERT INTO %1 (%2, id) VALUES (?, ?)")
                              .arg(QLatin1String(tabela), coluna),
            {pai, id});
    }

    // Foto com os seus dois arquivos; devolve os dois caminhos (g, m).
    QStringList foto(const char* tabela, qint64 pai, int n, bool pequena = true)
    {
        // Only anuncio_fotos is recognised by name; any other table is treated as vistoria_fotos,
        // here and in linhaDeFoto, so the two choices must change together.
        const char* p
            = QLatin1String(tabela) == QLatin1String("anuncio_fotos") ? "anuncios" : "vistorias";
        const QString id = idFoto(n);
        if (!linhaDeFoto(tabela, pai, id))
            return {};
        // The large file comes before the small one, and tests index the result on that basis:
        // after two photos, position 2 is the large file of the second. A failure returns an empty
        // list, which shows up as a wrong count in the callers.
        QStringList r{caminho(p, pai, id, "-g.jpg")};
        if (pequena)
            r << caminho(p, pai, id, "-m.jpg");
        for (const QString& c : r)
            if (!escrever(c, aleatorio(300)))
                return {};
        return r;
    }

    // The size is a separate argument because a row may arrive with its size known and its content
    // still NULL. That is the state that makes a pass fetch the document.
    static bool documento(qint64 id, const QVariant& conteudo, qint64 tamanho)
    {
        DbLocal::ligarCaptura(false);
        return Apoio::sql(QStringLiteral("INSERT INTO documentos_emitidos (id, contexto, "
                                         "id_registro, nome_arquivo, tamanho, conteudo) VALUES (?, "
                                         "'contrato', 1, 'x.pdf', ?, ?)"),
            {id, tamanho, conteudo});
    }

    // The first value tells whether the pass succeeded; the second is the message to show when it
    // did not.
    QPair<bool, QString> passada() { return ApoioRede::passada(60000); }

    // As chaves que este computador mandou ou pediu, na ordem.
    QStringList chavesPedidas(const QByteArray& metodo) const
    {
        // Requests from the other computer are dropped by their installation header. Without that
        // filter, the PUTs that tests make through outroGuarda would count as sent by this
        // computer. The cut at 18 removes "/v1/sync/arquivos/", which leaves just the key.
        QStringList r;
        for (const Simulador::Pedido& p : m_sim->pedidos())
            if (p.metodo == metodo && p.caminho.startsWith("/v1/sync/arquivos/")
                && p.cabecalho("X-Instalacao") != "inst-outro")
                r << p.caminho.mid(18);
        return r;
    }

    int lotesMandados() const
    {
        // Adds a bool to an int, so each matching POST counts one. File requests have other paths
        // and do not enter the total.
        int n = 0;
        for (const Simulador::Pedido& p : m_sim->pedidos())
            n += p.metodo == "POST" && p.caminho == "/v1/sync/lotes";
        return n;
    }

    // O conteúdo que o serviço guardou sob a chave, aberto com a chave dos dados.
    QByteArray guardado(const QString& k) const
    {
        // Asks as computer 2, so this check does not appear in chavesPedidas. Any status other
        // than 200 gives an empty array, which is how recusas confirms that a refused file was not
        // stored.
        const ApoioRede::Resposta r
            = ApoioRede::pedir(*m_sim, "GET", "/v1/sync/arquivos/" + k, QByteArray(), 2);
        return r.status == 200 ? SyncLotes::decifrar(r.corpo, m_chave) : QByteArray();
    }

    // O outro computador guarda um corpo no serviço.
    int outroGuarda(const QString& k, const QByteArray& corpo)
    {
        // The hash is taken from the body exactly as it is sent. A body damaged or encrypted with
        // another key beforehand therefore still matches its header and is accepted with 201,
        // which leaves the problem for the receiving side to find.
        return ApoioRede::pedir(*m_sim, "PUT", "/v1/sync/arquivos/" + k, corpo, 2,
            {{"Content-Type", "application/octet-stream"},
                {"X-Conteudo-Sha256", ApoioRede::sha(corpo)}})
            .status;
    }

    // Os arquivos da pasta de dados (fora o banco), com o conteúdo.
    static QMap<QString, QByteArray> arvore()
    {
        QMap<QString, QByteArray> r;
        // Hidden files are included so that a stray leftover of any kind changes the comparison.
        QDirIterator it(pasta(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            // A pass writes to the database even when no file changes. Matching by fragment also
            // leaves out companions whose names begin the same way, such as vindara.db-wal.
            if (!f.contains("/db/vindara.db"))
                r.insert(f, ApoioBackup::ler(f));
        }
        return r;
    }

    static QJsonObject apagarFoto(const QString& tabela, const QJsonObject& k)
    {
        // Describes one deletion: the table, the operation "d" and the key columns that pick the
        // row. The key must name the columns of that table, id_imovel or id_vistoria along with
        // id.
        return QJsonObject{{"t", tabela}, {"o", "d"}, {"k", k}, {"b", 0}};
    }

    static bool aplicarLote(const QJsonArray& mudancas)
    {
        // Static, so the sequence keeps growing across all tests in the process: the first batch
        // gets 101, the next 102. Together with the new UUID, no batch repeats an earlier one, and
        // a failed batch uses up its number too.
        static qint64 seq = 100;
        const QByteArray json = QJsonDocument(
            QJsonObject{{"formato", 1}, {"computador", 2}, {"nome", "Balcão"},
                {"lote_id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                {"mudancas",
                    mudancas}}).toJson(QJsonDocument::Compact);
        QString erro;
        const bool ok = SyncLotes::aplicar(json, ++seq, &erro);
        // Printing the error lets a test demand it with QTest::ignoreMessage, besides showing it
        // in the log when a batch fails unexpectedly.
        if (!ok)
            qWarning() << erro;
        return ok;
    }

private slots:
    // A chave de um arquivo é a mesma em todo computador: o SHA-256 de
    // "vindara-arquivo:" e o caminho, em hexadecimal minúsculo.
    void chaveDoCaminho_data()
    {
        QTest::addColumn<QString>("caminho");
        QTest::newRow("foto grande") << "db/anuncios/10000001/00000000000000a1-g.jpg";
        QTest::newRow("foto pequena") << "db/vistorias/7/abcdef0123456789-m.jpg";
        QTest::newRow("documento") << "documentos_emitidos/42";
        // The accented letter takes two bytes in UTF-8, so this row fails if the path is hashed in
        // any other encoding.
        QTest::newRow("acento") << "db/anúncios/1/x";
    }
    void chaveDoCaminho()
    {
        QFETCH(QString, caminho);
        const QString esperada = QString::fromLatin1(QCryptographicHash::hash(
            ("vindara-arquivo:" + caminho).toUtf8(), QCryptographicHash::Sha256)
                                                         .toHex());
        QCOMPARE(SyncArquivos::chaveDoCaminho(caminho), esperada);
        QCOMPARE(SyncArquivos::chaveDoCaminho(caminho), esperada); // de novo, o mesmo contexto
    }

    // Runs once, before the first init(). The two variables are removed because the process
    // inherits its environment from whoever launched it.
    void initTestCase()
    {
        qputenv("VINDARA_TESTE", "1");
        RedeNoPortao::registrar();
        qunsetenv("VINDARA_TESTE_REDE");
        qunsetenv("VINDARA_REDE_TESTE");
    }

    // The order matters: the service address is only known once the simulator is up, and the login
    // needs the folder of the open database. The clock is replaced last, after m_agora has a value
    // to return.
    void init()
    {
        m_sim = Apoio::iniciarSimulador();
        QVERIFY(m_sim);
        qputenv("VINDARA_API", m_sim->url().toUtf8());
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        QVERIFY(ApoioRede::entrarComoComputador1(m_banco->pasta().dados(), m_chave));
        SyncRede::gravarValorEstado("responsavel", "0"); // a foto do dia fica com o outro
        ApoioRede::registrar(*m_sim, 1, 2, 2);
        m_agora = QDateTime::currentDateTime();
        RelogioDeTeste::definir([this] { return m_agora; });
    }

    // Waits for the running pass before anything is taken down, since a pass still uses the
    // database and the simulator. The clock is released here because its function holds a pointer
    // to this object.
    void cleanup()
    {
        QTRY_VERIFY(!rede()->sincronizando());
        RelogioDeTeste::soltar();
        CofreToken::definirToken(QString());
        m_banco.reset();
        m_sim.reset();
    }

    // Fotos de anúncios, de vistorias e documentos: 20 na primeira passada, antes
    // do lote, e os outros 5 na seguinte; cada corpo abre no conteúdo de origem.
    void vinteEDepoisCinco()
    {
        QStringList fotos;
        // Five ads with two files give 10 and photo 6 adds one, making 11 for ads. Four
        // inspections with two files and one with a single file add 9, for a total of 20, exactly
        // what the first pass takes.
        for (int n = 1; n <= 5; ++n)
            fotos << foto("anuncio_fotos", 7, n);
        fotos << foto("anuncio_fotos", 8, 6, false); // só a grande, por ora
        for (int n = 7; n <= 10; ++n)
            fotos << foto("vistoria_fotos", 3, n);
        fotos << foto("vistoria_fotos", 4, 11, false);
        QCOMPARE(fotos.size(), 20);
        QStringList documentos;
        // Inserts from 5 down to 1 but prepends each key, so the expected list runs from 1 to 5.
        // The ordered comparison further down then shows that sending follows the id and not the
        // order of insertion.
        for (qint64 id = 5; id >= 1; --id) {
            QVERIFY(documento(id, aleatorio(1000), 1000));
            documentos.prepend(chave(QStringLiteral("documentos_emitidos/%1").arg(id)));
        }
        // The helpers left capture off. Without this line the insert below would go unrecorded,
        // and there would be no batch whose position could be checked.
        DbLocal::ligarCaptura(true);
        QVERIFY(Apoio::sql("INSERT INTO pessoas (id, nome) VALUES (10000001, 'Ana')"));

        const auto r1 = passada();
        QVERIFY2(r1.first, qPrintable(r1.second));
        QStringList esperadas;
        for (const QString& c : fotos)
            esperadas << chave(c);
        QStringList mandadas = chavesPedidas("PUT");
        // There are 25 files pending, so 20 shows both the limit per pass and that the documents
        // wait behind the photos.
        QCOMPARE(mandadas.size(), 20);
        // As fotos dos anúncios antes das das vistorias.
        QCOMPARE(QSet<QString>(mandadas.begin(), mandadas.begin() + 11),
            QSet<QString>(esperadas.begin(), esperadas.begin() + 11));
        // Sets are compared because only the split between the two groups matters here: positions
        // 0 to 10 are ads, 11 to 19 inspections.
        QCOMPARE(QSet<QString>(mandadas.begin() + 11, mandadas.end()),
            QSet<QString>(esperadas.begin() + 11, esperadas.end()));
        for (const QString& c : fotos)
            QCOMPARE(guardado(chave(c)), ler(c));
        // O lote só sai depois dos arquivos.
        const QList<Simulador::Pedido> pedidos = m_sim->pedidos();
        // Both start at -1, so the final comparison also fails when no batch was sent at all.
        int ultimoArquivo = -1, lote = -1;
        for (int i = 0; i < pedidos.size(); ++i) {
            if (pedidos[i].metodo == "PUT")
                ultimoArquivo = i;
            if (pedidos[i].metodo == "POST" && pedidos[i].caminho == "/v1/sync/lotes")
                lote = i;
        }
        QVERIFY(lote > ultimoArquivo);

        m_sim->limparPedidos();
        const auto r2 = passada();
        QVERIFY2(r2.first, qPrintable(r2.second));
        // The five documents left over from the first pass, and nothing from the 20 already
        // resolved.
        QCOMPARE(chavesPedidas("PUT"), documentos);
        for (qint64 id = 1; id <= 5; ++id)
            QCOMPARE(guardado(documentos[id - 1]),
                Apoio::valor("SELECT conteudo FROM documentos_emitidos WHERE id = ?", {id})
                    .toByteArray());

        // Nada mais a mandar, até a foto pequena que faltava aparecer.
        m_sim->limparPedidos();
        QVERIFY(passada().first);
        QVERIFY(chavesPedidas("PUT").isEmpty());
        // Photo 6 was created without its small file. A missing file is not marked as resolved, so
        // it is offered as soon as it exists, and its large file is not sent again.
        const QString pequena = caminho("anuncios", 8, idFoto(6), "-m.jpg");
        QVERIFY(escrever(pequena, "pequena"));
        QVERIFY(passada().first);
        QCOMPARE(chavesPedidas("PUT"), QStringList{chave(pequena)});
    }

    // A lista de envio segue o que está na tabela dos resolvidos, mesmo quando
    // ela muda por fora (um banco restaurado no lugar, por exemplo).
    void resolvidosSeguemATabela()
    {
        const QStringList f = foto("anuncio_fotos", 7, 1);
        auto caminhos = [] {
            QStringList r;
            // Asks for the pending list directly, with no pass and no network, so each change to
            // the table can be checked at once.
            for (const SyncArquivos::Arquivo& a : SyncArquivos::arquivosParaEnviar(20))
                r << a.caminho;
            return r;
        };
        QCOMPARE(caminhos(), f);
        SyncArquivos::marcarOk(chave(f[0]));
        QCOMPARE(caminhos(), QStringList{f[1]});
        // Mesma contagem e mesmo rowid, outra chave.
        QVERIFY(Apoio::sql("DELETE FROM sync_arquivos_ok"));
        // One row was swapped for another, so a copy in memory checked only by row count or last
        // rowid would look current and keep skipping f[0]. The content of the table has to decide.
        QVERIFY(Apoio::sql("INSERT INTO sync_arquivos_ok (chave) VALUES (?)", {chave(f[1])}));
        QCOMPARE(caminhos(), QStringList{f[0]});
        QVERIFY(Apoio::sql("DELETE FROM sync_arquivos_ok"));
        QCOMPARE(caminhos(), f);
    }

    void naoViajam_data()
    {
        QTest::addColumn<bool>("ehFoto");
        QTest::addColumn<int>("tamanho");
        QTest::newRow("foto vazia") << true << 0;
        // 25 MiB is 26214400 bytes, above the limit of 20971520, so neither a photo nor a document
        // of this size may produce a request.
        QTest::newRow("foto de 25 MiB") << true << 25 * 1024 * 1024;
        QTest::newRow("documento vazio") << false << 0;
        QTest::newRow("documento de 25 MiB") << false << 25 * 1024 * 1024;
    }

    // Vazio ou acima de 20 MiB: resolvido sem requisição e nunca mais oferecido.
    void naoViajam()
    {
        QFETCH(bool, ehFoto);
        QFETCH(int, tamanho);
        const QByteArray conteudo(tamanho, 'x');
        QString k;
        if (ehFoto) {
            QVERIFY(linhaDeFoto("anuncio_fotos", 7, idFoto(1)));
            QVERIFY(escrever(caminho("anuncios", 7, idFoto(1), "-g.jpg"), conteudo));
            k = chave(caminho("anuncios", 7, idFoto(1), "-g.jpg"));
        } else {
            QVERIFY(documento(9, conteudo, tamanho));
            k = chave("documentos_emitidos/9");
        }
        // The first turn marks the file as resolved without a PUT; the second shows that the mark
        // holds and the file is not offered again.
        for (int vez = 0; vez < 2; ++vez) {
            const auto r = passada();
            QVERIFY2(r.first, qPrintable(r.second));
            QVERIFY(chavesPedidas("PUT").isEmpty());
            QVERIFY(SyncArquivos::jaEnviado(k));
        }
    }

    // Um documento cujo conteúdo não foi lido não fica por mandado: a passada
    // para e diz, e ele vai na seguinte.
    void conteudoNaoLidoFica()
    {
        // One photo with only the large file, so there is exactly one PUT before the document's
        // turn, and that request can serve as the trigger.
        const QStringList f = foto("anuncio_fotos", 7, 1, false);
        QCOMPARE(f.size(), 1);
        const QByteArray pdf = aleatorio(1000);
        QVERIFY(documento(9, pdf, pdf.size()));
        const QString k = chave("documentos_emitidos/9");
        // Quando a foto chega ao serviço, a tabela dos documentos sai do lugar.
        m_sim->rota("PUT", "/v1/sync/arquivos/" + chave(f[0]),
            [](const Simulador::Pedido&, const QStringList&) {
                // Photos go before documents, so the table is still there when the pass starts and
                // is gone by the time the content is needed. The 201 lets the photo count as
                // delivered, so the document is the only thing that can stop the pass.
                Apoio::sql("ALTER TABLE documentos_emitidos RENAME TO documentos_fora");
                return Simulador::Resposta::json({}, 201);
            });
        const auto r = passada();
        QVERIFY(!r.first);
        QVERIFY2(r.second.startsWith("Não consegui ler o arquivo "), qPrintable(r.second));
        QVERIFY(!chavesPedidas("PUT").contains(k));
        QVERIFY(!SyncArquivos::jaEnviado(k));

        // With the table back, the second pass sends only the document: the photo was already
        // resolved, and the failed read left no mark behind.
        QVERIFY(Apoio::sql("ALTER TABLE documentos_fora RENAME TO documentos_emitidos"));
        m_sim->limparPedidos();
        const auto r2 = passada();
        QVERIFY2(r2.first, qPrintable(r2.second));
        QCOMPARE(chavesPedidas("PUT"), QStringList{k});
        QCOMPARE(guardado(k), pdf);
    }

    // O que o outro computador mandou chega igual, sem ".parcial" no caminho, fica
    // resolvido e não volta ao serviço.
    void chegaIgual()
    {
        const QString id = idFoto(0xabc);
        const QStringList caminhos{
            caminho("vistorias", 5, id, "-g.jpg"), caminho("vistorias", 5, id, "-m.jpg")};
        QVERIFY(linhaDeFoto("vistoria_fotos", 5, id));
        const QByteArray pdf = "%PDF-1.4 " + aleatorio(5000);
        // A null QVariant of byte array type is stored as NULL, with the size filled in: a row
        // that came from the other computer before its content did.
        QVERIFY(documento(3, QVariant(QMetaType(QMetaType::QByteArray)), pdf.size()));
        QMap<QString, QByteArray> conteudos{{caminhos[0], aleatorio(4000)},
            {caminhos[1], aleatorio(700)}, {"documentos_emitidos/3", pdf}};
        for (auto it = conteudos.begin(); it != conteudos.end(); ++it)
            QCOMPARE(outroGuarda(chave(it.key()), SyncLotes::cifrar(it.value(), m_chave)), 201);

        // Created before the pass so that no signal emitted during it is missed.
        QSignalSpy recebidos(rede(), &SyncRede::dadosRecebidos);
        const auto r = passada();
        QVERIFY2(r.first, qPrintable(r.second));
        for (const QString& c : caminhos) {
            QCOMPARE(ler(c), conteudos.value(c));
            QVERIFY(!existe(c + ".parcial"));
            QVERIFY(SyncArquivos::jaEnviado(chave(c)));
        }
        QCOMPARE(
            Apoio::valor("SELECT conteudo FROM documentos_emitidos WHERE id = 3").toByteArray(),
            pdf);
        QCOMPARE(chavesPedidas("GET").size(), 3);
        // wait() only sees signals emitted after it is called. The count covers the case in which
        // the signal had already come during the pass.
        QVERIFY(recebidos.wait(5000) || recebidos.size() > 0);

        m_sim->limparPedidos();
        QVERIFY(passada().first);
        QVERIFY(chavesPedidas("PUT").isEmpty());
        QVERIFY(chavesPedidas("GET").isEmpty());
        // Um arquivo que some do disco volta a ser trazido.
        QVERIFY(QFile::remove(pasta() + "/" + caminhos[1]));
        // The file is still marked as resolved, yet it is fetched again. The mark holds back
        // sending only; what decides a download is whether the file is present.
        QVERIFY(passada().first);
        QCOMPARE(chavesPedidas("GET"), QStringList{chave(caminhos[1])});
        QCOMPARE(ler(caminhos[1]), conteudos.value(caminhos[1]));
    }

    void falhaDeBaixa_data()
    {
        QTest::addColumn<bool>("ehFoto");
        QTest::addColumn<QString>("como");
        for (bool ehFoto : {true, false}) {
            const char* o = ehFoto ? "foto" : "documento";
            QTest::addRow("%s que o serviço não tem", o) << ehFoto << "ausente";
            QTest::addRow("%s com o corpo adulterado", o) << ehFoto << "adulterado";
            QTest::addRow("%s cifrado com outra chave", o) << ehFoto << "outra chave";
        }
    }

    // Nada é gravado, a passada não falha e a chave só é pedida de novo depois
    // de 600 segundos.
    void falhaDeBaixa()
    {
        QFETCH(bool, ehFoto);
        QFETCH(QString, como);
        const QString id = idFoto(77);
        const QString alvo = ehFoto ? caminho("anuncios", 12, id, "-g.jpg")
                                    : QStringLiteral("documentos_emitidos/4");
        if (ehFoto) {
            QVERIFY(linhaDeFoto("anuncio_fotos", 12, id));
            // With the small file already in place, the large one is the only thing missing, so
            // the test can expect exactly one GET.
            QVERIFY(escrever(caminho("anuncios", 12, id, "-m.jpg"), "pequena já aqui"));
        } else {
            QVERIFY(documento(4, QVariant(QMetaType(QMetaType::QByteArray)), 900));
        }
        const QByteArray claro = aleatorio(900);
        if (como == "adulterado") {
            QByteArray corpo = SyncLotes::cifrar(claro, m_chave);
            // Flips a single bit near the end and keeps the length, so the damage shows only when
            // the body is opened. The case "ausente" takes neither branch and leaves the service
            // without the file.
            corpo[corpo.size() - 5] = char(corpo[corpo.size() - 5] ^ 0x01);
            QCOMPARE(outroGuarda(chave(alvo), corpo), 201);
        } else if (como == "outra chave") {
            QCOMPARE(outroGuarda(chave(alvo), SyncLotes::cifrar(claro, QByteArray(32, 'z'))), 201);
        }
        // Taken after all the preparation, so any file created, changed or left half written by
        // the pass appears as a difference.
        const auto antes = arvore();

        const auto r = passada();
        QVERIFY2(r.first, qPrintable(r.second));
        QCOMPARE(chavesPedidas("GET"), QStringList{chave(alvo)});
        QCOMPARE(arvore(), antes);
        if (!ehFoto)
            QVERIFY(Apoio::valor("SELECT conteudo IS NULL FROM documentos_emitidos WHERE id = 4")
                        .toBool());
        // On hold but not resolved: the failure postpones the next request without giving the file
        // up.
        QVERIFY(SyncArquivos::emEspera(chave(alvo)));
        QVERIFY(!SyncArquivos::jaEnviado(chave(alvo)));

        m_sim->limparPedidos();
        m_agora = m_agora.addSecs(599);
        QVERIFY(passada().first);
        QVERIFY(chavesPedidas("GET").isEmpty());

        // 599 plus 2 makes 601 seconds since the failure, just past the 600 of the wait, while the
        // previous pass at 599 was still inside it.
        m_agora = m_agora.addSecs(2);
        QVERIFY(passada().first);
        QCOMPARE(chavesPedidas("GET"), QStringList{chave(alvo)});
    }

    // Um lote que apaga a foto 12/X leva só os dois arquivos dela.
    void apagadaLevaSoOsSeusDois()
    {
        const QString x = idFoto(0x5a), y = idFoto(0x5b);
        QStringList ficam;
        const QStringList somem = foto("anuncio_fotos", 12, 0x5a);
        // Each neighbour differs from the deleted photo in one thing: another id under the same
        // parent, parent 120, whose path also begins with db/anuncios/12, and the same numbers in
        // the inspections folder. A deletion by prefix or by id alone would take one of them.
        ficam << foto("anuncio_fotos", 12, 0x5b) << foto("anuncio_fotos", 120, 0x5a)
              << foto("vistoria_fotos", 12, 0x5a);
        QVERIFY(escrever("db/anuncios/12/outro.jpg", "solto"));
        ficam << "db/anuncios/12/outro.jpg";
        SyncArquivos::marcarOk(chave(somem[0]));

        QVERIFY(
            aplicarLote({apagarFoto("anuncio_fotos", QJsonObject{{"id_imovel", 12}, {"id", x}})}));
        for (const QString& c : somem)
            QVERIFY2(!existe(c), qPrintable(c));
        for (const QString& c : ficam)
            QVERIFY2(existe(c), qPrintable(c));
        QCOMPARE(
            Apoio::valor("SELECT COUNT(*) FROM anuncio_fotos WHERE id_imovel = 12").toInt(), 1);
        // Deleting the photo removes its files but keeps the mark that its key was resolved.
        QVERIFY(SyncArquivos::jaEnviado(chave(somem[0])));
        Q_UNUSED(y);
    }

    // Um lote que apaga a foto e depois falha volta atrás inteiro: a linha
    // volta e os dois arquivos dela continuam lá.
    void apagadaNumLoteQueFalhaFica_data()
    {
        QTest::addColumn<QString>("tabela");
        QTest::addColumn<QString>("pai");
        QTest::newRow("anúncio") << "anuncio_fotos"
                                 << "id_imovel";
        QTest::newRow("vistoria") << "vistoria_fotos"
                                  << "id_vistoria";
    }
    void apagadaNumLoteQueFalhaFica()
    {
        QFETCH(QString, tabela);
        QFETCH(QString, pai);
        const QStringList arquivos = foto(qPrintable(tabela), 12, 0x5a);
        QCOMPARE(arquivos.size(), 2);
        const QMap<QString, QByteArray> antes = arvore();
        // The message is required, not just silenced: the test fails if it does not come. This
        // confirms that the batch failed because of the unknown key and not for some other reason.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("chave desconhecida"));
        // The valid deletion comes first and the bad change second, so the failure happens with
        // the deletion already processed. Files removed at that moment could not be brought back
        // by undoing the transaction.
        QVERIFY(!aplicarLote({apagarFoto(tabela, QJsonObject{{pai, 12}, {"id", idFoto(0x5a)}}),
            QJsonObject{{"t", "pessoas"}, {"o", "u"}, {"k", QJsonObject{{"sem_coluna", 1}}},
                {"c", QJsonObject{{"nome", "x"}}}}}));
        QCOMPARE(Apoio::valor(QStringLiteral("SELECT COUNT(*) FROM %1").arg(tabela)).toInt(), 1);
        QCOMPARE(arvore(), antes);
        // O mesmo apagar num lote que entra leva os dois.
        QVERIFY(aplicarLote({apagarFoto(tabela, QJsonObject{{pai, 12}, {"id", idFoto(0x5a)}})}));
        for (const QString& c : arquivos)
            QVERIFY2(!existe(c), qPrintable(c));
    }

    void caminhosRecusados_data()
    {
        QTest::addColumn<QVariant>("pai");
        QTest::addColumn<QString>("id");
        QTest::newRow("id ../x") << QVariant(12) << "../x";
        QTest::newRow("id /") << QVariant(12) << "/";
        // Exactly 16 characters, five times "../" plus "x", so a check of the length alone would
        // let it through.
        QTest::newRow("id de 16 com ../") << QVariant(12) << "../../../../../x";
        QTest::newRow("id não hexadecimal") << QVariant(12) << "zzzzzzzzzzzzzzzz";
        QTest::newRow("id hexadecimal curto") << QVariant(12) << "abc";
        QTest::newRow("pai -1") << QVariant(-1) << idFoto(1);
        QTest::newRow("pai 0") << QVariant(0) << idFoto(1);
        // Text in place of a number: the path can also be diverted through the parent, even when
        // the id is well formed.
        QTest::newRow("pai ../12") << QVariant("../12") << idFoto(1);
    }

    // Uma linha de foto fora do formato não lê, não grava e não apaga nada: nem
    // no envio, nem na baixa, nem quando um lote a apaga.
    void caminhosRecusados()
    {
        QFETCH(QVariant, pai);
        QFETCH(QString, id);
        QVERIFY(linhaDeFoto("anuncio_fotos", pai, id));
        // Onde um caminho montado às cegas cairia: a grande existe, a pequena o
        // serviço tem.
        const QString ingenuo = "db/anuncios/" + pai.toString() + "/" + id;
        // Resolves the ".." to find where the path would really land. With id "../x" and parent 12
        // it becomes db/anuncios/x-g.jpg, outside the photo's folder.
        const QString grande = QDir::cleanPath(ingenuo + "-g.jpg");
        const QString pequena = QDir::cleanPath(ingenuo + "-m.jpg");
        // Five levels up from db/anuncios/12 would leave the data folder, so in that case the bait
        // is not written and the test does not touch anything outside its own directory.
        if (!grande.startsWith(".."))
            QVERIFY(escrever(grande, "não é para sair daqui"));
        // The service holds the small file under the key of the raw path and under that of the
        // resolved path. A download would find it with either spelling, so the absence of requests
        // cannot be explained by a missing file.
        QCOMPARE(
            outroGuarda(chave(ingenuo + "-m.jpg"), SyncLotes::cifrar("de fora", m_chave)), 201);
        QCOMPARE(outroGuarda(chave(pequena), SyncLotes::cifrar("de fora", m_chave)), 201);
        const auto antes = arvore();

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("foto ignorada em anuncio_fotos"));
        QVERIFY(SyncArquivos::fotos().isEmpty());
        const auto r = passada();
        QVERIFY2(r.first, qPrintable(r.second));
        QVERIFY(chavesPedidas("PUT").isEmpty());
        QVERIFY(chavesPedidas("GET").isEmpty());
        QCOMPARE(arvore(), antes);

        QJsonObject k{{"id", id}};
        // The parent keeps its type in the JSON, number or text, so that the key matches the
        // stored row and the batch really deletes it.
        k.insert("id_imovel",
            pai.typeId() == QMetaType::Int ? QJsonValue(pai.toInt()) : QJsonValue(pai.toString()));
        QVERIFY(aplicarLote({apagarFoto("anuncio_fotos", k)}));
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM anuncio_fotos").toInt(), 0);
        QCOMPARE(arvore(), antes);
    }

    void recusas_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("erro");
        QTest::addColumn<bool>("definitiva");
        QTest::addColumn<QString>("texto");
        // The rows fix two things: which answers settle a file for good and how the message is put
        // together. The code in parentheses appears only when the service sends one, as 500 and
        // 408 show, and a revoked computer gets a sentence of its own.
        QTest::newRow("413 do limite do serviço") << 413 << "" << true << "";
        QTest::newRow("400") << 400 << "payload_invalido" << true << "";
        QTest::newRow("500") << 500 << "x" << false << "O servidor respondeu 500 (x).";
        QTest::newRow("429") << 429 << "muitas_requisicoes" << false
                             << "O servidor respondeu 429 (muitas_requisicoes).";
        QTest::newRow("408") << 408 << "" << false << "O servidor respondeu 408.";
        QTest::newRow("403 computador revogado")
            << 403 << "computador_revogado" << false
            << "Este computador foi tirado da rede (revogado). Peça a quem administra para "
               "reativar.";
    }

    // O terceiro arquivo é recusado. De vez: fica resolvido, os outros seguem e o
    // lote sai. Passageira: os dois primeiros ficam, o resto espera e o lote também.
    void recusas()
    {
        QFETCH(int, status);
        QFETCH(QString, erro);
        QFETCH(bool, definitiva);
        QFETCH(QString, texto);
        QStringList fotos;
        for (int n = 1; n <= 3; ++n)
            fotos << foto("anuncio_fotos", 7, n);
        // The large file of the second photo, in the middle of six, so there is something before
        // it and something after it in the queue.
        const QString terceiro = fotos[2];
        QVERIFY(escrever(terceiro, aleatorio(6000)));
        if (status == 413) {
            // The third file has 6000 random bytes and passes the limit of 3000, while the others,
            // with 300, stay below it. The refusal comes from the simulator's own size check and
            // not from a scripted answer.
            m_sim->estado().insert(ApoioRede::chaveEstado("arquivos_maximo"), 3000);
        } else {
            QVariantMap json;
            if (!erro.isEmpty())
                json.insert("erro", erro);
            m_sim->roteirizar(
                "/v1/sync/arquivos/" + chave(terceiro), Simulador::Resposta::json(json, status));
        }
        DbLocal::ligarCaptura(true);
        QVERIFY(Apoio::sql("INSERT INTO pessoas (id, nome) VALUES (10000001, 'Ana')"));

        if (definitiva)
            QTest::ignoreMessage(QtWarningMsg,
                QRegularExpression("recusou o arquivo " + QRegularExpression::escape(terceiro)));
        const auto r = passada();
        QStringList esperadas;
        for (const QString& c : fotos)
            esperadas << chave(c);
        // The PUTs are compared in order. A final refusal lets all six go; a passing one stops the
        // queue right after the third, which was tried and so appears in the list.
        QCOMPARE(chavesPedidas("PUT"), definitiva ? esperadas : esperadas.mid(0, 3));
        if (definitiva) {
            QVERIFY2(r.first, qPrintable(r.second));
            for (const QString& c : fotos)
                QVERIFY(SyncArquivos::jaEnviado(chave(c)));
            // Resolved here does not mean delivered: the service has nothing under this key, and
            // the mark only prevents the file from being offered again.
            QCOMPARE(guardado(chave(terceiro)), QByteArray());
            QCOMPARE(lotesMandados(), 1);
            m_sim->limparPedidos();
            QVERIFY(passada().first);
            QVERIFY(chavesPedidas("PUT").isEmpty());
            return;
        }
        QVERIFY(!r.first);
        QCOMPARE(r.second, "Não consegui mandar o arquivo " + terceiro + ": " + texto);
        // Only the two files accepted before the refusal keep their mark, which is what lets the
        // next pass start from the third.
        for (int i = 0; i < fotos.size(); ++i)
            QCOMPARE(SyncArquivos::jaEnviado(chave(fotos[i])), i < 2);
        QCOMPARE(lotesMandados(), 0);
        QCOMPARE(rede()->situacao(), 5);

        // A próxima passada recomeça do terceiro e o lote sai.
        m_sim->limparPedidos();
        // The scripted answer was spent on the first attempt, so the same PUT is now accepted. The
        // four remaining files go, and then the batch that was being held.
        const auto r2 = passada();
        QVERIFY2(r2.first, qPrintable(r2.second));
        QCOMPARE(chavesPedidas("PUT"), esperadas.mid(2));
        QCOMPARE(guardado(chave(terceiro)), ler(terceiro));
        QCOMPARE(lotesMandados(), 1);
    }
};

// Runs on QCoreApplication, with an event loop for signals and network but no need for a display.
// The moc file is included after the class because Q_OBJECT is used inside a .cpp.
QTEST_GUILESS_MAIN(TstSyncArquivos)
#include "tst_sync_arquivos.moc"
