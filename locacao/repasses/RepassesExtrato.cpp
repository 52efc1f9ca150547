/*
 * Builds the monthly statement of one owner as HTML, turns it into a PDF, stores a copy in
 * documentos_emitidos and sends it by e-mail; a shorter notice can go by WhatsApp. The figures in
 * the statement come from calcularMes, while the amount and date in both messages come from the
 * payouts already recorded in repasses. Both senders therefore refuse to go on until a payout of
 * the month has a date. Reads and PDF generation run in sequence before the request, and the
 * server's answer reaches the caller through a callback.
 */
#include "Repasses.h"

#include "ApiHttp.h"
#include "DbLocal.h"
#include "Dinheiro.h"
#include "Lancamentos.h"
#include "LeituraHttp.h"
#include "LinhaDoEscritorio.h"
#include "ModelosDocumento.h"
#include "Relogio.h"
#include "Sql.h"
#include "Texto.h"
#include "TextoDocumento.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QJsonObject>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSqlRecord>
#include <QUuid>

namespace Repasses {

namespace {

// Holds the replaceable PDF converter. The reference lets definirConversorPdf assign to the same
// static object gerarExtratoPdf reads; while it is empty, ModelosDocumento::htmlParaPdf does the
// conversion.
std::function<QByteArray(const QString&)>& conversor()
{
    static std::function<QByteArray(const QString&)> f;
    return f;
}

// Text from the database must go through here before it joins the HTML: a name such as "Silva &
// Filhos <ME>" would otherwise be read as markup.
QString esc(const QString& s)
{
    return s.toHtmlEscaped();
}

// Os repasses feitos do proprietário no mês: a soma e a data mais nova.
struct Feitos
{
    // In cents, as it leaves in valor_centavos.
    qint64 soma = 0;
    QString ultimo;
};

// Both ok and erro are dereferenced without a check, so callers must pass valid pointers. The
// query skips payouts with an empty or null date, so an empty ultimo in a successful result means
// that nothing was paid out in the month.
Feitos feitos(qint64 idPessoa, const QString& competencia, bool* ok, QString* erro)
{
    Feitos f;
    const QList<QSqlRecord> linhas = Sql::linhas(
        QStringLiteral("SELECT valor, repassado_em FROM repasses WHERE id_pessoa = ? AND "
                       "competencia = ? AND repassado_em <> ''"),
        {idPessoa, competencia}, ok, erro);
    if (!*ok) {
        // The raw error is logged before the next line puts the user's wording in front of it.
        qWarning().noquote() << "[Repasses] repasses feitos de" << idPessoa << *erro;
        *erro = QStringLiteral("Não foi possível ler os repasses feitos: ") + *erro;
        return f;
    }
    for (const QSqlRecord& r : linhas) {
        f.soma += Dinheiro::deSql(r.value(0));
        // The dates are compared as text, which gives the newest one as long as they are stored
        // year first: "2024-05-09" sorts before "2024-05-10".
        f.ultimo = qMax(f.ultimo, r.value(1).toString());
    }
    return f;
}

// Creates the network manager on first use and keeps it for later requests. It belongs to the
// application object, and the QPointer turns null when the manager is destroyed, so a dead one is
// never returned.
QNetworkAccessManager* rede(QPointer<QNetworkAccessManager>& guardada)
{
    if (!guardada)
        guardada = new QNetworkAccessManager(QCoreApplication::instance());
    return guardada;
}

QString semConexao(const QString& erro)
{
    return LeituraHttp::textoDaFalha(0, erro, QStringLiteral("o servidor do Vindara"));
}

// The comma comes with the code so that the message reads well either way: "(500, falha_x)" with
// an error code, "(500)" without one.
QString sufixoErro(const QString& erro)
{
    return erro.isEmpty() ? QString() : QStringLiteral(", ") + erro;
}

// Common body of both notices; only the destination and the date format differ between the
// callers. The amount is the sum of the recorded payouts, not the net total of the statement. Each
// call creates a new chave_envio, so building the envelope again for the same month gives a
// different key.
QJsonObject envelope(qint64 idPessoa, const QString& competencia, const QString& destino,
    const QString& nome, const Feitos& f, const QString& repasseIso)
{
    return {
        {QStringLiteral("tipo"), QStringLiteral("repasse")},
        {QStringLiteral("destino"), destino},
        {QStringLiteral("dados"),
            QJsonObject{{QStringLiteral("nome"), nome.left(120)},
                {QStringLiteral("competencia"), competencia},
                {QStringLiteral("valor_centavos"), f.soma},
                {QStringLiteral("repasse_iso"), repasseIso}}},
        {QStringLiteral("referencia"),
            QJsonObject{{QStringLiteral("id_paciente"), QString::number(idPessoa)},
                {QStringLiteral("competencia"), competencia}}},
        {QStringLiteral("chave_envio"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
    };
}

} // namespace

void definirConversorPdf(std::function<QByteArray(const QString&)> f)
{
    conversor() = std::move(f);
}

// An empty string is the failure signal: a successful run contains at least the fixed headings,
// even for a month without receipts. ok and motivo are shared by all the reads below, so each
// result has to be tested before the next read overwrites it.
QString extratoHtml(qint64 idPessoa, const QString& competencia, QString* erro)
{
    bool ok = false;
    QString motivo;
    // Um extrato com um imóvel a menos é um valor errado: qualquer falha, nada.
    const auto naoLido = [&](const QString& oQue) {
        qWarning().noquote() << "[Repasses] extrato:" << oQue << motivo;
        if (erro)
            *erro = QStringLiteral("Não foi possível ler %1: %2").arg(oQue, motivo);
        return QString();
    };
    QList<Linha> linhas;
    // The whole month is calculated and then filtered, so these figures follow the same path as
    // the monthly list. An owner has one line for each contract in which he has a share.
    const QList<Linha> mes = calcularMes(competencia, &ok, &motivo);
    if (!ok)
        return naoLido(QStringLiteral("os repasses do mês"));
    for (const Linha& l : mes)
        if (l.idPessoa == idPessoa)
            linhas << l;
    QString nome, doc;
    const QList<QSqlRecord> p
        = Sql::linhas(QStringLiteral("SELECT nome, cpf_cnpj FROM pessoas WHERE id = ?"), {idPessoa},
            &ok, &motivo);
    if (!ok)
        return naoLido(QStringLiteral("o cadastro do proprietário"));
    // A person who is not found is not a read failure: the statement goes on with a blank name and
    // no document number.
    if (!p.isEmpty()) {
        nome = p.first().value(0).toString();
        doc = p.first().value(1).toString();
    }
    const QList<QSqlRecord> escritorio = Sql::linhas(
        LinhaDoEscritorio::sqlLer(QStringLiteral("nome, cpf_cnpj")), {}, &ok, &motivo);
    if (!ok)
        return naoLido(QStringLiteral("o cadastro do escritório"));

    // The opening HTML leaves a table row open. The cell added next belongs to that row, and the
    // row and table are closed after the "pela data do pagamento" text, so these pieces must stay
    // in this order.
    QString h = ModelosDocumento::inicioDeRelatorio(QStringLiteral("10pt"), &ok, &motivo);
    if (!ok)
        return naoLido(QStringLiteral("o logotipo do escritório"));
    h += QStringLiteral("<td><h2>Extrato de repasse · ")
        + esc(Lancamentos::competenciaPorExtenso(competencia))
        + QStringLiteral("</h2>Proprietário(a): <b>") + esc(nome) + QStringLiteral("</b>");
    if (!doc.isEmpty())
        h += QStringLiteral(" · ") + esc(doc);
    // Without an office record the whole administration line is left out, including its opening
    // and closing span.
    if (!escritorio.isEmpty()) {
        h += QStringLiteral("<br><span class='cinza'>Administração: ")
            + esc(escritorio.first().value(0).toString());
        const QString cnpj = escritorio.first().value(1).toString();
        if (!cnpj.isEmpty())
            h += QStringLiteral(" · ") + esc(cnpj);
        h += QStringLiteral("</span>");
    }
    h += QStringLiteral("<br><span class='cinza'>O que foi recebido dos inquilinos de ")
        + esc(Lancamentos::competenciaCurta(competencia))
        + QStringLiteral(" (pela data do pagamento).</span></td></tr></table>");

    qint64 total = 0;
    for (const Linha& l : std::as_const(linhas)) {
        // l.valor is the recorded amount when the payout was already made and the calculated one
        // otherwise, so the total can mix both.
        total += l.valor;
        h += QStringLiteral("<h3>") + esc(l.imovel) + QStringLiteral("</h3>");
        if (!l.inquilino.isEmpty()) {
            h += QStringLiteral("<p class='cinza' style='margin:0 0 4px 0'>Inquilino(a): ")
                + esc(l.inquilino);
            // The share is shown only when it would not round to 100.00 with two decimals: 99.99
            // is printed, 99.996 counts as the whole property.
            if (l.percentual < 99.995)
                h += QStringLiteral(" · a sua parte: %1%")
                         .arg(Texto::percentual(l.percentual, Texto::Percentual::DuasCasasDoLocal));
            h += QStringLiteral("</p>");
        }
        h += QStringLiteral("<table width='100%'><tr><th>Pago em</th><th>Recebido</th>"
                            "<th class='v'>Valor</th></tr>");
        for (const Entrada& e : l.entradas)
            h += QStringLiteral("<tr><td>") + esc(ModelosDocumento::dataCurta(e.pagoEm))
                + QStringLiteral("</td><td>") + esc(e.texto) + QStringLiteral("</td><td class='v'>")
                + Texto::dinheiroNoDocumento(e.valor) + QStringLiteral("</td></tr>");
        // The table keeps its shape in a month without receipts: this row takes the place of the
        // entries, and the totals still follow.
        if (l.entradas.isEmpty())
            h += QStringLiteral(
                "<tr><td colspan='3' class='cinza'>Nada recebido neste mês.</td></tr>");
        h += QStringLiteral("<tr class='total'><td colspan='2'>Total recebido</td><td class='v'>")
            + Texto::dinheiroNoDocumento(l.recebido) + QStringLiteral("</td></tr>");
        // The fee row shows its percentage and its base because the base can be smaller than the
        // total received: some items do not enter it, nor does the first rent of a contract that
        // charges intermediation.
        if (l.taxaValor > 0)
            h += QStringLiteral("<tr><td colspan='2'>(−) Taxa de administração: %1% sobre %2</td>"
                                "<td class='v'>%3</td></tr>")
                     .arg(Texto::percentual(l.taxaPct, Texto::Percentual::DuasCasasDoLocal),
                         Texto::dinheiroNoDocumento(l.baseTaxa),
                         Texto::dinheiroNoDocumento(l.taxaValor));
        if (l.intermediacao > 0)
            h += QStringLiteral("<tr><td colspan='2'>(−) Taxa de intermediação (1º aluguel do "
                                "contrato)</td><td class='v'>")
                + Texto::dinheiroNoDocumento(l.intermediacao) + QStringLiteral("</td></tr>");
        // Discounts are listed one by one, already reduced to this owner's share by linhaDe.
        for (const auto& d : l.itensDesconto)
            h += QStringLiteral("<tr><td colspan='2'>(−) ") + esc(d.first)
                + QStringLiteral("</td><td class='v'>") + Texto::dinheiroNoDocumento(d.second)
                + QStringLiteral("</td></tr>");
        h += QStringLiteral(
                 "<tr class='total'><td colspan='2'>Líquido a repassar</td><td class='v'>")
            + Texto::dinheiroNoDocumento(l.valor) + QStringLiteral("</td></tr>");
        // idRepasse is filled only from a recorded payout, so a line still to be paid shows no
        // date, form or note.
        if (l.idRepasse > 0) {
            h += QStringLiteral("<tr><td colspan='3' class='cinza'>Repassado em ")
                + esc(ModelosDocumento::dataCurta(l.repassadoEm));
            if (!l.forma.isEmpty())
                h += QStringLiteral(" · ") + esc(rotuloForma(l.forma));
            if (!l.observacao.isEmpty())
                h += QStringLiteral(" · ") + esc(l.observacao);
            h += QStringLiteral("</td></tr>");
        }
        h += QStringLiteral("</table>");
    }
    // With a single line the grand total would repeat its net value, so it appears from two lines
    // on.
    if (linhas.size() > 1)
        h += QStringLiteral(
                 "<h3>Total do mês</h3><table width='100%'><tr class='total'><td>Líquido "
                 "a repassar (todos os imóveis)</td><td class='v'>")
            + Texto::dinheiroNoDocumento(total) + QStringLiteral("</td></tr></table>");
    else if (linhas.isEmpty())
        h += QStringLiteral("<p>Nenhum recebimento neste mês.</p>");
    h += QStringLiteral("<p class='cinza' style='margin-top:18px'>Emitido em ")
        + Relogio::hoje().toString(QStringLiteral("dd/MM/yyyy"))
        + QStringLiteral(" pelo Vindara.</p>");
    return h;
}

// r.pdf is filled only at the very end, so an empty pdf tells the caller that generation failed
// and that erro has the reason. Failing to store the copy is milder: the PDF is still returned,
// with guardado false and the reason in aviso.
Extrato gerarExtratoPdf(qint64 idPessoa, const QString& competencia)
{
    Extrato r;
    QString erroLido;
    const QString html = extratoHtml(idPessoa, competencia, &erroLido);
    if (html.isEmpty()) {
        r.erro = erroLido;
        return r;
    }
    // A converter set through definirConversorPdf takes precedence over the default one.
    const QByteArray pdf = conversor() ? conversor()(html) : ModelosDocumento::htmlParaPdf(html);
    if (pdf.isEmpty()) {
        r.erro = QStringLiteral("Não foi possível gerar o PDF.");
        return r;
    }
    bool ok = false;
    QString nome = Sql::valor(
        QStringLiteral("SELECT nome FROM pessoas WHERE id = ?"), {idPessoa}, &ok, &erroLido)
                       .toString();
    // A failed read stops here, while a person without a name only gets the generic "proprietario"
    // in the file name.
    if (!ok) {
        qWarning().noquote() << "[Repasses] nome do extrato:" << erroLido;
        r.erro = QStringLiteral("Não foi possível ler o proprietário: ") + erroLido;
        return r;
    }
    if (nome.isEmpty())
        nome = QStringLiteral("proprietario");
    // For 2024-05 and an owner called Ana, the text handed over is "Repasse 2024-05 - Ana.pdf".
    r.arquivo = ModelosDocumento::nomeDeArquivo(
        QStringLiteral("Repasse %1 - %2.pdf").arg(competencia, nome));

    QString erro;
    const qint64 id = DbLocal::novoId(QStringLiteral("documentos_emitidos"), &erro);
    // The insert runs only if an id was obtained. Both steps write to the same erro, so the
    // warning below carries the message of whichever one failed.
    r.guardado = id > 0
        && Sql::executar(QStringLiteral("INSERT INTO documentos_emitidos (id, contexto, "
                                        "id_registro, nome_arquivo, tamanho, conteudo, criado_em) "
                                        "VALUES (?, 'repasse', ?, ?, ?, ?, ?)"),
            {id, idPessoa, r.arquivo, qint64(pdf.size()), pdf,
                Relogio::agora().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
            &erro);
    if (!r.guardado)
        r.aviso = QStringLiteral("O extrato não foi guardado em Documentos:\n") + erro;
    r.pdf = pdf;
    return r;
}

// retorno must be callable, since it is used without a check; avisar may be empty. The refusals
// call retorno before this function returns, while the outcome of the request is reported from the
// reply handler, so callers must cope with both timings.
void enviarExtratoPorEmail(qint64 idPessoa, const QString& competencia,
    std::function<void(bool, const QString&)> retorno, std::function<void(const QString&)> avisar)
{
    bool ok = false;
    QString erroLido;
    const QList<QSqlRecord> p = Sql::linhas(
        QStringLiteral("SELECT nome, email FROM pessoas WHERE id = ?"), {idPessoa}, &ok, &erroLido);
    if (!ok) {
        qWarning().noquote() << "[Repasses] e-mail do extrato:" << erroLido;
        retorno(
            false, QStringLiteral("Não foi possível ler o cadastro do proprietário: ") + erroLido);
        return;
    }
    const QString nome = p.isEmpty() ? QString() : p.first().value(0).toString();
    const QString email = p.isEmpty() ? QString() : p.first().value(1).toString().trimmed();
    // Covers a blank e-mail and a person who was not found; in the second case the message starts
    // without a name.
    if (email.isEmpty()) {
        retorno(false, nome + QStringLiteral(" não tem e-mail no cadastro (Pessoas)."));
        return;
    }
    const Feitos f = feitos(idPessoa, competencia, &ok, &erroLido);
    if (!ok) {
        retorno(false, erroLido);
        return;
    }
    // This test comes before the PDF is generated because generation also stores a document: a
    // refused send must not leave a copy in documentos_emitidos.
    if (f.ultimo.isEmpty()) {
        retorno(false,
            QStringLiteral(
                "Marque o repasse do mês como feito (Repassar...) antes de mandar o extrato."));
        return;
    }
    const Extrato extrato = gerarExtratoPdf(idPessoa, competencia);
    // The detailed reason goes to avisar, if there is one, and retorno gets only the general
    // failure.
    if (extrato.pdf.isEmpty()) {
        if (avisar)
            avisar(extrato.erro);
        retorno(false, QStringLiteral("Não foi possível gerar o PDF do extrato."));
        return;
    }
    // A copy that could not be stored is reported but does not stop the e-mail.
    if (!extrato.guardado && avisar)
        avisar(extrato.aviso);
    const QByteArray& pdf = extrato.pdf;
    // The limit applies to the PDF bytes, before base64. The encoded attachment is about a third
    // larger, since every 3 bytes become 4 characters.
    if (pdf.size() > limiteAnexo) {
        retorno(
            false, QStringLiteral("O PDF do extrato ficou com mais de 2 MB (o limite do e-mail)."));
        return;
    }
    QJsonObject corpo = envelope(idPessoa, competencia, email, nome, f, f.ultimo);
    corpo.insert(QStringLiteral("anexo"),
        QJsonObject{{QStringLiteral("nome"), QStringLiteral("extrato-%1.pdf").arg(competencia)},
            {QStringLiteral("tipo"), QStringLiteral("application/pdf")},
            {QStringLiteral("conteudo_base64"), QString::fromLatin1(pdf.toBase64())}});
    // Kept between calls so that later e-mails reuse the manager; the WhatsApp notice has its own.
    static QPointer<QNetworkAccessManager> gerente;
    // The handler captures retorno and email by value because the locals of this function may be
    // gone when the reply arrives.
    ApiHttp::requisitar(rede(gerente), "POST", QStringLiteral("/v1/avisos/email"), &corpo,
        [retorno, email](int status, const QJsonObject& resposta, const QString& erroRede) {
            // A 200 reply without the "ok" field counts as sent; only an explicit false turns it
            // into a failure.
            if (status == 200 && resposta.value(QStringLiteral("ok")).toBool(true)) {
                retorno(true,
                    QStringLiteral("✅ Extrato enviado por e-mail para ") + email
                        + QLatin1Char('.'));
                return;
            }
            // Going through QVariant also accepts a code sent as a number, and a missing field
            // gives an empty string.
            const QString erro = resposta.value(QStringLiteral("erro")).toVariant().toString();
            QString m;
            // Status 0 is tested first because it means there was no HTTP reply, so only the
            // network error can explain the failure. The known codes come next, and the last
            // branch shows the status with whatever code was sent.
            if (status == 0)
                m = semConexao(erroRede);
            else if (status == 413 || erro == QLatin1String("anexo_grande"))
                m = QStringLiteral("O PDF do extrato ficou grande demais para o e-mail.");
            else if (erro == QLatin1String("smtp_recusou"))
                m = QStringLiteral("O servidor de e-mail do destinatário recusou a mensagem. "
                                   "Confira o e-mail do proprietário.");
            else
                m = QStringLiteral("O servidor não aceitou (%1%2).")
                        .arg(QString::number(status), sufixoErro(erro));
            retorno(false, m);
        });
}

// The second flag given to retorno is true when the person's own record prevents the notice, by
// lacking a valid number or not accepting WhatsApp. It is false for success, read errors, a payout
// not yet made and server failures, so callers can treat a skipped notice apart from a failed one.
void avisarPorWhatsApp(qint64 idPessoa, const QString& competencia,
    std::function<void(bool, bool, const QString&)> retorno)
{
    bool ok = false;
    QString erroLido;
    const QList<QSqlRecord> p = Sql::linhas(
        QStringLiteral("SELECT nome, celular, avisar_whats FROM pessoas WHERE id = ?"), {idPessoa},
        &ok, &erroLido);
    if (!ok) {
        qWarning().noquote() << "[Repasses] celular do aviso:" << erroLido;
        retorno(false, false,
            QStringLiteral("Não foi possível ler o cadastro do proprietário: ") + erroLido);
        return;
    }
    const QString nome = p.isEmpty() ? QString() : p.first().value(0).toString();
    const QString celular
        = p.isEmpty() ? QString() : Texto::normalizarCelular(p.first().value(1).toString());
    // An empty result stands for a person not found, a missing number or one that
    // normalizarCelular did not accept.
    if (celular.isEmpty()) {
        retorno(false, true,
            nome
                + QStringLiteral(
                    " não tem celular válido no cadastro (Pessoas): o WhatsApp não foi."));
        return;
    }
    // p has a row here, because a person not found left celular empty and returned above. Only the
    // value 1 allows the notice; null converts to 0 and refuses it.
    if (p.first().value(2).toInt() != 1) {
        retorno(false, true,
            nome
                + QStringLiteral(
                    " não recebe avisos pelo WhatsApp (ficha da pessoa): o WhatsApp não foi."));
        return;
    }
    const Feitos f = feitos(idPessoa, competencia, &ok, &erroLido);
    if (!ok) {
        retorno(false, false, erroLido);
        return;
    }
    if (f.ultimo.isEmpty()) {
        retorno(false, false,
            QStringLiteral("Marque o repasse do mês como feito (Repassar...) antes de avisar."));
        return;
    }
    // Only the date part is sent here: "2024-05-10 14:30:00" becomes "2024-05-10". The e-mail
    // passes the stored text whole.
    const QJsonObject corpo = envelope(idPessoa, competencia, celular, nome, f, f.ultimo.left(10));
    static QPointer<QNetworkAccessManager> gerente;
    ApiHttp::requisitar(rede(gerente), "POST", QStringLiteral("/v1/avisos/whatsapp"), &corpo,
        [retorno, nome](int status, const QJsonObject& resposta, const QString& erroRede) {
            if (status == 200 && resposta.value(QStringLiteral("ok")).toBool(true)) {
                retorno(true, false,
                    QStringLiteral("✅ Aviso do repasse enviado pelo WhatsApp para ") + nome
                        + QLatin1Char('.'));
                return;
            }
            const QString erro = resposta.value(QStringLiteral("erro")).toVariant().toString();
            QString m;
            // Same order as in the e-mail: no connection first, then the codes with a text of
            // their own, then the generic message with status and code.
            if (status == 0)
                m = semConexao(erroRede);
            else if (erro == QLatin1String("tipo_indisponivel"))
                m = QStringLiteral(
                    "O modelo do aviso de repasse ainda não está liberado no WhatsApp.");
            else if (erro == QLatin1String("whatsapp_nao_configurado"))
                m = QStringLiteral("O WhatsApp do Vindara ainda não está configurado no servidor.");
            else
                m = QStringLiteral("O servidor não aceitou o WhatsApp (%1%2).")
                        .arg(QString::number(status), sufixoErro(erro));
            retorno(false, false, m);
        });
}

} // namespace Repasses
