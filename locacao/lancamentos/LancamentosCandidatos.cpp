#include "Lancamentos.h"
#include "LancamentosLeitura.h"

#include "Condominio.h"
#include "Dinheiro.h"
#include "ItensCobranca.h"
#include "Sql.h"
#include "Texto.h"

#include <QHash>
#include <QLocale>
#include <QMap>
#include <QSqlRecord>

// A geração do mês em poucas consultas de conjunto: os contratos com o
// locatário e o aluguel já lançado, as cobranças mensais com o que já saiu, e
// as unidades com quem paga e as cotas já lançadas. As regras linha a linha
// (existe(), pagador(), ratear()) são as mesmas, escritas em SQL.
namespace Lancamentos {

namespace {

// Os contratos ativos já começados até o fim do mês; o primeiro locatário
// gravado e se o aluguel do mês já está lançado.
const char* sqlContratos
    = "SELECT c.id, c.id_imovel, c.valor_aluguel, c.dia_vencimento, c.inicio, c.forma_aluguel, "
      "(SELECT cp.id_pessoa FROM contrato_pessoas cp WHERE cp.id_contrato = c.id "
      " AND cp.papel = 'locatario' ORDER BY cp.rowid LIMIT 1), "
      "EXISTS (SELECT 1 FROM lancamentos l WHERE l.id_contrato = c.id AND l.competencia = ? "
      " AND l.tipo = 'aluguel' AND l.situacao <> 'cancelado') "
      "FROM contratos c WHERE c.situacao = 'ativo' AND c.inicio <= ? ORDER BY c.id";

// As cobranças mensais desses contratos e se já saíram no mês.
const char* sqlEncargos
    = "SELECT e.id_contrato, %1, "
      "EXISTS (SELECT 1 FROM lancamentos l WHERE l.id_encargo = e.id AND l.competencia = ? "
      " AND l.situacao <> 'cancelado') "
      "FROM contrato_encargos e JOIN contratos c ON c.id = e.id_contrato "
      "WHERE c.situacao = 'ativo' AND c.inicio <= ? ORDER BY e.id_contrato, e.id";

// As unidades ativas dos condomínios ativos, com cota ativa ou sem cota. A
// cota da unidade é a linha de menor id, a mesma que a tela de cotas mostra e
// grava: uma segunda linha não cobra de novo.
const char* sqlUnidades
    = "SELECT COALESCE(c.id, 0), i.id, COALESCE(c.id_responsavel, 0), "
      "COALESCE(c.valor_fixo, 0), g.dia_vencimento, g.id, i.fracao_ideal, %1, "
      "c.id IS NOT NULL AND EXISTS (SELECT 1 FROM lancamentos l WHERE l.id_cota = c.id "
      " AND l.competencia = ? AND l.tipo = 'condominio' AND l.situacao <> 'cancelado'), "
      "c.id IS NOT NULL AND EXISTS (SELECT 1 FROM lancamentos l WHERE l.id_cota = c.id "
      " AND l.competencia = ? AND l.tipo = 'fundo_reserva' AND l.situacao <> 'cancelado') "
      "FROM imoveis i JOIN grupos g ON g.id = i.id_grupo "
      "LEFT JOIN cotas c ON c.id = (SELECT MIN(k.id) FROM cotas k WHERE k.id_imovel = i.id) "
      "WHERE i.ativo = 1 AND COALESCE(c.ativo, 1) = 1 AND g.ativo = 1 AND g.tipo = 'condominio' "
      "ORDER BY g.id, i.id";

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

bool contratos(
    const QString& competencia, const QDate& primeiro, QList<Candidato>* lista, QString* erro)
{
    const QDate ultimo = primeiro.addMonths(1).addDays(-1);
    const QString fim = ultimo.toString(Qt::ISODate);
    const QString mes = competenciaCurta(competencia);

    bool ok = false;
    const QList<QSqlRecord> linhas
        = Sql::linhas(QString::fromLatin1(sqlContratos), {competencia, fim}, &ok, erro);
    if (!ok)
        return false;
    const QList<QSqlRecord> cobrancas
        = Sql::linhas(QString::fromLatin1(sqlEncargos).arg(Leitura::colunasEncargo()),
            {competencia, fim}, &ok, erro);
    if (!ok)
        return false;
    QHash<qint64, QList<int>> porContrato; // contrato -> linhas de `cobrancas`
    for (int i = 0; i < cobrancas.size(); ++i)
        porContrato[cobrancas.at(i).value(0).toLongLong()].append(i);

    for (const QSqlRecord& r : linhas) {
        const qint64 idContrato = r.value(0).toLongLong();
        const qint64 pagador = r.value(6).toLongLong();
        if (pagador < 1)
            continue;
        Candidato base;
        base.competencia = competencia;
        base.idPessoa = pagador;
        base.idImovel = r.value(1).toLongLong();
        base.idContrato = idContrato;
        base.vencimento = vencimento(competencia, r.value(3).toInt(),
            r.value(5).toString() == QLatin1String("antecipado") ? QStringLiteral("antecipado")
                                                                 : QStringLiteral("vencido"));
        if (r.value(7).toInt() == 0) {
            Candidato c = base;
            c.tipo = QStringLiteral("aluguel");
            c.valor = Dinheiro::deSql(r.value(2));
            c.descricao = QStringLiteral("Aluguel ") + mes;
            const QDate inicio
                = QDate::fromString(r.value(4).toString(), QStringLiteral("yyyy-MM-dd"));
            if (inicio.isValid() && inicio > primeiro) {
                const qint64 dias = inicio.daysTo(ultimo) + 1;
                c.valor = Dinheiro::proporcional(c.valor, dias, primeiro.daysInMonth());
                c.descricao += QStringLiteral(" (proporcional: %1 dias)").arg(dias);
                c.nota = QStringLiteral("contrato começou em %1")
                             .arg(inicio.toString(QStringLiteral("dd/MM/yyyy")));
            }
            lista->append(c);
        }
        for (int i : porContrato.value(idContrato)) {
            const QSqlRecord& linha = cobrancas.at(i);
            const Encargo e = Leitura::encargo(linha, 1);
            if (!e.cobraNoMes(competencia) || linha.value(8).toInt() != 0)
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

bool unidades(const QString& competencia, QList<Candidato>* lista, QString* erro)
{
    const QString sql = QString::fromLatin1(sqlUnidades)
                            .arg(Condominio::sqlPagador(QStringLiteral("i.id"),
                                QStringLiteral("COALESCE(c.id_responsavel, 0)")));
    bool ok = false;
    const QList<QSqlRecord> linhas = Sql::linhas(sql, {competencia, competencia}, &ok, erro);
    if (!ok)
        return false;
    QList<Unidade> todas;
    todas.reserve(linhas.size());
    for (const QSqlRecord& r : linhas) {
        Unidade u;
        u.idCota = r.value(0).toLongLong();
        u.idImovel = r.value(1).toLongLong();
        u.valorFixo = Dinheiro::deSql(r.value(3));
        u.dia = r.value(4).toInt();
        u.idGrupo = r.value(5).toLongLong();
        u.fracao = Condominio::fracaoEmMilionesimos(r.value(6));
        u.pagador = r.value(7).toLongLong();
        u.cotaLancada = r.value(8).toInt() != 0;
        u.fundoLancado = r.value(9).toInt() != 0;
        todas.append(u);
    }

    const QString anterior = Condominio::competenciaAnterior(competencia);
    const QString mes = competenciaCurta(competencia);
    QHash<qint64, Grupo> grupos;
    for (int i = 0; i < todas.size(); ++i) {
        const Unidade& u = todas.at(i);
        if (!grupos.contains(u.idGrupo)) {
            Grupo g;
            g.config = Condominio::config(u.idGrupo, &ok);
            if (!ok)
                return falhar(
                    erro, QStringLiteral("não foi possível ler a configuração do condomínio"));
            g.cotaPadrao = g.config.cotaPadrao;
            if (g.config.modo == QLatin1String("rateio")) {
                g.total = Condominio::totalDespesas(u.idGrupo, anterior, true, &ok);
                if (!ok)
                    return falhar(
                        erro, QStringLiteral("não foi possível somar as despesas do condomínio"));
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
        c.vencimento = vencimentoCota(competencia, u.dia);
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

} // namespace

bool candidatosDoMes(const QString& competencia, QList<Candidato>* candidatos, QString* erro)
{
    QList<Candidato> lista;
    if (candidatos)
        candidatos->clear();
    const QDate primeiro
        = QDate::fromString(primeiroDia(competencia), QStringLiteral("yyyy-MM-dd"));
    if (!primeiro.isValid())
        return true;
    if (!contratos(competencia, primeiro, &lista, erro) || !unidades(competencia, &lista, erro))
        return false;
    if (candidatos)
        *candidatos = lista;
    return true;
}

} // namespace Lancamentos
