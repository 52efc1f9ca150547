/*
 * Builds the receipt of a paid lançamento as HTML plus a file name. montar() drives the work: it
 * reads the lançamento, asks emitente() who signs, gathers payer, property and city, and fills one
 * template with them and the late-payment note. A failed read stops it with a result code and a
 * text for the caller, instead of leaving a gap in the receipt. imagemPng() stands apart and turns
 * a text into a QR image that HTML can embed. Amounts are whole centavos.
 */
#include "LinhaDoEscritorio.h"
#include "Recibo.h"
#include "Relogio.h"
#include "Texto.h"
#include "TextoDocumento.h"

#include "Cobranca.h"
#include "Dinheiro.h"
#include "Extenso.h"
#include "Imoveis.h"
#include "Lancamentos.h"
#include "Pessoas.h"
#include "Pix.h"
#include "Sql.h"

#include <QBuffer>
#include <QDebug>
#include <QImage>
#include <QLocale>
#include <QSqlRecord>

namespace Recibo {

namespace {

QString esc(const QString& s)
{
    return s.toHtmlEscaped();
}

} // namespace

// Only the exact code PJ is labelled CNPJ; an empty or unknown tipoPessoa falls to CPF. No number
// means no label either.
QString documento(const QString& numero, const QString& tipoPessoa)
{
    if (numero.isEmpty())
        return {};
    return (tipoPessoa == QLatin1String("PJ") ? QStringLiteral("CNPJ ") : QStringLiteral("CPF "))
        + numero;
}

// Tries three signers in order and stops at the first that has a row: the condomínio of the cota,
// the owners of the property, then the office's own record. An id of zero or less skips its step.
// ok tells a failed read from an empty answer: with ok true the Emitente may still have no name,
// which montar() turns into SemEmitente.
Emitente emitente(qint64 idImovel, qint64 idCota, bool* ok, QString* erro)
{
    if (ok)
        *ok = false;
    bool lido = false;
    QString e;
    // Captures e by reference, so it reports the text of the query that has just failed. ok was
    // cleared at the top and stays false on this path.
    const auto naoLido = [&](const QString& oQue) {
        if (erro)
            *erro = QStringLiteral("Não foi possível ler %1: %2").arg(oQue, e);
        qWarning().noquote() << "[Recibo]" << oQue << e;
        return Emitente{};
    };
    if (idCota > 0) {
        const QList<QSqlRecord> g = Sql::linhas(
            QStringLiteral(
                "SELECT g.nome, g.cnpj FROM cotas c JOIN imoveis i ON i.id = c.id_imovel "
                "JOIN grupos g ON g.id = i.id_grupo WHERE c.id = ?"),
            {idCota}, &lido, &e);
        if (!lido)
            return naoLido(QStringLiteral("o condomínio da cota"));
        // A group row settles the matter even when its name is blank; the owners are tried only if
        // the cota leads to no group.
        if (!g.isEmpty()) {
            const QString cnpj = g.first().value(1).toString();
            if (ok)
                *ok = true;
            return {g.first().value(0).toString(),
                cnpj.isEmpty() ? QString() : QStringLiteral("CNPJ ") + cnpj};
        }
    }
    if (idImovel > 0) {
        const QList<QSqlRecord> donos = Sql::linhas(
            QStringLiteral("SELECT p.nome, p.cpf_cnpj, p.tipo_pessoa FROM imovel_proprietarios ip "
                           "JOIN pessoas p ON p.id = ip.id_pessoa WHERE ip.id_imovel = ? ORDER BY "
                           "ip.percentual DESC, p.nome"),
            {idImovel}, &lido, &e);
        if (!lido)
            return naoLido(QStringLiteral("os proprietários do imóvel"));
        if (!donos.isEmpty()) {
            QStringList nomes;
            QStringList docs;
            // The query puts larger shares first: owners A with 60 and B with 40 give "A e B". If
            // only B has a document, the list holds that one alone, with no stray comma.
            for (const QSqlRecord& d : donos) {
                nomes << d.value(0).toString();
                const QString doc = documento(d.value(1).toString(), d.value(2).toString());
                if (!doc.isEmpty())
                    docs << doc;
            }
            if (ok)
                *ok = true;
            return {nomes.join(QStringLiteral(" e ")), docs.join(QStringLiteral(", "))};
        }
    }
    const QList<QSqlRecord> eu = Sql::linhas(
        LinhaDoEscritorio::sqlLer(QStringLiteral("nome, cpf_cnpj, tipo_pessoa")), {}, &lido, &e);
    if (!lido)
        return naoLido(QStringLiteral("o cadastro do escritório"));
    if (ok)
        *ok = true;
    if (eu.isEmpty())
        return {};
    return {eu.first().value(0).toString(),
        documento(eu.first().value(1).toString(), eu.first().value(2).toString())};
}

// Packs the QR code as a data URI, so the HTML carries the image itself and needs no file beside
// it. The result is empty when the QR code or its PNG can't be made.
QString imagemPng(const QString& texto)
{
    // 4 px por módulo e a margem de quatro módulos (16 px).
    const QImage img = Pix::imagemQr(texto, 4);
    if (img.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!img.save(&buffer, "PNG"))
        return {};
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

// The result is ready HTML, so montar() inserts it without esc(), which would show the line break
// tag as text.
QString notaDeAtraso(qint64 valor, qint64 valorPago)
{
    // Mais de 0,004 de diferença: em centavos, um centavo ou mais.
    if (valorPago - valor < 1)
        return {};
    // With valor 100000 and valorPago 102350, the late charges are 2350 centavos, or 23,50. An
    // equal or smaller payment has already returned empty.
    return QStringLiteral("<br>Valor original %1 + multa e juros por atraso %2.")
        .arg(Texto::dinheiroNoDocumento(valor), Texto::dinheiroNoDocumento(valorPago - valor));
}

QString nomeDoArquivo(const QString& pagador, const QString& competencia)
{
    // Cuts at the first space followed by a parenthesis: "Fulano (x)" leaves "Fulano".
    const qsizetype parenteses = pagador.indexOf(QStringLiteral(" ("));
    const QString nome = parenteses >= 0 ? pagador.left(parenteses) : pagador;
    // A slash in the competência becomes a hyphen here because the filter below deletes slashes,
    // which would run the parts around it together.
    QString r = QStringLiteral("Recibo - %1 - %2.pdf")
                    .arg(nome,
                        Lancamentos::competenciaCurta(competencia)
                            .replace(QLatin1Char('/'), QLatin1Char('-')));
    static const QString proibidos = QStringLiteral("\\/:*?\"<>|");
    r.removeIf([](QChar c) { return proibidos.contains(c); });
    return r;
}

// pronto is written only at the last step, so on any other result the caller's object is as it
// was. erro is filled only with NaoLido; the other refusals speak through the code alone. Both
// pointers may be null.
Montagem montar(qint64 idLancamento, Pronto* pronto, QString* erro)
{
    bool ok = false;
    QString e;
    const QList<QSqlRecord> r = Sql::linhas(
        QStringLiteral(
            "SELECT id_pessoa, id_imovel, id_cota, descricao, competencia, valor, "
            "valor_pago, pago_em, forma_pagamento, situacao FROM lancamentos WHERE id = ?"),
        {idLancamento}, &ok, &e);
    if (!ok) {
        if (erro)
            *erro = QStringLiteral("Não foi possível ler o lançamento: ") + e;
        return Montagem::NaoLido;
    }
    if (r.isEmpty())
        return Montagem::NaoExiste;
    const QSqlRecord& l = r.first();
    if (l.value(9).toString() != QLatin1String("pago"))
        return Montagem::NaoPago;
    const qint64 idImovel = l.value(1).toLongLong();
    QString erroEmitente;
    const Emitente quem = emitente(idImovel, l.value(2).toLongLong(), &ok, &erroEmitente);
    if (!ok) {
        if (erro)
            *erro = erroEmitente;
        return Montagem::NaoLido;
    }
    if (quem.nome.isEmpty())
        return Montagem::SemEmitente;

    const QString pagador = Pessoas::descricao(l.value(0).toLongLong(), &ok, &e);
    if (!ok) {
        qWarning().noquote() << "[Recibo] pagador do lançamento" << idLancamento << e;
        if (erro)
            *erro = QStringLiteral("Não foi possível ler quem pagou: ") + e;
        return Montagem::NaoLido;
    }
    QString referencia = l.value(3).toString();
    // The reference grows in pieces: descrição, then property, then address. Without a property it
    // stays just the descrição. It is escaped as a whole when it enters the HTML.
    if (idImovel > 0) {
        const QString imovel = Imoveis::descricao(idImovel, &ok, &e);
        if (!ok) {
            qWarning().noquote() << "[Recibo] imóvel do lançamento:" << e;
            if (erro)
                *erro = QStringLiteral("Não foi possível ler o imóvel do lançamento: ") + e;
            return Montagem::NaoLido;
        }
        referencia += QStringLiteral(", do imóvel ") + imovel;
        // Sem endereço, sem os parênteses vazios.
        const QString endereco = Imoveis::enderecoCompleto(idImovel, &ok, &e);
        if (!ok) {
            qWarning().noquote() << "[Recibo] endereço do imóvel" << idImovel << ":" << e;
            if (erro)
                *erro = QStringLiteral("Não foi possível ler o endereço do imóvel: ") + e;
            return Montagem::NaoLido;
        }
        if (!endereco.isEmpty())
            referencia += QStringLiteral(" (") + endereco + QStringLiteral(")");
    }
    const qint64 valor = Dinheiro::deSql(l.value(5));
    const qint64 pago = Dinheiro::deSql(l.value(6));
    const QString cidade
        = Sql::valor(LinhaDoEscritorio::sqlLer(QStringLiteral("cidade")), {}, &ok, &e).toString();
    if (!ok) {
        qWarning().noquote() << "[Recibo] cidade do escritório:" << e;
        if (erro)
            *erro = QStringLiteral("Não foi possível ler a cidade do escritório: ") + e;
        return Montagem::NaoLido;
    }
    // Text that isn't in the yyyy-MM-dd form, an empty column included, gives an invalid date. The
    // receipt then shows no payment date, while the signing date below falls back to today.
    const QDate pagoEm = QDate::fromString(l.value(7).toString(), QStringLiteral("yyyy-MM-dd"));
    const QString dataPaga
        = pagoEm.isValid() ? pagoEm.toString(QStringLiteral("dd/MM/yyyy")) : QString();
    const QString porExtenso = QLocale().toString(
        pagoEm.isValid() ? pagoEm : Relogio::hoje(), QStringLiteral("d 'de' MMMM 'de' yyyy"));

    // Um passo só: o que a pessoa digitou (um "%10" num nome) fica como está.
    const QString html
        = QStringLiteral(
            "<div style='font-family: sans-serif; font-size: 11pt;'><h2 "
            "style='text-align:center'>RECIBO</h2><p style='text-align:right; font-size: "
            "14pt'><b>%1</b></p><p style='line-height: 160%'>Recebi(emos) de <b>%2</b> a "
            "importância de <b>%1</b> (%3), referente a %4, paga em %5 por %6.%7</p><p>Para "
            "clareza, firmo(amos) o presente recibo, dando plena quitação do valor "
            "acima.</p><p style='text-align:right'>%8%9</p><br><br><br><p "
            "style='text-align:center'>_______________________________________________<br><b>%"
            "10</b><br>%11</p></div>")
              .arg(Texto::dinheiroNoDocumento(pago), esc(pagador), Extenso::valor(pago),
                  esc(referencia), dataPaga, Cobranca::rotuloForma(l.value(8).toString()),
                  notaDeAtraso(valor, pago),
                  cidade.isEmpty() ? QString() : esc(cidade) + QStringLiteral(", "), porExtenso,
                  esc(quem.nome), esc(quem.documento));
    if (pronto) {
        pronto->html = html;
        pronto->nomeArquivo = nomeDoArquivo(pagador, l.value(4).toString());
    }
    return Montagem::Pronto;
}

} // namespace Recibo
