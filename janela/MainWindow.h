#pragma once

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include "TelaBase.h"

class QAbstractButton;
class QBoxLayout;
class QButtonGroup;
class QFrame;
class QLabel;
class QNetworkAccessManager;
class QPushButton;
class RotuloCortado;
class QScrollArea;
class QTimer;
class QToolButton;
class QVBoxLayout;
class MeuCadastroView;

// A janela do programa: menu, área das telas, barra de status e as tarefas
// periódicas. Sem sinais nem slots próprios: as reações são lambdas.
class MainWindow : public QMainWindow
{
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // --- Construção e barra de status (MainWindow.cpp) ---
    // Mostra a janela: maximizada numa tela de até 1366 de largura ou que não
    // caiba 1200 × 760; senão nesse tamanho, centrada.
    void abrirNaTela();
    void atualizarIdSistema();
    void avisarPixRecebidos(int quantidade, bool algumaDeTeste, const QStringList& detalhes);
    static QColor misturarCores(const QColor& a, const QColor& b, double t);
    static QString textoPixRecebidos(
        int quantidade, bool algumaDeTeste, const QStringList& detalhes);
    static QString textoAlteracoesSubstituidas(const QStringList& avisos);
    static QString textoEventosDaRede(const QStringList& avisos);
    // Recado passageiro na barra de status, no seu próprio lugar (não cobre os outros itens).
    void mostrarRecado(const QString& texto, int ms);

    // --- Temas (MainWindowTemas.cpp) ---
    void aplicarTema(const QString& id);
    void trocarTema();

    // --- Menu (MainWindowMenu.cpp) ---
    void montarMenu();
    void definirPosicaoMenu(const QString& posicao);
    static QString posicaoMenu();
    void marcarMenu(const QString& nome);
    void atualizarMenuCondominio();
    void atualizarVisibilidadeMenu();
    void alternarSecao(const QString& secao);
    void atualizarMenuConfiguracoes();
    void irParaSecaoConfiguracoes(const QString& secao);
    void aplicarEstiloMenu();
    static QIcon iconeEmoji(const QString& emoji, int tamanho);

    // --- Navegação e fechamento (MainWindowNavegacao.cpp, MainWindowFechar.cpp) ---
    void irPara(const QString& nome);
    void mostrarTela(QWidget* tela);
    void mostrarInicio();
    bool telaAtualPodeSair();
    bool temAcesso(const QString& nome);

    // Para quem olha a janela de fora (testes, a tela de início).
    TelaBase* telaMostrada() const { return telaAtual; }
    QString nomeDaTela() const { return nomeTelaAtual; }
    QString tema() const { return temaAtual; }
    QAbstractButton* botaoDoMenu(const QString& nome) const { return botaoDaTela.value(nome); }
    QAbstractButton* cabecalhoDe(const QString& secao) const
    {
        return cabecalhoDaSecao.value(secao);
    }
    const QList<QAbstractButton*>& botoesDasSecoesConfig() const { return botoesSecoesConfig; }
    QScrollArea* menu() const { return areaMenu; }

protected:
    void resizeEvent(QResizeEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;

private:
    // As peças do menu, na ordem em que montarMenu as põe.
    void limparMenu();
    QLabel* cabecalhoDoMenu(QWidget* conteudo, bool horizontal);
    void montarCabecalhoDeSecao(
        QBoxLayout* layout, QWidget* conteudo, const QString& nome, bool horizontal);
    QAbstractButton* criarItemDoMenu(QWidget* conteudo, const QString& nome, const QString& emoji,
        const QString& dica, bool horizontal);
    void ligarItemDoMenu(QAbstractButton* botao, const QString& nome, bool horizontal);
    void montarSecoesConfig(QBoxLayout* layout, QWidget* conteudo);
    void colocarMenu(QWidget* conteudo, bool horizontal);
    void montarBarraDeStatus();
    void iniciarTarefas();
    QWidget* paginaEmConstrucao(const QString& nome);
    void ligarConfiguracoes(MeuCadastroView* cadastro);

    QString posicaoDoMenu;
    QBoxLayout* layoutPrincipal = nullptr;
    QScrollArea* areaMenu = nullptr;
    QFrame* areaConteudo = nullptr;
    QVBoxLayout* layoutConteudo = nullptr;
    QButtonGroup* grupoTelas = nullptr;
    QList<QAbstractButton*> botoesMenu;
    QHash<QString, QAbstractButton*> botaoDaTela;
    QHash<QAbstractButton*, QString> secaoDoBotao;
    QHash<QString, QAbstractButton*> cabecalhoDaSecao;
    QSet<QString> secoesFechadas;
    bool temCondominio = false;
    QList<QAbstractButton*> botoesSecoesConfig;
    QButtonGroup* grupoSecoesConfig = nullptr;
    bool configuracoesAbertas = false;
    // Numa tela baixa, com os assuntos das Configurações à mostra, as outras partes
    // do menu ficam dobradas (menos as que a pessoa abre agora), para Sair caber.
    QSet<QString> secoesAbertasComConfig;
    bool dobrandoParaConfig() const;
    QString secaoConfiguracoes;
    QLabel* rotuloIdSistema = nullptr;
    QToolButton* botaoCopiarId = nullptr;
    QPushButton* botaoRede = nullptr;
    RotuloCortado* recado = nullptr;
    QTimer* timerRecado = nullptr;
    QNetworkAccessManager* rede = nullptr;
    QString temaAtual;
    QPointer<TelaBase> telaAtual;
    QString nomeTelaAtual;
    QLabel* rotuloTamanho = nullptr;
    QTimer* timerTamanho = nullptr;
};
