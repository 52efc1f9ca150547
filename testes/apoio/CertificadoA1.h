#pragma once

#include "Simulador.h"

#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <memory>

// Certificados A1 de teste feitos com a ferramenta openssl: uma AC própria
// por pasta e arquivos .pfx assinados por ela.
namespace Apoio::CertificadoA1 {

struct Pedido
{
    QString nomeComum = QStringLiteral("IMOBILIARIA TESTE LTDA:12345678000195");
    // Campos otherName no formato da openssl, ex.: "2.16.76.1.3.3;UTF8:12345678000195".
    QStringList outrosNomes;
    QString chave = QStringLiteral("rsa:2048"); // ou "ec"
    int dias = 365; // negativo: já vencido
    QString senha = QStringLiteral("senha-teste");
    bool legado = false; // PKCS#12 com os algoritmos antigos (-legacy)
    bool comCadeia = true; // a AC dentro do .pfx
};

// Cria (uma vez) a AC de teste em `pasta`; devolve o caminho do PEM dela.
QString autoridade(const QString& pasta, QString* erro);

// Cria `nome`.pfx em `pasta`; devolve o caminho, ou vazio com `erro`.
QString criarPfx(const QString& pasta, const QString& nome, const Pedido& pedido, QString* erro);

// Certificado de servidor para 127.0.0.1 assinado pela AC de `pasta`, numa
// configuração que exige do cliente um certificado da mesma AC.
QSslConfiguration configuracaoServidor(const QString& pasta, QString* erro);

// A AC de `pasta` passa a valer na configuração TLS padrão do processo (a
// verificação continua ligada; só ganha uma AC a mais).
bool confiarNaAutoridade(const QString& pasta, QString* erro);

// Simulador com a escuta HTTP e a TLS (certificado do cliente exigido), a AC de
// `pasta` já confiável. Nulo, com `erro`, se algo faltou.
std::unique_ptr<Simulador> simuladorTls(const QString& pasta, QString* erro);

} // namespace Apoio::CertificadoA1
