#pragma once

#include "BackupCripto.h"
#include "LeituraHttp.h"

#include <QJsonObject>
#include <QString>
#include <QVariantList>
#include <atomic>
#include <functional>

class QNetworkAccessManager;
class QObject;
class QNetworkReply;
class QNetworkRequest;

// Parte privada do módulo, dividida entre os arquivos BackupNuvem*.cpp.
namespace BackupNuvem {

void enviarChaveiro(QNetworkAccessManager* rede, QJsonObject corpo, bool repetido,
    std::function<void(int versao, const QString& erro)> aoTerminar);
// Roda `sql` na conexão padrão com os valores na ordem; false com o texto do banco.
bool executar(const QString& sql, const QVariantList& valores, QString* erro = nullptr,
    int* linhas = nullptr);

namespace Interno {

// Limites de tempo: pedidos JSON, e a espera sem bytes de um arquivo.
inline constexpr int limitePedidoMs = 60000;
inline constexpr int limiteArquivoMs = 120000;
// As respostas JSON do serviço de backup: até 4 MB, em no máximo 5 minutos.
inline constexpr LeituraHttp::Limites limitesJson{qint64(4) << 20, 5 * 60 * 1000};
// O download de uma versão: 6 horas bastam para um backup de 4 GB numa linha de
// 1,6 Mbit/s; nenhum passa de 16 GB.
inline constexpr LeituraHttp::Limites limitesDownload{qint64(16) << 30, 6 * 60 * 60 * 1000};

QNetworkRequest pedido(const QString& caminho, const QString& token);
// Status da resposta (0 quando não chegou resposta HTTP inteira).
int statusDe(QNetworkReply* r);
// Ponto de parada dos testes: com VINDARA_TESTE, o processo se mata aqui
// quando VINDARA_TESTE_PARAR_EM tem este nome.
void pontoDeParada(const char* nome);
QString pastaDoBanco();

// Roda `trabalho` numa thread própria (sem a conexão padrão do banco) e depois
// `depois` na thread de `contexto`, com a janela respondendo no meio. Se
// `contexto` é destruído antes, `parar` fica true, a destruição espera o
// trabalho acabar e `depois` não roda.
void emSegundoPlano(QObject* contexto, std::function<void(const std::atomic<bool>& parar)> trabalho,
    std::function<void()> depois);
// Na thread do trabalho do envio, entre a impressão e a cifragem.
void passoNoTrabalho();
// BackupCripto::chaveDaSenha (o Argon2id leva segundos) numa thread do pool,
// com a chave entregue a `aoTerminar` na thread de `contexto` (vazio: a do
// programa). Destruído o contexto antes, nada é entregue e ninguém espera.
void chaveDaSenhaAoFundo(QObject* contexto, const QString& senha,
    const BackupCripto::Parametros& parametros,
    std::function<void(const QByteArray& mestra)> aoTerminar);

} // namespace Interno

} // namespace BackupNuvem
