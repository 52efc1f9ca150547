/*
 * Declares the tab widget that holds the main terms of a contract: property, people, start, term,
 * rent and adjustment. The contract id, property id and edit flag are plain members beside the
 * child widgets. Values come in through novo() or preencher() and go out through juntarValores(),
 * which writes into a Contratos::Valores owned by the caller. Three signals tell the outside about
 * changes.
 */
#pragma once

#include "Contratos.h"

#include <QDate>
#include <QList>
#include <QWidget>

class CampoValor;
class QComboBox;
class QDateEdit;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;

// A aba "Contrato" da ficha do contrato: imóvel e locador, finalidade,
// locatários e fiadores, início e prazo, aluguel e vencimento, reajuste.
class ContratosContratoAba : public QWidget
{
    Q_OBJECT

public:
    explicit ContratosContratoAba(QWidget* parent = nullptr);

    // O que a ficha diz da situação: o contrato mostrado e se está em edição.
    void definirEstado(qint64 idContrato, bool editando);

    void novo(const QDate& hoje);
    void preencher(const Contratos::Contrato& contrato);
    void juntarValores(Contratos::Valores* valores) const;
    void travar(bool travada);

    void mostrarImovel(qint64 idImovel);
    void escolherImovel();
    void adicionarPessoa(QListWidget* lista, const QString& titulo);
    void tirarPessoa(QListWidget* lista);
    void preencherPessoas(QListWidget* lista, const QList<qint64>& ids);
    // Static: it works only from the list it is given and needs no tab instance.
    static QList<qint64> idsDaLista(const QListWidget* lista);
    void atualizarTermino();

    qint64 idImovel() const { return m_idImovel; }
    // These accessors return the live widgets, so whatever a caller does to them shows in the tab
    // at once.
    QListWidget* locatarios() const { return m_locatarios; }
    QListWidget* fiadores() const { return m_fiadores; }
    CampoValor* aluguel() const { return m_aluguel; }
    QSpinBox* prazo() const { return m_prazo; }
    QDate inicio() const;

signals:
    void mudou();
    void fiadorAdicionado();
    // The amount is in cents: R$ 1.200,00 travels as 120000.
    void aluguelMudou(qint64 centavos);

private:
    // Returns the box itself and hands the list and its two buttons back through the
    // pointer-to-pointer arguments.
    QWidget* caixaDePessoas(const QString& legenda, const QString& botao, const QString& titulo,
        QListWidget** lista, QPushButton** adicionar, QPushButton** tirar);

    qint64 m_idImovel = 0;
    qint64 m_idContrato = 0;
    bool m_editando = false;

    QLabel* m_imovel = nullptr;
    QLabel* m_locador = nullptr;
    QPushButton* m_escolherImovel = nullptr;
    QComboBox* m_finalidade = nullptr;
    QComboBox* m_forma = nullptr;
    QListWidget* m_locatarios = nullptr;
    QListWidget* m_fiadores = nullptr;
    QList<QPushButton*> m_botoesPessoas;
    QDateEdit* m_inicio = nullptr;
    QSpinBox* m_prazo = nullptr;
    QLabel* m_termino = nullptr;
    CampoValor* m_aluguel = nullptr;
    QSpinBox* m_dia = nullptr;
    QComboBox* m_indice = nullptr;
    QComboBox* m_mes = nullptr;
    QLabel* m_ultimoReajuste = nullptr;
};
