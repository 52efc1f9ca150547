// Resumo dos vínculos de uma pessoa, um a um (ficha) ou de todas de uma vez (listas).
#include "Pessoas.h"
#include "Sql.h"

#include <QDebug>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace Pessoas {

namespace {

// O que o resumo precisa de uma pessoa.
struct Dados
{
    // Zero and false mean "no link found". The bulk reading relies on these defaults: a person
    // seen by just one query keeps them in the other fields.
    int imoveis = 0;
    int locacoes = 0;
    int fiancas = 0;
    int cotas = 0;
    int condominios = 0;
    bool fornecedor = false;
    QString servico;
    QMap<QString, QString> papeis; // papel -> registro sem espaços nas pontas
};

// The last return takes any code not tested above, so a new code in papeisAutomaticos() needs its
// own branch here or it will read as "síndico(a)".
QString palavraAutomatica(const QString& codigo)
{
    if (codigo == QLatin1String("proprietario"))
        return QStringLiteral("proprietário(a)");
    if (codigo == QLatin1String("inquilino"))
        return QStringLiteral("inquilino(a)");
    if (codigo == QLatin1String("fiador"))
        return QStringLiteral("fiador(a)");
    if (codigo == QLatin1String("condomino"))
        return QStringLiteral("condômino(a)");
    return QStringLiteral("síndico(a)");
}

// Touches no database: it turns the counts into text for both vinculos and vinculosDeTodos, which
// keeps the wording equal in the form and in the lists. With imoveis = 2 and locacoes = 1 it gives
// "proprietário(a) de 2 imóveis, inquilino(a)"; with nothing set it gives an empty text.
QString resumo(const Dados& d)
{
    QStringList partes;
    if (d.imoveis == 1)
        partes << QStringLiteral("proprietário(a) de 1 imóvel");
    else if (d.imoveis != 0)
        partes << QStringLiteral("proprietário(a) de %1 imóveis").arg(d.imoveis);
    if (d.locacoes == 1)
        partes << QStringLiteral("inquilino(a)");
    else if (d.locacoes != 0)
        partes << QStringLiteral("inquilino(a) em %1 contratos").arg(d.locacoes);
    // From here on the counts matter only as zero or not: three guarantees produce the same words
    // as one.
    if (d.fiancas != 0)
        partes << QStringLiteral("fiador(a)");
    if (d.cotas != 0)
        partes << QStringLiteral("condômino(a)");
    if (d.condominios != 0)
        partes << QStringLiteral("síndico(a)");
    // Kept as a lambda because the supplier part may have to be added twice: once in the normal
    // sequence and again after the manual branch empties the list.
    const auto parteFornecedor = [&] {
        if (!d.fornecedor)
            return;
        QString p = QStringLiteral("fornecedor(a)");
        if (!d.servico.isEmpty())
            p += QStringLiteral(" (") + d.servico + QLatin1Char(')');
        partes << p;
    };
    parteFornecedor();
    // The manual mark makes the ticked roles replace the counted links. With imoveis = 2, the mark
    // and the code "inquilino", the owner part disappears and "inquilino(a) (marcado à mão)"
    // remains.
    if (d.papeis.contains(marcaCadastroManual)) {
        QStringList palavras;
        for (const QString& codigo : papeisAutomaticos()) {
            if (d.papeis.contains(codigo))
                palavras << palavraAutomatica(codigo);
        }
        partes.clear();
        if (!palavras.isEmpty())
            partes << palavras.join(QStringLiteral(", ")) + QStringLiteral(" (marcado à mão)");
        parteFornecedor();
    }
    // Runs after the manual branch, so these roles appear with or without the mark. They follow
    // the order of papeisManuais(), not that of the map, and an empty registro drops the
    // parentheses: "advogado" with registro 123 adds " (OAB 123)".
    for (const PapelManual& p : papeisManuais()) {
        const auto it = d.papeis.constFind(p.codigo);
        if (it == d.papeis.constEnd())
            continue;
        QString parte = p.noResumo;
        if (!it.value().isEmpty()) {
            const QString tipo = p.codigo == QLatin1String("advogado") ? QStringLiteral("OAB")
                                                                       : QStringLiteral("CRECI");
            parte += QStringLiteral(" (%1 %2)").arg(tipo, it.value());
        }
        partes << parte;
    }
    return partes.join(QStringLiteral(", "));
}

// Roda a consulta por conjunto e entrega cada linha; false se ela não rodou.
template <typename F> bool paraCada(const QString& sql, F&& f)
{
    QSqlQuery q(Sql::conexao());
    // Rows are read once from first to last, so the driver need not keep earlier ones for going
    // back.
    q.setForwardOnly(true);
    if (!q.exec(sql)) {
        qWarning() << "[Pessoas] vínculos não lidos:" << q.lastError().text();
        return false;
    }
    while (q.next())
        f(q);
    return true;
}

} // namespace

// ok must not be null, as it is written at once. It turns true only after every query has
// succeeded, so an empty text with ok true means no links, while with ok false it means the
// reading failed.
QString vinculos(qint64 idPessoa, bool* ok)
{
    *ok = false;
    Dados d;
    bool leu = false;
    // After the first failure leu is false, and the remaining counts return 0 without querying.
    // Those zeros never reach the summary, because leu is tested before going on.
    const auto quantos
        = [&](const QString& consulta) { return leu ? contar(idPessoa, consulta, &leu) : 0; };
    leu = true;
    d.imoveis
        = quantos(QStringLiteral("SELECT COUNT(*) FROM imovel_proprietarios WHERE id_pessoa = ?"));
    // Only contracts with situacao 'ativo' count, here and for guarantors, so an ended contract no
    // longer makes the person a tenant in the summary.
    d.locacoes = quantos(
        QStringLiteral("SELECT COUNT(*) FROM contrato_pessoas cp JOIN contratos c ON c.id = "
                       "cp.id_contrato WHERE cp.id_pessoa = ? AND cp.papel = 'locatario' AND "
                       "c.situacao = 'ativo'"));
    d.fiancas = quantos(
        QStringLiteral("SELECT COUNT(*) FROM contrato_pessoas cp JOIN contratos c ON c.id = "
                       "cp.id_contrato WHERE cp.id_pessoa = ? AND cp.papel = 'fiador' AND "
                       "c.situacao = 'ativo'"));
    d.cotas = quantos(
        QStringLiteral("SELECT COUNT(*) FROM cotas WHERE id_responsavel = ? AND ativo = 1"));
    d.condominios
        = quantos(QStringLiteral("SELECT COUNT(*) FROM grupos WHERE id_sindico = ? AND ativo = 1"));
    if (!leu)
        return {};

    QSqlQuery q;
    if (!Sql::executar(q,
            QStringLiteral(
                "SELECT servico FROM pessoas_pagamento WHERE id_pessoa = ? AND fornecedor = 1"),
            {idPessoa}))
        return {};
    if (q.next()) {
        d.fornecedor = true;
        d.servico = q.value(0).toString();
    }
    QSqlQuery p;
    if (!Sql::executar(p,
            QStringLiteral("SELECT papel, registro FROM pessoa_papeis WHERE id_pessoa = ?"),
            {idPessoa}))
        return {};
    // Papel is the map key, so if a role came in two rows the later registro would replace the
    // earlier one.
    while (p.next())
        d.papeis.insert(p.value(0).toString(), p.value(1).toString().trimmed());
    *ok = true;
    return resumo(d);
}

QString vinculosNaoLidos()
{
    return QStringLiteral("(não foi possível ler os vínculos)");
}

// Runs one query per kind of link for the whole table instead of several per person. People whose
// summary is empty are left out of the result, so with ok true a missing key means no links; with
// ok false the hash is empty and says nothing about anyone.
QHash<qint64, QString> vinculosDeTodos(bool* ok)
{
    *ok = false;
    QHash<qint64, Dados> dados;
    // The && chain stops at the first query that fails. What was gathered up to then is thrown
    // away, as a summary built from half the tables would look complete.
    const bool leu
        = paraCada(QStringLiteral(
                       "SELECT id_pessoa, COUNT(*) FROM imovel_proprietarios GROUP BY id_pessoa"),
              [&](QSqlQuery& q) { dados[q.value(0).toLongLong()].imoveis = q.value(1).toInt(); })
        && paraCada(
            QStringLiteral("SELECT cp.id_pessoa, cp.papel, COUNT(*) FROM contrato_pessoas cp JOIN "
                           "contratos c ON c.id = cp.id_contrato WHERE cp.papel IN ('locatario', "
                           "'fiador') AND c.situacao = 'ativo' GROUP BY cp.id_pessoa, cp.papel"),
            [&](QSqlQuery& q) {
                // Grouping by person and role gives up to two rows per person, and the WHERE
                // leaves just two roles, so the else can only be 'fiador'. Rows (7, locatario, 2)
                // and (7, fiador, 1) fill the same entry and read "inquilino(a) em 2 contratos,
                // fiador(a)".
                Dados& d = dados[q.value(0).toLongLong()];
                if (q.value(1).toString() == QLatin1String("locatario"))
                    d.locacoes = q.value(2).toInt();
                else
                    d.fiancas = q.value(2).toInt();
            })
        && paraCada(QStringLiteral("SELECT id_responsavel, COUNT(*) FROM cotas WHERE ativo = 1 "
                                   "GROUP BY id_responsavel"),
            [&](QSqlQuery& q) { dados[q.value(0).toLongLong()].cotas = q.value(1).toInt(); })
        && paraCada(
            QStringLiteral(
                "SELECT id_sindico, COUNT(*) FROM grupos WHERE ativo = 1 GROUP BY id_sindico"),
            [&](QSqlQuery& q) { dados[q.value(0).toLongLong()].condominios = q.value(1).toInt(); })
        && paraCada(
            QStringLiteral("SELECT id_pessoa, servico FROM pessoas_pagamento WHERE fornecedor = 1"),
            [&](QSqlQuery& q) {
                Dados& d = dados[q.value(0).toLongLong()];
                d.fornecedor = true;
                d.servico = q.value(1).toString();
            })
        && paraCada(QStringLiteral("SELECT id_pessoa, papel, registro FROM pessoa_papeis"),
            [&](QSqlQuery& q) {
                // The operator[] creates the person's entry at the first mention, so the queries
                // can meet people in any order.
                dados[q.value(0).toLongLong()].papeis.insert(
                    q.value(1).toString(), q.value(2).toString().trimmed());
            });
    if (!leu)
        return {};

    QHash<qint64, QString> todos;
    todos.reserve(dados.size());
    for (auto it = dados.cbegin(); it != dados.cend(); ++it) {
        QString texto = resumo(it.value());
        if (!texto.isEmpty())
            todos.insert(it.key(), texto);
    }
    *ok = true;
    return todos;
}

} // namespace Pessoas
