#pragma once

#include "EscritorioSintetico.h"

#include <QElapsedTimer>
#include <QPair>
#include <QString>
#include <QTimer>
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
    // Também a maior parada da janela em cada vez (Parada), impressa ao lado.
    bool parada = false;
};

// O tempo em que a janela não pintaria nem atenderia um clique: um relógio de
// 5 ms na thread dela anota o maior intervalo sem toque, do começo ao fim da
// medida. Uma chamada que não volta ao laço de eventos fica parada inteira.
class Parada
{
public:
    Parada();
    // A maior parada até agora, em milissegundos.
    double terminar();

private:
    QTimer m_relogio;
    QElapsedTimer m_tempo;
    qint64 m_ultimo = 0;
    qint64 m_maior = 0;
};

bool registrar(const Operacao& op);

// Uma medida em milissegundos: a mediana das vezes e a primeira vez (a que o
// usuário espera depois de abrir o programa, com o que a operação guarda ainda
// por fazer).
struct Medida
{
    double mediana = 0;
    double primeira = 0;
};

// A medida de `vezes` execuções de f, com `antes` fora do tempo.
Medida medir(const std::function<void()>& f, int vezes, const std::function<void()>& antes = {});
// As medidas de `f` e de `base` rodadas alternadas, cada uma depois de `antes`.
QPair<Medida, Medida> medirAlternadas(const std::function<void()>& f,
    const std::function<void()>& base, int vezes, const std::function<void()>& antes = {});

} // namespace Bench
