// Uma configuração do escritório que não foi lida: o passo que precisa dela
// para e diz por quê, a tela diz que não leu, e o padrão nunca toma o lugar do
// valor guardado.
#include "Apoio.h"
#include "ApoioAvisos.h"
#include "Avisos.h"
#include "AvisosConfigBox.h"
#include "BalanceteDialog.h"
#include "CfgApp.h"
#include "CondominioBalancete.h"
#include "ContasPagar.h"
#include "Lancamentos.h"
#include "Modais.h"
#include "RelogioDeTeste.h"

#include <QCheckBox>
#include <QHash>
#include <QLabel>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <functional>
#include <memory>

namespace {

const QDate kHoje(2025, 3, 12);

// Cada passo devolve o que disse ao terminar.
const QHash<QString, std::function<QString()>>& passos()
{
    static const QHash<QString, std::function<QString()>> p = {
        {QStringLiteral("rodada dos avisos"),
            [] {
                int saidos = -1;
                Avisos::rodar(
                    [&saidos](int enviados, int falhas) { saidos = enviados + falhas; }, true);
                return QStringLiteral("%1 saídos; ").arg(saidos) + Avisos::motivoBloqueio(true);
            }},
        {QStringLiteral("avisos devidos"),
            [] {
                bool ok = true;
                const int n = int(Avisos::pendentes(kHoje, &ok).size());
                return ok ? QStringLiteral("%1 devidos").arg(n) : QStringLiteral("não lidos");
            }},
        {QStringLiteral("balancete"),
            [] {
                QString erro;
                const QString html = Condominio::balancete(1, QStringLiteral("2025-02"), &erro);
                return html.isEmpty() ? erro : QStringLiteral("montado");
            }},
        {QStringLiteral("contas dos repasses"),
            [] {
                QString erro;
                const int n = ContasPagar::criarDosRepasses(QStringLiteral("2025-02"), &erro);
                return n < 0 ? erro : QStringLiteral("%1 contas").arg(n);
            }},
        {QStringLiteral("vencimento da cota"),
            [] {
                const QDate d = Lancamentos::vencimentoCota(QStringLiteral("2025-03"), 10);
                return d.isValid() ? d.toString(Qt::ISODate) : QStringLiteral("sem data");
            }},
    };
    return p;
}

} // namespace

class TstConfiguracaoNaoLida : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        RelogioDeTeste::fixar(QDateTime(kHoje, QTime(10, 0)));
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        // Um lembrete na vez (vence em 2 dias) e um condomínio para o balancete.
        QVERIFY(ApoioAvisos::pessoa(1, QStringLiteral("Ana"), QStringLiteral("ana@exemplo.com"),
            QStringLiteral("48999990000")));
        QVERIFY(ApoioAvisos::lancamento(
            1, 7, 0, QStringLiteral("2025-03"), kHoje.addDays(2), QStringLiteral("1000.00")));
        QVERIFY(Apoio::sql(QStringLiteral(
            "INSERT INTO grupos (id, tipo, nome) VALUES (1, 'condominio', 'Residencial Ipê')")));
        QVERIFY(ApoioAvisos::ligar(5, 9));
        QVERIFY(CfgApp::gravar(QStringLiteral("pix_validade_dias"), QStringLiteral("30")));
    }

    void cleanup()
    {
        Modais::cancelarTodos();
        m_banco.reset();
        RelogioDeTeste::soltar();
    }

    // Com a configuração que não responde, cada passo para com o motivo (e o
    // registro diz qual leitura faltou), em vez de seguir pelo padrão.
    void passoQueNaoLe_data()
    {
        QTest::addColumn<QString>("passo");
        QTest::addColumn<QString>("dito");
        QTest::addColumn<QString>("registro");
        QTest::newRow("rodada dos avisos")
            << "rodada dos avisos"
            << "0 saídos; Não foi possível ler a configuração dos avisos: "
            << "^\\[Avisos\\] a configuração dos avisos não foi lida: falta uma tabela";
        QTest::newRow("avisos devidos")
            << "avisos devidos"
            << "não lidos"
            << "^\\[Avisos\\] a configuração dos avisos não foi lida: falta uma tabela";
        QTest::newRow("balancete")
            << "balancete"
            << "não foi possível ler o saldo em caixa inicial: falta uma tabela"
            << "";
        QTest::newRow("contas dos repasses")
            << "contas dos repasses"
            << "Nenhuma conta foi criada: não foi possível ler o dia do repasse (falta uma tabela"
            << "";
        QTest::newRow("vencimento da cota")
            << "vencimento da cota"
            << "sem data"
            << "^\\[Lancamentos\\] não foi lido quando vencem as cotas: falta uma tabela";
    }

    void passoQueNaoLe()
    {
        QFETCH(QString, passo);
        QFETCH(QString, dito);
        QFETCH(QString, registro);
        QVERIFY(Apoio::esconderConfiguracao());
        if (!registro.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(registro));
        const QString disse = passos().value(passo)();
        QVERIFY2(disse.startsWith(dito), qPrintable(disse));
    }

    // A caixa dos avisos da tela de configurações: diz que não leu, não mostra
    // os padrões como se fossem os guardados, não deixa editar e, ao salvar,
    // não grava os padrões por cima do que estava guardado.
    void caixaDosAvisosQueNaoLe()
    {
        QVERIFY(Apoio::esconderConfiguracao());
        AvisosConfigBox caixa(nullptr);
        caixa.setSomenteLeitura(false);
        const QString situacao = caixa.findChild<QLabel*>(QStringLiteral("situacao"))->text();
        QVERIFY2(situacao.contains(QStringLiteral("Não foi possível ler")), qPrintable(situacao));
        QVERIFY2(!situacao.contains(QStringLiteral("desligados")), qPrintable(situacao));
        const QList<QSpinBox*> campos = caixa.findChildren<QSpinBox*>();
        QCOMPARE(campos.size(), 3);
        for (QSpinBox* c : campos) {
            QCOMPARE(c->text(), QStringLiteral("não lido"));
            QVERIFY(!c->isEnabled());
        }
        QVERIFY(!caixa.findChild<QCheckBox*>()->isEnabled());

        // A tabela volta antes de salvar: o que foi gravado é o que estava.
        QVERIFY(Apoio::devolverConfiguracao());
        caixa.aplicar(caixa.valores());
        QCOMPARE(Apoio::cfg(QStringLiteral("avisos_ativo")), QStringLiteral("1"));
        QCOMPARE(Apoio::cfg(QStringLiteral("avisos_dias_lembrete")), QStringLiteral("5"));
        QCOMPARE(Apoio::cfg(QStringLiteral("avisos_dias_cobranca")), QStringLiteral("9"));
        QCOMPARE(Apoio::cfg(QStringLiteral("pix_validade_dias")), QStringLiteral("30"));
        // Lida de novo, a caixa mostra o guardado e deixa editar.
        QCOMPARE(campos.at(0)->value(), 5);
        QCOMPARE(campos.at(2)->value(), 30);
        QVERIFY(campos.at(0)->isEnabled());
    }

    // O diálogo do balancete sem o saldo guardado: diz e não abre com o zero
    // para gravar por cima.
    void balanceteSemOSaldoGuardado()
    {
        QVERIFY(Condominio::definirSaldoInicial(1, {123456, QStringLiteral("2025-01")}, nullptr));
        QVERIFY(Apoio::esconderConfiguracao());
        Modais::FechaCaixas fecha;
        Condominio::gerarBalancete(nullptr, 1, QStringLiteral("2025-02"));
        QCOMPARE(fecha.vistas.size(), 1);
        QVERIFY2(fecha.vistas.first().texto.startsWith(
                     QStringLiteral("Não foi possível ler o saldo em caixa guardado:\nfalta uma "
                                    "tabela")),
            qPrintable(
                fecha.vistas.first().titulo + QLatin1Char('|') + fecha.vistas.first().texto));
        QVERIFY(Apoio::devolverConfiguracao());
        bool ok = false;
        QCOMPARE(Condominio::saldoInicial(1, &ok, nullptr).valor, 123456);
        QVERIFY(ok);
    }

private:
    std::unique_ptr<Apoio::BancoTeste> m_banco;
};

QTEST_MAIN(TstConfiguracaoNaoLida)
#include "tst_configuracao_nao_lida.moc"
