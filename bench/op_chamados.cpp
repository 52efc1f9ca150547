/*
 * Measures how long it takes to rebuild the list of chamados and to count the open ones, each next
 * to plain SQL that reads the same data. Both list benchmarks and the count start from
 * montarChamados(), which fills the table inside the synthetic office. The list ones go on through
 * prepararTela(), which builds the widget, picks the filter and gives up unless screen and raw
 * query agree on the number of rows. The widget sits in the global tela, still null while the
 * benchmarks are being registered, so the timed lambdas work only between prepararTela() and
 * limparTela().
 */
#include "Bench.h"
#include "Chamados.h"
#include "ChamadosView.h"
#include "EscritorioSintetico.h"
#include "OkExigido.h"
#include "Sql.h"

#include <QComboBox>
#include <QSqlQuery>
#include <QTableView>

// Os chamados: refazer a lista da tela com 10.000 chamados ("Todos" e "Abertos
// e agendados") contra uma consulta crua das mesmas linhas com o imóvel junto;
// e a contagem dos abertos da tela inicial, que tem de ser uma busca no índice.
namespace {

// The figures 571 and 4000 expected by the contagem preparation follow from this number and from
// the remainders used in montarChamados(); change either and they must be worked out again.
constexpr int kChamados = 10000;

ChamadosView* tela = nullptr;

// Os chamados do escritório sintético: três em dez abertos, um agendado, cinco
// concluídos, um cancelado; um em sete urgente; espalhados pelos imóveis.
bool montarChamados(const Bench::Parametros& p, QString* erro)
{
    if (!EscritorioSintetico::abrirEMontar(p, erro))
        return false;
    // The recursion yields i from 0 to 9999 and each row takes id i + 1. The property is MIN(id) +
    // i % COUNT(*), which hits existing rows only while the ids of imoveis have no gaps. Row i =
    // 13, for instance, gets id 14, is 'agendado' with a date (13 % 10 = 3) and 'normal' (13 % 7 =
    // 6).
    return EscritorioSintetico::executarEmTransacao(
        {{QStringLiteral(
              "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ? - 1), "
              "im(primeiro, quantos) AS (SELECT MIN(id), COUNT(*) FROM imoveis) "
              "INSERT INTO chamados (id, id_imovel, aberto_em, categoria, prioridade, descricao, "
              "situacao, agendado_para, custo, quem_paga, criado_em) "
              "SELECT i + 1, im.primeiro + i % im.quantos, date('2025-01-01', '+' || (i % 365) || "
              "' days'), CASE i % 3 WHEN 0 THEN 'hidraulica' WHEN 1 THEN 'eletrica' ELSE 'janelas' "
              "END, CASE WHEN i % 7 = 0 THEN 'urgente' ELSE 'normal' END, 'Conserto ' || i || "
              "'  com   espaços', CASE WHEN i % 10 < 3 THEN 'aberto' WHEN i % 10 = 3 THEN "
              "'agendado' WHEN i % 10 < 9 THEN 'concluido' ELSE 'cancelado' END, CASE WHEN i % 10 "
              "= 3 THEN '2025-06-10' ELSE NULL END, (i % 500) * 1.25, 'proprietario', "
              "'2025-01-01 10:00:00' FROM n, im"),
            kChamados}},
        erro);
}

// Read from the combo on each call, so the raw query follows the filter the screen is showing. It
// takes the first QComboBox found in the view.
QString filtroDeAgora()
{
    return tela->findChild<QComboBox*>()->currentData().toString();
}

// A mesma lista numa consulta só, com a descrição do imóvel lida junto; devolve
// quantas linhas leu.
int consultaCrua()
{
    const QString condicao = filtroDeAgora() == QLatin1String("abertos")
        ? QStringLiteral("c.situacao IN ('aberto', 'agendado')")
        : QStringLiteral("1 = 1");
    QSqlQuery q;
    q.setForwardOnly(true);
    // The LEFT JOINs keep a chamado even when its property or group has no match; inner joins
    // could drop rows and upset the count compared in prepararTela().
    q.exec(QStringLiteral("SELECT c.id, c.aberto_em, c.id_imovel, c.categoria, c.descricao, "
                          "c.prioridade, c.situacao, c.agendado_para, c.custo, c.quem_paga, "
                          "i.identificacao, i.tipo, i.endereco, i.nr, g.nome FROM chamados c "
                          "LEFT JOIN imoveis i ON i.id = c.id_imovel LEFT JOIN grupos g ON g.id = "
                          "i.id_grupo WHERE ")
        + condicao
        + QStringLiteral(" ORDER BY c.situacao IN ('aberto', 'agendado') DESC, c.prioridade = "
                         "'urgente' DESC, c.aberto_em DESC, c.id DESC"));
    int n = 0;
    while (q.next()) {
        q.value(4).toString();
        q.value(10).toString();
        ++n;
    }
    return n;
}

bool prepararTela(const Bench::Parametros& p, QString* erro, const QString& filtro)
{
    if (!montarChamados(p, erro))
        return false;
    tela = new ChamadosView(nullptr);
    auto* combo = tela->findChild<QComboBox*>();
    // The filter must be set before the two counts below, since both the model and consultaCrua()
    // depend on it.
    combo->setCurrentIndex(combo->findData(filtro));
    const int naTela = tela->findChild<QTableView*>()->model()->rowCount();
    const int naBase = consultaCrua();
    // Zero is refused even when both sides agree, because an empty list would time nothing. A raw
    // query that fails also counts as 0 rows and so ends here.
    if (naTela != naBase || naTela == 0) {
        *erro
            = QStringLiteral("a tela mostra %1 linhas e a base devolve %2").arg(naTela).arg(naBase);
        return false;
    }
    return true;
}

void limparTela()
{
    // The widget goes before fecharPadrao(), and clearing the pointer makes a repeated call
    // harmless, as deleting null does nothing.
    delete tela;
    tela = nullptr;
    EscritorioSintetico::fecharPadrao();
}

const bool todos = Bench::registrar({
    QStringLiteral("chamados: refazer a lista (Todos, 10.000 chamados)"),
    [](const Bench::Parametros& p, QString* erro) {
        return prepararTela(p, erro, QStringLiteral("todos"));
    },
    [] { tela->recarregar(); },
    [] { consultaCrua(); },
    {},
    limparTela,
    QStringLiteral("abaixo de 200 ms e até 5× a base: os imóveis numa consulta só"),
});

const bool abertos = Bench::registrar({
    QStringLiteral("chamados: refazer a lista (Abertos e agendados)"),
    [](const Bench::Parametros& p, QString* erro) {
        return prepararTela(p, erro, QStringLiteral("abertos"));
    },
    [] { tela->recarregar(); },
    [] { consultaCrua(); },
    {},
    limparTela,
    QStringLiteral("abaixo de 200 ms e até 5× a base"),
});

const bool contagem = Bench::registrar({
    QStringLiteral("chamados: contar os abertos (tela inicial)"),
    [](const Bench::Parametros& p, QString* erro) {
        if (!montarChamados(p, erro))
            return false;
        // Uma busca no índice da situação, nunca a tabela inteira.
        QSqlQuery q;
        q.exec(QStringLiteral("EXPLAIN QUERY PLAN SELECT COUNT(*) FROM chamados WHERE situacao "
                              "IN ('aberto', 'agendado')"));
        QString plano;
        // Column 3 of EXPLAIN QUERY PLAN is the readable step, where SQLite names the index it
        // uses.
        while (q.next())
            plano += q.value(3).toString() + QLatin1Char(' ');
        if (!plano.contains(QLatin1String("chamados_situacao"))) {
            *erro = QStringLiteral("a contagem não usa o índice: ") + plano;
            return false;
        }
        bool contou = false;
        const qint64 contagem = Chamados::contarAbertos(&contou);
        // One qint64 carries both counts: urgent in the high 32 bits, total in the low ones. Of
        // 10,000 rows, 4 in 10 are open or scheduled (4000), and 571 of those have i divisible by
        // 7. The cast comes before the shift because an int cannot be shifted by 32. The error
        // message prints the packed value, so the right answer would read 2452426330016.
        if (!contou || contagem != ((qint64(571) << 32) | 4000)) {
            *erro = contou ? QStringLiteral("a contagem deu %1").arg(contagem)
                           : QStringLiteral("a contagem não rodou");
            return false;
        }
        return true;
    },
    [] { Chamados::contarAbertos(OkExigido()); },
    [] {
        QSqlQuery q;
        // A comparison is 0 or 1 in SQLite, so the SUM counts the urgent rows and the base gets
        // the same pair of figures in one query.
        q.exec(QStringLiteral("SELECT COUNT(*), SUM(prioridade = 'urgente') FROM chamados WHERE "
                              "situacao IN ('aberto', 'agendado')"));
        q.next();
    },
    {},
    [] { EscritorioSintetico::fecharPadrao(); },
    QStringLiteral("busca no índice chamados_situacao; até 2× a base"),
});

} // namespace
