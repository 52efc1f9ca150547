// As fotos em par (grande e pequena): o codificador, a conferência dos
// metadados e a entrada de uma foto no anúncio.
#include "Anuncios.h"

#include "LeitorImagem.h"
#include "Relogio.h"
#include "Sql.h"

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

namespace Anuncios {

// Only shrinks: an image whose longer side already fits in lado keeps its size, while a lado of
// 1000 turns 4000x3000 into 1000x750. Drawing over a filled canvas blends transparent pixels with
// fundo.
QImage encaixar(const QImage& imagem, int lado, const QColor& fundo)
{
    QImage foto = imagem;
    if (qMax(foto.width(), foto.height()) > lado)
        foto = foto.scaled(lado, lado, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // An opaque fundo gets a format without alpha; any other keeps the alpha channel.
    QImage r(foto.size(), fundo.alpha() == 255 ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    r.fill(fundo);
    QPainter p(&r);
    p.drawImage(0, 0, foto);
    return r;
}

// A failed write gives an empty array, never partial bytes, and gerarJpeg relies on that to detect
// the failure.
QByteArray codificar(const QImage& imagem, const char* formato, int qualidade)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter escritor(&buffer, formato);
    escritor.setQuality(qualidade);
    escritor.setOptimizedWrite(true);
    return escritor.write(imagem) ? bytes : QByteArray();
}

// Tries quality 85, 80 and so on down to 40 and returns the first result within maxBytes. The
// array is empty for a null image, a non-positive side, an encoder failure, or when even 40 is too
// big.
QByteArray gerarJpeg(const QImage& imagem, int ladoMax, int maxBytes)
{
    if (imagem.isNull() || ladoMax <= 0)
        return {};
    // Scaled once, since only the quality changes between attempts. JPEG has no alpha, so
    // transparent areas must become white here.
    const QImage branco = encaixar(imagem, ladoMax, Qt::white);
    for (int qualidade = 85; qualidade > 35; qualidade -= 5) {
        const QByteArray bytes = codificar(branco, "jpg", qualidade);
        if (bytes.isEmpty())
            return {};
        if (bytes.size() <= maxBytes)
            return temMetadados(bytes) ? QByteArray() : bytes;
    }
    return {};
}

// Walks the JPEG segments up to the image data. True means either that an APP1 segment (Exif or
// XMP) was found or that the bytes could not be followed as JPEG, so doubt counts as a refusal.
bool temMetadados(const QByteArray& bytes)
{
    const auto byte = [&bytes](qsizetype i) { return quint8(bytes.at(i)); };
    if (bytes.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8)
        return true;
    qsizetype pos = 2;
    while (pos + 4 <= bytes.size() && byte(pos) == 0xFF) {
        const quint8 marca = byte(pos + 1);
        // After the start-of-scan marker comes compressed data, not more length-prefixed headers,
        // so the walk must end here.
        if (marca == 0xDA)
            return false;
        if (marca == 0xE1)
            return true;
        // The big-endian length includes its own two bytes but not the marker's, hence the extra
        // 2. Length bytes 00 10 mean 16, so pos goes from 2 to 20.
        pos += 2 + ((qsizetype(byte(pos + 2)) << 8) | byte(pos + 3));
    }
    return true;
}

// The id comes from the encoded large JPEG, not the source file: equal output bytes give the same
// id, which is how importarFoto recognises a repeated photo.
QString idDaFoto(const QByteArray& jpegGrande)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(jpegGrande, QCryptographicHash::Sha256).toHex().left(16));
}

// QSaveFile replaces the target only on commit, so a failed write leaves an existing file as it
// was.
bool gravarArquivo(const QString& caminho, const QByteArray& bytes)
{
    QSaveFile f(caminho);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

// Failure is reported through par.erro, which must be checked before the other fields are used.
FotoEmPar prepararFoto(const QString& caminho, int ladoMinimo)
{
    FotoEmPar par;
    const LeitorImagem::Lida lida = LeitorImagem::ler(caminho, LeitorImagem::kFotoNova);
    if (lida.imagem.isNull()) {
        par.erro = lida.erro;
        return par;
    }
    const QImage& imagem = lida.imagem;
    // The shorter side decides: with a minimum of 300, 2000x299 is refused and 300x300 passes.
    if (qMin(imagem.width(), imagem.height()) < ladoMinimo) {
        par.erro
            = QStringLiteral("A foto é pequena demais (menos de %1 pixels). Use uma foto maior.")
                  .arg(ladoMinimo);
        return par;
    }
    par.ladoMaior = qMax(imagem.width(), imagem.height());
    par.grande = gerarJpeg(imagem, ladoGrande, bytesGrande);
    par.pequena
        = par.grande.isEmpty() ? QByteArray() : gerarJpeg(imagem, ladoPequena, bytesPequena);
    if (par.grande.isEmpty() || par.pequena.isEmpty()) {
        par.erro = QStringLiteral("Não consegui preparar a foto.");
        return par;
    }
    par.id = idDaFoto(par.grande);
    return par;
}

bool gravarPar(const FotoEmPar& par, const QString& arquivoGrande, const QString& arquivoPequeno,
    QString* erro)
{
    for (const bool g : {true, false}) {
        const QString& arquivo = g ? arquivoGrande : arquivoPequeno;
        if (!gravarArquivo(arquivo, g ? par.grande : par.pequena)) {
            if (erro)
                *erro = QStringLiteral("Não consegui gravar a foto em %1.")
                            .arg(QDir::toNativeSeparators(arquivo));
            return false;
        }
    }
    return true;
}

// Returns the new id, or an empty string with the reason in erro. The files are written before the
// row is inserted, so a row is not created for a photo that failed to reach the disk.
QString importarFoto(qint64 idImovel, const QString& caminho, QString* erro, int* ladoMaior)
{
    const auto falhar = [erro](const QString& motivo) {
        if (erro)
            *erro = motivo;
        return QString();
    };

    bool ok = false;
    QString erroBanco;
    const qint64 quantas
        = Sql::contar(QStringLiteral("SELECT COUNT(*) FROM anuncio_fotos WHERE id_imovel = ?"),
            {idImovel}, &ok, &erroBanco);
    if (!ok)
        return falhar(erroBanco);
    if (quantas >= maximoFotos)
        return falhar(QStringLiteral("O anúncio já tem %1 fotos (o máximo).").arg(maximoFotos));

    const FotoEmPar par = prepararFoto(caminho, 300);
    if (!par.erro.isEmpty())
        return falhar(par.erro);
    if (ladoMaior)
        *ladoMaior = par.ladoMaior;

    const QString& id = par.id;
    QDir().mkpath(pastaFotos(idImovel));
    QString erroArquivo;
    if (!gravarPar(
            par, caminhoFoto(idImovel, id, true), caminhoFoto(idImovel, id, false), &erroArquivo))
        return falhar(erroArquivo);

    int inseridas = 0;
    // A uniqueness conflict is ignored rather than reported as an error, so inseridas is what
    // tells a duplicate apart. The first photo gets ordem 1 and becomes the cover; with three
    // already there, the next gets ordem 4 and capa 0.
    if (!Sql::executar(QStringLiteral("INSERT OR IGNORE INTO anuncio_fotos (id_imovel, id, ordem, "
                                      "capa, criado_em) VALUES (?, ?, ?, ?, ?)"),
            {idImovel, id, quantas + 1, quantas == 0 ? 1 : 0, Relogio::agoraTexto()}, &erroBanco,
            &inseridas))
        return falhar(erroBanco);
    if (inseridas == 0)
        return falhar(QStringLiteral("Esta foto já está no anúncio."));
    marcarAlterado(idImovel);
    return id;
}

} // namespace Anuncios
