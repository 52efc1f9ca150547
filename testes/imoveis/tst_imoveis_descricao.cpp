// A linha de cada imóvel (descrição), o endereço completo com o do grupo,
// os proprietários e a locação; e a leitura por conjunto dá o mesmo que a de um.
#include "Apoio.h"
#include "Escritorio.h"
#include "Imoveis.h"
#include "OkExigido.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {

using Campos = QMap<QString, QString>;

// Inserts one row and gives its id, or 0 when the insert fails. The column names come from keys()
// and the values from the loop, and both follow the key order of the QMap, so each mark gets the
// value of its column: {nr: 10, endereco: Rua A} becomes (endereco, nr) with Rua A and 10 bound in
// that order. An empty map makes invalid SQL and ends in 0.
qint64 inserir(const QString& tabela, const Campos& campos)
{
    QStringList marcas(campos.size(), QStringLiteral("?"));
    QSqlQuery q;
    q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(tabela, campos.keys().join(QStringLiteral(", ")),
                      marcas.join(QStringLiteral(", "))));
    for (const QString& v : campos)
        q.addBindValue(v);
    if (!q.exec()) {
        qWarning() << q.lastError().text();
        return 0;
    }
    return q.lastInsertId().toLongLong();
}

} // namespace

// Lets QVariant carry the map through the test table. The macro has to stand at global scope,
// outside the anonymous namespace, and before the first column or fetch that uses Campos.
Q_DECLARE_METATYPE(Campos)

class TesteDescricao : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs a test function once for each row made by the function of the same name ending
    // in _data, so the two have to be renamed together.
    void descricaoEEndereco_data();
    void descricaoEEndereco();
    void montarEndereco_data();
    void montarEndereco();
    void grupoApagadoUsaARua();
    void proprietariosEmOrdem();
    void locacao();
    void leituraQueFalha_data();
    void leituraQueFalha();
};

// Each row gives the group, the property and the two texts expected from them. The description is
// the identification followed by the group's name or, with no group, by street and number. The
// full address takes the group's only when the property has no street of its own.
void TesteDescricao::descricaoEEndereco_data()
{
    QTest::addColumn<Campos>("grupo"); // vazio = sem grupo
    QTest::addColumn<Campos>("imovel");
    QTest::addColumn<QString>("descricao");
    QTest::addColumn<QString>("endereco");

    const Campos sol{{"nome", "Edifício Sol"}, {"endereco", "Rua B"}, {"nr", "20"},
        {"complemento", "Bloco 2"}, {"bairro", "Centro"}, {"cidade", "Joinville"}, {"uf", "SC"}};
    // The property's complement is added after the one of the building: "Bloco 2" and then "apto
    // 31".
    QTest::newRow("no prédio, sem rua: endereço do prédio")
        << sol << Campos{{"identificacao", "Apto 101"}, {"complemento", "apto 31"}}
        << "Apto 101 - Edifício Sol"
        << "Rua B, 20, Bloco 2, apto 31 - Centro - Joinville/SC";
    // One's own street replaces the whole address of the building. The missing district and city
    // are not filled in from the group, though the description still carries its name.
    QTest::newRow("no prédio, com rua sem cidade: só a própria")
        << sol << Campos{{"identificacao", "Apto 101"}, {"endereco", "Rua A"}, {"nr", "10"}}
        << "Apto 101 - Edifício Sol"
        << "Rua A, 10";
    QTest::newRow("avulso com rua")
        << Campos()
        << Campos{{"identificacao", "Apto 101"}, {"endereco", "Rua A"}, {"nr", "10"},
               {"complemento", "ap 3"}, {"bairro", "Centro"}, {"cidade", "Joinville"}, {"uf", "SC"}}
        << "Apto 101 - Rua A, 10"
        << "Rua A, 10, ap 3 - Centro - Joinville/SC";
    // The state is written only as a suffix of the city, so without a city "SC" disappears.
    QTest::newRow("sem cidade some a UF")
        << Campos()
        << Campos{{"identificacao", "Casa"}, {"endereco", "Rua A"}, {"nr", "10"},
               {"complemento", "ap 3"}, {"bairro", "Centro"}, {"uf", "SC"}}
        << "Casa - Rua A, 10"
        << "Rua A, 10, ap 3 - Centro";
    // With no identification, the description is made from the type, and the address stays empty.
    QTest::newRow("sem identificação: o tipo")
        << Campos() << Campos{{"tipo", "cobertura"}} << "Apartamento cobertura"
        << "";
    // The city is filled in but does not show: with neither street nor group, the address is the
    // complement alone.
    QTest::newRow("sem rua nem grupo: só o complemento")
        << Campos()
        << Campos{{"identificacao", "Box"}, {"complemento", "fundos"}, {"cidade", "Itajaí"}}
        << "Box"
        << "fundos";
    // Here a number with no street is dropped from both texts, whereas montarEndereco called
    // directly with such a number keeps it.
    QTest::newRow("número sem rua: só o nome")
        << Campos() << Campos{{"identificacao", "Imóvel 102"}, {"nr", "10"}} << "Imóvel 102"
        << "";
    QTest::newRow("rua sem número")
        << Campos() << Campos{{"identificacao", "Galpão"}, {"endereco", "Estrada Velha"}}
        << "Galpão - Estrada Velha"
        << "Estrada Velha";
}

void TesteDescricao::descricaoEEndereco()
{
    QFETCH(Campos, grupo);
    QFETCH(Campos, imovel);
    QFETCH(QString, descricao);
    QFETCH(QString, endereco);
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    // The group has to be inserted first, because the property stores the id that this insert
    // returns.
    if (!grupo.isEmpty())
        imovel.insert(
            QStringLiteral("id_grupo"), QString::number(inserir(QStringLiteral("grupos"), grupo)));
    const qint64 id = inserir(QStringLiteral("imoveis"), imovel);
    QVERIFY(id > 0);
    QCOMPARE(Imoveis::descricao(id, OkExigido()), descricao);
    QCOMPARE(Imoveis::enderecoCompleto(id, OkExigido()), endereco);
    // A leitura de todos de uma vez usa as mesmas regras.
    const QList<Imoveis::Resumo> todos = Imoveis::resumos(false, true, OkExigido());
    // Only one property was inserted, so first() must be it. A failed QCOMPARE leaves the
    // function, which keeps first() from running on an empty list.
    QCOMPARE(todos.size(), 1);
    QCOMPARE(todos.first().descricao, descricao);
    QCOMPARE(todos.first().enderecoCompleto, endereco);
    // An id with no row gives an empty text.
    QCOMPARE(Imoveis::descricao(id + 1000, OkExigido()), QString());
    QCOMPARE(Imoveis::enderecoCompleto(id + 1000, OkExigido()), QString());
}

// The parts are street, number, complement, district, city and state, in that order. Commas join
// the first three, " - " sets off district and city, and a slash adds the state to the city. An
// empty part leaves no separator behind.
void TesteDescricao::montarEndereco_data()
{
    QTest::addColumn<QStringList>("partes");
    QTest::addColumn<QString>("linha");
    QTest::newRow("completo") << QStringList{"Rua A", "10", "ap 3", "Centro", "Joinville", "SC"}
                              << "Rua A, 10, ap 3 - Centro - Joinville/SC";
    QTest::newRow("UF sem cidade") << QStringList{"Rua A", "", "", "", "", "SC"} << "Rua A";
    QTest::newRow("cidade sem UF") << QStringList{"", "", "", "", "Joinville", ""} << "Joinville";
    QTest::newRow("número sem rua") << QStringList{"", "10", "", "Centro", "", ""} << "10 - Centro";
    QTest::newRow("nada") << QStringList{"", "", "", "", "", ""} << "";
}

void TesteDescricao::montarEndereco()
{
    QFETCH(QStringList, partes);
    QFETCH(QString, linha);
    // The indexes go up to 5, so each row must bring six strings, with empty ones for the missing
    // parts.
    QCOMPARE(
        Imoveis::montarEndereco(partes[0], partes[1], partes[2], partes[3], partes[4], partes[5]),
        linha);
}

void TesteDescricao::grupoApagadoUsaARua()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    // No group was created, so 999 points to nothing. The description then falls back to the
    // street, as for a property with no group.
    const qint64 id = inserir(QStringLiteral("imoveis"),
        {{"identificacao", "Apto 101"}, {"id_grupo", "999"}, {"endereco", "Rua A"}, {"nr", "10"}});
    QCOMPARE(Imoveis::descricao(id, OkExigido()), QStringLiteral("Apto 101 - Rua A, 10"));
}

void TesteDescricao::proprietariosEmOrdem()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Apoio::Escritorio::Gravador g;
    // The people are created as Caio, Ana, Bia and the shares of the first property are stored as
    // Bia, Caio, Ana. Neither order is alphabetical, so the expected texts show that the names are
    // sorted.
    const qint64 caio = g.pessoa(QStringLiteral("Caio"));
    const qint64 ana = g.pessoa(QStringLiteral("Ana"));
    const qint64 bia = g.pessoa(QStringLiteral("Bia"));
    const qint64 a = g.imovel(0, QStringLiteral("A"));
    const qint64 b = g.imovel(0, QStringLiteral("B"));
    const qint64 c = g.imovel(0, QStringLiteral("C"));
    QVERIFY(g.ok());
    // Stores one owner's share directly, since the properties above were created without an owner.
    // It gives false on failure, and the && chain below then stops.
    auto dono = [](qint64 imovel, qint64 pessoa, double parte) {
        QSqlQuery q;
        q.prepare(QStringLiteral("INSERT INTO imovel_proprietarios (id_imovel, id_pessoa, "
                                 "percentual) VALUES (?, ?, ?)"));
        q.addBindValue(imovel);
        q.addBindValue(pessoa);
        q.addBindValue(parte);
        return q.exec();
    };
    QVERIFY(dono(a, bia, 30) && dono(a, caio, 20) && dono(a, ana, 50));
    QVERIFY(dono(b, caio, 50) && dono(b, bia, 50));
    QCOMPARE(Imoveis::proprietarios(a, OkExigido()), QStringLiteral("Ana, Bia e Caio"));
    QCOMPARE(Imoveis::proprietarios(b, OkExigido()), QStringLiteral("Bia e Caio"));
    QCOMPARE(Imoveis::proprietarios(c, OkExigido()), QString());
    // The read for all properties separates the names by commas alone, without the "e" before the
    // last one that the single read writes. A property with no owner has no entry at all.
    const QHash<qint64, QString> todos = Imoveis::nomesDosProprietarios(OkExigido());
    QCOMPARE(todos.value(a), QStringLiteral("Ana, Bia, Caio"));
    QCOMPARE(todos.value(b), QStringLiteral("Bia, Caio"));
    QVERIFY(!todos.contains(c));
}

void TesteDescricao::locacao()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Apoio::Escritorio::Gravador g;
    const qint64 caio = g.pessoa(QStringLiteral("Caio"));
    const qint64 ana = g.pessoa(QStringLiteral("Ana"));
    const qint64 alugado = g.imovel(0, QStringLiteral("A"));
    const qint64 encerrado = g.imovel(0, QStringLiteral("B"));
    // Two contracts on the same property, each with its own tenant, so the text must gather the
    // names across contracts.
    const qint64 c1 = g.contrato(alugado, caio, 100000, QDate(2024, 1, 1));
    g.contrato(alugado, ana, 100000, QDate(2024, 1, 1));
    const qint64 c3 = g.contrato(encerrado, ana, 100000, QDate(2023, 1, 1));
    QVERIFY(g.ok());
    QSqlQuery q;
    // Ends the only contract of the second property, which must then count as available.
    QVERIFY(q.exec(
        QStringLiteral("UPDATE contratos SET situacao = 'encerrado' WHERE id = %1").arg(c3)));
    // Um fiador não é locatário.
    QVERIFY(q.exec(QStringLiteral(
        "INSERT INTO contrato_pessoas (id_contrato, id_pessoa, papel) VALUES (%1, %2, 'fiador')")
                       .arg(c1)
                       .arg(ana)));
    // The names come in alphabetical order although Caio's contract was stored first. Ana appears
    // once, for the contract in which she is the tenant, even though she is also the guarantor in
    // Caio's.
    QCOMPARE(
        Imoveis::situacaoLocacao(alugado, OkExigido()), QStringLiteral("Alugado para Ana e Caio"));
    QCOMPARE(Imoveis::situacaoLocacao(encerrado, OkExigido()), QStringLiteral("Disponível"));
    const QHash<qint64, QString> todos = Imoveis::locacoes(OkExigido());
    QCOMPARE(todos.value(alugado), QStringLiteral("Alugado para Ana e Caio"));
    // Where the single read says "Disponível", the map simply has no entry.
    QVERIFY(!todos.contains(encerrado));
}

// Each of the three reads depends on more than one table, and each row takes away one of them, so
// a failure has to be noticed in whichever query it happens.
void TesteDescricao::leituraQueFalha_data()
{
    QTest::addColumn<int>("leitura"); // 0 endereço, 1 locação, 2 proprietários
    QTest::addColumn<QString>("tabela");
    QTest::newRow("endereço sem o grupo") << 0 << "grupos";
    QTest::newRow("endereço sem os imóveis") << 0 << "imoveis";
    QTest::newRow("locação sem os contratos") << 1 << "contratos";
    QTest::newRow("locação sem os locatários") << 1 << "contrato_pessoas";
    QTest::newRow("proprietários sem os donos") << 2 << "imovel_proprietarios";
    QTest::newRow("proprietários sem as pessoas") << 2 << "pessoas";
}

// O banco que não responde não vira "Disponível", "sem dono" ou "sem endereço".
void TesteDescricao::leituraQueFalha()
{
    QFETCH(int, leitura);
    QFETCH(QString, tabela);
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Apoio::Escritorio::Gravador g;
    const qint64 ana = g.pessoa(QStringLiteral("Ana"));
    const qint64 sol = g.grupo(QStringLiteral("Edifício Sol"));
    // The property gets a group, an owner and, below, a contract with a tenant, so that each read
    // has something to look up in the table about to be taken away.
    const qint64 id = g.imovel(sol, QStringLiteral("Apto 1"), ana);
    g.contrato(id, g.pessoa(QStringLiteral("Caio")), 100000, QDate(2024, 1, 1));
    QVERIFY2(g.ok(), qPrintable(g.erro()));
    QSqlQuery q;
    // Renaming makes the queries on this table fail while the other tables still answer. A table
    // name cannot be bound as a value, hence the arg().
    QVERIFY(q.exec(QStringLiteral("ALTER TABLE %1 RENAME TO fora").arg(tabela)));

    // Starts at true, so the check below passes only if the read itself sets it to false.
    bool ok = true;
    QString erro;
    const QString lido = leitura == 0 ? Imoveis::enderecoCompleto(id, &ok, &erro)
        : leitura == 1                ? Imoveis::situacaoLocacao(id, &ok, &erro)
                                      : Imoveis::proprietarios(id, &ok, &erro);
    // A failed read has to show in three ways: ok turned to false, a message in erro and an empty
    // text.
    QVERIFY(!ok);
    QVERIFY(!erro.isEmpty());
    QCOMPARE(lido, QString());
}

QTEST_GUILESS_MAIN(TesteDescricao)
#include "tst_imoveis_descricao.moc"
