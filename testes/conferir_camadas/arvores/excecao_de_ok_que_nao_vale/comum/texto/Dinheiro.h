/*
 * Declares a QVariant to qint64 conversion whose ok pointer has no default.
 */
#pragma once

#include <QVariant>

namespace Dinheiro {

qint64 deSql(const QVariant& v, bool* ok);

} // namespace Dinheiro
