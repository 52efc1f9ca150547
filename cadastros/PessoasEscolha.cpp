// A consulta do diálogo de escolha de uma pessoa, por nome, documento e celular.
#include "Pessoas.h"

#include "DbLocal.h"
#include "Texto.h"

#include <QSqlQuery>

namespace Pessoas {

// Returns active people except the one with id excluir. A failed query gives an empty list, so ok,
// which may be null, is what separates failure from no match.
QList<Escolha> buscarParaEscolha(
    const QString& busca, qint64 excluir, const QString& papel, bool* ok)
{
    const QString texto = busca.trimmed();
    const QString digitos = Texto::soDigitos(texto);

    QString sql = QStringLiteral(
        "SELECT id, nome, cpf_cnpj, celular, EXISTS (SELECT 1 FROM pessoa_papeis pa WHERE "
        "pa.id_pessoa = pessoas.id AND pa.papel = ?) FROM pessoas WHERE ativo = 1 AND id <> ?");
    // The punctuation is removed from the columns because digitos has none: typing "123.456"
    // searches for "%123456%" and finds "123.456.789-00".
    if (!texto.isEmpty()) {
        sql += QStringLiteral(
            " AND (nome LIKE ? OR REPLACE(REPLACE(REPLACE(cpf_cnpj,'.',''),'-',''),'/','') LIKE ? "
            "OR REPLACE(REPLACE(REPLACE(REPLACE(celular,'(',''),')',''),'-',''),' ','') LIKE ?)");
    }
    sql += QStringLiteral(" ORDER BY ");
    // 5 is the position of the EXISTS column, so people with the role come first; moving columns
    // in the SELECT changes this number.
    if (!papel.isEmpty())
        sql += QStringLiteral("5 DESC, ");
    sql += DbLocal::chaveOrdenacao(QStringLiteral("nome"));

    QList<Escolha> linhas;
    QSqlQuery q;
    q.setForwardOnly(true);
    bool certo = q.prepare(sql);
    if (certo) {
        // The values follow the order of the question marks in the SQL: role, excluded id, then
        // name, document and mobile if there is search text.
        q.addBindValue(papel);
        q.addBindValue(excluir);
        if (!texto.isEmpty()) {
            // Sem dígitos, o padrão é um caractere que nenhum número guardado tem.
            const QString padraoDigitos = digitos.isEmpty()
                ? QString(QChar(0x0001))
                : QLatin1Char('%') + digitos + QLatin1Char('%');
            q.addBindValue(QLatin1Char('%') + texto + QLatin1Char('%'));
            q.addBindValue(padraoDigitos);
            q.addBindValue(padraoDigitos);
        }
        certo = q.exec();
    }
    if (certo) {
        while (q.next()) {
            Escolha e;
            e.id = q.value(0).toLongLong();
            e.nome = q.value(1).toString();
            e.cpfCnpj = q.value(2).toString();
            e.celular = q.value(3).toString();
            e.temPapel = q.value(4).toInt() == 1;
            linhas.append(e);
        }
    }
    if (ok)
        *ok = certo;
    return linhas;
}

} // namespace Pessoas
