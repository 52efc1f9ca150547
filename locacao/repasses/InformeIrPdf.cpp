/*
 * Writes one person's annual report as HTML, names its PDF and stores the finished bytes in the
 * database. The amounts come ready from calcularAno; only the office's header data is read here.
 * InformeIrTela calls the three steps in turn: informeHtml, then nomeDoArquivo and guardar once
 * the PDF exists. An empty HTML string means failure, so a report is never returned without its
 * logo step or office data having been read.
 */
#include "DbLocal.h"
#include "InformeIr.h"
#include "LinhaDoEscritorio.h"
#include "ModelosDocumento.h"
#include "Relogio.h"
#include "Sql.h"
#include "Texto.h"
#include "TextoDocumento.h"
#include "Transacao.h"

#include <QDateTime>
#include <QDebug>
#include <QLocale>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace InformeIr {

namespace {

// Names, documents and descriptions are free text; unescaped, a "<" or "&" in one of them would be
// taken as markup.
QString esc(const QString& texto)
{
    return texto.toHtmlEscaped();
}

QString nomeDoMes(int mes)
{
    // Com maiúscula: começa a linha da tabela.
    const QString nome = Texto::nomeDoMes(mes);
    // The empty check comes first because at(0) needs at least one character.
    return nome.isEmpty() ? nome : nome.at(0).toUpper() + nome.mid(1);
}

QString celula(qint64 centavos)
{
    return QStringLiteral("<td class='v'>") + Texto::dinheiroNoDocumento(centavos)
        + QStringLiteral("</td>");
}

} // namespace

// `erro` must not be null, since it is written without a check. The id is taken inside the same
// transaction as the insert, and the PDF counts as stored only when confirmar() succeeds.
bool guardar(qint64 idPessoa, const QString& nome, const QByteArray& pdf, QString* erro)
{
    Transacao t;
    if (!t.aberta()) {
        *erro = t.erro();
        return false;
    }
    const qint64 id = DbLocal::novoId(QStringLiteral("documentos_emitidos"), erro);
    if (id <= 0)
        return false;
    // The context 'informe_ir' together with the person's id in id_registro ties the document to
    // its person. Each call adds a new row, even for the same person and year.
    if (!Sql::executar(QStringLiteral("INSERT INTO documentos_emitidos (id, contexto, id_registro, "
                                      "nome_arquivo, tamanho, conteudo, criado_em) VALUES (?, "
                                      "'informe_ir', ?, ?, ?, ?, ?)"),
            {id, idPessoa, nome, qint64(pdf.size()), pdf,
                Relogio::agora().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
            erro))
        return false;
    if (!t.confirmar()) {
        *erro = t.erro();
        return false;
    }
    return true;
}

// Uses today's date and passes no `erro`, so a failure shows up only as an empty string and a log
// line.
QString informeHtml(const Pessoa& pessoa, int ano, bool proprietario)
{
    return informeHtml(pessoa, ano, proprietario, Relogio::hoje());
}

QString informeHtml(
    const Pessoa& pessoa, int ano, bool proprietario, const QDate& hoje, QString* erro)
{
    bool ok = false;
    QString e;
    QString h = ModelosDocumento::inicioDeRelatorio(QStringLiteral("10pt"), &ok, &e);
    if (!ok) {
        qWarning().noquote() << "[InformeIr] logotipo do escritório:" << e;
        if (erro)
            *erro = QStringLiteral("Não foi possível ler o logotipo do escritório: ") + e;
        return {};
    }
    // The opening from inicioDeRelatorio leaves a table row open; this cell completes it, and the
    // row and table are closed after the office's data.
    h += QStringLiteral("<td><h2>%1 · ano-calendário %2</h2>")
             .arg(proprietario ? QStringLiteral("Informe de rendimentos de aluguéis")
                               : QStringLiteral("Comprovante de aluguéis pagos"))
             .arg(ano);
    h += (proprietario ? QStringLiteral("Beneficiário(a): <b>")
                       : QStringLiteral("Locatário(a): <b>"))
        + esc(pessoa.nome) + QStringLiteral("</b>");
    if (!pessoa.cpfCnpj.isEmpty())
        h += QStringLiteral(" · CPF/CNPJ ") + esc(pessoa.cpfCnpj);
    const QList<QSqlRecord> eu
        = Sql::linhas(LinhaDoEscritorio::sqlLer(QStringLiteral("nome, cpf_cnpj")), {}, &ok, &e);
    // A failed read gives up the whole report, even with the heading already built, while an
    // office with no row merely loses the "Fonte" line.
    if (!ok) {
        qWarning().noquote() << "[InformeIr] cadastro do escritório:" << e;
        if (erro)
            *erro = QStringLiteral("Não foi possível ler o cadastro do escritório: ") + e;
        return {};
    }
    if (!eu.isEmpty()) {
        const QString doc = eu.first().value(1).toString();
        h += QStringLiteral("<br><span class='cinza'>Fonte: ") + esc(eu.first().value(0).toString())
            + (doc.isEmpty() ? QString() : QStringLiteral(" · CPF/CNPJ ") + esc(doc))
            + QStringLiteral(" (administração do imóvel)</span>");
    }
    h += QStringLiteral("</td></tr></table>");
    // These texts tell the reader what filtroDoAno lets in, by payment day and entry type. Change
    // that filter and they must change too.
    h += proprietario
        ? QStringLiteral("<p class='cinza'>Aluguéis recebidos no ano pela data do pagamento, com a "
                         "multa e os juros de atraso. A taxa de administração paga é despesa "
                         "dedutível no Carnê-Leão. IPTU, condomínio e outras contas pagas pelo "
                         "inquilino não entram (são reembolso, não rendimento).</p>")
        : QStringLiteral("<p class='cinza'>Aluguéis pagos no ano pela data do pagamento, com a "
                         "multa e os juros de atraso. IPTU, condomínio e outras contas não "
                         "entram.</p>");

    for (const Contrato& c : pessoa.contratos) {
        h += QStringLiteral("<h3>") + esc(c.imovel)
            + QStringLiteral("</h3><p style='margin:0 0 4px 0'>")
            + (proprietario ? QStringLiteral("Locatário(a): ") : QStringLiteral("Locador(a): "))
            + esc(c.contraparte);
        // Two people without documents leave just "; ", so the separators are removed before the
        // test. The copy is needed because remove() changes the string it is called on.
        if (!QString(c.documentos).remove(QLatin1Char(';')).trimmed().isEmpty())
            h += QStringLiteral(" · CPF/CNPJ: ") + esc(c.documentos);
        // The same limit as in SomaDoAno::somarAoPagador, so 100 shows no share and 99.99 does.
        if (proprietario && c.percentual < 99.995)
            h += QStringLiteral(" · a sua parte no imóvel: ") + Texto::percentual(c.percentual)
                + QLatin1Char('%');
        h += QStringLiteral("</p><table width='100%'><tr><th>Mês do pagamento</th><th "
                            "class='v'>Aluguel</th>");
        if (proprietario)
            h += QStringLiteral("<th class='v'>Taxas de administração<br>e intermediação</th><th "
                                "class='v'>Líquido</th>");
        h += QStringLiteral("</tr>");
        // The intermediação row only details money already inside the fee column. Rent of 100000
        // with a fee of 18000, 10000 of it intermediação, nets 82000; subtracting the detail again
        // would give 72000.
        for (const Mes& m : c.meses) {
            h += QStringLiteral("<tr><td>") + nomeDoMes(m.mes) + QStringLiteral("</td>")
                + celula(m.aluguel);
            if (proprietario)
                h += celula(m.taxa) + celula(m.aluguel - m.taxa);
            h += QStringLiteral("</tr>");
            // A intermediação na sua linha, no mês em que foi retida.
            if (proprietario && m.intermediacao != 0)
                h += QStringLiteral("<tr><td class='cinza'>&nbsp;&nbsp;dos quais intermediação "
                                    "(retida em %1)</td><td></td>")
                         .arg(Texto::nomeDoMes(m.mes))
                    + celula(m.intermediacao) + QStringLiteral("<td></td></tr>");
        }
        // Summed from the same months listed above, so the total row agrees with them.
        h += QStringLiteral("<tr class='total'><td>Total</td>") + celula(c.totalAluguel());
        if (proprietario)
            h += celula(c.totalTaxa()) + celula(c.totalAluguel() - c.totalTaxa());
        h += QStringLiteral("</tr></table>");
    }
    // With a single contract this block would repeat the total row just written.
    if (pessoa.contratos.size() > 1) {
        h += QStringLiteral("<h3>Total do ano</h3><table width='100%'><tr class='total'><td>")
            + (proprietario ? QStringLiteral("Aluguéis recebidos")
                            : QStringLiteral("Aluguéis pagos"))
            + QStringLiteral("</td>") + celula(pessoa.totalAluguel) + QStringLiteral("</tr>");
        if (proprietario)
            h += QStringLiteral("<tr><td>Taxas de administração e intermediação</td>")
                + celula(pessoa.totalTaxa)
                + QStringLiteral("</tr><tr class='total'><td>Líquido</td>")
                + celula(pessoa.totalAluguel - pessoa.totalTaxa) + QStringLiteral("</tr>");
        h += QStringLiteral("</table>");
    }
    h += QStringLiteral("<p class='cinza' style='margin-top:18px'>Emitido em ")
        + hoje.toString(QStringLiteral("dd/MM/yyyy"))
        + QStringLiteral(" pelo Vindara, a partir dos recebimentos lançados. Confira com o seu "
                         "contador.</p>");
    return h;
}

// The three-argument arg() replaces all markers in one pass, so a name that contains "%1" stays as
// it is. That form takes strings, hence the year converted to text.
QString nomeDoArquivo(const Pessoa& pessoa, int ano, bool proprietario)
{
    return ModelosDocumento::nomeDeArquivo(
        QStringLiteral("%1 %2 - %3.pdf")
            .arg(proprietario ? QStringLiteral("Informe de aluguéis")
                              : QStringLiteral("Aluguéis pagos"),
                QString::number(ano), pessoa.nome));
}

} // namespace InformeIr
