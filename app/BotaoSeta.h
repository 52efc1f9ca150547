#pragma once

#include <QPushButton>

// Botão estreito com uma seta desenhada, para mês anterior e próximo.
class BotaoSeta : public QPushButton
{
public:
    BotaoSeta(bool direita, QWidget* parent);

    bool direita;

protected:
    void paintEvent(QPaintEvent* e) override;
};
