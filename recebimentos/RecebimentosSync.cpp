// A busca dos pagamentos, página por página.
#include "RecebimentosSync.h"

#include "CfgApp.h"
#include "OrvalisRecebimentos.h"
#include "PortaoDaRede.h"
#include "Relogio.h"
#include "Sql.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonArray>

namespace RecebimentosSync {

namespace {

const QString chaveCursor = QStringLiteral("recebimentos_desde");
const QString cursorInicial = QStringLiteral("2026-01-01T00:00:00.000Z");
// A page with at least this many payments suggests that more follow: 500 leads to another request,
// 499 ends the search.
constexpr int paginaCheia = 500;

// True from sincronizar until encerrar. Every path of a search has to end in encerrar, or no other
// search could start while the program runs.
bool& emAndamento()
{
    static bool b = false;
    return b;
}

void buscar(QNetworkAccessManager* rede, const QString& cursor, Contagem contagem);

void encerrar(const Contagem& contagem)
{
    emAndamento() = false;
    // The flag is already clear when the signal goes out, so a slot may start a new search.
    // Nothing is emitted when no payment was settled.
    if (contagem.quantidade > 0)
        emit notificador()->baixasFeitas(
            contagem.quantidade, contagem.algumaDeTeste, contagem.detalhes);
}

void lerPagina(QNetworkAccessManager* rede, const QString& cursor, Contagem contagem,
    const OrvalisRecebimentos::Resultado& r)
{
    if (!r.ok) {
        // A failure with status 0 ends the search without a log line; any other status is logged.
        if (r.status != 0)
            qWarning() << "[Recebimentos] buscar os pagamentos:" << r.mensagem;
        encerrar(contagem);
        return;
    }
    Pagina pagina;
    pagina.pagamentos = r.json.value(QStringLiteral("pagamentos")).toArray();
    pagina.cursor = cursor;
    pagina.proximo = r.json.value(QStringLiteral("proximo_desde")).toString();
    const bool cheia = pagina.pagamentos.size() >= paginaCheia;
    baixarPagina(pagina, std::move(contagem),
        [rede, cursor, cheia](Contagem contada, const FimDaPagina& fim) {
            // Goes on only if no payment failed, the page was full and the cursor moved. Without
            // the last test, a full page that left the cursor in place would be requested forever.
            if (!fim.falhou && cheia && fim.cursor != cursor) {
                buscar(rede, fim.cursor, std::move(contada));
                return;
            }
            encerrar(contada);
        });
}

// Asks for one page; lerPagina calls back here for the next, and contagem carries the totals
// along.
void buscar(QNetworkAccessManager* rede, const QString& cursor, Contagem contagem)
{
    OrvalisRecebimentos::buscarPagamentos(rede, cursor,
        [rede, cursor, contagem = std::move(contagem)](
            const OrvalisRecebimentos::Resultado& r) { lerPagina(rede, cursor, contagem, r); });
}

bool temLinha(const QString& sql, const QVariantList& valores = {})
{
    bool ok = false;
    QString erro;
    const bool tem = Sql::valor(sql, valores, &ok, &erro).isValid();
    // Sem ler, não há o que buscar agora; a próxima passada tenta de novo.
    if (!ok)
        qWarning().noquote() << "[Recebimentos] conferir se há trabalho:" << erro;
    return ok && tem;
}

} // namespace

Notificador* notificador()
{
    static Notificador unico;
    return &unico;
}

bool sincronizando()
{
    return emAndamento();
}

// Any one of three things justifies a search: an active linked account, an open charge known to
// the service, or a settled payment from the last 90 days. On 2025-04-01 the cutoff date is
// 2025-01-01.
bool haTrabalho()
{
    if (temLinha(QStringLiteral("SELECT 1 FROM contas_recebimento WHERE tipo = 'automatica' AND "
                                "conta_servidor <> '' AND ativo = 1 LIMIT 1")))
        return true;
    if (temLinha(QStringLiteral("SELECT 1 FROM recebimento_cobrancas WHERE status IN ('', "
                                "'ATIVA') AND cobranca_id <> '' LIMIT 1")))
        return true;
    const QString ha90dias
        = Relogio::agoraUtc().addDays(-90).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"))
        + QLatin1Char('Z');
    return temLinha(QStringLiteral("SELECT 1 FROM recebimento_pagamentos WHERE situacao = "
                                   "'baixado' AND pago_em >= ? LIMIT 1"),
        {ha90dias});
}

void sincronizar(QNetworkAccessManager* rede)
{
    // haTrabalho comes last because it queries the database; the conditions before it spare those
    // reads.
    if (!rede || emAndamento() || !PortaoDaRede::ehResponsavelOuSozinho() || !haTrabalho())
        return;
    bool lido = false;
    QString erro;
    QString cursor = CfgApp::ler(chaveCursor, QString(), &lido, &erro);
    // Sem a posição guardada, buscar do começo traria de novo o que já entrou.
    if (!lido) {
        qWarning().noquote() << "[Recebimentos] a busca parou: a posição não foi lida:" << erro;
        return;
    }
    // Raised before the request, so another call made while the answer is pending returns at once.
    emAndamento() = true;
    if (cursor.isEmpty())
        cursor = cursorInicial;
    buscar(rede, cursor, Contagem());
}

} // namespace RecebimentosSync
