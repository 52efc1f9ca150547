#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// O que a tela de início lê do banco, com o dia de hoje dado por quem chama.
// Só lê; conexão padrão. Uma consulta que não roda dá `ok` false, e a tela diz
// o que não leu em vez de mostrar nada achado.
namespace Inicio {

// Um lançamento das listas de cobranças: pagador, descrição, vencimento
// (yyyy-MM-dd como está no banco), valor e código do item.
struct Lancamento
{
    QString pagador;
    QString descricao;
    QString vencimento;
    qint64 valor = 0; // centavos
    QString tipo;
};

// Quantos, quanto somam e os primeiros (pelo vencimento) de um conjunto de
// lançamentos em aberto.
struct Cobrancas
{
    bool ok = false;
    int quantidade = 0;
    qint64 soma = 0;
    QList<Lancamento> primeiros;
};

// As linhas que cada card de cobranças mostra.
constexpr int kLinhasPorCard = 6;

// Em aberto vencidos antes de `hoje`: contagem e soma de todos, os 6 primeiros.
Cobrancas emAtraso(const QDate& hoje);
// Em aberto vencendo de `hoje` a `hoje` + 7 dias, inclusive: contagem e soma de
// todos, os 6 primeiros.
Cobrancas proximos(const QDate& hoje);

struct Mes
{
    qint64 lancado = 0; // competência de hoje, sem os cancelados
    qint64 emAberto = 0; // o que disso está em aberto
    qint64 recebido = 0; // pago do dia 1 até hoje, de qualquer competência
    bool ok = false;
};
Mes doMes(const QDate& hoje);

// Um contrato ativo com o nome do imóvel (na mesma consulta). `nomeAchado`
// false quando o imóvel não tem linha.
struct Contrato
{
    qint64 id = 0;
    qint64 idImovel = 0;
    QString nome;
    bool nomeAchado = false;
    QDate inicio;
    QDate fim;
    int mesReajuste = 0;
    QDate ultimoReajuste;
    QString indice;
    QString garantiaTipo;
    QString garantiaVence; // texto, como está
};
// Os contratos ativos, na ordem do banco.
QList<Contrato> contratosAtivos(bool* ok);
// Os que podem reajustar no mês de `hoje` ou terminar até hoje + 60 dias, pela
// ordem do id: os do card, que cada um ainda confere com reajustaNoMes e
// terminaEmBreve. Nenhum que passe nelas fica de fora.
QList<Contrato> doCardDeContratos(const QDate& hoje, bool* ok);
// Só os de seguro-fiança ou título com a data do vencimento preenchida.
QList<Contrato> comGarantiaComData(bool* ok);

// O mês do reajuste: mes_reajuste quando > 0, senão o mês do início válido, senão 0.
int mesDoReajuste(const Contrato& c);
// Reajusta no mês de `hoje`: o mês bate, faz 12 meses do início até hoje + 31
// dias e o último reajuste (se houver) tem mais de 10 meses.
bool reajustaNoMes(const Contrato& c, const QDate& hoje);
// Termina de hoje até hoje + 60 dias, inclusive.
bool terminaEmBreve(const Contrato& c, const QDate& hoje);
// Seguro-fiança ou título com data válida até hoje + 45 dias (vencidos também).
bool garantiaParaRenovar(const Contrato& c, const QDate& hoje, QDate* vence);
// Contratos ativos sem garantia.
int semGarantia(bool* ok);

// Visitas (atividades) não feitas marcadas antes de hoje às 00:00:00.
int visitasAtrasadas(const QDate& hoje, bool* ok);

struct Contas
{
    bool ok = false;
    int vencidas = 0;
    qint64 somaVencidas = 0;
    int proximas = 0;
    qint64 somaProximas = 0;
};
// As contas a pagar ainda não pagas: vencidas antes de hoje e vencendo até hoje + 7.
Contas contasAPagar(const QDate& hoje);

struct Portal
{
    bool ok = false;
    int esperando = 0; // pedidos esperando o locador
    int respondidos = 0; // com a resposta, ticket ainda aberto ou agendado
};
Portal pedidosDoPortal();

// Os condomínios ativos (ids de grupos), para as notas do mês.
QList<qint64> condominiosAtivos(bool* ok);

// ---- Lembretes (InicioLembretes.cpp) ----

// As linhas do card "LEMBRETES" (HTML), na ordem, só as que o usuário logado
// pode ver pelos seus níveis; os três primeiros só no computador responsável
// da rede ou fora de uma. Vazia quando não há nada a lembrar.
QStringList lembretes(const QDate& hoje);

// "n palavra", no singular só para 1.
QString contagem(int n, const QString& singular, const QString& plural);

} // namespace Inicio
