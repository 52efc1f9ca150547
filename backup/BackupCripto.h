#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

class QFile;
typedef struct evp_md_ctx_st EVP_MD_CTX;

// Criptografia do backup na nuvem (libsodium) e o arquivo cifrado do backup,
// também usados pela rede do escritório. Toda chave tem 32 bytes; falha é um
// resultado vazio (ou *ok false, ou false com o texto em *erro).
namespace BackupCripto {

// Parâmetros do Argon2id que viajam no chaveiro.
struct Parametros
{
    qint32 versao = 1;
    quint64 opslimit = 0;
    quint64 memlimit = 0;
    QByteArray sal;
};

// Rótulos fixos da derivação por contexto (os mesmos em toda instalação).
inline constexpr char rotuloSenha[] = "VNDSENHA";
inline constexpr char rotuloRecuperacao[] = "VNDRECUP";
// Números das subchaves: a de embrulho e o comprovante.
inline constexpr quint64 subchaveEmbrulho = 1;
inline constexpr quint64 subchaveComprovante = 2;

inline constexpr char magica[] = "VNDRBK01";
inline constexpr int tamanhoPedaco = 65536;

QByteArray aleatorio(int n);
Parametros novosParametros();
QByteArray chaveDaSenha(const QString& senha, const Parametros& p);
QByteArray subchave(const QByteArray& mestra, quint64 numero, const char* rotulo);
QJsonObject parametrosParaJson(const Parametros& p);
// Utilizáveis só com os limites entre os do Argon2id interativo e sensível:
// parâmetros baratos vindos de fora dariam um comprovante barato de quebrar.
Parametros parametrosDeJson(const QJsonObject& o, bool* ok);

QString textoChaveRecuperacao(const QByteArray& chave);
QByteArray lerChaveRecuperacao(const QString& texto);

QJsonObject embrulhar(const QByteArray& chave, const QByteArray& chaveDeEmbrulho);
QByteArray desembrulhar(const QJsonObject& embrulhada, const QByteArray& chaveDeEmbrulho);

// Progresso de um trabalho longo (bytes feitos e o total, da thread que o
// faz); false interrompe o trabalho, que falha com "O trabalho foi interrompido.".
using Progresso = std::function<bool(qint64 feito, qint64 total)>;

// O arquivo cifrado: "VNDRBK01", cabeçalho do secretstream e os pedaços do
// (tamanho + zlib nível 9) do banco. O destino só aparece quando inteiro
// (nome temporário renomeado ao fim; uma falha deixa o destino como estava).
// `resumoOrigem` recebe o SHA-256 do que foi lido da origem.
bool cifrarArquivo(const QString& origem, const QString& destino, const QByteArray& chave,
    QString* erro, QString* resumoOrigem = nullptr, const Progresso& progresso = {});
bool decifrarArquivo(
    const QString& origem, const QString& destino, const QByteArray& chave, QString* erro);
// Como decifrarArquivo, mas `destino` (que não pode existir) só aparece no
// fim, sem sincronizar: para quem ainda vai conferir o banco, sincronizá-lo e
// pô-lo no lugar. O progresso conta os bytes lidos de `origem`.
bool decifrarSemSincronizar(const QString& origem, const QString& destino, const QByteArray& chave,
    QString* erro, const Progresso& progresso = {});
// Decifra e descompacta `arquivo` sem gravar nada; `resumoClaro` recebe o
// SHA-256 do texto claro (o que cifrarArquivo leu da origem, se está inteiro).
bool conferirArquivo(const QString& arquivo, const QByteArray& chave, QString* resumoClaro,
    QString* erro, const Progresso& progresso = {});
QString sha256Arquivo(const QString& caminho);

// O mesmo de decifrarSemSincronizar com o arquivo cifrado chegando aos pedaços
// (a rede): cada pedaço é decifrado e descompactado na hora, num arquivo sem
// nome na pasta de `destino` (que não pode existir) que só ganha o nome em
// concluir(). A primeira falha fica guardada e o resto é ignorado; concluir()
// diz qual foi, com os textos de decifrarArquivo. Sem concluir(), nada fica
// na pasta.
class DecifracaoEmArquivo
{
public:
    DecifracaoEmArquivo(const QString& destino, const QByteArray& chave);
    ~DecifracaoEmArquivo();
    DecifracaoEmArquivo(const DecifracaoEmArquivo&) = delete;
    DecifracaoEmArquivo& operator=(const DecifracaoEmArquivo&) = delete;
    void acrescentar(const char* dados, qint64 n);
    bool falhou() const;
    bool concluir(QString* erro);

private:
    struct Estado;
    std::unique_ptr<Estado> m;
};

// SHA-256 aos pedaços, pela OpenSSL (bem mais rápida que a do Qt em arquivos
// de centenas de MB); hex() dá os 64 dígitos minúsculos.
class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void adicionar(const char* dados, qsizetype n);
    void adicionar(const QByteArray& dados) { adicionar(dados.constData(), dados.size()); }
    QString hex();

private:
    EVP_MD_CTX* m_ctx;
};

} // namespace BackupCripto
