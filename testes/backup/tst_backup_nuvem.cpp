/*
 * Exercises the cloud backup from activation to the encrypted upload, the upload when the program
 * closes and the change of plan. The tests act on a local SQLite database and on a simulated
 * server held by m_sim, and compare, as each case needs, the answer given to the caller, the
 * requests received and what was stored in meu_cadastro. Many of them call ativar first, since an
 * upload needs the stored data key. Answers come through callbacks with the event loop running,
 * and functions installed in BackupNuvem pause or disturb the work at chosen points.
 */
#include "Apoio.h"
#include "ApoioBackup.h"
#include "ApoioBackupNuvem.h"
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

using ApoioBackup::corpoJson;
using ApoioBackup::idSistema;
using ApoioBackup::Ligacao;
using ApoioBackup::tokenEscritorio;
using BackupNuvem::ResultadoEnvio;
using Envio = ApoioBackup::Envio;

namespace {

const QString& senha = ApoioBackup::senhaDeBackup;

// Conta as janelas "Backup na nuvem" que chegaram a aparecer.
class JanelasMostradas : public QObject
{
public:
    // Installed on the application object, the filter sees the windows that appear while this
    // object lives, without needing a pointer to the dialog, which is created inside the call
    // under test.
    JanelasMostradas() { qApp->installEventFilter(this); }
    ~JanelasMostradas() override { qApp->removeEventFilter(this); }
    int quantas = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        auto* d = qobject_cast<QDialog*>(o);
        // Counts at the moment of the Show event, so a window that opened and closed before the
        // test looked is still noticed. Returning false lets the event go on to the window.
        if (e->type() == QEvent::Show && d && d->windowTitle() == QStringLiteral("Backup na nuvem"))
            ++quantas;
        return false;
    }
};

// A chave que o chaveiro dá com o segredo (vazia se não abriu).
QByteArray abrir(const QJsonObject& chaveiro, bool porSenha, const QString& segredo)
{
    // Turns the asynchronous opening into a direct call. The owner is local: if the 30 seconds run
    // out, it is destroyed on return and a late answer is not delivered to variables that no
    // longer exist. An empty result means either a refusal or no answer, and the warning tells the
    // two apart.
    QObject dono;
    QByteArray aberta;
    bool veio = false;
    BackupNuvem::abrirChaveiro(
        &dono, chaveiro, porSenha, segredo, [&](const QByteArray& k, const QString&) {
            aberta = k;
            veio = true;
        });
    if (!Apoio::esperar([&veio] { return veio; }, 30000))
        qWarning() << "o chaveiro não respondeu";
    return aberta;
}

} // namespace

Q_DECLARE_METATYPE(ResultadoEnvio)

// O backup na nuvem sem tela: a ligação e o chaveiro, o envio cifrado, o
// envio ao fechar e o plano.
class TstBackupNuvem : public ApoioBackup::NuvemDeTeste
{
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around each test and each row of a table. The tests rely on
    // this pair: they drop columns, delete the registration row and set VINDARA_TESTE_REDE without
    // undoing it themselves.
    void initTestCase() { prepararProcesso(); }
    void init() { preparar(); }
    void cleanup() { desfazer(); }

    void ligarPelaPrimeiraVezEDepois()
    {
        const QByteArray recuperacao = ativar();
        QCOMPARE(recuperacao.size(), 32);
        auto puts = m_sim->pedidosEm("/v1/backup/chaveiro");
        QCOMPARE(puts.size(), 1);
        QJsonObject corpo = corpoJson(puts[0]);
        // On the first activation there is no version to replace, and null says so. Once accepted,
        // the version stored here becomes 1.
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
        // abrir takes the secret as a person would type it, so the 32 bytes go through the printed
        // form first. The password and the recovery key must lead to the same data key.
        QCOMPARE(
            abrir(chaveiro, false, BackupCripto::textoChaveRecuperacao(recuperacao)), primeira);
        QCOMPARE(abrir(chaveiro, true, senha), primeira);

        // The second activation draws a new data key and replaces version 1 of the keyring with
        // version 2. The old fingerprint must go with it: if it stayed and matched, the next
        // upload would be skipped and no copy would exist under the new key.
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
        // The server is already at 7 while this computer knows no version. The first request goes
        // with null and is refused, the second goes with the 7 taken from the refusal, and the
        // accepted change leaves version 8.
        m_sim->estado().insert("backup/" + idSistema + "/chaveiro_versao", 7);
        QCOMPARE(ativar().size(), 32);
        const auto puts = m_sim->pedidosEm("/v1/backup/chaveiro");
        QCOMPARE(puts.size(), 2);
        QVERIFY(corpoJson(puts[0]).value("versao_anterior").isNull());
        QCOMPARE(corpoJson(puts[1]).value("versao_anterior").toInt(), 7);
        // The retry sends the very same keyring, so the recovery key returned at the end belongs
        // to what the server stored.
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
        // Two requests, the first attempt and its single retry. The local mark stays at 0 and no
        // data key is kept, so this computer does not take itself for active with a keyring that
        // the server refused.
        QCOMPARE(m_sim->pedidosEm("/v1/backup/chaveiro").size(), 2);
        QCOMPARE(BackupNuvem::campo("backup_nuvem_ativo", OkExigido()), QStringLiteral("0"));
        QCOMPARE(BackupNuvem::campo("backup_chave_dados", OkExigido()), QString());
    }

    void emRedeLigarMantemAChaveDaRede()
    {
        const QByteArray daRede = BackupCripto::aleatorio(32);
        // The key is in the table before the activation, which must wrap it instead of drawing
        // another; the other computers of the network depend on the same key. A lone computer, as
        // in ligarPelaPrimeiraVezEDepois, gets a new key at each activation.
        QVERIFY(Sql::executar("UPDATE meu_cadastro SET backup_chave_dados = ? WHERE id = 1",
            {QString::fromLatin1(daRede.toBase64())}));
        qputenv("VINDARA_TESTE_REDE", "responsavel");
        const QByteArray recuperacao = ativar();
        QCOMPARE(recuperacao.size(), 32);
        QCOMPARE(chaveGuardada(), daRede);
        const QJsonObject chaveiro = corpoJson(m_sim->pedidosEm("/v1/backup/chaveiro").value(0))
                                         .value("chaveiro")
                                         .toObject();
        QCOMPARE(abrir(chaveiro, true, senha), daRede);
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
        // Without the column the query fails instead of returning an empty value, and that is the
        // difference under test: an empty key would mean that none exists yet and would lead to a
        // new one.
        QVERIFY(Apoio::tirarColuna(QStringLiteral("meu_cadastro"), coluna));
        const Ligacao l = ligar();
        QVERIFY(l.terminou);
        QVERIFY(!l.ok);
        // Only the beginning is compared, because the reason for the failed reading comes after
        // the colon.
        QVERIFY2(l.erro.startsWith(QStringLiteral("Não foi possível ler a configuração do backup "
                                                  "neste computador; nada foi ativado: ")),
            qPrintable(l.erro));
        QVERIFY(l.recuperacao.isEmpty());
        QVERIFY(m_sim->pedidosEm("/v1/backup/").isEmpty());
    }

    // A chave que não foi lida não passa por backup desligado.
    void envioComAChaveNaoLida()
    {
        // Activation comes first, so that the missing column is the only thing in the way. The
        // requests made so far are then cleared, which leaves just those of the upload to be
        // counted.
        QCOMPARE(ativar().size(), 32);
        QVERIFY(Apoio::tirarColuna(
            QStringLiteral("meu_cadastro"), QStringLiteral("backup_chave_dados")));
        m_sim->limparPedidos();
        const Envio e = enviar(false);
        QVERIFY(e.terminou);
        // Falhou and not Pulado: a reading error reported as a skip would look like a backup that
        // had no need to go.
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
        // Each row removes a column with a different part in the upload: the version that goes in
        // a header, the fingerprint that decides the skip, and the mark, which the responsible
        // computer reads and may rewrite, as quemEnvia shows.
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
        // The token is present, so the refusal cannot come from its absence. What fails is saving
        // the configuration, as there is no row left to update, and the recovery key is withheld
        // along with the success.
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
        // Without a token the text is the same one given for status 401, but it is produced
        // locally, before a request goes out.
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
        // The key goes back in before the token is cleared, so that the last refusal has the token
        // as its single cause. In the same way, the check before this one lacked only the key.
        QVERIFY(Sql::executar("UPDATE meu_cadastro SET backup_chave_dados = 'abc' WHERE id = 1"));
        CofreToken::definirToken(QString());
        QVERIFY(!BackupNuvem::ativo(OkExigido(), nullptr));
    }

    // A linha do escritório é a primeira pelo id, qualquer que seja o número
    // (um cadastro refeito não começa no 1).
    void linhaDoEscritorioPeloPrimeiroId()
    {
        QVERIFY(Sql::executar("UPDATE meu_cadastro SET id = 7 WHERE id = 1"));
        // A second row with a higher id: if it were the one read, the date and the mark written to
        // row 7 would not be found.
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
        // The mark may lag behind the key. On the responsible computer a stored key is enough to
        // turn the mark from 0 to 1, while without a key it stays at 0; a lone computer gets no
        // such change. The last row also shows that enviaDaqui tells who should send, not whether
        // the backup is active.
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
        // Called before the mark is read, since this call is what may rewrite it.
        QCOMPARE(BackupNuvem::enviaDaqui(OkExigido(), nullptr), envia);
        QCOMPARE(BackupNuvem::campo("backup_nuvem_ativo", OkExigido()).toInt(), ativoDepois);
    }

    void textosDeErro_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("erro");
        QTest::addColumn<QString>("texto");
        // Status 0 is the case in which no HTTP answer arrived. The detail passed by the caller,
        // "caiu" here, goes inside the parentheses.
        QTest::newRow("sem resposta") << 0 << ""
                                      << "Sem conexão com o servidor do Vindara (caiu). Confira a "
                                         "internet e tente de novo.";
        // The same error code gives one text with 401 and another with 403, so for 401 the status
        // decides and the code does not matter.
        QTest::newRow("401")
            << 401 << "consultorio_inativo"
            << "Este computador não está mais conectado a este cadastro (o ID pode ter sido "
               "recuperado em outro computador). Verifique em Configurações → Imobiliária.";
        QTest::newRow("inativo") << 403 << "consultorio_inativo"
                                 << "Este cadastro está inativo no servidor.";
        // Under 429 the error code still counts: the daily limit has its own text, and a 429
        // without a code gets the general one. The row with 400 and muitas_requisicoes shows the
        // reverse, a code that brings the general text under another status.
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
        // A 409 with an unknown code does not borrow the text of the known ones; the status number
        // is what the user sees.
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
        // Integer division with a minimum of 1: a body of 900 bytes is announced as 1 KB, and one
        // of 5000 bytes as 4 KB.
        QCOMPARE(e.texto,
            QStringLiteral("Backup enviado (%1 KB).")
                .arg(qMax<qsizetype>(1, p.corpo.size() / 1024)));
        QCOMPARE(p.cabecalho("Authorization"), QByteArray("Bearer ") + tokenEscritorio.toUtf8());
        QCOMPARE(p.cabecalho("Content-Type"), QByteArray("application/octet-stream"));
        QCOMPARE(p.cabecalho("X-Backup-Chaveiro-Versao"), QByteArray("1"));
        QCOMPARE(p.cabecalho("X-Instalacao").size(), 36);
        // The digest covers the encrypted body exactly as it goes over the network, so the
        // receiver can check it without having the key.
        QCOMPARE(p.cabecalho("X-Backup-Sha256"),
            QCryptographicHash::hash(p.corpo, QCryptographicHash::Sha256).toHex());
        // O que subiu é o banco, cifrado com a chave de dados.
        const QByteArray banco = ApoioBackup::decifrarReferencia(p.corpo, chaveGuardada());
        QVERIFY(banco.startsWith("SQLite format 3"));
        QVERIFY(banco.contains("antes do envio"));
        // Recording the upload writes to meu_cadastro, yet the stored fingerprint still matches
        // the current database, because the columns written at that point are left out of it, as
        // impressaoDoConteudo shows.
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
        // VACUUM INTO copies the database, extra row included, to a second file. Deleting the row
        // afterwards leaves two valid databases that differ in content.
        QVERIFY(Sql::executar("VACUUM INTO ?", {outro}));
        QVERIFY(Sql::executar("DELETE FROM marca"));
        const QString antes = BackupNuvem::campo("backup_ultimo_hash", OkExigido());
        // The replacement is encrypted with the correct data key, so it would decrypt without
        // error; only the comparison with the copy that was read can tell it apart.
        BackupNuvem::definirParadaDoEnvio([this, outro](const QString& cifrado) {
            QFile::remove(cifrado);
            BackupCripto::cifrarArquivo(outro, cifrado, chaveGuardada(), nullptr);
        });
        // Must be announced before the upload. Qt Test also fails the test if the message does not
        // appear.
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
        // This upload is not forced, so it also shows that the failed attempt left no fingerprint
        // behind: with a matching one the result would be Pulado.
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
        // tryAcquire tells the two outcomes apart: true if the permit came, false if the 30
        // seconds ran out. The flags are atomic because they are written in the thread of the work
        // and read in the test's.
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
                // Freezes the count at the moment of the answer, so that progress reported later
                // does not help to reach the 3 required below. If no answer comes, -1 remains.
                progressoAntesDoFim = int(progresso.size());
                e.terminou = true;
                e.resultado = r;
                e.texto = t;
            },
            [&progresso](int p) { progresso << p; });
        // enviar must return before the upload is over, since the permit that lets the work go on
        // depends on an event loop that has not run yet.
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
        // A manager of its own, so that it can be destroyed in the middle of the upload without
        // touching m_rede.
        auto rede = std::make_unique<QNetworkAccessManager>();
        QSemaphore liberar;
        BackupNuvem::definirPassoNoTrabalho([&liberar] { liberar.tryAcquire(1, 30000); });
        bool respondeu = false;
        BackupNuvem::enviar(
            rede.get(), true, [&respondeu](ResultadoEnvio, const QString&) { respondeu = true; });
        // The permit is given before the manager goes, so the work is not left standing at the
        // pause during the destruction. Withheld, it would keep the work there for up to 30
        // seconds.
        liberar.release();
        rede.reset();
        BackupNuvem::definirPassoNoTrabalho({});
        // Delivers what may still be queued; without this, an answer on its way would go unnoticed
        // by the check below.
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
        // Nothing changed since the first upload, so the fingerprint matches and no request is
        // made. Forcing ignores the match, and changing the name alters the fingerprint, which
        // lets a plain upload go out again: 1, 2 and then 3 requests.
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
        // Zero counts as having no keyring version, so the header must not go with "0" in it.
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
        // 'anterior' matches no fingerprint, so the upload is not skipped. Finding it unchanged
        // afterwards shows that a refused upload is not recorded as made, and the next one will
        // try again.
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
        // A database with tables is larger than 100 bytes, so the simulator refuses the body for
        // its size.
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
        // Ends the simulator, so that nobody answers the request. It is started again at the end,
        // which leaves m_sim usable for whatever runs next.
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
        // The two refusals differ: a backup that is not active is a failure, while another
        // computer of the network gets a skip with the explanation, and forcing does not get past
        // it.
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
        // Recording an upload changes these two columns. If they counted, each upload would alter
        // its own fingerprint and the next one could not be skipped. The keyring version, in the
        // same table, does count, and so does user_version.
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
                // The connection lives in a block of its own because removeDatabase must come
                // after the last QSqlDatabase that uses the name is gone.
                QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", nome);
                db.setDatabaseName(c);
                db.open();
                for (const QString& s : comandos) {
                    if (!Sql::executar(db, s)) {
                        // QFAIL contains a plain return, which does not fit a function that
                        // returns QString. The failure is registered by hand and an empty text
                        // goes back.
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
        // The databases vary one thing at a time. In the second, the tables are created and filled
        // in another sequence and the result is equal; in the third, the two rows of b are
        // swapped; in the fourth, the text '2' becomes a number. The columns have no declared
        // type, so SQLite keeps each value as inserted, without converting '2'.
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
        // With the upload just made, closing finds nothing new to send and ends before a window
        // appears. The single request counted below is the one from the first upload.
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
        // Set after the activation, so the key and the mark exist and only the computer's role
        // prevents the upload.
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
        // BackupAoFecharDialog::enviar returns only when the matter is settled, so the button has
        // to be pressed from a timer, which fires inside the event loop run by that call. The
        // dialog is found because it is a child of `pai`.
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
        // The timer looks every 20 ms and presses the button as soon as it is visible, so this
        // minimum reflects the time that passes before the window is shown. A quick upload ends
        // within it, without a window flashing on the screen.
        QVERIFY(t.elapsed() >= 700);
        QVERIFY(t.elapsed() < 60000);
        // A skipped upload leaves no fingerprint, so the next one is not taken for already made.
        QCOMPARE(BackupNuvem::campo("backup_ultimo_hash", OkExigido()), QString());
    }

    void aoFecharEsperaOEnvioDemorado()
    {
        QVERIFY(!ativar().isEmpty());
        // The 1200 ms outlast the time the window takes to appear, and then a normal answer comes:
        // the window shows, the call ends without a click and the upload is recorded.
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
        // If the limit ran from the start, the window would give up at 1000 ms with the work still
        // held until 2500. Its destruction also gives a permit, so in that case the test fails on
        // the number of requests instead of waiting for the 60 seconds.
        if (preparoMs > 0) {
            // O trabalho segue quando o laço da janela rodou `preparoMs`, ou
            // quando a janela some (o envio desistiu antes do pedido).
            BackupNuvem::definirPassoNoTrabalho([&soltar] { soltar.tryAcquire(1, 60000); });
            // Qt's default timer may be off by 5%, here 125 ms; firing that early would break the
            // minimum time checked below.
            QTimer::singleShot(preparoMs, Qt::PreciseTimer, &pai, [&soltar] { soltar.release(); });
            // The window is created inside the call further down, so it has to be looked for while
            // that call runs. The timer stops at the first find, which keeps a single connection
            // to it.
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
        // One request shows both that the upload got past the preparation and that it was not
        // repeated after the silence.
        QCOMPARE(m_sim->pedidosEm("/v1/backup/versoes").size(), 1);
        // The two times add up: 0 + 1000 ms in the first row and 2500 + 1000 = 3500 ms in the
        // second.
        QVERIFY2(passou >= preparoMs + limite, qPrintable(QString::number(passou)));
        QVERIFY(passou < 60000);
    }

    void planoETroca()
    {
        QVariantList versoes;
        // Ten versions of 1000 bytes each. Moving to "basico" would delete 3 of them, leaving 7
        // and freeing 3000 bytes, which are the numbers expected below.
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

        // Waits for the answer and returns it. If the time runs out, the result comes back as it
        // was constructed, and the checks on its contents are what reveal it.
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
        // -1 means that nothing was confirmed yet and goes in the request as null. The answer
        // tells how many versions and bytes would be lost, for the user to decide.
        BackupNuvem::ResultadoTroca r = trocar("basico", -1);
        QVERIFY(r.precisaConfirmar);
        QCOMPARE(r.versoesAApagar, 3);
        QCOMPARE(r.bytesALiberar, qint64(3000));
        QVERIFY(corpoJson(m_sim->pedidosEm("/v1/backup/plano").last())
                    .value("confirmar_apagar")
                    .isNull());
        // The confirmation carries the number of versions that the user agrees to delete. 2 does
        // not match the 3 that would go, so confirmation is asked for again; only with 3 does the
        // change go through.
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
        // A 409 is also where known refusals arrive, so one with an unknown code must fall to the
        // general text with the status number.
        m_sim->roteirizar("/v1/backup/plano", Simulador::Resposta::json({{"erro", "outra"}}, 409));
        QCOMPARE(trocar("basico", -1).erro, QStringLiteral("Erro no servidor (código 409)."));
    }
};

// These tests create widgets and so need the QApplication that this macro sets up.
QTEST_MAIN(TstBackupNuvem)
#include "tst_backup_nuvem.moc"
