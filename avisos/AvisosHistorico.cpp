/*
 * Reads the avisos_log table back and works out which failed sends can be tried again. The plain
 * history is one query; the failure path takes the last attempt for each charge, month, person and
 * channel, then rebuilds a sendable notice from what is open today, not from the logged values.
 * The summary at the end builds on that failure list and drops what the day's own notices already
 * cover. Each reader reports through its ok flag, so an empty list with ok true means nothing was
 * found, and with ok false means the read failed.
 */
#include "AvisosInterno.h"

#include "Dinheiro.h"
#include "Imoveis.h"
#include "Sql.h"

#include <QHash>
#include <QSet>

namespace Avisos {

namespace {

// Reads by position, so columns 0 to 10 of every SELECT that feeds it must keep this order. A
// column moved in the SQL alone would land in the wrong field without any error.
Registro registroDe(const QSqlQuery& r)
{
    Registro x;
    x.dataHora = r.value(0).toString();
    x.tipo = r.value(1).toString();
    x.canal = r.value(2).toString();
    x.referencia = r.value(3).toString();
    x.competencia = r.value(4).toString();
    x.nome = r.value(5).toString();
    x.destino = r.value(6).toString();
    x.detalhe = r.value(7).toString();
    x.valorCentavos = Dinheiro::deSql(r.value(8));
    x.sucesso = r.value(9).toInt() == 1;
    x.idPessoa = r.value(10).toLongLong();
    return x;
}

// Same order as registroDe reads. falhasPendentes spells the list out again because it appends its
// own columns from index 11 on; change both together.
const QString kColunas = QStringLiteral(
    "a.data_hora, a.tipo, a.canal, a.referencia, a.competencia, p.nome, a.destino, a.detalhe, "
    "a.valor, a.sucesso, a.id_pessoa");

} // namespace

// Newest first by id, not by date. The LEFT JOIN keeps log rows whose person no longer exists;
// their name comes back empty.
QList<Registro> historico(int limite, bool* ok)
{
    *ok = false;
    QSqlQuery r;
    r.setForwardOnly(true);
    QList<Registro> lista;
    if (!Sql::executar(r,
            QStringLiteral("SELECT ") + kColunas
                + QStringLiteral(" FROM avisos_log a LEFT JOIN pessoas p ON p.id = a.id_pessoa "
                                 "ORDER BY a.id DESC LIMIT ?"),
            {limite})) {
        qWarning().noquote() << "[Avisos] histórico não lido:" << Sql::textoDoErro(r);
        return lista;
    }
    while (r.next())
        lista << registroDe(r);
    *ok = true;
    return lista;
}

// Works in two passes: first the failed rows and their contacts, then one query for the open
// amounts of all those people, matched in memory by key. ok turns true only when both queries ran;
// a row that can't be resent stays in the list with its reason.
QList<Falha> falhasPendentes(int dias, bool* ok)
{
    *ok = false;
    // A última tentativa de cada cobrança, mês, pessoa e canal: nenhuma linha
    // depois (ou na mesma hora com id maior). Os dois índices deixam a busca
    // nas falhas da janela e uma procura por linha.
    struct Linha
    {
        Registro registro;
        bool temPessoa = false;
        Interno::Contato contato;
    };
    QList<Linha> linhas;
    QSqlQuery r;
    r.setForwardOnly(true);
    // Dates are compared as text, which works because yyyy-MM-dd HH:mm:ss sorts in time order.
    // Example: an e-mail fails at 10:00 and goes out at 10:05; the first row is dropped for having
    // a later one, the second for having succeeded.
    const bool lidas = Sql::executar(r,
        QStringLiteral(
            "SELECT a.data_hora, a.tipo, a.canal, a.referencia, a.competencia, p.nome, a.destino, "
            "a.detalhe, a.valor, a.sucesso, a.id_pessoa, p.nome AS contato, p.email, p.celular, "
            "p.avisar_email, p.avisar_whats, p.id AS pessoa FROM avisos_log a "
            "LEFT JOIN pessoas p ON p.id = a.id_pessoa WHERE a.sucesso = 0 AND a.data_hora >= ? "
            "AND NOT EXISTS (SELECT 1 FROM avisos_log b WHERE b.referencia = a.referencia "
            "AND b.competencia = a.competencia AND b.id_pessoa = a.id_pessoa AND b.canal = a.canal "
            "AND (b.data_hora > a.data_hora OR (b.data_hora = a.data_hora AND b.id > a.id))) "
            "ORDER BY a.data_hora DESC, a.id DESC"),
        {agora().addDays(-dias).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
    QList<Falha> lista;
    if (!lidas) {
        qWarning().noquote() << "[Avisos] falhas não lidas:" << Sql::textoDoErro(r);
        return lista;
    }
    // Column 16 is the person's own id, null only when the join found nobody. It tells a missing
    // person from one with blank contact fields.
    while (r.next())
        linhas << Linha{registroDe(r), !r.value(16).isNull(), Interno::contatoDaConsulta(r, 11)};
    if (linhas.isEmpty()) {
        *ok = true;
        return lista;
    }

    // O que está em aberto de cada pessoa das falhas (contratos e cotas) numa
    // consulta só, e os imóveis em outra.
    QStringList pessoas;
    QSet<qint64> vistas;
    for (const Linha& l : std::as_const(linhas))
        if (!vistas.contains(l.registro.idPessoa)) {
            vistas.insert(l.registro.idPessoa);
            pessoas << QString::number(l.registro.idPessoa);
        }
    // The ids travel as one JSON array in a single bound parameter, so persons 7 and 9 give [7,9]
    // and the SQL text stays the same for any number of people.
    const QString json = QLatin1Char('[') + pessoas.join(QLatin1Char(',')) + QLatin1Char(']');
    QHash<QString, Interno::Aberto> abertos;
    QList<qint64> imoveis;
    QSqlQuery g;
    g.setForwardOnly(true);
    // In SQLite, CROSS JOIN fixes the loop order: people first, then their entries. The C- and U-
    // prefixes keep contract 5 and quota 5 from sharing a key.
    const bool rodou = Sql::executar(g,
        QStringLiteral(
            "WITH j AS (SELECT DISTINCT value AS id FROM json_each(?)) "
            "SELECT 'C-' || l.id_contrato, l.competencia, l.id_pessoa, MIN(l.vencimento), "
            "SUM(l.valor), MAX(l.id_imovel), COUNT(*) FROM j CROSS JOIN lancamentos l "
            "ON l.id_pessoa = j.id AND l.situacao = 'aberto' WHERE l.id_contrato > 0 "
            "GROUP BY l.id_contrato, l.competencia, l.id_pessoa "
            "UNION ALL "
            "SELECT 'U-' || l.id_cota, l.competencia, l.id_pessoa, MIN(l.vencimento), "
            "SUM(l.valor), MAX(l.id_imovel), COUNT(*) FROM j CROSS JOIN lancamentos l "
            "ON l.id_pessoa = j.id AND l.situacao = 'aberto' WHERE l.id_cota > 0 "
            "GROUP BY l.id_cota, l.competencia, l.id_pessoa"),
        {json});
    // Sem o que está em aberto, cada falha pareceria paga: nenhuma é dada.
    if (!rodou) {
        qWarning().noquote() << "[Avisos] o que está em aberto das falhas não foi lido:"
                             << Sql::textoDoErro(g);
        return lista;
    }
    while (g.next()) {
        const Interno::Aberto a = Interno::abertoDe(g, 3);
        // Must be built exactly like the lookup key below: prefix and id, month, person, split by
        // bars.
        abertos.insert(g.value(0).toString() + QLatin1Char('|') + g.value(1).toString()
                + QLatin1Char('|') + g.value(2).toString(),
            a);
        imoveis << a.imovel;
    }
    bool leuImoveis = false;
    const QHash<qint64, QString> descricoes = Imoveis::descricoes(imoveis, &leuImoveis);
    const QString naoLido = leuImoveis ? QString() : Imoveis::naoLido(QStringLiteral("o imóvel"));

    for (const Linha& l : std::as_const(linhas)) {
        Falha f;
        f.registro = l.registro;
        const Registro& x = f.registro;
        bool cota = false;
        qint64 id = 0;
        QString motivo;
        if (Interno::referenciaDaLinha(x, cota, id, motivo)) {
            // A key with nothing open yields a default Aberto, and its imovel then goes into the
            // description lookup as well.
            const Interno::Aberto a
                = abertos.value((cota ? QStringLiteral("U-") : QStringLiteral("C-"))
                    + QString::number(id) + QLatin1Char('|') + x.competencia + QLatin1Char('|')
                    + QString::number(x.idPessoa));
            f.podeMandar = Interno::montarPendente(x, a, l.temPessoa ? &l.contato : nullptr,
                descricoes.value(a.imovel, naoLido), f.pendente, motivo);
        }
        if (!f.podeMandar)
            f.motivo = motivo;
        lista << f;
    }
    *ok = true;
    return lista;
}

// Passes ok straight through from falhasPendentes, so a failed read gives an empty list here too.
QList<FalhaResumida> resumoFalhas(const QList<Pendente>& doDia, int dias, bool* ok)
{
    QList<FalhaResumida> lista;
    const QList<Falha> falhas = falhasPendentes(dias, ok);
    for (const Falha& f : falhas) {
        if (!f.podeMandar)
            continue;
        const Registro& r = f.registro;
        const bool email = r.canal == QLatin1String("email");
        bool coberta = false;
        // Covered means the day's list holds the same charge, month and person with this same
        // channel switched on. A failed WhatsApp is still listed when today's notice goes by
        // e-mail only.
        for (const Pendente& p : doDia)
            if (p.referencia == r.referencia && p.competencia == r.competencia
                && p.idPessoa == r.idPessoa && (email ? p.avisarEmail : p.avisarWhats)) {
                coberta = true;
                break;
            }
        if (coberta)
            continue;
        const QDateTime quando
            = QDateTime::fromString(r.dataHora, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        lista << FalhaResumida{f.pendente,
            quando.isValid() ? quando.toString(QStringLiteral("dd/MM/yyyy HH'h'mm")) : r.dataHora,
            r.detalhe};
    }
    return lista;
}

} // namespace Avisos
