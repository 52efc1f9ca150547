#pragma once

#include <QWidget>

class QPushButton;
class QTableWidget;

// A aba "Histórico" da ficha do interessado: as atividades, a mais recente
// primeiro, e os botões que registram, marcam feito e apagam.
class CrmAbaHistorico : public QWidget
{
    Q_OBJECT

public:
    explicit CrmAbaHistorico(QWidget* parent = nullptr);

    void carregar(qint64 idInteressado);
    // O id da atividade da linha atual; 0 sem linha.
    qint64 atividadeAtual() const;

    QTableWidget* tabela = nullptr;
    QPushButton* registrar = nullptr;
    QPushButton* agendar = nullptr;
    QPushButton* feito = nullptr;
    QPushButton* apagar = nullptr;
};
