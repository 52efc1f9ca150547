#pragma once

#include "Vistorias.h"

#include <QDialog>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

// A edição de uma vistoria: o cabeçalho, os cômodos com os itens e as fotos,
// os laudos e, na saída, a comparação com a entrada. Por ora uma armação com
// os campos e as listas que as operações usam; o cabeçalho se grava ao fechar.
class VistoriaDialog : public QDialog
{
    Q_OBJECT

public:
    VistoriaDialog(QWidget* parent, qint64 idVistoria);

    bool salvar();
    void reject() override;
    // As leituras, as chaves e as observações de novo do banco.
    void recarregarCabecalho();
    qint64 comodoAtual() const;
    QString nomeComodoAtual() const;
    // Grava a linha da tabela de itens (nada enquanto `carregando`).
    void salvarLinhaItem(int linha, qint64 idItem);
    void atualizarAssinaturaComparativo();
    // Os itens e as fotos do cômodo atual, de novo.
    void mostrarComodo();
    // A linha e o botão do celular pelo link e pelo direito de quem usa.
    void atualizarCelular();
    // Busca o que o celular mandou; sem mensagem, a falha fica na linha do celular.
    void receberDoCelular(bool comMensagem);
    void abrirCelular();
    // A lista de cômodos de novo, com `idComodo` escolhido (o primeiro quando não está).
    void preencherComodos(qint64 idComodo);
    // As respostas do celular escrevem na linha do celular e no resumo sob as listas.
    void mostrarNoCelular(const QString& html);
    void mostrarAviso(const QString& html);

private:
    void preencherCabecalho();
    void abrirFoto(QListWidgetItem* item);
    void laudo();
    void assinarLaudo();
    void abrirComparacao();

    Vistorias::Vistoria m_v;
    bool m_saida = false;
    // A saída com base: a tabela tem "Na entrada" e "Reparo (R$)".
    bool m_comparar = false;
    bool m_carregando = false;
    QDateEdit* m_data = nullptr;
    QLineEdit* m_vistoriador = nullptr;
    QLineEdit* m_acompanhante = nullptr;
    QLineEdit* m_agua = nullptr;
    QLineEdit* m_luz = nullptr;
    QLineEdit* m_gas = nullptr;
    QPlainTextEdit* m_chaves = nullptr;
    QPlainTextEdit* m_observacoes = nullptr;
    QCheckBox* m_concluida = nullptr;
    QListWidget* m_comodos = nullptr;
    QTableWidget* m_itens = nullptr;
    QListWidget* m_fotos = nullptr;
    QLabel* m_assinatura = nullptr;
    QLabel* m_celular = nullptr;
    QPushButton* m_fazerNoCelular = nullptr;
    QLabel* m_aviso = nullptr;
};
