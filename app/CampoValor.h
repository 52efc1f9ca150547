#pragma once

#include <QClipboard>
#include <QLineEdit>

// Campo de dinheiro: guarda centavos e mostra "R$ 1.234,56". Digitar funciona
// como caixa registradora: cada dígito entra pela direita (até 11 dígitos), e
// dígito, Backspace e Delete agem sempre no fim, onde quer que se clique. Com
// o texto todo marcado (Tab, Ctrl+A), o primeiro dígito começa um valor novo.
// Colar lê o valor inteiro: "450,00" e "1.234,56" entram como estão escritos.
class CampoValor : public QLineEdit
{
    Q_OBJECT

public:
    explicit CampoValor(QWidget* parent = nullptr);

    void setCentavos(qint64 c);
    void setValor(double v);
    double valor() const;

    // O valor em centavos: -1 só antes do construtor mostrar o primeiro valor.
    // Para ler; mudar sempre por setCentavos ou setValor.
    qint64 centavos = -1;

    // "R$ 1.234,56", "450", "12,5" -> centavos; -1 quando não é um valor.
    static qint64 lerColado(const QString& texto);

signals:
    void valueChanged(double valor);

protected:
    void keyPressEvent(QKeyEvent* evento) override;
    void inputMethodEvent(QInputMethodEvent* evento) override;
    void mousePressEvent(QMouseEvent* evento) override;
    void mouseMoveEvent(QMouseEvent* evento) override;
    void mouseDoubleClickEvent(QMouseEvent* evento) override;
    void focusInEvent(QFocusEvent* evento) override;
    void contextMenuEvent(QContextMenuEvent* evento) override;

private:
    static QString textoDe(qint64 c);
    void digitar(const QString& texto);
    void apagar();
    void colar(QClipboard::Mode modo);
    void mudar(qint64 c);
    bool tudoMarcado() const;
    void irParaOFim();
};
