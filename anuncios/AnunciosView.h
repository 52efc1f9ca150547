#pragma once

#include "Anuncios.h"
#include "TelaBase.h"

#include <QList>

class AnuncioFicha;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QPushButton;
class QTableWidget;

// "Anúncios": a lista dos anúncios dos imóveis com a situação de cada um na
// vitrine e no portal, e os botões que os montam, publicam, pausam, tiram do
// ar e apagam. Tudo com o site passa pela rede desta tela.
class AnunciosView : public TelaBase
{
    Q_OBJECT

public:
    explicit AnunciosView(QWidget* parent);
    ~AnunciosView() override;

    void atualizar();
    void atualizarBotoes();
    qint64 idSelecionado() const;
    void selecionarId(qint64 idImovel);
    // Empilha (true) ou desempilha (false) uma operação com o site.
    void definirOcupado(bool ocupado);
    bool estaOcupado() const { return ocupacoes > 0; }
    void atualizarRotuloVitrine();
    void enviar(const QString& situacao);
    void tirarDoAr();
    void excluir();
    void novoAnuncio();
    void abrirFicha(qint64 idImovel, bool editar);
    static QString tituloDaFicha(AnuncioFicha* ficha);
    void verNoSite();
    void conferirNoSite(bool comMensagem);
    // O diálogo "Vitrine da imobiliária" (AnunciosVitrineDialog.cpp).
    void configurarVitrine();
    static void mostrarLogotipo(QLabel* rotulo);

    QNetworkAccessManager* redeDaTela() const { return rede; }

private:
    void montar();
    void preencherLista();
    // A volta de uma publicação, pausa ou retirada: a lista de novo, o anúncio
    // escolhido e o texto do site numa caixa; nada se a tela já fechou.
    Anuncios::Resposta respostaDoSite(qint64 id, bool comVitrine);

    QNetworkAccessManager* rede = nullptr;
    int ocupacoes = 0;
    QList<Anuncios::LinhaDaLista> linhas; // as lidas por último; a busca só filtra
    QLabel* rotuloVitrine = nullptr;
    QLineEdit* busca = nullptr;
    QTableWidget* lista = nullptr;
    QLabel* contagem = nullptr;
    QPushButton* botaoNovo = nullptr;
    QPushButton* botaoExibir = nullptr;
    QPushButton* botaoAlterar = nullptr;
    QPushButton* botaoPublicar = nullptr;
    QPushButton* botaoPausar = nullptr;
    QPushButton* botaoTirar = nullptr;
    QPushButton* botaoVer = nullptr;
    QPushButton* botaoExcluir = nullptr;
};
