#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

// As vistorias de um contrato: a lista, a criação de uma nova, abrir no
// editor, o laudo e excluir. Tudo se grava na hora em que se faz.
class VistoriasDialog : public QDialog
{
    Q_OBJECT

public:
    VistoriasDialog(QWidget* parent, qint64 idContrato);

    // O id da linha atual; 0 sem linha ou sem célula escolhida.
    qint64 idSelecionada() const;
    void atualizarLista();
    // O editor da vistoria; ao fechar, a lista de novo com ela escolhida.
    void abrir(qint64 idVistoria);
    // "entrada", "saida" ou "intermediaria"; cria e abre.
    void criar(const QString& tipo);

private:
    void atualizarBotoes();
    void laudo();
    void excluir();

    qint64 m_idContrato = 0;
    QTableWidget* m_tabela = nullptr;
    QLabel* m_falha = nullptr; // a leitura que falhou, em vez de uma lista mais curta
    QPushButton* m_abrir = nullptr;
    QPushButton* m_laudo = nullptr;
    QPushButton* m_excluir = nullptr;
};
