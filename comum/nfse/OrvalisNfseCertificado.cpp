/*
 * Opens an A1 certificate file and prepares the TLS settings that present it to the service.
 * abrirCertificado reads the file under a size limit, has NfseCore load it with the password, and
 * refuses one that is expired or has no document number. configuracaoTls then works from the PEM
 * texts kept in the loaded certificate, so the file and its password are not needed again.
 */
#include "OrvalisNfse.h"

#include "ArquivoEscolhido.h"

#include <QDate>
#include <QSslCertificate>
#include <QSslKey>

#include <openssl/crypto.h>

namespace OrvalisNfse {

namespace {

// Um certificado A1 (.pfx) tem poucos KB, com a cadeia inteira.
constexpr qint64 maiorCertificado = 64 * 1024;

} // namespace

// `erro` is written on failure and left as it was on success, so callers should test the returned
// pointer and not the text.
std::shared_ptr<NfseCore::Certificado> abrirCertificado(
    const QString& arquivo, const QString& senha, QString& erro)
{
    if (arquivo.isEmpty()) {
        erro = QStringLiteral("Escolha o arquivo do certificado (.pfx) ") + textos().ondeConfigurar
            + QLatin1Char('.');
        return nullptr;
    }
    ArquivoEscolhido::Lido lido
        = ArquivoEscolhido::ler(arquivo, maiorCertificado, QStringLiteral("um certificado .pfx"));
    // For a file over 64 KB the reader's own message is kept; other read failures get a text with
    // the path and the configured hint.
    if (lido.falha == ArquivoEscolhido::Falha::GrandeDemais) {
        erro = lido.erro;
        return nullptr;
    }
    if (!lido.ok()) {
        erro = QStringLiteral("Não foi possível abrir o arquivo do certificado:\n") + arquivo
            + textos().dicaArquivo;
        return nullptr;
    }
    QByteArray bytes = std::move(lido.bytes);

    auto certificado = std::make_shared<NfseCore::Certificado>();
    // A senha em UTF-8 passa por duas cópias; as duas são apagadas logo depois.
    QByteArray senhaUtf8 = senha.toUtf8();
    // Built with an explicit length, so a zero character inside the password does not cut it
    // short.
    std::string senhaC(senhaUtf8.constData(), static_cast<std::size_t>(senhaUtf8.size()));
    std::string falha;
    const bool certo = NfseCore::carregarCertificado(
        std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())), senhaC,
        *certificado, falha);
    // Both copies are wiped before `certo` is looked at, so the failure exit is covered too.
    OPENSSL_cleanse(senhaC.data(), senhaC.size());
    senhaUtf8.fill('\0');
    if (!certo) {
        erro = QString::fromStdString(falha);
        return nullptr;
    }
    if (certificado->vencido) {
        // The date is stored as year-month-day and shown day first: "2031-04-09" becomes
        // "09/04/2031".
        const QDate dia = QDate::fromString(
            QString::fromStdString(certificado->validade), QStringLiteral("yyyy-MM-dd"));
        erro = QStringLiteral("O certificado venceu em ")
            + dia.toString(QStringLiteral("dd/MM/yyyy"))
            + QStringLiteral(". Renove o certificado A1.");
        return nullptr;
    }
    // Cancellation takes its author from this field and tells CPF from CNPJ by its length, so an
    // empty one must not get through.
    if (certificado->documento.empty()) {
        erro = QStringLiteral(
            "Não foi possível ler o CNPJ do certificado. Ele é um A1 ICP-Brasil (e-CNPJ)?");
        return nullptr;
    }
    return certificado;
}

QSslConfiguration configuracaoTls(const NfseCore::Certificado& certificado)
{
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    const QSslCertificate proprio(QByteArray::fromStdString(certificado.certificadoPem), QSsl::Pem);
    QByteArray chave = QByteArray::fromStdString(certificado.chavePem);
    // The private key is read as RSA in PEM form.
    const QSslKey k(chave, QSsl::Rsa, QSsl::Pem, QSsl::PrivateKey);
    chave.fill('\0');
    c.setLocalCertificate(proprio);
    c.setPrivateKey(k);
    QList<QSslCertificate> cadeia
        = QSslCertificate::fromData(QByteArray::fromStdString(certificado.cadeiaPem), QSsl::Pem);
    // Setting the chain replaces the local certificate set above, and TLS expects the holder's own
    // certificate first, followed by its issuers.
    cadeia.prepend(proprio);
    c.setLocalCertificateChain(cadeia);
    // O simulador local (scripts/executar --simulador) tem AC própria; ela vale
    // só para estas requisições, somada às do sistema.
    const QString ac = qEnvironmentVariable("VINDARA_NFSE_AC");
    if (!ac.isEmpty())
        c.addCaCertificates(QSslCertificate::fromPath(ac));
    return c;
}

} // namespace OrvalisNfse
