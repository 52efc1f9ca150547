/*
 * Sends one pass of local data to the server: pending files first, then batches of changes, each
 * body encrypted with the data key. The batches start only when the file leg ends well. Both legs
 * are loops made of callbacks: a response settles its item and then starts the next request, so
 * each leg has one request in flight at a time. The first failure that is not a final refusal of a
 * file ends the pass through fim, and the item that failed stays unmarked.
 */
#include "SyncRedeEnvio.h"

#include "SyncArquivos.h"
#include "SyncLotes.h"
#include "SyncRedeEstado.h"

#include <QDebug>
#include <memory>

// O envio de uma passada. Os arquivos vão antes do lote, uma requisição por
// vez, até 20 por perna.
namespace {

constexpr int kLimiteMs = 120000;
// 300000 ms gives a file five minutes, against the two of a batch.
constexpr int kLimiteArquivoMs = 300000;

// Recusa que não muda na próxima tentativa: o arquivo fica resolvido para não
// segurar os lotes deste computador. Um computador recusado não é recusa do arquivo.
bool recusaDefinitiva(int status, const QJsonObject& json)
{
    // Only a 4xx can be final: a 413 goes on to the next test, while a 500 returns false here.
    // 401, 408 and 429 are left out because login, timeout and request rate can change before the
    // next attempt.
    if (status < 400 || status > 499 || status == 401 || status == 408 || status == 429)
        return false;
    const QString e = json.value(QStringLiteral("erro")).toString();
    return e != QLatin1String("computador_revogado")
        && e != QLatin1String("computador_nao_registrado");
}

} // namespace

// State of one file leg. Each callback holds the shared_ptr, so the list and fim live on between
// requests, after enviarArquivos has returned.
struct SyncRedeEnvio::Envio
{
    QList<SyncArquivos::Arquivo> lista;
    SyncRede::Fim fim;
};

// The loop turns only for files settled without the network. Once a request goes out the function
// returns, and the callback calls it again with the same envio. The callback keeps rede as a plain
// pointer, so that object must outlive the request.
void SyncRedeEnvio::enviarProximo(SyncRede* rede, std::shared_ptr<Envio> envio)
{
    while (!envio->lista.isEmpty()) {
        const SyncArquivos::Arquivo a = envio->lista.takeFirst();
        bool lido = false;
        QString erroLido;
        const QByteArray conteudo = SyncArquivos::lerConteudo(a, &lido, &erroLido);
        // Sem ler, nada de dar o arquivo por mandado: a passada para e diz.
        if (!lido) {
            qWarning().noquote() << "[SyncRede] o arquivo" << SyncArquivos::descricao(a)
                                 << "não foi lido:" << erroLido;
            envio->fim(false,
                QStringLiteral("Não consegui ler o arquivo ") + SyncArquivos::descricao(a)
                    + QStringLiteral(": ") + erroLido);
            return;
        }
        // Vazio ou grande demais: não viaja, e não volta a ser oferecido.
        if (conteudo.isEmpty() || conteudo.size() > SyncArquivos::tamanhoMaximo) {
            SyncArquivos::marcarOk(a.chave);
            // No request went out, so no callback will come to continue the leg: the loop itself
            // has to go on to the next file.
            continue;
        }
        const QByteArray corpo = SyncLotes::cifrar(conteudo, SyncRede::chaveDosDados());
        // The content is not empty at this point, so an empty body can only mean that encryption
        // failed. It ends the leg without marking the file.
        if (corpo.isEmpty()) {
            envio->fim(false,
                QStringLiteral("Não consegui cifrar o arquivo ") + SyncArquivos::descricao(a)
                    + QStringLiteral(" (a chave dos dados)."));
            return;
        }
        ApiHttp::Cabecalhos c = rede->cabecalhos();
        c.append(
            {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/octet-stream")});
        // The hash is of the encrypted body, the bytes that travel, not of the file as read from
        // disk.
        c.append({QByteArrayLiteral("X-Conteudo-Sha256"), SyncRede::sha256Hex(corpo).toLatin1()});
        ApiHttp::requisitarBinario(
            rede->rede(), "PUT", QStringLiteral("/v1/sync/arquivos/") + a.chave, corpo, c,
            [rede, envio, a](
                int status, const QByteArray&, const QJsonObject& json, const QString& erro) {
                if (status == 200 || status == 201 || status == 204) {
                    SyncArquivos::marcarOk(a.chave);
                } else if (recusaDefinitiva(status, json)) {
                    qWarning().noquote()
                        << "[SyncRede] o servidor recusou o arquivo" << SyncArquivos::descricao(a)
                        << "de vez:" << SyncRede::mensagemDoServidor(status, json, erro)
                        << "- ele não vai mais para a rede";
                    // Marked just like an accepted file, so the leg goes on to the rest instead of
                    // stopping at the same refusal in every pass.
                    SyncArquivos::marcarOk(a.chave);
                } else {
                    // Any other answer ends the leg here: this file is not marked and the ones
                    // left in the list are not tried.
                    envio->fim(false,
                        QStringLiteral("Não consegui mandar o arquivo ")
                            + SyncArquivos::descricao(a) + QStringLiteral(": ")
                            + SyncRede::mensagemDoServidor(status, json, erro));
                    return;
                }
                enviarProximo(rede, envio);
            },
            kLimiteArquivoMs);
        return;
    }
    // Also reached at once when there was nothing to send, and that counts as success, so enviar
    // goes on to the batches.
    envio->fim(true, QString());
}

SyncRedeEnvio::SyncRedeEnvio(SyncRede& rede)
    : m_rede(rede)
{
}

void SyncRedeEnvio::enviar(SyncRede::Fim fim)
{
    enviarArquivos([this, fim](bool ok, const QString& erro) {
        if (!ok) {
            fim(false, erro);
            return;
        }
        enviarLote(fim);
    });
}

// Sends batches until fecharLote returns one without an id. Each accepted batch calls this method
// again from its callback, and fim is called once, at the end or at the first failure.
void SyncRedeEnvio::enviarLote(SyncRede::Fim fim)
{
    const SyncLotes::Lote lote = SyncLotes::fecharLote(SyncLotes::limiteLote);
    // The error is tested before the empty id, or a batch that could not be closed might pass for
    // "nothing left to send" and end the pass as a success.
    if (!lote.erro.isEmpty()) {
        fim(false, lote.erro);
        return;
    }
    if (lote.loteId.isEmpty()) {
        fim(true, QString());
        return;
    }
    const QByteArray corpo = SyncLotes::cifrar(lote.json, SyncRede::chaveDosDados());
    if (corpo.isEmpty()) {
        fim(false, QStringLiteral("Não consegui cifrar o lote (a chave dos dados)."));
        return;
    }
    ApiHttp::Cabecalhos c = m_rede.cabecalhos();
    c.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/octet-stream")});
    c.append({QByteArrayLiteral("X-Lote-Id"), lote.loteId.toLatin1()});
    c.append({QByteArrayLiteral("X-Lote-Sha256"), SyncRede::sha256Hex(corpo).toLatin1()});
    const QString loteId = lote.loteId;
    ApiHttp::requisitarBinario(
        m_rede.rede(), "POST", QStringLiteral("/v1/sync/lotes"), corpo, c,
        [this, fim, loteId](
            int status, const QByteArray&, const QJsonObject& json, const QString& erro) {
            if (status != 200) {
                fim(false, SyncRede::mensagemDoServidor(status, json, erro));
                return;
            }
            // This point lies between the server's acceptance and the local confirmation. A
            // function set with definirParada sees the state where the server has the batch and
            // this computer has not yet noted its seq.
            m_rede.estado().parar(QStringLiteral("lote_aceito"));
            // The confirmation has to come before the next enviarLote, which asks fecharLote for a
            // batch again.
            SyncLotes::confirmarEnvio(
                loteId, json.value(QStringLiteral("seq")).toVariant().toLongLong());
            enviarLote(fim);
        },
        kLimiteMs);
}

void SyncRedeEnvio::enviarArquivos(SyncRede::Fim fim)
{
    auto envio = std::make_shared<Envio>();
    envio->lista = SyncArquivos::arquivosParaEnviar(SyncArquivos::porPerna);
    envio->fim = std::move(fim);
    enviarProximo(&m_rede, envio);
}
