#include "Anuncios.h"
#include "ApiHttp.h"
#include "Apoio.h"
#include "Bench.h"
#include "CfgApp.h"
#include "CofreToken.h"
#include "ComSimulador.h"
#include "DbLocal.h"
#include "EscritorioSintetico.h"
#include "OkExigido.h"
#include "Sql.h"
#include "Transacao.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QSqlQuery>

// Os anúncios: publicar um anúncio de 20 fotos no simulador (43 pedidos e a
// conferência) contra os mesmos pedidos crus; publicar de novo sem nada
// faltando (3 e a conferência); anotar o estado de 3.000 anúncios contra um
// UPDATE preparado numa transação; e a entrada de uma foto de 4000 × 3000
// contra uma leitura e uma codificação por tamanho.
namespace {

constexpr qint64 kImovel = 5;

std::unique_ptr<Simulador> sim;
std::unique_ptr<QNetworkAccessManager> rede;
QJsonObject estadoGrande;
QString fotoGrande;

bool abrirComSimulador(QString* erro)
{
    return ComSimulador::abrir(
        sim, rede, QStringLiteral("Vindara-bench"), [] { return QStringLiteral("tk-bench"); },
        erro);
}

void cru(const QByteArray& verbo, const QString& caminho, const QByteArray& corpo,
    const QByteArray& tipo);

// O imóvel com código do IBGE, a vitrine e 20 fotos de cores diferentes.
bool prepararPublicacao(const Bench::Parametros&, QString* erro)
{
    if (!abrirComSimulador(erro))
        return false;
    if (!Sql::executar(
            QStringLiteral("INSERT INTO imoveis (id, tipo, bairro, cidade, uf, cep) VALUES "
                           "(?, 'casa', 'Centro', 'Florianópolis', 'SC', '88010001')"),
            {kImovel}, erro))
        return false;
    CfgApp::gravar(QStringLiteral("anuncio_nome"), QStringLiteral("Imobiliária Bench"));
    CfgApp::gravar(QStringLiteral("anuncio_whatsapp"), QStringLiteral("48999990000"));
    CfgApp::gravar(QStringLiteral("anuncio_logo_enviado"), QStringLiteral("-"));
    Anuncios::Anuncio a = Anuncios::carregar(kImovel);
    if (!a.naoLido.isEmpty()) {
        *erro = QStringLiteral("o anúncio não foi lido: ") + a.naoLido;
        return false;
    }
    a.valor_aluguel = 250000;
    a.codigo_ibge = QStringLiteral("4205407");
    if (!Anuncios::salvar(a, erro))
        return false;
    const QString pasta = DbLocal::pastaDados() + QStringLiteral("/origem");
    QDir().mkpath(pasta);
    for (int i = 0; i < 20; ++i) {
        QImage im(1600, 1200, QImage::Format_RGB32);
        im.fill(QColor::fromHsv(i * 17, 160, 200));
        QPainter(&im).fillRect(100 + i * 10, 100, 600, 400, Qt::white);
        const QString caminho = pasta + QStringLiteral("/f%1.png").arg(i);
        if (!im.save(caminho) || Anuncios::importarFoto(kImovel, caminho, erro).isEmpty())
            return false;
    }
    // No programa, a rede e o id da instalação já estão de pé muito antes da
    // primeira publicação (os avisos, a sincronização): aqui também.
    ApiHttp::idInstalacao();
    cru("GET", QStringLiteral("/v1/anuncios"), {}, {});
    sim->limparPedidos();
    return true;
}

// Cada vez do começo, como a primeira: o site sem as fotos e as conexões com
// ele fechadas, para a operação e para a base (quem vai na frente não abre as
// conexões para o outro).
void esquecerFotosNoSite()
{
    sim->estado().remove(QStringLiteral("anuncios.fotos"));
    sim->estado().remove(QStringLiteral("anuncios.lista"));
    rede->clearConnectionCache();
}

// false (e o motivo em `erro`) quando a publicação não foi até o fim.
bool publicarAteOFim(QString* erro)
{
    QEventLoop laco;
    bool publicou = false;
    Anuncios::enviar(rede.get(), kImovel, QStringLiteral("publicado"),
        [&laco, &publicou, erro](bool ok, const QString& m) {
            publicou = ok;
            if (!ok)
                *erro = m;
            laco.quit();
        });
    laco.exec();
    return publicou;
}

void publicar()
{
    QString erro;
    if (!publicarAteOFim(&erro))
        Bench::falhar(QStringLiteral("a publicação falhou: ") + erro);
}

// Um pedido cru, com o token e a instalação, esperado até o fim.
void cru(const QByteArray& verbo, const QString& caminho, const QByteArray& corpo,
    const QByteArray& tipo)
{
    QNetworkRequest r(QUrl(sim->url() + caminho));
    r.setRawHeader("Authorization", "Bearer tk-bench");
    r.setRawHeader("X-Instalacao", "00000000-0000-0000-0000-000000000000");
    if (!tipo.isEmpty())
        r.setRawHeader("Content-Type", tipo);
    QEventLoop laco;
    QNetworkReply* resposta
        = verbo == "GET" ? rede->get(r) : rede->sendCustomRequest(r, verbo, corpo);
    QObject::connect(resposta, &QNetworkReply::finished, &laco, &QEventLoop::quit);
    laco.exec();
    resposta->readAll();
    resposta->deleteLater();
}

// Os mesmos pedidos da publicação, sem a cadeia: vitrine, estado, as fotos
// que faltam, o anúncio e a conferência.
void publicarCru(bool comFotos)
{
    const QByteArray json = "application/json";
    bool lida = false;
    QString erro;
    const Anuncios::Vitrine v = Anuncios::carregarVitrine(&lida, &erro);
    if (!lida) {
        Bench::falhar(QStringLiteral("a vitrine não foi lida: ") + erro);
        return;
    }
    cru("PUT", QStringLiteral("/v1/anuncios/config"),
        QJsonDocument(Anuncios::payloadVitrine(v)).toJson(), json);
    cru("GET", QStringLiteral("/v1/anuncios"), {}, {});
    const Anuncios::Anuncio a = Anuncios::carregar(kImovel);
    if (!a.naoLido.isEmpty()) {
        Bench::falhar(QStringLiteral("o anúncio não foi lido: ") + a.naoLido);
        return;
    }
    if (comFotos)
        for (const Anuncios::Foto& f : a.fotos)
            for (const bool g : {true, false}) {
                QFile arquivo(Anuncios::caminhoFoto(kImovel, f.id, g));
                arquivo.open(QIODevice::ReadOnly);
                cru("PUT",
                    QStringLiteral("/v1/anuncios/%1/fotos/%2?tamanho=%3")
                        .arg(kImovel)
                        .arg(f.id, g ? QStringLiteral("grande") : QStringLiteral("miniatura")),
                    arquivo.readAll(), "image/jpeg");
            }
    cru("PUT", QStringLiteral("/v1/anuncios/%1").arg(kImovel),
        QJsonDocument(Anuncios::payloadAnuncio(a, QStringLiteral("publicado"), OkExigido()))
            .toJson(),
        json);
    cru("GET", QStringLiteral("/v1/anuncios"), {}, {});
}

void limparRede()
{
    rede.reset();
    sim.reset();
    qunsetenv("VINDARA_API");
    EscritorioSintetico::fecharPadrao();
}

const bool publicacao = Bench::registrar({
    QStringLiteral("anúncios: publicar 20 fotos (43 pedidos e a conferência)"),
    prepararPublicacao,
    publicar,
    [] { publicarCru(true); },
    [] {
        esquecerFotosNoSite();
        sim->limparPedidos();
    },
    limparRede,
    QStringLiteral("até 1,3× os mesmos pedidos crus"),
});

const bool republicacao = Bench::registrar({
    QStringLiteral("anúncios: publicar de novo sem nada faltando (3 e a conferência)"),
    [](const Bench::Parametros& p, QString* erro) {
        return prepararPublicacao(p, erro) && publicarAteOFim(erro);
    },
    publicar,
    [] { publicarCru(false); },
    {},
    limparRede,
    QStringLiteral("os mesmos 4 pedidos dos crus (3 e a conferência), mais a anotação no banco"),
});

// 3.000 anúncios gravados e o estado do site de todos.
bool prepararEstado(const Bench::Parametros&, QString* erro)
{
    if (!DbLocal::abrir(erro))
        return false;
    Transacao t;
    QSqlQuery q;
    q.prepare(QStringLiteral("INSERT INTO anuncios (id_imovel, situacao) VALUES (?, 'publicado')"));
    QJsonArray anuncios;
    for (int i = 1; i <= 3000; ++i) {
        q.addBindValue(i);
        if (!q.exec()) {
            *erro = Sql::textoDoErro(q);
            return false;
        }
        anuncios.append(QJsonObject{{QStringLiteral("id_local"), i},
            {QStringLiteral("codigo"), QStringLiteral("V%1").arg(i)},
            {QStringLiteral("url"), QStringLiteral("https://site/V%1").arg(i)},
            {QStringLiteral("situacao_servidor"),
                i % 50 == 0 ? QStringLiteral("retirado_equipe") : QStringLiteral("publicado")},
            {QStringLiteral("no_portal"), i % 3 != 0},
            {QStringLiteral("motivo_fora_do_portal"),
                i % 3 == 0 ? QStringLiteral("sem_foto") : QString()},
            {QStringLiteral("retirado_motivo"), QStringLiteral("fotos_ruins")}});
    }
    estadoGrande = QJsonObject{{QStringLiteral("anuncios"), anuncios}};
    return t.confirmar();
}

// O mesmo UPDATE, preparado uma vez, numa transação, sem passar pelo JSON.
void estadoCru()
{
    Transacao t;
    QSqlQuery q;
    q.prepare(QStringLiteral("UPDATE anuncios SET codigo = ?, url = ?, situacao_servidor = ?, "
                             "no_portal = ?, motivo_fora_do_portal = ? WHERE id_imovel = ?"));
    for (int i = 1; i <= 3000; ++i) {
        const bool retirado = i % 50 == 0;
        q.addBindValue(QStringLiteral("V%1").arg(i));
        q.addBindValue(QStringLiteral("https://site/V%1").arg(i));
        q.addBindValue(retirado ? QStringLiteral("retirado_equipe") : QStringLiteral("publicado"));
        q.addBindValue(i % 3 != 0 ? 1 : 0);
        q.addBindValue(retirado ? QStringLiteral("fotos_ruins")
                : i % 3 == 0    ? QStringLiteral("sem_foto")
                                : QString());
        q.addBindValue(i);
        q.exec();
    }
    t.confirmar();
}

const bool estado = Bench::registrar({
    QStringLiteral("anúncios: anotar o estado de 3.000 anúncios"),
    prepararEstado,
    [] {
        QString erro;
        if (!Anuncios::gravarEstado(estadoGrande, &erro))
            qWarning() << "[Bench] estado não gravou:" << erro;
    },
    estadoCru,
    {},
    [] {
        estadoGrande = {};
        EscritorioSintetico::fecharPadrao();
    },
    QStringLiteral("até 1,5× o UPDATE preparado e abaixo de 300 ms"),
});

// Uma foto de câmera: 4000 × 3000, em degradê (comprime como foto de verdade).
bool prepararFoto(const Bench::Parametros&, QString* erro)
{
    if (!DbLocal::abrir(erro))
        return false;
    QImage im(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < im.height(); ++y) {
        auto* linha = reinterpret_cast<QRgb*>(im.scanLine(y));
        for (int x = 0; x < im.width(); ++x)
            linha[x] = qRgb(x * 255 / 4000, y * 255 / 3000, (x + y) % 256);
    }
    fotoGrande = DbLocal::pastaDados() + QStringLiteral("/camera.jpg");
    return im.save(fotoGrande, "jpg", 90);
}

void fotoCrua()
{
    QImageReader leitor(fotoGrande);
    leitor.setAutoTransform(true);
    const QImage im = leitor.read();
    for (const int lado : {1600, 480}) {
        QByteArray bytes;
        QBuffer b(&bytes);
        b.open(QIODevice::WriteOnly);
        QImageWriter w(&b, "jpg");
        w.setQuality(85);
        w.write(im.scaled(lado, lado, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
}

const bool foto = Bench::registrar({
    QStringLiteral("anúncios: pôr uma foto de 4000 × 3000"),
    prepararFoto,
    [] {
        QString erro;
        if (Anuncios::importarFoto(kImovel, fotoGrande, &erro).isEmpty())
            qWarning() << "[Bench] foto não entrou:" << erro;
    },
    fotoCrua,
    [] {
        if (!Sql::executar(QStringLiteral("DELETE FROM anuncio_fotos")))
            qWarning() << "[Bench] fotos não apagadas";
    },
    [] { EscritorioSintetico::fecharPadrao(); },
    QStringLiteral("até 1,5× uma leitura e uma codificação por tamanho, abaixo de 1 s"),
});

} // namespace
