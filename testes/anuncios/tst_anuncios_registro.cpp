/*
 * Checks how a listing is stored, loaded, saved and deleted in the local database. Most tests seed
 * rows with plain SQL, run one Anuncios call and read the tables back with SQL, so the code under
 * test does not vouch for itself. The usual path is carregar, a change to the returned struct,
 * then salvar. Each test and each data row gets its own database from init, so nothing carries
 * over. The path, price text and digit tests at the end need no seeded rows.
 */
#include "Anuncios.h"
#include "ApoioAnuncios.h"
#include "Texto.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace ApoioAnuncios;

// O registro do anúncio: os padrões tirados do imóvel, do contrato e da
// venda; a gravação numa transação; a exclusão; o preço da lista.
class TstAnunciosRegistro : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;

    // Writes only the database row, never a file, and sets capa to 0, so a cover found later must
    // come from the code under test. The result has to be checked by the caller, because a failed
    // insert only returns false.
    static bool fotoNoBanco(qint64 idImovel, const QString& id, int ordem)
    {
        return Apoio::sql(QStringLiteral("INSERT INTO anuncio_fotos (id_imovel, id, ordem, capa, "
                                         "criado_em) VALUES (?, ?, ?, 0, '2026-01-01 10:00:00')"),
            {idImovel, id, ordem});
    }

private slots:
    // Qt Test calls this before each test function and again before each data row. If a check
    // fails here, that row is not run.
    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
    }
    // Runs even after a failed check, so the old database is gone before the next init opens
    // another.
    void cleanup() { m_banco.reset(); }

    void padroesSemAnuncio_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("bairro");
        // Money goes in as text, so a row can fix the exact decimals, such as 0.004, and an empty
        // text can stand for no contract.
        QTest::addColumn<QString>("aluguel"); // vazio: sem contrato
        QTest::addColumn<QString>("finalidadeContrato");
        QTest::addColumn<QString>("etapaVenda"); // vazio: sem venda
        QTest::addColumn<QString>("tipoEsperado");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("finalidade");
        // Expected amounts are whole cents, while the tables hold the currency unit: 1800 in the
        // contract is 180000 here.
        QTest::addColumn<qint64>("centavosAluguel");
        QTest::addColumn<QString>("negocio");
        QTest::addColumn<qint64>("centavosVenda");

        // The purpose comes from the contract: an apartment would not be commercial by its type.
        QTest::newRow("apartamento com contrato comercial")
            << "apartamento"
            << "Centro"
            << "1800"
            << "comercial"
            << ""
            << "apartamento"
            << "Apartamento no bairro Centro"
            << "comercial" << qint64(180000) << "aluguel" << qint64(0);
        // Here the type beats the contract, which says residencial.
        QTest::newRow("sala fica comercial")
            << "sala"
            << "Centro"
            << "1800"
            << "residencial"
            << ""
            << "sala"
            << "Sala comercial no bairro Centro"
            << "comercial" << qint64(180000) << "aluguel" << qint64(0);
        // A type that the listing does not keep falls back to outro. With no bairro the title is
        // the type's name alone, and with neither rent nor sale the deal is still aluguel.
        QTest::newRow("vaga vira outro") << "vaga"
                                         << ""
                                         << ""
                                         << ""
                                         << ""
                                         << "outro"
                                         << "Outro"
                                         << "residencial" << qint64(0) << "aluguel" << qint64(0);
        // The sale of 450000 becomes 45000000 cents, and without a contract the deal is venda
        // alone.
        QTest::newRow("venda sem contrato")
            << "casa"
            << "Trindade"
            << ""
            << ""
            << "proposta"
            << "casa"
            << "Casa no bairro Trindade"
            << "residencial" << qint64(0) << "venda" << qint64(45000000);
        // 0.004 is 0.4 of a cent and rounds to 0, so the contract adds no rent and the open sale
        // decides the deal by itself.
        QTest::newRow("aluguel de 0,004 é só venda")
            << "casa"
            << ""
            << "0.004"
            << "residencial"
            << "proposta"
            << "casa"
            << "Casa"
            << "residencial" << qint64(0) << "venda" << qint64(45000000);
        // 0.01 is 1 cent, the smallest rent that counts. Together with a sale still under way it
        // gives aluguel_venda.
        QTest::newRow("aluguel de 0,01 é aluguel e venda")
            << "casa"
            << ""
            << "0.01"
            << "residencial"
            << "aceita"
            << "casa"
            << "Casa"
            << "residencial" << qint64(1) << "aluguel_venda" << qint64(45000000);
        // The sale is closed, so neither its price nor its broker may reach the listing, and the
        // rent alone decides. The empty purpose in the contract falls back to residencial.
        QTest::newRow("venda concluída não conta")
            << "casa"
            << ""
            << "1000"
            << ""
            << "concluida"
            << "casa"
            << "Casa"
            << "residencial" << qint64(100000) << "aluguel" << qint64(0);
        QTest::newRow("desistência não conta")
            << "casa"
            << ""
            << ""
            << ""
            << "desistencia"
            << "casa"
            << "Casa"
            << "residencial" << qint64(0) << "aluguel" << qint64(0);
    }
    void padroesSemAnuncio()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, bairro);
        QFETCH(QString, aluguel);
        QFETCH(QString, finalidadeContrato);
        QFETCH(QString, etapaVenda);
        QVERIFY(imovel(7, tipo, bairro));
        if (!aluguel.isEmpty()) {
            // O contrato mais novo vale, qualquer que seja a situação.
            QVERIFY(Apoio::sql("INSERT INTO contratos (id, id_imovel, inicio, valor_aluguel, "
                               "finalidade) VALUES (1, 7, '2020-01-01', 99, 'comercial')"));
            // This contract has the later start and must win. If the older one were read, the rent
            // would come out as 9900 cents.
            QVERIFY(Apoio::sql("INSERT INTO contratos (id, id_imovel, inicio, valor_aluguel, "
                               "finalidade) VALUES (2, 7, '2024-05-01', ?, ?)",
                {aluguel, finalidadeContrato}));
        }
        if (!etapaVenda.isEmpty())
            QVERIFY(Apoio::sql("INSERT INTO vendas (id, id_imovel, valor, id_corretor, etapa) "
                               "VALUES (3, 7, 450000, 12, ?)",
                {etapaVenda}));

        const Anuncios::Anuncio a = Anuncios::carregar(7);
        // Only the property, contract and sale were seeded, so what follows are defaults and not
        // stored listing data.
        QVERIFY(!a.existe);
        QCOMPARE(a.situacao, QStringLiteral("rascunho"));
        QTEST(a.tipo, "tipoEsperado");
        QTEST(a.titulo, "titulo");
        QTEST(a.finalidade, "finalidade");
        QTEST(a.valor_aluguel, "centavosAluguel");
        QTEST(a.negocio, "negocio");
        QTEST(a.valor_venda, "centavosVenda");
        // The broker 12 belongs to the sale, so it comes along only when that sale counts. In the
        // closed and abandoned rows it has to stay 0.
        QCOMPARE(a.id_corretor, a.valor_venda > 0 ? qint64(12) : qint64(0));
        // This test does not set these two figures: they come from the row that the imovel helper
        // inserts, so a change there must be followed here.
        QCOMPARE(a.quartos, 2);
        QCOMPARE(a.area_m2, 55.5);
    }

    // A stored row with an empty negocio must still load as a valid deal. It also shows that the
    // stored state is kept and that 1500.50 becomes 150050 cents.
    void linhaGuardadaSemNegocioLeAluguel()
    {
        QVERIFY(imovel(7));
        QVERIFY(Apoio::sql("INSERT INTO anuncios (id_imovel, situacao, titulo, negocio, "
                           "valor_aluguel) VALUES (7, 'pausado', 'T', '', '1500.50')"));
        const Anuncios::Anuncio a = Anuncios::carregar(7);
        QVERIFY(a.existe);
        QCOMPARE(a.negocio, QStringLiteral("aluguel"));
        QCOMPARE(a.situacao, QStringLiteral("pausado"));
        QCOMPARE(a.valor_aluguel, qint64(150050));
    }

    void salvarOrdemECapa_data()
    {
        // This is the index in the photo list. With -1 no photo is marked, and salvar has to pick
        // the first so that there is exactly one cover.
        QTest::addColumn<int>("marcada"); // -1: nenhuma
        QTest::addColumn<QString>("capas");
        QTest::newRow("nenhuma marcada: a primeira") << -1 << "1|0|0";
        QTest::newRow("a terceira marcada") << 2 << "0|0|1";
    }
    void salvarOrdemECapa()
    {
        QFETCH(int, marcada);
        QVERIFY(imovel(7));
        const QStringList ids = {"aaaaaaaaaaaaaaaa", "bbbbbbbbbbbbbbbb", "cccccccccccccccc"};
        // The stored order begins with a duplicate and out of sequence (3, 3, 1), so the 1, 2, 3
        // expected below can only come from renumbering by place in the list.
        QVERIFY(fotoNoBanco(7, ids[0], 3));
        QVERIFY(fotoNoBanco(7, ids[1], 3));
        QVERIFY(fotoNoBanco(7, ids[2], 1));
        Anuncios::Anuncio a = Anuncios::carregar(7);
        a.fotos.clear();
        // Each photo goes in with order 0: the place in the list counts, not this field.
        for (int i = 0; i < ids.size(); ++i)
            a.fotos.append({ids[i], 0, i == marcada});
        a.fotos.append({"dddddddddddddddd", 0, false}); // sem linha: nada muda
        QString erro;
        QVERIFY2(Anuncios::salvar(a, &erro), qPrintable(erro));
        QCOMPARE(Apoio::texto("SELECT id, ordem FROM anuncio_fotos ORDER BY ordem"),
            QStringLiteral("aaaaaaaaaaaaaaaa|1\nbbbbbbbbbbbbbbbb|2\ncccccccccccccccc|3"));
        // One value per row comes back on separate lines. Joining them with a bar gives the form
        // of the data column, such as 0|0|1.
        QTEST(Apoio::texto("SELECT capa FROM anuncio_fotos ORDER BY ordem").replace('\n', '|'),
            "capas");
    }

    void salvarGravaOAnuncioEAsMedidas()
    {
        QVERIFY(imovel(7));
        Anuncios::Anuncio a = Anuncios::carregar(7);
        a.titulo = QStringLiteral("  Apto perto do mar  ");
        // Trimming has to come before the cut to 120. The three spaces and 130 letters trim to 130
        // and are cut to 120; cutting first would leave only 117 letters.
        a.pacote_venda = QStringLiteral("   ") + QString(130, QLatin1Char('x'));
        a.valor_aluguel = 150000;
        // The odd cent shows that nothing is lost on the way to the table: 45000001 must be stored
        // as 450000.01.
        a.valor_venda = 45000001;
        a.quartos = 3;
        a.mobiliado = true;
        a.area_m2 = 60.25;
        QString erro;
        QVERIFY2(Anuncios::salvar(a, &erro), qPrintable(erro));
        QCOMPARE(Apoio::texto("SELECT situacao, titulo, length(pacote_venda), valor_aluguel, "
                              "valor_venda FROM anuncios WHERE id_imovel = 7"),
            QStringLiteral("rascunho|Apto perto do mar|120|1500|450000.01"));
        // The rooms, the furnished mark and the area are kept on the property's row, so one salvar
        // writes to two tables.
        QCOMPARE(Apoio::texto("SELECT quartos, mobiliado, area_m2 FROM imoveis WHERE id = 7"),
            QStringLiteral("3|1|60.25"));
        QVERIFY(Anuncios::carregar(7).existe);
    }

    // Uma falha na gravação do imóvel desfaz também o anúncio.
    void falhaNoImovelDesfazTudo()
    {
        QVERIFY(imovel(7));
        QVERIFY(Apoio::sql("INSERT INTO anuncios (id_imovel, titulo) VALUES (7, 'Antes')"));
        // The trigger refuses every update of imoveis while writes to anuncios still work, so the
        // save fails halfway.
        QVERIFY(Apoio::sql("CREATE TRIGGER trava BEFORE UPDATE ON imoveis BEGIN "
                           "SELECT RAISE(ABORT, 'imovel travado'); END"));
        Anuncios::Anuncio a = Anuncios::carregar(7);
        a.titulo = QStringLiteral("Depois");
        a.quartos = 9;
        QString erro;
        QVERIFY(!Anuncios::salvar(a, &erro));
        // The database's own reason must reach the caller, not just the fact that the save failed.
        QVERIFY2(erro.contains(QStringLiteral("imovel travado")), qPrintable(erro));
        QCOMPARE(Apoio::valor("SELECT titulo FROM anuncios WHERE id_imovel = 7").toString(),
            QStringLiteral("Antes"));
        QCOMPARE(Apoio::valor("SELECT quartos FROM imoveis WHERE id = 7").toInt(), 2);
    }

    // O anúncio lido em parte não é gravado: os padrões iriam sobre o título, o
    // preço e as medidas guardados.
    void lidoEmParteNaoGrava_data()
    {
        QTest::addColumn<QString>("tabela");
        QTest::addColumn<QString>("coluna");
        // Each row names a column to drop, so that one of the two reads behind carregar fails: the
        // listing's row or its photos.
        QTest::newRow("a linha do anúncio") << "anuncios"
                                            << "url";
        QTest::newRow("as fotos") << "anuncio_fotos"
                                  << "capa";
    }
    void lidoEmParteNaoGrava()
    {
        QFETCH(QString, tabela);
        QFETCH(QString, coluna);
        QVERIFY(imovel(7));
        QVERIFY(Apoio::sql("INSERT INTO anuncios (id_imovel, titulo, valor_aluguel) VALUES (7, "
                           "'Guardado', 1500)"));
        QVERIFY(Apoio::tirarColuna(tabela, coluna));
        const Anuncios::Anuncio a = Anuncios::carregar(7);
        // The load itself does not stop on a failed read. It notes it in naoLido, and salvar
        // refuses a listing in which that is filled.
        QVERIFY(!a.naoLido.isEmpty());
        QString erro;
        QVERIFY(!Anuncios::salvar(a, &erro));
        QVERIFY2(erro.startsWith(QStringLiteral("Não foi possível ler o anúncio inteiro; nada foi "
                                                "gravado.")),
            qPrintable(erro));
        // These two columns still exist in both rows, since the dropped ones are url and capa.
        QCOMPARE(Apoio::texto("SELECT titulo, valor_aluguel FROM anuncios WHERE id_imovel = 7"),
            QStringLiteral("Guardado|1500"));
    }

    // Uma ficha aberta antes da publicação não põe "rascunho" de volta nem
    // apaga o código do IBGE que a publicação achou.
    void situacaoEIbgeGuardadosFicam()
    {
        QVERIFY(imovel(7));
        // Loaded before the insert below, so in memory it is still a new draft with no IBGE code.
        // salvar then meets a row it did not know of, and must change the title without taking
        // those old values to the table.
        Anuncios::Anuncio ficha = Anuncios::carregar(7);
        QVERIFY(Apoio::sql("INSERT INTO anuncios (id_imovel, situacao, codigo_ibge, codigo) "
                           "VALUES (7, 'publicado', '4205407', 'V1001')"));
        ficha.titulo = QStringLiteral("Novo título");
        QString erro;
        QVERIFY2(Anuncios::salvar(ficha, &erro), qPrintable(erro));
        QCOMPARE(Apoio::texto("SELECT situacao, codigo_ibge, codigo, titulo FROM anuncios"),
            QStringLiteral("publicado|4205407|V1001|Novo título"));
        // Both are compared as text, and an empty one sorts before any date. The insert sets
        // neither, so alterado_em has to end up filled.
        QVERIFY(Apoio::valor("SELECT alterado_em FROM anuncios").toString()
            > Apoio::valor("SELECT enviado_em FROM anuncios").toString());
    }

    // A paused listing is still on the site. Deleting it here would leave it there with no local
    // row to take it down by, so excluir refuses and the row stays.
    void excluirSoRascunho()
    {
        QVERIFY(imovel(7));
        QVERIFY(Apoio::sql("INSERT INTO anuncios (id_imovel, situacao) VALUES (7, 'pausado')"));
        QString erro;
        QVERIFY(!Anuncios::excluir(7, &erro));
        QCOMPARE(erro, QStringLiteral("O anúncio está no site: use Tirar do ar antes de excluir."));
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM anuncios").toInt(), 1);
    }

    void excluirRascunhoLevaFotosEArquivos()
    {
        QVERIFY(imovel(7));
        QVERIFY(Apoio::sql("INSERT INTO anuncios (id_imovel) VALUES (7)"));
        const QStringList ids = {"0123456789abcdef", "fedcba9876543210"};
        QVERIFY(QDir().mkpath(Anuncios::pastaFotos(7)));
        // Each photo has two files, a large and a small one, and the flag picks which. Their
        // content is no real image, because deletion goes by path.
        for (const QString& id : ids) {
            QVERIFY(fotoNoBanco(7, id, 1));
            for (const bool g : {true, false}) {
                QFile f(Anuncios::caminhoFoto(7, id, g));
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write("jpeg");
            }
        }
        QString erro;
        QVERIFY2(Anuncios::excluir(7, &erro), qPrintable(erro));
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM anuncio_fotos").toInt(), 0);
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM anuncios").toInt(), 0);
        // The folder itself must go too, not only the files in it.
        QVERIFY(!QDir(Anuncios::pastaFotos(7)).exists());
    }

    // The id becomes part of a file name, so anything but 16 hexadecimal digits gets an empty
    // path. The two rows with slashes are also 16 characters long, so a check of the length alone
    // would let them out of the folder.
    void caminhoSoDeIdDeFoto_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("serve");
        QTest::newRow("16 hexadecimais") << "0123456789abcdef" << true;
        QTest::newRow("curto") << "0123" << false;
        QTest::newRow("subindo de pasta") << "../../../etc/pas" << false;
        QTest::newRow("com barra") << "0123456/89abcdef" << false;
    }
    void caminhoSoDeIdDeFoto()
    {
        QFETCH(QString, id);
        QFETCH(bool, serve);
        const QString caminho = Anuncios::caminhoFoto(7, id, true);
        QCOMPARE(!caminho.isEmpty(), serve);
        if (serve)
            QCOMPARE(caminho,
                m_banco->pasta().dados() + QStringLiteral("/db/anuncios/7/") + id
                    + QStringLiteral("-g.jpg"));
    }

    void textoPreco_data()
    {
        QTest::addColumn<QString>("negocio");
        QTest::addColumn<qint64>("aluguel");
        QTest::addColumn<qint64>("venda");
        QTest::addColumn<QString>("texto");
        // A zero rent is printed as an amount, while a zero sale price in the next row turns into
        // an invitation to ask.
        QTest::newRow("aluguel zero") << "aluguel" << qint64(0) << qint64(0) << "R$ 0,00/mês";
        QTest::newRow("venda sem preço")
            << "venda" << qint64(0) << qint64(0) << "à venda (consulte)";
        QTest::newRow("os dois") << "aluguel_venda" << qint64(150000) << qint64(45000000)
                                 << "R$ 1.500,00/mês \u00b7 à venda R$ 450.000,00";
    }
    void textoPreco()
    {
        // Only the three fields that the text depends on are set; no database row is read.
        Anuncios::Anuncio a;
        QFETCH(QString, negocio);
        a.negocio = negocio;
        QFETCH(qint64, aluguel);
        a.valor_aluguel = aluguel;
        QFETCH(qint64, venda);
        a.valor_venda = venda;
        QTEST(Anuncios::textoPreco(a), "texto");
    }

    // The escapes are the Arabic-Indic digits nine and three. They must come out as plain 9 and 3,
    // so 48, 9, 9, 3 and 1 join into 489931.
    void soDigitosDeQualquerEscrita()
    {
        QCOMPARE(
            Texto::soDigitos(QStringLiteral("(48) 9\u0669\u0663-x1")), QStringLiteral("489931"));
    }
};

// No window is needed, so a core application is enough. The moc include below is required because
// the Q_OBJECT class sits in a source file.
QTEST_GUILESS_MAIN(TstAnunciosRegistro)
#include "tst_anuncios_registro.moc"
