#pragma once

#include "SyncRede.h"

// Os computadores da rede e o histórico dela: os pedidos de entrada (anunciados
// uma vez cada), aprovar, recusar, revogar, reativar, trocar o responsável, e
// os eventos de outros computadores que viram aviso (SyncRedeEventos.cpp).
class SyncRedeComputadores
{
public:
    explicit SyncRedeComputadores(SyncRede& rede);

    void conferirPedidos();
    void anunciarPedidos(int status, const QJsonObject& resposta);
    void esquecerPedidoAnunciado(const QString& pedidoId);
    void aprovarPedido(const QString& pedidoId, const QByteArray& chavePublica, SyncRede::Fim fim);
    void recusarPedido(const QString& pedidoId, SyncRede::Fim fim);
    void listarComputadores(
        std::function<void(bool ok, const QJsonArray& computadores, const QString& erro)> fim);
    void revogar(int computador, SyncRede::Fim fim);
    void reativar(int computador, SyncRede::Fim fim);
    void tornarResponsavel(int computador, bool forcar, SyncRede::Fim fim);

    // Eventos (SyncRedeEventos.cpp).
    void listarEventos(qint64 depois,
        std::function<void(bool ok, const QJsonArray& eventos, const QString& erro)> fim);
    void conferirEventos();
    void aplicarEventos(bool ok, const QJsonArray& eventos, const QString& anterior);
    static QString textoDoEvento(const QJsonObject& evento);

private:
    SyncRede& m_rede;
    QStringList m_pedidosAnunciados;
    QDateTime m_ultimaConferencia;
};
