#pragma once

#include <QSqlDatabase>
#include <QString>
#include <functional>

// Cópias do banco aberto (a diária e a de antes de migrar) e a conferência de
// um arquivo de banco sem escrever nele.
namespace CopiaSegura {

// Grava em `destino` uma cópia compacta do banco aberto em `db`. A cópia nasce
// com um nome temporário só deste processo (criado com exclusividade, 0600, e
// travado enquanto é escrito), é conferida e só então toma o nome final; o que
// estava em `destino` continua lá até esse momento. `erro` recebe o texto do SQLite.
bool gravar(QSqlDatabase& db, const QString& destino, QString* erro);
// Cria um temporário vazio `base` + marca + sufixo aleatório, 0600, travado
// pelo descritor `fd` (que quem chama fecha ao terminar): enquanto ele está
// aberto, nenhuma limpeza o apaga; depois, limparTemporarios o leva.
bool criarTemporario(const QString& base, QString* caminho, int* fd, QString* erro);
// Apaga os temporários de cópias em `pasta` que nenhum processo vivo segura
// (sobras de uma cópia interrompida).
void limparTemporarios(const QString& pasta);
// Confere um arquivo de banco sem escrever nele nem nos seus -wal/-shm: não
// vazio, cabeçalho do SQLite, abre só para leitura e passa no quick_check.
// `versao` recebe o user_version; `motivo` diz o que falhou.
bool conferir(const QString& arquivo, int* versao, QString* motivo);
// Cria `arquivo` vazio, só para o usuário desde o início; falha se já existe.
bool criarPrivado(const QString& arquivo, QString* erro);
// Chamada com o temporário já escrito, antes da conferência (testes).
void definirParadaDaCopia(std::function<void(const QString& temporario)> parada);

} // namespace CopiaSegura
