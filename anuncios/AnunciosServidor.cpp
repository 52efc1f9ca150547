// As conversas curtas com o site: o estado dos anúncios, a retirada, o
// catálogo de modelos, a vinda das fotos publicadas e as mensagens de erro.
#include "Anuncios.h"
#include "AnunciosDesfecho.h"

#include "ApiHttp.h"
#include "CfgApp.h"
#include "LeitorImagem.h"
#include "LeituraHttp.h"
#include "Sql.h"
#include "Transacao.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSqlQuery>
#include <QUrl>

namespace Anuncios {

namespace {

// Talks to the site about the ads: copies their state to the local database, takes one down,
// refreshes the template catalogue, downloads photos missing on disk and turns error codes into
// sentences. The answer is checked first, then stored locally, and success is reported only after
// both. tirarDoAr, atualizarModelos and baixarFotos report through a Desfecho created with the
// network manager and a fallback result, while conferir calls its callback directly. Photos come
// one at a time, with a shared Descida passed from each finished request to the next.
constexpr int kLimiteFotoMs = 30000;
// Uma foto publicada tem no máximo alguns MB; o prazo vale além do tempo sem bytes.
constexpr LeituraHttp::Limites kLimitesFoto{qint64(16) << 20, 4 * kLimiteFotoMs};

// An answer without "erro" gives an empty string, which mensagemErro handles as having no code.
QString erroDe(const QJsonObject& r)
{
    return r.value(QStringLiteral("erro")).toString();
}

// Stands for one file, not one photo: a photo with both sizes missing makes two of these.
struct Baixa
{
    QString id; // id da foto
    bool grande = true;
};

// State of one download run, shared by its callbacks. feitas is both the number of files dealt
// with and the index of the next one in faltam, and falhas counts those among them that failed.
// total keeps the initial size of faltam for the messages.
struct Descida
{
    qint64 idImovel = 0;
    QString codigo;
    QList<Baixa> faltam;
    int total = 0;
    int feitas = 0;
    int falhas = 0;
    QPointer<QNetworkAccessManager> rede;
    std::shared_ptr<Desfecho> fim;
};

// One failed file is enough to report false, but the files that did come stay on disk, so a new
// baixarFotos asks only for the rest.
void terminarDescida(const std::shared_ptr<Descida>& d)
{
    if (d->falhas == 0)
        d->fim->dar(true, QStringLiteral("%1 arquivo(s) de foto baixado(s).").arg(d->total));
    else
        d->fim->dar(false,
            QStringLiteral("%1 de %2 arquivos não vieram (a foto não está publicada?).")
                .arg(d->falhas)
                .arg(d->total));
}

// Starts at most one request per call. The loop only goes round to skip ids that can't be
// requested; once a request is out the function returns, and the finished handler calls it again
// for the next file. When none is left, the run is closed.
void baixarProxima(const std::shared_ptr<Descida>& d)
{
    while (d->feitas < d->faltam.size()) {
        // With the network manager gone, the files not yet handled become failures: 2 done out of
        // 5, none failed, ends with falhas = 3 and feitas = 5.
        if (!d->rede) {
            d->falhas += int(d->faltam.size()) - d->feitas;
            d->feitas = int(d->faltam.size());
            break;
        }
        const Baixa b = d->faltam.at(d->feitas);
        const QString destino = caminhoFoto(d->idImovel, b.id, b.grande);
        if (destino.isEmpty()) { // id que não é de foto: nem se pede
            ++d->feitas;
            ++d->falhas;
            continue;
        }
        // The code is percent-encoded because it goes into the path of the address. b.id needs no
        // encoding step of its own: caminhoFoto has already refused ids that aren't valid.
        QNetworkRequest pedido(QUrl(urlDoSite() + QStringLiteral("/f/")
            + QString::fromLatin1(QUrl::toPercentEncoding(d->codigo)) + QLatin1Char('/') + b.id
            + (b.grande ? QStringLiteral("-g.jpg") : QStringLiteral("-m.jpg"))));
        pedido.setTransferTimeout(kLimiteFotoMs);
        QNetworkReply* r = d->rede->get(pedido);
        // Limits the body to 16 MiB and the whole download to 4 × 30000 ms, two minutes. The
        // transfer timeout alone wouldn't stop an answer that keeps trickling in.
        LeituraHttp::limitar(r, kLimitesFoto);
        // The reply is also the context object, so the connection ends with it. The captured d is
        // what keeps the run alive while a request is pending.
        QObject::connect(r, &QNetworkReply::finished, r, [r, d, b, destino] {
            r->deleteLater();
            const QByteArray corpo = LeituraHttp::corpo(r);
            bool bom = LeituraHttp::status(r) == 200 && !corpo.isEmpty();
            // O grande prova que é a foto: o id é o começo do SHA-256 dele.
            if (bom && b.grande)
                bom = idDaFoto(corpo) == b.id;
            // Nem o grande nem o pequeno ficam sem o cabeçalho conferido: um
            // arquivo que diz ter um tamanho enorme não chega ao disco.
            if (bom) {
                const LeitorImagem::Lida lida
                    = LeitorImagem::conferir(corpo, LeitorImagem::kFotoGuardada);
                if (lida.falha != LeitorImagem::Falha::Nenhuma) {
                    qWarning().noquote()
                        << "[Anuncios] foto do site recusada:" << b.id << lida.erro;
                    bom = false;
                }
            }
            // The order of the test matters: a body that failed a check is never handed to
            // gravarArquivo. A failed write counts the same as a failed download, and feitas
            // advances either way, or the same file would be requested forever.
            if (!bom || !gravarArquivo(destino, corpo))
                ++d->falhas;
            ++d->feitas;
            baixarProxima(d);
        });
        return;
    }
    terminarDescida(d);
}

} // namespace

// Applies the whole answer in one transaction; the first UPDATE that fails returns before it is
// confirmed. Only columns reported by the site are written, so situacao and alterado_em keep their
// local values. An id unknown here matches no row and isn't an error.
bool gravarEstado(const QJsonObject& resposta, QString* erro)
{
    Transacao t;
    if (!t.aberta()) {
        if (erro)
            *erro = t.erro();
        return false;
    }
    QSqlQuery q;
    // Linha que já está igual nem se escreve (nem vira mudança para a rede). Um
    // UPDATE simples pela chave, com os valores outra vez na condição: o UPDATE
    // ... FROM de uma subconsulta custava bem mais a cada linha.
    if (!q.prepare(QStringLiteral(
            "UPDATE anuncios SET codigo = ?, url = ?, situacao_servidor = ?, no_portal = ?, "
            "motivo_fora_do_portal = ? WHERE id_imovel = ? AND (codigo IS NOT ? OR url IS NOT ? "
            "OR situacao_servidor IS NOT ? OR no_portal IS NOT ? OR motivo_fora_do_portal IS "
            "NOT ?)"))) {
        if (erro)
            *erro = Sql::textoDoErro(q);
        return false;
    }
    for (const QJsonValue& v : resposta.value(QStringLiteral("anuncios")).toArray()) {
        const QJsonObject o = v.toObject();
        const QString situacao = o.value(QStringLiteral("situacao_servidor")).toString();
        // The reason comes from a different field of the answer when the situation is
        // "retirado_equipe", but both end up in the same column, motivo_fora_do_portal.
        const QString motivo = situacao == QLatin1String("retirado_equipe")
            ? o.value(QStringLiteral("retirado_motivo")).toString()
            : o.value(QStringLiteral("motivo_fora_do_portal")).toString();
        const QJsonValue id = o.value(QStringLiteral("id_local"));
        const QVariantList novos{o.value(QStringLiteral("codigo")).toString(),
            o.value(QStringLiteral("url")).toString(), situacao,
            o.value(QStringLiteral("no_portal")).toBool() ? 1 : 0, motivo};
        // The five new values are bound twice, around the id: placeholders 1 to 5 for SET, 6 for
        // the id, 7 to 11 for the comparison. The order of novos must therefore match both lists
        // in the UPDATE. IS NOT also compares NULL, where <> would give NULL and leave the row
        // out.
        for (const QVariant& v : novos)
            q.addBindValue(v);
        // id_local is accepted as text or as a number. Text keeps every digit of a 64-bit id,
        // while a number read as double is exact only up to 2^53.
        q.addBindValue(id.isString() ? id.toString().toLongLong() : qint64(id.toDouble()));
        for (const QVariant& v : novos)
            q.addBindValue(v);
        if (!q.exec()) {
            if (erro)
                *erro = Sql::textoDoErro(q);
            return false;
        }
    }
    if (!t.confirmar()) {
        if (erro)
            *erro = t.erro();
        return false;
    }
    return true;
}

// Success requires a 200 answer and the state stored here. The second value passed to the callback
// is cliente_liberado, and it is false in each failure. The callback may be empty; the state is
// stored all the same.
void conferir(QNetworkAccessManager* rede, RespostaConferir callback)
{
    ApiHttp::requisitar(rede, "GET", QStringLiteral("/v1/anuncios"), nullptr,
        [callback](int status, const QJsonObject& r, const QString& erroRede) {
            if (status != 200) {
                if (callback)
                    callback(false, false, mensagemErro(status, erroDe(r), erroRede));
                return;
            }
            QString erro;
            if (!gravarEstado(r, &erro)) {
                qWarning() << "[Anuncios] não anotou o estado dos anúncios:" << erro;
                if (callback)
                    callback(false, false,
                        QStringLiteral("Não consegui anotar neste computador o estado dos "
                                       "anúncios no site:\n")
                            + erro);
                return;
            }
            if (callback)
                callback(true, r.value(QStringLiteral("cliente_liberado")).toBool(), QString());
        });
}

// The site is asked first and the local row changes only afterwards, so a refused request leaves
// the ad recorded here as it was.
void tirarDoAr(QNetworkAccessManager* rede, qint64 idImovel, Resposta callback)
{
    auto fim = Desfecho::criar(
        rede, std::move(callback), [] { return std::pair(false, QStringLiteral("Cancelado.")); });
    ApiHttp::requisitar(rede, "DELETE", QStringLiteral("/v1/anuncios/%1").arg(idImovel), nullptr,
        [fim, idImovel](int status, const QJsonObject& r, const QString& erroRede) {
            // 404 counts as done, since an ad that isn't there is already off the site. This also
            // lets the command be repeated when the removal worked but the local UPDATE failed, as
            // the message further down asks.
            if (status != 200 && status != 204 && status != 404) {
                fim->dar(false, mensagemErro(status, erroDe(r), erroRede));
                return;
            }
            QString erro;
            // Clears only what belongs to the publication; texts, prices and photos stay. Back in
            // 'rascunho', the ad can also be deleted with excluir.
            if (!Sql::executar(QStringLiteral("UPDATE anuncios SET situacao = 'rascunho', "
                                              "codigo = '', url = '', situacao_servidor = '', "
                                              "no_portal = 0, motivo_fora_do_portal = '', "
                                              "enviado_em = '' WHERE id_imovel = ?"),
                    {idImovel}, &erro)) {
                fim->dar(false,
                    QStringLiteral("O anúncio saiu do site, mas este computador não anotou: "
                                   "tire do ar de novo.\n")
                        + erro);
                return;
            }
            fim->dar(true,
                QStringLiteral("Anúncio tirado do ar. Os dados e as fotos continuam aqui, para "
                               "publicar de novo quando quiser."));
        });
}

void atualizarModelos(QNetworkAccessManager* rede, Resposta callback)
{
    auto fim = Desfecho::criar(
        rede, std::move(callback), [] { return std::pair(false, QStringLiteral("Cancelado.")); });
    ApiHttp::requisitar(rede, "GET", QStringLiteral("/v1/anuncios/modelos"), nullptr,
        [fim](int status, const QJsonObject& r, const QString& erroRede) {
            if (status != 200) {
                fim->dar(false, mensagemErro(status, erroDe(r), erroRede));
                return;
            }
            const QJsonArray modelos = r.value(QStringLiteral("modelos")).toArray();
            // An empty list is refused before anything is written, so it can't replace a catalogue
            // already stored.
            if (modelos.isEmpty()) {
                fim->dar(false, QStringLiteral("O servidor não mandou nenhum modelo."));
                return;
            }
            // The version may come as a number or as text and is compared as text: the number 12
            // becomes "12".
            const QJsonValue v = r.value(QStringLiteral("versao"));
            const QString versao = v.isDouble() ? QString::number(v.toDouble()) : v.toString();
            // Sem a versão guardada lida, guarda o catálogo que veio.
            bool lida = false;
            if (versao != CfgApp::ler(QStringLiteral("anuncio_modelos_versao"), QString(), &lida)
                || !lida) {
                QString erro;
                // O catálogo antes da versão: uma falha no meio faz pedir de novo.
                if (!CfgApp::gravar(QStringLiteral("anuncio_modelos_json"),
                        QString::fromUtf8(QJsonDocument(modelos).toJson(QJsonDocument::Compact)),
                        &erro)
                    || !CfgApp::gravar(QStringLiteral("anuncio_modelos_versao"), versao, &erro)) {
                    fim->dar(false, QStringLiteral("Não consegui guardar os modelos:\n") + erro);
                    return;
                }
            }
            fim->dar(true, QString());
        });
}

// Lists the files missing on disk and starts the run. fim is created before the checks, so each
// early exit reports through it as well.
void baixarFotos(QNetworkAccessManager* rede, qint64 idImovel, Resposta callback)
{
    const Anuncio a = carregar(idImovel);
    auto d = std::make_shared<Descida>();
    d->idImovel = idImovel;
    d->codigo = a.codigo;
    d->rede = rede;
    for (const Foto& f : a.fotos)
        for (const bool grande : {true, false}) {
            const QString caminho = caminhoFoto(idImovel, f.id, grande);
            // An id without a valid path also enters the list; baixarProxima then counts it as a
            // failure without asking the site for it.
            if (caminho.isEmpty() || !QFile::exists(caminho))
                d->faltam.append({f.id, grande});
        }
    d->total = int(d->faltam.size());
    // A rede sumiu no meio: o que não veio conta como falha.
    // (O laço d -> fim -> d se desfaz quando o desfecho é dado.)
    d->fim = Desfecho::criar(rede, std::move(callback), [d] {
        // Adds what was still waiting to what had already failed: of 5 files, with 3 done and 1 of
        // them failed, 1 + 5 - 3 gives 3.
        const int falhas = d->falhas + int(d->faltam.size()) - d->feitas;
        return std::pair(false,
            QStringLiteral("%1 de %2 arquivos não vieram (a foto não está publicada?).")
                .arg(falhas)
                .arg(d->total));
    });
    // Has to come before the test for an empty list: when the photos couldn't be read, faltam is
    // empty too, and the user would be told that all of them are already here.
    if (!a.naoLido.isEmpty()) {
        d->fim->dar(false,
            naoLidoNaFrase(
                QStringLiteral("Não foi possível ler o anúncio inteiro; nenhuma foto foi baixada."),
                a.naoLido));
        return;
    }
    if (d->faltam.isEmpty()) {
        d->fim->dar(true, QStringLiteral("Todas as fotos já estão neste computador."));
        return;
    }
    // The code is part of each photo's address, so without it there is nothing to request.
    if (a.codigo.isEmpty()) {
        d->fim->dar(false,
            QStringLiteral(
                "Este anúncio não está no site (sem código): não há fotos para baixar."));
        return;
    }
    QDir().mkpath(pastaFotos(idImovel));
    baixarProxima(d);
}

// The order of the tests decides the text: no answer at all, then the known codes, then the
// status, and last a general sentence with whatever is left.
QString mensagemErro(int status, const QString& codigo, const QString& erroRede)
{
    if (status == 0)
        return LeituraHttp::textoDaFalha(status, erroRede, QStringLiteral("o servidor do Vindara"));
    static const QStringList recusasDeFoto
        = {QStringLiteral("foto_com_metadados"), QStringLiteral("nao_e_jpeg"),
            QStringLiteral("foto_grande"), QStringLiteral("foto_id_diferente")};
    if (recusasDeFoto.contains(codigo))
        return QStringLiteral(
            "O servidor recusou uma foto (%1). Tire a foto do anúncio e ponha de novo.")
            .arg(codigo);
    if (codigo == QLatin1String("sem_config"))
        return QStringLiteral("O site ainda não tem a vitrine da imobiliária. Confira os dados "
                              "em Vitrine... e publique de novo.");
    if (codigo == QLatin1String("foto_desconhecida"))
        return QStringLiteral("O site não recebeu todas as fotos. Clique em Publicar de novo (as "
                              "que faltam vão primeiro).");
    if (codigo == QLatin1String("dominio_em_uso"))
        return QStringLiteral("Este domínio próprio já está na vitrine de outra imobiliária. "
                              "Confira o domínio em Vitrine... (ou deixe em branco).");
    if (codigo == QLatin1String("destaques_demais"))
        return QStringLiteral("A vitrine já tem 6 anúncios em destaque (o máximo). Tire o "
                              "destaque de algum e publique de novo.");
    if (codigo == QLatin1String("dados_invalidos"))
        return QStringLiteral("O servidor recusou algum dado do anúncio. Confira o título, os "
                              "valores, a cidade e o CEP do imóvel.");
    // Placed after the codes so that a 404 carrying a known code gets that code's more exact
    // sentence.
    if (status == 404)
        return QStringLiteral("O servidor ainda não aceita anúncios (a parte do site está sendo "
                              "feita). Tente mais tarde.");
    if (status == 401 || status == 403)
        return QStringLiteral("O servidor não aceitou (%1).")
            .arg(codigo.isEmpty() ? QString::number(status) : codigo);
    // Status 500 without a code gives "Não deu certo (500)."; with a code, a comma and the code
    // follow the number.
    return QStringLiteral("Não deu certo (%1%2).")
        .arg(status)
        .arg(codigo.isEmpty() ? QString() : QStringLiteral(", ") + codigo);
}

} // namespace Anuncios
