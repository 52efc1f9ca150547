#pragma once

#include <QJsonObject>
#include <QString>
#include <functional>

class QNetworkAccessManager;

// Busca de endereço pelo CEP no serviço de CEP (GET <base>/ws/<8 dígitos>/json/).
// A base vem de VINDARA_CEP_URL (padrão: o serviço público).
namespace Cep {

// Limite de espera de uma busca (15 s); passado ele, a busca conta como
// "não achou". definirLimite troca o limite (testes).
int limiteMs();
void definirLimite(int ms);

QString urlBase();
// Só os dígitos do CEP.
QString digitos(const QString& cep);
// `retorno` roda uma vez só, na thread da interface: com o objeto da resposta
// quando veio um endereço, com um objeto vazio em qualquer outro caso (CEP sem
// 8 dígitos, erro de rede, tempo esgotado, resposta que não é JSON, "erro").
void buscar(QNetworkAccessManager* rede, const QString& cep,
    std::function<void(const QJsonObject&)> retorno);

} // namespace Cep
