#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class QUrl;

// O manifesto da versão nova e as regras de versão, só com Qt Core (à parte do
// botão para a rodada de entradas estragadas).
namespace OrvalisVersao {

// O site pode ser lido: https, ou http só no próprio computador (o simulador).
bool enderecoAceito(const QUrl& url);

// O manifesto lido: `ok` com a versão (aparada: só dígitos e pontos) e as
// novidades; senão `motivo` diz por que foi ignorado.
struct Manifesto
{
    bool ok = false;
    QString versao;
    QString notas;
    QString motivo;
};
Manifesto lerManifesto(const QByteArray& corpo, const QString& programa);
// Uma versão que se mostra: dígitos separados por pontos, cada número em 64 bits.
bool versaoValida(const QString& versao);

// Os números do começo de um texto de versão ("0.0.24", "1.2-beta" dá 1, 2);
// vazio quando não começa por um número.
QList<qint64> numeros(const QString& versao);
// `versao` é mais nova que `atual`, número a número; com os comuns iguais, a
// que tem mais números é a mais nova (0.0.24.0 depois de 0.0.24).
bool maisNova(const QString& versao, const QString& atual);

} // namespace OrvalisVersao
