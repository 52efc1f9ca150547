/*
 * Checks which properties are matched to an interested person's profile, in what order and with
 * how many points, and the message built from them. Before each test, init() fills a new database
 * with ten properties, each placed near the edge of some rule through imovel(). The tests then
 * fill in a Crm::Interessado, call Crm::imoveisCompativeis() and compare the offers returned.
 * Prices are stored as decimal text in reais but compared as whole centavos, so "1900.00" becomes
 * 190000. The expected lists depend on the whole set of properties, so changing one of them can
 * affect several tests.
 */
#include "Apoio.h"
#include "Crm.h"
#include "OkExigido.h"

#include <QTest>

#include <algorithm>

namespace {

// Um imóvel com ou sem anúncio (situação vazia: sem), alugado ou vago.
bool imovel(qint64 id, const QString& tipo, const QString& bairro, const QString& cidade,
    int quartos, const QString& situacao = QString(), const QString& negocio = QString(),
    const QString& aluguel = QStringLiteral("0"), const QString& venda = QStringLiteral("0"),
    bool alugado = false, int ativo = 1)
{
    // Each later step runs only if the previous ones worked, so a single false tells the caller
    // that some insert failed.
    bool ok = Apoio::sql(QStringLiteral("INSERT INTO imoveis (id, tipo, identificacao, bairro, "
                                        "cidade, quartos, vagas, ativo) VALUES (?, ?, ?, ?, ?, "
                                        "?, 1, ?)"),
        {id, tipo, QStringLiteral("Imóvel %1").arg(id), bairro, cidade, quartos, ativo});
    // Without this row the property has no price, no address and no sale offer, yet it can still
    // be offered for rent, as property 5 shows. The address is written for drafts too.
    if (!situacao.isEmpty())
        ok = ok
            && Apoio::sql(QStringLiteral("INSERT INTO anuncios (id_imovel, situacao, negocio, "
                                         "valor_aluguel, valor_venda, url) VALUES (?, ?, ?, ?, "
                                         "?, ?)"),
                {id, situacao, negocio, aluguel, venda,
                    QStringLiteral("https://sol.x/%1").arg(id)});
    // An active contract with a tenant is what makes the property rented. The offsets give each
    // property its own contract and person: property 6 gets 106 and 206.
    if (alugado)
        ok = ok
            && Apoio::sql(QStringLiteral("INSERT INTO contratos (id, id_imovel, situacao) VALUES "
                                         "(?, ?, 'ativo')"),
                {id + 100, id})
            && Apoio::sql(QStringLiteral("INSERT INTO pessoas (id, nome) VALUES (?, 'Inquilino')"),
                {id + 200})
            && Apoio::sql(QStringLiteral("INSERT INTO contrato_pessoas (id_contrato, id_pessoa, "
                                         "papel) VALUES (?, ?, 'locatario')"),
                {id + 100, id + 200});
    return ok;
}

} // namespace

// Os imóveis que combinam com o perfil: as ofertas, as faixas de valor em
// inteiros, o tipo, a cidade, os bairros, os quartos, os pontos e a mensagem.
class TstCrmCompativeis : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;

private slots:
    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        const QString apto = QStringLiteral("apartamento");
        const QString floripa = QStringLiteral("Florianópolis");
        const QString rascunho = QStringLiteral("rascunho");
        const QString aluguel = QStringLiteral("aluguel");
        // Properties 1 to 4 differ mainly in rent, to surround a ceiling of 2000.00: one below it,
        // two within ten per cent above it, and property 3 just past that margin.
        QVERIFY(imovel(1, apto, QStringLiteral("Centro"), floripa, 2, QStringLiteral("publicado"),
            aluguel, QStringLiteral("1900.00")));
        QVERIFY(imovel(2, apto, QStringLiteral("Centro"), floripa, 2, rascunho, aluguel,
            QStringLiteral("2200.00")));
        QVERIFY(imovel(3, apto, QStringLiteral("Centro"), floripa, 2, rascunho, aluguel,
            QStringLiteral("2201.00")));
        QVERIFY(imovel(4, apto, QStringLiteral("Centro"), floripa, 2, rascunho, aluguel,
            QStringLiteral("2100.00")));
        // The double space in the district is deliberate: a profile asking for "Vila Nova" must
        // still find it.
        QVERIFY(imovel(5, QStringLiteral("casa"), QStringLiteral("Vila  Nova"), floripa, 3));
        // Rented and for sale at once: the contract must not keep it out of the sale offers.
        QVERIFY(imovel(6, QStringLiteral("sobrado"), QStringLiteral("Trindade"), floripa, 3,
            QStringLiteral("publicado"), QStringLiteral("venda"), QStringLiteral("0"),
            QStringLiteral("500000.00"), true));
        QVERIFY(imovel(7, QStringLiteral("casa"), QStringLiteral("Centro"), floripa, 1, rascunho,
            QStringLiteral("aluguel_venda"), QStringLiteral("1500.00"),
            QStringLiteral("400000.00")));
        // The -1 in rooms must not pass a minimum of two. The rent of 900.00 sits exactly at ten
        // per cent below a floor of 1000.00, while property 10, at 899.00, falls outside.
        QVERIFY(imovel(8, apto, QStringLiteral("Centro"), QStringLiteral("São José"), -1, rascunho,
            aluguel, QStringLiteral("900.00")));
        // Inactive, and otherwise a good match for several rows, so it must not turn up in any
        // list.
        QVERIFY(imovel(9, apto, QStringLiteral("Centro"), floripa, 2, QString(), QString(),
            QStringLiteral("0"), QStringLiteral("0"), false, 0));
        QVERIFY(imovel(10, apto, QStringLiteral("Centro"), floripa, 2, rascunho, aluguel,
            QStringLiteral("899.00")));
    }
    void cleanup() { m_banco.reset(); }

    void ofertas_data()
    {
        // The limits are in centavos. Zero in a limit or in rooms, and an empty type list, city or
        // district, mean that the profile does not restrict that point.
        QTest::addColumn<QString>("negocio");
        QTest::addColumn<QStringList>("tipos");
        QTest::addColumn<QString>("cidade");
        QTest::addColumn<QString>("bairros");
        QTest::addColumn<qint64>("minimo");
        QTest::addColumn<qint64>("maximo");
        QTest::addColumn<int>("quartos");
        QTest::addColumn<QStringList>("esperadas"); // id:negócio:pontos, na ordem
        // A ceiling of 200000 stretches to 220000, so 2200.00 passes and 2201.00 does not. Points
        // here are 1 for the exact type, 2 for being published and 2 for a price within the real
        // ceiling: property 1 gets 5, property 10 gets 3, and 4 and 2 get 1. Ties go by lower
        // price, so 4 (2100.00) precedes 2 (2200.00) despite its higher id.
        QTest::newRow("teto de 2000")
            << "aluguel" << QStringList{"apartamento"} << "florianopolis"
            << "" << qint64(0) << qint64(200000) << 0
            << QStringList{"1:aluguel:5", "10:aluguel:3", "4:aluguel:1", "2:aluguel:1"};
        // A floor of 100000 loosens to 90000. Property 5 has no price and still passes, coming
        // first among those with zero points.
        QTest::newRow("piso de 1000")
            << "aluguel" << QStringList{} << ""
            << "" << qint64(100000) << qint64(0) << 0
            << QStringList{"1:aluguel:2", "5:aluguel:0", "8:aluguel:0", "7:aluguel:0",
                   "4:aluguel:0", "2:aluguel:0", "3:aluguel:0"};
        // A matching district is worth 3, which with 1 for the type makes 4. The blank entry
        // between the commas is ignored. Property 7 yields two offers, while 5, having no
        // advertisement, yields only the rental one.
        QTest::newRow("ambos e bairros") << "ambos" << QStringList{"casa"} << ""
                                         << "Centro, ,Vila Nova" << qint64(0) << qint64(0) << 0
                                         << QStringList{"5:aluguel:4", "7:aluguel:4", "7:venda:4"};
        // Asking for "casa" also accepts a "sobrado", but without the point for the exact type:
        // property 6 gets its 2 for being published, and 7 gets 1 for the type.
        QTest::newRow("venda do alugado")
            << "venda" << QStringList{"casa"} << ""
            << "" << qint64(0) << qint64(0) << 0 << QStringList{"6:venda:2", "7:venda:1"};
        // The reverse does not hold: property 7 is a "casa" for sale and stays out.
        QTest::newRow("sobrado não aceita casa")
            << "venda" << QStringList{"sobrado"} << ""
            << "" << qint64(0) << qint64(0) << 0 << QStringList{"6:venda:3"};
        QTest::newRow("dois quartos") << "aluguel" << QStringList{} << ""
                                      << "" << qint64(0) << qint64(0) << 2
                                      << QStringList{"1:aluguel:2", "5:aluguel:0", "10:aluguel:0",
                                             "4:aluguel:0", "2:aluguel:0", "3:aluguel:0"};
    }
    void ofertas()
    {
        Crm::Interessado p;
        QFETCH(QString, negocio);
        QFETCH(QStringList, tipos);
        QFETCH(QString, cidade);
        QFETCH(QString, bairros);
        QFETCH(qint64, minimo);
        QFETCH(qint64, maximo);
        QFETCH(int, quartos);
        QFETCH(QStringList, esperadas);
        p.negocio = negocio;
        p.tipos = tipos;
        p.cidade = cidade;
        p.bairros = bairros;
        p.valorMin = minimo;
        p.valorMax = maximo;
        p.quartos = quartos;
        bool ok = false;
        const auto lista = Crm::imoveisCompativeis(p, &ok);
        QVERIFY(ok);
        QStringList vistas;
        for (const auto& c : lista) {
            vistas << QStringLiteral("%1:%2:%3").arg(c.idImovel).arg(c.negocio).arg(c.pontos);
            QCOMPARE(c.descricao, QStringLiteral("Imóvel %1").arg(c.idImovel));
            // Only the published properties, 1 and 6, may carry an address. The drafts have one in
            // the table as well, so this shows that it is held back.
            QCOMPARE(c.url.isEmpty(), c.idImovel != 1 && c.idImovel != 6);
        }
        QCOMPARE(vistas, esperadas);
    }

    // A cidade e os bairros gravados de jeitos diferentes (acento, caixa, brancos)
    // combinam com o perfil escrito de outro jeito; outra cidade ou outro bairro não.
    void cidadeEBairroSemAcentoNemCaixa()
    {
        const QString apto = QStringLiteral("apartamento");
        QVERIFY(imovel(11, apto, QStringLiteral("CENTRO"), QStringLiteral("FLORIANÓPOLIS"), 2));
        QVERIFY(imovel(12, apto, QStringLiteral("Centro"), QStringLiteral("florianopolis"), 2));
        QVERIFY(imovel(13, apto, QStringLiteral("Vila Nova"), QStringLiteral("Florianópolis "), 2));
        QVERIFY(imovel(14, apto, QStringLiteral(" céntro"), QStringLiteral(" florianópolis"), 2));
        QVERIFY(imovel(15, apto, QStringLiteral("centro"), QStringLiteral("Sao Jose"), 2));
        // "Centro Norte" contains the district asked for but is another one, so names must match
        // whole.
        QVERIFY(
            imovel(16, apto, QStringLiteral("Centro Norte"), QStringLiteral("Florianópolis"), 2));
        Crm::Interessado p;
        p.negocio = QStringLiteral("aluguel");
        p.cidade = QStringLiteral("  Florianopolis");
        p.bairros = QStringLiteral("CÊNTRO");
        bool ok = false;
        QList<qint64> ids;
        for (const auto& c : Crm::imoveisCompativeis(p, &ok))
            ids << c.idImovel;
        QVERIFY(ok);
        // Sorted by id because the order by points and price is not what is being checked here.
        std::sort(ids.begin(), ids.end());
        QCOMPARE(ids, (QList<qint64>{1, 2, 3, 4, 7, 10, 11, 12, 14}));
        // Nenhum imóvel na cidade: nada, sem erro.
        p.cidade = QStringLiteral("Palhoça");
        // An empty list with ok still true means that nothing matched, as opposed to a read that
        // failed.
        QVERIFY(Crm::imoveisCompativeis(p, &ok).isEmpty());
        QVERIFY(ok);
    }

    void cadaOfertaComOSeuValor()
    {
        Crm::Interessado p;
        p.negocio = QStringLiteral("ambos");
        p.bairros = QStringLiteral("Centro");
        p.tipos = {QStringLiteral("casa")};
        const auto lista = Crm::imoveisCompativeis(p, OkExigido());
        // This comes before the indexing below, since a failed QCOMPARE leaves the test. Both
        // offers are from property 7 with equal points, so the rental, being cheaper, comes first.
        QCOMPARE(lista.size(), 2);
        QCOMPARE(lista[0].valor, qint64(150000));
        QCOMPARE(lista[1].valor, qint64(40000000));
        QCOMPARE(lista[0].tipo, QStringLiteral("Casa"));
        QCOMPARE(lista[0].bairro, QStringLiteral("Centro"));
        QCOMPARE(lista[0].quartos, 1);
    }

    void mensagem()
    {
        Crm::Interessado p;
        p.nome = QStringLiteral("Maria Clara Souza");
        Crm::ImovelCompativel a;
        a.tipo = QStringLiteral("Apartamento");
        a.bairro = QStringLiteral("Centro");
        a.quartos = 2;
        a.negocio = QStringLiteral("aluguel");
        a.valor = 190000;
        a.url = QStringLiteral("https://sol.x/1");
        Crm::ImovelCompativel b;
        b.tipo = QStringLiteral("Casa");
        b.negocio = QStringLiteral("venda");
        // This one has no district, rooms or address, and those parts must drop out of its line.
        // The value reads as R$ 1.234.567,89, and a sale, unlike a rental, gets no word before the
        // price.
        b.valor = 123456789;
        Crm::ImovelCompativel c;
        c.tipo = QStringLiteral("Terreno / lote");
        c.bairro = QStringLiteral("Trindade");
        const QString texto = Crm::mensagemImoveis(p, {a, b, c});
        QCOMPARE(texto,
            QStringLiteral("Olá, Maria! Separei imóveis que combinam com o que você procura:\n"
                           "• Apartamento no Centro, 2 quarto(s) — aluguel R$ 1.900,00\n"
                           "  https://sol.x/1\n"
                           "• Casa — R$ 1.234.567,89\n"
                           "• Terreno / lote no Trindade\n"
                           "Quer agendar uma visita?"));
        p.nome = QStringLiteral("Zé");
        // With no properties the greeting is followed directly by the closing question, and a
        // single name is used as it is.
        QCOMPARE(Crm::mensagemImoveis(p, {}),
            QStringLiteral("Olá, Zé! Separei imóveis que combinam com o que você procura:\nQuer "
                           "agendar uma visita?"));
    }
};

// Nothing here uses widgets, so a QCoreApplication is enough and the test needs no display.
QTEST_GUILESS_MAIN(TstCrmCompativeis)
#include "tst_crm_compativeis.moc"
