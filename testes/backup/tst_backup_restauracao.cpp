/*
 * Exercises the way back from a cloud backup against a simulated server: regaining access on
 * another computer, getting the key of a version, downloading it and turning it into a pending
 * .restaurar database. Most tests first activate the backup and send one, which gives them version
 * v1, then start an asynchronous BackupNuvem call and turn the event loop until its callback sets
 * a flag. The background tests install hooks that hold the work at a known step, so that they can
 * check threads, progress order and cancellation without relying on timing. Refusal tests compare
 * error texts and check that earlier files survive.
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
using ApoioBackup::ler;
using ApoioBackup::tokenEscritorio;
using BackupNuvem::ResultadoEnvio;
using Envio = ApoioBackup::Envio;

namespace {

const QString& senha = ApoioBackup::senhaDeBackup;

// Flattens the result to text, so NULL and an empty string both compare equal to QString(); the
// check that the database holds no copy of the token relies on this.
QString valor(const QString& sql)
{
    return Apoio::valor(sql).toString();
}

// O progresso e o fim de uma restauração.
struct Restauracao
{
    // ok and erro mean something only once fim is true. A refusal is fim true with ok false, while
    // work that was cut off leaves fim false.
    bool fim = false, ok = false;
    QString erro;
    // Keeps the progress values in order of arrival, so a test can check that they do not go
    // backwards and that the last one equals the total.
    QList<qint64> feitos;
    // Stays at -1 until the first progress call, which is why tests check that it is above zero
    // before comparing with it.
    qint64 total = -1;
    // Os avisos do último passo, com o progresso que já tinha chegado em cada um.
    QList<qint64> feitosAoConferir;
    // Starts true and can only fall: one notice on another thread makes it false for good. With no
    // notice at all it is still true, so it proves something only together with a non-empty
    // feitosAoConferir.
    bool conferirNaJanela = true;

    // The callbacks made here and below capture this, so the object must stay at the same address
    // and outlive the work that may still call them.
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
            // A notice that comes before any progress is recorded as -1, so it cannot be mistaken
            // for one that came after the last byte.
            feitosAoConferir << (feitos.isEmpty() ? -1 : feitos.last());
            conferirNaJanela = conferirNaJanela && QThread::currentThread() == qApp->thread();
        };
    }
};
} // namespace

// O backup na nuvem sem tela, no caminho de volta: a recuperação do acesso, a
// chave de uma versão, o download e a restauração.
class TstBackupRestauracao : public ApoioBackup::NuvemDeTeste
{
    Q_OBJECT

    // A chave de uma versão (ou o motivo de não vir) pelo chaveDaVersao.
    QPair<QByteArray, QString> pedirChave(
        int versao, bool porSenha, const QString& segredo, bool semAtalho)
    {
        // Stays an empty pair if no answer arrives in time. A timeout is not reported apart: the
        // caller's comparison with a key or a text fails instead.
        QPair<QByteArray, QString> r;
        bool fim = false;
        // Token and system ID go in empty, so the call has to find them on this computer.
        // chaveDaVersaoSemOIdLido depends on that when it makes the ID unreadable.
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

    // O download que goteja (com o prazo total encurtado para 800 ms) ou que
    // promete um tamanho enorme; outra falha não muda nada aqui.
    void servirHostil(const QString& falha)
    {
        // Other failure names return at once, so the data-driven tests can call this for each row
        // without undoing a response they have already scripted.
        if (falha != QLatin1String("gotejamento") && falha != QLatin1String("enorme"))
            return;
        Simulador::Resposta r
            = Simulador::Resposta::texto("conteudo", 200, "application/octet-stream");
        r.falha = falha == QLatin1String("enorme") ? Simulador::Falha::TamanhoEnorme
                                                   : Simulador::Falha::Gotejamento;
        // The path ends in a slash because the download asks for one version below it, such as
        // /v1/backup/versoes/v1.
        m_sim->roteirizar("/v1/backup/versoes/", r);
        // The ceiling must be set before the download starts. The 800 ms appear in the expected
        // message rounded up, as "1 s".
        LeituraHttp::definirTetoDoPrazo(falha == QLatin1String("gotejamento") ? 800 : 0);
    }

    // O backup enviado baixado como arquivo, e o .restaurar que o preparo
    // direto faz dele: o que o trabalho em segundo plano tem de repetir.
    QByteArray restauradoDireto(const QString& baixado, const QByteArray& chave)
    {
        // Builds the reference in two steps, first the download to a file and then the preparation
        // from that file. An empty result means that one of the steps failed.
        bool fim = false, ok = false;
        BackupNuvem::baixarVersao(
            m_rede.get(), QString(), "v1", baixado, {}, [&](bool o, const QString&) {
                ok = o;
                fim = true;
            });
        if (!Apoio::esperar([&] { return fim; }, 30000) || !ok)
            return QByteArray();
        QString erro;
        // The token and the 7 have to match those in restaurarAoFundo: both are written into the
        // restored database, so a different value would break the byte by byte comparison.
        if (!BackupNuvem::prepararRestauracao(baixado, chave, tokenEscritorio, 7, &erro))
            return QByteArray();
        const QString restaurar = DbLocal::caminhoBanco() + ".restaurar";
        const QByteArray bytes = ler(restaurar);
        // Removed so that the background run starts without a .restaurar. Otherwise the test that
        // expects none during the final check would find this one.
        QFile::remove(restaurar);
        return bytes;
    }

    // Um backup de alguns MiB enviado, baixado como arquivo e restaurado direto.
    bool backupBaixado(QByteArray* chave, QString* baixado, QByteArray* esperado)
    {
        // The steps run in this order and stop at the first failure. 3,000,000 random bytes become
        // 6,000,000 hex characters, which compress to about half at best, so the sent file keeps
        // some 3 MB and the download arrives in many pieces.
        if (ativar().isEmpty() || !Sql::executar("CREATE TABLE volume (x TEXT)")
            || !Sql::executar("INSERT INTO volume VALUES (hex(randomblob(3000000)))")
            || enviar(false).resultado != ResultadoEnvio::Enviado)
            return false;
        *chave = chaveGuardada();
        *baixado = pastaDb() + "/baixado.bin";
        *esperado = restauradoDireto(*baixado, *chave);
        // A SQLite file starts with this text, so the check rejects both an empty result and bytes
        // that are not a database.
        return esperado->startsWith("SQLite format 3");
    }

    // Restaurar pelo download ou de um arquivo, em segundo plano.
    void restaurarAoFundo(QObject* contexto, const QString& modo, const QString& baixado,
        const QByteArray& chave, Restauracao& r)
    {
        // In download mode the context must be the network manager, since the cast gives null for
        // another kind of object, and baixado is not used. In file mode the context only ties the
        // work to an object's lifetime.
        if (modo == QLatin1String("download"))
            BackupNuvem::restaurarVersao(qobject_cast<QNetworkAccessManager*>(contexto),
                tokenEscritorio, "v1", chave, 7, r.progresso(), r.aoTerminar(), r.aoConferir());
        else
            BackupNuvem::prepararRestauracaoAoFundo(contexto, baixado, chave, tokenEscritorio, 7,
                r.progresso(), r.aoTerminar(), r.aoConferir());
    }

private slots:
    void initTestCase() { prepararProcesso(); }
    // QtTest runs init and cleanup around each data row, not just each function, so a row does not
    // build on what the row before it did.
    void init() { preparar(); }
    void cleanup() { desfazer(); }

    void recuperarEmOutroComputador_data()
    {
        QTest::addColumn<bool>("porSenha");
        QTest::newRow("com a senha de backup") << true;
        QTest::newRow("com a chave de recuperação") << false;
    }

    // Follows the whole path: the office sends a backup, a blank computer recovers access with the
    // ID and one secret, the old token stops working, and the version is listed, downloaded,
    // unlocked, prepared and swapped in.
    void recuperarEmOutroComputador()
    {
        QFETCH(bool, porSenha);
        QVERIFY(Sql::executar("CREATE TABLE IF NOT EXISTS marca (texto TEXT)"));
        QVERIFY(Sql::executar("INSERT INTO marca VALUES ('dados do escritório')"));
        const QByteArray recuperacao = ativar();
        QVERIFY(!recuperacao.isEmpty());
        // Kept as the reference. The new computer has an empty database, so an equal key later on
        // can only have been rebuilt from the server's key ring and the secret.
        const QByteArray chaveDoEscritorio = chaveGuardada();
        QCOMPARE(enviar(false).resultado, ResultadoEnvio::Enviado);
        // The recovery key is given in lower case, so the test also covers a person typing it
        // without minding the case.
        const QString segredo
            = porSenha ? senha : BackupCripto::textoChaveRecuperacao(recuperacao).toLower();

        // Computador novo: banco vazio, sem token.
        fecharComputador();
        abrirComputador();
        // Confirms the blank start; with a token left over, the recovery could appear to work
        // without having issued one.
        QVERIFY(CofreToken::token().isEmpty());

        bool fim = false, ok = false;
        QString token, nome, erro;
        // The ID goes in with spaces around it and in lower case; the requests checked below must
        // carry it trimmed and in its normal form.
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
        // Recovery has to issue a new token, not hand back the office's one, which is shown below
        // to be refused from then on.
        QVERIFY(!token.isEmpty() && token != tokenEscritorio);
        QCOMPARE(nome, QStringLiteral("Imobiliária Horizonte"));
        const auto pedidos = m_sim->pedidosEm("/v1/backup/recuperacao");
        // One recovery makes two requests: the first asks for the parameters with the ID in the
        // query, the second sends the ID and the kind of secret in the body. The path also matches
        // the longer one that ends in /parametros.
        QCOMPARE(pedidos.size(), 2);
        QCOMPARE(pedidos[0].consulta.queryItemValue("id_sistema"), idSistema);
        // Neither request may carry Authorization, because the computer that is recovering has no
        // token yet.
        QVERIFY(pedidos[0].cabecalho("Authorization").isEmpty());
        const QJsonObject corpo = corpoJson(pedidos[1]);
        QCOMPARE(corpo.value("id_sistema").toString(), idSistema);
        QCOMPARE(corpo.value("tipo").toString(),
            porSenha ? QStringLiteral("senha") : QStringLiteral("chave"));
        QVERIFY(pedidos[1].cabecalho("Authorization").isEmpty());

        // O token antigo não vale mais.
        QString erroAntigo;
        // The flag is shared by the calls of this test and has to be lowered before each one, or
        // the wait would end at once with the previous answer.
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
        // This number chooses which key ring is requested further down, and has to agree with the
        // value stored after the restoration.
        QCOMPARE(versao.value("chaveiro_versao").toInt(), 1);

        const QString baixado = pastaDb() + "/.backup-baixado.bin";
        // Starts at -1 so that a download which reported no progress cannot match the size of the
        // file.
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
        // Here the token is passed in, unlike in pedirChave, because the new one is not stored on
        // this computer yet. The ID again has spaces and lower case.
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
        // Equal to the office's key, which shows that the secret opened the key ring and did not
        // merely return 32 plausible bytes.
        QCOMPARE(chave, chaveDoEscritorio);
        // The last argument allowed the shortcut, but this computer has no saved key, so a request
        // still had to go out, and it names the version.
        QVERIFY(m_sim->pedidosEm("/v1/backup/chaveiro").last().consulta.hasQueryItem("versao"));

        QVERIFY2(
            BackupNuvem::prepararRestauracao(baixado, chave, token, 1, &erro), qPrintable(erro));

        // O próximo início (o reinício em si é testado no processo de teste à
        // parte) troca o banco, e o token vai para o cofre.
        CofreToken::invalidar();
        {
            // The block ends the temporary handle before removeDatabase, which Qt requires to
            // avoid a connection still in use. The false stops database() from reopening the
            // connection just to close it.
            QSqlDatabase::database(QSqlDatabase::defaultConnection, false).close();
        }
        QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
        QString texto;
        // The swap comes while the database is closed and before abrir, so that the connection
        // opened next reads the restored file.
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
            // Drops what is held in memory, so the next call has to read the token from where it
            // is stored.
            CofreToken::invalidar();
            QCOMPARE(CofreToken::token(), token);
        } else if (qEnvironmentVariableIsSet("CI")) {
            // On CI the missing vault is a failure, so the branch above cannot be skipped there
            // unnoticed; on another machine it is only a warning.
            QFAIL("o cofre de senhas do sistema não está disponível");
        } else {
            qWarning("sem cofre de senhas: o token ficou no banco");
        }
    }

    // Covers the two sources of a key: the one saved on this computer, returned without a request,
    // and the server's key ring, which has to be opened with the secret.
    void chaveDaVersaoPeloAtalhoOuPeloChaveiro()
    {
        QVERIFY(!ativar().isEmpty());
        const QByteArray guardada = chaveGuardada();
        // Drops the requests made by the activation, so that an empty list below means that the
        // shortcut sent none.
        m_sim->limparPedidos();
        // The secret is wrong and the key still comes back: the shortcut returns the saved key of
        // version 1 without looking at the secret.
        QCOMPARE(pedirChave(1, true, "qualquer coisa", false).first, guardada);
        QVERIFY(m_sim->pedidos().isEmpty());
        // The same wrong secret with the shortcut turned off has to go through the key ring, and
        // is refused.
        const auto errada = pedirChave(1, true, "qualquer coisa", true);
        QVERIFY(errada.first.isEmpty());
        QCOMPARE(errada.second, QStringLiteral("A senha de backup não abre este backup."));
        QCOMPARE(pedirChave(1, true, senha, true).first, guardada);
        // Version 0 does not match the saved version 1, so even with the shortcut allowed the key
        // ring is requested, this time without naming a version.
        QCOMPARE(pedirChave(0, true, senha, false).first, guardada);
        QVERIFY(!m_sim->pedidosEm("/v1/backup/chaveiro").last().consulta.hasQueryItem("versao"));

        // Chaveiro sem parâmetros: com a senha, eles vêm do pedido da recuperação.
        m_sim->estado().insert("backup/sem_parametros", true);
        m_sim->limparPedidos();
        QCOMPARE(pedirChave(1, true, senha, true).first, guardada);
        QCOMPARE(m_sim->pedidosEm("/v1/backup/recuperacao/parametros").size(), 1);
        m_sim->limparPedidos();
        // A recovery key does not depend on the password parameters, so their absence must not
        // cause the extra request; malformed digits get the same text as a key that does not fit.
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
        // Removing the column makes the read itself fail, which is different from reading an empty
        // ID. The call has to report that failure and stop before asking for the parameters.
        QVERIFY(Apoio::tirarColuna(QStringLiteral("meu_cadastro"), QStringLiteral("id_sistema")));
        m_sim->limparPedidos();
        const auto [chave, erro] = pedirChave(1, true, senha, true);
        QVERIFY(chave.isEmpty());
        // Only the start is compared, because the text goes on after the colon with the cause of
        // the failure.
        QVERIFY2(erro.startsWith(QStringLiteral("Não foi possível ler o ID do sistema neste "
                                                "computador; a chave do backup não foi pedida: ")),
            qPrintable(erro));
        QVERIFY(m_sim->pedidosEm("/v1/backup/recuperacao/parametros").isEmpty());
    }

    // Goes from what is refused without a request, to what the server refuses at its first answer,
    // to wrong secrets, and ends with the limit on attempts.
    void recuperacaoRecusada()
    {
        QVERIFY(!ativar().isEmpty());
        // Returns just the error text, so an empty result would mean either success or no answer;
        // the comparisons below fail in both cases.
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
        // A random key has the right form but belongs to no one, so it passes the local check and
        // is refused by the server.
        QString semDigitos = BackupCripto::textoChaveRecuperacao(BackupCripto::aleatorio(32));
        // Without the hyphens, left(51) cuts real key characters and not separators, which leaves
        // the key incomplete.
        semDigitos.remove('-');
        QCOMPARE(recuperar(idSistema, false, semDigitos.left(51)),
            QStringLiteral("A chave de recuperação está incompleta ou tem caracteres inválidos. "
                           "Confira com a folha de recuperação."));
        QVERIFY(m_sim->pedidos().isEmpty());
        QCOMPARE(recuperar("abc", false, semDigitos),
            QStringLiteral("O ID Sistema deve ter 12 letras ou números."));
        // The short ID is not stopped locally: one request for the parameters goes out, and the
        // refusal that comes back becomes this text.
        QCOMPARE(m_sim->pedidosEm("/v1/backup/recuperacao/parametros").size(), 1);
        const QString recusada = QStringLiteral(
            "Não foi possível recuperar: confira o ID Sistema e a senha de backup (ou a chave de "
            "recuperação). Lembre que só é possível recuperar um cadastro que já tinha o backup na "
            "nuvem ativado.");
        // Five wrong attempts get the same text, which does not say whether the ID or the secret
        // was at fault. The sixth is held back with a time to try again.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(recuperar(idSistema, false, semDigitos), recusada);
        const QString muitas = recuperar(idSistema, false, semDigitos);
        // The hour depends on the clock, so only its form is compared, as in 14h30.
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
        // The server sends UTC and the message shows local time: 17:30 less three hours is 14h30.
        // The expected texts hold only while the process runs in UTC-3.
        QTest::newRow("17h30 UTC em UTC-3")
            << 429
            << QJsonObject{{"erro", "muitas_tentativas"}, {"proximo_em", "2025-03-01T17:30:00Z"}}
            << "Muitas tentativas. Tente de novo depois das 14h30.";
        // The fraction of a second must not spoil the reading: 17:05:00.250 UTC still gives 14h05.
        QTest::newRow("com milissegundos") << 429
                                           << QJsonObject{{"erro", "muitas_tentativas"},
                                                  {"proximo_em", "2025-03-01T17:05:00.250Z"}}
                                           << "Muitas tentativas. Tente de novo depois das 14h05.";
        // An empty time, like the unreadable one in the next row, falls back to "mais tarde"
        // instead of showing a wrong hour.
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
        // Status 0 stands for no HTTP answer at all. The x in parentheses is the detail that the
        // test passes as the third argument.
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
        // Changes the live database after the upload, so finding 'do backup' later proves that the
        // content came from the server and not from the local file.
        QVERIFY(Sql::executar("UPDATE marca SET texto = 'depois do backup'"));
        // Hidden and system files are included, so a leftover temporary file whose name starts
        // with a dot would show up as well.
        const QStringList antes
            = QDir(pastaDb()).entryList(QDir::Files | QDir::Hidden | QDir::System);

        qint64 recebidos = -1, total = -1;
        bool fim = false, ok = false;
        QString erro;
        // The 7 differs from the key ring version 1 of the activation, so finding it in the result
        // shows that it came from this call and not from the backup.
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
        // Takes out only the expected result; a journal or a partial download beside it would
        // still make the lists differ.
        depois.removeOne(QFileInfo(restaurar).fileName());
        QCOMPARE(depois, antes);
        // The restored file already holds the token, as the query below shows, so the group and
        // other users must not be able to read it.
        QCOMPARE(QFileInfo(restaurar).permissions() & (QFile::ReadGroup | QFile::ReadOther),
            QFile::Permissions());
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "restaurado");
            db.setDatabaseName(restaurar);
            QVERIFY(db.open());
            QCOMPARE(Sql::valor(db, "SELECT texto FROM marca", {}, OkExigido()).toString(),
                QStringLiteral("do backup"));
            // Joins four fields into one text: the token, 7, active as 1 and an empty last hash,
            // hence the ending "/7/1/". A NULL in one of them would make the whole SQL expression
            // NULL and fail the comparison.
            QCOMPARE(Sql::valor(db,
                         "SELECT token_api || '/' || backup_chaveiro_versao || '/' || "
                         "backup_nuvem_ativo || '/' || backup_ultimo_hash FROM meu_cadastro",
                         {}, OkExigido())
                         .toString(),
                tokenEscritorio + QStringLiteral("/7/1/"));
            // WAL mode is recorded inside the database file. In delete mode the file is complete
            // by itself and can be swapped in without a companion -wal file.
            QCOMPARE(Sql::valor(db, "PRAGMA journal_mode", {}, OkExigido()).toString(),
                QStringLiteral("delete"));
            // The handle dies at the end of the block, before removeDatabase takes the connection
            // name away.
            db.close();
        }
        QSqlDatabase::removeDatabase("restaurado");
    }

    void senhaDerivadaComAJanelaRodando_data()
    {
        QTest::addColumn<QString>("passo");
        QTest::newRow("ligar o backup") << "ligar";
        QTest::newRow("prova da senha") << "comprovante";
        QTest::newRow("chave pelo chaveiro") << "chave";
    }

    // A derivação da senha só começa depois de uma volta do laço de eventos
    // que a encontrou esperando: na thread da janela, ela nunca seria liberada.
    void senhaDerivadaComAJanelaRodando()
    {
        QFETCH(QString, passo);
        QByteArray guardada, provaGuardada;
        // Turning the backup on is itself the step under test in the "ligar" row, so only the
        // other rows start with it active.
        if (passo != QLatin1String("ligar")) {
            QVERIFY(!ativar().isEmpty());
            guardada = chaveGuardada();
            // The activation sent the password proof to the server in base64. Decoded, these 32
            // bytes are what the "comprovante" row has to derive again from the same password.
            provaGuardada
                = QByteArray::fromBase64(corpoJson(m_sim->pedidosEm("/v1/backup/chaveiro").value(0))
                                             .value("recuperacao")
                                             .toObject()
                                             .value("comprovante_senha")
                                             .toString()
                                             .toLatin1());
            QCOMPARE(provaGuardada.size(), 32);
        }

        QSemaphore liberar;
        std::atomic<bool> esperando{false};
        std::atomic<bool> liberado{false};
        std::atomic<bool> emOutraThread{false};
        // Runs where the password is derived: it notes the thread, announces that it is waiting
        // and blocks for up to 30 s. On the window's thread the timer could not fire, so the wait
        // would run out and liberado would be false.
        BackupNuvem::definirPassoNaDerivacao([&] {
            emOutraThread = QThread::currentThread() != qApp->thread();
            esperando = true;
            liberado = liberar.tryAcquire(1, 30000);
        });
        QTimer volta;
        connect(&volta, &QTimer::timeout, this, [&] {
            // exchange lowers the flag while reading it, so one wait gets a single release however
            // often the timer fires.
            if (esperando.exchange(false))
                liberar.release();
        });
        // An interval of 0 fires on each turn of the event loop, so the release itself proves that
        // the loop is turning.
        volta.start(0);

        bool fim = false;
        QByteArray resultado;
        QString erro;
        // Gives the three calls one place to leave their answer. ativar delivers its values in
        // another order and is adapted below; its success flag is dropped because erro is checked
        // instead.
        auto guardar = [&](const QByteArray& k, const QString& e) {
            resultado = k;
            erro = e;
            fim = true;
        };
        if (passo == QLatin1String("ligar"))
            BackupNuvem::ativar(m_rede.get(), senha,
                [&](bool, const QString& e, const QByteArray& k) { guardar(k, e); });
        else if (passo == QLatin1String("comprovante"))
            BackupNuvem::comprovante(m_rede.get(), idSistema, true, senha, guardar);
        else
            BackupNuvem::chaveDaVersao(
                m_rede.get(), QString(), QString(), 1, true, senha, guardar, true);
        // The call has to return before the result exists; an answer already here would mean that
        // the derivation ran inside the call.
        QVERIFY(!fim);
        // Twice the 30 s of the hook, so if the release never comes the test still reaches the
        // check of liberado and points to the real cause.
        QVERIFY(Apoio::esperar([&fim] { return fim; }, 60000));
        // The hook refers to local variables by reference, so it must be removed before the
        // function returns.
        BackupNuvem::definirPassoNaDerivacao({});
        QVERIFY(liberado);
        QVERIFY(emOutraThread);
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        // Turning the backup on creates a new recovery key, with nothing earlier to compare it to,
        // so only its size and the active state are checked.
        if (passo == QLatin1String("ligar")) {
            QCOMPARE(resultado.size(), 32);
            QVERIFY(BackupNuvem::ativo(OkExigido(), nullptr));
        } else if (passo == QLatin1String("comprovante")) {
            QCOMPARE(resultado, provaGuardada);
        } else {
            QCOMPARE(resultado, guardada);
        }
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
        // Taken after the reference was built, so baixado.bin is in the list and the .restaurar
        // removed by restauradoDireto is not.
        const QStringList antes
            = QDir(pastaDb()).entryList(QDir::Files | QDir::Hidden | QDir::System);

        QSemaphore liberar;
        std::atomic<bool> liberado{false};
        std::atomic<bool> emOutraThread{false};
        BackupNuvem::definirPassoNaRestauracao([&](const std::atomic<bool>&) {
            emOutraThread = QThread::currentThread() != qApp->thread();
            liberado = liberar.tryAcquire(1, 30000);
        });
        // Queued before the work starts, but it runs only when the event loop turns, after
        // restaurarAoFundo has returned. The semaphore keeps the permit if the worker reaches its
        // wait later.
        QTimer::singleShot(0, this, [&liberar] { liberar.release(); });
        Restauracao r;
        restaurarAoFundo(m_rede.get(), modo, baixado, chave, r);
        QVERIFY(!r.fim);
        QVERIFY(Apoio::esperar([&r] { return r.fim; }, 30000));
        BackupNuvem::definirPassoNaRestauracao({});
        QVERIFY(liberado);
        QVERIFY(emOutraThread);
        QVERIFY2(r.ok, qPrintable(r.erro));
        // At least two notices are needed for the order check that follows to mean something.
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
        // Holds the work at the final check until trava->liberar is released, which gives the test
        // a fixed moment to look at the folder and at the callbacks.
        BackupNuvem::definirPassoNaConferencia(ApoioBackup::Trava::passo(trava));
        Restauracao r;
        restaurarAoFundo(m_rede.get(), modo, baixado, chave, r);
        // This wait keeps the event loop turning, without which a notice sent from the worker's
        // thread could not reach the window.
        QTRY_VERIFY_WITH_TIMEOUT(!r.feitosAoConferir.isEmpty(), 30000);
        QVERIFY(trava->chegou);
        QVERIFY(trava->emOutraThread);
        QVERIFY(r.conferirNaJanela);
        QVERIFY(!r.fim);
        QVERIFY(r.total > 0);
        // Compares the last progress seen when the notice arrived with the total, so a notice that
        // overtook the last byte would fail here.
        QCOMPARE(r.feitosAoConferir.first(), r.total);
        QVERIFY(!QFileInfo::exists(restaurar));
        trava->liberar.release();
        QTRY_VERIFY_WITH_TIMEOUT(r.fim, 30000);
        QVERIFY2(r.ok, qPrintable(r.erro));
        // Counted only after the end, because a second notice could still have come once the work
        // was released.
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
        // Holds the work until it is told to stop. The 30 s limit keeps a failure from hanging the
        // test, and parou tells the two exits apart: it is true only if the stop request arrived.
        BackupNuvem::definirPassoNaRestauracao([&](const std::atomic<bool>& parar) {
            chegou = true;
            QDeadlineTimer limite(30000);
            while (!parar && !limite.hasExpired())
                QThread::yieldCurrentThread();
            parou = parar.load();
        });
        // A network manager of its own, so that it can be destroyed in mid-work while m_rede
        // remains for the second restoration.
        auto rede = std::make_unique<QNetworkAccessManager>();
        Restauracao cortada;
        restaurarAoFundo(rede.get(), modo, baixado, chave, cortada);
        QVERIFY(Apoio::esperar([&] { return chegou.load(); }, 30000));
        // Destroying the context has to request the stop and wait for the worker: the hook is
        // replaced and parou is read right after this line.
        rede.reset();
        BackupNuvem::definirPassoNaRestauracao({});
        // Gives an answer already in the queue the chance to arrive, so that fim still being false
        // means that none was sent.
        QCoreApplication::processEvents();
        QVERIFY(parou);
        QVERIFY(!cortada.fim);
        QCOMPARE(QDir(pastaDb()).entryList(QDir::Files | QDir::Hidden | QDir::System), antes);

        // The same restoration again without a hook, to show that the interrupted one left nothing
        // behind that gets in its way.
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
            // Only the first pause is recorded, since the download may stop and resume again
            // before it ends.
            if (pausou.exchange(true))
                return;
            naFilaNaPausa = naFila;
            recebidosNaPausa = r.feitos.isEmpty() ? 0 : r.feitos.last();
        });
        // Keeps the side that decrypts idle until the download has paused, so the queue must fill
        // up. After that it runs freely and the download can reach its end.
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
        // Confirms that the file is much larger than the queue limit; a smaller one could arrive
        // whole without causing a pause.
        QVERIFY(r.total > 13000000);
        QCOMPARE(r.feitos.last(), r.total);
        // The queue must stop between 8,388,608 and 9,437,184 bytes: the 8 MiB limit plus at most
        // one more MiB from what was already arriving.
        QVERIFY2(naFilaNaPausa >= (qint64(8) << 20) && naFilaNaPausa <= (qint64(9) << 20),
            qPrintable(QString::number(naFilaNaPausa)));
        // At most 10,485,760 bytes received, against more than 13,000,000 in total, so the pause
        // came well before the end.
        QVERIFY2(
            recebidosNaPausa <= (qint64(10) << 20), qPrintable(QString::number(recebidosNaPausa)));
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "restaurado");
        db.setDatabaseName(DbLocal::caminhoBanco() + ".restaurar");
        QVERIFY(db.open());
        QCOMPARE(
            Sql::valor(db, "SELECT length(x) FROM volume", {}, OkExigido()).toLongLong(), 14000000);
        db.close();
        // Lets go of the connection, because the variable is still in scope here and
        // removeDatabase must not find it in use.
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
        // The checksum is that of the whole file, so the cut body fails the download check before
        // its decryption can be blamed.
        QTest::newRow("corpo cortado, resumo do inteiro") << "cortado" << naoConfere;
        // Here the checksum is recomputed for the altered body, so the download check passes and
        // the cipher is what has to notice the change.
        QTest::newRow("byte trocado, resumo dele") << "trocado" << corrompido;
        QTest::newRow("chave errada") << "chave" << corrompido;
        QTest::newRow("chave de 16 bytes") << "chave16"
                                           << "Chave de backup inválida.";
        // Both the checksum and the cipher accept this one, so only the check of the database
        // itself can refuse it. The text is compared as a prefix.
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
        // The cut row keeps the first 32 + 65553 = 65585 bytes; this makes sure that something is
        // really left out, and that byte 132, altered in another row, exists.
        QVERIFY(cifrado.size() > 32 + 65553);
        const QString restaurar = DbLocal::caminhoBanco() + ".restaurar";
        // A recognizable earlier file, to show that a refused restoration neither replaces nor
        // removes it.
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
            // Has the length and the characters of a SHA-256 in hexadecimal, so it is refused for
            // not matching the body and not for its form.
            servir(cifrado, QByteArray(64, 'a'));
        } else if (falha == "cortado") {
            servir(cifrado.left(32 + 65553), resumo(cifrado));
        } else if (falha == "trocado") {
            QByteArray b = cifrado;
            // Flips a single bit of byte 132, the smallest change that the cipher has to detect.
            b[32 + 100] = char(b[32 + 100] ^ 1);
            servir(b, resumo(b));
        } else if (falha == "chave") {
            chave = BackupCripto::aleatorio(32);
        } else if (falha == "chave16") {
            chave = chave.left(16);
        } else if (falha == "danificado") {
            // Cifrado direito, mas o banco dentro tem uma página estragada.
            const QString copia = pastaDb() + "/estragado.db";
            // VACUUM INTO writes a complete copy of the open database to a new file, which can be
            // damaged without touching the one in use.
            QVERIFY(Sql::executar("VACUUM INTO ?", {copia}));
            QByteArray banco = ler(copia);
            QFile::remove(copia);
            QVERIFY(banco.size() > 3 * 4096);
            // Overwrites bytes 8200 to 8391, inside the third block of 4096. The first block, with
            // the SQLite header, stays whole, so the file still looks like a database until its
            // pages are checked.
            for (qsizetype i = 2 * 4096 + 8; i < 2 * 4096 + 200; ++i)
                banco[i] = char(0xff);
            // Compressed and encrypted with the right key, as a real backup would be, and served
            // below with its own checksum, so the damage shows only after decryption.
            const QByteArray b = ApoioBackup::cifrarReferencia(qCompress(banco, 9), chave);
            servir(b, resumo(b));
        } else if (falha == "versao") {
            id = "v99";
        }
        servirHostil(falha);

        // ok starts true so that the check for a refusal passes only if the callback really
        // reported one.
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
        // A missing checksum is treated like a wrong one: the file cannot be confirmed, so it is
        // not accepted.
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
        // Stands for an earlier download in the same place; a failed one must leave it as it was.
        QVERIFY(ApoioBackup::escrever(destino, "anterior"));
        QString id = "v1";
        if (falha == "cortar") {
            // Makes the simulator cut its own response, whereas the checksum rows replace the
            // response with a scripted one.
            m_sim->estado().insert("backup/baixar_falha", "cortar");
        } else if (falha == "resumo" || falha == "sem_resumo") {
            Simulador::Resposta r
                = Simulador::Resposta::texto("conteudo", 200, "application/octet-stream");
            // The "sem_resumo" row gets the same body without the header, so the two rows differ
            // only in that.
            if (falha == "resumo")
                r.cabecalhos.append({"X-Backup-Sha256", QByteArray(64, 'a')});
            m_sim->roteirizar("/v1/backup/versoes/", r);
        } else if (falha == "destino") {
            // The folder does not exist, so the file cannot be created there.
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
        // The text for a lost connection goes on with a variable detail in parentheses, so only
        // its start is compared; the other rows must match in full.
        if (falha == "cortar")
            QVERIFY2(erro.startsWith(texto), qPrintable(erro));
        else
            QCOMPARE(erro, texto);
        // In the "destino" row the variable now points into the missing folder, where there is no
        // earlier file to compare.
        if (falha != "destino")
            QCOMPARE(ler(destino), QByteArray("anterior"));
    }
};

// Provides main with the application object that the event loop and the qApp thread checks need.
// The .moc include below is required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TstBackupRestauracao)
#include "tst_backup_restauracao.moc"
