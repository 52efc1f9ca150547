// A revisão do que o reconhecimento achou: a ordem das linhas, os contornos
// que cada lote oferece e o resumo acima da tabela.
#include "DesenhoLotes.h"

#include <QHash>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace DesenhoLotes {

namespace {

// Text that is not a whole number, such as "12A", or one too large for an int, gives 0, so it ties
// with a real 0 and comes before the positive numbers when sorted.
int numeroInteiro(const QString& lote)
{
    bool ok = false;
    const int n = lote.toInt(&ok);
    return ok ? n : 0;
}

QString numeroBr(double v)
{
    // The locale is fixed rather than taken from the system: 1234.5 comes out as "1.234,50" on
    // every machine. Being static, it is built only once.
    static const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    return br.toString(v, 'f', 2);
}

} // namespace

void ordenarLotes(QList<LoteCadastrado>& lotes)
{
    std::stable_sort(
        lotes.begin(), lotes.end(), [](const LoteCadastrado& a, const LoteCadastrado& b) {
            if (a.quadra != b.quadra) {
                const int c = QString::localeAwareCompare(a.quadra, b.quadra);
                // The locale comparison may return 0 for strings that still differ; the plain
                // comparison below then decides, so two distinct quadras never count as equal and
                // their lots do not interleave.
                if (c != 0)
                    return c < 0;
                return a.quadra < b.quadra;
            }
            const int na = numeroInteiro(a.lote);
            const int nb = numeroInteiro(b.lote);
            if (na != nb)
                return na < nb;
            // Reached when the integers tie: "7" and "07", or two lots whose text is not a number.
            // Comparing integers first is what puts "2" before "10".
            return a.lote < b.lote;
        });
}

// Besides a lot with no contour, this catches the weaker matches of the recognition: 3 was matched
// by area alone, 4 by number with an area up to 5% off.
bool precisaAtencao(const LoteNoDesenho& lote, int escolha)
{
    return escolha < 0 || lote.como == 3 || lote.como == 4;
}

QList<int> ordemDaTabela(const Reconhecimento& r, const QList<int>& escolha)
{
    QList<int> primeiro;
    QList<int> depois;
    // An `escolha` shorter than the lots reads as -1, that is, no contour. Indices are appended in
    // ascending order, so each half keeps the order of `r.lotes`.
    for (int i = 0; i < r.lotes.size(); ++i)
        (precisaAtencao(r.lotes[i], escolha.value(i, -1)) ? primeiro : depois).append(i);
    return primeiro + depois;
}

namespace {

// Sort key of a contour offered to a lot: the same number beats any area, then the smaller
// relative difference, then the lower index. With the index as last resort, different contours
// never tie and the result is repeatable.
struct Chave
{
    bool outroNumero;
    double diferenca;
    int indice;
    bool operator<(const Chave& o) const
    {
        if (outroNumero != o.outroNumero)
            return !outroNumero;
        if (diferenca != o.diferenca)
            return diferenca < o.diferenca;
        return indice < o.indice;
    }
};

double diferencaDeArea(const Contorno& c, const LoteNoDesenho& lote)
{
    const double d = lote.area > 0 ? std::abs(c.area - lote.area) / lote.area : 0;
    // A NaN would make every comparison in Chave false and break the ordering, so it becomes
    // infinity and goes last among contours with the same number status. For a lot of 200 and a
    // contour of 210, the result is 0.05.
    return std::isnan(d) ? std::numeric_limits<double>::infinity() : d;
}

// Os `n` melhores das chaves, ordenados, com o `atual` na frente quando falta.
QList<int> melhores(QList<Chave>& chaves, int atual)
{
    const qsizetype n = std::min<qsizetype>(maxCandidatos, chaves.size());
    std::partial_sort(chaves.begin(), chaves.begin() + n, chaves.end());
    QList<int> r;
    for (qsizetype i = 0; i < n; ++i)
        r.append(chaves[i].indice);
    // The current choice must stay in the list even when it ranks too low, so the result may hold
    // one item more than maxCandidatos. If it is already there, it keeps its place.
    if (atual >= 0 && !r.contains(atual))
        r.prepend(atual);
    return r;
}

} // namespace

Candidatos::Candidatos(const QList<Contorno>& contornos)
    : m_contornos(contornos)
{
    for (int i = 0; i < contornos.size(); ++i) {
        // NaN areas stay out of the sorted lists, since neither std::sort nor the binary searches
        // in doLote work with values that have no order.
        if (std::isnan(contornos[i].area)) {
            m_semArea.push_back(i);
            continue;
        }
        m_porArea.push_back(i);
        m_porNumero[contornos[i].numero].push_back(i);
    }
    // Ties in area go by index; doLote relies on this to take the lowest indices first from a run
    // of equal areas.
    auto pelaArea = [this](int x, int y) {
        const double ax = m_contornos[x].area, ay = m_contornos[y].area;
        return ax != ay ? ax < ay : x < y;
    };
    std::sort(m_porArea.begin(), m_porArea.end(), pelaArea);
    for (auto it = m_porNumero.begin(); it != m_porNumero.end(); ++it)
        std::sort(it->begin(), it->end(), pelaArea);
}

QList<int> Candidatos::doLote(const LoteNoDesenho& lote, int atual) const
{
    const QString numero = lote.lote.trimmed().toUpper();
    QList<Chave> chaves;
    auto chave = [&](int i) {
        chaves.append({m_contornos[i].numero != numero, diferencaDeArea(m_contornos[i], lote), i});
    };
    // Written as a negation so that a NaN area also enters here, along with zero and negative
    // ones.
    if (!(lote.area > 0) || !std::isfinite(lote.area)) {
        // Sem área que sirva, todas as diferenças são iguais: vale o índice.
        for (int i = 0; i < m_contornos.size(); ++i)
            chave(i);
        return melhores(chaves, atual);
    }
    // Os mais perto da área de cada lado na lista ordenada (pela área e pelo
    // índice). À direita os primeiros já ganham os empates; à esquerda, cada
    // área é tomada do começo, pelos menores índices.
    auto colher = [&](const std::vector<int>& lista, bool pularMesmoNumero) {
        auto areaDe = [this](int i) { return m_contornos[i].area; };
        const auto meio = std::lower_bound(
            lista.begin(), lista.end(), lote.area, [&](int i, double a) { return areaDe(i) < a; });
        auto serve = [&](int i) { return !pularMesmoNumero || m_contornos[i].numero != numero; };
        int tomados = 0;
        // Taking maxCandidatos from each side is enough: the final list holds no more than that,
        // and anything further out on the same side loses to those already taken.
        for (auto it = meio; it != lista.end() && tomados < maxCandidatos; ++it)
            if (serve(*it)) {
                chave(*it);
                ++tomados;
            }
        tomados = 0;
        for (auto fim = meio; fim != lista.begin() && tomados < maxCandidatos;) {
            const double a = areaDe(*(fim - 1));
            // Goes back to the start of the run that has area `a`. If indices 3, 5 and 9 share
            // that area and one place is left, 3 is taken, whereas walking backwards would give 9.
            // The run has at least one item, so `fim` always moves and the loop ends.
            const auto comeco = std::lower_bound(
                lista.begin(), fim, a, [&](int i, double x) { return areaDe(i) < x; });
            int daArea = 0;
            for (auto it = comeco; it != fim && tomados + daArea < maxCandidatos; ++it)
                if (serve(*it)) {
                    chave(*it);
                    ++daArea;
                }
            tomados += daArea;
            fim = comeco;
        }
    };
    const auto mesmo = m_porNumero.constFind(numero);
    if (mesmo != m_porNumero.constEnd())
        colher(*mesmo, false);
    // Contours with another number matter only when those with the same number cannot fill the
    // list. Skipping the same number here keeps a contour from being added twice.
    if (mesmo == m_porNumero.constEnd() || qsizetype(mesmo->size()) < maxCandidatos)
        colher(m_porArea, true);
    // These are in neither sorted list, so they are added directly. Their difference is infinite,
    // yet one with the lot's number still comes before those with other numbers.
    for (const int i : m_semArea)
        chave(i);
    return melhores(chaves, atual);
}

QList<int> candidatos(const QList<Contorno>& contornos, const LoteNoDesenho& lote, int atual)
{
    // Indexes and sorts all contours for a single query; to ask about many lots, build one
    // Candidatos and call doLote on it repeatedly.
    return Candidatos(contornos).doLote(lote, atual);
}

QString textoArea(double metros2)
{
    return numeroBr(metros2) + QStringLiteral(" m²");
}

QString textoComprimento(double metros)
{
    return numeroBr(metros) + QStringLiteral(" m");
}

Resumo contarResumo(const Reconhecimento& r, const QList<int>& escolha, const QList<bool>& aMao,
    bool comEixos, const std::function<bool(int)>& frenteFundosOk)
{
    Resumo s;
    s.total = int(r.lotes.size());
    QHash<int, int> vezes;
    for (int i = 0; i < r.lotes.size(); ++i) {
        const int c = escolha.value(i, -1);
        if (c < 0)
            continue;
        ++s.achados;
        const int como = r.lotes[i].como;
        // A contour chosen by hand no longer needs checking, whatever `como` the recognition left
        // on the lot.
        if (!aMao.value(i, false) && (como == 3 || como == 4))
            ++s.paraConferir;
        // Counts the contour only at its second use: one chosen by three lots is still one
        // conflict.
        if (++vezes[c] == 2)
            ++s.conflitos;
        // `frenteFundosOk` receives the contour index, not the lot's, and is called only with
        // `comEixos`, so it may be empty otherwise.
        if (comEixos && frenteFundosOk(c))
            ++s.comFrenteFundos;
    }
    return s;
}

QString textoResumo(
    const Resumo& s, const Reconhecimento& r, bool comEixos, bool gravarFrenteFundos)
{
    QString t = QStringLiteral("<b>%1 de %2 lotes</b> com o contorno do desenho.")
                    .arg(s.achados)
                    .arg(s.total);
    if (s.paraConferir > 0)
        t += QStringLiteral(" %1 para conferir (⚠).").arg(s.paraConferir);
    if (s.achados < s.total)
        t += QStringLiteral(" %1 sem contorno.").arg(s.total - s.achados);
    if (comEixos)
        t += QStringLiteral("<br>Frente e fundos: <b>%1</b> lote(s) do meio da quadra%2; os outros "
                            "(esquinas, lotes irregulares) ficam para preencher na ficha do lote.")
                 .arg(QString::number(s.comFrenteFundos),
                     gravarFrenteFundos ? QString() : QStringLiteral(" (não serão gravados)"));
    t += QStringLiteral(
        "<br><span style='color:gray'>Na camada: %1 contornos fechados e %2 números")
             .arg(r.fechadosNaCamada)
             .arg(r.numerosNaCamada);
    if (r.contornosComDoisNumeros > 0)
        t += QStringLiteral("; %1 contorno(s) com dois números dentro (falta a divisa entre dois "
                            "lotes no desenho)")
                 .arg(r.contornosComDoisNumeros);
    t += QStringLiteral(".</span>");
    if (s.conflitos > 0)
        t += QStringLiteral("<br>⚠ <b>%1 contorno(s) escolhido(s) para mais de um lote.</b> Cada "
                            "contorno só pode ir para um lote.")
                 .arg(s.conflitos);
    // Requires closed contours in the layer, so this warning and the next one never appear
    // together.
    if (s.achados == 0 && r.fechadosNaCamada > 0)
        t += QStringLiteral(
            "<br>⚠ Nenhum lote identificado nesta camada. Confira as camadas acima. Se o desenho "
            "tiver os lotes só como linhas soltas (e não um contorno fechado por lote), peça ao "
            "topógrafo o desenho com cada lote como uma polilinha fechada.");
    if (r.fechadosNaCamada == 0)
        t += QStringLiteral(
            "<br>⚠ Esta camada não tem contornos fechados. Escolha outra camada, ou "
            "peça ao topógrafo o desenho com cada lote como uma polilinha fechada.");
    return t;
}

} // namespace DesenhoLotes
