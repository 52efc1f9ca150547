#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariant>

// A linha que os gatilhos guardam como json_object(...) (nas mudanças da rede e
// na lixeira das atividades), lida de volta por uma regra só.
namespace LinhaCapturada {

// O objeto guardado; texto que não é um objeto JSON dá um objeto vazio.
QJsonObject objeto(const QString& texto);

// O valor para ligar no SQL: inteiros exatos (até 2^53) como qint64, o resto dos
// números como double, verdadeiro/falso como 1/0, listas e objetos como texto
// vazio e o nulo como um texto nulo (NULL no banco).
QVariant valor(const QJsonValue& v);

} // namespace LinhaCapturada
