#include "ApoioInicio.h"
#include "CofreToken.h"
#include "MeuCadastro.h"

#include <QTest>

// O escritório de teste do simulador sem cofre de senhas (o barramento aponta
// para um socket que não existe, antes de qualquer uso do D-Bus neste
// processo): o token vai para o banco, que recusa a primeira gravação. O ID
// só entra com o token guardado, e o ID que ficou sem token o recebe depois.
class TstMeuCadastroSemCofre : public QObject
{
    Q_OBJECT

    QString m_guardado;
    int m_recusas = 0;

    void configurar(const ApoioInicio::Sessao& s, int recusas)
    {
        m_guardado.clear();
        m_recusas = recusas;
        CofreToken::configurar(
            QStringLiteral("Vindara"), s.banco->pasta().dados(), [this] { return m_guardado; },
            [this](const QString& token) {
                if (m_recusas > 0) {
                    --m_recusas;
                    return;
                }
                m_guardado = token;
            });
    }

    static bool receber(QString* erro)
    {
        qputenv("VINDARA_SIMULADOR_ID_SISTEMA", "SIMULADO0001");
        qputenv("VINDARA_SIMULADOR_TOKEN", "tk_simulado");
        const bool ok = MeuCadastro::receberEscritorioDoSimulador(erro);
        qunsetenv("VINDARA_SIMULADOR_ID_SISTEMA");
        qunsetenv("VINDARA_SIMULADOR_TOKEN");
        return ok;
    }

private slots:
    void initTestCase()
    {
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vindara-sem-barramento");
    }

    void tokenRecusadoUmaVez()
    {
        ApoioInicio::Sessao s;
        QVERIFY(s.pronta());
        configurar(s, 1);
        QString erro;
        QVERIFY(!receber(&erro));
        QCOMPARE(erro,
            QStringLiteral("Não foi possível guardar o token da API do escritório de teste; o ID "
                           "Sistema não foi gravado (a próxima abertura tenta de novo)."));
        QCOMPARE(
            Apoio::valor("SELECT COUNT(*) FROM meu_cadastro WHERE id_sistema <> ''").toInt(), 0);
        // A abertura seguinte guarda os dois.
        QVERIFY2(receber(&erro), qPrintable(erro));
        QCOMPARE(
            Apoio::texto("SELECT id_sistema FROM meu_cadastro"), QStringLiteral("SIMULADO0001"));
        CofreToken::invalidar();
        QCOMPARE(CofreToken::token(), QStringLiteral("tk_simulado"));
    }

    // O ID gravado sem o token (como ficava quando o token falhava depois).
    void idSemTokenRecebeOToken()
    {
        ApoioInicio::Sessao s;
        QVERIFY(s.pronta());
        configurar(s, 0);
        QVERIFY(Apoio::sql("INSERT INTO meu_cadastro (nome, id_sistema, inicio_uso) VALUES "
                           "('Sol', 'SIMULADO0001', '2020-01-02')"));
        QCOMPARE(CofreToken::token(), QString());
        QString erro;
        QVERIFY2(receber(&erro), qPrintable(erro));
        CofreToken::invalidar();
        QCOMPARE(CofreToken::token(), QStringLiteral("tk_simulado"));
        QCOMPARE(Apoio::texto("SELECT nome, id_sistema FROM meu_cadastro"),
            QStringLiteral("Sol|SIMULADO0001"));
    }
};

QTEST_MAIN(TstMeuCadastroSemCofre)
#include "tst_meu_cadastro_sem_cofre.moc"
