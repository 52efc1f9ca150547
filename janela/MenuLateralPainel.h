#pragma once

#include <QFont>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <atomic>
#include <memory>

class QAbstractButton;
class QBoxLayout;
class QButtonGroup;
class QLabel;
class QScrollArea;
class QWidget;
class MeuCadastroView;
class TelaBase;

// O menu da janela, numa área que rola ao lado das telas (ou em cima, ou
// embaixo): as partes que dobram, os itens que o usuário pode abrir, o item do
// condomínio e os assuntos das Configurações. Não abre telas: diz qual foi
// escolhida, e a janela diz qual está mostrada.
class MenuLateralPainel : public QObject
{
    Q_OBJECT

public:
    // O menu se põe em `fileira` (da janela `pai`), ao lado do que já houver nela.
    MenuLateralPainel(const QString& temaInicial, QBoxLayout* fileira, QWidget* pai);

    // A posição gravada nas configurações ("direita" se não houver uma válida).
    static QString posicaoGravada();
    // Se o usuário abre o item do menu com este nome.
    static bool temAcesso(const QString& nome);
    static QIcon iconeEmoji(const QString& emoji, int tamanho);
    // O desenho de um ícone do menu, igual em qualquer linha de execução.
    static QImage desenharEmoji(const QString& emoji, int tamanho, QFont fonte);

    // Enquanto vive (o login espera a senha), desenha numa linha de execução à
    // parte os ícones que o menu da posição gravada vai pedir; iconeEmoji espera
    // e usa o que ela desenhou. guardar() deixa tudo pronto para o menu montado
    // depois; sem ele, o destrutor interrompe o desenho e o descarta. Só um por vez.
    class IconesAoFundo
    {
    public:
        IconesAoFundo();
        ~IconesAoFundo();
        IconesAoFundo(const IconesAoFundo&) = delete;
        IconesAoFundo& operator=(const IconesAoFundo&) = delete;
        void guardar();

    private:
        std::shared_ptr<std::atomic_bool> parar;
    };

    // Refaz o menu inteiro na posição atual (a gravada, da primeira vez).
    void montar();
    // Refaz o menu em outra posição; na mesma, não faz nada.
    void definirPosicao(const QString& posicao);
    // Marca o item da tela aberta; ele fica à vista mesmo com a sua parte dobrada.
    void marcar(const QString& nome);
    // Relê se há condomínio ativo: o item do condomínio só aparece então.
    void atualizarCondominio();
    void aplicarTema(const QString& tema);
    // A janela avisa cada tela que mostra.
    void mostrouTela(TelaBase* tela);
    // Uma tela de Configurações acabou de abrir: no menu da coluna, os assuntos
    // dela ficam no menu, e não na tela.
    void acompanharConfiguracoes(MeuCadastroView* cadastro);
    void atualizarConfiguracoes();

    // Para quem olha o menu de fora (testes, a página em construção).
    QScrollArea* area() const { return areaMenu; }
    QAbstractButton* botao(const QString& nome) const { return botaoDaTela.value(nome); }
    QAbstractButton* cabecalhoDe(const QString& secao) const
    {
        return cabecalhoDaSecao.value(secao);
    }
    const QList<QAbstractButton*>& botoesDasSecoesConfig() const { return botoesSecoesConfig; }

signals:
    void telaEscolhida(const QString& nome);
    // Um assunto das Configurações (ou o item Configurações, que volta ao último).
    void secaoConfigEscolhida(const QString& secao);
    void sairEscolhido();

private:
    // As peças do menu, na ordem em que montar as põe.
    void limpar();
    QLabel* cabecalhoDoMenu(QWidget* conteudo, bool horizontal);
    void montarCabecalhoDeSecao(
        QBoxLayout* layout, QWidget* conteudo, const QString& nome, bool horizontal);
    QAbstractButton* criarItem(QWidget* conteudo, const QString& nome, const QString& emoji,
        const QString& dica, bool horizontal);
    void ligarItem(QAbstractButton* botao, const QString& nome, bool horizontal);
    void montarSecoesConfig(QBoxLayout* layout, QWidget* conteudo);
    void colocar(QWidget* conteudo, bool horizontal);

    void atualizarVisibilidade();
    void alternarSecao(const QString& secao);
    void escolherSecaoConfig(const QString& secao);
    void aplicarEstilo();
    // Numa tela baixa, com os assuntos das Configurações à mostra, as outras partes
    // do menu ficam dobradas (menos as que a pessoa abre agora), para Sair caber.
    bool dobrandoParaConfig() const;

    QWidget* janela;
    QBoxLayout* layoutDaJanela;
    QString tema;
    QString posicao;
    QString marcada;
    QPointer<MeuCadastroView> cadastroMostrado;
    QScrollArea* areaMenu = nullptr;
    QButtonGroup* grupoTelas = nullptr;
    QButtonGroup* grupoSecoesConfig = nullptr;
    QList<QAbstractButton*> botoesMenu;
    QHash<QString, QAbstractButton*> botaoDaTela;
    QHash<QAbstractButton*, QString> secaoDoBotao;
    QHash<QString, QAbstractButton*> cabecalhoDaSecao;
    QSet<QString> secoesFechadas;
    bool temCondominio = false;
    QList<QAbstractButton*> botoesSecoesConfig;
    bool configuracoesAbertas = false;
    QSet<QString> secoesAbertasComConfig;
    QString secaoConfiguracoes;
};
