/*
 * Hooks the portal into the records of people, properties and contracts through their registries:
 * a tab, checks that guard deletion, and a callback for the end of a contract. That callback reads
 * the contract's tenant accesses still in force and hands each one to revogarAcesso, whose outcome
 * comes back in a lambda. None of it is in place until the two registrar functions have been
 * called.
 */
#include "ChamadosAbaPortal.h"
#include "ChamadosPortal.h"
#include "ContratosExtensoes.h"
#include "Referencias.h"
#include "Sql.h"

#include <QLoggingCategory>
#include <QSqlRecord>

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
    // The query does not filter on revogado, so revoked rows count too: revoking alone does not
    // bring the count to 0, which is why the text also points to Inativar.
    Referencias::registrarVerificacao(pessoa,
        {QStringLiteral("SELECT COUNT(*) FROM portal_acessos WHERE id_pessoa = ?"),
            QStringLiteral("tem acesso ao portal (revogue e use Inativar)"),
            QStringLiteral("SELECT DISTINCT id_pessoa FROM portal_acessos")});
    Referencias::registrarVerificacao(QStringLiteral("imovel"),
        {QStringLiteral("SELECT COUNT(*) FROM chamados WHERE id_imovel = ?"),
            QStringLiteral("tem chamado de conserto")});
}

void revogarAcessosDoContrato(qint64 idContrato)
{
    bool ok = false;
    QString erro;
    // Proprietor accesses stay out: criarAcesso stores them with id_contrato 0, and they do not
    // depend on one contract.
    const auto linhas = Sql::linhas(QStringLiteral("SELECT id_acesso FROM portal_acessos WHERE "
                                                   "id_contrato = ? AND papel = 'inquilino' AND "
                                                   "revogado = 0"),
        {idContrato}, &ok, &erro);
    if (!ok) {
        qWarning().noquote() << "[Chamados] acessos do contrato encerrado" << idContrato
                             << "não lidos:" << erro;
        return;
    }
    for (const QSqlRecord& l : linhas) {
        const QString id = l.value(0).toString();
        // The id is captured by value because the answer may arrive after this loop has ended. A
        // failure is only logged, and the row then keeps revogado = 0.
        revogarAcesso(id, [id](bool revogado, const QString& mensagem) {
            if (!revogado)
                qWarning().noquote() << "[Chamados] acesso" << id
                                     << "do contrato encerrado não revogado no portal:" << mensagem;
        });
    }
}

void registrarNosContratos()
{
    ContratosExtensoes::registrarAoEncerrar(QStringLiteral("portal"), &revogarAcessosDoContrato);
}

} // namespace Chamados
