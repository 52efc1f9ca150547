#pragma once

#include "Nfse.h"
#include "NfseCore.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <string>

namespace Nfse {

// Emite as notas de uma chave e mês, uma depois da outra: refaz a linha do
// banco, confere, reserva o número e a linha de nfse_notas, manda a DPS à Sefin
// e guarda a resposta; a nota sem resposta certa vai de novo depois de 10, 20,
// 30 e 40 s. É filho da tela; destruído no meio, nada mais é gravado.
class Emissor : public QObject
{
    Q_OBJECT

public:
    Emissor(std::shared_ptr<NfseCore::Certificado> certificado, qint64 chave, QString competencia,
        QObject* parent);

    // Troca a fila pelos ids (de linha) dados e começa no próximo giro do laço.
    void iniciar(const QList<qint64>& ids);
    // As pausas (ms): depois de uma resposta guardada e por tentativa de reenvio.
    void definirPausas(int depoisDaResposta, int porTentativa);

    // Nota da imobiliária ou do aluguel do proprietário; `documento` é o do
    // certificado (CNPJ ou CPF, só dígitos). `ok` false (com o motivo em `erro`)
    // quando o NBS ou o nome da imobiliária não se leram.
    static NfseCore::Dps preencherDps(const Linha& linha, const Config& config,
        const QString& documento, const QString& numero, const QString& competencia, bool* ok,
        QString* erro);
    // Nota da cota de condomínio; `emitente` é o nome do condomínio.
    static NfseCore::DpsCondominio preencherDpsCondominio(const Linha& linha, const Config& config,
        const QString& documento, const QString& numero, const QString& competencia,
        const QString& emitente);
    // O NBS da nota: o não residencial só quando todos os imóveis são comerciais.
    // `ok` false (e vazio) quando os imóveis não se leram.
    static QString codigoNbs(const Linha& linha, const Config& config, bool* ok);

signals:
    // `idCota` é o id da linha (a cota, ou o tomador nas outras chaves).
    void progresso(qint64 idCota, const QString& situacao, const QString& mensagem);
    void terminou(int emitidas, int comProblema);

private:
    void processarProxima();
    void proximaEm(int ms);
    void recusar(qint64 idLinha, const QString& mensagem);
    void enviar(const Linha& linha, qint64 idNota, const QString& nDps, const QString& idDps,
        bool consultarAntes, const Config& config);
    std::string montarDps(const Linha& linha, qint64 idNota, const QString& nDps,
        const QString& idDps, const Config& config, QString* erro);
    // `repetir`: uma "pendente" volta à fila sozinha (até 5 tentativas).
    void gravarResultado(qint64 idLinha, qint64 idNota, const QString& situacao,
        const QString& mensagem, const QString& chaveAcesso, const QString& nfseXml,
        bool repetir = true);

    std::shared_ptr<NfseCore::Certificado> m_certificado;
    Config m_config;
    qint64 m_chave = 0;
    QString m_competencia;
    QString m_nomePrestador;
    QList<qint64> m_fila;
    int m_emitidas = 0;
    int m_comProblema = 0;
    QHash<qint64, int> m_tentativas;
    int m_pausaResposta = 500;
    int m_pausaTentativa = 10000;
};

} // namespace Nfse
