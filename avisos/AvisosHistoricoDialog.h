#pragma once

#include "Avisos.h"

#include <QDialog>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QPushButton;
class QTableWidget;

// "Avisos enviados": o registro dos avisos, do mais novo, ou só as falhas dos
// últimos 30 dias; uma linha (ou um grupo de falhas) vai de novo com os dados
// de hoje.
class AvisosHistoricoDialog : public QDialog
{
public:
    explicit AvisosHistoricoDialog(QWidget* pai);

private:
    void carregarLista();
    void atualizar();
    void mandarDeNovo();
    void mandarSelecionados();
    bool podeMandarAgora(const QString& titulo);
    bool soFalhas() const;

    QList<Avisos::Falha> falhas;
    QList<Avisos::Registro> registros;
    bool enviando = false;
    QLabel* descricao = nullptr;
    QCheckBox* caixaFalhas = nullptr;
    QTableWidget* tabela = nullptr;
    QLabel* situacao = nullptr;
    QCheckBox* caixaTodos = nullptr;
    QPushButton* botaoSelecionados = nullptr;
    QPushButton* botaoDeNovo = nullptr;
};
