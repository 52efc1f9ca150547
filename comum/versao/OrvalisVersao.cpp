/*
 * Looks for a newer version of a program and opens its updater. VersaoNova::verificar requests a
 * JSON manifest from the download site, and tratarResposta reads it and emits disponivel when the
 * published version is newer; failures on this path go only to the log. Separately,
 * abrirAtualizador looks for the installer beside the program and starts it in the first terminal
 * that opens, returning a text for the person when it can't. The closing action is one function
 * shared by the whole process, set by definirSaida and run by sair.
 */
#include "OrvalisVersao.h"

#include "LeituraHttp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

namespace OrvalisVersao {

namespace {

// Milliseconds without data moving before Qt aborts the transfer; a slow but steady answer is held
// by the manifest limits instead.
constexpr int kLimiteMs = 20000;
// O manifesto é um JSON pequeno: passando disto, ou deste prazo, não é o site.
constexpr LeituraHttp::Limites kLimitesManifesto{64 * 1024, 60000};

std::function<void()>& saida()
{
    static std::function<void()> s;
    return s;
}

QString pastaDoPrograma(const Config& config)
{
    const QString pasta = config.pastaPrograma.isEmpty() ? QCoreApplication::applicationDirPath()
                                                         : config.pastaPrograma;
    return QDir(pasta).absolutePath();
}

// O site sem o esquema, como a pessoa digita: host (e porta) e "/baixar/".
QString siteSemEsquema()
{
    const QUrl u(baseDownload());
    QString r = u.host();
    // QUrl gives -1 when the address names no port.
    if (u.port() > 0)
        r += QLatin1Char(':') + QString::number(u.port());
    return r + u.path();
}

} // namespace

QString baseDownload()
{
    // The environment variable replaces the built-in address, and verificar still submits the
    // result to enderecoAceito.
    QString base = qEnvironmentVariable("VINDARA_DOWNLOAD_URL");
    if (base.isEmpty())
        base = QStringLiteral("https://downloads.vindara.invalid/baixar/");
    // The program name is appended directly, so without this slash it would merge with the last
    // path segment.
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base;
}

QString enderecoManifesto(const QString& programa)
{
    return baseDownload() + programa + QStringLiteral("/ultima-") + QStringLiteral("linux")
        + QStringLiteral(".json");
}

QList<Terminal> terminais(const QString& caminho)
{
    // The option tells the terminal that a command follows, so it must come just before the path;
    // nullptr is for a terminal that takes the command directly.
    const auto t = [&caminho](const char* programa, const char* opcao) {
        Terminal r{QString::fromLatin1(programa), {}};
        if (opcao)
            r.argumentos << QString::fromLatin1(opcao);
        r.argumentos << caminho;
        return r;
    };
    // The order is the preference: abrirAtualizador stops at the first one that starts.
    return {
        t("x-terminal-emulator", "-e"),
        t("gnome-terminal", "--"),
        t("konsole", "-e"),
        t("xfce4-terminal", "-x"),
        t("mate-terminal", "-x"),
        t("lxterminal", "-e"),
        t("kitty", nullptr),
        t("alacritty", "-e"),
        t("xterm", "-e"),
    };
}

// Empty when no regular file is there, which abrirAtualizador turns into the advice to download by
// hand.
QString caminhoDoInstalador(const Config& config)
{
    const QFileInfo f(pastaDoPrograma(config) + QStringLiteral("/instalador/instalador"));
    return f.isFile() ? f.absoluteFilePath() : QString();
}

void definirSaida(const std::function<void()>& sair)
{
    saida() = sair;
}

// With no function registered, asks the Qt event loop to end.
void sair()
{
    if (saida())
        saida()();
    else
        QCoreApplication::quit();
}

// `erro` must point to a string: it is written without a check, and only when the result is false.
bool abrirAtualizador(const Config& config, QString* erro)
{
    const QString caminho = caminhoDoInstalador(config);
    if (caminho.isEmpty()) {
        *erro = QStringLiteral("Não encontrei o atualizador em:\n") + pastaDoPrograma(config)
            + QStringLiteral("/instalador/\n\nBaixe a versão nova em ") + siteSemEsquema()
            + config.programa + QLatin1Char('.');
        return false;
    }
    const QString pasta = QFileInfo(caminho).absolutePath();
    for (const Terminal& t : terminais(caminho)) {
        // Só o que está no caminho de busca, e sempre com lista de argumentos:
        // o caminho do atualizador nunca passa por um shell.
        const QString programa = QStandardPaths::findExecutable(t.programa);
        if (programa.isEmpty())
            continue;
        // True says that the terminal started, not that the updater ran inside it. A terminal that
        // fails to start just gives way to the next.
        if (QProcess::startDetached(programa, t.argumentos, pasta))
            return true;
    }
    *erro = QStringLiteral("Não consegui abrir o atualizador sozinho.\n\nFeche o ") + config.nome
        + QStringLiteral(" e rode, num terminal:\n") + caminho;
    return false;
}

// ---- VersaoNova ----

VersaoNova::VersaoNova(QNetworkAccessManager* rede, Config config, QObject* parent)
    : QObject(parent)
    , m_rede(rede)
    , m_config(std::move(config))
{
}

void VersaoNova::verificar()
{
    // Also stops when the current version yields no numbers, since there would be nothing to
    // compare the manifest with.
    if (!m_rede || m_verificando || m_config.programa.isEmpty()
        || numeros(m_config.versaoAtual).isEmpty())
        return;
    const QUrl endereco(enderecoManifesto(m_config.programa));
    if (!enderecoAceito(endereco)) {
        qWarning().noquote() << "[Versao] site de downloads recusado (só https):"
                             << endereco.toDisplayString(QUrl::RemoveUserInfo);
        return;
    }
    // Set only after the refusals above, which return with no reply that could clear it.
    m_verificando = true;
    QNetworkRequest pedido{endereco};
    pedido.setTransferTimeout(kLimiteMs);
    // Skips the cache, so a newly published manifest is seen at once.
    pedido.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Só o próprio site: um redirecionamento para outro servidor não é seguido.
    pedido.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    QNetworkReply* resposta = m_rede->get(pedido);
    LeituraHttp::limitar(resposta, kLimitesManifesto);
    connect(resposta, &QNetworkReply::redirected, resposta, [resposta, endereco](const QUrl& para) {
        // Under this policy Qt holds the redirect until redirectAllowed is emitted. Scheme, host
        // and port must all match, so a move from https to http on the same host is refused too.
        if (para.scheme() == endereco.scheme() && para.host() == endereco.host()
            && para.port() == endereco.port()) {
            emit resposta->redirectAllowed();
            return;
        }
        qWarning().noquote() << "[Versao] redirecionamento para outro servidor recusado:"
                             << para.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
        // Aborting still emits finished, so the refusal ends in tratarResposta and the next check
        // is released.
        resposta->abort();
    });
    // The connection lives with the reply, not with this object, so finished can arrive after
    // VersaoNova is gone; the reply is then still deleted and the answer ignored.
    QPointer<VersaoNova> eu(this);
    connect(resposta, &QNetworkReply::finished, resposta, [eu, resposta] {
        // Deletion waits for the event loop, so the reply remains valid while tratarResposta reads
        // it.
        resposta->deleteLater();
        if (eu)
            eu->tratarResposta(resposta);
    });
}

void VersaoNova::tratarResposta(QNetworkReply* resposta)
{
    // Cleared before any return, so a failed check doesn't block later ones.
    m_verificando = false;
    if (LeituraHttp::status(resposta) != 200) {
        qInfo().noquote() << "[Versao] site de downloads sem manifesto:"
                          << LeituraHttp::erro(resposta);
        return;
    }
    // The expected program goes along with the body, and a manifest that isn't ok is logged with
    // its reason and dropped.
    const Manifesto m = lerManifesto(LeituraHttp::corpo(resposta), m_config.programa);
    if (!m.ok) {
        qWarning().noquote() << "[Versao] manifesto ignorado:" << m.motivo;
        return;
    }
    if (maisNova(m.versao, m_config.versaoAtual))
        emit disponivel(m.versao, m.notas);
}

} // namespace OrvalisVersao
