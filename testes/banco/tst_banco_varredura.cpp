/*
 * Compares Sql::varrer with QSqlQuery over the same stored values and checks how it reports
 * failures. Each data row is written with QSqlQuery into a column without a type and into a
 * NUMERIC one, then read back both ways. The QSqlQuery reading is the expected result for the
 * type, the null state and each conversion of Sql::Colunas. A last query binds the value through
 * varrer to show that both write parameters alike. The failure test counts delivered rows to tell
 * an error from an ordinary end of data.
 */
#include "Apoio.h"
#include "Sql.h"

#include <QSqlQuery>
#include <QTest>

// Sql::varrer lê do comando o que QSqlQuery::value daria: mesmo tipo e mesmo
// valor, e as conversões de cada coluna iguais às do QVariant.
class TstBancoVarredura : public QObject
{
    Q_OBJECT

private slots:
    void leComoOQSqlQuery_data()
    {
        QTest::addColumn<QVariant>("gravado");
        // This is minus (2^53 + 1), which no double holds exactly, so a detour through double
        // would change the last digit.
        QTest::newRow("inteiro") << QVariant(qlonglong(-9007199254740993LL));
        QTest::newRow("real") << QVariant(1234.5);
        // In x this stays the real 35.0, while the NUMERIC affinity of y stores the integer 35.
        QTest::newRow("real inteiro") << QVariant(35.0);
        QTest::newRow("texto") << QVariant(QStringLiteral("João D'Ávila · 11/2026"));
        // In x the text stays as it is; in y it becomes the real 35.1 and loses the final zero.
        QTest::newRow("texto de número") << QVariant(QStringLiteral("35.10"));
        QTest::newRow("texto com espaços") << QVariant(QStringLiteral(" 12 "));
        QTest::newRow("texto vazio") << QVariant(QString(""));
        QTest::newRow("fora do BMP") << QVariant(QStringLiteral("casa 🏠 azul"));
        QTest::newRow("nulo") << QVariant(QMetaType::fromType<QString>());
        // The explicit length keeps the leading zero byte, which would otherwise end the string at
        // once.
        QTest::newRow("blob") << QVariant(QByteArray("\x00\x01\xff", 3));
        QTest::newRow("lógico") << QVariant(true);
        QTest::newRow("data") << QVariant(QDate(2026, 11, 30));
    }
    void leComoOQSqlQuery()
    {
        QFETCH(QVariant, gravado);
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QSqlQuery q;
        // Sem tipo na coluna: cada valor fica como foi ligado.
        QVERIFY(q.exec(QStringLiteral("CREATE TEMP TABLE v (x, y NUMERIC)")));
        QVERIFY(q.prepare(QStringLiteral("INSERT INTO v (x, y) VALUES (?, ?)")));
        q.addBindValue(gravado);
        q.addBindValue(gravado);
        QVERIFY(q.exec());
        QVERIFY(q.exec(QStringLiteral("SELECT x, y, typeof(x), typeof(y), CAST(x AS BLOB), "
                                      "CAST(y AS BLOB) FROM v")));
        QVERIFY(q.next());
        // The expected values come from the database and not from gravado, because storage changes
        // some types: the date comes back as text and the bool as an integer.
        const QVariant x = q.value(0), y = q.value(1);
        // Os bytes crus só de texto e de blob, os mesmos que o SQLite guarda.
        const QStringList tipos = {q.value(2).toString(), q.value(3).toString()};
        const QList<QByteArray> guardados = {q.value(4).toByteArray(), q.value(5).toByteArray()};

        int linhas = 0;
        QString erro;
        QVERIFY2(Sql::varrer(
                     QStringLiteral("SELECT x, y FROM v"), {},
                     [&](const Sql::Colunas& c) {
                         ++linhas;
                         int i = 0;
                         for (const QVariant& esperado : {x, y}) {
                             // The type is compared apart because QVariant equality accepts an
                             // integer 35 and a real 35.0 as the same value.
                             QCOMPARE(c.valor(i).metaType(), esperado.metaType());
                             QCOMPARE(c.valor(i).isNull(), esperado.isNull());
                             QCOMPARE(c.valor(i), esperado);
                             QCOMPARE(c.nulo(i), esperado.isNull());
                             QCOMPARE(c.inteiro(i), esperado.toLongLong());
                             QCOMPARE(c.texto(i), esperado.toString());
                             // Com o texto de cima: o mesmo valor, e o próprio quando igual.
                             const QString igual = esperado.toString() + QString();
                             QCOMPARE(c.texto(i, igual), esperado.toString());
                             // Equal addresses prove that the text passed in was handed back,
                             // sharing its buffer, instead of a new copy being built.
                             if (c.valor(i).typeId() == QMetaType::QString && !esperado.isNull())
                                 QCOMPARE(c.texto(i, igual).constData(), igual.constData());
                             QCOMPARE(c.texto(i, QStringLiteral("outro")), esperado.toString());
                             QCOMPARE(c.texto(i, QString()), esperado.toString());
                             QCOMPARE(c.real(i), esperado.toDouble());
                             // Starts with junk to show that bytes empties the view when the
                             // column holds a number or NULL and the answer is false.
                             QByteArrayView crus("lixo");
                             const bool deBytes = tipos.at(i) == QLatin1String("text")
                                 || tipos.at(i) == QLatin1String("blob");
                             QCOMPARE(c.bytes(i, &crus), deBytes);
                             QCOMPARE(crus.toByteArray(), deBytes ? guardados.at(i) : QByteArray());
                             ++i;
                         }
                     },
                     &erro),
            qPrintable(erro));
        // If the callback never ran, none of the comparisons inside it would have been made; this
        // count catches that.
        QCOMPARE(linhas, 1);

        // Ligado por varrer, o valor acha a mesma linha que o QSqlQuery gravou.
        if (!gravado.isNull()) {
            // Column x has no affinity, so a text bound as a number would not match. NULL is left
            // out because x = NULL is never true.
            linhas = 0;
            QVERIFY2(Sql::varrer(
                         QStringLiteral("SELECT 1 FROM v WHERE x = ?"), {gravado},
                         [&](const Sql::Colunas&) { ++linhas; }, &erro),
                qPrintable(erro));
            QCOMPARE(linhas, 1);
        }
    }

    void falhasNaoPassamPorFim()
    {
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        int linhas = 0;
        auto contar = [&](const Sql::Colunas&) { ++linhas; };
        QString erro;
        // linhas is not reset between the three failing calls, so the final 2 also proves that the
        // first two delivered no row.
        QVERIFY(!Sql::varrer(
            QStringLiteral("SELECT nada FROM tabela_que_nao_existe"), {}, contar, &erro));
        QVERIFY(erro.contains(QStringLiteral("tabela_que_nao_existe")));
        erro.clear();
        QVERIFY(!Sql::varrer(QStringLiteral("SELECT ?, ?"), {1}, contar, &erro));
        QVERIFY(!erro.isEmpty());
        // Um erro no meio da leitura, depois de linhas já entregues.
        erro.clear();
        // Rows 1 and 2 are delivered, then json('{') fails on the third, and varrer must return
        // false although it already called contar twice.
        QVERIFY(!Sql::varrer(QStringLiteral("WITH n(i) AS (VALUES (1), (2), (3)) SELECT CASE "
                                            "WHEN i < 3 THEN i ELSE json('{') END FROM n"),
            {}, contar, &erro));
        QCOMPARE(linhas, 2);
        QVERIFY(!erro.isEmpty());
        // Sem linha nenhuma também é ok.
        linhas = 0;
        QVERIFY(Sql::varrer(QStringLiteral("SELECT 1 WHERE 0"), {}, contar, &erro));
        QCOMPARE(linhas, 0);
    }
};

QTEST_GUILESS_MAIN(TstBancoVarredura)
#include "tst_banco_varredura.moc"
