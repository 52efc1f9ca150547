#pragma once

#include <QString>
#include <QtGlobal>

class QJsonValue;

// O que vem do serviço do fornecedor e vira nome de arquivo ou posição
// guardada: as regras de todas as filas (celular, portal, interessados do site)
// num lugar só. Sem banco nem rede: os alvos de entradas estragadas compilam
// este arquivo junto com as suas leituras.
namespace DoServico {

// O maior nome que vira parte de um nome de arquivo.
inline constexpr int kMaiorNome = 60;

// Um nome simples: não vazio, até kMaiorNome letras, sem "/", "\" nem
// caracteres de controle, e nem "." nem "..".
bool nomeSimples(const QString& nome);

// Um inteiro do JSON de 1 a 2^53 (o que um número do JSON guarda sem perda);
// 0 para o resto (texto, fração, negativo, fora do intervalo).
qint64 inteiro(const QJsonValue& v);

// Um número de ordem que a página pedida com `depois` e `limite` pode trazer:
// acima de `depois`, e não além do que `limite` itens alcançam com folga para
// números pulados. Um salto maior esconderia tudo o que vem depois dele.
bool seqPlausivel(qint64 seq, qint64 depois, int limite);

} // namespace DoServico
