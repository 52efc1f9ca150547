/*
 * Answers HTTP and HTTPS requests on the loopback address in place of real services, and can
 * misbehave on demand. Installers collected in a process-wide list add their routes when a
 * Simulador is built. handleRequest turns each request into a Pedido, stores it, asks responder
 * for a Resposta and passes that to escrever, at once or after a delay. responder tries scripted
 * answers before routes, and escrever writes raw HTTP to the socket so that it can also cut, stall
 * or flood the reply. Both listeners feed this one path and share the same routes, scripts,
 * recorded requests and state.
 */
#include "Simulador.h"

#include <QDebug>
#include <QFile>
#include <QHttpServerRequest>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <vector>

namespace {

// A local static is built on the first call. registrarServico may run while static variables of
// other files are being initialised, and C++ fixes no order between files, so a plain global might
// not be constructed yet.
QList<QPair<QString, Simulador::Instalador>>& servicos()
{
    static QList<QPair<QString, Simulador::Instalador>> lista;
    return lista;
}

// A method outside the list becomes "?", which still reaches routes registered with "*" but none
// registered for a named method.
QByteArray nomeDoMetodo(QHttpServerRequest::Method m)
{
    switch (m) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    case QHttpServerRequest::Method::Connect:
        return "CONNECT";
    case QHttpServerRequest::Method::Trace:
        return "TRACE";
    default:
        return "?";
    }
}

QByteArray frase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 409:
        return "Conflict";
    case 422:
        return "Unprocessable Entity";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    // The number itself is still sent as given; this only keeps the status line complete for codes
    // without an entry above.
    default:
        return "Status";
    }
}

} // namespace

// The first match wins when a header is repeated, and a missing header gives the same empty result
// as one with no value.
QByteArray Simulador::Pedido::cabecalho(const QByteArray& nome) const
{
    for (const auto& c : cabecalhos)
        if (c.first.compare(nome, Qt::CaseInsensitive) == 0)
            return c.second;
    return {};
}

Simulador::Resposta Simulador::Resposta::json(const QVariantMap& objeto, int status)
{
    Resposta r;
    r.status = status;
    r.corpo = QJsonDocument(QJsonObject::fromVariantMap(objeto)).toJson(QJsonDocument::Compact);
    return r;
}

Simulador::Resposta Simulador::Resposta::texto(
    const QByteArray& corpo, int status, const QByteArray& tipo)
{
    Resposta r;
    r.status = status;
    r.corpo = corpo;
    r.tipo = tipo;
    return r;
}

Simulador::Resposta Simulador::Resposta::pagina(
    const QString& titulo, const QString& corpoHtml, int status)
{
    // Both values go through one arg() call, which substitutes them in a single pass, so a "%2"
    // inside the title stays plain text. corpoHtml is inserted as markup, so callers escape their
    // own values before passing them.
    const QString h = QStringLiteral("<!doctype html><html lang=\"pt-BR\"><head><meta "
                                     "charset=\"utf-8\"><meta name=\"viewport\" "
                                     "content=\"width=device-width\"><title>%1</title></head>"
                                     "<body style=\"font-family:sans-serif;max-width:48em\">"
                                     "<h1>%1</h1>%2</body></html>")
                          .arg(titulo.toHtmlEscaped(), corpoHtml);
    return texto(h.toUtf8(), status, "text/html; charset=utf-8");
}

void Simulador::entregarEmail(const QString& para, const QString& assunto, const QString& texto)
{
    m_caixa.append({QDateTime::currentDateTime(), para, assunto, texto});
    qInfo().noquote() << "[Simulador] e-mail para" << para << "-" << assunto << "(leia em"
                      << url() + QStringLiteral("/caixa-de-email)");
}

// Ten characters are taken as a date alone and never go through toLocalTime, so the day cannot
// shift: "2024-03-05" gives "05/03/2024". With a time and an offset it does convert:
// "2024-03-05T01:00:00Z" read at UTC-3 gives "04/03/2024 22:00".
QString Simulador::dataHoraLegivel(const QString& iso)
{
    const QString t = iso.trimmed();
    if (t.size() == 10) {
        const QDate d = QDate::fromString(t, Qt::ISODate);
        return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : iso;
    }
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(t, Qt::ISODate);
    return dt.isValid() ? dt.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")) : iso;
}

namespace {

// Com porta 0, uma porta que nenhuma escuta TLS deste processo usou antes. O
// QNetworkAccessManager guarda a conexão por endereço e porta com o contexto
// TLS da primeira vez; uma escuta nova com outra AC na mesma porta seria
// conferida contra a AC antiga.
bool escutarEmPortaNova(QTcpServer* servidor, quint16 porta)
{
    static QSet<quint16> usadas;
    // A port chosen by the caller skips the check and is not added to usadas; the guarantee covers
    // only ports picked here.
    if (porta != 0)
        return servidor->listen(QHostAddress::LocalHost, porta);
    std::vector<std::unique_ptr<QTcpServer>> repetidas;
    for (int tentativa = 0; tentativa < 64; ++tentativa) {
        if (!servidor->listen(QHostAddress::LocalHost, 0))
            return false;
        if (!usadas.contains(servidor->serverPort())) {
            usadas.insert(servidor->serverPort());
            return true;
        }
        // Segura a porta repetida aberta para a próxima escuta não cair nela.
        auto segura = std::make_unique<QTcpServer>();
        const quint16 repetida = servidor->serverPort();
        // The server must let go of the port before segura can take it. If segura fails to get it,
        // the loop simply tries again, up to 64 times; the held ports are released when the
        // function returns.
        servidor->close();
        if (segura->listen(QHostAddress::LocalHost, repetida))
            repetidas.push_back(std::move(segura));
    }
    return false;
}

} // namespace

Simulador::Simulador(QObject* parent)
    : QAbstractHttpServer(parent)
{
    // Services install in registration order, and rota puts each new route in front, so on
    // overlapping paths the service registered later wins. A service registered after this point
    // does not reach this instance.
    for (const auto& s : servicos())
        s.second(*this);
}

// Defined here and not in the header because unique_ptr needs the full QTemporaryDir type to
// destroy it, and the header only declares that class.
Simulador::~Simulador() = default;

// The constant true exists so that the call can initialise a static variable, which is what makes
// it run at program start.
bool Simulador::registrarServico(const QString& nome, Instalador instalador)
{
    servicos().append({nome, std::move(instalador)});
    return true;
}

quint16 Simulador::iniciar(quint16 porta)
{
    // listen returns 0 on failure, so m_porta doubles as the success flag and url() is only useful
    // after this call has worked.
    m_porta = listen(QHostAddress::LocalHost, porta);
    if (m_porta == 0)
        qWarning() << "[Simulador] não foi possível escutar na porta" << porta;
    return m_porta;
}

QString Simulador::url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_porta);
}

quint16 Simulador::iniciarTls(const QSslConfiguration& configuracao, quint16 porta)
{
    // A AC vai para o disco antes da escuta abrir: o primeiro documento que
    // chegar já tem contra o que conferir a assinatura.
    m_pastaTls = std::make_unique<QTemporaryDir>();
    // The folder is deleted together with m_pastaTls, so this path is good only while that member
    // holds the same folder.
    const QString ac = m_pastaTls->filePath(QStringLiteral("ac.pem"));
    QFile arquivo(ac);
    // gravou carries the first failure forward: once it is false, the && stops further writes.
    bool gravou = m_pastaTls->isValid() && arquivo.open(QIODevice::WriteOnly);
    for (const QSslCertificate& c : configuracao.caCertificates())
        gravou = gravou && arquivo.write(c.toPem()) > 0;
    arquivo.close();
    // With no CA the loop above never runs and gravou may still be true, so an empty list needs
    // its own test.
    if (!gravou || configuracao.caCertificates().isEmpty()) {
        qWarning() << "[Simulador] a AC da escuta TLS não foi gravada em" << ac;
        return 0;
    }
    m_arquivoAc = ac;

    // Um QSslServer próprio em vez de sslSetup(): este valeria para toda escuta
    // aberta depois, e a HTTP dos outros serviços tem de continuar sem TLS.
    auto* servidor = new QSslServer(this);
    // Como um servidor de verdade: o certificado do cliente que não confere
    // encerra o aperto de mão com um alerta do TLS, em vez de fechar a conexão
    // depois dele.
    QSslConfiguration comAlerta = configuracao;
    if (comAlerta.peerVerifyMode() == QSslSocket::VerifyPeer)
        comAlerta.setHandshakeMustInterruptOnError(true);
    servidor->setSslConfiguration(comAlerta);
    // Both signals feed one counter: handshakeInterruptedOnError reports handshakes stopped by the
    // setting above, sslErrors the errors that come up without it.
    connect(servidor, &QSslServer::sslErrors, this,
        [this](QSslSocket*, const QList<QSslError>&) { ++m_recusasTls; });
    connect(servidor, &QSslServer::handshakeInterruptedOnError, this,
        [this](QSslSocket*, const QSslError&) { ++m_recusasTls; });
    if (!escutarEmPortaNova(servidor, porta)) {
        qWarning() << "[Simulador] não foi possível escutar com TLS na porta" << porta;
        delete servidor;
        return 0;
    }
    // Keeps the configuration as the caller gave it, without the alert setting added to the copy.
    m_tls = configuracao;
    m_portaTls = servidor->serverPort();
    // Binding sends requests from this server to the same handleRequest as the plain HTTP
    // listener.
    bind(servidor);
    return m_portaTls;
}

QString Simulador::urlTls() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(m_portaTls);
}

void Simulador::rota(const QByteArray& metodo, const QString& padraoCaminho, Rota r)
{
    // Putting the route first is what lets the last registration win, since responder stops at the
    // first match. anchoredPattern makes the expression cover the whole path: "/cep" does not
    // match "/cep/1".
    m_rotas.prepend({metodo.toUpper(),
        QRegularExpression(QRegularExpression::anchoredPattern(padraoCaminho)), std::move(r)});
}

void Simulador::roteirizar(const QString& prefixo, const Resposta& r, int vezes)
{
    // Entries are used in the order they were added, so two scripts for one prefix play one after
    // the other.
    m_roteiro.append({prefixo, r, vezes});
}

void Simulador::limparRoteiro()
{
    m_roteiro.clear();
}

QList<Simulador::Pedido> Simulador::pedidos() const
{
    return m_pedidos;
}

QList<Simulador::Pedido> Simulador::pedidosEm(const QString& prefixo) const
{
    QList<Pedido> r;
    for (const auto& p : m_pedidos)
        if (p.caminho.startsWith(prefixo))
            r.append(p);
    return r;
}

void Simulador::limparPedidos()
{
    m_pedidos.clear();
}

QString Simulador::escritorioDoToken(const Pedido& p) const
{
    const QByteArray a = p.cabecalho("Authorization");
    if (!a.startsWith("Bearer "))
        return QString();
    const QString token = QString::fromUtf8(a.mid(7));
    // An office stored without a token reads as an empty string, so an empty Bearer value has to
    // be refused before the comparison or it would match that office.
    if (token.isEmpty())
        return QString();
    const QVariantMap escritorios = m_estado.value(QStringLiteral("consultorios")).toMap();
    for (auto it = escritorios.cbegin(); it != escritorios.cend(); ++it)
        if (it.value().toMap().value(QStringLiteral("token")).toString() == token)
            return it.key();
    return QString();
}

// Scripts are matched by path prefix alone, whatever the method, and the first one that fits hides
// the routes. If nothing fits, the caller gets a JSON 404.
Simulador::Resposta Simulador::responder(const Pedido& p)
{
    for (int i = 0; i < m_roteiro.size(); ++i) {
        Roteiro& ro = m_roteiro[i];
        if (!p.caminho.startsWith(ro.prefixo))
            continue;
        // The answer is copied before the entry may be removed, because ro refers into the list.
        // With vezes 2 the first request leaves 1, the second reaches 0 and removes the entry; a
        // count that starts at zero or below is never lowered, so the entry stays.
        Resposta r = ro.resposta;
        if (ro.vezes > 0 && --ro.vezes == 0)
            m_roteiro.removeAt(i);
        return r;
    }
    for (const auto& rr : m_rotas) {
        if (rr.metodo != "*" && rr.metodo != p.metodo)
            continue;
        const auto m = rr.padrao.match(p.caminho);
        if (!m.hasMatch())
            continue;
        QStringList capturas = m.capturedTexts();
        // The first captured text is the whole match; without it, capturas[0] is the first group
        // of the route's expression.
        capturas.removeFirst();
        return rr.rota(p, capturas);
    }
    return Resposta::json({{QStringLiteral("erro"), QStringLiteral("rota_desconhecida")}}, 404);
}

// Cases that return inside the switch write their own bytes or none; those that break share the
// normal path below. Each case also decides whether the connection stays open, which is part of
// the simulated fault.
void Simulador::escrever(QTcpSocket* socket, const Resposta& r)
{
    switch (r.falha) {
    case Falha::DerrubarConexao:
        socket->abort();
        return;
    case Falha::SemResposta:
        return; // o cliente espera até o próprio limite de tempo
    case Falha::RespostaQuebrada:
        // Promete mais bytes do que manda e fecha: o cliente recebe um corpo incompleto.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                      "Content-Length: 4096\r\n\r\n{\"incompleto\":");
        socket->flush();
        socket->disconnectFromHost();
        return;
    case Falha::CorpoSemFim: {
        socket->write("HTTP/1.1 " + QByteArray::number(r.status) + ' ' + frase(r.status)
            + "\r\nContent-Type: " + r.tipo + "\r\nConnection: close\r\n\r\n");
        // The chunk is doubled until it holds at least 65536 bytes, so a short body does not mean
        // a flood of tiny writes: 1000 bytes grow to 128000 in seven doublings.
        QByteArray pedaco = r.corpo.isEmpty() ? QByteArray(1 << 16, '9') : r.corpo;
        while (pedaco.size() < (1 << 16))
            pedaco += pedaco;
        // Refills the send buffer up to about 1 MiB and stops, so memory stays bounded with a slow
        // client. Each bytesWritten signal calls it again, and the first call below starts the
        // cycle.
        auto encher = [socket, pedaco] {
            while (socket->state() == QAbstractSocket::ConnectedState
                && socket->bytesToWrite() < (1 << 20))
                socket->write(pedaco);
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, encher);
        encher();
        return;
    }
    case Falha::Gotejamento: {
        socket->write("HTTP/1.1 " + QByteArray::number(r.status) + ' ' + frase(r.status)
            + "\r\nContent-Type: " + r.tipo + "\r\nConnection: close\r\n\r\n");
        const QByteArray corpo = r.corpo.isEmpty() ? QByteArray("9") : r.corpo;
        // The socket owns the timer, so the dripping ends when the socket is destroyed. posicao is
        // shared because the lambda needs a counter that lasts between ticks; with the body "abc"
        // it sends a, b, c, a and so on.
        auto* relogio = new QTimer(socket);
        auto posicao = std::make_shared<qsizetype>(0);
        connect(relogio, &QTimer::timeout, socket, [socket, corpo, posicao] {
            if (socket->state() != QAbstractSocket::ConnectedState)
                return;
            socket->write(corpo.mid(*posicao % corpo.size(), 1));
            ++*posicao;
        });
        relogio->start(50);
        return;
    }
    case Falha::TamanhoEnorme:
        socket->write("HTTP/1.1 " + QByteArray::number(r.status) + ' ' + frase(r.status)
            + "\r\nContent-Type: " + r.tipo + "\r\nContent-Length: 1000000000000000\r\n\r\n"
            + r.corpo.left(4096));
        socket->flush();
        return;
    case Falha::Nenhuma:
    case Falha::CorpoCortado:
    case Falha::MetadeESegura:
        break;
    }
    // Content-Length below still states the full size. For an 11-byte body the client is promised
    // 11 bytes and receives 5, then sees the connection close, or stay open with MetadeESegura.
    const bool cortar = r.falha == Falha::CorpoCortado || r.falha == Falha::MetadeESegura;
    QByteArray saida = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + frase(r.status) + "\r\n";
    if (!r.tipo.isEmpty())
        saida += "Content-Type: " + r.tipo + "\r\n";
    for (const auto& c : r.cabecalhos)
        saida += c.first + ": " + c.second + "\r\n";
    saida += "Content-Length: " + QByteArray::number(r.corpo.size()) + "\r\n";
    saida += "Connection: close\r\n\r\n";
    saida += cortar ? r.corpo.left(r.corpo.size() / 2) : r.corpo;
    socket->write(saida);
    socket->flush();
    if (r.falha != Falha::MetadeESegura)
        socket->disconnectFromHost();
}

bool Simulador::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    Pedido p;
    p.metodo = nomeDoMetodo(request.method());
    p.caminho = request.url().path();
    p.caminhoCodificado = request.url().path(QUrl::FullyEncoded);
    p.consulta = request.query();
    p.cabecalhos = request.headers();
    p.corpo = request.body();
    // The cast gives null for a plain HTTP socket, so certificadoCliente stays empty there.
    if (const auto* ssl = qobject_cast<const QSslSocket*>(socket))
        p.certificadoCliente = ssl->peerCertificate()
                                   .subjectInfo(QSslCertificate::CommonName)
                                   .join(QLatin1Char(' '));
    // Stored before the answer is worked out, so requests that end in a 404, a fault or a delay
    // are recorded too.
    m_pedidos.append(p);

    const Resposta r = responder(p);
    // The client may be gone by the time the timer fires; QPointer turns null when the socket is
    // destroyed, and the reply is then dropped.
    QPointer<QTcpSocket> s(socket);
    // Dropping the connection goes through the timer even with no delay, so abort() runs from the
    // event loop after this handler has returned.
    if (r.atrasoMs > 0 || r.falha == Falha::DerrubarConexao) {
        QTimer::singleShot(r.atrasoMs, this, [this, s, r] {
            if (s)
                escrever(s, r);
        });
    } else {
        escrever(socket, r);
    }
    return true;
}

void Simulador::missingHandler(const QHttpServerRequest&, QTcpSocket* socket)
{
    escrever(socket, Resposta::texto("nao encontrado", 404));
}
