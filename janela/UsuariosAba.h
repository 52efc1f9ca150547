#pragma once

#include <QList>
#include <QWidget>
#include <functional>

#include "Atividades.h"

class QHBoxLayout;
class QPushButton;
class QTableWidget;

// Página "Usuários" das configurações: a lista de quem usa o Vindara para quem
// gerencia usuários, e a troca da própria senha para todos.
class UsuariosAba : public QWidget
{
public:
    explicit UsuariosAba(QWidget* parent = nullptr);

    void atualizarLista();
    qint64 idSelecionado() const;
    void atualizarBotoes();
    void abrirFicha(qint64 id, bool editar);
    void ativarOuDesativar();
    void trocarMinhaSenha();
    void mostrarHistorico();
    void mostrarLixeira();

    static QHBoxLayout* linhaDeBotoes(const QList<QPushButton*>& botoes);
    // O diálogo de atividades (histórico de um usuário ou lixeira). `fonte` põe
    // false em `ok` (e o motivo em `erro`) quando não leu.
    static void abrirAtividades(QWidget* pai, const QString& titulo, const QString& textoCabecalho,
        const std::function<QList<Atividades::Atividade>(bool* ok, QString* erro)>& fonte,
        bool mostrarQuem);

private:
    bool m_gerencia = false;
    QTableWidget* m_tabela = nullptr;
    QPushButton* m_novo = nullptr;
    QPushButton* m_exibir = nullptr;
    QPushButton* m_alterar = nullptr;
    QPushButton* m_desativar = nullptr;
    QPushButton* m_historico = nullptr;
    QPushButton* m_lixeira = nullptr;
    QPushButton* m_minhaSenha = nullptr;
};
