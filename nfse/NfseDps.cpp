/*
 * Turns a charge line and the issuer's configuration into the DPS record that is later validated
 * and signed. There are two record types: preencherDps serves the agency and the owners' rentals
 * (keys up to 0), preencherDpsCondominio serves condominiums (positive keys), and both share the
 * header and property helpers. descricaoDaNota writes the service text for either. emitenteDaChave
 * finds who issues for a key, which feeds both the issuer's name and the check of the certificate
 * against the registration.
 */
#include "Danfse.h"
#include "Dinheiro.h"
#include "Imoveis.h"
#include "Lancamentos.h"
#include "LinhaDoEscritorio.h"
#include "Nfse.h"
#include "NfseEmissor.h"
#include "NfseInterno.h"
#include "OrvalisNfse.h"
#include "Sql.h"
#include "Texto.h"

#include <QSqlQuery>
#include <QVariant>
#include <algorithm>

namespace Nfse {

namespace {

// Converts to UTF-8 with no cleaning or length limit, so it suits codes, numbers and text that has
// already been through limparTexto.
std::string texto(const QString& t)
{
    return t.toStdString();
}

std::string limpo(const QString& t, int maximo)
{
    return limparTexto(t, false, maximo).toStdString();
}

// "2,5" -> "2.50": o ponto decimal e as duas casas do leiaute.
std::string decimal(const QString& t)
{
    return percentualDoLeiaute(t).toStdString();
}

// O que as duas DPS têm igual: cabeçalho, emitente e tomador.
template <typename Registro>
void preencherCabecalho(Registro& d, const Linha& linha, const Config& config,
    const QString& documento, const QString& numero, const QString& competencia)
{
    // Being a template, this works on Dps and DpsCondominio alike as long as both keep the same
    // field names; renaming one in a single type breaks the build.
    d.tpAmb = texto(config.ambiente);
    d.dhEmi = texto(OrvalisNfse::dataHoraComFuso());
    d.verAplic = texto(versaoAplicativo());
    d.serie = texto(config.serie);
    d.nDPS = texto(numero);
    d.dCompet = texto(OrvalisNfse::dataCompetencia(competencia));
    d.cLocEmi = texto(config.codMunicipio);
    // The length decides the type, so the document must come as digits only: a masked CPF has 14
    // characters and would be labelled CNPJ. idDaDps applies the same test, and the two must agree
    // for the Id to match the content.
    d.tipoPrestador = documento.size() == 11 ? "CPF" : "CNPJ";
    d.docPrestador = texto(documento);
    d.tipoTomador = texto(linha.tipoDocumento);
    d.docTomador = texto(linha.documento);
    d.xNome = limpo(linha.nome, 150);
}

// O imóvel da nota, cada campo no tamanho do leiaute.
template <typename Registro> void preencherImovel(Registro& d, const Linha& linha)
{
    d.CEP = texto(linha.cep);
    d.xLgr = limpo(linha.logradouro, 255);
    d.nro = limpo(linha.numero, 60);
    d.xCpl = limpo(linha.complemento, 156);
    d.xBairro = limpo(linha.bairro, 60);
    d.inscImobFisc = limpo(linha.inscricaoImobiliaria, 30);
}

// With no list of months the note's own month is used. One month stands alone, two become "A e B"
// and three become "A, B e C".
QString textoDosMeses(const Linha& linha, const QString& competencia)
{
    if (linha.competencias.isEmpty())
        return Lancamentos::competenciaCurta(competencia);
    QStringList meses = linha.competencias;
    // Sorting comes before shortening, because the stored form is what gets ordered and the short
    // one is only for display. It works on a copy, so the line keeps its own list.
    std::sort(meses.begin(), meses.end());
    for (QString& m : meses)
        m = Lancamentos::competenciaCurta(m);
    if (meses.size() == 1)
        return meses.first();
    // takeLast also removes the month from the list, so the join below covers only the ones before
    // it.
    const QString ultimo = meses.takeLast();
    return meses.join(QStringLiteral(", ")) + QStringLiteral(" e ") + ultimo;
}

// Nome e documento de quem emite pela chave; `achou` false quando a leitura
// falhou ou não há a linha.
struct Emitente
{
    bool lido = false; // a consulta rodou
    bool achou = false;
    QString nome;
    QString documento;
};

// The key picks the table: below -10 a person, from -10 to 0 the office's own row, above 0 a
// condominium. -10 - chave undoes chaveDaPessoa: person 7 has key -17, and -10 - (-17) gives 7
// back.
Emitente emitenteDaChave(qint64 chave)
{
    QSqlQuery q;
    bool rodou = false;
    if (chave < -10)
        rodou = Sql::executar(
            q, QStringLiteral("SELECT nome, cpf_cnpj FROM pessoas WHERE id = ?"), {-10 - chave});
    else if (chave <= 0)
        rodou = Sql::executar(q, LinhaDoEscritorio::sqlLer(QStringLiteral("nome, cpf_cnpj")));
    else
        rodou = Sql::executar(
            q, QStringLiteral("SELECT nome, cnpj FROM grupos WHERE id = ?"), {chave});
    Emitente e;
    e.lido = rodou;
    if (rodou && q.next()) {
        e.achou = true;
        e.nome = q.value(0).toString();
        // Only digits are kept, so a document registered with a mask can be compared directly with
        // the certificate's.
        e.documento = Texto::soDigitos(q.value(1).toString());
    }
    return e;
}

} // namespace

QString descricaoDaNota(
    const QString& modelo, const Linha& linha, const QString& competencia, const QString& emitente)
{
    QString t = modelo;
    // A blank model falls back to a default chosen by the line: one with a unit (idCota from 1 up)
    // gets the condominium text, the others the administration fee text.
    if (t.trimmed().isEmpty())
        t = linha.idCota >= 1 ? descricaoPadraoCondominio() : descricaoPadraoTaxaAdministracao();
    t.replace(QStringLiteral("{competencia}"), textoDosMeses(linha, competencia));
    t.replace(QStringLiteral("{unidade}"), linha.unidade);
    t.replace(QStringLiteral("{imoveis}"), linha.unidade);
    t.replace(QStringLiteral("{proprietario}"), linha.nome);
    t.replace(QStringLiteral("{condominio}"), emitente);
    if (!linha.detalhes.isEmpty())
        t += QLatin1Char('\n') + linha.detalhes.join(QLatin1Char('\n'));
    // The transfer is what was received minus the note's value: 1000 received with a note of 100
    // shows 900. With nothing received, the block is left out.
    if (linha.mostrarRepasse && linha.totalRecebido >= 1) {
        t += QStringLiteral("\nRepasse ao proprietário: ")
            + Texto::reais(linha.totalRecebido - linha.valor)
            + QStringLiteral("\nTotal da nota: R$ ") + Texto::reais(linha.valor);
    }
    // Cleaning comes last so that the limit of 2000 covers the model, the details and the transfer
    // lines together.
    return limparTexto(t, true, 2000);
}

QString versaoAplicativo()
{
    // Trimming after the cut also removes a space left at the end by cutting at 20 characters.
    return OrvalisNfse::textos().versaoAplicativo.left(20).trimmed();
}

// An empty name with `ok` true means that there is no registration or that it has no name; only
// `ok` false means the read failed, and that is what stops an emission.
QString nomeDoPrestador(qint64 chave, bool* ok)
{
    const Emitente e = emitenteDaChave(chave);
    *ok = e.lido;
    return e.nome;
}

// An empty result means the certificate belongs to the issuer of this key; otherwise the text is
// the message to show. The comparison uses the bare documents, and the formatted ones appear only
// in the messages.
QString conferirCertificado(const NfseCore::Certificado& certificado, qint64 chave)
{
    const QString doCertificado = QString::fromStdString(certificado.documento);
    const Emitente e = emitenteDaChave(chave);
    if (!e.lido)
        return QStringLiteral("Não foi possível ler o cadastro de quem emite; o certificado não "
                              "foi conferido.");
    // Os documentos como se leem (00.000.000/0000-00), e o condomínio sem "condomínio" dobrado.
    const QString deCertificado = Danfse::formatarDocumento(doCertificado);
    const QString doCadastro = Danfse::formatarDocumento(e.documento);
    if (chave < -10) {
        if (!e.achou)
            return QStringLiteral("Proprietário não encontrado.");
        if (doCertificado != e.documento)
            return QStringLiteral("Este certificado é de outro CNPJ (") + deCertificado
                + QStringLiteral("), não do proprietário ") + e.nome + QStringLiteral(" (")
                + doCadastro + QStringLiteral(").");
        return QString();
    }
    if (chave <= 0) {
        if (!e.achou || e.documento.isEmpty())
            return QStringLiteral("A Imobiliária está sem CNPJ/CPF (Configurações → Imobiliária).");
        if (doCertificado != e.documento)
            return QStringLiteral("Este certificado é de outro CNPJ/CPF (") + deCertificado
                + QStringLiteral("), não o da Imobiliária em Configurações (") + doCadastro
                + QStringLiteral(").");
        return QString();
    }
    if (!e.achou)
        return QStringLiteral("Condomínio não encontrado.");
    // "Condomínio Ipê" já diz o que é; "Residencial Ipê" ganha "condomínio" na frente.
    const QString condominio = e.nome.startsWith(QStringLiteral("condomínio"), Qt::CaseInsensitive)
        ? e.nome
        : QStringLiteral("condomínio ") + e.nome;
    if (e.documento.isEmpty())
        return QStringLiteral("O ") + condominio
            + QStringLiteral(" está sem CNPJ no cadastro (Imóveis > Prédios e condomínios).");
    if (doCertificado != e.documento)
        return QStringLiteral("Este certificado é de outro CNPJ (") + deCertificado
            + QStringLiteral("), não do ") + condominio + QStringLiteral(" (") + doCadastro
            + QStringLiteral(").");
    return QString();
}

void testarCertificado(const QString& ambiente, std::shared_ptr<NfseCore::Certificado> certificado,
    std::function<void(bool aceito, const QString& mensagem)> aoResponder)
{
    OrvalisNfse::testarCertificado(
        ambiente, std::move(certificado), std::move(aoResponder), nullptr);
}

QString limparTexto(const QString& texto, bool manterLinhas, int maximo)
{
    return OrvalisNfse::limparTexto(texto, manterLinhas, maximo);
}

// Starts from the residential code and moves to nbsNres only when there is at least one property
// and all are commercial. Two shops give nbsNres; a shop and a house, or no property, give nbsRes.
// For an owner's rentals only the line's property counts, otherwise all those of the person.
QString Emissor::codigoNbs(const Linha& linha, const Config& config, bool* ok)
{
    *ok = true;
    QString codigo = config.nbsRes;
    // Without a non-residential code the answer would be nbsRes whatever the properties are, so
    // the query is skipped.
    if (!config.nbsNres.isEmpty()) {
        QSqlQuery q;
        const bool rodou = config.chave < -10
            ? Sql::executar(
                q, QStringLiteral("SELECT tipo FROM imoveis WHERE id = ?"), {linha.idImovel})
            : Sql::executar(q,
                QStringLiteral("SELECT i.tipo FROM imovel_proprietarios ip JOIN imoveis i ON "
                               "i.id = ip.id_imovel WHERE ip.id_pessoa = ?"),
                {linha.idPessoa});
        // Sem os imóveis lidos, o código residencial seria um palpite.
        if (!rodou) {
            *ok = false;
            return {};
        }
        bool algum = false;
        bool todosComerciais = rodou;
        while (rodou && q.next()) {
            algum = true;
            todosComerciais = todosComerciais && Imoveis::tipoComercial(q.value(0).toString());
        }
        if (algum && todosComerciais)
            codigo = config.nbsNres;
    }
    return Texto::soDigitos(codigo);
}

// The database reads come first. When one fails, the returned record is still blank and the caller
// must look at `ok` before using it.
NfseCore::Dps Emissor::preencherDps(const Linha& linha, const Config& config,
    const QString& documento, const QString& numero, const QString& competencia, bool* ok,
    QString* erro)
{
    NfseCore::Dps d;
    bool nbsLido = false;
    const QString nbs = codigoNbs(linha, config, &nbsLido);
    bool nomeLido = false;
    // Key 0 reaches the office's row in emitenteDaChave, whichever key the note itself belongs to.
    const QString imobiliaria = nomeDoPrestador(0, &nomeLido);
    *ok = nbsLido && nomeLido;
    if (!*ok) {
        if (erro)
            *erro = !nbsLido ? QStringLiteral("Não foi possível ler os imóveis do tomador para o "
                                              "código NBS; nada foi enviado.")
                             : QStringLiteral("Não foi possível ler o nome da imobiliária para a "
                                              "descrição da nota; nada foi enviado.");
        return d;
    }
    preencherCabecalho(d, linha, config, documento, numero, competencia);
    d.IM = limpo(config.inscricaoMunicipal, 15);
    d.opSimpNac = texto(config.opSimpNac);
    d.regApTribSN = texto(config.regApTribSN);
    d.regEspTrib = texto(config.regEspTrib);
    d.cTribNac = texto(config.cTribNac);
    d.cNBS = texto(nbs);
    // Na DPS o emitente de "{condominio}" é sempre o nome da imobiliária.
    d.xDescServ = texto(descricaoDaNota(config.descricaoModelo, linha, competencia, imobiliaria));
    d.vServ = texto(Dinheiro::textoDecimal(linha.valor));
    d.tribISSQN = texto(config.tribIssqn);
    // The rate goes in only when tribIssqn is "1", the same condition under which processarProxima
    // checks it; otherwise the field stays empty.
    d.pAliq = config.tribIssqn == QLatin1String("1") ? decimal(config.aliquotaIss) : std::string();
    d.pTotTribSN = decimal(config.pTotTribSN);
    d.comPisCofins = config.pisCofins;
    d.comIbsCbs = config.ibsCbs;
    d.cIndOp = texto(config.cIndOp.trimmed());
    d.CST = texto(config.cstIbsCbs.trimmed());
    d.cClassTrib = texto(config.cClassTribIbsCbs.trimmed());
    // Only owners' rentals describe the property. For the agency's own notes the address fields
    // stay empty.
    d.comImovel = config.chave < -10;
    if (d.comImovel) {
        preencherImovel(d, linha);
    }
    return d;
}

// Nothing is read from the database here, so there is no failure to report: the issuer's name
// comes ready from the caller.
NfseCore::DpsCondominio Emissor::preencherDpsCondominio(const Linha& linha, const Config& config,
    const QString& documento, const QString& numero, const QString& competencia,
    const QString& emitente)
{
    NfseCore::DpsCondominio d;
    preencherCabecalho(d, linha, config, documento, numero, competencia);
    d.cTribNac = texto(config.cTribNac);
    d.xDescServ = texto(descricaoDaNota(config.descricaoModelo, linha, competencia, emitente));
    preencherImovel(d, linha);
    // A line with no valid due date leaves the field empty.
    if (linha.vencimento.isValid())
        d.dVencOrig = texto(linha.vencimento.toString(QStringLiteral("yyyy-MM-dd")));
    for (const Cobranca& c : linha.cobrancas)
        d.cobrancas.push_back(
            {texto(c.codigo), limpo(c.descricao, 150), texto(Dinheiro::textoDecimal(c.valor))});
    // These are cst and cClassTrib, not the cstIbsCbs and cClassTribIbsCbs that preencherDps uses,
    // so changing one pair does not affect the other kind of note.
    d.CST = texto(config.cst);
    d.cClassTrib = texto(config.cClassTrib);
    return d;
}

} // namespace Nfse
