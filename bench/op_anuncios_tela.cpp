/*
 * Measures the advert list screen over a large synthetic office: rebuilding the list, filtering it
 * by a search text and, on its own, building the template chooser. The two list measures share
 * preparar, which inserts the adverts, creates the widget and refuses to go on unless the table
 * cells equal the rows of a plain query, so the operation and its base are compared on equal
 * results. The widget and the plain rows are kept in namespace variables that preparar fills and
 * limpar empties, so the operations depend on preparar having succeeded.
 */
#include "Anuncios.h"
#include "AnunciosView.h"
#include "Bench.h"
#include "DbLocal.h"
#include "EscritorioSintetico.h"
#include "Imoveis.h"
#include "ModeloVitrineDialog.h"
#include "Sql.h"
#include "Transacao.h"

#include <QDebug>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableWidget>

// A tela dos anúncios num escritório grande: 3.000 anúncios de 10 fotos entre
// 8.000 imóveis. Refazer a lista contra uma consulta crua que traz as mesmas
// linhas (descrição, título, preço, fotos, locação); uma tecla da busca, que
// só filtra o que já foi lido; e o catálogo de 100 prévias do site.
namespace {

constexpr int kAnuncios = 3000;

std::unique_ptr<AnunciosView> tela;

// One row as the user sees it, so that query and table can be compared as plain values. lerCru and
// daTela both fill it by position, so a new or moved field has to change in both.
struct Linha
{
    qint64 id = 0;
    QString descricao, titulo, preco;
    int fotos = 0;
    bool alugado = false;
    bool operator==(const Linha&) const = default;
};
QList<Linha> linhasCruas;

// Uses the program's own text helpers, so its strings can be compared with the cells. A query that
// fails gives an empty list, which preparar turns down by its size.
QList<Linha> lerCru()
{
    QList<Linha> r;
    QSqlQuery q;
    q.setForwardOnly(true);
    // The photo count and the rented flag are subqueries, not joins, so an advert stays one row
    // whatever its number of photos or active contracts. The LEFT JOIN keeps properties without a
    // group.
    q.exec(QStringLiteral(
        "SELECT a.id_imovel, i.identificacao, i.tipo, i.endereco, i.nr, g.nome, a.titulo, "
        "a.negocio, a.valor_aluguel, a.valor_venda, (SELECT COUNT(*) FROM anuncio_fotos f WHERE "
        "f.id_imovel = a.id_imovel), EXISTS (SELECT 1 FROM contratos c JOIN contrato_pessoas cp "
        "ON cp.id_contrato = c.id AND cp.papel = 'locatario' WHERE c.id_imovel = a.id_imovel AND "
        "c.situacao = 'ativo') FROM anuncios a JOIN imoveis i ON i.id = a.id_imovel LEFT JOIN "
        "grupos g ON g.id = i.id_grupo ORDER BY a.alterado_em DESC, a.id_imovel"));
    while (q.next()) {
        Anuncios::Anuncio a;
        a.negocio = q.value(7).toString();
        // The column is in whole units and the Anuncio field in hundredths: 1200 becomes 120000
        // before textoPreco formats it.
        a.valor_aluguel = q.value(8).toLongLong() * 100;
        a.valor_venda = q.value(9).toLongLong() * 100;
        r.append({q.value(0).toLongLong(),
            Imoveis::montarDescricao(q.value(1).toString(), q.value(2).toString(),
                q.value(3).toString(), q.value(4).toString(), q.value(5).toString()),
            q.value(6).toString(), Anuncios::textoPreco(a), q.value(10).toInt(),
            q.value(11).toBool()});
    }
    return r;
}

// As linhas que a tela mostra, lidas das células.
QList<Linha> daTela()
{
    // rowCount() also counts hidden rows, so the search check in preparar passes only if the view
    // takes the other rows out of the table.
    auto* lista = tela->findChild<QTableWidget*>(QStringLiteral("lista"));
    QList<Linha> r;
    for (int i = 0; i < lista->rowCount(); ++i)
        r.append({lista->item(i, 0)->data(Qt::UserRole).toLongLong(), lista->item(i, 0)->text(),
            lista->item(i, 1)->text(), lista->item(i, 2)->text(), lista->item(i, 3)->text().toInt(),
            lista->item(i, 4)->text() == QLatin1String("Alugado")});
    return r;
}

// Serves both as the expected result of the search check and as the base of the search measure. It
// keeps the order of linhasCruas, which the comparison needs.
QList<Linha> filtrar(const QString& busca)
{
    QList<Linha> r;
    for (const Linha& l : std::as_const(linhasCruas))
        if (l.descricao.contains(busca, Qt::CaseInsensitive)
            || l.titulo.contains(busca, Qt::CaseInsensitive))
            r.append(l);
    return r;
}

bool preparar(const Bench::Parametros& p, QString* erro)
{
    if (!EscritorioSintetico::abrirEMontar(p, erro))
        return false;
    Transacao t;
    QSqlQuery a, f;
    a.prepare(QStringLiteral(
        "INSERT INTO anuncios (id_imovel, situacao, titulo, tipo, finalidade, negocio, "
        "valor_aluguel, valor_venda, alterado_em, situacao_servidor) SELECT id, ?, ?, "
        "'apartamento', 'residencial', ?, ?, ?, ?, 'no_ar' FROM imoveis ORDER BY id LIMIT 1 "
        "OFFSET ?"));
    f.prepare(QStringLiteral("INSERT INTO anuncio_fotos (id_imovel, id, ordem, capa, criado_em) "
                             "SELECT id, ?, ?, ?, '2026-01-01' FROM imoveis ORDER BY id LIMIT 1 "
                             "OFFSET ?"));
    // Um em cada três entre os primeiros imóveis (que têm os contratos): alugados e vagos.
    for (int i = 0; i < kAnuncios; ++i) {
        // Spreads the adverts over the properties in integer steps. With 8,000 properties, i = 1
        // gives 8000 / 3000 = 2 and i = 2999 gives 7997, so no property is picked twice. An offset
        // past the last property inserts nothing without an error; the row count check further
        // down catches that.
        const int deslocamento = i * 8000 / kAnuncios * p.imoveis / 8000;
        // Bound in the order of the placeholders. The zero-padded number in alterado_em makes text
        // order equal numeric order, so the newest-first list starts at i = 2999 and has no ties.
        for (const QVariant& v : {QVariant(i % 4 == 0 ? "rascunho" : "publicado"),
                 QVariant(QStringLiteral("Apartamento %1 no bairro").arg(i)),
                 QVariant(i % 5 == 0 ? "aluguel_venda" : "aluguel"), QVariant(1200 + i % 900),
                 QVariant(300000 + i),
                 QVariant(QStringLiteral("2026-01-01 %1").arg(i, 6, 10, QLatin1Char('0'))),
                 QVariant(deslocamento)})
            a.addBindValue(v);
        if (!a.exec()) {
            *erro = Sql::textoDoErro(a);
            return false;
        }
        for (int k = 0; k < 10; ++k) {
            // Since k stays below 10, i * 10 + k is unique across all adverts: i = 12 and k = 3
            // give 123, stored as 7b padded to 16 hex digits.
            f.addBindValue(QStringLiteral("%1").arg(i * 10 + k, 16, 16, QLatin1Char('0')));
            f.addBindValue(k + 1);
            f.addBindValue(k == 0 ? 1 : 0);
            f.addBindValue(deslocamento);
            if (!f.exec()) {
                *erro = Sql::textoDoErro(f);
                return false;
            }
        }
    }
    if (!t.confirmar()) {
        *erro = t.erro();
        return false;
    }
    tela = std::make_unique<AnunciosView>(nullptr);
    linhasCruas = lerCru();
    if (linhasCruas.size() != kAnuncios || daTela() != linhasCruas) {
        *erro = QStringLiteral("a lista da tela não tem as linhas da consulta crua (%1 e %2)")
                    .arg(daTela().size())
                    .arg(linhasCruas.size());
        return false;
    }
    auto* busca = tela->findChild<QLineEdit*>(QStringLiteral("busca"));
    // Matches the titles numbered 12, 120 to 129 and 1200 to 1299, 111 in all. The rows are copied
    // before the box is cleared, which leaves the screen on the full list.
    busca->setText(QStringLiteral("apartamento 12"));
    const QList<Linha> filtradas = daTela();
    busca->clear();
    if (filtradas.isEmpty() || filtradas != filtrar(QStringLiteral("apartamento 12"))) {
        *erro = QStringLiteral("a busca da tela não deu as linhas filtradas (%1 e %2)")
                    .arg(filtradas.size())
                    .arg(filtrar(QStringLiteral("apartamento 12")).size());
        return false;
    }
    return true;
}

void limpar()
{
    // The view goes first, while the connection it reads from is still open.
    tela.reset();
    linhasCruas.clear();
    EscritorioSintetico::fecharPadrao();
}

const bool lista = Bench::registrar({
    QStringLiteral("anúncios: refazer a lista de 3.000 anúncios de 10 fotos"),
    preparar,
    [] { tela->atualizar(); },
    [] { linhasCruas = lerCru(); },
    {},
    limpar,
    QStringLiteral("abaixo de 200 ms e até 5× a consulta crua das mesmas linhas"),
});

const bool busca = Bench::registrar({
    QStringLiteral("anúncios: uma tecla na busca da lista de 3.000"),
    preparar,
    [] {
        // QLineEdit emits textChanged only when the text differs, so the box has to be cleared
        // between runs or the next setText would filter nothing.
        tela->findChild<QLineEdit*>(QStringLiteral("busca"))
            ->setText(QStringLiteral("apartamento 12"));
    },
    [] { filtrar(QStringLiteral("apartamento 12")); },
    [] { tela->findChild<QLineEdit*>(QStringLiteral("busca"))->clear(); },
    limpar,
    QStringLiteral("abaixo de 50 ms, as mesmas linhas na mesma ordem"),
});

// The dialog is built and destroyed without being shown, so this times construction alone. It
// needs an open database but no adverts.
const bool catalogo = Bench::registrar({
    QStringLiteral("anúncios: abrir a escolha do modelo com 100 prévias"),
    [](const Bench::Parametros&, QString* erro) { return DbLocal::abrir(erro); },
    [] { ModeloVitrineDialog d(nullptr, QStringLiteral("classico")); },
    {},
    {},
    [] { EscritorioSintetico::fecharPadrao(); },
    QStringLiteral("abaixo de 300 ms"),
});

} // namespace
