#pragma once

#include <QByteArray>
#include <QString>

// O recibo em PDF de um lançamento pago, quem o dá e a imagem de um QR Code.
namespace Recibo {

// Quem dá o recibo: o nome (ou os nomes) da assinatura e a linha dos documentos.
struct Emitente
{
    QString nome; // vazio: ninguém
    QString documento; // "CPF …", "CNPJ …", vários por ", "

    bool operator==(const Emitente&) const = default;
};

// O condomínio da cota; senão os proprietários do imóvel (maior parte
// primeiro); senão o escritório. Uma leitura que falha dá ninguém, `ok` falso
// e o motivo em `erro`.
Emitente emitente(qint64 idImovel, qint64 idCota, bool* ok, QString* erro = nullptr);

// "data:image/png;base64,…" do QR Code do texto (4 px por módulo, margem de 16
// px); vazio quando o texto não cabe num QR Code.
QString imagemPng(const QString& texto);

// "CNPJ <número>" (tipo "PJ") ou "CPF <número>"; vazio sem número.
QString documento(const QString& numero, const QString& tipoPessoa);

// "<br>Valor original … + multa e juros por atraso …." quando pagou mais que o valor.
QString notaDeAtraso(qint64 valor, qint64 valorPago);
// "Recibo - <nome> - MM-yyyy.pdf", sem os caracteres proibidos em nome de arquivo.
QString nomeDoArquivo(const QString& pagador, const QString& competencia);

enum class Montagem { Pronto, NaoExiste, NaoPago, SemEmitente, NaoLido };
struct Pronto
{
    QString html;
    QString nomeArquivo;
};
// O HTML do recibo do lançamento, ou o motivo de não haver recibo (NaoLido:
// uma leitura falhou, com o texto em `erro`).
Montagem montar(qint64 idLancamento, Pronto* pronto, QString* erro = nullptr);

// O PDF (A4, margens de 20 mm) do HTML; vazio quando não deu para desenhar.
QByteArray pdf(const QString& html);
// Grava o PDF no caminho por inteiro (nunca pela metade); false com o motivo.
bool gravar(const QByteArray& pdf, const QString& caminho, QString* erro);

} // namespace Recibo
