#pragma once

#include "LeituraHttp.h"

#include <QJsonObject>
#include <QString>
#include <QVariantList>
#include <functional>

class QNetworkAccessManager;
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

} // namespace Interno

} // namespace BackupNuvem
