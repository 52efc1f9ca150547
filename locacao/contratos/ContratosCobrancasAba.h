#pragma once

#include "Contratos.h"

#include <QDate>
#include <QWidget>

class QPlainTextEdit;
class QPushButton;
class QTableWidget;

// A aba "Cobranças e observações" da ficha do contrato: as cobranças mensais,
// editadas só em memória até o contrato ser salvo, e as observações.
class ContratosCobrancasAba : public QWidget
{
    Q_OBJECT

public:
    explicit ContratosCobrancasAba(QWidget* parent = nullptr);

    void novo();
    void preencher(const Contratos::Contrato& contrato);
    void juntarValores(Contratos::Valores* valores) const;
    void travar(bool travada);
    void atualizarBotoes(bool editando);

    const QList<Lancamentos::Encargo>& encargos() const { return m_encargos; }
    void preencherEncargos();
    // Abre o diálogo da cobrança `indice` (fora da lista: uma nova); o mês
    // proposto para a nova parte do início do contrato.
    void editarEncargo(int indice, const QDate& inicioContrato);
    void retirarEncargo();

signals:
    void mudou();
    // Pede à ficha que abra o diálogo (a ficha sabe se está em edição).
    void pedirEncargo(int indice);

private:
    QList<Lancamentos::Encargo> m_encargos;
    QTableWidget* m_tabela = nullptr;
    QPushButton* m_incluir = nullptr;
    QPushButton* m_mudar = nullptr;
    QPushButton* m_retirar = nullptr;
    QPlainTextEdit* m_observacoes = nullptr;
};
