/*
 * Keeps this computer's network state in two places: rows in the database, reached by the static
 * methods, and session members that last as long as the object. The situation is a number set by
 * mudarSituacao, which signals the change through SyncRede, and textoSituacao turns it into text
 * when asked. The network manager and the notice timer are created on first use as children of
 * SyncRede, which then owns them.
 */
#include "SyncRedeEstado.h"

#include "DbLocal.h"
#include "Relogio.h"
#include "Sql.h"
#include "SyncArquivos.h"
#include "SyncRede.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QTimer>

SyncRedeEstado::SyncRedeEstado(SyncRede& rede)
    : m_dono(rede)
{
}

// ok is required, since it is read without a null test. An empty text with ok true means no row or
// no value; with ok false it means the read failed.
QString SyncRedeEstado::valor(const QString& chave, bool* ok)
{
    QString erro;
    const QVariant v = Sql::valor(
        QStringLiteral("SELECT valor FROM sync_estado WHERE chave = ?"), {chave}, ok, &erro);
    if (!*ok) {
        qWarning().noquote() << "[SyncRede] estado" << chave << "não lido:" << erro;
        return QString();
    }
    return v.isNull() ? QString() : v.toString();
}

void SyncRedeEstado::gravar(const QString& chave, const QString& valor)
{
    QString erro;
    // One statement serves both a new and an existing key; ON CONFLICT depends on chave being
    // unique in the table. A failure goes only to the log, so the caller is not told.
    if (!Sql::executar(QStringLiteral("INSERT INTO sync_estado (chave, valor) VALUES (?, ?) ON "
                                      "CONFLICT(chave) DO UPDATE SET valor = excluded.valor"),
            {chave, valor}, &erro))
        qWarning().noquote() << "[SyncRede] estado" << chave << "não gravado:" << erro;
}

void SyncRedeEstado::definirNome(const QString& nome)
{
    // A name made only of spaces becomes empty here, and the one already stored is kept.
    const QString limpo = nome.trimmed().left(60);
    if (!limpo.isEmpty())
        gravar(QStringLiteral("nome"), limpo);
}

QString SyncRedeEstado::nomeDoComputador()
{
    // Sem o nome lido, o computador aparece sem nome (o motivo já foi ao log).
    bool ok = false;
    const QString nome = valor(QStringLiteral("nome"), &ok);
    return ok ? nome : QString();
}

// Returns exactly 32 bytes or nothing. A failed read, a missing key and a text of the wrong size
// all come out empty, so callers need only test isEmpty.
QByteArray SyncRedeEstado::chaveDosDados()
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

// An empty return means nothing is missing; any other text is the message to show.
QString SyncRedeEstado::faltaParaLigar()
{
    if (chaveDosDados().isEmpty())
        return QStringLiteral("Ligue antes o backup na nuvem (Configurações → Segurança): a chave "
                              "dele é a chave que protege os dados da rede, e é com a recuperação "
                              "do backup que os outros computadores entram.");
    return QString();
}

QString SyncRedeEstado::textoSituacao() const
{
    switch (m_situacao) {
    case 1:
        return QStringLiteral("🔄 Rede: em dia")
            + (ultimoSucesso.isValid() ? QStringLiteral(" (")
                        + ultimoSucesso.toString(QStringLiteral("HH:mm")) + QLatin1Char(')')
                                       : QString());
    case 2:
        return QStringLiteral("🔄 Rede: sincronizando...");
    case 3: {
        bool contadas = false;
        const int n = DbLocal::mudancasPendentes(&contadas);
        // A count that failed is said in words, because showing n would give a number nobody
        // counted.
        return contadas
            ? QStringLiteral("⏳ Rede: %1 mudança(s) a enviar").arg(n)
            : QStringLiteral("⏳ Rede: há mudanças a enviar (não foi possível contá-las)");
    }
    case 4:
        // The time shown is that of the last success, not the moment the connection dropped.
        return QStringLiteral("⚠ Rede: sem conexão")
            + (ultimoSucesso.isValid()
                    ? QStringLiteral(" desde ") + ultimoSucesso.toString(QStringLiteral("HH:mm"))
                    : QString());
    case 5:
        return QStringLiteral("⚠ Rede: ") + m_mensagem;
    case 6:
        return QStringLiteral("⛔ Rede: computador revogado");
    default:
        return QString();
    }
}

// Both fields are set before the signal, so a slot that calls textoSituacao at once gets the new
// text.
void SyncRedeEstado::mudarSituacao(int situacao, const QString& mensagem)
{
    m_situacao = situacao;
    m_mensagem = mensagem;
    emit m_dono.mudou();
}

void SyncRedeEstado::avisarDadosRecebidos()
{
    if (!m_timerDados) {
        m_timerDados = new QTimer(&m_dono);
        m_timerDados->setSingleShot(true);
        m_timerDados->setInterval(500);
        QObject::connect(m_timerDados, &QTimer::timeout, &m_dono, &SyncRede::dadosRecebidos);
    }
    // Starting a running timer resets its 500 ms: calls at 0, 200 and 400 ms give a single
    // dadosRecebidos at about 900 ms.
    m_timerDados->start();
}

QNetworkAccessManager* SyncRedeEstado::rede()
{
    if (!m_rede)
        m_rede = new QNetworkAccessManager(&m_dono);
    return m_rede;
}

// Only the pointer is kept, with no change of owner, so the object must outlive its use here. Null
// leaves the current manager in place.
void SyncRedeEstado::usarRede(QNetworkAccessManager* rede)
{
    if (rede)
        m_rede = rede;
}

ApiHttp::Cabecalhos SyncRedeEstado::cabecalhos() const
{
    ApiHttp::Cabecalhos c;
    bool ok = false;
    QString erro;
    const qint64 n = DbLocal::computador(&ok, &erro);
    if (!ok)
        qWarning().noquote() << "[SyncRede] pedido sem o número do computador:" << erro;
    // Without a valid number the request still goes out, only without this header.
    if (n > 0)
        c.append({QByteArrayLiteral("X-Computador"), QByteArray::number(n)});
    return c;
}

QDateTime SyncRedeEstado::agora() const
{
    return Relogio::agora();
}

void SyncRedeEstado::definirParada(std::function<void(const QString& passo)> parada)
{
    m_parada = std::move(parada);
}

void SyncRedeEstado::parar(const QString& passo) const
{
    // Calling an empty std::function throws, so with no function set this does nothing.
    if (m_parada)
        m_parada(passo);
}
