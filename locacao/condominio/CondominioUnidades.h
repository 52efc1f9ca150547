#pragma once

#include <QList>
#include <QPair>
#include <QString>

// O que a tela de cotas lê e grava: as unidades do condomínio com a linha de
// cotas, quem paga e as pessoas que podem pagar, tudo lido de uma vez; e as
// gravações de uma cota, de quem paga e do rateio de um total. Centavos.
namespace Condominio {

// O vencimento e o CNPJ do condomínio, para a linha de informação.
struct DadosDoCondominio
{
    bool achou = false;
    QString nome;
    int diaVencimento = 0;
    QString cnpj;
};
DadosDoCondominio dadosDoCondominio(qint64 idGrupo, bool* ok, QString* erro = nullptr);

// Uma pessoa que pode pagar a cota da unidade: dono ou inquilino de contrato ativo.
struct PessoaDaUnidade
{
    qint64 id = 0;
    QString nome;
    QString papel; // "dono" ou "inquilino"
};

struct UnidadeCota
{
    qint64 idImovel = 0;
    qint64 idCota = 0; // 0 sem linha em cotas
    QString descricao; // como Imoveis::descricao
    double fracao = 0; // a fração ideal, em %
    qint64 fracaoMilionesimos = 0;
    qint64 idResponsavel = 0; // > 0: escolhido à mão
    QString nomeResponsavel;
    qint64 valorFixo = 0;
    bool paga = true; // sem linha, ou ativo = 1
    qint64 padrao = 0; // pagadorPadrao
    QString nomePadrao;
    bool padraoInquilino = false; // o automático é inquilino de contrato ativo
    QList<PessoaDaUnidade> pessoas; // por id, cada pessoa uma vez (o primeiro papel)

    qint64 pagador() const { return idResponsavel > 0 ? idResponsavel : padrao; }
    QString nomePagador() const { return idResponsavel > 0 ? nomeResponsavel : nomePadrao; }
};

// As unidades ativas do grupo na ordem da identificação (sem caixa nem
// acentos); de cada uma, a linha de cotas de menor id. Três consultas.
QList<UnidadeCota> unidadesDoGrupo(qint64 idGrupo, bool* ok, QString* erro = nullptr);

// O valor digitado na "Cota do mês" da unidade, numa transação com a criação da
// linha de cotas: 0 ou menos = não paga (o valor próprio fica); no rateio, só
// volta a pagar; o valor da cota padrão = segue a padrão; outro = o valor
// próprio. false com o motivo, e nada muda.
bool gravarCota(qint64 idImovel, qint64 idGrupo, qint64 valor, QString* erro);
// Quem paga: 0 = automático, > 0 = a pessoa. Numa transação com a linha de cotas.
bool gravarPagador(qint64 idImovel, qint64 idPessoa, QString* erro);

// As partes do rateio de um total (unidade, valor) numa transação só, com o
// total guardado em "cond_total_<grupo>"; `calculo` "fracao" ou "igual".
// Qualquer falha volta tudo atrás e diz o motivo.
bool gravarRateio(qint64 idGrupo, const QList<QPair<qint64, qint64>>& partes,
    const QString& calculo, qint64 total, QString* erro);

// O total dividido por último para o grupo ("cond_total_<grupo>"), em centavos;
// `ok` false (com o motivo em `erro`) quando não foi lido.
qint64 ultimoTotal(qint64 idGrupo, bool* ok, QString* erro);

} // namespace Condominio
