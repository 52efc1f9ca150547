/*
 * Registers two operations at static initialization: building and signing a DPS against a bare RSA
 * signature of the same bytes, and a gunzip against zlib's own inflate. Each preparation fills
 * file-level variables that both the measured function and its baseline read, so it has to run
 * before either of them, and the cleanup lambda empties them. The sizes produced are added to a
 * volatile variable, so the optimizer cannot drop the work being timed.
 */
#include "Bench.h"
#include "NfseCore.h"

#include <openssl/bio.h>
#include <openssl/buffer.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <zlib.h>

// A DPS de condomínio com 20 cobranças, montada e assinada, contra uma única
// assinatura RSA-2048/SHA-256 crua dos mesmos bytes; e o gunzip de um XML de
// 5 MB contra o inflate do zlib num buffer já do tamanho certo.
namespace {

constexpr int repeticoes = 50;

NfseCore::Certificado certificado;
NfseCore::DpsCondominio cota;
EVP_PKEY* chave = nullptr;
std::string bytesAssinados;
std::string gz;
std::size_t tamanhoXml = 0;
volatile std::size_t sumidouro = 0;

bool prepararDps(const Bench::Parametros&, QString* erro)
{
    chave = EVP_RSA_gen(2048);
    BIO* bio = BIO_new(BIO_s_mem());
    if (!chave || !bio
        || PEM_write_bio_PrivateKey_traditional(bio, chave, nullptr, nullptr, 0, nullptr, nullptr)
            != 1) {
        *erro = QStringLiteral("não gerou a chave RSA");
        BIO_free(bio);
        return false;
    }
    // BIO_get_mem_ptr only lends the buffer, which still belongs to the BIO: the PEM has to be
    // copied into chavePem before BIO_free.
    BUF_MEM* m = nullptr;
    BIO_get_mem_ptr(bio, &m);
    certificado.chavePem.assign(m->data, m->length);
    BIO_free(bio);
    // A assinatura não confere o certificado: basta um texto do tamanho de um real.
    certificado.certificadoDerBase64 = NfseCore::base64(std::string(1400, 'c'));

    cota.dhEmi = "2026-03-10T09:30:00-03:00";
    cota.verAplic = "Vindara 0.0.24";
    cota.nDPS = "5";
    cota.dCompet = "2026-03-01";
    cota.cLocEmi = "3509502";
    cota.docPrestador = "11222333000181";
    cota.docTomador = "52998224725";
    cota.xNome = "Diego Alves";
    cota.xDescServ = "Cota condominial de março - Casa 1";
    cota.CEP = "13010000";
    cota.xLgr = "Alameda dos Ipês";
    cota.nro = "1";
    cota.dVencOrig = "2026-03-10";
    // The sequence number is padded to two digits, so the items run from "01" at 10.50 to "20" at
    // 200.50.
    for (int i = 1; i <= 20; ++i)
        cota.cobrancas.push_back({i < 10 ? "0" + std::to_string(i) : std::to_string(i),
            "Cobrança " + std::to_string(i), std::to_string(10 * i) + ".50"});
    std::string falha;
    bytesAssinados = NfseCore::gerarDps(cota, certificado, falha);
    // An empty result is how gerarDps reports failure, with the reason in falha. On success these
    // bytes become the input of baseDps.
    if (bytesAssinados.empty()) {
        *erro = QString::fromStdString(falha);
        return false;
    }
    return true;
}

void medirDps()
{
    for (int i = 0; i < repeticoes; ++i) {
        std::string falha;
        sumidouro = sumidouro + NfseCore::gerarDps(cota, certificado, falha).size();
    }
}

void baseDps()
{
    for (int i = 0; i < repeticoes; ++i) {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        // EVP_DigestSignFinal runs twice: with a null buffer it only reports the size needed (256
        // bytes for a 2048-bit key), and then it writes the signature and updates n.
        std::size_t n = 0;
        std::string assinatura;
        if (EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, chave) == 1
            && EVP_DigestSignUpdate(ctx, bytesAssinados.data(), bytesAssinados.size()) == 1
            && EVP_DigestSignFinal(ctx, nullptr, &n) == 1) {
            assinatura.resize(n);
            EVP_DigestSignFinal(ctx, reinterpret_cast<unsigned char*>(assinatura.data()), &n);
        }
        EVP_MD_CTX_free(ctx);
        sumidouro = sumidouro + assinatura.size();
    }
}

bool prepararGzip(const Bench::Parametros&, QString* erro)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFSe>";
    // The loop stops at the first size of 5,000,000 bytes or more, so the final length is a little
    // above that. tamanhoXml records the real figure, which baseGzip needs for its buffer.
    for (int i = 0; xml.size() < 5000000; ++i)
        xml += "<gCobranca><tpCobranca>" + std::to_string(i % 97)
            + "</tpCobranca><xTpCobranca>"
              "Rateio de despesas "
            + std::to_string(i) + "</xTpCobranca><vCobranca>" + std::to_string(i * 7 % 100000)
            + ".25</vCobranca></gCobranca>";
    xml += "</NFSe>";
    tamanhoXml = xml.size();
    z_stream z{};
    // Adding 16 to the 15 window bits asks zlib for a gzip header and trailer instead of the zlib
    // ones.
    deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst case, so a single deflate with Z_FINISH can end the stream;
    // anything but Z_STREAM_END fails the preparation below.
    gz.resize(deflateBound(&z, xml.size()) + 64);
    z.next_in = reinterpret_cast<Bytef*>(xml.data());
    z.avail_in = static_cast<uInt>(xml.size());
    z.next_out = reinterpret_cast<Bytef*>(gz.data());
    z.avail_out = static_cast<uInt>(gz.size());
    const int r = deflate(&z, Z_FINISH);
    gz.resize(z.total_out);
    deflateEnd(&z);
    std::string volta;
    if (r != Z_STREAM_END || !NfseCore::gunzip(gz, volta, nullptr) || volta != xml) {
        *erro = QStringLiteral("o gzip de teste não voltou igual");
        return false;
    }
    return true;
}

void medirGzip()
{
    std::string saida;
    NfseCore::gunzip(gz, saida, nullptr);
    sumidouro = sumidouro + saida.size();
}

void baseGzip()
{
    // With room for exactly the whole XML, one inflate call finishes without growing or copying
    // the output.
    std::string saida(tamanhoXml, '\0');
    z_stream z{};
    inflateInit2(&z, 15 + 16); // confere o CRC-32 e o tamanho, como o gunzip
    z.next_in = reinterpret_cast<Bytef*>(gz.data());
    z.avail_in = static_cast<uInt>(gz.size());
    z.next_out = reinterpret_cast<Bytef*>(saida.data());
    z.avail_out = static_cast<uInt>(saida.size());
    inflate(&z, Z_FINISH);
    inflateEnd(&z);
    sumidouro = sumidouro + saida.size();
}

const bool registradoDps = Bench::registrar({
    QStringLiteral("nfse: gerarDps de condomínio com 20 cobranças (x50)"),
    prepararDps,
    medirDps,
    baseDps,
    {},
    [] {
        certificado.apagarChave();
        EVP_PKEY_free(chave);
        chave = nullptr;
        cota = {};
    },
    QStringLiteral("até 1,3× uma assinatura RSA-2048 crua"),
});

const bool registradoGzip = Bench::registrar({
    QStringLiteral("nfse: gunzip de XML de 5 MB"),
    prepararGzip,
    medirGzip,
    baseGzip,
    {},
    [] { gz.clear(); },
    QStringLiteral("até 1,2× o inflate do zlib"),
});

} // namespace
