#pragma once

#include "PessoasExtensoes.h"

class QLabel;
class QPushButton;

// A aba "Portal" da ficha da pessoa: os acessos dela ao portal e o botão que
// dá (ou troca, ou revoga) o acesso, só com o direito de alterar pessoas.
class ChamadosAbaPortal : public PessoasExtensoes::Aba
{
    Q_OBJECT

public:
    explicit ChamadosAbaPortal(QWidget* parent);

    bool mostrarPessoa(qint64 idPessoa) override;
    void fichaTravada(bool travada) override;

private:
    void darAcesso();
    void aplicarDireito();

    qint64 m_idPessoa = 0;
    QLabel* m_rotulo = nullptr;
    QPushButton* m_botao = nullptr;
};
