/*
 * Exercises the token store while the session bus is unreachable, so the token has to be served
 * from the fake database and stay there. initTestCase() must redirect the bus first, and each
 * database case then calls configurar() to start from an empty fake. The cases alter m_banco after
 * that call and watch its read and write counters to tell a cached answer from a fresh one.
 */
#include "ApoioServidor.h"
#include "CofreToken.h"

#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using ApoioServidor::BancoFalso;
using ApoioServidor::chavePara;

namespace {

const QString app = QStringLiteral("Vindara");
const QString rotuloBanco
    = QStringLiteral("banco de dados (o cofre do sistema não está disponível)");
const QString rotuloNenhum = QStringLiteral("nenhum token guardado");

// Nunca vão para a saída.
const QString tokenA = QStringLiteral("tk_semcofre_A_93aa");
const QString tokenB = QStringLiteral("tk_semcofre_B_17fe");

} // namespace

// Sem Secret Service: o barramento de sessão aponta para um socket que não
// existe, antes de qualquer uso do D-Bus neste processo. O banco guarda o token.
class TstServidorSemCofre : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    std::unique_ptr<ApoioServidor::LogGravado> m_log;
    BancoFalso m_banco;

    void configurar()
    {
        // Resetting first clears the copy and the counters left by the previous case, so the exact
        // counts expected below hold.
        m_banco = BancoFalso();
        CofreToken::configurar(app, m_tmp.path(), m_banco.ler(), m_banco.gravar());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        // Qt opens the shared session connection once per process, so changing the address after
        // its first use would have no effect.
        qputenv("DBUS_SESSION_BUS_ADDRESS",
            QFile::encodeName(QStringLiteral("unix:path=%1/sem-barramento").arg(m_tmp.path())));
        m_log = std::make_unique<ApoioServidor::LogGravado>();
    }

    void cleanupTestCase()
    {
        for (const QString& t : {tokenA, tokenB})
            QVERIFY2(!ApoioServidor::LogGravado::contem(t), "um token apareceu no log");
        m_log.reset();
    }

    void cofreIndisponivel()
    {
        QVERIFY(!CofreToken::gravarNoCofreDoApp(app, chavePara(m_tmp.path()), tokenA));
        QString lido = QStringLiteral("intocado");
        // 2 tells an unreachable keyring from a missing entry, and the output string must stay
        // untouched.
        QCOMPARE(CofreToken::lerDoCofreDoApp(app, chavePara(m_tmp.path()), &lido), 2);
        QCOMPARE(lido, QStringLiteral("intocado"));
    }

    // O token do banco vale e fica no banco.
    void tokenFicaNoBanco()
    {
        configurar();
        m_banco.copia = QStringLiteral(" ") + tokenA + QStringLiteral(" ");
        // QVERIFY with == is used because a failing QCOMPARE would print the token. The
        // surrounding spaces are trimmed in the answer only; nothing is written back.
        QVERIFY(CofreToken::token() == tokenA);
        QVERIFY(m_banco.gravacoes.isEmpty());
        QVERIFY(!m_banco.copia.isEmpty());
        QCOMPARE(CofreToken::ondeEstaGuardado(), rotuloBanco);

        // Da memória até invalidar.
        QVERIFY(CofreToken::token() == tokenA);
        // Two token() calls cost one read; invalidar() makes the next call read again, giving 2.
        QCOMPARE(m_banco.leituras, 1);
        CofreToken::invalidar();
        QVERIFY(CofreToken::token() == tokenA);
        QCOMPARE(m_banco.leituras, 2);
    }

    void bancoVazioSemCofre()
    {
        configurar();
        QVERIFY(CofreToken::token().isEmpty());
        QCOMPARE(CofreToken::ondeEstaGuardado(), rotuloNenhum);
        // Fica vazio até invalidar, mesmo que o banco mude.
        m_banco.copia = tokenB;
        // An empty answer is cached just like a real token, so tokenB goes unnoticed here.
        QVERIFY(CofreToken::token().isEmpty());
        CofreToken::invalidar();
        QVERIFY(CofreToken::token() == tokenB);
        QCOMPARE(CofreToken::ondeEstaGuardado(), rotuloBanco);
    }

    void definirTokenVaiParaOBanco()
    {
        configurar();
        CofreToken::definirToken(tokenA + QStringLiteral("  "));
        QVERIFY(CofreToken::token() == tokenA);
        QCOMPARE(m_banco.gravacoes.size(), 1);
        // The database receives the trimmed value, without the two trailing spaces.
        QVERIFY(m_banco.gravacoes[0] == tokenA);
        QCOMPARE(CofreToken::ondeEstaGuardado(), rotuloBanco);

        CofreToken::definirToken(QString());
        // gravacoes accumulates, so clearing the token shows up as a second, empty write that
        // replaces the stored copy.
        QCOMPARE(m_banco.gravacoes.size(), 2);
        QVERIFY(m_banco.gravacoes[1].isEmpty());
        QVERIFY(CofreToken::token().isEmpty());
        QCOMPARE(CofreToken::ondeEstaGuardado(), rotuloNenhum);
    }
};

QTEST_GUILESS_MAIN(TstServidorSemCofre)
#include "tst_servidor_sem_cofre.moc"
