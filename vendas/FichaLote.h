#pragma once

#include "Loteamentos.h"

#include <QDialog>

class CampoValor;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// A ficha de um lote do loteamento: as medidas, o valor, a situação com a
// reserva e o interessado, e a venda do lote. Travada para ver, "Alterar"
// libera; gravar ou abrir a venda fecha a ficha com `alterado`.
class FichaLote : public QDialog
{
    Q_OBJECT

public:
    // Um lote gravado abre para ver, a menos que `editar` e o usuário possa
    // mudar os imóveis; um lote novo abre já para editar.
    FichaLote(QWidget* pai, const Loteamentos::Lote& lote, bool editar);

    // Os doze valores da ficha, exatos, num texto só (separados por U+001F).
    QString retrato() const;
    void aplicarEstado();
    void mostrarSituacao();
    void alterar();
    void cancelar();
    void salvar();
    void fechar();
    void abrirVenda();
    void novoInteressado();

    const Loteamentos::Lote& lote() const { return m_lote; }
    bool editando() const { return m_editando; }
    bool novo() const { return m_novo; }
    bool alterado() const { return m_alterado; }

    // O Esc e o botão de fechar da janela passam pela pergunta de "Fechar".
    void reject() override;

private:
    void montar();
    void preencher();
    void preencherInteressados(qint64 escolhido);
    QString situacaoEscolhida() const;

    Loteamentos::Lote m_lote;
    bool m_editando = false;
    bool m_novo = false;
    QString m_retratoBase;
    bool m_alterado = false;

    QFormLayout* m_form = nullptr;
    QLineEdit* m_quadra = nullptr;
    QLineEdit* m_numero = nullptr;
    QDoubleSpinBox* m_area = nullptr;
    QDoubleSpinBox* m_frente = nullptr;
    QDoubleSpinBox* m_fundos = nullptr;
    QDoubleSpinBox* m_declividade = nullptr;
    QLineEdit* m_caracteristicas = nullptr;
    CampoValor* m_valor = nullptr;
    QComboBox* m_situacao = nullptr;
    QLabel* m_situacaoDaVenda = nullptr;
    QLabel* m_ajuda = nullptr;
    QLabel* m_rotuloReserva = nullptr;
    QDateEdit* m_reservadoAte = nullptr;
    QLabel* m_rotuloPessoa = nullptr;
    QWidget* m_linhaPessoa = nullptr;
    QComboBox* m_interessado = nullptr;
    QPushButton* m_novoInteressado = nullptr;
    QPlainTextEdit* m_observacoes = nullptr;
    QPushButton* m_alterar = nullptr;
    QPushButton* m_cancelar = nullptr;
    QPushButton* m_salvar = nullptr;
    QPushButton* m_venda = nullptr;
    QPushButton* m_fechar = nullptr;
};
