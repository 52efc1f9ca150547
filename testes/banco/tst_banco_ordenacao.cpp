/*
 * Checks the SQL sort key that DbLocal::chaveOrdenacao builds, first by sorting real rows with it
 * and then by looking at its text. The sort test stores names out of order in a temporary table
 * and expects the query to return them in the listed order. The text test pins parts of the
 * expression and runs it between other ORDER BY terms. Both open their own Apoio::BancoTeste
 * before running a query, because a QSqlQuery without arguments uses the default connection.
 */
#include "Apoio.h"
#include "DbLocal.h"

#include <QSqlQuery>
#include <QTest>

class TstBancoOrdenacao : public QObject
{
    Q_OBJECT

private slots:
    // Ties are settled by the raw column: " Banana" and "banana" both reduce to b plus anana, and
    // the leading space sorts first. In the same way erico comes before Érico because its first
    // byte is smaller.
    void ordenaComoUmLeitor()
    {
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));

        // A ordem esperada; os nomes entram embaralhados.
        const QVariantList esperado = {
            QVariant(), // NULL
            QStringLiteral(""),
            QStringLiteral("   "),
            QStringLiteral("Abacaxi"),
            QStringLiteral("Água"),
            QStringLiteral("Amora"),
            QStringLiteral(" Banana"),
            QStringLiteral("banana"),
            QStringLiteral("Café"),
            QStringLiteral("CAFÉ"), // É depois da primeira letra não é dobrado
            QStringLiteral("Çapa"),
            QStringLiteral("casa"),
            QStringLiteral("erico"),
            QStringLiteral("Érico"),
            QStringLiteral("ilha"),
            QStringLiteral("Ímã"),
            QStringLiteral("Ótica"),
            QStringLiteral("ovo"),
            QStringLiteral("Último"),
            QStringLiteral("uva"),
            QStringLiteral("Zebra"),
        };
        QSqlQuery q;
        QVERIFY(
            q.exec(QStringLiteral("CREATE TEMP TABLE nomes (id INTEGER PRIMARY KEY, nome TEXT)")));
        QVERIFY(q.prepare(QStringLiteral("INSERT INTO nomes (id, nome) VALUES (?, ?)")));
        const int n = int(esperado.size());
        for (int i = 0; i < n; ++i) {
            // With n = 21, i = 0, 1, 2, 3 picks positions 0, 8, 16, 3.
            const int j = (i * 8) % n; // 8 e 21 primos entre si: todos entram, fora de ordem
            q.addBindValue(i + 1);
            q.addBindValue(esperado.at(j).isNull() ? QVariant(QMetaType::fromType<QString>())
                                                   : esperado.at(j));
            QVERIFY(q.exec());
        }
        QVERIFY(q.exec(QStringLiteral("SELECT nome FROM nomes ORDER BY ")
            + DbLocal::chaveOrdenacao(QStringLiteral("nome"))));
        QVariantList obtido;
        while (q.next())
            obtido.append(q.value(0));
        QCOMPARE(obtido.size(), esperado.size());
        // NULL is checked on its own, since toString() would make it equal to the empty text that
        // follows it.
        QVERIFY(obtido.first().isNull());
        for (int i = 1; i < n; ++i)
            QCOMPARE(obtido.at(i).toString(), esperado.at(i).toString());
    }

    void entraNoMeioDeOutrosTermos()
    {
        const QString chave = DbLocal::chaveOrdenacao(QStringLiteral("p.nome"));
        QVERIFY(chave.startsWith(QStringLiteral(
            "CASE SUBSTR(TRIM(COALESCE(p.nome, '')), 1, 1) WHEN 'á' THEN 'a' WHEN 'à' THEN 'a'")));
        QVERIFY(chave.contains(QStringLiteral(
            " WHEN 'Ç' THEN 'c' ELSE LOWER(SUBSTR(TRIM(COALESCE(p.nome, '')), 1, 1)) END, "
            "REPLACE(REPLACE(")));
        QVERIFY(chave.contains(
            QStringLiteral("LOWER(SUBSTR(TRIM(COALESCE(p.nome, '')), 2)), 'á', 'a'), 'â', 'a')")));
        QVERIFY(chave.endsWith(QStringLiteral(", 'ú', 'u'), 'ç', 'c'), p.nome")));
        QCOMPARE(chave.count(QStringLiteral(" WHEN ")), 30);
        QCOMPARE(chave.count(QStringLiteral("REPLACE(")), 11);

        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QSqlQuery q;
        // The key is itself a comma-separated list of terms, so it must fit between others as it
        // is; DESC applies to p.ativo only.
        QVERIFY(q.exec(QStringLiteral("SELECT p.id FROM pessoas p ORDER BY p.ativo DESC, ") + chave
            + QStringLiteral(", p.id")));
    }
};

QTEST_GUILESS_MAIN(TstBancoOrdenacao)
#include "tst_banco_ordenacao.moc"
