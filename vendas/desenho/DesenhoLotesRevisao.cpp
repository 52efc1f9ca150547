// A revisão do que o reconhecimento achou: a ordem das linhas, os contornos
// que cada lote oferece e o resumo acima da tabela.
#include "DesenhoLotes.h"

#include <QHash>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace DesenhoLotes {

namespace {

int numeroInteiro(const QString& lote)
{
    bool ok = false;
    const int n = lote.toInt(&ok);
    return ok ? n : 0;
}

QString numeroBr(double v)
{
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
                if (c != 0)
                    return c < 0;
                return a.quadra < b.quadra;
            }
            const int na = numeroInteiro(a.lote);
            const int nb = numeroInteiro(b.lote);
            if (na != nb)
                return na < nb;
            return a.lote < b.lote;
        });
}

bool precisaAtencao(const LoteNoDesenho& lote, int escolha)
{
    return escolha < 0 || lote.como == 3 || lote.como == 4;
}

QList<int> ordemDaTabela(const Reconhecimento& r, const QList<int>& escolha)
{
    QList<int> primeiro;
    QList<int> depois;
    for (int i = 0; i < r.lotes.size(); ++i)
        (precisaAtencao(r.lotes[i], escolha.value(i, -1)) ? primeiro : depois).append(i);
    return primeiro + depois;
}

QList<int> candidatos(const QList<Contorno>& contornos, const LoteNoDesenho& lote, int atual)
{
    const QString numero = lote.lote.trimmed().toUpper();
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
    QList<Chave> chaves;
    chaves.reserve(contornos.size());
    for (int i = 0; i < contornos.size(); ++i) {
        double d = lote.area > 0 ? std::abs(contornos[i].area - lote.area) / lote.area : 0;
        if (std::isnan(d))
            d = std::numeric_limits<double>::infinity();
        chaves.append({contornos[i].numero != numero, d, i});
    }
    // Só os 12 melhores saem ordenados: a tabela inteira faz isto em cada linha.
    const qsizetype n = std::min<qsizetype>(maxCandidatos, chaves.size());
    std::partial_sort(chaves.begin(), chaves.begin() + n, chaves.end());
    QList<int> r;
    for (qsizetype i = 0; i < n; ++i)
        r.append(chaves[i].indice);
    if (atual >= 0 && !r.contains(atual))
        r.prepend(atual);
    return r;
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
        if (!aMao.value(i, false) && (como == 3 || como == 4))
            ++s.paraConferir;
        if (++vezes[c] == 2)
            ++s.conflitos;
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
