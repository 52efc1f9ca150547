#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QObject>
#include <QSettings>
#include <QString>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QWidget;

// A assinatura eletrônica dos documentos emitidos: a chave do serviço (no
// cofre de senhas do sistema) e o modo de teste deste computador, o estado de
// cada documento enviado (tabela assinaturas), o cliente do serviço e a
// configuração.
// PROVISÓRIO: o envio e a conferência das assinaturas ainda não estão prontos.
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
// Agora, "yyyy-MM-dd HH:mm:ss".
QString agora();
// Esquece a cópia em memória da chave (testes).
void esquecerToken();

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
// assinada; o estado vazio quando não há ou a leitura falha.
Situacao situacaoDoDocumento(qint64 idDocumento);
// O mesmo para todos os documentos de uma vez: só os que têm envio entram.
QHash<qint64, Situacao> situacoesDosDocumentos(bool* ok = nullptr);
// "✅ Assinado", "❌ Recusado", "⚠ Erro", "⏳ Aguardando 2 de 3"; com " (teste)".
QString textoSituacao(const Situacao& s);
// Algum envio ainda aguarda assinaturas?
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
// O id do documento no serviço só com letras, números e "-".
QString filtrarId(const QString& id);

// Pergunta ao serviço pelos envios que aguardam (todos com `idDocumento` 0) e
// chama `pronto` com quantas cópias assinadas chegaram e as mensagens.
using Conferido = std::function<void(int copiasGuardadas, const QString& mensagens)>;
void conferirPendentes(Cliente* cliente, const Conferido& pronto, qint64 idDocumento = 0);
// O diálogo de envio do documento; true quando ele foi enviado.
bool enviarDialogo(QWidget* parent, qint64 idDocumento);
// O diálogo da chave do serviço e do modo de teste.
void configurar(QWidget* parent);

// Acompanha, como filho de `pai`, os documentos enviados para assinar.
void iniciarAcompanhamento(QObject* pai);

} // namespace Assinatura
