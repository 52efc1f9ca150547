/*
 * Works out, for a whole year, what was withheld from each owner per contract and month of
 * receipt, and can total the rents received from the same scan of the payments. The constructor
 * prepares the month tables, ler runs the reads one after another, and somar combines the hashes
 * they filled into the result. The order matters: contracts come before first rents, and first
 * rents before payments, because each step looks up what the previous one stored. All steps share
 * one failure string, and the two public functions turn it into their ok flag and error text,
 * returning empty results when it is set.
 */
#include "Repasses.h"
#include "RepassesLeitura.h"

#include "ConversoesGuardadas.h"
#include "InformeIrSql.h"

namespace Repasses {

using namespace Leitura;

namespace {

// A conta de calcularMes para os doze meses, com as leituras do ano inteiro de
// uma vez: só o que a taxa e a intermediação precisam. Com `recebido`, a
// mesma passada pelos lançamentos do ano soma também o que a DIMOB declara.
// A primeira falha fica em `falha`.
class LeituraDoAno
{
public:
    // The failure string is held by reference and belongs to the caller, so it must outlive this
    // object.
    LeituraDoAno(int ano, RecebidoNoAno* recebido, QString& falha)
        : m_ano(ano)
        , m_recebido(recebido)
        , m_falha(falha)
    {
        // The arrays are indexed from 0 while the map gives 1 to 12, so a lookup that finds
        // nothing yields 0, meaning not a month of this year. For 2024, m = 1 gives "2024-02",
        // "2024-02-01", "2024-02-29" and the map value 2.
        for (int m = 0; m < 12; ++m) {
            m_competencias[m]
                = QStringLiteral("%1-%2").arg(ano).arg(m + 1, 2, 10, QLatin1Char('0'));
            m_inicios[m] = m_competencias[m] + QStringLiteral("-01");
            m_fins[m] = fimDoMes(m_competencias[m]);
            m_mesDaCompetencia.insert(m_competencias[m], m + 1);
        }
    }

    Retido ler(Retido* intermediacoes);

private:
    struct Dados
    {
        qint64 idImovel = 0;
        double taxaPct = 0;
        qint64 intermediacao = 0;
    };
    // Por contrato: os meses em que ele está no repasse (recebeu, tem desconto
    // ou repasse gravado) e a base da taxa de cada um.
    struct DoAno
    {
        unsigned meses = 0; // bit m: o mês m (1 a 12)
        // Contract total in centavos before the split among owners; slot 0 stays unused so that
        // the month is the index.
        qint64 base[13] = {};
    };

    int mesDoPagamento(const QString& data) const;
    void lerContratos();
    void lerIntermediacoes();
    void lerLancamentos();
    void lerDescontosEGravados();
    void lerDonos();
    Retido somar(Retido* intermediacoes);

    const int m_ano;
    RecebidoNoAno* const m_recebido;
    QString& m_falha;
    ConversoesGuardadas::Centavos m_centavos;
    ConversoesGuardadas::Centesimos m_centesimos;
    QString m_competencias[12], m_inicios[12], m_fins[12];
    QHash<QString, int> m_mesDaCompetencia;
    QHash<qint64, Dados> m_dados;
    // Holds just the contracts that charge intermediation and whose first rent has been paid;
    // entraNaBase uses it to keep that rent out of the fee base.
    QHash<qint64, QString> m_primeiraCompetencia;
    // A contract with no entry reads as 0, which matches no month in somar.
    QHash<qint64, int> m_mesDaIntermediacao;
    QHash<qint64, DoAno> m_contratos;
    // Fee plus intermediation as recorded; the next hash keeps the intermediation alone under the
    // same key.
    Retido m_gravados;
    Retido m_intermediacoesGravadas;
    QHash<qint64, QList<Proprietario>> m_donos;
};

Retido LeituraDoAno::ler(Retido* intermediacoes)
{
    lerContratos();
    lerIntermediacoes();
    lerLancamentos();
    lerDescontosEGravados();
    lerDonos();
    if (!m_falha.isEmpty())
        return {};
    return somar(intermediacoes);
}

// O mês (1 a 12) cujo primeiro e último dia cercam a data, como o BETWEEN
// de cada mês; 0 quando nenhum.
int LeituraDoAno::mesDoPagamento(const QString& data) const
{
    // The month digits are a first guess, confirmed against that month's limits: "2024-03-15"
    // gives 3. The comparison is textual, so "2024-01-31 10:00" sorts after "2024-01-31" and
    // before "2024-02-01", belongs to no month and returns 0, just as BETWEEN would decide.
    const int provavel = QStringView(data).mid(5, 2).toInt();
    auto dentro
        = [&](int m) { return !m_fins[m].isEmpty() && data >= m_inicios[m] && data <= m_fins[m]; };
    if (provavel >= 1 && provavel <= 12 && dentro(provavel - 1))
        return provavel;
    for (int m = 0; m < 12; ++m)
        if (dentro(m))
            return m + 1;
    return 0;
}

void LeituraDoAno::lerContratos()
{
    varrer(QStringLiteral("SELECT id, id_imovel, taxa_adm_pct, intermediacao_valor FROM "
                          "contratos"),
        {}, m_falha, [&](const Sql::Colunas& r) {
            m_dados.insert(r.inteiro(0), {r.inteiro(1), r.real(2), m_centavos(r.valor(3))});
        });
}

void LeituraDoAno::lerIntermediacoes()
{
    lerPrimeirosAlugueis(0, m_falha, [&](qint64 id, const QString& comp, const QString& pago) {
        if (m_dados.value(id).intermediacao <= 0)
            return;
        // Stored even when the payment falls in another year, since later payments of that same
        // first rent must still stay out of the base.
        m_primeiraCompetencia.insert(id, comp);
        if (const int m = mesDoPagamento(pago))
            m_mesDaIntermediacao.insert(id, m);
    });
}

void LeituraDoAno::lerLancamentos()
{
    const ItensCobranca::Catalogo catalogo = lerItens(m_falha);
    QHash<QString, bool> itensNaBase;
    // O mês de cada pagamento sai do mesmo BETWEEN de cada mês de lerMes.
    QString casoDoMes = QStringLiteral("CASE");
    QVariantList valores;
    // Adds 24 values, a start and an end per month; the two appended after the loop limit the
    // whole year in the WHERE.
    for (int m = 0; m < 12; ++m) {
        casoDoMes += QStringLiteral(" WHEN pago_em BETWEEN ? AND ? THEN %1").arg(m + 1);
        valores << m_inicios[m] << m_fins[m];
    }
    valores << m_inicios[0] << m_fins[11];
    // The constant first column marks the kind of row: 0 is a payment for the repasse, 1 a grouped
    // total of received rents.
    QString sql = QStringLiteral("SELECT 0, id_contrato, ") + casoDoMes
        + QStringLiteral(" END, tipo, competencia, valor_pago FROM lancamentos WHERE "
                         "id_contrato > 0 AND situacao = 'pago' AND repassar = 1 AND "
                         "pago_em BETWEEN ? AND ?");
    if (m_recebido) {
        // Os lançamentos do ano lidos uma vez para as duas contas: as linhas
        // do repasse e, agrupados, os aluguéis e multas, com a mesma
        // SUM(valor_pago) da consulta agrupada sobre os mesmos valores. Cada
        // condição é tirada das colunas da tabela, dentro da leitura.
        const QString declarado = InformeIr::filtroDoAno();
        const QVariantList periodo = InformeIr::periodoDoAno(m_ano);
        // One payment can satisfy both conditions and then feeds both branches of the UNION ALL.
        // MATERIALIZED makes the two branches share a single scan of the table.
        sql = QStringLiteral("WITH ano AS MATERIALIZED (SELECT l.id_contrato AS contrato, ")
            + casoDoMes
            + QStringLiteral(" END AS mes, l.tipo AS tipo, l.competencia AS competencia, "
                             "l.valor_pago AS valor, l.repassar = 1 AS repassa, "
                             "CAST(strftime('%m', l.pago_em) AS INTEGER) AS mes_pago, (")
            + declarado
            + QStringLiteral(") AS declarado FROM lancamentos l WHERE l.id_contrato > 0 AND "
                             "l.situacao = 'pago' AND l.pago_em BETWEEN ? AND ? AND "
                             "(l.repassar = 1 OR ")
            + declarado
            + QStringLiteral(")) SELECT 0, contrato, mes, tipo, competencia, valor FROM ano "
                             "WHERE repassa UNION ALL SELECT 1, contrato, mes_pago, NULL, NULL, "
                             "SUM(valor) FROM ano WHERE declarado GROUP BY contrato, mes_pago");
        // Na ordem dos `?`: os meses, o filtro na coluna, o ano, o filtro de novo.
        const QVariantList meses = valores.mid(0, 24);
        valores = meses + periodo + valores.mid(24) + periodo;
    }
    varrer(sql, valores, m_falha, [&](const Sql::Colunas& r) {
        const qint64 mes = r.inteiro(2);
        // Totals are added rather than assigned because several groups without a valid month can
        // meet in slot 0.
        if (r.inteiro(0) == 1) {
            (*m_recebido)[r.inteiro(1)][mes >= 1 && mes <= 12 ? mes : 0] += m_centavos(r.valor(5));
            return;
        }
        // The CASE has no ELSE, so a date inside the year but outside each month's limits carries
        // no month. The range check also protects the bit shift and the base index below.
        const int m = int(mes);
        if (m < 1 || m > 12)
            return;
        const qint64 id = r.inteiro(1);
        const QString tipo = r.texto(3);
        auto item = itensNaBase.find(tipo);
        if (item == itensNaBase.end())
            item = itensNaBase.insert(tipo, catalogo.baseTaxa(tipo));
        DoAno& c = m_contratos[id];
        // Marked even if the payment stays out of the base: the first rent adds no fee, yet its
        // month must be visited for the intermediation to be counted.
        c.meses |= 1u << m;
        if (entraNaBase(*item, tipo, r.texto(4), m_primeiraCompetencia, id))
            c.base[m] += m_centavos(r.valor(5));
    });
}

void LeituraDoAno::lerDescontosEGravados()
{
    // Discount amounts do not change what is withheld; only the month's presence matters, as in
    // the monthly calculation.
    varrer(QStringLiteral("SELECT competencia, id_contrato FROM repasse_descontos WHERE "
                          "competencia BETWEEN ? AND ?"),
        {m_competencias[0], m_competencias[11]}, m_falha, [&](const Sql::Colunas& r) {
            if (const int m = m_mesDaCompetencia.value(r.texto(0)))
                m_contratos[r.inteiro(1)].meses |= 1u << m;
        });
    varrer(QStringLiteral("SELECT competencia, id_contrato, id_pessoa, taxa_valor, "
                          "intermediacao FROM repasses WHERE competencia BETWEEN ? AND ?"),
        {m_competencias[0], m_competencias[11]}, m_falha, [&](const Sql::Colunas& r) {
            const int m = m_mesDaCompetencia.value(r.texto(0));
            if (m == 0)
                return;
            const qint64 id = r.inteiro(1);
            m_contratos[id].meses |= 1u << m;
            // Both hashes use the same key, so finding the recorded total is enough to know that
            // its intermediation was recorded too.
            m_gravados.insert(
                {id, r.inteiro(2), m}, m_centavos(r.valor(3)) + m_centavos(r.valor(4)));
            m_intermediacoesGravadas.insert({id, r.inteiro(2), m}, m_centavos(r.valor(4)));
        });
}

void LeituraDoAno::lerDonos()
{
    // The JOIN drops owners who are no longer in pessoas, as lerMes does when it finds no name.
    varrer(QStringLiteral("SELECT ip.id_imovel, ip.id_pessoa, ip.percentual FROM "
                          "imovel_proprietarios ip JOIN pessoas p ON p.id = ip.id_pessoa "
                          "WHERE ip.id_imovel IN (SELECT id_imovel FROM contratos)"),
        {}, m_falha, [&](const Sql::Colunas& r) {
            Proprietario p;
            p.idPessoa = r.inteiro(1);
            p.percentual = percentualDoDono(r.real(2));
            p.centesimos = m_centesimos(p.percentual);
            m_donos[r.inteiro(0)] << p;
        });
}

// A linha de cada dono, como em linhaDe: o gravado vale como está.
Retido LeituraDoAno::somar(Retido* intermediacoes)
{
    Retido r;
    r.reserve(m_contratos.size() * 12);
    for (auto it = m_contratos.cbegin(); it != m_contratos.cend(); ++it) {
        const qint64 id = it.key();
        const Dados d = m_dados.value(id);
        const auto donosDoImovel = m_donos.constFind(d.idImovel);
        // A property without registered owners gives no entry here, whereas the monthly list shows
        // it with person 0.
        if (donosDoImovel == m_donos.cend())
            continue;
        const int mesIntermediacao = m_mesDaIntermediacao.value(id);
        const qint64 taxa = m_centesimos(d.taxaPct);
        for (int m = 1; m <= 12; ++m) {
            if (!(it->meses & (1u << m)))
                continue;
            const qint64 intermediacao = m == mesIntermediacao ? d.intermediacao : 0;
            for (const Proprietario& p : *donosDoImovel) {
                const ChaveRetido k{id, p.idPessoa, m};
                // A recorded repasse wins even when its amount is zero, so later changes to
                // payments or rates do not alter it.
                const auto g = m_gravados.constFind(k);
                const qint64 suaIntermediacao = g != m_gravados.cend()
                    ? m_intermediacoesGravadas.value(k)
                    : parteEm(intermediacao, p.centesimos);
                // The owner's share is rounded before the fee is applied, in the same order as
                // linhaDe, so both agree to the centavo. With a base of 150000, a 50% share (5000)
                // and a 10% fee (1000), the share is 75000 and the fee 7500; an intermediation of
                // 100000 adds 50000, giving 57500.
                const qint64 valor = g != m_gravados.cend()
                    ? *g
                    : parteEm(parteEm(it->base[m], p.centesimos), taxa) + suaIntermediacao;
                if (valor != 0)
                    r.insert(k, valor);
                if (intermediacoes && suaIntermediacao != 0)
                    intermediacoes->insert(k, suaIntermediacao);
            }
        }
    }
    return r;
}

Retido lerRetidoNoAno(
    int ano, RecebidoNoAno* recebido, QString& falha, Retido* intermediacoes = nullptr)
{
    return LeituraDoAno(ano, recebido, falha).ler(intermediacoes);
}

} // namespace

Retido retidoNoAno(int ano, bool* ok, QString* erro, Retido* intermediacoes)
{
    QString falha;
    // Cleared first because somar only inserts, and entries from an earlier call would otherwise
    // remain.
    if (intermediacoes)
        intermediacoes->clear();
    Retido r = lerRetidoNoAno(ano, nullptr, falha, intermediacoes);
    if (falhou(falha, ok, erro)) {
        if (intermediacoes)
            intermediacoes->clear();
        return {};
    }
    return r;
}

// Unlike the other outputs, recebido must not be null: it is used without a check.
Retido retidoERecebidoNoAno(int ano, RecebidoNoAno* recebido, bool* ok, QString* motivo)
{
    QString falha;
    recebido->clear();
    Retido r = lerRetidoNoAno(ano, recebido, falha);
    if (ok)
        *ok = falha.isEmpty();
    if (falha.isEmpty())
        return r;
    // The payments may already have filled it when a later read, such as the owners, failed;
    // partial totals must not reach the caller.
    recebido->clear();
    if (motivo)
        *motivo = falha;
    return {};
}

} // namespace Repasses
