#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "TelaBase.h"

class QFrame;
class QLabel;
class QNetworkAccessManager;
class QPushButton;
class RotuloCortado;
class QTimer;
class QToolButton;
class QVBoxLayout;
class MenuLateralPainel;
class MeuCadastroView;

// A janela do programa: o menu (MenuLateralPainel), a área das telas, a barra de
// status e as tarefas periódicas. Sem sinais nem slots próprios: as reações são lambdas.
class MainWindow : public QMainWindow
{
public:
    // Com `Tarefas::Depois`, a janela fica montada sem começar as tarefas
    // periódicas (rede, e-mails, avisos, bloqueio): quem a montou chama
    // iniciarTarefas() quando ela pode ir para a tela.
    enum class Tarefas { Iniciar, Depois };
    explicit MainWindow(QWidget* parent = nullptr, Tarefas tarefas = Tarefas::Iniciar);
    ~MainWindow() override;

    // --- Construção e barra de status (MainWindow.cpp) ---
    // Mostra a janela: maximizada numa tela de até 1366 de largura ou que não
    // caiba 1200 × 760; senão nesse tamanho, centrada.
    void abrirNaTela();
    // Uma vez só; chamadas seguintes não fazem nada.
    void iniciarTarefas();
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

    // --- Navegação e fechamento (MainWindowNavegacao.cpp, MainWindowFechar.cpp) ---
    void irPara(const QString& nome);
    void mostrarTela(QWidget* tela);
    void mostrarInicio();
    bool telaAtualPodeSair();

    // Para quem olha a janela de fora (testes, a tela de início).
    TelaBase* telaMostrada() const { return telaAtual; }
    QString nomeDaTela() const { return nomeTelaAtual; }
    QString tema() const { return temaAtual; }
    // O menu, com os seus botões (MenuLateralPainel).
    MenuLateralPainel* menuLateral() const { return menu; }

protected:
    void resizeEvent(QResizeEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;

private:
    void ligarMenu();
    void marcar(const QString& nome);
    void irParaSecaoConfiguracoes(const QString& secao);
    void montarBarraDeStatus();
    QWidget* paginaEmConstrucao(const QString& nome);
    void ligarConfiguracoes(MeuCadastroView* cadastro);

    MenuLateralPainel* menu = nullptr;
    QFrame* areaConteudo = nullptr;
    QVBoxLayout* layoutConteudo = nullptr;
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
    bool tarefasIniciadas = false;
};
