#pragma once

#include "Repasses.h"
#include "TelaBase.h"

#include <QDate>

class QLabel;
class QPushButton;
class QTableView;
class RepassesModelo;

// "Repasses aos proprietários": as linhas de repasse do mês, com os descontos,
// a marcação de repassado, o extrato, o aviso ao proprietário e as comissões.
class RepassesView : public TelaBase
{
    Q_OBJECT

public:
    explicit RepassesView(QWidget* parent);

    // O mês que a tela abre: o anterior até o dia 15, o do dia depois dele.
    static QDate mesPadrao(const QDate& hoje);

    QString competencia() const;
    void carregar();
    void mudarMes(int meses);
    int linhaSelecionada() const;
    void atualizarBotoes();
    void editarDescontos();
    void repassar();
    void desfazer();
    void gerarExtrato();
    void mostrarComissoes();
    void mandarExtrato(qint64 idPessoa);

    const QList<Repasses::Linha>& linhas() const;

private:
    void repassarLinha(int indice);

    QDate m_mes;
    RepassesModelo* m_modelo = nullptr;
    QLabel* m_rotuloMes = nullptr;
    QTableView* m_tabela = nullptr;
    QLabel* m_totais = nullptr;
    QPushButton* m_descontos = nullptr;
    QPushButton* m_repassar = nullptr;
    QPushButton* m_desfazer = nullptr;
    QPushButton* m_extrato = nullptr;
    QPushButton* m_avisar = nullptr;
    QPushButton* m_comissoes = nullptr;
};
