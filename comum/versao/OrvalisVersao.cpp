#include "OrvalisVersao.h"

#include "Caixas.h"
#include "LeituraHttp.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace OrvalisVersao {

namespace {

constexpr int kEsperaPrimeiraMs = 20000;
constexpr int kIntervaloMs = 12 * 60 * 60 * 1000;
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
    if (u.port() > 0)
        r += QLatin1Char(':') + QString::number(u.port());
    return r + u.path();
}

} // namespace

QString baseDownload()
{
    QString base = qEnvironmentVariable("VINDARA_DOWNLOAD_URL");
    if (base.isEmpty())
        base = QStringLiteral("https://downloads.vindara.invalid/baixar/");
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
    const auto t = [&caminho](const char* programa, const char* opcao) {
        Terminal r{QString::fromLatin1(programa), {}};
        if (opcao)
            r.argumentos << QString::fromLatin1(opcao);
        r.argumentos << caminho;
        return r;
    };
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

QString caminhoDoInstalador(const Config& config)
{
    const QFileInfo f(pastaDoPrograma(config) + QStringLiteral("/instalador/instalador"));
    return f.isFile() ? f.absoluteFilePath() : QString();
}

void definirSaida(const std::function<void()>& sair)
{
    saida() = sair;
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
    if (!m_rede || m_verificando || m_config.programa.isEmpty()
        || numeros(m_config.versaoAtual).isEmpty())
        return;
    const QUrl endereco(enderecoManifesto(m_config.programa));
    if (!enderecoAceito(endereco)) {
        qWarning().noquote() << "[Versao] site de downloads recusado (só https):"
                             << endereco.toDisplayString(QUrl::RemoveUserInfo);
        return;
    }
    m_verificando = true;
    QNetworkRequest pedido{endereco};
    pedido.setTransferTimeout(kLimiteMs);
    pedido.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Só o próprio site: um redirecionamento para outro servidor não é seguido.
    pedido.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    QNetworkReply* resposta = m_rede->get(pedido);
    LeituraHttp::limitar(resposta, kLimitesManifesto);
    connect(resposta, &QNetworkReply::redirected, resposta, [resposta, endereco](const QUrl& para) {
        if (para.scheme() == endereco.scheme() && para.host() == endereco.host()
            && para.port() == endereco.port()) {
            emit resposta->redirectAllowed();
            return;
        }
        qWarning().noquote() << "[Versao] redirecionamento para outro servidor recusado:"
                             << para.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
        resposta->abort();
    });
    QPointer<VersaoNova> eu(this);
    connect(resposta, &QNetworkReply::finished, resposta, [eu, resposta] {
        resposta->deleteLater();
        if (eu)
            eu->tratarResposta(resposta);
    });
}

void VersaoNova::tratarResposta(QNetworkReply* resposta)
{
    m_verificando = false;
    if (LeituraHttp::status(resposta) != 200) {
        qInfo().noquote() << "[Versao] site de downloads sem manifesto:"
                          << LeituraHttp::erro(resposta);
        return;
    }
    const Manifesto m = lerManifesto(LeituraHttp::corpo(resposta), m_config.programa);
    if (!m.ok) {
        qWarning().noquote() << "[Versao] manifesto ignorado:" << m.motivo;
        return;
    }
    if (maisNova(m.versao, m_config.versaoAtual))
        emit disponivel(m.versao, m.notas);
}

// ---- BotaoVersaoNova ----

BotaoVersaoNova::BotaoVersaoNova(QNetworkAccessManager* rede, Config config,
    std::function<bool()> fecharPrograma, QWidget* parent)
    : QPushButton(parent)
    , m_config(std::move(config))
    , m_fechar(std::move(fecharPrograma))
{
    setObjectName(QStringLiteral("versaoNova"));
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    vigiarPai();
    aplicarEstilo();
    hide();

    m_verificador = new VersaoNova(rede, m_config, this);
    connect(m_verificador, &VersaoNova::disponivel, this, &BotaoVersaoNova::mostrarVersao);
    connect(this, &QPushButton::clicked, this, &BotaoVersaoNova::perguntarEAtualizar);

    QTimer::singleShot(kEsperaPrimeiraMs, Qt::CoarseTimer, m_verificador, &VersaoNova::verificar);
    auto* relogio = new QTimer(this);
    relogio->setInterval(kIntervaloMs);
    connect(relogio, &QTimer::timeout, this, &BotaoVersaoNova::verificar);
    relogio->start();
}

void BotaoVersaoNova::verificar()
{
    m_verificador->verificar();
}

void BotaoVersaoNova::mostrarVersao(const QString& versao, const QString& notas)
{
    m_versao = versao;
    m_notas = notas;
    setText(QStringLiteral("⬆ Versão ") + versao + QStringLiteral(" disponível"));
    const QString novidades
        = notas.isEmpty() ? QString() : QStringLiteral("Novidades: ") + notas + QLatin1Char('\n');
    setToolTip(QStringLiteral("Você está na versão %1.\n%2Clique para atualizar.")
                   .arg(m_config.versaoAtual, novidades));
    show();
}

void BotaoVersaoNova::perguntarEAtualizar()
{
    if (m_versao.isEmpty())
        return;
    QString informativo;
    if (!m_notas.isEmpty())
        informativo = QStringLiteral("Novidades: ") + m_notas + QStringLiteral("\n\n");
    informativo += QStringLiteral("Para atualizar, o ") + m_config.nome
        + QStringLiteral(" fecha e o atualizador abre. Antes de trocar os arquivos, ele guarda "
                         "uma cópia dos seus dados (db e db-backup) na pasta copias.\n\n"
                         "Atualizar agora?");
    Caixas::Pedido p;
    p.icone = QMessageBox::Information;
    p.titulo = QStringLiteral("Versão nova");
    p.texto = QStringLiteral("Há uma versão nova do %1: %2 (você está na %3).")
                  .arg(m_config.nome, m_versao, m_config.versaoAtual)
        + QStringLiteral("\n\n") + informativo;
    p.botoes = {QStringLiteral("Atualizar agora"), QStringLiteral("Depois")};
    p.papeis = {QMessageBox::AcceptRole, QMessageBox::RejectRole};
    p.padrao = 0;
    p.escape = 1;
    p.formato = Caixas::Formato::Simples; // versão e novidades vêm do site
    if (Caixas::mostrar(window(), p) != 0)
        return;

    if (caminhoInstalador().isEmpty()) {
        abrirAtualizador(window(), m_config);
        return;
    }
    if (m_fechar && !m_fechar())
        return;
    abrirAtualizador(nullptr, m_config);
    if (saida())
        saida()();
    else
        QCoreApplication::quit();
}

void BotaoVersaoNova::aplicarEstilo()
{
    if (m_aplicando)
        return;
    const QWidget* fonte = parentWidget() ? parentWidget() : this;
    const QString cor = fonte->palette().color(QPalette::WindowText).name();
    if (cor == m_corAplicada)
        return;
    m_aplicando = true;
    m_corAplicada = cor;
    setStyleSheet(QStringLiteral("QPushButton { font-weight: bold; color: %1; border: none; "
                                 "background: transparent; padding: 2px 8px; }"
                                 "QPushButton:hover { text-decoration: underline; }")
                      .arg(cor));
    m_aplicando = false;
}

QString BotaoVersaoNova::caminhoInstalador() const
{
    return caminhoDoInstalador(m_config);
}

bool BotaoVersaoNova::abrirAtualizador(QWidget* pai, const Config& config)
{
    const QString caminho = caminhoDoInstalador(config);
    if (caminho.isEmpty()) {
        Caixas::alertar(pai, QStringLiteral("Atualizar"),
            QStringLiteral("Não encontrei o atualizador em:\n") + pastaDoPrograma(config)
                + QStringLiteral("/instalador/\n\nBaixe a versão nova em ") + siteSemEsquema()
                + config.programa + QLatin1Char('.'),
            Caixas::Formato::Simples);
        return false;
    }
    const QString pasta = QFileInfo(caminho).absolutePath();
    for (const Terminal& t : terminais(caminho)) {
        // Só o que está no caminho de busca, e sempre com lista de argumentos:
        // o caminho do atualizador nunca passa por um shell.
        const QString programa = QStandardPaths::findExecutable(t.programa);
        if (programa.isEmpty())
            continue;
        if (QProcess::startDetached(programa, t.argumentos, pasta))
            return true;
    }
    Caixas::alertar(pai, QStringLiteral("Atualizar"),
        QStringLiteral("Não consegui abrir o atualizador sozinho.\n\nFeche o ") + config.nome
            + QStringLiteral(" e rode, num terminal:\n") + caminho,
        Caixas::Formato::Simples);
    return false;
}

bool BotaoVersaoNova::eventFilter(QObject* objeto, QEvent* evento)
{
    if (objeto == m_vigiado && evento->type() == QEvent::PaletteChange)
        aplicarEstilo();
    return QPushButton::eventFilter(objeto, evento);
}

void BotaoVersaoNova::changeEvent(QEvent* evento)
{
    if (evento->type() == QEvent::ParentChange) {
        vigiarPai();
        aplicarEstilo();
    } else if (evento->type() == QEvent::PaletteChange) {
        aplicarEstilo();
    }
    QPushButton::changeEvent(evento);
}

void BotaoVersaoNova::vigiarPai()
{
    if (m_vigiado)
        m_vigiado->removeEventFilter(this);
    m_vigiado = parentWidget();
    if (m_vigiado)
        m_vigiado->installEventFilter(this);
}

} // namespace OrvalisVersao
