#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// Entrar na rede de uma imobiliária que já usa o Vindara em outro computador:
// pelo pedido que outro computador aprova, conferindo o código, ou com a senha
// do backup na nuvem (ou a chave da folha de recuperação). Aceito só quando
// este computador entrou.
class EntrarRedeDialog : public QDialog
{
    Q_OBJECT

public:
    explicit EntrarRedeDialog(QWidget* pai);

private:
    void pedir();
    void mostrarCodigo(const QString& codigo);
    void consultar();
    void cancelar();
    void entrarComSenha();
    void mostrarSituacao(const QString& texto);

    QLineEdit* campoIdSistema = nullptr;
    QLineEdit* campoNome = nullptr;
    QLabel* rotuloExplicacao = nullptr;
    QLabel* rotuloCodigo = nullptr;
    QLabel* rotuloSituacao = nullptr;
    QPushButton* botaoPedir = nullptr;
    QPushButton* botaoSenha = nullptr;
    QTimer* timerConsulta = nullptr;
    bool consultando = false;
};
