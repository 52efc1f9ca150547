#pragma once

// Peças comuns das rotas da rede do escritório (RotasRede*.cpp): as chaves do
// estado, o relógio do serviço, o computador do pedido e o registro de eventos.
#include "Simulador.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

namespace RedeSimulada {

Simulador::Resposta erro(int status, const QString& codigo);
// "rede/<ID>/<nome>"
QString chave(const QString& id, const char* nome);
QDateTime agora(Simulador& s);
qint64 computadorDo(
    Simulador& s, const QString& id, const Simulador::Pedido& p, Simulador::Resposta* recusa);
void registrarEvento(
    Simulador& s, const QString& id, const QString& acao, qint64 computador, qint64 alvo = 0);
bool ehResponsavel(Simulador& s, const QString& id, qint64 n);
// Arquivos guardados pelo serviço, numa pasta temporária do processo.
bool gravar(const QString& nome, const QByteArray& dados);
QByteArray ler(const QString& nome);
QString sha(const QByteArray& dados);

// Rota que exige o token de um escritório: recebe o ID do escritório.
template <typename Rota> Simulador::Rota comToken(Simulador* sim, Rota rota)
{
    return [sim, rota](const Simulador::Pedido& p, const QStringList& capturas) {
        const QString id = sim->escritorioDoToken(p);
        if (id.isEmpty())
            return erro(401, QStringLiteral("token_invalido"));
        return rota(id, p, capturas);
    };
}

// Rota que exige, além do token, um computador registrado e não revogado.
template <typename Rota> Simulador::Rota comComputador(Simulador* sim, Rota rota)
{
    return comToken(
        sim, [sim, rota](const QString& id, const Simulador::Pedido& p, const QStringList& c) {
            Simulador::Resposta recusa;
            const qint64 n = computadorDo(*sim, id, p, &recusa);
            if (n <= 0)
                return recusa;
            return rota(id, n, p, c);
        });
}

} // namespace RedeSimulada
