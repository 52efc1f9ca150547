#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QtGlobal>
#include <functional>

// Os lotes de mudanças da rede do escritório: o JSON tirado de sync_mudancas,
// o envelope "VDS1" (secretbox sobre o qCompress), os livros dos lotes
// enviados e recebidos e a aplicação de um lote de outro computador com as
// regras de conflito. Tudo na conexão padrão, na thread da tela.
namespace SyncLotes {

inline constexpr char magica[] = "VDS1";
inline constexpr int tamanhoNonce = 24;
inline constexpr int limiteLote = 4194304;

// Vazio quando a leitura falha, com o texto em `erro`.
QByteArray montarJson(const QString& loteId, int* quantidade, QString* erro = nullptr);
QByteArray cifrar(const QByteArray& json, const QByteArray& chave);
// O maior lote aberto (descompactado): um lote que passaria disto é recusado.
inline constexpr qsizetype maiorLoteAberto = qsizetype(64) << 20;
// Por que um lote não abriu: cortado (sem o começo de um lote), a marca de
// autenticidade não confere (outra chave, ou bytes trocados no caminho), o
// conteúdo não descompacta ou passaria do teto.
enum class FalhaAoAbrir { Nenhuma, Chave, Cortado, Mac, Descompactar, GrandeDemais };
QByteArray decifrar(
    const QByteArray& dados, const QByteArray& chave, FalhaAoAbrir* falha = nullptr);

struct InfoTabela
{
    QSet<QString> colunas; // vazio: a tabela não existe aqui
    QStringList chaves; // colunas da chave primária, na ordem da tabela
};
// `tabela` vem sempre da lista das sincronizadas ou do próprio programa. Só a
// leitura que deu certo fica guardada; `ok` false (e vazio) quando falhou.
InfoTabela colunasDaTabela(const QString& tabela, bool* ok, QString* erro);
// Esquece o esquema guardado (para os testes que o mudam).
void esquecerEsquema();

// --- Livros dos lotes ---
struct Lote
{
    QString loteId; // vazio (e sem erro): nada a enviar
    QByteArray json;
    int quantidade = 0;
    QString erro; // não deu para ler ou fechar o lote: nada sai
};

struct Falha
{
    qint64 seq = 0;
    int vezes = 0;
    QString erro;
};

Lote fecharLote(int limiteBytes);
Lote loteSemConfirmacao();
void confirmarEnvio(const QString& loteId, qint64 seq);
qint64 ultimaSeq();
void gravarUltimaSeq(qint64 seq);
void limparConfirmados();
// O mesmo, com o "agora" dado (testes).
void limparConfirmados(const QDateTime& agora);
void registrarFalha(qint64 seq, const QString& erro);
// Este computador mandou o lote que recebeu o número `seq`; uma leitura que
// falhou sai em `ok` e `erro`, e então a resposta não vale.
bool enviadoComSeq(qint64 seq, bool* ok, QString* erro);
// Os lotes de outros computadores já aplicados aqui, pelo id que vem no
// conteúdo autenticado: um lote repetido com outro número não volta a valer.
bool loteJaAplicado(qint64 computador, const QString& loteId);
bool marcarLoteAplicado(qint64 computador, const QString& loteId, qint64 seq, QString* erro);
qint64 falha(int* vezes = nullptr, QString* erro = nullptr);
void limparFalha(qint64 seq);
bool pularLote(qint64 seq);

// --- Aplicação ---
// `comoDeOutro`: um lote deste mesmo computador é aplicado como o de outro
// (depois de uma foto que apagou daqui o que ele levava).
//
// `deixarRodar`, quando dado, é chamado a cada fatia de trabalho (uns 25 ms)
// com a conexão só lendo: a janela pinta e atende, e o que um evento tentar
// gravar nesse meio é recusado ("ocupado"). O lote continua numa transação
// só: tudo ou nada.
using DeixarRodar = std::function<void()>;
bool aplicar(const QByteArray& json, qint64 seq, QString* erro, bool comoDeOutro = false,
    const DeixarRodar& deixarRodar = {});
// A vez da janela durante um lote recebido: o laço de eventos sem os avisos de
// soquete (pintura, cliques, temporizadores, respostas já chegadas).
void deixarAJanelaRodar();
QStringList tomarAvisos();
bool inserirLinha(
    const QString& tabela, const InfoTabela& info, const QJsonObject& linha, QString* erro);

// Ponto de parada dos testes de queda: chamada antes de cada mudança aplicada
// ("mudanca") e antes do COMMIT ("confirmar").
void definirParada(std::function<void(const QString& passo)> parada);

// --- Regras de conflito ---
// Cada leitura das mudanças daqui diz em `ok` (com o erro) se rodou: sem ela o
// lote não decide quem fica.
QSet<QString> pendenteLocal(
    const QString& tabela, const QString& chave, qint64 seq, bool* ok, QString* erro);
bool alteradoDepois(const QString& tabela, const QString& chave, const QString& coluna, qint64 base,
    qint64 seq, bool* ok, QString* erro);
bool alteracoesPerdidas(
    const QString& tabela, const QString& chave, qint64 base, qint64 seq, bool* ok, QString* erro);
bool aplicarAtualizacao(const QString& tabela, const InfoTabela& info, const QJsonObject& c,
    const QString& condicao, const QVariantList& valores, const QString& chaveTexto, qint64 base,
    qint64 seq, const QSet<QString>& pendentes, const QString& remetente, QStringList& avisos,
    QString* erro);
// O choque de valor único de uma inclusão; `resolvida` diz se a linha entra.
// Falso (com o erro) quando o que decide não foi lido.
bool aplicarMudanca(const QString& tabela, const InfoTabela& info, QJsonObject& linha, qint64 seq,
    const QString& remetente, QStringList& avisos, bool* resolvida, QString* erro);
// Linhas que o lote incluiu (tabela, linha) e registros que apagou (tabela, id, título).
struct Incluida
{
    QString tabela;
    QJsonObject linha;
};
struct Apagado
{
    QString tabela;
    QVariant id;
    QString titulo;
    // A outra coluna da chave, quando a linha é de uma chave de duas (a foto
    // da vistoria: id_vistoria), e o valor dela.
    QString junto;
    QVariant valorJunto;
};
void conferirCpfDuplicado(
    const QList<Incluida>& incluidas, const QString& remetente, QStringList& avisos);
void conferirLigacoes(const QList<Apagado>& apagados, const QList<Incluida>& incluidas,
    const QString& remetente, QStringList& avisos);
bool atualizarCampo(const QString& tabela, const QString& condicao, const QVariantList& valores,
    const QString& coluna, const QString& valor);
QString valorLivre(const QString& tabela, const QString& coluna, const QString& valor);
QString textoDoValor(const QVariant& v);
// O valor de uma coluna como aparece num aviso; o das colunas sigilosas não aparece.
QString textoDoValorDaColuna(const QString& coluna, const QVariant& v);
QString nomeDaColuna(const QString& coluna);
QString nomeDaTabela(const QString& tabela);
// Se o nome da tabela é feminino ("a venda", "a pessoa"), para a concordância.
bool nomeFeminino(const QString& tabela);
// Os registros da tabela no plural, em minúsculas ("atividades", "itens do cômodo").
QString nomeNoPlural(const QString& tabela);
// O rótulo da tabela e, quando a linha tem, o nome ou a descrição dela entre aspas.
QString tituloDaLinha(const QString& tabela, const QJsonObject& linha);
QString tituloDoRegistro(const QString& tabela, const InfoTabela& info, const QString& condicao,
    const QVariantList& valores);
// Uma linha de cotas por unidade: a cota recebida de uma unidade que já tem
// outra fica a de menor id, e a outra é juntada a ela (lançamentos e notas
// passam para a que fica, com um aviso). `incluida` diz se a linha recebida
// entrou. As cotas juntadas (id -> id que ficou) ficam em sync_estado.
bool incluirCota(const InfoTabela& info, const QJsonObject& linha, const QString& remetente,
    QHash<qint64, qint64>* mescladas, QStringList& avisos, bool* incluida, QString* erro);
bool anotar(qint64 de, qint64 para, QHash<qint64, qint64>* mescladas, QString* erro);
QHash<qint64, qint64> cotasMescladas(bool* ok, QString* erro);
// O id_cota de uma linha de lançamentos ou notas que chega com uma cota juntada.
void trocarCotaMesclada(
    const QString& tabela, const QHash<qint64, qint64>& mescladas, QJsonObject* linha);

// Índices UNIQUE da tabela (fora a chave primária), cada um com suas colunas;
// `ok` false (e vazio) quando a leitura falhou, que não fica guardada.
QList<QStringList> indicesUnicos(const QString& tabela, bool* ok, QString* erro);

struct Referencia
{
    QString tabela;
    QString coluna;
    QString pai; // pela coluna id
    // A coluna que o filho e o pai têm em comum na chave do pai (vazia: só o id).
    QString junto = {};
};
const QList<Referencia>& referencias();

} // namespace SyncLotes
