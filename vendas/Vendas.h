#pragma once

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

class QSqlQuery;

// As vendas de imóveis (tabela vendas): a leitura de uma venda, a descrição e
// os rótulos das etapas e das formas de pagamento. Conexão padrão, sem janelas.
// Dinheiro em centavos; ids de 64 bits.
namespace Vendas {

using Par = QPair<QString, QString>; // (código, rótulo)

struct Venda
{
    qint64 id = 0; // 0 = ainda não gravada (ou não existe)
    qint64 idImovel = 0;
    qint64 idComprador = 0;
    qint64 valor = 0; // centavos
    QString formaPagamento = QStringLiteral("avista");
    qint64 sinalValor = 0; // centavos
    QString etapa = QStringLiteral("proposta");
    QDate propostaEm;
    QDate aceitaEm;
    QDate sinalEm;
    QDate contratoEm;
    QDate escrituraEm;
    QDate concluidaEm;
    QDate desistenciaEm;
    double comissaoPct = 6.0;
    QString comissaoPagaPor = QStringLiteral("vendedor"); // ou "comprador"
    qint64 idCorretor = 0;
    double corretorPct = 0;
    QDate comissaoRecebidaEm;
    QString observacoes;

    // A data gravada da etapa; nula para um código que não é etapa.
    QDate dataDaEtapa(const QString& etapa) const;
    // Quem paga a comissão: o comprador quando ele paga; senão o proprietário
    // de maior parte do imóvel. 0 quando não há.
    qint64 idPagadorComissao(bool* ok, QString* erro = nullptr) const;
    // A comissão da imobiliária (comissaoPct do valor) e a parte do corretor
    // (corretorPct dela; 0 sem corretor), em centavos, pela regra única abaixo.
    qint64 comissao() const;
    qint64 comissaoDoCorretor() const;
};

// Uma anotação do andamento, como gravada.
struct Anotacao
{
    QString em; // "yyyy-MM-dd HH:mm:ss"
    QString login;
    QString texto;
};

// A regra da comissão, a única: `pct` % de `centavos`, o percentual lido pela
// sua forma decimal com duas casas e a conta em inteiros, metade para longe do
// zero. Serve para a comissão (do valor) e para a parte do corretor (dela).
qint64 comissaoDe(qint64 centavos, double pct);

// A venda gravada; registro padrão (id 0) quando não existe. `*ok` false (e
// `erro`) quando a leitura falha.
Venda carregar(qint64 id, bool* ok, QString* erro = nullptr);
// As colunas de vendas na ordem em que daLinha as lê, cada uma com `prefixo`
// ("v.") na frente, para o SELECT de quem lista vendas.
QString colunas(const QString& prefixo);
// A venda da linha atual, das colunas de `colunas()` a partir da `primeira`.
Venda daLinha(const QSqlQuery& consulta, int primeira = 0);
// "Venda nº 12 - <descrição do imóvel>".
QString descricao(qint64 idVenda);

// Grava uma venda nova (id <= 0: ganha o id, a etapa "proposta" e a data da
// proposta, hoje se não veio) ou muda uma gravada. A mudança nunca toca a
// etapa, as datas das etapas nem a comissão recebida.
bool salvar(Venda& venda, QString* erro);
// Uma anotação no andamento (o texto sem os brancos das pontas, até 1000
// caracteres), com a hora e o usuário.
bool anotar(qint64 idVenda, const QString& texto, QString* erro = nullptr);
// O andamento da venda, da anotação mais antiga à mais nova. `*ok` false
// quando a leitura falha.
QList<Anotacao> andamento(qint64 idVenda, bool* ok, QString* erro = nullptr);
// Põe a venda na `etapa` em `data` (nula: hoje) e anota, numa transação.
bool avancarEtapa(qint64 idVenda, const QString& etapa, const QDate& data, QString* erro);
// Data válida: a comissão recebida nesse dia; nula: desfaz o recebimento. Anota.
bool marcarComissaoRecebida(qint64 idVenda, const QDate& data, QString* erro);
// A etapa depois desta na ordem (proposta ... concluida); vazia no fim, na
// desistência e para um código que não é etapa.
QString proximaEtapa(const QString& etapa);

const QList<Par>& etapas();
const QList<Par>& formasPagamento();
// O rótulo, ou o próprio código quando ele não está na tabela.
QString rotuloEtapa(const QString& codigo);
QString rotuloFormaPagamento(const QString& codigo);

// O que as vendas põem nas telas e nas contas de baixo (as comissões recebidas
// no mês, o contexto "venda" dos documentos, as verificações da exclusão).
// Na partida.
void registrarExtensoes();

} // namespace Vendas
