/*
 * Keeps, for the whole process, the panels and functions that other modules register for groups
 * and imóveis, and returns or runs them when asked. All of it lives in one shared object with no
 * locking, so registration has to come before use.
 */
#include "ImoveisExtensoes.h"

#include <algorithm>

namespace ImoveisExtensoes {

namespace {

struct Registros
{
    QList<Painel> paineis;
    QList<GravacaoDoGrupo> gravacoes;
    QList<AberturaDoImovel> aberturas;
    QList<QPair<QString, AposGravarImovel>> aposGravar;
    Lotes lotes;
};

// The object is created on first call, so a registration made during static initialization already
// finds it ready.
Registros& registros()
{
    static Registros r;
    return r;
}

// Registrar de novo com o mesmo nome troca o anterior, no mesmo lugar.
template <typename T, typename Nome>
void trocarOuAcrescentar(QList<T>& lista, const T& novo, Nome nome)
{
    // With A, B and C registered, a new B gives A, new B, C, so the order of execution does not
    // change.
    for (T& existente : lista) {
        if (nome(existente) == nome(novo)) {
            existente = novo;
            return;
        }
    }
    lista.append(novo);
}

} // namespace

void registrarPainelDoGrupo(const Painel& painel)
{
    trocarOuAcrescentar(registros().paineis, painel, [](const Painel& p) { return p.titulo; });
}

QList<Painel> paineisDoGrupo()
{
    QList<Painel> r = registros().paineis;
    // Sorts a copy; panels with equal ordem stay in registration order.
    std::stable_sort(
        r.begin(), r.end(), [](const Painel& a, const Painel& b) { return a.ordem < b.ordem; });
    return r;
}

void registrarGravacaoDoGrupo(const GravacaoDoGrupo& g)
{
    trocarOuAcrescentar(registros().gravacoes, g, [](const GravacaoDoGrupo& x) { return x.nome; });
}

QList<GravacaoDoGrupo> gravacoesDoGrupo()
{
    return registros().gravacoes;
}

void registrarAberturaDoImovel(const AberturaDoImovel& a)
{
    registros().aberturas.append(a);
}

bool abrirDeOutroJeito(QWidget* pai, qint64 idImovel, qint64 idGrupo, bool editar, bool* mudou)
{
    // Asks in registration order, and the first to return true ends the search.
    for (const AberturaDoImovel& a : std::as_const(registros().aberturas))
        if (a(pai, idImovel, idGrupo, editar, mudou))
            return true;
    return false;
}

void registrarAposGravarImovel(const QString& nome, const AposGravarImovel& a)
{
    trocarOuAcrescentar(registros().aposGravar, qMakePair(nome, a),
        [](const QPair<QString, AposGravarImovel>& p) { return p.first; });
}

void aposGravarImovel(QWidget* pai, qint64 idImovel)
{
    for (const QPair<QString, AposGravarImovel>& p : std::as_const(registros().aposGravar))
        p.second(pai, idImovel);
}

void registrarLotes(const Lotes& l)
{
    registros().lotes = l;
}

Lotes lotes()
{
    return registros().lotes;
}

void limparRegistros()
{
    registros() = {};
}

} // namespace ImoveisExtensoes
