#include "Lancamentos.h"
#include "LancamentosLeitura.h"

#include "Condominio.h"
#include "Dinheiro.h"
#include "Imoveis.h"
#include "ItensCobranca.h"
#include "Pessoas.h"
#include "SegundoPlano.h"
#include "Sql.h"
#include "Texto.h"

#include <QHash>
#include <QLocale>
#include <QMap>
#include <QSet>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <mutex>
#include <optional>

// A geração do mês em poucas leituras de conjunto, cada uma de uma passada: os
// locatários, os contratos com o aluguel já lançado, as cobranças mensais com
// o que já saiu, as unidades com as cotas já lançadas e os donos principais de
// quem não tem outro pagador. As regras linha a linha (existe(), pagador(),
// ratear()) são as mesmas, em SQL e nas junções daqui.
namespace Lancamentos {

namespace {

// Os locatários na ordem em que foram gravados. O primeiro de cada contrato
// paga o aluguel, e o primeiro dos contratos ativos de um imóvel paga a cota
// quando ela não tem responsável (o ">0" como em Condominio::sqlPagador).
// Ler a tabela uma vez custa menos que uma busca ordenada por contrato e por
// unidade; só os ids inteiros, os únicos que a junção por id encontraria.
const char* sqlLocatarios
    = "SELECT rowid, id_contrato, id_pessoa, id_pessoa > 0 FROM contrato_pessoas "
      "WHERE papel = 'locatario' AND typeof(id_contrato) = 'integer' ORDER BY rowid";

// Os contratos ativos, com o imóvel (se é um id inteiro), se já começaram até o
// fim do mês e se o aluguel do mês já está lançado.
const char* sqlContratos
    = "SELECT c.id, c.id_imovel, typeof(c.id_imovel) = 'integer', c.valor_aluguel, "
      "c.dia_vencimento, c.inicio, c.forma_aluguel, c.inicio <= ?, "
      "EXISTS (SELECT 1 FROM lancamentos l WHERE l.id_contrato = c.id AND l.competencia = ? "
      " AND l.tipo = 'aluguel' AND l.situacao <> 'cancelado') "
      "FROM contratos c WHERE c.situacao = 'ativo' ORDER BY c.id";

// As cobranças mensais dos contratos já começados e se já saíram no mês.
const char* sqlEncargos
    = "SELECT e.id_contrato, %1, "
      "EXISTS (SELECT 1 FROM lancamentos l WHERE l.id_encargo = e.id AND l.competencia = ? "
      " AND l.situacao <> 'cancelado') "
      "FROM contrato_encargos e JOIN contratos c ON c.id = e.id_contrato "
      "WHERE c.situacao = 'ativo' AND c.inicio <= ? ORDER BY e.id_contrato, e.id";

// As unidades ativas dos condomínios ativos, com cota ativa ou sem cota, e o
// responsável da cota quando há (nulo quando não). A cota da unidade é a linha
// de menor id, a mesma que a tela de cotas mostra e grava: uma segunda linha
// não cobra de novo.
const char* sqlUnidades
    = "SELECT COALESCE(c.id, 0), i.id, "
      "CASE WHEN COALESCE(c.id_responsavel, 0) > 0 THEN COALESCE(c.id_responsavel, 0) END, "
      "COALESCE(c.valor_fixo, 0), g.dia_vencimento, g.id, i.fracao_ideal, "
      "c.id IS NOT NULL AND EXISTS (SELECT 1 FROM lancamentos l WHERE l.id_cota = c.id "
      " AND l.competencia = ? AND l.tipo = 'condominio' AND l.situacao <> 'cancelado'), "
      "c.id IS NOT NULL AND EXISTS (SELECT 1 FROM lancamentos l WHERE l.id_cota = c.id "
      " AND l.competencia = ? AND l.tipo = 'fundo_reserva' AND l.situacao <> 'cancelado') "
      "FROM imoveis i JOIN grupos g ON g.id = i.id_grupo "
      "LEFT JOIN cotas c ON c.id = (SELECT MIN(k.id) FROM cotas k WHERE k.id_imovel = i.id) "
      "WHERE i.ativo = 1 AND COALESCE(c.ativo, 1) = 1 AND g.ativo = 1 AND g.tipo = 'condominio' "
      "ORDER BY g.id, i.id";

// Os donos das unidades dadas, o principal de cada uma primeiro (maior
// percentual, depois menor id de pessoa).
const char* sqlDonos
    = "SELECT id_imovel, CASE WHEN id_pessoa > 0 THEN id_pessoa END FROM imovel_proprietarios "
      "WHERE id_imovel IN (SELECT value FROM json_each(?)) "
      "ORDER BY id_imovel, percentual DESC, id_pessoa";

// O primeiro locatário gravado de um contrato ou dos contratos de um imóvel.
struct Locatario
{
    qint64 ordem = 0; // rowid em contrato_pessoas
    qint64 pessoa = 0;
    bool positivo = false; // id_pessoa > 0: pode pagar a cota
};

struct Unidade
{
    qint64 idCota = 0, idImovel = 0, valorFixo = 0, idGrupo = 0, pagador = 0, fracao = 0;
    int dia = 0;
    bool cotaLancada = false, fundoLancado = false;
};

struct Grupo
{
    Condominio::Config config;
    qint64 cotaPadrao = 0;
    qint64 total = 0; // despesas rateáveis do mês anterior
    QMap<qint64, qint64> rateio;
};

bool falhar(QString* erro, const QString& texto)
{
    if (erro)
        *erro = texto;
    return false;
}

// Os aluguéis e as cobranças do mês; de passagem, o primeiro locatário dos
// contratos ativos de cada imóvel, para as cotas.
bool contratos(const QString& competencia, const QDate& primeiro,
    QHash<qint64, Locatario>* locatarioDoImovel, QList<Candidato>* lista, QString* erro)
{
    const QDate ultimo = primeiro.addMonths(1).addDays(-1);
    const QString fim = ultimo.toString(Qt::ISODate);
    const QString mes = competenciaCurta(competencia);

    // Leituras de uma passada só para a frente, das colunas usadas.
    struct Cobranca
    {
        Encargo encargo;
        bool lancada = false;
    };
    QHash<qint64, QList<Cobranca>> porContrato;
    if (!Sql::varrer(
            QString::fromLatin1(sqlEncargos).arg(Leitura::colunasEncargo()), {competencia, fim},
            [&porContrato](const Sql::Colunas& r) {
                porContrato[r.inteiro(0)].append({Leitura::encargo(r, 1), r.inteiro(8) != 0});
            },
            erro))
        return false;

    QHash<qint64, Locatario> primeiroDoContrato;
    if (!Sql::varrer(
            QString::fromLatin1(sqlLocatarios), {},
            [&primeiroDoContrato](const Sql::Colunas& r) {
                const qint64 contrato = r.inteiro(1);
                if (!primeiroDoContrato.contains(contrato))
                    primeiroDoContrato.insert(
                        contrato, {r.inteiro(0), r.inteiro(2), r.inteiro(3) != 0});
            },
            erro))
        return false;

    struct Linha
    {
        qint64 id = 0, idImovel = 0, pagador = 0;
        QVariant aluguel;
        int dia = 0;
        QString inicio, forma;
        bool lancado = false;
    };
    QList<Linha> linhas;
    if (!Sql::varrer(
            QString::fromLatin1(sqlContratos), {fim, competencia},
            [&](const Sql::Colunas& r) {
                const auto locatario = primeiroDoContrato.constFind(r.inteiro(0));
                if (locatario == primeiroDoContrato.cend())
                    return;
                const qint64 imovel = r.inteiro(1);
                if (r.inteiro(2) != 0) {
                    const auto doImovel = locatarioDoImovel->find(imovel);
                    if (doImovel == locatarioDoImovel->end())
                        locatarioDoImovel->insert(imovel, *locatario);
                    else if (locatario->ordem < doImovel->ordem)
                        *doImovel = *locatario;
                }
                if (locatario->pessoa < 1 || r.inteiro(7) == 0)
                    return;
                linhas.append({r.inteiro(0), imovel, locatario->pessoa, r.valor(3),
                    static_cast<int>(r.inteiro(4)), r.texto(5), r.texto(6), r.inteiro(8) != 0});
            },
            erro))
        return false;

    const QString antecipado = QStringLiteral("antecipado");
    const QString vencido = QStringLiteral("vencido");
    for (const Linha& r : linhas) {
        Candidato base;
        base.competencia = competencia;
        base.idPessoa = r.pagador;
        base.idImovel = r.idImovel;
        base.idContrato = r.id;
        base.vencimento = vencimento(primeiro, r.dia, r.forma == antecipado ? antecipado : vencido);
        if (!r.lancado) {
            Candidato c = base;
            c.tipo = QStringLiteral("aluguel");
            c.valor = Dinheiro::deSql(r.aluguel);
            c.descricao = QStringLiteral("Aluguel ") + mes;
            const QDate inicio = dataDoBanco(r.inicio);
            if (inicio.isValid() && inicio > primeiro) {
                const qint64 dias = inicio.daysTo(ultimo) + 1;
                c.valor = Dinheiro::proporcional(c.valor, dias, primeiro.daysInMonth());
                c.descricao += QStringLiteral(" (proporcional: %1 dias)").arg(dias);
                c.nota = QStringLiteral("contrato começou em %1")
                             .arg(inicio.toString(QStringLiteral("dd/MM/yyyy")));
            }
            lista->append(c);
        }
        const auto cobrancas = porContrato.constFind(r.id);
        if (cobrancas == porContrato.cend())
            continue;
        for (const Cobranca& cobranca : *cobrancas) {
            const Encargo& e = cobranca.encargo;
            if (cobranca.lancada || !e.cobraNoMes(competencia))
                continue;
            Candidato c = base;
            c.tipo = e.tipo;
            c.valor = e.valor;
            c.repassar = e.repassar;
            c.idEncargo = e.id;
            c.descricao = e.descricao.trimmed();
            if (c.descricao.isEmpty())
                c.descricao = ItensCobranca::nome(e.tipo);
            c.descricao += QLatin1Char(' ') + mes;
            if (e.parcelas > 0)
                c.descricao += QStringLiteral(" (%1/%2)")
                                   .arg(mesesEntre(e.inicio, competencia) + 1)
                                   .arg(e.parcelas);
            if (!e.repassar)
                c.nota = QStringLiteral("fica com a imobiliária (não vai no repasse)");
            lista->append(c);
        }
    }
    return true;
}

// Quem paga cada unidade: o responsável da cota, senão o primeiro locatário
// dos contratos ativos, senão o dono principal (Condominio::pagador()).
bool pagadores(QList<Unidade>* todas, const QList<bool>& comResponsavel,
    const QHash<qint64, Locatario>& locatarioDoImovel, QString* erro)
{
    QList<int> soDono;
    QList<qint64> imoveis;
    for (int i = 0; i < todas->size(); ++i) {
        Unidade& u = (*todas)[i];
        if (comResponsavel.at(i))
            continue;
        const auto locatario = locatarioDoImovel.constFind(u.idImovel);
        if (locatario != locatarioDoImovel.cend() && locatario->positivo) {
            u.pagador = locatario->pessoa;
        } else {
            soDono.append(i);
            imoveis.append(u.idImovel);
        }
    }
    if (soDono.isEmpty())
        return true;
    QHash<qint64, qint64> dono;
    if (!Sql::varrer(
            QString::fromLatin1(sqlDonos), {Sql::idsJson(imoveis)},
            [&dono](const Sql::Colunas& r) {
                const qint64 imovel = r.inteiro(0);
                if (!dono.contains(imovel))
                    dono.insert(imovel, r.inteiro(1));
            },
            erro))
        return false;
    for (const int i : std::as_const(soDono))
        (*todas)[i].pagador = dono.value(todas->at(i).idImovel, 0);
    return true;
}

// `cotaNoMesSeguinte` vazio: lido da configuração (na conexão padrão), só
// quando há unidades.
bool unidades(const QString& competencia, const QDate& primeiro,
    const QHash<qint64, Locatario>& locatarioDoImovel, std::optional<bool> cotaNoMesSeguinte,
    QList<Candidato>* lista, QString* erro)
{
    QList<Unidade> todas;
    QList<bool> comResponsavel;
    if (!Sql::varrer(
            QString::fromLatin1(sqlUnidades), {competencia, competencia},
            [&todas, &comResponsavel](const Sql::Colunas& r) {
                Unidade u;
                u.idCota = r.inteiro(0);
                u.idImovel = r.inteiro(1);
                u.pagador = r.inteiro(2);
                u.valorFixo = Dinheiro::deSql(r.valor(3));
                u.dia = static_cast<int>(r.inteiro(4));
                u.idGrupo = r.inteiro(5);
                u.fracao = Condominio::fracaoEmMilionesimos(r.valor(6));
                u.cotaLancada = r.inteiro(7) != 0;
                u.fundoLancado = r.inteiro(8) != 0;
                todas.append(u);
                comResponsavel.append(!r.nulo(2));
            },
            erro))
        return false;
    if (todas.isEmpty())
        return true;
    if (!pagadores(&todas, comResponsavel, locatarioDoImovel, erro))
        return false;

    const QString anterior = Condominio::competenciaAnterior(competencia);
    const QString mes = competenciaCurta(competencia);
    // Quando vencem as cotas: uma leitura da configuração para o mês inteiro.
    bool ok = false;
    if (!cotaNoMesSeguinte) {
        QString motivo;
        cotaNoMesSeguinte = cotaVenceNoMesSeguinte(&ok, &motivo);
        if (!ok)
            return falhar(
                erro, QStringLiteral("não foi possível ler quando vencem as cotas: ") + motivo);
    }
    const bool seguinte = *cotaNoMesSeguinte;
    const QString formaDaCota = seguinte ? QStringLiteral("vencido") : QStringLiteral("antecipado");
    // As configurações e as despesas de todos os grupos, uma consulta cada.
    const QHash<qint64, Condominio::Config> configs = Condominio::configs(&ok);
    if (!ok)
        return falhar(erro, QStringLiteral("não foi possível ler a configuração do condomínio"));
    QHash<qint64, qint64> totais;
    const bool temRateio = std::any_of(configs.cbegin(), configs.cend(),
        [](const Condominio::Config& c) { return c.modo == QLatin1String("rateio"); });
    if (temRateio) {
        totais = Condominio::totaisDespesas(anterior, true, &ok);
        if (!ok)
            return falhar(erro, QStringLiteral("não foi possível somar as despesas do condomínio"));
    }
    QHash<qint64, Grupo> grupos;
    for (int i = 0; i < todas.size(); ++i) {
        const Unidade& u = todas.at(i);
        if (!grupos.contains(u.idGrupo)) {
            Grupo g;
            g.config = configs.value(u.idGrupo, Condominio::Config());
            g.cotaPadrao = g.config.cotaPadrao;
            if (g.config.modo == QLatin1String("rateio")) {
                g.total = totais.value(u.idGrupo, 0);
                if (g.total > 0) {
                    // As unidades do grupo estão juntas (ordem por grupo).
                    QList<Condominio::UnidadeRateio> cobradas;
                    for (int j = i; j < todas.size() && todas.at(j).idGrupo == u.idGrupo; ++j)
                        if (todas.at(j).pagador > 0)
                            cobradas.append({todas.at(j).idImovel, todas.at(j).fracao});
                    g.rateio
                        = Condominio::ratearUnidades(cobradas, g.config.divisao, g.total, nullptr);
                }
            }
            grupos.insert(u.idGrupo, g);
        }
        const Grupo& g = grupos[u.idGrupo];
        if (u.pagador < 1)
            continue;
        Candidato c;
        c.competencia = competencia;
        c.tipo = QStringLiteral("condominio");
        c.idPessoa = u.pagador;
        c.idImovel = u.idImovel;
        c.idCota = u.idCota;
        c.vencimento = vencimento(primeiro, u.dia, formaDaCota);
        c.descricao = QStringLiteral("Condomínio ") + mes;
        if (g.config.modo == QLatin1String("rateio")) {
            c.valor = g.rateio.value(u.idImovel, 0);
            c.nota = QStringLiteral("rateio das despesas de %1 (total %2)")
                         .arg(competenciaCurta(anterior), Texto::dinheiro(g.total));
        } else {
            c.valor = Condominio::valorDaCota(g.cotaPadrao, u.valorFixo);
        }
        if (c.valor <= 0)
            continue;
        if (!u.cotaLancada)
            lista->append(c);
        const double pct = g.config.fundoReservaPct;
        const qint64 fundo = Condominio::fundoReserva(c.valor, pct);
        if (fundo > 0 && !u.fundoLancado) {
            const QString textoPct = Texto::percentual(pct, Texto::Percentual::QuatroAlgarismos);
            c.tipo = QStringLiteral("fundo_reserva");
            c.valor = fundo;
            c.descricao = QStringLiteral("Fundo de reserva %1 (%2%)").arg(mes, textoPct);
            c.nota = QStringLiteral("%1% sobre a cota").arg(textoPct);
            lista->append(c);
        }
    }
    return true;
}

bool montarCandidatos(const QString& competencia, std::optional<bool> cotaNoMesSeguinte,
    QList<Candidato>* candidatos, QString* erro)
{
    QList<Candidato> lista;
    if (candidatos)
        candidatos->clear();
    const QDate primeiro = dataDoBanco(primeiroDia(competencia));
    if (!primeiro.isValid())
        return true;
    QHash<qint64, Locatario> locatarioDoImovel;
    if (!contratos(competencia, primeiro, &locatarioDoImovel, &lista, erro)
        || !unidades(competencia, primeiro, locatarioDoImovel, cotaNoMesSeguinte, &lista, erro))
        return false;
    if (candidatos)
        *candidatos = lista;
    return true;
}

} // namespace

bool candidatosDoMes(const QString& competencia, QList<Candidato>* lista, QString* erro)
{
    return montarCandidatos(competencia, std::nullopt, lista, erro);
}

namespace {

// Quem paga e o imóvel da lista inteira, uma consulta cada.
bool descricoes(CandidatosLidos* lidos)
{
    QSet<qint64> pessoas, lugares;
    for (const Candidato& c : std::as_const(lidos->candidatos)) {
        pessoas.insert(c.idPessoa);
        lugares.insert(c.idImovel);
    }
    bool ok = false;
    QString motivo;
    lidos->pessoas = Pessoas::descricoes(pessoas.values(), &ok, &motivo);
    if (ok) {
        lidos->imoveis = Imoveis::descricoes(lugares.values(), &ok);
        if (!ok)
            motivo = QStringLiteral("a leitura dos imóveis falhou");
    }
    if (!ok)
        lidos->erro
            = QStringLiteral("não foi possível ler quem paga e os imóveis da lista: ") + motivo;
    return ok;
}

} // namespace

CandidatosLidos lerCandidatos(
    const QString& competencia, bool cotaNoMesSeguinte, const std::function<bool()>& seguir)
{
    CandidatosLidos lidos;
    // A conexão da thread, para o "Cancelar" parar a consulta do meio.
    std::mutex trava;
    sqlite3* alca = nullptr;
    bool parar = false;
    QString motivo;
    const bool rodou = SegundoPlano::executar(
        [&] {
            {
                const std::lock_guard<std::mutex> comAlca(trava);
                if (parar)
                    return;
                alca = Sql::alca(Sql::conexao());
            }
            // A configuração vem de quem chama: ela se lê na conexão padrão.
            lidos.ok
                = montarCandidatos(competencia, cotaNoMesSeguinte, &lidos.candidatos, &lidos.erro)
                && descricoes(&lidos);
            const std::lock_guard<std::mutex> semAlca(trava);
            alca = nullptr;
        },
        [&] {
            const std::lock_guard<std::mutex> comAlca(trava);
            if (!parar && seguir && !seguir())
                parar = true;
            // A cada vez: a interrupção só pega a consulta que está rodando.
            if (parar && alca)
                sqlite3_interrupt(alca);
        },
        &motivo);
    // Um "Cancelar" depois da última vez também vale.
    if (!parar && seguir && !seguir())
        parar = true;
    if (parar) {
        lidos = CandidatosLidos();
        lidos.interrompida = true;
        return lidos;
    }
    if (!rodou) {
        lidos = CandidatosLidos();
        lidos.erro = motivo;
    } else if (!lidos.ok) {
        lidos.candidatos.clear();
        lidos.pessoas.clear();
        lidos.imoveis.clear();
    }
    return lidos;
}

} // namespace Lancamentos
