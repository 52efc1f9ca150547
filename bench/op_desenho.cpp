// O desenho do loteamento: a leitura de um DXF de 20 MB ao lado de uma passada crua
// que junta as mesmas linhas e textos, o reconhecimento de --lotes lotes, a
// tabela da revisão e a gravação do documento dos contornos.
#include "Bench.h"
#include "DbLocal.h"
#include "DesenhoLotes.h"
#include "Dxf.h"
#include "EscritorDxf.h"
#include "EscritorioSintetico.h"
#include "ImportarDesenhoDialog.h"
#include "Loteamentos.h"
#include "OkExigido.h"
#include "Relogio.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTableView>
#include <memory>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

// preparar replaces this with p.lotes before any contour is built. The checks on recognised,
// listed and saved lots in the benchmarks that go through preparar compare against it, so it must
// not change between preparation and measurement.
int kLotes = 5000; // --lotes
// Stays fixed whatever --lotes says: 30,000 open lines of 16 vertices give 480,000 points.
constexpr int kFundo = 30000;

// Filled by preparar and then read by the measured functions and their bases, so both sides work
// on the same file, drawing and lots.
struct Dados
{
    QString arquivo;
    Dxf::Desenho desenho;
    // The register side of the matching: entry i describes the lot drawn by contornoDoLote(i),
    // with id i + 1.
    QList<DesenhoLotes::LoteCadastrado> lotes;
};

// The object is built on the first call and lives until the program ends, so pointers into it,
// such as pedido.desenho, stay valid.
Dados& dados()
{
    static Dados d;
    return d;
}

// Quadras de 25 lotes de 12 de frente em UTM numerados de 1 a 999, os números
// no meio, um contorno a mais sem número para cada cinco lotes e o fundo de
// linhas de 16 vértices.
QPolygonF contornoDoLote(int i, QPointF* meio)
{
    const double x0 = 712000, y0 = 7410000;
    // q is the quadra and k the place inside it. Lot 1030 has q = 41 and k = 5, so x = 712000 + 1
    // * 400 + 60 = 712460 and y = 7410000 + 5 * 100 = 7410500. Lots of a quadra share their side
    // edges, and a quadra takes 300 of its 400 of width. Rows are 100 apart, so a depth above that
    // would make rows overlap.
    const int q = i / 25, k = i % 25;
    const double x = x0 + (q % 8) * 400 + k * 12, y = y0 + (q / 8) * 100;
    // Os números vão de 1 a 999 e recomeçam; a área cresce 1,05% a cada 999
    // lotes (o fundo de 30 m a 85 m em 100.000 lotes): o número e a área
    // dizem qual é o lote.
    const double fundo = 30 * std::pow(1.0105, i / 999);
    *meio = QPointF(x + 6, y + fundo / 2);
    // Four corners without repeating the first one; the closing edge comes from the closed flag
    // given next to the polygon.
    return QPolygonF(
        {QPointF(x, y), QPointF(x + 12, y), QPointF(x + 12, y + fundo), QPointF(x, y + fundo)});
}

// Builds the whole DXF in memory. With 5000 lots it holds 6000 closed contours, 5000 numbers and
// the background lines.
QByteArray escrever()
{
    Apoio::EscritorDxf e;
    const double x0 = 712000, y0 = 7410000;
    for (int i = 0; i < kLotes + kLotes / 5; ++i) {
        QPointF meio;
        e.lwpolilinha(QStringLiteral("LOTES"), contornoDoLote(i, &meio), true);
        // Only the first kLotes contours get a number, so the unnumbered ones are the last ones
        // drawn. The number wraps: i = 998 gives 999 and i = 999 gives 1 again.
        if (i < kLotes)
            e.texto(QStringLiteral("NUMEROS"), QString::number(i % 999 + 1), meio);
    }
    for (int i = 0; i < kFundo; ++i) {
        QPolygonF linha;
        // The highest vertex is at y0 - 300 + 15 * 7.77777, about y0 - 183, so the background
        // stays below the lots and crosses no contour.
        for (int v = 0; v < 16; ++v)
            linha.append(QPointF(x0 - 500 + i * 0.1234567 + v * 3.3333333, y0 - 300 + v * 7.77777));
        e.lwpolilinha(QStringLiteral("FUNDO"), linha, false);
    }
    return e.bytes();
}

// Declared ahead because preparar checks the parser against it, while its body comes further down.
void lerCru(Dxf::Desenho* saida);

// Writes the file, reads it through both readers and demands the same result, then builds the
// register of lots. A difference returns false with a message, since a base that reads something
// else would make the ratio meaningless.
bool preparar(const Bench::Parametros& p, QString* erro)
{
    // Has to come first: escrever and the loop that builds d.lotes both take their size from it.
    kLotes = p.lotes;
    Dados& d = dados();
    d.arquivo = QDir::current().filePath(QStringLiteral("loteamento.dxf"));
    QFile f(d.arquivo);
    // WriteOnly truncates, so a longer file left by a run with more lots leaves no tail behind.
    if (!f.open(QIODevice::WriteOnly) || f.write(escrever()) < 0) {
        *erro = QStringLiteral("não consegui escrever o DXF");
        return false;
    }
    // Closing flushes what QFile still buffers; the size printed next and both readers need the
    // complete file on disk.
    f.close();
    std::printf("  DXF de %.1f MB\n", f.size() / 1048576.0);
    if (!Dxf::ler(d.arquivo, &d.desenho, erro))
        return false;
    // O piso devolve o mesmo desenho.
    Dxf::Desenho cru;
    lerCru(&cru);
    // Compares by position, so both readers must also deliver the entities in the same order. The
    // sizes are checked first, which keeps the loops inside b. The list of layers is not part of
    // the comparison.
    const auto iguais = [](const Dxf::Desenho& a, const Dxf::Desenho& b) {
        if (a.polilinhas.size() != b.polilinhas.size() || a.textos.size() != b.textos.size())
            return false;
        for (qsizetype i = 0; i < a.polilinhas.size(); ++i)
            if (a.polilinhas[i].camada != b.polilinhas[i].camada
                || a.polilinhas[i].pontos != b.polilinhas[i].pontos
                || a.polilinhas[i].fechada != b.polilinhas[i].fechada)
                return false;
        for (qsizetype i = 0; i < a.textos.size(); ++i)
            if (a.textos[i].camada != b.textos[i].camada || a.textos[i].texto != b.textos[i].texto
                || a.textos[i].posicao != b.textos[i].posicao)
                return false;
        return true;
    };
    if (!iguais(d.desenho, cru)) {
        *erro = QStringLiteral("a passada crua não leu o mesmo desenho");
        return false;
    }
    // More than one benchmark prepares through here and dados() outlives them, so without this the
    // lots would pile up from one preparation to the next.
    d.lotes.clear();
    for (int i = 0; i < kLotes; ++i) {
        QPointF meio;
        // The area comes from the same contour that was drawn, so it can tell apart lots with
        // equal numbers: lots 0 and 999 are both number 1, but measure 360 and about 363.8.
        d.lotes.append({i + 1, QStringLiteral("Q%1").arg(i / 25), QString::number(i % 999 + 1),
            DesenhoLotes::area(contornoDoLote(i, &meio))});
    }
    return true;
}

// O piso: uma passada só sobre os bytes do arquivo, sem cópia por linha, que
// junta as LWPOLYLINE (camada, pontos, fechada) e os TEXT (camada, texto,
// posição) no mesmo Dxf::Desenho que a leitura devolve.
void lerCru(Dxf::Desenho* saida)
{
    QFile f(dados().arquivo);
    // On failure the output stays as it came, and the comparison in preparar then reports the
    // mismatch.
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = f.readAll();
    const char* p = bytes.constData();
    const char* const fim = p + bytes.size();
    // A próxima linha, sem os brancos das pontas.
    const auto linha = [&p, fim](const char** ini, const char** ate) {
        // The last line may lack a newline: memchr then returns null, the line runs to fim and p
        // stops there, which ends the main loop. Trimming '\r' makes CRLF files read the same as
        // LF ones.
        const char* q = static_cast<const char*>(std::memchr(p, '\n', fim - p));
        const char* e = q ? q : fim;
        const char* b = p;
        while (b < e && (*b == ' ' || *b == '\r'))
            ++b;
        const char* t = e;
        while (t > b && (t[-1] == ' ' || t[-1] == '\r'))
            --t;
        *ini = b;
        *ate = t;
        p = q ? q + 1 : fim;
    };
    // The entity being filled. Kinds other than these two stay in Nada, and their values are
    // dropped at the next concluir.
    enum { Nada, Poli, Texto } tipo = Nada;
    Dxf::Polilinha poli;
    Dxf::Texto texto;
    // Kept outside the loop because a point arrives in two pairs: code 10 brings x, and code 20
    // brings y and completes it.
    double x = 0;
    QSet<QString> camadas;
    // An entity has no end mark of its own; it is finished when the next code 0 appears or the
    // file ends. The buffers are assigned afresh because a moved-from object has no content to
    // rely on, and the next entity must not inherit points, layer or closed flag.
    const auto concluir = [&] {
        if (tipo == Poli) {
            camadas.insert(poli.camada);
            saida->polilinhas.append(std::move(poli));
        } else if (tipo == Texto) {
            camadas.insert(texto.camada);
            saida->textos.append(std::move(texto));
        }
        poli = {};
        texto = {};
        tipo = Nada;
    };
    // A DXF is a sequence of line pairs, a numeric code and then its value, so two lines are taken
    // each turn.
    while (p < fim) {
        const char *ci, *ca, *vi, *va;
        linha(&ci, &ca);
        linha(&vi, &va);
        int codigo = 0;
        // from_chars does not skip leading blanks, so a code padded as "  8" only reads as 8
        // because linha trimmed it.
        std::from_chars(ci, ca, codigo);
        // A view into bytes, with no copy; text that must outlast the loop is turned into a
        // QString below.
        const std::string_view valor(vi, va - vi);
        switch (codigo) {
        case 0:
            // Must run before tipo changes, since the old tipo decides which list receives the
            // finished entity.
            concluir();
            tipo = valor == "LWPOLYLINE" ? Poli : valor == "TEXT" ? Texto : Nada;
            break;
        case 8:
            (tipo == Poli ? poli.camada : texto.camada)
                = QString::fromUtf8(vi, static_cast<qsizetype>(va - vi));
            break;
        case 70:
            poli.fechada = valor == "1";
            break;
        case 1:
            texto.texto = QString::fromUtf8(vi, static_cast<qsizetype>(va - vi));
            break;
        case 10:
            std::from_chars(vi, va, x);
            break;
        case 20: {
            double y = 0;
            std::from_chars(vi, va, y);
            // A polyline collects one point for each 10/20 pair, while a text keeps the last one
            // read.
            if (tipo == Poli)
                poli.pontos.append(QPointF(x, y));
            else
                texto.posicao = QPointF(x, y);
            break;
        }
        default:
            break;
        }
    }
    // Stores an entity still open when the bytes run out; when tipo is Nada it adds nothing.
    concluir();
    saida->camadas = camadas.values();
    // QSet gives its values in no fixed order, so sorting makes the list the same on each run.
    saida->camadas.sort();
}

// The registration runs while the namespace variables are initialised; the bool only exists to
// trigger it. Both sides fill a fresh local drawing, so building and freeing it counts in both
// times.
const bool leitura = Bench::registrar({
    QStringLiteral("desenho: Dxf::ler de um DXF (--lotes lotes, 30.000 linhas de fundo)"),
    preparar,
    [] {
        Dxf::Desenho d;
        QString erro;
        if (!Dxf::ler(dados().arquivo, &d, &erro))
            std::fprintf(stderr, "Dxf::ler falhou: %s\n", qPrintable(erro));
    },
    [] {
        Dxf::Desenho d;
        lerCru(&d);
    },
    {},
    {},
    QStringLiteral("razão até 3 contra uma passada crua que junta as mesmas linhas e textos; "
                   "menos de 2 s"),
});

const bool reconhecer = Bench::registrar({
    QStringLiteral("desenho: reconhecerLotes de --lotes lotes (e 20% de contornos sem número)"),
    preparar,
    [] {
        const DesenhoLotes::Reconhecimento r = DesenhoLotes::reconhecerLotes(
            dados().desenho, QStringLiteral("LOTES"), QStringLiteral("NUMEROS"), dados().lotes);
        int achados = 0;
        // A negative contorno means that no contour was found for the lot. The comparison adds 1
        // for each match, and the total must reach kLotes despite the extra unnumbered contours.
        for (const DesenhoLotes::LoteNoDesenho& l : r.lotes)
            achados += l.contorno >= 0;
        if (achados != kLotes)
            std::fprintf(stderr, "reconhecerLotes achou %d de %d\n", achados, kLotes);
    },
    {},
    {},
    {},
    QStringLiteral("menos de 300 ms"),
});

// O loteamento dos lotes do desenho no banco (grupo 1, ids de 10000).
constexpr qint64 primeiroLote = 10000;
// Shared by the preparation, the measured opening and the cleanup. It has to be released before
// the database closes.
std::unique_ptr<ImportarDesenhoDialog> dialogo;
QByteArray documento;
// One row for gravarCru, computed during preparation so that the base spends its time on SQL and
// not on geometry or formatting.
struct Linha
{
    qint64 id;
    QString pontos;
    double lat, lon;
};
QList<Linha> linhas;

// Adds the database side to preparar: one group and, for each lot, a property and its quadra and
// lote, written in a single transaction.
bool prepararLoteamento(const Bench::Parametros& p, QString* erro)
{
    if (!preparar(p, erro) || !DbLocal::abrir(erro))
        return false;
    // In each entry the SQL comes first and its bound values follow in the order of the question
    // marks; this one has no values.
    QList<QVariantList> c{{QStringLiteral(
        "INSERT INTO grupos (id, tipo, nome, ativo) VALUES (1, 'loteamento', 'Vale', 1)")}};
    for (const DesenhoLotes::LoteCadastrado& l : dados().lotes) {
        // idImovel starts at 1, so the first lot is stored as 10001.
        const qint64 id = primeiroLote + l.idImovel;
        c << QVariantList{
            QStringLiteral("INSERT INTO imoveis (id, id_grupo, identificacao, tipo, "
                           "area_terreno_m2, ativo) VALUES (?, 1, ?, 'terreno', ?, 1)"),
            id, QStringLiteral("Quadra %1 - Lote %2").arg(l.quadra, l.lote), l.area};
        c << QVariantList{
            QStringLiteral("INSERT INTO lote_dados (id_imovel, quadra, lote) VALUES (?, ?, ?)"), id,
            l.quadra.toUpper(), l.lote};
    }
    if (!EscritorioSintetico::executarEmTransacao(c, erro))
        return false;
    // No parent widget, so the unique_ptr is the only owner and decides when the dialog dies.
    dialogo = std::make_unique<ImportarDesenhoDialog>(
        nullptr, 1, dados().arquivo, QStringLiteral("loteamento.dxf"), dados().desenho);
    return true;
}

// O documento que o diálogo grava, e as mesmas linhas prontas para a base.
bool prepararGravacao(const Bench::Parametros& p, QString* erro)
{
    if (!prepararLoteamento(p, erro))
        return false;
    QList<DesenhoLotes::LoteCadastrado> lotes;
    // Read back from the database instead of using dados().lotes, because the document needs the
    // stored ids (10001 on) and not 1 to kLotes.
    for (const Loteamentos::Lote& l : Loteamentos::lotes(1, OkExigido()))
        lotes.append({l.idImovel, l.quadra, l.lote, l.areaTerrenoM2});
    DesenhoLotes::ordenarLotes(lotes);
    const DesenhoLotes::Reconhecimento r = DesenhoLotes::reconhecerLotes(
        dados().desenho, QStringLiteral("LOTES"), QStringLiteral("NUMEROS"), lotes);
    DesenhoLotes::PedidoDocumento pedido;
    // The request holds plain pointers to the drawing and to r, so both must live until
    // montarDocumento has run.
    pedido.desenho = &dados().desenho;
    pedido.reconhecimento = &r;
    // Takes the recognised contour for each lot, in the order of r.lotes; the loop below relies on
    // the two lists sharing an index.
    for (const DesenhoLotes::LoteNoDesenho& l : r.lotes)
        pedido.escolha << l.contorno;
    pedido.nomeArquivo = QStringLiteral("loteamento.dxf");
    pedido.camadaLotes = QStringLiteral("LOTES");
    documento = DesenhoLotes::montarDocumento(pedido).json;
    linhas.clear();
    for (int i = 0; i < r.lotes.size(); ++i) {
        const int c = pedido.escolha[i];
        // A lot without a contour gets no row; a negative index would also be out of range in
        // r.contornos.
        if (c < 0)
            continue;
        // Each point adds "[x,y]," and the last comma is chopped before the final bracket, giving
        // "[[x,y],[x,y]]". The fixed format with three decimals keeps large coordinates out of
        // exponent notation.
        QString pontos = QStringLiteral("[");
        for (const QPointF& q : r.contornos[c].pontos)
            pontos += QStringLiteral("[%1,%2],").arg(q.x(), 0, 'f', 3).arg(q.y(), 0, 'f', 3);
        pontos.chop(1);
        pontos += QLatin1Char(']');
        const QPointF dentro = DesenhoLotes::pontoInterno(r.contornos[c].pontos);
        double lat = 0, lon = 0;
        DesenhoLotes::utmParaLatLon(22, true, &lat, &lon, dentro.x(), dentro.y());
        linhas.append({r.lotes[i].idImovel, pontos, lat, lon});
    }
    return true;
}

void fecharLoteamento()
{
    // The dialog goes first, so it does not outlive the database it was opened on.
    dialogo.reset();
    EscritorioSintetico::fecharPadrao();
}

// A base: os mesmos contornos, posições e fundo em comandos preparados, numa transação.
void gravarCru()
{
    QSqlDatabase db = QSqlDatabase::database();
    db.transaction();
    // Built without a connection, so they use the default one, the same as db. Each is prepared
    // once and then executed with new values.
    QSqlQuery contorno, posicao, fundo;
    // The upsert lets this run again over rows that an earlier run has already written.
    contorno.prepare(
        QStringLiteral("INSERT INTO lote_contorno (id_imovel, pontos) VALUES (?, ?) "
                       "ON CONFLICT(id_imovel) DO UPDATE SET pontos = excluded.pontos"));
    posicao.prepare(QStringLiteral("UPDATE imoveis SET latitude = ?, longitude = ? WHERE id = ?"));
    for (const Linha& l : linhas) {
        contorno.addBindValue(l.id);
        contorno.addBindValue(l.pontos);
        contorno.exec();
        // Values bind by position, so latitude, longitude and id must follow the order of the
        // question marks.
        posicao.addBindValue(l.lat);
        posicao.addBindValue(l.lon);
        posicao.addBindValue(l.id);
        posicao.exec();
    }
    fundo.prepare(QStringLiteral("INSERT INTO loteamento_desenho (id_grupo, fundo, origem, "
                                 "alterado_em) VALUES (1, '[]', ?, ?) ON CONFLICT(id_grupo) DO "
                                 "UPDATE SET fundo = excluded.fundo, origem = excluded.origem, "
                                 "alterado_em = excluded.alterado_em"));
    fundo.addBindValue(QStringLiteral("loteamento.dxf (camada LOTES)"));
    fundo.addBindValue(Relogio::agoraTexto());
    fundo.exec();
    // One commit for everything, instead of one for each statement.
    db.commit();
}

// O que o usuário espera ao abrir a revisão: o diálogo lê os lotes, reconhece,
// monta a tabela, mede as colunas e pinta. A base faz o mesmo sem a tela: lê
// os lotes, reconhece, ordena as linhas e conta o resumo.
void abrirRevisao()
{
    dialogo = std::make_unique<ImportarDesenhoDialog>(
        nullptr, 1, dados().arquivo, QStringLiteral("loteamento.dxf"), dados().desenho);
    dialogo->show();
    // show only queues work. Handling the events lays out the dialog, and repaint draws at once,
    // so the painting falls inside the measured time.
    QApplication::processEvents();
    dialogo->repaint();
    // Depends on the dialog having a QTableView with the object name "tabela"; the result is used
    // directly, so a rename there must be repeated here.
    const int n = dialogo->findChild<QTableView*>(QStringLiteral("tabela"))->model()->rowCount();
    if (n != kLotes)
        std::fprintf(stderr, "a tabela tem %d linhas, não %d\n", n, kLotes);
}

void revisaoCrua()
{
    QList<DesenhoLotes::LoteCadastrado> lotes;
    for (const Loteamentos::Lote& l : Loteamentos::lotes(1, OkExigido()))
        lotes.append({l.idImovel, l.quadra, l.lote, l.areaTerrenoM2});
    DesenhoLotes::ordenarLotes(lotes);
    bool lido = false;
    // Only lido is used, in the final check; the drawing returned is dropped, and the call is
    // there for its reading work.
    Loteamentos::carregarDesenho(1, &lido);
    const DesenhoLotes::Reconhecimento r = DesenhoLotes::reconhecerLotes(
        dados().desenho, QStringLiteral("LOTES"), QStringLiteral("NUMEROS"), lotes);
    QList<int> escolha;
    QList<bool> aMao;
    for (const DesenhoLotes::LoteNoDesenho& l : r.lotes) {
        escolha << l.contorno;
        // No lot is marked as chosen by hand, so the summary covers the plain result of the
        // recognition.
        aMao << false;
    }
    const QList<int> ordem = DesenhoLotes::ordemDaTabela(r, escolha);
    const DesenhoLotes::Resumo resumo
        = DesenhoLotes::contarResumo(r, escolha, aMao, false, [](int) { return false; });
    if (!lido || ordem.size() != kLotes || resumo.achados != kLotes)
        std::fprintf(stderr, "a base achou %d de %d\n", resumo.achados, kLotes);
}

const bool revisao = Bench::registrar({
    QStringLiteral("desenho: a tabela da revisão de --lotes lotes (abrir o diálogo até a tabela "
                   "pintada)"),
    prepararLoteamento,
    abrirRevisao,
    revisaoCrua,
    [] { dialogo.reset(); },
    fecharLoteamento,
    QStringLiteral("menos de 1 s"),
});

const bool gravacao = Bench::registrar({
    QStringLiteral("desenho: gravarDesenho de --lotes lotes"),
    prepararGravacao,
    [] {
        // The document is ready before the clock starts, so only gravarDesenho is timed. com
        // receives the number of lots saved and must equal kLotes.
        int com = 0;
        QStringList nao, sem;
        QString erro;
        if (!Loteamentos::gravarDesenho(1, documento, &com, &nao, &sem, &erro) || com != kLotes)
            std::fprintf(stderr, "gravarDesenho: %d lotes; %s\n", com, qPrintable(erro));
    },
    gravarCru,
    {},
    fecharLoteamento,
    QStringLiteral("razão até 3 contra os comandos preparados numa transação"),
});

// --- Um loteamento grande: o desenho montado na memória, --lotes-grande lotes ---

Dxf::Desenho g_grande;
QList<DesenhoLotes::LoteCadastrado> g_lotesGrande;
int g_nGrande = 0;
// Last progress value passed to the callback. It goes back to zero before each recognition, so a
// positive value afterwards shows that progress was reported.
qint64 g_passosVistos = 0;

// Builds drawing and register straight in memory, with no DXF file, database or dados(), so the
// large size leaves kLotes and the other benchmarks' data alone. It cannot fail, hence the unnamed
// error pointer.
bool prepararGrande(const Bench::Parametros& p, QString*)
{
    g_nGrande = p.lotesGrande;
    g_grande = Dxf::Desenho();
    g_grande.camadas = {QStringLiteral("LOTES"), QStringLiteral("NUMEROS")};
    g_lotesGrande.clear();
    for (int i = 0; i < g_nGrande + g_nGrande / 5; ++i) {
        QPointF meio;
        const QPolygonF contorno = contornoDoLote(i, &meio);
        g_grande.polilinhas.append({QStringLiteral("LOTES"), contorno, true});
        // Same rule as in escrever: the first g_nGrande contours get a number and a register
        // entry, and the remaining fifth stays unnumbered.
        if (i < g_nGrande) {
            g_grande.textos.append({QStringLiteral("NUMEROS"), QString::number(i % 999 + 1), meio});
            g_lotesGrande.append({i + 1, QStringLiteral("Q%1").arg(i / 25),
                QString::number(i % 999 + 1), DesenhoLotes::area(contorno)});
        }
    }
    return true;
}

const bool grande = Bench::registrar({
    QStringLiteral("desenho: reconhecerLotes de --lotes-grande lotes, com andamento"),
    prepararGrande,
    [] {
        g_passosVistos = 0;
        const DesenhoLotes::Reconhecimento r
            = DesenhoLotes::reconhecerLotes(g_grande, QStringLiteral("LOTES"),
                QStringLiteral("NUMEROS"), g_lotesGrande, [](qint64 feitos, qint64) {
                    g_passosVistos = feitos;
                    return true;
                });
        int achados = 0;
        for (const DesenhoLotes::LoteNoDesenho& l : r.lotes)
            achados += l.contorno >= 0;
        if (achados != g_nGrande || g_passosVistos <= 0)
            std::fprintf(stderr, "reconhecerLotes achou %d de %d (andamento em %lld)\n", achados,
                g_nGrande, static_cast<long long>(g_passosVistos));
    },
    {},
    {},
    [] {
        // Frees the large drawing and its lots, which would otherwise stay in memory until the
        // program ends.
        g_grande = Dxf::Desenho();
        g_lotesGrande.clear();
    },
    QStringLiteral("menos de 10 s"),
});

} // namespace
