#pragma once

#include <openssl/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// Núcleo da NFS-e: registros da DPS e do pedido de cancelamento, validação,
// XML assinado, certificado A1 e leitura de gzip. Só std::string (UTF-8),
// OpenSSL e zlib; nada de Qt. Operação que falha devolve vazio (ou false) e
// escreve a mensagem em `erro`, que fica intocado no sucesso.
namespace NfseCore {

// Espaço de nomes do leiaute nacional, o mesmo da DPS e do evento.
inline constexpr const char* namespaceNfse = "http://www.sped.fazenda.gov.br/nfse";

// Nota da imobiliária (taxa de administração, intermediação) ou de aluguel.
struct Dps
{
    std::string tpAmb = "2";
    std::string dhEmi;
    std::string verAplic;
    std::string serie = "1";
    std::string nDPS;
    std::string dCompet;
    std::string cLocEmi;
    std::string tipoPrestador = "CNPJ";
    std::string docPrestador;
    std::string IM;
    std::string fone;
    std::string email;
    std::string opSimpNac = "1";
    std::string regApTribSN;
    std::string regEspTrib = "0";
    std::string tipoTomador = "CPF";
    std::string docTomador;
    std::string xNome;
    std::string cTribNac = "171201";
    std::string cNBS;
    std::string xDescServ;
    std::string vServ;
    std::string tribISSQN = "1";
    std::string tpRetISSQN = "1";
    std::string pAliq;
    std::string pTotTribSN;
    bool comPisCofins = true;
    bool comIbsCbs = false;
    std::string cIndOp;
    std::string CST = "200";
    std::string cClassTrib = "200046";
    bool comImovel = false;
    std::string inscImobFisc;
    std::string CEP;
    std::string xLgr;
    std::string nro;
    std::string xCpl;
    std::string xBairro;
};

// Uma cobrança da cota de condomínio.
struct CobrancaCota
{
    std::string tpCobranca;
    std::string xTpCobranca;
    std::string vCobranca;
};

// Nota da cota de condomínio: o condomínio emite, quem paga a cota é o tomador.
struct DpsCondominio
{
    std::string tpAmb = "2";
    std::string versao = "1.01";
    std::string dhEmi;
    std::string verAplic;
    std::string serie = "1";
    std::string nDPS;
    std::string dCompet;
    std::string cLocEmi;
    std::string tipoPrestador = "CNPJ";
    std::string docPrestador;
    std::string fone;
    std::string email;
    std::string opSimpNac = "1";
    std::string tipoTomador = "CPF";
    std::string docTomador;
    std::string xNome;
    std::string cTribNac = "990501";
    std::string cNBS;
    std::string xDescServ;
    std::string tribISSQN = "4";
    std::string tpRetISSQN = "1";
    std::string CEP;
    std::string xLgr;
    std::string nro;
    std::string xCpl;
    std::string xBairro;
    std::string inscImobFisc;
    std::string dVencOrig;
    std::vector<CobrancaCota> cobrancas;
    std::string CST = "410";
    std::string cClassTrib = "410012";
};

// Pedido do evento de cancelamento (101101).
struct PedidoCancelamento
{
    std::string tpAmb = "2";
    std::string dhEvento;
    std::string verAplic;
    std::string tipoAutor = "CNPJ";
    std::string docAutor;
    std::string chNFSe;
    std::string cMotivo = "1";
    std::string xMotivo;
    bool versao100 = false;
};

struct ChaveLida;

// Certificado A1 aberto. A chave privada é o único segredo: apagada por
// apagarChave() e pelo destrutor.
struct Certificado
{
    std::string nome;
    std::string documento;
    std::string validade;
    bool vencido = false;
    std::string certificadoPem;
    std::string cadeiaPem;
    std::string chavePem;
    std::string certificadoDerBase64;
    // A chave já lida do PEM, para as próximas assinaturas (ler o PEM custa
    // mais que assinar); relida quando chavePem muda, solta por apagarChave().
    // Um Certificado assina numa linha de execução de cada vez.
    mutable std::shared_ptr<ChaveLida> chaveLida;

    Certificado() = default;
    Certificado(const Certificado&) = default;
    Certificado& operator=(const Certificado&) = default;
    ~Certificado();
    void apagarChave();
};

// Identificador e total
std::string idDps(const Dps& dps);
std::string idDps(const DpsCondominio& dps);
std::string totalCobrancas(const DpsCondominio& dps);

// Validação: todas as falhas, uma por linha; vazio quando está tudo certo.
std::string validar(const Dps& dps);
std::string validar(const DpsCondominio& dps);
bool cpfValido(const std::string& texto);
bool cnpjValido(const std::string& texto);
bool disponivel();

// Cancelamento
std::string idEvento(const PedidoCancelamento& pedido);
std::string gerarPedidoCancelamento(
    const PedidoCancelamento& pedido, const Certificado& certificado, std::string& erro);

// XML da DPS assinado
std::string gerarDps(const Dps& dps, const Certificado& certificado, std::string& erro);
std::string gerarDps(const DpsCondominio& dps, const Certificado& certificado, std::string& erro);

// Certificado
bool carregarCertificado(
    const std::string& pfx, const std::string& senha, Certificado& destino, std::string& erro);
// PEM de um certificado (vazio quando o OpenSSL falha).
std::string pemDoCertificado(X509* certificado);

// Assinatura XML (enveloped, C14N 1.0, RSA-SHA256)
std::string assinarXml(const std::string& texto, const std::string& id, const std::string& chavePem,
    const std::string& certificadoDerBase64, std::string& erro);
bool assinarRsa(const std::string& chavePem, const std::string& dados, std::string& assinatura,
    std::string& erro);
std::string base64(const std::string& bytes);
std::string erroOpenSsl();

// Texto e XML
std::string aparar(const std::string& texto);
std::string escaparXml(const std::string& nome, const std::string& texto);
std::string escaparXmlOpcional(const std::string& nome, const std::string& texto);
std::string soDigitos(const std::string& texto);
std::string zerosAEsquerda(const std::string& texto, std::size_t largura);
bool decimalValido(const std::string& texto);
void juntarLinha(std::string& texto, const std::string& linha);

// gzip (um membro) e DEFLATE cru
bool gunzip(const std::string& dados, std::string& saida, std::string* erro);
bool inflar(const unsigned char* entrada, std::size_t tamanho, std::string& saida);

} // namespace NfseCore
