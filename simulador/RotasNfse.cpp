// Serviço nacional da NFS-e (/nfse-nacional/SefinNacional/...), feito para a escuta TLS
// (Simulador::iniciarTls, com o certificado do cliente exigido).
// POST /nfse {"dpsXmlGZipB64"}: o gzip aberto pelo zlib, a assinatura conferida
// pelo xmlsec1 (AC: Simulador::arquivoAc, as ACs aceitas pela escuta TLS) e o
// esquema pelo xmllint contra o leiaute 1.01 oficial quando ele cobre a DPS (sem
// IBSCBS); falha -> 400 {"erros": [{"codigo", "descricao"}]} como o serviço
// escreve (a saída das ferramentas só vai para o log); ferramenta ou AC faltando
// -> 503 E0500. Notas guardadas pelo Id da DPS em estado()["nfse/dps/<Id>"]
// e estado()["nfse/nota/<chave>"]; Id repetido -> 409. GET /dps/<Id>: 200
// {"chaveAcesso"} ou 404 (HEAD também). POST /nfse/<chave>/eventos
// {"pedidoRegistroEventoXmlGZipB64"} (conferido do mesmo jeito, esquema só no
// 1.01): 201 {"eventoXmlGZipB64"} e a nota fica cancelada. GET /nfse/<chave>:
// 200 {"nfseXmlGZipB64"} ou 404. estado()["nfse/guardarSemResponder"] = n: as
// próximas n DPS ficam guardadas e a resposta não vem (o cliente
// espera o próprio limite). As falhas (400, 429, 5xx, corpo
// HTML, sem resposta...) são roteirizadas pelos testes.
#include "EsquemasOficiais.h"
#include "Simulador.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <memory>
#include <zlib.h>

namespace {

using Resposta = Simulador::Resposta;

const QString prefixo = QStringLiteral("/nfse-nacional/SefinNacional");
const QString espacoNfse = QStringLiteral("http://www.sped.fazenda.gov.br/nfse");

Resposta erros(int status, const QString& codigo, const QString& descricao,
    const QString& complemento = QString())
{
    QJsonObject e;
    e.insert(QStringLiteral("codigo"), codigo);
    e.insert(QStringLiteral("descricao"), descricao);
    if (!complemento.isEmpty())
        e.insert(QStringLiteral("complemento"), complemento);
    QJsonObject o;
    o.insert(QStringLiteral("erros"), QJsonArray{e});
    return Resposta::texto(
        QJsonDocument(o).toJson(QJsonDocument::Compact), status, "application/json");
}

Resposta objeto(const QJsonObject& o, int status)
{
    return Resposta::texto(
        QJsonDocument(o).toJson(QJsonDocument::Compact), status, "application/json");
}

// gzip pelo próprio zlib (modo gzip), para não depender do código do cliente.
bool abrirGzip(const QByteArray& gz, QByteArray* saida)
{
    z_stream z{};
    if (inflateInit2(&z, 15 + 16) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.constData()));
    z.avail_in = static_cast<uInt>(gz.size());
    QByteArray pedaco(65536, '\0');
    int r = Z_OK;
    while (r == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(pedaco.data());
        z.avail_out = static_cast<uInt>(pedaco.size());
        r = inflate(&z, Z_NO_FLUSH);
        if (r != Z_OK && r != Z_STREAM_END)
            break;
        saida->append(pedaco.constData(), pedaco.size() - static_cast<qsizetype>(z.avail_out));
    }
    const bool certo = r == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return certo;
}

QByteArray fazerGzip(const QByteArray& dados)
{
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    QByteArray saida(
        static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(dados.size())) + 32), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.constData()));
    z.avail_in = static_cast<uInt>(dados.size());
    z.next_out = reinterpret_cast<Bytef*>(saida.data());
    z.avail_out = static_cast<uInt>(saida.size());
    deflate(&z, Z_FINISH);
    saida.truncate(static_cast<qsizetype>(z.total_out));
    deflateEnd(&z);
    return saida;
}

// Pasta temporária do processo: os documentos a conferir e a cópia dos esquemas
// 1.01 com o padrão de TSSerieDPS corrigido (o libxml2 lê ^ e $ ali como letras).
QTemporaryDir& pastaDeTrabalho()
{
    static QTemporaryDir pasta;
    return pasta;
}

QString esquemas101(QString* erro)
{
    static QString pasta;
    if (pasta.isEmpty())
        pasta = EsquemasOficiais::copia101Corrigida(
            QStringLiteral(VINDARA_REFERENCIAS "/nfse"), pastaDeTrabalho().path(), erro);
    return pasta;
}

// Roda a ferramenta; a saída dela fica no log do simulador, nunca na resposta
// (`saida` a recebe para quem quiser tirar dela os nomes dos campos).
bool rodar(
    const QString& programa, const QStringList& argumentos, bool* rodou, QString* saida = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, argumentos);
    *rodou = p.waitForStarted(10000) && p.waitForFinished(60000)
        && p.exitStatus() == QProcess::NormalExit;
    if (!*rodou) {
        qWarning().noquote() << "[Simulador] NFS-e:" << programa << "não rodou:" << p.errorString();
        return false;
    }
    const QString texto = QString::fromLocal8Bit(p.readAll()).simplified();
    if (saida)
        *saida = texto;
    if (p.exitCode() != 0)
        qInfo().noquote() << "[Simulador] NFS-e:" << programa << "recusou:" << texto;
    return p.exitCode() == 0;
}

// Recusa como o serviço nacional a escreve: status, código e uma descrição curta.
struct Recusa
{
    int status = 0; // 0: o documento passou
    QString codigo;
    QString descricao;
    QString complemento;
};

// Os nomes dos elementos que o xmllint recusou, como o serviço diz o campo.
QString camposRecusados(const QString& saida)
{
    static const QRegularExpression elemento(QStringLiteral("Element '(?:\\{[^}]*\\})?(\\w+)'"));
    QStringList nomes;
    for (auto it = elemento.globalMatch(saida); it.hasNext();) {
        const QString n = it.next().captured(1);
        if (!nomes.contains(n))
            nomes << n;
    }
    return nomes.isEmpty() ? QString()
                           : QStringLiteral("campo ") + nomes.join(QStringLiteral(", "));
}

// Confere assinatura e (quando o leiaute cobre) esquema.
Recusa conferir(
    Simulador& s, const QByteArray& xml, const QString& elemento, const QString& esquema)
{
    const Recusa indisponivel{503, QStringLiteral("E0500"),
        QStringLiteral("Serviço temporariamente indisponível. Tente de novo mais tarde."),
        QString()};
    const QString ac = s.arquivoAc();
    if (ac.isEmpty() || QFileInfo(ac).size() == 0) {
        qWarning() << "[Simulador] NFS-e: sem a AC da escuta TLS para conferir assinaturas";
        return indisponivel;
    }
    static int serie = 0;
    const QString arquivo = pastaDeTrabalho().filePath(QStringLiteral("doc-%1.xml").arg(++serie));
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly) || f.write(xml) != xml.size()) {
        qWarning().noquote() << "[Simulador] NFS-e: não gravou o documento:" << f.errorString();
        return indisponivel;
    }
    f.close();
    struct Apagar
    {
        QString arquivo;
        ~Apagar() { QFile::remove(arquivo); }
    } apagar{arquivo};

    bool rodou = false;
    const bool assinado = rodar(QStringLiteral("xmlsec1"),
        {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), ac,
            QStringLiteral("--id-attr:Id"), espacoNfse + QLatin1Char(':') + elemento, arquivo},
        &rodou);
    if (!rodou)
        return indisponivel;
    if (!assinado)
        return {400, QStringLiteral("E0714"),
            QStringLiteral("Assinatura digital do documento inválida."), QString()};
    if (!esquema.isEmpty()) {
        QString erro;
        const QString pasta = esquemas101(&erro);
        if (pasta.isEmpty()) {
            qWarning().noquote() << "[Simulador] NFS-e:" << erro;
            return indisponivel;
        }
        QString saida;
        const bool valido = rodar(QStringLiteral("xmllint"),
            {QStringLiteral("--nonet"), QStringLiteral("--noout"), QStringLiteral("--schema"),
                pasta + QLatin1Char('/') + esquema, arquivo},
            &rodou, &saida);
        if (!rodou)
            return indisponivel;
        if (!valido)
            return {400, QStringLiteral("E1235"),
                QStringLiteral("Falha na validação do documento contra o esquema XML."),
                camposRecusados(saida)};
    }
    return {};
}

// O documento vem em JSON, base64 e gzip; devolve o XML ou uma resposta de erro.
bool abrirCorpo(const QByteArray& corpo, const QString& campo, QByteArray* xml, Resposta* falha)
{
    const QString b64 = QJsonDocument::fromJson(corpo).object().value(campo).toString();
    if (b64.isEmpty() || !abrirGzip(QByteArray::fromBase64(b64.toLatin1()), xml)) {
        *falha
            = erros(400, QStringLiteral("E0001"), QStringLiteral("Documento compactado inválido."));
        return false;
    }
    return true;
}

// Textos dos elementos de interesse (nome local -> primeiro texto) e o Id do elemento `comId`.
QHash<QString, QString> campos(const QByteArray& xml, const QString& comId, QString* id)
{
    QHash<QString, QString> r;
    QXmlStreamReader x(xml);
    QString atual;
    while (!x.atEnd()) {
        const auto t = x.readNext();
        if (t == QXmlStreamReader::StartElement) {
            atual = x.name().toString();
            if (atual == comId && id->isEmpty())
                *id = x.attributes().value(QLatin1String("Id")).toString();
        } else if (t == QXmlStreamReader::Characters && !x.isWhitespace()) {
            if (!r.contains(atual))
                r.insert(atual, x.text().toString());
        }
    }
    return r;
}

QString semDeclaracao(const QByteArray& xml)
{
    QString s = QString::fromUtf8(xml);
    if (s.startsWith(QLatin1String("<?xml")))
        s = s.mid(s.indexOf(QLatin1String("?>")) + 2);
    return s;
}

Resposta receberDps(Simulador& s, const Simulador::Pedido& p)
{
    QByteArray xml;
    Resposta falha;
    if (!abrirCorpo(p.corpo, QStringLiteral("dpsXmlGZipB64"), &xml, &falha))
        return falha;
    // O leiaute 1.01 de produção não tem o grupo IBSCBS nem o do condomínio.
    const bool coberto = !xml.contains("<IBSCBS") && xml.contains("versao=\"1.01\"");
    const Recusa recusa = conferir(
        s, xml, QStringLiteral("infDPS"), coberto ? QStringLiteral("DPS_v1.01.xsd") : QString());
    if (recusa.status != 0)
        return erros(recusa.status, recusa.codigo, recusa.descricao, recusa.complemento);

    QString id;
    const QHash<QString, QString> c = campos(xml, QStringLiteral("infDPS"), &id);
    if (id.size() != 45)
        return erros(400, QStringLiteral("E0003"), QStringLiteral("Id da DPS inválido."));
    QVariantMap& estado = s.estado();
    if (estado.contains(QStringLiteral("nfse/dps/") + id))
        return erros(409, QStringLiteral("E0014"), QStringLiteral("DPS já recebida com este Id."));

    const int numero = estado.value(QStringLiteral("nfse/ultimo")).toInt() + 1;
    estado.insert(QStringLiteral("nfse/ultimo"), numero);
    const QString doc = c.value(QStringLiteral("CNPJ"), c.value(QStringLiteral("CPF")));
    const QString chave = id.mid(3, 7) + c.value(QStringLiteral("tpAmb"), QStringLiteral("2"))
        + QStringLiteral("2") + doc.rightJustified(14, QLatin1Char('0')).right(14)
        + QString::number(numero).rightJustified(13, QLatin1Char('0'))
        + QDate::currentDate().toString(QStringLiteral("yyMM"))
        + QString::number(100000000 + numero).right(9) + QString::number(numero % 10);
    const double servico = c.value(QStringLiteral("vServ")).toDouble();
    const double aliquota = c.value(QStringLiteral("pAliq")).toDouble();
    const double iss = servico * aliquota / 100.0;

    const QString nota
        = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                         "<NFSe versao=\"1.01\" xmlns=\"%1\"><infNFSe Id=\"NFS%2\">"
                         "<xLocEmi>Campinas</xLocEmi><xLocPrestacao>Campinas</xLocPrestacao>"
                         "<nNFSe>%3</nNFSe><cLocIncid>%4</cLocIncid>"
                         "<xTribNac>Serviços prestados</xTribNac><verAplic>Simulador</verAplic>"
                         "<ambGer>2</ambGer><tpEmis>1</tpEmis><cStat>100</cStat>"
                         "<dhProc>%5</dhProc><nDFSe>%3</nDFSe>"
                         "<emit><CNPJ>%6</CNPJ><xNome>Emitente Simulado</xNome>"
                         "<enderNac><xLgr>Rua do Teste</xLgr><nro>10</nro>"
                         "<xBairro>Centro</xBairro><UF>SP</UF><CEP>13010000</CEP></enderNac>"
                         "<fone>%7</fone><email>%8</email></emit>"
                         "<valores><vLiq>%9</vLiq><vISSQN>%10</vISSQN></valores>%11</infNFSe>"
                         "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"
                         "<SignedInfo><Reference URI=\"#NFS%2\"/></SignedInfo>"
                         "<Object><nNFSe>999999</nNFSe><infNFSe "
                         "Id=\"NFS00000000000000000000000000000000000000000000000000\"/></Object>"
                         "</Signature></NFSe>")
              .arg(espacoNfse, chave, QString::number(numero), id.mid(3, 7),
                  QDateTime::currentDateTime().toOffsetFromUtc(-3 * 3600).toString(
                      QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'-03:00'")),
                  doc, c.value(QStringLiteral("fone")), c.value(QStringLiteral("email")),
                  QString::number(servico, 'f', 2), QString::number(iss, 'f', 2),
                  semDeclaracao(xml));
    const QByteArray gz = fazerGzip(nota.toUtf8());
    estado.insert(QStringLiteral("nfse/dps/") + id, chave);
    estado.insert(QStringLiteral("nfse/nota/") + chave,
        QVariantMap{{QStringLiteral("xml"), gz}, {QStringLiteral("cancelada"), false}});

    // Roteiro do teste: a nota fica guardada, mas a resposta se perde.
    const QString derrubar = QStringLiteral("nfse/guardarSemResponder");
    if (estado.value(derrubar).toInt() > 0) {
        estado.insert(derrubar, estado.value(derrubar).toInt() - 1);
        Resposta r;
        r.falha = Simulador::Falha::SemResposta;
        return r;
    }

    QJsonObject o;
    o.insert(QStringLiteral("chaveAcesso"), chave);
    o.insert(QStringLiteral("nfseXmlGZipB64"), QString::fromLatin1(gz.toBase64()));
    o.insert(QStringLiteral("alertas"), QJsonArray());
    return objeto(o, 201);
}

Resposta receberEvento(Simulador& s, const Simulador::Pedido& p, const QString& chave)
{
    const QString nome = QStringLiteral("nfse/nota/") + chave;
    if (!s.estado().contains(nome))
        return erros(404, QStringLiteral("E0404"), QStringLiteral("NFS-e não encontrada."));
    QByteArray xml;
    Resposta falha;
    if (!abrirCorpo(p.corpo, QStringLiteral("pedidoRegistroEventoXmlGZipB64"), &xml, &falha))
        return falha;
    const bool coberto = xml.contains("versao=\"1.01\"");
    const Recusa recusa = conferir(s, xml, QStringLiteral("infPedReg"),
        coberto ? QStringLiteral("pedRegEvento_v1.01.xsd") : QString());
    if (recusa.status != 0)
        return erros(recusa.status, recusa.codigo, recusa.descricao, recusa.complemento);
    QVariantMap nota = s.estado().value(nome).toMap();
    nota.insert(QStringLiteral("cancelada"), true);
    s.estado().insert(nome, nota);
    const QString evento
        = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                         "<evento versao=\"1.01\" xmlns=\"%1\"><infEvento Id=\"EVT%2\">"
                         "<dhProc>%3</dhProc>%4</infEvento></evento>")
              .arg(espacoNfse, chave, QDateTime::currentDateTime().toString(Qt::ISODate),
                  semDeclaracao(xml));
    QJsonObject o;
    o.insert(QStringLiteral("eventoXmlGZipB64"),
        QString::fromLatin1(fazerGzip(evento.toUtf8()).toBase64()));
    return objeto(o, 201);
}

const bool registrado = Simulador::registrarServico(QStringLiteral("nfse"), [](Simulador& s) {
    Simulador* sim = &s;
    s.rota("POST", prefixo + QStringLiteral("/nfse"),
        [sim](const Simulador::Pedido& p, const QStringList&) { return receberDps(*sim, p); });
    s.rota("*", prefixo + QStringLiteral("/dps/([^/]+)"),
        [sim](const Simulador::Pedido& p, const QStringList& capturas) {
            if (p.metodo != "GET" && p.metodo != "HEAD")
                return erros(405, QStringLiteral("E0405"), QStringLiteral("Método não aceito."));
            const QString chave
                = sim->estado().value(QStringLiteral("nfse/dps/") + capturas.value(0)).toString();
            if (chave.isEmpty())
                return p.metodo == "HEAD"
                    ? Resposta::texto(QByteArray(), 404, QByteArray())
                    : erros(404, QStringLiteral("E0404"), QStringLiteral("DPS não encontrada."));
            QJsonObject o;
            o.insert(QStringLiteral("chaveAcesso"), chave);
            return p.metodo == "HEAD" ? Resposta::texto(QByteArray(), 200, QByteArray())
                                      : objeto(o, 200);
        });
    s.rota("POST", prefixo + QStringLiteral("/nfse/(\\d{50})/eventos"),
        [sim](const Simulador::Pedido& p, const QStringList& capturas) {
            return receberEvento(*sim, p, capturas.value(0));
        });
    s.rota("GET", prefixo + QStringLiteral("/nfse/(\\d{50})"),
        [sim](const Simulador::Pedido&, const QStringList& capturas) {
            const QVariant nota
                = sim->estado().value(QStringLiteral("nfse/nota/") + capturas.value(0));
            if (!nota.isValid())
                return erros(404, QStringLiteral("E0404"), QStringLiteral("NFS-e não encontrada."));
            QJsonObject o;
            o.insert(QStringLiteral("nfseXmlGZipB64"),
                QString::fromLatin1(
                    nota.toMap().value(QStringLiteral("xml")).toByteArray().toBase64()));
            return objeto(o, 200);
        });
});

} // namespace
