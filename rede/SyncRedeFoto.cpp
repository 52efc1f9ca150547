/*
 * Moves whole-database snapshots between this computer and the sync server. Outgoing, the live
 * SQLite database is copied, stripped of local secrets, encrypted and posted, labelled with the
 * batch sequence number it reaches; a daily check decides whether that is due. Incoming, a small
 * reference is fetched first, then the encrypted body, which is compared with its hash, decrypted,
 * attached to the open database and copied table by table inside one transaction. Both directions
 * share a working folder but use different file names, and both report through callbacks.
 */
#include "SyncRedeFoto.h"

#include "Atividades.h"
#include "BackupCripto.h"
#include "DbLocal.h"
#include "PortaoDaRede.h"
#include "Sql.h"
#include "SyncLotes.h"
#include "SyncRedeEstado.h"
#include "Transacao.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QSqlQuery>

namespace {

// Milliseconds without traffic before a request is dropped: 600000 gives the snapshot body ten
// minutes, and 120000 below gives the short reference two. The deadline for the whole response is
// set separately.
constexpr int kLimiteArquivo = 600000;
constexpr int kLimiteReferencia = 120000;
// A connection name of its own keeps the cleanup statements on the copy; on the default connection
// they would erase this computer's live token and key.
const QString kConexaoFoto = QStringLiteral("sync_foto");

// Tira da cópia o que não sai deste computador. Só com tudo feito a foto pode sair.
bool limparCopia(const QString& caminho, QString* erro)
{
    bool ok = true;
    {
        // The inner braces destroy this handle before removeDatabase runs. Qt warns that a
        // connection is still in use if a QSqlDatabase for it is alive at that point.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConexaoFoto);
        db.setDatabaseName(caminho);
        if (!db.open()) {
            ok = false;
            *erro = db.lastError().text();
        }
        // VACUUM has to stay last: UPDATE and DELETE can leave old bytes in free pages, and
        // rebuilding the file is what drops the erased token and key from it.
        const QStringList comandos{
            QStringLiteral("UPDATE meu_cadastro SET token_api = '', backup_chave_dados = ''"),
            QStringLiteral("DELETE FROM cfg_acesso"), QStringLiteral("DELETE FROM sync_mudancas"),
            QStringLiteral("DELETE FROM sync_lotes_enviados"), QStringLiteral("VACUUM")};
        for (const QString& c : comandos) {
            // A failed open or a failed command leaves ok false and skips the rest, so true means
            // the whole list ran.
            if (!ok)
                break;
            ok = Sql::executar(db, c, {}, erro);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(kConexaoFoto);
    return ok;
}

} // namespace

SyncRedeFoto::SyncRedeFoto(SyncRede& rede)
    : m_rede(rede)
{
}

// Returns a folder, not a file, creating it when absent; callers append their own file names.
QString SyncRedeFoto::arquivoDeTrabalho()
{
    const QString pasta = DbLocal::pastaDados() + QStringLiteral("/db");
    QDir().mkpath(pasta);
    return pasta;
}

QStringList SyncRedeFoto::colunasComuns(
    QSqlDatabase db, const QString& esquema, const QString& tabela, bool* ok, QString* erro)
{
    QStringList r;
    QSqlQuery q(db);
    *ok = q.exec(QStringLiteral("PRAGMA %1.table_info(%2)").arg(esquema, tabela));
    if (!*ok) {
        *erro = Sql::textoDoErro(q);
        return r;
    }
    // Field 1 of each table_info row is the column name; field 0 is just its position.
    while (q.next())
        r << q.value(1).toString();
    return r;
}

// Copying, cleaning and encrypting run before this returns; the upload finishes later. VACUUM is
// refused inside a transaction, so none may be open on the connection when this is called.
void SyncRedeFoto::mandarFoto(qint64 ateSeq, SyncRede::Fim fim)
{
    const QString base = arquivoDeTrabalho() + QStringLiteral("/sync-foto");
    const QString db = base + QStringLiteral(".db");
    const QString cif = base + QStringLiteral(".cif");
    // VACUUM INTO fails if the target already holds data, so leftovers of an interrupted run go
    // first.
    QFile::remove(db);
    QFile::remove(cif);
    QString erro;
    QString citado = db;
    // The path becomes an SQL literal, so apostrophes are doubled: /d'agua/sync-foto.db is written
    // as /d''agua/sync-foto.db.
    citado.replace(QLatin1Char('\''), QStringLiteral("''"));
    if (!Sql::executar(QStringLiteral("VACUUM INTO '%1'").arg(citado), {}, &erro)) {
        fim(false, erro);
        return;
    }
    if (!limparCopia(db, &erro)) {
        QFile::remove(db);
        fim(false, QStringLiteral("Não consegui preparar a foto do banco: ") + erro);
        return;
    }
    // The readable copy is deleted right after this step, whether or not encryption worked, so it
    // does not outlive its use.
    const bool cifrou = BackupCripto::cifrarArquivo(db, cif, SyncRede::chaveDosDados(), &erro);
    QFile::remove(db);
    if (!cifrou) {
        QFile::remove(cif);
        fim(false, erro);
        return;
    }
    QFile f(cif);
    if (!f.open(QIODevice::ReadOnly)) {
        fim(false, f.errorString());
        return;
    }
    // With the ciphertext in memory, the file can go before the request starts, and the hash
    // header is computed over the same bytes that are posted.
    const QByteArray corpo = f.readAll();
    f.close();
    f.remove();
    mandarFotoPronta(corpo, ateSeq, std::move(fim));
}

void SyncRedeFoto::mandarFotoPronta(const QByteArray& corpo, qint64 ateSeq, SyncRede::Fim fim)
{
    // These headers follow the common ones, and the last header of a given name wins in ApiHttp.
    ApiHttp::Cabecalhos c = m_rede.cabecalhos();
    c.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/octet-stream")});
    c.append({QByteArrayLiteral("X-Ate-Seq"), QByteArray::number(ateSeq)});
    c.append({QByteArrayLiteral("X-Conteudo-Sha256"), SyncRede::sha256Hex(corpo).toLatin1()});
    ApiHttp::requisitarBinario(
        m_rede.rede(), "POST", QStringLiteral("/v1/sync/fotos"), corpo, c,
        [fim](int status, const QByteArray&, const QJsonObject& json, const QString& erro) {
            if (status == 200)
                fim(true, QString());
            else
                fim(false, SyncRede::mensagemDoServidor(status, json, erro));
        },
        kLimiteArquivo);
}

// A snapshot that is not due or fails still reports true, so it does not fail the pass; a failure
// only adds its text.
void SyncRedeFoto::depoisDosArquivos(SyncRede::FimDepois fim)
{
    const QString hoje = m_rede.estado().agora().date().toString(QStringLiteral("yyyy-MM-dd"));
    const SyncLotes::Lote semConfirmacao = SyncLotes::loteSemConfirmacao();
    bool contadas = false;
    QString erroContagem;
    const int pendentes = DbLocal::mudancasPendentes(&contadas, &erroContagem);
    // Sem saber se há mudanças a enviar, a foto do dia fica para a próxima passada.
    if (!contadas)
        qWarning().noquote() << "[SyncRede] a foto do dia fica para depois: as mudanças a "
                                "enviar não foram contadas:"
                             << erroContagem;
    // Sem o dia da última foto lido, a foto sai de novo: uma a mais não estraga nada.
    bool diaLido = false;
    const QString dia = SyncRede::valorEstado(QStringLiteral("foto_dia"), &diaLido);
    // The copy is labelled with the last sequence, so changes not yet in a confirmed batch would
    // be inside it without being covered by that number. With 3 pending changes, or one
    // unconfirmed batch, it waits.
    const bool devida = PortaoDaRede::ehResponsavel() && contadas && pendentes == 0
        && semConfirmacao.loteId.isEmpty() && semConfirmacao.erro.isEmpty()
        && (!diaLido || dia != hoje);
    if (!devida) {
        fim(true, QString(), false);
        return;
    }
    mandarFoto(SyncLotes::ultimaSeq(), [fim, hoje](bool ok, const QString& erro) {
        // The day is stored only after success, so a failed upload is tried again on a later pass
        // the same day. An upload that crosses midnight counts for the day it began.
        if (ok)
            SyncRede::gravarValorEstado(QStringLiteral("foto_dia"), hoje);
        fim(true, ok ? QString() : erro, false);
    });
}

// Two chained requests: the reference gives id, sequence and hash, then the id gives the body. The
// callbacks hold a raw this, so the object must outlive both.
void SyncRedeFoto::baixarEAplicarFoto(SyncRede::FimFoto fim)
{
    ApiHttp::requisitarBinario(
        m_rede.rede(), "GET", QStringLiteral("/v1/sync/fotos/ultima"), QByteArray(),
        m_rede.cabecalhos(),
        [this, fim](int status, const QByteArray&, const QJsonObject& json, const QString& erro) {
            if (status != 200) {
                fim(false, 0, SyncRede::mensagemDoServidor(status, json, erro));
                return;
            }
            const QString id = json.value(QStringLiteral("foto_id")).toString();
            // Going through QVariant accepts the number as JSON number or as text; an absent field
            // gives 0.
            const qint64 ateSeq = json.value(QStringLiteral("ate_seq")).toVariant().toLongLong();
            const QString sha = json.value(QStringLiteral("sha256")).toString();
            // O id da foto vai no caminho: só letras, dígitos, "-" e "_".
            static const QRegularExpression formato(QStringLiteral("^[A-Za-z0-9_-]{1,100}$"));
            if (!formato.match(id).hasMatch()) {
                fim(false, 0, QStringLiteral("O servidor mandou uma referência de foto inválida."));
                return;
            }
            ApiHttp::requisitarBinario(
                m_rede.rede(), "GET", QStringLiteral("/v1/sync/fotos/") + id, QByteArray(),
                m_rede.cabecalhos(),
                [this, fim, ateSeq, sha](int st, const QByteArray& corpo,
                    const QJsonObject& resposta, const QString& erroRede) {
                    aplicarFoto(st, corpo, resposta, erroRede, ateSeq, sha, fim);
                },
                kLimiteArquivo, ApiHttp::limiteArquivo);
        },
        kLimiteReferencia);
}

// Checks and decryption come before the transaction, so a refusal there leaves the local tables
// untouched. The callback carries ateSeq on success and 0 on failure.
void SyncRedeFoto::aplicarFoto(int status, const QByteArray& corpo, const QJsonObject& json,
    const QString& erroRede, qint64 ateSeq, const QString& sha256, SyncRede::FimFoto fim)
{
    if (status != 200) {
        fim(false, 0, SyncRede::mensagemDoServidor(status, json, erroRede));
        return;
    }
    // The hash covers the encrypted bytes. When the reference brought none, there is nothing to
    // compare and decryption comes next.
    if (!sha256.isEmpty() && sha256 != SyncRede::sha256Hex(corpo)) {
        fim(false, 0,
            QStringLiteral("A foto do banco chegou diferente da enviada (tente de novo)."));
        return;
    }
    const QString base = arquivoDeTrabalho() + QStringLiteral("/sync-foto-recebida");
    const QString cif = base + QStringLiteral(".cif");
    const QString dbFoto = base + QStringLiteral(".db");
    {
        // The block closes the file, flushing it, before decryption reads it by path.
        QFile f(cif);
        if (!f.open(QIODevice::WriteOnly) || f.write(corpo) != corpo.size()) {
            // The error text is taken first because close() clears it.
            const QString e = f.errorString();
            f.close();
            QFile::remove(cif);
            fim(false, 0, e);
            return;
        }
    }
    QString erro;
    const bool abriu = BackupCripto::decifrarArquivo(cif, dbFoto, SyncRede::chaveDosDados(), &erro);
    QFile::remove(cif);
    if (!abriu) {
        // A failed decryption may have left partial output behind.
        QFile::remove(dbFoto);
        fim(false, 0,
            QStringLiteral("Não consegui abrir a foto do banco (a chave deste computador é "
                           "diferente: entre pela recuperação do backup). ")
                + erro);
        return;
    }

    bool capturaLida = false;
    // Read before anything changes, so that capture returns to its earlier state instead of simply
    // being switched on.
    const bool capturaAntes = DbLocal::capturaLigada(&capturaLida, &erro);
    if (!capturaLida) {
        QFile::remove(dbFoto);
        fim(false, 0, erro);
        return;
    }

    QSqlDatabase db = QSqlDatabase::database();
    QString falha;
    QSqlQuery anexar(db);
    anexar.prepare(QStringLiteral("ATTACH DATABASE ? AS foto"));
    anexar.addBindValue(dbFoto);
    if (!anexar.exec()) {
        falha = Sql::textoDoErro(anexar);
    } else {
        {
            // The transaction lives in an inner block so that it has ended before DETACH, which
            // SQLite refuses while a transaction is using the attached database.
            Transacao t(db);
            if (!t.aberta())
                falha = t.erro();
            DbLocal::ligarCaptura(false);
            Atividades::pausar(true);
            const QStringList& escritorio = DbLocal::colunasEscritorio();
            for (const QString& tabela : DbLocal::tabelasSincronizadas()) {
                // Also covers a transaction that did not open: the loop then stops before touching
                // the first table.
                if (!falha.isEmpty())
                    break;
                m_rede.estado().parar(QStringLiteral("foto_tabela"));
                // Uma tabela que falta num dos lados fica de fora; uma que não se
                // lê para a foto inteira, senão ela ficaria com os dados de antes.
                bool lidas[2] = {false, false};
                QString erroColunas;
                const QStringList daFoto
                    = colunasComuns(db, QStringLiteral("foto"), tabela, &lidas[0], &erroColunas);
                // The local side is read only if the snapshot side was, so erroColunas keeps the
                // first error.
                const QStringList daqui = lidas[0]
                    ? colunasComuns(db, QStringLiteral("main"), tabela, &lidas[1], &erroColunas)
                    : QStringList();
                if (!lidas[0] || !lidas[1]) {
                    falha
                        = tabela + QStringLiteral(": não consegui ler as colunas: ") + erroColunas;
                    qWarning().noquote() << "[SyncRede] foto do banco:" << falha;
                    break;
                }
                if (daFoto.isEmpty() || daqui.isEmpty())
                    continue;
                // Versions may differ in columns. With id, nome, fone here and id, nome, email in
                // the snapshot, id and nome are copied; fone gets its default and email is
                // ignored.
                QStringList comuns;
                for (const QString& c : daqui)
                    if (daFoto.contains(c))
                        comuns << c;
                // This table is updated column by column, not replaced: the sender blanked
                // token_api and backup_chave_dados, and copying whole rows would wipe the ones
                // kept here.
                if (tabela == QLatin1String("meu_cadastro")) {
                    QStringList partes;
                    for (const QString& c : escritorio)
                        if (comuns.contains(c))
                            partes << QStringLiteral(
                                "%1 = (SELECT %1 FROM foto.meu_cadastro ORDER BY id LIMIT 1)")
                                          .arg(c);
                    QString e;
                    if (!partes.isEmpty()
                        && !Sql::executar(db,
                            QStringLiteral("UPDATE main.meu_cadastro SET ")
                                + partes.join(QLatin1String(", ")),
                            {}, &e))
                        falha = e;
                    continue;
                }
                QString e;
                const QString lista = comuns.join(QLatin1String(", "));
                // Naming the columns on both sides pairs them by name, since their order may
                // differ between the two databases.
                if (!Sql::executar(db, QStringLiteral("DELETE FROM main.") + tabela, {}, &e)
                    || !Sql::executar(db,
                        QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM foto.%1")
                            .arg(tabela, lista),
                        {}, &e))
                    falha = tabela + QStringLiteral(": ") + e;
            }
            if (falha.isEmpty()) {
                QString e;
                // Both ledgers describe the data just replaced. Unqualified names resolve to main
                // before foto, so the local tables are the ones emptied.
                if (!Sql::executar(db, QStringLiteral("DELETE FROM sync_mudancas"), {}, &e)
                    || !Sql::executar(
                        db, QStringLiteral("DELETE FROM sync_lotes_enviados"), {}, &e))
                    falha = e;
            }
            // A posição da foto entra na mesma transação que os dados dela.
            SyncLotes::gravarUltimaSeq(ateSeq);
            // A forced snapshot also empties the list of sent batches. With ateSeq 500, this mark
            // makes receberPagina apply this computer's own batch 503 as if it came from another.
            if (m_rede.estado().fotoForcada)
                SyncRede::gravarValorEstado(
                    QStringLiteral("proprios_acima"), QString::number(ateSeq));
            DbLocal::ligarCaptura(capturaAntes);
            Atividades::pausar(false);
            if (falha.isEmpty() && !t.confirmar())
                falha = t.erro();
            // A failed commit lands here too. Capture is restored again after the rollback, in
            // case that undid the earlier restore.
            if (!falha.isEmpty()) {
                t.desfazer();
                DbLocal::ligarCaptura(capturaAntes);
                Atividades::pausar(false);
            }
        }
        QSqlQuery(db).exec(QStringLiteral("DETACH DATABASE foto"));
    }
    // Deleted after DETACH, since Windows does not remove a file SQLite still holds open.
    QFile::remove(dbFoto);
    if (!falha.isEmpty()) {
        fim(false, 0, falha);
        return;
    }
    // Announced after the commit, so listeners that reread the database find the new rows.
    emit m_rede.mudou();
    m_rede.avisarDadosRecebidos();
    fim(true, ateSeq, QString());
}
