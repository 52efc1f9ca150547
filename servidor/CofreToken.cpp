/*
 * Moves the API token from the database to the system keyring and keeps the answer cached in one
 * process-wide state. token() asks the database first: a token found there is written to the
 * keyring and erased from the database once the keyring accepts it; otherwise the keyring is read.
 * configurar has to run before a token can be found. Keyring calls wait in a local event loop, so
 * other code can re-enter this namespace meanwhile, and the generation counter tells a resumed
 * call that its result is stale.
 */
#include "CofreToken.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <optional>
#include <qt6keychain/keychain.h>

namespace CofreToken {

namespace {

const QString rotuloCofre = QStringLiteral("cofre de senhas do sistema");
const QString rotuloBanco
    = QStringLiteral("banco de dados (o cofre do sistema não está disponível)");
const QString rotuloNenhum = QStringLiteral("nenhum token guardado");
const QString rotuloNaoLido = QStringLiteral(
    "não foi possível ler o token guardado no banco de dados (tente de novo daqui a pouco)");

struct Estado
{
    QString nomeApp;
    QString chave;
    LerDoBancoComOk lerDoBanco;
    GravarNoBanco gravarNoBanco;
    std::optional<QString> cache;
    bool noBanco = false;
    bool bancoNaoLido = false;
    // Muda a cada invalidar/definirToken/configurar: uma leitura que esperou o
    // cofre não sobrescreve o que foi decidido enquanto ela esperava; decide
    // de novo a partir do estado atual.
    quint64 geracao = 0;
};

Estado& estado()
{
    static Estado e;
    return e;
}

// A chave depende da pasta de dados: duas instalações no mesmo computador não
// dividem a entrada do cofre.
QString chaveDaPasta(const QString& pasta)
{
    // canonicalFilePath resolves symbolic links, so two routes to one folder give the same key. It
    // is empty for a folder that does not exist yet, hence the cleaned absolute path as second
    // choice.
    const QFileInfo info(pasta);
    QString caminho = info.canonicalFilePath();
    if (caminho.isEmpty())
        caminho = QDir::cleanPath(info.absoluteFilePath());
    const QByteArray hash = QCryptographicHash::hash(caminho.toUtf8(), QCryptographicHash::Sha256);
    // The key is "token_api@" plus the first 16 of the 64 hex digits, 26 characters in all.
    // Changing this derivation leaves tokens already stored under the old key unreachable.
    return QStringLiteral("token_api@") + QString::fromLatin1(hash.toHex().left(16));
}

void prepararJob(QKeychain::Job* job, const QString& chave)
{
    job->setKey(chave);
    job->setAutoDelete(false);
    // Without a keyring the job must fail rather than fall back to plain-text storage; that
    // failure is what sends the token to the database instead.
    job->setInsecureFallback(false);
}

} // namespace

void configurar(const QString& nomeApp, const QString& pastaDados, LerDoBanco lerDoBanco,
    GravarNoBanco gravarNoBanco)
{
    LerDoBancoComOk comOk;
    // An empty reader must stay empty: token() tests the function itself to know whether there is
    // a database, and a wrapper would always look set.
    if (lerDoBanco)
        comOk = [ler = std::move(lerDoBanco)](bool* ok) {
            *ok = true;
            return ler();
        };
    configurar(nomeApp, pastaDados, std::move(comOk), std::move(gravarNoBanco));
}

void configurar(const QString& nomeApp, const QString& pastaDados, LerDoBancoComOk lerDoBanco,
    GravarNoBanco gravarNoBanco)
{
    Estado& e = estado();
    e.nomeApp = nomeApp;
    e.chave = chaveDaPasta(pastaDados);
    e.lerDoBanco = std::move(lerDoBanco);
    e.gravarNoBanco = std::move(gravarNoBanco);
    invalidar();
}

QString token()
{
    Estado& e = estado();
    if (e.cache)
        return *e.cache;
    // Nothing is cached here, so an early call does not fix an empty answer.
    if (!e.lerDoBanco)
        return QString();

    // Marcado antes de qualquer espera: uma chamada vinda de um evento durante
    // a espera pelo cofre não começa uma segunda operação.
    e.cache = QString();
    const quint64 geracao = e.geracao;

    bool lido = false;
    const QString doBanco = e.lerDoBanco(&lido).trimmed();
    if (lido && !doBanco.isEmpty()) {
        // Cached before the keyring wait, so a nested call during it already gets the token.
        e.cache = doBanco;
        const bool gravou = gravarNoCofre(servico(e.nomeApp), e.chave, doBanco);
        // If definirToken ran during the wait, the recursive call returns its cached value; after
        // invalidar it reads everything again.
        if (e.geracao != geracao)
            return token();
        e.noBanco = !gravou;
        // The database copy is erased only after the keyring accepted the token, so a refusal
        // never leaves it stored nowhere.
        if (gravou && e.gravarNoBanco)
            e.gravarNoBanco(QString());
        return doBanco;
    }

    QString doCofre;
    const int r = lerDoCofre(servico(e.nomeApp), e.chave, doCofre);
    if (e.geracao != geracao)
        return token();
    if (r != Encontrado && !lido) {
        // Sem o banco lido e sem nada no cofre, nada fica decidido: a próxima
        // chamada tenta de novo, e nada é gravado por cima do que lá está.
        e.cache.reset();
        e.bancoNaoLido = true;
        return QString();
    }
    e.bancoNaoLido = false;
    // Absence and failure are cached as an empty string too, so later calls do not wait on the
    // keyring again until invalidar, definirToken or configurar.
    e.cache = r == Encontrado ? doCofre.trimmed() : QString();
    e.noBanco = r == Falhou;
    return *e.cache;
}

void invalidar()
{
    Estado& e = estado();
    e.cache.reset();
    e.noBanco = false;
    e.bancoNaoLido = false;
    ++e.geracao;
}

void definirToken(const QString& token)
{
    Estado& e = estado();
    const QString t = token.trimmed();
    // Cache and generation change before the keyring wait: nested calls see the new token, and a
    // token() still waiting drops its older result.
    e.cache = t;
    ++e.geracao;
    if (!t.isEmpty()) {
        // The keyring goes first because its outcome decides what the database receives: the token
        // itself on refusal, an empty string on success.
        e.noBanco = !gravarNoCofre(servico(e.nomeApp), e.chave, t);
        if (e.gravarNoBanco)
            e.gravarNoBanco(e.noBanco ? t : QString());
    } else {
        apagarDoCofre(e.nomeApp, e.chave);
        if (e.gravarNoBanco)
            e.gravarNoBanco(QString());
    }
}

QString ondeEstaGuardado()
{
    Estado& e = estado();
    // This may read the database and wait for the keyring. A cache still empty afterwards means an
    // unread database or no configured reader.
    if (!e.cache)
        token();
    if (!e.cache && e.bancoNaoLido)
        return rotuloNaoLido;
    if (e.cache.value_or(QString()).isEmpty())
        return rotuloNenhum;
    return e.noBanco ? rotuloBanco : rotuloCofre;
}

QString ondeObterAcesso()
{
    const QString app = estado().nomeApp.isEmpty() ? QStringLiteral("Vindara") : estado().nomeApp;
    return QStringLiteral("O ID Sistema e o token da API vêm do serviço do %1 quando a "
                          "imobiliária é cadastrada nele: peça-os ao suporte do %1. Num "
                          "computador novo de uma imobiliária já cadastrada, eles chegam com a "
                          "recuperação do backup (Já possuo um ID..., na tela de entrada ou em "
                          "Configurações → Segurança) ou ao entrar na rede da imobiliária (na "
                          "tela de entrada).")
        .arg(app);
}

QString servico(const QString& nomeApp)
{
    // The prefix is part of where entries are stored; changing it hides those already saved.
    return QStringLiteral("Orvalis - ") + nomeApp;
}

bool gravarNoCofre(const QString& servico, const QString& chave, const QString& texto)
{
    auto* job = new QKeychain::WritePasswordJob(servico);
    prepararJob(job, chave);
    job->setTextData(texto);
    if (!executarJob(job)) {
        qWarning() << "[CofreToken] o cofre do sistema não respondeu à gravação";
        return false;
    }
    const bool ok = job->error() == QKeychain::NoError;
    if (!ok)
        qWarning() << "[CofreToken] o cofre do sistema recusou a gravação:" << job->errorString();
    delete job;
    return ok;
}

bool gravarNoCofreDoApp(const QString& nomeApp, const QString& chave, const QString& texto)
{
    return gravarNoCofre(servico(nomeApp), chave, texto);
}

int lerDoCofre(const QString& servico, const QString& chave, QString& texto)
{
    auto* job = new QKeychain::ReadPasswordJob(servico);
    prepararJob(job, chave);
    if (!executarJob(job)) {
        qWarning() << "[CofreToken] o cofre do sistema não respondeu à leitura";
        return Falhou;
    }
    int r;
    if (job->error() == QKeychain::EntryNotFound) {
        r = Ausente;
    } else if (job->error() != QKeychain::NoError) {
        qWarning() << "[CofreToken] não foi possível ler o cofre do sistema:" << job->errorString();
        r = Falhou;
    } else {
        texto = job->textData();
        // An entry holding empty text counts as Ausente, so Encontrado guarantees a non-empty
        // text.
        r = texto.isEmpty() ? Ausente : Encontrado;
    }
    delete job;
    return r;
}

int lerDoCofreDoApp(const QString& nomeApp, const QString& chave, QString* texto)
{
    QString lido;
    const int r = lerDoCofre(servico(nomeApp), chave, lido);
    // The caller's text is touched only on Encontrado, and a null pointer is accepted to ask only
    // whether the entry exists.
    if (r == Encontrado && texto)
        *texto = lido;
    return r;
}

void apagarDoCofre(const QString& nomeApp, const QString& chave)
{
    auto* job = new QKeychain::DeletePasswordJob(servico(nomeApp));
    prepararJob(job, chave);
    if (executarJob(job))
        delete job;
}

bool executarJob(QKeychain::Job* job, int limiteMs)
{
    job->setAutoDelete(false);
    // Events handled in the loop could destroy the job, so the pointer is checked again before use
    // after a timeout.
    QPointer<QKeychain::Job> guarda(job);
    QEventLoop laco;
    bool feito = false;
    QObject::connect(job, &QKeychain::Job::finished, &laco, [&feito, &laco] {
        feito = true;
        laco.quit();
    });
    QTimer::singleShot(limiteMs, Qt::CoarseTimer, &laco, &QEventLoop::quit);
    job->start();
    // The job may finish inside start(); quit() on a loop not yet running has no effect, and
    // exec() would then wait for the whole limit.
    if (!feito)
        laco.exec();
    if (feito)
        return true;
    // Desistimos de esperar: o job se apaga quando o cofre enfim responder.
    if (guarda)
        QObject::connect(guarda, &QKeychain::Job::finished, guarda, &QObject::deleteLater);
    return false;
}

} // namespace CofreToken
