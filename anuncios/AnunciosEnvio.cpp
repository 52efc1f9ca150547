// A publicação de um anúncio: vitrine, código do município, o que o site já
// tem, as fotos que faltam, a foto do corretor, o anúncio e o estado de volta.
#include "Anuncios.h"
#include "AnunciosDesfecho.h"

#include "ApiHttp.h"
#include "Cep.h"
#include "Dinheiro.h"
#include "Imoveis.h"
#include "LeitorImagem.h"
#include "Relogio.h"
#include "Sql.h"
#include "Texto.h"

#include <QColor>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QSet>
#include <QSqlQuery>
#include <cmath>

namespace Anuncios {

namespace {

// 200 * 1024 bytes, the most that fotoDoCorretor lets a JPEG have.
constexpr int kBytesCorretor = 204800;

// One file still to upload. A photo has two files, so one that the site lacks in both sizes takes
// two entries.
struct Subida
{
    QString id;
    bool grande = true;
};

// O estado de uma publicação, dividido pelos passos. Nenhum passo guarda a si
// mesmo: cada resposta chama o próximo com este estado.
struct Cadeia
{
    // Becomes null when the network object is destroyed, so a step must test it again before each
    // new request.
    QPointer<QNetworkAccessManager> rede;
    qint64 idImovel = 0;
    QString situacao;
    std::shared_ptr<Desfecho> fim;
    QList<Subida> subir;
    QString enviadoEm;
    qint64 idCorretor = 0;
    // Filled by planejar and held here until passo sends it, so the bytes uploaded are the same
    // ones whose digest was compared.
    QByteArray fotoCorretor;
    int acaoCorretor = 0; // 0 nada, 1 mandar a foto, 2 tirar a do site
    bool anotado = false; // o computador já anotou a publicação
    bool dentro = false; // ainda dentro de enviar(): a resposta espera ele voltar
};
using CadeiaPtr = std::shared_ptr<Cadeia>;

QString erroDe(const QJsonObject& r)
{
    return r.value(QStringLiteral("erro")).toString();
}

// Sem token o cliente responde na hora, ainda dentro de enviar().
void falhar(const CadeiaPtr& c, const QString& m)
{
    // While dentro is true the failure is queued for the event loop, which keeps the promise that
    // the callback runs after enviar has returned. Later replies can end the chain at once.
    if (c->dentro)
        c->fim->darDepois(false, m);
    else
        c->fim->dar(false, m);
}

void falharPorResposta(const CadeiaPtr& c, int status, const QJsonObject& r, const QString& rede)
{
    falhar(c, mensagemErro(status, erroDe(r), rede));
}

QString naoLeu(const QString& oQue, const QString& erro)
{
    return QStringLiteral(
        "Não foi possível ler %1; o anúncio não foi enviado. Tente de novo.\n(%2)")
        .arg(oQue, erro);
}

QString naoLeuOImovel(const QString& erro)
{
    return naoLeu(QStringLiteral("o cadastro do imóvel"), erro);
}

// O anúncio lido em parte não vai: iria com os padrões no lugar do que falhou.
QString naoLeuOAnuncio(const Anuncio& a)
{
    return naoLeu(QStringLiteral("o anúncio inteiro"), a.naoLido);
}

// Responde uma vez só com o código do IBGE do município (vazio: não achou);
// `naoLeu` em vez dele quando o CEP do imóvel não foi lido.
void garantirIbge(QNetworkAccessManager* rede, qint64 idImovel, std::function<void(QString)> pronto,
    const std::function<void(QString)>& naoLeu)
{
    // Tries the code already stored with the advert and turns to the CEP only when that is not 7
    // characters long. A failed read here is not fatal: it just leads to the CEP search.
    bool ok = false;
    const QString guardado = Sql::valor(
        QStringLiteral("SELECT codigo_ibge FROM anuncios WHERE id_imovel = ?"), {idImovel}, &ok)
                                 .toString();
    if (ok && guardado.size() == 7) {
        pronto(guardado);
        return;
    }
    bool leu = false;
    QString motivo;
    const QString cep = Texto::soDigitos(lerImovel(idImovel, &leu, &motivo).cep);
    if (!leu) {
        naoLeu(motivo);
        return;
    }
    // An unusable CEP answers with an empty code, not through naoLeu: the property was read, and
    // depoisDoIbge then asks the user to check the CEP.
    if (cep.size() != 8 || !rede) {
        pronto(QString());
        return;
    }
    // The search and the timer both hold this flag. Whichever runs first swaps it to true and
    // answers; the other sees true and returns, so pronto runs once at most.
    auto feito = std::make_shared<bool>(false);
    // The function is shared because both lambdas below may have to call it. The timer has rede as
    // its context and dies with it; in that case the Desfecho gives the outcome.
    auto uma = std::make_shared<std::function<void(QString)>>(std::move(pronto));
    // A busca sempre responde; o relógio só guarda contra uma que nunca volte.
    QTimer::singleShot(Cep::limiteMs(), rede, [feito, uma] {
        if (std::exchange(*feito, true))
            return;
        (*uma)(QString());
    });
    Cep::buscar(rede, cep, [feito, uma, idImovel](const Cep::Resposta& r) {
        if (std::exchange(*feito, true))
            return;
        const QString ibge = r.situacao == Cep::Situacao::Achou
            ? r.endereco.value(QStringLiteral("ibge")).toString()
            : QString();
        // A result of any other length counts as not found and is not stored, so a bad code never
        // replaces what the row holds.
        if (ibge.size() != 7) {
            (*uma)(QString());
            return;
        }
        // Storing the code saves the search on the next publication. A failed write is only logged
        // and the code is still handed on.
        QString erro;
        if (!Sql::executar(
                QStringLiteral("UPDATE anuncios SET codigo_ibge = ? WHERE id_imovel = ?"),
                {ibge, idImovel}, &erro))
            qWarning() << "[Anuncios] não guardou o código do IBGE:" << erro;
        (*uma)(ibge);
    });
}

// `tamanho` names the boolean field to test, so the two sizes are counted apart: a photo whose
// "grande" is true and "miniatura" false enters one set and not the other.
QSet<QString> idsNoSite(const QJsonArray& fotos, const char* tamanho)
{
    QSet<QString> r;
    for (const QJsonValue& v : fotos)
        if (v.toObject().value(QLatin1String(tamanho)).toBool())
            r.insert(v.toObject().value(QStringLiteral("id")).toString());
    return r;
}

qint64 idLocal(const QJsonObject& o)
{
    // The id is accepted as text or as a number. JSON numbers pass through double, exact up to
    // 2^53; a missing field gives 0.
    const QJsonValue v = o.value(QStringLiteral("id_local"));
    return v.isString() ? v.toString().toLongLong() : qint64(v.toDouble());
}

// O que o site já tem: as fotos que faltam subir e o que fazer da do corretor.
// false (e a publicação parada com o motivo) quando algo não foi lido.
bool planejar(const CadeiaPtr& c, const Anuncio& a, const QJsonObject& estado)
{
    if (!a.naoLido.isEmpty()) {
        falhar(c, naoLeuOAnuncio(a));
        return false;
    }
    // Stays empty when the site has no entry for this property, and then each photo is queued in
    // both sizes.
    QJsonArray fotosNoSite;
    for (const QJsonValue& v : estado.value(QStringLiteral("anuncios")).toArray())
        if (idLocal(v.toObject()) == c->idImovel)
            fotosNoSite = v.toObject().value(QStringLiteral("fotos")).toArray();
    const QSet<QString> grandes = idsNoSite(fotosNoSite, "grande");
    const QSet<QString> pequenas = idsNoSite(fotosNoSite, "miniatura");
    // The order follows the advert, large before small. With three photos and only the large file
    // of the first on the site, five uploads are queued: one small, then two pairs.
    for (const Foto& f : a.fotos) {
        if (!grandes.contains(f.id))
            c->subir.append({f.id, true});
        if (!pequenas.contains(f.id))
            c->subir.append({f.id, false});
    }

    c->idCorretor = a.id_corretor;
    bool siteTem = false;
    QString digestDoSite;
    for (const QJsonValue& v : estado.value(QStringLiteral("corretores_com_foto")).toArray()) {
        const QJsonObject o = v.toObject();
        const QJsonValue id = o.value(QStringLiteral("id_pessoa"));
        const qint64 pessoa = id.isString() ? id.toString().toLongLong() : qint64(id.toDouble());
        if (c->idCorretor > 0 && pessoa == c->idCorretor) {
            siteTem = true;
            // Lowercased because toHex below writes lowercase digits and the comparison is by
            // exact text.
            digestDoSite = o.value(QStringLiteral("sha256")).toString().toLower();
        }
    }
    // Without an agent acaoCorretor stays 0, so no photo is sent and none is removed.
    if (c->idCorretor <= 0)
        return true;
    bool leu = false;
    QString erro;
    c->fotoCorretor = fotoDoCorretor(c->idCorretor, &leu, &erro);
    // Sem a foto lida, o site tiraria a que tem ou ficaria com uma velha.
    if (!leu) {
        falhar(c, naoLeu(QStringLiteral("a foto do corretor"), erro));
        return false;
    }
    // With a photo here, an equal digest means nothing to do, while a different or absent one
    // means upload. With no photo here, the site's copy is removed if there is one. This is why an
    // unread photo must not pass as an empty one.
    if (!c->fotoCorretor.isEmpty()) {
        const QString digest = QString::fromLatin1(
            QCryptographicHash::hash(c->fotoCorretor, QCryptographicHash::Sha256).toHex());
        c->acaoCorretor = siteTem && digest == digestDoSite ? 0 : 1;
    } else {
        c->acaoCorretor = siteTem ? 2 : 0;
    }
    return true;
}

void anotar(const CadeiaPtr& c, const QJsonObject& r)
{
    QString erro;
    // An UPDATE that matches no row still succeeds, for instance if the advert was deleted during
    // the uploads. Asking for exactly one row turns that case into a failure the user hears about.
    int linhas = 0;
    const bool gravou
        = Sql::executar(QStringLiteral("UPDATE anuncios SET situacao = ?, codigo = "
                                       "?, url = ?, enviado_em = ? WHERE id_imovel = ?"),
            {c->situacao, r.value(QStringLiteral("codigo")).toString(),
                r.value(QStringLiteral("url")).toString(), c->enviadoEm, c->idImovel},
            &erro, &linhas);
    if (!gravou || linhas != 1) {
        qWarning() << "[Anuncios] o site aceitou o anúncio" << c->idImovel
                   << "mas a anotação falhou:" << erro;
        c->fim->dar(false,
            QStringLiteral("O site já tem o anúncio, mas este computador não conseguiu anotar "
                           "isso. Publique de novo.")
                + (erro.isEmpty() ? QString() : QStringLiteral("\n(") + erro + QLatin1Char(')')));
        return;
    }
    // Must be set before conferir starts: if the network object is destroyed during that request,
    // the function given to Desfecho reads this flag and reports success instead of "Cancelado.".
    c->anotado = true;
    const QString feito = c->situacao == QLatin1String("pausado")
        ? QStringLiteral("Anúncio pausado: saiu das vitrines.")
        : QStringLiteral("Anúncio publicado.");
    if (!c->rede) {
        c->fim->dar(true, QString());
        return;
    }
    // The result of conferir is ignored on purpose: the advert is already accepted and recorded,
    // so failing to read the state back does not make the publication a failure.
    conferir(c->rede, [c, feito](bool, bool, const QString&) { c->fim->dar(true, feito); });
}

// Sends one request per call and is called again by the reply, so the uploads run one at a time.
// The queued photos go first, then the agent's photo, then the advert itself, whose body lists
// photo ids that have been uploaded by then.
void passo(const CadeiaPtr& c)
{
    if (!c->rede) {
        c->fim->dar(false, QStringLiteral("Cancelado."));
        return;
    }
    if (!c->subir.isEmpty()) {
        // Taken off the queue before it is sent. If the upload fails the chain ends there, and the
        // next publication asks the site again what it has, so files that it reports as received
        // are not queued twice.
        const Subida s = c->subir.takeFirst();
        QFile arquivo(caminhoFoto(c->idImovel, s.id, s.grande));
        // caminhoFoto gives an empty path for an id that is not 16 hexadecimal digits; that is
        // treated like a file that cannot be opened.
        if (arquivo.fileName().isEmpty() || !arquivo.open(QIODevice::ReadOnly)) {
            c->fim->dar(
                false, QStringLiteral("Não achei o arquivo de uma foto. Ponha a foto de novo."));
            return;
        }
        ApiHttp::requisitarBytes(c->rede, "PUT",
            QStringLiteral("/v1/anuncios/%1/fotos/%2?tamanho=%3")
                .arg(c->idImovel)
                .arg(s.id, s.grande ? QStringLiteral("grande") : QStringLiteral("miniatura")),
            arquivo.readAll(), "image/jpeg",
            [c](int status, const QJsonObject& r, const QString& erroRede) {
                if (status == 200 || status == 201 || status == 204)
                    passo(c);
                else
                    falharPorResposta(c, status, r, erroRede);
            });
        return;
    }
    if (c->acaoCorretor != 0) {
        // The action is cleared before the request. Otherwise the passo called by the reply would
        // find it still set and send the same request again without end.
        const int acao = std::exchange(c->acaoCorretor, 0);
        const QString caminho
            = QStringLiteral("/v1/anuncios/corretores/%1/foto").arg(c->idCorretor);
        ApiHttp::Callback depois = [c](int status, const QJsonObject& r, const QString&) {
            // Unlike an advert photo, a refused agent photo is only logged, and the chain goes on
            // to the advert.
            if (status != 200 && status != 204)
                qWarning() << "[Anuncios] Anúncios: a foto do corretor não foi:" << status
                           << erroDe(r);
            passo(c);
        };
        if (acao == 1)
            ApiHttp::requisitarBytes(
                c->rede, "PUT", caminho, c->fotoCorretor, "image/jpeg", std::move(depois));
        else
            ApiHttp::requisitar(c->rede, "DELETE", caminho, nullptr, std::move(depois));
        return;
    }
    // De novo do banco: o que foi gravado enquanto as fotos subiam também vai.
    bool montou = false;
    QString erro;
    const QJsonObject corpo = payloadAnuncio(carregar(c->idImovel), c->situacao, &montou, &erro);
    if (!montou) {
        qWarning().noquote() << "[Anuncios] anúncio" << c->idImovel << "não montado:" << erro;
        falhar(c, erro);
        return;
    }
    ApiHttp::requisitar(c->rede, "PUT", QStringLiteral("/v1/anuncios/%1").arg(c->idImovel), &corpo,
        [c](int status, const QJsonObject& r, const QString& erroRede) {
            if (status != 200)
                falharPorResposta(c, status, r, erroRede);
            else
                anotar(c, r);
        });
}

void depoisDoIbge(const CadeiaPtr& c, const QString& ibge)
{
    // The code only serves as a gate here: the body sent later takes codigo_ibge from the Anuncio,
    // not from this argument.
    if (ibge.isEmpty() || !c->rede) {
        c->fim->dar(false,
            QStringLiteral("Não achei o município do imóvel pelo CEP. Confira o CEP no cadastro "
                           "do imóvel (Imóveis) e tente de novo."));
        return;
    }
    ApiHttp::requisitar(c->rede, "GET", QStringLiteral("/v1/anuncios"), nullptr,
        [c](int status, const QJsonObject& r, const QString& erroRede) {
            if (status != 200) {
                falharPorResposta(c, status, r, erroRede);
                return;
            }
            if (!c->rede) {
                c->fim->dar(false, QStringLiteral("Cancelado."));
                return;
            }
            // The advert is loaded again because requests have run since enviar checked it. On
            // false, planejar has already given the failure, so nothing more is answered here.
            if (!planejar(c, carregar(c->idImovel), r))
                return;
            // Taken before the uploads and not when the site accepts. A change saved at 10:05
            // during a publication planned at 10:00 is then later than enviado_em and still counts
            // as not sent.
            c->enviadoEm = Relogio::agoraTexto();
            passo(c);
        });
}

// Um número com duas casas, como o site quer ("1500.00").
QString duasCasas(double v)
{
    return Dinheiro::decimalDuasCasas(v);
}

// Splits on commas, trims each piece and drops empty ones: "a, ,b" gives "a" and "b", and an empty
// text gives an empty list.
QStringList partes(const QString& lista)
{
    QStringList r;
    for (const QString& p : lista.split(QLatin1Char(',')))
        if (!p.trimmed().isEmpty())
            r.append(p.trimmed());
    return r;
}

// false (e o texto do banco em `erro`) quando o imóvel ou as características
// do escritório não foram lidos; sem o imóvel, nada entra.
bool colocarDadosDoImovel(QJsonObject& o, qint64 idImovel, QString* erro)
{
    // Writes straight into `o`, so after a false return the object may be half filled and the
    // caller has to discard it.
    QSqlQuery q;
    if (!Sql::executar(q,
            QStringLiteral("SELECT salas, area_total_m2, area_terreno_m2, frente_m, situacao_obra, "
                           "obra_pct, entrega, aceita, caracteristicas, latitude, longitude FROM "
                           "imoveis WHERE id = ?"),
            {idImovel}, erro))
        return false;
    if (!q.next())
        return true;
    o.insert(QStringLiteral("salas"), q.value(0).toInt());
    o.insert(QStringLiteral("area_total_m2"), duasCasas(q.value(1).toDouble()));
    o.insert(QStringLiteral("area_terreno_m2"), duasCasas(q.value(2).toDouble()));
    o.insert(QStringLiteral("frente_m"), duasCasas(q.value(3).toDouble()));
    const QString obra = q.value(4).toString();
    o.insert(QStringLiteral("situacao_obra"), obra);
    // Progress and delivery are sent only for a property under construction. The percentage is
    // held between 0 and 100, so a stored 130 goes as 100, and an empty delivery is left out.
    if (obra == QLatin1String("em_obra")) {
        o.insert(QStringLiteral("obra_pct"), qBound(0, q.value(5).toInt(), 100));
        if (!q.value(6).toString().isEmpty())
            o.insert(QStringLiteral("entrega"), q.value(6).toString());
    }
    o.insert(QStringLiteral("aceita"), QJsonArray::fromStringList(partes(q.value(7).toString())));
    const QStringList marcadas = partes(q.value(8).toString());
    bool lidas = false;
    const QList<Imoveis::Par> doEscritorio = Imoveis::caracteristicas(false, &lidas);
    // Sem a lista lida, o anúncio não vai: nem com as padrão, nem sem nenhuma.
    if (!lidas) {
        if (erro)
            *erro = QStringLiteral("as características do escritório não foram lidas");
        return false;
    }
    // The loop runs over the office's list, not the marked codes: order and names come from the
    // office, and a marked code that is no longer in the list is dropped.
    QJsonArray caracteristicas;
    for (const auto& [codigo, nome] : doEscritorio)
        if (marcadas.contains(codigo))
            caracteristicas.append(QJsonObject{
                {QStringLiteral("codigo"), codigo}, {QStringLiteral("nome"), nome.left(40)}});
    o.insert(QStringLiteral("caracteristicas"), caracteristicas);
    const double latitude = q.value(9).toDouble();
    const double longitude = q.value(10).toDouble();
    // Both coordinates at zero mean no position, and the two keys are left out; a single zero is
    // still a valid point. Six decimals are kept: -23.5505199 goes as -23.55052.
    if (std::fabs(latitude) > 1e-12 || std::fabs(longitude) > 1e-12) {
        o.insert(QStringLiteral("latitude"), std::round(latitude * 1e6) / 1e6);
        o.insert(QStringLiteral("longitude"), std::round(longitude * 1e6) / 1e6);
    }
    return true;
}

} // namespace

QByteArray fotoDoCorretor(qint64 idCorretor, bool* ok, QString* erro)
{
    *ok = true;
    // An empty result with `ok` true means there is no photo to show, which planejar may turn into
    // a removal from the site. `ok` false means the photo is unknown and stops the publication.
    if (idCorretor <= 0)
        return {};
    // The joins and filters return a row only for a person who has the "corretor" role and a
    // non-empty photo marked for the site.
    QString e;
    const QString b64 = Sql::valor(
        QStringLiteral("SELECT f.foto_b64 FROM pessoa_foto f JOIN pessoa_papeis p ON p.id_pessoa "
                       "= f.id_pessoa AND p.papel = 'corretor' WHERE f.id_pessoa = ? AND "
                       "f.mostrar_no_site = 1 AND f.foto_b64 <> ''"),
        {idCorretor}, ok, &e)
                            .toString();
    if (!*ok) {
        qWarning().noquote() << "[Anuncios] a foto do corretor" << idCorretor
                             << "não foi lida:" << e;
        if (erro)
            *erro = e;
        return {};
    }
    const QImage imagem = LeitorImagem::lerBytes(
        QByteArray::fromBase64(b64.toLatin1()), LeitorImagem::kFotoGuardada, false)
                              .imagem;
    // A stored photo that cannot be decoded counts as no photo, with `ok` still true.
    if (imagem.isNull())
        return {};
    // Painted on white because JPEG has no transparency, and fitted into an 800 pixel square
    // without enlarging.
    const QImage branco = encaixar(imagem, 800, Qt::white);
    // The first quality that fits wins. If 85 gives 230000 bytes and 70 gives 150000, the second
    // is returned; if even 55 is over the limit, the result is empty.
    for (const int qualidade : {85, 70, 55}) {
        const QByteArray jpeg = codificar(branco, "jpg", qualidade);
        if (!jpeg.isEmpty() && jpeg.size() <= kBytesCorretor)
            return jpeg;
    }
    return {};
}

QString oQueFalta(const Anuncio& a, const Vitrine& v, const ImovelResumo& imovel)
{
    QStringList falta;
    if (a.titulo.trimmed().isEmpty())
        falta.append(QStringLiteral("o título"));
    // Rent is required for "aluguel" and "aluguel_venda" alike; only a pure sale goes without it.
    if (a.negocio != QLatin1String("venda") && a.valor_aluguel <= 0)
        falta.append(QStringLiteral("o valor do aluguel"));
    if (a.fotos.isEmpty())
        falta.append(QStringLiteral("pelo menos uma foto"));
    if (imovel.cidade.isEmpty() || imovel.uf.isEmpty())
        falta.append(QStringLiteral("a cidade e a UF no cadastro do imóvel"));
    if (v.nome.trimmed().isEmpty())
        falta.append(QStringLiteral("o nome da imobiliária (Vitrine)"));
    // Ten digits are a Brazilian area code plus an eight-digit number.
    if (Texto::soDigitos(v.whatsapp).size() < 10)
        falta.append(QStringLiteral("o WhatsApp de contato (Vitrine)"));
    // Both files of each photo must be on this computer, even those the site already has. One
    // missing file is enough, and the break keeps the phrase from being repeated.
    for (const Foto& f : a.fotos) {
        const QString g = caminhoFoto(a.idImovel, f.id, true);
        const QString m = caminhoFoto(a.idImovel, f.id, false);
        if (g.isEmpty() || !QFile::exists(g) || !QFile::exists(m)) {
            falta.append(QStringLiteral("os arquivos de algumas fotos (use \"Baixar as fotos do "
                                        "site\" ou ponha as fotos de novo)"));
            break;
        }
    }
    if (falta.isEmpty())
        return QString();
    // The pieces join into one sentence, such as "Falta o título, pelo menos uma foto.".
    return QStringLiteral("Falta ") + falta.join(QStringLiteral(", ")) + QLatin1Char('.');
}

QJsonObject payloadAnuncio(const Anuncio& a, const QString& situacao, bool* ok, QString* erro)
{
    *ok = false;
    // On each failure `ok` ends false and an empty object is returned, so callers must look at
    // `ok` and not at the object.
    if (!a.naoLido.isEmpty()) {
        if (erro)
            *erro = naoLeuOAnuncio(a);
        return {};
    }
    QString e;
    const ImovelResumo imovel = lerImovel(a.idImovel, ok, &e);
    if (!*ok) {
        if (erro)
            *erro = naoLeuOImovel(e);
        return {};
    }
    QString corretorNome, corretorWhatsapp;
    if (a.id_corretor > 0) {
        QSqlQuery q;
        if (!Sql::executar(q, QStringLiteral("SELECT nome, celular FROM pessoas WHERE id = ?"),
                {a.id_corretor}, &e)) {
            *ok = false;
            if (erro)
                *erro = naoLeu(QStringLiteral("o corretor do anúncio"), e);
            return {};
        }
        // An agent id with no matching person is not an error: name and number go blank. Only a
        // failed query stops the advert.
        if (q.next()) {
            corretorNome = q.value(0).toString().left(80);
            corretorWhatsapp = Texto::normalizarCelular(q.value(1).toString());
        }
    }
    QString endereco;
    // The address stays empty unless the advert allows it to be shown; district, city and state
    // are sent either way. With all parts it reads like "Rua A, 12 - Apto 3".
    if (a.mostrar_endereco) {
        endereco = imovel.endereco;
        if (!imovel.nr.isEmpty())
            endereco += QStringLiteral(", ") + imovel.nr;
        if (!imovel.complemento.isEmpty())
            endereco += QStringLiteral(" - ") + imovel.complemento;
    }
    // The order sent is the position in the list, counted from 1, not the stored one. Photos
    // stored as 0, 4 and 7 go as 1, 2 and 3.
    QJsonArray fotos;
    for (int i = 0; i < a.fotos.size(); ++i)
        fotos.append(QJsonObject{{QStringLiteral("id"), a.fotos.at(i).id},
            {QStringLiteral("ordem"), i + 1}, {QStringLiteral("capa"), a.fotos.at(i).capa}});

    // The price of the side not on offer goes as zero, so a value left over from an earlier kind
    // of deal does not reach the site. With "aluguel_venda" both flags are false and both prices
    // go.
    const bool soVenda = a.negocio == QLatin1String("venda");
    const bool soAluguel = a.negocio == QLatin1String("aluguel");
    QJsonObject o{
        {QStringLiteral("situacao"), situacao},
        {QStringLiteral("titulo"), a.titulo},
        {QStringLiteral("descricao"), a.descricao},
        {QStringLiteral("tipo"), a.tipo},
        {QStringLiteral("finalidade"), a.finalidade},
        {QStringLiteral("valor_aluguel"), Dinheiro::textoDecimal(soVenda ? 0 : a.valor_aluguel)},
        {QStringLiteral("negocio"), a.negocio},
        {QStringLiteral("valor_venda"), Dinheiro::textoDecimal(soAluguel ? 0 : a.valor_venda)},
        {QStringLiteral("pacote_venda"), soAluguel ? QString() : a.pacote_venda.left(120)},
        {QStringLiteral("destaque"), a.destaque},
        {QStringLiteral("corretor_nome"), corretorNome},
        {QStringLiteral("corretor_creci"),
            a.id_corretor > 0 ? a.corretor_creci.left(20) : QString()},
        {QStringLiteral("corretor_whatsapp"), corretorWhatsapp},
        {QStringLiteral("corretor_id"), a.id_corretor > 0 ? a.id_corretor : 0},
        {QStringLiteral("valor_condominio"), Dinheiro::textoDecimal(a.valor_condominio)},
        {QStringLiteral("valor_iptu"), Dinheiro::textoDecimal(a.valor_iptu)},
        {QStringLiteral("quartos"), a.quartos},
        {QStringLiteral("suites"), a.suites},
        {QStringLiteral("banheiros"), a.banheiros},
        {QStringLiteral("vagas"), a.vagas},
        {QStringLiteral("area_m2"), duasCasas(a.area_m2)},
        {QStringLiteral("aceita_animais"), a.aceita_animais},
        {QStringLiteral("mobiliado"), a.mobiliado},
        {QStringLiteral("bairro"), imovel.bairro},
        {QStringLiteral("cidade"), imovel.cidade},
        {QStringLiteral("uf"), imovel.uf},
        {QStringLiteral("codigo_ibge"), a.codigo_ibge},
        {QStringLiteral("endereco"), endereco},
        {QStringLiteral("fotos"), fotos},
    };
    *ok = colocarDadosDoImovel(o, a.idImovel, &e);
    if (!*ok) {
        if (erro)
            *erro = naoLeuOImovel(e);
        return {};
    }
    return o;
}

void enviar(
    QNetworkAccessManager* rede, qint64 idImovel, const QString& situacao, Resposta callback)
{
    // The same chain serves "publicado" and "pausado", so pausing passes the same checks and
    // uploads. The local checks come before any request, and each refusal uses darDepois because
    // enviar has not returned yet.
    auto c = std::make_shared<Cadeia>();
    c->rede = rede;
    c->idImovel = idImovel;
    c->situacao = situacao;
    // A rede sumiu no meio: se o computador já anotou, deu certo. (O laço
    // c -> fim -> c se desfaz quando o desfecho é dado.)
    c->fim = Desfecho::criar(rede, std::move(callback), [c] {
        return c->anotado ? std::pair(true, QString())
                          : std::pair(false, QStringLiteral("Cancelado."));
    });

    Anuncio a = carregar(idImovel);
    // Lido em parte, o rascunho não é gravado com os padrões nem publicado.
    if (!a.naoLido.isEmpty()) {
        c->fim->darDepois(false, naoLeuOAnuncio(a));
        return;
    }
    bool lida = false;
    QString erroLido;
    const Vitrine v = carregarVitrine(&lida, &erroLido);
    if (!lida) {
        qWarning().noquote() << "[Anuncios] a publicação parou: a vitrine não foi lida:"
                             << erroLido;
        c->fim->darDepois(false, QStringLiteral("Não consegui ler a vitrine: ") + erroLido);
        return;
    }
    bool leu = false;
    QString erroImovel;
    const ImovelResumo imovel = lerImovel(idImovel, &leu, &erroImovel);
    if (!leu) {
        c->fim->darDepois(false, naoLeuOImovel(erroImovel));
        return;
    }
    const QString falta = oQueFalta(a, v, imovel);
    if (!falta.isEmpty()) {
        c->fim->darDepois(false, falta);
        return;
    }
    // Sem linha, o que vai ao site é o que fica guardado.
    QString erro;
    // The row must exist before the chain starts: garantirIbge and anotar only run UPDATEs, and
    // anotar fails when no row matches.
    if (!a.existe && !salvar(a, &erro)) {
        c->fim->darDepois(false, QStringLiteral("Não consegui gravar o anúncio:\n") + erro);
        return;
    }
    // With a null network Desfecho watches nothing, so the cancellation has to be answered here.
    if (!rede) {
        c->fim->darDepois(false, QStringLiteral("Cancelado."));
        return;
    }

    const QJsonObject corpo = payloadVitrine(v);
    // Set only around this call, because the client may reply before requisitar returns. Cleared
    // too late, it would merely delay answers; left unset, a refusal would reach the caller inside
    // enviar.
    c->dentro = true;
    ApiHttp::requisitar(rede, "PUT", QStringLiteral("/v1/anuncios/config"), &corpo,
        [c](int status, const QJsonObject& r, const QString& erroRede) {
            // The showcase settings must be accepted first; if they are refused, no photo or
            // advert is sent.
            if (status != 200) {
                falharPorResposta(c, status, r, erroRede);
                return;
            }
            anotarVitrine(r);
            if (!c->rede) {
                c->fim->dar(false, QStringLiteral("Cancelado."));
                return;
            }
            // O logotipo vai por conta própria: não atrasa nem para a publicação.
            enviarLogotipoSeMudou(c->rede, [](bool, const QString&) {});
            // Just one of the two callbacks goes on: the first with the code, or empty when none
            // was found, the second with the database text when the property could not be read.
            garantirIbge(
                c->rede, c->idImovel, [c](const QString& ibge) { depoisDoIbge(c, ibge); },
                [c](const QString& motivo) { falhar(c, naoLeuOImovel(motivo)); });
        });
    c->dentro = false;
}

} // namespace Anuncios
