// Regra de exclusão (uma verificação por tabela que aponta para a pessoa),
// exclusão numa transação e inativação.
#include "Anuncios.h"
#include "Apoio.h"
#include "ApoioPessoas.h"
#include "ChamadosPortal.h"
#include "Credito.h"
#include "Pessoas.h"
#include "Referencias.h"
#include "Vendas.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using ApoioPessoas::contar;
using ApoioPessoas::sql;

namespace {

// Several statements in this file write 42 straight into the SQL text instead of binding this
// constant. Changing the value here means changing those strings too, or the checks will look at a
// person who has no links.
constexpr qint64 kPessoa = 42;

// Inserts five rows: one in pessoas, one in pessoas_pagamento, two in pessoa_papeis and one in
// pessoa_foto. The && chain stops at the first insert that fails, and callers wrap the result in
// QVERIFY so a half-made person ends the test. None of these rows counts as a link, as
// semVinculoPodeApagar shows.
bool criarPessoaCompleta()
{
    return sql(QStringLiteral("INSERT INTO pessoas (id, nome) VALUES (?, 'Fulana')"), {kPessoa})
        && sql(
            QStringLiteral("INSERT INTO pessoas_pagamento (id_pessoa, fornecedor) VALUES (?, 1)"),
            {kPessoa})
        && sql(QStringLiteral("INSERT INTO pessoa_papeis (id_pessoa, papel, registro) VALUES (?, "
                              "'corretor', '1-F'), (?, 'cadastro_manual', '')"),
            {kPessoa, kPessoa})
        && sql(QStringLiteral("INSERT INTO pessoa_foto (id_pessoa, foto_b64) VALUES (?, 'AAAA')"),
            {kPessoa});
}

// Adds up the person's rows in the four tables. After criarPessoaCompleta that is 1 + 1 + 2 + 1 =
// 5, and after a full exclusion it is 0. A total from 1 to 4 would mean that part of the person
// was deleted and part was left.
int linhasDaPessoa()
{
    return contar(QStringLiteral("pessoas"), QStringLiteral("id = ?"), {kPessoa})
        + contar(QStringLiteral("pessoas_pagamento"), QStringLiteral("id_pessoa = ?"), {kPessoa})
        + contar(QStringLiteral("pessoa_papeis"), QStringLiteral("id_pessoa = ?"), {kPessoa})
        + contar(QStringLiteral("pessoa_foto"), QStringLiteral("id_pessoa = ?"), {kPessoa});
}

} // namespace

// Checks Pessoas against a real database: each test opens its own Apoio::BancoTeste, inserts rows
// by plain SQL and compares the answers with what is left in the tables. The registrations in
// Referencias belong to no object and outlive a test, so init fills them and cleanup empties them
// around each run.
class TestePessoasExclusao : public QObject
{
    Q_OBJECT

private slots:
    // As verificações dos subsistemas de cima, como a partida registra.
    void init()
    {
        // QtTest calls init before each data row as well, so motivo goes through these four calls
        // once per row. They rely on cleanup having emptied the registrations in between;
        // otherwise the same checks would be registered again and again.
        Vendas::registrarExtensoes();
        Anuncios::registrarVerificacoes();
        Chamados::registrarNosCadastros();
        Credito::registrarNosCadastros();
    }
    void motivo_data();
    void motivo();
    void semVinculoPodeApagar();
    void semOsSubsistemasDeCima();
    void donoVemAntesDaVenda();
    void verificacaoQueFalhaRecusa();
    void motivosDeTodosIguaisAosUmAUm();
    void excluirApagaAsQuatroTabelas();
    void contratoDeOutraConexaoRecusaAExclusao();
    void falhaNoMeioDaExclusaoNaoApagaNada_data();
    void falhaNoMeioDaExclusaoNaoApagaNada();
    void inativarEReativar();
    void inativacaoQueFalhaAvisa();
    void verificacaoDeOutroModulo();
    void cascataDeOutroModulo_data();
    void cascataDeOutroModulo();
    // Also runs when a test returns early on a failed QVERIFY. Without it, the check on
    // modulo_fichas or the cascade on modulo_notas would stay registered and reach the next test,
    // whose database has no such table.
    void cleanup() { Referencias::limparRegistros(); }
};

// Each row pairs one INSERT with the exact sentence expected for it. The statement runs without
// bound values, so the person's id has to be written inside the text.
void TestePessoasExclusao::motivo_data()
{
    // Uma linha por tabela que aponta para a pessoa (id 42).
    QTest::addColumn<QString>("insercao");
    // The rows stream plain literals; QtTest turns a const char* into a QString taken as UTF-8, so
    // both columns must be declared as QString and the accents in the sentences survive.
    QTest::addColumn<QString>("motivo");
    QTest::newRow("imovel_proprietarios")
        << "INSERT INTO imovel_proprietarios (id_imovel, id_pessoa) VALUES (1, 42)"
        << "é proprietário(a) de imóvel";
    // The insert creates the link and no record in contratos for id 9. The sentence is still
    // expected, so the check rests on the participation itself and not on a contract in force.
    QTest::newRow("contrato_pessoas (encerrado)") << "INSERT INTO contrato_pessoas (id_contrato, "
                                                     "id_pessoa, papel) VALUES (9, 42, 'locatario')"
                                                  << "já esteve num contrato de locação";
    // The quota is inserted with ativo = 0 and must still block the exclusion: an inactive quota
    // keeps pointing to the person. The grupos row below repeats this for an inactive condominium.
    QTest::newRow("cotas")
        << "INSERT INTO cotas (id_imovel, id_responsavel, ativo) VALUES (1, 42, 0)"
        << "é responsável por cota de condomínio";
    QTest::newRow("lancamentos")
        << "INSERT INTO lancamentos (competencia, id_pessoa) VALUES ('2024-01', 42)"
        << "tem lançamentos";
    QTest::newRow("grupos") << "INSERT INTO grupos (nome, id_sindico, ativo) VALUES ('G', 42, 0)"
                            << "é síndico(a) de condomínio";
    // Buyer and broker share one sentence but are different columns of vendas. With a row for
    // each, a check that lost one of the two columns would fail here. The two crm rows do the same
    // for crm_interessados.
    QTest::newRow("vendas comprador")
        << "INSERT INTO vendas (id_imovel, id_comprador) VALUES (1, 42)"
        << "está numa venda (como comprador(a) ou corretor(a))";
    QTest::newRow("vendas corretor") << "INSERT INTO vendas (id_imovel, id_corretor) VALUES (1, 42)"
                                     << "está numa venda (como comprador(a) ou corretor(a))";
    QTest::newRow("contratos") << "INSERT INTO contratos (id_imovel, id_corretor) VALUES (1, 42)"
                               << "é corretor(a) de um contrato";
    QTest::newRow("anuncios") << "INSERT INTO anuncios (id_imovel, id_corretor) VALUES (1, 42)"
                              << "é corretor(a) de um anúncio";
    QTest::newRow("imoveis") << "INSERT INTO imoveis (identificacao, id_captador) VALUES ('x', 42)"
                             << "é captador(a) de um imóvel";
    QTest::newRow("crm corretor") << "INSERT INTO crm_interessados (id_corretor) VALUES (42)"
                                  << "está em Interessados (como corretor(a) ou cadastro de lá)";
    QTest::newRow("crm pessoa") << "INSERT INTO crm_interessados (id_pessoa) VALUES (42)"
                                << "está em Interessados (como corretor(a) ou cadastro de lá)";
    QTest::newRow("contas_pagar") << "INSERT INTO contas_pagar (id_pessoa) VALUES (42)"
                                  << "tem conta a pagar";
    QTest::newRow("contas_pagar_recorrentes")
        << "INSERT INTO contas_pagar_recorrentes (id_pessoa) VALUES (42)"
        << "tem conta a pagar recorrente";
    QTest::newRow("repasses")
        << "INSERT INTO repasses (competencia, id_contrato, id_pessoa) VALUES ('2024-01', 1, 42)"
        << "tem repasses";
    QTest::newRow("chamados") << "INSERT INTO chamados (id_imovel, id_solicitante) VALUES (1, 42)"
                              << "abriu chamado de conserto";
    QTest::newRow("nfse_notas") << "INSERT INTO nfse_notas (id_grupo, id_cota, id_pessoa, "
                                   "competencia, ambiente) VALUES (1, 1, 42, '2024-01', '2')"
                                << "tem nota fiscal";
    // This link has no id_pessoa column: it is the pair contexto = 'pessoa' and id_registro = 42.
    // The id alone is not enough, and semVinculoPodeApagar tests the opposite case with contexto
    // 'imovel'.
    QTest::newRow("documentos_emitidos")
        << "INSERT INTO documentos_emitidos (contexto, id_registro, nome_arquivo) VALUES "
           "('pessoa', 42, 'a.pdf')"
        << "tem documentos emitidos";
    QTest::newRow("avisos_log") << "INSERT INTO avisos_log (data_hora, tipo, canal, referencia, "
                                   "competencia, id_pessoa) VALUES ('2024-01-01', 'a', 'email', "
                                   "'r', '2024-01', 42)"
                                << "já recebeu avisos (o histórico ficaria sem dono)";
    // A revoked access still blocks, because the row goes on pointing to the person. That is why
    // the sentence sends the user to inactivation.
    QTest::newRow("portal_acessos (revogado)")
        << "INSERT INTO portal_acessos (id_acesso, id_pessoa, revogado) VALUES ('a1', 42, 1)"
        << "tem acesso ao portal (revogue e use Inativar)";
    QTest::newRow("credito_consultas")
        << "INSERT INTO credito_consultas (id, id_pessoa) VALUES (1, 42)"
        << "tem consultas de crédito (o histórico ficaria sem dono)";
}

// Asks the same question in both ways: for one person and for the whole set. A registered check
// carries a separate query for each way, as verificacaoDeOutroModulo shows, so one could be
// changed without the other; this test keeps them equal table by table.
void TestePessoasExclusao::motivo()
{
    QFETCH(QString, insercao);
    QFETCH(QString, motivo);
    Apoio::BancoTeste banco;
    QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
    QVERIFY(criarPessoaCompleta());
    QVERIFY(sql(insercao));
    // Starts as true so that the QVERIFY(!falhou) below proves the call wrote false, and did not
    // just leave the variable alone.
    bool falhou = true;
    QCOMPARE(Pessoas::motivoParaNaoExcluir(kPessoa, &falhou), motivo);
    QVERIFY(!falhou);
    // Outra pessoa não é atingida, e o conjunto dá o mesmo motivo.
    QCOMPARE(Pessoas::motivoParaNaoExcluir(kPessoa + 1), QString());
    QString falha;
    // The result maps a person's id to the reason. Someone without links has no entry at all, so
    // contains() is false for 43 while value() would give an empty text.
    const auto todos = Pessoas::motivosParaNaoExcluir(&falha);
    QVERIFY(falha.isEmpty());
    QCOMPARE(todos.value(kPessoa), motivo);
    QVERIFY(!todos.contains(kPessoa + 1));
}

void TestePessoasExclusao::semVinculoPodeApagar()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(criarPessoaCompleta());
    // Documento de outro contexto com o mesmo id não conta.
    QVERIFY(sql(QStringLiteral("INSERT INTO documentos_emitidos (contexto, id_registro, "
                               "nome_arquivo) VALUES ('imovel', 42, 'b.pdf')")));
    bool falhou = true;
    QCOMPARE(Pessoas::motivoParaNaoExcluir(kPessoa, &falhou), QString());
    QVERIFY(!falhou);
}

// Sem nada registrado, só o que é dos cadastros e de baixo impede.
void TestePessoasExclusao::semOsSubsistemasDeCima()
{
    // init has already registered the upper modules, so they are removed again here. The three
    // inserts that follow are the same ones that give a reason in motivo_data; an empty answer now
    // shows that those checks exist through registration alone.
    Referencias::limparRegistros();
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(criarPessoaCompleta());
    QVERIFY(sql(QStringLiteral("INSERT INTO vendas (id_imovel, id_comprador) VALUES (1, 42)")));
    QVERIFY(sql(QStringLiteral("INSERT INTO chamados (id_imovel, id_solicitante) VALUES (1, 42)")));
    QVERIFY(sql(QStringLiteral("INSERT INTO credito_consultas (id, id_pessoa) VALUES (1, 42)")));
    bool falhou = true;
    QCOMPARE(Pessoas::motivoParaNaoExcluir(kPessoa, &falhou), QString());
    QVERIFY(!falhou);
    // This check still answers with the registrations cleared, so it is built into the people's
    // records and does not come from a module.
    QVERIFY(sql(
        QStringLiteral("INSERT INTO lancamentos (competencia, id_pessoa) VALUES ('2024-01', 42)")));
    QCOMPARE(Pessoas::motivoParaNaoExcluir(kPessoa), QStringLiteral("tem lançamentos"));
}

// The sale goes in first and the ownership second, so the answer cannot come from insertion order:
// the order of the checks decides. There is no row for 42 in pessoas either, since the checks look
// just at the tables that point to the id.
void TestePessoasExclusao::donoVemAntesDaVenda()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(sql(QStringLiteral("INSERT INTO vendas (id_imovel, id_comprador) VALUES (1, 42)")));
    QVERIFY(sql(
        QStringLiteral("INSERT INTO imovel_proprietarios (id_imovel, id_pessoa) VALUES (1, 42)")));
    QCOMPARE(Pessoas::motivoParaNaoExcluir(kPessoa), QStringLiteral("é proprietário(a) de imóvel"));
}

void TestePessoasExclusao::verificacaoQueFalhaRecusa()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(criarPessoaCompleta());
    // Sem a tabela dos avisos a verificação não roda: recusa em vez de liberar.
    QVERIFY(sql(QStringLiteral("ALTER TABLE avisos_log RENAME TO avisos_log_fora")));
    // Starts as false here, the reverse of the tests that expect success, so that the call itself
    // has to report the failure.
    bool falhou = false;
    const QString motivo = Pessoas::motivoParaNaoExcluir(kPessoa, &falhou);
    QVERIFY(falhou);
    QVERIFY2(motivo.startsWith(QStringLiteral("Não foi possível verificar os vínculos: ")),
        qPrintable(motivo));
    // The table's name can only come from the database's own error, so this proves that the cause
    // reaches the message after the fixed beginning.
    QVERIFY(motivo.contains(QStringLiteral("avisos_log")));
    QString falha;
    // On failure the set comes back empty, which looks the same as nobody having links. A caller
    // has to read falha before trusting the set, or it would offer to delete everyone.
    QVERIFY(Pessoas::motivosParaNaoExcluir(&falha).isEmpty());
    QVERIFY(falha.startsWith(QStringLiteral("Não foi possível verificar os vínculos: ")));
}

// Spreads the links so that the two functions meet different cases: person 1 has two links, 2 and
// 3 share one sale, 4 has links in two modules, and 5 and 6 have none.
void TestePessoasExclusao::motivosDeTodosIguaisAosUmAUm()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    for (int i = 1; i <= 6; ++i)
        QVERIFY(sql(QStringLiteral("INSERT INTO pessoas (id, nome) VALUES (?, 'P')"), {i}));
    QVERIFY(sql(
        QStringLiteral("INSERT INTO lancamentos (competencia, id_pessoa) VALUES ('2024-01', 1)")));
    QVERIFY(sql(QStringLiteral("INSERT INTO contrato_pessoas (id_contrato, id_pessoa, papel) "
                               "VALUES (1, 1, 'locatario')")));
    QVERIFY(sql(QStringLiteral(
        "INSERT INTO vendas (id_imovel, id_comprador, id_corretor) VALUES (1, 2, 3)")));
    QVERIFY(
        sql(QStringLiteral("INSERT INTO portal_acessos (id_acesso, id_pessoa) VALUES ('x', 4)")));
    // Here 5 is the id of the consultation and 4 is the person, so person 5 stays without links.
    QVERIFY(sql(QStringLiteral("INSERT INTO credito_consultas (id, id_pessoa) VALUES (5, 4)")));
    QString falha;
    const auto todos = Pessoas::motivosParaNaoExcluir(&falha);
    // For 5 and 6 the comparison is between a missing entry, which value() returns as an empty
    // text, and the empty reason of the single question.
    for (int i = 1; i <= 6; ++i)
        QCOMPARE(todos.value(i), Pessoas::motivoParaNaoExcluir(i));
    // Person 1 got the lancamentos row before the contract row, yet the contract is the reason
    // given: with several links, the fixed order of the checks picks the sentence.
    QCOMPARE(todos.value(1), QStringLiteral("já esteve num contrato de locação"));
}

// The count of 5 before the call gives the final 0 its meaning; without it, a setup that inserted
// nothing would also pass.
void TestePessoasExclusao::excluirApagaAsQuatroTabelas()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(criarPessoaCompleta());
    QCOMPARE(linhasDaPessoa(), 5);
    QString erro;
    QVERIFY2(Pessoas::excluir(kPessoa, &erro), qPrintable(erro));
    QCOMPARE(linhasDaPessoa(), 0);
}

// The first answer is already old when the user confirms, so excluir has to check the links again
// by itself. Relying on what the screen heard would delete someone who has just entered a
// contract.
void TestePessoasExclusao::contratoDeOutraConexaoRecusaAExclusao()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(criarPessoaCompleta());
    // A tela pergunta e ouve que pode apagar...
    QCOMPARE(Pessoas::motivoParaNaoExcluir(kPessoa), QString());
    // ...e, antes da confirmação, outro computador põe a pessoa num contrato.
    {
        // The clone opens the same database under another connection name, standing for the second
        // computer. This needs a database that two connections can share; a plain in-memory SQLite
        // one would give the clone its own empty copy.
        QSqlDatabase outra = QSqlDatabase::cloneDatabase(
            QSqlDatabase::database(), QStringLiteral("outra_conexao"));
        QVERIFY2(outra.open(), qPrintable(outra.lastError().text()));
        QSqlQuery q(outra);
        QVERIFY(q.prepare(QStringLiteral("INSERT INTO contrato_pessoas (id_contrato, id_pessoa, "
                                         "papel) VALUES (7, ?, 'locatario')")));
        q.addBindValue(kPessoa);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        outra.close();
    }
    // Comes after the inner block because outra and q must be destroyed first: Qt warns that the
    // connection is still in use if objects built on it are alive when it is removed.
    QSqlDatabase::removeDatabase(QStringLiteral("outra_conexao"));
    QString erro;
    QVERIFY(!Pessoas::excluir(kPessoa, &erro));
    QVERIFY2(erro.contains(QStringLiteral("já esteve num contrato de locação")), qPrintable(erro));
    QCOMPARE(linhasDaPessoa(), 5);
    // The refusal must leave the other computer's link in place too, besides the person's five
    // rows.
    QCOMPARE(
        contar(QStringLiteral("contrato_pessoas"), QStringLiteral("id_pessoa = ?"), {kPessoa}), 1);
}

// Each row places the failure in a different dependent table, so the undoing is tested at three
// different points of the exclusion.
void TestePessoasExclusao::falhaNoMeioDaExclusaoNaoApagaNada_data()
{
    QTest::addColumn<QString>("tabela");
    QTest::newRow("pagamento") << "pessoas_pagamento";
    QTest::newRow("papeis") << "pessoa_papeis";
    QTest::newRow("foto") << "pessoa_foto";
}

void TestePessoasExclusao::falhaNoMeioDaExclusaoNaoApagaNada()
{
    QFETCH(QString, tabela);
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(criarPessoaCompleta());
    // The table's name goes in through arg because SQL does not accept a bound value in place of
    // an identifier. RAISE(ABORT) undoes just the statement that fired it and leaves the
    // transaction open in SQLite, so the deletes made before it come back only if excluir rolls
    // back.
    QVERIFY(sql(QStringLiteral("CREATE TRIGGER teste_falha BEFORE DELETE ON %1 BEGIN SELECT "
                               "RAISE(ABORT, 'falha de teste'); END")
                    .arg(tabela)));
    QString erro;
    QVERIFY(!Pessoas::excluir(kPessoa, &erro));
    QVERIFY2(erro.contains(QStringLiteral("falha de teste")), qPrintable(erro));
    QCOMPARE(linhasDaPessoa(), 5);
    // A transação foi desfeita: a conexão segue usável e sem transação aberta.
    QVERIFY(sql(QStringLiteral("DROP TRIGGER teste_falha")));
    // SQLite refuses a BEGIN inside an open transaction, so a rollback forgotten in the first call
    // would make this second one fail.
    QVERIFY(Pessoas::excluir(kPessoa, &erro));
    QCOMPARE(linhasDaPessoa(), 0);
}

// Reads the column straight from the table after each change, 0 and then 1. The closing count of 5
// shows that inactivating removes nothing.
void TestePessoasExclusao::inativarEReativar()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(criarPessoaCompleta());
    QString erro;
    QVERIFY(Pessoas::definirAtivo(kPessoa, false, &erro));
    QCOMPARE(
        ApoioPessoas::valor(QStringLiteral("SELECT ativo FROM pessoas WHERE id = 42")).toInt(), 0);
    QVERIFY(Pessoas::definirAtivo(kPessoa, true, &erro));
    QCOMPARE(
        ApoioPessoas::valor(QStringLiteral("SELECT ativo FROM pessoas WHERE id = 42")).toInt(), 1);
    QCOMPARE(linhasDaPessoa(), 5);
}

void TestePessoasExclusao::inativacaoQueFalhaAvisa()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(criarPessoaCompleta());
    QString erro;
    // An UPDATE that matches no row is not an error for the database. Person 43 does not exist, so
    // definirAtivo has to notice that nothing changed and say so, instead of reporting success.
    QVERIFY(!Pessoas::definirAtivo(kPessoa + 1, false, &erro));
    QVERIFY(!erro.isEmpty());
    // The trigger fires for updates that set the ativo column, which makes the failure a real
    // database error this time, unlike the missing person above.
    QVERIFY(sql(QStringLiteral("CREATE TRIGGER teste_falha BEFORE UPDATE OF ativo ON pessoas "
                               "BEGIN SELECT RAISE(ABORT, 'sem inativar'); END")));
    erro.clear();
    QVERIFY(!Pessoas::definirAtivo(kPessoa, false, &erro));
    QVERIFY(erro.contains(QStringLiteral("sem inativar")));
    QCOMPARE(
        ApoioPessoas::valor(QStringLiteral("SELECT ativo FROM pessoas WHERE id = 42")).toInt(), 1);
}

// Um módulo de cima registra a sua verificação para "pessoa": vale depois das
// do cadastro, uma a uma e no conjunto.
void TestePessoasExclusao::verificacaoDeOutroModulo()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(criarPessoaCompleta());
    // The table exists and already points to the person, but no check has been registered for it.
    // The empty reason just below confirms that a module's table counts only after its
    // registration.
    QVERIFY(sql(QStringLiteral("CREATE TABLE modulo_fichas (id_pessoa INTEGER)")));
    QVERIFY(sql(QStringLiteral("INSERT INTO modulo_fichas VALUES (?)"), {kPessoa}));
    QCOMPARE(Pessoas::motivoParaNaoExcluir(kPessoa), QString());
    // The first query takes the id in its placeholder and serves the question about one person.
    // The last one has no placeholder and lists the ids for the whole set. Both must describe the
    // same rows, or the two answers would differ.
    Referencias::registrarVerificacao(QStringLiteral("pessoa"),
        {QStringLiteral("SELECT COUNT(*) FROM modulo_fichas WHERE id_pessoa = ?"),
            QStringLiteral("tem ficha no módulo"),
            QStringLiteral("SELECT id_pessoa FROM modulo_fichas")});
    QCOMPARE(Pessoas::motivoParaNaoExcluir(kPessoa), QStringLiteral("tem ficha no módulo"));
    QString falha;
    QCOMPARE(Pessoas::motivosParaNaoExcluir(&falha).value(kPessoa),
        QStringLiteral("tem ficha no módulo"));
    QVERIFY(falha.isEmpty());
    // Antes dela, as do cadastro.
    QVERIFY(sql(QStringLiteral("INSERT INTO repasses (competencia, id_contrato, id_pessoa) VALUES "
                               "('2024-01', 1, ?)"),
        {kPessoa}));
    // The module's row is still there, so two reasons apply now and the built-in one wins over the
    // registered one.
    QCOMPARE(Pessoas::motivoParaNaoExcluir(kPessoa), QStringLiteral("tem repasses"));
    // Se ela não roda, recusa com a mesma forma das outras.
    QVERIFY(sql(QStringLiteral("DELETE FROM repasses")));
    // The repasses row had to go first: its reason comes earlier, and it would answer before the
    // broken check was reached.
    QVERIFY(sql(QStringLiteral("DROP TABLE modulo_fichas")));
    bool falhou = false;
    const QString motivo = Pessoas::motivoParaNaoExcluir(kPessoa, &falhou);
    QVERIFY(falhou);
    QVERIFY2(motivo.startsWith(Pessoas::prefixoFalhaVerificacao)
            && motivo.contains(QStringLiteral("modulo_fichas")),
        qPrintable(motivo));
    QVERIFY(Pessoas::motivosParaNaoExcluir(&falha).isEmpty());
    QVERIFY(falha.startsWith(Pessoas::prefixoFalhaVerificacao));
}

// With false the person and the module's note both disappear; with true the cascade reports
// failure and the 5 rows and the note all remain.
void TestePessoasExclusao::cascataDeOutroModulo_data()
{
    QTest::addColumn<bool>("cascataFalha");
    QTest::newRow("apaga junto") << false;
    QTest::newRow("falha desfaz tudo") << true;
}

// O que o módulo guarda da pessoa sai na mesma transação; se falha, nada sai.
void TestePessoasExclusao::cascataDeOutroModulo()
{
    QFETCH(bool, cascataFalha);
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(criarPessoaCompleta());
    QVERIFY(sql(QStringLiteral("CREATE TABLE modulo_notas (id_pessoa INTEGER)")));
    QVERIFY(sql(QStringLiteral("INSERT INTO modulo_notas VALUES (?)"), {kPessoa}));
    // The flag is captured by value, so the registered function holds its own copy and does not
    // depend on a local variable of this test.
    Referencias::registrarCascata(QStringLiteral("pessoa"), QStringLiteral("modulo"),
        [cascataFalha](qint64 id, QString* erro) {
            // The delete runs even in the failing case. The note found afterwards was therefore
            // brought back by the rollback, not spared by a skipped delete. This requires the
            // delete to use the same connection as the transaction of excluir.
            if (!sql(QStringLiteral("DELETE FROM modulo_notas WHERE id_pessoa = ?"), {id}))
                return false;
            if (cascataFalha && erro)
                *erro = QStringLiteral("o módulo não apagou");
            return !cascataFalha;
        });
    QString erro;
    QCOMPARE(Pessoas::excluir(kPessoa, &erro), !cascataFalha);
    const int esperado = cascataFalha ? 1 : 0;
    QCOMPARE(contar(QStringLiteral("modulo_notas"), QStringLiteral("id_pessoa = ?"), {kPessoa}),
        esperado);
    QCOMPARE(linhasDaPessoa(), cascataFalha ? 5 : 0);
    // Compares the whole text, not a part of it: the cascade's message must reach the caller of
    // excluir with nothing added.
    if (cascataFalha)
        QCOMPARE(erro, QStringLiteral("o módulo não apagou"));
}

// No widget is used here, so an application without a graphical interface is enough. The tests of
// the ficha need QTEST_MAIN.
QTEST_GUILESS_MAIN(TestePessoasExclusao)
#include "tst_pessoas_exclusao.moc"
