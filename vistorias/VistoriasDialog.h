#pragma once

#include <QDialog>

class QPushButton;
class QTableWidget;

// As vistorias de um contrato: a lista, a criação de uma nova, abrir, o laudo
// e excluir.
class VistoriasDialog : public QDialog
{
    Q_OBJECT

public:
    VistoriasDialog(QWidget* parent, qint64 idContrato);

    // O id da linha atual; 0 sem linha ou sem célula escolhida.
    qint64 idSelecionada() const;

private:
    void recarregar();
    void atualizarBotoes();
    void criar(const QString& tipo);
    void abrir();
    void laudo();
    void excluir();

    qint64 m_idContrato = 0;
    QTableWidget* m_tabela = nullptr;
    QPushButton* m_abrir = nullptr;
    QPushButton* m_laudo = nullptr;
    QPushButton* m_excluir = nullptr;
};
