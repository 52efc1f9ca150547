/*
 * Reads, lists, saves and deletes the rows of contas_pagar and keeps the linked row of
 * repasse_descontos in step with them. Saving goes from salvar, which owns the transaction, to
 * salvarNaTransacao, which settles the discount first and then writes the account with the
 * discount's id. Reading goes through sqlDasContas and lerConta, shared by carregar and listar,
 * which add the property's description afterwards. An empty pago_em marks an open account
 * throughout. The other functions supply the repasse day, the payment details, the labels of the
 * codes and the active contract of a property.
 */
#include "ContasPagar.h"

#include "CfgApp.h"
#include "DbLocal.h"
#include "Dinheiro.h"
#include "Imoveis.h"
#include "Relogio.h"
#include "Repasses.h"
#include "Sql.h"
#include "Transacao.h"

#include <QDateTime>
#include <QDebug>
#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace ContasPagar {

namespace {

const QString formatoData = QStringLiteral("yyyy-MM-dd");

// An invalid date becomes a null QString, so salvarNaTransacao passes the result through semNulo
// before binding it.
QString dataSql(const QDate& d)
{
    return d.isValid() ? d.toString(formatoData) : QString();
}

// Returns false so that a caller can store the text and leave in one statement; erro may be null.
bool falhar(QString* erro, const QString& texto)
{
    if (erro)
        *erro = texto;
    return false;
}

// A code that is not in the list comes back unchanged, so the screen still shows something for it.
QString rotulo(const QList<Par>& lista, const QString& codigo)
{
    for (const Par& p : lista)
        if (p.first == codigo)
            return p.second;
    return codigo;
}

// O desconto no repasse que a conta leva (ou deixa de levar), dentro da
// transação de salvar. false com o erro quando a inclusão falha.
bool acertarDesconto(Conta& c, QString* erro)
{
    // The account carries a discount only with the option on, a contract and a positive value.
    // Losing one of the three, such as a value edited down to 0, removes the discount it had.
    const bool desconta = c.descontar_repasse && c.id_contrato > 0 && c.valor > 0;
    if (!desconta) {
        if (c.id_desconto > 0
            && !Sql::executar(QStringLiteral("DELETE FROM repasse_descontos WHERE id = ?"),
                {c.id_desconto}, erro))
            return false;
        // With the link cleared here, salvarNaTransacao writes id_desconto = 0 and the account
        // stops pointing to the deleted row.
        c.id_desconto = 0;
        return true;
    }
    // The account's own month comes first, then the month of the due date, then the current one:
    // an empty competencia with a due date of 2024-03-15 gives "2024-03".
    QString mes = c.competencia;
    if (mes.isEmpty())
        mes = (c.vencimento.isValid() ? c.vencimento : Relogio::hoje())
                  .toString(QStringLiteral("yyyy-MM"));
    QString texto = c.descricao.left(120);
    if (texto.isEmpty())
        texto = QStringLiteral("Conserto");
    // An empty label means the type is not a known one, so the discount is written as "conserto".
    const QString tipo = Repasses::rotuloTipoDesconto(c.tipoDesconto).isEmpty()
        ? QStringLiteral("conserto")
        : c.tipoDesconto;
    // An UPDATE that matches no row is not an SQL error, so linhas is what shows that the discount
    // still exists. If it is gone, the code goes on to the INSERT below and the account gets a new
    // discount.
    if (c.id_desconto > 0) {
        int linhas = 0;
        if (Sql::executar(QStringLiteral("UPDATE repasse_descontos SET competencia = ?, "
                                         "id_contrato = ?, descricao = ?, valor = ?, tipo = ? "
                                         "WHERE id = ?"),
                {Repasses::semNulo(mes), c.id_contrato, texto, Dinheiro::paraSql(c.valor), tipo,
                    c.id_desconto},
                nullptr, &linhas)
            && linhas > 0)
            return true;
    }
    QString e;
    const qint64 id = DbLocal::novoId(QStringLiteral("repasse_descontos"), &e);
    if (id < 0)
        return falhar(erro, e);
    if (!Sql::executar(
            QStringLiteral("INSERT INTO repasse_descontos (id, competencia, id_contrato, "
                           "descricao, valor, criado_em, tipo) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {id, Repasses::semNulo(mes), c.id_contrato, texto, Dinheiro::paraSql(c.valor),
                Relogio::agoraTexto(), tipo},
            &e))
        return falhar(erro, e);
    // The id goes back through the reference, because the account row is written after this and
    // must store it.
    c.id_desconto = id;
    return true;
}

// As contas com o nome do favorecido e o tipo do desconto na mesma consulta.
QString sqlDasContas()
{
    // Ends right after the joins so that callers can append WHERE and ORDER BY. The LEFT JOINs
    // keep accounts that have no person or discount, and COALESCE turns those gaps into ''.
    return QStringLiteral(
        "SELECT cp.*, COALESCE(p.nome, '') AS nome_pessoa, COALESCE(rd.tipo, '') AS tipo_desconto "
        "FROM contas_pagar cp LEFT JOIN pessoas p ON p.id = cp.id_pessoa "
        "LEFT JOIN repasse_descontos rd ON rd.id = cp.id_desconto AND cp.id_desconto > 0");
}

} // namespace

// Gives a day from 1 to 28, which exists in every month, or 0 when the setting can't be read. lido
// must not be null, since it is read here. Text that is not a number ends as 1, and "31" ends as
// 28.
int diaRepasse(bool* lido, QString* erro)
{
    const QString texto
        = CfgApp::ler(QStringLiteral("repasse_dia"), QStringLiteral("10"), lido, erro);
    if (!*lido)
        return 0;
    bool ok = false;
    int dia = texto.trimmed().toInt(&ok);
    if (!ok)
        dia = 0;
    return qBound(1, dia, 28);
}

// Applies the same limits as the reading, so 31 is stored as 28.
void setDiaRepasse(int dia)
{
    CfgApp::gravar(QStringLiteral("repasse_dia"), QString::number(qBound(1, dia, 28)));
}

// For callers with no transaction of their own. Returns the id of the account, or 0 with the
// reason in erro.
qint64 salvar(Conta c, QString* erro)
{
    Transacao t;
    if (!t.aberta()) {
        falhar(erro, t.erro());
        return 0;
    }
    const qint64 id = salvarNaTransacao(c, erro);
    if (id < 1)
        return 0;
    // The id is handed out only after the commit; until then the account and its discount are not
    // final.
    if (!t.confirmar()) {
        falhar(erro, t.erro());
        return 0;
    }
    return id;
}

// Writes inside the transaction the caller has open and leaves the commit to it. c is a copy, so
// the caller's Conta does not receive the new id or id_desconto; the id comes only as the return
// value. On 0 the caller must not commit, because the discount may already have been changed.
qint64 salvarNaTransacao(Conta c, QString* erro)
{
    // Must come before comuns is built: it can change c.id_desconto, which is one of the values
    // stored.
    if (!acertarDesconto(c, erro))
        return 0;
    QString e;
    using Repasses::semNulo;
    // The INSERT and the UPDATE both bind this list by position, so its order must follow the
    // columns from descricao to id_desconto in both statements.
    const QVariantList comuns
        = {semNulo(c.descricao.trimmed().left(120)), c.id_pessoa, semNulo(c.categoria),
            semNulo(dataSql(c.vencimento)), Dinheiro::paraSql(c.valor), c.id_imovel, c.id_contrato,
            semNulo(c.competencia), c.descontar_repasse ? 1 : 0, c.id_desconto};
    if (c.id < 1) {
        const qint64 id = DbLocal::novoId(QStringLiteral("contas_pagar"), &e);
        if (id < 0) {
            falhar(erro, e);
            return 0;
        }
        // chave_repasse, id_recorrente and criado_em are written only on creation. The UPDATE
        // below leaves them out, along with the payment columns, so editing an account changes
        // neither its origin nor its payment.
        if (!Sql::executar(QStringLiteral("INSERT INTO contas_pagar (id, descricao, id_pessoa, "
                                          "categoria, vencimento, valor, id_imovel, id_contrato, "
                                          "competencia, descontar_repasse, id_desconto, "
                                          "chave_repasse, id_recorrente, observacoes, criado_em) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                QVariantList{id} + comuns
                    + QVariantList{semNulo(c.chave_repasse), c.id_recorrente,
                        semNulo(c.observacoes.trimmed()), Relogio::agoraTexto()},
                &e)) {
            falhar(erro, e);
            return 0;
        }
        c.id = id;
    } else if (!Sql::executar(
                   QStringLiteral("UPDATE contas_pagar SET descricao = ?, id_pessoa = ?, "
                                  "categoria = ?, vencimento = ?, valor = ?, id_imovel = ?, "
                                  "id_contrato = ?, competencia = ?, descontar_repasse = ?, "
                                  "id_desconto = ?, observacoes = ? WHERE id = ?"),
                   comuns + QVariantList{semNulo(c.observacoes.trimmed()), c.id}, &e)) {
        falhar(erro, e);
        return 0;
    }
    return c.id;
}

// Reads the columns by name, so the query must bring those of contas_pagar plus nome_pessoa and
// tipo_desconto, as sqlDasContas does.
Conta lerConta(const QSqlRecord& r)
{
    Conta c;
    c.id = r.value(QStringLiteral("id")).toLongLong();
    c.descricao = r.value(QStringLiteral("descricao")).toString();
    c.id_pessoa = r.value(QStringLiteral("id_pessoa")).toLongLong();
    c.categoria = r.value(QStringLiteral("categoria")).toString();
    c.vencimento = QDate::fromString(r.value(QStringLiteral("vencimento")).toString(), formatoData);
    c.valor = Dinheiro::deSql(r.value(QStringLiteral("valor")));
    c.id_imovel = r.value(QStringLiteral("id_imovel")).toLongLong();
    c.id_contrato = r.value(QStringLiteral("id_contrato")).toLongLong();
    c.competencia = r.value(QStringLiteral("competencia")).toString();
    c.descontar_repasse = r.value(QStringLiteral("descontar_repasse")).toInt() == 1;
    c.id_desconto = r.value(QStringLiteral("id_desconto")).toLongLong();
    c.chave_repasse = r.value(QStringLiteral("chave_repasse")).toString();
    c.id_recorrente = r.value(QStringLiteral("id_recorrente")).toLongLong();
    // Empty text gives an invalid QDate, which is how an open account is recognised in memory.
    c.pago_em = QDate::fromString(r.value(QStringLiteral("pago_em")).toString(), formatoData);
    c.valor_pago = Dinheiro::deSql(r.value(QStringLiteral("valor_pago")));
    c.forma = r.value(QStringLiteral("forma")).toString();
    c.id_doc_comprovante = r.value(QStringLiteral("id_doc_comprovante")).toLongLong();
    c.observacoes = r.value(QStringLiteral("observacoes")).toString();
    // Lida com o nome e o tipo já juntos (sqlDasContas); o imóvel fica com quem leu.
    const QString tipo = r.value(QStringLiteral("tipo_desconto")).toString();
    // Without a linked discount the type stays at the default of Conta.
    if (!tipo.isEmpty())
        c.tipoDesconto = tipo;
    c.nomePessoa = c.id_pessoa > 0 ? r.value(QStringLiteral("nome_pessoa")).toString() : QString();
    return c;
}

// There are three outcomes: ok false means the read failed; ok true with id 0 means the account
// does not exist; otherwise the account is filled in. Callers must test both, as pagar and
// guardarComprovante do. ok and erro may be null.
Conta carregar(qint64 id, bool* ok, QString* erro)
{
    bool lido = false;
    QString e;
    const QList<QSqlRecord> r
        = Sql::linhas(sqlDasContas() + QStringLiteral(" WHERE cp.id = ?"), {id}, &lido, &e);
    if (ok)
        *ok = lido;
    if (!lido) {
        qWarning().noquote() << "[ContasPagar] conta" << id << "não lida:" << e;
        if (erro)
            *erro = QStringLiteral("Não foi possível ler a conta: ") + e;
        return Conta();
    }
    if (r.isEmpty())
        return Conta();
    Conta c = lerConta(r.first());
    if (c.id_imovel > 0)
        c.descricaoImovel = Imoveis::descricaoNaTela(c.id_imovel);
    return c;
}

// Removes an open account together with its discount in one transaction. For a recurring account
// it also records the month as skipped.
bool excluir(qint64 id, QString* erro)
{
    Transacao t;
    if (!t.aberta())
        return falhar(erro, t.erro());
    // Confere de novo dentro da transação: pode ter sido paga noutro computador.
    bool ok = false;
    QString e;
    const QList<QSqlRecord> r = Sql::linhas(
        QStringLiteral("SELECT pago_em, id_desconto, id_recorrente, competencia FROM contas_pagar "
                       "WHERE id = ?"),
        {id}, &ok, &e);
    if (!ok)
        return falhar(erro, e);
    // An account that is already gone counts as deleted, so repeating the request gives no error.
    if (r.isEmpty())
        return true;
    if (!r.first().value(0).toString().isEmpty())
        return falhar(
            erro, QStringLiteral("Esta conta já foi paga. Desfaça o pagamento antes de excluir."));
    const qint64 idDesconto = r.first().value(1).toLongLong();
    if (idDesconto > 0
        && !Sql::executar(
            QStringLiteral("DELETE FROM repasse_descontos WHERE id = ?"), {idDesconto}, &e))
        return falhar(erro, e);
    // A conta do mês de uma recorrente não volta nesse mês, em nenhum computador.
    const qint64 idRecorrente = r.first().value(2).toLongLong();
    const QString competencia = r.first().value(3).toString();
    // Deleting the 2024-03 account of recurring 7 stores the pair (7, "2024-03"). gerarRecorrentes
    // counts that row and does not create the month again.
    if (idRecorrente > 0 && !competencia.isEmpty()) {
        const qint64 idPulada = DbLocal::novoId(QStringLiteral("contas_pagar_puladas"), &e);
        if (idPulada < 0)
            return falhar(erro, e);
        // OR IGNORE lets the deletion go on when the table's uniqueness rules refuse the new row.
        if (!Sql::executar(QStringLiteral("INSERT OR IGNORE INTO contas_pagar_puladas "
                                          "(id, id_recorrente, competencia) VALUES (?, ?, ?)"),
                {idPulada, idRecorrente, competencia}, &e))
            return falhar(erro, e);
    }
    if (!Sql::executar(QStringLiteral("DELETE FROM contas_pagar WHERE id = ?"), {id}, &e))
        return falhar(erro, e);
    if (!t.confirmar())
        return falhar(erro, t.erro());
    return true;
}

// "apagar" keeps the open accounts and "pagas" the paid ones; other values of situacao keep both.
// The period is compared with the payment date for "pagas" and with the due date otherwise. An
// invalid date or an empty category adds no condition.
QList<Conta> listar(const QString& situacao, const QDate& de, const QDate& ate,
    const QString& categoria, bool* ok, QString* erro)
{
    const bool apagar = situacao == QLatin1String("apagar");
    const bool pagas = situacao == QLatin1String("pagas");
    const QString coluna = pagas ? QStringLiteral("cp.pago_em") : QStringLiteral("cp.vencimento");
    QStringList condicoes;
    QVariantList valores;
    if (apagar)
        condicoes << QStringLiteral("cp.pago_em = ''");
    else if (pagas)
        condicoes << QStringLiteral("cp.pago_em <> ''");
    if (de.isValid()) {
        // As vencidas em aberto aparecem qualquer que seja o começo do período.
        condicoes << (apagar ? QStringLiteral("(%1 >= ? OR cp.vencimento < ?)").arg(coluna)
                             : coluna + QStringLiteral(" >= ?"));
        // Values are bound by position, so each one is added right after its condition. With today
        // at 2024-05-10 and de at 2024-05-15, open accounts due on 05-02 and 05-20 pass this
        // condition, while one due on 05-12 does not.
        valores << de.toString(formatoData);
        if (apagar)
            valores << Relogio::hoje().toString(formatoData);
    }
    if (ate.isValid()) {
        condicoes << coluna + QStringLiteral(" <= ?");
        valores << ate.toString(formatoData);
    }
    if (!categoria.isEmpty()) {
        condicoes << QStringLiteral("cp.categoria = ?");
        valores << categoria;
    }
    QString sql = sqlDasContas();
    if (!condicoes.isEmpty())
        sql += QStringLiteral(" WHERE ") + condicoes.join(QStringLiteral(" AND "));
    // Paid accounts come with the latest payment first, the others with the earliest due date
    // first. The id settles ties, so the order stays the same between reads.
    sql += pagas ? QStringLiteral(" ORDER BY cp.pago_em DESC, cp.id DESC")
                 : QStringLiteral(" ORDER BY cp.vencimento, cp.id");
    QList<Conta> lista;
    // Many accounts can share a property, so each description is looked up once per listing.
    QHash<qint64, QString> imoveis;
    for (const QSqlRecord& r : Sql::linhas(sql, valores, ok, erro)) {
        Conta c = lerConta(r);
        if (c.id_imovel > 0) {
            auto it = imoveis.find(c.id_imovel);
            if (it == imoveis.end())
                it = imoveis.insert(c.id_imovel, Imoveis::descricaoNaTela(c.id_imovel));
            c.descricaoImovel = *it;
        }
        lista << c;
    }
    return lista;
}

// Builds one line for the screen, such as "PIX (CPF): chave · Banco ag. 1 c/c 2 · titular Nome",
// leaving out the empty parts. chavePix receives the bare key and may be null; ok may not, since
// it is read here.
QString dadosParaPagar(qint64 idPessoa, QString* chavePix, bool* ok, QString* erro)
{
    if (chavePix)
        chavePix->clear();
    const QList<QSqlRecord> r = Sql::linhas(
        QStringLiteral("SELECT pix_tipo, pix_chave, banco, agencia, conta, titular, titular_doc "
                       "FROM pessoas_pagamento WHERE id_pessoa = ?"),
        {idPessoa}, ok, erro);
    // An empty result with ok true means the person has no payment data; with ok false the read
    // failed.
    if (!*ok || r.isEmpty())
        return {};
    auto v = [&r](int c) { return r.first().value(c).toString(); };
    QStringList partes;
    if (!v(1).isEmpty()) {
        static const QList<Par> tipos = {{QStringLiteral("cpf_cnpj"), QStringLiteral("CPF/CNPJ")},
            {QStringLiteral("cpf"), QStringLiteral("CPF")},
            {QStringLiteral("cnpj"), QStringLiteral("CNPJ")},
            {QStringLiteral("celular"), QStringLiteral("celular")},
            {QStringLiteral("email"), QStringLiteral("e-mail")},
            {QStringLiteral("aleatoria"), QStringLiteral("chave aleatória")}};
        // This word stays when the stored type is not in the list, so the key is still shown.
        QString tipo = QStringLiteral("chave");
        for (const Par& p : tipos)
            if (p.first == v(0))
                tipo = p.second;
        partes << QStringLiteral("PIX (%1): %2").arg(tipo, v(1));
        if (chavePix)
            *chavePix = v(1);
    }
    // Branch and account number appear only when the bank is filled in.
    if (!v(2).isEmpty()) {
        QString banco = v(2);
        if (!v(3).isEmpty())
            banco += QStringLiteral(" ag. ") + v(3);
        if (!v(4).isEmpty())
            banco += QStringLiteral(" c/c ") + v(4);
        partes << banco;
    }
    if (!v(5).isEmpty()) {
        QString titular = QStringLiteral("titular ") + v(5);
        if (!v(6).isEmpty())
            titular += QStringLiteral(" (") + v(6) + QLatin1Char(')');
        partes << titular;
    }
    return partes.join(QStringLiteral(" · "));
}

// Built once and returned by reference. The first text of each pair is the code and the second its
// label; if a code changes here, rows stored with the old one will show the raw code.
const QList<Par>& formas()
{
    static const QList<Par> lista = {
        {QStringLiteral("pix"), QStringLiteral("PIX")},
        {QStringLiteral("transferencia"), QStringLiteral("Transferência (TED)")},
        {QStringLiteral("boleto"), QStringLiteral("Boleto")},
        {QStringLiteral("dinheiro"), QStringLiteral("Dinheiro")},
        {QStringLiteral("debito"), QStringLiteral("Débito automático")},
        {QStringLiteral("cartao"), QStringLiteral("Cartão")},
    };
    return lista;
}

const QList<Par>& categorias()
{
    static const QList<Par> lista = {
        {QStringLiteral("repasse"), QStringLiteral("Repasse ao proprietário")},
        {QStringLiteral("fornecedor"), QStringLiteral("Fornecedor / conserto")},
        {QStringLiteral("escritorio"), QStringLiteral("Despesa do escritório")},
        {QStringLiteral("imposto"), QStringLiteral("Imposto / taxa")},
        {QStringLiteral("outros"), QStringLiteral("Outros")},
    };
    return lista;
}

QString rotuloForma(const QString& codigo)
{
    return rotulo(formas(), codigo);
}

QString rotuloCategoria(const QString& codigo)
{
    return rotulo(categorias(), codigo);
}

// When the property has more than one active contract, the one with the latest start is used. ok
// must not be null: a 0 that comes from a failed read is told apart only by it.
qint64 contratoAtivo(qint64 idImovel, bool* ok)
{
    QString erro;
    const qint64 id
        = Sql::valor(QStringLiteral("SELECT id FROM contratos WHERE id_imovel = ? AND situacao = "
                                    "'ativo' ORDER BY inicio DESC LIMIT 1"),
            {idImovel}, ok, &erro)
              .toLongLong();
    if (!*ok) {
        qWarning().noquote() << "[ContasPagar] contrato do imóvel" << idImovel
                             << "não lido:" << erro;
        return 0;
    }
    return id;
}

} // namespace ContasPagar
