#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

#include <functional>

// A consulta das listas de pessoas (a da tela de pessoas e a lista de pessoas):
// busca, filtro por papel e inativas, na ordem do nome sem caixa nem acentos,
// depois o nome como está e o id: quem ordena em memória com ordenação estável
// (pelo colador, que não vê a caixa) mantém esta ordem nos empates.
namespace PessoasLista {

struct Filtro
{
    QString busca; // sem espaços nas pontas
    QString papel; // código de Pessoas::opcoesFiltroPapel
    bool inativas = false; // também as inativas
    bool buscarCidade = false; // a busca olha também a cidade
    // false: sem ORDER BY, na ordem do arquivo, para quem já sabe a ordem (a
    // tecla da busca): sem ler a tabela pelo índice do nome, linha a linha.
    bool naOrdem = true;
};

struct Linha
{
    qint64 id = 0;
    bool ativo = true;
    QString nome;
    QString cpf_cnpj;
    QString celular;
    QString email;
    QString cidade; // sem espaços nas pontas
    QString uf; // idem
};

// O texto da consulta e os valores a ligar, na ordem dos "?".
QString sql(const Filtro& filtro);
QVariantList valores(const Filtro& filtro);
// Roda a consulta; *ok false (e lista vazia) quando falha.
QList<Linha> consultar(const Filtro& filtro, bool* ok);
// Como consultar, mas dá cada linha a `porLinha` em vez de juntá-las: quem monta
// linhas suas não segura os textos de todas duas vezes. false quando falha (ou
// foi cortada): as linhas já dadas não são a lista inteira.
bool percorrer(const Filtro& filtro, const std::function<void(const Linha&)>& porLinha);
// Os ids de quem casa com a busca do filtro entre todas as pessoas (sem olhar
// inativas nem papel), na ordem do arquivo: para quem já tem as linhas do
// filtro e só quer saber quais delas a busca mostra.
QList<qint64> idsDaBusca(const Filtro& filtro, bool* ok);
// O número que muda quando outra conexão grava no banco (PRAGMA data_version),
// lido na conexão desta thread: igual entre duas leituras, nada mudou entre elas.
qint64 versaoDosDados(bool* ok);

// A cidade sem espaços nas pontas e "/" + UF quando há UF.
QString cidadeUf(QStringView cidade, QStringView uf);

} // namespace PessoasLista
