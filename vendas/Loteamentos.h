#pragma once

#include "Relogio.h"

#include <QColor>
#include <QDate>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPolygonF>
#include <QString>
#include <QStringList>

class QSqlQuery;

// Os loteamentos (grupos do tipo "loteamento") e os seus lotes (imóveis do
// grupo com uma linha em lote_dados): a situação de cada lote, a ordem, a
// planta com as marcas, a planilha de lotes e o desenho dos contornos.
// Conexão padrão, sem janelas (menos as ações do fim). Dinheiro em centavos.
namespace Loteamentos {

struct Situacao
{
    QString codigo;
    QString rotulo;
    QColor cor;
};

struct Loteamento
{
    qint64 id = 0; // 0 = não achado
    QString nome;
    QString cidade;
    QString uf;
    QString matricula;
    int totalLotes = 0; // imóveis ativos do grupo
    bool temPlanta = false;
};

struct Lote
{
    qint64 idImovel = 0; // 0 = ainda não gravado
    qint64 idGrupo = 0;
    QString quadra;
    QString lote;
    double areaTerrenoM2 = 0;
    double frenteM = 0;
    double fundosM = 0;
    double declividadePct = -1; // -1 = não informada
    QString caracteristicas;
    qint64 valor = 0; // centavos
    QString situacao = QStringLiteral("disponivel"); // a gravada
    QDate reservadoAte;
    qint64 idInteressado = 0;
    QString observacoes;
    double mapaX = -1; // 0..1 na planta; -1 = não marcado
    double mapaY = -1;
    // A venda atual do lote: a mais nova que não é desistência, uma concluída
    // antes de todas.
    qint64 idVenda = 0;
    QString etapaVenda;
    qint64 idComprador = 0;

    bool marcado() const { return mapaX >= 0 && mapaY >= 0; }
};

// O desenho importado: o contorno de cada lote (id do imóvel -> polígono, 3
// pontos ou mais) e as linhas de fundo (2 pontos ou mais), nas coordenadas do
// desenho (y cresce para o norte).
struct Desenho
{
    QMap<qint64, QPolygonF> contornos;
    QList<QPolygonF> fundo;
};

// O que "limpar tudo" fez.
struct ResultadoLimpeza
{
    int contornosApagados = 0;
    int lotesApagados = 0;
    int lotesRestantes = 0;
    bool plantaApagada = false;
};

// ---- Leitura ----

// Se o grupo é um loteamento; `ok` falso quando não deu para ler.
bool ehLoteamento(qint64 idGrupo, bool* ok);
// Os loteamentos em uso, pelo nome (sem caixa nem acentos).
QList<Loteamento> listar(bool* ok);
// O loteamento em uso com esse id; vazio (id 0) quando não há, ou (com `ok`
// false) quando a leitura falhou.
Loteamento carregar(qint64 idGrupo, bool* ok);
// Os imóveis ativos do grupo, com os dados de lote e a venda atual, na ordem
// de compararLotes. Uma consulta só. `*ok` false quando a leitura falha.
QList<Lote> lotes(qint64 idGrupo, bool* ok);
// O imóvel com esse id (de qualquer grupo, ativo ou não); um lote novo quando
// não há.
Lote carregarLote(qint64 idImovel, bool* ok);
// O lote da linha atual da consulta de lotes (as colunas na ordem de lá).
Lote loteDaConsulta(const QSqlQuery& consulta);
// Os lotes que podem ser apagados: livres ("disponivel" ou "indisponivel"),
// sem venda, sem interessado e sem nenhum registro ligado. Na ordem dos lotes.
QList<qint64> lotesSemVinculo(qint64 idGrupo, bool* ok);

const QList<Situacao>& situacoes();
// A situação desse código; a primeira ("disponivel") para outro texto.
Situacao situacao(const QString& codigo);
// As que a pessoa pode escolher (todas menos "negociacao", que vem da venda).
QList<Situacao> situacoesManuais();
// A situação que vale agora: a da venda atual, a reserva vencida volta a
// "disponivel", senão a gravada.
QString situacaoDoLote(const Lote& lote, const QDate& hoje = Relogio::hoje());
// "Quadra A - Lote 12", ou só o lote sem quadra.
QString rotuloLote(const Lote& lote);
// Quadras pelo tamanho e depois pelo texto; na mesma quadra, os números
// inteiros primeiro (pelo valor) e depois o resto (pelo texto). Uma ordem de
// verdade (irreflexiva e transitiva).
bool compararLotes(const Lote& a, const Lote& b);
QString normalizarQuadra(QString texto);
QString normalizarLote(QString texto);
QString nomeInteressado(qint64 id, bool* ok);
// Os nomes desses interessados numa consulta só (os que não existem ficam fora).
QHash<qint64, QString> nomesInteressados(const QList<qint64>& ids, bool* ok);
// (id, nome) de todos os interessados do CRM, os em aberto primeiro; os
// fechados ou perdidos com " (encerrado)".
QList<QPair<qint64, QString>> listaInteressados(bool* ok);

// ---- Gravação (o motivo da falha em `erro`, que não pode ser nulo) ----

// Um loteamento novo e a linha da sua planta, numa transação; 0 na falha.
qint64 criar(const QString& nome, const QString& cidade, const QString& uf,
    const QString& matricula, QString* erro);
// Grava um lote sem transação própria (para quem grava vários numa só).
bool salvarLote(Lote& lote, QString* erro);
// salvarLote numa transação; na falha, o lote volta ao id de antes.
bool gravarLote(Lote& lote, QString* erro);
bool excluirLote(const QList<qint64>& idsImoveis, int* apagados, QString* erro);
// A matrícula do loteamento (cria a linha da planta se ainda não há).
bool gravarMatricula(qint64 idGrupo, const QString& matricula, QString* erro);

// ---- Planta e marcas ----

// A planta gravada; nula quando não há. `ok` false (nula, e o motivo em
// `erro`) quando a leitura falhou.
QImage planta(qint64 idGrupo, bool* ok, QString* erro = nullptr);
// Grava a imagem como a planta: até 4000 px no lado maior, sem alfa, em JPEG
// de até 2.560.000 bytes (qualidade 80 a 50; senão 3000 px em 60).
bool gravarPlanta(qint64 idGrupo, const QImage& imagem, QString* erro);
// A marca do lote na planta (frações 0..1); (-1, -1) tira a marca.
bool marcarNaPlanta(qint64 idImovel, double x, double y, QString* erro);
// Gira a planta um quarto de volta no sentido do relógio, com as marcas.
bool girarMarcas(qint64 idGrupo, QString* erro);
// Apaga o desenho, os lotes sem vínculo, as marcas e a planta; ficam o
// loteamento e os lotes ligados.
bool apagarTudo(qint64 idGrupo, ResultadoLimpeza& resultado, QString* erro);

// ---- Planilha de lotes ----

// Lê a planilha (quadra; lote; área; declividade; frente; fundos; valor) no
// loteamento: lotes da mesma quadra e número mudam, os outros são criados (com
// `idProprietario` como dono, se > 0). Cada linha é gravada inteira ou nada.
bool lerPlanilha(qint64 idGrupo, const QString& texto, qint64 idProprietario, int* novos,
    int* atualizados, QString* mensagem);
// O número de uma célula como o escritório escreve ("1.234,56", "12%",
// "R$ 1.250.000", "1.080" mil e oitenta, "12.5"); -1 quando não há. O que não
// se lê com certeza ("0.500", "1,250.00") dá -1 com `legivel` falso.
double lerNumero(const QString& texto, bool* legivel);

// ---- Desenho dos contornos ----

QPolygonF lerPontos(const QJsonArray& pontos);
// O desenho gravado; `ok` falso (e o desenho vazio) quando a leitura falha.
Desenho carregarDesenho(qint64 idGrupo, bool* ok);
// Grava um documento "vindara-loteamento": os contornos dos lotes que
// combinam (quadra e número), as medidas e o fundo. Nenhum lote combinando:
// nada fica gravado.
bool gravarDesenho(qint64 idGrupo, const QByteArray& json, int* comContorno,
    QStringList* naoCadastrados, QStringList* semContorno, QString* erro);
bool apagarDesenho(qint64 idGrupo, int* apagados, QString* erro);
bool temDesenhoOuPlanta(qint64 idGrupo);

// O que é dos lotes, na exclusão de um imóvel ou de um grupo.
bool apagarDoImovel(qint64 idImovel, QString* erro);
bool apagarDoGrupo(qint64 idGrupo, QString* erro);

// O que os loteamentos põem no cadastro de imóveis: a aba "Lotes" da ficha do
// grupo, a ficha do lote no lugar da do imóvel, a situação dos lotes na lista,
// a matrícula gravada com o grupo e as cascatas da exclusão
// (LoteamentosNoCadastro.cpp).
void registrarNosCadastros();

} // namespace Loteamentos
