// Conferência e gravação da ficha da pessoa nas quatro tabelas do cadastro.
#include "Pessoas.h"

#include "DbLocal.h"
#include "Fmt.h"
#include "Relogio.h"
#include "Sql.h"
#include "Texto.h"
#include "Transacao.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QVariant>

namespace Pessoas {

namespace {

// Whether blank text passes is left to Fmt, so the callers deal with empty fields themselves.
bool cpfOuCnpj(const QString& texto)
{
    return Fmt::cpfValido(texto) || Fmt::cnpjValido(texto);
}

// Texto nulo vira NULL; o resto vai como texto ('' inclusive).
QVariant sql(const QString& texto)
{
    // isEmpty is also true for a null QString, so the null test has to come first; otherwise the
    // fields meant to be NULL would be saved as ''.
    if (texto.isNull())
        return QVariant(QMetaType::fromType<QString>());
    return QVariant(texto.isEmpty() ? QStringLiteral("") : texto);
}

} // namespace

// The order is part of the contract: gravar binds these nine values by position, after id_pessoa,
// to an INSERT whose columns are written out by hand. Adding or moving a name here requires the
// same change there, in the column list, the "?" marks and the DO UPDATE part. In Valores these
// keys carry a "#" in front.
const QStringList& colunasDePagamento()
{
    static const QStringList colunas = {
        QStringLiteral("fornecedor"),
        QStringLiteral("servico"),
        QStringLiteral("pix_tipo"),
        QStringLiteral("pix_chave"),
        QStringLiteral("banco"),
        QStringLiteral("agencia"),
        QStringLiteral("conta"),
        QStringLiteral("titular"),
        QStringLiteral("titular_doc"),
    };
    return colunas;
}

// gravar builds both the column names and the values from this one list, so its order is free as
// long as both come from here. The names are joined straight into the SQL text, so they must be
// real columns of pessoas. ativo is not among them, so saving the form leaves it to definirAtivo.
const QStringList& colunasDaFicha()
{
    static const QStringList colunas = [] {
        QStringList c = {
            QStringLiteral("tipo_pessoa"),
            QStringLiteral("nome"),
            QStringLiteral("cpf_cnpj"),
            QStringLiteral("rg_ie"),
            QStringLiteral("nascimento"),
            QStringLiteral("estado_civil"),
            QStringLiteral("profissao"),
            QStringLiteral("nacionalidade"),
            QStringLiteral("cep"),
            QStringLiteral("endereco"),
            QStringLiteral("nr"),
            QStringLiteral("complemento"),
            QStringLiteral("bairro"),
            QStringLiteral("cidade"),
            QStringLiteral("uf"),
            QStringLiteral("telefone"),
            QStringLiteral("celular"),
            QStringLiteral("email"),
            QStringLiteral("avisar_email"),
            QStringLiteral("avisar_whats"),
            QStringLiteral("observacoes"),
        };
        c.sort();
        return c;
    }();
    return colunas;
}

// Returns the key of the first field that fails, with its "#" when it is a payment field, or an
// empty text when all pass. mensagem is written only on failure. The trimmed and upper-cased
// copies serve the checks alone: v is not changed, so gravar receives the values as the caller has
// them.
QString conferir(const Valores& v, QString* mensagem)
{
    // Anything other than "PJ", a missing value included, is checked as a natural person.
    const bool pj = v.value(QStringLiteral("tipo_pessoa")) == QLatin1String("PJ");
    const auto falha = [mensagem](const QString& texto, const QString& campo) {
        if (mensagem)
            *mensagem = texto;
        return campo;
    };
    const QString doc = v.value(QStringLiteral("cpf_cnpj")).trimmed();
    if (v.value(QStringLiteral("nome")).trimmed().isEmpty()) {
        return falha(
            pj ? QStringLiteral("Preencha a razão social.") : QStringLiteral("Preencha o nome."),
            QStringLiteral("nome"));
    }
    // The document is optional; only a filled one is checked, against the rule for the person's
    // type.
    if (pj && !doc.isEmpty() && !Fmt::cnpjValido(doc))
        return falha(
            QStringLiteral("O CNPJ não confere. Confira os números."), QStringLiteral("cpf_cnpj"));
    if (!pj && !doc.isEmpty() && !Fmt::cpfValido(doc))
        return falha(
            QStringLiteral("O CPF não confere. Confira os números."), QStringLiteral("cpf_cnpj"));
    const QString nascimento = v.value(QStringLiteral("nascimento")).trimmed();
    // Skipped for a company, since gravar stores NULL for its birth date anyway.
    if (!pj && !nascimento.isEmpty() && !Fmt::dataValida(nascimento))
        return falha(QStringLiteral("A data de nascimento não é válida (dd/mm/aaaa)."),
            QStringLiteral("nascimento"));
    const QString uf = v.value(QStringLiteral("uf")).trimmed().toUpper();
    if (!uf.isEmpty() && !Fmt::ufValida(uf))
        return falha(QStringLiteral("A UF não existe (ex.: SC, PR, RS)."), QStringLiteral("uf"));
    const QString email = v.value(QStringLiteral("email")).trimmed();
    if (!email.isEmpty() && !Fmt::emailValido(email))
        return falha(QStringLiteral("O e-mail não parece certo (ex.: nome@provedor.com.br)."),
            QStringLiteral("email"));
    const QString tipoPix = v.value(QStringLiteral("#pix_tipo")).trimmed();
    const QString chave = v.value(QStringLiteral("#pix_chave")).trimmed();
    // True when exactly one of the two is filled: type "email" with no key is refused, while both
    // blank pass. Beyond this point an empty type also means an empty key, and none of the type
    // checks below applies.
    if (tipoPix.isEmpty() != chave.isEmpty())
        return falha(QStringLiteral("Escolha o tipo da chave PIX e preencha a chave (ou deixe os "
                                    "dois em branco)."),
            QStringLiteral("#pix_chave"));
    const qsizetype digitosChave = Texto::soDigitos(chave).size();
    // A mobile key is judged by its digit count alone: "(49) 99999-0000" has 11 and "+55 (49)
    // 99999-0000" has 13, and both pass. A type not named here goes through with whatever key was
    // typed.
    const bool chaveErrada = (tipoPix == QLatin1String("cpf_cnpj") && !cpfOuCnpj(chave))
        || (tipoPix == QLatin1String("cpf") && !Fmt::cpfValido(chave))
        || (tipoPix == QLatin1String("cnpj") && !Fmt::cnpjValido(chave))
        || (tipoPix == QLatin1String("celular") && digitosChave != 11 && digitosChave != 13)
        || (tipoPix == QLatin1String("email") && !Fmt::emailValido(chave));
    if (chaveErrada)
        return falha(QStringLiteral("A chave PIX não confere com o tipo escolhido. Confira."),
            QStringLiteral("#pix_chave"));
    const QString docTitular = v.value(QStringLiteral("#titular_doc")).trimmed();
    if (!docTitular.isEmpty() && !cpfOuCnpj(docTitular))
        return falha(QStringLiteral("O CPF/CNPJ do titular da conta não confere."),
            QStringLiteral("#titular_doc"));
    // Punctuation is ignored: "(49) 99999-0000" counts 11 and passes, "(49) 9999-0000" counts 10
    // and is refused. Unlike the PIX key, 13 digits are not accepted here.
    const qsizetype digitosCelular = Texto::soDigitos(v.value(QStringLiteral("celular"))).size();
    if (digitosCelular != 0 && digitosCelular != 11)
        return falha(
            QStringLiteral("O celular precisa do DDD e dos 9 dígitos (ex.: (49) 99999-0000)."),
            QStringLiteral("celular"));
    return {};
}

// Finds another person who already has this document. The comparison is on the exact text, so
// documento must be formatted as it is stored, and it should be filled, because gravar stores a
// blank one as ''. idAtual keeps the person being edited from matching itself. An empty name means
// either no match or a failed read, and ok tells which.
QString nomeComDocumento(const QString& documento, qint64 idAtual, bool* ok, QString* erro)
{
    return Sql::valor(
        QStringLiteral("SELECT nome FROM pessoas WHERE cpf_cnpj = ? AND id <> ? LIMIT 1"),
        {documento, idAtual}, ok, erro)
        .toString();
}

// Inserts when id is zero or negative, updates otherwise, then saves payment data, roles and
// photo. Failures come in two grades: erroPessoa means the person was not saved, while
// erroPagamento and erroPapeis report parts that failed although the person stayed. Judge success
// by erroPessoa, not by the id, which an edit returns even when the commit fails.
Gravacao gravar(qint64 id, const Valores& valores)
{
    Gravacao r;
    Valores v = valores;
    // Has to run before the blocks below plant their nulls, or it would turn those into '' as
    // well.
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (it.value().isNull())
            it.value() = QStringLiteral(""); // só os nulos abaixo viram NULL
    }
    // A company has none of these personal fields, so data left from a change of type is wiped. A
    // null QString placed here becomes NULL through sql().
    if (v.value(QStringLiteral("tipo_pessoa")) == QLatin1String("PJ")) {
        for (const char* c : {"nascimento", "estado_civil", "profissao", "nacionalidade"})
            v.insert(QString::fromLatin1(c), QString());
    }
    // For a company the value is already null and takes the else branch. A date that dataIso
    // cannot convert is stored as NULL instead of as the typed text.
    const QString nascimento = v.value(QStringLiteral("nascimento"));
    if (!nascimento.isEmpty()) {
        const QString iso = Fmt::dataIso(nascimento);
        v.insert(QStringLiteral("nascimento"), iso.isEmpty() ? QString() : iso);
    } else {
        v.insert(QStringLiteral("nascimento"), QString());
    }

    // Tudo numa transação: uma queda no meio não deixa a ficha pela metade.
    // Os papéis e os dados para pagar que falham não desfazem a pessoa. Dentro
    // da transação de quem chama (o interessado que vira pessoa), é uma parte dela.
    Transacao t(Transacao::Aninhada);
    if (!t.aberta()) {
        r.erroPessoa = t.erro();
        return r;
    }

    const QStringList& colunas = colunasDaFicha();
    // The values follow the order of colunas, the same order in which both commands below list the
    // columns.
    QVariantList dados;
    for (const QString& c : colunas)
        dados << sql(v.value(c));
    const bool nova = id <= 0;
    if (nova) {
        QString erroId;
        // Taken inside the transaction; any number below 1 counts as failure, even when no error
        // text came with it.
        const qint64 novo = DbLocal::novoId(QStringLiteral("pessoas"), &erroId);
        if (novo < 1) {
            r.erroPessoa = erroId.isEmpty() ? QStringLiteral("sem id para a pessoa nova") : erroId;
            return r;
        }
        QStringList marcas;
        for (int i = 0; i < colunas.size(); ++i)
            marcas << QStringLiteral("?");
        const QString comando
            = QStringLiteral("INSERT INTO pessoas (id, %1, criado_em) VALUES (?, %2, ?)")
                  .arg(colunas.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", ")));
        // Streaming dados into the list appends its elements one by one rather than nesting the
        // list. criado_em is set only here; an update leaves it alone.
        QVariantList todos;
        todos << novo << dados << Relogio::agoraTexto();
        if (!Sql::executar(comando, todos, &r.erroPessoa))
            return r;
        r.id = novo;
    } else {
        QStringList sets;
        for (const QString& c : colunas)
            sets << c + QStringLiteral(" = ?");
        int linhas = 0;
        // The id goes last because the WHERE holds the final "?", after all the SET marks.
        dados << id;
        if (!Sql::executar(QStringLiteral("UPDATE pessoas SET %1 WHERE id = ?")
                               .arg(sets.join(QStringLiteral(", "))),
                dados, &r.erroPessoa, &linhas))
            return r;
        // An UPDATE that matches nothing is no SQL error, so the count is what reveals a person
        // deleted while the form was open. Stopping here also avoids writing payment and role rows
        // for someone who no longer exists.
        if (linhas < 1) {
            r.erroPessoa = QStringLiteral("a pessoa não está mais no cadastro.");
            return r;
        }
        r.id = id;
    }

    // Ten values: the id and then the nine payment fields. The row is written even when they are
    // all blank, which is how cleared fields overwrite the old data.
    QVariantList pagamento;
    pagamento << r.id;
    for (const QString& c : colunasDePagamento())
        pagamento << sql(v.value(QLatin1Char('#') + c));
    // Daqui em diante a falha de cada parte fica no seu texto de erro
    // (erroPagamento, erroPapeis), que a gravação devolve e a ficha mostra.
    (void)Sql::executar(
        QStringLiteral("INSERT INTO pessoas_pagamento (id_pessoa, fornecedor, servico, pix_tipo, "
                       "pix_chave, banco, agencia, conta, titular, titular_doc) VALUES (?, ?, ?, "
                       "?, ?, ?, ?, ?, ?, ?) ON CONFLICT(id_pessoa) DO UPDATE SET fornecedor = "
                       "excluded.fornecedor, servico = excluded.servico, pix_tipo = "
                       "excluded.pix_tipo, pix_chave = excluded.pix_chave, banco = "
                       "excluded.banco, agencia = excluded.agencia, conta = excluded.conta, "
                       "titular = excluded.titular, titular_doc = excluded.titular_doc"),
        pagamento, &r.erroPagamento);

    // Each manual role is brought in line with its "@" key: "1" inserts it or refreshes its
    // registro, anything else, a missing key included, deletes it. The caller therefore has to
    // send all the ticked roles at each save, not only the changed ones.
    for (const PapelManual& p : papeisManuais()) {
        if (v.value(QLatin1Char('@') + p.codigo) == QLatin1String("1")) {
            QVariant registro = sql(QString()); // NULL para os papéis sem registro
            if (p.codigo == QLatin1String("corretor"))
                registro = sql(v.value(QStringLiteral("@creci")));
            else if (p.codigo == QLatin1String("advogado"))
                registro = sql(v.value(QStringLiteral("@oab")));
            (void)Sql::executar(
                QStringLiteral("INSERT INTO pessoa_papeis (id_pessoa, papel, registro) VALUES (?, "
                               "?, ?) ON CONFLICT(id_pessoa, papel) DO UPDATE SET registro = "
                               "excluded.registro"),
                {r.id, p.codigo, registro}, &r.erroPapeis);
        } else {
            (void)Sql::executar(
                QStringLiteral("DELETE FROM pessoa_papeis WHERE id_pessoa = ? AND papel = ?"),
                {r.id, p.codigo}, &r.erroPapeis);
        }
    }

    (void)Sql::executar(
        QStringLiteral("DELETE FROM pessoa_papeis WHERE id_pessoa = ? AND papel IN "
                       "('cadastro_manual', 'proprietario', 'inquilino', 'fiador', 'condomino', "
                       "'sindico')"),
        {r.id}, &r.erroPapeis);
    // The marks were deleted just above and are rebuilt from this text: an "M" followed by one
    // character per automatic role, in the order of papeisAutomaticos. "M101" writes the manual
    // mark plus the first and third roles. A text that does not start with "M" leaves them all
    // cleared.
    const QString cadastro = v.value(QStringLiteral("@cadastro"));
    if (cadastro.startsWith(QLatin1Char('M'))) {
        const QString marcar = QStringLiteral(
            "INSERT OR REPLACE INTO pessoa_papeis (id_pessoa, papel, registro) VALUES (?, ?, '')");
        (void)Sql::executar(marcar, {r.id, marcaCadastroManual}, &r.erroPapeis);
        const QStringList& automaticos = papeisAutomaticos();
        for (int i = 0; i < automaticos.size(); ++i) {
            // Position 0 is the "M", hence i + 1. A text shorter than the list leaves the
            // remaining roles unmarked.
            if (i + 1 < cadastro.size() && cadastro.at(i + 1) == QLatin1Char('1'))
                (void)Sql::executar(marcar, {r.id, automaticos.at(i)}, &r.erroPapeis);
        }
    }

    const QString foto = v.value(QStringLiteral("@foto"));
    // The photo survives only while the broker role is ticked and @foto is filled; otherwise its
    // row is deleted, so an edit must send the existing photo back. The WHERE of the upsert skips
    // the update when neither picture nor site flag changed, which keeps alterado_em at the last
    // real change. Errors here also go to erroPapeis.
    if (v.value(QStringLiteral("@corretor")) == QLatin1String("1") && !foto.isEmpty()) {
        (void)Sql::executar(
            QStringLiteral("INSERT INTO pessoa_foto (id_pessoa, foto_b64, mostrar_no_site, "
                           "alterado_em) VALUES (?, ?, ?, ?) ON CONFLICT(id_pessoa) DO UPDATE "
                           "SET foto_b64 = excluded.foto_b64, mostrar_no_site = "
                           "excluded.mostrar_no_site, alterado_em = excluded.alterado_em WHERE "
                           "pessoa_foto.foto_b64 <> excluded.foto_b64 OR "
                           "pessoa_foto.mostrar_no_site <> excluded.mostrar_no_site"),
            {r.id, foto, v.value(QStringLiteral("@foto_no_site")).toInt(), Relogio::agoraTexto()},
            &r.erroPapeis);
    } else {
        (void)Sql::executar(
            QStringLiteral("DELETE FROM pessoa_foto WHERE id_pessoa = ?"), {r.id}, &r.erroPapeis);
    }

    // When the commit fails nothing was saved, so the errors of the separate parts no longer mean
    // anything and are cleared. A new person goes back to id 0, because the number taken above has
    // no row.
    if (!t.confirmar()) {
        r.erroPessoa = t.erro();
        r.erroPagamento.clear();
        r.erroPapeis.clear();
        r.id = nova ? 0 : id;
    }
    return r;
}

} // namespace Pessoas
