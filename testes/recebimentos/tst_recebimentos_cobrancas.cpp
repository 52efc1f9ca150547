/*
 * Tests PIX charges as the program keeps them: an intention row goes into the database, the
 * request goes to a simulated service under that row's idempotency key, and the answer updates the
 * row. The tests compare both ends, the rows left in recebimento_cobrancas and the requests the
 * simulator received. Each one starts from a new database and service with one rent of 100000
 * centavos for 2026-03, due on 2026-03-10. Boxes and log warnings are collected as well, because
 * some failed cancellations show up just in the log.
 */
#include "Apoio.h"
#include "ApoioRecebimentos.h"
#include "Caixas.h"
#include "ContasRecebimento.h"
#include "LancamentosServicos.h"
#include "OkExigido.h"
#include "PixJaPagoBox.h"
#include "RecebimentosLocal.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QtTest>
#include <cstdio>

using OrvalisRecebimentos::Resultado;
using namespace ApoioRecebimentos;

namespace {

const QString prefixoCobrancas = QStringLiteral("/v1/recebimentos/cobrancas");

// The idempotency keys of the charges requested, one per POST and repeats included, so callers can
// compare both how many requests went out and which of them shared a key.
QStringList chavesEnviadas(const Simulador& sim)
{
    QStringList chaves;
    for (const auto& p : sim.pedidosEm(prefixoCobrancas))
        if (p.metodo == "POST")
            chaves << QJsonDocument::fromJson(p.corpo).object().value("idempotencia").toString();
    return chaves;
}

// Os avisos do log desde o começo do teste.
QStringList& avisos()
{
    // Kept in a function because a Qt message handler is a plain function pointer and cannot
    // capture the test object.
    static QStringList l;
    return l;
}

// Stores the warnings and passes all messages on to stderr, since an installed handler replaces
// Qt's own output.
void anotarAviso(QtMsgType tipo, const QMessageLogContext&, const QString& texto)
{
    if (tipo == QtWarningMsg)
        avisos() << texto;
    std::fprintf(stderr, "%s\n", qPrintable(texto));
}

// A result of 1 over several requests means the key was reused; as many as the requests means a
// new key each time.
int distintas(const QStringList& l)
{
    return int(QSet<QString>(l.cbegin(), l.cend()).size());
}

} // namespace

class TesteCobrancas : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;
    std::unique_ptr<Servico> m_servico;
    QNetworkAccessManager m_rede;
    QStringList m_caixas;

    Simulador& sim() { return *m_servico->sim; }

    // Pede a cobrança e espera o retorno.
    Resultado cobrar(qint64 centavos, const QString& referencia = QStringLiteral("C-12"),
        const QString& competencia = QStringLiteral("2026-03"))
    {
        // Filled by the callback. If the answer does not arrive in time, the log says so and the
        // caller's own checks run on this empty result.
        Resultado r;
        bool chegou = false;
        RecebimentosLocal::cobrar(
            &m_rede, referencia, competencia, centavos, [&](const Resultado& x) {
                r = x;
                chegou = true;
            });
        if (!Apoio::esperar([&] { return chegou; }))
            qWarning() << "o retorno da cobrança não chegou";
        return r;
    }

    // Queues the situations the simulator gives to the next charges, one per request. When the
    // list runs out, it goes back to answering normally.
    void roteirizarSituacoes(const QVariantList& situacoes)
    {
        sim().estado().insert(QStringLiteral("recebimentos/situacoes"), situacoes);
    }

    // The stored situation of one charge, or an empty text when no row has that id. Static, so
    // that waiting lambdas can call it without capturing the test.
    static QString status(const QString& cobrancaId)
    {
        return Apoio::valor(
            QStringLiteral("SELECT status FROM recebimento_cobrancas WHERE cobranca_id = ?"),
            {cobrancaId})
            .toString();
    }

private slots:
    void init()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        // The service starts before any charge is requested, and it is replaced for each test so
        // that requests and scripted answers do not pass from one to the next.
        m_servico = std::make_unique<Servico>();
        QVERIFY(montarEscritorio());
        // The month's rent, whose value and due date the tests rely on: cobrar(100000) matches it
        // and the charges sent carry its due date.
        QVERIFY(lancamento(20, "2026-03", "aluguel", 100000, "2026-03-10"));
        m_caixas.clear();
        // This list is static and outlives the test, so it has to be emptied by hand.
        avisos().clear();
        qInstallMessageHandler(anotarAviso);
        Caixas::definirRespondedor([this](const Caixas::Pedido& p) {
            m_caixas << p.titulo + QLatin1Char('|') + p.texto;
            return 0;
        });
    }
    void cleanup()
    {
        // The responder writes to m_caixas through this object; the service and the database go
        // after it.
        Caixas::definirRespondedor({});
        m_servico.reset();
        m_banco.reset();
    }

    // The plain case, checked at both ends: the row with all its identifying columns, and the body
    // sent with the server's account and the due date of the rent.
    void ativaGravaALinha()
    {
        const Resultado r = cobrar(100000);
        QVERIFY2(r.ok, qPrintable(r.mensagem));
        QCOMPARE(r.json.value("status").toString(), QStringLiteral("ATIVA"));
        const QString id = r.json.value("cobranca_id").toString();
        QCOMPARE(Apoio::texto(QStringLiteral("SELECT referencia, competencia, valor_centavos, "
                                             "conta_id, ambiente, cobranca_id, status FROM "
                                             "recebimento_cobrancas")),
            QStringLiteral("C-12|2026-03|100000|conta-77|producao|%1|ATIVA").arg(id));
        const auto pedidos = sim().pedidosEm(prefixoCobrancas);
        QCOMPARE(pedidos.size(), 1);
        const QJsonObject corpo = QJsonDocument::fromJson(pedidos.first().corpo).object();
        QCOMPARE(corpo.value("conta_id").toString(), contaServidor);
        QCOMPARE(corpo.value("encargos").toObject().value("vencimento_iso").toString(),
            QStringLiteral("2026-03-10"));
        // The expiry is stored in UTC, with the final Z, whatever format the service uses.
        QVERIFY(Apoio::valor(QStringLiteral("SELECT link_expira_em FROM recebimento_cobrancas"))
                    .toString()
                    .endsWith('Z'));
    }

    // A linha da intenção é gravada antes do pedido sair: quem pede de novo
    // antes da resposta manda a mesma chave.
    void doisPedidosAntesDaResposta()
    {
        // Both calls are made before the test waits for anything, so the second one meets the
        // intention row while its answer is still pending.
        QList<Resultado> resultados;
        for (int i = 0; i < 2; ++i)
            RecebimentosLocal::cobrar(
                &m_rede, "C-12", "2026-03", 100000, [&](const Resultado& r) { resultados << r; });
        QVERIFY(Apoio::esperar([&] { return resultados.size() == 2; }));
        const QStringList chaves = chavesEnviadas(sim());
        QCOMPARE(chaves.size(), 2);
        QCOMPARE(chaves.at(0), chaves.at(1));
        QCOMPARE(
            Apoio::valor(QStringLiteral("SELECT COUNT(*) FROM recebimento_cobrancas")).toInt(), 1);
        // Each caller gets its own answer, and both answers name the same charge: one row, two
        // requests, one id.
        QVERIFY(resultados.at(0).ok && resultados.at(1).ok);
        QCOMPARE(
            resultados.at(0).json.value("cobranca_id"), resultados.at(1).json.value("cobranca_id"));
        // The second request must not take the first for an old charge to be replaced.
        QCOMPARE(m_servico->pedidos("DELETE", prefixoCobrancas), 0);
    }

    void outroValorOuLinkVencidoFazOutraECancelaAAntiga_data()
    {
        QTest::addColumn<bool>("vencerLink");
        QTest::newRow("outro valor") << false;
        QTest::newRow("link vencido") << true;
    }
    // A charge is reused while the value is the same and the link still serves. Each row breaks
    // one of the two conditions and expects a new key, with the previous charge cancelled.
    void outroValorOuLinkVencidoFazOutraECancelaAAntiga()
    {
        QFETCH(bool, vencerLink);
        const Resultado primeira = cobrar(100000);
        QVERIFY(primeira.ok);
        const QString antiga = primeira.json.value("cobranca_id").toString();
        // An expiry in the past, written straight into the row, stands in for waiting until the
        // link runs out.
        if (vencerLink)
            QVERIFY(Apoio::sql(QStringLiteral("UPDATE recebimento_cobrancas SET link_expira_em = "
                                              "'2026-01-01T00:00:00Z'")));
        // With the expired link the value stays at 100000, so the link is the sole difference;
        // otherwise the value alone changes, to 120000.
        const Resultado segunda = cobrar(vencerLink ? 100000 : 120000);
        QVERIFY(segunda.ok);
        QVERIFY(segunda.json.value("cobranca_id").toString() != antiga);
        QCOMPARE(Apoio::valor(QStringLiteral("SELECT COUNT(DISTINCT idempotencia) FROM "
                                             "recebimento_cobrancas"))
                     .toInt(),
            2);
        // The cancellation runs on its own after the new charge has been returned, so it has to be
        // waited for.
        QVERIFY(Apoio::esperar([&] { return status(antiga) == QLatin1String("CANCELADA"); }));
        QCOMPARE(status(segunda.json.value("cobranca_id").toString()), QStringLiteral("ATIVA"));
        // Exactly one cancellation: the old charge, without touching the new one.
        QCOMPARE(m_servico->pedidos("DELETE", prefixoCobrancas), 1);
        QVERIFY(m_caixas.isEmpty());
    }

    void situacoesDaResposta_data()
    {
        QTest::addColumn<QVariantList>("situacoes");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("erro");
        QTest::addColumn<QString>("mensagem");
        // How many POSTs a single cobrar makes: 1 when the answer settles the matter, 2 when it is
        // worth a second try.
        QTest::addColumn<int>("pedidos");
        auto s = [](const char* status, bool paga = false) {
            return QVariantMap{{"status", status}, {"paga", paga}};
        };
        // A paid charge ends the attempt. Insisting with another key would create a second charge
        // for a rent already paid.
        QTest::newRow("concluída")
            << QVariantList{s("CONCLUIDA")} << false << "cobranca_paga"
            << "Esta cobrança já foi PAGA pelo PIX. A baixa aparece em Cobranças na próxima busca "
               "dos pagamentos (até 5 minutos)."
            << 1;
        // The "paga" flag is enough by itself, even beside a situation name that is not known.
        QTest::newRow("paga com outra situação")
            << QVariantList{s("EM_LIQUIDACAO", true)} << false << "cobranca_paga"
            << "Esta cobrança já foi PAGA pelo PIX. A baixa aparece em Cobranças na próxima busca "
               "dos pagamentos (até 5 minutos)."
            << 1;
        // Expiry without payment is final too: no second request, and a text of its own that sends
        // the tenant to the portal.
        QTest::newRow("vencida")
            << QVariantList{s("VENCIDA_SEM_PAGAMENTO")} << false << "pix_vencido_sem_pagamento"
            << "O PIX deste aluguel venceu sem pagamento (passou o prazo depois do vencimento). O "
               "inquilino paga pelo link pessoal do portal, em \"Pagar aluguel em atraso\"."
            << 1;
        // An unknown situation is tried once more. If the second answer is no better, the attempt
        // stops and the message names the situation received.
        QTest::newRow("desconhecida duas vezes")
            << QVariantList{s("EM_ANALISE"), s("EM_ANALISE")} << false << "cobranca_nao_ativa"
            << "Não foi possível criar uma cobrança ativa no banco (situação: EM_ANALISE)." << 2;
        // The second try saves the operation: the caller sees a success and no trace of the first
        // answer.
        QTest::newRow("desconhecida e depois ativa")
            << QVariantList{s("EM_ANALISE"), s("ATIVA")} << true << ""
            << "" << 2;
    }
    void situacoesDaResposta()
    {
        QFETCH(QVariantList, situacoes);
        QFETCH(bool, ok);
        QFETCH(QString, erro);
        QFETCH(QString, mensagem);
        QFETCH(int, pedidos);
        roteirizarSituacoes(situacoes);
        const Resultado r = cobrar(100000);
        QCOMPARE(r.ok, ok);
        QCOMPARE(r.erro, erro);
        QCOMPARE(r.mensagem, mensagem);
        const QStringList chaves = chavesEnviadas(sim());
        QCOMPARE(chaves.size(), pedidos);
        // The second try needs its own key, since repeating the first would bring back the same
        // charge that was not active.
        if (pedidos == 2)
            QVERIFY(chaves.at(0) != chaves.at(1));
        // A situação fica como veio; nenhuma delas se reaproveita.
        QCOMPARE(Apoio::valor(QStringLiteral("SELECT status FROM recebimento_cobrancas ORDER BY "
                                             "id LIMIT 1"))
                     .toString(),
            situacoes.first().toMap().value("status").toString());
        // None of the failed rows may be picked up again. With the scripted list used up, the next
        // call makes one more request under a key not seen before and succeeds: after two
        // requests, the third.
        if (!ok) {
            const Resultado outra = cobrar(100000);
            QCOMPARE(chavesEnviadas(sim()).size(), pedidos + 1);
            QVERIFY(!chaves.contains(chavesEnviadas(sim()).last()));
            QVERIFY(outra.ok);
        }
    }

    // An error from the service leaves the intention row usable, so the next call repeats the key.
    // If the first request had created something at the bank, the repetition would find it instead
    // of duplicating it.
    void erroDoServicoGuardaAChave()
    {
        // The scripted answer serves one request; the second cobrar gets the normal one.
        sim().roteirizar(
            prefixoCobrancas, Simulador::Resposta::json({{"erro", "muitas_cobrancas"}}, 429));
        const Resultado r = cobrar(100000);
        QVERIFY(!r.ok);
        QCOMPARE(r.status, 429);
        QCOMPARE(r.erro, QStringLiteral("muitas_cobrancas"));
        QCOMPARE(
            r.mensagem, QStringLiteral("Muitas cobranças em pouco tempo. Aguarde alguns minutos."));
        QVERIFY(cobrar(100000).ok);
        const QStringList chaves = chavesEnviadas(sim());
        QCOMPARE(chaves.size(), 2);
        QCOMPARE(chaves.at(0), chaves.at(1));
    }

    // For this code the text is about rent and replaces the general message of the client, telling
    // the tenant's way out.
    void prazoVencidoComOTextoDoAluguel()
    {
        sim().roteirizar(
            prefixoCobrancas, Simulador::Resposta::json({{"erro", "prazo_do_pix_vencido"}}, 422));
        const Resultado r = cobrar(100000);
        QCOMPARE(r.mensagem,
            QStringLiteral("O prazo do PIX deste aluguel já terminou (vencimento + a validade das "
                           "Configurações). O inquilino paga pelo link pessoal do portal, em "
                           "\"Pagar aluguel em atraso\"."));
    }

    void linkComFusoOuIlegivel_data()
    {
        QTest::addColumn<QString>("expira");
        QTest::addColumn<QString>("gravado");
        // 10:00 at -03:00 is 13:00 in UTC, and the 250 milliseconds are dropped.
        QTest::newRow("fuso") << "2030-05-01T10:00:00.250-03:00"
                              << "2030-05-01T13:00:00Z";
        QTest::newRow("sem milissegundos") << "2030-05-01T10:00:00Z"
                                           << "2030-05-01T10:00:00Z";
        // An expiry that cannot be read is stored empty, and an empty expiry does not count as
        // expired: the charge is still reused.
        QTest::newRow("ilegível") << "amanhã"
                                  << "";
    }
    void linkComFusoOuIlegivel()
    {
        QFETCH(QString, expira);
        QFETCH(QString, gravado);
        roteirizarSituacoes({QVariantMap{{"status", "ATIVA"}, {"link_expira_em", expira}}});
        QVERIFY(cobrar(100000).ok);
        QCOMPARE(Apoio::valor(QStringLiteral("SELECT link_expira_em FROM recebimento_cobrancas"))
                     .toString(),
            gravado);
        QVERIFY(cobrar(100000).ok); // ainda serve: mesma chave
        QCOMPARE(distintas(chavesEnviadas(sim())), 1);
    }

    // The environment takes part in the reuse: same reference, month and value, yet the test
    // environment gets its own row and its own key.
    void ambienteDeTesteApartado()
    {
        QVERIFY(cobrar(100000).ok);
        QVERIFY(RecebimentosLocal::definirAmbiente("sandbox"));
        QCOMPARE(ApoioRecebimentos::ambiente(), QStringLiteral("sandbox"));
        QVERIFY(cobrar(100000).ok);
        QCOMPARE(
            Apoio::texto(QStringLiteral("SELECT ambiente FROM recebimento_cobrancas ORDER BY id")),
            QStringLiteral("producao\nsandbox"));
        // The production charge is the first one the simulator numbered, which is why the wait
        // that follows looks for "1001".
        QCOMPARE(distintas(chavesEnviadas(sim())), 2);
        // A cobrança do outro ambiente, do mesmo mês, sai cancelada.
        QVERIFY(Apoio::esperar([] { return status("1001") == QLatin1String("CANCELADA"); }));
        // The name is compared with its exact case. "Sandbox" is not the test environment, so
        // production is what gets stored, and the call still returns true.
        QVERIFY(RecebimentosLocal::definirAmbiente("Sandbox"));
        QCOMPARE(ApoioRecebimentos::ambiente(), QStringLiteral("producao"));
        QCOMPARE(Apoio::valor("SELECT valor FROM cfg_app WHERE chave = 'recebimentos_ambiente'")
                     .toString(),
            QStringLiteral("producao"));
    }

    // Sem a linha da intenção nada é pedido: o cancelamento das outras
    // cobranças do mês não acharia esta.
    void falhaAoGravarAIntencao()
    {
        // The trigger makes any INSERT in the table fail with a known text, which must reach the
        // message the user sees. Being temporary, it ends with the connection.
        QVERIFY(Apoio::sql(QStringLiteral("CREATE TEMP TRIGGER quebra BEFORE INSERT ON "
                                          "recebimento_cobrancas BEGIN SELECT RAISE(ABORT, "
                                          "'disco cheio'); END")));
        const Resultado r = cobrar(100000);
        QVERIFY(!r.ok);
        // Status 0 with falha_local: the failure happened here, before any contact with the
        // service.
        QCOMPARE(r.status, 0);
        QCOMPARE(r.erro, QStringLiteral("falha_local"));
        QVERIFY2(r.mensagem.contains("disco cheio"), qPrintable(r.mensagem));
        QCOMPARE(sim().pedidosEm(prefixoCobrancas).size(), 0);
    }

    // Sem conseguir ler a intenção já gravada, nada é pedido: uma chave nova
    // faria o banco criar uma segunda cobrança do mesmo mês.
    void falhaAoLerAIntencao()
    {
        QVERIFY(cobrar(100000).ok);
        QCOMPARE(sim().pedidosEm(prefixoCobrancas).size(), 1);
        // A leitura da intenção usa a coluna; a gravação de uma nova, não (os
        // gatilhos da captura saem antes, senão a coluna não sai).
        const QString gatilhos = Apoio::texto(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND tbl_name = "
                           "'recebimento_cobrancas'"));
        for (const QString& g : gatilhos.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            QVERIFY(Apoio::sql(QStringLiteral("DROP TRIGGER \"%1\"").arg(g)));
        QVERIFY(Apoio::sql(
            QStringLiteral("ALTER TABLE recebimento_cobrancas DROP COLUMN link_expira_em")));
        // Same reference, month and value as the first charge, so this call would reuse its key if
        // the row could be read.
        const Resultado r = cobrar(100000);
        QVERIFY(!r.ok);
        QCOMPARE(r.erro, QStringLiteral("falha_local"));
        QVERIFY2(r.mensagem.contains("link_expira_em"), qPrintable(r.mensagem));
        // Still the single request of the first charge.
        QCOMPARE(sim().pedidosEm(prefixoCobrancas).size(), 1);
    }

    // A multa e os juros que não se leem não viram um PIX sem eles: nada é pedido.
    void encargosQueNaoSeLem_data()
    {
        QTest::addColumn<QString>("quebra");
        QTest::addColumn<QString>("motivo");
        // Renaming the column makes the query fail without losing the table or its rows. The
        // reason expected is a piece of the message, different for each reading that fails.
        QTest::newRow("juros do contrato")
            << "ALTER TABLE contratos RENAME COLUMN juros_mes_pct TO juros_fora"
            << "multa e os juros";
        QTest::newRow("vencimento do mês")
            << "ALTER TABLE lancamentos RENAME COLUMN vencimento TO vencimento_fora"
            << "vencimento da cobrança";
    }
    void encargosQueNaoSeLem()
    {
        QFETCH(QString, quebra);
        QFETCH(QString, motivo);
        QVERIFY(Apoio::sql(quebra));
        const Resultado r = cobrar(100000);
        QVERIFY(!r.ok);
        QCOMPARE(r.erro, QStringLiteral("falha_local"));
        QVERIFY2(r.mensagem.contains(motivo), qPrintable(r.mensagem));
        QCOMPARE(sim().pedidosEm(prefixoCobrancas).size(), 0);
        // These readings come before the intention is written, so a failure leaves no row behind.
        QCOMPARE(
            Apoio::valor(QStringLiteral("SELECT COUNT(*) FROM recebimento_cobrancas")).toInt(), 0);
    }

    // Cases where there is nothing to charge automatically. They share one answer,
    // sem_baixa_automatica, which tells the caller to use the simple PIX.
    void semBaixaAutomatica_data()
    {
        QTest::addColumn<QString>("tipoConta");
        QTest::addColumn<QString>("referencia");
        QTest::addColumn<QString>("competencia");
        QTest::addColumn<qint64>("centavos");
        QTest::newRow("pix simples") << "pix"
                                     << "C-12"
                                     << "2026-03" << qint64(100);
        QTest::newRow("valor zero") << "automatica"
                                    << "C-12"
                                    << "2026-03" << qint64(0);
        QTest::newRow("sem mês") << "automatica"
                                 << "C-12"
                                 << "" << qint64(100);
        // The account depends on the reference, not just on the month and the value: the rent's
        // account does not serve this condominium quota.
        QTest::newRow("cota do condomínio sem conta") << "automatica"
                                                      << "U-5"
                                                      << "2026-03" << qint64(100);
        // A reference that is not found is treated like one without an account, not as a local
        // failure.
        QTest::newRow("cota que não existe") << "automatica"
                                             << "U-99"
                                             << "2026-03" << qint64(100);
    }
    void semBaixaAutomatica()
    {
        QFETCH(QString, tipoConta);
        QFETCH(QString, referencia);
        QFETCH(QString, competencia);
        QFETCH(qint64, centavos);
        // Turns the existing account into one without automatic settlement, which also means
        // having no account on the server.
        if (tipoConta != QLatin1String("automatica"))
            QVERIFY(Apoio::sql(QStringLiteral("UPDATE contas_recebimento SET tipo = ?, "
                                              "conta_servidor = ''"),
                {tipoConta}));
        const Resultado r = cobrar(centavos, referencia, competencia);
        QVERIFY(!r.ok);
        QCOMPARE(r.status, 0);
        QCOMPARE(r.erro, QStringLiteral("sem_baixa_automatica"));
        QCOMPARE(r.mensagem,
            QStringLiteral(
                "A conta desta cobrança não tem baixa automática ligada: vai o PIX simples."));
        // Counts requests to any route: the decision is made from the database alone.
        QCOMPARE(sim().pedidos().size(), 0);
        QCOMPARE(
            Apoio::valor(QStringLiteral("SELECT COUNT(*) FROM recebimento_cobrancas")).toInt(), 0);
    }

    // O cancelamento pedido pelo recebimento à mão (pelo gancho dos lançamentos).
    void cancelamentoPeloRecebimentoAMao_data()
    {
        QTest::addColumn<bool>("paga");
        QTest::addColumn<int>("statusRoteirizado"); // 0: a rota responde
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<int>("caixas");
        QTest::newRow("cancelada") << false << 0 << "CANCELADA" << 0;
        // The payment exists at the service, so cancelling finds it and the user is warned about a
        // possible double payment.
        QTest::newRow("já paga") << true << 0 << "CONCLUIDA" << 1;
        // The row also becomes CONCLUIDA, but no box is expected: here the refusal is scripted and
        // the simulator has no payment for this charge.
        QTest::newRow("409 cobranca_paga") << false << 409 << "CONCLUIDA" << 0;
        // A failure that says nothing about payment keeps the charge ATIVA and leaves a warning in
        // the log.
        QTest::newRow("outra falha") << false << 500 << "ATIVA" << 0;
    }
    void cancelamentoPeloRecebimentoAMao()
    {
        QFETCH(bool, paga);
        QFETCH(int, statusRoteirizado);
        QFETCH(QString, situacao);
        QFETCH(int, caixas);
        // cancelarAbertas reaches the PIX charges through what is registered here, so this comes
        // before it. The argument is the function that shows the box for a charge already paid.
        RecebimentosLocal::registrarNosLancamentos(&PixJaPagoBox::avisar);
        const Resultado r = cobrar(100000);
        QVERIFY(r.ok);
        const QString id = r.json.value("cobranca_id").toString();
        // Pays directly at the service. The test then goes on to cancel as if the user had
        // recorded the receipt by hand without knowing about it.
        if (paga) {
            bool pagou = false;
            OrvalisRecebimentos::simularPagamento(
                &m_rede, id, [&](const Resultado& x) { pagou = x.ok; });
            QVERIFY(Apoio::esperar([&] { return pagou; }));
        }
        // The error is scripted for this charge's own address, so the other routes answer as
        // usual.
        if (statusRoteirizado)
            sim().roteirizar(prefixoCobrancas + "/" + id,
                Simulador::Resposta::json(
                    {{"erro", statusRoteirizado == 409 ? "cobranca_paga" : "x"}},
                    statusRoteirizado));
        // Returns how many cancellations were started, without waiting for the service's answer.
        QCOMPARE(LancamentosServicos::cancelarAbertas("C-12", "2026-03", QString()), 1);
        // Um segundo pedido antes da resposta não cancela (nem avisa) de novo.
        QCOMPARE(LancamentosServicos::cancelarAbertas("C-12", "2026-03", QString()), 0);
        // Accepts any sign that the cancellation moved on: a row changed since its creation, or
        // the DELETE received.
        QVERIFY(Apoio::esperar([&] {
            return Apoio::valor("SELECT atualizado_em <> criado_em OR status <> 'ATIVA' FROM "
                                "recebimento_cobrancas")
                       .toBool()
                || m_servico->pedidos("DELETE", prefixoCobrancas) == 1;
        }));
        QVERIFY(Apoio::esperar([&] { return status(id) == situacao; }));
        // For this row the situation was ATIVA from the start, so the wait above proves nothing;
        // the warning in the log is what shows that the failure was handled.
        if (situacao == QLatin1String("ATIVA"))
            QVERIFY(Apoio::esperar([] {
                return avisos().join('\n').contains("não foi possível cancelar a cobrança PIX");
            }));
        // Checked after the waits, since the box depends on the answer to the cancellation.
        QCOMPARE(m_caixas.size(), caixas);
        if (caixas)
            QCOMPARE(m_caixas.first(),
                QStringLiteral("Atenção: PIX já pago|A cobrança por PIX nº %1 já tinha sido "
                               "PAGA.\n\nA baixa automática vai registrar esse pagamento também. "
                               "Confira em Cobranças para não ficar pagamento em dobro.")
                    .arg(id));
    }

    // As cobranças ativas que não se leem não são "nenhuma para cancelar".
    void cancelamentoQueNaoLe()
    {
        RecebimentosLocal::registrarNosLancamentos(&PixJaPagoBox::avisar);
        QVERIFY(cobrar(100000).ok);
        // With the table under another name the search for active charges fails, as opposed to
        // finding none.
        QVERIFY(Apoio::sql(
            QStringLiteral("ALTER TABLE recebimento_cobrancas RENAME TO recebimento_fora")));
        // -1 means the charges could not be read, while 0 means there was none to cancel. The
        // caller needs the difference, because an active charge may still be payable.
        QCOMPARE(LancamentosServicos::cancelarAbertas("C-12", "2026-03", QString()), -1);
        QCOMPARE(m_servico->pedidos("DELETE", prefixoCobrancas), 0);
        QVERIFY(avisos().join('\n').contains("[Recebimentos] cobranças abertas de"));
    }

    // A fatura do mês dos lançamentos leva o copia e cola da conta de recebimento.
    void copiaEColaNaFatura()
    {
        RecebimentosLocal::registrarNosLancamentos(&PixJaPagoBox::avisar);
        const QString pix
            = LancamentosServicos::pixCopiaECola("C-12", "2026-03", 100000, OkExigido());
        QVERIFY(!pix.isEmpty());
        // Compared with what the account produces for the same arguments, so the test ties the two
        // together without fixing the code's content.
        QCOMPARE(pix, ContasRecebimento::pixCopiaECola("C-12", "2026-03", 100000, OkExigido()));
    }

    // An empty id must match nothing. Otherwise, marking it would settle the rows that have not
    // received a charge number yet, like the one inserted here.
    void marcarStatusSemId()
    {
        QVERIFY(cobrar(100000).ok);
        QVERIFY(Apoio::sql("INSERT INTO recebimento_cobrancas (id, referencia, valor_centavos, "
                           "idempotencia) VALUES (900, 'C-12', 1, 'k-sem-id')"));
        // Having nothing to mark is not a failure: the call returns true and no row changes.
        QVERIFY(RecebimentosLocal::marcarStatus(QString(), "CONCLUIDA"));
        QCOMPARE(Apoio::valor("SELECT COUNT(*) FROM recebimento_cobrancas WHERE status = "
                              "'CONCLUIDA'")
                     .toInt(),
            0);
    }

    // A ligação da partida.
    void ligacao()
    {
        QCOMPARE(OrvalisRecebimentos::programa(), QStringLiteral("Vindara"));
        // Sem token: 401 token_ausente na hora, sem pedido.
        CofreToken::configurar(
            QStringLiteral("Vindara"), DbLocal::pastaDados(), [] { return QString(); },
            [](const QString&) {});
        QVERIFY(CofreToken::token().isEmpty());
        // Set inside the call, so it is checked without waiting: the missing token is detected
        // before anything goes out.
        bool chegou = false;
        OrvalisRecebimentos::listarBancos(&m_rede, [&](const Resultado& r) {
            chegou = true;
            QCOMPARE(r.status, 401);
            QCOMPARE(r.erro, QStringLiteral("token_ausente"));
        });
        QVERIFY(chegou);
        QCOMPARE(sim().pedidos().size(), 0);
    }

    void semConexaoNomeiaOPrograma()
    {
        // Port 1 of the local machine normally has no listener, so the connection is refused
        // quickly and without leaving the computer.
        qputenv("VINDARA_API", "http://127.0.0.1:1");
        Resultado r;
        bool chegou = false;
        OrvalisRecebimentos::listarBancos(&m_rede, [&](const Resultado& x) {
            r = x;
            chegou = true;
        });
        // Unlike the missing token, this failure comes from a real connection attempt and arrives
        // later.
        QVERIFY(Apoio::esperar([&] { return chegou; }));
        QCOMPARE(r.status, 0);
        // Just the beginning is compared, since the text in parentheses is the network's own
        // description.
        QVERIFY2(r.mensagem.startsWith("Sem conexão com o servidor do Vindara ("),
            qPrintable(r.mensagem));
    }

    // A key given by the environment is accepted when the service address is local and ignored for
    // any other host.
    void chaveDoSimuladorSoNoLocal_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("chaves");
        QTest::newRow("127.0.0.1") << "http://127.0.0.1:8765" << 1;
        QTest::newRow("localhost") << "http://localhost:8765" << 1;
        QTest::newRow("fora") << "https://api.vindara.invalid" << 0;
        // The host begins like the local address but belongs to another domain, so the whole host
        // must be compared, not its beginning.
        QTest::newRow("nome parecido") << "https://127.0.0.1.exemplo.invalid" << 0;
    }
    void chaveDoSimuladorSoNoLocal()
    {
        QFETCH(QString, url);
        QFETCH(int, chaves);
        // Both variables must be in place before configurar, which builds the list from them.
        qputenv("VINDARA_API", url.toUtf8());
        qputenv("VINDARA_RECEBIMENTOS_CHAVE", "ABCDEF0123");
        RecebimentosVindara::configurar();
        // Removed before the checks, because a failed QCOMPARE leaves the function at once and the
        // key would stay set for the following tests.
        qunsetenv("VINDARA_RECEBIMENTOS_CHAVE");
        const QStringList lista = OrvalisRecebimentos::configuracao().chavesConfiaveis;
        QCOMPARE(lista.size(), chaves);
        // The key is kept in lowercase, whatever the case in the environment: ABCDEF0123 becomes
        // abcdef0123.
        if (chaves)
            QCOMPARE(lista.first(), QStringLiteral("abcdef0123"));
    }
};

QTEST_MAIN(TesteCobrancas)
#include "tst_recebimentos_cobrancas.moc"
