#include "ChamadosAbaPortal.h"
#include "ChamadosPortal.h"
#include "Referencias.h"

namespace Chamados {

void registrarNosCadastros()
{
    PessoasExtensoes::registrarAba(QStringLiteral("portal"),
        {QStringLiteral("Portal"), 20,
            [](QWidget* pai) -> PessoasExtensoes::Aba* { return new ChamadosAbaPortal(pai); }});
    // Quem abriu chamado ou tem acesso ao portal, e o imóvel com chamado, não se apagam.
    const QString pessoa = QStringLiteral("pessoa");
    Referencias::registrarVerificacao(pessoa,
        {QStringLiteral("SELECT COUNT(*) FROM chamados WHERE id_solicitante = ?"),
            QStringLiteral("abriu chamado de conserto"),
            QStringLiteral("SELECT DISTINCT id_solicitante FROM chamados")});
    Referencias::registrarVerificacao(pessoa,
        {QStringLiteral("SELECT COUNT(*) FROM portal_acessos WHERE id_pessoa = ?"),
            QStringLiteral("tem acesso ao portal (revogue e use Inativar)"),
            QStringLiteral("SELECT DISTINCT id_pessoa FROM portal_acessos")});
    Referencias::registrarVerificacao(QStringLiteral("imovel"),
        {QStringLiteral("SELECT COUNT(*) FROM chamados WHERE id_imovel = ?"),
            QStringLiteral("tem chamado de conserto")});
}

} // namespace Chamados
