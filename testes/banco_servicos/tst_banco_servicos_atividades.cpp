/*
 * Tests the activity log: what the database triggers record while someone is logged in, how the
 * log is described to the user, and how a deleted record is restored from it. A typical test opens
 * its own Apoio::BancoTeste, calls Atividades::entrou, changes rows with plain SQL and then reads
 * the atividades table or calls Atividades. Rows inserted before entrou leave no trace, which the
 * tests use to prepare data. Restoring uses the JSON snapshot kept in dados by the deletion row,
 * so several tests edit that column by hand to build special cases. The session row in
 * atividade_sessao decides whether the triggers write, and it must be active again after a
 * restore, whether it worked or not.
 */
#include "Apoio.h"
#include "Atividades.h"
#include "DbLocal.h"
#include "MudancasPendentes.h"
#include "ServicosTeste.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace {

// A lixeira e o histórico lidos; a leitura que falha fica no log e dá a lista vazia.
QList<Atividades::Atividade> lixeira(int limite)
{
    bool ok = false;
    QString erro;
    const QList<Atividades::Atividade> l = Atividades::lixeira(limite, &ok, &erro);
    if (!ok)
        qWarning() << "lixeira não lida:" << erro;
    return l;
}

QList<Atividades::Atividade> doUsuario(const QString& login, int limite)
{
    bool ok = false;
    QString erro;
    const QList<Atividades::Atividade> l = Atividades::doUsuario(login, limite, &ok, &erro);
    if (!ok)
        qWarning() << "histórico não lido:" << erro;
    return l;
}

using ServicosTeste::valor;

// One row of the atividades table. The order of the members matters, because atividades() fills
// them by position from its SELECT, with registro last.
struct Linha
{
    QString login, computador, acao, tabela, rotulo, colunas, dados;
    qint64 registro = 0;
};

// Reads the whole log in insertion order. It sorts by rowid because several rows can carry the
// same time, and the tests address them as a[0], a[1] and so on.
QList<Linha> atividades()
{
    QList<Linha> lista;
    QSqlQuery q("SELECT login, computador, acao, tabela, rotulo, colunas, dados, registro FROM "
                "atividades ORDER BY rowid");
    while (q.next())
        lista.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
            q.value(3).toString(), q.value(4).toString(), q.value(5).toString(),
            q.value(6).toString(), q.value(7).toLongLong()});
    return lista;
}

// Runs a preparation command. A failure marks the running test as failed, with the command and the
// database message, but QFAIL returns only from this helper, so the caller's next lines still run.
void sql(const QString& comando)
{
    QString erro;
    if (!ServicosTeste::sql(comando, &erro))
        QFAIL(qPrintable(comando + ": " + erro));
}

// Lists each trigger as its name followed by its SQL, so comparing two lists also reveals a
// changed body. GLOB takes the underscore literally, while LIKE would treat it as a wildcard.
QStringList gatilhosAtividade()
{
    QStringList lista;
    QSqlQuery q("SELECT name || ' ' || sql FROM sqlite_master WHERE type = 'trigger' AND name GLOB "
                "'atividade_*' ORDER BY name");
    while (q.next())
        lista << q.value(0).toString();
    return lista;
}

// Returns the id of the newest log row with this action, which is the key Atividades::restaurar
// expects. The result is empty when there is no such row or the query fails.
QString idDaUltima(const QString& acao)
{
    QSqlQuery q;
    q.prepare("SELECT id FROM atividades WHERE acao = ? ORDER BY rowid DESC LIMIT 1");
    q.addBindValue(acao);
    return q.exec() && q.next() ? q.value(0).toString() : QString();
}

} // namespace

// Each slot is an independent test on a database of its own, and a slot ending in _data supplies
// the rows for the slot of the same name. The order of the slots therefore carries no meaning.
class TesteAtividades : public QObject
{
    Q_OBJECT

private slots:
    void nadaAntesDeEntrar();
    void sessaoRegistraMudancas();
    void tabelasSemRotuloOuSemDados();
    void meuCadastroSoEscritorio();
    void imovelGuardaProprietarios();
    void instalarDuasVezes();
    void migrarAcrescentaDados();
    void colunaIgnorada_data();
    void colunaIgnorada();
    void descricoes();
    void lixeiraEHistorico();
    void historicoUsaIndice();
    void restaurarPessoa();
    void restaurarImovelComDonos_data();
    void restaurarImovelComDonos();
    void restaurarImovelDonoRecusadoDesfazTudo();
    void restaurarUsuarioComLoginReusado();
    void restaurarRecusas();
    void restaurarSemSessaoNaoMexeNoLog();
};

// Before a login neither an explicit registrar nor the triggers may write. pausar(false) is
// included because it is the call that turns recording back on, and without a login it must leave
// ativo at 0.
void TesteAtividades::nadaAntesDeEntrar()
{
    Apoio::BancoTeste banco;
    QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
    Atividades::registrar("entrou");
    Atividades::pausar(false); // sem login não liga nada
    sql("INSERT INTO pessoas (id, nome) VALUES (1, 'Ana')");
    sql("UPDATE pessoas SET nome = 'Bia' WHERE id = 1");
    sql("DELETE FROM pessoas WHERE id = 1");
    QCOMPARE(atividades().size(), 0);
    QCOMPARE(valor("SELECT ativo FROM atividade_sessao WHERE id = 1").toInt(), 0);
}

// Follows one session from login to logout. Of all the commands, five leave a row: the login, the
// insert, one update, the delete and the logout.
void TesteAtividades::sessaoRegistraMudancas()
{
    Apoio::BancoTeste banco;
    QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
    Atividades::entrou("maria", "balcao");
    sql("INSERT INTO pessoas (id, nome, email) VALUES (7, 'Ana', 'a@x.br')");
    sql("UPDATE pessoas SET criado_em = '2024-01-01 10:00:00' WHERE id = 7"); // ignorada
    sql("UPDATE pessoas SET nome = 'Ana' WHERE id = 7"); // nada mudou
    // nome is listed in the SET but keeps its value, so the log must name only cpf_cnpj and email.
    sql("UPDATE pessoas SET email = 'b@x.br', cpf_cnpj = '1', nome = 'Ana' WHERE id = 7");
    // The paused update is not logged, but it does change the row, which is why the later deletion
    // carries the label "Pausada".
    Atividades::pausar(true);
    sql("UPDATE pessoas SET nome = 'Pausada' WHERE id = 7");
    Atividades::pausar(false);
    sql("DELETE FROM pessoas WHERE id = 7");
    // Logging out writes its own row first and then stops the recording, so the insert that
    // follows is not logged.
    Atividades::saiu();
    sql("INSERT INTO pessoas (id, nome) VALUES (8, 'Depois')");

    const QList<Linha> a = atividades();
    QCOMPARE(a.size(), 5);
    QCOMPARE(a[0].acao, QStringLiteral("entrou"));
    QCOMPARE(a[0].login, QStringLiteral("maria"));
    QCOMPARE(a[0].computador, QStringLiteral("balcao"));
    QCOMPARE(a[0].tabela, QString());
    QCOMPARE(a[1].acao, QStringLiteral("incluiu"));
    QCOMPARE(a[1].tabela, QStringLiteral("pessoas"));
    QCOMPARE(a[1].registro, 7);
    QCOMPARE(a[1].rotulo, QStringLiteral("Ana"));
    QCOMPARE(a[1].login, QStringLiteral("maria"));
    QCOMPARE(a[1].computador, QStringLiteral("balcao"));
    QCOMPARE(a[2].acao, QStringLiteral("alterou"));
    QCOMPARE(a[2].colunas, QStringLiteral("cpf_cnpj,email"));
    QCOMPARE(a[3].acao, QStringLiteral("excluiu"));
    QCOMPARE(a[3].rotulo, QStringLiteral("Pausada"));
    const QJsonObject dados = QJsonDocument::fromJson(a[3].dados.toUtf8()).object();
    QCOMPARE(dados.value("id").toInteger(), 7);
    QCOMPARE(dados.value("email").toString(), QStringLiteral("b@x.br"));
    // criado_em is ignored when deciding whether a row changed, but the deletion snapshot must
    // still hold it or a restore would lose it.
    QCOMPARE(dados.value("criado_em").toString(), QStringLiteral("2024-01-01 10:00:00"));
    // Counts the real columns of the table, so the snapshot is held to the full row even when the
    // schema grows.
    QSqlQuery q("PRAGMA table_info(pessoas)");
    int colunas = 0;
    while (q.next())
        ++colunas;
    QCOMPARE(dados.size(), colunas);
    QCOMPARE(a[4].acao, QStringLiteral("saiu"));
    // Logging out leaves the login in the session row; only the recording stops.
    QCOMPARE(valor("SELECT login FROM atividade_sessao").toString(), QStringLiteral("maria"));
}

// Covers tables that are logged with less detail: contratos has neither label nor snapshot, and
// documentos_emitidos has a label but no snapshot. Both rows exist before the login, so the log
// holds only the login and the two deletions.
void TesteAtividades::tabelasSemRotuloOuSemDados()
{
    Apoio::BancoTeste banco;
    QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
    sql("INSERT INTO contratos (id, id_imovel) VALUES (12, 1)");
    sql("INSERT INTO documentos_emitidos (id, contexto, nome_arquivo, conteudo) VALUES (3, 'c', "
        "'a.pdf', x'01')");
    Atividades::entrou("maria", "balcao");
    sql("DELETE FROM contratos WHERE id = 12");
    // Only the BLOB column changes here, and that alone must not produce an "alterou" row.
    sql("UPDATE documentos_emitidos SET conteudo = x'02' WHERE id = 3"); // só BLOB
    sql("DELETE FROM documentos_emitidos WHERE id = 3");
    const QList<Linha> a = atividades();
    QCOMPARE(a.size(), 3);
    QCOMPARE(a[1].acao, QStringLiteral("excluiu"));
    QCOMPARE(a[1].tabela, QStringLiteral("contratos"));
    QCOMPARE(a[1].rotulo, QString());
    QCOMPARE(a[1].dados, QString());
    QCOMPARE(a[2].tabela, QStringLiteral("documentos_emitidos"));
    QCOMPARE(a[2].rotulo, QStringLiteral("a.pdf"));
    QCOMPARE(a[2].dados, QString());
}

// In meu_cadastro only some columns count as user changes. The first update touches four ignored
// columns and writes nothing; the second is logged, with the new name as its label.
void TesteAtividades::meuCadastroSoEscritorio()
{
    Apoio::BancoTeste banco;
    QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
    sql("INSERT INTO meu_cadastro (id, nome) VALUES (1, 'Imob')");
    Atividades::entrou("maria", "balcao");
    sql("UPDATE meu_cadastro SET token_api = 't', backup_ultimo_hash = 'h', id_sistema = 'S', "
        "inicio_uso = '2024-01-01' WHERE id = 1");
    sql("UPDATE meu_cadastro SET pix_chave = 'k', nome = 'Imob 2' WHERE id = 1");
    sql("DELETE FROM meu_cadastro");
    const QList<Linha> a = atividades();
    QCOMPARE(a.size(), 3);
    QCOMPARE(a[1].acao, QStringLiteral("alterou"));
    QCOMPARE(a[1].colunas, QStringLiteral("nome,pix_chave"));
    QCOMPARE(a[1].rotulo, QStringLiteral("Imob 2"));
    QCOMPARE(a[2].acao, QStringLiteral("excluiu"));
    // The deletion is logged without a snapshot, so the values of this table are not copied into
    // the log.
    QCOMPARE(a[2].dados, QString());
}

// Deleting a property must also save who owned it, because the owners live in another table. The
// snapshot keeps them under _proprietarios.
void TesteAtividades::imovelGuardaProprietarios()
{
    Apoio::BancoTeste banco;
    QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
    sql("INSERT INTO imoveis (id, identificacao) VALUES (4, 'Apto 101')");
    // The owner of property 5 is there to show that only the links of the deleted property are
    // saved: two entries, not three.
    sql("INSERT INTO imovel_proprietarios (id_imovel, id_pessoa, percentual) VALUES (4, 1, 60), "
        "(4, 2, 40), "
        "(5, 3, 100)");
    Atividades::entrou("maria", "balcao");
    sql("DELETE FROM imoveis WHERE id = 4");
    const QList<Linha> a = atividades();
    QCOMPARE(a.size(), 2);
    QCOMPARE(a[1].rotulo, QStringLiteral("Apto 101"));
    const QJsonObject dados = QJsonDocument::fromJson(a[1].dados.toUtf8()).object();
    const QJsonValue donos = dados.value("_proprietarios");
    // The owners may arrive as a real JSON array or as a text that contains one, and both forms
    // are accepted here.
    const QJsonArray lista = donos.isArray()
        ? donos.toArray()
        : QJsonDocument::fromJson(donos.toString().toUtf8()).array();
    QCOMPARE(lista.size(), 2);
    QCOMPARE(lista[0].toObject().value("id_pessoa").toInteger(), 1);
    QCOMPARE(lista[0].toObject().value("percentual").toDouble(), 60.0);
}

// Installing again must be harmless: the same triggers with the same SQL, the session closed and,
// once it is closed, no row written.
void TesteAtividades::instalarDuasVezes()
{
    Apoio::BancoTeste banco;
    QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
    const QStringList antes = gatilhosAtividade();
    // Opening the test database already installs the triggers. The minimum guards the comparison
    // further down, since two empty lists would also be equal.
    QVERIFY(antes.size() > 40);
    Atividades::entrou("maria", "balcao");
    QSqlDatabase db = QSqlDatabase::database();
    QString erro;
    QVERIFY2(Atividades::instalar(db, &erro), qPrintable(erro));
    QCOMPARE(gatilhosAtividade(), antes);
    // Instalar encerra a sessão anterior.
    QCOMPARE(valor("SELECT ativo || login FROM atividade_sessao").toString(), QStringLiteral("0"));
    // Com a sessão já encerrada, instalar de novo não escreve linha nenhuma.
    const qint64 mudancas = valor("SELECT total_changes()").toLongLong();
    // total_changes() adds up the rows changed on this connection, so an unchanged total shows
    // that not even the session row was rewritten.
    QVERIFY2(Atividades::instalar(db, &erro), qPrintable(erro));
    QCOMPARE(valor("SELECT total_changes()").toLongLong(), mudancas);
    // anuncios não tem coluna id: nenhum gatilho.
    QCOMPARE(valor("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name GLOB "
                   "'atividade_anuncios_*'")
                 .toInt(),
        0);
    // Cada tabela com id: inclusão, exclusão e alteração.
    for (const auto& par : Atividades::rotulosTabelas()) {
        if (par.first == "anuncios")
            continue;
        QSqlQuery q;
        // Counts by the table that owns the trigger, not by a name pattern, so a table whose name
        // begins like another's cannot add to its count.
        q.prepare("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ? AND "
                  "name GLOB "
                  "'atividade_*'");
        q.addBindValue(par.first);
        QVERIFY(q.exec() && q.next());
        // The table name is the failure message, since the loop would otherwise not tell which
        // table has the wrong number.
        QVERIFY2(q.value(0).toInt() == 3, qPrintable(par.first));
    }
}

// Rebuilds the log table in an older form, without the dados column and with a case-sensitive
// index on login, and expects migrar to bring both up to date.
void TesteAtividades::migrarAcrescentaDados()
{
    Apoio::BancoTeste banco;
    QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
    sql("DROP TABLE atividades");
    sql("CREATE TABLE atividades (id CHAR(32) PRIMARY KEY, em DATETIME DEFAULT '', login VARCHAR "
        "DEFAULT '', "
        "computador VARCHAR DEFAULT '', acao VARCHAR(10) DEFAULT '', tabela VARCHAR(40) DEFAULT "
        "'', "
        "registro INTEGER DEFAULT 0, rotulo VARCHAR DEFAULT '', colunas TEXT DEFAULT '')");
    sql("CREATE INDEX atividades_login ON atividades(login, em)");
    sql("INSERT INTO atividades (id, acao) VALUES ('a', 'entrou')");
    QSqlDatabase db = QSqlDatabase::database();
    QString erro;
    QVERIFY2(Atividades::migrar(db, &erro), qPrintable(erro));
    // The second call must find nothing left to do and still succeed; adding the column again
    // would be an error in SQLite.
    QVERIFY2(Atividades::migrar(db, &erro), qPrintable(erro));
    QCOMPARE(
        valor("SELECT COUNT(*) FROM pragma_table_info('atividades') WHERE name = 'dados'").toInt(),
        1);
    // The row that existed before the migration reads as having no snapshot.
    QCOMPARE(valor("SELECT dados FROM atividades").toString(), QString());
    // The index has to be rebuilt with NOCASE, because SQLite cannot use it for a comparison with
    // a different collation.
    QVERIFY(valor("SELECT sql FROM sqlite_master WHERE name = 'atividades_login'")
                .toString()
                .contains("NOCASE", Qt::CaseInsensitive));
    // Sem a tabela: nada a fazer.
    sql("DROP TABLE atividades");
    QVERIFY2(Atividades::migrar(db, &erro), qPrintable(erro));
}

// Each row isolates one naming rule: a suffix such as _em or _json, a prefix such as backup_ or
// ultimo_, a word such as token, or an exact name. The rows that expect false mark where a rule
// ends.
void TesteAtividades::colunaIgnorada_data()
{
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QString>("coluna");
    QTest::addColumn<bool>("ignorada");
    QTest::newRow("_em") << "pessoas"
                         << "criado_em" << true;
    QTest::newRow("_json") << "usuarios"
                           << "dados_json" << true;
    QTest::newRow("token") << "pessoas"
                           << "token_portal" << true;
    QTest::newRow("backup_") << "grupos"
                             << "backup_x" << true;
    QTest::newRow("ultimo_") << "contratos"
                             << "ultimo_reajuste" << true;
    QTest::newRow("ultima_") << "contratos"
                             << "ultima_leitura" << true;
    QTest::newRow("id_sistema") << "grupos"
                                << "id_sistema" << true;
    // The match is case-sensitive: criado_em is ignored, Criado_EM is not.
    QTest::newRow("caixa conta") << "pessoas"
                                 << "Criado_EM" << false;
    QTest::newRow("comum") << "pessoas"
                           << "nome" << false;
    QTest::newRow("emprego não termina em _em") << "pessoas"
                                                << "emprego" << false;
    QTest::newRow("escritório: nome") << "meu_cadastro"
                                      << "nome" << false;
    QTest::newRow("escritório: logotipo") << "meu_cadastro"
                                          << "logotipo" << false;
    QTest::newRow("escritório: inicio_uso") << "meu_cadastro"
                                            << "inicio_uso" << true;
    QTest::newRow("escritório: token_api") << "meu_cadastro"
                                           << "token_api" << true;
}

void TesteAtividades::colunaIgnorada()
{
    QFETCH(QString, tabela);
    QFETCH(QString, coluna);
    QFETCH(bool, ignorada);
    QCOMPARE(Atividades::colunaIgnorada(tabela, coluna), ignorada);
}

// Checks the sentences shown to the user, newest first. They are put together when the log is
// read, from the action, the table, the label and the column names, so rows written by hand are
// described in the same way.
void TesteAtividades::descricoes()
{
    Apoio::BancoTeste banco;
    QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
    sql("INSERT INTO contratos (id, id_imovel) VALUES (12, 1)");
    // The spaces around the description are there to be trimmed: the expected sentence shows
    // "Aluguel".
    sql("INSERT INTO lancamentos (id, competencia, id_pessoa, descricao) VALUES (30, '2024-05', 1, "
        "' Aluguel ')");
    Atividades::entrou("maria", "balcao");
    sql("INSERT INTO pessoas (id, nome) VALUES (7, 'Ana')");
    sql("UPDATE pessoas SET email = 'a@x.br', cpf_cnpj = '123' WHERE id = 7");
    sql("UPDATE pessoas SET tipo_pessoa = 'PJ' WHERE id = 7");
    sql("DELETE FROM pessoas WHERE id = 7");
    // contratos has no label, so the sentence falls back to the record number, "Contrato nº 12".
    sql("DELETE FROM contratos WHERE id = 12");
    // Linhas de outro computador / de versões antigas: rótulo vazio, colunas já fora da regra.
    sql("INSERT INTO atividades (id, em, login, acao, tabela, registro, rotulo, colunas) VALUES "
        "('x1', '2099-01-01 00:00:01', 'maria', 'alterou', 'lancamentos', 30, '', 'descricao'), "
        "('x2', '2099-01-01 00:00:02', 'maria', 'alterou', 'pessoas', 7, 'Ana', "
        "'criado_em,token_x'), "
        "('x3', '2099-01-01 00:00:03', 'maria', 'alterou', 'sync_ids', 1, '', '')");

    QStringList textos;
    // The login is stored as maria and asked for as MARIA, so the search must ignore case.
    for (const Atividades::Atividade& a : doUsuario("MARIA", 100))
        textos << a.descricao;
    // The rows dated 2099 come first. x1 has an empty label, so its name is looked up in
    // lancamentos; sync_ids has no friendly name and appears as it is; x2 is missing because both
    // of its columns are ignored.
    QCOMPARE(textos,
        QStringList({
            "alterou sync_ids",
            "alterou Lançamento \"Aluguel\" (descricao)",
            "excluiu Contrato nº 12",
            "excluiu Pessoa \"Ana\"",
            "alterou Pessoa \"Ana\" (tipo pessoa)",
            "alterou Pessoa \"Ana\" (CPF/CNPJ, e-mail)",
            "incluiu Pessoa \"Ana\"",
            "entrou no Vindara",
        }));
    // O limite vale para as linhas lidas: a de colunas ignoradas sai e sobram duas.
    const QList<Atividades::Atividade> lista = doUsuario("maria", 3);
    // With a limit of 3 the rows read are x3, x2 and x1. x2 is then dropped, which leaves x1 at
    // position 1.
    QCOMPARE(lista.size(), 2);
    QCOMPARE(lista[1].colunas, QStringLiteral("descricao"));
    QCOMPARE(lista[1].registro, 30);
    QCOMPARE(lista[1].computador, QString());
    QCOMPARE(lista[1].id, QStringLiteral("x1"));
    // valor_aluguel has a label of its own, with an added "do"; dia_de_vencimento shows the
    // general rule, which only turns underscores into spaces.
    QCOMPARE(Atividades::rotuloColuna("valor_aluguel"), QStringLiteral("valor do aluguel"));
    QCOMPARE(Atividades::rotuloColuna("dia_de_vencimento"), QStringLiteral("dia de vencimento"));
}

// The trash holds only deletions that can still be undone, while the history shows every deletion
// and marks those that can. The same data is read through both.
void TesteAtividades::lixeiraEHistorico()
{
    Apoio::BancoTeste banco;
    QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
    Atividades::entrou("Maria", "balcao");
    sql("INSERT INTO pessoas (id, nome) VALUES (1, 'Ana'), (2, 'Bia')");
    sql("INSERT INTO grupos (id, nome) VALUES (3, 'Edifício Sol')");
    sql("DELETE FROM pessoas");
    sql("DELETE FROM grupos");
    // Number 2 is in use again, so its deletion stays in the history but leaves the trash.
    sql("INSERT INTO pessoas (id, nome) VALUES (2, 'Bia de novo')"); // a 2 já voltou
    // Exclusão com dados numa tabela fora da lixeira.
    sql("INSERT INTO atividades (id, em, login, acao, tabela, registro, dados) VALUES "
        "('c1', '2000-01-01 00:00:00', 'maria', 'excluiu', 'contratos', 99, '{\"id\":99}')");

    QStringList naLixeira;
    for (const Atividades::Atividade& a : lixeira(500)) {
        QVERIFY(a.podeRestaurar);
        naLixeira << a.tabela + ":" + QString::number(a.registro);
    }
    // Sorted because this test is about which records appear, not about their order.
    naLixeira.sort();
    QCOMPARE(naLixeira, QStringList({"grupos:3", "pessoas:1"}));
    // O limite conta as linhas lidas, não as que ficam.
    QVERIFY(lixeira(1).size() <= 1);

    int excluidas = 0, restauraveis = 0;
    for (const Atividades::Atividade& a : doUsuario("maria", 1000)) {
        if (a.acao != "excluiu")
            continue;
        ++excluidas;
        restauraveis += a.podeRestaurar ? 1 : 0;
    }
    // The four deletions are people 1 and 2, group 3 and contract 99. Person 2 exists again and
    // contratos is not restorable, so two are left.
    QCOMPARE(excluidas, 4);
    QCOMPARE(restauraveis, 2);
    QCOMPARE(doUsuario("outra", 1000).size(), 0);
}

// O histórico de um login não pode varrer o registro inteiro, que nunca é podado.
void TesteAtividades::historicoUsaIndice()
{
    Apoio::BancoTeste banco;
    QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
    QSqlQuery q;
    // The plan is requested for the statement spelled out here. COLLATE NOCASE has to match the
    // collation of the index, otherwise SQLite could not search by login with it.
    q.prepare("EXPLAIN QUERY PLAN SELECT em, login, computador, acao, tabela, registro, colunas, "
              "rotulo, id, "
              "dados <> '' FROM atividades WHERE login = ? COLLATE NOCASE ORDER BY em DESC, rowid "
              "DESC LIMIT ?");
    q.addBindValue("maria");
    q.addBindValue(1000);
    QVERIFY(q.exec());
    // Column 3 of EXPLAIN QUERY PLAN is the readable description of each step.
    QString plano;
    while (q.next())
        plano += q.value(3).toString() + "\n";
    QVERIFY2(plano.contains("SEARCH atividades USING INDEX atividades_login (login=?)"),
        qPrintable(plano));
    // A temporary B-tree would mean a separate sort of all rows of that login before the LIMIT.
    // The index already delivers them by em and rowid.
    QVERIFY2(!plano.contains("TEMP B-TREE"), qPrintable(plano));
}

// Restores a person after the table has changed: values in the snapshot come back, a column added
// later takes its default, and a saved column that no longer exists is left out.
void TesteAtividades::restaurarPessoa()
{
    Apoio::BancoTeste banco;
    QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
    Atividades::entrou("maria", "balcao");
    // NULL and 0 are chosen on purpose, since a restore that skipped empty-looking values would
    // put the column defaults in their place.
    sql("INSERT INTO pessoas (id, nome, email, observacoes, avisar_email) VALUES (30000005, 'Ana', "
        "'a@x.br', "
        "NULL, 0)");
    sql("DELETE FROM pessoas WHERE id = 30000005");
    // Depois da exclusão: uma coluna nova na tabela e uma guardada que deixou de existir.
    sql("ALTER TABLE pessoas ADD COLUMN apelido VARCHAR DEFAULT 'sem'");
    sql("UPDATE atividades SET dados = json_set(dados, '$.coluna_velha', 1) WHERE acao = "
        "'excluiu'");
    // Capture is turned on only now, so the insert and the delete above are not counted and the
    // restore must account for the single 'i' found in sync_mudancas.
    DbLocal::ligarCaptura(true);
    const QString id = idDaUltima("excluiu");

    QString msg;
    QVERIFY(Atividades::restaurar(id, &msg));
    QCOMPARE(msg, QStringLiteral("\"Ana\" está de volta."));
    QSqlQuery p(
        "SELECT nome, email, observacoes IS NULL, avisar_email, apelido, typeof(id) FROM pessoas "
        "WHERE id = 30000005");
    QVERIFY(p.next());
    QCOMPARE(p.value(0).toString(), QStringLiteral("Ana"));
    QCOMPARE(p.value(1).toString(), QStringLiteral("a@x.br"));
    QCOMPARE(p.value(2).toInt(), 1);
    QCOMPARE(p.value(3).toInt(), 0);
    QCOMPARE(p.value(4).toString(), QStringLiteral("sem"));
    QCOMPARE(p.value(5).toString(), QStringLiteral("integer"));

    QStringList acoes;
    for (const Linha& l : atividades())
        acoes << l.acao;
    // The triggers must stay quiet while the row is inserted again; otherwise an "incluiu" would
    // appear beside "restaurou".
    QCOMPARE(acoes, QStringList({"entrou", "incluiu", "excluiu", "restaurou"}));
    const Linha r = atividades().last();
    QCOMPARE(r.tabela, QStringLiteral("pessoas"));
    QCOMPARE(r.registro, 30000005);
    QCOMPARE(r.rotulo, QStringLiteral("Ana"));
    QCOMPARE(r.login, QStringLiteral("maria"));
    // Recording must be active again after the restore, or later changes would go unlogged.
    QCOMPARE(valor("SELECT ativo FROM atividade_sessao").toInt(), 1);
    // Volta para os outros computadores como uma inclusão.
    QCOMPARE(valor("SELECT COUNT(*) FROM sync_mudancas WHERE tabela = 'pessoas' AND operacao = 'i'")
                 .toInt(),
        1);
    QCOMPARE(lixeira(500).size(), 0);

    // The deletion row is still in the log after the restore, so a second attempt is stopped
    // because the record exists.
    QVERIFY(!Atividades::restaurar(id, &msg));
    QCOMPARE(msg, QStringLiteral("Esse registro já está de volta."));
}

void TesteAtividades::restaurarImovelComDonos_data()
{
    QTest::addColumn<bool>("comoArray");
    QTest::newRow("donos como texto JSON") << false;
    QTest::newRow("donos como array") << true;
}

// Restores a property whose owner links changed after the deletion, with the saved owners in both
// of the forms they can take in the snapshot.
void TesteAtividades::restaurarImovelComDonos()
{
    QFETCH(bool, comoArray);
    Apoio::BancoTeste banco;
    QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
    // The empty name leads to the plain message "Restaurado.", without an empty pair of quotes.
    sql("INSERT INTO imoveis (id, identificacao) VALUES (4, '')");
    sql("INSERT INTO imovel_proprietarios (id_imovel, id_pessoa, percentual) VALUES (4, 1, 60), "
        "(4, 2, 40), "
        "(4, 3, 10)");
    Atividades::entrou("maria", "balcao");
    sql("DELETE FROM imoveis WHERE id = 4");
    // Only the link of person 1 remains, so the UPDATE that follows touches just that one.
    sql("DELETE FROM imovel_proprietarios WHERE id_imovel = 4 AND id_pessoa <> 1");
    sql("UPDATE imovel_proprietarios SET percentual = 55"); // já existe: fica como está
    // O dono 3 sem percentual.
    const QString donos
        = "[{\"id_pessoa\":1,\"percentual\":60},{\"id_pessoa\":2,\"percentual\":40},"
          "{\"id_pessoa\":3}]";
    QSqlQuery u;
    // json(?) stores the owners as an array inside dados, while a bare ? stores the same
    // characters as a text value.
    u.prepare(comoArray
            ? "UPDATE atividades SET dados = json_set(dados, '$._proprietarios', json(?)) "
              "WHERE acao = 'excluiu'"
            : "UPDATE atividades SET dados = json_set(dados, '$._proprietarios', ?) "
              "WHERE acao = 'excluiu'");
    u.addBindValue(donos);
    QVERIFY(u.exec());

    QString msg;
    QVERIFY(Atividades::restaurar(idDaUltima("excluiu"), &msg));
    QCOMPARE(msg, QStringLiteral("Restaurado."));
    QStringList lista;
    QSqlQuery q("SELECT id_pessoa || '=' || percentual FROM imovel_proprietarios WHERE id_imovel = "
                "4 ORDER BY "
                "id_pessoa");
    while (q.next())
        lista << q.value(0).toString();
    // Person 1 keeps the 55 already in the table, person 2 gets the saved 40, and person 3, saved
    // without a percentage, gets 100.
    QCOMPARE(lista, QStringList({"1=55", "2=40", "3=100"}));
    QCOMPARE(valor("SELECT identificacao FROM imoveis WHERE id = 4").toString(), QString());
    // A restauração não vira "incluiu" nem "alterou".
    QCOMPARE(
        valor("SELECT COUNT(*) FROM atividades WHERE acao IN ('incluiu', 'alterou')").toInt(), 0);
}

// Se um dono não volta, o imóvel também não: nada fica pela metade e a
// mensagem diz por quê.
void TesteAtividades::restaurarImovelDonoRecusadoDesfazTudo()
{
    Apoio::BancoTeste banco;
    QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
    sql("INSERT INTO imoveis (id, identificacao) VALUES (4, 'Sala 2')");
    sql("INSERT INTO imovel_proprietarios (id_imovel, id_pessoa, percentual) VALUES (4, 1, 60), "
        "(4, 2, 40)");
    Atividades::entrou("maria", "balcao");
    sql("DELETE FROM imoveis WHERE id = 4");
    sql("DELETE FROM imovel_proprietarios WHERE id_imovel = 4");
    sql("CREATE TRIGGER recusa_dono BEFORE INSERT ON imovel_proprietarios WHEN NEW.id_pessoa = 2 "
        "BEGIN SELECT RAISE(ABORT, 'dono recusado'); END");
    // Capture is on before the counts are taken, so any synchronization row left by the failed
    // restore would show as a difference.
    DbLocal::ligarCaptura(true);
    const int atividadesAntes = valor("SELECT COUNT(*) FROM atividades").toInt();
    const int mudancasAntes = Apoio::mudancasPendentes();

    QString msg;
    QVERIFY(!Atividades::restaurar(idDaUltima("excluiu"), &msg));
    QVERIFY2(msg.startsWith(QStringLiteral("Não consegui restaurar os proprietários do imóvel; "
                                           "nada foi restaurado: ")),
        qPrintable(msg));
    // The database's own reason must reach the user after the fixed sentence.
    QVERIFY2(msg.contains(QStringLiteral("dono recusado")), qPrintable(msg));
    QCOMPARE(valor("SELECT COUNT(*) FROM imoveis WHERE id = 4").toInt(), 0);
    QCOMPARE(valor("SELECT COUNT(*) FROM imovel_proprietarios").toInt(), 0);
    QCOMPARE(valor("SELECT COUNT(*) FROM atividades").toInt(), atividadesAntes);
    QCOMPARE(Apoio::mudancasPendentes(), mudancasAntes);
    // The failure path must also resume the recording that the restore had paused.
    QCOMPARE(valor("SELECT ativo FROM atividade_sessao").toInt(), 1);
    QVERIFY(!QSqlDatabase::database().transaction() || QSqlDatabase::database().rollback());

    // Sem a recusa, a mesma exclusão volta inteira.
    sql("DROP TRIGGER recusa_dono");
    // The failed attempt leaves the log entry as it was, so the same deletion can be restored once
    // the obstacle is gone.
    QVERIFY2(Atividades::restaurar(idDaUltima("excluiu"), &msg), qPrintable(msg));
    QCOMPARE(msg, QStringLiteral("\"Sala 2\" está de volta."));
    // The inner SELECT sorts the owners so that the joined text can be compared as a whole.
    QCOMPARE(valor("SELECT group_concat(id_pessoa || '=' || percentual) FROM (SELECT * FROM "
                   "imovel_proprietarios ORDER BY id_pessoa)")
                 .toString(),
        QStringLiteral("1=60,2=40"));
}

// The number 2 is free but the login is taken: joao and JOAO count as the same, so the row is
// refused and the user gets a sentence instead of the database error.
void TesteAtividades::restaurarUsuarioComLoginReusado()
{
    Apoio::BancoTeste banco;
    QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
    Atividades::entrou("admin", "balcao");
    sql("INSERT INTO usuarios (id, login, nome) VALUES (2, 'joao', 'João')");
    sql("DELETE FROM usuarios WHERE id = 2");
    sql("INSERT INTO usuarios (id, login, nome) VALUES (3, 'JOAO', 'Outro João')");
    DbLocal::ligarCaptura(true);
    const int atividadesAntes = valor("SELECT COUNT(*) FROM atividades").toInt();
    const int mudancasAntes = Apoio::mudancasPendentes();

    QString msg;
    QVERIFY(!Atividades::restaurar(idDaUltima("excluiu"), &msg));
    QCOMPARE(msg,
        QStringLiteral(
            "Já existe outro registro igual (o mesmo login, o mesmo lançamento...): não dá "
            "para restaurar este."));
    // Only the newer user remains: number 3 joined to its login gives "3JOAO".
    QCOMPARE(valor("SELECT group_concat(id || login) FROM usuarios").toString(),
        QStringLiteral("3JOAO"));
    QCOMPARE(valor("SELECT COUNT(*) FROM atividades").toInt(), atividadesAntes);
    QCOMPARE(Apoio::mudancasPendentes(), mudancasAntes);
    QCOMPARE(valor("SELECT ativo FROM atividade_sessao").toInt(), 1); // o registro voltou a valer
    QVERIFY(!QSqlDatabase::database().transaction() || QSqlDatabase::database().rollback());
}

// Goes through the refusals in turn: an unknown id, a row that is not a deletion, a deletion
// without a snapshot and one whose snapshot is not an object. Each has to return false with a
// message for the user.
void TesteAtividades::restaurarRecusas()
{
    Apoio::BancoTeste banco;
    QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
    Atividades::entrou("maria", "balcao");
    sql("INSERT INTO contratos (id, id_imovel) VALUES (12, 1)");
    sql("DELETE FROM contratos");
    sql("INSERT INTO pessoas (id, nome) VALUES (1, 'Ana')");
    sql("UPDATE atividades SET dados = 'não é json' WHERE acao = 'incluiu'");
    QString msg;
    QVERIFY(!Atividades::restaurar("nao-existe", &msg));
    QCOMPARE(msg, QStringLiteral("Não achei esse registro na lixeira."));
    QVERIFY(!Atividades::restaurar(idDaUltima("incluiu"), &msg)); // não é exclusão
    QCOMPARE(msg, QStringLiteral("Não achei esse registro na lixeira."));
    // At this point the newest deletion is the contract, whose row has an empty dados.
    QVERIFY(!Atividades::restaurar(idDaUltima("excluiu"), &msg));
    QCOMPARE(msg, QStringLiteral("Este tipo de registro ainda não pode ser restaurado."));
    sql("DELETE FROM pessoas");
    // "[1]" is valid JSON but not an object, so it has no column names to restore from.
    sql("UPDATE atividades SET dados = '[1]' WHERE acao = 'excluiu' AND tabela = 'pessoas'");
    QVERIFY(!Atividades::restaurar(idDaUltima("excluiu"), &msg));
    QCOMPARE(msg, QStringLiteral("Este tipo de registro ainda não pode ser restaurado."));
    // The message is optional: a null pointer must still give a plain false.
    QVERIFY(Atividades::restaurar(idDaUltima("excluiu"), nullptr) == false);
}

// Sem ninguém na sessão não entra linha "restaurou"; a de antes não pode ser mexida.
void TesteAtividades::restaurarSemSessaoNaoMexeNoLog()
{
    Apoio::BancoTeste banco;
    QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
    Atividades::entrou("maria", "balcao");
    sql("INSERT INTO pessoas (id, nome) VALUES (1, 'Ana'), (2, 'Bia')");
    sql("DELETE FROM pessoas WHERE id = 1");
    // The id is taken right after each deletion, because idDaUltima would return Bia's once both
    // are gone.
    const QString excluiuAna = idDaUltima("excluiu");
    sql("DELETE FROM pessoas WHERE id = 2");
    const QString excluiuBia = idDaUltima("excluiu");
    QString msg;
    // This restore happens within the session and writes the only "restaurou" row of the test.
    QVERIFY(Atividades::restaurar(excluiuAna, &msg));

    QSqlDatabase db = QSqlDatabase::database();
    QString erro;
    QVERIFY(Atividades::instalar(db, &erro)); // novo início: sessão vazia
    // Without a session the record still comes back, but nobody can be named in the log, so no row
    // is written.
    QVERIFY(Atividades::restaurar(excluiuBia, &msg));
    QCOMPARE(msg, QStringLiteral("\"Bia\" está de volta."));
    QSqlQuery q("SELECT registro, rotulo FROM atividades WHERE acao = 'restaurou'");
    QVERIFY(q.next());
    // The row still speaks of record 1, Ana. A restore that filled in the latest "restaurou" row
    // without checking that it had just created one would have turned it into Bia's.
    QCOMPARE(q.value(0).toLongLong(), 1);
    QCOMPARE(q.value(1).toString(), QStringLiteral("Ana"));
    QVERIFY(!q.next());
}

QTEST_GUILESS_MAIN(TesteAtividades)
#include "tst_banco_servicos_atividades.moc"
