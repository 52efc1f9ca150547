#pragma once

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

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
    qint64 idPagadorComissao(bool* ok = nullptr, QString* erro = nullptr) const;
    // A comissão da imobiliária (comissaoPct do valor) e a parte do corretor
    // (corretorPct dela), em centavos, metade para longe do zero.
    qint64 comissao() const;
    qint64 comissaoDoCorretor() const;
};

// A venda gravada; registro padrão (id 0) quando não existe. `*ok` false (e
// `erro`) quando a leitura falha.
Venda carregar(qint64 id, bool* ok = nullptr, QString* erro = nullptr);
// "Venda nº 12 - <descrição do imóvel>".
QString descricao(qint64 idVenda);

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
