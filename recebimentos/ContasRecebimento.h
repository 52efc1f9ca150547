#pragma once

#include <QList>
#include <QString>

class QSqlQuery;

// As contas onde o escritório (grupo 0) e cada condomínio recebem: caixa, PIX
// simples ou PIX com baixa automática pelo serviço de recebimentos. Só leitura;
// quem grava é o painel das contas.
namespace ContasRecebimento {

struct Conta
{
    qint64 id = 0; // abaixo de 1: nenhuma conta
    qint64 idGrupo = 0;
    QString nome;
    QString tipo; // "caixa", "pix" ou "automatica"
    QString banco;
    QString pixTipo;
    QString pixChave;
    QString recebedor;
    QString cidade;
    QString contaServidor; // id da conta no serviço; só com a baixa automática ligada
    bool padrao = false;
    bool ativo = true;
};

// A linha em que `q` está (todas as colunas de contas_recebimento).
Conta lerConta(const QSqlQuery& q);
// "Caixa (sem PIX)", "PIX com baixa automática" ou "PIX simples".
QString nomeTipo(const QString& tipo);
// A conta, ativa ou não; vazia quando não há. `ok` false (e a conta vazia) se
// a leitura falhou.
Conta conta(qint64 id, bool* ok);
// A padrão ativa do grupo (ou a ativa de menor id); vazia quando não há.
// `ok` false se a leitura falhou.
Conta contaPadrao(qint64 idGrupo, bool* ok);
// As contas do grupo, a padrão primeiro; `ok` false (e a lista vazia) se a
// leitura falhou.
QList<Conta> contasDoGrupo(qint64 idGrupo, bool somenteAtivas, bool* ok);
// A conta que recebe a cobrança "C-<contrato>" (o escritório) ou "U-<cota>"
// (o condomínio da unidade). `ok` false se a leitura falhou.
Conta contaDaReferencia(const QString& referencia, bool* ok);
// O copia-e-cola da cobrança; vazio quando ela vai sem PIX. `ok` false (e o
// texto vazio) se não deu para ler a conta que recebe: aí a cobrança não sai.
QString pixCopiaECola(
    const QString& referencia, const QString& competencia, qint64 centavos, bool* ok);
// O apelido da conta no serviço: o nome do condomínio, ou "Aluguéis - " e o da conta;
// `ok` false (e vazio) se a conta ou o condomínio não foi lido.
QString apelido(qint64 idConta, bool* ok);
// Uma linha que descreve a conta.
QString resumo(const Conta& conta);

// --- Gravação (o painel das contas) ---
// Grava a conta (id abaixo de 1: nova, com um id novo em *id) e, se o grupo
// ficou sem padrão ativa, dá a marca à ativa de menor id. Nunca muda padrao,
// ativo nem conta_servidor de uma conta que já existe. Uma conta "caixa" fica
// sem chave.
bool gravarConta(const Conta& conta, qint64* id, QString* erro);
// Só esta conta do grupo fica com a marca de padrão.
bool tornarPadrao(qint64 idGrupo, qint64 id, QString* erro = nullptr);
// Desativa (a conta perde a marca) ou reativa; o grupo sem padrão ativa passa
// a marca à ativa de menor id.
bool alternarAtivo(qint64 idGrupo, qint64 id, QString* erro = nullptr);

// O id da conta no serviço (vazio: a baixa automática desligada).
bool gravarContaServidor(qint64 id, const QString& contaServidor);

// O número depois do "C-" ou "U-" da referência; 0 quando não é um número.
qint64 numeroDaReferencia(const QString& referencia);

} // namespace ContasRecebimento

// O que os recebimentos põem no cadastro de imóveis: a aba "Recebimento" da
// ficha do grupo (RecebimentosNoCadastro.cpp).
namespace ContasRecebimento {
void registrarNosCadastros();
}
