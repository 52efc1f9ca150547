/*
 * Builds the HTML of a monthly invoice and stores issued documents in the database. montar starts
 * from one entry, finds the contract or unit it belongs to, and gathers that month's entries into
 * totals, a due date and table rows. The PIX code and the page come after that sum because both
 * depend on the amount left to pay. A failed read ends the work with NaoLida, so an incomplete
 * invoice is not returned as ready. Storing is a separate step that takes the finished PDF.
 */
#include "Fatura.h"

#include "DbLocal.h"
#include "Dinheiro.h"
#include "Imoveis.h"
#include "ItensCobranca.h"
#include "Lancamentos.h"
#include "LancamentosServicos.h"
#include "LinhaDoEscritorio.h"
#include "ModelosDocumento.h"
#include "Recibo.h"
#include "Relogio.h"
#include "Sql.h"
#include "Texto.h"
#include "TextoDocumento.h"

#include <QDateTime>
#include <QDebug>
#include <QSqlRecord>

namespace Fatura {

namespace {

// Text from the database goes through here before joining the page, so a "<" or "&" in a name is
// printed as typed.
QString esc(const QString& s)
{
    return s.toHtmlEscaped();
}

// As linhas da tabela do mês, somando o total, o que falta pagar e o menor
// vencimento em `p`.
QString somarLinhas(const QList<QSqlRecord>& conta, Pronta& p)
{
    QString linhas;
    // The indexes follow the SELECT in montar: type, description, value, amount paid, situation,
    // payment date, due date. Changing the order there means changing it here.
    for (const QSqlRecord& l : conta) {
        const qint64 valor = Dinheiro::deSql(l.value(2));
        const bool pago = l.value(4).toString() == QLatin1String("pago");
        p.total += valor;
        // A paid entry adds to the total but not to what is owed; an open one adds only its
        // remainder. An open entry of 100000 centavos with 30000 paid, plus a paid one of 20000,
        // gives a total of 120000 and 70000 to pay.
        if (!pago)
            p.aPagar += valor - Dinheiro::deSql(l.value(3));
        const QDate venc = QDate::fromString(l.value(6).toString(), QStringLiteral("yyyy-MM-dd"));
        // The first valid date is taken as it comes, and later ones replace it only when earlier:
        // day 10 followed by day 5 leaves day 5. Paid entries count too, and an empty or
        // unreadable date is skipped.
        if (venc.isValid() && (!p.vencimento.isValid() || venc < p.vencimento))
            p.vencimento = venc;
        const QString item = ItensCobranca::nome(l.value(0).toString());
        // Without a description the item name fills both columns, so the cell is not left blank.
        const QString descricao = l.value(1).toString().isEmpty() ? item : l.value(1).toString();
        const QString situacao = pago ? QStringLiteral("pago em ")
                + QDate::fromString(l.value(5).toString(), QStringLiteral("yyyy-MM-dd"))
                      .toString(QStringLiteral("dd/MM/yyyy"))
                                      : QString();
        linhas += QStringLiteral("<tr><td>") + esc(item) + QStringLiteral("</td><td>")
            + esc(descricao) + QStringLiteral("</td><td align='right' style='white-space:nowrap'>")
            + Texto::dinheiroNoDocumento(valor) + QStringLiteral("</td><td>") + situacao
            + QStringLiteral("</td></tr>");
    }
    return linhas;
}

// O PIX do que falta pagar (ou o aviso de mês pago) e a nota do vencimento.
QString pagamento(const Pronta& p, const QString& escritorio)
{
    QString h;
    // There are three outcomes: a PIX code prints the payment block, nothing owed prints the paid
    // notice, and an amount owed without a code prints neither, only the note below.
    if (!p.pix.isEmpty()) {
        h += QStringLiteral("<table><tr>");
        const QString qr = Recibo::imagemPng(p.pix);
        // If no image comes back, the cell is left out and the copy-and-paste code still allows
        // payment.
        if (!qr.isEmpty())
            h += QStringLiteral("<td><img src='") + qr + QStringLiteral("' width='150'></td>");
        h += QStringLiteral("<td><b>Pague com PIX</b><br>Leia o QR Code no aplicativo do banco "
                            "ou use o código copia e cola:<br><span style='font-family: "
                            "monospace; font-size: 8pt;'>")
            + esc(p.pix) + QStringLiteral("</span></td></tr></table>");
    } else if (p.aPagar <= 0) {
        h += QStringLiteral("<p><b>✔ Este mês está pago.</b></p>");
    }
    h += QStringLiteral("<p class='cinza'>Depois do vencimento, valem a multa e os juros do "
                        "contrato. Em caso de dúvida, fale com ")
        + esc(escritorio.isEmpty() ? QStringLiteral("a administradora") : escritorio)
        + QStringLiteral(".</p>");
    return h;
}

} // namespace

Montagem montar(qint64 idLancamento, Pronta* pronta, QString* erro)
{
    bool ok = false;
    QString e;
    // Logs the failure, fills the caller's text and yields NaoLida, so each failed read can leave
    // in one line. It captures e by reference and therefore reports the text of the latest read.
    // The default subject serves the two queries on the entries.
    const auto naoLida = [&](const QString& oQue = QStringLiteral("os lançamentos da fatura")) {
        qWarning().noquote() << "[Fatura]" << idLancamento << oQue << e;
        if (erro)
            *erro = QStringLiteral("Não foi possível ler %1: %2").arg(oQue, e);
        return Montagem::NaoLida;
    };
    const QList<QSqlRecord> escolhido
        = Sql::linhas(QStringLiteral("SELECT id_contrato, id_cota, competencia, id_pessoa, "
                                     "id_imovel FROM lancamentos WHERE id = ?"),
            {idLancamento}, &ok, &e);
    if (!ok)
        return naoLida();
    if (escolhido.isEmpty())
        return Montagem::NaoExiste;
    const qint64 idContrato = escolhido.first().value(0).toLongLong();
    const qint64 idCota = escolhido.first().value(1).toLongLong();
    const QString competencia = escolhido.first().value(2).toString();
    const qint64 idPessoa = escolhido.first().value(3).toLongLong();
    const qint64 idImovel = escolhido.first().value(4).toLongLong();
    // A NULL id converts to 0, so this catches entries tied to neither a contract nor a unit. When
    // both are filled, the contract wins.
    if (idContrato < 1 && idCota < 1)
        return Montagem::Avulso;
    const bool contrato = idContrato > 0;

    // Only the column name is inserted into the text, from two fixed literals; the values are
    // bound. Since cancelled entries are left out, the month can come back empty even though the
    // starting entry exists.
    const QList<QSqlRecord> conta = Sql::linhas(
        QStringLiteral("SELECT tipo, descricao, valor, valor_pago, situacao, pago_em, "
                       "vencimento FROM lancamentos WHERE %1 = ? AND competencia = ? "
                       "AND situacao <> 'cancelado' ORDER BY vencimento, id")
            .arg(contrato ? QStringLiteral("id_contrato") : QStringLiteral("id_cota")),
        {contrato ? idContrato : idCota, competencia}, &ok, &e);
    if (!ok)
        return naoLida();
    if (conta.isEmpty())
        return Montagem::SemLancamentos;

    // Everything is gathered in a local object and copied out at the end, so an early return
    // leaves the caller's struct as it was.
    Pronta p;
    p.competencia = competencia;
    const QString linhas = somarLinhas(conta, p);

    // The order of these columns sets the numbers passed to campo below: 0 is the name, 1 and 2
    // the document and person type, 3 the CRECI, 4 to 6 the contacts.
    const QList<QSqlRecord> eu = Sql::linhas(
        LinhaDoEscritorio::sqlLer(
            QStringLiteral("nome, cpf_cnpj, tipo_pessoa, creci, telefone, celular, email")),
        {}, &ok, &e);
    if (!ok)
        return naoLida(QStringLiteral("o cadastro do escritório"));
    // A missing office row is not a failure: each field becomes empty and the header is built
    // without it.
    auto campo = [&eu](int c) { return eu.isEmpty() ? QString() : eu.first().value(c).toString(); };
    const QString escritorio = campo(0);
    QString linhaId = Recibo::documento(campo(1), campo(2));
    if (!campo(3).isEmpty())
        linhaId += (linhaId.isEmpty() ? QString() : QStringLiteral(" · "))
            + QStringLiteral("CRECI ") + campo(3);
    QStringList contatos;
    for (int c : {4, 5, 6})
        if (!campo(c).isEmpty())
            contatos << campo(c);

    // The payer is the one on the chosen entry, even if other entries of the month name someone
    // else. A person not found leaves the name blank and does not stop the invoice.
    const QList<QSqlRecord> quem = Sql::linhas(
        QStringLiteral("SELECT nome, cpf_cnpj, tipo_pessoa FROM pessoas WHERE id = ?"), {idPessoa},
        &ok, &e);
    if (!ok)
        return naoLida(QStringLiteral("o pagador da fatura"));
    const QString pagador = quem.isEmpty() ? QString() : quem.first().value(0).toString();
    const QString idPagador = quem.isEmpty()
        ? QString()
        : Recibo::documento(quem.first().value(1).toString(), quem.first().value(2).toString());

    p.referencia
        = contrato ? QStringLiteral("C-%1").arg(idContrato) : QStringLiteral("U-%1").arg(idCota);
    // The code asks for the remainder, not the month's total. With nothing owed it stays empty,
    // which leads pagamento to the paid notice.
    if (p.aPagar > 0) {
        p.pix = LancamentosServicos::pixCopiaECola(p.referencia, competencia, p.aPagar, &ok);
        // Sem a conta lida a fatura não sai: sairia sem o PIX como se não houvesse.
        if (!ok) {
            // The PIX call does not receive e, so the explanation is set here; otherwise the
            // message would end with nothing after the colon.
            e = QStringLiteral("a fatura não sai sem ele.");
            return naoLida(QStringLiteral("a conta que recebe o PIX"));
        }
    }
    const QString imovel = Imoveis::descricao(idImovel, &ok, &e);
    if (!ok)
        return naoLida(QStringLiteral("o imóvel da fatura"));
    const QString endereco = Imoveis::enderecoCompleto(idImovel, &ok, &e);
    if (!ok)
        return naoLida(QStringLiteral("o endereço do imóvel"));

    const QString logo = ModelosDocumento::celulaDoLogotipo(&ok, &e);
    if (!ok)
        return naoLida(QStringLiteral("o logotipo do escritório"));

    QString html = QStringLiteral(
        "<style>body { font-size: 10pt; } h2 { font-size: 15pt; margin: 0; } td, th { padding: "
        "3px 6px; vertical-align: top; } th { background: #e8e8e8; text-align: left; } .cinza { "
        "color: #666; } .total { font-size: 12pt; font-weight: bold; }</style>");
    html += QStringLiteral("<table width='100%'><tr>");
    // The logo goes in unescaped, straight into the open row, because it is already HTML.
    html += logo;
    html += QStringLiteral("<td><h2>Fatura de ")
        + esc(Lancamentos::competenciaPorExtenso(competencia)) + QStringLiteral("</h2><b>")
        + esc(escritorio) + QStringLiteral("</b><br><span class='cinza'>") + esc(linhaId)
        + (contatos.isEmpty() ? QString()
                              : QStringLiteral("<br>") + esc(contatos.join(QStringLiteral(" · "))))
        + QStringLiteral("</span></td></tr></table><hr>");
    // Each optional part carries its own separator or parentheses, so a missing document, address
    // or contract leaves no empty marks behind.
    html += QStringLiteral("<p><b>Para:</b> ") + esc(pagador)
        + (idPagador.isEmpty() ? QString()
                               : QStringLiteral(" (") + esc(idPagador) + QStringLiteral(")"))
        + QStringLiteral("<br><b>Imóvel:</b> ") + esc(imovel)
        + (endereco.isEmpty() ? QString() : QStringLiteral(" · ") + esc(endereco))
        + (contrato ? QStringLiteral("<br><b>Contrato de locação nº</b> ")
                    + DbLocal::textoId(idContrato)
                    : QString())
        + QStringLiteral("<br><b>Vencimento:</b> ")
        + (p.vencimento.isValid() ? p.vencimento.toString(QStringLiteral("dd/MM/yyyy"))
                                  : QStringLiteral("—"))
        + QStringLiteral("</p>");
    // The rows were escaped one by one in somarLinhas; escaping them again here would print their
    // tags as text.
    html += QStringLiteral("<table width='100%'><tr><th width='22%'>Item</th><th>Descrição</th><th "
                           "width='16%' align='right'>Valor</th><th width='18%'></th></tr>")
        + linhas + QStringLiteral("</table>");
    html += QStringLiteral("<p align='right'>Total do mês: ") + Texto::dinheiroNoDocumento(p.total)
        + QStringLiteral("<br><span class='total'>A pagar: ") + Texto::dinheiroNoDocumento(p.aPagar)
        + QStringLiteral("</span></p>");
    html += pagamento(p, escritorio);

    p.html = html;
    p.nomeArquivo = ModelosDocumento::nomeDeArquivo(
        QStringLiteral("Fatura %1 - %2.pdf").arg(competencia, imovel));
    p.contexto = contrato ? QStringLiteral("contrato") : QStringLiteral("pessoa");
    // This id and the context above go together: a contract invoice is filed under the contract, a
    // unit's invoice under the person who pays, not under the unit.
    p.idRegistro = contrato ? idContrato : idPessoa;
    // A null pointer is accepted, for a caller that only wants to know the outcome.
    if (pronta)
        *pronta = p;
    return Montagem::Pronta;
}

bool guardar(const Pronta& pronta, const QByteArray& pdf, QString* erro)
{
    // The totals, reference and PIX code get no columns of their own; they are kept only as part
    // of the PDF.
    return guardarEmitido(pronta.contexto, pronta.idRegistro, pronta.nomeArquivo, pdf, erro);
}

bool guardarEmitido(const QString& contexto, qint64 idRegistro, const QString& nomeArquivo,
    const QByteArray& pdf, QString* erro)
{
    const qint64 id = DbLocal::novoId(QStringLiteral("documentos_emitidos"), erro);
    // An id below 1 means none was obtained. The reason is already in erro, and nothing is
    // inserted.
    if (id < 1)
        return false;
    return Sql::executar(
        QStringLiteral("INSERT INTO documentos_emitidos (id, contexto, id_registro, nome_arquivo, "
                       "tamanho, conteudo, criado_em) VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {id, contexto, idRegistro, nomeArquivo, qint64(pdf.size()), pdf,
            Relogio::agora().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
        erro);
}

} // namespace Fatura
