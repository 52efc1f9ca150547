/*
 * Runs the network's membership from this computer: it finds and answers join requests, lists the
 * computers, revokes or reactivates them and changes the responsible one. Each operation sends one
 * HTTP request and reports through its callback. conferirPedidos is the repeated entry point: it
 * limits its own rate and hands the answer to anunciarPedidos, which emits a signal for request
 * ids not announced before. listarComputadores and tornarResponsavel also bring the locally stored
 * "responsavel" mark into line with the server. Callbacks that capture this need the object to be
 * alive when the answer arrives.
 */
#include "SyncRedeComputadores.h"

#include "DbLocal.h"
#include "SyncRedeEstado.h"
#include "Usuarios.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <sodium.h>

// Pedidos de entrada de outros computadores e a lista de computadores da rede.
namespace {

constexpr int kLimiteMs = 120000;

} // namespace

SyncRedeComputadores::SyncRedeComputadores(SyncRede& rede)
    : m_rede(rede)
{
}

// No máximo a cada 30 s depois de uma passada boa: os eventos em todo computador
// e, onde trabalha um administrador, os pedidos de entrada.
void SyncRedeComputadores::conferirPedidos()
{
    const QDateTime momento = m_rede.estado().agora();
    // secsTo drops the fraction, so 29.9 s counts as 29 and still waits, while 30 s goes through.
    // An invalid time, as before the first check, never waits.
    if (m_ultimaConferencia.isValid() && m_ultimaConferencia.secsTo(momento) <= 29)
        return;
    conferirEventos();
    // Set before the answer arrives, so a request that fails also waits for the next interval
    // instead of being repeated at once.
    m_ultimaConferencia = momento;
    if (!Usuarios::ehAdministrador())
        return;
    ApiHttp::requisitarBinario(
        m_rede.rede(), "GET", QStringLiteral("/v1/sync/pedidos"), QByteArray(), m_rede.cabecalhos(),
        [this](int status, const QByteArray&, const QJsonObject& json, const QString&) {
            anunciarPedidos(status, json);
        },
        kLimiteMs);
}

void SyncRedeComputadores::anunciarPedidos(int status, const QJsonObject& resposta)
{
    // A failed check is silent: nothing is marked as announced, so a later check can still
    // announce the same requests.
    if (status != 200)
        return;
    const QJsonArray pedidos = resposta.value(QStringLiteral("pedidos")).toArray();
    for (const QJsonValue& v : pedidos) {
        const QJsonObject p = v.toObject();
        // Going through QVariant accepts the id as a JSON number or as text: 12 and "12" both give
        // "12".
        const QString id = p.value(QStringLiteral("pedido_id")).toVariant().toString();
        if (id.isEmpty() || m_pedidosAnunciados.contains(id))
            continue;
        // Recorded before the signal, so a slot that leads back here does not announce the same id
        // again. The list is only in memory and starts empty with each new object.
        m_pedidosAnunciados << id;
        const QByteArray chave = QByteArray::fromBase64(
            p.value(QStringLiteral("chave_publica")).toString().toLatin1());
        emit m_rede.pedidoDeEntrada(
            id, p.value(QStringLiteral("nome")).toString(), chave, QString());
    }
}

void SyncRedeComputadores::esquecerPedidoAnunciado(const QString& pedidoId)
{
    // If the server still lists the request, the next check announces it again.
    m_pedidosAnunciados.removeAll(pedidoId);
}

void SyncRedeComputadores::aprovarPedido(
    const QString& pedidoId, const QByteArray& chavePublica, SyncRede::Fim fim)
{
    const QByteArray chave = SyncRede::chaveDosDados();
    // crypto_box_seal reads a fixed number of bytes from the public key pointer, so the size has
    // to match exactly before the call. sodium_init returns 1 when it was already initialised,
    // which is why only a negative value is a failure.
    if (chave.isEmpty() || chavePublica.size() != crypto_box_PUBLICKEYBYTES || sodium_init() < 0) {
        fim(false, QStringLiteral("Não consegui preparar a chave para o outro computador."));
        return;
    }
    // A sealed box is crypto_box_SEALBYTES (48) longer than its content, so a 32-byte key needs 80
    // bytes. Only the holder of the matching private key can open it, and concluirEntrada does
    // that on the other computer.
    QByteArray selada(crypto_box_SEALBYTES + chave.size(), '\0');
    if (crypto_box_seal(reinterpret_cast<unsigned char*>(selada.data()),
            reinterpret_cast<const unsigned char*>(chave.constData()), quint64(chave.size()),
            reinterpret_cast<const unsigned char*>(chavePublica.constData()))
        != 0) {
        fim(false, QStringLiteral("Não consegui preparar a chave para o outro computador."));
        return;
    }
    const QJsonObject corpo{
        {QStringLiteral("chave_embrulhada"), QString::fromLatin1(selada.toBase64())}};
    // The id becomes a path segment, so it is percent-encoded: a slash in it would otherwise
    // change the route, and "a/b" goes as "a%2Fb".
    ApiHttp::requisitarBinario(
        m_rede.rede(), "POST",
        QStringLiteral("/v1/sync/pedidos/%1/aprovar")
            .arg(QString::fromLatin1(QUrl::toPercentEncoding(pedidoId))),
        SyncRede::corpoJson(corpo), SyncRede::comJson(m_rede.cabecalhos()),
        [fim](int status, const QByteArray&, const QJsonObject& json, const QString& erro) {
            const QString e = json.value(QStringLiteral("erro")).toString();
            if (status == 200)
                fim(true,
                    QStringLiteral("Pronto: o computador entrou na rede (computador %1).")
                        .arg(json.value(QStringLiteral("computador")).toVariant().toLongLong()));
            else if (e == QLatin1String("expirado"))
                fim(false,
                    QStringLiteral("O pedido já expirou. Peça para o outro computador pedir "
                                   "de novo."));
            else if (e == QLatin1String("pedido_ja_decidido"))
                fim(false,
                    QStringLiteral("Esse pedido já foi respondido (em outro computador da "
                                   "rede)."));
            else if (e == QLatin1String("computador_revogado"))
                fim(false,
                    QStringLiteral("Esse computador tinha sido tirado da rede. Reative-o "
                                   "antes na lista de computadores."));
            else
                fim(false, SyncRede::mensagemDoServidor(status, json, erro));
        },
        kLimiteMs);
}

// Leaves the announced list alone, as aprovarPedido does. A request whose answer failed is
// therefore not announced again unless esquecerPedidoAnunciado is called for it.
void SyncRedeComputadores::recusarPedido(const QString& pedidoId, SyncRede::Fim fim)
{
    ApiHttp::requisitarBinario(
        m_rede.rede(), "POST",
        QStringLiteral("/v1/sync/pedidos/%1/recusar")
            .arg(QString::fromLatin1(QUrl::toPercentEncoding(pedidoId))),
        QByteArray(), m_rede.cabecalhos(),
        [fim](int status, const QByteArray&, const QJsonObject& json, const QString& erro) {
            if (status == 200)
                fim(true, QStringLiteral("Pedido recusado."));
            else
                fim(false, SyncRede::mensagemDoServidor(status, json, erro));
        },
        kLimiteMs);
}

void SyncRedeComputadores::listarComputadores(
    std::function<void(bool ok, const QJsonArray& computadores, const QString& erro)> fim)
{
    // Sem o número daqui, a marca de responsável não tem com quem comparar.
    bool lido = false;
    QString erroNumero;
    const qint64 eu = DbLocal::computador(&lido, &erroNumero);
    if (!lido) {
        fim(false, QJsonArray(), erroNumero);
        return;
    }
    ApiHttp::requisitarBinario(
        m_rede.rede(), "GET", QStringLiteral("/v1/sync/computadores"), QByteArray(),
        m_rede.cabecalhos(),
        [fim, eu](int status, const QByteArray&, const QJsonObject& json, const QString& erro) {
            if (status != 200) {
                fim(false, QJsonArray(), SyncRede::mensagemDoServidor(status, json, erro));
                return;
            }
            const QJsonArray lista = json.value(QStringLiteral("computadores")).toArray();
            // Only the row with this computer's number touches the stored mark. If eu is 3 and row
            // 3 has responsavel true, "1" is stored; if no row matches, the stored mark stays as
            // it was.
            for (const QJsonValue& v : lista) {
                const QJsonObject c = v.toObject();
                if (c.value(QStringLiteral("computador")).toVariant().toLongLong() == eu)
                    SyncRede::gravarValorEstado(QStringLiteral("responsavel"),
                        c.value(QStringLiteral("responsavel")).toBool() ? QStringLiteral("1")
                                                                        : QStringLiteral("0"));
            }
            fim(true, lista, QString());
        },
        kLimiteMs);
}

// Nothing is written locally, even when the number is this computer's own; the outcome goes only
// to fim.
void SyncRedeComputadores::revogar(int computador, SyncRede::Fim fim)
{
    ApiHttp::requisitarBinario(
        m_rede.rede(), "POST", QStringLiteral("/v1/sync/computadores/%1/revogar").arg(computador),
        QByteArray(), m_rede.cabecalhos(),
        [fim, computador](
            int status, const QByteArray&, const QJsonObject& json, const QString& erro) {
            if (status == 200)
                fim(true, QStringLiteral("O computador %1 foi tirado da rede.").arg(computador));
            else
                fim(false, SyncRede::mensagemDoServidor(status, json, erro));
        },
        kLimiteMs);
}

void SyncRedeComputadores::reativar(int computador, SyncRede::Fim fim)
{
    ApiHttp::requisitarBinario(
        m_rede.rede(), "POST", QStringLiteral("/v1/sync/computadores/%1/reativar").arg(computador),
        QByteArray(), m_rede.cabecalhos(),
        [fim, computador](
            int status, const QByteArray&, const QJsonObject& json, const QString& erro) {
            // A single arg call fills both %1 places with the same number.
            if (status == 200)
                fim(true,
                    QStringLiteral(
                        "O computador %1 foi reativado. Para voltar, ele pede para entrar de novo "
                        "(Configurações → Usuários e rede → Entrar numa rede) e "
                        "alguém aqui aprova; o número continua o %1.")
                        .arg(computador));
            else
                fim(false, SyncRede::mensagemDoServidor(status, json, erro));
        },
        kLimiteMs);
}

void SyncRedeComputadores::tornarResponsavel(int computador, bool forcar, SyncRede::Fim fim)
{
    // A troca só vai ao servidor com o número daqui lido: sem ele a marca de
    // responsável não se acerta depois.
    bool lido = false;
    QString erroNumero;
    const qint64 eu = DbLocal::computador(&lido, &erroNumero);
    if (!lido) {
        fim(false, erroNumero);
        return;
    }
    QJsonObject corpo{{QStringLiteral("computador"), computador}};
    // The field is sent only when true; without it the server receives a plain change.
    if (forcar)
        corpo.insert(QStringLiteral("forcar"), true);
    ApiHttp::requisitarBinario(
        m_rede.rede(), "PUT", QStringLiteral("/v1/sync/responsavel"), SyncRede::corpoJson(corpo),
        SyncRede::comJson(m_rede.cabecalhos()),
        [this, fim, computador, eu](
            int status, const QByteArray&, const QJsonObject& json, const QString& erro) {
            if (status != 200) {
                fim(false, SyncRede::mensagemDoServidor(status, json, erro));
                return;
            }
            // The mark says whether this computer is the one chosen: with eu 2 and computador 5 it
            // becomes "0". It is stored before mudou is emitted, so a slot that reads it gets the
            // new value.
            SyncRede::gravarValorEstado(QStringLiteral("responsavel"),
                computador == eu ? QStringLiteral("1") : QStringLiteral("0"));
            emit m_rede.mudou();
            fim(true,
                QStringLiteral("O computador %1 passou a ser o responsável.").arg(computador));
        },
        kLimiteMs);
}
