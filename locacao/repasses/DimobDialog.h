#pragma once

#include "Dimob.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

// O diálogo da DIMOB: ano, CPF do responsável e retificadora; confere e grava
// o arquivo que se importa no programa da Receita.
class DimobDialog : public QDialog
{
    Q_OBJECT

public:
    DimobDialog(QWidget* parent, int ano);
    ~DimobDialog() override;

    // Gera com os campos do diálogo, guarda o resultado e mostra o resumo.
    void conferir();
    // Confere de novo e, sem erros, pede o nome e grava o arquivo.
    void salvarArquivo();

    const Dimob::Resultado& resultado() const { return m_resultado; }

private:
    QSpinBox* m_ano = nullptr;
    QLineEdit* m_cpf = nullptr;
    QCheckBox* m_retificadora = nullptr;
    QLineEdit* m_recibo = nullptr;
    QPlainTextEdit* m_resumo = nullptr;
    QPushButton* m_salvar = nullptr;
    Dimob::Resultado m_resultado;
    bool m_conferindo = false;
    bool m_cpfLido = false;
};

namespace Dimob {
// O diálogo, modal, com o ano dado.
void abrirDialogo(QWidget* pai, int ano);
} // namespace Dimob
