#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <mutex>

struct sqlite3;

// O banco SQLite local: onde fica, abertura, esquema e migrações, ids por
// computador e captura de mudanças para a rede do escritório.
namespace DbLocal {

// --- Local e abertura ---
struct PassoMigracao;

QString pastaDados();
QString caminhoBanco();
// Pasta das cópias locais: db-backup ao lado da pasta db (não é criada aqui).
QString pastaBackup();
QString caminhoDoPrograma();
// Os PRAGMA que abrir() dá na conexão, em ordem.
const QStringList& opcoesDaConexao();
// Cria a pasta (com as de cima) e a deixa só para o usuário (0700).
bool criarPastaPrivada(const QString& pasta);
// Deixa o arquivo só para o usuário (0600).
bool tornarArquivoPrivado(const QString& arquivo);

// false (com o motivo para o usuário em `erro`) quando a pasta de dados ou a do
// banco pertence a outro usuário ou é um link para uma pasta de outro usuário.
bool conferirPastaDados(QString* erro);

// Abre a conexão padrão, cria o que falta, migra e roda as instalações de cada
// início (Atividades::migrar, instalarCaptura, as tabelas dos arquivos
// sincronizados, Atividades::instalar). Essas quatro rodam juntas numa transação aberta aqui:
// não devem abrir outra (BEGIN); se precisarem, usem SAVEPOINT. Quando nem o
// esquema (schema_version) nem as fontes do banco mudaram desde a última vez
// que rodaram, só o que elas fazem fora do esquema roda (semearEstadoDaCaptura,
// Atividades::encerrarSessaoAnterior).
bool abrir(QString* erro);
// O mesmo, com outra lista de passos (testes).
bool abrir(QString* erro, const QList<PassoMigracao>& passos);
// abrir() em dois tempos, para a partida: abrirSemGravar abre a conexão padrão
// só para ler (nada grava no arquivo, nem o modo do diário); concluirAbertura,
// depois de a conferência do banco responder, cria, migra e instala o de cada
// início. Uma vez concluída, concluirAbertura não faz nada até a próxima abertura.
bool abrirSemGravar(QString* erro);
bool concluirAbertura(QString* erro);
bool concluirAbertura(QString* erro, const QList<PassoMigracao>& passos);
// Aberta sem gravar, a conexão já lê o esquema desta versão, com as instalações
// de cada início em dia: o login pode ler antes de concluirAbertura.
bool aberturaEmDia();
// O SHA-256 das fontes do banco, gerado na compilação (banco/CMakeLists.txt).
const char* assinaturaDasFontes();
// O user_version do banco; `ok` false (e o motivo em `erro`) quando não pôde ser lido.
int versao(QSqlDatabase& db, bool* ok, QString* erro = nullptr);
bool definirVersao(QSqlDatabase& db, int n);
// A versão do banco aberto, só para mostrar: 0 sem banco ou sem leitura (no registro).
int versaoAtual();

// --- Esquema e migrações ---
inline constexpr int versaoEsquema = 25;

bool criarTabelas(QSqlDatabase& db, QString* erro);
// Cria uma tabela da lista do esquema, com os seus índices, se ainda não
// existe; na transação de quem chama.
bool criarTabelaSeFaltar(QSqlDatabase& db, const QString& tabela, QString* erro);
// false (com o motivo) também quando as colunas da tabela não puderam ser lidas.
bool adicionarColunaSeFaltar(QSqlDatabase& db, const QString& tabela, const QString& coluna,
    const QString& definicao, QString* erro);

// Um passo leva o banco à `versao`, numa transação aberta por abrir().
struct PassoMigracao
{
    int versao = 0;
    QString descricao;
    std::function<bool(QSqlDatabase& db, QString* erro)> operacao;
};
// Os passos, da versão 2 à versaoEsquema, em ordem.
const QList<PassoMigracao>& passosMigracao();

bool migrarV2(QSqlDatabase& db, QString* erro);
bool migrarV3(QSqlDatabase& db, QString* erro);
bool migrarV4(QSqlDatabase& db, QString* erro);
bool migrarV5(QSqlDatabase& db, QString* erro);
bool migrarV6(QSqlDatabase& db, QString* erro);
bool migrarV7(QSqlDatabase& db, QString* erro);
bool migrarV8(QSqlDatabase& db, QString* erro);
bool migrarV9(QSqlDatabase& db, QString* erro);
bool migrarV10(QSqlDatabase& db, QString* erro);
bool migrarV11(QSqlDatabase& db, QString* erro);
bool migrarV12(QSqlDatabase& db, QString* erro);
bool migrarV13(QSqlDatabase& db, QString* erro);
bool migrarV14(QSqlDatabase& db, QString* erro);
bool migrarV15(QSqlDatabase& db, QString* erro);
bool migrarV16(QSqlDatabase& db, QString* erro);
bool migrarV17(QSqlDatabase& db, QString* erro);
bool migrarV18(QSqlDatabase& db, QString* erro);
bool migrarV19(QSqlDatabase& db, QString* erro);
bool migrarV20(QSqlDatabase& db, QString* erro);
bool migrarV21(QSqlDatabase& db, QString* erro);
bool migrarV22(QSqlDatabase& db, QString* erro);
bool migrarV23(QSqlDatabase& db, QString* erro);
bool migrarV24(QSqlDatabase& db, QString* erro);
bool migrarV25(QSqlDatabase& db, QString* erro);

// Termos de ORDER BY que ordenam `coluna` sem caixa, acentos nem espaços em volta.
QString chaveOrdenacao(const QString& coluna);
// O índice das pessoas na chave de ordenação do nome: a lista e a escolha de
// pessoas leem o nome já na ordem, sem calcular a chave de cada linha.
QString sqlIndiceChaveNome();
// A busca das pessoas: os campos que a busca olha de cada uma, e os algarismos
// do CPF/CNPJ e do celular, em pessoas_busca, mantidos pelos gatilhos destes
// comandos: cada tecla lê essa tabela estreita, sem limpar pontuação nem ler as
// linhas largas de 100.000 pessoas. Sem a tabela, só os gatilhos.
QStringList sqlGatilhosBuscaPessoas();
// Refaz pessoas_busca de todas as pessoas.
QString sqlPreencherBuscaPessoas();

// --- Conferência ao abrir (Integridade.cpp) ---
// NaoConferido: pediram para parar ou o arquivo não abriu para a conferência.
enum class Integridade { Bom, Danificado, NaoConferido };
// Corta de outra thread a conferência em andamento: o quick_check roda como um
// passo só, que o pedido de parar entre as instruções não alcança, e só
// sqlite3_interrupt na conexão dele corta.
class InterrupcaoDaConferencia
{
public:
    // De qualquer thread; sem conexão em uso, não faz nada.
    void interromper();
    // Da thread da conferência: a conexão que interromper() corta (nula: nenhuma).
    void usar(sqlite3* alca);

private:
    std::mutex m_trava;
    sqlite3* m_alca = nullptr;
};
// O quick_check do arquivo inteiro, numa conexão própria só de leitura (roda
// em qualquer thread); para só quando `parar` (pode ser nulo) vira true.
// `motivo` traz o que o SQLite achou. Arquivo que não existe é Bom.
// Com `interrupcao`, quem a tem corta também o quick_check (e pede `parar` antes).
Integridade conferirIntegridade(const QString& arquivo, const std::atomic_bool* parar,
    QString* motivo, InterrupcaoDaConferencia* interrupcao = nullptr);
// A cópia local boa mais nova (db-backup), vazio se nenhuma passa na conferência.
QString copiaBoaMaisNova();
// Deixa uma cópia inteira de `copia` como restauração pendente, para a troca
// de aplicarRestauracaoPendente (que guarda o banco em uso antes de trocar).
bool prepararCopiaParaTroca(const QString& copia, QString* erro);

// --- Restauração pendente ---
// Troca o banco pelo vindara.db.restaurar deixado pela recuperação do backup.
// Roda antes de abrir a conexão padrão. Antes termina ou desfaz uma troca que
// foi interrompida (vindara.db.troca); um pendente que não é um banco bom
// desta versão ou de antes vai para db-backup/restauracao-recusada-... e o
// banco em uso fica (false, com o motivo em `texto`).
bool aplicarRestauracaoPendente(QString* texto);
// O texto de sucesso da última troca, guardado até quem o mostra chamar
// esquecerAvisoDaTroca() (o programa pode cair antes); vazio se nenhum.
QString avisoDaTroca();
void esquecerAvisoDaTroca();
// A cópia `copia` é de antes de o computador do banco `emUso` entrar na rede do
// escritório (ele está nela, a cópia não): restaurada, ele sai da rede. false
// também quando um dos dois não pôde ser lido.
bool copiaDeAntesDaRede(const QString& copia, const QString& emUso);
// O que isso quer dizer, para perguntar antes de restaurar; e, depois, como voltar.
QString textoAntesDaRede();
QString textoSaiuDaRede();
// O mesmo, com a hora que dá nome à pasta antes-da-restauracao-... (testes).
bool aplicarRestauracaoPendente(QString* texto, const QDateTime& agora);
// Pausa entre as 40 tentativas de apagar/mover um arquivo (250 ms; testes).
void definirPausaTentativas(int ms);
// Chamada a cada passo da troca: "anotada", "movido", "movido-wal", "movido-shm",
// "trocado" (testes).
void definirParadaDaTroca(std::function<void(const QString& passo)> parada);

// --- Ids por computador ---
// Cada computador da rede tem o bloco n × 10.000.000 ... (n + 1) × 10.000.000 − 1
// de cada tabela; fora da rede, 1 ... 9.999.999.
constexpr qint64 tamanhoBlocoIds = 10000000;
// Id para a próxima linha nova de `tabela`. Se o bloco deste computador acabou,
// devolve -1 (que a captura recusa) e avisa no log; `erro` recebe o motivo.
qint64 novoId(const QString& tabela);
qint64 novoId(const QString& tabela, QString* erro);
// O primeiro de `quantos` ids seguidos pela mesma regra, anotados de uma vez em
// sync_ids (o próximo fica depois do último); -1 se não cabem no bloco.
qint64 novosIds(const QString& tabela, qint64 quantos, QString* erro = nullptr);
QString textoId(qint64 id);
// `ok` false (e o motivo em `erro`) só quando o estado não pôde ser lido; a
// chave que não existe dá texto vazio.
QString estadoSync(const QString& chave, bool* ok, QString* erro);
// 0: fora de uma rede de escritório. Sem o número lido, `ok` false: quem chama
// não toma isso por "sozinho".
qint64 computador(bool* ok, QString* erro);
// `ok` false quando o estado da captura não pôde ser lido.
bool capturaLigada(bool* ok, QString* erro);
// false (com o motivo em `erro`) quando o estado não pôde ser gravado.
bool ligarCaptura(bool ligar, QString* erro = nullptr);
// As mudanças capturadas que ainda não foram num lote; `ok` false (e `erro`)
// quando a contagem não rodou.
int mudancasPendentes(bool* ok, QString* erro = nullptr);
bool executarSql(QSqlDatabase& db, const QString& sql, QString* erro);

// --- Captura de mudanças ---
// Uma coluna de tabela sincronizada, como os gatilhos a veem.
struct Coluna
{
    QString nome;
    bool chave = false; // faz parte da chave primária
    bool blob = false; // tipo declarado BLOB: não sai do computador
};

bool instalarCaptura(QSqlDatabase& db, QString* erro);
// Só as linhas de sync_estado que os gatilhos leem (o interruptor e o
// computador), se faltam: a parte de instalarCaptura que não é esquema.
bool semearEstadoDaCaptura(QSqlDatabase& db, QString* erro);
const QStringList& tabelasSincronizadas();
const QStringList& colunasEscritorio();
// Expressão json_object(...) da linha NEW/OLD dentro de um gatilho.
QString jsonDaLinha(const QList<Coluna>& colunas, const QString& prefixo, bool soChave);

// Gatilhos do banco (nome -> SQL guardado em sqlite_master); `ok` false (e o
// motivo em `erro`) quando não foram lidos.
QHash<QString, QString> gatilhosInstalados(QSqlDatabase& db, bool* ok, QString* erro);
// Deixa o gatilho `nome` com exatamente `sql` (vazio: sem gatilho). Só mexe no
// esquema quando o texto guardado é outro, para que cada início não refaça
// centenas de gatilhos iguais.
bool garantirGatilho(QSqlDatabase& db, QHash<QString, QString>& instalados, const QString& nome,
    const QString& sql, QString* erro);

} // namespace DbLocal
