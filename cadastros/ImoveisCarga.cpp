// A leitura das fichas e das listas de grupos: o que as telas mostram vem
// daqui, nunca de uma consulta delas.
#include "DbLocal.h"
#include "Imoveis.h"
#include "Sql.h"

#include <QDebug>
#include <QSqlRecord>

namespace Imoveis {

namespace {

// A linha do registro, coluna a coluna em texto (sem o id); `sumiu` quando não há.
bool lerLinha(const QString& sql, qint64 id, const QString& sumiu, QMap<QString, QString>* valores,
    bool* ativo, QString* erro)
{
    // A failed query returns here with the message left by Sql, while an empty result gets the
    // caller's own text in sumiu, so the screen can tell "could not read" from "no longer there".
    bool ok = false;
    const QList<QSqlRecord> linhas = Sql::linhas(sql, {id}, &ok, erro);
    if (!ok)
        return false;
    if (linhas.isEmpty()) {
        if (erro)
            *erro = sumiu;
        return false;
    }
    const QSqlRecord& r = linhas.first();
    // Each column becomes text under its own name, so a NULL turns into an empty string and an
    // ativo of 1 into "1", which is converted back to a number below.
    for (int i = 0; i < r.count(); ++i)
        valores->insert(r.fieldName(i), r.value(i).toString());
    valores->remove(QStringLiteral("id"));
    *ativo = valores->value(QStringLiteral("ativo")).toInt() == 1;
    return true;
}

} // namespace

// Builds the record in a local f and copies it out only after both reads succeed, so a failure
// halfway leaves the caller's ficha as it was.
bool carregarImovel(qint64 id, FichaImovel* ficha, QString* erro)
{
    FichaImovel f;
    if (!lerLinha(QStringLiteral("SELECT * FROM imoveis WHERE id = ?"), id,
            QStringLiteral("o imóvel não está mais no banco (foi apagado em outro computador?)"),
            &f.valores, &f.ativo, erro))
        return false;
    bool ok = false;
    // The JOIN leaves out an owner row whose person no longer exists in pessoas, so the shares
    // listed need not add up to what the table holds.
    const QList<QSqlRecord> donos = Sql::linhas(
        QStringLiteral("SELECT ip.id_pessoa, ip.percentual FROM imovel_proprietarios ip "
                       "JOIN pessoas p ON p.id = ip.id_pessoa WHERE ip.id_imovel = ? "
                       "ORDER BY p.nome"),
        {id}, &ok, erro);
    if (!ok)
        return false;
    for (const QSqlRecord& d : donos)
        f.donos.append({d.value(0).toLongLong(), d.value(1).toDouble()});
    if (ficha)
        *ficha = f;
    return true;
}

// Needs three reads: the group row, the matrícula from the plan and the count of active units. Any
// one that fails makes the whole load fail, and ficha is not touched.
bool carregarGrupo(qint64 id, FichaGrupo* ficha, QString* erro)
{
    FichaGrupo f;
    if (!lerLinha(QStringLiteral("SELECT * FROM grupos WHERE id = ?"), id,
            QStringLiteral("o grupo não está mais no banco (foi apagado em outro computador?)"),
            &f.valores, &f.ativo, erro))
        return false;
    bool ok = false;
    // A matrícula do loteamento fica na planta (lida daqui, gravada pelo dono).
    const QVariant matricula
        = Sql::valor(QStringLiteral("SELECT matricula FROM loteamento_planta WHERE id_grupo = ?"),
            {id}, &ok, erro);
    if (!ok)
        return false;
    // The '#' keeps this key apart from the plain column names that SELECT * put in the same map,
    // since the value comes from another table.
    f.valores.insert(QStringLiteral("#matricula"), matricula.toString());
    f.imoveisAtivos = static_cast<int>(
        Sql::contar(QStringLiteral("SELECT COUNT(*) FROM imoveis WHERE id_grupo = ? AND ativo = 1"),
            {id}, &ok, erro));
    if (!ok)
        return false;
    if (ficha)
        *ficha = f;
    return true;
}

// With soAtivos, the group in manter is listed even when inactive, so a record that already points
// to it still finds it. For manter = 7 the result is the active groups plus group 7.
QList<GrupoResumido> grupos(bool soAtivos, qint64 manter, bool* ok, QString* erro)
{
    QList<GrupoResumido> r;
    const QList<QSqlRecord> linhas = Sql::linhas(
        QStringLiteral("SELECT id, tipo, nome, endereco, nr, bairro, cidade, uf, ativo FROM grupos")
            + (soAtivos ? QStringLiteral(" WHERE ativo = 1 OR id = ?") : QString())
            + QStringLiteral(" ORDER BY ") + DbLocal::chaveOrdenacao(QStringLiteral("nome")),
        soAtivos ? QVariantList{manter} : QVariantList{}, ok, erro);
    r.reserve(linhas.size());
    for (const QSqlRecord& l : linhas) {
        // Fields are filled by position, so the order of the SELECT columns and the order of the
        // GrupoResumido fields have to change together.
        auto v = [&l](int c) { return l.value(c).toString(); };
        r.append({l.value(0).toLongLong(), v(1), v(2), v(3), v(4), v(5), v(6), v(7),
            l.value(8).toInt() == 1});
    }
    return r;
}

// An imóvel outside any group is stored with id_grupo = 0, and inactive ones come too, each id
// paired with its ativo flag.
QList<QPair<qint64, bool>> avulsos(bool* ok, QString* erro)
{
    QList<QPair<qint64, bool>> r;
    const QList<QSqlRecord> linhas
        = Sql::linhas(QStringLiteral("SELECT id, ativo FROM imoveis WHERE id_grupo = 0 ORDER BY ")
                + DbLocal::chaveOrdenacao(QStringLiteral("identificacao")),
            {}, ok, erro);
    r.reserve(linhas.size());
    for (const QSqlRecord& l : linhas)
        r.append({l.value(0).toLongLong(), l.value(1).toInt() == 1});
    return r;
}

// An id of 0 or less is "no group": empty text with *ok true and no query. A failed read also
// gives empty text, but with *ok false, so test ok first; it is written at once and cannot be
// null.
QString tipoDoGrupo(qint64 idGrupo, bool* ok, QString* erro)
{
    *ok = true;
    if (idGrupo <= 0)
        return {};
    QString e;
    const QString tipo
        = Sql::valor(QStringLiteral("SELECT tipo FROM grupos WHERE id = ?"), {idGrupo}, ok, &e)
              .toString();
    if (!*ok) {
        qWarning().noquote() << "[Imoveis] tipo do grupo" << idGrupo << "não lido:" << e;
        if (erro)
            *erro = e;
        return {};
    }
    return tipo;
}

// The type already most used in the group wins, and a tie goes to the first in text order: two
// "casa" and two "apartamento" give "apartamento". Only a group with no typed unit falls back to
// its own type.
QString tipoDeUnidadeDoGrupo(qint64 idGrupo)
{
    if (idGrupo <= 0)
        return {};
    bool ok = false;
    const QString maisComum = Sql::valor(QStringLiteral("SELECT tipo FROM imoveis WHERE id_grupo = "
                                                        "? AND tipo <> '' GROUP BY tipo ORDER BY "
                                                        "COUNT(*) DESC, tipo LIMIT 1"),
        {idGrupo}, &ok)
                                  .toString();
    // A failed read ends with no suggestion instead of passing for a group without units.
    if (!ok)
        return {};
    if (!maisComum.isEmpty())
        return maisComum;
    const QString tipo = tipoDoGrupo(idGrupo, &ok);
    return ok && tipo == QLatin1String("condominio") ? QStringLiteral("apartamento") : QString();
}

// A return of 0 covers an invalid id, an imóvel outside any group and a failed read; only the last
// one leaves *ok false.
qint64 grupoDoImovel(qint64 idImovel, bool* ok)
{
    *ok = true;
    if (idImovel <= 0)
        return 0;
    QString erro;
    const qint64 grupo = Sql::valor(
        QStringLiteral("SELECT id_grupo FROM imoveis WHERE id = ?"), {idImovel}, ok, &erro)
                             .toLongLong();
    if (!*ok) {
        qWarning().noquote() << "[Imoveis] grupo do imóvel" << idImovel << "não lido:" << erro;
        return 0;
    }
    return grupo;
}

} // namespace Imoveis
