#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

// O banco SQLite local: onde fica, abertura, esquema e migrações, ids por
// computador e captura de mudanças para a rede do escritório.
namespace DbLocal {

// --- Local e abertura ---
QString pastaDados();
QString caminhoBanco();
QString caminhoDoPrograma();
bool abrir(QString* erro);
int versao(QSqlDatabase& db);
bool definirVersao(QSqlDatabase& db, int n);
int versaoAtual();

// --- Esquema e migrações ---
bool criarTabelas(QSqlDatabase& db, QString* erro);
bool adicionarColunaSeFaltar(QSqlDatabase& db, const QString& tabela, const QString& coluna,
                             const QString& definicao, QString* erro);

// Termos de ORDER BY que ordenam `coluna` sem caixa, acentos nem espaços em volta.
QString chaveOrdenacao(const QString& coluna);

// --- Restauração pendente ---
bool aplicarRestauracaoPendente(QString* texto);

// --- Ids por computador ---
qint64 novoId(const QString& tabela);
QString textoId(qint64 id);
QString estadoSync(const QString& chave);
qint64 computador();
bool capturaLigada();
void ligarCaptura(bool ligar);
int mudancasPendentes();
bool executarSql(QSqlDatabase& db, const QString& sql, QString* erro);

// --- Captura de mudanças ---
bool instalarCaptura(QSqlDatabase& db, QString* erro);

} // namespace DbLocal
