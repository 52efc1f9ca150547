#pragma once

#include <QDialog>

class TelaBase;

// Diálogo que hospeda uma ficha: põe o botão "Fechar" na fileira de botões da
// ficha, se ajusta à tela e cresce com o conteúdo, e só fecha quando a ficha
// deixa sair.
class FichaDialog : public QDialog
{
public:
    FichaDialog(QWidget* parent, TelaBase* tela, QSize tamanho);

    // Ajusta o tamanho ao conteúdo. Escondido, só marca para o próximo show.
    void ajustarAoConteudo(bool primeiraVez);

    void reject() override;

protected:
    void showEvent(QShowEvent* evento) override;
    bool eventFilter(QObject* observado, QEvent* evento) override;

private:
    TelaBase* tela;
    bool ajusteAgendado = false;
    bool ajustePendente = false;
};
