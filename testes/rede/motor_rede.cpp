/*
 * Turns lines read from standard input into calls on the local database and on SyncRede, and
 * prints the results to standard output. A socket notifier in main collects bytes, cuts them into
 * lines and passes them to executar. Commands that stay on this machine answer before executar
 * returns; those that go to the network answer later, from their callbacks. The globals hold what
 * arrives between commands: the step to stop at, the notices of replaced changes and the requests
 * announced. The command abrir comes first, since it opens the database.
 */
#include "ApiHttp.h"
#include "ApoioBackup.h"
#include "CofreToken.h"
#include "DbLocal.h"
#include "RedeNoPortao.h"
#include "Sql.h"
#include "SyncLotes.h"
#include "SyncRede.h"
#include "SyncRedeNosTestes.h"
#include "Usuarios.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <QTextStream>
#include <cstdio>
#include <unistd.h>

// Um computador do escritório sem tela, para os testes de dois computadores: a
// pasta de dados vem do ambiente; os comandos chegam pela entrada, um por linha,
// e cada um responde uma linha.
//   abrir [chave em Base64]        banco; com a chave, cadastro com o token e a chave
//   registrar <nome>               POST /v1/sync/computadores; vira o número dado
//   sql <comando>                  com a captura ligada
//   passada                        "passada <0|1> <texto>"
//   parar <passo> [n]              na n-ésima vez do passo, diz "parado" e para
//                                  (o teste o derruba com kill -9)
//   pedir <ID> <nome>              pedido de entrada: "pedido <0|1> <código ou erro>"
//   consultar                      "consulta <estado> <mensagem>" (quebras como \\n)
//   anuncios                       os pedidos anunciados aqui: "anuncios id|nome|chave;..."
//   aprovar <id> <chave em Base64> "aprovar <0|1> <mensagem>"
//   usuario <login>                entra um usuário que não é administrador
//   token                          "token <o token do cofre>"
//   sair
namespace {

void dizer(const QString& linha)
{
    QTextStream(stdout) << linha << Qt::endl;
    // Standard output into a pipe is buffered in blocks, so without the flush the test could wait
    // for a line still held here.
    std::fflush(stdout);
}

QString g_passo;
// Notices gathered since the last finished passada, which prints and clears them.
QStringList g_avisos;
// Not cleared by any command, so anuncios repeats the requests seen since the process started.
QStringList g_anuncios;
int g_vezes = 0;

void talvezParar(const QString& passo)
{
    // Other steps leave the count alone. With "parar x 3" the first two visits to x bring g_vezes
    // to 2 and 1 and return; the third brings it to 0 and stops.
    if (passo != g_passo || --g_vezes > 0)
        return;
    dizer(QStringLiteral("parado"));
    // pause() returns after a handled signal, so the loop holds the caller here. The step stays
    // half done, as in a computer that died at that point.
    for (;;)
        pause();
}

void executar(const QString& linha)
{
    const QString comando = linha.section(QLatin1Char(' '), 0, 0);
    // Everything after the first space, further spaces included, so SQL and names arrive whole.
    const QString resto = linha.section(QLatin1Char(' '), 1);
    if (comando == QLatin1String("abrir")) {
        QString erro;
        if (!DbLocal::abrir(&erro))
            return dizer(QStringLiteral("erro ") + erro);
        ApoioBackup::configurarCofre(DbLocal::pastaDados());
        if (resto.isEmpty())
            return dizer(QStringLiteral("ok"));
        // OR IGNORE lets the same folder be opened again after a kill. The row already there
        // stays, and so does its key, even if this command brings another.
        if (!Sql::executar(
                QStringLiteral("INSERT OR IGNORE INTO meu_cadastro (id, nome, id_sistema, "
                               "token_api, backup_chave_dados) VALUES (1, 'Imobiliária "
                               "Horizonte', ?, ?, ?)"),
                {ApoioBackup::idSistema, ApoioBackup::tokenEscritorio, resto}, &erro))
            return dizer(QStringLiteral("erro ") + erro);
        // The token went in by plain SQL, so CofreToken has to be told that what it knew is out of
        // date.
        CofreToken::invalidar();
        return dizer(QStringLiteral("ok"));
    }
    if (comando == QLatin1String("registrar")) {
        SyncRede::instancia()->definirNome(resto);
        ApiHttp::requisitarBinario(
            SyncRedeNosTestes::rede(*SyncRede::instancia()), "POST",
            QStringLiteral("/v1/sync/computadores"),
            QJsonDocument(QJsonObject{{"nome", resto}}).toJson(QJsonDocument::Compact),
            {{"Content-Type", "application/json"}},
            [](int status, const QByteArray&, const QJsonObject& json, const QString& erro) {
                if (status != 200)
                    return dizer(QStringLiteral("erro %1 %2").arg(status).arg(erro));
                const qint64 n = json.value("computador").toInteger();
                // The number is kept and the capture turned on after a 200 answer; a failed
                // registration leaves both as they were.
                SyncRede::gravarValorEstado("computador", QString::number(n));
                SyncRede::gravarValorEstado(
                    "responsavel", json.value("responsavel").toBool() ? "1" : "0");
                DbLocal::ligarCaptura(true);
                dizer(QStringLiteral("ok %1").arg(n));
            },
            20000);
        return;
    }
    if (comando == QLatin1String("sql")) {
        QString erro;
        DbLocal::ligarCaptura(true);
        if (!Sql::executar(resto, {}, &erro))
            return dizer(QStringLiteral("erro ") + erro);
        return dizer(QStringLiteral("ok"));
    }
    if (comando == QLatin1String("passada")) {
        SyncRede::instancia()->sincronizar([](bool ok, const QString& texto) {
            // A tab parts the text from the notices, which are joined by a bar. The two strings go
            // in through one arg call, so a percent mark inside the text is not taken for a place
            // to fill.
            dizer(QStringLiteral("passada %1 %2\t%3")
                      .arg(ok ? 1 : 0)
                      .arg(texto, g_avisos.join(QLatin1Char('|'))));
            g_avisos.clear();
        });
        return;
    }
    if (comando == QLatin1String("parar")) {
        g_passo = resto.section(QLatin1Char(' '), 0, 0);
        // Without n, toInt gives 0 and qMax raises it to 1, the first visit.
        g_vezes = qMax(1, resto.section(QLatin1Char(' '), 1, 1).toInt());
        return dizer(QStringLiteral("ok"));
    }
    if (comando == QLatin1String("pedir")) {
        SyncRede::instancia()->pedirEntrada(resto.section(QLatin1Char(' '), 0, 0),
            resto.section(QLatin1Char(' '), 1), [](bool ok, const QString& texto) {
                dizer(QStringLiteral("pedido %1 %2").arg(ok ? 1 : 0).arg(texto));
            });
        return;
    }
    if (comando == QLatin1String("consultar")) {
        SyncRede::instancia()->consultarPedido([](SyncRede::EstadoPedido e, const QString& t) {
            // Line breaks become the two characters \n, because the reader takes one line as one
            // answer.
            dizer(
                QStringLiteral("consulta %1 %2").arg(int(e)).arg(QString(t).replace('\n', "\\n")));
        });
        return;
    }
    if (comando == QLatin1String("anuncios"))
        return dizer(QStringLiteral("anuncios ") + g_anuncios.join(QLatin1Char(';')));
    if (comando == QLatin1String("aprovar")) {
        SyncRede::instancia()->aprovarPedido(resto.section(QLatin1Char(' '), 0, 0),
            QByteArray::fromBase64(resto.section(QLatin1Char(' '), 1, 1).toLatin1()),
            [](bool ok, const QString& texto) {
                dizer(QStringLiteral("aprovar %1 %2").arg(ok ? 1 : 0).arg(texto));
            });
        return;
    }
    if (comando == QLatin1String("usuario")) {
        Usuarios::Usuario u;
        // A fixed id and the given login are enough here; no password is asked and the users table
        // is not consulted.
        u.id = 5;
        u.login = resto;
        Usuarios::definirAtual(u);
        return dizer(QStringLiteral("ok"));
    }
    if (comando == QLatin1String("token"))
        return dizer(QStringLiteral("token ") + CofreToken::token());
    if (comando == QLatin1String("sair")) {
        dizer(QStringLiteral("ok"));
        // exit asks the event loop to end and returns, so lines already in the buffer still run
        // before the process leaves.
        QCoreApplication::exit(0);
        return;
    }
    dizer(QStringLiteral("erro comando desconhecido"));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    RedeNoPortao::registrar();
    // SyncLotes and SyncRede get the same function, so a single countdown serves the steps of
    // both.
    SyncLotes::definirParada(talvezParar);
    QObject::connect(SyncRede::instancia(), &SyncRede::alteracoesSubstituidas, &app,
        [](const QStringList& avisos) { g_avisos << avisos; });
    QObject::connect(SyncRede::instancia(), &SyncRede::pedidoDeEntrada, &app,
        [](const QString& id, const QString& nome, const QByteArray& chave, const QString&) {
            g_anuncios << id + QLatin1Char('|') + nome + QLatin1Char('|')
                    + QString::fromLatin1(chave.toBase64());
        });
    SyncRede::instancia()->definirParada(talvezParar);
    QSocketNotifier entrada(STDIN_FILENO, QSocketNotifier::Read);
    // Lives outside the handler because one read may bring half a line or several. Text is decoded
    // once the line is whole, so an accented letter split between two reads of 4096 bytes
    // survives.
    QByteArray buffer;
    QObject::connect(&entrada, &QSocketNotifier::activated, &app, [&] {
        char bloco[4096];
        const ssize_t n = ::read(STDIN_FILENO, bloco, sizeof bloco);
        // Zero means that the other end closed the pipe. Leaving here keeps the process from
        // outliving the test that started it; a read error ends it the same way.
        if (n <= 0) {
            QCoreApplication::exit(0);
            return;
        }
        buffer.append(bloco, n);
        int fim;
        while ((fim = buffer.indexOf('\n')) >= 0) {
            const QString linha = QString::fromUtf8(buffer.left(fim));
            // The line leaves the buffer before it runs, so an event loop opened inside a command
            // would not find it again.
            buffer.remove(0, fim + 1);
            executar(linha);
        }
    });
    return app.exec();
}
