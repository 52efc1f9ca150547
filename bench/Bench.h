#pragma once

#include "EscritorioSintetico.h"

#include <QPair>
#include <QString>
#include <functional>

// Medidas do vindara-bench. Cada arquivo op_*.cpp registra suas operações com
// `static const bool x = Bench::registrar({...})`; o main prepara, mede a
// mediana de cada uma e da base (o mesmo trabalho em SQLite/Qt cru) e imprime
// as duas e a razão.
namespace Bench {

// O tamanho do escritório sintético e quantas vezes medir.
struct Parametros : EscritorioSintetico::Tamanho
{
    int vezes = 7;
    int backupMb = 64; // tamanho do banco das medidas do backup
    int novas = 50000; // pessoas novas de uma primeira sincronização
    int lotes = 5000; // lotes do desenho do loteamento
    int lotesGrande = 100000; // lotes do loteamento grande (só o reconhecimento)
    int bancoGrandeMb = 700; // arquivo das medidas que saem no meio da conferência
};

struct Operacao
{
    QString nome;
    // Monta o que a medida precisa (banco sintético, arquivos). Roda uma vez,
    // com a pasta de dados temporária da operação já em vigor.
    std::function<bool(const Parametros&, QString* erro)> preparar;
    std::function<void()> medir;
    std::function<void()> base; // pode ficar vazia: sem razão
    std::function<void()> antesDeCada; // fora do tempo medido (ex.: fechar o banco)
    std::function<void()> limpar;
    QString meta; // texto da meta, impresso ao lado
    // Metas julgadas pelo main (0: sem meta): a maior parada da tela em
    // qualquer vez e o tempo da primeira vez, em ms. Fora delas, a medida falha.
    double paradaMaxMs = 0;
    double primeiraMaxMs = 0;
    // Depois das medidas: o que a linha mediu além do tempo e o que ficou fora
    // da meta (vazio: dentro); pode ficar vazia.
    std::function<QString(QString* medido)> julgar = {};
    // Confere que a operação e a base deram o mesmo (vazio: deram); o que
    // disser a diferença faz a medida falhar.
    std::function<QString()> discordancia = {};
};

bool registrar(const Operacao& op);

// Dito de dentro de `medir` (ou da base) quando a chamada não fez o seu
// trabalho: a linha falha com o motivo e não imprime razão nenhuma.
void falhar(const QString& motivo);

// Uma medida em milissegundos: a mediana das vezes e a primeira vez (a que o
// usuário espera depois de abrir o programa, com o que a operação guarda ainda
// por fazer).
struct Medida
{
    double mediana = 0;
    double primeira = 0;
    double paradaPrimeira = 0; // a maior parada da tela na primeira vez
    double paradaMaior = 0; // e em todas as vezes
};

// A tela parada: enquanto vive, um relógio de 5 ms na thread da GUI anota o
// maior intervalo sem disparo (do início ao primeiro e do último ao fim
// também). O que roda direto na GUI, sem voltar ao laço de eventos, conta
// inteiro como parada; o trabalho que cede a vez ou vai para outra thread, não.
class Parada
{
public:
    Parada();
    ~Parada();
    Parada(const Parada&) = delete;
    Parada& operator=(const Parada&) = delete;
    double maiorMs() const; // até agora, em ms
private:
    struct Dados;
    Dados* d;
};

// O tempo de f e a maior parada da tela durante ela, em ms.
struct Chamada
{
    double ms = 0;
    double paradaMs = 0;
};
Chamada medirParada(const std::function<void()>& f);
// Dito de dentro de `medir` (ou da base) quando a espera do usuário acaba (a
// tabela à vista e pronta): o tempo e a parada da chamada param aqui, e o que
// ela faz depois (fechar o diálogo) fica fora. Fora de uma medida, nada faz.
void esperaAcabou();

// Um campo de /proc/self/status em KB ("VmRSS:" agora, "VmHWM:" o pico); -1 sem ele.
qint64 memoriaKb(const char* campo);

// Roda o laço de eventos até `pronto()` ou o prazo (ms); diz se ficou pronto.
bool esperar(const std::function<bool()>& pronto, int prazoMs = 600000);

// A medida de `vezes` execuções de f, com `antes` fora do tempo.
Medida medir(const std::function<void()>& f, int vezes, const std::function<void()>& antes = {});
// As medidas de `f` e de `base` rodadas alternadas, cada uma depois de `antes`.
QPair<Medida, Medida> medirAlternadas(const std::function<void()>& f,
    const std::function<void()>& base, int vezes, const std::function<void()>& antes = {});

} // namespace Bench
