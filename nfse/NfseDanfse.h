#pragma once

#include "Danfse.h"

#include <QString>

// A nota para imprimir lida de nfse_notas: o que a tela da nota e a fila de
// e-mails montam no PDF. Só lê; conexão padrão.
namespace NfseDanfse {

// Preenche `dados` com a nota (linha de nfse_notas e XML nacional guardado);
// false com `erro` ("Nota não encontrada." ou o motivo de Danfse::lerNota), e
// então `dados` fica como veio.
bool carregar(qint64 idNota, Danfse::Dados* dados, QString* erro);
// A chave de acesso da nota, para a consulta pública; vazia se não leu (fica no log).
QString chaveAcesso(qint64 idNota);

} // namespace NfseDanfse
