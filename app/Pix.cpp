/*
 * Checks and formats PIX keys, builds the BR Code text of a charge and draws it as a QR image.
 * normalizarChave turns typed text into the form the code carries, and brCode should receive that
 * form, since it checks only the key's length and characters, not its type. brCode nests fields
 * made of id, length and value and closes them with a CRC of all that came before; imagemQr then
 * draws the text. Refusals come back as an empty string or a null image.
 */
#include "Pix.h"

#include "Fmt.h"
#include "Texto.h"

#include <QDebug>
#include <QPainter>
#include <QRegularExpression>

#include <qrcodegen/qrcodegen.hpp>

#include <algorithm>
#include <exception>

namespace Pix {

namespace {

struct Tipo
{
    // codigo is what tipoDoCodigo recognises and is read as Latin-1; rotulo is for display and is
    // read as UTF-8, so only the label can have accents.
    const char* codigo;
    const char* rotulo;
};

// Na ordem de TipoChave.
const Tipo kTipos[] = {{"cpf", "CPF"}, {"cnpj", "CNPJ"}, {"celular", "Celular"},
    {"email", "E-mail"}, {"aleatoria", "Chave aleatória"}};

bool tipoConhecido(int t)
{
    // The 4 is the last index of kTipos. A new type also has to go into tiposNaLista, the loop of
    // tipoDoCodigo and the switch of normalizarChave.
    return t >= 0 && t <= 4;
}

bool letraOuDigitoAscii(char32_t u)
{
    return (u >= U'0' && u <= U'9') || (u >= U'A' && u <= U'Z') || (u >= U'a' && u <= U'z');
}

// Laço e não expressão regular: um surrogate sem par faria a expressão não
// casar com nada, e o texto passaria sem filtro.
QString soLetrasEDigitosAscii(const QString& texto, int maximo)
{
    QString r;
    r.reserve(std::min<qsizetype>(texto.size(), maximo));
    for (const QChar c : texto) {
        // The limit counts the characters kept, not those read, so punctuation does not use up
        // room.
        if (r.size() >= maximo)
            break;
        if (letraOuDigitoAscii(c.unicode()))
            r += c;
    }
    return r;
}

// Põe em `r` as letras, dígitos e espaços ASCII da decomposição canônica de
// `u` (o mesmo que a forma D daria, sem reordenar as marcas, que saem todas).
void guardarAsciiDecomposto(char32_t u, QString& r, int fundura = 0)
{
    if (u < 0x80) {
        if (u == U' ' || letraOuDigitoAscii(u))
            r += QChar(char16_t(u));
        return;
    }
    // "ã" splits into "a" and a combining tilde; the "a" is kept on the next call and the tilde,
    // which has no decomposition, ends here. The depth limit bounds the recursion.
    if (fundura > 8 || QChar::decompositionTag(u) != QChar::Canonical)
        return;
    const QString partes = QChar::decomposition(u);
    for (qsizetype i = 0; i < partes.size(); ++i) {
        char32_t p = partes.at(i).unicode();
        // A character outside the basic plane takes two units, which have to be joined before it
        // can be decomposed.
        if (QChar::isHighSurrogate(p) && i + 1 < partes.size()
            && partes.at(i + 1).isLowSurrogate()) {
            p = QChar::surrogateToUcs4(partes.at(i), partes.at(i + 1));
            ++i;
        }
        guardarAsciiDecomposto(p, r, fundura + 1);
    }
}

// Lets a refusal fit in one return. mensagem must point to a string, as it is written with no null
// test.
QString recusar(QString* mensagem, const QString& motivo)
{
    *mensagem = motivo;
    return QString();
}

const QString kEmailInvalido = QStringLiteral("E-mail inválido.");

} // namespace

const QList<TipoChave>& tiposNaLista()
{
    static const QList<TipoChave> tipos = {TipoChave::Cpf, TipoChave::Cnpj, TipoChave::Celular,
        TipoChave::Email, TipoChave::Aleatoria};
    return tipos;
}

TipoChave tipoDoDocumento(const QString& chave)
{
    int digitos = 0;
    for (const QChar c : chave)
        digitos += c.isDigit() ? 1 : 0;
    // Only the digits are counted, so punctuation makes no difference: 14 give Cnpj and any other
    // count, zero included, gives Cpf.
    return digitos == 14 ? TipoChave::Cnpj : TipoChave::Cpf;
}

QString rotuloTipo(TipoChave tipo)
{
    return rotuloTipo(int(tipo));
}

QString rotuloTipo(int tipo)
{
    return tipoConhecido(tipo) ? QString::fromUtf8(kTipos[tipo].rotulo) : QString();
}

QString codigoTipo(TipoChave tipo)
{
    return codigoTipo(int(tipo));
}

QString codigoTipo(int tipo)
{
    // An unknown number gives the code of the first type, whereas rotuloTipo gives an empty label.
    return QString::fromLatin1(kTipos[tipoConhecido(tipo) ? tipo : 0].codigo);
}

TipoChave tipoDoCodigo(const QString& codigo)
{
    // Starts at 1 because type 0 is also the answer for a code that matches nothing.
    for (int t = 1; t <= 4; ++t) {
        if (codigo == codigoTipo(t))
            return TipoChave(t);
    }
    return TipoChave::Cpf;
}

QString chaveParaMostrar(TipoChave tipo, const QString& chave)
{
    if (tipo == TipoChave::Cpf) {
        const QString d = Texto::soDigitos(chave);
        // Only a complete number gets punctuation; other lengths come back as they were given. The
        // check digits are not verified here.
        if (d.size() == 11)
            return d.left(3) + QLatin1Char('.') + d.mid(3, 3) + QLatin1Char('.') + d.mid(6, 3)
                + QLatin1Char('-') + d.mid(9, 2);
    }
    if (tipo == TipoChave::Cnpj && Fmt::soLetrasENumeros(chave).size() == 14)
        return Fmt::cnpjMascarado(chave);
    return chave;
}

QString normalizarChave(TipoChave tipo, const QString& chave, QString* mensagem)
{
    return normalizarChave(int(tipo), chave, mensagem);
}

QString normalizarChave(int tipo, const QString& chave, QString* mensagem)
{
    const QString t = chave.trimmed();
    if (!tipoConhecido(tipo))
        return recusar(mensagem, QStringLiteral("Tipo de chave desconhecido."));

    switch (TipoChave(tipo)) {
    case TipoChave::Cpf: {
        const QString d = Texto::soDigitos(t);
        if (d.size() != 11 || !Fmt::cpfValido(d))
            return recusar(mensagem, QStringLiteral("CPF inválido. Confira os 11 números."));
        return d;
    }
    case TipoChave::Cnpj: {
        const QString c = Fmt::soLetrasENumeros(t);
        if (c.size() != 14 || !Fmt::cnpjValido(c))
            return recusar(mensagem, QStringLiteral("CNPJ inválido. Confira os 14 caracteres."));
        return c;
    }
    case TipoChave::Celular: {
        QString d = Texto::soDigitos(t);
        // The country code is removed only at 13 digits, because an 11-digit number can start with
        // 55 as its area code. "+55 (49) 99999-0000" becomes 49999990000 and is returned as
        // "+5549999990000".
        if (d.size() == 13 && d.startsWith(QLatin1String("55")))
            d.remove(0, 2);
        // The length is tested first so that at(2), the first digit after the area code, exists.
        if (d.size() != 11 || d.at(2) != QLatin1Char('9'))
            return recusar(mensagem,
                QStringLiteral("Celular inválido. Use DDD + número com o 9 "
                               "(ex.: (49) 99999-0000)."));
        return QStringLiteral("+55") + d;
    }
    case TipoChave::Email: {
        const QString e = t.toLower();
        // Mais longo que isso não cabe no campo 26 do BR Code.
        if (e.size() > 77)
            return recusar(mensagem, kEmailInvalido);
        // An empty e-mail comes back empty with mensagem untouched, so an empty result alone does
        // not mean a refusal.
        if (e.isEmpty())
            return QString();
        if (!Fmt::emailValido(e))
            return recusar(mensagem, kEmailInvalido);
        return e;
    }
    case TipoChave::Aleatoria: {
        static const QRegularExpression re(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
        const QString a = t.toLower();
        if (!re.match(a).hasMatch())
            return recusar(mensagem,
                QStringLiteral("Chave aleatória inválida. Ela tem 36 caracteres, no "
                               "formato xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx (copie "
                               "do app do banco)."));
        return a;
    }
    }
    return QString();
}

// ---- BR Code ----

QString campoEmv(const QString& id, const QString& valor)
{
    // "58" with "BR" gives "5802BR". The length has two digits, so the value must not pass 99
    // characters, and it equals the byte count only while the value is ASCII.
    return id + QStringLiteral("%1").arg(valor.size(), 2, 10, QLatin1Char('0')) + valor;
}

QString textoEmv(const QString& texto, int n)
{
    // Caractere a caractere, em tempo linear: a forma D do texto inteiro
    // reordena as marcas de acento e fica quadrática com milhares delas.
    QString r;
    r.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        // A valid pair is decomposed as one character; a surrogate without its pair is dropped.
        if (c.isHighSurrogate() && i + 1 < texto.size() && texto.at(i + 1).isLowSurrogate()) {
            guardarAsciiDecomposto(QChar::surrogateToUcs4(c, texto.at(i + 1)), r);
            ++i;
        } else if (!c.isSurrogate()) {
            guardarAsciiDecomposto(c.unicode(), r);
        }
    }
    // Spaces are collapsed before the cut so they do not waste the limit, and trimmed again after
    // it because the cut can end on a space.
    r = r.simplified();
    if (r.size() > n)
        r.truncate(n);
    return r.trimmed();
}

QString txid(const QString& referencia, const QString& competencia)
{
    // "12" and "2024-05" give "12M202405". The cut at 25 takes from the end, so a long reference
    // pushes out the competencia.
    return soLetrasEDigitosAscii(referencia + QLatin1Char('M') + competencia, 25);
}

quint16 crc16(const QByteArray& dados)
{
    // CRC-16 with initial value 0xFFFF and polynomial 0x1021, high bit first and no final
    // inversion; "123456789" gives 0x29B1.
    quint16 crc = 0xFFFF;
    for (const char ch : dados) {
        crc ^= quint16(quint8(ch)) << 8;
        for (int b = 0; b < 8; ++b)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

QString brCode(const QString& chave, const QString& nome, const QString& cidade, qint64 centavos,
    const QString& txidCobranca)
{
    // O valor tem no máximo 13 caracteres (9999999999.99) e a conta, 99 com a chave
    // de até 77 em ASCII visível; fora disso o código sairia com tamanhos errados.
    if (centavos > kMaiorValorEmCentavos) {
        qWarning() << "[Pix] valor grande demais para o código PIX:" << centavos;
        return QString();
    }
    if (chave.size() > 77 || std::any_of(chave.cbegin(), chave.cend(), [](QChar c) {
            return c.unicode() < 0x21 || c.unicode() > 0x7E;
        })) {
        qWarning() << "[Pix] chave fora da forma do código PIX";
        return QString();
    }
    // The longest case fits exactly: 4 + 14 for the first field and 4 + 77 for the key make 99,
    // the most a two-digit length can express.
    const QString conta = campoEmv(QStringLiteral("00"), QStringLiteral("br.gov.bcb.pix"))
        + campoEmv(QStringLiteral("01"), chave);

    QString referencia = soLetrasEDigitosAscii(txidCobranca, 25);
    // "***" is what the BR Code uses when the charge has no identifier of its own. Name and city
    // also get a default, so none of these fields goes out empty.
    if (referencia.isEmpty())
        referencia = QStringLiteral("***");
    QString recebedor = textoEmv(nome, 25);
    if (recebedor.isEmpty())
        recebedor = QStringLiteral("RECEBEDOR");
    QString local = textoEmv(cidade, 15);
    if (local.isEmpty())
        local = QStringLiteral("BRASIL");

    QString r = campoEmv(QStringLiteral("00"), QStringLiteral("01"))
        + campoEmv(QStringLiteral("26"), conta)
        + campoEmv(QStringLiteral("52"), QStringLiteral("0000"))
        + campoEmv(QStringLiteral("53"), QStringLiteral("986"));
    // With zero or less, field 54 is left out and the code carries no amount.
    if (centavos > 0) {
        // Integer arithmetic avoids rounding: 123456 cents give "1234.56" and 5 cents give "0.05".
        const QString valor = QStringLiteral("%1.%2")
                                  .arg(centavos / 100)
                                  .arg(centavos % 100, 2, 10, QLatin1Char('0'));
        r += campoEmv(QStringLiteral("54"), valor);
    }
    r += campoEmv(QStringLiteral("58"), QStringLiteral("BR"));
    r += campoEmv(QStringLiteral("59"), recebedor);
    r += campoEmv(QStringLiteral("60"), local);
    r += campoEmv(QStringLiteral("62"), campoEmv(QStringLiteral("05"), referencia));
    // The CRC also covers its own id and length, so "6304" must be in the text before the
    // calculation, and nothing may be added or changed after it.
    r += QStringLiteral("6304");
    r += QStringLiteral("%1").arg(crc16(r.toUtf8()), 4, 16, QLatin1Char('0')).toUpper();
    return r;
}

// ---- QR ----

QImage imagemQr(const QString& texto, unsigned escala)
{
    const int k = int(escala);
    // Zero, or a scale too large for an int, gives a null image.
    if (k <= 0)
        return QImage();
    const QByteArray utf8 = texto.toUtf8();
    try {
        const qrcodegen::QrCode qr
            = qrcodegen::QrCode::encodeText(utf8.constData(), qrcodegen::QrCode::Ecc::MEDIUM);
        const int s = qr.getSize();
        // The 8 is a margin of four modules on each side: 21 modules at scale 5 make 29 * 5 = 145
        // pixels. The product is done in 64 bits so a large scale cannot overflow before the limit
        // is tested.
        const qint64 lado = qint64(s + 8) * k;
        if (lado > 32767)
            return QImage();
        const int n = static_cast<int>(lado);
        QImage img(n, n, QImage::Format_RGB32);
        // An image whose memory could not be allocated is null and cannot be painted on.
        if (img.isNull())
            return QImage();
        img.fill(Qt::white);
        QPainter p(&img);
        for (int y = 0; y < s; ++y) {
            for (int x = 0; x < s; ++x) {
                if (qr.getModule(x, y))
                    p.fillRect((4 + x) * k, (4 + y) * k, k, k, Qt::black);
            }
        }
        return img;
    } catch (const std::exception& e) {
        // encodeText throws when the text is too long for a QR code; the caller gets a null image
        // instead of the exception.
        qWarning() << "[Pix] texto não cabe num QR:" << e.what();
    } catch (...) {
        qWarning() << "[Pix] falha ao gerar o QR";
    }
    return QImage();
}

} // namespace Pix
