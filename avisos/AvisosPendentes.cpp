/*
 * Works out which reminders and collection notices are due, and rebuilds a single one from a row
 * of the send log. pendentes runs one grouped query over the open charges, filters each group by
 * the configured day windows and the last send times, and then looks up the property descriptions
 * in one batch. pendenteDe starts from a log row instead: it splits the reference, rereads the
 * open amount, the contact and the property, and hands them to montarPendente, which applies the
 * rules to values already read. Both clean the contact through contatoDe, and both give up when a
 * read fails, so a failed read isn't taken for missing data.
 */
#include "AvisosInterno.h"

#include "Dinheiro.h"
#include "Imoveis.h"
#include "Sql.h"
#include "Texto.h"

namespace Avisos {

namespace {

// envioValido reads this same layout by position and falls back to this format, so a change here
// has to be made there too.
const QString kFormatoHora = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// A referência da cobrança: a cota vence o contrato.
QString referenciaDe(qint64 idContrato, qint64 idCota)
{
    // Contract 7 with unit 12 gives "U-12"; contract 7 with unit 0 gives "C-7". The CASE in
    // kSqlPendentes builds the same text to join avisos_controle, so the two must stay identical
    // or past sends are no longer found.
    return idCota > 0 ? QStringLiteral("U-%1").arg(idCota) : QStringLiteral("C-%1").arg(idContrato);
}

// Os grupos em aberto com o contato da pessoa e a última vez de cada tipo,
// numa consulta só (sem uma consulta por linha). O índice parcial dos
// lançamentos em aberto já vem na ordem do GROUP BY e cobre as colunas.
const QString kSqlPendentes = QStringLiteral(
    "SELECT g.id_pessoa, g.id_contrato, g.id_cota, g.competencia, g.venc, g.soma, g.imovel, "
    "p.nome, p.email, p.celular, p.avisar_email, p.avisar_whats, "
    "cl.ultimo_em AS ultimo_lembrete, cc.ultimo_em AS ultimo_cobranca "
    "FROM (SELECT l.id_pessoa, l.id_contrato, l.id_cota, l.competencia, "
    "MIN(l.vencimento) AS venc, SUM(l.valor) AS soma, MAX(l.id_imovel) AS imovel, "
    "CASE WHEN l.id_cota > 0 THEN 'U-' || l.id_cota ELSE 'C-' || l.id_contrato END AS ref "
    "FROM lancamentos l WHERE l.situacao = 'aberto' AND (l.id_contrato > 0 OR l.id_cota > 0) "
    "GROUP BY l.id_pessoa, l.id_contrato, l.id_cota, l.competencia) g "
    "JOIN pessoas p ON p.id = g.id_pessoa "
    "LEFT JOIN avisos_controle cl ON cl.tipo = 'lembrete' AND cl.referencia = g.ref "
    "AND cl.competencia = g.competencia "
    "LEFT JOIN avisos_controle cc ON cc.tipo = 'cobranca' AND cc.referencia = g.ref "
    "AND cc.competencia = g.competencia");

// Os dígitos de t[de, de + n) como número; -1 se algum não é dígito.
int numero(QStringView t, qsizetype de, qsizetype n)
{
    // The caller must know that the range lies inside t, because at() doesn't clip it. The calls
    // ask for four digits at most, so v can't overflow.
    int v = 0;
    for (qsizetype i = de; i < de + n; ++i) {
        const QChar c = t.at(i);
        // isDigit also accepts digits of other scripts, and subtracting '0' from those would give
        // a wrong number; the upper bound leaves only 0 to 9.
        if (!c.isDigit() || c.unicode() > '9')
            return -1;
        // "2025" grows as 2, 20, 202, 2025.
        v = v * 10 + (c.unicode() - '0');
    }
    return v;
}

// A hora de avisos_controle. A lista lê uma por cobrança: a forma que o
// sistema grava ("yyyy-MM-dd HH:mm:ss") é lida aqui mesmo, sem o analisador
// de formatos; sem linha (NULL) não há o que ler; outra forma vai ao Qt.
QDateTime envioValido(const QVariant& v)
{
    const QString t = v.toString();
    if (t.isEmpty())
        return {};
    // The size is tested first, so the at() calls that follow can't run past the end.
    const bool forma = t.size() == 19 && t.at(4) == QLatin1Char('-') && t.at(7) == QLatin1Char('-')
        && t.at(10) == QLatin1Char(' ') && t.at(13) == QLatin1Char(':')
        && t.at(16) == QLatin1Char(':');
    const int ano = forma ? numero(t, 0, 4) : -1;
    const int mes = forma ? numero(t, 5, 2) : -1;
    const int dia = forma ? numero(t, 8, 2) : -1;
    const int hora = forma ? numero(t, 11, 2) : -1;
    const int minuto = forma ? numero(t, 14, 2) : -1;
    const int segundo = forma ? numero(t, 17, 2) : -1;
    // One part that isn't numeric is enough to send the whole text to Qt, which returns an invalid
    // date if the format doesn't match either.
    if (ano < 0 || mes < 0 || dia < 0 || hora < 0 || minuto < 0 || segundo < 0)
        return QDateTime::fromString(t, kFormatoHora);
    const QDate d(ano, mes, dia);
    const QTime h(hora, minuto, segundo);
    // The shape can be right and the date impossible, as in "2025-02-30 10:00:00"; that gives an
    // invalid value, which pendentes treats like a charge with no earlier send.
    if (!d.isValid() || !h.isValid())
        return {};
    return QDateTime(d, h);
}

// O assunto de um aviso sem imóvel.
QString semImovel(const QString& assunto)
{
    return assunto == QLatin1String("aluguel") ? QStringLiteral("Aluguel")
                                               : QStringLiteral("Condomínio");
}

} // namespace

// Depends on the column order nome, email, celular, avisar_email, avisar_whats: pendentes starts
// at column 7, lerContato at 0. A NULL flag reads as 0, which leaves that channel off.
Interno::Contato Interno::contatoDaConsulta(const QSqlQuery& q, int i)
{
    return {q.value(i).toString(), q.value(i + 1).toString(), q.value(i + 2).toString(),
        q.value(i + 3).toInt(), q.value(i + 4).toInt()};
}

// A channel flag ends up true only when the person wants it (exactly 1) and the address can be
// used: an "@" in the e-mail, a phone that survives normalizing. montarPendente overwrites both
// flags afterwards.
void Interno::contatoDe(const Contato& c, Pendente& p)
{
    p.nome = c.nome.trimmed();
    p.email = c.email.trimmed();
    p.celular = Texto::normalizarCelular(c.celular);
    p.avisarEmail = c.avisarEmail == 1 && p.email.contains(QLatin1Char('@'));
    p.avisarWhats = c.avisarWhats == 1 && !p.celular.isEmpty();
}

// An empty list with ok true means nothing is due; with ok false it means something couldn't be
// read. Callers must check ok before telling the user there is nothing to send.
QList<Pendente> pendentes(const QDate& hoje, bool* ok)
{
    *ok = false;
    bool lida = false;
    QString erro;
    const Config cfg = configuracao(&lida, &erro);
    QList<Pendente> lista;
    if (!lida) {
        qWarning().noquote() << "[Avisos] a configuração dos avisos não foi lida:" << erro;
        return lista;
    }
    // Zero or less turns a kind off. With both off the answer is a successful empty list and the
    // charges aren't queried.
    if (cfg.diasLembrete <= 0 && cfg.diasCobranca <= 0) {
        *ok = true;
        return lista;
    }
    QSqlQuery r;
    // Has to be set before the query runs. The rows are walked once from first to last, so Qt
    // needn't keep them for going back.
    r.setForwardOnly(true);
    if (!Sql::executar(r, kSqlPendentes)) {
        qWarning().noquote() << "[Avisos] as cobranças em aberto não foram lidas:"
                             << Sql::textoDoErro(r);
        return lista;
    }
    QList<qint64> imoveis; // o imóvel de cada aviso, descrito de uma vez no fim
    while (r.next()) {
        const QDate venc = QDate::fromString(r.value(4).toString(), Qt::ISODate);
        const double soma = r.value(5).toDouble();
        const qint64 idPessoa = r.value(0).toLongLong();
        // The margin absorbs floating point error in SUM: one cent arriving as 0.0099999999 still
        // counts, while a zero or negative balance is dropped.
        if (!venc.isValid() || soma < 0.01 - 1e-9 || idPessoa <= 0)
            continue;
        Pendente p;
        const qint64 idCota = r.value(2).toLongLong();
        p.referencia = referenciaDe(r.value(1).toLongLong(), idCota);
        p.assunto = idCota > 0 ? QStringLiteral("condominio") : QStringLiteral("aluguel");
        p.competencia = r.value(3).toString();
        p.idPessoa = idPessoa;
        // Positive while the due date is ahead: today the 10th and due the 13th gives 3, due the
        // 8th gives -2. Due today gives 0 and still belongs to the reminders.
        const qint64 d = hoje.daysTo(venc);
        if (d >= 0) {
            // With diasLembrete at 3, a charge due in 3 days passes and one due in 4 waits.
            if (cfg.diasLembrete <= 0 || d > cfg.diasLembrete)
                continue;
            // A reminder goes out once per charge and month, so any valid earlier send rules it
            // out, however old.
            if (envioValido(r.value(12)).isValid())
                continue;
            p.tipo = QStringLiteral("lembrete");
        } else {
            if (cfg.diasCobranca <= 0)
                continue;
            const QDateTime ultimo = envioValido(r.value(13));
            // Compares dates, not hours. With diasCobranca at 5 and the last notice on the 1st,
            // the 5th is skipped (4 days) and the 6th passes. Without an earlier send the first
            // notice is due the day after the due date.
            if (ultimo.isValid() && ultimo.date().daysTo(hoje) < cfg.diasCobranca)
                continue;
            p.tipo = QStringLiteral("cobranca");
        }
        Interno::contatoDe(Interno::contatoDaConsulta(r, 7), p);
        // Someone with no usable channel is left out silently; this isn't an error and doesn't
        // change ok.
        if (!p.avisarEmail && !p.avisarWhats)
            continue;
        // Filled only after the last continue, together with lista, so that imoveis[i] always
        // belongs to lista[i]. A skip placed between the two appends would shift the descriptions
        // onto other people's notices.
        imoveis << r.value(6).toLongLong();
        p.vencimento = venc;
        // The amount sent comes from the SQL value converted to cents; the double above serves
        // only for the threshold.
        p.valorCentavos = Dinheiro::deSql(r.value(5));
        lista.append(p);
    }
    bool leuImoveis = false;
    const QHash<qint64, QString> descricoes = Imoveis::descricoes(imoveis, &leuImoveis);
    // Sem o imóvel, o aviso sairia com um assunto que não é o dele: nada sai.
    if (!leuImoveis) {
        qWarning().noquote() << "[Avisos] não foi possível ler os imóveis dos avisos";
        return {};
    }
    for (qsizetype i = 0; i < lista.size(); ++i) {
        // A property id with no description yields an empty text, and the subject becomes the
        // generic "Aluguel" or "Condomínio".
        const QString d = descricoes.value(imoveis[i]);
        lista[i].imovel = d.isEmpty() ? semImovel(lista[i].assunto) : d;
    }
    *ok = true;
    return lista;
}

// Refreshes the name, the addresses and both channel flags of p from the person's current record.
// Returns false both for a missing person and for a failed read, and leaves p as it was in either
// case.
bool lerContato(Pendente& p)
{
    Interno::Contato c;
    bool lido = false;
    if (!Interno::lerContato(p.idPessoa, c, &lido))
        return false;
    Interno::contatoDe(c, p);
    return true;
}

// An invalid result by itself doesn't separate a charge never notified from a failed read; ok and
// erro are handed on to Sql::valor for that.
QDateTime ultimoEnvio(const QString& tipo, const QString& referencia, const QString& competencia,
    bool* ok, QString* erro)
{
    const QVariant v
        = Sql::valor(QStringLiteral("SELECT ultimo_em FROM avisos_controle "
                                    "WHERE tipo = ? AND referencia = ? AND competencia = ?"),
            {tipo, referencia, competencia}, ok, erro);
    return QDateTime::fromString(v.toString(), kFormatoHora);
}

// "U-15" gives cota true and id 15, "C-7" gives cota false and id 7. "X-7", "U-", "C-0" or a row
// without a person are refused. The outputs cota and id may already have been written when it
// returns false.
bool Interno::referenciaDaLinha(const Registro& r, bool& cota, qint64& id, QString& erro)
{
    cota = r.referencia.startsWith(QLatin1String("U-"));
    bool numeroOk = false;
    id = r.referencia.mid(2).toLongLong(&numeroOk);
    if (!numeroOk || id <= 0 || r.idPessoa <= 0
        || (!cota && !r.referencia.startsWith(QLatin1String("C-")))) {
        erro = QStringLiteral("Esta linha não tem a cobrança de origem.");
        return false;
    }
    return true;
}

// There are three outcomes: true with c filled, false with ok true when the id has no row, and
// false with ok false when the query failed. c changes only in the first.
bool Interno::lerContato(qint64 idPessoa, Contato& c, bool* ok)
{
    QSqlQuery q;
    QString erro;
    *ok = Sql::executar(q,
        QStringLiteral("SELECT nome, email, celular, avisar_email, avisar_whats FROM pessoas "
                       "WHERE id = ?"),
        {idPessoa}, &erro);
    if (!*ok) {
        qWarning().noquote() << "[Avisos] o contato da pessoa" << idPessoa
                             << "não foi lido:" << erro;
        return false;
    }
    if (!q.next())
        return false;
    c = contatoDaConsulta(q, 0);
    return true;
}

// Everything is built in n and copied to p at the end, so a refusal leaves the caller's p
// untouched. The open amount is checked before the person, so a settled charge is reported as such
// even if the person is gone.
bool Interno::montarPendente(const Registro& r, const Aberto& aberto, const Contato* contato,
    const QString& descricao, Pendente& p, QString& erro)
{
    Pendente n;
    n.referencia = r.referencia;
    n.competencia = r.competencia;
    n.idPessoa = r.idPessoa;
    n.assunto = r.referencia.startsWith(QLatin1String("U-")) ? QStringLiteral("condominio")
                                                             : QStringLiteral("aluguel");
    if (aberto.linhas == 0 || aberto.soma < 0.01 - 1e-9) {
        erro = QStringLiteral(
            "Esta cobrança já foi paga (ou não está mais em aberto): não há o que mandar.");
        return false;
    }
    n.vencimento = aberto.vencimento;
    n.valorCentavos = aberto.centavos;
    // The kind follows today's date, not the log row: what was logged as a reminder goes again as
    // a collection once the due date has passed. Due today, or without a valid date, it remains a
    // reminder.
    n.tipo = n.vencimento.isValid() && n.vencimento < agora().date() ? QStringLiteral("cobranca")
                                                                     : QStringLiteral("lembrete");
    if (!contato) {
        erro = QStringLiteral("A pessoa não está mais no cadastro.");
        return false;
    }
    contatoDe(*contato, n);
    // The channel of the log row decides, and the person's preference flags set by contatoDe are
    // overridden; only a usable address is required. Any channel other than "email" takes the
    // phone path.
    if (r.canal == QLatin1String("email")) {
        n.avisarWhats = false;
        n.avisarEmail = n.email.contains(QLatin1Char('@'));
        if (!n.avisarEmail) {
            erro = QStringLiteral("%1 está sem e-mail na ficha (Pessoas).").arg(n.nome);
            return false;
        }
    } else {
        n.avisarEmail = false;
        n.avisarWhats = !n.celular.isEmpty();
        if (!n.avisarWhats) {
            erro = QStringLiteral("%1 está sem celular válido na ficha (Pessoas).").arg(n.nome);
            return false;
        }
    }
    n.imovel = descricao.isEmpty() ? semImovel(n.assunto) : descricao;
    p = n;
    return true;
}

// MIN works on the dates as text because ISO order is also date order. With no matching lines the
// NULLs become an invalid date and zeros.
Interno::Aberto Interno::abertoDe(const QSqlQuery& g, int primeira)
{
    Aberto a;
    a.vencimento = QDate::fromString(g.value(primeira).toString(), Qt::ISODate);
    a.soma = g.value(primeira + 1).toDouble();
    a.centavos = Dinheiro::deSql(g.value(primeira + 1));
    a.imovel = g.value(primeira + 2).toLongLong();
    a.linhas = g.value(primeira + 3).toLongLong();
    return a;
}

bool pendenteDe(const Registro& r, Pendente& p, QString& erro)
{
    bool cota = false;
    qint64 id = 0;
    if (!Interno::referenciaDaLinha(r, cota, id, erro))
        return false;
    QSqlQuery g;
    QString erroAberto;
    // The placeholder %1 receives one of two fixed column names, since a column can't be bound;
    // the values themselves are bound.
    const bool leuAberto = Sql::executar(g,
        QStringLiteral("SELECT MIN(vencimento), SUM(valor), MAX(id_imovel), COUNT(*) "
                       "FROM lancamentos WHERE %1 = ? AND competencia = ? AND "
                       "id_pessoa = ? AND situacao = 'aberto'")
            .arg(cota ? QStringLiteral("id_cota") : QStringLiteral("id_contrato")),
        {id, r.competencia, r.idPessoa}, &erroAberto);
    // Sem ler o que está em aberto não se sabe se já foi paga: nada sai.
    if (!leuAberto) {
        qWarning().noquote() << "[Avisos] as cobranças em aberto de" << r.referencia
                             << "não foram lidas:" << erroAberto;
        erro = QStringLiteral("Não foi possível ler as cobranças em aberto desta linha: o aviso "
                              "não foi montado.");
        return false;
    }
    // An aggregate without GROUP BY returns one row even when nothing matches, with a count of 0,
    // and montarPendente turns that into the "already paid" message.
    const Interno::Aberto aberto = g.next() ? Interno::abertoDe(g, 0) : Interno::Aberto{};
    Interno::Contato contato;
    bool leuContato = false;
    const bool temPessoa = Interno::lerContato(r.idPessoa, contato, &leuContato);
    if (!leuContato) {
        erro = QStringLiteral("Não foi possível ler o cadastro da pessoa: o aviso não foi "
                              "montado.");
        return false;
    }
    // Starts true because a charge with no property skips the lookup; that isn't a failure, and
    // the notice gets the generic subject.
    bool leuImovel = true;
    const QString imovel
        = aberto.imovel > 0 ? Imoveis::descricao(aberto.imovel, &leuImovel) : QString();
    // Sem o imóvel o aviso sairia com outro assunto: não sai.
    if (!leuImovel) {
        qWarning().noquote() << "[Avisos] o imóvel" << aberto.imovel << "do aviso não foi lido";
        erro = QStringLiteral("Não foi possível ler o imóvel desta cobrança: o aviso não foi "
                              "montado.");
        return false;
    }
    return Interno::montarPendente(r, aberto, temPessoa ? &contato : nullptr, imovel, p, erro);
}

} // namespace Avisos
