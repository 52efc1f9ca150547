#pragma once

#include <QWidget>

class QComboBox;
class QLineEdit;

// Campo da chave PIX: o tipo (dados = código de Pix::codigoTipo) e a chave.
// A ficha lê e preenche os dois filhos direto; Pix::normalizarChave confere.
class CampoPix : public QWidget
{
    Q_OBJECT

public:
    explicit CampoPix(QWidget* parent = nullptr);

    QComboBox* tipo;
    QLineEdit* chave;

signals:
    void mudou();
};
