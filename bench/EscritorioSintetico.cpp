/*
 * Fills the default connection's database with made-up people, groups, units, contracts and
 * monthly entries. The data derives from loop indexes, with no randomness, so equal sizes give
 * equal data from run to run. montar() writes it all in one transaction on a connection that is
 * already open; abrirEMontar() opens it first, and fecharPadrao() closes and unregisters it.
 */
#include "EscritorioSintetico.h"

#include "DbLocal.h"
#include "Escritorio.h"
#include "Transacao.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStringList>
#include <algorithm>

namespace {

// Order and length matter: nomeDaPessoa() picks by index modulo size, so a name added or moved
// changes the people generated.
const QStringList& prenomes()
{
    static const QStringList l = {
        QStringLiteral("Ana"),
        QStringLiteral("Álvaro"),
        QStringLiteral("Bruno"),
        QStringLiteral("Beatriz"),
        QStringLiteral("Cássio"),
        QStringLiteral("Çarina"),
        QStringLiteral("Diego"),
        QStringLiteral("Érica"),
        QStringLiteral("eduardo"),
        QStringLiteral("Fábio"),
        QStringLiteral("Gustavo"),
        QStringLiteral("Hélio"),
        QStringLiteral("Íris"),
        QStringLiteral("João"),
        QStringLiteral("Lúcia"),
        QStringLiteral("Márcia"),
        QStringLiteral("Nélson"),
        QStringLiteral("Óscar"),
        QStringLiteral("Otávio"),
        QStringLiteral("Paula"),
        QStringLiteral("Rogério"),
        QStringLiteral("Sônia"),
        QStringLiteral("Tânia"),
        QStringLiteral("Úrsula"),
        QStringLiteral("Vânia"),
        QStringLiteral("Wagner"),
        QStringLiteral("ZÉLIA"),
    };
    return l;
}

const QStringList& sobrenomes()
{
    static const QStringList l = {
        QStringLiteral("Souza"),
        QStringLiteral("Lima"),
        QStringLiteral("Araújo"),
        QStringLiteral("Conceição"),
        QStringLiteral("Gonçalves"),
        QStringLiteral("Simões"),
        QStringLiteral("Magalhães"),
        QStringLiteral("Brandão"),
        QStringLiteral("Nunes"),
        QStringLiteral("Ribeiro"),
        QStringLiteral("Antunes"),
        QStringLiteral("Falcão"),
        QStringLiteral("Teixeira"),
        QStringLiteral("Pereira"),
        QStringLiteral("Ávila"),
        QStringLiteral("Xavier"),
        QStringLiteral("Guimarães"),
        QStringLiteral("Estêvão"),
    };
    return l;
}

QString nomeDaPessoa(int i)
{
    const QStringList& a = prenomes();
    const QStringList& b = sobrenomes();
    // Person 30 is "Beatriz Lima Gonçalves": 30 % 27 = 3, 30 / 27 = 1 and 30 / 7 = 4.
    QString nome = a.at(i % a.size()) + QLatin1Char(' ') + b.at((i / a.size()) % b.size())
        + QLatin1Char(' ') + b.at((i / 7) % b.size());
    // Person 0 gets both variations, the leading space and the capitals.
    if (i % 50 == 0)
        nome.prepend(QLatin1Char(' '));
    if (i % 97 == 0)
        nome = nome.toUpper();
    return nome;
}

// Eleven digits, distinct for each i: 42 gives 10000000042. The last two aren't computed as check
// digits.
QString cpfSintetico(int i)
{
    return QStringLiteral("%1").arg(10000000000LL + i, 11, 10, QLatin1Char('0'));
}

} // namespace

namespace EscritorioSintetico {

bool montar(const Bench::Parametros& p, QString* erro)
{
    QSqlDatabase db = QSqlDatabase::database();
    // Any return before confirmar() rolls the whole load back in the destructor.
    Transacao transacao(db);
    if (!transacao.aberta()) {
        if (erro)
            *erro = transacao.erro();
        return false;
    }
    bool ok = true;
    {
        Apoio::Escritorio::Gravador g(db);
        QList<qint64> pessoas;
        pessoas.reserve(p.pessoas);
        for (int i = 0; i < p.pessoas; ++i)
            pessoas.append(g.pessoa(nomeDaPessoa(i), cpfSintetico(i)));

        QList<qint64> grupos;
        for (int i = 0; i < p.grupos; ++i)
            grupos.append(g.grupo(QStringLiteral("Grupo %1").arg(i + 1),
                i % 4 == 0 ? QStringLiteral("condominio") : QStringLiteral("predio")));

        QList<qint64> imoveis;
        // Without people there are no units, as the owner index would be taken modulo 0; without
        // groups the group id is 0.
        for (int i = 0; i < p.imoveis && !pessoas.isEmpty(); ++i)
            imoveis.append(g.imovel(grupos.isEmpty() ? 0 : grupos.at(i % grupos.size()),
                QStringLiteral("Unidade %1").arg(i + 1), pessoas.at(i % pessoas.size())));

        // One contract per unit at most.
        const int contratos = std::min(p.contratos, int(imoveis.size()));
        const QDate inicio(2024, 1, 1);
        for (int i = 0; i < contratos; ++i) {
            const qint64 locatario = pessoas.at((pessoas.size() - 1 - i) % pessoas.size());
            // Contract 10 gets 80000 + 10000 + 39 = 90039.
            const qint64 aluguel = 80000 + (i % 300) * 1000 + (i % 7) * 13;
            const qint64 c = g.contrato(imoveis.at(i), locatario, aluguel, inicio);
            for (int m = 0; m < p.meses; ++m) {
                // Due on the 10th of each month. The last argument below is true except in the
                // final month.
                const QDate venc = inicio.addMonths(m).addDays(9);
                g.lancamento(c, locatario, imoveis.at(i), venc.toString(QStringLiteral("yyyy-MM")),
                    aluguel, venc, m + 1 < p.meses);
            }
        }
        // Asked once after all the writes instead of after each one.
        ok = g.ok();
        if (!ok && erro)
            *erro = g.erro();
    }
    if (!ok)
        return false;
    if (!transacao.confirmar()) {
        if (erro)
            *erro = transacao.erro();
        return false;
    }
    return true;
}

bool abrirEMontar(const Bench::Parametros& p, QString* erro)
{
    return DbLocal::abrir(erro) && montar(p, erro);
}

// The inner block destroys the db handle before removeDatabase(), which would otherwise warn that
// the connection is still in use. The false keeps database() from opening a closed connection.
void fecharPadrao()
{
    {
        QSqlDatabase db = QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
}

} // namespace EscritorioSintetico
