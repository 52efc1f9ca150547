#pragma once

#include "Nfse.h"
#include "NfseCore.h"

#include <QObject>
#include <QString>

namespace Nfse {

// O emissor das notas de uma chave e mês. O preenchimento da DPS de uma linha
// (sem banco, fora a regra do NBS) fica aqui para a emissão e para os testes.
class Emissor : public QObject
{
    Q_OBJECT

public:
    // Nota da imobiliária ou do aluguel do proprietário; `documento` é o do
    // certificado (CNPJ ou CPF, só dígitos).
    static NfseCore::Dps preencherDps(const Linha& linha, const Config& config,
        const QString& documento, const QString& numero, const QString& competencia);
    // Nota da cota de condomínio; `emitente` é o nome do condomínio.
    static NfseCore::DpsCondominio preencherDpsCondominio(const Linha& linha, const Config& config,
        const QString& documento, const QString& numero, const QString& competencia,
        const QString& emitente);
    // O NBS da nota: o não residencial só quando todos os imóveis são comerciais.
    static QString codigoNbs(const Linha& linha, const Config& config);
};

} // namespace Nfse
