/*
 * Hangs a Leitor on a network reply and lets it interrupt the request when the body or the total
 * time passes the limits. limitar() collects the body here, while acompanhar() only counts bytes
 * that the caller reads. Both go through instalar(), and the query functions later find the same
 * Leitor again as a named child of the reply, so limits, body and cut reason live as long as the
 * reply does. The cut texts begin with fixed prefixes, which textoDaFalha() uses to tell a cut
 * from a network error.
 */
#include "LeituraHttp.h"

#include "Texto.h"

#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <atomic>

namespace LeituraHttp {

namespace {

// Ceiling in milliseconds, 0 for none. It is read when a reader is installed, so a change does not
// touch replies already being followed.
std::atomic<int> g_teto{0};

// leitorDe() finds the reader by this name and casts without checking the type, so no other direct
// child of a reply may carry it.
const char kNome[] = "vindara_leitura_http";

// O começo dos textos do corte, que textoDaFalha reconhece.
const QString kTamanho = QStringLiteral("A resposta do servidor passou de ");
const QString kPrazo = QStringLiteral("A resposta do servidor não terminou em ");

// O estado da leitura mora num filho da resposta e morre com ela.
class Leitor : public QObject
{
public:
    Leitor(QNetworkReply* resposta, const Limites& limites, bool fluxo)
        : QObject(resposta)
        , m_resposta(resposta)
        , m_limites(limites)
        , m_fluxo(fluxo)
    {
        setObjectName(QLatin1String(kNome));
    }

    void cortar(Corte c)
    {
        // The first cut wins: a deadline that fires after a size cut does not change the reason.
        if (m_corte != Corte::Nenhum || !m_resposta)
            return;
        // The reason is stored before abort(), because abort() emits finished() and a slot that
        // runs then must already see the cut through corte() and status().
        m_corte = c;
        m_corpo.clear();
        m_corpo.squeeze();
        m_resposta->abort();
    }

    // Quem chamou registra o corte, com LeituraHttp::erro: uma linha só por falha.

    // Traz o que chegou, ou corta se passar do teto.
    void puxar()
    {
        // A closed device cannot be read, and in the streaming mode taking bytes here would steal
        // them from the caller.
        if (m_fluxo || m_corte != Corte::Nenhum || !m_resposta || !m_resposta->isOpen())
            return;
        const qint64 chegou = m_resposta->bytesAvailable();
        if (chegou <= 0)
            return;
        // Checked before reading, so the stored body does not pass the limit. With a limit of 1000
        // and 900 stored, 100 more bytes are accepted and 101 cut the reply.
        if (m_corpo.size() + chegou > m_limites.bytes) {
            cortar(Corte::Tamanho);
            return;
        }
        m_corpo += m_resposta->read(chegou);
    }

    void conferirDeclarado()
    {
        if (!m_resposta)
            return;
        // Refuses an oversized reply as soon as its headers arrive. A reply without a declared
        // length passes here and is held by the count of received bytes; a length that is not a
        // number counts as too large.
        const QVariant tamanho = m_resposta->header(QNetworkRequest::ContentLengthHeader);
        bool ok = false;
        const qint64 n = tamanho.toLongLong(&ok);
        if (tamanho.isValid() && (!ok || n > m_limites.bytes))
            cortar(Corte::Tamanho);
    }

    // No fluxo quem lê é quem chama: aqui só se conta o que chegou.
    void contar(qint64 recebidos)
    {
        if (recebidos > m_limites.bytes)
            cortar(Corte::Tamanho);
    }

    // Guarded pointer: it turns null when the reply is destroyed, which is why the methods test it
    // first.
    QPointer<QNetworkReply> m_resposta;
    Limites m_limites;
    bool m_fluxo = false;
    QByteArray m_corpo;
    Corte m_corte = Corte::Nenhum;
};

Leitor* leitorDe(const QNetworkReply* resposta)
{
    if (!resposta)
        return nullptr;
    return static_cast<Leitor*>(
        resposta->findChild<QObject*>(QLatin1String(kNome), Qt::FindDirectChildrenOnly));
}

} // namespace

namespace {

Leitor* instalar(QNetworkReply* resposta, const Limites& limites, bool fluxo)
{
    // A second call for the same reply does nothing: the first limits stay, and the null return
    // stops the callers from connecting the signals twice.
    if (!resposta || leitorDe(resposta))
        return nullptr;
    Limites l = limites;
    const int teto = g_teto.load();
    // The ceiling shortens a longer deadline and also supplies one where the call had none: with a
    // ceiling of 50, both 0 and 30000 become 50, while 20 stays 20.
    if (teto > 0 && (l.prazoMs <= 0 || l.prazoMs > teto))
        l.prazoMs = teto;
    auto* leitor = new Leitor(resposta, l, fluxo);
    QObject::connect(resposta, &QNetworkReply::metaDataChanged, leitor, &Leitor::conferirDeclarado);
    if (l.prazoMs > 0) {
        auto* relogio = new QTimer(leitor);
        relogio->setSingleShot(true);
        relogio->setTimerType(Qt::PreciseTimer); // o grosso pode vir até 5% antes
        QObject::connect(
            relogio, &QTimer::timeout, leitor, [leitor] { leitor->cortar(Corte::Prazo); });
        // The reply can outlive its end, so the clock has to stop there; otherwise it would later
        // mark a complete reply as cut and corpo() would come back empty.
        QObject::connect(resposta, &QNetworkReply::finished, relogio, &QTimer::stop);
        relogio->start(l.prazoMs);
    }
    return leitor;
}

} // namespace

void limitar(QNetworkReply* resposta, const Limites& limites)
{
    Leitor* leitor = instalar(resposta, limites, false);
    if (!leitor)
        return;
    // O buffer do Qt não cresce além disto: o resto espera no socket.
    resposta->setReadBufferSize(qMin<qint64>(leitor->m_limites.bytes + 1, qint64(1) << 20));
    QObject::connect(resposta, &QIODevice::readyRead, leitor, &Leitor::puxar);
}

void acompanhar(QNetworkReply* resposta, const Limites& limites)
{
    Leitor* leitor = instalar(resposta, limites, true);
    if (!leitor)
        return;
    // downloadProgress brings the running total, not the size of the last piece, so contar()
    // compares it directly without adding up.
    QObject::connect(resposta, &QNetworkReply::downloadProgress, leitor,
        [leitor](qint64 recebidos, qint64) { leitor->contar(recebidos); });
}

QByteArray corpo(QNetworkReply* resposta)
{
    Leitor* l = leitorDe(resposta);
    if (!l) {
        if (resposta)
            qWarning() << "[LeituraHttp] resposta lida sem limite; nada entregue";
        return QByteArray();
    }
    // Fetches what arrived after the last readyRead. This may itself cut the reply, so the cut is
    // tested only afterwards.
    l->puxar();
    return l->m_corte == Corte::Nenhum ? l->m_corpo : QByteArray();
}

Corte corte(const QNetworkReply* resposta)
{
    const Leitor* l = leitorDe(resposta);
    return l ? l->m_corte : Corte::Nenhum;
}

int status(const QNetworkReply* resposta)
{
    if (!resposta || corte(resposta) != Corte::Nenhum)
        return 0;
    // Qt numbers connection and proxy errors below ContentAccessDenied. A connection lost mid-body
    // may still carry a 200 attribute, and this test turns it into 0; a 404 is above the boundary
    // and keeps its status.
    const QNetworkReply::NetworkError e = resposta->error();
    if (e != QNetworkReply::NoError && e < QNetworkReply::ContentAccessDenied)
        return 0;
    return resposta->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

QString erro(const QNetworkReply* resposta)
{
    const Leitor* l = leitorDe(resposta);
    if (l && l->m_corte == Corte::Tamanho)
        return textoTamanho(l->m_limites.bytes);
    if (l && l->m_corte == Corte::Prazo)
        return textoPrazo(l->m_limites.prazoMs);
    return resposta ? resposta->errorString() : QString();
}

QString textoTamanho(qint64 bytes)
{
    return kTamanho + Texto::tamanho(bytes) + QStringLiteral(" e foi interrompida.");
}

QString textoPrazo(int prazoMs)
{
    // Rounds up to whole seconds, at least 1, then picks the largest unit that divides exactly:
    // 1500 ms gives "2 s", 90000 gives "90 s", 120000 gives "2 min" and 7200000 gives "2 h". Hours
    // are tested first because whole hours are whole minutes too.
    const int s = qMax(1, (prazoMs + 999) / 1000);
    const QString tempo = s % 3600 == 0 ? QStringLiteral("%1 h").arg(s / 3600)
        : s % 60 == 0                   ? QStringLiteral("%1 min").arg(s / 60)
                                        : QStringLiteral("%1 s").arg(s);
    return kPrazo + tempo + QStringLiteral(" e foi interrompida.");
}

namespace {

QString comMaiuscula(const QString& texto)
{
    return texto.isEmpty() ? texto : texto.at(0).toUpper() + texto.mid(1);
}

// O miolo do texto do corte: "64 MB" de "... passou de 64 MB e foi interrompida."
QString miolo(const QString& erro, const QString& comeco)
{
    return erro.mid(comeco.size()).section(QStringLiteral(" e foi interrompida."), 0, 0);
}

} // namespace

// Status 0 means there was no complete reply, so the error text decides the sentence. The cut
// prefixes are tested before the general connection message, and the special codes 401, 403 and
// 429 before the general 4xx sentence at the end.
QString textoDaFalha(int status, const QString& erro, const QString& servico)
{
    const QString quem = comMaiuscula(servico);
    if (status == 0) {
        if (erro.startsWith(kTamanho))
            return QStringLiteral("%1 mandou uma resposta grande demais (mais de %2), e ela foi "
                                  "interrompida sem ser usada. Não é a internet: tente de novo "
                                  "mais tarde e, se repetir, fale com o suporte.")
                .arg(quem, miolo(erro, kTamanho));
        if (erro.startsWith(kPrazo))
            return QStringLiteral("%1 não respondeu em %2, e o pedido foi interrompido. Tente de "
                                  "novo daqui a pouco.")
                .arg(quem, miolo(erro, kPrazo));
        return erro.isEmpty()
            ? QStringLiteral("Sem conexão com %1. Confira a internet e tente de novo.").arg(servico)
            : QStringLiteral("Sem conexão com %1 (%2). Confira a internet e tente de novo.")
                  .arg(servico, erro);
    }
    if (status < 400)
        return QStringLiteral("%1 respondeu de um jeito inesperado (código %2).")
            .arg(quem)
            .arg(status);
    if (status == 401 || status == 403)
        return QStringLiteral("%1 recusou o acesso (código %2).").arg(quem).arg(status);
    if (status == 429)
        return QStringLiteral("%1 pediu para esperar: recebeu pedidos demais (código 429). Tente "
                              "de novo daqui a pouco.")
            .arg(quem);
    if (status >= 500)
        return QStringLiteral("%1 está com problema agora (código %2). Tente de novo daqui a "
                              "pouco.")
            .arg(quem)
            .arg(status);
    return QStringLiteral("%1 recusou o pedido (código %2).").arg(quem).arg(status);
}

void definirTetoDoPrazo(int ms)
{
    g_teto.store(qMax(0, ms));
}

} // namespace LeituraHttp
