#include "DbLocal.h"
#include "SyncRede.h"
#include "Usuarios.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <sodium.h>

// Pedidos de entrada de outros computadores e a lista de computadores da rede.
namespace {

constexpr int kLimiteMs = 120000;

} // namespace

// No máximo a cada 30 s depois de uma passada boa: os eventos em todo computador
// e, onde trabalha um administrador, os pedidos de entrada.
void SyncRede::conferirPedidos()
{
    const QDateTime momento = agora();
    if (m_ultimaConferencia.isValid() && m_ultimaConferencia.secsTo(momento) <= 29)
        return;
    conferirEventos();
    m_ultimaConferencia = momento;
    if (!Usuarios::ehAdministrador())
        return;
    ApiHttp::requisitarBinario(
        rede(), "GET", QStringLiteral("/v1/sync/pedidos"), QByteArray(), cabecalhos(),
        [this](int status, const QByteArray&, const QJsonObject& json, const QString&) {
            anunciarPedidos(status, json);
        },
        kLimiteMs);
}

void SyncRede::anunciarPedidos(int status, const QJsonObject& resposta)
{
    if (status != 200)
        return;
    const QJsonArray pedidos = resposta.value(QStringLiteral("pedidos")).toArray();
    for (const QJsonValue& v : pedidos) {
        const QJsonObject p = v.toObject();
        const QString id = p.value(QStringLiteral("pedido_id")).toVariant().toString();
        if (id.isEmpty() || m_pedidosAnunciados.contains(id))
            continue;
        m_pedidosAnunciados << id;
        const QByteArray chave = QByteArray::fromBase64(
            p.value(QStringLiteral("chave_publica")).toString().toLatin1());
        emit pedidoDeEntrada(id, p.value(QStringLiteral("nome")).toString(), chave, QString());
    }
}

void SyncRede::esquecerPedidoAnunciado(const QString& pedidoId)
{
    m_pedidosAnunciados.removeAll(pedidoId);
}

void SyncRede::aprovarPedido(const QString& pedidoId, const QByteArray& chavePublica, Fim fim)
{
    const QByteArray chave = chaveDosDados();
    if (chave.isEmpty() || chavePublica.size() != crypto_box_PUBLICKEYBYTES || sodium_init() < 0) {
        fim(false, QStringLiteral("Não consegui preparar a chave para o outro computador."));
        return;
    }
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
    ApiHttp::requisitarBinario(
        rede(), "POST",
        QStringLiteral("/v1/sync/pedidos/%1/aprovar")
            .arg(QString::fromLatin1(QUrl::toPercentEncoding(pedidoId))),
        corpoJson(corpo), comJson(cabecalhos()),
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
                fim(false, mensagemDoServidor(status, json, erro));
        },
        kLimiteMs);
}

void SyncRede::recusarPedido(const QString& pedidoId, Fim fim)
{
    ApiHttp::requisitarBinario(
        rede(), "POST",
        QStringLiteral("/v1/sync/pedidos/%1/recusar")
            .arg(QString::fromLatin1(QUrl::toPercentEncoding(pedidoId))),
        QByteArray(), cabecalhos(),
        [fim](int status, const QByteArray&, const QJsonObject& json, const QString& erro) {
            if (status == 200)
                fim(true, QStringLiteral("Pedido recusado."));
            else
                fim(false, mensagemDoServidor(status, json, erro));
        },
        kLimiteMs);
}

void SyncRede::listarComputadores(
    std::function<void(bool ok, const QJsonArray& computadores, const QString& erro)> fim)
{
    ApiHttp::requisitarBinario(
        rede(), "GET", QStringLiteral("/v1/sync/computadores"), QByteArray(), cabecalhos(),
        [fim](int status, const QByteArray&, const QJsonObject& json, const QString& erro) {
            if (status != 200) {
                fim(false, QJsonArray(), mensagemDoServidor(status, json, erro));
                return;
            }
            const QJsonArray lista = json.value(QStringLiteral("computadores")).toArray();
            const qint64 eu = DbLocal::computador();
            for (const QJsonValue& v : lista) {
                const QJsonObject c = v.toObject();
                if (c.value(QStringLiteral("computador")).toVariant().toLongLong() == eu)
                    gravarValorEstado(QStringLiteral("responsavel"),
                        c.value(QStringLiteral("responsavel")).toBool() ? QStringLiteral("1")
                                                                        : QStringLiteral("0"));
            }
            fim(true, lista, QString());
        },
        kLimiteMs);
}

void SyncRede::revogar(int computador, Fim fim)
{
    ApiHttp::requisitarBinario(
        rede(), "POST", QStringLiteral("/v1/sync/computadores/%1/revogar").arg(computador),
        QByteArray(), cabecalhos(),
        [fim, computador](
            int status, const QByteArray&, const QJsonObject& json, const QString& erro) {
            if (status == 200)
                fim(true, QStringLiteral("O computador %1 foi tirado da rede.").arg(computador));
            else
                fim(false, mensagemDoServidor(status, json, erro));
        },
        kLimiteMs);
}

void SyncRede::reativar(int computador, Fim fim)
{
    ApiHttp::requisitarBinario(
        rede(), "POST", QStringLiteral("/v1/sync/computadores/%1/reativar").arg(computador),
        QByteArray(), cabecalhos(),
        [fim, computador](
            int status, const QByteArray&, const QJsonObject& json, const QString& erro) {
            if (status == 200)
                fim(true,
                    QStringLiteral(
                        "O computador %1 foi reativado. Para voltar, ele pede para entrar de novo "
                        "(Configurações → Configurações → Usuários e rede → Entrar numa rede) e "
                        "alguém aqui aprova; o número continua o %1.")
                        .arg(computador));
            else
                fim(false, mensagemDoServidor(status, json, erro));
        },
        kLimiteMs);
}

void SyncRede::tornarResponsavel(int computador, bool forcar, Fim fim)
{
    QJsonObject corpo{{QStringLiteral("computador"), computador}};
    if (forcar)
        corpo.insert(QStringLiteral("forcar"), true);
    ApiHttp::requisitarBinario(
        rede(), "PUT", QStringLiteral("/v1/sync/responsavel"), corpoJson(corpo),
        comJson(cabecalhos()),
        [this, fim, computador](
            int status, const QByteArray&, const QJsonObject& json, const QString& erro) {
            if (status != 200) {
                fim(false, mensagemDoServidor(status, json, erro));
                return;
            }
            gravarValorEstado(QStringLiteral("responsavel"),
                computador == DbLocal::computador() ? QStringLiteral("1") : QStringLiteral("0"));
            emit mudou();
            fim(true,
                QStringLiteral("O computador %1 passou a ser o responsável.").arg(computador));
        },
        kLimiteMs);
}
