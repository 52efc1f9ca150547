#include "DbLocal.h"
#include "Nfse.h"
#include "OrvalisNfse.h"
#include "Sql.h"

#include <QSqlQuery>
#include <QVariant>

namespace Nfse {

namespace {

// Um CNPJ tem 14 dígitos (com ou sem a máscara).
bool ehCnpj(const QString& documento)
{
    return OrvalisNfse::soDigitos(documento).size() == 14;
}

} // namespace

QList<QPair<qint64, QString>> proprietariosComCnpj()
{
    QList<QPair<qint64, QString>> lista;
    QSqlQuery q;
    if (!Sql::executar(q,
            QStringLiteral("SELECT DISTINCT p.id, p.nome, p.cpf_cnpj FROM pessoas p JOIN "
                           "imovel_proprietarios ip ON ip.id_pessoa = p.id ORDER BY ")
                + DbLocal::chaveOrdenacao(QStringLiteral("p.nome"))))
        return lista;
    while (q.next()) {
        if (ehCnpj(q.value(2).toString()))
            lista.append({q.value(0).toLongLong(), q.value(1).toString()});
    }
    return lista;
}

bool proprietarioComCnpj(qint64 idPessoa)
{
    bool ok = false;
    return ehCnpj(Sql::valor(QStringLiteral("SELECT cpf_cnpj FROM pessoas WHERE id = ? AND "
                                            "EXISTS (SELECT 1 FROM imovel_proprietarios ip "
                                            "WHERE ip.id_pessoa = pessoas.id)"),
        {idPessoa}, &ok)
                      .toString());
}

} // namespace Nfse
