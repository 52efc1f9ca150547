/*
 * Builds SQL text and runs none of it: a sort key that ignores accents and case, the index over
 * that key, and the statements that keep pessoas_busca in step with pessoas. Key and index come
 * from one function because SQLite uses an expression index only when the query repeats the same
 * expression. The triggers and the bulk fill share one column list and one value list, so both
 * write a row alike.
 */
#include "DbLocal.h"

// Chave de ordenação sem acentos, caixa nem espaços nas pontas. O LOWER do
// SQLite só mexe em letras ASCII: a primeira letra é dobrada por inteiro no
// CASE; no resto só as minúsculas acentuadas comuns viram letra simples.
namespace {

struct Troca
{
    const char* de;
    const char* para;
};

// Primeira letra: todas as formas acentuadas, maiúsculas e minúsculas.
constexpr Troca primeiraLetra[] = {
    {"á", "a"},
    {"à", "a"},
    {"â", "a"},
    {"ã", "a"},
    {"Á", "a"},
    {"À", "a"},
    {"Â", "a"},
    {"Ã", "a"},
    {"é", "e"},
    {"è", "e"},
    {"ê", "e"},
    {"É", "e"},
    {"È", "e"},
    {"Ê", "e"},
    {"í", "i"},
    {"Í", "i"},
    {"ó", "o"},
    {"ò", "o"},
    {"ô", "o"},
    {"õ", "o"},
    {"Ó", "o"},
    {"Ò", "o"},
    {"Ô", "o"},
    {"Õ", "o"},
    {"ú", "u"},
    {"ü", "u"},
    {"Ú", "u"},
    {"Ü", "u"},
    {"ç", "c"},
    {"Ç", "c"},
};

// Resto do texto: a primeira da lista fica mais por dentro.
constexpr Troca restoDoTexto[] = {
    {"á", "a"},
    {"â", "a"},
    {"ã", "a"},
    {"é", "e"},
    {"ê", "e"},
    {"í", "i"},
    {"ó", "o"},
    {"ô", "o"},
    {"õ", "o"},
    {"ú", "u"},
    {"ç", "c"},
};

} // namespace

namespace DbLocal {

// For " Érica" the terms are 'e', 'rica' and the raw column; null gives empty texts, which sort
// first in ascending order. The argument is pasted in as SQL, and a DESC added after the result
// would reach the last term alone.
QString chaveOrdenacao(const QString& coluna)
{
    const QString t = QStringLiteral("TRIM(COALESCE(") + coluna + QStringLiteral(", ''))");

    QString primeiro = QStringLiteral("CASE SUBSTR(") + t + QStringLiteral(", 1, 1)");
    for (const Troca& x : primeiraLetra)
        primeiro += QStringLiteral(" WHEN '%1' THEN '%2'")
                        .arg(QString::fromUtf8(x.de), QString::fromUtf8(x.para));
    primeiro += QStringLiteral(" ELSE LOWER(SUBSTR(") + t + QStringLiteral(", 1, 1)) END");

    QString resto = QStringLiteral("LOWER(SUBSTR(") + t + QStringLiteral(", 2))");
    for (const Troca& x : restoDoTexto)
        resto = QStringLiteral("REPLACE(") + resto
            + QStringLiteral(", '%1', '%2')")
                  .arg(QString::fromUtf8(x.de), QString::fromUtf8(x.para));

    // The raw column breaks ties, so "José" and "Jose" keep a fixed order.
    return primeiro + QStringLiteral(", ") + resto + QStringLiteral(", ") + coluna;
}

// IF NOT EXISTS goes by the name: after a change to the letter tables, an existing index keeps the
// old expression until it is dropped.
QString sqlIndiceChaveNome()
{
    return QStringLiteral("CREATE INDEX IF NOT EXISTS pessoas_chave_nome ON pessoas(")
        + chaveOrdenacao(QStringLiteral("nome")) + QLatin1Char(')');
}

namespace {

// Os algarismos de um CPF/CNPJ ou celular como a busca os compara: sem
// pontos, traços, barras, parênteses e espaços.
QString semPontuacao(const QString& coluna, const char* const (&tirar)[4])
{
    // Each pass wraps the one before, so 123.456.789-00 ends as 12345678900; characters outside
    // the list stay.
    QString s = QStringLiteral("COALESCE(") + coluna + QStringLiteral(", '')");
    for (const char* c : tirar)
        s = QStringLiteral("REPLACE(%1, '%2', '')").arg(s, QLatin1String(c));
    return s;
}

// Same order as the values in valoresDaBusca: the two must change together.
const QString colunasDaBusca
    = QStringLiteral("id_pessoa, nome, cpf_cnpj, email, cidade, cpf_digitos, celular_digitos");

QString valoresDaBusca(const QString& linha)
{
    static const char* const doDocumento[4] = {".", "-", "/", " "};
    static const char* const doCelular[4] = {"(", ")", "-", " "};
    QString s = linha + QStringLiteral("id");
    for (const char* c : {"nome", "cpf_cnpj", "email", "cidade"})
        s += QStringLiteral(", ") + linha + QLatin1String(c);
    return s + QStringLiteral(", ") + semPontuacao(linha + QStringLiteral("cpf_cnpj"), doDocumento)
        + QStringLiteral(", ") + semPontuacao(linha + QStringLiteral("celular"), doCelular);
}

} // namespace

QStringList sqlGatilhosBuscaPessoas()
{
    const QString incluir = QStringLiteral("INSERT OR REPLACE INTO pessoas_busca (")
        + colunasDaBusca + QStringLiteral(") VALUES (");
    // The update trigger deletes by OLD.id first, so a changed id leaves no row under the old one.
    // Its OF list must name the pessoas columns that valoresDaBusca reads, or a change to one left
    // out would not reach the search table.
    return {QStringLiteral("CREATE TRIGGER IF NOT EXISTS pessoas_busca_incluir AFTER INSERT ON "
                           "pessoas BEGIN ")
            + incluir + valoresDaBusca(QStringLiteral("NEW.")) + QStringLiteral("); END"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS pessoas_busca_alterar AFTER UPDATE OF id, "
                       "nome, cpf_cnpj, email, cidade, celular ON pessoas BEGIN DELETE FROM "
                       "pessoas_busca WHERE "
                       "id_pessoa = OLD.id; ")
            + incluir + valoresDaBusca(QStringLiteral("NEW.")) + QStringLiteral("); END"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS pessoas_busca_apagar AFTER DELETE ON pessoas "
                       "BEGIN DELETE FROM pessoas_busca WHERE id_pessoa = OLD.id; END")};
}

// Adds or replaces rows for the people already stored; it removes none whose person is gone.
QString sqlPreencherBuscaPessoas()
{
    return QStringLiteral("INSERT OR REPLACE INTO pessoas_busca (") + colunasDaBusca
        + QStringLiteral(") SELECT ") + valoresDaBusca(QString()) + QStringLiteral(" FROM pessoas");
}

} // namespace DbLocal
