#pragma once

#include <QDateTimeEdit>

// Campo de data e hora "dd/MM/yyyy HH:mm" para quem digita, no jeito do campo
// de data: depois de um clique ou de um Tab os dígitos enchem dia, mês, ano,
// hora e minuto nessa ordem ("281220261430" dá 28/12/2026 14:30). O ano com
// dois dígitos já vale como 20xx. Um Tab no meio completa a parte em curso e
// segue para a próxima sem sair do campo; com tudo digitado (ou nada) o Tab vai
// ao campo seguinte. Setas e o calendário seguem valendo.
class CampoDataHora : public QDateTimeEdit
{
    Q_OBJECT

public:
    explicit CampoDataHora(QWidget* parent = nullptr);
    explicit CampoDataHora(const QDateTime& valor, QWidget* parent = nullptr);

protected:
    bool event(QEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;
    void focusInEvent(QFocusEvent* evento) override;
    void mousePressEvent(QMouseEvent* evento) override;
    bool focusNextPrevChild(bool proximo) override;

private:
    void preparar();
    void recomecar();
    void mostrarDigitos();
    void fecharParte();
    int parteAtual() const;

    QString m_digitos;
    QDateTime m_base;
    bool m_saltou = false;
};
