#pragma once

#include "Vistorias.h"

#include <QDialog>

class QBoxLayout;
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
// a conclusão que trava, os laudos e, na saída com base, a comparação com a
// entrada. O cabeçalho se grava ao fechar (de qualquer jeito), a cada marca de
// concluída e antes de cada laudo ou recebimento; itens, cômodos e fotos, na
// hora. Com um link do celular aberto, busca o que chegou a cada minuto.
class VistoriaDialog : public QDialog
{
    Q_OBJECT

public:
    VistoriaDialog(QWidget* parent, qint64 idVistoria);

    bool salvar();
    void reject() override;
    // As leituras, as chaves e as observações de novo do banco; o campo que
    // mudou na tela desde a última gravação fica como está.
    void recarregarCabecalho();
    qint64 comodoAtual() const;
    QString nomeComodoAtual() const;
    // Grava a linha da tabela de itens (nada enquanto `carregando`).
    void salvarLinhaItem(int linha, qint64 idItem);
    void atualizarAssinaturaComparativo();
    // Os cômodos de novo, com `idComodo` escolhido (o primeiro quando não há).
    void preencherComodos(qint64 idComodo);
    // Os itens do cômodo atual e a linha do resumo.
    void preencherItens();
    void preencherFotos();
    // Concluída (ou sem direito de alterar): só leitura.
    void aplicarTrava();
    // A linha e o botão do celular pelo link e pelo direito de quem usa.
    void atualizarCelular();
    // Busca o que o celular mandou; sem mensagem, a falha fica na linha do celular.
    void receberDoCelular(bool comMensagem);
    void abrirCelular();
    void abrirComparacao();
    // As respostas do celular escrevem na linha do celular e no resumo sob as listas.
    void mostrarNoCelular(const QString& html);
    void mostrarAviso(const QString& html);

    void novoComodo();
    void renomearComodo();
    void tirarComodo();
    // -1 sobe, +1 desce.
    void moverComodoAtual(int delta);
    void novoItem();
    void tirarItem();
    void porFotos();
    void tirarFoto();

private:
    void montarCabecalho(QBoxLayout* layout);
    QWidget* montarComodos();
    QWidget* montarItensEFotos();
    void montarRodape(QBoxLayout* layout);
    bool travada() const;
    void concluir(bool marcada);
    void mostrarReparos();
    void abrirFoto(QListWidgetItem* item);
    void laudo();
    void assinarLaudo();

    bool m_lida = false; // sem a vistoria lida, nada se muda aqui
    QString m_erroLeitura;
    Vistorias::Vistoria m_v;
    // A saída com base: a tabela tem "Na entrada" e "Reparo (R$)".
    bool m_comparar = false;
    bool m_carregando = false;
    int m_nivel = 0;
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
    QLabel* m_tituloComodo = nullptr;
    QTableWidget* m_itens = nullptr;
    QListWidget* m_fotos = nullptr;
    QLabel* m_assinatura = nullptr;
    QLabel* m_celular = nullptr;
    QPushButton* m_fazerNoCelular = nullptr;
    QLabel* m_aviso = nullptr;
    // Os nove botões que a trava desliga, na ordem da tela.
    QList<QPushButton*> m_edicao;
};
