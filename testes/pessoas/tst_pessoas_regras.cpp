// Papéis, filtro por papel, resumo dos vínculos, descrição e busca da escolha.
#include "Apoio.h"
#include "ApoioPessoas.h"
#include "Escritorio.h"
#include "OkExigido.h"
#include "Pessoas.h"

#include <QDate>
#include <QSet>
#include <QtTest>

using ApoioPessoas::sql;

namespace {

// Um escritório pequeno com uma pessoa para cada situação de papel.
struct Fixture
{
    // Person id by first name, filled in by montar(). The tests use these names in place of fixed
    // ids.
    QMap<QString, qint64> id;

    // Fills the database and returns false at the first SQL statement that fails, so callers wrap
    // it in QVERIFY. The ids it stores are what filtrar() results are compared with through ids().
    bool montar()
    {
        Apoio::Escritorio::Gravador g;
        for (const char* n : {"ana", "bia", "caio", "duda", "edu", "fabi", "gil", "hugo", "iris",
                 "juca", "leo", "mia", "nina", "otto"})
            id[QString::fromLatin1(n)] = g.pessoa(QString::fromLatin1(n));
        // Four units for four situations: 101 has an owner (Ana), 102 a running contract (Bia),
        // 103 a contract that is ended further down (Caio) and 104 the contract of Juca, who is
        // marked by hand.
        const qint64 predio = g.grupo(QStringLiteral("Aurora"));
        const qint64 imovelAna = g.imovel(predio, QStringLiteral("101"), id["ana"]);
        const qint64 imovelB = g.imovel(predio, QStringLiteral("102"));
        const qint64 imovelC = g.imovel(predio, QStringLiteral("103"));
        const qint64 imovelJ = g.imovel(predio, QStringLiteral("104"));
        const qint64 cBia = g.contrato(imovelB, id["bia"], 100000, QDate(2024, 1, 1));
        const qint64 cCaio = g.contrato(imovelC, id["caio"], 100000, QDate(2022, 1, 1));
        g.contrato(imovelJ, id["juca"], 100000, QDate(2024, 1, 1));
        // Checked before the plain SQL below, which binds the ids these writes returned.
        if (!g.ok())
            return false;
        const qint64 condominio = g.grupo(QStringLiteral("Ipê"), QStringLiteral("condominio"));
        Q_UNUSED(imovelAna);
        // The && chain stops at the first failure. It ends Caio's contract, makes Duda guarantor
        // on Bia's, gives Edu an active quota and Fabi an inactive one, makes Gil the síndico and
        // Hugo a supplier. In the last insert, Iris is marked by hand with a role, Juca and Leo by
        // hand without one, and Otto has the tenant row without the hand mark.
        return sql(QStringLiteral("UPDATE contratos SET situacao = 'encerrado' WHERE id = ?"),
                   {cCaio})
            && sql(QStringLiteral("INSERT INTO contrato_pessoas (id_contrato, id_pessoa, papel) "
                                  "VALUES (?, ?, 'fiador')"),
                {cBia, id["duda"]})
            && sql(QStringLiteral("INSERT INTO cotas (id, id_imovel, id_responsavel, ativo) VALUES "
                                  "(1, ?, ?, 1), (2, ?, ?, 0)"),
                {imovelB, id["edu"], imovelC, id["fabi"]})
            && sql(QStringLiteral("UPDATE grupos SET id_sindico = ? WHERE id = ?"),
                {id["gil"], condominio})
            && sql(QStringLiteral("INSERT INTO pessoas_pagamento (id_pessoa, fornecedor, servico) "
                                  "VALUES (?, 1, 'Encanador')"),
                {id["hugo"]})
            && sql(QStringLiteral("INSERT INTO pessoa_papeis (id_pessoa, papel, registro) VALUES "
                                  "(?, 'cadastro_manual', ''), (?, 'inquilino', ''), (?, "
                                  "'cadastro_manual', ''), (?, 'cadastro_manual', ''), (?, "
                                  "'corretor', '12345-F'), (?, 'inquilino', '')"),
                {id["iris"], id["iris"], id["juca"], id["leo"], id["mia"], id["otto"]});
    }

    // Runs the condition from Pessoas::filtroPorPapel the way a list would, appended to a query
    // over pessoas, and returns the ids found.
    QSet<qint64> filtrar(const QString& codigo, bool respeitar) const
    {
        QSet<qint64> achados;
        QString s = QStringLiteral("SELECT id FROM pessoas WHERE 1 = 1");
        // An empty condition means no filter: nothing is appended and everybody comes back.
        const QString cond = Pessoas::filtroPorPapel(codigo, respeitar);
        if (!cond.isEmpty())
            s += QStringLiteral(" AND ") + cond;
        QSqlQuery q;
        // A query that does not run returns -1, which is no person's id. With an empty set
        // instead, broken SQL would pass the "advogado" row, whose expected result is empty.
        if (!q.exec(s))
            return {-1};
        while (q.next())
            achados.insert(q.value(0).toLongLong());
        return achados;
    }

    // Turns names into ids. A name that montar() did not create gives 0, which the query does not
    // return, so a typing mistake in a data row makes the comparison fail.
    QSet<qint64> ids(const QStringList& nomes) const
    {
        QSet<qint64> s;
        for (const QString& n : nomes)
            s.insert(id.value(n));
        return s;
    }
};

} // namespace

// Tests of the rules in Pessoas without any window. Each test that reads data opens its own
// database, so tables renamed or columns removed by one test do not reach the next.
class TestePessoasRegras : public QObject
{
    Q_OBJECT

private slots:
    void listasDePapeis();
    void temPapelSoMarcasGuardadas();
    void registroDoPapel();
    void filtroPorPapel_data();
    void filtroPorPapel();
    void filtroSemCodigoConhecido();
    void vinculos_data();
    void vinculos();
    void vinculosDeTodosIguaisAosUmAUm();
    void vinculosQueNaoLeem_data();
    void vinculosQueNaoLeem();
    void descricao_data();
    void descricao();
    void descricaoQueNaoLe_data();
    void descricaoQueNaoLe();
    void buscaDaEscolha_data();
    void buscaDaEscolha();
    void escolhaComPapelVemPrimeiro();
};

void TestePessoasRegras::listasDePapeis()
{
    // The comparison covers the order as well as the codes.
    QCOMPARE(Pessoas::papeisAutomaticos(),
        QStringList({"proprietario", "inquilino", "fiador", "condomino", "sindico"}));
    QStringList manuais;
    for (const auto& p : Pessoas::papeisManuais())
        manuais << p.codigo;
    QCOMPARE(manuais, QStringList({"socio", "corretor", "funcionario", "advogado", "vistoriador"}));
    const auto opcoes = Pessoas::opcoesFiltroPapel();
    // Thirteen leaves room for "Todas", the five automatic roles, the supplier, the five manual
    // roles and "sem": 1 + 5 + 1 + 5 + 1. The positions checked below fit this: the first manual
    // role is at 7 and "sem" is last, at 12.
    QCOMPARE(opcoes.size(), 13);
    QCOMPARE(opcoes.first().first, QStringLiteral("Todas"));
    QCOMPARE(opcoes.at(7), qMakePair(QStringLiteral("Sócios da empresa"), QStringLiteral("socio")));
    QCOMPARE(
        opcoes.last(), qMakePair(QStringLiteral("Sem vínculos nem papéis"), QStringLiteral("sem")));
}

void TestePessoasRegras::temPapelSoMarcasGuardadas()
{
    Apoio::BancoTeste banco;
    QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
    Fixture f;
    QVERIFY(f.montar());
    QString erro;
    // Shortens the calls that must succeed. The failure cases below call temPapel directly,
    // because they need a plain bool to see it turn false.
    auto tem = [&f, &erro](const char* pessoa, const char* papel) {
        return Pessoas::temPapel(
            f.id[QString::fromLatin1(pessoa)], QString::fromLatin1(papel), OkExigido(), &erro);
    };
    // Fornecedor só pelos dados para pagar; uma linha "fornecedor" em papéis não conta.
    QVERIFY(tem("hugo", "fornecedor"));
    QVERIFY(
        sql(QStringLiteral("INSERT INTO pessoa_papeis (id_pessoa, papel) VALUES (?, 'fornecedor')"),
            {f.id["nina"]}));
    QVERIFY(!tem("nina", "fornecedor"));
    // Dona de imóvel no modo automático: o papel é derivado, não guardado.
    QVERIFY(!tem("ana", "proprietario"));
    QVERIFY(tem("iris", "inquilino"));
    QVERIFY(tem("mia", "corretor"));
    // Sem ler a marca, a resposta é a falha com o motivo, não "não tem".
    for (const auto& [tabela, pessoa, papel] :
        {std::tuple{"pessoas_pagamento", "hugo", "fornecedor"},
            std::tuple{"pessoa_papeis", "mia", "corretor"}}) {
        // arg() replaces both "%1", so pessoas_pagamento becomes pessoas_pagamento_fora. The
        // tables are not renamed back; each round asks for a role that depends on the table it has
        // just taken away.
        QVERIFY(sql(QStringLiteral("ALTER TABLE %1 RENAME TO %1_fora").arg(tabela)));
        // Starts as true, and the message starts empty, so that the checks prove this very call
        // reported the failure and not the round before.
        bool ok = true;
        erro.clear();
        QVERIFY(!Pessoas::temPapel(f.id[pessoa], papel, &ok, &erro));
        QVERIFY2(!ok, tabela);
        QVERIFY2(erro.startsWith(QStringLiteral("falta uma tabela no banco de dados")),
            qPrintable(erro));
    }
}

void TestePessoasRegras::registroDoPapel()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    // Three shapes of a stored registration: with spaces around it, empty and NULL. The first must
    // come back trimmed; the other two, and person 4 who has no row, give an empty text with a
    // successful read.
    QVERIFY(sql(
        QStringLiteral("INSERT INTO pessoa_papeis (id_pessoa, papel, registro) VALUES (1, "
                       "'corretor', '  12345-F '), (2, 'corretor', ''), (3, 'advogado', NULL)")));
    QString erro;
    QCOMPARE(Pessoas::registroDoPapel(1, QStringLiteral("corretor"), OkExigido(), &erro),
        QStringLiteral("12345-F"));
    QCOMPARE(
        Pessoas::registroDoPapel(2, QStringLiteral("corretor"), OkExigido(), &erro), QString());
    QCOMPARE(
        Pessoas::registroDoPapel(3, QStringLiteral("advogado"), OkExigido(), &erro), QString());
    QCOMPARE(
        Pessoas::registroDoPapel(4, QStringLiteral("corretor"), OkExigido(), &erro), QString());
    // Sem ler o registro, a resposta é a falha com o motivo, não "sem registro".
    QVERIFY(Apoio::tirarColuna(QStringLiteral("pessoa_papeis"), QStringLiteral("registro")));
    // The result is an empty text again, the same as for "no registration". What tells the two
    // apart is ok, which starts as true and must be turned off by the call.
    bool ok = true;
    QCOMPARE(Pessoas::registroDoPapel(1, QStringLiteral("corretor"), &ok, &erro), QString());
    QVERIFY(!ok);
    QVERIFY2(
        erro.startsWith(QStringLiteral("falta uma coluna no banco de dados")), qPrintable(erro));
}

void TestePessoasRegras::filtroPorPapel_data()
{
    QTest::addColumn<QString>("codigo");
    // True makes the filter obey the rows in pessoa_papeis; false makes it look at the data alone.
    // The two "inquilino" rows show the difference.
    QTest::addColumn<bool>("respeitar");
    QTest::addColumn<QStringList>("esperados");
    QTest::newRow("dono") << "proprietario" << true << QStringList{"ana"};
    // Nobody in the fixture is marked by hand as owner or taken out of it, so both modes find Ana
    // alone.
    QTest::newRow("dono sem marca") << "proprietario" << false << QStringList{"ana"};
    // Iris e Otto pela linha à mão; Juca (à mão, sem a linha) fica de fora
    // apesar do contrato; Caio só tem contrato encerrado.
    QTest::newRow("inquilino") << "inquilino" << true << QStringList{"bia", "iris", "otto"};
    // Ignoring the marks brings Juca back through his running contract and drops Iris and Otto,
    // whose tenancy exists just as a stored row.
    QTest::newRow("inquilino pelos dados") << "inquilino" << false << QStringList{"bia", "juca"};
    QTest::newRow("fiador") << "fiador" << true << QStringList{"duda"};
    QTest::newRow("condomino") << "condomino" << true << QStringList{"edu"};
    QTest::newRow("sindico") << "sindico" << true << QStringList{"gil"};
    QTest::newRow("fornecedor") << "fornecedor" << true << QStringList{"hugo"};
    QTest::newRow("fornecedor sem marca") << "fornecedor" << false << QStringList{"hugo"};
    QTest::newRow("corretor") << "corretor" << true << QStringList{"mia"};
    QTest::newRow("advogado") << "advogado" << true << QStringList{};
    // Leo is here although he has a row in pessoa_papeis: "cadastro_manual" is a mark, not a role.
    // Juca is not here, although the "inquilino" filter leaves him out too.
    QTest::newRow("sem") << "sem" << true << QStringList{"caio", "fabi", "leo", "nina"};
}

void TestePessoasRegras::filtroPorPapel()
{
    QFETCH(QString, codigo);
    QFETCH(bool, respeitar);
    QFETCH(QStringList, esperados);
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Fixture f;
    QVERIFY(f.montar());
    // Sets are compared, so the order in which the query returns people does not matter.
    QCOMPARE(f.filtrar(codigo, respeitar), f.ids(esperados));
}

void TestePessoasRegras::filtroSemCodigoConhecido()
{
    // These need no database: an unknown code must give an empty condition, which callers such as
    // filtrar() treat as no filter.
    QVERIFY(Pessoas::filtroPorPapel(QString(), true).isEmpty());
    QVERIFY(Pessoas::filtroPorPapel(QStringLiteral("xyz"), true).isEmpty());
    // The code is matched against the known ones and not pasted into the SQL, so text with a quote
    // in it ends up like any other unknown code.
    QVERIFY(Pessoas::filtroPorPapel(QStringLiteral("corretor' OR 1=1 --"), true).isEmpty());
}

void TestePessoasRegras::vinculos_data()
{
    QTest::addColumn<QString>("pessoa");
    QTest::addColumn<QString>("esperado");
    // A single property uses the singular. The plural, "3 imóveis", is checked in
    // vinculosDeTodosIguaisAosUmAUm.
    QTest::newRow("dona") << "ana"
                          << "proprietário(a) de 1 imóvel";
    QTest::newRow("inquilino(a)") << "bia"
                                  << "inquilino(a)";
    QTest::newRow("contrato encerrado") << "caio"
                                        << "";
    QTest::newRow("fiadora") << "duda"
                             << "fiador(a)";
    QTest::newRow("condômina") << "edu"
                               << "condômino(a)";
    QTest::newRow("cota inativa") << "fabi"
                                  << "";
    QTest::newRow("síndica") << "gil"
                             << "síndico(a)";
    // The service from pessoas_pagamento goes in parentheses after the role.
    QTest::newRow("fornecedora") << "hugo"
                                 << "fornecedor(a) (Encanador)";
    QTest::newRow("à mão") << "iris"
                           << "inquilino(a) (marcado à mão)";
    // À mão sem papel automático marcado: o contrato não aparece.
    QTest::newRow("à mão sem papel") << "juca"
                                     << "";
    // The registration is shown with the name of the council before it: CRECI for a broker and, in
    // the next test, OAB for a lawyer.
    QTest::newRow("corretora") << "mia"
                               << "corretor(a) (CRECI 12345-F)";
    QTest::newRow("nada") << "nina"
                          << "";
}

void TestePessoasRegras::vinculos()
{
    QFETCH(QString, pessoa);
    QFETCH(QString, esperado);
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Fixture f;
    QVERIFY(f.montar());
    QCOMPARE(Pessoas::vinculos(f.id.value(pessoa), OkExigido()), esperado);
}

// The text can be produced for one person or for everybody at once. This test keeps the two in
// step: a change in the wording or the rules of one must be made in the other.
void TestePessoasRegras::vinculosDeTodosIguaisAosUmAUm()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Fixture f;
    QVERIFY(f.montar());
    // Mais casos: vários imóveis, dois contratos, advogada e CRECI em outro papel.
    Apoio::Escritorio::Gravador g;
    const qint64 grupo = g.grupo(QStringLiteral("Bloco"));
    // Mia already has a broker row but no hand mark, so what is added here must appear as
    // automatic roles next to the stored one.
    for (int i = 0; i < 3; ++i)
        g.imovel(grupo, QStringLiteral("Sala %1").arg(i), f.id["mia"]);
    const qint64 a = g.imovel(grupo, QStringLiteral("Loja A"));
    const qint64 b = g.imovel(grupo, QStringLiteral("Loja B"));
    g.contrato(a, f.id["mia"], 1000, QDate(2024, 1, 1));
    g.contrato(b, f.id["mia"], 1000, QDate(2024, 1, 1));
    QVERIFY(g.ok());
    // The lawyer is inserted before the partner, yet the text expected below names the partner
    // first. That is the order of papeisManuais(), not of insertion.
    QVERIFY(sql(QStringLiteral("INSERT INTO pessoa_papeis (id_pessoa, papel, registro) VALUES (?, "
                               "'advogado', 'SC 12345'), (?, 'socio', 'X9')"),
        {f.id["nina"], f.id["nina"]}));
    // The number of contracts is written out here because there are two; with one contract, as for
    // Bia, the text is just "inquilino(a)".
    QCOMPARE(Pessoas::vinculos(f.id["mia"], OkExigido()),
        QStringLiteral("proprietário(a) de 3 imóveis, inquilino(a) em 2 contratos, corretor(a) "
                       "(CRECI 12345-F)"));
    QCOMPARE(Pessoas::vinculos(f.id["nina"], OkExigido()),
        QStringLiteral("sócio(a) da empresa (CRECI X9), advogado(a) (OAB SC 12345)"));

    const QHash<qint64, QString> todos = Pessoas::vinculosDeTodos(OkExigido());
    // Goes through the whole fixture, including Leo and Otto, who have no row in vinculos_data.
    // value() gives an empty text for an id that is not in the hash, so people without links may
    // be left out of it.
    for (auto it = f.id.cbegin(); it != f.id.cend(); ++it)
        QCOMPARE(todos.value(it.value()), Pessoas::vinculos(it.value(), OkExigido()));
}

void TestePessoasRegras::vinculosQueNaoLeem_data()
{
    QTest::addColumn<QString>("tabela");
    // One row for each table the links are read from. A new table read by vinculos() should get a
    // row here too.
    for (const char* t : {"imovel_proprietarios", "contrato_pessoas", "contratos", "cotas",
             "grupos", "pessoas_pagamento", "pessoa_papeis"})
        QTest::newRow(t) << QString::fromLatin1(t);
}

// Uma consulta que não roda não é "sem vínculo", nem de uma pessoa nem de todas.
void TestePessoasRegras::vinculosQueNaoLeem()
{
    QFETCH(QString, tabela);
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Fixture f;
    QVERIFY(f.montar());
    QVERIFY(sql(QStringLiteral("ALTER TABLE %1 RENAME TO %1_fora").arg(tabela)));
    bool ok = true;
    // Mia's broker row can still be read in most of these cases, but a partial text would look
    // complete. One failed query therefore empties the whole answer.
    QCOMPARE(Pessoas::vinculos(f.id["mia"], &ok), QString());
    QVERIFY(!ok);
    // Set back to true so that the second function has to report the failure by itself.
    ok = true;
    QVERIFY(Pessoas::vinculosDeTodos(&ok).isEmpty());
    QVERIFY(!ok);
}

void TestePessoasRegras::descricao_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("documento");
    QTest::addColumn<QString>("esperado");
    // Without a document there are no parentheses at all, just the name.
    QTest::newRow("sem documento") << "PF"
                                   << ""
                                   << "Fulano";
    QTest::newRow("cpf") << "PF"
                         << "123.456.789-09"
                         << "Fulano (CPF 123.456.789-09)";
    QTest::newRow("cnpj") << "PJ"
                          << "12.345.678/0001-95"
                          << "Fulano (CNPJ 12.345.678/0001-95)";
    // The type is compared exactly: lower case "pj" is not "PJ", and the document is labelled CPF.
    // The number is shown as stored, without a check of its length.
    QTest::newRow("tipo estranho") << "pj"
                                   << "123"
                                   << "Fulano (CPF 123)";
}

void TestePessoasRegras::descricao()
{
    QFETCH(QString, tipo);
    QFETCH(QString, documento);
    QFETCH(QString, esperado);
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(sql(QStringLiteral("INSERT INTO pessoas (id, nome, cpf_cnpj, tipo_pessoa) VALUES (7, "
                               "'Fulano', ?, ?)"),
        {documento, tipo}));
    bool ok = false;
    QCOMPARE(Pessoas::descricao(7, &ok), esperado);
    QVERIFY(ok);
    // Quem não existe leu certo e não tem descrição.
    for (const qint64 id : {8, 0}) {
        // Starts as false, the opposite of the failure tests, because here the call must set it to
        // true even though it finds nobody.
        ok = false;
        QCOMPARE(Pessoas::descricao(id, &ok), QString());
        QVERIFY(ok);
        // Id 0 means nobody was chosen and shows the caller's text. Id 8 is a choice whose person
        // does not exist, and shows nothing.
        QCOMPARE(Pessoas::descricaoNaTela(id, QStringLiteral("(nenhum)")),
            id > 0 ? QString() : QStringLiteral("(nenhum)"));
    }
    QCOMPARE(Pessoas::descricaoNaTela(7), esperado);
}

void TestePessoasRegras::descricaoQueNaoLe_data()
{
    QTest::addColumn<QString>("estrago");
    QTest::newRow("sem a tabela") << "ALTER TABLE pessoas RENAME TO pessoas_fora";
    // The table and the person are still there; one missing column is enough for the query to
    // fail, and that must count as a failure too.
    QTest::newRow("sem uma coluna")
        << "ALTER TABLE pessoas RENAME COLUMN tipo_pessoa TO tipo_pessoa_fora";
}

// Uma leitura que falha não passa por "a pessoa não existe".
void TestePessoasRegras::descricaoQueNaoLe()
{
    QFETCH(QString, estrago);
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    // The person does exist, so an empty description below can come from the failed read alone.
    QVERIFY(sql(QStringLiteral(
        "INSERT INTO pessoas (id, nome, cpf_cnpj, tipo_pessoa) VALUES (7, 'Fulano', '', 'PF')")));
    QVERIFY(sql(estrago));
    bool ok = true;
    QString erro;
    QCOMPARE(Pessoas::descricao(7, &ok, &erro), QString());
    QVERIFY(!ok);
    QVERIFY(!erro.isEmpty());
    // The caller's "(nenhum)" must not appear here: it would say that nobody was chosen, when
    // there is a person who could not be read.
    QCOMPARE(Pessoas::descricaoNaTela(7, QStringLiteral("(nenhum)")),
        QStringLiteral("(não foi possível ler a pessoa)"));
}

void TestePessoasRegras::buscaDaEscolha_data()
{
    QTest::addColumn<QString>("busca");
    QTest::addColumn<QStringList>("esperados");
    QTest::newRow("tudo") << "" << QStringList{"Ana Lima", "Bruno 12", "Carla", "Érico"};
    // Punctuation is ignored on both sides. "56.7" becomes 567, found in Ana's document
    // (12345678909) and in Carla's mobile (49956780000).
    QTest::newRow("documento e celular") << "56.7" << QStringList{"Ana Lima", "Carla"};
    QTest::newRow("só nome") << "ana" << QStringList{"Ana Lima"};
    // The text is matched with the name and its digits with the numbers. "bruno 12" finds Bruno by
    // name, and the 12 alone also finds Ana, whose document starts with 123.
    QTest::newRow("nome com número") << "bruno 12" << QStringList{"Ana Lima", "Bruno 12"};
    // SQLite's LIKE ignores case for ASCII letters and nothing more, so "erico" does not match
    // "Érico".
    QTest::newRow("acento não casa com LIKE") << "erico" << QStringList{};
}

void TestePessoasRegras::buscaDaEscolha()
{
    QFETCH(QString, busca);
    QFETCH(QStringList, esperados);
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    // Two more people called Ana match the name but must stay out: 5 is inactive, and 6 is the id
    // passed below as the one to leave out.
    QVERIFY(sql(QStringLiteral(
        "INSERT INTO pessoas (id, nome, cpf_cnpj, celular, ativo) VALUES "
        "(1, 'Ana Lima', '123.456.789-09', '', 1), (2, 'Bruno 12', '', '', 1), "
        "(3, 'Carla', '', '(49) 95678-0000', 1), (4, 'Érico', '', '', 1), "
        "(5, 'Ana Inativa', '123.456.789-09', '', 0), (6, 'Ana Excluída', '', '', 1)")));
    QStringList nomes;
    bool ok = false;
    for (const Pessoas::Escolha& e : Pessoas::buscarParaEscolha(busca, 6, QString(), &ok))
        nomes << e.nome;
    QVERIFY(ok);
    // Here the order counts: names come sorted, with "Érico" after "Carla".
    QCOMPARE(nomes, esperados);
}

void TestePessoasRegras::escolhaComPapelVemPrimeiro()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    // Mixed case and accents are on purpose. Sorted by character code the order would be Ana,
    // Carla, bruno, Ângela.
    QVERIFY(sql(QStringLiteral("INSERT INTO pessoas (id, nome) VALUES (1, 'Ana'), (2, 'bruno'), "
                               "(3, 'Carla'), (4, 'Ângela')")));
    // Carla's row goes in before bruno's, so the order expected below cannot come from insertion.
    QVERIFY(sql(QStringLiteral("INSERT INTO pessoa_papeis (id_pessoa, papel) VALUES (3, "
                               "'corretor'), (2, 'corretor')")));
    QStringList ordem;
    for (const Pessoas::Escolha& e :
        Pessoas::buscarParaEscolha(QString(), 0, QStringLiteral("corretor"), OkExigido()))
        ordem << e.nome + (e.temPapel ? QStringLiteral("*") : QString());
    // People who have the role come first, marked here with an asterisk, and each of the two
    // groups is in alphabetical order. Those without the role are still offered.
    QCOMPARE(ordem, QStringList({"bruno*", "Carla*", "Ana", "Ângela"}));
    ordem.clear();
    for (const Pessoas::Escolha& e :
        Pessoas::buscarParaEscolha(QString(), 0, QString(), OkExigido()))
        ordem << e.nome;
    // Without a role there is a single group, sorted without regard to accents or case.
    QCOMPARE(ordem, QStringList({"Ana", "Ângela", "bruno", "Carla"}));
}

// Starts without a graphical application, so a test that needs a widget does not belong in this
// file.
QTEST_GUILESS_MAIN(TestePessoasRegras)
#include "tst_pessoas_regras.moc"
