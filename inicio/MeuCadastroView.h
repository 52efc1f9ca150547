#pragma once

#include "TelaBase.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class AvisosConfigBox;
class ConsultaCreditoConfig;
class EnderecoWidget;
class MeuCadastroAcesso;
class MeuCadastroAparencia;
class MeuCadastroDadosBox;
class MeuCadastroNfse;
class QListWidget;
class QPushButton;
class QStackedWidget;

// A tela "Configurações": o cadastro do escritório e as configurações dos
// outros subsistemas, uma seção por página. Os dados do escritório, os minutos
// do bloqueio, o tema, o menu, o logotipo e os avisos ficam sob um só
// Alterar / Cancelar / Salvar; as outras páginas têm os próprios botões.
class MeuCadastroView : public TelaBase
{
    Q_OBJECT

public:
    struct Secao
    {
        QString icone;
        QString nome;
    };

    explicit MeuCadastroView(QWidget* parent);

    // As nove seções, em ordem (a janela principal monta o submenu com elas).
    static QList<Secao> secoes();
    // O nome da seção dos usuários: "Usuários e rede" quando a rede é oferecida.
    static QString secaoUsuarios();
    void selecionarSecao(const QString& nome);
    QString secaoAtual() const;
    void esconderListaSecoes(bool esconder);
    bool podeSair() override;

    void carregar();
    QMap<QString, QString> valoresDoFormulario() const;
    bool salvar();
    void iniciarEdicao();
    void cancelar();
    bool temMudancas() const;
    bool estaEditando() const { return editando; }

signals:
    void temaEscolhido(const QString& tema);
    void temaSalvo(const QString& tema);
    void posicaoMenuEscolhida(const QString& posicao);
    void posicaoMenuSalva(const QString& posicao);

private:
    void adicionarSecao(
        const Secao& secao, const QList<QList<QWidget*>>& linhas, bool mostraBotoes);
    void mostrarSecao(int linha);
    void atualizarEstadoFicha();
    void setSomenteLeitura(bool somenteLeitura);

    QListWidget* lista = nullptr;
    QStackedWidget* paginas = nullptr;
    QWidget* barra = nullptr;
    QPushButton* botaoAlterar = nullptr;
    QPushButton* botaoCancelar = nullptr;
    QPushButton* botaoSalvar = nullptr;
    MeuCadastroDadosBox* dados = nullptr;
    EnderecoWidget* endereco = nullptr;
    AvisosConfigBox* avisos = nullptr;
    ConsultaCreditoConfig* credito = nullptr; // tem o próprio Alterar/Salvar
    MeuCadastroNfse* nfse = nullptr;
    MeuCadastroAcesso* acesso = nullptr;
    MeuCadastroAparencia* aparencia = nullptr;

    bool editando = false;
    bool cadastroNovo = false;
    QMap<QString, QString> valoresIniciais;
    QStringList nomesDasSecoes;
    QList<bool> secaoMostraBotoes;
};
