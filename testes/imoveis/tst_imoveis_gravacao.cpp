// A gravação de imóveis e grupos sem tela: partes dos proprietários, mês de
// entrega, a transação com os donos (uma falha no segundo desfaz o imóvel) e as
// regras do grupo (tipo, vencimento, planta do loteamento, cobrança).
#include "Apoio.h"
#include "CondominioConfig.h"
#include "Escritorio.h"
#include "Imoveis.h"
#include "ImoveisExtensoes.h"
#include "Loteamentos.h"
#include "OkExigido.h"
#include "Sql.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <limits>

using Donos = QList<Imoveis::Proprietario>;
// Stands outside the unnamed namespace because the macro specialises a Qt template, which cannot
// be done from inside another namespace.
Q_DECLARE_METATYPE(Donos)

namespace {

using Apoio::sql;
// A primeira coluna da primeira linha, com o id ligado.
QVariant valor(const QString& comando, qint64 id)
{
    return Apoio::valor(comando, {id});
}

// Drops the person ids so that a test can compare the shares alone, in table order. Order matters
// because the leftover hundredths of an equal split go to the first owner.
QList<double> partes(const Donos& d)
{
    QList<double> r;
    for (const auto& p : d)
        r << p.percentual;
    return r;
}

// Numbers the owners from 1 in the order of the shares, so ids never repeat within a list. {60,
// 40} becomes person 1 with 60 and person 2 with 40. Person 99, added later by adicionarDono,
// therefore counts as new for these short lists.
Donos donos(const QList<double>& partes)
{
    Donos d;
    qint64 id = 1;
    for (double p : partes)
        d.append({id++, p});
    return d;
}

// The keys are column names of imoveis and the values are text as a form would deliver them, with
// a dot as the decimal mark. The owners are not part of this map; gravarImovel takes them as a
// separate list.
QMap<QString, QString> imovelBasico(const QString& identificacao)
{
    return {{"identificacao", identificacao}, {"tipo", "apartamento"}, {"id_grupo", "0"},
        {"area_m2", "45.50"}, {"latitude", "-27.5969000"}, {"longitude", "-48.5495000"},
        {"entrega", ""}, {"fracao_ideal", "0.0000"}};
}

// Fills in cnpj and id_sindico whatever the type, on purpose: a type that does not keep one of
// them must drop it while saving, and the tests can only see that if the value was offered. Keys
// without a prefix are columns of grupos; tests add prefixed keys such as "@modo" or "#matricula"
// for the parts saved by other modules.
QMap<QString, QString> grupoBasico(const QString& tipo)
{
    return {{"tipo", tipo}, {"nome", "Residencial Ipê"}, {"cnpj", "11.222.333/0001-81"},
        {"id_sindico", "7"}, {"dia_vencimento", "10"}, {"endereco", "Rua B"}, {"nr", "20"},
        {"complemento", ""}, {"bairro", ""}, {"cep", ""}, {"cidade", ""}, {"uf", ""},
        {"observacoes", ""}};
}

// Grava o grupo; `id` recebe o id gravado (o mesmo, ao mudar um grupo).
Imoveis::GravacaoGrupo gravar(qint64 antes, const QMap<QString, QString>& v, qint64* id)
{
    // On failure `id` keeps its previous value, so a caller should check gravou() before using it.
    // `antes` is passed by value, which lets a caller hand in the same variable for both, as in
    // gravar(id, v, &id).
    const Imoveis::GravacaoGrupo g = Imoveis::gravarGrupo(antes, v);
    if (g.gravou())
        *id = g.id;
    return g;
}

// Must match, letter for letter, the label under which the charge part is registered, since
// falhouParte looks a part up by this text. A mismatch would make the "did not fail" checks pass
// for nothing; cobrancaQueFalhaNaoDesfazOGrupo guards against that by requiring a hit.
const QString cobranca = QStringLiteral("a cobrança das cotas");

} // namespace

// Each test that touches the database opens its own BancoTeste, so rows and triggers do not carry
// over from one test to the next. What they do share is the registry of group parts, filled once
// by initTestCase; a test that changes it has to put it back. Qt Test pairs each slot with its
// "_data" namesake and runs it once per row.
class TesteGravacao : public QObject
{
    Q_OBJECT

private slots:
    // A cobrança e a planta são gravadas por quem cuida delas, como na partida.
    void initTestCase()
    {
        // Without these registrations gravarGrupo would have nobody to hand the "@" and "#" keys
        // to. Qt Test calls this slot once before the first test, and
        // parteQueFalhaNoMeioEDesfeitaInteira calls it again after clearing the registry.
        Condominio::registrarNosCadastros();
        Loteamentos::registrarNosCadastros();
    }
    void adicionarDono_data();
    void adicionarDono();
    void retirarDono();
    void partesConferem_data();
    void partesConferem();
    void mesDeEntrega_data();
    void mesDeEntrega();
    void gravaImovelComDonos();
    void falhaNoSegundoDonoDesfazONovo();
    void falhaNoSegundoDonoDesfazAMudanca();
    void colunaDesconhecidaRecusada();
    void grupoCondominioViraPredio();
    void vencimentoFicaEntre1e28_data();
    void vencimentoFicaEntre1e28();
    void loteamentoNovoGanhaPlanta();
    void cobrancaDoCondominio();
    void cobrancaQueFalhaNaoDesfazOGrupo();
    void multaAcimaDe2();
    void plantaQueFalhaEDita();
    void parteQueFalhaNoMeioEDesfeitaInteira();
    void grupoQueFalhaNaoGravaNenhumaParte();
    void chaveSemQuemGraveRecusada();
};

// The rows fix two behaviours. If the current shares are valid and fall short of 100, the newcomer
// gets the difference and nobody else changes. Otherwise everyone gets an equal share, counted in
// hundredths, with the remainder going to the first owner.
void TesteGravacao::adicionarDono_data()
{
    QTest::addColumn<QList<double>>("antes");
    QTest::addColumn<QList<double>>("depois");
    QTest::newRow("primeiro fica com tudo") << QList<double>{} << QList<double>{100};
    QTest::newRow("completa o que falta") << QList<double>{60} << QList<double>{60, 40};
    // 99.99 already passes partesConferem, yet the missing hundredth still counts as a gap: the
    // newcomer gets 0.01 and the others are not redistributed.
    QTest::newRow("completa 99,99") << QList<double>{60, 39.99} << QList<double>{60, 39.99, 0.01};
    QTest::newRow("divisão igual em dois") << QList<double>{100} << QList<double>{50, 50};
    QTest::newRow("resto ao primeiro")
        << QList<double>{50, 50} << QList<double>{33.34, 33.33, 33.33};
    QTest::newRow("passou de 100 também divide")
        << QList<double>{70, 40} << QList<double>{33.34, 33.33, 33.33};
    // The six shares add up to exactly 100.00, so there is no gap to fill. Split among seven,
    // 10000 hundredths give 1428 each with 4 left over: the first gets 14.32 and the other six
    // 14.28, which again makes 100.00.
    QTest::newRow("seis iguais + um") << QList<double>{16.67, 16.67, 16.67, 16.67, 16.66,
        16.66} << QList<double>{14.32, 14.28, 14.28, 14.28, 14.28, 14.28, 14.28};
    QTest::newRow("NaN divide igual")
        << QList<double>{std::numeric_limits<double>::quiet_NaN()} << QList<double>{50, 50};
    // The two values cancel out to 0, so a plain sum would suggest that 100 is missing and leave
    // the absurd shares in place. Shares outside the valid range must lead to the equal split
    // instead.
    QTest::newRow("enorme divide igual")
        << QList<double>{1e300, -1e300} << QList<double>{33.34, 33.33, 33.33};
}

void TesteGravacao::adicionarDono()
{
    QFETCH(QList<double>, antes);
    QFETCH(QList<double>, depois);
    Donos d = donos(antes);
    QVERIFY(Imoveis::adicionarProprietario(d, 99));
    QCOMPARE(d.last().idPessoa, 99);
    QCOMPARE(partes(d), depois);
    // Whatever the starting shares, even NaN or more than 100, the list after adding must be one
    // that partesConferem accepts.
    QVERIFY(Imoveis::partesConferem(d));
    // Quem já está não entra de novo.
    QVERIFY(!Imoveis::adicionarProprietario(d, 99));
    QCOMPARE(d.size(), depois.size());
}

// With two owners, removing one leaves the other with 100. With three, the remaining shares stay
// as they were: {50, 30, 20} without the second becomes {50, 20}, which adds up to 70 and is not
// topped up. The second argument is a position in the list, not a person id.
void TesteGravacao::retirarDono()
{
    Donos d = donos({60, 40});
    Imoveis::retirarProprietario(d, 0);
    QCOMPARE(partes(d), QList<double>{100});
    d = donos({50, 30, 20});
    Imoveis::retirarProprietario(d, 1);
    QCOMPARE(partes(d), (QList<double>{50, 20}));
    Imoveis::retirarProprietario(d, 5); // fora da tabela: nada
    QCOMPARE(d.size(), 2);
}

// A list is accepted when it is empty or when its sum is at most one hundredth away from 100, on
// either side. The third column is the sum reported back, which is also given for rejected lists;
// NaN there means the shares could not be added up meaningfully.
void TesteGravacao::partesConferem_data()
{
    QTest::addColumn<QList<double>>("partes");
    QTest::addColumn<bool>("aceita");
    QTest::addColumn<double>("soma");
    QTest::newRow("sem dono") << QList<double>{} << true << 0.0;
    QTest::newRow("100") << QList<double>{100} << true << 100.0;
    QTest::newRow("60 + 39,99") << QList<double>{60, 39.99} << true << 99.99;
    QTest::newRow("60 + 39,98") << QList<double>{60, 39.98} << false << 99.98;
    QTest::newRow("divisão igual") << QList<double>{33.34, 33.33, 33.33} << true << 100.0;
    QTest::newRow("100,01") << QList<double>{50, 50.01} << true << 100.01;
    QTest::newRow("100,02") << QList<double>{50, 50.02} << false << 100.02;
    QTest::newRow("longe") << QList<double>{50} << false << 50.0;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("NaN") << QList<double>{nan} << false << nan;
    QTest::newRow("NaN com 100") << QList<double>{100, nan} << false << nan;
    QTest::newRow("infinito") << QList<double>{inf, -inf} << false << nan;
    QTest::newRow("enormes que se anulam") << QList<double>{1e300, -1e300, 100} << false << nan;
    // In hundredths each share is 9.3e18, above the int64 maximum of about 9.22e18. The range has
    // to be checked before converting to an integer, because converting a double that does not fit
    // is undefined behaviour.
    QTest::newRow("além do int64") << QList<double>{9.3e16, 9.3e16} << false << nan;
    // The sum is exactly 100, but each share is also checked by itself, and neither 150 nor -50 is
    // a possible percentage.
    QTest::newRow("150 e -50") << QList<double>{150, -50} << false << nan;
}

void TesteGravacao::partesConferem()
{
    QFETCH(QList<double>, partes);
    QFETCH(bool, aceita);
    QFETCH(double, soma);
    // No row expects -1, so a call that forgot to fill in the sum would be noticed.
    double s = -1;
    QCOMPARE(Imoveis::partesConferem(donos(partes), &s), aceita);
    // QCOMPARE treats two NaN values as equal, unlike the == operator, so the NaN rows can be
    // compared directly.
    QCOMPARE(s, soma);
}

// Input is month/four-digit year and output is year-month, a form that sorts by date as plain
// text. Anything incomplete or impossible gives an empty string, including the blanks left by an
// untouched input mask.
void TesteGravacao::mesDeEntrega_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("mes");
    QTest::newRow("junho") << "06/2027"
                           << "2027-06";
    QTest::newRow("mês 13") << "13/2027"
                            << "";
    QTest::newRow("mês 0") << "00/2027"
                           << "";
    QTest::newRow("em branco da máscara") << "__/____"
                                          << "";
    QTest::newRow("só a barra") << "/"
                                << "";
    QTest::newRow("ano curto") << "06/27"
                               << "";
}

void TesteGravacao::mesDeEntrega()
{
    QFETCH(QString, texto);
    QFETCH(QString, mes);
    QCOMPARE(Imoveis::mesDeEntrega(texto), mes);
}

// Id 0 creates a property and any other id changes an existing one; both return the saved id. The
// steps build on each other: two owners, then one, then none, so each save also shows that the
// previous owners' rows were removed.
void TesteGravacao::gravaImovelComDonos()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Apoio::Escritorio::Gravador g;
    const qint64 ana = g.pessoa(QStringLiteral("Ana"));
    const qint64 bia = g.pessoa(QStringLiteral("Bia"));
    QVERIFY(g.ok());
    qint64 id = 0;
    QString erro;
    Imoveis::FalhaGravacao falha;
    QVERIFY2(Imoveis::gravarImovel(0, imovelBasico(QStringLiteral("Apto 1")),
                 {{ana, 60}, {bia, 40}}, &id, &erro, &falha),
        qPrintable(erro));
    QVERIFY(id > 0);
    QCOMPARE(valor(QStringLiteral("SELECT identificacao FROM imoveis WHERE id = ?"), id).toString(),
        QStringLiteral("Apto 1"));
    QCOMPARE(
        valor(QStringLiteral("SELECT area_m2 FROM imoveis WHERE id = ?"), id).toDouble(), 45.5);
    QCOMPARE(valor(QStringLiteral("SELECT ativo FROM imoveis WHERE id = ?"), id).toInt(), 1);
    QCOMPARE(Imoveis::proprietarios(id, OkExigido()), QStringLiteral("Ana e Bia"));

    // Mudar: troca os donos inteiros.
    qint64 mesmo = 0;
    QVERIFY(Imoveis::gravarImovel(
        id, imovelBasico(QStringLiteral("Apto 1A")), {{bia, 100}}, &mesmo, &erro, &falha));
    QCOMPARE(mesmo, id);
    QCOMPARE(Imoveis::proprietarios(id, OkExigido()), QStringLiteral("Bia"));
    // Sem dono nenhum: nenhuma linha.
    QVERIFY(Imoveis::gravarImovel(
        id, imovelBasico(QStringLiteral("Apto 1A")), {}, &mesmo, &erro, &falha));
    QCOMPARE(
        valor(QStringLiteral("SELECT COUNT(*) FROM imovel_proprietarios WHERE id_imovel = ?"), id)
            .toInt(),
        0);
    // Um imóvel que sumiu não é "gravado".
    QVERIFY(!Imoveis::gravarImovel(
        id + 500, imovelBasico(QStringLiteral("X")), {}, &mesmo, &erro, &falha));
    QCOMPARE(falha, Imoveis::FalhaGravacao::Registro);
}

void TesteGravacao::falhaNoSegundoDonoDesfazONovo()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Apoio::Escritorio::Gravador g;
    const qint64 ana = g.pessoa(QStringLiteral("Ana"));
    const qint64 bia = g.pessoa(QStringLiteral("Bia"));
    // RAISE(ABORT) undoes only the statement that fired it and leaves the transaction open. The
    // property and Ana's row, written before Bia's, can therefore disappear only if gravarImovel
    // rolls back itself. The id is placed into the text with arg because SQLite does not accept
    // bound parameters inside a trigger.
    QVERIFY(
        sql(QStringLiteral("CREATE TEMP TRIGGER falha_dono BEFORE INSERT ON imovel_proprietarios "
                           "WHEN NEW.id_pessoa = %1 BEGIN SELECT RAISE(ABORT, 'sem espaço'); END")
                .arg(bia)));
    qint64 id = 0;
    QString erro;
    // Starts at Nenhuma so that the Proprietarios seen below must have been set by the call. It
    // tells a failure in the owners from one in the property row, which is reported as Registro.
    Imoveis::FalhaGravacao falha = Imoveis::FalhaGravacao::Nenhuma;
    QVERIFY(!Imoveis::gravarImovel(
        0, imovelBasico(QStringLiteral("Apto 1")), {{ana, 50}, {bia, 50}}, &id, &erro, &falha));
    QCOMPARE(falha, Imoveis::FalhaGravacao::Proprietarios);
    QVERIFY(erro.contains(QStringLiteral("sem espaço")));
    // `valor` binds one id, so "id > ?" with 0 serves to count all the saved rows.
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM imoveis WHERE id > ?"), 0).toInt(), 0);
    QCOMPARE(
        valor(QStringLiteral("SELECT COUNT(*) FROM imovel_proprietarios WHERE id_imovel > ?"), 0)
            .toInt(),
        0);
}

void TesteGravacao::falhaNoSegundoDonoDesfazAMudanca()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Apoio::Escritorio::Gravador g;
    const qint64 ana = g.pessoa(QStringLiteral("Ana"));
    const qint64 bia = g.pessoa(QStringLiteral("Bia"));
    // Created before the trigger, with Ana as sole owner at 100. After the failed change both the
    // old name and the 100 must be back; finding 50 would mean that the owner rows had been
    // replaced without being restored.
    const qint64 id = g.imovel(0, QStringLiteral("Apto 1"), ana);
    QVERIFY(g.ok());
    QVERIFY(
        sql(QStringLiteral("CREATE TEMP TRIGGER falha_dono BEFORE INSERT ON imovel_proprietarios "
                           "WHEN NEW.id_pessoa = %1 BEGIN SELECT RAISE(ABORT, 'sem espaço'); END")
                .arg(bia)));
    qint64 salvo = 0;
    QString erro;
    Imoveis::FalhaGravacao falha;
    QVERIFY(!Imoveis::gravarImovel(id, imovelBasico(QStringLiteral("Apto mudado")),
        {{ana, 50}, {bia, 50}}, &salvo, &erro, &falha));
    QCOMPARE(falha, Imoveis::FalhaGravacao::Proprietarios);
    QCOMPARE(valor(QStringLiteral("SELECT identificacao FROM imoveis WHERE id = ?"), id).toString(),
        QStringLiteral("Apto 1"));
    QCOMPARE(
        valor(QStringLiteral("SELECT percentual FROM imovel_proprietarios WHERE id_imovel = ?"), id)
            .toDouble(),
        100.0);
}

void TesteGravacao::colunaDesconhecidaRecusada()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QMap<QString, QString> v = imovelBasico(QStringLiteral("Apto 1"));
    // Column names cannot be bound as parameters, so keys end up in the SQL text itself. In an
    // UPDATE this key would read as two assignments. The whole save must be refused, not just the
    // odd key skipped, hence the count of zero below.
    v.insert(QStringLiteral("ativo = 0, identificacao"), QStringLiteral("x"));
    qint64 id = 0;
    QString erro;
    Imoveis::FalhaGravacao falha;
    QVERIFY(!Imoveis::gravarImovel(0, v, {}, &id, &erro, &falha));
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM imoveis WHERE id > ?"), 0).toInt(), 0);
}

// One group goes through three types with the same form values. A condominio keeps both cnpj and
// id_sindico, a predio keeps neither, and a loteamento keeps only the cnpj. Passing through predio
// first empties both columns, so the cnpj found at the end was written by the last save.
void TesteGravacao::grupoCondominioViraPredio()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    qint64 id = 0;
    const Imoveis::GravacaoGrupo g = gravar(0, grupoBasico(QStringLiteral("condominio")), &id);
    QVERIFY2(g.gravou(), qPrintable(g.erroGrupo));
    QCOMPARE(valor(QStringLiteral("SELECT cnpj FROM grupos WHERE id = ?"), id).toString(),
        QStringLiteral("11.222.333/0001-81"));
    QCOMPARE(valor(QStringLiteral("SELECT id_sindico FROM grupos WHERE id = ?"), id).toInt(), 7);
    qint64 mesmo = 0;
    QVERIFY(gravar(id, grupoBasico(QStringLiteral("predio")), &mesmo).gravou());
    QCOMPARE(mesmo, id);
    QCOMPARE(valor(QStringLiteral("SELECT tipo FROM grupos WHERE id = ?"), id).toString(),
        QStringLiteral("predio"));
    QCOMPARE(
        valor(QStringLiteral("SELECT cnpj FROM grupos WHERE id = ?"), id).toString(), QString());
    QCOMPARE(valor(QStringLiteral("SELECT id_sindico FROM grupos WHERE id = ?"), id).toInt(), 0);
    QCOMPARE(valor(QStringLiteral("SELECT ativo FROM grupos WHERE id = ?"), id).toInt(), 1);
    // Loteamento guarda o CNPJ, mas não o síndico.
    QVERIFY(gravar(id, grupoBasico(QStringLiteral("loteamento")), &mesmo).gravou());
    QCOMPARE(valor(QStringLiteral("SELECT cnpj FROM grupos WHERE id = ?"), id).toString(),
        QStringLiteral("11.222.333/0001-81"));
    QCOMPARE(valor(QStringLiteral("SELECT id_sindico FROM grupos WHERE id = ?"), id).toInt(), 0);
}

void TesteGravacao::vencimentoFicaEntre1e28_data()
{
    QTest::addColumn<int>("dia");
    QTest::addColumn<int>("gravado");
    QTest::newRow("0") << 0 << 1;
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("28") << 28 << 28;
    QTest::newRow("31") << 31 << 28;
}

// The limit is checked twice: in diaDeVencimento alone and through gravarGrupo, which must apply
// it itself rather than rely on the form. Out-of-range days are moved to the nearest end, not
// refused: 0 is saved as 1 and 31 as 28, a day that exists in every month.
void TesteGravacao::vencimentoFicaEntre1e28()
{
    QFETCH(int, dia);
    QFETCH(int, gravado);
    QCOMPARE(Imoveis::diaDeVencimento(dia), gravado);
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QMap<QString, QString> v = grupoBasico(QStringLiteral("condominio"));
    v[QStringLiteral("dia_vencimento")] = QString::number(dia);
    qint64 id = 0;
    QVERIFY(gravar(0, v, &id).gravou());
    QCOMPARE(valor(QStringLiteral("SELECT dia_vencimento FROM grupos WHERE id = ?"), id).toInt(),
        gravado);
}

void TesteGravacao::loteamentoNovoGanhaPlanta()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QMap<QString, QString> v = grupoBasico(QStringLiteral("loteamento"));
    // An empty value still has to create the row in loteamento_planta; the later save then fills
    // in the number for the same group.
    v.insert(QStringLiteral("#matricula"), QString());
    qint64 id = 0;
    QVERIFY(gravar(0, v, &id).gravou());
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM loteamento_planta WHERE id_grupo = ?"), id)
                 .toInt(),
        1);
    QCOMPARE(valor(QStringLiteral("SELECT matricula FROM loteamento_planta WHERE id_grupo = ?"), id)
                 .toString(),
        QString());
    v[QStringLiteral("#matricula")] = QStringLiteral("12.345");
    QVERIFY(gravar(id, v, &id).gravou());
    QCOMPARE(valor(QStringLiteral("SELECT matricula FROM loteamento_planta WHERE id_grupo = ?"), id)
                 .toString(),
        QStringLiteral("12.345"));
    // Um prédio não ganha planta.
    qint64 predio = 0;
    QVERIFY(gravar(0, grupoBasico(QStringLiteral("predio")), &predio).gravou());
    QCOMPARE(
        valor(QStringLiteral("SELECT COUNT(*) FROM loteamento_planta WHERE id_grupo = ?"), predio)
            .toInt(),
        0);
}

// The "@" keys go to condominio_config instead of grupos. Money is read back as whole cents, so
// "350.25" becomes 35025, while percentages stay as doubles. "rateio" is used because it differs
// from the default "fixa" and so proves that the saved row was read.
void TesteGravacao::cobrancaDoCondominio()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QMap<QString, QString> v = grupoBasico(QStringLiteral("condominio"));
    v.insert(QStringLiteral("@modo"), QStringLiteral("rateio"));
    v.insert(QStringLiteral("@divisao"), QStringLiteral("igual"));
    v.insert(QStringLiteral("@cota_padrao"), QStringLiteral("350.25"));
    v.insert(QStringLiteral("@fundo"), QStringLiteral("10.00"));
    v.insert(QStringLiteral("@multa"), QStringLiteral("2.00"));
    v.insert(QStringLiteral("@juros"), QStringLiteral("1.00"));
    qint64 id = 0;
    const Imoveis::GravacaoGrupo g = gravar(0, v, &id);
    QVERIFY(g.gravou());
    QVERIFY(!g.falhouParte(cobranca));
    const Condominio::Config c = Condominio::config(id, OkExigido());
    QCOMPARE(c.modo, QStringLiteral("rateio"));
    QCOMPARE(c.divisao, QStringLiteral("igual"));
    QCOMPARE(c.cotaPadrao, qint64(35025));
    QCOMPARE(c.fundoReservaPct, 10.0);
    // Sem linha: os padrões.
    const Condominio::Config padrao = Condominio::config(id + 77, OkExigido());
    QCOMPARE(padrao.modo, QStringLiteral("fixa"));
    QCOMPARE(padrao.multaPct, 2.0);
    QCOMPARE(padrao.jurosMesPct, 1.0);
}

// The group and its parts do not stand or fall together: gravou() speaks for the group alone, and
// a failed part is reported separately. A caller that checks only gravou() would miss that the
// charge settings were not saved.
void TesteGravacao::cobrancaQueFalhaNaoDesfazOGrupo()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(
        sql(QStringLiteral("CREATE TEMP TRIGGER falha_config BEFORE INSERT ON condominio_config "
                           "BEGIN SELECT RAISE(ABORT, 'não'); END")));
    QMap<QString, QString> v = grupoBasico(QStringLiteral("condominio"));
    v.insert(QStringLiteral("@modo"), QStringLiteral("fixa"));
    qint64 id = 0;
    const Imoveis::GravacaoGrupo g = gravar(0, v, &id);
    QVERIFY(g.gravou());
    QVERIFY(g.falhouParte(cobranca));
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM grupos WHERE id = ?"), id).toInt(), 1);
}

void TesteGravacao::multaAcimaDe2()
{
    // The limit itself is allowed; only values above 2 count as exceeding it.
    QVERIFY(!Imoveis::multaPassaDoLimite(2));
    QVERIFY(Imoveis::multaPassaDoLimite(2.01));
}

void TesteGravacao::plantaQueFalhaEDita()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QVERIFY(
        sql(QStringLiteral("CREATE TEMP TRIGGER falha_planta BEFORE INSERT ON loteamento_planta "
                           "BEGIN SELECT RAISE(ABORT, 'sem planta'); END")));
    QMap<QString, QString> v = grupoBasico(QStringLiteral("loteamento"));
    v.insert(QStringLiteral("#matricula"), QStringLiteral("12.345"));
    qint64 id = 0;
    const Imoveis::GravacaoGrupo g = gravar(0, v, &id);
    QVERIFY2(g.gravou(), qPrintable(g.erroGrupo));
    // Each entry pairs the part's label with its error message. Exactly one entry also shows that
    // the charge part did not fail, although the form has no "@" key.
    QCOMPARE(g.partesQueFalharam.size(), 1);
    QCOMPARE(g.partesQueFalharam.first().first, QStringLiteral("a matrícula e a planta"));
    QVERIFY2(g.partesQueFalharam.first().second.contains(QStringLiteral("sem planta")),
        qPrintable(g.partesQueFalharam.first().second));
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM grupos WHERE id = ?"), id).toInt(), 1);
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM loteamento_planta WHERE id_grupo = ?"), id)
                 .toInt(),
        0);
}

void TesteGravacao::parteQueFalhaNoMeioEDesfeitaInteira()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    // Uma parte que escreve e depois falha: o que ela escreveu não fica.
    ImoveisExtensoes::registrarGravacaoDoGrupo(
        {QStringLiteral("a parte de teste"), {QStringLiteral("%")},
            [](qint64 id, const QString&, const QMap<QString, QString>&, QString* erro) {
                return sql(QStringLiteral("INSERT INTO loteamento_planta (id_grupo, matricula) "
                                          "VALUES (?, 'metade')"),
                           {id})
                    && Sql::executar(
                        QStringLiteral("INSERT INTO tabela_que_nao_existe VALUES (1)"), {}, erro);
            }});
    QMap<QString, QString> v = grupoBasico(QStringLiteral("condominio"));
    v.insert(QStringLiteral("@modo"), QStringLiteral("rateio"));
    qint64 id = 0;
    const Imoveis::GravacaoGrupo g = gravar(0, v, &id);
    // The registry must be restored before the first check, because a failing QVERIFY leaves the
    // function at once. Otherwise the failing test part would stay registered for the tests that
    // follow. Clearing removes the two real parts as well, so they are registered again.
    ImoveisExtensoes::limparRegistros();
    initTestCase();
    QVERIFY2(g.gravou(), qPrintable(g.erroGrupo));
    QVERIFY(g.falhouParte(QStringLiteral("a parte de teste")));
    QVERIFY(!g.falhouParte(cobranca));
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM loteamento_planta WHERE id_grupo = ?"), id)
                 .toInt(),
        0);
    // Undoing the failed part must not reach back to the charge saved in the same call.
    QCOMPARE(valor(QStringLiteral("SELECT modo FROM condominio_config WHERE id_grupo = ?"), id)
                 .toString(),
        QStringLiteral("rateio"));
}

void TesteGravacao::grupoQueFalhaNaoGravaNenhumaParte()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    Apoio::Escritorio::Gravador gr;
    const qint64 id = gr.grupo(QStringLiteral("Residencial Ipê"), QStringLiteral("condominio"));
    // The group already exists, so saving it is an UPDATE and the trigger has to watch for that,
    // not for INSERT.
    QVERIFY(sql(QStringLiteral("CREATE TEMP TRIGGER falha_grupo BEFORE UPDATE ON grupos "
                               "BEGIN SELECT RAISE(ABORT, 'grupo travado'); END")));
    QMap<QString, QString> v = grupoBasico(QStringLiteral("condominio"));
    v.insert(QStringLiteral("@modo"), QStringLiteral("rateio"));
    const Imoveis::GravacaoGrupo g = Imoveis::gravarGrupo(id, v);
    QVERIFY(!g.gravou());
    QVERIFY2(g.erroGrupo.contains(QStringLiteral("grupo travado")), qPrintable(g.erroGrupo));
    // An empty list here does not mean that the parts succeeded: once the group itself fails they
    // are not saved, as the count below confirms. That is why gravou() has to be read before this
    // list.
    QVERIFY(g.partesQueFalharam.isEmpty());
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM condominio_config WHERE id_grupo = ?"), id)
                 .toInt(),
        0);
}

// No registered part takes keys starting with "!", so the key is treated as a column of grupos and
// refused by name, prefix included. The refusal covers the whole save: no group is created from
// the remaining valid keys.
void TesteGravacao::chaveSemQuemGraveRecusada()
{
    Apoio::BancoTeste banco;
    QVERIFY(banco.aberto());
    QMap<QString, QString> v = grupoBasico(QStringLiteral("condominio"));
    v.insert(QStringLiteral("!outra"), QStringLiteral("x"));
    const Imoveis::GravacaoGrupo g = Imoveis::gravarGrupo(0, v);
    QVERIFY(!g.gravou());
    QCOMPARE(g.erroGrupo, QStringLiteral("coluna desconhecida: !outra"));
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM grupos WHERE id > ?"), 0).toInt(), 0);
}

QTEST_GUILESS_MAIN(TesteGravacao)
#include "tst_imoveis_gravacao.moc"
