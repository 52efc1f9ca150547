#pragma once

#include "CertificadosTeste.h"
#include "Simulador.h"

#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <memory>

// Certificados A1 de teste (CertificadosTeste, do simulador) e o simulador com
// a escuta TLS que os exige.
namespace Apoio::CertificadoA1 {

using Pedido = CertificadosTeste::Pedido;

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
