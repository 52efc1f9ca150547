// Um pagamento trazido pela busca: a baixa, a linha do pagamento e a cobrança
// CONCLUIDA numa só transação, para que ele valha uma vez só.
#include "ContasRecebimento.h"
#include "RecebimentosJson.h"
#include "RecebimentosLocal.h"
#include "RecebimentosSync.h"
#include "RecebimentosSyncInterno.h"
#include "Sql.h"
#include "Texto.h"
#include "Transacao.h"

#include <QDateTime>
#include <QDebug>
#include <QSqlQuery>

namespace RecebimentosSync {

namespace {

std::function<void(const QString&)>& parada()
{
    static std::function<void(const QString&)> p;
    return p;
}

// O pagamento como os textos e a baixa o usam.
struct Lido
{
    QString id;
    QString cobrancaId;
    QString referencia;
    QString competencia;
    qint64 valor = 0;
    qint64 devolvido = 0;
    bool teste = false;
    QDateTime pagoEm; // hora local; inválida quando o texto não se lê
    qint64 encargos = 0;
    qint64 diasAtraso = 0;
    QString nome;
    QString marcaTeste;

    QString data() const
    {
        return pagoEm.isValid() ? pagoEm.toString(QStringLiteral("dd/MM/yyyy")) : QString();
    }
};

QString nomeDoPagador(const QString& referencia, const QString& competencia)
{
    const QString coluna = referencia.startsWith(QLatin1String("U-"))
        ? QStringLiteral("id_cota")
        : QStringLiteral("id_contrato");
    bool ok = false;
    const QString nome
        = Sql::valor(QStringLiteral("SELECT p.nome FROM lancamentos l JOIN pessoas p ON p.id = "
                                    "l.id_pessoa WHERE l.%1 = ? AND l.competencia = ? LIMIT 1")
                         .arg(coluna),
            {ContasRecebimento::numeroDaReferencia(referencia), competencia}, &ok)
              .toString();
    return nome.isEmpty() ? referencia : nome;
}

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
    l.teste = p.value(QStringLiteral("ambiente")).toString() == QLatin1String("sandbox");
    l.pagoEm
        = QDateTime::fromString(p.value(QStringLiteral("pago_em")).toString(), Qt::ISODateWithMs)
              .toLocalTime();
    const QJsonObject enc = p.value(QStringLiteral("encargos")).toObject();
    l.encargos = enc.value(QStringLiteral("multa_centavos")).toInteger()
        + enc.value(QStringLiteral("juros_centavos")).toInteger();
    l.diasAtraso = enc.value(QStringLiteral("dias_atraso")).toInteger();
    l.nome = nomeDoPagador(l.referencia, l.competencia);
    l.marcaTeste = l.teste ? QStringLiteral(" (TESTE)") : QString();
    return l;
}

QString linhaDoResumo(const Lido& l)
{
    const QString atraso = l.encargos > 0
        ? QStringLiteral(" (com multa e juros: R$ %1, %2 dias de atraso)")
              .arg(emReais(l.encargos))
              .arg(l.diasAtraso)
        : QString();
    return QStringLiteral("%1 — R$ %2, pago em %3%4%5")
        .arg(l.nome, emReais(l.valor), l.data(), atraso, l.marcaTeste);
}

QString avisoDevolucaoNova(const Lido& l)
{
    return QStringLiteral("O PIX de R$ %1 de %2 (pago em %3) já veio com R$ %4 DEVOLVIDOS pelo "
                          "app do banco%5.\n\nA baixa foi feita pelo valor pago. Confira em "
                          "Cobranças.")
        .arg(emReais(l.valor), l.nome, l.data(), emReais(l.devolvido), l.marcaTeste);
}

QString avisoDevolucaoDepois(const Lido& l, qint64 novo)
{
    return QStringLiteral("O PIX de R$ %1 de %2 (pago em %3) teve R$ %4 DEVOLVIDOS pelo app do "
                          "banco%5.\n\nCobranças não foi alterado sozinho: confira e, se for o "
                          "caso, use \"Desfazer o recebimento\" e receba de novo o valor que "
                          "ficou.")
        .arg(emReais(l.valor), l.nome, l.data(), emReais(novo), l.marcaTeste);
}

QString avisoSemAberto(const Lido& l)
{
    return QStringLiteral("Chegou um PIX de R$ %1 de %2 (pago em %3, %4 de %5)%6, mas não há "
                          "nada em aberto para ele: provavelmente já foi recebido à mão.\n\n"
                          "Confira em Cobranças → Recebidos: pode ser pagamento em dobro (a "
                          "devolução, se for o caso, é feita no app do banco).")
        .arg(emReais(l.valor), l.nome, l.data(), l.referencia, l.competencia, l.marcaTeste);
}

bool falhar(const Lido& l, const QString& erro)
{
    qWarning() << "[Recebimentos] falha na baixa do pagamento" << l.id << "-" << erro;
    return false;
}

// Um pagamento já tratado antes: só a devolução que cresceu interessa.
bool jaConhecido(const Lido& l, Transacao& t, qint64 devolvidoAntes, const QString& situacao)
{
    if (l.devolvido <= devolvidoAntes || situacao != QLatin1String("baixado"))
        return true;
    QString erro;
    if (!Sql::executar(QStringLiteral("UPDATE recebimento_pagamentos SET devolvido_centavos = ? "
                                      "WHERE pagamento_id = ?"),
            {l.devolvido, l.id}, &erro))
        return falhar(l, erro);
    parar(QStringLiteral("antes_de_confirmar"));
    if (!t.confirmar())
        return falhar(l, t.erro());
    emit notificador()->aviso(avisoDevolucaoDepois(l, l.devolvido - devolvidoAntes));
    return true;
}

} // namespace

void definirParada(std::function<void(const QString& passo)> p)
{
    parada() = std::move(p);
}

void parar(const QString& passo)
{
    if (parada())
        parada()(passo);
}

QString emReais(qint64 centavos)
{
    return Texto::reais(centavos);
}

bool anotarPagamento(
    const QJsonObject& p, const QString& situacao, const QString& lancamentos, QString* erro)
{
    const QJsonObject ref = p.value(QStringLiteral("referencia")).toObject();
    QString motivo;
    const bool ok = Sql::executar(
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
            RecebimentosJson::naoNulo(lancamentos), RecebimentosLocal::agora()},
        &motivo);
    if (!ok)
        qWarning() << "[Recebimentos] anotar o pagamento:" << motivo;
    if (erro)
        *erro = motivo;
    return ok;
}

bool tratarPagamento(const QJsonObject& pagamento, Contagem* contagem)
{
    const Lido l = ler(pagamento);

    // A conferência de "já visto" e tudo o que se grava por este pagamento numa
    // só transação: uma falha (ou uma queda) no meio não deixa baixa sem a linha
    // do pagamento, e a próxima busca faz tudo de novo uma vez só.
    Transacao t(Transacao::Imediata);
    if (!t.aberta())
        return falhar(l, t.erro());
    QSqlQuery q;
    QString erro;
    if (!Sql::executar(q,
            QStringLiteral("SELECT devolvido_centavos, situacao FROM recebimento_pagamentos "
                           "WHERE pagamento_id = ?"),
            {l.id}, &erro))
        return falhar(l, erro);
    if (q.next())
        return jaConhecido(l, t, q.value(0).toLongLong(), q.value(1).toString());
    q.finish();

    if (l.teste && RecebimentosLocal::ambiente() != QLatin1String("sandbox")) {
        if (!anotarPagamento(pagamento, QStringLiteral("ignorado_teste"), QString(), &erro))
            return falhar(l, erro);
        parar(QStringLiteral("antes_de_confirmar"));
        return t.confirmar() || falhar(l, t.erro());
    }

    bool naoEncontrado = false;
    const QDateTime pago = l.pagoEm.isValid() ? l.pagoEm : QDateTime::currentDateTime();
    const QString ids = darBaixa(l.referencia, l.competencia, l.valor,
        pago.date().toString(QStringLiteral("yyyy-MM-dd")),
        l.teste ? QStringLiteral("pix_teste") : QStringLiteral("pix_auto"), &naoEncontrado, &erro,
        l.encargos);
    if (ids.isEmpty() && !naoEncontrado)
        return falhar(l, erro);
    if (!RecebimentosLocal::marcarStatus(l.cobrancaId, QStringLiteral("CONCLUIDA"), &erro))
        return falhar(l, erro);
    const QString situacao
        = naoEncontrado ? QStringLiteral("sem_aberto") : QStringLiteral("baixado");
    if (!anotarPagamento(pagamento, situacao, ids, &erro))
        return falhar(l, erro);
    parar(QStringLiteral("antes_de_confirmar"));
    if (!t.confirmar())
        return falhar(l, t.erro());

    if (naoEncontrado) {
        emit notificador()->aviso(avisoSemAberto(l));
        return true;
    }
    if (contagem) {
        ++contagem->quantidade;
        contagem->algumaDeTeste = contagem->algumaDeTeste || l.teste;
        contagem->detalhes << linhaDoResumo(l);
    }
    if (l.devolvido > 0)
        emit notificador()->aviso(avisoDevolucaoNova(l));
    return true;
}

} // namespace RecebimentosSync
