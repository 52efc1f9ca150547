/*
 * Checks the life of an inspection in the database: creating it from default rooms or from a base,
 * comparing its items, editing and reordering them, and deleting it with its photo files. Each
 * test gets a new database from init, so counts over whole tables speak only of what that test
 * wrote. Several tests put in a trigger that refuses one kind of row, check that nothing was left
 * half done, then drop the trigger and repeat the same call with success. The rest covers file
 * paths, header fields and the texts shown to the user.
 */
#include "ApoioVistorias.h"
#include "OkExigido.h"
#include "Vistorias.h"

#include <QDir>
#include <QFile>
#include <QTest>

using Apoio::sql;
using Apoio::texto;
using Apoio::valor;

namespace {

// Keeps the order in which comodos returns the rooms, so the comparisons check the order as well
// as the names.
QStringList nomesDosComodos(qint64 idVistoria)
{
    QStringList r;
    for (const Vistorias::Comodo& c : Vistorias::comodos(idVistoria, OkExigido(), nullptr))
        r << c.nome;
    return r;
}

// A table name cannot be bound to a placeholder, so it goes into the text of the query. Pass only
// fixed names.
int contar(const char* tabela)
{
    return valor(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(tabela))).toInt();
}

// Makes a one-byte file, enough for the tests that ask whether it exists. It does not create
// folders: the parent must be there first, or it returns false.
bool tocar(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
}

} // namespace

// A vistoria nova, a cópia da base, a comparação dos itens e as exclusões.
class TstVistoriasCriacao : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;

private slots:
    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
    }
    // Releases the database before the next init opens another.
    void cleanup() { m_banco.reset(); }

    void comodosPadrao_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QList<int>>("contagens"); // quartos, suítes, banheiros, vagas
        QTest::addColumn<QStringList>("comodos");
        // Counts of zero still give one Quarto and one Banheiro, without a number. Garagem appears
        // only when there are parking spaces.
        QTest::newRow("apartamento vazio")
            << "apartamento" << QList<int>{0, 0, 0, 0}
            << QStringList{"Sala", "Cozinha", "Quarto", "Banheiro", "Área de serviço"};
        // The suite uses one of the two bathrooms, which leaves a single plain Banheiro with no
        // number. Two parking spaces still make one Garagem.
        QTest::newRow("casa 3/1/2/2")
            << "casa" << QList<int>{3, 1, 2, 2}
            << QStringList{"Sala", "Cozinha", "Quarto 1", "Quarto 2", "Quarto 3",
                   "Banheiro da suíte", "Banheiro", "Área de serviço", "Garagem", "Área externa"};
        // The two suites use up both bathrooms, 2 - 2 = 0, and one plain Banheiro is listed all
        // the same. The suites are counted within the two bedrooms, not added to them.
        QTest::newRow("duas suítes")
            << "cobertura" << QList<int>{2, 2, 2, 0}
            << QStringList{"Sala", "Cozinha", "Quarto 1", "Quarto 2", "Banheiro da suíte 1",
                   "Banheiro da suíte 2", "Banheiro", "Área de serviço"};
        QTest::newRow("prédio vira sala")
            << "predio" << QList<int>{0, 0, 3, 0}
            << QStringList{"Sala", "Banheiro 1", "Banheiro 2", "Banheiro 3", "Copa"};
        QTest::newRow("galpão") << "barracao" << QList<int>{0, 0, 1, 0}
                                << QStringList{"Galpão", "Escritório", "Banheiro", "Área externa"};
        QTest::newRow("loja") << "loja" << QList<int>{0, 0, 2, 0}
                              << QStringList{"Salão", "Banheiro 1", "Banheiro 2", "Depósito"};
        QTest::newRow("terreno") << "rural" << QList<int>{0, 0, 0, 0} << QStringList{"Terreno"};
        QTest::newRow("vaga") << "vaga" << QList<int>{0, 0, 0, 1} << QStringList{"Vaga de garagem"};
    }
    void comodosPadrao()
    {
        QFETCH(QString, tipo);
        QFETCH(QList<int>, contagens);
        QFETCH(QStringList, comodos);
        // The counts go in the order of the column comment: bedrooms, suites, bathrooms, parking
        // spaces.
        QVERIFY(ApoioVistorias::contrato(
            5, 50, tipo, contagens[0], contagens[1], contagens[2], contagens[3]));
        QString erro;
        const qint64 id = Vistorias::criar(5, QStringLiteral("entrada"), &erro);
        QVERIFY2(id > 0, qPrintable(erro));
        QCOMPARE(nomesDosComodos(id), comodos);
        const Vistorias::Vistoria v = Vistorias::carregar(id, OkExigido(), nullptr);
        QCOMPARE(v.tipo, QStringLiteral("entrada"));
        QCOMPARE(v.data, QDate::currentDate());
        // An entry starts from the default rooms, not from an earlier inspection, so its base is
        // 0.
        QCOMPARE(v.id_base, 0);
        // Cada cômodo com os seus itens, na ordem 1..n.
        for (const Vistorias::Comodo& c : Vistorias::comodos(id, OkExigido(), nullptr)) {
            QStringList itens;
            for (const Vistorias::Item& i : c.itens)
                itens << i.nome;
            // The items follow from the room name alone, so a change to a name in the default
            // rooms can also change its list of items.
            QCOMPARE(itens, Vistorias::itensPadrao(c.nome));
        }
    }

    void itensPorComodo_data()
    {
        QTest::addColumn<QString>("comodo");
        QTest::addColumn<int>("itens");
        QTest::newRow("cozinha") << "Cozinha" << 10;
        QTest::newRow("suíte") << "Banheiro da suíte" << 13;
        // The accents matter: "Área de serviço" has its own list of 9 items, while the same name
        // without accents gets 7, as many as a bedroom or an office.
        QTest::newRow("serviço") << "Área de serviço" << 9;
        QTest::newRow("sem acento") << "Area de servico" << 7;
        QTest::newRow("garagem") << "Garagem" << 3;
        QTest::newRow("vaga") << "Vaga de garagem" << 3;
        QTest::newRow("terreno") << "Terreno" << 5;
        QTest::newRow("externa") << "Área externa" << 5;
        QTest::newRow("galpão") << "Galpão" << 6;
        QTest::newRow("quarto") << "Quarto 1" << 7;
        QTest::newRow("escritório") << "Escritório" << 7;
    }
    void itensPorComodo()
    {
        QFETCH(QString, comodo);
        QFETCH(int, itens);
        QCOMPARE(Vistorias::itensPadrao(comodo).size(), itens);
    }

    // The contract points to a property that this test does not insert. Creation goes on with the
    // shortest set of rooms instead of failing.
    void semImovelSalaEBanheiro()
    {
        QVERIFY(sql("INSERT INTO contratos (id, id_imovel) VALUES (6, 999)"));
        const qint64 id = Vistorias::criar(6, QStringLiteral("intermediaria"));
        QVERIFY(id > 0);
        QCOMPARE(nomesDosComodos(id), (QStringList{"Sala", "Banheiro"}));
    }

    // A base da saída: a entrada mais nova; sem entrada, a mais nova de
    // qualquer tipo; a intermediária nunca copia.
    void baseDaSaida()
    {
        QVERIFY(ApoioVistorias::contrato(5, 50));
        // Each row rules out a wrong choice. 11 is newer but not an entry, 13 has the highest id
        // but an older date, and 10 ties with 12 on the date, so the higher id decides for 12.
        QVERIFY(sql("INSERT INTO vistorias (id, id_contrato, tipo, data) VALUES (10, 5, 'entrada', "
                    "'2024-01-10'), (11, 5, 'intermediaria', '2024-06-01'), (12, 5, 'entrada', "
                    "'2024-01-10'), (13, 5, 'entrada', '2023-12-01')"));
        QCOMPARE(
            Vistorias::carregar(Vistorias::criar(5, "saida"), OkExigido(), nullptr).id_base, 12);
        QCOMPARE(
            Vistorias::carregar(Vistorias::criar(5, "intermediaria"), OkExigido(), nullptr).id_base,
            0);
        // Removes the two inspections created above. They carry today's date and would take part
        // in the next choice, which is meant to be among 10 to 13 only.
        QVERIFY(sql("DELETE FROM vistorias WHERE id > 13"));
        QVERIFY(sql("UPDATE vistorias SET tipo = 'intermediaria'"));
        // With no entry left, the date decides among all types: 11 is now the newest and becomes
        // the base.
        QVERIFY(sql("UPDATE vistorias SET data = '2025-01-01' WHERE id = 11"));
        QCOMPARE(
            Vistorias::carregar(Vistorias::criar(5, "saida"), OkExigido(), nullptr).id_base, 11);
    }

    void copiaDaBase()
    {
        QVERIFY(ApoioVistorias::contrato(5, 50));
        const qint64 entrada = Vistorias::criar(5, QStringLiteral("entrada"));
        QVERIFY(entrada > 0);
        Vistorias::Vistoria cab = Vistorias::carregar(entrada, OkExigido(), nullptr);
        // The spaces around the name are there to be trimmed by salvar; the entry is read again
        // further down and must hold just "Ana".
        cab.vistoriador = QStringLiteral("  Ana  ");
        cab.leitura_agua = QStringLiteral("123");
        QVERIFY(Vistorias::salvar(cab));
        Vistorias::Item piso
            = Vistorias::comodos(entrada, OkExigido(), nullptr).first().itens.first();
        QCOMPARE(piso.nome, QStringLiteral("Piso"));
        piso.estado = QStringLiteral("bom");
        piso.observacao = QStringLiteral("riscos leves");
        // Given a value so that the copy can be seen to drop it: state and note pass to the exit,
        // but the repair starts at 0, and so the entry's repairs are not counted again.
        piso.valor_reparo = 15000;
        QVERIFY(Vistorias::salvarItem(piso));

        const qint64 saida = Vistorias::criar(5, QStringLiteral("saida"));
        QVERIFY(saida > 0);
        const Vistorias::Vistoria s = Vistorias::carregar(saida, OkExigido(), nullptr);
        QCOMPARE(s.id_base, entrada);
        // The header is not copied. Who inspected and the meter readings belong to one visit only.
        QVERIFY(s.vistoriador.isEmpty());
        QVERIFY(s.leitura_agua.isEmpty());
        QCOMPARE(
            Vistorias::carregar(entrada, OkExigido(), nullptr).vistoriador, QStringLiteral("Ana"));
        QCOMPARE(nomesDosComodos(saida), nomesDosComodos(entrada));
        const Vistorias::Item copia
            = Vistorias::comodos(saida, OkExigido(), nullptr).first().itens.first();
        QCOMPARE(copia.nome, QStringLiteral("Piso"));
        QCOMPARE(copia.estado, QStringLiteral("bom"));
        QCOMPARE(copia.observacao, QStringLiteral("riscos leves"));
        QCOMPARE(copia.valor_reparo, 0);
        // The exit has its own item rows. With a shared id, editing the exit would change the
        // entry it is compared with.
        QVERIFY(copia.id != piso.id);
    }

    // Um item recusado no meio: nada da vistoria fica, e o texto do banco volta.
    void insercaoRecusadaDesfazTudo_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("gatilho");
        QTest::newRow("item dos padrões")
            << "entrada"
            << "CREATE TRIGGER recusa BEFORE INSERT ON vistoria_itens WHEN NEW.nome = 'Box' "
               "BEGIN SELECT RAISE(ABORT, 'item recusado'); END";
        QTest::newRow("cômodo dos padrões")
            << "entrada"
            << "CREATE TRIGGER recusa BEFORE INSERT ON vistoria_comodos WHEN NEW.nome = "
               "'Cozinha' BEGIN SELECT RAISE(ABORT, 'item recusado'); END";
        // Nothing but the copied state can set this one off, which is why the test first marks
        // each Teto of the entry as ruim.
        QTest::newRow("estado copiado")
            << "saida"
            << "CREATE TRIGGER recusa BEFORE INSERT ON vistoria_itens WHEN NEW.estado = 'ruim' "
               "BEGIN SELECT RAISE(ABORT, 'item recusado'); END";
    }
    void insercaoRecusadaDesfazTudo()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, gatilho);
        QVERIFY(ApoioVistorias::contrato(5, 50));
        const qint64 entrada = Vistorias::criar(5, QStringLiteral("entrada"));
        QVERIFY(entrada > 0);
        QVERIFY(sql("UPDATE vistoria_itens SET estado = 'ruim' WHERE nome = 'Teto'"));
        // Counted after the entry exists and before the trigger, so the same numbers later mean
        // that the refused creation left no row in the three tables.
        const int vistorias = contar("vistorias"), comodos = contar("vistoria_comodos"),
                  itens = contar("vistoria_itens");
        // RAISE(ABORT) undoes only the statement that fired it. The header and rooms written
        // before would remain if criar did not roll back the whole transaction.
        QVERIFY(sql(gatilho));
        QString erro;
        QCOMPARE(Vistorias::criar(5, tipo, &erro), 0);
        QVERIFY2(erro.contains(QStringLiteral("Não consegui")), qPrintable(erro));
        QCOMPARE(contar("vistorias"), vistorias);
        QCOMPARE(contar("vistoria_comodos"), comodos);
        QCOMPARE(contar("vistoria_itens"), itens);
        // Sem o gatilho, a mesma criação passa.
        QVERIFY(sql("DROP TRIGGER recusa"));
        // Success here shows that the trigger was the only obstacle and that the failed call did
        // not leave a transaction open in the way.
        QVERIFY(Vistorias::criar(5, tipo, &erro) > 0);
    }

    // The very first insert is refused. The database's own text must reach erro, and no room may
    // be written for an inspection that does not exist.
    void cabecalhoRecusado()
    {
        QVERIFY(ApoioVistorias::contrato(5, 50));
        QVERIFY(sql("CREATE TRIGGER recusa BEFORE INSERT ON vistorias BEGIN SELECT RAISE(ABORT, "
                    "'cabeçalho recusado'); END"));
        QString erro;
        QCOMPARE(Vistorias::criar(5, QStringLiteral("entrada"), &erro), 0);
        QVERIFY2(erro.contains(QStringLiteral("cabeçalho recusado")), qPrintable(erro));
        QCOMPARE(contar("vistoria_comodos"), 0);
    }

    void diferencas_data()
    {
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<QString>("saida");
        QTest::addColumn<qint64>("reparo");
        QTest::addColumn<bool>("listado");
        // An item is listed when both states are rated and the exit is worse, or when it has a
        // repair value, even a single centavo with no change of state. An empty state is not a
        // rating, so neither side can be worse than it.
        QTest::newRow("bom → ruim") << "bom"
                                    << "ruim" << 0LL << true;
        QTest::newRow("bom → novo") << "bom"
                                    << "novo" << 0LL << false;
        QTest::newRow("bom → sem avaliar") << "bom"
                                           << "" << 0LL << false;
        QTest::newRow("sem avaliar → ruim") << ""
                                            << "ruim" << 0LL << false;
        // The state nao_tem has grade 0, the lowest, so an item that has gone missing counts as
        // worse. If it was already missing at the entry, nothing changed.
        QTest::newRow("regular → não tem") << "regular"
                                           << "nao_tem" << 0LL << true;
        QTest::newRow("não tem → não tem") << "nao_tem"
                                           << "nao_tem" << 0LL << false;
        QTest::newRow("um centavo") << "bom"
                                    << "bom" << 1LL << true;
    }
    void diferencas()
    {
        QFETCH(QString, entrada);
        QFETCH(QString, saida);
        QFETCH(qint64, reparo);
        QFETCH(bool, listado);
        QVERIFY(ApoioVistorias::contrato(5, 50));
        const qint64 e = Vistorias::criar(5, QStringLiteral("entrada"));
        // The entry state must be set before the exit is created, because that is when the items
        // are copied. It is limited to Sala, as other rooms may have a Teto too.
        QVERIFY(sql("UPDATE vistoria_itens SET estado = ? WHERE nome = 'Teto' AND id_comodo = "
                    "(SELECT id FROM vistoria_comodos WHERE id_vistoria = ? AND nome = 'Sala')",
            {entrada, e}));
        const qint64 s = Vistorias::criar(5, QStringLiteral("saida"));
        QVERIFY(s > 0);
        Vistorias::Item teto;
        // Kept in a variable on purpose: looping straight over the items of the first room of a
        // temporary list would read it after it was destroyed.
        const QList<Vistorias::Comodo> cs = Vistorias::comodos(s, OkExigido(), nullptr);
        for (const Vistorias::Item& i : cs.first().itens)
            if (i.nome == QLatin1String("Teto"))
                teto = i;
        teto.estado = saida;
        teto.valor_reparo = reparo;
        QVERIFY(Vistorias::salvarItem(teto));
        const QList<Vistorias::Diferenca> d = ApoioVistorias::diferencas(s);
        QCOMPARE(d.size(), listado ? 1 : 0);
        if (listado) {
            QCOMPARE(d.first().comodo, QStringLiteral("Sala"));
            QCOMPARE(d.first().item, QStringLiteral("Teto"));
            QCOMPARE(d.first().estadoBase, entrada);
            QCOMPARE(d.first().estado, saida);
            QCOMPARE(d.first().valorReparo, reparo);
        }
        // Com outro nome, o item perde a base e só o reparo conta.
        teto.nome = QStringLiteral("Forro");
        // The repair goes to zero as well. In the one-centavo row it would otherwise keep the item
        // listed, and the loss of the base would not show.
        teto.valor_reparo = 0;
        QVERIFY(Vistorias::salvarItem(teto));
        QVERIFY(ApoioVistorias::diferencas(s).isEmpty());
    }

    void moverComodo()
    {
        QVERIFY(sql("INSERT INTO vistoria_comodos (id, id_vistoria, ordem, nome) VALUES (1, 9, 1, "
                    "'A'), (2, 9, 2, 'B'), (3, 9, 5, 'C')"));
        // The first room cannot go up nor the last one down. Both calls return false and leave the
        // order as it was, including the gap between 2 and 5.
        QVERIFY(!Vistorias::moverComodo(1, -1));
        QVERIFY(!Vistorias::moverComodo(3, +1));
        QCOMPARE(texto("SELECT id, ordem FROM vistoria_comodos ORDER BY id"),
            QStringLiteral("1|1\n2|2\n3|5"));
        // The gap closes in the move. A plain swap would leave B with 5; instead the rooms are
        // numbered again as 1, 2, 3.
        QVERIFY(Vistorias::moverComodo(2, +1));
        QCOMPARE(texto("SELECT nome, ordem FROM vistoria_comodos ORDER BY ordem"),
            QStringLiteral("A|1\nC|2\nB|3"));
    }

    void itensNoFim()
    {
        const qint64 a = Vistorias::adicionarItem(7, QStringLiteral(" Piso "));
        const qint64 b = Vistorias::adicionarItem(7, QStringLiteral("Teto"));
        const qint64 c = Vistorias::adicionarItem(7, QStringLiteral("Janela"));
        QVERIFY(a > 0 && b > 0 && c > 0);
        QCOMPARE(valor("SELECT nome FROM vistoria_itens WHERE id = ?", {a}).toString(),
            QStringLiteral("Piso"));
        QVERIFY(Vistorias::excluirItem(c));
        // With Janela deleted, two items remain and the new one goes to position 3, right after
        // Teto.
        const qint64 d = Vistorias::adicionarItem(7, QStringLiteral("Porta"));
        QCOMPARE(valor("SELECT ordem FROM vistoria_itens WHERE id = ?", {d}).toInt(), 3);
    }

    // Os comandos da exclusão: um que falha devolve tudo e nenhum arquivo sai.
    void excluirDesfeitoGuardaOsArquivos()
    {
        QVERIFY(ApoioVistorias::contrato(5, 50));
        const qint64 id = Vistorias::criar(5, QStringLiteral("saida"));
        const qint64 sala = Vistorias::comodos(id, OkExigido(), nullptr).first().id;
        const QString foto = QStringLiteral("0123456789abcdef");
        QVERIFY(sql("INSERT INTO vistoria_fotos (id_vistoria, id, id_comodo, ordem) VALUES (?, ?, "
                    "?, 1)",
            {id, foto, sala}));
        // Needed for the test to mean anything: a delete trigger runs once per row, so with no
        // pair to delete it would not fire.
        QVERIFY(sql(
            "INSERT INTO vistoria_pares (id_vistoria, foto_entrada) VALUES (?, ?)", {id, foto}));
        // The folder has to exist before tocar can write into it. Each photo has two files, chosen
        // by the last argument of caminhoFoto.
        QVERIFY(QDir().mkpath(Vistorias::pastaFotos(id)));
        QVERIFY(tocar(Vistorias::caminhoFoto(id, foto, true)));
        QVERIFY(tocar(Vistorias::caminhoFoto(id, foto, false)));
        const QString outro = Vistorias::pastaFotos(id) + QStringLiteral("/leia-me.txt");
        QVERIFY(tocar(outro));
        const int itens = contar("vistoria_itens");

        QVERIFY(sql("CREATE TRIGGER recusa BEFORE DELETE ON vistoria_pares BEGIN SELECT "
                    "RAISE(ABORT, 'pares presos'); END"));
        QString erro;
        QVERIFY(!Vistorias::excluir(id, &erro));
        QVERIFY2(erro.contains(QStringLiteral("pares presos")), qPrintable(erro));
        // Whatever had been deleted before the pairs comes back with the rollback, so the counts
        // are the same as before the call.
        QCOMPARE(contar("vistoria_itens"), itens);
        QCOMPARE(contar("vistoria_fotos"), 1);
        // Files cannot be rolled back, so they may go only once the database has accepted the
        // deletion. Otherwise the restored rows would point to photos that are no longer there.
        QVERIFY(QFile::exists(Vistorias::caminhoFoto(id, foto, true)));
        QVERIFY(QFile::exists(Vistorias::caminhoFoto(id, foto, false)));

        QVERIFY(sql("DROP TRIGGER recusa"));
        QVERIFY2(Vistorias::excluir(id, &erro), qPrintable(erro));
        QCOMPARE(contar("vistorias"), 0);
        QCOMPARE(contar("vistoria_itens"), 0);
        QCOMPARE(contar("vistoria_pares"), 0);
        QVERIFY(!QFile::exists(Vistorias::caminhoFoto(id, foto, true)));
        // A pasta com um arquivo que não é foto fica.
        QVERIFY(QFile::exists(outro));
    }

    // Os caminhos só saem de um id de foto de verdade.
    void caminhoSoDeIdDeFoto_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("valido");
        // An id is exactly 16 lowercase hex digits. "subida" and "barra" also have 16 characters,
        // so what refuses them is the characters and not the length.
        QTest::newRow("hex") << "0123456789abcdef" << true;
        QTest::newRow("maiúsculas") << "0123456789ABCDEF" << false;
        QTest::newRow("subida") << "../../../etc/pas" << false;
        QTest::newRow("curto") << "0123" << false;
        QTest::newRow("barra") << "01234567/9abcdef" << false;
    }
    void caminhoSoDeIdDeFoto()
    {
        QFETCH(QString, id);
        QFETCH(bool, valido);
        // A refused id gives an empty path. The id becomes part of a file name, and dots or
        // slashes in it would lead to another folder.
        QCOMPARE(!Vistorias::caminhoFoto(3, id, true).isEmpty(), valido);
        // This file of the photo ends in -m.jpg and sits in a folder named after the inspection,
        // here 3.
        if (valido)
            QCOMPARE(Vistorias::caminhoFoto(3, id, false),
                m_banco->pasta().dados() + QStringLiteral("/db/vistorias/3/") + id
                    + QStringLiteral("-m.jpg"));
    }

    void cabecalho()
    {
        // The list comes out as 2, 1, 3, the ascending order of the stored text: the empty date
        // first, then 2024-02-01, then "xx".
        QVERIFY(Apoio::sql("INSERT INTO vistorias (id, id_contrato, data) VALUES (1, 5, "
                           "'2024-02-01'), (2, 5, ''), (3, 5, 'xx')"));
        QList<qint64> ids;
        bool lidas = false;
        for (const Vistorias::Vistoria& v : Vistorias::daContrato(5, &lidas))
            ids << v.id;
        QVERIFY(lidas);
        QCOMPARE(ids, (QList<qint64>{2, 1, 3}));
        // An id that is not found gives an inspection with id 0, type "entrada" and a null date,
        // so callers must look at the id to know whether it was read.
        const Vistorias::Vistoria nada = Vistorias::carregar(99, OkExigido(), nullptr);
        QCOMPARE(nada.id, 0);
        QCOMPARE(nada.tipo, QStringLiteral("entrada"));
        QVERIFY(nada.data.isNull());
        Vistorias::Vistoria v = Vistorias::carregar(1, OkExigido(), nullptr);
        QVERIFY(!Vistorias::carregar(3, OkExigido(), nullptr).data.isValid());
        // A null date is saved as an empty text. In chaves only the ends are trimmed; the line
        // break between the two lines stays.
        v.data = QDate();
        v.concluida = true;
        v.chaves = QStringLiteral(" 2 da porta\n1 do portão ");
        QVERIFY(Vistorias::salvar(v));
        QCOMPARE(texto("SELECT data, concluida, chaves FROM vistorias WHERE id = 1"),
            QStringLiteral("|1|2 da porta\n1 do portão"));
    }

    void textos()
    {
        QCOMPARE(Vistorias::rotuloEstado(QString()), QStringLiteral("—"));
        QCOMPARE(Vistorias::rotuloEstado(QStringLiteral("nao_tem")), QStringLiteral("Não tem"));
        // An unknown state is shown as it was written, while an unknown type falls back to
        // "Entrada". The capital letter in "Saida" is enough to make it unknown.
        QCOMPARE(Vistorias::rotuloEstado(QStringLiteral("otimo")), QStringLiteral("otimo"));
        QCOMPARE(Vistorias::notaEstado(QStringLiteral("nao_tem")), 0);
        QCOMPARE(Vistorias::notaEstado(QStringLiteral("novo")), 4);
        QCOMPARE(Vistorias::rotuloTipo(QStringLiteral("Saida")), QStringLiteral("Entrada"));
        QCOMPARE(Vistorias::rotuloTipo(QStringLiteral("saida")), QStringLiteral("Saída"));
        // A count of zero gives the bare name, not an empty list, so a kind of room asked for this
        // way appears at least once.
        QCOMPARE(Vistorias::numerados(QStringLiteral("Quarto"), 0), QStringList{"Quarto"});
        QCOMPARE(Vistorias::numerados(QStringLiteral("Banheiro"), 3),
            (QStringList{"Banheiro 1", "Banheiro 2", "Banheiro 3"}));
        // O total dos reparos sai do centavo como é, sem passar por double.
        Vistorias::Comparacao c;
        // One worse item is needed here: with no points and no worse item the sentence would not
        // mention the repairs.
        c.itensPiores = 1;
        c.totalReparos = 123456789;
        QCOMPARE(Vistorias::resumoComparacao(c),
            QStringLiteral("⚠️ 1 item(ns) pior(es) que na entrada. Reparos: R$ 1.234.567,89."));
        // This is 2^53 + 1, the first whole number a double cannot hold. Passing through double
        // would give ...992 and the text would end in ,92 instead of ,93.
        c.totalReparos = 9007199254740993;
        QCOMPARE(Vistorias::resumoComparacao(c),
            QStringLiteral("⚠️ 1 item(ns) pior(es) que na entrada. Reparos: R$ "
                           "90.071.992.547.409,93."));
        // The document goes in parentheses after the name. Bia has none, so her name stands alone,
        // without empty parentheses.
        QVERIFY(sql("INSERT INTO pessoas (id, nome, cpf_cnpj) VALUES (1, 'Ana', '529.982.247-25'), "
                    "(2, 'Bia', '')"));
        QCOMPARE(Vistorias::nomesComDocumento(
                     QStringLiteral("SELECT nome, cpf_cnpj FROM pessoas WHERE id >= ? ORDER BY id"),
                     1, OkExigido()),
            (QStringList{"Ana (529.982.247-25)", "Bia"}));
    }
};

QTEST_MAIN(TstVistoriasCriacao)
#include "tst_vistorias_criacao.moc"
