#pragma once

#include "Danfse.h"

#include <QString>

// A nota fiscal para imprimir. Por ora, só a leitura dos dados da nota (linha
// de nfse_notas e XML nacional guardado), que a fila de e-mails usa para o PDF.
class DanfseDialog
{
public:
    // Preenche `dados` com a nota; false com `erro` ("Nota não encontrada." ou
    // o motivo de Danfse::lerNota), e então `dados` fica como veio.
    static bool carregar(qint64 idNota, Danfse::Dados* dados, QString* erro);
};
