#pragma once

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

// Registro de atividades (quem entrou, saiu, incluiu, alterou ou excluiu), o
// histórico para mostrar e a lixeira que devolve linhas excluídas.
namespace Atividades {

// Uma atividade pronta para mostrar.
struct Atividade
{
    QString id; // 32 dígitos hexadecimais
    bool podeRestaurar = false; // exclusão que ainda dá para desfazer
    QString em; // yyyy-MM-dd HH:mm:ss
    QString login;
    QString computador;
    QString acao;
    QString tabela;
    qint64 registro = 0;
    QString colunas; // em "alterou", só as colunas ainda acompanhadas
    QString descricao;
};

// Instalação (a cada abertura do banco).
bool migrar(QSqlDatabase& db, QString* erro);
bool instalar(QSqlDatabase& db, QString* erro);
// Só a sessão: a sua linha e o fim da que um início anterior deixou aberta (a
// parte de instalar que não é esquema).
bool encerrarSessaoAnterior(QSqlDatabase& db, QString* erro);

// Sessão deste computador.
void entrou(const QString& login, const QString& computador);
void saiu();
void pausar(bool pausa);
void registrar(const QString& acao);

bool existe(const QString& tabela, qint64 id);
bool colunaIgnorada(const QString& tabela, const QString& coluna);
const QStringList& tabelasRegistradas();
const QList<QPair<QString, QString>>& rotulosTabelas();

// Histórico e lixeira. `filtro` é uma condição fixa de quem chama. `ok` false
// (e `erro`) quando as atividades não foram lidas.
QList<Atividade> consultar(const QString& filtro, const QVariantList& parametros, int limite,
    bool somenteRestauraveis, bool* ok, QString* erro);
QList<Atividade> lixeira(int limite, bool* ok, QString* erro = nullptr);
QList<Atividade> doUsuario(const QString& login, int limite, bool* ok, QString* erro = nullptr);
bool restaurar(const QString& id, QString* mensagem);
QString rotuloColuna(const QString& coluna);

} // namespace Atividades
