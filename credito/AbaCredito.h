#pragma once

#include "PessoasExtensoes.h"

class QLabel;
class QPushButton;
class QTableWidget;

// A aba "Crédito" da ficha da pessoa: o histórico das consultas ao SPC, a
// consulta nova e o resultado de cada uma. Só aparece para quem tem algum
// direito em "credito"; consultar pede o direito de alterar.
class AbaCredito : public PessoasExtensoes::Aba
{
    Q_OBJECT

public:
    explicit AbaCredito(QWidget* parent);

    bool mostrarPessoa(qint64 idPessoa) override;

    // A pessoa da aba (0 = nenhuma: a aba fica vazia) e o histórico dela.
    void setPessoa(qint64 idPessoa);
    qint64 pessoa() const { return m_idPessoa; }
    int consultasMostradas() const;

    void recarregar();
    void consultar();
    void verResultado();

private:
    qint64 m_idPessoa = 0;
    QLabel* m_info = nullptr;
    QTableWidget* m_historico = nullptr;
    QPushButton* m_consultar = nullptr;
    QPushButton* m_ver = nullptr;
};

// Abre o resultado de uma consulta guardada.
void mostrarConsulta(QWidget* pai, qint64 idConsulta);
