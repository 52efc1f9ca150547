/*
 * Builds the HTML report of a credit check from the parsed Resultado, the stored Consulta and the
 * person's name. relatorioHtml appends to one string in reading order: heading, test notice,
 * restriction badge, data table, warnings, sections and footer. Sections with a count of zero are
 * held back and listed together near the end, split by daBaseForaDoAr into nothing found and not
 * consulted. Names and response texts go through esc before they join the markup, because
 * linhaTabela and the templates insert what they get unchanged.
 */
#include "ConsultaCredito.h"
#include "Texto.h"
#include "TextoDocumento.h"
#include "Tons.h"

#include <QRegularExpression>

namespace ConsultaCredito {

namespace {

QString esc(const QString& t)
{
    return t.toHtmlEscaped();
}

// Um quadro que vem de uma base fora do ar não foi consultado: a base "CCF"
// pega o quadro "ccf" e os de título com a palavra CCF.
bool daBaseForaDoAr(const Secao& s, const QStringList& bases)
{
    QString chave;
    // Matches by prefix because lerSecao may append the number of days to a title. The loop has no
    // break, so the last match wins: "Cheques sustados repetidamente" first matches the row
    // "Cheques sustados" and then its own, ending with the key "contumacia".
    for (const LinhaSecao& l : tabelaSecoes())
        if (s.titulo.startsWith(QString::fromUtf8(l.titulo)))
            chave = QString::fromUtf8(l.chave);
    for (const QString& base : bases) {
        const QString b = base.trimmed();
        // An empty name would turn the pattern below into two bare word boundaries, which match
        // every title that has a word in it.
        if (b.isEmpty())
            continue;
        if (b.compare(chave, Qt::CaseInsensitive) == 0)
            return true;
        // The name is escaped so that its punctuation is literal. With Unicode properties,
        // accented letters count as part of a word; without them a base called "A" would match
        // "Ações judiciais".
        const QRegularExpression palavra(
            QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(b)),
            QRegularExpression::CaseInsensitiveOption
                | QRegularExpression::UseUnicodePropertiesOption);
        if (palavra.match(s.titulo).hasMatch())
            return true;
    }
    return false;
}

} // namespace

// Adds a row, or nothing when the value is empty, so callers pass optional fields without testing
// them. Both texts enter as HTML: the caller must escape the value first.
void linhaTabela(QString& html, const QString& rotulo, const QString& valor)
{
    if (valor.isEmpty())
        return;
    // Giving both texts to one arg call replaces the markers in a single pass, so a "%2" inside a
    // value stays as typed.
    html += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>").arg(rotulo, valor);
}

QString relatorioHtml(const Resultado& r, const Consulta& c, const QString& nome)
{
    const bool pj = c.tipo == QLatin1String("J");
    QString h
        = QStringLiteral("<h2 style='margin-bottom:2px'>Consulta de crédito — SPC Brasil</h2>");
    h += QStringLiteral("<p style='margin-top:0'><b>%1</b> · %2 %3</p>")
             .arg(esc(nome), pj ? QStringLiteral("CNPJ") : QStringLiteral("CPF"),
                 esc(formatarDocumento(c.documento)));
    // Any value other than exactly "producao", even an empty one, is announced as a test.
    if (c.ambiente != QLatin1String("producao"))
        h += QStringLiteral("<p style='color:#b08900'><b>CONSULTA DE TESTE</b> (ambiente de "
                            "treinamento do SPC: os dados são de mentira).</p>");
    // The badge follows r.restricao alone; the section counts further down do not change it.
    h += QStringLiteral("<p style='font-size:16px'><span style='background:%1;color:white;"
                        "padding:4px 10px'>&nbsp;%2&nbsp;</span></p>")
             .arg(Tons::legivelSobre(
                      Tons::base(r.restricao ? Tons::Tom::Vermelho : Tons::Tom::Verde), Qt::white)
                      .name(),
                 r.restricao ? QStringLiteral("COM RESTRIÇÕES") : QStringLiteral("SEM RESTRIÇÕES"));

    h += QStringLiteral("<table cellspacing='0' cellpadding='3'>");
    linhaTabela(h, QStringLiteral("Nome no SPC:"), esc(r.nome));
    linhaTabela(h, pj ? QStringLiteral("Situação do CNPJ:") : QStringLiteral("Situação do CPF:"),
        esc(r.situacao));
    // The protocol stored with the check stands in when the response brought none that could be
    // read.
    linhaTabela(h, QStringLiteral("Protocolo do SPC:"),
        esc(r.protocolo.isEmpty() ? c.protocolo : r.protocolo));
    // Três datas diferentes, cada uma com o seu nome: a do SPC, a daqui e a da autorização.
    const QString formato = QStringLiteral("dd/MM/yyyy 'às' HH'h'mm");
    if (r.data.isValid())
        linhaTabela(h, QStringLiteral("Data da resposta do SPC:"), r.data.toString(formato));
    // A text in another format gives an invalid date, and the row is then left out.
    const QDateTime aqui
        = QDateTime::fromString(c.consultado_em, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (aqui.isValid())
        linhaTabela(h, QStringLiteral("Consultado em:"), aqui.toString(formato));
    linhaTabela(h, QStringLiteral("Consultado por:"), esc(c.usuario));
    linhaTabela(h, QStringLiteral("Produto:"), esc(c.produto));
    if (!c.autorizacao_data.isEmpty()) {
        const QDate d = QDate::fromString(c.autorizacao_data, QStringLiteral("yyyy-MM-dd"));
        linhaTabela(h, QStringLiteral("Data da autorização da pessoa:"),
            esc(d.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" — ")
                + rotuloAutorizacao(c.autorizacao_forma)));
    }
    h += QStringLiteral("</table>");

    if (!r.basesInoperantes.isEmpty())
        h += QStringLiteral("<p style='color:#b08900'><b>Atenção:</b> bases fora do ar no momento "
                            "da consulta: ")
            + esc(r.basesInoperantes.join(QStringLiteral("; ")))
            + QStringLiteral(". O que vem delas não foi consultado: o resultado pode estar "
                             "incompleto.</p>");

    if (!r.ilegiveis.isEmpty())
        h += QStringLiteral("<p style='color:#d64545'><b>Atenção:</b> números da resposta do SPC "
                            "que não se leram (")
            + esc(r.ilegiveis.join(QStringLiteral("; ")))
            + QStringLiteral("). Confira esses dados no extrato da consulta no SPC.</p>");

    // Titles of the zero-count sections, gathered in the loop and printed after the sections that
    // have records.
    QStringList nadaConsta, naoConsultadas;
    for (const Secao& s : r.secoes) {
        // Zero means nothing found only if the base answered. A section with records is shown
        // normally even when its base is listed as down.
        if (s.quantidade == 0) {
            (daBaseForaDoAr(s, r.basesInoperantes) ? naoConsultadas : nadaConsta) << s.titulo;
            continue;
        }
        QString cabeca = esc(s.titulo) + QStringLiteral(": ") + QString::number(s.quantidade);
        // Zero also stands for a total that was missing or unreadable, so no amount is printed for
        // it.
        if (s.centavosTotal > 0)
            cabeca += QStringLiteral(" · total ") + Texto::dinheiroNoDocumento(s.centavosTotal);
        h += QStringLiteral("<h3 style='color:%1;margin-bottom:2px'>%2</h3>")
                 .arg(s.destaque ? QStringLiteral("#d64545") : QStringLiteral("#808080"), cabeca);
        // The summary may give a count without any detail, and then there is no list to open.
        if (!s.linhas.isEmpty()) {
            h += QStringLiteral("<ul style='margin-top:0'>");
            for (const QString& l : s.linhas)
                h += QStringLiteral("<li>") + esc(l) + QStringLiteral("</li>");
            h += QStringLiteral("</ul>");
        }
    }
    if (!nadaConsta.isEmpty())
        h += QStringLiteral("<h3 style='color:#2f9e44;margin-bottom:2px'>Nada consta</h3><p "
                            "style='margin-top:0'>")
            + esc(nadaConsta.join(QStringLiteral(" · "))) + QStringLiteral("</p>");
    if (!naoConsultadas.isEmpty())
        h += QStringLiteral("<h3 style='color:#8a6500;margin-bottom:2px'>Não consultadas (base "
                            "fora do ar)</h3><p style='margin-top:0'>")
            + esc(naoConsultadas.join(QStringLiteral(" · "))) + QStringLiteral("</p>");
    h += QStringLiteral("<p style='font-size:10px;color:#808080'>Informação do SPC Brasil, de uso "
                        "exclusivo ")
        + esc(textos().destinatario)
        + QStringLiteral(" para análise de crédito, com a autorização da pessoa consultada "
                         "(LGPD). Não compartilhe.</p>");
    return h;
}

} // namespace ConsultaCredito
