/*
 * Checks DbLocal::aplicarRestauracaoPendente, which puts a waiting database, stored beside the
 * live one with the suffix ".restaurar", in its place. Each test works in its own
 * Apoio::PastaTeste, builds real SQLite files there, makes the call with a fixed time and then
 * compares the message, the bytes on disk and the contents of db-backup. A table called marca
 * holds 'vivo' or 'restaurado', which tells the databases apart wherever they end up. Either the
 * swap completes, with a live database worth keeping moved to a dated folder, or the live data
 * stays as it was.
 */
#include "Apoio.h"
#include "DbLocal.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace {

// State of the live database before the call. Vazio has the expected tables but no person, while
// SemTabelas is a valid database without those tables; the first may be deleted and the second
// must be kept.
enum class Vivo { Nenhum, Vazio, ComPessoa, BytesAleatorios, SemTabelas };
// What stands in the way of keeping the live database: a plain file where the db-backup folder
// should be, or a directory already using the name the -wal would move to.
enum class Obstaculo { Nenhum, PastaBackupEhArquivo, WalNaoMove };
enum class Pendente { Bom, ZeroBytes, BytesAleatorios, VersaoMaisNova, Danificado };

// Passing a fixed time makes the folder name predictable: 14:05:09 on 2024-03-07 becomes
// 2024-03-07-140509. The name below and the one in pendenteConferido repeat it, so they change
// together.
const QDateTime agora(QDate(2024, 3, 7), QTime(14, 5, 9));
const QString nomePasta = QStringLiteral("antes-da-restauracao-2024-03-07-140509");

// Monta um banco SQLite em `caminho`. Com `walAberto`, copia também o -wal e o
// -shm de uma conexão ainda aberta (o estado de um programa que caiu).
bool montarBanco(const QString& caminho, const QStringList& comandos, bool walAberto)
{
    // With walAberto the database is built under another name, and its files are copied to the
    // final path while the connection is open.
    const QString origem = walAberto ? caminho + ".origem" : caminho;
    bool ok = true;
    {
        // The inner block destroys the query and the handle before removeDatabase, which would
        // otherwise warn that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "montagem");
        db.setDatabaseName(origem);
        ok = db.open();
        QSqlQuery q(db);
        // WAL has to be on before the commands run, or their changes would go into the main file
        // and the -wal would hold none of them.
        if (walAberto)
            ok = ok && q.exec("PRAGMA journal_mode = WAL");
        for (const QString& c : comandos)
            ok = ok && q.exec(c);
        // Copying has to come before close(): when the last connection closes, SQLite folds the
        // -wal into the database and removes it.
        if (walAberto)
            for (const char* s : {"", "-wal", "-shm"})
                ok = ok && QFile::copy(origem + s, caminho + s);
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase("montagem");
    if (walAberto)
        for (const char* s : {"", "-wal", "-shm"})
            QFile::remove(origem + s);
    return ok;
}

// Returns the text in marca, or an empty string if the file can't be opened or has no such table
// or row, so a comparison with 'vivo' or 'restaurado' fails in those cases.
QString marcaDo(const QString& caminho)
{
    QString marca;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "leitura");
        db.setDatabaseName(caminho);
        if (db.open()) {
            QSqlQuery q("SELECT texto FROM marca", db);
            if (q.next())
                marca = q.value(0).toString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("leitura");
    return marca;
}

// Opening for writing truncates the file, so empty bytes leave a file of zero length and count as
// success, which ZeroBytes relies on.
bool gravar(const QString& arquivo, const QByteArray& bytes)
{
    QFile f(arquivo);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// SQLite files start with a fixed 16-byte header, which random bytes have practically no chance of
// matching.
QByteArray bytesAleatorios()
{
    QByteArray lixo(8192, '\0');
    for (char& c : lixo)
        c = char(QRandomGenerator::global()->bounded(256));
    return lixo;
}

// A missing file gives "(ausente)" and an empty one gives no bytes, so comparing before and after
// also notices a file that appeared or vanished.
QByteArray conteudo(const QString& arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(ausente)");
}

} // namespace

// Lets the enums travel through QTest columns. The macro has to stand at global scope and before
// the first addColumn that uses the type.
Q_DECLARE_METATYPE(Vivo)
Q_DECLARE_METATYPE(Obstaculo)
Q_DECLARE_METATYPE(Pendente)

class TesteRestauracao : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs this once before the other slots, so the zero pause holds for all of them.
    void initTestCase() { DbLocal::definirPausaTentativas(0); }
    void semPendenteNadaMuda();
    void cenarios_data();
    void cenarios();
    void pendenteConferido_data();
    void pendenteConferido();
};

// With no waiting file the call returns false, leaves the live database byte for byte the same and
// creates no backup folder. The text starts as "sobra" to show that the call clears it.
void TesteRestauracao::semPendenteNadaMuda()
{
    Apoio::PastaTeste pasta;
    const QString banco = DbLocal::caminhoBanco();
    QVERIFY(montarBanco(banco, {"CREATE TABLE pessoas (id INTEGER)"}, false));
    const QByteArray antes = conteudo(banco);
    QString texto = "sobra";
    QVERIFY(!DbLocal::aplicarRestauracaoPendente(&texto, agora));
    QCOMPARE(texto, QString());
    QCOMPARE(conteudo(banco), antes);
    QVERIFY(!QFileInfo::exists(pasta.dados() + "/db-backup"));
}

void TesteRestauracao::cenarios_data()
{
    QTest::addColumn<Vivo>("vivo");
    QTest::addColumn<bool>("comWal");
    QTest::addColumn<Obstaculo>("obstaculo");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("texto"); // "{pasta}" = a pasta da restauração
    QTest::addColumn<QStringList>("guardados"); // arquivos que acabam na pasta

    const QString curto = "Backup restaurado com sucesso.";
    const QString longo = curto + "\n\nO banco que estava em uso foi guardado em:\n{pasta}";
    const QString naoGuardou
        = "Não foi possível guardar o banco atual antes de restaurar (%1). Nada foi alterado.";
    // Listed in name order, because cenarios compares it with a directory listing sorted by name.
    const QStringList tres{"vindara.db", "vindara.db-shm", "vindara.db-wal"};

    QTest::newRow("sem banco vivo")
        << Vivo::Nenhum << false << Obstaculo::Nenhum << true << curto << QStringList();
    // Tables without any person or other record are not worth keeping, so nothing is stored and
    // the short message is expected.
    QTest::newRow("vazio é apagado")
        << Vivo::Vazio << false << Obstaculo::Nenhum << true << curto << QStringList();
    // Um -wal nunca é apagado: pode ter transações confirmadas.
    QTest::newRow("vazio com wal fica guardado")
        << Vivo::Vazio << true << Obstaculo::Nenhum << true << longo << tres;
    // A single person is enough for the live database to be kept.
    QTest::newRow("com uma pessoa") << Vivo::ComPessoa << false << Obstaculo::Nenhum << true
                                    << longo << QStringList{"vindara.db"};
    QTest::newRow("com uma pessoa e wal")
        << Vivo::ComPessoa << true << Obstaculo::Nenhum << true << longo << tres;
    // Contents that can't be read can't be shown to be empty either, so the file is kept.
    QTest::newRow("bytes aleatórios ficam guardados")
        << Vivo::BytesAleatorios << false << Obstaculo::Nenhum << true << longo
        << QStringList{"vindara.db"};
    QTest::newRow("banco sem as tabelas fica guardado")
        << Vivo::SemTabelas << false << Obstaculo::Nenhum << true << longo
        << QStringList{"vindara.db"};
    QTest::newRow("pasta de backup inutilizável")
        << Vivo::ComPessoa << true << Obstaculo::PastaBackupEhArquivo << false
        << naoGuardou.arg("vindara.db") << QStringList();
    // The message names the -wal as the file that couldn't be moved. Anything moved before it has
    // to be back in place, which cenarios checks by comparing bytes.
    QTest::newRow("wal que não sai do lugar")
        << Vivo::ComPessoa << true << Obstaculo::WalNaoMove << false
        << naoGuardou.arg("vindara.db-wal") << QStringList();
}

void TesteRestauracao::cenarios()
{
    QFETCH(Vivo, vivo);
    QFETCH(bool, comWal);
    QFETCH(Obstaculo, obstaculo);
    QFETCH(bool, ok);
    QFETCH(QString, texto);
    QFETCH(QStringList, guardados);

    Apoio::PastaTeste pasta;
    const QString banco = DbLocal::caminhoBanco();
    const QString backup = pasta.dados() + "/db-backup";
    const QString pastaRestauracao = backup + "/" + nomePasta;
    const QString pendente = banco + ".restaurar";
    QVERIFY(montarBanco(pendente,
        {"CREATE TABLE marca (texto)", "INSERT INTO marca VALUES ('restaurado')"}, false));

    const QStringList tabelas{"CREATE TABLE meu_cadastro (id INTEGER PRIMARY KEY, nome)",
        "CREATE TABLE pessoas (id INTEGER PRIMARY KEY, nome)",
        "CREATE TABLE imoveis (id INTEGER PRIMARY KEY)", "CREATE TABLE marca (texto)",
        "INSERT INTO marca VALUES ('vivo')"};
    switch (vivo) {
    case Vivo::Nenhum:
        break;
    case Vivo::Vazio:
        QVERIFY(montarBanco(banco, tabelas, comWal));
        break;
    case Vivo::ComPessoa:
        QVERIFY(montarBanco(
            banco, tabelas + QStringList{"INSERT INTO pessoas VALUES (1, 'Ana')"}, comWal));
        break;
    case Vivo::SemTabelas:
        QVERIFY(
            montarBanco(banco, {"CREATE TABLE outra (x)", "INSERT INTO outra VALUES (1)"}, comWal));
        break;
    case Vivo::BytesAleatorios:
        QVERIFY(gravar(banco, bytesAleatorios()));
        break;
    }
    // Makes sure the -wal is there exactly when the row asks for it; otherwise the rows with a wal
    // would pass without testing one. Nenhum and BytesAleatorios don't build the live file with
    // montarBanco.
    if (vivo != Vivo::Nenhum && vivo != Vivo::BytesAleatorios)
        QCOMPARE(QFileInfo::exists(banco + "-wal"), comWal);

    if (obstaculo == Obstaculo::PastaBackupEhArquivo) {
        QFile f(backup);
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else if (obstaculo == Obstaculo::WalNaoMove) {
        // mkpath also creates the dated folder itself, so on this row it exists before the call.
        QVERIFY(QDir().mkpath(pastaRestauracao + "/vindara.db-wal"));
    }
    // Taken after the obstacle is in place and right before the call, so any difference found
    // later comes from the restore.
    QMap<QString, QByteArray> antes;
    for (const char* s : {"", "-wal", "-shm", ".restaurar"})
        antes[s] = conteudo(banco + s);

    QString obtido;
    QCOMPARE(DbLocal::aplicarRestauracaoPendente(&obtido, agora), ok);
    QCOMPARE(obtido, QString(texto).replace("{pasta}", pastaRestauracao));

    if (ok) {
        QVERIFY(!QFileInfo::exists(pendente));
        QCOMPARE(marcaDo(banco), QStringLiteral("restaurado"));
        // In Qt's permission flags 0x0077 covers group and others, so neither may have any access
        // to the restored database.
        QCOMPARE(QFile::permissions(banco) & 0x0077, QFileDevice::Permissions());
    } else {
        // Nada mudou: o banco vivo e o pendente estão como estavam (o -shm é só
        // o índice em memória compartilhada do SQLite, que qualquer leitor reescreve).
        for (const char* s : {"", "-wal", ".restaurar"})
            QVERIFY2(conteudo(banco + s) == antes[s], s);
        QVERIFY(QFileInfo::exists(banco + "-shm") == comWal);
    }

    // QDir::Files skips the directory that WalNaoMove puts there, so that row still expects an
    // empty list. A folder that doesn't exist also lists as empty.
    const QStringList naPasta
        = QDir(pastaRestauracao).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    QCOMPARE(naPasta, guardados);
    if (!guardados.isEmpty()) {
        QCOMPARE(QFile::permissions(pastaRestauracao) & 0x0077, QFileDevice::Permissions());
        // On the row with a wal the records are still in the -wal, so 'vivo' can be read only if
        // that file was moved along with the database under the matching name.
        if (vivo == Vivo::ComPessoa)
            QCOMPARE(marcaDo(pastaRestauracao + "/vindara.db"), QStringLiteral("vivo"));
    }
    // When nothing was worth keeping, no empty dated folder may be left behind.
    if (ok && guardados.isEmpty())
        QVERIFY(!QFileInfo::exists(pastaRestauracao));
}

void TesteRestauracao::pendenteConferido_data()
{
    QTest::addColumn<Pendente>("tipo");
    QTest::addColumn<QString>("motivo"); // vazio: o pendente é usado
    QTest::newRow("bom") << Pendente::Bom << QString();
    QTest::newRow("0 bytes") << Pendente::ZeroBytes << "o arquivo está vazio (0 bytes)";
    QTest::newRow("bytes aleatórios")
        << Pendente::BytesAleatorios << "o arquivo não é um banco de dados";
    // Both numbers are derived from versaoEsquema, so the row stays right when the schema version
    // goes up.
    QTest::newRow("versão mais nova")
        << Pendente::VersaoMaisNova
        << QStringLiteral("é de uma versão mais nova do Vindara (banco v%1, sistema v%2)")
               .arg(DbLocal::versaoEsquema + 1)
               .arg(DbLocal::versaoEsquema);
    // Just the start of the reason is fixed here, since the test compares with startsWith.
    QTest::newRow("danificado") << Pendente::Danificado << "o banco";
}

// Antes de qualquer arquivo sair do lugar o pendente é conferido; um que não
// presta fica de lado, inteiro, e o banco em uso não muda.
void TesteRestauracao::pendenteConferido()
{
    QFETCH(Pendente, tipo);
    QFETCH(QString, motivo);
    Apoio::PastaTeste pasta;
    const QString banco = DbLocal::caminhoBanco();
    const QString pendente = banco + ".restaurar";
    // The live database is built with an open -wal, so a refusal has to leave that file in place
    // as well.
    QVERIFY(montarBanco(banco,
        {"CREATE TABLE meu_cadastro (id INTEGER PRIMARY KEY, nome)",
            "CREATE TABLE pessoas (id INTEGER PRIMARY KEY, nome)",
            "CREATE TABLE imoveis (id INTEGER PRIMARY KEY)", "CREATE TABLE marca (texto)",
            "INSERT INTO marca VALUES ('vivo')", "INSERT INTO pessoas VALUES (1, 'Ana')"},
        true));
    // The version equals versaoEsquema, the highest one the program accepts; the VersaoMaisNova
    // case goes one above it.
    const QStringList restaurado{"CREATE TABLE marca (texto)",
        "INSERT INTO marca VALUES ('restaurado')",
        QStringLiteral("PRAGMA user_version = %1").arg(DbLocal::versaoEsquema)};
    switch (tipo) {
    case Pendente::Bom:
        QVERIFY(montarBanco(pendente, restaurado, false));
        break;
    case Pendente::ZeroBytes:
        QVERIFY(gravar(pendente, {}));
        break;
    case Pendente::BytesAleatorios:
        QVERIFY(gravar(pendente, bytesAleatorios()));
        break;
    case Pendente::VersaoMaisNova:
        QVERIFY(montarBanco(pendente,
            {"CREATE TABLE marca (texto)", "INSERT INTO marca VALUES ('novo')",
                QStringLiteral("PRAGMA user_version = %1").arg(DbLocal::versaoEsquema + 1)},
            false));
        break;
    case Pendente::Danificado: {
        // 300 blobs of 2000 bytes make the file at least 600000 bytes long, so there is room to
        // damage its middle.
        QVERIFY(montarBanco(pendente,
            restaurado
                + QStringList{"CREATE TABLE volume (x BLOB)",
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                    "300) INSERT INTO volume SELECT randomblob(2000) FROM n"},
            false));
        // With SQLite's default pages of 4096 bytes, this overwrites 16 pages starting 60 pages
        // before the end. The header and the first pages stay intact, so the file still looks like
        // a database and the damage shows only when its contents are checked. Leaving the block
        // closes the file, which flushes the bytes before the restore runs.
        QFile f(pendente);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.seek(f.size() - 60 * 4096));
        f.write(QByteArray(16 * 4096, char(0x5a)));
        break;
    }
    }
    QMap<QString, QByteArray> antes;
    for (const char* s : {"", "-wal", ".restaurar"})
        antes[s] = conteudo(banco + s);

    QString texto;
    const bool ok = DbLocal::aplicarRestauracaoPendente(&texto, agora);
    // The waiting file is gone in both outcomes, used or set aside, so the next start doesn't try
    // it again.
    QVERIFY(!QFileInfo::exists(pendente));
    if (motivo.isEmpty()) {
        QVERIFY2(ok, qPrintable(texto));
        QCOMPARE(marcaDo(banco), QStringLiteral("restaurado"));
        return;
    }
    QVERIFY(!ok);
    QVERIFY2(texto.startsWith("O banco restaurado não foi usado: " + motivo), qPrintable(texto));
    QVERIFY2(texto.contains("O banco atual continua em uso."), qPrintable(texto));
    for (const char* s : {"", "-wal"})
        QVERIFY2(conteudo(banco + s) == antes[s], s);
    const QString deLado = pasta.dados() + "/db-backup/restauracao-recusada-2024-03-07-140509.db";
    QVERIFY2(texto.endsWith(deLado), qPrintable(texto));
    // The refused file must be kept whole, with the same bytes it had while waiting, including the
    // damaged ones.
    QCOMPARE(conteudo(deLado), antes[".restaurar"]);
    // The dated folder is for a live database that was moved away. A refusal comes before any such
    // move, so the folder must not exist.
    QVERIFY(!QFileInfo::exists(pasta.dados() + "/db-backup/" + nomePasta));
}

QTEST_GUILESS_MAIN(TesteRestauracao)
#include "tst_banco_servicos_restauracao.moc"
