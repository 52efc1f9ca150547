#pragma once

#include "ModelosDocumento.h"

#include <QList>
#include <QString>
#include <QStringList>

class QSqlQuery;

// O Vindara no motor de documentos: os contextos e os seus rótulos, os modelos
// que vêm prontos, o cabeçalho do escritório, a qualificação das partes, os
// campos de cada contexto e os valores de um registro. Conexão padrão.
namespace DocumentosVindara {

// --- Contextos e registro no motor ---

// Registra os contextos no motor, garante a tabela de modelos (com os modelos
// prontos numa tabela vazia) e acrescenta os modelos das versões novas. Uma
// vez, depois de abrir o banco e antes do login.
void configurar();
// "Contrato", "Lançamento (recibo)", "Balancete do condomínio", "Extrato de
// repasse", "Informe para o IR", "Condomínio", "Venda"; qualquer outra chave
// (vazia também) é "Pessoa".
QString rotuloContexto(const QString& contexto);
// Os contextos que têm modelos, na ordem do motor.
QStringList contextos();
// As chaves cujo valor já é HTML (as qualificações e a lista de débitos).
QStringList chavesHtml();
// O que o editor acrescenta à pergunta de excluir um modelo.
QString textoAoExcluir();
// O modelo em que a emissão de um registro abre: o contrato, no da sua
// finalidade (residencial ou comercial); os outros, vazio.
QString modeloDoRegistro(const QString& contexto, qint64 idRegistro);

// --- Modelos prontos ---

struct ModeloPadrao
{
    QString nome;
    QString contexto;
    QString html;
};

// Os cinco primeiros, os seis da versão 2 e os quatro da versão 3, em ordem.
QList<ModeloPadrao> modelosVersao1();
QList<ModeloPadrao> modelosVersao2();
QList<ModeloPadrao> modelosVersao3();
// Instala os quinze numa tabela vazia e anota a versão "3".
void modelosPadrao();
// Acrescenta, pela versão anotada em modelos_padrao_versao, os modelos das
// versões seguintes que ainda não existem com o mesmo nome.
void atualizarModelos();

// --- Cabeçalho e qualificação ---

// CPF 000.000.000-00 com 11 letras ou dígitos, CNPJ 00.000.000/0000-00 com
// 14 (também o alfanumérico); senão o texto aparado como veio.
QString formatarDocumento(const QString& documento);
// "Rua, nº, compl. - Bairro - Cidade/UF - CEP 00000-000" das colunas endereco,
// nr, complemento, bairro, cidade, uf e cep da linha atual de `q`.
QString enderecoCompleto(const QSqlQuery& q);
// As linhas (HTML) do cabeçalho com os dados do escritório; vazia sem cadastro.
// `ok` false (e nada) se a leitura falhou.
QStringList cabecalho(bool* ok);
// A qualificação (HTML) da pessoa; vazia quando ela não existe, e então as
// saídas ficam como estavam. `nome` recebe o nome como gravado; `documento` e
// `endereco`, quando dados, o documento pontuado e o endereço de uma linha.
// `ok` false (e vazia) se a leitura falhou.
QString qualificacao(qint64 idPessoa, bool* ok, QString* nome, QString* documento = nullptr,
    QString* endereco = nullptr);

// --- Campos e valores ---

// Os campos que um modelo do contexto pode usar, na ordem do menu.
QList<ModelosDocumento::Campo> catalogo(const QString& contexto);
// Os valores de todos os campos do contexto para o registro, lidos agora. `ok`
// false (e nada) se alguma leitura falhou: um documento não sai com um campo
// em branco no lugar do que não foi lido.
ModelosDocumento::Valores valores(const QString& contexto, qint64 idRegistro, bool* ok);
// O mesmo, com o dia de hoje dado (testes).
ModelosDocumento::Valores valores(
    const QString& contexto, qint64 idRegistro, const QDate& hoje, bool* ok);

} // namespace DocumentosVindara
