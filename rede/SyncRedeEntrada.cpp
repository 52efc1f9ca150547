/*
 * Connects this computer to a network, either by turning one on or by joining one that exists.
 * ligar registers the computer and lets ligarConformeAFoto decide where the data comes from.
 * Joining has two routes: pedirEntrada stores a request that consultarPedido then checks until it
 * is decided, and entrarComSenha proves the backup secret. Both end in gravarEntrada, which stores
 * token, data key and number together and then either resumes with the local data or loads the
 * network's snapshot. On a first entry, change capture stays off until that snapshot has been
 * applied. Callbacks that capture this need the object to outlive the requests.
 */
#include "SyncRedeEntrada.h"

#include "CofreToken.h"
#include "DbLocal.h"
#include "PortaoDaRede.h"
#include "Relogio.h"
#include "Sql.h"
#include "SyncLotes.h"
#include "SyncRedeEstado.h"
#include "Transacao.h"

#include <QCryptographicHash>
#include <QDate>
#include <QJsonDocument>
#include <QUrl>
#include <QtEndian>
#include <sodium.h>

// Ligar a rede neste computador e entrar numa rede que já existe: pelo pedido
// aprovado em outro computador ou com o segredo do backup na nuvem.
namespace {

constexpr int kLimiteMs = 120000;
// Upper limit shared by numeroValido and by the message that shows the accepted range.
constexpr qint64 kMaiorComputador = 213;
// Counted in UTF-16 units, as QString::left does. Names are cut to this before they are sent or
// stored.
constexpr int kTamanhoNome = 60;

// The order matters: pedirEntrada pairs these keys by index with its list of values, so a new key
// needs its value at the same position there. limparPedido empties the same list, which keeps a
// finished request from leaving anything behind under a forgotten key.
const QStringList& chavesDoPedido()
{
    static const QStringList chaves{QStringLiteral("pedido_id"), QStringLiteral("pedido_segredo"),
        QStringLiteral("pedido_pk"), QStringLiteral("pedido_sk"), QStringLiteral("pedido_nome"),
        QStringLiteral("pedido_id_sistema")};
    return chaves;
}

// " ab12 " becomes "AB12". The id is sent, stored and compared in this form, otherwise a
// difference in case would make gravarEntrada take the same network for another one.
QString normalizado(const QString& idSistema)
{
    return idSistema.trimmed().toUpper();
}

QString textoBool(bool v)
{
    return v ? QStringLiteral("1") : QStringLiteral("0");
}

// A missing or unreadable number arrives here as 0 from toLongLong and is refused.
bool numeroValido(qint64 n)
{
    return n >= 1 && n <= kMaiorComputador;
}

// fromBase64 skips invalid characters instead of reporting them, so damaged text shows up only as
// a wrong size or as a key that does not open. concluirEntrada checks for both.
QByteArray base64(const QString& texto)
{
    return QByteArray::fromBase64(texto.toLatin1());
}

// O segredo de consulta vai num cabeçalho: só o que cabe num.
QByteArray segredoDoCabecalho(const QString& segredo)
{
    // A line break would end the header early, so "ab\r\ncd" goes out as "abcd".
    QByteArray r = segredo.toLatin1();
    r.replace('\r', QByteArray()).replace('\n', QByteArray());
    return r;
}

// Known error codes get a text the user can act on, and any other goes to the general message.
// porSenha only chooses which of the two secrets the refusal names.
QString textoDaEntradaRecusada(
    int status, const QJsonObject& json, const QString& erro, bool porSenha)
{
    const QString e = json.value(QStringLiteral("erro")).toString();
    if (e == QLatin1String("recuperacao_recusada"))
        return porSenha ? QStringLiteral("A senha de backup não confere com esse ID Sistema.")
                        : QStringLiteral("A chave de recuperação não confere com esse ID Sistema.");
    if (e == QLatin1String("muitas_tentativas"))
        return QStringLiteral("Tentativas demais. Espere alguns minutos e tente de novo.");
    if (e == QLatin1String("rede_nao_ligada"))
        return QStringLiteral("Essa imobiliária ainda não ligou a rede. No computador principal, "
                              "vá em Configurações → Usuários e rede e clique em Ligar a rede.");
    return SyncRede::mensagemDoServidor(status, json, erro);
}

// O cadastro do escritório e o estado da rede de uma entrada, num passo só.
bool gravarNoBanco(const QString& id, const QByteArray& chave, const QJsonObject& resposta,
    bool reconectando, const QString& nome, qint64 n, QString* erro)
{
    // All the writes below depend on t, and confirmar is reached only when each of them succeeded.
    // On a failed write, erro already holds the text from Sql.
    Transacao t;
    if (!t.aberta()) {
        *erro = t.erro();
        return false;
    }
    bool ok = true;
    const bool existe
        = Sql::contar(QStringLiteral("SELECT COUNT(*) FROM meu_cadastro"), {}, &ok, erro) > 0;
    const QString chave64 = QString::fromLatin1(chave.toBase64());
    // Both branches test ok first: a count that could not be read must not pass for zero and lead
    // to the INSERT. MIN(id) picks the same row that gravarEntrada reads with ORDER BY id LIMIT 1.
    // A reconnection leaves backup_nuvem_ativo as it is, while a first entry sets it to 0.
    if (ok && existe)
        ok = Sql::executar(QStringLiteral("UPDATE meu_cadastro SET id_sistema = ?, token_api = ?, "
                                          "backup_chave_dados = ?")
                + (reconectando ? QString() : QStringLiteral(", backup_nuvem_ativo = 0"))
                + QStringLiteral(" WHERE id = (SELECT MIN(id) FROM meu_cadastro)"),
            {id, resposta.value(QStringLiteral("token")).toString(), chave64}, erro);
    else if (ok)
        ok = Sql::executar(QStringLiteral("INSERT INTO meu_cadastro (id, id_sistema, token_api, "
                                          "backup_chave_dados, backup_nuvem_ativo, inicio_uso) "
                                          "VALUES (1, ?, ?, ?, 0, ?)"),
            {id, resposta.value(QStringLiteral("token")).toString(), chave64,
                Relogio::hoje().toString(QStringLiteral("yyyy-MM-dd"))},
            erro);
    // The field is optional in the answer. Without it the version already stored stays, instead of
    // being replaced by 0.
    if (ok && resposta.contains(QStringLiteral("chaveiro_versao")))
        ok = Sql::executar(QStringLiteral("UPDATE meu_cadastro SET backup_chaveiro_versao = ? "
                                          "WHERE id = (SELECT MIN(id) FROM meu_cadastro)"),
            {resposta.value(QStringLiteral("chaveiro_versao")).toVariant().toLongLong()}, erro);
    // The responsible computer may have changed while this one was away, so that mark is rewritten
    // on a reconnection too. Number and name are stored only on a first entry, along with
    // foto_pendente, which stays "1" until gravarEntrada has applied the snapshot and so records
    // an entry whose data has not arrived.
    QList<QPair<QString, QString>> estado{{QStringLiteral("responsavel"),
        textoBool(resposta.value(QStringLiteral("responsavel")).toBool())}};
    if (!reconectando)
        estado << qMakePair(QStringLiteral("computador"), QString::number(n))
               << qMakePair(QStringLiteral("nome"), nome.left(kTamanhoNome))
               << qMakePair(QStringLiteral("foto_pendente"), QStringLiteral("1"));
    // After the first failure ok skips the remaining keys. The upsert works whether or not the key
    // already exists.
    for (const auto& [chaveEstado, valor] : estado)
        if (ok)
            ok = Sql::executar(QStringLiteral("INSERT INTO sync_estado (chave, valor) VALUES (?, "
                                              "?) ON CONFLICT(chave) DO UPDATE SET valor = "
                                              "excluded.valor"),
                {chaveEstado, valor}, erro);
    if (ok && !t.confirmar()) {
        *erro = t.erro();
        return false;
    }
    return ok;
}

} // namespace

// entrarComSenha takes these functions from PortaoDaRede, so they have to be set before it is
// called; without them it answers that the cloud backup is not available.
void SyncRede::definirRecuperacao(const Recuperacao& r)
{
    PortaoDaRede::definirRecuperacao(r);
}

// --- Ligar a rede ---

SyncRedeEntrada::SyncRedeEntrada(SyncRede& rede)
    : m_rede(rede)
{
}

void SyncRedeEntrada::ligar(const QString& nome, SyncRede::Fim fim)
{
    // An empty text means nothing is missing. This test comes before any state is changed, so a
    // refusal here has nothing to undo.
    const QString falta = SyncRede::faltaParaLigar();
    if (!falta.isEmpty()) {
        fim(false, falta);
        return;
    }
    // O tique não começa passada enquanto a rede liga.
    m_rede.estado().sincronizando = true;
    m_rede.mudarSituacao(2, QString());
    const QString cortado = nome.left(kTamanhoNome);
    ApiHttp::requisitarBinario(
        m_rede.rede(), "POST", QStringLiteral("/v1/sync/computadores"),
        SyncRede::corpoJson({{QStringLiteral("nome"), cortado}}), SyncRede::comJson(),
        [this, fim, cortado](
            int status, const QByteArray&, const QJsonObject& json, const QString& erro) {
            if (status != 200) {
                // From here on each way out, here and in ligarConformeAFoto, has to clear this
                // flag, or the periodic tick stays held back.
                m_rede.estado().sincronizando = false;
                const QString texto = SyncRede::mensagemDoServidor(status, json, erro);
                // Status 0 is the case without a connection, as in consultarPedido, and gets
                // situation 4. An answer that refuses the computer gets 5.
                m_rede.mudarSituacao(status == 0 ? 4 : 5, texto);
                fim(false, texto);
                return;
            }
            const qint64 n = json.value(QStringLiteral("computador")).toVariant().toLongLong();
            if (!numeroValido(n)) {
                m_rede.estado().sincronizando = false;
                m_rede.mudarSituacao(5, QString());
                fim(false,
                    QStringLiteral("O servidor deu a este computador o número %1, fora do que o "
                                   "Vindara aceita (1 a %2). Fale com o suporte.")
                        .arg(n)
                        .arg(kMaiorComputador));
                return;
            }
            const bool responsavel = json.value(QStringLiteral("responsavel")).toBool();
            // Stored before the snapshot is asked for. If a later step fails, desistir in
            // ligarConformeAFoto puts the number back to 0.
            SyncRede::gravarValorEstado(QStringLiteral("computador"), QString::number(n));
            SyncRede::gravarValorEstado(QStringLiteral("responsavel"), textoBool(responsavel));
            SyncRede::gravarValorEstado(QStringLiteral("nome"), cortado);
            ApiHttp::requisitarBinario(
                m_rede.rede(), "GET", QStringLiteral("/v1/sync/fotos/ultima"), QByteArray(),
                m_rede.cabecalhos(),
                [this, fim, n, responsavel](int st, const QByteArray&, const QJsonObject& resposta,
                    const QString& e) { ligarConformeAFoto(n, responsavel, st, resposta, e, fim); },
                kLimiteMs);
        },
        kLimiteMs);
}

// Chooses the source of the data from the answer about the latest snapshot. A 404 with "sem_foto"
// makes the responsible computer send its own database, while another computer only runs a pass. A
// 200 downloads and applies the snapshot. Anything else, such as a 404 with another code or a
// status of 0, gives up.
void SyncRedeEntrada::ligarConformeAFoto(qint64 n, bool responsavel, int status,
    const QJsonObject& json, const QString& erro, SyncRede::Fim fim)
{
    // Uma falha deixa este computador fora da rede.
    const auto desistir = [this, fim](const QString& situacao, const QString& texto) {
        m_rede.estado().sincronizando = false;
        // Takes back the number that ligar stored. The situation text and the text for the caller
        // are separate, so the first can hold the bare error and the second the step that failed.
        SyncRede::gravarValorEstado(QStringLiteral("computador"), QStringLiteral("0"));
        m_rede.mudarSituacao(5, situacao);
        fim(false, texto);
    };
    const bool semFoto = status == 404
        && json.value(QStringLiteral("erro")).toString() == QLatin1String("sem_foto");
    if (semFoto && responsavel) {
        SyncLotes::gravarUltimaSeq(0);
        m_rede.mandarFoto(0, [this, fim, n, desistir](bool ok, const QString& e) {
            if (!ok) {
                desistir(e, QStringLiteral("Não consegui mandar a primeira foto do banco: ") + e);
                return;
            }
            m_rede.estado().sincronizando = false;
            // Reached only after the snapshot was sent: a failure has already left through
            // desistir, with capture not turned on here.
            DbLocal::ligarCaptura(true);
            m_rede.estado().ultimoSucesso = m_rede.estado().agora();
            m_rede.mudarSituacao(1, QString());
            fim(true,
                QStringLiteral("Rede ligada: este é o computador %1 e o responsável. Os outros "
                               "computadores entram pela recuperação do backup e depois por "
                               "\"Entrar na rede\".")
                    .arg(n));
        });
        return;
    }
    // There is no snapshot to load and it is not this computer's place to send the first one, so
    // it starts from sequence 0 and lets an ordinary pass exchange the changes. The flag is
    // cleared before that pass is requested, and the pass decides what fim reports.
    if (semFoto) {
        SyncLotes::gravarUltimaSeq(0);
        DbLocal::ligarCaptura(true);
        m_rede.estado().sincronizando = false;
        m_rede.sincronizar([fim, n](bool ok, const QString& e) {
            fim(ok, ok ? QStringLiteral("Rede ligada: este é o computador %1.").arg(n) : e);
        });
        return;
    }
    if (status == 200) {
        m_rede.baixarEAplicarFoto([this, fim, n, desistir](bool ok, qint64, const QString& e) {
            if (!ok) {
                desistir(e, QStringLiteral("Não consegui trazer os dados da rede: ") + e);
                return;
            }
            // The snapshot is already applied at this point. Capture comes on after it and before
            // the pass, so edits made from here on are recorded, and the pass then brings what is
            // newer than the snapshot.
            m_rede.estado().sincronizando = false;
            DbLocal::ligarCaptura(true);
            m_rede.sincronizar([fim, n](bool okPassada, const QString& ePassada) {
                fim(okPassada,
                    okPassada ? QStringLiteral("Este computador entrou na rede (computador %1) e "
                                               "já está com os dados dela.")
                                    .arg(n)
                              : ePassada);
            });
        });
        return;
    }
    const QString texto = SyncRede::mensagemDoServidor(status, json, erro);
    desistir(texto, texto);
}

// --- O pedido de entrada ---

void SyncRedeEntrada::pedirEntrada(const QString& idSistema, const QString& nome, SyncRede::Fim fim)
{
    // libsodium has to be initialised before the key pair is made. Only a negative result is a
    // failure, since 1 means it was already done.
    if (sodium_init() < 0) {
        fim(false, QStringLiteral("Não consegui preparar a criptografia deste computador."));
        return;
    }
    // Each request gets a new pair. Only the public half is sent; the private half stays in the
    // local state, because concluirEntrada needs it to open the data key sealed by the approving
    // computer.
    QByteArray pk(crypto_box_PUBLICKEYBYTES, '\0');
    QByteArray sk(crypto_box_SECRETKEYBYTES, '\0');
    crypto_box_keypair(
        reinterpret_cast<unsigned char*>(pk.data()), reinterpret_cast<unsigned char*>(sk.data()));
    const QString id = normalizado(idSistema);
    const QString cortado = nome.left(kTamanhoNome);
    const QJsonObject corpo{{QStringLiteral("id_sistema"), id}, {QStringLiteral("nome"), cortado},
        {QStringLiteral("chave_publica"), QString::fromLatin1(pk.toBase64())}};
    // Sent without a token, because the token for this network comes only with the approval.
    ApiHttp::requisitarBinarioSemToken(m_rede.rede(), "POST", QStringLiteral("/v1/sync/pedidos"),
        SyncRede::corpoJson(corpo), SyncRede::comJson(),
        [fim, pk, sk, id, cortado](
            int status, const QByteArray&, const QJsonObject& json, const QString& erro) {
            const QString e = json.value(QStringLiteral("erro")).toString();
            if (status == 200 || status == 201) {
                const QString pedidoId
                    = json.value(QStringLiteral("pedido_id")).toVariant().toString();
                const QString segredo = json.value(QStringLiteral("segredo_consulta")).toString();
                // consultarPedido needs both, the id in the path and the secret in a header, so
                // without either one the request could not be followed.
                if (pedidoId.isEmpty() || segredo.isEmpty()) {
                    fim(false,
                        QStringLiteral(
                            "O servidor respondeu sem o número do pedido. Tente de novo."));
                    return;
                }
                // Same order as chavesDoPedido: value 1, the secret, goes under key 1,
                // "pedido_segredo". The keys are kept as base64 because stored values are text.
                const QStringList valores{pedidoId, segredo, QString::fromLatin1(pk.toBase64()),
                    QString::fromLatin1(sk.toBase64()), cortado, id};
                Transacao t;
                for (int i = 0; i < chavesDoPedido().size(); ++i)
                    SyncRede::gravarValorEstado(chavesDoPedido().at(i), valores.at(i));
                if (!t.confirmar()) {
                    fim(false,
                        QStringLiteral("Não consegui guardar o pedido neste computador: ")
                            + t.erro());
                    return;
                }
                // On success the text handed to fim is the verification code itself, not a
                // message.
                fim(true, codigoVerificacao(pk, pedidoId));
            } else if (e == QLatin1String("id_sistema_invalido") || status == 404
                || e == QLatin1String("nao_encontrado")) {
                fim(false,
                    QStringLiteral("Não encontrei uma rede com esse ID Sistema. Confira o ID (fica "
                                   "na barra de baixo do Vindara do outro computador)."));
            } else if (e == QLatin1String("muitas_requisicoes")) {
                fim(false,
                    QStringLiteral("Pedidos demais deste lugar na última hora. Espere um pouco e "
                                   "tente de novo."));
            } else if (e == QLatin1String("pedidos_demais")) {
                fim(false,
                    QStringLiteral("Há pedidos demais esperando aprovação nessa rede. Espere "
                                   "alguns minutos e tente de novo."));
            } else {
                fim(false, SyncRede::mensagemDoServidor(status, json, erro));
            }
        });
}

// Hashes the raw key followed by the UTF-8 id, reads the first 8 bytes of the SHA-256 as one
// number and keeps its last six decimal digits. Zeros fill the left side, so 4217 becomes "004217"
// and is returned as "004 217". The fixed byte order makes the result independent of the
// processor, so the same key and id give the same code on both computers. Changing the input, the
// order or the modulus would make two program versions disagree.
QString SyncRedeEntrada::codigoVerificacao(const QByteArray& chavePublica, const QString& pedidoId)
{
    const QByteArray resumo
        = QCryptographicHash::hash(chavePublica + pedidoId.toUtf8(), QCryptographicHash::Sha256);
    const quint64 numero = qFromBigEndian<quint64>(resumo.constData()) % 1000000u;
    const QString seis = QStringLiteral("%1").arg(numero, 6, 10, QLatin1Char('0'));
    return seis.left(3) + QLatin1Char(' ') + seis.mid(3);
}

bool SyncRedeEntrada::temPedido()
{
    // Sem o estado lido, não há pedido a conferir nesta vez.
    bool ok = false;
    const QString id = SyncRede::valorEstado(QStringLiteral("pedido_id"), &ok);
    return ok && !id.isEmpty();
}

void SyncRedeEntrada::limparPedido()
{
    // The keys are emptied, not deleted, and temPedido reads an empty id as no request. This also
    // discards the private key, so an approval arriving later for the same request can no longer
    // be opened.
    Transacao t;
    for (const QString& chave : chavesDoPedido())
        SyncRede::gravarValorEstado(chave, QString());
    t.confirmar();
}

// Made to be called again and again, with one query per call. While the result is Aguardando the
// stored request stays, so the next call can continue; a refusal or an expiry clears it.
void SyncRedeEntrada::consultarPedido(SyncRede::FimPedido fim)
{
    bool idLido = false;
    bool segredoLido = false;
    const QString pedidoId = SyncRede::valorEstado(QStringLiteral("pedido_id"), &idLido);
    const QString segredo = SyncRede::valorEstado(QStringLiteral("pedido_segredo"), &segredoLido);
    // A failed read is kept apart from an empty id: the first may work on the next call, the
    // second means there is nothing to ask about.
    if (!idLido || !segredoLido) {
        fim(SyncRede::Falha,
            QStringLiteral("Não consegui ler o pedido guardado neste computador."));
        return;
    }
    if (pedidoId.isEmpty()) {
        fim(SyncRede::Falha, QStringLiteral("Não há pedido aberto."));
        return;
    }
    const ApiHttp::Cabecalhos c{
        {QByteArrayLiteral("X-Segredo-Pedido"), segredoDoCabecalho(segredo)}};
    // O número do pedido vem do servidor e vai no caminho.
    ApiHttp::requisitarBinarioSemToken(m_rede.rede(), "GET",
        QStringLiteral("/v1/sync/pedidos/")
            + QString::fromLatin1(QUrl::toPercentEncoding(pedidoId)),
        QByteArray(), c,
        [this, fim](int status, const QByteArray&, const QJsonObject& json, const QString& erro) {
            // A lost connection counts as still waiting, so a caller that polls does not end the
            // request over a network drop.
            if (status == 0) {
                fim(SyncRede::Aguardando,
                    QStringLiteral("Sem conexão com o servidor (tentando de novo...)"));
                return;
            }
            // The server no longer has the request, so the local copy goes too and temPedido turns
            // false.
            if (status == 404 || status == 410) {
                limparPedido();
                fim(SyncRede::Expirado, QStringLiteral("O pedido expirou. Peça de novo."));
                return;
            }
            // Other errors, such as a 500, keep the stored request, and a later query can still
            // find it approved.
            if (status != 200) {
                fim(SyncRede::Falha, SyncRede::mensagemDoServidor(status, json, erro));
                return;
            }
            // Lower-cased, so "Aprovado" is accepted as well. A missing or unknown state falls to
            // the last branch, which reports a failure and keeps the request.
            const QString estado = json.value(QStringLiteral("estado")).toString().toLower();
            if (estado == QLatin1String("aguardando")) {
                fim(SyncRede::Aguardando, QString());
            } else if (estado == QLatin1String("aprovado")) {
                // The request is not cleared here, because concluirEntrada still has to read the
                // key pair, the id and the name from it.
                concluirEntrada(json, fim);
            } else if (estado == QLatin1String("recusado")) {
                limparPedido();
                fim(SyncRede::Recusado,
                    QStringLiteral("O pedido foi recusado no outro computador."));
            } else if (estado == QLatin1String("expirado")) {
                limparPedido();
                fim(SyncRede::Expirado,
                    QStringLiteral("O pedido expirou (15 minutos sem resposta). Peça de novo."));
            } else if (estado == QLatin1String("entregue")) {
                // The approval was already handed out once and did not end in a stored entry here,
                // so only a new request can help.
                limparPedido();
                fim(SyncRede::Expirado,
                    QStringLiteral("A aprovação se perdeu no caminho (a internet caiu?). Peça de "
                                   "novo."));
            } else {
                fim(SyncRede::Falha, QStringLiteral("Resposta inesperada do servidor: ") + estado);
            }
        });
}

void SyncRedeEntrada::concluirEntrada(const QJsonObject& resposta, SyncRede::FimPedido fim)
{
    // O pedido só sai daqui depois de lido inteiro.
    bool lidos[4] = {};
    const QByteArray pk = base64(SyncRede::valorEstado(QStringLiteral("pedido_pk"), &lidos[0]));
    const QByteArray sk = base64(SyncRede::valorEstado(QStringLiteral("pedido_sk"), &lidos[1]));
    const QString idSistema = SyncRede::valorEstado(QStringLiteral("pedido_id_sistema"), &lidos[2]);
    const QString nome = SyncRede::valorEstado(QStringLiteral("pedido_nome"), &lidos[3]);
    if (!lidos[0] || !lidos[1] || !lidos[2] || !lidos[3]) {
        fim(SyncRede::Falha,
            QStringLiteral("Não consegui ler o pedido guardado neste computador."));
        return;
    }
    const QByteArray selada = base64(resposta.value(QStringLiteral("chave_embrulhada")).toString());
    const QString token = resposta.value(QStringLiteral("token")).toString();
    // The sealed text has to be longer than its fixed overhead, otherwise the size computed for
    // chave below would be zero or negative.
    if (token.isEmpty() || selada.size() <= int(crypto_box_SEALBYTES)) {
        fim(SyncRede::Falha,
            QStringLiteral("A aprovação chegou incompleta (sem o token ou sem a chave). Peça de "
                           "novo."));
        return;
    }
    // Takes the overhead off again: 80 sealed bytes leave room for a 32-byte key.
    QByteArray chave(selada.size() - crypto_box_SEALBYTES, '\0');
    // The order of the conditions matters: libsodium reads fixed sizes from pk and sk, so their
    // lengths are checked before the pointers are passed. Opening also fails if the sealed bytes
    // were altered or were made for another public key.
    const bool abriu = sodium_init() >= 0 && pk.size() == int(crypto_box_PUBLICKEYBYTES)
        && sk.size() == int(crypto_box_SECRETKEYBYTES)
        && crypto_box_seal_open(reinterpret_cast<unsigned char*>(chave.data()),
               reinterpret_cast<const unsigned char*>(selada.constData()), quint64(selada.size()),
               reinterpret_cast<const unsigned char*>(pk.constData()),
               reinterpret_cast<const unsigned char*>(sk.constData()))
            == 0;
    if (!abriu || chave.size() != 32) {
        fim(SyncRede::Falha,
            QStringLiteral("Não consegui abrir a chave dos dados que veio do outro computador."));
        return;
    }
    // The id and the name are already in local variables and the key is open, so the stored
    // request is no longer needed.
    limparPedido();
    const QString aprovador = resposta.value(QStringLiteral("aprovado_por"))
                                  .toObject()
                                  .value(QStringLiteral("nome"))
                                  .toString();
    gravarEntrada(idSistema, nome, chave, resposta, [fim, aprovador](bool ok, const QString& t) {
        if (!ok) {
            fim(SyncRede::Falha, t);
            return;
        }
        // A true result means that the entry was stored. If the snapshot then fails, gravarEntrada
        // still reports true, so Aprovado can come with a text saying that the data has not
        // arrived yet.
        fim(SyncRede::Aprovado,
            aprovador.isEmpty() ? t
                                : t + QStringLiteral("\n\n(Aprovado por \"%1\".)").arg(aprovador));
    });
}

// --- Entrar com o segredo do backup ---

void SyncRedeEntrada::entrarComSenha(const QString& idSistema, const QString& nome, bool porSenha,
    const QString& segredo, bool assumir, SyncRede::Fim fim)
{
    const PortaoDaRede::Recuperacao& r = PortaoDaRede::recuperacao();
    // Both functions are needed, the first to prove the secret and the second to obtain the data
    // key, so the test comes before any request is sent.
    if (!r.comprovante || !r.chaveDaVersao) {
        fim(false, QStringLiteral("O backup na nuvem não está disponível neste programa."));
        return;
    }
    const QString id = normalizado(idSistema);
    // Three steps run in sequence, each started from the callback of the one before: make the
    // proof, exchange it for a token, then use the token to get the data key. r is captured by
    // value, so the later steps use the same functions even if they are defined again meanwhile.
    // The request to the server carries the proof and not the secret.
    r.comprovante(m_rede.rede(), id, porSenha, segredo,
        [this, r, id, nome, porSenha, segredo, assumir, fim](
            const QByteArray& prova, const QString& erroProva) {
            if (prova.isEmpty()) {
                fim(false, erroProva);
                return;
            }
            QJsonObject corpo{{QStringLiteral("id_sistema"), id},
                {QStringLiteral("tipo"),
                    porSenha ? QStringLiteral("senha") : QStringLiteral("chave")},
                {QStringLiteral("comprovante"), QString::fromLatin1(prova.toBase64())},
                {QStringLiteral("nome"), nome.left(kTamanhoNome)}};
            if (assumir)
                corpo.insert(QStringLiteral("assumir"), true);
            ApiHttp::requisitarBinarioSemToken(m_rede.rede(), "POST",
                QStringLiteral("/v1/sync/entrar"), SyncRede::corpoJson(corpo), SyncRede::comJson(),
                [this, r, id, nome, porSenha, segredo, fim](
                    int status, const QByteArray&, const QJsonObject& json, const QString& erro) {
                    if (status != 200) {
                        fim(false, textoDaEntradaRecusada(status, json, erro, porSenha));
                        return;
                    }
                    const QString token = json.value(QStringLiteral("token")).toString();
                    const int versao = json.value(QStringLiteral("chaveiro_versao")).toInt(0);
                    // The token is passed directly from the answer because it is not stored yet.
                    // If the key cannot be opened, the entry stops here without writing anything
                    // to the local registration.
                    r.chaveDaVersao(m_rede.rede(), token, id, versao, porSenha, segredo,
                        [this, id, nome, json, fim](const QByteArray& chave, const QString& e) {
                            if (chave.isEmpty()) {
                                fim(false,
                                    QStringLiteral("Não consegui abrir a chave dos dados: ") + e);
                                return;
                            }
                            // The whole answer goes along, since gravarEntrada takes the token,
                            // the number, the responsible mark and the keyring version from it.
                            gravarEntrada(id, nome, chave, json, fim);
                        });
                });
        });
}

// --- Gravar a entrada ---

void SyncRedeEntrada::gravarEntrada(const QString& idSistema, const QString& nome,
    const QByteArray& chaveDados, const QJsonObject& resposta, SyncRede::Fim fim)
{
    const QString token = resposta.value(QStringLiteral("token")).toString();
    const qint64 n = resposta.value(QStringLiteral("computador")).toVariant().toLongLong();
    // Everything is checked before the first write, so an incomplete answer leaves the current
    // registration as it was. The 32 bytes are the same key size that concluirEntrada requires.
    if (token.isEmpty() || !numeroValido(n) || chaveDados.size() != 32) {
        fim(false,
            QStringLiteral(
                "O servidor respondeu sem o token ou com um número de computador inválido."));
        return;
    }
    const QString id = normalizado(idSistema);
    bool ok = false;
    QString erroLido;
    const QString idAtual = normalizado(
        Sql::valor(QStringLiteral("SELECT id_sistema FROM meu_cadastro ORDER BY id LIMIT 1"), {},
            &ok, &erroLido)
            .toString());
    // Sem saber de que rede são os dados daqui, a entrada não decide se volta ou começa.
    if (!ok) {
        fim(false,
            QStringLiteral("Não consegui gravar a entrada na rede neste computador: ") + erroLido);
        return;
    }
    // O mesmo número de outra imobiliária não é uma volta: os dados daqui são de outra rede.
    QString erroNumero;
    const qint64 numeroAqui = DbLocal::computador(&ok, &erroNumero);
    if (!ok) {
        fim(false,
            QStringLiteral("Não consegui gravar a entrada na rede neste computador: ")
                + erroNumero);
        return;
    }
    // Has to be decided before gravarNoBanco, which overwrites the id and may overwrite the number
    // it compares. With number 3 on both sides and "AB12" as both ids this is a return; the same 3
    // with another id is a first entry and loads the snapshot.
    const bool reconectando = n == numeroAqui && id == idAtual;
    // A name typed here wins; otherwise the one the server has for this computer is used.
    const QString nomeFinal
        = nome.isEmpty() ? resposta.value(QStringLiteral("nome")).toString() : nome;

    QString erro;
    if (!gravarNoBanco(id, chaveDados, resposta, reconectando, nomeFinal, n, &erro)) {
        fim(false,
            QStringLiteral("Não consegui gravar a entrada na rede neste computador: ") + erro);
        return;
    }
    // O token chegou pelo banco: lido uma vez, passa para o cofre do sistema.
    CofreToken::invalidar();
    CofreToken::token();

    if (reconectando) {
        // The local data stays, with no snapshot loaded over it, so capture can come on at once.
        DbLocal::ligarCaptura(true);
        if (m_rede.situacao() == 5 || m_rede.situacao() == 6)
            m_rede.mudarSituacao(3, QString());
        emit m_rede.mudou();
        fim(true,
            QStringLiteral("Pronto: este computador (nº %1) voltou a conversar com a rede. Os "
                           "dados daqui ficaram como estavam.")
                .arg(n));
        // fim was already called with the result of the reconnection, so this pass runs with an
        // empty callback and its outcome does not change that answer.
        m_rede.sincronizar({});
        return;
    }
    // Nada feito aqui antes da foto vira mudança a mandar.
    DbLocal::ligarCaptura(false);
    m_rede.baixarEAplicarFoto([this, fim, n](bool okFoto, qint64, const QString& erroFoto) {
        if (!okFoto) {
            // Number, token and key are already stored, so the entry counts as done and fim
            // receives true. foto_pendente stays "1" and capture is not turned on in this branch,
            // which keeps the old local data from being recorded as changes for the network.
            m_rede.mudarSituacao(5, erroFoto);
            fim(true,
                QStringLiteral("Este é o computador %1 da rede, mas os dados ainda não vieram "
                               "(%2). O Vindara tenta de novo sozinho.")
                    .arg(n)
                    .arg(erroFoto));
            return;
        }
        // The mark is cleared only after the snapshot was applied; clearing it earlier would lose
        // the record that data is still missing if the download stopped halfway.
        SyncRede::gravarValorEstado(QStringLiteral("foto_pendente"), QStringLiteral("0"));
        DbLocal::ligarCaptura(true);
        m_rede.estado().ultimoSucesso = m_rede.estado().agora();
        m_rede.mudarSituacao(1, QString());
        // The snapshot is already in place, so the result of this pass is ignored and fim receives
        // true either way. It is called only when the pass ends.
        m_rede.sincronizar([fim, n](bool, const QString&) {
            fim(true,
                QStringLiteral("Pronto! Este é o computador %1 da rede e já está com os dados da "
                               "imobiliária.")
                    .arg(n));
        });
    });
}
