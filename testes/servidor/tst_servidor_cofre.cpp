#include "Apoio.h"
#include "ApoioServidor.h"
#include "CofreToken.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <csignal>
#include <memory>
#include <qt6keychain/keychain.h>

using ApoioServidor::BancoFalso;
using ApoioServidor::chavePara;

namespace {

const QString app = QStringLiteral("Vindara");
const QString rotuloCofre = QStringLiteral("cofre de senhas do sistema");
const QString rotuloNenhum = QStringLiteral("nenhum token guardado");
const QString rotuloNaoLido = QStringLiteral(
    "não foi possível ler o token guardado no banco de dados (tente de novo daqui a pouco)");

// Tokens destes testes: nunca vão para a saída (nada de QCOMPARE com eles).
const QString tokenA = QStringLiteral("tk_cofre_A_4f1d");
const QString tokenB = QStringLiteral("tk_cofre_B_88c2");
const QString tokenC = QStringLiteral("tk_cofre_C_0b7e");

// O que está no chaveiro, lido de fora do programa.
struct Consulta
{
    bool achou = false;
    QString segredo;
};

Consulta secretTool(const QString& chave)
{
    Consulta c;
    c.segredo = Apoio::segredoNoCofre(CofreToken::servico(app), chave);
    c.achou = !c.segredo.isEmpty();
    return c;
}

// Para o gnome-keyring-daemon do teste enquanto existir: o cofre não responde.
class CofreParado
{
public:
    explicit CofreParado(qint64 pid)
        : m_pid(pid)
    {
        m_parado = m_pid > 0 && ::kill(pid_t(m_pid), SIGSTOP) == 0;
    }
    ~CofreParado() { continuar(); }
    bool parado() const { return m_parado; }
    void continuar()
    {
        if (m_parado)
            ::kill(pid_t(m_pid), SIGCONT);
        m_parado = false;
    }

private:
    qint64 m_pid;
    bool m_parado = false;
};

} // namespace

class TstServidorCofre : public QObject
{
    Q_OBJECT

    std::unique_ptr<ApoioServidor::LogGravado> m_log;
    std::unique_ptr<QTemporaryDir> m_tmp;
    BancoFalso m_banco;
    QString m_pasta;
    QStringList m_chaves; // entradas feitas pelo teste, apagadas ao fim dele
    qint64 m_pidCofre = 0;

    // Pasta de dados nova dentro do diretório temporário do teste.
    QString novaPasta(const QString& nome)
    {
        const QString p = m_tmp->path() + QLatin1Char('/') + nome;
        QDir().mkpath(p);
        m_chaves << chavePara(p);
        return p;
    }

    void configurar(const QString& pasta)
    {
        CofreToken::configurar(app, pasta, m_banco.ler(), m_banco.gravar());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Só no chaveiro de teste (barramento próprio, pasta de execução
        // temporária): nunca no chaveiro de quem está usando o computador.
        const QString execucao = qEnvironmentVariable("XDG_RUNTIME_DIR");
        QDBusConnectionInterface* barramento = QDBusConnection::sessionBus().interface();
        const bool temChaveiro = !execucao.isEmpty()
            && !execucao.startsWith(QLatin1String("/run/user/")) && barramento
            && barramento->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"));
        if (!Apoio::exigir(temChaveiro,
                QStringLiteral("sem o Secret Service de teste: dbus-run-session -- bash "
                               "scripts/lib/com-chaveiro ctest ...")))
            return;
        m_pidCofre = barramento->servicePid(QStringLiteral("org.freedesktop.secrets"));
        m_log = std::make_unique<ApoioServidor::LogGravado>();
    }

    void cleanupTestCase()
    {
        for (const QString& t : {tokenA, tokenB, tokenC})
            QVERIFY2(!ApoioServidor::LogGravado::contem(t), "um token apareceu no log");
        m_log.reset();
    }

    void init()
    {
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
        m_banco = BancoFalso();
        m_pasta = novaPasta(QStringLiteral("dados"));
    }

    void cleanup()
    {
        for (const QString& chave : std::as_const(m_chaves))
            CofreToken::apagarDoCofre(app, chave);
        m_chaves.clear();
    }

    // Precisa ser o primeiro: o estado do cofre é do processo.
    void antesDeConfigurarNaoHaToken()
    {
        QVERIFY(CofreToken::token().isEmpty());
        QCOMPARE(CofreToken::ondeEstaGuardado(), rotuloNenhum);
        m_banco.copia = tokenA;
        configurar(m_pasta);
        QVERIFY(CofreToken::token() == tokenA);
    }

    void servicoDoApp() { QCOMPARE(CofreToken::servico(app), QStringLiteral("Orvalis - Vindara")); }

    // O token chega pelo banco, vai para o cofre e sai do banco; o próximo
    // início lê do cofre.
    void doBancoParaOCofre()
    {
        m_banco.copia = QStringLiteral("  ") + tokenA + QStringLiteral(" \n");
        configurar(m_pasta);
        QVERIFY(CofreToken::token() == tokenA);
        QCOMPARE(m_banco.gravacoes, QStringList{QString()});
        QVERIFY(m_banco.copia.isEmpty());
        QCOMPARE(CofreToken::ondeEstaGuardado(), rotuloCofre);

        const Consulta c = secretTool(chavePara(m_pasta));
        QVERIFY(c.achou);
        QVERIFY2(c.segredo == tokenA, "o chaveiro não guarda o token aparado");

        // Da memória: nem banco nem cofre de novo.
        const int leituras = m_banco.leituras;
        QVERIFY(CofreToken::token() == tokenA);
        QCOMPARE(m_banco.leituras, leituras);

        // Outro início do programa na mesma pasta: banco vazio, token no cofre.
        m_banco = BancoFalso();
        configurar(m_pasta);
        QVERIFY(CofreToken::token() == tokenA);
        QCOMPARE(m_banco.leituras, 1);
        QVERIFY(m_banco.gravacoes.isEmpty());
        QCOMPARE(CofreToken::ondeEstaGuardado(), rotuloCofre);
    }

    // Um token novo no banco (restauração, entrada numa rede) só vale depois
    // de invalidar, e então substitui o do cofre.
    void invalidarLeDeNovo()
    {
        m_banco.copia = tokenA;
        configurar(m_pasta);
        QVERIFY(CofreToken::token() == tokenA);

        m_banco.copia = tokenB;
        QVERIFY(CofreToken::token() == tokenA);
        CofreToken::invalidar();
        QVERIFY(CofreToken::token() == tokenB);
        QVERIFY(m_banco.copia.isEmpty());
        QVERIFY(secretTool(chavePara(m_pasta)).segredo == tokenB);

        // Banco vazio: invalidar relê o cofre.
        CofreToken::invalidar();
        QVERIFY(CofreToken::token() == tokenB);
    }

    // O banco que não se lê não vira "nenhum token": o cofre vazio não decide
    // nada, e nada é gravado por cima do token que está no banco.
    void bancoQueNaoSeLe()
    {
        m_banco.copia = tokenA;
        m_banco.naoLe = true;
        CofreToken::configurar(app, m_pasta, m_banco.lerComOk(), m_banco.gravar());
        QVERIFY(CofreToken::token().isEmpty());
        QCOMPARE(CofreToken::ondeEstaGuardado(), rotuloNaoLido);
        QVERIFY(m_banco.gravacoes.isEmpty());
        QVERIFY(m_banco.copia == tokenA);
        QVERIFY(!secretTool(chavePara(m_pasta)).achou);
        // Quando o banco volta a ler, o token dele vale e vai para o cofre.
        m_banco.naoLe = false;
        QVERIFY(CofreToken::token() == tokenA);
        QCOMPARE(CofreToken::ondeEstaGuardado(), rotuloCofre);
    }

    void outraPastaOutraChave()
    {
        m_banco.copia = tokenA;
        configurar(m_pasta);
        QVERIFY(CofreToken::token() == tokenA);

        const QString outra = novaPasta(QStringLiteral("outra"));
        QVERIFY(chavePara(outra) != chavePara(m_pasta));
        configurar(outra);
        QVERIFY(CofreToken::token().isEmpty());
        QCOMPARE(CofreToken::ondeEstaGuardado(), rotuloNenhum);

        // Cada instalação com sua entrada.
        CofreToken::definirToken(tokenB);
        QVERIFY(secretTool(chavePara(outra)).segredo == tokenB);
        QVERIFY(secretTool(chavePara(m_pasta)).segredo == tokenA);
        configurar(m_pasta);
        QVERIFY(CofreToken::token() == tokenA);
    }

    void pastaPorLinkSimbolicoUsaAResolvida()
    {
        m_banco.copia = tokenC;
        configurar(m_pasta);
        QVERIFY(CofreToken::token() == tokenC);

        const QString link = m_tmp->path() + QStringLiteral("/atalho");
        QVERIFY(QFile::link(m_pasta, link));
        configurar(link);
        QVERIFY(CofreToken::token() == tokenC);
    }

    // Sem a pasta no disco, vale o caminho absoluto limpo de "." e "//".
    void pastaQueNaoExiste()
    {
        const QString limpa = m_tmp->path() + QStringLiteral("/nao/existe");
        m_chaves << chavePara(limpa);
        configurar(m_tmp->path() + QStringLiteral("/nao/./existe//"));
        CofreToken::definirToken(tokenA);
        QString lido;
        QCOMPARE(CofreToken::lerDoCofreDoApp(app, chavePara(limpa), &lido), 0);
        QVERIFY(lido == tokenA);
        QVERIFY(!QFileInfo::exists(limpa));
    }

    void entradaVaziaEhAusente()
    {
        const QString chave = chavePara(m_pasta);
        QVERIFY(CofreToken::gravarNoCofreDoApp(app, chave, QString()));
        QString lido = QStringLiteral("intocado");
        QCOMPARE(CofreToken::lerDoCofreDoApp(app, chave, &lido), 1);
        QCOMPARE(lido, QStringLiteral("intocado"));
        QCOMPARE(CofreToken::lerDoCofreDoApp(app, chave, nullptr), 1);

        configurar(m_pasta);
        QVERIFY(CofreToken::token().isEmpty());
        QCOMPARE(CofreToken::ondeEstaGuardado(), rotuloNenhum);
    }

    void lerGravarApagar()
    {
        const QString chave = QStringLiteral("token_api@0123456789abcdef");
        m_chaves << chave;
        QString lido;
        QCOMPARE(CofreToken::lerDoCofreDoApp(app, chave, &lido), 1);
        QVERIFY(CofreToken::gravarNoCofre(CofreToken::servico(app), chave, tokenB));
        QCOMPARE(CofreToken::lerDoCofre(CofreToken::servico(app), chave, lido), 0);
        QVERIFY(lido == tokenB);
        QCOMPARE(CofreToken::lerDoCofreDoApp(app, chave, nullptr), 0);
        // Outro serviço, outra entrada.
        QCOMPARE(CofreToken::lerDoCofreDoApp(QStringLiteral("Outro"), chave, nullptr), 1);
        CofreToken::apagarDoCofre(app, chave);
        QCOMPARE(CofreToken::lerDoCofreDoApp(app, chave, nullptr), 1);
        QVERIFY(!secretTool(chave).achou);
        // Apagar o que não existe não é erro.
        CofreToken::apagarDoCofre(app, chave);
    }

    void definirTokenEApagar()
    {
        configurar(m_pasta);
        QVERIFY(CofreToken::token().isEmpty());
        m_banco.gravacoes.clear();

        CofreToken::definirToken(QStringLiteral(" ") + tokenA + QStringLiteral("\t"));
        QVERIFY(CofreToken::token() == tokenA);
        QCOMPARE(m_banco.gravacoes, QStringList{QString()});
        QCOMPARE(CofreToken::ondeEstaGuardado(), rotuloCofre);
        QVERIFY(secretTool(chavePara(m_pasta)).segredo == tokenA);

        CofreToken::definirToken(QStringLiteral("   "));
        QVERIFY(CofreToken::token().isEmpty());
        QCOMPARE(m_banco.gravacoes, (QStringList{QString(), QString()}));
        QCOMPARE(CofreToken::ondeEstaGuardado(), rotuloNenhum);
        QVERIFY(!secretTool(chavePara(m_pasta)).achou);
        CofreToken::invalidar();
        QVERIFY(CofreToken::token().isEmpty());
    }

    // Eventos que rodam durante a espera pelo cofre não começam outra operação.
    void chamadaDuranteAEspera_data()
    {
        QTest::addColumn<bool>("doBanco");
        QTest::newRow("gravando o token do banco") << true;
        QTest::newRow("lendo o cofre") << false;
    }

    void chamadaDuranteAEspera()
    {
        QFETCH(bool, doBanco);
        if (doBanco)
            m_banco.copia = tokenA;
        else
            QVERIFY(CofreToken::gravarNoCofreDoApp(app, chavePara(m_pasta), tokenA));
        configurar(m_pasta);

        bool rodou = false;
        QString durante;
        QTimer::singleShot(0, this, [&] {
            rodou = true;
            durante = CofreToken::token();
        });
        QVERIFY(CofreToken::token() == tokenA);
        QVERIFY(rodou);
        // Gravando: já responde o token do banco. Lendo: ainda não há token.
        QVERIFY(durante == (doBanco ? tokenA : QString()));
        QCOMPARE(m_banco.leituras, 1);
        QVERIFY(CofreToken::token() == tokenA);
    }

    // Um token novo posto no banco enquanto a leitura esperava o cofre não é
    // coberto pelo valor velho que a leitura trouxe.
    void invalidarDuranteAEspera()
    {
        QVERIFY(CofreToken::gravarNoCofreDoApp(app, chavePara(m_pasta), tokenA));
        configurar(m_pasta);
        bool rodou = false;
        QTimer::singleShot(0, this, [&] {
            rodou = true;
            m_banco.copia = tokenB;
            CofreToken::invalidar();
        });
        QVERIFY(CofreToken::token() == tokenB);
        QVERIFY(rodou);
        QVERIFY(CofreToken::token() == tokenB);
        QVERIFY(m_banco.copia.isEmpty());
        QVERIFY(secretTool(chavePara(m_pasta)).segredo == tokenB);
    }

    // O cofre que não responde (à espera de ser destravado, por exemplo): a
    // espera acaba no limite e o job se apaga quando o cofre voltar.
    void cofreQueNaoResponde()
    {
        CofreParado parado(m_pidCofre);
        QVERIFY(parado.parado());

        auto* job = new QKeychain::ReadPasswordJob(CofreToken::servico(app));
        job->setKey(chavePara(m_pasta));
        job->setInsecureFallback(false);
        QPointer<QKeychain::Job> guarda(job);
        QVERIFY(!CofreToken::executarJob(job, 400));
        QVERIFY(guarda); // ainda vivo: o cofre não respondeu

        auto terminou = std::make_shared<bool>(false);
        connect(job, &QKeychain::Job::finished, this, [terminou] { *terminou = true; });
        parado.continuar();
        QVERIFY(Apoio::esperar([&] { return *terminou; }, 30000));
        // processEvents não roda exclusões adiadas; o laço principal rodaria.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(guarda.isNull());

        // E o cofre segue usável depois.
        QVERIFY(CofreToken::gravarNoCofreDoApp(app, chavePara(m_pasta), tokenC));
        QCOMPARE(CofreToken::lerDoCofreDoApp(app, chavePara(m_pasta), nullptr), 0);
    }

    void executarJobTerminado()
    {
        auto* job = new QKeychain::ReadPasswordJob(CofreToken::servico(app));
        job->setKey(chavePara(m_pasta));
        job->setInsecureFallback(false);
        QPointer<QKeychain::Job> guarda(job);
        QVERIFY(CofreToken::executarJob(job));
        QVERIFY(guarda); // quem chamou apaga
        QCOMPARE(job->error(), QKeychain::EntryNotFound);
        delete job;
        QVERIFY(Apoio::esvaziarFila());
    }
};

QTEST_GUILESS_MAIN(TstServidorCofre)
#include "tst_servidor_cofre.moc"
