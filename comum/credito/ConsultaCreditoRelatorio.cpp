#include "ConsultaCredito.h"
#include "Texto.h"

namespace ConsultaCredito {

namespace {

QString esc(const QString& t)
{
    return t.toHtmlEscaped();
}

} // namespace

void linhaTabela(QString& html, const QString& rotulo, const QString& valor)
{
    if (valor.isEmpty())
        return;
    html += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>").arg(rotulo, valor);
}

QString relatorioHtml(const Resultado& r, const Consulta& c, const QString& nome)
{
    const bool pj = c.tipo == QLatin1String("J");
    QString h
        = QStringLiteral("<h2 style='margin-bottom:2px'>Consulta de crédito — SPC Brasil</h2>");
    h += QStringLiteral("<p style='margin-top:0'><b>%1</b> · %2 %3</p>")
             .arg(esc(nome), pj ? QStringLiteral("CNPJ") : QStringLiteral("CPF"), esc(c.documento));
    if (c.ambiente != QLatin1String("producao"))
        h += QStringLiteral("<p style='color:#b08900'><b>CONSULTA DE TESTE</b> (ambiente de "
                            "treinamento do SPC: os dados são de mentira).</p>");
    h += QStringLiteral("<p style='font-size:16px'><span style='background:%1;color:white;"
                        "padding:4px 10px'>&nbsp;%2&nbsp;</span></p>")
             .arg(r.restricao ? QStringLiteral("#d64545") : QStringLiteral("#2f9e44"),
                 r.restricao ? QStringLiteral("COM RESTRIÇÕES") : QStringLiteral("SEM RESTRIÇÕES"));

    h += QStringLiteral("<table cellspacing='0' cellpadding='3'>");
    linhaTabela(h, QStringLiteral("Nome no SPC:"), esc(r.nome));
    linhaTabela(h, pj ? QStringLiteral("Situação do CNPJ:") : QStringLiteral("Situação do CPF:"),
        esc(r.situacao));
    linhaTabela(h, QStringLiteral("Protocolo do SPC:"),
        esc(r.protocolo.isEmpty() ? c.protocolo : r.protocolo));
    const QDateTime quando = r.data.isValid()
        ? r.data
        : QDateTime::fromString(c.consultado_em, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (quando.isValid())
        linhaTabela(h, QStringLiteral("Consultado em:"),
            quando.toString(QStringLiteral("dd/MM/yyyy 'às' HH'h'mm")));
    linhaTabela(h, QStringLiteral("Consultado por:"), esc(c.usuario));
    linhaTabela(h, QStringLiteral("Produto:"), esc(c.produto));
    if (!c.autorizacao_data.isEmpty()) {
        const QDate d = QDate::fromString(c.autorizacao_data, QStringLiteral("yyyy-MM-dd"));
        linhaTabela(h, QStringLiteral("Autorização da pessoa:"),
            esc(d.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" — ")
                + rotuloAutorizacao(c.autorizacao_forma)));
    }
    h += QStringLiteral("</table>");

    if (!r.basesInoperantes.isEmpty())
        h += QStringLiteral("<p style='color:#b08900'><b>Atenção:</b> bases fora do ar no momento "
                            "da consulta: ")
            + esc(r.basesInoperantes.join(QStringLiteral("; ")))
            + QStringLiteral(". O resultado pode estar incompleto.</p>");

    if (!r.ilegiveis.isEmpty())
        h += QStringLiteral("<p style='color:#d64545'><b>Atenção:</b> números da resposta do SPC "
                            "que não se leram (")
            + esc(r.ilegiveis.join(QStringLiteral("; ")))
            + QStringLiteral("). Confira esses dados no extrato da consulta no SPC.</p>");

    QStringList nadaConsta;
    for (const Secao& s : r.secoes) {
        if (s.quantidade == 0) {
            nadaConsta << s.titulo;
            continue;
        }
        QString cabeca = esc(s.titulo) + QStringLiteral(": ") + QString::number(s.quantidade);
        if (s.centavosTotal > 0)
            cabeca += QStringLiteral(" · total ") + Texto::dinheiro(s.centavosTotal);
        h += QStringLiteral("<h3 style='color:%1;margin-bottom:2px'>%2</h3>")
                 .arg(s.destaque ? QStringLiteral("#d64545") : QStringLiteral("#808080"), cabeca);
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
    h += QStringLiteral("<p style='font-size:10px;color:#808080'>Informação do SPC Brasil, de uso "
                        "exclusivo ")
        + esc(textos().destinatario)
        + QStringLiteral(" para análise de crédito, com a autorização da pessoa consultada "
                         "(LGPD). Não compartilhe.</p>");
    return h;
}

} // namespace ConsultaCredito
