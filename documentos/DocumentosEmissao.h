#pragma once

#include "ModelosDocumento.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// Os documentos emitidos (tabela documentos_emitidos): a emissão a partir de um
// modelo, a gravação do PDF, a lista, a leitura e a exclusão; os rótulos dos
// registros e os candidatos das escolhas da tela Documentos. Conexão padrão.
namespace DocumentosVindara {

// Uma linha de documentos_emitidos. `conteudo` só vem de carregar(); nulo ou
// vazio com `tamanho` > 0 quer dizer que o PDF ainda não chegou pela rede.
struct DocumentoEmitido
{
    qint64 id = 0;
    QString contexto;
    qint64 idRegistro = 0;
    QString nomeArquivo;
    qint64 tamanho = 0;
    QByteArray conteudo;
    QString criadoEm;

    bool conteudoPresente() const { return !conteudo.isEmpty(); }
};

// Uma linha nova com o PDF; false (com o texto do banco em `erro`) na falha.
// `idNovo` recebe o id da linha gravada.
bool guardarPdf(const QString& contexto, qint64 idRegistro, const QString& nomeArquivo,
    const QByteArray& pdf, QString* erro = nullptr, qint64* idNovo = nullptr);

// "identificação do imóvel - primeiro locatário" de um contrato, sem as partes
// vazias; "Contrato <número>" quando o contrato não existe. `ok` false (e
// `erro`) quando a leitura falhou. O de um lançamento é Lancamentos::rotulo.
QString rotuloContrato(qint64 idContrato, bool* ok, QString* erro);

// Os documentos do contexto (todos, com `contexto` vazio), do maior id para o
// menor, sem o conteúdo. `ok` false (e `erro`) quando a leitura falha.
QList<DocumentoEmitido> listar(const QString& contexto, bool* ok, QString* erro = nullptr);
// Um documento com o conteúdo; id 0 quando não existe ou a leitura falha.
DocumentoEmitido carregar(qint64 idDocumento, QString* erro = nullptr);
// Apaga só a linha do documento (as assinaturas e a cópia assinada ficam).
bool excluir(qint64 idDocumento, QString* erro = nullptr);

// Uma linha oferecida na escolha de um registro: o id e o texto das colunas.
struct Candidato
{
    qint64 id = 0;
    QStringList celulas;
};

// Todos os contratos, os ativos primeiro e depois do maior id: rótulo, início
// (dd/MM/yyyy) e situação.
QList<Candidato> contratosParaEscolha(bool* ok);
// Os `limite` lançamentos pagos mais recentes: quem pagou, o quê, mês, valor
// pago e data do pagamento.
QList<Candidato> lancamentosPagosParaEscolha(int limite, bool* ok);
// Os condomínios ativos por nome: nome e cidade.
QList<Candidato> condominiosParaEscolha(bool* ok);

// Um contexto que um subsistema de cima põe nos documentos (a venda): o
// rótulo, a entrada do menu "Emitir um documento" com a sua escolha, a
// descrição de um registro e os valores que só ele sabe dar.
struct Contexto
{
    QString chave; // "venda"
    QString rotulo; // "Venda"
    QString entrada; // o texto no menu "Emitir um documento"
    QString titulo; // o título da escolha e dos avisos dela
    QString pergunta; // "Escolha a venda:"
    QStringList colunas; // as colunas da escolha
    QString nenhum; // o aviso quando não há candidatos
    std::function<QList<Candidato>(bool* ok)> candidatos;
    std::function<QString(qint64 idRegistro)> descricao;
    // Acrescenta aos valores lidos pelos documentos os que são do subsistema;
    // false se a leitura falhou.
    std::function<bool(ModelosDocumento::Valores& valores, qint64 idRegistro)> valores;
};
// Registrar de novo com a mesma chave troca o anterior. Antes de configurar().
void registrarContexto(const Contexto& contexto);
// Na ordem em que foram registrados.
QList<Contexto> contextosRegistrados();
// O da chave; chave vazia quando não há.
Contexto contextoRegistrado(const QString& chave);
// Os candidatos da escolha do contexto registrado; vazio sem o registro.
QList<Candidato> candidatos(const QString& contexto, bool* ok);
// Esquece os contextos registrados (testes).
void limparContextos();

// A ação "documento" da ficha e da lista de pessoas. No início do programa.
void registrarNosCadastros();
// O botão "Documento..." da lista e da ficha dos contratos
// (DocumentosNosContratos.cpp).
void registrarNosContratos();

} // namespace DocumentosVindara
