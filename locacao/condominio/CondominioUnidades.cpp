/*
 * Reads and writes the monthly dues of a condominium's units, with money held in centavos and
 * converted by Dinheiro where it meets the database. The reading side runs its queries first and
 * then joins units and people in memory by unit id. The writing side goes through emTransacao(),
 * so creating a missing row in cotas and updating it are confirmed together or not at all. A
 * failed write returns false, with the reason in `erro`. The last total that was split lives
 * outside cotas, under the key built by chaveTotal(), which gravarRateio() writes and
 * ultimoTotal() reads.
 */
#include "CondominioUnidades.h"

#include "CfgApp.h"
#include "Condominio.h"
#include "DbLocal.h"
#include "Dinheiro.h"
#include "Imoveis.h"
#include "Sql.h"
#include "Transacao.h"

#include <QHash>
#include <QSet>
#include <QSqlRecord>
#include <functional>

namespace Condominio {

namespace {

QString chaveTotal(qint64 idGrupo)
{
    return QStringLiteral("cond_total_%1").arg(idGrupo);
}

// The result is false in every case, so a caller can report and leave in one statement; with a
// null `erro` the message is dropped.
bool falhar(QString* erro, const QString& motivo)
{
    if (erro)
        *erro = motivo;
    return false;
}

// `trabalho` numa transação: confirmada só quando tudo deu certo.
bool emTransacao(QString* erro, const std::function<bool()>& trabalho)
{
    Transacao t;
    if (!t.aberta())
        return falhar(erro, t.erro());
    // The work has already put its own reason in `erro`, so nothing is written over it; leaving
    // here means confirmar() is not reached.
    if (!trabalho())
        return false;
    if (!t.confirmar())
        return falhar(erro, t.erro());
    return true;
}

// A linha de cotas da unidade (criada se faltar) recebe o UPDATE com o id por último.
bool mudarCota(qint64 idImovel, const QString& sql, QVariantList valores, QString* erro)
{
    const qint64 idCota = garantirCota(idImovel, erro);
    if (idCota < 1)
        return false;
    // Binding is by position, so each SQL passed in must end with "WHERE id = ?" and carry its
    // other values in the order of their marks.
    valores << idCota;
    return Sql::executar(sql, valores, erro);
}

// As unidades com a linha de cotas de menor id, o automático e os nomes.
const char* sqlUnidades
    = "SELECT x.id, x.fracao_ideal, x.id_cota, x.id_responsavel, x.valor_fixo, x.ativo_cota, "
      "x.identificacao, x.tipo, x.grupo, x.padrao, pr.nome, pd.nome FROM ("
      " SELECT i.id, i.fracao_ideal, COALESCE(c.id, 0) AS id_cota, "
      " COALESCE(c.id_responsavel, 0) AS id_responsavel, COALESCE(c.valor_fixo, 0) AS valor_fixo, "
      " c.ativo AS ativo_cota, i.identificacao, i.tipo, g.nome AS grupo, %1 AS padrao "
      " FROM imoveis i LEFT JOIN grupos g ON g.id = i.id_grupo "
      " LEFT JOIN cotas c ON c.id = (SELECT MIN(k.id) FROM cotas k WHERE k.id_imovel = i.id) "
      " WHERE i.id_grupo = ? AND i.ativo = 1) x "
      "LEFT JOIN pessoas pr ON pr.id = x.id_responsavel AND x.id_responsavel > 0 "
      "LEFT JOIN pessoas pd ON pd.id = x.padrao "
      "ORDER BY %2";

// Donos e inquilinos de contrato ativo das unidades do grupo, por unidade,
// pessoa e papel ("dono" antes de "inquilino").
const char* sqlPessoas
    = "SELECT ip.id_imovel, ip.id_pessoa, 'dono', p.nome FROM imovel_proprietarios ip "
      "JOIN imoveis i ON i.id = ip.id_imovel LEFT JOIN pessoas p ON p.id = ip.id_pessoa "
      "WHERE i.id_grupo = ? AND i.ativo = 1 "
      "UNION "
      "SELECT c.id_imovel, cp.id_pessoa, 'inquilino', p.nome FROM contratos c "
      "JOIN contrato_pessoas cp ON cp.id_contrato = c.id AND cp.papel = 'locatario' "
      "JOIN imoveis i ON i.id = c.id_imovel LEFT JOIN pessoas p ON p.id = cp.id_pessoa "
      "WHERE i.id_grupo = ? AND i.ativo = 1 AND c.situacao = 'ativo' "
      "ORDER BY 1, 2, 3";

} // namespace

DadosDoCondominio dadosDoCondominio(qint64 idGrupo, bool* ok, QString* erro)
{
    DadosDoCondominio d;
    const QList<QSqlRecord> linhas
        = Sql::linhas(QStringLiteral("SELECT nome, dia_vencimento, cnpj FROM grupos WHERE id = ?"),
            {idGrupo}, ok, erro);
    // A failed read and an unknown group both come back with `achou` false; `ok` is what tells
    // them apart.
    if (linhas.isEmpty())
        return d;
    d.achou = true;
    d.nome = linhas.first().value(0).toString();
    d.diaVencimento = linhas.first().value(1).toInt();
    d.cnpj = linhas.first().value(2).toString();
    return d;
}

QList<UnidadeCota> unidadesDoGrupo(qint64 idGrupo, bool* ok, QString* erro)
{
    QList<UnidadeCota> lista;
    bool leu = false;
    // The payer expression is computed in the inner SELECT, so that the outer one can join pessoas
    // through the alias x.padrao. Both texts go in with a single arg() call, so a percent mark
    // inside the first is not taken for a placeholder.
    const QString sql = QString::fromLatin1(sqlUnidades)
                            .arg(sqlPagador(QStringLiteral("i.id"), QStringLiteral("0")),
                                DbLocal::chaveOrdenacao(QStringLiteral("x.identificacao")));
    const QList<QSqlRecord> linhas = Sql::linhas(sql, {idGrupo}, &leu, erro);
    QList<QSqlRecord> pessoas;
    // The group is bound twice, once for each half of the UNION.
    if (leu)
        pessoas = Sql::linhas(QString::fromLatin1(sqlPessoas), {idGrupo, idGrupo}, &leu, erro);
    if (ok)
        *ok = leu;
    if (!leu)
        return lista;

    QHash<qint64, QList<PessoaDaUnidade>> porUnidade;
    // Filled before the duplicate check below, so a tenant who also owns the unit is still
    // remembered as a tenant.
    QSet<QPair<qint64, qint64>> inquilinos; // (unidade, pessoa)
    for (const QSqlRecord& r : pessoas) {
        const qint64 id = r.value(1).toLongLong();
        if (id < 1)
            continue;
        if (r.value(2).toString() == QLatin1String("inquilino"))
            inquilinos.insert({r.value(0).toLongLong(), id});
        QList<PessoaDaUnidade>& l = porUnidade[r.value(0).toLongLong()];
        // The query sorts by unit, person and role, so repeats are neighbours and comparing with
        // the last entry is enough. Rows (7, 3, dono) and (7, 3, inquilino) leave one entry in the
        // list, as dono, and the pair (7, 3) in `inquilinos`.
        if (!l.isEmpty() && l.last().id == id)
            continue; // dono e inquilino: uma vez, como dono
        l.append({id, r.value(3).toString(), r.value(2).toString()});
    }

    lista.reserve(linhas.size());
    for (const QSqlRecord& r : linhas) {
        UnidadeCota u;
        u.idImovel = r.value(0).toLongLong();
        u.fracao = r.value(1).toDouble();
        u.fracaoMilionesimos = fracaoEmMilionesimos(r.value(1));
        u.idCota = r.value(2).toLongLong();
        u.idResponsavel = r.value(3).toLongLong();
        u.valorFixo = Dinheiro::deSql(r.value(4));
        // A unit with no row in cotas counts as paying; with a row, only `ativo` equal to 1 does.
        u.paga = u.idCota < 1 || r.value(5).toInt() == 1;
        const QString identificacao = r.value(6).toString();
        const QString nome
            = identificacao.isEmpty() ? Imoveis::nomeDoTipo(r.value(7).toString()) : identificacao;
        const QString grupo = r.value(8).toString();
        u.descricao = grupo.isEmpty() ? nome : nome + QStringLiteral(" - ") + grupo;
        u.padrao = r.value(9).toLongLong();
        u.nomeResponsavel = r.value(10).toString();
        u.nomePadrao = r.value(11).toString();
        u.pessoas = porUnidade.value(u.idImovel);
        // Dono e inquilino ao mesmo tempo: a lista guarda "dono", mas o automático
        // se diz inquilino quando a pessoa está num contrato ativo.
        u.padraoInquilino = inquilinos.contains({u.idImovel, u.padrao});
        lista.append(u);
    }
    return lista;
}

bool gravarCota(qint64 idImovel, qint64 idGrupo, qint64 valor, QString* erro)
{
    bool ok = false;
    const Config c = config(idGrupo, &ok);
    if (!ok)
        return falhar(erro, QStringLiteral("não foi possível ler como o condomínio cobra"));
    QString sql;
    QVariantList valores;
    // Tested before the comparison with the default, so that typing 0 means "does not pay" even
    // where the default due is itself 0.
    if (valor <= 0) {
        sql = QStringLiteral("UPDATE cotas SET ativo = 0 WHERE id = ?");
    } else if (c.modo == QLatin1String("rateio")) {
        // Here the typed amount is not stored, because valor_fixo holds the share that
        // gravarRateio() wrote.
        sql = QStringLiteral("UPDATE cotas SET ativo = 1 WHERE id = ?");
    } else if (valor == c.cotaPadrao) {
        // A stored 0 stands for "follows the default". With a default of 35000 centavos, typing
        // 35000 stores 0, while typing 36000 stores 36000 as the unit's own value.
        sql = QStringLiteral("UPDATE cotas SET ativo = 1, valor_fixo = 0, calculo = 'fixo' "
                             "WHERE id = ?");
    } else {
        sql = QStringLiteral("UPDATE cotas SET ativo = 1, valor_fixo = ?, calculo = 'fixo' "
                             "WHERE id = ?");
        // Only this statement has a mark before the id, so only this branch adds a value.
        valores << Dinheiro::paraSql(valor);
    }
    return emTransacao(erro, [&] { return mudarCota(idImovel, sql, valores, erro); });
}

bool gravarPagador(qint64 idImovel, qint64 idPessoa, QString* erro)
{
    return emTransacao(erro, [&] {
        // Negative ids are brought to 0, the value that means the automatic payer.
        return mudarCota(idImovel,
            QStringLiteral("UPDATE cotas SET id_responsavel = ? WHERE id = ?"),
            {std::max<qint64>(0, idPessoa)}, erro);
    });
}

bool gravarRateio(qint64 idGrupo, const QList<QPair<qint64, qint64>>& partes,
    const QString& calculo, qint64 total, QString* erro)
{
    // Anything other than "igual" is recorded as "fracao".
    const QString modo
        = calculo == QLatin1String("igual") ? QStringLiteral("igual") : QStringLiteral("fracao");
    return emTransacao(erro, [&] {
        // The first unit that fails ends the work with false, so the shares already updated in
        // this loop are not confirmed.
        for (const auto& [idImovel, valor] : partes)
            if (!mudarCota(idImovel,
                    QStringLiteral("UPDATE cotas SET valor_fixo = ?, calculo = ? WHERE id = ?"),
                    {Dinheiro::paraSql(valor), modo}, erro))
                return false;
        // Written inside the same transaction, so the remembered total cannot disagree with the
        // shares stored in cotas.
        return CfgApp::gravar(
            chaveTotal(idGrupo), Dinheiro::textoDecimal(std::max<qint64>(0, total)), erro);
    });
}

qint64 ultimoTotal(qint64 idGrupo, bool* ok, QString* erro)
{
    // A group that has never had a total split reads as 0 through the default text.
    const qint64 c
        = Dinheiro::deSql(CfgApp::ler(chaveTotal(idGrupo), QStringLiteral("0"), ok, erro));
    return std::max<qint64>(0, c);
}

} // namespace Condominio
