/*
 * Computes the settlement for a tenant's exit and writes it to the database. calcular() fills an
 * Acerto from the contract and its charges, the caller may then adjust the amounts, and aplicar()
 * stores the result in one transaction after checking that the month's rent is still as calcular()
 * saw it. encerrar() takes the shorter path and closes the contract with no charges. Amounts are
 * whole cents and months are "yyyy-MM" texts. The remaining functions are small reads for the
 * dialog and the storage of the finished PDF.
 */
#include "Rescisao.h"

#include "ContratosExtensoes.h"
#include "DbLocal.h"
#include "Dinheiro.h"
#include "ItensCobranca.h"
#include "Lancamentos.h"
#include "Relogio.h"
#include "Sql.h"
#include "Texto.h"
#include "Transacao.h"

#include <QDateTime>
#include <QSqlQuery>

#include <cmath>

namespace Rescisao {

namespace {

// Shared by calcular() and aplicar(), so the second check picks the same row by the same rule: the
// lowest id among the month's rents that are not cancelled. If the two queries differed, aplicar()
// would report changes that never happened.
const QString kSqlAluguelDoMes = QStringLiteral(
    "SELECT id, situacao, valor, valor_pago FROM lancamentos WHERE id_contrato = ? AND "
    "competencia = ? AND tipo = 'aluguel' AND situacao <> 'cancelado' ORDER BY id LIMIT 1");

// Returns false at all times, so a caller can store the reason and leave in one statement. A null
// `erro` just drops the text.
bool falhar(QString* erro, const QString& texto)
{
    if (erro)
        *erro = texto;
    return false;
}

} // namespace

// Adds open charges, the fine, the proportional rent and the debit lines. A rent already paid is
// left out here, because the tenant no longer owes it; what was paid in excess shows up in
// totalCreditos().
qint64 Acerto::totalDebitos() const
{
    qint64 total = totalEmAberto + multa + (aluguelPago ? 0 : proporcional);
    for (const Linha& l : outros)
        if (!l.credito)
            total += l.valor;
    return total;
}

qint64 Acerto::totalCreditos() const
{
    // Paid rent gives back only the part above the days used: 100000 paid against 60000
    // proportional gives a credit of 40000. The result never goes below zero.
    qint64 total = aluguelPago && valorPago > proporcional ? valorPago - proporcional : 0;
    for (const Linha& l : outros)
        if (l.credito)
            total += l.valor;
    return total;
}

// Reads the contract, the month's rent and the open charges, in that order, since the later steps
// use the rent id found before. It overwrites proporcional and multa, so amounts typed by the user
// must be applied after this call. On false the struct may be half filled.
bool calcular(Acerto& a, QString* erro)
{
    if (!a.saida.isValid())
        return falhar(erro, QStringLiteral("data de saída inválida"));
    QSqlQuery q;
    QString texto;
    if (!Sql::executar(q,
            QStringLiteral(
                "SELECT valor_aluguel, inicio, fim, prazo_meses FROM contratos WHERE id = ?"),
            {a.idContrato}, &texto))
        return falhar(erro, texto);
    if (!q.next())
        return falhar(erro, QStringLiteral("o contrato não está mais no banco."));
    a.aluguel = Dinheiro::deSql(q.value(0));
    const QDate inicio = QDate::fromString(q.value(1).toString(), Qt::ISODate);
    const QDate fim = QDate::fromString(q.value(2).toString(), Qt::ISODate);
    const int prazo = q.value(3).toInt();
    q.finish();

    const QString mes = a.saida.toString(QStringLiteral("yyyy-MM"));
    // For a contract that began during the exit month, days count from its start, both ends
    // included: start on the 10th and exit on the 25th gives 15 + 1 = 16 days, not 25. A start
    // after the exit would give a negative count, which becomes 0.
    const QDate primeiro(a.saida.year(), a.saida.month(), 1);
    a.diasDoMes = a.saida.daysInMonth();
    a.diasUsados = a.saida.day();
    if (inicio.isValid() && inicio > primeiro)
        a.diasUsados = int(qMax<qint64>(0, inicio.daysTo(a.saida) + 1));
    a.proporcional = Dinheiro::proporcional(a.aluguel, a.diasUsados, a.diasDoMes);

    // The dialog calls this again with the same struct, so the values from the previous exit month
    // are cleared before the new lookup, which may find no row.
    a.idAluguelMes = 0;
    a.aluguelPago = false;
    a.valorPago = 0;
    // Sem o aluguel do mês lido, ele seria lançado de novo ou o pago viraria dívida.
    if (!Sql::executar(q, kSqlAluguelDoMes, {a.idContrato, mes}, &texto))
        return falhar(erro, texto);
    if (q.next()) {
        a.idAluguelMes = q.value(0).toLongLong();
        a.aluguelPago = q.value(1).toString() == QLatin1String("pago");
        // The amount received is preferred; when it is zero or missing, the charge's own amount
        // stands in for it, so a paid rent still produces its credit.
        if (a.aluguelPago) {
            const qint64 pago = Dinheiro::deSql(q.value(3));
            a.valorPago = pago > 0 ? pago : Dinheiro::deSql(q.value(2));
        }
    }
    q.finish();

    // The recorded end date wins. Otherwise it comes from the start and the term in months: start
    // 2023-01-01 with 12 months gives 2023-12-31, the day before the anniversary. With neither,
    // the date is null and no fine is due.
    if (fim.isValid())
        a.fimPrazo = fim;
    else if (prazo >= 1 && inicio.isValid())
        a.fimPrazo = inicio.addMonths(prazo).addDays(-1);
    else
        a.fimPrazo = QDate();
    // The term counts both ends, so 2023-01-01 to 2023-12-31 is 365 days. The missing days exclude
    // the exit day: leaving on the last day of the term leaves 0 and therefore no fine.
    a.diasPrazo = a.fimPrazo.isValid() && inicio.isValid() ? int(inicio.daysTo(a.fimPrazo) + 1) : 0;
    const qint64 faltam = a.fimPrazo.isValid() ? a.saida.daysTo(a.fimPrazo) : 0;
    a.diasFaltam = faltam >= 1 ? int(faltam) : 0;
    // A multa em décimos de aluguel (a caixa anda de 0,5 em 0,5), conta inteira.
    const qint64 decimos = std::llround(a.multaAlugueis * 10.0);
    // The divisor is also multiplied by 10 to undo the tenths. Rent of 100000 cents, fine of 3
    // rents (30 tenths), 73 of 365 days missing: 3000000 × 73 / 3650 = 60000 cents.
    a.multa = !a.dispensarMulta && a.diasFaltam >= 1 && a.diasPrazo >= 1
        ? Dinheiro::proporcional(a.aluguel * decimos, a.diasFaltam, qint64(a.diasPrazo) * 10)
        : 0;

    a.emAberto.clear();
    a.aCancelar.clear();
    a.totalEmAberto = 0;
    QStringList cancelados;
    if (!Sql::executar(q,
            QStringLiteral("SELECT id, competencia, tipo, descricao, valor, vencimento FROM "
                           "lancamentos WHERE id_contrato = ? AND situacao = 'aberto' ORDER BY "
                           "competencia, id"),
            {a.idContrato}, &texto))
        return falhar(erro, texto);
    while (q.next()) {
        const qint64 id = q.value(0).toLongLong();
        // The exit month's rent already enters the totals through proporcional. Listing it here as
        // well would charge it twice.
        if (id == a.idAluguelMes)
            continue;
        const QString competencia = q.value(1).toString();
        QString descricao = q.value(3).toString();
        if (descricao.isEmpty())
            descricao = ItensCobranca::nome(q.value(2).toString()) + QLatin1Char(' ')
                + Lancamentos::competenciaCurta(competencia);
        const qint64 valor = Dinheiro::deSql(q.value(4));
        // "yyyy-MM" texts sort in date order, so a plain comparison works. For an exit in 2024-03,
        // open charges of 2024-02 and 2024-03 are debts, while those of 2024-04 go to the list to
        // cancel.
        if (competencia <= mes) {
            const QDate vence = QDate::fromString(q.value(5).toString(), Qt::ISODate);
            if (vence.isValid())
                descricao += QStringLiteral(" · vencimento ") + textoData(vence);
            a.emAberto << Linha{descricao, valor, false};
            a.totalEmAberto += valor;
        } else {
            a.aCancelar << id;
            cancelados << descricao;
        }
    }
    a.descricaoCancelados = cancelados.join(QStringLiteral(", "));
    return true;
}

// Order matters: check the rent, close the contract, post or change charges, cancel later ones,
// confirm. Each early return leaves before confirmar(), which is what keeps a failed settlement
// from being recorded in part. Open charges from emAberto are not touched, since they already
// exist in the database.
bool aplicar(const Acerto& a, QString* erro, bool* desatualizado)
{
    if (desatualizado)
        *desatualizado = false;
    // For failures caused by data that changed after the calculation. It raises the flag that
    // makes the dialog calculate again; plain read or write errors go through falhar() and leave
    // the flag false.
    auto mudouNoMeioTempo = [&](const QString& texto) {
        if (desatualizado)
            *desatualizado = true;
        return falhar(erro, texto);
    };
    if (!a.saida.isValid())
        return falhar(erro, QStringLiteral("data de saída inválida"));
    // Imediata: o que se confere aqui dentro não muda até o fim (nenhum
    // recebimento nem lançamento de outro processo no meio).
    Transacao transacao(Transacao::Imediata);
    if (!transacao.aberta())
        return falhar(erro, transacao.erro());

    QString texto;
    const QString mes = a.saida.toString(QStringLiteral("yyyy-MM"));
    const QString mesCurto = Lancamentos::competenciaCurta(mes);

    // O aluguel do mês da saída precisa estar como calcular() o viu.
    QSqlQuery q;
    if (!Sql::executar(q, kSqlAluguelDoMes, {a.idContrato, mes}, &texto))
        return falhar(erro, texto);
    const qint64 idAgora = q.next() ? q.value(0).toLongLong() : 0;
    const bool pagoAgora = idAgora > 0 && q.value(1).toString() == QLatin1String("pago");
    q.finish();
    // Compares both the id and the paid state. If calcular() found no rent (id 0) and one exists
    // now, going on would post a second rent for the month; if an open rent has since been paid,
    // its amount must not be rewritten.
    if (idAgora != a.idAluguelMes || pagoAgora != a.aluguelPago) {
        if (a.idAluguelMes == 0)
            return mudouNoMeioTempo(
                QStringLiteral("o aluguel de %1 foi lançado enquanto o acerto estava aberto; o "
                               "acerto foi calculado de novo.")
                    .arg(mesCurto));
        if (pagoAgora)
            return mudouNoMeioTempo(
                QStringLiteral("o aluguel de %1 foi pago enquanto o acerto estava aberto; o "
                               "acerto foi calculado de novo.")
                    .arg(mesCurto));
        return mudouNoMeioTempo(
            QStringLiteral("o aluguel de %1 mudou enquanto o acerto estava aberto; o acerto "
                           "foi calculado de novo.")
                .arg(mesCurto));
    }

    bool ok = false;
    const qint64 idImovel = imovelDoContrato(a.idContrato, &ok);
    if (!ok)
        return falhar(erro, QStringLiteral("não foi possível ler o imóvel do contrato."));
    // The first tenant by insertion order becomes the debtor of the new charges, the same order
    // locatarios() uses. With no row the id ends up as 0, which the inserts below test for.
    const qint64 idPessoa = Sql::valor(QStringLiteral("SELECT id_pessoa FROM contrato_pessoas "
                                                      "WHERE id_contrato = ? AND papel = "
                                                      "'locatario' ORDER BY rowid LIMIT 1"),
        {a.idContrato}, &ok, &texto)
                                .toLongLong();
    if (!ok)
        return falhar(erro, texto);
    // Taken once, so that the charges of one settlement carry the same creation time.
    const QString criadoEm = Relogio::agora().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));

    int linhas = 0;
    // The condition on 'ativo' makes the update itself the check: zero rows changed means the
    // contract was closed elsewhere, and its earlier closing date is kept.
    if (!Sql::executar(QStringLiteral("UPDATE contratos SET situacao = 'encerrado', encerrado_em "
                                      "= ? WHERE id = ? AND situacao = 'ativo'"),
            {a.saida.toString(Qt::ISODate), a.idContrato}, &texto, &linhas))
        return falhar(erro, texto);
    if (linhas != 1)
        return mudouNoMeioTempo(
            QStringLiteral("o contrato não está mais ativo (foi encerrado em outro lugar)."));

    // Fills what the new charges have in common (month, person, property, contract, due date);
    // only type, description and amount vary between rent, fine and extras.
    auto lancamento = [&](const QString& tipo, const QString& descricao, qint64 valor) {
        Lancamentos::Candidato c;
        c.competencia = mes;
        c.tipo = tipo;
        c.idPessoa = idPessoa;
        c.idImovel = idImovel;
        c.idContrato = a.idContrato;
        c.descricao = descricao;
        c.valor = valor;
        c.vencimento = a.vencimento;
        return c;
    };

    const QString descricaoAluguel = QStringLiteral("Aluguel %1 (proporcional: %2 dias, rescisão)")
                                         .arg(mesCurto)
                                         .arg(a.diasUsados);
    // Three cases. No rent posted: insert one if the amount is above zero. Rent still open: change
    // it to the proportional amount, or cancel it when that is zero. Rent already paid: leave it
    // alone, as the excess counts only as a credit.
    if (a.idAluguelMes == 0) {
        if (a.proporcional > 0 && idPessoa > 0
            && !Lancamentos::incluirAberto(
                lancamento(QStringLiteral("aluguel"), descricaoAluguel, a.proporcional), criadoEm,
                &texto))
            return falhar(erro, texto);
    } else if (!a.aluguelPago) {
        bool mudou = false;
        const bool rodou = a.proporcional > 0
            ? Lancamentos::mudarAberto(
                a.idAluguelMes, a.proporcional, descricaoAluguel, a.vencimento, &mudou, &texto)
            : Lancamentos::cancelarAberto(a.idAluguelMes, &mudou, &texto);
        if (!rodou)
            return falhar(erro, texto);
        // The call ran but changed no row, so the charge was no longer open. That counts as
        // outdated data, not as a database error.
        if (!mudou)
            return mudouNoMeioTempo(
                QStringLiteral("o aluguel de %1 deixou de estar em aberto; o acerto foi "
                               "calculado de novo.")
                    .arg(mesCurto));
    }

    if (a.multa > 0 && idPessoa > 0
        && !Lancamentos::incluirAberto(
            lancamento(QStringLiteral("multa"),
                QStringLiteral("Multa rescisória (devolução antes do prazo)"), a.multa),
            criadoEm, &texto))
        return falhar(erro, texto);

    // Only debits become charges. Credits affect the balance and are settled by hand, as the
    // dialog tells the user before confirming.
    for (const Linha& l : a.outros) {
        if (l.credito || l.valor <= 0 || idPessoa <= 0)
            continue;
        if (!Lancamentos::incluirAberto(
                lancamento(QStringLiteral("extra"), l.descricao, l.valor), criadoEm, &texto))
            return falhar(erro, texto);
    }

    // Uma cobrança paga nesse meio tempo fica paga.
    for (qint64 id : a.aCancelar)
        if (!Lancamentos::cancelarAberto(id, nullptr, &texto))
            return falhar(erro, texto);

    if (!transacao.confirmar())
        return falhar(erro, transacao.erro());
    qInfo() << "[Rescisao] contrato" << a.idContrato << "encerrado em"
            << a.saida.toString(Qt::ISODate) << "com acerto";
    // Runs after the commit, so it is called only for a closing that is already recorded;
    // encerrar() also calls it after its update succeeded.
    ContratosExtensoes::aoEncerrar(a.idContrato);
    return true;
}

// Needs no explicit transaction, as it is a single UPDATE. A successful statement that changed no
// row still returns false, because the contract was not active.
bool encerrar(qint64 idContrato, QDate saida, QString* erro)
{
    int linhas = 0;
    // Só um contrato ativo: o que já foi encerrado em outro lugar guarda a sua data.
    bool ok = Sql::executar(QStringLiteral("UPDATE contratos SET situacao = 'encerrado', "
                                           "encerrado_em = ? WHERE id = ? AND situacao = 'ativo'"),
        {saida.toString(Qt::ISODate), idContrato}, erro, &linhas);
    if (ok && linhas != 1)
        return falhar(
            erro, QStringLiteral("o contrato não está mais ativo (foi encerrado em outro lugar)."));
    if (ok)
        ContratosExtensoes::aoEncerrar(idContrato);
    return ok;
}

// `ok` is written without a null test, so the caller must pass a pointer. A missing contract is
// not an error here: `ok` is true and the result is empty.
Garantia garantia(qint64 idContrato, bool* ok)
{
    Garantia g;
    QSqlQuery q;
    *ok = Sql::executar(q,
        QStringLiteral("SELECT garantia_tipo, garantia_valor FROM contratos WHERE id = ?"),
        {idContrato});
    if (*ok && q.next()) {
        g.tipo = q.value(0).toString();
        g.valor = Dinheiro::deSql(q.value(1));
    }
    return g;
}

QString textoData(const QDate& data)
{
    return data.isValid() ? data.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

// `ok` must not be null, since it is read back after the query to choose between the value and 0.
qint64 imovelDoContrato(qint64 idContrato, bool* ok)
{
    const QVariant v = Sql::valor(
        QStringLiteral("SELECT id_imovel FROM contratos WHERE id = ?"), {idContrato}, ok);
    return *ok ? v.toLongLong() : 0;
}

// Unlike garantia(), accepts a null `ok`. An empty list can mean either no rows or a failed read,
// and only `ok` tells them apart.
QStringList nomesComDocumento(const QString& sql, qint64 id, bool* ok, QString* erro)
{
    QStringList nomes;
    QSqlQuery q;
    const bool rodou = Sql::executar(q, sql, {id}, erro);
    if (ok)
        *ok = rodou;
    if (!rodou)
        return nomes;
    while (q.next()) {
        const QString documento = q.value(1).toString();
        nomes << (documento.isEmpty()
                ? q.value(0).toString()
                : q.value(0).toString() + QStringLiteral(" (") + documento + QLatin1Char(')'));
    }
    return nomes;
}

QStringList locatarios(qint64 idContrato, bool* ok, QString* erro)
{
    return nomesComDocumento(
        QStringLiteral("SELECT p.nome, p.cpf_cnpj FROM contrato_pessoas cp JOIN pessoas p ON p.id "
                       "= cp.id_pessoa WHERE cp.id_contrato = ? AND cp.papel = 'locatario' ORDER "
                       "BY cp.rowid"),
        idContrato, ok, erro);
}

// The id is reserved first, and one below 1 counts as failure. The stored size comes from the same
// byte array as the content, so the two agree. Success requires exactly one inserted row.
bool guardarTermo(
    qint64 idContrato, const QString& nomeArquivo, const QByteArray& pdf, QString* erro)
{
    const qint64 id = DbLocal::novoId(QStringLiteral("documentos_emitidos"), erro);
    if (id < 1)
        return false;
    int linhas = 0;
    if (!Sql::executar(QStringLiteral("INSERT INTO documentos_emitidos (id, contexto, id_registro, "
                                      "nome_arquivo, tamanho, conteudo, criado_em) VALUES (?, "
                                      "'contrato', ?, ?, ?, ?, ?)"),
            {id, idContrato, nomeArquivo, qint64(pdf.size()), pdf,
                Relogio::agora().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
            erro, &linhas))
        return false;
    return linhas == 1 || falhar(erro, QStringLiteral("o documento não foi gravado"));
}

} // namespace Rescisao
