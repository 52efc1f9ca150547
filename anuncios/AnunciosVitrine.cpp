// A vitrine do escritório: as chaves anuncio_ de cfg_app, o domínio próprio,
// o documento que a descreve ao serviço e o envio dela e do logotipo.
#include "Anuncios.h"
#include "AnunciosDesfecho.h"

#include "ApiHttp.h"
#include "CfgApp.h"
#include "LeitorImagem.h"
#include "ModelosDocumento.h"
#include "Sql.h"
#include "Texto.h"
#include "Transacao.h"

#include <QColor>
#include <QCryptographicHash>
#include <QImage>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QUrl>

namespace Anuncios {

namespace {

// Holds the signature of the last logo the site accepted: a SHA-256 in hex, or a single dash when
// the logo was removed.
const QString kLogoEnviado = QStringLiteral("anuncio_logo_enviado");
// Ceiling in bytes, 200 × 1024, applied to the encoded file in both formats.
constexpr int kBytesLogo = 204800;

// Puts the shared prefix on a key: chave("slug") gives anuncio_slug.
QString chave(const char* nome)
{
    return QStringLiteral("anuncio_") + QLatin1String(nome);
}

// Exactly "1" counts as on; an empty or different text is off.
bool ligado(const QString& valor)
{
    return valor == QLatin1String("1");
}

// Os bytes do logotipo para o site e o tipo deles; vazio se não deu.
QPair<QByteArray, QByteArray> bytesDoLogotipo(const QString& logo)
{
    // The logo is base64 text, possibly after a prefix that ends in a comma, as in a data URL.
    // Without a comma indexOf gives -1 and mid(0) takes the whole text, so both forms work.
    const qsizetype virgula = logo.indexOf(QLatin1Char(','));
    const QImage imagem
        = LeitorImagem::lerBytes(QByteArray::fromBase64(logo.mid(virgula + 1).toLatin1()),
            LeitorImagem::kFotoGuardada, false)
              .imagem;
    if (imagem.isNull())
        return {};
    // For a 1000-pixel image the box goes 800, 640, 512, 409, 327, 261, 208, and the first PNG
    // within the limit wins. If even the last is too heavy, the code falls through to JPEG, which
    // gives up the transparency.
    if (imagem.hasAlphaChannel()) {
        // PNG com a transparência, diminuindo até caber (ou até 200 pixels).
        for (int caixa = qMin(qMax(imagem.width(), imagem.height()), 800); caixa >= 200;
             caixa = caixa * 4 / 5) {
            const QByteArray png = codificar(encaixar(imagem, caixa, Qt::transparent), "png");
            if (!png.isEmpty() && png.size() <= kBytesLogo)
                return {png, "image/png"};
        }
    }
    const QByteArray jpeg = gerarJpeg(imagem, 800, kBytesLogo);
    if (jpeg.isEmpty())
        return {};
    return {jpeg, "image/jpeg"};
}

} // namespace

// Values saved for the ads win; the name, CRECI, phone and e-mail from meu_cadastro serve as
// defaults where no value is stored. ok must not be null and stays false until the last step, so
// any early return counts as a failure; erro may be null.
Vitrine carregarVitrine(bool* ok, QString* erro)
{
    *ok = false;
    QString nome, creci, celular, email;
    QSqlQuery q;
    if (!Sql::executar(q,
            QStringLiteral(
                "SELECT nome, creci, celular, email FROM meu_cadastro ORDER BY id LIMIT 1"),
            {}, erro))
        return {};
    // An empty table is not an error: the four defaults simply stay empty.
    if (q.next()) {
        nome = q.value(0).toString();
        creci = q.value(1).toString();
        celular = q.value(2).toString();
        email = q.value(3).toString();
    }
    CfgApp::Leitura cfg;
    Vitrine v;
    v.nome = cfg.ler(chave("nome"), nome);
    v.creci = cfg.ler(chave("creci"), creci);
    v.whatsapp = cfg.ler(chave("whatsapp"), celular);
    v.email = cfg.ler(chave("email"), email);
    v.portal = ligado(cfg.ler(chave("portal"), QStringLiteral("1")));
    v.modelo = cfg.ler(chave("modelo"), QStringLiteral("classico"));
    v.dominio = cfg.ler(chave("dominio"));
    v.formularios = ligado(cfg.ler(chave("formularios"), QStringLiteral("0")));
    v.slug = cfg.ler(chave("slug"));
    v.url_vitrine = cfg.ler(chave("url_vitrine"));
    v.dominio_url = cfg.ler(chave("dominio_url"));
    // One test covers the reads above. If one failed, the whole result is discarded, because a
    // default in its place would look like the user's own choice and could be saved or sent as
    // such.
    if (!cfg.ok()) {
        if (erro)
            *erro = cfg.erro();
        return {};
    }
    *ok = true;
    return v;
}

// Saves the fields the user edits, in one transaction: the first failed write returns before the
// confirmation. The slug and the addresses are left out because they come from the site, through
// anotarVitrine.
bool salvarVitrine(const Vitrine& v, QString* erro)
{
    Transacao t;
    if (!t.aberta()) {
        if (erro)
            *erro = t.erro();
        return false;
    }
    const QList<QPair<QString, QString>> valores = {
        {chave("nome"), v.nome.trimmed()},
        {chave("creci"), v.creci.trimmed()},
        {chave("whatsapp"), v.whatsapp.trimmed()},
        {chave("email"), v.email.trimmed()},
        {chave("portal"), v.portal ? QStringLiteral("1") : QStringLiteral("0")},
        {chave("modelo"), v.modelo},
        {chave("dominio"), validarDominio(v.dominio)},
        {chave("formularios"), v.formularios ? QStringLiteral("1") : QStringLiteral("0")},
    };
    for (const auto& [k, valor] : valores)
        if (!CfgApp::gravar(k, valor, erro))
            return false;
    if (!t.confirmar()) {
        if (erro)
            *erro = t.erro();
        return false;
    }
    return true;
}

// The environment variable replaces the built-in address when it is set. Trailing slashes are cut
// so that joining a path never doubles them.
QString urlDoSite()
{
    QString base = qEnvironmentVariable("VINDARA_SITE_URL");
    if (base.isEmpty())
        base = QStringLiteral("https://vitrine.vindara.invalid");
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

// Splits the stored comma-separated list, and uses the host of urlDoSite when none is stored. A
// text like " A.com, ,b.com" gives a.com and b.com; the blank piece is dropped, as it would
// otherwise match as a suffix.
QStringList dominiosDoFornecedor(bool* ok, QString* erro)
{
    const QString padrao = QUrl(urlDoSite()).host();
    QStringList lista;
    for (const QString& d :
        CfgApp::ler(chave("dominios_fornecedor"), padrao, ok, erro).split(QLatin1Char(','))) {
        const QString limpo = d.trimmed().toLower();
        if (!limpo.isEmpty())
            lista.append(limpo);
    }
    return lista;
}

QString validarDominio(const QString& entrada, bool* valido)
{
    QString d = entrada.trimmed().toLower();
    for (const QLatin1String esquema : {QLatin1String("https://"), QLatin1String("http://")})
        if (d.startsWith(esquema))
            d.remove(0, esquema.size());
    // The path has to go before the final dots are trimmed, because those dots are at the end of
    // the host and not of the typed text.
    d = d.section(QLatin1Char('/'), 0, 0);
    if (d.startsWith(QLatin1String("www.")))
        d.remove(0, 4);
    while (d.endsWith(QLatin1Char('.')))
        d.chop(1);

    if (valido) {
        static const QRegularExpression forma(
            QStringLiteral("^(?=.{4,253}$)([a-z0-9]([a-z0-9-]{0,61}[a-z0-9])?\\.)+[a-z]{2,}$"));
        // An empty text is valid: it means that the office uses no domain of its own.
        bool serve = d.isEmpty() || forma.match(d).hasMatch();
        if (serve && !d.isEmpty()) {
            bool lidos = false;
            QString erro;
            const QStringList fornecedor = dominiosDoFornecedor(&lidos, &erro);
            // Sem a lista lida, não dá para dizer que o domínio não é do fornecedor.
            if (!lidos) {
                qWarning().noquote()
                    << "[Anuncios] os domínios do fornecedor não foram lidos:" << erro;
                serve = false;
            }
            // The added dot makes the suffix match whole labels: with exemplo.com in the list,
            // loja.exemplo.com is refused but meuexemplo.com is not.
            for (const QString& doFornecedor : fornecedor)
                if (d == doFornecedor || d.endsWith(QLatin1Char('.') + doFornecedor))
                    serve = false;
        }
        *valido = serve;
    }
    return d;
}

// Stores what the site answered about the page. A failure is logged and not returned, because the
// site has already accepted the update by then.
void anotarVitrine(const QJsonObject& r)
{
    QList<QPair<QString, QString>> valores = {
        {chave("slug"), r.value(QStringLiteral("slug")).toString()},
        {chave("url_vitrine"), r.value(QStringLiteral("url")).toString()},
    };
    // The domain keys are touched when the reply mentions the domain, even if empty, which clears
    // them; a reply that leaves it out keeps the stored ones.
    if (r.contains(QStringLiteral("dominio"))) {
        valores.append({chave("dominio"), r.value(QStringLiteral("dominio")).toString()});
        valores.append({chave("dominio_url"), r.value(QStringLiteral("dominio_url")).toString()});
    }
    // Uma transação, e só o que mudou: a cada publicação a resposta é quase sempre a mesma.
    Transacao t;
    QString erro;
    for (const auto& [k, valor] : valores) {
        // The default is chosen to differ from the new value, so a key not stored yet is always
        // written: for an empty value it is a dash, and for any other it is empty.
        const QString ausente = valor.isEmpty() ? QStringLiteral("-") : QString();
        // Sem o valor guardado lido, grava: a gravação diz se o banco responde.
        bool lido = false;
        if ((CfgApp::ler(k, ausente, &lido) != valor || !lido) && !CfgApp::gravar(k, valor, &erro))
            break;
    }
    // After a failed write the confirmation is not even tried, so the keys are not kept half
    // updated.
    if (!erro.isEmpty() || !t.confirmar())
        qWarning() << "[Anuncios] não anotou a vitrine:" << (erro.isEmpty() ? t.erro() : erro);
}

QJsonObject payloadVitrine(const Vitrine& v)
{
    QString whatsapp = Texto::soDigitos(v.whatsapp);
    // Up to 11 digits is taken as area code plus number, and gets the country code: "(11)
    // 90000-0000" becomes 5511900000000. A longer number is assumed to have it already.
    if (whatsapp.size() <= 11)
        whatsapp.prepend(QStringLiteral("55"));
    return QJsonObject{
        {QStringLiteral("nome_exibicao"), v.nome},
        {QStringLiteral("slug_sugerido"), QString()},
        {QStringLiteral("creci"), v.creci},
        {QStringLiteral("whatsapp"), whatsapp},
        {QStringLiteral("email_contato"), v.email},
        {QStringLiteral("aparecer_no_portal"), v.portal},
        {QStringLiteral("modelo"), v.modelo},
        {QStringLiteral("dominio"), v.dominio},
        {QStringLiteral("formularios"), v.formularios},
    };
}

// Sends the data first and the logo after it, from inside the first reply, and calls back once the
// whole chain has ended. If the stored data can't be read nothing is sent, so empty fields don't
// overwrite what the site has.
void enviarVitrine(QNetworkAccessManager* rede, Resposta callback)
{
    bool lida = false;
    QString erroLido;
    const QJsonObject corpo = payloadVitrine(carregarVitrine(&lida, &erroLido));
    auto fim = Desfecho::criar(
        rede, std::move(callback), [] { return std::pair(false, QStringLiteral("Cancelado.")); });
    if (!lida) {
        qWarning().noquote() << "[Anuncios] a vitrine não foi lida:" << erroLido;
        fim->darDepois(false, QStringLiteral("Não consegui ler a vitrine guardada: ") + erroLido);
        return;
    }
    // The manager may be gone when the reply arrives. The data has been accepted by then, so the
    // result is still a success and just the logo step is skipped.
    QPointer<QNetworkAccessManager> guarda(rede);
    ApiHttp::requisitar(rede, "PUT", QStringLiteral("/v1/anuncios/config"), &corpo,
        [guarda, fim](int status, const QJsonObject& r, const QString& erroRede) {
            if (status != 200) {
                fim->dar(false,
                    mensagemErro(status, r.value(QStringLiteral("erro")).toString(), erroRede));
                return;
            }
            anotarVitrine(r);
            const QString feito = QStringLiteral("A vitrine foi atualizada no site.");
            if (!guarda) {
                fim->dar(true, feito);
                return;
            }
            enviarLogotipoSeMudou(guarda, [fim, feito](bool ok, const QString& erro) {
                // A logo that fails does not turn the result into a failure, because the data is
                // already on the site; the message tells the user what was left behind.
                fim->dar(true,
                    ok ? feito
                       : QStringLiteral("A vitrine foi atualizada no site, mas o logotipo não "
                                        "foi: ")
                            + erro);
            });
        });
}

// Compares the signature of the current logo with the last accepted one and sends, removes or does
// nothing. An empty error with true means that the site is up to date.
void enviarLogotipoSeMudou(QNetworkAccessManager* rede, Resposta callback)
{
    bool leu = false;
    const QString logo = ModelosDocumento::logotipo(&leu);
    auto fim = Desfecho::criar(
        rede, std::move(callback), [] { return std::pair(false, QStringLiteral("Cancelado.")); });
    // Um logotipo que não foi lido não é "sem logotipo": o do site não é apagado.
    if (!leu) {
        qWarning() << "[Anuncios] o logotipo não foi lido; o do site fica como está";
        fim->dar(false, QStringLiteral("Não foi possível ler o logotipo do escritório."));
        return;
    }
    // The hash covers the stored text of the logo, so an unchanged one is recognised without
    // decoding the image. It does not cover how bytesDoLogotipo encodes it: after a change there,
    // the same logo is not sent again.
    const QString assinatura = logo.isEmpty()
        ? QStringLiteral("-")
        : QString::fromLatin1(
            QCryptographicHash::hash(logo.toLatin1(), QCryptographicHash::Sha256).toHex());
    // Sem a assinatura enviada lida, manda de novo: repetir o logotipo não estraga.
    bool lida = false;
    // ler must stay on the left, since it fills lida. With no record yet the stored text is empty
    // and differs from the dash, so an office without a logo still sends one DELETE.
    if (assinatura == CfgApp::ler(kLogoEnviado, QString(), &lida) && lida) {
        fim->dar(true, QString());
        return;
    }

    const bool remover = logo.isEmpty();
    ApiHttp::Callback resposta
        = [fim, assinatura, remover](int status, const QJsonObject& r, const QString& erroRede) {
              // On a removal, 404 means that the site had no logo, which is the state wanted, so
              // it is recorded as done. On an upload it remains an error.
              if (status == 200 || status == 204 || (remover && status == 404)) {
                  QString erro;
                  // If the signature can't be saved the upload still counts; the next call finds a
                  // difference and sends the logo again.
                  if (!CfgApp::gravar(kLogoEnviado, assinatura, &erro))
                      qWarning() << "[Anuncios] não anotou o logotipo enviado:" << erro;
                  fim->dar(true, QString());
                  return;
              }
              const QString codigo = r.value(QStringLiteral("erro")).toString();
              if (codigo == QLatin1String("logotipo_grande"))
                  fim->dar(false, QStringLiteral("O logotipo ficou grande demais para o site."));
              else if (codigo == QLatin1String("nao_e_imagem"))
                  fim->dar(false, QStringLiteral("O site não aceitou a imagem do logotipo."));
              else
                  fim->dar(false, mensagemErro(status, codigo, erroRede));
          };
    const QString caminho = QStringLiteral("/v1/anuncios/config/logotipo");
    if (remover) {
        ApiHttp::requisitar(rede, "DELETE", caminho, nullptr, std::move(resposta));
        return;
    }
    const auto [bytes, tipo] = bytesDoLogotipo(logo);
    // Nothing was sent and the signature was not recorded, so the next call tries this logo again.
    if (bytes.isEmpty()) {
        fim->dar(false, QStringLiteral("Não consegui preparar o logotipo para o site."));
        return;
    }
    ApiHttp::requisitarBytes(rede, "PUT", caminho, bytes, tipo, std::move(resposta));
}

} // namespace Anuncios
