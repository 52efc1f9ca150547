#include "ModelosDocumento.h"
#include "ModelosDocumentoInterno.h"

#include <QDebug>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include <algorithm>

// Os limites dos modelos que chegam de outros computadores: tamanho, elementos,
// fundura, o documento que o Qt monta e os recursos que o texto pode carregar.
namespace ModelosDocumento {

namespace {

// A medida no documento que o próprio Qt monta do texto: tabelas umas dentro
// das outras, quadros e células, parando ao passar de um limite.
struct Medida
{
    int tabelas = 0;
    int quadros = 0;
    qint64 celulas = 0;
};

constexpr int kMaximosQuadros = 5000;
constexpr qint64 kMaximasCelulas = 100000;

bool passou(const Medida& m)
{
    return m.tabelas > kMaximaFunduraTabelas || m.quadros > kMaximosQuadros
        || m.celulas > kMaximasCelulas;
}

void medir(QTextFrame* quadro, int nivelTabelas, Medida& m)
{
    const QList<QTextFrame*> filhos = quadro->childFrames();
    for (QTextFrame* filho : filhos) {
        ++m.quadros;
        int nivel = nivelTabelas;
        if (auto* tabela = qobject_cast<QTextTable*>(filho)) {
            ++nivel;
            m.celulas += qint64(tabela->rows()) * tabela->columns();
        }
        m.tabelas = std::max(m.tabelas, nivel);
        if (passou(m))
            return;
        medir(filho, nivel, m);
        if (passou(m))
            return;
    }
}

const QString kDanificado
    = QStringLiteral("Ele pode ter chegado danificado de outro computador; abra um modelo "
                     "padrão ou refaça este.");

QString demaisNiveis(bool tabelas)
{
    return (tabelas ? QStringLiteral("O modelo tem tabelas umas dentro das outras demais (mais "
                                     "de %1 níveis) e não pode ser aberto. ")
                          .arg(kMaximaFunduraTabelas)
                    : QStringLiteral("O modelo tem elementos uns dentro dos outros demais (mais "
                                     "de %1 níveis) e não pode ser aberto. ")
                          .arg(kMaximaFunduraModelo))
        + kDanificado;
}

} // namespace

namespace Interno {

bool recusar(QString* erro, const QString& texto)
{
    qWarning().noquote() << "[ModelosDocumento] modelo recusado:" << texto;
    if (erro)
        *erro = texto;
    return false;
}

QString danificado()
{
    return kDanificado;
}

bool conferirTexto(const QString& html, QString* erro)
{
    if (html.size() > kMaximoCaracteresModelo)
        return recusar(erro,
            QStringLiteral("O modelo é grande demais para abrir (%L1 caracteres; o limite é %L2). ")
                    .arg(html.size())
                    .arg(kMaximoCaracteresModelo)
                + kDanificado);
    const MedidaDasMarcas m = medirMarcas(html);
    if (m.fundura > kMaximaFunduraModelo || m.tabelas > kMaximaFunduraTabelas)
        return recusar(erro, demaisNiveis(m.fundura <= kMaximaFunduraModelo));
    if (m.passou)
        return recusar(erro,
            QStringLiteral("O modelo tem elementos demais (mais de %L1) e não pode ser aberto. ")
                    .arg(kMaximosElementosModelo)
                + kDanificado);
    return true;
}

bool conferirDocumento(QTextDocument* doc, QString* erro)
{
    Medida m;
    medir(doc->rootFrame(), 0, m);
    if (m.tabelas > kMaximaFunduraTabelas)
        return recusar(erro, demaisNiveis(true));
    if (passou(m))
        return recusar(erro,
            QStringLiteral("O modelo tem tabelas ou células demais (mais de %L1 células) e não "
                           "pode ser aberto. ")
                    .arg(kMaximasCelulas)
                + kDanificado);
    return true;
}

} // namespace Interno

bool modeloAceitavel(const QString& html, QString* erro)
{
    // O texto passou; o que o Qt de fato monta dele (e o tempo e a memória que
    // leva) se vê no processo à parte.
    return Interno::conferirTexto(html, erro)
        && Interno::noAjudante(QStringLiteral("conferir"), html, nullptr, erro);
}

DocumentoSeguro::DocumentoSeguro(QObject* pai)
    : QTextDocument(pai)
{
}

QVariant DocumentoSeguro::loadResource(int tipo, const QUrl& nome)
{
    // Nada de QTextDocument::loadResource: ele abriria arquivos locais (até
    // /dev/zero) e leria o que o modelo apontasse.
    if (tipo != QTextDocument::ImageResource) {
        qWarning().noquote() << "[ModelosDocumento] recurso de fora recusado:"
                             << nome.toString(QUrl::RemoveQuery).left(120);
        return {};
    }
    QImage img;
    if (nome.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0)
        img = imagemDeDataUri(QStringLiteral("data:") + nome.path(QUrl::FullyDecoded));
    else
        qWarning().noquote() << "[ModelosDocumento] imagem de fora recusada:"
                             << nome.toString(QUrl::RemoveQuery).left(120);
    if (img.isNull()) {
        // Em branco: sem isso o texto desenharia o ícone de arquivo quebrado.
        img = QImage(1, 1, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
    }
    // Guardada: cada desenho usa a mesma figura (uma só no PDF), sem decodificar de novo.
    addResource(tipo, nome, img);
    return img;
}

} // namespace ModelosDocumento
