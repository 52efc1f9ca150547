#pragma once

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace NfseCore {
struct Certificado;
}

// A emissão de NFS-e: as chaves dos emissores, a configuração de cada um, as
// linhas (notas a emitir) de um emissor e mês, a conferência das linhas e o
// texto da nota. Conexão padrão, sem janelas. Dinheiro em centavos; ids de 64
// bits.
namespace Nfse {

// ---- Chaves dos emissores ----
//
// A chave diz quem emite: > 0 o condomínio (id do grupo), 0 a taxa de
// administração da imobiliária, -1 a intermediação (mesma numeração e
// certificado da 0) e -10 - id da pessoa para o aluguel do proprietário.
// De -10 a 0 é sempre da imobiliária; abaixo de -10, de um proprietário.
enum class TipoChave { Condominio, Administracao, Intermediacao, Aluguel };

TipoChave tipoDaChave(qint64 chave);
inline qint64 chaveDaPessoa(qint64 idPessoa)
{
    return -10 - idPessoa;
}
// O proprietário de uma chave de aluguel; 0 para as outras chaves.
qint64 idProprietario(qint64 chave);
// A linha da configuração (nfse_config, nfse_prestador) da chave: -1 usa a da 0.
qint64 chaveDaConfiguracao(qint64 chave);

// ---- Linhas: uma nota a emitir ----

// Um item da nota, na ordem em que apareceu.
struct Cobranca
{
    QString codigo; // condomínio: "01", "04", "05" ou "99"; os outros sempre "99"
    QString descricao;
    qint64 valor = 0; // centavos

    bool operator==(const Cobranca&) const = default;
};

struct Linha
{
    qint64 idCota = 0;
    qint64 idImovel = 0;
    qint64 idPessoa = 0; // o tomador
    QString unidade;
    QString nome;
    QString documento; // só os dígitos
    QString tipoDocumento; // "CNPJ" com 14 dígitos, senão "CPF"
    bool cnpjAlfanumerico = false; // o do cadastro é um CNPJ certo com letras
    QList<Cobranca> cobrancas;
    qint64 valor = 0; // centavos
    QList<qint64> lancamentos;
    QDate vencimento;
    QStringList competencias;
    QStringList detalhes;
    bool mostrarRepasse = false;
    qint64 totalRecebido = 0; // centavos
    QString cep;
    QString logradouro;
    QString numero;
    QString complemento;
    QString bairro;
    QString inscricaoImobiliaria;
    // A última linha de nfse_notas desta nota (0 / vazio quando não há).
    qint64 idNota = 0;
    QString situacao;
    QString chaveAcesso;
    QString mensagens;
    QString nDps;
    qint64 valorNota = 0; // centavos

    bool operator==(const Linha&) const = default;
};

// O id da linha dentro do emissor e mês: a cota quando há, senão o tomador.
qint64 idDaLinha(const Linha& linha);
// "CNPJ" quando o documento tem 14 caracteres, senão "CPF".
QString tipoDoDocumento(const QString& documento);
// O documento do cadastro é um CNPJ alfanumérico com os dígitos certos.
bool ehCnpjAlfanumerico(const QString& cadastro);

// As notas do mês de um emissor, cada uma com a sua última linha guardada no
// `ambiente` dado. Só lê; `ok` false: uma das leituras falhou e a lista não serve.
QList<Linha> linhasDoMes(
    qint64 chave, const QString& competencia, const QString& ambiente, bool* ok);
// Chaves 0 (administração) e -1 (intermediação, com as comissões de venda).
QList<Linha> linhasTaxasDaImobiliaria(
    qint64 chave, const QString& competencia, const QString& ambiente, bool* ok);
// Aluguéis pagos no mês nos imóveis do proprietário da chave, um por pagador.
QList<Linha> linhasAluguelDoProprietario(
    qint64 chave, const QString& competencia, const QString& ambiente, bool* ok);
// Só a linha do id (a cota, ou o tomador), igual à que ela tem na lista do mês,
// lida sem montar o mês todo. false quando o id não tem linha no mês, ou
// (com `ok` false) quando a leitura falhou.
bool linhaDoMes(qint64 chave, const QString& competencia, const QString& ambiente, qint64 idLinha,
    Linha* linha, bool* ok);
// O que falta para a linha ir à Sefin, um problema por linha; vazio se pode ir.
QString validarLinha(const Linha& linha);

// ---- Configuração do emissor ----

struct Config
{
    qint64 chave = 0;
    QString ambiente = QStringLiteral("2"); // "1" produção, "2" produção restrita
    QString certificadoArquivo;
    QString codMunicipio;
    QString serie = QStringLiteral("1");
    qint64 proximoTeste = 1;
    qint64 proximoProducao = 1;
    QString descricaoModelo;
    QString cTribNac = QStringLiteral("990501");
    QString cst = QStringLiteral("410");
    QString cClassTrib = QStringLiteral("410012");
    QString inscricaoMunicipal;
    QString opSimpNac = QStringLiteral("1");
    QString regApTribSN = QStringLiteral("1");
    QString regEspTrib = QStringLiteral("0");
    QString aliquotaIss;
    QString pTotTribSN;
    bool ibsCbs = true;
    QString nbsRes;
    QString nbsNres;
    QString cIndOp = QStringLiteral("020301");
    QString cstIbsCbs = QStringLiteral("200");
    QString cClassTribIbsCbs = QStringLiteral("200046");
    QString tribIssqn = QStringLiteral("1");
    bool pisCofins = true;

    bool operator==(const Config&) const = default;
};

// O que não está gravado fica no padrão do tipo da chave. `ok` false se a
// leitura falhou: essa configuração não serve para emitir nem para gravar.
Config carregarConfig(qint64 chave, bool* ok);
// Configurações, nfse_config e nfse_prestador numa transação: ou tudo ou nada.
// `erro` recebe o texto do banco quando falha.
bool salvarConfig(const Config& config, QString* erro = nullptr);

// Um percentual como o leiaute da DPS pede: ponto decimal e duas casas
// ("2,5" -> "2.50"). O que não é um número com até duas casas volta como
// veio (sem os espaços), para a conferência recusar.
QString percentualDoLeiaute(const QString& texto);
// O mesmo com a vírgula, para mostrar num campo.
QString percentualNaTela(const QString& texto);
// A alíquota do ISS que o leiaute aceita: de 0 a 9,99, com até duas casas
// ("2", "2,5", "2.75"); vazia também (a nota não a informa).
bool aliquotaIssValida(const QString& texto);
// A regra do campo da alíquota, com o que foi escrito nele; vazio quando vale.
QString problemaDaAliquotaIss(const QString& texto);

QString descricaoPadraoCondominio();
QString descricaoPadraoTaxaAdministracao();
QString descricaoPadraoIntermediacao();
QString descricaoPadraoAluguel();
// O modelo embutido do tipo da chave.
QString descricaoPadrao(qint64 chave);

// Tipo do lançamento -> código da cobrança do condomínio, e o rótulo do código.
QString tipoCobranca(const QString& tipo);
QString nomeTipoCobranca(const QString& codigo);

QString nomeAmbiente(const QString& ambiente);
QString linkConsultaPublica(const QString& chaveAcesso);
std::shared_ptr<NfseCore::Certificado> abrirCertificado(
    const QString& arquivo, const QString& senha, QString* erro);

// ---- Texto da nota e certificado ----

QString descricaoDaNota(
    const QString& modelo, const Linha& linha, const QString& competencia, const QString& emitente);
// O texto do aplicativo que o cliente da NFS-e foi configurado para mandar.
QString versaoAplicativo();
// Nome de quem emite pela chave; vazio quando não acha. `ok` false (e vazio)
// quando a leitura falhou.
QString nomeDoPrestador(qint64 chave, bool* ok);
// Vazio quando o documento do certificado é o do emitente da chave; senão o porquê.
QString conferirCertificado(const NfseCore::Certificado& certificado, qint64 chave);
void testarCertificado(const QString& ambiente, std::shared_ptr<NfseCore::Certificado> certificado,
    std::function<void(bool aceito, const QString& mensagem)> aoResponder);
QString limparTexto(const QString& texto, bool manterLinhas, int maximo);

// ---- Consultas ----

// (id, nome) de quem é dono de algum imóvel e tem CNPJ (14 dígitos), por nome
// sem caixa nem acento. `ok` false se a leitura falhar.
QList<QPair<qint64, QString>> proprietariosComCnpj(bool* ok);
// A pessoa está entre eles? Uma linha, em vez da lista de todos os donos.
// `ok` false (com `erro`) só quando a leitura falhou; sem a pessoa, false.
bool proprietarioComCnpj(qint64 idPessoa, bool* ok, QString* erro);

// Uma linha de nfse_notas de um emissor, para as listas.
struct ResumoNota
{
    qint64 id = 0;
    qint64 idCota = 0;
    QString competencia;
    QString ambiente;
    QString unidade; // a unidade da cota; vazia fora do condomínio
    QString pagador;
    qint64 valor = 0; // centavos
    QString situacao;
    QString chaveAcesso;
    QString nDps;
    QString emitidaEm;
    QString mensagens;
};

// Todas as linhas do emissor (do mês, ou de todos com `competencia` vazia), a
// mais nova primeiro; `ok` false (e a lista vazia) se a leitura falhar.
QList<ResumoNota> notasDoGrupo(qint64 chave, const QString& competencia, bool* ok);

// Cancela na Sefin uma nota emitida e guarda o evento na linha. `aoResponder`
// roda uma vez: já, nas recusas daqui; senão com a resposta da Sefin, também
// depois de a tela que pediu ter fechado.
void cancelarNota(qint64 idNota, std::shared_ptr<NfseCore::Certificado> certificado,
    const QString& codigoMotivo, const QString& motivo,
    std::function<void(bool cancelada, const QString& mensagem)> aoResponder);

} // namespace Nfse
