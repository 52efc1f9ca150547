/*
 * Runs the Chamados functions against a database made anew for each test, then compares either the
 * structs they return or the raw rows read back with Apoio::texto. init opens that database,
 * registers a login source and inserts property 1, which most of the tests build on; cleanup
 * removes the login source and the database. Rows that a normal save would not produce are written
 * with plain SQL through Apoio::sql, and the reading functions are then asked to cope with them.
 * Money read from the database is compared as whole centavos in a qint64.
 */
#include "ApoioChamados.h"
#include "OkExigido.h"

#include "Dinheiro.h"
#include "OkExigido.h"

#include <QLocale>
#include <QTest>

using namespace ApoioChamados;

// O chamado gravado e lido, as anotações, as contagens e as leituras do portal.
class TstChamadosModelo : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;

private slots:
    void init()
    {
        // make_unique finishes before the assignment releases an earlier object, so the reset in
        // cleanup is what keeps two test databases from existing at once.
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        // The login source answers twice, with the returned text and through ok. The annotation
        // test expects this same "recepcao" on the note it writes.
        Chamados::registrarLogin([](bool* ok) {
            *ok = true;
            return QStringLiteral("recepcao");
        });
        QVERIFY(imovel(1, QStringLiteral("Casa 1")));
    }
    void cleanup()
    {
        // The registration is not tied to this object, so an empty function replaces the lambda
        // instead of leaving it in force after the test.
        Chamados::registrarLogin({});
        m_banco.reset();
    }

    void lerNormalizaPrioridadeEPagador()
    {
        const qint64 id = chamado(1);
        QVERIFY(id > 0);
        // Values written behind the model's back: the uppercase 'URGENTE' is not taken as urgent
        // and reads as normal, the empty payer reads as proprietario, and 1234.56 reais becomes
        // 123456 centavos.
        QVERIFY(Apoio::sql(QStringLiteral("UPDATE chamados SET prioridade = 'URGENTE', quem_paga "
                                          "= '', custo = 1234.56 WHERE id = ?"),
            {id}));
        const Chamados::Chamado c = Chamados::carregar(id, OkExigido(), nullptr);
        QCOMPARE(c.prioridade, QStringLiteral("normal"));
        QCOMPARE(c.quem_paga, QStringLiteral("proprietario"));
        QCOMPARE(c.custo, qint64(123456));
        QCOMPARE(c.descricao, QStringLiteral("Vazamento na pia"));

        // No row has this id. The result is a struct with id 0 whose situation and category still
        // hold ordinary values, so only the id tells a caller that nothing was found.
        const Chamados::Chamado nenhum = Chamados::carregar(id + 99, OkExigido(), nullptr);
        QCOMPARE(nenhum.id, qint64(0));
        QCOMPARE(nenhum.situacao, QStringLiteral("aberto"));
        QCOMPARE(nenhum.categoria, QStringLiteral("outros"));
    }

    void gravarNovoEDepoisSoOsCamposDaFicha()
    {
        Chamados::Chamado c;
        c.id_imovel = 1;
        // The outer spaces here and in prestador must be gone from the stored row. In the joined
        // text compared below, the 1 is the result of IS NULL: a date left unset is stored as
        // NULL, not as an empty string.
        c.descricao = QStringLiteral("  Porta emperrada  ");
        c.prestador = QStringLiteral(" Seu Zé ");
        QString erro;
        QVERIFY2(Chamados::salvar(c, &erro), qPrintable(erro));
        // salvar writes the new id and the opening date back into c. That id is what makes the
        // second salvar below change this row instead of inserting another.
        QVERIFY(c.id > 0);
        QCOMPARE(c.aberto_em, QDate::currentDate());
        QCOMPARE(Apoio::texto(QStringLiteral("SELECT descricao, prestador, agendado_para IS NULL, "
                                             "aberto_em FROM chamados WHERE id = ?"),
                     {c.id}),
            QStringLiteral("Porta emperrada|Seu Zé|1|")
                + QDate::currentDate().toString(Qt::ISODate));

        // A conclusão não muda pela gravação da ficha.
        QVERIFY(Apoio::sql(
            QStringLiteral("UPDATE chamados SET custo = 50, quem_paga = 'inquilino' WHERE id = ?"),
            {c.id}));
        // The struct now differs from the row in four fields. The situation and the date must be
        // saved, while the cost of 0 and the payer imobiliaria must be ignored, leaving the 50 and
        // inquilino set by SQL.
        c.situacao = QStringLiteral("agendado");
        c.agendado_para = QDate(2025, 3, 14);
        c.custo = 0;
        c.quem_paga = QStringLiteral("imobiliaria");
        QVERIFY(Chamados::salvar(c, &erro));
        QCOMPARE(Apoio::texto(QStringLiteral("SELECT situacao, agendado_para, custo, quem_paga "
                                             "FROM chamados WHERE id = ?"),
                     {c.id}),
            QStringLiteral("agendado|2025-03-14|50|inquilino"));
    }

    void anotarAparaECortaEmMil()
    {
        const qint64 id = chamado(1);
        // 1504 characters: trimming leaves 1500 and the cut leaves 1000. Cutting before trimming
        // would keep two spaces and only 998 letters, which the comparison below would catch.
        const QString longo
            = QStringLiteral("  ") + QString(1500, QLatin1Char('x')) + QStringLiteral("  ");
        QString erro;
        QVERIFY2(Chamados::anotar(id, longo, &erro), qPrintable(erro));
        QVERIFY(Chamados::anotar(id, QStringLiteral("segunda")));
        const auto notas = Chamados::andamento(id, OkExigido(), nullptr);
        QCOMPARE(notas.size(), 2);
        QCOMPARE(notas.at(0).texto, QString(1000, QLatin1Char('x')));
        QCOMPARE(notas.at(0).login, QStringLiteral("recepcao"));
        QCOMPARE(notas.at(1).texto, QStringLiteral("segunda"));
        // A timestamp stored in another format would parse to an invalid date, so this checks the
        // format as well as the day.
        QCOMPARE(
            QDateTime::fromString(notas.at(0).em, QStringLiteral("yyyy-MM-dd HH:mm:ss")).date(),
            QDate::currentDate());
    }

    void contarAbertosPoeOsUrgentesEmCima()
    {
        QCOMPARE(Chamados::contarAbertos(OkExigido()), qint64(0));
        QVERIFY(chamado(1) > 0);
        QVERIFY(chamado(1, 0, QStringLiteral("a"), QStringLiteral("agendado")) > 0);
        QVERIFY(
            chamado(1, 0, QStringLiteral("b"), QStringLiteral("aberto"), QStringLiteral("urgente"))
            > 0);
        QVERIFY(chamado(1, 0, QStringLiteral("c"), QStringLiteral("concluido"),
                    QStringLiteral("urgente"))
            > 0);
        QVERIFY(chamado(1, 0, QStringLiteral("d"), QStringLiteral("cancelado")) > 0);
        // Two counts share one number: 4294967299 is 1 × 2^32 + 3. The low 32 bits count the three
        // open records, the scheduled one among them, and the high bits count the urgent ones
        // among those. The concluded record, though urgent, and the cancelled one add to neither.
        QCOMPARE(Chamados::contarAbertos(OkExigido()), qint64(4294967299LL));
    }

    void contratoAtivoEInquilino()
    {
        QVERIFY(pessoa(10, QStringLiteral("Carla")));
        QVERIFY(pessoa(11, QStringLiteral("Diego")));
        QCOMPARE(Chamados::contratoAtivo(1, OkExigido()), qint64(0));
        QVERIFY(contrato(5, 1, 11, QStringLiteral("2024-06-01")));
        QVERIFY(contrato(4, 1, 10, QStringLiteral("2023-01-01")));
        // Contract 6 has the latest start and the highest id, yet it is passed over because it has
        // ended. Of the two still running, 5 is chosen over 4, which started earlier.
        QVERIFY(contrato(6, 1, 10, QStringLiteral("2025-01-01"), 10, QStringLiteral("vencido"),
            QStringLiteral("encerrado")));
        QCOMPARE(Chamados::contratoAtivo(1, OkExigido()), qint64(5));
        // A second person is linked to contract 5 as locatario. The answer must stay 11, the
        // person the contract was created with, and an unknown contract gives 0.
        QVERIFY(Apoio::sql(QStringLiteral("INSERT INTO contrato_pessoas (id_contrato, id_pessoa, "
                                          "papel) VALUES (5, 10, 'locatario')")));
        QCOMPARE(Chamados::inquilinoDoContrato(5, OkExigido()), qint64(11));
        QCOMPARE(Chamados::inquilinoDoContrato(77, OkExigido()), qint64(0));
    }

    void portalDoChamadoEFotos()
    {
        const qint64 id = chamado(1);
        // Without a row in chamados_portal, the lookup by local id gives an empty id_portal and
        // the lookup by portal id gives 0.
        QCOMPARE(Chamados::portalDoChamado(id, OkExigido(), nullptr).id_portal, QString());
        QCOMPARE(ApoioChamados::doPortal(QStringLiteral("p9")), qint64(0));
        // The photo list is stored with commas at both ends and a gap in the middle; the empty
        // pieces must be dropped, leaving just a and b.
        QVERIFY(Apoio::sql(QStringLiteral("INSERT INTO chamados_portal (id_chamado, id_portal, "
                                          "fotos, autorizacao) VALUES (?, 'p9', ',a,,b,', "
                                          "'pendente')"),
            {id}));
        const Chamados::ChamadoPortal p = Chamados::portalDoChamado(id, OkExigido(), nullptr);
        QCOMPARE(p.id_portal, QStringLiteral("p9"));
        QCOMPARE(p.fotos, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(p.autorizacao, QStringLiteral("pendente"));
        QCOMPARE(ApoioChamados::doPortal(QStringLiteral("p9")), id);
        QVERIFY(Chamados::pastaFotos(id).endsWith(
            QStringLiteral("/db/chamados/") + QString::number(id)));
    }

    // tipo selects the label function for the row. Unknown category and situation codes come back
    // unchanged, but an unknown payer becomes "o proprietário", in line with the payer that
    // carregar gives for an empty field.
    void rotulos_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("rotulo");
        QTest::newRow("categoria") << "categoria"
                                   << "eletrica"
                                   << "Elétrica";
        QTest::newRow("categoria de fora") << "categoria"
                                           << "janelas"
                                           << "janelas";
        QTest::newRow("situação") << "situacao"
                                  << "concluido"
                                  << "Concluído";
        QTest::newRow("situação de fora") << "situacao"
                                          << "pendente"
                                          << "pendente";
        QTest::newRow("inquilino") << "paga"
                                   << "inquilino"
                                   << "o inquilino";
        QTest::newRow("imobiliária") << "paga"
                                     << "imobiliaria"
                                     << "a imobiliária";
        QTest::newRow("outro pagador") << "paga"
                                       << "dividido"
                                       << "o proprietário";
    }
    void rotulos()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, codigo);
        QFETCH(QString, rotulo);
        if (tipo == QLatin1String("categoria"))
            QCOMPARE(Chamados::rotuloCategoria(codigo), rotulo);
        else if (tipo == QLatin1String("situacao"))
            QCOMPARE(Chamados::rotuloSituacao(codigo), rotulo);
        else
            QCOMPARE(Chamados::rotuloQuemPaga(codigo), rotulo);
        // The order of the list matters as well as its size: outros has to stay last.
        QCOMPARE(Chamados::rotulosCategoria().size(), 8);
        QCOMPARE(Chamados::rotulosCategoria().last().first, QStringLiteral("outros"));
    }

    void proprietariosDaMaiorParte()
    {
        QVERIFY(pessoa(20, QStringLiteral("Ana")));
        QVERIFY(pessoa(21, QStringLiteral("Bruno")));
        QVERIFY(imovel(2, QStringLiteral("Casa 2"), 20, QStringLiteral("30")));
        // Ana comes first by id, by name and by order of insertion, so Bruno can lead only because
        // his 70 percent outweighs her 30.
        QVERIFY(Apoio::sql(QStringLiteral("INSERT INTO imovel_proprietarios (id_imovel, id_pessoa, "
                                          "percentual) VALUES (2, 21, 70)")));
        bool ok = false;
        const auto donos = Chamados::proprietariosDoImovel(2, &ok);
        QVERIFY(ok);
        QCOMPARE(donos.size(), 2);
        QCOMPARE(donos.first().second, QStringLiteral("Bruno"));
    }
};

// The model needs no window system, so a plain QCoreApplication is enough. The moc include below
// is required because a class with Q_OBJECT is defined in a .cpp.
QTEST_GUILESS_MAIN(TstChamadosModelo)
#include "tst_chamados_modelo.moc"
