/*
 * Turns registry rows into text ready for a document: the office letterhead and the sentence that
 * identifies a person. Both run one query, format the tax number and the address through the
 * shared helpers, and escape the data before adding HTML. Their ok flag separates a failed read
 * (false) from a record that does not exist (true with an empty result), so callers must test it
 * before trusting an empty return.
 */
#include "DocumentosValoresComum.h"
#include "DocumentosVindara.h"
#include "LinhaDoEscritorio.h"

#include "Sql.h"

#include <QSqlQuery>
#include <QVariant>

namespace DocumentosVindara {

namespace {

// This is HTML, so it is joined in only after the parts have been escaped; escaping the joined
// line would print the entities literally.
const QString separadorCabecalho = QStringLiteral(" &nbsp;·&nbsp; ");

// The query must already be positioned on a row; a NULL column comes back as an empty string.
QString coluna(const QSqlQuery& q, const char* nome)
{
    return Pecas::texto(q, nome);
}

// (41) 99999-8888 e (41) 3333-4444; outro número de dígitos fica como digitado.
QString telefone(const QString& texto)
{
    QString d;
    for (const QChar c : texto)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            d += c;
    // Eleven digits split 2-5-4 and ten split 2-4-4. The arg overload with several strings
    // replaces them in one pass.
    if (d.size() == 11)
        return QStringLiteral("(%1) %2-%3").arg(d.left(2), d.mid(2, 5), d.mid(7));
    if (d.size() == 10)
        return QStringLiteral("(%1) %2-%3").arg(d.left(2), d.mid(2, 4), d.mid(6));
    return texto.trimmed();
}

} // namespace

// Strips everything but ASCII letters and digits, then punctuates by length: 12345678901 becomes
// 123.456.789-01 and 12345678000195 becomes 12.345.678/0001-95. Input that is already punctuated
// gives the same result. Other lengths return the original text trimmed, so an incomplete number
// stays as typed.
QString formatarDocumento(const QString& documento)
{
    QString s;
    for (const QChar c : documento) {
        const ushort u = c.unicode();
        // Letters are kept as well as digits, so a 14-character number containing letters still
        // gets the CNPJ punctuation.
        if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'))
            s += c;
    }
    if (s.size() == 11)
        return QStringLiteral("%1.%2.%3-%4").arg(s.left(3), s.mid(3, 3), s.mid(6, 3), s.mid(9));
    if (s.size() == 14)
        return QStringLiteral("%1.%2.%3/%4-%5")
            .arg(s.left(2), s.mid(2, 3), s.mid(5, 3), s.mid(8, 4), s.mid(12));
    return documento.trimmed();
}

// Works on any row that has the columns endereco, nr, complemento, bairro, cidade, uf and cep,
// whatever the table. The result is plain text, for example "Rua A, 10, ap 2 - Centro -
// Curitiba/PR - CEP 80000-000"; callers that build HTML must escape it.
QString enderecoCompleto(const QSqlQuery& q)
{
    using ModelosDocumento::juntar;
    const QString rua = juntar(
        {coluna(q, "endereco"), coluna(q, "nr"), coluna(q, "complemento")}, QStringLiteral(", "));
    const QString cidade = juntar({coluna(q, "cidade"), coluna(q, "uf")}, QStringLiteral("/"));
    const QString cep = coluna(q, "cep");
    // The label is added only to a filled-in code, otherwise an address without one would end in a
    // bare "CEP".
    const QString textoCep = cep.trimmed().isEmpty() ? QString() : QStringLiteral("CEP ") + cep;
    return juntar({rua, coluna(q, "bairro"), cidade, textoCep}, QStringLiteral(" - "));
}

// Returns up to four HTML lines: name, identification, address and contact. Apart from the name, a
// line with no data is left out. The ok pointer is written unconditionally and must not be null.
QStringList cabecalho(bool* ok)
{
    *ok = false;
    QSqlQuery q;
    if (!Sql::executar(q,
            LinhaDoEscritorio::sqlLer(QStringLiteral("nome, cpf_cnpj, tipo_pessoa, creci, "
                                                     "endereco, nr, complemento, bairro, cidade, "
                                                     "uf, cep, telefone, celular, email"))))
        return {};
    *ok = true;
    if (!q.next())
        return {};
    QStringList linhas;
    linhas << QStringLiteral("<span style=\"font-size:14pt;\"><b>")
            + coluna(q, "nome").trimmed().toHtmlEscaped() + QStringLiteral("</b></span>");

    QStringList identificacao;
    const QString documento = formatarDocumento(coluna(q, "cpf_cnpj"));
    // Only the exact value PJ selects the CNPJ label; a blank or different type is treated as a
    // natural person.
    if (!documento.isEmpty())
        identificacao << (coluna(q, "tipo_pessoa") == QLatin1String("PJ") ? QStringLiteral("CNPJ ")
                                                                          : QStringLiteral("CPF "))
                + documento.toHtmlEscaped();
    const QString creci = coluna(q, "creci").trimmed();
    if (!creci.isEmpty())
        identificacao << QStringLiteral("CRECI ") + creci.toHtmlEscaped();
    if (!identificacao.isEmpty())
        linhas << identificacao.join(separadorCabecalho);

    const QString endereco = enderecoCompleto(q);
    if (!endereco.isEmpty())
        linhas << endereco.toHtmlEscaped();

    QStringList contato;
    for (const char* c : {"telefone", "celular"})
        if (const QString t = coluna(q, c).trimmed(); !t.isEmpty())
            contato << telefone(t).toHtmlEscaped();
    if (const QString email = coluna(q, "email").trimmed(); !email.isEmpty())
        contato << email.toHtmlEscaped();
    if (!contato.isEmpty())
        linhas << contato.join(separadorCabecalho);
    return linhas;
}

namespace {

// O cadastro não diz o gênero da pessoa e a ficha já vem com "brasileira":
// "de nacionalidade brasileira" serve para qualquer um. Outra nacionalidade
// fica como foi digitada para aquela pessoa.
QString nacionalidade(const QString& texto)
{
    const QString t = texto.trimmed();
    if (t.compare(QLatin1String("brasileira"), Qt::CaseInsensitive) == 0
        || t.compare(QLatin1String("brasileiro"), Qt::CaseInsensitive) == 0
        || t.compare(QLatin1String("brasileiro(a)"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("de nacionalidade brasileira");
    return t;
}

} // namespace

// Returns escaped HTML, while nome, documento and endereco receive plain text and may be null.
// When the person is not found these outputs are left untouched, so callers should pass in empty
// strings.
QString qualificacao(
    qint64 idPessoa, bool* ok, QString* nome, QString* documento, QString* endereco)
{
    *ok = false;
    QSqlQuery q;
    if (!Sql::executar(q,
            QStringLiteral("SELECT tipo_pessoa, cpf_cnpj, nome, nacionalidade, estado_civil, "
                           "profissao, rg_ie, endereco, nr, complemento, bairro, cidade, uf, cep "
                           "FROM pessoas WHERE id = ?"),
            {idPessoa}))
        return {};
    *ok = true;
    if (!q.next())
        return {};
    const QString doc = formatarDocumento(coluna(q, "cpf_cnpj"));
    const QString ender = enderecoCompleto(q);
    if (nome)
        *nome = coluna(q, "nome");
    if (documento)
        *documento = doc;
    if (endereco)
        *endereco = ender;

    QStringList partes;
    partes << QStringLiteral("<b>") + coluna(q, "nome").toHtmlEscaped() + QStringLiteral("</b>");
    // A natural person gets nationality, marital status, profession, CPF, RG and residence; a
    // company gets only CNPJ and seat. The order here is the order of the printed sentence.
    if (coluna(q, "tipo_pessoa") != QLatin1String("PJ")) {
        partes << nacionalidade(coluna(q, "nacionalidade")).toHtmlEscaped();
        for (const char* c : {"estado_civil", "profissao"})
            partes << coluna(q, c).toHtmlEscaped();
        if (!doc.isEmpty())
            partes << QStringLiteral("CPF ") + doc.toHtmlEscaped();
        if (const QString rg = coluna(q, "rg_ie").trimmed(); !rg.isEmpty())
            partes << QStringLiteral("RG ") + rg.toHtmlEscaped();
        if (!ender.isEmpty())
            partes << QStringLiteral("residente em ") + ender.toHtmlEscaped();
    } else {
        if (!doc.isEmpty())
            partes << QStringLiteral("CNPJ ") + doc.toHtmlEscaped();
        if (!ender.isEmpty())
            partes << QStringLiteral("com sede em ") + ender.toHtmlEscaped();
    }
    return ModelosDocumento::juntar(partes, QStringLiteral(", "));
}

} // namespace DocumentosVindara
