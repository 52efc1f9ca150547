#pragma once

#include "TelaBase.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// A tela "Interessados": quem procura imóvel, com o filtro pela etapa, a
// busca, a contagem e os botões que abrem a ficha, marcam visita, ligam a
// pessoa do cadastro, apagam e trazem os interessados do site.
class CrmView : public TelaBase
{
    Q_OBJECT

public:
    explicit CrmView(QWidget* parent);

    void atualizar(qint64 idSelecionar);
    qint64 idSelecionado() const;
    void atualizarBotoes();
    void abrirFicha(qint64 id, bool editar, bool agendar);
    void buscarDoSite(bool comMensagem);
    void cadastrarEmPessoas();
    void excluir();

private:
    QComboBox* filtro = nullptr;
    QLineEdit* busca = nullptr;
    QTableWidget* tabela = nullptr;
    QLabel* contagem = nullptr;
    QPushButton* novo = nullptr;
    QPushButton* exibir = nullptr;
    QPushButton* alterar = nullptr;
    QPushButton* agendar = nullptr;
    QPushButton* cadastrar = nullptr;
    QPushButton* apagar = nullptr;
    QPushButton* buscarSite = nullptr;
    int nivel = 0; // o nível do usuário em "crm"
};
