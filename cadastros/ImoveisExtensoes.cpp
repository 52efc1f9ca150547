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

Registros& registros()
{
    static Registros r;
    return r;
}

} // namespace

void registrarPainelDoGrupo(const Painel& painel)
{
    QList<Painel>& lista = registros().paineis;
    for (Painel& p : lista) {
        if (p.titulo == painel.titulo) {
            p = painel;
            return;
        }
    }
    lista.append(painel);
}

QList<Painel> paineisDoGrupo()
{
    QList<Painel> r = registros().paineis;
    std::stable_sort(
        r.begin(), r.end(), [](const Painel& a, const Painel& b) { return a.ordem < b.ordem; });
    return r;
}

void registrarGravacaoDoGrupo(const GravacaoDoGrupo& g)
{
    QList<GravacaoDoGrupo>& lista = registros().gravacoes;
    for (GravacaoDoGrupo& existente : lista) {
        if (existente.nome == g.nome) {
            existente = g;
            return;
        }
    }
    lista.append(g);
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
    for (const AberturaDoImovel& a : std::as_const(registros().aberturas))
        if (a(pai, idImovel, idGrupo, editar, mudou))
            return true;
    return false;
}

void registrarAposGravarImovel(const QString& nome, const AposGravarImovel& a)
{
    QList<QPair<QString, AposGravarImovel>>& lista = registros().aposGravar;
    for (QPair<QString, AposGravarImovel>& p : lista) {
        if (p.first == nome) {
            p.second = a;
            return;
        }
    }
    lista.append({nome, a});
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
