/*
 * Measures how long it takes to fetch what a phone sent for an inspection, either 200 item entries
 * or 40 photos, from a simulated service. preparar opens the simulator, creates the inspection and
 * its session, and builds the service record with the encrypted entries, which it keeps in
 * g_registro. recomecar puts that record into the simulator and erases what an earlier fetch
 * stored, so it has to run before each receber. The floors, itensCrus and fotosCruas, work from
 * the same session and the same photo bytes. Asynchronous calls are made to block with a local
 * event loop.
 */
#include "Apoio.h"
#include "Bench.h"
#include "CofreToken.h"
#include "ComSimulador.h"
#include "DbLocal.h"
#include "EscritorioSintetico.h"
#include "Sql.h"
#include "VistoriaCampo.h"
#include "Vistorias.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>

// A vistoria pelo celular: 200 itens que vêm do serviço simulado contra 200
// GETs crus na mesma conexão e 200 aberturas AES-GCM; 40 fotos do celular
// contra Vistorias::adicionarFoto sozinha nos mesmos arquivos.
namespace {

constexpr qint64 kContrato = 8;
constexpr int kItens = 200;
constexpr int kFotos = 40;
// Both are filled by ComSimulador::abrir and released by fechar, the network manager before the
// simulator it talks to.
std::unique_ptr<Simulador> sim;
std::unique_ptr<QNetworkAccessManager> rede;
qint64 g_vistoria = 0, g_comodo = 0;
VistoriaCampo::Sessao g_sessao;
QVariantMap g_registro; // o estado da sessão no serviço com os envios, para repor
QStringList g_origens; // os JPEGs do celular em arquivos, para a base das fotos
// The same value is handed to ComSimulador::abrir and sent by obter, so the raw requests carry the
// same credential.
const QString token = QStringLiteral("tk-bench");

// Draws a repeatable pattern that varies with the seed, so each photo has its own bytes and enough
// detail to give JPEG real work. With seed 0, the pixel at x = 10, y = 10 gets v = 4 + 4 + 13 = 21
// and the colour (21, 147, 234).
QByteArray jpeg(int semente)
{
    QImage im(1200, 900, QImage::Format_RGB32);
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x) {
            const int v = (x * (3 + semente) / 7 + y * (5 + semente) / 11 + (x * y) % 29) % 256;
            im.setPixel(x, y, qRgb(v, (v * 7 + semente) % 256, 255 - v));
        }
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    im.save(&buf, "JPEG", 88);
    return b;
}

QString chaveDoEstado()
{
    return QStringLiteral("vistoria_campo/") + g_sessao.codigo;
}

// Um envio como a página do celular o deixa no serviço.
void porEnvio(QVariantMap& e, int seq, const QString& id, const QString& tipo, const QByteArray& t)
{
    // The label binds the encrypted bytes to the session code and the entry id. itensCrus has to
    // build the same label, or the decryption fails.
    const QByteArray env = VistoriaCampo::cifrar(
        g_sessao.chave, VistoriaCampo::rotuloArquivo(g_sessao.codigo, id), t);
    // toMap and toList return copies, so both containers must be inserted back into `e` after the
    // change. The digest in the entry is taken over the encrypted bytes, not the plain content.
    QVariantMap arquivos = e.value(QStringLiteral("arquivos")).toMap();
    arquivos.insert(id, env);
    QVariantList l = e.value(QStringLiteral("lancamentos")).toList();
    l << QVariantMap{{QStringLiteral("seq"), seq}, {QStringLiteral("id"), id},
        {QStringLiteral("tipo"), tipo}, {QStringLiteral("sha256"), VistoriaCampo::sha256Hex(env)}};
    e.insert(QStringLiteral("arquivos"), arquivos);
    e.insert(QStringLiteral("lancamentos"), l);
}

// With `fotos` true it prepares 40 photos and no items; otherwise 200 items and no photos. On
// failure it returns false, in most cases with the reason in `erro`.
bool preparar(bool fotos, QString* erro)
{
    if (!ComSimulador::abrir(
            sim, rede, QStringLiteral("Vindara"), [] { return token; }, erro))
        return false;
    if (!Sql::executar(
            QStringLiteral("INSERT INTO imoveis (id, tipo) VALUES (80, 'casa')"), {}, erro))
        return false;
    if (!Sql::executar(QStringLiteral("INSERT INTO contratos (id, id_imovel) VALUES (?, 80)"),
            {kContrato}, erro))
        return false;
    if (!Sql::executar(
            QStringLiteral("INSERT INTO vistorias (id, id_contrato, tipo, data) VALUES (1, "
                           "?, 'entrada', '2024-01-01')"),
            {kContrato}, erro))
        return false;
    g_vistoria = 1;
    g_comodo = Vistorias::adicionarComodo(g_vistoria, QStringLiteral("Sala"), false);
    QList<qint64> itens;
    for (int i = 0; i < (fotos ? 0 : kItens); ++i)
        itens << Vistorias::adicionarItem(g_comodo, QStringLiteral("Item %1").arg(i + 1));
    // Blocks until the session has been created. The callback has to arrive from within the loop,
    // since a quit issued before exec has no effect.
    QEventLoop laco;
    bool ok = false;
    VistoriaCampo::criar(g_vistoria, 7, [&](bool certo, const QString& e) {
        ok = certo;
        if (!certo)
            *erro = e;
        laco.quit();
    });
    laco.exec();
    if (!ok)
        return false;
    bool leu = false;
    g_sessao = VistoriaCampo::carregarSessao(g_vistoria, &leu);
    if (!leu) {
        *erro = VistoriaCampo::sessaoNaoLida();
        return false;
    }
    // This is a copy of the record that exists once the session has been created. The entries are
    // added to the copy alone and reach the simulator only when recomecar inserts g_registro.
    QVariantMap e = sim->estado().value(chaveDoEstado()).toMap();
    int seq = 0;
    if (fotos) {
        const QString pasta = DbLocal::pastaDados() + QStringLiteral("/origem");
        QDir().mkpath(pasta);
        for (int f = 0; f < kFotos; ++f) {
            const QByteArray b = jpeg(f);
            g_origens << pasta + QStringLiteral("/f%1.jpg").arg(f);
            QFile arq(g_origens.last());
            if (!arq.open(QIODevice::WriteOnly) || arq.write(b) != b.size())
                return false;
            const QString id = QStringLiteral("foto%1").arg(f);
            // Each photo takes two entries, first the file and then the data naming it through
            // `arquivo` and giving its room. Photo 0 uses seq 1 and 2, photo 39 uses 79 and 80.
            porEnvio(e, ++seq, id, QStringLiteral("foto"), b);
            porEnvio(e, ++seq, QStringLiteral("desc%1").arg(f), QStringLiteral("dados"),
                QJsonDocument(
                    QJsonObject{{QStringLiteral("tipo"), QStringLiteral("foto")},
                        {QStringLiteral("arquivo"), id}, {QStringLiteral("id_comodo"), g_comodo}})
                    .toJson(QJsonDocument::Compact));
        }
    } else {
        // One entry per item, seq 1 to 200, each pointing to an item created above. The ids
        // "item0" to "item199" are the ones itensCrus rebuilds.
        for (int i = 0; i < kItens; ++i)
            porEnvio(e, ++seq, QStringLiteral("item%1").arg(i), QStringLiteral("dados"),
                QJsonDocument(
                    QJsonObject{{QStringLiteral("tipo"), QStringLiteral("item")},
                        {QStringLiteral("id_comodo"), g_comodo},
                        {QStringLiteral("id_item"), itens.at(i)},
                        {QStringLiteral("estado"), QStringLiteral("bom")},
                        {QStringLiteral("observacao"), QStringLiteral("visto %1").arg(i)}})
                    .toJson(QJsonDocument::Compact));
    }
    g_registro = e;
    return true;
}

// Tudo como antes da busca: o registro no serviço, ultima_seq, as marcas do
// que já entrou (sem elas a busca pula tudo e não mede nada) e as fotos.
void recomecar()
{
    sim->estado().insert(chaveDoEstado(), g_registro);
    if (!Sql::executar(QStringLiteral("UPDATE vistoria_campo SET ultima_seq = 0")))
        qWarning() << "[Bench] ultima_seq não voltou a 0";
    if (!Sql::executar(QStringLiteral("DELETE FROM vistoria_campo_aplicadas"))
        || !Sql::executar(QStringLiteral("DELETE FROM vistoria_campo_recusadas")))
        qWarning() << "[Bench] as marcas do que já entrou não saíram";
    if (!Sql::executar(QStringLiteral("DELETE FROM vistoria_fotos")))
        qWarning() << "[Bench] fotos não apagadas";
    if (!Sql::executar(QStringLiteral("DELETE FROM vistoria_campo_fotos")))
        qWarning() << "[Bench] fotos do celular não apagadas";
    // Deleting the rows does not remove the image files, so the folder is emptied too. This also
    // undoes what fotosCruas stored.
    QDir pasta(Vistorias::pastaFotos(g_vistoria));
    for (const QString& f : pasta.entryList(QDir::Files))
        pasta.remove(f);
}

// Fetches and waits for the end. Only the count that `fotos` selects is compared with `esperado`;
// a mismatch fails the benchmark instead of timing a partial fetch.
void receber(int esperado, bool fotos)
{
    QEventLoop laco;
    VistoriaCampo::receber(
        g_vistoria, [&](bool ok, const VistoriaCampo::Recebido& r, const QString& e) {
            if (!ok || (fotos ? r.fotos : r.itens) != esperado)
                Bench::falhar(QStringLiteral("a busca do celular trouxe %1 itens e %2 fotos, "
                                             "não %3 (%4)")
                                  .arg(r.itens)
                                  .arg(r.fotos)
                                  .arg(esperado)
                                  .arg(ok ? QStringLiteral("ok") : e));
            laco.quit();
        });
    laco.exec();
}

// Makes one GET and waits for it, so the requests of itensCrus go strictly one after another. A
// network error is not reported here: the body then fails to decrypt and shows up in the count of
// opened files.
QByteArray obter(const QString& caminho)
{
    QNetworkRequest r(QUrl(sim->url() + caminho));
    r.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    r.setRawHeader("X-Instalacao", "00000000-0000-0000-0000-000000000000");
    QEventLoop laco;
    QNetworkReply* resposta = rede->get(r);
    // Connecting after the request is issued is in time, because finished is delivered once the
    // loop runs.
    QObject::connect(resposta, &QNetworkReply::finished, &laco, &QEventLoop::quit);
    laco.exec();
    const QByteArray lido = resposta->readAll();
    resposta->deleteLater();
    return lido;
}

// O piso dos itens: a página, os 200 arquivos crus, um por vez, e as 200 aberturas.
void itensCrus()
{
    obter(VistoriaCampo::caminhoDaSessao(
        g_sessao.codigo, QStringLiteral("/lancamentos?depois=0&limite=200")));
    int abertos = 0;
    for (int i = 0; i < kItens; ++i) {
        const QString id = QStringLiteral("item%1").arg(i);
        bool ok = false;
        VistoriaCampo::decifrar(g_sessao.chave, VistoriaCampo::rotuloArquivo(g_sessao.codigo, id),
            obter(
                VistoriaCampo::caminhoDaSessao(g_sessao.codigo, QStringLiteral("/arquivos/") + id)),
            &ok);
        // `ok` adds 1 or 0, so the total falls short of 200 if any file failed to arrive or to
        // open.
        abertos += ok;
    }
    if (abertos != kItens)
        qWarning() << "[Bench] abriram" << abertos;
}

// Reads the JPEG files that preparar wrote from the very bytes it encrypted, so both sides store
// the same 40 images.
void fotosCruas()
{
    for (const QString& o : g_origens)
        if (Vistorias::adicionarFoto(g_vistoria, g_comodo, o).isEmpty())
            qWarning() << "[Bench] a foto não entrou";
}

// The session is cleared first, while the simulator and the database are still open. g_origens
// must be emptied because preparar appends to it: a second preparation would otherwise leave 80
// paths for fotosCruas.
void fechar()
{
    VistoriaCampo::limpar(g_sessao.codigo, g_vistoria);
    rede.reset();
    sim.reset();
    g_origens.clear();
    qunsetenv("VINDARA_API");
    EscritorioSintetico::fecharPadrao();
}

// The flag given to preparar and the one given to receber must agree, since it decides both what
// is sent and which count is checked.
const bool registrado
    = Bench::registrar({QStringLiteral("vistorias: 200 itens do celular"),
          [](const Bench::Parametros&, QString* erro) { return preparar(false, erro); },
          [] { receber(kItens, false); }, itensCrus, recomecar, fechar,
          QStringLiteral("até 1,5× a página, os 200 GETs crus e as 200 aberturas AES-GCM")})
    && Bench::registrar({QStringLiteral("vistorias: 40 fotos do celular"),
        [](const Bench::Parametros&, QString* erro) { return preparar(true, erro); },
        [] { receber(kFotos, true); }, fotosCruas, recomecar, fechar,
        QStringLiteral("até 1,2× as 40 Vistorias::adicionarFoto")});

} // namespace
