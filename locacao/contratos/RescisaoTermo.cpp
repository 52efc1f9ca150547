/*
 * Builds the HTML of the termination agreement from an Acerto that already holds its dates, days
 * and amounts. The database supplies only who and what the paper names: contract, owners, office,
 * tenants, property and logo. Each read reports through the same ok and e pair, and the first one
 * that fails ends the function with an empty string, so a half-filled document never comes out.
 * The printed lines are chosen here, while the totals and the balance come from the Acerto's own
 * methods; a condition changed here has to agree with them.
 */
#include "Rescisao.h"

#include "DbLocal.h"
#include "Imoveis.h"
#include "Lancamentos.h"
#include "LinhaDoEscritorio.h"
#include "ModelosDocumento.h"
#include "Sql.h"
#include "Texto.h"
#include "TextoDocumento.h"

#include <QDebug>
#include <QLocale>
#include <QSqlRecord>

namespace Rescisao {

namespace {

QString esc(const QString& texto)
{
    return texto.toHtmlEscaped();
}

// Escapes each name on its own, so the caller can join the list and put it straight into the
// markup.
QStringList escapados(const QStringList& textos)
{
    QStringList r;
    for (const QString& t : textos)
        r << esc(t);
    return r;
}

// The description goes into the row as it is, so a caller holding typed text must pass it through
// esc first. The value is in centavos.
QString linha(const QString& descricao, qint64 valor)
{
    return QStringLiteral("<tr><td>") + descricao + QStringLiteral("</td><td class='v'>")
        + Texto::dinheiroNoDocumento(valor) + QStringLiteral("</td></tr>");
}

// Writes the last row and also closes the table that kCabecalhoTabela opened; a section that
// skipped this call would leave its table open.
QString total(const QString& rotulo, qint64 valor)
{
    return QStringLiteral("<tr class='total'><td>") + rotulo + QStringLiteral("</td><td class='v'>")
        + Texto::dinheiroNoDocumento(valor) + QStringLiteral("</td></tr></table>");
}

// Opens the table and leaves it open for the rows; total() closes it.
const QString kCabecalhoTabela
    = QStringLiteral("<table width='100%'><tr><th>Descrição</th><th class='v'>Valor</th></tr>");
const QString kAssinatura = QStringLiteral("______________________________<br>");

} // namespace

QString termoHtml(const Acerto& a, QString* erro)
{
    QString e;
    // Captures e by reference, so it reports the message left by the read that has just failed. It
    // returns an empty string, letting each check log, fill erro and leave in one statement.
    const auto naoLido = [&](const QString& oQue) {
        qWarning().noquote() << "[Rescisao] termo:" << oQue << e;
        // Both texts go in through a single arg call, so a percent sequence inside the database
        // message is not taken for a placeholder.
        if (erro)
            *erro = QStringLiteral("Não foi possível ler %1: %2").arg(oQue, e);
        return QString();
    };
    bool ok = false;
    const QList<QSqlRecord> contrato
        = Sql::linhas(QStringLiteral("SELECT inicio, id_imovel FROM contratos WHERE id = ?"),
            {a.idContrato}, &ok, &e);
    if (!ok)
        return naoLido(QStringLiteral("o contrato"));
    // A contract that is not found is not a read failure: the start date stays null and the
    // property id becomes 0, and the reads below go on with those values.
    const QDate inicio = contrato.isEmpty()
        ? QDate()
        : QDate::fromString(contrato.first().value(0).toString(), Qt::ISODate);
    const qint64 idImovel = contrato.isEmpty() ? 0 : contrato.first().value(1).toLongLong();
    // Owners come with the largest share first, and by name among equal shares.
    const QStringList donos = nomesComDocumento(
        QStringLiteral("SELECT p.nome, p.cpf_cnpj FROM imovel_proprietarios ip JOIN pessoas p ON "
                       "p.id = ip.id_pessoa WHERE ip.id_imovel = ? ORDER BY ip.percentual DESC, "
                       "p.nome"),
        idImovel, &ok, &e);
    if (!ok)
        return naoLido(QStringLiteral("os proprietários do imóvel"));
    const QList<QSqlRecord> escritorio = Sql::linhas(
        LinhaDoEscritorio::sqlLer(QStringLiteral("nome, cpf_cnpj, cidade")), {}, &ok, &e);
    if (!ok)
        return naoLido(QStringLiteral("o cadastro do escritório"));
    const QStringList inquilinos = locatarios(a.idContrato, &ok, &e);
    if (!ok)
        return naoLido(QStringLiteral("os locatários do contrato"));
    const QString imovel = Imoveis::descricao(idImovel, &ok, &e);
    if (!ok)
        return naoLido(QStringLiteral("o imóvel do contrato"));

    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    const QString mesCurto
        = Lancamentos::competenciaCurta(a.saida.toString(QStringLiteral("yyyy-MM")));
    // The opening markup leaves a table row unfinished: the title cell appended next completes it
    // and closes that table.
    QString h = ModelosDocumento::inicioDeRelatorio(QStringLiteral("10.5pt"), &ok, &e);
    if (!ok)
        return naoLido(QStringLiteral("o logotipo do escritório"));
    h += QStringLiteral("<td><h2>Termo de rescisão e acerto de contas</h2><span "
                        "class='cinza'>Contrato de locação nº ")
        + DbLocal::textoId(a.idContrato);
    if (inicio.isValid())
        h += QStringLiteral(", iniciado em ") + textoData(inicio);
    h += QStringLiteral("</span></td></tr></table>");

    h += QStringLiteral("<p>");
    if (!donos.isEmpty())
        h += QStringLiteral("<b>Locador(a):</b> ") + escapados(donos).join(QStringLiteral("; "))
            + QStringLiteral("<br>");
    QString cidade;
    // The city is kept even when the office has no name, because the signing line at the end uses
    // it; the document number is printed only beside a name.
    if (!escritorio.isEmpty()) {
        const QString nome = escritorio.first().value(0).toString();
        const QString documento = escritorio.first().value(1).toString();
        cidade = escritorio.first().value(2).toString();
        if (!nome.isEmpty()) {
            h += QStringLiteral("<b>Administradora:</b> ") + esc(nome);
            if (!documento.isEmpty())
                h += QStringLiteral(" (") + esc(documento) + QLatin1Char(')');
            h += QStringLiteral("<br>");
        }
    }
    h += QStringLiteral("<b>Locatário(a):</b> ") + escapados(inquilinos).join(QStringLiteral("; "))
        + QStringLiteral("<br><b>Imóvel:</b> ") + esc(imovel);
    // This read happens with part of the text already built; on failure that text is dropped and
    // the result is empty like the others.
    const QString endereco = Imoveis::enderecoCompleto(idImovel, &ok, &e);
    if (!ok)
        return naoLido(QStringLiteral("o endereço do imóvel"));
    if (!endereco.isEmpty())
        h += QStringLiteral(" · ") + esc(endereco);
    h += QStringLiteral("<br><b>Entrega das chaves:</b> ") + textoData(a.saida)
        + QStringLiteral("</p>");

    h += QStringLiteral("<h3>Débitos do(a) locatário(a)</h3>") + kCabecalhoTabela;
    // Open entries are printed without a test on their value, unlike the other debits below.
    for (const Linha& l : a.emAberto)
        h += linha(esc(l.descricao) + QStringLiteral(" (em aberto)"), l.valor);
    // Proportional rent is a debit only while the month's rent is unpaid. Once paid, the same
    // month can appear only among the credits, so it is never on both sides.
    if (!a.aluguelPago && a.proporcional > 0)
        h += linha(QStringLiteral("Aluguel de %1, proporcional: %2 de %3 dias")
                       .arg(mesCurto)
                       .arg(a.diasUsados)
                       .arg(a.diasDoMes),
            a.proporcional);
    // The 'g' format with three significant digits drops useless zeros: 3.0 rents prints as 3, and
    // 2.5 as 2,5 with the Brazilian comma.
    if (a.multa > 0)
        h += linha(QStringLiteral("Multa por devolução antes do prazo (Lei 8.245/91, art. 4º): %1 "
                                  "aluguéis, proporcional a %2 de %3 dias que faltavam (prazo até "
                                  "%4)")
                       .arg(br.toString(a.multaAlugueis, 'g', 3))
                       .arg(a.diasFaltam)
                       .arg(a.diasPrazo)
                       .arg(textoData(a.fimPrazo)),
            a.multa);
    // One list feeds both sections: the credito flag picks the side, and lines of zero or less are
    // printed on neither.
    for (const Linha& l : a.outros)
        if (!l.credito && l.valor > 0)
            h += linha(esc(l.descricao), l.valor);
    h += total(QStringLiteral("Total dos débitos"), a.totalDebitos());

    // The debits table is printed even when its total is zero, but the credits section exists only
    // with a positive total.
    const qint64 creditos = a.totalCreditos();
    if (creditos > 0) {
        h += QStringLiteral("<h3>Créditos do(a) locatário(a)</h3>") + kCabecalhoTabela;
        // The credit is what was paid beyond the days used. With 150000 centavos paid, 50000
        // proportional and 10 of 30 days used, the line shows 20 unused days and 100000 centavos.
        if (a.aluguelPago && a.valorPago > a.proporcional)
            h += linha(QStringLiteral("Aluguel de %1 já pago: %2 dias não usados")
                           .arg(mesCurto)
                           .arg(a.diasDoMes - a.diasUsados),
                a.valorPago - a.proporcional);
        for (const Linha& l : a.outros)
            if (l.credito && l.valor > 0)
                h += linha(esc(l.descricao), l.valor);
        h += total(QStringLiteral("Total dos créditos"), creditos);
    }

    // A positive balance is owed by the tenant and a negative one is owed to the tenant, printed
    // with its sign flipped. Each branch closes the bold tag opened just below.
    const qint64 saldo = a.saldo();
    h += QStringLiteral("<h3>Saldo</h3><p><b>");
    if (saldo > 0) {
        h += QStringLiteral("A pagar pelo(a) locatário(a): ") + Texto::dinheiroNoDocumento(saldo)
            + QStringLiteral("</b>");
        if (a.vencimento.isValid())
            h += QStringLiteral(", até ") + textoData(a.vencimento) + QLatin1Char('.');
    } else if (saldo < 0) {
        h += QStringLiteral("A devolver ao(à) locatário(a): ") + Texto::dinheiroNoDocumento(-saldo)
            + QStringLiteral("</b>.");
    } else {
        h += QStringLiteral("Sem saldo: as contas estão acertadas.</b>");
    }
    h += QStringLiteral("</p>");

    h += QStringLiteral(
        "<p align='justify'>O(A) LOCATÁRIO(A) devolve o imóvel e as chaves nesta data, conforme o "
        "termo de vistoria de saída. Com o acerto do saldo acima, as partes dão mútua e plena "
        "quitação quanto ao contrato de locação, nada mais tendo a reclamar uma da outra a "
        "qualquer título, ressalvados os débitos de consumo (água, luz, gás) e os tributos do "
        "período da locação que ainda vierem a ser cobrados.</p>");

    h += QStringLiteral("<p><br></p><p align='right'>");
    if (!cidade.isEmpty())
        h += esc(cidade) + QStringLiteral(", ");
    // The quoted 'de' is literal text in the date format, and the locale gives the month name: 5
    // March 2025 becomes "5 de março de 2025".
    h += br.toString(a.saida, QStringLiteral("d 'de' MMMM 'de' yyyy")) + QStringLiteral(".</p>");

    // Two rows of two signatures, with an empty row spanning both columns between them to leave
    // room for signing.
    h += QStringLiteral("<p><br></p><table width='100%'><tr><td width='50%' align='center'>")
        + kAssinatura
        + QStringLiteral("Locador(a) / Administradora</td><td width='50%' align='center'>")
        + kAssinatura
        + QStringLiteral("Locatário(a)</td></tr><tr><td colspan='2'><p><br></p></td></tr><tr><td "
                         "align='center'>")
        + kAssinatura + QStringLiteral("Testemunha</td><td align='center'>") + kAssinatura
        + QStringLiteral("Testemunha</td></tr></table>");
    return h;
}

} // namespace Rescisao
