#pragma once

#include <QWidget>

class QLabel;
class QTableWidget;

// PROVISÓRIO: a aba "Crédito" da ficha da pessoa mostra só o histórico das
// consultas; a consulta ao birô chega com a consulta de crédito.
class AbaCredito : public QWidget
{
    Q_OBJECT

public:
    explicit AbaCredito(QWidget* parent);

    // A pessoa da aba (0 = nenhuma: a aba fica vazia) e o histórico dela.
    void setPessoa(qint64 idPessoa);
    qint64 pessoa() const { return m_idPessoa; }
    int consultasMostradas() const;

private:
    qint64 m_idPessoa = 0;
    QLabel* m_resumo = nullptr;
    QTableWidget* m_historico = nullptr;
};
