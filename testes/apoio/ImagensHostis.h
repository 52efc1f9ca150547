#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>

// Imagens de teste que mentem no cabeçalho: poucos bytes que dizem ter um
// tamanho enorme (o decodificador pediria gigabytes).
namespace ImagensHostis {

// Um JPEG pequeno (menos de 1 KB) cujo cabeçalho diz largura x altura.
inline QByteArray jpegQueDizTer(int largura, int altura)
{
    QImage im(16, 16, QImage::Format_RGB32);
    im.fill(Qt::gray);
    QByteArray b;
    QBuffer buffer(&b);
    buffer.open(QIODevice::WriteOnly);
    im.save(&buffer, "JPEG", 10);
    // O quadro (SOF0): marcador, tamanho (2), precisão (1), altura (2), largura (2).
    const qsizetype i = b.indexOf(QByteArray("\xff\xc0", 2));
    if (i < 0)
        return {};
    b[i + 5] = char(altura >> 8);
    b[i + 6] = char(altura & 0xFF);
    b[i + 7] = char(largura >> 8);
    b[i + 8] = char(largura & 0xFF);
    return b;
}

// Um JPEG pequeno de verdade, de uma cor só (o par honesto dos de cima).
inline QByteArray jpegDe(const QColor& cor, int largura = 8, int altura = 6)
{
    QImage im(largura, altura, QImage::Format_RGB32);
    im.fill(cor);
    QByteArray b;
    QBuffer buffer(&b);
    buffer.open(QIODevice::WriteOnly);
    im.save(&buffer, "JPEG", 90);
    return b;
}

inline bool gravar(const QString& caminho, const QByteArray& bytes)
{
    QFile f(caminho);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace ImagensHostis
