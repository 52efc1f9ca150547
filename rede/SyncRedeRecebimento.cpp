#include "SyncRedeRecebimento.h"

#include "DbLocal.h"
#include "SyncArquivos.h"
#include "SyncLotes.h"
#include "SyncRedeEstado.h"

#include <QDebug>
#include <memory>

// O recebimento de uma passada: os lotes por página e, depois do lote, os
// arquivos que as linhas recebidas pedem (uma requisição por vez, até 20).
namespace {

// O que se sabe de um lote que não abriu. O resumo da lista do servidor não é
// autenticado: só a marca da cifra diz algo, e ela não separa um lote
// estragado de um cifrado com outra chave.
QString textoDeNaoAbriu(qint64 seq, SyncLotes::FalhaAoAbrir motivo)
{
    using F = SyncLotes::FalhaAoAbrir;
    switch (motivo) {
    case F::Chave:
        return QStringLiteral("Não consegui abrir o lote %1: este computador não tem a chave dos "
                              "dados (entre na rede pela recuperação do backup).")
            .arg(seq);
    case F::Cortado:
        return QStringLiteral("O lote %1 chegou cortado ou danificado.").arg(seq);
    case F::Mac:
        return QStringLiteral("Não consegui abrir o lote %1: ele chegou danificado ou foi cifrado "
                              "com outra chave dos dados. Se isso acontecer com todos os lotes, "
                              "entre na rede pela recuperação do backup.")
            .arg(seq);
    case F::GrandeDemais:
        return QStringLiteral("O lote %1 é grande demais para ser aberto (mais de %2 MB).")
            .arg(seq)
            .arg(SyncLotes::maiorLoteAberto >> 20);
    case F::Descompactar:
    case F::Nenhuma:
        break;
    }
    return QStringLiteral("O lote %1 chegou danificado (o conteúdo não descompacta).").arg(seq);
}

constexpr int kLimiteMs = 120000;
constexpr int kLimiteArquivoMs = 300000;

} // namespace

struct SyncRedeRecebimento::Baixa
{
    QList<SyncArquivos::Arquivo> lista;
    int recebidos = 0;
    std::function<void()> fim;
};

void SyncRedeRecebimento::baixarProximo(SyncRede* rede, std::shared_ptr<Baixa> baixa)
{
    if (baixa->lista.isEmpty()) {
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
        kLimiteArquivoMs);
}

SyncRedeRecebimento::SyncRedeRecebimento(SyncRede& rede)
    : m_rede(rede)
{
}

void SyncRedeRecebimento::receber(SyncRede::Fim fim)
{
    receberPagina(std::move(fim));
}

void SyncRedeRecebimento::receberPagina(SyncRede::Fim fim, bool depoisDaFoto)
{
    const QString caminho
        = QStringLiteral("/v1/sync/lotes?depois=%1&limite=200").arg(SyncLotes::ultimaSeq());
    ApiHttp::requisitarBinario(
        m_rede.rede(), "GET", caminho, QByteArray(), m_rede.cabecalhos(),
        [this, fim, depoisDaFoto](
            int status, const QByteArray&, const QJsonObject& json, const QString& erro) {
            if (status != 200) {
                if (json.value(QStringLiteral("erro")).toString()
                    == QLatin1String("computador_revogado")) {
                    DbLocal::ligarCaptura(false);
                    m_rede.mudarSituacao(6, QString());
                }
                fim(false, SyncRede::mensagemDoServidor(status, json, erro));
                return;
            }
            m_rede.estado().ultimoRecebimento = m_rede.estado().agora();
            if (json.value(QStringLiteral("comecar_pela_foto")).toBool()) {
                // Uma foto que não alcança os lotes guardados traria a mesma resposta
                // para sempre.
                if (depoisDaFoto) {
                    fim(false,
                        QStringLiteral("A foto do banco da rede está atrasada em relação "
                                       "aos lotes guardados (tente de novo mais tarde)."));
                    return;
                }
                // O que este computador tem a mandar sai antes da foto, que apaga os
                // livros daqui; os lotes dele acima da foto voltam a ser aplicados.
                m_rede.enviarLote([this, fim](bool ok, const QString& erroEnvio) {
                    if (!ok) {
                        fim(false, erroEnvio);
                        return;
                    }
                    m_rede.estado().fotoForcada = true;
                    m_rede.baixarEAplicarFoto(
                        [this, fim](bool okFoto, qint64, const QString& erroFoto) {
                            m_rede.estado().fotoForcada = false;
                            if (!okFoto) {
                                fim(false, erroFoto);
                                return;
                            }
                            receberPagina(fim, true);
                        });
                });
                return;
            }
            struct Pagina
            {
                QJsonArray lotes;
                bool mais = false;
                int i = 0;
                std::function<void()> proximo;
            };
            auto pagina = std::make_shared<Pagina>();
            pagina->lotes = json.value(QStringLiteral("lotes")).toArray();
            pagina->mais = json.value(QStringLiteral("mais")).toBool();
            std::weak_ptr<Pagina> fraca = pagina;
            pagina->proximo = [this, fim, fraca] {
                auto pg = fraca.lock();
                if (!pg)
                    return;
                if (pg->i >= pg->lotes.size()) {
                    SyncLotes::limparConfirmados();
                    const QStringList avisos = SyncLotes::tomarAvisos();
                    if (!avisos.isEmpty())
                        emit m_rede.alteracoesSubstituidas(avisos);
                    if (pg->mais) {
                        receberPagina(fim);
                        return;
                    }
                    SyncRede::gravarValorEstado(QStringLiteral("proprios_acima"), QString());
                    fim(true, QString());
                    return;
                }
                const QJsonObject item = pg->lotes.at(pg->i++).toObject();
                const qint64 seq = item.value(QStringLiteral("seq")).toVariant().toLongLong();
                const qint64 computador
                    = item.value(QStringLiteral("computador")).toVariant().toLongLong();
                const QString digest = item.value(QStringLiteral("sha256")).toString();
                // Um número que já passou é um lote repetido (ou renumerado) pelo
                // servidor: não volta a ser aplicado e a última sequência não recua.
                if (seq <= SyncLotes::ultimaSeq()) {
                    qWarning() << "[SyncRede] lote" << seq << "repetido pelo servidor ignorado";
                    pg->proximo();
                    return;
                }
                // A lista do servidor não é autenticada: "é daqui" só vale para um
                // lote que este computador mandou e recebeu esse número; o resto é
                // baixado e o remetente sai do conteúdo aberto.
                // Sem essas leituras a passada para: tomar o lote por daqui ou
                // por de outro sem saber separa este computador dos outros.
                bool lido = false;
                const QString acima
                    = SyncRede::valorEstado(QStringLiteral("proprios_acima"), &lido);
                if (!lido)
                    return fim(false,
                        QStringLiteral("Não consegui ler até onde os lotes daqui já vieram; tento "
                                       "de novo na próxima passada."));
                QString erroNumero;
                const qint64 eu = DbLocal::computador(&lido, &erroNumero);
                if (!lido)
                    return fim(
                        false, erroNumero + QStringLiteral("; tento de novo na próxima passada."));
                const bool proprio = computador == eu;
                const bool comoDeOutro = proprio && !acima.isEmpty() && seq > acima.toLongLong();
                QString erroEnviado;
                const bool daqui
                    = proprio && !comoDeOutro && SyncLotes::enviadoComSeq(seq, &lido, &erroEnviado);
                if (!lido) {
                    qWarning().noquote() << "[SyncRede] lote" << seq
                                         << "não conferido entre os enviados:" << erroEnviado;
                    return fim(false,
                        QStringLiteral("Não consegui ver se o lote %1 saiu deste computador: %2")
                            .arg(seq)
                            .arg(erroEnviado));
                }
                if (daqui) {
                    SyncLotes::gravarUltimaSeq(seq);
                    pg->proximo();
                    return;
                }
                ApiHttp::requisitarBinario(
                    m_rede.rede(), "GET", QStringLiteral("/v1/sync/lotes/%1").arg(seq),
                    QByteArray(), m_rede.cabecalhos(),
                    [this, fim, pg, seq, digest, comoDeOutro](int st, const QByteArray& corpo,
                        const QJsonObject& resposta, const QString& erroRede) {
                        auto falhar = [&](const QString& texto) { fim(false, texto); };
                        // Um lote que não abre conta como falha do lote: repetida, a
                        // tela oferece pulá-lo, e a rede não fica parada nele.
                        auto naoAbriu = [&](const QString& texto) {
                            SyncLotes::registrarFalha(seq, texto);
                            fim(false, texto);
                        };
                        if (st != 200)
                            return falhar(SyncRede::mensagemDoServidor(st, resposta, erroRede));
                        if (!digest.isEmpty() && digest != SyncRede::sha256Hex(corpo))
                            return naoAbriu(QStringLiteral("O lote %1 chegou danificado no caminho "
                                                           "(diferente do que foi enviado).")
                                                .arg(seq));
                        SyncLotes::FalhaAoAbrir motivo = SyncLotes::FalhaAoAbrir::Nenhuma;
                        const QByteArray textoLote
                            = SyncLotes::decifrar(corpo, SyncRede::chaveDosDados(), &motivo);
                        if (textoLote.isEmpty())
                            return naoAbriu(textoDeNaoAbriu(seq, motivo));
                        QString erroLote;
                        // Um lote grande vai em fatias, com a janela rodando entre elas.
                        if (!SyncLotes::aplicar(textoLote, seq, &erroLote, comoDeOutro,
                                SyncLotes::deixarAJanelaRodar)) {
                            SyncLotes::registrarFalha(seq, erroLote);
                            // As telas podem ter lido parte do lote desfeito entre as fatias.
                            m_rede.avisarDadosRecebidos();
                            return falhar(QStringLiteral("Não consegui aplicar o lote %1: %2")
                                              .arg(seq)
                                              .arg(erroLote));
                        }
                        emit m_rede.mudou();
                        m_rede.avisarDadosRecebidos();
                        pg->proximo();
                    },
                    kLimiteMs);
            };
            // A página vive enquanto uma resposta a espera (o passo seguinte só a
            // vê por referência fraca, sem ciclo).
            pagina->proximo();
        },
        kLimiteMs);
}

void SyncRedeRecebimento::baixarArquivos(std::function<void()> fim)
{
    auto baixa = std::make_shared<Baixa>();
    baixa->lista = SyncArquivos::arquivosParaBaixar(SyncArquivos::porPerna);
    baixa->fim = std::move(fim);
    baixarProximo(&m_rede, baixa);
}
