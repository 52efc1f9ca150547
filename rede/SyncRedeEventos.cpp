/*
 * Turns the server's history into notices about what other computers did. conferirEventos reads
 * the saved position, asks for the events after it and hands the answer to aplicarEventos, which
 * filters them, moves the position and emits the texts written by textoDoEvento. The position
 * moves only after a good, non-empty answer and with this computer's own number known; otherwise
 * the same events are asked for again next time. A check with no saved position sets it without
 * giving any notice.
 */
#include "SyncRedeComputadores.h"

#include "DbLocal.h"
#include "SyncRedeEstado.h"

#include <QJsonArray>

// O histórico da rede no servidor: o que outros computadores fizeram desde a
// última olhada vira aviso na janela principal.
namespace {

constexpr int kLimiteMs = 120000;

// Filter of what becomes a notice. textoDoEvento also has texts for actions that are not here,
// such as "registrou" and "recusou_pedido", so adding a text there does not make the notice
// appear.
const QStringList& acoesAvisadas()
{
    static const QStringList acoes{QStringLiteral("entrou_senha"), QStringLiteral("aprovou_pedido"),
        QStringLiteral("revogou"), QStringLiteral("reativou"),
        QStringLiteral("responsavel_trocado"), QStringLiteral("responsavel_forcado"),
        QStringLiteral("responsavel_assumido")};
    return acoes;
}

} // namespace

// Asks for one page with a limit of 500 and does not fetch a second; whatever is left waits for a
// later check, from the position saved then. A 200 without "eventos" gives an empty list, not an
// error.
void SyncRedeComputadores::listarEventos(
    qint64 depois, std::function<void(bool ok, const QJsonArray& eventos, const QString& erro)> fim)
{
    ApiHttp::requisitarBinario(
        m_rede.rede(), "GET", QStringLiteral("/v1/sync/eventos?depois=%1&limite=500").arg(depois),
        QByteArray(), m_rede.cabecalhos(),
        [fim](int status, const QByteArray&, const QJsonObject& json, const QString& erro) {
            if (status == 200)
                fim(true, json.value(QStringLiteral("eventos")).toArray(), QString());
            else
                fim(false, QJsonArray(), SyncRede::mensagemDoServidor(status, json, erro));
        },
        kLimiteMs);
}

void SyncRedeComputadores::conferirEventos()
{
    // Sem o último evento lido, a lista vem desde o começo (o motivo já foi ao log).
    bool lido = false;
    const QString t = SyncRede::valorEstado(QStringLiteral("evento_id"), &lido);
    bool ok = false;
    // Empty or non-numeric text also leaves ok false, so it falls back to 0 just like a failed
    // read.
    qint64 depois = lido ? t.toLongLong(&ok) : 0;
    if (!ok)
        depois = 0;
    // The original text goes along, not the number: an empty text tells aplicarEventos that there
    // was no position, which a 0 in depois could not show.
    listarEventos(depois, [this, t](bool certo, const QJsonArray& eventos, const QString&) {
        aplicarEventos(certo, eventos, t);
    });
}

// Receives in anterior the position as it was before the request. A failed or empty answer changes
// nothing.
void SyncRedeComputadores::aplicarEventos(
    bool ok, const QJsonArray& eventos, const QString& anterior)
{
    if (!ok || eventos.isEmpty())
        return;
    qint64 maior = anterior.toLongLong();
    bool lido = false;
    QString erroNumero;
    const qint64 eu = DbLocal::computador(&lido, &erroNumero);
    // Sem o número, não se sabe quais eventos são daqui: a posição fica para a próxima.
    if (!lido) {
        qWarning().noquote() << "[SyncRede] eventos não lidos agora:" << erroNumero;
        return;
    }
    QStringList avisos;
    for (const QJsonValue& v : eventos) {
        const QJsonObject e = v.toObject();
        const qint64 id = e.value(QStringLiteral("id")).toVariant().toLongLong();
        // The highest id counts every event, even those that give no notice, and does not depend
        // on their order. From position 40, events 41, 43 and 42 save 43, and none of them is
        // asked for again.
        if (id > maior)
            maior = id;
        // With no earlier position the whole list is old history, so it moves the position without
        // coming out as news. After that, the event must be from another computer and have an
        // action in the list.
        if (!anterior.isEmpty()
            && e.value(QStringLiteral("computador")).toVariant().toLongLong() != eu
            && acoesAvisadas().contains(e.value(QStringLiteral("acao")).toString()))
            avisos << textoDoEvento(e);
    }
    // Saved before the signal, so a slot that starts another check already finds the new position.
    SyncRede::gravarValorEstado(QStringLiteral("evento_id"), QString::number(maior));
    if (!avisos.isEmpty())
        emit m_rede.eventosDaRede(avisos);
}

// Builds one line as date, author and action. A nameless computer 3 removing a nameless computer 7
// reads: Computador 3 tirou "computador 7" da rede, after the date.
QString SyncRedeComputadores::textoDoEvento(const QJsonObject& evento)
{
    const QString nome = evento.value(QStringLiteral("nome")).toString();
    const QString quem = nome.isEmpty()
        ? QStringLiteral("Computador %1")
              .arg(evento.value(QStringLiteral("computador")).toVariant().toLongLong())
        : QLatin1Char('"') + nome + QLatin1Char('"');
    QString alvo = evento.value(QStringLiteral("alvo_nome")).toString();
    const QJsonValue numeroAlvo = evento.value(QStringLiteral("alvo"));
    // Null and missing are tested first because both would convert to 0 and show a "computador 0".
    // With neither name nor number, only the quotes remain.
    if (alvo.isEmpty() && !numeroAlvo.isNull() && !numeroAlvo.isUndefined())
        alvo = QStringLiteral("computador %1").arg(numeroAlvo.toVariant().toLongLong());
    alvo = QLatin1Char('"') + alvo + QLatin1Char('"');

    const QString acao = evento.value(QStringLiteral("acao")).toString();
    QString texto;
    if (acao == QLatin1String("registrou"))
        texto = QStringLiteral(" ligou a rede neste cadastro");
    else if (acao == QLatin1String("entrou_senha"))
        texto = QStringLiteral(" entrou na rede pela senha do backup");
    else if (acao == QLatin1String("entrou_pedido"))
        texto = QStringLiteral(" entrou na rede (pedido aprovado)");
    else if (acao == QLatin1String("aprovou_pedido"))
        texto = QStringLiteral(" aprovou a entrada de ") + alvo;
    else if (acao == QLatin1String("recusou_pedido"))
        texto = QStringLiteral(" recusou o pedido de ") + alvo;
    else if (acao == QLatin1String("revogou"))
        texto = QStringLiteral(" tirou ") + alvo + QStringLiteral(" da rede");
    else if (acao == QLatin1String("reativou"))
        texto = QStringLiteral(" reativou ") + alvo;
    else if (acao == QLatin1String("responsavel_trocado"))
        texto = QStringLiteral(" passou a responsabilidade para ") + alvo;
    else if (acao == QLatin1String("responsavel_forcado"))
        texto = QStringLiteral(" assumiu a responsabilidade (o responsável estava sumido) de ")
            + alvo;
    else if (acao == QLatin1String("responsavel_assumido"))
        texto = QStringLiteral(" assumiu como responsável pela senha do backup (antes: ") + alvo
            + QLatin1Char(')');
    else
        texto = QStringLiteral(": ") + acao;

    const QDateTime em
        = QDateTime::fromString(evento.value(QStringLiteral("em")).toString(), Qt::ISODateWithMs);
    // The time is shown in this computer's zone: 15:30 UTC appears as 12:30 at UTC-3. A date that
    // cannot be read is left out, and the rest of the line stays.
    const QString data = em.isValid()
        ? em.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")) + QStringLiteral(" — ")
        : QString();
    return data + quem + texto;
}
