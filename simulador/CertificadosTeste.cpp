/*
 * Builds test certificates by running the openssl command line, leaving each intermediate file in
 * the given folder. autoridade provides the signing authority that the other two functions call
 * for first; criarPfx then makes a key and request, signs it and packs a .pfx, while
 * configuracaoServidor signs a server certificate and loads it into a TLS configuration. Each step
 * reads files written by the previous one, so the first failure ends the chain with an empty
 * result. The error pointer is written without a null check and must be valid.
 */
#include "CertificadosTeste.h"

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>

namespace CertificadosTeste {

namespace {

// Runs one openssl command and waits for it, up to 10 seconds to start and 60 to finish. A
// timeout, a crash and a non-zero exit code all count as failure, with the tool's error output in
// the message.
bool openssl(const QStringList& argumentos, QString* erro)
{
    QProcess p;
    p.start(QStringLiteral("openssl"), argumentos);
    if (!p.waitForStarted(10000)) {
        *erro = QStringLiteral("openssl não iniciou: ") + p.errorString();
        return false;
    }
    // With its input closed, a command that reads standard input gets end of file instead of
    // waiting for an answer until the timeout.
    p.closeWriteChannel();
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *erro = QStringLiteral("openssl ") + argumentos.join(QLatin1Char(' '))
            + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAllStandardError());
        return false;
    }
    return true;
}

} // namespace

QString autoridade(const QString& pasta, QString* erro)
{
    const QString pem = pasta + QStringLiteral("/ac.pem");
    // The existence of ac.pem alone decides reuse, and ac.key is expected beside it. Replacing the
    // authority means certificates signed earlier in this folder no longer match it.
    if (QFile::exists(pem))
        return pem;
    if (!openssl(
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                pasta + QStringLiteral("/ac.key"), QStringLiteral("-out"), pem,
                QStringLiteral("-subj"), QStringLiteral("/CN=AC de Teste Vindara"),
                QStringLiteral("-days"), QStringLiteral("3650")},
            erro))
        return QString();
    return pem;
}

QString criarPfx(const QString& pasta, const QString& nome, const Pedido& pedido, QString* erro)
{
    const QString ac = autoridade(pasta, erro);
    if (ac.isEmpty())
        return QString();
    const QString base = pasta + QLatin1Char('/') + nome;
    QStringList novaChave{QStringLiteral("req"), QStringLiteral("-new"), QStringLiteral("-nodes"),
        QStringLiteral("-keyout"), base + QStringLiteral(".key"), QStringLiteral("-out"),
        base + QStringLiteral(".csr"), QStringLiteral("-subj"),
        QStringLiteral("/CN=") + pedido.nomeComum, QStringLiteral("-utf8")};
    // "ec" needs its curve as a separate option; other values go straight to -newkey, such as
    // "rsa:2048".
    if (pedido.chave == QLatin1String("ec"))
        novaChave << QStringLiteral("-newkey") << QStringLiteral("ec") << QStringLiteral("-pkeyopt")
                  << QStringLiteral("ec_paramgen_curve:prime256v1");
    else
        novaChave << QStringLiteral("-newkey") << pedido.chave;
    if (!openssl(novaChave, erro))
        return QString();

    QFile ext(base + QStringLiteral(".ext"));
    if (!ext.open(QIODevice::WriteOnly)) {
        *erro = ext.errorString();
        return QString();
    }
    QStringList nomes;
    for (const QString& o : pedido.outrosNomes)
        nomes << QStringLiteral("otherName:") + o;
    // The list becomes one line, for example
    // "subjectAltName=otherName:2.16.76.1.3.3;UTF8:12345678000195,email:...". The e-mail keeps it
    // non-empty when outrosNomes has no entries.
    nomes << QStringLiteral("email:teste@exemplo.com.br");
    ext.write("basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,nonRepudiation\n");
    ext.write("subjectAltName=" + nomes.join(QLatin1Char(',')).toUtf8() + "\n");
    // Closing flushes the text to disk before openssl reads the file in the next step.
    ext.close();

    if (!openssl(
            {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                base + QStringLiteral(".csr"), QStringLiteral("-CA"), ac, QStringLiteral("-CAkey"),
                pasta + QStringLiteral("/ac.key"), QStringLiteral("-CAcreateserial"),
                QStringLiteral("-days"), QString::number(pedido.dias), QStringLiteral("-extfile"),
                base + QStringLiteral(".ext"), QStringLiteral("-out"),
                base + QStringLiteral(".pem")},
            erro))
        return QString();

    const QString pfx = base + QStringLiteral(".pfx");
    QStringList exportar{QStringLiteral("pkcs12"), QStringLiteral("-export"),
        QStringLiteral("-inkey"), base + QStringLiteral(".key"), QStringLiteral("-in"),
        base + QStringLiteral(".pem"), QStringLiteral("-out"), pfx, QStringLiteral("-passout"),
        QStringLiteral("pass:") + pedido.senha};
    // Without the chain, the .pfx holds only the holder's key and certificate, and the reader must
    // get the authority elsewhere.
    if (pedido.comCadeia)
        exportar << QStringLiteral("-certfile") << ac;
    if (pedido.legado)
        exportar << QStringLiteral("-legacy");
    if (!openssl(exportar, erro))
        return QString();
    return pfx;
}

QSslConfiguration configuracaoServidor(const QString& pasta, QString* erro, int dias)
{
    const QString ac = autoridade(pasta, erro);
    if (ac.isEmpty())
        return QSslConfiguration();
    const QString base = pasta + QStringLiteral("/servidor");
    // An existing servidor.pem is reused as it is, so `dias` counts only on the call that creates
    // it. The signing step writes that file last; an earlier failure leaves it absent and the next
    // call starts again.
    if (!QFile::exists(base + QStringLiteral(".pem"))) {
        QFile ext(base + QStringLiteral(".ext"));
        if (!ext.open(QIODevice::WriteOnly)) {
            *erro = ext.errorString();
            return QSslConfiguration();
        }
        // The address is listed both as IP and as DNS, so clients that compare it with either kind
        // of name find a match.
        ext.write("basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\n"
                  "extendedKeyUsage=serverAuth\nsubjectAltName=IP:127.0.0.1,DNS:127.0.0.1\n");
        ext.close();
        if (!openssl({QStringLiteral("req"), QStringLiteral("-new"), QStringLiteral("-nodes"),
                         QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                         QStringLiteral("-keyout"), base + QStringLiteral(".key"),
                         QStringLiteral("-out"), base + QStringLiteral(".csr"),
                         QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")},
                erro)
            || !openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                            base + QStringLiteral(".csr"), QStringLiteral("-CA"), ac,
                            QStringLiteral("-CAkey"), pasta + QStringLiteral("/ac.key"),
                            QStringLiteral("-CAcreateserial"), QStringLiteral("-days"),
                            QString::number(dias), QStringLiteral("-extfile"),
                            base + QStringLiteral(".ext"), QStringLiteral("-out"),
                            base + QStringLiteral(".pem")},
                erro))
            return QSslConfiguration();
    }
    QFile cert(base + QStringLiteral(".pem"));
    QFile chave(base + QStringLiteral(".key"));
    if (!cert.open(QIODevice::ReadOnly) || !chave.open(QIODevice::ReadOnly)) {
        *erro = QStringLiteral("certificado do servidor ilegível");
        return QSslConfiguration();
    }
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.setLocalCertificate(QSslCertificate(cert.readAll(), QSsl::Pem));
    // The key is parsed as RSA, which must agree with the rsa:2048 requested above.
    c.setPrivateKey(QSslKey(chave.readAll(), QSsl::Rsa, QSsl::Pem));
    // This replaces the default authorities, so only client certificates signed by this folder's
    // authority are accepted.
    c.setCaCertificates(QSslCertificate::fromPath(ac));
    // On the server side VerifyPeer makes the handshake request a client certificate and fail
    // without a valid one; the default mode would not insist on it.
    c.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return c;
}

} // namespace CertificadosTeste
