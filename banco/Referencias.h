#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

// Regras de exclusão como dados: cada verificação conta as referências a um
// registro; a primeira que acha alguma dá o motivo de não excluir. Uma
// verificação que não roda também impede (nunca se apaga sem saber).
// As verificações rodam na transação de quem chama, para que nada mude entre
// elas e o DELETE.
namespace Referencias {

struct Verificacao
{
    // SELECT COUNT(*) ... com um `?` (ou mais) para o id.
    QString contagem;
    QString motivo;
    // Opcional: os ids referidos, todos de uma vez (as mesmas linhas).
    QString conjunto = {};
};

struct Resultado
{
    QString motivo; // o que impede; vazio se nada impede
    bool falhou = false; // a verificação de `motivo` não rodou
    QString erroBanco; // o texto do banco, quando falhou
    bool impede() const { return !motivo.isEmpty(); }
};

// A primeira verificação que acha referência ao `id`, ou a que não rodou.
Resultado primeiroImpedimento(qint64 id, const QList<Verificacao>& verificacoes);

// O primeiro motivo de cada id referido, com as consultas `conjunto` (as
// verificações sem conjunto ficam de fora). `ok` false: a lista não serve.
QHash<qint64, QString> motivosPorId(
    const QList<Verificacao>& verificacoes, bool* ok, QString* erro = nullptr);

// O que os subsistemas de cima acrescentam à exclusão de um registro de baixo
// (por exemplo "imovel", "grupo", "pessoa"): verificações a mais e o que
// apagar das tabelas deles, cada um pela sua função.
using Cascata = std::function<bool(qint64 id, QString* erro)>;
// Registrar de novo com a mesma contagem (ou o mesmo nome) troca o anterior.
void registrarVerificacao(const QString& alvo, const Verificacao& v);
void registrarCascata(const QString& alvo, const QString& nome, const Cascata& c);
QList<Verificacao> verificacoesExtras(const QString& alvo);
QList<Cascata> cascatas(const QString& alvo);
// Esquece o que foi registrado (testes).
void limparRegistros();

} // namespace Referencias
