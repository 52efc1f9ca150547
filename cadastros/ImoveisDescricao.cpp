/*
 * Turns imóvel rows into the texts people read: description, full address, tenancy situation and
 * owners. Most texts have a version for one id and one for many, and the bulk versions run a
 * single query so that a list does not cost a query per row. Both usually go through the same
 * small builders, which keeps the wording equal on every screen. Each query joins grupos with a
 * LEFT JOIN where the group matters, so an imóvel outside any group still comes back, with the
 * group columns empty. A failed read is reported through ok, and callers must check it before
 * taking an empty result as real.
 */
#include "DbLocal.h"
#include "Imoveis.h"
#include "Sql.h"

#include <QDebug>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace Imoveis {

// Uma linha só: a mesma regra para um imóvel e para a lista toda.
QString montarDescricao(const QString& identificacao, const QString& tipo, const QString& endereco,
    const QString& nr, const QString& nomeGrupo)
{
    // Without an identification the name of the type stands in for it. The group name then takes
    // precedence over the street: "Apto 1" in group "Solar" gives "Apto 1 - Solar", whatever the
    // address.
    const QString nome = identificacao.isEmpty() ? nomeDoTipo(tipo) : identificacao;
    if (!nomeGrupo.isEmpty())
        return nome + QStringLiteral(" - ") + nomeGrupo;
    // O endereço só entra com a rua: um número sozinho daria "Apto 1 - , 10".
    if (endereco.trimmed().isEmpty())
        return nome;
    QString onde = endereco;
    if (!nr.isEmpty())
        onde += QStringLiteral(", ") + nr;
    return nome + QStringLiteral(" - ") + onde;
}

namespace {

// Partes do endereço: imóvel i* e grupo g*, como nas colunas.
using Partes = Endereco;

// O imóvel com rua fica com o dele; o "mesmo endereço do prédio" fica com o
// do grupo e os dois complementos.
Partes resolver(const Partes& i, const Partes& g)
{
    // The street decides for the whole address: once the imóvel has one, none of its blank fields
    // is filled in from the group, which would mix two places.
    if (!i.endereco.isEmpty())
        return i;
    QStringList juntos;
    if (!g.complemento.trimmed().isEmpty())
        juntos << g.complemento.trimmed();
    if (!i.complemento.trimmed().isEmpty())
        juntos << i.complemento.trimmed();
    // Starts from the whole group address, cep included, and replaces only the complement. Group
    // "Bloco B" with unit "Apto 12" gives "Bloco B, Apto 12", and a blank one adds no stray comma.
    Partes r = g;
    r.complemento = juntos.join(QStringLiteral(", "));
    return r;
}

QString montarEnderecoCompleto(const Partes& i, const Partes& g)
{
    const Partes p = resolver(i, g);
    return montarEndereco(p.endereco, p.nr, p.complemento, p.bairro, p.cidade, p.uf);
}

// Joins as in prose: A, B and C give "A, B e C". With fewer than two names value(0) returns the
// single one, or empty text for an empty list, so last() is never reached without an element.
QString juntarComE(const QStringList& nomes)
{
    if (nomes.size() < 2)
        return nomes.value(0);
    return nomes.mid(0, nomes.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" e ")
        + nomes.last();
}

// An empty list means available, so call this only after a read that worked; otherwise a failure
// would show a rented imóvel as free.
QString textoLocacao(const QStringList& locatarios)
{
    if (locatarios.isEmpty())
        return disponivel;
    return QStringLiteral("Alugado para ") + locatarios.join(QStringLiteral(" e "));
}

// Ends inside the WHERE clause on purpose: callers append an AND condition or an ORDER BY
// directly. Column 0 is the imóvel and column 1 the tenant, one row per tenant of an active
// contract.
const QString sqlLocatarios
    = QStringLiteral("SELECT c.id_imovel, p.nome FROM contratos c "
                     "JOIN contrato_pessoas cp ON cp.id_contrato = c.id AND cp.papel = 'locatario' "
                     "JOIN pessoas p ON p.id = cp.id_pessoa WHERE c.situacao = 'ativo'");

QStringList coluna(const QList<QSqlRecord>& linhas, int c)
{
    QStringList r;
    r.reserve(linhas.size());
    for (const QSqlRecord& l : linhas)
        r << l.value(c).toString();
    return r;
}

} // namespace

// An id that is not in the database gives empty text with *ok true; only a query error sets it to
// false.
QString descricao(qint64 id, bool* ok, QString* erro)
{
    QSqlQuery q;
    *ok = Sql::executar(q,
        QStringLiteral("SELECT i.identificacao, i.tipo, i.endereco, i.nr, g.nome FROM imoveis i "
                       "LEFT JOIN grupos g ON g.id = i.id_grupo WHERE i.id = ?"),
        {id}, erro);
    if (!*ok || !q.next())
        return {};
    return montarDescricao(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
        q.value(3).toString(), q.value(4).toString());
}

// For places that only display: a failed read is logged and replaced by a visible notice, so the
// screen does not show a blank where a name should be.
QString descricaoNaTela(qint64 id)
{
    bool ok = false;
    QString erro;
    const QString d = descricao(id, &ok, &erro);
    if (ok)
        return d;
    qWarning().noquote() << "[Imoveis] imóvel" << id << "não lido:" << erro;
    return naoLido(QStringLiteral("o imóvel"));
}

// Os ids vão num só valor ligado, lidos por json_each.
QHash<qint64, QString> descricoes(const QList<qint64>& ids, bool* ok, QString* erro)
{
    // Também de uma thread de trabalho, na conexão dela.
    QSqlQuery q(Sql::conexao());
    // Rows are read once from first to last, so the driver need not keep earlier ones in memory.
    // The query cannot step back after this.
    q.setForwardOnly(true);
    const bool rodou = Sql::executar(q,
        QStringLiteral(
            "SELECT i.id, i.identificacao, i.tipo, i.endereco, i.nr, g.nome FROM imoveis "
            "i LEFT JOIN grupos g ON g.id = i.id_grupo WHERE i.id IN (SELECT value "
            "FROM json_each(?))"),
        {Sql::idsJson(ids)}, erro);
    if (ok)
        *ok = rodou;
    QHash<qint64, QString> r;
    if (!rodou)
        return r;
    // Ids that no longer exist simply get no entry in the result, so look them up with a default.
    while (q.next())
        r.insert(q.value(0).toLongLong(),
            montarDescricao(q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                q.value(4).toString(), q.value(5).toString()));
    return r;
}

// The tenants are read only when *ok is true; the empty text returned on failure is distinct from
// the available text, which a successful read without tenants gives.
QString situacaoLocacao(qint64 id, bool* ok, QString* erro)
{
    const QList<QSqlRecord> linhas = Sql::linhas(
        sqlLocatarios + QStringLiteral(" AND c.id_imovel = ? ORDER BY p.nome"), {id}, ok, erro);
    return *ok ? textoLocacao(coluna(linhas, 1)) : QString();
}

// The owner with the largest share comes first, then by name: A with 40 and B with 60 give "B e
// A".
QString proprietarios(qint64 id, bool* ok, QString* erro)
{
    const QList<QSqlRecord> linhas
        = Sql::linhas(QStringLiteral("SELECT p.nome FROM imovel_proprietarios ip "
                                     "JOIN pessoas p ON p.id = ip.id_pessoa WHERE ip.id_imovel = ? "
                                     "ORDER BY ip.percentual DESC, p.nome"),
            {id}, ok, erro);
    return *ok ? juntarComE(coluna(linhas, 0)) : QString();
}

QString naoLido(const QString& oQue)
{
    return QStringLiteral("(não foi possível ler %1)").arg(oQue);
}

// Blank parts vanish together with their separator. "Rua A", "10", no complement, "Centro",
// "Recife" and "PE" give "Rua A, 10 - Centro - Recife/PE".
QString montarEndereco(const QString& endereco, const QString& nr, const QString& complemento,
    const QString& bairro, const QString& cidade, const QString& uf)
{
    QString linha = endereco;
    // The comma goes in only when something is already on the line, so a number without a street
    // does not start with ", ".
    for (const QString& parte : {nr, complemento}) {
        if (parte.isEmpty())
            continue;
        if (!linha.isEmpty())
            linha += QStringLiteral(", ");
        linha += parte;
    }
    QStringList pecas;
    if (!linha.isEmpty())
        pecas << linha;
    if (!bairro.isEmpty())
        pecas << bairro;
    // The state appears only attached to a city; without a city it is left out.
    if (!cidade.isEmpty())
        pecas << (uf.isEmpty() ? cidade : cidade + QLatin1Char('/') + uf);
    return pecas.join(QStringLiteral(" - "));
}

QString enderecoCompleto(qint64 id, bool* ok, QString* erro)
{
    QSqlQuery q;
    *ok = Sql::executar(q,
        QStringLiteral(
            "SELECT i.endereco, i.nr, i.complemento, i.bairro, i.cidade, i.uf, g.endereco, g.nr, "
            "g.bairro, g.cidade, g.uf, g.complemento FROM imoveis i "
            "LEFT JOIN grupos g ON g.id = i.id_grupo WHERE i.id = ?"),
        {id}, erro);
    if (!*ok || !q.next())
        return {};
    // The group's complement is column 11, last in the SELECT, so it is moved to third place below
    // to match the field order of Endereco.
    auto v = [&q](int c) { return q.value(c).toString(); };
    return montarEnderecoCompleto({v(0), v(1), v(2), v(3), v(4), v(5), QString()},
        {v(6), v(7), v(11), v(8), v(9), v(10), QString()});
}

// Returns the resolved parts instead of one text, so unlike the display versions it also selects
// and carries the cep.
QHash<qint64, Endereco> enderecos(const QList<qint64>& ids, bool* ok, QString* erro)
{
    QHash<qint64, Endereco> r;
    r.reserve(ids.size());
    // Linha a linha, sem copiar registros: a DIMOB pede milhares de imóveis.
    const bool leu = Sql::percorrerPreparado(
        QStringLiteral("SELECT i.id, i.endereco, i.nr, i.complemento, i.bairro, i.cidade, i.uf, "
                       "i.cep, g.endereco, g.nr, g.complemento, g.bairro, g.cidade, g.uf, g.cep "
                       "FROM imoveis i LEFT JOIN grupos g ON g.id = i.id_grupo WHERE i.id IN "
                       "(SELECT value FROM json_each(?))"),
        {Sql::idsJson(ids)},
        [&r](const QSqlQuery& l) {
            auto v = [&l](int c) { return l.value(c).toString(); };
            // The number of braces values follows the SELECT: columns 1 to 7 belong to the imóvel
            // and 8 to 14 to the group. A new column in the middle shifts all the indexes after
            // it.
            r.insert(l.value(0).toLongLong(),
                resolver({v(1), v(2), v(3), v(4), v(5), v(6), v(7)},
                    {v(8), v(9), v(10), v(11), v(12), v(13), v(14)}));
        },
        erro);
    if (ok)
        *ok = leu;
    // Rows may already have been inserted when the reading fails, so the partial hash is dropped
    // instead of returned.
    if (!leu)
        return {};
    return r;
}

// Both flags only shape the SQL: soAtivos adds the filter and pelaChave the ordering by
// identification. Without pelaChave the order of the rows is not defined.
QList<Resumo> resumos(bool soAtivos, bool pelaChave, bool* ok, QString* erro)
{
    QList<Resumo> r;
    QSqlQuery q;
    q.setForwardOnly(true);
    // The %1 is replaced before the ORDER BY is appended, so the text of the sort key does not
    // pass through arg().
    const QString sql
        = QStringLiteral("SELECT i.id, i.id_grupo, i.identificacao, i.tipo, i.matricula, i.ativo, "
                         "i.endereco, i.nr, i.complemento, i.bairro, i.cidade, i.uf, g.nome, "
                         "g.endereco, g.nr, g.complemento, g.bairro, g.cidade, g.uf "
                         "FROM imoveis i LEFT JOIN grupos g ON g.id = i.id_grupo %1")
              .arg(soAtivos ? QStringLiteral("WHERE i.ativo = 1") : QString())
        + (pelaChave ? QStringLiteral(" ORDER BY ")
                    + DbLocal::chaveOrdenacao(QStringLiteral("i.identificacao"))
                     : QString());
    const bool rodou = Sql::executar(q, sql, {}, erro);
    if (ok)
        *ok = rodou;
    if (!rodou)
        return r;
    while (q.next()) {
        auto v = [&q](int c) { return q.value(c).toString(); };
        Resumo x;
        x.id = q.value(0).toLongLong();
        x.idGrupo = q.value(1).toLongLong();
        x.identificacao = v(2);
        x.tipo = v(3);
        x.nome = x.identificacao.isEmpty() ? nomeDoTipo(x.tipo) : x.identificacao;
        x.matricula = v(4);
        // The raw column value is kept beside the boolean, which is true for exactly 1 and false
        // for anything else.
        x.ativoColuna = q.value(5).toInt();
        x.ativo = x.ativoColuna == 1;
        x.endereco = v(6);
        x.nomeGrupo = v(12);
        x.descricao = montarDescricao(x.identificacao, x.tipo, x.endereco, v(7), x.nomeGrupo);
        // Uses the street as stored and lets the group's address take over when it is empty, so
        // descricao and enderecoCompleto come from the same row without another query.
        x.enderecoCompleto
            = montarEnderecoCompleto({x.endereco, v(7), v(8), v(9), v(10), v(11), QString()},
                {v(13), v(14), v(15), v(16), v(17), v(18), QString()});
        r.append(x);
    }
    return r;
}

// A leaner reading than resumos for the full list: inactive imóveis are included, no order is
// requested and no description is built, so sorting and filtering by state are left to the caller.
QList<ItemDaLista> itensDaLista(bool* ok, QString* erro)
{
    QList<ItemDaLista> r;
    QSqlQuery q;
    q.setForwardOnly(true);
    *ok = Sql::executar(q,
        QStringLiteral("SELECT i.id, i.id_grupo, i.identificacao, i.tipo, i.matricula, i.ativo, "
                       "i.endereco, i.nr, i.complemento, i.bairro, i.cidade, i.uf, g.endereco, "
                       "g.nr, g.complemento, g.bairro, g.cidade, g.uf "
                       "FROM imoveis i LEFT JOIN grupos g ON g.id = i.id_grupo"),
        {}, erro);
    if (!*ok)
        return r;
    // Os tipos se repetem: cada código (e o seu nome) guardado uma vez só.
    QHash<QString, std::pair<QString, QString>> tipos;
    while (q.next()) {
        auto v = [&q](int c) { return q.value(c).toString(); };
        ItemDaLista x;
        x.id = q.value(0).toLongLong();
        x.idGrupo = q.value(1).toLongLong();
        const QString tipo = v(3);
        // Each row brings a fresh copy of its type code. Taking the text from the hash makes equal
        // types share one buffer through Qt's implicit sharing, and nomeDoTipo runs once per
        // distinct code.
        auto t = tipos.find(tipo);
        if (t == tipos.end())
            t = tipos.insert(tipo, {tipo, nomeDoTipo(tipo)});
        x.tipo = t->first;
        x.nome = v(2);
        // Must be recorded before the type name fills the gap, since afterwards a borrowed name
        // looks like a real identification.
        x.semIdentificacao = x.nome.isEmpty();
        if (x.semIdentificacao)
            x.nome = t->second;
        x.matricula = v(4);
        x.ativo = q.value(5).toInt() == 1;
        x.enderecoCompleto
            = montarEnderecoCompleto({v(6), v(7), v(8), v(9), v(10), v(11), QString()},
                {v(12), v(13), v(14), v(15), v(16), v(17), QString()});
        r.append(std::move(x));
    }
    // Growing by append leaves spare capacity, which is released here since the list is complete.
    r.squeeze();
    return r;
}

// Only imóveis with a tenant in an active contract get an entry. One that is absent is available,
// provided ok is true; after a failure the hash is empty as well.
QHash<qint64, QString> locacoes(bool* ok, QString* erro)
{
    QHash<qint64, QStringList> nomes;
    QSqlQuery q;
    q.setForwardOnly(true);
    const bool rodou = Sql::executar(
        q, sqlLocatarios + QStringLiteral(" ORDER BY c.id_imovel, p.nome"), {}, erro);
    if (ok)
        *ok = rodou;
    // Tenants are gathered per imóvel before any text is made, because each arrives in its own
    // row: Ana and Rui on imóvel 5 become "Alugado para Ana e Rui".
    if (rodou)
        while (q.next())
            nomes[q.value(0).toLongLong()] << q.value(1).toString();
    QHash<qint64, QString> r;
    r.reserve(nomes.size());
    for (auto it = nomes.cbegin(); it != nomes.cend(); ++it)
        r.insert(it.key(), textoLocacao(it.value()));
    return r;
}

QHash<qint64, QString> nomesDosProprietarios(bool* ok, QString* erro)
{
    QHash<qint64, QString> r;
    QSqlQuery q;
    q.setForwardOnly(true);
    const bool rodou = Sql::executar(q,
        QStringLiteral("SELECT ip.id_imovel, p.nome FROM imovel_proprietarios ip "
                       "JOIN pessoas p ON p.id = ip.id_pessoa "
                       "ORDER BY ip.id_imovel, ip.percentual DESC, p.nome"),
        {}, erro);
    if (ok)
        *ok = rodou;
    if (!rodou)
        return r;
    while (q.next()) {
        // The first row of an imóvel creates an empty entry and the later ones extend it through
        // the reference. The query order puts the largest share first, and all names are joined by
        // commas.
        QString& t = r[q.value(0).toLongLong()];
        if (!t.isEmpty())
            t += QStringLiteral(", ");
        t += q.value(1).toString();
    }
    return r;
}

} // namespace Imoveis
