// A vistoria nova: os cômodos do imóvel ou a cópia da base, e os itens que
// pioraram em relação à base.
#include "DbLocal.h"
#include "Dinheiro.h"
#include "Imoveis.h"
#include "Relogio.h"
#include "Sql.h"
#include "Transacao.h"
#include "Vistorias.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace Vistorias {

namespace {

// Items are found by room name and item name because each inspection has its own rows and ids. The
// three placeholders are, in order, the inspection, the room and the item.
const char* const estadoNaBase
    = "SELECT i.estado FROM vistoria_itens i JOIN vistoria_comodos c ON c.id = i.id_comodo "
      "WHERE c.id_vistoria = ? AND c.nome = ? AND i.nome = ? LIMIT 1";

// Os cômodos padrão pelo tipo e pelas contagens do imóvel.
QStringList comodosDoImovel(qint64 idImovel, bool* ok)
{
    // A failed read returns an empty list with `ok` false, while a property that is not found
    // still gets two basic rooms; the caller must look at `ok` and not at the list. The names
    // chosen here also matter later: itensPadrao picks the items by how the name begins.
    const auto l = Sql::linhas(
        QStringLiteral("SELECT tipo, quartos, suites, banheiros, vagas FROM imoveis WHERE id = ?"),
        {idImovel}, ok);
    if (!*ok)
        return {};
    if (l.isEmpty())
        return {QStringLiteral("Sala"), QStringLiteral("Banheiro")};
    const QString base = Imoveis::tipoBase(l.first().value(0).toString());
    const int quartos = l.first().value(1).toInt();
    const int suites = l.first().value(2).toInt();
    const int banheiros = l.first().value(3).toInt();
    const int vagas = l.first().value(4).toInt();
    // At least one bathroom, even when the property has the count blank or zero. Only the
    // commercial types below use this list; homes work out their own, since suites take part of
    // the count.
    const QStringList bs = numerados(QStringLiteral("Banheiro"), qMax(banheiros, 1));
    if (base == QLatin1String("terreno"))
        return {QStringLiteral("Terreno")};
    if (base == QLatin1String("vaga"))
        return {QStringLiteral("Vaga de garagem")};
    if (base == QLatin1String("barracao"))
        return QStringList{QStringLiteral("Galpão"), QStringLiteral("Escritório")} + bs
            + QStringList{QStringLiteral("Área externa")};
    if (base == QLatin1String("loja"))
        return QStringList{QStringLiteral("Salão")} + bs + QStringList{QStringLiteral("Depósito")};
    if (base == QLatin1String("sala"))
        return QStringList{QStringLiteral("Sala")} + bs + QStringList{QStringLiteral("Copa")};
    // From here on it is a home, and also any type not handled above. A house with 3 bedrooms, 1
    // suite, 2 bathrooms and 1 parking space gets living room, kitchen, 3 bedrooms, the suite
    // bathroom, 1 other bathroom, service area, garage and outdoor area.
    QStringList r{QStringLiteral("Sala"), QStringLiteral("Cozinha")};
    r += numerados(QStringLiteral("Quarto"), qMax(quartos, 1));
    if (suites == 1)
        r << QStringLiteral("Banheiro da suíte");
    // The suite bathrooms are numbered only when there are two or more; the `suites >= 2` in the
    // condition keeps the loop from repeating the single one added above.
    for (int i = 1; suites >= 2 && i <= suites; ++i)
        r << QStringLiteral("Banheiro da suíte %1").arg(i);
    // The bathroom count includes those of the suites, so they are taken off here: 3 bathrooms
    // with 2 suites leave 1. With 2 and 2 the result would be 0, and the minimum still keeps one.
    r += numerados(QStringLiteral("Banheiro"), qMax(banheiros - suites, 1));
    r << QStringLiteral("Área de serviço");
    if (vagas > 0)
        r << QStringLiteral("Garagem");
    if (base == QLatin1String("casa"))
        r << QStringLiteral("Área externa");
    return r;
}

// Devolve o erro do banco (ou o texto dado) e deixa a transação para o destrutor.
qint64 falhar(QString* erro, const QString& texto)
{
    // Returns 0, the failure value of criar, so that each error exit there is a single `return
    // falhar(...)`. An empty text from the database becomes a generic one, so the user never gets
    // a blank message.
    if (erro)
        *erro = texto.isEmpty() ? QStringLiteral("O banco recusou a gravação da vistoria.") : texto;
    return 0;
}

} // namespace

// The choice goes by the beginning of the name, ignoring case, so "Banheiro 2" and "Banheiro da
// suíte" get the same items. A name that matches no prefix, such as "Quarto 1" or "Depósito", gets
// the basic list. A new kind of room in comodosDoImovel needs a prefix here only if the basic
// items do not suit it.
QStringList itensPadrao(const QString& nomeComodo)
{
    const QString n = nomeComodo.toLower();
    const QStringList basicos
        = {QStringLiteral("Piso"), QStringLiteral("Paredes e pintura"), QStringLiteral("Teto"),
            QStringLiteral("Portas e fechaduras"), QStringLiteral("Janelas e vidros"),
            QStringLiteral("Tomadas e interruptores"), QStringLiteral("Iluminação")};
    // The prefixes have accents and the source is UTF-8, hence fromUtf8; read as Latin-1, "área"
    // and "galpão" would never match.
    const auto comeca
        = [&n](const char* prefixo) { return n.startsWith(QString::fromUtf8(prefixo)); };
    if (comeca("cozinha") || comeca("copa"))
        return basicos
            + QStringList{QStringLiteral("Pia e torneira"), QStringLiteral("Armários"),
                QStringLiteral("Azulejos")};
    if (comeca("banheiro"))
        return basicos
            + QStringList{QStringLiteral("Vaso sanitário"), QStringLiteral("Pia e torneira"),
                QStringLiteral("Box"), QStringLiteral("Chuveiro"), QStringLiteral("Azulejos"),
                QStringLiteral("Espelho e acessórios")};
    if (comeca("área de serviço"))
        return basicos
            + QStringList{QStringLiteral("Tanque e torneira"), QStringLiteral("Azulejos")};
    // From here on the lists replace the basic one instead of extending it: these places have no
    // windows or ceiling to inspect as a room does.
    if (comeca("garagem") || comeca("vaga"))
        return {QStringLiteral("Piso"), QStringLiteral("Portão"), QStringLiteral("Iluminação")};
    if (comeca("área externa") || comeca("terreno"))
        return {QStringLiteral("Muros e cercas"), QStringLiteral("Portão"),
            QStringLiteral("Calçada"), QStringLiteral("Jardim / gramado"),
            QStringLiteral("Iluminação")};
    if (comeca("galpão"))
        return {QStringLiteral("Piso"), QStringLiteral("Paredes"),
            QStringLiteral("Cobertura / telhado"), QStringLiteral("Portões"),
            QStringLiteral("Instalação elétrica"), QStringLiteral("Iluminação")};
    return basicos;
}

// Also called by criar, inside its transaction. Every early return leaves before `confirmar`, so a
// failed item takes back the room and the items already added.
qint64 adicionarComodo(qint64 idVistoria, const QString& nome, bool comItens)
{
    // Um SAVEPOINT: o cômodo entra com todos os itens ou não entra.
    Transacao t(Transacao::Aninhada);
    if (!t.aberta())
        return 0;
    bool ok = false;
    // One past the highest position, so the room goes to the end; in an inspection with no rooms,
    // COALESCE turns the NULL of MAX into 0 and the first one gets 1.
    qint64 ordem = Sql::valor(QStringLiteral("SELECT COALESCE(MAX(ordem), 0) + 1 FROM "
                                             "vistoria_comodos WHERE id_vistoria = ?"),
        {idVistoria}, &ok)
                       .toLongLong();
    if (!ok || ordem < 1)
        ordem = 1;
    const qint64 id = DbLocal::novoId(QStringLiteral("vistoria_comodos"));
    if (id <= 0
        || !Sql::executar(QStringLiteral("INSERT INTO vistoria_comodos (id, id_vistoria, ordem, "
                                         "nome) VALUES (?, ?, ?, ?)"),
            {id, idVistoria, ordem, nome.trimmed()}))
        return 0;
    if (comItens)
        for (const QString& item : itensPadrao(nome))
            if (adicionarItem(id, item) == 0)
                return 0;
    // The id is handed out only after the confirmation; before that the room could still be
    // undone.
    return t.confirmar() ? id : 0;
}

// Everything happens in one transaction: choose the base, insert the header, then fill the rooms,
// either copied from the base or created from the property. Any failure returns through falhar
// without confirming, so no inspection is left with only part of its rooms.
qint64 criar(qint64 idContrato, const QString& tipo, QString* erro)
{
    Transacao t(Transacao::Imediata);
    if (!t.aberta())
        return falhar(erro, t.erro());
    QString e;
    bool ok = true;
    qint64 base = 0;
    if (tipo == QLatin1String("saida")) {
        // An entry inspection wins over any other type, even a newer one: with an entry from 2022
        // and an exit from 2024, the base is the entry. Only then do the date and the id decide.
        // The search must come before the INSERT below, or the new inspection could be chosen as
        // its own base.
        base = Sql::valor(QStringLiteral("SELECT id FROM vistorias WHERE id_contrato = ? ORDER BY "
                                         "(tipo = 'entrada') DESC, data DESC, id DESC LIMIT 1"),
            {idContrato}, &ok, &e)
                   .toLongLong();
        if (!ok)
            return falhar(erro, e);
    }
    const qint64 id = DbLocal::novoId(QStringLiteral("vistorias"), &e);
    if (id <= 0)
        return falhar(erro, e);
    // The header goes in before the rooms, which refer to its id. `base` is stored as 0 when there
    // is none, and the comparison reads that as having nothing to compare with.
    if (!Sql::executar(
            QStringLiteral("INSERT INTO vistorias (id, id_contrato, tipo, data, id_base, "
                           "criado_em) VALUES (?, ?, ?, ?, ?, ?)"),
            {id, idContrato, tipo, Relogio::hoje().toString(QStringLiteral("yyyy-MM-dd")), base,
                Relogio::agoraTexto()},
            &e))
        return falhar(erro, e);

    // An exit inspection in a contract with no earlier inspection also has base 0 and goes to the
    // other branch, starting from the rooms of the property.
    if (base > 0) {
        // A cópia da base: nomes, estados e observações; reparo, fotos e o
        // cabeçalho começam de novo. Os cômodos e os itens numa leitura, e cada
        // linha nova num comando guardado, já com o estado e a observação.
        struct Linha
        {
            qint64 comodo = 0;
            QString nomeComodo;
            // Tells a room without items (the LEFT JOIN brings its item columns as NULL) from an
            // item whose texts are merely empty.
            bool temItem = false;
            QString nome, estado, observacao;
        };
        QList<Linha> linhas;
        // The LEFT JOIN keeps rooms that have no items; an inner join would lose them in the copy.
        // The rows are all gathered first, and the inserts start only when the read is over.
        if (!Sql::percorrerPreparado(
                QStringLiteral("SELECT c.id, c.nome, i.id IS NOT NULL, i.nome, i.estado, "
                               "i.observacao FROM vistoria_comodos c LEFT JOIN vistoria_itens i "
                               "ON i.id_comodo = c.id WHERE c.id_vistoria = ? ORDER BY c.ordem, "
                               "c.id, i.ordem, i.id"),
                {base},
                [&linhas](const QSqlQuery& q) {
                    linhas.append(
                        {q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toBool(),
                            q.value(3).toString(), q.value(4).toString(), q.value(5).toString()});
                },
                &e))
            return falhar(erro, e);
        qint64 anterior = 0, idComodo = 0;
        int ordemComodo = 0, ordemItem = 0;
        for (const Linha& l : linhas) {
            // The rows are sorted by room, so a new id means a new room. `ordemComodo == 0` covers
            // the first row without depending on the initial value of `anterior`. Rows (10, Piso),
            // (10, Teto), (11, no item) become room 1 with items 1 and 2, and room 2 with none.
            if (ordemComodo == 0 || l.comodo != anterior) {
                anterior = l.comodo;
                // Positions are counted again from 1 in each room, so gaps left in the base by
                // deleted items are not copied.
                ordemItem = 0;
                idComodo = DbLocal::novoId(QStringLiteral("vistoria_comodos"), &e);
                if (idComodo <= 0
                    || !Sql::executarPreparado(
                        QStringLiteral("INSERT INTO vistoria_comodos (id, id_vistoria, ordem, "
                                       "nome) VALUES (?, ?, ?, ?)"),
                        {idComodo, id, ++ordemComodo, l.nomeComodo.trimmed()}, &e))
                    return falhar(erro,
                        QStringLiteral("Não consegui copiar o cômodo \"%1\".").arg(l.nomeComodo));
            }
            // The room itself is already in by this point; only the item is skipped.
            if (!l.temItem)
                continue;
            const qint64 idItem = DbLocal::novoId(QStringLiteral("vistoria_itens"), &e);
            if (idItem <= 0
                || !Sql::executarPreparado(
                    QStringLiteral("INSERT INTO vistoria_itens (id, id_comodo, ordem, nome, "
                                   "estado, observacao) VALUES (?, ?, ?, ?, ?, ?)"),
                    {idItem, idComodo, ++ordemItem, l.nome.trimmed(), l.estado,
                        l.observacao.trimmed()},
                    &e))
                return falhar(erro,
                    QStringLiteral("Não consegui copiar o item \"%1\" de \"%2\": %3")
                        .arg(l.nome, l.nomeComodo, e));
        }
    } else {
        // Two separate reads can fail here, the contract's property and the property's data, and
        // each has its own flag. Either failure stops the creation, since an empty list of names
        // would otherwise pass for an inspection without rooms.
        bool imovelLido = false;
        const qint64 idImovel = imovelDoContrato(idContrato, &imovelLido);
        const QStringList nomes = imovelLido ? comodosDoImovel(idImovel, &ok) : QStringList();
        if (!imovelLido || !ok)
            return falhar(erro, QStringLiteral("Não consegui ler o imóvel do contrato."));
        // adicionarComodo opens its own nested transaction, and its failure ends this one too: the
        // rooms already created go with it.
        for (const QString& n : nomes)
            if (adicionarComodo(id, n, true) == 0)
                return falhar(erro, QStringLiteral("Não consegui criar o cômodo \"%1\".").arg(n));
    }
    if (!t.confirmar())
        return falhar(erro, t.erro());
    return id;
}

// Without a base the answer is empty and `ok` true. `ok` is written without a test, so it must not
// be null.
QHash<QPair<QString, QString>, QString> estadosNaBase(qint64 idBase, bool* ok, QString* erro)
{
    QHash<QPair<QString, QString>, QString> r;
    *ok = true;
    if (idBase <= 0)
        return r;
    *ok = percorrer(
        QStringLiteral("SELECT c.nome, i.nome, i.estado FROM vistoria_itens i JOIN "
                       "vistoria_comodos c ON c.id = i.id_comodo WHERE c.id_vistoria = ? "
                       "ORDER BY c.ordem, c.id, i.ordem, i.id"),
        idBase, QStringLiteral("os itens da vistoria de entrada"),
        [&r](const QSqlQuery& q) {
            // The pair of names is the key, and the match is exact: an item or room renamed in
            // only one of the inspections is no longer found. When a pair repeats, the ORDER BY
            // makes the first in display order the one that stays.
            const QPair<QString, QString> chave{q.value(0).toString(), q.value(1).toString()};
            if (!r.contains(chave))
                r.insert(chave, q.value(2).toString());
        },
        erro);
    return *ok ? r : QHash<QPair<QString, QString>, QString>();
}

// Loads the inspection only to reach its id and its base; a caller that already has the record
// should use the other overload and save this read.
QList<Diferenca> diferencas(qint64 idVistoria, bool* ok, QString* erro)
{
    const Vistoria v = carregar(idVistoria, ok, erro);
    return *ok ? diferencas(v, ok, erro) : QList<Diferenca>();
}

// The base states are read first, into a table in memory, so each item of the inspection costs a
// lookup and not one more query.
QList<Diferenca> diferencas(const Vistoria& v, bool* ok, QString* erro)
{
    QList<Diferenca> r;
    const QHash<QPair<QString, QString>, QString> naBase = estadosNaBase(v.id_base, ok, erro);
    if (!*ok)
        return r;
    // Os itens com o nome do cômodo numa leitura, na ordem dos cômodos e dos itens.
    *ok = percorrer(
        QStringLiteral("SELECT c.nome, i.nome, i.estado, i.observacao, i.valor_reparo FROM "
                       "vistoria_itens i JOIN vistoria_comodos c ON c.id = i.id_comodo WHERE "
                       "c.id_vistoria = ? ORDER BY c.ordem, c.id, i.ordem, i.id"),
        v.id, QStringLiteral("os itens da vistoria"),
        [&r, &naBase](const QSqlQuery& q) {
            const QString comodo = q.value(0).toString();
            const QString item = q.value(1).toString();
            const QString estado = q.value(2).toString();
            const qint64 reparo = Dinheiro::deSql(q.value(4));
            // An item that is not in the base gets an empty state, and the caller receives it that
            // way in `estadoBase`.
            const QString eb = naBase.value({comodo, item});
            const int gb = notaEstado(eb);
            const int g = notaEstado(estado);
            // Worse needs a grade on both sides, and a lower one now: from 3 to 2 is worse, while
            // from 2 to 3 or 2 to 2 is not. A state graded 0 says nothing about condition and
            // stays out of the comparison.
            const bool pior = gb > 0 && g > 0 && g < gb;
            // Tested apart from the grade, so an item marked "nao_tem" is reported whenever the
            // base had it in a graded state.
            const bool falta = gb > 0 && estado == QLatin1String("nao_tem");
            if (pior || falta || reparo > 0)
                r << Diferenca{comodo, item, eb, estado, q.value(3).toString(), reparo};
        },
        erro);
    return *ok ? r : QList<Diferenca>();
}

// The state of a single item, for when the whole table of estadosNaBase is not needed. With no
// inspection to look in, the answer is empty and `ok` true, without touching the database.
QString estadoNaEntrada(qint64 idVistoria, const QString& comodo, const QString& item, bool* ok)
{
    *ok = true;
    if (idVistoria <= 0)
        return {};
    return Sql::valor(QString::fromLatin1(estadoNaBase), {idVistoria, comodo, item}, ok).toString();
}

} // namespace Vistorias
