#pragma once

#include "TelaBase.h"

class ChamadosListaModelo;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

// A tela "Chamados": a lista dos chamados pela situação, os contadores dos
// abertos e os botões da ficha, do portal e da busca do que chegou de lá.
class ChamadosView : public TelaBase
{
    Q_OBJECT

public:
    explicit ChamadosView(QWidget* parent);

    void recarregar();
    void abrirFicha(qint64 id);
    void buscarDoPortal(bool comMensagem);
    qint64 idSelecionado() const;
    void abrirPortal();

private:
    void atualizarBotoes();
    void verificarPortal();

    QComboBox* m_filtro = nullptr;
    QTableView* m_tabela = nullptr;
    ChamadosListaModelo* m_modelo = nullptr;
    QLabel* m_falha = nullptr;
    QLabel* m_contadores = nullptr;
    QPushButton* m_novo = nullptr;
    QPushButton* m_abrir = nullptr;
    QPushButton* m_portal = nullptr;
    QPushButton* m_buscar = nullptr;
};
