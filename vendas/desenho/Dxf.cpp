/*
 * Reads a DXF drawing in text form and turns the lines, arcs and texts of its ENTITIES section
 * into polylines and labels in metres. ler fetches the bytes and lerBytes walks them in pairs of
 * lines, a code and a value, where a code 0 closes the entity before it. lerEntidade then adds
 * that entity to the Leitor, which keeps the lists, the counters and a half-built POLYLINE between
 * calls. Blocos follows the BLOCKS section beside it, to count the inserted blocks that hold
 * closed contours. The group values are views over the input, so the bytes must stay alive and
 * unchanged until reading ends.
 */
#include "Dxf.h"

#include "ArquivoEscolhido.h"
#include "DesenhoLotes.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QtMath>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>

namespace Dxf {

namespace {

// Grupos de uma entidade só (uma LWPOLYLINE de 500 mil vértices cabe com folga).
constexpr qsizetype maxParesPorEntidade = 2'000'000;
// Nomes de blocos guardados para o aviso dos blocos com contornos.
constexpr qsizetype maxNomesDeBlocos = 100'000;

const QString msgBinario = QStringLiteral(
    "Este DXF está no formato binário. No programa do topógrafo, salve de novo como DXF em "
    "texto (\"ASCII\").");
const QString msgNaoDxf = QStringLiteral(
    "Este arquivo não parece um DXF (o desenho do programa do topógrafo salvo como DXF).");

// The number comes from maxBytes, so the text follows the limit: 100 * 1024 * 1024 divided by 1024
// * 1024 gives 100.
QString msgGrande()
{
    return QStringLiteral("O arquivo tem mais de %1 MB: grande demais para o desenho de um "
                          "loteamento.")
        .arg(maxBytes / (1024 * 1024));
}

QString msgTextosDemais()
{
    return QStringLiteral("O desenho tem textos demais (mais de %L1). Confira se é mesmo o "
                          "desenho do loteamento.")
        .arg(maxTextos);
}

const QString msgCortado = QStringLiteral(
    "O DXF está incompleto: termina antes do fim do desenho (falta o \"EOF\"). O arquivo "
    "pode ter sido cortado na cópia ou no envio; peça de novo ao topógrafo ou salve de novo "
    "como DXF.");

QString msgSoBlocos(int insercoes)
{
    return QStringLiteral("Os contornos deste DXF estão dentro de blocos (%1 bloco(s) inserido(s) "
                          "no desenho), e o Vindara não lê o que está dentro de um bloco. No "
                          "programa do topógrafo, exploda os blocos (comando \"explodir\") e "
                          "salve de novo como DXF.")
        .arg(insercoes);
}

// As unidades de $INSUNITS (0 a 24), com quantos metros tem cada uma; 0 para
// as que ficam como estão (sem unidade e metros).
struct Unidade
{
    double metros;
    // Goes to unidadeConvertida; an empty name says the points were left as they came.
    const char* nome;
};
// The position in the table is the $INSUNITS code, so the order of the rows matters: code 4 is the
// fifth row, millimetres, with 0.001. A row put in the middle would shift the codes after it.
constexpr Unidade unidades[] = {
    {0, ""}, // sem unidade
    {0.0254, "polegadas"},
    {0.3048, "pés"},
    {1609.344, "milhas"},
    {0.001, "milímetros"},
    {0.01, "centímetros"},
    {0, ""}, // metros
    {1000, "quilômetros"},
    {0.0254e-6, "micropolegadas"},
    {0.0254e-3, "milésimos de polegada"},
    {0.9144, "jardas"},
    {1e-10, "angstroms"},
    {1e-9, "nanômetros"},
    {1e-6, "mícrons"},
    {0.1, "decímetros"},
    {10, "decâmetros"},
    {100, "hectômetros"},
    {1e9, "gigâmetros"},
    {149597870700.0, "unidades astronômicas"},
    {9460730472580800.0, "anos-luz"},
    {3.0856775814913673e16, "parsecs"},
    {1200.0 / 3937, "pés de agrimensura dos EUA"},
    {100.0 / 3937, "polegadas de agrimensura dos EUA"},
    {3600.0 / 3937, "jardas de agrimensura dos EUA"},
    {6336000.0 / 3937, "milhas de agrimensura dos EUA"},
};
// Last valid index (24); lerBytes compares the code with it before touching the table.
constexpr int maiorCodigoDeUnidade = int(std::size(unidades)) - 1;

QString msgUnidade(int codigo)
{
    return QStringLiteral("O desenho diz que está numa unidade que o Vindara não lê ($INSUNITS "
                          "%1). No programa do topógrafo, ponha a unidade do desenho em metros e "
                          "salve de novo como DXF.")
        .arg(codigo);
}

QString msgPontosDemais()
{
    return QStringLiteral("O desenho tem pontos demais (mais de %L1 com os arcos). Confira se é "
                          "mesmo o desenho do loteamento.")
        .arg(maxPontos);
}

// This pair of overloads lets lerInteiroAparado serve both a QStringView and a QByteArrayView with
// the same comparisons.
char16_t codigoDe(QChar c)
{
    return c.unicode();
}

char16_t codigoDe(char c)
{
    // Passes through uchar because char may be signed: the byte 0xE9 would otherwise widen to
    // 0xFFE9 instead of 0x00E9.
    return uchar(c);
}

// Um inteiro de base 10 como o toInt do Qt, de um texto já sem os brancos das pontas.
template <typename Visao> bool lerInteiroAparado(Visao t, int* v)
{
    // v is written only on success, so a caller's starting value survives bad text. lerBytes
    // counts on this to keep the unit at 0 when the $INSUNITS value can't be read.
    const bool negativo = !t.isEmpty() && codigoDe(t.front()) == u'-';
    const qsizetype inicio
        = !t.isEmpty() && (codigoDe(t.front()) == u'-' || codigoDe(t.front()) == u'+') ? 1 : 0;
    // An empty text or a lone sign has no digits and is refused.
    if (t.size() == inicio)
        return false;
    qint64 n = 0;
    for (qsizetype i = inicio; i < t.size(); ++i) {
        const char16_t c = codigoDe(t[i]);
        if (c < u'0' || c > u'9')
            return false;
        n = n * 10 + (c - u'0');
        // The check runs at each digit, so n can't overflow however long the text is. The bound is
        // one above the largest int because -2147483648 is valid; the positive 2147483648 is
        // refused after the sign is applied.
        if (n > 2147483648LL)
            return false;
    }
    if (negativo)
        n = -n;
    if (n > 2147483647LL)
        return false;
    *v = int(n);
    return true;
}

// Com brancos em volta e sinal, sem o QLocale.
bool lerInteiro(QStringView t, int* v)
{
    return lerInteiroAparado(t.trimmed(), v);
}

bool brancoAscii(char c)
{
    // The range from '\t' to '\r' also covers the line feed, vertical tab and form feed. It is
    // what removes the '\r' from a code line in a file with CRLF endings.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Os brancos ASCII das pontas. Sobrou um byte acima de 127 numa ponta (um NBSP, um
// espaço largo...): quem chama passa pelo QString, que sabe os brancos de fora do ASCII.
QByteArrayView aparadoAscii(QByteArrayView v, bool* soAscii)
{
    while (!v.isEmpty() && brancoAscii(v.front()))
        v = v.sliced(1);
    while (!v.isEmpty() && brancoAscii(v.back()))
        v.chop(1);
    *soAscii = v.isEmpty() || (uchar(v.front()) < 128 && uchar(v.back()) < 128);
    return v;
}

// O valor sem os brancos das pontas, como o trimmed do QString.
QByteArrayView aparado(const Leitor& leitor, QByteArrayView v, QByteArray* guarda)
{
    // The result is a view, either over v or over *guarda. Whoever calls must keep guarda alive,
    // and not use it in another call, while the view is in use; to keep the value longer, copy it
    // with toByteArray.
    bool soAscii = true;
    const QByteArrayView t = aparadoAscii(v, &soAscii);
    if (soAscii)
        return t;
    const QString texto = leitor.texto(v).trimmed();
    *guarda = leitor.latin1 ? texto.toLatin1() : texto.toUtf8();
    return *guarda;
}

bool lerInteiro(const Leitor& leitor, QByteArrayView v, int* n)
{
    bool soAscii = true;
    const QByteArrayView t = aparadoAscii(v, &soAscii);
    return soAscii ? lerInteiroAparado(t, n) : lerInteiro(leitor.texto(v), n);
}

// O número direto dos bytes; o que não for ASCII curto vai pela regra de lerNumero.
double lerNumero(const Leitor& leitor, QByteArrayView v)
{
    bool soAscii = true;
    const QByteArrayView t = aparadoAscii(v, &soAscii);
    // Empty, long (64 bytes or more) or non-ASCII-edged values take the slower path through
    // QString.
    if (!soAscii || t.isEmpty() || t.size() >= 64)
        return DesenhoLotes::lerNumero(leitor.texto(v));
    qsizetype i = t.front() == '+' ? 1 : 0; // o from_chars não aceita o '+'
    // The '+' is skipped by hand, so a second sign has to be refused here: "+-5" would otherwise
    // reach from_chars as "-5" and be read as a number.
    if (i == 1 && (t.size() == 1 || t[1] == '-' || t[1] == '+'))
        return 0;
    for (qsizetype k = i; k < t.size(); ++k)
        if (uchar(t[k]) >= 128)
            return 0;
    double n = 0;
    // The whole text has to be consumed. "12.5" gives 12.5, while "12,5" stops at the comma and
    // gives 0, as does a value out of the range of double.
    const char* const fim = t.data() + t.size();
    const auto [ate, erro] = std::from_chars(t.data() + i, fim, n);
    // "inf" e "nan" o Qt lê, mas não são medida de nada.
    return erro == std::errc() && ate == fim && std::isfinite(n) ? n : 0;
}

// Os valores de uma entidade por código; vale o último de cada código.
struct Grupos
{
    Grupos(const Leitor& doLeitor, const QList<Par>& daEntidade)
        : leitor(doLeitor)
        , pares(daEntidade)
    {
    }
    // Searches from the end, so that a repeated code yields its last value; nullptr when the
    // entity doesn't have the code.
    const Par* ultimo(int codigo) const
    {
        for (qsizetype i = pares.size() - 1; i >= 0; --i)
            if (pares[i].codigo == codigo)
                return &pares[i];
        return nullptr;
    }
    // seFaltar stands in only for a missing code. A code that is present with an unreadable value
    // gives 0, not seFaltar.
    double numero(int codigo, double seFaltar = 0) const
    {
        const Par* p = ultimo(codigo);
        return p ? lerNumero(leitor, p->valor) : seFaltar;
    }
    int inteiro(int codigo) const
    {
        const Par* p = ultimo(codigo);
        if (!p)
            return 0;
        int v = 0;
        return lerInteiro(leitor, p->valor, &v) ? v : 0;
    }
    QString texto(int codigo) const
    {
        const Par* p = ultimo(codigo);
        return p ? leitor.texto(p->valor) : QString();
    }
    // Both members are references: a Grupos must not outlive the reader and the list it was made
    // from, and sees the list empty after a clear.
    const Leitor& leitor;
    const QList<Par>& pares;
};

// Um ARC em pontos. O "some 360 ao fim até passar o início" vai em forma fechada e a
// volta fica em no máximo 360 graus: início 1e20 ou fim 1e9 não viram laço nem milhões de
// pontos.
QPolygonF pontosDoArco(QPointF centro, double raio, double inicio, double fim)
{
    // For an arc from 350 to 10 degrees, the inner difference is 10 - 350 = -340, and adding 360
    // gives a sweep of 20. When the start is not above the end the sweep is the plain difference,
    // cut at 360.
    double volta = 0;
    if (inicio > fim) {
        volta = std::fmod(std::fmod(fim, 360.0) - std::fmod(inicio, 360.0), 360.0);
        if (volta < 0)
            volta += 360;
    } else {
        volta = std::min(fim - inicio, 360.0);
    }
    // Steps of at most 5 degrees, and at least two of them. The sweep of 20 gives n = 4, hence
    // five points: 350, 355, 360, 365 and 370 degrees.
    const int n = std::max(2, int(std::ceil(volta / 5)));
    const double a0 = std::fmod(inicio, 360.0);
    QPolygonF pontos;
    pontos.reserve(n + 1);
    for (int k = 0; k <= n; ++k) {
        const double a = qDegreesToRadians(a0 + k * volta / n);
        pontos.append(centro + raio * QPointF(std::cos(a), std::sin(a)));
    }
    return pontos;
}

QString limparMtext(QString t)
{
    static const QRegularExpression formato(QStringLiteral("\\\\[A-Za-z][^;\\\\{}]*;"));
    static const QRegularExpression riscos(QStringLiteral("\\\\[LlOoKk]"));
    // The paragraph mark has to go first. The formato pattern takes a backslash, a letter and
    // everything up to a ';', so it would swallow "\P12;" whole. In order, "{\H2.5;Lote
    // 12}\PQuadra B" loses the mark, then "\H2.5;", then the braces, and ends as "Lote 12 Quadra
    // B".
    t.replace(QStringLiteral("\\P"), QStringLiteral(" "));
    t.remove(formato);
    t.remove(riscos);
    t.remove(u'{');
    t.remove(u'}');
    return t;
}

void lerTexto(Leitor& leitor, QByteArrayView tipo, const QList<Par>& pares, const QString& camada,
    bool espelhado)
{
    const Grupos g(leitor, pares);
    QString texto;
    // A long text comes split: the pieces in code 3 are joined in file order, and the one in code
    // 1 closes the text.
    for (const Par& p : pares)
        if (p.codigo == 3)
            texto += leitor.texto(p.valor);
    texto += g.texto(1);
    const bool mtext = tipo == "MTEXT";
    if (mtext)
        texto = limparMtext(texto);
    // Joins runs of blanks, including those left by the paragraph marks; a text with nothing left
    // is dropped before it counts towards the limit or registers its layer.
    texto = texto.simplified();
    if (texto.isEmpty())
        return;
    // In a TEXT, a non-zero 72 or 73 means the position is read from 11/21 instead of 10/20. MTEXT
    // stays with 10/20.
    const bool segundo = !mtext && (g.inteiro(72) != 0 || g.inteiro(73) != 0);
    QPointF posicao
        = segundo ? QPointF(g.numero(11), g.numero(21)) : QPointF(g.numero(10), g.numero(20));
    if (espelhado)
        posicao.setX(-posicao.x());
    // Only raises the flag; lerBytes checks it right after the entity and gives up the reading.
    if (leitor.desenho.textos.size() >= maxTextos) {
        leitor.textosDemais = true;
        return;
    }
    leitor.desenho.textos.append({camada, texto, posicao});
    leitor.camadas.insert(camada);
}

// As linhas dos bytes uma a uma, vazias inclusive, sem cópia.
struct Linhas
{
    QByteArrayView texto;
    qsizetype pos = 0;
    bool proxima(QByteArrayView* linha)
    {
        // pos goes one past the size once the last piece is delivered, which tells "finished" from
        // "one empty line left". For "a\n" the calls give "a", then an empty line, then false.
        if (pos > texto.size())
            return false;
        const char* const ini = texto.data() + pos;
        const auto* q = static_cast<const char*>(std::memchr(ini, '\n', texto.size() - pos));
        if (!q) {
            *linha = texto.sliced(pos);
            pos = texto.size() + 1;
        } else {
            *linha = QByteArrayView(ini, q - ini);
            pos += (q - ini) + 1;
        }
        return true;
    }
};

// O que os blocos do BLOCKS têm: só se algum contorno fechado mora em cada
// um (direto ou num bloco que ele põe), sem guardar os pontos.
struct Blocos
{
    QString nome; // o bloco aberto (entre BLOCK e ENDBLK)
    bool aberto = false;
    QByteArray tipo; // a entidade que está juntando grupos
    QList<Par> pares;
    QSet<QString> comContornos;
    QHash<QString, QSet<QString>> inseridoPor; // quem põe cada bloco
    // Counts insertions, not distinct names, so it bounds the sets inside inseridoPor as well as
    // its keys.
    qsizetype insercoesNosBlocos = 0;

    // Called at each code 0 inside BLOCKS, with the type and groups gathered since the previous
    // one. The first call of the section finds the type empty and does nothing.
    void concluirEntidade(const Leitor& leitor)
    {
        const Grupos g(leitor, pares);
        if (tipo == "BLOCK") {
            nome = g.texto(2).trimmed();
            aberto = true;
        } else if (aberto && !nome.isEmpty()) {
            // Each code 10 is one vertex of an LWPOLYLINE. The old POLYLINE has its vertices in
            // separate VERTEX entities, so for it the closed bit alone decides.
            int vertices = 0;
            for (const Par& p : pares)
                vertices += p.codigo == 10 ? 1 : 0;
            const bool fechada = (g.inteiro(70) & 1) != 0;
            // Só para o aviso: um arquivo hostil não faz as listas crescerem sem fim.
            if ((tipo == "LWPOLYLINE" && fechada && vertices > 2)
                || (tipo == "POLYLINE" && fechada)) {
                if (comContornos.size() < maxNomesDeBlocos)
                    comContornos.insert(nome);
            } else if (tipo == "INSERT" && insercoesNosBlocos < maxNomesDeBlocos) {
                ++insercoesNosBlocos;
                // Stored from the inserted block to the one that inserts it, the direction fechar
                // climbs.
                inseridoPor[g.texto(2).trimmed()].insert(nome);
            }
        }
        if (tipo == "ENDBLK")
            aberto = false;
        tipo.clear();
        pares.clear();
    }

    // Um bloco que põe outro com contornos também os tem: de cada um com
    // contornos, para cima, pelos que o põem (cada bloco visto uma vez).
    void fechar()
    {
        // Example: A has a closed contour, B inserts A and C inserts B. The queue starts with A,
        // adds B, then C, and all three end up marked. A name enters the queue only when it is new
        // to comContornos, so blocks that insert each other don't loop.
        QList<QString> fila(comContornos.cbegin(), comContornos.cend());
        while (!fila.isEmpty()) {
            const QString b = fila.takeLast();
            for (const QString& quem : inseridoPor.value(b))
                if (!comContornos.contains(quem)) {
                    comContornos.insert(quem);
                    fila << quem;
                }
        }
    }
};

} // namespace

QString Leitor::texto(QByteArrayView bytes) const
{
    if (latin1)
        return QString::fromLatin1(bytes);
    // O fromUtf8 tira um BOM do começo; no meio do arquivo ele é um caractere.
    if (!bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8,
        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return utf8(bytes);
}

// The single door for polylines into the drawing: fewer than two points are dropped, the total is
// charged to pontosGuardados, and a layer is registered only when something of it is kept. A line
// marked closed with just two points is stored as open.
void Leitor::guardar(const QString& camadaDaLinha, QPolygonF pontosDaLinha, bool fechadaDaLinha)
{
    if (pontosDaLinha.size() < 2)
        return;
    // Checked before adding, so pontosGuardados never passes maxPontos and pontosLivres never goes
    // negative.
    if (pontosDaLinha.size() > pontosLivres()) {
        excedeu = true;
        return;
    }
    pontosGuardados += pontosDaLinha.size();
    const bool fechou = fechadaDaLinha && pontosDaLinha.size() > 2;
    desenho.polilinhas.append({camadaDaLinha, std::move(pontosDaLinha), fechou});
    camadas.insert(camadaDaLinha);
}

void Leitor::concluirPolilinha()
{
    if (!aberta)
        return;
    // Lowered first, so a second call does nothing. That lets lerEntidade and the end of lerBytes
    // call this without asking whether a POLYLINE is open.
    aberta = false;
    bool demais = false;
    // The remaining room goes along with the points, since one bulge can become many points; when
    // demais comes back set, the line is discarded and the reading is marked to fail.
    QPolygonF linha = DesenhoLotes::expandirArcos(pontos, bojos, fechada, pontosLivres(), &demais);
    pontos.clear();
    bojos.clear();
    if (demais)
        excedeu = true;
    else
        guardar(camada, std::move(linha), fechada);
}

void lerEntidade(Leitor& leitor, QByteArrayView tipo, const QList<Par>& pares)
{
    const Grupos g(leitor, pares);
    const Par* p8 = g.ultimo(8);
    QString camada;
    // camadaBytes and camadaTexto change together. The bytes are copied because they are compared
    // with later entities, and an entity without code 8 keeps an empty layer and leaves the pair
    // alone.
    if (p8) {
        // As entidades vêm em fileira da mesma camada: um texto só para a fileira.
        if (p8->valor != leitor.camadaBytes) {
            leitor.camadaBytes = p8->valor.toByteArray();
            leitor.camadaTexto = leitor.texto(p8->valor).trimmed();
        }
        camada = leitor.camadaTexto;
    }
    const Par* p67 = g.ultimo(67);
    QByteArray guarda;
    const bool papel = p67 && aparado(leitor, p67->valor, &guarda) == "1";
    // A negative 230 means the entity's X axis runs the other way. Without the code the default of
    // 1.0 leaves it unmirrored.
    const bool espelhado = g.numero(230, 1.0) < 0;

    if (tipo == "POLYLINE") {
        leitor.concluirPolilinha();
        // A paper-space POLYLINE is left unopened, so the VERTEX entities that follow it are
        // ignored too.
        leitor.aberta = !papel;
        leitor.camada = camada;
        leitor.fechada = (g.inteiro(70) & 1) != 0;
        leitor.pontos.clear();
        leitor.bojos.clear();
        return;
    }
    if (tipo == "VERTEX") {
        // This returns before concluirPolilinha below: a VERTEX is the one type that must not
        // close the open line. Those with bit 16 in code 70 are skipped.
        if (!leitor.aberta || (g.inteiro(70) & 16) != 0)
            return;
        leitor.pontos.append(QPointF(g.numero(10), g.numero(20)));
        leitor.bojos.append(g.numero(42));
        return;
    }
    // Any other type ends the old POLYLINE, even when its SEQEND is missing. This comes before the
    // paper test so that a paper entity closes it as well.
    leitor.concluirPolilinha();
    if (tipo == "SEQEND" || papel)
        return;
    if (tipo == "INSERT") {
        const QString bloco = g.texto(2).trimmed();
        // Once the limit of names is reached, new names are no longer taken in, but names already
        // there keep being counted.
        if (leitor.insercoes.size() < maxNomesDeBlocos || leitor.insercoes.contains(bloco))
            ++leitor.insercoes[bloco];
        return;
    }

    if (tipo == "LWPOLYLINE") {
        const bool fechada = (g.inteiro(70) & 1) != 0;
        const double sinal = espelhado ? -1 : 1;
        QPolygonF pontos;
        QList<double> bojos;
        bool temX = false;
        double x = 0;
        // Walks the pairs in file order instead of using Grupos, because the codes repeat for each
        // vertex. A point exists only when a 20 follows its 10, and a 42 belongs to the latest
        // point; the 0 added with each point keeps bojos the same length as pontos.
        for (const Par& p : pares) {
            if (p.codigo == 10) {
                x = lerNumero(leitor, p.valor);
                temX = true;
            } else if (p.codigo == 20 && temX) {
                pontos.append(QPointF(sinal * x, lerNumero(leitor, p.valor)));
                bojos.append(0);
                temX = false;
            } else if (p.codigo == 42 && !pontos.isEmpty()) {
                // Flipping X reverses the turning direction, so the bulge changes sign too: 10=5,
                // 20=3, 42=0.5 becomes the point (-5, 3) with bulge -0.5.
                bojos.last() = sinal * lerNumero(leitor, p.valor);
            }
        }
        bool demais = false;
        QPolygonF linha
            = DesenhoLotes::expandirArcos(pontos, bojos, fechada, leitor.pontosLivres(), &demais);
        if (demais)
            leitor.excedeu = true;
        else
            leitor.guardar(camada, std::move(linha), fechada);
    } else if (tipo == "LINE") {
        leitor.guardar(camada,
            QPolygonF({QPointF(g.numero(10), g.numero(20)), QPointF(g.numero(11), g.numero(21))}),
            false);
    } else if (tipo == "ARC") {
        QPointF centro(g.numero(10), g.numero(20));
        double inicio = g.numero(50);
        double fim = g.numero(51);
        // Under the mirror an angle a becomes 180 - a, and start and end trade places to keep the
        // arc on the same side: 0 to 90 becomes 90 to 180.
        if (espelhado) {
            centro.setX(-centro.x());
            const double i0 = inicio;
            inicio = 180 - fim;
            fim = 180 - i0;
        }
        leitor.guardar(camada, pontosDoArco(centro, g.numero(40), inicio, fim), false);
    } else if (tipo == "TEXT" || tipo == "MTEXT") {
        lerTexto(leitor, tipo, pares, camada, espelhado);
    }
}

bool lerBytes(const QByteArray& bytes, Desenho* desenho, QString* erro)
{
    // erro may be null. The drawing is emptied at the start and filled only at the end, so each
    // failure leaves it empty rather than half read.
    auto falhar = [&](const QString& msg) {
        if (erro)
            *erro = msg;
        return false;
    };
    if (desenho)
        *desenho = Desenho();
    if (bytes.size() > maxBytes)
        return falhar(msgGrande());
    if (bytes.startsWith("AutoCAD Binary DXF"))
        return falhar(msgBinario);
    Leitor leitor;
    // Um arquivo que não é UTF-8 válido (ou que já traz o caractere de troca) é Latin-1.
    QByteArrayView texto(bytes);
    leitor.latin1 = !texto.isValidUtf8() || texto.contains("\xEF\xBF\xBD");
    if (!leitor.latin1 && texto.startsWith("\xEF\xBB\xBF"))
        texto = texto.sliced(3);
    // A cheap refusal of files that aren't DXF, before the pairs are read; the count stops at
    // three line breaks.
    qsizetype quebras = 0;
    for (qsizetype i = texto.indexOf('\n'); i >= 0 && quebras < 3; i = texto.indexOf('\n', i + 1))
        ++quebras;
    if (quebras < 3 || !texto.contains("SECTION") || !texto.contains("ENTITIES"))
        return falhar(msgNaoDxf);

    Blocos blocos;
    Linhas linhas{texto};
    QByteArray secao;
    bool dentro = false;
    bool fimDoArquivo = false;
    QByteArray variavel; // a variável do HEADER cujo valor vem a seguir
    int unidade = 0; // $INSUNITS
    QByteArray tipo;
    QList<Par> pares;
    qint64 linha = 0;
    QByteArrayView codigoLinha, valorLinha;
    QByteArray guarda;
    while (linhas.proxima(&codigoLinha) && linhas.proxima(&valorLinha)) {
        int codigo = 0;
        if (!lerInteiro(leitor, codigoLinha, &codigo))
            return falhar(QStringLiteral("O DXF está com um erro na linha %1.").arg(linha + 1));
        linha += 2;
        if (valorLinha.endsWith('\r'))
            valorLinha.chop(1);
        if (codigo == 0) {
            if (dentro) {
                // An entity is complete only when the next code 0 shows up, so it is handled here,
                // before tipo and pares are reused. The limits are tested after each one, to stop
                // before the lists grow further.
                lerEntidade(leitor, tipo, pares);
                if (leitor.excedeu)
                    return falhar(msgPontosDemais());
                if (leitor.textosDemais)
                    return falhar(msgTextosDemais());
            }
            const QByteArrayView v = aparado(leitor, valorLinha, &guarda);
            // Uses the section before SECTION or ENDSEC clears it below; otherwise the last entity
            // of BLOCKS would be lost.
            if (secao == "BLOCKS") {
                blocos.concluirEntidade(leitor);
                blocos.tipo = v.toByteArray();
            }
            if (v == "SECTION" || v == "ENDSEC") {
                secao.clear();
                dentro = false;
            } else if (v == "EOF") {
                fimDoArquivo = true;
                break;
            } else {
                dentro = secao == "ENTITIES";
                if (dentro) {
                    tipo = v.toByteArray();
                    pares.clear();
                }
            }
        } else if (codigo == 2 && secao.isEmpty() && !dentro) {
            // The first code 2 after SECTION names the section; with secao filled, later ones are
            // ordinary groups.
            secao = aparado(leitor, valorLinha, &guarda).toByteArray();
        } else if (secao == "HEADER") {
            if (codigo == 9)
                variavel = aparado(leitor, valorLinha, &guarda).toByteArray();
            else if (codigo == 70 && variavel == "$INSUNITS")
                lerInteiro(leitor, valorLinha, &unidade);
        } else if (secao == "BLOCKS") {
            if (blocos.pares.size() >= maxParesPorEntidade)
                return falhar(QStringLiteral("Uma entidade do DXF (antes da linha %1) tem "
                                             "grupos demais.")
                                  .arg(linha));
            blocos.pares.append({codigo, valorLinha});
        } else if (dentro) {
            if (pares.size() >= maxParesPorEntidade)
                return falhar(QStringLiteral("Uma entidade do DXF (antes da linha %1) tem "
                                             "grupos demais.")
                                  .arg(linha));
            pares.append({codigo, valorLinha});
        }
    }
    // Um arquivo cortado não vira um desenho menor: sem o fim, nada vale.
    if (!fimDoArquivo)
        return falhar(msgCortado);
    // A POLYLINE at the very end may still be open, with no later entity to close it, and its
    // expansion can still pass the limit, hence the new check.
    leitor.concluirPolilinha();
    if (leitor.excedeu)
        return falhar(msgPontosDemais());
    // Has to run before the count, so that an inserted block whose contours sit in a nested block
    // is counted too. If C holds B, B holds the contour and the drawing inserts C three times, the
    // total is 3.
    blocos.fechar();
    for (auto it = leitor.insercoes.cbegin(); it != leitor.insercoes.cend(); ++it)
        if (blocos.comContornos.contains(it.key()))
            leitor.desenho.blocosComContornos += int(it.value()); // no máximo uns milhões (100 MB)
    // Em outra unidade, tudo para metros antes de qualquer conta.
    if (unidade < 0 || unidade > maiorCodigoDeUnidade)
        return falhar(msgUnidade(unidade));
    leitor.desenho.unidadeConvertida = QString::fromUtf8(unidades[unidade].nome);
    // With unit 4 the factor is 0.001, and a point at 1500 ends at 1.5. Arcs are already points by
    // now, so scaling the coordinates is enough.
    if (const double escala = unidades[unidade].metros; escala > 0) {
        for (Polilinha& p : leitor.desenho.polilinhas)
            for (QPointF& q : p.pontos)
                q *= escala;
        for (Texto& t : leitor.desenho.textos)
            t.posicao *= escala;
    }

    leitor.desenho.camadas = QStringList(leitor.camadas.begin(), leitor.camadas.end());
    std::sort(leitor.desenho.camadas.begin(), leitor.desenho.camadas.end(),
        [](const QString& a, const QString& b) { return a.localeAwareCompare(b) < 0; });
    // A drawing with texts but no line also fails; the count of blocks chooses the message that
    // tells the user what to do.
    if (leitor.desenho.polilinhas.isEmpty())
        return falhar(leitor.desenho.blocosComContornos > 0
                ? msgSoBlocos(leitor.desenho.blocosComContornos)
                : QStringLiteral("O DXF não tem nenhuma linha no desenho (o \"modelo\")."));
    if (desenho)
        *desenho = std::move(leitor.desenho);
    return true;
}

bool ler(const QString& arquivo, Desenho* desenho, QString* erro)
{
    if (desenho)
        *desenho = Desenho();
    const ArquivoEscolhido::Lido lido
        = ArquivoEscolhido::ler(arquivo, maxBytes, QStringLiteral("o desenho de um loteamento"));
    // The reader's own message is used only for a file that is too large; the other failures share
    // one text.
    if (!lido.ok()) {
        if (erro)
            *erro = lido.falha == ArquivoEscolhido::Falha::GrandeDemais
                ? lido.erro
                : QStringLiteral("Não consegui abrir o arquivo.");
        return false;
    }
    return lerBytes(lido.bytes, desenho, erro);
}

} // namespace Dxf
