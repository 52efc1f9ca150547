/*
 * Times the yearly DIMOB file and the income statements against raw grouped queries over the same
 * payments. The benchmarks share preparar, which builds the office, fills in the registration data
 * and refuses to go on unless both sides give the same number of records. The raw side goes
 * through linhasCruas, which runs the text from sqlDimob or sqlInforme and reduces its monthly
 * rows to distinct keys. Those texts embed filtro, whose two placeholders linhasCruas binds to the
 * first and last day of ano.
 */
#include "Bench.h"
#include "CfgApp.h"
#include "Dimob.h"
#include "DimobDialog.h"
#include "EscritorioSintetico.h"
#include "InformeIr.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPlainTextEdit>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

// O arquivo da DIMOB e o informe do IR de um ano no escritório grande (5.000
// contratos, 36 meses lançados), cada um contra a consulta agrupada do ano
// rodada crua, juntando o que faz as mesmas linhas: contrato e proprietário
// na DIMOB, proprietário ou inquilino no informe.
namespace {

using EscritorioSintetico::fecharPadrao;

// op_inicio.cpp counts the synthetic office's months from January 2024, so 2025 is months 13 to
// 24, well inside the 36 that preparar asks for.
constexpr int ano = 2025;
const QString cpf = QStringLiteral("529.982.247-25");

// Both ends of BETWEEN are included, and comparing text works because ISO dates sort in calendar
// order. The two placeholders must remain the only ones in any query given to linhasCruas.
const QString filtro
    = QStringLiteral("l.situacao = 'pago' AND l.id_contrato > 0 AND l.tipo IN ('aluguel', 'multa') "
                     "AND l.pago_em BETWEEN ? AND ?");

// As chaves distintas das linhas cruas: (contrato, dono), dono ou pagador.
QSet<QString> linhasCruas(const QString& sql)
{
    // Expects the key in column 0 and the amount in column 2. The rows are monthly, so a contract
    // with one owner paid in all twelve months gives 12 rows but a single key. A failed query only
    // warns and returns an empty set, which then shows up as a differing count in preparar.
    QSqlQuery q;
    q.setForwardOnly(true);
    q.prepare(sql);
    q.addBindValue(QStringLiteral("%1-01-01").arg(ano));
    q.addBindValue(QStringLiteral("%1-12-31").arg(ano));
    if (!q.exec())
        qWarning() << "[Bench] consulta crua falhou:" << q.lastError().text();
    QSet<QString> chaves;
    // The total is never used; adding it up makes the raw side read the amounts too, as a real
    // report would have to.
    double soma = 0;
    while (q.next()) {
        chaves.insert(q.value(0).toString());
        soma += q.value(2).toDouble();
    }
    Q_UNUSED(soma);
    return chaves;
}

QString sqlDimob()
{
    // The bar keeps pairs apart: contract 1 with person 23 gives "1|23" and contract 12 with
    // person 3 gives "12|3", which would otherwise both be "123". The 2 in GROUP BY is the second
    // output column, the month. A property with two owners gives two keys, each with the full
    // payment, which does no harm since only keys are compared.
    return QStringLiteral("SELECT l.id_contrato || '|' || ip.id_pessoa, CAST(strftime('%m', "
                          "l.pago_em) AS INTEGER), SUM(l.valor_pago) FROM lancamentos l JOIN "
                          "contratos c ON c.id = l.id_contrato JOIN imovel_proprietarios ip ON "
                          "ip.id_imovel = c.id_imovel WHERE ")
        + filtro + QStringLiteral(" GROUP BY l.id_contrato, ip.id_pessoa, 2");
}

QString sqlInforme(bool proprietarios)
{
    // Owners are reached through the contract's property, while tenants come straight from the
    // payer in the entry. Grouping by contract as well gives a person with several contracts more
    // rows, which the key set merges again.
    if (proprietarios)
        return QStringLiteral("SELECT ip.id_pessoa, CAST(strftime('%m', l.pago_em) AS INTEGER), "
                              "SUM(l.valor_pago) FROM lancamentos l JOIN contratos c ON c.id = "
                              "l.id_contrato JOIN imovel_proprietarios ip ON ip.id_imovel = "
                              "c.id_imovel WHERE ")
            + filtro + QStringLiteral(" GROUP BY ip.id_pessoa, l.id_contrato, 2");
    return QStringLiteral("SELECT l.id_pessoa, CAST(strftime('%m', l.pago_em) AS INTEGER), "
                          "SUM(l.valor_pago) FROM lancamentos l JOIN contratos c ON c.id = "
                          "l.id_contrato WHERE ")
        + filtro + QStringLiteral(" GROUP BY l.id_pessoa, l.id_contrato, 2");
}

bool preparar(const Bench::Parametros& p, QString* erro)
{
    Bench::Parametros grande = p;
    // Raises a smaller office to 36 months but leaves a longer one as it was asked for.
    grande.meses = std::max(p.meses, 36);
    if (!EscritorioSintetico::abrirEMontar(grande, erro))
        return false;
    // O escritório pessoa jurídica e CEPs espalhados pelo país, para a busca
    // do município andar pela tabela inteira.
    QSqlQuery q;
    // The || chain runs the UPDATE only after the INSERT has worked, so lastError belongs to the
    // one that failed. The postal codes always have eight digits, from 01000000 to 98999999: id 1
    // gives 01007919 and id 8000 gives 64352000.
    if (!q.exec("INSERT INTO meu_cadastro (tipo_pessoa, nome, cpf_cnpj, endereco, cep, cidade, "
                "uf) VALUES ('PJ', 'Imobiliária Grande', '11.222.333/0001-81', 'Rua A', "
                "'88010-000', 'Florianópolis', 'SC')")
        || !q.exec("UPDATE imoveis SET endereco = 'Rua ' || id, nr = id, cep = printf('%08d', "
                   "1000000 + (id * 7919) % 98000000), cidade = 'Cidade', uf = 'SP'")) {
        *erro = q.lastError().text();
        return false;
    }
    const Dimob::Resultado r = Dimob::gerarArquivo(ano, cpf, false, QString());
    if (!r.erros.isEmpty()) {
        *erro = r.erros.join(QLatin1Char(' '));
        return false;
    }
    // One DIMOB record is expected per pair of contract and owner, hence the comparison with the
    // distinct keys and not with the monthly rows.
    const qsizetype cru = linhasCruas(sqlDimob()).size();
    if (r.locacoes != cru) {
        *erro
            = QStringLiteral("DIMOB: %1 registros contra %2 linhas cruas").arg(r.locacoes).arg(cru);
        return false;
    }
    // Owners and tenants are both checked here, so either benchmark of the statement can use this
    // same preparation.
    for (const bool proprietarios : {true, false}) {
        const qsizetype pessoas = InformeIr::calcularAno(ano, proprietarios).size();
        const qsizetype cruas = linhasCruas(sqlInforme(proprietarios)).size();
        if (pessoas != cruas) {
            *erro = QStringLiteral("informe: %1 pessoas contra %2 cruas").arg(pessoas).arg(cruas);
            return false;
        }
    }
    qInfo().noquote() << QStringLiteral("[Bench] DIMOB de %1: %2 registros, %3 avisos")
                             .arg(ano)
                             .arg(r.locacoes)
                             .arg(r.avisos.size());
    return true;
}

const bool dimob = Bench::registrar({
    QStringLiteral("dimob: arquivo do ano"),
    preparar,
    // Como no diálogo: a janela roda entre as partes.
    [] {
        // Pending window events are handled inside the measured time, except socket events, which
        // stay queued for later.
        Dimob::gerarArquivo(ano, cpf, false, QString(), [](qint64, qint64) {
            QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
            return true;
        });
    },
    [] { linhasCruas(sqlDimob()); },
    {},
    fecharPadrao,
    QStringLiteral("abaixo de 1 s com a máquina carregada e até 3× a consulta agrupada"),
});

// O diálogo como o usuário o espera: abrir já confere o ano, com o andamento
// e o "Cancelar" à vista, a tela parada no máximo 100 ms, e o resumo pronto.
const bool dimobNoDialogo = Bench::registrar({
    QStringLiteral("dimob: abrir o diálogo e conferir o ano"),
    [](const Bench::Parametros& p, QString* erro) {
        // The dialog is given only the year, so the CPF goes into the settings beforehand;
        // preparar comes first because it opens the database.
        return preparar(p, erro) && CfgApp::gravar(Dimob::chaveCpfResponsavel, cpf, erro);
    },
    [] {
        // The result is read right after construction, without exec, so the constructor must
        // already have finished the check. Destroying the dialog is part of the measured time too.
        DimobDialog dialogo(nullptr, ano);
        if (dialogo.resultado().conteudo.isEmpty())
            qWarning() << "[Bench] o diálogo da DIMOB não gerou o arquivo:"
                       << dialogo.findChild<QPlainTextEdit*>()->toPlainText().left(200);
    },
    [] { linhasCruas(sqlDimob()); },
    {},
    fecharPadrao,
    QStringLiteral("a tela parada no máximo 100 ms"),
    100,
});

const bool informeDonos = Bench::registrar({
    QStringLiteral("informe IR: ano dos proprietários"),
    preparar,
    [] { InformeIr::calcularAno(ano, true); },
    [] { linhasCruas(sqlInforme(true)); },
    {},
    fecharPadrao,
    QStringLiteral("abaixo de 1 s com a máquina carregada e até 3× a consulta agrupada"),
});

// The flag passed to calcularAno and to sqlInforme must be the same, or the two sides would
// measure different people.
const bool informeInquilinos = Bench::registrar({
    QStringLiteral("informe IR: ano dos inquilinos"),
    preparar,
    [] { InformeIr::calcularAno(ano, false); },
    [] { linhasCruas(sqlInforme(false)); },
    {},
    fecharPadrao,
    QStringLiteral("abaixo de 1 s com a máquina carregada e até 3× a consulta agrupada"),
});

} // namespace
