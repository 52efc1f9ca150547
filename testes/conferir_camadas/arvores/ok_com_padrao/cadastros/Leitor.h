#pragma once

#include <QList>
#include <QString>

namespace Leitor {

QList<qint64> ids(const QString& busca, bool* ok = nullptr);
QString nome(qint64 id, bool* ok = NULL, QString* erro = nullptr);
// Sem padrão, ou com padrão noutro ponteiro: lê.
QString apelido(qint64 id, bool* ok, QString* erro = nullptr);
bool valido(const QString& texto, bool* achou = nullptr);

} // namespace Leitor
