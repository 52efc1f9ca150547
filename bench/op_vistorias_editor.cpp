/*
 * Measures how long the inspection editor takes to rebuild the table of one room, against a floor
 * that reads the same rows with plain SQL. montar fills a local database with a contract, an entry
 * inspection and its items, derives the exit inspection from it and leaves an editor open on the
 * first room. refazer and refazerCru then work on that shared state, so both need montar to have
 * succeeded. fechar drops the editor and the database, and the constant at the end hands all the
 * steps to Bench.
 */
#include "Bench.h"
#include "DbLocal.h"
#include "EscritorioSintetico.h"
#include "OkExigido.h"
#include "Sql.h"
#include "VistoriaDialog.h"
#include "Vistorias.h"

#include <QDebug>
#include <QSqlQuery>
#include <QTableWidget>
#include <memory>

// O editor de uma saída refazendo a tabela de um cômodo de 40 itens (com a
// coluna da entrada) contra as mesmas linhas lidas cruas: os itens do cômodo e
// os estados da entrada, cada um numa consulta.
namespace {

constexpr qint64 kContrato = 8;
constexpr int kItens = 40;
qint64 g_entrada = 0, g_saida = 0;
std::unique_ptr<VistoriaDialog> g_editor;

// Inserts go from parent to child: property, contract, inspection, room, items. Any failure
// returns false at once.
bool montar(QString* erro)
{
    if (!DbLocal::abrir(erro))
        return false;
    if (!Sql::executar(
            QStringLiteral("INSERT INTO imoveis (id, tipo) VALUES (80, 'casa')"), {}, erro))
        return false;
    if (!Sql::executar(QStringLiteral("INSERT INTO contratos (id, id_imovel) VALUES (?, 80)"),
            {kContrato}, erro))
        return false;
    if (!Sql::executar(
            QStringLiteral("INSERT INTO vistorias (id, id_contrato, tipo, data) VALUES (1, ?, "
                           "'entrada', '2024-01-01')"),
            {kContrato}, erro))
        return false;
    // Must match the id written literally in the INSERT above.
    g_entrada = 1;
    const qint64 idc = Vistorias::adicionarComodo(g_entrada, QStringLiteral("Sala"), false);
    for (int i = 0; i < kItens; ++i) {
        // Every third item starts as "regular": i = 0, 3, ... 39 gives 14 of them, and the other
        // 26 are "bom".
        Vistorias::Item it{Vistorias::adicionarItem(idc, QStringLiteral("Item %1").arg(i + 1)),
            QStringLiteral("Item %1").arg(i + 1),
            i % 3 ? QStringLiteral("bom") : QStringLiteral("regular"), QStringLiteral("ok"), 0};
        if (!Vistorias::salvarItem(it)) {
            *erro = QStringLiteral("o item da entrada não entrou");
            return false;
        }
    }
    g_saida = Vistorias::criar(kContrato, QStringLiteral("saida"), erro);
    if (g_saida <= 0)
        return false;
    g_editor = std::make_unique<VistoriaDialog>(nullptr, g_saida);
    g_editor->preencherComodos(Vistorias::comodos(g_saida, OkExigido(), nullptr).value(0).id);
    auto* tabela = g_editor->findChild<QTableWidget*>(QStringLiteral("itens"));
    // Proves the scenario before anything is timed: a missing table, a row count other than 40 or
    // a column count other than 5 stops the benchmark.
    if (!tabela || tabela->rowCount() != kItens || tabela->columnCount() != 5) {
        *erro = QStringLiteral("o editor não mostrou os %1 itens com a entrada").arg(kItens);
        return false;
    }
    return true;
}

void refazer()
{
    g_editor->preencherItens();
}

// O piso: os itens do cômodo e os estados da entrada, as mesmas linhas.
void refazerCru()
{
    // Asks the editor for its current room, so the floor reads the same items as refazer.
    const qint64 idc = g_editor->comodoAtual();
    qint64 soma = 0;
    QSqlQuery q;
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT id, nome, estado, observacao, valor_reparo FROM "
                             "vistoria_itens WHERE id_comodo = ? ORDER BY ordem, id"));
    q.addBindValue(idc);
    if (q.exec())
        while (q.next())
            soma += q.value(0).toLongLong() + q.value(1).toString().size();
    QSqlQuery b;
    b.setForwardOnly(true);
    b.prepare(QStringLiteral("SELECT c.nome, i.nome, i.estado FROM vistoria_itens i JOIN "
                             "vistoria_comodos c ON c.id = i.id_comodo WHERE c.id_vistoria = ?"));
    b.addBindValue(g_entrada);
    if (b.exec())
        while (b.next())
            soma += b.value(2).toString().size();
    // Item ids and name lengths go into the sum, so zero means no item was read and the floor
    // would be meaningless.
    if (soma == 0)
        qWarning() << "[Bench] o piso do editor não leu nada";
}

void fechar()
{
    // The editor goes first, while the database it was opened on is still there.
    g_editor.reset();
    EscritorioSintetico::fecharPadrao();
}

const bool registrado = Bench::registrar({
    QStringLiteral("vistorias: refazer no editor um cômodo de 40 itens da saída"),
    [](const Bench::Parametros&, QString* erro) { return montar(erro); },
    refazer,
    refazerCru,
    {},
    fechar,
    QStringLiteral("< 30 ms (os estados da entrada numa consulta por cômodo)"),
});

} // namespace
