/*
 * Turns a role code or a person id into SQL conditions and display text over the table `pessoas`.
 * The role lists at the top feed both the filter options and the condition builder, so a code
 * picked in the selector comes back to filtroPorPapel and leaves as an EXISTS test. Descriptions
 * go through montarDescricao whether one person or many are read. Reads report failure through
 * `ok`, apart from descricaoNaTela, which logs the error and returns a fixed text.
 */
#include "Pessoas.h"

#include "Sql.h"

#include <QDebug>
#include <QSqlQuery>
#include <QVariant>

namespace Pessoas {

const QStringList& papeisAutomaticos()
{
    static const QStringList lista = {
        QStringLiteral("proprietario"),
        QStringLiteral("inquilino"),
        QStringLiteral("fiador"),
        QStringLiteral("condomino"),
        QStringLiteral("sindico"),
    };
    return lista;
}

const QList<PapelManual>& papeisManuais()
{
    static const QList<PapelManual> lista = {
        {QStringLiteral("socio"), QStringLiteral("Sócio(a) da empresa"),
            QStringLiteral("Sócios da empresa"), QStringLiteral("sócio(a) da empresa")},
        {QStringLiteral("corretor"), QStringLiteral("Corretor(a)"), QStringLiteral("Corretores"),
            QStringLiteral("corretor(a)")},
        {QStringLiteral("funcionario"), QStringLiteral("Funcionário(a)"),
            QStringLiteral("Funcionários"), QStringLiteral("funcionário(a)")},
        {QStringLiteral("advogado"), QStringLiteral("Advogado(a)"), QStringLiteral("Advogados"),
            QStringLiteral("advogado(a)")},
        {QStringLiteral("vistoriador"), QStringLiteral("Vistoriador(a)"),
            QStringLiteral("Vistoriadores"), QStringLiteral("vistoriador(a)")},
    };
    return lista;
}

bool temPapel(qint64 idPessoa, const QString& papel, bool* ok, QString* erro)
{
    // Fornecedor is a flag column in pessoas_pagamento, while the other roles are rows in
    // pessoa_papeis. Asking for "inquilino" therefore finds a hand mark, not an active contract.
    const QVariant marca = papel == papelFornecedor
        ? Sql::valor(QStringLiteral(
                         "SELECT 1 FROM pessoas_pagamento WHERE id_pessoa = ? AND fornecedor = 1"),
            {idPessoa}, ok, erro)
        : Sql::valor(
            QStringLiteral("SELECT 1 FROM pessoa_papeis WHERE id_pessoa = ? AND papel = ?"),
            {idPessoa, papel}, ok, erro);
    // `ok` is dereferenced here, so it can't be null. Testing it first keeps a failed read from
    // being taken for a mark.
    return *ok && !marca.isNull();
}

QString registroDoPapel(qint64 idPessoa, const QString& papel, bool* ok, QString* erro)
{
    return Sql::valor(
        QStringLiteral("SELECT registro FROM pessoa_papeis WHERE id_pessoa = ? AND papel = ?"),
        {idPessoa, papel}, ok, erro)
        .toString()
        .trimmed();
}

int contar(qint64 idPessoa, const QString& consulta, bool* ok)
{
    return int(Sql::contar(consulta, {idPessoa}, ok));
}

// ---- Filtro por papel ----

QList<QPair<QString, QString>> opcoesFiltroPapel()
{
    // "Todas" carries an empty code, which matches nothing in condicaoBase and so yields an empty
    // condition, meaning no filter.
    QList<QPair<QString, QString>> opcoes = {
        {QStringLiteral("Todas"), QString()},
        {QStringLiteral("Proprietários de imóveis"), QStringLiteral("proprietario")},
        {QStringLiteral("Inquilinos"), QStringLiteral("inquilino")},
        {QStringLiteral("Fiadores"), QStringLiteral("fiador")},
        {QStringLiteral("Condôminos"), QStringLiteral("condomino")},
        {QStringLiteral("Síndicos"), QStringLiteral("sindico")},
        {QStringLiteral("Fornecedores"), papelFornecedor},
    };
    // A new entry in papeisManuais gets its option here and its condition in condicaoBase without
    // further changes; an automatic role has to be added by hand in both.
    for (const PapelManual& p : papeisManuais())
        opcoes.append({p.plural, p.codigo});
    opcoes.append({QStringLiteral("Sem vínculos nem papéis"), QStringLiteral("sem")});
    return opcoes;
}

namespace {

// These conditions refer to `pessoas.id` of the outer query, so that query must use the table
// under its own name, without an alias.
const QString condDono = QStringLiteral(
    "EXISTS (SELECT 1 FROM imovel_proprietarios ip WHERE ip.id_pessoa = pessoas.id)");
const QString condCota = QStringLiteral(
    "EXISTS (SELECT 1 FROM cotas ct WHERE ct.id_responsavel = pessoas.id AND ct.ativo = 1)");
const QString condSindico = QStringLiteral(
    "EXISTS (SELECT 1 FROM grupos g WHERE g.id_sindico = pessoas.id AND g.ativo = 1)");
const QString condFornecedor = QStringLiteral("EXISTS (SELECT 1 FROM pessoas_pagamento pp WHERE "
                                              "pp.id_pessoa = pessoas.id AND pp.fornecedor = 1)");

// `papel` é sempre um dos códigos fixos de contrato_pessoas.
QString condContrato(const QString& papel)
{
    return QStringLiteral(
        "EXISTS (SELECT 1 FROM contrato_pessoas cp JOIN contratos c ON c.id = cp.id_contrato "
        "WHERE cp.id_pessoa = pessoas.id AND cp.papel = '%1' AND c.situacao = 'ativo')")
        .arg(papel);
}

// `resto` is glued right after `pessoas.id`, so it must start with a space and AND.
QString condPapel(const QString& resto)
{
    return QStringLiteral(
        "EXISTS (SELECT 1 FROM pessoa_papeis pa WHERE pa.id_pessoa = pessoas.id%1)")
        .arg(resto);
}

// Condição de um código, sem olhar a marca; vazio para código desconhecido.
QString condicaoBase(const QString& codigo)
{
    if (codigo == QLatin1String("proprietario"))
        return condDono;
    // The selector says "inquilino" but contrato_pessoas stores "locatario", and the condition has
    // to use the stored word.
    if (codigo == QLatin1String("inquilino"))
        return condContrato(QStringLiteral("locatario"));
    if (codigo == QLatin1String("fiador"))
        return condContrato(QStringLiteral("fiador"));
    if (codigo == QLatin1String("condomino"))
        return condCota;
    if (codigo == QLatin1String("sindico"))
        return condSindico;
    if (codigo == papelFornecedor)
        return condFornecedor;
    for (const PapelManual& p : papeisManuais()) {
        if (codigo == p.codigo)
            return condPapel(QStringLiteral(" AND pa.papel = '%1'").arg(p.codigo));
    }
    if (codigo == QLatin1String("sem")) {
        // Each NOT applies only to the EXISTS after it, so the person must fail all the tests. The
        // 'cadastro_manual' row is a marker rather than a role: someone whose sole row is that one
        // still counts as having none, while a hand-marked 'fiador' row takes them out.
        return QStringLiteral("NOT ") + condDono + QStringLiteral(" AND NOT ")
            + condContrato(QStringLiteral("locatario")) + QStringLiteral(" AND NOT ")
            + condContrato(QStringLiteral("fiador")) + QStringLiteral(" AND NOT ") + condCota
            + QStringLiteral(" AND NOT ") + condSindico + QStringLiteral(" AND NOT ")
            + condFornecedor + QStringLiteral(" AND NOT ")
            + condPapel(QStringLiteral(" AND pa.papel <> 'cadastro_manual'"));
    }
    return {};
}

} // namespace

QString filtroPorPapel(const QString& codigo, bool respeitarMarcacao)
{
    const qsizetype i = papeisAutomaticos().indexOf(codigo);
    // For an automatic role, the registry counts only while the person has no 'cadastro_manual'
    // row; a hand mark counts regardless. With an active locatario contract plus the rows
    // 'cadastro_manual' and 'fiador', the person fails "inquilino" and passes "fiador". Other
    // codes have index -1 and skip this.
    if (respeitarMarcacao && i >= 0) {
        // O texto entra só depois de bater com um código fixo.
        const QString& fixo = papeisAutomaticos().at(i);
        // The outer parentheses keep the OR contained when the caller joins this condition to
        // others with AND.
        return QStringLiteral("((") + condicaoBase(fixo)
            + QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM pessoa_papeis px WHERE px.id_pessoa "
                             "= pessoas.id AND px.papel = 'cadastro_manual')) OR EXISTS (SELECT 1 "
                             "FROM pessoa_papeis pm WHERE pm.id_pessoa = pessoas.id AND pm.papel "
                             "= '")
            + fixo + QStringLiteral("'))");
    }
    return condicaoBase(codigo);
}

// ---- Descrição ----

namespace {

QString montarDescricao(const QString& nome, const QString& doc, const QString& tipoPessoa)
{
    if (doc.isEmpty())
        return nome;
    // Whatever isn't exactly "PJ", an empty type included, gets the CPF label.
    const QString rotulo
        = tipoPessoa == QLatin1String("PJ") ? QStringLiteral("CNPJ") : QStringLiteral("CPF");
    // The three-argument form replaces all markers in one pass, so a "%2" inside the name stays as
    // text.
    return QStringLiteral("%1 (%2 %3)").arg(nome, rotulo, doc);
}

} // namespace

QString descricao(qint64 id, bool* ok, QString* erro)
{
    // The callback doesn't run when no row matches, so `r` stays empty with `ok` true.
    QString r;
    *ok = Sql::varrer(
        QStringLiteral("SELECT nome, cpf_cnpj, tipo_pessoa FROM pessoas WHERE id = ?"), {id},
        [&r](const Sql::Colunas& c) { r = montarDescricao(c.texto(0), c.texto(1), c.texto(2)); },
        erro);
    return *ok ? r : QString();
}

QString descricaoNaoLida()
{
    return QStringLiteral("(não foi possível ler a pessoa)");
}

QString descricaoNaTela(qint64 id, const QString& semPessoa)
{
    if (id < 1)
        return semPessoa;
    bool ok = false;
    QString erro;
    const QString r = descricao(id, &ok, &erro);
    if (ok)
        return r;
    qWarning().noquote() << "[Pessoas] descrição da pessoa" << id << "não lida:" << erro;
    return descricaoNaoLida();
}

QHash<qint64, QString> descricoes(const QList<qint64>& ids, bool* ok, QString* erro)
{
    QHash<qint64, QString> r;
    // The ids travel as one JSON array bound to a single placeholder, so the SQL text doesn't grow
    // with the list. Repeated ids yield one entry, and ids not in the table are absent from the
    // hash.
    const bool leu = Sql::varrer(
        QStringLiteral("SELECT id, nome, cpf_cnpj, tipo_pessoa FROM pessoas "
                       "WHERE id IN (SELECT value FROM json_each(?))"),
        {Sql::idsJson(ids)},
        [&r](const Sql::Colunas& c) {
            r.insert(c.inteiro(0), montarDescricao(c.texto(1), c.texto(2), c.texto(3)));
        },
        erro);
    // Here `ok` may be null, unlike in descricao; without it a failed read looks like an empty
    // result.
    if (ok)
        *ok = leu;
    return leu ? r : QHash<qint64, QString>();
}

} // namespace Pessoas
