#pragma once

#include "ApiHttp.h"
#include "Apoio.h"
#include "ApoioBackup.h"
#include "BackupNuvem.h"
#include "Simulador.h"
#include "SyncRede.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <memory>

// Apoio dos testes da rede: o escritório do simulador com os números dos
// computadores já dados e um cliente cru para fazer o papel de outro computador.
namespace ApoioRede {

inline QString chaveEstado(const char* nome)
{
    return QStringLiteral("rede/") + ApoioBackup::idSistema + QLatin1Char('/')
        + QLatin1String(nome);
}

// Este processo fica com o número `aqui`; "inst-outro" com `outro`; o
// responsável é `responsavel`.
inline void registrar(Simulador& s, qint64 aqui, qint64 outro, qint64 responsavel)
{
    s.estado().insert(chaveEstado("computadores"),
        QVariantMap{{ApiHttp::idInstalacao(), aqui}, {QStringLiteral("inst-outro"), outro}});
    s.estado().insert(chaveEstado("responsavel"), responsavel);
}

// Este processo como o computador 1 do escritório do simulador: o cadastro com
// o token, a chave dos dados e o número do computador.
inline bool entrarComoComputador1(const QString& pastaDados, const QByteArray& chaveDados)
{
    ApoioBackup::configurarCofre(pastaDados);
    if (!ApoioBackup::criarCadastro())
        return false;
    CofreToken::invalidar();
    return Apoio::sql(QStringLiteral("UPDATE meu_cadastro SET backup_chave_dados = ?"),
               {QString::fromLatin1(chaveDados.toBase64())})
        && Apoio::sql(
            QStringLiteral("UPDATE sync_estado SET valor = '1' WHERE chave = 'computador'"));
}

// Uma passada inteira; devolve (ok, texto).
inline QPair<bool, QString> passada(int limiteMs = 30000)
{
    bool terminou = false, ok = false;
    QString texto;
    SyncRede::instancia()->sincronizar([&](bool o, const QString& t) {
        terminou = true;
        ok = o;
        texto = t;
    });
    if (!Apoio::esperar([&] { return terminou; }, limiteMs))
        return {false, QStringLiteral("a passada não terminou")};
    return {ok, texto};
}

// O simulador e um banco novo, com VINDARA_API e o cofre do token neles (sem token).
inline bool abrir(std::unique_ptr<Simulador>& sim, std::unique_ptr<Apoio::BancoTeste>& banco)
{
    sim = Apoio::iniciarSimulador();
    if (!sim)
        return false;
    qputenv("VINDARA_API", sim->url().toUtf8());
    banco = std::make_unique<Apoio::BancoTeste>();
    if (!banco->aberto()) {
        qWarning() << "banco:" << banco->erro();
        return false;
    }
    ApoioBackup::configurarCofre(banco->pasta().dados());
    CofreToken::definirToken(QString());
    return true;
}

// A rede de um computador só: o 1, "Recepção" ("inst-outro"), o responsável.
inline void redeDaRecepcao(Simulador& s)
{
    s.estado().insert(chaveEstado("computadores"), QVariantMap{{QStringLiteral("inst-outro"), 1}});
    s.estado().insert(chaveEstado("responsavel"), 1);
    s.estado().insert(chaveEstado("nomes"), QVariantMap{{QStringLiteral("1"), "Recepção"}});
}

struct Resposta
{
    int status = 0;
    QByteArray corpo;
    QJsonObject json() const { return QJsonDocument::fromJson(corpo).object(); }
};

// Um pedido do outro computador (instalação "inst-outro", número `computador`).
inline Resposta pedir(Simulador& s, const QByteArray& verbo, const QString& caminho,
    const QByteArray& corpo, qint64 computador, QList<QPair<QByteArray, QByteArray>> extras = {})
{
    QNetworkAccessManager rede;
    QNetworkRequest req(QUrl(s.url() + caminho));
    req.setRawHeader("Authorization", "Bearer " + ApoioBackup::tokenEscritorio.toUtf8());
    req.setRawHeader("X-Instalacao", "inst-outro");
    req.setRawHeader("X-Computador", QByteArray::number(computador));
    for (const auto& e : extras)
        req.setRawHeader(e.first, e.second);
    QNetworkReply* r = rede.sendCustomRequest(req, verbo, corpo);
    QEventLoop laco;
    QObject::connect(r, &QNetworkReply::finished, &laco, &QEventLoop::quit);
    QTimer::singleShot(20000, &laco, &QEventLoop::quit);
    laco.exec();
    Resposta resposta;
    resposta.status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    resposta.corpo = r->readAll();
    delete r;
    return resposta;
}

inline QByteArray sha(const QByteArray& dados)
{
    return QCryptographicHash::hash(dados, QCryptographicHash::Sha256).toHex();
}

// Manda um lote já cifrado como o outro computador; devolve o seq (0 se falhou).
inline qint64 mandarLote(Simulador& s, const QByteArray& cifrado, qint64 computador,
    const QByteArray& loteId, const QByteArray& digest = QByteArray())
{
    const Resposta r = pedir(s, "POST", QStringLiteral("/v1/sync/lotes"), cifrado, computador,
        {{"Content-Type", "application/octet-stream"}, {"X-Lote-Id", loteId},
            {"X-Lote-Sha256", digest.isEmpty() ? sha(cifrado) : digest}});
    return r.status == 200 ? r.json().value(QStringLiteral("seq")).toInteger() : 0;
}

// A chave dos dados selada para a chave pública de quem pediu (como na aprovação).
inline QByteArray selar(const QByteArray& chave, const QByteArray& publica)
{
    QByteArray selada(crypto_box_SEALBYTES + chave.size(), '\0');
    if (sodium_init() < 0 || publica.size() != crypto_box_PUBLICKEYBYTES
        || crypto_box_seal(reinterpret_cast<unsigned char*>(selada.data()),
               reinterpret_cast<const unsigned char*>(chave.constData()), quint64(chave.size()),
               reinterpret_cast<const unsigned char*>(publica.constData()))
            != 0)
        return QByteArray();
    return selada;
}

// A foto da rede feita deste banco (conexão padrão), mandada pelo computador 1
// de "inst-outro"; devolve o status da resposta.
inline int mandarFotoDaqui(Simulador& s, const QString& pasta, const QByteArray& chave)
{
    const QString copia = pasta + QStringLiteral("/copia-foto.db");
    QFile::remove(copia);
    if (!Apoio::sql(QStringLiteral("VACUUM INTO '%1'").arg(copia)))
        return 0;
    const QByteArray cifrada
        = ApoioBackup::cifrarReferencia(qCompress(ApoioBackup::ler(copia), 9), chave);
    return pedir(s, "POST", QStringLiteral("/v1/sync/fotos"), cifrada, 1,
        {{"X-Ate-Seq", "0"}, {"X-Conteudo-Sha256", sha(cifrada)}})
        .status;
}

// Liga o backup na nuvem deste banco (o cadastro com o token do escritório)
// com `senha`; devolve a chave de recuperação (vazia se falhou).
inline QByteArray ligarBackup(const QString& senha)
{
    if (!ApoioBackup::criarCadastro())
        return QByteArray();
    CofreToken::invalidar();
    QNetworkAccessManager nam;
    // Fora da pilha: uma resposta depois do limite não escreve num quadro que saiu.
    struct Fim
    {
        bool terminou = false;
        QByteArray recuperacao;
    };
    const auto fim = std::make_shared<Fim>();
    BackupNuvem::ativar(&nam, senha, [fim](bool ok, const QString& erro, const QByteArray& k) {
        if (!ok)
            qWarning() << "ativar falhou:" << erro;
        fim->recuperacao = k;
        fim->terminou = true;
    });
    // Ativar deriva a chave da senha (Argon2id de 256 MB): carregada, a máquina demora.
    if (!Apoio::esperar([&fim] { return fim->terminou; }, 120000))
        qWarning() << "ativar o backup: sem resposta em 120 s";
    return fim->recuperacao;
}

} // namespace ApoioRede
