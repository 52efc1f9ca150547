#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <functional>

class QNetworkAccessManager;
class QObject;

// Backup na nuvem: o chaveiro e a ligação, o envio cifrado do banco, as
// versões e o plano, o download e a restauração (que só deixa
// <banco>.restaurar para a troca no próximo início) e a recuperação do acesso.
namespace BackupNuvem {

enum class ResultadoEnvio { Enviado = 0, Pulado = 1, Falhou = 2 };

using AoEnviar = std::function<void(ResultadoEnvio resultado, const QString& texto)>;
using AoResponder
    = std::function<void(int status, const QJsonObject& resposta, const QString& erroDeRede)>;
// Quanto do trabalho de um envio já foi feito, de 0 a 100 (na thread da janela).
using AoProgredir = std::function<void(int porcento)>;
using AoObterChave = std::function<void(const QByteArray& chave, const QString& erro)>;

// --- Estado e chaveiro ---
// A coluna da linha do escritório como está guardada (vazia sem a linha ou
// sem o valor); `ok` false, com o motivo no log e em `erro`, só se não leu.
QString campo(const char* coluna, bool* ok, QString* erro = nullptr);
// A coluna da linha do escritório, sem espaços nas pontas; false (e o motivo no
// log e em `erro`) se não leu.
bool lerDoCadastro(const char* coluna, QString* valor, QString* erro);
// Quando saiu o último backup (ISO, UTC); vazio se nenhum saiu.
QString ultimoEnvio(bool* ok, QString* erro);
// O backup ligado neste computador: a marca, a chave dos dados e o acesso ao serviço.
bool ativo(bool* ok, QString* erro);
// Este computador é quem envia (sozinho ou o responsável da rede). Com `ok`
// false a configuração não foi lida e nada foi mudado.
bool enviaDaqui(bool* ok, QString* erro);
// A chave da senha sai de uma thread própria; destruir `rede` antes do fim
// interrompe a ativação (sem resposta).
void ativar(QNetworkAccessManager* rede, const QString& senha,
    std::function<void(bool ok, const QString& erro, const QByteArray& chaveRecuperacao)>
        aoTerminar);
// Pela senha, a chave sai de uma thread própria e vem na thread de `contexto`
// (destruído antes, sem resposta); pela chave de recuperação, na hora.
void abrirChaveiro(QObject* contexto, const QJsonObject& chaveiro, bool porSenha,
    const QString& segredo, AoObterChave aoTerminar);
// Testes: chamada na thread que deriva a chave de uma senha, antes da
// derivação (vazio: volta ao normal).
void definirPassoNaDerivacao(std::function<void()> passo);
QString mensagemDeErro(int status, const QJsonObject& resposta, const QString& erroDeRede);

// --- Envio ---
// A cópia do banco é feita na hora; a impressão, a cifragem e a conferência
// rodam numa thread própria, e o resultado vem depois, pela janela. Destruir
// `rede` interrompe o trabalho (sem resposta). `aoPostar`, na thread da janela,
// avisa que o trabalho acabou e o arquivo saiu para o serviço.
void enviar(QNetworkAccessManager* rede, bool forcar, AoEnviar aoTerminar,
    AoProgredir progresso = {}, std::function<void()> aoPostar = {});
void subir(QNetworkAccessManager* rede, bool forcar, AoEnviar aoTerminar,
    AoProgredir progresso = {}, std::function<void()> aoPostar = {});
QString impressaoDoBanco(const QString& caminho);
// Chamada com o arquivo cifrado já escrito, antes da conferência (testes).
void definirParadaDoEnvio(std::function<void(const QString& cifrado)> parada);
// Chamada na thread do trabalho do envio, depois da impressão (testes).
void definirPassoNoTrabalho(std::function<void()> passo);

// --- Versões, plano, download e restauração ---
void requisitar(QNetworkAccessManager* rede, const QByteArray& verbo, const QString& caminho,
    const QString& token, const QJsonObject* corpo, AoResponder aoTerminar);
void listarVersoes(QNetworkAccessManager* rede, const QString& token,
    std::function<void(const QJsonArray& versoes, const QString& erro)> aoTerminar);
void obterPlano(QNetworkAccessManager* rede,
    std::function<void(const QJsonObject& plano, const QString& erro)> aoTerminar);

struct ResultadoTroca
{
    bool ok = false;
    bool precisaConfirmar = false;
    int versoesAApagar = 0;
    qint64 bytesALiberar = 0;
    int versoesApagadas = 0;
    QString erro;
};

void trocarPlano(QNetworkAccessManager* rede, const QString& plano, int confirmarApagar,
    std::function<void(const ResultadoTroca& resultado)> aoTerminar);
void baixarVersao(QNetworkAccessManager* rede, const QString& token, const QString& id,
    const QString& destino, std::function<void(qint64 recebidos, qint64 total)> progresso,
    std::function<void(bool ok, const QString& erro)> aoTerminar);
bool prepararRestauracao(const QString& arquivo, const QByteArray& chave, const QString& token,
    int chaveiroVersao, QString* erro);
// A restauração preparada é de antes de este computador entrar na rede do
// escritório: com ela, ele sai da rede (DbLocal::textoAntesDaRede diz o que isso quer dizer).
bool restauracaoTiraDaRede();
// Desfaz a restauração preparada e ainda não aplicada.
void descartarRestauracao();
// O passo que vem depois do último byte recebido ou lido: a última parte, a
// conferência do banco inteiro, os valores deste computador e a gravação no
// disco. Chamada na thread da janela, depois do último progresso.
using AoConferir = std::function<void()>;
// O mesmo de prepararRestauracao numa thread própria, com o progresso (bytes
// lidos do arquivo) e o resultado na thread de `contexto`. Destruir
// `contexto` interrompe o trabalho, sem resposta e sem deixar temporário.
void prepararRestauracaoAoFundo(QObject* contexto, const QString& arquivo, const QByteArray& chave,
    const QString& token, int chaveiroVersao,
    std::function<void(qint64 feito, qint64 total)> progresso,
    std::function<void(bool ok, const QString& erro)> aoTerminar, AoConferir aoConferir = {});
// baixarVersao e prepararRestauracao num passo só: o backup é decifrado e
// descompactado enquanto chega, sem o arquivo cifrado no disco, numa thread
// própria; o download espera quando ela fica para trás. Destruir `rede`
// interrompe (sem resposta e sem deixar temporário).
void restaurarVersao(QNetworkAccessManager* rede, const QString& token, const QString& id,
    const QByteArray& chave, int chaveiroVersao,
    std::function<void(qint64 recebidos, qint64 total)> progresso,
    std::function<void(bool ok, const QString& erro)> aoTerminar, AoConferir aoConferir = {});
// Testes: chamada na thread do trabalho da restauração, antes da primeira
// parte, com o pedido de parar (vazio: volta ao normal).
void definirPassoNaRestauracao(std::function<void(const std::atomic<bool>& parar)> passo);
// Testes: chamada na thread do trabalho da restauração logo depois do aviso
// de AoConferir, antes da última parte (vazio: volta ao normal).
void definirPassoNaConferencia(std::function<void(const std::atomic<bool>& parar)> passo);
// Testes: chamada na janela quando o download para, com os bytes na fila.
void definirPausaDaRestauracao(std::function<void(qint64 naFila)> pausa);
void reiniciar();
bool reiniciando();
// Testes: o reinício chama isto em vez de abrir o programa de novo (vazio: volta ao normal).
void definirReinicio(std::function<void()> reinicio);

// --- Recuperação do acesso ---
// Por senha, a prova sai de uma thread própria (como em ativar).
void comprovante(QNetworkAccessManager* rede, const QString& idSistema, bool porSenha,
    const QString& segredo,
    std::function<void(const QByteArray& comprovante, const QString& erro)> aoTerminar);
void recuperar(QNetworkAccessManager* rede, const QString& idSistema, bool porSenha,
    const QString& segredo,
    std::function<void(bool ok, const QString& erro, const QString& token, const QString& nome)>
        aoTerminar);
void chaveDaVersao(QNetworkAccessManager* rede, const QString& token, const QString& idSistema,
    int versao, bool porSenha, const QString& segredo, AoObterChave aoTerminar, bool semAtalho);
QString mensagemDeErroRecuperacao(
    int status, const QJsonObject& resposta, const QString& erroDeRede);
// Entrega à rede do escritório a prova do segredo e a chave pelo chaveiro
// (chamado na partida).
void registrarNaRede();

} // namespace BackupNuvem
