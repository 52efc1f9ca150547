/*
 * Answers, from the assinaturas table, how the signing of an issued document stands. A document
 * may have been sent more than once, and the newest send speaks for it, whether the document is
 * the one sent or the signed copy. The same rule serves a single document and the whole list, and
 * textoSituacao turns the result into the text to show.
 */
#include "Assinatura.h"

#include "Sql.h"

#include <QSqlQuery>

namespace Assinatura {

namespace {

// `primeira` is the column where the five fields start: 0 in the single query, 1 in the list
// query, whose column 0 is the document.
Situacao lerSituacao(const QSqlQuery& q, int primeira)
{
    Situacao s;
    s.id = q.value(primeira).toLongLong();
    s.situacao = q.value(primeira + 1).toString();
    s.assinados = q.value(primeira + 2).toInt();
    s.total = q.value(primeira + 3).toInt();
    s.teste = q.value(primeira + 4).toLongLong() != 0;
    return s;
}

} // namespace

// No send and a failed read both give the empty state; only `ok`, which must not be null, tells
// them apart.
Situacao situacaoDoDocumento(qint64 idDocumento, bool* ok)
{
    QSqlQuery q;
    *ok = Sql::executar(q,
        QStringLiteral("SELECT id, situacao, assinados, total, teste FROM assinaturas WHERE "
                       "id_documento = ? OR id_documento_assinado = ? ORDER BY id DESC LIMIT 1"),
        {idDocumento, idDocumento});
    if (!*ok || !q.next())
        return {};
    return lerSituacao(q, 0);
}

QHash<qint64, Situacao> situacoesDosDocumentos(bool* ok)
{
    // Para cada documento, o maior id entre os envios em que ele é o enviado ou
    // a cópia assinada: a mesma regra de situacaoDoDocumento, numa consulta só.
    QHash<qint64, Situacao> r;
    QSqlQuery q;
    q.setForwardOnly(true);
    // A send counts once for its original and once for its signed copy, if it has one. Without the
    // `<> 0` filter, sends with no copy would gather under a false document 0. With sends 5 and 9
    // of one document, MAX keeps 9.
    const bool rodou = Sql::executar(q,
        QStringLiteral(
            "SELECT m.doc, a.id, a.situacao, a.assinados, a.total, a.teste FROM (SELECT doc, "
            "MAX(id) AS id FROM (SELECT id_documento AS doc, id FROM assinaturas UNION ALL SELECT "
            "id_documento_assinado, id FROM assinaturas WHERE id_documento_assinado <> 0) GROUP "
            "BY doc) m JOIN assinaturas a ON a.id = m.id"));
    if (ok)
        *ok = rodou;
    if (!rodou)
        return r;
    while (q.next())
        r.insert(q.value(0).toLongLong(), lerSituacao(q, 1));
    return r;
}

// Shows how many are missing, not how many signed: total 3 with 1 signed gives "Aguardando 2 de
// 3". An unknown situation stays empty, without the test suffix.
QString textoSituacao(const Situacao& s)
{
    QString t;
    if (s.situacao == QLatin1String("assinado"))
        t = QStringLiteral("✅ Assinado");
    else if (s.situacao == QLatin1String("recusado"))
        t = QStringLiteral("❌ Recusado");
    else if (s.situacao == QLatin1String("erro"))
        t = QStringLiteral("⚠ Erro");
    else if (s.situacao == QLatin1String("aguardando"))
        t = QStringLiteral("⏳ Aguardando %1 de %2").arg(s.total - s.assinados).arg(s.total);
    if (s.teste && !t.isEmpty())
        t += QStringLiteral(" (teste)");
    return t;
}

bool haAguardando()
{
    bool ok = false;
    QString erro;
    const qint64 ha = Sql::contar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM assinaturas WHERE "
                                                 "situacao = 'aguardando')"),
        {}, &ok, &erro);
    if (!ok)
        qWarning().noquote() << "[Assinatura] envios aguardando não contados:" << erro;
    return ha > 0;
}

} // namespace Assinatura
