#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QPair>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

class QSqlQuery;

// As vistorias de um contrato: cabeçalho, cômodos, itens e fotos (tabelas
// vistorias, vistoria_comodos, vistoria_itens, vistoria_fotos e
// vistoria_pares), a criação, a comparação da saída com a entrada e os laudos.
// Conexão padrão, tudo síncrono; os reparos em centavos.
namespace Vistorias {

// --- Os registros (VistoriasRegistro.cpp) ---

struct Vistoria
{
    qint64 id = 0;
    qint64 id_contrato = 0;
    QString tipo = QStringLiteral("entrada");
    QDate data;
    QString vistoriador;
    QString acompanhante;
    QString leitura_agua;
    QString leitura_luz;
    QString leitura_gas;
    QString chaves;
    QString observacoes;
    qint64 id_base = 0;
    bool concluida = false;
    qint64 id_doc_comparativo = 0;
};

struct Item
{
    qint64 id = 0;
    QString nome;
    QString estado;
    QString observacao;
    qint64 valor_reparo = 0; // centavos
};

struct Comodo
{
    qint64 id = 0;
    QString nome;
    QList<Item> itens;
};

// A vistoria; `ok` falso (e o motivo em `erro`) quando a leitura falha; uma
// vistoria que não existe é o registro padrão (id 0, "entrada"), lido.
Vistoria carregar(qint64 idVistoria, bool* ok, QString* erro);
// As do contrato, da mais antiga para a mais nova (sem data primeiro).
// `ok` falso quando a leitura falha (a lista vem vazia, nunca mais curta).
QList<Vistoria> daContrato(qint64 idContrato, bool* ok);
// Grava o cabeçalho (nunca tipo, contrato, base nem laudo comparativo).
bool salvar(const Vistoria& v, QString* erro = nullptr);
// Os cômodos com os seus itens. `ok` falso quando uma das leituras falha (a lista
// vem vazia, nunca com cômodos sem os itens que têm).
QList<Comodo> comodos(qint64 idVistoria, bool* ok, QString* erro);
// Quantos cômodos tem cada vistoria do contrato, numa leitura.
QHash<qint64, int> contagemDeComodos(qint64 idContrato, bool* ok);
// O imóvel do contrato (0 quando não há); `ok` falso quando não deu para ler.
qint64 imovelDoContrato(qint64 idContrato, bool* ok);

bool renomearComodo(qint64 idComodo, const QString& nome);
// -1 sobe, +1 desce; true quando mudou de lugar (os cômodos ficam 1..n).
bool moverComodo(qint64 idComodo, int passo);
// O cômodo com os itens e as fotos (linhas e arquivos), numa transação.
// false (e o motivo em `erro`): nada saiu, nem os arquivos das fotos.
bool excluirComodo(qint64 idComodo, QString* erro);

// O id do item novo no fim do cômodo; 0 na falha.
qint64 adicionarItem(qint64 idComodo, const QString& nome);
bool salvarItem(const Item& item);
bool excluirItem(qint64 idItem);

// Um id de foto de verdade: 16 dígitos hexadecimais minúsculos. As linhas vêm
// também de outros computadores; caminho nenhum sai de outro texto.
bool idFotoValido(const QString& idFoto);
QString pastaFotos(qint64 idVistoria);
// Vazio quando o id não é um id de foto.
QString caminhoFoto(qint64 idVistoria, const QString& idFoto, bool grande);
// `ok` falso: a leitura falhou e a lista não serve.
QStringList fotosDoComodo(qint64 idVistoria, qint64 idComodo, bool* ok);
bool excluirFoto(qint64 idVistoria, const QString& idFoto);
bool definirFotoBase(qint64 idVistoria, const QString& idFoto, const QString& idFotoBase);

// Tudo o que pende da vistoria; os arquivos só saem depois do COMMIT.
bool excluir(qint64 idVistoria, QString* erro = nullptr);

QString rotuloTipo(const QString& tipo);
QList<QPair<QString, QString>> estados();
QString rotuloEstado(const QString& estado);
int notaEstado(const QString& estado);
QStringList numerados(const QString& nome, int n);
// "nome (documento)" por linha da consulta de um `?`; `ok` false (e a lista
// vazia) na falha.
QStringList nomesComDocumento(const QString& sql, qint64 id, bool* ok);
// Cada linha da consulta guardada de um `?`; false, com "Não consegui ler
// <oque>: <motivo>" em `erro`, quando ela não rodou até o fim.
bool percorrer(const QString& sql, qint64 id, const QString& oque,
    const std::function<void(const QSqlQuery&)>& linha, QString* erro);

// --- A criação (VistoriasCriacao.cpp) ---

struct Diferenca
{
    QString comodo;
    QString item;
    QString estadoBase;
    QString estado;
    QString observacao;
    qint64 valorReparo = 0; // centavos
};

// A vistoria nova com cômodos e itens numa transação; 0 (com o texto) na falha.
qint64 criar(qint64 idContrato, const QString& tipo, QString* erro = nullptr);
// O id do cômodo novo no fim da vistoria (com os itens do seu tipo quando
// `comItens`); 0 quando o cômodo ou um item não entrou.
qint64 adicionarComodo(qint64 idVistoria, const QString& nome, bool comItens);
// Os itens padrão de um cômodo pelo nome.
QStringList itensPadrao(const QString& nomeComodo);
// As leituras da comparação com a base: `ok` falso, com o motivo em `erro`,
// quando uma leitura falha (e a resposta vem vazia, nunca mais curta).
// O estado de cada (cômodo, item) da base numa leitura; o primeiro de cada nome.
QHash<QPair<QString, QString>, QString> estadosNaBase(
    qint64 idBase, bool* ok, QString* erro = nullptr);
// Os itens piores que na base, que faltam ou com reparo.
QList<Diferenca> diferencas(qint64 idVistoria, bool* ok, QString* erro = nullptr);
// O mesmo, da vistoria já lida.
QList<Diferenca> diferencas(const Vistoria& v, bool* ok, QString* erro = nullptr);

// --- As fotos (VistoriasFotos.cpp) ---

// O id da foto nova (vazio na falha, com o motivo em `erro`).
QString adicionarFoto(
    qint64 idVistoria, qint64 idComodo, const QString& caminho, QString* erro = nullptr);
// Os 72 × 54 tons de cinza, linha a linha; vazia se não é uma imagem.
QList<float> digital(const QString& caminho);
// 0 a 1, ou -1 sem as duas digitais; `regiao` recebe o bloco mais diferente.
double semelhanca(const QString& referencia, const QString& outra, QRectF* regiao = nullptr);

// --- A comparação da saída com a entrada (VistoriasComparacao.cpp) ---

struct Par
{
    int numero = 0;
    QString comodo;
    qint64 id_comodo_saida = 0;
    QString foto_entrada;
    QString foto_saida;
    QString resultado; // "igual", "mudou" ou vazio
    QString observacao;
    qint64 valor_reparo = 0; // centavos
    double semelhanca = -1;
};

struct Comparacao
{
    int pontos = 0;
    int iguais = 0;
    int mudaram = 0;
    int semAvaliar = 0;
    int semFotoSaida = 0;
    int itensPiores = 0;
    qint64 totalReparos = 0; // centavos
};

QString estadoNaEntrada(qint64 idVistoria, const QString& comodo, const QString& item, bool* ok);
bool gravarPar(qint64 idSaida, const Par& par);
// Os pontos e as contagens da saída diante da entrada; `ok` e `erro` como nas
// leituras da base.
QList<Par> pares(qint64 idSaida, bool* ok, QString* erro = nullptr);
Comparacao comparar(qint64 idSaida, bool* ok, QString* erro = nullptr);
QString resumoComparacao(const Comparacao& c);

// Um reparo apontado na vistoria de saída, com o seu valor.
struct Reparo
{
    QString descricao;
    qint64 valor = 0; // centavos
};

// Os reparos da última vistoria de saída do contrato, na ordem dela; `ok`
// falso, com o motivo em `erro`, quando não deu para ler.
QList<Reparo> reparosDaSaida(qint64 idContrato, bool* ok, QString* erro = nullptr);

// --- Os laudos (VistoriasLaudo.cpp) ---

// O HTML do laudo; vazio, com o motivo em `erro`, quando algo do laudo não se
// leu. As fotos são <img> que apontam para as figuras, cujos bytes vão em
// `fotos` (pelo endereço de cada <img>) para o PDF as levar como recurso.
QString laudoHtml(qint64 idVistoria, QString* erro, QHash<QString, QByteArray>* fotos = nullptr);
QString laudoComparativoHtml(
    qint64 idSaida, QString* erro, QHash<QString, QByteArray>* fotos = nullptr);
// O nome do arquivo do laudo: o tipo (ou "comparativo"), o contrato e a data.
QString nomeDoLaudo(const Vistoria& v, bool comparativo);
// O PDF entra nos documentos do contrato; `depois` corre na mesma transação da
// linha nova. false (com o motivo em `erro`) quando nada ficou guardado.
using AposGuardar = std::function<bool(qint64 idDoc, QString* erro)>;
bool guardarLaudo(qint64 idContrato, const QString& nome, const QByteArray& pdf,
    const AposGuardar& depois, qint64* idDoc, QString* erro);
// O laudo comparativo guardado fica apontado na vistoria de saída.
bool anotarComparativo(qint64 idSaida, qint64 idDoc, QString* erro);

// O que as vistorias põem nos contratos: o botão "Vistoria..." da lista e os
// reparos da saída na rescisão (VistoriasNosContratos.cpp).
void registrarNosContratos();

} // namespace Vistorias
