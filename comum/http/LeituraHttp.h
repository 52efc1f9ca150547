#pragma once

#include <QByteArray>
#include <QString>

class QNetworkReply;

// Todo corpo de resposta HTTP do programa é lido por aqui: aos pedaços,
// enquanto chega, com um teto de tamanho por tipo de chamada e um prazo total
// (além do tempo ocioso do pedido, que recomeça a cada byte). Passando de um ou
// de outro, o pedido é interrompido e nada do corpo é entregue.
namespace LeituraHttp {

enum class Corte { Nenhum, Tamanho, Prazo };

struct Limites
{
    qint64 bytes; // o maior corpo aceito (o declarado e o recebido)
    int prazoMs; // do envio ao fim da resposta
};

// Passa a ler `resposta` com os limites; chamar logo depois de enviar o pedido,
// antes de o laço de eventos rodar.
void limitar(QNetworkReply* resposta, const Limites& limites);

// Para um corpo que quem chama lê aos pedaços e não guarda (um arquivo de
// backup): o tamanho declarado, o recebido e o prazo total são conferidos do
// mesmo jeito, mas nada do corpo fica aqui (corpo() vem vazio).
void acompanhar(QNetworkReply* resposta, const Limites& limites);

// O corpo lido; vazio quando a resposta foi cortada, caiu, ou não foi limitada.
QByteArray corpo(QNetworkReply* resposta);
Corte corte(const QNetworkReply* resposta);
// O status HTTP de uma resposta inteira; 0 quando não houve uma (sem conexão,
// tempo esgotado, corte, conexão caída no meio do corpo).
int status(const QNetworkReply* resposta);
// O que houve, para o registro e para a pessoa: o corte em português ou o erro da rede.
QString erro(const QNetworkReply* resposta);
// Os textos do corte.
QString textoTamanho(qint64 bytes);
QString textoPrazo(int prazoMs);

// A falha de um pedido nas palavras do escritório, a única de todo o programa:
// `status` e `erro` como status() e erro() os dão, e `servico` com o artigo
// ("o servidor do Vindara", "a Sefin Nacional"). Sem status, diz se a
// resposta veio grande demais, se não veio a tempo ou se não houve conexão;
// com um status de erro, o que ele quer dizer. Cada serviço diz antes os
// códigos que só ele tem.
QString textoDaFalha(int status, const QString& erro, const QString& servico);

// Nenhum prazo passa de `ms` (0: os prazos de cada chamada). Para os testes do prazo.
void definirTetoDoPrazo(int ms);

} // namespace LeituraHttp
