#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QNetworkAccessManager;

// A vistoria pelo celular do vistoriador: uma sessão no serviço do fornecedor
// com um pacote cifrado (AES-256-GCM) que a página do celular abre com a chave
// que vai depois do "#" do link, e o registro cifrado do que o celular lança,
// que volta para cá e entra na vistoria. O serviço só guarda e repassa bytes
// cifrados; a chave fica no cofre de senhas do sistema.
namespace VistoriaCampo {

// --- A sessão e o pacote (VistoriaCampo.cpp, VistoriaCampoCifra.cpp,
// VistoriaCampoPacote.cpp) ---

struct Sessao
{
    bool existe = false;
    qint64 idVistoria = 0;
    QString codigo;
    QByteArray chave; // 32 bytes; vazia quando o cofre não a devolveu
    QString linkBase;
    QString expiraEm; // como o serviço mandou
    qint64 ultimaSeq = 0;
};

using Resposta = std::function<void(bool ok, const QString& erro)>;
using RespostaSituacao
    = std::function<void(bool ok, const QString& abertoEm, int pendentes, const QString& erro)>;
using RespostaHttp
    = std::function<void(int status, const QJsonObject& resposta, const QString& erroRede)>;

bool disponivel();
// A sessão da vistoria; `existe` false quando não há. `ok` false (fica no log)
// quando a linha não foi lida: aí não se sabe se há sessão.
Sessao carregarSessao(qint64 idVistoria, bool* ok);
// O que a tela diz quando carregarSessao() não leu.
QString sessaoNaoLida();
// Base64 com o alfabeto de URL e sem os "=".
QString base64Url(const QByteArray& bytes);
// linkBase + "#" + a chave: a chave vai no fragmento, que não sai do celular.
QString link(const Sessao& s);

void criar(qint64 idVistoria, int dias, const Resposta& resposta);
void atualizarPacote(qint64 idVistoria, const Resposta& resposta);
void situacao(qint64 idVistoria, const RespostaSituacao& resposta);
void encerrar(qint64 idVistoria, const Resposta& resposta);

// Por dentro (também usadas pelo recebimento e pelos testes).
QNetworkAccessManager* rede();
QByteArray gerarChave();
QString sha256Hex(const QByteArray& dados);
// O envelope: 1, 12 bytes de nonce, o texto cifrado e 16 de etiqueta; vazio na falha.
QByteArray cifrar(const QByteArray& chave, const QByteArray& rotulo, const QByteArray& texto);
QByteArray decifrar(
    const QByteArray& chave, const QByteArray& rotulo, const QByteArray& dados, bool* ok);
QByteArray rotuloPacote();
QByteArray rotuloArquivo(const QString& codigo, const QString& arquivo);
// O pacote em JSON; vazio, com o motivo em `erro`, quando algo dele não se leu.
QByteArray montarPacote(qint64 idVistoria, QString* erro = nullptr);
// Na falha antes da rede (o pacote não se leu ou não se cifrou), `resposta`
// recebe -1 com o motivo no lugar do erro da rede.
void enviarPacote(const QByteArray& verbo, const QString& caminho, const QByteArray& chave,
    qint64 idVistoria, int dias, const RespostaHttp& resposta);
QString mensagemErro(int status, const QJsonObject& resposta, const QString& erroRede);
void limpar(const QString& codigo, qint64 idVistoria);
// O caminho da API da sessão: o código vai codificado como um pedaço só.
QString caminhoDaSessao(const QString& codigo, const QString& resto = {});
// O nome da entrada da chave da vistoria no cofre do sistema.
QString nomeNoCofre(qint64 idVistoria);
// A página do celular quando o serviço não manda link_base (VINDARA_CELULAR_URL).
QString enderecoDaPagina();

// --- O que o celular mandou (VistoriaCampoRecebimento.cpp) ---

struct Recebido
{
    int itens = 0;
    int comodosNovos = 0;
    int fotos = 0;
    int naoLidos = 0;
    // As entradas que o serviço mandou de novo (já aplicadas): ficam de fora.
    int jaAplicados = 0;
    bool cabecalho = false;
    // As não lidas com o motivo, como o resumo as nomeia: "id" (motivo).
    QStringList recusados;

    // Algo entrou na vistoria (o que não se leu não conta).
    bool algo() const { return itens || comodosNovos || fotos || cabecalho; }
};

struct Entrada
{
    qint64 seq = 0;
    QString id;
    QString tipo;
    QString sha256;
};

using RespostaRecebimento
    = std::function<void(bool ok, const Recebido& recebido, const QString& erro)>;

void receber(qint64 idVistoria, const RespostaRecebimento& resposta);
bool recebendo();
QString resumo(const Recebido& r);

// Por dentro.
// Vazio quando o id não é um nome simples (DoServico::nomeSimples).
QString caminhoFotoCampo(qint64 idVistoria, const QString& arquivo);
QString lerTexto(const QJsonObject& o, const QString& chave, int limite = 2000);
// Um id deste banco: um número inteiro de 1 a 2^53; 0 fora disso.
qint64 idNumerico(const QJsonValue& v);
// Um id provisório do celular: texto de até 60 caracteres; vazio fora disso.
QString idProvisorio(const QJsonValue& v);
// A página do registro: as entradas com número de ordem válido, em ordem, no
// máximo `porPagina` (`mais` fica true quando há outra página).
QList<Entrada> lerLancamentos(const QJsonObject& json, int porPagina, bool* mais);
// 0 quando não há; `ok` false quando a leitura falhou.
qint64 idReal(const QString& codigo, const QString& provisorio, bool* ok);
bool gravarIdReal(const QString& codigo, const QString& provisorio, qint64 id);
bool comodoDaVistoria(qint64 idComodo, qint64 idVistoria, bool* ok);

} // namespace VistoriaCampo
