#include "CondominioConfig.h"

#include <QSqlQuery>
#include <QVariant>
#include <algorithm>

namespace Condominio {

namespace {

double percentual(double v)
{
    return std::clamp(v, 0.0, 100.0);
}

QString modoValido(const QString& m)
{
    return m == QLatin1String("rateio") ? QStringLiteral("rateio") : QStringLiteral("fixa");
}

QString divisaoValida(const QString& d)
{
    return d == QLatin1String("igual") ? QStringLiteral("igual") : QStringLiteral("fracao");
}

QString numero(double v)
{
    return QString::number(v, 'f', 2);
}

} // namespace

Config config(int idGrupo)
{
    Config c;
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT modo, divisao, fundo_reserva_pct, multa_pct, juros_mes_pct, "
                             "cota_padrao FROM condominio_config WHERE id_grupo = ?"));
    q.addBindValue(idGrupo);
    if (!q.exec() || !q.next())
        return c;
    c.modo = modoValido(q.value(0).toString());
    c.divisao = divisaoValida(q.value(1).toString());
    c.fundoReservaPct = percentual(q.value(2).toDouble());
    c.multaPct = percentual(q.value(3).toDouble());
    c.jurosMesPct = percentual(q.value(4).toDouble());
    c.cotaPadrao = std::max(0.0, q.value(5).toDouble());
    return c;
}

bool salvarConfig(int idGrupo, const Config& c)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("INSERT OR REPLACE INTO condominio_config (id_grupo, modo, divisao, "
                             "fundo_reserva_pct, multa_pct, juros_mes_pct, cota_padrao) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?)"));
    q.addBindValue(idGrupo);
    q.addBindValue(modoValido(c.modo));
    q.addBindValue(divisaoValida(c.divisao));
    q.addBindValue(numero(percentual(c.fundoReservaPct)));
    q.addBindValue(numero(percentual(c.multaPct)));
    q.addBindValue(numero(percentual(c.jurosMesPct)));
    q.addBindValue(numero(std::max(0.0, c.cotaPadrao)));
    return q.exec();
}

} // namespace Condominio
