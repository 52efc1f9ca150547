/*
 * Keeps the hooks that other subsystems register for contracts, and runs them when the contract
 * code asks. All registrations live in one process-wide Registros, reached through registros().
 * Named hooks run in registration order, while actions are sorted by `ordem`.
 */
#include "ContratosExtensoes.h"

#include <algorithm>

namespace ContratosExtensoes {

namespace {

template <typename T> using Nomeados = QList<QPair<QString, T>>;

struct Registros
{
    QList<Acao> acoes;
    Nomeados<DebitosDaSaida> debitos;
    Nomeados<AposGravar> aposGravar;
    Nomeados<AoEncerrar> aoEncerrar;
};

// Built on the first call, so registration works even during static initialisation.
Registros& registros()
{
    static Registros r;
    return r;
}

template <typename T> void trocarOuAcrescentar(Nomeados<T>& lista, const QString& nome, const T& t)
{
    // Replacing in place keeps the position: registering B again in A, B, C leaves it second.
    for (auto& par : lista) {
        if (par.first == nome) {
            par.second = t;
            return;
        }
    }
    lista.append({nome, t});
}

} // namespace

void registrarAcao(const Acao& acao)
{
    QList<Acao>& lista = registros().acoes;
    // Unlike the named hooks, a replaced action moves to the end before sorting. The stable sort
    // keeps arrival order among equals, so it lands after others with the same `ordem`.
    lista.removeIf([&](const Acao& a) { return a.texto == acao.texto; });
    lista.append(acao);
    std::stable_sort(
        lista.begin(), lista.end(), [](const Acao& a, const Acao& b) { return a.ordem < b.ordem; });
}

QList<Acao> acoes()
{
    return registros().acoes;
}

void registrarDebitosDaSaida(const QString& nome, const DebitosDaSaida& debitos)
{
    trocarOuAcrescentar(registros().debitos, nome, debitos);
}

bool debitosDaSaida(qint64 idContrato, QList<Debito>* debitos, QString* erro)
{
    debitos->clear();
    for (const auto& par : registros().debitos) {
        // Each source fills its own list, which is added only on success.
        QList<Debito> deste;
        // Calling an empty std::function throws, so empty hooks are skipped.
        if (!par.second)
            continue;
        if (!par.second(idContrato, &deste, erro)) {
            debitos->clear();
            return false;
        }
        *debitos += deste;
    }
    return true;
}

void registrarAposGravar(const QString& nome, const AposGravar& a)
{
    trocarOuAcrescentar(registros().aposGravar, nome, a);
}

void aposGravar(QWidget* pai, qint64 idContrato, qint64 idImovel, bool novo)
{
    // Uma cópia: um gancho pode registrar outro.
    const Nomeados<AposGravar> lista = registros().aposGravar;
    for (const auto& par : lista) {
        if (par.second)
            par.second(pai, idContrato, idImovel, novo);
    }
}

void registrarAoEncerrar(const QString& nome, const AoEncerrar& a)
{
    trocarOuAcrescentar(registros().aoEncerrar, nome, a);
}

void aoEncerrar(qint64 idContrato)
{
    // Walks a copy; a hook registered meanwhile runs only from the next call.
    const Nomeados<AoEncerrar> lista = registros().aoEncerrar;
    for (const auto& par : lista) {
        if (par.second)
            par.second(idContrato);
    }
}

void limparRegistros()
{
    registros() = Registros{};
}

} // namespace ContratosExtensoes
