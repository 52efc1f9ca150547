#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <functional>

class QTextDocument;

// A NFS-e para imprimir (DANFSE): o registro de uma nota, a leitura dele do XML
// nacional guardado, a página em HTML com o QR da consulta pública, o PDF e o
// nome do arquivo. Sem estado.
namespace Danfse {

struct Cobranca
{
    QString tipo;
    QString descricao;
    double valor = 0;
};

struct Dados
{
    qint64 idNota = 0; // id da nota na tabela de quem emite (64 bits, como todo id)
    QString competencia;
    QString referencia;
    bool teste = false;
    bool cancelada = false;
    QString canceladaEm;
    QString chaveAcesso;
    QString numeroNfse;
    QString numeroDps;
    QString serie;
    QString emitidaEm;
    QString dataCompetencia;
    QString municipio;
    QString prestadorNome;
    QString prestadorDocumento;
    QString prestadorEndereco;
    QString prestadorFone;
    QString prestadorEmail;
    QString tomadorNome;
    QString tomadorDocumento;
    QString tomadorEmail;
    QString imovelEndereco;
    QString inscricaoImobiliaria;
    QString codigoServico;
    QString descricaoCodigo;
    QString localPrestacao;
    QString descricaoServico;
    QString vencimento;
    QList<Cobranca> cobrancas;
    double valorServico = 0;
    double valorLiquido = 0;
    QString cst;
    QString classificacaoTributaria;
    bool tributavel = false;
    // Quem é o tomador na nota com ISS ("TOMADOR (…)"); vazio: o proprietário.
    QString papelTomador;
    QString aliquota;
    double valorIss = 0;
};

using NomeCobranca = std::function<QString(const QString& tipo)>;

// Completa `dados` com o XML nacional guardado (base64 do gzip). Em falha,
// `dados` fica como veio e `erro` (se dado) diz por quê.
bool lerNota(const QString& guardada, Dados& dados, QString* erro = nullptr,
    const NomeCobranca& nomeCobranca = {});

// O XML guardado abre, é uma NFS-e inteira dentro dos limites de uma nota e
// tem a chave `chave` (50 dígitos) no seu Id.
bool conferirXml(const QString& guardada, const QString& chave, QString* erro);

QString dataBr(const QString& texto);
QString dataHoraBr(const QString& texto);
QString formatarDocumento(const QString& texto);
QString formatarCep(const QString& texto);

QString html(const Dados& dados);
// Põe o QR da consulta pública no documento (recurso "orvalis-nfse://qrcode.png").
void incluirQrCode(QTextDocument* documento, const Dados& dados);
QByteArray pdf(const Dados& dados);
QString nomeArquivo(const Dados& dados);
QString dinheiro(double valor);
QString linhaTabela(const QString& rotulo, const QString& valor);

} // namespace Danfse
