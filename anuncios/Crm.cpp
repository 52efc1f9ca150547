// Os interessados e as suas atividades.
#include "Crm.h"

#include "Sql.h"

#include <QLoggingCategory>

namespace Crm {

namespace {
const QString formato = QStringLiteral("yyyy-MM-dd HH:mm:ss");
}

QString textoDataHora(const QDateTime& dataHora)
{
    if (!dataHora.isValid())
        return {};
    return dataHora.toString(formato);
}

QDateTime lerDataHora(const QString& valor)
{
    if (valor.isEmpty())
        return {};
    QDateTime lido = QDateTime::fromString(valor, formato);
    if (!lido.isValid())
        lido = QDateTime::fromString(valor, Qt::ISODate);
    return lido;
}

QList<ItemAgenda> agenda(const QDateTime& de, const QDateTime& ate)
{
    bool ok = false;
    QString erro;
    const auto linhas = Sql::linhas(
        QStringLiteral("SELECT a.id, a.id_interessado, a.tipo, a.descricao, a.id_imovel, "
                       "a.agendado_para, i.nome FROM crm_atividades a JOIN crm_interessados i "
                       "ON i.id = a.id_interessado WHERE a.feito = 0 AND a.agendado_para <> '' "
                       "AND a.agendado_para BETWEEN ? AND ? ORDER BY a.agendado_para"),
        {textoDataHora(de), textoDataHora(ate)}, &ok, &erro);
    if (!ok) {
        qWarning().noquote() << "[Crm] agenda:" << erro;
        return {};
    }
    QList<ItemAgenda> itens;
    itens.reserve(linhas.size());
    for (const auto& r : linhas) {
        ItemAgenda item;
        item.id = r.value(0).toLongLong();
        item.idInteressado = r.value(1).toLongLong();
        item.tipo = r.value(2).toString();
        item.descricao = r.value(3).toString();
        item.idImovel = r.value(4).toLongLong();
        item.agendadoPara = lerDataHora(r.value(5).toString());
        item.feito = false;
        item.nomeInteressado = r.value(6).toString();
        itens << item;
    }
    return itens;
}

} // namespace Crm
