#pragma once

#include "SyncRede.h"

// Ligar a rede neste computador e entrar numa rede que já existe: pelo pedido
// aprovado em outro computador ou com o segredo do backup na nuvem.
class SyncRedeEntrada
{
public:
    explicit SyncRedeEntrada(SyncRede& rede);

    void ligar(const QString& nome, SyncRede::Fim fim);
    void pedirEntrada(const QString& idSistema, const QString& nome, SyncRede::Fim fim);
    void consultarPedido(SyncRede::FimPedido fim);
    void concluirEntrada(const QJsonObject& resposta, SyncRede::FimPedido fim);
    void gravarEntrada(const QString& idSistema, const QString& nome, const QByteArray& chaveDados,
        const QJsonObject& resposta, SyncRede::Fim fim);
    void entrarComSenha(const QString& idSistema, const QString& nome, bool porSenha,
        const QString& segredo, bool assumir, SyncRede::Fim fim);
    static QString codigoVerificacao(const QByteArray& chavePublica, const QString& pedidoId);
    static bool temPedido();
    static void limparPedido();

private:
    void ligarConformeAFoto(qint64 n, bool responsavel, int status, const QJsonObject& json,
        const QString& erro, SyncRede::Fim fim);

    SyncRede& m_rede;
};
