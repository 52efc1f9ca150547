#include "ContasRecebimento.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace ContasRecebimento {

namespace {

// A chave com o meio escondido: só as pontas aparecem.
QString chaveMascarada(const QString& chave)
{
    if (chave.size() <= 6)
        return QString(chave.size(), QLatin1Char('*'));
    return chave.left(3) + QString(chave.size() - 5, QLatin1Char('*')) + chave.right(2);
}

} // namespace

Conta contaPadrao(qint64 idGrupo)
{
    Conta c;
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT * FROM contas_recebimento WHERE id_grupo = ? AND ativo = 1 "
                             "ORDER BY padrao DESC, id LIMIT 1"));
    q.addBindValue(idGrupo);
    if (!q.exec() || !q.next())
        return c;
    const QSqlRecord r = q.record();
    c.id = r.value(QStringLiteral("id")).toLongLong();
    c.idGrupo = r.value(QStringLiteral("id_grupo")).toLongLong();
    c.nome = r.value(QStringLiteral("nome")).toString();
    c.tipo = r.value(QStringLiteral("tipo")).toString();
    c.pixTipo = r.value(QStringLiteral("pix_tipo")).toString();
    c.pixChave = r.value(QStringLiteral("pix_chave")).toString();
    c.recebedor = r.value(QStringLiteral("recebedor")).toString();
    c.padrao = r.value(QStringLiteral("padrao")).toInt() == 1;
    c.ativo = r.value(QStringLiteral("ativo")).toInt() == 1;
    return c;
}

QString resumo(const Conta& conta)
{
    if (conta.id == 0)
        return QStringLiteral("nenhuma conta: as cobranças vão sem PIX");
    QStringList partes;
    partes << (conta.tipo == QLatin1String("pix") ? QStringLiteral("PIX") : conta.tipo);
    if (!conta.pixChave.isEmpty())
        partes << QStringLiteral("chave %1 %2").arg(conta.pixTipo, chaveMascarada(conta.pixChave));
    if (!conta.recebedor.isEmpty())
        partes << conta.recebedor;
    return partes.join(QStringLiteral(" · "));
}

} // namespace ContasRecebimento
