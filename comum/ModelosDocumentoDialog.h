#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTextEdit;
class QToolButton;
class QWidget;

// Editor dos modelos de documento: a lista à esquerda, o modelo aberto à
// direita. O modelo abre só para leitura; "Editar" libera, "Salvar" grava.
class ModelosDocumentoDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ModelosDocumentoDialog(QWidget* parent = nullptr);
    void reject() override;

private:
    // Estado e armazém (ModelosDocumentoDialog.cpp)
    void marcarAlterado();
    void atualizarEstado();
    void carregar(qint64 id);
    void recarregarLista(qint64 id);
    void trocarModelo(QListWidgetItem* atual, QListWidgetItem* anterior);
    bool podeTrocar();
    bool salvar();
    void novo();
    void duplicar();
    void excluir();
    QString textoDaLista(const QString& nome, const QString& contexto) const;

    // Barra de formatação e ferramentas (ModelosDocumentoFerramentas.cpp)
    QWidget* montarBarra();
    void alternarNegrito();
    void alternarItalico();
    void alternarSublinhado();
    void mudarTamanho(int indice);
    void alinhar(Qt::Alignment alinhamento);
    void montarMenuCampos();
    void inserirLogomarca();
    void inserirImagem(const QImage& imagem, int largura);
    void inserirCabecalho(int indice);
    void aplicarCabecalho(const QStringList& linhas);
    bool removerCabecalho();
    void limparCabecalho();

    qint64 m_idAtual = 0;
    bool m_editando = false;
    bool m_alterado = false;
    bool m_carregando = false;
    bool m_esperandoCabecalho = false;
    // O modelo aberto passou dos limites: mostra a mensagem e não se edita.
    bool m_recusado = false;

    QListWidget* m_lista = nullptr;
    QPushButton* m_novo = nullptr;
    QPushButton* m_duplicar = nullptr;
    QPushButton* m_excluir = nullptr;
    QLineEdit* m_nome = nullptr;
    QComboBox* m_contexto = nullptr;
    QTextEdit* m_editor = nullptr;
    QLabel* m_dica = nullptr;
    QPushButton* m_editar = nullptr;
    QPushButton* m_salvar = nullptr;
    QPushButton* m_fechar = nullptr;

    QComboBox* m_tamanho = nullptr;
    QToolButton* m_inserirCampo = nullptr;
    QToolButton* m_logomarca = nullptr;
    QToolButton* m_cabecalho = nullptr;
    QList<QWidget*> m_ferramentas; // as onze da barra
};
