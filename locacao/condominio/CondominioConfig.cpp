/*
 * Reads, writes and deletes the row that holds a group's charging rules. Values pass through the
 * same cleaning in both directions: unknown modes and divisions fall back to the defaults,
 * percentages are held between 0 and 100, and a negative quota becomes 0. Callers therefore get a
 * usable Config even from odd stored data, but must look at ok to tell real settings from the
 * defaults returned after a failed read.
 */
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

// lida reads these columns by position, so both must change together.
const char* colunasConfig
    = "modo, divisao, fundo_reserva_pct, multa_pct, juros_mes_pct, cota_padrao";

// A configuração a partir da coluna `primeira`, na ordem de colunasConfig.
Config lida(const Sql::Colunas& r, int primeira)
{
    // The offset lets one function serve both queries: config starts at column 0, configs at 1,
    // after id_grupo.
    Config c;
    c.modo = modoValido(r.texto(primeira));
    c.divisao = divisaoValida(r.texto(primeira + 1));
    c.fundoReservaPct = percentual(r.real(primeira + 2));
    c.multaPct = percentual(r.real(primeira + 3));
    c.jurosMesPct = percentual(r.real(primeira + 4));
    c.cotaPadrao = std::max<qint64>(0, Dinheiro::deSql(r.valor(primeira + 5)));
    return c;
}

QString numero(double v)
{
    return QString::number(v, 'f', 2);
}

} // namespace

Config config(qint64 idGrupo, bool* ok)
{
    Config c;
    const bool leu
        = Sql::varrer(QStringLiteral("SELECT %1 FROM condominio_config WHERE id_grupo = ?")
                          .arg(QLatin1String(colunasConfig)),
            {idGrupo}, [&c](const Sql::Colunas& r) { c = lida(r, 0); });
    if (ok)
        *ok = leu;
    // Whatever was filled in before a failure is dropped, so a half-finished read is not returned.
    return leu ? c : Config();
}

QHash<qint64, Config> configs(bool* ok)
{
    QHash<qint64, Config> todas;
    const bool leu = Sql::varrer(QStringLiteral("SELECT id_grupo, %1 FROM condominio_config")
                                     .arg(QLatin1String(colunasConfig)),
        {}, [&todas](const Sql::Colunas& r) { todas.insert(r.inteiro(0), lida(r, 1)); });
    if (ok)
        *ok = leu;
    return leu ? todas : QHash<qint64, Config>();
}

// REPLACE removes a conflicting row before inserting, so a column left out of this list would lose
// its stored value.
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
