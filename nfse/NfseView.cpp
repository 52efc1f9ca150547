#include "NfseView.h"

#include "Caixas.h"
#include "Nfse.h"

#include <QSqlQuery>
#include <QVariant>

NfseView::NfseView(QWidget* parent)
    : TelaProvisoria(QStringLiteral("Nota fiscal"), parent)
{
}

namespace Nfse {

bool selecionarChave(NfseView* tela, qint64 chave)
{
    if (!tela)
        return false;
    bool existe = false;
    if (chave <= -10) {
        existe = proprietarioComCnpj(-10 - chave);
    } else {
        QSqlQuery q;
        if (q.prepare(QStringLiteral(
                "SELECT 1 FROM grupos WHERE id = ? AND tipo = 'condominio' AND ativo = 1"))) {
            q.addBindValue(chave);
            existe = q.exec() && q.next();
        }
    }
    if (existe)
        tela->setProperty("chaveSelecionada", chave);
    return existe;
}

void configurar(NfseView* tela)
{
    Caixas::informar(tela ? tela->parentWidget() : nullptr, QStringLiteral("Nota fiscal"),
        QStringLiteral("A configuração da nota fiscal chega com o módulo de NFS-e."));
}

void testarCertificado(NfseView* tela)
{
    Caixas::informar(tela ? tela->parentWidget() : nullptr, QStringLiteral("Nota fiscal"),
        QStringLiteral("O teste do certificado chega com o módulo de NFS-e."));
}

} // namespace Nfse
