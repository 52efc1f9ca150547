/*
 * Runs the opening check of PartidaTela on database files built and then damaged in a test folder.
 * A responder given to Caixas stands in for the person: it records each request and answers with
 * the position of the wanted button. The tests then compare three things: the result returned, the
 * boxes asked for and the bytes or people left on disk. A sound database goes through the same
 * call and must raise no box.
 */
#include "Apoio.h"
#include "Caixas.h"
#include "DbLocal.h"
#include "PartidaTela.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

// Lets the enum travel inside a QVariant, which is how the table columns and QFETCH carry it. The
// macro belongs outside any namespace and ahead of its first use.
Q_DECLARE_METATYPE(PartidaTela::Conferencia)

// Ao abrir com o banco danificado: a pessoa escolhe entre a cópia local boa
// mais nova e sair; sem cópia, entre sair e abrir mesmo assim.
class TesteBancoDanificado : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each row, even when a QVERIFY returned early. The responders capture local
    // variables by reference, so one left installed would write to variables that no longer exist.
    void cleanup() { Caixas::definirRespondedor({}); }

    void oferecerACopia_data()
    {
        QTest::addColumn<bool>("comCopia");
        QTest::addColumn<QString>("botao");
        QTest::addColumn<PartidaTela::Conferencia>("esperado");
        QTest::addColumn<int>("pessoas"); // no banco em uso depois; -1: o danificado ficou

        // The copy is made before the last 50 people are added, so accepting it brings the count
        // back from 10050 to 10000.
        QTest::newRow("usar a cópia")
            << true << "Usar a cópia" << PartidaTela::Conferencia::Seguir << 10000;
        QTest::newRow("sair com cópia") << true << "Sair" << PartidaTela::Conferencia::Sair << -1;
        QTest::newRow("sem cópia, sair") << false << "Sair" << PartidaTela::Conferencia::Sair << -1;
        // Seguir with -1 separates the result from the file: the program goes on, yet on the
        // damaged database, which must stay byte for byte the same.
        QTest::newRow("sem cópia, abrir mesmo assim")
            << false << "Abrir mesmo assim" << PartidaTela::Conferencia::Seguir << -1;
    }

    void oferecerACopia()
    {
        QFETCH(bool, comCopia);
        QFETCH(QString, botao);
        QFETCH(PartidaTela::Conferencia, esperado);
        QFETCH(int, pessoas);

        Apoio::PastaTeste pasta;
        QVERIFY(Apoio::bancoComPessoas(10000, comCopia, 50));
        QString erro;
        QVERIFY2(Apoio::danificarBanco(DbLocal::caminhoBanco(), 200, &erro), qPrintable(erro));
        QFile danificado(DbLocal::caminhoBanco());
        QVERIFY(danificado.open(QIODevice::ReadOnly));
        // Taken after the damage and before the check, so it is the reference both for "nothing
        // changed" and for the file set aside by the restoration.
        const QByteArray antes = danificado.readAll();
        danificado.close();

        QList<Caixas::Pedido> pedidos;
        // A box without the wanted label gets -1, since indexOf finds nothing. The list keeps the
        // order of the boxes, which the first() and last() checks below rely on.
        Caixas::definirRespondedor([&](const Caixas::Pedido& p) {
            pedidos << p;
            return int(p.botoes.indexOf(botao));
        });
        // Both warnings must be announced before the call that emits them. They are also
        // requirements: QTest fails the row if either one never arrives.
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("^\\[DbLocal\\] conferência")));
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("^\\[Partida\\] banco danificado:")));
        QCOMPARE(PartidaTela::conferirBancoAoAbrir(), esperado);

        QVERIFY(!pedidos.isEmpty());
        QCOMPARE(pedidos.first().titulo, QStringLiteral("Banco de dados danificado"));
        QVERIFY2(pedidos.first().texto.startsWith(
                     QStringLiteral("O banco de dados deste computador está danificado (")),
            qPrintable(pedidos.first().texto));
        // A negative count marks the rows where no copy is adopted: one box, no closing notice,
        // and the original file still in place.
        if (pessoas < 0) {
            // Nada trocado: o arquivo está como estava.
            QCOMPARE(pedidos.size(), 1);
            QVERIFY(danificado.open(QIODevice::ReadOnly));
            QVERIFY(danificado.readAll() == antes);
            return;
        }
        QVERIFY2(pedidos.first().texto.contains(QStringLiteral("A cópia boa mais recente é de ")),
            qPrintable(pedidos.first().texto));
        QCOMPARE(Apoio::pessoasNoArquivo(DbLocal::caminhoBanco()), pessoas);
        // O danificado fica guardado, e o aviso final diz onde.
        const QStringList guardadas = QDir(DbLocal::pastaBackup())
                                          .entryList({QStringLiteral("antes-da-restauracao-*")},
                                              QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(guardadas.size(), 1);
        const QString guardado
            = DbLocal::pastaBackup() + QLatin1Char('/') + guardadas.first() + "/vindara.db";
        QFile f(guardado);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll() == antes);
        // The question and then the closing notice, nothing more.
        QCOMPARE(pedidos.size(), 2);
        QVERIFY2(
            pedidos.last().texto.startsWith(QStringLiteral("O Vindara passou a usar a cópia de ")),
            qPrintable(pedidos.last().texto));
        QVERIFY2(
            pedidos.last().texto.contains(guardadas.first()), qPrintable(pedidos.last().texto));
        // O aviso foi dado: não volta no próximo início.
        QCOMPARE(DbLocal::avisoDaTroca(), QString());
        // Na próxima partida o banco passa direto.
        pedidos.clear();
        // The responder is still installed, so the emptied list would fill again if the second
        // opening asked anything.
        QCOMPARE(PartidaTela::conferirBancoAoAbrir(), PartidaTela::Conferencia::Seguir);
        QVERIFY(pedidos.isEmpty());
    }

    void bancoBomNaoPerguntaNada()
    {
        Apoio::PastaTeste pasta;
        QVERIFY(Apoio::bancoComPessoas(10));
        int caixas = 0;
        // Answers with the first button just so an unexpected box cannot block the test; the count
        // is what reveals it.
        Caixas::definirRespondedor([&](const Caixas::Pedido&) {
            ++caixas;
            return 0;
        });
        QCOMPARE(PartidaTela::conferirBancoAoAbrir(), PartidaTela::Conferencia::Seguir);
        QCOMPARE(caixas, 0);
    }
};

QTEST_MAIN(TesteBancoDanificado)
#include "tst_shell_banco_danificado.moc"
