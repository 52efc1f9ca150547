#pragma once

#include "RecebimentosSync.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace RecebimentosSync {

// Chama a parada dos testes, se houver.
void parar(const QString& passo);

// O que os pagamentos tratados numa transação deixam para depois do COMMIT:
// os avisos e o que se soma à contagem. Sem COMMIT, nada disso aconteceu.
struct Efeitos
{
    QStringList avisos;
    Contagem contagem;
    // Um SAVEPOINT não voltou atrás: a transação de fora não vale mais.
    bool transacaoPerdida = false;
};

// Trata um pagamento dentro da transação aberta, numa parte só dele (um
// SAVEPOINT desfeito se algo falha); false como em tratarPagamento.
bool tratarNaTransacao(const QJsonObject& pagamento, Efeitos* efeitos);
// Depois do COMMIT: soma à contagem e emite os avisos.
void aplicar(const Efeitos& efeitos, Contagem* contagem);

} // namespace RecebimentosSync
