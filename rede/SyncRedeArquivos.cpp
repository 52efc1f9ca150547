/*
 * Moves files between this computer and the server one at a time, as a chain of callbacks.
 * enviarArquivos and baixarArquivos each put a list and a completion callback in a shared struct,
 * which every pending request holds, so the state lives as long as the chain does. Contents are
 * encrypted with the data key before the PUT and decrypted after the GET. The legs differ on
 * failure: an upload that may work later ends its leg with an error, while a failed download only
 * postpones that file and the leg goes on.
 */
#include "SyncArquivos.h"
#include "SyncLotes.h"
#include "SyncRede.h"

#include <QDebug>
#include <memory>

// As duas pernas dos arquivos de uma passada: mandar os pendentes daqui antes
// do lote e trazer os que as linhas recebidas pedem. Uma requisição por vez,
// até 20 arquivos por perna.
namespace {

constexpr int kLimiteMs = 300000;

// Recusa que não muda na próxima tentativa: o arquivo fica resolvido para não
// segurar os lotes deste computador. Um computador recusado não é recusa do arquivo.
bool recusaDefinitiva(int status, const QJsonObject& json)
{
    // Only a 4xx can be final. With 401, 408 and 429 taken out, 413 goes on to the next test,
    // while 503 or a status of 0 leaves the file to be tried again.
    if (status < 400 || status > 499 || status == 401 || status == 408 || status == 429)
        return false;
    const QString e = json.value(QStringLiteral("erro")).toString();
    return e != QLatin1String("computador_revogado")
        && e != QLatin1String("computador_nao_registrado");
}

struct Envio
{
    QList<SyncArquivos::Arquivo> lista;
    SyncRede::Fim fim;
};

void enviarProximo(SyncRede* rede, std::shared_ptr<Envio> envio)
{
    // The loop only turns over files settled without a request. Once a PUT is issued the function
    // returns, and its callback comes back in for the next file.
    while (!envio->lista.isEmpty()) {
        const SyncArquivos::Arquivo a = envio->lista.takeFirst();
        const QByteArray conteudo = SyncArquivos::lerConteudo(a);
        // Vazio ou grande demais: não viaja, e não volta a ser oferecido.
        if (conteudo.isEmpty() || conteudo.size() > SyncArquivos::tamanhoMaximo) {
            SyncArquivos::marcarOk(a.chave);
            continue;
        }
        const QByteArray corpo = SyncLotes::cifrar(conteudo, SyncRede::chaveDosDados());
        if (corpo.isEmpty()) {
            envio->fim(false,
                QStringLiteral("Não consegui cifrar o arquivo ") + SyncArquivos::descricao(a)
                    + QStringLiteral(" (a chave dos dados)."));
            return;
        }
        ApiHttp::Cabecalhos c = rede->cabecalhos();
        c.append(
            {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/octet-stream")});
        // The hash covers the encrypted bytes, which are what travels in the body, not the plain
        // content.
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
                    SyncArquivos::marcarOk(a.chave);
                } else {
                    // Ends the leg here: files already marked keep their mark, and this one and
                    // the rest of the list stay unmarked.
                    envio->fim(false,
                        QStringLiteral("Não consegui mandar o arquivo ")
                            + SyncArquivos::descricao(a) + QStringLiteral(": ")
                            + SyncRede::mensagemDoServidor(status, json, erro));
                    return;
                }
                enviarProximo(rede, envio);
            },
            kLimiteMs);
        return;
    }
    envio->fim(true, QString());
}

struct Baixa
{
    QList<SyncArquivos::Arquivo> lista;
    int recebidos = 0;
    std::function<void()> fim;
};

void baixarProximo(SyncRede* rede, std::shared_ptr<Baixa> baixa)
{
    if (baixa->lista.isEmpty()) {
        // One notice for the whole leg, given before fim and only if something was written: with
        // three files and two written, it is sent once.
        if (baixa->recebidos > 0)
            rede->avisarDadosRecebidos();
        baixa->fim();
        return;
    }
    const SyncArquivos::Arquivo a = baixa->lista.takeFirst();
    ApiHttp::requisitarBinario(
        rede->rede(), "GET", QStringLiteral("/v1/sync/arquivos/") + a.chave, QByteArray(),
        rede->cabecalhos(),
        [rede, baixa, a](int status, const QByteArray& corpo, const QJsonObject&, const QString&) {
            // Stays false unless the answer is 200, the body decrypts to something and the file is
            // written, so a 404 and a wrong key are both postponed by adiar.
            bool gravou = false;
            if (status == 200) {
                const QByteArray claro = SyncLotes::decifrar(corpo, SyncRede::chaveDosDados());
                gravou = !claro.isEmpty() && SyncArquivos::gravar(a, claro, nullptr);
            }
            if (gravou) {
                SyncArquivos::marcarOk(a.chave);
                ++baixa->recebidos;
            } else {
                SyncArquivos::adiar(a.chave);
            }
            baixarProximo(rede, baixa);
        },
        kLimiteMs);
}

} // namespace

void SyncRede::enviarArquivos(Fim fim)
{
    auto envio = std::make_shared<Envio>();
    envio->lista = SyncArquivos::arquivosParaEnviar(SyncArquivos::porPerna);
    envio->fim = std::move(fim);
    enviarProximo(this, envio);
}

void SyncRede::baixarArquivos(std::function<void()> fim)
{
    auto baixa = std::make_shared<Baixa>();
    baixa->lista = SyncArquivos::arquivosParaBaixar(SyncArquivos::porPerna);
    baixa->fim = std::move(fim);
    baixarProximo(this, baixa);
}
