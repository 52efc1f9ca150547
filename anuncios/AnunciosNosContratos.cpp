// Depois de gravar um contrato novo: o imóvel anunciado no site pode ter o
// anúncio pausado na hora.
#include "Anuncios.h"
#include "Caixas.h"
#include "ContratosExtensoes.h"
#include "Usuarios.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QWidget>

namespace Anuncios {

// After a new contract is saved, offers to pause the ad of its property. The hook leaves early
// unless the contract is new, the ad is published and the user may publish; after a yes it sends
// the ad through envio with the situation "pausado". The outcome, good or bad, is shown to the
// user.
void registrarNosContratos(const Envio& envio)
{
    ContratosExtensoes::registrarAposGravar(
        QStringLiteral("anuncio"), [envio](QWidget* pai, qint64, qint64 idImovel, bool novo) {
            if (!novo)
                return;
            const Anuncio anuncio = carregar(idImovel);
            // Pausar é publicar: sem esse direito, nem se pergunta.
            if (anuncio.situacao != QLatin1String("publicado") || !Usuarios::podePublicarAnuncios())
                return;
            if (!Caixas::confirmar(pai, QStringLiteral("Anúncio"),
                    QStringLiteral("O imóvel deste contrato está anunciado no site (código "
                                   "%1).\n\nPausar o anúncio agora? Ele sai das vitrines e fica "
                                   "guardado para publicar de novo quando o imóvel vagar.")
                        .arg(anuncio.codigo),
                    true, Caixas::Formato::Simples))
                return;
            QNetworkAccessManager* rede = redeDaTela(pai);
            // The window may be destroyed before the answer comes, so the callback holds a
            // QPointer instead of the raw pointer and tests it before opening a dialog over it.
            // With the window gone, the outcome is dropped without a message.
            QPointer<QWidget> guarda(pai);
            envio(rede, idImovel, QStringLiteral("pausado"),
                [guarda](bool ok, const QString& mensagem) {
                    if (!guarda)
                        return;
                    if (ok)
                        Caixas::informar(
                            guarda, QStringLiteral("Anúncio"), mensagem, Caixas::Formato::Simples);
                    else
                        Caixas::alertar(guarda, QStringLiteral("Anúncio"),
                            QStringLiteral("Não consegui pausar o anúncio (faça pelo menu "
                                           "Anúncios):\n\n")
                                + mensagem,
                            Caixas::Formato::Simples);
                });
        });
}

} // namespace Anuncios
