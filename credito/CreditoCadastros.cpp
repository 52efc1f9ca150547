#include "Credito.h"

#include "AbaCredito.h"
#include "PessoasExtensoes.h"
#include "Referencias.h"

namespace Credito {

void registrarNosCadastros()
{
    PessoasExtensoes::registrarAba(QStringLiteral("credito"),
        {QStringLiteral("Crédito"), 30,
            [](QWidget* pai) -> PessoasExtensoes::Aba* { return new AbaCredito(pai); }});
    // As consultas de crédito guardam a autorização da pessoa: não ficam sem dono.
    Referencias::registrarVerificacao(QStringLiteral("pessoa"),
        {QStringLiteral("SELECT COUNT(*) FROM credito_consultas WHERE id_pessoa = ?"),
            QStringLiteral("tem consultas de crédito (o histórico ficaria sem dono)"),
            QStringLiteral("SELECT DISTINCT id_pessoa FROM credito_consultas")});
}

} // namespace Credito
