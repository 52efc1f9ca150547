#include "ChamadosPortal.h"

#include "Caixas.h"
#include "Sql.h"

#include <QSqlQuery>
#include <QVariant>

namespace Chamados {

QList<AcessoPortal> acessosDaPessoa(qint64 idPessoa)
{
    QList<AcessoPortal> lista;
    QSqlQuery q;
    if (!q.prepare(
            QStringLiteral("SELECT id_acesso, papel, link, expira_em, id_contrato, revogado "
                           "FROM portal_acessos WHERE id_pessoa = ? ORDER BY criado_em DESC")))
        return lista;
    q.addBindValue(idPessoa);
    if (!q.exec())
        return lista;
    while (q.next()) {
        AcessoPortal a;
        a.id_acesso = q.value(0).toString();
        a.papel = q.value(1).toString();
        a.link = q.value(2).toString();
        a.expira_em = q.value(3).toString();
        a.id_pessoa = idPessoa;
        a.id_contrato = q.value(4).toLongLong();
        a.revogado = q.value(5).toInt() == 1;
        lista.append(a);
    }
    return lista;
}

qint64 contratoAtivoComoInquilina(qint64 idPessoa)
{
    return Sql::valor(QStringLiteral("SELECT c.id FROM contrato_pessoas cp JOIN contratos c ON "
                                     "c.id = cp.id_contrato WHERE cp.id_pessoa = ? AND cp.papel = "
                                     "'locatario' AND c.situacao = 'ativo' LIMIT 1"),
        {idPessoa}, nullptr)
        .toLongLong();
}

} // namespace Chamados

namespace ChamadosTela {

void darAcessoAoPortal(QWidget* parent, qint64, qint64, bool)
{
    Caixas::informar(parent, QStringLiteral("Acesso ao portal"),
        QStringLiteral("O acesso ao portal chega com os chamados."));
}

} // namespace ChamadosTela
