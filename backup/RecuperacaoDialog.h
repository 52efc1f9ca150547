#pragma once

#include <QDialog>
#include <QJsonArray>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QProgressBar;
class QPushButton;
class QRadioButton;

// "Já possuo um ID": recupera neste computador o acesso de um escritório que
// tinha o backup na nuvem ligado (com o ID Sistema e a senha de backup ou a
// chave da folha), lista as versões guardadas e restaura a escolhida.
class RecuperacaoDialog : public QDialog
{
    Q_OBJECT

public:
    // `modo` 0: a recuperação dos dados de um escritório.
    RecuperacaoDialog(int modo, QWidget* parent);

    bool porSenha() const;
    void mostrarEstado(bool ocupado, const QString& texto);

public slots:
    void recuperar();
    void restaurarEscolhida();

private:
    void mostrarErro(const QString& texto);
    QString idDigitado() const;

    QNetworkAccessManager* rede = nullptr;
    QString token;
    QJsonArray versoes;
    QLineEdit* campoId = nullptr;
    QRadioButton* opcaoSenha = nullptr;
    QRadioButton* opcaoChave = nullptr;
    QLineEdit* campoSegredo = nullptr;
    QPushButton* botaoRecuperar = nullptr;
    QWidget* painelRestaurar = nullptr;
    QComboBox* caixaVersoes = nullptr;
    QPushButton* botaoRestaurar = nullptr;
    QProgressBar* barra = nullptr;
    QLabel* rotuloEstado = nullptr;
};
