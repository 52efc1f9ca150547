#pragma once

#include "Anuncios.h"
#include "TelaBase.h"

class AnuncioFotosWidget;
class CampoValor;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

// A ficha do anúncio de um imóvel: os textos, preços e marcas que vão à
// vitrine, as medidas do imóvel, o corretor, a situação no site e as fotos.
// Vê ou altera; as fotos valem nos dois modos.
class AnuncioFicha : public TelaBase
{
    Q_OBJECT

public:
    AnuncioFicha(QNetworkAccessManager* rede, QWidget* parent);
    ~AnuncioFicha() override;

    void carregar(qint64 idImovel, bool editar);
    void preencher();
    void definirEdicao(bool editar);
    void atualizarBotoes();
    void mostrarPrecos();
    void mostrarCorretor();
    void escolherCorretor();
    void definirOcupado(bool ocupado, const QString& mensagem);
    Anuncios::Anuncio anuncioDaFicha() const;
    bool temMudancas() const;
    bool salvar(bool silencioso);
    void salvarEAtualizar();
    void publicar(bool atualizar);
    // Antes de publicar: pergunta se o imóvel está alugado e avisa (false) se
    // não deu para ver. true: pode publicar.
    static bool confirmarSeAlugado(QWidget* pai, qint64 idImovel);
    bool podeSair() override;
    QBoxLayout* barraDeBotoes() override;

    qint64 idDoImovel() const { return idImovel; }
    bool editando() const { return emEdicao; }
    bool ocupado() const { return estaOcupado; }
    QNetworkAccessManager* redeDaFicha() const { return rede; }
    // O anúncio como a ficha o leu por último (as fotos seguem a grade).
    const Anuncios::Anuncio& anuncioLido() const { return anuncio; }
    void definirFotosLidas(const QList<Anuncios::Foto>& lidas) { anuncio.fotos = lidas; }

    // Largura fixa dos botões das fileiras: o texto mais 36, no mínimo 120.
    static void medir(QPushButton* botao);

signals:
    void mudou();

private:
    void montar();
    void montarAnuncio(QFormLayout* form, QWidget* conteudo);
    void montarDoImovel(QFormLayout* form, QWidget* conteudo);
    void montarCorretorEDescricao(QFormLayout* form, QWidget* conteudo);
    void cancelar();
    QString textoDaSituacao() const;
    QString resumoDoImovel() const;

    QNetworkAccessManager* rede = nullptr;
    qint64 idImovel = 0;
    bool emEdicao = false;
    bool estaOcupado = false;
    Anuncios::Anuncio anuncio;
    qint64 idCorretor = 0;

    QHBoxLayout* barra = nullptr;
    QLabel* cabecalho = nullptr;
    QLabel* situacao = nullptr;
    QLineEdit* titulo = nullptr;
    QComboBox* tipo = nullptr;
    QComboBox* finalidade = nullptr;
    QComboBox* negocio = nullptr;
    QLabel* rotuloVenda = nullptr;
    CampoValor* venda = nullptr;
    QLabel* rotuloPacote = nullptr;
    QLineEdit* pacote = nullptr;
    QLabel* rotuloAluguel = nullptr;
    CampoValor* aluguel = nullptr;
    CampoValor* condominio = nullptr;
    CampoValor* iptu = nullptr;
    QSpinBox* quartos = nullptr;
    QSpinBox* suites = nullptr;
    QSpinBox* banheiros = nullptr;
    QSpinBox* vagas = nullptr;
    QDoubleSpinBox* area = nullptr;
    QCheckBox* mobiliado = nullptr;
    QCheckBox* animais = nullptr;
    QLabel* resumo = nullptr;
    QLabel* corretor = nullptr;
    QLineEdit* creci = nullptr;
    QPushButton* botaoCorretor = nullptr;
    QPushButton* botaoSemCorretor = nullptr;
    QCheckBox* destaque = nullptr;
    QCheckBox* endereco = nullptr;
    QPlainTextEdit* descricao = nullptr;
    AnuncioFotosWidget* fotos = nullptr;
    QPushButton* botaoAlterar = nullptr;
    QPushButton* botaoCancelar = nullptr;
    QPushButton* botaoSalvar = nullptr;
    QPushButton* botaoPublicar = nullptr;
};
