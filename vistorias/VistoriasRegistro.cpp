// O cabeçalho, os cômodos, os itens e as fotos guardadas de uma vistoria.
#include "DbLocal.h"
#include "Dinheiro.h"
#include "Relogio.h"
#include "Sql.h"
#include "Transacao.h"
#include "Vistorias.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlRecord>

namespace Vistorias {

namespace {

// A NULL column comes out as 0, which is how an optional reference such as id_base reads when
// there is none.
qint64 inteiro(const QSqlRecord& r, const char* coluna)
{
    return r.value(QLatin1String(coluna)).toLongLong();
}

QString texto(const QSqlRecord& r, const char* coluna)
{
    return r.value(QLatin1String(coluna)).toString();
}

// Fields are found by column name, so the order of the columns in SELECT * does not matter, but
// renaming one in the table would quietly give 0 or an empty text here.
Vistoria daLinha(const QSqlRecord& r)
{
    Vistoria v;
    v.id = inteiro(r, "id");
    v.id_contrato = inteiro(r, "id_contrato");
    v.tipo = texto(r, "tipo");
    // Text that does not follow this format gives an invalid QDate, not an error; salvar writes
    // the same format back.
    v.data = QDate::fromString(texto(r, "data"), QStringLiteral("yyyy-MM-dd"));
    v.vistoriador = texto(r, "vistoriador");
    v.acompanhante = texto(r, "acompanhante");
    v.leitura_agua = texto(r, "leitura_agua");
    v.leitura_luz = texto(r, "leitura_luz");
    v.leitura_gas = texto(r, "leitura_gas");
    v.chaves = texto(r, "chaves");
    v.observacoes = texto(r, "observacoes");
    v.id_base = inteiro(r, "id_base");
    v.concluida = inteiro(r, "concluida") != 0;
    v.id_doc_comparativo = inteiro(r, "id_doc_comparativo");
    return v;
}

// Os dois arquivos de cada foto e, vazia, a pasta.
void removerArquivos(qint64 idVistoria, const QStringList& fotos, bool pasta)
{
    for (const QString& f : fotos) {
        const QString g = caminhoFoto(idVistoria, f, true);
        const QString m = caminhoFoto(idVistoria, f, false);
        // caminhoFoto gives an empty path for an id outside the expected form, and then no file is
        // touched.
        if (!g.isEmpty())
            QFile::remove(g);
        if (!m.isEmpty())
            QFile::remove(m);
    }
    // rmdir takes only an empty folder, so a file left behind keeps the folder in place.
    if (pasta)
        QDir().rmdir(pastaFotos(idVistoria));
}

// Only the first column of each row is used; the order is the one the query asks for.
QStringList colunaTexto(const QString& sql, const QVariantList& valores, bool* ok)
{
    QStringList r;
    for (const QSqlRecord& l : Sql::linhas(sql, valores, ok))
        r << l.value(0).toString();
    return r;
}

} // namespace

// ok must not be null, while erro may be. An id without a row is not a failure: *ok stays true and
// a default Vistoria comes back, so a caller that needs to tell the two apart has to look at the
// id.
Vistoria carregar(qint64 idVistoria, bool* ok, QString* erro)
{
    QString e;
    const auto l
        = Sql::linhas(QStringLiteral("SELECT * FROM vistorias WHERE id = ?"), {idVistoria}, ok, &e);
    if (!*ok && erro)
        *erro = QStringLiteral("Não consegui ler a vistoria: %1").arg(e);
    return *ok && !l.isEmpty() ? daLinha(l.first()) : Vistoria();
}

// Dates are kept as yyyy-MM-dd, so sorting them as text is sorting them in time; inspections of
// the same day follow their ids.
QList<Vistoria> daContrato(qint64 idContrato, bool* ok)
{
    QList<Vistoria> r;
    for (const QSqlRecord& l : Sql::linhas(
             QStringLiteral("SELECT * FROM vistorias WHERE id_contrato = ? ORDER BY data, id"),
             {idContrato}, ok))
        r << daLinha(l);
    return r;
}

// The join leaves out inspections that have no rooms: they are missing from the hash instead of
// being there with 0, and the reader has to supply that zero.
QHash<qint64, int> contagemDeComodos(qint64 idContrato, bool* ok)
{
    QHash<qint64, int> r;
    for (const QSqlRecord& l : Sql::linhas(
             QStringLiteral("SELECT c.id_vistoria, COUNT(*) FROM vistoria_comodos c JOIN vistorias "
                            "v ON v.id = c.id_vistoria WHERE v.id_contrato = ? GROUP BY "
                            "c.id_vistoria"),
             {idContrato}, ok))
        r.insert(l.value(0).toLongLong(), l.value(1).toInt());
    return r;
}

// Writes only the fields listed in the UPDATE. The type, the contract, id_base and
// id_doc_comparativo are not saved here, so changing them in v and calling this has no effect on
// the table.
bool salvar(const Vistoria& v, QString* erro)
{
    const QString data
        = v.data.isValid() ? v.data.toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("");
    return Sql::executar(
        QStringLiteral("UPDATE vistorias SET data = ?, vistoriador = ?, acompanhante = ?, "
                       "leitura_agua = ?, leitura_luz = ?, leitura_gas = ?, chaves = ?, "
                       "observacoes = ?, concluida = ? WHERE id = ?"),
        {data, v.vistoriador.trimmed(), v.acompanhante.trimmed(), v.leitura_agua.trimmed(),
            v.leitura_luz.trimmed(), v.leitura_gas.trimmed(), v.chaves.trimmed(),
            v.observacoes.trimmed(), v.concluida ? 1 : 0, v.id},
        erro);
}

// Two queries serve the whole inspection, however many rooms it has: one for the rooms, one for
// their items. ok must not be null. A failure in either gives an empty list, never rooms without
// their items, which could be taken for rooms that have none.
QList<Comodo> comodos(qint64 idVistoria, bool* ok, QString* erro)
{
    QString e;
    QList<Comodo> r;
    // Os itens de todos os cômodos numa consulta, na ordem de cada um.
    const auto cs = Sql::linhas(
        QStringLiteral(
            "SELECT id, nome FROM vistoria_comodos WHERE id_vistoria = ? ORDER BY ordem, id"),
        {idVistoria}, ok, &e);
    if (!*ok) {
        if (erro)
            *erro = QStringLiteral("Não consegui ler os cômodos da vistoria: %1").arg(e);
        return {};
    }
    // No rooms, no items to look for: the second query is spared and *ok stays true.
    if (cs.isEmpty())
        return r;
    // Room id to its index in r. With rooms 7 and 3 in that order, 7 maps to 0 and 3 to 1; the
    // items arrive sorted by room id, those of 3 first, and still land in the right room.
    QHash<qint64, int> posicao;
    for (const QSqlRecord& c : cs) {
        posicao.insert(c.value(0).toLongLong(), int(r.size()));
        r << Comodo{c.value(0).toLongLong(), c.value(1).toString(), {}};
    }
    const auto is = Sql::linhas(
        QStringLiteral("SELECT i.id_comodo, i.id, i.nome, i.estado, i.observacao, i.valor_reparo "
                       "FROM vistoria_itens i JOIN vistoria_comodos c ON c.id = i.id_comodo "
                       "WHERE c.id_vistoria = ? ORDER BY i.id_comodo, i.ordem, i.id"),
        {idVistoria}, ok, &e);
    if (!*ok) {
        if (erro)
            *erro = QStringLiteral("Não consegui ler os itens da vistoria: %1").arg(e);
        return {};
    }
    for (const QSqlRecord& i : is) {
        const auto p = posicao.constFind(i.value(0).toLongLong());
        // The rooms were read by an earlier query, so an item may belong to a room not in that
        // list; it is skipped.
        if (p == posicao.constEnd())
            continue;
        r[*p].itens << Item{i.value(1).toLongLong(), i.value(2).toString(), i.value(3).toString(),
            i.value(4).toString(), Dinheiro::deSql(i.value(5))};
    }
    return r;
}

// A NULL value also turns into 0, so only ok tells a failed read from a contract without a
// property.
qint64 imovelDoContrato(qint64 idContrato, bool* ok)
{
    return Sql::valor(
        QStringLiteral("SELECT id_imovel FROM contratos WHERE id = ?"), {idContrato}, ok)
        .toLongLong();
}

bool renomearComodo(qint64 idComodo, const QString& nome)
{
    return Sql::executar(QStringLiteral("UPDATE vistoria_comodos SET nome = ? WHERE id = ?"),
        {nome.trimmed(), idComodo});
}

// Swaps the room with the one passo places away, negative towards the start, and numbers the whole
// list again from 1. With rooms 5, 8, 9, moving 8 by -1 gives 8, 5, 9 with orders 1, 2, 3. False
// also comes back when the room is already at the end it should move past, so it does not always
// mean a database failure.
bool moverComodo(qint64 idComodo, int passo)
{
    Transacao t;
    if (!t.aberta())
        return false;
    bool ok = false;
    const QVariant v = Sql::valor(
        QStringLiteral("SELECT id_vistoria FROM vistoria_comodos WHERE id = ?"), {idComodo}, &ok);
    if (!ok || v.isNull())
        return false;
    // The same ORDER BY as in comodos, so the position found here is the one that listing gives.
    const QStringList ids = colunaTexto(
        QStringLiteral("SELECT id FROM vistoria_comodos WHERE id_vistoria = ? ORDER BY ordem, id"),
        {v}, &ok);
    if (!ok)
        return false;
    QList<qint64> lista;
    for (const QString& s : ids)
        lista << s.toLongLong();
    const qsizetype p = lista.indexOf(idComodo);
    const qsizetype alvo = p + passo;
    // indexOf gives -1 for a room not in the list; that is tested too, since -1 plus a positive
    // step could look like a good target.
    if (p < 0 || alvo < 0 || alvo >= lista.size())
        return false;
    lista.swapItemsAt(p, alvo);
    // Rewriting every order, not just the two swapped, also clears gaps and repeated numbers, with
    // which a plain swap might change nothing.
    for (qsizetype i = 0; i < lista.size(); ++i)
        if (!Sql::executar(QStringLiteral("UPDATE vistoria_comodos SET ordem = ? WHERE id = ?"),
                {qint64(i + 1), lista[i]}))
            return false;
    return t.confirmar();
}

// Takes out the room with its items and photos in one transaction, then the files. erro must not
// be null, as the failure paths write to it directly.
bool excluirComodo(qint64 idComodo, QString* erro)
{
    Transacao t;
    if (!t.aberta()) {
        *erro = QStringLiteral("Não foi possível começar a gravação: ") + t.erro();
        return false;
    }
    bool ok = false;
    QString e;
    // Read before the deletes, because the photo folder is named after the inspection and the
    // room's row is about to go.
    const qint64 idVistoria
        = Sql::valor(QStringLiteral("SELECT id_vistoria FROM vistoria_comodos WHERE id = ?"),
            {idComodo}, &ok, &e)
              .toLongLong();
    if (!ok) {
        *erro = QStringLiteral("Não foi possível ler o cômodo; nada foi tirado: ") + e;
        return false;
    }
    // Sem a lista das fotos, os arquivos delas ficariam no disco: nada sai.
    const QStringList fotos = fotosDoComodo(idVistoria, idComodo, &ok);
    if (!ok) {
        *erro = QStringLiteral("Não foi possível ler as fotos do cômodo; nada foi tirado.");
        return false;
    }
    if (!Sql::executar(
            QStringLiteral("DELETE FROM vistoria_fotos WHERE id_vistoria = ? AND id_comodo = ?"),
            {idVistoria, idComodo}, &e)
        || !Sql::executar(
            QStringLiteral("DELETE FROM vistoria_itens WHERE id_comodo = ?"), {idComodo}, &e)
        || !Sql::executar(
            QStringLiteral("DELETE FROM vistoria_comodos WHERE id = ?"), {idComodo}, &e)) {
        *erro = QStringLiteral("Não foi possível tirar o cômodo: ") + e;
        return false;
    }
    if (!t.confirmar()) {
        *erro = QStringLiteral("Não foi possível tirar o cômodo: ") + t.erro();
        return false;
    }
    // Only after the commit: files cannot be rolled back, and rows that survived a failure would
    // point to photos already gone. The folder stays, since the other rooms share it.
    removerArquivos(idVistoria, fotos, false);
    return true;
}

// Gives the new item's id, or 0 when nothing was inserted. MAX is used instead of a count, so
// orders 1, 2, 4 lead to 5 and a deleted item does not cause a repeated number; a room without
// items starts at 1.
qint64 adicionarItem(qint64 idComodo, const QString& nome)
{
    bool ok = false;
    qint64 ordem = Sql::valor(
        QStringLiteral(
            "SELECT COALESCE(MAX(ordem), 0) + 1 FROM vistoria_itens WHERE id_comodo = ?"),
        {idComodo}, &ok)
                       .toLongLong();
    // A failed read of the order does not stop the insert: the item goes in with 1, and comodos
    // settles a tie by id.
    if (!ok || ordem < 1)
        ordem = 1;
    const qint64 id = DbLocal::novoId(QStringLiteral("vistoria_itens"));
    if (id <= 0)
        return 0;
    if (!Sql::executar(
            QStringLiteral(
                "INSERT INTO vistoria_itens (id, id_comodo, ordem, nome) VALUES (?, ?, ?, ?)"),
            {id, idComodo, ordem, nome.trimmed()}))
        return 0;
    return id;
}

bool salvarItem(const Item& item)
{
    // Preparado uma vez: o celular manda os itens às centenas.
    return Sql::executarPreparado(QStringLiteral("UPDATE vistoria_itens SET nome = ?, estado = ?, "
                                                 "observacao = ?, valor_reparo = ? WHERE id = ?"),
        {item.nome.trimmed(), item.estado, item.observacao.trimmed(),
            Dinheiro::paraSql(item.valor_reparo), item.id});
}

bool excluirItem(qint64 idItem)
{
    return Sql::executar(QStringLiteral("DELETE FROM vistoria_itens WHERE id = ?"), {idItem});
}

// Sixteen characters from 0-9 and a-f, lowercase. caminhoFoto relies on this before putting the id
// in a path, so an id such as "../x" never becomes part of a file name.
bool idFotoValido(const QString& idFoto)
{
    // Static, so the expression is built once and not on every call.
    static const QRegularExpression forma(QStringLiteral("^[0-9a-f]{16}$"));
    return forma.match(idFoto).hasMatch();
}

// Only composes the path, without creating the folder: inspection 42 gives db/vistorias/42 under
// the data folder.
QString pastaFotos(qint64 idVistoria)
{
    return DbLocal::pastaDados() + QStringLiteral("/db/vistorias/") + QString::number(idVistoria);
}

// Each photo has two files that differ in the suffix, -g when grande is true and -m otherwise. An
// id of the wrong form gives an empty path, which callers must test before using it.
QString caminhoFoto(qint64 idVistoria, const QString& idFoto, bool grande)
{
    if (!idFotoValido(idFoto))
        return {};
    return pastaFotos(idVistoria) + QLatin1Char('/') + idFoto
        + (grande ? QStringLiteral("-g.jpg") : QStringLiteral("-m.jpg"));
}

QStringList fotosDoComodo(qint64 idVistoria, qint64 idComodo, bool* ok)
{
    return colunaTexto(QStringLiteral("SELECT id FROM vistoria_fotos WHERE id_vistoria = ? AND "
                                      "id_comodo = ? ORDER BY ordem, criado_em"),
        {idVistoria, idComodo}, ok);
}

// The row goes first and the files after, so a failed delete leaves the photo whole. The
// inspection id in the WHERE keeps a photo of another inspection from being deleted by its id
// alone.
bool excluirFoto(qint64 idVistoria, const QString& idFoto)
{
    if (!Sql::executar(
            QStringLiteral("DELETE FROM vistoria_fotos WHERE id_vistoria = ? AND id = ?"),
            {idVistoria, idFoto}))
        return false;
    removerArquivos(idVistoria, {idFoto}, false);
    return true;
}

bool definirFotoBase(qint64 idVistoria, const QString& idFoto, const QString& idFotoBase)
{
    return Sql::executar(
        QStringLiteral(
            "UPDATE vistoria_fotos SET id_foto_base = ? WHERE id_vistoria = ? AND id = ?"),
        {idFotoBase, idVistoria, idFoto});
}

// Deletes the inspection and all that hangs from it in one transaction; the files follow once that
// is confirmed.
bool excluir(qint64 idVistoria, QString* erro)
{
    Transacao t;
    if (!t.aberta()) {
        if (erro)
            *erro = t.erro();
        return false;
    }
    bool ok = false;
    // The list has to be read now: after the deletes no row would tell which files to remove.
    const QStringList fotos = colunaTexto(
        QStringLiteral("SELECT id FROM vistoria_fotos WHERE id_vistoria = ?"), {idVistoria}, &ok);
    if (!ok) {
        if (erro)
            *erro = QStringLiteral("Não consegui ler as fotos da vistoria.");
        return false;
    }
    // The order matters: the items are found through their rooms, so they must go before the rooms
    // do, and the inspection's own row goes last. Each command takes a single parameter, the
    // inspection id, as the loop binds nothing else.
    static const char* const comandos[] = {
        "DELETE FROM vistoria_itens WHERE id_comodo IN (SELECT id FROM vistoria_comodos WHERE "
        "id_vistoria = ?)",
        "DELETE FROM vistoria_comodos WHERE id_vistoria = ?",
        "DELETE FROM vistoria_fotos WHERE id_vistoria = ?",
        "DELETE FROM vistoria_pares WHERE id_vistoria = ?",
        "DELETE FROM vistorias WHERE id = ?",
    };
    for (const char* c : comandos)
        if (!Sql::executar(QString::fromLatin1(c), {idVistoria}, erro))
            return false;
    if (!t.confirmar()) {
        if (erro)
            *erro = t.erro();
        return false;
    }
    removerArquivos(idVistoria, fotos, true);
    return true;
}

// Any other value, even an unknown one, is shown as Entrada.
QString rotuloTipo(const QString& tipo)
{
    if (tipo == QLatin1String("saida"))
        return QStringLiteral("Saída");
    if (tipo == QLatin1String("intermediaria"))
        return QStringLiteral("Intermediária");
    return QStringLiteral("Entrada");
}

QList<QPair<QString, QString>> estados()
{
    return {
        {QString(), QStringLiteral("—")},
        {QStringLiteral("novo"), QStringLiteral("Novo")},
        {QStringLiteral("bom"), QStringLiteral("Bom")},
        {QStringLiteral("regular"), QStringLiteral("Regular")},
        {QStringLiteral("ruim"), QStringLiteral("Ruim")},
        {QStringLiteral("nao_tem"), QStringLiteral("Não tem")},
    };
}

// A code not in estados() is shown as it is, so an unexpected value in the table stays visible.
QString rotuloEstado(const QString& estado)
{
    for (const auto& e : estados())
        if (e.first == estado)
            return e.second;
    return estado;
}

// A higher grade is a better state, from ruim at 1 to novo at 4. nao_tem and unknown codes all
// give 0, so 0 means no grade and not a state worse than ruim.
int notaEstado(const QString& estado)
{
    if (estado == QLatin1String("novo"))
        return 4;
    if (estado == QLatin1String("bom"))
        return 3;
    if (estado == QLatin1String("regular"))
        return 2;
    if (estado == QLatin1String("ruim"))
        return 1;
    return 0;
}

// For n of 1 or less, zero and negatives included, the name comes back once and without a number;
// "Quarto" with 3 gives "Quarto 1", "Quarto 2" and "Quarto 3".
QStringList numerados(const QString& nome, int n)
{
    if (n <= 1)
        return {nome};
    QStringList r;
    for (int i = 1; i <= n; ++i)
        r << QStringLiteral("%1 %2").arg(nome).arg(i);
    return r;
}

// sql must take one parameter and select the name first and the document second. ok must not be
// null; on failure the list is empty, not partial.
QStringList nomesComDocumento(const QString& sql, qint64 id, bool* ok)
{
    QStringList r;
    for (const QSqlRecord& l : Sql::linhas(sql, {id}, ok)) {
        const QString doc = l.value(1).toString();
        // Both texts go in a single arg call, so a "%2" inside a name is not taken for a place to
        // fill.
        r << (doc.isEmpty() ? l.value(0).toString()
                            : QStringLiteral("%1 (%2)").arg(l.value(0).toString(), doc));
    }
    return *ok ? r : QStringList();
}

// Hands the rows to linha instead of gathering them in a list. Nothing here undoes what linha has
// already done when the reading fails, so the caller should drop its partial result on false. oque
// names what was being read, for the message.
bool percorrer(const QString& sql, qint64 id, const QString& oque,
    const std::function<void(const QSqlQuery&)>& linha, QString* erro)
{
    QString e;
    if (Sql::percorrerPreparado(sql, {id}, linha, &e))
        return true;
    if (erro)
        *erro = QStringLiteral("Não consegui ler %1: %2").arg(oque, e);
    return false;
}

} // namespace Vistorias
