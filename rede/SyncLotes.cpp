/*
 * Builds, encrypts and opens batches of captured row changes, and keeps the books on which were
 * sent and received. Going out, fecharLote stamps waiting rows of sync_mudancas with a batch id,
 * montarJson turns them into JSON, cifrar compresses and encrypts that, and confirmarEnvio later
 * replaces the zero seq with a real one. Coming in, decifrar undoes the envelope. Progress lives
 * as text entries in sync_estado: the last seq, the batches applied and the current failure.
 * Cleaning depends on both sides, since a sent batch is trimmed only once ultima_seq has reached
 * its seq.
 */
#include "SyncLotes.h"
#include "SyncLotesAplicarInterno.h"

#include "DbLocal.h"
#include "LinhaCapturada.h"
#include "Relogio.h"
#include "Sql.h"
#include "Transacao.h"

#include <QDateTime>
#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QUuid>
#include <sodium.h>
#include <zlib.h>

// O JSON dos lotes, o envelope cifrado e os livros dos lotes enviados e recebidos.
namespace SyncLotes {

namespace {

// Fixed width with the largest unit first, so comparing or sorting criado_em as text in SQL gives
// time order.
const QString kFormatoData = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// The read flag and message are dropped here; code that must stop on a failed read needs DbLocal
// directly, as montarJson does for the computer number.
QString estado(const QString& chave)
{
    bool ok = false;
    return DbLocal::estadoSync(chave, &ok, nullptr);
}

void gravarEstado(const QString& chave, const QString& valor)
{
    QString erro;
    if (!Sql::executar(
            QStringLiteral("INSERT OR REPLACE INTO sync_estado (chave, valor) VALUES (?, ?)"),
            {chave, valor}, &erro))
        qWarning().noquote() << "[SyncLotes] estado" << chave << "não gravado:" << erro;
}

} // namespace

// An empty result means an error. A batch without rows would still give valid JSON with an empty
// list, so callers can test isEmpty() alone.
QByteArray montarJson(const QString& loteId, int* quantidade, QString* erro)
{
    if (quantidade)
        *quantidade = 0;
    bool ok = false;
    QString e;
    const QList<QSqlRecord> linhas = Sql::linhas(
        QStringLiteral("SELECT tabela, chave, operacao, colunas, mudaram, base_seq FROM "
                       "sync_mudancas WHERE lote_id = ? ORDER BY id"),
        {loteId}, &ok, &e);
    // Um lote vazio com o id dado seria aceito, confirmado e limpo: as mudanças
    // dele não chegariam nunca aos outros computadores.
    if (!ok) {
        if (erro)
            *erro = QStringLiteral("Não consegui montar o lote de mudanças a enviar: ") + e;
        return QByteArray();
    }
    QJsonArray mudancas;
    for (const QSqlRecord& r : linhas) {
        const QString operacao = r.value(2).toString();
        QJsonObject m{{QStringLiteral("t"), r.value(0).toString()}, {QStringLiteral("o"), operacao},
            {QStringLiteral("k"), LinhaCapturada::objeto(r.value(1).toString())},
            {QStringLiteral("b"), r.value(5).toLongLong()}};
        // A delete carries only its key and an insert carries every captured column. Any other
        // operation carries just the columns named in mudaram: "nome,valor" sends those two. A
        // name absent from colunas yields an undefined value, which QJsonObject::insert leaves
        // out.
        if (operacao != QLatin1String("d")) {
            const QJsonObject colunas = LinhaCapturada::objeto(r.value(3).toString());
            if (operacao == QLatin1String("i")) {
                m.insert(QStringLiteral("c"), colunas);
            } else {
                QJsonObject c;
                const QStringList nomes
                    = r.value(4).toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
                for (const QString& n : nomes)
                    c.insert(n, colunas.value(n));
                m.insert(QStringLiteral("c"), c);
            }
        }
        mudancas.append(m);
    }
    if (quantidade)
        *quantidade = int(mudancas.size());
    // Um lote com o número 0 seria tomado por de outro computador em toda a rede.
    QString erroNumero;
    const qint64 eu = DbLocal::computador(&ok, &erroNumero);
    if (!ok) {
        if (erro)
            *erro = erroNumero;
        return QByteArray();
    }
    QJsonObject lote{{QStringLiteral("formato"), 1}, {QStringLiteral("computador"), eu},
        {QStringLiteral("lote_id"), loteId}, {QStringLiteral("mudancas"), mudancas}};
    const QString nome = estado(QStringLiteral("nome"));
    if (!nome.isEmpty())
        lote.insert(QStringLiteral("nome"), nome);
    return QJsonDocument(lote).toJson(QJsonDocument::Compact);
}

// Output layout: the 4 bytes of magica, the nonce, the MAC, then the ciphertext;
// crypto_secretbox_easy writes the last two together. decifrar relies on these same offsets. Any
// failure returns an empty array.
QByteArray cifrar(const QByteArray& json, const QByteArray& chave)
{
    // sodium_init returns 1 when already initialised, so only a negative value is a failure. The
    // key length must be checked because libsodium receives a bare pointer and reads KEYBYTES from
    // it.
    if (sodium_init() < 0 || chave.size() != crypto_secretbox_KEYBYTES)
        return QByteArray();
    // Compression has to come before encryption, as ciphertext does not shrink. qCompress also
    // puts the 4-byte length in front that inflarComTeto reads.
    const QByteArray comprimido = qCompress(json, 6);
    QByteArray saida(4 + tamanhoNonce + crypto_secretbox_MACBYTES + comprimido.size(), '\0');
    memcpy(saida.data(), magica, 4);
    auto* nonce = reinterpret_cast<unsigned char*>(saida.data() + 4);
    // Each call needs a fresh nonce, since repeating one under the same key breaks secretbox's
    // secrecy. The same JSON therefore encrypts to different bytes each time.
    randombytes_buf(nonce, tamanhoNonce);
    if (crypto_secretbox_easy(reinterpret_cast<unsigned char*>(saida.data() + 4 + tamanhoNonce),
            reinterpret_cast<const unsigned char*>(comprimido.constData()),
            quint64(comprimido.size()), nonce,
            reinterpret_cast<const unsigned char*>(chave.constData()))
        != 0)
        return QByteArray();
    return saida;
}

namespace {

// O claro de um lote (4 bytes do tamanho, como no qCompress, e o zlib) aberto
// com um teto: um lote pequeno que incharia a gigabytes não passa dele.
QByteArray inflarComTeto(const QByteArray& comprimido, bool* passou)
{
    *passou = false;
    if (comprimido.size() < 5)
        return QByteArray();
    // Big-endian length: bytes 00 01 00 00 give 65536. Going through quint8 first stops a byte of
    // 0x80 or more from being sign-extended.
    const quint32 declarado = (quint32(quint8(comprimido[0])) << 24)
        | (quint32(quint8(comprimido[1])) << 16) | (quint32(quint8(comprimido[2])) << 8)
        | quint32(quint8(comprimido[3]));
    // Refuses an oversized batch before inflating anything. The declared length is only a claim,
    // so the loop below measures the real output too.
    if (declarado > quint32(maiorLoteAberto)) {
        *passou = true;
        return QByteArray();
    }
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return QByteArray();
    QByteArray saida;
    QByteArray pedaco(1 << 16, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(comprimido.constData() + 4));
    z.avail_in = uInt(comprimido.size() - 4);
    int r = Z_OK;
    // Inflates in 64 KiB pieces: 150000 bytes arrive as 65536, 65536 and 18928. Z_STREAM_END still
    // appends its last piece before the loop ends, while cut or damaged input leaves through the
    // break.
    while (r == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(pedaco.data());
        z.avail_out = uInt(pedaco.size());
        r = inflate(&z, Z_NO_FLUSH);
        if (r != Z_OK && r != Z_STREAM_END)
            break;
        saida.append(pedaco.constData(), pedaco.size() - qsizetype(z.avail_out));
        if (saida.size() > maiorLoteAberto) {
            *passou = true;
            // Ends the loop and makes the final check fail, while inflateEnd still runs. Memory
            // use stays within the ceiling plus one piece.
            r = Z_DATA_ERROR;
        }
    }
    inflateEnd(&z);
    // The stream must have finished, used all its input and produced exactly the declared length;
    // otherwise a partial batch could pass as whole.
    if (r != Z_STREAM_END || z.avail_in != 0 || quint32(saida.size()) != declarado)
        return QByteArray();
    return saida;
}

} // namespace

// The stages run in a fixed order (key, header, MAC, decompression), each with its own
// FalhaAoAbrir value. An empty result means failure, and falha may be null.
QByteArray decifrar(const QByteArray& dados, const QByteArray& chave, FalhaAoAbrir* falha)
{
    auto falhar = [falha](FalhaAoAbrir f) {
        if (falha)
            *falha = f;
        return QByteArray();
    };
    if (falha)
        *falha = FalhaAoAbrir::Nenhuma;
    if (sodium_init() < 0 || chave.size() != crypto_secretbox_KEYBYTES)
        return falhar(FalhaAoAbrir::Chave);
    const int cabeca = 4 + tamanhoNonce + crypto_secretbox_MACBYTES;
    if (dados.size() <= cabeca || !dados.startsWith(magica))
        return falhar(FalhaAoAbrir::Cortado);
    // This length still includes the MAC, as crypto_secretbox_open_easy expects. With a 24-byte
    // nonce and 16-byte MAC, a 144-byte envelope gives tamanho 116 and 100 bytes in aberto.
    const int tamanho = int(dados.size()) - 4 - tamanhoNonce;
    QByteArray aberto(tamanho - crypto_secretbox_MACBYTES, '\0');
    // The MAC is checked before anything is decrypted, so a wrong key and altered bytes both end
    // as Mac.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(aberto.data()),
            reinterpret_cast<const unsigned char*>(dados.constData() + 4 + tamanhoNonce),
            quint64(tamanho), reinterpret_cast<const unsigned char*>(dados.constData() + 4),
            reinterpret_cast<const unsigned char*>(chave.constData()))
        != 0)
        return falhar(FalhaAoAbrir::Mac);
    bool passou = false;
    const QByteArray claro = inflarComTeto(aberto, &passou);
    if (claro.isEmpty())
        return falhar(passou ? FalhaAoAbrir::GrandeDemais : FalhaAoAbrir::Descompactar);
    return claro;
}

namespace {

QHash<QString, InfoTabela>& colunasLidas()
{
    static QHash<QString, InfoTabela> mapa;
    return mapa;
}

} // namespace

// Answers from the cache when it can. A failed read is not cached, so the next call tries again.
// ok must not be null; erro may be.
InfoTabela colunasDaTabela(const QString& tabela, bool* ok, QString* erro)
{
    auto it = colunasLidas().constFind(tabela);
    if (it != colunasLidas().constEnd()) {
        *ok = true;
        return it.value();
    }
    InfoTabela info;
    QSqlQuery q(QSqlDatabase::database());
    QString falha;
    *ok = Sql::executar(q, QStringLiteral("PRAGMA table_info(%1)").arg(tabela), {}, &falha);
    if (!*ok) {
        if (erro)
            *erro = QStringLiteral("Não foi possível ler as colunas da tabela %1: %2")
                        .arg(tabela, falha);
        return InfoTabela();
    }
    while (q.next()) {
        const QString nome = q.value(1).toString();
        info.colunas.insert(nome);
        // Field 5 of table_info is the column's 1-based place in the primary key, or 0 outside it.
        // chaves follows table order, not key order: columns (a, b) with PRIMARY KEY (b, a) give
        // a, b.
        if (q.value(5).toInt() >= 1)
            info.chaves << nome;
    }
    colunasLidas().insert(tabela, info);
    return info;
}

// Must run after a schema change, or colunasDaTabela keeps answering with the old columns. The
// unique-index cache is dropped along with it.
void esquecerEsquema()
{
    colunasLidas().clear();
    esquecerIndicesUnicos();
}

// --- Livros ---

namespace {

// A returned Lote has three readings: loteId set means a batch to send, erro set means failure,
// and both empty means there is nothing to send.
Lote loteComErro(const QString& erro)
{
    Lote l;
    l.erro = erro;
    return l;
}

} // namespace

// seq 0 marks a closed batch still without its number. Its JSON is rebuilt from the same rows
// under the same id, so a retry is recognisable as the same batch. lote_id breaks ties between
// batches closed in the same second.
Lote loteSemConfirmacao()
{
    bool ok = false;
    QString e;
    const QString id = Sql::valor(QStringLiteral("SELECT lote_id FROM sync_lotes_enviados WHERE "
                                                 "seq = 0 ORDER BY criado_em, lote_id LIMIT 1"),
        {}, &ok, &e)
                           .toString();
    if (!ok)
        return loteComErro(QStringLiteral("Não consegui ler os lotes ainda não confirmados: ") + e);
    Lote l;
    if (id.isEmpty())
        return l;
    l.json = montarJson(id, &l.quantidade, &l.erro);
    if (l.json.isEmpty())
        return loteComErro(l.erro);
    l.loteId = id;
    return l;
}

// An unconfirmed batch, or an error reading one, comes back first, so no new batch is closed while
// another is pending.
Lote fecharLote(int limiteBytes)
{
    Lote pendente = loteSemConfirmacao();
    if (!pendente.loteId.isEmpty() || !pendente.erro.isEmpty())
        return pendente;

    QSqlQuery q(QSqlDatabase::database());
    QString e;
    if (!Sql::executar(q,
            QStringLiteral("SELECT id, length(colunas) + length(chave) + 40 FROM sync_mudancas "
                           "WHERE lote_id = '' ORDER BY id"),
            {}, &e))
        return loteComErro(QStringLiteral("Não consegui ler as mudanças a enviar: ") + e);
    // Takes rows in id order until the estimated size would pass the limit. With a limit of 1000
    // and sizes 600, 300, 200, the first two go. The first row is always accepted, so one larger
    // than the limit travels alone instead of blocking the queue.
    qint64 primeiro = -1, ultimo = -1, total = 0;
    while (q.next()) {
        const qint64 tamanho = q.value(1).toLongLong();
        if (primeiro >= 0 && total + tamanho > limiteBytes)
            break;
        if (primeiro < 0)
            primeiro = q.value(0).toLongLong();
        ultimo = q.value(0).toLongLong();
        total += tamanho;
    }
    // The loop may stop with rows still unread, so the SELECT is closed before the transaction
    // writes to the same table.
    q.finish();
    if (primeiro < 0)
        return Lote();

    // O lote só fica marcado com o JSON dele montado: o que não se lê não sai.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    Transacao t;
    if (!t.aberta())
        return loteComErro(QStringLiteral("Não consegui fechar o lote a enviar: ") + t.erro());
    if (!Sql::executar(QStringLiteral("UPDATE sync_mudancas SET lote_id = ? WHERE lote_id = '' "
                                      "AND id BETWEEN ? AND ?"),
            {id, primeiro, ultimo}, &e)
        || !Sql::executar(QStringLiteral("INSERT INTO sync_lotes_enviados (lote_id, seq, "
                                         "criado_em) VALUES (?, 0, ?)"),
            {id, Relogio::agora().toString(kFormatoData)}, &e))
        return loteComErro(QStringLiteral("Não consegui fechar o lote a enviar: ") + e);
    Lote l;
    l.json = montarJson(id, &l.quantidade, &l.erro);
    if (l.json.isEmpty())
        return loteComErro(l.erro);
    if (!t.confirmar())
        return loteComErro(QStringLiteral("Não consegui fechar o lote a enviar: ") + t.erro());
    // Set only after the commit, so a caller never receives the id of a batch that was not stored.
    l.loteId = id;
    return l;
}

// If this update fails, seq stays 0 and loteSemConfirmacao offers the same batch again under the
// same id.
void confirmarEnvio(const QString& loteId, qint64 seq)
{
    QString erro;
    if (!Sql::executar(QStringLiteral("UPDATE sync_lotes_enviados SET seq = ? WHERE lote_id = ?"),
            {seq, loteId}, &erro))
        qWarning().noquote() << "[SyncLotes] envio do lote" << loteId << "não confirmado:" << erro;
}

bool enviadoComSeq(qint64 seq, bool* ok, QString* erro)
{
    *ok = true;
    // Zero must be refused here, because it would match any batch still awaiting confirmation.
    if (seq <= 0)
        return false;
    return Sql::valor(
               QStringLiteral("SELECT 1 FROM sync_lotes_enviados WHERE seq = ?"), {seq}, ok, erro)
               .isValid()
        && *ok;
}

// Only the presence of the entry counts; the stored seq is not compared. An empty id never counts
// as applied, and marcarLoteAplicado accordingly stores nothing for one.
bool loteJaAplicado(qint64 computador, const QString& loteId)
{
    return !loteId.isEmpty()
        && !estado(QStringLiteral("lote_aplicado:%1:%2").arg(computador).arg(loteId)).isEmpty();
}

bool marcarLoteAplicado(qint64 computador, const QString& loteId, qint64 seq, QString* erro)
{
    if (loteId.isEmpty())
        return true;
    return Sql::executar(QStringLiteral("INSERT OR REPLACE INTO sync_estado (chave, valor) VALUES "
                                        "(?, ?)"),
        {QStringLiteral("lote_aplicado:%1:%2").arg(computador).arg(loteId), QString::number(seq)},
        erro);
}

// A missing or non-numeric entry reads as 0, meaning no batch has been passed yet.
qint64 ultimaSeq()
{
    return estado(QStringLiteral("ultima_seq")).toLongLong();
}

void gravarUltimaSeq(qint64 seq)
{
    gravarEstado(QStringLiteral("ultima_seq"), QString::number(seq));
}

void limparConfirmados()
{
    limparConfirmados(Relogio::agora());
}

// Works in two stages. With ultima_seq at 50, batch 40 loses its colunas text at once but keeps
// its rows until 30 days after it was closed; batch 60 is untouched. Batches at seq 0 are skipped
// because montarJson still needs their columns. Changes are deleted before their batches, since
// the subquery finds them through sync_lotes_enviados.
void limparConfirmados(const QDateTime& agora)
{
    const qint64 u = ultimaSeq();
    const QString corte = agora.addDays(-30).toString(kFormatoData);
    // Tudo ou nada: um registro sem o seu lote (ou o contrário) ficaria para sempre.
    Transacao t;
    QString erro;
    const bool ok = t.aberta()
        && Sql::executar(QStringLiteral("UPDATE sync_mudancas SET colunas = '' WHERE colunas <> '' "
                                        "AND lote_id IN (SELECT lote_id FROM sync_lotes_enviados "
                                        "WHERE seq > 0 AND seq <= ?)"),
            {u}, &erro)
        && Sql::executar(
            QStringLiteral("DELETE FROM sync_mudancas WHERE lote_id IN (SELECT lote_id FROM "
                           "sync_lotes_enviados WHERE seq > 0 AND seq <= ? AND criado_em < ?)"),
            {u, corte}, &erro)
        && Sql::executar(QStringLiteral("DELETE FROM sync_lotes_enviados WHERE seq > 0 AND seq <= "
                                        "? AND criado_em < ?"),
            {u, corte}, &erro)
        && t.confirmar();
    if (!ok)
        qWarning().noquote() << "[SyncLotes] limpar os lotes confirmados:"
                             << (erro.isEmpty() ? t.erro() : erro);
}

// Holds one failure at a time. Batch 12 failing three times counts to 3; a failure of batch 13
// then replaces it and starts at 1.
void registrarFalha(qint64 seq, const QString& erro)
{
    const qint64 anterior = estado(QStringLiteral("falha_seq")).toLongLong();
    int vezes = 1;
    if (anterior == seq) {
        const QString v = estado(QStringLiteral("falha_vezes"));
        vezes = v.isEmpty() ? 1 : v.toInt() + 1;
    }
    // O lote, as vezes e o texto juntos: nunca as vezes de um lote com o texto de outro.
    Transacao t;
    QString motivo;
    const bool ok = t.aberta()
        && Sql::executar(QStringLiteral("INSERT OR REPLACE INTO sync_estado (chave, valor) VALUES "
                                        "('falha_seq', ?), ('falha_vezes', ?), ('falha_erro', ?)"),
            {QString::number(seq), QString::number(vezes), erro.left(300)}, &motivo)
        && t.confirmar();
    if (!ok)
        qWarning().noquote() << "[SyncLotes] anotar a falha do lote" << seq << ":"
                             << (motivo.isEmpty() ? t.erro() : motivo);
}

// The outputs are filled even when 0 is returned, so look at the result first. A recorded failure
// stops counting once ultima_seq reaches its seq.
qint64 falha(int* vezes, QString* erro)
{
    if (vezes)
        *vezes = estado(QStringLiteral("falha_vezes")).toInt();
    if (erro)
        *erro = estado(QStringLiteral("falha_erro"));
    const qint64 seq = estado(QStringLiteral("falha_seq")).toLongLong();
    return seq > ultimaSeq() ? seq : 0;
}

// Clears failures up to seq and keeps later ones: limparFalha(12) removes a failure of 11 or 12
// but leaves one of 13.
void limparFalha(qint64 seq)
{
    const QString guardada = estado(QStringLiteral("falha_seq"));
    if (guardada.isEmpty() || guardada.toLongLong() > seq)
        return;
    QString erro;
    if (!Sql::executar(QStringLiteral("DELETE FROM sync_estado WHERE chave IN ('falha_seq', "
                                      "'falha_vezes', 'falha_erro')"),
            {}, &erro))
        qWarning().noquote() << "[SyncLotes] a falha do lote" << seq << "não foi limpa:" << erro;
}

// Moves ultima_seq forward without applying anything. Going from 7 to 9 passes over 8 as well. A
// seq already reached returns false, so the mark never moves back here.
bool pularLote(qint64 seq)
{
    if (seq <= 0 || ultimaSeq() >= seq)
        return false;
    Transacao t;
    if (!t.aberta())
        return false;
    gravarUltimaSeq(seq);
    limparFalha(seq);
    return t.confirmar();
}

} // namespace SyncLotes
