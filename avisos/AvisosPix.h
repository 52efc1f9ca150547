#pragma once

#include <QJsonObject>
#include <QString>
#include <functional>

class QNetworkAccessManager;

// O que os avisos pedem aos recebimentos, num lugar só: a conta da cobrança,
// a cobrança PIX no serviço de pagamento e o PIX copia e cola.
namespace AvisosPix {

struct Conta
{
    QString tipo; // "caixa", "pix" ou "automatica"
    QString contaServidor; // vazio quando a conta não está no serviço
};

// O resultado de uma cobrança pedida ao serviço de pagamento.
struct Resultado
{
    bool ok = false;
    QString erro;
    QString mensagem;
    QJsonObject json;
};

using AoCobrar = std::function<void(const Resultado&)>;

// `ok` false se a conta não foi lida (o aviso de cobrança fica para depois).
Conta contaDaReferencia(const QString& referencia, bool* ok);
void cobrar(QNetworkAccessManager* rede, const QString& referencia, const QString& competencia,
    qint64 valorCentavos, AoCobrar aoCobrar);
// Vazio e ok: a cobrança vai sem PIX; `ok` false: não deu para ler a conta.
QString pixCopiaECola(
    const QString& referencia, const QString& competencia, qint64 valorCentavos, bool* ok);

// Testes: trocam as três peças (vazias voltam às de verdade); uma peça trocada
// sempre lê.
struct Pecas
{
    std::function<Conta(const QString&)> conta;
    std::function<void(QNetworkAccessManager*, const QString&, const QString&, qint64, AoCobrar)>
        cobrar;
    std::function<QString(const QString&, const QString&, qint64)> pix;
};
void definirPecas(const Pecas& pecas);

} // namespace AvisosPix
