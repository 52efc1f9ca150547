#pragma once

#include <QDateTime>
#include <QWidget>
#include <functional>

class QJsonArray;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimer;

// A rede do escritório nas configurações: ligar a rede, entrar numa rede,
// sincronizar, a lista dos computadores e, para o administrador, tirar,
// reativar, trocar o responsável, pular um lote parado e o histórico.
class RedeAba : public QWidget
{
    Q_OBJECT

public:
    explicit RedeAba(QWidget* pai);

protected:
    // O backup se liga em outra página das configurações: ao voltar, o que
    // falta para ligar a rede é lido de novo.
    void showEvent(QShowEvent* e) override;

private:
    void atualizar();
    void carregarComputadores();
    void preencherComputadores(bool ok, const QJsonArray& computadores, const QString& erro);
    int computadorSelecionado() const;
    void ligar();
    void entrarNumaRede();
    void sincronizarAgora();
    void tirarDaRede();
    void reativar();
    void trocarResponsavel();
    void pularLote();
    void mostrarHistorico();

    bool podeAdministrar();
    void ajustarLargura(QPushButton* botao);
    void mostrarResposta(bool ok, const QString& mensagem);
    std::function<void(bool ok, const QString& mensagem)> respostaComRecarga();

    QLabel* rotuloSituacao = nullptr;
    QLineEdit* campoNome = nullptr;
    QPushButton* botaoLigar = nullptr;
    QPushButton* botaoEntrar = nullptr;
    QPushButton* botaoSincronizar = nullptr;
    QTableWidget* tabela = nullptr;
    QPushButton* botaoResponsavel = nullptr;
    QPushButton* botaoTirar = nullptr;
    QPushButton* botaoAtualizar = nullptr;
    QPushButton* botaoReativar = nullptr;
    QPushButton* botaoPularLote = nullptr;
    QPushButton* botaoHistorico = nullptr;
    QTimer* timerLista = nullptr;
};
