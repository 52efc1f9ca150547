#include "AbrirArquivo.h"

#include "Caixas.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>

namespace AbrirArquivo {

namespace {

QString& programa()
{
    static QString p;
    return p;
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
    // O xdg-open pode ficar aberto enquanto o leitor estiver: o processo é da
    // aplicação, e só a saída com erro vira aviso.
    auto* processo = new QProcess(QCoreApplication::instance());
    QPointer<QWidget> janela(pai);
    QObject::connect(processo, &QProcess::errorOccurred, processo,
        [processo, janela, titulo, caminho](QProcess::ProcessError erro) {
            if (erro != QProcess::FailedToStart)
                return;
            processo->deleteLater();
            naoAbriu(janela, titulo, caminho);
        });
    QObject::connect(processo, &QProcess::finished, processo,
        [processo, janela, titulo, caminho](int codigo, QProcess::ExitStatus status) {
            processo->deleteLater();
            if (status != QProcess::NormalExit || codigo != 0)
                naoAbriu(janela, titulo, caminho);
        });
    processo->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    processo->start(programa().isEmpty() ? QStringLiteral("xdg-open") : programa(), {caminho});
}

QString pastaDeDocumentos()
{
    const QString documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documentos.isEmpty() && QDir().mkpath(documentos))
        return documentos;
    return QDir::homePath();
}

QString propostoEmDocumentos(const QString& nome)
{
    return QDir(pastaDeDocumentos()).filePath(nome);
}

} // namespace AbrirArquivo
