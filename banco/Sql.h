#pragma once

#include <QByteArrayView>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <cstddef>
#include <functional>

struct sqlite3;
struct sqlite3_stmt;

// As formas repetidas de falar com o banco: rodar com valores ligados, ler um
// valor, contar e ler linhas. Todas ligam os valores na ordem dos `?` e põem o
// texto do banco em `erro` quando falham; sem conexão dada, usam a desta
// thread (conexao()).
namespace Sql {

// A conexão desta thread: a de um ConexaoDaThread vivo nela (uma thread de
// trabalho) ou, sem ele, a padrão. Quem lê ou grava "na conexão padrão" e pode
// rodar numa thread de trabalho pede esta.
QSqlDatabase conexao();

// Enquanto vive, `db` (aberta nesta thread) é a conexao() desta thread, com os
// seus próprios comandos guardados (preparada). Destruído antes de fechá-la.
class ConexaoDaThread
{
public:
    explicit ConexaoDaThread(const QSqlDatabase& db);
    ~ConexaoDaThread();
    ConexaoDaThread(const ConexaoDaThread&) = delete;
    ConexaoDaThread& operator=(const ConexaoDaThread&) = delete;

private:
    QString m_anterior;
};

// Onde uma leitura diz se rodou. Nunca nulo: um nullptr escrito não compila, e
// um ponteiro nulo para o programa na hora, em vez de a falha passar calada.
class Ok
{
public:
    Ok(bool* ok); // NOLINT: vem de &ok sem cerimônia
    Ok(std::nullptr_t) = delete;
    void operator=(bool rodou) const { *m_ok = rodou; }
    bool valor() const { return *m_ok; }

private:
    bool* m_ok;
};

// Prepara e roda `sql` em `q`, que fica posicionada antes da primeira linha.
[[nodiscard]] bool executar(
    QSqlQuery& q, const QString& sql, const QVariantList& valores = {}, QString* erro = nullptr);
// Roda um comando; `linhas` recebe quantas linhas ele mudou.
[[nodiscard]] bool executar(QSqlDatabase db, const QString& sql, const QVariantList& valores = {},
    QString* erro = nullptr, int* linhas = nullptr);
[[nodiscard]] bool executar(const QString& sql, const QVariantList& valores = {},
    QString* erro = nullptr, int* linhas = nullptr);

// A primeira coluna da primeira linha (nulo se não veio linha). `ok` diz se a
// consulta rodou; sem linha também é ok.
[[nodiscard]] QVariant valor(QSqlDatabase db, const QString& sql, const QVariantList& valores,
    Ok ok, QString* erro = nullptr);
[[nodiscard]] QVariant valor(
    const QString& sql, const QVariantList& valores, Ok ok, QString* erro = nullptr);

// Um COUNT(*) (ou outro inteiro): 0 sem linha; -1 e ok = false se não rodou.
[[nodiscard]] qint64 contar(QSqlDatabase db, const QString& sql, const QVariantList& valores, Ok ok,
    QString* erro = nullptr);
[[nodiscard]] qint64 contar(
    const QString& sql, const QVariantList& valores, Ok ok, QString* erro = nullptr);

// Todas as linhas, cada uma com os nomes das colunas.
[[nodiscard]] QList<QSqlRecord> linhas(QSqlDatabase db, const QString& sql,
    const QVariantList& valores, Ok ok, QString* erro = nullptr);
[[nodiscard]] QList<QSqlRecord> linhas(
    const QString& sql, const QVariantList& valores, Ok ok, QString* erro = nullptr);

// Como executar e valor na conexão padrão, mas o comando fica preparado (um
// por texto de SQL e conexão) para a vez seguinte: para quem roda o mesmo
// comando milhares de vezes seguidas (a vinda de uma página do site).
// O comando guardado (um por texto de SQL, na conexão padrão); `renovar`
// prepara de novo. Nulo quando não prepara (banco fechado, tabela ausente).
QSqlQuery* preparada(const QString& sql, bool renovar = false, QString* erro = nullptr);
[[nodiscard]] bool executarPreparado(const QString& sql, const QVariantList& valores = {},
    QString* erro = nullptr, int* linhas = nullptr);
[[nodiscard]] QVariant valorPreparado(
    const QString& sql, const QVariantList& valores, Ok ok, QString* erro = nullptr);
// Roda o comando guardado e entrega cada linha a `linha`, sem copiar registros:
// para leituras de centenas de linhas que se repetem. false quando não rodou.
[[nodiscard]] bool percorrerPreparado(const QString& sql, const QVariantList& valores,
    const std::function<void(const QSqlQuery&)>& linha, QString* erro = nullptr);

// Uma linha de `varrer`: cada coluna lida só quando pedida, direto do comando,
// com o mesmo valor que QSqlQuery::value daria convertido pelo QVariant.
class Colunas
{
public:
    explicit Colunas(sqlite3_stmt* comando)
        : m_comando(comando)
    {
    }
    QVariant valor(int i) const; // como QSqlQuery::value
    qint64 inteiro(int i) const; // valor(i).toLongLong()
    double real(int i) const; // valor(i).toDouble()
    QString texto(int i) const; // valor(i).toString()
    // O mesmo texto; quando igual a `anterior`, o próprio `anterior` (sem montar
    // outro): para colunas que repetem o valor da linha de cima.
    QString texto(int i, const QString& anterior) const;
    bool nulo(int i) const;
    // Os bytes de um TEXT (em UTF-8) ou de um BLOB, direto do comando, sem
    // cópia nem conversão: valem até a próxima linha ou outra leitura da mesma
    // coluna. false (e `bytes` vazio) para outro tipo, que se lê por valor().
    [[nodiscard]] bool bytes(int i, QByteArrayView* bytes) const;

private:
    sqlite3_stmt* m_comando;
};

// Roda a consulta na conexão padrão e entrega cada linha a `linha`, sem montar
// registros nem valores das colunas que ela não lê: para as leituras de
// milhares de linhas dos relatórios. false (e `erro`) quando não rodou até o fim.
[[nodiscard]] bool varrer(const QString& sql, const QVariantList& valores,
    const std::function<void(const Colunas&)>& linha, QString* erro = nullptr);

// O SQLite por trás de uma conexão; nulo quando ela não é do SQLite.
sqlite3* alca(const QSqlDatabase& db);

// Enquanto viva, a conexão só lê: todo comando que grave (ou abra uma transação)
// é recusado pelo próprio SQLite, venha do Sql ou de um QSqlQuery. Para deixar a
// janela rodar no meio de um trabalho longo com a transação aberta: o que um evento
// gravasse nesse meio entraria nela e sumiria se o trabalho fosse desfeito.
class SoLeitura
{
public:
    explicit SoLeitura(const QSqlDatabase& db = conexao());
    ~SoLeitura();
    SoLeitura(const SoLeitura&) = delete;
    SoLeitura& operator=(const SoLeitura&) = delete;

private:
    sqlite3* m_alca;
};

// Os ids como uma lista JSON ("[1,2,3]"), para ligar num só valor e ler com
// "IN (SELECT value FROM json_each(?))".
QString idsJson(const QList<qint64>& ids);

// O texto do erro de `q`, nunca vazio quando houve erro.
QString textoDoErro(const QSqlQuery& q);
// O mesmo para um erro já lido (de uma conexão, de um comando): em português,
// com o texto técnico do banco entre parênteses.
QString textoDoErro(const QString& tecnico);

} // namespace Sql
