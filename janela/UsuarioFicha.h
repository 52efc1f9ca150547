#pragma once

#include "TelaBase.h"
#include "Usuarios.h"

#include <QList>
#include <QMap>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;

// Ficha de um usuário: login, senha, situação e o que pode fazer em cada tela.
class UsuarioFicha : public TelaBase
{
    Q_OBJECT

public:
    explicit UsuarioFicha(QWidget* parent = nullptr);

    // false (com o aviso dado) quando o usuário não pôde ser lido.
    bool abrir(qint64 id, bool editar);
    void carregar(const Usuarios::Usuario& usuario);
    void definirEdicao(bool editar);
    void aplicarPerfil(int perfil);
    bool salvar();
    QString titulo() const;
    bool editando() const { return m_editando; }

    bool podeSair() override;
    QBoxLayout* barraDeBotoes() override;

Q_SIGNALS:
    void mudou();

private:
    void atualizarEstado();
    void marcarAlterado();
    void cancelar();

    Usuarios::Usuario m_usuario;
    bool m_editando = false;
    bool m_alterado = false;
    bool m_carregando = false;

    QLineEdit* m_login = nullptr;
    QLineEdit* m_nome = nullptr;
    QLineEdit* m_senha = nullptr;
    QLineEdit* m_confirmacao = nullptr;
    QCheckBox* m_ativo = nullptr;
    QCheckBox* m_administrador = nullptr;
    QCheckBox* m_publicar = nullptr;
    QMap<QString, QComboBox*> m_niveis;
    QList<QPushButton*> m_perfis;
    QHBoxLayout* m_botoes = nullptr;
    QPushButton* m_alterar = nullptr;
    QPushButton* m_cancelar = nullptr;
    QPushButton* m_salvar = nullptr;
};
