// A lista da tela do loteamento: atualizarLotes de um loteamento de 800 lotes
// (300 com venda, 200 com interessado, metade marcados na planta) contra
// Loteamentos::lotes sozinho, que lê as mesmas 800 linhas.
#include "Bench.h"
#include "DbLocal.h"
#include "EscritorioSintetico.h"
#include "Loteamentos.h"
#include "LoteamentosView.h"
#include "OkExigido.h"

#include <QTableWidget>

namespace {

constexpr int totalLotes = 800;
constexpr qint64 grupo = 1;
constexpr qint64 primeiroLote = 10000;

// Set by preparar and deleted by the cleanup lambda. The measured lambda dereferences it, so it
// must run between the two.
LoteamentosView* tela = nullptr;

bool montar(QString* erro)
{
    if (!DbLocal::abrir(erro))
        return false;
    QList<QVariantList> c;
    c << QVariantList{QStringLiteral("INSERT INTO grupos (id, tipo, nome, cidade, ativo) VALUES "
                                     "(1, 'loteamento', 'Vale', 'Campinas', 1)")};
    for (int i = 1; i <= 200; ++i)
        c << QVariantList{QStringLiteral("INSERT INTO crm_interessados (id, nome) VALUES (?, ?)"),
            i, QStringLiteral("Interessado %1").arg(i)};
    for (int i = 0; i < totalLotes; ++i) {
        const qint64 id = primeiroLote + i;
        // Forty lots to a block, so 800 lots fill twenty blocks, A to T. For i = 401, 401 / 40 =
        // 10 gives block K and 401 % 40 + 1 = 2 gives lot 2.
        const QString quadra = QString(QChar(u'A' + i / 40));
        const QString lote = QString::number(i % 40 + 1);
        c << QVariantList{
            QStringLiteral("INSERT INTO imoveis (id, id_grupo, identificacao, tipo, "
                           "area_terreno_m2, ativo) VALUES (?, 1, ?, 'terreno', ?, 1)"),
            id, QStringLiteral("Quadra %1 - Lote %2").arg(quadra, lote), 300 + i % 50};
        // One lot in four has a person: i = 1, 5, 9 up to 797 map through i / 4 + 1 to ids 1 to
        // 200, exactly those inserted above. Raising totalLotes needs more people as well.
        const bool comPessoa = i % 4 == 1;
        c << QVariantList{
            QStringLiteral("INSERT INTO lote_dados (id_imovel, quadra, lote, valor, situacao, "
                           "reservado_ate, id_interessado, declividade_pct, mapa_x, mapa_y) "
                           "VALUES (?, ?, ?, 90000, ?, ?, ?, ?, ?, ?)"),
            id, quadra, lote,
            comPessoa
                ? QStringLiteral("reservado")
                : (i % 7 == 0 ? QStringLiteral("indisponivel") : QStringLiteral("disponivel")),
            comPessoa ? QStringLiteral("2099-01-01") : QString(), comPessoa ? i / 4 + 1 : 0,
            i % 3 == 0 ? QVariant() : QVariant(i % 20), i % 2 ? QVariant(0.5) : QVariant(),
            i % 2 ? QVariant(0.25) : QVariant()};
    }
    // Sales take the even offsets 2, 4 up to 598 + 2 = 600, while reserved lots sit on odd
    // offsets. So no lot has both a sale and a person, and the last sale still falls inside the
    // 800 lots.
    for (int i = 1; i <= 300; ++i)
        c << QVariantList{QStringLiteral("INSERT INTO vendas (id, id_imovel, id_comprador, valor, "
                                         "etapa, proposta_em) VALUES (?, ?, 0, '90000.00', ?, "
                                         "'2025-01-01')"),
            i, primeiroLote + (i - 1) * 2 + 2,
            i % 2 ? QStringLiteral("concluida") : QStringLiteral("sinal")};
    return EscritorioSintetico::executarEmTransacao(c, erro);
}

bool preparar(const Bench::Parametros&, QString* erro)
{
    if (!montar(erro))
        return false;
    tela = new LoteamentosView;
    tela->fixarLoteamento(grupo);
    // Both sides must yield all 800 lots, or the two times would not describe the same work.
    const int linhas = tela->findChild<QTableWidget*>(QStringLiteral("tabelaLotes"))->rowCount();
    const qsizetype lidos = Loteamentos::lotes(grupo, OkExigido()).size();
    if (linhas != totalLotes || lidos != totalLotes) {
        *erro = QStringLiteral("a tela mostra %1 lotes, Loteamentos::lotes %2")
                    .arg(linhas)
                    .arg(lidos);
        return false;
    }
    return true;
}

// Initialising this constant is what registers the bench. The id passed in is the lot i = 401,
// which is reserved and has a map position.
const bool registrada = Bench::registrar(
    {QStringLiteral("loteamentos: LoteamentosView::atualizarLotes (800 lotes, 300 vendas)"),
        preparar, [] { tela->atualizarLotes(primeiroLote + 401); },
        [] { Loteamentos::lotes(grupo, OkExigido()); }, {},
        [] {
            // The view goes before the database it was loaded from is closed.
            delete tela;
            tela = nullptr;
            EscritorioSintetico::fecharPadrao();
        },
        QStringLiteral("< 80 ms e até 3× Loteamentos::lotes")});

} // namespace
