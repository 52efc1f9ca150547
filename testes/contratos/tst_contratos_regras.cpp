/*
 * Checks the contract rules directly against the database, with no window: each test gets a new
 * database with the small office, calls a rule and then reads the tables by SQL. Failures are
 * provoked with SQLite triggers or a dropped table, to see that an operation stopped halfway
 * leaves no trace and reports the cause. Amounts in the rules are whole centavos, while the
 * contract columns hold reais, so 150000 in a check stands for a rent of 1500. Data functions run
 * before init, so a value that depends on created ids is put in by the test itself.
 */
#include "Apoio.h"
#include "ApoioContratos.h"
#include "Contratos.h"
#include "DbLocal.h"
#include "Dinheiro.h"
#include "ItensCobranca.h"
#include "Lancamentos.h"
#include "RelogioDeTeste.h"
#include "Transacao.h"

#include <QtTest>

using namespace ApoioContratos;
using Apoio::Escritorio::Pequeno;

// As regras dos contratos sem janela: término, gravação e leitura, o locatário
// principal, a falha no meio da gravação e da exclusão, reabrir e os tipos das
// cobranças mensais.
class TesteRegras : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void termino_data();
    void termino();
    void gravaELeNoMesmoFormato();
    void principalContinuaOPrimeiroGravado();
    void falhaNasCobrancasNaoDeixaNada_data();
    void falhaNasCobrancasNaoDeixaNada();
    void exclusaoRecusada_data();
    void exclusaoRecusada();
    void exclusaoEmUmaTransacao_data();
    void exclusaoEmUmaTransacao();
    void reabrir();
    void tiposDasCobrancas();
    void mesDaNovaCobranca();
    void buscaPeloNumero_data();
    void buscaPeloNumero();
    void linhasComLocatariosPorNome();
    void comissaoDoCorretor_data();
    void comissaoDoCorretor();

private:
    std::unique_ptr<Apoio::BancoTeste> banco;
    Pequeno esc;
};

void TesteRegras::init()
{
    banco = std::make_unique<Apoio::BancoTeste>();
    QVERIFY2(banco->aberto(), qPrintable(banco->erro()));
    QString erro;
    QVERIFY2(Apoio::Escritorio::montarPequeno(&esc, &erro), qPrintable(erro));
}

void TesteRegras::cleanup()
{
    // The registered references are process-wide and are not undone by replacing the database, so
    // they are cleared after each test.
    Referencias::limparRegistros();
    banco.reset();
}

void TesteRegras::termino_data()
{
    QTest::addColumn<QDate>("inicio");
    QTest::addColumn<int>("meses");
    QTest::addColumn<QDate>("fim");
    // The end is the day before the start moved by the months. 31 January plus one month stops at
    // 28 February, as there is no 31st, and the day before is the 27th.
    QTest::newRow("31 de janeiro + 1") << QDate(2025, 1, 31) << 1 << QDate(2025, 2, 27);
    // One year later is 1 March 2025, and the day before is 28 February, although the contract
    // starts in a leap year.
    QTest::newRow("1º de março + 12") << QDate(2024, 3, 1) << 12 << QDate(2025, 2, 28);
    QTest::newRow("30 meses") << QDate(2026, 1, 1) << 30 << QDate(2028, 6, 30);
    // An invalid start gives an invalid end, not an error or some default date.
    QTest::newRow("início inválido") << QDate() << 12 << QDate();
}

void TesteRegras::termino()
{
    QFETCH(QDate, inicio);
    QFETCH(int, meses);
    QFETCH(QDate, fim);
    QCOMPARE(Contratos::fim(inicio, meses), fim);
}

void TesteRegras::gravaELeNoMesmoFormato()
{
    Contratos::Valores v = valores(esc.imoveis[3], {esc.pessoas[2]}, 123456);
    v["garantia_tipo"] = "caucao";
    // Amounts and percentages travel as text with a dot and two decimals. The comparison further
    // down is literal, so "12.50" coming back as "12.5" would fail.
    v["garantia_valor"] = "3600.00";
    v["garantia_descricao"] = "três aluguéis";
    v["corretor_pct"] = "12.50";
    v["id_corretor"] = QString::number(esc.pessoas[0]);
    Lancamentos::Encargo iptu;
    iptu.tipo = "iptu";
    // In centavos: R$ 90,50.
    iptu.valor = 9050;
    iptu.inicio = "2025-03";
    iptu.parcelas = 10;
    qint64 id = 0;
    QString erro;
    // Id 0 asks for a new contract, and the id it received comes back through the pointer; a later
    // call with that id changes the same contract.
    QVERIFY2(Contratos::gravar(0, v, {iptu}, &id, &erro), qPrintable(erro));
    QVERIFY(id > 0);

    Contratos::Contrato c;
    QVERIFY2(Contratos::carregar(id, &c, &erro), qPrintable(erro));
    // Going through colunas covers every column of the contract, also those this test does not
    // set, which must come back as they went in.
    for (const QString& coluna : Contratos::colunas())
        QCOMPARE(c.valores.value(coluna), v.value(coluna));
    QVERIFY(c.ativo);
    QCOMPARE(c.locatarios, QList<qint64>{esc.pessoas[2]});
    QCOMPARE(c.encargos.size(), 1);
    // The charge comes back with its own id. Giving c.encargos to the second gravar must therefore
    // update that row, and the final count of 1 shows that it was not duplicated.
    QVERIFY(c.encargos[0].id > 0);
    QCOMPARE(c.encargos[0].valor, 9050);
    QCOMPARE(
        texto("SELECT situacao, encerrado_em, ultimo_reajuste FROM contratos WHERE id = ?", {id}),
        QStringLiteral("ativo||"));

    // Uma alteração não mexe na situação nem no último reajuste.
    QVERIFY(sql("UPDATE contratos SET ultimo_reajuste = '2025-06-01' WHERE id = ?", {id}));
    v["valor_aluguel"] = "1300.00";
    QVERIFY2(Contratos::gravar(id, v, c.encargos, &id, &erro), qPrintable(erro));
    QCOMPARE(
        texto("SELECT valor_aluguel, situacao, ultimo_reajuste FROM contratos WHERE id = ?", {id}),
        QStringLiteral("1300|ativo|2025-06-01"));
    QCOMPARE(texto("SELECT COUNT(*) FROM contrato_encargos WHERE id_contrato = ?", {id}), "1");
}

void TesteRegras::principalContinuaOPrimeiroGravado()
{
    // Carla, depois Bruno: Carla paga, mesmo depois de ler e gravar de novo.
    const qint64 carla = esc.pessoas[2], bruno = esc.pessoas[1];
    qint64 id = 0;
    QString erro;
    QVERIFY2(Contratos::gravar(0, valores(esc.imoveis[3], {carla, bruno}), {}, &id, &erro),
        qPrintable(erro));
    Contratos::Contrato c;
    QVERIFY(Contratos::carregar(id, &c, &erro));
    QCOMPARE(c.locatarios, (QList<qint64>{carla, bruno}));
    c.valores["valor_aluguel"] = "1600.00";
    // The tenants go as ids separated by commas under this key, and their order matters: the first
    // one is the person charged.
    c.valores["#locatarios"] = QStringLiteral("%1,%2").arg(carla).arg(bruno);
    QVERIFY2(Contratos::gravar(id, c.valores, c.encargos, &id, &erro), qPrintable(erro));

    QList<Lancamentos::Candidato> candidatos;
    QVERIFY2(Lancamentos::candidatosDoMes("2025-02", &candidatos, &erro), qPrintable(erro));
    bool achou = false;
    // The month's list also holds the other contracts, so the rent of this one is picked out. The
    // new value of 1600.00 must appear as 160000 centavos, charged to Carla.
    for (const Lancamentos::Candidato& k : candidatos)
        if (k.idContrato == id && k.tipo == "aluguel") {
            QCOMPARE(k.idPessoa, carla);
            QCOMPARE(k.valor, 160000);
            achou = true;
        }
    // Without this the test would pass even if the contract produced no rent at all, since the
    // checks above would never run.
    QVERIFY(achou);
}

void TesteRegras::falhaNasCobrancasNaoDeixaNada_data()
{
    QTest::addColumn<bool>("novo");
    QTest::newRow("contrato novo") << true;
    QTest::newRow("alteração") << false;
}

void TesteRegras::falhaNasCobrancasNaoDeixaNada()
{
    QFETCH(bool, novo);
    const qint64 existente = esc.contratos[0];
    // The whole tables are kept as text, so a change in any column or row shows up when they are
    // compared after the failure.
    const QString antes = texto("SELECT * FROM contratos ORDER BY id");
    const QString pessoasAntes = texto("SELECT * FROM contrato_pessoas ORDER BY rowid");
    // O id que a próxima gravação ganharia (a transação desfeita não o gasta).
    qint64 esperado = 0;
    {
        // The inner block limits the life of this transaction: it is never confirmed, so it is
        // undone at the closing brace, before the real save begins.
        Transacao espiar;
        esperado = DbLocal::novoId("contratos");
    }
    // Only the charges are refused; the contract and its people can still be written. The failure
    // therefore falls inside the save, and what was written must be undone with it.
    QVERIFY(sql("CREATE TRIGGER sem_encargos BEFORE INSERT ON contrato_encargos BEGIN SELECT "
                "RAISE(ABORT, 'cobrança recusada'); END"));
    Lancamentos::Encargo e;
    e.valor = 1000;
    qint64 id = 0;
    QString erro;
    QVERIFY(!Contratos::gravar(novo ? 0 : existente,
        valores(esc.imoveis[3], {esc.pessoas[3], esc.pessoas[4]}, 99900), {e}, &id, &erro));
    // The message starts with the step that failed and then carries the database's own text, so
    // both parts are checked.
    QVERIFY2(erro.startsWith("Não foi possível gravar as cobranças mensais do contrato:\n"),
        qPrintable(erro));
    QVERIFY2(erro.contains("cobrança recusada"), qPrintable(erro));
    QCOMPARE(texto("SELECT * FROM contratos ORDER BY id"), antes);
    QCOMPARE(texto("SELECT * FROM contrato_pessoas ORDER BY rowid"), pessoasAntes);

    // O id não foi gasto: a próxima gravação fica com ele.
    QVERIFY(sql("DROP TRIGGER sem_encargos"));
    // Only a new contract asks for an id, so there is nothing to compare when an existing one was
    // being changed.
    if (novo) {
        QVERIFY2(Contratos::gravar(0, valores(esc.imoveis[3], {esc.pessoas[3]}), {e}, &id, &erro),
            qPrintable(erro));
        QCOMPARE(id, esperado);
    }
}

void TesteRegras::exclusaoRecusada_data()
{
    QTest::addColumn<QString>("preparo");
    QTest::addColumn<QString>("motivo");
    QTest::addColumn<bool>("falhou");
    // The :id mark is replaced in the text by exclusaoRecusada, because the contract is only
    // created there.
    QTest::newRow("lançamento cancelado")
        << "INSERT INTO lancamentos (id, id_contrato, id_pessoa, competencia, tipo, situacao, "
           "valor) "
           "VALUES (900, :id, 1, '2025-01', 'aluguel', 'cancelado', 10)"
        << "já tem aluguéis lançados" << false;
    QTest::newRow("documento")
        << "INSERT INTO documentos_emitidos (contexto, id_registro, nome_arquivo) VALUES "
           "('contrato', :id, 'contrato.pdf')"
        << "tem documentos emitidos" << false;
    QTest::newRow("vistoria") << "INSERT INTO vistorias (id_contrato, tipo) VALUES (:id, 'entrada')"
                              << "tem vistorias" << false;
    // The reason is the same as in the row above, but falhou is true: the caller can tell a
    // contract that has inspections from one where they could not be counted.
    QTest::newRow("contagem que não roda") << "DROP TABLE vistorias"
                                           << "tem vistorias" << true;
}

void TesteRegras::exclusaoRecusada()
{
    QFETCH(QString, preparo);
    QFETCH(QString, motivo);
    QFETCH(bool, falhou);
    qint64 id = 0;
    QString erro;
    QVERIFY(Contratos::gravar(0, valores(esc.imoveis[3], {esc.pessoas[3]}), {}, &id, &erro));
    QVERIFY(sql(QString(preparo).replace(":id", QString::number(id))));
    const Referencias::Resultado r = Contratos::impedimento(id);
    QCOMPARE(r.motivo, motivo);
    QCOMPARE(r.falhou, falhou);
    // The deletion makes the check itself and does not depend on the caller having asked for the
    // impediment first.
    QVERIFY(!Contratos::excluir(id, &erro));
    QVERIFY2(erro.contains(motivo), qPrintable(erro));
    // A refused deletion must leave the contract and also its tenant link.
    QCOMPARE(texto("SELECT COUNT(*) FROM contratos WHERE id = ?", {id}), "1");
    QCOMPARE(texto("SELECT COUNT(*) FROM contrato_pessoas WHERE id_contrato = ?", {id}), "1");
}

void TesteRegras::exclusaoEmUmaTransacao_data()
{
    QTest::addColumn<bool>("falhaNoMeio");
    QTest::newRow("apaga tudo") << false;
    QTest::newRow("falha no meio não apaga nada") << true;
}

void TesteRegras::exclusaoEmUmaTransacao()
{
    QFETCH(bool, falhaNoMeio);
    Lancamentos::Encargo e;
    e.valor = 1000;
    qint64 id = 0;
    QString erro;
    QVERIFY(Contratos::gravar(0, valores(esc.imoveis[3], {esc.pessoas[3]}), {e}, &id, &erro));
    // One contract saved with one tenant and one charge gives 1 in each place, which makes the
    // zeros after the deletion meaningful.
    QCOMPARE(oQueFica(id), "1|1|1");
    // The trigger blocks only the contract row. Whatever was already deleted from the linked
    // tables by then must come back with the undone transaction.
    if (falhaNoMeio)
        QVERIFY(sql("CREATE TRIGGER trava BEFORE DELETE ON contratos BEGIN SELECT RAISE(ABORT, "
                    "'não apaga'); END"));
    QCOMPARE(Contratos::excluir(id, &erro), !falhaNoMeio);
    if (falhaNoMeio)
        QVERIFY2(erro.contains("não apaga"), qPrintable(erro));
    QCOMPARE(oQueFica(id), falhaNoMeio ? "1|1|1" : "0|0|0");
}

void TesteRegras::reabrir()
{
    const qint64 id = esc.contratos[0];
    QVERIFY(sql("UPDATE contratos SET situacao = 'encerrado', encerrado_em = '2025-05-31' WHERE "
                "id = ?",
        {id}));
    QString erro;
    QVERIFY2(Contratos::reabrir(id, &erro), qPrintable(erro));
    // Reopening also clears the closing date; the empty text after the bar is that column.
    QCOMPARE(texto("SELECT situacao, encerrado_em FROM contratos WHERE id = ?", {id}), "ativo|");
    // An update that finds no row is no error for SQLite, so an unknown id has to be noticed and
    // reported by the rule itself.
    QVERIFY(!Contratos::reabrir(987654, &erro));
    QVERIFY(!erro.isEmpty());
    QVERIFY(sql("CREATE TRIGGER trava BEFORE UPDATE ON contratos BEGIN SELECT RAISE(ABORT, "
                "'não muda'); END"));
    // Cleared so that the text checked below comes from this failure and not from the previous
    // one.
    erro.clear();
    QVERIFY(!Contratos::reabrir(id, &erro));
    QVERIFY2(erro.contains("não muda"), qPrintable(erro));
}

void TesteRegras::tiposDasCobrancas()
{
    QVERIFY(sql("UPDATE itens_cobranca SET ativo = 0 WHERE codigo = 'gas'"));
    // The items are kept in a cache. With the clock one day ahead only for the call to cache, the
    // old copy counts as expired and is read again, now with gas inactive.
    RelogioDeTeste::definir([] { return QDateTime::currentDateTime().addDays(1); });
    ItensCobranca::cache();
    RelogioDeTeste::soltar();
    QStringList codigos;
    // The argument is the type already stored in the charge. Since iptu is still offered, nothing
    // is added and the whole list is marked as offered.
    for (const Contratos::TipoDeEncargo& t : Contratos::tiposDeEncargo("iptu")) {
        codigos << t.codigo;
        QVERIFY(t.oferecido);
    }
    QVERIFY(codigos.contains("iptu"));
    QVERIFY(codigos.contains("extra"));
    for (const char* fora : {"aluguel", "fundo_reserva", "multa", "gas"})
        QVERIFY2(!codigos.contains(fora), fora);

    // O tipo guardado que não se oferece fica, no fim e marcado.
    const QList<Contratos::TipoDeEncargo> comGas = Contratos::tiposDeEncargo("gas");
    // The stored type adds exactly one entry to the usual list, so a charge that already uses gas
    // can still show its type.
    QCOMPARE(comGas.size(), codigos.size() + 1);
    QCOMPARE(comGas.last().codigo, "gas");
    QVERIFY(!comGas.last().oferecido);
    QVERIFY(comGas.last().nome.endsWith(" (inativo)"));
}

void TesteRegras::mesDaNovaCobranca()
{
    // The day is passed in, so the result does not depend on when the test runs.
    const QDate hoje(2025, 6, 15);
    // The later month wins: a contract starting in September gives 2025-09, one already running
    // gives the current month, and so does one with no valid start.
    QCOMPARE(Contratos::mesDoNovoEncargo(QDate(2025, 9, 1), hoje), "2025-09");
    QCOMPARE(Contratos::mesDoNovoEncargo(QDate(2024, 1, 1), hoje), "2025-06");
    QCOMPARE(Contratos::mesDoNovoEncargo(QDate(), hoje), "2025-06");
}

void TesteRegras::buscaPeloNumero_data()
{
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QString>("busca");
    QTest::addColumn<bool>("casa");
    QTest::newRow("12 acha 12") << qint64(12) << "12" << true;
    // A search with digits alone must match the whole number, not its beginning.
    QTest::newRow("12 não acha 120") << qint64(120) << "12" << false;
    // 3-12 means 3 × 10000000 + 12 = 30000012, the id given by another computer.
    QTest::newRow("número de outro computador") << qint64(30000012) << "3-12" << true;
    // The text has a digit but is not a number, so it is looked for inside the property name, and
    // the capital letter makes no difference.
    QTest::newRow("pelo imóvel") << qint64(5) << "apto 1" << true;
    QTest::newRow("pelo locatário sem caixa") << qint64(5) << "CARLA" << true;
}

void TesteRegras::buscaPeloNumero()
{
    QFETCH(qint64, id);
    QFETCH(QString, busca);
    QFETCH(bool, casa);
    // The line is filled by hand, as casa compares only what it receives.
    Contratos::Linha l;
    l.id = id;
    l.imovel = "Apto 101 - Rua A";
    l.locatarios = "Carla Dias";
    QCOMPARE(Contratos::casa(l, busca), casa);
}

void TesteRegras::linhasComLocatariosPorNome()
{
    const qint64 id = esc.contratos[0];
    // Érica entra antes de Carla na tabela: a lista mostra os nomes por ordem.
    QVERIFY(sql("DELETE FROM contrato_pessoas WHERE id_contrato = ?", {id}));
    // Dora's place in the list is avoided by role: the third person enters as guarantor, so that
    // name must not appear among the tenants.
    QVERIFY(sql("INSERT INTO contrato_pessoas (id_contrato, id_pessoa, papel) VALUES (?, ?, "
                "'locatario'), (?, ?, 'locatario'), (?, ?, 'fiador')",
        {id, esc.pessoas[4], id, esc.pessoas[2], id, esc.pessoas[3]}));
    QVERIFY(sql("UPDATE contratos SET situacao = 'encerrado' WHERE id = ?", {esc.contratos[1]}));
    bool ok = false;
    QList<Contratos::Linha> l = Contratos::linhas(false, &ok);
    QVERIFY(ok);
    // Of the three office contracts one was closed just above, so two are left here and all three
    // come back when closed ones are asked for.
    QCOMPARE(l.size(), 2);
    const auto linha = std::find_if(l.begin(), l.end(), [id](const auto& x) { return x.id == id; });
    QVERIFY(linha != l.end());
    QCOMPARE(linha->locatarios, "Carla Dias e Érica Nunes");
    QVERIFY(linha->imovel.contains("Apto 101"));
    QCOMPARE(linha->aluguel, 150000);
    l = Contratos::linhas(true, &ok);
    QCOMPARE(l.size(), 3);
}

// A comissão é o percentual do valor pela mesma regra da casa: 1,005% pela
// forma decimal, não pelo double (que daria 1,00%).
void TesteRegras::comissaoDoCorretor_data()
{
    QTest::addColumn<qint64>("intermediacao");
    QTest::addColumn<double>("pct");
    QTest::addColumn<qint64>("comissao");
    // The percentage is first rounded to two decimals: 1,005 becomes 1,01, and 1,01% of 100000000
    // centavos is 1010000. With 1,00 the result would be 1000000.
    QTest::newRow("1,005% de R$ 1.000.000,00") << qint64(100000000) << 1.005 << qint64(1010000);
    QTest::newRow("30% de R$ 1.500,00") << qint64(150000) << 30.0 << qint64(45000);
    // 99 × 2,5 / 100 = 2,475 centavos, which rounds to 2.
    QTest::newRow("2,5% de R$ 0,99") << qint64(99) << 2.5 << qint64(2);
    QTest::newRow("sem percentual") << qint64(150000) << 0.0 << qint64(0);
}

void TesteRegras::comissaoDoCorretor()
{
    QFETCH(qint64, intermediacao);
    QFETCH(double, pct);
    QFETCH(qint64, comissao);
    QCOMPARE(Contratos::comissaoDoCorretor(intermediacao, pct), comissao);
    // Ties the commission to the shared percentage rule, so that a change made to only one of them
    // is noticed.
    QCOMPARE(Contratos::comissaoDoCorretor(intermediacao, pct),
        Dinheiro::percentual(intermediacao, pct));
}

// Runs with a QCoreApplication only, so these tests need no display and must not create widgets.
QTEST_GUILESS_MAIN(TesteRegras)
#include "tst_contratos_regras.moc"
