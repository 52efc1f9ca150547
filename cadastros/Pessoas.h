#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

// O cadastro de pessoas: papéis (automáticos, à mão e fornecedor), descrição de
// uma linha, escolha de pessoa, resumo dos vínculos e a regra de exclusão.
// Tudo na conexão padrão, na thread da interface.
namespace Pessoas {

// Papel marcado só à mão (pessoa_papeis.papel).
struct PapelManual
{
    QString codigo;
    QString rotulo; // caixa da ficha
    QString plural; // filtro e listas
    // Resumo dos vínculos: o cadastro não tem o gênero, a palavra vem na forma "(a)".
    QString noResumo;
};

// ---- Papéis ----

// proprietario, inquilino, fiador, condomino, sindico (nesta ordem).
const QStringList& papeisAutomaticos();
// socio, corretor, funcionario, advogado, vistoriador (nesta ordem).
const QList<PapelManual>& papeisManuais();
inline const QString marcaCadastroManual = QStringLiteral("cadastro_manual");
inline const QString papelFornecedor = QStringLiteral("fornecedor");

// Só as marcas guardadas (fornecedor em pessoas_pagamento). `ok` false (e false,
// com o texto em `erro`) quando a leitura não rodou: não é o mesmo que não ter.
bool temPapel(qint64 idPessoa, const QString& papel, bool* ok, QString* erro);
// O registro (CRECI, OAB) do papel, sem espaços nas pontas; vazio se não há.
// `ok` false (vazio, com o texto em `erro`) quando a leitura não rodou.
QString registroDoPapel(qint64 idPessoa, const QString& papel, bool* ok, QString* erro);
// Primeira coluna da consulta COUNT com o id ligado uma vez; `ok` false na falha.
int contar(qint64 idPessoa, const QString& consulta, bool* ok);

// ---- Filtro por papel ----

// (rótulo, código) das 13 opções do seletor "Mostrar:".
QList<QPair<QString, QString>> opcoesFiltroPapel();
// Condição SQL sobre a linha atual de `pessoas`; vazia = todo mundo.
QString filtroPorPapel(const QString& codigo, bool respeitarMarcacao);

// ---- Descrição e escolha ----

// "Nome (CPF 000.000.000-00)" / "Nome (CNPJ ...)" / "Nome"; vazio se não existe.
// `ok` false (e vazio, com o texto em `erro`) quando a leitura não rodou: não é o
// mesmo que não existir.
QString descricao(qint64 id, bool* ok, QString* erro = nullptr);
// O que uma tela mostra no lugar da descrição quando ela não foi lida.
QString descricaoNaoLida();
// O texto de um rótulo de tela: `semPessoa` para id < 1, a descrição (vazia se a
// pessoa não existe) ou, quando a leitura falha, descricaoNaoLida() e o erro no log.
QString descricaoNaTela(qint64 id, const QString& semPessoa = QString());
// id -> descricao() das pessoas dadas, numa consulta; `ok` false (e `erro`) se
// não rodou.
QHash<qint64, QString> descricoes(const QList<qint64>& ids, bool* ok, QString* erro = nullptr);

// Uma linha do diálogo de escolha.
struct Escolha
{
    qint64 id = 0;
    QString nome;
    QString cpfCnpj;
    QString celular;
    bool temPapel = false;
};
// A consulta do diálogo de escolha; *ok false quando a consulta falha.
QList<Escolha> buscarParaEscolha(
    const QString& busca, qint64 excluir, const QString& papel, bool* ok);

// ---- Vínculos ----

// "proprietário(a) de 3 imóveis, inquilino(a), corretor(a) (CRECI 12345-F)"; vazio sem nada.
// `ok` false (e vazio) se uma das leituras falhou.
QString vinculos(qint64 idPessoa, bool* ok);
// O mesmo resumo de todas as pessoas de uma vez (poucas consultas por conjunto);
// quem não aparece não tem vínculo nem papel. `ok` false (e nada) se uma das
// consultas não rodou.
QHash<qint64, QString> vinculosDeTodos(bool* ok);
// O que uma lista mostra no lugar dos vínculos quando vinculosDeTodos() falhou.
QString vinculosNaoLidos();

// ---- Ficha: conferência e gravação ----

// Valores da ficha: as colunas de `pessoas` sem prefixo, "#" + coluna de
// pessoas_pagamento, "@" + papéis e foto (@socio... "1"/"0", @creci, @oab,
// @foto, @foto_no_site, @cadastro = "1" ou "M" + um "1"/"0" por papel automático).
using Valores = QMap<QString, QString>;

// As 21 colunas de `pessoas` que a ficha grava, em ordem alfabética.
const QStringList& colunasDaFicha();
// As 9 colunas de pessoas_pagamento da ficha (a chave é "#" + coluna).
const QStringList& colunasDePagamento();
// Confere os valores na ordem fixa; devolve a chave do primeiro campo errado
// (com a mensagem em `mensagem`) ou vazio quando está tudo certo.
QString conferir(const Valores& valores, QString* mensagem);
// O nome de outra pessoa com o mesmo documento (texto igual), ou vazio. `ok`
// false (e `erro`) quando a leitura falhou.
QString nomeComDocumento(const QString& documento, qint64 idAtual, bool* ok, QString* erro);

struct Gravacao
{
    qint64 id = 0; // o id gravado (o novo, para pessoa nova)
    QString erroPessoa; // a linha de `pessoas` não foi gravada: nada foi
    QString erroPagamento; // a pessoa foi, os dados para pagar não
    QString erroPapeis; // a pessoa foi; o erro do último comando de papéis/foto que falhou
    bool gravou() const { return erroPessoa.isEmpty(); }
};
// Grava a ficha (id 0 = pessoa nova). Nunca escreve `ativo`.
Gravacao gravar(qint64 id, const Valores& valores);

struct Carga
{
    QString erro; // uma leitura falhou: a ficha não serve
    bool existe = false; // leu e a pessoa está no cadastro
    Valores valores; // as mesmas chaves que gravar recebe (nascimento em dd/mm/aaaa)
    bool ativo = true;
    // Cada papel automático (na ordem de papeisAutomaticos) segundo os imóveis,
    // contratos e cotas, marcado à mão ou não.
    QList<bool> papeisPeloCadastro;
    bool carregou() const { return erro.isEmpty(); }
};
// Lê a ficha da pessoa.
Carga carregar(qint64 id);

// ---- Exclusão ----

// O primeiro motivo para não apagar a pessoa, ou vazio quando pode. Uma
// verificação que não roda recusa: "Não foi possível verificar os vínculos: ..."
// (e `*falhou` fica true).
QString motivoParaNaoExcluir(qint64 idPessoa, bool* falhou = nullptr);
// Começo do motivo quando uma verificação não roda.
inline const QString prefixoFalhaVerificacao
    = QStringLiteral("Não foi possível verificar os vínculos: ");
// Os motivos de todas as pessoas que não podem ser apagadas, de uma vez. Quando
// uma verificação não roda, `*falha` recebe o motivo que vale para todas.
QHash<qint64, QString> motivosParaNaoExcluir(QString* falha);

// Apaga a pessoa e suas linhas de pagamento, papéis e foto numa transação,
// conferindo a regra de exclusão de novo lá dentro; na recusa ou na falha nada
// muda e `erro` diz o motivo ou o comando que falhou.
bool excluir(qint64 idPessoa, QString* erro);
// ativo = 1/0; false (com o erro) quando o comando falha ou a pessoa não existe.
bool definirAtivo(qint64 idPessoa, bool ativo, QString* erro);

} // namespace Pessoas
