#include "RepassesLeitura.h"

#include "ConversoesGuardadas.h"
#include "Imoveis.h"
#include "Lancamentos.h"

#include <QSet>
#include <algorithm>

namespace Repasses::Leitura {

namespace {

// A ordem de textos do banco (os bytes do UTF-8, a dos pontos de código): em
// UTF-16 os pares substitutos vêm depois de U+E000..U+FFFF.
bool antesNoBanco(const QString& a, const QString& b)
{
    auto peso = [](char16_t c) {
        return c < 0xD800 ? int(c) : c >= 0xE000 ? int(c) - 0x800 : int(c) + 0x2000;
    };
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i)
        if (a[i] != b[i])
            return peso(a[i].unicode()) < peso(b[i].unicode());
    return a.size() < b.size();
}

// A leitura de um mês, em partes: cada uma lê uma tabela para todos os
// contratos (ou só para um) e junta o que leu em `m_mes`.
class LeituraDoMes
{
public:
    LeituraDoMes(const QString& competencia, qint64 soContrato, QString& falha)
        : m_competencia(competencia)
        , m_soContrato(soContrato)
        , m_um(soContrato > 0)
        , m_ini(competencia + QStringLiteral("-01"))
        , m_fim(fimDoMes(competencia))
        , m_filtro(m_um ? QStringLiteral(" AND id_contrato = ?") : QString())
        , m_soEste(m_um ? QVariantList{soContrato} : QVariantList{})
        , m_falha(falha)
    {
    }

    Mes ler();

private:
    // Os dados de cada contrato, com a descrição do imóvel na mesma leitura.
    struct Dados
    {
        qint64 idImovel = 0;
        double taxaPct = 0;
        qint64 intermediacao = 0;
        QString imovel;
    };

    QVariantList comFiltro(QVariantList v) const
    {
        if (m_um)
            v << m_soContrato;
        return v;
    }
    // Os contratos do mês: receberam, têm desconto ou repasse gravado.
    ContratoMes& contrato(qint64 id)
    {
        auto it = m_mes.porContrato.find(id);
        if (it == m_mes.porContrato.end()) {
            it = m_mes.porContrato.insert(id, ContratoMes());
            it->idContrato = id;
        }
        return *it;
    }
    void lerContratos();
    void lerIntermediacoes();
    void lerEntradas();
    void lerDescontos();
    void lerGravados();
    QSet<qint64> completarContratos();
    void lerPessoas(const QSet<qint64>& imoveis);

    const QString m_competencia;
    const qint64 m_soContrato;
    // Com todos os contratos do mês, as tabelas pequenas são lidas inteiras (mais
    // barato que filtrar pela lista); com um contrato só, pela chave dele.
    const bool m_um;
    const QString m_ini, m_fim, m_filtro;
    const QVariantList m_soEste;
    QString& m_falha;
    Mes m_mes;
    ConversoesGuardadas::Centavos m_centavos;
    ConversoesGuardadas::Centesimos m_centesimos;
    QHash<qint64, Dados> m_dados;
    QHash<qint64, QString> m_primeiraCompetencia;
    QSet<qint64> m_intermediacaoNoMes;
};

Mes LeituraDoMes::ler()
{
    lerContratos();
    lerIntermediacoes();
    lerEntradas();
    lerDescontos();
    lerGravados();
    if (!m_falha.isEmpty() || m_mes.porContrato.isEmpty())
        return m_mes;
    lerPessoas(completarContratos());
    return m_mes;
}

void LeituraDoMes::lerContratos()
{
    varrer(QStringLiteral(
               "SELECT c.id, c.id_imovel, c.taxa_adm_pct, c.intermediacao_valor, i.id, "
               "i.identificacao, i.tipo, i.endereco, i.nr, g.nome FROM contratos c LEFT JOIN "
               "imoveis i ON i.id = c.id_imovel LEFT JOIN grupos g ON g.id = i.id_grupo")
            + (m_um ? QStringLiteral(" WHERE c.id = ?") : QString()),
        m_soEste, m_falha, [&](const Sql::Colunas& r) {
            Dados d;
            d.idImovel = r.inteiro(1);
            d.taxaPct = r.real(2);
            d.intermediacao = m_centavos(r.valor(3));
            if (!r.nulo(4))
                d.imovel = Imoveis::montarDescricao(
                    r.texto(5), r.texto(6), r.texto(7), r.texto(8), r.texto(9));
            m_dados.insert(r.inteiro(0), d);
        });
}

void LeituraDoMes::lerIntermediacoes()
{
    lerPrimeirosAlugueis(
        m_soContrato, m_falha, [&](qint64 id, const QString& comp, const QString& pago) {
            if (m_dados.value(id).intermediacao <= 0)
                return;
            m_primeiraCompetencia.insert(id, comp);
            if (!m_fim.isEmpty() && pago >= m_ini && pago <= m_fim)
                m_intermediacaoNoMes.insert(id);
        });
}

void LeituraDoMes::lerEntradas()
{
    const ItensCobranca::Catalogo catalogo = lerItens(m_falha);
    QHash<QString, QPair<QString, bool>> itens;
    QHash<QString, QString> curtas;
    // O texto de cada entrada, por item e mês e depois pela descrição gravada:
    // os meses repetem os mesmos poucos textos.
    QHash<QPair<QString, QString>, QHash<QString, QString>> textos;
    // Na ordem do pagamento, as linhas seguidas repetem data, item e mês.
    QString tipo, comp, pagoEm;
    varrer(QStringLiteral("SELECT id_contrato, pago_em, tipo, descricao, competencia, valor_pago "
                          "FROM lancamentos WHERE id_contrato > 0 AND situacao = 'pago' "
                          "AND repassar = 1 AND pago_em BETWEEN ? AND ?%1 ORDER BY pago_em, id")
               .arg(m_filtro),
        comFiltro({m_ini, m_fim}), m_falha, [&](const Sql::Colunas& r) {
            ContratoMes& c = contrato(r.inteiro(0));
            tipo = r.texto(2, tipo);
            comp = r.texto(4, comp);
            // O nome e a marca de base de cada item, e o MM/yyyy de cada mês, uma vez só.
            auto item = itens.find(tipo);
            if (item == itens.end())
                item = itens.insert(tipo, {catalogo.nome(tipo), catalogo.baseTaxa(tipo)});
            QHash<QString, QString>& textosDoMes = textos[qMakePair(tipo, comp)];
            const QString gravada = r.texto(3);
            auto texto = textosDoMes.find(gravada);
            if (texto == textosDoMes.end()) {
                auto curta = curtas.find(comp);
                if (curta == curtas.end())
                    curta = curtas.insert(comp, Lancamentos::competenciaCurta(comp));
                QString descricao = gravada.trimmed();
                if (descricao.isEmpty())
                    descricao = item->first;
                texto = textosDoMes.insert(gravada, descricao + QStringLiteral(" · ") + *curta);
            }
            Entrada e;
            pagoEm = r.texto(1, pagoEm);
            e.pagoEm = pagoEm;
            e.texto = *texto;
            e.valor = m_centavos(r.valor(5));
            e.naBase = entraNaBase(item->second, tipo, comp, m_primeiraCompetencia, c.idContrato);
            if (e.naBase)
                c.baseTaxa += e.valor;
            c.recebido += e.valor;
            c.entradas << e;
        });
}

void LeituraDoMes::lerDescontos()
{
    varrer(QStringLiteral("SELECT id, id_contrato, descricao, valor, tipo FROM repasse_descontos "
                          "WHERE competencia = ?%1 ORDER BY id")
               .arg(m_filtro),
        comFiltro({m_competencia}), m_falha, [&](const Sql::Colunas& r) {
            ContratoMes& c = contrato(r.inteiro(1));
            Desconto d;
            d.id = r.inteiro(0);
            d.descricao = r.texto(2);
            d.valor = m_centavos(r.valor(3));
            const QString tipo = r.texto(4);
            d.tipo = tipo.isEmpty() ? QStringLiteral("outro") : tipo;
            c.descontos << d;
            c.totalDescontos += d.valor;
        });
}

void LeituraDoMes::lerGravados()
{
    varrer(QStringLiteral("SELECT id, id_contrato, id_pessoa, recebido, base_taxa, taxa_pct, "
                          "taxa_valor, descontos, valor, repassado_em, forma, observacao, "
                          "intermediacao FROM repasses WHERE competencia = ?%1")
               .arg(m_filtro),
        comFiltro({m_competencia}), m_falha, [&](const Sql::Colunas& r) {
            const qint64 id = r.inteiro(1);
            contrato(id);
            Gravado g;
            g.id = r.inteiro(0);
            g.recebido = m_centavos(r.valor(3));
            g.baseTaxa = m_centavos(r.valor(4));
            g.taxaPct = r.real(5);
            g.taxaValor = m_centavos(r.valor(6));
            g.descontos = m_centavos(r.valor(7));
            g.valor = m_centavos(r.valor(8));
            g.repassadoEm = r.texto(9);
            g.forma = r.texto(10);
            g.observacao = r.texto(11);
            g.intermediacao = m_centavos(r.valor(12));
            m_mes.gravados.insert({id, r.inteiro(2)}, g);
        });
}

// Na ordem dos ids, com os dados de cada contrato; devolve os imóveis do mês.
QSet<qint64> LeituraDoMes::completarContratos()
{
    m_mes.contratos = m_mes.porContrato.keys();
    std::sort(m_mes.contratos.begin(), m_mes.contratos.end());
    QSet<qint64> imoveis;
    for (auto it = m_mes.porContrato.begin(); it != m_mes.porContrato.end(); ++it) {
        if (const auto d = m_dados.constFind(it.key()); d != m_dados.cend()) {
            it->idImovel = d->idImovel;
            it->taxaPct = d->taxaPct;
            it->imovel = d->imovel;
            if (m_intermediacaoNoMes.contains(it.key()))
                it->intermediacao = d->intermediacao;
        }
        imoveis.insert(it->idImovel);
    }
    return imoveis;
}

// Os donos dos imóveis do mês e os inquilinos dos contratos, cada um com o
// nome na mesma leitura (a chave da pessoa, sem uma lista de ids à parte).
void LeituraDoMes::lerPessoas(const QSet<qint64>& imoveis)
{
    struct Dono
    {
        qint64 idImovel = 0;
        Proprietario p;
    };
    QList<Dono> donos;
    varrer(QStringLiteral("SELECT ip.id_imovel, ip.id_pessoa, ip.percentual, p.id, p.nome FROM "
                          "imovel_proprietarios ip LEFT JOIN pessoas p ON p.id = ip.id_pessoa")
            + (m_um ? QStringLiteral(
                   " WHERE ip.id_imovel = (SELECT id_imovel FROM contratos WHERE id = ?)")
                    : QString()),
        m_soEste, m_falha, [&](const Sql::Colunas& r) {
            const qint64 imovel = r.inteiro(0);
            if (!imoveis.contains(imovel))
                return;
            Dono d;
            d.idImovel = imovel;
            d.p.idPessoa = r.inteiro(1);
            d.p.percentual = percentualDoDono(r.real(2));
            d.p.centesimos = m_centesimos(d.p.percentual);
            // Quem não está mais no cadastro de pessoas fica com a sua parte
            // numa linha que diz isso: o dinheiro dele não some do mês.
            d.p.semCadastro = r.nulo(3);
            d.p.nome = d.p.semCadastro ? semCadastro(d.p.idPessoa) : r.texto(4);
            donos << d;
        });
    // O inquilino: o primeiro nome não vazio na ordem do banco.
    varrer(QStringLiteral("SELECT cp.id_contrato, p.nome FROM contrato_pessoas cp JOIN pessoas p "
                          "ON p.id = cp.id_pessoa WHERE cp.papel = 'locatario'")
            + (m_um ? QStringLiteral(" AND cp.id_contrato = ?") : QString()),
        m_soEste, m_falha, [&](const Sql::Colunas& r) {
            const qint64 idContrato = r.inteiro(0);
            if (!m_dados.contains(idContrato))
                return;
            const auto c = m_mes.porContrato.find(idContrato);
            if (c == m_mes.porContrato.end())
                return;
            const QString nome = r.texto(1);
            if (!nome.isEmpty() && (c->inquilino.isEmpty() || antesNoBanco(nome, c->inquilino)))
                c->inquilino = nome;
        });
    if (!m_falha.isEmpty())
        return;

    // Os donos de cada imóvel pelo nome, na ordem do banco; os de mesmo nome
    // pelo id.
    std::sort(donos.begin(), donos.end(), [](const Dono& a, const Dono& b) {
        return a.idImovel != b.idImovel ? a.idImovel < b.idImovel : a.p.idPessoa < b.p.idPessoa;
    });
    for (Dono& d : donos)
        m_mes.donos[d.idImovel] << d.p;
    for (QList<Proprietario>& lista : m_mes.donos)
        std::stable_sort(
            lista.begin(), lista.end(), [](const Proprietario& a, const Proprietario& b) {
                return antesNoBanco(a.nome, b.nome);
            });
}

} // namespace

Mes lerMes(const QString& competencia, qint64 soContrato, QString& falha)
{
    return LeituraDoMes(competencia, soContrato, falha).ler();
}
} // namespace Repasses::Leitura
