/*
 * Generates signed DPS and cancellation documents with NfseCore and checks them from outside, with
 * hand-written reference files, xmllint and xmlsec1. The fixture functions build the input
 * records, and initTestCase creates the test certificate that the other tests sign with or copy.
 * documentos_data generates the XML for its rows up front, and documentos then takes each one
 * through text comparison, schema and signature. The remaining tests cover repeatable signing,
 * replacing the key in a copied certificate, and the messages given when a document is refused.
 */
#include "Apoio.h"
#include "CertificadoA1.h"
#include "EsquemasNfse.h"
#include "NfseCore.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <openssl/bio.h>
#include <openssl/buffer.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

using NfseCore::Dps;
using NfseCore::DpsCondominio;
using NfseCore::PedidoCancelamento;

// Needed at global scope for the std::string column of documentos_data, whose values QtTest stores
// by metatype.
Q_DECLARE_METATYPE(std::string)

namespace {

// The macro has to expand to a string literal, because it is joined to "/nfse" at compile time.
const QString referencias = QStringLiteral(VINDARA_REFERENCIAS "/nfse");
const QString dados = QStringLiteral(VINDARA_DADOS_TESTE);

// Base record that notaAluguel and notaMeEpp copy and then change, so an edit here reaches their
// reference files too. The blanks around IM and the &, <, > and CRLF in the description are
// deliberate: the comparison in documentos fixes how they come out.
Dps notaHonorarios()
{
    Dps d;
    d.dhEmi = "2026-03-10T09:30:00-03:00";
    d.verAplic = "Vindara 0.0.24";
    d.nDPS = "27";
    d.dCompet = "2026-03-10";
    d.cLocEmi = "3509502";
    d.docPrestador = "11222333000181";
    d.IM = " 12345 ";
    d.fone = "1932345678";
    d.email = "contato@imobiliaria.com.br";
    d.docTomador = "52998224725";
    d.xNome = "Carla Dias";
    d.xDescServ = "Taxa de administração & intermediação <março>\r\nContrato 12";
    d.vServ = "150.00";
    d.pAliq = "2.00";
    d.regEspTrib = "";
    return d;
}

// The flag changes comIbsCbs alone; the property fields are filled in both cases. documentos_data
// compares each variant with its own reference file. The fields cleared here would otherwise keep
// the values of notaHonorarios, and xBairro is a single blank rather than empty.
Dps notaAluguel(bool comIbsCbs)
{
    Dps d = notaHonorarios();
    d.nDPS = "28";
    d.IM.clear();
    d.fone.clear();
    d.email.clear();
    d.tipoTomador = "CNPJ";
    d.docTomador = "98765432000198";
    d.xNome = "Comércio Aurora Ltda";
    d.xDescServ = "Aluguel de março - Rua das Flores, 100";
    d.vServ = "2200.00";
    d.pAliq.clear();
    d.comPisCofins = false;
    d.comIbsCbs = comIbsCbs;
    d.cNBS = "110011100";
    d.cIndOp = "020301";
    d.comImovel = true;
    d.inscImobFisc = "3421.55.12";
    d.CEP = "13010000";
    d.xLgr = "Rua das Flores";
    d.nro = "100";
    d.xCpl = "Loja 2";
    d.xBairro = " ";
    return d;
}

Dps notaMeEpp()
{
    Dps d = notaHonorarios();
    d.nDPS = "29";
    d.opSimpNac = "3";
    d.regApTribSN = "1";
    d.pTotTribSN.clear();
    d.IM.clear();
    d.cNBS.clear();
    d.xDescServ = "Intermediação de venda";
    return d;
}

// Without comTomador the payer's document and name stay unset, a record that falhas_data expects
// to be refused.
DpsCondominio cota(bool comTomador)
{
    DpsCondominio d;
    d.dhEmi = "2026-03-10T09:30:00-03:00";
    d.verAplic = "Vindara 0.0.24";
    d.nDPS = "5";
    d.dCompet = "2026-03-01";
    d.cLocEmi = "3509502";
    d.docPrestador = "11222333000181";
    d.email = "sindico@ipe.com.br";
    if (comTomador) {
        d.docTomador = "52998224725";
        d.xNome = "Diego Alves";
    }
    d.cNBS = "110011100";
    d.xDescServ = "Cota condominial de março - Casa 1";
    d.CEP = "13010000";
    d.xLgr = "Alameda dos Ipês";
    d.nro = "1";
    d.xBairro = "Jardim Ipê";
    d.dVencOrig = "2026-03-10";
    // The two charges differ on purpose: one has an empty text, the other has a text and an amount
    // with a single decimal, 30.5.
    d.cobrancas = {{"01", "", "450.00"}, {"99", "Fundo de obras", "30.5"}};
    return d;
}

// Document and key carry punctuation and blanks, so generation has to reduce them to digits. The
// key groups have 7, 1, 14, 15, 4 and 9 digits, which makes the 50 that the validation asks for.
PedidoCancelamento pedido(bool versao100)
{
    PedidoCancelamento p;
    p.dhEvento = "2026-03-12T14:00:00-03:00";
    p.verAplic = "Vindara 0.0.24";
    p.docAutor = "11.222.333/0001-81";
    p.chNFSe = "3509502 2 11222333000181 000000000000012 2603 123456789";
    p.xMotivo = "  Nota emitida com o valor errado  ";
    p.versao100 = versao100;
    return p;
}

// Cuts from the opening tag through the closing one. Text without a complete signature comes back
// unchanged.
QString semAssinatura(QString xml)
{
    const int i = xml.indexOf(QLatin1String("<Signature xmlns="));
    const int f = xml.indexOf(QLatin1String("</Signature>"));
    if (i < 0 || f < i)
        return xml;
    // 12 is the length of "</Signature>", so the closing tag goes too.
    return xml.remove(i, f + 12 - i);
}

using Apoio::EsquemasNfse::lerArquivo;

bool gravar(const QString& caminho, const QByteArray& bytes)
{
    return Apoio::EsquemasNfse::gravarArquivo(caminho, bytes);
}

// codigo stays at -1 when the program did not start, timed out or crashed, so a test for 0 fails
// in those cases as well; texto then holds the QProcess error.
struct Saida
{
    int codigo = -1;
    QString texto;
};

Saida rodar(const QString& programa, const QStringList& argumentos)
{
    QProcess p;
    // Both tools' error messages end up in texto, which the tests print when a check fails.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, argumentos);
    Saida s;
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) {
        s.texto = p.errorString();
        return s;
    }
    s.codigo = p.exitCode();
    s.texto = QString::fromLocal8Bit(p.readAll());
    return s;
}

} // namespace

// QtTest runs initTestCase before the other slots and their _data functions, and documentos_data
// depends on that, since it already signs with m_certificado. Tests that need a different key or
// an erased one work on a copy, so the shared certificate stays usable for the tests that follow.
class TesteXml : public QObject
{
    Q_OBJECT

    QTemporaryDir m_pasta;
    // Path of the authority's PEM file, which xmlsec1 receives as its trusted root in verificar.
    QString m_ac;
    QString m_esquema101; // cópia com o padrão da série corrigido
    NfseCore::Certificado m_certificado;

    // Verifies with xmlsec1, independently of the code that signed. The --id-attr option names the
    // element whose Id attribute is an XML identifier; without it, and with no DTD loaded, the
    // signature's "#..." reference would not resolve. The result goes to certo and the tool's text
    // is returned for the failure message. The same file is overwritten on each call.
    QString verificar(const QByteArray& xml, const QString& elemento, bool* certo)
    {
        const QString arquivo = m_pasta.filePath(QStringLiteral("assinado.xml"));
        gravar(arquivo, xml);
        const Saida s = rodar(QStringLiteral("xmlsec1"),
            {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), m_ac,
                QStringLiteral("--id-attr:Id"),
                QString::fromLatin1(NfseCore::namespaceNfse) + QLatin1Char(':') + elemento,
                arquivo});
        *certo = s.codigo == 0;
        return s.texto;
    }

    // --nonet keeps xmllint from fetching imported schemas over the network, so they have to be
    // found on disk.
    Saida validarEsquema(const QByteArray& xml, const QString& esquema)
    {
        const QString arquivo = m_pasta.filePath(QStringLiteral("esquema.xml"));
        gravar(arquivo, xml);
        return rodar(QStringLiteral("xmllint"),
            {QStringLiteral("--nonet"), QStringLiteral("--noout"), QStringLiteral("--schema"),
                esquema, arquivo});
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_pasta.isValid());
        if (!Apoio::exigirFerramenta(QStringLiteral("openssl")))
            return;
        QString erro;
        Apoio::CertificadoA1::Pedido p;
        // The certificate carries the same number that the fixtures use as docPrestador.
        p.outrosNomes << QStringLiteral("2.16.76.1.3.3;UTF8:11222333000181");
        const QString pfx
            = Apoio::CertificadoA1::criarPfx(m_pasta.path(), QStringLiteral("a1"), p, &erro);
        QVERIFY2(!pfx.isEmpty(), qPrintable(erro));
        m_ac = Apoio::CertificadoA1::autoridade(m_pasta.path(), &erro);
        std::string falha;
        QVERIFY2(NfseCore::carregarCertificado(
                     lerArquivo(pfx).toStdString(), p.senha.toStdString(), m_certificado, falha),
            falha.c_str());

        // Os esquemas oficiais ficam intocados; a cópia temporária só corrige o
        // padrão de TSSerieDPS, que o libxml2 lê com ^ e $ literais.
        m_esquema101 = Apoio::EsquemasNfse::copia101Corrigida(referencias, m_pasta.path(), &erro);
        QVERIFY2(!m_esquema101.isEmpty(), qPrintable(erro));
    }

    void documentos_data()
    {
        QTest::addColumn<std::string>("xml");
        QTest::addColumn<QString>("referencia");
        QTest::addColumn<QString>("esquema");
        QTest::addColumn<QString>("elemento");

        NfseCore::Certificado& c = m_certificado;
        // The parameter is generic because the same lambda takes Dps and DpsCondominio. On failure
        // it logs the reason and returns an empty string; the row still exists, and documentos
        // fails on it at its first check.
        auto dps = [&c](const auto& registro) {
            std::string erro;
            std::string xml = NfseCore::gerarDps(registro, c, erro);
            if (xml.empty())
                qWarning() << erro.c_str();
            return xml;
        };
        auto cancelamento = [&c](const PedidoCancelamento& p) {
            std::string erro;
            std::string xml = NfseCore::gerarPedidoCancelamento(p, c, erro);
            if (xml.empty())
                qWarning() << erro.c_str();
            return xml;
        };
        const QString dps101 = QStringLiteral("DPS_v1.01.xsd");
        const QString infDps = QStringLiteral("infDPS");
        QTest::newRow("honorários")
            << dps(notaHonorarios()) << "dps_honorarios.xml" << dps101 << infDps;
        QTest::newRow("aluguel sem IBS/CBS")
            << dps(notaAluguel(false)) << "dps_aluguel.xml" << dps101 << infDps;
        // An empty schema name makes documentos skip the xmllint step; the comparison and the
        // signature check still apply. The condominium row does the same.
        QTest::newRow("aluguel com imóvel e IBS/CBS")
            << dps(notaAluguel(true)) << "dps_aluguel_ibscbs.xml" << QString() << infDps;
        QTest::newRow("ME/EPP") << dps(notaMeEpp()) << "dps_me_epp.xml" << dps101 << infDps;
        QTest::newRow("condomínio com duas cobranças")
            << dps(cota(true)) << "dps_condominio.xml" << QString() << infDps;
        QTest::newRow("cancelamento 1.01") << cancelamento(pedido(false)) << "cancelamento_101.xml"
                                           << "pedRegEvento_v1.01.xsd"
                                           << "infPedReg";
        QTest::newRow("cancelamento 1.00") << cancelamento(pedido(true)) << "cancelamento_100.xml"
                                           << "1.00-legacy/pedRegEvento_v1.00.xsd"
                                           << "infPedReg";
    }

    void documentos()
    {
        QFETCH(std::string, xml);
        QFETCH(QString, referencia);
        QFETCH(QString, esquema);
        QFETCH(QString, elemento);
        QVERIFY(!xml.empty());
        const QByteArray bytes = QByteArray::fromStdString(xml);
        QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
        // Together with the next check, refuses line breaks beside a tag and a single blank
        // between tags, so the output has to be compact.
        QVERIFY(!bytes.contains(">\n") && !bytes.contains("\n<"));
        QVERIFY(!bytes.contains("> <"));

        // O conteúdo, fora a assinatura, contra a referência escrita à mão.
        const QByteArray esperado = lerArquivo(dados + QLatin1Char('/') + referencia).trimmed();
        QVERIFY2(!esperado.isEmpty(), qPrintable(referencia));
        QCOMPARE(semAssinatura(QString::fromUtf8(bytes)), QString::fromUtf8(esperado));

        // A assinatura: resumo de 32 bytes, RSA de 2048 bits.
        const QRegularExpression digest(QStringLiteral("<DigestValue>([^<]*)</DigestValue>"));
        const QRegularExpression valor(QStringLiteral("<SignatureValue>([^<]*)</SignatureValue>"));
        // Base64 turns each started group of 3 bytes into 4 characters: 32 bytes make 11 groups
        // and 44 characters, and the 256 bytes of an RSA-2048 signature make 86 groups and 344
        // characters.
        QCOMPARE(digest.match(QString::fromUtf8(bytes)).captured(1).size(), 44);
        QCOMPARE(valor.match(QString::fromUtf8(bytes)).captured(1).size(), 344);

        if (!esquema.isEmpty()) {
            if (!Apoio::exigirFerramenta(QStringLiteral("xmllint")))
                return;
            // Three cases: a name with a slash is already relative to the references folder, a
            // name starting with DPS comes from the corrected copy in m_esquema101, and the rest
            // come from the 1.01 folder. So pedRegEvento_v1.01.xsd is read from referencias/1.01.
            const QString caminho = esquema.contains(QLatin1Char('/'))
                ? referencias + QLatin1Char('/') + esquema
                : (esquema.startsWith(QLatin1String("DPS")) ? m_esquema101
                                                            : referencias + QStringLiteral("/1.01"))
                    + QLatin1Char('/') + esquema;
            // O xmldsig do leiaute 1.00 antigo fixa RSA-SHA1, e a assinatura daqui é
            // sempre SHA-256: contra ele vale o pedido sem a assinatura (que é opcional).
            const bool semDsig = esquema.startsWith(QLatin1String("1.00-legacy"));
            const Saida s = validarEsquema(
                semDsig ? semAssinatura(QString::fromUtf8(bytes)).toUtf8() : bytes, caminho);
            QVERIFY2(s.codigo == 0, qPrintable(s.texto));
        }

        if (!Apoio::exigirFerramenta(QStringLiteral("xmlsec1")))
            return;
        bool certo = false;
        QString texto = verificar(bytes, elemento, &certo);
        QVERIFY2(certo, qPrintable(texto));

        // Um byte trocado dentro do elemento assinado é recusado.
        QByteArray mexido = bytes;
        // 10 is the length of "<verAplic>", so i points at the first character of its content.
        // When the tag is missing, indexOf gives -1 and i becomes 9, which the next check rejects.
        const int i = mexido.indexOf("<verAplic>") + 10;
        QVERIFY(i > 10);
        // Replaces one letter with another, so the XML stays well formed and the refusal comes
        // from the signature, not from a parsing error. With "Vindara 0.0.24" the V becomes W.
        mexido[i] = mexido[i] == 'V' ? 'W' : 'V';
        texto = verificar(mexido, elemento, &certo);
        QVERIFY2(!certo, qPrintable(texto));
    }

    // Generating the same record twice must give identical bytes, so nothing in the document or
    // its signature may depend on the clock or on random data.
    void estavel()
    {
        std::string e1, e2;
        const std::string a = NfseCore::gerarDps(cota(true), m_certificado, e1);
        const std::string b = NfseCore::gerarDps(cota(true), m_certificado, e2);
        QVERIFY(!a.empty());
        QCOMPARE(QByteArray::fromStdString(a), QByteArray::fromStdString(b));
        QVERIFY(e1.empty());

        // Um byte do texto muda só o resumo e o valor da assinatura.
        const std::string id = "DPS1";
        std::string erro;
        const std::string s1 = NfseCore::assinarXml("<a xmlns=\"x\" Id=\"DPS1\">1</a>", id,
            m_certificado.chavePem, m_certificado.certificadoDerBase64, erro);
        const std::string s2 = NfseCore::assinarXml("<a xmlns=\"x\" Id=\"DPS1\">2</a>", id,
            m_certificado.chavePem, m_certificado.certificadoDerBase64, erro);
        // Blanks out the two values that depend on the content. What remains must be equal
        // although one input says 1 and the other 2, so assinarXml must not return the element's
        // own text along with the signature.
        const QRegularExpression mutaveis(QStringLiteral("<(DigestValue|SignatureValue)>[^<]*</"));
        QVERIFY(s1 != s2);
        QCOMPARE(QString::fromStdString(s1).replace(mutaveis, QString()),
            QString::fromStdString(s2).replace(mutaveis, QString()));
        // An empty identifier is not an error here: the reference becomes a bare "#".
        const std::string vazio = NfseCore::assinarXml(
            "<a/>", "", m_certificado.chavePem, m_certificado.certificadoDerBase64, erro);
        QVERIFY(QByteArray::fromStdString(vazio).contains("<Reference URI=\"#\">"));
    }

    // A chave lida fica no certificado: trocar o PEM (numa cópia que divide a
    // leitura) assina com a chave nova, e o original segue com a sua. RSA
    // PKCS#1 v1.5 é determinística, então a assinatura se compara por igualdade.
    void chaveTrocada()
    {
        std::string erro;
        // Signing first matters: the key of m_certificado has already been used when the copy is
        // made below, which is the situation the test needs.
        const std::string original = NfseCore::gerarDps(cota(true), m_certificado, erro);
        QVERIFY2(!original.empty(), erro.c_str());

        EVP_PKEY* outra = EVP_RSA_gen(2048);
        QVERIFY(outra);
        BIO* bio = BIO_new(BIO_s_mem());
        QVERIFY(PEM_write_bio_PrivateKey(bio, outra, nullptr, nullptr, 0, nullptr, nullptr) == 1);
        // The pointer refers to memory owned by the BIO, so the PEM has to be copied before
        // BIO_free. The copy uses the length because the buffer is not guaranteed to end in a zero
        // byte.
        BUF_MEM* m = nullptr;
        BIO_get_mem_ptr(bio, &m);
        const std::string pemOutra(m->data, m->length);
        BIO_free(bio);
        EVP_PKEY_free(outra);

        NfseCore::Certificado trocado = m_certificado;
        trocado.chavePem = pemOutra;
        // Reference for the comparison: a certificate built from scratch with the new PEM, with no
        // key carried over from m_certificado. If trocado still signed with the old key, the two
        // documents would differ.
        NfseCore::Certificado novo;
        novo.chavePem = pemOutra;
        novo.certificadoDerBase64 = m_certificado.certificadoDerBase64;
        const std::string comTrocado = NfseCore::gerarDps(cota(true), trocado, erro);
        QVERIFY2(!comTrocado.empty(), erro.c_str());
        QCOMPARE(QByteArray::fromStdString(comTrocado),
            QByteArray::fromStdString(NfseCore::gerarDps(cota(true), novo, erro)));
        QVERIFY(comTrocado != original);
        // Signs again with the original after the copy was changed and used, to show that the
        // change did not reach it.
        QCOMPARE(QByteArray::fromStdString(NfseCore::gerarDps(cota(true), m_certificado, erro)),
            QByteArray::fromStdString(original));
    }

    // The calls happen here, while the rows are being built, and falhas just compares the texts. A
    // row holds either the error message or "gerou" when a document came out, so accepted and
    // refused inputs share the same two columns.
    void falhas_data()
    {
        QTest::addColumn<QString>("obtido");
        QTest::addColumn<QString>("esperado");
        NfseCore::Certificado vazio;
        auto dps = [](const auto& r, const NfseCore::Certificado& c) {
            std::string erro;
            const std::string x = NfseCore::gerarDps(r, c, erro);
            return x.empty() ? QString::fromStdString(erro) : QStringLiteral("gerou");
        };
        auto canc = [](const PedidoCancelamento& p, const NfseCore::Certificado& c) {
            std::string erro;
            const std::string x = NfseCore::gerarPedidoCancelamento(p, c, erro);
            return x.empty() ? QString::fromStdString(erro) : QStringLiteral("gerou");
        };
        const QString semCertificado = QStringLiteral("O certificado não está carregado.");
        // Two invalid fields plus an empty certificate: the expected text lists both field errors,
        // one per line, and does not mention the certificate, so field validation has to come
        // first.
        Dps invalida = notaHonorarios();
        invalida.nDPS = "0";
        invalida.vServ = "0.0";
        QTest::newRow("validação antes do certificado")
            << dps(invalida, vazio)
            << QStringLiteral(
                   "Número da DPS inválido.\nO valor do serviço deve ser maior que zero.");
        QTest::newRow("nota sem certificado") << dps(notaHonorarios(), vazio) << semCertificado;
        QTest::newRow("cota sem certificado") << dps(cota(true), vazio) << semCertificado;
        // A validação exige quem paga a cota: sem ele não há documento.
        QTest::newRow("cota sem tomador") << dps(cota(false),
            m_certificado) << QStringLiteral("Falta o CPF/CNPJ de quem paga a cota (o tomador).");
        // Erasing twice checks that a second call does no harm. It is done on a copy, and later
        // rows still sign with m_certificado, so the original must keep its key.
        NfseCore::Certificado apagado = m_certificado;
        apagado.apagarChave();
        apagado.apagarChave();
        QTest::newRow("chave apagada") << dps(notaHonorarios(), apagado) << semCertificado;
        QTest::newRow("cancelamento com chave apagada")
            << canc(pedido(false), apagado) << semCertificado;
        NfseCore::Certificado torto = m_certificado;
        torto.chavePem = "não é PEM";
        // Checked here instead of in a row because only the start of the message is fixed, while
        // falhas compares whole texts.
        QVERIFY(dps(notaHonorarios(), torto)
                    .startsWith(QStringLiteral("Não foi possível ler a chave do certificado. ")));

        const QString chave
            = QStringLiteral("A chave de acesso da nota está incompleta (precisa de 50 dígitos).");
        const QString motivo
            = QStringLiteral("Explique o motivo do cancelamento com 15 a 255 letras.");
        PedidoCancelamento p = pedido(false);
        // Drops the final digit, leaving 49. The certificate is empty too, so the expected message
        // shows that the key is checked first.
        p.chNFSe = p.chNFSe.substr(0, p.chNFSe.size() - 1);
        QTest::newRow("chave com 49 e sem certificado") << canc(p, vazio) << chave;
        p = pedido(false);
        p.chNFSe += "7";
        QTest::newRow("chave com 51") << canc(p, m_certificado) << chave;
        p = pedido(false);
        // The reason code is not trimmed: a leading blank is enough to refuse it, unlike the
        // blanks around xMotivo.
        p.cMotivo = " 1";
        QTest::newRow("motivo com branco")
            << canc(p, m_certificado) << QStringLiteral("Motivo do cancelamento inválido.");
        p = pedido(false);
        p.xMotivo = "   Catorze letr   ";
        // The string has 22 characters but just 14 letters, so it is refused only if the outer
        // blanks are left out of the count.
        p.xMotivo = "  " + std::string(14, 'a') + "      ";
        QTest::newRow("14 letras e brancos") << canc(p, m_certificado) << motivo;
        p.xMotivo = std::string(15, 'a');
        QTest::newRow("15 letras") << canc(p, m_certificado) << QStringLiteral("gerou");
        p.xMotivo.clear();
        // 255 of these letters take 510 bytes in UTF-8, so the row passes only if the limit counts
        // characters and not bytes. The extra "a" below makes 256 and is refused.
        for (int i = 0; i < 255; ++i)
            p.xMotivo += "ç";
        QTest::newRow("255 acentuadas") << canc(p, m_certificado) << QStringLiteral("gerou");
        p.xMotivo += "a";
        QTest::newRow("256") << canc(p, m_certificado) << motivo;
        // With tipoAutor set to CPF the author goes into CPFAutor, and 529.982.247-25 has to come
        // out as bare digits.
        p = pedido(false);
        p.tipoAutor = "CPF";
        p.docAutor = "529.982.247-25";
        std::string erro;
        const QByteArray cpf
            = QByteArray::fromStdString(NfseCore::gerarPedidoCancelamento(p, m_certificado, erro));
        QVERIFY(cpf.contains("<CPFAutor>52998224725</CPFAutor>"));
    }

    void falhas()
    {
        QFETCH(QString, obtido);
        QFETCH(QString, esperado);
        QCOMPARE(obtido, esperado);
    }
};

// Runs without a GUI application, so no display is needed. The .moc include that follows is
// required because the class with Q_OBJECT is declared in a .cpp file.
QTEST_GUILESS_MAIN(TesteXml)
#include "tst_nfse_core_xml.moc"
