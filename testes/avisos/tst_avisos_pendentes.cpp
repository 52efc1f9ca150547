/*
 * Checks how Avisos decides which notices are due and how it rebuilds one from a log row to send
 * it again. The tests seed people, charges, settings and control rows, then call pendentes for the
 * whole round or pendenteDe for a single row, and compare type, value, contact, property and error
 * text. The two paths must agree on what they say about the same charge. Reads that fail are
 * tested apart from empty results: the rebuild must stop with its own message and not claim that a
 * charge was paid.
 */
#include "Apoio.h"
#include "ApoioAvisos.h"
#include "Avisos.h"
#include "ImovelNaoLido.h"
#include "OkExigido.h"
#include "RelogioDeTeste.h"
#include "TesteAvisoDialog.h"
#include "Texto.h"

#include <QRegularExpression>
#include <QTest>

using namespace ApoioAvisos;

namespace {
// pendentes receives this date as an argument, while pendenteDe takes none, so init also sets the
// clock to the same day. If the two differed, the same charge could be early for one and overdue
// for the other.
const QDate kHoje(2026, 3, 10);
}

// Quais avisos estão na vez, o celular como o WhatsApp usa e o aviso de uma
// linha do registro refeito para mandar de novo.
class TstAvisosPendentes : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;

private slots:
    // The spaces around the name and the e-mail, and the punctuation in the phone, are deliberate:
    // naVez expects the trimmed texts and the number as 5548999990000.
    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        RelogioDeTeste::definir([] { return QDateTime(kHoje, QTime(10, 0)); });
        QVERIFY(pessoa(1, "  Ana Paga  ", " ana@exemplo.com.br ", "(48) 99999-0000"));
    }

    void cleanup()
    {
        RelogioDeTeste::soltar();
        m_banco.reset();
    }

    // O vencimento contra a linha de controle: lembrete 3 dias, cobrança a cada 7.
    // Uma hora gravada fora da forma do sistema não conta como envio.
    void naVez_data()
    {
        // Positive days mean a due date still to come, negative ones an overdue charge. An empty
        // controleTipo means nothing was sent before.
        QTest::addColumn<int>("diasAteVencer");
        QTest::addColumn<QString>("controleTipo");
        QTest::addColumn<int>("controleDiasAtras");
        QTest::addColumn<QString>("controleHora"); // o que segue a data em ultimo_em
        QTest::addColumn<QString>("tipo"); // vazio: nenhum aviso
        // Late in the evening on purpose. Seven days before 10 March at 23:50 is only 6 days and
        // some 10 hours before the clock's 10:00, yet the charge is due again: the interval is
        // counted in calendar days, not in hours.
        const QString hora = QStringLiteral(" 23:50:00");
        QTest::newRow("+4") << 4 << "" << 0 << hora << "";
        QTest::newRow("+3") << 3 << "" << 0 << hora << "lembrete";
        QTest::newRow("hoje") << 0 << "" << 0 << hora << "lembrete";
        // A reminder goes out once. One already recorded holds back the next, however many days
        // have passed within the period before the due date.
        QTest::newRow("lembrete já gravado") << 2 << "lembrete" << 5 << hora << "";
        QTest::newRow("-1") << -1 << "" << 0 << hora << "cobranca";
        // The control is kept by type: a recorded reminder does not delay the first charge notice
        // after the due date.
        QTest::newRow("-1 com lembrete gravado") << -1 << "lembrete" << 3 << hora << "cobranca";
        QTest::newRow("-10, última há 6 dias") << -10 << "cobranca" << 6 << hora << "";
        QTest::newRow("-10, última há 7 dias") << -10 << "cobranca" << 7 << hora << "cobranca";
        // In the cases from here on, the stored time cannot be read as the system writes it. Were
        // it accepted, the recent send would hold the notice back, so getting a notice proves that
        // the record was ignored.
        QTest::newRow("lembrete gravado sem hora") << 2 << "lembrete" << 1 << ""
                                                   << "lembrete";
        QTest::newRow("lembrete gravado às 24h") << 2 << "lembrete" << 1 << " 24:10:00"
                                                 << "lembrete";
        QTest::newRow("lembrete gravado com T") << 2 << "lembrete" << 1 << "T10:00:00"
                                                << "lembrete";
        // The -1 is not a number of days but a signal to naVez, which then writes the impossible
        // date 2026-02-31.
        QTest::newRow("cobrança gravada em 31/02") << -10 << "cobranca" << -1 << hora << "cobranca";
        QTest::newRow("cobrança gravada sem zeros") << -10 << "cobranca" << 2 << " 9:5:0"
                                                    << "cobranca";
    }

    void naVez()
    {
        QFETCH(int, diasAteVencer);
        QFETCH(QString, controleTipo);
        QFETCH(int, controleDiasAtras);
        QFETCH(QString, controleHora);
        QFETCH(QString, tipo);
        // Reminders start 3 days before the due date and charge notices repeat every 7 days. The
        // cases +4 and +3, and 6 and 7 days ago, sit on either side of these limits.
        QVERIFY(ligar(3, 7));
        QVERIFY(lancamento(1, 5, 0, "2026-03", kHoje.addDays(diasAteVencer), "1000.00"));
        // -1 dias atrás: uma data que não existe.
        const QString data = controleDiasAtras < 0
            ? QStringLiteral("2026-02-31")
            : kHoje.addDays(-controleDiasAtras).toString("yyyy-MM-dd");
        if (!controleTipo.isEmpty())
            QVERIFY(controle(controleTipo, "C-5", "2026-03", data + controleHora));
        const QList<Avisos::Pendente> l = Avisos::pendentes(kHoje, OkExigido());
        // Nothing due ends the test here, before the reads of l[0] below, which need one element.
        if (tipo.isEmpty()) {
            QVERIFY(l.isEmpty());
            return;
        }
        QCOMPARE(l.size(), 1);
        QCOMPARE(l[0].tipo, tipo);
        QCOMPARE(l[0].referencia, QStringLiteral("C-5"));
        QCOMPARE(l[0].assunto, QStringLiteral("aluguel"));
        QCOMPARE(l[0].nome, QStringLiteral("Ana Paga"));
        QCOMPARE(l[0].email, QStringLiteral("ana@exemplo.com.br"));
        QCOMPARE(l[0].celular, QStringLiteral("5548999990000"));
        QCOMPARE(l[0].valorCentavos, 100000);
        // The charge was created with no property, and the subject then falls back to the general
        // word.
        QCOMPARE(l[0].imovel, QStringLiteral("Aluguel"));
    }

    // Zero switches off one type and leaves the other alone. One charge is due tomorrow and the
    // other is 3 days overdue, so each setting shows which of the two survives, and with both at
    // zero the list is empty.
    void diasZeroNaoMandam()
    {
        QVERIFY(lancamento(1, 5, 0, "2026-03", kHoje.addDays(1), "10.00"));
        QVERIFY(lancamento(1, 6, 0, "2026-02", kHoje.addDays(-3), "10.00"));
        QVERIFY(ligar(0, 7));
        QCOMPARE(Avisos::pendentes(kHoje, OkExigido()).size(), 1);
        QCOMPARE(Avisos::pendentes(kHoje, OkExigido()).first().tipo, QStringLiteral("cobranca"));
        QVERIFY(ligar(3, 0));
        QCOMPARE(Avisos::pendentes(kHoje, OkExigido()).size(), 1);
        QCOMPARE(Avisos::pendentes(kHoje, OkExigido()).first().tipo, QStringLiteral("lembrete"));
        QVERIFY(ligar(0, 0));
        QVERIFY(Avisos::pendentes(kHoje, OkExigido()).isEmpty());
    }

    // Open charges of the same contract, person and month become one notice: 1000.00 plus 150.00
    // gives 115000 cents, due on the earlier date, 12 March. The paid one of 11 March enters
    // neither the sum nor the date. The 10 days of notice are needed so that the charge of 15
    // March, five days away, is inside the period by itself too.
    void somaComOVencimentoMaisCedo()
    {
        QVERIFY(ligar(10, 7));
        QVERIFY(lancamento(1, 5, 0, "2026-03", QDate(2026, 3, 15), "1000.00"));
        QVERIFY(lancamento(1, 5, 0, "2026-03", QDate(2026, 3, 12), "150.00"));
        QVERIFY(lancamento(1, 5, 0, "2026-03", QDate(2026, 3, 11), "99.00", 0, "pago"));
        const QList<Avisos::Pendente> l = Avisos::pendentes(kHoje, OkExigido());
        QCOMPARE(l.size(), 1);
        QCOMPARE(l[0].valorCentavos, 115000);
        QCOMPARE(l[0].vencimento, QDate(2026, 3, 12));
    }

    // The limit is one whole cent: 0.004 comes to no cents at all and yields no notice, while 0.01
    // yields one with valorCentavos equal to 1.
    void valorMinimo_data()
    {
        QTest::addColumn<QString>("valor");
        QTest::addColumn<bool>("fica");
        QTest::newRow("0.004") << "0.004" << false;
        QTest::newRow("0.01") << "0.01" << true;
        QTest::newRow("0") << "0" << false;
    }

    void valorMinimo()
    {
        QFETCH(QString, valor);
        QFETCH(bool, fica);
        QVERIFY(ligar());
        QVERIFY(lancamento(1, 5, 0, "2026-03", kHoje, valor));
        QCOMPARE(Avisos::pendentes(kHoje, OkExigido()).size(), fica ? 1 : 0);
        if (fica)
            QCOMPARE(Avisos::pendentes(kHoje, OkExigido()).first().valorCentavos, 1);
    }

    // When a charge carries both a contract and a unit share, the share gives the reference and
    // the subject: U-9, not C-5. The second charge has neither, so there is nothing to refer to
    // and it is left out.
    void cotaVenceOContrato()
    {
        QVERIFY(ligar());
        QVERIFY(lancamento(1, 5, 9, "2026-03", kHoje, "300.00"));
        QVERIFY(lancamento(1, 0, 0, "2026-03", kHoje, "300.00")); // sem contrato nem cota
        const QList<Avisos::Pendente> l = Avisos::pendentes(kHoje, OkExigido());
        QCOMPARE(l.size(), 1);
        QCOMPARE(l[0].referencia, QStringLiteral("U-9"));
        QCOMPARE(l[0].assunto, QStringLiteral("condominio"));
        QCOMPARE(l[0].imovel, QStringLiteral("Condomínio"));
    }

    // O imóvel no assunto: a lista da rodada e o aviso refeito de uma linha do
    // registro dizem o mesmo; o imóvel que não existe dá "Aluguel".
    void imovelDoAviso_data()
    {
        QTest::addColumn<qint64>("idImovel");
        QTest::addColumn<QString>("assunto");
        QTest::newRow("imóvel cadastrado") << qint64(4) << "Sala 3";
        QTest::newRow("imóvel que não existe") << qint64(77) << "Aluguel";
    }
    void imovelDoAviso()
    {
        QFETCH(qint64, idImovel);
        QFETCH(QString, assunto);
        QVERIFY(ligar());
        QVERIFY(Apoio::sql(
            "INSERT INTO imoveis (id, identificacao, tipo) VALUES (4, 'Sala 3', 'sala')"));
        QVERIFY(lancamento(1, 5, 0, "2026-03", kHoje, "300.00", idImovel));
        const QList<Avisos::Pendente> naVez = Avisos::pendentes(kHoje, OkExigido());
        QCOMPARE(naVez.size(), 1);
        QCOMPARE(naVez.first().imovel, assunto);
        // The same charge, now by way of a log row. The property is compared with the one from
        // pendentes and not with a fixed text, so the two paths cannot drift apart.
        const Avisos::Registro r = linha("C-5", "2026-03", 1);
        Avisos::Pendente p;
        QString e;
        QVERIFY2(Avisos::pendenteDe(r, p, e), qPrintable(e));
        QCOMPARE(p.imovel, naVez.first().imovel);
    }

    // A channel counts only when the person has it marked and its contact is usable. A notice
    // exists if at least one channel remains, so an unusable e-mail with WhatsApp unmarked gives
    // none, even with a good phone on file.
    void contato_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("celular");
        QTest::addColumn<int>("avisarEmail");
        QTest::addColumn<int>("avisarWhats");
        QTest::addColumn<bool>("temAviso");
        QTest::addColumn<bool>("porEmail");
        QTest::addColumn<bool>("porWhats");
        QTest::newRow("os dois") << "b@x.com"
                                 << "48999990000" << 1 << 1 << true << true << true;
        QTest::newRow("e-mail sem arroba e sem whats")
            << "bx.com"
            << "48999990000" << 1 << 0 << false << false << false;
        QTest::newRow("só whats") << "b@x.com"
                                  << "48999990000" << 0 << 1 << true << false << true;
        QTest::newRow("celular curto") << "b@x.com"
                                       << "99990000" << 0 << 1 << false << false << false;
        QTest::newRow("nenhuma marca") << "b@x.com"
                                       << "48999990000" << 0 << 0 << false << false << false;
    }

    void contato()
    {
        QFETCH(QString, email);
        QFETCH(QString, celular);
        QFETCH(int, avisarEmail);
        QFETCH(int, avisarWhats);
        QFETCH(bool, temAviso);
        QVERIFY(ligar());
        QVERIFY(pessoa(2, "Bia", email, celular, avisarEmail, avisarWhats));
        QVERIFY(lancamento(2, 5, 0, "2026-03", kHoje, "300.00"));
        const QList<Avisos::Pendente> l = Avisos::pendentes(kHoje, OkExigido());
        QCOMPARE(l.size(), temAviso ? 1 : 0);
        if (temAviso) {
            QTEST(l[0].avisarEmail, "porEmail");
            QTEST(l[0].avisarWhats, "porWhats");
        }
        // lerContato answers whether the person was found, not whether they can be reached: it is
        // true for person 2 even in the cases with no usable channel, and false for 404, who does
        // not exist.
        Avisos::Pendente p;
        p.idPessoa = 2;
        QVERIFY(Avisos::lerContato(p));
        p.idPessoa = 404;
        QVERIFY(!Avisos::lerContato(p));
    }

    // O envio de teste leva o celular pela mesma regra dos avisos.
    void destinoDoTeste_data()
    {
        // The cases give no expected number. What is checked is that the test dialog and
        // Texto::normalizarCelular reach the same result for local, international, short and
        // overlong input.
        QTest::addColumn<QString>("digitado");
        QTest::newRow("DDD e 9 dígitos") << "(48) 99999-0000";
        QTest::newRow("+55 e 11") << "+55 (48) 99999-0000";
        QTest::newRow("+ de fora, 11") << "+1 415 555 0100";
        QTest::newRow("+ e 7") << "+1234567";
        QTest::newRow("16 sem +") << "1234567890123456";
    }

    void destinoDoTeste()
    {
        QFETCH(QString, digitado);
        QCOMPARE(TesteAvisoDialog::destinoWhatsApp(digitado), Texto::normalizarCelular(digitado));
    }

    // An empty erro means that the notice must be built, and only then is tipo compared.
    void pendenteDe_data()
    {
        QTest::addColumn<QString>("referencia");
        QTest::addColumn<QString>("canal");
        QTest::addColumn<QString>("erro");
        QTest::addColumn<QString>("tipo");
        QTest::newRow("C- com letras") << "C-ab"
                                       << "email"
                                       << "Esta linha não tem a cobrança de origem."
                                       << "";
        QTest::newRow("sem C- nem U-") << "X-5"
                                       << "email"
                                       << "Esta linha não tem a cobrança de origem."
                                       << "";
        QTest::newRow("paga") << "C-6"
                              << "email"
                              << "Esta cobrança já foi paga (ou não está mais em aberto): não há o "
                                 "que mandar."
                              << "";
        // C-5 fell due on 8 March, two days ago, so the type comes from today's situation and not
        // from what the log row was.
        QTest::newRow("lembrete vencido vira cobrança") << "C-5"
                                                        << "email"
                                                        << ""
                                                        << "cobranca";
        QTest::newRow("whats sem celular") << "C-7"
                                           << "whatsapp"
                                           << "Caio está sem celular válido na ficha (Pessoas)."
                                           << "";
        // U-8 is due on 13 March, still ahead, and so stays a reminder. It also covers finding the
        // charge by unit share, since that charge has no contract.
        QTest::newRow("pela cota, whats") << "U-8"
                                          << "whatsapp"
                                          << ""
                                          << "lembrete";
    }

    void pendenteDe()
    {
        QFETCH(QString, referencia);
        QFETCH(QString, canal);
        QFETCH(QString, erro);
        // Caio has no phone and both marks off. The error expected for C-7 is about the phone,
        // because the channel comes from the log row.
        QVERIFY(pessoa(3, "Caio", "caio@x.com", "", 0, 0));
        QVERIFY(lancamento(1, 5, 0, "2026-02", kHoje.addDays(-2), "80.00"));
        QVERIFY(lancamento(1, 6, 0, "2026-02", kHoje.addDays(-2), "80.00", 0, "pago"));
        QVERIFY(lancamento(3, 7, 0, "2026-02", kHoje.addDays(-2), "80.00"));
        QVERIFY(lancamento(1, 0, 8, "2026-02", kHoje.addDays(3), "80.00"));
        // The person must match the charge: C-7 was created for person 3, the others for person 1.
        const Avisos::Registro r
            = linha(referencia, "2026-02", referencia == QLatin1String("C-7") ? 3 : 1, canal);
        Avisos::Pendente p;
        QString e;
        const bool ok = Avisos::pendenteDe(r, p, e);
        // The text is compared before the result, so a mismatch shows which message came back. The
        // next check ties the two together: success goes with an empty message and failure with a
        // filled one.
        QCOMPARE(e, erro);
        QCOMPARE(ok, erro.isEmpty());
        if (!ok)
            return;
        QTEST(p.tipo, "tipo");
        // Only the channel of the log row is switched on. Ana has both an e-mail and a phone, yet
        // sending an e-mail again must not also send a WhatsApp message.
        QCOMPARE(p.avisarEmail, canal == QLatin1String("email"));
        QCOMPARE(p.avisarWhats, canal != QLatin1String("email"));
        QCOMPARE(p.valorCentavos, 8000);
    }

    // O imóvel que não se lê não vira "Aluguel" no assunto: o aviso não é montado.
    void pendenteDeSemOImovelLido()
    {
        QVERIFY(Apoio::sql(
            "INSERT INTO imoveis (id, identificacao, tipo) VALUES (4, 'Sala 3', 'sala')"));
        QVERIFY(lancamento(1, 5, 0, "2026-02", kHoje.addDays(-2), "80.00", 4));
        const Avisos::Registro r = linha("C-5", "2026-02", 1);
        Avisos::Pendente p;
        QString e;
        // This first call proves that the property can be read with this data, so the failure
        // further down can only come from tirarOsGrupos.
        QVERIFY2(Avisos::pendenteDe(r, p, e), qPrintable(e));
        QCOMPARE(p.imovel, QStringLiteral("Sala 3"));
        QVERIFY(ImovelNaoLido::tirarOsGrupos());
        // Must come before the call that writes the warning. QtTest also fails the test if the
        // announced message never arrives, so this checks the log entry as well as keeping the
        // output quiet.
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QStringLiteral("^\\[Avisos\\] o imóvel 4 do aviso não foi lido$")));
        // Starts from an empty notice, otherwise the "Sala 3" of the first call could still be
        // there and the last check would say nothing about the second.
        p = Avisos::Pendente();
        QVERIFY(!Avisos::pendenteDe(r, p, e));
        QCOMPARE(e,
            QStringLiteral(
                "Não foi possível ler o imóvel desta cobrança: o aviso não foi montado."));
        QCOMPARE(p.imovel, QString());
    }

    // Uma leitura que falha não vira "já foi paga" nem "não está mais no cadastro".
    void pendenteDeSemLer_data()
    {
        // Each command breaks a single read, and the pattern and the message name the one that
        // failed.
        QTest::addColumn<QString>("comando");
        QTest::addColumn<QString>("registro");
        QTest::addColumn<QString>("erro");
        QTest::newRow("cobranças em aberto")
            << "ALTER TABLE lancamentos RENAME TO lancamentos_fora"
            << "^\\[Avisos\\] as cobranças em aberto de C-5 não foram lidas:"
            << "Não foi possível ler as cobranças em aberto desta linha: o aviso não foi montado.";
        // Only one column changes name, so the charges are still read and the failure appears
        // later, at the contact.
        QTest::newRow("contato") << "ALTER TABLE pessoas RENAME COLUMN avisar_whats TO fora"
                                 << "^\\[Avisos\\] o contato da pessoa 1 não foi lido:"
                                 << "Não foi possível ler o cadastro da pessoa: o aviso não foi "
                                    "montado.";
    }

    void pendenteDeSemLer()
    {
        QFETCH(QString, comando);
        QFETCH(QString, registro);
        QFETCH(QString, erro);
        // The charge is stored before the command runs, since one of the commands takes the
        // lancamentos table away.
        QVERIFY(lancamento(1, 5, 0, "2026-02", kHoje.addDays(-2), "80.00"));
        const Avisos::Registro r = linha("C-5", "2026-02", 1);
        QVERIFY(Apoio::sql(comando));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(registro));
        Avisos::Pendente p;
        QString e;
        QVERIFY(!Avisos::pendenteDe(r, p, e));
        QCOMPARE(e, erro);
        // After a failure the caller's notice must still be blank, even when the charges had
        // already been read and only the contact failed. A half-filled one could be taken for a
        // notice ready to send.
        QCOMPARE(p.referencia, QString());
    }
};

QTEST_MAIN(TstAvisosPendentes)
#include "tst_avisos_pendentes.moc"
