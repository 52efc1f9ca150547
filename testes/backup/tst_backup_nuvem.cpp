#include "Apoio.h"
#include "ApoioBackup.h"
#include "BackupAoFecharDialog.h"
#include "BackupCripto.h"
#include "BackupNuvem.h"
#include "CofreToken.h"
#include "DbLocal.h"
#include "LeituraHttp.h"
#include "OkExigido.h"
#include "PortaoDaRede.h"
#include "Sql.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <memory>

using ApoioBackup::idSistema;
using ApoioBackup::ler;
using ApoioBackup::tokenEscritorio;
using BackupNuvem::ResultadoEnvio;

namespace {

const QString senha = QStringLiteral("minha senha de backup");

QString valor(const QString& sql)
{
    return Apoio::valor(sql).toString();
}

QJsonObject corpoJson(const Simulador::Pedido& p)
{
    return QJsonDocument::fromJson(p.corpo).object();
}

struct Envio
{
    bool terminou = false;
    ResultadoEnvio resultado = ResultadoEnvio::Falhou;
    QString texto;
};

// O progresso e o fim de uma restauração.
struct Restauracao
{
    bool fim = false, ok = false;
    QString erro;
    QList<qint64> feitos;
    qint64 total = -1;
    // Os avisos do último passo, com o progresso que já tinha chegado em cada um.
    QList<qint64> feitosAoConferir;
    bool conferirNaJanela = true;

    std::function<void(qint64, qint64)> progresso()
    {
        return [this](qint64 f, qint64 t) {
            feitos << f;
            total = t;
        };
    }
    std::function<void(bool, const QString&)> aoTerminar()
    {
        return [this](bool o, const QString& e) {
            ok = o;
            erro = e;
            fim = true;
        };
    }
    BackupNuvem::AoConferir aoConferir()
    {
        return [this] {
            feitosAoConferir << (feitos.isEmpty() ? -1 : feitos.last());
            conferirNaJanela = conferirNaJanela && QThread::currentThread() == qApp->thread();
        };
    }
};

// Conta as janelas "Backup na nuvem" que chegaram a aparecer.
class JanelasMostradas : public QObject
{
public:
    JanelasMostradas() { qApp->installEventFilter(this); }
    ~JanelasMostradas() override { qApp->removeEventFilter(this); }
    int quantas = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        auto* d = qobject_cast<QDialog*>(o);
        if (e->type() == QEvent::Show && d && d->windowTitle() == QStringLiteral("Backup na nuvem"))
            ++quantas;
        return false;
    }
};

} // namespace

Q_DECLARE_METATYPE(ResultadoEnvio)

class TstBackupNuvem : public QObject
{
    Q_OBJECT

    std::unique_ptr<Apoio::BancoTeste> m_banco;
    std::unique_ptr<Simulador> m_sim;
    std::unique_ptr<QNetworkAccessManager> m_rede;

    QString pastaDb() const { return QFileInfo(DbLocal::caminhoBanco()).absolutePath(); }

    struct Ligacao
    {
        bool terminou = false;
        bool ok = false;
        QString erro;
        QByteArray recuperacao;
    };

    Ligacao ligar()
    {
        Ligacao l;
        BackupNuvem::ativar(
            m_rede.get(), senha, [&l](bool o, const QString& e, const QByteArray& k) {
                l.terminou = true;
                l.ok = o;
                l.erro = e;
                l.recuperacao = k;
            });
        Apoio::esperar([&l] { return l.terminou; }, 30000);
        return l;
    }

    // Liga o backup e devolve a chave de recuperação.
    QByteArray ativar()
    {
        const Ligacao l = ligar();
        if (!l.ok)
            qWarning() << "ativar falhou:" << l.erro;
        return l.recuperacao;
    }

    Envio enviar(bool forcar)
    {
        Envio e;
        BackupNuvem::enviar(m_rede.get(), forcar, [&e](ResultadoEnvio r, const QString& t) {
            e.terminou = true;
            e.resultado = r;
            e.texto = t;
        });
        Apoio::esperar([&e] { return e.terminou; }, 30000);
        return e;
    }

    QByteArray chaveGuardada() const
    {
        return QByteArray::fromBase64(
            BackupNuvem::campo("backup_chave_dados", OkExigido()).toLatin1());
    }

    // A chave de uma versão (ou o motivo de não vir) pelo chaveDaVersao.
    QPair<QByteArray, QString> pedirChave(
        int versao, bool porSenha, const QString& segredo, bool semAtalho)
    {
        QPair<QByteArray, QString> r;
        bool fim = false;
        BackupNuvem::chaveDaVersao(
            m_rede.get(), QString(), QString(), versao, porSenha, segredo,
            [&](const QByteArray& k, const QString& e) {
                r = {k, e};
                fim = true;
            },
            semAtalho);
        Apoio::esperar([&] { return fim; }, 30000);
        return r;
    }

    void abrirComputador()
    {
        m_banco = std::make_unique<Apoio::BancoTeste>();
        QVERIFY2(m_banco->aberto(), qPrintable(m_banco->erro()));
        ApoioBackup::configurarCofre(m_banco->pasta().dados());
    }

    void fecharComputador()
    {
        CofreToken::definirToken(QString());
        m_banco.reset();
    }

    // O download que goteja (com o prazo total encurtado para 800 ms) ou que
    // promete um tamanho enorme; outra falha não muda nada aqui.
    void servirHostil(const QString& falha)
    {
        if (falha != QLatin1String("gotejamento") && falha != QLatin1String("enorme"))
            return;
        Simulador::Resposta r
            = Simulador::Resposta::texto("conteudo", 200, "application/octet-stream");
        r.falha = falha == QLatin1String("enorme") ? Simulador::Falha::TamanhoEnorme
                                                   : Simulador::Falha::Gotejamento;
        m_sim->roteirizar("/v1/backup/versoes/", r);
        LeituraHttp::definirTetoDoPrazo(falha == QLatin1String("gotejamento") ? 800 : 0);
    }

    // O backup enviado baixado como arquivo, e o .restaurar que o preparo
    // direto faz dele: o que o trabalho em segundo plano tem de repetir.
    QByteArray restauradoDireto(const QString& baixado, const QByteArray& chave)
    {
        bool fim = false, ok = false;
        BackupNuvem::baixarVersao(
            m_rede.get(), QString(), "v1", baixado, {}, [&](bool o, const QString&) {
                ok = o;
                fim = true;
            });
        if (!Apoio::esperar([&] { return fim; }, 30000) || !ok)
            return QByteArray();
        QString erro;
        if (!BackupNuvem::prepararRestauracao(baixado, chave, tokenEscritorio, 7, &erro))
            return QByteArray();
        const QString restaurar = DbLocal::caminhoBanco() + ".restaurar";
        const QByteArray bytes = ler(restaurar);
        QFile::remove(restaurar);
        return bytes;
    }

    // Um backup de alguns MiB enviado, baixado como arquivo e restaurado direto.
    bool backupBaixado(QByteArray* chave, QString* baixado, QByteArray* esperado)
    {
        if (ativar().isEmpty() || !Sql::executar("CREATE TABLE volume (x TEXT)")
            || !Sql::executar("INSERT INTO volume VALUES (hex(randomblob(3000000)))")
            || enviar(false).resultado != ResultadoEnvio::Enviado)
            return false;
        *chave = chaveGuardada();
        *baixado = pastaDb() + "/baixado.bin";
        *esperado = restauradoDireto(*baixado, *chave);
        return esperado->startsWith("SQLite format 3");
    }

    // Restaurar pelo download ou de um arquivo, em segundo plano.
    void restaurarAoFundo(QObject* contexto, const QString& modo, const QString& baixado,
        const QByteArray& chave, Restauracao& r)
    {
        if (modo == QLatin1String("download"))
            BackupNuvem::restaurarVersao(qobject_cast<QNetworkAccessManager*>(contexto),
                tokenEscritorio, "v1", chave, 7, r.progresso(), r.aoTerminar(), r.aoConferir());
        else
            BackupNuvem::prepararRestauracaoAoFundo(contexto, baixado, chave, tokenEscritorio, 7,
                r.progresso(), r.aoTerminar(), r.aoConferir());
    }

private slots:
    void initTestCase()
    {
        // A rede de teste (VINDARA_TESTE_REDE) só vale com VINDARA_TESTE.
        qputenv("VINDARA_TESTE", "1");
        qputenv("TZ", "<-03>3");
        tzset();
    }

    void init()
    {
        qunsetenv("VINDARA_TESTE_REDE");
        BackupAoFecharDialog::definirEspera(90000);
        m_sim = Apoio::iniciarSimulador();
        QVERIFY(m_sim);
        qputenv("VINDARA_API", m_sim->url().toUtf8());
        m_rede = std::make_unique<QNetworkAccessManager>();
        abrirComputador();
        QVERIFY(ApoioBackup::criarCadastro());
        CofreToken::invalidar();
    }

    void cleanup()
    {
        LeituraHttp::definirTetoDoPrazo(0);
        qunsetenv("VINDARA_TESTE_REDE");
        m_rede.reset();
        BackupNuvem::definirPassoNaConferencia({});
        BackupNuvem::definirPassoNoTrabalho({});
        fecharComputador();
        m_sim.reset();
    }

    void ligarPelaPrimeiraVezEDepois()
    {
        const QByteArray recuperacao = ativar();
        QCOMPARE(recuperacao.size(), 32);
        auto puts = m_sim->pedidosEm("/v1/backup/chaveiro");
        QCOMPARE(puts.size(), 1);
        QJsonObject corpo = corpoJson(puts[0]);
        QVERIFY(corpo.value("versao_anterior").isNull());
        QCOMPARE(corpo.value("chaveiro").toObject().value("formato").toString(),
            QStringLiteral("vindara-chaveiro-1"));
        QCOMPARE(corpo.value("recuperacao").toObject().value("parametros"),
            corpo.value("chaveiro").toObject().value("parametros"));
        QCOMPARE(BackupNuvem::campo("backup_nuvem_ativo", OkExigido()), QStringLiteral("1"));
        QCOMPARE(BackupNuvem::campo("backup_chaveiro_versao", OkExigido()), QStringLiteral("1"));
        QVERIFY(BackupNuvem::ativo(OkExigido(), nullptr));
        const QByteArray primeira = chaveGuardada();
        QCOMPARE(primeira.size(), 32);

        // O chaveiro guardado no serviço abre com a senha e com a chave da folha.
        const QJsonObject chaveiro = corpo.value("chaveiro").toObject();
        QByteArray aberta;
        BackupNuvem::abrirChaveiro(chaveiro, false,
            BackupCripto::textoChaveRecuperacao(recuperacao),
            [&](const QByteArray& k, const QString&) { aberta = k; });
        QCOMPARE(aberta, primeira);
        BackupNuvem::abrirChaveiro(
            chaveiro, true, senha, [&](const QByteArray& k, const QString&) { aberta = k; });
        QCOMPARE(aberta, primeira);

        QVERIFY(Sql::executar("UPDATE meu_cadastro SET backup_ultimo_hash = 'x' WHERE id = 1"));
        QCOMPARE(ativar().size(), 32);
        puts = m_sim->pedidosEm("/v1/backup/chaveiro");
        QCOMPARE(puts.size(), 2);
        QCOMPARE(corpoJson(puts[1]).value("versao_anterior").toInt(), 1);
        QCOMPARE(BackupNuvem::campo("backup_chaveiro_versao", OkExigido()), QStringLiteral("2"));
        QCOMPARE(BackupNuvem::campo("backup_ultimo_hash", OkExigido()), QString());
        QVERIFY(chaveGuardada() != primeira);
    }

    void chaveiroDesatualizadoTentaUmaVez()
    {
        m_sim->estado().insert("backup/" + idSistema + "/chaveiro_versao", 7);
        QCOMPARE(ativar().size(), 32);
        const auto puts = m_sim->pedidosEm("/v1/backup/chaveiro");
        QCOMPARE(puts.size(), 2);
        QVERIFY(corpoJson(puts[0]).value("versao_anterior").isNull());
        QCOMPARE(corpoJson(puts[1]).value("versao_anterior").toInt(), 7);
        QCOMPARE(corpoJson(puts[1]).value("chaveiro"), corpoJson(puts[0]).value("chaveiro"));
        QCOMPARE(BackupNuvem::campo("backup_chaveiro_versao", OkExigido()), QStringLiteral("8"));
    }

    void chaveiroDesatualizadoDuasVezesFalha()
    {
        m_sim->roteirizar("/v1/backup/chaveiro",
            Simulador::Resposta::json(
                {{"erro", "chaveiro_desatualizado"}, {"versao_atual", 3}}, 409),
            2);
        const Ligacao l = ligar();
        QVERIFY(l.terminou);
        QVERIFY(!l.ok);
        const QString& erro = l.erro;
        const QByteArray& k = l.recuperacao;
        QVERIFY(k.isEmpty());
        QCOMPARE(erro,
            QStringLiteral(
                "A configuração do backup foi alterada em outro computador. Tente de novo."));
        QCOMPARE(m_sim->pedidosEm("/v1/backup/chaveiro").size(), 2);
        QCOMPARE(BackupNuvem::campo("backup_nuvem_ativo", OkExigido()), QStringLiteral("0"));
        QCOMPARE(BackupNuvem::campo("backup_chave_dados", OkExigido()), QString());
    }

    void emRedeLigarMantemAChaveDaRede()
    {
        const QByteArray daRede = BackupCripto::aleatorio(32);
        QVERIFY(Sql::executar("UPDATE meu_cadastro SET backup_chave_dados = ? WHERE id = 1",
            {QString::fromLatin1(daRede.toBase64())}));
        qputenv("VINDARA_TESTE_REDE", "responsavel");
        const QByteArray recuperacao = ativar();
        QCOMPARE(recuperacao.size(), 32);
        QCOMPARE(chaveGuardada(), daRede);
        const QJsonObject chaveiro = corpoJson(m_sim->pedidosEm("/v1/backup/chaveiro").value(0))
                                         .value("chaveiro")
                                         .toObject();
        QByteArray aberta;
        BackupNuvem::abrirChaveiro(
            chaveiro, true, senha, [&](const QByteArray& k, const QString&) { aberta = k; });
        QCOMPARE(aberta, daRede);
    }

    void emRedeConfiguracaoNaoLida_data()
    {
        QTest::addColumn<QString>("coluna");
        QTest::newRow("chave dos dados") << "backup_chave_dados";
        QTest::newRow("versão do chaveiro") << "backup_chaveiro_versao";
    }

    // Numa rede, a chave guardada que não foi lida não vira uma chave nova no
    // chaveiro do serviço: a ativação para antes de pedir e diz.
    void emRedeConfiguracaoNaoLida()
    {
        QFETCH(QString, coluna);
        QVERIFY(Sql::executar("UPDATE meu_cadastro SET backup_chave_dados = ? WHERE id = 1",
            {QString::fromLatin1(BackupCripto::aleatorio(32).toBase64())}));
        qputenv("VINDARA_TESTE_REDE", "responsavel");
        QVERIFY(Apoio::tirarColuna(QStringLiteral("meu_cadastro"), coluna));
        const Ligacao l = ligar();
        QVERIFY(l.terminou);
        QVERIFY(!l.ok);
        QVERIFY2(l.erro.startsWith(QStringLiteral("Não foi possível ler a configuração do backup "
                                                  "neste computador; nada foi ativado: ")),
            qPrintable(l.erro));
        QVERIFY(l.recuperacao.isEmpty());
        QVERIFY(m_sim->pedidosEm("/v1/backup/").isEmpty());
    }

    // A chave que não foi lida não passa por backup desligado.
    void envioComAChaveNaoLida()
    {
        QCOMPARE(ativar().size(), 32);
        QVERIFY(Apoio::tirarColuna(
            QStringLiteral("meu_cadastro"), QStringLiteral("backup_chave_dados")));
        m_sim->limparPedidos();
        const Envio e = enviar(false);
        QVERIFY(e.terminou);
        QCOMPARE(e.resultado, ResultadoEnvio::Falhou);
        QVERIFY2(e.texto.startsWith(
                     QStringLiteral("Não foi possível ler a chave do backup neste computador: ")),
            qPrintable(e.texto));
        QVERIFY(m_sim->pedidosEm("/v1/backup/versoes").isEmpty());
    }

    void envioComAConfiguracaoNaoLida_data()
    {
        QTest::addColumn<QString>("coluna");
        QTest::addColumn<QByteArray>("rede");
        QTest::addColumn<QString>("texto");
        QTest::newRow("versão da chave")
            << "backup_chaveiro_versao" << QByteArray()
            << "Não foi possível ler a versão da chave do backup neste computador; nada foi "
               "enviado: ";
        QTest::newRow("impressão do último envio")
            << "backup_ultimo_hash" << QByteArray()
            << "Não foi possível ler o último backup enviado deste computador; nada foi "
               "enviado: ";
        QTest::newRow("marca no responsável da rede")
            << "backup_nuvem_ativo" << QByteArray("responsavel")
            << "Não foi possível ler a configuração do backup neste computador; nada foi "
               "enviado: ";
    }

    // O que decide o envio e o que vai com ele, quando não foi lido, não sai
    // como vazio: nada sobe e o motivo volta.
    void envioComAConfiguracaoNaoLida()
    {
        QFETCH(QString, coluna);
        QFETCH(QByteArray, rede);
        QFETCH(QString, texto);
        QCOMPARE(ativar().size(), 32);
        if (!rede.isEmpty())
            qputenv("VINDARA_TESTE_REDE", rede);
        QVERIFY(Apoio::tirarColuna(QStringLiteral("meu_cadastro"), coluna));
        m_sim->limparPedidos();
        const Envio e = enviar(false);
        QVERIFY(e.terminou);
        QCOMPARE(e.resultado, ResultadoEnvio::Falhou);
        QVERIFY2(e.texto.startsWith(texto), qPrintable(e.texto));
        QVERIFY(m_sim->pedidosEm("/v1/backup/versoes").isEmpty());
    }

    void ligarSemCadastroFalha()
    {
        QVERIFY(!CofreToken::token().isEmpty());
        QVERIFY(Sql::executar("DELETE FROM meu_cadastro"));
        const Ligacao l = ligar();
        QVERIFY(l.terminou);
        QVERIFY(!l.ok);
        const QString& erro = l.erro;
        const QByteArray& k = l.recuperacao;
        QVERIFY(k.isEmpty());
        QVERIFY2(
            erro.startsWith(QStringLiteral("Não foi possível guardar a configuração do backup")),
            qPrintable(erro));
    }

    void ligarSemTokenDa401()
    {
        CofreToken::definirToken(QString());
        const Ligacao l = ligar();
        QVERIFY(l.terminou);
        QVERIFY(!l.ok);
        QVERIFY(l.erro.startsWith(QStringLiteral("Este computador não está mais conectado")));
        QVERIFY(m_sim->pedidosEm("/v1/backup/").isEmpty());
    }

    void ativoPedeAsTresCoisas()
    {
        QVERIFY(!BackupNuvem::ativo(OkExigido(), nullptr));
        QVERIFY(Sql::executar("UPDATE meu_cadastro SET backup_nuvem_ativo = 1, backup_chave_dados "
                              "= 'abc' WHERE id = 1"));
        QVERIFY(BackupNuvem::ativo(OkExigido(), nullptr));
        QVERIFY(Sql::executar("UPDATE meu_cadastro SET backup_chave_dados = '' WHERE id = 1"));
        QVERIFY(!BackupNuvem::ativo(OkExigido(), nullptr));
        QVERIFY(Sql::executar("UPDATE meu_cadastro SET backup_chave_dados = 'abc' WHERE id = 1"));
        CofreToken::definirToken(QString());
        QVERIFY(!BackupNuvem::ativo(OkExigido(), nullptr));
    }

    // A linha do escritório é a primeira pelo id, qualquer que seja o número
    // (um cadastro refeito não começa no 1).
    void linhaDoEscritorioPeloPrimeiroId()
    {
        QVERIFY(Sql::executar("UPDATE meu_cadastro SET id = 7 WHERE id = 1"));
        QVERIFY(Sql::executar("INSERT INTO meu_cadastro (id, nome) VALUES (9, 'Outra linha')"));
        QVERIFY(Sql::executar("UPDATE meu_cadastro SET backup_nuvem_ativo = 1, backup_chave_dados "
                              "= 'abc', backup_ultimo_envio = '2026-01-02' WHERE id = 7"));
        QCOMPARE(BackupNuvem::ultimoEnvio(OkExigido(), nullptr), QStringLiteral("2026-01-02"));
        QVERIFY(BackupNuvem::ativo(OkExigido(), nullptr));
    }

    void quemEnvia_data()
    {
        QTest::addColumn<QByteArray>("rede");
        QTest::addColumn<int>("ativoAntes");
        QTest::addColumn<QString>("chave");
        QTest::addColumn<bool>("envia");
        QTest::addColumn<int>("ativoDepois");
        QTest::newRow("sozinho") << QByteArray() << 0 << "k" << true << 0;
        QTest::newRow("outro computador da rede") << QByteArray("outro") << 0 << "k" << false << 0;
        QTest::newRow("responsável com a chave")
            << QByteArray("responsavel") << 0 << "k" << true << 1;
        QTest::newRow("responsável sem chave") << QByteArray("responsavel") << 0 << "" << true << 0;
    }

    void quemEnvia()
    {
        QFETCH(QByteArray, rede);
        QFETCH(int, ativoAntes);
        QFETCH(QString, chave);
        QFETCH(bool, envia);
        QFETCH(int, ativoDepois);
        if (!rede.isEmpty())
            qputenv("VINDARA_TESTE_REDE", rede);
        QVERIFY(Sql::executar(
            "UPDATE meu_cadastro SET backup_nuvem_ativo = ?, backup_chave_dados = ? WHERE id = 1",
            {ativoAntes, chave}));
        QCOMPARE(BackupNuvem::enviaDaqui(OkExigido(), nullptr), envia);
        QCOMPARE(BackupNuvem::campo("backup_nuvem_ativo", OkExigido()).toInt(), ativoDepois);
    }

    void textosDeErro_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("erro");
        QTest::addColumn<QString>("texto");
        QTest::newRow("sem resposta") << 0 << ""
                                      << "Sem conexão com o servidor do Vindara (caiu). Confira a "
                                         "internet e tente de novo.";
        QTest::newRow("401")
            << 401 << "consultorio_inativo"
            << "Este computador não está mais conectado a este cadastro (o ID pode ter sido "
               "recuperado em outro computador). Verifique em Configurações → Imobiliária.";
        QTest::newRow("inativo") << 403 << "consultorio_inativo"
                                 << "Este cadastro está inativo no servidor.";
        QTest::newRow("limite diário")
            << 429 << "limite_diario_envios"
            << "O limite de backups por dia foi atingido. O próximo envio fica para amanhã.";
        QTest::newRow("grande") << 413 << "arquivo_grande_demais"
                                << "O backup ficou maior que o limite permitido. Fale com o "
                                   "suporte do Vindara.";
        QTest::newRow("limite técnico") << 413 << "limite_tecnico_excedido"
                                        << "O backup ficou maior que o limite permitido. Fale com "
                                           "o suporte do Vindara.";
        QTest::newRow("tamanho") << 400 << "tamanho_divergente"
                                 << "O envio chegou incompleto (a conexão pode ter caído). Tente "
                                    "de novo.";
        QTest::newRow("sha") << 400 << "sha256_divergente"
                             << "O envio chegou incompleto (a conexão pode ter caído). Tente de "
                                "novo.";
        QTest::newRow("sem espaço") << 507 << "servidor_sem_espaco"
                                    << "O servidor está temporariamente sem espaço. Tente mais "
                                       "tarde.";
        QTest::newRow("chaveiro") << 409 << "chaveiro_desatualizado"
                                  << "A configuração do backup foi alterada em outro computador. "
                                     "Tente de novo.";
        QTest::newRow("não configurado")
            << 409 << "backup_nao_configurado"
            << "O backup na nuvem está temporariamente indisponível no servidor.";
        QTest::newRow("429 sem erro") << 429 << ""
                                      << "Muitas tentativas em pouco tempo. Tente mais tarde.";
        QTest::newRow("muitas requisições")
            << 400 << "muitas_requisicoes"
            << "Muitas tentativas em pouco tempo. Tente mais tarde.";
        QTest::newRow("500") << 500 << ""
                             << "Erro no servidor (código 500).";
        QTest::newRow("409 desconhecido") << 409 << "outra_coisa"
                                          << "Erro no servidor (código 409).";
    }

    void textosDeErro()
    {
        QFETCH(int, status);
        QFETCH(QString, erro);
        QFETCH(QString, texto);
        QJsonObject r;
        if (!erro.isEmpty())
            r.insert("erro", erro);
        QCOMPARE(BackupNuvem::mensagemDeErro(status, r, "caiu"), texto);
    }

    void envioLevaOsCabecalhosEOArquivoCifrado()
    {
        QVERIFY(Sql::executar("CREATE TABLE IF NOT EXISTS marca (texto TEXT)"));
        QVERIFY(Sql::executar("INSERT INTO marca VALUES ('antes do envio')"));
        QVERIFY(!ativar().isEmpty());
        const Envio e = enviar(false);
        QCOMPARE(e.resultado, ResultadoEnvio::Enviado);
        const auto posts = m_sim->pedidosEm("/v1/backup/versoes");
        QCOMPARE(posts.size(), 1);
        const Simulador::Pedido& p = posts[0];
        QCOMPARE(e.texto,
            QStringLiteral("Backup enviado (%1 KB).")
                .arg(qMax<qsizetype>(1, p.corpo.size() / 1024)));
        QCOMPARE(p.cabecalho("Authorization"), QByteArray("Bearer ") + tokenEscritorio.toUtf8());
        QCOMPARE(p.cabecalho("Content-Type"), QByteArray("application/octet-stream"));
        QCOMPARE(p.cabecalho("X-Backup-Chaveiro-Versao"), QByteArray("1"));
        QCOMPARE(p.cabecalho("X-Instalacao").size(), 36);
        QCOMPARE(p.cabecalho("X-Backup-Sha256"),
            QCryptographicHash::hash(p.corpo, QCryptographicHash::Sha256).toHex());
        // O que subiu é o banco, cifrado com a chave de dados.
        const QByteArray banco = ApoioBackup::decifrarReferencia(p.corpo, chaveGuardada());
        QVERIFY(banco.startsWith("SQLite format 3"));
        QVERIFY(banco.contains("antes do envio"));
        QCOMPARE(BackupNuvem::campo("backup_ultimo_hash", OkExigido()),
            BackupNuvem::impressaoDoBanco(DbLocal::caminhoBanco()));
        QVERIFY(
            QDateTime::fromString(BackupNuvem::ultimoEnvio(OkExigido(), nullptr), Qt::ISODateWithMs)
                .isValid());
        QVERIFY(BackupNuvem::ultimoEnvio(OkExigido(), nullptr).endsWith('Z'));
        // Nada fica na pasta do banco.
        QCOMPARE(
            QDir(pastaDb()).entryList({".backup*"}, QDir::Files | QDir::Hidden), QStringList());
    }

    // O arquivo cifrado trocado por outro (de outro banco) antes de subir: a
    // conferência com a cópia lida recusa, nada sobe e nada é anotado.
    void cifradoTrocadoNaoSobe()
    {
        QVERIFY(!ativar().isEmpty());
        const QString outro = pastaDb() + "/outro.db";
        QVERIFY(Sql::executar("CREATE TABLE IF NOT EXISTS marca (texto TEXT)"));
        QVERIFY(Sql::executar("INSERT INTO marca VALUES ('só no outro')"));
        QVERIFY(Sql::executar("VACUUM INTO ?", {outro}));
        QVERIFY(Sql::executar("DELETE FROM marca"));
        const QString antes = BackupNuvem::campo("backup_ultimo_hash", OkExigido());
        BackupNuvem::definirParadaDoEnvio([this, outro](const QString& cifrado) {
            QFile::remove(cifrado);
            BackupCripto::cifrarArquivo(outro, cifrado, chaveGuardada(), nullptr);
        });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("não confere com a cópia"));
        const Envio e = enviar(true);
        BackupNuvem::definirParadaDoEnvio({});
        QFile::remove(outro);
        QCOMPARE(e.resultado, ResultadoEnvio::Falhou);
        QCOMPARE(e.texto,
            QStringLiteral("O arquivo do backup não conferiu depois de cifrado; nada foi enviado. "
                           "Tente de novo."));
        QVERIFY(m_sim->pedidosEm("/v1/backup/versoes").isEmpty());
        QCOMPARE(BackupNuvem::campo("backup_ultimo_hash", OkExigido()), antes);
        QCOMPARE(
            QDir(pastaDb()).entryList({".backup*"}, QDir::Files | QDir::Hidden), QStringList());
        QCOMPARE(enviar(false).resultado, ResultadoEnvio::Enviado);
    }

    // O trabalho do envio só passa da impressão quando a janela libera, pelo
    // laço de eventos: preso na thread da janela, ele não seria liberado.
    void envioDeixaAJanelaRodar()
    {
        QVERIFY(!ativar().isEmpty());
        QSemaphore liberar;
        std::atomic<bool> liberado{false};
        std::atomic<bool> emOutraThread{false};
        BackupNuvem::definirPassoNoTrabalho([&] {
            emOutraThread = QThread::currentThread() != qApp->thread();
            liberado = liberar.tryAcquire(1, 30000);
        });
        QTimer::singleShot(0, this, [&liberar] { liberar.release(); });
        Envio e;
        QList<int> progresso;
        int progressoAntesDoFim = -1;
        BackupNuvem::enviar(
            m_rede.get(), true,
            [&](ResultadoEnvio r, const QString& t) {
                progressoAntesDoFim = int(progresso.size());
                e.terminou = true;
                e.resultado = r;
                e.texto = t;
            },
            [&progresso](int p) { progresso << p; });
        QVERIFY(!e.terminou);
        QVERIFY(Apoio::esperar([&e] { return e.terminou; }, 30000));
        BackupNuvem::definirPassoNoTrabalho({});
        QVERIFY(liberado);
        QVERIFY(emOutraThread);
        QCOMPARE(e.resultado, ResultadoEnvio::Enviado);
        QVERIFY2(progressoAntesDoFim >= 3, qPrintable(QString::number(progressoAntesDoFim)));
        QVERIFY(std::is_sorted(progresso.cbegin(), progresso.cend()));
        QCOMPARE(progresso.first(), 0);
        QCOMPARE(progresso.last(), 100);
        QCOMPARE(BackupNuvem::campo("backup_ultimo_hash", OkExigido()),
            BackupNuvem::impressaoDoBanco(DbLocal::caminhoBanco()));
    }

    // O gerenciador de rede destruído no meio do trabalho: ele para, não
    // responde, não deixa arquivo e o envio seguinte sai normalmente.
    void envioInterrompidoNaoDeixaSobras()
    {
        QVERIFY(!ativar().isEmpty());
        auto rede = std::make_unique<QNetworkAccessManager>();
        QSemaphore liberar;
        BackupNuvem::definirPassoNoTrabalho([&liberar] { liberar.tryAcquire(1, 30000); });
        bool respondeu = false;
        BackupNuvem::enviar(
            rede.get(), true, [&respondeu](ResultadoEnvio, const QString&) { respondeu = true; });
        liberar.release();
        rede.reset();
        BackupNuvem::definirPassoNoTrabalho({});
        QCoreApplication::processEvents();
        QVERIFY(!respondeu);
        QCOMPARE(
            QDir(pastaDb()).entryList({".backup*"}, QDir::Files | QDir::Hidden), QStringList());
        QVERIFY(m_sim->pedidosEm("/v1/backup/versoes").isEmpty());
        QCOMPARE(enviar(true).resultado, ResultadoEnvio::Enviado);
    }

    void semMudancaPulaEForcarEnvia()
    {
        QVERIFY(!ativar().isEmpty());
        QCOMPARE(enviar(false).resultado, ResultadoEnvio::Enviado);
        const Envio pulado = enviar(false);
        QCOMPARE(pulado.resultado, ResultadoEnvio::Pulado);
        QCOMPARE(pulado.texto, QStringLiteral("Nada mudou desde o último backup."));
        QCOMPARE(m_sim->pedidosEm("/v1/backup/versoes").size(), 1);
        QCOMPARE(enviar(true).resultado, ResultadoEnvio::Enviado);
        QCOMPARE(m_sim->pedidosEm("/v1/backup/versoes").size(), 2);
        QVERIFY(Sql::executar("UPDATE meu_cadastro SET nome = 'Outro nome' WHERE id = 1"));
        QCOMPARE(enviar(false).resultado, ResultadoEnvio::Enviado);
        QCOMPARE(m_sim->pedidosEm("/v1/backup/versoes").size(), 3);
    }

    void semChaveiroNaoVaiOCabecalho()
    {
        QVERIFY(!ativar().isEmpty());
        QVERIFY(Sql::executar("UPDATE meu_cadastro SET backup_chaveiro_versao = 0 WHERE id = 1"));
        QCOMPARE(enviar(true).resultado, ResultadoEnvio::Enviado);
        QVERIFY(!m_sim->pedidosEm("/v1/backup/versoes")
                     .value(0)
                     .cabecalho("X-Backup-Chaveiro-Versao")
                     .size());
    }

    void envioRecusado_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("erro");
        QTest::addColumn<QString>("texto");
        QTest::newRow("limite diário")
            << 429 << "limite_diario_envios"
            << "O limite de backups por dia foi atingido. O próximo envio fica para amanhã.";
        QTest::newRow("429") << 429 << ""
                             << "Muitas tentativas em pouco tempo. Tente mais tarde.";
        QTest::newRow("sem espaço") << 507 << "servidor_sem_espaco"
                                    << "O servidor está temporariamente sem espaço. Tente mais "
                                       "tarde.";
        QTest::newRow("inativo") << 403 << "consultorio_inativo"
                                 << "Este cadastro está inativo no servidor.";
    }

    void envioRecusado()
    {
        QFETCH(int, status);
        QFETCH(QString, erro);
        QFETCH(QString, texto);
        QVERIFY(!ativar().isEmpty());
        QVERIFY(
            Sql::executar("UPDATE meu_cadastro SET backup_ultimo_hash = 'anterior' WHERE id = 1"));
        m_sim->estado().insert(
            "backup/envio_erro", QVariantMap{{"status", status}, {"erro", erro}});
        const Envio e = enviar(false);
        QCOMPARE(e.resultado, ResultadoEnvio::Falhou);
        QCOMPARE(e.texto, texto);
        QCOMPARE(BackupNuvem::campo("backup_ultimo_hash", OkExigido()), QStringLiteral("anterior"));
    }

    void envioConferidoPeloServico()
    {
        QVERIFY(!ativar().isEmpty());
        m_sim->estado().insert("backup/limite_bytes", 100);
        Envio e = enviar(false);
        QCOMPARE(e.texto,
            QStringLiteral(
                "O backup ficou maior que o limite permitido. Fale com o suporte do Vindara."));
        // Sem chaveiro no serviço (outro escritório do mesmo simulador).
        m_sim->estado().remove("backup/limite_bytes");
        m_sim->estado().insert("backup/" + idSistema + "/chaveiro_versao", 0);
        e = enviar(true);
        QCOMPARE(e.texto,
            QStringLiteral("O backup na nuvem está temporariamente indisponível no servidor."));
    }

    void envioSemServidor()
    {
        QVERIFY(!ativar().isEmpty());
        m_sim.reset();
        const Envio e = enviar(false);
        QCOMPARE(e.resultado, ResultadoEnvio::Falhou);
        QVERIFY2(e.texto.startsWith(QStringLiteral("Sem conexão com o servidor do Vindara (")),
            qPrintable(e.texto));
        QCOMPARE(BackupNuvem::campo("backup_ultimo_hash", OkExigido()), QString());
        m_sim = Apoio::iniciarSimulador();
    }

    void envioDesligadoOuDeOutroComputador()
    {
        Envio e = enviar(false);
        QCOMPARE(e.resultado, ResultadoEnvio::Falhou);
        QCOMPARE(e.texto, QStringLiteral("O backup na nuvem não está ativado neste computador."));
        qputenv("VINDARA_TESTE_REDE", "outro");
        e = enviar(true);
        QCOMPARE(e.resultado, ResultadoEnvio::Pulado);
        QCOMPARE(e.texto, PortaoDaRede::soNoResponsavel(QStringLiteral("O backup na nuvem")));
        QVERIFY(e.texto.startsWith(
            QStringLiteral("O backup na nuvem é feito pelo computador RESPONSÁVEL")));
        QVERIFY(m_sim->pedidosEm("/v1/backup/").isEmpty());
    }

    void impressaoDoConteudo()
    {
        const QString banco = DbLocal::caminhoBanco();
        const QString antes = BackupNuvem::impressaoDoBanco(banco);
        QCOMPARE(antes.size(), 64);
        QVERIFY(Sql::executar("UPDATE meu_cadastro SET backup_ultimo_hash = 'h', "
                              "backup_ultimo_envio = 'e' WHERE id = 1"));
        QCOMPARE(BackupNuvem::impressaoDoBanco(banco), antes);
        QVERIFY(Sql::executar("UPDATE meu_cadastro SET backup_chaveiro_versao = 9 WHERE id = 1"));
        const QString mudou = BackupNuvem::impressaoDoBanco(banco);
        QVERIFY(mudou != antes);
        QVERIFY(Sql::executar("PRAGMA user_version = 777"));
        QVERIFY(BackupNuvem::impressaoDoBanco(banco) != mudou);
        QCOMPARE(BackupNuvem::impressaoDoBanco(pastaDb() + "/nao-existe.db"), QString());

        // O mesmo conteúdo dá a mesma impressão em qualquer cópia; a ordem das linhas conta.
        auto montar = [this](const QString& nome, const QStringList& comandos) {
            const QString c = pastaDb() + "/" + nome;
            {
                QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", nome);
                db.setDatabaseName(c);
                db.open();
                for (const QString& s : comandos) {
                    if (!Sql::executar(db, s)) {
                        QTest::qFail(
                            qPrintable(QStringLiteral("não rodou: ") + s), __FILE__, __LINE__);
                        return QString();
                    }
                }
                db.close();
            }
            QSqlDatabase::removeDatabase(nome);
            return BackupNuvem::impressaoDoBanco(c);
        };
        const QString a = montar("a.db",
            {"CREATE TABLE b (x)", "CREATE TABLE a (y BLOB, z)",
                "INSERT INTO a VALUES (x'00ff', 1.5)", "INSERT INTO b VALUES (1)",
                "INSERT INTO b VALUES ('2')"});
        const QString b = montar("b.db",
            {"CREATE TABLE a (y BLOB, z)", "CREATE TABLE b (x)", "INSERT INTO b VALUES (1)",
                "INSERT INTO b VALUES ('2')", "INSERT INTO a VALUES (x'00ff', 1.5)"});
        const QString c = montar("c.db",
            {"CREATE TABLE a (y BLOB, z)", "CREATE TABLE b (x)", "INSERT INTO b VALUES ('2')",
                "INSERT INTO b VALUES (1)", "INSERT INTO a VALUES (x'00ff', 1.5)"});
        const QString d = montar("d.db",
            {"CREATE TABLE a (y BLOB, z)", "CREATE TABLE b (x)", "INSERT INTO b VALUES (1)",
                "INSERT INTO b VALUES (2)", "INSERT INTO a VALUES (x'00ff', 1.5)"});
        QCOMPARE(a, b);
        QVERIFY(c != a);
        QVERIFY(d != a); // o texto '2' e o inteiro 2 não se confundem
    }

    void aoFecharRapidoNaoMostraJanela()
    {
        QVERIFY(!ativar().isEmpty());
        QCOMPARE(enviar(false).resultado, ResultadoEnvio::Enviado);
        QWidget pai;
        JanelasMostradas mostradas;
        BackupAoFecharDialog::enviar(&pai);
        QCOMPARE(mostradas.quantas, 0);
        QCOMPARE(m_sim->pedidosEm("/v1/backup/versoes").size(), 1);
    }

    void aoFecharDeOutroComputadorNaoFazNada()
    {
        QVERIFY(!ativar().isEmpty());
        qputenv("VINDARA_TESTE_REDE", "outro");
        QWidget pai;
        JanelasMostradas mostradas;
        BackupAoFecharDialog::enviar(&pai);
        QCOMPARE(mostradas.quantas, 0);
        QVERIFY(m_sim->pedidosEm("/v1/backup/versoes").isEmpty());
    }

    void aoFecharMostraAJanelaEPular()
    {
        QVERIFY(!ativar().isEmpty());
        Simulador::Resposta segura;
        segura.falha = Simulador::Falha::SemResposta;
        m_sim->roteirizar("/v1/backup/versoes", segura);
        QWidget pai;
        bool mostrou = false;
        QTimer olhar;
        connect(&olhar, &QTimer::timeout, &pai, [&] {
            for (QDialog* d : pai.findChildren<QDialog*>())
                if (d->isVisible() && d->windowTitle() == QStringLiteral("Backup na nuvem")) {
                    mostrou = true;
                    for (QPushButton* b : d->findChildren<QPushButton*>())
                        if (b->text() == QStringLiteral("Pular desta vez"))
                            b->click();
                }
        });
        olhar.start(20);
        QElapsedTimer t;
        t.start();
        BackupAoFecharDialog::enviar(&pai);
        QVERIFY(mostrou);
        QVERIFY(t.elapsed() >= 700);
        QVERIFY(t.elapsed() < 60000);
        QCOMPARE(BackupNuvem::campo("backup_ultimo_hash", OkExigido()), QString());
    }

    void aoFecharEsperaOEnvioDemorado()
    {
        QVERIFY(!ativar().isEmpty());
        m_sim->roteirizar("/v1/backup/versoes", [] {
            Simulador::Resposta r = Simulador::Resposta::json({{"id", "v1"}}, 201);
            r.atrasoMs = 1200;
            return r;
        }());
        QWidget pai;
        bool mostrou = false;
        QTimer olhar;
        connect(&olhar, &QTimer::timeout, &pai, [&] {
            for (QDialog* d : pai.findChildren<QDialog*>())
                mostrou = mostrou || d->isVisible();
        });
        olhar.start(20);
        BackupAoFecharDialog::enviar(&pai);
        QVERIFY(mostrou);
        QCOMPARE(BackupNuvem::campo("backup_ultimo_hash", OkExigido()),
            BackupNuvem::impressaoDoBanco(DbLocal::caminhoBanco()));
    }

    void aoFecharDesisteNoLimite_data()
    {
        QTest::addColumn<int>("preparoMs");
        QTest::newRow("preparo rápido") << 0;
        // Numa máquina ocupada a cópia e a cifragem passam do limite.
        QTest::newRow("preparo mais longo que o limite") << 2500;
    }

    // O limite conta do pedido: o backup sai, o serviço não responde e a janela
    // desiste depois do limite, sem repetir o pedido.
    void aoFecharDesisteNoLimite()
    {
        QFETCH(int, preparoMs);
        QVERIFY(!ativar().isEmpty());
        Simulador::Resposta segura;
        segura.falha = Simulador::Falha::SemResposta;
        m_sim->roteirizar("/v1/backup/versoes", segura);
        const int limite = 1000;
        BackupAoFecharDialog::definirEspera(limite);
        QSemaphore soltar;
        QWidget pai;
        QTimer olhar;
        if (preparoMs > 0) {
            // O trabalho segue quando o laço da janela rodou `preparoMs`, ou
            // quando a janela some (o envio desistiu antes do pedido).
            BackupNuvem::definirPassoNoTrabalho([&soltar] { soltar.tryAcquire(1, 60000); });
            QTimer::singleShot(preparoMs, Qt::PreciseTimer, &pai, [&soltar] { soltar.release(); });
            connect(&olhar, &QTimer::timeout, &pai, [&] {
                if (auto* janela = pai.findChild<QDialog*>()) {
                    olhar.stop();
                    connect(janela, &QObject::destroyed, &pai, [&soltar] { soltar.release(); });
                }
            });
            olhar.start(0);
        }
        QElapsedTimer t;
        t.start();
        BackupAoFecharDialog::enviar(&pai);
        const qint64 passou = t.elapsed();
        BackupNuvem::definirPassoNoTrabalho({});
        QCOMPARE(m_sim->pedidosEm("/v1/backup/versoes").size(), 1);
        QVERIFY2(passou >= preparoMs + limite, qPrintable(QString::number(passou)));
        QVERIFY(passou < 60000);
    }

    void planoETroca()
    {
        QVariantList versoes;
        for (int i = 1; i <= 10; ++i)
            versoes << QVariantMap{
                {"id", QString("v%1").arg(i)}, {"tamanho", 1000}, {"arquivo", ""}};
        m_sim->estado().insert("backup/" + idSistema + "/versoes", versoes);

        QJsonObject plano;
        bool terminou = false;
        BackupNuvem::obterPlano(m_rede.get(), [&](const QJsonObject& p, const QString&) {
            plano = p;
            terminou = true;
        });
        QVERIFY(Apoio::esperar([&] { return terminou; }));
        QCOMPARE(plano.value("plano_atual").toObject().value("codigo").toString(),
            QStringLiteral("completo"));

        auto trocar = [this](const QString& codigo, int confirmar) {
            BackupNuvem::ResultadoTroca r;
            bool fim = false;
            BackupNuvem::trocarPlano(
                m_rede.get(), codigo, confirmar, [&](const BackupNuvem::ResultadoTroca& x) {
                    r = x;
                    fim = true;
                });
            Apoio::esperar([&] { return fim; });
            return r;
        };
        BackupNuvem::ResultadoTroca r = trocar("basico", -1);
        QVERIFY(r.precisaConfirmar);
        QCOMPARE(r.versoesAApagar, 3);
        QCOMPARE(r.bytesALiberar, qint64(3000));
        QVERIFY(corpoJson(m_sim->pedidosEm("/v1/backup/plano").last())
                    .value("confirmar_apagar")
                    .isNull());
        r = trocar("basico", 2);
        QVERIFY(r.precisaConfirmar);
        QCOMPARE(corpoJson(m_sim->pedidosEm("/v1/backup/plano").last())
                     .value("confirmar_apagar")
                     .toInt(),
            2);
        r = trocar("basico", 3);
        QVERIFY(r.ok);
        QCOMPARE(r.versoesApagadas, 3);
        QCOMPARE(trocar("antigo", -1).erro,
            QStringLiteral("Este plano não está mais disponível para contratação."));
        QCOMPARE(trocar("nao-ha", -1).erro, QStringLiteral("Plano desconhecido."));
        m_sim->roteirizar("/v1/backup/plano", Simulador::Resposta::json({{"erro", "outra"}}, 409));
        QCOMPARE(trocar("basico", -1).erro, QStringLiteral("Erro no servidor (código 409)."));
    }

    void recuperarEmOutroComputador_data()
    {
        QTest::addColumn<bool>("porSenha");
        QTest::newRow("com a senha de backup") << true;
        QTest::newRow("com a chave de recuperação") << false;
    }

    void recuperarEmOutroComputador()
    {
        QFETCH(bool, porSenha);
        QVERIFY(Sql::executar("CREATE TABLE IF NOT EXISTS marca (texto TEXT)"));
        QVERIFY(Sql::executar("INSERT INTO marca VALUES ('dados do escritório')"));
        const QByteArray recuperacao = ativar();
        QVERIFY(!recuperacao.isEmpty());
        const QByteArray chaveDoEscritorio = chaveGuardada();
        QCOMPARE(enviar(false).resultado, ResultadoEnvio::Enviado);
        const QString segredo
            = porSenha ? senha : BackupCripto::textoChaveRecuperacao(recuperacao).toLower();

        // Computador novo: banco vazio, sem token.
        fecharComputador();
        abrirComputador();
        QVERIFY(CofreToken::token().isEmpty());

        bool fim = false, ok = false;
        QString token, nome, erro;
        BackupNuvem::recuperar(m_rede.get(), "  " + idSistema.toLower() + " ", porSenha, segredo,
            [&](bool o, const QString& e, const QString& t, const QString& n) {
                fim = true;
                ok = o;
                erro = e;
                token = t;
                nome = n;
            });
        QVERIFY(Apoio::esperar([&] { return fim; }, 30000));
        QVERIFY2(ok, qPrintable(erro));
        QVERIFY(!token.isEmpty() && token != tokenEscritorio);
        QCOMPARE(nome, QStringLiteral("Imobiliária Horizonte"));
        const auto pedidos = m_sim->pedidosEm("/v1/backup/recuperacao");
        QCOMPARE(pedidos.size(), 2);
        QCOMPARE(pedidos[0].consulta.queryItemValue("id_sistema"), idSistema);
        QVERIFY(pedidos[0].cabecalho("Authorization").isEmpty());
        const QJsonObject corpo = corpoJson(pedidos[1]);
        QCOMPARE(corpo.value("id_sistema").toString(), idSistema);
        QCOMPARE(corpo.value("tipo").toString(),
            porSenha ? QStringLiteral("senha") : QStringLiteral("chave"));
        QVERIFY(pedidos[1].cabecalho("Authorization").isEmpty());

        // O token antigo não vale mais.
        QString erroAntigo;
        fim = false;
        BackupNuvem::listarVersoes(
            m_rede.get(), tokenEscritorio, [&](const QJsonArray&, const QString& e) {
                erroAntigo = e;
                fim = true;
            });
        QVERIFY(Apoio::esperar([&] { return fim; }));
        QVERIFY(erroAntigo.startsWith(QStringLiteral("Este computador não está mais conectado")));

        QJsonArray versoes;
        fim = false;
        BackupNuvem::listarVersoes(m_rede.get(), token, [&](const QJsonArray& v, const QString& e) {
            versoes = v;
            erro = e;
            fim = true;
        });
        QVERIFY(Apoio::esperar([&] { return fim; }));
        QCOMPARE(versoes.size(), 1);
        const QJsonObject versao = versoes[0].toObject();
        QCOMPARE(versao.value("chaveiro_versao").toInt(), 1);

        const QString baixado = pastaDb() + "/.backup-baixado.bin";
        qint64 ultimoRecebido = -1;
        fim = false;
        BackupNuvem::baixarVersao(
            m_rede.get(), token, versao.value("id").toString(), baixado,
            [&](qint64 r, qint64) { ultimoRecebido = r; },
            [&](bool o, const QString& e) {
                ok = o;
                erro = e;
                fim = true;
            });
        QVERIFY(Apoio::esperar([&] { return fim; }));
        QVERIFY2(ok, qPrintable(erro));
        QCOMPARE(ultimoRecebido, QFileInfo(baixado).size());

        QByteArray chave;
        fim = false;
        BackupNuvem::chaveDaVersao(
            m_rede.get(), token, "  " + idSistema.toLower(),
            versao.value("chaveiro_versao").toInt(), porSenha, segredo,
            [&](const QByteArray& k, const QString& e) {
                chave = k;
                erro = e;
                fim = true;
            },
            false);
        QVERIFY(Apoio::esperar([&] { return fim; }, 30000));
        QCOMPARE(chave, chaveDoEscritorio);
        QVERIFY(m_sim->pedidosEm("/v1/backup/chaveiro").last().consulta.hasQueryItem("versao"));

        QVERIFY2(
            BackupNuvem::prepararRestauracao(baixado, chave, token, 1, &erro), qPrintable(erro));

        // O próximo início (o reinício em si é testado no processo de teste à
        // parte) troca o banco, e o token vai para o cofre.
        CofreToken::invalidar();
        {
            QSqlDatabase::database(QSqlDatabase::defaultConnection, false).close();
        }
        QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
        QString texto;
        QVERIFY(DbLocal::aplicarRestauracaoPendente(&texto));
        QVERIFY(texto.startsWith(QStringLiteral("Backup restaurado com sucesso.")));
        QVERIFY(DbLocal::abrir(&erro));
        QCOMPARE(valor("SELECT texto FROM marca"), QStringLiteral("dados do escritório"));
        QCOMPARE(BackupNuvem::campo("backup_chaveiro_versao", OkExigido()), QStringLiteral("1"));
        QCOMPARE(chaveGuardada(), chaveDoEscritorio);
        QCOMPARE(CofreToken::token(), token);
        if (CofreToken::ondeEstaGuardado() == QStringLiteral("cofre de senhas do sistema")) {
            // O banco ficou sem a cópia; lido de novo, o token vem do cofre.
            QCOMPARE(valor("SELECT token_api FROM meu_cadastro WHERE id = 1"), QString());
            CofreToken::invalidar();
            QCOMPARE(CofreToken::token(), token);
        } else if (qEnvironmentVariableIsSet("CI")) {
            QFAIL("o cofre de senhas do sistema não está disponível");
        } else {
            qWarning("sem cofre de senhas: o token ficou no banco");
        }
    }

    void chaveDaVersaoPeloAtalhoOuPeloChaveiro()
    {
        QVERIFY(!ativar().isEmpty());
        const QByteArray guardada = chaveGuardada();
        m_sim->limparPedidos();
        QCOMPARE(pedirChave(1, true, "qualquer coisa", false).first, guardada);
        QVERIFY(m_sim->pedidos().isEmpty());
        const auto errada = pedirChave(1, true, "qualquer coisa", true);
        QVERIFY(errada.first.isEmpty());
        QCOMPARE(errada.second, QStringLiteral("A senha de backup não abre este backup."));
        QCOMPARE(pedirChave(1, true, senha, true).first, guardada);
        QCOMPARE(pedirChave(0, true, senha, false).first, guardada);
        QVERIFY(!m_sim->pedidosEm("/v1/backup/chaveiro").last().consulta.hasQueryItem("versao"));

        // Chaveiro sem parâmetros: com a senha, eles vêm do pedido da recuperação.
        m_sim->estado().insert("backup/sem_parametros", true);
        m_sim->limparPedidos();
        QCOMPARE(pedirChave(1, true, senha, true).first, guardada);
        QCOMPARE(m_sim->pedidosEm("/v1/backup/recuperacao/parametros").size(), 1);
        m_sim->limparPedidos();
        const auto porChave = pedirChave(1, false, "0000", true);
        QCOMPARE(porChave.second, QStringLiteral("A chave de recuperação não abre este backup."));
        QVERIFY(m_sim->pedidosEm("/v1/backup/recuperacao/parametros").isEmpty());
    }

    // Um chaveiro sem os parâmetros da senha pede o ID daqui: sem ele lido, a
    // chave não é pedida com um ID vazio.
    void chaveDaVersaoSemOIdLido()
    {
        QVERIFY(!ativar().isEmpty());
        m_sim->estado().insert("backup/sem_parametros", true);
        QVERIFY(Apoio::tirarColuna(QStringLiteral("meu_cadastro"), QStringLiteral("id_sistema")));
        m_sim->limparPedidos();
        const auto [chave, erro] = pedirChave(1, true, senha, true);
        QVERIFY(chave.isEmpty());
        QVERIFY2(erro.startsWith(QStringLiteral("Não foi possível ler o ID do sistema neste "
                                                "computador; a chave do backup não foi pedida: ")),
            qPrintable(erro));
        QVERIFY(m_sim->pedidosEm("/v1/backup/recuperacao/parametros").isEmpty());
    }

    void recuperacaoRecusada()
    {
        QVERIFY(!ativar().isEmpty());
        auto recuperar = [this](const QString& id, bool porSenha, const QString& segredo) {
            QString erro;
            bool fim = false;
            BackupNuvem::recuperar(m_rede.get(), id, porSenha, segredo,
                [&](bool, const QString& e, const QString&, const QString&) {
                    erro = e;
                    fim = true;
                });
            Apoio::esperar([&] { return fim; }, 30000);
            return erro;
        };
        m_sim->limparPedidos();
        QString semDigitos = BackupCripto::textoChaveRecuperacao(BackupCripto::aleatorio(32));
        semDigitos.remove('-');
        QCOMPARE(recuperar(idSistema, false, semDigitos.left(51)),
            QStringLiteral("A chave de recuperação está incompleta ou tem caracteres inválidos. "
                           "Confira com a folha de recuperação."));
        QVERIFY(m_sim->pedidos().isEmpty());
        QCOMPARE(recuperar("abc", false, semDigitos),
            QStringLiteral("O ID Sistema deve ter 12 letras ou números."));
        QCOMPARE(m_sim->pedidosEm("/v1/backup/recuperacao/parametros").size(), 1);
        const QString recusada = QStringLiteral(
            "Não foi possível recuperar: confira o ID Sistema e a senha de backup (ou a chave de "
            "recuperação). Lembre que só é possível recuperar um cadastro que já tinha o backup na "
            "nuvem ativado.");
        for (int i = 0; i < 5; ++i)
            QCOMPARE(recuperar(idSistema, false, semDigitos), recusada);
        const QString muitas = recuperar(idSistema, false, semDigitos);
        QVERIFY2(
            QRegularExpression("^Muitas tentativas\\. Tente de novo depois das \\d\\dh\\d\\d\\.$")
                .match(muitas)
                .hasMatch(),
            qPrintable(muitas));
        // Nada mudou no banco nem no cofre.
        QCOMPARE(CofreToken::token(), tokenEscritorio);
    }

    void textosDaRecuperacao_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonObject>("resposta");
        QTest::addColumn<QString>("texto");
        QTest::newRow("17h30 UTC em UTC-3")
            << 429
            << QJsonObject{{"erro", "muitas_tentativas"}, {"proximo_em", "2025-03-01T17:30:00Z"}}
            << "Muitas tentativas. Tente de novo depois das 14h30.";
        QTest::newRow("com milissegundos") << 429
                                           << QJsonObject{{"erro", "muitas_tentativas"},
                                                  {"proximo_em", "2025-03-01T17:05:00.250Z"}}
                                           << "Muitas tentativas. Tente de novo depois das 14h05.";
        QTest::newRow("proximo_em vazio")
            << 429 << QJsonObject{{"erro", "muitas_tentativas"}, {"proximo_em", ""}}
            << "Muitas tentativas. Tente de novo mais tarde.";
        QTest::newRow("proximo_em malformado")
            << 429 << QJsonObject{{"erro", "muitas_tentativas"}, {"proximo_em", "amanhã"}}
            << "Muitas tentativas. Tente de novo mais tarde.";
        QTest::newRow("payload") << 400 << QJsonObject{{"erro", "payload_invalido"}}
                                 << "O ID Sistema deve ter 12 letras ou números.";
        QTest::newRow("outro") << 503 << QJsonObject{{"erro", "servidor_sem_espaco"}}
                               << "O servidor está temporariamente sem espaço. Tente mais tarde.";
        QTest::newRow("sem resposta")
            << 0 << QJsonObject()
            << "Sem conexão com o servidor do Vindara (x). Confira a internet e tente de novo.";
    }

    void textosDaRecuperacao()
    {
        QFETCH(int, status);
        QFETCH(QJsonObject, resposta);
        QFETCH(QString, texto);
        QCOMPARE(BackupNuvem::mensagemDeErroRecuperacao(status, resposta, "x"), texto);
    }

    // Baixado, decifrado e conferido num passo só: o .restaurar sai com os
    // valores deste computador e nada mais fica na pasta.
    void restauracaoEnquantoBaixa()
    {
        QVERIFY(!ativar().isEmpty());
        const QByteArray chave = chaveGuardada();
        QVERIFY(Sql::executar("CREATE TABLE marca (texto TEXT)"));
        QVERIFY(Sql::executar("INSERT INTO marca VALUES ('do backup')"));
        QCOMPARE(enviar(false).resultado, ResultadoEnvio::Enviado);
        QVERIFY(Sql::executar("UPDATE marca SET texto = 'depois do backup'"));
        const QStringList antes
            = QDir(pastaDb()).entryList(QDir::Files | QDir::Hidden | QDir::System);

        qint64 recebidos = -1, total = -1;
        bool fim = false, ok = false;
        QString erro;
        BackupNuvem::restaurarVersao(
            m_rede.get(), tokenEscritorio, "v1", chave, 7,
            [&](qint64 r, qint64 t) {
                recebidos = r;
                total = t;
            },
            [&](bool o, const QString& e) {
                ok = o;
                erro = e;
                fim = true;
            });
        QVERIFY(Apoio::esperar([&] { return fim; }, 30000));
        QVERIFY2(ok, qPrintable(erro));
        QVERIFY(total > 0);
        QCOMPARE(recebidos, total);
        QCOMPARE(m_sim->pedidosEm("/v1/backup/versoes/v1").last().cabecalho("Authorization"),
            "Bearer " + tokenEscritorio.toLatin1());

        const QString restaurar = DbLocal::caminhoBanco() + ".restaurar";
        QStringList depois = QDir(pastaDb()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        depois.removeOne(QFileInfo(restaurar).fileName());
        QCOMPARE(depois, antes);
        QCOMPARE(QFileInfo(restaurar).permissions() & (QFile::ReadGroup | QFile::ReadOther),
            QFile::Permissions());
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "restaurado");
            db.setDatabaseName(restaurar);
            QVERIFY(db.open());
            QCOMPARE(Sql::valor(db, "SELECT texto FROM marca", {}, OkExigido()).toString(),
                QStringLiteral("do backup"));
            QCOMPARE(Sql::valor(db,
                         "SELECT token_api || '/' || backup_chaveiro_versao || '/' || "
                         "backup_nuvem_ativo || '/' || backup_ultimo_hash FROM meu_cadastro",
                         {}, OkExigido())
                         .toString(),
                tokenEscritorio + QStringLiteral("/7/1/"));
            QCOMPARE(Sql::valor(db, "PRAGMA journal_mode", {}, OkExigido()).toString(),
                QStringLiteral("delete"));
            db.close();
        }
        QSqlDatabase::removeDatabase("restaurado");
    }

    void restauracaoDeixaAJanelaRodar_data()
    {
        QTest::addColumn<QString>("modo");
        QTest::newRow("enquanto baixa") << "download";
        QTest::newRow("de um arquivo") << "arquivo";
    }

    // O trabalho só passa da primeira parte quando a janela libera, pelo laço
    // de eventos: na thread da janela, ele não seria liberado. O .restaurar
    // sai byte a byte igual ao do preparo direto.
    void restauracaoDeixaAJanelaRodar()
    {
        QFETCH(QString, modo);
        QByteArray chave;
        QString baixado;
        QByteArray esperado;
        QVERIFY(backupBaixado(&chave, &baixado, &esperado));
        const QStringList antes
            = QDir(pastaDb()).entryList(QDir::Files | QDir::Hidden | QDir::System);

        QSemaphore liberar;
        std::atomic<bool> liberado{false};
        std::atomic<bool> emOutraThread{false};
        BackupNuvem::definirPassoNaRestauracao([&](const std::atomic<bool>&) {
            emOutraThread = QThread::currentThread() != qApp->thread();
            liberado = liberar.tryAcquire(1, 30000);
        });
        QTimer::singleShot(0, this, [&liberar] { liberar.release(); });
        Restauracao r;
        restaurarAoFundo(m_rede.get(), modo, baixado, chave, r);
        QVERIFY(!r.fim);
        QVERIFY(Apoio::esperar([&r] { return r.fim; }, 30000));
        BackupNuvem::definirPassoNaRestauracao({});
        QVERIFY(liberado);
        QVERIFY(emOutraThread);
        QVERIFY2(r.ok, qPrintable(r.erro));
        QVERIFY2(r.feitos.size() >= 2, qPrintable(QString::number(r.feitos.size())));
        QVERIFY(std::is_sorted(r.feitos.cbegin(), r.feitos.cend()));
        QVERIFY(r.total > 0);
        QCOMPARE(r.feitos.last(), r.total);
        const QString restaurar = DbLocal::caminhoBanco() + ".restaurar";
        QCOMPARE(ler(restaurar), esperado);
        QStringList depois = QDir(pastaDb()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        depois.removeOne(QFileInfo(restaurar).fileName());
        QCOMPARE(depois, antes);
    }

    // Depois do último byte, a janela fica sabendo do passo que confere: o
    // aviso chega depois do último progresso, com o trabalho ainda preso nele
    // (nenhum .restaurar ainda), e uma vez só.
    void conferenciaAvisadaDepoisDoUltimoByte_data() { restauracaoDeixaAJanelaRodar_data(); }

    void conferenciaAvisadaDepoisDoUltimoByte()
    {
        QFETCH(QString, modo);
        QByteArray chave;
        QString baixado;
        QByteArray esperado;
        QVERIFY(backupBaixado(&chave, &baixado, &esperado));
        const QString restaurar = DbLocal::caminhoBanco() + ".restaurar";

        auto trava = std::make_shared<ApoioBackup::Trava>();
        BackupNuvem::definirPassoNaConferencia(ApoioBackup::Trava::passo(trava));
        Restauracao r;
        restaurarAoFundo(m_rede.get(), modo, baixado, chave, r);
        QTRY_VERIFY_WITH_TIMEOUT(!r.feitosAoConferir.isEmpty(), 30000);
        QVERIFY(trava->chegou);
        QVERIFY(trava->emOutraThread);
        QVERIFY(r.conferirNaJanela);
        QVERIFY(!r.fim);
        QVERIFY(r.total > 0);
        QCOMPARE(r.feitosAoConferir.first(), r.total);
        QVERIFY(!QFileInfo::exists(restaurar));
        trava->liberar.release();
        QTRY_VERIFY_WITH_TIMEOUT(r.fim, 30000);
        QVERIFY2(r.ok, qPrintable(r.erro));
        QCOMPARE(r.feitosAoConferir.size(), 1);
        QCOMPARE(ler(restaurar), esperado);
    }

    // O contexto destruído com o trabalho no meio: ele para, não responde,
    // não deixa nada na pasta, e a restauração seguinte sai normalmente.
    void restauracaoInterrompidaNaoDeixaSobras_data() { restauracaoDeixaAJanelaRodar_data(); }

    void restauracaoInterrompidaNaoDeixaSobras()
    {
        QFETCH(QString, modo);
        QByteArray chave;
        QString baixado;
        QByteArray esperado;
        QVERIFY(backupBaixado(&chave, &baixado, &esperado));
        const QStringList antes
            = QDir(pastaDb()).entryList(QDir::Files | QDir::Hidden | QDir::System);

        std::atomic<bool> chegou{false};
        std::atomic<bool> parou{false};
        BackupNuvem::definirPassoNaRestauracao([&](const std::atomic<bool>& parar) {
            chegou = true;
            QDeadlineTimer limite(30000);
            while (!parar && !limite.hasExpired())
                QThread::yieldCurrentThread();
            parou = parar.load();
        });
        auto rede = std::make_unique<QNetworkAccessManager>();
        Restauracao cortada;
        restaurarAoFundo(rede.get(), modo, baixado, chave, cortada);
        QVERIFY(Apoio::esperar([&] { return chegou.load(); }, 30000));
        rede.reset();
        BackupNuvem::definirPassoNaRestauracao({});
        QCoreApplication::processEvents();
        QVERIFY(parou);
        QVERIFY(!cortada.fim);
        QCOMPARE(QDir(pastaDb()).entryList(QDir::Files | QDir::Hidden | QDir::System), antes);

        Restauracao r;
        restaurarAoFundo(m_rede.get(), modo, baixado, chave, r);
        QVERIFY(Apoio::esperar([&r] { return r.fim; }, 30000));
        QVERIFY2(r.ok, qPrintable(r.erro));
    }

    // Quem decifra preso: o download para com a fila no limite, bem antes do
    // fim, e termina quando ele volta.
    void restauracaoEsperaQuemDecifra()
    {
        QVERIFY(!ativar().isEmpty());
        const QByteArray chave = chaveGuardada();
        // Bytes que não se comprimem: o arquivo cifrado tem o tamanho deles.
        QVERIFY(Sql::executar("CREATE TABLE volume (x BLOB)"));
        QVERIFY(Sql::executar("INSERT INTO volume VALUES (randomblob(14000000))"));
        QCOMPARE(enviar(false).resultado, ResultadoEnvio::Enviado);

        Restauracao r;
        std::atomic<bool> pausou{false};
        qint64 naFilaNaPausa = -1, recebidosNaPausa = -1;
        BackupNuvem::definirPausaDaRestauracao([&](qint64 naFila) {
            if (pausou.exchange(true))
                return;
            naFilaNaPausa = naFila;
            recebidosNaPausa = r.feitos.isEmpty() ? 0 : r.feitos.last();
        });
        BackupNuvem::definirPassoNaRestauracao([&](const std::atomic<bool>& parar) {
            QDeadlineTimer limite(30000);
            while (!pausou && !parar && !limite.hasExpired())
                QThread::yieldCurrentThread();
        });
        restaurarAoFundo(m_rede.get(), "download", QString(), chave, r);
        QVERIFY(Apoio::esperar([&r] { return r.fim; }, 60000));
        BackupNuvem::definirPassoNaRestauracao({});
        BackupNuvem::definirPausaDaRestauracao({});
        QVERIFY2(r.ok, qPrintable(r.erro));
        QVERIFY(pausou);
        QVERIFY(r.total > 13000000);
        QCOMPARE(r.feitos.last(), r.total);
        QVERIFY2(naFilaNaPausa >= (qint64(8) << 20) && naFilaNaPausa <= (qint64(9) << 20),
            qPrintable(QString::number(naFilaNaPausa)));
        QVERIFY2(
            recebidosNaPausa <= (qint64(10) << 20), qPrintable(QString::number(recebidosNaPausa)));
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "restaurado");
        db.setDatabaseName(DbLocal::caminhoBanco() + ".restaurar");
        QVERIFY(db.open());
        QCOMPARE(
            Sql::valor(db, "SELECT length(x) FROM volume", {}, OkExigido()).toLongLong(), 14000000);
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("restaurado");
    }

    void restauracaoEnquantoBaixaRecusa_data()
    {
        QTest::addColumn<QString>("falha");
        QTest::addColumn<QString>("texto");
        const QString naoConfere = QStringLiteral(
            "O arquivo baixado não confere (download incompleto ou corrompido). Tente de novo.");
        const QString corrompido
            = QStringLiteral("O backup está corrompido ou a chave não corresponde.");
        // O download é conferido antes da cifra: um corpo estragado no caminho
        // é "download", não "backup corrompido".
        QTest::newRow("resumo diferente") << "resumo" << naoConfere;
        QTest::newRow("corpo cortado, resumo do inteiro") << "cortado" << naoConfere;
        QTest::newRow("byte trocado, resumo dele") << "trocado" << corrompido;
        QTest::newRow("chave errada") << "chave" << corrompido;
        QTest::newRow("chave de 16 bytes") << "chave16"
                                           << "Chave de backup inválida.";
        QTest::newRow("banco danificado dentro da cifra") << "danificado"
                                                          << "O banco restaurado está danificado";
        QTest::newRow("versão que não há") << "versao"
                                           << "Erro no servidor (código 404).";
        // Um byte a cada 50 ms nunca deixa o tempo sem bytes vencer: é o prazo
        // total do download que para (aqui, encurtado para 800 ms).
        QTest::newRow("gotejamento")
            << "gotejamento"
            << "O download do backup foi interrompido: A resposta do servidor não terminou em 1 s "
               "e foi interrompida. Nada foi restaurado; tente de novo.";
        QTest::newRow("tamanho enorme")
            << "enorme"
            << "O download do backup foi interrompido: A resposta do servidor passou de 16 GB e "
               "foi interrompida. Nada foi restaurado; tente de novo.";
    }

    // Recusado: o .restaurar anterior fica como estava e nada fica na pasta.
    void restauracaoEnquantoBaixaRecusa()
    {
        QFETCH(QString, falha);
        QFETCH(QString, texto);
        QVERIFY(!ativar().isEmpty());
        QByteArray chave = chaveGuardada();
        // Alguns pedaços do secretstream, para estragar um do meio.
        QVERIFY(Sql::executar("CREATE TABLE volume (x TEXT)"));
        QVERIFY(Sql::executar("INSERT INTO volume VALUES (hex(randomblob(200000)))"));
        QCOMPARE(enviar(false).resultado, ResultadoEnvio::Enviado);
        const QByteArray cifrado = m_sim->pedidosEm("/v1/backup/versoes").last().corpo;
        QVERIFY(cifrado.size() > 32 + 65553);
        const QString restaurar = DbLocal::caminhoBanco() + ".restaurar";
        QVERIFY(ApoioBackup::escrever(restaurar, "anterior"));
        const QStringList antes
            = QDir(pastaDb()).entryList(QDir::Files | QDir::Hidden | QDir::System);

        auto servir = [this](const QByteArray& corpo, const QByteArray& resumo) {
            Simulador::Resposta r
                = Simulador::Resposta::texto(corpo, 200, "application/octet-stream");
            r.cabecalhos.append({"X-Backup-Sha256", resumo});
            m_sim->roteirizar("/v1/backup/versoes/", r);
        };
        auto resumo = [](const QByteArray& b) {
            return QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex();
        };
        QString id = "v1";
        if (falha == "resumo") {
            servir(cifrado, QByteArray(64, 'a'));
        } else if (falha == "cortado") {
            servir(cifrado.left(32 + 65553), resumo(cifrado));
        } else if (falha == "trocado") {
            QByteArray b = cifrado;
            b[32 + 100] = char(b[32 + 100] ^ 1);
            servir(b, resumo(b));
        } else if (falha == "chave") {
            chave = BackupCripto::aleatorio(32);
        } else if (falha == "chave16") {
            chave = chave.left(16);
        } else if (falha == "danificado") {
            // Cifrado direito, mas o banco dentro tem uma página estragada.
            const QString copia = pastaDb() + "/estragado.db";
            QVERIFY(Sql::executar("VACUUM INTO ?", {copia}));
            QByteArray banco = ler(copia);
            QFile::remove(copia);
            QVERIFY(banco.size() > 3 * 4096);
            for (qsizetype i = 2 * 4096 + 8; i < 2 * 4096 + 200; ++i)
                banco[i] = char(0xff);
            const QByteArray b = ApoioBackup::cifrarReferencia(qCompress(banco, 9), chave);
            servir(b, resumo(b));
        } else if (falha == "versao") {
            id = "v99";
        }
        servirHostil(falha);

        bool fim = false, ok = true;
        QString erro;
        BackupNuvem::restaurarVersao(
            m_rede.get(), QString(), id, chave, 1, {}, [&](bool o, const QString& e) {
                ok = o;
                erro = e;
                fim = true;
            });
        QVERIFY(Apoio::esperar([&] { return fim; }, 30000));
        QVERIFY(!ok);
        QVERIFY2(erro.startsWith(texto), qPrintable(erro));
        QCOMPARE(ler(restaurar), QByteArray("anterior"));
        QCOMPARE(QDir(pastaDb()).entryList(QDir::Files | QDir::Hidden | QDir::System), antes);
    }

    void downloadConferido_data()
    {
        QTest::addColumn<QString>("falha");
        QTest::addColumn<QString>("texto");
        QTest::newRow("corpo cortado") << "cortar"
                                       << "Sem conexão com o servidor do Vindara (";
        QTest::newRow("resumo diferente")
            << "resumo"
            << "O arquivo baixado não confere (download incompleto ou "
               "corrompido). Tente de novo.";
        QTest::newRow("sem resumo") << "sem_resumo"
                                    << "O arquivo baixado não confere (download incompleto ou "
                                       "corrompido). Tente de novo.";
        QTest::newRow("destino impossível") << "destino"
                                            << "Não foi possível gravar o arquivo baixado.";
        QTest::newRow("versão que não há") << "versao"
                                           << "Erro no servidor (código 404).";
        // Um byte a cada 50 ms nunca deixa o tempo sem bytes vencer: é o prazo
        // total do download que para (aqui, encurtado para 800 ms).
        QTest::newRow("gotejamento")
            << "gotejamento"
            << "O download do backup foi interrompido: A resposta do servidor não terminou em 1 s "
               "e foi interrompida. Nada foi restaurado; tente de novo.";
        QTest::newRow("tamanho enorme")
            << "enorme"
            << "O download do backup foi interrompido: A resposta do servidor passou de 16 GB e "
               "foi interrompida. Nada foi restaurado; tente de novo.";
    }

    void downloadConferido()
    {
        QFETCH(QString, falha);
        QFETCH(QString, texto);
        QVERIFY(!ativar().isEmpty());
        QCOMPARE(enviar(false).resultado, ResultadoEnvio::Enviado);
        QString destino = pastaDb() + "/.backup-baixado.bin";
        QVERIFY(ApoioBackup::escrever(destino, "anterior"));
        QString id = "v1";
        if (falha == "cortar") {
            m_sim->estado().insert("backup/baixar_falha", "cortar");
        } else if (falha == "resumo" || falha == "sem_resumo") {
            Simulador::Resposta r
                = Simulador::Resposta::texto("conteudo", 200, "application/octet-stream");
            if (falha == "resumo")
                r.cabecalhos.append({"X-Backup-Sha256", QByteArray(64, 'a')});
            m_sim->roteirizar("/v1/backup/versoes/", r);
        } else if (falha == "destino") {
            destino = pastaDb() + "/nao-ha/baixado.bin";
        } else if (falha == "versao") {
            id = "v99";
        }
        servirHostil(falha);
        bool fim = false, ok = true;
        QString erro;
        BackupNuvem::baixarVersao(
            m_rede.get(), QString(), id, destino, {}, [&](bool o, const QString& e) {
                ok = o;
                erro = e;
                fim = true;
            });
        QVERIFY(Apoio::esperar([&] { return fim; }, 30000));
        QVERIFY(!ok);
        if (falha == "cortar")
            QVERIFY2(erro.startsWith(texto), qPrintable(erro));
        else
            QCOMPARE(erro, texto);
        if (falha != "destino")
            QCOMPARE(ler(destino), QByteArray("anterior"));
    }
};

QTEST_MAIN(TstBackupNuvem)
#include "tst_backup_nuvem.moc"
