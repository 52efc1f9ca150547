#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>

class QNetworkAccessManager;

// Cliente do serviço de recebimentos da Orvalis (/v1/recebimentos/...). Não
// faz rede: cada pedido sai pelo transporte da configuração, preenchida uma vez
// na partida, e a resposta vira um Resultado para o callback de quem chamou.
namespace OrvalisRecebimentos {

// status HTTP (0 sem resposta), objeto JSON da resposta, texto do erro de rede.
using Resposta = std::function<void(int status, const QJsonObject& json, const QString& erroRede)>;
using Transporte = std::function<void(QNetworkAccessManager* rede, const QByteArray& verbo,
    const QString& caminho, const QJsonObject* corpo, Resposta resposta)>;
// Texto próprio para uma falha; vazio deixa a tabela do cliente decidir.
using MensagemDeErro = std::function<QString(int status, const QJsonObject& json)>;

struct Configuracao
{
    QString programa;
    QStringList chavesConfiaveis; // SHA-256 (hexadecimal) das chaves do servidor
    Transporte transporte;
    MensagemDeErro mensagemDeErro;
    QString ondeObterAcesso; // de onde vêm o ID e o token, dito a quem não os tem
};

struct Resultado
{
    bool ok = false;
    int status = 0;
    QString erro;
    QString mensagem;
    QJsonObject json;
};

using Retorno = std::function<void(const Resultado& resultado)>;

void configurar(const Configuracao& c);
const Configuracao& configuracao();
// O nome guardado, ou "programa".
QString programa();
// UUID sem chaves, 36 caracteres minúsculos.
QString novaChaveIdempotencia();

void transportar(QNetworkAccessManager* rede, const QByteArray& verbo, const QString& caminho,
    const QJsonObject* corpo, Resposta resposta);
void chamar(QNetworkAccessManager* rede, const QByteArray& verbo, const QString& caminho,
    const QJsonObject* corpo, Retorno retorno);
Resultado montarResultado(int status, const QJsonObject& json, const QString& erroRede);
// O texto para o usuário de uma resposta que falhou.
QString mensagemDoErro(int status, const QJsonObject& json, const QString& erroRede);

// Um identificador como um só trecho do caminho ("/" e "?" codificados; um id
// só de letras, dígitos e "-._~" fica igual).
QString trecho(const QString& id);

void listarBancos(QNetworkAccessManager* rede, Retorno retorno);
void criarCobranca(QNetworkAccessManager* rede, qint64 valorCentavos, const QString& referencia,
    const QString& competencia, const QString& idempotencia, const QString& contaId,
    Retorno retorno, const QJsonObject& encargos);
void consultarCobranca(QNetworkAccessManager* rede, const QString& cobrancaId, Retorno retorno);
void cancelarCobranca(QNetworkAccessManager* rede, const QString& cobrancaId, Retorno retorno);
// ambiente: "sandbox" ou "producao".
void listarContas(QNetworkAccessManager* rede, const QString& ambiente, Retorno retorno);
void removerConta(QNetworkAccessManager* rede, const QString& contaId, Retorno retorno);
void simularPagamento(QNetworkAccessManager* rede, const QString& cobrancaId, Retorno retorno);
void simularDevolucao(
    QNetworkAccessManager* rede, const QString& cobrancaId, qint64 valorCentavos, Retorno retorno);
void buscarPagamentos(QNetworkAccessManager* rede, const QString& desde, Retorno retorno);
void renomearConta(
    QNetworkAccessManager* rede, const QString& contaId, const QString& apelido, Retorno retorno);
void confirmarConta(
    QNetworkAccessManager* rede, const QString& contaId, const QString& codigo, Retorno retorno);

// --- A conta com as credenciais do banco seladas ---
// Cadastra (contaId vazio: POST) ou troca (PUT) a conta de recebimento. O
// certificado (.pfx), a senha e o token do ambiente de teste vão selados para a
// chave pública do servidor, conferida contra as chaves confiáveis.
void enviarConta(QNetworkAccessManager* rede, const QString& contaId, const QString& ambiente,
    bool daEmpresa, const QString& apelido, const QString& banco, const QString& clientId,
    const QString& chavePix, const QByteArray& certificado, const QString& senha,
    const QString& tokenSandbox, Retorno retorno);
// Os três segredos vêm por valor e são apagados aqui.
void selarEEnviar(QNetworkAccessManager* rede, const QByteArray& verbo, const QString& caminho,
    const QJsonObject& corpo, QByteArray certificado, QString senha, QString tokenSandbox,
    Retorno retorno);
// SHA-256 (hexadecimal minúsculo) da chave em base64.
QString impressaoDigital(const QString& chaveBase64);
// Se a impressão é uma das chaves confiáveis (sem diferenciar maiúsculas). Lista vazia: nenhuma.
bool chaveConfiavel(const QString& impressao);
// A caixa selada do texto (apagado aqui) em base64; vazio com `erro`.
QString selar(const QByteArray& chave, QByteArray& texto, QString* erro);

} // namespace OrvalisRecebimentos
