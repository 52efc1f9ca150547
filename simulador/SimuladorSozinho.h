#pragma once

#include <QSslConfiguration>
#include <QString>

class Simulador;

// O simulador de pé sozinho (scripts/executar --simulador): na primeira vez,
// a AC de teste, o certificado do servidor para 127.0.0.1, o A1 do cliente com
// a senha e o escritório de teste ficam na pasta de dados dele; nas outras, são
// lidos de lá.
namespace SimuladorSozinho {

// CNPJ do A1 do cliente (o emitente das notas de teste).
inline const QString cnpjCliente = QStringLiteral("11222333000181");

struct Montagem
{
    QString pasta;
    QString ac; // PEM da AC de teste
    QString clientePfx;
    QString arquivoSenha; // a senha do .pfx, uma linha
    QString idSistema;
    QString token;
    QSslConfiguration tls; // servidor 127.0.0.1, exige cliente da AC
    // Birô de crédito: o mesmo servidor sem pedir certificado do cliente, e as
    // senhas dos operadores de teste ("operador=senha" por linha, só do dono).
    QSslConfiguration tlsCredito;
    QString arquivoSenhasCredito;
};

// Prepara (ou lê) tudo em `pasta`. false, com `erro`, se algo faltou.
bool preparar(const QString& pasta, Montagem* m, QString* erro);

// O escritório de teste cadastrado no fornecedor simulado: o token vale para a
// API, o backup, a rede e os recebimentos.
void provisionar(Simulador& s, const QString& idSistema, const QString& token);

// As senhas do arquivo para os operadores do birô de crédito simulado.
void provisionarCredito(Simulador& credito, const Montagem& m);

// As variáveis que apontam o programa para o simulador, "NOME=valor" por linha;
// `credito` é a escuta TLS do birô de crédito.
QString ambiente(const Simulador& s, const Simulador& credito, const Montagem& m);

} // namespace SimuladorSozinho
