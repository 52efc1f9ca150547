/*
 * Holds the pieces that surround an exchange with the Sefin: building the request, sorting out how
 * the reply ended, wording errors for the user, and shaping the dates, amounts and text that are
 * sent. A reply first goes through Interno::status(), which yields an HTTP code, 0 or one of the
 * two certificate constants, and mensagemErroHttp() turns that number into a sentence.
 * errosDaResposta() reads the error list of a JSON answer. gzip() and xmlInteiro() deal with the
 * compressed XML, one packing and the other unpacking and checking. The only state kept here is
 * the count of live network managers.
 */
#include "OrvalisNfse.h"
#include "OrvalisNfseInterno.h"
#include "Relogio.h"

#include "LeituraHttp.h"
#include "Texto.h"

#include <QJsonArray>
#include <QTimeZone>
#include <QUrl>
#include <QXmlStreamReader>

#include <cmath>
#include <zlib.h>

namespace OrvalisNfse {

namespace Interno {

// Atomic, so the count stays right when managers are created, destroyed or counted on different
// threads.
std::atomic<int> Rede::s_vivos{0};

Rede::Rede()
{
    ++s_vivos;
}

Rede::~Rede()
{
    --s_vivos;
}

// guardado() releases a manager with deleteLater(), so the count falls when the event loop deletes
// it, not yet while the callback is running.
int Rede::vivos()
{
    return s_vivos.load();
}

int status(const QNetworkReply* resposta)
{
    // A reply that LeituraHttp cut short counts as having no status, even if its header had
    // already arrived with, say, 200: the body would be incomplete.
    if (!resposta || LeituraHttp::corte(resposta) != LeituraHttp::Corte::Nenhum)
        return 0;
    const int http = resposta->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // This test must come before certificadoRecusado(). An alert about the certificate satisfies
    // both functions when the request carried none, and the user then has to hear that no
    // certificate was sent, not that one was refused. With a real HTTP code neither test runs.
    if (http == 0 && semCertificado(resposta))
        return kSemCertificado;
    if (http == 0 && certificadoRecusado(resposta))
        return kCertificadoRecusado;
    return http;
}

// Dereferences the reply at once, so it must not be null; status() checks that before calling.
bool semCertificado(const QNetworkReply* resposta)
{
    if (!resposta->request().sslConfiguration().localCertificate().isNull())
        return false;
    // Um servidor que exige o certificado do cliente e não o recebe encerra a
    // conexão: com um alerta no aperto de mão (TLS 1.2), logo depois dele (1.3,
    // lido na primeira leitura) ou só fechando.
    const QNetworkReply::NetworkError e = resposta->error();
    return e == QNetworkReply::RemoteHostClosedError || e == QNetworkReply::SslHandshakeFailedError
        || certificadoRecusado(resposta);
}

bool certificadoRecusado(const QNetworkReply* resposta)
{
    // O servidor diz com um alerta do TLS que não aceitou o certificado deste
    // lado (no aperto de mão ou, no TLS 1.3, logo depois dele). Quem recusa o
    // certificado do servidor é este lado, e o texto do Qt é outro.
    static const char* alertas[] = {"alert bad certificate", "alert unsupported certificate",
        "alert certificate revoked", "alert certificate expired", "alert certificate unknown",
        "alert unknown ca", "alert access denied", "alert certificate required"};
    // Qt offers no separate error code for these alerts, so the OpenSSL wording is searched for
    // inside the error text, which may carry other words before and after it.
    const QString texto = resposta->errorString();
    for (const char* a : alertas)
        if (texto.contains(QLatin1String(a), Qt::CaseInsensitive))
            return true;
    return false;
}

QByteArray corpo(QNetworkReply* resposta)
{
    return LeituraHttp::corpo(resposta);
}

// The size limit is 8 << 20 = 8388608 bytes. The time limit is three times the limiteMs that
// montarRequisicao() gives Qt as its transfer timeout, so changing limiteMs moves both.
void limitar(QNetworkReply* resposta)
{
    // A nota vem em XML comprimido dentro do JSON: alguns KB; 8 MB sobram.
    LeituraHttp::limitar(resposta, {qint64(8) << 20, 3 * servidores().limiteMs});
}

} // namespace Interno

int gerenciadoresAtivos()
{
    return Interno::Rede::vivos();
}

QString urlBase(const QString& ambiente)
{
    // When set, this variable replaces the host of both environments and ambiente no longer
    // matters. Otherwise only "1" leads to production; any other value, even an empty one, goes to
    // the restricted host.
    QString base = qEnvironmentVariable("VINDARA_NFSE_URL");
    if (base.isEmpty()) {
        const Servidores& s = servidores();
        base = QStringLiteral("https://")
            + (ambiente == QLatin1String("1") ? s.hostProducao : s.hostRestrita);
    }
    // Removes all trailing slashes, so that a base ending in "//" does not put extra ones before
    // the path added below.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/SefinNacional");
}

QString nomeAmbiente(const QString& ambiente)
{
    return ambiente == QLatin1String("1") ? QStringLiteral("Produção")
                                          : QStringLiteral("Teste (produção restrita)");
}

QNetworkRequest montarRequisicao(const QString& endereco, const NfseCore::Certificado& certificado)
{
    // The second QUrl argument also keeps this line a variable: with endereco alone in the
    // parentheses, C++ would read it as a function declaration.
    QNetworkRequest r(QUrl(endereco, QUrl::TolerantMode));
    r.setSslConfiguration(configuracaoTls(certificado));
    r.setRawHeader("Accept", "application/json");
    r.setTransferTimeout(servidores().limiteMs);
    // Without this, Qt may agree on HTTP/2 with the server during the TLS handshake; the request
    // stays on HTTP/1.1.
    r.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    return r;
}

QString mensagemErroHttp(int status, const QString& erroRede)
{
    // The two certificate constants stand for connections that ended without an HTTP answer, so
    // they are handled before the real codes and carry the network error as technical detail.
    if (status == kSemCertificado)
        return QStringLiteral("A Sefin Nacional recusou a conexão porque nenhum certificado foi "
                              "enviado: ela só atende quem se identifica com o certificado A1. "
                              "Confira se o certificado (.pfx) está escolhido ")
            + textos().ondeConfigurar
            + QStringLiteral(", se a senha dele abre o arquivo e se é o A1 ICP-Brasil ")
            + textos().deQuemEmite + QStringLiteral("\n(Detalhe técnico: ") + erroRede
            + QLatin1Char(')');
    if (status == kCertificadoRecusado)
        return QStringLiteral("A Sefin Nacional recusou o certificado na conexão segura (o pedido "
                              "nem chegou a ela). Confira se o certificado está dentro da "
                              "validade, se não foi revogado e se é o A1 ICP-Brasil ")
            + textos().deQuemEmite + QStringLiteral("\n(Detalhe técnico: ") + erroRede
            + QLatin1Char(')');
    // Here an HTTP answer did arrive, so the code itself is shown and erroRede is left out.
    if (status == 401 || status == 403 || status == 495 || status == 496)
        return QStringLiteral("A Sefin não aceitou o certificado (código %1). Use o certificado "
                              "A1 ICP-Brasil válido ")
                   .arg(status)
            + textos().deQuemEmite;
    return LeituraHttp::textoDaFalha(status, erroRede, QStringLiteral("a Sefin Nacional"));
}

// The status is passed in instead of being read again, and a null reply just gives an empty error
// text.
QString mensagemErroHttp(const QNetworkReply* resposta, int status)
{
    return mensagemErroHttp(status, resposta ? LeituraHttp::erro(resposta) : QString());
}

QString dataHoraComFuso(const QDateTime& momento)
{
    // The text is one minute earlier than momento. The offset is read from the shifted time, not
    // from momento, so date, hour and offset agree even when that minute crosses midnight or a
    // clock change.
    const QDateTime t = momento.addSecs(-60);
    const int o = t.offsetFromUtc();
    // The sign is written apart, so the division must work on a positive number: -12600 seconds
    // gives 12600 / 3600 = 3 and 1800 / 60 = 30, hence "-03:30".
    const int a = std::abs(o);
    return t.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"))
        + (o >= 0 ? QLatin1Char('+') : QLatin1Char('-'))
        + QStringLiteral("%1:%2")
              .arg(a / 3600, 2, 10, QLatin1Char('0'))
              .arg((a % 3600) / 60, 2, 10, QLatin1Char('0'));
}

// Expects competencia as year-month. A month before the current one yields its last day: first
// day, plus one month, minus one day, so February comes out as the 28th or 29th without a special
// case. The current month, a future one or unreadable text yields hoje.
QString dataCompetencia(const QString& competencia, const QDate& hoje)
{
    const QDate d
        = QDate::fromString(competencia + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    const QDate inicioDoMes(hoje.year(), hoje.month(), 1);
    const QDate r = d.isValid() && d < inicioDoMes ? d.addMonths(1).addDays(-1) : hoje;
    return r.toString(QStringLiteral("yyyy-MM-dd"));
}

// Keeps accented letters as well as ASCII ones and puts them in upper case: "ap. 12-ç" becomes
// "AP12Ç". Characters outside the basic Unicode plane are dropped, because each half of their
// surrogate pair is tested alone and is not a letter.
QString soLetrasEDigitos(const QString& texto)
{
    QString r;
    for (const QChar c : texto) {
        const ushort u = c.unicode();
        const bool ascii
            = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9');
        if (ascii || (u > 0x7F && c.isLetterOrNumber()))
            r += c.toUpper();
    }
    return r;
}

QString formatarValor(double valor)
{
    // Rounds to the nearest cent, halves away from zero. The cast cuts toward zero, so negatives
    // need -0.5: 0.125 gives 12.5, then 13.0, then "0.13", and -0.125 gives "-0.13". Going through
    // an integer also makes -0.001 come out as "0.00", without a minus sign.
    double p = valor * 100.0;
    p += p >= 0 ? 0.5 : -0.5;
    const qint64 centavos = static_cast<qint64>(p);
    return QString::number(static_cast<double>(centavos) / 100.0, 'f', 2);
}

// Ignores case in the key. If two keys differ only in case, the first in the object's order wins.
// A missing key and a key holding null look the same to the caller.
QJsonValue campo(const QJsonObject& objeto, const QString& chave)
{
    for (auto it = objeto.constBegin(); it != objeto.constEnd(); ++it)
        if (it.key().compare(chave, Qt::CaseInsensitive) == 0)
            return it.value();
    return QJsonValue(QJsonValue::Null);
}

namespace {

QString textoDe(const QJsonValue& v)
{
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Whole numbers go through qint64 because QString::number(double) keeps six significant
        // digits: 1234567 would become "1.23457e+06". Below 9.0e15 a double still holds every
        // integer exactly, and the cast fits.
        if (std::floor(d) == d && std::abs(d) < 9.0e15)
            return QString::number(static_cast<qint64>(d));
        return QString::number(d);
    }
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return v.toString();
}

} // namespace

QString errosDaResposta(const QJsonObject& objeto, const QString& chave)
{
    QJsonValue v = campo(objeto, chave);
    // Tries the name without its last letter, so "erros" also finds "erro". An empty list under
    // the first name does not trigger this.
    if (v.isNull() || v.isUndefined())
        v = campo(objeto, chave.left(chave.size() - 1));
    QJsonArray itens;
    // A lone object is treated as a list of one. Any other kind of value leaves the list empty,
    // and the result is empty text.
    if (v.isArray())
        itens = v.toArray();
    else if (v.isObject())
        itens.append(v);
    // Uma lista enorme não vira mensagem inteira: as primeiras, cada uma cortada.
    constexpr int maisLinhas = 20;
    constexpr qsizetype maiorLinha = 500;
    QStringList linhas;
    for (const QJsonValue& item : std::as_const(itens)) {
        // Each item adds exactly one line, so this is reached only at the 21st item: 23 items give
        // 20 lines and "(e mais 3)", while 20 items give no extra line.
        if (linhas.size() == maisLinhas) {
            linhas << QStringLiteral("(e mais %1)").arg(itens.size() - maisLinhas);
            break;
        }
        if (!item.isObject()) {
            linhas << textoDe(item).left(maiorLinha);
            continue;
        }
        const QJsonObject o = item.toObject();
        const QString codigo = textoDe(campo(o, QStringLiteral("codigo")));
        QString descricao = textoDe(campo(o, QStringLiteral("descricao")));
        if (descricao.isEmpty())
            descricao = textoDe(campo(o, QStringLiteral("mensagem")));
        const QString complemento = textoDe(campo(o, QStringLiteral("complemento")));
        // Builds "code - description (complement)". The trim below removes the space left at an
        // end when a part is missing.
        QString linha = codigo.isEmpty() ? descricao : codigo + QStringLiteral(" - ") + descricao;
        if (!complemento.isEmpty())
            linha += QStringLiteral(" (") + complemento + QLatin1Char(')');
        linhas << linha.trimmed().left(maiorLinha);
    }
    return linhas.join(QLatin1Char('\n'));
}

QString limparTexto(const QString& texto, bool manterLinhas, int maximo)
{
    QString t = texto;
    // These replacements must run before the loop that turns characters above 0xFF into '?', or
    // dashes, curly quotes and ellipses would be lost.
    t.replace(QChar(0x2013), QLatin1Char('-'));
    t.replace(QChar(0x2014), QLatin1Char('-'));
    t.replace(QChar(0x2018), QLatin1Char('\''));
    t.replace(QChar(0x2019), QLatin1Char('\''));
    t.replace(QChar(0x201C), QLatin1Char('"'));
    t.replace(QChar(0x201D), QLatin1Char('"'));
    t.replace(QChar(0x2026), QStringLiteral("..."));
    t.replace(QChar(0x2022), QLatin1Char('-'));
    t.replace(QChar(0x00A0), QLatin1Char(' '));
    // The pair goes first; otherwise "\r\n" would become two line breaks.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // simplified() also swallows line breaks, so each line is cleaned by itself when they must
    // stay. Blank lines in the middle survive; those at the ends are trimmed.
    if (manterLinhas) {
        QStringList linhas = t.split(QLatin1Char('\n'));
        for (QString& l : linhas)
            l = l.simplified();
        t = linhas.join(QLatin1Char('\n')).trimmed();
    } else {
        t = t.simplified();
    }
    for (QChar& c : t)
        if (c.unicode() > 0xFF)
            c = QLatin1Char('?');
    // A negative maximo means no limit. The cut comes after the replacements, since "..." is
    // longer than the character it replaces, and the last trim removes a space left at the cut:
    // "ab cd" with 3 gives "ab".
    if (maximo >= 0 && t.size() > maximo)
        t.truncate(maximo);
    return t.trimmed();
}

QString chaveNormalizada(const QString& chave)
{
    return QString::fromStdString(NfseCore::soDigitos(chave.toStdString()));
}

bool chaveValida(const QString& chave)
{
    if (chave.size() != 50)
        return false;
    // Compares with '0' and '9' because QChar::isDigit() would also accept digits of other
    // scripts. Separators fail too, so a typed key must go through chaveNormalizada() first.
    for (const QChar c : chave)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Unpacks the base64 and gzip layers, parses the XML to its end and looks for the key in it. An
// empty chave skips that last search. motivo may be null and is written only on failure.
bool xmlInteiro(const QString& base64, const QString& chave, QString* motivo)
{
    auto falhar = [motivo](const QString& m) {
        if (motivo)
            *motivo = m;
        return false;
    };
    // 4 << 20 = 4194304, applied twice: to the base64 text before decoding and to the XML after it
    // is unpacked, since a small gzip can grow a lot.
    constexpr qsizetype maior = 4 << 20;
    if (base64.trimmed().isEmpty())
        return falhar(QStringLiteral("o arquivo não veio"));
    if (base64.size() > maior)
        return falhar(QStringLiteral("o arquivo é grande demais"));
    // By default Qt skips characters that are not base64, such as line breaks, so damage shows up
    // only in the steps below.
    const QByteArray gz = QByteArray::fromBase64(base64.toLatin1());
    std::string xml;
    std::string erro;
    if (!NfseCore::gunzip(std::string(gz.constData(), std::size_t(gz.size())), xml, &erro))
        return falhar(QString::fromStdString(erro));
    if (xml.size() > std::size_t(maior))
        return falhar(QStringLiteral("o arquivo é grande demais"));
    QXmlStreamReader r(QByteArray::fromStdString(xml));
    bool comChave = chave.isEmpty();
    while (!r.atEnd()) {
        r.readNext();
        // The key may be in a text node or be just part of an "Id" attribute. Reading goes on
        // after it is found, because only the last token tells whether the XML is complete.
        if (!comChave && (r.isCharacters() || r.isStartElement())
            && (r.text().contains(chave)
                || r.attributes().value(QLatin1String("Id")).contains(chave)))
            comChave = true;
    }
    // Checked before the key: a truncated file may have lost the part that held it, and "not this
    // note" would then mislead.
    if (r.hasError())
        return falhar(QStringLiteral("o XML está incompleto ou danificado"));
    if (!comChave)
        return falhar(QStringLiteral("o arquivo não é o desta nota"));
    return true;
}

QString linkConsultaPublica(const QString& chave)
{
    return QStringLiteral("https://") + servidores().hostConsulta
        + QStringLiteral("/ConsultaPublica/?tpc=1&chave=") + chaveNormalizada(chave);
}

// Builds a gzip member by hand: fixed header, raw DEFLATE data, CRC and length. Empty input and a
// zlib failure both return an empty array.
QByteArray gzip(const QByteArray& dados)
{
    if (dados.isEmpty())
        return QByteArray();
    // DEFLATE cru (sem o cabeçalho e o Adler-32 do zlib), nível 9.
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return QByteArray();
    // deflateBound() gives the worst-case size for this stream's settings, so a single deflate()
    // with Z_FINISH is enough. Anything but Z_STREAM_END is treated as failure.
    QByteArray cru(
        static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(dados.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.constData()));
    z.avail_in = static_cast<uInt>(dados.size());
    z.next_out = reinterpret_cast<Bytef*>(cru.data());
    z.avail_out = static_cast<uInt>(cru.size());
    const int r = deflate(&z, Z_FINISH);
    const uLong n = z.total_out;
    deflateEnd(&z);
    if (r != Z_STREAM_END)
        return QByteArray();
    cru.truncate(static_cast<qsizetype>(n));

    // The length is explicit because the header contains zero bytes; without it QByteArray would
    // stop after the third byte.
    QByteArray membro("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    membro += cru;
    // Least significant byte first, as gzip requires: 0x01020304 is written as 04 03 02 01.
    auto poe32 = [&membro](quint32 v) {
        for (int i = 0; i < 4; ++i)
            membro += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    // Both trailer fields describe the original data, not the compressed bytes, and the CRC comes
    // before the length.
    poe32(crc32(dados));
    poe32(static_cast<quint32>(static_cast<quint64>(dados.size()) & 0xFFFFFFFFu));
    return membro;
}

quint32 crc32(const QByteArray& dados)
{
    if (dados.isEmpty())
        return 0;
    // The "::" reaches zlib's function; inside this namespace the plain name finds this one. The
    // inner call supplies the starting value.
    return static_cast<quint32>(::crc32(::crc32(0L, Z_NULL, 0),
        reinterpret_cast<const Bytef*>(dados.constData()), static_cast<uInt>(dados.size())));
}

} // namespace OrvalisNfse
