/*
 * Writes the signed XML for the two kinds of declaration and for the cancellation request. Each
 * public function checks its data, then confirms that a certificate is loaded, builds the inner
 * content as text and hands it to montarAssinado, which signs it and wraps it in the root element.
 * An empty return means failure, with the reason in erro; on success erro is left untouched, so
 * callers should test the returned text. The content is signed exactly as concatenated, which
 * makes element order and spacing part of the result.
 */
#include "NfseCore.h"
#include "NfseCoreInterno.h"

namespace NfseCore {

namespace {

constexpr const char* declaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

std::string el(const char* nome, const std::string& texto)
{
    return escaparXml(nome, texto);
}

std::string opcional(const char* nome, const std::string& texto)
{
    return escaparXmlOpcional(nome, texto);
}

// Checks presence only; the expiry date is not looked at here.
bool certificadoCarregado(const Certificado& c, std::string& erro)
{
    if (c.chavePem.empty() || c.certificadoDerBase64.empty()) {
        erro = "O certificado não está carregado.";
        return false;
    }
    return true;
}

// Assina o elemento (já na forma canônica, com a declaração do espaço de nomes
// herdada da raiz) e monta o documento: a assinatura vem logo depois dele.
std::string montarAssinado(const std::string& raiz, const std::string& versao,
    const std::string& elemento, const std::string& id, const std::string& conteudo,
    const Certificado& certificado, std::string& erro)
{
    const std::string fim = "</" + elemento + ">";
    // The signed text declares the namespace on the element itself, while the final document
    // declares it on the root and the element inherits it. Canonicalising the element inside the
    // document brings the declaration back, giving these same bytes. The content must therefore be
    // identical in both places: a single space added to one of them would invalidate the
    // signature.
    const std::string assinado
        = "<" + elemento + " xmlns=\"" + namespaceNfse + "\" Id=\"" + id + "\">" + conteudo + fim;
    std::string falha;
    EVP_PKEY* chave = chaveDoCertificado(certificado, falha);
    const std::string assinatura = chave
        ? assinarXml(assinado, id, chave, certificado.certificadoDerBase64, falha)
        : std::string();
    // Both a key that can't be read and a failed signature end here, with the reason in falha.
    if (assinatura.empty()) {
        erro = falha;
        return std::string();
    }
    std::string doc;
    doc.reserve(assinado.size() + assinatura.size() + 200);
    doc += declaracao;
    // The version sits on the root, outside the signed element.
    doc += "<" + raiz + " xmlns=\"" + namespaceNfse + "\" versao=\"" + versao + "\">";
    doc += "<" + elemento + " Id=\"" + id + "\">";
    doc += conteudo;
    doc += fim;
    doc += assinatura;
    doc += "</" + raiz + ">";
    return doc;
}

std::string endereco(const std::string& CEP, const std::string& xLgr, const std::string& nro,
    const std::string& xCpl, const std::string& xBairro)
{
    return "<end>" + el("CEP", CEP) + el("xLgr", xLgr) + el("nro", nro) + opcional("xCpl", xCpl)
        + opcional("xBairro", xBairro) + "</end>";
}

// Expects data that validar has accepted, since it repeats none of those checks. The order of the
// concatenations is the order in the document, and it differs from conteudoCondominio: here cNBS
// comes after xDescServ, there before it. Don't move stretches from one to the other without
// checking.
std::string conteudoDps(const Dps& d)
{
    std::string c;
    c.reserve(2048 + d.xDescServ.size());
    c += el("tpAmb", d.tpAmb) + el("dhEmi", d.dhEmi) + el("verAplic", d.verAplic)
        + el("serie", d.serie) + el("nDPS", d.nDPS) + el("dCompet", d.dCompet);
    c += el("tpEmit", "1");
    c += el("cLocEmi", d.cLocEmi);

    c += "<prest>";
    c += el(d.tipoPrestador == "CPF" ? "CPF" : "CNPJ", d.docPrestador);
    c += opcional("IM", d.IM) + opcional("fone", d.fone) + opcional("email", d.email);
    c += "<regTrib>" + el("opSimpNac", d.opSimpNac);
    // The calculation regime goes in only for situation "3", the same case in which validar
    // requires it.
    if (d.opSimpNac == "3")
        c += el("regApTribSN", d.regApTribSN);
    c += el("regEspTrib", d.regEspTrib.empty() ? std::string("0") : d.regEspTrib);
    c += "</regTrib></prest>";

    c += "<toma>";
    c += el(d.tipoTomador == "CNPJ" ? "CNPJ" : "CPF", d.docTomador);
    c += el("xNome", d.xNome);
    c += "</toma>";

    // The municipality of the issuer is also used as the place where the service is provided.
    c += "<serv><locPrest>" + el("cLocPrestacao", d.cLocEmi) + "</locPrest>";
    c += "<cServ>" + el("cTribNac", d.cTribNac) + el("xDescServ", d.xDescServ)
        + opcional("cNBS", d.cNBS) + "</cServ></serv>";

    c += "<valores><vServPrest>" + el("vServ", d.vServ) + "</vServPrest><trib>";
    c += "<tribMun>" + el("tribISSQN", d.tribISSQN) + el("tpRetISSQN", d.tpRetISSQN)
        + opcional("pAliq", d.pAliq) + "</tribMun>";
    if (d.comPisCofins)
        c += "<tribFed><piscofins>" + el("CST", "00") + el("tpRetPisCofins", "0")
            + "</piscofins></tribFed>";
    c += "<totTrib>";
    // Exactly one of the two forms is written: the percentage for situation "3", with "0.00" when
    // blank, or the fixed indicator for the others.
    if (d.opSimpNac == "3")
        c += el("pTotTribSN", aparar(d.pTotTribSN).empty() ? std::string("0.00") : d.pTotTribSN);
    else
        c += el("indTotTrib", "0");
    c += "</totTrib></trib></valores>";

    if (d.comIbsCbs) {
        c += "<IBSCBS>" + el("finNFSe", "0") + opcional("cIndOp", d.cIndOp) + el("indDest", "0");
        if (d.comImovel)
            c += "<imovel>" + el("cMun", d.cLocEmi) + "<gUnidImob>"
                + opcional("inscImobFisc", d.inscImobFisc)
                + endereco(d.CEP, d.xLgr, d.nro, d.xCpl, d.xBairro) + "</gUnidImob></imovel>";
        c += "<valores><trib>" + el("CST", d.CST) + el("cClassTrib", d.cClassTrib)
            + "</trib></valores></IBSCBS>";
    }
    return c;
}

// Follows the same assumptions as conteudoDps, but the property and the tax classification are
// always written, and each charge becomes its own gCobranca group in list order.
std::string conteudoCondominio(const DpsCondominio& d)
{
    std::string c;
    c.reserve(2048 + d.xDescServ.size() + 120 * d.cobrancas.size());
    c += el("tpAmb", d.tpAmb) + el("dhEmi", d.dhEmi) + el("verAplic", d.verAplic)
        + el("serie", d.serie) + el("nDPS", d.nDPS) + el("dCompet", d.dCompet);
    c += el("tpEmit", "1") + el("finNFSe", "0") + el("cLocEmi", d.cLocEmi);

    c += "<prest>";
    c += el(d.tipoPrestador == "CPF" ? "CPF" : "CNPJ", d.docPrestador);
    c += opcional("fone", d.fone) + opcional("email", d.email);
    c += "<regTrib>" + el("opSimpNac", d.opSimpNac) + el("regEspTrib", "0") + "</regTrib>";
    c += "</prest>";

    if (!d.docTomador.empty())
        c += "<toma>" + el(d.tipoTomador == "CNPJ" ? "CNPJ" : "CPF", d.docTomador)
            + el("xNome", d.xNome) + "</toma>";
    c += el("indDest", "0");

    c += "<serv><locPrest>" + el("cLocPrestacao", d.cLocEmi) + "</locPrest>";
    c += "<cServ>" + el("cTribNac", d.cTribNac) + opcional("cNBS", d.cNBS)
        + el("xDescServ", d.xDescServ) + "</cServ></serv>";

    // The service value is computed from the charges at this point, so it can't disagree with the
    // groups listed below.
    c += "<valores><vServPrest>" + el("vServ", totalCobrancas(d)) + "</vServPrest><trib>";
    c += "<tribMun>" + el("tribISSQN", d.tribISSQN) + el("tpRetISSQN", d.tpRetISSQN) + "</tribMun>";
    c += "<totTrib>" + el("indTotTrib", "0") + "</totTrib></trib></valores>";

    c += "<IBSCBS><imovel>" + el("cMun", d.cLocEmi) + "<gUnidImob>"
        + opcional("inscImobFisc", d.inscImobFisc)
        + endereco(d.CEP, d.xLgr, d.nro, d.xCpl, d.xBairro) + "</gUnidImob></imovel>";
    c += "<condominios>" + el("dVencOrig", d.dVencOrig);
    for (const CobrancaCota& cob : d.cobrancas)
        c += "<gCobranca>" + el("tpCobranca", cob.tpCobranca)
            + opcional("xTpCobranca", cob.xTpCobranca) + el("vCobranca", cob.vCobranca)
            + "</gCobranca>";
    c += "</condominios>";
    c += "<valores><trib>" + el("CST", d.CST) + el("cClassTrib", d.cClassTrib)
        + "</trib></valores></IBSCBS>";
    return c;
}

} // namespace

// Validation comes first because idDps and conteudoDps rely on the sizes it guarantees.
std::string gerarDps(const Dps& dps, const Certificado& certificado, std::string& erro)
{
    const std::string problemas = validar(dps);
    if (!problemas.empty()) {
        erro = problemas;
        return std::string();
    }
    if (!certificadoCarregado(certificado, erro))
        return std::string();
    return montarAssinado("DPS", "1.01", "infDPS", idDps(dps), conteudoDps(dps), certificado, erro);
}

// Takes the layout version from the structure, while the other overload fixes it at "1.01".
std::string gerarDps(const DpsCondominio& dps, const Certificado& certificado, std::string& erro)
{
    const std::string problemas = validar(dps);
    if (!problemas.empty()) {
        erro = problemas;
        return std::string();
    }
    if (!certificadoCarregado(certificado, erro))
        return std::string();
    return montarAssinado(
        "DPS", dps.versao, "infDPS", idDps(dps), conteudoCondominio(dps), certificado, erro);
}

// With the 50-digit key the identifier has 59 characters, or 62 with the "001" suffix. The key
// length is not checked here, only in gerarPedidoCancelamento.
std::string idEvento(const PedidoCancelamento& pedido)
{
    return "PRE" + soDigitos(pedido.chNFSe) + "101101" + (pedido.versao100 ? "001" : "");
}

// The versao100 flag changes three things that must agree: the suffix of the identifier, the
// nPedRegEvento element and the version on the root.
std::string gerarPedidoCancelamento(
    const PedidoCancelamento& pedido, const Certificado& certificado, std::string& erro)
{
    const std::string chave = soDigitos(pedido.chNFSe);
    if (chave.size() != 50) {
        erro = "A chave de acesso da nota está incompleta (precisa de 50 dígitos).";
        return std::string();
    }
    if (pedido.cMotivo != "1" && pedido.cMotivo != "2" && pedido.cMotivo != "9") {
        erro = "Motivo do cancelamento inválido.";
        return std::string();
    }
    // The reason is measured after trimming because escaparXml trims it too, so the count matches
    // what is written. Both limits are inclusive, and accented letters count as one.
    const std::size_t letras = pontosDeCodigo(aparar(pedido.xMotivo));
    if (letras < 15 || letras > 255) {
        erro = "Explique o motivo do cancelamento com 15 a 255 letras.";
        return std::string();
    }
    if (!certificadoCarregado(certificado, erro))
        return std::string();

    std::string c;
    c += el("tpAmb", pedido.tpAmb) + el("verAplic", pedido.verAplic)
        + el("dhEvento", pedido.dhEvento);
    c += el(pedido.tipoAutor == "CPF" ? "CPFAutor" : "CNPJAutor", soDigitos(pedido.docAutor));
    c += el("chNFSe", chave);
    if (pedido.versao100)
        c += el("nPedRegEvento", "1");
    c += "<e101101>" + el("xDesc", "Cancelamento de NFS-e") + el("cMotivo", pedido.cMotivo)
        + el("xMotivo", pedido.xMotivo) + "</e101101>";
    return montarAssinado("pedRegEvento", pedido.versao100 ? "1.00" : "1.01", "infPedReg",
        idEvento(pedido), c, certificado, erro);
}

} // namespace NfseCore
