// Depois de gravar um imóvel: o anúncio marcado como alterado e, se está
// publicado, enviado de novo ao site.
#include "Anuncios.h"
#include "Caixas.h"
#include "ImoveisExtensoes.h"
#include "Usuarios.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QWidget>

namespace Anuncios {

// Ties the ads to the saving of a property: the hook stamps the ad as altered and, if it is
// published and the user may publish, hands it to the envio function given at registration. Each
// screen keeps one network manager, found by object name among its direct children and created on
// first use with the screen as parent, so it is destroyed with the screen.
QNetworkAccessManager* redeDaTela(QWidget* tela)
{
    auto* rede = tela->findChild<QNetworkAccessManager*>(
        QStringLiteral("redeAnuncios"), Qt::FindDirectChildrenOnly);
    if (!rede) {
        rede = new QNetworkAccessManager(tela);
        rede->setObjectName(QStringLiteral("redeAnuncios"));
    }
    return rede;
}

void registrarNosCadastros(const Envio& envio)
{
    ImoveisExtensoes::registrarAposGravarImovel(
        QStringLiteral("anuncio"), [envio](QWidget* pai, qint64 id) {
            marcarAlterado(id);
            if (carregar(id).situacao != QLatin1String("publicado")
                || !Usuarios::podePublicarAnuncios())
                return;
            QNetworkAccessManager* rede = redeDaTela(pai);
            // The window may be gone when the answer arrives; the QPointer is then null.
            QPointer<QWidget> tela(pai);
            envio(rede, id, QStringLiteral("publicado"), [tela](bool ok, const QString& erro) {
                if (ok || !tela)
                    return;
                Caixas::alertar(tela, QStringLiteral("Anúncio"),
                    QStringLiteral("O imóvel foi salvo, mas o anúncio dele no site NÃO foi "
                                   "atualizado (faça em Anúncios → Atualizar no site):\n\n")
                        + erro,
                    Caixas::Formato::Simples);
            });
        });
}

} // namespace Anuncios
