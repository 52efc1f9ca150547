#pragma once

#include "NfseCore.h"

#include <QSslConfiguration>
#include <QString>
#include <memory>

// Cliente do serviço nacional da NFS-e, lado Qt: textos do módulo e o
// certificado A1 (arquivo, regras de aceite e configuração TLS).
namespace OrvalisNfse {

struct Textos
{
    QString programa = QStringLiteral("programa");
    QString ondeConfigurar = QStringLiteral("na configuração da nota");
    QString dicaArquivo;
    QString deQuemEmite = QStringLiteral("de quem emite a nota.");
    QString versaoAplicativo;
};

void configurar(const Textos& textos);
const Textos& textos();

// Abre o .pfx com a senha: só devolve um certificado que pode assinar, dentro
// da validade e com o CNPJ/CPF de quem o tem. Nulo, com `erro`, em qualquer falha.
std::shared_ptr<NfseCore::Certificado> abrirCertificado(
    const QString& arquivo, const QString& senha, QString& erro);

// Certificado de cliente (e sua cadeia) para as requisições ao serviço nacional.
QSslConfiguration configuracaoTls(const NfseCore::Certificado& certificado);

} // namespace OrvalisNfse
