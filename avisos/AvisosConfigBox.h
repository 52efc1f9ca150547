#pragma once

#include <QGroupBox>
#include <QMap>
#include <QString>

class QCheckBox;
class QLabel;
class QSpinBox;

// PROVISÓRIO (o que a tela de configurações usa): a caixa dos avisos com o
// liga/desliga, os dias e a validade do PIX. As listas, o histórico e o teste
// chegam com o subsistema dos avisos, que substitui este arquivo.
class AvisosConfigBox : public QGroupBox
{
    Q_OBJECT

public:
    explicit AvisosConfigBox(QWidget* parent);

    // "#avisos_ativo", "#avisos_lembrete", "#avisos_cobranca", "#pix_validade".
    QMap<QString, QString> valores() const;
    // Grava as chaves acima (as outras ficam de fora) e recarrega.
    void aplicar(const QMap<QString, QString>& valores);
    void carregar();
    void setSomenteLeitura(bool somenteLeitura);
    void atualizarSituacao();

signals:
    void mudou();

private:
    void atualizarSufixos();

    QCheckBox* caixaLigar = nullptr;
    QSpinBox* campoLembrete = nullptr;
    QSpinBox* campoCobranca = nullptr;
    QSpinBox* campoValidadePix = nullptr;
    QLabel* rotuloSituacao = nullptr;
};
