#pragma once

#include <QGroupBox>
#include <QMap>
#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

// A caixa dos avisos na tela de configurações: liga e desliga, os dias do
// lembrete e da cobrança, a validade do PIX, a situação e os botões das
// listas e do teste. Não grava sozinha: a tela grava com aplicar().
class AvisosConfigBox : public QGroupBox
{
    Q_OBJECT

public:
    explicit AvisosConfigBox(QWidget* parent);

    // "#avisos_ativo", "#avisos_lembrete", "#avisos_cobranca", "#pix_validade".
    QMap<QString, QString> valores() const;
    // Grava as chaves acima (as outras ficam de fora) e recarrega. O que não foi
    // lido não é gravado: o padrão não vai por cima do valor guardado.
    void aplicar(const QMap<QString, QString>& valores);
    void carregar();
    void setSomenteLeitura(bool somenteLeitura);
    void atualizarSituacao();

signals:
    void mudou();

private slots:
    void atualizarSufixos();
    void confirmarLigar(bool ligado);
    void verPendentes();
    void verHistorico();
    void enviarTeste();

private:
    QCheckBox* caixaLigar = nullptr;
    QSpinBox* campoLembrete = nullptr;
    QSpinBox* campoCobranca = nullptr;
    QSpinBox* campoValidadePix = nullptr;
    QLabel* rotuloSituacao = nullptr;
    QPushButton* botaoPendentes = nullptr;
    QPushButton* botaoHistorico = nullptr;
    QPushButton* botaoTeste = nullptr;
    bool configLida = false;
    bool validadeLida = false;
    QString erroLeitura;
    bool somenteLeitura = true;
};
