#include "CondominioConfig.h"

#include "Dinheiro.h"
#include "Sql.h"

#include <QSqlRecord>
#include <algorithm>

namespace Condominio {

namespace {

// 0..100; o que não é acima de 0 (NaN também) vira 0.
double percentual(double v)
{
    return v > 0 ? std::min(v, 100.0) : 0.0;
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

Config config(qint64 idGrupo, bool* ok)
{
    Config c;
    bool leu = false;
    const QList<QSqlRecord> linhas
        = Sql::linhas(QStringLiteral("SELECT modo, divisao, fundo_reserva_pct, multa_pct, "
                                     "juros_mes_pct, cota_padrao FROM condominio_config "
                                     "WHERE id_grupo = ?"),
            {idGrupo}, &leu);
    if (ok)
        *ok = leu;
    if (!leu || linhas.isEmpty())
        return c;
    const QSqlRecord& r = linhas.first();
    c.modo = modoValido(r.value(0).toString());
    c.divisao = divisaoValida(r.value(1).toString());
    c.fundoReservaPct = percentual(r.value(2).toDouble());
    c.multaPct = percentual(r.value(3).toDouble());
    c.jurosMesPct = percentual(r.value(4).toDouble());
    c.cotaPadrao = std::max<qint64>(0, Dinheiro::deSql(r.value(5)));
    return c;
}

bool salvarConfig(qint64 idGrupo, const Config& c, QString* erro)
{
    return Sql::executar(
        QStringLiteral("INSERT OR REPLACE INTO condominio_config (id_grupo, modo, divisao, "
                       "fundo_reserva_pct, multa_pct, juros_mes_pct, cota_padrao) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {idGrupo, modoValido(c.modo), divisaoValida(c.divisao),
            numero(percentual(c.fundoReservaPct)), numero(percentual(c.multaPct)),
            numero(percentual(c.jurosMesPct)),
            Dinheiro::paraSql(std::max<qint64>(0, c.cotaPadrao))},
        erro);
}

bool apagarConfig(qint64 idGrupo, QString* erro)
{
    return Sql::executar(
        QStringLiteral("DELETE FROM condominio_config WHERE id_grupo = ?"), {idGrupo}, erro);
}

} // namespace Condominio
