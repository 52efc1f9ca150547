#pragma once

#include <QSslConfiguration>
#include <QString>
#include <QStringList>

// Certificados de teste feitos com a ferramenta openssl: uma AC própria por
// pasta, arquivos .pfx (A1) assinados por ela e o certificado do servidor para
// 127.0.0.1. Servem aos testes e ao simulador de pé sozinho.
namespace CertificadosTeste {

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

// Certificado de servidor para 127.0.0.1 (feito uma vez, válido por `dias`)
// assinado pela AC de `pasta`, numa configuração que exige do cliente um
// certificado da mesma AC.
QSslConfiguration configuracaoServidor(const QString& pasta, QString* erro, int dias = 30);

} // namespace CertificadosTeste
