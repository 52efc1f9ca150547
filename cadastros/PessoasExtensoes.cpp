/*
 * Holds one registry for the whole program, which modules fill by name and the person's form reads
 * back as sorted tabs or runs as actions. The tab list is handed out as a copy, so a later
 * registration only shows up in the next call.
 */
#include "PessoasExtensoes.h"

#include <QHash>

#include <algorithm>

namespace PessoasExtensoes {

namespace {

struct Registros
{
    QList<QPair<QString, AbaDaFicha>> abas;
    QHash<QString, Acao> acoes;
};

Registros& registros()
{
    static Registros r;
    return r;
}

} // namespace

void registrarAba(const QString& nome, const AbaDaFicha& aba)
{
    auto& lista = registros().abas;
    // A replaced tab keeps its original place, which decides ties in posicao.
    for (auto& existente : lista) {
        if (existente.first == nome) {
            existente.second = aba;
            return;
        }
    }
    lista.append({nome, aba});
}

void registrarAcao(const QString& nome, const Acao& acao)
{
    registros().acoes.insert(nome, acao);
}

QList<AbaDaFicha> abas()
{
    QList<AbaDaFicha> r;
    for (const auto& par : std::as_const(registros().abas))
        r.append(par.second);
    std::stable_sort(r.begin(), r.end(),
        [](const AbaDaFicha& a, const AbaDaFicha& b) { return a.posicao < b.posicao; });
    return r;
}

bool executar(const QString& nome, QWidget* pai, qint64 idPessoa, const QString& rotulo)
{
    // An unknown name yields an empty std::function, which tests false.
    const Acao acao = registros().acoes.value(nome);
    if (!acao)
        return false;
    acao(pai, idPessoa, rotulo);
    return true;
}

} // namespace PessoasExtensoes
