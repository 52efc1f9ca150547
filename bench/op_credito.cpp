/*
 * Times five steps in the handling of a credit bureau answer: parsing, report, viewer, PDF and
 * storage. montar builds the JSON during preparation; its bytes, the parsed result and, for the
 * viewer and the PDF, the finished HTML stay in function-local statics that the timed lambdas
 * read, so preparation must come first. Failures checked inside a timed part end the program
 * through qFatal, so a broken step cannot pass for a fast one.
 */
#include "Bench.h"
#include "ConsultaCredito.h"
#include "ConsultaCreditoTelas.h"
#include "Credito.h"
#include "DbLocal.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageLayout>
#include <QPdfWriter>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>

// Uma resposta do birô de 2 MB (16 quadros × 500 registros): a leitura e o
// relatório contra o QJsonDocument::fromJson dos mesmos bytes; o visor até o
// primeiro quadro contra o fromJson e um QTextBrowser com o mesmo HTML; o PDF
// contra o QTextDocument::print do mesmo HTML; a guarda da consulta contra o
// qCompress nível 9 sozinho.
namespace {

// Built on first use, so it does not depend on the initialisation order of statics; the reference
// lets preparar replace the content that the lambdas read later.
QByteArray& corpo()
{
    static QByteArray c;
    return c;
}

ConsultaCredito::Resultado& lido()
{
    static ConsultaCredito::Resultado r;
    return r;
}

QByteArray montar()
{
    QJsonObject r{{QStringLiteral("restricao"), true},
        {QStringLiteral("protocolo"),
            QJsonObject{{QStringLiteral("protocoloFormatado"), QStringLiteral("123.456.789-0")}}},
        {QStringLiteral("data"), 1741194420000.0},
        {QStringLiteral("consumidor"),
            QJsonObject{{QStringLiteral("consumidorPessoaFisica"),
                QJsonObject{{QStringLiteral("nome"), QStringLiteral("MARIA DEVEDORA")},
                    {QStringLiteral("cpf"), QStringLiteral("52998224725")}}}}}};
    // The section keys come from the program's own table, so a section added there also enters
    // this answer.
    for (const ConsultaCredito::LinhaSecao& s : ConsultaCredito::tabelaSecoes()) {
        QJsonArray registros;
        for (int i = 0; i < 500; ++i)
            registros.append(QJsonObject{
                {QStringLiteral("dataInclusao"), QStringLiteral("2023-05-10T08:30:00.000-03:00")},
                {QStringLiteral("dataVencimento"), 1680350400000.0 + i},
                {QStringLiteral("valor"), 100.0 + i},
                {QStringLiteral("origem"), QStringLiteral("SPC BRASIL")},
                {QStringLiteral("nomeAssociado"),
                    QStringLiteral("ASSOCIADO NUMERO %1 LTDA").arg(i)},
                {QStringLiteral("cidadeAssociado"),
                    QJsonObject{{QStringLiteral("nome"), QStringLiteral("FLORIANOPOLIS")},
                        {QStringLiteral("estado"),
                            QJsonObject{{QStringLiteral("siglaUf"), QStringLiteral("SC")}}}}},
                {QStringLiteral("contrato"),
                    QStringLiteral("CT-%1").arg(i, 8, 10, QLatin1Char('0'))}});
        // The total agrees with the records: 500 × 100 plus the sum of 0 to 499 (124,750) is
        // 174,750.
        r.insert(QString::fromUtf8(s.chave),
            QJsonObject{{QStringLiteral("resumo"),
                            QJsonObject{{QStringLiteral("quantidadeTotal"), 500},
                                {QStringLiteral("valorTotal"), 174750.0}}},
                {QStringLiteral("detalhe"), registros}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("resultado"), r}})
        .toJson(QJsonDocument::Compact);
}

bool preparar(const Bench::Parametros&, QString* erro)
{
    corpo() = montar();
    lido() = ConsultaCredito::lerResultado(200, corpo());
    // A parse that yields other than 16 sections stops here; a change in the size of tabelaSecoes
    // needs this number changed too.
    if (!lido().ok || lido().secoes.size() != 16) {
        *erro = QStringLiteral("a resposta sintética não foi lida");
        return false;
    }
    return DbLocal::abrir(erro);
}

// Carries the same document number as the consumer in montar, so query and answer are about one
// person.
ConsultaCredito::Consulta consulta()
{
    ConsultaCredito::Consulta c;
    c.id_pessoa = 1;
    c.documento = QStringLiteral("52998224725");
    c.tipo = QStringLiteral("F");
    c.ambiente = QStringLiteral("producao");
    c.consultado_em = QStringLiteral("2025-03-05 14:07:00");
    return c;
}

// The floor of the parse and report benchmarks, and the first half of the viewer's.
void base()
{
    const QJsonDocument d = QJsonDocument::fromJson(corpo());
    if (!d.isObject())
        qFatal("fromJson falhou");
}

const bool leitura = Bench::registrar({QStringLiteral("credito: lerResultado de 2 MB"), preparar,
    [] {
        if (!ConsultaCredito::lerResultado(200, corpo()).ok)
            qFatal("leitura falhou");
    },
    base, {}, {}, QStringLiteral("< 100 ms e até 3x o fromJson")});

const bool relatorio = Bench::registrar({QStringLiteral("credito: relatorioHtml de 2 MB"), preparar,
    [] {
        // A leitura entra: o visor lê e monta o relatório a cada abertura.
        const ConsultaCredito::Resultado r = ConsultaCredito::lerResultado(200, corpo());
        if (ConsultaCredito::relatorioHtml(r, consulta(), QStringLiteral("Maria")).isEmpty())
            qFatal("relatório vazio");
    },
    base, {}, {}, QStringLiteral("< 100 ms e até 3x o fromJson")});

// O HTML do relatório, para os pisos do visor e do PDF.
QString& htmlPronto()
{
    static QString h;
    return h;
}

// Builds the HTML outside the timed part, from the result that preparar has just parsed, which is
// why preparar goes first.
bool prepararComHtml(const Bench::Parametros& p, QString* erro)
{
    if (!preparar(p, erro))
        return false;
    htmlPronto() = ConsultaCredito::relatorioHtml(lido(), consulta(), QStringLiteral("Maria"));
    return !htmlPronto().isEmpty();
}

// Fecha o diálogo que abrir depois de pintá-lo uma vez (o que o usuário vê).
void fecharAoMostrar()
{
    // The zero timer waits for the event loop, which next runs inside the modal dialog; by then
    // the dialog is the active modal widget. grab() makes it lay out and paint, and reject() ends
    // it so the caller gets control back.
    QTimer::singleShot(0, [] {
        if (QWidget* d = QApplication::activeModalWidget()) {
            d->grab();
            static_cast<QDialog*>(d)->reject();
        }
    });
}

const bool visor = Bench::registrar({QStringLiteral("credito: abrir o visor de 2 MB"),
    prepararComHtml,
    [] {
        // Must be scheduled before the viewer opens, since the modal call holds this lambda until
        // the dialog closes.
        fecharAoMostrar();
        ConsultaCreditoTelas::mostrarResultado(
            nullptr, consulta(), corpo(), QStringLiteral("Maria"));
    },
    // O piso: ler o JSON e mostrar o mesmo HTML num QTextBrowser do mesmo tamanho.
    [] {
        base();
        QDialog d;
        d.resize(760, 680);
        auto* navegador = new QTextBrowser(&d);
        navegador->resize(740, 620);
        navegador->setHtml(htmlPronto());
        d.show();
        // Forces layout and one paint without an event loop, matching the single paint done by
        // fecharAoMostrar.
        d.grab();
    },
    {}, {}, QStringLiteral("abaixo de 1 s e até 2× o fromJson e o mesmo HTML num QTextBrowser")});

const bool pdf
    = Bench::registrar({QStringLiteral("credito: PDF do relatório de 2 MB"), prepararComHtml,
        [] {
            QString erro;
            if (!ConsultaCreditoTelas::gravarPdf(
                    QDir::current().filePath(QStringLiteral("consulta.pdf")), htmlPronto(), &erro))
                qFatal("gravarPdf: %s", qPrintable(erro));
        },
        [] {
            // Declaration order matters: the writer is destroyed before the buffer and the bytes
            // it writes to. This floor writes to memory, whereas the timed part is given a file
            // path.
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QPdfWriter escritor(&buffer);
            escritor.setPageSize(QPageSize(QPageSize::A4));
            escritor.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
            QTextDocument documento;
            documento.setHtml(htmlPronto());
            documento.print(&escritor);
        },
        {}, {}, QStringLiteral("até 1,3× o QTextDocument::print do mesmo HTML")});

const bool guarda = Bench::registrar({QStringLiteral("credito: gravarConsulta de 2 MB"), preparar,
    [] {
        QString erro;
        if (Credito::gravarConsulta(consulta(), corpo(), &erro) == 0)
            qFatal("gravarConsulta: %s", qPrintable(erro));
    },
    [] {
        // qCompress puts the original length in the first four bytes, so a shorter result can only
        // mean failure.
        if (qCompress(corpo(), 9).size() < 4)
            qFatal("qCompress falhou");
    },
    {}, {}, QStringLiteral("até 1,2x o qCompress nível 9")});

} // namespace
