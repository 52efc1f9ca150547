#include "Apoio.h"
#include "Escritorio.h"
#include "Lancamentos.h"
#include "SegundoPlano.h"
#include "Sql.h"
#include "Transacao.h"

#include <QDate>
#include <QProcess>
#include <QTest>
#include <QThread>

// O mês gerado como a tela (numa thread com a sua conexão) é tudo ou nada: um
// processo filho de verdade (lancamentos_filho) cai em pontos do lançamento e
// o banco fica sem nenhum ou com todos os lançamentos do mês, e inteiro.
namespace {

constexpr int limiteMs = 120000;
constexpr int contratos = 1200;
const QString mes = QStringLiteral("2025-03");

struct Saida
{
    bool caiu = false;
    QString texto;
};

// Roda o filho no passo dado; com `matarAosMs` > 0, mata-o esse tempo depois
// de ele avisar que começou a lançar.
Saida rodar(const QString& passo, int matarAosMs)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(LANCAMENTOS_FILHO), {mes, passo});
    Saida s;
    if (!p.waitForStarted(limiteMs))
        return s;
    if (matarAosMs > 0) {
        QDeadlineTimer prazo(limiteMs);
        while (!prazo.hasExpired() && p.state() == QProcess::Running) {
            if (p.canReadLine()) {
                const QString linha = QString::fromUtf8(p.readLine());
                s.texto += linha;
                if (linha.startsWith(QLatin1String("lancando"))) {
                    QTest::qSleep(matarAosMs);
                    p.kill();
                    break;
                }
            } else {
                p.waitForReadyRead(50);
            }
        }
    }
    p.waitForFinished(limiteMs);
    s.caiu = p.exitStatus() == QProcess::CrashExit;
    s.texto += QString::fromUtf8(p.readAll());
    return s;
}

} // namespace

class TesteLancamentosQueda : public QObject
{
    Q_OBJECT

private slots:
    void quedaDeixaNadaOuTudo_data()
    {
        QTest::addColumn<QString>("passo");
        QTest::addColumn<int>("matarAosMs");
        QTest::addColumn<bool>("cai");
        // -1: sem nenhum ou com todos, conforme o momento da queda.
        QTest::addColumn<int>("esperados");
        QTest::newRow("antes do primeiro") << "0" << 0 << true << 0;
        QTest::newRow("no meio") << "500" << 0 << true << 0;
        QTest::newRow("todos gravados, antes do COMMIT")
            << QString::number(contratos) << 0 << true << 0;
        QTest::newRow("logo depois do COMMIT") << "depois" << 0 << true << contratos;
        QTest::newRow("sem queda") << "-" << 0 << false << contratos;
        // Morto de fora em qualquer ponto, também no meio do COMMIT.
        for (int ms : {5, 20, 60, 120, 250})
            QTest::newRow(qPrintable(QStringLiteral("morto aos %1 ms").arg(ms)))
                << "-" << ms << true << -1;
    }

    void quedaDeixaNadaOuTudo()
    {
        QFETCH(QString, passo);
        QFETCH(int, matarAosMs);
        QFETCH(bool, cai);
        QFETCH(int, esperados);
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        {
            Transacao t;
            Apoio::Escritorio::Gravador g;
            const qint64 dono = g.pessoa(QStringLiteral("Olga"));
            for (int i = 0; i < contratos; ++i)
                g.contrato(g.imovel(0, QStringLiteral("Casa %1").arg(i), dono),
                    g.pessoa(QStringLiteral("Inquilino %1").arg(i)), 100000 + i, QDate(2020, 1, 1));
            QVERIFY2(g.ok(), qPrintable(g.erro()));
            QVERIFY(t.confirmar());
        }
        const Saida s = rodar(passo, matarAosMs);
        if (matarAosMs == 0) {
            QVERIFY2(s.caiu == cai, qPrintable(s.texto));
            if (!cai)
                QVERIFY2(
                    s.texto.contains(QStringLiteral("ok %1").arg(contratos)), qPrintable(s.texto));
        }
        const int n = Apoio::valor(
            QStringLiteral("SELECT COUNT(*) FROM lancamentos WHERE competencia = ?"), {mes})
                          .toInt();
        if (esperados >= 0)
            QCOMPARE(n, esperados);
        else
            QVERIFY2(n == 0 || n == contratos, qPrintable(QString::number(n)));
        QCOMPARE(
            Apoio::valor(QStringLiteral("PRAGMA quick_check")).toString(), QStringLiteral("ok"));
        // A janela lança depois o que faltou, sem repetir o que ficou.
        QList<Lancamentos::Candidato> faltam;
        QString erro;
        QVERIFY2(Lancamentos::candidatosDoMes(mes, &faltam, &erro), qPrintable(erro));
        QCOMPARE(int(faltam.size()), contratos - n);
    }

    // Com o mês gravando na thread dele, o que a janela grava espera o fim e
    // entra depois, sem falhar; e o mês entra inteiro.
    void gravacaoDaJanelaEsperaOMes()
    {
        Apoio::BancoTeste banco;
        QVERIFY2(banco.aberto(), qPrintable(banco.erro()));
        {
            Transacao t;
            Apoio::Escritorio::Gravador g;
            const qint64 dono = g.pessoa(QStringLiteral("Olga"));
            for (int i = 0; i < contratos; ++i)
                g.contrato(g.imovel(0, QStringLiteral("Casa %1").arg(i), dono),
                    g.pessoa(QStringLiteral("Inquilino %1").arg(i)), 100000 + i, QDate(2020, 1, 1));
            QVERIFY2(g.ok(), qPrintable(g.erro()));
            QVERIFY(t.confirmar());
        }
        QList<Lancamentos::Candidato> lista;
        QString erro;
        QVERIFY2(Lancamentos::candidatosDoMes(mes, &lista, &erro), qPrintable(erro));
        // A thread do mês para no meio até a janela tentar gravar.
        std::atomic_bool tentou{false};
        SegundoPlano::definirAoAndar([&tentou](const SegundoPlano::Andamento& a) {
            if (a.feitos == 500)
                while (!tentou)
                    QThread::msleep(1);
        });
        const int esperasAntes = SegundoPlano::esperasDaJanela();
        bool gravou = false;
        QString falha;
        int vistosNoMeio = -1;
        const int n = Lancamentos::lancarEmSegundoPlano(lista, &erro, [&](qint64 feitos, qint64) {
            if (feitos >= 500 && !tentou) {
                vistosNoMeio = Apoio::valor(
                    QStringLiteral("SELECT COUNT(*) FROM lancamentos WHERE competencia = ?"), {mes})
                                   .toInt();
                tentou = true;
                gravou = Sql::executar(QStringLiteral("INSERT INTO cfg_app (chave, valor) VALUES "
                                                      "('teste_durante_o_mes', '1')"),
                    {}, &falha);
            }
            return true;
        });
        SegundoPlano::definirAoAndar({});
        QCOMPARE(n, contratos);
        // A janela não vê o mês pela metade; a gravação dela esperou e entrou.
        QCOMPARE(vistosNoMeio, 0);
        QVERIFY2(gravou, qPrintable(falha));
        QVERIFY(SegundoPlano::esperasDaJanela() > esperasAntes);
        QCOMPARE(Apoio::valor(QStringLiteral("SELECT valor FROM cfg_app WHERE chave = "
                                             "'teste_durante_o_mes'"))
                     .toString(),
            QStringLiteral("1"));
        QCOMPARE(
            Apoio::valor(
                QStringLiteral("SELECT COUNT(*) FROM lancamentos WHERE competencia = ?"), {mes})
                .toInt(),
            contratos);
    }
};

QTEST_MAIN(TesteLancamentosQueda)
#include "tst_lancamentos_queda.moc"
