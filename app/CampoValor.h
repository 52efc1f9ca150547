#pragma once

#include <QLineEdit>

// Campo de dinheiro: guarda centavos e mostra "R$ 1.234,56". Digitar funciona
// como caixa registradora: cada dígito entra pela direita (até 11 dígitos).
class CampoValor : public QLineEdit
{
    Q_OBJECT

public:
    explicit CampoValor(QWidget* parent = nullptr);

    void setCentavos(qint64 c);
    void setValor(double v);
    double valor() const;

    void aoEditar();

    // O valor em centavos: -1 só antes do construtor mostrar o primeiro valor.
    // Para ler; mudar sempre por setCentavos ou setValor.
    qint64 centavos = -1;

signals:
    void valueChanged(double valor);
};
