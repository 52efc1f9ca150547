/*
 * Has Qt check or draw a template in a child process and brings back the verdict or the PDF. In
 * the application, noAjudante starts the helper, sends it the HTML on standard input and collects
 * standard output until it exits or passes a limit. In the helper, atenderAjudante reads the mode
 * and the HTML and answers with output plus an exit code. Both ends must agree on the codes: 0 is
 * success, 3 is a refusal with its message on standard output, others are failures.
 */
#include "ModelosDocumento.h"
#include "ModelosDocumentoInterno.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QProcess>

#include <sys/resource.h>

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer reserves far more address space than RLIMIT_AS would grant, so the helper could
// not start; the processor limit set in the same block goes too.
#define VINDARA_SEM_LIMITE_DE_MEMORIA 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VINDARA_SEM_LIMITE_DE_MEMORIA 1
#endif
#endif

// O modelo lido e desenhado pelo Qt num processo à parte: o que passou da
// leitura linear ainda pode levar o leitor de HTML ou o diagrama a gastar
// minutos ou gigabytes; ali isso custa só o ajudante, que o prazo encerra.
namespace ModelosDocumento {

namespace {

const QString kNomeAjudante = QStringLiteral("vindara-desenhista");
// O maior PDF que se aceita do ajudante.
constexpr qint64 kMaiorPdf = qint64(256) << 20;
constexpr int kFatiaMs = 100;

QString caminhoDoAjudante()
{
    const QString aoLado = QDir(QCoreApplication::applicationDirPath()).filePath(kNomeAjudante);
    if (QFile::exists(aoLado))
        return aoLado;
#ifdef VINDARA_DESENHISTA
    // Na pasta da compilação (os testes rodam de outras pastas).
    if (QFile::exists(QStringLiteral(VINDARA_DESENHISTA)))
        return QStringLiteral(VINDARA_DESENHISTA);
#endif
    return {};
}

} // namespace

namespace Interno {

// Blocks the calling thread until the helper ends; `saida` may be null and is written only on
// success.
bool noAjudante(const QString& modo, const QString& html, QByteArray* saida, QString* erro)
{
    const QString programa = caminhoDoAjudante();
    if (programa.isEmpty())
        return recusar(erro,
            QStringLiteral("Não consegui conferir o modelo: falta o programa %1 ao lado do "
                           "sistema. Instale o sistema de novo.")
                .arg(kNomeAjudante));
    QProcess p;
    p.setProgram(programa);
    p.setArguments({modo, config().nomeAplicacao});
    // The helper's warnings go to this process's standard error, which keeps them out of the bytes
    // read as PDF or message.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(ambiente);
#ifndef VINDARA_SEM_LIMITE_DE_MEMORIA
    // Runs in the child between fork and exec, so it must keep to plain system calls: no Qt, no
    // allocation. The limits survive the exec: 1536 << 20 bytes is 1.5 GiB of address space, and
    // 20000 / 1000 gives 20 seconds of processor time, while `relogio` measures elapsed time.
    p.setChildProcessModifier([] {
        const rlimit memoria{rlim_t(kMemoriaDesenho), rlim_t(kMemoriaDesenho)};
        ::setrlimit(RLIMIT_AS, &memoria);
        const rlim_t segundos = rlim_t(kPrazoDesenhoMs / 1000);
        const rlimit cpu{segundos, segundos};
        ::setrlimit(RLIMIT_CPU, &cpu);
    });
#endif
    QElapsedTimer relogio;
    relogio.start();
    p.start();
    if (!p.waitForStarted(kPrazoDesenhoMs))
        return recusar(erro,
            QStringLiteral("Não consegui conferir o modelo: o programa %1 não abriu (%2).")
                .arg(kNomeAjudante, p.errorString()));
    p.write(html.toUtf8());
    // Closes once the pending bytes are written; the helper reads until the end of input, so
    // without this it would go on waiting.
    p.closeWriteChannel();

    QByteArray bytes;
    bool grandeDemais = false;
    bool estourou = false;
    while (p.state() != QProcess::NotRunning) {
        if (relogio.elapsed() > kPrazoDesenhoMs) {
            estourou = true;
            break;
        }
        // No event loop is needed, since these waits move the data. Each lasts at most 100 ms, so
        // the deadline is checked again soon even when the helper is silent.
        if (p.bytesToWrite() > 0)
            p.waitForBytesWritten(kFatiaMs);
        else
            p.waitForReadyRead(kFatiaMs);
        bytes += p.readAllStandardOutput();
        if (bytes.size() > kMaiorPdf) {
            grandeDemais = true;
            break;
        }
    }
    if (estourou || grandeDemais) {
        p.kill();
        p.waitForFinished(5000);
        if (grandeDemais)
            return recusar(erro,
                QStringLiteral("O modelo gera um PDF grande demais (mais de %1 MB) e não pode ser "
                               "aberto. ")
                        .arg(kMaiorPdf >> 20)
                    + danificado());
        return recusar(erro,
            QStringLiteral("O modelo demora demais para ser desenhado (mais de %1 segundos) e "
                           "não pode ser aberto. ")
                    .arg(kPrazoDesenhoMs / 1000)
                + danificado());
    }
    // Output that arrived between the last read and the exit.
    bytes += p.readAllStandardOutput();
    // Death by a signal, as when the processor limit runs out, is tested first: exitCode means
    // nothing after a crash.
    if (p.exitStatus() != QProcess::NormalExit)
        return recusar(erro,
            QStringLiteral("O modelo não pôde ser desenhado dentro do tempo e da memória que um "
                           "modelo tem e não pode ser aberto. ")
                + danificado());
    if (p.exitCode() == 3)
        return recusar(erro, QString::fromUtf8(bytes).trimmed());
    if (p.exitCode() != 0)
        return recusar(erro,
            QStringLiteral("Não foi possível desenhar o modelo: %1")
                .arg(QString::fromUtf8(bytes).trimmed()));
    if (saida)
        *saida = bytes;
    return true;
}

} // namespace Interno

int atenderAjudante(const QStringList& argumentos)
{
    const QString modo = argumentos.value(1);
    Config c;
    c.nomeAplicacao = argumentos.value(2);
    configurar(c);
    const QString fonteEmoji
        = QCoreApplication::applicationDirPath() + QStringLiteral("/fonts/NotoColorEmoji.ttf");
    if (QFile::exists(fonteEmoji))
        QFontDatabase::addApplicationFont(fonteEmoji);

    QFile entrada;
    QFile saida;
    if (!entrada.open(stdin, QIODevice::ReadOnly) || !saida.open(stdout, QIODevice::WriteOnly))
        return 1;
    // Mais que isso não é um modelo que passou da leitura linear.
    const QByteArray bytes = entrada.read(kMaximoCaracteresModelo * 3 + 1);
    // A UTF-16 unit takes at most 3 bytes in UTF-8, so 12,000,001 bytes hold at least 4,000,001
    // units: a text cut by the read still measures over the limit.
    const QString html = QString::fromUtf8(bytes);
    QString erro;
    const auto recusado = [&] {
        saida.write(erro.toUtf8());
        return 3;
    };
    if (!Interno::conferirTexto(html, &erro))
        return recusado();
    if (modo == QLatin1String("conferir")) {
        DocumentoSeguro doc;
        doc.setDefaultFont(fontePadrao());
        doc.setHtml(html);
        if (!Interno::conferirDocumento(&doc, &erro))
            return recusado();
        // O diagrama também: o editor e a prévia fazem o mesmo.
        carregarImagensEmbutidas(&doc);
        doc.setTextWidth(700);
        // Qt lays text out lazily; asking for the size makes it finish the whole document, so the
        // full cost is paid here.
        doc.documentLayout()->documentSize();
        return 0;
    }
    if (modo == QLatin1String("pdf")) {
        const QByteArray pdf = Interno::pdfAqui(html, true, &erro);
        if (pdf.isEmpty())
            return erro.isEmpty() ? 1 : recusado();
        return saida.write(pdf) == pdf.size() ? 0 : 1;
    }
    return 1;
}

} // namespace ModelosDocumento
