#pragma once

#include <QByteArray>
#include <QDate>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTextDocument>
#include <QVariant>
#include <functional>

class QWidget;

// Motor de documentos: modelos HTML com campos entre chaves, preenchimento,
// valores por extenso, logotipo do escritório e HTML para PDF. Não conhece a
// aplicação: tudo o que é dela chega uma vez pela Config.
namespace ModelosDocumento {

// Um campo que o modelo pode usar: {chave}, listado no submenu `grupo`.
struct Campo
{
    QString chave;
    QString rotulo;
    QString grupo;
};

// Uma opção do menu "Inserir cabeçalho". `buscarLinhas` entrega as linhas (HTML)
// chamando `pronto`, na hora ou mais tarde; `lidas` false quando não leu.
struct OpcaoCabecalho
{
    using Pronto = std::function<void(const QStringList& linhas, bool lidas)>;
    QString rotulo;
    std::function<void(QWidget* pai, const Pronto& pronto)> buscarLinhas;
};

// Um modelo como listado pelo armazém.
struct Modelo
{
    qint64 id = 0;
    QString nome;
    QString contexto;
    QString html;
};

using Valores = QMap<QString, QString>;

struct Config
{
    QString nomeAplicacao;
    QStringList contextos;
    std::function<QString(const QString& contexto)> rotulo;
    std::function<QList<Campo>(const QString& contexto)> campos;
    // Os valores do registro; `ok` false quando uma leitura falhou (a prévia
    // diz isso e não preenche nada).
    std::function<Valores(const QString& contexto, qint64 idRegistro, bool* ok)> valores;
    std::function<void()> modelosPadrao;
    QStringList chavesHtml;
    QList<OpcaoCabecalho> cabecalhos;
    QString textoExclusao;
    std::function<qint64(const QString& tabela)> gerarId;
    // O usuário atual pode alterar os modelos? Sem resposta, não pode.
    std::function<bool()> podeEditarModelos;
    // Abre um arquivo local com o programa do sistema; sem ele, QDesktopServices.
    std::function<bool(const QString& caminho)> abrirArquivo;
    // O nome (ou o começo do nome) do modelo que o registro pede, para a emissão
    // abrir nele (o contrato residencial no modelo residencial); vazio: o do contexto.
    std::function<QString(const QString& contexto, qint64 idRegistro)> modeloDoRegistro;
};

// --- Configuração e armazém de modelos ---
void configurar(const Config& config);
const Config& config();
QVariant novoId(const QString& tabela);
QString rotuloContexto(const QString& contexto);
QList<Campo> camposDoContexto(const QString& contexto);
bool podeEditarModelos();
void garantirTabela();
void criarModelo(const QString& nome, const QString& contexto, const QString& html);
// Os modelos do contexto (todos com ele vazio), por nome; `ok` false (e a lista
// vazia) se a leitura falhou.
QList<Modelo> listar(const QString& contexto, bool* ok);
// O diálogo dos modelos: ler, gravar (nome, contexto e html do `id`), criar um
// vazio ("Novo modelo"), duplicar (" (cópia)") e excluir. Os que criam devolvem
// o id novo, 0 com o motivo em `erro`.
bool lerModelo(qint64 id, Modelo* modelo, QString* erro = nullptr);
bool gravarModelo(const Modelo& modelo, QString* erro = nullptr);
qint64 novoModelo(QString* erro = nullptr);
qint64 duplicarModelo(qint64 idOrigem, QString* erro = nullptr);
bool excluirModelo(qint64 id, QString* erro = nullptr);

// --- Preenchimento e textos ---
inline constexpr char marcador[] = "[preencher]";
// Valor de um campo de uma parte que o registro não tem (o contrato sem fiador):
// o parágrafo ou a célula que o usa sai do documento, em vez de "[preencher]".
inline constexpr char ausente[] = "\x01ausente";
QString preencher(const QString& html, const Valores& valores);
QString dataCurta(const QString& texto);
QString dataPorExtenso(const QDate& data);
QString juntar(const QStringList& textos, const QString& separador);
QString nomeDeArquivo(const QString& texto);

// --- Valores por extenso ---
// Negativo como o positivo; "catorze".
QString valorPorExtenso(qint64 centavos);
QString centenaPorExtenso(int n);
// As palavras que os documentos e os recibos partilham: um valor em centavos
// ("zero real" para 0) e um número de 1 a 999 (vazio fora disso), com a grafia
// de 14 escolhida por quem chama.
enum class Grafia14 { Catorze, Quatorze };
QString palavrasDoValor(quint64 centavos, Grafia14 grafia);
QString palavrasAte999(int n, Grafia14 grafia);

// --- Logotipo e imagens ---
// O logotipo do escritório (data URI); vazio sem ele. `ok` false (e o texto do
// banco em `erro`) quando não foi lido: um documento não sai sem ele calado.
QString logotipo(bool* ok, QString* erro = nullptr);
// A célula do logotipo no cabeçalho dos relatórios; vazia sem logotipo.
QString celulaDoLogotipo(bool* ok, QString* erro = nullptr);
// O começo dos relatórios em tabela (extrato, informe, termo, balancete): o
// estilo, com o corpo no tamanho dado ("10pt"), e a linha do cabeçalho aberta
// com o logotipo.
QString inicioDeRelatorio(const QString& tamanhoDoCorpo, bool* ok, QString* erro = nullptr);
QImage imagemDoLogotipo(bool* ok);
bool gravarLogotipo(const QString& texto);
QImage prepararLogotipo(const QString& caminho, QString* erro = nullptr);
QString imagemParaDataUri(const QImage& imagem);
// Imagem nula quando não decodifica ou passa dos limites de imagem embutida.
QImage imagemDeDataUri(const QString& uri);
// O mesmo para os bytes de um arquivo de figura (os formatos e o lado de lá).
QImage imagemDeBytes(const QByteArray& bytes);
QString filtroImagens();

// --- Modelos que vêm de fora ---
// Os modelos viajam para todos os computadores do escritório: antes de desenhar
// um, confere o tamanho, os elementos e a fundura numa leitura linear do texto;
// depois o próprio Qt lê e desenha o modelo num processo à parte, com tempo e
// memória limitados. Só imagens embutidas são carregadas. Os documentos que o
// programa monta sozinho (relatórios, extratos) não passam por estes limites.
inline constexpr qsizetype kMaximoCaracteresModelo = 4'000'000;
inline constexpr int kMaximaFunduraModelo = 100;
// Os nós que o leitor de HTML do Qt criaria (elementos e textos entre eles).
inline constexpr qint64 kMaximosElementosModelo = 200'000;
// Cada tabela dentro de outra dobra o tempo do diagrama (20 níveis: 20 s).
inline constexpr int kMaximaFunduraTabelas = 10;
// Uma imagem embutida: o texto "data:image/…" inteiro e o lado em pixels.
inline constexpr qsizetype kMaximoCaracteresImagem = 4'000'000;
inline constexpr int kMaximoLadoImagem = 4096;
// true quando o HTML pode ser desenhado; senão false, com a mensagem em `erro`.
bool modeloAceitavel(const QString& html, QString* erro = nullptr);

// A árvore que o leitor de HTML do Qt montaria, medida numa leitura só do texto
// (sem montá-la); `passou` quando um limite foi passado (a leitura para ali).
struct MedidaDasMarcas
{
    qint64 elementos = 0;
    int fundura = 0;
    int tabelas = 0;
    bool passou = false;
};
MedidaDasMarcas medirMarcas(const QString& html);

// O processo à parte: o tempo e a memória que um modelo tem para ser lido e
// desenhado pelo Qt.
inline constexpr int kPrazoDesenhoMs = 20000;
inline constexpr qint64 kMemoriaDesenho = qint64(1536) << 20;
// O programa ajudante que desenha (ao lado do executável), chamado com
// "conferir" ou "pdf" e o modelo na entrada padrão. Devolve o código de saída.
int atenderAjudante(const QStringList& argumentos);

// Documento que só carrega imagens embutidas ("data:image/…") dentro dos
// limites: nunca um arquivo, um endereço ou uma folha de estilo de fora.
class DocumentoSeguro : public QTextDocument
{
public:
    explicit DocumentoSeguro(QObject* pai = nullptr);

protected:
    QVariant loadResource(int tipo, const QUrl& nome) override;
};

// --- HTML para PDF e abertura ---
QFont fontePadrao();
// O PDF de um HTML que o próprio programa montou (relatórios, extratos,
// termos): sem os limites dos modelos. Vazio quando o PDF falha.
QByteArray htmlParaPdf(const QString& html, QString* erro = nullptr);
// Figuras de um documento que o próprio programa montou, pelo endereço que o
// HTML usa em <img src='…'>: os bytes do arquivo (JPEG, PNG…).
using Figuras = QHash<QString, QByteArray>;
// Progresso do desenho das páginas: as feitas e o total.
using Progresso = std::function<void(int feitas, int total)>;
// O PDF de um HTML que o programa montou (não um modelo vindo de fora, por isso
// sem o limite de tamanho dos modelos), com as figuras como recursos em vez de
// texto; a figura que não decodifica fica em branco. Vazio (com `erro`) quando
// o PDF falha.
QByteArray documentoParaPdf(const QString& html, const Figuras& figuras, QString* erro = nullptr,
    const Progresso& progresso = {});
// O PDF de um modelo (que veio de um usuário ou de outro computador): os
// limites e o processo à parte. Vazio, com a mensagem em `erro`, quando recusado.
QByteArray modeloParaPdf(const QString& html, QString* erro = nullptr);
// Registra como recursos as imagens "data:image/..." do documento; a que já
// tem recurso sob o mesmo endereço não é decodificada de novo.
void carregarImagensEmbutidas(QTextDocument* documento);
// Pasta particular do usuário para os PDFs abertos; vazia (com `erro`) quando
// não dá para usá-la com segurança.
QString pastaTemporaria(QString* erro = nullptr);
// Grava numa pasta particular e abre; sem abrir, o motivo e o caminho vão em
// `erro` e o caminho gravado em `caminho`.
bool salvarEAbrir(const QString& nomeArquivo, const QByteArray& pdf, QString* erro = nullptr,
    QString* caminho = nullptr);

} // namespace ModelosDocumento
