/*
 * Turns a Filtro into the SQL of the people lists and reads the result. The command text and its
 * values are built separately, so sql, sqlDaBusca and valores must test the same conditions in the
 * same order. percorrer runs the full query row by row and consultar collects those rows, while
 * idsDaBusca runs only the search part with the same values.
 */
#include "PessoasLista.h"

#include "DbLocal.h"
#include "Pessoas.h"
#include "Sql.h"
#include "Texto.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace PessoasLista {

QString cidadeUf(QStringView cidade, QStringView uf)
{
    QString texto = cidade.trimmed().toString();
    const QStringView estado = uf.trimmed();
    // "Lages" and "SC" give "Lages/SC"; a blank state leaves the city alone, and a blank city
    // gives "/SC".
    if (!estado.isEmpty()) {
        texto += QLatin1Char('/');
        texto += estado;
    }
    return texto;
}

namespace {

// Quem casa com a busca, de pessoas_busca: os campos da busca (e os algarismos
// do CPF/CNPJ e do celular, quando a busca tem algum) vêm da tabela estreita.
QString sqlDaBusca(const Filtro& filtro)
{
    const QString busca = filtro.busca.trimmed();
    QString s = QStringLiteral("SELECT id_pessoa FROM pessoas_busca");
    if (busca.isEmpty())
        return s;
    // The marks are three for the text, two for the digits and one for the city; valores must
    // supply them in exactly that order.
    s += QStringLiteral(" WHERE nome LIKE ? OR cpf_cnpj LIKE ? OR email LIKE ?");
    if (!Texto::soDigitos(busca).isEmpty())
        s += QStringLiteral(" OR cpf_digitos LIKE ? OR celular_digitos LIKE ?");
    if (filtro.buscarCidade)
        s += QStringLiteral(" OR cidade LIKE ?");
    return s;
}

} // namespace

QString sql(const Filtro& filtro)
{
    // percorrer reads these columns by index, so a change here must be repeated there. "1 = 1"
    // lets each condition be added with AND.
    QString s = QStringLiteral("SELECT id, nome, cpf_cnpj, celular, email, cidade, uf, ativo "
                               "FROM pessoas WHERE 1 = 1");
    if (!filtro.inativas)
        s += QStringLiteral(" AND ativo = 1");
    // valores supplies only the search values, so this condition must not bring a "?" of its own.
    const QString condicao = Pessoas::filtroPorPapel(filtro.papel, true);
    if (!condicao.isEmpty())
        s += QStringLiteral(" AND ") + condicao;
    if (!filtro.busca.trimmed().isEmpty())
        s += QStringLiteral(" AND id IN (") + sqlDaBusca(filtro) + QLatin1Char(')');
    if (!filtro.naOrdem)
        return s;
    // A chave já termina no nome como está; o id desempata os nomes iguais.
    s += QStringLiteral(" ORDER BY ") + DbLocal::chaveOrdenacao(QStringLiteral("nome"))
        + QStringLiteral(", id");
    return s;
}

QVariantList valores(const Filtro& filtro)
{
    const QString busca = filtro.busca.trimmed();
    if (busca.isEmpty())
        return {};
    const QString texto = QLatin1Char('%') + busca + QLatin1Char('%');
    const QString digitos = Texto::soDigitos(busca);
    // The search "ana 12" gives "%ana 12%" three times and "%12%" twice, plus "%ana 12%" once more
    // when the city is included.
    QVariantList v = {texto, texto, texto};
    if (!digitos.isEmpty()) {
        const QString padraoDigitos = QLatin1Char('%') + digitos + QLatin1Char('%');
        v << padraoDigitos << padraoDigitos;
    }
    if (filtro.buscarCidade)
        v << texto;
    return v;
}

bool percorrer(const Filtro& filtro, const std::function<void(const Linha&)>& porLinha)
{
    QSqlQuery q(Sql::conexao());
    q.setForwardOnly(true);
    bool certo = q.prepare(sql(filtro));
    if (certo) {
        for (const QVariant& v : valores(filtro))
            q.addBindValue(v);
        certo = q.exec();
    }
    if (!certo)
        return false;
    // The same object is refilled for each row, so porLinha must copy what it wants to keep.
    Linha l;
    while (q.next()) {
        l.id = q.value(0).toLongLong();
        l.nome = q.value(1).toString();
        l.cpf_cnpj = q.value(2).toString();
        l.celular = q.value(3).toString();
        l.email = q.value(4).toString();
        l.cidade = q.value(5).toString().trimmed();
        l.uf = q.value(6).toString().trimmed();
        l.ativo = q.value(7).toInt() == 1;
        porLinha(l);
    }
    // Cortada no meio (a tecla seguinte chegou), a leitura não terminou.
    return !q.lastError().isValid();
}

QList<Linha> consultar(const Filtro& filtro, bool* ok)
{
    QList<Linha> linhas;
    const bool certo = percorrer(filtro, [&](const Linha& l) { linhas.append(l); });
    // Rows read before a failure are dropped, so a partial list is not taken for the whole.
    if (!certo)
        linhas.clear();
    if (ok)
        *ok = certo;
    return linhas;
}

// Of the filter, only busca and buscarCidade count here. Unlike in consultar, ok must not be null.
QList<qint64> idsDaBusca(const Filtro& filtro, bool* ok)
{
    QList<qint64> ids;
    QSqlQuery q(Sql::conexao());
    q.setForwardOnly(true);
    bool certo = q.prepare(sqlDaBusca(filtro));
    if (certo) {
        for (const QVariant& v : valores(filtro))
            q.addBindValue(v);
        certo = q.exec();
    }
    while (certo && q.next())
        ids.append(q.value(0).toLongLong());
    // Cortada no meio (a tecla seguinte chegou), a leitura não terminou.
    if (certo && q.lastError().isValid())
        certo = false;
    if (!certo)
        ids.clear();
    *ok = certo;
    return ids;
}

// SQLite does not change this number for commits made on the same connection, and values are only
// comparable within one connection. A failed read returns 0, so check ok first.
qint64 versaoDosDados(bool* ok)
{
    QSqlQuery q(Sql::conexao());
    *ok = q.exec(QStringLiteral("PRAGMA data_version")) && q.next();
    return *ok ? q.value(0).toLongLong() : 0;
}

} // namespace PessoasLista
