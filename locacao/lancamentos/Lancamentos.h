#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>

// Os lançamentos do mês: competência e vencimentos, as cobranças mensais dos
// contratos, os candidatos da geração do mês e o seu lançamento. Dinheiro em
// centavos; ids de 64 bits.
namespace Lancamentos {

// Um lançamento proposto pela geração do mês.
struct Candidato
{
    QString competencia; // "yyyy-MM"
    QString tipo; // código do item de cobrança
    qint64 idPessoa = 0;
    qint64 idImovel = 0;
    qint64 idContrato = 0;
    qint64 idCota = 0;
    qint64 idEncargo = 0;
    bool repassar = true;
    QString descricao;
    qint64 valor = 0; // centavos
    QDate vencimento;
    QString nota; // explicação ao lado; não é gravada

    bool operator==(const Candidato&) const = default;
};

// Uma cobrança mensal de um contrato (contrato_encargos).
struct Encargo
{
    qint64 id = 0; // 0: ainda não gravada
    QString tipo = QStringLiteral("extra");
    QString descricao;
    qint64 valor = 0; // centavos por mês
    QString inicio; // "yyyy-MM" ou vazio
    int parcelas = 0; // 0: enquanto durar o contrato
    bool repassar = true;

    // Se a cobrança cai na competência.
    bool cobraNoMes(const QString& competencia) const;
    bool operator==(const Encargo&) const = default;
};

// --- Competência e vencimentos ---
// A data "yyyy-MM-dd" como QDate::fromString com esse formato, sem passar pelo
// leitor de formatos na forma de sempre (quatro, dois e dois algarismos).
QDate dataDoBanco(const QString& texto);
QString primeiroDia(const QString& competencia);
// "MM/yyyy"; o texto como veio quando não é um mês.
QString competenciaCurta(const QString& competencia);
// "nome de quem paga - MM-yyyy", sem as partes vazias; "Lançamento <id>" quando
// o lançamento não existe. `ok` false (e `erro`) quando a leitura falhou.
QString rotulo(qint64 idLancamento, bool* ok, QString* erro);
// "março de 2025" no locale padrão; o texto como veio quando não é um mês.
QString competenciaPorExtenso(const QString& competencia);
// Meses de `de` até `ate` (negativo se antes); -1 quando um deles não é mês.
int mesesEntre(const QString& de, const QString& ate);
// Vencimento: "antecipado" no próprio mês, qualquer outra forma no seguinte;
// o dia é limitado ao mês. Data nula quando a competência não é um mês.
QDate vencimento(const QString& competencia, int dia, const QString& forma);
// O mesmo a partir do primeiro dia da competência (nulo: data nula).
QDate vencimento(const QDate& primeiroDoMes, int dia, const QString& forma);
// Vencimento de cota de condomínio, conforme a configuração vencimento_mes;
// data nula também quando a configuração não foi lida (o motivo vai ao registro).
QDate vencimentoCota(const QString& competencia, int dia);
// `ok` false (com o motivo em `erro`) quando a configuração não foi lida.
bool cotaVenceNoMesSeguinte(bool* ok, QString* erro);
// false (com o motivo) quando a configuração não foi gravada.
bool definirCotaVenceNoMesSeguinte(bool seguinte, QString* erro = nullptr);
// "antecipado" ou "vencido" (também sem contrato). `ok` false (e vazio) quando
// a leitura falhou.
QString formaAluguel(qint64 idContrato, bool* ok);

// --- Já lançado ---
// Se há lançamento não cancelado com `coluna` ("id_contrato" ou "id_cota") =
// id, na competência e no tipo. Outra coluna ou consulta que não rodou dá false
// com `ok` false.
bool existe(
    const QString& coluna, qint64 id, const QString& competencia, const QString& tipo, bool* ok);

// --- Cobranças mensais do contrato ---
// "enquanto durar o contrato" ou "10 parcelas, até 12/2025".
QString descricaoParcelas(const Encargo& encargo);
// As cobranças do contrato em ordem de id; vazia se a leitura falhar (`ok`).
QList<Encargo> encargosDoContrato(qint64 idContrato, bool* ok, QString* erro = nullptr);
// Deixa as cobranças do contrato iguais à lista, na transação de quem chama.
bool salvarEncargos(qint64 idContrato, const QList<Encargo>& lista, QString* erro);

// --- Geração do mês ---
// Os lançamentos que faltam no mês: aluguéis (proporcional no primeiro mês),
// cobranças mensais e cotas com fundo de reserva. Só lê. Competência que não é
// mês: lista vazia. Se uma consulta não roda, false com o motivo e lista vazia
// (nunca um "não lançado" por engano).
bool candidatosDoMes(const QString& competencia, QList<Candidato>* candidatos, QString* erro);

// Os candidatos do mês com quem paga e o imóvel de cada um, como a tela da
// geração mostra.
struct CandidatosLidos
{
    QList<Candidato> candidatos;
    QHash<qint64, QString> pessoas; // id -> descrição de quem paga
    QHash<qint64, QString> imoveis; // id -> descrição do imóvel
    bool ok = false;
    bool interrompida = false; // `seguir` pediu para parar
    QString erro; // com `ok` false e sem interrupção
};
// Lê os candidatos (candidatosDoMes, com as cotas vencendo como
// `cotaNoMesSeguinte` diz) e as descrições numa thread com a sua conexão,
// enquanto a thread de quem chama roda o laço de eventos e chama `seguir` a
// cada 50 ms: false interrompe a consulta que estiver rodando.
CandidatosLidos lerCandidatos(
    const QString& competencia, bool cotaNoMesSeguinte, const std::function<bool()>& seguir);

// Quantos da lista já foram gravados, a cada `parteDoLancamento` e no fim,
// antes de confirmar; false desiste, e nada fica gravado.
using Progresso = std::function<bool(qint64 feitos, qint64 total)>;
inline constexpr qint64 parteDoLancamento = 500;

// Grava os candidatos numa transação: cria a cota das unidades sem cota e
// confere de novo, dentro dela, que nenhum já foi lançado. Devolve quantos
// gravou, 0 para a lista vazia, -1 com o motivo em `erro`.
int lancar(const QList<Candidato>& candidatos, QString* erro, const Progresso& progresso = {});
// O mesmo numa thread com a sua conexão, inteiro até o COMMIT, enquanto a
// thread de quem chama roda o laço de eventos: `andamento` recebe ali feitos e
// total a cada 50 ms e no fim (false desiste). O que a conexão padrão gravar
// nesse tempo espera o fim.
int lancarEmSegundoPlano(
    const QList<Candidato>& candidatos, QString* erro, const Progresso& andamento);

// --- Escritas da rescisão, na transação de quem chama (LancamentosRescisao.cpp) ---
// Inclui um lançamento em aberto com a hora de criação dada; o id novo vai
// para `idNovo`, quando dado.
bool incluirAberto(
    const Candidato& lancamento, const QString& criadoEm, QString* erro, qint64* idNovo = nullptr);
// Muda valor, descrição e vencimento do lançamento só se ele ainda está em
// aberto; `mudou` diz se mudou (false: pago ou cancelado nesse meio tempo).
bool mudarAberto(qint64 id, qint64 valor, const QString& descricao, const QDate& vencimento,
    bool* mudou, QString* erro);
// Cancela o lançamento só se ele ainda está em aberto; `cancelou` diz se cancelou.
bool cancelarAberto(qint64 id, bool* cancelou, QString* erro);

} // namespace Lancamentos
