#pragma once

#include "Lancamentos.h"

#include <QList>
#include <QString>
#include <QStringList>

// Os candidatos do mês numa consulta de conjunto só (aluguéis, cobranças
// devidas, cotas e fundos, o rateio por janela sobre as unidades com quem
// paga, quem paga buscado um por um), para as bases e as conferências das
// medidas.
namespace CandidatosCrus {

QString sql();
// Roda a consulta da competência; com `guardar`, a chave de cada linha.
QStringList linhas(const QString& competencia, bool guardar);
// A chave de cada candidato: tipo, contrato, cobrança, pessoa, imóvel e cota.
QStringList chaves(const QList<Lancamentos::Candidato>& lista);
// Se a lista tem as mesmas linhas que a consulta (sem contar a ordem).
bool conferir(
    const QString& competencia, const QList<Lancamentos::Candidato>& lista, QString* erro);

} // namespace CandidatosCrus
