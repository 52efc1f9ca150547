#pragma once

#include "Referencias.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

// Cadastro de imóveis: vocabulários, características, descrições e endereço,
// escolha de um imóvel, exclusão e gravação de imóveis e grupos (prédios,
// condomínios, loteamentos). Tudo na conexão padrão, sem janelas: os diálogos
// da escolha e das características têm cabeçalhos próprios.
namespace Imoveis {

using Par = QPair<QString, QString>; // (código, rótulo)

// --- Vocabulários (ImoveisVocabulario.cpp) ---
QList<Par> tipos();
QString nomeDoTipo(const QString& codigo);
QString tipoBase(const QString& codigo);
bool tipoComercial(const QString& codigo);
QList<Par> condicoesAceitas();
QList<Par> situacoesObra();
// "lat, long" ou "lat; long" com ponto decimal. Só escreve as saídas quando lê.
bool lerCoordenadas(const QString& texto, double& latitude, double& longitude);

// --- Características (ImoveisCaracteristicas.cpp) ---
struct Caracteristica
{
    QString codigo; // vazio: criada no diálogo e ainda não gravada
    QString nome;
    bool ativo = true;
};

inline constexpr int maximoCaracteristicas = 120;
inline constexpr int tamanhoNomeCaracteristica = 40;
inline constexpr int tamanhoCodigoCaracteristica = 30;

QList<Par> caracteristicasPadrao();
void semearCaracteristicas();
// As ativas (ou todas) na ordem do escritório; `ok` false, e a lista vazia, se
// a leitura falhou (só a leitura que deu certo cai nas padrão).
QList<Par> caracteristicas(bool todas, bool* ok);
QList<Caracteristica> carregarCaracteristicas(bool* ok);
// Grava a lista numa transação; na falha nada muda e `erro` recebe o motivo.
bool salvarCaracteristicas(const QList<Caracteristica>& lista, QString* erro = nullptr);
// Código novo a partir do nome, fora de `usados` (e acrescentado a ele).
QString codigoDaCaracteristica(const QString& nome, QSet<QString>& usados);
// Nome limpo: espaços simplificados e no máximo 40 letras.
QString nomeDeCaracteristica(const QString& texto);

// --- Descrição, endereço, proprietários, locação (ImoveisDescricao.cpp) ---
// "Apto 101 - Rua A, 10"; vazio quando o imóvel não existe. `ok` false (o
// texto vazio e o do banco em `erro`) quando não leu: quem chama diz o que não leu.
QString descricao(qint64 id, bool* ok, QString* erro = nullptr);
// id -> descricao() dos imóveis dados, numa consulta; `ok` false (e o texto
// do banco em `erro`) se não rodou.
QHash<qint64, QString> descricoes(const QList<qint64>& ids, bool* ok, QString* erro = nullptr);
// O que uma tela mostra: a descrição, ou naoLido("o imóvel") quando o banco não
// respondeu. Só para mostrar: documento e mensagem usam descricao() e param.
QString descricaoNaTela(qint64 id);
// A mesma descrição a partir das colunas já lidas (imóvel e nome do grupo), para
// quem lê muitos imóveis numa consulta só.
QString montarDescricao(const QString& identificacao, const QString& tipo, const QString& endereco,
    const QString& nr, const QString& nomeGrupo);
// As leituras de um imóvel só: `ok` false (e o texto do banco em `erro`) quando
// o banco não respondeu; o imóvel que não existe (ou sem dono, sem rua) não é
// falha e dá o texto de sempre ("Disponível", vazio).
// "Alugado para A e B" (contratos ativos) ou "Disponível".
QString situacaoLocacao(qint64 id, bool* ok, QString* erro = nullptr);
// "A, B e C", maior parte primeiro; vazio sem dono.
QString proprietarios(qint64 id, bool* ok, QString* erro = nullptr);
QString montarEndereco(const QString& endereco, const QString& nr, const QString& complemento,
    const QString& bairro, const QString& cidade, const QString& uf);
QString enderecoCompleto(qint64 id, bool* ok, QString* erro = nullptr);
// O que uma tela mostra no lugar do que não leu ("o imóvel", quando descricao()
// ou descricoes() falhou; "o endereço", "os proprietários").
QString naoLido(const QString& oQue);
// As partes do endereço como os documentos as mostram (enderecoCompleto): as
// do imóvel quando ele tem rua; senão as do prédio/condomínio, com o
// complemento do prédio e o da unidade juntos.
struct Endereco
{
    QString endereco, nr, complemento, bairro, cidade, uf, cep;
};
// As dos imóveis dados, lidas de uma vez; `ok` false quando a consulta falhou.
QHash<qint64, Endereco> enderecos(const QList<qint64>& ids, bool* ok, QString* erro = nullptr);

inline const QString disponivel = QStringLiteral("Disponível");

// Um imóvel como as listas o mostram, lido junto com todos os outros.
struct Resumo
{
    qint64 id = 0;
    qint64 idGrupo = 0;
    QString identificacao; // a coluna, como está
    QString nome; // identificação, ou o nome do tipo quando vazia
    QString tipo;
    QString endereco; // a coluna endereco
    QString matricula;
    bool ativo = true; // ativo = 1
    int ativoColuna = 1; // o valor da coluna, como está
    QString nomeGrupo; // vazio sem grupo (ou com o grupo apagado)
    QString descricao;
    QString enderecoCompleto;
};

// Todos os imóveis (só os ativos, se pedido), numa consulta só; com
// `pelaChave`, na ordem da chave de ordenação da identificação.
// `ok` false (e o texto do banco em `erro`): a lista não serve.
QList<Resumo> resumos(bool soAtivos, bool pelaChave, bool* ok, QString* erro = nullptr);
// Um imóvel como a lista do menu o guarda: só o que ela mostra e busca.
struct ItemDaLista
{
    qint64 id = 0;
    qint64 idGrupo = 0;
    QString nome; // identificação, ou o nome do tipo quando vazia
    QString tipo; // o código; um texto só para os do mesmo tipo
    QString matricula;
    QString enderecoCompleto;
    bool ativo = true; // ativo = 1
    bool semIdentificacao = false; // a coluna identificação vazia
};
// Todos os imóveis, ativos ou não, numa consulta só, na ordem do banco.
// `ok` false (e o texto do banco em `erro`): a lista não serve.
QList<ItemDaLista> itensDaLista(bool* ok, QString* erro = nullptr);
// id do imóvel -> "Alugado para ..." (só os alugados). Uma consulta.
QHash<qint64, QString> locacoes(bool* ok, QString* erro = nullptr);
// id do imóvel -> nomes dos proprietários, maior parte primeiro, "A, B, C".
QHash<qint64, QString> nomesDosProprietarios(bool* ok, QString* erro = nullptr);

// Um grupo como as listas o mostram.
struct GrupoResumido
{
    qint64 id = 0;
    QString tipo, nome, endereco, nr, bairro, cidade, uf;
    bool ativo = true;
};
// Os grupos na ordem do nome: todos, ou só os ativos e mais o `manter`
// (o grupo do imóvel, mesmo inativo). `ok` false: a lista não serve.
QList<GrupoResumido> grupos(bool soAtivos, qint64 manter, bool* ok, QString* erro = nullptr);
// Os imóveis sem grupo, (id, ativo), na ordem da identificação.
QList<QPair<qint64, bool>> avulsos(bool* ok, QString* erro = nullptr);
// O tipo do grupo ("predio", "condominio", "loteamento"); vazio sem grupo.
// `ok` false (vazio, e o motivo em `erro`) quando a leitura falhou.
QString tipoDoGrupo(qint64 idGrupo, bool* ok, QString* erro = nullptr);
// O tipo de unidade que o grupo mais tem ("apartamento" num condomínio ainda
// vazio); vazio sem grupo ou quando a leitura falha.
QString tipoDeUnidadeDoGrupo(qint64 idGrupo);
// O grupo do imóvel; 0 sem grupo (ou sem o imóvel). `ok` false (e 0) quando a
// leitura falhou.
qint64 grupoDoImovel(qint64 idImovel, bool* ok);

// --- Escolha de um imóvel (ImoveisEscolha.cpp; o diálogo em ImoveisEscolhaDialog.h) ---
// O que o diálogo mostra: os imóveis ativos e quem está alugado. O diálogo lê
// uma vez ao abrir (é modal: nada muda enquanto está aberto) e cada tecla da
// busca só filtra.
struct DadosDaEscolha
{
    QList<Resumo> imoveis;
    QHash<qint64, QString> alugados;
    QString erro; // não vazio: a leitura falhou e a lista não serve
};
DadosDaEscolha lerEscolha();

// --- Exclusão e inativação (ImoveisExclusao.cpp) ---
// As verificações do cadastro; as dos subsistemas de cima entram por
// Referencias ("imovel", "grupo"). Verificação que não roda conta como
// referência ("não foi possível verificar se ...").
const QList<Referencias::Verificacao>& verificacoesDoImovel();
const QList<Referencias::Verificacao>& verificacoesDoGrupo();
QString motivoParaNaoExcluir(qint64 idImovel);
QString motivoParaNaoExcluirGrupo(qint64 idGrupo);
// O motivo de cada um dos `ids` que não pode ser excluído (os livres ficam de
// fora), de uma vez: as verificações com conjunto numa consulta cada, as sem
// ele por id. `*ok` false: a lista não serve.
QHash<qint64, QString> motivosParaNaoExcluir(const QList<qint64>& ids, bool* ok);
// Apagam numa transação, com o que pende deles e as cascatas registradas;
// param na primeira falha.
// Recusam (false, motivo em `erro`) o que ainda tem referência.
bool excluirImovel(qint64 id, QString* erro);
bool excluirGrupo(qint64 id, QString* erro);
bool definirAtivo(bool grupo, qint64 id, bool ativo, QString* erro);

// --- Gravação do imóvel (ImoveisGravacao.cpp) ---
struct Proprietario
{
    qint64 idPessoa = 0;
    double percentual = 0;
};

// Acrescenta o dono (se ainda não está) com a regra das partes; divisão
// igual dá o resto dos centavos ao primeiro. false se já estava.
bool adicionarProprietario(QList<Proprietario>& donos, qint64 idPessoa);
void retirarProprietario(QList<Proprietario>& donos, int linha);
// Soma das partes em centavos; aceita quando difere de 100 % por até 0,01. Uma
// parte que não é número ou passa de 100 % recusa, com `soma` NaN.
bool partesConferem(const QList<Proprietario>& donos, double* soma = nullptr);
QString textoDosProprietarios(const QList<Proprietario>& donos);
// "MM/yyyy" -> "yyyy-MM"; vazio quando não é um mês válido.
QString mesDeEntrega(const QString& texto);

enum class FalhaGravacao { Nenhuma, Registro, Proprietarios };

// Grava o imóvel (id 0 = novo) e seus donos numa transação. `valores` são
// colunas de imoveis (chaves desconhecidas são recusadas).
bool gravarImovel(qint64 id, const QMap<QString, QString>& valores,
    const QList<Proprietario>& donos, qint64* idGravado, QString* erro, FalhaGravacao* falha);

// As medidas que o anúncio mostra e grava de volta no imóvel.
struct Medidas
{
    double area_m2 = 0;
    int quartos = 0;
    int suites = 0;
    int banheiros = 0;
    int vagas = 0;
    bool mobiliado = false;
};
// Grava as seis colunas do imóvel, na transação de quem chama; false (e o
// texto do banco em `erro`) quando o UPDATE não roda.
bool gravarMedidas(qint64 idImovel, const Medidas& medidas, QString* erro = nullptr);

// --- Grupos (ImoveisGrupos.cpp) ---
int diaDeVencimento(int dia); // 1..28
// A multa pede confirmação (passa dos 2 % do Código Civil)?
bool multaPassaDoLimite(double multaPct);
QString nomeDoTipoDeGrupo(const QString& tipo); // "Condomínio", "Loteamento", "Prédio"
// O CNPJ (também o alfanumérico) com pontos, barra e traço, até 14 letras ou dígitos.
QString cnpjMascarado(const QString& texto);

// O que a gravação do grupo conseguiu.
struct GravacaoGrupo
{
    qint64 id = 0; // o id gravado (o novo, para grupo novo)
    QString erroGrupo; // a linha de `grupos` não foi gravada: nada foi
    // O grupo foi; estas partes não (nome da parte, erro). Cada parte que
    // falha é desfeita inteira.
    QList<QPair<QString, QString>> partesQueFalharam;
    bool gravou() const { return erroGrupo.isEmpty(); }
    bool falhouParte(const QString& nome) const;
};
// Grava o grupo (id 0 = novo) numa transação: as colunas de grupos e as chaves
// "@..."/"#..." dos painéis, cada uma pela gravação registrada para ela
// (ImoveisExtensoes). Chave que ninguém grava é recusada.
GravacaoGrupo gravarGrupo(qint64 id, const QMap<QString, QString>& valores);

// --- Leitura das fichas (ImoveisCarga.cpp) ---
// O imóvel como gravarImovel o recebe: as colunas em texto e os donos.
struct FichaImovel
{
    QMap<QString, QString> valores;
    QList<Proprietario> donos; // por nome
    bool ativo = true;
};
// false (e o motivo em `erro`) se não leu.
bool carregarImovel(qint64 id, FichaImovel* ficha, QString* erro);
// O grupo como gravarGrupo o recebe: as colunas e "#matricula".
struct FichaGrupo
{
    QMap<QString, QString> valores;
    bool ativo = true;
    int imoveisAtivos = 0;
};
bool carregarGrupo(qint64 id, FichaGrupo* ficha, QString* erro);

} // namespace Imoveis
