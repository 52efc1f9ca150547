#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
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

// O texto da chave como os gatilhos o escrevem em sync_mudancas.chave: as
// colunas da chave na ordem da tabela (`chaves`), as que sobram (rowid) depois,
// em ordem de nome. A mesma linha dá o mesmo texto em todo computador, e o
// lado que recebe acha com ele as mudanças feitas aqui.
QString textoDaChave(const QStringList& chaves, const QJsonObject& chave);

} // namespace LinhaCapturada
