#pragma once

#include "ConsultaCredito.h"
#include "ConsultaCreditoTelas.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A consulta de crédito do Vindara: a configuração (credito_config, linha 1),
// o histórico (credito_consultas, só inserções, com a resposta do birô
// comprimida) e a pessoa a consultar. Nenhuma caixa aqui.
namespace Credito {

// A configuração gravada (vazia, em treinamento, sem linha). `ok` false (e
// `erro`) quando a leitura falhou.
ConsultaCredito::Config carregarConfigCredito(bool* ok, QString* erro);
bool salvarConfigCredito(const ConsultaCredito::Config& config, QString* erro = nullptr);

// O id novo, 0 com o erro do banco.
qint64 gravarConsulta(
    const ConsultaCredito::Consulta& consulta, const QByteArray& resposta, QString* erro = nullptr);
// `id` 0 quando não achou; a resposta guardada, decodificada, em `resposta`.
// `ok` false (e `erro`) quando a leitura falhou.
ConsultaCredito::Consulta consultaPorId(qint64 id, QByteArray* resposta, bool* ok, QString* erro);
// Da mais nova à mais velha (no mesmo instante, o id maior primeiro); `ok`
// false se a leitura falhou.
QList<ConsultaCredito::Consulta> consultasDaPessoa(qint64 idPessoa, bool* ok);
// Nome, documento e tipo da pessoa; vazio sem a pessoa. `ok` false (e `erro`)
// quando a leitura falhou.
ConsultaCreditoTelas::Alvo alvoDaPessoa(qint64 idPessoa, bool* ok, QString* erro);

// A resposta como fica na coluna: qCompress nível 9 e Base64; e a volta
// (vazio se o texto estiver estragado).
QString codificarResposta(const QByteArray& resposta);
QByteArray decodificarResposta(const QString& texto);

// Os endereços do birô, das configurações do escritório (os marcadores .invalid
// quando não há), entregues ao módulo. false (com o motivo em `erro`, e o
// módulo como estava) quando as configurações não foram lidas.
bool configurarServico(QString* erro);

// A aba "Crédito" da ficha da pessoa. No início do programa.
void registrarNosCadastros();

} // namespace Credito
