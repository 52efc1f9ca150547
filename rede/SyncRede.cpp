#include "SyncRede.h"

#include "AvisoDeDados.h"
#include "DbLocal.h"
#include "PortaoDaRede.h"
#include "RedeNoPortao.h"
#include "Sql.h"
#include "SyncArquivos.h"
#include "SyncLotes.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTimer>
#include <memory>

namespace {

// O que se sabe de um lote que não abriu. Com o resumo do remetente conferido,
// os bytes são os que ele mandou: a marca que não confere diz outra chave.
QString textoDeNaoAbriu(qint64 seq, SyncLotes::FalhaAoAbrir motivo, bool digestConfere)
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
        if (digestConfere)
            return QStringLiteral("Não consegui abrir o lote %1: ele foi cifrado com uma chave dos "
                                  "dados diferente da deste computador (entre na rede pela "
                                  "recuperação do backup).")
                .arg(seq);
        return QStringLiteral("Não consegui abrir o lote %1: ele chegou danificado ou foi cifrado "
                              "com outra chave dos dados.")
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

bool membro()
{
    return DbLocal::computador() > 0;
}

// Quem chama a rede já a tem no programa: ela responde pelos portões do piso.
void responderPeloPortao()
{
    static const bool feito = (RedeNoPortao::registrar(), true);
    Q_UNUSED(feito)
}

bool semConexao(const QString& texto)
{
    return texto.startsWith(QLatin1String("Sem conexão"));
}

} // namespace

SyncRede* SyncRede::instancia()
{
    static SyncRede* unica = [] {
        auto* r = new SyncRede(nullptr);
        responderPeloPortao();
        // As telas de baixo ouvem o aviso do banco, não a rede.
        QObject::connect(
            r, &SyncRede::dadosRecebidos, AvisoDeDados::instancia(), &AvisoDeDados::dadosRecebidos);
        return r;
    }();
    return unica;
}

bool SyncRede::emRede()
{
    responderPeloPortao();
    return PortaoDaRede::emRede();
}

bool SyncRede::redeDisponivel()
{
    return emRede() || qEnvironmentVariable("VINDARA_REDE_TESTE") == QLatin1String("1");
}

bool SyncRede::ehResponsavel()
{
    responderPeloPortao();
    return PortaoDaRede::ehResponsavel();
}

bool SyncRede::ehResponsavelOuSozinho()
{
    responderPeloPortao();
    return PortaoDaRede::ehResponsavelOuSozinho();
}

QString SyncRede::soNoResponsavel(const QString& funcao)
{
    return PortaoDaRede::soNoResponsavel(funcao);
}

void SyncRede::definirNome(const QString& nome)
{
    const QString limpo = nome.trimmed().left(60);
    if (!limpo.isEmpty())
        gravarValorEstado(QStringLiteral("nome"), limpo);
}

QString SyncRede::nomeDoComputador()
{
    return valorEstado(QStringLiteral("nome"));
}

QString SyncRede::valorEstado(const QString& chave)
{
    bool ok = false;
    const QVariant v
        = Sql::valor(QStringLiteral("SELECT valor FROM sync_estado WHERE chave = ?"), {chave}, &ok);
    return ok && !v.isNull() ? v.toString() : QString();
}

void SyncRede::gravarValorEstado(const QString& chave, const QString& valor)
{
    Sql::executar(QStringLiteral("INSERT INTO sync_estado (chave, valor) VALUES (?, ?) ON "
                                 "CONFLICT(chave) DO UPDATE SET valor = excluded.valor"),
        {chave, valor});
}

QByteArray SyncRede::chaveDosDados()
{
    bool ok = false;
    const QString texto = Sql::valor(QStringLiteral("SELECT backup_chave_dados FROM meu_cadastro "
                                                    "ORDER BY id LIMIT 1"),
        {}, &ok)
                              .toString();
    if (!ok || texto.isEmpty())
        return QByteArray();
    const auto r = QByteArray::fromBase64Encoding(texto.toLatin1());
    if (!r || r.decoded.size() != 32)
        return QByteArray();
    return r.decoded;
}

QString SyncRede::faltaParaLigar()
{
    if (chaveDosDados().isEmpty())
        return QStringLiteral("Ligue antes o backup na nuvem (Configurações → Segurança): a chave "
                              "dele é a chave que protege os dados da rede, e é com a recuperação "
                              "do backup que os outros computadores entram.");
    return QString();
}

QString SyncRede::textoSituacao() const
{
    switch (m_situacao) {
    case 1:
        return QStringLiteral("🔄 Rede: em dia")
            + (m_ultimoSucesso.isValid() ? QStringLiteral(" (")
                        + m_ultimoSucesso.toString(QStringLiteral("HH:mm")) + QLatin1Char(')')
                                         : QString());
    case 2:
        return QStringLiteral("🔄 Rede: sincronizando...");
    case 3:
        return QStringLiteral("⏳ Rede: %1 mudança(s) a enviar").arg(DbLocal::mudancasPendentes());
    case 4:
        return QStringLiteral("⚠ Rede: sem conexão")
            + (m_ultimoSucesso.isValid()
                    ? QStringLiteral(" desde ") + m_ultimoSucesso.toString(QStringLiteral("HH:mm"))
                    : QString());
    case 5:
        return QStringLiteral("⚠ Rede: ") + m_mensagem;
    case 6:
        return QStringLiteral("⛔ Rede: computador revogado");
    default:
        return QString();
    }
}

void SyncRede::mudarSituacao(int situacao, const QString& mensagem)
{
    m_situacao = situacao;
    m_mensagem = mensagem;
    emit mudou();
}

void SyncRede::avisarDadosRecebidos()
{
    if (!m_timerDados) {
        m_timerDados = new QTimer(this);
        m_timerDados->setSingleShot(true);
        m_timerDados->setInterval(500);
        connect(m_timerDados, &QTimer::timeout, this, &SyncRede::dadosRecebidos);
    }
    m_timerDados->start();
}

QNetworkAccessManager* SyncRede::rede()
{
    if (!m_rede)
        m_rede = new QNetworkAccessManager(this);
    return m_rede;
}

QString SyncRede::sha256Hex(const QByteArray& dados)
{
    return QString::fromLatin1(QCryptographicHash::hash(dados, QCryptographicHash::Sha256).toHex());
}

QByteArray SyncRede::corpoJson(const QJsonObject& corpo)
{
    return QJsonDocument(corpo).toJson(QJsonDocument::Compact);
}

ApiHttp::Cabecalhos SyncRede::comJson(ApiHttp::Cabecalhos cabecalhos)
{
    cabecalhos.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    return cabecalhos;
}

QString SyncRede::mensagemDoServidor(int status, const QJsonObject& json, const QString& erro)
{
    if (status == 0)
        return QStringLiteral("Sem conexão com o servidor do Vindara.")
            + (erro.isEmpty() ? QString() : QStringLiteral(" (") + erro + QLatin1Char(')'));
    const QString e = json.value(QStringLiteral("erro")).toString();
    if (e == QLatin1String("computador_revogado"))
        return QStringLiteral("Este computador foi tirado da rede (revogado). Peça a quem "
                              "administra para reativar.");
    if (e == QLatin1String("computador_nao_registrado"))
        return QStringLiteral("Este computador não está registrado na rede.");
    if (status == 401)
        return QStringLiteral(
            "O servidor não aceita mais o acesso deste computador (ele caiu: outro computador "
            "recuperou o backup, por exemplo). Em Configurações → Usuários e rede, clique em "
            "\"Entrar numa rede\" e peça para o computador responsável aprovar de novo: o número "
            "e os dados daqui continuam.");
    if (e == QLatin1String("revogar_responsavel"))
        return QStringLiteral("Esse computador é o responsável: passe a responsabilidade para "
                              "outro antes de tirá-lo da rede.");
    if (e == QLatin1String("so_administrador") || e == QLatin1String("so_responsavel"))
        return QStringLiteral("Só o computador RESPONSÁVEL da rede pode fazer isso.");
    if (e == QLatin1String("responsavel_ativo"))
        return QStringLiteral("O servidor não aceitou a troca do computador responsável agora. "
                              "Tente de novo em alguns minutos.");
    return QStringLiteral("O servidor respondeu %1%2.")
        .arg(status)
        .arg(e.isEmpty() ? QString() : QStringLiteral(" (") + e + QLatin1Char(')'));
}

ApiHttp::Cabecalhos SyncRede::cabecalhos() const
{
    ApiHttp::Cabecalhos c;
    const qint64 n = DbLocal::computador();
    if (n > 0)
        c.append({QByteArrayLiteral("X-Computador"), QByteArray::number(n)});
    return c;
}

void SyncRede::definirRelogio(std::function<QDateTime()> relogio)
{
    // A espera dos arquivos anda no mesmo relógio.
    SyncArquivos::definirRelogio(relogio);
    m_relogio = std::move(relogio);
}

void SyncRede::definirParada(std::function<void(const QString& passo)> parada)
{
    m_parada = std::move(parada);
}

void SyncRede::parar(const QString& passo) const
{
    if (m_parada)
        m_parada(passo);
}

QDateTime SyncRede::agora() const
{
    return m_relogio ? m_relogio() : QDateTime::currentDateTime();
}

// --- A passada ---

void SyncRede::iniciar(QNetworkAccessManager* r)
{
    if (r)
        m_rede = r;
    if (!m_timerTique) {
        m_timerTique = new QTimer(this);
        m_timerTique->setInterval(3000);
        connect(m_timerTique, &QTimer::timeout, this, &SyncRede::aoTique);
        m_timerTique->start();
    }
    if (!membro()) {
        mudarSituacao(0, QString());
        return;
    }
    const QString nome = nomeDoComputador();
    const QJsonObject corpo{
        {QStringLiteral("nome"), nome.isEmpty() ? QStringLiteral("Computador") : nome}};
    ApiHttp::requisitarBinario(
        rede(), "POST", QStringLiteral("/v1/sync/computadores"), corpoJson(corpo), comJson(),
        [this](int status, const QByteArray&, const QJsonObject& json, const QString&) {
            if (status == 200) {
                gravarValorEstado(QStringLiteral("responsavel"),
                    json.value(QStringLiteral("responsavel")).toBool() ? QStringLiteral("1")
                                                                       : QStringLiteral("0"));
            } else if (json.value(QStringLiteral("erro")).toString()
                == QLatin1String("computador_revogado")) {
                DbLocal::ligarCaptura(false);
                mudarSituacao(6, QString());
                return;
            }
            sincronizar({});
        },
        kLimiteMs);
}

void SyncRede::aoTique()
{
    if (!membro() || m_sincronizando || m_situacao == 6)
        return;
    const int n = DbLocal::mudancasPendentes();
    const int p = m_pendentesNoTique;
    m_pendentesNoTique = n;
    if (n > 0 && n == p) {
        sincronizar({});
        return;
    }
    if (m_ultimoRecebimento.isValid() && m_ultimoRecebimento.secsTo(agora()) < 30) {
        if (n > 0 && m_situacao != 3)
            mudarSituacao(3, QString());
        return;
    }
    sincronizar({});
}

void SyncRede::sincronizar(Fim fim)
{
    if (!membro()) {
        if (fim)
            fim(false, QStringLiteral("Este computador não está em rede."));
        return;
    }
    if (m_sincronizando) {
        if (fim)
            fim(false, QStringLiteral("Já está sincronizando."));
        return;
    }
    m_sincronizando = true;
    mudarSituacao(2, QString());

    if (valorEstado(QStringLiteral("foto_pendente")) == QLatin1String("1")) {
        baixarEAplicarFoto([this, fim](bool ok, qint64, const QString& erro) {
            m_sincronizando = false;
            if (ok) {
                gravarValorEstado(QStringLiteral("foto_pendente"), QStringLiteral("0"));
                DbLocal::ligarCaptura(true);
                sincronizar(fim);
                return;
            }
            mudarSituacao(5, erro);
            if (fim)
                fim(false, QStringLiteral("Não consegui trazer os dados da rede: ") + erro);
        });
        return;
    }

    receber([this, fim](bool ok, const QString& erro) {
        if (!ok) {
            terminarPassada(false, erro, semConexao(erro), fim);
            return;
        }
        enviar([this, fim](bool ok2, const QString& erro2) {
            if (!ok2) {
                terminarPassada(false, erro2, semConexao(erro2), fim);
                return;
            }
            baixarArquivos([this, fim] {
                depoisDosArquivos([this, fim](bool ok3, const QString& erro3, bool sem) {
                    terminarPassada(ok3, ok3 ? QString() : erro3, sem, fim);
                });
            });
        });
    });
}

void SyncRede::terminarPassada(bool ok, const QString& erro, bool semConexao, const Fim& fim)
{
    m_sincronizando = false;
    m_pendentesNoTique = DbLocal::mudancasPendentes();
    if (ok) {
        m_ultimoSucesso = agora();
        conferirPedidos();
        mudarSituacao(DbLocal::mudancasPendentes() == 0 ? 1 : 3, QString());
        if (fim)
            fim(true, QStringLiteral("Sincronizado."));
        return;
    }
    if (m_situacao != 6)
        mudarSituacao(semConexao ? 4 : 5, erro);
    if (fim)
        fim(false, erro);
}

void SyncRede::receber(Fim fim)
{
    receberPagina(std::move(fim));
}

void SyncRede::receberPagina(Fim fim, bool depoisDaFoto)
{
    const QString caminho
        = QStringLiteral("/v1/sync/lotes?depois=%1&limite=200").arg(SyncLotes::ultimaSeq());
    ApiHttp::requisitarBinario(
        rede(), "GET", caminho, QByteArray(), cabecalhos(),
        [this, fim, depoisDaFoto](
            int status, const QByteArray&, const QJsonObject& json, const QString& erro) {
            if (status != 200) {
                if (json.value(QStringLiteral("erro")).toString()
                    == QLatin1String("computador_revogado")) {
                    DbLocal::ligarCaptura(false);
                    mudarSituacao(6, QString());
                }
                fim(false, mensagemDoServidor(status, json, erro));
                return;
            }
            m_ultimoRecebimento = agora();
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
                enviarLote([this, fim](bool ok, const QString& erroEnvio) {
                    if (!ok) {
                        fim(false, erroEnvio);
                        return;
                    }
                    m_fotoForcada = true;
                    baixarEAplicarFoto([this, fim](bool okFoto, qint64, const QString& erroFoto) {
                        m_fotoForcada = false;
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
                        emit alteracoesSubstituidas(avisos);
                    if (pg->mais) {
                        receberPagina(fim);
                        return;
                    }
                    gravarValorEstado(QStringLiteral("proprios_acima"), QString());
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
                const QString acima = valorEstado(QStringLiteral("proprios_acima"));
                const bool proprio = computador == DbLocal::computador();
                const bool comoDeOutro = proprio && !acima.isEmpty() && seq > acima.toLongLong();
                if (proprio && !comoDeOutro && SyncLotes::enviadoComSeq(seq)) {
                    SyncLotes::gravarUltimaSeq(seq);
                    pg->proximo();
                    return;
                }
                ApiHttp::requisitarBinario(
                    rede(), "GET", QStringLiteral("/v1/sync/lotes/%1").arg(seq), QByteArray(),
                    cabecalhos(),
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
                            return falhar(mensagemDoServidor(st, resposta, erroRede));
                        const bool digestConfere = !digest.isEmpty() && digest == sha256Hex(corpo);
                        if (!digest.isEmpty() && !digestConfere)
                            return naoAbriu(QStringLiteral("O lote %1 chegou danificado no caminho "
                                                           "(diferente do que foi enviado).")
                                                .arg(seq));
                        SyncLotes::FalhaAoAbrir motivo = SyncLotes::FalhaAoAbrir::Nenhuma;
                        const QByteArray textoLote
                            = SyncLotes::decifrar(corpo, chaveDosDados(), &motivo);
                        if (textoLote.isEmpty())
                            return naoAbriu(textoDeNaoAbriu(seq, motivo, digestConfere));
                        QString erroLote;
                        if (!SyncLotes::aplicar(textoLote, seq, &erroLote, comoDeOutro)) {
                            SyncLotes::registrarFalha(seq, erroLote);
                            return falhar(QStringLiteral("Não consegui aplicar o lote %1: %2")
                                              .arg(seq)
                                              .arg(erroLote));
                        }
                        emit mudou();
                        avisarDadosRecebidos();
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

void SyncRede::enviar(Fim fim)
{
    enviarArquivos([this, fim](bool ok, const QString& erro) {
        if (!ok) {
            fim(false, erro);
            return;
        }
        enviarLote(fim);
    });
}

void SyncRede::enviarLote(Fim fim)
{
    const SyncLotes::Lote lote = SyncLotes::fecharLote(SyncLotes::limiteLote);
    if (lote.loteId.isEmpty()) {
        fim(true, QString());
        return;
    }
    const QByteArray corpo = SyncLotes::cifrar(lote.json, chaveDosDados());
    if (corpo.isEmpty()) {
        fim(false, QStringLiteral("Não consegui cifrar o lote (a chave dos dados)."));
        return;
    }
    ApiHttp::Cabecalhos c = cabecalhos();
    c.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/octet-stream")});
    c.append({QByteArrayLiteral("X-Lote-Id"), lote.loteId.toLatin1()});
    c.append({QByteArrayLiteral("X-Lote-Sha256"), sha256Hex(corpo).toLatin1()});
    const QString loteId = lote.loteId;
    ApiHttp::requisitarBinario(
        rede(), "POST", QStringLiteral("/v1/sync/lotes"), corpo, c,
        [this, fim, loteId](
            int status, const QByteArray&, const QJsonObject& json, const QString& erro) {
            if (status != 200) {
                fim(false, mensagemDoServidor(status, json, erro));
                return;
            }
            parar(QStringLiteral("lote_aceito"));
            SyncLotes::confirmarEnvio(
                loteId, json.value(QStringLiteral("seq")).toVariant().toLongLong());
            enviarLote(fim);
        },
        kLimiteMs);
}
