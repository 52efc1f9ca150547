/*
 * Turns a stored note, base64 of gzipped XML, into a Danfse::Dados. lerNota() unpacks it,
 * achatar() walks the XML once and flattens it into a map from path to text plus a list of
 * charges, and lerNota() then picks its fields from that map by fixed paths. Size, depth and count
 * limits stop the reading early with a message. The caller's record is replaced only after all
 * checks pass. conferirXml() reuses the same reading to compare the key, and the formatters at the
 * end return text they do not recognise as it came.
 */
#include "Danfse.h"
#include "NfseCore.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <QVarLengthArray>
#include <QXmlStreamReader>

#include <charconv>

namespace Danfse {

namespace {

// O XML achatado: caminho (sem o elemento raiz) -> primeiro texto; as cobranças
// à parte. `problema` vazio quando o XML foi lido inteiro dentro dos limites.
struct Leitura
{
    // Keys look like "infNFSe/emit/xNome", without the root element. A path absent from the XML
    // reads as an empty string.
    QHash<QString, QString> textos;
    QString idNfse;
    QList<Cobranca> cobrancas;
    // When this is filled, the other members may be only partly read and must not be used.
    QString problema;
};

// Limites de uma nota de verdade, com folga larga: um arquivo fora deles é
// recusado antes de montar qualquer coisa.
constexpr int maiorProfundidade = 40;
// Elements inside a Signature are skipped before counting, so they use up neither this limit nor
// the depth.
constexpr int maisElementos = 20000;
constexpr int maisCobrancas = 200;
constexpr qsizetype maiorTexto = 4000;
// 4 MiB, applied twice: to the base64 text before decoding and to the XML after unpacking.
constexpr std::size_t maiorXml = 4 << 20;

// Um elemento aberto: o tamanho do caminho antes dele e o que ele é para a
// leitura das cobranças.
struct Nivel
{
    // Closing an element cuts the path back to this length. With the path at "infNFSe" (7),
    // opening nNFSe stores 7 and makes it "infNFSe/nNFSe"; the end tag truncates to 7 again.
    qsizetype tamanho;
    char tipo; // 'g' gCobranca; 't', 'd', 'v' os campos dela; 0 o resto
};

char tipoDoElemento(QStringView nome)
{
    if (nome == QLatin1String("gCobranca"))
        return 'g';
    if (nome == QLatin1String("tpCobranca"))
        return 't';
    if (nome == QLatin1String("xTpCobranca"))
        return 'd';
    if (nome == QLatin1String("vCobranca"))
        return 'v';
    return 0;
}

// Um decimal do XML ("2205.00", "-3.5"): pelo from_chars, que dá o mesmo
// double arredondado, sem o leitor de números do Qt, que custava um décimo da
// nota. Outra forma (expoente, sinal de mais, espaços) vai a ele.
double decimal(QStringView t)
{
    char ascii[32];
    const qsizetype n = t.size();
    if (n == 0 || n > qsizetype(sizeof ascii))
        return t.toDouble();
    qsizetype i = 0, digitos = 0, ponto = -1;
    if (t[0] == u'-')
        ascii[i++] = '-';
    for (; i < n; ++i) {
        const char16_t c = t[i].unicode();
        if (c >= u'0' && c <= u'9')
            ++digitos;
        else if (c == u'.' && ponto < 0 && digitos > 0)
            ponto = i;
        else
            return t.toDouble();
        ascii[i] = char(c);
    }
    if (digitos == 0 || ponto == n - 1)
        return t.toDouble();
    double v = 0;
    const auto [fim, erro] = std::from_chars(ascii, ascii + n, v);
    // The whole text must have been consumed; a range error or a partial parse falls back to Qt.
    if (erro != std::errc() || fim != ascii + n)
        return t.toDouble();
    return v;
}

// One pass over the XML. niveis mirrors the open elements, and caminho is their joined path; both
// change together on start and end tags, and the text in between is stored under the current path.
Leitura achatar(const QByteArray& xml)
{
    Leitura l;
    if (std::size_t(xml.size()) > maiorXml) {
        l.problema = QStringLiteral("o arquivo é grande demais para uma nota");
        return l;
    }
    QXmlStreamReader r(xml);
    int elementos = 0;
    // Os elementos abertos, sem cópia dos nomes: o caminho da pilha sem o
    // elemento raiz é montado aos poucos ("infNFSe/nNFSe").
    QVarLengthArray<Nivel, maiorProfundidade> niveis;
    QString caminho;
    caminho.reserve(128);
    // Number of open elements inside a skipped Signature, itself included. While it is above 0,
    // nothing is counted, pushed or stored, and the matching end tags only bring it back down.
    int pular = 0;
    Cobranca atual;
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QStringView nome = r.name();
            if (pular > 0 || nome == QLatin1String("Signature")) {
                ++pular;
                break;
            }
            // Checked before pushing: the 40th open level is accepted and the 41st refused.
            if (++elementos > maisElementos || niveis.size() >= maiorProfundidade) {
                l.problema = QStringLiteral("o arquivo tem elementos demais para uma nota");
                return l;
            }
            // A new gCobranca starts from an empty charge, so a field missing in it does not
            // inherit the value of the previous one.
            const char tipo = tipoDoElemento(nome);
            if (nome == QLatin1String("infNFSe"))
                l.idNfse = r.attributes().value(QLatin1String("Id")).toString();
            else if (tipo == 'g')
                atual = Cobranca();
            // The length is saved before the name is appended, because the end tag needs the path
            // as it was. The root is pushed too but adds nothing to the path, which keeps it out
            // of the keys.
            niveis.append({caminho.size(), tipo});
            if (niveis.size() > 1) {
                if (!caminho.isEmpty())
                    caminho += QLatin1Char('/');
                caminho += nome;
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            if (pular > 0) {
                --pular;
            } else if (!niveis.isEmpty()) {
                // The charge is complete only at its end tag, when its fields have been read. The
                // 200th is stored and the 201st refuses the file.
                if (niveis.last().tipo == 'g') {
                    if (l.cobrancas.size() >= maisCobrancas) {
                        l.problema = QStringLiteral("o arquivo tem cobranças demais para uma nota");
                        return l;
                    }
                    l.cobrancas.append(atual);
                }
                caminho.truncate(niveis.last().tamanho);
                niveis.removeLast();
            }
            break;
        case QXmlStreamReader::Characters: {
            // Drops indentation between tags and text directly in the root. Having at least two
            // levels here also makes the parent lookup below valid.
            if (r.isWhitespace() || pular > 0 || niveis.size() <= 1)
                break;
            if (r.text().size() > maiorTexto) {
                l.problema = QStringLiteral("um campo do arquivo é longo demais para uma nota");
                return l;
            }
            // Text directly under a child of gCobranca goes to the current charge and not to the
            // map, where repeated charges would share one path and lose all but the first.
            if (niveis.at(niveis.size() - 2).tipo == 'g') {
                const QString texto = r.text().toString().trimmed();
                switch (niveis.last().tipo) {
                case 't':
                    atual.tipo = texto;
                    break;
                case 'd':
                    atual.descricao = texto;
                    break;
                case 'v':
                    atual.valor = decimal(texto);
                    break;
                default:
                    break;
                }
                break;
            }
            // O primeiro texto de cada caminho, com uma busca só.
            QString& valor = l.textos[caminho];
            // Looking up a new path inserts a null string, so null means "not seen yet". Later
            // siblings with the same path leave the first text alone.
            if (valor.isNull())
                valor = r.text().trimmed().toString();
            break;
        }
        default:
            break;
        }
    }
    // XML that ends too soon also leaves the reader with an error, so a truncated file is refused
    // even if the fields wanted were already read.
    if (r.hasError())
        l.problema = QStringLiteral("o XML está incompleto ou danificado (") + r.errorString()
            + QLatin1Char(')');
    return l;
}

// Joins the parts that exist with " - ", as in "Rua A, 10 - Centro - Cidade/UF - CEP 01234-567".
// The prefix must end in a slash, since the element name is glued to it. The number appears only
// along with a street, and the state only along with the city.
QString endereco(const QHash<QString, QString>& t, const QString& prefixo, const QString& municipio,
    bool comMunicipio)
{
    auto v = [&](const char* parte) { return t.value(prefixo + QLatin1String(parte)); };
    QStringList partes;
    const QString rua = v("xLgr");
    if (!rua.isEmpty())
        partes << (v("nro").isEmpty() ? rua : rua + QStringLiteral(", ") + v("nro"));
    if (!v("xCpl").isEmpty())
        partes << v("xCpl");
    if (!v("xBairro").isEmpty())
        partes << v("xBairro");
    if (comMunicipio && !municipio.isEmpty())
        partes << (v("UF").isEmpty() ? municipio : municipio + QLatin1Char('/') + v("UF"));
    if (!v("CEP").isEmpty())
        partes << QStringLiteral("CEP ") + formatarCep(v("CEP"));
    return partes.join(QStringLiteral(" - "));
}

// Returns false so that callers can set the message and leave in one statement; a null erro just
// drops the message.
bool falhar(QString* erro, const QString& mensagem)
{
    if (erro)
        *erro = mensagem;
    return false;
}

} // namespace

// The key, DPS number and series given by the caller are kept when not empty. Most other fields
// are overwritten from the XML, becoming empty when it lacks them.
bool lerNota(const QString& guardada, Dados& dados, QString* erro, const NomeCobranca& nomeCobranca)
{
    // All work happens on this copy, so any return on failure leaves the caller's record
    // untouched.
    Dados d = dados;
    const QString texto = guardada.trimmed();
    if (texto.isEmpty())
        return falhar(
            erro, QStringLiteral("Esta nota não tem o arquivo da Sefin guardado no sistema."));
    if (std::size_t(texto.size()) > maiorXml)
        return falhar(erro,
            QStringLiteral("O arquivo guardado da nota não vale: o arquivo é "
                           "grande demais para uma nota."));
    const QByteArray gz = QByteArray::fromBase64(texto.toLatin1());
    // Must stay alive and unchanged while achatar() runs, because the byte array passed to it only
    // points into this buffer. The result holds its own strings.
    std::string xml;
    std::string falha;
    if (!NfseCore::gunzip(
            std::string(gz.constData(), static_cast<std::size_t>(gz.size())), xml, &falha))
        return falhar(erro,
            QStringLiteral("Não foi possível abrir a nota guardada: ")
                + QString::fromStdString(falha));

    // O XML é lido onde o gunzip o deixou, sem outra cópia.
    Leitura l = achatar(QByteArray::fromRawData(xml.data(), qsizetype(xml.size())));
    if (!l.problema.isEmpty())
        return falhar(erro,
            QStringLiteral("O arquivo guardado da nota não vale: ") + l.problema
                + QLatin1Char('.'));
    // Charges already in the record stay, and those of the XML go after them.
    d.cobrancas += l.cobrancas;
    const QHash<QString, QString>& t = l.textos;
    const QString p = QStringLiteral("infNFSe/DPS/infDPS/");
    auto numero = [](const QString& s) { return decimal(s); };

    // The Id is the key with "NFS" in front, so mid(3) leaves the bare key.
    if (d.chaveAcesso.isEmpty() && l.idNfse.startsWith(QLatin1String("NFS")))
        d.chaveAcesso = l.idNfse.mid(3);
    d.numeroNfse = t.value(QStringLiteral("infNFSe/nNFSe"));
    d.emitidaEm = dataHoraBr(t.value(QStringLiteral("infNFSe/dhProc")));
    d.municipio = t.value(QStringLiteral("infNFSe/xLocEmi"));
    d.localPrestacao = t.value(QStringLiteral("infNFSe/xLocPrestacao"));
    d.descricaoCodigo = t.value(QStringLiteral("infNFSe/xTribNac"));
    // Another value, or none, leaves the flag as the caller set it.
    const QString tpAmb = t.value(p + QStringLiteral("tpAmb"));
    if (tpAmb == QLatin1String("1"))
        d.teste = false;
    else if (tpAmb == QLatin1String("2"))
        d.teste = true;
    if (d.numeroDps.isEmpty())
        d.numeroDps = t.value(p + QStringLiteral("nDPS"));
    if (d.serie.isEmpty())
        d.serie = t.value(p + QStringLiteral("serie"));
    d.dataCompetencia = dataBr(t.value(p + QStringLiteral("dCompet")));
    d.prestadorNome = t.value(QStringLiteral("infNFSe/emit/xNome"));
    QString docEmit = t.value(QStringLiteral("infNFSe/emit/CNPJ"));
    if (docEmit.isEmpty())
        docEmit = t.value(QStringLiteral("infNFSe/emit/CPF"));
    d.prestadorDocumento = formatarDocumento(docEmit);
    // The city name comes from d.municipio, not from the address element, so d.municipio has to be
    // filled before this line.
    d.prestadorEndereco = endereco(t, QStringLiteral("infNFSe/emit/enderNac/"), d.municipio, true);
    d.prestadorFone = t.value(QStringLiteral("infNFSe/emit/fone"));
    d.prestadorEmail = t.value(QStringLiteral("infNFSe/emit/email"));
    d.tomadorNome = t.value(p + QStringLiteral("toma/xNome"));
    QString docToma = t.value(p + QStringLiteral("toma/CPF"));
    if (docToma.isEmpty())
        docToma = t.value(p + QStringLiteral("toma/CNPJ"));
    d.tomadorDocumento = formatarDocumento(docToma);
    d.tomadorEmail = t.value(p + QStringLiteral("toma/email"));
    const QString unidade = p + QStringLiteral("IBSCBS/imovel/gUnidImob/");
    d.imovelEndereco = endereco(t, unidade + QStringLiteral("end/"), QString(), false);
    d.inscricaoImobiliaria = t.value(unidade + QStringLiteral("inscImobFisc"));
    d.codigoServico = t.value(p + QStringLiteral("serv/cServ/cTribNac"));
    d.descricaoServico = t.value(p + QStringLiteral("serv/cServ/xDescServ"));
    d.vencimento = dataBr(t.value(p + QStringLiteral("IBSCBS/condominios/dVencOrig")));
    d.valorServico = numero(t.value(p + QStringLiteral("valores/vServPrest/vServ")));
    // Without a net value in the XML, the service value stands in for it, which is why that one is
    // read first.
    const QString liquido = t.value(QStringLiteral("infNFSe/valores/vLiq"));
    d.valorLiquido = liquido.isEmpty() ? d.valorServico : numero(liquido);
    d.cst = t.value(p + QStringLiteral("IBSCBS/valores/trib/CST"));
    d.classificacaoTributaria = t.value(p + QStringLiteral("IBSCBS/valores/trib/cClassTrib"));
    d.aliquota = t.value(p + QStringLiteral("valores/trib/tribMun/pAliq"));
    d.valorIss = numero(t.value(QStringLiteral("infNFSe/valores/vISSQN")));

    // Runs over the caller's charges too. Type 99 keeps its own description when it has one; the
    // others take the name from the callback, or "Cobrança 07" for a type "07" with no name. The
    // callback is tested first because calling an empty std::function throws.
    for (Cobranca& c : d.cobrancas) {
        if (c.tipo == QLatin1String("99") && !c.descricao.isEmpty())
            continue;
        const QString nome = nomeCobranca ? nomeCobranca(c.tipo) : QString();
        c.descricao = nome.isEmpty() ? QStringLiteral("Cobrança ") + c.tipo : nome;
    }
    // This can only turn the flag on: an empty code or one starting with 99 leaves it as it came.
    if (!d.codigoServico.isEmpty() && !d.codigoServico.startsWith(QLatin1String("99")))
        d.tributavel = true;

    // Well-formed XML of another kind reaches this point with neither field; either one is enough
    // to go on.
    if (d.numeroNfse.isEmpty() && d.chaveAcesso.isEmpty())
        return falhar(erro, QStringLiteral("O arquivo guardado não parece ser uma NFS-e."));
    dados = d;
    return true;
}

bool conferirXml(const QString& guardada, const QString& chave, QString* erro)
{
    // Starts from an empty record so that the key can only come from the file; a key filled in
    // beforehand would be kept by lerNota() and the comparison would prove nothing.
    Dados d;
    if (!lerNota(guardada, d, erro))
        return false;
    if (d.chaveAcesso != chave)
        return falhar(erro, QStringLiteral("O arquivo da nota não é o da chave %1.").arg(chave));
    return true;
}

namespace {

// Os `n` algarismos de `t` a partir de `i`, ou -1. À mão, e não pelo leitor de
// formatos do Qt, que custa mais do que a nota inteira.
int numeroEm(QStringView t, qsizetype i, qsizetype n)
{
    int r = 0;
    for (qsizetype k = i; k < i + n; ++k) {
        const char16_t c = t[k].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        r = r * 10 + (c - u'0');
    }
    return r;
}

// "yyyy-MM-dd" no começo do texto, uma data que existe.
bool comecaComData(QStringView t)
{
    // The size test comes first because it protects the indexing after it. QDate refuses days that
    // do not exist, so "2025-02-30" is not a date here.
    return t.size() >= 10 && t[4] == u'-' && t[7] == u'-'
        && QDate(numeroEm(t, 0, 4), numeroEm(t, 5, 2), numeroEm(t, 8, 2)).isValid();
}

// "dd/MM/yyyy" de um texto que começa com uma data.
QString dataDoTexto(const QString& texto)
{
    return texto.mid(8, 2) + QLatin1Char('/') + texto.mid(5, 2) + QLatin1Char('/') + texto.left(4);
}

} // namespace

// Anything after the date is dropped: "2025-03-07T10:00:00" gives "07/03/2025". Text that does not
// start with a date returns unchanged.
QString dataBr(const QString& texto)
{
    return comecaComData(texto) ? dataDoTexto(texto) : texto;
}

QString dataHoraBr(const QString& texto)
{
    // "2025-03-07T14:05:09-03:00" becomes "07/03/2025 14:05:09": the hour is shown as written and
    // the offset dropped, without conversion. The length test guards the fixed positions read
    // after it.
    if (texto.size() < 19 || !comecaComData(texto) || texto[10] != u'T' || texto[13] != u':'
        || texto[16] != u':')
        return texto;
    const int h = numeroEm(texto, 11, 2), m = numeroEm(texto, 14, 2), s = numeroEm(texto, 17, 2);
    if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59)
        return texto;
    return dataDoTexto(texto) + QLatin1Char(' ') + texto.mid(11, 8);
}

// Punctuation is stripped before the length is judged, so an already formatted number comes out
// the same. "12345678901" gives "123.456.789-01" and "12345678000195" gives "12.345.678/0001-95".
// Other lengths, or 11 characters with a letter, return the original text.
QString formatarDocumento(const QString& texto)
{
    // Letras ficam (o CNPJ alfanumérico), em maiúsculas; o CPF é só de dígitos.
    QString s;
    bool soDigitos = true;
    for (const QChar c : texto) {
        const ushort u = c.unicode();
        if (u >= '0' && u <= '9')
            s += c;
        else if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z')) {
            s += c.toUpper();
            soDigitos = false;
        }
    }
    if (s.size() == 11 && soDigitos)
        return s.left(3) + QLatin1Char('.') + s.mid(3, 3) + QLatin1Char('.') + s.mid(6, 3)
            + QLatin1Char('-') + s.mid(9, 2);
    if (s.size() == 14)
        return s.left(2) + QLatin1Char('.') + s.mid(2, 3) + QLatin1Char('.') + s.mid(5, 3)
            + QLatin1Char('/') + s.mid(8, 4) + QLatin1Char('-') + s.mid(12, 2);
    return texto;
}

QString formatarCep(const QString& texto)
{
    // Only the length is checked: "01234567" gives "01234-567", and a code that already has its
    // hyphen has 9 characters and stays as it is.
    return texto.size() == 8 ? texto.left(5) + QLatin1Char('-') + texto.mid(5) : texto;
}

} // namespace Danfse
