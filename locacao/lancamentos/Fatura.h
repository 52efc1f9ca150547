#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

// A fatura do mês de um contrato ou de uma cota: os lançamentos do mês, o total,
// o que falta pagar, o vencimento e o PIX; guardada em documentos_emitidos.
namespace Fatura {

enum class Montagem { Pronta, NaoExiste, Avulso, SemLancamentos, NaoLida };

struct Pronta
{
    QString html;
    QString nomeArquivo; // já seguro para arquivo
    QString contexto; // "contrato" ou "pessoa" (a fatura de uma cota)
    qint64 idRegistro = 0;
    QString referencia; // "C-<contrato>" ou "U-<cota>"
    QString competencia;
    qint64 total = 0; // centavos
    qint64 aPagar = 0;
    QDate vencimento; // o menor vencimento válido; nulo sem nenhum
    QString pix; // o copia e cola; vazio sem nada a pagar ou sem conta
};

// A fatura do mês do lançamento, ou o motivo de não haver.
// NaoLida: uma leitura falhou, com o texto em `erro`.
Montagem montar(qint64 idLancamento, Pronta* pronta, QString* erro = nullptr);
// Grava a linha em documentos_emitidos; false com o erro do banco.
bool guardar(const Pronta& pronta, const QByteArray& pdf, QString* erro);
// Uma linha de documentos_emitidos (a fatura, o recibo): false com o motivo.
bool guardarEmitido(const QString& contexto, qint64 idRegistro, const QString& nomeArquivo,
    const QByteArray& pdf, QString* erro);

} // namespace Fatura
