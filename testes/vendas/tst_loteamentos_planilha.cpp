/*
 * Runs lot sheets through lerPlanilha and single numbers through lerNumero. The columns are
 * quadra, lote, área, declividade, frente, fundos and preço, and a line needs at least the first
 * three. An import test creates a loteamento in its own database, imports a text, and then
 * compares the return value, the two counters and the message with the rows actually stored. The
 * import succeeds when at least one lot got in, even if other lines had problems, which are then
 * told in the message.
 */
#include "Apoio.h"
#include "Loteamentos.h"

#include <QTest>

// A planilha de lotes: números, separadores, cabeçalho, lotes repetidos, as
// linhas com problema e uma linha que falha no meio não deixa metade gravada.
class TstLoteamentosPlanilha : public QObject
{
    Q_OBJECT

    static qint64 loteamento()
    {
        // Gives the id that the imports and the queries of a test share; the error text is not
        // passed on.
        QString erro;
        return Loteamentos::criar(
            QStringLiteral("Vale"), QStringLiteral("Lages"), QStringLiteral("SC"), {}, &erro);
    }

    static QString lote(qint64 g, const QString& quadra, const QString& numero)
    {
        // The columns come joined by bars as area|declividade|frente|fundos|valor|situacao. A NULL
        // shows as nothing between two bars, and no matching row gives an empty text. Quadra and
        // number are compared exactly, so they must be passed in normalised form.
        return Apoio::texto("SELECT i.area_terreno_m2, d.declividade_pct, i.frente_m, d.fundos_m, "
                            "d.valor, d.situacao FROM imoveis i JOIN lote_dados d ON d.id_imovel = "
                            "i.id WHERE i.id_grupo = ? AND d.quadra = ? AND d.lote = ?",
            {g, quadra, numero});
    }

private slots:
    void lerNumero_data()
    {
        // -1 is returned both for an empty cell and for an unreadable one; only legivel tells them
        // apart.
        QTest::addColumn<QString>("texto");
        QTest::addColumn<double>("numero");
        QTest::addColumn<bool>("legivel");
        QTest::newRow("brasileiro") << "1.234,56" << 1234.56 << true;
        QTest::newRow("milhares com centavos") << "1.250.000,00" << 1250000.0 << true;
        // A single dot followed by exactly three digits separates thousands, so "1.080" is 1080
        // and not 1.08.
        QTest::newRow("milhar de área") << "1.080" << 1080.0 << true;
        QTest::newRow("milhar de preço") << "155.000" << 155000.0 << true;
        QTest::newRow("reais sem centavos") << "R$ 1.250.000" << 1250000.0 << true;
        QTest::newRow("reais") << "R$ 45.000,00" << 45000.0 << true;
        QTest::newRow("reais colado") << "R$1.250.000,50" << 1250000.5 << true;
        // One, two or four digits after a single dot cannot be a thousands group, so here the dot
        // is the decimal mark.
        QTest::newRow("ponto decimal") << "12.5" << 12.5 << true;
        QTest::newRow("ponto com dois") << "360.75" << 360.75 << true;
        QTest::newRow("ponto com quatro") << "12.3456" << 12.3456 << true;
        QTest::newRow("vírgula decimal") << "260,5" << 260.5 << true;
        // Vírgula e três algarismos também é o milhar à americana: não se sabe qual é.
        QTest::newRow("vírgula com três") << "1,080" << -1.0 << false;
        // It could be 155 or 155 thousand, and a price wrong by a factor of 1000 is worse than one
        // refused.
        QTest::newRow("preço com vírgula e três") << "155,000" << -1.0 << false;
        // A thousands group does not start with a lone 0, which leaves the decimal reading: 0.5.
        QTest::newRow("zero vírgula três") << "0,500" << 0.5 << true;
        // The dot already separates the thousands, so the comma can only be decimal, even with
        // three digits after it.
        QTest::newRow("milhar e vírgula com três") << "1.250,500" << 1250.5 << true;
        // Four digits before the comma rule out a thousands separator, so there is no doubt left.
        QTest::newRow("quatro antes da vírgula") << "1234,567" << 1234.567 << true;
        QTest::newRow("inteiro") << "300" << 300.0 << true;
        QTest::newRow("porcento") << " 12% " << 12.0 << true;
        // Negative numbers are readable here; refusing them is left to the import, which can then
        // say that the number is negative.
        QTest::newRow("negativo") << "-3,5" << -3.5 << true;
        // An empty cell, or one with just a dash, counts as read: nothing was given, and that is
        // no error.
        QTest::newRow("vazio") << "" << -1.0 << true;
        QTest::newRow("traço") << " - " << -1.0 << true;
        QTest::newRow("texto") << "Área" << -1.0 << false;
        QTest::newRow("dois pontos") << "1.2.3" << -1.0 << false;
        // Three digits after the dot ask for thousands, but 0 cannot lead such a group, so it is
        // refused, unlike "0,500".
        QTest::newRow("zero ponto três") << "0.500" << -1.0 << false;
        QTest::newRow("quatro antes do ponto") << "1234.567" << -1.0 << false;
        QTest::newRow("americano") << "1,250.00" << -1.0 << false;
        QTest::newRow("duas vírgulas") << "1,250,000" << -1.0 << false;
        // Every group after the first must have three digits; here the middle one has two.
        QTest::newRow("grupo curto") << "1.25.000" << -1.0 << false;
        QTest::newRow("com unidade") << "300 m2" << -1.0 << false;
    }

    void lerNumero()
    {
        QFETCH(QString, texto);
        QFETCH(double, numero);
        QFETCH(bool, legivel);
        // Starts as the opposite of what is expected, so the check below fails if lerNumero leaves
        // it unwritten.
        bool lido = !legivel;
        // QCOMPARE allows a tiny relative difference between doubles, so a value such as 1234.56
        // need not match to the last bit.
        QCOMPARE(Loteamentos::lerNumero(texto, &lido), numero);
        QCOMPARE(lido, legivel);
    }

    void separadoresCabecalhoERepetidos()
    {
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        const qint64 g = loteamento();
        QVERIFY(Apoio::sql("INSERT INTO pessoas (id, nome) VALUES (50, 'Loteadora')"));
        int novos = -1, atualizados = -1;
        // A marker text: an import without problems must leave the message as it was.
        QString mensagem = QStringLiteral("intocada");
        // Separators and line ends are mixed on purpose, since the separator is worked out line by
        // line: semicolon, comma, then tab. In "B,2,300.5" the comma splits the cells and the dot
        // is decimal.
        const QString texto = QStringLiteral("Quadra;Lote;Área;Declividade\r\n"
                                             "qd. a; lote 01; 1.234,5; 12%\n\n"
                                             "B,2,300.5\n"
                                             "C\t3\t250\n"
                                             "A;1;400;;12;25;R$ 45.000,00\n");
        QVERIFY(Loteamentos::lerPlanilha(g, texto, 50, &novos, &atualizados, &mensagem));
        // A1, B2 and C3 are new. The last line is A1 again, because "qd. a" and "lote 01"
        // normalise to the same lot, so it counts as an update.
        QCOMPARE(novos, 3);
        QCOMPARE(atualizados, 1);
        QCOMPARE(mensagem, QStringLiteral("intocada"));
        // A mesma quadra e lote duas vezes: criado e depois mudado, com o que não veio mantido.
        QCOMPARE(lote(g, "A", "1"), QStringLiteral("400|12|12|25|45000|disponivel"));
        // An absent slope stays empty between the bars, while absent frente, fundos and price read
        // as 0.
        QCOMPARE(lote(g, "B", "2"), QStringLiteral("300.5||0|0|0|disponivel"));
        QCOMPARE(lote(g, "C", "3"), QStringLiteral("250||0|0|0|disponivel"));
        // One owner row per lot: the second A1 line did not add another.
        QCOMPARE(
            Apoio::valor("SELECT COUNT(*) FROM imovel_proprietarios WHERE id_pessoa = 50").toInt(),
            3);

        // De novo, para um lote que já existe e tem situação: o preço vazio fica o gravado.
        QVERIFY(Apoio::sql(
            "UPDATE lote_dados SET situacao = 'indisponivel', mapa_x = 0.3, mapa_y = 0.3 "
            "WHERE quadra = 'A'"));
        // Just the area is given, so 400 becomes 410 and the slope, measures, price, situation and
        // mark all stay.
        QVERIFY(Loteamentos::lerPlanilha(
            g, QStringLiteral("A;1;410"), 50, &novos, &atualizados, &mensagem));
        QCOMPARE(novos, 0);
        QCOMPARE(atualizados, 1);
        QCOMPARE(lote(g, "A", "1"), QStringLiteral("410|12|12|25|45000|indisponivel"));
        // The sheet has no coordinates, so an import must not wipe a mark already made on the
        // plan.
        QCOMPARE(Apoio::texto("SELECT mapa_x FROM lote_dados WHERE quadra = 'A'"),
            QStringLiteral("0.3"));
        QCOMPARE(
            Apoio::valor("SELECT COUNT(*) FROM imovel_proprietarios WHERE id_pessoa = 50").toInt(),
            3);
    }

    void linhasComProblema()
    {
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        const qint64 g = loteamento();
        int novos = 0, atualizados = 0;
        QString mensagem;

        // With no lot read the call returns false, and the message opens differently from the one
        // for a partly good sheet.
        QVERIFY(!Loteamentos::lerPlanilha(
            g, QStringLiteral("A;1"), 0, &novos, &atualizados, &mensagem));
        QCOMPARE(mensagem, QStringLiteral("Nenhum lote foi lido:\nlinha 1: faltam colunas"));
        QVERIFY(!Loteamentos::lerPlanilha(
            g, QStringLiteral(";5;300"), 0, &novos, &atualizados, &mensagem));
        QCOMPARE(
            mensagem, QStringLiteral("Nenhum lote foi lido:\nlinha 1: falta a quadra ou o lote"));
        // A header on the first line is skipped without being a problem, so a sheet with nothing
        // else gets the same answer as an empty text.
        QVERIFY(!Loteamentos::lerPlanilha(
            g, QStringLiteral("Quadra;Lote;Área"), 0, &novos, &atualizados, &mensagem));
        QCOMPARE(mensagem, QStringLiteral("Não achei nenhum lote no arquivo."));
        QVERIFY(!Loteamentos::lerPlanilha(g, QString(), 0, &novos, &atualizados, &mensagem));
        QCOMPARE(mensagem, QStringLiteral("Não achei nenhum lote no arquivo."));

        // 12 linhas ruins entre boas: a contagem é de todas, a lista das 10 primeiras.
        QStringList linhas = {QStringLiteral("A;1;100"), QStringLiteral("Quadra;Lote;Área")};
        for (int i = 0; i < 11; ++i)
            linhas << QStringLiteral("A;%1;zero").arg(i + 2);
        // Blank lines and lines starting with # are passed over and not counted as problems,
        // though they still take up a line number.
        linhas << QStringLiteral("   ") << QStringLiteral("# comentário")
               << QStringLiteral("B;1;90");
        QVERIFY(Loteamentos::lerPlanilha(g, linhas.join('\n'), 0, &novos, &atualizados, &mensagem));
        QCOMPARE(novos, 2);
        QStringList esperado = {QStringLiteral("12 linha(s) com problema:"),
            QStringLiteral("linha 2: a área não é um número")};
        for (int n = 3; n <= 11; ++n)
            esperado << QStringLiteral("linha %1: a área não é um número").arg(n);
        QCOMPARE(mensagem, esperado.join('\n'));
    }

    // Cada número que não vai para a ficha é uma linha de problema com a linha e a
    // coluna; o resto da linha entra.
    void numerosQueNaoEntram_data()
    {
        QTest::addColumn<QString>("linha");
        QTest::addColumn<QString>("problema");
        QTest::addColumn<QString>("gravado");
        // The number is well formed but above the limit of R$ 999.999.999,99. The price stays at 0
        // rather than being cut to the maximum.
        QTest::newRow("preço absurdo")
            << "A;1;300;;12;25;R$ 99.999.999.999.999,00"
            << "linha 1, coluna 7 (preço): \"R$ 99.999.999.999.999,00\" passa do maior "
               "preço que o lote guarda (R$ 999.999.999,99)"
            << "300||12|25|0|disponivel";
        QTest::newRow("preço com vírgula e três")
            << "A;1;300;;12;25;155,000"
            << "linha 1, coluna 7 (preço): não sei ler \"155,000\" com certeza (escreva como "
               "1.250,50 ou 1250,5)"
            << "300||12|25|0|disponivel";
        QTest::newRow("preço negativo") << "A;1;300;;12;25;-45.000,00"
                                        << "linha 1, coluna 7 (preço): \"-45.000,00\" é negativo"
                                        << "300||12|25|0|disponivel";
        // Just the slope is dropped and stays empty; the price that comes after it in the same
        // line is still stored as 45000.
        QTest::newRow("declividade negativa") << "A;1;300;-8%;12;25;45.000"
                                              << "linha 1, coluna 4 (declividade): \"-8%\" é "
                                                 "negativo"
                                              << "300||12|25|45000|disponivel";
        // A refused frente is stored as 0, while the slope 5 before it and the fundos 25 after it
        // are kept.
        QTest::newRow("frente negativa") << "A;1;300;5;-12;25"
                                         << "linha 1, coluna 5 (frente): \"-12\" é negativo"
                                         << "300|5|0|25|0|disponivel";
    }
    void numerosQueNaoEntram()
    {
        QFETCH(QString, linha);
        QFETCH(QString, problema);
        QFETCH(QString, gravado);
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        const qint64 g = loteamento();
        int novos = 0, atualizados = 0;
        QString mensagem;
        // A bad optional cell does not fail the import: the lot is created and the problem is
        // reported beside it.
        QVERIFY(Loteamentos::lerPlanilha(g, linha, 0, &novos, &atualizados, &mensagem));
        QCOMPARE(novos, 1);
        QCOMPARE(mensagem, QStringLiteral("1 linha(s) com problema:\n") + problema);
        QCOMPARE(lote(g, "A", "1"), gravado);
    }

    // Um lote de área zero não existe: a linha é um problema e nada é gravado.
    void areaZeroNaoEntra_data()
    {
        QTest::addColumn<QString>("area");
        // Zero is a readable number, so this is refused by the area rule and not by lerNumero.
        // That is why the message quotes the cell and asks for more than zero.
        QTest::newRow("0,00") << "0,00";
        QTest::newRow("0") << "0";
        QTest::newRow("negativa") << "-300,5";
    }
    void areaZeroNaoEntra()
    {
        QFETCH(QString, area);
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        const qint64 g = loteamento();
        int novos = 0, atualizados = 0;
        QString mensagem;
        QVERIFY(Loteamentos::lerPlanilha(
            g, QStringLiteral("A;1;300\nA;2;%1").arg(area), 0, &novos, &atualizados, &mensagem));
        QCOMPARE(novos, 1);
        QCOMPARE(mensagem,
            QStringLiteral("1 linha(s) com problema:\nlinha 2, coluna 3 (área): \"%1\" não é a "
                           "área de um lote (tem de ser maior que zero)")
                .arg(area));
        QCOMPARE(lote(g, "A", "2"), QString());
        // Counting the properties shows that no half of A2 was left behind; the one row is A1.
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM imoveis WHERE id_grupo = ?", {g}).toInt(), 1);
    }

    void linhaQueFalhaNaoDeixaMetade()
    {
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        const qint64 g = loteamento();
        // O imóvel entra, os dados do lote falham: a linha toda volta.
        QVERIFY(Apoio::sql("CREATE TRIGGER sem_b BEFORE INSERT ON lote_dados WHEN NEW.quadra = 'B' "
                           "BEGIN SELECT RAISE(ABORT, 'quadra B travada'); END"));
        int novos = 0, atualizados = 0;
        QString mensagem;
        QVERIFY(Loteamentos::lerPlanilha(
            g, QStringLiteral("A;1;100\nB;1;100\nC;1;100"), 0, &novos, &atualizados, &mensagem));
        QCOMPARE(novos, 2);
        QVERIFY2(mensagem.startsWith(QStringLiteral("1 linha(s) com problema:\nlinha 2: Não foi "
                                                    "possível gravar o lote: ")),
            qPrintable(mensagem));
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM imoveis WHERE id_grupo = ?", {g}).toInt(), 2);
        // The identificacao is built as "Quadra B - Lote 1", so this would find a property row
        // left over from the failed line.
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM imoveis WHERE identificacao LIKE 'Quadra B%'")
                     .toInt(),
            0);

        // Importar de novo não cria um segundo A1.
        QVERIFY(Apoio::sql("DROP TRIGGER sem_b"));
        QVERIFY(Loteamentos::lerPlanilha(
            g, QStringLiteral("A;1;120\nB;1;100"), 0, &novos, &atualizados, &mensagem));
        // The counters belong to one call and do not add up: novos was 2 before and is now 1, for
        // B1, while A1 counts as updated.
        QCOMPARE(novos, 1);
        QCOMPARE(atualizados, 1);
        // A1, C1 and now B1 make three properties, so the repeated line made no duplicate.
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM imoveis WHERE id_grupo = ?", {g}).toInt(), 3);
    }
};

// Supplies main without a GUI application; as the class is declared in a .cpp, its .moc has to be
// included after it.
QTEST_GUILESS_MAIN(TstLoteamentosPlanilha)
#include "tst_loteamentos_planilha.moc"
