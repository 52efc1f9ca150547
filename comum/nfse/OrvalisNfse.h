#pragma once

#include "NfseCore.h"
#include "Relogio.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QString>
#include <functional>
#include <memory>

class QNetworkReply;
class QObject;

// Cliente do serviço nacional da NFS-e, lado Qt: textos do módulo, o
// certificado A1, as requisições (HTTPS com o certificado do cliente), a
// emissão, o cancelamento, o download da nota e o teste do certificado.
namespace OrvalisNfse {

struct Textos
{
    QString programa = QStringLiteral("programa");
    QString ondeConfigurar = QStringLiteral("na configuração da nota");
    QString dicaArquivo;
    QString deQuemEmite = QStringLiteral("de quem emite a nota.");
    QString versaoAplicativo;
};

void configurar(const Textos& textos);
const Textos& textos();

// Endereços do serviço nacional (sem esquema nem caminho) e o limite de uma
// transferência parada. VINDARA_NFSE_URL (esquema, host e porta, com um
// prefixo de caminho se quiser) vale por cima dos dois hosts da Sefin.
struct Servidores
{
    QString hostProducao = QStringLiteral("sefin.nfse.gov.br");
    QString hostRestrita = QStringLiteral("sefin.producaorestrita.nfse.gov.br");
    QString hostConsulta = QStringLiteral("www.nfse.gov.br");
    QString hostPortal = QStringLiteral("www.nfse.gov.br");
    int limiteMs = 90000;
};

void configurarServidores(const Servidores& servidores);
const Servidores& servidores();

// Abre o .pfx com a senha: só devolve um certificado que pode assinar, dentro
// da validade e com o CNPJ/CPF de quem o tem. Nulo, com `erro`, em qualquer falha.
std::shared_ptr<NfseCore::Certificado> abrirCertificado(
    const QString& arquivo, const QString& senha, QString& erro);

// Certificado de cliente (e sua cadeia) para as requisições ao serviço nacional;
// VINDARA_NFSE_AC (um PEM) soma uma AC às do sistema, a do simulador local.
QSslConfiguration configuracaoTls(const NfseCore::Certificado& certificado);

// ---- Requisições e miúdos comuns ----

QString urlBase(const QString& ambiente);
QString nomeAmbiente(const QString& ambiente);
QNetworkRequest montarRequisicao(const QString& endereco, const NfseCore::Certificado& certificado);
// O "status" de um pedido que a Sefin recusou já na conexão segura, por causa
// do certificado do cliente: nada do pedido chegou lá, e repetir não adianta.
inline constexpr int kCertificadoRecusado = -1;
// O de um pedido que saiu sem certificado nenhum e que a Sefin (que só atende
// quem mostra o seu) encerrou na conexão segura: também nada chegou lá.
inline constexpr int kSemCertificado = -2;
// A Sefin recusou na conexão segura, antes do pedido: repetir não adianta.
inline constexpr bool recusadoNaConexao(int status)
{
    return status == kCertificadoRecusado || status == kSemCertificado;
}
QString mensagemErroHttp(int status, const QString& erroRede);
QString mensagemErroHttp(const QNetworkReply* resposta, int status);
QString dataHoraComFuso(const QDateTime& momento = Relogio::agora());
QString dataCompetencia(const QString& competencia, const QDate& hoje = Relogio::hoje());
QString soLetrasEDigitos(const QString& texto);
QString formatarValor(double valor);
QJsonValue campo(const QJsonObject& objeto, const QString& chave);
QString errosDaResposta(const QJsonObject& objeto, const QString& chave);
QString limparTexto(const QString& texto, bool manterLinhas, int maximo);
// Os 50 dígitos da chave de acesso (separadores de fora, como o núcleo aceita, saem).
QString chaveNormalizada(const QString& chave);
// Exatamente os 50 algarismos de uma chave de acesso.
bool chaveValida(const QString& chave);
// O base64 do gzip de um XML bem formado, dentro do tamanho de uma nota, que
// traz `chave` (se dada); `motivo` diz o que falhou.
bool xmlInteiro(const QString& base64, const QString& chave, QString* motivo);
QString linkConsultaPublica(const QString& chave);
QByteArray gzip(const QByteArray& dados);
quint32 crc32(const QByteArray& dados);
// Gerenciadores de rede das operações ainda vivos (cada operação faz e solta o seu).
int gerenciadoresAtivos();

// ---- Emissão ----

struct Resposta
{
    QString situacao; // "emitida", "rejeitada" ou "pendente"
    QString mensagem;
    QString chaveAcesso;
    QString nfseXmlGZipB64;
    bool numeroJaUsado = false;
    bool conflito = false; // só entre a leitura do POST e a pergunta que segue o 409
    // "pendente" que não vale repetir logo (o certificado foi recusado).
    bool repetir = true;
};

using MontarXml = std::function<std::string(QString* erro)>;
using AoEmitir = std::function<void(const Resposta&)>;

// Manda uma DPS. `montarXml` roda no máximo uma vez, só quando a DPS vai mesmo
// (com `consultarAntes`, depois de a Sefin dizer que não a conhece). `aoResponder`
// roda uma vez, a não ser que `dono` tenha sido destruído antes (então nunca).
void emitir(std::shared_ptr<NfseCore::Certificado> certificado, const QString& ambiente,
    const QString& idDps, bool consultarAntes, MontarXml montarXml, AoEmitir aoResponder,
    QObject* dono);

// Leitores das respostas, sem rede: status (0 sem resposta), corpo e erro da rede.
Resposta lerRespostaEmissao(int status, const QByteArray& corpo, const QString& erroRede);
// Depois de um 409: a pergunta pela DPS diz se a nota já existia.
Resposta lerRespostaDuplicada(const Resposta& doPost, int status, const QByteArray& corpo);
// A consulta antes de mandar; `enviar` fica true quando a Sefin não conhece a DPS.
Resposta lerRespostaConsulta(
    int status, const QByteArray& corpo, const QString& erroRede, bool* enviar);

// ---- Cancelamento, download e teste do certificado ----

struct RespostaCancelamento
{
    bool ok = false;
    QString mensagem;
    QString eventoXmlGZipB64;
};

using AoCancelar = std::function<void(const RespostaCancelamento&)>;

void cancelar(std::shared_ptr<NfseCore::Certificado> certificado, const QString& ambiente,
    const QString& chave, const QString& codigoMotivo, const QString& motivo,
    AoCancelar aoResponder, QObject* dono);
void enviarCancelamento(std::shared_ptr<NfseCore::Certificado> certificado, const QString& ambiente,
    const QString& chave, const QString& codigoMotivo, const QString& motivo, bool versao100,
    AoCancelar aoResponder, QObject* dono);
// `repetir` fica true quando o pedido deve ir de novo no leiaute 1.00.
// O aceite só vale com o evento: XML inteiro (com a chave, se dada).
RespostaCancelamento lerRespostaCancelamento(int status, const QByteArray& corpo,
    const QString& erroRede, bool versao100, bool* repetir, const QString& chave = QString());
QString descreverMotivo(const QString& codigo, const QString& texto);

void buscarNota(std::shared_ptr<NfseCore::Certificado> certificado, const QString& ambiente,
    const QString& chave,
    std::function<void(bool ok, const QString& nfseXmlGZipB64, const QString& erro)> aoResponder,
    QObject* dono);
void testarCertificado(const QString& ambiente, std::shared_ptr<NfseCore::Certificado> certificado,
    std::function<void(bool aceito, const QString& mensagem)> aoResponder, QObject* dono);

} // namespace OrvalisNfse
