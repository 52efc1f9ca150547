#pragma once

#include "Cobranca.h"

#include <QDate>
#include <QList>
#include <QString>

// O que a tela "Cobranças" lê: os em aberto (de um mês ou todos) com a multa e
// os juros do dia, ou os recebidos de um mês; e os textos do resumo.
namespace CobrancasLista {

struct Linha
{
    qint64 id = 0;
    QString pagador; // vazio quando a pessoa não existe
    QString imovel; // descrição do imóvel; vazio sem imóvel
    QString descricao;
    QString data; // vencimento (em aberto) ou pago_em (recebidos), como guardado
    qint64 valor = 0;
    qint64 valorPago = 0;
    QString forma;
    Cobranca::Atraso atraso; // em aberto: o do dia; recebidos: total = valor pago
};

// Em aberto com vencimento de `de` a `ate` (ou recebidos com pago_em nesse
// intervalo). A multa e os juros saem das linhas lidas, com os percentuais lidos
// uma vez por contrato e por condomínio. `ok` false: a consulta falhou.
QList<Linha> carregar(bool recebidos, const QDate& de, const QDate& ate, const QDate& hoje,
    bool* ok, QString* erro = nullptr);
// Se a linha aparece na busca: nome ou imóvel, sem diferença de caixa.
bool casa(const Linha& l, const QString& busca);

// Os em aberto vencidos antes do mês e de hoje: quantos e a soma do valor.
struct Anteriores
{
    qint64 quantidade = 0;
    qint64 soma = 0;
};
// false (com o texto em `erro`) quando a leitura não rodou.
bool anteriores(const QDate& primeiroDia, const QDate& hoje, Anteriores* a, QString* erro);
// Os em aberto que vencem depois do mês (os do mês gerado que vencem no
// seguinte): quantos e o primeiro mês em que vencem.
struct Seguintes
{
    qint64 quantidade = 0;
    QDate primeiroMes;
};
// false (com o texto em `erro`) quando a leitura não rodou.
bool seguintes(const QDate& ultimoDia, Seguintes* s, QString* erro);
// "<br>… Há N em aberto que vencem em <mês>: …"; vazio sem nenhum.
QString linhaSeguintes(const Seguintes& s);

// "março de 2025".
QString textoMes(const QDate& mes);
// A situação de uma linha em aberto e a sua cor.
QString situacaoAberta(const Linha& l, const QDate& hoje);

// Os textos do resumo das linhas mostradas.
QString resumoRecebidos(int quantidade, const QString& mes, qint64 soma);
QString resumoAbertos(int quantidade, const QString& mes, qint64 soma, int atrasados,
    qint64 somaAtrasados); // mes vazio: todos os meses
QString linhaAnteriores(const Anteriores& a);
// "<br>⚠ <erro>": o aviso que não foi lido, no lugar dele.
QString linhaNaoLida(const QString& erro);

} // namespace CobrancasLista
