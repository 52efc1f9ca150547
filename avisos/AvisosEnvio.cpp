/*
 * Sends notices one channel at a time and records the attempts. rodar and enviar check the gate
 * and pass a list to iniciar, which creates an Executor: proximo takes a notice and chooses its
 * channels, canal sends one, and aoResponder records the answer and comes back to canal until none
 * is left. The steps share the current notice's state, so they must run in sequence. avisos_log
 * holds the attempts, avisos_controle marks finished notices, and avisos_enviando keeps the keys
 * that let a repeated request be recognised.
 */
#include "AvisosInterno.h"
#include "AvisosPix.h"

#include "ApiHttp.h"
#include "CofreToken.h"
#include "DbLocal.h"
#include "Dinheiro.h"
#include "LeituraHttp.h"
#include "Relogio.h"
#include "Sql.h"
#include "Transacao.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUuid>

namespace Avisos {

namespace {

const int kPausaMs = 300;

// O aviso_id vem número ou texto.
QString textoDoId(const QJsonValue& v)
{
    if (v.isString())
        return v.toString();
    // JSON numbers arrive as double. The cast keeps every digit of an ordinary id: 1234567 stays
    // "1234567", while formatting the double directly would give "1.23457e+06".
    if (v.isDouble())
        return QString::number(qint64(v.toDouble()));
    return {};
}

// Os canais que já saíram (linha aceita em avisos_log) desde o último aviso
// completo desta cobrança e mês: não vão de novo enquanto outro canal espera
// a nova tentativa.
// Falso quando não deu para ler: sem saber o que já saiu, nada vai (iria em dobro).
bool canaisJaAceitos(const Pendente& p, QStringList* canais, QString* erro)
{
    bool ok = false;
    const QDateTime ultimo = ultimoEnvio(p.tipo, p.referencia, p.competencia, &ok, erro);
    if (!ok)
        return false;
    // With no earlier notice, this text sorts before any real date, so every accepted row of the
    // charge counts.
    const QString desde = ultimo.isValid() ? ultimo.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                           : QStringLiteral("0000-00-00 00:00:00");
    // The comparison is strict: a row logged in the same second as the last finished notice
    // belongs to that notice. The person is part of the filter, so an acceptance for someone else
    // on the same reference does not count.
    const QList<QSqlRecord> linhas = Sql::linhas(
        QStringLiteral("SELECT DISTINCT canal FROM avisos_log WHERE tipo = ? AND referencia = ? "
                       "AND competencia = ? AND id_pessoa = ? AND sucesso = 1 AND data_hora > ?"),
        {p.tipo, p.referencia, p.competencia, p.idPessoa, desde}, &ok, erro);
    for (const QSqlRecord& r : linhas)
        *canais << r.value(0).toString();
    return ok;
}

// Works through one list and then deletes itself, so it must be created with new. Its progress
// lives in the members below, because each step ends before the next one starts from a timer or an
// answer.
class Executor : public QObject
{
public:
    Executor(const QList<Pendente>& lista, AoTerminar terminar, bool soOsNaoAceitos)
        : fila(lista)
        , aoTerminar(std::move(terminar))
        , pularAceitos(soOsNaoAceitos)
    {
    }

    void proximo();
    void canal();
    void aoResponder(const QString& c, bool portalAgora, int status, const QJsonObject& resposta,
        const QString& erroTexto);

private:
    // Going back to the event loop keeps a long list from nesting calls, and with this as context
    // Qt drops the step if the object is destroyed.
    void depois(void (Executor::*passo)()) { QTimer::singleShot(kPausaMs, this, passo); }

    QList<Pendente> fila;
    AoTerminar aoTerminar;
    // Rodada automática: o canal já aceito não vai de novo. No envio à mão a
    // pessoa pediu aquele canal, e ele vai.
    bool pularAceitos = false;
    Pendente atual;
    QStringList canais;
    // True once at least one channel of the current notice was accepted, now or in an earlier
    // round.
    bool saiu = false;
    // Raised when something is worth repeating; it keeps the notice from being marked as finished.
    bool tentarDeNovo = false;
    QString recebimentoCobrancaId;
    bool usarPortal = false;
    // Channels whose portal version was refused for the current notice; they go with the ordinary
    // PIX instead.
    QStringList semPortal;
    int enviados = 0;
    int falhas = 0;
};

void Executor::proximo()
{
    if (fila.isEmpty()) {
        // The flag falls before the callback, so aoTerminar may start another round. deleteLater
        // is used because this method is still running on the object.
        Interno::marcarRodando(false);
        if (enviados != 0 || falhas != 0)
            qInfo().noquote() << "[Avisos] rodada:" << enviados << "enviados," << falhas
                              << "com falha";
        if (aoTerminar)
            aoTerminar(enviados, falhas);
        deleteLater();
        return;
    }
    atual = fila.takeFirst();
    canais.clear();
    if (atual.avisarEmail)
        canais << QStringLiteral("email");
    if (atual.avisarWhats)
        canais << QStringLiteral("whatsapp");
    // All state of the previous notice is cleared: a charge id left over would attach the wrong
    // payment to the next person.
    saiu = false;
    tentarDeNovo = false;
    usarPortal = false;
    recebimentoCobrancaId.clear();
    semPortal.clear();
    // Um canal já aceito conta como saído e não vai outra vez.
    if (pularAceitos) {
        QStringList aceitos;
        QString erro;
        // The notice counts as a failure but gets no mark in avisos_controle, so it stays due.
        if (!canaisJaAceitos(atual, &aceitos, &erro)) {
            qWarning().noquote() << "[Avisos] o aviso fica para a próxima rodada:" << erro;
            ++falhas;
            depois(&Executor::proximo);
            return;
        }
        // Only channels wanted now matter. If e-mail was accepted earlier and WhatsApp failed,
        // just WhatsApp remains and saiu is already true; if both were accepted, canal finds
        // nothing to send and marks the notice as finished.
        for (const QString& c : aceitos)
            if (canais.removeAll(c) > 0)
                saiu = true;
    }

    // Only a charge carries a payment, and with no channel left there is no reason to ask the bank
    // for one.
    if (atual.tipo == QLatin1String("cobranca") && !canais.isEmpty()) {
        bool lida = false;
        const AvisosPix::Conta conta = AvisosPix::contaDaReferencia(atual.referencia, &lida);
        // Sem a conta lida não se sabe se vai a cobrança do banco ou o PIX: o
        // aviso fica para a próxima rodada.
        if (!lida) {
            tentarDeNovo = true;
            for (const QString& c : std::as_const(canais))
                registrar(atual, c, false,
                    QStringLiteral("Não foi possível ler a conta que recebe a cobrança. Tenta "
                                   "de novo depois."),
                    QString());
            // An empty channel list sends canal straight to its closing part, where tentarDeNovo
            // prevents the mark.
            canais.clear();
            canal();
            return;
        }
        if (conta.tipo == QLatin1String("automatica") && !conta.contaServidor.isEmpty()) {
            // The bank's answer may arrive after this object is gone; the guarded pointer is then
            // null and the callback does nothing.
            QPointer<Executor> eu(this);
            AvisosPix::cobrar(rede(), atual.referencia, atual.competencia, atual.valorCentavos,
                [eu](const AvisosPix::Resultado& r) {
                    if (!eu)
                        return;
                    // Three outcomes lead on to canal: a charge id to attach, an expired PIX that
                    // switches to the portal, or another error, after which the plain PIX is used.
                    if (r.ok)
                        eu->recebimentoCobrancaId
                            = textoDoId(r.json.value(QStringLiteral("cobranca_id")));
                    else if (r.erro == QLatin1String("pix_vencido_sem_pagamento")
                        || r.erro == QLatin1String("prazo_do_pix_vencido"))
                        eu->usarPortal = true;
                    else
                        qWarning().noquote()
                            << "[Avisos] cobrança no banco falhou, vai o PIX simples:"
                            << r.mensagem;
                    eu->canal();
                });
            return;
        }
    }
    canal();
}

void Executor::canal()
{
    if (canais.isEmpty()) {
        // A refusal not worth repeating also leaves tentarDeNovo false, so that notice is marked
        // and does not come back on each round.
        if (!tentarDeNovo) {
            // A marca de enviado e o fim das chaves juntos: sem a marca, as chaves
            // ficam, e a próxima rodada repete o pedido com elas (o serviço não
            // manda duas vezes).
            const QString agoraTxt = Relogio::agoraTexto();
            Transacao t;
            QString erro;
            // The chain stops at the first step that fails, so confirmar is reached only after
            // both statements succeed. erro stays empty when opening or confirming is what failed,
            // and the log then uses t.erro().
            const bool gravou = t.aberta()
                && Sql::executar(
                    QStringLiteral("INSERT OR REPLACE INTO avisos_controle (tipo, referencia, "
                                   "competencia, ultimo_em) VALUES (?, ?, ?, ?)"),
                    {atual.tipo, atual.referencia, atual.competencia, agoraTxt}, &erro)
                && Sql::executar(QStringLiteral("DELETE FROM avisos_enviando WHERE tipo = ? AND "
                                                "referencia = ? AND competencia = ?"),
                    {atual.tipo, atual.referencia, atual.competencia}, &erro)
                && t.confirmar();
            if (!gravou)
                qWarning().noquote()
                    << "[Avisos] o envio de" << atual.referencia << atual.competencia
                    << "não foi anotado:" << (erro.isEmpty() ? t.erro() : erro);
        }
        // Counts notices, not channels: with e-mail accepted and WhatsApp refused, the notice adds
        // one to enviados and nothing to falhas.
        if (saiu)
            ++enviados;
        else
            ++falhas;
        depois(&Executor::proximo);
        return;
    }
    const QString c = canais.takeFirst();
    const bool cobranca = atual.tipo == QLatin1String("cobranca");
    // The portal version applies only to charges whose reference starts with "C-", after the bank
    // reported an expired PIX, and only while this channel has not refused it.
    const bool portalAgora = cobranca && usarPortal && !semPortal.contains(c)
        && atual.referencia.startsWith(QLatin1String("C-"));

    QJsonObject dados{
        {QStringLiteral("nome"), atual.nome.left(120)},
        {QStringLiteral("assunto"), atual.assunto},
        {QStringLiteral("imovel"), atual.imovel.left(80)},
        {QStringLiteral("competencia"), atual.competencia},
        {QStringLiteral("vencimento_iso"), atual.vencimento.toString(QStringLiteral("yyyy-MM-dd"))},
        {QStringLiteral("valor_centavos"), atual.valorCentavos},
    };
    // A charge carries one form of payment, in this order: the bank charge, the portal, the plain
    // PIX. A reminder carries none of them.
    if (cobranca && !recebimentoCobrancaId.isEmpty()) {
        dados.insert(QStringLiteral("recebimento_cobranca_id"), recebimentoCobrancaId);
    } else if (portalAgora) {
        dados.insert(QStringLiteral("portal"), true);
    } else if (cobranca) {
        bool lido = false;
        const QString pix = AvisosPix::pixCopiaECola(
            atual.referencia, atual.competencia, atual.valorCentavos, &lido);
        // A cobrança não sai sem o PIX que devia levar.
        if (!lido) {
            tentarDeNovo = true;
            registrar(atual, c, false,
                QStringLiteral("Não foi possível ler a conta do PIX da cobrança. Tenta de novo "
                               "depois."),
                QString());
            depois(&Executor::canal);
            return;
        }
        // An empty code that was read correctly is not an error: the charge goes without that
        // field.
        if (!pix.isEmpty())
            dados.insert(QStringLiteral("pix_copia_cola"), pix);
    }
    const bool email = c == QLatin1String("email");
    QJsonObject envelope{
        {QStringLiteral("tipo"), atual.tipo},
        {QStringLiteral("destino"), email ? atual.email : atual.celular},
        {QStringLiteral("referencia"),
            QJsonObject{{QStringLiteral("id_paciente"), atual.referencia},
                {QStringLiteral("competencia"), atual.competencia}}},
        {QStringLiteral("dados"), dados},
    };

    // A chave do envio que ainda pode estar no servidor: sem ela lida, uma chave
    // nova faria o mesmo aviso sair duas vezes.
    bool ok = false;
    QString erroChave;
    // The key belongs to one channel of one charge and month. One created 23 hours ago is used
    // again, so the request repeats the earlier one; one from 25 hours ago is ignored and a new
    // key is made.
    QString chave
        = Sql::valor(QStringLiteral("SELECT chave FROM avisos_enviando WHERE tipo = ? AND "
                                    "canal = ? AND referencia = ? AND competencia = ? AND "
                                    "criado_em >= ?"),
            {atual.tipo, c, atual.referencia, atual.competencia, Interno::horasAtras(24)}, &ok,
            &erroChave)
              .toString();
    if (!ok) {
        tentarDeNovo = true;
        registrar(atual, c, false,
            QStringLiteral("Não foi possível ler o envio anterior: %1 Tenta de novo depois.")
                .arg(erroChave),
            QString());
        depois(&Executor::canal);
        return;
    }
    // The key is stored before the request leaves, so if the answer is lost or the program closes,
    // the next attempt can find it.
    if (chave.isEmpty()) {
        chave = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QString erro;
        if (!Sql::executar(QStringLiteral("INSERT OR REPLACE INTO avisos_enviando (chave, tipo, "
                                          "canal, referencia, competencia, criado_em) VALUES "
                                          "(?, ?, ?, ?, ?, ?)"),
                {chave, atual.tipo, c, atual.referencia, atual.competencia, Relogio::agoraTexto()},
                &erro))
            qWarning().noquote() << "[Avisos] gravar a chave:" << erro;
    }
    // A refused portal version is followed by the PIX version on the same channel, with the same
    // stored key. The suffix keeps these two different contents from sharing one key at the
    // service.
    envelope.insert(
        QStringLiteral("chave_envio"), portalAgora ? chave + QStringLiteral("-portal") : chave);

    QPointer<Executor> eu(this);
    ApiHttp::requisitar(rede(), "POST",
        email ? QStringLiteral("/v1/avisos/email") : QStringLiteral("/v1/avisos/whatsapp"),
        &envelope,
        [eu, c, portalAgora](int status, const QJsonObject& resposta, const QString& erroTexto) {
            if (eu)
                eu->aoResponder(c, portalAgora, status, resposta, erroTexto);
        });
}

void Executor::aoResponder(const QString& c, bool portalAgora, int status,
    const QJsonObject& resposta, const QString& erroTexto)
{
    const QString erro = resposta.value(QStringLiteral("erro")).toString();
    // The portal cannot serve this person or kind of notice, so the channel returns to the front
    // of the queue. Being in semPortal, it is built with the PIX next time and cannot loop here.
    // Nothing is logged, since the channel is still being tried.
    if (status == 409 && portalAgora
        && (erro == QLatin1String("sem_acesso_portal")
            || erro == QLatin1String("tipo_indisponivel"))) {
        semPortal << c;
        canais.prepend(c);
        depois(&Executor::canal);
        return;
    }
    // Status 200 alone is not enough; the body must also say ok.
    const bool ok = status == 200 && resposta.value(QStringLiteral("ok")).toBool(false);
    const QString avisoId = textoDoId(resposta.value(QStringLiteral("aviso_id")));
    if (ok) {
        saiu = true;
        QStringList partes;
        // A repeated key that had already gone out is still a success, noted as such in the
        // detail.
        if (resposta.value(QStringLiteral("repetido")).toBool())
            partes << QStringLiteral("(já tinha saído)");
        if (resposta.value(QStringLiteral("pix")).isObject())
            partes << QStringLiteral("com o PIX");
        const QString ignorado = resposta.value(QStringLiteral("pix_ignorado")).toString();
        if (!ignorado.isEmpty() && ignorado != QLatin1String("template_desligado"))
            partes << QStringLiteral("(sem o botão do PIX: %1)").arg(ignorado);
        registrar(atual, c, true, partes.join(QLatin1Char(' ')), avisoId);
    } else {
        // A person who takes only WhatsApp gets the e-mail instead when the service has no
        // WhatsApp set up, provided the address contains an @. With avisarEmail on, that channel
        // was already considered.
        if (c == QLatin1String("whatsapp") && erro == QLatin1String("whatsapp_nao_configurado")
            && !atual.avisarEmail && atual.email.contains(QLatin1Char('@'))
            && !canais.contains(QLatin1String("email"))) {
            canais << QStringLiteral("email");
        }
        bool repetir = false;
        const QString tentar
            = resposta.value(QStringLiteral("tentar_de_novo")).toVariant().toString();
        // The two known codes decide first, then the server's own field, then the status. A 503
        // without the field is repeated and a 404 is not, but a 503 whose field says "nao" is not
        // repeated either.
        if (erro == QLatin1String("chave_em_processamento"))
            repetir = true;
        else if (erro == QLatin1String("whatsapp_nao_configurado"))
            repetir = false;
        else if (!tentar.isEmpty())
            repetir = tentar != QLatin1String("nao");
        else
            repetir = status == 0 || status == 429 || status >= 500;
        // The flag is only raised, never lowered: one channel to repeat keeps the whole notice
        // open, and the next automatic round skips the channels already accepted.
        if (repetir)
            tentarDeNovo = true;
        registrar(atual, c, false,
            textoDoErro(status, resposta, erroTexto)
                + (repetir ? QStringLiteral(" Tenta de novo depois.") : QString()),
            avisoId);
    }
    depois(&Executor::canal);
}

void iniciar(const QList<Pendente>& lista, AoTerminar aoTerminar, bool automatica)
{
    // The flag is set before returning, so a second call is refused even though the first step has
    // not run yet. The zero timer starts the work after the caller has finished.
    Interno::marcarRodando(true);
    auto* ex = new Executor(lista, std::move(aoTerminar), automatica);
    QTimer::singleShot(0, ex, [ex] { ex->proximo(); });
}

} // namespace

// Logs a failure to record and carries on: the notice may already have gone out, so the round does
// not stop for it. The address saved is the one of the channel used.
void registrar(const Pendente& p, const QString& canal, bool sucesso, const QString& detalhe,
    const QString& avisoId)
{
    QString erro;
    const qint64 id = DbLocal::novoId(QStringLiteral("avisos_log"), &erro);
    if (id < 1) {
        qWarning().noquote() << "[Avisos] registro não gravado:" << erro;
        return;
    }
    if (!Sql::executar(
            QStringLiteral("INSERT INTO avisos_log (id, data_hora, tipo, canal, "
                           "referencia, competencia, id_pessoa, destino, valor, sucesso, "
                           "detalhe, aviso_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {id, Relogio::agoraTexto(), p.tipo, canal, p.referencia, p.competencia, p.idPessoa,
                canal == QLatin1String("email") ? p.email : p.celular,
                Dinheiro::paraSql(p.valorCentavos), sucesso ? 1 : 0, detalhe, avisoId},
            &erro))
        qWarning().noquote() << "[Avisos] registro não gravado:" << erro;
}

// The order sets the priority: no answer at all, then the server's own message, then texts for
// known codes. The last resort shows the numbers, as in "código 400, x" for an error x.
QString textoDoErro(int status, const QJsonObject& resposta, const QString& erroTexto)
{
    if (status == 0)
        return LeituraHttp::textoDaFalha(
            status, erroTexto, QStringLiteral("o servidor do Vindara"));
    const QString mensagem = resposta.value(QStringLiteral("mensagem")).toString().trimmed();
    if (!mensagem.isEmpty())
        return mensagem;
    const QString erro = resposta.value(QStringLiteral("erro")).toString();
    if (status == 401 || erro == QLatin1String("token_ausente"))
        return QStringLiteral("Sem acesso ao serviço de avisos: o token da API não está neste "
                              "computador ou foi recusado. ")
            + CofreToken::ondeObterAcesso();
    if (erro == QLatin1String("whatsapp_nao_configurado"))
        return QStringLiteral(
            "O WhatsApp do Vindara ainda não está configurado no servidor (foi só o e-mail).");
    if (erro == QLatin1String("whatsapp_indisponivel"))
        return QStringLiteral("O WhatsApp está fora do ar agora; o envio é tentado de novo.");
    return QStringLiteral("O servidor recusou (código %1%2).")
        .arg(status)
        .arg(erro.isEmpty() ? QString() : QStringLiteral(", ") + erro);
}

QNetworkAccessManager* rede()
{
    // The application owns the manager and destroys it with its children. The guarded pointer then
    // becomes null instead of dangling.
    static QPointer<QNetworkAccessManager> r;
    if (!r)
        r = new QNetworkAccessManager(QCoreApplication::instance());
    return r;
}

void rodar(AoTerminar aoTerminar, bool ignorarHorario)
{
    // The callback runs inside this call when no round starts, so callers must be ready for it
    // before rodar returns.
    if (rodando() || !motivoBloqueio(ignorarHorario).isEmpty()) {
        if (aoTerminar)
            aoTerminar(0, 0);
        return;
    }
    QString erroLimpeza;
    // A failed cleanup does not stop the round, because canal ignores keys older than the same 24
    // hours.
    if (!Sql::executar(QStringLiteral("DELETE FROM avisos_enviando WHERE criado_em < ?"),
            {Interno::horasAtras(24)}, &erroLimpeza))
        qWarning().noquote() << "[Avisos] as marcas de envio antigas ficaram:" << erroLimpeza;
    bool lidos = false;
    const QList<Pendente> lista = pendentes(agora().date(), &lidos);
    if (!lidos)
        qWarning().noquote() << "[Avisos] a rodada parou: os avisos devidos não foram lidos";
    // A failed read and an empty list both report zeros; only the log tells them apart.
    if (!lidos || lista.isEmpty()) {
        if (aoTerminar)
            aoTerminar(0, 0);
        return;
    }
    iniciar(lista, std::move(aoTerminar), true);
}

void enviar(const QList<Pendente>& lista, AoTerminar aoTerminar)
{
    if (rodando() || lista.isEmpty() || !motivoBloqueio(true).isEmpty()) {
        if (aoTerminar)
            aoTerminar(0, 0);
        return;
    }
    // With false, channels already accepted are not skipped, so a notice chosen by hand goes again
    // on each of its channels.
    iniciar(lista, std::move(aoTerminar), false);
}

} // namespace Avisos
