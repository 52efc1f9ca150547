/*
 * Builds databases at older schema versions, opens them so that the migration steps run, and
 * compares the outcome with a database created from scratch. The comparison works on text: linhas
 * flattens query rows into strings, retrato uses it to list columns and indexes, and retratoDoNovo
 * supplies the reference list. The tests seed old data through a callback given to
 * BancoAntigo::montar, before DbLocal::abrir migrates the file. Named connections serve for
 * looking at a file without migrating it, and each is closed and removed before the test goes on.
 */
#include "Apoio.h"
#include "BancoAntigo.h"
#include "DbLocal.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

namespace {

// Turns each row into one string with its fields joined by '|', so results compare as plain lists.
// A failing query gives a single "erro: ..." entry instead of an empty list, so a comparison
// against expected rows fails with the SQL message in view.
QStringList linhas(QSqlDatabase db, const QString& sql)
{
    QStringList r;
    QSqlQuery q(db);
    if (!q.exec(sql))
        return {QStringLiteral("erro: ") + q.lastError().text()};
    const int n = q.record().count();
    while (q.next()) {
        QStringList campos;
        // NULL is spelled out to keep it apart from an empty string: a row holding 1, NULL and ''
        // becomes "1|NULL|".
        for (int i = 0; i < n; ++i)
            campos.append(q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
        r.append(campos.join(QLatin1Char('|')));
    }
    return r;
}

// Colunas de cada tabela (nome, tipo, NOT NULL, padrão, chave), em ordem de
// nome, e os índices com suas colunas: o que um banco migrado e um novo
// precisam ter igual.
QStringList retrato(QSqlDatabase db)
{
    QStringList r;
    // Tables whose names start with sqlite_ belong to SQLite itself, such as sqlite_sequence, and
    // say nothing about the schema under test.
    const QStringList tabelas = linhas(db,
        QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
            "ORDER BY name"));
    for (const QString& t : tabelas) {
        QStringList colunas = linhas(db,
            QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk "
                           "FROM pragma_table_info('%1')")
                .arg(t));
        // ALTER TABLE ADD COLUMN puts the new column last, while a new database may declare it in
        // the middle. Sorting drops that difference in position, so only name, type, NOT NULL,
        // default and key count.
        colunas.sort();
        for (const QString& c : colunas)
            r.append(t + QLatin1Char('.') + c);
    }
    // Indexes that SQLite makes by itself for UNIQUE or PRIMARY KEY have a null sql and are left
    // out here. Name and table come back joined by one space, which the split below and the one in
    // ficaIgualAoNovo rely on: neither may contain spaces.
    for (const QString& i :
        linhas(db,
            QStringLiteral("SELECT name || ' ' || tbl_name FROM sqlite_master WHERE type = 'index' "
                           "AND sql IS NOT NULL ORDER BY name"))) {
        const QString nome = i.section(QLatin1Char(' '), 0, 0);
        // The line reads "índice", index name, table, then the columns in index order joined by
        // commas. They are not sorted, because the column order of an index is part of what it
        // does.
        r.append(QStringLiteral("índice ") + i + QLatin1Char(' ')
            + linhas(db, QStringLiteral("SELECT name FROM pragma_index_info('%1')").arg(nome))
                  .join(QLatin1Char(',')));
    }
    return r;
}

// O retrato de um banco novo feito só por criarTabelas.
QStringList retratoDoNovo(const QString& pasta)
{
    QStringList r;
    const QString nome = QStringLiteral("novo");
    {
        // The inner block destroys this handle before removeDatabase runs; Qt warns that the
        // connection is still in use when a handle outlives it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
        db.setDatabaseName(pasta + QStringLiteral("/novo.db"));
        QString erro;
        // If opening or creating fails, r stays empty, and the caller checks for that before using
        // the reference.
        if (db.open() && DbLocal::criarTabelas(db, &erro))
            r = retrato(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(nome);
    return r;
}

} // namespace

class TstBancoMigracoes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Version 1 is the starting point and has no step of its own, so the steps number one less
        // than the schema version. If this function fails, Qt Test runs none of the tests.
        QCOMPARE(DbLocal::passosMigracao().size(), DbLocal::versaoEsquema - 1);
        // Steps must come as 2, 3, 4 and so on. A gap, a repeat or a swapped pair fails at the
        // first wrong number, and with the count above the last step must be versaoEsquema.
        int esperado = 2;
        for (const DbLocal::PassoMigracao& p : DbLocal::passosMigracao())
            QCOMPARE(p.versao, esperado++);
    }

    // Um banco antigo, depois de aberto, tem as mesmas colunas (cada uma uma
    // vez, com o mesmo tipo e padrão) e os mesmos índices de um banco novo.
    void ficaIgualAoNovo_data()
    {
        QTest::addColumn<int>("versao");
        QTest::addColumn<QString>("colunaAdiantada"); // já presente antes do passo

        QTest::newRow("versão 1") << 1 << QString();
        QTest::newRow("versão 0") << 0 << QString();
        QTest::newRow("versão 13 que já tem imoveis.salas") << 13 << QStringLiteral("salas");
        QTest::newRow("versão 11 que já tem lancamentos.repassar")
            << 11 << QStringLiteral("repassar");
        QTest::newRow("versão 19") << 19 << QString();
        QTest::newRow("versão 20") << 20 << QString();
    }

    void ficaIgualAoNovo()
    {
        QFETCH(int, versao);
        QFETCH(QString, colunaAdiantada);

        Apoio::PastaTeste pasta;
        const QStringList novo = retratoDoNovo(pasta.raiz());
        QVERIFY(!novo.isEmpty());

        QString erro;
        const QString caminho = DbLocal::caminhoBanco();
        // The callback changes the old file before any migration. With "salas" at version 13, the
        // step that brings the column finds it already there, where a bare ALTER TABLE would stop
        // with a duplicate column error. An empty colunaAdiantada changes nothing and returns
        // true.
        QVERIFY2(BancoAntigo::montar(caminho, versao, &erro,
                     [&](QSqlDatabase& db) {
                         if (colunaAdiantada == QLatin1String("salas"))
                             return BancoAntigo::executar(db,
                                 QStringLiteral("ALTER TABLE imoveis ADD COLUMN "
                                                "salas INTEGER DEFAULT 0"));
                         if (colunaAdiantada == QLatin1String("repassar"))
                             return BancoAntigo::executar(db,
                                 QStringLiteral("ALTER TABLE lancamentos ADD "
                                                "COLUMN repassar INTEGER DEFAULT 1"));
                         return true;
                     }),
            qPrintable(erro));

        // O banco antigo de fato não tem o que os passos trazem.
        {
            const QString nome = QStringLiteral("conferir");
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
                db.setDatabaseName(caminho);
                QVERIFY(db.open());
                // Guards against a hollow pass: if the old file already matched the new one, the
                // final comparison would hold without any step having done its work.
                QVERIFY(retrato(db) != novo);
                db.close();
            }
            QSqlDatabase::removeDatabase(nome);
        }

        // Declared before the db handle below, so it is destroyed after it, and also when a failed
        // check returns early from the test.
        BancoAntigo::FecharAoSair fechar;
        QVERIFY2(DbLocal::abrir(&erro), qPrintable(erro));
        QCOMPARE(DbLocal::versaoAtual(), DbLocal::versaoEsquema);
        QSqlDatabase db = QSqlDatabase::database();

        // Só o esquema das tabelas da lista conta: as instalações de cada
        // início acrescentam tabelas e índices próprios.
        QStringList migrado;
        for (const QString& l : retrato(db)) {
            // Finds the table a line belongs to. An index line is split by spaces and its third
            // piece is the table; a column line such as "imoveis.salas|INTEGER|0|0|0" gives
            // "imoveis", the part before the first dot.
            const QString t = l.startsWith(QStringLiteral("índice "))
                ? l.section(QLatin1Char(' '), 2, 2)
                : l.section(QLatin1Char('.'), 0, 0);
            bool daLista = false;
            // The dot in the prefix makes the whole table name match, so "contas" would not be
            // taken for "contas_pagar". An additional index on a listed table is still kept and
            // makes the comparison below fail.
            for (const QString& n : novo)
                daLista |= n.startsWith(t + QLatin1Char('.'));
            if (daLista)
                migrado.append(l);
        }
        QCOMPARE(migrado, novo);

        // Rodar de novo os passos de coluna não muda nada.
        const QStringList depois = retrato(db);
        for (const DbLocal::PassoMigracao& p : DbLocal::passosMigracao()) {
            // Steps 5 and 19 work on data and have their own test, dadosDosPassos5e19. The others
            // must accept a database that already has what they bring.
            if (p.versao == 5 || p.versao == 19)
                continue;
            QVERIFY(db.transaction());
            QVERIFY2(p.operacao(db, &erro), qPrintable(erro));
            QVERIFY(db.commit());
        }
        QCOMPARE(retrato(db), depois);
    }

    void dadosDosPassos5e19_data()
    {
        QTest::addColumn<QString>("chavePrimeiraLinha");
        QTest::addColumn<QStringList>("contas");

        // Fields follow the order of sqlContas: group, name, type, key type, key, default, active.
        // Group 0 in the first row below stands for the office's own account.
        const QString condominio10
            = QStringLiteral("10|PIX do condomínio|pix|cnpj|12345678000199|1|1");
        const QString condominio13
            = QStringLiteral("13|PIX do condomínio|pix|aleatoria|abc-123|1|1");
        QTest::newRow("escritório com chave")
            << QStringLiteral("11122233344")
            << QStringList{
                   QStringLiteral("0|PIX|pix|cpf|11122233344|1|1"), condominio10, condominio13};
        // The second meu_cadastro row does have a key, yet no office account is expected: only the
        // first row counts, with no fallback to the next.
        QTest::newRow("primeira linha do escritório sem chave")
            << QString() << QStringList{condominio10, condominio13};
    }

    void dadosDosPassos5e19()
    {
        QFETCH(QString, chavePrimeiraLinha);
        QFETCH(QStringList, contas);

        Apoio::PastaTeste pasta;
        QString erro;
        // Runs while the file is at version 4. The statements are chained with &&, so the first
        // failure stops the rest and returns false. Dropping contas_recebimento ensures that the
        // accounts checked later come from the opening and not from the old file.
        auto dados = [&](QSqlDatabase& db) {
            QSqlQuery q(db);
            // The first row has id 3 rather than 1, so a step looking for a fixed id 1 would miss
            // it.
            q.prepare(QStringLiteral("INSERT INTO meu_cadastro (id, nome, pix_tipo, pix_chave) "
                                     "VALUES (3, 'Imobiliária', 'cpf', ?)"));
            q.addBindValue(chavePrimeiraLinha);
            return q.exec()
                && BancoAntigo::executar(db, QStringLiteral("DROP TABLE contas_recebimento"))
                && BancoAntigo::executar(db,
                    QStringLiteral("INSERT INTO meu_cadastro (id, nome, pix_tipo, pix_chave) "
                                   "VALUES (7, 'Outra', 'email', 'outra@exemplo.com')"))
                && BancoAntigo::executar(db,
                    QStringLiteral(
                        "INSERT INTO grupos (id, tipo, nome, pix_tipo, pix_chave) VALUES "
                        "(10, 'condominio', 'Residencial Ipê', 'cnpj', '12345678000199'), "
                        "(11, 'condominio', 'Sem chave', '', ''), "
                        "(12, 'predio', 'Edifício Aurora', 'cpf', '99988877766'), "
                        "(13, 'condominio', 'Jardim', 'aleatoria', 'abc-123')"))
                && BancoAntigo::executar(db,
                    QStringLiteral(
                        "INSERT INTO repasse_descontos (id, competencia, id_contrato, descricao) "
                        "VALUES (1, '2024-03', 1, 'IPTU 2024'), "
                        "(2, '2024-03', 1, 'Taxa de condomínio'), "
                        "(3, '2024-03', 1, 'Conserto do portão'), "
                        "(4, '2024-03', 1, 'IPTU'), "
                        "(5, '2024-03', 1, 'Água'), "
                        "(6, '2024-03', 1, 'Água'), "
                        "(7, '2024-03', 1, 'REPARO no telhado'), "
                        "(8, '2024-03', 1, 'manutenção do elevador')"))
                && BancoAntigo::executar(db,
                    QStringLiteral("INSERT INTO chamados (id, id_imovel, id_desconto) "
                                   "VALUES (1, 1, 4), (2, 1, 0)"))
                && BancoAntigo::executar(db,
                    QStringLiteral("INSERT INTO contas_pagar (id, descricao, "
                                   "id_desconto) VALUES (1, 'Água', 5)"))
                && BancoAntigo::executar(
                    db, QStringLiteral("INSERT INTO contratos (id, id_imovel) VALUES (1, 1)"));
        };
        QVERIFY2(BancoAntigo::montar(DbLocal::caminhoBanco(), 4, &erro, dados), qPrintable(erro));

        BancoAntigo::FecharAoSair fechar;
        QVERIFY2(DbLocal::abrir(&erro), qPrintable(erro));
        QSqlDatabase db = QSqlDatabase::database();
        const QString sqlContas
            = QStringLiteral("SELECT id_grupo, nome, tipo, pix_tipo, pix_chave, padrao, ativo "
                             "FROM contas_recebimento ORDER BY id");
        // Of the four groups, 10 and 13 are condominiums with a key and get an account. Group 11
        // has an empty key and group 12 is a "predio", so neither appears.
        QCOMPARE(linhas(db, sqlContas), contas);
        // A link outweighs the description: discount 4 says "IPTU" but chamado 1 points to it, so
        // it becomes "conserto". Discounts 5 and 6 are both "Água"; only 5 is linked, from
        // contas_pagar, so 6 ends as "outro". Rows 7 and 8 show that the words match in upper and
        // lower case, and the id_desconto 0 of chamado 2 matches nothing.
        QCOMPARE(linhas(db,
                     QStringLiteral("SELECT id || '=' || tipo FROM repasse_descontos "
                                    "ORDER BY id")),
            (QStringList{QStringLiteral("1=iptu"), QStringLiteral("2=condominio"),
                QStringLiteral("3=conserto"), QStringLiteral("4=conserto"),
                QStringLiteral("5=conserto"), QStringLiteral("6=outro"),
                QStringLiteral("7=conserto"), QStringLiteral("8=conserto")}));
        // Contrato que já existia recebe os padrões das colunas novas.
        QCOMPARE(linhas(db,
                     QStringLiteral("SELECT forma_aluguel, taxa_adm_pct, garantia_vence "
                                    "FROM contratos")),
            QStringList{QStringLiteral("vencido|10|")});

        // Abrir de novo não repete os passos de dados nem faz outra cópia.
        db = QSqlDatabase();
        // The local handle was emptied just above, so this test holds no reference to the default
        // connection when it is closed.
        BancoAntigo::fecharConexaoPadrao();
        QVERIFY2(DbLocal::abrir(&erro), qPrintable(erro));
        QCOMPARE(linhas(QSqlDatabase::database(), sqlContas), contas);
        QCOMPARE(QDir(DbLocal::pastaBackup()).entryList(QDir::Files).size(), 1);
    }

    // O passo 20 cria sozinho a tabela dos meses pulados, com o índice que
    // deixa um só por recorrente e mês, num banco v19 que não a tem.
    void passo20CriaOsMesesPulados()
    {
        Apoio::PastaTeste pasta;
        QString erro;
        const QString caminho = DbLocal::caminhoBanco();
        QVERIFY2(BancoAntigo::montar(caminho, 19, &erro,
                     [](QSqlDatabase& db) {
                         return BancoAntigo::executar(db,
                             QStringLiteral("INSERT INTO contas_pagar_recorrentes (id, descricao) "
                                            "VALUES (7, 'Internet')"));
                     }),
            qPrintable(erro));
        const QString nome = QStringLiteral("passo20");
        {
            // Opened directly and not through DbLocal::abrir, which would run the later steps too
            // and hide whether step 20 is enough by itself.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
            db.setDatabaseName(caminho);
            QVERIFY(db.open());
            const QString existe = QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE "
                                                  "name IN ('contas_pagar_puladas', "
                                                  "'contas_pagar_puladas_mes')");
            QCOMPARE(linhas(db, existe), QStringList{QStringLiteral("0")});
            // The second round meets the table and index already in place: the step must succeed
            // again and the count must stay at 2.
            for (int vez = 0; vez < 2; ++vez) {
                QVERIFY(db.transaction());
                QVERIFY2(DbLocal::migrarV20(db, &erro), qPrintable(erro));
                QVERIFY(db.commit());
                QCOMPARE(linhas(db, existe), QStringList{QStringLiteral("2")});
            }
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("INSERT INTO contas_pagar_puladas (id, id_recorrente, "
                                          "competencia) VALUES (1, 7, '2025-03')")));
            // The id differs from the first row, so the refusal comes from the repeated pair of
            // recurring bill 7 and month 2025-03, not from the primary key.
            QVERIFY(!q.exec(QStringLiteral("INSERT INTO contas_pagar_puladas (id, id_recorrente, "
                                           "competencia) VALUES (2, 7, '2025-03')")));
            QCOMPARE(linhas(db, QStringLiteral("SELECT descricao FROM contas_pagar_recorrentes")),
                QStringList{QStringLiteral("Internet")});
            // q outlives the close call below, so its statement is released first.
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(nome);
    }

    // O passo 25 enche a tabela da busca das pessoas de um banco v24: os
    // campos da busca e os algarismos do CPF/CNPJ e do celular, sem a
    // pontuação; dali em diante os gatilhos a acompanham.
    void passo25EncheABuscaDasPessoas()
    {
        Apoio::PastaTeste pasta;
        QString erro;
        const QString caminho = DbLocal::caminhoBanco();
        QVERIFY2(BancoAntigo::montar(caminho, 24, &erro,
                     [](QSqlDatabase& db) {
                         return BancoAntigo::executar(db,
                             QStringLiteral(
                                 "INSERT INTO pessoas (id, nome, cpf_cnpj, celular, email, "
                                 "cidade) VALUES (7, 'Ana', '123.456.789-09', '(49) 98888-1234', "
                                 "'a@x', 'Xaxim'), (8, 'Bia', NULL, '', '', '')"));
                     }),
            qPrintable(erro));
        const BancoAntigo::FecharAoSair fechar;
        QVERIFY2(DbLocal::abrir(&erro), qPrintable(erro));
        QSqlDatabase db = QSqlDatabase::database();
        // In SQL, joining text with NULL gives NULL for the whole row, hence the COALESCE for
        // Bia's missing CPF. The other fields have none, so "8|Bia|-||||" also proves that her two
        // digit columns are empty strings and not NULL.
        const QString busca = QStringLiteral(
            "SELECT id_pessoa || '|' || nome || '|' || COALESCE(cpf_cnpj, '-') || '|' || email || "
            "'|' || cidade || '|' || cpf_digitos || '|' || celular_digitos FROM pessoas_busca "
            "ORDER BY id_pessoa");
        QCOMPARE(linhas(db, busca),
            (QStringList{QStringLiteral("7|Ana|123.456.789-09|a@x|Xaxim|12345678909|49988881234"),
                QStringLiteral("8|Bia|-||||")}));
        // Mudada, nova e apagada depois: a busca acompanha.
        QSqlQuery q(db);
        // One change of each kind exercises the triggers: the update turns Ana's digits into
        // 1122223333, the delete removes Bia's row, and the insert without a phone gives Caio
        // empty phone digits.
        QVERIFY(
            q.exec(QStringLiteral("UPDATE pessoas SET celular = '(11) 2222-3333' WHERE id = 7")));
        QVERIFY(q.exec(QStringLiteral("DELETE FROM pessoas WHERE id = 8")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO pessoas (id, nome, cpf_cnpj) VALUES (9, 'Caio', "
                                      "'11.222.333/0001-81')")));
        QCOMPARE(linhas(db,
                     QStringLiteral("SELECT id_pessoa || '|' || cpf_digitos || '|' || "
                                    "celular_digitos FROM pessoas_busca ORDER BY id_pessoa")),
            (QStringList{
                QStringLiteral("7|12345678909|1122223333"), QStringLiteral("9|11222333000181|")}));
        q.finish();
    }

    void adicionarColunaSeFaltar()
    {
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QSqlDatabase db = QSqlDatabase::database();
        QString erro;
        // A column that already exists counts as success and nothing is added.
        QVERIFY(DbLocal::adicionarColunaSeFaltar(db, QStringLiteral("cfg_app"),
            QStringLiteral("valor"), QStringLiteral("INTEGER"), &erro));
        // O nome é comparado com caixa: "Valor" não é "valor", e o SQLite recusa.
        QVERIFY(!DbLocal::adicionarColunaSeFaltar(
            db, QStringLiteral("cfg_app"), QStringLiteral("Valor"), QStringLiteral("TEXT"), &erro));
        QVERIFY2(erro.contains(QLatin1String("duplicate column")), qPrintable(erro));
        QVERIFY(DbLocal::adicionarColunaSeFaltar(db, QStringLiteral("cfg_app"),
            QStringLiteral("nova"), QStringLiteral("TEXT DEFAULT 'x'"), &erro));
        // SQLite reports a default as the SQL text of its expression, so the quotes are part of
        // the expected value.
        QCOMPARE(linhas(db,
                     QStringLiteral("SELECT dflt_value FROM pragma_table_info('cfg_app') "
                                    "WHERE name = 'nova'")),
            QStringList{QStringLiteral("'x'")});
        // erro still holds the duplicate column message; without clearing it, the last check would
        // pass even if the call on the missing table reported nothing.
        erro.clear();
        QVERIFY(!DbLocal::adicionarColunaSeFaltar(
            db, QStringLiteral("nao_existe"), QStringLiteral("c"), QStringLiteral("TEXT"), &erro));
        QVERIFY(!erro.isEmpty());
    }
};

// Runs the tests under QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TstBancoMigracoes)
#include "tst_banco_migracoes.moc"
