/*
 * Checks how an exit inspection is compared with its entry: which photos form a pair, the counts
 * and totals, the wording of the summary and the list of repairs. Before each test, and each data
 * row, init opens a new database and writes entry 1 and exit 2 of contract 5, so a test adds only
 * its own change. Pairs are saved through gravarPar, other rows go in as plain SQL, and the
 * results are compared with exact texts and numbers. The last test damages the database on purpose
 * and expects a reason, not an empty result.
 */
#include "ApoioVistorias.h"
#include "Vistorias.h"

#include <QTest>

using Apoio::sql;

namespace {

// Um id de foto legível: "a" vira "000000000000000a".
QString f(const char* nome)
{
    // Pads on the left to 16 characters, so the last character still tells the photos apart. The
    // names used here are single hex digits, which gives the 16 lowercase hex form that
    // caminhoFoto accepts.
    return QString::fromLatin1(nome).rightJustified(16, QLatin1Char('0'));
}

// Without base the photo is loose and can be matched only by its place in the room; with base it
// is tied to that entry photo. The two ids passed must belong together, as nothing here checks
// that the room is of that inspection.
bool foto(qint64 idVistoria, qint64 idComodo, const char* nome, int ordem, const char* base = "")
{
    return sql(QStringLiteral("INSERT INTO vistoria_fotos (id_vistoria, id, id_comodo, ordem, "
                              "id_foto_base) VALUES (?, ?, ?, ?, ?)"),
        {idVistoria, f(nome), idComodo, ordem, *base ? f(base) : QString(QLatin1String(""))});
}

bool comodo(qint64 id, qint64 idVistoria, int ordem, const char* nome)
{
    return sql(
        QStringLiteral(
            "INSERT INTO vistoria_comodos (id, id_vistoria, ordem, nome) VALUES (?, ?, ?, ?)"),
        {id, idVistoria, ordem, QString::fromUtf8(nome)});
}

// Writes each pair as number, room, entry photo and exit photo, so one string checks order and
// matching together: "3 Quarto c>-" is point 3, entry photo c, with no exit photo. The three texts
// go into a single arg call, so a percent sign in a room name would not be taken for a
// placeholder.
QString resumoDosPares(const QList<Vistorias::Par>& ps)
{
    QStringList r;
    for (const Vistorias::Par& p : ps)
        r << QStringLiteral("%1 %2 %3>%4")
                 .arg(p.numero)
                 .arg(p.comodo, p.foto_entrada.right(1),
                     p.foto_saida.isEmpty() ? QStringLiteral("-") : p.foto_saida.right(1));
    return r.join(QStringLiteral(", "));
}

} // namespace

// A saída diante da entrada: os pontos, as contagens, o resumo e os reparos.
class TstVistoriasComparacao : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;

private slots:
    // Runs once, before the first init. Code that formats with the default QLocale then gives the
    // same result whatever the machine is set to.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        // Entrada 1 e saída 2 do contrato 5: Sala (a, b) e Quarto (c) na
        // entrada; na saída, Sala com x (ligada a b), y e z, e dois Quartos.
        QVERIFY(sql("INSERT INTO vistorias (id, id_contrato, tipo, data) VALUES (1, 5, 'entrada', "
                    "'2024-01-10'), (2, 5, 'saida', '2024-07-10')"));
        // The comparison depends on this link: with id_base at 0 the exit has no points at all, as
        // semBaseSoReparos shows.
        QVERIFY(sql("UPDATE vistorias SET id_base = 1 WHERE id = 2"));
        QVERIFY(
            comodo(11, 1, 1, "Sala") && comodo(12, 1, 2, "Quarto") && comodo(13, 1, 3, "Cozinha"));
        QVERIFY(
            comodo(21, 2, 1, "Sala") && comodo(22, 2, 2, "Quarto") && comodo(23, 2, 3, "Quarto"));
        QVERIFY(foto(1, 11, "a", 1) && foto(1, 11, "b", 2) && foto(1, 12, "c", 1));
        // The linked photo e comes first in the room, ahead of the loose d and f. Matching by
        // order alone would give e to a, so this order shows that links are settled first.
        QVERIFY(foto(2, 21, "e", 1, "b") && foto(2, 21, "d", 2) && foto(2, 21, "f", 3));
        QVERIFY(foto(2, 23, "9", 1));
    }
    // Drops the database before the next init. Otherwise the assignment there would build the new
    // one while the old one was still open.
    void cleanup() { m_banco.reset(); }

    void ligadaLivresESobra()
    {
        // a pega a primeira solta (d), b a ligada (e), f sobra; o Quarto só
        // olha o primeiro Quarto da saída, que não tem foto; a Cozinha, sem
        // fotos, não dá ponto.
        const QList<Vistorias::Par> ps = ApoioVistorias::pares(2);
        // Points are numbered through the whole entry, not per room: a and b in Sala are 1 and 2,
        // c in Quarto is 3. Photo 9 is left out because it hangs on room 23, the second Quarto.
        QCOMPARE(resumoDosPares(ps), QStringLiteral("1 Sala a>d, 2 Sala b>e, 3 Quarto c>-"));
        QCOMPARE(ps[0].id_comodo_saida, 21);
        QCOMPARE(ps[2].id_comodo_saida, 22);
        // -1 stands for a similarity not yet worked out, which keeps it apart from a real 0.
        QCOMPARE(ps[0].semelhanca, -1.0);
    }

    // Rooms are matched by name. Once the exit room is renamed, even b loses its partner, although
    // e is still linked to it; the points stay in the list with exit room 0.
    void semSalaNaSaida()
    {
        QVERIFY(sql("UPDATE vistoria_comodos SET nome = 'Living' WHERE id = 21"));
        QCOMPARE(resumoDosPares(ApoioVistorias::pares(2)),
            QStringLiteral("1 Sala a>-, 2 Sala b>-, 3 Quarto c>-"));
        QCOMPARE(ApoioVistorias::pares(2).first().id_comodo_saida, 0);
    }

    // Um par guardado vale mesmo com a foto de outro cômodo, que pode ainda
    // servir a um ponto do seu próprio cômodo.
    void parGuardadoDeOutroComodo()
    {
        Vistorias::Par p;
        p.foto_entrada = f("c");
        p.foto_saida = f("d");
        p.resultado = QStringLiteral("igual");
        p.semelhanca = 0.75;
        // The pair is saved for exit 2 under its entry photo. Photo d then appears twice, at a and
        // at c, since a saved choice does not take the photo away from its own room.
        QVERIFY(Vistorias::gravarPar(2, p));
        const QList<Vistorias::Par> ps = ApoioVistorias::pares(2);
        QCOMPARE(resumoDosPares(ps), QStringLiteral("1 Sala a>d, 2 Sala b>e, 3 Quarto c>d"));
        QCOMPARE(ps[2].resultado, QStringLiteral("igual"));
        QCOMPARE(ps[2].semelhanca, 0.75);
    }

    // A foto do par guardado foi apagada: o ponto pega outra, fica com o que
    // foi julgado e perde a semelhança.
    void fotoApagadaGuardaOJulgamento()
    {
        Vistorias::Par p;
        p.foto_entrada = f("a");
        p.foto_saida = f("f");
        p.resultado = QStringLiteral("mudou");
        p.observacao = QStringLiteral("  mancha na parede ");
        p.valor_reparo = 35000;
        p.semelhanca = 0.4;
        QVERIFY(Vistorias::gravarPar(2, p));
        // The first eight characters are just "1 Sala a", enough to show that point 1 is still
        // photo a; the exit photo is checked on the next line.
        QCOMPARE(resumoDosPares(ApoioVistorias::pares(2)).left(8), QStringLiteral("1 Sala a"));
        QCOMPARE(ApoioVistorias::pares(2).first().foto_saida, f("f"));
        QCOMPARE(ApoioVistorias::pares(2).first().semelhanca, 0.4);
        // With f gone, a falls back to d, the first loose photo. The result, the trimmed note and
        // the 35000 centavos belong to the entry point and stay, while 0.4 was measured against f
        // and returns to -1.
        QVERIFY(Vistorias::excluirFoto(2, f("f")));
        const Vistorias::Par a = ApoioVistorias::pares(2).first();
        QCOMPARE(a.foto_saida, f("d"));
        QCOMPARE(a.resultado, QStringLiteral("mudou"));
        QCOMPARE(a.observacao, QStringLiteral("mancha na parede"));
        QCOMPARE(a.valor_reparo, 35000);
        QCOMPARE(a.semelhanca, -1.0);
    }

    void contagens()
    {
        Vistorias::Par p;
        p.foto_entrada = f("a");
        p.foto_saida = f("d");
        p.resultado = QStringLiteral("igual");
        QVERIFY(Vistorias::gravarPar(2, p));
        // "igual" sem foto da saída conta como sem foto.
        p.foto_entrada = f("c");
        // The object is reused, so resultado is still "igual" here; only the entry photo, exit
        // photo and repair value change.
        p.foto_saida.clear();
        p.valor_reparo = 10000;
        QVERIFY(Vistorias::gravarPar(2, p));
        QVERIFY(sql("INSERT INTO vistoria_itens (id, id_comodo, ordem, nome, estado) VALUES (31, "
                    "11, 1, 'Piso', 'bom'), (32, 11, 2, 'Teto', 'bom')"));
        // Item values are stored in reais and read in centavos: 250 becomes 25000 and 0.5 becomes
        // 50. Piso goes from bom to ruim and counts as worse; Teto stays bom and adds only its
        // repair.
        QVERIFY(sql("INSERT INTO vistoria_itens (id, id_comodo, ordem, nome, estado, valor_reparo) "
                    "VALUES (41, 21, 1, 'Piso', 'ruim', 250), (42, 21, 2, 'Teto', 'bom', 0.5)"));
        const Vistorias::Comparacao c = ApoioVistorias::comparar(2);
        // The three points split into a (igual), b (has photo e but no verdict) and c (no exit
        // photo). The repair on c still counts, so the total is 10000 + 25000 + 50 = 35050.
        QCOMPARE(c.pontos, 3);
        QCOMPARE(c.iguais, 1);
        QCOMPARE(c.mudaram, 0);
        QCOMPARE(c.semAvaliar, 1);
        QCOMPARE(c.semFotoSaida, 1);
        QCOMPARE(c.itensPiores, 1);
        QCOMPARE(c.totalReparos, 10000 + 25000 + 50);
    }

    // Without a base there is nothing to be worse than, so the bad Piso is not counted, yet its
    // repair is still added. With no points and no worse items the sentence leaves the 25000 out.
    void semBaseSoReparos()
    {
        QVERIFY(sql("UPDATE vistorias SET id_base = 0 WHERE id = 2"));
        QVERIFY(sql("INSERT INTO vistoria_itens (id, id_comodo, ordem, nome, estado, valor_reparo) "
                    "VALUES (41, 21, 1, 'Piso', 'ruim', 250)"));
        const Vistorias::Comparacao c = ApoioVistorias::comparar(2);
        QCOMPARE(c.pontos, 0);
        QCOMPARE(c.itensPiores, 0);
        QCOMPARE(c.totalReparos, 25000);
        QCOMPARE(Vistorias::resumoComparacao(c),
            QStringLiteral(
                "A vistoria de entrada não tem fotos para comparar; nenhum item piorou."));
    }

    void resumo_data()
    {
        QTest::addColumn<QList<int>>(
            "contas"); // pontos, iguais, mudaram, sem avaliar, sem foto, piores
        QTest::addColumn<qint64>("reparos");
        QTest::addColumn<QString>("texto");
        QTest::newRow("só faltas")
            << QList<int>{2, 0, 0, 0, 2, 0} << 0LL << "Falta: 2 ponto(s) sem a foto da saída.";
        // The six points are 1 equal, 2 changed and 3 not judged. Differences come first, then
        // repairs, then what is still missing.
        QTest::newRow("tudo")
            << QList<int>{6, 1, 2, 3, 0, 1} << 35000LL
            << "⚠️ 2 ponto(s) com diferença nas fotos e 1 item(ns) pior(es) que "
               "na entrada. Reparos: R$ 350,00. Falta: 3 ponto(s) sem avaliar.";
        QTest::newRow("igual") << QList<int>{3, 3, 0, 0, 0, 0} << 0LL
                               << "✅ Entregue no mesmo estado da entrada.";
        // One centavo is enough to bring in the repairs part, and it does not take away the "same
        // state" verdict.
        QTest::newRow("igual com reparo") << QList<int>{
            3, 3, 0, 0, 0, 0} << 1LL << "✅ Entregue no mesmo estado da entrada. Reparos: R$ 0,01.";
        QTest::newRow("só item pior")
            << QList<int>{0, 0, 0, 0, 0, 2} << 0LL << "⚠️ 2 item(ns) pior(es) que na entrada.";
        QTest::newRow("duas faltas") << QList<int>{4, 0, 0, 1, 3, 0} << 0LL
                                     << "Falta: 3 ponto(s) sem a foto da saída, 1 ponto(s) sem "
                                        "avaliar.";
    }
    void resumo()
    {
        QFETCH(QList<int>, contas);
        QFETCH(qint64, reparos);
        QFETCH(QString, texto);
        Vistorias::Comparacao c;
        c.pontos = contas[0];
        c.iguais = contas[1];
        c.mudaram = contas[2];
        c.semAvaliar = contas[3];
        c.semFotoSaida = contas[4];
        c.itensPiores = contas[5];
        c.totalReparos = reparos;
        QCOMPARE(Vistorias::resumoComparacao(c), texto);
    }

    void reparosDaSaida()
    {
        QVERIFY(sql("INSERT INTO vistoria_itens (id, id_comodo, ordem, nome, estado, valor_reparo) "
                    "VALUES (41, 21, 1, 'Piso', 'ruim', 250), (42, 22, 1, 'Porta', 'bom', 0.01), "
                    "(43, 21, 2, 'Teto', 'bom', 0)"));
        Vistorias::Par p;
        p.foto_entrada = f("b");
        p.foto_saida = f("e");
        p.resultado = QStringLiteral("mudou");
        p.observacao = QStringLiteral("vidro trincado");
        p.valor_reparo = 12050;
        QVERIFY(Vistorias::gravarPar(2, p));
        p.foto_entrada = f("c");
        p.foto_saida.clear();
        p.observacao.clear();
        p.valor_reparo = 3000;
        QVERIFY(Vistorias::gravarPar(2, p));
        // The argument is the contract, not the inspection. Item repairs come first, then those of
        // the pairs with their point number; Teto, at 0, is left out, and the pair without a note
        // ends at the photo number.
        const QList<Vistorias::Reparo> r = ApoioVistorias::reparosDaSaida(5);
        QStringList linhas;
        for (const Vistorias::Reparo& x : r)
            linhas << QStringLiteral("%1 = %2").arg(x.descricao).arg(x.valor);
        QCOMPARE(linhas,
            (QStringList{"Reparo: Sala - Piso = 25000", "Reparo: Quarto - Porta = 1",
                "Reparo: Sala (foto 2) - vidro trincado = 12050",
                "Reparo: Quarto (foto 3) = 3000"}));

        // Outra saída, com data mais nova, passa na frente; na mesma data, o maior id.
        QVERIFY(sql("INSERT INTO vistorias (id, id_contrato, tipo, data) VALUES (3, 5, 'saida', "
                    "'2024-08-01')"));
        // Exit 3 has no repairs, so an empty list means it was the one chosen. It wins with a
        // newer date and, on equal dates, by its higher id; one day older, the four repairs of
        // exit 2 return.
        QVERIFY(ApoioVistorias::reparosDaSaida(5).isEmpty());
        QVERIFY(sql("UPDATE vistorias SET data = '2024-07-10' WHERE id = 3"));
        QVERIFY(ApoioVistorias::reparosDaSaida(5).isEmpty());
        QVERIFY(sql("UPDATE vistorias SET data = '2024-07-09' WHERE id = 3"));
        QCOMPARE(ApoioVistorias::reparosDaSaida(5).size(), 4);
        QVERIFY(ApoioVistorias::reparosDaSaida(6).isEmpty());
    }

    // Uma leitura que falha não vira "nenhum ponto" nem "nenhuma diferença": a
    // comparação, os reparos da rescisão e o laudo param com o motivo.
    void leituraQueFalha_data()
    {
        // Must come before the rows below: the columns estrago and motivo are not declared here,
        // and newRow needs them to exist.
        ApoioVistorias::estragosDosItens();
        QTest::newRow("a vistoria") << "ALTER TABLE vistorias RENAME TO fora"
                                    << "Não consegui ler a vistoria: ";
        QTest::newRow("os pontos") << "ALTER TABLE vistoria_pares RENAME TO fora"
                                   << "Não consegui ler os pontos já comparados: ";
        QTest::newRow("os cômodos") << "ALTER TABLE vistoria_comodos RENAME TO fora"
                                    << "Não consegui ler os cômodos da saída: ";
        QTest::newRow("as fotos") << "ALTER TABLE vistoria_fotos RENAME TO fora"
                                  << "Não consegui ler as fotos da saída: ";
    }
    void leituraQueFalha()
    {
        QFETCH(QString, estrago);
        QFETCH(QString, motivo);
        QVERIFY(sql("INSERT INTO vistoria_itens (id, id_comodo, ordem, nome, estado, valor_reparo) "
                    "VALUES (41, 21, 1, 'Piso', 'ruim', 250)"));
        // Both reads work and find a repair before the damage, so the empty results further down
        // can come only from the failed read.
        QCOMPARE(ApoioVistorias::comparar(2).totalReparos, qint64(25000));
        QCOMPARE(ApoioVistorias::reparosDaSaida(5).size(), 1);
        QVERIFY(sql(estrago));

        // Starts as true so that a call which forgets to report the failure is caught.
        bool ok = true;
        QString erro;
        const Vistorias::Comparacao c = Vistorias::comparar(2, &ok, &erro);
        QVERIFY(!ok);
        // The text must be longer than the prefix: after the fixed reason has to come some detail
        // of the failure.
        QVERIFY2(erro.startsWith(motivo) && erro.size() > motivo.size(), qPrintable(erro));
        // A failed comparison hands back zeros, not the part it had already counted.
        QCOMPARE(c.pontos + c.itensPiores, 0);
        QCOMPARE(c.totalReparos, qint64(0));

        ok = true;
        // Cleared so that the text checked next can come only from this call.
        erro.clear();
        QVERIFY(Vistorias::reparosDaSaida(5, &ok, &erro).isEmpty());
        QVERIFY(!ok);
        // Os reparos procuram antes a saída do contrato.
        QVERIFY2(erro.startsWith(estrago.contains(QLatin1String("vistorias "))
                         ? QStringLiteral("Não consegui ler a vistoria de saída: ")
                         : motivo),
            qPrintable(erro));

        erro.clear();
        QVERIFY(Vistorias::laudoComparativoHtml(2, &erro).isEmpty());
        QVERIFY2(erro.startsWith(motivo), qPrintable(erro));
    }
};

// The class with Q_OBJECT is declared in this .cpp, so the moc file has to be included after it.
QTEST_MAIN(TstVistoriasComparacao)
#include "tst_vistorias_comparacao.moc"
