#pragma once

#include <QString>
#include <functional>

class QNetworkAccessManager;
class QWidget;

// PROVISÓRIO (só o que o cadastro de imóveis usa): o anúncio de um imóvel.
// O módulo de anúncios completo substitui este arquivo.
namespace Anuncios {

struct Anuncio
{
    qint64 idImovel = 0;
    QString situacao = QStringLiteral("rascunho"); // "rascunho", "publicado", ...
    QString codigo; // o código do anúncio no site
};

// O anúncio do imóvel; sem anúncio gravado, um rascunho.
Anuncio carregar(qint64 idImovel);

// Atualiza o anúncio no site. Aqui ainda não há envio: responde sempre que
// não foi possível, depois que o laço de eventos voltar.
void enviar(QNetworkAccessManager* rede, qint64 idImovel, const QString& situacao,
    std::function<void(bool ok, const QString& erro)> resposta);

// A rede com que as fichas mandam o anúncio: uma por tela, criada na primeira vez.
QNetworkAccessManager* redeDaTela(QWidget* tela);

// Marca o anúncio do imóvel como alterado (o imóvel mudou).
void marcarAlterado(qint64 idImovel);

// O que os anúncios põem no cadastro de imóveis: depois de gravar um imóvel,
// o anúncio é marcado como alterado e, se publicado e a pessoa pode publicar,
// vai de novo ao site por `envio` (AnunciosNoCadastro.cpp).
using Envio = std::function<void(QNetworkAccessManager* rede, qint64 idImovel,
    const QString& situacao, std::function<void(bool ok, const QString& erro)> resposta)>;
void registrarNosCadastros(const Envio& envio = enviar);
// O que os anúncios põem nos contratos: gravado um contrato novo de imóvel
// publicado, pergunta se pausa o anúncio e o manda por `envio`
// (AnunciosNosContratos.cpp).
void registrarNosContratos(const Envio& envio = enviar);
// O que impede apagar uma pessoa ou um imóvel: os anúncios e os interessados
// (AnunciosVerificacoes.cpp).
void registrarVerificacoes();

} // namespace Anuncios
