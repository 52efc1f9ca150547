/*
 * Builds the year's DIMOB text in memory and returns it with its warnings and errors. gerarArquivo
 * writes the header first, so bad office data stops it before the year is read, then lerAno loads
 * the whole year in a few bulk queries and Registros turns each contract into one R02 line per
 * owner. The records are appended to one shared string, and one Resultado collects the messages.
 * Warnings let the file out, while a single error leaves the content empty. gerarEmSegundoPlano
 * runs the same generation on a worker thread and settles what happens when the caller gives up.
 */
#include "ConversoesGuardadas.h"
#include "DbLocal.h"
#include "Dimob.h"
#include "Dinheiro.h"
#include "Fmt.h"
#include "Imoveis.h"
#include "InformeIrSql.h"
#include "LinhaDoEscritorio.h"
#include "Repasses.h"
#include "SegundoPlano.h"
#include "Sql.h"
#include "Texto.h"

#include <QDate>
#include <QHash>
#include <QLocale>
#include <QMap>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <cmath>

namespace Dimob {

namespace {

// Every record must end with this pair; the field widths in the records do not include it.
const QString crlf = QStringLiteral("\r\n");

// Serves for tenants and owners alike. Tenants are filled with name and document only, so for them
// percentual stays 100 and id stays 0, and neither is used.
struct Pessoa
{
    QString nome, documento;
    double percentual = 100;
    qint64 id = 0;
};

// inicio keeps the text as stored, so that a missing or malformed date can still be reported when
// the record is written. cep, cidade and uf start as the property's own and may be replaced by the
// resolved address.
struct ContratoDoAno
{
    QString inicio;
    double taxa = 0;
    qint64 idImovel = 0;
    QString endereco, cep, cidade, uf;
};

// O que o arquivo lê do ano.
struct Ano
{
    // Months are read at indexes 1 to 12 of a 13-position array; the writer does not use position
    // 0.
    Repasses::RecebidoNoAno valores; // contrato -> mês -> centavos
    QHash<qint64, ContratoDoAno> contratos;
    QHash<qint64, Pessoa> inquilinos; // o primeiro pelo nome
    // The order by name decides the order, and so the sequence numbers, of the R02 lines of one
    // contract.
    QHash<qint64, QList<Pessoa>> donos; // por imóvel, na ordem do nome
    // A comissão de cada mês é o que o repasse reteve (administração e
    // intermediação), como no repasse e no informe do IR.
    Repasses::Retido retido;
};

QString brancos(int n)
{
    return QString(n, QLatin1Char(' '));
}

// O número do contrato no arquivo: o que sai impresso nele (DbLocal::textoId)
// quando cabe nos seis, senão os seis da direita, que mudam de um para outro.
QString numeroDoContrato(qint64 id)
{
    // With a printed number of 1234567 the file gets 234567, and 2234567 would get the same six.
    // conferirContrato warns about such a clash, so it has to go through this same function.
    const QString t = DbLocal::textoId(id);
    return t.size() <= 6 ? t : t.right(6);
}

// Unlike the property's address, this one includes the city, because it fills a single
// 120-character field of R01. Blank parts are skipped together with their separator.
QString enderecoDoEscritorio(const QSqlRecord& r)
{
    auto campo
        = [&r](const char* nome) { return r.value(QLatin1String(nome)).toString().trimmed(); };
    QString e = campo("endereco");
    if (!campo("nr").isEmpty())
        e += QStringLiteral(", ") + campo("nr");
    for (const char* nome : {"complemento", "bairro", "cidade"}) {
        if (!campo(nome).isEmpty())
            e += QStringLiteral(" - ") + campo(nome);
    }
    return e;
}

// Os valores do ano por contrato e mês (agrupados) com o retido, numa passada
// pelos lançamentos, e os contratos, imóveis, inquilinos e proprietários deles,
// de uma vez cada.
// `seguir` é chamada entre as leituras; false para, com *parou.
bool lerAno(int ano, Ano* a, QString* erro, const std::function<bool()>& seguir, bool* parou)
{
    // These names are references into *a, so filling them fills the caller's Ano. After a false
    // return it may be partly filled and must not be used.
    auto& [valores, contratos, inquilinos, donos, retido] = *a;
    bool leu = false;
    retido = Repasses::retidoERecebidoNoAno(ano, &valores, &leu, erro);
    if (!leu)
        return false;
    // The assignment sets *parou and its negation returns false. That is how the caller tells a
    // stop from a failed read, where *parou stays false and *erro has the reason.
    if (!seguir())
        return !(*parou = true);

    // One query object serves the three SELECTs in turn. Forward-only means each result can be
    // walked once, from start to end, which is all the loops below do.
    QSqlQuery q(Sql::conexao());
    q.setForwardOnly(true);
    // The ids travel as one JSON parameter that json_each expands, so the SQL text and its number
    // of bound values stay the same however many contracts the year has.
    const QString idsContratos = InformeIr::idsEmJson(valores.keys());
    if (!Sql::executar(q,
            QStringLiteral("SELECT c.id, c.inicio, c.taxa_adm_pct, i.id, i.endereco, i.nr, "
                           "i.complemento, i.bairro, i.cep, i.cidade, i.uf FROM contratos c "
                           "JOIN imoveis i ON i.id = c.id_imovel WHERE c.id IN (SELECT value "
                           "FROM json_each(?))"),
            {idsContratos}, erro))
        return false;
    // As partes do endereço de cada contrato ficam guardadas; o texto só é
    // montado para o imóvel que enderecos() não resolver.
    QHash<qint64, Imoveis::Endereco> proprios;
    while (q.next()) {
        ContratoDoAno c;
        c.inicio = q.value(1).toString();
        c.taxa = q.value(2).toDouble();
        c.idImovel = q.value(3).toLongLong();
        Imoveis::Endereco e;
        e.endereco = q.value(4).toString();
        e.nr = q.value(5).toString();
        e.complemento = q.value(6).toString();
        e.bairro = q.value(7).toString();
        c.cep = q.value(8).toString();
        c.cidade = q.value(9).toString();
        // Upper case here and in the resolved address below, since the UF is later compared,
        // looked up and written.
        c.uf = q.value(10).toString().toUpper();
        const qint64 id = q.value(0).toLongLong();
        contratos.insert(id, c);
        proprios.insert(id, e);
    }
    // O endereço resolvido como nos documentos: a unidade com o "mesmo endereço
    // do prédio" sai com a rua, o CEP, a cidade e a UF do condomínio.
    QList<qint64> idsImoveis;
    // Several contracts may share a property, so this list can hold repeated ids.
    for (const ContratoDoAno& c : std::as_const(contratos))
        idsImoveis << c.idImovel;
    bool lidos = false;
    const QHash<qint64, Imoveis::Endereco> resolvidos
        = Imoveis::enderecos(idsImoveis, &lidos, erro);
    // An empty result could be legitimate, so success is judged by the flag and not by the hash.
    if (!lidos)
        return false;
    if (!seguir())
        return !(*parou = true);
    for (auto it = contratos.begin(); it != contratos.end(); ++it) {
        ContratoDoAno& c = *it;
        // Without a resolved address, the contract keeps the CEP, city and UF read from its own
        // property, and only the text is built from the stored parts. With one, all four come from
        // the same source, so the street and the CEP agree.
        const auto e = resolvidos.constFind(c.idImovel);
        if (e == resolvidos.cend()) {
            c.endereco = enderecoDoImovel(proprios.value(it.key()));
            continue;
        }
        c.endereco = enderecoDoImovel(*e);
        c.cep = e->cep;
        c.cidade = e->cidade;
        c.uf = e->uf.toUpper();
    }
    if (!seguir())
        return !(*parou = true);

    if (!Sql::executar(q,
            QStringLiteral("SELECT cp.id_contrato, p.nome, p.cpf_cnpj FROM contrato_pessoas cp "
                           "JOIN pessoas p ON p.id = cp.id_pessoa WHERE cp.papel = 'locatario' "
                           "AND cp.id_contrato IN (SELECT value FROM json_each(?)) ORDER BY "
                           "cp.id_contrato, p.nome"),
            {idsContratos}, erro))
        return false;
    while (q.next()) {
        const qint64 id = q.value(0).toLongLong();
        // Rows come ordered by contract and name, so the first row of each contract is the one
        // kept and further tenants are ignored. Changing the ORDER BY would change who appears in
        // the file.
        if (!inquilinos.contains(id))
            inquilinos.insert(id, {q.value(1).toString(), q.value(2).toString()});
    }
    if (!seguir())
        return !(*parou = true);

    // A set this time, so that each property's owners are asked for once even when it had several
    // contracts in the year.
    QSet<qint64> imoveis;
    for (const ContratoDoAno& c : std::as_const(contratos))
        imoveis.insert(c.idImovel);
    if (!Sql::executar(q,
            QStringLiteral("SELECT ip.id_imovel, p.nome, p.cpf_cnpj, ip.percentual, p.id FROM "
                           "imovel_proprietarios ip JOIN pessoas p ON p.id = ip.id_pessoa WHERE "
                           "ip.id_imovel IN (SELECT value FROM json_each(?)) ORDER BY "
                           "ip.id_imovel, p.nome"),
            {InformeIr::idsEmJson(imoveis.values())}, erro))
        return false;
    while (q.next()) {
        const double pct = q.value(3).toDouble();
        // A null, zero or negative percentage counts as 100, so an only owner with no share filled
        // in receives the whole rent. With two such owners the sum becomes 200 and
        // conferirContrato warns.
        donos[q.value(0).toLongLong()].append({q.value(1).toString(), q.value(2).toString(),
            pct > 0 ? pct : 100, q.value(4).toLongLong()});
    }

    return true;
}

} // namespace

qint64 parte(qint64 centavos, double percentual)
{
    return Dinheiro::percentual(centavos, percentual);
}

// Takes the columns by name, so the row must come from a query that returns endereco, nr,
// complemento and bairro under those names; the formatting is left to the other overload.
QString enderecoDoImovel(const QSqlRecord& linha)
{
    auto campo = [&linha](const char* nome) { return linha.value(QLatin1String(nome)).toString(); };
    Imoveis::Endereco e;
    e.endereco = campo("endereco");
    e.nr = campo("nr");
    e.complemento = campo("complemento");
    e.bairro = campo("bairro");
    return enderecoDoImovel(e);
}

QString enderecoDoImovel(const Imoveis::Endereco& e)
{
    QString rua = e.endereco.trimmed();
    const QString nr = e.nr.trimmed();
    if (!nr.isEmpty())
        rua += QStringLiteral(", ") + nr;
    // The street with its number always takes the first place; only the complement and the
    // neighbourhood are dropped when blank.
    QStringList partes{rua};
    for (const QString& parte : {e.complemento.trimmed(), e.bairro.trimmed()}) {
        if (!parte.isEmpty())
            partes << parte;
    }
    return partes.join(QStringLiteral(" - "));
}

namespace {

// O que o cabeçalho deixa para os registros dos contratos.
struct Declarante
{
    QString cnpjCampo; // os 14 do CNPJ
    QString textoAno; // os 4 do ano
};

// O cabeçalho (DIMOB e R01) do Meu Cadastro, ou os erros que impedem o arquivo.
bool escreverCabecalho(int ano, const QString& cpfResponsavel, bool retificadora,
    const QString& recibo, Resultado& r, QString& saida, Declarante& declarante)
{
    // A failed read and an empty register return at once, since nothing else can be checked. The
    // later checks accumulate, so the user sees all the problems in one go, and `saida` is touched
    // only after all of them pass.
    bool ok = false;
    QString erro;
    const QList<QSqlRecord> cadastro = Sql::linhas(
        LinhaDoEscritorio::sqlLer(QStringLiteral("tipo_pessoa, nome, cpf_cnpj, endereco, nr, "
                                                 "complemento, bairro, cep, cidade, uf")),
        {}, &ok, &erro);
    if (!ok) {
        r.erros << QStringLiteral("Não foi possível ler os dados da Imobiliária: ") + erro;
        return false;
    }
    if (cadastro.isEmpty()) {
        r.erros << QStringLiteral(
            "Preencha os dados da Imobiliária (Configurações → Imobiliária).");
        return false;
    }
    const QSqlRecord& eu = cadastro.first();
    // Punctuation is removed before the length is tested, and letters are kept because a CNPJ may
    // be alphanumeric.
    const QString cnpj = Fmt::soLetrasENumeros(eu.value(QStringLiteral("cpf_cnpj")).toString());
    const QString uf = eu.value(QStringLiteral("uf")).toString().toUpper();
    const QString codigo = codigoMunicipio(eu.value(QStringLiteral("cep")).toString(),
        eu.value(QStringLiteral("cidade")).toString(), uf);
    if (eu.value(QStringLiteral("tipo_pessoa")).toString() != QStringLiteral("PJ")
        || cnpj.size() != 14)
        r.erros << QStringLiteral("A DIMOB é da pessoa jurídica: a Imobiliária (em Configurações) "
                                  "precisa ser de pessoa jurídica, com o CNPJ.");
    if (!Fmt::cpfValido(Texto::soDigitos(cpfResponsavel)))
        r.erros << QStringLiteral(
            "Informe o CPF do responsável pela empresa perante a Receita (um CPF válido).");
    if (retificadora && Texto::soDigitos(recibo).isEmpty())
        r.erros << QStringLiteral(
            "Na retificadora, informe o número do recibo da declaração que está sendo corrigida.");
    if (codigo.isEmpty() || uf.size() != 2)
        r.erros << QStringLiteral("Confira o CEP, a cidade e a UF da Imobiliária (o município "
                                  "não foi achado na tabela da Receita).");
    if (!r.erros.isEmpty())
        return false;

    declarante.textoAno = numero(QString::number(ano), 4);
    // The CNPJ already has exactly 14 characters here, so numero neither cuts nor pads it.
    declarante.cnpjCampo = numero(cnpj, 14);
    saida += QStringLiteral("DIMOB") + brancos(369) + crlf;
    // The order and width of each piece are the format itself. They add up to 270 characters
    // before the line end, and a piece added or resized shifts everything after it. When it is not
    // a rectification, the receipt goes as ten zeros, even if the caller passed one.
    saida += QStringLiteral("R01") + declarante.cnpjCampo + declarante.textoAno
        + (retificadora ? QStringLiteral("1") : QStringLiteral("0"))
        + numero(retificadora ? Texto::soDigitos(recibo) : QString(), 10) + QStringLiteral("0")
        + QStringLiteral("00000000") + QStringLiteral("00")
        + texto(eu.value(QStringLiteral("nome")).toString(), 60)
        + numero(Texto::soDigitos(cpfResponsavel), 11) + texto(enderecoDoEscritorio(eu), 120)
        + texto(uf, 2) + numero(codigo, 4) + brancos(20) + brancos(10) + crlf;
    return true;
}

// Produces the zero money field through the same routine as the other amounts, so its width cannot
// drift from theirs.
QString zero()
{
    bool cabe = false;
    const QString campo = valor(0, &cabe);
    Q_ASSERT(cabe);
    return campo;
}

// Os registros R02 dos contratos do ano, um por proprietário, escritos direto
// no fim do arquivo, sem textos de passagem; os avisos de cada contrato.
class Registros
{
public:
    // Keeps references to all four arguments, so they must outlive this object, and nobody else
    // should append to `saida` while contracts are being written.
    Registros(const Ano& dados, const Declarante& declarante, Resultado& r, QString& saida)
        : m_dados(dados)
        , m_declarante(declarante)
        , m_r(r)
        , m_saida(saida)
    {
        m_saida.reserve(m_saida.size() + (m_dados.valores.size() + 1) * 376);
    }

    void escreverContrato(qint64 idContrato, const std::array<qint64, 13>& valores);
    // The number of R02 lines kept so far, which is also the number of the last one.
    int sequencia() const { return m_sequencia; }

private:
    // As datas de início se repetem: cada texto lido uma vez.
    std::pair<bool, QString> dataDoInicio(const QString& texto);
    // Os nomes se repetem (o inquilino em cada dono, homônimos): cada um sem
    // acento uma vez.
    QString nome(const QString& n);
    // Os avisos do endereço, do inquilino, das partes e do número do contrato.
    void conferirContrato(qint64 idContrato, const ContratoDoAno& c, const QString& rotulo,
        const QString& cep, const QString& codigoImovel, const Pessoa& inquilino,
        const QList<Pessoa>& proprietarios);
    void escreverDono(qint64 idContrato, const Pessoa& dono, const std::array<qint64, 13>& valores,
        const QString& rotulo, const QString& doContrato, const QString& fimDoContrato);

    const Ano& m_dados;
    const Declarante& m_declarante;
    Resultado& m_r;
    QString& m_saida;
    // Zero sempre cabe no campo.
    const QString m_zero = zero();
    const QString m_brancos10 = brancos(10), m_brancos20 = brancos(20);
    // Filled only by contracts that have owners, since the others put no number in the file.
    QHash<QString, qint64> m_numerosUsados; // número no arquivo -> primeiro contrato
    int m_sequencia = 0;
    // O percentual de cada dono em centésimos, convertido uma vez por valor.
    ConversoesGuardadas::Centesimos m_centesimosDe;
    QHash<QString, std::pair<bool, QString>> m_datas;
    QHash<QString, QString> m_nomes;
};

// Returns whether the date is valid and its eight-digit field: 2024-03-05 gives true and 05032024.
// Text that does not match the format exactly, including empty text, gives false and eight zeros,
// so the record keeps its width.
std::pair<bool, QString> Registros::dataDoInicio(const QString& texto)
{
    auto it = m_datas.constFind(texto);
    if (it == m_datas.cend()) {
        const QDate d = QDate::fromString(texto, QStringLiteral("yyyy-MM-dd"));
        it = m_datas.insert(texto,
            {d.isValid(),
                d.isValid() ? d.toString(QStringLiteral("ddMMyyyy")) : QStringLiteral("00000000")});
    }
    return *it;
}

// The key is the name as stored and the value is the finished 60-character field, so the result
// suits only fields of that width.
QString Registros::nome(const QString& n)
{
    auto it = m_nomes.constFind(n);
    if (it == m_nomes.cend())
        it = m_nomes.insert(n, texto(n, 60));
    return *it;
}

void Registros::escreverContrato(qint64 idContrato, const std::array<qint64, 13>& valores)
{
    // The contracts come from a JOIN with their properties, so an id with receipts may have no
    // entry here; it then produces neither a record nor a warning.
    const auto achou = m_dados.contratos.constFind(idContrato);
    if (achou == m_dados.contratos.cend())
        return;
    const ContratoDoAno& c = *achou;
    const QString rotulo
        = QStringLiteral("Contrato %1 (%2)").arg(DbLocal::textoId(idContrato), c.endereco);

    const auto [inicioValido, dataInicio] = dataDoInicio(c.inicio);
    if (!inicioValido)
        m_r.avisos << rotulo + QStringLiteral(": falta a data de início do contrato.");
    const QString cep = Texto::soDigitos(c.cep);
    const QString codigoImovel = codigoMunicipio(c.cep, c.cidade, c.uf);
    const Pessoa inquilino = m_dados.inquilinos.value(idContrato);
    const QList<Pessoa> proprietarios = m_dados.donos.value(c.idImovel);
    conferirContrato(idContrato, c, rotulo, cep, codigoImovel, inquilino, proprietarios);
    // This comes after the checks, which have already warned that the property has no owner and
    // was left out.
    if (proprietarios.isEmpty())
        return;
    // With no tenant name the document is dropped too, so the record does not carry a document
    // without a name.
    const Pessoa semInquilino;
    const Pessoa& locatario = inquilino.nome.isEmpty() ? semInquilino : inquilino;

    // O que todo registro do contrato repete, montado uma vez.
    const QString doContrato = documento(locatario.documento) + nome(locatario.nome)
        + texto(numeroDoContrato(idContrato), 6) + dataInicio;
    // With the 102 characters escreverDono puts first, the 88 of doContrato and the 504 of the
    // monthly values, these 105 bring every R02 to 799 before the line end.
    const QString fimDoContrato = QStringLiteral("U") + texto(c.endereco, 60) + numero(cep, 8)
        + numero(codigoImovel, 4) + m_brancos20 + texto(c.uf, 2) + m_brancos10 + crlf;
    for (const Pessoa& dono : proprietarios)
        escreverDono(idContrato, dono, valores, rotulo, doContrato, fimDoContrato);
}

// Only adds warnings and never stops a record. It must run once per contract, before its lines are
// written, because it also registers the contract's number for the duplicate check.
void Registros::conferirContrato(qint64 idContrato, const ContratoDoAno& c, const QString& rotulo,
    const QString& cep, const QString& codigoImovel, const Pessoa& inquilino,
    const QList<Pessoa>& proprietarios)
{
    // O CEP de zeros só vale para o exterior.
    const bool cepDeZeros
        = cep == QLatin1String("00000000") && c.uf.toUpper() != QLatin1String("EX");
    if (cep.size() != 8 || cepDeZeros || codigoImovel.isEmpty() || c.uf.size() != 2)
        m_r.avisos << rotulo + QStringLiteral(": confira o CEP, a cidade e a UF do imóvel.");

    if (inquilino.nome.isEmpty())
        m_r.avisos << rotulo + QStringLiteral(": o contrato não tem inquilino.");
    else if (!documentoValido(inquilino.documento))
        m_r.avisos << rotulo + QStringLiteral(": confira o CPF/CNPJ do inquilino ") + inquilino.nome
                + QLatin1Char('.');

    if (proprietarios.isEmpty()) {
        m_r.avisos << rotulo
                + QStringLiteral(": o imóvel não tem proprietário cadastrado (ficou de fora).");
        return;
    }
    // Em centésimos inteiros, com a folga de 0,01 para cima ou para baixo.
    qint64 soma = 0;
    // Three owners at 33.33 give 9999, within the tolerance; three at 33.30 give 9990 and the
    // warning shows 99.9%. Adding integers keeps binary rounding of the percentages out of the
    // comparison.
    for (const Pessoa& p : proprietarios)
        soma += m_centesimosDe(p.percentual);
    if (std::abs(soma - 10000) > 1)
        m_r.avisos << rotulo
                + QStringLiteral(": as partes dos proprietários somam %1%.")
                      .arg(Texto::percentual(double(soma) / 100));

    const QString numeroContrato = numeroDoContrato(idContrato);
    // The first contract to use a number keeps it, so a second and a third clash are both reported
    // against that first one.
    const auto repetido = m_numerosUsados.constFind(numeroContrato);
    if (repetido != m_numerosUsados.cend())
        m_r.avisos << rotulo
                + QStringLiteral(": sai no arquivo com o número %1, o mesmo do contrato %2.")
                      .arg(numeroContrato, DbLocal::textoId(*repetido));
    else
        m_numerosUsados.insert(numeroContrato, idContrato);
}

// Appends one complete R02 line or nothing. The pieces go straight into the shared text, so a
// value that does not fit is undone by cutting back to where the line began.
void Registros::escreverDono(qint64 idContrato, const Pessoa& dono,
    const std::array<qint64, 13>& valores, const QString& rotulo, const QString& doContrato,
    const QString& fimDoContrato)
{
    if (!documentoValido(dono.documento))
        m_r.avisos << rotulo + QStringLiteral(": confira o CPF/CNPJ do proprietário ") + dono.nome
                + QLatin1Char('.');
    const qsizetype comeco = m_saida.size();
    m_saida += QLatin1StringView("R02");
    m_saida += m_declarante.cnpjCampo;
    m_saida += m_declarante.textoAno;
    // The next number is only proposed here; it is taken at the end, once the line is known to
    // stay, so a discarded line leaves no gap in the sequence.
    m_saida += numero(QString::number(m_sequencia + 1), 7);
    m_saida += documento(dono.documento);
    m_saida += nome(dono.nome);
    m_saida += doContrato;
    bool cabe = true;
    const qint64 centesimos = m_centesimosDe(dono.percentual);
    for (int m = 1; m <= 12; ++m) {
        // parte(), com o percentual convertido uma vez por dono.
        const qint64 aluguel = Dinheiro::proporcional(valores[m], centesimos, 10000);
        // The call stands before `&& cabe` so that it is still made after an earlier failure. In
        // the other order, the short circuit would skip it.
        cabe = acrescentarValor(m_saida, aluguel) && cabe;
        // The withheld amount is already kept by contract, owner and month, so it is not divided
        // by the percentage again. This is what the owner's id is read for.
        cabe = acrescentarValor(m_saida, m_dados.retido.value({idContrato, dono.id, m})) && cabe;
        m_saida += m_zero;
    }
    if (!cabe) {
        m_saida.truncate(comeco);
        // The error voids the whole file, but the remaining owners and contracts are still
        // processed, so their problems are reported in the same run.
        m_r.erros << rotulo
                + QStringLiteral(": um valor do ano não cabe nos 14 algarismos do "
                                 "arquivo (até R$ 999.999.999.999,99). Confira os "
                                 "recebimentos do contrato.");
        return;
    }
    ++m_sequencia;
    m_saida += fimDoContrato;
}

} // namespace

Resultado gerarArquivo(int ano, const QString& cpfResponsavel, bool retificadora,
    const QString& recibo, const Progresso& progresso)
{
    Resultado r;
    QString saida;
    Declarante declarante;
    if (!escreverCabecalho(ano, cpfResponsavel, retificadora, recibo, r, saida, declarante))
        return r;

    // O total só se sabe com os recebimentos lidos: até lá, as leituras contam sozinhas.
    qint64 feitos = 0;
    qint64 total = passosDaLeitura;
    // Advances one step and then reports it. Both counters are captured by reference, so the
    // larger total set after the reading is seen from then on. Without a callback it just says to
    // go on.
    const auto seguir = [&] { return !progresso || progresso(++feitos, total); };
    // A separate result, so that giving up does not return the warnings and errors already
    // gathered in `r`.
    Resultado interrompida;
    interrompida.interrompida = true;
    if (progresso && !progresso(0, total))
        return interrompida;

    Ano dados;
    QString motivo;
    bool parou = false;
    if (!lerAno(ano, &dados, &motivo, seguir, &parou)) {
        if (parou)
            return interrompida;
        Resultado f;
        f.erros << QStringLiteral("Não foi possível ler os recebimentos do ano: ") + motivo;
        return f;
    }
    // lerAno reports steps 1 to 4 and the call just below reports the fifth, which is why
    // passosDaLeitura is 5. A new pause inside lerAno would have to raise that constant too.
    total = passosDaLeitura + dados.valores.size();
    if (!seguir())
        return interrompida;
    Registros registros(dados, declarante, r, saida);
    qint64 escritos = 0;
    for (auto it = dados.valores.cbegin(); it != dados.valores.cend(); ++it) {
        if (progresso && escritos > 0 && escritos % parteDosContratos == 0) {
            // One less than the value to show, because seguir adds one. With 1200 contracts the
            // total is 1205, and the reports are 505, 1005 and, after the loop, 1205.
            feitos = passosDaLeitura + escritos - 1;
            if (!seguir())
                return interrompida;
        }
        registros.escreverContrato(it.key(), it.value());
        ++escritos;
    }
    if (progresso) {
        feitos = total - 1;
        if (!seguir())
            return interrompida;
    }
    // Filled in even when errors leave the content empty, so it does not prove that there is a
    // file to save.
    r.locacoes = registros.sequencia();
    saida += QStringLiteral("T9") + brancos(100) + crlf;
    if (r.erros.isEmpty())
        r.conteudo = saida.toLatin1();
    return r;
}

Resultado gerarEmSegundoPlano(int ano, const QString& cpfResponsavel, bool retificadora,
    const QString& recibo, const Progresso& andamento)
{
    // A tabela dos municípios carregada aqui, antes da thread que a consulta.
    municipios();
    Resultado r;
    bool desistiu = false;
    QString erro;
    const bool rodou = SegundoPlano::executar(
        [&](SegundoPlano::Andamento& a) {
            // The worker writes straight into the caller's `r`, which is read only after executar
            // returns.
            r = gerarArquivo(
                ano, cpfResponsavel, retificadora, recibo, [&a](qint64 feitos, qint64 total) {
                    return SegundoPlano::andar(a, feitos, total);
                });
        },
        [&](qint64 feitos, qint64 total) {
            // Giving up is final: once `andamento` returns false it is not called again, and every
            // later report also answers false.
            desistiu = desistiu || (andamento && !andamento(feitos, total));
            return !desistiu;
        },
        &erro);
    // Whatever is in `r` is set aside, and the caller gets only the reason why the work did not
    // run.
    if (!rodou) {
        Resultado f;
        f.erros << QStringLiteral("Não foi possível ler o banco: ") + erro;
        return f;
    }
    // The refusal may come after the worker has finished, with a complete file in `r`. It is
    // cleared before being marked, so an interrupted result never carries content to save.
    if (desistiu && !r.interrompida) {
        r = {};
        r.interrompida = true;
    }
    return r;
}

} // namespace Dimob
