/*
 * Closes the main window and checks what that leaves behind: the activity log, the session row and
 * the backup copies. It covers a normal close, a backup that cannot be written and a screen that
 * refuses to be left. init() records an entry before each test, so every expected log starts with
 * "entrou".
 */
#include "Apoio.h"
#include "ApoioShell.h"
#include "Atividades.h"
#include "DbLocal.h"
#include "MainWindow.h"
#include "Modais.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QtTest>

namespace {

class TelaTeimosa : public TelaBase
{
public:
    bool podeSair() override { return false; }
};

// Entries with the same time in em are ordered by rowid, so two actions logged at the same instant
// still come out in insertion order.
QStringList acoes()
{
    QStringList l;
    QSqlQuery q(QStringLiteral("SELECT acao FROM atividades ORDER BY em, rowid"));
    while (q.next())
        l << q.value(0).toString();
    return l;
}

// A folder that does not exist yields an empty list, so a test can ask for copies before any
// backup has been made.
QStringList copias()
{
    return QDir(DbLocal::pastaDados() + QStringLiteral("/db-backup"))
        .entryList({QStringLiteral("db-*.db")}, QDir::Files);
}

} // namespace

class TesteFechar : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(banco->aberto(), qPrintable(banco->erro()));
        Atividades::entrou(QStringLiteral("ana"), QStringLiteral("ana"));
    }
    void cleanup() { banco.reset(); }

    void fecharMarcaSaidaEFazCopia()
    {
        MainWindow w;
        w.show();
        Modais::FechaCaixas caixas;
        QVERIFY(w.close());
        QVERIFY(!w.isVisible());
        QVERIFY(caixas.vistas.isEmpty());
        QCOMPARE(acoes(), (QStringList{"entrou", "saiu"}));
        QSqlQuery q(QStringLiteral("SELECT ativo FROM atividade_sessao WHERE id = 1"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0);
        QCOMPARE(copias().size(), 1);
    }

    void copiaQueFalhaAvisaEFechaMesmoAssim()
    {
        // Um arquivo no lugar da pasta de cópias faz o backup falhar.
        QFile tampa(DbLocal::pastaDados() + QStringLiteral("/db-backup"));
        // Opening for writing creates the file, and it stays on disk after close().
        QVERIFY(tampa.open(QIODevice::WriteOnly));
        tampa.close();

        MainWindow w;
        w.show();
        Modais::FechaCaixas caixas;
        QVERIFY(w.close());
        QVERIFY(!w.isVisible());
        QCOMPARE(caixas.vistas.size(), 1);
        QCOMPARE(caixas.vistas.first().titulo, QStringLiteral("Backup"));
        QVERIFY2(caixas.vistas.first().texto.startsWith(QStringLiteral(
                     "Não foi possível gerar o backup automático do banco de dados:\n")),
            qPrintable(caixas.vistas.first().texto));
        // The fixed prefix checked above has 62 characters including the line break, so passing 64
        // takes at least three more characters of reason.
        QVERIFY(caixas.vistas.first().texto.size() > 64); // com o motivo
        QCOMPARE(acoes(), (QStringList{"entrou", "saiu"}));
    }

    void telaQueNaoDeixaSairNaoFecha()
    {
        MainWindow w;
        w.show();
        w.mostrarTela(new TelaTeimosa);
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
        // A refused close must have no side effects: no "saiu" entry and no copy.
        QCOMPARE(acoes(), QStringList{"entrou"});
        QVERIFY(copias().isEmpty());
    }

private:
    std::unique_ptr<Apoio::BancoTeste> banco;
};

QTEST_MAIN(TesteFechar)
#include "tst_shell_fechar.moc"
