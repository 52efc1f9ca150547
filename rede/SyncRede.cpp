/*
 * Runs the sync pass of this computer and hands the detailed work to six part objects. iniciar
 * registers the computer and starts a timer, whose aoTique decides when to call sincronizar. A
 * pass fetches the foto if one is pending, then receives, sends, downloads files and runs
 * depoisDosArquivos, each step started from the callback of the one before. The flag in m_estado
 * keeps two passes from overlapping, and terminarPassada lowers it and sets the final situation.
 */
#include "SyncRede.h"

#include "AvisoDeDados.h"
#include "DbLocal.h"
#include "LeituraHttp.h"
#include "PortaoDaRede.h"
#include "Sql.h"
#include "SyncArquivos.h"
#include "SyncRedeComputadores.h"
#include "SyncRedeEntrada.h"
#include "SyncRedeEnvio.h"
#include "SyncRedeEstado.h"
#include "SyncRedeFoto.h"
#include "SyncRedeRecebimento.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QTimer>

namespace {

constexpr int kLimiteMs = 120000;

// Sem o número lido, não é membro e `erro` diz por quê; fora da rede, `erro` vazio.
bool membro(QString* erro)
{
    bool ok = false;
    const qint64 n = DbLocal::computador(&ok, erro);
    if (!ok) {
        qWarning().noquote() << "[SyncRede]" << *erro;
        return false;
    }
    erro->clear();
    return n > 0;
}

// The test depends on the wording of the message: if the text of a connection failure stops
// starting like this, receiving and sending failures show situation 5 instead of 4.
bool semConexao(const QString& texto)
{
    return texto.startsWith(QLatin1String("Sem conexão"));
}

} // namespace

SyncRede* SyncRede::instancia()
{
    static SyncRede* unica = [] {
        auto* r = new SyncRede(nullptr);
        // As telas de baixo ouvem o aviso do banco, não a rede.
        QObject::connect(
            r, &SyncRede::dadosRecebidos, AvisoDeDados::instancia(), &AvisoDeDados::dadosRecebidos);
        return r;
    }();
    return unica;
}

bool SyncRede::redeDisponivel()
{
    return PortaoDaRede::emRede()
        || qEnvironmentVariable("VINDARA_REDE_TESTE") == QLatin1String("1");
}

// The parts are built in the order the header declares them and destroyed in reverse, so m_estado
// comes first and outlives the others. Each receives *this while construction is still under way.
SyncRede::SyncRede(QObject* pai)
    : QObject(pai)
    , m_estado(std::make_unique<SyncRedeEstado>(*this))
    , m_envio(std::make_unique<SyncRedeEnvio>(*this))
    , m_recebimento(std::make_unique<SyncRedeRecebimento>(*this))
    , m_foto(std::make_unique<SyncRedeFoto>(*this))
    , m_entrada(std::make_unique<SyncRedeEntrada>(*this))
    , m_computadores(std::make_unique<SyncRedeComputadores>(*this))
{
}

// Defaulted here and not in the header because unique_ptr needs the complete part classes to
// delete them, and the header only forward-declares them.
SyncRede::~SyncRede() = default;

// --- O estado (SyncRedeEstado) ---

void SyncRede::definirNome(const QString& nome)
{
    SyncRedeEstado::definirNome(nome);
}

QString SyncRede::nomeDoComputador()
{
    return SyncRedeEstado::nomeDoComputador();
}

// The text alone can't show that a read failed. sincronizar looks at `ok` and stops the pass
// rather than take a failed read of foto_pendente as "no foto pending".
QString SyncRede::valorEstado(const QString& chave, bool* ok)
{
    return SyncRedeEstado::valor(chave, ok);
}

void SyncRede::gravarValorEstado(const QString& chave, const QString& valor)
{
    SyncRedeEstado::gravar(chave, valor);
}

QByteArray SyncRede::chaveDosDados()
{
    return SyncRedeEstado::chaveDosDados();
}

QString SyncRede::faltaParaLigar()
{
    return SyncRedeEstado::faltaParaLigar();
}

QString SyncRede::textoSituacao() const
{
    return m_estado->textoSituacao();
}

// The codes as set in this class: 0 outside the network, 1 up to date, 2 pass running, 3 changes
// still to send or not counted, 4 no connection, 5 failure with a message, 6 revoked. At 6 the
// timer starts no more passes and terminarPassada leaves a failure's code unwritten.
int SyncRede::situacao() const
{
    return m_estado->situacao();
}

void SyncRede::mudarSituacao(int situacao, const QString& mensagem)
{
    m_estado->mudarSituacao(situacao, mensagem);
}

void SyncRede::avisarDadosRecebidos()
{
    m_estado->avisarDadosRecebidos();
}

QNetworkAccessManager* SyncRede::rede()
{
    return m_estado->rede();
}

ApiHttp::Cabecalhos SyncRede::cabecalhos() const
{
    return m_estado->cabecalhos();
}

bool SyncRede::sincronizando() const
{
    return m_estado->sincronizando;
}

void SyncRede::definirParada(std::function<void(const QString& passo)> parada)
{
    m_estado->definirParada(std::move(parada));
}

// --- Textos e corpos dos pedidos ---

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

// The order of the tests matters. Status 0 is treated as a failed request before the JSON is read.
// The codes for revoked and unregistered computers come before the bare 401, otherwise a 401
// carrying one of them would get the general text. An unknown code falls to the end: status 500
// with "x" gives "O servidor respondeu 500 (x)."
QString SyncRede::mensagemDoServidor(int status, const QJsonObject& json, const QString& erro)
{
    if (status == 0)
        return LeituraHttp::textoDaFalha(status, erro, QStringLiteral("o servidor do Vindara"));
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

// --- A passada ---

void SyncRede::iniciar(QNetworkAccessManager* r)
{
    m_estado->usarRede(r);
    // A second call keeps the one timer. It starts before the membership test, so a computer that
    // joins a network later is picked up by aoTique without another iniciar.
    if (!m_timerTique) {
        m_timerTique = new QTimer(this);
        m_timerTique->setInterval(3000);
        connect(m_timerTique, &QTimer::timeout, this, &SyncRede::aoTique);
        m_timerTique->start();
    }
    QString semNumero;
    if (!membro(&semNumero)) {
        mudarSituacao(semNumero.isEmpty() ? 0 : 5, semNumero);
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
            // Any other failure, such as no connection, still goes on to a pass, which reports its
            // own error. Only the revoked answer stops above, with change capture turned off.
            sincronizar({});
        },
        kLimiteMs);
}

// Runs every 3 seconds. A queue of the same size as at the last tick is taken as settled and sent
// at once; one still changing waits while the last reception is less than 30 seconds old. Within
// that time, counts of 0, 2, 5, 5 start a pass at the second 5.
void SyncRede::aoTique()
{
    if (m_estado->sincronizando || m_estado->situacao() == 6)
        return;
    QString semNumero;
    if (!membro(&semNumero)) {
        if (!semNumero.isEmpty() && m_estado->situacao() != 5)
            mudarSituacao(5, semNumero);
        return;
    }
    // Sem a contagem, -1: não passa por "nada a enviar" nem por "parado".
    bool contadas = false;
    const int lidas = DbLocal::mudancasPendentes(&contadas);
    const int n = contadas ? lidas : -1;
    const int p = m_estado->pendentesNoTique;
    m_estado->pendentesNoTique = n;
    // terminarPassada stores the count left behind in the same field, so a pass that fails with 2
    // changes still queued is tried again on the next tick.
    if (n > 0 && n == p) {
        sincronizar({});
        return;
    }
    if (m_estado->ultimoRecebimento.isValid()
        && m_estado->ultimoRecebimento.secsTo(m_estado->agora()) < 30) {
        if (n > 0 && m_estado->situacao() != 3)
            mudarSituacao(3, QString());
        return;
    }
    sincronizar({});
}

// `fim` may be empty, as in the calls from the timer, so it is tested before each use. A call
// during another pass is refused at once with false, not queued.
void SyncRede::sincronizar(Fim fim)
{
    QString semNumero;
    if (!membro(&semNumero)) {
        if (!semNumero.isEmpty())
            mudarSituacao(5, semNumero);
        if (fim)
            fim(false,
                semNumero.isEmpty() ? QStringLiteral("Este computador não está em rede.")
                                    : semNumero);
        return;
    }
    if (m_estado->sincronizando) {
        if (fim)
            fim(false, QStringLiteral("Já está sincronizando."));
        return;
    }
    m_estado->sincronizando = true;
    mudarSituacao(2, QString());

    // Sem saber se a foto do banco ainda falta, a passada não segue: aplicar lotes
    // sobre um banco que devia ter vindo da foto separa este computador dos outros.
    bool lido = false;
    const QString fotoPendente = valorEstado(QStringLiteral("foto_pendente"), &lido);
    if (!lido) {
        const QString erro = QStringLiteral("Não consegui ler se falta trazer os dados da rede; "
                                            "tento de novo na próxima passada.");
        qWarning().noquote() << "[SyncRede] passada parada:" << erro;
        terminarPassada(false, erro, false, fim);
        return;
    }
    if (fotoPendente == QLatin1String("1")) {
        baixarEAplicarFoto([this, fim](bool ok, qint64, const QString& erro) {
            // The flag has to fall before sincronizar is called again, or that call would be
            // refused as already running. With foto_pendente now 0, it does the normal pass with
            // the same `fim`. On failure the mark stays at 1, so the next pass asks for the foto
            // again.
            m_estado->sincronizando = false;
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

    // A failure in receiving or sending ends the pass before the later steps. baixarArquivos hands
    // back no result, so the pass goes on to depoisDosArquivos either way. That last step brings
    // its own no-connection flag, while the first two have theirs read from the message text.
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

// Good for a test against zero more than as an exact count, because files add 1 however many wait.
// With 4 pending changes, 3 in an unconfirmed lote and 12 files it gives 4 + 3 + 1 = 8; if the 4
// can't be read, 1 + 3 + 1 = 5.
int SyncRede::pendentesParaEnviar()
{
    // Sem o número lido conta uma: o envio ao sair diz o que houve.
    QString semNumero;
    if (!membro(&semNumero))
        return semNumero.isEmpty() ? 0 : 1;
    // Um lote já fechado que o servidor ainda não numerou também está na fila.
    bool ok = false;
    const int emLote = Sql::valor(QStringLiteral("SELECT COUNT(*) FROM sync_mudancas WHERE lote_id "
                                                 "IN (SELECT lote_id FROM sync_lotes_enviados "
                                                 "WHERE seq = 0)"),
        {}, &ok)
                           .toInt();
    if (!ok)
        qWarning() << "[SyncRede] não consegui contar as mudanças do lote sem confirmação";
    bool contadas = false;
    QString erro;
    const int pendentes = DbLocal::mudancasPendentes(&contadas, &erro);
    if (!contadas)
        qWarning().noquote() << "[SyncRede] não consegui contar as mudanças a enviar:" << erro;
    // O que não foi contado conta como uma: o envio é tentado e diz o que houve.
    return (contadas ? pendentes : 1) + (ok ? emLote : 1)
        + (SyncArquivos::arquivosParaEnviar(1).isEmpty() ? 0 : 1);
}

// Unlike in sincronizar, `fim` must not be empty: it is called here without a test, and an empty
// std::function throws.
void SyncRede::enviarAoSair(Fim fim)
{
    QString semNumero;
    if (!membro(&semNumero) || m_estado->situacao() == 6) {
        fim(false, semNumero.isEmpty() ? textoSituacao() : semNumero);
        return;
    }
    if (m_estado->sincronizando) {
        // `espera` exists to own this one connection: mudou may fire several times during a pass,
        // and deleting the object once the flag is down also drops the slot. The whole check then
        // starts over, since the pass that ended may have emptied the queue or found the computer
        // revoked.
        auto* espera = new QObject(this);
        connect(this, &SyncRede::mudou, espera, [this, espera, fim] {
            if (m_estado->sincronizando)
                return;
            espera->deleteLater();
            enviarAoSair(fim);
        });
        return;
    }
    if (pendentesParaEnviar() == 0) {
        fim(true, QString());
        return;
    }
    m_estado->sincronizando = true;
    mudarSituacao(2, QString());
    enviar([this, fim](
               bool ok, const QString& erro) { terminarPassada(ok, erro, semConexao(erro), fim); });
}

// Closes both a full pass and an enviarAoSair. The flag falls first, so whoever reacts to the new
// situation, such as the wait in enviarAoSair, already finds the pass ended. Inside, semConexao is
// the parameter, which hides the function of that name.
void SyncRede::terminarPassada(bool ok, const QString& erro, bool semConexao, const Fim& fim)
{
    m_estado->sincronizando = false;
    bool contadas = false;
    const int pendentes = DbLocal::mudancasPendentes(&contadas);
    m_estado->pendentesNoTique = contadas ? pendentes : -1;
    if (ok) {
        m_estado->ultimoSucesso = m_estado->agora();
        conferirPedidos();
        // "Em dia" só com a contagem lida e zerada.
        mudarSituacao(contadas && pendentes == 0 ? 1 : 3, QString());
        if (fim)
            fim(true, QStringLiteral("Sincronizado."));
        return;
    }
    // A revocation found during the pass stays: overwriting 6 with 4 or 5 would let aoTique start
    // passes again.
    if (m_estado->situacao() != 6)
        mudarSituacao(semConexao ? 4 : 5, erro);
    if (fim)
        fim(false, erro);
}

// --- As partes da passada ---

void SyncRede::receber(Fim fim)
{
    // From here the part decides when `fim` is called. sincronizar counts on that call: without it
    // the flag stays up and later passes are refused.
    m_recebimento->receber(std::move(fim));
}

void SyncRede::enviar(Fim fim)
{
    m_envio->enviar(std::move(fim));
}

void SyncRede::enviarLote(Fim fim)
{
    m_envio->enviarLote(std::move(fim));
}

void SyncRede::enviarArquivos(Fim fim)
{
    m_envio->enviarArquivos(std::move(fim));
}

void SyncRede::baixarArquivos(std::function<void()> fim)
{
    m_recebimento->baixarArquivos(std::move(fim));
}

// --- Fotos do banco (SyncRedeFoto) ---

void SyncRede::mandarFoto(qint64 ateSeq, Fim fim)
{
    m_foto->mandarFoto(ateSeq, std::move(fim));
}

void SyncRede::depoisDosArquivos(FimDepois fim)
{
    // The third argument of `fim` says whether the failure was a lack of connection, which
    // sincronizar passes on to choose between situations 4 and 5.
    m_foto->depoisDosArquivos(std::move(fim));
}

void SyncRede::baixarEAplicarFoto(FimFoto fim)
{
    m_foto->baixarEAplicarFoto(std::move(fim));
}

void SyncRede::aplicarFoto(int status, const QByteArray& corpo, const QJsonObject& json,
    const QString& erro, qint64 ateSeq, const QString& sha256, FimFoto fim)
{
    m_foto->aplicarFoto(status, corpo, json, erro, ateSeq, sha256, std::move(fim));
}

QStringList SyncRede::colunasComuns(
    QSqlDatabase db, const QString& esquema, const QString& tabela, bool* ok, QString* erro)
{
    return SyncRedeFoto::colunasComuns(db, esquema, tabela, ok, erro);
}

QString SyncRede::arquivoDeTrabalho()
{
    return SyncRedeFoto::arquivoDeTrabalho();
}

// --- Ligar e entrar (SyncRedeEntrada) ---

void SyncRede::ligar(const QString& nome, Fim fim)
{
    m_entrada->ligar(nome, std::move(fim));
}

void SyncRede::pedirEntrada(const QString& idSistema, const QString& nome, Fim fim)
{
    m_entrada->pedirEntrada(idSistema, nome, std::move(fim));
}

void SyncRede::consultarPedido(FimPedido fim)
{
    m_entrada->consultarPedido(std::move(fim));
}

void SyncRede::concluirEntrada(const QJsonObject& resposta, FimPedido fim)
{
    m_entrada->concluirEntrada(resposta, std::move(fim));
}

void SyncRede::gravarEntrada(const QString& idSistema, const QString& nome,
    const QByteArray& chaveDados, const QJsonObject& resposta, Fim fim)
{
    m_entrada->gravarEntrada(idSistema, nome, chaveDados, resposta, std::move(fim));
}

void SyncRede::entrarComSenha(const QString& idSistema, const QString& nome, bool porSenha,
    const QString& segredo, bool assumir, Fim fim)
{
    m_entrada->entrarComSenha(idSistema, nome, porSenha, segredo, assumir, std::move(fim));
}

QString SyncRede::codigoVerificacao(const QByteArray& chavePublica, const QString& pedidoId)
{
    return SyncRedeEntrada::codigoVerificacao(chavePublica, pedidoId);
}

bool SyncRede::temPedido()
{
    return SyncRedeEntrada::temPedido();
}

void SyncRede::limparPedido()
{
    SyncRedeEntrada::limparPedido();
}

// --- Computadores e eventos (SyncRedeComputadores) ---

void SyncRede::conferirPedidos()
{
    // terminarPassada calls this after a successful pass, before it changes the situation, so
    // entry requests are looked for at the pace of the passes.
    m_computadores->conferirPedidos();
}

void SyncRede::anunciarPedidos(int status, const QJsonObject& resposta)
{
    m_computadores->anunciarPedidos(status, resposta);
}

void SyncRede::esquecerPedidoAnunciado(const QString& pedidoId)
{
    m_computadores->esquecerPedidoAnunciado(pedidoId);
}

void SyncRede::aprovarPedido(const QString& pedidoId, const QByteArray& chavePublica, Fim fim)
{
    m_computadores->aprovarPedido(pedidoId, chavePublica, std::move(fim));
}

void SyncRede::recusarPedido(const QString& pedidoId, Fim fim)
{
    m_computadores->recusarPedido(pedidoId, std::move(fim));
}

void SyncRede::listarComputadores(
    std::function<void(bool ok, const QJsonArray& computadores, const QString& erro)> fim)
{
    m_computadores->listarComputadores(std::move(fim));
}

void SyncRede::revogar(int computador, Fim fim)
{
    m_computadores->revogar(computador, std::move(fim));
}

void SyncRede::reativar(int computador, Fim fim)
{
    m_computadores->reativar(computador, std::move(fim));
}

void SyncRede::tornarResponsavel(int computador, bool forcar, Fim fim)
{
    m_computadores->tornarResponsavel(computador, forcar, std::move(fim));
}

void SyncRede::listarEventos(
    qint64 depois, std::function<void(bool ok, const QJsonArray& eventos, const QString& erro)> fim)
{
    m_computadores->listarEventos(depois, std::move(fim));
}

void SyncRede::conferirEventos()
{
    m_computadores->conferirEventos();
}

void SyncRede::aplicarEventos(bool ok, const QJsonArray& eventos, const QString& anterior)
{
    m_computadores->aplicarEventos(ok, eventos, anterior);
}

QString SyncRede::textoDoEvento(const QJsonObject& evento)
{
    // The sentence is built from the event object, without the state of this instance.
    return SyncRedeComputadores::textoDoEvento(evento);
}
