/*
 * Fills a small database, builds the start screen for a given day and checks the text and
 * visibility of its cards: overdue, next seven days, the month, contracts and reminders. The view
 * reads the data and the current user when it is built, so rows, permissions and network role are
 * set first, and a later change is seen by building another view. init() gives each test a new
 * database, notices turned on and a default user, who sees what an administrator sees; cleanup()
 * undoes the state of the process. The row helpers share one id counter, and expected HTML often
 * goes through Temas::legivelNoHtml, like the text on screen.
 */
#include "Apoio.h"
#include "ApoioAvisos.h"
#include "DbLocal.h"
#include "Escritorio.h"
#include "Imoveis.h"
#include "Inicio.h"
#include "InicioView.h"
#include "OkExigido.h"
#include "RelogioDeTeste.h"
#include "Temas.h"
#include "Usuarios.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using Niveis = QMap<QString, int>;

namespace {

// The day handed to most views. Fixed dates in the tests are counted from it: three days before is
// 07/03, the week ends on 17/03 and the 60 days of the contracts end on 09/05.
const QDate kHoje(2025, 3, 10);

// The year-month-day form that the date columns hold. An invalid date gives an empty string, so
// helpers with an optional date test isValid() to make that case explicit.
QString iso(const QDate& d)
{
    return d.toString(Qt::ISODate);
}

// Um usuário comum com os níveis dados (o que não está no mapa fica em 0).
Usuarios::Usuario usuario(const QMap<QString, int>& niveis)
{
    // `administrador` is not set, so the screen has to decide by the levels. This differs from the
    // default user of init(), for whom no level is looked at.
    Usuarios::Usuario u;
    u.id = 7;
    u.login = QStringLiteral("atendente");
    u.permissoes = niveis;
    return u;
}

QMap<QString, int> todos(int nivel)
{
    QMap<QString, int> r;
    for (const char* c : {"cobrancas", "lancamentos", "contratos", "configuracoes", "nfse",
             "chamados", "crm", "contas_pagar"})
        r.insert(QString::fromLatin1(c), nivel);
    return r;
}

// Linhas de <tr> de um corpo de card.
int linhasDaTabela(const QString& html)
{
    // Counts bare <tr> tags; a row written with attributes would not be counted.
    return int(html.count(QStringLiteral("<tr>")));
}

// O corpo do card (QFrame "cartaoInicio") de título `titulo`.
QWidget* card(InicioView* v, const QString& titulo)
{
    // The cards share one object name and differ in the `titulo` property. Hidden cards are found
    // as well, and an unknown title gives nullptr.
    for (QWidget* w : v->findChildren<QWidget*>(QStringLiteral("cartaoInicio")))
        if (w->property("titulo").toString() == titulo)
            return w;
    return nullptr;
}

} // namespace

// A tela de início num escritório pequeno, com o dia de hoje dado.
class TstInicioTela : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;
    // Incremented before use, so the first id is 1001, above the fixed ids from 501 to 901 used in
    // one test. The tables share the counter, so a person and a property made by these helpers do
    // not have equal ids. It is not reset between tests, which does no harm as each has its own
    // database.
    qint64 m_id = 1000;

    // Returns the new id, or 0 when the insert fails.
    qint64 pessoa(const QString& nome)
    {
        const qint64 id = ++m_id;
        if (!Apoio::sql(QStringLiteral("INSERT INTO pessoas (id, nome) VALUES (?, ?)"), {id, nome}))
            return 0;
        return id;
    }
    // Um lançamento; pagador 0: sem pessoa.
    qint64 lancamento(qint64 idPessoa, const QString& descricao, const QDate& vencimento,
        const QString& valor, const QString& situacao = QStringLiteral("aberto"),
        const QString& competencia = QString(), const QDate& pagoEm = QDate(),
        const QString& tipo = QStringLiteral("aluguel"))
    {
        // An empty `competencia` takes the month of the due date: 2025-03-15 gives "2025-03". The
        // paid value equals the value when the situation is "pago" and is "0" otherwise, and an
        // invalid `pagoEm` is stored as empty text. The result is 0 on failure, so callers can
        // wrap the call in QVERIFY.
        const qint64 id = ++m_id;
        if (!Apoio::sql(
                QStringLiteral("INSERT INTO lancamentos (id, competencia, id_pessoa, "
                               "id_imovel, id_contrato, tipo, descricao, valor, "
                               "vencimento, situacao, pago_em, valor_pago) VALUES (?, ?, ?, "
                               "0, 0, ?, ?, ?, ?, ?, ?, ?)"),
                {id, competencia.isEmpty() ? vencimento.toString("yyyy-MM") : competencia, idPessoa,
                    tipo, descricao, valor, iso(vencimento), situacao,
                    pagoEm.isValid() ? iso(pagoEm) : QString(),
                    situacao == QLatin1String("pago") ? valor : QStringLiteral("0")}))
            return 0;
        return id;
    }
    qint64 imovel(const QString& identificacao)
    {
        const qint64 id = ++m_id;
        // A null QString would be bound as SQL NULL, so it is turned into empty text.
        // contratoSemImovel() uses this to get a property that exists but has no name.
        Apoio::sql(QStringLiteral("INSERT INTO imoveis (id, id_grupo, tipo, identificacao) VALUES "
                                  "(?, 0, 'apartamento', ?)"),
            {id, identificacao.isNull() ? QStringLiteral("") : identificacao});
        return id;
    }
    // Um contrato ativo com as colunas dadas (as outras no padrão do banco).
    qint64 contrato(qint64 idImovel, const QVariantMap& colunas, qint64 id = 0)
    {
        // A test gives its own id when the text made from the id is what it checks; otherwise the
        // next one of the counter is used.
        if (id == 0)
            id = ++m_id;
        QStringList nomes{QStringLiteral("id"), QStringLiteral("id_imovel")};
        QVariantList valores{id, idImovel};
        // Names and values grow side by side, so position n of one matches position n of the
        // other. A QVariantMap runs in key order: {inicio, fim} gives "id,id_imovel,fim,inicio"
        // with four question marks. The column names go into the SQL text because they cannot be
        // bound.
        for (auto it = colunas.begin(); it != colunas.end(); ++it) {
            nomes << it.key();
            valores << it.value();
        }
        const QString marcas = QStringList(nomes.size(), QStringLiteral("?")).join(',');
        if (!Apoio::sql(QStringLiteral("INSERT INTO contratos (%1) VALUES (%2)")
                            .arg(nomes.join(','), marcas),
                valores))
            return 0;
        return id;
    }
    // O Apto 9 do Dono alugado ao Inquilino desde 2024, sem aluguel lançado.
    struct Alugado
    {
        // The ids of the four rows written by aptoAlugado(), so that a test can launch a rent for
        // the same contract, tenant and property.
        qint64 dono = 0, inquilino = 0, imovel = 0, contrato = 0;
    };
    // Errors stay in the Gravador, so the caller has to check g.ok() afterwards. With the start in
    // January 2024 and no rent launched, the contract has one entry to generate in March 2025.
    static Alugado aptoAlugado(Apoio::Escritorio::Gravador& g)
    {
        Alugado a;
        a.dono = g.pessoa(QStringLiteral("Dono"));
        a.inquilino = g.pessoa(QStringLiteral("Inquilino"));
        a.imovel = g.imovel(0, QStringLiteral("Apto 9"), a.dono);
        a.contrato = g.contrato(a.imovel, a.inquilino, 150000, QDate(2024, 1, 1));
        return a;
    }
    qint64 interessado(const QString& nome)
    {
        const qint64 id = ++m_id;
        Apoio::sql(
            QStringLiteral("INSERT INTO crm_interessados (id, nome) VALUES (?, ?)"), {id, nome});
        return id;
    }
    // A visit with `idImovel` 0 has no property, and `feito` 1 marks it as done. The time is
    // stored to the second, as the reminder shows the hour and separates today from tomorrow.
    void visita(qint64 idInteressado, const QDateTime& quando, qint64 idImovel = 0, int feito = 0)
    {
        Apoio::sql(
            QStringLiteral("INSERT INTO crm_atividades (id, id_interessado, tipo, "
                           "id_imovel, agendado_para, feito) VALUES (?, ?, 'visita', ?, ?, ?)"),
            {++m_id, idInteressado, idImovel,
                quando.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), feito});
    }
    // The id is returned because pedidoPortal() refers to the call by it.
    qint64 chamado(const QString& situacao, const QString& prioridade = QStringLiteral("normal"))
    {
        const qint64 id = ++m_id;
        Apoio::sql(QStringLiteral("INSERT INTO chamados (id, id_imovel, situacao, prioridade) "
                                  "VALUES (?, 0, ?, ?)"),
            {id, situacao, prioridade});
        return id;
    }
    // `idChamado` does not have to exist: lembretesPorNivel() passes an id with no call to check
    // that the request is left out of the count.
    void pedidoPortal(qint64 idChamado, const QString& autorizacao)
    {
        Apoio::sql(QStringLiteral("INSERT INTO chamados_portal (id_chamado, autorizacao) VALUES "
                                  "(?, ?)"),
            {idChamado, autorizacao});
    }
    // Without `pagoEm` the column is stored empty, which is how an unpaid bill looks in these
    // tests.
    void conta(const QDate& vencimento, const QString& valor, const QDate& pagoEm = QDate())
    {
        Apoio::sql(QStringLiteral("INSERT INTO contas_pagar (id, descricao, vencimento, valor, "
                                  "pago_em) VALUES (?, 'Conta', ?, ?, ?)"),
            {++m_id, iso(vencimento), valor, pagoEm.isValid() ? iso(pagoEm) : QString()});
    }

private slots:
    // Como o programa: o mês por extenso sai no local padrão.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        // With the notices off the reminders card has a line about it, so they are turned on here;
        // otherwise no test could expect "Tudo em dia" or a single reminder as the whole text.
        QVERIFY(ApoioAvisos::ligar());
        Usuarios::definirAtual(Usuarios::Usuario{});
        qunsetenv("VINDARA_TESTE_REDE");
    }
    // Runs after failed tests as well. The clock, the network variable and the current user live
    // outside the database, so they have to be put back for the next test.
    void cleanup()
    {
        RelogioDeTeste::soltar();
        qunsetenv("VINDARA_TESTE_REDE");
        Usuarios::definirAtual(Usuarios::Usuario{});
        m_banco.reset();
    }

    // With no rows each card must still say something: a green "nothing overdue", an empty week,
    // zeros for the month and no contract.
    void tudoVazio()
    {
        InicioView v(nullptr, kHoje);
        QVERIFY(v.rotuloAviso()->text().contains(QStringLiteral("⚠ Versão de teste.")));
        QVERIFY(v.rotuloAtraso()->text().contains(QStringLiteral("Nada em atraso")));
        QVERIFY(v.rotuloAtraso()->text().contains(Temas::tomNome(Temas::Tom::Verde)));
        QCOMPARE(v.rotuloProximos()->text(),
            Temas::legivelNoHtml(QStringLiteral(
                "<span style='color:gray'>Nenhum vencimento nos próximos 7 dias.</span>")));
        const QString mes = v.rotuloMes()->text();
        QVERIFY(mes.startsWith(QStringLiteral("<b>março de 2025</b>")));
        // The three amounts are what was launched, what is still open and what was received; all
        // must appear even when they are zero.
        QCOMPARE(mes.count(QStringLiteral("R$ 0,00")), 3);
        QVERIFY(v.rotuloContratos()->text().contains(QStringLiteral("Nenhum reajuste neste mês.")));
        QVERIFY(v.rotuloContratos()->text().contains(
            QStringLiteral("Nenhum contrato termina nos próximos 60 dias.")));
        QCOMPARE(v.rotuloLembretes()->text(),
            Temas::legivelNoHtml(
                QStringLiteral("<span style='color:#2f9e44'>Tudo em dia. ✅</span>")));
        // O link do primeiro card pede as cobranças em atraso mesmo sem nada.
        QSignalSpy pedidos(&v, &InicioView::irPara);
        // Each button is clicked while its text is noted, so the texts and the signals end up in
        // the same order. There are four links for five cards, as the reminders have none.
        QStringList links;
        for (QPushButton* b : v.findChildren<QPushButton*>()) {
            links << b->text();
            b->click();
        }
        QCOMPARE(links,
            (QStringList{"Cobranças →", "Cobranças →", "Lançamentos do mês →", "Contratos →"}));
        // The first two links have the same text, "Cobranças →", and can be told apart just by the
        // argument of irPara: the first asks for the overdue ones, the second for the whole list.
        QStringList destinos;
        for (const QList<QVariant>& p : pedidos)
            destinos << p.first().toString();
        QCOMPARE(destinos,
            (QStringList{"Cobranças em atraso", "Cobranças", "Lançamentos do mês", "Contratos"}));
    }

    void emAtraso()
    {
        // The name has "&" and "<" so that the test can see whether it is escaped before going
        // into the HTML of the label.
        const qint64 ana = pessoa(QStringLiteral("Ana & <Filhos>"));
        const qint64 bruno = pessoa(QStringLiteral("Bruno"));
        // Sete em aberto antes de hoje (um sem pagador, um sem descrição), fora
        // de ordem; um pago e um cancelado que não contam.
        for (int i = 7; i >= 1; --i)
            QVERIFY(lancamento(i == 3 ? 0 : (i % 2 ? ana : bruno),
                i == 2 ? QStringLiteral("   ") : QStringLiteral("Aluguel %1").arg(i),
                kHoje.addDays(-i), QStringLiteral("%1.25").arg(100 * i), QStringLiteral("aberto"),
                QString(), QDate(), i == 2 ? QStringLiteral("agua") : QStringLiteral("aluguel")));
        // This one and the cancelled one fall among the overdue dates and are worth 999.00 each,
        // so counting either of them would show in the total and in the "7 lançamentos".
        QVERIFY(lancamento(ana, QStringLiteral("Pago"), kHoje.addDays(-3), QStringLiteral("999.00"),
            QStringLiteral("pago"), QString(), kHoje.addDays(-3)));
        QVERIFY(lancamento(ana, QStringLiteral("Cancelado"), kHoje.addDays(-3),
            QStringLiteral("999.00"), QStringLiteral("cancelado")));

        InicioView v(nullptr, kHoje);
        const QString t = v.rotuloAtraso()->text();
        // 100,25 + 200,25 + ... + 700,25 = 2.801,75
        QVERIFY2(t.contains(QStringLiteral("<b>R$ 2.801,75</b>")), qPrintable(t));
        QVERIFY(t.contains(Temas::tomNome(Temas::Tom::Vermelho)));
        QVERIFY(t.contains(QStringLiteral("7 lançamentos")));
        // The card lists at most six rows, while the total and the count cover all seven; the last
        // line must say that one is left out.
        QCOMPARE(linhasDaTabela(t), 6);
        QVERIFY(t.endsWith(
            Temas::legivelNoHtml(QStringLiteral("<span style='color:gray'>e mais 1...</span>"))));
        // Pelo vencimento: o mais antigo primeiro, o mais novo (ontem) fica de fora.
        QVERIFY(t.indexOf(QStringLiteral("Aluguel 7")) < t.indexOf(QStringLiteral("Aluguel 6")));
        QVERIFY(!t.contains(QStringLiteral("Aluguel 1<")));
        // The entry due three days before has no payer, so its row needs an empty name cell and
        // must not disappear from the list.
        QVERIFY(t.contains(Temas::legivelNoHtml(
            QStringLiteral("<td style='padding-right:10px; color:gray'>07/03</td>"
                           "<td style='padding-right:10px'></td>"))));
        // The entry with i = 2 has a description made of blanks and the type "agua"; the name of
        // the type takes the place of the description.
        QVERIFY(t.contains(QStringLiteral(">Água<")));
        QVERIFY(t.contains(QStringLiteral("Ana &amp; &lt;Filhos&gt;")));
        QVERIFY(!t.contains(QStringLiteral("Ana & <")));
        QVERIFY(t.contains(QStringLiteral("<td align='right'>R$ 700,25</td>")));

        // Um só: "1 lançamento", sem "e mais".
        Apoio::sql(QStringLiteral("UPDATE lancamentos SET situacao = 'pago' WHERE valor > 150 AND "
                                  "situacao = 'aberto'"));
        InicioView um(nullptr, kHoje);
        // The update above paid everything over 150, leaving the 100.25 of yesterday. The "<"
        // right after the word makes sure that it is in the singular, as "lançamentos<" would not
        // match.
        QVERIFY(um.rotuloAtraso()->text().contains(QStringLiteral("1 lançamento<")));
        QVERIFY(!um.rotuloAtraso()->text().contains(QStringLiteral("e mais")));
        QCOMPARE(linhasDaTabela(um.rotuloAtraso()->text()), 1);
    }

    // The limits of the week: today and the seventh day count, the eighth does not, so the total
    // is 10 + 20 = 30. What is due today must not appear as overdue either.
    void proximosSeteDias()
    {
        const qint64 ana = pessoa(QStringLiteral("Ana"));
        QVERIFY(lancamento(ana, QStringLiteral("Hoje"), kHoje, QStringLiteral("10.00")));
        QVERIFY(lancamento(
            ana, QStringLiteral("Mais sete"), kHoje.addDays(7), QStringLiteral("20.00")));
        QVERIFY(lancamento(
            ana, QStringLiteral("Mais oito"), kHoje.addDays(8), QStringLiteral("40.00")));
        InicioView v(nullptr, kHoje);
        const QString t = v.rotuloProximos()->text();
        QVERIFY(t.contains(QStringLiteral("<b>R$ 30,00</b>")));
        QVERIFY(t.contains(Temas::tomNome(Temas::Tom::Ambar)));
        QVERIFY(t.contains(QStringLiteral("2 lançamentos")));
        QVERIFY(t.contains(QStringLiteral("Hoje")) && t.contains(QStringLiteral("Mais sete")));
        QVERIFY(!t.contains(QStringLiteral("Mais oito")));
        QVERIFY(v.rotuloAtraso()->text().contains(QStringLiteral("Nada em atraso")));

        // Oito na semana: todos somados, seis linhas.
        for (int i = 0; i < 6; ++i)
            QVERIFY(lancamento(
                ana, QStringLiteral("Extra %1").arg(i), kHoje.addDays(1), QStringLiteral("1.00")));
        InicioView oito(nullptr, kHoje);
        const QString t8 = oito.rotuloProximos()->text();
        // The 30.00 from before plus six of 1.00 make 36.00. The total covers all eight entries
        // although six rows are listed, hence the "e mais 2".
        QVERIFY(t8.contains(QStringLiteral("<b>R$ 36,00</b>")));
        QVERIFY(t8.contains(QStringLiteral("8 lançamentos")));
        QCOMPARE(linhasDaTabela(t8), 6);
        QVERIFY(t8.endsWith(QStringLiteral("e mais 2...</span>")));
    }

    // Launched goes by the month of reference and received by the day of payment. A and B are of
    // March: 100.10 + 200.20 = 300.30, with the cancelled C left out. A is the open one. Received
    // is B plus D, 200.20 + 0.30 = 200.50, since D belongs to February but was paid on 1 March,
    // and E was paid the day before.
    void oMes()
    {
        const qint64 ana = pessoa(QStringLiteral("Ana"));
        QVERIFY(lancamento(ana, "A", kHoje.addDays(5), "100.10"));
        QVERIFY(lancamento(ana, "B", kHoje.addDays(-5), "200.20", "pago", {}, kHoje.addDays(-5)));
        QVERIFY(lancamento(ana, "C", kHoje, "50.00", "cancelado"));
        // Pago no dia 1 de uma competência de antes: conta no recebido.
        QVERIFY(
            lancamento(ana, "D", QDate(2025, 2, 10), "0.30", "pago", "2025-02", QDate(2025, 3, 1)));
        // Pago antes do mês: não conta.
        QVERIFY(lancamento(
            ana, "E", QDate(2025, 2, 10), "7.00", "pago", "2025-02", QDate(2025, 2, 28)));
        InicioView v(nullptr, kHoje);
        const QString t = v.rotuloMes()->text();
        QVERIFY2(t.contains(QStringLiteral("Lançado no mês</td><td align='right'>R$ 300,30<")),
            qPrintable(t));
        QVERIFY(t.contains(QStringLiteral("Ainda em aberto</td><td align='right'>R$ 100,10<")));
        QVERIFY(
            t.contains(Temas::legivelNoHtml(QStringLiteral("color:#2f9e44'><b>R$ 200,50</b>"))));
    }

    // The contract of every row starts on 15 March 2024. With `mesReajuste` 0 the month of the
    // start counts, and `ultimo` is the date of the last adjustment as stored.
    void reajuste_data()
    {
        QTest::addColumn<QDate>("hoje");
        QTest::addColumn<int>("mesReajuste");
        QTest::addColumn<QString>("ultimo");
        QTest::addColumn<bool>("lista");
        // The whole month counts: the contract completes a year on the 15th but is already listed
        // on the 1st. In the next row the month is the same and the year is that of the start, so
        // nothing is due yet.
        QTest::newRow("um ano depois, 31 dias antes") << QDate(2025, 3, 1) << 0 << "" << true;
        QTest::newRow("no mês do início") << QDate(2024, 3, 1) << 0 << "" << false;
        // A given month replaces the one of the start: with 5 the contract is listed in May and,
        // in the next row, not in March.
        QTest::newRow("mês de reajuste dado") << QDate(2025, 5, 1) << 5 << "" << true;
        QTest::newRow("mês de reajuste de outro mês") << QDate(2025, 3, 1) << 5 << "" << false;
        // Ten months after 1 May 2025 is 1 March 2026. On that exact day the contract is still
        // held back, and from the 2nd on it is listed.
        QTest::newRow("reajustado há 10 meses") << QDate(2026, 3, 1) << 0 << "2025-05-01" << false;
        QTest::newRow("reajustado há mais de 10 meses")
            << QDate(2026, 3, 2) << 0 << "2025-05-01" << true;
        // The date is not in the stored year-month-day form, so it is ignored and the contract
        // counts as not yet adjusted, instead of vanishing from the card.
        QTest::newRow("último reajuste ilegível") << QDate(2026, 3, 1) << 0 << "01/05/2025" << true;
    }
    void reajuste()
    {
        QFETCH(QDate, hoje);
        QFETCH(int, mesReajuste);
        QFETCH(QString, ultimo);
        QFETCH(bool, lista);
        // The name has angle brackets, so the expected text below also checks that the property
        // name is escaped.
        contrato(imovel(QStringLiteral("Apto <101>")),
            {{"inicio", "2024-03-15"}, {"mes_reajuste", mesReajuste}, {"ultimo_reajuste", ultimo},
                {"indice_reajuste", "IPCA"}, {"garantia_tipo", "caucao"}});
        InicioView v(nullptr, hoje);
        const QString t = v.rotuloContratos()->text();
        // The comparison works in both directions: the contract must be listed when `lista` is
        // true and absent when it is false. The next check requires the "none" sentence in exactly
        // the opposite case.
        QCOMPARE(t.contains(Temas::legivelNoHtml(
                     QStringLiteral("<b>Reajuste neste mês:</b><br>Apto &lt;101&gt; "
                                    "<span style='color:gray'>(IPCA)</span>"))),
            lista);
        QCOMPARE(t.contains(QStringLiteral("Nenhum reajuste neste mês.")), !lista);
    }

    // Both ends of the interval are included: a contract that ends today or in exactly 60 days is
    // listed, while yesterday and day 61 are out.
    void termino_data()
    {
        QTest::addColumn<int>("dias");
        QTest::addColumn<bool>("lista");
        QTest::newRow("hoje") << 0 << true;
        QTest::newRow("em 60 dias") << 60 << true;
        QTest::newRow("ontem") << -1 << false;
        QTest::newRow("em 61 dias") << 61 << false;
    }
    void termino()
    {
        QFETCH(int, dias);
        QFETCH(bool, lista);
        const QDate fim = kHoje.addDays(dias);
        contrato(imovel(QStringLiteral("Casa 1")), {{"inicio", "2023-01-01"}, {"fim", iso(fim)}});
        // A second contract whose end cannot be read as a date. It must be left out in every row
        // and must not disturb the first one.
        contrato(
            imovel(QStringLiteral("Casa 2")), {{"inicio", "2023-01-01"}, {"fim", "31/12/2099"}});
        InicioView v(nullptr, kHoje);
        const QString t = v.rotuloContratos()->text();
        QCOMPARE(t.contains(Temas::legivelNoHtml(
                     QStringLiteral("<b>Terminam em breve:</b><br>Casa 1 <span "
                                    "style='color:gray'>(termina em %1)</span>"))
                                .arg(fim.toString("dd/MM/yyyy"))),
            lista);
        QVERIFY(!t.contains(QStringLiteral("Casa 2")));
    }

    // O card lê só os contratos que podem entrar nele; com o dia de hoje no fim
    // de um mês (pelo relógio da casa), os que entram são os mesmos que as
    // regras acham lendo todos, também com datas e meses fora do padrão.
    void cardDeContratosNoFimDoMes_data()
    {
        QTest::addColumn<QDate>("hoje");
        // Ends of month, where adding and subtracting months or days is easiest to get wrong: 31
        // January and 30 April border on months of another length, 29 February exists just in leap
        // years, and December has January as its next month.
        QTest::newRow("31 de janeiro") << QDate(2025, 1, 31);
        QTest::newRow("29 de fevereiro") << QDate(2024, 2, 29);
        QTest::newRow("31 de dezembro") << QDate(2025, 12, 31);
        QTest::newRow("30 de abril") << QDate(2025, 4, 30);
    }
    void cardDeContratosNoFimDoMes()
    {
        QFETCH(QDate, hoje);
        // The view below is built without a date, so it takes today from the clock fixed here; the
        // same `hoje` is then handed to the rules for comparison.
        RelogioDeTeste::fixar(QDateTime(hoje, QTime(9, 0)));
        const int m = hoje.month();
        // The following month, going round at the end of the year: 12 % 12 + 1 = 1 and 1 % 12 + 1
        // = 2.
        const int outro = m % 12 + 1;
        const QString mes = QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
        // The year before, so that a contract starting in this month has already passed into a new
        // year and can be adjusted.
        const QString ano = QString::number(hoje.year() - 1);
        // What each contract must do in the card: appear in the adjustments, in the terminations
        // or in neither.
        struct Caso
        {
            const char* nome;
            QVariantMap colunas;
            bool reajusta;
            bool termina;
        };
        // Starts on 2020-06-01 are used where the month of the start must not matter, as June is
        // none of the tested months. A month given as text or null counts as not given, so the
        // start decides; a start or an end that is not a valid date leaves the contract out.
        const QList<Caso> casos{
            {"Termina hoje", {{"inicio", "2020-06-01"}, {"fim", iso(hoje)}}, false, true},
            {"Termina em 60", {{"inicio", "2020-06-01"}, {"fim", iso(hoje.addDays(60))}}, false,
                true},
            {"Termina em 61", {{"inicio", "2020-06-01"}, {"fim", iso(hoje.addDays(61))}}, false,
                false},
            {"Terminou ontem", {{"inicio", "2020-06-01"}, {"fim", iso(hoje.addDays(-1))}}, false,
                false},
            {"Pelo início", {{"inicio", ano + "-" + mes + "-15"}}, true, false},
            {"Mês dado", {{"inicio", "2020-06-01"}, {"mes_reajuste", m}}, true, false},
            {"Outro mês dado", {{"inicio", ano + "-" + mes + "-15"}, {"mes_reajuste", outro}},
                false, false},
            {"Mês em texto", {{"inicio", "2019-" + mes + "-01"}, {"mes_reajuste", "x"}}, true,
                false},
            {"Mês nulo", {{"inicio", "2018-" + mes + "-10"}, {"mes_reajuste", QVariant()}}, true,
                false},
            {"Início ilegível", {{"inicio", "15/" + mes + "/2019"}}, false, false},
            {"Fim ilegível", {{"inicio", "2020-06-01"}, {"fim", "31/12/2099"}}, false, false},
            {"Reajustado há pouco",
                {{"inicio", "2019-" + mes + "-01"}, {"ultimo_reajuste", iso(hoje.addMonths(-2))}},
                false, false},
        };
        for (const Caso& c : casos) {
            QVariantMap colunas = c.colunas;
            // Every contract gets the same index, so counting "(IGP-M)" further down counts the
            // lines of the adjustments.
            colunas.insert("indice_reajuste", "IGP-M");
            QVERIFY(contrato(imovel(QString::fromUtf8(c.nome)), colunas));
        }
        InicioView v(nullptr);
        const QString t = v.rotuloContratos()->text();
        // The card puts the adjustments first and the terminations after an empty line, that is,
        // after "<br><br>". Splitting there shows in which of the two lists a name appeared.
        const QString reajustes = t.section(QStringLiteral("<br><br>"), 0, 0);
        const QString terminam = t.section(QStringLiteral("<br><br>"), 1);
        for (const Caso& c : casos) {
            // The " <span" that follows the name in the card is included so that the match goes to
            // the end of the name and not just to a part of a longer one.
            const QString nome = QString::fromUtf8(c.nome) + QStringLiteral(" <span");
            QVERIFY2(reajustes.contains(nome) == c.reajusta, c.nome);
            QVERIFY2(terminam.contains(nome) == c.termina, c.nome);
        }
        QCOMPARE(reajustes.count(QStringLiteral("(IGP-M)")), 4);
        QCOMPARE(terminam.count(QStringLiteral("(termina em ")), 2);
        // Os mesmos, na mesma ordem, que as regras acham em todos os ativos.
        const auto doCard = [&hoje](const QList<Inicio::Contrato>& lista) {
            // The same filter is applied to both lists, because the narrowed reading may bring
            // contracts that the rules then leave out; what has to match is what would be shown.
            QStringList r;
            for (const Inicio::Contrato& c : lista)
                if (Inicio::reajustaNoMes(c, hoje) || Inicio::terminaEmBreve(c, hoje))
                    r << c.nome;
            return r;
        };
        bool ok = false;
        const QStringList lidos = doCard(Inicio::doCardDeContratos(hoje, &ok));
        QVERIFY(ok);
        QCOMPARE(lidos, doCard(Inicio::contratosAtivos(OkExigido())));
        // Four adjustments and two terminations, with no contract in both. The fixed number keeps
        // two empty lists from passing as equal.
        QCOMPARE(lidos.size(), 6);
    }

    // A conta do que há para gerar acompanha o banco: uma gravação desta
    // conexão ou de outra muda o lembrete na visita seguinte.
    void paraGerarSegueOBanco()
    {
        Apoio::Escritorio::Gravador g;
        const Alugado a = aptoAlugado(g);
        QVERIFY2(g.ok(), qPrintable(g.erro()));
        // Each call builds a new view, like a new visit to the screen. The entries to generate are
        // the first reminder, so the text up to the first <br> is enough, and the other lines may
        // vary.
        const auto lembrete = [] {
            InicioView v(nullptr, kHoje);
            return v.rotuloLembretes()->text().section(QStringLiteral("<br>"), 0, 0);
        };
        const QString um = QStringLiteral(
            "📅 1 lançamento para gerar em <b>03/2025</b> (Lançamentos do mês → Gerar o mês).");
        QCOMPARE(lembrete(), um);
        // Asked again with nothing changed: the second visit must give the same answer as the
        // first.
        QCOMPARE(lembrete(), um);
        // O aluguel de março lançado por esta conexão: nada para gerar.
        const qint64 aluguel = g.lancamento(a.contrato, a.inquilino, a.imovel,
            QStringLiteral("2025-03"), 150000, QDate(2025, 3, 10));
        QVERIFY2(g.ok(), qPrintable(g.erro()));
        // With the rent of March launched the line about entries to generate disappears, and
        // another reminder or none comes first.
        QVERIFY(!lembrete().startsWith(QStringLiteral("📅")));
        // Cancelado por outra conexão ao mesmo arquivo: volta a haver um.
        {
            // The block makes the connection object and its query go away before removeDatabase(),
            // which in Qt requires that nothing still uses the connection.
            QSqlDatabase outra
                = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("outra"));
            outra.setDatabaseName(DbLocal::caminhoBanco());
            QVERIFY(outra.open());
            QSqlQuery q(outra);
            QVERIFY(q.prepare(
                QStringLiteral("UPDATE lancamentos SET situacao = 'cancelado' WHERE id = ?")));
            q.addBindValue(aluguel);
            QVERIFY(q.exec());
            // Makes sure that the other connection really changed the rent; with no row changed,
            // the check that follows would fail for a misleading reason.
            QCOMPARE(q.numRowsAffected(), 1);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("outra"));
        // A cancelled rent does not count as launched, so the month has one entry to generate
        // again, although the change did not pass through this connection.
        QCOMPARE(lembrete(), um);
        // Outro contrato: dois.
        const qint64 casa = g.imovel(0, QStringLiteral("Casa 3"), a.dono);
        g.contrato(casa, a.inquilino, 90000, QDate(2024, 6, 1));
        QVERIFY2(g.ok(), qPrintable(g.erro()));
        // The rent of Apto 9, still cancelled, and the one of Casa 3, whose contract began in June
        // 2024, make two, now in the plural.
        QVERIFY2(
            lembrete().startsWith(QStringLiteral("📅 2 lançamentos para gerar em <b>03/2025</b>")),
            qPrintable(lembrete()));
    }

    // Two different absences: a contract whose property does not exist is called by its own
    // number, while a property that exists with an empty name keeps the empty name.
    void contratoSemImovel()
    {
        const qint64 id = 120000005;
        contrato(99999, {{"inicio", "2023-01-01"}, {"fim", iso(kHoje.addDays(3))}}, id);
        contrato(imovel(QString()), {{"inicio", "2023-01-01"}, {"fim", iso(kHoje.addDays(4))}});
        InicioView v(nullptr, kHoje);
        const QString t = v.rotuloContratos()->text();
        QVERIFY2(t.contains(QStringLiteral("contrato %1 <span").arg(DbLocal::textoId(id))),
            qPrintable(t));
        // Confirms that this id is one whose text has a hyphen, so the check above can tell the
        // formatted number from the plain one.
        QVERIFY(DbLocal::textoId(id).contains(QLatin1Char('-')));
        // Imóvel achado com identificação vazia: o nome vazio, como está.
        QVERIFY(t.contains(
            Temas::legivelNoHtml(QStringLiteral("<br> <span style='color:gray'>(termina em %1)"))
                .arg(kHoje.addDays(4).toString("dd/MM/yyyy"))));
    }

    // Guarantees are reminded from 45 days before the end, and those already past stay in the list
    // however old. The verb follows the date: "venceu" for the past, "vence" from today on. In
    // `linha`, %1 is the property and %2 the date.
    void garantias_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<int>("dias");
        QTest::addColumn<QString>("linha"); // vazio: nenhuma
        QTest::newRow("seguro vencido há um ano")
            << "seguro" << -365 << "O seguro-fiança de <b>%1</b> venceu em %2";
        QTest::newRow("seguro vence hoje")
            << "seguro" << 0 << "O seguro-fiança de <b>%1</b> vence em %2";
        QTest::newRow("título em 45 dias")
            << "titulo" << 45 << "O título de capitalização de <b>%1</b> vence em %2";
        QTest::newRow("em 46 dias") << "seguro" << 46 << "";
    }
    void garantias()
    {
        QFETCH(QString, tipo);
        QFETCH(int, dias);
        QFETCH(QString, linha);
        const qint64 apto = imovel(QStringLiteral("Apto & 3"));
        contrato(apto,
            {{"inicio", "2023-01-01"}, {"garantia_tipo", tipo},
                {"garantia_vence", iso(kHoje.addDays(dias))}});
        // A guarantee whose date cannot be read gives no reminder, so the text below must be the
        // one line of the first contract, or none.
        contrato(imovel(QStringLiteral("Sem data")),
            {{"inicio", "2023-01-01"}, {"garantia_tipo", "seguro"}, {"garantia_vence", "amanhã"}});
        // With level 1 in the contracts and nothing else, no other kind of reminder appears and
        // the whole text can be compared.
        Usuarios::definirAtual(usuario({{"contratos", 1}}));
        InicioView v(nullptr, kHoje);
        const QString t = v.rotuloLembretes()->text();
        if (linha.isEmpty()) {
            QVERIFY2(!t.contains(QStringLiteral("🛡️")), qPrintable(t));
            QVERIFY(t.contains(QStringLiteral("Tudo em dia.")));
        } else {
            // Both values go in a single arg() call, so a percent sign inside the description
            // would not be taken for a place to fill.
            QCOMPARE(t,
                QStringLiteral("🛡️ ")
                    + linha.arg(Imoveis::descricao(apto, OkExigido()).toHtmlEscaped(),
                        kHoje.addDays(dias).toString("dd/MM/yyyy"))
                    + QStringLiteral(": peça a renovação (Contratos)."));
            // The expected text is built with the same description function, so this checks apart
            // that the "&" of the name really arrived, and escaped.
            QVERIFY(t.contains(QStringLiteral("&amp;")));
        }
    }

    // A garantia de um contrato cujo imóvel não existe mais: o contrato dá o nome.
    void garantiaSemImovel()
    {
        const qint64 id = 120000007;
        // The property 99999 does not exist. The sentence then changes its wording as well, from
        // "de" to "do contrato", so it is compared whole.
        contrato(99999,
            {{"inicio", "2023-01-01"}, {"garantia_tipo", "seguro"},
                {"garantia_vence", iso(kHoje.addDays(10))}},
            id);
        Usuarios::definirAtual(usuario({{"contratos", 1}}));
        InicioView v(nullptr, kHoje);
        QCOMPARE(v.rotuloLembretes()->text(),
            QStringLiteral("🛡️ O seguro-fiança do <b>contrato %1</b> vence em %2: peça a "
                           "renovação (Contratos).")
                .arg(DbLocal::textoId(id), kHoje.addDays(10).toString("dd/MM/yyyy")));
    }

    void lembretesPorNivel_data()
    {
        QTest::addColumn<Niveis>("niveis");
        QTest::addColumn<QString>("rede");
        QTest::addColumn<QStringList>("vistos"); // os emojis, na ordem
        // One emoji for each line, in the order of the card. The repeated ones are pairs: visits
        // to come and visits left behind, bills overdue and bills of the week, portal requests
        // waiting and already answered.
        const QStringList tudo{"📅", "✉️", "🔧", "🛡️", "🎯", "🎯", "💰", "💰", "🌐", "🌐"};
        QTest::newRow("administrador") << Niveis() << "" << tudo;
        QTest::newRow("no responsável da rede") << Niveis() << "responsavel" << tudo;
        // mid(2) takes away the first two, entries to generate and notices. They are missing both
        // on a computer that is not the responsible one and for a user who can just look.
        QTest::newRow("noutro computador da rede") << Niveis() << "outro" << tudo.mid(2);
        QMap<QString, int> ver = todos(1);
        QTest::newRow("só vendo: nada de gerar nem avisos") << ver << "" << tudo.mid(2);
        QMap<QString, int> semChamados = todos(2);
        semChamados.insert("chamados", 0);
        // Level 0 in the calls removes the repairs and also both portal lines, which depend on the
        // same area.
        QTest::newRow("sem chamados")
            << semChamados << "" << QStringList{"📅", "✉️", "🛡️", "🎯", "🎯", "💰", "💰"};
        QTest::newRow("nada") << todos(0) << "" << QStringList();
    }
    // One scenario with something for each reminder, shown to different users. The emojis tell
    // which lines appear and in which order, and then the wording of the expected ones is checked.
    void lembretesPorNivel()
    {
        QFETCH(Niveis, niveis);
        QFETCH(QString, rede);
        QFETCH(QStringList, vistos);
        // Um contrato de 2024 sem o aluguel de março lançado, avisos desligados,
        // um chamado urgente, contrato sem garantia, visita hoje e uma atrasada,
        // contas vencidas e da semana, pedidos do portal.
        Apoio::Escritorio::Gravador g;
        const qint64 apto = aptoAlugado(g).imovel;
        QVERIFY2(g.ok(), qPrintable(g.erro()));
        // Undoes what init() turned on, so that the reminder about the notices has a reason to
        // appear.
        QVERIFY(Apoio::sql(QStringLiteral("UPDATE cfg_app SET valor = '0' WHERE chave = "
                                          "'avisos_ativo'")));
        // Three calls count as open: this urgent one, the scheduled one and the one created
        // further down for the portal. The concluded one is left out.
        const qint64 urgente = chamado(QStringLiteral("aberto"), QStringLiteral("urgente"));
        chamado(QStringLiteral("agendado"));
        chamado(QStringLiteral("concluido"));
        const qint64 lead = interessado(QStringLiteral("Luísa"));
        visita(lead, QDateTime(kHoje, QTime(14, 30)), apto);
        visita(lead, QDateTime(kHoje.addDays(-1), QTime(9, 0)));
        // One bill overdue by a day, one overdue but already paid, which must not count, and one
        // on the last day of the week. That leaves R$ 10,50 overdue and R$ 30,00 to come.
        conta(kHoje.addDays(-1), QStringLiteral("10.50"));
        conta(kHoje.addDays(-2), QStringLiteral("1.00"), kHoje);
        conta(kHoje.addDays(7), QStringLiteral("30.00"));
        // Pending means that the owner has not answered, and the next request has the answer with
        // the call still open, so each of the two portal lines counts one.
        pedidoPortal(urgente, QStringLiteral("pendente"));
        pedidoPortal(chamado(QStringLiteral("aberto")), QStringLiteral("autorizo"));
        pedidoPortal(123456, QStringLiteral("pendente")); // sem chamado: não conta

        if (!rede.isEmpty())
            Apoio::redeDeTeste(rede.toUtf8());
        // An empty map stands for the administrator row: the user defined by init() is kept.
        // Passing it to usuario() would instead give someone with no access at all.
        if (!niveis.isEmpty())
            Usuarios::definirAtual(usuario(niveis));
        InicioView v(nullptr, kHoje);
        const QStringList linhas = v.rotuloLembretes()->text().split(QStringLiteral("<br>"));
        QStringList emojis;
        // The first word of each line is its emoji, so the expected list does not depend on the
        // rest of the text.
        for (const QString& l : linhas)
            emojis << l.section(QLatin1Char(' '), 0, 0);
        // With no reminder allowed the card must show the "all clear" sentence, and the checks on
        // wording below do not apply.
        if (vistos.isEmpty()) {
            QCOMPARE(linhas.join(QString()),
                Temas::legivelNoHtml(
                    QStringLiteral("<span style='color:#2f9e44'>Tudo em dia. ✅</span>")));
            return;
        }
        QCOMPARE(emojis, vistos);
        const QString t = linhas.join(QStringLiteral("\n"));
        // The first two reminders come and go together in the rows, so the first emoji tells
        // whether the text about entries to generate is due.
        if (vistos.first() == QLatin1String("📅"))
            QVERIFY2(t.contains(QStringLiteral("📅 1 lançamento para gerar em <b>03/2025</b> "
                                               "(Lançamentos do mês → Gerar o mês).")),
                qPrintable(t));
        // The portal lines are checked in the same condition, since they appear just for those who
        // can see the calls.
        if (vistos.contains(QStringLiteral("🔧"))) {
            QVERIFY(t.contains(
                Temas::legivelNoHtml(QStringLiteral("🔧 3 chamados de conserto abertos, <span "
                                                    "style='color:#d64545'><b>1 urgente</b></span> "
                                                    "(Chamados)."))));
            QVERIFY(t.contains(
                QStringLiteral("🌐 1 conserto esperando a autorização do locador (Chamados).")));
            QVERIFY(t.contains(QStringLiteral(
                "🌐 1 chamado com a resposta do locador, ainda em aberto (Chamados).")));
        }
        QVERIFY(t.contains(QStringLiteral("🛡️ 1 contrato ativo sem garantia (Contratos).")));
        QVERIFY(t.contains(QStringLiteral("🎯 1 visita marcada (Interessados): hoje 14h30 · "
                                          "<b>Luísa</b> · ")));
        QVERIFY(t.contains(
            QStringLiteral("🎯 1 visita de antes de hoje sem marcar como feita (Interessados).")));
        QVERIFY(t.contains(Temas::legivelNoHtml(
            QStringLiteral("💰 <span style='color:#d64545'><b>1 conta vencida</b>"
                           "</span>: R$ 10,50 (Financeiro → Contas a pagar)."))));
        QVERIFY(t.contains(QStringLiteral(
            "💰 1 conta a pagar nos próximos 7 dias: R$ 30,00 (Financeiro → Contas a pagar).")));
    }

    // The reminder needs level 2 and the responsible computer, or no network at all; looking only,
    // or being on another computer, gives none.
    void notasDoCondominio_data()
    {
        QTest::addColumn<int>("nivel");
        QTest::addColumn<QString>("rede");
        QTest::addColumn<QString>("linha");
        const QString uma = QStringLiteral(
            "🧾 1 unidade do condomínio sem nota fiscal em 03/2025 (Nota fiscal).");
        QTest::newRow("nível 2") << 2 << "" << uma;
        QTest::newRow("no responsável") << 3 << "responsavel" << uma;
        QTest::newRow("só vendo") << 1 << ""
                                  << "";
        QTest::newRow("noutro computador") << 3 << "outro"
                                           << "";
    }
    void notasDoCondominio()
    {
        QFETCH(int, nivel);
        QFETCH(QString, rede);
        QFETCH(QString, linha);
        // Duas unidades do condomínio ativo com a cota do mês, uma já com a
        // nota emitida; a do condomínio inativo não conta.
        QVERIFY(Apoio::sql("INSERT INTO grupos (id, tipo, nome, ativo) VALUES (501, 'condominio', "
                           "'Ipê', 1), (502, 'condominio', 'Velho', 0)"));
        QVERIFY(Apoio::sql("INSERT INTO imoveis (id, id_grupo, tipo, identificacao) VALUES (601, "
                           "501, 'apartamento', 'A1'), (602, 501, 'apartamento', 'A2'), (603, 502, "
                           "'apartamento', 'V1')"));
        QVERIFY(
            Apoio::sql("INSERT INTO cotas (id, id_imovel, id_responsavel) VALUES (701, 601, 0), "
                       "(702, 602, 0), (703, 603, 0)"));
        // Each unit gets its fee for March, with ids 801 to 803. The fee 701 has the note inserted
        // below and 703 belongs to the inactive condominium, so 702 is the one left without a
        // note.
        for (const qint64 cota : {701, 702, 703})
            QVERIFY(
                Apoio::sql("INSERT INTO lancamentos (id, competencia, id_pessoa, id_cota, tipo, "
                           "valor, vencimento, situacao) VALUES (?, '2025-03', 0, ?, 'condominio', "
                           "'300.00', '2025-03-20', 'aberto')",
                    {cota + 100, cota}));
        QVERIFY(Apoio::sql("INSERT INTO nfse_notas (id, id_grupo, id_cota, competencia, ambiente, "
                           "situacao) VALUES (901, 501, 701, '2025-03', '2', 'emitida')"));
        if (!rede.isEmpty())
            Apoio::redeDeTeste(rede.toUtf8());
        // With access to the notes alone, the card has this reminder or none, so the text can be
        // compared whole.
        Usuarios::definirAtual(usuario({{"nfse", nivel}}));
        InicioView v(nullptr, kHoje);
        const QString t = v.rotuloLembretes()->text();
        if (linha.isEmpty())
            QVERIFY2(t.contains(QStringLiteral("Tudo em dia.")), qPrintable(t));
        else
            QCOMPARE(t, linha);
    }

    void seteVisitas()
    {
        const qint64 a = interessado(QStringLiteral("Ana <A>"));
        const qint64 casa = imovel(QStringLiteral("Casa 7"));
        // Three visits today and four tomorrow, each at 8 + i hours and 5 × i minutes: the first
        // at 08h00 and the fifth, i = 4, at 12h20 tomorrow. Just the first has a property.
        for (int i = 0; i < 7; ++i)
            visita(
                a, QDateTime(kHoje.addDays(i < 3 ? 0 : 1), QTime(8 + i, 5 * i)), i == 0 ? casa : 0);
        // Midnight is the first instant of the day after tomorrow, so it tests the very limit of
        // the interval.
        visita(a, QDateTime(kHoje.addDays(2), QTime(0, 0))); // depois de amanhã: fora
        visita(a, QDateTime(kHoje, QTime(23, 0)), 0, 1); // feita: fora
        Usuarios::definirAtual(usuario({{"crm", 1}}));
        InicioView v(nullptr, kHoje);
        const QString t = v.rotuloLembretes()->text();
        QVERIFY2(t.startsWith(QStringLiteral("🎯 7 visitas marcadas (Interessados): hoje 08h00 · "
                                             "<b>Ana &lt;A&gt;</b> · ")),
            qPrintable(t));
        QVERIFY(t.contains(QStringLiteral("Casa 7")));
        // Cuts the heading off and leaves the visits. Four separators mean five visits listed,
        // although the heading counts seven. The semicolons of "&lt;" and "&gt;" are not followed
        // by a space, so they are not counted.
        const QString lista = t.section(QStringLiteral("): "), 1);
        QCOMPARE(lista.count(QStringLiteral("; ")), 4);
        QVERIFY(lista.endsWith(QStringLiteral("amanhã 12h20 · <b>Ana &lt;A&gt;</b>")));
        QVERIFY(!t.contains(QStringLiteral("<br>")));
    }

    // Sem as visitas lidas, o lembrete diz que não as leu em vez de calar.
    void visitasQueNaoForamLidas()
    {
        visita(interessado(QStringLiteral("Ana")), QDateTime(kHoje, QTime(14, 30)));
        // Renaming the table makes the reading of the visits fail, since the name of the
        // interested person comes from it, while the visit itself is still stored.
        QVERIFY(Apoio::sql("ALTER TABLE crm_interessados RENAME TO crm_interessados_fora"));
        Usuarios::definirAtual(usuario({{"crm", 1}}));
        InicioView v(nullptr, kHoje);
        const QString t = v.rotuloLembretes()->text();
        QVERIFY2(t.contains(QStringLiteral("⚠️ Não foi possível ler as visitas marcadas.")),
            qPrintable(t));
        QVERIFY(!t.contains(QStringLiteral("Tudo em dia.")));
    }

    // Um card que não leu o seu número diz isso, e não "nada em atraso" ou R$ 0,00.
    void cardsQueNaoLeem_data()
    {
        // Each row takes one table away. An empty text in `esperados` means that the card must go
        // on working, so a failure has to stay in the cards that depend on that table.
        QTest::addColumn<QString>("tabela");
        QTest::addColumn<QStringList>("esperados"); // atraso, próximos, mês, lembretes
        QTest::newRow("lançamentos")
            << "lancamentos"
            << QStringList{"Não foi possível ler as cobranças em atraso.",
                   "Não foi possível ler os vencimentos dos próximos 7 dias.",
                   "Não foi possível ler os valores do mês.",
                   "⚠️ Não foi possível ler os lançamentos para gerar."};
        // Só a conta do que o mês tem para gerar.
        QTest::newRow("encargos dos contratos")
            << "contrato_encargos"
            << QStringList{"", "", "", "⚠️ Não foi possível ler os lançamentos para gerar."};
        // A contagem lê; as linhas, com o nome de quem paga, não.
        QTest::newRow("só as linhas dos cards")
            << "pessoas"
            << QStringList{"Não foi possível ler as cobranças em atraso.",
                   "Não foi possível ler os vencimentos dos próximos 7 dias.", "", ""};
        QTest::newRow("contas a pagar")
            << "contas_pagar"
            << QStringList{"", "", "", "⚠️ Não foi possível ler as contas a pagar."};
        QTest::newRow("chamados") << "chamados"
                                  << QStringList{"", "", "",
                                         "⚠️ Não foi possível ler os chamados abertos."};
        QTest::newRow("portal") << "chamados_portal"
                                << QStringList{"", "", "",
                                       "⚠️ Não foi possível ler os pedidos do portal."};
        QTest::newRow("configuração")
            << "cfg_app"
            << QStringList{"", "", "",
                   "✉️ Não foi possível ler se os avisos aos inquilinos e condôminos estão "
                   "ligados."};
    }
    void cardsQueNaoLeem()
    {
        QFETCH(QString, tabela);
        QFETCH(QStringList, esperados);
        const qint64 ana = pessoa(QStringLiteral("Ana"));
        // One entry overdue and one within the week, so that both cards have rows to read and
        // names to look up.
        QVERIFY(lancamento(ana, QStringLiteral("Aluguel velho"), kHoje.addDays(-3),
            QStringLiteral("100.00"), QStringLiteral("aberto")));
        QVERIFY(lancamento(ana, QStringLiteral("Aluguel novo"), kHoje.addDays(3),
            QStringLiteral("200.00"), QStringLiteral("aberto")));
        QVERIFY(Apoio::sql(QStringLiteral("ALTER TABLE %1 RENAME TO %1_fora").arg(tabela)));
        Usuarios::definirAtual(usuario(todos(3)));
        InicioView v(nullptr, kHoje);
        const QList<QLabel*> cards{
            v.rotuloAtraso(), v.rotuloProximos(), v.rotuloMes(), v.rotuloLembretes()};
        // The position in `cards` follows the order of `esperados`; changing one list requires
        // changing the other.
        for (int i = 0; i < cards.size(); ++i) {
            const QString t = cards.at(i)->text();
            if (!esperados.at(i).isEmpty())
                QVERIFY2(t.contains(esperados.at(i)), qPrintable(t));
            else
                QVERIFY2(!t.contains(QStringLiteral("Não foi possível ler")), qPrintable(t));
        }
        // Valid for every row: either the card could not be read or it shows the old rent, and in
        // neither case is nothing overdue.
        QVERIFY(!v.rotuloAtraso()->text().contains(QStringLiteral("Nada em atraso")));
    }

    // Uma linha que não lê no meio da lista: o card diz que não leu, e não mostra
    // só as linhas de antes dela. A tabela vira uma vista em que a coluna dá erro
    // no valor "Quebra".
    void linhasQueParamNoMeio_data()
    {
        QTest::addColumn<QString>("tabela");
        QTest::addColumn<QString>("coluna");
        QTest::addColumn<int>("card"); // 0 em atraso, 1 contratos
        QTest::addColumn<QString>("esperado");
        // The column is the one that the card has to show: the name of the payer for the overdue
        // ones and the name of the property for the contracts.
        QTest::newRow("quem paga") << "pessoas"
                                   << "nome" << 0 << "Não foi possível ler as cobranças em atraso.";
        QTest::newRow("o imóvel do contrato")
            << "imoveis"
            << "identificacao" << 1 << "Não foi possível ler os contratos.";
    }
    void linhasQueParamNoMeio()
    {
        QFETCH(QString, tabela);
        QFETCH(QString, coluna);
        QFETCH(int, card);
        QFETCH(QString, esperado);
        // Ana is due before the broken row, so a good row has already been read when the error
        // comes.
        QVERIFY(lancamento(pessoa(QStringLiteral("Ana")), QStringLiteral("Aluguel de Ana"),
            kHoje.addDays(-5), QStringLiteral("100.00")));
        QVERIFY(lancamento(pessoa(QStringLiteral("Quebra")), QStringLiteral("Aluguel quebrado"),
            kHoje.addDays(-3), QStringLiteral("200.00")));
        QVERIFY(contrato(imovel(QStringLiteral("Casa Um")),
            {{"inicio", "2023-01-01"}, {"fim", iso(kHoje.addDays(3))}}));
        QVERIFY(contrato(imovel(QStringLiteral("Quebra")),
            {{"inicio", "2023-01-01"}, {"fim", iso(kHoje.addDays(4))}}));
        QVERIFY(Apoio::sql(QStringLiteral("ALTER TABLE %1 RENAME TO %1_fora").arg(tabela)));
        // The view takes the old name of the table, so the program reads it without noticing. In
        // SQLite json('{') raises an error when it is evaluated, and the CASE evaluates it just
        // for the row "Quebra", so the query starts well and fails on the way.
        QVERIFY(Apoio::sql(QStringLiteral("CREATE VIEW %1 AS SELECT id, CASE WHEN %2 = 'Quebra' "
                                          "THEN json('{') ELSE %2 END AS %2 FROM %1_fora")
                               .arg(tabela, coluna)));
        Usuarios::definirAtual(usuario(todos(3)));
        InicioView v(nullptr, kHoje);
        const QString t = (card == 0 ? v.rotuloAtraso() : v.rotuloContratos())->text();
        QVERIFY2(t.contains(esperado), qPrintable(t));
        // The good rows must not be shown, as a partial list would look like a complete one.
        for (const char* lido : {"Ana", "Casa Um"})
            QVERIFY2(!t.contains(QString::fromUtf8(lido)), qPrintable(t));
    }

    // Os cards com nomes e valores só para quem abre a tela do link.
    void cardsPelaTela_data()
    {
        QTest::addColumn<Niveis>("niveis");
        QTest::addColumn<QStringList>("cards");
        QTest::newRow("nível 0 em tudo") << todos(0) << QStringList{"LEMBRETES"};
        QTest::newRow("nível 1 em tudo") << todos(1)
                                         << QStringList{"EM ATRASO", "VENCEM NOS PRÓXIMOS 7 DIAS",
                                                "O MÊS", "CONTRATOS", "LEMBRETES"};
        QMap<QString, int> soCobrancas = todos(0);
        // This area alone opens two cards, overdue and next seven days. The last row confirms it
        // from the other side, losing these two and keeping the rest.
        soCobrancas.insert("cobrancas", 1);
        QTest::newRow("só cobranças")
            << soCobrancas << QStringList{"EM ATRASO", "VENCEM NOS PRÓXIMOS 7 DIAS", "LEMBRETES"};
        QMap<QString, int> semCobrancas = todos(3);
        semCobrancas.insert("cobrancas", 0);
        QTest::newRow("tudo menos cobranças")
            << semCobrancas << QStringList{"O MÊS", "CONTRATOS", "LEMBRETES"};
    }
    // Compares the titles of the visible cards and then looks for the names of the payer and of
    // the property in the text of these cards, so a name must not escape into the reminders
    // either.
    void cardsPelaTela()
    {
        QFETCH(Niveis, niveis);
        QFETCH(QStringList, cards);
        const qint64 ana = pessoa(QStringLiteral("Ana Pagadora"));
        QVERIFY(lancamento(ana, "Atrasado", kHoje.addDays(-3), "10.00"));
        QVERIFY(lancamento(ana, "Semana", kHoje.addDays(3), "10.00"));
        contrato(imovel(QStringLiteral("Apto Fim")),
            {{"inicio", "2023-01-01"}, {"fim", iso(kHoje.addDays(3))},
                {"garantia_tipo", "caucao"}});
        Usuarios::definirAtual(usuario(niveis));
        InicioView v(nullptr, kHoje);
        QStringList vistos;
        QString textos;
        for (QWidget* w : v.findChildren<QWidget*>(QStringLiteral("cartaoInicio"))) {
            // isVisibleTo() tells whether the card would be visible if the view were shown, so the
            // test does not have to open a window.
            if (!w->isVisibleTo(&v))
                continue;
            vistos << w->property("titulo").toString();
            for (QLabel* l : w->findChildren<QLabel*>())
                textos += l->text();
        }
        QCOMPARE(vistos.join(QStringLiteral(", ")), cards.join(QStringLiteral(", ")));
        // The names must appear exactly when their card does, which also proves that the data was
        // there to be shown in the rows where it is hidden.
        QCOMPARE(textos.contains(QStringLiteral("Ana Pagadora")), cards.contains("EM ATRASO"));
        QCOMPARE(textos.contains(QStringLiteral("Apto Fim")), cards.contains("CONTRATOS"));
        // Um card escondido nem chega a ter o texto.
        QVERIFY(card(&v, QStringLiteral("EM ATRASO")));
        if (!cards.contains("EM ATRASO"))
            QVERIFY(v.rotuloAtraso()->text().isEmpty());
    }
};

QTEST_MAIN(TstInicioTela)
#include "tst_inicio_tela.moc"
