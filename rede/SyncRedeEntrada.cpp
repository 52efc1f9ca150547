// PROVISÓRIO: ligar a rede e entrar nela chegam com o pedido de entrada.
#include "SyncRede.h"

namespace {

const QString naoPronto = QStringLiteral("Ligar a rede e entrar nela ainda não estão prontos.");

} // namespace

void SyncRede::ligar(const QString&, Fim fim)
{
    fim(false, naoPronto);
}

void SyncRede::pedirEntrada(const QString&, const QString&, Fim fim)
{
    fim(false, naoPronto);
}

void SyncRede::consultarPedido(FimPedido fim)
{
    fim(Falha, naoPronto);
}

void SyncRede::concluirEntrada(const QJsonObject&, FimPedido fim)
{
    fim(Falha, naoPronto);
}

void SyncRede::gravarEntrada(
    const QString&, const QString&, const QByteArray&, const QJsonObject&, Fim fim)
{
    fim(false, naoPronto);
}

void SyncRede::entrarComSenha(const QString&, const QString&, bool, const QString&, bool, Fim fim)
{
    fim(false, naoPronto);
}

QString SyncRede::codigoVerificacao(const QByteArray&, const QString&)
{
    return QString();
}

bool SyncRede::temPedido()
{
    return !valorEstado(QStringLiteral("pedido_id")).isEmpty();
}

void SyncRede::limparPedido() { }
