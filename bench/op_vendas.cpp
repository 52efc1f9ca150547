// Medidas das vendas e dos lotes: a lista da tela de vendas (3.000 vendas com
// 15.000 anotações), os lotes de um loteamento de 800 com 300 vendas, os lotes
// que podem ser apagados e a planilha de 800 linhas, cada uma contra o mesmo
// trabalho em SQL cru que devolve as mesmas linhas.
#include "Bench.h"
#include "DbLocal.h"
#include "EscritorioSintetico.h"
#include "Loteamentos.h"
#include "OkExigido.h"
#include "VendasView.h"

#include <QComboBox>
#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableWidget>

namespace {

constexpr int totalVendas = 3000;
constexpr int totalNotas = 15000;
constexpr int totalLotes = 800;
constexpr int lotesVendidos = 300;
constexpr qint64 grupoLotes = 1;
constexpr qint64 grupoPlanilha = 2;
// Lot ids start well above the houses' 1 to 300, so both kinds share the imoveis table without
// clashing.
constexpr qint64 primeiroLote = 10000;

// Created by prepararTela once the database is open, used by the measured lambda and deleted by
// the closing lambda of the first registration.
VendasView* tela = nullptr;
QString planilha;

// Gathers every insert as a list whose first element is the SQL and the rest its bound values,
// then runs them all in one transaction. Group 1 receives the lots and group 2 stays empty for the
// spreadsheet. The literal ids 1 and 2 in the SQL must match grupoLotes and grupoPlanilha.
bool montar(QString* erro)
{
    if (!DbLocal::abrir(erro))
        return false;
    QList<QVariantList> c;
    c << QVariantList{QStringLiteral("INSERT INTO grupos (id, tipo, nome, ativo) VALUES (1, "
                                     "'loteamento', 'Vale', 1), (2, 'loteamento', 'Planilha', 1)")};
    for (int i = 1; i <= 500; ++i)
        c << QVariantList{
            QStringLiteral("INSERT INTO pessoas (id, nome, cpf_cnpj) VALUES (?, ?, '')"), i,
            QStringLiteral("Pessoa %1").arg(i)};
    for (int i = 1; i <= 300; ++i)
        c << QVariantList{
            QStringLiteral("INSERT INTO imoveis (id, identificacao, tipo, endereco, nr, "
                           "ativo) VALUES (?, ?, 'casa', 'Rua das Flores', ?, 1)"),
            i, QStringLiteral("Casa %1").arg(i), QString::number(i)};
    // Forty lots per block, so 800 lots fill blocks A to T. For i = 45 the id is 10045, the block
    // is B (45 / 40 = 1) and the lot is 6 (45 % 40 + 1).
    for (int i = 0; i < totalLotes; ++i) {
        const qint64 id = primeiroLote + i;
        const QString quadra = QString(QChar(u'A' + i / 40));
        const QString lote = QString::number(i % 40 + 1);
        c << QVariantList{QStringLiteral("INSERT INTO imoveis (id, id_grupo, identificacao, tipo, "
                                         "ativo) VALUES (?, 1, ?, 'terreno', 1)"),
            id, QStringLiteral("Quadra %1 - Lote %2").arg(quadra, lote)};
        // Multiples of 7 become unavailable, which makes 115 of the 800 lots.
        c << QVariantList{QStringLiteral("INSERT INTO lote_dados (id_imovel, quadra, lote, valor, "
                                         "situacao) VALUES (?, ?, ?, 90000, ?)"),
            id, quadra, lote,
            i % 7 == 0 ? QStringLiteral("indisponivel") : QStringLiteral("disponivel")};
    }
    static const QStringList etapas
        = {"proposta", "aceita", "sinal", "contrato", "escritura", "concluida", "desistencia"};
    // Sale 1 takes lot 10000, sale 2 lot 10002 and sale 300 lot 10598, so only even offsets are
    // sold and no lot has two sales. The other 2,700 spread over the 300 houses, nine on each.
    for (int i = 1; i <= totalVendas; ++i) {
        // As 300 primeiras em lotes; as outras nas casas.
        const qint64 imovel = i <= lotesVendidos ? primeiroLote + (i - 1) * 2 : (i % 300) + 1;
        // The value is decimal text with two-digit cents: sale 5 gives 100185.05. Every 500th sale
        // has buyer 0, which matches no person; the LEFT JOIN in listaCrua still returns it, so
        // the count stays at 3,000.
        c << QVariantList{
            QStringLiteral("INSERT INTO vendas (id, id_imovel, id_comprador, valor, "
                           "etapa, proposta_em, id_corretor, corretor_pct, "
                           "comissao_recebida_em) VALUES (?, ?, ?, ?, ?, ?, ?, 30, ?)"),
            i, imovel, i % 500,
            QStringLiteral("%1.%2").arg(100000 + i * 37).arg(i % 100, 2, 10, QLatin1Char('0')),
            etapas.at(i % etapas.size()), QDate(2024, 1, 1).addDays(i % 700).toString(Qt::ISODate),
            i % 3, i % 4 == 0 ? QStringLiteral("2025-01-02") : QString()};
    }
    // The remainder walks through the sales in turn, giving each one exactly five notes.
    for (int i = 1; i <= totalNotas; ++i)
        c << QVariantList{
            QStringLiteral("INSERT INTO venda_andamento (id, id_venda, em, login, texto) "
                           "VALUES (?, ?, '2025-01-01 10:00:00', 'bench', 'Etapa')"),
            i, (i % totalVendas) + 1};
    if (!EscritorioSintetico::executarEmTransacao(c, erro))
        return false;
    // The sheet is written as a person would type it, with prefixes, decimal commas and a currency
    // sign, so parsing is part of what is measured. Row i = 45 reads "Qd. B;lote
    // 6;345,50;0%;12;30;R$ 95.000,00". inserirCru stores the same figures already converted.
    QStringList linhas = {QStringLiteral("Quadra;Lote;Área;Declividade;Frente;Fundos;Valor")};
    for (int i = 0; i < totalLotes; ++i)
        linhas << QStringLiteral("Qd. %1;lote %2;%3,50;%4%;12;30;R$ 95.000,00")
                      .arg(QChar(u'A' + i / 40))
                      .arg(i % 40 + 1)
                      .arg(300 + i)
                      .arg(i % 15);
    planilha = linhas.join(QLatin1Char('\n'));
    return true;
}

// Steps through every row and turns each column into text, because exec alone does not make the
// caller pay for fetching and converting values. The row count it returns lets the preparation
// steps check that both sides see the same data.
int lerTudo(QSqlQuery& q)
{
    int linhas = 0;
    qint64 soma = 0;
    const int colunas = q.record().count();
    while (q.next()) {
        ++linhas;
        for (int c = 0; c < colunas; ++c)
            soma += q.value(c).toString().size();
    }
    Q_UNUSED(soma);
    return linhas;
}

int rodar(const QString& sql, const QVariantList& valores = {})
{
    QSqlQuery q;
    // Must be set before the query runs; it spares the result from caching rows that are read only
    // once.
    q.setForwardOnly(true);
    q.prepare(sql);
    for (const QVariant& v : valores)
        q.addBindValue(v);
    // After a failure the query is not active, so lerTudo finds no row and returns 0. The count
    // checks in prepararTela and prepararLotes then reject the run.
    if (!q.exec())
        qWarning() << "[Bench] consulta crua falhou:" << q.lastError().text();
    return lerTudo(q);
}

// As mesmas linhas da tela: todas as vendas com o imóvel e o comprador.
int listaCrua()
{
    return rodar(QStringLiteral(
        "SELECT v.*, i.identificacao, i.tipo, i.endereco, i.nr, g.nome, p.nome FROM vendas v "
        "LEFT JOIN imoveis i ON i.id = v.id_imovel LEFT JOIN grupos g ON g.id = i.id_grupo "
        "LEFT JOIN pessoas p ON p.id = v.id_comprador ORDER BY v.etapa IN ('concluida', "
        "'desistencia'), v.proposta_em DESC, v.id DESC"));
}

// Os lotes com a venda atual de cada um, crus: a mesma consulta, sem montar
// os registros nem ordenar.
int lotesCrus()
{
    return rodar(
        QStringLiteral(
            "WITH atual AS (SELECT id_imovel, id, etapa, id_comprador, ROW_NUMBER() OVER "
            "(PARTITION BY id_imovel ORDER BY CASE WHEN etapa = 'concluida' THEN 0 ELSE 1 "
            "END, id DESC) AS n FROM vendas WHERE etapa <> 'desistencia' AND id_imovel IN "
            "(SELECT id FROM imoveis i WHERE i.id_grupo = ? AND i.ativo = 1)) SELECT i.id, "
            "i.id_grupo, i.identificacao, i.area_terreno_m2, i.frente_m, "
            "i.caracteristicas, d.*, v.id, v.etapa, v.id_comprador FROM imoveis i LEFT "
            "JOIN lote_dados d ON d.id_imovel = i.id LEFT JOIN atual v ON v.id_imovel = "
            "i.id AND v.n = 1 WHERE i.id_grupo = ? AND i.ativo = 1"),
        {grupoLotes, grupoLotes});
}

// Refuses to measure unless the screen and the raw query both give 3,000 rows. The table is
// counted right after the filter changes, so this relies on the view filling itself before
// setCurrentIndex returns.
bool prepararTela(const Bench::Parametros&, QString* erro)
{
    if (!montar(erro))
        return false;
    tela = new VendasView;
    tela->findChild<QComboBox*>(QStringLiteral("filtroVendas"))->setCurrentIndex(3); // Todas
    const int linhas = tela->findChild<QTableWidget*>(QStringLiteral("tabelaVendas"))->rowCount();
    if (linhas != totalVendas || listaCrua() != totalVendas) {
        *erro = QStringLiteral("a tela mostra %1 vendas, a consulta crua %2")
                    .arg(linhas)
                    .arg(listaCrua());
        return false;
    }
    return true;
}

// Both sides must give 800 rows. In lotesCrus the `v.n = 1` condition keeps at most one sale per
// lot, so the join with the sales cannot multiply the lots.
bool prepararLotes(const Bench::Parametros&, QString* erro)
{
    if (!montar(erro))
        return false;
    const qsizetype n = Loteamentos::lotes(grupoLotes, OkExigido()).size();
    if (n != totalLotes || lotesCrus() != totalLotes) {
        *erro = QStringLiteral("lotes: %1, cru: %2").arg(n).arg(lotesCrus());
        return false;
    }
    return true;
}

// The order matters: the first DELETE finds its rows through imoveis, so with the properties gone
// first it would match nothing and leave the lot data behind. It clears what either lerPlanilha or
// inserirCru put in group 2.
void apagarPlanilha()
{
    QSqlQuery q;
    q.exec(QStringLiteral("DELETE FROM lote_dados WHERE id_imovel IN (SELECT id FROM imoveis WHERE "
                          "id_grupo = 2)"));
    q.exec(QStringLiteral("DELETE FROM imoveis WHERE id_grupo = 2"));
}

// Expects all 800 rows to be counted as new, so group 2 has to be empty when it starts.
void lerPlanilha()
{
    int novos = 0, atualizados = 0;
    QString mensagem;
    if (!Loteamentos::lerPlanilha(grupoPlanilha, planilha, 0, &novos, &atualizados, &mensagem)
        || novos != totalLotes)
        qWarning() << "[Bench] a planilha não leu tudo:" << novos << mensagem;
}

// O piso da planilha: as mesmas 800 linhas de imóvel e de lote, preparadas, numa transação.
void inserirCru()
{
    QSqlDatabase db = QSqlDatabase::database();
    // One transaction for the 1,600 inserts; without it each insert would be committed separately
    // and the floor would be far slower.
    db.transaction();
    QSqlQuery imovel, lote;
    imovel.prepare(
        QStringLiteral("INSERT INTO imoveis (id, id_grupo, tipo, identificacao, area_m2, "
                       "area_terreno_m2, frente_m, ativo) VALUES (?, 2, 'terreno', ?, ?, ?, "
                       "12, 1)"));
    lote.prepare(QStringLiteral("INSERT INTO lote_dados (id_imovel, quadra, lote, declividade_pct, "
                                "fundos_m, valor, situacao) VALUES (?, ?, ?, ?, 30, '95000.00', "
                                "'disponivel')"));
    for (int i = 0; i < totalLotes; ++i) {
        // Fixed ids from 900000 to 900799, clear of the lots created by montar. They repeat on
        // each call, so apagarPlanilha has to run between two calls.
        const qint64 id = 900000 + i;
        const QString quadra = QString(QChar(u'A' + i / 40));
        const QString numero = QString::number(i % 40 + 1);
        // Values bind by position, so the calls must follow the order of the placeholders. Once
        // executed, the next addBindValue starts again from the first one, which lets the same
        // prepared query serve every turn.
        imovel.addBindValue(id);
        imovel.addBindValue(QStringLiteral("Quadra %1 - Lote %2").arg(quadra, numero));
        // Same area as in the sheet: i = 45 gives 345.5, written there as 345,50.
        imovel.addBindValue(300.5 + i);
        imovel.addBindValue(300.5 + i);
        imovel.exec();
        lote.addBindValue(id);
        lote.addBindValue(quadra);
        lote.addBindValue(numero);
        lote.addBindValue(i % 15);
        lote.exec();
    }
    db.commit();
}

// Initialising this constant is what registers the four operations, in the order written; the &&
// stops at the first registration that returns false.
const bool registradas
    = Bench::registrar(
          {QStringLiteral("vendas: VendasView::atualizar (3.000 vendas, 15.000 anotações)"),
              prepararTela, [] { tela->atualizar(); }, listaCrua, {},
              [] {
                  // The view goes before the database is closed, and the pointer is cleared so
                  // that it does not dangle.
                  delete tela;
                  tela = nullptr;
                  EscritorioSintetico::fecharPadrao();
              },
              QStringLiteral("< 150 ms e até 5× a consulta crua")})
    && Bench::registrar({QStringLiteral("vendas: Loteamentos::lotes (800 lotes, 300 vendas)"),
        prepararLotes, [] { Loteamentos::lotes(grupoLotes, OkExigido()); }, lotesCrus, {},
        EscritorioSintetico::fecharPadrao, QStringLiteral("< 30 ms")})
    && Bench::registrar({QStringLiteral("vendas: Loteamentos::lotesSemVinculo (800 lotes)"),
        prepararLotes, [] { Loteamentos::lotesSemVinculo(grupoLotes, OkExigido()); }, lotesCrus, {},
        EscritorioSintetico::fecharPadrao, QStringLiteral("< 100 ms")})
    && Bench::registrar({QStringLiteral("vendas: Loteamentos::lerPlanilha (800 linhas)"),
        [](const Bench::Parametros&, QString* erro) { return montar(erro); }, lerPlanilha,
        inserirCru, apagarPlanilha, EscritorioSintetico::fecharPadrao,
        QStringLiteral("até 3× o laço de inserções")});

} // namespace
