#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;

// Consulta de crédito no SPC Brasil (pela CDL do escritório): os registros, o
// cliente do birô (REST e SOAP), a leitura da resposta e o relatório. Módulo da
// casa: não lê nem grava nada do programa; o que guarda e mostra chega por
// callbacks (ConsultaCreditoTelas).
namespace ConsultaCredito {

// --- Registros ---

struct Config
{
    QString operador;
    QString produto_pf;
    QString produto_pj;
    QString ambiente = QStringLiteral("treinamento"); // ou "producao", só depois de perguntar
};

struct Consulta
{
    qint64 id = 0; // 0: não gravada (ou não achada)
    qint64 id_pessoa = 0;
    QString nome; // só na memória, como a tela mostrou
    QString fonte = QStringLiteral("spc");
    QString documento;
    QString tipo;
    QString produto;
    QString ambiente;
    QString protocolo;
    bool restricao = false;
    QString autorizacao_data;
    QString autorizacao_forma;
    QString usuario;
    QString consultado_em;
};

// A callback que guarda uma consulta respondida: o id novo, 0 com `erro`.
using Gravar
    = std::function<qint64(const Consulta& consulta, const QByteArray& resposta, QString* erro)>;

struct Textos
{
    QString produto = QStringLiteral("Vindara"); // criador dos PDFs
    QString caminhoConfiguracao = QStringLiteral("Configurações → Consulta de crédito");
    QString destinatario = QStringLiteral("da imobiliária"); // rodapé do relatório
};

const Textos& textos();
void configurar(const Textos& textos);

// Onde fica o birô. Os endereços de verdade são combinados com a CDL e ficam
// nas configurações; sem elas valem estes, que não levam a lugar nenhum.
struct Servico
{
    QString urlBaseProducao = QStringLiteral("https://producao.spc.invalid");
    QString urlBaseTreinamento = QStringLiteral("https://treinamento.spc.invalid");
    QString namespaceServicoSpc = QStringLiteral("https://ws.spc.invalid/consulta");
};

const Servico& servico();
void configurarServico(const Servico& servico);

// As bases em uso: com VINDARA_CREDITO_URL, "<url>/producao" e
// "<url>/treinamento" (o simulador); senão as do serviço configurado.
QString urlBaseProducao();
QString urlBaseTreinamento();
QString namespaceServicoSpc();
QString urlBase(const QString& ambiente);

// TLS das requisições a `url`: a configuração padrão do sistema. A AC de
// VINDARA_CREDITO_AC (um PEM, a do simulador) só é somada quando `url` é
// 127.0.0.1/localhost; a verificação nunca é afrouxada.
QSslConfiguration configuracaoTls(const QUrl& url);

// --- Resposta e resultado ---

struct Secao
{
    QString titulo;
    int quantidade = 0;
    qint64 centavosTotal = 0;
    bool destaque = false;
    QStringList linhas;
};

struct Resultado
{
    bool ok = false;
    QString erro;
    bool restricao = false;
    QString protocolo;
    QDateTime data;
    QString nome;
    QString documento;
    QString situacao;
    QStringList basesInoperantes;
    QList<Secao> secoes;
    // O que veio na resposta e não se leu (número fora da faixa, data absurda):
    // "o protocolo", "a data da consulta", "Protestos em cartório"...
    QStringList ilegiveis;
};

struct LinhaSecao
{
    const char* chave;
    const char* titulo;
    bool destaque;
};

// Os quadros procurados na resposta, na ordem do relatório.
const QList<LinhaSecao>& tabelaSecoes();

Resultado lerResultado(int status, const QByteArray& corpo);

// Peças da leitura, à parte para os testes.
QJsonObject acharResultado(const QJsonObject& objeto);
QString mensagemDoErro(const QJsonValue& valor);
QString textoDe(const QJsonValue& valor);
// A data como dd/MM/yyyy; uma data em milissegundos fora de 1900–2199 vira
// "data ilegível" e marca `*ilegivel`.
QString dataDe(const QJsonValue& valor, bool* ilegivel = nullptr);
// Um valor em reais em centavos: false quando não é um número, é negativo ou
// grande demais para os centavos serem exatos.
bool centavosDe(const QJsonValue& valor, qint64* centavos);
// Um número inteiro entre `minimo` e `maximo`; false fora disso.
bool inteiroDe(const QJsonValue& valor, qint64 minimo, qint64 maximo, qint64* inteiro);
QString linhaDetalhe(const QJsonObject& detalhe, bool* ilegivel = nullptr);

// 11 caracteres como CPF, 14 como CNPJ; outro tamanho como veio.
QString formatarDocumento(const QString& documento);
// (chave, rótulo) das formas de a pessoa autorizar a consulta.
const QList<QPair<QString, QString>>& formasAutorizacao();
QString rotuloAutorizacao(const QString& chave);
QString rotuloAmbiente(const QString& ambiente);

// --- Relatório ---

QString relatorioHtml(const Resultado& resultado, const Consulta& consulta, const QString& nome);
void linhaTabela(QString& html, const QString& rotulo, const QString& valor);

// --- Cliente do birô ---

struct Produto
{
    QString codigo;
    QString nome;
};

using RespostaConsulta = std::function<void(const Resultado& resultado, const QByteArray& corpo)>;
using RespostaProdutos = std::function<void(const QList<Produto>& produtos, const QString& erro)>;

// `senha` (UTF-8) é zerada e esvaziada assim que o cabeçalho fica pronto,
// antes de voltar. A callback roda uma vez, no fim da resposta.
void consultar(QNetworkAccessManager* rede, const Config& config, const QString& tipo,
    const QString& documento, QByteArray& senha, RespostaConsulta callback);
void listarProdutos(QNetworkAccessManager* rede, const Config& config, QByteArray& senha,
    RespostaProdutos callback);

// O corpo da consulta (JSON compacto) e o envelope da lista de produtos.
QByteArray corpoConsulta(const Config& config, const QString& tipo, const QString& documento);
QByteArray envelopeProdutos();

} // namespace ConsultaCredito
