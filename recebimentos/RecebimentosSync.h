#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <functional>

class QNetworkAccessManager;

// A busca dos PIX recebidos e a baixa automática: página por página desde o
// cursor guardado, cada pagamento tratado uma vez só (recebimento_pagamentos),
// os lançamentos em aberto da cobrança pagos na mesma transação.
namespace RecebimentosSync {

class Notificador : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    // O resumo do fim de uma busca que deu baixa em algo.
    void baixasFeitas(int quantidade, bool algumaDeTeste, const QStringList& detalhes);
    // Algo para a pessoa conferir (devolução, PIX sem nada em aberto).
    void aviso(const QString& texto);
};

// O que uma busca fez, levado de página em página.
struct Contagem
{
    int quantidade = 0;
    bool algumaDeTeste = false;
    QStringList detalhes;
};

Notificador* notificador();

// Começa uma busca se os portões deixam (rede, computador responsável, algo a
// acompanhar, nenhuma em andamento); volta na hora.
void sincronizar(QNetworkAccessManager* rede);
bool sincronizando();
bool haTrabalho();

// Trata um pagamento: false só quando a baixa falhou (nada ficou gravado) e ele
// deve vir de novo.
bool tratarPagamento(const QJsonObject& pagamento, Contagem* contagem);

// Uma página trazida pela busca: os pagamentos, o cursor do pedido e o
// proximo_desde da resposta.
struct Pagina
{
    QJsonArray pagamentos;
    QString cursor;
    QString proximo;
};
// Como a página terminou: o cursor depois dela (o do pedido quando não andou) e
// se algum pagamento falhou (e virá de novo).
struct FimDaPagina
{
    QString cursor;
    bool falhou = false;
};

// Trata a página em fatias a partir do laço de eventos, para a tela não parar:
// cada fatia (os pagamentos que cabem em poucos milissegundos) é uma transação
// IMMEDIATE com um SAVEPOINT por pagamento, e o cursor anda na transação da
// última. `fim` é chamado uma vez, depois do último COMMIT, com a contagem.
void baixarPagina(
    const Pagina& pagina, Contagem contagem, std::function<void(Contagem, FimDaPagina)> fim);
// Grava a linha do pagamento em recebimento_pagamentos.
bool anotarPagamento(const QJsonObject& pagamento, const QString& situacao,
    const QString& lancamentos, QString* erro = nullptr);

// Paga os lançamentos em aberto da referência no mês, por vencimento, com o
// último dividido quando o dinheiro não chega, e põe multa e juros (até
// `encargosCentavos`) no aluguel. Devolve os ids pagos ("7,9"); vazio quando
// nada foi pago, com `naoEncontrado` quando não havia o que pagar e `erro`
// quando o banco falhou (nada muda). Dentro de uma transação aberta, vira uma
// parte dela.
QString darBaixa(const QString& referencia, const QString& competencia, qint64 centavos,
    const QString& pagoEm, const QString& forma, bool* naoEncontrado, QString* erro,
    qint64 encargosCentavos);

// Testes: chamada nos passos "antes_de_confirmar" (antes do COMMIT de uma fatia
// ou de um tratarPagamento), "antes_do_cursor" (a última fatia tratada, antes de
// gravar o cursor nela), "entre_fatias" (uma fatia confirmada, outra por vir) e
// "pagina_confirmada" (o COMMIT da última fatia feito).
void definirParada(std::function<void(const QString& passo)> parada);
// Testes: o tempo de cada fatia em milissegundos (0: um pagamento por fatia;
// negativo: o de sempre).
void definirFatia(int milissegundos);

} // namespace RecebimentosSync
