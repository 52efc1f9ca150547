#pragma once

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <atomic>
#include <functional>

// Peças do cliente que a emissão e o cancelamento dividem; fora do cabeçalho público.
namespace OrvalisNfse::Interno {

// Gerenciador de rede de uma operação só; conta os vivos para se ver que cada
// operação solta o seu.
class Rede : public QNetworkAccessManager
{
public:
    Rede();
    ~Rede() override;
    static int vivos();

private:
    static std::atomic<int> s_vivos;
};

// Status HTTP da resposta; 0 quando nenhum chegou; kCertificadoRecusado quando a
// conexão segura foi recusada por causa do certificado do cliente;
// kSemCertificado quando ela foi encerrada e o pedido não levava certificado.
int status(const QNetworkReply* resposta);
// A conexão segura terminou com um alerta do servidor sobre o certificado do cliente.
bool certificadoRecusado(const QNetworkReply* resposta);
// O pedido saiu sem certificado e o servidor encerrou a conexão já aberta (no
// aperto de mão ou logo depois, com ou sem alerta).
bool semCertificado(const QNetworkReply* resposta);
// Corpo da resposta; vazio quando ela foi abortada (limite de tempo, tamanho) e já fechou.
QByteArray corpo(QNetworkReply* resposta);
// Os limites da leitura de uma resposta da Sefin; logo depois de enviar o pedido.
void limitar(QNetworkReply* resposta);

// Embrulha o retorno de quem chamou: agenda a remoção do gerenciador e não
// chama nada se o dono dado já foi destruído.
template <typename... Args>
std::function<void(Args...)> guardado(
    QObject* dono, QNetworkAccessManager* rede, std::function<void(Args...)> retorno)
{
    const bool temDono = dono != nullptr;
    QPointer<QObject> fraco(dono);
    QPointer<QNetworkAccessManager> r(rede);
    return [temDono, fraco, r, retorno = std::move(retorno)](Args... args) {
        if (r)
            r->deleteLater();
        if (temDono && !fraco)
            return;
        if (!retorno)
            return;
        retorno(args...);
    };
}

} // namespace OrvalisNfse::Interno
