#include "Repasses.h"

#include "ConversoesGuardadas.h"
#include "DbLocal.h"
#include "Dinheiro.h"
#include "Imoveis.h"
#include "InformeIrSql.h"
#include "ItensCobranca.h"
#include "Lancamentos.h"
#include "ModelosDocumento.h"
#include "Relogio.h"
#include "Sql.h"
#include "Texto.h"
#include "Transacao.h"

#include <QCollator>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QLoggingCategory>
#include <QSet>
#include <QSqlRecord>
#include <algorithm>
#include <numeric>
#include <vector>

namespace Repasses {

namespace {

Q_LOGGING_CATEGORY(logRepasses, "vindara.repasses")

QString agora()
{
    return Relogio::agora().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

struct Proprietario
{
    qint64 idPessoa = 0;
    QString nome;
    double percentual = 100;
    qint64 centesimos = 10000; // Dinheiro::centesimos(percentual), tirado uma vez
};

// A parte de um valor em centésimos de ponto: parte() sem converter o
// percentual a cada valor.
qint64 parteEm(qint64 valor, qint64 centesimos)
{
    return Dinheiro::proporcional(valor, centesimos, 10000);
}

struct Gravado
{
    qint64 id = 0;
    qint64 recebido = 0, baseTaxa = 0, taxaValor = 0, descontos = 0, valor = 0, intermediacao = 0;
    double taxaPct = 0;
    QString repassadoEm, forma, observacao;
};

// Contrato e proprietário de um repasse gravado.
struct ChaveGravado
{
    qint64 idContrato = 0;
    qint64 idPessoa = 0;
    friend bool operator==(const ChaveGravado&, const ChaveGravado&) = default;
};
size_t qHash(const ChaveGravado& k, size_t semente = 0)
{
    return qHashMulti(semente, k.idContrato, k.idPessoa);
}

// Tudo o que o mês precisa, lido de uma vez para todos os contratos (ou só
// para um): contratos, primeiro aluguel, inquilinos, lançamentos, descontos,
// proprietários e repasses gravados.
struct Mes
{
    QList<qint64> contratos; // na ordem da consulta
    QHash<qint64, ContratoMes> porContrato;
    QHash<qint64, QList<Proprietario>> donos; // por imóvel
    QHash<ChaveGravado, Gravado> gravados;
};

// Entrega as linhas a `cada`, lendo do comando só as colunas que ela pede.
// Depois da primeira falha (guardada em `falha`) não lê mais nada: o mês com
// uma leitura a menos não é mostrado.
template <typename F>
void varrer(const QString& sql, const QVariantList& valores, QString& falha, F cada)
{
    if (!falha.isEmpty())
        return;
    QString erro;
    if (!Sql::varrer(sql, valores, cada, &erro)) {
        qCWarning(logRepasses) << "[Repasses]" << erro;
        falha = erro;
    }
}

// O primeiro aluguel dos contratos que cobram intermediação (ou só o de um):
// a menor competência de aluguel não cancelado e o primeiro pagamento dela,
// dos que já têm pagamento.
template <typename F> void lerPrimeirosAlugueis(qint64 soContrato, QString& falha, F cada)
{
    const bool um = soContrato > 0;
    varrer(QStringLiteral(
               "SELECT f.id_contrato, f.comp, (SELECT MIN(l.pago_em) FROM lancamentos l "
               "WHERE l.id_contrato = f.id_contrato AND l.competencia = f.comp AND l.tipo = "
               "'aluguel' AND l.situacao = 'pago') FROM (SELECT id_contrato, MIN(competencia) "
               "AS comp FROM lancamentos WHERE tipo = 'aluguel' AND situacao <> 'cancelado' AND "
               "id_contrato IN (SELECT id FROM contratos WHERE intermediacao_valor > 0%1) "
               "GROUP BY id_contrato) f")
               .arg(um ? QStringLiteral(" AND id = ?") : QString()),
        um ? QVariantList{soContrato} : QVariantList{}, falha, [&](const Sql::Colunas& r) {
            if (!r.nulo(2))
                cada(r.inteiro(0), r.texto(1), r.texto(2));
        });
}

// Se o pagamento entra na base da taxa de administração: o item que entra,
// menos o primeiro aluguel de quem cobra intermediação.
bool entraNaBase(bool itemNaBase, const QString& tipo, const QString& competencia,
    const QHash<qint64, QString>& primeiraCompetencia, qint64 idContrato)
{
    const auto primeira = primeiraCompetencia.constFind(idContrato);
    if (primeira != primeiraCompetencia.constEnd() && tipo == QLatin1String("aluguel")
        && competencia == *primeira)
        return false;
    return itemNaBase;
}

// A percentagem do dono: a que não passa de 0 vale o imóvel todo.
double percentualDoDono(double pct)
{
    return pct > 0 ? pct : 100.0;
}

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

Mes lerMes(const QString& competencia, qint64 soContrato, QString& falha)
{
    Mes m;
    ConversoesGuardadas::Centavos centavos;
    ConversoesGuardadas::Centesimos centesimos;
    const QString ini = competencia + QStringLiteral("-01");
    const QString fim = fimDoMes(competencia);
    const QString filtro = soContrato > 0 ? QStringLiteral(" AND id_contrato = ?") : QString();
    auto comFiltro = [soContrato](QVariantList v) {
        if (soContrato > 0)
            v << soContrato;
        return v;
    };
    // Com todos os contratos do mês, as tabelas pequenas são lidas inteiras (mais
    // barato que filtrar pela lista); com um contrato só, pela chave dele.
    const bool um = soContrato > 0;
    const QVariantList soEste = um ? QVariantList{soContrato} : QVariantList{};

    // Os dados de cada contrato, com a descrição do imóvel na mesma leitura.
    struct Dados
    {
        qint64 idImovel = 0;
        double taxaPct = 0;
        qint64 intermediacao = 0;
        QString imovel;
    };
    QHash<qint64, Dados> dados;
    varrer(QStringLiteral(
               "SELECT c.id, c.id_imovel, c.taxa_adm_pct, c.intermediacao_valor, i.id, "
               "i.identificacao, i.tipo, i.endereco, i.nr, g.nome FROM contratos c LEFT JOIN "
               "imoveis i ON i.id = c.id_imovel LEFT JOIN grupos g ON g.id = i.id_grupo")
            + (um ? QStringLiteral(" WHERE c.id = ?") : QString()),
        soEste, falha, [&](const Sql::Colunas& r) {
            Dados d;
            d.idImovel = r.inteiro(1);
            d.taxaPct = r.real(2);
            d.intermediacao = centavos(r.valor(3));
            if (!r.nulo(4))
                d.imovel = Imoveis::montarDescricao(
                    r.texto(5), r.texto(6), r.texto(7), r.texto(8), r.texto(9));
            dados.insert(r.inteiro(0), d);
        });

    QHash<qint64, QString> primeiraCompetencia;
    QSet<qint64> intermediacaoNoMes;
    lerPrimeirosAlugueis(
        soContrato, falha, [&](qint64 id, const QString& comp, const QString& pago) {
            if (dados.value(id).intermediacao <= 0)
                return;
            primeiraCompetencia.insert(id, comp);
            if (!fim.isEmpty() && pago >= ini && pago <= fim)
                intermediacaoNoMes.insert(id);
        });

    // Os contratos do mês: receberam, têm desconto ou repasse gravado.
    auto contrato = [&m](qint64 id) -> ContratoMes& {
        auto it = m.porContrato.find(id);
        if (it == m.porContrato.end()) {
            it = m.porContrato.insert(id, ContratoMes());
            it->idContrato = id;
        }
        return *it;
    };

    QHash<QString, QPair<QString, bool>> itens;
    QHash<QString, QString> curtas;
    // O texto de cada entrada, por item e mês e depois pela descrição gravada:
    // os meses repetem os mesmos poucos textos.
    QHash<QPair<QString, QString>, QHash<QString, QString>> textos;
    {
        // Na ordem do pagamento, as linhas seguidas repetem data, item e mês.
        QString tipo, comp, pagoEm;
        varrer(
            QStringLiteral("SELECT id_contrato, pago_em, tipo, descricao, competencia, valor_pago "
                           "FROM lancamentos WHERE id_contrato > 0 AND situacao = 'pago' "
                           "AND repassar = 1 AND pago_em BETWEEN ? AND ?%1 ORDER BY pago_em, id")
                .arg(filtro),
            comFiltro({ini, fim}), falha, [&](const Sql::Colunas& r) {
                ContratoMes& c = contrato(r.inteiro(0));
                tipo = r.texto(2, tipo);
                comp = r.texto(4, comp);
                // O nome e a marca de base de cada item, e o MM/yyyy de cada mês, uma vez só.
                auto item = itens.find(tipo);
                if (item == itens.end())
                    item = itens.insert(
                        tipo, {ItensCobranca::nome(tipo), ItensCobranca::baseTaxa(tipo)});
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
                e.valor = centavos(r.valor(5));
                e.naBase = entraNaBase(item->second, tipo, comp, primeiraCompetencia, c.idContrato);
                if (e.naBase)
                    c.baseTaxa += e.valor;
                c.recebido += e.valor;
                c.entradas << e;
            });
    }

    varrer(QStringLiteral("SELECT id, id_contrato, descricao, valor, tipo FROM repasse_descontos "
                          "WHERE competencia = ?%1 ORDER BY id")
               .arg(filtro),
        comFiltro({competencia}), falha, [&](const Sql::Colunas& r) {
            ContratoMes& c = contrato(r.inteiro(1));
            Desconto d;
            d.id = r.inteiro(0);
            d.descricao = r.texto(2);
            d.valor = centavos(r.valor(3));
            const QString tipo = r.texto(4);
            d.tipo = tipo.isEmpty() ? QStringLiteral("outro") : tipo;
            c.descontos << d;
            c.totalDescontos += d.valor;
        });

    varrer(QStringLiteral("SELECT id, id_contrato, id_pessoa, recebido, base_taxa, taxa_pct, "
                          "taxa_valor, descontos, valor, repassado_em, forma, observacao, "
                          "intermediacao FROM repasses WHERE competencia = ?%1")
               .arg(filtro),
        comFiltro({competencia}), falha, [&](const Sql::Colunas& r) {
            const qint64 id = r.inteiro(1);
            contrato(id);
            Gravado g;
            g.id = r.inteiro(0);
            g.recebido = centavos(r.valor(3));
            g.baseTaxa = centavos(r.valor(4));
            g.taxaPct = r.real(5);
            g.taxaValor = centavos(r.valor(6));
            g.descontos = centavos(r.valor(7));
            g.valor = centavos(r.valor(8));
            g.repassadoEm = r.texto(9);
            g.forma = r.texto(10);
            g.observacao = r.texto(11);
            g.intermediacao = centavos(r.valor(12));
            m.gravados.insert({id, r.inteiro(2)}, g);
        });
    if (!falha.isEmpty() || m.porContrato.isEmpty())
        return m;

    // Na ordem dos ids, com os dados de cada contrato.
    m.contratos = m.porContrato.keys();
    std::sort(m.contratos.begin(), m.contratos.end());
    QSet<qint64> imoveis;
    for (auto it = m.porContrato.begin(); it != m.porContrato.end(); ++it) {
        if (const auto d = dados.constFind(it.key()); d != dados.cend()) {
            it->idImovel = d->idImovel;
            it->taxaPct = d->taxaPct;
            it->imovel = d->imovel;
            if (intermediacaoNoMes.contains(it.key()))
                it->intermediacao = d->intermediacao;
        }
        imoveis.insert(it->idImovel);
    }

    // Os donos dos imóveis do mês e os inquilinos dos contratos; os nomes de
    // todos numa leitura só, na ordem dos ids (perto uns dos outros no banco).
    struct Dono
    {
        qint64 idImovel = 0;
        Proprietario p;
    };
    QList<Dono> donos;
    QList<QPair<qint64, qint64>> inquilinos; // contrato e pessoa
    QSet<qint64> pessoas;
    varrer(QStringLiteral("SELECT id_imovel, id_pessoa, percentual FROM imovel_proprietarios")
            + (um ? QStringLiteral(
                   " WHERE id_imovel = (SELECT id_imovel FROM contratos WHERE id = ?)")
                  : QString()),
        soEste, falha, [&](const Sql::Colunas& r) {
            const qint64 imovel = r.inteiro(0);
            if (!imoveis.contains(imovel))
                return;
            Dono d;
            d.idImovel = imovel;
            d.p.idPessoa = r.inteiro(1);
            d.p.percentual = percentualDoDono(r.real(2));
            d.p.centesimos = centesimos(d.p.percentual);
            pessoas.insert(d.p.idPessoa);
            donos << d;
        });
    varrer(QStringLiteral("SELECT id_contrato, id_pessoa FROM contrato_pessoas WHERE papel = "
                          "'locatario'")
            + (um ? QStringLiteral(" AND id_contrato = ?") : QString()),
        soEste, falha, [&](const Sql::Colunas& r) {
            const qint64 idContrato = r.inteiro(0);
            if (!m.porContrato.contains(idContrato) || !dados.contains(idContrato))
                return;
            inquilinos.append({idContrato, r.inteiro(1)});
            pessoas.insert(inquilinos.last().second);
        });
    QList<qint64> ids(pessoas.cbegin(), pessoas.cend());
    std::sort(ids.begin(), ids.end());
    QHash<qint64, QString> nomes;
    nomes.reserve(ids.size());
    varrer(QStringLiteral("SELECT id, nome FROM pessoas WHERE id IN (SELECT value FROM "
                          "json_each(?))"),
        {Sql::idsJson(ids)}, falha,
        [&](const Sql::Colunas& r) { nomes.insert(r.inteiro(0), r.texto(1)); });
    if (!falha.isEmpty())
        return m;

    // O inquilino: o primeiro nome não vazio na ordem do banco.
    for (const auto& [idContrato, pessoa] : std::as_const(inquilinos)) {
        const auto nome = nomes.constFind(pessoa);
        if (nome == nomes.cend() || nome->isEmpty())
            continue;
        QString& inquilino = m.porContrato[idContrato].inquilino;
        if (inquilino.isEmpty() || antesNoBanco(*nome, inquilino))
            inquilino = *nome;
    }
    // Os donos de cada imóvel pelo nome, na ordem do banco; os de mesmo nome
    // pelo id. Quem não está mais no cadastro de pessoas fica fora.
    std::sort(donos.begin(), donos.end(), [](const Dono& a, const Dono& b) {
        return a.idImovel != b.idImovel ? a.idImovel < b.idImovel : a.p.idPessoa < b.p.idPessoa;
    });
    for (Dono& d : donos) {
        const auto nome = nomes.constFind(d.p.idPessoa);
        if (nome == nomes.cend())
            continue;
        d.p.nome = *nome;
        m.donos[d.idImovel] << d.p;
    }
    for (QList<Proprietario>& lista : m.donos)
        std::stable_sort(
            lista.begin(), lista.end(), [](const Proprietario& a, const Proprietario& b) {
                return antesNoBanco(a.nome, b.nome);
            });
    return m;
}

// A falha de leitura vira o texto para quem mostra o mês.
bool falhou(const QString& falha, bool* ok, QString* erro)
{
    if (ok)
        *ok = falha.isEmpty();
    if (falha.isEmpty())
        return false;
    if (erro)
        *erro = QStringLiteral("Não foi possível ler os repasses do mês: ") + falha;
    return true;
}

Linha linhaDe(const ContratoMes& c, const Proprietario& p, const Mes& m,
    ConversoesGuardadas::Centesimos& centesimos)
{
    Linha l;
    l.idContrato = c.idContrato;
    l.idPessoa = p.idPessoa;
    l.proprietario = p.nome;
    l.imovel = c.imovel;
    l.inquilino = c.inquilino;
    l.taxaPct = c.taxaPct;
    l.percentual = p.percentual;
    l.recebido = parteEm(c.recebido, p.centesimos);
    l.baseTaxa = parteEm(c.baseTaxa, p.centesimos);
    l.taxaValor = parteEm(l.baseTaxa, centesimos(c.taxaPct));
    l.descontos = parteEm(c.totalDescontos, p.centesimos);
    l.intermediacao = parteEm(c.intermediacao, p.centesimos);
    l.valor = l.recebido - l.taxaValor - l.descontos - l.intermediacao;
    if (p.centesimos == 10000) {
        // O dono do imóvel inteiro: as entradas do contrato como estão.
        l.entradas = c.entradas;
    } else {
        l.entradas.reserve(c.entradas.size());
        for (Entrada e : c.entradas) {
            e.valor = parteEm(e.valor, p.centesimos);
            l.entradas << e;
        }
    }
    l.itensDesconto.reserve(c.descontos.size());
    for (const Desconto& d : c.descontos)
        l.itensDesconto << qMakePair(d.descricao, parteEm(d.valor, p.centesimos));
    l.valorCalculado = l.valor;
    const auto g = m.gravados.constFind({c.idContrato, p.idPessoa});
    if (g != m.gravados.constEnd()) {
        l.idRepasse = g->id;
        l.recebido = g->recebido;
        l.baseTaxa = g->baseTaxa;
        l.taxaPct = g->taxaPct;
        l.taxaValor = g->taxaValor;
        l.descontos = g->descontos;
        l.valor = g->valor;
        l.repassadoEm = g->repassadoEm;
        l.forma = g->forma;
        l.observacao = g->observacao;
        l.intermediacao = g->intermediacao;
    }
    return l;
}

// A posição de cada texto na ordem do agrupador; os que ele tem por iguais
// ficam na mesma. A chave de ordenação de cada texto é montada uma vez:
// comparar chaves é bem mais barato que comparar os textos.
QHash<QString, int> posicoes(const QCollator& col, const QStringList& textos)
{
    // As chaves ficam guardadas entre as leituras (a tela recarrega o mês a
    // cada repasse feito, com os mesmos nomes), só para este agrupador.
    struct Guardadas
    {
        QCollator agrupador;
        QHash<QString, qsizetype> indice;
        std::vector<QCollatorSortKey> chaves;
    };
    thread_local Guardadas guardadas;
    if (guardadas.agrupador.locale() != col.locale()
        || guardadas.agrupador.caseSensitivity() != col.caseSensitivity()
        || guardadas.agrupador.numericMode() != col.numericMode()
        || guardadas.agrupador.ignorePunctuation() != col.ignorePunctuation()
        || guardadas.indice.size() > 200000) {
        guardadas.agrupador = col;
        guardadas.indice.clear();
        guardadas.chaves.clear();
    }
    auto chaveDe = [&](const QString& t) -> const QCollatorSortKey& {
        auto it = guardadas.indice.constFind(t);
        if (it == guardadas.indice.cend()) {
            guardadas.chaves.push_back(guardadas.agrupador.sortKey(t));
            it = guardadas.indice.insert(t, qsizetype(guardadas.chaves.size()) - 1);
        }
        return guardadas.chaves[*it];
    };
    QHash<QString, int> posicao;
    QStringList distintos;
    std::vector<QCollatorSortKey> chaves;
    for (const QString& t : textos)
        if (!posicao.contains(t)) {
            posicao.insert(t, 0);
            distintos << t;
            chaves.push_back(chaveDe(t));
        }
    std::vector<int> ordem(distintos.size());
    std::iota(ordem.begin(), ordem.end(), 0);
    std::sort(ordem.begin(), ordem.end(),
        [&chaves](int a, int b) { return chaves[a].compare(chaves[b]) < 0; });
    for (int i = 0, grupo = 0; i < int(ordem.size()); ++i) {
        if (i > 0 && chaves[ordem[i - 1]].compare(chaves[ordem[i]]) != 0)
            ++grupo;
        posicao[distintos[ordem[i]]] = grupo;
    }
    return posicao;
}

QList<Linha> linhasDe(const Mes& m)
{
    static const QList<Proprietario> ninguem = [] {
        Proprietario p;
        p.nome = semProprietario;
        return QList<Proprietario>{p};
    }();
    qsizetype total = 0;
    for (const ContratoMes& c : m.porContrato) {
        const auto donos = m.donos.constFind(c.idImovel);
        total += donos == m.donos.cend() || donos->isEmpty() ? 1 : donos->size();
    }
    QList<Linha> linhas;
    linhas.reserve(total);
    ConversoesGuardadas::Centesimos centesimos;
    for (qint64 id : m.contratos) {
        const ContratoMes& c = *m.porContrato.constFind(id);
        const auto donos = m.donos.constFind(c.idImovel);
        for (const Proprietario& p : donos == m.donos.cend() || donos->isEmpty() ? ninguem : *donos)
            linhas.append(linhaDe(c, p, m, centesimos));
    }
    // Os nomes dos proprietários são ordenados uma vez pelo agrupador; o
    // imóvel só desempata as linhas de um mesmo nome, comparado ali mesmo
    // (poucas comparações, em vez de uma chave para cada imóvel do mês).
    QCollator col(QLocale(QLocale::Portuguese, QLocale::Brazil));
    col.setCaseSensitivity(Qt::CaseInsensitive);
    QStringList nomes;
    nomes.reserve(linhas.size());
    for (const Linha& l : std::as_const(linhas))
        nomes << l.proprietario;
    const QHash<QString, int> posicaoDoNome = posicoes(col, nomes);
    QList<int> chaves(linhas.size());
    QList<int> ordem(linhas.size());
    for (int i = 0; i < linhas.size(); ++i) {
        chaves[i] = posicaoDoNome.value(linhas[i].proprietario);
        ordem[i] = i;
    }
    std::sort(ordem.begin(), ordem.end(), [&](int a, int b) {
        if (chaves[a] != chaves[b])
            return chaves[a] < chaves[b];
        const QString& x = linhas[a].imovel;
        const QString& y = linhas[b].imovel;
        return x != y && col.compare(x, y) < 0;
    });
    QList<Linha> ordenadas;
    ordenadas.reserve(linhas.size());
    for (int i : std::as_const(ordem))
        ordenadas << std::move(linhas[i]);
    return ordenadas;
}

} // namespace

QList<Linha> calcularMes(const QString& competencia, bool* ok, QString* erro)
{
    QString falha;
    const Mes m = lerMes(competencia, 0, falha);
    if (falhou(falha, ok, erro))
        return {};
    return linhasDe(m);
}

QList<Linha> linhasDoContrato(
    const QString& competencia, qint64 idContrato, bool* ok, QString* erro)
{
    if (ok)
        *ok = true;
    if (idContrato <= 0)
        return {};
    QString falha;
    const Mes m = lerMes(competencia, idContrato, falha);
    if (falhou(falha, ok, erro))
        return {};
    return linhasDe(m);
}

namespace {

// A conta de calcularMes para os doze meses, com as leituras do ano inteiro de
// uma vez: só o que a taxa e a intermediação precisam. Com `recebido`, a
// mesma passada pelos lançamentos do ano soma também o que a DIMOB declara.
// A primeira falha fica em `falha`.
Retido lerRetidoNoAno(
    int ano, RecebidoNoAno* recebido, QString& falha, Retido* intermediacoes = nullptr)
{
    ConversoesGuardadas::Centavos centavos;
    ConversoesGuardadas::Centesimos centesimos;
    QString competencias[12], inicios[12], fins[12];
    QHash<QString, int> mesDaCompetencia;
    for (int m = 0; m < 12; ++m) {
        competencias[m] = QStringLiteral("%1-%2").arg(ano).arg(m + 1, 2, 10, QLatin1Char('0'));
        inicios[m] = competencias[m] + QStringLiteral("-01");
        fins[m] = fimDoMes(competencias[m]);
        mesDaCompetencia.insert(competencias[m], m + 1);
    }
    // O mês (1 a 12) cujo primeiro e último dia cercam a data, como o BETWEEN
    // de cada mês; 0 quando nenhum.
    auto mesDoPagamento = [&](const QString& data) {
        const int provavel = QStringView(data).mid(5, 2).toInt();
        auto dentro
            = [&](int m) { return !fins[m].isEmpty() && data >= inicios[m] && data <= fins[m]; };
        if (provavel >= 1 && provavel <= 12 && dentro(provavel - 1))
            return provavel;
        for (int m = 0; m < 12; ++m)
            if (dentro(m))
                return m + 1;
        return 0;
    };

    struct Dados
    {
        qint64 idImovel = 0;
        double taxaPct = 0;
        qint64 intermediacao = 0;
    };
    QHash<qint64, Dados> dados;
    varrer(QStringLiteral("SELECT id, id_imovel, taxa_adm_pct, intermediacao_valor FROM "
                          "contratos"),
        {}, falha, [&](const Sql::Colunas& r) {
            dados.insert(r.inteiro(0), {r.inteiro(1), r.real(2), centavos(r.valor(3))});
        });

    QHash<qint64, QString> primeiraCompetencia;
    QHash<qint64, int> mesDaIntermediacao;
    lerPrimeirosAlugueis(0, falha, [&](qint64 id, const QString& comp, const QString& pago) {
        if (dados.value(id).intermediacao <= 0)
            return;
        primeiraCompetencia.insert(id, comp);
        if (const int m = mesDoPagamento(pago))
            mesDaIntermediacao.insert(id, m);
    });

    // Por contrato: os meses em que ele está no repasse (recebeu, tem desconto
    // ou repasse gravado) e a base da taxa de cada um.
    struct DoAno
    {
        unsigned meses = 0; // bit m: o mês m (1 a 12)
        qint64 base[13] = {};
    };
    QHash<qint64, DoAno> contratos;
    QHash<QString, bool> itensNaBase;
    // O mês de cada pagamento sai do mesmo BETWEEN de cada mês de lerMes.
    QString casoDoMes = QStringLiteral("CASE");
    QVariantList valores;
    for (int m = 0; m < 12; ++m) {
        casoDoMes += QStringLiteral(" WHEN pago_em BETWEEN ? AND ? THEN %1").arg(m + 1);
        valores << inicios[m] << fins[m];
    }
    valores << inicios[0] << fins[11];
    QString sql = QStringLiteral("SELECT 0, id_contrato, ") + casoDoMes
        + QStringLiteral(" END, tipo, competencia, valor_pago FROM lancamentos WHERE "
                         "id_contrato > 0 AND situacao = 'pago' AND repassar = 1 AND "
                         "pago_em BETWEEN ? AND ?");
    if (recebido) {
        // Os lançamentos do ano lidos uma vez para as duas contas: as linhas
        // do repasse e, agrupados, os aluguéis e multas, com a mesma
        // SUM(valor_pago) da consulta agrupada sobre os mesmos valores. Cada
        // condição é tirada das colunas da tabela, dentro da leitura.
        const QString declarado = InformeIr::filtroDoAno();
        const QVariantList periodo = InformeIr::periodoDoAno(ano);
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
    varrer(sql, valores, falha, [&](const Sql::Colunas& r) {
        const qint64 mes = r.inteiro(2);
        if (r.inteiro(0) == 1) {
            (*recebido)[r.inteiro(1)][mes >= 1 && mes <= 12 ? mes : 0] += centavos(r.valor(5));
            return;
        }
        const int m = int(mes);
        if (m < 1 || m > 12)
            return;
        const qint64 id = r.inteiro(1);
        const QString tipo = r.texto(3);
        auto item = itensNaBase.find(tipo);
        if (item == itensNaBase.end())
            item = itensNaBase.insert(tipo, ItensCobranca::baseTaxa(tipo));
        DoAno& c = contratos[id];
        c.meses |= 1u << m;
        if (entraNaBase(*item, tipo, r.texto(4), primeiraCompetencia, id))
            c.base[m] += centavos(r.valor(5));
    });
    varrer(QStringLiteral("SELECT competencia, id_contrato FROM repasse_descontos WHERE "
                          "competencia BETWEEN ? AND ?"),
        {competencias[0], competencias[11]}, falha, [&](const Sql::Colunas& r) {
            if (const int m = mesDaCompetencia.value(r.texto(0)))
                contratos[r.inteiro(1)].meses |= 1u << m;
        });
    Retido gravados;
    Retido intermediacoesGravadas;
    varrer(QStringLiteral("SELECT competencia, id_contrato, id_pessoa, taxa_valor, "
                          "intermediacao FROM repasses WHERE competencia BETWEEN ? AND ?"),
        {competencias[0], competencias[11]}, falha, [&](const Sql::Colunas& r) {
            const int m = mesDaCompetencia.value(r.texto(0));
            if (m == 0)
                return;
            const qint64 id = r.inteiro(1);
            contratos[id].meses |= 1u << m;
            gravados.insert({id, r.inteiro(2), m}, centavos(r.valor(3)) + centavos(r.valor(4)));
            intermediacoesGravadas.insert({id, r.inteiro(2), m}, centavos(r.valor(4)));
        });
    QHash<qint64, QList<Proprietario>> donos;
    varrer(QStringLiteral("SELECT ip.id_imovel, ip.id_pessoa, ip.percentual FROM "
                          "imovel_proprietarios ip JOIN pessoas p ON p.id = ip.id_pessoa "
                          "WHERE ip.id_imovel IN (SELECT id_imovel FROM contratos)"),
        {}, falha, [&](const Sql::Colunas& r) {
            Proprietario p;
            p.idPessoa = r.inteiro(1);
            p.percentual = percentualDoDono(r.real(2));
            p.centesimos = centesimos(p.percentual);
            donos[r.inteiro(0)] << p;
        });
    if (!falha.isEmpty())
        return {};

    // A linha de cada dono, como em linhaDe: o gravado vale como está.
    Retido r;
    r.reserve(contratos.size() * 12);
    for (auto it = contratos.cbegin(); it != contratos.cend(); ++it) {
        const qint64 id = it.key();
        const Dados d = dados.value(id);
        const auto donosDoImovel = donos.constFind(d.idImovel);
        if (donosDoImovel == donos.cend())
            continue;
        const int mesIntermediacao = mesDaIntermediacao.value(id);
        const qint64 taxa = centesimos(d.taxaPct);
        for (int m = 1; m <= 12; ++m) {
            if (!(it->meses & (1u << m)))
                continue;
            const qint64 intermediacao = m == mesIntermediacao ? d.intermediacao : 0;
            for (const Proprietario& p : *donosDoImovel) {
                const ChaveRetido k{id, p.idPessoa, m};
                const auto g = gravados.constFind(k);
                const qint64 suaIntermediacao = g != gravados.cend()
                    ? intermediacoesGravadas.value(k)
                    : parteEm(intermediacao, p.centesimos);
                const qint64 valor = g != gravados.cend()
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

} // namespace

Retido retidoNoAno(int ano, bool* ok, QString* erro, Retido* intermediacoes)
{
    QString falha;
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

Retido retidoERecebidoNoAno(int ano, RecebidoNoAno* recebido, bool* ok, QString* motivo)
{
    QString falha;
    recebido->clear();
    Retido r = lerRetidoNoAno(ano, recebido, falha);
    if (ok)
        *ok = falha.isEmpty();
    if (falha.isEmpty())
        return r;
    recebido->clear();
    if (motivo)
        *motivo = falha;
    return {};
}

ContratoMes calcularContrato(qint64 idContrato, const QString& competencia, bool* ok, QString* erro)
{
    QString falha;
    const Mes m = lerMes(competencia, idContrato, falha);
    if (falhou(falha, ok, erro))
        return {};
    ContratoMes c = m.porContrato.value(idContrato);
    if (c.idContrato == 0) {
        // Sem nada no mês: só os dados do contrato.
        c.idContrato = idContrato;
        bool leu = false;
        const QList<QSqlRecord> r = Sql::linhas(
            QStringLiteral("SELECT id_imovel, taxa_adm_pct FROM contratos WHERE id = ?"),
            {idContrato}, &leu, &falha);
        if (!leu && falhou(falha, ok, erro))
            return {};
        if (!r.isEmpty()) {
            c.idImovel = r.first().value(0).toLongLong();
            c.taxaPct = r.first().value(1).toDouble();
            c.imovel = Imoveis::descricao(c.idImovel);
        }
    }
    return c;
}

QList<Desconto> descontos(const QString& competencia, qint64 idContrato, bool* ok, QString* erro)
{
    QList<Desconto> lista;
    bool leu = false;
    QString falha;
    const QList<QSqlRecord> linhas
        = Sql::linhas(QStringLiteral("SELECT id, descricao, valor, tipo FROM repasse_descontos "
                                     "WHERE competencia = ? AND id_contrato = ? ORDER BY id"),
            {competencia, idContrato}, &leu, &falha);
    if (ok)
        *ok = leu;
    if (!leu) {
        if (erro)
            *erro = QStringLiteral("Não foi possível ler os descontos do mês: ") + falha;
        return {};
    }
    for (const QSqlRecord& r : linhas) {
        Desconto d;
        d.id = r.value(0).toLongLong();
        d.descricao = r.value(1).toString();
        d.valor = Dinheiro::deSql(r.value(2));
        const QString tipo = r.value(3).toString();
        d.tipo = tipo.isEmpty() ? QStringLiteral("outro") : tipo;
        lista << d;
    }
    return lista;
}

bool incluirDesconto(const QString& competencia, qint64 idContrato, const QString& tipo,
    const QString& descricao, qint64 valor, QString* erro, qint64* idNovo)
{
    QString e;
    const qint64 id = DbLocal::novoId(QStringLiteral("repasse_descontos"), &e);
    if (id < 0) {
        if (erro)
            *erro = e;
        return false;
    }
    const bool ok = Sql::executar(
        QStringLiteral("INSERT INTO repasse_descontos (id, competencia, id_contrato, descricao, "
                       "valor, criado_em, tipo) VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {id, competencia, idContrato, semNulo(descricao.trimmed().left(120)),
            Dinheiro::paraSql(valor), agora(),
            rotuloTipoDesconto(tipo).isEmpty() ? QStringLiteral("outro") : tipo},
        erro);
    if (ok && idNovo)
        *idNovo = id;
    return ok;
}

bool excluirDesconto(qint64 id, QString* erro)
{
    return Sql::executar(QStringLiteral("DELETE FROM repasse_descontos WHERE id = ?"), {id}, erro);
}

QString chave(const QString& competencia, qint64 idContrato, qint64 idPessoa)
{
    return QStringLiteral("%1|%2|%3").arg(competencia).arg(idContrato).arg(idPessoa);
}

bool marcarRepassado(const QString& competencia, const Linha& linha, const QDate& data,
    const QString& forma, const QString& observacao, QString* erro)
{
    auto falhar = [erro](const QString& texto) {
        if (erro)
            *erro = texto;
        return false;
    };
    if (linha.idPessoa <= 0)
        return falhar(
            QStringLiteral("O imóvel não tem proprietário cadastrado (Imóveis → Proprietários)."));
    Transacao t;
    if (!t.aberta())
        return falhar(t.erro());
    QString e;
    const qint64 id = DbLocal::novoId(QStringLiteral("repasses"), &e);
    if (id < 0)
        return falhar(e);
    const QString dataIso = data.toString(QStringLiteral("yyyy-MM-dd"));
    if (!Sql::executar(
            QStringLiteral("INSERT INTO repasses (id, competencia, id_contrato, id_pessoa, "
                           "percentual, recebido, base_taxa, taxa_pct, taxa_valor, descontos, "
                           "valor, repassado_em, forma, observacao, criado_em, intermediacao) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {id, competencia, linha.idContrato, linha.idPessoa,
                Dinheiro::decimalDuasCasas(linha.percentual), Dinheiro::paraSql(linha.recebido),
                Dinheiro::paraSql(linha.baseTaxa), Dinheiro::decimalDuasCasas(linha.taxaPct),
                Dinheiro::paraSql(linha.taxaValor), Dinheiro::paraSql(linha.descontos),
                Dinheiro::paraSql(linha.valor), dataIso, semNulo(forma),
                semNulo(observacao.trimmed()), agora(), Dinheiro::paraSql(linha.intermediacao)},
            &e))
        return falhar(e);
    // A conta a pagar do repasse, ainda aberta, sai paga junto; a que já foi
    // paga fica com o seu pagamento. Se a baixa falha, o repasse não fica.
    if (!Sql::executar(
            QStringLiteral("UPDATE contas_pagar SET pago_em = ?, valor_pago = ?, forma = ? "
                           "WHERE chave_repasse = ? AND pago_em = ''"),
            {dataIso, Dinheiro::paraSql(linha.valor), semNulo(forma),
                chave(competencia, linha.idContrato, linha.idPessoa)},
            &e))
        return falhar(e);
    if (!t.confirmar())
        return falhar(t.erro());
    return true;
}

bool desfazer(qint64 idRepasse, QString* erro)
{
    auto falhar = [erro](const QString& texto) {
        if (erro)
            *erro = texto;
        return false;
    };
    Transacao t;
    if (!t.aberta())
        return falhar(t.erro());
    bool ok = false;
    QString e;
    const QList<QSqlRecord> r = Sql::linhas(
        QStringLiteral("SELECT competencia, id_contrato, id_pessoa FROM repasses WHERE id = ?"),
        {idRepasse}, &ok, &e);
    if (!ok)
        return falhar(e);
    if (!r.isEmpty()) {
        const QString k = chave(r.first().value(0).toString(), r.first().value(1).toLongLong(),
            r.first().value(2).toLongLong());
        if (!Sql::executar(QStringLiteral("UPDATE contas_pagar SET pago_em = '', valor_pago = 0, "
                                          "forma = '' WHERE chave_repasse = ?"),
                {k}, &e))
            return falhar(e);
    }
    if (!Sql::executar(QStringLiteral("DELETE FROM repasses WHERE id = ?"), {idRepasse}, &e))
        return falhar(e);
    if (!t.confirmar())
        return falhar(t.erro());
    return true;
}

const QList<Par>& formas()
{
    static const QList<Par> lista = {
        {QStringLiteral("pix"), QStringLiteral("PIX")},
        {QStringLiteral("transferencia"), QStringLiteral("Transferência / TED")},
        {QStringLiteral("deposito"), QStringLiteral("Depósito")},
        {QStringLiteral("dinheiro"), QStringLiteral("Dinheiro")},
        {QStringLiteral("cheque"), QStringLiteral("Cheque")},
    };
    return lista;
}

const QList<Par>& tiposDesconto()
{
    static const QList<Par> lista = {
        {QStringLiteral("conserto"), QStringLiteral("Conserto / manutenção")},
        {QStringLiteral("iptu"), QStringLiteral("IPTU pago pelo proprietário")},
        {QStringLiteral("condominio"), QStringLiteral("Condomínio pago pelo proprietário")},
        {QStringLiteral("outro"), QStringLiteral("Outro")},
    };
    return lista;
}

QString rotuloForma(const QString& codigo)
{
    for (const Par& p : formas())
        if (p.first == codigo)
            return p.second;
    return codigo;
}

QString rotuloTipoDesconto(const QString& codigo)
{
    for (const Par& p : tiposDesconto())
        if (p.first == codigo)
            return p.second;
    return {};
}

QString fimDoMes(const QString& competencia)
{
    const QDate d
        = QDate::fromString(competencia + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        return {};
    return d.addMonths(1).addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
}

qint64 parte(qint64 valor, double percentual)
{
    return Dinheiro::percentual(valor, percentual);
}

} // namespace Repasses
