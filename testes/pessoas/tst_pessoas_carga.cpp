// Leitura da ficha pela lógica: devolve os mesmos valores que a gravação recebe.
#include "Apoio.h"
#include "ApoioPessoas.h"
#include "Escritorio.h"
#include "Pessoas.h"

#include <QtTest>

using ApoioPessoas::sql;

namespace {

// Uma ficha completa como a tela monta (todas as chaves).
Pessoas::Valores ficha(const QVariantMap& mudancas)
{
    // Insertion order matters here, because a later insert under the same key replaces the earlier
    // value. Empty strings go in first so that the key exists even when a row does not mention it,
    // then the fixed defaults, and the row's own changes last. Bare keys are columns of the
    // record, '#' marks payment columns and '@' marks roles and their extras, so names from the
    // three groups cannot collide.
    Pessoas::Valores v;
    for (const QString& c : Pessoas::colunasDaFicha())
        v.insert(c, QString());
    v.insert(QStringLiteral("tipo_pessoa"), QStringLiteral("PF"));
    v.insert(QStringLiteral("avisar_email"), QStringLiteral("1"));
    v.insert(QStringLiteral("avisar_whats"), QStringLiteral("0"));
    for (const QString& c : Pessoas::colunasDePagamento())
        v.insert(QLatin1Char('#') + c, QString());
    v.insert(QStringLiteral("#fornecedor"), QStringLiteral("0"));
    for (const Pessoas::PapelManual& p : Pessoas::papeisManuais())
        v.insert(QLatin1Char('@') + p.codigo, QStringLiteral("0"));
    v.insert(QStringLiteral("@creci"), QString());
    v.insert(QStringLiteral("@oab"), QString());
    v.insert(QStringLiteral("@foto"), QString());
    v.insert(QStringLiteral("@foto_no_site"), QStringLiteral("0"));
    v.insert(QStringLiteral("@cadastro"), QStringLiteral("1"));
    // Running last lets a row override a default: {"tipo_pessoa", "PJ"} replaces the "PF" set
    // above. Values pass through toString(), since the record holds text.
    for (auto it = mudancas.cbegin(); it != mudancas.cend(); ++it)
        v.insert(it.key(), it.value().toString());
    return v;
}

} // namespace

// Round-trip tests for Pessoas::gravar and Pessoas::carregar. Each test opens its own BancoTeste
// before touching the data, so none depends on rows or schema changes prepared by another.
class TestePessoasCarga : public QObject
{
    Q_OBJECT

private slots:
    void leOQueGravou_data();
    void leOQueGravou();
    void papeisPeloCadastro();
    void pessoaQueNaoExiste();
    void leituraQueFalhaDizOErro();
};

// Rows carry only what differs from the defaults in ficha(), so a new row needs just the fields it
// is about.
void TestePessoasCarga::leOQueGravou_data()
{
    QTest::addColumn<QVariantMap>("campos");
    QTest::newRow("pessoa física completa")
        << QVariantMap{{"nome", "Ana Lima"}, {"cpf_cnpj", "529.982.247-25"}, {"rg_ie", "123"},
               {"nascimento", "01/05/1990"}, {"estado_civil", "casado(a)"}, {"profissao", "médica"},
               {"nacionalidade", "brasileira"}, {"cep", "88000-000"}, {"endereco", "Rua A"},
               {"nr", "10"}, {"complemento", "ap 2"}, {"bairro", "Centro"}, {"cidade", "Floripa"},
               {"uf", "SC"}, {"telefone", "(48) 3333-0000"}, {"celular", "(48) 99999-0000"},
               {"email", "ana@x.com"}, {"observacoes", "linha"}, {"avisar_whats", "1"}};
    QTest::newRow("empresa fornecedora com pix")
        << QVariantMap{{"tipo_pessoa", "PJ"}, {"nome", "Loja"}, {"cpf_cnpj", "11.222.333/0001-81"},
               {"#fornecedor", "1"}, {"#servico", "Encanador"}, {"#pix_tipo", "email"},
               {"#pix_chave", "loja@x.com"}, {"#banco", "001"}, {"#agencia", "1234"},
               {"#conta", "5678-9"}, {"#titular", "Outro"}, {"#titular_doc", "529.982.247-25"}};
    QTest::newRow("corretora com foto e advogada") << QVariantMap{{"nome", "Bia"},
        {"@corretor", "1"}, {"@creci", "12345-F"}, {"@advogado", "1"}, {"@oab", "SC 1"},
        {"@foto", "AAAA"}, {"@foto_no_site", "1"}, {"@socio", "1"}};
    // The value of @cadastro has to come back character for character, not reduced to the plain
    // "1" that ficha() sets by default.
    QTest::newRow("papéis automáticos marcados à mão")
        << QVariantMap{{"nome", "Caio"}, {"@cadastro", "M01001"}};
}

void TestePessoasCarga::leOQueGravou()
{
    QFETCH(QVariantMap, campos);
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    const Pessoas::Valores v = ficha(campos);
    // The record is saved under id 0 and then read back through g.id, the id reported by the save.
    const Pessoas::Gravacao g = Pessoas::gravar(0, v);
    // Person, payment and roles report errors separately, so gravou() is checked together with the
    // other two error texts.
    QVERIFY2(g.gravou() && g.erroPagamento.isEmpty() && g.erroPapeis.isEmpty(),
        qPrintable(g.erroPessoa + g.erroPagamento + g.erroPapeis));

    const Pessoas::Carga c = Pessoas::carregar(g.id);
    QVERIFY2(c.carregou(), qPrintable(c.erro));
    QVERIFY(c.existe);
    QVERIFY(c.ativo);
    // Comparing key by key lets a failure name the field that differs.
    for (auto it = v.cbegin(); it != v.cend(); ++it)
        QVERIFY2(c.valores.value(it.key()) == it.value(),
            qPrintable(it.key() + QStringLiteral(": ") + c.valores.value(it.key())));
    // value() gives an empty string for a missing key, so the loop above would accept a field that
    // was never returned. Comparing the key lists catches that, and also catches extra keys.
    QCOMPARE(c.valores.keys(), v.keys());

    // Gravar de novo o que leu não muda nada.
    QVERIFY(Pessoas::gravar(g.id, c.valores).gravou());
    QCOMPARE(Pessoas::carregar(g.id).valores, c.valores);
}

// Ana gets a role through a property registered in her name, not through a ticked box. The derived
// role shows up in papeisPeloCadastro, while the editable @cadastro value stays "1".
void TestePessoasCarga::papeisPeloCadastro()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Apoio::Escritorio::Gravador g;
    const qint64 ana = g.pessoa(QStringLiteral("Ana"));
    QVERIFY(g.imovel(0, QStringLiteral("Casa"), ana) > 0);
    QVERIFY(g.ok());
    // Deactivating her here shows that an inactive person is still loaded, with ativo false.
    QVERIFY(sql(QStringLiteral("UPDATE pessoas SET ativo = 0 WHERE id = ?"), {ana}));
    const Pessoas::Carga c = Pessoas::carregar(ana);
    QVERIFY2(c.carregou(), qPrintable(c.erro));
    QVERIFY(!c.ativo);
    QCOMPARE(c.papeisPeloCadastro, (QList<bool>{true, false, false, false, false}));
    QCOMPARE(c.valores.value(QStringLiteral("@cadastro")), QStringLiteral("1"));
}

// A missing person is not a read error: carregou() is true, existe is false and the values are
// empty.
void TestePessoasCarga::pessoaQueNaoExiste()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    const Pessoas::Carga c = Pessoas::carregar(99);
    QVERIFY(c.carregou());
    QVERIFY(!c.existe);
    QVERIFY(c.valores.isEmpty());
}

void TestePessoasCarga::leituraQueFalhaDizOErro()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    // The person row does exist, so the failure below can only come from the renamed table.
    QVERIFY(sql(QStringLiteral("INSERT INTO pessoas (id, nome) VALUES (1, 'Ana')")));
    QVERIFY(sql(QStringLiteral("ALTER TABLE pessoa_foto RENAME TO pessoa_foto_fora")));
    const Pessoas::Carga c = Pessoas::carregar(1);
    QVERIFY(!c.carregou());
    // existe is false after a failed read too, so callers must look at carregou() before
    // concluding that the person is missing.
    QVERIFY(!c.existe);
    QVERIFY2(c.erro.contains(QStringLiteral("pessoa_foto")), qPrintable(c.erro));
}

QTEST_MAIN(TestePessoasCarga)
#include "tst_pessoas_carga.moc"
