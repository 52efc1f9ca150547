#pragma once

#include <QDialog>
#include <QJsonObject>

class QComboBox;
class QLabel;
class QNetworkAccessManager;
class QPushButton;

// A baixa automática de uma conta de recebimento: a situação da conta no
// serviço, o ambiente (produção ou teste do banco) e o desligamento.
class BaixaAutomaticaDialog : public QDialog
{
    Q_OBJECT

public:
    BaixaAutomaticaDialog(qint64 idConta, QWidget* parent);

    void consultar();
    void mostrarSituacao();
    void ligar(bool soCodigo);
    void desligar();

    // O texto da situação de uma conta do serviço (a tabela das situações).
    static QString textoDaSituacao(const QJsonObject& contaServidor);

private:
    qint64 m_idConta = 0;
    QNetworkAccessManager* m_rede = nullptr;
    QJsonObject m_contaServidor;
    QString m_erroConsulta;
    QLabel* m_situacao = nullptr;
    QComboBox* m_ambiente = nullptr;
    QPushButton* m_ligar = nullptr;
    QPushButton* m_codigo = nullptr;
    QPushButton* m_desligar = nullptr;
};
