#include "Bench.h"
#include "ContasPagar.h"
#include "EscritorioSintetico.h"
#include "OkExigido.h"
#include "Repasses.h"
#include "RepassesView.h"
#include "Sql.h"
#include "Transacao.h"

#include <QDate>
#include <QDebug>
#include <QSqlQuery>
#include <QVariant>

#include <memory>

// Os repasses de um mês no escritório grande (5.000 contratos, uns 7.000
// proprietários, 36 meses): o cálculo do mês, a recarga da tela e o pagamento
// da conta de um repasse, cada um contra uma consulta crua que devolve as
// mesmas linhas (proprietário por contrato com o recebido do mês).
namespace {

using EscritorioSintetico::fecharPadrao;

QString competencia;
std::unique_ptr<RepassesView> tela;
qint64 idConta = 0;
qint64 idContratoDaConta = 0;

Bench::Parametros comoPedido(const Bench::Parametros& p)
{
    Bench::Parametros q = p;
    q.contratos = qMax(q.contratos, 5000);
    q.meses = qMax(q.meses, 36);
    return q;
}

// Um segundo dono (metade) em 2.000 dos imóveis alugados, descontos em 500
// contratos e 1.000 repasses já feitos no mês medido.
bool completar(QString* erro)
{
    return EscritorioSintetico::executarEmTransacao(
        {
            {QStringLiteral("UPDATE imovel_proprietarios SET percentual = 50 WHERE id_imovel IN "
                            "(SELECT id_imovel FROM contratos ORDER BY id LIMIT 2000)")},
            {QStringLiteral(
                "INSERT OR IGNORE INTO imovel_proprietarios (id_imovel, id_pessoa, percentual) "
                "SELECT c.id_imovel, (SELECT MAX(id) FROM pessoas) - c.id, 50 FROM contratos "
                "c ORDER BY c.id LIMIT 2000")},
            {QStringLiteral(
                 "INSERT INTO repasse_descontos (competencia, id_contrato, descricao, valor, "
                 "tipo) SELECT ?, id, 'Conserto', '35.00', 'conserto' FROM contratos "
                 "WHERE id % 10 = 0"),
                competencia},
            {QStringLiteral(
                 "INSERT INTO repasses (competencia, id_contrato, id_pessoa, valor, "
                 "repassado_em, forma) SELECT ?, c.id, ip.id_pessoa, '100.00', ?, 'pix' "
                 "FROM contratos c JOIN imovel_proprietarios ip ON ip.id_imovel = c.id_imovel "
                 "WHERE c.id % 5 = 1"),
                competencia, competencia + QStringLiteral("-28")},
        },
        erro);
}

bool preparar(const Bench::Parametros& p, QString* erro, bool comTela, bool comConta)
{
    const Bench::Parametros q = comoPedido(p);
    if (!EscritorioSintetico::abrirEMontar(q, erro))
        return false;
    // O último mês lançado fica em aberto: mede-se o anterior, todo pago.
    competencia = QDate(2024, 1, 1).addMonths(q.meses - 2).toString(QStringLiteral("yyyy-MM"));
    if (!completar(erro))
        return false;
    if (comTela) {
        tela = std::make_unique<RepassesView>(nullptr);
        const QDate atual = QDate::fromString(
            tela->competencia() + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
        const QDate alvo
            = QDate::fromString(competencia + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
        tela->mudarMes((alvo.year() - atual.year()) * 12 + alvo.month() - atual.month());
    }
    if (comConta) {
        if (ContasPagar::criarDosRepasses(competencia, erro) <= 0)
            return false;
        bool ok = false;
        const QList<QSqlRecord> r = Sql::linhas(
            QStringLiteral("SELECT id, id_contrato FROM contas_pagar WHERE chave_repasse <> '' "
                           "ORDER BY id LIMIT 1"),
            {}, &ok, erro);
        if (!ok || r.isEmpty())
            return false;
        idConta = r.first().value(0).toLongLong();
        idContratoDaConta = r.first().value(1).toLongLong();
    }
    return true;
}

// As linhas proprietário × contrato do mês com o recebido, numa consulta.
int baseDoMes(qint64 soContrato)
{
    QSqlQuery q;
    q.setForwardOnly(true);
    q.prepare(QStringLiteral(
        "SELECT l.id_contrato, ip.id_pessoa, SUM(l.valor_pago) * ip.percentual / 100 "
        "FROM lancamentos l JOIN contratos c ON c.id = l.id_contrato "
        "JOIN imovel_proprietarios ip ON ip.id_imovel = c.id_imovel "
        "WHERE l.situacao = 'pago' AND l.repassar = 1 AND l.pago_em BETWEEN ? AND ? "
        "AND (? = 0 OR l.id_contrato = ?) GROUP BY l.id_contrato, ip.id_pessoa"));
    q.addBindValue(competencia + QStringLiteral("-01"));
    q.addBindValue(Repasses::fimDoMes(competencia));
    q.addBindValue(soContrato);
    q.addBindValue(soContrato);
    int n = 0;
    if (q.exec())
        while (q.next())
            ++n;
    return n;
}

// Cada vez lê o banco como a primeira depois de abrir o programa: sem as
// páginas que a anterior (a operação ou a base) deixou na memória da conexão.
void esvaziarCache()
{
    if (!Sql::executar(QStringLiteral("PRAGMA shrink_memory")))
        qWarning() << "[Bench] o cache do banco não esvaziou";
}

QString linhasDiferentes(int operacao, int base)
{
    return operacao == base ? QString()
                            : QStringLiteral("%1 linhas contra %2 da base").arg(operacao).arg(base);
}

void limpar()
{
    tela.reset();
    fecharPadrao();
}

const bool mes = Bench::registrar({
    QStringLiteral("repasses: calcularMes"),
    [](const Bench::Parametros& p, QString* erro) { return preparar(p, erro, false, false); },
    [] { Repasses::calcularMes(competencia, OkExigido()); },
    [] { baseDoMes(0); },
    esvaziarCache,
    limpar,
    QStringLiteral("abaixo de 500 ms e até 5× a base"),
    0,
    0,
    {},
    [] {
        return linhasDiferentes(
            int(Repasses::calcularMes(competencia, OkExigido()).size()), baseDoMes(0));
    },
});

const bool recarga = Bench::registrar({
    QStringLiteral("repasses: recarga da tela"),
    [](const Bench::Parametros& p, QString* erro) { return preparar(p, erro, true, false); },
    [] { tela->carregar(); },
    [] { baseDoMes(0); },
    {},
    limpar,
    QStringLiteral("um cálculo por recarga; abaixo de 500 ms e até 5× a base"),
    0,
    0,
    {},
    [] { return linhasDiferentes(int(tela->linhas().size()), baseDoMes(0)); },
});

const bool pagar = Bench::registrar({
    QStringLiteral("contas a pagar: pagar a conta de um repasse"),
    [](const Bench::Parametros& p, QString* erro) { return preparar(p, erro, false, true); },
    [] {
        QString erro;
        if (!ContasPagar::pagar(idConta, QDate(2026, 12, 5), 0, QStringLiteral("pix"), &erro))
            qWarning() << "[Bench] pagar falhou:" << erro;
    },
    [] { baseDoMes(idContratoDaConta); },
    [] { ContasPagar::desfazerPagamento(idConta); },
    limpar,
    QStringLiteral("só o contrato da conta; abaixo de 20 ms"),
});

} // namespace
