/*
 * Times two reads of the documents area on a synthetic office, the refresh of the list and the
 * contract choices, each next to a plain SQL query read to its end. preparar builds the office,
 * adds stored documents and signature requests, configures the module and only then creates the
 * screen kept in tela. limpar deletes that screen before closing the office. Both benchmarks share
 * this preparation and cleanup, though only the list uses the screen.
 */
#include "Bench.h"
#include "DocumentosEmissao.h"
#include "DocumentosView.h"
#include "DocumentosVindara.h"
#include "EscritorioSintetico.h"
#include "OkExigido.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlQuery>

// A tela Documentos num escritório com 20.000 documentos guardados (36 meses de
// faturas e extratos) e 3.000 envios para assinar: refazer a lista (sem ler os
// PDFs, os estados de assinatura numa consulta) e os candidatos da escolha de
// contrato (5.000), cada um contra uma consulta crua com as mesmas linhas.
namespace {

using EscritorioSintetico::fecharPadrao;

// Owned by hand: preparar creates it, and limpar deletes it and sets it back to null.
DocumentosView* tela = nullptr;

bool gravarDocumentos(QString* erro)
{
    QSqlDatabase db = QSqlDatabase::database();
    // One transaction for both tables, so the 23,000 inserts share a single commit and a failure
    // leaves none of them behind.
    db.transaction();
    QSqlQuery doc;
    doc.prepare(QStringLiteral("INSERT INTO documentos_emitidos (id, contexto, id_registro, "
                               "nome_arquivo, tamanho, conteudo, criado_em) VALUES (?, ?, ?, ?, ?, "
                               "?, ?)"));
    // Um PDF de 8 KB em cada linha: a lista que lesse o conteúdo pagaria por ele.
    const QByteArray pdf = QByteArray("%PDF-1.4\n") + QByteArray(8192, 'x');
    const char* contextos[] = {"contrato", "pessoa", "repasse", "balancete"};
    for (int i = 1; i <= 20000; ++i) {
        // mes runs from 0 to 35 and spreads the rows over 2023 to 2025: i = 35 gives "2025-12" and
        // i = 36 starts again at "2023-01".
        const int mes = i % 36;
        const QString competencia = QStringLiteral("%1-%2")
                                        .arg(2023 + mes / 12)
                                        .arg(mes % 12 + 1, 2, 10, QLatin1Char('0'));
        doc.addBindValue(i);
        doc.addBindValue(QString::fromLatin1(contextos[i % 4]));
        // Record ids go from 1 to 5000, so each one receives four documents.
        doc.addBindValue(i % 5000 + 1);
        doc.addBindValue(QStringLiteral("Fatura %1 - Apto %2.pdf").arg(competencia).arg(i % 5000));
        doc.addBindValue(pdf.size());
        doc.addBindValue(pdf);
        doc.addBindValue(competencia + QStringLiteral("-10 09:30:00"));
        if (!doc.exec()) {
            *erro = QStringLiteral("documentos: não deu para gravar");
            db.rollback();
            return false;
        }
    }
    QSqlQuery ass;
    ass.prepare(QStringLiteral("INSERT INTO assinaturas (id, id_documento, situacao, total, "
                               "assinados, teste, id_documento_assinado) VALUES (?, ?, ?, 2, ?, 0, "
                               "?)"));
    for (int i = 1; i <= 3000; ++i) {
        const bool assinado = i % 3 == 0;
        ass.addBindValue(i);
        // Sent documents are multiples of 6, up to 18000, and signed copies are one above, up to
        // 18001. Both stay within the 20,000 ids, and a copy never coincides with a sent document.
        ass.addBindValue(i * 6);
        ass.addBindValue(assinado ? QStringLiteral("assinado") : QStringLiteral("aguardando"));
        // A signed request has 2 of 2 signatures; the others have 0 or 1, and 0 as the id of the
        // signed copy.
        ass.addBindValue(assinado ? 2 : i % 2);
        ass.addBindValue(assinado ? i * 6 + 1 : 0);
        if (!ass.exec()) {
            *erro = QStringLiteral("assinaturas: não deu para gravar");
            db.rollback();
            return false;
        }
    }
    return db.commit();
}

bool preparar(const Bench::Parametros& p, QString* erro)
{
    // The order matters: the documents need the office's tables, and the screen is created after
    // the data is in place.
    if (!EscritorioSintetico::abrirEMontar(p, erro) || !gravarDocumentos(erro))
        return false;
    DocumentosVindara::configurar();
    tela = new DocumentosView(nullptr);
    return true;
}

void limpar()
{
    delete tela;
    tela = nullptr;
    fecharPadrao();
}

// As colunas da lista e o estado de assinatura de cada documento (o envio de
// maior id em que ele é o enviado ou a cópia), lidas até o fim.
void consultaDaLista()
{
    QSqlQuery q;
    // Forward-only lets the driver skip caching rows already passed.
    q.setForwardOnly(true);
    // The inner union lists each request under its sent document and, when there is one, under its
    // signed copy. The left joins keep documents without any request, so 20,000 rows come back,
    // 4,000 of them with a state (3,000 sent and 1,000 copies).
    if (!q.exec(QStringLiteral(
            "SELECT d.id, d.criado_em, d.nome_arquivo, d.contexto, a.situacao, a.assinados, "
            "a.total, a.teste FROM documentos_emitidos d LEFT JOIN (SELECT doc, MAX(id) AS id "
            "FROM (SELECT id_documento AS doc, id FROM assinaturas UNION ALL SELECT "
            "id_documento_assinado, id FROM assinaturas WHERE id_documento_assinado <> 0) GROUP "
            "BY doc) m ON m.doc = d.id LEFT JOIN assinaturas a ON a.id = m.id ORDER BY d.id "
            "DESC")))
        qWarning() << "[Bench] consulta da lista de documentos falhou";
    // Adding up the text lengths makes the loop fetch and convert every selected column, as a
    // screen would have to; the total itself is not used.
    qint64 soma = 0;
    while (q.next())
        for (int c = 0; c < 8; ++c)
            soma += q.value(c).toString().size();
    Q_UNUSED(soma);
}

void consultaDosContratos()
{
    QSqlQuery q;
    q.setForwardOnly(true);
    // The subquery takes the first locatario by insertion order and gives null when there is none.
    // Active contracts come first, then the highest ids.
    if (!q.exec(QStringLiteral(
            "SELECT c.id, i.identificacao, (SELECT p.nome FROM contrato_pessoas cp JOIN pessoas "
            "p ON p.id = cp.id_pessoa WHERE cp.id_contrato = c.id AND cp.papel = 'locatario' "
            "ORDER BY cp.rowid LIMIT 1), c.inicio, c.situacao FROM contratos c LEFT JOIN imoveis "
            "i ON i.id = c.id_imovel ORDER BY (c.situacao = 'ativo') DESC, c.id DESC")))
        qWarning() << "[Bench] consulta dos contratos falhou";
    qint64 soma = 0;
    while (q.next())
        for (int c = 0; c < 5; ++c)
            soma += q.value(c).toString().size();
    Q_UNUSED(soma);
}

const bool lista = Bench::registrar({
    QStringLiteral("documentos: refazer a lista (20.000 documentos, 3.000 assinaturas)"),
    preparar,
    [] { tela->carregar(); },
    consultaDaLista,
    {},
    limpar,
    QStringLiteral("abaixo de 200 ms e até 3× a consulta crua"),
});

const bool contratos = Bench::registrar({
    QStringLiteral("documentos: escolha de contrato (5.000 contratos)"),
    preparar,
    [] {
        // Checks the size inside the measured call, so a fast but incomplete answer shows up as a
        // warning.
        if (DocumentosVindara::contratosParaEscolha(OkExigido()).size() < 5000)
            qWarning() << "[Bench] faltaram contratos na escolha";
    },
    consultaDosContratos,
    {},
    limpar,
    QStringLiteral("abaixo de 200 ms e até 3× a consulta crua"),
});

} // namespace
