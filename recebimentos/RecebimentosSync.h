#pragma once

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
// Grava a linha do pagamento em recebimento_pagamentos.
bool anotarPagamento(const QJsonObject& pagamento, const QString& situacao,
    const QString& lancamentos, QString* erro = nullptr);
// 123456 -> "1.234,56".
QString emReais(qint64 centavos);

// Paga os lançamentos em aberto da referência no mês, por vencimento, com o
// último dividido quando o dinheiro não chega, e põe multa e juros (até
// `encargosCentavos`) no aluguel. Devolve os ids pagos ("7,9"); vazio quando
// nada foi pago, com `naoEncontrado` quando não havia o que pagar e `erro`
// quando o banco falhou (nada muda). Dentro de uma transação aberta, vira uma
// parte dela.
QString darBaixa(const QString& referencia, const QString& competencia, qint64 centavos,
    const QString& pagoEm, const QString& forma, bool* naoEncontrado, QString* erro,
    qint64 encargosCentavos);

// Testes: chamada nos passos "antes_de_confirmar" (a baixa de um pagamento,
// antes do COMMIT) e "antes_do_cursor" (a página tratada, antes de gravar o cursor).
void definirParada(std::function<void(const QString& passo)> parada);

} // namespace RecebimentosSync
