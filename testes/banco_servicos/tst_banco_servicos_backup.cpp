#include "Apoio.h"
#include "DbBackup.h"
#include "DbLocal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTest>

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

    // O arquivo temporário da próxima cópia não pode ser criado (como disco cheio).
    QVERIFY(QDir().mkpath(pasta + "/db-07-18h00.db.tmp/x"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[DbBackup\\] executar falhou:"));
    QVERIFY(!DbBackup::executar(em(4, 7, 18, 0), &erro));
    QVERIFY2(erro.startsWith("Falha ao gerar backup: "), qPrintable(erro));
    QVERIFY(erro.size() > QString("Falha ao gerar backup: ").size());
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

QTEST_GUILESS_MAIN(TesteBackup)
#include "tst_banco_servicos_backup.moc"
