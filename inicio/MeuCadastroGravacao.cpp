/*
 * Reads and writes the office's own row in meu_cadastro as a map from column name to text. Reading
 * and writing both walk colunas(), so a column takes part only if it is listed there. gravar()
 * looks the row up first, then updates it by id or inserts it when there is none.
 */
#include "MeuCadastro.h"

#include "LinhaDoEscritorio.h"
#include "Relogio.h"
#include "Sql.h"

#include <QDate>

namespace MeuCadastro {

const QStringList& colunas()
{
    static const QStringList lista = {
        QStringLiteral("bairro"),
        QStringLiteral("celular"),
        QStringLiteral("cep"),
        QStringLiteral("cidade"),
        QStringLiteral("complemento"),
        QStringLiteral("cpf_cnpj"),
        QStringLiteral("creci"),
        QStringLiteral("email"),
        QStringLiteral("endereco"),
        QStringLiteral("nome"),
        QStringLiteral("nr"),
        QStringLiteral("telefone"),
        QStringLiteral("tipo_pessoa"),
        QStringLiteral("uf"),
    };
    return lista;
}

QMap<QString, QString> carregar(bool* existe, QString* erro)
{
    QMap<QString, QString> valores;
    *existe = false;
    bool ok = false;
    const QList<QSqlRecord> linhas
        = Sql::linhas(LinhaDoEscritorio::sqlLer(QStringLiteral("*")), {}, &ok, erro);
    // existe stays false both for a failed query and for no row, so the two cases can't be told
    // apart by it.
    if (!ok || linhas.isEmpty())
        return valores;
    *existe = true;
    for (const QString& c : colunas())
        valores.insert(c, linhas.first().value(c).toString());
    return valores;
}

bool gravar(const QMap<QString, QString>& valores, QString* erro)
{
    QVariantList ligados;
    QStringList atribuicoes;
    QStringList marcas;
    // One pass fills the three lists, so each value stays in step with its "?". A column missing
    // from valores is still written, as a null string.
    for (const QString& c : colunas()) {
        ligados << valores.value(c);
        atribuicoes << c + QStringLiteral(" = ?");
        marcas << QStringLiteral("?");
    }
    bool ok = false;
    const QVariant id = Sql::valor(LinhaDoEscritorio::sqlLer(QStringLiteral("id")), {}, &ok, erro);
    if (!ok)
        return false;
    if (!id.isNull()) {
        // The id goes last because WHERE comes after the 14 assignments.
        ligados << id.toLongLong();
        return Sql::executar(QStringLiteral("UPDATE meu_cadastro SET %1 WHERE id = ?")
                                 .arg(atribuicoes.join(QStringLiteral(", "))),
            ligados, erro);
    }
    ligados << Relogio::hoje().toString(QStringLiteral("yyyy-MM-dd"));
    return Sql::executar(
        QStringLiteral("INSERT INTO meu_cadastro (%1, inicio_uso) VALUES (%2, ?)")
            .arg(colunas().join(QStringLiteral(", ")), marcas.join(QStringLiteral(", "))),
        ligados, erro);
}

} // namespace MeuCadastro
