#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

// A lista de pessoas ao lado da ficha: filtro por papel, busca, inativas e o
// botão "Nova pessoa".
class PessoasPainelLista : public QWidget
{
    Q_OBJECT

public:
    explicit PessoasPainelLista(QWidget* parent = nullptr);

    // Consulta de novo pelo filtro e seleciona a linha do id, se estiver lá.
    void preencher(qint64 idSelecionar);
    void limparSelecao();
    bool mostrandoInativas() const;

signals:
    void filtroMudou();
    // A pessoa da linha selecionada.
    void escolheu(qint64 id);
    void novaPessoa();

private:
    void selecaoMudou();

    QComboBox* m_filtroPapel = nullptr;
    QLineEdit* m_busca = nullptr;
    QCheckBox* m_mostrarInativas = nullptr;
    QTableWidget* m_tabela = nullptr;
    QPushButton* m_botaoNova = nullptr;
};
