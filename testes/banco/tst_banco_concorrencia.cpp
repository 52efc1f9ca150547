#include "Apoio.h"
#include "BancoAntigo.h"
#include "CopiaSegura.h"
#include "DbBackup.h"
#include "DbLocal.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>

// Quedas no meio da troca do banco e dois processos no mesmo banco, com
// processos filhos de verdade (banco_filho).
namespace {

constexpr int limiteMs = 60000;

struct Saida
{
    bool terminou = false;
    bool caiu = false;
    int codigo = -1;
    QString texto;
};

// Roda o filho até o fim (com limite) e devolve o que ele disse.
Saida rodar(const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(BANCO_FILHO), args);
    Saida s;
    if (!p.waitForStarted(limiteMs))
        return s;
    s.terminou = p.waitForFinished(limiteMs);
    s.caiu = p.exitStatus() == QProcess::CrashExit;
    s.codigo = p.exitCode();
    s.texto = QString::fromUtf8(p.readAll());
    return s;
}

// Abre `caminho` numa conexão de leitura e devolve a primeira coluna de `sql`.
QVariant lerDe(const QString& caminho, const QString& sql)
{
    QVariant v;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "leitura");
        db.setDatabaseName(caminho);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                v = q.value(0);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("leitura");
    return v;
}

// Banco em `caminho` com o -wal e o -shm de uma conexão ainda aberta: as
// `linhas` confirmadas estão só no -wal (o estado de um programa que caiu).
bool montarComWal(const QString& caminho, const QStringList& comandos)
{
    const QString origem = caminho + ".origem";
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "montagem");
        db.setDatabaseName(origem);
        ok = db.open();
        QSqlQuery q(db);
        ok = ok && q.exec("PRAGMA journal_mode = WAL") && q.exec("PRAGMA wal_autocheckpoint = 0");
        for (const QString& c : comandos)
            ok = ok && q.exec(c);
        for (const char* s : {"", "-wal", "-shm"})
            ok = ok && QFile::copy(origem + s, caminho + s);
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase("montagem");
    for (const char* s : {"", "-wal", "-shm"})
        QFile::remove(origem + s);
    return ok;
}

bool montarSimples(const QString& caminho, const QStringList& comandos)
{
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "montagem");
        db.setDatabaseName(caminho);
        ok = db.open();
        QSqlQuery q(db);
        for (const QString& c : comandos)
            ok = ok && q.exec(c);
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase("montagem");
    return ok;
}

// Espera o filho escrever uma linha que começa com `prefixo` (com limite).
QString esperarLinha(QProcess& p, const QString& prefixo)
{
    QDeadlineTimer prazo(limiteMs);
    while (!prazo.hasExpired()) {
        while (p.canReadLine()) {
            const QString linha = QString::fromUtf8(p.readLine()).trimmed();
            if (linha.startsWith(prefixo))
                return linha.mid(prefixo.size());
        }
        if (p.state() != QProcess::Running)
            return {};
        p.waitForReadyRead(200);
    }
    return {};
}

} // namespace

class TesteConcorrencia : public QObject
{
    Q_OBJECT

private slots:
    void trocaInterrompida_data();
    void trocaInterrompida();
    void duasCopiasNoMesmoMinuto_data();
    void duasCopiasNoMesmoMinuto();
    void duasAberturasDeBancoAntigo();
    void pastaQueNaoAceitaGravacao_data();
    void pastaQueNaoAceitaGravacao();
};

void TesteConcorrencia::trocaInterrompida_data()
{
    QTest::addColumn<QString>("passo");
    QTest::addColumn<bool>("outroPendente"); // um novo .restaurar chega antes do próximo início
    for (const char* p : {"anotada", "movido", "movido-wal", "movido-shm", "trocado"})
        QTest::newRow(p) << QString::fromLatin1(p) << false;
    QTest::newRow("trocado, e chega outro pendente") << "trocado" << true;
}

// O filho morre no passo; o próximo início termina ou desfaz a troca: as
// linhas confirmadas do banco vivo (só no -wal) estão todas na pasta guardada
// e o restaurado está inteiro no lugar.
void TesteConcorrencia::trocaInterrompida()
{
    QFETCH(QString, passo);
    QFETCH(bool, outroPendente);
    Apoio::PastaTeste pasta;
    const QString banco = DbLocal::caminhoBanco();
    QStringList vivo{"CREATE TABLE meu_cadastro (id INTEGER PRIMARY KEY, nome)",
        "CREATE TABLE pessoas (id INTEGER PRIMARY KEY, nome)",
        "CREATE TABLE imoveis (id INTEGER PRIMARY KEY)", "CREATE TABLE marca (texto)",
        "INSERT INTO marca VALUES ('vivo')", "INSERT INTO pessoas VALUES (1, 'Ana')"};
    for (int i = 2; i <= 40; ++i)
        vivo << QStringLiteral("INSERT INTO pessoas VALUES (%1, 'P%1')").arg(i);
    QVERIFY(montarComWal(banco, vivo));
    // As linhas estão mesmo só no -wal: sem ele o arquivo não tem pessoas.
    QVERIFY(QFile::copy(banco, pasta.raiz() + "/sem-wal.db"));
    QVERIFY(!lerDe(pasta.raiz() + "/sem-wal.db", "SELECT COUNT(*) FROM pessoas").isValid()
        || lerDe(pasta.raiz() + "/sem-wal.db", "SELECT COUNT(*) FROM pessoas").toInt() == 0);
    QVERIFY(montarSimples(banco + ".restaurar",
        {"CREATE TABLE marca (texto)", "INSERT INTO marca VALUES ('restaurado')",
            "PRAGMA user_version = 19"}));

    const Saida morta = rodar({"troca", passo});
    QVERIFY2(morta.terminou && morta.caiu, qPrintable(morta.texto));
    if (outroPendente)
        QVERIFY(montarSimples(banco + ".restaurar",
            {"CREATE TABLE marca (texto)", "INSERT INTO marca VALUES ('outro')"}));

    const Saida seguinte = rodar({"troca", "-"});
    QVERIFY2(
        seguinte.terminou && !seguinte.caiu && seguinte.codigo == 0, qPrintable(seguinte.texto));
    QVERIFY2(seguinte.texto.contains("Backup restaurado com sucesso."), qPrintable(seguinte.texto));

    // Nada pendente (ou só o que chegou depois), o restaurado no lugar.
    QCOMPARE(QFileInfo::exists(banco + ".restaurar"), outroPendente);
    QVERIFY(!QFileInfo::exists(banco + ".troca"));
    QVERIFY(!QFileInfo::exists(banco + "-wal"));
    QCOMPARE(lerDe(banco, "SELECT texto FROM marca").toString(), QStringLiteral("restaurado"));

    // Uma só pasta guardada, com o banco vivo inteiro (o -wal junto).
    const QString backup = pasta.dados() + "/db-backup";
    const QStringList pastas = QDir(backup).entryList({"antes-da-restauracao-*"}, QDir::Dirs);
    QCOMPARE(pastas.size(), 1);
    const QString guardado = backup + "/" + pastas.first() + "/vindara.db";
    QVERIFY(QFileInfo::exists(guardado + "-wal"));
    QCOMPARE(lerDe(guardado, "SELECT COUNT(*) FROM pessoas").toInt(), 40);
    QCOMPARE(lerDe(guardado, "SELECT texto FROM marca").toString(), QStringLiteral("vivo"));
}

void TesteConcorrencia::duasCopiasNoMesmoMinuto_data()
{
    QTest::addColumn<bool>("matarAntesDeB");
    QTest::addColumn<bool>("matarA");
    QTest::newRow("A morre antes de B copiar") << true << true;
    QTest::newRow("A morre depois de B copiar") << false << true;
    QTest::newRow("A termina depois de B") << false << false;
}

// Dois processos fazem a cópia do mesmo minuto; A para com o temporário
// escrito. O que fica com o nome da cópia é sempre um banco bom, e o
// temporário de A só é apagado depois que A morreu.
void TesteConcorrencia::duasCopiasNoMesmoMinuto()
{
    QFETCH(bool, matarAntesDeB);
    QFETCH(bool, matarA);
    Apoio::PastaTeste pasta;
    const QString quando = QStringLiteral("2024-03-07T14:05:00");
    const QString backup = pasta.dados() + "/db-backup";
    const QString destino = backup + "/db-07-14h05.db";
    {
        BancoAntigo::FecharAoSair fechar;
        QString erro;
        QVERIFY2(DbLocal::abrir(&erro), qPrintable(erro));
        QVERIFY(Apoio::sql("INSERT INTO pessoas (id, nome) VALUES (1, 'Ana'), (2, 'Bia')"));
        QVERIFY2(DbBackup::executar(QDateTime::fromString(quando, Qt::ISODate), &erro),
            qPrintable(erro));
    }
    const QByteArray anterior = [&] {
        QFile f(destino);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    QVERIFY(!anterior.isEmpty());

    QProcess a;
    a.setProcessChannelMode(QProcess::SeparateChannels);
    a.start(QStringLiteral(BANCO_FILHO), {"copia", quando, "espera"});
    QVERIFY(a.waitForStarted(limiteMs));
    const QString temporarioDeA = esperarLinha(a, "escrito ");
    QVERIFY2(!temporarioDeA.isEmpty(), a.readAllStandardError().constData());
    QVERIFY(QFileInfo::exists(temporarioDeA));

    auto matar = [&] {
        a.kill();
        QVERIFY(a.waitForFinished(limiteMs));
    };
    if (matarAntesDeB)
        matar();

    const Saida b = rodar({"copia", quando});
    QVERIFY2(b.terminou && b.codigo == 0, qPrintable(b.texto));
    if (!matarAntesDeB) {
        // A ainda vive: o temporário dele ficou onde estava.
        QVERIFY(QFileInfo::exists(temporarioDeA));
        if (matarA) {
            matar();
        } else {
            a.write("segue\n");
            QVERIFY(a.waitForFinished(limiteMs));
            QCOMPARE(a.exitStatus(), QProcess::NormalExit);
            QVERIFY2(a.exitCode() == 0, a.readAllStandardOutput().constData());
        }
    } else {
        // A morreu: B apagou a sobra.
        QVERIFY(!QFileInfo::exists(temporarioDeA));
    }

    QString motivo;
    QVERIFY2(CopiaSegura::conferir(destino, nullptr, &motivo), qPrintable(motivo));
    QCOMPARE(lerDe(destino, "SELECT COUNT(*) FROM pessoas").toInt(), 2);
    QCOMPARE(QFile::permissions(destino) & 0x0077, QFileDevice::Permissions());

    // A próxima cópia leva as sobras de quem morreu.
    const Saida c = rodar({"copia", QStringLiteral("2024-03-08T09:00:00")});
    QVERIFY2(c.terminou && c.codigo == 0, qPrintable(c.texto));
    const QStringList sobras = QDir(backup).entryList({"*.copiando-*"}, QDir::Files);
    QVERIFY2(sobras.isEmpty(), qPrintable(sobras.join(", ")));
}

// Dois processos abrem ao mesmo tempo um banco da versão 4, várias vezes:
// cada passo roda uma vez só, e a conta PIX padrão não sai em dobro.
void TesteConcorrencia::duasAberturasDeBancoAntigo()
{
    for (int rodada = 0; rodada < 6; ++rodada) {
        Apoio::PastaTeste pasta;
        QString erro;
        QVERIFY2(BancoAntigo::montar(DbLocal::caminhoBanco(), 4, &erro,
                     [](QSqlDatabase& db) {
                         return BancoAntigo::executar(db, "PRAGMA journal_mode = WAL")
                             && BancoAntigo::executar(db,
                                 "INSERT INTO meu_cadastro (id, nome, pix_tipo, pix_chave) "
                                 "VALUES (1, 'Escritório', 'email', 'pix@exemplo.com.br')")
                             && BancoAntigo::executar(db,
                                 "INSERT INTO grupos (id, nome, tipo, pix_tipo, pix_chave) "
                                 "VALUES (7, 'Ed. Sol', 'condominio', 'email', "
                                 "'sol@exemplo.com.br')");
                     }),
            qPrintable(erro));

        QProcess p1, p2;
        for (QProcess* p : {&p1, &p2}) {
            p->setProcessChannelMode(QProcess::MergedChannels);
            p->start(QStringLiteral(BANCO_FILHO), {"abrir"});
        }
        QMap<int, int> vezes;
        for (QProcess* p : {&p1, &p2}) {
            QVERIFY(p->waitForFinished(limiteMs));
            const QString saida = QString::fromUtf8(p->readAll());
            QVERIFY2(
                p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0, qPrintable(saida));
            const QRegularExpression linha("banco atualizado para a versão (\\d+)");
            for (auto m = linha.globalMatch(saida); m.hasNext();)
                ++vezes[m.next().captured(1).toInt()];
        }
        for (int v = 5; v <= DbLocal::versaoEsquema; ++v)
            QVERIFY2(vezes.value(v) == 1,
                qPrintable(QStringLiteral("rodada %1, versão %2: %3 vezes")
                               .arg(rodada)
                               .arg(v)
                               .arg(vezes.value(v))));
        QCOMPARE(vezes.size(), DbLocal::versaoEsquema - 4);
        QCOMPARE(
            lerDe(DbLocal::caminhoBanco(), "SELECT COUNT(*) FROM contas_recebimento").toInt(), 2);
        QCOMPARE(
            lerDe(DbLocal::caminhoBanco(), "PRAGMA user_version").toInt(), DbLocal::versaoEsquema);
    }
}

void TesteConcorrencia::pastaQueNaoAceitaGravacao_data()
{
    QTest::addColumn<QString>("modo");
    QTest::newRow("wal") << "wal";
    QTest::newRow("delete") << "delete";
}

// Um limite de tamanho de arquivo nega a gravação também ao root: o início
// recusa o banco, qualquer que seja o modo do diário, e nada nele muda.
void TesteConcorrencia::pastaQueNaoAceitaGravacao()
{
    QFETCH(QString, modo);
    Apoio::PastaTeste pasta;
    const QString banco = DbLocal::caminhoBanco();
    QString erro;
    QVERIFY2(BancoAntigo::montar(banco, DbLocal::versaoEsquema, &erro,
                 [modo](QSqlDatabase& db) {
                     return BancoAntigo::executar(db, "PRAGMA journal_mode = " + modo);
                 }),
        qPrintable(erro));
    const QByteArray antes = [&] {
        QFile f(banco);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const Saida s = rodar({"abrir", "0"});
    QVERIFY2(s.terminou && !s.caiu && s.codigo == 1, qPrintable(s.texto));
    QVERIFY2(s.texto.contains("O Vindara não consegue gravar na pasta do banco de dados"),
        qPrintable(s.texto));
    QFile f(banco);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), antes);
}

QTEST_GUILESS_MAIN(TesteConcorrencia)
#include "tst_banco_concorrencia.moc"
