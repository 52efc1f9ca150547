/*
 * Decides who may enter the program and keeps the inactivity lock time. There are two sources of
 * credentials: the single login and hash in row 1 of cfg_acesso, and the registered users handled
 * by Usuarios. Checking or changing a password first asks whether users exist; if they do, the
 * work goes to Usuarios, otherwise to the single row, and if that can't be read the operation
 * stops. configurarModuloAcesso hands these functions to OrvalisAcesso as callbacks, so the access
 * module reaches the credentials and the server through them.
 */
#include "AuthSistema.h"

#include "ApiHttp.h"
#include "BloqueioInatividadeTela.h"
#include "CfgApp.h"
#include "OrvalisAcesso.h"
#include "OrvalisUsuarios.h"
#include "Sql.h"
#include "Usuarios.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <sodium.h>

namespace AuthSistema {

namespace {

const QString kEmailSuporte = QStringLiteral("suporte@vindara.invalid");

// Lets callers pass a null erro when they don't want the reason, as acessoCriado does.
void escrever(QString* erro, const QString& texto)
{
    if (erro)
        *erro = texto;
}

// Se há usuários; false (e o motivo em `erro`) quando não foram lidos: sem
// essa resposta não se sabe se o acesso único ainda vale.
bool usuariosLidos(bool* existem, QString* erro)
{
    bool lido = false;
    QString motivo;
    *existem = Usuarios::existem(&lido, &motivo);
    if (!lido) {
        qWarning().noquote() << "[AuthSistema] os usuários não foram lidos:" << motivo;
        escrever(
            erro, QStringLiteral("Não foi possível ler os usuários deste computador: ") + motivo);
    }
    return lido;
}

void iniciarSodium()
{
    // A static local is initialised once, on the first call, so later calls cost nothing and a
    // failure is logged a single time.
    static const bool pronto = [] {
        if (sodium_init() < 0) {
            qWarning() << "[AuthSistema] falha ao inicializar libsodium.";
            return false;
        }
        return true;
    }();
    Q_UNUSED(pronto);
}

// Login e hash do acesso único; false quando a linha não pôde ser lida.
bool lerAcesso(QString* login, QString* hash)
{
    // Fails both when the query fails and when row 1 doesn't exist. Empty columns still count as
    // read, so callers test login and hash for emptiness themselves.
    QSqlQuery q;
    if (!q.exec(QStringLiteral("SELECT login, senha_hash FROM cfg_acesso WHERE id = 1"))
        || !q.next())
        return false;
    *login = q.value(0).toString();
    *hash = q.value(1).toString();
    return true;
}

} // namespace

void configurarModuloAcesso()
{
    OrvalisAcesso::Configuracao c;
    c.nomePrograma = QStringLiteral("Vindara");
    c.textoSuporte = QStringLiteral("Fale com o suporte: ") + kEmailSuporte + QStringLiteral(".");
    c.origemDoEmail = QStringLiteral("cadastrado em Configurações → Imobiliária");
    c.loginAtual = &AuthSistema::loginAtual;
    c.conferirLoginESenha = [](const QString& l, const QString& s, QString* e) {
        return AuthSistema::conferirLoginESenha(l, s, e);
    };
    c.definirLoginESenha = [](const QString& l, const QString& s, QString* e) {
        return AuthSistema::definirLoginESenha(l, s, e);
    };
    c.tokenApi = &ApiHttp::tokenApi;
    c.requisitar = [](QNetworkAccessManager* rede, const QString& caminho, const QJsonObject& corpo,
                       OrvalisAcesso::RespostaServidor resposta) {
        // The reply callback is captured by copy, so it stays valid after this lambda returns. It
        // is tested before use because calling an empty std::function throws.
        ApiHttp::requisitar(rede, "POST", caminho, &corpo,
            [resposta](int status, const QJsonObject& obj, const QString& erro) {
                if (resposta)
                    resposta(status, obj, erro);
            });
    };
    c.minutosBloqueio = &AuthSistema::minutosBloqueio;
    OrvalisAcesso::configurar(c);
}

void garantirRegistro()
{
    QSqlQuery q;
    // A linha que já existe não pede gravação: o login lê o acesso enquanto o
    // banco, ainda em conferência, só lê.
    if (q.exec(QStringLiteral("SELECT 1 FROM cfg_acesso WHERE id = 1")) && q.next())
        return;
    q.finish();
    // Sem a linha, a leitura e a gravação do acesso que vêm depois falham e dizem.
    if (!q.exec(QStringLiteral("INSERT OR IGNORE INTO cfg_acesso (id) VALUES (1)")))
        qWarning().noquote() << "[Acesso] a linha do acesso não foi criada:" << Sql::textoDoErro(q);
}

// True when there are users, or when the single row has both a login and a hash; a row just
// created by garantirRegistro has neither filled in here and doesn't count as access. lido must
// not be null.
bool acessoCriado(bool* lido)
{
    garantirRegistro();
    bool existem = false;
    *lido = usuariosLidos(&existem, nullptr);
    // Covers two cases with one value: users not read gives false, users found gives true.
    if (!*lido || existem)
        return *lido;
    QString login, hash;
    return lerAcesso(&login, &hash) && !login.isEmpty() && !hash.isEmpty();
}

QString loginAtual(bool* ok)
{
    *ok = true;
    garantirRegistro();
    // An id of 0 means nobody is logged in as a user, and only then is cfg_acesso consulted.
    if (Usuarios::atual().id != 0)
        return Usuarios::atual().login;
    QString erro;
    const QString login
        = Sql::valor(QStringLiteral("SELECT login FROM cfg_acesso WHERE id = 1"), {}, ok, &erro)
              .toString();
    if (!*ok)
        qWarning().noquote() << "[AuthSistema] o login do acesso não foi lido:" << erro;
    return login;
}

// Returns true only when the password matches; on the failures decided here, the reason goes to
// erro.
bool conferirLoginESenha(const QString& login, const QString& senha, QString* erro)
{
    iniciarSodium();
    garantirRegistro();
    // Comes before the test for users, so that if it creates one, this same attempt already goes
    // through Usuarios::entrar.
    Usuarios::criarPrimeiroAdministrador();
    bool existem = false;
    if (!usuariosLidos(&existem, erro))
        return false;
    if (existem)
        return Usuarios::entrar(login, senha, erro);
    QString guardado, hash;
    if (!lerAcesso(&guardado, &hash)) {
        escrever(erro, QStringLiteral("Configuração de acesso não encontrada."));
        return false;
    }
    // Either half missing means no access was ever completed, which gets its own message instead
    // of "incorrect password".
    if (guardado.isEmpty() || hash.isEmpty()) {
        escrever(erro, QStringLiteral("O login ainda não foi configurado."));
        return false;
    }
    // Até existirem usuários, o login confere com caixa.
    if (login.trimmed() == guardado && OrvalisUsuarios::conferirHash(hash, senha)) {
        // Runs only after a successful check, the one moment when the plain password is at hand to
        // be hashed again. The WHERE clause also compares the old hash, so a password changed in
        // the meantime is not overwritten.
        Usuarios::renovarHashFraco(
            QStringLiteral("UPDATE cfg_acesso SET senha_hash = ? WHERE id = ? AND senha_hash = ?"),
            1, hash, senha);
        return true;
    }
    escrever(erro, QStringLiteral("Login ou senha incorretos."));
    return false;
}

bool definirLoginESenha(const QString& login, const QString& senha, QString* erro)
{
    iniciarSodium();
    garantirRegistro();
    bool existem = false;
    if (!usuariosLidos(&existem, erro))
        return false;
    // With users registered, cfg_acesso is left alone and the change is made on the user with this
    // login.
    if (existem)
        return Usuarios::trocarSenha(login, senha, erro);
    // Stored trimmed, because conferirLoginESenha trims what is typed before comparing. The
    // password is kept exactly as typed.
    const QString l = login.trimmed();
    if (l.isEmpty()) {
        escrever(erro, QStringLiteral("O login não pode ficar em branco."));
        return false;
    }
    if (senha.isEmpty()) {
        escrever(erro, QStringLiteral("A senha não pode ficar em branco."));
        return false;
    }
    if (const QString curta = OrvalisUsuarios::conferirSenhaNova(senha); !curta.isEmpty()) {
        escrever(erro, curta);
        return false;
    }
    const QString hash = OrvalisUsuarios::gerarHash(senha);
    // An empty hash must never reach the table: the login would then be treated as not configured.
    if (hash.isEmpty()) {
        escrever(erro, QStringLiteral("Memória insuficiente para gerar o hash da senha."));
        return false;
    }
    QSqlQuery q;
    q.prepare(QStringLiteral("UPDATE cfg_acesso SET login = ?, senha_hash = ? WHERE id = 1"));
    q.addBindValue(l);
    q.addBindValue(hash);
    if (!q.exec()) {
        escrever(erro, q.lastError().text());
        return false;
    }
    Usuarios::criarPrimeiroAdministrador();
    return true;
}

// The stored text is brought into range on reading too: "500" gives 120, "0" or "-5" gives 1, and
// text that isn't a number gives 10, the same as a missing setting. Only a failed read gives 0.
int minutosBloqueio()
{
    bool lido = false;
    QString erro;
    const QString texto
        = CfgApp::ler(QStringLiteral("bloqueio_minutos"), QStringLiteral("10"), &lido, &erro);
    if (!lido) {
        qWarning().noquote() << "[AuthSistema] os minutos do bloqueio não foram lidos:" << erro;
        return 0;
    }
    bool ok = false;
    const int m = texto.toInt(&ok, 10);
    if (!ok)
        return 10;
    if (m <= 0)
        return 1;
    return m > 120 ? 120 : m;
}

void definirMinutosBloqueio(int minutos)
{
    // Clamped before writing, with the same limits as minutosBloqueio: 0 is saved as 1 and 200 as
    // 120.
    const int m = minutos <= 0 ? 1 : (minutos > 120 ? 120 : minutos);
    QString erro;
    if (!CfgApp::gravar(QStringLiteral("bloqueio_minutos"), QString::number(m), &erro))
        qWarning().noquote() << "[AuthSistema] minutos do bloqueio não gravados:" << erro;
    auto* b = OrvalisAcesso::BloqueioInatividade::instancia();
    // Makes the inactivity lock apply its configuration at once, without waiting for a restart. It
    // runs even when the write failed.
    b->aplicarConfiguracao();
}

} // namespace AuthSistema
