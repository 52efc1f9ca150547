#pragma once

#include "Lancamentos.h"
#include "Referencias.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

// Os contratos de locação (contratos e contrato_pessoas): códigos e rótulos,
// a data de término, a leitura e a gravação de um contrato com as pessoas e as
// cobranças mensais, reabrir, excluir e as linhas das listas. Conexão padrão,
// sem janelas. Dinheiro em centavos; ids de 64 bits.
namespace Contratos {

using Par = QPair<QString, QString>; // (código, rótulo)
// As colunas da ficha, pela chave, e "#locatarios", "#fiadores", "#encargos".
using Valores = QMap<QString, QString>;

// --- Códigos (ContratosRegras.cpp) ---
const QList<Par>& finalidades();
const QList<Par>& formasAluguel();
const QList<Par>& indices();
const QList<Par>& garantias();
// Caução, seguro e título têm detalhes e valor; seguro e título, validade.
bool garantiaComValor(const QString& tipo);
bool garantiaComValidade(const QString& tipo);
// O último dia do prazo: início + meses - 1 dia (dia que não existe no mês
// cai no último dia dele). Data nula para início inválido.
QDate fim(const QDate& inicio, int meses);
// A comissão do corretor do contrato: `pct` da taxa de intermediação, em
// centavos, metade para longe do zero (a tela do contrato e os repasses).
qint64 comissaoDoCorretor(qint64 intermediacao, double pct);
// "encerrado", "prazo vencido" (fim antes de hoje, vazio ou ilegível) ou "ativo".
QString situacao(bool ativo, const QString& fimIso, const QDate& hoje);
QString situacao(bool ativo, const QDate& fim, const QDate& hoje);
// "id|tipo|descrição|valor|início|parcelas|repassar" de cada cobrança, por ";".
QString textoDosEncargos(const QList<Lancamentos::Encargo>& encargos);
// As 21 colunas que a ficha grava, em ordem de nome.
const QStringList& colunas();

// --- Leitura e gravação (ContratosGravacao.cpp) ---
struct Contrato
{
    Valores valores; // as 21 colunas, como texto no formato da ficha
    bool ativo = true;
    QString encerradoEm; // yyyy-MM-dd
    QString ultimoReajuste; // yyyy-MM-dd
    QList<qint64> locatarios; // na ordem gravada; o primeiro é o principal
    QList<qint64> fiadores;
    QList<Lancamentos::Encargo> encargos;
};
// false sem o contrato (`*achou` false) ou quando uma leitura falha (`erro`).
bool carregar(qint64 id, Contrato* contrato, QString* erro, bool* achou = nullptr);
// Grava numa transação o contrato (id 0: novo, ativo), as pessoas e as
// cobranças. `*idGravado` recebe o id. Na falha nada fica gravado e `erro`
// traz a mensagem para a pessoa.
bool gravar(qint64 id, const Valores& valores, const QList<Lancamentos::Encargo>& encargos,
    qint64* idGravado, QString* erro);
// Regrava as pessoas na transação de quem chama: locatários primeiro, na ordem.
bool gravarPessoas(qint64 idContrato, const QList<qint64>& locatarios,
    const QList<qint64>& fiadores, QString* erro);
// Se a pessoa é dona do imóvel; `ok` false (e `erro`) quando a consulta não roda.
bool ehProprietario(qint64 idImovel, qint64 idPessoa, bool* ok, QString* erro);
// Outros contratos ativos do imóvel; -1 se a contagem não roda.
qint64 outrosAtivos(qint64 idImovel, qint64 idContrato);
// Volta o contrato para ativo; false com o motivo quando não gravou.
bool reabrir(qint64 id, QString* erro);

// --- Exclusão (ContratosExclusao.cpp) ---
// Lançamentos (em qualquer situação), documentos emitidos e vistorias, mais as
// verificações que outros módulos registram para "contrato".
QList<Referencias::Verificacao> verificacoes();
// O que impede excluir; uma contagem que não roda também impede.
Referencias::Resultado impedimento(qint64 id);
// Apaga numa transação as cobranças mensais, as pessoas e o contrato, com as
// verificações de novo lá dentro. false com o motivo, e nada apagado.
bool excluir(qint64 id, QString* erro);

// --- Listas (ContratosLista.cpp) ---
struct Linha
{
    qint64 id = 0;
    qint64 idImovel = 0;
    QString imovel; // a descrição do imóvel
    QString locatarios; // nomes em ordem alfabética, " e "
    qint64 aluguel = 0; // centavos
    int diaVencimento = 0;
    QDate inicio, fim; // inválida quando a coluna não é uma data
    bool ativo = true;
};
// Os contratos (só os ativos, se pedido), em ordem de início decrescente, com
// os textos do imóvel e dos locatários lidos por conjunto.
QList<Linha> linhas(bool comEncerrados, bool* ok, QString* erro = nullptr);
// Contrato -> nomes dos locatários em ordem alfabética, " e ", numa consulta;
// só os contratos ativos, se pedido. `ok` false (e `erro`) se não rodou.
QHash<qint64, QString> locatariosPorContrato(bool soAtivos, bool* ok, QString* erro = nullptr);
// O mesmo, só para os contratos dados.
QHash<qint64, QString> locatariosDe(const QList<qint64>& ids, bool* ok, QString* erro = nullptr);
// Se a linha entra na busca (já sem espaços nas pontas): imóvel ou locatários
// contêm o texto, sem caixa; ou o número do contrato é o texto. Com
// `peloNumero` false, o número não conta (a lista da ficha).
bool casa(const Linha& linha, const QString& busca, bool peloNumero = true);

// --- Cobranças mensais (ContratosEncargos.cpp) ---
struct TipoDeEncargo
{
    QString codigo;
    QString nome;
    bool oferecido = true; // false: o tipo guardado, que não se oferece mais
};
// Os itens ativos, menos aluguel, fundo de reserva e multa; um `atual` fora
// deles entra no fim, marcado como inativo, para não trocar o tipo guardado.
QList<TipoDeEncargo> tiposDeEncargo(const QString& atual);
// O mês da primeira cobrança nova: o do mais tarde entre o início e hoje.
QString mesDoNovoEncargo(const QDate& inicio, const QDate& hoje);

} // namespace Contratos
