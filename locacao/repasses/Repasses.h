#pragma once

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <array>
#include <functional>

// Os repasses aos proprietários: o cálculo do mês por contrato e proprietário,
// os descontos do mês, a marcação de repassado (com a conta a pagar do
// repasse), o extrato, os avisos ao proprietário e as comissões dos corretores.
// Sem estado: cada chamada lê o banco de novo. Dinheiro em centavos.
namespace Repasses {

using Par = QPair<QString, QString>; // (código, rótulo)

// Uma linha de repasse_descontos.
struct Desconto
{
    qint64 id = 0;
    QString descricao;
    qint64 valor = 0; // centavos, do contrato inteiro
    QString tipo = QStringLiteral("outro");
};

// Um lançamento pago no mês.
struct Entrada
{
    QString pagoEm; // yyyy-MM-dd
    QString texto; // descrição (ou o nome do item) · MM/yyyy
    qint64 valor = 0; // centavos; dentro de uma Linha, a parte do proprietário
    bool naBase = false; // entra na base da taxa de administração
};

// O mês de um contrato.
struct ContratoMes
{
    qint64 idContrato = 0;
    qint64 idImovel = 0;
    double taxaPct = 0;
    qint64 intermediacao = 0; // a taxa de intermediação quando cai neste mês
    QString imovel;
    QString inquilino;
    qint64 recebido = 0;
    qint64 baseTaxa = 0;
    QList<Entrada> entradas; // pela data do pagamento, depois pelo id
    QList<Desconto> descontos; // pelo id
    qint64 totalDescontos = 0;
};

// Uma linha de repasse: um contrato e um proprietário no mês.
struct Linha
{
    qint64 idContrato = 0;
    qint64 idPessoa = 0; // 0: imóvel sem proprietário
    QString proprietario;
    QString imovel;
    QString inquilino;
    double percentual = 100;
    qint64 recebido = 0;
    qint64 baseTaxa = 0;
    double taxaPct = 0;
    qint64 taxaValor = 0;
    qint64 descontos = 0;
    qint64 valor = 0; // o líquido; no repasse feito, o que foi gravado
    qint64 intermediacao = 0;
    QList<Entrada> entradas;
    QList<QPair<QString, qint64>> itensDesconto;
    qint64 idRepasse = 0; // > 0: repasse feito
    QString repassadoEm;
    QString forma;
    QString observacao;
    qint64 valorCalculado = 0; // o líquido que o razão dá hoje
};

// Uma linha do relatório de comissões.
struct Comissao
{
    qint64 idCorretor = 0;
    QString corretor;
    QString descricao;
    qint64 base = 0;
    double pct = 0;
    qint64 valor = 0;
    bool repasseFeito = true;
};

inline const QString semProprietario = QStringLiteral("(imóvel sem proprietário cadastrado)");
// O dono do imóvel que não está no cadastro de pessoas.
inline QString semCadastro(qint64 idPessoa)
{
    return QStringLiteral("(proprietário nº %1 fora do cadastro de pessoas)").arg(idPessoa);
}

// --- As linhas do mês (RepassesLinhas.cpp; a leitura em RepassesMes.cpp) ---
// As linhas do mês, por proprietário e imóvel. Uma leitura que falha dá *ok
// false, lista vazia e o texto em `erro`, nunca um mês com linhas a menos.
QList<Linha> calcularMes(const QString& competencia, bool* ok, QString* erro = nullptr);
// Só as linhas de um contrato no mês (a mesma conta de calcularMes).
QList<Linha> linhasDoContrato(
    const QString& competencia, qint64 idContrato, bool* ok, QString* erro = nullptr);
// Na falha, um ContratoMes vazio (idContrato 0).
ContratoMes calcularContrato(
    qint64 idContrato, const QString& competencia, bool* ok, QString* erro = nullptr);

// --- O que os repasses do ano retêm (RepassesAno.cpp) ---
// Contrato, proprietário e mês de recebimento (1 a 12) do que o repasse reteve.
struct ChaveRetido
{
    qint64 idContrato = 0;
    qint64 idPessoa = 0;
    int mes = 0;
    friend bool operator==(const ChaveRetido&, const ChaveRetido&) = default;
};
inline size_t qHash(const ChaveRetido& k, size_t semente = 0)
{
    return qHashMulti(semente, k.idContrato, k.idPessoa, k.mes);
}
using Retido = QHash<ChaveRetido, qint64>;
// O que os repasses retêm de cada proprietário (taxa de administração mais a
// intermediação), por contrato e mês de recebimento do ano: a conta de
// calcularMes, ou o que o repasse feito gravou; só o que não é zero. Lido do
// ano inteiro de uma vez. Vazio (e *ok false) quando uma leitura falha.
// `intermediacoes`, quando dado, recebe a parte de cada valor que é a
// intermediação (só as que não são zero).
Retido retidoNoAno(int ano, bool* ok, QString* erro = nullptr, Retido* intermediacoes = nullptr);
// Os aluguéis e multas pagos no ano (InformeIr::filtroDoAno), em centavos, por
// contrato e mês do pagamento (1 a 12; 0 quando a data não dá mês): a
// SUM(valor_pago) de cada par.
using RecebidoNoAno = QMap<qint64, std::array<qint64, 13>>;
// retidoNoAno e o recebido do ano numa passada só pelos lançamentos do ano.
// Na falha, os dois vazios, *ok false e em `motivo` só o erro da leitura.
Retido retidoERecebidoNoAno(int ano, RecebidoNoAno* recebido, bool* ok, QString* motivo);

// --- Os descontos do mês (RepassesDescontos.cpp) ---
QList<Desconto> descontos(
    const QString& competencia, qint64 idContrato, bool* ok, QString* erro = nullptr);
// O id novo vai para `idNovo`, quando dado.
bool incluirDesconto(const QString& competencia, qint64 idContrato, const QString& tipo,
    const QString& descricao, qint64 valor, QString* erro = nullptr, qint64* idNovo = nullptr);
bool excluirDesconto(qint64 id, QString* erro = nullptr);

// --- O repasse feito (RepassesMarcacao.cpp) ---
// Grava o repasse feito e dá a baixa na conta a pagar dele, numa transação.
bool marcarRepassado(const QString& competencia, const Linha& linha, const QDate& data,
    const QString& forma, const QString& observacao, QString* erro = nullptr);
// Reabre a conta a pagar do repasse e apaga o repasse, numa transação.
bool desfazer(qint64 idRepasse, QString* erro = nullptr);
// "competencia|contrato|pessoa": o nome da conta a pagar do repasse.
QString chave(const QString& competencia, qint64 idContrato, qint64 idPessoa);

// --- As formas e os tipos de desconto (RepassesRotulos.cpp) ---
const QList<Par>& formas();
const QList<Par>& tiposDesconto();
QString rotuloForma(const QString& codigo); // o código quando não está na lista
QString rotuloTipoDesconto(const QString& codigo); // vazio quando não está na lista

// --- Datas, valores e textos (RepassesFormato.cpp) ---
QString fimDoMes(const QString& competencia); // yyyy-MM-dd; vazio se não é mês
// O texto para gravar: nulo vira vazio, para a coluna ficar '' e não NULL.
inline QString semNulo(const QString& s)
{
    return s.isNull() ? QStringLiteral("") : s;
}
// A parte de `valor` num percentual, metade para longe do zero.
qint64 parte(qint64 valor, double percentual);

// --- Extrato e avisos (RepassesExtrato.cpp) ---
// Vazio, com o motivo em `erro`, quando uma leitura falhou (nada de extrato pela metade).
QString extratoHtml(qint64 idPessoa, const QString& competencia, QString* erro = nullptr);
// O PDF do extrato, guardado em documentos_emitidos.
struct Extrato
{
    QByteArray pdf; // vazio: não saiu, com o motivo em `erro`
    QString erro;
    QString arquivo; // o nome do arquivo, já seguro
    bool guardado = false; // ficou em documentos_emitidos
    QString aviso; // por que não ficou em Documentos; vazio quando ficou
};
Extrato gerarExtratoPdf(qint64 idPessoa, const QString& competencia);
// Os dois chamam `retorno` uma vez só: na hora, quando falta algo, ou na resposta.
// `avisar` recebe o que não impede o envio (o extrato que não ficou em Documentos)
// e o motivo do PDF que não saiu.
void enviarExtratoPorEmail(qint64 idPessoa, const QString& competencia,
    std::function<void(bool, const QString&)> retorno,
    std::function<void(const QString&)> avisar = {});
void avisarPorWhatsApp(qint64 idPessoa, const QString& competencia,
    std::function<void(bool enviado, bool pulado, const QString&)> retorno);
// Testes: troca o HTML -> PDF do extrato (vazio volta a ModelosDocumento::htmlParaPdf).
void definirConversorPdf(std::function<QByteArray(const QString& html)> conversor);
// O PDF maior que isto não vai por e-mail.
inline constexpr qint64 limiteAnexo = 2 * 1024 * 1024;

// --- Comissões (RepassesComissoes.cpp) ---
// As comissões do mês; vazia, com `ok` falso e o motivo em `erro`, se uma leitura falhou.
QList<Comissao> comissoesCorretores(const QString& competencia, bool* ok, QString* erro = nullptr);

} // namespace Repasses
