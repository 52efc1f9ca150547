#pragma once

#include <QLabel>

// Rótulo de uma linha que não alarga a janela: o texto que não cabe termina em
// "…" e vai inteiro na dica.
class RotuloCortado : public QLabel
{
    Q_OBJECT

public:
    explicit RotuloCortado(QWidget* parent = nullptr);

    void definirTexto(const QString& texto);
    // O texto inteiro (text() é o que cabe).
    QString textoInteiro() const { return m_texto; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* evento) override;
    void changeEvent(QEvent* evento) override;

private:
    void cortar();

    QString m_texto;
};
