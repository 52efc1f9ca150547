#pragma once

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

class QSqlRecord;

// As contas a pagar do escritório: as digitadas, as instâncias do mês das
// recorrentes e uma por repasse ao proprietário (pela chave do repasse).
// Conexão padrão; falhas pelo resultado e pelo texto em `erro` (pode ser nulo).
// Dinheiro em centavos.
namespace ContasPagar {

using Par = QPair<QString, QString>; // (código, rótulo)

struct Conta
{
    qint64 id = 0;
    QString descricao;
    qint64 id_pessoa = 0;
    QString categoria = QStringLiteral("fornecedor");
    QDate vencimento; // inválida: sem vencimento
    qint64 valor = 0;
    qint64 id_imovel = 0;
    qint64 id_contrato = 0;
    QString competencia;
    bool descontar_repasse = false;
    qint64 id_desconto = 0;
    QString tipoDesconto = QStringLiteral("conserto");
    QString chave_repasse;
    qint64 id_recorrente = 0;
    QDate pago_em; // inválida: em aberto
    qint64 valor_pago = 0;
    QString forma;
    qint64 id_doc_comprovante = 0;
    QString observacoes;
    QString nomePessoa;
    QString descricaoImovel;
};

struct Recorrente
{
    qint64 id = 0;
    QString descricao;
    qint64 id_pessoa = 0;
    QString categoria = QStringLiteral("escritorio");
    qint64 valor = 0;
    int dia = 10;
    qint64 id_imovel = 0;
    QString desde;
    QString ate;
    bool ativo = true;
    QString nomePessoa;
};

// O arquivo de comprovante maior que isto é recusado.
inline constexpr qint64 limiteComprovante = 5 * 1024 * 1024;

// --- Contas (ContasPagarContas.cpp) ---
// O dia do mês seguinte em que o repasse vence (1 a 28); `ok` false (com o
// motivo em `erro`) quando a configuração não foi lida.
int diaRepasse(bool* ok, QString* erro);
void setDiaRepasse(int dia);
// Grava a conta e o desconto no repasse numa transação; o id, ou 0 na falha.
qint64 salvar(Conta conta, QString* erro = nullptr);
// salvar() dentro da transação de quem chama (sem abrir nem confirmar).
qint64 salvarNaTransacao(Conta c, QString* erro = nullptr);
// A conta pelo id (id 0: não existe); `ok` falso, com o motivo em `erro`, se
// a leitura falhou.
Conta carregar(qint64 id, bool* ok, QString* erro = nullptr);
// Uma linha das contas lida com o nome do favorecido e o tipo do desconto.
Conta lerConta(const QSqlRecord& linha);
bool excluir(qint64 id, QString* erro = nullptr);
// "apagar", "pagas" ou qualquer outro texto (todas); datas inválidas e
// categoria vazia não filtram.
QList<Conta> listar(const QString& situacao, const QDate& de, const QDate& ate,
    const QString& categoria, bool* ok, QString* erro = nullptr);
// Os dados de pagamento da pessoa, para mostrar; vazio sem eles. `ok` false (e
// `erro`) quando a leitura falhou.
QString dadosParaPagar(qint64 idPessoa, QString* chavePix, bool* ok, QString* erro);
const QList<Par>& formas();
const QList<Par>& categorias();
QString rotuloForma(const QString& codigo);
QString rotuloCategoria(const QString& codigo);
// O contrato ativo mais novo (pelo início) do imóvel, a sugestão do formulário;
// 0 sem nenhum. `ok` false (e 0) quando a leitura falhou.
qint64 contratoAtivo(qint64 idImovel, bool* ok);

// --- Pagamento e repasses (ContasPagarRepasses.cpp) ---
bool pagar(
    qint64 id, const QDate& data, qint64 valorPago, const QString& forma, QString* erro = nullptr);
bool desfazerPagamento(qint64 id, QString* erro = nullptr);
// Quantas contas de repasse foram criadas; -1 quando recusado.
int criarDosRepasses(const QString& competencia, QString* erro = nullptr);

// --- Recorrentes (ContasPagarRecorrentes.cpp) ---
// As contas do mês que faltam das recorrentes ativas; quantas foram feitas.
// `ok` falso (e o motivo em `erro`) se alguma não pôde ser lida, conferida ou gravada.
int gerarRecorrentes(const QDate& mes, bool* ok, QString* erro = nullptr);
// Todas as recorrentes; vazia, com `ok` falso e o motivo em `erro`, se a leitura falhou.
QList<Recorrente> recorrentes(bool* ok, QString* erro = nullptr);
qint64 salvarRecorrente(Recorrente r, QString* erro = nullptr);
bool excluirRecorrente(qint64 id, QString* erro = nullptr);

// --- Comprovante (ContasPagarComprovante.cpp) ---
// Guarda o arquivo como comprovante da conta; false com o motivo em `erro`.
bool guardarComprovante(qint64 idConta, const QString& caminho, QString* erro = nullptr);
} // namespace ContasPagar
