#pragma once

#include "Rescisao.h"

#include <QDialog>

class CampoValor;
class QCheckBox;
class QDateEdit;
class QDialogButtonBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

// "Encerrar contrato: rescisão e acerto": a saída, o vencimento, a multa e os
// outros débitos e créditos, o cálculo e o resumo, e as três saídas (com o
// acerto, só encerrar, cancelar). Rescisao::dialogo o roda.
class RescisaoDialog : public QDialog
{
    Q_OBJECT

public:
    RescisaoDialog(QWidget* pai, qint64 idContrato);

    // Copia as entradas para o acerto, calcula e atualiza os campos e o resumo.
    void atualizarCalculo();
    // Copia os dois valores e a tabela para o acerto e refaz o resumo.
    void resumo();
    void adicionarLinha(const Rescisao::Linha& linha);
    // "Encerrar com o acerto".
    void encerrarComAcerto();
    // "Só encerrar": pergunta e encerra sem lançar nada.
    void soEncerrar();

    const Rescisao::Acerto& acerto() const { return m_acerto; }
    bool encerrou() const { return m_encerrou; }
    // Por que a rescisão não pode abrir (um débito da saída não se leu); vazio quando pode.
    const QString& falha() const { return m_falha; }

private:
    void montarDatas(QWidget* conteudo, QVBoxLayout* v, qint64 idImovel);
    QGroupBox* montarAluguel(QWidget* conteudo);
    QGroupBox* montarMulta(QWidget* conteudo);
    QGroupBox* montarOutros(QWidget* conteudo);
    QDialogButtonBox* montarBotoes();
    void ligarCampos();
    QString linhaDoSaldo() const;
    void guardarEAbrirTermo();

    Rescisao::Acerto m_acerto;
    bool m_encerrou = false;
    QString m_falha;
    bool m_calculado = false;
    QString m_erroCalculo;
    QPushButton* m_comAcerto = nullptr;

    QDateEdit* m_saida = nullptr;
    QDateEdit* m_vencimento = nullptr;
    QLabel* m_textoAluguel = nullptr;
    CampoValor* m_proporcional = nullptr;
    QLabel* m_textoMulta = nullptr;
    QDoubleSpinBox* m_multaAlugueis = nullptr;
    QCheckBox* m_dispensar = nullptr;
    CampoValor* m_multa = nullptr;
    QTableWidget* m_outros = nullptr;
    QLabel* m_resumo = nullptr;
};

namespace Rescisao {

// Roda o diálogo de rescisão; true quando o contrato foi encerrado, com ou sem
// acerto; false quando a pessoa desistiu.
bool dialogo(QWidget* pai, qint64 idContrato);

} // namespace Rescisao
