#pragma once

#include <QList>
#include <QPair>
#include <QString>

class NfseView;

// PROVISÓRIO (o que o cadastro de pessoas usa da NFS-e): configuração do emissor
// de uma chave e os proprietários com CNPJ. A emissão completa substitui isto.
namespace Nfse {

// Configuração do emissor (nfse_config) de uma chave: id do condomínio, ou
// chaveDaPessoa(id) para os aluguéis de um proprietário.
struct Config
{
    QString ambiente = QStringLiteral("2");
    QString certificado_arquivo;
    QString cod_municipio;
    QString inscricao_municipal;
    QString serie = QStringLiteral("1");
    qint64 proximo_teste = 1;
    qint64 proximo_producao = 1;
};

Config carregarConfig(qint64 chave);
// A chave dos aluguéis do proprietário: -10 - id da pessoa.
inline qint64 chaveDaPessoa(qint64 idPessoa)
{
    return -10 - idPessoa;
}
// "Produção" para "1", senão "Teste (produção restrita)".
QString nomeAmbiente(const QString& ambiente);
// (id, nome) de quem é dono de algum imóvel e tem CNPJ (14 dígitos), por nome.
QList<QPair<qint64, QString>> proprietariosComCnpj();
// A pessoa está entre eles? Uma linha, em vez da lista de todos os donos.
bool proprietarioComCnpj(qint64 idPessoa);

// PROVISÓRIO: as operações da tela de NFS-e que a ficha da pessoa usa, até a
// NfseView ganhá-las. selecionarChave: true quando a chave está na lista de
// emissores (condomínios ativos e proprietários com CNPJ).
bool selecionarChave(NfseView* tela, qint64 chave);
void configurar(NfseView* tela);
void testarCertificado(NfseView* tela);

} // namespace Nfse
