/*
 * Checks the CRM's record functions directly against a fresh database: saving and reading people,
 * listing and searching, history and agenda, deletion, WhatsApp links and the link to the register
 * of people. Most rows are made through Crm::salvar, while activities that need a chosen date are
 * inserted by SQL, because Crm::registrarAtividade stamps the current time. Tests of
 * all-or-nothing behaviour create an SQLite trigger that aborts one statement in the middle of an
 * operation and then look for leftovers. The relative dates come from a single instant read before
 * each test, so expected and stored values can be compared exactly.
 */
#include "Apoio.h"
#include "Crm.h"
#include "OkExigido.h"
#include "Texto.h"
#include "Usuarios.h"

#include <QRegularExpression>
#include <QTest>
#include <QUrl>

namespace {

// Goes through Crm::salvar and not through SQL, so the rows get the same treatment as real ones.
// Returns the new id.
qint64 novo(const QString& nome, const QString& etapa = QStringLiteral("novo"),
    const QString& celular = QString(), const QString& email = QString(),
    const QString& bairros = QString())
{
    Crm::Interessado i;
    i.nome = nome;
    i.etapa = etapa;
    i.celular = celular;
    i.email = email;
    i.bairros = bairros;
    return Crm::salvar(i);
}

// O instante do teste, lido uma vez no começo: as datas da base e as esperadas
// saem dele, e não de leituras do relógio que viram o segundo entre uma e outra.
QDateTime g_agora;

// Gives the text form in which dates are stored, counted from the test's fixed instant: em(-1) is
// the same string at each call within a test, which lets rows be compared by equality.
QString em(int dias, int horas = 0)
{
    return Crm::textoDataHora(g_agora.addDays(dias).addSecs(horas * 3600));
}

// Writes the row by SQL so that the test chooses when it was recorded and for when it is
// scheduled. An empty agendado means there is no scheduled time.
bool atividade(qint64 lead, const QString& quando, const QString& agendado, int feito,
    const QString& tipo = QStringLiteral("nota"))
{
    // Keeps growing through the whole run, so a row inserted later has a larger id.
    // historicoPelaHoraMarcada relies on that to break a tie.
    static qint64 id = 9000;
    return Apoio::sql(QStringLiteral("INSERT INTO crm_atividades (id, id_interessado, em, tipo, "
                                     "agendado_para, feito) VALUES (?, ?, ?, ?, ?, ?)"),
        {++id, lead, quando, tipo, agendado, feito});
}

// Keeps the order of the list, so comparing the result also checks the sorting.
QStringList nomes(const QList<Crm::Interessado>& lista)
{
    QStringList r;
    for (const auto& i : lista)
        r << i.nome;
    return r;
}

} // namespace

// O registro dos interessados e das atividades: gravar, listar e buscar, o
// histórico, a agenda, a pessoa do cadastro e o endereço do WhatsApp.
class TstCrmRegistro : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;

private slots:
    // Runs before each test and each data row, so each one gets an empty database and a new
    // reference instant.
    void init()
    {
        g_agora = QDateTime::currentDateTime();
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        // The current user lives in the process and not in the database. Without this, the "ana"
        // set by one test would sign the activities of the tests after it.
        Usuarios::sair();
    }
    void cleanup() { m_banco.reset(); }

    // chave is the search form: lower case, without accents, with runs of spaces reduced to one
    // and the ends trimmed. Punctuation stays in it, as the telephone row shows; digitos keeps
    // only the digits.
    void textos_data()
    {
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<QString>("chave");
        QTest::addColumn<QString>("digitos");
        QTest::newRow("acentos e espaços")
            << QStringLiteral("  São   Paulo ") << QStringLiteral("sao paulo") << QString();
        QTest::newRow("telefone") << QStringLiteral("(11) 98765-4321")
                                  << QStringLiteral("(11) 98765-4321")
                                  << QStringLiteral("11987654321");
        // Algarismos árabe-índicos viram 0-9; o romano Ⅻ não é algarismo.
        QTest::newRow("outras escritas")
            << QStringLiteral("٣4Ⅻ") << QStringLiteral("٣4ⅻ") << QStringLiteral("34");
    }
    void textos()
    {
        QFETCH(QString, entrada);
        QFETCH(QString, chave);
        QFETCH(QString, digitos);
        QCOMPARE(Crm::normalizar(entrada), chave);
        QCOMPARE(Texto::soDigitos(entrada), digitos);
    }

    void vocabularios()
    {
        QCOMPARE(Crm::nomeDaEtapa(QStringLiteral("contato")), QStringLiteral("Em contato"));
        // An unknown code comes back as it is, so a stage outside the list still has something to
        // show.
        QCOMPARE(Crm::nomeDaEtapa(QStringLiteral("xyz")), QStringLiteral("xyz"));
        QCOMPARE(Crm::nomeDoTipoAtividade(QStringLiteral("ligacao")), QStringLiteral("Ligação"));
        QCOMPARE(Crm::etapas().size(), 6);
        // Fixes the place of "site" in the list and not only its presence, so reordering the
        // origins fails here.
        QCOMPARE(Crm::origens().at(3).first, QStringLiteral("site"));
        // Text that isn't a date gives an invalid value instead of some default date, and an empty
        // text gives a null one.
        QVERIFY(!Crm::lerDataHora(QStringLiteral("ontem")).isValid());
        QVERIFY(Crm::lerDataHora(QString()).isNull());
        QCOMPARE(Crm::lerDataHora(QStringLiteral("2026-03-04T10:20:30")),
            QDateTime(QDate(2026, 3, 4), QTime(10, 20, 30)));
    }

    // The first six columns go in and the four ending in "gravado" or "gravada" are what must be
    // read back after the cleaning done by the save.
    void salvar_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("uf");
        QTest::addColumn<QString>("motivo");
        QTest::addColumn<bool>("consentiu");
        QTest::addColumn<QString>("termo");
        QTest::addColumn<QString>("idServidor");
        QTest::addColumn<QString>("nomeGravado");
        QTest::addColumn<QString>("ufGravada");
        QTest::addColumn<QString>("motivoGravado");
        QTest::addColumn<QString>("termoGravado");

        // The spaces are reduced before the cut: "Ana Maria " takes 10 characters and leaves room
        // for 110 of the x's. Cutting the raw text first would spend one place on the extra space
        // and end with 119 characters.
        const QString longo = QStringLiteral("Ana  Maria ") + QString(130, u'x');
        const QString cortado = (QStringLiteral("Ana Maria ") + QString(130, u'x')).left(120);
        QTest::newRow("nome comprido")
            << longo << QString() << QString() << false << QString() << QString() << cortado
            << QString() << QString() << QString();
        QTest::newRow("uf minúscula")
            << QStringLiteral("Bia") << QStringLiteral("sp ") << QStringLiteral("  caro  ") << false
            << QString() << QString() << QStringLiteral("Bia") << QStringLiteral("SP")
            << QStringLiteral("caro") << QString();
        // Here too the trimming comes before the cut. The other way round, the leading space would
        // use up one of the 120 places and only 119 letters would remain.
        QTest::newRow("motivo cortado")
            << QStringLiteral("Bia") << QString() << QStringLiteral(" ") + QString(130, u'm')
            << false << QString() << QString() << QStringLiteral("Bia") << QString()
            << QString(120, u'm') << QString();
        // With a consent date and no wording, the text is chosen by where the person came from: no
        // site id means the counter, and the id "s-1" in the next row means the site.
        QTest::newRow("consentiu no balcão")
            << QStringLiteral("Caio") << QString() << QString() << true << QString() << QString()
            << QStringLiteral("Caio") << QString() << QString() << Crm::consentimentoNoBalcao;
        QTest::newRow("consentiu no site")
            << QStringLiteral("Caio") << QString() << QString() << true << QString()
            << QStringLiteral("s-1") << QStringLiteral("Caio") << QString() << QString()
            << Crm::consentimentoDoSite;
        // Wording that came with the consent is kept, even for someone who has a site id.
        QTest::newRow("termo próprio")
            << QStringLiteral("Caio") << QString() << QString() << true << QStringLiteral("Aceito.")
            << QStringLiteral("s-1") << QStringLiteral("Caio") << QString() << QString()
            << QStringLiteral("Aceito.");
        // Wording without a consent date is dropped: the text alone doesn't count as consent.
        QTest::newRow("termo sem consentimento")
            << QStringLiteral("Caio") << QString() << QString() << false
            << QStringLiteral("Aceito.") << QString() << QStringLiteral("Caio") << QString()
            << QString() << QString();
    }
    void salvar()
    {
        QFETCH(QString, nome);
        QFETCH(QString, uf);
        QFETCH(QString, motivo);
        QFETCH(bool, consentiu);
        QFETCH(QString, termo);
        QFETCH(QString, idServidor);
        Crm::Interessado i;
        i.nome = nome;
        i.uf = uf;
        i.motivoPerda = motivo;
        i.consentimentoTexto = termo;
        i.idServidor = idServidor;
        // In cents. The column holds the amount in whole currency units, so 150050 is stored as
        // 1500.5, which the SQL check below reads without passing through Crm.
        i.valorMax = 150050;
        // Without consent the date stays invalid, and the comparison after the save expects it to
        // come back invalid too.
        if (consentiu)
            i.consentimentoEm = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
        QString erro;
        const qint64 id = Crm::salvar(i, &erro);
        QVERIFY2(id > 0, qPrintable(erro));
        QCOMPARE(i.id, qint64(0)); // o registro não aprende o id
        // Reads the row again from the database, since the struct that was passed in is left as it
        // was and shows nothing of the cleaning.
        const Crm::Interessado lido = Crm::carregar(id, OkExigido(), nullptr);
        QTEST(lido.nome, "nomeGravado");
        QTEST(lido.uf, "ufGravada");
        QTEST(lido.motivoPerda, "motivoGravado");
        QTEST(lido.consentimentoTexto, "termoGravado");
        QCOMPARE(lido.consentimentoEm, i.consentimentoEm);
        QCOMPARE(lido.valorMax, qint64(150050));
        QCOMPARE(Apoio::texto(
                     QStringLiteral("SELECT valor_max FROM crm_interessados WHERE id = ?"), {id}),
            QStringLiteral("1500.5"));
        // Nada fica NULL.
        QCOMPARE(
            Apoio::valor(QStringLiteral("SELECT COUNT(*) FROM crm_interessados WHERE "
                                        "email IS NULL OR tipos IS NULL OR id_servidor IS NULL"))
                .toInt(),
            0);
    }

    // An id of 0 means insert. Since the struct never learns its new id, saving it twice makes two
    // rows, and no attempt is made to match them by name.
    void gravarDuasVezesONovoInsereDois()
    {
        Crm::Interessado i;
        i.nome = QStringLiteral("Dora");
        const qint64 a = Crm::salvar(i);
        const qint64 b = Crm::salvar(i);
        QVERIFY(a > 0 && b > 0 && a != b);
        QCOMPARE(Apoio::valor(QStringLiteral("SELECT COUNT(*) FROM crm_interessados")).toInt(), 2);

        // Moved to the past so that the update further down can be seen to keep the creation date
        // and not replace it with today.
        Apoio::sql(QStringLiteral("UPDATE crm_interessados SET criado_em = '2020-01-01 00:00:00'"));
        Crm::Interessado lido = Crm::carregar(a, OkExigido(), nullptr);
        lido.nome = QStringLiteral("Dora Lima");
        QCOMPARE(Crm::salvar(lido), a);
        QCOMPARE(Crm::carregar(a, OkExigido(), nullptr).criadoEm.date(), QDate(2020, 1, 1));
        QCOMPARE(Crm::carregar(a, OkExigido(), nullptr).nome, QStringLiteral("Dora Lima"));
        QString erro;
        // An id that isn't in the table must be an error with 0 returned, and must not turn into
        // an insert.
        lido.id = 424242;
        QCOMPARE(Crm::salvar(lido, &erro), qint64(0));
        QVERIFY(!erro.isEmpty());
    }

    // An empty etapa or busca means no filter. soAbertos leaves out the people whose stage is
    // "perdido" or "fechado".
    void listar_data()
    {
        QTest::addColumn<QString>("etapa");
        QTest::addColumn<QString>("busca");
        QTest::addColumn<bool>("soAbertos");
        QTest::addColumn<QStringList>("esperados");
        // Do mais mexido para o menos: Ana, Carlos, Maria, José.
        QTest::newRow("todos") << QString() << QString() << false
                               << QStringList{"Ana", "Carlos", "Maria", "José Silva"};
        QTest::newRow("abertos") << QString() << QString() << true
                                 << QStringList{"Ana", "José Silva"};
        // Asking for a stage by name takes precedence: with both set, Maria, who is lost, is still
        // listed.
        QTest::newRow("etapa vence abertos")
            << QStringLiteral("perdido") << QString() << true << QStringList{"Maria"};
        QTest::newRow("sem acento")
            << QString() << QStringLiteral("jose") << false << QStringList{"José Silva"};
        // The digits typed are matched against the digits stored: "(11) 9876" becomes 119876, the
        // start of 11987654321. As plain text it would not match "11 98765-4321".
        QTest::newRow("dígitos do celular")
            << QString() << QStringLiteral("(11) 9876") << false << QStringList{"José Silva"};
        QTest::newRow("bairro") << QString() << QStringLiteral("centro") << false
                                << QStringList{"Maria"};
        QTest::newRow("e-mail") << QString() << QStringLiteral("CARLOS@") << false
                                << QStringList{"Carlos"};
        QTest::newRow("nada") << QString() << QStringLiteral("zzz") << false << QStringList{};
    }
    void listar()
    {
        const qint64 jose = novo(
            QStringLiteral("José Silva"), QStringLiteral("novo"), QStringLiteral("11 98765-4321"));
        const qint64 maria = novo(QStringLiteral("Maria"), QStringLiteral("perdido"), QString(),
            QString(), QStringLiteral("Centro, Vila Nova"));
        const qint64 carlos = novo(QStringLiteral("Carlos"), QStringLiteral("fechado"), QString(),
            QStringLiteral("carlos@x.com.br"));
        const qint64 ana = novo(QStringLiteral("Ana"), QStringLiteral("contato"));
        int hora = 0;
        // Gives each person an hour of their own, from 01:00 for José to 04:00 for Ana. Saved one
        // right after the other, they could share the same second and the order would not be
        // certain.
        for (qint64 id : {jose, maria, carlos, ana})
            QVERIFY(Apoio::sql(QStringLiteral("UPDATE crm_interessados SET atualizado_em = ? "
                                              "WHERE id = ?"),
                {QStringLiteral("2026-01-01 0%1:00:00").arg(++hora), id}));
        QFETCH(QString, etapa);
        QFETCH(QString, busca);
        QFETCH(bool, soAbertos);
        QFETCH(QStringList, esperados);
        bool ok = false;
        QCOMPARE(nomes(Crm::listar(etapa, busca, soAbertos, &ok)), esperados);
        // The row "nada" expects an empty list, and a failed read could look the same; only ok
        // tells the two apart.
        QVERIFY(ok);
    }

    // The last contact is the latest activity marked as done, and the next activity is the
    // earliest pending one that is still ahead. For the first person the pending ones are at +2,
    // +1 and -1 days, so the answer is +1.
    void listarUltimoContatoEProximaAtividade()
    {
        const qint64 a = novo(QStringLiteral("Com visita"));
        const qint64 b = novo(QStringLiteral("Só atrasada"));
        const qint64 c = novo(QStringLiteral("Sem nada"));
        QVERIFY(atividade(a, em(-3), QString(), 1));
        QVERIFY(atividade(a, em(-1), QString(), 1));
        QVERIFY(atividade(a, em(-1), em(2), 0, QStringLiteral("visita")));
        QVERIFY(atividade(a, em(-1), em(1), 0, QStringLiteral("visita")));
        QVERIFY(atividade(a, em(-1), em(-1), 0, QStringLiteral("visita"))); // atrasada
        QVERIFY(atividade(b, em(-5), em(-2), 0, QStringLiteral("visita")));
        QHash<qint64, Crm::Interessado> porId;
        for (const auto& i : Crm::listar(QString(), QString(), false, OkExigido()))
            porId.insert(i.id, i);
        QCOMPARE(porId.size(), 3);
        // Compared as text because the stored form stops at the seconds, while the reference
        // instant also carries milliseconds.
        QCOMPARE(Crm::textoDataHora(porId[a].ultimoContato), em(-1));
        QCOMPARE(Crm::textoDataHora(porId[a].proximaAtividade), em(1));
        // An overdue activity is not a next one, and since it was never done it isn't a contact
        // either: both fields stay null.
        QVERIFY(porId[b].proximaAtividade.isNull());
        QVERIFY(porId[b].ultimoContato.isNull());
        QVERIFY(porId[c].ultimoContato.isNull());
    }

    // Recording an activity signs it with the current user, stamps it with the present time and
    // brings the person's update date forward.
    void registrarAtividadeCarimbaESobeOInteressado()
    {
        Usuarios::Usuario u;
        u.login = QStringLiteral("ana");
        Usuarios::definirAtual(u);
        const qint64 lead = novo(QStringLiteral("Rui"));
        Apoio::sql(
            QStringLiteral("UPDATE crm_interessados SET atualizado_em = '2020-01-01 00:00:00'"));
        Crm::Atividade a;
        a.idInteressado = lead;
        // A date that must be ignored: the history has to show the moment of recording and not
        // 2001.
        a.em = QDateTime(QDate(2001, 1, 1), QTime(0, 0));
        a.descricao = QStringLiteral("  ligou  ");
        a.tipo = QStringLiteral("ligacao");
        QString erro;
        const qint64 id = Crm::registrarAtividade(a, &erro);
        QVERIFY2(id > 0, qPrintable(erro));
        const auto h = Crm::historico(lead, OkExigido());
        QCOMPARE(h.size(), 1);
        QCOMPARE(h[0].descricao, QStringLiteral("ligou"));
        QCOMPARE(h[0].login, QStringLiteral("ana"));
        // The stamp is taken inside the call, so the check allows a minute instead of asking for
        // equality.
        QVERIFY(qAbs(h[0].em.secsTo(QDateTime::currentDateTime())) < 60);
        QVERIFY(
            Crm::carregar(lead, OkExigido(), nullptr).atualizadoEm.date() == QDate::currentDate());

        // A subida do interessado e a atividade vão juntas.
        Apoio::sql(
            QStringLiteral("UPDATE crm_interessados SET atualizado_em = '2020-01-01 00:00:00'"));
        // Makes only the update of the person's date fail. The activity goes in the same
        // operation, so it must not remain, and the history stays at the 1 recorded earlier.
        QVERIFY(Apoio::sql(
            QStringLiteral("CREATE TRIGGER trava BEFORE UPDATE OF atualizado_em ON "
                           "crm_interessados BEGIN SELECT RAISE(ABORT, 'travado'); END")));
        QCOMPARE(Crm::registrarAtividade(a, &erro), qint64(0));
        QVERIFY2(erro.contains(QLatin1String("travado")), qPrintable(erro));
        QCOMPARE(Crm::historico(lead, OkExigido()).size(), 1);
    }

    // The done mark can be set and taken back, and deleting the activity leaves the person's
    // history empty.
    void marcarEApagarAtividade()
    {
        const qint64 lead = novo(QStringLiteral("Rui"));
        Crm::Atividade a;
        a.idInteressado = lead;
        a.feito = false;
        a.agendadoPara = QDateTime::currentDateTime().addDays(1);
        const qint64 id = Crm::registrarAtividade(a);
        QVERIFY(Crm::marcarFeito(id, true));
        QVERIFY(Crm::historico(lead, OkExigido()).at(0).feito);
        QVERIFY(Crm::marcarFeito(id, false));
        QVERIFY(!Crm::historico(lead, OkExigido()).at(0).feito);
        QVERIFY(Crm::excluirAtividade(id));
        QVERIFY(Crm::historico(lead, OkExigido()).isEmpty());
    }

    // An entry with a scheduled time is placed by that time, and one without it by the time it was
    // recorded. The visit was recorded two days ago but is due in seven, so it comes before
    // today's note.
    void historicoPelaHoraMarcada()
    {
        const qint64 lead = novo(QStringLiteral("Rui"));
        QVERIFY(atividade(lead, em(0), QString(), 1)); // nota de hoje
        QVERIFY(atividade(
            lead, em(-2), em(7), 0, QStringLiteral("visita"))); // visita na semana que vem
        QVERIFY(atividade(lead, em(-3), QString(), 1)); // nota antiga
        QVERIFY(atividade(lead, em(-3), QString(), 1)); // mesma hora: o id maior antes
        const auto h = Crm::historico(lead, OkExigido());
        QCOMPARE(h.size(), 4);
        QCOMPARE(h[0].tipo, QStringLiteral("visita"));
        QVERIFY(!h[0].feito);
        QCOMPARE(Crm::textoDataHora(h[1].em), em(0));
        // Both were recorded at the same instant, so the larger id, the one inserted last, goes
        // first.
        QVERIFY(h[2].id > h[3].id);
    }

    // Both ends of the period are included. Items exactly at de and at ate are listed, and those
    // one second before or after are not.
    void agendaNosLimites()
    {
        const qint64 lead = novo(QStringLiteral("Lia"));
        const QDateTime de(QDate(2026, 5, 1), QTime(0, 0));
        const QDateTime ate(QDate(2026, 5, 7), QTime(23, 59, 59));
        const auto t = [](const QDateTime& d) { return Crm::textoDataHora(d); };
        // Inserted before the earlier item on purpose: the agenda has to sort by scheduled time
        // and not by the order of insertion.
        QVERIFY(atividade(lead, em(0), t(ate), 0, QStringLiteral("visita")));
        QVERIFY(atividade(lead, em(0), t(de), 0, QStringLiteral("ligacao")));
        QVERIFY(atividade(lead, em(0), t(de.addSecs(-1)), 0));
        QVERIFY(atividade(lead, em(0), t(ate.addSecs(1)), 0));
        QVERIFY(atividade(lead, em(0), t(de.addDays(1)), 1)); // feita
        // The insert is accepted, but no person has this id, so the item must not appear in the
        // agenda even though it falls inside the period.
        QVERIFY(atividade(777777, em(0), t(de.addDays(2)), 0)); // sem interessado
        const auto itens = Crm::agenda(de, ate, OkExigido());
        QCOMPARE(itens.size(), 2);
        QCOMPARE(itens[0].tipo, QStringLiteral("ligacao"));
        QCOMPARE(itens[0].agendadoPara, de);
        QCOMPARE(itens[1].agendadoPara, ate);
        QCOMPARE(itens[1].nomeInteressado, QStringLiteral("Lia"));
        QVERIFY(!itens[1].feito);
    }

    // Deleting a person also deletes their activities, in one operation: either both go or both
    // stay, and other people's activities are not touched.
    void excluirTudoOuNada()
    {
        const qint64 lead = novo(QStringLiteral("Rui"));
        const qint64 outro = novo(QStringLiteral("Outro"));
        QVERIFY(atividade(lead, em(0), QString(), 1));
        QVERIFY(atividade(outro, em(0), QString(), 1));
        // Stops the deletion of the person. The history must still have its entry afterwards,
        // whichever of the two deletions runs first.
        QVERIFY(Apoio::sql(QStringLiteral("CREATE TRIGGER trava BEFORE DELETE ON crm_interessados "
                                          "BEGIN SELECT RAISE(ABORT, 'travado'); END")));
        QString erro;
        QVERIFY(!Crm::excluir(lead, &erro));
        QVERIFY(erro.contains(QLatin1String("travado")));
        QCOMPARE(Crm::historico(lead, OkExigido()).size(), 1);
        QVERIFY(Apoio::sql(QStringLiteral("DROP TRIGGER trava")));
        QVERIFY(Crm::excluir(lead, &erro));
        QCOMPARE(Crm::carregar(lead, OkExigido(), nullptr).id, qint64(0));
        QVERIFY(Crm::historico(lead, OkExigido()).isEmpty());
        QCOMPARE(Crm::historico(outro, OkExigido()).size(), 1);
    }

    // The country code 55 is added to a number with area code, is not doubled when already there,
    // and is not added to 8 digits, which have no area code. The text is percent-encoded as UTF-8,
    // so "á" becomes %C3%A1 and a line break %0A.
    void linkWhatsApp_data()
    {
        QTest::addColumn<QString>("celular");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("fim");
        QTest::newRow("com DDD") << QStringLiteral("(11) 98765-4321") << QStringLiteral("Olá")
                                 << QStringLiteral("5511987654321?text=Ol%C3%A1");
        QTest::newRow("já com 55") << QStringLiteral("+55 11 98765-4321") << QString()
                                   << QStringLiteral("5511987654321?text=");
        QTest::newRow("8 dígitos") << QStringLiteral("8765-4321") << QStringLiteral("a b\nc~")
                                   << QStringLiteral("87654321?text=a%20b%0Ac~");
    }
    void linkWhatsApp()
    {
        QFETCH(QString, celular);
        QFETCH(QString, texto);
        QFETCH(QString, fim);
        // Only the text of the link is compared and no request is made, so nothing needs to be
        // listening at this address.
        qputenv("VINDARA_WHATSAPP_URL", "http://127.0.0.1:9/site/whatsapp/");
        QCOMPARE(Crm::linkWhatsApp(celular, texto),
            QStringLiteral("http://127.0.0.1:9/site/whatsapp/") + fim);
        qunsetenv("VINDARA_WHATSAPP_URL");
        // With the variable gone, the number and the text are built the same way but on another
        // host. Names under .invalid are reserved so that they never resolve, so such a link can't
        // reach the real service.
        QVERIFY(Crm::linkWhatsApp(celular, texto).endsWith(fim));
        QVERIFY(QUrl(Crm::linkWhatsApp(celular, texto)).host().endsWith(QLatin1String(".invalid")));
    }

    // pessoa says which existing person must be found. A match needs the whole number with its
    // area code, or the e-mail in any letter case. The last two rows share their final digits with
    // person 1 and still count as someone new.
    void cadastrarComoPessoa_data()
    {
        QTest::addColumn<QString>("celular");
        QTest::addColumn<QString>("email");
        QTest::addColumn<int>("pessoa"); // 1, 2 ou 0 (nova)
        QTest::newRow("celular sem +55") << QStringLiteral("11 98765-4321") << QString() << 1;
        QTest::newRow("outro DDD") << QStringLiteral("(21) 98765-4321") << QString() << 0;
        QTest::newRow("e-mail") << QString() << QStringLiteral("BIA@x.com.br") << 2;
        QTest::newRow("8 dígitos") << QStringLiteral("8765-4321") << QString() << 0;
        QTest::newRow("9 dígitos sem DDD") << QStringLiteral("98765-4321") << QString() << 0;
    }
    void cadastrarComoPessoa()
    {
        // Stored with +55 and punctuation, so the match with "11 98765-4321" only works if both
        // sides are reduced to digits and the country code is set aside.
        QVERIFY(Apoio::sql(QStringLiteral("INSERT INTO pessoas (id, nome, celular) VALUES (1, "
                                          "'Zé', '+55 (11) 98765-4321')")));
        QVERIFY(Apoio::sql(QStringLiteral("INSERT INTO pessoas (id, nome, celular, email) VALUES "
                                          "(2, 'Bia', '(21) 91111-2222', 'bia@x.com.br')")));
        QFETCH(QString, celular);
        QFETCH(QString, email);
        QFETCH(int, pessoa);
        const qint64 lead
            = novo(QStringLiteral("Novo Lead"), QStringLiteral("novo"), celular, email);
        QString erro;
        const qint64 id = Crm::cadastrarComoPessoa(lead, &erro);
        QVERIFY2(id > 0, qPrintable(erro));
        // Whether the person was found or created, the lead must end up linked to the id that was
        // returned.
        QCOMPARE(Crm::carregar(lead, OkExigido(), nullptr).idPessoa, id);
        // An existing person is reused, so the table keeps its two rows. The checks after this
        // block are only for a newly created one.
        if (pessoa > 0) {
            QCOMPARE(id, qint64(pessoa));
            QCOMPARE(Apoio::valor(QStringLiteral("SELECT COUNT(*) FROM pessoas")).toInt(), 2);
            return;
        }
        QVERIFY(id > 2);
        // The helper joins the columns with "|". The mobile number is copied as it was typed, and
        // the type, nationality, note and WhatsApp notice get the defaults given to someone who
        // comes from the CRM.
        QCOMPARE(
            Apoio::texto(QStringLiteral("SELECT tipo_pessoa, nome, celular, observacoes, "
                                        "nacionalidade, avisar_whats FROM pessoas WHERE id = ?"),
                {id}),
            QStringLiteral("PF|Novo Lead|%1|Veio do CRM (interessado).|brasileira|1").arg(celular));
        // Chamar de novo não cria outra.
        QCOMPARE(Crm::cadastrarComoPessoa(lead, &erro), id);
        QCOMPARE(Apoio::valor(QStringLiteral("SELECT COUNT(*) FROM pessoas")).toInt(), 3);
    }

    // Creating the person and linking the lead are one operation. If the link fails, the new
    // person and the row in pessoas_pagamento have to disappear as well.
    void ligacaoQueFalhaNaoDeixaPessoa()
    {
        const qint64 lead = novo(
            QStringLiteral("Sem Par"), QStringLiteral("novo"), QStringLiteral("(49) 99999-1111"));
        // Fires only when id_pessoa changes, so the lead itself can be saved and the failure comes
        // at the last step, the link.
        QVERIFY(Apoio::sql(
            QStringLiteral("CREATE TRIGGER trava BEFORE UPDATE OF id_pessoa ON "
                           "crm_interessados BEGIN SELECT RAISE(ABORT, 'travado'); END")));
        QString erro;
        QCOMPARE(Crm::cadastrarComoPessoa(lead, &erro), qint64(0));
        QVERIFY2(erro.contains(QLatin1String("travado")), qPrintable(erro));
        QCOMPARE(Apoio::valor(QStringLiteral("SELECT COUNT(*) FROM pessoas")).toInt(), 0);
        QCOMPARE(Apoio::valor(QStringLiteral("SELECT COUNT(*) FROM pessoas_pagamento")).toInt(), 0);
        QCOMPARE(Crm::carregar(lead, OkExigido(), nullptr).idPessoa, qint64(0));
        // A lead that doesn't exist also gives 0, and no person can be created from it.
        QCOMPARE(Crm::cadastrarComoPessoa(999999, &erro), qint64(0));
    }

    // O interessado que não se lê não é um que sumiu: a leitura diz que falhou,
    // e cadastrar em Pessoas diz que não leu e não cria ninguém.
    void interessadoQueNaoSeLe()
    {
        const qint64 lead = novo(QStringLiteral("Sem Leitura"), QStringLiteral("novo"),
            QStringLiteral("(49) 99999-1111"));
        bool ok = false;
        QString erro;
        // Both cases return id 0, so ok is what separates them: true when the read worked and
        // found nobody, false when the read itself failed.
        QCOMPARE(Crm::carregar(999999, &ok, &erro).id, qint64(0));
        QVERIFY(ok); // não existe: lido, e vazio
        // Takes the table away while the database stays open, so the reads of this lead fail and
        // the count in pessoas still works.
        QVERIFY(Apoio::sql("ALTER TABLE crm_interessados RENAME TO crm_interessados_fora"));
        const QRegularExpression log(
            QStringLiteral("^\\[Crm\\] interessado %1 não lido: ").arg(lead));
        // Qt Test fails a test whose announced message never comes, so this also proves that the
        // failure is logged. Each announcement covers one message, hence the second one before the
        // next call.
        QTest::ignoreMessage(QtWarningMsg, log);
        QCOMPARE(Crm::carregar(lead, &ok, &erro).id, qint64(0));
        QVERIFY(!ok);
        QVERIFY(!erro.isEmpty());

        QTest::ignoreMessage(QtWarningMsg, log);
        // Emptied so that the check on the prefix sees the text of this call and not what the
        // previous read left there.
        erro.clear();
        QCOMPARE(Crm::cadastrarComoPessoa(lead, &erro), qint64(0));
        QVERIFY2(erro.startsWith(QStringLiteral("não foi possível ler o interessado: ")),
            qPrintable(erro));
        // The failed read must not be taken for a lead with no match, which would have created a
        // blank person.
        QCOMPARE(Apoio::valor(QStringLiteral("SELECT COUNT(*) FROM pessoas")).toInt(), 0);
    }
};

// Runs without a graphical platform. The .moc include after it is needed because the Q_OBJECT
// class lives in this .cpp file.
QTEST_GUILESS_MAIN(TstCrmRegistro)
#include "tst_crm_registro.moc"
