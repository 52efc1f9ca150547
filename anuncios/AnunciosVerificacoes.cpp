// O que os anúncios e os interessados impedem de apagar nos cadastros.
#include "Anuncios.h"
#include "Referencias.h"

namespace Anuncios {

// Each entry pairs a COUNT query with the phrase that names the link. The person entries carry a
// third query as well, listing the ids already in use, while the property entries stop at two.
void registrarVerificacoes()
{
    const QString pessoa = QStringLiteral("pessoa");
    Referencias::registrarVerificacao(pessoa,
        {QStringLiteral("SELECT COUNT(*) FROM anuncios WHERE id_corretor = ?"),
            QStringLiteral("é corretor(a) de um anúncio"),
            QStringLiteral("SELECT DISTINCT id_corretor FROM anuncios")});
    // This query has two placeholders, one for each column that can hold the person, so the same
    // id has to fill both. In the listing query UNION also drops an id that appears in both
    // columns.
    Referencias::registrarVerificacao(pessoa,
        {QStringLiteral(
             "SELECT COUNT(*) FROM crm_interessados WHERE id_corretor = ? OR id_pessoa = ?"),
            QStringLiteral("está em Interessados (como corretor(a) ou cadastro de lá)"),
            QStringLiteral("SELECT id_corretor FROM crm_interessados UNION SELECT id_pessoa FROM "
                           "crm_interessados")});
    const QString imovel = QStringLiteral("imovel");
    Referencias::registrarVerificacao(imovel,
        {QStringLiteral("SELECT COUNT(*) FROM anuncios WHERE id_imovel = ?"),
            QStringLiteral("tem anúncio (Anúncios)")});
    // The phrases start in lower case and have no full stop, so they read as the tail of a
    // sentence; keep that form in new entries.
    Referencias::registrarVerificacao(imovel,
        {QStringLiteral("SELECT COUNT(*) FROM crm_atividades WHERE id_imovel = ?"),
            QStringLiteral("está no histórico de um interessado (visita)")});
    Referencias::registrarVerificacao(imovel,
        {QStringLiteral("SELECT COUNT(*) FROM crm_interessados WHERE id_imovel_interesse = ?"),
            QStringLiteral("é o imóvel de interesse de alguém (Interessados)")});
}

} // namespace Anuncios
