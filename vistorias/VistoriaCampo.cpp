#include "VistoriaCampo.h"

#include "ApiHttp.h"
#include "Sql.h"
#include "Vistorias.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QSqlRecord>
#include <QUrl>

namespace VistoriaCampo {

namespace {

constexpr int limiteMs = 120000;
const QString semLink = QStringLiteral("Esta vistoria não está aberta no celular.");
bool g_recebendo = false;

QNetworkAccessManager* rede()
{
    static QNetworkAccessManager* r = new QNetworkAccessManager(QCoreApplication::instance());
    return r;
}

QString caminho(const QString& codigo, const QString& resto = {})
{
    return QStringLiteral("/v1/vistorias/campo/")
        + QString::fromLatin1(QUrl::toPercentEncoding(codigo)) + resto;
}

QString textoDoErro(int status, const QJsonObject& resposta, const QString& erro)
{
    const QString m = resposta.value(QStringLiteral("mensagem")).toString();
    if (!m.isEmpty())
        return m;
    if (status == 413)
        return QStringLiteral("O serviço recusou o pacote por ser grande demais.");
    if (status == 0)
        return QStringLiteral("O serviço da vistoria pelo celular não respondeu: %1").arg(erro);
    return QStringLiteral("O serviço da vistoria pelo celular respondeu %1. %2")
        .arg(status)
        .arg(erro)
        .trimmed();
}

void esquecer(qint64 idVistoria, const QString& codigo)
{
    Sql::executar(QStringLiteral("DELETE FROM vistoria_campo_ids WHERE codigo = ?"), {codigo});
    Sql::executar(QStringLiteral("DELETE FROM vistoria_campo_fotos WHERE codigo = ?"), {codigo});
    Sql::executar(QStringLiteral("DELETE FROM vistoria_campo WHERE id_vistoria = ?"), {idVistoria});
}

void pedir(const QByteArray& verbo, const QString& c, const QByteArray& corpo,
    const ApiHttp::CallbackBinario& cb)
{
    ApiHttp::requisitarBinario(rede(), verbo, c, corpo,
        {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")}}, cb, limiteMs);
}

} // namespace

Sessao carregarSessao(qint64 idVistoria)
{
    bool ok = false;
    const auto l
        = Sql::linhas(QStringLiteral("SELECT id_vistoria, codigo, chave, link_base, expira_em, "
                                     "ultima_seq FROM vistoria_campo WHERE id_vistoria = ?"),
            {idVistoria}, &ok);
    Sessao s;
    if (!ok || l.isEmpty())
        return s;
    s.existe = true;
    s.id_vistoria = l.first().value(0).toLongLong();
    s.codigo = l.first().value(1).toString();
    s.chave = l.first().value(2).toString();
    s.link_base = l.first().value(3).toString();
    s.expira_em = l.first().value(4).toString();
    s.ultima_seq = l.first().value(5).toLongLong();
    return s;
}

QString base64Url(const QByteArray& bytes)
{
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString link(const Sessao& s)
{
    return s.link_base + QLatin1Char('#') + base64Url(QByteArray::fromBase64(s.chave.toLatin1()));
}

bool recebendo()
{
    return g_recebendo;
}

QString resumo(const Recebido& r)
{
    QStringList partes;
    if (r.itens > 0)
        partes << QStringLiteral("%1 item(ns)").arg(r.itens);
    if (r.fotos > 0)
        partes << QStringLiteral("%1 foto(s)").arg(r.fotos);
    if (r.comodos > 0)
        partes << QStringLiteral("%1 cômodo(s) novo(s)").arg(r.comodos);
    if (r.cabecalho)
        partes << QStringLiteral("as leituras, as chaves ou as observações");
    if (partes.isEmpty())
        return QStringLiteral("Nada novo do celular.");
    QString t = QStringLiteral("Chegaram do celular: ") + partes.join(QStringLiteral(", "))
        + QLatin1Char('.');
    if (r.ilegiveis > 0)
        t += QStringLiteral(" %1 envio(s) não deu para ler.").arg(r.ilegiveis);
    return t;
}

void receber(qint64 idVistoria,
    const std::function<void(bool ok, const Recebido& r, const QString& erro)>& resposta)
{
    if (g_recebendo)
        return resposta(
            false, {}, QStringLiteral("Já estou buscando o que veio do celular. Espere um pouco."));
    const Sessao s = carregarSessao(idVistoria);
    if (!s.existe)
        return resposta(false, {}, semLink);
    g_recebendo = true;
    pedir("GET",
        caminho(s.codigo, QStringLiteral("/lancamentos?depois=%1&limite=200").arg(s.ultima_seq)),
        {},
        [idVistoria, resposta](
            int status, const QByteArray&, const QJsonObject& json, const QString& erro) {
            g_recebendo = false;
            if (status != 200)
                return resposta(false, {}, textoDoErro(status, json, erro));
            Recebido r;
            qint64 ultima = 0;
            for (const QJsonValue& v : json.value(QStringLiteral("lancamentos")).toArray()) {
                const QJsonObject l = v.toObject();
                ultima = qMax(ultima, qint64(l.value(QStringLiteral("seq")).toDouble()));
                const QString tipo = l.value(QStringLiteral("tipo")).toString();
                if (tipo == QLatin1String("item"))
                    ++r.itens;
                else if (tipo == QLatin1String("foto"))
                    ++r.fotos;
                else if (tipo == QLatin1String("comodo"))
                    ++r.comodos;
                else if (tipo == QLatin1String("cabecalho"))
                    r.cabecalho = true;
                else
                    ++r.ilegiveis;
            }
            if (ultima > 0)
                Sql::executar(
                    QStringLiteral("UPDATE vistoria_campo SET ultima_seq = MAX(ultima_seq, ?) "
                                   "WHERE id_vistoria = ?"),
                    {ultima, idVistoria});
            resposta(true, r, {});
        });
}

void situacao(qint64 idVistoria,
    const std::function<void(bool ok, const QString& abertoEm, int pendentes, const QString& erro)>&
        resposta)
{
    const Sessao s = carregarSessao(idVistoria);
    if (!s.existe)
        return resposta(false, {}, 0, semLink);
    pedir("GET", caminho(s.codigo), {},
        [idVistoria, s, resposta](
            int status, const QByteArray&, const QJsonObject& json, const QString& erro) {
            if (status == 404) {
                esquecer(idVistoria, s.codigo);
                return resposta(false, {}, 0, textoDoErro(status, json, erro));
            }
            if (status != 200)
                return resposta(false, {}, 0, textoDoErro(status, json, erro));
            Sql::executar(
                QStringLiteral("UPDATE vistoria_campo SET expira_em = ? WHERE id_vistoria = ?"),
                {json.value(QStringLiteral("expira_em")).toString(), idVistoria});
            resposta(true, json.value(QStringLiteral("aberto_em")).toString(),
                json.value(QStringLiteral("pendentes")).toInt(), {});
        });
}

void encerrar(qint64 idVistoria, const std::function<void(bool ok, const QString& erro)>& resposta)
{
    const Sessao s = carregarSessao(idVistoria);
    if (!s.existe)
        return resposta(true, {});
    pedir("DELETE", caminho(s.codigo), {},
        [idVistoria, s, resposta](
            int status, const QByteArray&, const QJsonObject& json, const QString& erro) {
            if (status != 200 && status != 204 && status != 404)
                return resposta(false, textoDoErro(status, json, erro));
            esquecer(idVistoria, s.codigo);
            resposta(true, {});
        });
}

void criar(
    qint64 idVistoria, int dias, const std::function<void(bool ok, const QString& erro)>& resposta)
{
    QByteArray chave(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(chave.begin(), chave.end());
    const QByteArray corpo
        = QJsonDocument(QJsonObject{{QStringLiteral("dias"), dias}}).toJson(QJsonDocument::Compact);
    pedir("POST", QStringLiteral("/v1/vistorias/campo"), corpo,
        [idVistoria, chave, resposta](
            int status, const QByteArray&, const QJsonObject& json, const QString& erro) {
            if (status != 201 && status != 200)
                return resposta(false, textoDoErro(status, json, erro));
            const QString codigo = json.value(QStringLiteral("codigo")).toString();
            const QString linkBase = json.value(QStringLiteral("link_base")).toString();
            if (codigo.isEmpty() || !linkBase.startsWith(QLatin1String("http")))
                return resposta(false, QStringLiteral("O serviço não mandou o link do celular."));
            QString e;
            if (!Sql::executar(
                    QStringLiteral("INSERT OR REPLACE INTO vistoria_campo (id_vistoria, codigo, "
                                   "chave, link_base, expira_em, criado_em, ultima_seq) VALUES "
                                   "(?, ?, ?, ?, ?, ?, 0)"),
                    {idVistoria, codigo, QString::fromLatin1(chave.toBase64()), linkBase,
                        json.value(QStringLiteral("expira_em")).toString(), Vistorias::agora()},
                    &e))
                return resposta(false, e);
            resposta(true, {});
        });
}

void atualizarPacote(
    qint64 idVistoria, const std::function<void(bool ok, const QString& erro)>& resposta)
{
    const Sessao s = carregarSessao(idVistoria);
    if (!s.existe)
        return resposta(false, semLink);
    pedir("PUT", caminho(s.codigo, QStringLiteral("/pacote")), QByteArrayLiteral("{}"),
        [resposta](int status, const QByteArray&, const QJsonObject& json, const QString& erro) {
            if (status != 204 && status != 200)
                return resposta(false, textoDoErro(status, json, erro));
            resposta(true, {});
        });
}

} // namespace VistoriaCampo
