#include "Apoio.h"
#include "BancoAntigo.h"
#include "DbLocal.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

// O esquema de um banco novo conferido contra esquema_v21.txt, escrito à mão
// tabela por tabela: colunas (tipo, NOT NULL, padrão, chave), UNIQUE, COLLATE,
// AUTOINCREMENT, índices na ordem, e as linhas iniciais de itens_cobranca.
namespace {

// restricoes is kept as raw text and searched by substring later, so its wording must match what
// the test looks for, such as NOT NULL or COLLATE NOCASE. It is empty when the file has a dash.
struct ColunaEsperada
{
    QString nome, tipo, restricoes;
};

// colunas holds the names joined with a comma and a space, the same form colunasDoIndice returns,
// so the two compare as plain text. onde is the condition of a partial index, empty when there is
// none.
struct IndiceEsperado
{
    QString nome, colunas, onde;
    bool unico = false;
};

// chave is filled only by a separate key line. When it is empty, the primary key is taken from the
// restrictions of the columns.
struct TabelaEsperada
{
    QString nome;
    QList<ColunaEsperada> colunas;
    QStringList chave;
    QList<IndiceEsperado> indices;
};

// Reads line by line; a name in brackets opens a table and the lines after it belong to that table
// until the next one. The order of the file is kept, because creation order is checked against it.
// On failure it sets erro and returns an empty list; on success erro is left alone, so the caller
// must pass it empty.
QList<TabelaEsperada> lerEsperado(QString* erro)
{
    QList<TabelaEsperada> tabelas;
    QFile f(QFINDTESTDATA("esquema_v21.txt"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *erro = QStringLiteral("esquema_v21.txt não abriu");
        return {};
    }
    // Groups are the unique mark, the name, the columns and the condition. For example, "indice
    // unico: i_a (a, b) onde c = 1" gives i_a, "a, b" and "c = 1". The parentheses may be empty.
    static const QRegularExpression reIndice(
        QStringLiteral("^indice( unico)?: (\\w+) \\(([^)]*)\\)(?: onde (.+))?$"));
    const QStringList linhas = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (const QString& bruta : linhas) {
        const QString l = bruta.trimmed();
        if (l.isEmpty() || l.startsWith(QLatin1Char('#')))
            continue;
        if (l.startsWith(QLatin1Char('['))) {
            // Drops both brackets: "[pessoas]" has 9 characters, so 7 are taken from position 1.
            tabelas.append({l.mid(1, l.size() - 2), {}, {}, {}});
            continue;
        }
        if (tabelas.isEmpty()) {
            *erro = QStringLiteral("linha fora de tabela: ") + l;
            return {};
        }
        TabelaEsperada& t = tabelas.last();
        if (l.startsWith(QLatin1String("chave: ("))) {
            // The prefix has 8 characters and the closing parenthesis is one more. "chave: (a, b)"
            // has 13, so 4 are taken from position 8, giving "a, b", which splits into a and b.
            t.chave = l.mid(8, l.size() - 9).split(QStringLiteral(", "));
        } else if (const auto m = reIndice.match(l); m.hasMatch()) {
            // Group 1 takes part in the match only when the word unico is present, so its presence
            // alone sets the flag.
            t.indices.append({m.captured(2), m.captured(3), m.captured(4), m.hasCaptured(1)});
        } else {
            // Whatever is neither a key nor an index must be a column with exactly three fields. A
            // mistyped index line therefore ends here as an error instead of being skipped.
            const QStringList p = l.split(QStringLiteral(" | "));
            if (p.size() != 3) {
                *erro = QStringLiteral("linha inválida: ") + l;
                return {};
            }
            t.colunas.append(
                {p.at(0), p.at(1), p.at(2) == QLatin1String("-") ? QString() : p.at(2)});
        }
    }
    return tabelas;
}

// The result of exec is not looked at: a failing query yields an empty list, which then differs
// from any non-empty expectation.
QStringList lista(const QString& sql, int coluna = 0)
{
    QStringList r;
    QSqlQuery q;
    q.exec(sql);
    while (q.next())
        r.append(q.value(coluna).toString());
    return r;
}

// Nomes das colunas de um índice, separados por ", ".
QString colunasDoIndice(const QString& indice)
{
    // Field 2 of index_info is the column name. An indexed expression has no name there and comes
    // out as empty text.
    return lista(QStringLiteral("PRAGMA index_info(%1)").arg(indice), 2).join(QStringLiteral(", "));
}

// Takes the connection as a parameter because its callers use a named one. Sorting by name lets
// two snapshots be compared directly, and SQLite's own sqlite_sequence is included once it exists.
QStringList tabelasDe(QSqlDatabase& db)
{
    QStringList r;
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
    while (q.next())
        r.append(q.value(0).toString());
    return r;
}

// Conexão padrão num arquivo novo, sem DbLocal::abrir; removida no destrutor.
struct ConexaoPadrao
{
    QSqlDatabase db;
    explicit ConexaoPadrao(const QString& arquivo)
        : db(QSqlDatabase::addDatabase(QStringLiteral("QSQLITE")))
    {
        db.setDatabaseName(arquivo);
        db.open();
    }
    ~ConexaoPadrao()
    {
        db.close();
        // Qt expects no live handle when a connection is removed, so the member lets go of its own
        // first. Queries on this connection must be gone by then too.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
    }
};

} // namespace

class TstBancoEsquema : public QObject
{
    Q_OBJECT

private slots:
    // Walks the expected tables and looks each one up in the database, comparing columns by
    // position, then keys, unique columns, collation and indexes. A table missing from the text is
    // not noticed by that walk, hence the fixed totals checked first.
    void bancoNovoIgualAoEsperado()
    {
        QString erro;
        const QList<TabelaEsperada> esperado = lerEsperado(&erro);
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        // These totals catch tables or indexes lost from the text file, which would otherwise just
        // be checked less. They must change together with the schema.
        QCOMPARE(esperado.size(), 66);
        int indices = 0;
        for (const TabelaEsperada& t : esperado)
            indices += t.indices.size();
        QCOMPARE(indices, 64);

        // Só o esquema que criarTabelas escreve: as instalações de cada início
        // (registro de atividades, captura) mexem em índices e gatilhos seus.
        Apoio::PastaTeste pasta;
        ConexaoPadrao conexao(pasta.raiz() + QStringLiteral("/novo.db"));
        QVERIFY2(DbLocal::criarTabelas(conexao.db, &erro), qPrintable(erro));

        // As tabelas foram criadas na ordem da lista.
        QStringList nomesEsperados;
        for (const TabelaEsperada& t : esperado)
            nomesEsperados.append(t.nome);
        QStringList criadas;
        for (const QString& n : lista(QStringLiteral(
                 "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid"))) {
            // Leaves out tables that are not in the list, such as sqlite_sequence, so only the
            // relative order of the expected ones is compared.
            if (nomesEsperados.contains(n))
                criadas.append(n);
        }
        QCOMPARE(criadas, nomesEsperados);

        for (const TabelaEsperada& t : esperado) {
            const QString contexto = QStringLiteral("tabela ") + t.nome;
            QSqlQuery q;
            QVERIFY(q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(t.nome)));
            QStringList unicas, semCaixa;
            bool autoincremento = false;
            int i = 0;
            for (; q.next(); ++i) {
                // Must come before at(i), which requires a valid index. The opposite case, too few
                // columns, is caught after the loop by comparing i with the size.
                QVERIFY2(i < t.colunas.size(), qPrintable(contexto + " tem colunas a mais"));
                const ColunaEsperada& c = t.colunas.at(i);
                const QString onde = contexto + QStringLiteral(", coluna ") + c.nome;
                QCOMPARE(q.value(QStringLiteral("name")).toString(), c.nome);
                QVERIFY2(q.value(QStringLiteral("type")).toString() == c.tipo, qPrintable(onde));
                QVERIFY2(q.value(QStringLiteral("notnull")).toBool()
                        == c.restricoes.contains(QLatin1String("NOT NULL")),
                    qPrintable(onde));
                // The default is all the text after "DEFAULT ", so it has to come last in the
                // restrictions. In "NOT NULL DEFAULT 0" the word starts at 9 and 9 + 8 = 17 leaves
                // "0".
                const qsizetype d = c.restricoes.indexOf(QLatin1String("DEFAULT "));
                const QVariant padrao = q.value(QStringLiteral("dflt_value"));
                if (d < 0)
                    QVERIFY2(padrao.isNull(), qPrintable(onde));
                else
                    QVERIFY2(padrao.toString() == c.restricoes.mid(d + 8), qPrintable(onde));
                // SQLite numbers key columns from 1 and gives 0 to the others. With the key (a,
                // b), b has index 1 and becomes 2, while a column outside it gets -1 + 1 = 0.
                int pk = c.restricoes.contains(QLatin1String("PRIMARY KEY")) ? 1 : 0;
                if (!t.chave.isEmpty())
                    pk = int(t.chave.indexOf(c.nome)) + 1;
                QVERIFY2(q.value(QStringLiteral("pk")).toInt() == pk, qPrintable(onde));
                if (c.restricoes.contains(QLatin1String("UNIQUE")))
                    unicas.append(c.nome);
                if (c.restricoes.contains(QLatin1String("COLLATE NOCASE")))
                    semCaixa.append(c.nome);
                autoincremento |= c.restricoes.contains(QLatin1String("AUTOINCREMENT"));
            }
            QVERIFY2(i == t.colunas.size(), qPrintable(contexto + " tem colunas a menos"));

            const QString sql = lista(QStringLiteral("SELECT sql FROM sqlite_master WHERE "
                                                     "type = 'table' AND name = '%1'")
                                          .arg(t.nome))
                                    .value(0);
            // table_info does not report AUTOINCREMENT, so it is searched for in the stored CREATE
            // TABLE text.
            QVERIFY2(sql.contains(QLatin1String("AUTOINCREMENT")) == autoincremento,
                qPrintable(contexto));

            // UNIQUE de coluna vira um índice automático de origem "u".
            QStringList unicasNoBanco, semCaixaNoBanco;
            QSqlQuery li;
            QVERIFY(li.exec(QStringLiteral("PRAGMA index_list(%1)").arg(t.nome)));
            while (li.next()) {
                if (li.value(QStringLiteral("origin")).toString() != QLatin1String("u"))
                    continue;
                const QString indice = li.value(QStringLiteral("name")).toString();
                QSqlQuery xi;
                QVERIFY(xi.exec(QStringLiteral("PRAGMA index_xinfo(%1)").arg(indice)));
                while (xi.next()) {
                    // index_xinfo also lists the rowid that SQLite appends to the index, with key
                    // 0. Only real key columns count here.
                    if (xi.value(QStringLiteral("key")).toInt() != 1)
                        continue;
                    const QString coluna = xi.value(QStringLiteral("name")).toString();
                    unicasNoBanco.append(coluna);
                    if (xi.value(QStringLiteral("coll")).toString() == QLatin1String("NOCASE"))
                        semCaixaNoBanco.append(coluna);
                }
            }
            QVERIFY2(unicasNoBanco == unicas, qPrintable(contexto));
            // Collation is read only from UNIQUE indexes, so a column expected to have COLLATE
            // NOCASE must also be UNIQUE for the two lists to match.
            QVERIFY2(semCaixaNoBanco == semCaixa, qPrintable(contexto));

            // Índices criados pela lista, na ordem de criação.
            QStringList nomesIndices;
            for (const IndiceEsperado& e : t.indices)
                nomesIndices.append(e.nome);
            // Automatic indexes have a null sql, so this condition keeps just those made by an
            // explicit CREATE INDEX.
            QCOMPARE(lista(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' "
                                          "AND tbl_name = '%1' AND sql IS NOT NULL ORDER BY rowid")
                               .arg(t.nome)),
                nomesIndices);
            for (const IndiceEsperado& e : t.indices) {
                QCOMPARE(colunasDoIndice(e.nome), e.colunas);
                const QString sqlIndice = lista(QStringLiteral("SELECT sql FROM sqlite_master "
                                                               "WHERE name = '%1'")
                                                    .arg(e.nome))
                                              .value(0);
                QVERIFY2(sqlIndice.startsWith(e.unico ? QLatin1String("CREATE UNIQUE INDEX")
                                                      : QLatin1String("CREATE INDEX")),
                    qPrintable(sqlIndice));
                // The condition is compared as text at the end of the statement, so spacing and
                // case in the expected file matter.
                if (e.onde.isEmpty())
                    QVERIFY2(!sqlIndice.contains(QLatin1String(" WHERE ")), qPrintable(sqlIndice));
                else
                    QVERIFY2(sqlIndice.endsWith(QStringLiteral(" WHERE ") + e.onde),
                        qPrintable(sqlIndice));
            }
        }
    }

    // As pessoas em ordem de nome saem do índice da chave, sem ordenar na hora,
    // com ou sem o apelido da tabela; e a ordem é a da chave (acento e caixa não contam).
    void ordemDasPessoasPeloIndice()
    {
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        QVERIFY(Apoio::sql("INSERT INTO pessoas (id, nome) VALUES (1, 'bruno'), (2, ' Ana'), "
                           "(3, 'Álvaro'), (4, 'Élcio'), (5, 'carla')"));
        // SQLite uses an expression index only when the query's expression matches the indexed
        // one, so both the plain and the aliased spelling are tried.
        for (const QString& sql : {QStringLiteral("SELECT id, nome FROM pessoas ORDER BY ")
                     + DbLocal::chaveOrdenacao(QStringLiteral("nome")),
                 QStringLiteral("SELECT p.id, p.nome FROM pessoas p ORDER BY ")
                     + DbLocal::chaveOrdenacao(QStringLiteral("p.nome"))}) {
            QSqlQuery q;
            QVERIFY(q.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + sql));
            QStringList plano;
            while (q.next())
                plano << q.value(3).toString();
            QVERIFY2(plano.join(QLatin1Char('|')).contains(QLatin1String("pessoas_chave_nome")),
                qPrintable(plano.join(QLatin1Char('|'))));
            // SQLite mentions a temporary B-tree in the plan when it has to sort rows itself.
            QVERIFY2(!plano.join(QLatin1Char('|')).contains(QLatin1String("TEMP B-TREE")),
                qPrintable(plano.join(QLatin1Char('|'))));
            QVERIFY(q.exec(sql));
            QList<qint64> ids;
            while (q.next())
                ids << q.value(0).toLongLong();
            // Álvaro, Ana, bruno, carla, Élcio. The leading space in ' Ana' does not count either,
            // or id 2 would come before id 3.
            QCOMPARE(ids, (QList<qint64>{3, 2, 1, 5, 4}));
        }
    }

    void itensDeCobrancaIniciais()
    {
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        const QStringList esperado = {
            QStringLiteral("1|aluguel|Aluguel|1|1|1|1"),
            QStringLiteral("2|condominio|Condomínio|1|0|0|2"),
            QStringLiteral("3|fundo_reserva|Fundo de reserva|1|0|0|3"),
            QStringLiteral("4|iptu|IPTU|1|0|0|4"),
            QStringLiteral("5|agua|Água|1|0|0|5"),
            QStringLiteral("6|luz|Luz|1|0|0|6"),
            QStringLiteral("7|gas|Gás|1|0|0|7"),
            QStringLiteral("8|seguro|Seguro incêndio|0|0|0|8"),
            QStringLiteral("9|fianca|Seguro locatício (fiança)|0|0|0|9"),
            QStringLiteral("10|despesa|Despesa com o imóvel|1|0|0|10"),
            QStringLiteral("11|servico|Serviço / assistência|0|0|0|11"),
            QStringLiteral("12|multa|Multa / juros|1|1|1|12"),
            QStringLiteral("13|extra|Outro|1|0|0|13"),
        };
        // Joining with || gives null if any part is null, so a missing value in any column also
        // breaks the comparison.
        QCOMPARE(lista(QStringLiteral(
                     "SELECT id || '|' || codigo || '|' || nome || '|' || fica_com_proprietario "
                     "|| '|' || soma_nota_aluguel || '|' || base_taxa || '|' || ordem "
                     "FROM itens_cobranca ORDER BY id")),
            esperado);
        QCOMPARE(lista(QStringLiteral("SELECT COUNT(*) FROM itens_cobranca WHERE ativo = 1 "
                                      "AND alterado_em = ''")),
            QStringList{QStringLiteral("13")});
    }

    // Tabela que já existe fica como está, mesmo sem índice; as que faltam
    // são criadas inteiras.
    void tabelaExistenteFicaComoEsta()
    {
        Apoio::PastaTeste pasta;
        const QString nome = QStringLiteral("esquema");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
            db.setDatabaseName(pasta.raiz() + QStringLiteral("/existente.db"));
            QVERIFY(db.open());
            QVERIFY(BancoAntigo::executar(db,
                QStringLiteral(
                    "CREATE TABLE pessoas (id INTEGER PRIMARY KEY, "
                    "nome TEXT, cpf_cnpj TEXT, celular TEXT, email TEXT, cidade TEXT)")));
            QVERIFY(BancoAntigo::executar(db,
                QStringLiteral("CREATE TABLE itens_cobranca (id INTEGER PRIMARY "
                               "KEY, codigo TEXT, nome TEXT)")));
            QVERIFY(BancoAntigo::executar(db,
                QStringLiteral("INSERT INTO itens_cobranca VALUES (1, 'meu', "
                               "'Meu item')")));
            QString erro;
            QVERIFY2(DbLocal::criarTabelas(db, &erro), qPrintable(erro));
            // The two tables made by hand count among the 66. SQLite adds sqlite_sequence by
            // itself when the first AUTOINCREMENT table is created.
            QCOMPARE(tabelasDe(db).size(), 66 + 1); // + sqlite_sequence
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("PRAGMA table_info(pessoas)")));
            int colunas = 0;
            while (q.next())
                ++colunas;
            QCOMPARE(colunas, 6);
            QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = "
                                          "'pessoas_nome'")));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 0);
            QVERIFY(q.exec(QStringLiteral("SELECT group_concat(codigo) FROM itens_cobranca")));
            QVERIFY(q.next());
            // Only the row inserted by hand is there: the initial items are not added to a table
            // that already existed.
            QCOMPARE(q.value(0).toString(), QStringLiteral("meu"));
            // Uma segunda vez não muda nada nem falha.
            QVERIFY2(DbLocal::criarTabelas(db, &erro), qPrintable(erro));
            db.close();
        }
        // Runs after the inner block so that db and its queries are already destroyed.
        QSqlDatabase::removeDatabase(nome);
    }

    void falhaDesfazTudo_data()
    {
        // obstaculo runs right after table x is created, and inicioDoErro is the fixed part of the
        // expected message. Both rows rely on tables and indexes sharing one set of names in
        // SQLite.
        QTest::addColumn<QString>("obstaculo");
        QTest::addColumn<QString>("inicioDoErro");
        // Um índice com o nome da tabela 9 impede o CREATE TABLE dela.
        QTest::newRow("tabela") << QStringLiteral("CREATE INDEX vendas ON x(y)")
                                << QStringLiteral("Erro ao criar tabela vendas: ");
        // Uma tabela com o nome de um índice de lancamentos impede o índice.
        QTest::newRow("índice") << QStringLiteral("CREATE TABLE lanc_encargo (z)")
                                << QStringLiteral("Erro ao criar índice em lancamentos: ");
    }

    // Puts the obstacle in place, records the tables, lets criarTabelas fail halfway and requires
    // the same list afterwards. Anything created before the failure, sqlite_sequence included,
    // must be gone.
    void falhaDesfazTudo()
    {
        QFETCH(QString, obstaculo);
        QFETCH(QString, inicioDoErro);
        Apoio::PastaTeste pasta;
        const QString nome = QStringLiteral("esquema");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
            db.setDatabaseName(pasta.raiz() + QStringLiteral("/falha.db"));
            QVERIFY(db.open());
            QVERIFY(BancoAntigo::executar(db, QStringLiteral("CREATE TABLE x (y)")));
            QVERIFY(BancoAntigo::executar(db, obstaculo));
            const QStringList antes = tabelasDe(db);
            QString erro = QStringLiteral("intocado");
            QVERIFY(!DbLocal::criarTabelas(db, &erro));
            QVERIFY2(erro.startsWith(inicioDoErro), qPrintable(erro));
            // There must be more than the fixed prefix, so the message also carries a reason.
            QVERIFY(erro.size() > inicioDoErro.size());
            QCOMPARE(tabelasDe(db), antes);
            db.close();
        }
        QSqlDatabase::removeDatabase(nome);
    }
};

QTEST_GUILESS_MAIN(TstBancoEsquema)
#include "tst_banco_esquema.moc"
