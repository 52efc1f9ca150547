#include "Apoio.h"
#include "DbBackup.h"
#include "DbLocal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTest>
#include <csignal>
#include <sys/resource.h>

namespace {

QDateTime em(int mes, int dia, int hora, int minuto)
{
    return QDateTime(QDate(2024, mes, dia), QTime(hora, minuto, 30));
}

QStringList copias(const QString& pasta)
{
    return QDir(pasta).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

int pessoasNaCopia(const QString& arquivo)
{
    int n = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "copia");
        db.setDatabaseName(arquivo);
        db.setConnectOptions("QSQLITE_OPEN_READONLY");
        if (db.open()) {
            QSqlQuery q("SELECT COUNT(*) FROM pessoas", db);
            if (q.next())
                n = q.value(0).toInt();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("copia");
    return n;
}

void criarArquivo(const QString& caminho)
{
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("antiga");
}

// Limita o tamanho dos arquivos que este processo escreve enquanto existir;
// passar do limite dá erro de escrita (EFBIG), também para o root.
class LimiteDeArquivo
{
public:
    explicit LimiteDeArquivo(rlim_t bytes)
    {
        m_sinal = std::signal(SIGXFSZ, SIG_IGN);
        m_ligado = ::getrlimit(RLIMIT_FSIZE, &m_antes) == 0;
        rlimit novo = m_antes;
        novo.rlim_cur = bytes;
        m_ligado = m_ligado && ::setrlimit(RLIMIT_FSIZE, &novo) == 0;
    }
    ~LimiteDeArquivo()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_antes);
        std::signal(SIGXFSZ, m_sinal);
    }
    bool ligado() const { return m_ligado; }

private:
    rlimit m_antes{};
    bool m_ligado = false;
    void (*m_sinal)(int) = nullptr;
};

// Estraga páginas do fim do arquivo (as da última tabela gravada), deixando o
// cabeçalho e o esquema.
void estragar(const QString& arquivo)
{
    QFile f(arquivo);
    QVERIFY(f.open(QIODevice::ReadWrite));
    const qint64 tamanho = f.size();
    QVERIFY(tamanho > 200 * 4096);
    QVERIFY(f.seek(tamanho - 100 * 4096));
    f.write(QByteArray(16 * 4096, char(0x5a)));
}

} // namespace

class TesteBackup : public QObject
{
    Q_OBJECT

private slots:
    void nome_data();
    void nome();
    void umaCopiaPorDiaDoMes();
    void falhaGuardaACopiaAnterior();
    void pastaQueNaoEPasta();
    void semBancoAberto();
    void sobrasDeCopiaInterrompida();
    void bancoDanificadoApontaACopiaBoa();
};

void TesteBackup::nome_data()
{
    QTest::addColumn<QDateTime>("quando");
    QTest::addColumn<QString>("arquivo");
    QTest::newRow("dia 7, 14:05") << em(3, 7, 14, 5) << "db-07-14h05.db";
    QTest::newRow("meia-noite") << em(12, 31, 0, 0) << "db-31-00h00.db";
    QTest::newRow("23:59") << em(1, 1, 23, 59) << "db-01-23h59.db";
}

void TesteBackup::nome()
{
    QFETCH(QDateTime, quando);
    QFETCH(QString, arquivo);
    Apoio::BancoTeste banco;
    QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
    QVERIFY(QSqlQuery().exec("INSERT INTO pessoas (id, nome) VALUES (1, 'Ana'), (2, 'Bia')"));
    QString erro;
    QVERIFY2(DbBackup::executar(quando, &erro), qPrintable(erro));
    const QString pasta = banco.pasta().dados() + "/db-backup";
    QCOMPARE(copias(pasta), QStringList{arquivo});
    QCOMPARE(pessoasNaCopia(pasta + "/" + arquivo), 2);
    QCOMPARE(QFile::permissions(pasta + "/" + arquivo) & 0x0077, QFileDevice::Permissions());
    QCOMPARE(QFile::permissions(pasta) & 0x0077, QFileDevice::Permissions());
}

void TesteBackup::umaCopiaPorDiaDoMes()
{
    Apoio::BancoTeste banco;
    QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
    const QString pasta = banco.pasta().dados() + "/db-backup";
    QVERIFY(QDir().mkpath(pasta));
    criarArquivo(pasta + "/db-07-09h00.db"); // do dia 7 do mês passado
    criarArquivo(pasta + "/db-08-10h00.db"); // outro dia: fica
    criarArquivo(pasta + "/db-07-nota.txt"); // não é cópia: fica
    QVERIFY(QDir().mkpath(pasta + "/db-07-pasta.db")); // pasta: fica

    QString erro;
    QVERIFY2(DbBackup::executar(em(3, 7, 14, 5), &erro), qPrintable(erro));
    QVERIFY(QSqlQuery().exec("INSERT INTO pessoas (id, nome) VALUES (1, 'Ana')"));
    QVERIFY2(DbBackup::executar(em(3, 7, 16, 30), &erro), qPrintable(erro));
    QCOMPARE(copias(pasta), QStringList({"db-07-16h30.db", "db-07-nota.txt", "db-08-10h00.db"}));
    QCOMPARE(pessoasNaCopia(pasta + "/db-07-16h30.db"), 1);
    QVERIFY(QFileInfo(pasta + "/db-07-pasta.db").isDir());

    // No mesmo minuto de novo: a cópia é trocada pela nova.
    QVERIFY(QSqlQuery().exec("INSERT INTO pessoas (id, nome) VALUES (2, 'Bia')"));
    QVERIFY2(DbBackup::executar(em(3, 7, 16, 30), &erro), qPrintable(erro));
    QCOMPARE(copias(pasta), QStringList({"db-07-16h30.db", "db-07-nota.txt", "db-08-10h00.db"}));
    QCOMPARE(pessoasNaCopia(pasta + "/db-07-16h30.db"), 2);
}

void TesteBackup::falhaGuardaACopiaAnterior()
{
    Apoio::BancoTeste banco;
    QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
    const QString pasta = banco.pasta().dados() + "/db-backup";
    QVERIFY(QSqlQuery().exec("INSERT INTO pessoas (id, nome) VALUES (1, 'Ana')"));
    QString erro;
    QVERIFY2(DbBackup::executar(em(3, 7, 14, 5), &erro), qPrintable(erro));

    // Um limite de tamanho de arquivo faz a cópia parar no meio (como disco cheio).
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[DbBackup\\] executar falhou:"));
    {
        LimiteDeArquivo limite(8192);
        QVERIFY(limite.ligado());
        QVERIFY(!DbBackup::executar(em(4, 7, 18, 0), &erro));
    }
    // O motivo em português antes do texto do SQLite.
    QVERIFY2(QRegularExpression("^Falha ao gerar backup: o disco (está cheio|não deixou ler ou "
                                "gravar) \\(")
                 .match(erro)
                 .hasMatch(),
        qPrintable(erro));
    QVERIFY(copias(pasta).contains("db-07-14h05.db"));
    QVERIFY(!copias(pasta).contains("db-07-18h00.db"));
    QCOMPARE(pessoasNaCopia(pasta + "/db-07-14h05.db"), 1);
}

// Um arquivo comum no lugar de db-backup: a falha aparece, também para o root.
void TesteBackup::pastaQueNaoEPasta()
{
    Apoio::BancoTeste banco;
    QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
    const QString pasta = banco.pasta().dados() + "/db-backup";
    QDir(pasta).removeRecursively();
    criarArquivo(pasta);
    QString erro;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[DbBackup\\] executar falhou:"));
    QVERIFY(!DbBackup::executar(em(4, 7, 18, 0), &erro));
    QVERIFY2(erro.startsWith("Falha ao gerar backup: "), qPrintable(erro));
    QVERIFY(erro.size() > QString("Falha ao gerar backup: ").size());
    QVERIFY(QFileInfo(pasta).isFile());
}

void TesteBackup::semBancoAberto()
{
    Apoio::PastaTeste pasta;
    QString erro;
    QVERIFY(!DbBackup::executar(&erro));
    QCOMPARE(erro, QStringLiteral("Banco de dados não está aberto."));
}

// Temporários de cópias que ninguém segura (o processo morreu) e o diário
// deles saem na próxima cópia; nada mais da pasta muda.
void TesteBackup::sobrasDeCopiaInterrompida()
{
    Apoio::BancoTeste banco;
    QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
    const QString pasta = banco.pasta().dados() + "/db-backup";
    QVERIFY(QDir().mkpath(pasta));
    const QString sobra = pasta + "/db-07-14h05.db.copiando-1f2e3d";
    criarArquivo(sobra);
    criarArquivo(sobra + "-journal");
    criarArquivo(pasta + "/db-01-10h00.db.copiando-99-journal"); // diário sozinho
    criarArquivo(pasta + "/db-02-10h00.db"); // cópia de outro dia: fica
    QString erro;
    QVERIFY2(DbBackup::executar(em(3, 8, 9, 0), &erro), qPrintable(erro));
    QCOMPARE(copias(pasta), QStringList({"db-02-10h00.db", "db-08-09h00.db"}));
}

// A cópia do dia falha com o banco danificado: o aviso diz isso e aponta a
// cópia boa mais recente, passando por cima de uma mais nova que não presta.
void TesteBackup::bancoDanificadoApontaACopiaBoa()
{
    Apoio::BancoTeste banco;
    QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
    const QString pasta = banco.pasta().dados() + "/db-backup";
    QVERIFY(Apoio::sql("CREATE TABLE volume (x BLOB)"));
    QVERIFY(Apoio::sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i "
                       "< 400) INSERT INTO volume SELECT randomblob(2000) FROM n"));
    QString erro;
    QVERIFY2(DbBackup::executar(em(3, 6, 18, 0), &erro), qPrintable(erro));
    const QString boa = pasta + "/db-06-18h00.db";
    {
        QFile f(boa);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(
            QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
    }
    criarArquivo(pasta + "/db-05-18h00.db"); // mais nova, mas não é banco

    QVERIFY(Apoio::sql("PRAGMA wal_checkpoint(TRUNCATE)"));
    {
        QSqlDatabase db = QSqlDatabase::database();
        db.close();
        estragar(DbLocal::caminhoBanco());
        QVERIFY(db.open());
    }
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression("^\\[DbBackup\\] o banco está danificado:"));
    QVERIFY(!DbBackup::executar(em(3, 7, 18, 0), &erro));
    QVERIFY2(erro.startsWith("O banco de dados está danificado ("), qPrintable(erro));
    QVERIFY2(erro.endsWith("A cópia boa mais recente é:\n" + QDir::toNativeSeparators(boa)),
        qPrintable(erro));
    QVERIFY(!copias(pasta).contains("db-07-18h00.db"));
}

QTEST_GUILESS_MAIN(TesteBackup)
#include "tst_banco_servicos_backup.moc"
