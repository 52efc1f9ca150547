#pragma once

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

// Diálogo de entrada: cria o acesso no primeiro uso, pede login e senha nas
// outras vezes e, pela tela de configurações, troca o login e a senha.
class LoginDialog : public QDialog
{
    Q_OBJECT

public:
    enum Modo { CriarAcesso = 0, Entrar = 1, AlterarLoginESenha = 2 };
    // Resultado de exec() que pede para mostrar o diálogo de novo.
    static constexpr int kMostrarDeNovo = 2;

    LoginDialog(Modo modo, QWidget* parent = nullptr);

    Modo modo() const { return m_modo; }

    // Na partida: true quando o usuário entrou; false quando desistiu.
    static bool entrar(QWidget* parent);
    // Pela tela de configurações: true quando o login e a senha mudaram.
    static bool alterarLoginESenha(QWidget* parent);
    // Chamada antes de o diálogo gravar no banco (criar o acesso, recuperar um
    // backup, entrar na rede): na partida, espera a conferência do banco.
    // false: nada se grava e o diálogo fecha como recusado. Vazia: grava direto.
    static void definirAntesDeGravar(std::function<bool()> liberar);

public Q_SLOTS:
    void aceitar();

private:
    // false quando não se pode gravar: o diálogo já fechou.
    bool liberarEscrita();
    void refazer(QLineEdit* campo);
    void esqueciSenha();
    void recuperarDados();
    void entrarNaRede();

    Modo m_modo;
    QLineEdit* m_login = nullptr;
    QLineEdit* m_senhaAtual = nullptr;
    QLineEdit* m_senha = nullptr;
    QLineEdit* m_confirmacao = nullptr;
    QPushButton* m_recuperar = nullptr;
    QPushButton* m_rede = nullptr;
};
