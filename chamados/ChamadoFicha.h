#pragma once

#include "Chamados.h"
#include "TelaBase.h"

class QComboBox;
class QDateEdit;
class QFormLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

// A ficha de um chamado: o que é, onde, quem pediu, quando o prestador vai, as
// anotações, a conclusão com o custo, a reabertura e o que o inquilino e o
// proprietário fizeram no portal. Cada mudança gravada emite mudou(), e com
// ela o andamento vai para o portal.
class ChamadoFicha : public TelaBase
{
    Q_OBJECT

public:
    explicit ChamadoFicha(QWidget* parent);

    void carregar(qint64 id);
    QString titulo() const;
    bool salvar();
    void anotar();
    void concluir();
    void reabrir();
    void pedirAutorizacao();
    bool temMudancas() const;
    const Chamados::Chamado& chamado() const { return m_chamado; }

    bool podeSair() override;
    QBoxLayout* barraDeBotoes() override;

signals:
    void mudou();

private:
    void montar();
    void preencher();
    QString retratoDosCampos() const;
    void travar(bool travada);
    void atualizarBotoes();
    void escolherImovel();
    void escolherSolicitante();
    void aoMudarSituacao();
    void alterar();
    void cancelar();
    void abrirFotos();
    QString textoConclusao() const;
    QString textoPortal(const Chamados::ChamadoPortal& portal) const;
    bool podeMudar() const;

    Chamados::Chamado m_chamado;
    bool m_editando = false;
    // false quando o chamado aberto não pôde ser lido: a ficha fica travada.
    bool m_lido = true;
    QString m_erroLido;
    QString m_retrato;

    QFormLayout* m_form = nullptr;
    QLabel* m_titulo = nullptr;
    QLabel* m_imovel = nullptr;
    QPushButton* m_escolherImovel = nullptr;
    QLabel* m_solicitante = nullptr;
    QPushButton* m_escolherSolicitante = nullptr;
    QComboBox* m_categoria = nullptr;
    QComboBox* m_prioridade = nullptr;
    QPlainTextEdit* m_descricao = nullptr;
    QComboBox* m_situacao = nullptr;
    QDateEdit* m_agendado = nullptr;
    QLineEdit* m_prestador = nullptr;
    QLabel* m_conclusao = nullptr;
    QPushButton* m_anotar = nullptr;
    QPushButton* m_concluir = nullptr;
    QPushButton* m_reabrir = nullptr;
    QLabel* m_portal = nullptr;
    QPushButton* m_fotos = nullptr;
    QPushButton* m_autorizacao = nullptr;
    QListWidget* m_notas = nullptr;
    QHBoxLayout* m_barra = nullptr;
    QPushButton* m_alterar = nullptr;
    QPushButton* m_cancelar = nullptr;
    QPushButton* m_salvar = nullptr;
};
