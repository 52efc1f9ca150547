/*
 * Turns the month's data into payout lines, one for each contract and owner, sorted by owner name
 * and then by property. lerMes does the reading in one go; linhasDe then combines each contract
 * with the owners of its property, and linhaDe calculates each share or takes the recorded payout.
 * The public functions differ in scope: the whole month, one contract split by owner, or one
 * contract before the split. A failed read gives an empty result, never a partial one.
 */
#include "Repasses.h"
#include "RepassesLeitura.h"

#include "ConversoesGuardadas.h"
#include "Imoveis.h"
#include "Sql.h"

#include <QCollator>
#include <QDebug>
#include <QLocale>
#include <QSqlRecord>
#include <algorithm>
#include <numeric>
#include <vector>

namespace Repasses {

using namespace Leitura;

namespace {

// Amounts are the contract's values cut to the owner's share. With 100000 cents received, all in
// the base, a 60% share and a 10% fee, the owner has 60000 received and a 6000 fee, leaving 54000
// before discounts and intermediation.
Linha linhaDe(const ContratoMes& c, const Proprietario& p, const Mes& m,
    ConversoesGuardadas::Centesimos& centesimos)
{
    Linha l;
    l.idContrato = c.idContrato;
    // Sem cadastro, não há a quem repassar: a linha fica como a do imóvel sem dono.
    l.idPessoa = p.semCadastro ? 0 : p.idPessoa;
    l.proprietario = p.nome;
    l.imovel = c.imovel;
    l.inquilino = c.inquilino;
    l.taxaPct = c.taxaPct;
    l.percentual = p.percentual;
    l.recebido = parteEm(c.recebido, p.centesimos);
    l.baseTaxa = parteEm(c.baseTaxa, p.centesimos);
    // The fee is taken from the owner's base, already cut to his share, so it must come after
    // baseTaxa.
    l.taxaValor = parteEm(l.baseTaxa, centesimos(c.taxaPct));
    l.descontos = parteEm(c.totalDescontos, p.centesimos);
    l.intermediacao = parteEm(c.intermediacao, p.centesimos);
    l.valor = l.recebido - l.taxaValor - l.descontos - l.intermediacao;
    // 10000 hundredths of a point are 100%, so no entry needs recalculating.
    if (p.centesimos == 10000) {
        // O dono do imóvel inteiro: as entradas do contrato como estão.
        l.entradas = c.entradas;
    } else {
        l.entradas.reserve(c.entradas.size());
        for (Entrada e : c.entradas) {
            e.valor = parteEm(e.valor, p.centesimos);
            l.entradas << e;
        }
    }
    l.itensDesconto.reserve(c.descontos.size());
    for (const Desconto& d : c.descontos)
        l.itensDesconto << qMakePair(d.descricao, parteEm(d.valor, p.centesimos));
    // Keeps the fresh result before a recorded payout replaces valor, so the two can be compared.
    l.valorCalculado = l.valor;
    // The lookup uses p.idPessoa, not l.idPessoa, which was set to 0 for an owner without a
    // record. What was recorded replaces the calculated amounts, while the entries and discount
    // items stay as calculated from the current data.
    const auto g = m.gravados.constFind({c.idContrato, p.idPessoa});
    if (g != m.gravados.constEnd()) {
        l.idRepasse = g->id;
        l.recebido = g->recebido;
        l.baseTaxa = g->baseTaxa;
        l.taxaPct = g->taxaPct;
        l.taxaValor = g->taxaValor;
        l.descontos = g->descontos;
        l.valor = g->valor;
        l.repassadoEm = g->repassadoEm;
        l.forma = g->forma;
        l.observacao = g->observacao;
        l.intermediacao = g->intermediacao;
    }
    return l;
}

// A posição de cada texto na ordem do agrupador; os que ele tem por iguais
// ficam na mesma. A chave de ordenação de cada texto é montada uma vez:
// comparar chaves é bem mais barato que comparar os textos.
QHash<QString, int> posicoes(const QCollator& col, const QStringList& textos)
{
    // As chaves ficam guardadas entre as leituras (a tela recarrega o mês a
    // cada repasse feito, com os mesmos nomes), só para este agrupador.
    struct Guardadas
    {
        QCollator agrupador;
        QHash<QString, qsizetype> indice;
        std::vector<QCollatorSortKey> chaves;
    };
    thread_local Guardadas guardadas;
    // Sort keys can only be compared with keys from a collator with the same settings, so any
    // difference discards them all. The size test keeps the cache from growing without end in a
    // long session.
    if (guardadas.agrupador.locale() != col.locale()
        || guardadas.agrupador.caseSensitivity() != col.caseSensitivity()
        || guardadas.agrupador.numericMode() != col.numericMode()
        || guardadas.agrupador.ignorePunctuation() != col.ignorePunctuation()
        || guardadas.indice.size() > 200000) {
        guardadas.agrupador = col;
        guardadas.indice.clear();
        guardadas.chaves.clear();
    }
    // The reference points into a vector that the next new key may reallocate, so the caller
    // copies it at once.
    auto chaveDe = [&](const QString& t) -> const QCollatorSortKey& {
        auto it = guardadas.indice.constFind(t);
        if (it == guardadas.indice.cend()) {
            guardadas.chaves.push_back(guardadas.agrupador.sortKey(t));
            it = guardadas.indice.insert(t, qsizetype(guardadas.chaves.size()) - 1);
        }
        return guardadas.chaves[*it];
    };
    QHash<QString, int> posicao;
    QStringList distintos;
    std::vector<QCollatorSortKey> chaves;
    for (const QString& t : textos)
        if (!posicao.contains(t)) {
            // The 0 only marks the text as seen; the real position is written after sorting.
            posicao.insert(t, 0);
            distintos << t;
            chaves.push_back(chaveDe(t));
        }
    std::vector<int> ordem(distintos.size());
    std::iota(ordem.begin(), ordem.end(), 0);
    std::sort(ordem.begin(), ordem.end(),
        [&chaves](int a, int b) { return chaves[a].compare(chaves[b]) < 0; });
    // Equal keys share a number: "Ana", "ana" and "Bia", ignoring case, get 0, 0 and 1.
    for (int i = 0, grupo = 0; i < int(ordem.size()); ++i) {
        if (i > 0 && chaves[ordem[i - 1]].compare(chaves[ordem[i]]) != 0)
            ++grupo;
        posicao[distintos[ordem[i]]] = grupo;
    }
    return posicao;
}

QList<Linha> linhasDe(const Mes& m)
{
    // A property without owners still gives one line, with the default 100% share and idPessoa 0,
    // so its money does not vanish from the month.
    static const QList<Proprietario> ninguem = [] {
        Proprietario p;
        p.nome = semProprietario;
        return QList<Proprietario>{p};
    }();
    qsizetype total = 0;
    for (const ContratoMes& c : m.porContrato) {
        const auto donos = m.donos.constFind(c.idImovel);
        total += donos == m.donos.cend() || donos->isEmpty() ? 1 : donos->size();
    }
    QList<Linha> linhas;
    linhas.reserve(total);
    ConversoesGuardadas::Centesimos centesimos;
    for (qint64 id : m.contratos) {
        // The result of the search is used without a test: every id in m.contratos must also be in
        // porContrato.
        const ContratoMes& c = *m.porContrato.constFind(id);
        const auto donos = m.donos.constFind(c.idImovel);
        for (const Proprietario& p : donos == m.donos.cend() || donos->isEmpty() ? ninguem : *donos)
            linhas.append(linhaDe(c, p, m, centesimos));
    }
    // Os nomes dos proprietários são ordenados uma vez pelo agrupador; o
    // imóvel só desempata as linhas de um mesmo nome, comparado ali mesmo
    // (poucas comparações, em vez de uma chave para cada imóvel do mês).
    QCollator col(QLocale(QLocale::Portuguese, QLocale::Brazil));
    col.setCaseSensitivity(Qt::CaseInsensitive);
    QStringList nomes;
    nomes.reserve(linhas.size());
    for (const Linha& l : std::as_const(linhas))
        nomes << l.proprietario;
    const QHash<QString, int> posicaoDoNome = posicoes(col, nomes);
    QList<int> chaves(linhas.size());
    QList<int> ordem(linhas.size());
    for (int i = 0; i < linhas.size(); ++i) {
        chaves[i] = posicaoDoNome.value(linhas[i].proprietario);
        ordem[i] = i;
    }
    // Indices are sorted instead of the lines, which are large to move. Identical property names
    // skip the collator.
    std::sort(ordem.begin(), ordem.end(), [&](int a, int b) {
        if (chaves[a] != chaves[b])
            return chaves[a] < chaves[b];
        const QString& x = linhas[a].imovel;
        const QString& y = linhas[b].imovel;
        return x != y && col.compare(x, y) < 0;
    });
    QList<Linha> ordenadas;
    ordenadas.reserve(linhas.size());
    // The lines are emptied by the move, so linhas must not be used after this loop.
    for (int i : std::as_const(ordem))
        ordenadas << std::move(linhas[i]);
    return ordenadas;
}

} // namespace

QList<Linha> calcularMes(const QString& competencia, bool* ok, QString* erro)
{
    QString falha;
    const Mes m = lerMes(competencia, 0, falha);
    if (falhou(falha, ok, erro))
        return {};
    return linhasDe(m);
}

QList<Linha> linhasDoContrato(
    const QString& competencia, qint64 idContrato, bool* ok, QString* erro)
{
    // Set here because an invalid id returns before falhou, which would otherwise write it.
    if (ok)
        *ok = true;
    if (idContrato <= 0)
        return {};
    QString falha;
    const Mes m = lerMes(competencia, idContrato, falha);
    if (falhou(falha, ok, erro))
        return {};
    return linhasDe(m);
}

ContratoMes calcularContrato(qint64 idContrato, const QString& competencia, bool* ok, QString* erro)
{
    QString falha;
    const Mes m = lerMes(competencia, idContrato, falha);
    if (falhou(falha, ok, erro))
        return {};
    ContratoMes c = m.porContrato.value(idContrato);
    // A contract absent from the month comes back from value() as a default object, recognised by
    // its zero id.
    if (c.idContrato == 0) {
        // Sem nada no mês: só os dados do contrato.
        c.idContrato = idContrato;
        bool leu = false;
        const QList<QSqlRecord> r = Sql::linhas(
            QStringLiteral("SELECT id_imovel, taxa_adm_pct FROM contratos WHERE id = ?"),
            {idContrato}, &leu, &falha);
        if (!leu && falhou(falha, ok, erro))
            return {};
        if (!r.isEmpty()) {
            c.idImovel = r.first().value(0).toLongLong();
            c.taxaPct = r.first().value(1).toDouble();
            c.imovel = Imoveis::descricao(c.idImovel, &leu, &falha);
            if (!leu) {
                qWarning().noquote()
                    << "[Repasses] imóvel do contrato" << idContrato << "não lido:" << falha;
                // Called for its effect on ok and erro, which already reported success above; the
                // prefix guarantees a non-empty failure text.
                falhou(QStringLiteral("o imóvel do contrato: ") + falha, ok, erro);
                return {};
            }
        }
    }
    return c;
}

} // namespace Repasses
