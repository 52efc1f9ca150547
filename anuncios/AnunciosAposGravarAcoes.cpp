// O que os anúncios fazem depois que as fichas de baixo gravam: o imóvel salvo
// vai de novo ao site, e o contrato novo de imóvel publicado oferece pausar o
// anúncio.
#include "Anuncios.h"
#include "Caixas.h"
#include "ContratosExtensoes.h"
#include "ImoveisExtensoes.h"
#include "Usuarios.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QWidget>

namespace Anuncios {

namespace {

// A rede com que as fichas mandam o anúncio: uma por tela, criada na primeira vez.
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

// O anúncio do imóvel que acabou de ser gravado. Lido em parte, a situação é a
// dos padrões: a pessoa fica sabendo (`frase` e o que faltou) e nada segue.
bool lerDepoisDeGravar(QWidget* pai, qint64 idImovel, const QString& frase, Anuncio* anuncio)
{
    *anuncio = carregar(idImovel);
    if (anuncio->naoLido.isEmpty())
        return true;
    qWarning().noquote() << "[Anuncios] o anúncio do imóvel" << idImovel
                         << "não foi lido depois da gravação:" << anuncio->naoLido;
    Caixas::alertar(pai, QStringLiteral("Anúncio"), naoLidoNaFrase(frase, anuncio->naoLido),
        Caixas::Formato::Simples);
    return false;
}

} // namespace

void registrarNosCadastros(const Envio& envio)
{
    ImoveisExtensoes::registrarAposGravarImovel(
        QStringLiteral("anuncio"), [envio](QWidget* pai, qint64 id) {
            marcarAlterado(id);
            if (!Usuarios::podePublicarAnuncios())
                return;
            Anuncio anuncio;
            if (!lerDepoisDeGravar(pai, id,
                    QStringLiteral("O imóvel foi salvo, mas não foi possível ler o anúncio dele: "
                                   "se estiver no site, ele NÃO foi atualizado (faça em Anúncios "
                                   "→ Atualizar no site)."),
                    &anuncio)
                || anuncio.situacao != QLatin1String("publicado"))
                return;
            QNetworkAccessManager* rede = redeDaTela(pai);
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

void registrarNosContratos(const Envio& envio)
{
    ContratosExtensoes::registrarAposGravar(
        QStringLiteral("anuncio"), [envio](QWidget* pai, qint64, qint64 idImovel, bool novo) {
            // Pausar é publicar: sem esse direito, nem se pergunta.
            if (!novo || !Usuarios::podePublicarAnuncios())
                return;
            Anuncio anuncio;
            if (!lerDepoisDeGravar(pai, idImovel,
                    QStringLiteral("O contrato foi salvo, mas não foi possível ler o anúncio do "
                                   "imóvel: se estiver no site, pause-o pelo menu Anúncios."),
                    &anuncio)
                || anuncio.situacao != QLatin1String("publicado"))
                return;
            if (!Caixas::confirmar(pai, QStringLiteral("Anúncio"),
                    QStringLiteral("O imóvel deste contrato está anunciado no site (código "
                                   "%1).\n\nPausar o anúncio agora? Ele sai das vitrines e fica "
                                   "guardado para publicar de novo quando o imóvel vagar.")
                        .arg(anuncio.codigo),
                    true, Caixas::Formato::Simples))
                return;
            QNetworkAccessManager* rede = redeDaTela(pai);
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
