// Os laudos em PDF: o da vistoria e o comparativo da saída com a entrada,
// guardados nos documentos do contrato.
#include "DbLocal.h"
#include "DocumentosEmissao.h"
#include "Imoveis.h"
#include "ModelosDocumento.h"
#include "Sql.h"
#include "Texto.h"
#include "TextoDocumento.h"
#include "Transacao.h"
#include "Vistorias.h"

#include <QFile>
#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>

namespace Vistorias {

namespace {

using Figuras = ModelosDocumento::Figuras;

// Takes the property id; owners with the largest share come first in the report.
const char* const sqlLocadores
    = "SELECT p.nome, p.cpf_cnpj FROM imovel_proprietarios ip JOIN pessoas p ON p.id = "
      "ip.id_pessoa WHERE ip.id_imovel = ? ORDER BY ip.percentual DESC";
// Takes the contract id and keeps only people whose role is tenant.
const char* const sqlLocatarios
    = "SELECT p.nome, p.cpf_cnpj FROM contrato_pessoas cp JOIN pessoas p ON p.id = cp.id_pessoa "
      "WHERE cp.id_contrato = ? AND cp.papel = 'locatario'";

// The style element is left open on purpose: laudoHtml() closes it at once, while
// laudoComparativoHtml() first adds its .ok rule.
const char* const estiloBase
    = "<style>body { font-size: 10pt; }h2 { font-size: 15pt; margin: 0; }h3 { font-size: 11.5pt; "
      "margin-top: 12px; margin-bottom: 4px; border-bottom: 1px solid #999; }td, th { padding: 2px "
      "5px; vertical-align: top; }th { background: #e8e8e8; text-align: left; }.v { text-align: "
      "right; white-space: nowrap; }.cinza { color: #666; }.pior { color: #b00020; font-weight: "
      "bold; }";

// Text that comes from records goes through here before entering the HTML, so a "<" in a note
// prints as a character and does not start a tag.
QString esc(const QString& t)
{
    return t.toHtmlEscaped();
}

QString comQuebras(const QString& t)
{
    // Escaping comes first; in the other order the <br> tags themselves would be escaped and
    // printed.
    return esc(t).replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

// O valor do reparo numa célula, sem quebrar entre o "R$" e o número.
QString reparoNaCelula(qint64 centavos)
{
    // Zero leaves the cell blank, so items without a repair do not show an amount.
    return centavos > 0 ? Texto::dinheiroNoDocumento(centavos) : QString();
}

QString data(const QDate& d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

// Vazio, com o motivo em `erro`, se o logotipo não foi lido: o laudo não sai sem ele.
QString abrirCabecalho(QString* erro)
{
    bool lido = false;
    QString motivo;
    const QString logo = ModelosDocumento::celulaDoLogotipo(&lido, &motivo);
    // An empty result is the failure signal for the callers, so erro must point to a string.
    if (!lido) {
        *erro = QStringLiteral("Não foi possível ler o logotipo do escritório para o laudo: ")
            + motivo;
        return {};
    }
    // The table and its row stay open; the caller adds the title cell and closes both.
    return QStringLiteral("<table width='100%'><tr>") + logo;
}

// Vazio, com o motivo em `erro`, se locadores ou locatários não foram lidos.
QString partes(qint64 idContrato, qint64 idImovel, QString* erro)
{
    bool lidos = false;
    const QStringList locadores
        = nomesComDocumento(QString::fromLatin1(sqlLocadores), idImovel, &lidos);
    // The second query runs only if the first succeeded, since it writes to the same flag and
    // could hide the earlier failure.
    const QStringList locatarios = lidos
        ? nomesComDocumento(QString::fromLatin1(sqlLocatarios), idContrato, &lidos)
        : QStringList();
    if (!lidos) {
        *erro = QStringLiteral("Não foi possível ler os locadores e locatários para o laudo.");
        return {};
    }
    const QString imovel = Imoveis::descricao(idImovel, &lidos);
    if (!lidos) {
        *erro = QStringLiteral("Não foi possível ler o imóvel para o laudo.");
        return {};
    }
    // The paragraph is returned unclosed, so that laudoHtml() can add the inspector's names to it.
    // Whoever calls this must write the closing </p>.
    QString h = QStringLiteral("<p>");
    // The landlord line is dropped when no owner is recorded, while the tenant line is printed
    // even if empty.
    if (!locadores.isEmpty())
        h += QStringLiteral("<b>Locador(a):</b> ") + esc(locadores.join(QStringLiteral("; ")))
            + QStringLiteral("<br>");
    h += QStringLiteral("<b>Locatário(a):</b> ") + esc(locatarios.join(QStringLiteral("; ")))
        + QStringLiteral("<br><b>Imóvel:</b> ") + esc(imovel);
    bool leu = false;
    const QString endereco = Imoveis::enderecoCompleto(idImovel, &leu);
    // An address that could not be read stops the report; one that was read but is empty is merely
    // left out.
    if (!leu) {
        *erro = QStringLiteral("Não foi possível ler o endereço do imóvel para o laudo.");
        return {};
    }
    if (!endereco.isEmpty())
        h += QStringLiteral(" · ") + esc(endereco);
    return h;
}

// O pequeno de uma foto: um <img> que aponta para a figura, com os bytes do
// arquivo em `fotos` (que vão ao PDF como recurso, não como texto). Vazio
// quando o arquivo não abre.
QString imagemDaFoto(qint64 idVistoria, const QString& idFoto, int largura, Figuras* fotos)
{
    // The last argument, false, asks for the small image of the pair that adicionarFoto() saves.
    const QString caminho = caminhoFoto(idVistoria, idFoto, false);
    if (caminho.isEmpty())
        return {};
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // The inspection id is part of the name, so the photos of the entry and the exit do not
    // overwrite each other in the shared map of the comparative report.
    const QString nome = QStringLiteral("foto-%1-%2").arg(idVistoria).arg(idFoto);
    if (fotos)
        fotos->insert(nome, f.readAll());
    // toHtmlEscaped() leaves apostrophes alone, and the attribute is delimited by them, so they
    // are replaced here. Doing it after the escape keeps the & of &#39; intact.
    return QStringLiteral("<img src='")
        + esc(nome).replace(QLatin1Char('\''), QStringLiteral("&#39;"))
        + QStringLiteral("' width='%1'>").arg(largura);
}

QString nomeDoTipo(const QString& tipo)
{
    return rotuloTipo(tipo).toLower();
}

} // namespace

// Builds the whole report as HTML, or returns an empty string with the reason in erro when a read
// fails, so a partial report is never returned. The bytes of the photos go to figuras, when given,
// under the names used in the <img> tags.
QString laudoHtml(qint64 idVistoria, QString* erro, Figuras* figuras)
{
    bool lido = false;
    const Vistoria v = carregar(idVistoria, &lido, erro);
    if (!lido)
        return {};
    const qint64 idImovel = imovelDoContrato(v.id_contrato, &lido);
    if (!lido) {
        *erro = QStringLiteral("Não foi possível ler o imóvel do contrato para o laudo.");
        return {};
    }
    // Only an exit inspection that has a base is compared. One created without an entry inspection
    // gets the plain layout with a single state column.
    const bool comparativo = v.tipo == QLatin1String("saida") && v.id_base > 0;

    const QString topo = abrirCabecalho(erro);
    if (topo.isEmpty())
        return {};
    // Closes the style that estiloBase left open, before any visible content.
    QString h = QString::fromLatin1(estiloBase) + QStringLiteral("</style>") + topo;
    h += QStringLiteral("<td><h2>Laudo de vistoria de ") + esc(nomeDoTipo(v.tipo))
        + QStringLiteral("</h2><span class='cinza'>Contrato de locação nº ")
        + DbLocal::textoId(v.id_contrato) + QStringLiteral(" · vistoria de ") + data(v.data)
        + QStringLiteral("</span></td></tr></table>");
    const QString quem = partes(v.id_contrato, idImovel, erro);
    if (quem.isEmpty())
        return {};
    // The paragraph from partes() is still open here; the names below join it and the </p> after
    // them ends it.
    h += quem;
    if (!v.vistoriador.isEmpty())
        h += QStringLiteral("<br><b>Vistoria feita por:</b> ") + esc(v.vistoriador);
    if (!v.acompanhante.isEmpty())
        h += QStringLiteral(" · <b>acompanhada por:</b> ") + esc(v.acompanhante);
    h += QStringLiteral("</p>");

    // Only the meters that were filled in are listed, and with none the whole paragraph
    // disappears. The values are escaped here, so the join below adds them as they are.
    QStringList leituras;
    if (!v.leitura_agua.isEmpty())
        leituras << QStringLiteral("água ") + esc(v.leitura_agua);
    if (!v.leitura_luz.isEmpty())
        leituras << QStringLiteral("luz ") + esc(v.leitura_luz);
    if (!v.leitura_gas.isEmpty())
        leituras << QStringLiteral("gás ") + esc(v.leitura_gas);
    if (!leituras.isEmpty())
        h += QStringLiteral("<p><b>Leitura dos medidores:</b> ")
            + leituras.join(QStringLiteral(" · ")) + QStringLiteral("</p>");
    if (!v.chaves.isEmpty())
        h += QStringLiteral("<p><b>Chaves:</b> ") + comQuebras(v.chaves) + QStringLiteral("</p>");

    // States of the entry inspection, keyed by room name and item name. Without a comparison
    // nothing is read and lido keeps the true it got from imovelDoContrato(), so the test below
    // passes.
    const QHash<QPair<QString, QString>, QString> naBase = comparativo
        ? estadosNaBase(v.id_base, &lido, erro)
        : QHash<QPair<QString, QString>, QString>();
    if (!lido)
        return {};

    // As fotos de todos os cômodos numa consulta, na ordem de cada um.
    QHash<qint64, QStringList> fotosPorComodo;
    if (!Sql::percorrerPreparado(
            QStringLiteral("SELECT id_comodo, id FROM vistoria_fotos WHERE id_vistoria = ? "
                           "ORDER BY id_comodo, ordem, criado_em"),
            {idVistoria}, [&fotosPorComodo](const QSqlQuery& q) {
                // Appending in query order keeps the photos of a room sorted; criado_em settles
                // equal positions.
                fotosPorComodo[q.value(0).toLongLong()] << q.value(1).toString();
            })) {
        *erro = QStringLiteral("Não foi possível ler as fotos da vistoria para o laudo.");
        return {};
    }
    const QList<Comodo> cs = comodos(idVistoria, &lido, erro);
    if (!lido)
        return {};
    for (const Comodo& c : cs) {
        // Header and item rows must agree on the number of cells: three in the plain report, five
        // in the comparative one. There the fixed widths take 30 + 13 + 13 + 15 = 71%, leaving 29%
        // for the notes.
        h += QStringLiteral("<h3>") + esc(c.nome)
            + QStringLiteral("</h3><table width='100%'><tr><th width='30%'>Item</th>");
        if (comparativo)
            h += QStringLiteral("<th width='13%'>Entrada</th>");
        h += QStringLiteral("<th width='13%'>")
            + (comparativo ? QStringLiteral("Saída") : QStringLiteral("Estado"))
            + QStringLiteral("</th><th>Observação</th>");
        if (comparativo)
            h += QStringLiteral("<th class='v' width='15%'>Reparo</th>");
        h += QStringLiteral("</tr>");
        for (const Item& i : c.itens) {
            // Rooms and items are matched by name, so an item whose name or room name is not in
            // the entry inspection finds an empty state.
            const QString eb = comparativo ? naBase.value({c.nome, i.nome}) : QString();
            const int gb = notaEstado(eb), g = notaEstado(i.estado);
            // A lower grade is worse, and 0 means there is no grade to compare. With 3 at entry, a
            // 2 at exit is marked and a 0 is not, unless the item is now "nao_tem", which counts
            // as worse than any graded state. Without a grade at entry nothing is marked.
            const bool pior = comparativo && gb > 0
                && ((g > 0 && g < gb) || i.estado == QLatin1String("nao_tem"));
            h += QStringLiteral("<tr><td>") + esc(i.nome) + QStringLiteral("</td>");
            if (comparativo)
                h += QStringLiteral("<td>") + esc(rotuloEstado(eb)) + QStringLiteral("</td>");
            h += QStringLiteral("<td%1>").arg(pior ? QStringLiteral(" class='pior'") : QString())
                + esc(rotuloEstado(i.estado)) + QStringLiteral("</td><td>") + esc(i.observacao)
                + QStringLiteral("</td>");
            if (comparativo)
                h += QStringLiteral("<td class='v'>") + reparoNaCelula(i.valor_reparo)
                    + QStringLiteral("</td>");
            h += QStringLiteral("</tr>");
        }
        h += QStringLiteral("</table>");
        // A room without photos finds an empty list and gets no photo table.
        const QStringList fotos = fotosPorComodo.value(c.id);
        if (!fotos.isEmpty()) {
            h += QStringLiteral("<table><tr>");
            for (int j = 0; j < fotos.size(); ++j) {
                const QString img = imagemDaFoto(idVistoria, fotos[j], 150, figuras);
                // A photo whose file does not open is skipped, and the report goes on without it.
                if (img.isEmpty())
                    continue;
                // A new row starts at positions 4, 8 and so on, which keeps the photos within the
                // page width.
                if (j > 0 && j % 4 == 0)
                    h += QStringLiteral("</tr><tr>");
                h += QStringLiteral("<td>") + img + QStringLiteral("</td>");
            }
            h += QStringLiteral("</tr></table>");
        }
    }

    if (comparativo) {
        h += QStringLiteral("<h3>Resumo da saída</h3>");
        // Passes the inspection already loaded. A failed read ends the report here instead of
        // claiming that no item got worse.
        const QList<Diferenca> d = diferencas(v, &lido, erro);
        if (!lido)
            return {};
        if (d.isEmpty()) {
            h += QStringLiteral("<p>Nenhum item pior que na vistoria de entrada.</p>");
        } else {
            // Amounts are whole cents, so the sum has no rounding error; it becomes text only when
            // printed.
            qint64 total = 0;
            for (const Diferenca& x : d)
                total += x.valorReparo;
            h += QStringLiteral("<p>%1 item(ns) pior(es) que na entrada ou com reparo. Total dos "
                                "reparos: <b>%2</b>.</p>")
                     .arg(d.size())
                     .arg(Texto::dinheiroNoDocumento(total));
        }
    }
    // Line breaks typed in the notes are kept, unlike in the item notes of the tables, which are
    // escaped only.
    if (!v.observacoes.isEmpty())
        h += QStringLiteral("<h3>Observações</h3><p>") + comQuebras(v.observacoes)
            + QStringLiteral("</p>");
    // The comparison is mentioned in the declaration only when the report really shows one, since
    // the parties sign this text.
    h += QStringLiteral(
             "<p align='justify'>As partes declaram que conferiram o imóvel e que ele se "
             "encontra no estado descrito neste laudo")
        + (comparativo ? QStringLiteral(", comparado com a vistoria de entrada") : QString())
        + QStringLiteral(".</p>");
    h += QStringLiteral(
        "<p><br></p><table width='100%'><tr><td width='50%' "
        "align='center'>______________________________<br>Locador(a) / Administradora</td><td "
        "width='50%' "
        "align='center'>______________________________<br>Locatário(a)</td></tr><tr><td "
        "colspan='2'><p><br></p></td></tr><tr><td "
        "align='center'>______________________________<br>Vistoriador(a)</td><td "
        "align='center'>______________________________<br>Testemunha</td></tr></table>");
    return h;
}

// Sets an exit inspection beside its entry one, photo by photo and item by item. Like laudoHtml(),
// it returns an empty string with the reason in erro when a read fails.
QString laudoComparativoHtml(qint64 idSaida, QString* erro, Figuras* figuras)
{
    bool lido = false;
    const Vistoria s = carregar(idSaida, &lido, erro);
    // The entry inspection is loaded only after the exit one, whose id_base points to it. One test
    // then covers both, because a failure of the first skips the second.
    const Vistoria e = lido ? carregar(s.id_base, &lido, erro) : Vistoria();
    if (!lido)
        return {};
    const qint64 idImovel = imovelDoContrato(s.id_contrato, &lido);
    if (!lido) {
        *erro = QStringLiteral("Não foi possível ler o imóvel do contrato para o laudo.");
        return {};
    }
    const QString topo = abrirCabecalho(erro);
    if (topo.isEmpty())
        return {};
    // The .ok rule, used for the points judged equal, goes inside the style element before it is
    // closed.
    QString h = QString::fromLatin1(estiloBase)
        + QStringLiteral(".ok { color: #2f7d32; font-weight: bold; }</style>") + topo;
    h += QStringLiteral("<td><h2>Laudo comparativo de vistoria (entrada × saída)</h2><span "
                        "class='cinza'>Contrato de locação nº ")
        + DbLocal::textoId(s.id_contrato) + QStringLiteral(" · entrada em ") + data(e.data)
        + QStringLiteral(" · saída em ") + data(s.data)
        + QStringLiteral("</span></td></tr></table>");
    const QString quem = partes(s.id_contrato, idImovel, erro);
    if (quem.isEmpty())
        return {};
    // Nothing is added to the paragraph of the parties in this report, so it is closed at once.
    h += quem + QStringLiteral("</p>");

    // As contagens, os pontos e os itens lidos antes de escrever qualquer parte:
    // uma leitura que falha não vira um laudo sem diferenças.
    const Comparacao c = comparar(idSaida, &lido, erro);
    // These reads share one flag, so each runs only if the previous one succeeded; otherwise a
    // later success would erase an earlier failure.
    const QList<Par> ps = lido ? pares(idSaida, &lido, erro) : QList<Par>();
    const QList<Diferenca> ds = lido ? diferencas(s, &lido, erro) : QList<Diferenca>();
    if (!lido)
        return {};
    h += QStringLiteral("<h3>Resultado</h3><p><b>") + esc(resumoComparacao(c))
        + QStringLiteral("</b><br><span class='cinza'>")
        + QStringLiteral("%1 ponto(s) fotografados: %2 igual(is), %3 com diferença.")
              .arg(c.pontos)
              .arg(c.iguais)
              .arg(c.mudaram)
        + QStringLiteral("</span></p>");

    // Without paired points the photo section is left out, and the results and the item table
    // still appear.
    if (!ps.isEmpty()) {
        const QString semFoto = QStringLiteral("<span class='cinza'>(sem foto)</span>");
        h += QStringLiteral(
            "<h3>Fotos do mesmo ponto: entrada × saída</h3><table "
            "width='100%'><tr><th width='6%'>Nº</th><th width='37%'>Entrada</th><th "
            "width='37%'>Saída</th><th>Resultado</th></tr>");
        for (const Par& p : ps) {
            // Each side uses its own inspection id, because the two photos of a pair are stored
            // under different inspections.
            const QString fe = imagemDaFoto(e.id, p.foto_entrada, 230, figuras);
            const QString fs = imagemDaFoto(s.id, p.foto_saida, 230, figuras);
            // Any result other than "igual" or "mudou" prints as not evaluated, so an unjudged
            // point never passes for an equal one.
            QString veredito = p.resultado == QLatin1String("igual")
                ? QStringLiteral("<span class='ok'>Igual</span>")
                : p.resultado == QLatin1String("mudou")
                ? QStringLiteral("<span class='pior'>Mudou</span>")
                : QStringLiteral("<span class='cinza'>Não avaliado</span>");
            if (!p.observacao.isEmpty())
                veredito += QStringLiteral("<br>") + esc(p.observacao);
            if (p.valor_reparo > 0)
                veredito += QStringLiteral("<br>Reparo: ") + reparoNaCelula(p.valor_reparo);
            // A photo that is missing or does not open is replaced by a note, so the columns stay
            // aligned and the gap is visible.
            h += QStringLiteral("<tr><td>") + QString::number(p.numero)
                + QStringLiteral("<br><span class='cinza'>") + esc(p.comodo)
                + QStringLiteral("</span></td><td>") + (fe.isEmpty() ? semFoto : fe)
                + QStringLiteral("</td><td>") + (fs.isEmpty() ? semFoto : fs)
                + QStringLiteral("</td><td>") + veredito + QStringLiteral("</td></tr>");
        }
        h += QStringLiteral("</table>");
    }

    h += QStringLiteral("<h3>Itens que mudaram</h3>");
    // The reads have already succeeded at this point, so an empty list means there are no
    // differences to show.
    if (ds.isEmpty()) {
        h += QStringLiteral("<p>Nenhum item pior que na vistoria de entrada.</p>");
    } else {
        h += QStringLiteral("<table width='100%'><tr><th>Cômodo</th><th>Item</th><th>Entrada</"
                            "th><th>Saída</th><th>Observação</th><th class='v'>Reparo</th></tr>");
        for (const Diferenca& d : ds)
            h += QStringLiteral("<tr><td>") + esc(d.comodo) + QStringLiteral("</td><td>")
                + esc(d.item) + QStringLiteral("</td><td>") + esc(rotuloEstado(d.estadoBase))
                + QStringLiteral("</td><td class='pior'>") + esc(rotuloEstado(d.estado))
                + QStringLiteral("</td><td>") + esc(d.observacao)
                + QStringLiteral("</td><td class='v'>") + reparoNaCelula(d.valorReparo)
                + QStringLiteral("</td></tr>");
        h += QStringLiteral("</table>");
    }
    // The total comes from comparar() and not from adding up the rows above.
    if (c.totalReparos > 0)
        h += QStringLiteral("<p><b>Total dos reparos: ")
            + Texto::dinheiroNoDocumento(c.totalReparos)
            + QStringLiteral("</b> (vai para o acerto da rescisão).</p>");
    // Besides changed points and worse items, points not evaluated or without an exit photo also
    // count. With one unevaluated point and nothing else, the text still does not declare the
    // property returned in the same state.
    const bool diferente = c.mudaram || c.itensPiores || c.semAvaliar || c.semFotoSaida;
    h += QStringLiteral("<p align='justify'>As partes declaram que conferiram as fotos e os itens "
                        "acima, tirados do mesmo ponto na entrada e na saída, e que o imóvel foi "
                        "devolvido ")
        + (diferente ? QStringLiteral("com as diferenças e os reparos descritos neste laudo.")
                     : QStringLiteral("no mesmo estado em que foi recebido."))
        + QStringLiteral(" A assinatura deste laudo vale como <b>aprovação</b>; a recusa em "
                         "assinar, com o motivo, como <b>contestação</b>.</p>");
    return h;
}

// Builds the PDF's file name from the type, the contract number and the date.
QString nomeDoLaudo(const Vistoria& v, bool comparativo)
{
    // The ordinary name has three markers. The type fills %1 here, leaving %2 and %3 for the
    // contract and the date below; the comparative name has only those two, as %1 and %2.
    const QString modelo = comparativo
        ? QStringLiteral("Laudo comparativo - entrada x saída - contrato %1 - %2.pdf")
        : QStringLiteral("Vistoria de %1 - contrato %2 - %3.pdf").arg(nomeDoTipo(v.tipo));
    // The call with two arguments fills the lowest remaining markers in order, so it suits both
    // patterns. The date uses hyphens because a slash would separate folders in a file name.
    return ModelosDocumento::nomeDeArquivo(modelo.arg(QString::number(v.id_contrato),
        v.data.isValid() ? v.data.toString(QStringLiteral("dd-MM-yyyy")) : QString()));
}

// Saves the PDF among the contract's documents and runs depois, if given, in the same transaction.
// idDoc must not be null and is written only on success.
bool guardarLaudo(qint64 idContrato, const QString& nome, const QByteArray& pdf,
    const AposGuardar& depois, qint64* idDoc, QString* erro)
{
    QString motivo;
    qint64 id = 0;
    Transacao t;
    // The order matters: each step runs only if the one before it succeeded. When depois returns
    // false, confirmar() is never reached, so the document is not committed without the change
    // that goes with it.
    const bool ok = t.aberta()
        && DocumentosVindara::guardarPdf(
            QStringLiteral("contrato"), idContrato, nome, pdf, &motivo, &id)
        && (!depois || depois(id, &motivo)) && t.confirmar();
    if (!ok) {
        if (erro)
            *erro = motivo.isEmpty() ? t.erro() : motivo;
        return false;
    }
    *idDoc = id;
    return true;
}

// Links the saved comparative report to its exit inspection, and succeeds only if that inspection
// still exists.
bool anotarComparativo(qint64 idSaida, qint64 idDoc, QString* erro)
{
    int linhas = 0;
    if (!Sql::executar(QStringLiteral("UPDATE vistorias SET id_doc_comparativo = ? WHERE id = ?"),
            {idDoc, idSaida}, erro, &linhas))
        return false;
    // An UPDATE that matches no row is not an SQL error, so the row count is what reveals a
    // deleted inspection.
    if (linhas != 1 && erro)
        *erro = QStringLiteral("A vistoria de saída não existe mais.");
    return linhas == 1;
}

} // namespace Vistorias
