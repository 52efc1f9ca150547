#pragma once

#include "Apoio.h"
#include "ComissoesDeVenda.h"

// Para fazer a descrição de um imóvel não ser lida: ela vem com o nome do
// prédio, e sem a tabela dos grupos a consulta não roda.
namespace ImovelNaoLido {

inline bool tirarOsGrupos()
{
    return Apoio::sql(QStringLiteral("ALTER TABLE grupos RENAME TO grupos_fora"));
}

// As comissões de venda do mês: só `venda`. Com `sumir`, os grupos somem
// quando ela é lida, depois das leituras do mês e antes da do imóvel dela.
inline ComissoesDeVenda::Fonte vendaQueTiraOsGrupos(
    const bool& sumir, const ComissoesDeVenda::Recebida& venda)
{
    return [&sumir, venda](const QString&, bool* ok, QString*) {
        *ok = !sumir || tirarOsGrupos();
        return QList<ComissoesDeVenda::Recebida>{venda};
    };
}

} // namespace ImovelNaoLido
