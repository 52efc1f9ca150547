#include "ModelosDocumento.h"

#include <QDebug>
#include <QSet>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include <algorithm>

// Os limites dos modelos que chegam de outros computadores: tamanho, fundura
// e os recursos que o texto pode carregar.
namespace ModelosDocumento {

namespace {

bool letraDeNome(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char(':')
        || c == QLatin1Char('_');
}

// Elementos que não têm fim ou que o leitor de HTML fecha sozinho ao abrir o
// próximo: não contam na fundura.
bool naoAninha(const QString& nome)
{
    static const QSet<QString> nomes = {QStringLiteral("area"), QStringLiteral("base"),
        QStringLiteral("br"), QStringLiteral("col"), QStringLiteral("embed"), QStringLiteral("hr"),
        QStringLiteral("img"), QStringLiteral("input"), QStringLiteral("link"),
        QStringLiteral("meta"), QStringLiteral("param"), QStringLiteral("source"),
        QStringLiteral("track"), QStringLiteral("wbr"), QStringLiteral("p"), QStringLiteral("li"),
        QStringLiteral("dt"), QStringLiteral("dd"), QStringLiteral("tr"), QStringLiteral("td"),
        QStringLiteral("th"), QStringLiteral("thead"), QStringLiteral("tbody"),
        QStringLiteral("tfoot"), QStringLiteral("option"), QStringLiteral("colgroup")};
    return nomes.contains(nome);
}

void pularEspacos(const QString& t, qsizetype& i)
{
    while (i < t.size() && t.at(i).isSpace())
        ++i;
}

// Do nome em diante até o '>' da marca; aspas só valem no começo de um valor.
// Devolve a posição do '>' (ou t.size()) e diz se a marca se fecha com "/>".
qsizetype fimDaMarca(const QString& t, qsizetype i, bool* fechaSozinha)
{
    *fechaSozinha = false;
    while (i < t.size()) {
        pularEspacos(t, i);
        if (i >= t.size())
            break;
        const QChar c = t.at(i);
        if (c == QLatin1Char('>'))
            return i;
        if (c == QLatin1Char('/')) {
            ++i;
            if (i < t.size() && t.at(i) == QLatin1Char('>')) {
                *fechaSozinha = true;
                return i;
            }
            continue;
        }
        // Nome do atributo.
        while (i < t.size() && !t.at(i).isSpace() && t.at(i) != QLatin1Char('=')
            && t.at(i) != QLatin1Char('>') && t.at(i) != QLatin1Char('/'))
            ++i;
        pularEspacos(t, i);
        if (i >= t.size() || t.at(i) != QLatin1Char('='))
            continue;
        ++i;
        pularEspacos(t, i);
        if (i < t.size() && (t.at(i) == QLatin1Char('"') || t.at(i) == QLatin1Char('\''))) {
            const qsizetype fim = t.indexOf(t.at(i), i + 1);
            i = fim < 0 ? t.size() : fim + 1;
        } else {
            while (i < t.size() && !t.at(i).isSpace() && t.at(i) != QLatin1Char('>'))
                ++i;
        }
    }
    return t.size();
}

const QString kTabela = QStringLiteral("table");

struct Fundura
{
    int elementos = 0;
    int tabelas = 0;
};

// A maior fundura de elementos abertos e de tabelas, parando ao passar de um limite.
Fundura fundura(const QString& t)
{
    QStringList abertos;
    Fundura maior;
    int tabelas = 0;
    qsizetype i = 0;
    while ((i = t.indexOf(QLatin1Char('<'), i)) >= 0) {
        if (QStringView(t).mid(i, 4) == QLatin1String("<!--")) {
            const qsizetype fim = t.indexOf(QLatin1String("-->"), i + 4);
            if (fim < 0)
                break;
            i = fim + 3;
            continue;
        }
        qsizetype k = i + 1;
        // O leitor de HTML do Qt pula os brancos depois do '<' e do '/': "< table>" é tabela.
        pularEspacos(t, k);
        if (k < t.size() && (t.at(k) == QLatin1Char('!') || t.at(k) == QLatin1Char('?'))) {
            const qsizetype fim = t.indexOf(QLatin1Char('>'), k);
            if (fim < 0)
                break;
            i = fim + 1;
            continue;
        }
        const bool fecha = k < t.size() && t.at(k) == QLatin1Char('/');
        if (fecha) {
            ++k;
            pularEspacos(t, k);
        }
        const qsizetype inicioNome = k;
        while (k < t.size() && letraDeNome(t.at(k)))
            ++k;
        if (k == inicioNome) {
            ++i; // um '<' solto é texto
            continue;
        }
        const QString nome = t.mid(inicioNome, k - inicioNome).toLower();
        bool fechaSozinha = false;
        i = fimDaMarca(t, k, &fechaSozinha) + 1;
        if (fecha) {
            // Como no Qt: um fim que teria de atravessar uma tabela aberta (um
            // </b> de antes dela) é deixado de lado, e a tabela continua aberta.
            const qsizetype aberto = abertos.lastIndexOf(nome);
            const qsizetype tabela = abertos.lastIndexOf(kTabela);
            if (aberto >= 0 && (nome == kTabela || aberto > tabela)) {
                tabelas -= int(std::count(abertos.cbegin() + aberto, abertos.cend(), kTabela));
                abertos.resize(aberto);
            }
            continue;
        }
        if (fechaSozinha || naoAninha(nome))
            continue;
        abertos.append(nome);
        if (nome == kTabela)
            ++tabelas;
        maior.elementos = std::max(maior.elementos, int(abertos.size()));
        maior.tabelas = std::max(maior.tabelas, tabelas);
        if (maior.elementos > kMaximaFunduraModelo || maior.tabelas > kMaximaFunduraTabelas)
            break;
    }
    return maior;
}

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

} // namespace

bool modeloAceitavel(const QString& html, QString* erro)
{
    auto recusar = [&](const QString& texto) {
        qWarning().noquote() << "[ModelosDocumento] modelo recusado:" << texto;
        if (erro)
            *erro = texto;
        return false;
    };
    if (html.size() > kMaximoCaracteresModelo)
        return recusar(QStringLiteral("O modelo é grande demais para abrir (%L1 caracteres; o "
                                      "limite é %L2). ")
                           .arg(html.size())
                           .arg(kMaximoCaracteresModelo)
            + kDanificado);
    const Fundura f = fundura(html);
    if (f.elementos > kMaximaFunduraModelo)
        return recusar(QStringLiteral("O modelo tem elementos uns dentro dos outros demais (mais "
                                      "de %1 níveis) e não pode ser aberto. ")
                           .arg(kMaximaFunduraModelo)
            + kDanificado);
    if (f.tabelas > kMaximaFunduraTabelas)
        return recusar(QStringLiteral("O modelo tem tabelas umas dentro das outras demais (mais "
                                      "de %1 níveis) e não pode ser aberto. ")
                           .arg(kMaximaFunduraTabelas)
            + kDanificado);
    // O texto passou; agora o que o Qt de fato monta dele (que não lê o HTML
    // exatamente como a conta acima).
    Medida m;
    {
        // O documento que recusa recursos de fora: ler o modelo não abre arquivo nenhum.
        DocumentoSeguro doc;
        doc.setHtml(html);
        medir(doc.rootFrame(), 0, m);
    }
    if (m.tabelas > kMaximaFunduraTabelas)
        return recusar(QStringLiteral("O modelo tem tabelas umas dentro das outras demais (mais "
                                      "de %1 níveis) e não pode ser aberto. ")
                           .arg(kMaximaFunduraTabelas)
            + kDanificado);
    if (passou(m))
        return recusar(QStringLiteral("O modelo tem tabelas ou células demais (mais de %L1 "
                                      "células) e não pode ser aberto. ")
                           .arg(kMaximasCelulas)
            + kDanificado);
    return true;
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
