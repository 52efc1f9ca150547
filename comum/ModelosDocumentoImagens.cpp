/*
 * Carries pictures between data URI text, decoded QImage values and the image resources of a text
 * document. The logo's text comes from the database and is decoded by imagemDeDataUri and
 * imagemDeBytes, the path that embedded pictures also take, so one size limit serves both. For a
 * new logo, prepararLogotipo crops and shrinks a file, imagemParaDataUri turns an image into text
 * and gravarLogotipo stores text. The report helpers put the stored text into HTML without
 * decoding it.
 */
#include "LeitorImagem.h"
#include "ModelosDocumento.h"

#include <QBuffer>
#include <QDebug>
#include <QImageReader>
#include <QImageWriter>
#include <QPixmap>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

// Logotipo do escritório (data URI em meu_cadastro.logotipo) e as imagens
// embutidas nos documentos.
namespace ModelosDocumento {

namespace {

const QLatin1String prefixoDataImagem("data:image/");

// Área desenhada: alfa de 16 para cima e ao menos um canal de cor até 245.
QRect areaDesenhada(const QImage& img)
{
    // The box starts inside out, so the first drawn pixel sets all four sides. If none is found,
    // dir stays -1 and the null QRect returned fails the caller's isValid() test.
    int esq = img.width(), dir = -1, topo = img.height(), base = -1;
    for (int y = 0; y < img.height(); ++y) {
        // Reading a row as QRgb needs 32 bits per pixel, which is why prepararLogotipo converts to
        // ARGB32 first.
        const QRgb* linha = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = linha[x];
            if (qAlpha(p) < 16)
                continue;
            // Near white counts as paper: (250, 250, 250) is skipped, while (250, 250, 240) is
            // drawn because blue is not above 245.
            if (qRed(p) > 245 && qGreen(p) > 245 && qBlue(p) > 245)
                continue;
            esq = std::min(esq, x);
            dir = std::max(dir, x);
            topo = std::min(topo, y);
            base = std::max(base, y);
        }
    }
    if (dir < 0)
        return {};
    return QRect(QPoint(esq, topo), QPoint(dir, base));
}

// Um recurso que já é figura pronta (o próprio texto decodifica data URIs).
bool ehImagem(const QVariant& v)
{
    if (v.userType() == QMetaType::QImage)
        return !v.value<QImage>().isNull();
    if (v.userType() == QMetaType::QPixmap)
        return !v.value<QPixmap>().isNull();
    return false;
}

} // namespace

// ok must not be null; erro may be. An empty result with ok true means no row or no logo, with ok
// false a failed query.
QString logotipo(bool* ok, QString* erro)
{
    QSqlQuery q;
    *ok = q.exec(
        QStringLiteral("SELECT COALESCE(logotipo, '') FROM meu_cadastro ORDER BY id LIMIT 1"));
    if (!*ok) {
        const QString motivo = q.lastError().text();
        qWarning().noquote() << "[ModelosDocumento] o logotipo não foi lido:" << motivo;
        if (erro)
            *erro = motivo;
        return {};
    }
    return q.next() ? q.value(0).toString() : QString();
}

QString celulaDoLogotipo(bool* ok, QString* erro)
{
    const QString logo = logotipo(ok, erro);
    if (logo.isEmpty())
        return {};
    // toHtmlEscaped leaves apostrophes alone, and one would end the single-quoted src. They are
    // replaced after the escaping, or the & of &#39; would itself be escaped.
    return QStringLiteral("<td width='90'><img src='")
        + logo.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&#39;"))
        + QStringLiteral("' height='60'></td>");
}

// The table and its first row stay open for the caller to fill and close. tamanhoDoCorpo goes into
// the style as given, so it needs its unit, as in 10pt. A missing logo only leaves out the cell.
QString inicioDeRelatorio(const QString& tamanhoDoCorpo, bool* ok, QString* erro)
{
    const QString celula = celulaDoLogotipo(ok, erro);
    if (!*ok)
        return {};
    return QStringLiteral("<style>body { font-size: ") + tamanhoDoCorpo
        + QStringLiteral(
            "; }h2 { font-size: 15pt; margin: 0; }h3 { font-size: 11.5pt; margin-top: 14px; "
            "margin-bottom: 4px; border-bottom: 1px solid #999; }td, th { padding: 2px 6px; }th "
            "{ background: #e8e8e8; text-align: left; }.v { text-align: right; white-space: "
            "nowrap; "
            "}.total td { font-weight: bold; border-top: 1px solid #555; }.cinza { color: #666; "
            "}</style>")
        + QStringLiteral("<table width='100%'><tr>") + celula;
}

QImage imagemDeBytes(const QByteArray& bytes)
{
    // O tamanho vem do cabeçalho da imagem, antes de decodificar: uma figura
    // pequena em bytes pode pedir gigabytes de pixels. Só formatos de pixels.
    constexpr LeitorImagem::Limite limite{
        kMaximoLadoImagem, qint64(kMaximoLadoImagem) * kMaximoLadoImagem, 0};
    const LeitorImagem::Lida lida = LeitorImagem::lerBytes(bytes, limite, false);
    // Bytes que não são figura ficam em branco em silêncio, como sempre.
    if (lida.falha == LeitorImagem::Falha::GrandeDemais)
        qWarning() << "[ModelosDocumento] imagem embutida recusada: tamanho" << lida.declarado;
    return lida.imagem;
}

QImage imagemDeDataUri(const QString& uri)
{
    if (uri.size() > kMaximoCaracteresImagem || !uri.startsWith(prefixoDataImagem))
        return {};
    const qsizetype virgula = uri.indexOf(QLatin1Char(','));
    if (virgula <= 0)
        return {};
    // In data:image/png;base64,AAAA the comma is at index 21 and the data starts at 22.
    return imagemDeBytes(QByteArray::fromBase64(QStringView(uri).mid(virgula + 1).toLatin1()));
}

QImage imagemDoLogotipo(bool* ok)
{
    return imagemDeDataUri(logotipo(ok));
}

bool gravarLogotipo(const QString& texto)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("UPDATE meu_cadastro SET logotipo = ? WHERE id = (SELECT id FROM "
                             "meu_cadastro ORDER BY id LIMIT 1)"));
    q.addBindValue(texto);
    // With no row in meu_cadastro the UPDATE succeeds but changes nothing, hence the count test;
    // no row is inserted.
    return q.exec() && q.numRowsAffected() > 0;
}

QImage prepararLogotipo(const QString& caminho, QString* erro)
{
    const LeitorImagem::Lida lida = LeitorImagem::ler(caminho, LeitorImagem::kFotoNova);
    QImage img = lida.imagem;
    if (img.isNull()) {
        if (erro)
            *erro = QStringLiteral("Não foi possível abrir esta imagem:\n") + lida.erro;
        return {};
    }
    // Noted before the conversion, since ARGB32 always has an alpha channel.
    const bool tinhaAlfa = img.hasAlphaChannel();
    img = img.convertToFormat(QImage::Format_ARGB32);

    const QRect area = areaDesenhada(img);
    if (area.isValid()) {
        const int menor = std::min(img.width(), img.height());
        // A 1200 x 600 image gets a margin of 6 pixels, one with a shorter side of 299 gets 2. The
        // intersection with img.rect() keeps copy from adding blank pixels beyond the edge.
        const int margem = menor >= 300 ? menor / 100 : 2;
        img = img.copy(area.adjusted(-margem, -margem, margem, margem) & img.rect());
    }
    // Only shrinks: 1600 x 400 becomes 800 x 200, and a smaller image is not enlarged.
    if (img.width() > 800 || img.height() > 400)
        img = img.scaled(800, 400, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Dropping an alpha channel that the file lacked lets imagemParaDataUri choose JPEG.
    if (!tinhaAlfa)
        img = img.convertToFormat(QImage::Format_RGB32);
    return img;
}

QString imagemParaDataUri(const QImage& imagem)
{
    if (imagem.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return {};
    // JPEG has no transparency, so an alpha channel selects PNG; -1 is Qt's default quality.
    const bool png = imagem.hasAlphaChannel();
    if (!imagem.save(&buffer, png ? "PNG" : "JPEG", png ? -1 : 90))
        return {};
    return QStringLiteral("data:image/%1;base64,")
               .arg(png ? QStringLiteral("png") : QStringLiteral("jpeg"))
        + QString::fromLatin1(bytes.toBase64());
}

QString filtroImagens()
{
    static const QSet<QString> aceitos
        = {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
            QStringLiteral("bmp"), QStringLiteral("gif"), QStringLiteral("webp")};
    QStringList padroes;
    // Offers only extensions that are both in the list and readable by the Qt image plugins
    // present, so the filter can differ between machines.
    for (const QByteArray& f : QImageReader::supportedImageFormats()) {
        const QString nome = QString::fromLatin1(f).toLower();
        if (aceitos.contains(nome))
            padroes.append(QStringLiteral("*.") + nome);
    }
    return QStringLiteral("Imagens (") + padroes.join(QLatin1Char(' ')) + QLatin1Char(')');
}

void carregarImagensEmbutidas(QTextDocument* documento)
{
    if (!documento)
        return;
    bool carregou = false;
    QSet<QString> vistos;
    for (QTextBlock b = documento->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.isValid() || !f.charFormat().isImageFormat())
                continue;
            const QString nome = f.charFormat().toImageFormat().name();
            if (!nome.startsWith(prefixoDataImagem) || vistos.contains(nome))
                continue;
            vistos.insert(nome);
            const QUrl url(nome, QUrl::TolerantMode);
            // resource() may itself call loadResource; a DocumentoSeguro decodes and stores the
            // picture there, so nothing is left to do here.
            if (ehImagem(documento->resource(QTextDocument::ImageResource, url)))
                continue;
            QImage img = imagemDeDataUri(nome);
            if (img.isNull()) {
                // Não decodifica: fica em branco, sem aviso (sem isso o texto
                // mostraria o ícone de arquivo quebrado).
                img = QImage(1, 1, QImage::Format_ARGB32);
                img.fill(Qt::transparent);
            }
            documento->addResource(QTextDocument::ImageResource, url, img);
            carregou = true;
        }
    }
    // Refaz o diagrama com o tamanho das imagens.
    if (carregou)
        documento->markContentsDirty(0, documento->characterCount());
}

} // namespace ModelosDocumento
