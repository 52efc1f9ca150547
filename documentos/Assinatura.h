#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QSettings>
#include <QString>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

// A assinatura eletrônica dos documentos emitidos: a chave do serviço (no
// cofre de senhas do sistema) e o modo de teste deste computador, o estado de
// cada documento enviado (tabela assinaturas), o cliente do serviço e a
// configuração.
namespace Assinatura {

// --- Configuração deste computador ---

// O arquivo de configurações do usuário (Orvalis / Vindara).
std::unique_ptr<QSettings> configuracoes();
// A chave da API, do cofre do sistema (ou a guardada nesta execução quando o
// cofre recusou); vazia quando não há. Nunca vai para o log, o banco ou o arquivo.
QString token();
bool configurado();
// Guarda a chave aparada no cofre (vazia: apaga). false quando o cofre não
// aceitou: a chave vale só até o programa fechar.
bool gravarToken(const QString& texto);
// Modo de teste: ligado quando nunca foi gravado.
bool modoTeste();
void gravarModoTeste(bool teste);
// Esquece a cópia em memória da chave (testes).
void esquecerToken();
// Uma chave só desta execução, sem passar pelo cofre (testes).
void definirTokenDaSessao(const QString& texto);

// O estado da assinatura de um documento emitido; id 0 quando nunca foi enviado.
struct Situacao
{
    qint64 id = 0;
    QString situacao;
    int assinados = 0;
    int total = 0;
    bool teste = false;
};

// O envio mais novo (maior id) em que o documento é o enviado ou a cópia
// assinada; o estado vazio quando não há. `ok` false (e vazio) se a leitura falhou.
Situacao situacaoDoDocumento(qint64 idDocumento, bool* ok);
// O mesmo para todos os documentos de uma vez: só os que têm envio entram.
QHash<qint64, Situacao> situacoesDosDocumentos(bool* ok);
// "✅ Assinado", "❌ Recusado", "⚠ Erro", "⏳ Aguardando 2 de 3"; com " (teste)".
QString textoSituacao(const Situacao& s);
// Algum envio ainda aguarda assinaturas? Falso também se a leitura falhar: a
// próxima conferência pergunta de novo.
bool haAguardando();

// --- Cliente do serviço ---

// Quem fala com o serviço de assinatura: dono do gerenciador de rede e, com
// ele, das respostas que ainda não chegaram.
class Cliente : public QObject
{
    Q_OBJECT

public:
    explicit Cliente(QObject* parent);
    QNetworkAccessManager* rede() const { return m_rede; }

private:
    QNetworkAccessManager* m_rede = nullptr;
};

// "https://…" do serviço: VINDARA_ASSINATURA_URL, senão o endereço de sempre.
QString urlBase();
// Limite de cada pedido (60 s; os testes encurtam).
void definirLimiteMs(int ms);
int limiteMs();
// POST em <base>/v2/graphql com "Authorization: Bearer <token>".
QNetworkRequest requisicao(const QString& token);
// {"query": …, "variables": …} compacto; sem "variables" quando vazio.
QByteArray corpoGraphQL(const QString& query, const QJsonObject& variaveis = {});
// Confere a chave digitada: (true, "Conta: nome (e-mail)") ou (false, o erro).
void conferirConta(Cliente* cliente, const QString& token,
    const std::function<void(bool ok, const QString& mensagem)>& pronto);
// "+55…" só com os dígitos; vazio sem dígito.
QString telefoneWhatsApp(const QString& texto);
// O texto de um pedido que falhou, pelo status HTTP (0: sem resposta), o erro
// da rede e o corpo.
QString mensagemDeErro(int status, const QString& erroRede, const QJsonObject& corpo);
QString mensagemDeErro(QNetworkReply* resposta, const QJsonObject& corpo);
// Os limites de leitura das respostas do serviço: JSON até 4 MB e o PDF assinado
// até 64 MB, cada um com seu prazo total. Logo depois de enviar o pedido.
void limitarJson(QNetworkReply* resposta);
void limitarPdf(QNetworkReply* resposta);
// O id do documento no serviço só com letras, números e "-".
QString filtrarId(const QString& id);

// --- Envio ---

// Quem assina: a pessoa (0 para o escritório), o papel mostrado em "Como", os
// contatos e por onde vai o convite.
struct Signatario
{
    qint64 idPessoa = 0;
    QString papel;
    QString nome;
    QString email;
    QString celular;
    bool whatsapp = false;
    bool marcado = true;
};

// Quem assina um documento do registro, sem repetir pessoa (vale o primeiro
// papel), e por último o escritório. `ok` false (e ninguém) se uma leitura falhou:
// uma lista curta mandaria o documento sem uma das partes.
QList<Signatario> signatariosSugeridos(const QString& contexto, qint64 idRegistro, bool* ok);
// A pessoa com os contatos do cadastro; `ok` false se a leitura falhou.
Signatario signatarioDaPessoa(qint64 idPessoa, const QString& papel, bool* ok);
// Em reais: 0,06 pelo documento + 0,12 por convite por WhatsApp e 0,013 por e-mail.
double custoEstimado(const QList<Signatario>& signatarios);
// O nome do documento no serviço: o do arquivo sem o ".pdf" do fim (qualquer caixa).
QString nomeSemPdf(const QString& nomeArquivo);
// Manda o PDF guardado para os marcados e anota o envio em assinaturas.
using Resultado = std::function<void(bool ok, const QString& mensagem)>;
void enviarDocumento(Cliente* cliente, qint64 idDocumento, const QList<Signatario>& signatarios,
    const QString& mensagem, const Resultado& pronto);

// --- Acompanhamento ---

// Pergunta ao serviço pelos envios que aguardam (todos com `idDocumento` 0),
// um por vez, e chama `pronto` uma vez com quantas cópias assinadas foram
// guardadas e as mensagens, uma por linha.
using Conferido = std::function<void(int copiasGuardadas, const QString& mensagens)>;
void conferirPendentes(Cliente* cliente, const Conferido& pronto, qint64 idDocumento = 0);
// O passo automático: só com a chave, neste computador responsável (ou
// sozinho) e com algum envio aguardando.
void conferirSozinho(Cliente* cliente);
// Confere sozinho, como filho de `pai`, a cada 30 minutos (a primeira aos 90 s).
void iniciarAcompanhamento(QObject* pai);

} // namespace Assinatura
