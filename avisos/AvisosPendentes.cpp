#include "AvisosInterno.h"

#include "Dinheiro.h"
#include "Imoveis.h"
#include "Sql.h"

#include <QHash>

namespace Avisos {

namespace {

const QString kFormatoHora = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// A referência da cobrança: a cota vence o contrato.
QString referenciaDe(qint64 idContrato, qint64 idCota)
{
    return idCota > 0 ? QStringLiteral("U-%1").arg(idCota) : QStringLiteral("C-%1").arg(idContrato);
}

// Os grupos em aberto com o contato da pessoa e a última vez de cada tipo,
// numa consulta só (sem uma consulta por linha).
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

} // namespace

void Interno::contatoDe(const QSqlRecord& r, Pendente& p)
{
    p.nome = r.value(QStringLiteral("nome")).toString().trimmed();
    p.email = r.value(QStringLiteral("email")).toString().trimmed();
    p.celular = normalizarCelular(r.value(QStringLiteral("celular")).toString());
    p.avisarEmail = r.value(QStringLiteral("avisar_email")).toInt() == 1
        && p.email.contains(QLatin1Char('@'));
    p.avisarWhats = r.value(QStringLiteral("avisar_whats")).toInt() == 1 && !p.celular.isEmpty();
}

QList<Pendente> pendentes(const QDate& hoje)
{
    const Config cfg = configuracao();
    QList<Pendente> lista;
    if (cfg.diasLembrete <= 0 && cfg.diasCobranca <= 0)
        return lista;
    bool ok = false;
    const QList<QSqlRecord> linhas = Sql::linhas(kSqlPendentes, {}, &ok);
    QHash<qint64, QString> assuntos; // uma consulta por imóvel
    for (const QSqlRecord& r : linhas) {
        const QDate venc = QDate::fromString(r.value(4).toString(), QStringLiteral("yyyy-MM-dd"));
        const double soma = r.value(5).toDouble();
        const qint64 idPessoa = r.value(0).toLongLong();
        if (!venc.isValid() || soma < 0.01 - 1e-9 || idPessoa <= 0)
            continue;
        Pendente p;
        const qint64 idCota = r.value(2).toLongLong();
        p.referencia = referenciaDe(r.value(1).toLongLong(), idCota);
        p.assunto = idCota > 0 ? QStringLiteral("condominio") : QStringLiteral("aluguel");
        p.competencia = r.value(3).toString();
        p.idPessoa = idPessoa;
        const qint64 d = hoje.daysTo(venc);
        if (d >= 0) {
            if (cfg.diasLembrete <= 0 || d > cfg.diasLembrete)
                continue;
            if (QDateTime::fromString(
                    r.value(QStringLiteral("ultimo_lembrete")).toString(), kFormatoHora)
                    .isValid())
                continue;
            p.tipo = QStringLiteral("lembrete");
        } else {
            if (cfg.diasCobranca <= 0)
                continue;
            const QDateTime ultimo = QDateTime::fromString(
                r.value(QStringLiteral("ultimo_cobranca")).toString(), kFormatoHora);
            if (ultimo.isValid() && ultimo.date().daysTo(hoje) < cfg.diasCobranca)
                continue;
            p.tipo = QStringLiteral("cobranca");
        }
        Interno::contatoDe(r, p);
        if (!p.avisarEmail && !p.avisarWhats)
            continue;
        const qint64 idImovel = r.value(6).toLongLong();
        const QString chave = p.assunto;
        auto it = assuntos.constFind(idImovel);
        if (it == assuntos.constEnd())
            it = assuntos.insert(idImovel, Imoveis::descricao(idImovel));
        p.imovel = it->isEmpty() ? assunto(0, chave) : *it;
        p.vencimento = venc;
        p.valorCentavos = Dinheiro::deSql(r.value(5));
        lista.append(p);
    }
    return lista;
}

bool lerContato(Pendente& p)
{
    bool ok = false;
    const QList<QSqlRecord> r = Sql::linhas(
        QStringLiteral(
            "SELECT nome, email, celular, avisar_email, avisar_whats FROM pessoas WHERE id = ?"),
        {p.idPessoa}, &ok);
    if (!ok || r.isEmpty())
        return false;
    Interno::contatoDe(r.first(), p);
    return true;
}

QString normalizarCelular(const QString& s)
{
    QString digitos;
    for (const QChar c : s)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digitos += c;
    const qsizetype n = digitos.size();
    if (s.trimmed().startsWith(QLatin1Char('+'))) {
        if (digitos.startsWith(QLatin1String("55")) && (n == 12 || n == 13))
            return digitos;
        if (n >= 8 && n <= 15)
            return QLatin1Char('+') + digitos;
        return {};
    }
    if (n <= 9)
        return {};
    if (n <= 11)
        return QStringLiteral("55") + digitos;
    return digitos;
}

QString assunto(qint64 idImovel, const QString& assunto)
{
    const QString d = idImovel > 0 ? Imoveis::descricao(idImovel) : QString();
    if (!d.isEmpty())
        return d;
    return assunto == QLatin1String("aluguel") ? QStringLiteral("Aluguel")
                                               : QStringLiteral("Condomínio");
}

QDateTime ultimoEnvio(const QString& tipo, const QString& referencia, const QString& competencia)
{
    bool ok = false;
    const QVariant v
        = Sql::valor(QStringLiteral("SELECT ultimo_em FROM avisos_controle "
                                    "WHERE tipo = ? AND referencia = ? AND competencia = ?"),
            {tipo, referencia, competencia}, &ok);
    return QDateTime::fromString(v.toString(), kFormatoHora);
}

bool pendenteDe(const Registro& r, Pendente& p, QString& erro)
{
    Pendente n;
    n.referencia = r.referencia;
    n.competencia = r.competencia;
    n.idPessoa = r.idPessoa;
    const bool cota = n.referencia.startsWith(QLatin1String("U-"));
    n.assunto = cota ? QStringLiteral("condominio") : QStringLiteral("aluguel");
    bool numeroOk = false;
    const qint64 id = n.referencia.mid(2).toLongLong(&numeroOk);
    if (!numeroOk || id <= 0 || n.idPessoa <= 0
        || (!cota && !n.referencia.startsWith(QLatin1String("C-")))) {
        erro = QStringLiteral("Esta linha não tem a cobrança de origem.");
        return false;
    }
    bool ok = false;
    const QList<QSqlRecord> linhas = Sql::linhas(
        QStringLiteral(
            "SELECT MIN(vencimento), SUM(valor), MAX(id_imovel), COUNT(*) FROM lancamentos "
            "WHERE %1 = ? AND competencia = ? AND id_pessoa = ? AND situacao = 'aberto'")
            .arg(cota ? QStringLiteral("id_cota") : QStringLiteral("id_contrato")),
        {id, n.competencia, n.idPessoa}, &ok);
    if (!ok || linhas.isEmpty() || linhas.first().value(3).toLongLong() == 0
        || linhas.first().value(1).toDouble() < 0.01 - 1e-9) {
        erro = QStringLiteral(
            "Esta cobrança já foi paga (ou não está mais em aberto): não há o que mandar.");
        return false;
    }
    const QSqlRecord& g = linhas.first();
    n.vencimento = QDate::fromString(g.value(0).toString(), QStringLiteral("yyyy-MM-dd"));
    n.valorCentavos = Dinheiro::deSql(g.value(1));
    n.tipo = n.vencimento.isValid() && n.vencimento < agora().date() ? QStringLiteral("cobranca")
                                                                     : QStringLiteral("lembrete");
    if (!lerContato(n)) {
        erro = QStringLiteral("A pessoa não está mais no cadastro.");
        return false;
    }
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
    n.imovel = assunto(g.value(2).toLongLong(), n.assunto);
    p = n;
    return true;
}

} // namespace Avisos
