#pragma once

#include <QDateEdit>

// Campo de data "dd/MM/yyyy" para quem digita: depois de um clique ou de um Tab
// os dígitos enchem dia, mês e ano nessa ordem, seja qual for a parte marcada
// ("01122026" dá 01/12/2026). Um Tab no meio da data completa a parte em curso
// e segue para a próxima, sem sair do campo; com a data inteira (ou sem nada
// digitado) o Tab vai ao campo seguinte. Setas e o calendário seguem valendo.
class CampoData : public QDateEdit
{
    Q_OBJECT

public:
    explicit CampoData(QWidget* parent = nullptr);
    explicit CampoData(const QDate& valor, QWidget* parent = nullptr);

protected:
    bool event(QEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;
    void focusInEvent(QFocusEvent* evento) override;
    void focusOutEvent(QFocusEvent* evento) override;
    void mousePressEvent(QMouseEvent* evento) override;
    bool focusNextPrevChild(bool proximo) override;

private:
    void recomecar();
    void aplicar();
    // Completa a parte em curso (dia ou mês com um dígito, ano com dois).
    void completarParte();
    void marcarParte();

    QString m_digitos;
    QDate m_base;
    bool m_acabouDeAvancar = false;
};
