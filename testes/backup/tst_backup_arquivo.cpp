/*
 * Checks the encrypted backup file from writing to restoring: format, refusals, failed writes and
 * the prepared database. Files written by BackupCripto are read by a separate reference
 * implementation and the other way round, so an error shared by its own reader and writer would
 * show. Damaged files go through whole-file decryption, piecewise decryption and restore
 * preparation, which must refuse with the same text and leave earlier files untouched. The slots
 * share one temporary folder and one random key made at the start. Tests that touch the live
 * database open their own test database first.
 */
#include "Apoio.h"
#include "ApoioBackup.h"
#include "BackupCripto.h"
#include "BackupNuvem.h"
#include "DbLocal.h"
#include "OkExigido.h"
#include "Sql.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>

using ApoioBackup::escrever;
using ApoioBackup::ler;

namespace {

// The same seed gives the same bytes, so a failure can be repeated. Random bytes hardly compress,
// which keeps the encrypted files large enough to span several pieces.
QByteArray aleatorios(qsizetype n, quint32 semente)
{
    QRandomGenerator g(semente);
    QByteArray b(n, '\0');
    for (char& c : b)
        c = char(g.bounded(256));
    return b;
}

// Dados aleatórios cuja forma comprimida (qCompress, nível 9) tem `alvo` bytes.
QByteArray comTamanhoComprimido(qsizetype alvo)
{
    // Compression makes random data slightly longer, through headers, block marks and the
    // checksum, so the right input length lies a little below the target. The loop tries the 64
    // lengths just under it.
    for (qsizetype n = alvo - 64; n < alvo; ++n) {
        const QByteArray d = aleatorios(n, 7);
        if (qCompress(d, 9).size() == alvo)
            return d;
    }
    // Empty means that no length gave exactly the target, so a caller has to check for it.
    return QByteArray();
}

// O arquivo cifrado entregue aos pedaços de `tamanho` bytes, como chega da rede.
void entregarAosPedacos(
    BackupCripto::DecifracaoEmArquivo& d, const QByteArray& cifrado, qsizetype tamanho)
{
    // The last piece is usually shorter, and qMin keeps the read inside the array. Errors are not
    // looked at here; concluir() reports them at the end.
    for (qsizetype i = 0; i < cifrado.size(); i += tamanho)
        d.acrescentar(cifrado.constData() + i, qMin(tamanho, cifrado.size() - i));
}

bool decifrarAosPedacos(const QByteArray& cifrado, const QString& destino, const QByteArray& chave,
    qsizetype tamanho, QString* erro)
{
    // A new object for each attempt, because it carries the state of one file from the first byte
    // to concluir().
    BackupCripto::DecifracaoEmArquivo d(destino, chave);
    entregarAosPedacos(d, cifrado, tamanho);
    return d.concluir(erro);
}

// Tamanhos de pedaço dos dois lados das bordas do cabeçalho (32) e de um
// pedaço cifrado (65.553).
const QList<qsizetype> tamanhosDePedaco{1, 31, 33, 4096, 65553, 65554, 1 << 20};

// One text covers both a changed byte and a wrong key. The texts are compared in full, so changing
// a message in the library means changing it here too.
const QString txtCorrompido
    = QStringLiteral("O backup está corrompido ou a chave não corresponde.");
const QString txtIncompleto = QStringLiteral("O backup está incompleto.");
const QString txtNaoEh = QStringLiteral("O arquivo não é um backup do Vindara.");
const QString txtChave = QStringLiteral("Chave de backup inválida.");
const QString txtDescompactar = QStringLiteral("Não foi possível descompactar o backup.");

} // namespace

class TstBackupArquivo : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    // Created once in initTestCase and used by nearly all the slots. It has 32 bytes, the length
    // the library accepts.
    QByteArray m_chave;

    // The folder lives as long as the test object, so a file left by one slot is still there for
    // the next.
    QString caminho(const QString& nome) const { return m_tmp.filePath(nome); }

    // Um banco SQLite pequeno com meu_cadastro, pronto para ser restaurado.
    QString bancoDeOrigem()
    {
        const QString c = caminho(QStringLiteral("origem.db"));
        // Built on the first call and reused afterwards. Callers must not change it.
        if (QFile::exists(c))
            return c;
        {
            // The inner block destroys the connection handle before removeDatabase() below. Qt
            // warns, and the connection may stay in use, if a handle is still alive at that point.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "origem");
            db.setDatabaseName(c);
            db.open();
            // The chain stops at the first statement that fails. The random bytes become 600,000
            // hex digits, which compress to about half, so the encrypted file exceeds the two full
            // pieces that adulterados needs.
            const bool montado
                = Sql::executar(db,
                      "CREATE TABLE meu_cadastro (id INTEGER PRIMARY KEY, nome TEXT, token_api "
                      "TEXT, "
                      "backup_nuvem_ativo INTEGER DEFAULT 0, backup_chave_dados TEXT DEFAULT '', "
                      "backup_chaveiro_versao INTEGER DEFAULT 0, backup_ultimo_hash TEXT DEFAULT "
                      "'')")
                && Sql::executar(db,
                    "INSERT INTO meu_cadastro (id, nome, token_api, backup_ultimo_hash) VALUES (1, "
                    "'Restaurada', 'tk_antigo', 'abc')")
                && Sql::executar(db, "CREATE TABLE marca (texto TEXT)")
                && Sql::executar(
                    db, "INSERT INTO marca VALUES (?)", {QString(aleatorios(300000, 3).toHex())});
            db.close();
            // QVERIFY returns without a value, so it can't be used in a method that returns a
            // string; qFail records the failure instead.
            if (!montado)
                QTest::qFail("o banco de origem não foi montado", __FILE__, __LINE__);
        }
        QSqlDatabase::removeDatabase("origem");
        return c;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        m_chave = BackupCripto::aleatorio(32);
    }

    void nossoEscritorEOLeitorDeReferencia_data()
    {
        QTest::addColumn<QByteArray>("dados");
        // 750,000 bytes that compress to very little, so plain and encrypted sizes are far apart.
        QTest::newRow("texto repetido") << QByteArray("linha de banco\n").repeated(50000);
        QTest::newRow("aleatório de 300 KB") << aleatorios(300000, 1);
        // The smallest input tried, where the whole content fits in one short piece.
        QTest::newRow("um byte") << QByteArray("x");
        QTest::newRow("2,5 MB (vários blocos de leitura)") << aleatorios(2500000, 2);
    }

    void nossoEscritorEOLeitorDeReferencia()
    {
        QFETCH(QByteArray, dados);
        QVERIFY(escrever(caminho("a.db"), dados));
        QString erro;
        QVERIFY2(BackupCripto::cifrarArquivo(caminho("a.db"), caminho("a.bin"), m_chave, &erro),
            qPrintable(erro));
        // The reference reader also decompresses, while the reference writer below expects data
        // already compressed. That is why qCompress appears in only one of the two directions.
        QCOMPARE(ApoioBackup::decifrarReferencia(ler(caminho("a.bin")), m_chave), dados);
        // E o contrário: um arquivo feito com qCompress inteiro é lido por nós.
        QVERIFY(escrever(
            caminho("b.bin"), ApoioBackup::cifrarReferencia(qCompress(dados, 9), m_chave)));
        QVERIFY2(BackupCripto::decifrarArquivo(caminho("b.bin"), caminho("b.db"), m_chave, &erro),
            qPrintable(erro));
        QCOMPARE(ler(caminho("b.db")), dados);
    }

    // O que chega aos pedaços dá o mesmo banco, de qualquer tamanho de pedaço,
    // e o arquivo só aparece com o nome no fim.
    void decifracaoAosPedacos_data() { nossoEscritorEOLeitorDeReferencia_data(); }

    void decifracaoAosPedacos()
    {
        QFETCH(QByteArray, dados);
        QVERIFY(escrever(caminho("p.db"), dados));
        QVERIFY(BackupCripto::cifrarArquivo(caminho("p.db"), caminho("p.bin"), m_chave, nullptr));
        const QByteArray cifrado = ler(caminho("p.bin"));
        // A folder of its own lets the listings below prove that nothing else was left, not even a
        // hidden temporary.
        QTemporaryDir pasta;
        const QString destino = pasta.filePath("claro.db");
        for (const qsizetype tamanho : tamanhosDePedaco) {
            // Removes the result of the previous size, which would otherwise pass for the result
            // of this one.
            QFile::remove(destino);
            BackupCripto::DecifracaoEmArquivo d(destino, m_chave);
            entregarAosPedacos(d, cifrado, tamanho);
            QVERIFY(!d.falhou());
            // All the bytes have been delivered, yet nothing is visible until concluir() has
            // accepted the end of the file.
            QCOMPARE(QDir(pasta.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
            QString erro;
            QVERIFY2(d.concluir(&erro), qPrintable(erro));
            QCOMPARE(ler(destino), dados);
            QCOMPARE(
                QDir(pasta.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"claro.db"});
        }
    }

    void tamanhoNaBordaDoPedaco_data()
    {
        QTest::addColumn<int>("comprimido");
        QTest::addColumn<qint64>("arquivo");
        // A full piece holds 65,536 compressed bytes and takes 65,553 in the file, 17 more. With
        // the 32-byte header the file has 65,585 bytes, and no empty piece follows the full one.
        QTest::newRow("65.536: um pedaço") << 65536 << qint64(32 + 65553);
        // The one byte left over needs a second piece of 1 + 17 = 18 bytes, for a total of 65,603.
        QTest::newRow("65.537: dois pedaços") << 65537 << qint64(32 + 65553 + 18);
    }

    void tamanhoNaBordaDoPedaco()
    {
        QFETCH(int, comprimido);
        QFETCH(qint64, arquivo);
        const QByteArray dados = comTamanhoComprimido(comprimido);
        // If no input length hit the target, the size check below would be testing something else.
        QVERIFY(!dados.isEmpty());
        QVERIFY(escrever(caminho("borda.db"), dados));
        QVERIFY(BackupCripto::cifrarArquivo(
            caminho("borda.db"), caminho("borda.bin"), m_chave, nullptr));
        // This also requires the library's compressed stream to be as long as the one from
        // qCompress at level 9, since the input was chosen by that measure.
        QCOMPARE(QFileInfo(caminho("borda.bin")).size(), arquivo);
        QCOMPARE(ApoioBackup::decifrarReferencia(ler(caminho("borda.bin")), m_chave), dados);
        QVERIFY(BackupCripto::decifrarArquivo(
            caminho("borda.bin"), caminho("borda.out"), m_chave, nullptr));
        QCOMPARE(ler(caminho("borda.out")), dados);
        for (const qsizetype tamanho : tamanhosDePedaco) {
            QFile::remove(caminho("borda.pedacos"));
            QString erro;
            QVERIFY2(decifrarAosPedacos(ler(caminho("borda.bin")), caminho("borda.pedacos"),
                         m_chave, tamanho, &erro),
                qPrintable(erro));
            QCOMPARE(ler(caminho("borda.pedacos")), dados);
        }
    }

    void duasVezesDaoArquivosDiferentes()
    {
        QVERIFY(escrever(caminho("d.db"), aleatorios(1000, 4)));
        QVERIFY(BackupCripto::cifrarArquivo(caminho("d.db"), caminho("d1.bin"), m_chave, nullptr));
        QVERIFY(BackupCripto::cifrarArquivo(caminho("d.db"), caminho("d2.bin"), m_chave, nullptr));
        // The same data and key must still give different files, so each file has to carry
        // something fresh of its own.
        QVERIFY(ler(caminho("d1.bin")) != ler(caminho("d2.bin")));
        // The eight bytes of the magic stay readable at the start, which lets a reader tell a
        // foreign file from a damaged one.
        QVERIFY(ler(caminho("d1.bin")).startsWith("VNDRBK01"));
    }

    void chaveCurtaNaoCriaNada()
    {
        QVERIFY(escrever(caminho("k.db"), "dados"));
        // An empty key and one of half the length: both must be refused before an output file is
        // created.
        for (const QByteArray& k : {QByteArray(), QByteArray(16, 'k')}) {
            QString erro;
            QVERIFY(!BackupCripto::cifrarArquivo(caminho("k.db"), caminho("k.bin"), k, &erro));
            QCOMPARE(erro, txtChave);
            QVERIFY(!QFile::exists(caminho("k.bin")));
            // The input here is not a backup at all, yet the error is about the key, so the key
            // has to be checked before the content.
            QVERIFY(!BackupCripto::decifrarArquivo(caminho("k.db"), caminho("k.out"), k, &erro));
            QCOMPARE(erro, txtChave);
            QVERIFY(!QFile::exists(caminho("k.out")));
        }
    }

    void origemQueNaoAbre()
    {
        QString erro;
        QVERIFY(
            !BackupCripto::cifrarArquivo(caminho("nao-ha.db"), caminho("x.bin"), m_chave, &erro));
        QCOMPARE(erro, QStringLiteral("Não foi possível ler o banco para o backup."));
        QVERIFY(
            !BackupCripto::decifrarArquivo(caminho("nao-ha.bin"), caminho("x.db"), m_chave, &erro));
        QCOMPARE(erro, QStringLiteral("Não foi possível ler o arquivo do backup."));
        QVERIFY(escrever(caminho("ok.db"), "dados"));
        // The input is readable this time and the target folder doesn't exist, so the failure is
        // in creating the output and has its own text.
        QVERIFY(!BackupCripto::cifrarArquivo(
            caminho("ok.db"), caminho("pasta-que-nao-ha/x.bin"), m_chave, &erro));
        QCOMPARE(erro, QStringLiteral("Não foi possível criar o arquivo do backup."));
    }

    void cifraSemZlibNaoDescompacta()
    {
        // The length is given because the text holds zero bytes. Four bytes announce a size of 5,
        // as qCompress would write, but plain text follows instead of a zlib stream. The
        // encryption is valid and only decompression can fail.
        QVERIFY(escrever(caminho("z.bin"),
            ApoioBackup::cifrarReferencia(QByteArray("\0\0\0\x05texto", 9), m_chave)));
        QString erro;
        QVERIFY(!BackupCripto::decifrarArquivo(caminho("z.bin"), caminho("z.db"), m_chave, &erro));
        QCOMPARE(erro, QStringLiteral("Não foi possível descompactar o backup."));
        QVERIFY(!QFile::exists(caminho("z.db")));
    }

    void adulterados_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("texto");
        QTest::newRow("byte trocado na mágica") << "magica" << txtNaoEh;
        QTest::newRow("byte trocado no cabeçalho") << "cabecalho" << txtCorrompido;
        QTest::newRow("byte trocado num pedaço") << "pedaco" << txtCorrompido;
        QTest::newRow("byte trocado na marca do último") << "marca" << txtCorrompido;
        // Each remaining piece is intact, but none is marked as the last, so the file is reported
        // as incomplete and not as corrupted.
        QTest::newRow("cortado na borda de um pedaço") << "borda" << txtIncompleto;
        QTest::newRow("cortado dentro de um pedaço") << "dentro" << txtCorrompido;
        // Depois de um último pedaço curto, a sobra entra na leitura dele.
        QTest::newRow("bytes a mais depois de um último curto") << "sobra" << txtCorrompido;
        // A full last piece is read complete and accepted; the extra bytes are found only after
        // it, hence the different text.
        QTest::newRow("bytes a mais depois de um último cheio") << "sobraCheio" << txtIncompleto;
        QTest::newRow("chave errada") << "chave" << txtCorrompido;
        QTest::newRow("chave de 16 bytes") << "chave16" << txtChave;
        QTest::newRow("banco SQLite sem cifra") << "sqlite" << txtNaoEh;
        QTest::newRow("mais curto que o cabeçalho") << "curto" << txtNaoEh;
        // Cifrados direito, com a marca final, sobre um zlib que para antes do fim.
        QTest::newRow("zlib cortado no meio") << "zlibMeio" << txtDescompactar;
        // All the data can be decompressed here. Only the final checksum of the stream is absent,
        // and that alone must be enough to refuse it.
        QTest::newRow("zlib sem a soma do fim") << "zlibSemSoma" << txtDescompactar;
    }

    void adulterados()
    {
        QFETCH(QString, caso);
        QFETCH(QString, texto);
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QVERIFY(ApoioBackup::criarCadastro());
        const QString vivo = DbLocal::caminhoBanco();
        const QString restaurar = vivo + QStringLiteral(".restaurar");
        // Stands for a restore already waiting to be applied; a failed preparation must not
        // replace or delete it.
        QVERIFY(escrever(restaurar, "restauração anterior"));

        const QString origem = bancoDeOrigem();
        const QString bin = caminho("t.bin");
        QVERIFY(BackupCripto::cifrarArquivo(origem, bin, m_chave, nullptr));
        QByteArray b = ler(bin);
        // The cases below change or cut the file inside the second piece, so at least two full
        // pieces must exist.
        QVERIFY(b.size() > 32 + 65553 * 2);
        QByteArray chave = m_chave;
        // Start of the last piece, where its mark is. With a file of 200,000 bytes, (200000 - 32)
        // / 65553 is 3 in whole numbers, and the last piece starts at 32 + 3 * 65553 = 196691.
        const qsizetype ultimo = 32 + ((b.size() - 32) / 65553) * 65553;
        // Each case changes either the bytes or the key. Byte 3 is inside the magic, byte 12 is in
        // the rest of the header, and offsets from 32 on fall in the pieces.
        if (caso == "magica")
            b[3] = 'X';
        else if (caso == "cabecalho")
            b[12] = char(b[12] ^ 0x40);
        else if (caso == "pedaco")
            b[32 + 65553 + 100] = char(b[32 + 65553 + 100] ^ 1);
        else if (caso == "marca")
            b[ultimo] = char(b[ultimo] ^ 1);
        else if (caso == "borda")
            b.truncate(32 + 65553);
        else if (caso == "dentro")
            b.truncate(32 + 65553 + 500);
        else if (caso == "sobra")
            b += "mais";
        else if (caso == "sobraCheio")
            b = ApoioBackup::cifrarReferencia(
                    qCompress(comTamanhoComprimido(2 * 65536), 9), m_chave)
                + "mais";
        else if (caso == "chave")
            chave = BackupCripto::aleatorio(32);
        else if (caso == "chave16")
            chave = chave.left(16);
        else if (caso == "sqlite")
            b = ler(origem);
        else if (caso == "curto")
            b = b.left(20);
        else if (caso == "zlibMeio" || caso == "zlibSemSoma") {
            // The damaged stream is encrypted again from scratch, so the pieces and the final mark
            // are valid. The last four bytes of a zlib stream are its checksum, which is what the
            // second case removes.
            const QByteArray zlib = qCompress(ler(origem), 9);
            // Ensures that half of the stream is still longer than one piece.
            QVERIFY(zlib.size() > 2 * 65536);
            b = ApoioBackup::cifrarReferencia(
                zlib.left(caso == "zlibMeio" ? zlib.size() / 2 : zlib.size() - 4), m_chave);
        }
        QVERIFY(escrever(bin, b));

        const QByteArray vivoAntes = ler(vivo);
        // An existing destination must survive a refusal, so the output can't be written straight
        // over it.
        QVERIFY(escrever(caminho("destino.db"), "destino anterior"));
        QString erro;
        QVERIFY(!BackupCripto::decifrarArquivo(bin, caminho("destino.db"), chave, &erro));
        QCOMPARE(erro, texto);
        QCOMPARE(ler(caminho("destino.db")), QByteArray("destino anterior"));
        // Checking without writing must also follow the zlib stream to its end; decrypting the
        // pieces alone would accept these two cases.
        if (caso.startsWith(QLatin1String("zlib"))) {
            QString resumo;
            QVERIFY(!BackupCripto::conferirArquivo(bin, chave, &resumo, &erro));
            QCOMPARE(erro, texto);
        }

        // Aos pedaços (da rede), a mesma recusa com o mesmo texto, e nada fica.
        QTemporaryDir pasta;
        // Whatever the size of the deliveries, the error must be the same as for the whole file.
        // The sizes range from one byte at a time to a single delivery larger than a piece.
        for (const qsizetype tamanho : tamanhosDePedaco) {
            erro.clear();
            QVERIFY(!decifrarAosPedacos(b, pasta.filePath("claro.db"), chave, tamanho, &erro));
            QCOMPARE(erro, texto);
            QCOMPARE(QDir(pasta.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        }

        erro.clear();
        // The restore path must pass the decryption error on unchanged. The checks after it
        // confirm that the waiting restore and the live database are as before and that no
        // temporary remains.
        QVERIFY(!BackupNuvem::prepararRestauracao(bin, chave, QString(), 3, &erro));
        QCOMPARE(erro, texto);
        QCOMPARE(ler(restaurar), QByteArray("restauração anterior"));
        QVERIFY(!QFile::exists(restaurar + ".tmp"));
        QCOMPARE(ler(vivo), vivoAntes);
    }

    void preparoPoeOsValoresDesteComputador()
    {
        Apoio::BancoTeste banco;
        QVERIFY(banco.aberto());
        QVERIFY(ApoioBackup::criarCadastro());
        const QString restaurar = DbLocal::caminhoBanco() + ".restaurar";
        QVERIFY(BackupCripto::cifrarArquivo(bancoDeOrigem(), caminho("p.bin"), m_chave, nullptr));
        QString erro;
        // The source has the token 'tk_antigo', backup turned off and version 0, so the values
        // read below can only have been put there by this call.
        QVERIFY2(BackupNuvem::prepararRestauracao(caminho("p.bin"), m_chave, "tk_novo", 5, &erro),
            qPrintable(erro));
        const QByteArray primeira = ler(restaurar);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "conferir");
            db.setDatabaseName(restaurar);
            QVERIFY(db.open());
            const auto linhas = Sql::linhas(db,
                "SELECT token_api, backup_nuvem_ativo, backup_chave_dados, "
                "backup_chaveiro_versao, backup_ultimo_hash, nome FROM meu_cadastro",
                {}, OkExigido());
            QCOMPARE(linhas.size(), 1);
            QCOMPARE(linhas[0].value(0).toString(), QStringLiteral("tk_novo"));
            // A restored database has backup turned on, although the source left the column at its
            // default of 0.
            QCOMPARE(linhas[0].value(1).toInt(), 1);
            QCOMPARE(linhas[0].value(2).toString(), QString::fromLatin1(m_chave.toBase64()));
            QCOMPARE(linhas[0].value(3).toInt(), 5);
            // The source had 'abc'. The hash of the last backup must be cleared, while ordinary
            // data such as the name stays.
            QCOMPARE(linhas[0].value(4).toString(), QString());
            QCOMPARE(linhas[0].value(5).toString(), QStringLiteral("Restaurada"));
            db.close();
        }
        QSqlDatabase::removeDatabase("conferir");
        // Sem token, o guardado no backup fica; um segundo preparo substitui o primeiro.
        QVERIFY(BackupNuvem::prepararRestauracao(caminho("p.bin"), m_chave, QString(), 6, &erro));
        // The second call must really rewrite the waiting file; the version going from 5 to 6 is
        // enough to make the bytes differ.
        QVERIFY(ler(restaurar) != primeira);
        QSqlDatabase db2 = QSqlDatabase::addDatabase("QSQLITE", "conferir2");
        db2.setDatabaseName(restaurar);
        QVERIFY(db2.open());
        // Joins both columns so that one comparison shows the kept token and the new version.
        QCOMPARE(
            Sql::valor(db2, "SELECT token_api || '/' || backup_chaveiro_versao FROM meu_cadastro",
                {}, OkExigido())
                .toString(),
            QStringLiteral("tk_antigo/6"));
        db2.close();
        // There is no inner block here, so the handle is emptied by assignment before the
        // connection is removed.
        db2 = QSqlDatabase();
        QSqlDatabase::removeDatabase("conferir2");
        // The prepared database must be complete in its one file. Content left in a separate -wal
        // would be lost when only the main file is moved.
        QVERIFY(!QFile::exists(restaurar + "-wal"));
    }

    void bancoCortadoNaoFicaEsperando()
    {
        Apoio::BancoTeste banco;
        QVERIFY(banco.aberto());
        // Um banco cortado pela metade, cifrado direito: a cifra confere, o banco não.
        QByteArray inteiro = ler(bancoDeOrigem());
        // Cutting the database before encryption gives a backup that decrypts without error, so
        // only an inspection of the database itself can refuse it.
        QVERIFY(escrever(caminho("cortado.db"), inteiro.left(inteiro.size() / 2)));
        QVERIFY(
            BackupCripto::cifrarArquivo(caminho("cortado.db"), caminho("c.bin"), m_chave, nullptr));
        QString erro;
        QVERIFY(!BackupNuvem::prepararRestauracao(caminho("c.bin"), m_chave, QString(), 1, &erro));
        // Only the start is compared, which leaves the rest of the message free to carry details.
        QVERIFY2(erro.startsWith(QStringLiteral("O banco restaurado")), qPrintable(erro));
        QVERIFY(!QFile::exists(DbLocal::caminhoBanco() + ".restaurar"));
        // Um banco sem meu_cadastro.
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "outro");
            db.setDatabaseName(caminho("outro.db"));
            db.open();
            // A healthy SQLite file with the wrong tables must also be refused, with a text of its
            // own.
            QVERIFY(Sql::executar(db, "CREATE TABLE qualquer (x)"));
            db.close();
        }
        QSqlDatabase::removeDatabase("outro");
        QVERIFY(
            BackupCripto::cifrarArquivo(caminho("outro.db"), caminho("o.bin"), m_chave, nullptr));
        QVERIFY(!BackupNuvem::prepararRestauracao(caminho("o.bin"), m_chave, QString(), 1, &erro));
        QCOMPARE(erro, QStringLiteral("O arquivo restaurado não parece um banco do Vindara."));
    }

    // Um disco que enche no meio: nem o cifrado nem o restaurado ficam cortados
    // com cara de inteiros.
    void discoCheioNaoDeixaArquivoCortado()
    {
        // Incompressible on purpose: both the encrypted and the restored file would reach about
        // 1.5 MB, far above the limit set below.
        const QByteArray d = aleatorios(1500000, 11);
        QVERIFY(escrever(caminho("cheio.db"), d));
        // The valid backup is made before the limit is applied, as it couldn't be written
        // afterwards.
        QVERIFY(BackupCripto::cifrarArquivo(
            caminho("cheio.db"), caminho("cheio-bom.bin"), m_chave, nullptr));

        rlimit antes{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &antes), 0);
        // Writing past the limit raises SIGXFSZ, which by default ends the process. With the
        // signal ignored, the write fails with an error, as it does on a full disk.
        auto sinalAntes = std::signal(SIGXFSZ, SIG_IGN);
        rlimit apertado = antes;
        // 307,200 bytes, so several pieces are written before the failure and a partial file has
        // had the chance to appear.
        apertado.rlim_cur = 300 * 1024;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &apertado), 0);
        // Results are only stored while the limit is active. A failing QVERIFY returns at once and
        // would leave the limit in place for the rest of the process.
        QString erroCifrar, erroDecifrar, erroSemSincronizar;
        const bool cifrou = BackupCripto::cifrarArquivo(
            caminho("cheio.db"), caminho("cheio.bin"), m_chave, &erroCifrar);
        const bool decifrou = BackupCripto::decifrarArquivo(
            caminho("cheio-bom.bin"), caminho("cheio.out"), m_chave, &erroDecifrar);
        const bool decifrouSemSincronizar = BackupCripto::decifrarSemSincronizar(
            caminho("cheio-bom.bin"), caminho("cheio.out"), m_chave, &erroSemSincronizar);
        ::setrlimit(RLIMIT_FSIZE, &antes);
        std::signal(SIGXFSZ, sinalAntes);

        QVERIFY(!cifrou);
        QCOMPARE(erroCifrar, QStringLiteral("Não foi possível criar o arquivo do backup."));
        QVERIFY(!QFile::exists(caminho("cheio.bin")));
        QVERIFY(!decifrou);
        QCOMPARE(erroDecifrar, QStringLiteral("Não foi possível gravar o banco restaurado."));
        QVERIFY(!decifrouSemSincronizar);
        // Skipping the sync to disk must not hide a failed write: the result and the text are the
        // same as in the normal path.
        QCOMPARE(erroSemSincronizar, erroDecifrar);
        QVERIFY(!QFile::exists(caminho("cheio.out")));
        // Nenhum temporário fica ao lado.
        QCOMPARE(
            QDir(m_tmp.path()).entryList({"cheio.bin*", "cheio.out*"}, QDir::Files | QDir::Hidden),
            QStringList());
    }

    void conferenciaDecifraSemGravar()
    {
        const QByteArray d = aleatorios(200000, 13);
        QVERIFY(escrever(caminho("conf.db"), d));
        QString lido, conferido, erro;
        // The last argument receives the SHA-256 of the plain data, not of the encrypted file.
        QVERIFY(BackupCripto::cifrarArquivo(
            caminho("conf.db"), caminho("conf.bin"), m_chave, nullptr, &lido));
        const QString esperado
            = QString::fromLatin1(QCryptographicHash::hash(d, QCryptographicHash::Sha256).toHex());
        QCOMPARE(lido, esperado);
        QVERIFY2(BackupCripto::conferirArquivo(caminho("conf.bin"), m_chave, &conferido, &erro),
            qPrintable(erro));
        // The check returns the same digest from the encrypted file alone, so a stored backup can
        // be compared with its source without writing the plain database.
        QCOMPARE(conferido, esperado);

        const QByteArray cifrado = ler(caminho("conf.bin"));
        // Removing 100 bytes damages the end, so the check has to read the file right through to
        // notice it.
        QVERIFY(escrever(caminho("conf-cortado.bin"), cifrado.left(cifrado.size() - 100)));
        QVERIFY(!BackupCripto::conferirArquivo(
            caminho("conf-cortado.bin"), m_chave, &conferido, &erro));
        // This key has the right length but the wrong bytes, so it gets past the length check and
        // fails only in decryption.
        QVERIFY(!BackupCripto::conferirArquivo(
            caminho("conf.bin"), QByteArray(32, 'x'), &conferido, &erro));
        QCOMPARE(erro, txtCorrompido);
    }

    void resumoDoArquivo()
    {
        QVERIFY(escrever(caminho("vazio"), QByteArray()));
        // The well-known SHA-256 of empty input. An empty file therefore has a digest, while a
        // file that doesn't exist gives an empty string, and callers can tell the two apart.
        QCOMPARE(BackupCripto::sha256Arquivo(caminho("vazio")),
            QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
        QCOMPARE(BackupCripto::sha256Arquivo(caminho("nao-existe")), QString());
        // Three megabytes compared with a digest computed in memory, so that reading a large file
        // is covered too.
        const QByteArray d = aleatorios(3000000, 5);
        QVERIFY(escrever(caminho("grande"), d));
        QCOMPARE(BackupCripto::sha256Arquivo(caminho("grande")),
            QString::fromLatin1(QCryptographicHash::hash(d, QCryptographicHash::Sha256).toHex()));
    }
};

// No widgets are used, so a QCoreApplication is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TstBackupArquivo)
#include "tst_backup_arquivo.moc"
