// Leitura da ficha da pessoa: os mesmos valores que a gravação recebe.
#include "Pessoas.h"

#include "Fmt.h"
#include "Sql.h"

#include <QSet>
#include <QSqlRecord>

namespace Pessoas {

namespace {

QString um(bool marcado)
{
    return marcado ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

// Runs the queries in sequence and stops at the first one that fails, with the message in erro.
// existe becomes true only at the end, so the caller must test it before using valores, which may
// be half filled. An id with no row also returns early.
Carga carregar(qint64 id)
{
    Carga c;
    bool ok = false;
    const QList<QSqlRecord> pessoa
        = Sql::linhas(QStringLiteral("SELECT * FROM pessoas WHERE id = ?"), {id}, &ok, &c.erro);
    if (!ok || pessoa.isEmpty())
        return c;
    const QSqlRecord& p = pessoa.first();
    Valores& v = c.valores;
    for (const QString& coluna : colunasDaFicha())
        v.insert(coluna, p.value(coluna).toString());
    // Comes after the loop because insert replaces an existing key: the form gets the formatted
    // date instead of the raw column. The two flags below work the same way, and anything other
    // than 1, null included, becomes "0".
    v.insert(QStringLiteral("nascimento"),
        Fmt::dataBr(p.value(QStringLiteral("nascimento")).toString()));
    for (const char* coluna : {"avisar_email", "avisar_whats"})
        v.insert(
            QString::fromLatin1(coluna), um(p.value(QString::fromLatin1(coluna)).toInt() == 1));
    c.ativo = p.value(QStringLiteral("ativo")).toInt() == 1;

    const QList<QSqlRecord> pagamento
        = Sql::linhas(QStringLiteral("SELECT %1 FROM pessoas_pagamento WHERE id_pessoa = ?")
                          .arg(colunasDePagamento().join(QStringLiteral(", "))),
            {id}, &ok, &c.erro);
    if (!ok)
        return c;
    for (const QString& coluna : colunasDePagamento()) {
        // A person may have no payment row; a null value then gives empty text, and "0" for
        // fornecedor, so the keys exist anyway.
        const QVariant valor = pagamento.isEmpty() ? QVariant() : pagamento.first().value(coluna);
        v.insert(QLatin1Char('#') + coluna,
            coluna == QLatin1String("fornecedor") ? um(valor.toInt() == 1) : valor.toString());
    }

    const QList<QSqlRecord> papeis = Sql::linhas(
        QStringLiteral("SELECT papel, registro FROM pessoa_papeis WHERE id_pessoa = ?"), {id}, &ok,
        &c.erro);
    if (!ok)
        return c;
    // Holds every role stored for the person, including the mark for manual mode, which is tested
    // near the end.
    QSet<QString> marcas;
    v.insert(QStringLiteral("@creci"), QString());
    v.insert(QStringLiteral("@oab"), QString());
    for (const QSqlRecord& r : papeis) {
        const QString papel = r.value(0).toString();
        marcas.insert(papel);
        if (papel == QLatin1String("corretor"))
            v.insert(QStringLiteral("@creci"), r.value(1).toString());
        else if (papel == QLatin1String("advogado"))
            v.insert(QStringLiteral("@oab"), r.value(1).toString());
    }
    for (const PapelManual& m : papeisManuais())
        v.insert(QLatin1Char('@') + m.codigo, um(marcas.contains(m.codigo)));

    const QList<QSqlRecord> foto = Sql::linhas(
        QStringLiteral("SELECT foto_b64, mostrar_no_site FROM pessoa_foto WHERE id_pessoa = ?"),
        {id}, &ok, &c.erro);
    if (!ok)
        return c;
    v.insert(
        QStringLiteral("@foto"), foto.isEmpty() ? QString() : foto.first().value(0).toString());
    v.insert(
        QStringLiteral("@foto_no_site"), um(!foto.isEmpty() && foto.first().value(1).toInt() == 1));

    // O que os imóveis, contratos e cotas dizem de cada papel automático.
    for (const QString& codigo : papeisAutomaticos()) {
        // A row means that the person has the role. The answers are appended in the order of
        // papeisAutomaticos(), the order in which the roles tab reads them.
        const QVariant tem = Sql::valor(QStringLiteral("SELECT 1 FROM pessoas WHERE id = ? AND ")
                + filtroPorPapel(codigo, false),
            {id}, &ok, &c.erro);
        if (!ok)
            return c;
        c.papeisPeloCadastro.append(!tem.isNull());
    }
    QString cadastro = QStringLiteral("1");
    if (marcas.contains(marcaCadastroManual)) {
        cadastro = QStringLiteral("M");
        // One digit per automatic role, after the "M": with five roles and only the second stored,
        // the result is "M01000".
        for (const QString& codigo : papeisAutomaticos())
            cadastro += um(marcas.contains(codigo));
    }
    v.insert(QStringLiteral("@cadastro"), cadastro);
    c.existe = true;
    return c;
}

} // namespace Pessoas
