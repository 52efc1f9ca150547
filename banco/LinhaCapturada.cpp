#include "LinhaCapturada.h"

#include <QJsonDocument>
#include <cmath>

namespace LinhaCapturada {

QJsonObject objeto(const QString& texto)
{
    return QJsonDocument::fromJson(texto.toUtf8()).object();
}

QVariant valor(const QJsonValue& v)
{
    constexpr double limite = 9007199254740992.0; // 2^53
    switch (v.type()) {
    case QJsonValue::Bool:
        return QVariant(qint64(v.toBool() ? 1 : 0));
    case QJsonValue::Double: {
        const double d = v.toDouble();
        if (std::fabs(d) < limite && std::floor(d) == d)
            return QVariant(qint64(d));
        return QVariant(d);
    }
    case QJsonValue::String:
        return QVariant(v.toString());
    case QJsonValue::Array:
    case QJsonValue::Object:
        return QVariant(QString(QLatin1String("")));
    default:
        return QVariant(QMetaType::fromType<QString>());
    }
}

} // namespace LinhaCapturada
