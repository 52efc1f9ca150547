#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>
#include <QStringList>

// Leitura dos PDFs gerados nos testes: pelo Qt Pdf (páginas, tamanho, título,
// texto, desenho) e pelas ferramentas do poppler.
namespace LerPdf {

struct Pdf
{
    int paginas = 0;
    QSizeF tamanho;
    QString titulo, criador, texto;
};

// Grava os bytes em `pasta`; devolve o caminho ou vazio.
inline QString gravar(const QString& pasta, const QByteArray& bytes)
{
    const QString caminho = QDir(pasta).filePath(QStringLiteral("lido.pdf"));
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return caminho;
}

inline Pdf ler(const QString& pasta, const QByteArray& bytes)
{
    Pdf r;
    QPdfDocument doc;
    const QString caminho = gravar(pasta, bytes);
    if (caminho.isEmpty() || doc.load(caminho) != QPdfDocument::Error::None)
        return r;
    r.paginas = doc.pageCount();
    r.tamanho = doc.pagePointSize(0);
    r.titulo = doc.metaData(QPdfDocument::MetaDataField::Title).toString();
    r.criador = doc.metaData(QPdfDocument::MetaDataField::Creator).toString();
    for (int i = 0; i < r.paginas; ++i)
        r.texto += doc.getAllText(i).text() + QLatin1Char('\n');
    return r;
}

// Quantos pixels não brancos tem a primeira página desenhada; -1 se não abriu.
inline int pixelsEscuros(const QString& pasta, const QByteArray& bytes)
{
    QPdfDocument doc;
    const QString caminho = gravar(pasta, bytes);
    if (caminho.isEmpty() || doc.load(caminho) != QPdfDocument::Error::None)
        return -1;
    QImage pagina(298, 421, QImage::Format_RGB32);
    pagina.fill(Qt::white);
    {
        QPainter p(&pagina);
        p.drawImage(0, 0, doc.render(0, pagina.size()));
    }
    int n = 0;
    for (int y = 0; y < pagina.height(); ++y)
        for (int x = 0; x < pagina.width(); ++x)
            if (qGray(pagina.pixel(x, y)) < 200)
                ++n;
    return n;
}

// Saída de uma ferramenta do poppler (`args`, o arquivo e `depois`). Quando ela
// não roda, não termina ou sai com erro: vazio, com o motivo em `erro`.
inline QString poppler(const QString& pasta, const QString& programa, const QStringList& args,
    const QByteArray& bytes, const QStringList& depois = {}, QString* erro = nullptr)
{
    auto falhou = [&](const QString& motivo) {
        if (erro)
            *erro = programa + QStringLiteral(": ") + motivo;
        return QString();
    };
    const QString caminho = gravar(pasta, bytes);
    if (caminho.isEmpty())
        return falhou(QStringLiteral("não foi possível gravar o PDF"));
    QProcess p;
    p.start(programa, args + QStringList{caminho} + depois);
    if (!p.waitForFinished(30000))
        return falhou(p.errorString());
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return falhou(QStringLiteral("saiu com %1: %2")
                          .arg(p.exitCode())
                          .arg(QString::fromUtf8(p.readAllStandardError()).trimmed()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// De `pdfimages -list` (uma linha por desenho de imagem): o id do objeto de cada uma.
inline QStringList objetosDeImagem(
    const QString& pasta, const QByteArray& bytes, QString* erro = nullptr)
{
    const QString lista
        = poppler(pasta, QStringLiteral("pdfimages"), {QStringLiteral("-list")}, bytes, {}, erro);
    QStringList ids;
    const QStringList linhas = lista.split(QLatin1Char('\n'));
    for (const QString& l : linhas.mid(2)) {
        const QStringList c = l.simplified().split(QLatin1Char(' '));
        if (c.size() > 11)
            ids << c.at(10);
    }
    return ids;
}

// Os valores em dinheiro do texto do `pdftotext -layout`, na ordem de leitura,
// cada um inteiro numa linha ("R$ 1.600,00"); um "R$" que ficou longe do número
// entra como "R$ ?", para a comparação mostrar onde quebrou.
inline QStringList valoresEmLinha(const QString& texto)
{
    static const QRegularExpression valor(
        QStringLiteral("R\\$(?:[ \\x{00A0}]?(-?[0-9.]+,[0-9]{2}))?"));
    QStringList r;
    for (const QString& linha : texto.split(QLatin1Char('\n'))) {
        auto it = valor.globalMatch(linha);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            r << QStringLiteral("R$ ")
                    + (m.captured(1).isEmpty() ? QStringLiteral("?") : m.captured(1));
        }
    }
    return r;
}

} // namespace LerPdf
