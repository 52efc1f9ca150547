/*
 * Applies one received batch to the local database in a single transaction, so its rows and the
 * mark that it was applied go in together or not at all. The cases that touch no rows (unknown
 * format, our own batch, a repeated one) are settled first; then the changes are walked in order,
 * each one skipped or turned into a delete, an update or an insert. Warnings, inserted rows,
 * deleted records and photo files pile up on the way: the closing checks use the rows and records,
 * while warnings and file removals wait for the COMMIT. When a DeixarRodar is given, parsing,
 * checkpoint and release run in other threads while this one serves the window.
 */
#include "SyncLotes.h"
#include "SyncLotesAplicarInterno.h"

#include "Atividades.h"
#include "DbLocal.h"
#include "LinhaCapturada.h"
#include "Sql.h"
#include "SyncArquivos.h"
#include "Transacao.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <chrono>
#include <future>
#include <memory>

// A aplicação de um lote recebido: cada mudança na ordem do lote, numa
// transação; as regras de conflito estão em SyncLotesAplicarConflitos.cpp.
namespace SyncLotes {

namespace {

std::function<void(const QString&)>& parada()
{
    static std::function<void(const QString&)> p;
    return p;
}

void parar(const QString& passo)
{
    if (parada())
        parada()(passo);
}

// Holds the warnings of committed batches until tomarAvisos takes them. A batch in progress keeps
// its own local list, so one that is rolled back leaves nothing here.
QStringList& avisosPendentes()
{
    static QStringList l;
    return l;
}

QString rotuloRemetente(const QJsonObject& lote)
{
    const QString nome = lote.value(QStringLiteral("nome")).toString();
    if (!nome.isEmpty())
        return QStringLiteral("computador \"%1\"").arg(nome);
    return QStringLiteral("computador %1")
        .arg(lote.value(QStringLiteral("computador")).toVariant().toLongLong());
}

// Espera o trabalho de outra thread com a janela rodando.
template <typename T> T esperarRodando(std::future<T>& feito, const DeixarRodar& deixarRodar)
{
    // Wakes at least every 5 ms to give the window its turn. The callback is called without a
    // test, so callers must have checked that it isn't empty. get() consumes the future, which
    // can't be waited on again.
    while (feito.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        deixarRodar();
    return feito.get();
}

// O JSON do lote. Um lote grande leva dezenas de ms para ser lido: com quem
// rode, ele é lido noutra thread (nada do banco) e a janela segue.
QJsonObject lerLote(const QByteArray& json, const DeixarRodar& deixarRodar)
{
    // Bytes that aren't valid JSON come out as an empty object, with no error here; aplicar then
    // refuses it because "formato" is missing.
    if (!deixarRodar)
        return QJsonDocument::fromJson(json).object();
    // json is captured by reference, which holds because this function doesn't return until the
    // other thread has finished reading it.
    auto lido = std::async(
        std::launch::async, [&json] { return QJsonDocument::fromJson(json).object(); });
    return esperarRodando(lido, deixarRodar);
}

// O lote lido e as linhas que saíram dele. Num lote grande, soltar tudo leva
// dezenas de ms: com quem rode, isso acontece noutra thread (nada aqui aponta
// mais para elas).
struct Pesados
{
    QJsonObject lote;
    QJsonArray mudancas;
    QList<Incluida> incluidas;
};

void soltar(std::unique_ptr<Pesados> pesados, const DeixarRodar& deixarRodar)
{
    // With no callback, the pointer received by value frees the batch right here, in the caller's
    // thread.
    if (!deixarRodar)
        return;
    auto solto = std::async(std::launch::async, [p = std::move(pesados)]() mutable { p.reset(); });
    esperarRodando(solto, deixarRodar);
}

// O checkpoint do WAL (as páginas do lote copiadas para o banco, com fsync)
// numa conexão própria, noutra thread, com a janela rodando. PASSIVE: não
// espera nem trava quem lê ou grava. Se não der, o próximo COMMIT o faz.
void checkpointAParte(const DeixarRodar& deixarRodar)
{
    const QString arquivo = QSqlDatabase::database().databaseName();
    // The file name is read before the thread starts and copied into it, because a QSqlDatabase
    // connection belongs to the thread that opened it. The error comes back as text, empty when it
    // worked.
    auto feito = std::async(std::launch::async, [arquivo] {
        const QString nome = QStringLiteral("vindara_sync_checkpoint");
        QString erro;
        {
            // The inner block makes the query and the connection handle go away before
            // removeDatabase, which needs nobody still using the connection.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
            db.setDatabaseName(arquivo);
            if (!db.open()) {
                erro = Sql::textoDoErro(db.lastError().text());
            } else {
                QSqlQuery q(db);
                if (!q.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)")))
                    erro = Sql::textoDoErro(q);
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(nome);
        return erro;
    });
    if (const QString erro = esperarRodando(feito, deixarRodar); !erro.isEmpty())
        qWarning().noquote() << "[SyncLotes] checkpoint depois do lote:" << erro;
}

// O COMMIT de um lote grande faria ali mesmo o checkpoint automático, na thread
// da janela: com quem rode, ele fica desligado no COMMIT e vai para outra thread.
bool confirmar(Transacao& t, const DeixarRodar& deixarRodar)
{
    if (!deixarRodar)
        return t.confirmar();
    bool lido = false;
    QString erro;
    // The current limit is read first so it can be put back exactly. If it can't be read, the
    // automatic checkpoint isn't turned off, since there would be no value to restore; the COMMIT
    // then goes ahead with it on.
    const QVariant antes
        = Sql::valor(QStringLiteral("PRAGMA wal_autocheckpoint"), {}, &lido, &erro);
    const bool desligou
        = lido && Sql::executar(QStringLiteral("PRAGMA wal_autocheckpoint = 0"), {}, &erro);
    if (!desligou)
        qWarning().noquote() << "[SyncLotes] checkpoint automático ficou ligado:" << erro;
    const bool ok = t.confirmar();
    if (desligou) {
        if (!Sql::executar(
                QStringLiteral("PRAGMA wal_autocheckpoint = %1").arg(antes.toInt()), {}, &erro))
            qWarning().noquote() << "[SyncLotes] checkpoint automático não voltou:" << erro;
        if (ok)
            checkpointAParte(deixarRodar);
    }
    return ok;
}

} // namespace

// An empty function turns the stops off, since parar tests it before calling.
void definirParada(std::function<void(const QString& passo)> p)
{
    parada() = std::move(p);
}

// Swapping with an empty list hands over the warnings and clears the pending ones in one step, so
// none is shown twice.
QStringList tomarAvisos()
{
    QStringList l;
    l.swap(avisosPendentes());
    return l;
}

// Builds the INSERT from the row's own keys, leaving out the columns this database doesn't have:
// {id: 5, nome: "Ana", cor: "azul"} where cor is unknown here becomes (id, nome) VALUES (?, ?).
// Column names go into the SQL text only after being found in the schema; values are bound. On
// failure `erro` carries the database text, in which aplicar looks for "UNIQUE".
bool inserirLinha(
    const QString& tabela, const InfoTabela& info, const QJsonObject& linha, QString* erro)
{
    QStringList colunas, marcas;
    QVariantList valores;
    for (auto it = linha.begin(); it != linha.end(); ++it) {
        if (!info.colunas.contains(it.key()))
            continue;
        colunas << it.key();
        marcas << QStringLiteral("?");
        valores << LinhaCapturada::valor(it.value());
    }
    QSqlQuery local;
    bool ok = false;
    QString texto;
    QSqlQuery* q = rodar(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(tabela, colunas.join(QLatin1String(", ")), marcas.join(QLatin1String(", "))),
        valores, local, &ok, &texto);
    q->finish();
    if (!ok && erro)
        *erro = texto;
    return ok;
}

namespace {

// Uma linha que o outro computador apagou, com a condição da chave dela aqui.
struct Apagamento
{
    // The references point at variables of the current turn of the loop in aplicar, so this is
    // used at once and never stored. `base` is -1 when the change brought none, and `aqui` says
    // whether the row exists here.
    const QString& tabela;
    const InfoTabela& info;
    const QJsonObject& k;
    const QString& condicao;
    const QVariantList& valores;
    const QString& chaveTexto;
    qint64 base;
    bool aqui;
};

// Apaga a linha daqui: as alterações feitas aqui nela viram aviso, o que
// tinha id fica anotado para conferir as ligações e os arquivos dela saem
// depois do COMMIT.
bool aplicarApagamento(const Apagamento& m, qint64 seq, const QString& remetente,
    QStringList& avisos, QList<Apagado>& apagados, QStringList& arquivosApagados, QString* erro)
{
    const QString& tabela = m.tabela;
    const InfoTabela& info = m.info;
    const QJsonObject& k = m.k;
    const QString& condicao = m.condicao;
    const QVariantList& valores = m.valores;
    if (m.aqui) {
        // The title has to be read before the DELETE; afterwards there is no row left to take the
        // name from.
        const QString titulo = tituloDoRegistro(tabela, info, condicao, valores);
        bool lido = false;
        QString falha;
        const bool perdidas = alteracoesPerdidas(tabela, m.chaveTexto, m.base, seq, &lido, &falha);
        if (!lido) {
            if (erro)
                *erro = falha;
            return false;
        }
        if (perdidas)
            avisos << QStringLiteral("%1: foi apagado no %2; as alterações feitas aqui "
                                     "nele se perderam (apagar vale mais que alterar).")
                          .arg(titulo, remetente);
        // Notes the record for conferirLigacoes. A key of just id goes in alone; a key of two goes
        // in only if referencias() lists its other column, so {id: 3, id_vistoria: 8} of
        // vistoria_fotos is noted with id_vistoria = 8. The break matters because two references
        // (foto_entrada and foto_saida) match that same photo, and it would be noted twice.
        if (k.contains(QStringLiteral("id"))) {
            const QVariant id = LinhaCapturada::valor(k.value(QStringLiteral("id")));
            if (k.size() == 1)
                apagados.append({tabela, id, titulo, {}, {}});
            else
                for (const Referencia& r : referencias())
                    if (r.pai == tabela && !r.junto.isEmpty() && k.size() == 2
                        && k.contains(r.junto)) {
                        apagados.append(
                            {tabela, id, titulo, r.junto, LinhaCapturada::valor(k.value(r.junto))});
                        break;
                    }
        }
    }
    // Runs even when the row isn't here: the DELETE then matches nothing, and the files are still
    // looked up by the key.
    QSqlQuery local;
    bool ok = false;
    QString texto;
    rodar(QStringLiteral("DELETE FROM %1 WHERE %2").arg(tabela, condicao), valores, local, &ok,
        &texto)
        ->finish();
    if (!ok) {
        if (erro)
            *erro = texto;
        return false;
    }
    arquivosApagados << SyncArquivos::arquivosDoRegistro(tabela, k);
    return true;
}

} // namespace

void deixarAJanelaRodar()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
}

bool aplicar(const QByteArray& json, qint64 seq, QString* erro, bool comoDeOutro,
    const DeixarRodar& deixarRodar)
{
    auto pesados = std::make_unique<Pesados>();
    pesados->lote = lerLote(json, deixarRodar);
    const QJsonObject& lote = pesados->lote;
    // isDouble is tested as well because the text "1" would also convert to 1; only a JSON number
    // is accepted.
    if (lote.value(QStringLiteral("formato")).toVariant().toLongLong() != 1
        || !lote.value(QStringLiteral("formato")).isDouble()) {
        if (erro)
            *erro = QStringLiteral("lote em formato desconhecido (atualize o Vindara)");
        return false;
    }
    bool numeroLido = false;
    QString erroNumero;
    const qint64 eu = DbLocal::computador(&numeroLido, &erroNumero);
    if (!numeroLido) {
        if (erro)
            *erro = erroNumero;
        return false;
    }
    // Our own batch coming back: its changes are already here, so only the number moves forward.
    // With comoDeOutro it goes on and is applied like any other.
    if (!comoDeOutro && lote.value(QStringLiteral("computador")).toVariant().toLongLong() == eu) {
        gravarUltimaSeq(seq);
        return true;
    }
    const QString remetente = rotuloRemetente(lote);
    const qint64 deQuem = lote.value(QStringLiteral("computador")).toVariant().toLongLong();
    const QString loteId = lote.value(QStringLiteral("lote_id")).toString();
    if (loteJaAplicado(deQuem, loteId)) {
        qWarning().noquote() << "[SyncLotes] lote" << loteId << "do" << remetente
                             << "já aplicado; repetido com o número" << seq << "e ignorado";
        gravarUltimaSeq(seq);
        return true;
    }

    // Sem saber se a captura estava ligada, ela poderia ficar desligada depois
    // do lote, e o que se grava aqui não sairia para os outros.
    bool capturaLida = false;
    QString erroCaptura;
    const bool capturaAntes = DbLocal::capturaLigada(&capturaLida, &erroCaptura);
    if (!capturaLida) {
        if (erro)
            *erro = erroCaptura;
        return false;
    }
    QSqlDatabase db = QSqlDatabase::database();
    // From here on every failure must leave through `falhar`; the plain returns above are for when
    // nothing has been changed yet.
    Transacao t(db);
    if (!t.aberta()) {
        if (erro)
            *erro = t.erro();
        return false;
    }
    CacheDoLote cacheDoLote;
    const VezDaJanela vezDaJanela(deixarRodar);
    QStringList avisos;
    QList<Incluida>& incluidas = pesados->incluidas;
    QList<Apagado> apagados;
    // Os arquivos das fotos apagadas: saem só depois do COMMIT.
    QStringList arquivosApagados;
    bool lidas = false;
    QString falhaLida;
    QHash<qint64, qint64> mescladas = cotasMescladas(&lidas, &falhaLida);

    // The single way out on failure: empties the cache before undoing the transaction, then gives
    // capture its former state back and resumes Atividades. It returns false so callers can write
    // `return falhar(...)`. It also serves the failure just below, before capture is turned off,
    // where restoring it changes nothing.
    auto falhar = [&](const QString& texto) {
        CacheDoLote::esvaziar();
        t.desfazer();
        DbLocal::ligarCaptura(capturaAntes);
        Atividades::pausar(false);
        if (erro)
            *erro = texto;
        return false;
    };

    if (!lidas)
        return falhar(falhaLida);
    // With capture on, the rows written below would be recorded as changes made here and sent out
    // again to the others.
    DbLocal::ligarCaptura(false);
    Atividades::pausar(true);

    const QStringList& sincronizadas = DbLocal::tabelasSincronizadas();
    pesados->mudancas = lote.value(QStringLiteral("mudancas")).toArray();
    const QJsonArray& mudancas = pesados->mudancas;
    for (const QJsonValue& valor : mudancas) {
        VezDaJanela::ceder();
        parar(QStringLiteral("mudanca"));
        const QJsonObject m = valor.toObject();
        const QString tabela = m.value(QStringLiteral("t")).toString();
        const QString o = m.value(QStringLiteral("o")).toString();
        // -1 stands for a change that came without a base number, keeping it apart from a real 0.
        const qint64 base = m.contains(QStringLiteral("b"))
            ? m.value(QStringLiteral("b")).toVariant().toLongLong()
            : -1;
        // The table name is put straight into the SQL text, so only names from our own list get
        // through; a table that isn't synchronized here is skipped without failing the batch.
        if (!sincronizadas.contains(tabela))
            continue;
        bool esquemaLido = false;
        QString falhaEsquema;
        const InfoTabela info = colunasDaTabela(tabela, &esquemaLido, &falhaEsquema);
        // Sem o esquema lido, o lote para inteiro e volta na próxima passada.
        if (!esquemaLido)
            return falhar(falhaEsquema);
        if (info.colunas.isEmpty())
            continue;
        const QJsonObject k = m.value(QStringLiteral("k")).toObject();
        QStringList condicoes;
        QVariantList valores;
        // Builds the WHERE of the row: {id: 3, id_vistoria: 8} gives "id = ? AND id_vistoria = ?"
        // with the values 3 and 8. Key names also enter the SQL text, hence the check against the
        // schema; rowid is let through because it isn't among the listed columns.
        for (auto it = k.begin(); it != k.end(); ++it) {
            if (it.key() != QLatin1String("rowid") && !info.colunas.contains(it.key()))
                return falhar(QStringLiteral("chave desconhecida em ") + tabela);
            condicoes << it.key() + QStringLiteral(" = ?");
            valores << LinhaCapturada::valor(it.value());
        }
        // An empty key would leave the WHERE without a condition, so there is no row to point at
        // and the change is skipped.
        if (k.isEmpty())
            continue;
        const QString condicao = condicoes.join(QLatin1String(" AND "));
        const QString chaveTexto = LinhaCapturada::textoDaChave(info.chaves, k);
        bool lido = false;
        QString falha;
        const bool aqui
            = existeLinha(QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(tabela, condicao),
                valores, &lido, &falha);
        // Sem saber se a linha está aqui, a mudança não é pulada nem feita às cegas.
        if (!lido) {
            const QString texto = QStringLiteral("Não consegui ler se %1 %2 já está aqui: %3")
                                      .arg(nomeDaTabela(tabela), chaveTexto, falha);
            qWarning().noquote() << "[SyncLotes]" << texto;
            return falhar(texto);
        }

        if (o == QLatin1String("d")) {
            const Apagamento a{tabela, info, k, condicao, valores, chaveTexto, base, aqui};
            QString texto;
            if (!aplicarApagamento(a, seq, remetente, avisos, apagados, arquivosApagados, &texto))
                return falhar(texto);
            continue;
        }
        QJsonObject c = m.value(QStringLiteral("c")).toObject();
        // Done before choosing between update and insert, so both get the id of the cota that
        // stayed.
        trocarCotaMesclada(tabela, mescladas, &c);
        // A row already here is updated even when the change is an inclusion, so receiving the
        // same row again doesn't collide with its own key. A "*" among the pending columns drops
        // the whole change.
        if (aqui) {
            const QSet<QString> p = pendenteLocal(tabela, chaveTexto, seq, &lido, &falha);
            if (!lido)
                return falhar(falha);
            if (p.contains(QStringLiteral("*")))
                continue;
            QString texto;
            if (!aplicarAtualizacao(tabela, info, c, condicao, valores, chaveTexto, base, seq, p,
                    remetente, avisos, &texto))
                return falhar(texto);
            continue;
        }
        // An update to a row that isn't here is dropped; it doesn't bring the row back.
        if (o != QLatin1String("i"))
            continue;
        QJsonObject linha = c;
        QString texto;
        if (tabela == QLatin1String("cotas")) {
            bool incluida = false;
            // May add to `mescladas`, which counts for the rest of this batch: if cota 9 is joined
            // to 4 here, a later lançamento arriving with id_cota 9 is written with 4.
            if (!incluirCota(info, linha, remetente, &mescladas, avisos, &incluida, &texto))
                return falhar(texto);
            if (incluida)
                incluidas.append({tabela, linha});
            continue;
        }
        // The insert is tried first and the conflict rules run only if a UNIQUE refuses it.
        // aplicarMudanca may change `linha` to make it fit, and the second try is the last: if it
        // fails too, the whole batch is undone.
        if (!inserirLinha(tabela, info, linha, &texto)) {
            if (!texto.contains(QLatin1String("UNIQUE")))
                return falhar(texto);
            bool resolvida = false;
            if (!aplicarMudanca(tabela, info, linha, seq, remetente, avisos, &resolvida, &texto))
                return falhar(texto);
            if (!resolvida)
                continue;
            if (!inserirLinha(tabela, info, linha, &texto))
                return falhar(texto);
        }
        // Keeps the row as it was actually written, after any change made by the conflict rules.
        incluidas.append({tabela, linha});
    }

    VezDaJanela::ceder();
    // Both checks come after the last change because a row may refer to another that arrives later
    // in the same batch. They only add warnings and can't fail the batch.
    conferirCpfDuplicado(incluidas, remetente, avisos);
    VezDaJanela::ceder();
    conferirLigacoes(apagados, incluidas, remetente, avisos);
    VezDaJanela::ceder();

    QString erroMarca;
    // Marked inside the same transaction: if it fell outside, a crash in between could leave the
    // rows applied without the mark, or the mark without the rows.
    if (!marcarLoteAplicado(deQuem, loteId, seq, &erroMarca))
        return falhar(erroMarca);
    gravarUltimaSeq(seq);
    DbLocal::ligarCaptura(capturaAntes);
    Atividades::pausar(false);
    parar(QStringLiteral("confirmar"));
    CacheDoLote::esvaziar();
    if (!confirmar(t, deixarRodar))
        return falhar(t.erro());
    // Removing a file can't be rolled back, so it waits until the rows are surely gone.
    for (const QString& f : std::as_const(arquivosApagados))
        QFile::remove(f);
    avisosPendentes() << avisos;
    limparFalha(seq);
    // `lote`, `mudancas` and `incluidas` are references into what is handed over here; nothing may
    // use them after this line.
    soltar(std::move(pesados), deixarRodar);
    return true;
}

} // namespace SyncLotes
