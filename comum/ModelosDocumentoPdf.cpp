/*
 * Turns HTML into PDF bytes, and writes PDF bytes to disk to be opened in a viewer. htmlParaPdf
 * lays out and prints in this process, while modeloParaPdf checks the text first and leaves the
 * drawing to noAjudante. salvarEAbrir writes into a folder kept for the current user, creating the
 * file relative to the folder's open descriptor, so the folder that was checked is the one written
 * to. Failure is an empty result or false, with the reason in erro if the caller passed one.
 */
#include "ModelosDocumento.h"
#include "ModelosDocumentoInterno.h"

#include "Descritor.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QStandardPaths>
#include <QTextDocument>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// HTML para PDF e a pasta temporária onde os PDFs são abertos.
namespace ModelosDocumento {

namespace {

QString textoErro(int erro)
{
    return qt_error_string(erro);
}

// Gives, for instance, documentos-1000 under the system temporary directory for effective user
// 1000. The same geteuid() value is what abrirPastaParticular demands as the folder's owner.
QString caminhoPastaTemporaria()
{
    QString nome = nomeDeArquivo(config().nomeAplicacao);
    if (nome.isEmpty() || nome == QLatin1String(".") || nome == QLatin1String(".."))
        nome = QStringLiteral("documentos");
    // Um nome por usuário: a pasta de temporários é de todos.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
        .filePath(nome + QLatin1Char('-') + QString::number(::geteuid()));
}

// Abre (criando com 0700) a pasta particular; recusa link simbólico, o que
// não é pasta e a pasta de outro usuário. Devolve o descritor ou -1.
int abrirPastaParticular(QString* caminho, QString* erro)
{
    const QString pasta = caminhoPastaTemporaria();
    // Set before the checks, so it holds a path even when the call fails; callers must look at the
    // descriptor first.
    if (caminho)
        *caminho = pasta;
    const QByteArray local = QFile::encodeName(pasta);
    auto falha = [&](const QString& texto) {
        if (erro)
            *erro = texto;
        return -1;
    };
    // mkpath makes only the parent; the folder itself comes from mkdir so that it starts out as
    // 0700. One that already exists is examined below.
    QDir().mkpath(QFileInfo(pasta).absolutePath());
    if (::mkdir(local.constData(), 0700) != 0 && errno != EEXIST)
        return falha(
            QStringLiteral("Não foi possível criar a pasta %1: %2").arg(pasta, textoErro(errno)));
    struct stat st
    {
    };
    if (::lstat(local.constData(), &st) != 0)
        return falha(
            QStringLiteral("Não foi possível usar a pasta %1: %2").arg(pasta, textoErro(errno)));
    if (S_ISLNK(st.st_mode))
        return falha(QStringLiteral("A pasta %1 é um link simbólico; por segurança, o PDF não "
                                    "foi gravado.")
                         .arg(pasta));
    if (!S_ISDIR(st.st_mode))
        return falha(
            QStringLiteral("%1 não é uma pasta; por segurança, o PDF não foi gravado.").arg(pasta));
    if (st.st_uid != ::geteuid())
        return falha(QStringLiteral("A pasta %1 pertence a outro usuário; por segurança, o PDF "
                                    "não foi gravado.")
                         .arg(pasta));

    Descritor fd(::open(local.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.fd() < 0)
        return falha(
            QStringLiteral("Não foi possível usar a pasta %1: %2").arg(pasta, textoErro(errno)));
    // Confere de novo no que foi aberto: pode ter sido trocada entre o lstat e o open.
    if (::fstat(fd.fd(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return falha(QStringLiteral("A pasta %1 mudou enquanto era aberta; por segurança, o PDF "
                                    "não foi gravado.")
                         .arg(pasta));
    // An older folder with mode 0755 gives 0755 & 0077 = 0055 and is tightened. fchmod acts on the
    // open folder, whatever the path names by now.
    if ((st.st_mode & 0077) != 0 && ::fchmod(fd.fd(), 0700) != 0)
        return falha(QStringLiteral("Não foi possível proteger a pasta %1: %2")
                         .arg(pasta, textoErro(errno)));
    return fd.soltar();
}

// Grava `pdf` em `nome` dentro da pasta aberta, sem seguir link simbólico.
bool gravarNaPasta(int pasta, const QString& nome, const QByteArray& pdf, QString* erro)
{
    auto falha = [&](const QString& texto) {
        if (erro)
            *erro = texto;
        return false;
    };
    // nome must be a bare file name: openat ignores pasta for an absolute path, and O_NOFOLLOW
    // covers only the last component. An existing file of that name is emptied and rewritten.
    const QByteArray local = QFile::encodeName(nome);
    // O_NONBLOCK: um FIFO plantado não trava a abertura.
    Descritor fd(::openat(pasta, local.constData(),
        O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600));
    if (fd.fd() < 0) {
        if (errno == ELOOP)
            return falha(QStringLiteral("O arquivo %1 é um link simbólico; por segurança, nada "
                                        "foi gravado.")
                             .arg(nome));
        return falha(
            QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(nome, textoErro(errno)));
    }
    struct stat st
    {
    };
    if (::fstat(fd.fd(), &st) != 0 || !S_ISREG(st.st_mode))
        return falha(QStringLiteral("%1 não é um arquivo comum; por segurança, nada foi gravado.")
                         .arg(nome));
    qsizetype feito = 0;
    // write may take only part: if 65536 of 100000 bytes go out, the next turn starts at 65536
    // with 34464 left. EINTR means nothing was written and the turn is repeated.
    while (feito < pdf.size()) {
        const ssize_t n = ::write(fd.fd(), pdf.constData() + feito, size_t(pdf.size() - feito));
        if (n < 0 && errno == EINTR)
            continue;
        // A return of 0 sets no errno; it is reported as a full disk and ends a loop that would
        // otherwise not advance.
        if (n <= 0)
            return falha(QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                             .arg(nome, textoErro(n < 0 ? errno : ENOSPC)));
        feito += n;
    }
    // Some file systems report a write error only on close, so its result counts. soltar gives the
    // descriptor up first, so it is not closed twice.
    if (::close(fd.soltar()) != 0)
        return falha(
            QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(nome, textoErro(errno)));
    return true;
}

} // namespace

QFont fontePadrao()
{
    QFont f;
    f.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
        QStringLiteral("DejaVu Sans")});
    f.setPointSize(12);
    return f;
}

namespace Interno {

QByteArray escreverPdf(const Desenho& desenhar, QString* erro)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) {
        if (erro)
            *erro = buffer.errorString();
        return {};
    }
    {
        // The inner block destroys the writer before bytes is returned, so the PDF is finished by
        // then. doc is declared after pdf and so goes first, because its layout refers to pdf.
        QPdfWriter pdf(&buffer);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
        pdf.setTitle(QStringLiteral("Documento - ") + config().nomeAplicacao);
        pdf.setCreator(config().nomeAplicacao);

        DocumentoSeguro doc;
        doc.setDefaultFont(fontePadrao());
        // Diagrama no próprio PDF: a página do documento é a área útil, já sem as margens.
        doc.documentLayout()->setPaintDevice(&pdf);
        // A4 less the margins leaves 170 x 257 mm. With a page size set, print draws the document
        // as laid out; without one, Qt would paginate a copy with margins of its own.
        doc.setPageSize(QSizeF(pdf.width(), pdf.height()));
        if (!desenhar(pdf, doc, erro))
            return {};
    }
    buffer.close();
    return bytes;
}

QByteArray pdfAqui(const QString& html, bool conferir, QString* erro)
{
    return escreverPdf(
        [&](QPdfWriter& pdf, DocumentoSeguro& doc, QString* e) {
            doc.setHtml(html);
            // Checked before the images are loaded and the pages drawn, so a refused document
            // costs little more than the parsing. false makes escreverPdf discard the bytes.
            if (conferir && !conferirDocumento(&doc, e))
                return false;
            carregarImagensEmbutidas(&doc);
            doc.print(&pdf);
            return true;
        },
        erro);
}

} // namespace Interno

QByteArray htmlParaPdf(const QString& html, QString* erro)
{
    return Interno::pdfAqui(html, false, erro);
}

QByteArray modeloParaPdf(const QString& html, QString* erro)
{
    QByteArray pdf;
    if (!Interno::conferirTexto(html, erro)
        || !Interno::noAjudante(QStringLiteral("pdf"), html, &pdf, erro))
        return {};
    return pdf;
}

QString pastaTemporaria(QString* erro)
{
    QString caminho;
    // Opened only for the checks and for creating the folder; what is returned is the path.
    Descritor fd(abrirPastaParticular(&caminho, erro));
    return fd.fd() < 0 ? QString() : caminho;
}

bool salvarEAbrir(
    const QString& nomeArquivo, const QByteArray& pdf, QString* erro, QString* caminho)
{
    const QString nome = nomeDeArquivo(nomeArquivo);
    // The PDF functions return empty bytes on failure; stopping here keeps an existing file from
    // being emptied.
    if (pdf.isEmpty()) {
        if (erro)
            *erro = QStringLiteral("O PDF está vazio; nada foi gravado.");
        return false;
    }
    if (nome.isEmpty() || nome == QLatin1String(".") || nome == QLatin1String("..")) {
        if (erro)
            *erro = QStringLiteral("Nome de arquivo inválido: \"%1\".").arg(nomeArquivo);
        return false;
    }
    QString pasta;
    Descritor fd(abrirPastaParticular(&pasta, erro));
    if (fd.fd() < 0 || !gravarNaPasta(fd.fd(), nome, pdf, erro))
        return false;
    const QString gravado = QDir(pasta).filePath(nome);
    // Filled once the file is written, so a false result with a path here means only the opening
    // failed.
    if (caminho)
        *caminho = gravado;
    const bool abriu = config().abrirArquivo
        ? config().abrirArquivo(gravado)
        : QDesktopServices::openUrl(QUrl::fromLocalFile(gravado));
    if (!abriu && erro)
        *erro = QStringLiteral("Nenhum programa deste computador abriu o arquivo (falta um "
                               "leitor de PDF?).\nO arquivo está em: %1")
                    .arg(QDir::toNativeSeparators(gravado));
    return abriu;
}

} // namespace ModelosDocumento
