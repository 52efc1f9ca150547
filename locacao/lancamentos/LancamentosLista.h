#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// O que a tela "Lançamentos do mês" lê e escreve: as linhas do mês com as somas,
// cancelar, excluir e o lançamento avulso. Dinheiro em centavos.
namespace LancamentosLista {

struct Linha
{
    qint64 id = 0;
    QString pagador; // vazio quando a pessoa não existe
    qint64 idImovel = 0;
    QString imovel; // descrição do imóvel; vazio sem imóvel
    QString tipo;
    QString descricao;
    QString vencimento; // como guardado (yyyy-MM-dd)
    qint64 valor = 0;
    QString situacao;
    qint64 valorPago = 0;
};

enum class Estado { Pago, Cancelado, EmAberto, EmAtraso };
// Pela situação guardada; um vencimento que não é data conta como passado.
Estado estado(const QString& situacao, const QString& vencimento, const QDate& hoje);
QString rotulo(Estado e);
// A cor do rótulo ("#rrggbb"); vazio para o cancelado (a cor desabilitada).
QString cor(Estado e);

struct Resumo
{
    int quantidade = 0; // os não cancelados
    qint64 total = 0;
    qint64 recebido = 0;
    qint64 aberto = 0;
    qint64 atraso = 0;
};
// O estado de cada linha, na ordem; cada vencimento é lido uma vez.
QList<Estado> estados(const QList<Linha>& linhas, const QDate& hoje);
Resumo resumir(const QList<Linha>& linhas, const QDate& hoje);
// Com o estado de cada linha já calculado (estados()).
Resumo resumir(const QList<Linha>& linhas, const QList<Estado>& estados);
// O texto rico do resumo do mês.
QString textoResumo(const QString& competencia, const Resumo& r);

// As linhas da competência, por quem paga (sem caixa nem acento) e vencimento.
QList<Linha> doMes(const QString& competencia, bool* ok, QString* erro = nullptr);
// O mês inteiro para a tela: as linhas (doMes), o estado e o nome do item de
// cada uma e o resumo, lidos numa thread com a sua conexão enquanto a janela
// pinta. `ok` false com o motivo em `erro` quando a leitura (ou a conexão)
// falhou.
struct Mes
{
    QList<Linha> linhas;
    QList<Estado> estados;
    QStringList itens;
    Resumo resumo;
    bool ok = false;
    QString erro;
};
Mes lerMes(const QString& competencia, const QDate& hoje);
// id do imóvel -> descrição, numa consulta só (vazio para ids que não existem).
// `ok` false: a leitura falhou.
QHash<qint64, QString> descricoesDosImoveis(const QSet<qint64>& ids, bool* ok);

// Só um lançamento em aberto muda: 1 quando mudou, 0 quando já não estava em
// aberto, -1 com o erro do banco.
int cancelar(qint64 id, QString* erro = nullptr);
int excluir(qint64 id, QString* erro = nullptr);

// --- Lançamento avulso ---
struct Avulso
{
    qint64 id = 0; // 0: novo
    qint64 idPessoa = 0;
    qint64 idImovel = 0;
    QString tipo = QStringLiteral("extra");
    QString descricao;
    qint64 valor = 0;
    QDate vencimento;
};
enum class Leitura { Lido, NaoExiste, NaoEstaAberto, NaoLido };
// Lê o lançamento para alterar; NaoLido (e `erro`) quando a consulta falha.
Leitura carregarAvulso(qint64 id, Avulso* a, QString* erro);
// O vencimento de um lançamento novo: dia 10 como as cotas de condomínio.
QDate vencimentoPadrao(const QString& competencia);
// A descrição gravada: o texto sem espaços nas pontas, ou "<item> MM/yyyy".
QString descricaoFinal(const QString& texto, const QString& nomeItem, const QString& competencia);
// Inclui (id 0, recebe o id novo) ou altera o lançamento em aberto. Uma
// alteração que não achou o lançamento em aberto é falha, com o motivo.
bool gravarAvulso(const QString& competencia, Avulso& a, QString* erro);

} // namespace LancamentosLista
