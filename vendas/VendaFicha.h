#pragma once

#include "TelaBase.h"
#include "Vendas.h"

class CampoValor;
class QComboBox;
class QDoubleSpinBox;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

// A ficha de uma venda (sempre dentro de um FichaDialog): o imóvel, o
// comprador, o valor, a comissão e o corretor; as etapas, a desistência, a
// comissão recebida, o andamento e os documentos da venda.
class VendaFicha : public TelaBase
{
    Q_OBJECT

public:
    explicit VendaFicha(QWidget* pai = nullptr);

    // Id > 0: a venda gravada, só para ver; senão uma nova, já para editar.
    void carregar(qint64 idVenda);
    // Uma venda nova do imóvel com o valor (centavos); o comprador nunca vem.
    void novaVenda(qint64 idImovel, qint64 valor);
    QString titulo() const;
    bool salvar();
    bool podeSair() override;
    QBoxLayout* barraDeBotoes() override;

    const Vendas::Venda& venda() const { return m_venda; }
    bool editando() const { return m_editando; }

signals:
    void mudou();

private:
    void montarDados(QVBoxLayout* v);
    void preencher();
    void atualizarComissao();
    void atualizarBotoes();
    void setSomenteLeitura(bool somenteLeitura);
    QString estadoDosCampos() const;
    bool temMudancas() const;
    void comecarEdicao();

    void alterar();
    void cancelar();
    void avancar();
    void desistir();
    void comissaoRecebida();
    void anotar();
    void documento();
    void escolherComprador();
    void escolherCorretor();
    void semCorretor();
    // Relê a venda gravada e avisa quem mostra a lista.
    void recarregarEAvisar();

    Vendas::Venda m_venda;
    bool m_editando = false;
    QString m_estadoSalvo;

    QLabel* m_titulo = nullptr;
    QLabel* m_imovel = nullptr;
    QLabel* m_vendedores = nullptr;
    QLabel* m_comprador = nullptr;
    QPushButton* m_escolherComprador = nullptr;
    CampoValor* m_valor = nullptr;
    QComboBox* m_forma = nullptr;
    CampoValor* m_sinal = nullptr;
    QDoubleSpinBox* m_comissaoPct = nullptr;
    QComboBox* m_pagaPor = nullptr;
    QLabel* m_resumoComissao = nullptr;
    QLabel* m_corretor = nullptr;
    QDoubleSpinBox* m_corretorPct = nullptr;
    QPushButton* m_escolherCorretor = nullptr;
    QPushButton* m_semCorretor = nullptr;
    QPlainTextEdit* m_observacoes = nullptr;
    QLabel* m_etapa = nullptr;
    QPushButton* m_avancar = nullptr;
    QPushButton* m_desistir = nullptr;
    QPushButton* m_comissaoRecebida = nullptr;
    QPushButton* m_documento = nullptr;
    QPushButton* m_anotar = nullptr;
    QListWidget* m_andamento = nullptr;
    QPushButton* m_alterar = nullptr;
    QPushButton* m_cancelar = nullptr;
    QPushButton* m_salvar = nullptr;
    QHBoxLayout* m_barra = nullptr;
};
