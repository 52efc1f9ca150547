/*
 * Reads images under a limit chosen by the caller, looking at the size in the header before
 * decoding a single pixel. Paths and byte arrays are turned into a device and handed to
 * lerDispositivo, which checks the header, works out a reduced size, estimates the memory and only
 * then decodes. conferir stops after the header. Callers test falha first, since imagem is filled
 * only by a complete reading.
 */
#include "LeitorImagem.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QImageReader>
#include <QSet>

namespace LeitorImagem {

namespace {

// Só formatos de pixels: um SVG desenha o que o texto dele mandar (até um
// arquivo local) e não tem tamanho de verdade.
bool formatoDePixels(const QByteArray& formato)
{
    static const QSet<QByteArray> formatos
        = {"png", "jpeg", "jpg", "gif", "bmp", "webp", "tif", "tiff"};
    return formatos.contains(formato);
}

Lida falhou(Falha falha, const QString& erro, const QSize& declarado = {})
{
    Lida r;
    r.falha = falha;
    r.erro = erro;
    r.declarado = declarado;
    return r;
}

QString textoDoLimite(const Limite& limite)
{
    // The division is whole: a limit of 4096 × 4096, or 16777216 pixels, is shown as 16
    // megapixels.
    return QStringLiteral("o limite é %1 pixels de lado e %2 megapixels")
        .arg(limite.maiorLado)
        .arg(limite.maximoPixels / 1'000'000);
}

// Abre o leitor e confere o cabeçalho; `leitor` fica pronto para ler.
Lida conferirCabecalho(QImageReader& leitor, const Limite& limite)
{
    // Must come before format(): Qt then goes by the bytes and not by a name, so a PNG saved as
    // foto.jpg is recognised as PNG.
    leitor.setDecideFormatFromContent(true);
    const QByteArray formato = leitor.format().toLower();
    if (!formatoDePixels(formato)) {
        if (!formato.isEmpty())
            qWarning() << "[LeitorImagem] formato recusado:" << formato;
        return falhou(Falha::NaoEImagem,
            QStringLiteral("Não consegui abrir a imagem (o arquivo não é uma imagem JPG, PNG, "
                           "GIF, BMP, WebP ou TIFF: %1).")
                .arg(formato.isEmpty() ? leitor.errorString() : QString::fromLatin1(formato)));
    }
    const QSize declarado = leitor.size();
    if (!declarado.isValid() || declarado.isEmpty())
        return falhou(Falha::Danificada,
            QStringLiteral("Não consegui abrir a imagem (o cabeçalho não diz o tamanho dela; o "
                           "arquivo pode estar danificado: %1).")
                .arg(leitor.errorString()));
    // Multiplied in 64 bits because 65535 × 65535 is 4294836225, more than an int holds. Side and
    // area are both tested: with kFotoNova, 10000 × 4000 passes on the side but its 40 million
    // pixels exceed the 32 million allowed.
    const qint64 pixels = qint64(declarado.width()) * declarado.height();
    if (declarado.width() > limite.maiorLado || declarado.height() > limite.maiorLado
        || pixels > limite.maximoPixels) {
        qWarning() << "[LeitorImagem] imagem recusada pelo tamanho declarado:" << declarado;
        return falhou(Falha::GrandeDemais,
            QStringLiteral("A imagem é grande demais (%1 × %2 pixels; %3). Use uma imagem menor.")
                .arg(declarado.width())
                .arg(declarado.height())
                .arg(textoDoLimite(limite)),
            declarado);
    }
    Lida r;
    r.declarado = declarado;
    return r;
}

} // namespace

Lida lerDispositivo(QIODevice* dispositivo, const Limite& limite, bool girar)
{
    QImageReader leitor(dispositivo);
    Lida r = conferirCabecalho(leitor, limite);
    if (r.falha != Falha::Nenhuma)
        return r;
    const QSize cheio = r.declarado;
    QSize alvo = cheio;
    if (limite.reduzirPara > 0
        && (cheio.width() > limite.reduzirPara || cheio.height() > limite.reduzirPara)) {
        // Keeps the proportions: 12000 × 9000 with reduzirPara 4000 becomes 4000 × 3000. A thin
        // strip of 30000 × 2 would come out with height 0, so each side is then raised to at least
        // 1.
        alvo = cheio.scaled(limite.reduzirPara, limite.reduzirPara, Qt::KeepAspectRatio);
        alvo = alvo.expandedTo(QSize(1, 1));
    }
    const bool reduzida = alvo != cheio && leitor.supportsOption(QImageIOHandler::ScaledSize);
    // Sem a leitura reduzida, o Qt decodifica o tamanho cheio (4 bytes por
    // pixel) e recusa o que passa do limite dele: melhor dizer antes, em português.
    const qint64 limiteMb = QImageReader::allocationLimit();
    const QSize naMemoria = reduzida ? alvo : cheio;
    // The limit is in megabytes, hence the shift by 20 to reach bytes, and 0 means no limit. An
    // image of 32 million pixels needs 128000000 bytes, which fits within 128 MB (134217728).
    if (limiteMb > 0 && qint64(naMemoria.width()) * naMemoria.height() * 4 > limiteMb << 20)
        return falhou(Falha::GrandeDemais,
            QStringLiteral("A imagem é grande demais para abrir (%1 × %2 pixels). Use uma imagem "
                           "menor.")
                .arg(cheio.width())
                .arg(cheio.height()),
            cheio);
    if (reduzida)
        leitor.setScaledSize(alvo);
    // The turn affects only the decoded image: for a photo taken on its side, imagem has width and
    // height swapped in relation to declarado.
    leitor.setAutoTransform(girar);
    QImage imagem = leitor.read();
    if (imagem.isNull())
        return falhou(Falha::Danificada,
            QStringLiteral("Não consegui abrir a imagem (ela está danificada ou incompleta: %1).")
                .arg(leitor.errorString()),
            cheio);
    // For formats that cannot decode reduced. The box is the square of reduzirPara and not alvo,
    // because the image may already be turned: 9000 × 12000 fitted into 4000 × 3000 would shrink
    // to 2250 × 3000 instead of 3000 × 4000.
    if (!reduzida && alvo != cheio)
        imagem = imagem.scaled(
            limite.reduzirPara, limite.reduzirPara, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    r.imagem = std::move(imagem);
    return r;
}

Lida ler(const QString& caminho, const Limite& limite, bool girar)
{
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        return falhou(Falha::NaoEImagem,
            QStringLiteral("Não consegui abrir a imagem (o arquivo não abriu: %1).")
                .arg(arquivo.errorString()));
    return lerDispositivo(&arquivo, limite, girar);
}

Lida lerBytes(const QByteArray& bytes, const Limite& limite, bool girar)
{
    // QBuffer needs a non-const array. QByteArray shares its data, so this copy does not duplicate
    // the bytes while they are only read.
    QByteArray copia = bytes;
    QBuffer buffer(&copia);
    if (!buffer.open(QIODevice::ReadOnly))
        return falhou(Falha::Danificada, QStringLiteral("Não consegui abrir a imagem."));
    return lerDispositivo(&buffer, limite, girar);
}

// Damage after the header goes unnoticed here, and a success returns with imagem null and only
// declarado filled.
Lida conferir(const QByteArray& bytes, const Limite& limite)
{
    QByteArray copia = bytes;
    QBuffer buffer(&copia);
    if (!buffer.open(QIODevice::ReadOnly))
        return falhou(Falha::Danificada, QStringLiteral("Não consegui abrir a imagem."));
    QImageReader leitor(&buffer);
    return conferirCabecalho(leitor, limite);
}

} // namespace LeitorImagem
