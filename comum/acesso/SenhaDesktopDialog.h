#pragma once

#include <QDialog>
#include <QJsonObject>
#include <QString>

class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QPushButton;
class QStackedWidget;

namespace OrvalisAcesso {

// "Esqueci minha senha": pede um código ao servidor, confere o código e, com a
// autorização recebida, grava neste computador o login e a senha nova. O
// servidor nunca recebe a senha.
class SenhaDesktopDialog : public QDialog
{
    Q_OBJECT

public:
    // Abre o diálogo (quando o programa configurou o necessário); true quando a
    // senha nova foi gravada, com o login dela em `loginRedefinido`.
    static bool executar(QWidget* parent, QString* loginRedefinido = nullptr);

    // Limite de espera de cada passo no servidor (25 s). Os testes encurtam.
    static int limiteEsperaMs();
    static void definirLimiteEsperaMs(int ms);

    explicit SenhaDesktopDialog(QWidget* parent = nullptr);
    ~SenhaDesktopDialog() override;

    // Um pedido síncrono ao servidor; devolve o status (0: sem resposta a tempo).
    int chamar(const QString& caminho, const QJsonObject& corpo, QJsonObject* resposta);

    bool concluido() const { return m_concluido; }
    QString loginRedefinido() const { return m_loginRedefinido; }

public Q_SLOTS:
    void reject() override;

private:
    void enviarCodigo();
    void confirmarCodigo();
    void redefinirSenha();
    void mostrarPasso(int pagina, const QString& erro);
    void definirOcupado(bool ocupado);
    QString textoIntroducao() const;
    QString mensagemDeErro(int status, const QJsonObject& resposta, const QString& padrao) const;

    QNetworkAccessManager* m_rede = nullptr;
    QString m_autorizacao;
    QString m_loginRedefinido;
    // O que houve no último pedido sem resposta (status 0).
    QString m_erroDaRede;
    bool m_ocupado = false;
    bool m_concluido = false;

    QStackedWidget* m_paginas = nullptr;
    QLabel* m_erro = nullptr;
    QLabel* m_enviado = nullptr;
    QLineEdit* m_codigo = nullptr;
    QLineEdit* m_login = nullptr;
    QLineEdit* m_senha = nullptr;
    QLineEdit* m_confirmacao = nullptr;
    QPushButton* m_cancelar = nullptr;
};

} // namespace OrvalisAcesso
