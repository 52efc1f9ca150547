// Um pagamento trazido pela busca: a baixa, a linha do pagamento e a cobrança
// CONCLUIDA numa só transação, para que ele valha uma vez só.
#include "Cobranca.h"
#include "ContasRecebimento.h"
#include "DbLocal.h"
#include "Dinheiro.h"
#include "Pix.h"
#include "RecebimentosJson.h"
#include "RecebimentosLocal.h"
#include "RecebimentosSync.h"
#include "RecebimentosSyncInterno.h"
#include "Relogio.h"
#include "Sql.h"
#include "Texto.h"
#include "Transacao.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QJsonDocument>
#include <QLocale>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cmath>

namespace RecebimentosSync {

namespace {

// The static lives inside the function, so it is built on first use; definirParada writes it and
// parar reads it.
std::function<void(const QString&)>& parada()
{
    static std::function<void(const QString&)> p;
    return p;
}

// O pagamento como os textos e a baixa o usam.
struct Lido
{
    // Key under which recebimento_pagamentos remembers the payment, and so what makes a repeated
    // delivery recognisable.
    QString id;
    QString cobrancaId;
    QString referencia;
    QString competencia;
    // In centavos, as are devolvido and encargos.
    qint64 valor = 0;
    // Running total returned so far, not the latest return; jaConhecido subtracts the stored
    // figure to find what is new.
    qint64 devolvido = 0;
    bool teste = false;
    QDateTime pagoEm; // hora local; inválida quando o texto não se lê
    // Fine plus interest, already contained in valor and not added to it.
    qint64 encargos = 0;
    qint64 diasAtraso = 0;
    QString nome;
    QString marcaTeste;

    QString data() const
    {
        // An unreadable date gives empty text, so the notices can still be built.
        return pagoEm.isValid() ? pagoEm.toString(QStringLiteral("dd/MM/yyyy")) : QString();
    }
};

// Looks at entries in any situation, so the name is found even when everything for that month is
// already settled. It never fails the payment: a query error is logged and the reference is used
// as the name.
QString nomeDoPagador(const QString& referencia, const QString& competencia)
{
    const QString coluna = referencia.startsWith(QLatin1String("U-"))
        ? QStringLiteral("id_cota")
        : QStringLiteral("id_contrato");
    bool ok = false;
    QString erro;
    const QString nome = Sql::valorPreparado(
        QStringLiteral("SELECT p.nome FROM lancamentos l JOIN pessoas p ON p.id = "
                       "l.id_pessoa WHERE l.%1 = ? AND l.competencia = ? LIMIT 1")
            .arg(coluna),
        {ContasRecebimento::numeroDaReferencia(referencia), competencia}, &ok, &erro)
                             .toString();
    // Só o nome que aparece no aviso: sem ele, a referência.
    if (!ok)
        qWarning().noquote() << "[Recebimentos] nome de quem pagou" << referencia << erro;
    return nome.isEmpty() ? referencia : nome;
}

// Converts without refusing anything, because it runs before conferir, which goes back to the raw
// JSON for the strict checks. Here a missing or wrongly typed amount simply becomes 0.
Lido ler(const QJsonObject& p)
{
    Lido l;
    l.id = RecebimentosJson::texto(p.value(QStringLiteral("pagamento_id")));
    l.cobrancaId = RecebimentosJson::texto(p.value(QStringLiteral("cobranca_id")));
    const QJsonObject ref = p.value(QStringLiteral("referencia")).toObject();
    l.referencia = RecebimentosJson::texto(ref.value(QStringLiteral("id_paciente")));
    l.competencia = RecebimentosJson::texto(ref.value(QStringLiteral("competencia")));
    l.valor = p.value(QStringLiteral("valor_centavos")).toInteger();
    l.devolvido = p.value(QStringLiteral("devolvido_centavos")).toInteger();
    // Only the exact word "sandbox" marks a test; a missing or different value is handled as a
    // real payment.
    l.teste = p.value(QStringLiteral("ambiente")).toString() == QLatin1String("sandbox");
    l.pagoEm
        = QDateTime::fromString(p.value(QStringLiteral("pago_em")).toString(), Qt::ISODateWithMs)
              .toLocalTime();
    // Bounding each part first keeps a negative one from cancelling the other: -500 and 700 give
    // 700, not 200. It also keeps huge values from overflowing the sum.
    const QJsonObject enc = p.value(QStringLiteral("encargos")).toObject();
    // Somados só depois de conferidos (cada um até Pix::kMaiorValorEmCentavos).
    l.encargos = qBound<qint64>(0, enc.value(QStringLiteral("multa_centavos")).toInteger(),
                     Pix::kMaiorValorEmCentavos)
        + qBound<qint64>(
            0, enc.value(QStringLiteral("juros_centavos")).toInteger(), Pix::kMaiorValorEmCentavos);
    l.diasAtraso = enc.value(QStringLiteral("dias_atraso")).toInteger();
    l.nome = nomeDoPagador(l.referencia, l.competencia);
    l.marcaTeste = l.teste ? QStringLiteral(" (TESTE)") : QString();
    return l;
}

// One line of the summary kept in Contagem::detalhes; the late-payment part appears only when
// there are charges.
QString linhaDoResumo(const Lido& l)
{
    const QString atraso = l.encargos > 0
        ? QStringLiteral(" (com multa e juros: R$ %1, %2 dias de atraso)")
              .arg(Texto::reais(l.encargos))
              .arg(l.diasAtraso)
        : QString();
    // All five values go in a single arg call, which replaces the markers in one pass, so a name
    // containing "%1" is left as it is.
    return QStringLiteral("%1 — R$ %2, pago em %3%4%5")
        .arg(l.nome, Texto::reais(l.valor), l.data(), atraso, l.marcaTeste);
}

// For a payment seen for the first time that already carries a return. The baixa still uses the
// full valor, which is why the text asks for a check by hand.
QString avisoDevolucaoNova(const Lido& l)
{
    return QStringLiteral("O PIX de R$ %1 de %2 (pago em %3) já veio com R$ %4 DEVOLVIDOS pelo "
                          "app do banco%5.\n\nA baixa foi feita pelo valor pago. Confira em "
                          "Cobranças.")
        .arg(Texto::reais(l.valor), l.nome, l.data(), Texto::reais(l.devolvido), l.marcaTeste);
}

// Here novo is only the increase: if 2000 had been returned and the service now says 5000, the
// notice speaks of 3000.
QString avisoDevolucaoDepois(const Lido& l, qint64 novo)
{
    return QStringLiteral("O PIX de R$ %1 de %2 (pago em %3) teve R$ %4 DEVOLVIDOS pelo app do "
                          "banco%5.\n\nCobranças não foi alterado sozinho: confira e, se for o "
                          "caso, use \"Desfazer o recebimento\" e receba de novo o valor que "
                          "ficou.")
        .arg(Texto::reais(l.valor), l.nome, l.data(), Texto::reais(novo), l.marcaTeste);
}

// Shows the raw reference and month beside the name, so that the user can look up the entry that
// was settled earlier.
QString avisoSemAberto(const Lido& l)
{
    return QStringLiteral("Chegou um PIX de R$ %1 de %2 (pago em %3, %4 de %5)%6, mas não há "
                          "nada em aberto para ele: provavelmente já foi recebido à mão.\n\n"
                          "Confira em Cobranças → Recebidos: pode ser pagamento em dobro (a "
                          "devolução, se for o caso, é feita no app do banco).")
        .arg(Texto::reais(l.valor), l.nome, l.data(), l.referencia, l.competencia, l.marcaTeste);
}

// Um valor em centavos inteiros, de 0 a Pix::kMaiorValorEmCentavos; ausente vale `seAusente`.
bool centavos(const QJsonValue& v, qint64* valor, qint64 seAusente = -1)
{
    // The default of -1 makes the field mandatory, since a missing value then returns false.
    // Callers that pass 0 make it optional.
    if (v.isUndefined() || v.isNull()) {
        *valor = seAusente;
        return seAusente >= 0;
    }
    // A number sent as text, such as "1500", is refused and not converted.
    if (!v.isDouble())
        return false;
    // JSON numbers arrive as doubles, so 1500.5 is caught by comparing it with its floor of 1500.
    // The range is tested before the cast because converting an out-of-range double to qint64 is
    // undefined.
    const double d = v.toDouble();
    if (!std::isfinite(d) || d != std::floor(d) || d < 0 || d > double(Pix::kMaiorValorEmCentavos))
        return false;
    *valor = qint64(d);
    return true;
}

// O máximo de multa e juros que as regras do contrato (ou do condomínio) dão
// aos lançamentos em aberto na data do pagamento, com um dia e um centavo por
// lançamento de folga para a conta do serviço; -1 quando nada está em aberto.
qint64 encargosPermitidos(const Lido& l, const QDate& pago, bool* ok)
{
    // A cota and a contrato differ here in the column searched and in which argument of
    // percentuais carries the number; the other one is 0.
    const bool cota = l.referencia.startsWith(QLatin1String("U-"));
    if (!cota && !l.referencia.startsWith(QLatin1String("C-"))) {
        *ok = true;
        // No entry can match such a reference, so there is no ceiling to apply. ok stays true
        // because nothing failed to be read.
        return -1;
    }
    const qint64 numero = ContasRecebimento::numeroDaReferencia(l.referencia);
    const QList<QSqlRecord> abertos = Sql::linhas(
        QStringLiteral("SELECT valor, vencimento FROM lancamentos WHERE %1 = ? AND competencia = "
                       "? AND +situacao = 'aberto'")
            .arg(cota ? QStringLiteral("id_cota") : QStringLiteral("id_contrato")),
        {numero, l.competencia}, ok);
    // Both cases return -1; the caller must look at ok first to tell a failed read from an empty
    // month.
    if (!*ok || abertos.isEmpty())
        return -1;
    double multa = 0, juros = 0;
    Cobranca::percentuais(cota ? 0 : numero, cota ? numero : 0, &multa, &juros);
    // Limits the ceiling even when the stored rules hold extreme percentages: a fine of 35 counts
    // as 20 and a negative one as 0.
    multa = std::clamp(multa, 0.0, 20.0);
    juros = std::clamp(juros, 0.0, 10.0);
    qint64 total = 0;
    for (const QSqlRecord& r : abertos) {
        // Counting one day past the payment absorbs a difference of date between the two sides. An
        // entry yielding a fine of 2000 and interest of 330 adds 2331, and two such entries allow
        // 4662.
        const Cobranca::Atraso a = Cobranca::atrasoDe(Dinheiro::deSql(r.value(0)),
            QDate::fromString(r.value(1).toString(), QStringLiteral("yyyy-MM-dd")), multa, juros,
            pago.addDays(1));
        total += a.multa + a.juros + 1;
    }
    return total;
}

// O que vem do serviço é conferido antes de qualquer baixa; o motivo diz o
// que não vale.
bool conferir(const QJsonObject& p, const Lido& l, QString* motivo)
{
    // Stores the reason and returns false, so that each check below fits in one return.
    auto recusar = [motivo](const QString& m) {
        *motivo = m;
        return false;
    };
    // Checked on the raw value because the id is the key of the "already seen" lookup; a payment
    // without one could not be recognised the next time.
    const QJsonValue id = p.value(QStringLiteral("pagamento_id"));
    if (!id.isString() || id.toString().trimmed().isEmpty())
        return recusar(QStringLiteral("o pagamento veio sem a sua identificação"));
    if (id.toString().size() > 200)
        return recusar(QStringLiteral("a identificação do pagamento é longa demais"));
    qint64 valor = 0, devolvido = 0, multa = 0, juros = 0, dias = 0;
    // centavos accepts 0, hence the separate test: a payment of nothing is refused.
    if (!centavos(p.value(QStringLiteral("valor_centavos")), &valor) || valor <= 0)
        return recusar(QStringLiteral("o valor pago não é um valor em centavos válido"));
    // A missing figure means nothing was returned. A return equal to the payment is accepted, one
    // centavo more is not.
    if (!centavos(p.value(QStringLiteral("devolvido_centavos")), &devolvido, 0)
        || devolvido > valor)
        return recusar(QStringLiteral("o valor devolvido não vale (maior que o pago ou inválido)"));
    // Absent or null charges become an empty object below and read as zeros; a list, text or
    // number in that place is refused.
    const QJsonValue enc = p.value(QStringLiteral("encargos"));
    if (!enc.isUndefined() && !enc.isNull() && !enc.isObject())
        return recusar(QStringLiteral("a multa e os juros vieram num formato inválido"));
    const QJsonObject e = enc.toObject();
    // The charges are part of the amount paid, so their sum cannot exceed it. The days late go
    // through the same whole-number test, which refuses 12.5.
    if (!centavos(e.value(QStringLiteral("multa_centavos")), &multa, 0)
        || !centavos(e.value(QStringLiteral("juros_centavos")), &juros, 0)
        || !centavos(e.value(QStringLiteral("dias_atraso")), &dias, 0) || multa + juros > valor)
        return recusar(QStringLiteral("a multa e os juros não são valores válidos"));
    // One day of tolerance covers clocks that disagree. Past this point l.pagoEm is known to be
    // valid.
    const QDateTime agora = Relogio::agora();
    if (!l.pagoEm.isValid() || l.pagoEm > agora.addDays(1))
        return recusar(QStringLiteral("a data do pagamento não vale (%1)")
                           .arg(p.value(QStringLiteral("pago_em")).toString().left(40)));
    // The database is read only for payments that carry charges.
    if (multa + juros > 0) {
        bool ok = false;
        const qint64 permitido = encargosPermitidos(l, l.pagoEm.date(), &ok);
        if (!ok)
            return recusar(QStringLiteral("não foi possível ler os lançamentos em aberto"));
        // A negative ceiling skips the comparison. That lets a repeated payment through once its
        // entries are all settled, so that it reaches jaConhecido instead of being refused.
        if (permitido >= 0 && multa + juros > permitido)
            return recusar(QStringLiteral("a multa e os juros (R$ %1) passam do que as regras do "
                                          "contrato dão (até R$ %2)")
                               .arg(Texto::reais(multa + juros), Texto::reais(permitido)));
    }
    return true;
}

// O pagamento recusado fica guardado como veio, numa pasta só do usuário;
// vazio quando não foi possível guardá-lo.
QString guardarAnomalia(const QJsonObject& p, const QString& motivo)
{
    const QString pasta = DbLocal::pastaDados() + QStringLiteral("/recebimentos-anomalias");
    DbLocal::criarPastaPrivada(pasta);
    // The UTC time down to the millisecond plus a random number keeps two payments refused at the
    // same instant from sharing a file name.
    const QString arquivo = pasta + QLatin1Char('/')
        + Relogio::agoraUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) + QLatin1Char('-')
        + QString::number(QRandomGenerator::global()->generate(), 16) + QStringLiteral(".json");
    // QSaveFile writes to a temporary file and puts it in place on commit, so a half-written copy
    // never appears under the final name.
    QSaveFile f(arquivo);
    const QByteArray corpo = QJsonDocument(
        QJsonObject{{QStringLiteral("motivo"), motivo},
            {QStringLiteral("recebido_em"), Relogio::agoraUtc().toString(Qt::ISODateWithMs)},
            {QStringLiteral("pagamento"),
                p}}).toJson();
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return QString();
    // Set before the body is written, so the content does not exist on disk under wider
    // permissions.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A short write returns without commit, and QSaveFile then discards the temporary file.
    if (f.write(corpo) != corpo.size() || !f.commit())
        return QString();
    return arquivo;
}

// Desfaz a parte do pagamento; se nem isso deu, a transação de fora já não
// vale e quem chama não trata mais nenhum nela.
bool falhar(const Lido& l, const QString& erro, Transacao& parte, Efeitos* efeitos)
{
    // Always returns false, so callers can end with "return falhar(...)". The flag set below makes
    // tratarFatia stop its loop and skip the outer COMMIT.
    qWarning() << "[Recebimentos] falha na baixa do pagamento" << l.id << "-" << erro;
    if (!parte.desfazer())
        efeitos->transacaoPerdida = true;
    return false;
}

// Um pagamento já tratado antes: só a devolução que cresceu interessa.
bool jaConhecido(const Lido& l, Transacao& parte, qint64 devolvidoAntes, const QString& situacao,
    Efeitos* efeitos)
{
    // true means the payment needs nothing more and the cursor may pass. Equal or smaller returns
    // are ignored, and so are rows marked sem_aberto or ignorado_teste, for which no entry was
    // settled.
    if (l.devolvido <= devolvidoAntes || situacao != QLatin1String("baixado"))
        return true;
    QString erro;
    // Stores the new total and not the increase, so the next delivery is compared with what the
    // user has already been told.
    if (!Sql::executarPreparado(QStringLiteral("UPDATE recebimento_pagamentos SET "
                                               "devolvido_centavos = ? WHERE pagamento_id = ?"),
            {l.devolvido, l.id}, &erro))
        return falhar(l, erro, parte, efeitos);
    if (!parte.confirmar())
        return falhar(l, parte.erro(), parte, efeitos);
    // Queued only after the part is confirmed; otherwise a failed update would warn now and again
    // on the next search.
    efeitos->avisos << avisoDevolucaoDepois(l, l.devolvido - devolvidoAntes);
    return true;
}

// O pagamento que não vale: guardado como veio e dito, nada baixado. true
// quando ficou guardado (o cursor pode passar dele).
bool recusar(const QJsonObject& pagamento, const QString& motivo, Efeitos* efeitos)
{
    // The copy is a file, outside the transaction, so it remains even if the database work is
    // later undone.
    const QString guardado = guardarAnomalia(pagamento, motivo);
    qWarning().noquote() << "[Recebimentos] pagamento recusado:" << motivo;
    efeitos->avisos << QStringLiteral(
                           "Chegou do serviço de recebimentos um pagamento que não foi aceito: "
                           "%1.\n\nNada foi baixado. ")
                           .arg(motivo)
            + (guardado.isEmpty()
                    ? QStringLiteral("A resposta não pôde ser guardada; a busca tenta de novo.")
                    : QStringLiteral("A resposta do serviço foi guardada em:\n")
                        + QDir::toNativeSeparators(guardado))
            + QStringLiteral("\n\nConfira no app do banco e, se o pagamento existir, dê a "
                             "baixa à mão em Cobranças.");
    // Sem a resposta guardada, o cursor não passa deste pagamento.
    return !guardado.isEmpty();
}

} // namespace

void definirParada(std::function<void(const QString& passo)> p)
{
    // Replaces the previous hook; an empty function turns it off.
    parada() = std::move(p);
}

void parar(const QString& passo)
{
    // Calling an empty std::function throws, so without a hook this must do nothing.
    if (parada())
        parada()(passo);
}

// Takes the raw JSON and the outcome: "baixado" comes with the ids from darBaixa, the other
// situations with an empty list. With OR REPLACE, a row with the same key is overwritten and not
// duplicated.
bool anotarPagamento(
    const QJsonObject& p, const QString& situacao, const QString& lancamentos, QString* erro)
{
    const QJsonObject ref = p.value(QStringLiteral("referencia")).toObject();
    QString motivo;
    const bool ok = Sql::executarPreparado(
        QStringLiteral("INSERT OR REPLACE INTO recebimento_pagamentos (pagamento_id, cobranca_id, "
                       "referencia, competencia, valor_centavos, devolvido_centavos, ambiente, "
                       "pago_em, situacao, lancamentos, registrado_local_em) VALUES (?, ?, ?, ?, "
                       "?, ?, ?, ?, ?, ?, ?)"),
        {RecebimentosJson::texto(p.value(QStringLiteral("pagamento_id"))),
            RecebimentosJson::texto(p.value(QStringLiteral("cobranca_id"))),
            RecebimentosJson::texto(ref.value(QStringLiteral("id_paciente"))),
            RecebimentosJson::texto(ref.value(QStringLiteral("competencia"))),
            p.value(QStringLiteral("valor_centavos")).toInteger(),
            p.value(QStringLiteral("devolvido_centavos")).toInteger(),
            RecebimentosJson::texto(p.value(QStringLiteral("ambiente"))),
            RecebimentosJson::texto(p.value(QStringLiteral("pago_em"))), situacao,
            RecebimentosJson::naoNulo(lancamentos), Relogio::agoraTexto()},
        &motivo);
    if (!ok)
        qWarning() << "[Recebimentos] anotar o pagamento:" << motivo;
    // Copied on success as well, so callers must judge by the return value and not by erro.
    if (erro)
        *erro = motivo;
    return ok;
}

bool tratarNaTransacao(const QJsonObject& pagamento, Efeitos* efeitos)
{
    // ler must come first because conferir uses the parsed date, reference and month. Until
    // conferir accepts the payment, l is good only for messages.
    const Lido l = ler(pagamento);
    QString motivo;
    if (!conferir(pagamento, l, &motivo))
        return recusar(pagamento, motivo, efeitos);

    // A conferência de "já visto" e tudo o que se grava por este pagamento numa
    // só parte da transação: uma falha no meio não deixa baixa sem a linha do
    // pagamento, e a próxima busca faz tudo de novo uma vez só.
    Transacao parte(Transacao::Aninhada);
    if (!parte.aberta())
        return falhar(l, parte.erro(), parte, efeitos);
    QString erro;
    // Looks up the id before anything is settled; this is what stops a payment fetched twice from
    // paying entries twice.
    QSqlQuery* visto
        = Sql::preparada(QStringLiteral("SELECT devolvido_centavos, situacao, valor_centavos, "
                                        "referencia, competencia FROM recebimento_pagamentos "
                                        "WHERE pagamento_id = ?"),
            false, &erro);
    if (!visto)
        return falhar(l, erro, parte, efeitos);
    visto->addBindValue(l.id);
    if (!visto->exec()) {
        erro = Sql::textoDoErro(*visto);
        visto->finish();
        return falhar(l, erro, parte, efeitos);
    }
    // All five columns are copied out before finish(), which releases the row.
    if (visto->next()) {
        const qint64 devolvidoAntes = visto->value(0).toLongLong();
        const QString situacao = visto->value(1).toString();
        const qint64 valorAntes = visto->value(2).toLongLong();
        const QString referenciaAntes = visto->value(3).toString();
        const QString competenciaAntes = visto->value(4).toString();
        visto->finish();
        // O mesmo id com outro valor ou outra cobrança não é o mesmo pagamento.
        if (valorAntes != l.valor || referenciaAntes != l.referencia
            || competenciaAntes != l.competencia)
            return recusar(pagamento,
                QStringLiteral("a identificação %1 já veio antes num pagamento de R$ %2 (%3 de "
                               "%4), e agora veio com R$ %5 (%6 de %7)")
                    .arg(l.id.left(60), Texto::reais(valorAntes), referenciaAntes, competenciaAntes,
                        Texto::reais(l.valor), l.referencia, l.competencia),
                efeitos);
        return jaConhecido(l, parte, devolvidoAntes, situacao, efeitos);
    }
    visto->finish();

    // The configured environment matters only for test payments. For real ones the flag keeps its
    // initial true, so the read is skipped and cannot fail them.
    bool ambienteLido = true;
    const QString ambiente
        = l.teste ? RecebimentosLocal::ambiente(&ambienteLido, &erro) : QString();
    if (!ambienteLido)
        return falhar(l, QStringLiteral("o ambiente não foi lido: ") + erro, parte, efeitos);
    // A test payment arriving while the program is not in sandbox settles nothing but is still
    // recorded, so the next delivery ends in jaConhecido.
    if (l.teste && ambiente != QLatin1String("sandbox")) {
        if (!anotarPagamento(pagamento, QStringLiteral("ignorado_teste"), QString(), &erro))
            return falhar(l, erro, parte, efeitos);
        // falhar runs only when confirmar returns false, and its own false becomes the result.
        return parte.confirmar() || falhar(l, parte.erro(), parte, efeitos);
    }

    bool naoEncontrado = false;
    const QDateTime pago = l.pagoEm.isValid() ? l.pagoEm : Relogio::agora();
    // The part opened inside darBaixa nests in this one, so a later failure here undoes the
    // settled entries too. The payment form keeps test receipts apart from real ones.
    const QString ids = darBaixa(l.referencia, l.competencia, l.valor,
        pago.date().toString(QStringLiteral("yyyy-MM-dd")),
        l.teste ? QStringLiteral("pix_teste") : QStringLiteral("pix_auto"), &naoEncontrado, &erro,
        l.encargos);
    // No ids with naoEncontrado set is a valid outcome and continues: the money did arrive.
    if (ids.isEmpty() && !naoEncontrado)
        return falhar(l, erro, parte, efeitos);
    // Done even when nothing was open, since the charge itself has been paid.
    if (!RecebimentosLocal::marcarStatus(l.cobrancaId, QStringLiteral("CONCLUIDA"), &erro))
        return falhar(l, erro, parte, efeitos);
    const QString situacao
        = naoEncontrado ? QStringLiteral("sem_aberto") : QStringLiteral("baixado");
    // Written in the same part as the baixa, so neither can exist without the other.
    if (!anotarPagamento(pagamento, situacao, ids, &erro))
        return falhar(l, erro, parte, efeitos);
    if (!parte.confirmar())
        return falhar(l, parte.erro(), parte, efeitos);

    // From here on only efeitos changes. Because the part is already confirmed, an undone payment
    // leaves no count and no notice behind.
    if (naoEncontrado) {
        efeitos->avisos << avisoSemAberto(l);
        return true;
    }
    // Payments with nothing open returned above, so the count covers only those that settled
    // entries.
    ++efeitos->contagem.quantidade;
    efeitos->contagem.algumaDeTeste = efeitos->contagem.algumaDeTeste || l.teste;
    efeitos->contagem.detalhes << linhaDoResumo(l);
    if (l.devolvido > 0)
        efeitos->avisos << avisoDevolucaoNova(l);
    return true;
}

void aplicar(const Efeitos& efeitos, Contagem* contagem)
{
    // contagem may be null; the notices are emitted all the same, in the order they were queued.
    if (contagem) {
        contagem->quantidade += efeitos.contagem.quantidade;
        contagem->algumaDeTeste = contagem->algumaDeTeste || efeitos.contagem.algumaDeTeste;
        contagem->detalhes += efeitos.contagem.detalhes;
    }
    for (const QString& texto : efeitos.avisos)
        emit notificador()->aviso(texto);
}

// Handles one payment in a transaction of its own, while tratarFatia shares one among several. The
// effects are applied only after COMMIT.
bool tratarPagamento(const QJsonObject& pagamento, Contagem* contagem)
{
    Transacao t(Transacao::Imediata);
    if (!t.aberta()) {
        qWarning() << "[Recebimentos] falha na baixa do pagamento"
                   << RecebimentosJson::texto(pagamento.value(QStringLiteral("pagamento_id")))
                   << "-" << t.erro();
        return false;
    }
    Efeitos efeitos;
    // A false here does not skip the COMMIT below; it is kept and returned once the transaction
    // has ended.
    const bool tratado = tratarNaTransacao(pagamento, &efeitos);
    parar(QStringLiteral("antes_de_confirmar"));
    if (!t.confirmar()) {
        qWarning() << "[Recebimentos] falha na baixa do pagamento"
                   << RecebimentosJson::texto(pagamento.value(QStringLiteral("pagamento_id")))
                   << "-" << t.erro();
        // Without the COMMIT, efeitos is dropped: nothing is counted or announced, and the caller
        // sees a failure.
        return false;
    }
    aplicar(efeitos, contagem);
    return tratado;
}

} // namespace RecebimentosSync
