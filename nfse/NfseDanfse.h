#pragma once

#include "Danfse.h"

#include <QString>

// A nota para imprimir lida de nfse_notas: o que a tela da nota e a fila de
// e-mails montam no PDF. Só lê; conexão padrão.
namespace NfseDanfse {

// Preenche `dados` com a nota (linha de nfse_notas e XML nacional guardado);
// false com `erro`, e então `dados` fica como veio. `lido` false quando o banco
// não pôde ser lido (vale tentar de novo); true com false na volta quando a nota
// não existe ou não tem o que imprimir ("Nota não encontrada.", o motivo de
// Danfse::lerNota).
bool carregar(qint64 idNota, Danfse::Dados* dados, QString* erro, bool* lido);
// A chave de acesso da nota, para a consulta pública; vazia se não leu (fica no log).
QString chaveAcesso(qint64 idNota);

} // namespace NfseDanfse
