#pragma once

#include "PessoasExtensoes.h"

class QLabel;
class QTableWidget;

// PROVISÓRIO: a aba "Crédito" da ficha da pessoa mostra só o histórico das
// consultas; a consulta ao birô chega com a consulta de crédito. Só aparece
// para quem tem algum direito em "credito".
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

private:
    qint64 m_idPessoa = 0;
    QLabel* m_resumo = nullptr;
    QTableWidget* m_historico = nullptr;
};
