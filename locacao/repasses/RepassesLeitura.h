#pragma once

#include "Dinheiro.h"
#include "ItensCobranca.h"
#include "Repasses.h"
#include "Sql.h"

#include <QHash>
#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QVariantList>

// O que as contas do mês e do ano leem do mesmo jeito (não sai da biblioteca).
namespace Repasses::Leitura {

Q_DECLARE_LOGGING_CATEGORY(logRepasses)

struct Proprietario
{
    qint64 idPessoa = 0;
    QString nome;
    double percentual = 100;
    qint64 centesimos = 10000; // Dinheiro::centesimos(percentual), tirado uma vez
    // Dono que não está no cadastro de pessoas: a parte dele aparece, sem a
    // quem repassar, até o cadastro do imóvel ser corrigido.
    bool semCadastro = false;
};

// A parte de um valor em centésimos de ponto: parte() sem converter o
// percentual a cada valor.
inline qint64 parteEm(qint64 valor, qint64 centesimos)
{
    return Dinheiro::proporcional(valor, centesimos, 10000);
}

struct Gravado
{
    qint64 id = 0;
    qint64 recebido = 0, baseTaxa = 0, taxaValor = 0, descontos = 0, valor = 0, intermediacao = 0;
    double taxaPct = 0;
    QString repassadoEm, forma, observacao;
};

// Contrato e proprietário de um repasse gravado.
struct ChaveGravado
{
    qint64 idContrato = 0;
    qint64 idPessoa = 0;
    friend bool operator==(const ChaveGravado&, const ChaveGravado&) = default;
};
inline size_t qHash(const ChaveGravado& k, size_t semente = 0)
{
    return qHashMulti(semente, k.idContrato, k.idPessoa);
}

// Tudo o que o mês precisa, lido de uma vez para todos os contratos (ou só
// para um): contratos, primeiro aluguel, inquilinos, lançamentos, descontos,
// proprietários e repasses gravados.
struct Mes
{
    QList<qint64> contratos; // na ordem da consulta
    QHash<qint64, ContratoMes> porContrato;
    QHash<qint64, QList<Proprietario>> donos; // por imóvel
    QHash<ChaveGravado, Gravado> gravados;
};

// Entrega as linhas a `cada`, lendo do comando só as colunas que ela pede.
// Depois da primeira falha (guardada em `falha`) não lê mais nada: o mês com
// uma leitura a menos não é mostrado.
template <typename F>
void varrer(const QString& sql, const QVariantList& valores, QString& falha, F cada)
{
    if (!falha.isEmpty())
        return;
    QString erro;
    if (!Sql::varrer(sql, valores, cada, &erro)) {
        qCWarning(logRepasses) << "[Repasses]" << erro;
        falha = erro;
    }
}

// O primeiro aluguel dos contratos que cobram intermediação (ou só o de um):
// a menor competência de aluguel não cancelado e o primeiro pagamento dela,
// dos que já têm pagamento.
template <typename F> void lerPrimeirosAlugueis(qint64 soContrato, QString& falha, F cada)
{
    const bool um = soContrato > 0;
    varrer(QStringLiteral(
               "SELECT f.id_contrato, f.comp, (SELECT MIN(l.pago_em) FROM lancamentos l "
               "WHERE l.id_contrato = f.id_contrato AND l.competencia = f.comp AND l.tipo = "
               "'aluguel' AND l.situacao = 'pago') FROM (SELECT id_contrato, MIN(competencia) "
               "AS comp FROM lancamentos WHERE tipo = 'aluguel' AND situacao <> 'cancelado' AND "
               "id_contrato IN (SELECT id FROM contratos WHERE intermediacao_valor > 0%1) "
               "GROUP BY id_contrato) f")
               .arg(um ? QStringLiteral(" AND id = ?") : QString()),
        um ? QVariantList{soContrato} : QVariantList{}, falha, [&](const Sql::Colunas& r) {
            if (!r.nulo(2))
                cada(r.inteiro(0), r.texto(1), r.texto(2));
        });
}

// Se o pagamento entra na base da taxa de administração: o item que entra,
// menos o primeiro aluguel de quem cobra intermediação.
inline bool entraNaBase(bool itemNaBase, const QString& tipo, const QString& competencia,
    const QHash<qint64, QString>& primeiraCompetencia, qint64 idContrato)
{
    const auto primeira = primeiraCompetencia.constFind(idContrato);
    if (primeira != primeiraCompetencia.constEnd() && tipo == QLatin1String("aluguel")
        && competencia == *primeira)
        return false;
    return itemNaBase;
}
// A percentagem do dono: a que não passa de 0 vale o imóvel todo.
inline double percentualDoDono(double pct)
{
    return pct > 0 ? pct : 100.0;
}

// As marcas dos itens de cobrança para a base da taxa. Sem o catálogo lido a
// base sairia das marcas padrão (um item do escritório ficaria de fora): a
// falha vai para `falha` e a conta não segue.
ItensCobranca::Catalogo lerItens(QString& falha);

// A falha de leitura vira o texto para quem mostra o mês.
bool falhou(const QString& falha, bool* ok, QString* erro);

// Tudo o que o mês pede, de todos os contratos (soContrato 0) ou de um só; a
// primeira falha fica em `falha`.
Mes lerMes(const QString& competencia, qint64 soContrato, QString& falha);

} // namespace Repasses::Leitura
