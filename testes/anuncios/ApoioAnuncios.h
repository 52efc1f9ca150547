#pragma once

#include "Anuncios.h"
#include "Apoio.h"
#include "CfgApp.h"
#include "CofreToken.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

// Os imóveis, a vitrine e as fotos que os testes dos anúncios montam.
namespace ApoioAnuncios {

inline bool imovel(qint64 id, const QString& tipo = QStringLiteral("apartamento"),
    const QString& bairro = QStringLiteral("Centro"),
    const QString& cidade = QStringLiteral("Florianópolis"), const QString& cep = QString())
{
    return Apoio::sql(QStringLiteral("INSERT INTO imoveis (id, tipo, identificacao, endereco, nr, "
                                     "bairro, cidade, uf, cep, quartos, area_m2) VALUES (?, ?, "
                                     "'Apto 1', 'Rua A', '10', ?, ?, ?, ?, 2, 55.5)"),
        {id, tipo, bairro, cidade, cidade.isEmpty() ? QString() : QStringLiteral("SC"), cep});
}

inline bool vitrinePronta()
{
    return CfgApp::gravar(QStringLiteral("anuncio_nome"), QStringLiteral("Imobiliária Sol"))
        && CfgApp::gravar(QStringLiteral("anuncio_whatsapp"), QStringLiteral("(48) 99999-0000"));
}

// Uma foto lisa de uma cor, num PNG da pasta.
inline QString arquivoDeImagem(
    const QString& pasta, const QString& nome, int largura, int altura, QColor cor = Qt::blue)
{
    QImage im(largura, altura, QImage::Format_RGB32);
    im.fill(cor);
    QPainter p(&im);
    p.fillRect(0, 0, largura / 2, altura / 2, Qt::yellow);
    p.end();
    const QString caminho = pasta + QLatin1Char('/') + nome;
    return im.save(caminho) ? caminho : QString();
}

// Ruído: nenhuma qualidade de JPEG cabe no limite do arquivo grande.
inline QString arquivoDeRuido(const QString& pasta, int lado)
{
    QImage im(lado, lado, QImage::Format_RGB32);
    QRandomGenerator g(7);
    for (int y = 0; y < lado; ++y) {
        auto* linha = reinterpret_cast<QRgb*>(im.scanLine(y));
        for (int x = 0; x < lado; ++x)
            linha[x] = 0xff000000u | (g.generate() & 0xffffffu);
    }
    const QString caminho = pasta + QStringLiteral("/ruido.png");
    return im.save(caminho) ? caminho : QString();
}

// O token da API e o simulador como base, sem pedidos, roteiros nem anúncios
// de antes.
inline void apontar(const Apoio::BancoTeste& banco, Simulador& sim)
{
    sim.limparPedidos();
    sim.limparRoteiro();
    for (const QString& k : sim.estado().keys())
        if (k.startsWith(QLatin1String("anuncios.")))
            sim.estado().remove(k);
    qputenv("VINDARA_API", sim.url().toUtf8());
    qputenv("VINDARA_CEP_URL", (sim.url() + QStringLiteral("/cep")).toUtf8());
    qputenv("VINDARA_SITE_URL", (sim.url() + QStringLiteral("/site")).toUtf8());
    CofreToken::configurar(
        QStringLiteral("Vindara"), banco.pasta().raiz(),
        [] { return QStringLiteral("tk-anuncios"); }, [](const QString&) {});
}

} // namespace ApoioAnuncios
