/*
 * Turns captured JSON text into objects and SQL-bindable values, and writes a row key back as JSON
 * text in a fixed column order.
 */
#include "LinhaCapturada.h"

#include <QJsonArray>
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
        // 3.0 becomes the integer 3, while 2.5 stays a double; 2^53 itself fails the strict
        // comparison and stays a double too.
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

namespace {

// Um valor escrito pelo próprio JSON (o texto entre os colchetes de uma lista).
QString textoJson(const QJsonValue& v)
{
    // A one-item list such as ["a"] loses its first and last byte, leaving the value with JSON's
    // own quoting and escaping.
    const QByteArray lista = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(lista.mid(1, lista.size() - 2));
}

} // namespace

QString textoDaChave(const QStringList& chaves, const QJsonObject& chave)
{
    QStringList nomes;
    for (const QString& c : chaves)
        if (chave.contains(c))
            nomes << c;
    // QJsonObject iterates in key order, which gives the leftover names their stable order.
    for (auto it = chave.begin(); it != chave.end(); ++it)
        if (!nomes.contains(it.key()))
            nomes << it.key();
    QStringList partes;
    for (const QString& nome : std::as_const(nomes))
        partes << textoJson(nome) + QLatin1Char(':') + textoJson(chave.value(nome));
    return QLatin1Char('{') + partes.join(QLatin1Char(',')) + QLatin1Char('}');
}

} // namespace LinhaCapturada
