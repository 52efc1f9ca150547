#include "AbrirArquivo.h"

#include "Caixas.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

#include <QWidget>
#include <functional>

namespace AbrirArquivo {

namespace {

QString& programa()
{
    static QString p;
    return p;
}

// Roda o programa que abre (o xdg-open) com `caminho`, sem segurar a tela; se
// ele nem começa ou sai com erro, chama `falhou`.
void rodar(const QString& caminho, const std::function<void()>& falhou)
{
    // O xdg-open pode ficar aberto enquanto o leitor estiver: o processo é da
    // aplicação, e só a saída com erro vira aviso.
    auto* processo = new QProcess(QCoreApplication::instance());
    QObject::connect(
        processo, &QProcess::errorOccurred, processo, [processo, falhou](QProcess::ProcessError e) {
            if (e != QProcess::FailedToStart)
                return;
            processo->deleteLater();
            falhou();
        });
    QObject::connect(processo, &QProcess::finished, processo,
        [processo, falhou](int codigo, QProcess::ExitStatus status) {
            processo->deleteLater();
            if (status != QProcess::NormalExit || codigo != 0)
                falhou();
        });
    processo->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    processo->start(programa().isEmpty() ? QStringLiteral("xdg-open") : programa(), {caminho});
}

void naoAbriu(QPointer<QWidget> pai, const QString& titulo, const QString& caminho)
{
    qWarning().noquote() << "[AbrirArquivo] nenhum programa abriu" << caminho;
    Caixas::alertarArquivo(pai, titulo,
        QStringLiteral("Nenhum programa deste computador abriu o arquivo (falta um leitor de "
                       "PDF?).\nO arquivo está em: %1")
            .arg(QDir::toNativeSeparators(caminho)),
        caminho);
}

} // namespace

void definirPrograma(const QString& p)
{
    programa() = p;
}

void abrir(QWidget* pai, const QString& titulo, const QString& caminho)
{
    QPointer<QWidget> janela(pai);
    rodar(caminho, [janela, titulo, caminho] { naoAbriu(janela, titulo, caminho); });
}

void abrirPasta(QWidget* pai, const QString& titulo, const QString& pasta)
{
    QPointer<QWidget> janela(pai);
    rodar(pasta, [janela, titulo, pasta] {
        qWarning().noquote() << "[AbrirArquivo] nenhum gerenciador de arquivos abriu" << pasta;
        Caixas::alertar(janela, titulo,
            QStringLiteral("Nenhum gerenciador de arquivos deste computador abriu a pasta.\nA "
                           "pasta é: %1")
                .arg(QDir::toNativeSeparators(pasta)));
    });
}

namespace {

// Se as pastas do usuário (xdg-user-dirs) dizem qual é a de documentos.
bool pastasDoUsuarioDizem()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    QFile f(config + QStringLiteral("/user-dirs.dirs"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    while (!f.atEnd())
        if (f.readLine().trimmed().startsWith("XDG_DOCUMENTS_DIR="))
            return true;
    return false;
}

} // namespace

QString pastaDeDocumentos()
{
    QString documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Sem o nome que o usuário deu à pasta, o Qt propõe "Documents": o programa
    // fala português, e a pasta é a "Documentos" (a menos que já exista só a outra).
    const QDir casa = QDir::home();
    if (!pastasDoUsuarioDizem() && !casa.exists(QStringLiteral("Documents")))
        documentos = casa.filePath(QStringLiteral("Documentos"));
    if (!documentos.isEmpty() && QDir().mkpath(documentos))
        return documentos;
    return QDir::homePath();
}

QString propostoEmDocumentos(const QString& nome)
{
    return QDir(pastaDeDocumentos()).filePath(nome);
}

} // namespace AbrirArquivo
