// A lista da tela dos anúncios: as linhas lidas de uma vez e os textos de cada uma.
#include "Anuncios.h"

#include "Dinheiro.h"
#include "Imoveis.h"
#include "Sql.h"

#include <QLocale>
#include <QSqlQuery>
#include <QVariant>

#include <cmath>

namespace Anuncios {

// Any value other than disponivel counts as rented, so locacao must be filled first, as
// linhasDaLista does.
bool LinhaDaLista::alugado() const
{
    return locacao != Imoveis::disponivel;
}

// Joins three reads, the ads, the descriptions and the rentals, instead of querying once per row.
// ok turns true only at the end, and a failure in any read returns an empty list, so an empty list
// with ok true really means no ads.
QList<LinhaDaLista> linhasDaLista(bool* ok, QString* erro)
{
    if (ok)
        *ok = false;
    QList<LinhaDaLista> r;
    QSqlQuery q;
    q.setForwardOnly(true);
    // The inner join leaves out ads whose property row no longer exists. The latest change comes
    // first, and the id settles ties so the order stays stable.
    if (!Sql::executar(q,
            QStringLiteral(
                "SELECT a.id_imovel, a.situacao, a.titulo, a.codigo, a.url, "
                "a.situacao_servidor, a.no_portal, a.alterado_em, a.enviado_em, a.negocio, "
                "a.valor_aluguel, a.valor_venda, (SELECT COUNT(*) FROM anuncio_fotos f WHERE "
                "f.id_imovel = a.id_imovel) FROM anuncios a JOIN imoveis i ON i.id = a.id_imovel "
                "ORDER BY a.alterado_em DESC, a.id_imovel"),
            {}, erro))
        return r;
    QList<qint64> ids;
    while (q.next()) {
        LinhaDaLista l;
        Anuncio& a = l.anuncio;
        a.existe = true;
        a.idImovel = q.value(0).toLongLong();
        a.situacao = q.value(1).toString();
        a.titulo = q.value(2).toString();
        a.codigo = q.value(3).toString();
        a.url = q.value(4).toString();
        a.situacao_servidor = q.value(5).toString();
        a.no_portal = q.value(6).toInt() != 0;
        a.alterado_em = q.value(7).toString();
        a.enviado_em = q.value(8).toString();
        a.negocio = q.value(9).toString();
        // A NULL or empty negocio is read as a rental ad.
        if (a.negocio.isEmpty())
            a.negocio = QStringLiteral("aluguel");
        a.valor_aluguel = Dinheiro::deSql(q.value(10));
        a.valor_venda = Dinheiro::deSql(q.value(11));
        l.fotos = q.value(12).toInt();
        // a refers to the inside of l, so the id must be taken before l is moved into the list.
        ids.append(a.idImovel);
        r.append(std::move(l));
    }
    bool leu = false;
    const QHash<qint64, QString> descricoes = Imoveis::descricoes(ids, &leu);
    // Imoveis::descricoes is not given erro, so the message is set here; the rentals read below
    // receives erro directly.
    if (!leu) {
        if (erro)
            *erro = QStringLiteral("Não consegui ler a descrição dos imóveis.");
        return {};
    }
    const QHash<qint64, QString> alugados = Imoveis::locacoes(&leu, erro);
    if (!leu)
        return {};
    for (LinhaDaLista& l : r) {
        l.descricao = descricoes.value(l.anuncio.idImovel);
        // A property absent from the rentals map falls back to disponivel, which makes alugado()
        // false.
        l.locacao = alugados.value(l.anuncio.idImovel, Imoveis::disponivel);
    }
    if (ok)
        *ok = true;
    return r;
}

// An empty search matches every row. Otherwise the text must appear, ignoring case, in the
// description, title or code; spaces in busca are not trimmed.
bool casaComBusca(const LinhaDaLista& linha, const QString& busca)
{
    if (busca.isEmpty())
        return true;
    return linha.descricao.contains(busca, Qt::CaseInsensitive)
        || linha.anuncio.titulo.contains(busca, Qt::CaseInsensitive)
        || linha.anuncio.codigo.contains(busca, Qt::CaseInsensitive);
}

// This is a text comparison, so both stamps must share a format that sorts by time. Equal stamps
// count as unchanged, and an empty enviado_em makes any filled alterado_em count as changed.
bool mudouDepoisDeEnviado(const Anuncio& a)
{
    return a.alterado_em > a.enviado_em;
}

// Returns the text and its colour, empty for a draft. The order of the tests is the priority: a
// paused ad that the team also withdrew shows as withdrawn, and one both changed and rented shows
// only the request to update.
QPair<QString, QString> situacaoNaLista(const Anuncio& a, bool alugado)
{
    const QString amarelo = QStringLiteral("#b08900");
    if (a.situacao == QLatin1String("rascunho"))
        return {QStringLiteral("Rascunho (só aqui)"), QString()};
    if (a.situacao_servidor == QLatin1String("retirado_equipe"))
        return {QStringLiteral("Retirado pela equipe"), QStringLiteral("#d64545")};
    if (a.situacao == QLatin1String("pausado"))
        return {QStringLiteral("Pausado"), amarelo};
    const QString base = a.no_portal ? QStringLiteral("No ar · vitrine e portal")
                                     : QStringLiteral("No ar · vitrine");
    if (mudouDepoisDeEnviado(a))
        return {base + QStringLiteral(" · mudou, atualize"), amarelo};
    if (alugado)
        return {base + QStringLiteral(" · já alugado!"), amarelo};
    return {base, QStringLiteral("#2f9e44")};
}

} // namespace Anuncios

namespace Anuncios {

namespace {

// Blank pieces are not counted, so "a, ,b," gives 2 and an empty string gives 0.
int contarItens(const QString& lista)
{
    int n = 0;
    for (const QString& item : lista.split(QLatin1Char(',')))
        if (!item.trimmed().isEmpty())
            ++n;
    return n;
}

} // namespace

// ok is written unconditionally and must point to a bool; erro may be null. A missing property is
// not an error: ok stays true and the list is empty.
QStringList resumoDoCadastro(qint64 idImovel, bool* ok, QString* erro)
{
    QSqlQuery q;
    QString e;
    *ok = Sql::executar(q,
        QStringLiteral("SELECT salas, area_total_m2, area_terreno_m2, situacao_obra, "
                       "obra_pct, aceita, caracteristicas, latitude FROM imoveis WHERE id = ?"),
        {idImovel}, &e);
    if (!*ok) {
        qWarning().noquote() << "[Anuncios] o cadastro do imóvel" << idImovel
                             << "não foi lido:" << e;
        if (erro)
            *erro = e;
        return {};
    }
    if (!q.next())
        return {};
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    QStringList partes;
    // NULL columns convert to 0, so the tests for values above zero also leave out fields nobody
    // filled in.
    if (const int salas = q.value(0).toInt(); salas > 0)
        partes << QStringLiteral("%1 sala(s)").arg(salas);
    if (const double total = q.value(1).toDouble(); total > 0)
        partes << QStringLiteral("área total %1 m²").arg(br.toString(total, 'f', 0));
    if (const double terreno = q.value(2).toDouble(); terreno > 0)
        partes << QStringLiteral("terreno %1 m²").arg(br.toString(terreno, 'f', 0));
    const QString obra = q.value(3).toString();
    // The stored code is matched against the known list and its label is shown in lower case; an
    // unknown or empty code adds nothing. Only em_obra carries a percentage, so obra_pct 40
    // appends " (40%)".
    for (const Par& p : Imoveis::situacoesObra())
        if (!p.first.isEmpty() && p.first == obra) {
            QString texto = p.second.toLower();
            if (obra == QLatin1String("em_obra"))
                texto += QStringLiteral(" (%1%)").arg(q.value(4).toInt());
            partes << texto;
        }
    if (const int formas = contarItens(q.value(5).toString()); formas > 0)
        partes << QStringLiteral("aceita %1 forma(s) de pagamento").arg(formas);
    if (const int n = contarItens(q.value(6).toString()); n > 0)
        partes << QStringLiteral("%1 característica(s)").arg(n);
    // A NULL latitude converts to 0.0, so a value within the tolerance of zero counts as no
    // location. The absolute value lets southern, negative latitudes through.
    if (std::abs(q.value(7).toDouble()) > 1e-12)
        partes << QStringLiteral("mapa");
    return partes;
}

} // namespace Anuncios
