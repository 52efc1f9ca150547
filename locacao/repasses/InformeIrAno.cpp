/*
 * Adds up a year of paid rent per owner or per tenant, in whole cents. calcularAno drives the run:
 * one grouped query gives a row per contract, payer and month, a second step reads the owners and
 * loads the names into a shared cache, and SomaDoAno adds the rows and then fills in names,
 * counterparties and totals. The order matters: the cache is emptied before it is loaded, and
 * names of payers are joined only after the last row is in. A failed read ends the run with an
 * empty list and its reason.
 */
#include "ConversoesGuardadas.h"
#include "Dinheiro.h"
#include "Imoveis.h"
#include "InformeIr.h"
#include "InformeIrSql.h"
#include "Repasses.h"
#include "Sql.h"
#include "Texto.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <QMap>
#include <QSet>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace InformeIr {

namespace {

// One cache for the whole program, created on the first call. Until esquecerPessoas empties it, a
// name changed in the table keeps its old text here.
QHash<qint64, DadosPessoa>& pessoasGuardadas()
{
    static QHash<qint64, DadosPessoa> guardadas;
    return guardadas;
}

// Both readers of the owners table go through here, so they treat the share alike. A NULL share
// converts to 0 and so becomes 100, as does a negative one.
Proprietario proprietarioDaLinha(const QVariant& idPessoa, const QVariant& percentual)
{
    const double p = percentual.toDouble();
    return {idPessoa.toLongLong(), p > 0 ? p : 100};
}

// Uma linha da consulta agrupada: contrato, pagador e mês.
struct Linha
{
    qint64 idContrato = 0;
    qint64 idPagador = 0;
    int mes = 0;
    // What this payer paid on this contract in the month, in cents, before any split among owners.
    qint64 valor = 0;
    qint64 idImovel = 0;
    double taxa = 0;
};

} // namespace

// Keeps one entry per month: 100000 and then 50000 for month 3 leave a single entry of 150000. New
// months go to the end, so the list is in order only after SomaDoAno::pessoas sorts it.
void Contrato::somarMes(int mes, qint64 aluguel, qint64 taxa, qint64 intermediacao)
{
    for (Mes& m : meses) {
        if (m.mes == mes) {
            m.aluguel += aluguel;
            m.taxa += taxa;
            m.intermediacao += intermediacao;
            return;
        }
    }
    // The values follow the field order of Mes; reordering that struct would swap amounts here
    // without a compile error.
    meses.append({mes, aluguel, taxa, intermediacao});
}

qint64 Contrato::totalAluguel() const
{
    qint64 soma = 0;
    for (const Mes& m : meses)
        soma += m.aluguel;
    return soma;
}

qint64 Contrato::totalTaxa() const
{
    qint64 soma = 0;
    for (const Mes& m : meses)
        soma += m.taxa;
    return soma;
}

// The reference points into the list, and a later call that appends a contract may move the items.
// Use it before asking the same person for another contract.
Contrato& Pessoa::contrato(qint64 idContrato)
{
    for (Contrato& c : contratos) {
        if (c.idContrato == idContrato)
            return c;
    }
    Contrato novo;
    novo.idContrato = idContrato;
    contratos.append(novo);
    return contratos.last();
}

// `ok` turns true only past the query, so the caller can tell a failed read from a property that
// has no owner rows.
QList<Proprietario> proprietarios(qint64 idImovel, bool* ok)
{
    *ok = false;
    QList<Proprietario> r;
    QSqlQuery q;
    if (!Sql::executar(q,
            QStringLiteral("SELECT id_pessoa, percentual FROM imovel_proprietarios WHERE "
                           "id_imovel = ? ORDER BY id_pessoa"),
            {idImovel})) {
        qWarning() << "[InformeIr] donos do imóvel" << idImovel << ":" << Sql::textoDoErro(q);
        return r;
    }
    while (q.next())
        r << proprietarioDaLinha(q.value(0), q.value(1));
    *ok = true;
    return r;
}

DadosPessoa dadosPessoa(qint64 id, bool* ok, QString* erro)
{
    QHash<qint64, DadosPessoa>& guardadas = pessoasGuardadas();
    const auto achou = guardadas.constFind(id);
    if (achou != guardadas.cend()) {
        *ok = true;
        return *achou;
    }
    QString texto;
    const QList<QSqlRecord> linhas = Sql::linhas(
        QStringLiteral("SELECT nome, cpf_cnpj FROM pessoas WHERE id = ?"), {id}, ok, &texto);
    if (!*ok) {
        qWarning().noquote() << "[InformeIr] pessoa" << id << "não lida:" << texto;
        if (erro)
            *erro = texto;
        return {};
    }
    DadosPessoa d;
    if (!linhas.isEmpty())
        d = {linhas.first().value(0).toString(), linhas.first().value(1).toString()};
    // A person who no longer exists is stored too, as an empty entry, and so costs one query
    // instead of one per contract. A failed read returned earlier, so the next call tries again.
    guardadas.insert(id, d);
    return d;
}

void esquecerPessoas()
{
    pessoasGuardadas().clear();
}

namespace {

// O ano numa consulta agrupada por contrato, pagador e mês.
bool lerLinhas(const QVariantList& periodo, QList<Linha>* linhas, QString* motivo)
{
    // The 3 in GROUP BY and ORDER BY is the third selected column, the month. The join drops
    // entries whose contract no longer exists, and `periodo` fills the two placeholders of
    // filtroDoAno.
    return Sql::varrer(
        QStringLiteral("SELECT l.id_contrato, l.id_pessoa, CAST(strftime('%m', l.pago_em) AS "
                       "INTEGER), SUM(l.valor_pago), c.id_imovel, c.taxa_adm_pct FROM "
                       "lancamentos l JOIN contratos c ON c.id = l.id_contrato WHERE ")
            + filtroDoAno()
            + QStringLiteral(" GROUP BY l.id_contrato, l.id_pessoa, 3 ORDER BY "
                             "l.id_contrato, l.id_pessoa, 3"),
        periodo,
        [linhas](const Sql::Colunas& r) {
            // The indexes follow the order of the SELECT columns; change both together.
            linhas->append({r.inteiro(0), r.inteiro(1), int(r.inteiro(2)),
                Dinheiro::deSql(r.valor(3)), r.inteiro(4), r.real(5)});
        },
        motivo);
}

// Os donos dos imóveis do ano e as pessoas envolvidas, de uma vez cada (as
// pessoas ficam guardadas para dadosPessoa).
bool lerDonosEPessoas(const QList<Linha>& linhas, QSet<qint64>* imoveis,
    QHash<qint64, QList<Proprietario>>* donos, QString* motivo)
{
    // Collects the payers here and the owners in the callback below, so the owners must be read
    // first for a single query to bring all the names. With no rows, the ids become "[]" and both
    // queries simply return nothing.
    QSet<qint64> pessoas;
    for (const Linha& l : linhas) {
        imoveis->insert(l.idImovel);
        pessoas.insert(l.idPagador);
    }
    if (!Sql::varrer(
            QStringLiteral("SELECT id_imovel, id_pessoa, percentual FROM imovel_proprietarios "
                           "WHERE id_imovel IN (SELECT value FROM json_each(?)) ORDER BY "
                           "id_imovel, id_pessoa"),
            {idsEmJson(imoveis->values())},
            [&](const Sql::Colunas& r) {
                (*donos)[r.inteiro(0)].append(proprietarioDaLinha(r.valor(1), r.valor(2)));
                pessoas.insert(r.inteiro(1));
            },
            motivo))
        return false;
    return Sql::varrer(
        QStringLiteral("SELECT id, nome, cpf_cnpj FROM pessoas WHERE id IN (SELECT value FROM "
                       "json_each(?))"),
        {idsEmJson(pessoas.values())},
        [](const Sql::Colunas& r) {
            // Fills the cache that dadosPessoa reads, so the later name lookups find these people
            // without a query. An id with no row is not added here and is looked up on its own
            // when needed.
            pessoasGuardadas().insert(r.inteiro(0), {r.texto(1), r.texto(2)});
        },
        motivo);
}

// A soma do ano por pessoa: a parte de cada dono (com as taxas que o repasse
// reteve) ou o que cada inquilino pagou.
class SomaDoAno
{
public:
    SomaDoAno(bool proprietarios, const QHash<qint64, QString>& descricoes,
        const Repasses::Retido& retido, const Repasses::Retido& intermediacoes)
        : m_proprietarios(proprietarios)
        , m_descricoes(descricoes)
        , m_retido(retido)
        , m_intermediacoes(intermediacoes)
    {
    }

    // false (e o motivo em erro()) quando o nome de alguém não foi lido.
    bool somar(const Linha& l, const QList<Proprietario>& donosDoImovel);
    // As pessoas com os nomes, os totais e as contrapartes, pelo nome; false
    // (e o motivo em erro()) quando o nome de alguém não foi lido.
    bool pessoas(QList<Pessoa>* r);
    QString erro() const { return m_erro; }

private:
    void somarAosDonos(const Linha& l, const QList<Proprietario>& donosDoImovel);
    bool somarAoPagador(const Linha& l, const QList<Proprietario>& donosDoImovel);
    bool lerPessoa(qint64 id, DadosPessoa* d);

    const bool m_proprietarios;
    // The three maps are held by reference, not copied, so they must outlive this object;
    // calcularAno keeps them as locals declared before it.
    const QHash<qint64, QString>& m_descricoes;
    const Repasses::Retido& m_retido;
    const Repasses::Retido& m_intermediacoes;
    // Rows are split by payer but fees are not, so this set stops a second payer in the same month
    // from counting the fee again.
    QSet<Repasses::ChaveRetido> m_jaContadas;
    // O percentual em centésimos (as colunas têm duas casas): a conta em inteiros.
    ConversoesGuardadas::Centesimos m_emCentesimos;
    // Ordered by id, which also decides the order of people with equal names after the stable sort
    // in pessoas().
    QMap<qint64, Pessoa> m_porPessoa;
    QHash<qint64, QList<qint64>> m_pagadores; // por contrato, na ordem do primeiro pagamento
    QString m_erro;
};

// Puts the failure text in m_erro, where calcularAno picks it up once the false has travelled back
// through somar or pessoas.
bool SomaDoAno::lerPessoa(qint64 id, DadosPessoa* d)
{
    bool ok = false;
    QString texto;
    *d = dadosPessoa(id, &ok, &texto);
    if (!ok)
        m_erro
            = QStringLiteral("Não foi possível ler o nome e o documento de uma pessoa: ") + texto;
    return ok;
}

// Records the payer before choosing the mode; the owner mode needs the full set later for the
// counterparties. Only the tenant branch can fail, because it reads names while adding.
bool SomaDoAno::somar(const Linha& l, const QList<Proprietario>& donosDoImovel)
{
    QList<qint64>& deste = m_pagadores[l.idContrato];
    if (!deste.contains(l.idPagador))
        deste.append(l.idPagador);
    if (!m_proprietarios)
        return somarAoPagador(l, donosDoImovel);
    somarAosDonos(l, donosDoImovel);
    return true;
}

// Splits one row among the owners. With 100000 cents and shares of 60 and 40, the shares become
// 6000 and 4000 out of 10000, giving 60000 and 40000. A property without owners adds to nobody.
void SomaDoAno::somarAosDonos(const Linha& l, const QList<Proprietario>& donosDoImovel)
{
    for (const Proprietario& p : donosDoImovel) {
        Pessoa& pessoa = m_porPessoa[p.idPessoa];
        pessoa.id = p.idPessoa;
        Contrato& c = pessoa.contrato(l.idContrato);
        c.imovel = m_descricoes.value(l.idImovel);
        c.percentual = p.percentual;
        // As taxas são as que o repasse do mês reteve (administração e
        // intermediação), uma vez por contrato, dono e mês.
        const Repasses::ChaveRetido chave{l.idContrato, p.idPessoa, l.mes};
        // If two tenants pay 50000 each in month 3 and the owner had 8000 retained, the first row
        // brings the 8000 and the second brings 0, while the rent still adds up.
        const bool contada = m_jaContadas.contains(chave);
        const qint64 taxa = contada ? 0 : m_retido.value(chave);
        const qint64 intermediacao = contada ? 0 : m_intermediacoes.value(chave);
        m_jaContadas.insert(chave);
        const qint64 parte = m_emCentesimos(p.percentual);
        c.somarMes(l.mes, Dinheiro::proporcional(l.valor, parte, 10000), taxa, intermediacao);
    }
}

bool SomaDoAno::somarAoPagador(const Linha& l, const QList<Proprietario>& donosDoImovel)
{
    Pessoa& pessoa = m_porPessoa[l.idPagador];
    pessoa.id = l.idPagador;
    Contrato& c = pessoa.contrato(l.idContrato);
    // The owners are the same for each row of a contract, so their text is built while the
    // description is still empty. A property that has no description runs this again and gets the
    // same result.
    if (c.imovel.isEmpty()) {
        c.imovel = m_descricoes.value(l.idImovel);
        QStringList nomes, documentos;
        for (const Proprietario& p : donosDoImovel) {
            DadosPessoa d;
            if (!lerPessoa(p.idPessoa, &d))
                return false;
            // Shares have two decimals, so the largest partial one, 99.99, falls below the limit,
            // while a 100 with a small floating-point error does not and shows no percentage.
            nomes << (p.percentual < 99.995
                    ? d.nome + QStringLiteral(" (%1%)").arg(Texto::percentual(p.percentual))
                    : d.nome);
            // Added even when empty, so documents keep the same positions as the names.
            documentos << d.cpfCnpj;
        }
        c.contraparte = nomes.join(QStringLiteral("; "));
        c.documentos = documentos.join(QStringLiteral("; "));
    }
    // The tenant gets the full amount paid, with no split by owner and no fee.
    c.somarMes(l.mes, l.valor, 0);
    return true;
}

// Runs once, after the last somar. If a name can't be read, the list may be partly filled;
// calcularAno then discards it.
bool SomaDoAno::pessoas(QList<Pessoa>* lista)
{
    QList<Pessoa>& r = *lista;
    for (Pessoa& pessoa : m_porPessoa) {
        DadosPessoa d;
        if (!lerPessoa(pessoa.id, &d))
            return false;
        pessoa.nome = d.nome;
        pessoa.cpfCnpj = d.cpfCnpj;
        qint64 aluguel = 0, taxa = 0;
        for (Contrato& c : pessoa.contratos) {
            // Rows come by payer and then by month, so a first payer with month 5 and a second
            // with month 1 leave the months out of order.
            std::sort(c.meses.begin(), c.meses.end(),
                [](const Mes& a, const Mes& b) { return a.mes < b.mes; });
            if (m_proprietarios) {
                QStringList nomes, documentos;
                for (const qint64 id : m_pagadores.value(c.idContrato)) {
                    DadosPessoa p;
                    if (!lerPessoa(id, &p))
                        return false;
                    nomes << p.nome;
                    documentos << p.cpfCnpj;
                }
                c.contraparte = nomes.join(QStringLiteral("; "));
                c.documentos = documentos.join(QStringLiteral("; "));
            }
            // Adds the monthly amounts already split and rounded, so the totals match the lines
            // shown.
            aluguel += c.totalAluguel();
            taxa += c.totalTaxa();
        }
        pessoa.totalAluguel = aluguel;
        pessoa.totalTaxa = taxa;
        r.append(pessoa);
    }
    // Brazilian Portuguese collation places accented names such as "Álvaro" among the A names; a
    // plain comparison would put them after Z.
    QCollator collator(QLocale(QLocale::Portuguese, QLocale::Brazil));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(r.begin(), r.end(), [&collator](const Pessoa& a, const Pessoa& b) {
        return collator.compare(a.nome, b.nome) < 0;
    });
    return true;
}

} // namespace

QList<Pessoa> calcularAno(int ano, bool proprietariosDoAno, QString* erro)
{
    // Must come before lerDonosEPessoas, which loads the cache again; later, it would throw away
    // the names just read.
    esquecerPessoas();
    const QVariantList periodo = InformeIr::periodoDoAno(ano);
    auto falhou = [erro](const QString& motivo) {
        if (erro)
            *erro = motivo;
        return QList<Pessoa>();
    };
    QString motivo;
    QList<Linha> linhas;
    if (!lerLinhas(periodo, &linhas, &motivo))
        return falhou(motivo);
    QSet<qint64> imoveis;
    QHash<qint64, QList<Proprietario>> donos;
    if (!lerDonosEPessoas(linhas, &imoveis, &donos, &motivo))
        return falhou(motivo);

    // As descrições dos imóveis do ano numa leitura (o imóvel que não existe
    // mais fica sem descrição).
    bool leuDescricoes = false;
    const QHash<qint64, QString> descricoes = Imoveis::descricoes(imoveis.values(), &leuDescricoes);
    if (!leuDescricoes)
        return falhou(QStringLiteral("Não foi possível ler as descrições dos imóveis."));

    // Starts true because the tenant mode skips the read below, and its empty map must not count
    // as a failure.
    bool leuRetido = true;
    Repasses::Retido intermediacoes;
    const Repasses::Retido retido = proprietariosDoAno
        ? Repasses::retidoNoAno(ano, &leuRetido, &motivo, &intermediacoes)
        : Repasses::Retido();
    if (!leuRetido)
        return falhou(motivo);
    SomaDoAno soma(proprietariosDoAno, descricoes, retido, intermediacoes);
    const QList<Proprietario> nenhumDono;
    for (const Linha& l : std::as_const(linhas)) {
        // A property with no owner rows has no entry in the map and goes on with an empty list.
        const auto achados = donos.constFind(l.idImovel);
        if (!soma.somar(l, achados == donos.cend() ? nenhumDono : *achados))
            return falhou(soma.erro());
    }
    QList<Pessoa> r;
    if (!soma.pessoas(&r))
        return falhou(soma.erro());
    // An empty text is how InformeIrView::carregar tells a year without payments from a failed
    // read.
    if (erro)
        erro->clear();
    return r;
}

} // namespace InformeIr
