#pragma once

#include <QList>
#include <QString>

#include <functional>

class QWidget;

// O que os subsistemas de cima acrescentam aos contratos: ações sobre o
// contrato escolhido (o documento, a vistoria), os débitos da saída que a
// rescisão já traz (os reparos da vistoria) e o que fazer depois de gravar a
// ficha (pausar o anúncio do imóvel), e o que acaba com o contrato. A partida preenche; os
// contratos só chamam. As verificações da exclusão ficam em Referencias ("contrato").
namespace ContratosExtensoes {

// Um botão sobre o contrato escolhido, na lista e, com `naFicha`, na ficha.
struct Acao
{
    QString texto; // "Documento..."
    QString dica;
    int ordem = 0; // entre as ações, da esquerda para a direita
    bool naFicha = false;
    std::function<void(QWidget* pai, qint64 idContrato)> executar;
};
// Registrar de novo com o mesmo texto troca a anterior.
void registrarAcao(const Acao& acao);
// Na ordem.
QList<Acao> acoes();

// Um débito do inquilino na saída, que a rescisão traz já lançado.
struct Debito
{
    QString descricao;
    qint64 valor = 0; // centavos
};
// false, com o motivo em `erro`, quando não deu para ler os débitos.
using DebitosDaSaida
    = std::function<bool(qint64 idContrato, QList<Debito>* debitos, QString* erro)>;
void registrarDebitosDaSaida(const QString& nome, const DebitosDaSaida& debitos);
// Os de cada registro, na ordem em que foram registrados; false (e a lista
// vazia) quando um deles não leu: um acerto sem eles sairia menor.
bool debitosDaSaida(qint64 idContrato, QList<Debito>* debitos, QString* erro);

// Depois de gravar a ficha: `novo` quando o contrato acabou de ser criado.
using AposGravar = std::function<void(QWidget* pai, qint64 idContrato, qint64 idImovel, bool novo)>;
void registrarAposGravar(const QString& nome, const AposGravar& a);
void aposGravar(QWidget* pai, qint64 idContrato, qint64 idImovel, bool novo);

// Depois que o contrato foi encerrado (com acerto ou sem): o que dependia dele
// estar ativo (o acesso do inquilino ao portal) acaba também.
using AoEncerrar = std::function<void(qint64 idContrato)>;
void registrarAoEncerrar(const QString& nome, const AoEncerrar& a);
void aoEncerrar(qint64 idContrato);

// Esquece tudo (testes).
void limparRegistros();

} // namespace ContratosExtensoes
