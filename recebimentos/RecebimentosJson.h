#pragma once

#include <QJsonValue>
#include <QString>

// Valores das respostas do serviço como os textos gravados: nunca nulos (um
// QString nulo ligado vira NULL no banco, e NULL não é igual a '').
namespace RecebimentosJson {

inline QString naoNulo(const QString& s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

// Um texto ou um número (o seu decimal); vazio para o resto.
inline QString texto(const QJsonValue& v)
{
    if (v.isDouble())
        return QString::number(v.toInteger());
    return naoNulo(v.toString());
}

} // namespace RecebimentosJson
