/*
 * Stores issued PDFs in the database, lists them, reads them back and deletes them, and supplies
 * the rows from which a contract, paid entry or condominium is chosen. Queries go through
 * `Sql::executar` with bound values, and rows are read by column position, so each SELECT and its
 * reader must change together. Apart from the table, it keeps one in-process list of contexts
 * registered by other subsystems. Registration must come before the lookups, since an unregistered
 * key simply gives empty results.
 */
#include "DocumentosEmissao.h"

#include "DbLocal.h"
#include "Dinheiro.h"
#include "DocumentosEmissaoDialog.h"
#include "ItensCobranca.h"
#include "Lancamentos.h"
#include "ModelosDocumento.h"
#include "PessoasExtensoes.h"
#include "Relogio.h"
#include "Sql.h"
#include "Texto.h"

#include <QSqlQuery>
#include <QVariant>
#include <functional>

namespace DocumentosVindara {

namespace {

// A identificação do imóvel e o nome do primeiro locatário (o incluído antes)
// de cada contrato; o rótulo sai das duas colunas, aqui e na escolha.
const char* const sqlRotuloContrato
    = "SELECT c.id, COALESCE(i.identificacao, ''), COALESCE((SELECT p.nome FROM contrato_pessoas "
      "cp JOIN pessoas p ON p.id = cp.id_pessoa WHERE cp.id_contrato = c.id AND cp.papel = "
      "'locatario' ORDER BY cp.rowid LIMIT 1), ''), c.inicio, c.situacao FROM contratos c LEFT "
      "JOIN imoveis i ON i.id = c.id_imovel";

// Reads columns 1 and 2 of `sqlRotuloContrato`; the id stays in column 0. The COALESCEs in the
// query turn a missing property or tenant into an empty text.
QString rotuloDasColunas(const QSqlQuery& q)
{
    return ModelosDocumento::juntar(
        {q.value(1).toString(), q.value(2).toString()}, QStringLiteral(" - "));
}

// Lets callers pass a null `ok` when they don't care about the outcome.
void marcar(bool* ok, bool valor)
{
    if (ok)
        *ok = valor;
}

// Stops before FROM on purpose of use: `listar` adds the table straight away, while `carregar`
// first adds `conteudo` as a seventh column. The order of these six columns is the one
// `lerDocumento` expects.
const char* const sqlDocumento
    = "SELECT id, contexto, id_registro, nome_arquivo, tamanho, criado_em";

// Reads columns 0 to 5 and leaves `conteudo` empty, so it serves both the list and the single
// read; `carregar` fills the PDF in afterwards.
DocumentoEmitido lerDocumento(const QSqlQuery& q)
{
    DocumentoEmitido d;
    d.id = q.value(0).toLongLong();
    d.contexto = q.value(1).toString();
    d.idRegistro = q.value(2).toLongLong();
    d.nomeArquivo = q.value(3).toString();
    d.tamanho = q.value(4).toLongLong();
    d.criadoEm = q.value(5).toString();
    return d;
}

// As linhas de uma escolha: o id na primeira coluna, as células por `celulas`.
QList<Candidato> candidatos(const QString& sql, const QVariantList& valores, bool* ok,
    const std::function<QStringList(const QSqlQuery&)>& celulas)
{
    QList<Candidato> r;
    QSqlQuery q;
    // Has to be set before the query runs to have effect. The rows are walked once from first to
    // last, so the driver need not keep them for going back.
    q.setForwardOnly(true);
    const bool rodou = Sql::executar(q, sql, valores);
    // Tells a failed query from one without rows: both return an empty list, but only the second
    // leaves `ok` true.
    marcar(ok, rodou);
    while (rodou && q.next())
        r.append({q.value(0).toLongLong(), celulas(q)});
    return r;
}

} // namespace

// Takes a new id first and then inserts the row. Every call makes a new row, so issuing the same
// document twice keeps both PDFs.
bool guardarPdf(const QString& contexto, qint64 idRegistro, const QString& nomeArquivo,
    const QByteArray& pdf, QString* erro, qint64* idNovo)
{
    QString motivo;
    const qint64 id = DbLocal::novoId(QStringLiteral("documentos_emitidos"), &motivo);
    // An id of zero or less means that none could be obtained; nothing has been written yet, and
    // the reason goes to the caller.
    if (id <= 0) {
        if (erro)
            *erro = motivo;
        return false;
    }
    // The size goes into its own column, taken from the same bytes, so the list can read it
    // without touching `conteudo`.
    if (!Sql::executar(
            QStringLiteral(
                "INSERT INTO documentos_emitidos (id, contexto, id_registro, "
                "nome_arquivo, tamanho, conteudo, criado_em) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {id, contexto, idRegistro, nomeArquivo, qint64(pdf.size()), pdf, Relogio::agoraTexto()},
            erro))
        return false;
    // Set only after the insert succeeded; on failure the caller's variable keeps its old value.
    if (idNovo)
        *idNovo = id;
    return true;
}

// Here `ok` is written directly and must not be null, unlike in `listar`. A contract that isn't
// found is not a failure: `ok` stays true and the number serves as the label.
QString rotuloContrato(qint64 idContrato, bool* ok, QString* erro)
{
    QSqlQuery q;
    *ok = Sql::executar(q, QLatin1String(sqlRotuloContrato) + QStringLiteral(" WHERE c.id = ?"),
        {idContrato}, erro);
    if (!*ok)
        return {};
    if (!q.next())
        return QStringLiteral("Contrato %1").arg(DbLocal::textoId(idContrato));
    return rotuloDasColunas(q);
}

QList<DocumentoEmitido> listar(const QString& contexto, bool* ok, QString* erro)
{
    // Sem o conteúdo: a lista nunca lê os PDFs.
    QString sql = QLatin1String(sqlDocumento) + QStringLiteral(" FROM documentos_emitidos");
    QVariantList valores;
    // The condition and its value are added together, so the number of placeholders matches the
    // number of bound values with or without the filter.
    if (!contexto.isEmpty()) {
        sql += QStringLiteral(" WHERE contexto = ?");
        valores << contexto;
    }
    sql += QStringLiteral(" ORDER BY id DESC");
    QList<DocumentoEmitido> lista;
    QSqlQuery q;
    q.setForwardOnly(true);
    const bool rodou = Sql::executar(q, sql, valores, erro);
    marcar(ok, rodou);
    while (rodou && q.next())
        lista.append(lerDocumento(q));
    return lista;
}

// A missing row and a failed read both return the default document, with id 0; when the row is
// merely missing, no error text is set here.
DocumentoEmitido carregar(qint64 idDocumento, QString* erro)
{
    QSqlQuery q;
    if (!Sql::executar(q,
            QLatin1String(sqlDocumento)
                + QStringLiteral(", conteudo FROM documentos_emitidos WHERE id = ?"),
            {idDocumento}, erro)
        || !q.next())
        return {};
    DocumentoEmitido d = lerDocumento(q);
    // Column 6 is `conteudo`, right after the six columns of `sqlDocumento`.
    d.conteudo = q.value(6).toByteArray();
    return d;
}

bool excluir(qint64 idDocumento, QString* erro)
{
    return Sql::executar(
        QStringLiteral("DELETE FROM documentos_emitidos WHERE id = ?"), {idDocumento}, erro);
}

// The comparison in ORDER BY is worth 1 for active contracts and 0 for the others, so descending
// order puts the active ones on top. With 7 and 12 active and 9 ended, the order is 12, 7, 9.
QList<Candidato> contratosParaEscolha(bool* ok)
{
    return candidatos(QLatin1String(sqlRotuloContrato)
            + QStringLiteral(" ORDER BY (c.situacao = 'ativo') DESC, c.id DESC"),
        {}, ok, [](const QSqlQuery& q) {
            return QStringList{rotuloDasColunas(q),
                ModelosDocumento::dataCurta(q.value(3).toString()), q.value(4).toString()};
        });
}

QList<Candidato> lancamentosPagosParaEscolha(int limite, bool* ok)
{
    return candidatos(
        QStringLiteral("SELECT l.id, COALESCE(p.nome, ''), l.descricao, l.tipo, l.competencia, "
                       "l.valor_pago, l.pago_em FROM lancamentos l LEFT JOIN pessoas p ON p.id = "
                       "l.id_pessoa WHERE l.situacao = 'pago' ORDER BY l.pago_em DESC, l.id DESC "
                       "LIMIT ?"),
        {limite}, ok, [](const QSqlQuery& q) {
            // An entry whose description is empty or only spaces is shown by the name of its type
            // instead, so the column still says what was paid.
            const QString descricao = q.value(2).toString().trimmed();
            return QStringList{q.value(1).toString(),
                descricao.isEmpty() ? ItensCobranca::nome(q.value(3).toString()) : descricao,
                Lancamentos::competenciaCurta(q.value(4).toString()),
                Texto::dinheiro(Dinheiro::deSql(q.value(5))),
                ModelosDocumento::dataCurta(q.value(6).toString())};
        });
}

QList<Candidato> condominiosParaEscolha(bool* ok)
{
    return candidatos(QStringLiteral("SELECT id, nome, cidade FROM grupos WHERE tipo = "
                                     "'condominio' AND ativo = 1 ORDER BY nome"),
        {}, ok, [](const QSqlQuery& q) {
            return QStringList{q.value(1).toString(), q.value(2).toString()};
        });
}

namespace {

// The list is created at the first call, so another file may register a context during start-up
// without depending on the order of static objects. It returns a reference: registering, searching
// and clearing all work on this one list, without locking, so they belong on one thread.
QList<Contexto>& registrados()
{
    static QList<Contexto> lista;
    return lista;
}

} // namespace

void registrarContexto(const Contexto& contexto)
{
    QList<Contexto>& lista = registrados();
    for (Contexto& c : lista) {
        if (c.chave == contexto.chave) {
            // Replaced in its place, so a context registered again keeps its position in the
            // order.
            c = contexto;
            return;
        }
    }
    lista.append(contexto);
}

// Returns a copy; a later registration does not change a list already handed out.
QList<Contexto> contextosRegistrados()
{
    return registrados();
}

Contexto contextoRegistrado(const QString& chave)
{
    for (const Contexto& c : registrados()) {
        if (c.chave == chave)
            return c;
    }
    return {};
}

QList<Candidato> candidatos(const QString& contexto, bool* ok)
{
    const Contexto c = contextoRegistrado(contexto);
    // A context that isn't registered, or was registered without this function, has nothing to
    // offer. That is not a read error, so `ok` becomes true.
    if (!c.candidatos) {
        if (ok)
            *ok = true;
        return {};
    }
    return c.candidatos(ok);
}

void limparContextos()
{
    registrados().clear();
}

// Connects the person's document action to the issuing dialog. The context is fixed as "pessoa",
// and the label comes ready from the caller, so no query is needed here.
void registrarNosCadastros()
{
    PessoasExtensoes::registrarAcao(
        PessoasExtensoes::acaoDocumento, [](QWidget* pai, qint64 idPessoa, const QString& rotulo) {
            emitir(pai, QStringLiteral("pessoa"), idPessoa, rotulo);
        });
}

} // namespace DocumentosVindara
