/*
 * Times view reloads, a bare read of the month and a search keystroke, all over the same kind of
 * synthetic data. The work is ordered by preparar(): it builds the data, derives competencia and
 * mesAberto, creates both views, moves them to those months and compares their ids with the raw
 * queries. The timed lambdas only use the globals left by it, so they need a preparar() that
 * succeeded. Afterwards limpar() destroys the views and only then calls fecharPadrao().
 */
#include "Bench.h"
#include "CobrancasLista.h"
#include "CobrancasView.h"
#include "EscritorioSintetico.h"
#include "LancamentosView.h"
#include "OkExigido.h"

#include <QComboBox>
#include <QDate>
#include <QDebug>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QVariant>

#include <algorithm>
#include <memory>

// As telas do dia a dia num escritório com 8.000 contratos e 36 meses de
// aluguéis (o último mês em aberto): as cobranças do mês, todos em aberto, uma
// tecla da busca e o mês dos lançamentos, cada uma contra uma consulta crua que
// devolve as mesmas linhas.
namespace {

using EscritorioSintetico::fecharPadrao;

QString competencia; // o último mês lançado
QDate mesAberto; // o primeiro dia do mês em que vencem os em aberto
// Owned by globals because preparation, timed lambdas and cleanup are separate functions; limpar()
// must empty them, or the widgets would live on until after main() returns.
std::unique_ptr<CobrancasView> cobrancas;
std::unique_ptr<LancamentosView> lancamentos;

// Roda a consulta e lê todas as colunas de cada linha; devolve os ids (coluna 0).
QList<qint64> lerTudo(QSqlQuery& q, int colunas)
{
    // The caller prepares and binds q; colunas counts column 0 too and must match the SELECT. A
    // failed query only warns and gives an empty list, which mesmas() then refuses during
    // preparation.
    if (!q.exec())
        qWarning() << "[Bench] consulta crua falhou:" << q.lastError().text();
    QList<qint64> r;
    qint64 soma = 0;
    while (q.next()) {
        r << q.value(0).toLongLong();
        for (int c = 1; c < colunas; ++c)
            soma += q.value(c).toString().size();
    }
    Q_UNUSED(soma);
    return r;
}

// As linhas das cobranças em aberto, como a tela as lê (ids, para conferir).
QList<qint64> abertosCrus(const QDate& de, const QDate& ate)
{
    QSqlQuery q;
    q.setForwardOnly(true);
    q.prepare("SELECT l.id, p.nome, l.id_imovel, l.descricao, l.vencimento, l.valor, l.valor_pago, "
              "l.forma_pagamento, l.id_contrato, l.id_cota FROM lancamentos l LEFT JOIN pessoas p "
              "ON p.id = l.id_pessoa WHERE l.situacao = 'aberto' AND l.vencimento >= ? AND "
              "l.vencimento <= ?");
    // An invalid date leaves that side open, so abertosCrus({}, {}) covers every open row that has
    // a due date. The bounds are inclusive, and comparing as text works because ISO dates sort in
    // calendar order.
    q.addBindValue(de.isValid() ? de.toString(Qt::ISODate) : QStringLiteral("0000-01-01"));
    q.addBindValue(ate.isValid() ? ate.toString(Qt::ISODate) : QStringLiteral("9999-12-31"));
    return lerTudo(q, 10);
}

QList<qint64> mesCru()
{
    QSqlQuery q;
    q.setForwardOnly(true);
    q.prepare("SELECT l.id, p.nome, l.id_imovel, l.tipo, l.descricao, l.vencimento, l.valor, "
              "l.situacao, l.valor_pago FROM lancamentos l LEFT JOIN pessoas p ON p.id = "
              "l.id_pessoa WHERE l.competencia = ?");
    q.addBindValue(competencia);
    return lerTudo(q, 9);
}

// Takes the id from the UserRole of column 0 and returns the list sorted, so the order shown on
// screen plays no part in the comparison.
QList<qint64> idsDaTela(const QTableView* t)
{
    QList<qint64> r;
    const QAbstractItemModel* m = t->model();
    for (int i = 0; i < m->rowCount(); ++i)
        r << m->index(i, 0).data(Qt::UserRole).toLongLong();
    std::sort(r.begin(), r.end());
    return r;
}

// Here a is sorted in its own copy, while b must arrive sorted, as idsDaTela() returns it: raw {7,
// 3} matches screen {3, 7}. Two empty lists fail, since they would prove nothing. The message
// gives only sizes, so equal numbers in it mean that the ids differ.
bool mesmas(QList<qint64> a, const QList<qint64>& b, const QString& oque, QString* erro)
{
    std::sort(a.begin(), a.end());
    if (a == b && !a.isEmpty())
        return true;
    *erro = QStringLiteral("%1: a consulta crua devolve %2 linhas, a tela mostra %3")
                .arg(oque)
                .arg(a.size())
                .arg(b.size());
    return false;
}

QDate ultimoDia()
{
    // Going through the next month handles any month length: 2027-02-01 becomes 2027-03-01, then
    // 2027-02-28.
    return mesAberto.addMonths(1).addDays(-1);
}

bool preparar(const Bench::Parametros& p, QString* erro)
{
    Bench::Parametros grande = p;
    // The parameters can enlarge the office but never shrink it below these sizes, and there is at
    // least one property per contract.
    grande.meses = std::max(p.meses, 36);
    grande.contratos = std::max(p.contratos, 8000);
    grande.imoveis = std::max(p.imoveis, grande.contratos);
    if (!EscritorioSintetico::abrirEMontar(grande, erro))
        return false;
    // Counts from January 2024, the first month: with 36 months, 35 are added and the result is
    // "2026-12".
    competencia = QDate(2024, 1, 1).addMonths(grande.meses - 1).toString("yyyy-MM");
    QSqlQuery q;
    if (!q.exec("SELECT MIN(vencimento), COUNT(*) FROM lancamentos WHERE situacao = 'aberto'")
        || !q.next()) {
        *erro = q.lastError().text();
        return false;
    }
    // With no open rows, MIN still returns one row holding NULL, so next() succeeds and the date
    // is invalid; the mesmas() check below is what then stops the preparation.
    const QDate venc = QDate::fromString(q.value(0).toString(), Qt::ISODate);
    mesAberto = QDate(venc.year(), venc.month(), 1);
    qInfo().noquote() << QStringLiteral("[Bench] %1 em aberto, vencendo em %2")
                             .arg(q.value(1).toLongLong())
                             .arg(mesAberto.toString("yyyy-MM"));

    cobrancas = std::make_unique<CobrancasView>(nullptr);
    const QDate hoje = QDate::currentDate();
    // mudarMes() gets a distance in months from today, not a date. From March 2026 to January 2027
    // it is (2027 - 2026) * 12 + 1 - 3 = 10.
    cobrancas->mudarMes((mesAberto.year() - hoje.year()) * 12 + mesAberto.month() - hoje.month());
    lancamentos = std::make_unique<LancamentosView>(nullptr);
    lancamentos->findChild<QSpinBox*>("ano")->setValue(competencia.left(4).toInt());
    // The combo counts from 0, so "2026-12" selects index 11.
    lancamentos->findChild<QComboBox*>("mes")->setCurrentIndex(competencia.mid(5).toInt() - 1);
    if (!mesmas(abertosCrus(mesAberto, ultimoDia()),
            idsDaTela(cobrancas->findChild<QTableView*>("tabela")), "cobranças do mês", erro)
        || !mesmas(mesCru(), idsDaTela(lancamentos->findChild<QTableView*>("tabela")),
            "lançamentos do mês", erro))
        return false;
    return true;
}

void limpar()
{
    cobrancas.reset();
    lancamentos.reset();
    fecharPadrao();
}

const bool cobrancasDoMes = Bench::registrar({
    QStringLiteral("cobranças: em aberto do mês (tela)"),
    preparar,
    [] { cobrancas->carregar(); },
    [] { abertosCrus(mesAberto, ultimoDia()); },
    {},
    limpar,
    QStringLiteral("abaixo de 200 ms e até 5× a consulta crua"),
});

// Só a leitura (lógica, sem a tabela): a multa e os juros saem das linhas lidas.
const bool leituraDoMes = Bench::registrar({
    QStringLiteral("cobranças: leitura do mês (lógica)"),
    preparar,
    [] {
        // Uses the same interval as the base, and no widget takes part.
        CobrancasLista::carregar(false, mesAberto, ultimoDia(), QDate::currentDate(), OkExigido());
    },
    [] { abertosCrus(mesAberto, ultimoDia()); },
    {},
    limpar,
    QStringLiteral("até 5× a consulta crua"),
});

const bool todosEmAberto = Bench::registrar({
    QStringLiteral("cobranças: todos em aberto (tela)"),
    [](const Bench::Parametros& p, QString* erro) {
        if (!preparar(p, erro))
            return false;
        // Checked during preparation, so the timed carregar() already runs in this mode; limpar()
        // destroys the view, and the next benchmark starts with a new one.
        cobrancas->findChild<QPushButton*>("todos")->setChecked(true);
        return mesmas(abertosCrus({}, {}), idsDaTela(cobrancas->findChild<QTableView*>("tabela")),
            "todos em aberto", erro);
    },
    [] { cobrancas->carregar(); },
    [] { abertosCrus({}, {}); },
    {},
    limpar,
    QStringLiteral("abaixo de 200 ms e até 5× a consulta crua"),
});

// Uma tecla: a busca passa de "a" para "an" (ou volta), sobre as linhas já lidas.
const bool tecla = Bench::registrar({
    QStringLiteral("cobranças: uma tecla da busca"),
    preparar,
    [] {
        static bool longa = false;
        // Alternating keeps each call a real change: setText() with the text already there emits
        // no textChanged, and nothing would be measured.
        longa = !longa;
        cobrancas->findChild<QLineEdit*>("busca")->setText(longa ? "an" : "a");
    },
    [] { abertosCrus(mesAberto, ultimoDia()); },
    {},
    limpar,
    QStringLiteral("abaixo de 50 ms, sem voltar ao banco"),
});

// Both sides read the month in competencia: preparar() selected it on the screen, and mesCru()
// binds it.
const bool mesDosLancamentos = Bench::registrar({
    QStringLiteral("lançamentos: o mês na tela"),
    preparar,
    [] { lancamentos->carregar(); },
    [] { mesCru(); },
    {},
    limpar,
    QStringLiteral("abaixo de 200 ms e até 5× a consulta crua"),
});

} // namespace
