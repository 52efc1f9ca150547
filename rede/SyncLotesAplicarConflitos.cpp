/*
 * Settles what happens when a row from another computer's batch meets data already here. The
 * change log (sync_mudancas with sync_lotes_enviados) tells which local changes are unsent or
 * numbered around the batch, and that decides which side stays. aplicarAtualizacao handles changes
 * to a row that exists, column by column; aplicarMudanca handles an incoming row whose unique
 * values may be taken, using the index lists read from SQLite. Both put notices for the user in
 * avisos and return false only when a statement failed, which stops the batch.
 */
#include "SyncLotes.h"
#include "SyncLotesAplicarInterno.h"

#include "DbLocal.h"
#include "LinhaCapturada.h"
#include "Sql.h"

#include <QDateTime>
#include <QDebug>
#include <QHash>
#include <QSqlDatabase>
#include <QUuid>
#include <algorithm>

// As regras de conflito de um lote que se aplica: o que está pendente aqui, o
// que foi alterado depois, a alteração de um registro que já existe e os
// choques de valor único.
namespace SyncLotes {

namespace {

// Year first and fixed width, so comparing these texts in SQL gives the same order as comparing
// the times.
const QString kFormatoData = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// O erro de uma leitura das mudanças daqui, dito para quem vê o lote parado.
void naoLeuAsMudancas(const QString& tabela, const QString& chave, QString* erro)
{
    *erro = QStringLiteral("Não consegui ler as alterações feitas aqui em %1 %2: %3")
                .arg(nomeDaTabela(tabela), chave, *erro);
    qWarning().noquote() << "[SyncLotes]" << *erro;
}

} // namespace

// Names the columns with a local change that is not numbered yet or comes after seq, with "*"
// standing for a whole row created here. A change counts while it has no batch, while its batch
// still has seq 0, or when its batch number is above seq: for seq 12, a change in batch 13 counts
// and one in batch 11 does not. A failed read returns an empty set with *ok false, so check ok
// before reading the set as "nothing pending". erro must not be null, because naoLeuAsMudancas
// reads and rewrites it.
QSet<QString> pendenteLocal(
    const QString& tabela, const QString& chave, qint64 seq, bool* ok, QString* erro)
{
    QSet<QString> r;
    QSqlQuery local;
    // json(?) gives the key in SQLite's minified form, so spacing in chave does not stop it from
    // matching the stored text.
    QSqlQuery* q = rodar(QStringLiteral("SELECT operacao, mudaram FROM sync_mudancas WHERE tabela "
                                        "= ? AND chave = json(?) AND (lote_id = '' OR lote_id IN "
                                        "(SELECT lote_id FROM sync_lotes_enviados WHERE seq = 0 "
                                        "OR seq > ?))"),
        {tabela, chave, seq}, local, ok, erro);
    if (!*ok) {
        naoLeuAsMudancas(tabela, chave, erro);
        return r;
    }
    while (q->next()) {
        if (q->value(0).toString() == QLatin1String("i")) {
            r.insert(QStringLiteral("*"));
            continue;
        }
        // "nome,login" gives two entries. Skipping empty parts keeps an empty mudaram from adding
        // a nameless column to the set.
        const QStringList nomes
            = q->value(1).toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString& n : nomes)
            r.insert(n);
    }
    q->finish();
    return r;
}

// Covers the numbers that pendenteLocal leaves out: changes to coluna already numbered, below seq,
// but later than base. With base 10 and seq 15 it looks at batches 11 to 14. A negative base means
// there is no number to start from, so changes of the last 900 seconds count instead. erro must
// not be null.
bool alteradoDepois(const QString& tabela, const QString& chave, const QString& coluna, qint64 base,
    qint64 seq, bool* ok, QString* erro)
{
    const bool comBase = base >= 0;
    // Each form of extra brings one placeholder, so valorExtra must stay fourth in the bound
    // values, right after seq. In the LIKE, both the list and the name are wrapped in commas to
    // match whole names: ",nome,login," contains ",login,", while ",nome,login2," does not.
    const QString extra
        = comBase ? QStringLiteral("l.seq > ?") : QStringLiteral("m.criada_em >= ?");
    // criada_em vem do SQLite, pela hora do sistema: a comparação também.
    const QVariant valorExtra = comBase
        ? QVariant(base)
        : QVariant(QDateTime::currentDateTime().addSecs(-900).toString(kFormatoData));
    // Uma inclusão feita aqui ("*") pôs todas as colunas: o mesmo registro criado
    // nos dois (uma foto, pelo conteúdo) perde aqui os valores de cada uma.
    const bool achou = existeLinha(
        QStringLiteral("SELECT 1 FROM sync_mudancas m JOIN sync_lotes_enviados l ON l.lote_id = "
                       "m.lote_id WHERE m.tabela = ? AND m.chave = json(?) AND l.seq > 0 AND "
                       "l.seq < ? AND %1 AND (m.mudaram = '*' OR (',' || m.mudaram || ',') LIKE "
                       "?) LIMIT 1")
            .arg(extra),
        {tabela, chave, seq, valorExtra, QStringLiteral("%,") + coluna + QStringLiteral(",%")}, ok,
        erro);
    if (!*ok)
        naoLeuAsMudancas(tabela, chave, erro);
    return achou;
}

// Asks about the row as a whole: is there an update made here, in whichever column, that is still
// pending for seq or numbered between base and seq? The LEFT JOIN matters because a change without
// a batch has no row in sync_lotes_enviados and an inner join would drop it. erro must not be
// null.
bool alteracoesPerdidas(
    const QString& tabela, const QString& chave, qint64 base, qint64 seq, bool* ok, QString* erro)
{
    // With no base, b equals seq and the last clause asks for a number both below and above seq,
    // which matches nothing, so only pending updates count. With base 10 and seq 15, batches 11 to
    // 14 count as well.
    const qint64 b = base < 0 ? seq : base;
    const bool achou = existeLinha(
        QStringLiteral("SELECT 1 FROM sync_mudancas m LEFT JOIN sync_lotes_enviados l ON "
                       "l.lote_id = m.lote_id WHERE m.tabela = ? AND m.chave = json(?) AND "
                       "m.operacao = 'u' AND (m.lote_id = '' OR l.seq = 0 OR l.seq > ? OR (l.seq "
                       "< ? AND l.seq > ?)) LIMIT 1"),
        {tabela, chave, seq, seq, b}, ok, erro);
    if (!*ok)
        naoLeuAsMudancas(tabela, chave, erro);
    return achou;
}

namespace {

// The values go in through a single arg call, so a "%1" typed inside a login stays as text and is
// not filled in again.
QString m4(
    const QString& titulo, const QString& valor, const QString& remetente, const QString& novo)
{
    return QStringLiteral("%1 — %2: \"%3\" também foi usado no %4, que sincronizou antes. Aqui "
                          "passou a \"%5\" (vale para todos os computadores); troque, se precisar.")
        .arg(titulo, nomeDaColuna(QStringLiteral("login")), valor, remetente, novo);
}

} // namespace

// Writes the columns of c over an existing row, leaving out keys, columns this table lacks and
// those in pendentes. True means that the batch can go on, not that the row changed: a clash that
// cannot be freed leaves the row as it was and only adds a notice. False means a failed statement,
// with its text in erro if one was given. condicao with valores must select the same row that
// chaveTexto names, since the first is used on the table and the second on the change log.
bool aplicarAtualizacao(const QString& tabela, const InfoTabela& info, const QJsonObject& c,
    const QString& condicao, const QVariantList& valores, const QString& chaveTexto, qint64 base,
    qint64 seq, const QSet<QString>& pendentes, const QString& remetente, QStringList& avisos,
    QString* erro)
{
    const QString titulo = tituloDoRegistro(tabela, info, condicao, valores);
    QStringList mantidas, escritas, sets;
    QVariantList valoresSet, novosMantidos;
    for (auto it = c.begin(); it != c.end(); ++it) {
        if (!info.colunas.contains(it.key()) || info.chaves.contains(it.key()))
            continue;
        if (pendentes.contains(it.key())) {
            mantidas << it.key();
            novosMantidos << LinhaCapturada::valor(it.value());
        } else {
            sets << it.key() + QStringLiteral(" = ?");
            valoresSet << LinhaCapturada::valor(it.value());
            escritas << it.key();
        }
    }
    QVariantList atuais;
    // This order is what the indexes below rely on: written columns first, kept ones after. With
    // two written and one kept, atuais holds the kept one at position 2.
    const QStringList lidas = escritas + mantidas;
    if (!lidas.isEmpty()) {
        QSqlQuery local;
        bool ok = false;
        QSqlQuery* q = rodar(QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                                 .arg(lidas.join(QLatin1String(", ")), tabela, condicao),
            valores, local, &ok);
        if (ok && q->next())
            for (int i = 0; i < lidas.size(); ++i)
                atuais << q->value(i);
        q->finish();
    }
    // If the read failed or found no row, atuais is empty and each lookup gives a null value,
    // which is compared and shown as empty.
    auto atual = [&](int i) { return i < atuais.size() ? atuais.at(i) : QVariant(); };
    for (int i = 0; i < mantidas.size(); ++i) {
        const QVariant aqui = atual(int(escritas.size()) + i);
        // When both sides hold the same text nothing was discarded, so there is no notice.
        // Comparing as text also makes the number 5 equal to "5".
        if (textoPlano(novosMantidos.at(i)) != textoPlano(aqui))
            avisos << QStringLiteral("%1 — %2: ficou o seu \"%3\"; o \"%4\" posto no %5 foi "
                                     "descartado (as duas alterações foram feitas sem uma ver a "
                                     "outra).")
                          .arg(titulo, nomeDaColuna(mantidas.at(i)),
                              textoDoValorDaColuna(mantidas.at(i), aqui),
                              textoDoValorDaColuna(mantidas.at(i), novosMantidos.at(i)), remetente);
    }
    // With no column left to write, the UPDATE would have an empty SET, which SQLite rejects.
    if (sets.isEmpty())
        return true;
    // A replaced value is reported only if it was changed here after base; an ordinary update from
    // the other computer goes in without a notice. The old values come from atuais, read before
    // the UPDATE replaces them.
    for (int i = 0; i < escritas.size(); ++i) {
        if (textoPlano(valoresSet.at(i)) == textoPlano(atual(i)))
            continue;
        bool lido = false;
        // alteradoDepois writes its error without testing the pointer, and erro may be null here,
        // so a local text stands in between.
        QString falha;
        const bool depois
            = alteradoDepois(tabela, chaveTexto, escritas.at(i), base, seq, &lido, &falha);
        if (!lido) {
            if (erro)
                *erro = falha;
            return false;
        }
        if (depois)
            avisos << QStringLiteral("%1 — %2: o seu \"%3\" foi trocado por \"%4\" (alterado "
                                     "também no %5, que sincronizou depois).")
                          .arg(titulo, nomeDaColuna(escritas.at(i)),
                              textoDoValorDaColuna(escritas.at(i), atual(i)),
                              textoDoValorDaColuna(escritas.at(i), valoresSet.at(i)), remetente);
    }
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                            .arg(tabela, sets.join(QLatin1String(", ")), condicao);
    // The same statement runs again if a login is freed below. The SET values come before those of
    // condicao, following the order of the placeholders. texto is written only when the statement
    // fails.
    auto atualizar = [&](QString* texto) {
        QSqlQuery local;
        bool ok = false;
        rodar(sql, valoresSet + valores, local, &ok, texto)->finish();
        return ok;
    };
    QString texto;
    if (atualizar(&texto))
        return true;
    // SQLite names the broken constraint in its message. Only a UNIQUE clash can be settled below;
    // another failure stops the batch.
    if (!texto.contains(QLatin1String("UNIQUE"))) {
        if (erro)
            *erro = texto;
        return false;
    }

    // Choque de valor único na alteração.
    bool liberou = false;
    // login is the one column where a clash is settled by renaming the other row. A clash in
    // another column goes on to the notices at the end.
    for (int i = 0; i < escritas.size(); ++i) {
        if (escritas.at(i) != QLatin1String("login"))
            continue;
        const QString v = textoPlano(valoresSet.at(i));
        if (v.isEmpty() || info.chaves.isEmpty())
            continue;
        QSqlQuery local;
        bool ok = false;
        QString falhaDoOutro;
        // NOT (condicao) leaves out the row being updated, so a result is another row using the
        // login. v is bound first because its placeholder comes first.
        QSqlQuery* q = rodar(QStringLiteral("SELECT %1 FROM %2 WHERE login = ? AND NOT (%3)")
                                 .arg(info.chaves.join(QLatin1String(", ")), tabela, condicao),
            QVariantList{v} + valores, local, &ok, &falhaDoOutro);
        // Sem saber quem usa o login, o lote para: volta na próxima passada.
        if (!ok) {
            if (erro)
                *erro = falhaDoOutro;
            return false;
        }
        if (!q->next()) {
            q->finish();
            continue;
        }
        // The key is copied out before finish, and the query is finished before pendenteLocal and
        // the others run statements of their own.
        const ChaveLocal outro = chaveDaLinha(info.chaves, *q);
        q->finish();
        bool lido = false;
        QString falha;
        const QSet<QString> qq = pendenteLocal(tabela, outro.texto, seq, &lido, &falha);
        if (!lido) {
            if (erro)
                *erro = falha;
            return false;
        }
        // The other row gives way only if it was created here or had its login changed here and
        // that is still pending for seq. Otherwise its login stays and the clash becomes a notice.
        if (qq.contains(QStringLiteral("*")) || qq.contains(QStringLiteral("login"))) {
            const QString novo = valorLivre(tabela, QStringLiteral("login"), v);
            const QString tituloOutro
                = tituloDoRegistro(tabela, info, outro.condicao, outro.valores);
            if (atualizarCampo(
                    tabela, outro.condicao, outro.valores, QStringLiteral("login"), novo)) {
                avisos << m4(tituloOutro, textoDoValor(v), remetente, novo);
                liberou = true;
            }
        }
    }
    // If the second try fails, texto holds its error; without a second try it still holds the
    // first one. The test below therefore looks at the latest failure.
    if (liberou) {
        if (atualizar(&texto))
            return true;
    }
    if (!texto.contains(QLatin1String("UNIQUE"))) {
        if (erro)
            *erro = texto;
        return false;
    }
    QStringList rotulos;
    for (const QString& e : escritas)
        rotulos << nomeDaColuna(e);
    // all_of would be true for an empty list, but escritas has at least one column here, since
    // sets was tested above.
    const bool soLogin = std::all_of(escritas.cbegin(), escritas.cend(),
        [](const QString& e) { return e == QLatin1String("login"); });
    if (soLogin)
        avisos << QStringLiteral("%1 — %2: o %3 também usou um valor que já é usado aqui; lá ele "
                                 "vai ganhar \" (2)\".")
                      .arg(titulo, rotulos.join(QLatin1String(", ")), remetente);
    else
        avisos << QStringLiteral("%1: a alteração feita no %2 (%3) NÃO foi aplicada aqui, porque "
                                 "o valor já é usado em outro registro deste computador. Confira "
                                 "e corrija nos dois computadores.")
                      .arg(titulo, remetente, rotulos.join(QLatin1String(", ")));
    // SQLite undoes the whole failed UPDATE, so columns without a clash were not written either.
    // The batch goes on with only the notice.
    return true;
}

// Makes room for linha, one unique index at a time, without inserting it. A login clash is settled
// by renaming: the row here if its login is pending, otherwise the incoming one, by editing linha.
// For other indexes, a row created here and still pending is deleted, while another row stays and
// refuses the incoming one. *resolvida ends true only if something was settled and nothing
// refused: one deletion plus one refusal gives false. False is returned when a read fails. erro
// must not be null, as pendenteLocal writes to it.
bool aplicarMudanca(const QString& tabela, const InfoTabela& info, QJsonObject& linha, qint64 seq,
    const QString& remetente, QStringList& avisos, bool* resolvida, QString* erro)
{
    *resolvida = false;
    bool recusou = false, resolveu = false;
    bool lidos = false;
    const QList<QStringList> indices = indicesUnicos(tabela, &lidos, erro);
    if (!lidos)
        return false;
    for (const QStringList& indice : indices) {
        QStringList condicoes;
        QVariantList valores;
        bool pular = false;
        for (const QString& coluna : indice) {
            const QVariant v = LinhaCapturada::valor(linha.value(coluna));
            const QString texto = v.toString();
            // NULLs may repeat in a SQLite unique index, and empty text and "0" are treated here
            // as no value too. One such column is enough to skip the index.
            if (v.isNull() || texto.isEmpty() || texto == QLatin1String("0"))
                pular = true;
            condicoes << coluna + QStringLiteral(" = ?");
            valores << v;
        }
        if (pular || info.chaves.isEmpty())
            continue;
        QSqlQuery local;
        bool ok = false;
        QSqlQuery* q = rodar(QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                                 .arg(info.chaves.join(QLatin1String(", ")), tabela,
                                     condicoes.join(QLatin1String(" AND "))),
            valores, local, &ok, erro);
        // Sem saber quem já usa o valor, a linha não entra nem sai: o lote para.
        if (!ok)
            return false;
        // The keys are all copied before the loop, because its body runs other statements and may
        // rename or delete rows of this same table.
        QList<ChaveLocal> achadas;
        while (q->next())
            achadas << chaveDaLinha(info.chaves, *q);
        q->finish();
        // The rename applies only to an index on login alone. An index that joins login to another
        // column follows the rule for the other indexes.
        const bool ehLogin = indice.size() == 1 && indice.first() == QLatin1String("login");
        for (const ChaveLocal& achada : achadas) {
            const QString titulo = tituloDoRegistro(tabela, info, achada.condicao, achada.valores);
            bool lido = false;
            const QSet<QString> p = pendenteLocal(tabela, achada.texto, seq, &lido, erro);
            if (!lido)
                return false;
            if (ehLogin) {
                const QString v = valores.first().toString();
                const QString novo = valorLivre(tabela, QStringLiteral("login"), v);
                if (p.contains(QStringLiteral("*")) || p.contains(QStringLiteral("login"))) {
                    if (atualizarCampo(tabela, achada.condicao, achada.valores,
                            QStringLiteral("login"), novo)) {
                        avisos << m4(titulo, textoDoValor(v), remetente, novo);
                        resolveu = true;
                    }
                } else {
                    // linha belongs to the caller, so the new login is visible after the return,
                    // and indexes checked later in this loop read it too.
                    linha.insert(QStringLiteral("login"), novo);
                    avisos << QStringLiteral("%1 — %2: o %3 também usou \"%4\"; o de lá ficou "
                                             "\"%5\".")
                                  .arg(nomeDaTabela(tabela), nomeDaColuna(QStringLiteral("login")),
                                      remetente, textoDoValor(v), novo);
                    resolveu = true;
                }
                continue;
            }
            if (p.contains(QStringLiteral("*"))) {
                QSqlQuery apaga;
                bool apagou = false;
                // Only a delete that ran counts as settled and is told to the user.
                rodar(QStringLiteral("DELETE FROM %1 WHERE %2").arg(tabela, achada.condicao),
                    achada.valores, apaga, &apagou)
                    ->finish();
                if (apagou) {
                    avisos << QStringLiteral("%1: foi criado também no %2, que sincronizou antes. "
                                             "Ficou o de lá e o daqui foi descartado: confira se "
                                             "faltou alguma informação.")
                                  .arg(titulo, remetente);
                    resolveu = true;
                }
            } else {
                avisos << QStringLiteral("%1: o %2 criou o mesmo registro sem ver o daqui. Ficou "
                                         "o daqui e o de lá foi descartado.")
                              .arg(titulo, remetente);
                recusou = true;
            }
        }
    }
    *resolvida = !recusou && resolveu;
    return true;
}

// Changes one column of a local row with the capture on for just this statement. It leaves the
// capture off whatever its state was before, so it suits callers that run with it off. The result
// says that the UPDATE ran, not that a row matched.
bool atualizarCampo(const QString& tabela, const QString& condicao, const QVariantList& valores,
    const QString& coluna, const QString& valor)
{
    DbLocal::ligarCaptura(true);
    QSqlQuery local;
    bool ok = false;
    rodar(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3").arg(tabela, coluna, condicao),
        QVariantList{valor} + valores, local, &ok)
        ->finish();
    // Reached on failure as well, since nothing returns between the two calls.
    DbLocal::ligarCaptura(false);
    return ok;
}

// Finds a variant of valor that no row of the table uses, trying " (2)" up to " (999)": with "ana"
// and "ana (2)" taken, it returns "ana (3)". The bare value is not tried, as callers come here
// when it is already in use.
QString valorLivre(const QString& tabela, const QString& coluna, const QString& valor)
{
    const QString sql = QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(tabela, coluna);
    for (int n = 2; n <= 999; ++n) {
        const QString candidato = QStringLiteral("%1 (%2)").arg(valor).arg(n);
        QSqlQuery local;
        bool ok = false;
        QSqlQuery* q = rodar(sql, {candidato}, local, &ok);
        const bool achou = ok && q->next();
        q->finish();
        // A failed query is not read as a free name; the loop just moves to the next number.
        if (ok && !achou)
            return candidato;
    }
    // After 998 tries without a free name, eight hexadecimal digits of a random UUID make a repeat
    // very unlikely. This form is returned without a query.
    return valor + QStringLiteral(" (") + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8)
        + QStringLiteral(")");
}

namespace {

// Index lists by table, kept for the life of the program until esquecerIndicesUnicos clears them.
// A change of schema needs that call, or indicesUnicos goes on returning the old columns.
QHash<QString, QList<QStringList>>& indicesLidos()
{
    static QHash<QString, QList<QStringList>> mapa;
    return mapa;
}

} // namespace

void esquecerIndicesUnicos()
{
    indicesLidos().clear();
}

QList<QStringList> indicesUnicos(const QString& tabela, bool* ok, QString* erro)
{
    auto it = indicesLidos().constFind(tabela);
    if (it != indicesLidos().constEnd()) {
        *ok = true;
        return it.value();
    }
    const auto falhou = [&](const QString& falha) {
        *ok = false;
        if (erro)
            *erro = QStringLiteral("Não foi possível ler os índices únicos da tabela %1: %2")
                        .arg(tabela, falha);
        return QList<QStringList>();
    };
    QList<QStringList> indices;
    QSqlQuery q(QSqlDatabase::database());
    QStringList nomes;
    QString falha;
    if (!Sql::executar(q, QStringLiteral("PRAGMA index_list(%1)").arg(tabela), {}, &falha))
        return falhou(falha);
    // In index_list, column 1 is the index name, column 2 is 1 when it is unique, and column 3 is
    // its origin, "pk" for a primary key. The names are gathered first because q is reused for
    // index_info.
    while (q.next())
        if (q.value(2).toInt() == 1 && q.value(3).toString() != QLatin1String("pk"))
            nomes << q.value(1).toString();
    for (const QString& nome : nomes) {
        QStringList colunas;
        // Nomes de índice vêm do próprio esquema; entre aspas por causa dos automáticos.
        QString citado = nome;
        // Inside a quoted SQLite name, a double quote is written twice.
        citado.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        if (!Sql::executar(q, QStringLiteral("PRAGMA index_info(\"%1\")").arg(citado), {}, &falha))
            return falhou(falha);
        while (q.next())
            colunas << q.value(2).toString();
        if (!colunas.isEmpty())
            indices << colunas;
    }
    *ok = true;
    indicesLidos().insert(tabela, indices);
    return indices;
}

} // namespace SyncLotes
