#pragma once

#include <QSqlDatabase>
#include <QString>

// Registro de atividades (quem entrou, saiu, incluiu, alterou ou excluiu) e lixeira.
namespace Atividades {

bool migrar(QSqlDatabase& db, QString* erro);
bool instalar(QSqlDatabase& db, QString* erro);
void entrou(const QString& login, const QString& computador);
void saiu();
void pausar(bool pausa);
void registrar(const QString& acao);

} // namespace Atividades
