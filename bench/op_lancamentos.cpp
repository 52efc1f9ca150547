#include "Bench.h"
#include "Condominio.h"
#include "EscritorioSintetico.h"
#include "Lancamentos.h"

#include <QCoreApplication>
#include <QDate>
#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

// A geração do mês no escritório grande (5.000 contratos, um quinto com uma
// cobrança mensal, cerca de 2.000 unidades de condomínio, 36 meses lançados):
// os candidatos do mês novo contra uma consulta de conjunto que devolve as
// mesmas linhas; o lançamento deles contra um laço de INSERT preparado numa
// transação; e o mês inteiro (candidatos e lançamento).
namespace {

using EscritorioSintetico::fecharPadrao;

QString mesNovo;
QList<Lancamentos::Candidato> lista;
qint64 maiorCota = 0;

// As linhas dos candidatos numa consulta só: aluguéis, cobranças devidas e as
// cotas e fundos (o rateio por janela sobre as unidades com quem paga).
QString sqlCru()
{
    const QString pagador = Condominio::sqlPagador(
        QStringLiteral("i.id"), QStringLiteral("COALESCE(c.id_responsavel, 0)"));
    return QStringLiteral(
        "WITH p(comp, fim, ant) AS (VALUES (?, ?, ?)), "
        "k AS (SELECT c.*, (SELECT cp.id_pessoa FROM contrato_pessoas cp WHERE cp.id_contrato = "
        " c.id AND cp.papel = 'locatario' ORDER BY cp.rowid LIMIT 1) AS pagador "
        " FROM contratos c, p WHERE c.situacao = 'ativo' AND c.inicio <= p.fim), "
        "u AS (SELECT COALESCE(c.id, 0) AS cota, i.id AS imovel, g.id AS grupo, "
        " i.fracao_ideal AS fr, COALESCE(c.valor_fixo, 0) AS fixo, %1 AS pagador, "
        " COALESCE(cc.modo, 'fixa') AS modo, COALESCE(cc.divisao, 'fracao') AS divisao, "
        " COALESCE(cc.fundo_reserva_pct, 0) AS pct, COALESCE(cc.cota_padrao, 0) AS padrao, "
        " (SELECT COALESCE(SUM(d.valor), 0) FROM condominio_despesas d WHERE d.id_grupo = g.id "
        "  AND d.competencia = p.ant AND d.rateavel = 1) AS total, "
        " c.id IS NOT NULL AND EXISTS (SELECT 1 FROM lancamentos l WHERE l.id_cota = c.id AND "
        "  l.competencia = p.comp AND l.tipo = 'condominio' AND l.situacao <> 'cancelado') AS ql, "
        " c.id IS NOT NULL AND EXISTS (SELECT 1 FROM lancamentos l WHERE l.id_cota = c.id AND "
        "  l.competencia = p.comp AND l.tipo = 'fundo_reserva' AND l.situacao <> 'cancelado') AS "
        "fl "
        " FROM imoveis i JOIN grupos g ON g.id = i.id_grupo LEFT JOIN cotas c ON c.id = "
        "(SELECT MIN(k.id) FROM cotas k WHERE k.id_imovel = i.id) "
        " LEFT JOIN condominio_config cc ON cc.id_grupo = g.id, p "
        " WHERE i.ativo = 1 AND COALESCE(c.ativo, 1) = 1 AND g.ativo = 1 AND g.tipo = "
        "'condominio'), "
        "v AS (SELECT u.*, CASE WHEN modo = 'rateio' THEN (CASE WHEN total <= 0 THEN 0 "
        " WHEN divisao = 'igual' THEN total / COUNT(*) OVER w ELSE total * fr / SUM(fr) OVER w "
        "END) "
        " WHEN fixo > 0 THEN fixo ELSE padrao END AS valor FROM u WHERE pagador > 0 "
        " WINDOW w AS (PARTITION BY grupo)) "
        "SELECT 'aluguel', k.id, 0, k.pagador, k.id_imovel, 0, k.valor_aluguel FROM k, p "
        " WHERE k.pagador > 0 AND NOT EXISTS (SELECT 1 FROM lancamentos l WHERE l.id_contrato = "
        " k.id AND l.competencia = p.comp AND l.tipo = 'aluguel' AND l.situacao <> 'cancelado') "
        "UNION ALL "
        "SELECT e.tipo, k.id, e.id, k.pagador, k.id_imovel, 0, e.valor FROM contrato_encargos e "
        " JOIN k ON k.id = e.id_contrato, p WHERE k.pagador > 0 AND e.valor > 0 AND (e.inicio = '' "
        " OR (e.inicio <= p.comp AND (e.parcelas <= 0 OR (CAST(substr(p.comp, 1, 4) AS INTEGER) * "
        "12 "
        " + CAST(substr(p.comp, 6, 2) AS INTEGER)) - (CAST(substr(e.inicio, 1, 4) AS INTEGER) * 12 "
        " + CAST(substr(e.inicio, 6, 2) AS INTEGER)) < e.parcelas))) "
        " AND NOT EXISTS (SELECT 1 FROM lancamentos l WHERE l.id_encargo = e.id AND "
        " l.competencia = p.comp AND l.situacao <> 'cancelado') "
        "UNION ALL "
        "SELECT 'condominio', 0, 0, pagador, imovel, cota, valor FROM v WHERE valor > 0 AND NOT ql "
        "UNION ALL "
        "SELECT 'fundo_reserva', 0, 0, pagador, imovel, cota, valor * pct / 100 FROM v "
        " WHERE valor > 0 AND pct > 0 AND NOT fl")
        .arg(pagador);
}

QStringList linhasCruas(bool guardar)
{
    const QDate primeiro = QDate::fromString(mesNovo + "-01", Qt::ISODate);
    QSqlQuery q;
    q.setForwardOnly(true);
    q.prepare(sqlCru());
    q.addBindValue(mesNovo);
    q.addBindValue(primeiro.addMonths(1).addDays(-1).toString(Qt::ISODate));
    q.addBindValue(Condominio::competenciaAnterior(mesNovo));
    if (!q.exec())
        qWarning() << "[Bench] consulta crua falhou:" << q.lastError().text();
    QStringList r;
    qint64 soma = 0;
    while (q.next()) {
        for (int c = 0; c < 7; ++c)
            soma += q.value(c).toString().size();
        if (guardar)
            r << QStringLiteral("%1 %2 %3 %4 %5 %6")
                     .arg(q.value(0).toString())
                     .arg(q.value(1).toLongLong())
                     .arg(q.value(2).toLongLong())
                     .arg(q.value(3).toLongLong())
                     .arg(q.value(4).toLongLong())
                     .arg(q.value(5).toLongLong());
    }
    Q_UNUSED(soma);
    return r;
}

QStringList chaves(const QList<Lancamentos::Candidato>& l)
{
    QStringList r;
    for (const Lancamentos::Candidato& c : l)
        r << QStringLiteral("%1 %2 %3 %4 %5 %6")
                 .arg(c.tipo)
                 .arg(c.idContrato)
                 .arg(c.idEncargo)
                 .arg(c.idPessoa)
                 .arg(c.idImovel)
                 .arg(c.idCota);
    return r;
}

bool preparar(const Bench::Parametros& p, QString* erro)
{
    Bench::Parametros grande = p;
    grande.meses = std::max(p.meses, 36);
    if (!EscritorioSintetico::abrirEMontar(grande, erro)
        || !EscritorioSintetico::montarCobranca(grande, erro))
        return false;
    mesNovo = QDate(2024, 1, 1).addMonths(grande.meses).toString("yyyy-MM");
    if (!Lancamentos::candidatosDoMes(mesNovo, &lista, erro))
        return false;
    // A base tem de devolver as mesmas linhas.
    QStringList a = chaves(lista);
    QStringList b = linhasCruas(true);
    a.sort();
    b.sort();
    if (a != b) {
        *erro = QStringLiteral("a consulta crua não devolve as mesmas linhas (%1 contra %2)")
                    .arg(b.size())
                    .arg(a.size());
        return false;
    }
    QSqlQuery q;
    maiorCota = q.exec("SELECT COALESCE(MAX(id), 0) FROM cotas") && q.next()
        ? q.value(0).toLongLong()
        : 0;
    qInfo().noquote() << QStringLiteral("[Bench] %1: %2 candidatos").arg(mesNovo).arg(lista.size());
    return true;
}

// Fora do tempo: o mês novo volta a não ter nada lançado.
void desfazerMes()
{
    QSqlQuery q;
    q.prepare("DELETE FROM lancamentos WHERE competencia = ?");
    q.addBindValue(mesNovo);
    q.exec();
    q.prepare("DELETE FROM cotas WHERE id > ?");
    q.addBindValue(maiorCota);
    q.exec();
}

void limpar()
{
    lista.clear();
    fecharPadrao();
}

// O laço mínimo: um INSERT preparado por linha, numa transação, ids em sequência.
void insercaoCrua()
{
    QSqlDatabase db = QSqlDatabase::database();
    db.transaction();
    QSqlQuery q;
    qint64 id = q.exec("SELECT COALESCE(MAX(id), 0) + 1 FROM lancamentos") && q.next()
        ? q.value(0).toLongLong()
        : 1;
    q.prepare("INSERT INTO lancamentos (id, competencia, id_pessoa, id_imovel, id_contrato, "
              "id_cota, tipo, descricao, valor, vencimento, situacao, criado_em, id_encargo, "
              "repassar) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'aberto', ?, ?, ?)");
    for (const Lancamentos::Candidato& c : std::as_const(lista)) {
        q.bindValue(0, id++);
        q.bindValue(1, c.competencia);
        q.bindValue(2, c.idPessoa);
        q.bindValue(3, c.idImovel);
        q.bindValue(4, c.idContrato);
        q.bindValue(5, c.idCota);
        q.bindValue(6, c.tipo);
        q.bindValue(7, c.descricao);
        q.bindValue(8, QString::number(c.valor / 100.0, 'f', 2));
        q.bindValue(9, c.vencimento.toString(Qt::ISODate));
        q.bindValue(10, QStringLiteral("2027-01-01 08:00:00"));
        q.bindValue(11, c.idEncargo);
        q.bindValue(12, c.repassar ? 1 : 0);
        if (!q.exec())
            qWarning() << "[Bench] inclusão crua falhou:" << q.lastError().text();
    }
    db.commit();
}

// Como na tela: a janela roda entre as partes.
bool deixarRodar(qint64, qint64)
{
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    return true;
}

void lancarLista()
{
    QString erro;
    if (Lancamentos::lancar(lista, &erro, deixarRodar) != lista.size())
        qWarning() << "[Bench] lancar falhou:" << erro;
}

const bool candidatos = Bench::registrar({
    QStringLiteral("lancamentos: candidatos do mês novo"),
    preparar,
    [] {
        QList<Lancamentos::Candidato> l;
        QString erro;
        if (!Lancamentos::candidatosDoMes(mesNovo, &l, &erro))
            qWarning() << "[Bench] candidatos falhou:" << erro;
    },
    [] { linhasCruas(false); },
    {},
    limpar,
    QStringLiteral("abaixo de 250 ms e até 5× a consulta de conjunto"),
});

const bool lancamento = Bench::registrar({
    QStringLiteral("lancamentos: lançar o mês novo"),
    preparar,
    lancarLista,
    insercaoCrua,
    desfazerMes,
    limpar,
    QStringLiteral("até 3× o laço de INSERT preparado"),
});

const bool mes = Bench::registrar({
    QStringLiteral("lancamentos: gerar o mês (candidatos e lançar)"),
    preparar,
    [] {
        QList<Lancamentos::Candidato> l;
        QString erro;
        if (!Lancamentos::candidatosDoMes(mesNovo, &l, &erro)
            || Lancamentos::lancar(l, &erro, deixarRodar) < 0)
            qWarning() << "[Bench] gerar o mês falhou:" << erro;
    },
    [] {
        linhasCruas(false);
        insercaoCrua();
    },
    desfazerMes,
    limpar,
    QStringLiteral("abaixo de 1 s"),
});

} // namespace
