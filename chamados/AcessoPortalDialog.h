#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "Acesso ao portal": dá a uma pessoa o link pessoal do portal (inquilino de um
// imóvel ou proprietário), manda, copia e revoga.
class AcessoPortalDialog : public QDialog
{
    Q_OBJECT

public:
    AcessoPortalDialog(QWidget* parent, qint64 idPessoa, qint64 idContrato, bool inquilino);
    // Modal (como inquilina do contrato ou como proprietária); volta quando fecha.
    static void abrir(QWidget* parent, qint64 idPessoa, qint64 idContrato, bool inquilino);

private:
    void escolher();
    void trocarPapel();
    void mostrarPessoa();
    void atualizarAcessos();
    void darAcesso();
    void revogar();

    qint64 m_idPessoa = 0;
    qint64 m_idContrato = 0;
    QRadioButton* m_inquilino = nullptr;
    QRadioButton* m_proprietario = nullptr;
    QLabel* m_pessoa = nullptr;
    QComboBox* m_enviar = nullptr;
    QLineEdit* m_link = nullptr;
    QPushButton* m_copiar = nullptr;
    QLabel* m_acessos = nullptr;
    QPushButton* m_revogar = nullptr;
    QPushButton* m_dar = nullptr;
};
